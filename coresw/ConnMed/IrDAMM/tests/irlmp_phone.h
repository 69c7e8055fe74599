// A test body run as IRDA_TASK in a started phone OS (kernel harness), with
// IRDA_MGR_TASK as a more urgent task that records every message the body
// posts to it, and helpers for the frames IrLMP queues.
#pragma once

#include <cstring>
#include <vector>

#include "irda_harness.h"
#include "irlap.h"
#include "irlap_codec.h"
#include "irlmp.h"

namespace irlmp_test {

inline void (*g_body)() = nullptr;
inline std::vector<SimWord> g_manager;

inline void irda_entry() {
    g_body();
    kt::finish();
    for (;;) os_msg_receive();
}

inline void manager_entry() {
    for (;;) g_manager.push_back(os_msg_receive());
}

inline int run(void (*body)()) {
    kt::Tables t;
    irda_test::timers(t);
    t.task(IRDA_TASK, "IRDA_TASK", irda_entry, 26, 20, 10);
    t.task(IRDA_MGR_TASK, "IRDA_MGR_TASK", manager_entry, 5, 20, 5);
    kt::resume_order({IRDA_MGR_TASK, IRDA_TASK});
    g_body = body;
    return kt::run_phone(t, 60000);
}

// The messages posted to IRDA_MGR_TASK since the last call.
inline std::vector<SimWord> manager_messages() {
    std::vector<SimWord> v;
    v.swap(g_manager);
    return v;
}

// The messages IRDA_TASK posted to itself since the last call (timer
// expiries left out).
inline std::vector<SimWord> own_messages() {
    std::vector<SimWord> v;
    while (os_msg_count_read() > 0) {
        const SimWord w = os_msg_receive();
        if (w < OS_TIMER_MSG_BASE) v.push_back(w);
    }
    return v;
}

// One frame taken out of the transmit queue.
struct Frame {
    std::uint8_t kind;
    std::uint8_t bofs;
    std::vector<std::uint8_t> bytes;
};

inline std::vector<Frame> queued_frames() {
    std::vector<Frame> v;
    while (irda_frame* f = irlap_txq_get()) {
        v.push_back({f->kind, f->bofs, std::vector<std::uint8_t>(f->data + f->start, f->data + f->start + f->length)});
        irlap_frame_free(f);
    }
    return v;
}

}  // namespace irlmp_test

// A test whose body runs in the phone (see irlmp_test::run).
#define IRLMP_PHONE_TEST(suite, name)                                        \
    void suite##_##name##_body();                                            \
    TEST(suite, name) { EXPECT_EQ(irlmp_test::run(suite##_##name##_body), 0); } \
    void suite##_##name##_body()
