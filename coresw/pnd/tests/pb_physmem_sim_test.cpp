// The SIM physical memory against the tests' SIM server: the lists by
// memory id, reads answered later or at once from the record cache, writes
// with caller-group characters at the end of the alpha identifier, writes
// refused before anything is sent, deletes, the SIM statuses, answers whose
// texts do not fit, and the permanent-memory events it does not have.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_sim_server.h"
#include "os_mem.h"
#include "pb_physmem.h"
#include "pb_protocol.h"
#include "pb_records_test_support.h"
#include "pb_sim_cache.h"

namespace pb_physmem_sim_test {
namespace {

using namespace pb_records_test_support;
using fakesim::Bytes;

// The list information the test's SIM reports.
std::uint8_t g_adn[4], g_fdn[4], g_sdn[4], g_own[20];
int g_held = 1;
int Adn(std::uint8_t out[4]) {
    std::copy(g_adn, g_adn + 4, out);
    return g_held;
}
int Fdn(std::uint8_t out[4]) {
    std::copy(g_fdn, g_fdn + 4, out);
    return g_held;
}
int Sdn(std::uint8_t out[4]) {
    std::copy(g_sdn, g_sdn + 4, out);
    return g_held;
}
int Own(std::uint8_t out[20]) {
    std::copy(g_own, g_own + 20, out);
    return g_held;
}
const PbPhysSimInfo kInfo = {Adn, Fdn, Sdn, Own};

// Alpha identifiers of 14 bytes, numbers of 20 digits.
void InfoDefault() {
    const std::uint8_t dial[4] = {10, 14, 20, 0};
    std::copy(dial, dial + 4, g_adn);
    std::copy(dial, dial + 4, g_fdn);
    const std::uint8_t sdn[4] = {10, 0, 14, 20};
    std::copy(sdn, sdn + 4, g_sdn);
    std::fill(g_own, g_own + 20, 0);
    g_own[3] = 2;
    g_own[4] = 14;
    g_held = 1;
}

// The texts of a write request (its bytes 8 and 9, from byte 10).
struct Texts {
    std::u16string name, number;
    bool operator==(const Texts&) const = default;
};
Texts WriteTexts(const Bytes& b) {
    Texts t;
    if (b.size() < 10) return t;
    std::size_t at = 10;
    auto take = [&](std::uint8_t units, std::u16string* out) {
        for (std::uint8_t i = 0; i + 1 < units && at + 1 < b.size(); ++i, at += 2)
            out->push_back(static_cast<char16_t>(b[at] << 8 | b[at + 1]));
        at += 2;
    };
    take(b[8], &t.name);
    take(b[9], &t.number);
    return t;
}

class SimPhys : public ::testing::Test {
protected:
    void SetUp() override {
        InfoDefault();
        pb_phys_sim_info_set(&kInfo);
        fakesim::sender_make(&sender, &sim);
        pb_phys_sim_server_set(&sender);
        pb_sim_cache_clear();
        mem = pb_physmem_sim();
        mem->result = {nullptr, PB_STATUS_OK};
        live = os_live_blocks_for_test().size();
    }
    void TearDown() override {
        sim.drop_held();
        for (Record* r : records) pb_record_delete(r);
        EXPECT_EQ(os_live_blocks_for_test().size(), live) << "memory blocks left";
        pb_phys_sim_server_set(nullptr);
        pb_phys_sim_info_set(nullptr);
        pb_sim_cache_clear();
    }
    Record* New(std::uint8_t memory, std::uint16_t location) {
        Record* r = pb_record_new(15, memory);
        r->location = location;
        records.push_back(r);
        return r;
    }
    void Add(Record* r, Field* f) { ASSERT_EQ(ooc_send(r, RECORD_FIELD_ADD, ooc_ptr(f), 0, 0), 1u); }
    Record* Entry(std::uint8_t memory, std::uint16_t location, const std::u16string* name,
                  const std::u16string* number, std::uint32_t group = 0) {
        Record* r = New(memory, location);
        if (name) Add(r, Text(PB_FT_NAME, 1, *name));
        if (number) Add(r, Text(PB_FT_NUMBER, 2, *number));
        if (group) Add(r, pb_field_create(PB_FT_CALLER_GROUP, 3, group, 0));
        return r;
    }
    OocWord Ev(std::uint16_t ev, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) { return ooc_send(mem, ev, a1, a2, a3); }
    PbPhysResult Result() { return *ooc_as<PbPhysResult>(Ev(PB_PHYS_RESULT_GET)); }
    Record* Take() {
        Record* r = Result().record;
        if (r) records.push_back(r);
        return r;
    }
    // The operation as a caller runs it: pending, then the answer released,
    // and the result.
    PbPhysResult Run(std::uint16_t ev, Record* r) {
        const OocWord answer = Ev(ev, ooc_ptr(r));
        if (answer == PB_PHYS_PENDING) {
            EXPECT_EQ(sim.held(), 1u);
            EXPECT_TRUE(sim.release());
        } else {
            EXPECT_EQ(answer, PB_PHYS_DONE);
            EXPECT_EQ(sim.held(), 0u);
        }
        return Result();
    }
    // Reads location `location` of `memory` through the server and takes the
    // record.
    Record* Read(std::uint8_t memory, std::uint16_t location) {
        Record* at = New(memory, location);
        EXPECT_EQ(Ev(PB_PHYS_READ, ooc_ptr(at)), PB_PHYS_PENDING);
        EXPECT_TRUE(sim.release());
        EXPECT_EQ(Result().status, PB_STATUS_OK);
        return Take();
    }
    static std::u16string Name(Record* r) {
        Field* f = ooc_as<Field>(ooc_send(r, RECORD_FIELD_FIND, PB_FT_NAME, 0, 0));
        return f ? S(pb_field_text(f)) : u"(none)";
    }
    static int Group(Record* r) {
        Field* f = ooc_as<Field>(ooc_send(r, RECORD_FIELD_FIND, PB_FT_CALLER_GROUP, 0, 0));
        return f ? static_cast<int>(ooc_send(f, FIELD_VALUE_GET, 0, 0, 0)) : 0;
    }

