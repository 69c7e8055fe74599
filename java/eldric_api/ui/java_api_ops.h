// What the natives of the Java APIs need of the Java server, reached
// through a table the server registers at its creation (this library does
// not link the server): sending a KMF request on behalf of a MIDlet and
// getting its answer, waiting for the application state, subscribing
// indications and reading the suite's settings. Also the waiting Java
// thread: a native suspends the running thread, keeps it as a global root,
// and whoever has the answer resumes it with the result on its stack.
#pragma once

#include <cstdint>

#include "kvm.h"

// A callback of the request machinery: (context, event id, sender proxy,
// payload, message key); false when it ended the VM. A state waiter's
// callback gets the state code as its `sender`.
using JavaApiCallback = bool (*)(void* context, std::uint32_t event, void* sender, std::uint8_t* payload,
                                 std::uint16_t key);

namespace eldric_ui {

struct JavaApiOps {
    // Sends a KMF message (its first payload byte becomes the transaction
    // id) to a resource. keep 0 or 1: the answer goes to `callback`; false
    // when another request to that resource is pending or no suite runs.
    // keep 2: no answer is awaited. The message is freed when not sent.
    bool (*request_send)(JavaApiCallback callback, void* context, int keep, std::uint8_t resource,
                         std::uint8_t* message);
    // Whether a waiter was added; the state code now in `state`.
    bool (*state_wait)(JavaApiCallback callback, void* context, int* state);
    bool (*ind_subscribe)(JavaApiCallback callback, void* context, std::uint8_t resource, std::uint8_t id);
    void (*pending_remove_by_resource)(std::uint32_t resource);
    bool (*suite_flag_get)();
    bool (*engine_setting_get)(int index, std::uint8_t* out);
};

// The server's table; null (the default) makes every call below fail.
void java_api_ops_set(const JavaApiOps* ops);
const JavaApiOps* java_api_ops();

bool java_api_send(JavaApiCallback callback, void* context, int keep, std::uint8_t resource, std::uint8_t* message);
bool java_api_wait_state(JavaApiCallback callback, void* context, int* state);
bool java_api_subscribe(JavaApiCallback callback, void* context, std::uint8_t resource, std::uint8_t id);
void java_api_remove_pending(std::uint32_t resource);
bool java_api_suite_flag();
bool java_api_engine_setting(int index, std::uint8_t* out);

// One waiting Java thread. The cell must stay where it is while a thread
// waits (it is a global root).
struct JavaWaiter {
    kvm::Ref thread = 0;
    std::uint32_t vm = 0;  // the VM it waits in (vm_serial)
};

// The running thread waits: suspended once the native returns, rooted.
// False (nothing changed) when a thread already waits in this cell or no
// thread runs. The native pushes its provisional result as usual.
bool java_waiter_suspend(JavaWaiter& w);
// Resumes the waiting thread and drops its root; with `result`, the value
// on top of its operand stack (the native's provisional result) becomes
// it. A thread of an earlier VM is forgotten without touching anything.
// False when none waited.
bool java_waiter_resume(JavaWaiter& w, const std::int32_t* result = nullptr);
bool java_waiter_resume_with(JavaWaiter& w, std::int32_t result);
bool java_waiter_waiting(const JavaWaiter& w);

}  // namespace eldric_ui
