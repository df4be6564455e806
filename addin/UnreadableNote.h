#pragma once

#include <exception>

namespace tellora::addin {

// Tells the user, once for the action that met it, that the audio comment or note in front of them
// cannot be read (a part missing, a file name the working folder refuses, a count that is no
// number), with the reason below; the log gets it too. The document itself is left as it is.
// The same failure met again while its report is still shown is not told again.
void reportUnreadableNote(const std::exception& error);

} // namespace tellora::addin
