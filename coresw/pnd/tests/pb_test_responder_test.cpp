// The tests' phonebook on resource 0x03 in a phone task, asked by a client
// of another task: the answers its clients' harness tests do not show (the
// name of a number, the caller lookup, the speed-dial and listed entries,
// the mailbox numbers read, written and not served, the memory in use) and
// the call register entries it records.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "kmf_msg.h"
#include "pb_test_responder.h"
#include "server_scenario.h"
#include "zn.h"

namespace pb_test_responder_test {
namespace {

using srvt::Bytes;
using srvt::kClient;

// Each test hands srvt::run a Prepare step, which routes the phonebook object into the server task
// and creates the responder, and a body that acts as the client. A body sets the responder's
// tables by direct calls, builds a request with the KMF message functions and passes it to Ask,
// which returns the raw answer. Elements, Find, TextAt and Status then take that answer apart by
// byte offsets. An answer has four header bytes, so an index written 4 + n is byte n of its first
// sub-block. Settings last across the requests of a body, so the order of the steps matters.
const CM_StartEntry kStart[] = {{0, 0, nullptr}};

// The phonebook's fixed name gives resource 3 to object 0x45: the
// scenario's routes with 0x45 in the server task.
void Prepare() {
    // The table is static so that the pointer given to zn_object_table_use stays valid after
    // Prepare returns.
    static const std::array<std::uint8_t, 128> table = [] {
        std::array<std::uint8_t, 128> t{};
        // Objects not assigned below stay without a task. The single assignments come after the
        // two ranges, so they would win if an object number fell in both.
        t.fill(ZN_TASK_NONE);
        t[fwt::kCmX] = fwt::kTaskX;
        t[fwt::kCmY] = fwt::kTaskY;
        for (int o = 0x20; o < 0x30; ++o) t[o] = fwt::kTaskX;
        for (int o = 0x30; o < 0x40; ++o) t[o] = fwt::kTaskY;
        t[srvt::kNetwork] = fwt::kTaskY;
        t[srvt::kMonitor] = fwt::kTaskY;
        t[srvt::kMtc] = fwt::kTaskY;
        t[PB_SERVER_OBJECT] = fwt::kTaskX;
        return t;
    }();
    zn_object_table_use(table.data(), static_cast<std::uint16_t>(table.size()));
    // A failed ASSERT returns from Prepare only, which is why the function has to be void.
    ASSERT_NE(pb_test_responder_create(PB_SERVER_OBJECT), nullptr);
}

// Writes in host byte order while Get16 puts the low byte first, so the two agree on a
// little-endian host.
void Put16(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, 2); }
// at() checks the bounds, so an answer that is too short throws instead of being read past its
// end.
std::uint16_t Get16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b.at(at) | b.at(at + 1) << 8); }

// Takes over the node: it is freed whether or not the build worked, so a caller must not touch it
// afterwards. The built message is copied out and released here, and a failed build gives an empty
// result next to the failed expectation.
Bytes Built(kmf_msg_node* msg) {
    std::uint8_t* p = nullptr;
    EXPECT_TRUE(kmf_msg_build(msg, &p));
    kmf_msg_node_free(msg);
    if (!p) return {};
    Bytes b(p, p + kmf_payload_available(p));
    CM_KMFMes_Free(p);
    return b;
}

// A text field sub-block: the text from byte 6 (a number: byte 5 its type,
// the text from byte 10), its byte length before it.
kmf_sb_node* Text(std::uint8_t type, const std::u16string& text, std::uint8_t number_type = 0) {
    kmf_sb_node* sb = kmf_sb_new(type);
    std::uint8_t* b = kmf_sb_bytes(sb);
    const std::size_t at = type == PB_FT_NUMBER ? 10 : 6;
    b[4] = 1;
    if (type == PB_FT_NUMBER) b[5] = number_type;
    std::memcpy(b + at, text.data(), text.size() * 2);
    // The length counts two bytes more than the text: "Anna" gives 10 at byte 5, the number
    // "0401234" gives 16 at byte 9. It is a single byte, so 126 characters (254) are the most it
    // can express.
    b[at - 1] = static_cast<std::uint8_t>(2 * text.size() + 2);
    return sb;
}

// The transaction id in header byte 0 comes back in byte 0 of the answer. The caller still has to
// pass the node to Built, which frees it.
kmf_msg_node* Read(std::uint8_t tid) {
    kmf_msg_node* m = kmf_msg_node_new(PB_READ_REQ);
    m->header[0] = tid;
    return m;
}

