/*
 * Passes requests of the Java API natives on to a registered table of functions, and parks and
 * wakes Java threads that wait for an answer. Each forwarding call tests the table and then its
 * entry, so an unset table or a gap in it gives a plain failure. The waiter functions do not use
 * the table: they work on the caller's cell and compare its VM serial with the running VM.
 */
#include "java_api_ops.h"

#include "vm_interface.h"

namespace eldric_ui {

namespace {
// Kept as a pointer and not copied, so the table must outlive its registration.
const JavaApiOps* g_ops = nullptr;
}

void java_api_ops_set(const JavaApiOps* ops) { g_ops = ops; }
const JavaApiOps* java_api_ops() { return g_ops; }

bool java_api_send(JavaApiCallback callback, void* context, int keep, std::uint8_t resource, std::uint8_t* message) {
    return g_ops && g_ops->request_send && g_ops->request_send(callback, context, keep, resource, message);
}

bool java_api_wait_state(JavaApiCallback callback, void* context, int* state) {
    if (!g_ops || !g_ops->state_wait) {
        // Gives the caller a defined state even when nobody can answer.
        if (state) *state = 0;
        return false;
    }
    return g_ops->state_wait(callback, context, state);
}

bool java_api_subscribe(JavaApiCallback callback, void* context, std::uint8_t resource, std::uint8_t id) {
    return g_ops && g_ops->ind_subscribe && g_ops->ind_subscribe(callback, context, resource, id);
}

void java_api_remove_pending(std::uint32_t resource) {
    if (g_ops && g_ops->pending_remove_by_resource) g_ops->pending_remove_by_resource(resource);
}

bool java_api_suite_flag() { return g_ops && g_ops->suite_flag_get && g_ops->suite_flag_get(); }

bool java_api_engine_setting(int index, std::uint8_t* out) {
    return g_ops && g_ops->engine_setting_get && g_ops->engine_setting_get(index, out);
}

bool java_waiter_suspend(JavaWaiter& w) {
    // A thread left over from an earlier VM does not block the cell; it is overwritten.
    if (w.thread && w.vm == kvm::vm_serial()) return false;
    const kvm::Ref thread = kvm::vm_current_thread();
    if (!thread) return false;
    w.thread = thread;
    w.vm = kvm::vm_serial();
    // Locks the cell's address, not its value, so the cell must not move.
    kvm::vm_global_root_lock(&w.thread);
    kvm::vm_thread_suspend_current();
    return true;
}

bool java_waiter_resume(JavaWaiter& w, const std::int32_t* result) {
    if (!w.thread) return false;
    if (w.vm != kvm::vm_serial()) {
        w.thread = 0;
        return false;
    }
    if (result) {
        // Written before the thread can run again and read it.
        if (std::uint32_t* top = kvm::vm_thread_stack_top(w.thread)) *top = static_cast<std::uint32_t>(*result);
    }
    kvm::vm_thread_resume(w.thread);
    kvm::vm_global_root_unlock(&w.thread);
    w.thread = 0;
    return true;
}

bool java_waiter_resume_with(JavaWaiter& w, std::int32_t result) { return java_waiter_resume(w, &result); }

bool java_waiter_waiting(const JavaWaiter& w) { return w.thread && w.vm == kvm::vm_serial(); }

}  // namespace eldric_ui
