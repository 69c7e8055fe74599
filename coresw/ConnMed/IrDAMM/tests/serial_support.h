// What the IrCOMM and IrDIAL tests share: a phone with a driver task that
// calls the services itself, IRDA_TASK and IRDA_MGR_TASK recording what is
// posted to them, a real terminal adapter whose peer is a test object
// recording the adapter's events, and TinyTP connected by its state with
// its PDUs read off the IrLAP transmit queue.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "irda_harness.h"
#include "irlap_codec.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "terminal_adapter.h"
#include "tinytp.h"

namespace serial_test {

constexpr os_task_id kDriver = 2;
constexpr os_timer_id kWait = 2;

using Bytes = std::vector<std::uint8_t>;
using Post = std::pair<os_task_id, SimWord>;

inline std::mutex g_lock;
inline std::vector<Post> g_posts;

inline void record(os_task_id self) {
    for (;;) {
        const SimWord w = os_msg_receive();
        std::lock_guard<std::mutex> g(g_lock);
        g_posts.emplace_back(self, w);
    }
}
inline void irda_task_recorder() { record(IRDA_TASK); }
inline void manager_recorder() { record(IRDA_MGR_TASK); }
inline void sink() {
    for (;;) (void)os_msg_receive();
}

// Two ticks of the phone's clock: the recorders take what was posted and
// timers started with 0 ticks expire. The driver waits below the recorders'
// priority: when the clock's ticks come in one burst (a busy host), a timer's
// expiry posted to a recorder in the same burst as the wait's own is then
// recorded before the driver goes on.
inline void settle() {
    const std::uint8_t own = os_task_change_prior(200);
    os_timer_start(kWait, 2);
    EXPECT_EQ(os_msg_receive(), OS_TIMER_MSG_BASE + kWait);
    os_task_change_prior(own);
}

// What was posted to `task` since the last call, in order.
inline std::vector<SimWord> taken(os_task_id task) {
    settle();
    std::lock_guard<std::mutex> g(g_lock);
    std::vector<SimWord> out;
    std::vector<Post> rest;
    for (const Post& p : g_posts) {
        if (p.first == task) {
            out.push_back(p.second);
        } else {
            rest.push_back(p);
        }
    }
    g_posts = rest;
    return out;
}
inline void forget_posts() {
    settle();
    std::lock_guard<std::mutex> g(g_lock);
    g_posts.clear();
}

// ---- The adapter's peer ----

struct PeerEvent {
    std::uint16_t id;
    OocWord a1, a2, a3;
    Bytes data;  // 0xC010
    bool operator==(const PeerEvent& o) const {
        return id == o.id && (id == 0xC010 ? data == o.data : (a1 == o.a1 && a2 == o.a2 && a3 == o.a3));
    }
};
inline std::vector<PeerEvent> g_peer_events;

inline OocWord PeerRecord(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    PeerEvent e{id, a1, a2, a3, {}};
    if (id == 0xC010) {
        auto* data = reinterpret_cast<std::uint8_t*>(a1);
        e.data.assign(data, data + a2);
        e.a1 = 0;
        kmf_block_free(data - TA_HEADER_ROOM);
    }
    g_peer_events.push_back(e);
    return 0;
}
inline const OocEvent kPeerEvents[] = {{OOC_DEFAULT, PeerRecord}, {0, nullptr}};
inline const OocClass TestPeer_Class = {&TestPeer_Class, &Object_Class, kPeerEvents, 1, sizeof(OocObject),
                                        "TestPeer"};
inline OocObject g_peer{&TestPeer_Class};

inline std::vector<PeerEvent> peer_events() {
    std::vector<PeerEvent> out;
    out.swap(g_peer_events);
    return out;
}
inline PeerEvent ev(std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) { return {id, a1, a2, a3, {}}; }
inline PeerEvent data_ev(const Bytes& b) { return {0xC010, 0, 0, 0, b}; }

inline void PrintTo(const PeerEvent& e, std::ostream* os) {
    *os << std::hex << "0x" << e.id << "(" << e.a1 << "," << e.a2 << "," << e.a3 << ")";
    if (!e.data.empty()) *os << " " << e.data.size() << " bytes";
    *os << std::dec;
}

// Data from the peer to the adapter's port side (the adapter hands it to
// the port's data callback): a block with the adapter's header room.
inline void peer_data(TerminalAdapter* ta, const Bytes& bytes) {
    std::uint8_t* block = kmf_block_alloc(static_cast<std::uint32_t>(TA_HEADER_ROOM + bytes.size()), true);
    std::memset(block, 0, TA_HEADER_ROOM);
    if (!bytes.empty()) std::memcpy(block + TA_HEADER_ROOM, bytes.data(), bytes.size());
    ooc_send2(ta, 0xC018, ooc_ptr(block + TA_HEADER_ROOM), bytes.size());
}

// ---- TinyTP ----

inline void tinytp_up(std::uint8_t service, std::uint8_t credit, std::uint16_t max_sdu = 200) {
    tinytp_init();
    irlap_txq_flush();
    tinytp.state = TINYTP_CONNECTED;
    tinytp.service = service;
    tinytp.send_credit = credit;
    tinytp.max_sdu = max_sdu;
}

// The SDUs TinyTP queued (the credit byte dropped), oldest first; IrLMP's
// control frames and credit-only PDUs left out.
inline std::vector<Bytes> sent_sdus() {
    std::vector<Bytes> out;
    while (irda_frame* f = irlap_txq_get()) {
        if (f->length > 5 && (f->data[2] & 0x80) == 0) out.emplace_back(f->data + 5, f->data + f->length);
        irlap_frame_free(f);
    }
    return out;
}

inline Bytes text(const char* s) { return Bytes(s, s + std::strlen(s)); }

inline void run(void (*scenario)()) {
    kt::Tables t;
    t.task(kDriver, "SERIAL_TEST_TASK", scenario, 20);
    irda_test::timers(t);
    irda_test::tasks(t, irda_task_recorder, manager_recorder);
    t.task(TERMINAL_ADAPTER_TASK, "TERMINAL_ADAPTER_TASK", sink, 60);
    for (os_timer_id id = 36; id < 56; ++id) t.timer(id, "TA_TIMER", TERMINAL_ADAPTER_TASK);
    t.timer(kWait, "WAIT_TIMER", kDriver);
    kt::resume_order({IRDA_TASK, IRDA_MGR_TASK, TERMINAL_ADAPTER_TASK, kDriver});
    EXPECT_EQ(kt::run_phone(t, 120000), 0);
}

}  // namespace serial_test
