// The RPC gateway: a host thread has a function run inside the phone OS, on
// the phone task KAVORPC_TASK, and gets its 16-bit result; or posts such a
// call and goes on.
#pragma once

#include <cstdint>

#include "SimTypes.h"

constexpr std::uint8_t KAVO_RPC_KIND_CALL = 0xFE;
constexpr std::uint8_t KAVORPC_TASK = 30;

struct KavoNOS_RPCMsg;
using KavoNOS_RPCFunction = std::uint16_t (*)(KavoNOS_RPCMsg* message);

// The first byte is the kind, the byte that holds the media field of a
// framework message and the 1 of a simple event block.
struct KavoNOS_RPCMsg {
    std::uint8_t kind;  // KAVO_RPC_KIND_CALL
    KavoNOS_RPCFunction function;
    SimWord argument1;
    SimWord argument2;
    SimWord argument3;
    std::uint16_t result;
};

// Returned when the call could not be made (the gateway could not be reserved
// in time, or the phone OS refused the message).
constexpr std::uint16_t KAVO_RPC_FAILED = 0xFFFF;

std::uint16_t KavoNOS_RPC(KavoNOS_RPCFunction function, SimWord argument1, SimWord argument2, SimWord argument3);
void KavoNOS_RPC_post(KavoNOS_RPCFunction function, SimWord argument1, SimWord argument2, SimWord argument3);

// Creates the gateway's mutex, done semaphore, mailbox and task. Runs once.
void kavo_rpc_init();
// Entry of "KavoNOS_RPCGatewayTask".
void kavo_rpc_gateway_task(SimWord);
// Entry of the phone task KAVORPC_TASK.
void kavo_rpc_task_entry();