Bytes ReadNumber(std::uint8_t tid, const std::u16string& number) {
    kmf_msg_node* m = Read(tid);
    kmf_sb_append(m, Text(PB_FT_NUMBER, number));
    return Built(m);
}

// The element sub-blocks of an answer's first record: {id, offset}.
struct Element {
    std::uint8_t id;
    std::size_t at;
};
// Walks the record by the element count in its byte 15 and the 16-bit length at bytes 2 and 3 of
// each element. An answer whose first sub-block is no record, such as a status, gives an empty
// list, so the callers check the size before they index.
std::vector<Element> Elements(const Bytes& a) {
    std::vector<Element> out;
    if (a.size() < 4 + KMF_SEQ_SIZE || a[4] != PB_SB_RECORD) return out;
    const std::uint8_t count = a[4 + 15];
    std::size_t at = 4 + KMF_SEQ_SIZE;
    for (std::uint8_t i = 0; i < count && at + 4 <= a.size(); ++i) {
        out.push_back({a[at], at});
        const std::uint16_t l = Get16(a, at + 2);
        // A length below the element's own four-byte head cannot be right, and a zero would list
        // the same element again until the count ran out.
        if (l < 4) break;
        at += l;
    }
    return out;
}

// The pointer refers into the vector passed in and is valid only until that vector is assigned
// again. With several elements of one id the first is returned.
const Element* Find(const std::vector<Element>& e, std::uint8_t id) {
    for (const Element& x : e)
        if (x.id == id) return &x;
    return nullptr;
}

// Reads up to the terminating zero character or the end of the answer; the sub-block's length byte
// is not consulted.
std::u16string TextAt(const Bytes& a, const Element& e) {
    std::u16string s;
    for (std::size_t i = e.at + (e.id == PB_FT_NUMBER ? 10 : 6); i + 1 < a.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(a[i] | a[i + 1] << 8);
        if (!c) break;
        s += c;
    }
    return s;
}

// The status of a failure answer {tid, id, 0, 1, PB_SB_STATUS ...}: 0 when
// it is not one.
std::uint8_t Status(const Bytes& a) { return a.size() >= 9 && a[3] == 1 && a[4] == PB_SB_STATUS ? a[8] : 0; }

// Takes the next message to the client as the answer, so requests go strictly one after another.
// An extra message to the client would be mistaken for the answer to the following request.
Bytes Ask(const Bytes& request) {
    srvt::send(PB_RESOURCE, request);
    return srvt::next_to(kClient).bytes;
}

