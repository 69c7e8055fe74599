// The monitor trace: the enabling rules of both classes, the trace
// indication's layout on the link and on the fast monitor channel, the
// message spy and the stored start-up configuration.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kmf_msg.h"
#include "mon_init.h"
#include "mon_trace.h"
#include "mon_trace_capture.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"

namespace mon_trace_test {

namespace {

// Each test starts with both bitmaps in force and the link capture installed. The tests edit the
// live configuration in place, so an edit outlasts the statement that made it until TearDown
// restores the defaults.
class MonTrace : public ::testing::Test {
protected:
    void SetUp() override { mon_capture_begin(); }
    void TearDown() override { mon_capture_end(); }
    static mon_trace_config* live() { return mon_trace_config_live(); }
    // Replaces the whole flag byte, including the two bitmap flags that mon_capture_begin set,
    // then renews the checksum and the spy masks that depend on the configuration.
    static void flags(std::uint8_t f) {
        live()->flags = f;
        live()->checksum = mon_config_checksum(live(), 152);
        mon_spy_masks_update();
    }
};

// The component is the id shifted right by 16: 0x70001 belongs to component 7 and 0x1FF0003 to
// 511, the last one that a 64-byte bitmap can hold. 0x2000000 gives 512, which has no bit, so only
// the all-points and all-data flags can let it through.
TEST_F(MonTrace, EnablingRules) {
    struct Case {
        const char* name;
        std::uint8_t flags;
        std::uint16_t point_component, data_component;  // 0xFFFF: none
        std::uint32_t id;
        bool point, data;
    };
    const Case cases[] = {
        {"high component, bitmaps full", 0xC0, 0xFFFF, 0xFFFF, 0x2000000, false, false},
        {"high component, all points", 0x01, 0xFFFF, 0xFFFF, 0x2000000, true, false},
        {"high component, all data", 0x02, 0xFFFF, 0xFFFF, 0x2000000, false, true},
        {"points bitmap only", 0x80, 7, 7, 0x70001, true, false},
        {"data bitmap only", 0x40, 7, 7, 0x70001, false, true},
        {"bitmap without its flag", 0x40, 9, 0xFFFF, 0x90000, false, false},
        {"flags off", 0x00, 7, 7, 0x70001, false, false},
        {"component 511", 0xC0, 511, 0xFFFF, 0x1FF0003, true, false},
    };
    for (const Case& c : cases) {
        // A fresh begin per row keeps bitmap bits of the row before from leaking into this one.
        mon_capture_end();
        mon_capture_begin();
        // Only the first row gets here. With all 512 bits set, component 512 must still be
        // refused, which shows that it is not looked up in the bitmaps.
        if (c.flags == 0xC0 && c.point_component == 0xFFFF) {
            std::memset(live()->point_map, 0xFF, 64);
            std::memset(live()->data_map, 0xFF, 64);
        }
        if (c.point_component != 0xFFFF) mon_capture_component(c.point_component, true, false);
        // mon_capture_component writes both bits, so a second call for the same component must
        // pass true for the point again or it would clear what the call above set.
        if (c.data_component != 0xFFFF) mon_capture_component(c.data_component, c.point_component == c.data_component, true);
        flags(c.flags);
        EXPECT_EQ(mon_trace_enabled(c.id), c.point) << c.name;
        EXPECT_EQ(mon_trace_data_enabled(c.id), c.data) << c.name;
    }
    // Not ready: nothing passes, whatever the flags.
    flags(0x03);
    // Flags 0x03 would let both classes of component 1 through, so the refusal can only come from
    // the ready state.
    mon_trace_ready_set(false);
    EXPECT_EQ(mon_trace_enabled(0x10000), 0);
    mon_trace_ready_set(true);
    EXPECT_EQ(mon_trace_enabled(0x10000), 1);
}

// A sub-block is 10 bytes of header plus the data, rounded up to a multiple of 4: 3 bytes give 13,
// so 16, and no data gives 12. Data is cut at 2000 bytes, where 2010 becomes 2012. A length of 7
// with a null pointer is sent as a trace without data.
TEST_F(MonTrace, IndicationLayoutOnTheLink) {
    flags(0x03);
    std::vector<std::uint8_t> big(2500, 0x5A);
    const std::uint8_t three[3] = {1, 2, 3};
    struct Case {
        std::uint32_t length;
        const std::uint8_t* data;
        std::uint32_t sent, sub_block;
    };
    const Case cases[] = {{2500, big.data(), 2000, 2012}, {3, three, 3, 16}, {0, nullptr, 0, 12}, {7, nullptr, 0, 12}};
    // The count runs on across the rows, as the capture is not begun again between them; the first
    // indication carries 1.
    std::uint8_t expected_sequence = 0;
    for (const Case& c : cases) {
        mon_trace(c.length, 0x10042, c.data);
        const std::vector<MonCaptured> got = mon_capture_take();
        ASSERT_EQ(got.size(), 1u);
        const MonCaptured& t = got[0];
        EXPECT_EQ(t.id, 0x10042u);
        EXPECT_EQ(t.data.size(), c.sent);
        EXPECT_EQ(t.sub_block_length, c.sub_block);
        ASSERT_EQ(t.message.size(), 12 + c.sub_block);
        // Header from the template; length field in host order; padding zero.
        std::uint16_t field;
        std::memcpy(&field, &t.message[4], 2);
        // The field counts what follows its own first 6 header bytes: for the 3-byte trace 16 + 6
        // = 22 in a message of 28.
        EXPECT_EQ(field, c.sub_block + 6);
        EXPECT_EQ(t.message[0], 0);
        EXPECT_EQ(t.message[1], 0xFD);
        EXPECT_EQ(t.message[6], 0xFD);
        EXPECT_EQ(t.message[9], MON_TRACE_IND);
        EXPECT_EQ(t.message[11], 1);
        EXPECT_EQ(t.sequence, ++expected_sequence);
        // Padding starts after the 12-byte header, the 10-byte sub-block header and the data; for
        // 3 bytes of data it is bytes 25 to 27.
        for (std::uint32_t i = 12 + 10 + c.sent; i < t.message.size(); ++i) EXPECT_EQ(t.message[i], 0) << i;
    }
}

// The sink lambda captures nothing, so it leaves its blocks here; the test clears the list before
// it traces.
std::vector<std::vector<std::uint8_t>> g_fast;

TEST_F(MonTrace, FastChannelBlocksAndTimestampExtension) {
    MonTraceSinks sinks;
    sinks.fast_block = [](std::uint32_t bytes, std::uint8_t type, const std::uint8_t* data) {
        EXPECT_EQ(type, MON_FAST_BLOCK_TYPE);
        g_fast.emplace_back(data, data + bytes);
    };
    sinks.timer16 = [] { return std::uint16_t{0xBEEF}; };
    // This replaces the capture's sinks, so the blocks of this test land in g_fast and not in
    // mon_capture_take.
    mon_trace_sinks_set(sinks);
    g_fast.clear();
    // Format C: two sub-blocks, the timestamp extension of 4 bytes.
    live()->header[0] = MON_MEDIA_FAST;
    live()->header[11] = 2;
    live()->header[12] = 0;
    live()->header[13] = 4;
    live()->extension = 4;
    // Comes after the header and extension edits so that the checksum is computed over the
    // finished configuration.
    flags(0x03);
    mon_output_select(MON_MEDIA_FAST);
    const std::uint8_t data[5] = {9, 8, 7, 6, 5};
    mon_trace(5, 0x30007, data);
    ASSERT_EQ(g_fast.size(), 1u);
    const std::vector<std::uint8_t>& b = g_fast[0];
    // The extension lengthens the header from 12 to 16 bytes; 10 + 5 bytes of sub-block round up
    // to 16. The timer value fills the last two bytes of the extension, the sub-block length is at
    // 16 + 2 and the data at 16 + 10.
    ASSERT_EQ(b.size(), 16u + 16u);
    EXPECT_EQ(b[4], 0);  // most significant byte first: 4 + 16 + 6
    EXPECT_EQ(b[5], 26);
    EXPECT_EQ(b[14], 0xBE);
    EXPECT_EQ(b[15], 0xEF);
    EXPECT_EQ(b[16], 1);
    EXPECT_EQ(b[18] << 8 | b[19], 16);
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 26, b.begin() + 31), std::vector<std::uint8_t>(data, data + 5));
}

