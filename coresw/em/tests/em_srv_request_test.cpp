// Request bytes to response bytes on resource 0x17, on the simulated board
// with a fresh permanent memory folder per test.
#include <vector>

#include "em_adc.h"
#include "em_battery.h"
#include "em_fixture.h"
#include "em_psm.h"
#include "em_srv_request.h"
#include "fake_timers.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"

namespace em_srv_request_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Adds the converter and the current budget to the storage fixture and turns a request into its
// answer in one call, without a task or a message queue. Both inits run after the base SetUp
// because the converter takes its calibration from permanent memory.
class EmRequestTest : public EmStorageTest {
protected:
    void SetUp() override {
        EmStorageTest::SetUp();
        em_adc_init();
        em_psm_init();
    }
    // The manager's teardown and a new start on the same folder.
    void Restart() {
        // Stopping and starting the manager forces later reads to come from the folder, and
        // em_adc_init then loads the calibration again. The current budget is not initialised here
        // and keeps its state. A failed ASSERT leaves only this helper; the calling test goes on.
        pmm_stop();
        pmm_init();
        ASSERT_TRUE(pmm_started());
        em_adc_init();
    }
    static Bytes Ask(const Bytes& request) {
        Bytes response;
        // The single byte 0xEE stands for a request that gets no answer. It cannot be mistaken for
        // one, since the answers expected here have at least four bytes.
        if (!em_srv_request(request.data(), request.size(), &response)) return {0xEE};
        return response;
    }
};

struct Exchange {
    const char* name;
    Bytes request;
    Bytes response;
};

void RunTable(const std::vector<Exchange>& table, Bytes (*ask)(const Bytes&)) {
    // The rows run in order on the same state, so a row may rely on what earlier ones set. A
    // mismatch is reported by name and the rest still run.
    for (const Exchange& e : table) EXPECT_EQ(ask(e.request), e.response) << e.name;
}

