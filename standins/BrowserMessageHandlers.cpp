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

RECORDING_HANDLER(RZ_Wml_Runresp)
RECORDING_HANDLER(RZ_Wml_Abortresp)
RECORDING_HANDLER(RZ_Wml_Getvarreq)
RECORDING_HANDLER(RZ_Wml_Setvarreq)
RECORDING_HANDLER(RZ_Wml_Prevreq)
RECORDING_HANDLER(RZ_Wml_Newcontextreq)
RECORDING_HANDLER(RZ_Wml_Goreq)
RECORDING_HANDLER(RZ_Wml_Refreshreq)
RECORDING_HANDLER(RZ_Wml_Continuereq)
RECORDING_HANDLER(RZ_Wml_wp_makeCallReq)
RECORDING_HANDLER(RZ_Wml_wp_sendDtmfReq)
RECORDING_HANDLER(RZ_Wml_wp_addPBEntryReq)
RECORDING_HANDLER(RZ_Wml_wtai_reservedReq)
RECORDING_HANDLER(RZ_Wml_velto_locationInfoReq)
RECORDING_HANDLER(RZ_Wml_Dialogalertreq)
RECORDING_HANDLER(RZ_Wml_Notifyerrorreq)
RECORDING_HANDLER(RZ_Wml_Dialogconfirmreq)
RECORDING_HANDLER(RZ_Wml_Dialogpromptreq)
RECORDING_HANDLER(RZ_Wml_Scriptfinishedreq)
RECORDING_HANDLER(RZ_Wml_Dialoglistselectreq)
RECORDING_HANDLER(RZ_Wml_Dialogwaepromptreq)
RECORDING_HANDLER(RZ_Wml_Dialoginputpromptreq)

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
