// The security messages of resource 8 byte by byte: every message packed
// from a record and unpacked again, payloads cut short, the edge cases of
// the messages, the UCS-2 byte-order operations (big-endian means the high
// byte first in memory, whatever the host's order) and the SIM phonebook
// entry body.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kmf_msg.h"
#include "os_mem_ready.h"
#include "sec_msg.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Fixture that calls os_mem_ready_once before each test, because nearly every test allocates
// message payloads. The two aliases below are the same class; they exist so that the UCS-2 and
// phonebook tests are reported and can be filtered under suite names of their own.
class SecMsg : public ::testing::Test {
protected:
    void SetUp() override { os_mem_ready_once(); }
};
using SecMsgUstr = SecMsg;
using SimPbEntryBody = SecMsg;

// The payload of a packed message, freed.
Bytes Take(std::uint8_t* m) {
    // A pack that returns null becomes an empty vector, so the comparison in the caller fails with
    // a readable difference instead of reading through null.
    if (!m) return {};
    // The size comes from the message itself, not from the expected bytes, so comparing the result
    // also checks the length the pack gave its message. The bytes are copied before the free; the
    // pointer must not be used after Take.
    Bytes b(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return b;
}

// A received payload of exactly these bytes (the caller frees it).
std::uint8_t* Payload(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    // An empty vector may have a null data(), which memcpy must not be given even for zero bytes.
    if (!b.empty()) std::memcpy(m, b.data(), b.size());
    return m;
}

// Bytes from..to, counting up.
Bytes Run(std::uint8_t from, std::uint8_t to) {
    Bytes b;
    // Both ends are included: Run(0x42, 0x4E) gives 13 bytes. The counter is wider than a byte so
    // that the loop also ends when to is 0xFF.
    for (unsigned v = from; v <= to; ++v) b.push_back(static_cast<std::uint8_t>(v));
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// One message: its pack and unpack over a record of raw bytes.
struct Message {
    // Shown through SCOPED_TRACE, since all messages share the same assertions and a failure would
    // not otherwise tell which one it was.
    const char* name;
    std::uint8_t id;
    // The id is an argument of its own because the pack writes this one and ignores the id byte in
    // the record.
    std::function<std::uint8_t*(std::uint8_t id, const std::uint8_t* record)> pack;
    std::function<bool(const std::uint8_t* payload, std::uint8_t* record)> unpack;
    Bytes wire;  // packed from a record whose byte i is 0x40 + i
    // How many leading bytes the unpack writes into the record. It can be less than the wire size:
    // a 4-byte message whose last byte is a cleared filler has 3 here.
    std::size_t unpacked;
};

// Turns a typed pack function into one over raw bytes, so that all messages fit one table. The
// bytes are copied into a real R rather than cast, which keeps alignment and aliasing right; the
// caller must supply at least sizeof(R) bytes. Null is passed on as null so that the function's
// own handling of it is tested.
template <typename R>
std::function<std::uint8_t*(std::uint8_t, const std::uint8_t*)> P(std::uint8_t* (*f)(std::uint8_t, const R*)) {
    return [f](std::uint8_t id, const std::uint8_t* r) -> std::uint8_t* {
        if (!r) return f(id, nullptr);
        R record;
        std::memcpy(&record, r, sizeof record);
        return f(id, &record);
    };
}
// The counterpart for unpack functions. The caller's bytes are copied in first and the whole
// record is copied back whatever the result, so bytes the function leaves alone keep their old
// value, and a refused payload that still changed the record would show.
template <typename R>
std::function<bool(const std::uint8_t*, std::uint8_t*)> U(bool (*f)(const std::uint8_t*, R*)) {
    return [f](const std::uint8_t* p, std::uint8_t* r) {
        R record;
        std::memcpy(&record, r, sizeof record);
        const bool taken = f(p, &record);
        std::memcpy(r, &record, sizeof record);
        return taken;
    };
}

// Record byte i is 0x40 + i, so every byte the pack copies shows where it
// came from, and every 0 one that it was cleared.
const std::vector<Message>& Messages() {
    // Built once, on the first call. Reading a row: for SEC_EVENT_IND, byte 0 is the record's
    // 0x40, byte 1 is the id 0x10 in place of the record's 0x41, bytes 2 to 6 are copied as 0x42
    // to 0x46 and byte 7 is cleared; the unpack then delivers 7 of the 8 bytes. Where a request
    // has a Run of 0x42 to 0x58, that is 23 bytes after the 2 of the header, 25 in all.
    static const std::vector<Message> messages = {
        {"SEC_CODE_STATE_REQ", 0x01, P(sec_msg_code_pack), U(sec_code_state_req_unpack), Cat({{0x40, 0x01}, Run(0x42, 0x4E)}), 15},
        {"SEC_CODE_STATE_DONE_RESP", 0x02, P(sec_code_state_done_resp_pack), U(sec_code_state_done_resp_unpack), {0x40, 0x02, 0x42, 0}, 3},
        {"SEC_CODE_STATE_ERROR_RESP", 0x03, P(sec_code_state_error_resp_pack), U(sec_code_state_error_resp_unpack), {0x40, 0x03, 0x42, 0}, 3},
        {"SEC_CODE_CHANGE_REQ", 0x04, P(sec_code_change_req_pack), U(sec_code_change_req_unpack), Cat({{0x40, 0x04}, Run(0x42, 0x58)}), 25},
        {"SEC_CODE_CHANGE_DONE_RESP", 0x05, P(sec_code_change_done_resp_pack), U(sec_code_change_done_resp_unpack), {0x40, 0x05, 0, 0}, 2},
        {"SEC_CODE_CHANGE_ERROR_RESP", 0x06, P(sec_code_change_error_resp_pack), U(sec_code_change_error_resp_unpack), {0x40, 0x06, 0x42, 0}, 3},
        {"SEC_CODE_VERIFY_REQ", 0x07, P(sec_code_verify_req_pack), U(sec_code_verify_req_unpack), Cat({{0x40, 0x07}, Run(0x42, 0x58)}), 25},
        {"SEC_CODE_VERIFY_DONE_RESP", 0x08, P(sec_code_verify_done_resp_pack), U(sec_code_verify_done_resp_unpack), {0x40, 0x08, 0, 0}, 2},
        {"SEC_CODE_VERIFY_ERROR_RESP", 0x09, P(sec_code_verify_error_resp_pack), U(sec_code_verify_error_resp_unpack), {0x40, 0x09, 0x42, 0}, 3},
        {"SEC_CODE_GET_REQ", 0x0A, P(sec_code_get_req_pack), U(sec_code_get_req_unpack), {0x40, 0x0A, 0x42, 0}, 3},
        {"SEC_CODE_GET_DONE_RESP", 0x0B, P(sec_code_get_done_resp_pack), U(sec_code_get_done_resp_unpack), {0x40, 0x0B, 0, 0}, 2},
        {"SEC_CODE_GET_ERROR_RESP", 0x0C, P(sec_code_get_error_resp_pack), U(sec_code_get_error_resp_unpack), {0x40, 0x0C, 0x42, 0}, 3},
        {"SEC_CODE_GET_CANCEL_REQ", 0x0D, P(sec_code_get_cancel_req_pack), U(sec_code_get_cancel_req_unpack), {0x40, 0x0D, 0x42, 0x43}, 4},
        {"SEC_CODE_GET_CANCEL_DONE_RESP", 0x0E, P(sec_code_get_cancel_done_resp_pack), U(sec_code_get_cancel_done_resp_unpack), {0x40, 0x0E, 0, 0}, 2},
        {"SEC_CODE_GET_CANCEL_ERROR_RESP", 0x0F, P(sec_code_get_cancel_error_resp_pack), U(sec_code_get_cancel_error_resp_unpack), {0x40, 0x0F, 0x42, 0}, 3},
        {"SEC_EVENT_IND", 0x10, P(sec_event_ind_pack), U(sec_msg_unpack7), {0x40, 0x10, 0x42, 0x43, 0x44, 0x45, 0x46, 0}, 7},
        {"SEC_STATE_REQ", 0x11, P(sec_msg_short_pack), U(sec_state_req_unpack), {0x40, 0x11, 0x42, 0}, 3},
        {"SEC_STATE_INFO_RESP", 0x12, P(sec_state_info_resp_pack), U(sec_msg_unpack5), {0x40, 0x12, 0x42, 0x43, 0x44, 0, 0, 0}, 5},
    };
    return messages;
}

// 32 bytes, 0x40 to 0x5F. P and U copy a whole record from or to such a buffer, so it must stay at
// least as large as the largest record; the longest message here takes 25 bytes.
Bytes Record() { return Run(0x40, 0x40 + 31); }

TEST_F(SecMsg, EveryMessagePacksItsBytesAndUnpacksThemAgain) {
    // Guards against a row being dropped from or added to the table unnoticed; a new message needs
    // this count changed as well.
    ASSERT_EQ(Messages().size(), 18u);
    for (const Message& m : Messages()) {
        SCOPED_TRACE(m.name);
        const Bytes record = Record();
        const Bytes wire = Take(m.pack(m.id, record.data()));
        EXPECT_EQ(wire, m.wire);
        EXPECT_EQ(sec_msg_length(m.id), m.wire.size());

        // Unpacked into a record of 0xEE: the first bytes are the message's,
        // the others stay.
        std::uint8_t* p = Payload(wire);
        // 0xEE occurs neither in the record's 0x40 to 0x5F nor among the ids, so a byte that was
        // not written can be told from one that was.
        Bytes out(32, 0xEE);
        ASSERT_TRUE(m.unpack(p, out.data()));
        CM_KMFMes_Free(p);
        // For a 4-byte message with 3 bytes unpacked, out[3] must still be 0xEE although wire[3]
        // is 0. The second pack below therefore starts from 0xEE in that place and must clear it
        // again to give the same wire bytes.
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(out[i], i < m.unpacked ? wire[i] : 0xEE) << "byte " << i;

        // Packed again from what was unpacked: the same message.
        EXPECT_EQ(Take(m.pack(m.id, out.data())), wire);
        EXPECT_EQ(m.pack(m.id, nullptr), nullptr) << "no record";
    }
}

TEST_F(SecMsg, PayloadsShorterThanTheirMessageFillNothing) {
    for (const Message& m : Messages()) {
        SCOPED_TRACE(m.name);
        const std::size_t length = m.wire.size();
        // The allocated size and the length in the header are varied separately, because the
        // unpack has to respect both. For a 4-byte message, a block of 3 claiming 4 is refused,
        // and so is a block of 12 claiming 3: the smaller of the two decides.
        const struct {
            const char* what;
            std::size_t block;  // bytes allocated
            std::size_t claimed;  // the header's length
            bool taken;
        } cases[] = {
            {"its length", length, length, true},
            {"one byte longer", length + 1, length + 1, true},
            {"one byte short", length - 1, length - 1, false},
            {"the header only", 2, 2, false},
            {"empty", 0, 0, false},
            {"a header claiming more than its block", length - 1, length, false},
            {"a block going on past its header", length + 8, length - 1, false},
        };
        for (const auto& c : cases) {
            Bytes bytes = m.wire;
            // Cuts the message short or pads it with 0x77, a value that no valid byte of these
            // messages has, so padding cannot pass for content.
            bytes.resize(c.block, 0x77);
            std::uint8_t* p = Payload(bytes);
            // Payload has set the length to the block's size; this replaces it with the claimed
            // one and leaves the allocation as it is.
            CM_KMFMes_SetLength(p, static_cast<std::uint16_t>(c.claimed));
            Bytes out(32, 0xEE);
            EXPECT_EQ(m.unpack(p, out.data()), c.taken) << c.what;
            // An accepted payload must deliver the message's leading bytes; a refused one must
            // leave the record wholly unchanged, not partly filled.
            if (c.taken) EXPECT_TRUE(std::equal(out.begin(), out.begin() + m.unpacked, m.wire.begin())) << c.what;
            else EXPECT_EQ(out, Bytes(32, 0xEE)) << c.what;
            CM_KMFMes_Free(p);
        }
        Bytes out(32, 0xEE);
        EXPECT_FALSE(m.unpack(nullptr, out.data())) << "no payload";
        EXPECT_EQ(out, Bytes(32, 0xEE));
    }
    // A complete 8-byte SEC_EVENT_IND, so the missing record is the only reason left for the
    // unpack to refuse.
    std::uint8_t* p = Payload({0, 0x10, 1, 99, 99, 18, 0, 0});
    EXPECT_FALSE(sec_msg_unpack7(p, nullptr)) << "no record";
    CM_KMFMes_Free(p);
}

TEST_F(SecMsg, EdgeCases) {
    const struct {
        const char* what;
        // Each case builds its own record or payload, runs one function and returns the resulting
        // bytes, so that packs and unpacks can be compared in the same loop.
        std::function<Bytes()> run;
        Bytes expected;
    } cases[] = {
        {"SEC_CODE_CHANGE_DONE_RESP from a record with bytes 2 and 3 set: both 0",
         [] {
             const sec_resp r{7, 0, 0x33, 0x44};
             return Take(sec_code_change_done_resp_pack(SEC_CODE_CHANGE_DONE_RESP, &r));
         },
         {7, 0x05, 0, 0}},
        {"sec_msg_unpack7 delivers bytes 0 to 6, byte 7 of the record stays",
         [] {
             // Byte 7 of the payload is 0x5A and the record is filled with 0xEE, so the last byte
             // tells three outcomes apart: 0xEE is left alone, 0x5A would be copied and 0 would be
             // cleared.
             std::uint8_t* p = Payload({0, 0x10, SEC_EVENT_STARTED, 99, 99, 18, 2, 0x5A});
             sec_event_ind e;
             std::memset(&e, 0xEE, sizeof e);
             sec_msg_unpack7(p, &e);
             CM_KMFMes_Free(p);
             // Views the whole record as bytes. This relies on transaction being its first member
             // and one byte wide.
             return Bytes(&e.transaction, &e.transaction + sizeof e);
         },
         {0, 0x10, 5, 99, 99, 18, 2, 0xEE}},
        {"sec_msg_unpack5 delivers bytes 0 to 4 of SEC_STATE_INFO_RESP",
         [] {
             std::uint8_t* p = Payload({0x21, 0x12, 5, 18, 3, 0x55, 0x66, 0x77});
             sec_state_info_resp s;
             std::memset(&s, 0xEE, sizeof s);
             sec_msg_unpack5(p, &s);
             CM_KMFMes_Free(p);
             return Bytes(&s.transaction, &s.transaction + sizeof s);
         },
         {0x21, 0x12, 5, 18, 3, 0xEE, 0xEE, 0xEE}},
        {"a pack writes the id it is given, not the record's",
         [] {
             // The record holds another message's id and 0x66 in byte 3; the result must show the
             // id 0x11 from the argument and a cleared byte 3.
             const sec_state_req r{0x31, SEC_CODE_GET_REQ, 31, 0x66};
             return Take(sec_msg_short_pack(SEC_STATE_REQ, &r));
         },
         {0x31, 0x11, 31, 0}},
        {"a code of 10 digits fills its field with its terminator",
         [] {
             sec_code_pair_req r{};
             r.transaction = 2;
             r.code_type = SEC_CODE_SECURITY;
             // 11 bytes are the 10 digits and the terminator, which is the whole field. With 3
             // bytes in front and two such fields, the message comes to 25 bytes.
             std::memcpy(r.code, "1234567890", 11);
             std::memcpy(r.new_code, "12345", 6);
             return Take(sec_code_change_req_pack(SEC_CODE_CHANGE_REQ, &r));
         },
         Cat({{2, 0x04, 1}, Bytes{'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 0},
              Bytes{'1', '2', '3', '4', '5', 0, 0, 0, 0, 0, 0}})},
        {"the bytes after a code's terminator travel as they are",
         [] {
             // The pack copies the whole 11-byte field and does not stop at the terminator, so 'x'
             // and 'y' arrive. A sender that does not want leftovers on the wire has to clear the
             // field itself.
             sec_code_state_req r{3, 0, SEC_CODE_PIN, 1, {'1', '2', '3', '4', 0, 'x', 'y', 0, 0, 0, 0}};
             return Take(sec_msg_code_pack(SEC_CODE_STATE_REQ, &r));
         },
         {3, 0x01, 2, 1, '1', '2', '3', '4', 0, 'x', 'y', 0, 0, 0, 0}},
        {"SEC_CODE_GET_CANCEL_REQ carries the cause for the cancelled query",
         [] {
             const sec_code_get_req r{4, 0, SEC_CODE_PIN2, 26};
             return Take(sec_code_get_cancel_req_pack(SEC_CODE_GET_CANCEL_REQ, &r));
         },
         {4, 0x0D, 4, 26}},
        {"SEC_CODE_GET_REQ clears byte 3",
         [] {
             // The same record as in the case before, but through the other pack: there byte 3
             // stays 26, here it becomes 0. The two requests share a record type, not a layout.
             const sec_code_get_req r{4, 0, SEC_CODE_PIN2, 26};
             return Take(sec_code_get_req_pack(SEC_CODE_GET_REQ, &r));
         },
         {4, 0x0A, 4, 0}},
        {"SEC_EVENT_IND code required after a query: 33, 99, level",
         [] {
             const sec_event_ind e{0, 0, SEC_EVENT_CODE_REQUIRED, SEC_CODE_PIN, SEC_STATE_CODE_TO_ENTER, SEC_NO_VALUE, 2, 0x11};
             return Take(sec_event_ind_pack(SEC_EVENT_IND, &e));
         },
         {0, 0x10, 1, 2, 33, 99, 2, 0}},
        {"SEC_STATE_INFO_RESP start-up complete with the card state; bytes 5 to 7 cleared",
         [] {
             // The three trailing bytes are set to 1, 2, 3 so that a pack copying the whole record
             // would be noticed.
             const sec_state_info_resp s{9, 0, SEC_STATE_STARTUP_COMPLETE, SEC_CARD_SIM_ACCEPTED, 0, {1, 2, 3}};
             return Take(sec_state_info_resp_pack(SEC_STATE_INFO_RESP, &s));
         },
         {9, 0x12, 5, 18, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.run(), c.expected) << c.what;

    // The lengths of the message set; the common message and unknown ids
    // have none here.
    const std::uint16_t lengths[] = {15, 4, 4, 25, 4, 4, 25, 4, 4, 4, 4, 4, 4, 4, 4, 8, 4, 8};
    // Ids start at 1 and the array at 0, hence id - 1: id 4 finds 25 and id 0x10 finds 8. The cast
    // to int makes a failure print the id as a number instead of a character.
    for (std::uint8_t id = 1; id <= 0x12; ++id) EXPECT_EQ(sec_msg_length(id), lengths[id - 1]) << int(id);
    // 0 and 0x13 lie directly below and above the valid ids; for an id without a length the answer
    // is 0.
    EXPECT_EQ(sec_msg_length(0), 0);
    EXPECT_EQ(sec_msg_length(0x13), 0);
    EXPECT_EQ(sec_msg_length(SEC_COMMON_MESSAGE), 0);
}

// ---- UCS-2 byte order ----

Bytes BytesOf(const ucs2_char* s, std::size_t units) {
    // Copies the units as they lie in memory, without converting them, which is what makes their
    // byte order visible to the tests.
    Bytes b(units * 2);
    std::memcpy(b.data(), s, b.size());
    return b;
}

TEST_F(SecMsgUstr, ToBigEndianConvertsUpToTheTerminatorAndReturnsIt) {
    const struct {
        const char* what;
        std::vector<ucs2_char> text;  // with its terminator and what follows it
        Bytes expected;               // every unit's bytes afterwards
        std::size_t terminator;
    } cases[] = {
        {"empty: nothing converted, the string itself returned", {0, 0x1234}, {0, 0, 0x34, 0x12}, 0},
        {"one unit", {'A', 0}, {0x00, 0x41, 0, 0}, 1},
        {"wide units", {0x20AC, 0x0100, 0x00FF, 0}, {0x20, 0xAC, 0x01, 0x00, 0x00, 0xFF, 0, 0}, 3},
        {"units after the terminator stay", {'B', 0, 0x1234}, {0x00, 0x42, 0, 0, 0x34, 0x12}, 1},
    };
    for (const auto& c : cases) {
        // The conversion works in place, so it runs on a copy and the case's text stays as
        // written.
        std::vector<ucs2_char> t = c.text;
        // The expected bytes of units after the terminator are in host order.
        Bytes expected = c.expected;
        // Replaces the table's bytes after the terminator with what this host stores: 0x1234 is 34
        // 12 on a little-endian host and 12 34 on a big-endian one. The terminator needs no such
        // care, being 0 in either order.
        for (std::size_t i = c.terminator + 1; i < t.size(); ++i) std::memcpy(&expected[2 * i], &t[i], 2);
        EXPECT_EQ(kmf_ustr_to_be(t.data()), t.data() + c.terminator) << c.what;
        EXPECT_EQ(BytesOf(t.data(), t.size()), expected) << c.what;
    }
    EXPECT_EQ(kmf_ustr_to_be(nullptr), nullptr);
}

TEST_F(SecMsgUstr, FromBigEndianIsTheInverse) {
    // "A€" big-endian, then a unit past the terminator.
    const Bytes wire = {0x00, 0x41, 0x20, 0xAC, 0x00, 0x00, 0x12, 0x34};
    ucs2_char t[4];
    std::memcpy(t, wire.data(), wire.size());
    // The returned pointer is the terminator's, two units in, and the unit behind it must keep its
    // bytes 12 34.
    EXPECT_EQ(kmf_ustr_from_be(t), t + 2);
    EXPECT_EQ(t[0], 'A');
    EXPECT_EQ(t[1], 0x20AC);
    EXPECT_EQ(BytesOf(t + 3, 1), (Bytes{0x12, 0x34}));
    EXPECT_EQ(kmf_ustr_from_be(nullptr), nullptr);

    // Swapping the bytes of a nonzero unit never gives 0, so the terminator is found in the same
    // place both ways. 0x0100 and 0x00FF check this with units that have one zero byte.
    ucs2_char round[] = {0x0041, 0x0100, 0xFFFE, 0x00FF, 0};
    const std::vector<ucs2_char> before(round, round + 5);
    kmf_ustr_to_be(round);
    EXPECT_EQ(kmf_ustr_from_be(round), round + 4);
    EXPECT_EQ(std::vector<ucs2_char>(round, round + 5), before);
}

TEST_F(SecMsgUstr, ToBigEndianNConvertsExactlyCountUnits) {
    // Zero units inside the count are converted too; the unit past it stays.
    ucs2_char t[] = {'A', 0, 0x20AC, 0x1234};
    kmf_ustr_to_be_n(t, 3);
    Bytes expected = {0x00, 0x41, 0, 0, 0x20, 0xAC, 0, 0};
    // The last two bytes of expected are only placeholders until here; the unit past the count
    // must still be in host order.
    std::memcpy(&expected[6], &t[3], 2);
    EXPECT_EQ(BytesOf(t, 4), expected);
    EXPECT_EQ(t[3], 0x1234);

    ucs2_char none[] = {0x1234};
    // With a count of 0 even the first unit stays, and a null string is ignored whatever the count
    // says.
    kmf_ustr_to_be_n(none, 0);
    EXPECT_EQ(none[0], 0x1234);
    kmf_ustr_to_be_n(nullptr, 5);
}

// ---- SIM phonebook entry body ----

std::vector<ucs2_char> Text(std::size_t n, char16_t first) {
    std::vector<ucs2_char> t;
    // The characters repeat after 26, so a long text is not one repeated character and a misplaced
    // unit shows. Starting from '0' the run goes on past '9' up to 'I': these tests need distinct
    // units, not valid phone numbers.
    for (std::size_t i = 0; i < n; ++i) t.push_back(static_cast<ucs2_char>(first + i % 26));
    t.push_back(0);
    return t;
}

// Wire image of a string with its terminator, high byte first.
Bytes Wire(const std::vector<ucs2_char>& t) {
    Bytes b;
    for (const ucs2_char u : t) {
        // Shifting gives the high byte first on every host and does not use the conversion under
        // test, so an error there cannot hide in the expected bytes.
        b.push_back(static_cast<std::uint8_t>(u >> 8));
        b.push_back(static_cast<std::uint8_t>(u));
    }
    return b;
}

// 10 bytes of head, then 50 and 48 characters with a terminator each, two bytes per unit: 10 + 102
// + 98 = 210.
constexpr std::size_t kBody = 10 + 2 * 51 + 2 * 49;  // the largest body

TEST_F(SimPbEntryBody, PackWritesLengthsWithTheirTerminatorsAndRefusesOverlongStrings) {
    // The overlong cases get two bytes more than the largest body, exactly what one more character
    // needs (10 + 104 + 98 = 212), so they are refused for the string's length and not for lack of
    // room. In the last two cases the body needs 10 + 8 + 6 = 24 bytes, and 23 must fail.
    const struct {
        const char* what;
        std::size_t name, number;  // characters
        std::size_t block;         // the message's payload bytes
        bool written;
    } cases[] = {
        {"50-character name and 48-character number: lengths 51 and 49", 50, 48, kBody, true},
        {"51-character name: the message unchanged", 51, 48, kBody + 2, false},
        {"49-character number: the message unchanged", 50, 49, kBody + 2, false},
        {"empty name and number: lengths 1 and 1", 0, 0, 14, true},
        {"a message one byte too small for the body", 3, 2, 10 + 8 + 6 - 1, false},
        {"a message just large enough", 3, 2, 10 + 8 + 6, true},
    };
    for (const auto& c : cases) {
        const std::vector<ucs2_char> name = Text(c.name, u'A'), number = Text(c.number, u'0');
        // The fill shows which bytes the pack touches. A refusal must leave all of them, so the
        // checks have to come before the first write.
        const Bytes before(c.block, 0x5A);
        std::uint8_t* p = Payload(before);
        EXPECT_EQ(sim_pb_entry_body_pack(p, 0x0102, name.data(), number.data()), c.written) << c.what;
        const Bytes after(p, p + c.block);
        CM_KMFMes_Free(p);
        if (!c.written) {
            EXPECT_EQ(after, before) << c.what;
            continue;
        }
        // Only the location at bytes 4 and 5, high byte first, the lengths at 8 and 9 and the
        // strings are written. Bytes 0 to 3 and 6 to 7 keep the fill: the caller has to set them.
        Bytes expected = Cat({{0x5A, 0x5A, 0x5A, 0x5A, 0x01, 0x02, 0x5A, 0x5A}, Bytes{static_cast<std::uint8_t>(c.name + 1)},
                              Bytes{static_cast<std::uint8_t>(c.number + 1)}, Wire(name), Wire(number)});
        expected.resize(c.block, 0x5A);
        EXPECT_EQ(after, expected) << c.what;
    }
    EXPECT_FALSE(sim_pb_entry_body_pack(nullptr, 1, nullptr, nullptr));
}

TEST_F(SimPbEntryBody, UnpackReadsInsideThePayloadOrFillsNothing) {
    const std::vector<ucs2_char> name = {'M', 0x20AC, 'X', 0}, number = {'0', '1', '2', 0};
    // 26 bytes: the head, the name at 10 to 17 and the number at 18 to 25. Cutting to 17 loses the
    // second half of the name's terminator, cutting to 19 leaves the name whole and one byte of
    // the number.
    const Bytes good = Cat({{0, 0x31, 0, 0, 0x01, 0x02, 0, 0, 4, 4}, Wire(name), Wire(number)});
    const Bytes name50 = Wire(Text(50, u'A')), name51 = Wire(Text(51, u'A'));
    const Bytes number48 = Wire(Text(48, u'0')), number49 = Wire(Text(49, u'0'));
    // Both length bytes are 0 although long strings follow, and the entry is still accepted within
    // the limits: the unpack goes by the terminators, not by these bytes.
    const Bytes head = {0, 0x31, 0, 0, 0x00, 0x07, 0, 0, 0, 0};
    const struct {
        const char* what;
        Bytes message;
        bool with_number;
        bool taken;
    } cases[] = {
        {"name and number", good, true, true},
        {"name only asked for", good, false, true},
        {"the number's terminator one byte past the payload", Bytes(good.begin(), good.end() - 1), true, false},
        {"the name's terminator past the payload", Bytes(good.begin(), good.begin() + 17), true, false},
        {"the name's terminator past the payload, name only", Bytes(good.begin(), good.begin() + 17), false, false},
        {"name only: a cut-off number is not read", Bytes(good.begin(), good.begin() + 19), false, true},
        {"shorter than the body's head", Bytes(good.begin(), good.begin() + 9), false, false},
        {"a 50-character name and 48-character number", Cat({head, name50, number48}), true, true},
        {"a 51-character name", Cat({head, name51, number48}), true, false},
        {"a 49-character number", Cat({head, name50, number49}), true, false},
    };
    for (const auto& c : cases) {
        std::uint8_t* p = Payload(c.message);
        // One unit more than a string of the maximum length with its terminator needs; that last
        // unit is a guard, checked below to catch a write past the end.
        std::vector<ucs2_char> got_name(SIM_PB_NAME_MAX + 2, 0xEEEE), got_number(SIM_PB_NUMBER_MAX + 2, 0xEEEE);
        std::uint16_t location = 0xEEEE;
        // A null number pointer asks for the name only, and the number is then not examined at
        // all, so one that is cut off does no harm.
        EXPECT_EQ(sim_pb_entry_body_unpack(p, &location, got_name.data(), c.with_number ? got_number.data() : nullptr),
                  c.taken)
            << c.what;
        const Bytes after(p, p + c.message.size());
        CM_KMFMes_Free(p);
        EXPECT_EQ(got_name[SIM_PB_NAME_MAX + 1], 0xEEEE) << c.what;
        if (!c.taken) {
            // The unpack converts the message in place, so it must have checked both strings
            // before it swaps the first unit; otherwise a refused message would be left half
            // converted.
            EXPECT_EQ(after, c.message) << c.what << ": the message unchanged";
            EXPECT_EQ(location, 0xEEEE) << c.what;
            EXPECT_EQ(got_name, std::vector<ucs2_char>(SIM_PB_NAME_MAX + 2, 0xEEEE)) << c.what;
            EXPECT_EQ(got_number, std::vector<ucs2_char>(SIM_PB_NUMBER_MAX + 2, 0xEEEE)) << c.what;
            continue;
        }
        // The shift binds tighter than the |, so bytes 0x01 and 0x02 give 0x0102.
        EXPECT_EQ(location, c.message[4] << 8 | c.message[5]) << c.what;
        if (!c.with_number) EXPECT_EQ(got_number, std::vector<ucs2_char>(SIM_PB_NUMBER_MAX + 2, 0xEEEE)) << c.what;
    }

    // What the pack wrote reads back, the message turned to host order in
    // place.
    std::uint8_t* p = Payload(Bytes(40, 0));
    // Both bytes of 0xABCD have the top bit set, which would expose a sign extension when the
    // location is put together. The 40-byte block is larger than the 26-byte body, which is
    // allowed.
    ASSERT_TRUE(sim_pb_entry_body_pack(p, 0xABCD, name.data(), number.data()));
    ucs2_char got_name[SIM_PB_NAME_MAX + 1], got_number[SIM_PB_NUMBER_MAX + 1];
    std::uint16_t location = 0;
    ASSERT_TRUE(sim_pb_entry_body_unpack(p, &location, got_name, got_number));
    EXPECT_EQ(location, 0xABCD);
    EXPECT_EQ(std::vector<ucs2_char>(got_name, got_name + 4), name);
    EXPECT_EQ(std::vector<ucs2_char>(got_number, got_number + 4), number);
    // The name inside the payload, copied out to have it aligned. It is now in host order, so on a
    // little-endian host the same payload cannot be unpacked a second time with the same result.
    ucs2_char in_place[4];
    std::memcpy(in_place, p + 10, sizeof in_place);
    EXPECT_EQ(std::vector<ucs2_char>(in_place, in_place + 4), name);
    CM_KMFMes_Free(p);
}

}  // namespace
