// The monitor's link spy: the link-spy resource set, data and point traces,
// and a length field that claims more than the block holds.
#include <gtest/gtest.h>

#include <vector>

#include "kmf_msg.h"
#include "mon_link_trace.h"
#include "mon_trace.h"
#include "mon_trace_capture.h"

namespace mon_link_trace_test {

namespace {

TEST(MonLinkTrace, ResourceSetDataAndPointTraces) {
    mon_capture_begin();
    std::uint8_t* set = mon_spy_set(MonSpySet::link);
    set[0x77 / 8] = static_cast<std::uint8_t>(~(0x80 >> (0x77 % 8)));
    std::uint8_t m[28] = {0, 0, 0, 0x55};
    zn_length_set(m, 22);  // a 20-byte payload
    struct Case {
        std::uint8_t resource;
        bool data, point;
        std::vector<std::size_t> lengths;
    };
    for (const Case& c : {Case{0x55, true, true, {28}}, Case{0x55, false, true, {10}}, Case{0x55, false, false, {}},
                          Case{0x77, true, true, {}}}) {
        mon_capture_component(0xFF, c.point, c.data);
        m[3] = c.resource;
        mon_link_trace_filter(m);
        std::vector<std::size_t> lengths;
        for (const MonCaptured& t : mon_capture_take()) {
            EXPECT_EQ(t.id, MON_LINK_TRACE_ID);
            lengths.push_back(t.data.size());
        }
        EXPECT_EQ(lengths, c.lengths) << int(c.resource) << c.data << c.point;
    }
    mon_capture_end();
}

}  // namespace

}  // namespace mon_link_trace_test
