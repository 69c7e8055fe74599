// The packet-data service (GPDS, resource 0x31) without a radio behind it: a
// stub object in GPDS_TASK answers the two requests the phone sends to the
// resource, and a host command port lets the PC side inject the service's
// indications to every subscriber of the resource.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SimTypes.h"
#include "cm_connlayer.h"
#include "kavo_rpc.h"

constexpr std::uint16_t GPDS_STUB_OBJECT = 0x4D;
constexpr std::uint8_t GPDS_RESOURCE = 0x31;
constexpr std::uint8_t GPDS_TASK_ID = 41;

// The two requests and what answers them.
constexpr std::uint8_t GPDS_REQ_02 = 0x02;   // answered with 0x03, then indication 0x04
constexpr std::uint8_t GPDS_RESP_03 = 0x03;
constexpr std::uint8_t GPDS_IND_04 = 0x04;
constexpr std::uint8_t GPDS_REQ_19 = 0x19;   // answered with 0x1A
constexpr std::uint8_t GPDS_RESP_1A = 0x1A;
constexpr std::uint32_t GPDS_RESP_03_LENGTH = 4;
constexpr std::uint32_t GPDS_IND_04_LENGTH = 3;
constexpr std::uint32_t GPDS_RESP_1A_LENGTH = 28;

// The host ports.
constexpr char GPDS_COMMAND_PORT_NAME[] = "PORT_GSM_GPDS_COMMAND_IN";
constexpr char GPDS_STATUS_PORT_NAME[] = "PORT_GSM_GPDS_SEND_IND_OUT";
constexpr char GPDS_STATUS_START_TEXT[] = "GPDS Status display";
constexpr std::uint32_t GPDS_COMMAND_VECTOR = 24;
extern SimHandle gpds_command_port;
extern SimHandle gpds_status_port;

// The stub's instance: the connection layer, then its own bytes.
struct GpdsStub {
    ConnLayer cl;
    std::uint8_t requests;  // requests 0x02 so far; only grows, nobody reads it
    std::uint8_t spare;     // 0
    std::uint8_t context;   // the context byte of the last 0x1A answer (gpds_sim_data_service)
};
extern const OocClass GpdsStub_Class;

// An indication the command port can ask for: the command value is its
// message id.
struct GpdsIndication {
    std::uint8_t id;
    const char* name;      // shown on the status port
    std::uint16_t length;  // payload bytes
    std::uint8_t count;    // how many of bytes 2 and 3 are set (0 to 2)
    std::uint8_t bytes[2];
};
// The indication of a command value; null for a value without one.
const GpdsIndication* gpds_indication_find(std::uint32_t value);

// Entry of GPDS_TASK: the framework task loop over the task's communication
// manager, whose start table creates the stub (object 0x4D).
void gpds_task_entry();
// Start-table create function of the stub.
void gpds_stub_create(std::uint16_t object);
// The stub's instance (its class is set once it was created).
GpdsStub* gpds_stub_object();

// The context byte the stub answers request 0x19 with (byte 2 of 0x1A):
// 1, packet data in use, unless a test sets another; it holds from the
// next answer on, for the stub of any phone of the process.
constexpr std::uint8_t GPDS_DATA_SERVICE_DEFAULT = 1;
void gpds_sim_data_service_set(std::uint8_t value);
std::uint8_t gpds_sim_data_service();

// The stub's message-in: the message key (resource << 8 | message id), the
// payload, which it frees; `sender` is the requester's proxy.
void gpds_stub_message(void* sender, std::uint8_t* payload, std::uint16_t key);

// How the stub's answers leave (tests and the fuzz target take them in place
// of the framework; null restores it). Each takes the message over.
struct GpdsStubSends {
    void (*respond)(void* to, void* from, std::uint8_t* payload);  // with resource 0x31
    void (*indicate)(void* from, std::uint8_t* payload);
};
void gpds_stub_sends_set(const GpdsStubSends* sends);

// The host ports and the command port's vector, at simulation start (the SIM
// simulator's start calls it); "GPDS Status display" on the status port.
// Runs once.
void gpds_stub_ports_init();
// The way from the command port's interrupt into the phone OS (the runtime's
// posted remote call, installed by the simulation start before the ports
// are made). Without one a command is dropped.
using GpdsRpcPost = void (*)(KavoNOS_RPCFunction function, SimWord argument1, SimWord argument2, SimWord argument3);
void gpds_stub_rpc_post_set(GpdsRpcPost post);
// The command port's interrupt function: posts gpds_stub_indication with the
// port's value.
void gpds_stub_interrupt(SimWord port);
// Runs in KAVORPC_TASK: the value (argument 2) selects an indication, whose
// name goes to the status port and which goes to every subscriber of 0x31;
// any other value does nothing.
std::uint16_t gpds_stub_indication(KavoNOS_RPCMsg* message);
