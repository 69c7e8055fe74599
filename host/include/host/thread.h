// Named host threads with a fixed stack, thread ids, priorities and yields.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace host {

// Every host thread of the emulator gets this stack, whatever the phone's
// tables say about the task's own stack.
constexpr std::size_t kThreadStackBytes = 1024u * 1024u;

// Kernel id of the calling thread (never 0).
std::uint32_t current_thread_id();

// A started thread. Threads of the runtime usually run for the life of the
// process and are detached; tests join theirs.
class Thread {
public:
    Thread();
    ~Thread();  // detaches a thread that was neither joined nor detached
    Thread(Thread&&) noexcept;
    Thread& operator=(Thread&&) noexcept;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts `body` on a new thread named `name` (the first 15 characters
    // show in the system's tools). Returns false when the system refuses.
    bool start(const char* name, std::function<void()> body);
    void join();
    void detach();
    bool started() const;
    // Kernel id of the thread; waits until the new thread has published it.
    std::uint32_t id() const;

    struct State;  // shared with the new thread

private:
    std::shared_ptr<State> state_;
};

// Best-effort priority change of a thread given by its kernel id, on the
// scale -15 (idle) .. +15 (time critical), 0 normal. Raising a priority needs
// rights that ordinary users lack; the result says whether it took effect.
bool thread_set_priority(std::uint32_t tid, int level);

void yield();
void sleep_ms(std::uint32_t ms);

// For a process whose detached threads run until the end: from now on, an
// exit() flushes the standard streams and ends the process at once, before
// the destructors of static objects that those threads may still be using.
// Exit handlers registered after this call still run first.
void exit_without_teardown();

// Ends the process at once with `status`, as exit() does after
// exit_without_teardown(): the standard streams flushed, no exit handlers, no
// destructors of static objects; in builds with AddressSanitizer after its
// leak check (host/leak_check.h).
[[noreturn]] void exit_now(int status);

}  // namespace host
