// The ASIC register database: a run-time registry of named registers, each
// with a chain of handlers, an optional trace and access call-back, and an
// optional input port through which an outside tool writes the register or
// switches its trace. Nothing registers a register yet: the database starts
// empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

#include "SimTypes.h"

// Status values.
constexpr std::uint32_t ASICSIM_OK = 0;
constexpr std::uint32_t ASICSIM_STOP = 6;     // returned by a handler: ends the chain
constexpr std::uint32_t ASICSIM_UNKNOWN = 7;  // unknown register or handler

// Registration flags.
constexpr std::uint32_t ASICSIM_FLAG_8BIT = 0x1;
constexpr std::uint32_t ASICSIM_FLAG_16BIT = 0x2;
constexpr std::uint32_t ASICSIM_FLAG_PORT = 0x4;
constexpr std::uint32_t ASICSIM_FLAG_TRACE = 0x8;

// Interrupt vector of the register ports.
constexpr std::uint32_t ASICSIM_INT = 48;
constexpr std::size_t ASICSIM_INITIAL_CAPACITY = 100;
// Longest command text read from a register port.
constexpr std::size_t ASICSIM_COMMAND_MAX = 512;

using AsicsimAddress = SimWord;
// A chain handler: access type, address, value slot, its user data and the
// status of the previous handler; returns a status.
using AsicsimHandler = std::uint32_t (*)(std::uint32_t type, AsicsimAddress address, std::uint32_t* value,
                                         SimWord user, std::uint32_t previous);
using AsicsimTraceCallback = void (*)(std::uint32_t type, const char* name, AsicsimAddress address,
                                      std::uint32_t* value);
using AsicsimAccessCallback = void (*)(std::uint32_t type, AsicsimAddress address, std::uint32_t* value,
                                       SimWord, SimWord);

struct AsicsimHandlerNode {
    AsicsimHandler handler;
    std::uint32_t event_mask;
    SimWord user;
};

struct AsicsimRegister {
    AsicsimAddress address;
    std::string name;
    SimHandle port;
    bool trace;
    std::uint8_t width;  // 1 or 2
    std::list<AsicsimHandlerNode> handlers;  // in registration order
    AsicsimTraceCallback trace_callback;
    AsicsimAccessCallback access_callback;
};

// Event mask of an access type (4 -> 0x20, 5 -> 0x8000, 6 -> 0x10000,
// 7 -> 0x20000, 8 -> 0x400, others 0).
std::uint32_t asicsim_event_mask(std::uint32_t type);

void asicsim_init();
std::uint32_t asicsim_register_add(AsicsimAddress address, const char* name, std::uint32_t flags,
                                   std::uint32_t event_mask, AsicsimHandler handler, SimWord user);
std::uint32_t asicsim_access(std::uint32_t type, AsicsimAddress address, std::uint32_t* value);
std::uint32_t asicsim_handler_data_get(AsicsimAddress address, AsicsimHandler handler, SimWord* user);
std::uint32_t asicsim_handler_data_set(AsicsimAddress address, AsicsimHandler handler, SimWord user);
std::uint32_t asicsim_handler_remove(AsicsimAddress address, AsicsimHandler handler);
std::uint32_t asicsim_access_callback_set(AsicsimAddress address, AsicsimAccessCallback callback);
// Null selects the default trace, asicsim_kavo_trace.
std::uint32_t asicsim_trace_set(AsicsimAddress address, AsicsimTraceCallback callback);
std::uint32_t asicsim_trace_clear(AsicsimAddress address);
// The record of an address, or null. The record may move when a register is
// added.
AsicsimRegister* asicsim_find(AsicsimAddress address);
// Address of the first record with that name, or 0.
AsicsimAddress asicsim_find_by_name(const char* name);
std::uint32_t asicsim_handlers_free(AsicsimAddress address);
// Called for an access that no handler serves; does nothing.
std::uint32_t asicsim_unhandled(std::uint32_t type, std::uint32_t width, AsicsimAddress address,
                                std::uint32_t* value);

// The register ports and the default trace.
void asicsim_kavo_init();
void asicsim_kavo_register_port(AsicsimRegister* record);
void asicsim_kavo_trace(std::uint32_t type, const char* name, AsicsimAddress address, std::uint32_t* value);
void asicsim_interrupt(SimWord port);
// Runs a command text that arrived for the register at `address`: a decimal
// number is written to it, "trace on" / "trace off" switch its default
// trace; texts shorter than 3 bytes and anything else are ignored.
void asicsim_command(AsicsimAddress address, const char* text, std::size_t length);

// Views for tests.
std::size_t asicsim_count();
std::size_t asicsim_capacity();
SimHandle asicsim_trace_port();
