#include "mon_trace.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>


namespace {

constexpr std::uint32_t kComponents = 512;
constexpr std::uint32_t kHeaderBytes = 12;
constexpr std::uint32_t kSubBlockHead = 10;

mon_trace_config live{};
std::atomic<bool> ready{false};
// Output counter and sequence number: changed only under this lock, the
// host's form of the interrupt lock around them.
std::mutex output_lock;
std::atomic<std::int8_t> tx_count{-1};
std::uint8_t sequence = 0;
std::atomic<std::uint8_t> header_kinds{0}, full_kinds{0};
std::uint8_t spy_sets[2][32];
MonTraceSinks sinks;
std::atomic<std::uint8_t> media{MON_MEDIA_NONE};

bool MapBit(const std::uint8_t* map, std::uint32_t component) {
    return component < kComponents && (map[component >> 3] & (0x80 >> (component & 7)));
}

bool Enabled(mon_trace_id_t id, std::uint8_t all, std::uint8_t map_flag, const std::uint8_t* map) {
    if (!ready.load(std::memory_order_acquire)) return false;
    const std::uint8_t flags = live.flags;
    if (flags == 0) return false;
    if (flags & all) return true;
    return (flags & map_flag) && MapBit(map, id >> 16);
}

void HeaderHook(std::uint8_t* extension, std::uint8_t length) {
    if (length == 0) return;
    if (length != 4) {
        // A record that passed its checksum names another extension: a
        // programming error of whoever built it.
        return;
    }
    const std::uint16_t t = sinks.timer16 ? sinks.timer16() : 0;
    extension[2] = static_cast<std::uint8_t>(t >> 8);
    extension[3] = static_cast<std::uint8_t>(t);
}

std::uint32_t SubBlockLength(std::uint32_t length) { return (length + kSubBlockHead + 3) & ~3u; }

void WriteSubBlock(std::uint8_t* p, std::uint32_t d, mon_trace_id_t id, std::uint32_t length) {
    p[0] = 1;
    p[1] = 0;
    p[2] = static_cast<std::uint8_t>(d >> 8);
    p[3] = static_cast<std::uint8_t>(d);
    p[4] = static_cast<std::uint8_t>(id >> 24);
    p[5] = static_cast<std::uint8_t>(id >> 16);
    p[6] = static_cast<std::uint8_t>(id >> 8);
    p[7] = static_cast<std::uint8_t>(id);
    p[8] = static_cast<std::uint8_t>(length >> 8);
    p[9] = static_cast<std::uint8_t>(length);
}

// One trace indication, header, extension, sub-block and padding, in one
// buffer; `msb_length` writes the link length most significant byte first
// (the fast monitor channel), else in host order (the link path).
std::uint32_t Build(std::uint8_t* out, std::uint32_t length, mon_trace_id_t id, const void* data, bool msb_length) {
    const std::uint8_t ext = live.extension;
    const std::uint32_t d = SubBlockLength(length);
    const std::uint32_t head = kHeaderBytes + ext;
    std::memcpy(out, live.header, head);
    const std::uint16_t field = static_cast<std::uint16_t>(ext + d + 6);
    if (msb_length) {
        out[4] = static_cast<std::uint8_t>(field >> 8);
        out[5] = static_cast<std::uint8_t>(field);
    } else {
        std::memcpy(out + 4, &field, 2);
    }
    WriteSubBlock(out + head, d, id, length);
    if (length) std::memcpy(out + head + kSubBlockHead, data, length);
    std::memset(out + head + kSubBlockHead + length, 0, d - length - kSubBlockHead);
    {
        std::lock_guard<std::mutex> lock(output_lock);
        out[8] = ++sequence;
        HeaderHook(out + kHeaderBytes, ext);
    }
    return head + d;
}

void Output(std::uint32_t length, mon_trace_id_t id, const void* data) {
    const std::uint8_t m = media.load(std::memory_order_acquire);
    if (m == MON_MEDIA_NONE) return;
    // 12 header bytes, up to 4 of extension, the sub-block with its padding.
    std::uint8_t buffer[kHeaderBytes + 4 + kSubBlockHead + MON_TRACE_MAX_DATA + 4];
    if (m == MON_MEDIA_FAST) {
        if (tx_count.load() >= static_cast<std::int8_t>(MON_STI_TRACE_BUF_AMOUNT)) return;
        const std::uint32_t n = Build(buffer, length, id, data, true);
        if (sinks.fast_block) sinks.fast_block(n, MON_FAST_BLOCK_TYPE, buffer);
        return;
    }
    const std::uint32_t n = Build(buffer, length, id, data, false);
    if (sinks.link_send) sinks.link_send(buffer, n);
}

}  // namespace

std::uint8_t mon_trace_enabled(mon_trace_id_t id) {
    return Enabled(id, MON_ALL_POINTS, MON_POINT_MAP, live.point_map) ? 1 : 0;
}

std::uint8_t mon_trace_data_enabled(mon_trace_id_t id) {
    return Enabled(id, MON_ALL_DATA, MON_DATA_MAP, live.data_map) ? 1 : 0;
}

void mon_trace_id(mon_trace_id_t id) {
    if (mon_trace_enabled(id)) mon_trace_data_send(0, id, nullptr);
}

void mon_trace(std::uint32_t length, mon_trace_id_t id, const void* data) {
    if (mon_trace_enabled(id)) mon_trace_data_send(length, id, data);
}

void mon_trace_data_send(std::uint32_t length, mon_trace_id_t id, const void* data) {
    if (!data) length = 0;
    if (length > MON_TRACE_MAX_DATA) length = MON_TRACE_MAX_DATA;
    {
        std::lock_guard<std::mutex> lock(output_lock);
        tx_count.fetch_add(1);
    }
    Output(length, id, data);
    {
        std::lock_guard<std::mutex> lock(output_lock);
        tx_count.fetch_sub(1);
    }
}