    fakesim::Server sim;
    fakesim::Sender sender{};
    PbPhysMem* mem = nullptr;
    std::vector<Record*> records;
    std::size_t live = 0;
};

TEST_F(SimPhys, EachListIsReadAtLocationMinusOneAndAnsweredLater) {
    EXPECT_EQ(mem->cls, &PbPhysMemIfSim_Class);
    struct Row {
        std::uint8_t memory, list;
    };
    const Row rows[] = {{PB_MEM_SIM, 7}, {PB_MEM_FDN, 9}, {PB_MEM_SIM_LIST_0C, 73}, {PB_MEM_SIM_LIST_13, 11},
                        {PB_MEM_SIM_LIST_17, 109}};
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.memory));
        EXPECT_EQ(pb_phys_sim_list(row.memory), row.list);
        EXPECT_EQ(pb_phys_sim_memory(row.list), row.memory);
        sim.set(row.list, 2, u"Ann", u"+123");
        sim.requests_clear();
        Record* at = New(row.memory, 3);
        EXPECT_EQ(Ev(PB_PHYS_READ, ooc_ptr(at)), PB_PHYS_PENDING);
        ASSERT_EQ(sim.requests().size(), 1u);
        const Bytes& q = sim.requests()[0];
        EXPECT_EQ(Bytes(q.begin() + 1, q.end()), (Bytes{0x0F, row.list, 0, 0, 2}));
        mem->result = {nullptr, 0x55};
        ASSERT_TRUE(sim.release());
        ASSERT_EQ(Result().status, PB_STATUS_OK);
        Record* r = Take();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->memory, row.memory);
        EXPECT_EQ(r->location, 3);
        EXPECT_EQ(r->capacity, 15);
        ASSERT_EQ(r->count, 2);
        EXPECT_EQ(r->fields[0]->type, PB_FT_NAME);
        EXPECT_EQ(r->fields[0]->id, 1);
        EXPECT_EQ(S(pb_field_text(r->fields[0])), u"Ann");
        EXPECT_EQ(r->fields[1]->type, PB_FT_NUMBER);
        EXPECT_EQ(r->fields[1]->id, 2);
        EXPECT_EQ(S(pb_field_text(r->fields[1])), u"+123");
        for (int i = 0; i < 3; ++i) EXPECT_EQ(r->fields[1]->attr[i], 0) << i;
        pb_sim_cache_clear();
    }
    EXPECT_EQ(pb_phys_sim_memory(0), 0);
    EXPECT_EQ(pb_phys_sim_memory(8), 0);
    // A large index is sent big-endian; an empty record reads as no fields.
    sim.size(7, 400);
    Record* at = New(PB_MEM_SIM, 300);
    sim.requests_clear();
    EXPECT_EQ(Ev(PB_PHYS_READ, ooc_ptr(at)), PB_PHYS_PENDING);
    EXPECT_EQ(Bytes(sim.requests().at(0).begin() + 1, sim.requests()[0].end()), (Bytes{0x0F, 7, 0, 0x01, 0x2B}));
    ASSERT_TRUE(sim.release());
    ASSERT_EQ(Result().status, PB_STATUS_OK);
    EXPECT_EQ(Take()->count, 0);
}