void NamesAndCallers() {
    PbTestNameEntry anna;
    anna.number = u"0401234";
    anna.name = u"Anna";
    anna.location = 3;
    anna.data8 = 1;
    anna.data9 = 2;
    anna.data10 = 0x1234;
    pb_test_responder_names({anna});

    Bytes a = Ask(ReadNumber(0x11, u"0401234"));
    // Guards the plain indexing below, which reaches up to byte 15 of the answer.
    ASSERT_GE(a.size(), 20u);
    EXPECT_EQ(a[0], 0x11);
    EXPECT_EQ(a[1], PB_READ_RESP);
    EXPECT_EQ(a[4 + 5], PB_MEM_CONTACTS);
    EXPECT_EQ(Get16(a, 4 + 6), 3);
    EXPECT_EQ(a[4 + 8], 1);
    EXPECT_EQ(a[4 + 9], 2);
    EXPECT_EQ(Get16(a, 4 + 10), 0x1234);
    auto e = Elements(a);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].id, PB_FT_NAME);
    EXPECT_EQ(TextAt(a, e[0]), u"Anna");
    // A number only starting so is not the entry's: the read answer set
    // (by default the not-found status).
    EXPECT_EQ(Status(Ask(ReadNumber(0x12, u"040123"))), PB_STATUS_NOT_FOUND);

    PbTestCallerEntry bert;
    bert.keys[0] = 4;
    bert.keys[1] = 5;
    bert.keys[2] = 6;
    bert.name = u"Bert";
    bert.tone_id = 7;
    bert.tone_file = 0x11223344;
    bert.tone_type = 2;
    bert.picture_flag = true;
    bert.width = 8;
    bert.height = 2;
    bert.bits = {0xAA, 0x55};
    pb_test_responder_callers({bert});
    // Keys 5 and 6 are fixed to those of the entry, so each failing lookup further down differs
    // from the good one in a single byte: the first key or the caller mark. The name sub-block
    // carries keys here, not text.
    const auto lookup = [](std::uint8_t tid, std::uint8_t k0, std::uint8_t by) {
        kmf_msg_node* m = Read(tid);
        kmf_sb_node* name = kmf_sb_new(PB_FT_NAME);
        std::uint8_t* b = kmf_sb_bytes(name);
        b[6] = k0;
        b[7] = 5;
        b[8] = 6;
        b[9] = by;
        kmf_sb_append(m, name);
        return Built(m);
    };
    a = Ask(lookup(0x13, 4, PB_LOOKUP_CALLER));
    e = Elements(a);
    // One element for each property the entry has: name, tone id, tone file, picture flag and
    // picture.
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(a[4 + 5], PB_MEM_CONTACTS);
    EXPECT_EQ(TextAt(a, *Find(e, PB_FT_NAME)), u"Bert");
    ASSERT_NE(Find(e, PB_SB_TONE_ID), nullptr);
    EXPECT_EQ(Get16(a, Find(e, PB_SB_TONE_ID)->at + 4), 7);
    const Element* file = Find(e, PB_SB_PERSONAL_TONE);
    ASSERT_NE(file, nullptr);
    // The file id is stored low half first: 0x3344 | 0x1122 << 16 gives 0x11223344.
    EXPECT_EQ(Get16(a, file->at + 4) | Get16(a, file->at + 6) << 16, 0x11223344);
    EXPECT_EQ(Get16(a, file->at + 8), 2);
    ASSERT_NE(Find(e, PB_SB_PICTURE_FLAG), nullptr);
    EXPECT_EQ(a[Find(e, PB_SB_PICTURE_FLAG)->at + 4], 1);
    const Element* picture = Find(e, PB_SB_PICTURE);
    ASSERT_NE(picture, nullptr);
    // The length covers width, height and the rows: 8 x 2 pixels at one bit each are 2 bytes, and
    // 2 more for the dimensions make 4.
    EXPECT_EQ(Get16(a, picture->at + 8), 4);
    EXPECT_EQ(Bytes(a.begin() + picture->at + 10, a.begin() + picture->at + 14), (Bytes{8, 2, 0xAA, 0x55}));
    // Other keys, or the same keys without the caller mark: not a caller.
    EXPECT_EQ(Status(Ask(lookup(0x14, 9, PB_LOOKUP_CALLER))), PB_STATUS_NOT_FOUND);
    EXPECT_EQ(Status(Ask(lookup(0x15, 4, 0))), PB_STATUS_NOT_FOUND);
}

TEST(PbTestResponder, NameOfANumberAndTheCallerLookup) { EXPECT_EQ(srvt::run(kStart, NamesAndCallers, Prepare), 0); }

// Bytes 6 and 7 are left unnamed because they mean memory and list for the listed entries, but
// memory and field for the mailbox numbers.
Bytes ReadAt(std::uint8_t tid, std::uint8_t byte6, std::uint8_t byte7, std::uint16_t location) {
    kmf_msg_node* m = Read(tid);
    m->header[6] = byte6;
    m->header[7] = byte7;
    Put16(m->header + 12, location);
    return Built(m);
}

