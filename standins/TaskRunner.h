// Stand-in for the task runner base class of the graphics library: a task
// object whose Run is the framework loop of the task it runs in.
#pragma once

#include "cm_commgr.h"
#include "cm_timer.h"

class C_TaskRunner {
public:
    C_TaskRunner();
    virtual ~C_TaskRunner();
    C_TaskRunner(const C_TaskRunner&) = delete;
    C_TaskRunner& operator=(const C_TaskRunner&) = delete;

    // Timer set and communication manager of the running task, then receive
    // forever: timer words to the framework timers, simple event blocks
    // released, other messages dispatched; drain and update after each.
    [[noreturn]] void Run(const CM_ComMgrInstance* instance, const CM_TimerPair* timers, unsigned count);
};