TEST_F(SimPhys, MemoriesWithoutAListAnswer0x31AndSendNothing) {
    for (std::uint8_t memory : {0x00, 0x01, 0x05, 0x08, 0x0E, 0x10, 0x15, 0xFF}) {
        SCOPED_TRACE(static_cast<int>(memory));
        EXPECT_EQ(pb_phys_sim_list(memory), 0);
        Record* r = Entry(memory, 1, nullptr, nullptr);
        for (std::uint16_t ev : {PB_PHYS_READ, PB_PHYS_WRITE, PB_PHYS_DELETE}) {
            mem->result = {r, PB_STATUS_OK};
            EXPECT_EQ(Ev(ev, ooc_ptr(r)), PB_PHYS_DONE);
            EXPECT_EQ(Result().record, nullptr);
            EXPECT_EQ(Result().status, PB_STATUS_END);
        }
    }
    EXPECT_TRUE(sim.requests().empty());
}

// A read of an index answered a moment ago is served from the cache (answer
// 2); after a write or a delete of that index the server is asked again.
TEST_F(SimPhys, TheCachedReadAnswers2UntilTheIndexIsWrittenOrDeleted) {
    sim.set(7, 0, u"Ann", u"123");
    Record* first = Read(PB_MEM_SIM, 1);
    ASSERT_NE(first, nullptr);
    sim.requests_clear();
    Record* at = New(PB_MEM_SIM, 1);
    EXPECT_EQ(Ev(PB_PHYS_READ, ooc_ptr(at)), PB_PHYS_DONE);
    EXPECT_TRUE(sim.requests().empty());
    ASSERT_EQ(Result().status, PB_STATUS_OK);
    Record* again = Take();
    ASSERT_NE(again, first);
    EXPECT_EQ(Name(again), u"Ann");
    EXPECT_EQ(again->location, 1);
    // The same index of another list is not the cached one.
    EXPECT_EQ(Ev(PB_PHYS_READ, ooc_ptr(New(PB_MEM_FDN, 1))), PB_PHYS_PENDING);
    sim.release_all();
    Take();
    EXPECT_EQ(Ev(PB_PHYS_READ, ooc_ptr(at)), PB_PHYS_PENDING);  // FDN's answer took the slot
    sim.release_all();
    Take();

    const std::u16string bea = u"Bea", num = u"456";
    EXPECT_EQ(Run(PB_PHYS_WRITE, Entry(PB_MEM_SIM, 1, &bea, &num)).status, PB_STATUS_OK);
    EXPECT_EQ(Result().record, nullptr);
    EXPECT_EQ(Ev(PB_PHYS_READ, ooc_ptr(at)), PB_PHYS_PENDING);
    ASSERT_TRUE(sim.release());
    EXPECT_EQ(Name(Take()), u"Bea");
    EXPECT_EQ(Ev(PB_PHYS_READ, ooc_ptr(at)), PB_PHYS_DONE);
    Take();
    EXPECT_EQ(Run(PB_PHYS_DELETE, at).status, PB_STATUS_OK);
    EXPECT_EQ(Ev(PB_PHYS_READ, ooc_ptr(at)), PB_PHYS_PENDING);
    ASSERT_TRUE(sim.release());
    EXPECT_EQ(Take()->count, 0);
}

