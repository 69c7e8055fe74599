// CS_MAIN_TASK: the task of the network server (object 0x4F) and the SMS
// server (object 0x50). It runs the framework's loop over its timer list
// (CM_SMS_SRV_TIMER1) and hands the simple blocks of the lower layers to
// their server: layer 2 to the SMS server, layer 10 (RM blocks) to the
// network server.
#pragma once

#include <cstdint>

#include "cm_commgr.h"

constexpr std::uint16_t SMS_SERVER_OBJECT = 0x50;

// The task table's entry.
[[noreturn]] void cs_main_task_entry();
// The start table: the network server, then the SMS server.
const CM_StartEntry* cs_main_task_start_table();
// One received word as the task handles it, after cs_main_task_init
// (tests that run the task's steps themselves).
void cs_main_task_init();
void cs_main_task_handle(SimWord word);
