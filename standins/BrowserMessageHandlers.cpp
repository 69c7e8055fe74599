#include "BrowserMessageHandlers.h"

#include <atomic>
#include <mutex>

#include "os.h"

namespace {

std::mutex g_lock;
std::vector<BrowserHandlerCall> g_calls;
std::atomic<bool (*)(RZ_Msg_t*)> g_hook{nullptr};

RZ_Status_t Record(RZ_Msg_t* msg) {
    if (auto hook = g_hook.load(); hook && hook(msg)) return RZ_STAT_SUCCESS;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_calls.push_back({msg->type, os_running_task_get()});
    }
    RZ_Msg_Delete(msg);
    return RZ_STAT_SUCCESS;
}

}  // namespace

#define RECORDING_HANDLER(name) \
    RZ_Status_t name(RZ_Msg_t* msg) { return Record(msg); }

RECORDING_HANDLER(RZ_Script_runReq)
RECORDING_HANDLER(RZ_Script_abortReq)
RECORDING_HANDLER(RZ_Script_resumeReq)
RECORDING_HANDLER(RZ_Script_notifyErrorResp)
RECORDING_HANDLER(RZ_Script_finishResp)
RECORDING_HANDLER(RZ_Script_continueResp)
RECORDING_HANDLER(RZ_Script_wtaiResp)
RECORDING_HANDLER(RZ_Script_dialogResp)
RECORDING_HANDLER(RZ_Script_loaderGoneInd)

std::vector<BrowserHandlerCall> browser_handler_calls() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_calls;
}

void browser_handler_calls_clear() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_calls.clear();
}

void browser_handler_hook_set(bool (*hook)(RZ_Msg_t* msg)) { g_hook.store(hook); }

RZ_Status_t browser_handler_record(RZ_Msg_t* msg) { return Record(msg); }
