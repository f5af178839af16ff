#pragma once
// A name for the calling thread, as the system's per-thread views show it
// (/proc/<pid>/task/<tid>/comm on Linux, where the benchmarks tell the
// threads apart by it). Windows leaves its threads unnamed.

namespace tickora::platform {

// Names the calling thread; a name is cut to 15 characters.
void nameThisThread(const char* name);

}  // namespace tickora::platform
