// Two test sinks wired together as a link pair: what one side sends is fed
// to the other, objects in flight taken out on arrival as the receiving
// link takes them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine_in_flight.h"
#include "request_test_sink.h"

namespace sink_relay {

inline void* object_of(const std::vector<std::uint8_t>& data) {
    void* p = nullptr;
    if (data.size() == sizeof p) std::memcpy(&p, data.data(), sizeof p);
    return p;
}

// Feeds what `from` saw sent to the receiver of `to`.
inline void carry(engine_test::SinkLog& from, engine_test::TestSink* to) {
    std::vector<engine_test::SentMessage> sent;
    sent.swap(from.sent);
    for (const engine_test::SentMessage& m : sent) {
        if (void* object = object_of(m.data)) EXPECT_TRUE(engine_in_flight::take(object)) << m;
        to->feed(m.message_id, m.transaction_id, m.data);
    }
}

// Carries both ways until both sides are quiet.
inline void pump(engine_test::SinkLog& a_log, engine_test::TestSink* a, engine_test::SinkLog& b_log,
                 engine_test::TestSink* b) {
    while (!a_log.sent.empty() || !b_log.sent.empty()) {
        carry(a_log, b);
        carry(b_log, a);
    }
}

}  // namespace sink_relay