void ListedEntries() {
    PbTestListEntry two;
    two.location = 2;
    two.numbers = {{3, 0x91, u"+35840"}};
    two.refers = true;
    two.ref_memory = PB_MEM_CONTACTS;
    two.ref_location = 17;
    two.ref_list = 1;
    two.ref_number_id = 3;
    PbTestListEntry busy;
    busy.location = 4;
    // An entry with a status has no record in its answer; this value must come back unchanged in
    // byte 8.
    busy.status = 0x21;
    pb_test_responder_list_entries({two, busy});

    Bytes a = Ask(ReadAt(0x21, PB_LISTED_SPEED_DIAL, PB_LIST_SPEED_DIAL, 2));
    EXPECT_EQ(a[4 + 5], PB_LISTED_SPEED_DIAL);
    EXPECT_EQ(Get16(a, 4 + 6), 2);
    auto e = Elements(a);
    // No name was set, so the record holds just the number and the reference.
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].id, PB_FT_NUMBER);
    EXPECT_EQ(a[e[0].at + 4], 3);
    EXPECT_EQ(a[e[0].at + 5], 0x91);
    EXPECT_EQ(TextAt(a, e[0]), u"+35840");
    ASSERT_EQ(e[1].id, PB_SB_SPEED_DIAL_REF);
    EXPECT_EQ(a[e[1].at + 5], PB_MEM_CONTACTS);
    EXPECT_EQ(Get16(a, e[1].at + 6), 17);
    EXPECT_EQ(a[e[1].at + 12], 1);
    EXPECT_EQ(a[e[1].at + 14], 3);
    EXPECT_EQ(Status(Ask(ReadAt(0x22, PB_LISTED_SPEED_DIAL, PB_LIST_SPEED_DIAL, 4))), 0x21);
    // This has to be asked before the entry for location 3 is added below, as the same location
    // then answers with a number.
    EXPECT_EQ(Status(Ask(ReadAt(0x23, PB_LISTED_SPEED_DIAL, PB_LIST_SPEED_DIAL, 3))), PB_STATUS_EMPTY);

    // A number stored meanwhile replaces the listed entry; the referred
    // entry is read by its own memory, list and location.
    PbTestListEntry three;
    three.location = 3;
    three.numbers = {{1, 0, u"555"}};
    pb_test_responder_list_entry_set(three);
    PbTestListEntry referred;
    // Memory, list and location are those that the entry at location 2 refers to, so the last read
    // is the second step a client takes after reading a speed-dial key.
    referred.memory = PB_MEM_CONTACTS;
    referred.list = 1;
    referred.location = 17;
    referred.name = u"Cecil";
    pb_test_responder_list_entry_set(referred);
    a = Ask(ReadAt(0x24, PB_LISTED_SPEED_DIAL, PB_LIST_SPEED_DIAL, 3));
    e = Elements(a);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(TextAt(a, e[0]), u"555");
    a = Ask(ReadAt(0x25, PB_MEM_CONTACTS, 1, 17));
    e = Elements(a);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(TextAt(a, e[0]), u"Cecil");
}

TEST(PbTestResponder, SpeedDialAndListedEntries) { EXPECT_EQ(srvt::run(kStart, ListedEntries, Prepare), 0); }

// A mailbox write: the record names the mailbox numbers' logical memory.
Bytes WriteMailbox(std::uint8_t tid, std::uint8_t memory, std::uint16_t location, const std::u16string& number) {
    kmf_msg_node* m = kmf_msg_node_new(PB_WRITE_REQ);
    m->header[0] = tid;
    kmf_sb_node* seq = kmf_sb_seq_new();
    // The tests pass a PB_FIELD_ value here, whereas a mailbox read carries the PB_MAILBOX_ memory
    // in header byte 6 and the field in byte 7.
    kmf_sb_bytes(seq)[5] = memory;
    Put16(kmf_sb_bytes(seq) + 6, location);
    kmf_sb_seq_append(seq, Text(PB_FT_NUMBER, number));
    kmf_sb_append(m, seq);
    return Built(m);
}

void Mailboxes() {
    // Memory and location keep their defaults: the phone's mailbox memory, location 1.
    PbTestMailboxEntry phone;
    phone.number = u"+358401";
    PbTestMailboxEntry sim;
    sim.memory = PB_MAILBOX_SIM;
    sim.location = 2;
    sim.status = 0x26;
    pb_test_responder_mailboxes({phone, sim});

    Bytes a = Ask(ReadAt(0x31, PB_MAILBOX_PHONE, PB_FIELD_PHONE_MAILBOX, 1));
    EXPECT_EQ(a[4 + 5], PB_MAILBOX_PHONE);
    auto e = Elements(a);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(TextAt(a, e[0]), u"+358401");
    EXPECT_EQ(Status(Ask(ReadAt(0x32, PB_MAILBOX_SIM, PB_FIELD_SIM_MAILBOX, 2))), 0x26);
    // The table has the SIM's location 2 only, so location 1 is unknown until the write below adds
    // it.
    EXPECT_EQ(Status(Ask(ReadAt(0x33, PB_MAILBOX_SIM, PB_FIELD_SIM_MAILBOX, 1))), PB_STATUS_NOT_FOUND);
    // The phone's field with the SIM's memory is no mailbox read.
    EXPECT_EQ(Status(Ask(ReadAt(0x34, PB_MAILBOX_SIM, PB_FIELD_PHONE_MAILBOX, 1))), PB_STATUS_NOT_FOUND);

    // Written: the record reference, and the number kept.
    a = Ask(WriteMailbox(0x35, PB_FIELD_SIM_MAILBOX, 1, u"777"));
    EXPECT_EQ(a[1], PB_WRITE_RESP);
    ASSERT_GE(a.size(), 20u);
    EXPECT_EQ(a[4], PB_SB_RECORD_REF);
    EXPECT_EQ(Get16(a, 4 + 6), 1);
    auto kept = pb_test_responder_mailboxes_get();
    // The two entries set at the start and the new one, which is appended: the SIM's location 1
    // did not exist, so nothing was replaced.
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[2].memory, PB_MAILBOX_SIM);
    EXPECT_EQ(kept[2].number, u"777");
    // A failing write keeps nothing.
    pb_test_responder_write_answer(PB_SB_WRITE_FAILED);
    a = Ask(WriteMailbox(0x36, PB_FIELD_PHONE_MAILBOX, 1, u"888"));
    EXPECT_EQ(a.at(4), PB_SB_WRITE_FAILED);
    // The write named the phone's location 1, which is entry 0; a number stored in spite of the
    // failure would show here as 888.
    EXPECT_EQ(pb_test_responder_mailboxes_get()[0].number, u"+358401");

    // Not served: the indication in place of every mailbox answer.
    pb_test_responder_mailboxes({phone}, true);
    // The indication is two bytes long, without sub-blocks, so the whole message is compared.
    EXPECT_EQ(Ask(ReadAt(0x37, PB_MAILBOX_PHONE, PB_FIELD_PHONE_MAILBOX, 1)), (Bytes{0x37, PB_NOT_SERVED_IND}));
    EXPECT_EQ(Ask(WriteMailbox(0x38, PB_FIELD_PHONE_MAILBOX, 1, u"9")),
              (Bytes{0x38, PB_NOT_SERVED_IND}));
    // Transaction ids 0x31 to 0x38 make eight: failed and unserved requests are recorded like the
    // answered ones.
    EXPECT_EQ(pb_test_responder_requests().size(), 8u);
}