// A caller's step as the logical memories run theirs: answer 1 gives up
// control; the step is called again with the same arguments once the SIM's
// answer has been processed and then answers 2 with the outcome in the
// result pair. A read called again is served by the cache; a write or
// delete step takes the result of the answer without sending again.
struct Step {
    PbPhysMem* mem;
    std::uint16_t event;
    bool sent = false;
    int calls = 0;
    OocWord operator()(Record* r) {
        ++calls;
        if (event == PB_PHYS_READ || !sent) {
            const OocWord a = ooc_send1(mem, event, ooc_ptr(r));
            if (a == PB_PHYS_PENDING && !sent) {
                sent = true;
                return PB_PHYS_PENDING;
            }
        }
        return PB_PHYS_DONE;
    }
};

TEST_F(SimPhys, PendingStepsAreCalledAgainWithTheSameArgumentsAndThenDone) {
    sim.set(7, 6, u"Ann", u"123");
    Record* at = New(PB_MEM_SIM, 7);
    Step read{mem, PB_PHYS_READ};
    EXPECT_EQ(read(at), PB_PHYS_PENDING);
    EXPECT_EQ(Result().record, nullptr);
    ASSERT_TRUE(sim.release());
    Record* answered = Take();
    ASSERT_NE(answered, nullptr);
    sim.requests_clear();
    EXPECT_EQ(read(at), PB_PHYS_DONE);
    EXPECT_TRUE(sim.requests().empty());
    ASSERT_EQ(Result().status, PB_STATUS_OK);
    EXPECT_EQ(Name(Take()), u"Ann");

    const std::u16string name = u"Bea", number = u"9";
    Record* w = Entry(PB_MEM_SIM, 7, &name, &number);
    Step write{mem, PB_PHYS_WRITE};
    EXPECT_EQ(write(w), PB_PHYS_PENDING);
    ASSERT_TRUE(sim.release());
    EXPECT_EQ(write(w), PB_PHYS_DONE);
    EXPECT_EQ(Result().status, PB_STATUS_OK);
    EXPECT_EQ(sim.requests().size(), 1u);
    EXPECT_EQ(sim.entry(7, 6), (fakesim::Entry{u"Bea", u"9"}));
}

// The service-number list is read only on the SIM server: a write is sent
// and its refusal comes back as a failure.
TEST_F(SimPhys, AWriteOfTheReadOnlyListFailsWithTheServersStatus) {
    const std::u16string name = u"Ann", number = u"1";
    const PbPhysResult res = Run(PB_PHYS_WRITE, Entry(PB_MEM_SIM_LIST_0C, 1, &name, &number));
    EXPECT_EQ(res.record, nullptr);
    EXPECT_EQ(res.status, 0x23);
    EXPECT_EQ(sim.requests().at(0).at(2), 73);
    EXPECT_EQ(sim.entry(73, 0), (fakesim::Entry{u"", u""}));
}

TEST_F(SimPhys, ADeleteWritesAnEmptyNameAndNumber) {
    sim.set(9, 4, u"Ann", u"123");
    sim.requests_clear();
    EXPECT_EQ(Run(PB_PHYS_DELETE, New(PB_MEM_FDN, 5)).status, PB_STATUS_OK);
    ASSERT_EQ(sim.requests().size(), 1u);
    const Bytes& q = sim.requests()[0];
    EXPECT_EQ(q.size(), 210u);
    EXPECT_EQ(Bytes(q.begin() + 1, q.begin() + 10), (Bytes{0x11, 9, 0, 0, 4, 0, 0, 1, 1}));
    EXPECT_EQ(sim.entry(9, 4), (fakesim::Entry{u"", u""}));
}

