/*
 * Maps errno values from file work to result codes and recognises the two that mean no space is
 * left.
 */
#include "filters/FileResult.h"

#include <cerrno>

#include "mp3/SystemResult.h"

namespace zavrec {

media::HRESULT resultFromFileError(int error)
{
    if (error == EFBIG)
        return kResultFileTooLarge;
    return resultFromErrno(error);
}

bool isOutOfSpace(media::HRESULT hr)
{
    return hr == kResultDiskFull || hr == kResultFileTooLarge;
}

} // namespace zavrec
