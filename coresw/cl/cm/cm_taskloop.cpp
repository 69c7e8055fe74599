/*
 * Classifies each received word by value: a small range means an OS timer, a known block is told
 * apart by its first byte, and anything else is ignored. Whatever the word was, the communication
 * manager's pending work follows.
 */
#include "cm_taskloop.h"

#include "os.h"
#include "os_mem.h"

void CM_TaskLoop_Init(const CM_TaskLoopConfig& config) {
    if (config.timers) CM_Timer_TaskInit(config.timers, config.timer_count);
    CM_ComMgr_Init(config.instance);
    if (config.trace) {
        CM_ComMgr_SetTraceCallback(config.trace);
        CM_ComMgr_SetTraceFlags(127);
    }
}

void CM_TaskLoop_Handle(const CM_TaskLoopConfig& config, SimWord word) {
    if (word >= CM_TIMER_WORD_FIRST && word <= CM_TIMER_WORD_LAST) {
        // Word 200, for example, is OS timer 8.
        const auto timer = static_cast<std::uint16_t>(word - CM_TIMER_WORD_FIRST);
        if (!config.timer || !config.timer(timer)) CM_Timer_Expired(timer);
    } else if (word != 0 && os_block_known(reinterpret_cast<void*>(word))) {
        auto* bytes = reinterpret_cast<std::uint8_t*>(word);
        if (bytes[0] == CM_SIMPLE_EVENT_KIND) {
            auto* e = reinterpret_cast<CM_SimpleEvent*>(bytes);
            // A non-zero return passes ownership of the block to the callback, which must then
            // free it.
            if (!config.event || !config.event(e)) os_block_dealloc(e);
        } else {
            CM_ComMgr_Dispatch(bytes);
        }
    }
    CM_ComMgr_DrainLocalQueue();
    CM_ComMgr_UpdateSubscriptions();
}

void CM_TaskLoop_Run(const CM_TaskLoopConfig& config) {
    CM_TaskLoop_Init(config);
    for (;;) CM_TaskLoop_Handle(config, os_msg_receive());
}