// Sub-block 35 of a channel and kind with two 32-bit values.
Bytes Sub35(std::uint8_t channel, std::uint8_t kind, std::int32_t v1, std::int32_t v2) {
    // The cast to unsigned comes before the shift so that negative values go out in two's
    // complement, high byte first: -7491 becomes FF FF E2 BD.
    auto b = [](std::int32_t v, int shift) { return static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> shift); };
    // The length byte 12 counts the whole sub-block, including the tag and the length itself.
    return {35, 12, channel, kind, b(v1, 24), b(v1, 16), b(v1, 8), b(v1, 0), b(v2, 24), b(v2, 16), b(v2, 8), b(v2, 0)};
}
Bytes Sub36(std::uint8_t channel, std::uint16_t b, std::uint16_t ratio, std::uint16_t t0) {
    // The kind is fixed at 3 here. Three 16-bit values, high byte first, fill six bytes, and two
    // zeros bring the sub-block to the same 12 bytes as the other one; 4000 goes out as 0F A0.
    return {36, 12, channel, 3, std::uint8_t(b >> 8), std::uint8_t(b), std::uint8_t(ratio >> 8), std::uint8_t(ratio),
            std::uint8_t(t0 >> 8), std::uint8_t(t0), 0, 0};
}
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST_F(EmRequestTest, RequestsAndResponses) {
    Bytes version = {9, 0xF0, 3, 7, 15, 0, 3, 2, 5, 31};
    for (char c : std::string("EM Server 007.015.000         ")) version.push_back(static_cast<std::uint8_t>(c));
    // The text has 30 characters, and this closing zero makes it 31 bytes, the number in the last
    // header byte.
    version.push_back(0);
    // The consumption query adds up the accepted rows above it: 210 for the GSM call, 100 for
    // consumer 12 at 50 %, 256 for current consumer 1 and 30 for the load give 596, or 0x0254. Its
    // mask 0x40001000 has bit 30 for current consumer 1 and bit 12 for consumer 12. The refused
    // rows in between must leave no trace in it. Moving or adding a row before the query changes
    // these numbers. The forced value of channel 2 shows in the converted read only; the raw read
    // still gives 0.
    RunTable({
            {"no message id", {7}, {0xEE}},
            {"raw average", {5, 0x0F, 1, 4}, {5, 0x10, 1, 0, 0, 0, 0x01, 0xA0}},
            {"raw average, invalid channel", {5, 0x0F, 13, 4}, {5, 0x10, 2, 0, 0xFF, 0xFF, 0x80, 0x00}},
            {"converted average", {6, 0x11, 1, 3}, {6, 0x12, 1, 0, 0, 0, 0x0E, 0x7A}},
            {"converted reference", {6, 0x11, 13, 1}, {6, 0x12, 1, 0, 0, 0, 0x0E, 0x7A}},
            {"converted, invalid channel", {6, 0x11, 14, 1}, {6, 0x12, 2, 0, 0xFF, 0xFF, 0x80, 0x00}},
            {"short raw average", {5, 0x0F, 1}, {5, 0x10, 2, 0}},
            {"radio GSM", {1, 0x15, 1}, {1, 0x16, 1, 0}},
            {"mode call", {2, 0x13, 5}, {2, 0x14, 1, 0}},
            {"mode 11", {2, 0x13, 11}, {2, 0x14, 2, 0}},
            {"short mode", {2, 0x13}, {2, 0x14, 2, 0}},
            {"stored byte", {3, 0x17, 0x5A}, {3, 0x18, 1, 0}},
            {"consumer 12 at 50 %", {4, 0x19, 12, 50}, {4, 0x1A, 1, 0}},
            {"consumer 16", {4, 0x19, 16, 50}, {4, 0x1A, 2, 0}},
            {"short consumer", {4, 0x19, 12}, {4, 0x1A, 2, 0}},
            {"current consumer 1", {8, 0x1B, 1, 0, 0x01, 0x00}, {8, 0x1C, 1, 0}},
            {"short current consumer", {8, 0x1B, 1, 0, 0x01}, {8, 0x1C, 2, 0}},
            {"load on", {9, 0x1D, 1}, {9, 0x1E, 1, 0}},
            {"load 2", {9, 0x1D, 2}, {9, 0x1E, 2, 0}},
            {"consumption query",
             {10, 0x1F, 0x01, 0xFF},
             {10, 0x20, 1, 9,  25, 4, 0x02, 0x54, 26, 4, 0x02, 0x54, 27, 4, 0,    0,    28, 4, 5, 0, 29, 4,
              1,  0,    30, 4, 0x5A, 0,    31, 4, 0,    2,    32, 4, 0, 1, 33, 8, 0,    0,    0x40, 0, 0x10, 0}},
            {"consumption query, bit 9", {10, 0x1F, 0x02, 0x00}, {10, 0x20, 2, 0}},
            {"consumption query, mask 0", {10, 0x1F, 0, 0}, {10, 0x20, 2, 0}},
            {"short consumption query", {10, 0x1F, 0x01}, {10, 0x20, 2, 0}},
            {"force channel 2", {11, 0x26, 2, 2, 0x14, 0x2D}, {11, 0x27, 1, 0}},
            {"forced converted read", {12, 0x11, 2, 1}, {12, 0x12, 1, 0, 0, 0, 0x14, 0x2D}},
            {"raw read of the forced channel", {12, 0x0F, 2, 1}, {12, 0x10, 1, 0, 0, 0, 0, 0}},
            {"force action 3", {11, 0x26, 2, 3, 0, 0}, {11, 0x27, 2, 0}},
            {"short force", {11, 0x26, 2, 2, 0x14}, {11, 0x27, 2, 0}},
            {"release all", {11, 0x26, 0, 0, 0, 0}, {11, 0x27, 1, 0}},
            {"sequence outside the test states", {14, 0x28, 0, 100, 3, 0xE8, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0},
             {14, 0x29, 2, 0}},
            {"short sequence", {14, 0x28, 0, 100, 3, 0xE8, 0}, {14, 0x29, 2, 0}},
            {"temperature", {13, 0x2A}, {13, 0x2B, 0, 0, 0, 0, 0, 0}},
            {"version", {9, 0xF0, 2}, version},
            {"KMF version", {9, 0xF0, 0x12}, {9, 0xF0, 0x13, 7, 11, 0, 0, 0}},
            {"unknown service", {9, 0xF0, 0x33}, {9, 0xF0, 0x01, 0xF0, 0, 0x33, 0, 0}},
            {"service 1", {9, 0xF0, 0x01}, {0xEE}},
            {"short common service", {9, 0xF0}, {9, 0xF0, 0x01, 0xF0, 0, 0, 0, 0}},
            {"unknown message", {9, 0x40, 1, 2}, {9, 0xF0, 0x01, 0x40, 0, 0, 0, 0}},
        },
        Ask);
}