// Both classes are fully enabled, so the silence must come from the medium alone. It has to hold
// for an id without data, for a trace with data and for the direct data send.
TEST_F(MonTrace, MediaOneSendsNothing) {
    flags(0x03);
    live()->header[0] = MON_MEDIA_NONE;
    mon_output_select(MON_MEDIA_NONE);
    mon_trace_id(0x10001);
    mon_trace(4, 0x2000000, "abcd");
    mon_trace_data_send(0, 0x10001, nullptr);
    EXPECT_TRUE(mon_capture_take().empty());
    EXPECT_EQ(mon_trace_tx_count_get(), -1);
}

TEST_F(MonTrace, SelfTracesCarryTheirValueOnlyInTheDataClass) {
    mon_capture_component(1, true, false);
    // With only the point bit of component 1 set, the id goes out and the value is left behind;
    // once the data bit is set too, the 32-bit value follows as 4 bytes.
    mon_trace_self_u16(0x10020, 0x1234);
    mon_capture_component(1, true, true);
    mon_trace_self_u32(0x10021, 7);
    const std::vector<MonCaptured> got = mon_capture_take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[0].data.empty());
    EXPECT_EQ(got[1].data.size(), 4u);
}

// A point-class spy trace carries 10 bytes, the 8-byte header and two of the payload, while the
// data class carries all 14. Kind 0x01 belongs to component 3 and 0x40 to component 9, so
// component 4 does not let kind 0x01 through.
TEST_F(MonTrace, MessageSpyKindsAndResourceSet) {
    // A 6-byte payload on resource 0x2B.
    std::uint8_t m[8 + 6] = {0, 0, 0, 0x2B};
    zn_length_set(m, 8);
    m[8] = 0x11;
    m[9] = 0x22;
    struct Case {
        std::uint16_t point_component, data_component;  // kind bit = component - 3
        std::uint8_t resource_cleared;                  // 0: none
        std::uint8_t kind;
        std::size_t bytes;  // 0: nothing
    };
    const Case cases[] = {
        {3, 0, 0, 0x01, 10}, {0, 3, 0, 0x01, 14}, {3, 3, 0, 0x01, 14}, {4, 0, 0, 0x01, 0},
        {9, 0, 0, 0x40, 10}, {3, 3, 0x2B, 0x01, 0},
    };
    for (const Case& c : cases) {
        mon_capture_end();
        mon_capture_begin();
        // All on does not count for the spy; only the components 3..9.
        flags(0xC3);
        if (c.point_component) mon_capture_component(c.point_component, true, c.data_component == c.point_component);
        // When both components are equal, the call above has set both bits, and a second one with
        // the point off would undo that.
        if (c.data_component && c.data_component != c.point_component) mon_capture_component(c.data_component, false, true);
        // Clears a whole byte of the set: for 0x2B that is byte 5, which covers resources 0x28 to
        // 0x2F.
        if (c.resource_cleared) mon_spy_set(MonSpySet::message)[c.resource_cleared >> 3] = 0;
        mon_msg_spy(c.kind, m, m + 8);
        const std::vector<MonCaptured> got = mon_capture_take();
        if (c.bytes == 0) {
            EXPECT_TRUE(got.empty()) << int(c.kind);
            continue;
        }
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].id, MON_SPY_TRACE_BASE | c.kind);
        EXPECT_EQ(got[0].data.size(), c.bytes);
    }
}

