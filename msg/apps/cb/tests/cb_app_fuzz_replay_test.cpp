// The fuzz entry over seeds that reach each reader's checks, and the
// readers' answers on them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cb_app_fuzz_entry.h"
#include "cb_app_readers.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs the topic reader over replies that break one rule each. The count starts at 0 and a refused
// reply must leave it there, since the id comparison below runs for refusals too.
TEST(CbAppReaders, SimTopicsReadOnlyWithinTheReplyAndCapacity) {
    struct Case {
        const char* what;
        Bytes reply;
        std::uint8_t capacity;
        bool ok;
        std::vector<std::uint16_t> ids;
    } cases[] = {
        {"two ids, an empty entry", {0, 0x40, 0x48, 1, 0, 7, 0xFF, 0xFF, 0x01, 0x02}, 3, true, {7, 0x102}},
        {"capacity one", {0, 0x40, 0x48, 1, 0, 7, 0, 8}, 1, true, {7}},
        {"an odd last byte", {0, 0x40, 0x48, 1, 0, 7, 0}, 5, true, {7}},
        {"capacity above 15", Bytes(4 + 2 * 20, 0), 20, false, {}},
        {"status 2", {0, 0x40, 0x48, 2, 0, 7}, 3, false, {}},
        {"another service", {0, 0x40, 0x69, 1, 0, 7}, 3, false, {}},
        {"another id", {0, 0x41, 0x48, 1, 0, 7}, 3, false, {}},
        {"three bytes", {0, 0x40, 0x48}, 3, false, {}},
    };
    // The fourth case begins as 44 zero bytes. Here it gets a valid header, so its 20 zero ids are
    // acceptable, but only 15 may come out although capacity 20 is asked. That is also the size of
    // the ids array below.
    cases[3].reply[1] = 0x40, cases[3].reply[2] = 0x48, cases[3].reply[3] = 1;
    cases[3].ok = true;
    for (int i = 0; i < 15; ++i) cases[3].ids.push_back(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint16_t ids[15];
        std::uint8_t count = 0;
        EXPECT_EQ(cb_reply_sim_topics(c.reply.data(), c.reply.size(), c.capacity, ids, &count), c.ok);
        EXPECT_EQ(std::vector<std::uint16_t>(ids, ids + count), c.ids);
    }
}

TEST(CbAppReaders, NetworkRecordsWithinTheMessage) {
    // Two sub-blocks after the four header bytes: 0x00 of length 4 with the status, and 0x09 of
    // length 12 with area 0x1234, cell 0xABCDEF01 and three network bytes. The lengths include the
    // two bytes of type and length.
    const Bytes full = {0, 0x02, 0, 2, 0x00, 4, 0, 2, 0x09, 12, 0x12, 0x34, 0xAB, 0xCD, 0xEF, 0x01, 0x62, 0xF2, 0x10, 0};
    CbNetRecord r;
    cb_net_record_read(full.data(), full.size(), 0, &r);
    EXPECT_TRUE(r.has_status);
    EXPECT_EQ(r.status_byte3, 2);
    ASSERT_TRUE(r.has_cell);
    const std::uint32_t cell = 0xABCDEF01;
    const std::uint16_t area = 0x1234;
    // The message carries the numbers high byte first, while the record holds them in the host's
    // order, so they are compared with native integers.
    EXPECT_EQ(0, std::memcmp(r.cell, &cell, 4));
    EXPECT_EQ(0, std::memcmp(r.cell + 4, &area, 2));
    EXPECT_EQ((Bytes{r.cell[6], r.cell[7], r.cell[8], r.cell[9]}), (Bytes{0x62, 0xF2, 0x10, 1}));
    // The cell sub-block cut short: no cell.
    const Bytes cut(full.begin(), full.end() - 3);
    cb_net_record_read(cut.data(), cut.size(), 0, &r);
    EXPECT_TRUE(r.has_status);
    EXPECT_FALSE(r.has_cell);
}

TEST(CbAppReaders, FuzzEntryOnItsSeeds) {
    // The first byte modulo 3 picks the reader, and the last two seeds are shorter than two bytes
    // and end at once.
    const Bytes seeds[] = {
        {0, 4, 0, 0x40, 0x48, 1, 0, 7, 0xFF, 0xFF},
        {1, 0, 0, 0x02, 0, 1, 0x09, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0},
        {1, 1, 0, 0x35, 0, 1, 0x2C, 3, 2},
        {2, 0, 0, 0x0D, 0, 1, 0x0E, 90, 0, 0x50, 0, 7, 1, 0x11},
        {2},
        {},
    };
    for (const Bytes& s : seeds) EXPECT_EQ(cb_app_fuzz_one(s.data(), s.size()), 0);
    // A complete page: two bytes for the entry, four of header and the 90 that the sub-block
    // announces.
    Bytes page = {2, 0, 0, 0x0D, 0, 1, 0x0E, 90, 0, 0x50, 0, 7, 1, 0x11};
    page.resize(2 + 4 + 90, 0x41);
    EXPECT_EQ(cb_app_fuzz_one(page.data(), page.size()), 0);
}

}  // namespace
