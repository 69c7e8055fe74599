// The monitor server's messages: trace configuration set, get and
// switch-off, the change held while a trace is in output, the spy resource
// sets, the marker record, the common messages and the error reply.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mon_init.h"
#include "mon_server.h"
#include "mon_trace.h"
#include "mon_trace_capture.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"

namespace mon_server_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

class MonServerMsg : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path.empty());
        ASSERT_TRUE(pmm_test_start());
        mon_capture_begin();
    }
    void TearDown() override {
        mon_server_pending_drop();
        mon_capture_end();
        pmm_stop();
    }
    static MonReply send(const Bytes& m) {
        return mon_server_message(static_cast<std::uint16_t>(0x3800 | m[1]), m.data(), static_cast<std::uint32_t>(m.size()));
    }
    static mon_trace_config* live() { return mon_trace_config_live(); }
    // A configuration set: format, storage mode, sub-blocks.
    static Bytes set(std::uint8_t format, std::uint8_t mode, std::uint8_t count, const Bytes& blocks = {}) {
        Bytes m = {1, 0x00, 0, 0, 0, 0, 0, 0, format, mode, 0, count};
        m.insert(m.end(), blocks.begin(), blocks.end());
        return m;
    }
    PmmTestFolder folder;
};

const Bytes kRouteStiD7 = {5, 8, 0x10, 0xD7, 0xFD, 0, 0, 0};
const Bytes kAllOn = {4, 4, 0x40, 0};

TEST_F(MonServerMsg, ConfigurationSetCases) {
    struct Case {
        const char* name;
        Bytes request;
        std::uint8_t status;
        std::size_t reply_size;
        std::uint8_t flags_after;  // live flags when done
    };
    Bytes points = {2, 68, 0, 64};
    points.resize(68, 0);
    points[4] = 0x10;  // component 3
    Bytes blocks_route_points = kRouteStiD7;
    blocks_route_points.insert(blocks_route_points.end(), points.begin(), points.end());
    const Case cases[] = {
        {"address not zero", [] { Bytes m = set(0x44, 0, 0); m[4] = 1; return m; }(), 5, 12, 0xC0},
        {"format G", set(0x47, 0, 0), 7, 12, 0xC0},
        {"unknown format", set(0x41, 0, 0), 2, 12, 0xC0},
        {"route keeps media 1", set(0x44, 0, 1, {5, 8, 1, 0xFD, 0xFD, 0, 0, 0}), 2, 12, 0xC0},
        {"unknown sub-block", set(0x44, 0, 1, {7, 4, 0, 0}), 2, 12, 0xC0},
        {"sub-block past the payload", set(0x44, 0, 2, kRouteStiD7), 2, 12, 0xC0},
        {"sub-block shorter than its head", set(0x44, 0, 1, {5, 2, 0, 0}), 2, 12, 0xC0},
        {"route and points, format C", set(0x43, 0, 2, blocks_route_points), 0, 16, 0x80},
        {"no sub-blocks: both bitmaps again", set(0x44, 0, 0), 0, 12, 0xC0},
        {"all on, format D", set(0x44, 0, 1, kAllOn), 0, 12, 0x03},
    };
    // Tracing on the link (media 0) to begin with.
    for (const Case& c : cases) {
        const MonReply r = send(c.request);
        ASSERT_EQ(r.kind, MonReplyKind::now) << c.name;
        ASSERT_EQ(r.bytes.size(), c.reply_size) << c.name;
        EXPECT_EQ(r.bytes[1], 0x01);
        EXPECT_EQ(r.bytes[2], c.status) << c.name;
        if (c.reply_size == 16) EXPECT_EQ(Bytes(r.bytes.begin() + 11, r.bytes.end()), (Bytes{1, 6, 4, 0xC3, 0x50}));
        EXPECT_EQ(live()->flags, c.flags_after) << c.name;
        EXPECT_EQ(mon_config_checksum(live(), 152), live()->checksum) << c.name;
    }
    EXPECT_EQ(live()->header[0], 0x10);
    EXPECT_EQ(live()->header[1], 0xD7);
}

