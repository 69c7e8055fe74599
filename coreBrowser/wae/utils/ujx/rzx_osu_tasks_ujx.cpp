// The entries of QN_WAE1_TASK and BCS_TASK and the framework object
// QnWae1Server of QN_WAE1_TASK.
#include "mon_trace.h"
#include "mtc.h"
#include "cm_taskloop.h"
#include "os.h"
#include "os_mem.h"
#include "rzx_logger_ujx.h"
#include "rzx_msg_dsp_ujx.h"
#include "rzx_osu_ujx.h"

namespace {

// ---- QnWae1Server ----

struct QnWae1Server {
    ConnLayer base;
};
QnWae1Server g_server;

OocWord ServerConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return ooc_send_super(&QnWae1Server_Class, o, id, a1, a2, a3);
}

OocWord ServerFinalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return ooc_send_super(&QnWae1Server_Class, o, id, a1, a2, a3);
}

OocWord ServerMessageIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* payload = ooc_as<std::uint8_t>(a2);
    if (RZ_MsgDsp_NativeReceive(payload)) mtc_idle_task_alive_set();
    CM_KMFMes_Free(payload);
    return 0;
}

const OocEvent kServerEvents[] = {
    {OOC_CONSTRUCT, ServerConstruct}, {OOC_FINALIZE, ServerFinalise}, {CL_MESSAGE_IN, ServerMessageIn}, {0, nullptr}};

// ---- QN_WAE1_TASK ----

const CM_StartEntry kWaeStart[] = {{QN_WAE1_SERVER_OBJECT, 0, QnWae1Server_create}, {0, 0, nullptr}};
CM_ComMgrDyn g_waeDyn;
CM_ComMgrRecord g_waeList[3];
std::uint16_t g_waeNumbers[] = {244, 245, 0};
const CM_ComMgrInstance kWaeInstance = {&g_waeDyn, g_waeList, kWaeStart, g_waeNumbers, "CM_QN_WAE1", 3, 0, 16};

int WaeTimer(std::uint16_t os_timer) {
    if (os_timer == RZ_OSU_WAE_DISPATCHER_TIMER) RZ_MsgDsp_NativeTimerExpired();
    return 1;
}

// A message 0xFF to QnWae1Server: its rzx message is dispatched here, in the
// loop; true when the word was one (and has been freed).
bool WaeNativeMessage(SimWord word) {
    if (word <= CM_TIMER_WORD_LAST || !os_block_known(reinterpret_cast<void*>(word))) return false;
    auto* header = reinterpret_cast<std::uint8_t*>(word);
    if (header[0] == CM_SIMPLE_EVENT_KIND || !kmf_length_valid(header)) return false;
    std::uint8_t* payload = header + KMF_HEADER_SIZE;
    if (zn_robj(header) != QN_WAE1_SERVER_OBJECT || !RZ_MsgDsp_IsNativeMessage(payload)) return false;
    const bool dispatched = RZ_MsgDsp_NativeReceive(payload);
    CM_KMFMes_Free(payload);
    if (dispatched) mtc_idle_task_alive_set();
    return true;
}

const CM_TaskLoopConfig kWaeLoop = {&kWaeInstance, nullptr, 0, WaeTimer, nullptr, nullptr};

// ---- BCS_TASK ----

CM_ComMgrDyn g_bcsDyn;
CM_ComMgrRecord g_bcsList[1];
std::uint16_t g_bcsNumbers[] = {0};
const CM_StartEntry kBcsStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kBcsInstance = {&g_bcsDyn, g_bcsList, kBcsStart, g_bcsNumbers, "CM_BCS", 1, 0, 0};

int DropTimer(std::uint16_t) { return 1; }

const CM_TaskLoopConfig kBcsLoop = {&kBcsInstance, nullptr, 0, DropTimer, nullptr, mon_msg_spy};

}  // namespace

const OocClass QnWae1Server_Class = {&QnWae1Server_Class, &ConnLayer_Class, kServerEvents, 3, sizeof(QnWae1Server),
                                     "QnWae1Server"};

void QnWae1Server_create(std::uint16_t) {
    ooc_new(&QnWae1Server_Class, &g_server, 0, 0);
    if (CM_ComMgr_Register(&g_server, QN_WAE1_SERVER_OBJECT, QN_WAE1_SERVER_RESOURCE) == 0)
        RZ_Logger_LogPersistent("WAE1 RZ_CM_REGISTER not OK");
}

const CM_ComMgrInstance* QnWae1_ComMgrInstance() { return &kWaeInstance; }

void QN_WAE1_TASK_entry() {
    CM_TaskLoop_Init(kWaeLoop);
    for (;;) {
        const SimWord word = os_msg_receive();
        if (WaeNativeMessage(word)) {
            CM_ComMgr_DrainLocalQueue();
            CM_ComMgr_UpdateSubscriptions();
        } else {
            CM_TaskLoop_Handle(kWaeLoop, word);
        }
    }
}

void BCS_TASK_entry() { CM_TaskLoop_Run(kBcsLoop); }
