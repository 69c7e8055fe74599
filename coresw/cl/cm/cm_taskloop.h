// The loop every framework task runs: receive the next OS message; timer
// expiries go to the framework timers, simple event blocks to the task's own
// handling, every other message to the communication manager; after each
// message the local queue is drained and the subscriptions updated.
#pragma once

#include <cstdint>

#include "SimTypes.h"
#include "cm_commgr.h"
#include "cm_timer.h"

// A simple event block: first byte 1 (no framework message starts so), the
// argument count in bits 15..14 of `word` and the event id in bits 12..0;
// arguments are machine words because they may carry pointers.
struct CM_SimpleEvent {
    std::uint8_t kind;  // 1
    std::uint8_t flags;
    std::uint16_t word;
    SimWord args[3];
};
constexpr std::uint8_t CM_SIMPLE_EVENT_KIND = 1;
inline std::uint16_t CM_SimpleEvent_Id(const CM_SimpleEvent* e) { return e->word & 0x1FFF; }
inline unsigned CM_SimpleEvent_Count(const CM_SimpleEvent* e) { return e->word >> 14; }

struct CM_TaskLoopConfig {
    const CM_ComMgrInstance* instance;
    const CM_TimerPair* timers;  // null: the task has no framework timers
    unsigned timer_count;
    // A timer word (192 to 355) with its OS timer id; returns non-zero when it
    // took it. Null, or 0: the framework timers get it.
    int (*timer)(std::uint16_t os_timer);
    // A simple event block; returns non-zero when it took the block over.
    // Blocks nobody takes are freed by the loop.
    int (*event)(CM_SimpleEvent* block);
    CM_TraceCallback trace;  // set with trace flags 127 when not null
};

void CM_TaskLoop_Init(const CM_TaskLoopConfig& config);
// One received word: classified and handled, then the drain and the update.
void CM_TaskLoop_Handle(const CM_TaskLoopConfig& config, SimWord word);
[[noreturn]] void CM_TaskLoop_Run(const CM_TaskLoopConfig& config);

constexpr SimWord CM_TIMER_WORD_FIRST = 192;
constexpr SimWord CM_TIMER_WORD_LAST = 355;
