// The monitor traces of the SIM layer. Trace ids are component << 16 |
// number:
//   0x1F  the server's not-ready answer (0x1F0003)
//   0x20  link-layer records of the upper layer (sim_trace_msg)
//   0x21  records the link layer received
//   0x23  the link layer's answers (sim_trace_cmd)
//   0x24  KMF messages of the SIM server (received 0x240000, sent 0x240001)
//   0x25  requests to the upper layer (sim_upl_send)
//   0x27  the data cache's accessors
//   0x28  the event posters
// No trace carries a code (PIN, PUK) or a ciphering key: card holder
// verification commands are traced with their header only, the answer to
// RUN GSM ALGORITHM with its SRES only, and the data of the key files not at
// all.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint32_t SIM_TRACE_NOT_READY = 0x1F0003;
constexpr std::uint32_t SIM_TRACE_MSG_IN = 0x240000;
constexpr std::uint32_t SIM_TRACE_MSG_OUT = 0x240001;
constexpr std::uint32_t SIM_TRACE_UPL_MISS = 0x250034;
constexpr std::uint32_t SIM_TRACE_L2_RECORD = 0x210000;
constexpr std::uint32_t SIM_TRACE_ONLY = 0x280011;

// The trace id of a request id (component 0x25); SIM_TRACE_UPL_MISS when the
// table has no row for it.
std::uint32_t sim_upl_trace_id(std::uint16_t msg_id);
// Emits the trace of a request id: its row's id without data, or the miss
// with the 2-byte id.
void sim_upl_trace(std::uint16_t msg_id);

// A link-layer record of the upper layer (component 0x20).
void sim_trace_msg(const void* record);
// The trace id sim_trace_msg gives a record.
std::uint32_t sim_trace_msg_id(const void* record);

// An answer of the link layer (component 0x23) with the second record the
// codes 30, 51 and 105 read from (may be null).
void sim_trace_cmd(const void* answer, const std::uint8_t* second);

// A KMF message of the SIM server: received (sent = false) or sent. With
// the data trace of the id on, the payload (at most 255 bytes; of the code
// messages 0x01, 0x03, 0x05 and 0x07 bytes 0 to 3 only; an empty one as the
// id alone); else, with the plain trace on, the message id and the next
// byte (received) or two (sent).
void sim_srv_msg_trace(const std::uint8_t* payload, std::size_t length, bool sent);

// A trace of the data cache (component 0x27) with its data; the length is
// fixed by the id (sim_cache_trace_length).
void sim_cache_trace(std::uint32_t id, const void* data);
std::uint32_t sim_cache_trace_length(std::uint32_t id);

// The id of component 0x28 of an event poster; 0 when the event has none.
std::uint32_t sim_event_trace_id(std::uint16_t event_id);