// Every SIM status of a failed record as the phonebook's, for reads, writes
// and deletes; a failed read is not kept in the cache.
TEST_F(SimPhys, TheSimStatusesOfFailedRecords) {
    for (int s = 0; s < 256; ++s) {
        std::uint8_t want = 0x23;
        for (const fakesim::StatusRow& row : fakesim::kStatuses)
            if (row.sim == s) want = row.phonebook;
        EXPECT_EQ(pb_phys_sim_status(static_cast<std::uint8_t>(s)), want) << s;
    }
    sim.set(7, 4, u"Kept", u"9");
    const std::u16string name = u"New", number = u"1";
    for (const fakesim::StatusRow& row : fakesim::kStatuses) {
        if (row.sim == fakesim::kOk) continue;
        SCOPED_TRACE(static_cast<int>(row.sim));
        sim.fail(7, 4, row.sim);
        Record* at = New(PB_MEM_SIM, 5);
        for (std::uint16_t ev : {PB_PHYS_READ, PB_PHYS_WRITE, PB_PHYS_DELETE}) {
            Record* r = ev == PB_PHYS_WRITE ? Entry(PB_MEM_SIM, 5, &name, &number) : at;
            const PbPhysResult res = Run(ev, r);
            EXPECT_EQ(res.record, nullptr);
            EXPECT_EQ(res.status, row.phonebook);
        }
        EXPECT_EQ(pb_sim_cache_get(PB_MEM_SIM, 4), nullptr);
    }
    sim.fail_clear();
    Record* r = Read(PB_MEM_SIM, 5);
    EXPECT_EQ(Name(r), u"Kept");
}

// Answers whose texts pass the answer or the buffers read nothing, fail
// with 0x23 and are not cached; so does an answer too short for a status.
TEST_F(SimPhys, AnswersWhoseTextsDoNotFitFailAndAreNotCached) {
    const Bytes bad[] = {
        {0, 0x10, 7, 1, 0, 0, 0, 0, 4, 0, 0, 'A'},  // a name of 4 units in 2 bytes
        {0, 0x10, 7, 1, 0, 0, 0, 0, 52, 0},         // past the name buffer
        {0, 0x10, 7},                               // no status
    };
    for (const Bytes& b : bad) {
        SCOPED_TRACE(b.size());
        sim.answer_next(b);
        mem->result = {nullptr, PB_STATUS_OK};
        const PbPhysResult res = Run(PB_PHYS_READ, New(PB_MEM_SIM, 1));
        EXPECT_EQ(res.record, nullptr);
        EXPECT_EQ(res.status, 0x23);
        EXPECT_EQ(pb_sim_cache_get(PB_MEM_SIM, 0), nullptr);
    }
    // A write answer to a read leaves no record.
    sim.answer_next({0, 0x12, 7, 1});
    const PbPhysResult res = Run(PB_PHYS_READ, New(PB_MEM_SIM, 1));
    EXPECT_EQ(res.record, nullptr);
    EXPECT_EQ(res.status, PB_STATUS_OK);
    // An answer of an unknown list gives memory id 0 (no name limit: the
    // name is cut away).
    sim.answer_next(fakesim::Record(0, 0x10, 0x55, 1, 0, u"Ann", u"12"));
    ASSERT_EQ(Run(PB_PHYS_READ, New(PB_MEM_SIM, 1)).status, PB_STATUS_OK);
    Record* r = Take();
    EXPECT_EQ(r->memory, 0);
    ASSERT_EQ(r->count, 1);
    EXPECT_EQ(r->fields[0]->type, PB_FT_NUMBER);
}

