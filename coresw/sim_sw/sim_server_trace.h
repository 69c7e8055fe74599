// The monitor traces of the SIM server's KMF messages.
#pragma once

#include <cstdint>

enum SimSrvTraceKind : std::uint8_t { SIM_SRV_TRACE_RECEIVED = 0, SIM_SRV_TRACE_SENT = 1 };
constexpr std::uint32_t SIM_SRV_TRACE_RECEIVED_ID = 0x240000;
constexpr std::uint32_t SIM_SRV_TRACE_SENT_ID = 0x240001;

// With the data trace of the id on, the payload (at most 255 bytes; of the
// code messages 0x01, 0x03, 0x05 and 0x07 bytes 0 to 3 only); else, with
// the plain trace on, the message id and the next byte (received) or two
// (sent).
void sim_srv_trace_message(SimSrvTraceKind kind, const std::uint8_t* payload);
