/*
 * Wraps POSIX threads so that a thread can be started, named, joined or detached and asked for its
 * kernel id, and adds priority, sleep and process exit helpers. The Thread object and the running
 * thread share one reference-counted state, so either may go first. The new thread publishes its
 * id in that state, and id() waits for it.
 */
#include "host/thread.h"

#include "host/leak_check.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace host {

// Asks the kernel once per thread and keeps the answer, so later calls cost no system call.
std::uint32_t current_thread_id() {
    thread_local const std::uint32_t tid = static_cast<std::uint32_t>(::syscall(SYS_gettid));
    return tid;
}

struct Thread::State {
    std::function<void()> body;
    std::string name;
    pthread_t handle{};
    // Stays true after a join or detach, while joinable tells whether the handle still has to be
    // joined or detached.
    bool started = false;
    bool joinable = false;
    mutable std::mutex m;
    mutable std::condition_variable cv;
    std::uint32_t tid = 0;
};

namespace {

void* thread_main(void* arg) {
    // The thread keeps its own reference, so the state outlives a detached
    // Thread object.
    auto* holder = static_cast<std::shared_ptr<Thread::State>*>(arg);
    // Takes over the reference that start() put on the heap; the holder itself is then no longer
    // needed.
    std::shared_ptr<Thread::State> state = std::move(*holder);
    delete holder;
    // Linux allows 15 characters and a terminator; a longer name would be refused, not shortened.
    pthread_setname_np(pthread_self(), state->name.substr(0, 15).c_str());
    {
        std::lock_guard<std::mutex> lock(state->m);
        state->tid = current_thread_id();
    }
    state->cv.notify_all();
    // Moved into a local so that what the body captured is released when the thread ends, even if
    // a Thread object still holds the state.
    std::function<void()> body = std::move(state->body);
    body();
    return nullptr;
}

}  // namespace

Thread::Thread() = default;

// Does not wait for the thread; a body that uses its owner's data needs a join first.
Thread::~Thread() {
    if (state_ && state_->joinable) detach();
}

Thread::Thread(Thread&& other) noexcept = default;

Thread& Thread::operator=(Thread&& other) noexcept {
    if (this != &other) {
        if (state_ && state_->joinable) detach();
        state_ = std::move(other.state_);
    }
    return *this;
}

bool Thread::start(const char* name, std::function<void()> body) {
    // An object can be started again after a join or detach; each start gets a fresh state.
    if (state_ && state_->joinable) return false;
    auto state = std::make_shared<State>();
    state->body = std::move(body);
    state->name = name ? name : "";

    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    pthread_attr_setstacksize(&attr, kThreadStackBytes);
    auto* holder = new std::shared_ptr<State>(state);
    const int rc = pthread_create(&state->handle, &attr, thread_main, holder);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // No thread took the holder over, so it is freed here.
        delete holder;
        return false;
    }
    state->started = true;
    state->joinable = true;
    state_ = std::move(state);
    return true;
}

void Thread::join() {
    if (!state_ || !state_->joinable) return;
    pthread_join(state_->handle, nullptr);
    state_->joinable = false;
}

void Thread::detach() {
    if (!state_ || !state_->joinable) return;
    pthread_detach(state_->handle);
    state_->joinable = false;
}

bool Thread::started() const { return state_ && state_->started; }

std::uint32_t Thread::id() const {
    if (!state_ || !state_->started) return 0;
    std::unique_lock<std::mutex> lock(state_->m);
    state_->cv.wait(lock, [this] { return state_->tid != 0; });
    return state_->tid;
}

// Level 5 becomes nice -5, and level 30 is held at -20. Linux applies the value to the single
// thread with this id.
bool thread_set_priority(std::uint32_t tid, int level) {
    // Higher levels mean more urgent; the nice scale runs the other way.
    const int nice_value = std::clamp(-level, -20, 19);
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice_value) == 0;
}

void yield() { std::this_thread::yield(); }

void sleep_ms(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void exit_now(int status) {
    // _exit does not flush the stdio buffers, so this has to come first.
    std::fflush(nullptr);
    leak_check();
    ::_exit(status);
}

void exit_without_teardown() {
    static std::once_flag once;
    // Exit handlers run in reverse order of registration: those added later still run, then this
    // one ends the process before the earlier ones.
    std::call_once(once, [] { ::on_exit([](int status, void*) { exit_now(status); }, nullptr); });
}

}  // namespace host
