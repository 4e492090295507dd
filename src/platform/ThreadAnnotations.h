#pragma once

// Which mutex guards which member, said so that clang can check it (-Wthread-safety, on in clang builds): a
// member declared `SC_GUARDED_BY(mutex_)` may be read or written only while mutex_ is held, a function declared
// `SC_REQUIRES(mutex_)` only be called with it held, `SC_EXCLUDES(mutex_)` only without. The analysis knows the
// platform's annotated mutexes (platform/Mutex.h), not the standard library's: a guarded member's mutex is a
// platform::Mutex or platform::RecursiveMutex, locked with platform::MutexLock. Other compilers see nothing.

#if defined(__clang__)
#define SC_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define SC_THREAD_ANNOTATION(x)
#endif

#define SC_CAPABILITY(name) SC_THREAD_ANNOTATION(capability(name))
#define SC_SCOPED_CAPABILITY SC_THREAD_ANNOTATION(scoped_lockable)
#define SC_GUARDED_BY(mutex) SC_THREAD_ANNOTATION(guarded_by(mutex))
#define SC_PT_GUARDED_BY(mutex) SC_THREAD_ANNOTATION(pt_guarded_by(mutex))
#define SC_REQUIRES(...) SC_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define SC_EXCLUDES(...) SC_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define SC_ACQUIRE(...) SC_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define SC_RELEASE(...) SC_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define SC_TRY_ACQUIRE(...) SC_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define SC_RETURN_CAPABILITY(mutex) SC_THREAD_ANNOTATION(lock_returned(mutex))
// For the rare function whose locking the analysis cannot follow; say why beside it.
#define SC_NO_THREAD_SAFETY_ANALYSIS SC_THREAD_ANNOTATION(no_thread_safety_analysis)
