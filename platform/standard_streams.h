#pragma once
// The standard streams of a program started without them (a scheduler or a
// service wrapper that closes them).

namespace tickora::platform {

// Puts the null device where a standard stream is missing. On POSIX a
// closed descriptor 0, 1 or 2 would otherwise be handed to the next file
// the program opens, and every console line would land in that file; on
// Windows a process without a console (or with its standard handles
// closed) gets valid handles that swallow what is written. Call first,
// before anything opens a file.
void keepStandardStreams();

}  // namespace tickora::platform
