#pragma once
// The system's own words for its error codes.

#include <string>

namespace tickora::platform {

// What the system says of one of its error codes: POSIX errno values
// (strerror_r), Windows GetLastError and Winsock values (FormatMessage),
// without the line end and the full stop that end the system's text.
// Empty when the system has no text for it.
std::string systemErrorText(unsigned long code);

// The code of the socket call that just failed inside a library that
// reports it through errno (libmosquitto): errno on POSIX; on Windows the
// Winsock code that such a library copies into errno, or else
// WSAGetLastError(). Read it before anything else can change them.
unsigned long lastSocketError();
// Clears what lastSocketError() reads, before a call into such a library:
// a failure it reports without a code of its own then reads as 0.
void clearSocketError();

}  // namespace tickora::platform
