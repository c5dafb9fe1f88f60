#pragma once

// Annotations for clang's thread-safety analysis (-Wthread-safety): they say
// which mutex guards a member and which lock a function expects, acquires or
// releases, so that the compiler rejects an access made without the lock.
// They check nothing at run time. On a compiler without the attributes they
// expand to nothing.
//
// Mark a member QEL_GUARDED_BY(mutex_) and a private function that expects
// the caller to hold the lock QEL_REQUIRES(mutex_); the mutex must be a type
// marked QEL_CAPABILITY, such as qelcore::threads::Mutex (the standard
// library's std::mutex carries no such mark here).
//
// Not guaranteed: the analysis follows one function at a time and does not
// see through pointers or aliases, so it misses accesses made through a
// reference to a guarded member that escaped the lock, and it knows nothing
// of a lock taken by a caller it cannot see (hence QEL_REQUIRES). Only
// assignments and increments count as writes: a member function that changes
// a guarded member (a map's clear) is accepted under a shared lock.

#if defined(__clang__)
#define QEL_THREAD_ANNOTATION_(x) __attribute__((x))
#else
#define QEL_THREAD_ANNOTATION_(x)
#endif

// A type that is a lock (a mutex); `name` appears in the compiler's messages.
#define QEL_CAPABILITY(name) QEL_THREAD_ANNOTATION_(capability(name))
// A type whose objects hold a lock from construction to destruction.
#define QEL_SCOPED_CAPABILITY QEL_THREAD_ANNOTATION_(scoped_lockable)

// A member read and written only with `mutex` held (reads may share it).
#define QEL_GUARDED_BY(mutex) QEL_THREAD_ANNOTATION_(guarded_by(mutex))
// A pointer member whose pointee is accessed only with `mutex` held.
#define QEL_PT_GUARDED_BY(mutex) QEL_THREAD_ANNOTATION_(pt_guarded_by(mutex))

// A function that its caller calls with the lock(s) held exclusively / shared.
#define QEL_REQUIRES(...) QEL_THREAD_ANNOTATION_(requires_capability(__VA_ARGS__))
#define QEL_REQUIRES_SHARED(...) QEL_THREAD_ANNOTATION_(requires_shared_capability(__VA_ARGS__))
// A function that its caller must not call with the lock(s) held.
#define QEL_EXCLUDES(...) QEL_THREAD_ANNOTATION_(locks_excluded(__VA_ARGS__))

// A function that takes or releases the lock(s) (empty: the object itself).
#define QEL_ACQUIRE(...) QEL_THREAD_ANNOTATION_(acquire_capability(__VA_ARGS__))
#define QEL_ACQUIRE_SHARED(...) QEL_THREAD_ANNOTATION_(acquire_shared_capability(__VA_ARGS__))
#define QEL_RELEASE(...) QEL_THREAD_ANNOTATION_(release_capability(__VA_ARGS__))
#define QEL_RELEASE_SHARED(...) QEL_THREAD_ANNOTATION_(release_shared_capability(__VA_ARGS__))

// Leaves a function unchecked; each use says why the analysis cannot follow it.
#define QEL_NO_THREAD_SAFETY_ANALYSIS QEL_THREAD_ANNOTATION_(no_thread_safety_analysis)
