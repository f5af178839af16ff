#pragma once
// Annotations for clang's thread-safety analysis (-Wthread-safety): which
// lock guards which state, and which functions need it held. Other
// compilers see nothing.

#if defined(__clang__)
#define TICKORA_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define TICKORA_THREAD_ATTRIBUTE(x)
#endif

#define TICKORA_CAPABILITY(name) TICKORA_THREAD_ATTRIBUTE(capability(name))
#define TICKORA_SCOPED_CAPABILITY TICKORA_THREAD_ATTRIBUTE(scoped_lockable)
#define TICKORA_GUARDED_BY(lock) TICKORA_THREAD_ATTRIBUTE(guarded_by(lock))
#define TICKORA_REQUIRES(...) TICKORA_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define TICKORA_ACQUIRE(...) TICKORA_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define TICKORA_RELEASE(...) TICKORA_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
