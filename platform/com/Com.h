#pragma once

// The COM stand-in: identifiers, results, strings and variants, the standard interfaces, the
// parts a server library is built from, and creation through the registry.
#include "platform/com/Bstr.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ComBstr.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ComRuntime.h"
#include "platform/com/ComVariant.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Guarded.h"
#include "platform/com/Guid.h"
#include "platform/com/HResult.h"
#include "platform/com/IClassFactory.h"
#include "platform/com/IConnectionPoint.h"
#include "platform/com/IConnectionPointContainer.h"
#include "platform/com/IDispatch.h"
#include "platform/com/ISupportErrorInfo.h"
#include "platform/com/IUnknown.h"
#include "platform/com/ServerModule.h"
#include "platform/com/Variant.h"
#include "platform/com/WinTypes.h"