// Three starts: permitted with a matching checksum, the configuration survives; permitted with one
// bitmap bit flipped, it falls back to no flags and no medium; valid but not permitted, it is
// dropped as well.
TEST_F(MonTrace, StartKeepsAValidRecordOnlyWhenPermitted) {
    mon_capture_component(1, true, false);
    mon_trace_start(true);
    EXPECT_EQ(live()->flags, MON_POINT_MAP | MON_DATA_MAP);
    live()->point_map[0] ^= 1;  // the checksum no longer matches
    mon_trace_start(true);
    EXPECT_EQ(live()->flags, 0);
    EXPECT_EQ(live()->header[0], MON_MEDIA_NONE);
    mon_capture_begin();
    mon_trace_start(false);
    EXPECT_EQ(live()->flags, 0);
}

// Adds permanent memory in a folder of its own. It is started before the trace and stopped after
// it, so it is available for as long as the trace is set up.
class MonConfigStore : public MonTrace {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path.empty());
        ASSERT_TRUE(pmm_test_start());
        MonTrace::SetUp();
    }
    void TearDown() override {
        MonTrace::TearDown();
        pmm_stop();
    }
    PmmTestFolder folder;
};

TEST_F(MonConfigStore, StoredConfigurationGovernsOneStart) {
    struct Case {
        const char* name;
        bool corrupt;
        std::uint8_t flags_after;
    };
    for (const Case& c : {Case{"valid", false, 0x03}, Case{"bad checksum", true, 0x00}}) {
        mon_trace_config stored = *live();
        stored.flags = 0x03;
        stored.checksum = mon_config_checksum(&stored, 152);
        // Flipped after the checksum was computed, so the stored record no longer matches it.
        if (c.corrupt) stored.data_map[5] ^= 0x10;
        ASSERT_EQ(pmm_record_write(MON_PMM_GROUP, MON_CONFIG_RECORD, &stored, MON_CONFIG_SIZE), PMM_OK);
        // Clears the live flags so that 0x03 after the load can only have come from the record.
        flags(0);
        mon_config_load();
        EXPECT_EQ(live()->flags, c.flags_after) << c.name;
        std::uint32_t size = 0;
        // The load removes the record whether it was accepted or not, so a second start would not
        // find it again.
        EXPECT_EQ(pmm_record_size_get(MON_PMM_GROUP, MON_CONFIG_RECORD, &size), PMM_MISSING) << c.name;
    }
    // The spy sets come from records 4 and 5; absent, they stay all ones.
    std::uint8_t set[32] = {};
    // The top bit of byte 0 is resource 0, so the stored set admits that one and refuses resource
    // 1.
    set[0] = 0x80;
    ASSERT_EQ(pmm_record_write(MON_PMM_GROUP, MON_MSG_SPY_RECORD, set, 32), PMM_OK);
    mon_spy_set_all(MonSpySet::message);
    mon_spy_set_all(MonSpySet::link);
    mon_config_load();
    EXPECT_TRUE(mon_spy_set_has(MonSpySet::message, 0));
    EXPECT_FALSE(mon_spy_set_has(MonSpySet::message, 1));
    EXPECT_TRUE(mon_spy_set_has(MonSpySet::link, 1));
}

}  // namespace

