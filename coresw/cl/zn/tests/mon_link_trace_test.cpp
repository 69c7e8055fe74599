// The monitor's link-message trace hook: the resource filter, data and id
// traces, and a length field that claims more than the block holds.
#include <gtest/gtest.h>

#include <vector>

#include "MonitorTraces.h"
#include "kmf_msg.h"
#include "mon_link_trace.h"

namespace {

std::vector<std::uint32_t> g_lengths;
void Record(std::uint32_t length, std::uint32_t id, const void*) {
    if (id == MON_LINK_TRACE_ID) g_lengths.push_back(length);
}

TEST(MonLinkTrace, FilterDataAndIdTraces) {
    mon_trace_hook_set(Record);
    std::uint8_t bitmap[32];
    for (auto& b : bitmap) b = 0xFF;
    bitmap[0x77 / 8] = static_cast<std::uint8_t>(~(0x80 >> (0x77 % 8)));
    mon_resource_filter_set(bitmap);
    std::uint8_t m[28] = {0, 0, 0, 0x55};
    zn_length_set(m, 22);  // a 20-byte payload
    struct Case {
        std::uint8_t resource;
        bool data, id;
        std::vector<std::uint32_t> lengths;
    };
    for (const Case& c : {Case{0x55, true, true, {28}}, Case{0x55, false, true, {10}}, Case{0x55, false, false, {}},
                          Case{0x77, true, true, {}}}) {
        g_lengths.clear();
        mon_trace_enabled_clear_all();
        mon_trace_data_enabled_set(MON_LINK_TRACE_ID, c.data);
        mon_trace_enabled_set(MON_LINK_TRACE_ID, c.id);
        m[3] = c.resource;
        mon_link_trace_filter(m);
        EXPECT_EQ(g_lengths, c.lengths) << int(c.resource) << c.data << c.id;
    }
    mon_trace_enabled_clear_all();
    for (auto& b : bitmap) b = 0xFF;
    mon_resource_filter_set(bitmap);
    mon_trace_hook_set(nullptr);
}

}  // namespace
