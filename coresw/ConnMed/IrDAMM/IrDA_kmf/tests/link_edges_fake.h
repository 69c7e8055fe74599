// A recording stand-in for the edges of the pipe end points, the link
// messages and the field test: every message they send, post, timer, TinyTP
// call and station event is kept in order; TinyTP's and the manager's
// answers are the test's. Messages are made as the media module makes
// them (media byte 2, resource 0xD7, a reply's addresses swapped).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "irda_link_edges.h"
#include "kmf_msg.h"
#include "os.h"
#include "os_mem.h"

namespace edges_fake {

using Bytes = std::vector<std::uint8_t>;

struct Record {
    std::vector<Bytes> sent;     // through msg_send
    std::vector<Bytes> checked;  // through the link layer's validating send
    std::vector<Bytes> unreachable;
    std::vector<std::pair<int, SimWord>> posts;
    std::vector<std::string> calls;  // timers, flow, cancel, station events, in order
    std::vector<Bytes> ttp;          // data TinyTP took
    int ttp_refusals = 0;  // the next n TinyTP sends are refused
    std::uint8_t ready = 0;
    std::uint8_t checked_result = 0;
};
inline Record& rec() {
    static Record r;
    return r;
}

inline Bytes bytes_of(const std::uint8_t* m) { return Bytes(m, m + zn_size(m)); }

inline std::uint8_t* msg_new(const std::uint8_t* request, std::uint32_t size) {
    auto* m = static_cast<std::uint8_t*>(os_block_alloc(size));
    if (m == nullptr) return nullptr;
    std::memset(m, 0, size);
    zn_media_set(m, 2);
    zn_resource_set(m, 0xD7);
    zn_size_set(m, size);
    if (request != nullptr) {
        zn_media_set(m, zn_media(request));
        m[1] = request[2];
        m[2] = request[1];
        m[6] = request[7];
        m[7] = request[6];
        m[8] = request[8];
    }
    return m;
}
inline void msg_send(std::uint8_t* m) {
    rec().sent.push_back(bytes_of(m));
    os_block_dealloc(m);
}
inline std::uint8_t checked_send(std::uint8_t* m) {
    rec().checked.push_back(bytes_of(m));
    if (rec().checked_result != 0) return rec().checked_result;
    os_block_dealloc(m);
    return 0;
}
inline void unreachable(std::uint8_t* m) { rec().unreachable.push_back(bytes_of(m)); }
inline bool post(std::uint8_t task, SimWord value) {
    rec().posts.emplace_back(task, value);
    return true;
}
inline void timer_start(std::uint8_t t, std::uint16_t ticks) {
    rec().calls.push_back("timer_start " + std::to_string(t) + " " + std::to_string(ticks));
}
inline void timer_stop(std::uint8_t t) { rec().calls.push_back("timer_stop " + std::to_string(t)); }
inline std::uint8_t data_ready(std::uint8_t service) {
    rec().calls.push_back("data_ready " + std::to_string(service));
    return rec().ready;
}
inline std::uint8_t ttp_send(const std::uint8_t* data, std::uint16_t length) {
    if (rec().ttp_refusals > 0) {
        --rec().ttp_refusals;
        rec().calls.push_back("ttp refused");
        return 7;
    }
    rec().ttp.emplace_back(data, data + length);
    rec().calls.push_back("ttp " + std::to_string(length));
    return 0;
}
inline void flow_stop() { rec().calls.push_back("flow_stop"); }
inline void flow_start() { rec().calls.push_back("flow_start"); }
inline std::uint8_t cancel(std::uint8_t service) {
    rec().calls.push_back("cancel " + std::to_string(service));
    return 0;
}
inline void station(std::uint8_t e) { rec().calls.push_back("station " + std::to_string(e)); }

// Phone memory for a test without a running kernel, the fake in place and
// the record cleared.
inline void install() {
    static const bool memory = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        return true;
    }();
    (void)memory;
    rec() = Record{};
    irda_edges = irda_link_edges{msg_new,     msg_send,   checked_send, unreachable, post,   timer_start, timer_stop,
                                 data_ready,  ttp_send,   flow_stop,    flow_start,  cancel, station};
}
inline void uninstall() { irda_edges = irda_link_edges_real(); }

// A link message: header fields, then payload bytes.
inline std::uint8_t* message(std::uint8_t media, std::uint8_t rdev, std::uint8_t sdev, std::uint8_t resource,
                             std::uint8_t robj, std::uint8_t sobj, const Bytes& payload) {
    const std::uint32_t size = 8 + static_cast<std::uint32_t>(payload.size());
    auto* m = static_cast<std::uint8_t*>(os_block_alloc(size));
    m[0] = media;
    m[1] = rdev;
    m[2] = sdev;
    m[3] = resource;
    zn_size_set(m, size);
    m[6] = robj;
    m[7] = sobj;
    std::memcpy(m + 8, payload.data(), payload.size());
    return m;
}

}  // namespace edges_fake

namespace edges_fake {
// Phone memory blocks in use (pool and heap).
inline std::uint32_t live_blocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}
}  // namespace edges_fake
