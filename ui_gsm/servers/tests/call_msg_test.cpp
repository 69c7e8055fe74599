// The call message codec: every message and sub-block of the call resource
// packed and unpacked byte for byte, the common replies, and the limits the
// codec keeps on received payloads and on its work buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "call_msg.h"
#include "kmf_msg.h"
#include "os_mem.h"

namespace call_msg_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The payload of a packed message, freed.
Bytes Take(std::uint8_t* m) {
    // A packer that refuses its record returns null, which becomes an empty Bytes here. The
    // refusal tests compare against that, and no packed message in these tests is empty, so the
    // two can't be confused.
    if (!m) return {};
    // The length is asked of the message block itself, so the copy has to be made before the free
    // on the next line.
    Bytes b(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return b;
}

// A UCS-2 string the packers take (kept alive by the test).
std::vector<ucs2_char> U(const std::u16string& s) {
    std::vector<ucs2_char> v(s.begin(), s.end());
    // The terminator is part of the vector but not of the counts handed to the packers: U(u"0123")
    // holds five units while the records say 4.
    v.push_back(0);
    return v;
}

std::u16string Str(const ucs2_char* t) {
    std::u16string s;
    // Stops at the first zero unit and turns null into an empty string. A null text and an empty
    // one therefore compare equal through this helper, and the checks that need the difference
    // look at the pointer itself.
    for (; t && *t; ++t) s.push_back(static_cast<char16_t>(*t));
    return s;
}

// Wire image of a text: count-less UCS-2, high byte first.
Bytes W(const std::u16string& s) {
    Bytes b;
    for (char16_t c : s) {
        // There is no terminator and no count, so a text of n units gives 2n bytes: u"112" becomes
        // 0, '1', 0, '1', 0, '2'. The cases add the count byte themselves.
        b.push_back(static_cast<std::uint8_t>(c >> 8));
        b.push_back(static_cast<std::uint8_t>(c));
    }
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// ---- Fixed parts from records, both ways ----

struct FixedCase {
    const char* name;
    std::function<std::uint8_t*()> pack;  // packs the record
    // Serves three times: as the expected output of `pack`, as the input of the unpacker, and as
    // the expected output when the unpacked record is packed again. Byte 0 is the transaction and
    // byte 1 the message id.
    Bytes wire;
    // Runs while the record still owns its texts, so it may read through the pointers. It must not
    // free them, because the loop packs the same record afterwards.
    std::function<void(const CallMsgRecord&)> check;  // the record unpacked from `wire`
};

// These live at namespace scope because the lambdas in the tables capture nothing and can reach
// only names with static storage. The records hold bare pointers into them, so they must not be
// resized or reassigned while a case runs.
std::vector<ucs2_char> g_number = U(u"0123"), g_name = U(u"MORVIK"), g_ext = U(u"p45"), g_112 = U(u"112");
// DTMF digits are plain chars, one byte each on the wire, unlike the two-byte units of the other
// texts. The array's closing zero isn't part of the digit count.
char g_digits[] = "12p3";

TEST(CallMsgFixed, RecordsPackAndUnpackByteForByte) {
    const std::vector<FixedCase> cases = {
        {"create",
         [] {
             CallMsgCreate m{7, CALL_CREATE_REQ, 4, g_number.data(), 5, 0};
             return call_msg_pack1(0, &m);
         },
         Cat({{7, 0x01, 4}, W(u"0123"), {5, 0}}),
         [](const CallMsgRecord& r) {
             EXPECT_EQ(r.create.number_length, 4);
             EXPECT_EQ(Str(r.create.number), u"0123");
             EXPECT_EQ(r.create.call_mode, 5);
             EXPECT_EQ(r.create.sb_count, 0);
         }},
        {"create without cc, empty number: an empty string",
         [] {
             CallMsgCreate m{1, CALL_CREATE_NO_CC_REQ, 0, nullptr, 3, 0};
             return call_msg_pack1(0, &m);
         },
         {1, 0x67, 0, 3, 0},
         [](const CallMsgRecord& r) {
             // The unpacker turns a number count of 0 into a readable empty string for this
             // layout, so a null here would be an error. A failed ASSERT returns from this lambda
             // alone; the loop in the test body then carries on with the repacking and the frees.
             ASSERT_NE(r.create.number, nullptr);
             EXPECT_EQ(r.create.number[0], 0);
         }},
        {"connected",
         [] {
             // The count says one sub-block, yet none follows. Packing or unpacking the fixed part
             // alone just carries the count across; whether the sub-blocks are there is checked
             // when they are read.
             CallMsgConnected m{0, CALL_CONNECTED_IND, 1, 5, 4, g_number.data(), 1};
             return call_msg_pack1(0, &m);
         },
         Cat({{0, 0x03, 1, 5, 4}, W(u"0123"), {1}}),
         [](const CallMsgRecord& r) {
             EXPECT_EQ(r.connected.call_id, 1);
             EXPECT_EQ(r.connected.call_mode, 5);
             EXPECT_EQ(Str(r.connected.number), u"0123");
             EXPECT_EQ(r.connected.sb_count, 1);
         }},
        {"incoming: number and name",
         [] {
             // The two texts have separate counts, the second placed right after the first text: 5
             // bytes up to and including the first count, 8 of number, 1 count, 12 of name and 1
             // sub-block count, 27 in all.
             CallMsgIncoming m{0, CALL_INCOMING_IND, 2, 1, 4, g_number.data(), 6, g_name.data(), 2};
             return call_msg_pack1(0, &m);
         },
         Cat({{0, 0x05, 2, 1, 4}, W(u"0123"), {6}, W(u"MORVIK"), {2}}),
         [](const CallMsgRecord& r) {
             EXPECT_EQ(r.incoming.call_id, 2);
             EXPECT_EQ(Str(r.incoming.first), u"0123");
             EXPECT_EQ(Str(r.incoming.second), u"MORVIK");
             EXPECT_EQ(r.incoming.sb_count, 2);
         }},
        {"incoming without number or name: number empty, name null",
         [] {
             CallMsgIncoming m{0, CALL_INCOMING_IND, 2, 1, 0, nullptr, 0, nullptr, 2};
             return call_msg_pack1(0, &m);
         },
         {0, 0x05, 2, 1, 0, 0, 2},
         [](const CallMsgRecord& r) {
             // The two texts differ when their count is 0: the first comes back as an empty string
             // and the second as null. Code that reads this record must test `second` before using
             // it.
             ASSERT_NE(r.incoming.first, nullptr);
             EXPECT_EQ(r.incoming.first[0], 0);
             EXPECT_EQ(r.incoming.second, nullptr);
         }},
        {"create initiated: number and extension",
         [] {
             CallMsgIncoming m{9, CALL_CREATE_INITIATED_IND, 1, 5, 3, g_112.data(), 3, g_ext.data(), 0};
             return call_msg_pack1(0, &m);
         },
         Cat({{9, 0x53, 1, 5, 3}, W(u"112"), {3}, W(u"p45"), {0}}),
         [](const CallMsgRecord& r) {
             EXPECT_EQ(Str(r.incoming.first), u"112");
             EXPECT_EQ(Str(r.incoming.second), u"p45");
         }},
        {"create initiated, mode 12: no number, one more zero byte; both texts null",
         [] {
             // Mode 12 makes the fixed part eight bytes, against seven for the incoming message
             // above that has neither text. Here `first` is null too, so the empty-string rule for
             // a zero count doesn't hold in this mode.
             CallMsgIncoming m{9, CALL_CREATE_INITIATED_IND, 1, 12, 0, nullptr, 0, nullptr, 0};
             return call_msg_pack1(0, &m);
         },
         {9, 0x53, 1, 12, 0, 0, 0, 0},
         [](const CallMsgRecord& r) {
             EXPECT_EQ(r.incoming.call_mode, 12);
             EXPECT_EQ(r.incoming.first, nullptr);
             EXPECT_EQ(r.incoming.second, nullptr);
             EXPECT_EQ(r.incoming.sb_count, 0);
         }},
        {"create initiated, mode 13 with an extension",
         [] {
             // The extension shows where the added zero byte sits: after mode 13 come the number
             // count 0, the added 0, and then the extension count 3. A reader that skipped the
             // added byte would take 0 as the extension count and 3 as the sub-block count.
             CallMsgIncoming m{9, CALL_CREATE_INITIATED_IND, 1, 13, 0, nullptr, 3, g_ext.data(), 1};
             return call_msg_pack1(0, &m);
         },
         Cat({{9, 0x53, 1, 13, 0, 0, 3}, W(u"p45"), {1}}),
         [](const CallMsgRecord& r) {
             EXPECT_EQ(Str(r.incoming.second), u"p45");
             EXPECT_EQ(r.incoming.sb_count, 1);
         }},
        {"dtmf send",
         [] {
             // The zero byte after the digits is on the wire but not counted, so the selector sits
             // at 3 + 4 + 1 = offset 8. The count of 0 in the next case keeps that zero byte,
             // which puts the selector at offset 4.
             CallMsgDtmfSend m{4, CALL_DTMF_SEND_REQ, 4, g_digits, 1};
             return call_msg_pack1(0, &m);
         },
         {4, 0x50, 4, '1', '2', 'p', '3', 0, 1},
         [](const CallMsgRecord& r) {
             EXPECT_EQ(r.dtmf_send.digit_count, 4);
             EXPECT_STREQ(r.dtmf_send.digits, "12p3");
             EXPECT_EQ(r.dtmf_send.pause_selector, 1);
         }},
        {"dtmf send with no digits: count 0, the zero byte, the selector; digits null",
         [] {
             CallMsgDtmfSend m{4, CALL_DTMF_SEND_REQ, 0, nullptr, 0};
             return call_msg_pack1(0, &m);
         },
         {4, 0x50, 0, 0, 0},
         [](const CallMsgRecord& r) {
             EXPECT_EQ(r.dtmf_send.digits, nullptr);
             EXPECT_EQ(r.dtmf_send.pause_selector, 0);
         }},
        {"message 0x55",
         [] {
             CallMsg55 m{3, CALL_MSG_55, {0xAB, 0xCD}};
             return call_msg_pack1(0, &m);
         },
         {3, 0x55, 0xAB, 0xCD},
         [](const CallMsgRecord& r) {
             EXPECT_EQ(r.msg55.bytes[0], 0xAB);
             EXPECT_EQ(r.msg55.bytes[1], 0xCD);
         }},
        {"emergency check",
         [] {
             CallMsgEmergencyCheck m{5, CALL_EMERGENCY_CHECK_REQ, 3, g_112.data(), 1};
             return call_msg_pack1(0, &m);
         },
         Cat({{5, 0x61, 3}, W(u"112"), {1}}),
         [](const CallMsgRecord& r) {
             EXPECT_EQ(Str(r.emergency_check.number), u"112");
             EXPECT_EQ(r.emergency_check.search_mode, 1);
         }},
        {"emergency check of nothing: null",
         [] {
             // For this layout a count of 0 gives null, not the empty string that the create
             // messages give. The emergency check response follows the same rule.
             CallMsgEmergencyCheck m{5, CALL_EMERGENCY_CHECK_REQ, 0, nullptr, 0};
             return call_msg_pack1(0, &m);
         },
         {5, 0x61, 0, 0},
         [](const CallMsgRecord& r) { EXPECT_EQ(r.emergency_check.number, nullptr); }},
        {"emergency check response",
         [] {
             CallMsgEmergencyCheckResp m{5, CALL_EMERGENCY_CHECK_RESP, 1, 3, g_112.data()};
             return call_msg_pack1(0, &m);
         },
         Cat({{5, 0x62, 1, 3}, W(u"112")}),
         [](const CallMsgRecord& r) {
             EXPECT_EQ(r.emergency_check_resp.result, 1);
             EXPECT_EQ(Str(r.emergency_check_resp.number), u"112");
         }},
        {"emergency check response, not one: null",
         [] {
             CallMsgEmergencyCheckResp m{5, CALL_EMERGENCY_CHECK_RESP, 0, 0, nullptr};
             return call_msg_pack1(0, &m);
         },
         {5, 0x62, 0, 0},
         [](const CallMsgRecord& r) { EXPECT_EQ(r.emergency_check_resp.number, nullptr); }},
    };
    for (const FixedCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Take(c.pack()), c.wire);
        CallMsgRecord r;
        // The fill makes stale memory visible. A field or pointer that the unpacker failed to set
        // would read as 0xA5 bytes, so the checks for null and zero prove that it wrote them.
        std::memset(&r, 0xA5, sizeof r);
        // The last argument is the byte count for messages copied raw. The ids in this table have
        // a layout the codec knows, so 0 is passed and the length comes from the message's own
        // counts.
        ASSERT_TRUE(call_msg_handle_forward(c.wire.data(), static_cast<std::uint32_t>(c.wire.size()), &r, 0));
        EXPECT_EQ(r.head.transaction, c.wire[0]);
        EXPECT_EQ(r.head.id, c.wire[1]);
        c.check(r);
        // The unpacked record packs to the same bytes.
        EXPECT_EQ(Take(call_msg_pack1(0, &r)), c.wire);
        // The repacking above reads the texts through this record, so they can be freed only after
        // it. They must also be freed before the next unpacking into the same record, which
        // overwrites the pointers.
        call_msg_texts_free(&r);
        // The return value is the number of bytes the fixed part took, which is also the offset
        // where a first sub-block would begin. In this table nothing follows the fixed part, so it
        // equals the payload's size.
        EXPECT_EQ(call_msg_unpack_fixed(c.wire[1], c.wire.data(), static_cast<std::uint32_t>(c.wire.size()), &r, 0),
                  c.wire.size())
            << "the whole fixed part is consumed";
        call_msg_texts_free(&r);
        call_msg_texts_free(&r);  // nulled: a second free does nothing
        // Cut short anywhere, it does not unpack and leaves no text.
        for (std::size_t n = 2; n < c.wire.size(); ++n) {
            // The cut starts at 2 because that is the shortest payload with both a transaction and
            // an id; a one-byte payload is covered with the limits further down.
            CallMsgRecord cut;
            std::memset(&cut, 0, sizeof cut);
            EXPECT_FALSE(call_msg_handle_forward(c.wire.data(), static_cast<std::uint32_t>(n), &cut, 0)) << n;
        }
    }
}

// The records that are only unpacked (their senders supply the wire image).
TEST(CallMsgFixed, DiagnosticRecordsUnpack) {
    struct Case {
        Bytes wire;
        // The three bytes right after the id, payload offsets 2 to 4, which the record keeps
        // together as `bytes`.
        std::uint8_t b0, b1, b2;
        // Empty stands for a diagnostic count of 0, for which the record must hold null and not a
        // pointer to nothing.
        Bytes diagnostic;
        std::uint8_t count;
    };
    // In the second row, offsets 2 to 4 hold 1, 0x65, 0x10, then the count 2 covers 0xA1 and 0xA2,
    // and the byte 1 at offset 8 announces one sub-block. That sub-block starts at offset 9 with
    // id 0x0B and its own length 4.
    const std::vector<Case> cases = {
        {{0, 0x04, 1, 0x64, 0x10, 0, 0}, 1, 0x64, 0x10, {}, 0},
        {{0, 0x04, 1, 0x65, 0x10, 2, 0xA1, 0xA2, 1, 0x0B, 4, 0x33, 0}, 1, 0x65, 0x10, {0xA1, 0xA2}, 1},
        {{0, 0x54, 2, 0x10, 0x07, 1, 0xEE, 0}, 2, 0x10, 0x07, {0xEE}, 0},
    };
    for (const Case& c : cases) {
        CallMsgRecord r;
        // Left uninitialized on purpose of the check below: with a sub-block count of 0 the
        // unpacker itself has to write id 0, since callers tell an absent sub-block by that value.
        CallSbRecord sb;
        ASSERT_TRUE(call_msg_unpack1(c.wire.data(), static_cast<std::uint32_t>(c.wire.size()), &r, 0, &sb));
        // Ids 0x04 and 0x54 share one layout, so the row with 0x54 is read through the same
        // `terminated` member.
        EXPECT_EQ(r.terminated.bytes[0], c.b0);
        EXPECT_EQ(r.terminated.bytes[1], c.b1);
        EXPECT_EQ(r.terminated.bytes[2], c.b2);
        // This has to stop the test on a mismatch, because the comparison below builds a range
        // from the pointer with the expected size.
        ASSERT_EQ(r.terminated.diagnostic_length, c.diagnostic.size());
        if (c.diagnostic.empty()) EXPECT_EQ(r.terminated.diagnostic, nullptr);
        else EXPECT_EQ(Bytes(r.terminated.diagnostic, r.terminated.diagnostic + c.diagnostic.size()), c.diagnostic);
        EXPECT_EQ(r.terminated.sb_count, c.count);
        if (c.count) {
            EXPECT_EQ(sb.head.id, CALL_SB_DIAGNOSTIC);
            EXPECT_EQ(Bytes(sb.raw, sb.raw + 4), (Bytes{0x0B, 4, 0x33, 0}));
        } else {
            EXPECT_EQ(sb.head.id, 0) << "no sub-block: id 0";
        }
        call_msg_texts_free(&r);
    }
    // CALL_RELEASE_RESP.
    const Bytes release = {3, 0x09, 1, 0x10, 2, 0x81, 0x82, 0};
    CallMsgRecord r;
    ASSERT_TRUE(call_msg_handle_forward(release.data(), static_cast<std::uint32_t>(release.size()), &r, 0));
    // This layout has one cause byte where the terminated one has two, so its diagnostic count
    // sits at offset 4 instead of 5. Here that count is 2, the bytes are 0x81 and 0x82, and the
    // closing 0 is the sub-block count.
    EXPECT_EQ(r.release_resp.call_id, 1);
    EXPECT_EQ(r.release_resp.cause, 0x10);
    ASSERT_EQ(r.release_resp.diagnostic_length, 2);
    EXPECT_EQ(r.release_resp.diagnostic[1], 0x82);
    call_msg_texts_free(&r);
    const Bytes empty = {3, 0x09, 1, 0x10, 0, 0};
    ASSERT_TRUE(call_msg_handle_forward(empty.data(), static_cast<std::uint32_t>(empty.size()), &r, 0));
    EXPECT_EQ(r.release_resp.diagnostic, nullptr);
}

// The messages the codec does not handle travel as the wire images their
// senders give, over the given length, both ways.
TEST(CallMsgFixed, UnhandledIdsAreCopiedOverTheGivenLength) {
    // The codec gives no meaning to the bytes after the id in these messages. A byte that looks
    // like a count doesn't lengthen or shorten the copy; the length the caller passes decides
    // alone.
    const std::vector<Bytes> images = {
        {0, CALL_ALERTING_IND, 1, 2, 0},
        {0, CALL_ANSWER_REQ},
        {5, CALL_ANSWER_RESP, 1},
        {5, CALL_RELEASE_REQ, 0x7F | 0x80, 0x10},
        {0, CALL_RELEASE_IND, 1, 0x10, 0x10, 0, 0, 0},
        {0, CALL_AUDIO_IND, 1},
        {0, CALL_SERVER_STATUS_IND, 1, 0},
        {2, CALL_OPERATION_REQ, 0x7C, 5},
        {2, CALL_OPERATION_RESP, 1, 5, 1, 0},
        {2, CALL_OPERATION_FAIL_RESP, 1, 0x6C},
        {0, CALL_OPERATION_IND, 1, 8},
        {2, CALL_REPEAT_LIST_CLEAR_REQ},
        {2, CALL_REPEAT_LIST_CLEAR_RESP},
        {2, CALL_STATUS_REQ},
        {2, CALL_STATUS_RESP, 0, 0xFF},
        {2, CALL_HOLD_REQ, 1, 0},
        {2, CALL_HOLD_RESP, 1, 1},
        {2, CALL_RETRIEVE_REQ, 1, 0},
        {2, CALL_RETRIEVE_RESP, 1, 2},
        {2, CALL_SWAP_REQ},
        {2, CALL_SWAP_RESP, 1, 0},
        {2, CALL_CONFERENCE_REQ, 1, 0},
        {2, CALL_CONFERENCE_RESP, 1, 1},
        {2, CALL_SPLIT_REQ, 2, 0},
        {2, CALL_SPLIT_RESP, 2, 1},
        {2, CALL_TRANSFER_REQ},
        {2, CALL_TRANSFER_RESP, 0, 0},
        {2, CALL_DTMF_SEND_RESP, 1, 0x8C},
        {0, CALL_DTMF_SENDING_IND, 0},
        {2, CALL_DTMF_STOP_REQ},
        {2, CALL_DTMF_TONE_START_REQ, '5'},
        {2, CALL_DTMF_TONE_STOP_REQ},
        {2, CALL_DTMF_TONE_RESP, '5', 4, 0x8C},
        {0, CALL_DTMF_STATUS_IND, '5', 5, 0x8C},
        {2, CALL_RELEASE_ALL_REQ, 0x7F},
        {2, CALL_EMERGENCY_LIST_SET_REQ, 0},
        {2, CALL_EMERGENCY_LIST_SET_RESP, 1},
        {2, CALL_EMERGENCY_LIST_GET_REQ},
        {2, CALL_EMERGENCY_LIST_GET_RESP, 0},
        {2, CALL_SAT_SETUP_DATA, 1, 1, 0, 0xA0, 0xB0},
        {2, CALL_COMMON_MSG, CALL_COMMON_SERVER_INFO_REQ},
    };
    for (const Bytes& image : images) {
        SCOPED_TRACE(static_cast<int>(image[1]));
        const auto n = static_cast<std::uint32_t>(image.size());
        std::uint8_t record[CALL_MSG_BUFFER_SIZE] = {};
        std::memcpy(record, image.data(), n);
        record[n] = 0xEE;  // past the given length: not copied
        // For these ids the first argument is the number of bytes to take from the record, where
        // the messages with a known layout are packed with 0. The alerting image gives n = 5, so
        // the 0xEE at index 5 must not show up.
        EXPECT_EQ(Take(call_msg_pack1(n, record)), image);
        CallMsgRecord r;
        // Zeroed so that the check of raw[n] below can tell whether the copy went one byte too
        // far.
        std::memset(&r, 0, sizeof r);
        ASSERT_TRUE(call_msg_handle_forward(image.data(), n, &r, n));
        EXPECT_EQ(Bytes(r.raw, r.raw + n), image);
        EXPECT_EQ(r.raw[n], 0);
        // The caller's count may not run past the payload.
        EXPECT_FALSE(call_msg_handle_forward(image.data(), n, &r, n + 1));
    }
    // A raw copy longer than the record holds is refused.
    std::vector<std::uint8_t> big(300, 0);
    // The payload is 300 bytes long, so neither of the two counts below runs past it. What
    // separates 256, which is accepted, from 257, which is refused with 0, is the room in the
    // record.
    big[1] = CALL_STATUS_RESP;
    CallMsgRecord r;
    EXPECT_EQ(call_msg_unpack_fixed(CALL_STATUS_RESP, big.data(), 300, &r, CALL_MSG_BUFFER_SIZE), 256u);
    EXPECT_EQ(call_msg_unpack_fixed(CALL_STATUS_RESP, big.data(), 300, &r, CALL_MSG_BUFFER_SIZE + 1), 0u);
}

// ---- Sub-blocks ----

struct SbCase {
    const char* name;
    // Returns the complete message with the six-byte fixed part in front, whereas `wire` holds the
    // sub-block alone. The test wraps `wire` with ConnectedWith before comparing the two.
    std::function<Bytes()> pack;  // packs the record as the one sub-block of a 0x03
    Bytes wire;
    std::function<void(const CallSbRecord&)> check;
};

// A CALL_CONNECTED_IND that carries `sbs` (the fixed part 0, 0x03, 1, 5, 0, count).
Bytes ConnectedWith(std::initializer_list<Bytes> sbs) {
    // With an empty number the fixed part is exactly six bytes, so the first sub-block's id is at
    // offset 6 and its length byte at offset 7. The cutting and shortening checks below depend on
    // these offsets.
    Bytes out = {0, CALL_CONNECTED_IND, 1, 5, 0, static_cast<std::uint8_t>(sbs.size())};
    for (const Bytes& s : sbs) out.insert(out.end(), s.begin(), s.end());
    return out;
}

std::uint8_t* PackConnected(const void* sb) {
    // The values must match the fixed part that ConnectedWith writes. The sub-block arrives as an
    // untyped pointer, so its layout can be told only from the id in its first byte.
    CallMsgConnected m{0, CALL_CONNECTED_IND, 1, 5, 0, nullptr, 1};
    return call_msg_pack_one(0, &m, sb);
}

// The casts are needed because 0xE9 and 0xF1 don't fit a signed char and would be narrowing in a
// braced list. The two brace-built arrays also need their terminating zero written out, while the
// string literal brings its own.
char g_ta[] = {'A', static_cast<char>(0xE9), 0}, g_tb[] = "xy", g_tc[] = {static_cast<char>(0xF1), 0};

TEST(CallMsgSubBlocks, RecordsPackAndUnpackByteForByte) {
    const std::vector<SbCase> cases = {
        {"create info: the 16-bit value big-endian",
         [] {
             // A sub-block's length byte counts the whole sub-block, its id and length bytes
             // included, hence 8 here. The 16-bit value is 0x1234 in the record and 0x12, 0x34 on
             // the wire whatever the host's byte order.
             CallSbCreateInfo s{CALL_SB_CREATE_INFO, 8, 0x11, CALL_PRESENTATION_SHOWN_CALL, 0x1234, 0x56, 0x77};
             return Take(PackConnected(&s));
         },
         {0x01, 8, 0x11, 4, 0x12, 0x34, 0x56, 0x77},
         [](const CallSbRecord& r) {
             EXPECT_EQ(r.create_info.reserved, 0x11);
             EXPECT_EQ(r.create_info.presentation, 4);
             EXPECT_EQ(r.create_info.network_value, 0x1234);
             EXPECT_EQ(r.create_info.network_byte, 0x56);
             EXPECT_EQ(r.create_info.reserved2, 0x77);
         }},
        {"call info with extension and bytes",
         [] {
             CallSbCallInfo s{};
             s.id = CALL_SB_CALL_INFO;
             // Eight bytes up to the extension count, 2 * 3 for the extension, two for the
             // attribute and the data count, and 2 data bytes give 18. The sender has to fill this
             // in; the packer doesn't work it out.
             s.length = static_cast<std::uint8_t>(call_sb_call_info_len(3, 2));
             s.number_attribute = 0x21;
             s.name_attribute = 0x22;
             s.from_network = 1;
             s.phonebook_byte = 0x24;
             s.extension_length = 3;
             s.extension = g_ext.data();
             s.call_attribute = 0x25;
             s.data_length = 2;
             // The data bytes are stored in the record itself, while the extension is a pointer.
             // When unpacking, the codec sets the count and leaves this array alone, which is why
             // the loop below copies the bytes in before it packs the record again.
             s.data[0] = 0xD1;
             s.data[1] = 0xD2;
             return Take(PackConnected(&s));
         },
         Cat({{0x03, 18, 0, 0x21, 0x22, 1, 0x24, 3}, W(u"p45"), {0x25, 2, 0xD1, 0xD2}}),
         [](const CallSbRecord& r) {
             EXPECT_EQ(r.call_info.number_attribute, 0x21);
             EXPECT_EQ(r.call_info.name_attribute, 0x22);
             EXPECT_EQ(r.call_info.from_network, 1);
             EXPECT_EQ(r.call_info.phonebook_byte, 0x24);
             EXPECT_EQ(Str(r.call_info.extension), u"p45");
             EXPECT_EQ(r.call_info.call_attribute, 0x25);
             EXPECT_EQ(r.call_info.data_length, 2) << "the bytes stay in the message";
         }},
        {"call info of a phone call: no extension, no bytes",
         [] {
             CallSbCallInfo s{};
             s.id = CALL_SB_CALL_INFO;
             s.length = 10;
             return Take(PackConnected(&s));
         },
         {0x03, 10, 0, 0, 0, 0, 0, 0, 0, 0},
         [](const CallSbRecord& r) { EXPECT_EQ(r.call_info.extension, nullptr); }},
        {"name",
         [] {
             // Four bytes of header and 2 * 6 of text give the length 16. With no text the length
             // is 4 and the pointer comes back null.
             CallSbName s{CALL_SB_NAME, static_cast<std::uint8_t>(call_sb_name_len(6)), 0x02, 6, g_name.data()};
             return Take(PackConnected(&s));
         },
         Cat({{0x04, 16, 0x02, 6}, W(u"MORVIK")}),
         [](const CallSbRecord& r) {
             EXPECT_EQ(r.name.name_attribute, 2);
             EXPECT_EQ(Str(r.name.name), u"MORVIK");
         }},
        {"name, empty: null",
         [] {
             CallSbName s{CALL_SB_NAME, 4, 0, 0, nullptr};
             return Take(PackConnected(&s));
         },
         {0x04, 4, 0, 0},
         [](const CallSbRecord& r) { EXPECT_EQ(r.name.name, nullptr); }},
        {"text",
         [] {
             CallSbText s{CALL_SB_TEXT, static_cast<std::uint8_t>(call_sb_text_len(4)), 4, g_number.data()};
             return Take(PackConnected(&s));
         },
         Cat({{0x06, 11, 4}, W(u"0123")}),
         [](const CallSbRecord& r) { EXPECT_EQ(Str(r.text.text), u"0123"); }},
        {"emergency number: network code and number",
         [] {
             CallSbEmergencyNumber s{CALL_SB_EMERGENCY_NUMBER,
                                     static_cast<std::uint8_t>(call_sb_emergency_number_len(3)),
                                     {0x32, 0xF4, 0xFF},
                                     3,
                                     g_112.data()};
             return Take(PackConnected(&s));
         },
         Cat({{0x07, 12, 0x32, 0xF4, 0xFF, 3}, W(u"112")}),
         [](const CallSbRecord& r) {
             EXPECT_EQ(r.emergency_number.network[0], 0x32);
             EXPECT_EQ(r.emergency_number.network[2], 0xFF);
             EXPECT_EQ(Str(r.emergency_number.number), u"112");
         }},
        {"three texts: the first sign-extended, the others not; the low bytes kept",
         [] {
             // The length is 6 + 2 * (2 + 2 + 1) = 16. Where char is signed, 0xE9 in the first
             // text widens to 0xFF, 0xE9, while 0xF1 in the third goes out as 0x00, 0xF1.
             // Unpacking keeps the low byte of each unit, so both come back as they were.
             CallSbText3 s{CALL_SB_TEXT3, static_cast<std::uint8_t>(call_sb_text3_len(2, 2, 1)), 0x5A, 2, 2, 1,
                           g_ta, g_tb, g_tc};
             return Take(PackConnected(&s));
         },
         {0x08, 16, 0x5A, 2, 2, 1, 0x00, 'A', 0xFF, 0xE9, 0, 'x', 0, 'y', 0x00, 0xF1},
         [](const CallSbRecord& r) {
             EXPECT_EQ(r.text3.byte, 0x5A);
             EXPECT_STREQ(r.text3.text_a, g_ta);
             EXPECT_STREQ(r.text3.text_b, "xy");
             EXPECT_STREQ(r.text3.text_c, g_tc);
         }},
        {"three empty texts: null",
         [] {
             CallSbText3 s{CALL_SB_TEXT3, 6, 0, 0, 0, 0, nullptr, nullptr, nullptr};
             return Take(PackConnected(&s));
         },
         {0x08, 6, 0, 0, 0, 0},
         [](const CallSbRecord& r) {
             EXPECT_EQ(r.text3.text_a, nullptr);
             EXPECT_EQ(r.text3.text_b, nullptr);
             EXPECT_EQ(r.text3.text_c, nullptr);
         }},
    };
    for (const SbCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes message = ConnectedWith({c.wire});
        EXPECT_EQ(c.pack(), message);
        CallMsgRecord m;
        CallSbRecord sb;
        // Filled with 0xA5 for the same purpose as the fixed records: a null text in the checks
        // must have been written by the unpacker.
        std::memset(&sb, 0xA5, sizeof sb);
        ASSERT_TRUE(call_msg_unpack1(message.data(), static_cast<std::uint32_t>(message.size()), &m, 0, &sb));
        EXPECT_EQ(sb.head.id, c.wire[0]);
        EXPECT_EQ(sb.head.length, c.wire[1]);
        c.check(sb);
        // Back from the record (the call info's bytes copied in as a sender would).
        if (sb.head.id == CALL_SB_CALL_INFO)
            std::memcpy(sb.call_info.data, c.wire.data() + c.wire.size() - sb.call_info.data_length,
                        sb.call_info.data_length);
        // The same record goes back through the packer, so what was read must be enough to rebuild
        // the bytes. It has to happen before the frees, since the texts are still reached through
        // the record.
        EXPECT_EQ(Take(PackConnected(&sb)), message);
        call_sb_texts_free(&sb);
        call_msg_texts_free(&m);
        // A sub-block cut short (the payload ends inside it) fails whole.
        for (std::size_t n = 6; n < message.size(); ++n) {
            // The cuts start at 6, where the fixed part is whole and promises a sub-block with no
            // byte of it present. For the name case the message is 6 + 16 = 22 bytes, so lengths 6
            // to 21 are tried and must all fail with id 0.
            std::memset(&sb, 0, sizeof sb);
            EXPECT_FALSE(call_msg_unpack1(message.data(), static_cast<std::uint32_t>(n), &m, 0, &sb)) << n;
            EXPECT_EQ(sb.head.id, 0);
        }
        // A length byte shorter than the sub-block's counts fails.
        if (c.wire[1] > 2) {
            Bytes shorter = message;
            shorter[7] = static_cast<std::uint8_t>(c.wire[1] - 1);
            // One byte goes from the payload as well, so that its end agrees with the reduced
            // length byte. The refusal must then come from the sub-block's contents: the name case
            // says 15 but needs 4 + 12 = 16.
            shorter.pop_back();
            EXPECT_FALSE(call_msg_unpack1(shorter.data(), static_cast<std::uint32_t>(shorter.size()), &m, 0, &sb));
        }
    }
}

// The sub-blocks only read by the codec, and those it copies raw.
TEST(CallMsgSubBlocks, CallerInfoDiagnosticAndStatus) {
    const Bytes caller = {0x09, 8, 0x31, 0x32, 0xBE, 0xEF, 0, 0};
    CallSbRecord sb;
    // The third argument is the offset of the sub-block in the payload, and the return value is
    // its length, or 0 when it can't be read.
    ASSERT_EQ(call_sb_unpack(caller.data(), 8, 0, &sb), 8u);
    EXPECT_EQ(sb.caller_info.bytes[0], 0x31);
    EXPECT_EQ(sb.caller_info.bytes[1], 0x32);
    EXPECT_EQ(sb.caller_info.value, 0xBEEF) << "big-endian on the wire, host order in the record";
    EXPECT_EQ(call_sb_unpack(caller.data(), 5, 0, &sb), 0u) << "past the payload";

    // The 212-byte status record, texts in host order, travels as it is.
    CallSbStatus status{};
    status.id = CALL_SB_STATUS;
    status.length = CALL_SB_STATUS_LEN;
    status.call_id = 1;
    status.state = 4;
    status.call_mode = 5;
    const auto number = U(u"0123");
    // The two lengths are in characters, name first and number second. The texts are copied into
    // the record's own arrays, so the status record has no pointers and can be compared and sent
    // as plain bytes.
    call_sb_status_texts_set(&status, g_name.data(), 6, number.data(), 4);
    // The image is the structure's own memory, so the offsets checked below pin its layout.
    // Adding, reordering or padding a member would change what the receiver gets.
    Bytes image(reinterpret_cast<const std::uint8_t*>(&status),
                reinterpret_cast<const std::uint8_t*>(&status) + sizeof status);
    EXPECT_EQ(image[4], 4) << "byte 4: the state";
    EXPECT_EQ(image[7], 5) << "byte 7: the call mode";
    EXPECT_EQ(image[10], 6);
    EXPECT_EQ(image[11], 4);
    // This and the next check hold on a little-endian host. The status texts aren't byte-swapped
    // as the other sub-blocks' texts are, so sender and receiver must share the byte order.
    EXPECT_EQ(image[12], 'M') << "host order: low byte first";
    EXPECT_EQ(image[13], 0);
    // The name array takes 50 units, 100 bytes from offset 12, so the number starts at offset 112
    // however short the name is.
    EXPECT_EQ(image[12 + 100], '0');
    const std::uint8_t resp[] = {2, CALL_STATUS_RESP, 1, 0xFF};
    // The 4 is the raw length of the fixed part, so the status record begins at offset 4, which is
    // the offset passed to the unpacker below.
    const Bytes packed = Take(call_msg_pack_one(4, resp, &status));
    ASSERT_EQ(packed.size(), 4u + 212u);
    EXPECT_EQ(Bytes(packed.begin() + 4, packed.end()), image);
    ASSERT_EQ(call_sb_unpack(packed.data(), static_cast<std::uint32_t>(packed.size()), 4, &sb), 212u);
    EXPECT_EQ(std::memcmp(&sb.status, &status, sizeof status), 0);
    EXPECT_EQ(Str(sb.status.name), u"MORVIK");

    // The diagnostic sub-block: raw.
    const std::uint8_t diagnostic[] = {CALL_SB_DIAGNOSTIC, 4, 0x44, 0};
    // The codec takes this message apart when it is received but doesn't build it from a record,
    // so it is packed as a seven-byte image with the length given. Its last two bytes are the
    // diagnostic count 0 and the sub-block count 1.
    const std::uint8_t terminated[] = {0, CALL_TERMINATED_RESP, 1, 0x65, 0x10, 0, 1};
    EXPECT_EQ(Take(call_msg_pack_one(7, terminated, diagnostic)), (Bytes{0, 4, 1, 0x65, 0x10, 0, 1, 0x0B, 4, 0x44, 0}));
}

TEST(CallMsgSubBlocks, StatusTextsAreCappedAt49And47) {
    struct Case {
        std::size_t name, number;
        std::uint8_t name_length, number_length;
    };
    for (const Case& c : std::vector<Case>{{49, 47, 49, 47}, {50, 48, 49, 47}, {200, 200, 49, 47}, {0, 0, 0, 0}}) {
        // Both texts are filled to the end and have no zero unit, so the copy must go by the given
        // lengths. The zeros looked for below can't have come from the source.
        std::vector<ucs2_char> name(c.name + 1, 'n'), number(c.number + 1, '7');
        CallSbStatus s;
        // With the record pre-filled, a zero after the text or in the arrays' last units shows
        // that the setter put it there. A name of 200 characters is cut to 49, with the zero at
        // index 49.
        std::memset(&s, 0xA5, sizeof s);
        call_sb_status_texts_set(&s, name.data(), static_cast<std::uint32_t>(c.name), number.data(),
                                 static_cast<std::uint32_t>(c.number));
        EXPECT_EQ(s.name_length, c.name_length);
        EXPECT_EQ(s.number_length, c.number_length);
        EXPECT_EQ(s.name[c.name_length], 0);
        EXPECT_EQ(s.name[49], 0) << "unit 50 is always 0";
        EXPECT_EQ(s.number[47], 0) << "unit 48 is always 0";
        if (c.name_length) EXPECT_EQ(s.name[c.name_length - 1], 'n');
    }
}

// ---- Messages with sub-blocks ----

TEST(CallMsgCreateReq, SubBlocksByCount) {
    CallMsgCreate m{1, CALL_CREATE_REQ, 4, g_number.data(), 5, 2};
    CallSbCreateInfo info{CALL_SB_CREATE_INFO, 8, 0, CALL_PRESENTATION_SHOWN_CALL, 0, 0, 0};
    CallSbName name{CALL_SB_NAME, static_cast<std::uint8_t>(call_sb_name_len(6)), 1, 6, g_name.data()};
    const Bytes both = Take(call_msg_pack2(0, &m, &info, &name));
    EXPECT_EQ(both, Cat({{1, 0x01, 4}, W(u"0123"), {5, 2}, {1, 8, 0, 4, 0, 0, 0, 0}, {4, 16, 1, 6}, W(u"MORVIK")}));

    struct Case {
        const char* name;
        std::uint8_t count;
        bool info_read, name_read;
    };
    for (const Case& c : std::vector<Case>{{"count 0", 0, false, false}, {"count 1", 1, true, false},
                                           {"count 2", 2, true, true}}) {
        SCOPED_TRACE(c.name);
        Bytes wire = both;
        // Offset 12 is the sub-block count: three bytes of header, eight of number, then the call
        // mode. Both sub-blocks stay in the payload, so the lower counts also show that bytes
        // after the last counted sub-block are left unread and don't make the message fail.
        wire[3 + 8 + 1] = c.count;
        CallMsgCreate got;
        CallSbCreateInfo gi;
        CallSbName gn;
        std::memset(&gi, 0xA5, sizeof gi);
        std::memset(&gn, 0xA5, sizeof gn);
        ASSERT_TRUE(call_msg_unpack_create(wire.data(), static_cast<std::uint32_t>(wire.size()), &got, &gi, &gn));
        EXPECT_EQ(Str(got.number), u"0123");
        EXPECT_EQ(got.sb_count, c.count);
        EXPECT_EQ(gi.id, c.info_read ? CALL_SB_CREATE_INFO : 0xA5) << "untouched without it";
        if (c.info_read) EXPECT_EQ(gi.presentation, 4);
        EXPECT_EQ(gn.id, c.name_read ? CALL_SB_NAME : 0xA5);
        if (c.name_read) {
            EXPECT_EQ(Str(gn.name), u"MORVIK");
            // Freed only when the count let it be read. Otherwise the record still holds the 0xA5
            // fill, and its name pointer would be garbage handed to the allocator.
            call_sb_name_texts_free(&gn);
        }
        call_msg_create_texts_free(&got);
        EXPECT_EQ(got.number, nullptr);
    }
    // The second sub-block is read as a name, whatever its id.
    Bytes other = both;
    // Offset 21 is the second sub-block's id: 13 bytes of fixed part and 8 of create info come
    // before it.
    other[3 + 8 + 2 + 8] = CALL_SB_TEXT;
    CallMsgCreate got;
    CallSbCreateInfo gi;
    CallSbName gn;
    ASSERT_TRUE(call_msg_unpack_create(other.data(), static_cast<std::uint32_t>(other.size()), &got, &gi, &gn));
    EXPECT_EQ(gn.id, CALL_SB_TEXT);
    EXPECT_EQ(Str(gn.name), u"MORVIK");
    call_sb_name_texts_free(&gn);
    call_msg_create_texts_free(&got);
    // The records a caller does not want may be left out.
    ASSERT_TRUE(call_msg_unpack_create(both.data(), static_cast<std::uint32_t>(both.size()), &got, nullptr, nullptr));
    // With no record given for the name, its text isn't handed to the caller, so the number is the
    // one thing left to free.
    call_msg_create_texts_free(&got);
    // A count that promises a sub-block the payload lacks fails, the number freed.
    Bytes lying = Cat({{1, 0x01, 4}, W(u"0123"), {5, 2}, {1, 8, 0, 4, 0, 0, 0, 0}});
    got.number = nullptr;
    EXPECT_FALSE(call_msg_unpack_create(lying.data(), static_cast<std::uint32_t>(lying.size()), &got, &gi, &gn));
    EXPECT_EQ(got.number, nullptr);
}

TEST(CallMsgIncomingInd, TwoSubBlocks) {
    CallMsgIncoming m{0, CALL_INCOMING_IND, 1, 1, 4, g_number.data(), 0, nullptr, 2};
    CallSbCallInfo info{};
    info.id = CALL_SB_CALL_INFO;
    info.length = 10;
    info.from_network = 1;
    // Given as wire bytes, with 0x00, 0x07 in the 16-bit position, which unpacks to the value 7
    // checked below.
    const std::uint8_t caller[] = {CALL_SB_CALLER_INFO, 8, 1, 2, 0x00, 0x07, 0, 0};
    const Bytes wire = Take(call_msg_pack2(0, &m, &info, caller));
    EXPECT_EQ(wire, Cat({{0, 0x05, 1, 1, 4}, W(u"0123"), {0, 2}, {3, 10, 0, 0, 0, 1, 0, 0, 0, 0},
                         {9, 8, 1, 2, 0, 7, 0, 0}}));
    CallMsgRecord r;
    CallSbRecord a, b;
    ASSERT_TRUE(call_msg_unpack2(wire.data(), static_cast<std::uint32_t>(wire.size()), &r, 0, &a, &b));
    EXPECT_EQ(a.head.id, CALL_SB_CALL_INFO);
    EXPECT_EQ(a.call_info.from_network, 1);
    EXPECT_EQ(b.head.id, CALL_SB_CALLER_INFO);
    EXPECT_EQ(b.caller_info.value, 7);
    // The unpacked caller record handed back to the packer: its eight
    // bytes, nothing read beyond them.
    const CallSbCallerInfo unpacked = b.caller_info;
    // The third argument is an object of the caller info's own type, much smaller than the general
    // sub-block record. A packer that assumed the larger record behind every pointer would read
    // past its end.
    EXPECT_EQ(Take(call_msg_pack2(0, &r, &a, &unpacked)).size(), wire.size());
    call_msg_texts_free(&r);
    // With one sub-block the second record gets id 0; with the second cut
    // off the whole unpacking fails and leaves no text.
    Bytes one = wire;
    // Offset 14: five header bytes, eight of number and the name count come before the sub-block
    // count. The second sub-block remains in the payload but is no longer counted.
    one[4 + 8 + 2] = 1;
    ASSERT_TRUE(call_msg_unpack2(one.data(), static_cast<std::uint32_t>(one.size()), &r, 0, &a, &b));
    EXPECT_EQ(a.head.id, CALL_SB_CALL_INFO);
    EXPECT_EQ(b.head.id, 0);
    call_msg_texts_free(&r);
    EXPECT_FALSE(call_msg_unpack2(wire.data(), static_cast<std::uint32_t>(wire.size() - 1), &r, 0, &a, &b));
    EXPECT_EQ(r.incoming.first, nullptr);
    // The first sub-block is complete in the cut payload and could be read, yet its id is back to
    // 0. Unpacking gives the whole message or nothing, so a caller has nothing to free after a
    // failure.
    EXPECT_EQ(a.head.id, 0);
    EXPECT_EQ(b.head.id, 0);
    // The three sub-block packer.
    const std::uint8_t d[] = {CALL_SB_DIAGNOSTIC, 4, 9, 0};
    CallMsgIncoming m3 = m;
    m3.sb_count = 3;
    const Bytes three = Take(call_msg_pack3(0, &m3, &info, caller, d));
    EXPECT_EQ(three.size(), wire.size() + 4);
    EXPECT_EQ(Bytes(three.end() - 4, three.end()), (Bytes{0x0B, 4, 9, 0}));
}

// The sub-block's length byte, not what was written, moves the end on.
TEST(CallMsgPack, EndAdvancesByTheGivenLengthByte) {
    CallMsgConnected m{0, CALL_CONNECTED_IND, 1, 5, 0, nullptr, 2};
    CallSbName longer{CALL_SB_NAME, 8, 0, 1, g_name.data()};  // writes 6, says 8
    const std::uint8_t next[] = {CALL_SB_DIAGNOSTIC, 4, 0x44, 0};
    // The name starts at offset 6 and says 8, so the next sub-block lands at offset 14. The two
    // bytes in between were not written by the name and are 0, so the work buffer must not carry
    // over bytes from an earlier message.
    EXPECT_EQ(Take(call_msg_pack2(0, &m, &longer, next)),
              (Bytes{0, 3, 1, 5, 0, 2, 4, 8, 0, 1, 0, 'M', 0, 0, 0x0B, 4, 0x44, 0}));
    CallSbName shorter{CALL_SB_NAME, 4, 0, 2, g_name.data()};  // writes 8, says 4
    // Here the name writes offsets 6 to 13 but says 4, so the next sub-block starts at offset 10
    // and overwrites the four text bytes already written. The header still claims two characters.
    EXPECT_EQ(Take(call_msg_pack2(0, &m, &shorter, next)), (Bytes{0, 3, 1, 5, 0, 2, 4, 4, 0, 2, 0x0B, 4, 0x44, 0}));
}

// ---- The work buffer's and the payload's limits ----

TEST(CallMsgLimits, WorkBufferHolds256Bytes) {
    // An emergency check response of 126 characters: 4 + 252 = 256 bytes;
    // 127 characters do not fit.
    std::vector<ucs2_char> text(200, '5');
    for (std::uint8_t n : {126, 127}) {
        CallMsgEmergencyCheckResp m{0, CALL_EMERGENCY_CHECK_RESP, 1, n, text.data()};
        // At 127 characters the message would need 4 + 254 = 258 bytes. It is refused as a whole
        // and not shortened, so callers must expect null from a packer.
        const Bytes b = Take(call_msg_pack1(0, &m));
        if (n == 126) EXPECT_EQ(b.size(), 256u);
        else EXPECT_TRUE(b.empty());
    }
    // Sub-blocks up to the buffer's end and one byte past it.
    std::uint8_t head[] = {0, CALL_EMERGENCY_LIST_GET_RESP, 2};
    // These ids have no layout in the codec, so the sub-blocks are copied by their length byte: 3
    // + 200 + 53 = 256 fills the buffer exactly.
    std::uint8_t raw1[200] = {0x70, 200}, raw2[53] = {0x71, 53};
    EXPECT_EQ(Take(call_msg_pack2(3, head, raw1, raw2)).size(), 256u);
    // The total is now 257. The array still has 53 bytes, so the check against the buffer must
    // come before the copy, or the copy would read past the source as well.
    raw2[1] = 54;
    EXPECT_TRUE(Take(call_msg_pack2(3, head, raw1, raw2)).empty());
    // A raw fixed part longer than the buffer.
    std::uint8_t big[CALL_MSG_BUFFER_SIZE] = {0, 0x21};
    EXPECT_EQ(Take(call_msg_pack1(256, big)).size(), 256u);
    EXPECT_TRUE(Take(call_msg_pack1(257, big)).empty());
    // call_sb_pack and call_msg_pack_fixed keep to the capacity given.
    std::uint8_t buffer[16] = {};
    CallSbName name{CALL_SB_NAME, 16, 0, 6, g_name.data()};
    // Capacity comes second and the write offset third. At offset 0 the name's 4 + 12 bytes end at
    // 16 exactly; at offset 1 they would end at 17, so 0 is returned.
    EXPECT_EQ(call_sb_pack(buffer, 16, 0, &name), 16u);
    EXPECT_EQ(call_sb_pack(buffer, 16, 1, &name), 0u);
    CallMsgEmergencyCheck check{0, CALL_EMERGENCY_CHECK_REQ, 3, g_112.data(), 0};
    // Header and count take 3 bytes, the number 6 and the search mode 1, so 10 is the smallest
    // capacity that works.
    EXPECT_EQ(call_msg_pack_fixed(buffer, 10, 0, &check), 10u);
    EXPECT_EQ(call_msg_pack_fixed(buffer, 9, 0, &check), 0u);
}

TEST(CallMsgLimits, MalformedRecordsAreNotPacked) {
    // A count above 0 with a null text is refused. Null goes with a count of 0, as the empty cases
    // above use it.
    CallMsgCreate no_text{0, CALL_CREATE_REQ, 3, nullptr, 5, 0};
    EXPECT_EQ(call_msg_pack1(0, &no_text), nullptr);
    CallMsgDtmfSend no_digits{0, CALL_DTMF_SEND_REQ, 2, nullptr, 1};
    EXPECT_EQ(call_msg_pack1(0, &no_digits), nullptr);
    CallMsgConnected m{0, CALL_CONNECTED_IND, 1, 5, 0, nullptr, 1};
    const std::uint8_t tiny[] = {0x70, 1};
    EXPECT_EQ(call_msg_pack_one(0, &m, tiny), nullptr) << "a sub-block is at least its id and length";
    EXPECT_EQ(call_msg_pack_one(0, &m, nullptr), nullptr);
    EXPECT_EQ(call_msg_pack1(0, nullptr), nullptr);
}

TEST(CallMsgLimits, ReceivedPayloadIsNeverReadPast) {
    // Each payload is copied into a block of exactly its length, so that the
    // sanitizer catches a read past it.
    struct Case {
        const char* name;
        Bytes wire;
    };
    // The number row claims 9 characters, 18 bytes, with four left. The rows that run past the
    // sub-block have enough payload or a matching end, so there the sub-block's own length must
    // set the limit: the name says 9 characters in a sub-block of 4 bytes, all of them header.
    const std::vector<Case> cases = {
        {"number count past the end", {0, 0x01, 9, 0, '1', 5, 0}},
        {"diagnostic count past the end", {0, 0x04, 1, 0x64, 0x10, 200, 1, 2}},
        {"digits past the end", {0, 0x50, 60, '1', '2'}},
        {"sub-block count past the end", {0, 0x03, 1, 5, 0, 2, 0x04, 4, 0, 0}},
        {"sub-block length past the end", {0, 0x03, 1, 5, 0, 1, 0x70, 40, 1}},
        {"sub-block length 0", {0, 0x03, 1, 5, 0, 1, 0x70, 0}},
        {"sub-block id alone", {0, 0x03, 1, 5, 0, 1, 0x04}},
        {"name count past the sub-block", {0, 0x03, 1, 5, 0, 1, 0x04, 4, 0, 9, 0, 'A', 0, 'B'}},
        {"call info bytes past the sub-block", {0, 0x03, 1, 5, 0, 1, 0x03, 10, 0, 0, 0, 0, 0, 0, 0, 5}},
        {"create info shorter than 8", {0, 0x01, 0, 5, 1, 0x01, 4, 0, 0}},
        {"caller info shorter than its value", {0, 0x03, 1, 5, 0, 1, 0x09, 5, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* exact = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(c.wire.size())));
        std::memcpy(exact, c.wire.data(), c.wire.size());
        const auto n = static_cast<std::uint32_t>(c.wire.size());
        CallMsgRecord r;
        CallSbRecord a, b;
        EXPECT_FALSE(call_msg_unpack2(exact, n, &r, 0, &a, &b));
        CallMsgCreate create;
        // The create unpacker reads its sub-blocks by itself, so the two create rows go through it
        // too. The row with the short create info must fail even though null is passed for that
        // record: a sub-block nobody wants is still checked.
        if (exact[1] == CALL_CREATE_REQ) EXPECT_FALSE(call_msg_unpack_create(exact, n, &create, nullptr, nullptr));
        os_block_dealloc(exact);
    }
    // Too short to have an id, or no payload at all.
    const std::uint8_t one[] = {0};
    CallMsgRecord r;
    EXPECT_FALSE(call_msg_handle_forward(one, 1, &r, 0));
    EXPECT_FALSE(call_msg_handle_forward(nullptr, 0, &r, 0));
    // The null record is acceptable here because the lone byte has no length byte after it, so the
    // call must fail before it stores anything.
    EXPECT_EQ(call_sb_unpack(one, 1, 0, nullptr), 0u);
    // Reading one layout's message as another's is refused.
    const Bytes connected = ConnectedWith({});
    // Read as an incoming message, the zeros at offsets 4 and 5 would be the two text counts, and
    // the sub-block count at offset 6 is past the six-byte payload.
    EXPECT_EQ(call_msg_unpack_fixed(CALL_INCOMING_IND, connected.data(), 6, &r, 0), 0u);
    const Bytes no_cc = {0, CALL_CREATE_NO_CC_REQ, 0, 5, 0};
    // The id passed in picks the layout, not the one in the payload. The two create messages have
    // the same layout, so this reads all five bytes.
    EXPECT_EQ(call_msg_unpack_fixed(CALL_CREATE_REQ, no_cc.data(), 5, &r, 0), 5u);
    call_msg_texts_free(&r);
}

// A failed unpacking leaves no memory block behind.
TEST(CallMsgLimits, FailuresFreeWhatTheyAllocated) {
    // The failure is placed late on purpose: number and name have been read when the sub-block
    // turns out to claim 7 characters within a length of 4. By then there are texts to give back.
    const Bytes wire = Cat({{0, 0x05, 1, 1, 4}, W(u"0123"), {6}, W(u"MORVIK"), {1, 0x04, 4, 0, 7}});
    const std::uint16_t before = os_block_count_read(16);
    // The loop repeats the failure so that even a small loss in each pass would add up. Nothing is
    // freed here, as the unpacker has to do it on failure.
    for (int i = 0; i < 200; ++i) {
        CallMsgRecord r;
        CallSbRecord sb;
        ASSERT_FALSE(call_msg_unpack1(wire.data(), static_cast<std::uint32_t>(wire.size()), &r, 0, &sb));
    }
    EXPECT_EQ(os_block_count_read(16), before);
}

// ---- Common replies ----

TEST(CallMsgCommon, ServerInformationReplyIs36Bytes) {
    const Bytes b = Take(call_msg_server_info_pack(0x42));
    ASSERT_EQ(b.size(), 36u);
    // The transaction passed in comes back as byte 0. The last of these ten bytes, 26, is the size
    // of the text that follows with its terminating zero: 10 + 26 = 36.
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 10), (Bytes{0x42, 0xF0, 3, 0, 2, 0, 0, 0x0B, 9, 26}));
    // Built from a fixed 25 characters, not up to a zero, so a banner of the wrong length can't
    // run the read past the message. Offset 35 is then the terminator checked below.
    const std::string banner(reinterpret_cast<const char*>(b.data() + 10), 25);
    EXPECT_EQ(banner.substr(0, 17), "(GSM) Call server");
    EXPECT_EQ(b[35], 0) << "zero-terminated";
}

TEST(CallMsgCommon, NotSupportedReply) {
    struct Case {
        Bytes received, reply;
    };
    // Byte 3 of the reply repeats the refused id. Byte 5 is filled only for a received 0xF0 with a
    // third byte, as in the second row, where 5 is repeated. The first row also has a third byte,
    // but its id is 0x99, so byte 5 stays 0.
    const std::vector<Case> cases = {
        {{7, 0x99, 1, 2}, {7, 0xF0, 1, 0x99, 0, 0, 0, 0}},
        {{7, 0xF0, 5}, {7, 0xF0, 1, 0xF0, 0, 5, 0, 0}},
        {{7, 0xF0}, {7, 0xF0, 1, 0xF0, 0, 0, 0, 0}},
        {{7, 0x01}, {7, 0xF0, 1, 0x01, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Take(call_msg_not_supported_pack(c.received.data(), static_cast<std::uint32_t>(c.received.size()))),
                  c.reply);
    const std::uint8_t one[] = {7};
    // A single byte has a transaction but no id to report, so there is no reply and the caller
    // gets null.
    EXPECT_EQ(call_msg_not_supported_pack(one, 1), nullptr);
}

}  // namespace

}  // namespace call_msg_test
