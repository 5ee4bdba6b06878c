// The simulated service's own threads. The service thread joins the multithreaded apartment
// when it starts and stays in it until it stops: the class objects are registered and revoked
// there, and it delivers what the host asks to deliver now (a report, a state change, a leave),
// as the platform calls sinks on threads of its own. Stream threads are the service's too.
//
// A host call made on one of these threads, that is from inside a sink, runs its work on that
// thread directly (OnServiceThread) rather than wait for the service thread, which may be the
// very thread that waits.
//
// Threads: Run and Stop from any thread; the thread holds its own reference to this object, so
// one left to end on its own (Stop from a service thread) outlives its owner safely.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "vsn/platform.h"

namespace vsn::sim {

// Marks the calling thread as one of the service's for the life of the object.
class ServiceThreadMark {
public:
    ServiceThreadMark() noexcept;
    ~ServiceThreadMark();
    ServiceThreadMark(const ServiceThreadMark&) = delete;
    ServiceThreadMark& operator=(const ServiceThreadMark&) = delete;
};

// True on the service thread and on stream threads.
bool OnServiceThread() noexcept;

class ServiceThread : public std::enable_shared_from_this<ServiceThread> {
public:
    // Starts the thread and waits until it has joined the apartment: the thread, or null with
    // `status` saying why (the join's failure, or E_OUTOFMEMORY).
    static std::shared_ptr<ServiceThread> Start(HRESULT& status);
    ~ServiceThread();

    // Runs `task` on the thread and returns once it has run: true; false, without running it,
    // once the thread has stopped taking tasks. Not for the thread itself (it would wait on
    // itself).
    bool Run(const std::function<void()>& task);
    // Takes no more tasks, lets those queued run, and joins the thread; called on a service
    // thread, leaves it to end on its own instead (it may be the caller, or be waiting for it).
    void Stop();

private:
    struct Task {
        const std::function<void()>* work;
        bool done = false;
    };

    ServiceThread() = default;
    void Main(std::shared_ptr<ServiceThread> self);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Task*> tasks_;  // guarded
    bool stopping_ = false;    // guarded
    bool started_ = false;     // guarded
    HRESULT joined_ = E_FAIL;  // guarded; the thread's apartment join
    std::thread thread_;
};

}  // namespace vsn::sim