TEST_F(EmRequestTest, CalibrationListings) {
    // In a listing request the third byte chooses between stored values (0) and defaults (1), and
    // channel 255 asks for all records.
    const Bytes defaults_all = Ask({1, 0x24, 1, 255});
    // An ASSERT, because the iterator arithmetic below would run past the end of a shorter answer.
    ASSERT_EQ(defaults_all.size(), 4u + 17 * 12);
    EXPECT_EQ(Bytes(defaults_all.begin(), defaults_all.begin() + 4), (Bytes{1, 0x25, 1, 17}));
    // Channel 0 (a 2562, b 19913), channel 4 (pull 1031), channel 5 (B 4000, ratio 2127, T0 298), the global record.
    EXPECT_EQ(Bytes(defaults_all.begin() + 4, defaults_all.begin() + 16), Sub35(0, 1, 2562, 19913));
    // A record's place is not its channel number: channel 4 is at index 5, channel 5 at index 6
    // and channel 6 at index 8. The channel byte inside the record identifies it.
    EXPECT_EQ(Bytes(defaults_all.begin() + 4 + 5 * 12, defaults_all.begin() + 4 + 6 * 12), Sub35(4, 2, 0, 1031));
    EXPECT_EQ(Bytes(defaults_all.begin() + 4 + 6 * 12, defaults_all.begin() + 4 + 7 * 12), Sub36(5, 4000, 2127, 298));
    // A channel of kind 0 is still listed, with zero values, although a set for it is refused.
    EXPECT_EQ(Bytes(defaults_all.begin() + 4 + 8 * 12, defaults_all.begin() + 4 + 9 * 12), Sub35(6, 0, 0, 0));
    EXPECT_EQ(Bytes(defaults_all.end() - 12, defaults_all.end()), Sub35(254, 1, 0, 13783));
    // Before any write, the stored listing of channel 9 gives its kind with zeros, while the
    // defaults listing gives 935 and -7491. Stored zeros therefore do not mean that conversion
    // uses zeros.
    RunTable({
            {"stored, never written", {2, 0x24, 0, 9}, Cat({{2, 0x25, 1, 1}, Sub35(9, 1, 0, 0)})},
            {"defaults of channel 9", {2, 0x24, 1, 9}, Cat({{2, 0x25, 1, 1}, Sub35(9, 1, 935, -7491)})},
            {"not calibratable", {2, 0x24, 1, 16}, {2, 0x25, 2, 0}},
            {"short", {2, 0x24, 1}, {2, 0x25, 2, 0}},
        },
        Ask);
}