void mon_trace_self(mon_trace_id_t id) {
    if (mon_trace_enabled(id) || mon_trace_data_enabled(id)) mon_trace_data_send(0, id, nullptr);
}

namespace {
template <typename T>
void SelfValue(mon_trace_id_t id, T value) {
    if (mon_trace_data_enabled(id)) {
        mon_trace_data_send(sizeof value, id, &value);
    } else if (mon_trace_enabled(id)) {
        mon_trace_data_send(0, id, nullptr);
    }
}
}  // namespace

void mon_trace_self_u8(mon_trace_id_t id, std::uint8_t value) { SelfValue(id, value); }
void mon_trace_self_u16(mon_trace_id_t id, std::uint16_t value) { SelfValue(id, value); }
void mon_trace_self_u32(mon_trace_id_t id, std::uint32_t value) { SelfValue(id, value); }

mon_trace_config* mon_trace_config_live() { return &live; }

std::uint16_t mon_config_checksum(const void* record, std::uint32_t length) {
    const auto* p = static_cast<const std::uint8_t*>(record);
    std::uint16_t sum = 0xAA55;
    for (std::uint32_t i = 0; i < length; ++i) sum = static_cast<std::uint16_t>(sum + p[i]);
    return sum;
}

void mon_config_default() {
    std::memset(&live, 0, sizeof live);
    std::uint8_t* h = live.header;
    h[0] = MON_MEDIA_NONE;
    h[1] = 0xFD;
    h[2] = 0;  // the phone's own device
    h[6] = 0xFD;
    h[7] = 0xFD;
    h[9] = MON_TRACE_IND;
    h[11] = 1;
    live.checksum = mon_config_checksum(&live, 152);
    mon_spy_masks_update();
    mon_output_select(MON_MEDIA_NONE);
}

void mon_output_select(std::uint8_t m) { media.store(m, std::memory_order_release); }

void mon_spy_masks_update() {
    std::uint8_t header = 0, full = 0;
    for (unsigned n = 0; n < 7; ++n) {
        if ((live.flags & MON_POINT_MAP) && MapBit(live.point_map, 3 + n)) header |= static_cast<std::uint8_t>(1u << n);
        if ((live.flags & MON_DATA_MAP) && MapBit(live.data_map, 3 + n)) full |= static_cast<std::uint8_t>(1u << n);
    }
    header_kinds.store(header);
    full_kinds.store(full);
}

void mon_link_spy_install() {
    if (!sinks.link_hook) return;
    const bool on = live.flags != 0 && (MapBit(live.point_map, 255) || MapBit(live.data_map, 255));
    sinks.link_hook(on);
}

std::int8_t mon_trace_tx_count_get() { return tx_count.load(); }

std::uint8_t mon_trace_sequence_next() {
    std::lock_guard<std::mutex> lock(output_lock);
    return ++sequence;
}

void mon_trace_sequence_reset() {
    std::lock_guard<std::mutex> lock(output_lock);
    sequence = 0;
}

void mon_trace_ready_set(bool r) { ready.store(r, std::memory_order_release); }

void mon_trace_start(bool permitted) {
    if (!permitted || mon_config_checksum(&live, 152) != live.checksum) mon_config_default();
    mon_trace_ready_set(true);
    mon_trace_sequence_reset();
    mon_output_select(live.header[0]);
    mon_spy_set_all(MonSpySet::message);
    mon_spy_set_all(MonSpySet::link);
    mon_spy_masks_update();
    mon_link_spy_install();
}

std::uint8_t* mon_spy_set(MonSpySet set) { return spy_sets[static_cast<int>(set)]; }

void mon_spy_set_all(MonSpySet set) { std::memset(mon_spy_set(set), 0xFF, 32); }

std::uint8_t mon_spy_header_kinds() { return header_kinds.load(); }
std::uint8_t mon_spy_full_kinds() { return full_kinds.load(); }

bool mon_spy_set_has(MonSpySet set, std::uint8_t resource) {
    return MapBit(spy_sets[static_cast<int>(set)], resource);
}

void mon_msg_spy(std::uint8_t kind, const std::uint8_t* header, const std::uint8_t* payload) {
    // The resource byte is byte 3 of the link header.
    if (!header || !payload || !mon_spy_set_has(MonSpySet::message, header[3])) return;
    const std::uint8_t k = kind & 0x7F;
    constexpr std::uint32_t kHead = 8;
    std::uint32_t bytes;
    if (k & full_kinds.load()) {
        // The whole message, never past its block whatever its header says.
        std::uint16_t field;
        std::memcpy(&field, header + 4, 2);
        const std::uint32_t claimed = field >= 2 ? field - 2u : 0u;
        bytes = kHead + (sinks.payload_available ? std::min(claimed, sinks.payload_available(payload)) : claimed);
    } else if (k & header_kinds.load()) {
        bytes = kHead + 2;
    } else {
        return;
    }
    bytes = std::min(bytes, MON_TRACE_MAX_DATA);
    std::uint8_t copy[MON_TRACE_MAX_DATA];
    std::memcpy(copy, header, kHead);
    std::memcpy(copy + kHead, payload, bytes - kHead);
    if (sinks.spy_blank) sinks.spy_blank(copy, bytes);
    mon_trace_data_send(bytes, MON_SPY_TRACE_BASE | kind, copy);
}

void mon_trace_sinks_set(const MonTraceSinks& s) { sinks = s; }

bool mon_trace_link_send(const std::uint8_t* message, std::uint32_t bytes) {
    return sinks.link_send && sinks.link_send(message, bytes);
}