TEST(PbTestResponder, MailboxNumbersReadWrittenAndNotServed) { EXPECT_EQ(srvt::run(kStart, Mailboxes, Prepare), 0); }

void MemoryInUseAndRegister() {
    // Differs from the default of 1, so the answer proves that the setting was used.
    pb_test_responder_memory_in_use(6);
    kmf_msg_node* q = kmf_msg_node_new(PB_STATUS_REQ);
    q->header[0] = 0x41;
    q->header[2] = PB_QUERY_MEMORY_IN_USE;
    Bytes a = Ask(Built(q));
    ASSERT_GE(a.size(), 9u);
    EXPECT_EQ(a[1], PB_STATUS_RESP);
    EXPECT_EQ(a[4], PB_SB_MEMORY_IN_USE);
    EXPECT_EQ(a[8], 6);

    // A call register entry (the record's memory byte the register kind).
    kmf_msg_node* m = kmf_msg_node_new(PB_WRITE_REQ);
    m->header[0] = 0x42;
    kmf_sb_node* seq = kmf_sb_seq_new();
    kmf_sb_bytes(seq)[5] = 2;
    // In a register entry these bytes are the record's 16-bit field, not a location.
    Put16(kmf_sb_bytes(seq) + 6, 0x0102);
    kmf_sb_seq_append(seq, Text(PB_FT_NUMBER, u"0501", 0x81));
    kmf_sb_seq_append(seq, Text(PB_FT_NAME, u"Dora"));
    kmf_sb_node* when = kmf_sb_new(19);
    // Seven rising values, 20 to 26, fill bytes 4 to 10, so a shifted or shortened copy would be
    // noticed.
    for (int i = 0; i < 7; ++i) kmf_sb_bytes(when)[4 + i] = static_cast<std::uint8_t>(20 + i);
    kmf_sb_seq_append(seq, when);
    kmf_sb_append(m, seq);
    a = Ask(Built(m));
    EXPECT_EQ(a[1], PB_WRITE_RESP);
    const auto entries = pb_test_responder_register_entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, 2);
    EXPECT_EQ(entries[0].field, 0x0102);
    EXPECT_EQ(entries[0].number, u"0501");
    EXPECT_EQ(entries[0].number_type, 0x81);
    EXPECT_TRUE(entries[0].named);
    EXPECT_EQ(entries[0].name, u"Dora");
    EXPECT_EQ(entries[0].date_time, (std::vector<std::uint8_t>{20, 21, 22, 23, 24, 25, 26}));
    // Checked last because it drops the records that the expectations above read.
    pb_test_responder_reset();
    EXPECT_TRUE(pb_test_responder_register_entries().empty());
    EXPECT_TRUE(pb_test_responder_requests().empty());
}

TEST(PbTestResponder, MemoryInUseAndCallRegisterEntries) {
    EXPECT_EQ(srvt::run(kStart, MemoryInUseAndRegister, Prepare), 0);
}

}  // namespace
}  // namespace pb_test_responder_test
