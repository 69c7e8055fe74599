/*
 * Notes the type and running task of each message it is given, unless an installed hook takes the
 * message first. The list is locked because handlers and its reader may be on different tasks. Two
 * helpers register the recorder over the table's engine or agent rows.
 */
#include "BrowserMessageHandlers.h"

#include <atomic>
#include <mutex>

#include "os.h"
#include "rzx_msg_dsp.h"

namespace {

std::mutex g_lock;
std::vector<BrowserHandlerCall> g_calls;
std::atomic<bool (*)(RZ_Msg_t*)> g_hook{nullptr};

RZ_Status_t Record(RZ_Msg_t* msg) {
    // The hook is loaded once, so the pointer tested is the one called even if it is replaced
    // meanwhile.
    if (auto hook = g_hook.load(); hook && hook(msg)) return RZ_STAT_SUCCESS;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_calls.push_back({msg->type, os_running_task_get()});
    }
    // Deleted last, since the type is read from it above.
    RZ_Msg_Delete(msg);
    return RZ_STAT_SUCCESS;
}

}  // namespace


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

void browser_handler_record_engine_rows() {
    for (const RZ_MsgDsp_Entry_t& entry : RZ_MsgDsp_Table)
        if (entry.key == RZ_MSG_KEY_WAE) RZ_MsgDsp_Register(entry.key, entry.type, browser_handler_record);
}

void browser_handler_record_agent_rows() {
    for (const RZ_MsgDsp_Entry_t& entry : RZ_MsgDsp_Table)
        if (entry.key == RZ_MSG_KEY_UI && entry.type != 500 && entry.type != 501)
            RZ_MsgDsp_Register(entry.key, entry.type, browser_handler_record);
}
