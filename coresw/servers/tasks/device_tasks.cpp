// The audio and accessory tasks: their own timer routing and event blocks.
#include "acc_server.h"
#include "audio_srv.h"
#include "host/fatal.h"
#include "os_mem.h"
#include "srvtone_entry.h"
#include "task_support.h"
#include "tasks.h"

// The audio task's members of the start-up groups: the audio server (object
// 0x33) and the tune player (0xD0).
namespace {
const CM_StartEntry kAudioStart[] = {{AUD_SERVER_OBJECT, 0, AudioSrv_create},
                                     {SRVTONE_TUNEPLAYER_OBJECT, 0, srvtone_tuneplayer_create},
                                     {0, 0, nullptr}};
}
TASK_COMMGR_INSTANCE_START(g_audio_commgr, "CM_AUDIO", 13, 2, kAudioStart, 0)
// The accessory server (object 0x1F).
namespace {
const CM_StartEntry kAccessoryStart[] = {{ZN_OBJ_ACCESSORY_SERV, 1, ACCServer_create}, {0, 0, nullptr}};
}
TASK_COMMGR_INSTANCE_START(g_accessory_commgr, "CM_ACCESSORY", 12, 1, kAccessoryStart, 0)

namespace {

constexpr os_timer_id kAudioCmTimer = 67;     // AUDIO_CM_TIMER_1
constexpr os_timer_id kToneTimerFirst = 68;   // TONE_TIMER
constexpr os_timer_id kToneTimerLast = 70;    // LRS_TIMER
constexpr os_timer_id kAccCmTimer = 75;       // ACCESSORY_CM_TIMER_1
constexpr os_timer_id kAccHookPoll = 77;      // ACC_HOOK_POLL_TIMER
constexpr os_timer_id kAccHookPollStrict = 78;  // ACC_HOOK_POLL_STRICT_TIMER

const CM_TimerPair kAudioTimers[] = {{kAudioCmTimer, 1}};
const CM_TimerPair kAccTimers[] = {{kAccCmTimer, 1}};

// The tune player's hook takes a simple block (1); a 0 would let the loop
// free it.
int AudioEvent(CM_SimpleEvent* e) { return srvtone_tuneplayer_os_msg_handle(reinterpret_cast<SimWord>(e)); }

int AudioTimer(std::uint16_t os_timer) {
    if (os_timer == kAudioCmTimer) return 0;
    if (os_timer >= kToneTimerFirst && os_timer <= kToneTimerLast) {
        // Delivered as a number: the timer's block, when it has one, goes to
        // the tune player like the block itself would, else the number.
        const SimWord block = os_timeoutmsg_ptr(os_timer);
        srvtone_tuneplayer_os_msg_handle(block > CM_TIMER_WORD_LAST ? block : OS_TIMER_MSG_BASE + os_timer);
        return 1;
    }
    host::assert_report("0", __FILE__, __LINE__);
    return 1;
}

int AccessoryTimer(std::uint16_t os_timer) {
    if (os_timer == kAccCmTimer) return 0;
    if (os_timer == kAccHookPoll || os_timer == kAccHookPollStrict) {
        acc_hook_poll();
        return 1;
    }
    host::assert_report("0", __FILE__, __LINE__);
    return 1;
}

// ACI completions by their class in byte 1; classes 3 and 5 also carry the
// receive buffer, which ends with them. The event block itself is freed by
// the loop.
int AccessoryEvent(CM_SimpleEvent* e) {
    auto* completion = reinterpret_cast<AciCompletion*>(e);
    switch (e->flags) {
    case ACI_CLASS_ATTENTION:
    case ACI_CLASS_WRITE:
        acc_aci_taken(completion);
        acc_aci_completion(completion);
        break;
    case ACI_CLASS_VARIABLE_READ:
    case ACI_CLASS_FIXED_READ:
        acc_aci_taken(completion);
        acc_aci_completion(completion);
        if (completion->buffer) os_block_dealloc(completion->buffer);
        break;
    default: host::assert_report("0", __FILE__, __LINE__); break;
    }
    return 0;
}

}  // namespace

void AUDIO_TASK_entry() {
    static const CM_TaskLoopConfig config = {&g_audio_commgr, kAudioTimers, 1, AudioTimer, AudioEvent,
                                             tasks::commgr_trace};
    CM_TaskLoop_Init(config);
    for (;;) {
        const SimWord word = os_msg_receive();
        // TONE_TIMER, ASCENDING_RINGING_VOLUME_TIMER and LRS_TIMER deliver
        // the kernel's constant blocks: they go to the tune player as they are.
        if (tasks::timer_of_block_word(word, kToneTimerFirst, kToneTimerLast) >= 0) {
            srvtone_tuneplayer_os_msg_handle(word);
            CM_ComMgr_DrainLocalQueue();
            CM_ComMgr_UpdateSubscriptions();
        } else {
            CM_TaskLoop_Handle(config, word);
        }
    }
}

void ACCESSORY_TASK_entry() {
    static const CM_TaskLoopConfig config = {&g_accessory_commgr, kAccTimers, 1, AccessoryTimer, AccessoryEvent,
                                             tasks::commgr_trace};
    CM_TaskLoop_Run(config);
}