TEST_F(EmRequestTest, CalibrationWritesPersist) {
    // Channel 1 gets a = 2000, b = 20000: raw 416 reads 2000 + 2 x 573.37.
    RunTable({
            {"write channel 1", Cat({{3, 0x22, 0, 1}, Sub35(1, 1, 2000, 20000)}), {3, 0x23, 1, 0}},
            {"read it back", {4, 0x24, 0, 1}, Cat({{4, 0x25, 1, 1}, Sub35(1, 1, 2000, 20000)})},
            {"converted", {5, 0x11, 1, 1}, {5, 0x12, 1, 0, 0, 0, 0x0C, 0x4A}},
            {"the untouched entry kept its default", {4, 0x24, 0, 0}, Cat({{4, 0x25, 1, 1}, Sub35(0, 1, 2562, 19913)})},
        },
        Ask);
    // Until here the values could come from memory; after this they must come from the folder.
    Restart();
    RunTable({
            {"after a restart", {4, 0x24, 0, 1}, Cat({{4, 0x25, 1, 1}, Sub35(1, 1, 2000, 20000)})},
            {"converted after a restart", {5, 0x11, 1, 1}, {5, 0x12, 1, 0, 0, 0, 0x0C, 0x4A}},
            {"NTC and pull",
             Cat({{3, 0x22, 0, 2}, Sub36(10, 3900, 2000, 300), Sub35(4, 2, 0, 1000)}),
             {3, 0x23, 1, 0}},
            {"NTC read back", {4, 0x24, 0, 10}, Cat({{4, 0x25, 1, 1}, Sub36(10, 3900, 2000, 300)})},
            {"pull read back", {4, 0x24, 0, 4}, Cat({{4, 0x25, 1, 1}, Sub35(4, 2, 0, 1000)})},
            {"the other NTC entry kept its default", {4, 0x24, 0, 5}, Cat({{4, 0x25, 1, 1}, Sub36(5, 4000, 2127, 298)})},
        },
        Ask);
    // The clear below thus works on records loaded from the folder. It takes effect at once:
    // channel 1 converts to 0x0E7A, which is 3706, again, and its stored values list as zeros.
    Restart();
    RunTable({
            {"clear", {6, 0x22, 1, 0}, {6, 0x23, 1, 0}},
            {"defaults return", {5, 0x11, 1, 1}, {5, 0x12, 1, 0, 0, 0, 0x0E, 0x7A}},
            {"stored records are gone", {4, 0x24, 0, 1}, Cat({{4, 0x25, 1, 1}, Sub35(1, 1, 0, 0)})},
        },
        Ask);
}

TEST_F(EmRequestTest, AFailedSetChangesNothing) {
    // Most rows put this valid sub-block for channel 1 ahead of the faulty part. If a set were
    // stored while it is being parsed, the last two rows would show 2000 and 20000, so the whole
    // request has to be checked before anything is written.
    const Bytes good = Sub35(1, 1, 2000, 20000);
    RunTable({
            {"bad second sub-block", Cat({{3, 0x22, 0, 2}, good, Sub35(4, 1, 0, 5)}), {3, 0x23, 2, 0}},
            {"kind 3 in sub-block 35", Cat({{3, 0x22, 0, 2}, good, Sub35(5, 3, 0, 5)}), {3, 0x23, 2, 0}},
            {"kind 0 channel", Cat({{3, 0x22, 0, 2}, good, Sub35(6, 1, 0, 5)}), {3, 0x23, 2, 0}},
            {"unknown sub-block", Cat({{3, 0x22, 0, 2}, good, Bytes{37, 12, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}}),
             {3, 0x23, 2, 0}},
            {"length byte", Cat({{3, 0x22, 0, 2}, good, Bytes{35, 8, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}}), {3, 0x23, 2, 0}},
            {"channel 16", Cat({{3, 0x22, 0, 1}, Sub35(16, 1, 0, 5)}), {3, 0x23, 2, 0}},
            {"count past the end", Cat({{3, 0x22, 0, 3}, good, good}), {3, 0x23, 2, 0}},
            {"half a sub-block", Cat({{3, 0x22, 0, 1}, Bytes(good.begin(), good.begin() + 6)}), {3, 0x23, 2, 0}},
            {"nothing stored", {4, 0x24, 0, 1}, Cat({{4, 0x25, 1, 1}, Sub35(1, 1, 0, 0)})},
            {"converted unchanged", {5, 0x11, 1, 1}, {5, 0x12, 1, 0, 0, 0, 0x0E, 0x7A}},
        },
        Ask);
}

}  // namespace

