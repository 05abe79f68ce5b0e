#pragma once

// Lock annotations that let clang's -Wthread-safety check, at compile time, that every field
// marked GUARDED_BY(m) is touched only with m held. fnd::Mutex and fnd::MutexLock are the
// annotated forms of std::mutex and std::lock_guard; waiting on a condition uses
// std::condition_variable_any with the MutexLock itself (fnd::MutexLock::wait), so the lock is
// never released behind the analysis's back. The macros expand to nothing on other compilers.

#include <chrono>
#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define TRELIS_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define TRELIS_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) TRELIS_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY TRELIS_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) TRELIS_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) TRELIS_THREAD_ANNOTATION(pt_guarded_by(x))
#define REQUIRES(...) TRELIS_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) TRELIS_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) TRELIS_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) TRELIS_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) TRELIS_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define RETURN_CAPABILITY(x) TRELIS_THREAD_ANNOTATION(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS TRELIS_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace fnd {

// A std::mutex the analysis knows as a lock.
class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }
  bool try_lock() TRY_ACQUIRE(true) { return mutex_.try_lock(); }

 private:
  std::mutex mutex_;
};

// Holds a Mutex for the scope. It can wait on a condition variable: the wait releases and retakes
// the mutex inside the call, so to the analysis the mutex stays held throughout, which is what
// the code after the wait sees.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~MutexLock() RELEASE() {
    if (held_) mutex_.unlock();
  }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  // Lets go early (before work that must run outside the lock) and takes the mutex back.
  void unlock() RELEASE() {
    mutex_.unlock();
    held_ = false;
  }
  void lock() ACQUIRE() {
    mutex_.lock();
    held_ = true;
  }

  // Waits until the predicate holds; the predicate runs with the mutex held.
  template <class Predicate>
  void wait(std::condition_variable_any& cv, Predicate predicate) {
    cv.wait(mutex_, std::move(predicate));
  }
  // As wait(), giving up at the instant; returns the predicate's final value.
  template <class Clock, class Duration, class Predicate>
  bool waitUntil(std::condition_variable_any& cv, const std::chrono::time_point<Clock, Duration>& instant,
                 Predicate predicate) {
    return cv.wait_until(mutex_, instant, std::move(predicate));
  }
  template <class Rep, class Period, class Predicate>
  bool waitFor(std::condition_variable_any& cv, const std::chrono::duration<Rep, Period>& span, Predicate predicate) {
    return cv.wait_for(mutex_, span, std::move(predicate));
  }

 private:
  Mutex& mutex_;
  bool held_ = true;
};

}  // namespace fnd
