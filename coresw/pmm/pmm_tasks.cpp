// The manager's two tasks: background clean-up and write-back.
#include <atomic>

#include "SimTrace.h"
#include "os.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_internal.h"

namespace {

// Counts clean-up requests carried out, including those whose clean-up returned a non-zero status;
// dropped messages are not counted. Atomic because the task adds to it while other callers may
// read it.
std::atomic<unsigned long> g_cleanups{0};
std::atomic<unsigned long> g_write_backs{0};

// The message word as a request block of ours, or null (logged).
template <class Request>
Request* request_of(SimWord msg, const char* task) {
    void* p = reinterpret_cast<void*>(msg);
    // The word must be a block the OS knows before it is cast, because both tasks go on to read an
    // opcode through the pointer. The start message is expected, so it is dropped without a trace.
    if (msg == OS_START_MSG || !os_block_known(p)) {
        if (msg != OS_START_MSG) SimTrace("*** %s: stray message %#lx dropped\n", task, static_cast<unsigned long>(msg));
        return nullptr;
    }
    return static_cast<Request*>(p);
}

}  // namespace

void PMM_CLEAN_UP_TASK_entry() {
    for (;;) {
        const SimWord msg = os_msg_receive();
        if (msg == os_timeoutmsg_ptr(PMM_WAIT_FOR_ERASURE_TIMER)) {
            // Nothing waits for erasure here: a late time-out is ignored.
            SimTrace("*** PMM_CLEAN_UP_TASK: stray erasure time-out ignored\n");
            continue;
        }
        auto* request = request_of<pmm_cleanup_request>(msg, "PMM_CLEAN_UP_TASK");
        if (!request) continue;
        if (request->opcode != BACKGROUND_CLEANUP) {
            SimTrace("*** PMM_CLEAN_UP_TASK: unknown opcode %#x dropped\n", request->opcode);
            os_block_dealloc(request);
            continue;
        }
        const std::uint8_t status = pmm_group_clean_up(request->group);
        if (status != 0) SimTrace("*** PMM_CLEAN_UP_TASK: clean-up of group %u: status %u\n", request->group, status);
        g_cleanups.fetch_add(1);
        // The reply fields are copied out first, as the request may not be read once its block is
        // freed.
        const os_task_id reply_task = request->reply_task;
        const SimWord reply_msg = request->reply_msg;
        os_block_dealloc(request);
        if (reply_task != PMM_NO_REPLY) os_msg_send_wait(reply_task, reply_msg);
    }
}

void PMM_WRITE_BACK_TASK_entry() {
    for (;;) {
        const SimWord msg = os_msg_receive();
        auto* request = request_of<pmm_write_back_request>(msg, "PMM_WRITE_BACK_TASK");
        if (!request) continue;
        if (request->opcode != PMM_WRITE_BACK && request->opcode != PMM_FLUSH) {
            SimTrace("*** PMM_WRITE_BACK_TASK: unknown opcode %#x dropped\n", request->opcode);
            os_block_dealloc(request);
            continue;
        }
        // A flush passes 0xFF whatever group the request names.
        request->status = pmm_write_back(request->opcode == PMM_FLUSH ? 0xFF : request->group);
        g_write_backs.fetch_add(1);
        if (request->opcode == PMM_FLUSH && request->reply_task == PMM_NO_REPLY) pmm_flush_done();
        // Without a reply task the block ends here. With one it stays allocated, because the
        // status was just stored in it for the receiver to read; the clean-up task, in contrast,
        // frees its request before it replies.
        if (request->reply_task == PMM_NO_REPLY) {
            os_block_dealloc(request);
        } else {
            os_msg_send_wait(request->reply_task, request->reply_msg);
        }
    }
}

unsigned long pmm_cleanups_done() { return g_cleanups.load(); }
unsigned long pmm_write_backs_done() { return g_write_backs.load(); }