TEST_F(MonServerMsg, ChangeWhileATraceIsInOutputWaitsForIt) {
    static MonReply during;
    static MonReply second;
    MonTraceSinks sinks;
    sinks.link_send = [](const std::uint8_t*, std::uint32_t) {
        // A tool's request arrives while this trace is being output (the
        // server's own traces go out in between).
        static bool sent = false;
        if (sent) return true;
        sent = true;
        during = send(set(0x44, 0x45, 1, kAllOn));
        second = send(set(0x44, 0, 0));
        return true;
    };
    mon_trace_sinks_set(sinks);
    mon_capture_component(1, true, false);
    mon_trace_id(0x10001);
    ASSERT_EQ(during.kind, MonReplyKind::pending);
    EXPECT_EQ(second.bytes[2], 8);  // busy
    EXPECT_EQ(live()->flags, 0);    // tracing stopped at once
    Bytes reply;
    ASSERT_TRUE(mon_server_pending_check(&reply));
    EXPECT_EQ(reply, (Bytes{1, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(live()->flags, 0x03);
    EXPECT_FALSE(mon_server_change_pending());
    // Stored as the start-up configuration (mode E).
    std::uint32_t size = 0;
    EXPECT_EQ(pmm_record_size_get(MON_PMM_GROUP, MON_CONFIG_RECORD, &size), PMM_OK);
    EXPECT_EQ(size, MON_CONFIG_SIZE);
}

TEST_F(MonServerMsg, SwitchOffAndGet) {
    mon_capture_component(3, true, true);
    Bytes get = {2, 0x06};
    MonReply r = send(get);
    // Points and data bitmaps, the route, no spy sets (all ones).
    ASSERT_EQ(r.bytes.size(), 12u + 68 + 68 + 8);
    EXPECT_EQ(r.bytes[2], 0);
    EXPECT_EQ(r.bytes[11], 3);
    EXPECT_EQ(r.bytes[12 + 4], 0x10);
    r = send({3, 0x03, 0x41, 0, 0, 0, 0, 0});
    EXPECT_EQ(r.bytes, (Bytes{3, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(live()->flags, MON_DATA_MAP);
    EXPECT_EQ(send({3, 0x03, 0x77, 0, 0, 0, 0, 0}).bytes[2], 2);
    EXPECT_EQ(send({3, 0x03, 0x40, 0, 0, 0, 1, 0}).bytes[2], 5);
    r = send({3, 0x03, 0x40, 0, 0, 0, 0, 0});
    EXPECT_EQ(r.bytes[2], 0);
    EXPECT_EQ(live()->flags, 0);
    // Nothing left to report but the route.
    r = send(get);
    EXPECT_EQ(r.bytes[2], 0);
    EXPECT_EQ(r.bytes[11], 1);
}

TEST_F(MonServerMsg, SpySetsMarkerCommonAndErrors) {
    struct Case {
        const char* name;
        Bytes request;
        Bytes reply;
    };
    const Case cases[] = {
        {"spy set", {1, 0x19, 0x48, 2, 0x15, 0x38}, {1, 0x1A, 0x48, 0}},
        {"spy set listing resource 0", {1, 0x19, 0x49, 2, 0x15, 0}, {1, 0x1A, 0x49, 2}},
        {"spy set count past the payload", {1, 0x19, 0x48, 5, 0x15}, {1, 0x1A, 0x48, 2}},
        {"spy set empty", {1, 0x19, 0x48, 0}, {1, 0x1A, 0x48, 2}},
        {"spy reset other letter", {1, 0x1B, 0x4A}, {1, 0x1C, 0x4A, 2}},
        {"marker store", {1, 0x13, 0}, {1, 0x14, 0, 0}},
        {"marker other command", {1, 0x13, 7}, {1, 0x14, 1, 0}},
        {"protocol version", {1, 0xF0, 0x12}, {1, 0xF0, 0x13, 0x14, 0x03, 0, 0, 0}},
        {"unknown common", {1, 0xF0, 0x33}, {1, 0xF0, 0x01, 0xF0, 0, 0, 0, 0}},
        {"unknown message", {1, 0x50, 9, 9}, {1, 0xF0, 0x01, 0x50, 0, 0, 0, 0}},
        {"0xF1", {1, 0xF1, 0x22}, {1, 0xF0, 0x01, 0xF1, 0, 0x22, 0, 0}},
        {"0xF2 run", {1, 0xF2, 0xF2, 0xF2, 0x07}, {1, 0xF0, 0x01, 0xF2, 3, 0x07, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(send(c.request).bytes, c.reply) << c.name;
    EXPECT_TRUE(mon_spy_set_has(MonSpySet::message, 0x38));
    EXPECT_FALSE(mon_spy_set_has(MonSpySet::message, 0x39));
    EXPECT_TRUE(mon_spy_set_has(MonSpySet::link, 0x77));  // all ones after the refusal
    EXPECT_EQ(send({1, 0x1B, 0x48}).bytes, (Bytes{1, 0x1C, 0x48, 0}));
    EXPECT_TRUE(mon_spy_set_has(MonSpySet::message, 0x39));

    const MonReply version = send({4, 0xF0, 2});
    ASSERT_EQ(version.bytes.size(), 34u);
    EXPECT_EQ(Bytes(version.bytes.begin(), version.bytes.begin() + 8), (Bytes{4, 0xF0, 3, 0x14, 0x02, 0x03, 0x01, 0x1C}));
    EXPECT_EQ(version.bytes.back(), 0);
    EXPECT_EQ(send({1, 0xF0, 1, 5}).kind, MonReplyKind::none);

    std::uint8_t marker[14];
    ASSERT_EQ(pmm_record_read(MON_MARKER_GROUP, 0, 0, 14, marker), PMM_OK);
    std::uint8_t sum = 0;
    for (int i = 0; i < 13; ++i) sum = static_cast<std::uint8_t>(sum + marker[i]);
    EXPECT_EQ(marker[13], sum);
}

TEST_F(MonServerMsg, DefaultsRestoreOfBothGroups) {
    mon_trace_config stored = *live();
    ASSERT_EQ(pmm_record_write(MON_PMM_GROUP, MON_CONFIG_RECORD, &stored, MON_CONFIG_SIZE), PMM_OK);
    EXPECT_EQ(mon_server_defaults_restore(MON_PMM_GROUP, 0), 0);
    std::uint32_t size = 0;
    EXPECT_EQ(pmm_record_size_get(MON_PMM_GROUP, MON_CONFIG_RECORD, &size), PMM_MISSING);
    std::uint8_t ftd[32];
    ASSERT_EQ(pmm_record_read(MON_PMM_GROUP, 2, 0, 32, ftd), PMM_OK);
    EXPECT_EQ(ftd[31], 0xFF);
    EXPECT_EQ(mon_server_defaults_restore(0x0B, 0), 0);
    EXPECT_EQ(mon_server_defaults_restore(0x0B, 1), 4);
    EXPECT_EQ(mon_server_defaults_restore(0x0B, 2), 5);
    EXPECT_EQ(mon_server_defaults_restore(0x0B, 9), 1);
}

}  // namespace

}  // namespace mon_server_test
