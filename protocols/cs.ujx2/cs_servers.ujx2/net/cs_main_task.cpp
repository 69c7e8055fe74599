#include "cs_main_task.h"

#include "SmsServer.h"
#include "cm_connlayer.h"
#include "cm_taskloop.h"
#include "net_server.h"
#include "ooc.h"
#include "os.h"
#include "rm_net.h"

namespace {

constexpr std::uint8_t kSmsLayer = 2;
constexpr os_timer_id kCmTimer = 132;  // CM_SMS_SRV_TIMER1

const CM_StartEntry kStart[] = {{NET_SERVER_OBJECT, 0, NETServer_create},
                                {SMS_SERVER_OBJECT, 0, sms_server_standin_create},
                                {0, 0, nullptr}};

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[7];
std::uint16_t g_numbers[] = {309, 310, 311, 312, 313, 0};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kStart, g_numbers, "CM_CS_MAIN", 7, 0, 24};
const CM_TimerPair kTimers[] = {{kCmTimer, 1}};

// A lower layer's simple block: the SMS server's or the network server's;
// blocks of another layer are left to the loop, which frees them.
int LowerLayer(CM_SimpleEvent* e) {
    auto* block = reinterpret_cast<std::uint8_t*>(e);
    switch (block[1]) {
        case kSmsLayer:
            SMS_Server_receive(block);
            return 1;
        case RM_BLOCK_LAYER:
            // Before the server exists its blocks have no reader.
            if (static_cast<ConnLayer*>(NETServer_object())->cls != &NETServer_Class) {
                rm_block_free(reinterpret_cast<RM_BLOCK*>(block));
                return 1;
            }
            ooc_send(NETServer_object(), CL_MESSAGE_IN, 0, ooc_ptr(block), 0);
            return 1;
        default:
            return 0;
    }
}

const CM_TaskLoopConfig kLoop = {&kInstance, kTimers, 1, nullptr, LowerLayer, nullptr};

}  // namespace

const CM_StartEntry* cs_main_task_start_table() { return kStart; }

void cs_main_task_init() { CM_TaskLoop_Init(kLoop); }
void cs_main_task_handle(SimWord word) { CM_TaskLoop_Handle(kLoop, word); }

void cs_main_task_entry() { CM_TaskLoop_Run(kLoop); }