// Reading: a name that fills the alpha identifier and ends in a group
// character gives the group and the name without it and without trailing
// spaces; one character shorter it is kept as it is.
TEST_F(SimPhys, GroupCharactersOfNamesReadFromTheSim) {
    struct Case {
        std::u16string stored;
        std::u16string name;
        int group;
    };
    const std::u16string pad(10, u' ');
    const Case cases[] = {
        {u"Ann" + pad + u"$", u"Ann", 4},
        {u"Ann" + std::u16string(9, u' ') + u"$", u"Ann" + std::u16string(9, u' ') + u"$", 0},
        {u"Ann" + pad + u"\u00BF", u"Ann", 1},
        {u"Ann" + pad + u"\u00A1", u"Ann", 2},
        {u"Ann" + pad + u"\u00A3", u"Ann", 3},
        {u"Ann" + pad + u"\u00A5", u"Ann", 5},
        {u"Ann" + pad + u"x", u"Ann" + pad + u"x", 0},
        {std::u16string(13, u' ') + u"\u00A3", u"(none)", 3},
        {u"Abcdefghijklm\u00BF", u"Abcdefghijklm", 1},
        // UCS-2 (Cyrillic and Hebrew): 6 characters fill 14 bytes (13 used).
        {u"\u0416\u05E9\u0416\u05E9\u0416\u00A5", u"\u0416\u05E9\u0416\u05E9\u0416", 5},
        {u"\u0416\u05E9\u0416\u05E9\u00A5", u"\u0416\u05E9\u0416\u05E9\u00A5", 0},
        // One 128-character block (Cyrillic): 11 characters fill 14 bytes.
        {u"\u0416\u0430\u043D\u043D\u0430" + std::u16string(5, u' ') + u"\u00A5", u"\u0416\u0430\u043D\u043D\u0430", 5},
        {u"\u0416\u0430\u043D\u043D\u0430" + std::u16string(4, u' ') + u"\u00A5",
         u"\u0416\u0430\u043D\u043D\u0430" + std::u16string(4, u' ') + u"\u00A5", 0},
        // Longer than the identifier: cut to 14 characters first.
        {u"Ann" + pad + u"$" + u"zz", u"Ann", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored.begin(), c.stored.end()));
        sim.set(7, 0, c.stored, u"1");
        pb_sim_cache_clear();
        Record* r = Read(PB_MEM_SIM, 1);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(Name(r), c.name);
        EXPECT_EQ(Group(r), c.group);
        if (c.group) {
            Field* g = r->fields[r->count - 1];
            EXPECT_EQ(g->type, PB_FT_CALLER_GROUP);
            EXPECT_EQ(g->id, 3);
        }
    }
}

