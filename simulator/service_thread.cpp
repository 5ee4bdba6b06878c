/*
 * Runs work on one thread that has joined the multithreaded COM apartment. Start waits until the
 * thread reports whether it joined, Run queues a task and blocks until it is done, and Stop lets
 * queued tasks finish before the thread ends. One mutex and one condition variable serve all of
 * these waits, hence notify_all throughout.
 */
#include "simulator/service_thread.h"

#include <system_error>

namespace vsn::sim {

namespace {
thread_local int t_serviceThread = 0;
}

ServiceThreadMark::ServiceThreadMark() noexcept { ++t_serviceThread; }
ServiceThreadMark::~ServiceThreadMark() { --t_serviceThread; }
bool OnServiceThread() noexcept { return t_serviceThread > 0; }

std::shared_ptr<ServiceThread> ServiceThread::Start(HRESULT& status) {
    std::shared_ptr<ServiceThread> service;
    try {
        service.reset(new ServiceThread());
        // The thread holds a reference of its own, so the object outlives its last outside owner
        // for as long as Main runs.
        service->thread_ = std::thread(&ServiceThread::Main, service.get(), service);
    } catch (const std::exception&) {
        status = E_OUTOFMEMORY;
        return nullptr;
    }
    std::unique_lock lock(service->mutex_);
    service->changed_.wait(lock, [&] { return service->started_; });
    status = service->joined_;
    if (SUCCEEDED(status)) return service;
    lock.unlock();
    service->thread_.join();  // it has left already
    return nullptr;
}

ServiceThread::~ServiceThread() {
    // The last reference goes on the thread itself (it was left to end on its own), or after
    // Stop joined it.
    if (thread_.joinable()) thread_.detach();
}

void ServiceThread::Main(std::shared_ptr<ServiceThread> self) {
    const ServiceThreadMark mark;
    const HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
        std::lock_guard lock(mutex_);
        joined_ = joined;
        started_ = true;
    }
    changed_.notify_all();
    if (FAILED(joined)) return;
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
        if (tasks_.empty()) break;  // stopping, with nothing left to run
        Task* task = tasks_.front();
        tasks_.pop_front();
        // Work runs unlocked so that other threads can queue tasks or call Stop meanwhile.
        lock.unlock();
        (*task->work)();
        lock.lock();
        task->done = true;
        changed_.notify_all();
    }
    // The mutex is a member, so it must be released before the reference that may destroy it.
    lock.unlock();
    CoUninitialize();
    self.reset();  // may be the last reference: `this` is gone after it
}

bool ServiceThread::Run(const std::function<void()>& work) {
    // The task lives on this stack frame and the queue holds only its address, which stays valid
    // because Run does not return before done is set. Called from the service's own thread, this
    // wait would never end.
    Task task{&work};
    std::unique_lock lock(mutex_);
    if (stopping_) return false;
    try {
        tasks_.push_back(&task);
    } catch (const std::bad_alloc&) {
        return false;
    }
    changed_.notify_all();
    changed_.wait(lock, [&] { return task.done; });
    return true;
}

void ServiceThread::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
    }
    changed_.notify_all();
    // A thread cannot join itself, so it is detached and finishes on the reference Main holds.
    if (OnServiceThread()) {
        thread_.detach();
    } else {
        thread_.join();
    }
}

}  // namespace vsn::sim
