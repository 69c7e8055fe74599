// The network message router: joins the protocol modules of the cellular
// simulation (the RM module) with the network on the ports of the group
// "NW_MESSAGES". It registers the mobile, gives out connection ids, keeps
// the network's traffic for this mobile and hands each incoming message to
// the module registered under its module name. Its tasks, mailboxes and
// interrupt handlers are runtime objects (host threads), not phone tasks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "KavoNWMessage.h"
#include "SimTypes.h"

constexpr const char* KAVO_MMR_PORT_PHONE_NUMBER_IN = "PORT_MMR_PHONE_NUMBER_IN";
constexpr const char* KAVO_MMR_PORT_TRACE_OUT = "PORT_MOBILE_TRACE_OUT";
constexpr std::uint32_t KAVO_CR_MESSAGE_INTERRUPT_NUMBER = 33;
constexpr std::uint32_t KAVO_MMR_UI_INTERRUPT_NUMBER = 8814;
constexpr std::size_t KAVO_MMR_MODULES = 10;
constexpr std::size_t KAVO_MMR_CONNECTIONS = 10;
constexpr const char* KAVO_MMR_GROUP_COMMON = "COMMON";

// A module's callback: takes a copy of an incoming message, which it owns
// and frees with kavo_net_message_free.
using KavoMMRouterCallback = void (*)(KavoNWMessage* message);

struct KavoMMRouterRegistration {
    char GroupName[KAVO_NW_GROUP_CHARS + 1];
    char ModuleName[KAVO_NW_MODULE_NAME_BYTES];
    std::uint8_t Unused;
    KavoMMRouterCallback Callback;
};

// Creates the ports, the vectors, attaches the network peer (when on), then
// the tasks and mailboxes; makes the registration key. Once per process.
void kavo_mm_router_start();
// Appends a module (an eleventh is refused with an assertion report).
void kavo_mm_router_register(KavoMMRouterRegistration registration);
// A new message to the network: `payload_length` bytes of zero payload.
KavoNWMessage* kavo_net_message_new(std::uint16_t id, std::uint8_t connection_index, std::uint32_t payload_length,
                                    const char* module);
void kavo_net_message_free(KavoNWMessage* message);
// Hands the message to the router's task, which owns it from then on;
// before the start it is freed.
void kavo_mm_router_send(KavoNWMessage* message);
// Writes a trace line to "PORT_MOBILE_TRACE_OUT".
void kavo_mm_router_trace(const char* line, std::size_t length);

// Whether a message read whole from "PORT_CR_IN" (`bytes` bytes) is well
// formed: at least 28 bytes, a length field from 28 to the bytes read, a
// connection index up to 9. Which mobile it is for is checked beside it.
bool kavo_mm_router_well_formed(const KavoNWMessage* message, std::uint32_t bytes);

// State, for tests and the modules.
std::uint16_t kavo_mm_router_mobile_id();
std::uint32_t kavo_mm_router_key();
std::string kavo_mm_router_group();
std::uint16_t kavo_mm_router_connection_id(std::uint8_t index);
// The modules registered; for tests, dropping those after the first `count`
// (a case that fills the table gives back its rows; the group stays).
std::size_t kavo_mm_router_module_count();
void kavo_mm_router_modules_keep(std::size_t count);
// Messages dropped at the intake (length, index, filter).
unsigned kavo_mm_router_dropped();
// The ports the network and the tester write.
SimHandle kavo_mm_router_port_to_mobile();
SimHandle kavo_mm_router_port_phone_number();
