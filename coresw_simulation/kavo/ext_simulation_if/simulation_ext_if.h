// Ways into the phone OS for host threads that are not phone tasks: direct
// allocation of phone memory under one host mutex, and the external
// interface, which hands a request to the IRQ thread so that it runs in
// interrupt context of the phone OS while the caller waits for the answer.
#pragma once

#include <cstdint>

#include "SimTypes.h"

constexpr std::uint32_t SIM_EXT_IF_SEND_MESSAGE = 3;
constexpr std::uint32_t SIM_EXT_IF_BLOCK_STATUS = 4;
constexpr unsigned SIM_EXT_IF_BLOCK_SETS = 17;

// One request, on the caller's stack for the time of the request.
struct SIMULATION_EXT_IF_STR {
    std::uint32_t request;  // SIM_EXT_IF_SEND_MESSAGE or SIM_EXT_IF_BLOCK_STATUS
    void* first;            // the message block, or the allocated counts (17 bytes)
    void* second;           // the free counts (17 bytes)
    std::uint8_t task;      // receiver of a message
    std::uint8_t result;    // the result of the send
};

// Phone memory from a host thread; null when no block is free (never waits).
void* simulation_os_if_alloc(std::uint32_t length);
void simulation_os_if_free(void* block);
// Delivers a message block to a phone task; the low 8 bits of the send's
// result (1 delivered). Blocks until the IRQ thread has served the request.
std::uint8_t simulation_os_if_call(std::uint8_t task, void* message);
// The allocation status of the phone OS's 17 block sets.
void simulation_os_if_block_status(std::uint8_t* allocated, std::uint8_t* free);

// Creates the interface's mutex, mailboxes and task. Runs once.
void simulation_ext_if_init();
// True while a request waits to be served by the IRQ run.
bool simulation_ext_if_pending();
// Serves the waiting request; called by the IRQ run in interrupt context.
void simulation_ext_if_serve();
// True once simulation_ext_if_init has run.
bool simulation_ext_if_ready();

// Entry of the task "simulation_os_task".
void simulation_os_task(SimWord);