// Writing: the group character takes the last position of the alpha
// identifier, the name padded with spaces up to it; a full name gives up its
// last character.
TEST_F(SimPhys, GroupCharactersOfNamesWrittenToTheSim) {
    struct Case {
        const char16_t* name;  // null: no name field
        std::uint32_t group;
        std::u16string stored;
    };
    const Case cases[] = {
        {nullptr, 3, std::u16string(13, u' ') + u"\u00A3"},
        {u"", 3, std::u16string(13, u' ') + u"\u00A3"},
        {u"Abcdefghijklmn", 1, u"Abcdefghijklm\u00BF"},
        {u"Ann", 2, u"Ann" + std::u16string(10, u' ') + u"\u00A1"},
        {u"Ann", 4, u"Ann" + std::u16string(10, u' ') + u"$"},
        {u"Ann", 5, u"Ann" + std::u16string(10, u' ') + u"\u00A5"},
        {u"Ann", 0, u"Ann"},
        {u"Ann", 6, u"Ann"},  // not a caller group
        // UCS-2: 2 bytes a character, one byte of the identifier left over.
        {u"\u0416\u05E9\u0416\u05E9\u0416", 2, u"\u0416\u05E9\u0416\u05E9\u0416\u00A1"},
        {u"\u0416\u05E9\u0416\u05E9\u0416\u05E9", 2, u"\u0416\u05E9\u0416\u05E9\u0416\u00A1"},
        {u"\u0416\u0430\u043D\u043D\u0430", 2, u"\u0416\u0430\u043D\u043D\u0430" + std::u16string(5, u' ') + u"\u00A1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)) : "none");
        sim.requests_clear();
        const std::u16string name = c.name ? c.name : u"", number = u"+4412345";
        Record* r = Entry(PB_MEM_SIM, 2, c.name ? &name : nullptr, &number, c.group);
        ASSERT_EQ(Run(PB_PHYS_WRITE, r).status, PB_STATUS_OK);
        ASSERT_EQ(sim.requests().size(), 1u);
        EXPECT_EQ(WriteTexts(sim.requests()[0]), (Texts{c.stored, number}));
        EXPECT_EQ(sim.requests()[0][5], 1);
        // And back.
        Record* back = Read(PB_MEM_SIM, 2);
        const int want = c.group <= 5 ? static_cast<int>(c.group) : 0;
        EXPECT_EQ(Group(back), want);
    }
}

// Refused before anything is sent: a name the alpha identifier cannot take,
// a number over 48 characters, a fixed-dialling record without a number
// (0x3C also over a name that does not fit), a group character with no room
// and no name.
TEST_F(SimPhys, WritesRefusedBeforeSending) {
    struct Case {
        std::uint8_t memory;
        std::u16string name;
        bool with_number;
        std::u16string number;
        std::uint32_t group;
        std::uint8_t status;  // 1: sent
    };
    const Case cases[] = {
        {PB_MEM_SIM, std::u16string(14, u'n'), true, u"1", 0, 1},
        {PB_MEM_SIM, std::u16string(15, u'n'), true, u"1", 0, 0x36},
        {PB_MEM_SIM, u"\u0416\u05E9\u0416\u05E9\u0416\u05E9", true, u"1", 0, 1},
        {PB_MEM_SIM, u"\u0416\u05E9\u0416\u05E9\u0416\u05E9\u0416", true, u"1", 0, 0x36},
        {PB_MEM_SIM, std::u16string(11, u'\u0430'), true, u"1", 0, 1},
        {PB_MEM_SIM, std::u16string(12, u'\u0430'), true, u"1", 0, 0x36},
        {PB_MEM_SIM_LIST_13, std::u16string(50, u'n'), true, u"1", 0, 1},
        {PB_MEM_SIM_LIST_13, std::u16string(51, u'n'), true, u"1", 0, 0x36},
        {PB_MEM_SIM_LIST_13, u"Ann", true, std::u16string(48, u'5'), 0, 1},
        {PB_MEM_SIM_LIST_13, u"Ann", true, std::u16string(49, u'5'), 0, 0x36},
        {PB_MEM_FDN, u"Ann", false, u"", 0, 0x3C},
        {PB_MEM_FDN, std::u16string(15, u'n'), false, u"", 0, 0x3C},
        {PB_MEM_SIM, u"Ann", false, u"", 0, 1},  // other lists: an empty number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size() * 1000 + c.number.size());
        sim.requests_clear();
        Record* r = Entry(c.memory, 1, &c.name, c.with_number ? &c.number : nullptr, c.group);
        mem->result = {r, 0x55};
        const OocWord answer = Ev(PB_PHYS_WRITE, ooc_ptr(r));
        if (c.status == 1) {
            EXPECT_EQ(answer, PB_PHYS_PENDING);
            EXPECT_EQ(sim.requests().size(), 1u);
            sim.release_all();
            EXPECT_EQ(Result().status, PB_STATUS_OK);
            EXPECT_EQ(WriteTexts(sim.requests().at(0)).number, c.with_number ? c.number : u"");
        } else {
            EXPECT_EQ(answer, PB_PHYS_DONE);
            EXPECT_TRUE(sim.requests().empty());
            EXPECT_EQ(Result().record, nullptr);
            EXPECT_EQ(Result().status, c.status);
        }
    }
    // No list information: no room for a name, nor for a group character.
    g_held = 0;
    const std::u16string empty;
    for (const std::u16string* name : {&empty, static_cast<const std::u16string*>(nullptr)}) {
        sim.requests_clear();
        const std::u16string number = u"1";
        EXPECT_EQ(Ev(PB_PHYS_WRITE, ooc_ptr(Entry(PB_MEM_SIM, 1, name, &number, 2))), PB_PHYS_DONE);
        EXPECT_EQ(Result().status, 0x36);
        EXPECT_TRUE(sim.requests().empty());
    }
}

TEST_F(SimPhys, ListLimitsFromTheServersInformation) {
    std::uint8_t big[4] = {10, 200, 0x00, 0x01};  // 256 digits
    std::copy(big, big + 4, g_adn);
    g_fdn[1] = 9;
    g_fdn[2] = 12;
    g_sdn[2] = 7;
    g_sdn[3] = 60;
    g_own[4] = 22;
    struct Row {
        std::uint8_t memory;
        std::uint16_t name, number;
    };
    const Row held[] = {{PB_MEM_SIM, 50, 48},         {PB_MEM_FDN, 9, 12},          {PB_MEM_SIM_LIST_0C, 7, 48},
                        {PB_MEM_SIM_LIST_13, 50, 48}, {PB_MEM_SIM_LIST_17, 22, 48}, {PB_MEM_PHONE, 0, 0}};
    for (const Row& r : held) {
        std::uint16_t n = 1, d = 1;
        pb_phys_sim_limits(r.memory, &n, &d);
        EXPECT_EQ(n, r.name) << int(r.memory);
        EXPECT_EQ(d, r.number) << int(r.memory);
    }
    g_held = 0;
    const Row none[] = {{PB_MEM_SIM, 0, 0},          {PB_MEM_FDN, 0, 0},          {PB_MEM_SIM_LIST_0C, 0, 0},
                        {PB_MEM_SIM_LIST_13, 50, 48}, {PB_MEM_SIM_LIST_17, 0, 0}};
    for (const Row& r : none) {
        std::uint16_t n = 1, d = 1;
        pb_phys_sim_limits(r.memory, &n, &d);
        EXPECT_EQ(n, r.name) << int(r.memory);
        EXPECT_EQ(d, r.number) << int(r.memory);
    }
}

TEST_F(SimPhys, NoPermanentMemoryAdministration) {
    Record* marker = New(PB_MEM_SIM, 1);
    std::uint8_t buffer[4] = {1, 2, 3, 4};
    std::uint32_t out = 77;
    const struct {
        std::uint16_t ev;
        OocWord a1, a2, a3;
    } untouched[] = {{PB_PHYS_DATA_READ, 6, 4, ooc_ptr(buffer)},
                     {PB_PHYS_FREE_GET, PB_MEM_SIM, ooc_ptr(&out), 0},
                     {PB_PHYS_RESERVED_GET, PB_MEM_SIM, ooc_ptr(&out), 0},
                     {PB_PHYS_CLEAR, PB_MEM_SIM, 0, 0}};
    for (const auto& e : untouched) {
        mem->result = {marker, 0x55};
        EXPECT_EQ(Ev(e.ev, e.a1, e.a2, e.a3), PB_PHYS_DONE) << e.ev;
        EXPECT_EQ(Result().record, marker);
        EXPECT_EQ(Result().status, 0x55);
    }
    EXPECT_EQ(out, 77u);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{1, 2, 3, 4}));
    mem->result = {marker, 0x55};
    EXPECT_EQ(Ev(PB_PHYS_DATA_WRITE, 6, 4, ooc_ptr(buffer)), PB_PHYS_DONE);
    EXPECT_EQ(Result().record, nullptr);
    EXPECT_EQ(Result().status, PB_STATUS_OK);
    EXPECT_EQ(ooc_method_find(mem, PB_PHYS_RESULT_SET), ooc_method_find(mem, 0x85A5));
    EXPECT_TRUE(sim.requests().empty());
}

}  // namespace
}  // namespace pb_physmem_sim_test
