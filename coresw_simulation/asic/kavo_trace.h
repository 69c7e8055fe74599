// The register trace shared by every block's trace table: test button 0
// switches the tracing of writes to the port "AsicWrite", test button 1 the
// tracing of reads to "AsicRead".
#pragma once

#include <cstdint>

// The standard trace step of a register's trace handler: for a write or a
// read whose switch is on, writes "<name> (=0x<value>)" with its terminating
// zero to the trace port. Any other access type is a programming error.
void kavo_register_trace(std::uint32_t type, const char* name, const std::uint32_t* value);

// The message buffer and length that all trace handlers share; they hold the
// last text written.
const char* kavo_trace_message();
std::uint16_t kavo_trace_length();
