// The monitor trace: the trace configuration record, the enabling tests of
// point and data traces, the trace indication output and the message and
// link spies. Every phone library traces through it; it calls nothing above
// the runtime: the link send, the fast monitor channel, the link trace hook
// and the hardware timer are reached through the sinks the monitor
// registers at its start (mon_trace_sinks_set).
#pragma once

#include <cstdint>

using mon_trace_id_t = std::uint32_t;

constexpr std::uint32_t MON_TRACE_MAX_DATA = 2000;
constexpr unsigned MON_STI_TRACE_BUF_AMOUNT = 5;
constexpr std::uint32_t MON_SPY_TRACE_BASE = 0x20000;
constexpr std::uint32_t MON_LINK_TRACE_ID = 0xFF0000;
constexpr std::uint8_t MON_MEDIA_NONE = 1;
constexpr std::uint8_t MON_MEDIA_FAST = 16;
constexpr std::uint8_t MON_FAST_BLOCK_TYPE = 193;
constexpr std::uint8_t MON_TRACE_IND = 5;

// Flag bits of the record.
constexpr std::uint8_t MON_ALL_POINTS = 0x01, MON_ALL_DATA = 0x02, MON_DATA_MAP = 0x40, MON_POINT_MAP = 0x80;

// The 154-byte record, as stored in group 0xC1 record 0.
struct mon_trace_config {
    std::uint8_t flags;
    std::uint8_t saved_flags;
    std::uint8_t header[20];  // output template
    std::uint8_t point_map[64];
    std::uint8_t data_map[64];
    std::uint8_t extension;
    std::uint8_t unused;
    std::uint16_t checksum;  // host byte order
};
static_assert(sizeof(mon_trace_config) == 154);
constexpr std::uint32_t MON_CONFIG_SIZE = sizeof(mon_trace_config);

// ---- Enabling tests and output ----
std::uint8_t mon_trace_enabled(mon_trace_id_t id);
std::uint8_t mon_trace_data_enabled(mon_trace_id_t id);
void mon_trace_id(mon_trace_id_t id);
void mon_trace(std::uint32_t length, mon_trace_id_t id, const void* data);
void mon_trace_data_send(std::uint32_t length, mon_trace_id_t id, const void* data);
void mon_trace_self(mon_trace_id_t id);
void mon_trace_self_u8(mon_trace_id_t id, std::uint8_t value);
void mon_trace_self_u16(mon_trace_id_t id, std::uint16_t value);
void mon_trace_self_u32(mon_trace_id_t id, std::uint32_t value);

// ---- Configuration ----
// The live record; the monitor server swaps it only while no trace is in
// output (mon_trace_tx_count_get() == -1).
mon_trace_config* mon_trace_config_live();
std::uint16_t mon_config_checksum(const void* record, std::uint32_t length);
void mon_config_default();
void mon_output_select(std::uint8_t media);
void mon_spy_masks_update();
void mon_link_spy_install();
std::int8_t mon_trace_tx_count_get();
// Interrupts-off step of the output: the next sequence number.
std::uint8_t mon_trace_sequence_next();
void mon_trace_sequence_reset();
// The ready flag, set by mon_init (and cleared only by tests).
void mon_trace_ready_set(bool ready);
// The first start of the trace (the record is kept when it is valid and the
// product mode permits tracing); the RAM side of mon_init.
void mon_trace_start(bool permitted);

// The spies' resource sets (32 bytes, bit 0x80 >> (r & 7) of byte r >> 3).
enum class MonSpySet : std::uint8_t { message = 0, link = 1 };
std::uint8_t* mon_spy_set(MonSpySet set);
void mon_spy_set_all(MonSpySet set);

// The message spy's kind masks (bit n: kind bit n is traced by its head,
// or whole).
std::uint8_t mon_spy_header_kinds();
std::uint8_t mon_spy_full_kinds();
// True when the resource's bit is set in the set.
bool mon_spy_set_has(MonSpySet set, std::uint8_t resource);

// The comm managers' trace callback; `header` is the message's link header,
// followed by its payload.
void mon_msg_spy(std::uint8_t kind, const std::uint8_t* header, const std::uint8_t* payload);

// ---- Sinks, registered by the monitor at its start ----
struct MonTraceSinks {
    // Hands a whole link message (header first) to the link layer; true when
    // it was taken.
    bool (*link_send)(const std::uint8_t* message, std::uint32_t bytes) = nullptr;
    // Writes one block of the fast monitor channel.
    void (*fast_block)(std::uint32_t bytes, std::uint8_t type, const std::uint8_t* data) = nullptr;
    // Installs or removes the link spy as the link layer's trace hook.
    void (*link_hook)(bool on) = nullptr;
    // The 16-bit free-running hardware timer.
    std::uint16_t (*timer16)() = nullptr;
    // The payload bytes of a message that may be read (bounded by its block).
    std::uint32_t (*payload_available)(const std::uint8_t* payload) = nullptr;
    // Zeroes the credentials in a spied copy (header first).
    void (*spy_blank)(std::uint8_t* message, std::uint32_t bytes) = nullptr;
};
void mon_trace_sinks_set(const MonTraceSinks& sinks);
// Hands a message of the monitor (a route notice) to the link sink.
bool mon_trace_link_send(const std::uint8_t* message, std::uint32_t bytes);