namespace {

using EmRecordsTest = EmRequestTest;

std::uint8_t Starts() {
    em_empty_log log{};
    // 0xFF means that there is no readable log. The start count stops at 9, so the two cannot be
    // confused.
    return em_records_log_read(&log) ? log.starts : 0xFF;
}

TEST_F(EmRecordsTest, MarkerAndStartCountAcrossRestarts) {
    std::uint8_t marker[2] = {};
    // A fresh folder has no marker; the check below creates it as 1, 0.
    EXPECT_NE(pmm_record_read(EM_RECORD_GROUP, EM_RECORD_MARKER, 0, 2, marker), PMM_OK);
    em_records_first_start_check();
    ASSERT_EQ(pmm_record_read(EM_RECORD_GROUP, EM_RECORD_MARKER, 0, 2, marker), PMM_OK);
    EXPECT_EQ(marker[0], 1);
    EXPECT_EQ(marker[1], 0);
    // Counting a start must not create a log where none exists.
    em_records_log_start_count();  // no log yet
    EXPECT_EQ(Starts(), 0xFF);
    em_empty_log log{{3050, 3060, 3070, 3080}, {3200, 3210}, 150, 298, 4, 0x41, 4, 1, 2, 0};
    ASSERT_TRUE(em_records_log_write(log));
    for (unsigned start = 1; start <= 11; ++start) {
        Restart();
        // The check runs before the count, as it would clear the log if it rejected the marker;
        // Starts would then give 0xFF.
        em_records_first_start_check();  // the marker holds: the log stays
        em_records_log_start_count();
        // The count stops at 9, so starts 10 and 11 still read 9.
        EXPECT_EQ(Starts(), start < 9 ? start : 9) << start;
    }
    // Eleven rewrites of the count must leave the other fields as they were written.
    em_empty_log back{};
    ASSERT_TRUE(em_records_log_read(&back));
    EXPECT_EQ(back.tx[3], 3080);
    EXPECT_EQ(back.idle[1], 3210);
    EXPECT_EQ(back.drop, 150);
    EXPECT_EQ(back.reason, 1);
    EXPECT_EQ(back.cause, 4);
    // A broken marker clears the group.
    std::uint8_t broken[2] = {2, 0};
    // The first byte must be 1. With 2 the next check clears the whole group, and the log goes
    // with the marker.
    ASSERT_EQ(pmm_record_write(EM_RECORD_GROUP, EM_RECORD_MARKER, broken, 2), PMM_OK);
    Restart();
    em_records_first_start_check();
    EXPECT_EQ(Starts(), 0xFF);
}

TEST_F(EmRecordsTest, RemainingTimeRecord) {
    struct Case {
        std::uint16_t type;
        std::uint32_t r;
        std::uint16_t stored_bsi, bsi_now;
        bool usable;
    };
    // Only type 2 is usable: the type 4 row has the numbers of the first row and is refused. A
    // stored 600 accepts 1800 now but not 1801, and a stored 0 is refused even when both values
    // are equal. A lower value now is no obstacle, as 0 against 1000 shows.
    const Case cases[] = {
        {2, 5000, 600, 600, true},  {2, 5000, 600, 1800, true}, {2, 5000, 600, 1801, false},
        {2, 5000, 0, 0, false},     {4, 5000, 600, 600, false}, {2, 7, 1000, 0, true},
    };
    for (const Case& c : cases) {
        // Each save replaces the record of the row before; the last row has to return 7 and not an
        // earlier 5000.
        em_records_remaining_save(c.type, c.r, c.stored_bsi);
        Restart();
        std::uint32_t r = 0;
        EXPECT_EQ(em_records_remaining_usable(c.bsi_now, &r), c.usable) << c.type << "/" << c.stored_bsi;
        // The value is compared only when the record is usable; after a refusal the test expects
        // nothing of r.
        if (c.usable) {
            EXPECT_EQ(r, c.r);
        }
    }
}

}  // namespace

}  // namespace em_srv_request_test
