// Deferral of kernel work from fast-interrupt handlers: two rings drained
// by two ordinary interrupt handlers (sources 1025 and 1026).
#pragma once

#include <cstdint>

#include "SimTypes.h"
#include "os_hw.h"

constexpr unsigned FIQUEUE_ENTRIES = 33;
constexpr int FIQUEUE_MSG_IRQ_SOURCE = 1025;
constexpr int FIQUEUE_FUNC_IRQ_SOURCE = 1026;

using fiqueue_function = void (*)(SimWord, SimWord, SimWord, SimWord);

void fiqueue_init();
// False (and the entry counted as refused) when the ring is full.
bool fiqueue_msg_put(os_task_id task, SimWord msg);
bool fiqueue_func_put(fiqueue_function function, SimWord a1, SimWord a2, SimWord a3, SimWord a4);
// The entry points for fast-interrupt code (through the constant table).
bool fiqueue_post_msg(os_task_id task, SimWord msg);
bool fiqueue_post_func(fiqueue_function function, SimWord a1, SimWord a2, SimWord a3, SimWord a4);
void fiqueue_msg_handler();
void fiqueue_func_handler();
// Entries refused because a ring was full.
unsigned long fiqueue_refused_count();