namespace {

// A spy's copy of a socket message: the header, then the payload.
std::vector<std::uint8_t> SpyCopy(std::uint8_t resource, const std::vector<std::uint8_t>& payload) {
    // The 8 header bytes stay zero except for the resource at offset 3.
    std::vector<std::uint8_t> m(8, 0);
    m[3] = resource;
    m.insert(m.end(), payload.begin(), payload.end());
    return m;
}

TEST(MonitorSpy, CredentialsAndSimCodesAreZeroedInTheCopy) {
    using Bytes = std::vector<std::uint8_t>;
    struct Case {
        const char* name;
        std::uint8_t resource;
        Bytes payload, expected;
    };
    // In the link opening, sub-block 17 gives a user length of 2 and a password length of 2, so
    // exactly four bytes are zeroed and the 99 after them stays. Lengths of 200 zero no further
    // than the end of the copy. For resource 9 the four PIN and PUK requests lose all bytes after
    // the fourth, while the state query and the answer keep theirs.
    const Case cases[] = {
        {"link opening", 0x2B,
         {1, 38, 2, 2, 0, 0, 0, 0, 33, 4, 9, 9, 17, 9, 1, 2, 2, 'u', 's', 'p', 'w', 99},
         {1, 38, 2, 2, 0, 0, 0, 0, 33, 4, 9, 9, 17, 9, 1, 2, 2, 0, 0, 0, 0, 99}},
        {"authentication answer", 0x2B,
         {1, 18, 3, 1, 17, 8, 1, 1, 2, 'u', 'p', 'w'},
         {1, 18, 3, 1, 17, 8, 1, 1, 2, 0, 0, 0}},
        {"lengths past the copy", 0x2B,
         {1, 18, 3, 1, 17, 8, 1, 200, 200, 'u', 'p'},
         {1, 18, 3, 1, 17, 8, 1, 200, 200, 0, 0}},
        {"a sub-block count past the copy", 0x2B, {1, 18, 3, 9, 17}, {1, 18, 3, 9, 17}},
        {"another socket message", 0x2B, {1, 30, 4, 1, 6, 0}, {1, 30, 4, 1, 6, 0}},
        {"another resource", 0x2C, {1, 18, 3, 1, 17, 8, 1, 1, 2, 'u', 'p', 'w'},
         {1, 18, 3, 1, 17, 8, 1, 1, 2, 'u', 'p', 'w'}},
        {"PIN verification", 9, {7, 0x01, 0x01, 0, '1', '2', '3', '4', 0}, {7, 0x01, 0x01, 0, 0, 0, 0, 0, 0}},
        {"PIN change", 9, {7, 0x03, 0x01, 0, '1', 0, 0, 0, 0, 0, 0, 0, 0, '9', 0},
         {7, 0x03, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"PIN disabling", 9, {7, 0x05, 0x01, 0, 2, '1', '2', 0}, {7, 0x05, 0x01, 0, 0, 0, 0, 0}},
        {"PUK with a new PIN", 9, {7, 0x07, 0x01, 0, '8', '7', 0, 0, 0, 0, 0, 0, 0, '5', 0},
         {7, 0x07, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a code request of four bytes", 9, {7, 0x01, 0x01, 0}, {7, 0x01, 0x01, 0}},
        {"the code state query", 9, {7, 0x09, 0x01, 0, 5}, {7, 0x09, 0x01, 0, 5}},
        {"a code answer", 9, {7, 0x02, 0x01, 0x01, 3}, {7, 0x02, 0x01, 0x01, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes m = SpyCopy(c.resource, c.payload);
        mon_spy_credentials_blank(m.data(), static_cast<std::uint32_t>(m.size()));
        // Compares the whole payload, so it also catches a byte zeroed by mistake outside the
        // secret fields.
        EXPECT_EQ(Bytes(m.begin() + 8, m.end()), c.expected);
    }
}

}  // namespace

}  // namespace mon_trace_test
