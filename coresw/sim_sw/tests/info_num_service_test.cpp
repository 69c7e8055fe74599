// The information numbers service behind the SIM server: requests on
// resource 9 through the server's routing, the status table and the record
// reads taken by a fake of the upper layer that the case fills, the read's
// end played as the upper layer's internal event 0x0729.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "info_num_service.h"
#include "kmf_msg.h"
#include "sim_cause.h"
#include "sim_server.h"
#include "srv_harness.h"

namespace info_num_service_test {

namespace {

using srvt::Bytes;

// ---- The upper layer's fake ----

struct Entry {
    std::string name;
    std::string number;  // "\xFF": a number part without digits
};

std::vector<std::uint8_t> g_table;
std::map<std::uint16_t, Entry> g_records;  // by record number
std::vector<std::uint16_t> g_reads;        // the records asked for, in order
int g_read_result = 1;
// When set, the lengths the fake reports in place of the ones it wrote.
int g_name_length_told = -1, g_number_length_told = -1;

std::uint8_t Count() { return static_cast<std::uint8_t>(g_table.size()); }
const std::uint8_t* Table() { return g_table.empty() ? nullptr : g_table.data(); }
int Read(std::uint16_t record, std::uint8_t* name_length, std::uint8_t* name, std::uint8_t* number_length,
         char* number) {
    g_reads.push_back(record);
    if (!g_read_result) return 0;
    const Entry& e = g_records[record];
    // As the upper layer: at most the buffers' sizes.
    const std::size_t n = std::min<std::size_t>(e.name.size(), *name_length);
    std::memcpy(name, e.name.data(), n);
    const std::size_t m = std::min<std::size_t>(e.number.size(), *number_length);
    std::memcpy(number, e.number.data(), m);
    *name_length = static_cast<std::uint8_t>(g_name_length_told >= 0 ? g_name_length_told : n);
    *number_length = static_cast<std::uint8_t>(g_number_length_told >= 0 ? g_number_length_told : m);
    return 1;
}
const SimSrvInfoNumCard kCard{Count, Table, Read};

// The tree the cases walk (index: level and bits, name):
//   0 A (1)    1 A1 (2)   2 A2 (2, premium)   3 A3 (2)
//   4 B (1)    5 B1 (2)
//   6 C (1)    7 C1 (2, network specific)     8 C2 (2)
const std::vector<std::uint8_t> kTree = {0x01, 0x02, 0x12, 0x02, 0x01, 0x02, 0x01, 0x22, 0x02};
const char* const kNames[] = {"A", "A1", "A2", "A3", "B", "B1", "C", "C1", "C2"};

Bytes Found(std::uint8_t tid, std::uint8_t index, std::uint8_t premium, std::uint8_t network,
            const std::u16string& name, const std::u16string& number) {
    Bytes b = {tid, 0x38, 0x0C, 0x28, index, premium, network, static_cast<std::uint8_t>(name.size()),
               static_cast<std::uint8_t>(number.size())};
    for (const std::u16string* t : {&name, &number}) {
        for (const char16_t c : *t) {
            b.push_back(static_cast<std::uint8_t>(c >> 8));
            b.push_back(static_cast<std::uint8_t>(c));
        }
    }
    return b;
}
Bytes None(std::uint8_t tid) { return {tid, 0x38, 0x0C, 0x29, 0, 0, 0, 0, 0}; }

std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class InfoNumServiceTest : public srvt::SrvTest {
protected:
    void SetUp() override {
        SrvTest::SetUp();
        g_table = kTree;
        g_records.clear();
        for (std::uint16_t i = 0; i < kTree.size(); ++i) g_records[i + 1] = {kNames[i], "1" + std::to_string(i)};
        g_reads.clear();
        g_read_result = 1;
        g_name_length_told = g_number_length_told = -1;
        sim_srv_info_num_card_set(&kCard);
        info_num_service_install();
        Ready();
        blocks = srvt::LiveBlocks();
    }
    void TearDown() override {
        EXPECT_EQ(srvt::LiveBlocks(), blocks);
        sim_srv_info_num_card_set(nullptr);
        SrvTest::TearDown();
    }
    // The request; when it had a record read, the read ends with `status`.
    Bytes Ask(std::uint8_t index, std::uint8_t flags, std::uint8_t steps = 0, std::uint8_t filter = 0,
              std::uint8_t status = UI_SIM_INF_NBR_READ_OK) {
        const std::size_t reads = g_reads.size();
        Request({++tid, 0x37, 0x0C, 0, index, flags, steps, filter});
        if (g_reads.size() != reads) Event(0x0729, status);
        EXPECT_TRUE(replies.size() <= 1);
        return NextReply();
    }
    // The entry of `index` as the service answers it.
    Bytes Entry(std::uint8_t index) const {
        return Found(tid, index, kTree[index] & 0x10 ? 1 : 0, kTree[index] & 0x20 ? 1 : 0, U16(kNames[index]),
                     U16("1" + std::to_string(index)));
    }
    std::uint8_t tid = 0;
    std::uint32_t blocks = 0;
};

constexpr std::uint8_t F = INFO_NUM_FORWARD, B = INFO_NUM_BACKWARD, H = INFO_NUM_SKIP_HIDDEN,
                       C = INFO_NUM_FIRST_CHILD, P = INFO_NUM_PARENT;
constexpr int kNone = -1;

TEST_F(InfoNumServiceTest, MovesThroughTheTree) {
    struct Case {
        const char* what;
        std::uint8_t index, flags, steps, filter;
        int result;  // the entry answered, kNone for the failure reply
        std::uint16_t read;  // the record read (0: none)
    };
    const Case cases[] = {
        {"the entry itself", 0, 0, 0, 0, 0, 1},
        {"top level: forward", 0, F, 1, 0, 4, 5},
        {"top level: forward again", 4, F, 1, 0, 6, 7},
        {"top level: forward from the last wraps", 6, F, 1, 0, 0, 1},
        {"top level: backward from the first wraps", 0, B, 1, 0, 6, 7},
        {"top level: two steps", 0, F, 2, 0, 6, 7},
        {"three entries: forward from the last wraps", 3, F, 1, 0, 1, 2},
        {"three entries: backward from the first wraps", 1, B, 1, 0, 3, 4},
        {"three entries: forward", 1, F, 1, 0, 2, 3},
        {"one entry: forward", 5, F, 1, 0, 5, 6},
        {"one entry: backward", 5, B, 1, 0, 5, 6},
        {"two entries: forward from the second wraps", 8, F, 1, 0, 7, 8},
        {"two entries: forward", 7, F, 1, 0, 8, 9},
        {"two entries: backward from the first", 7, B, 1, 0, 8, 9},
        {"first child", 0, C, 0, 0, 1, 2},
        {"first child of a one-entry level's parent", 4, C, 0, 0, 5, 6},
        {"first child: the next record whatever its level", 3, C, 0, 0, 4, 5},
        {"parent of a level-2 entry", 2, P, 0, 0, 0, 1},
        {"parent of the single child", 5, P, 0, 0, 4, 5},
        {"parent of the last record", 8, P, 0, 0, 6, 7},
        // A failed move still reads the record it started from.
        {"parent of a top-level entry", 4, P, 0, 0, kNone, 5},
        {"parent of the first record", 0, P, 0, 0, kNone, 1},
        {"first child of the last record: nothing read", 8, C, 0, 0, kNone, 0},
        // The filter hides the network-specific entry.
        {"filter: forward from C2 skips C1", 8, F, 1, 1, 8, 9},
        {"filter: backward from C2 skips C1", 8, B, 1, 1, 8, 9},
        {"no filter: C1 is there", 8, B, 1, 0, 7, 8},
        {"filter: skip hidden from C1", 7, H, 0, 1, 8, 9},
        {"no filter byte: skip hidden stays", 7, H, 0, 0, 7, 8},
        {"filter: first child to a hidden one keeps the parent", 6, C, 0, 1, 6, 7},
        {"filter: skip hidden from the top", 0, H, 1, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_reads.clear();
        const Bytes reply = Ask(c.index, c.flags, c.steps, c.filter);
        EXPECT_EQ(reply, c.result == kNone ? None(tid) : Entry(static_cast<std::uint8_t>(c.result)));
        EXPECT_EQ(g_reads, c.read ? std::vector<std::uint16_t>{c.read} : std::vector<std::uint16_t>{});
    }
    EXPECT_EQ(requester.references, 0);
}

TEST_F(InfoNumServiceTest, EveryEntryOfAHiddenLevelFailsAtTheGroupsEnd) {
    g_table = {0x01, 0x02, 0x22, 0x22, 0x01};
    // From the first hidden child: stepping reaches the group's last entry,
    // hidden too.
    EXPECT_EQ(Ask(2, H, 0, 1), None(tid));
    EXPECT_EQ(g_reads, (std::vector<std::uint16_t>{3}));
    // On the group's last entry itself.
    EXPECT_EQ(Ask(3, H, 0, 1), None(tid));
    // Without the filter the entries are there.
    EXPECT_EQ(Ask(3, H, 0, 0), Found(tid, 3, 0, 1, u"A3", u"13"));
}

TEST_F(InfoNumServiceTest, RequestsAtTheLimits) {
    // The last record is served, the index one past it answered at once.
    EXPECT_EQ(Ask(8, 0), Entry(8));
    g_reads.clear();
    EXPECT_EQ(Ask(9, 0), None(tid));
    EXPECT_EQ(Ask(255, F, 1), None(tid));
    EXPECT_TRUE(g_reads.empty());

    // Eight bytes served, seven answered at once.
    Request({21, 0x37, 0x0C, 0, 4, 0, 0});
    EXPECT_EQ(NextReply(), None(21));
    EXPECT_TRUE(g_reads.empty());
    Request({22, 0x37, 0x0C, 0, 4, 0, 0, 0});
    ASSERT_EQ(g_reads, (std::vector<std::uint16_t>{5}));
    EXPECT_TRUE(replies.empty()) << "waits for the record";
    // A second request while the first waits: answered at once, the first
    // still served.
    Request({23, 0x37, 0x0C, 0, 0, 0, 0, 0});
    EXPECT_EQ(NextReply(), None(23));
    EXPECT_EQ(g_reads.size(), 1u);
    Event(0x0729, UI_SIM_INF_NBR_READ_OK);
    EXPECT_EQ(NextReply(), Found(22, 4, 0, 0, u"B", u"14"));
    // And the next one is served again.
    tid = 23;
    EXPECT_EQ(Ask(0, 0), Entry(0));
    // A read end that nobody waits for changes nothing.
    Event(0x0729, UI_SIM_INF_NBR_READ_OK);
    EXPECT_TRUE(replies.empty());
    EXPECT_EQ(requester.references, 0);
}

TEST_F(InfoNumServiceTest, NoRecordsFailedReadsAndUnsentReads) {
    // A failed read.
    EXPECT_EQ(Ask(0, 0, 0, 0, UI_SIM_INF_NBR_READ_NOT_OK), None(tid));
    // A read the upper layer could not take.
    g_read_result = 0;
    EXPECT_EQ(Ask(0, 0), None(tid));
    g_read_result = 1;
    EXPECT_EQ(Ask(0, 0), Entry(0));
    // No records at all: nothing read.
    g_table.clear();
    g_reads.clear();
    EXPECT_EQ(Ask(0, 0), None(tid));
    EXPECT_TRUE(g_reads.empty());
}

TEST_F(InfoNumServiceTest, NamesAndNumbersAsTheCardGivesThem) {
    struct Case {
        const char* what;
        std::string name, number;
        int name_told, number_told;
        std::u16string name_out, number_out;
    };
    const std::string n30(30, 'n'), n31(31, 'n'), d15(15, '5'), d16(16, '5');
    const Case cases[] = {
        {"an empty number part", "Taxi", "\xFF", -1, -1, u"Taxi", u""},
        {"an empty name", "", "112", -1, -1, u"", u"112"},
        {"name of 30", n30, "1", -1, -1, U16(n30), u"1"},
        {"name of 31 told: 30 taken", n31, "1", 31, -1, U16(n30), u"1"},
        {"name of 255 told: 30 taken", n31, "1", 255, -1, U16(n30), u"1"},
        {"number of 15", "N", d15, -1, -1, u"N", U16(d15)},
        {"number of 16 told: 15 taken", "N", d16, -1, 16, u"N", U16(d15)},
        {"number of 255 told: 15 taken", "N", d16, -1, 255, u"N", U16(d15)},
        {"number with its other characters", "N", "+12*#p", -1, -1, u"N", u"+12*#p"},
        {"Latin-1 name", "Caf\xE9", "1", -1, -1, u"Caf\u00E9", u"1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_records[3] = {c.name, c.number};
        g_name_length_told = c.name_told;
        g_number_length_told = c.number_told;
        EXPECT_EQ(Ask(2, 0), Found(tid, 2, 1, 0, c.name_out, c.number_out));
    }
}

TEST_F(InfoNumServiceTest, TheFileReportBecomesTheServersIndication) {
    Indications();
    Event(0x0728, UI_SIM_INF_NBR_INIT_OK);
    Event(0x0728, UI_SIM_INF_NBR_NOT_AVAIL);
    EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, 0xEF, 0x0C, 0x0B, 8, 1}, {0, 0xEF, 0x0C, 0x24, 8, 1}}));
}

TEST(InfoNumNavigate, StaysInsideTheTable) {
    // Levels without their parents and invalid records: every move lands
    // on a record of the table or reports none.
    const std::vector<std::uint8_t> table = {0x03, 0x00, 0x02, 0x0F, 0x21, 0x00, 0x01};
    for (std::uint8_t a = 0; a < table.size(); ++a) {
        for (unsigned flags = 0; flags < 32; ++flags) {
            for (std::uint8_t filter : {0, 1}) {
                std::uint8_t index = a;
                const std::uint8_t failed = info_num_navigate(table.data(), static_cast<std::uint8_t>(table.size()),
                                                              &index, static_cast<std::uint8_t>(flags), 3, filter);
                if (failed) {
                    EXPECT_EQ(index, a);
                } else {
                    EXPECT_LE(index, table.size());
                }
            }
        }
    }
}

}  // namespace

}  // namespace info_num_service_test
