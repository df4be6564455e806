#pragma once

#include <QtGlobal>

namespace platform::net {

// The bytes this process has handed to its connections to a server's port that the server has
// not taken yet: sent and not acknowledged, or still waiting to be sent, as the system counts
// them. A post that lies in the connection's buffers moves on as this shrinks, while the program
// can hand the connection nothing more (the system takes more only once a good part of its buffer
// has gone). Every connected socket of the process to that port counts, whichever server it
// reaches and whoever made it; 0 where the system tells nothing.
qint64 bytesNotTakenBy(quint16 port);

} // namespace platform::net
