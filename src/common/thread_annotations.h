// Which lock guards what, for clang's thread-safety analysis (-Wthread-safety on the clang
// builds): an access to a guarded member without its lock held is a compile-time warning. Under
// other compilers the annotations expand to nothing.
#pragma once

#include <mutex>

#if defined(__clang__)
#define VSN_THREAD_ANNOTATION(attribute) __attribute__((attribute))
#else
#define VSN_THREAD_ANNOTATION(attribute)
#endif

#define VSN_CAPABILITY(kind) VSN_THREAD_ANNOTATION(capability(kind))
#define VSN_SCOPED_CAPABILITY VSN_THREAD_ANNOTATION(scoped_lockable)
#define VSN_GUARDED_BY(lock) VSN_THREAD_ANNOTATION(guarded_by(lock))
#define VSN_REQUIRES(...) VSN_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define VSN_ACQUIRE(...) VSN_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define VSN_RELEASE(...) VSN_THREAD_ANNOTATION(release_capability(__VA_ARGS__))

namespace vsn {

// A std::mutex the analysis knows as a lock; libstdc++'s own carries no annotations.
class VSN_CAPABILITY("mutex") Mutex {
public:
    void lock() VSN_ACQUIRE() { mutex_.lock(); }
    void unlock() VSN_RELEASE() { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

// Holds a Mutex for its scope, as std::lock_guard does.
class VSN_SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& mutex) VSN_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
    ~MutexLock() VSN_RELEASE() { mutex_.unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex& mutex_;
};

}  // namespace vsn
