// The voice message indications' readers on their own: the indication of
// an announcing message (header elements, codings, the originator's
// marking), the SMS server's indication 0x05, the flags file answer (read
// only within the answer), the waiting flags and the merge.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sms_msg.h"
#include "sms_vmbx.h"

namespace sms_vmbx_ind_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A delivered message with `dcs`, the voice-mail byte, `udh` (UDHL first)
// and `text`.
SmsMessage* Message(std::uint8_t dcs, std::uint8_t vm = 0, const Bytes& udh = {}, const char16_t* text = nullptr) {
    // The caller owns the message and must release it with sms_msg_free, buffers included.
    SmsMessage* m = sms_msg_new();
    m->kind = SMS_KIND_DELIVER;
    m->dcs = dcs;
    m->vm_indication = vm;
    if (!udh.empty()) {
        m->udh = static_cast<std::uint8_t*>(sms_buf_alloc(udh.size()));
        std::memcpy(m->udh, udh.data(), udh.size());
        // This is the number of bytes held, not the UDHL, which is the first of those bytes. The
        // two may disagree on purpose: {9, 0x01, 2, 0x01, 3} claims nine bytes after the first but
        // holds five in all.
        m->udh_length = static_cast<std::uint8_t>(udh.size());
    }
    if (text) {
        const std::size_t n = std::char_traits<char16_t>::length(text);
        // One more than the length, because the loop below runs to i == n and so copies the
        // terminating zero too. A null text leaves the field as the new message had it.
        m->text = static_cast<ucs2_char*>(sms_buf_alloc((n + 1) * sizeof(ucs2_char)));
        for (std::size_t i = 0; i <= n; ++i) m->text[i] = text[i];
    }
    return m;
}

// The order of the fields is the order of the columns in the tables below. A line state is 1 for
// set and 0 for cleared, and the matching flag bit tells whether the message spoke of that line at
// all.
struct Expect {
    std::uint8_t flags, voice, line1, line2, fax, email, other;
};

void ExpectIndication(const SmsvmbxIndication& mi, const Expect& e) {
    EXPECT_EQ(mi.flags, e.flags);
    EXPECT_EQ(mi.voice_count, e.voice);
    EXPECT_EQ(mi.line1_state, e.line1);
    EXPECT_EQ(mi.line2_state, e.line2);
    EXPECT_EQ(mi.fax_count, e.fax);
    EXPECT_EQ(mi.email_count, e.email);
    EXPECT_EQ(mi.other_count, e.other);
}

// Short names keep each expected row on one line; a row such as {F | ST, 0, 0, 0, 1, 0, 0} reads
// as fax, to be stored, count 1.
constexpr std::uint8_t V = SMSVMBX_MI_VOICE, L1 = SMSVMBX_MI_LINE1, L2 = SMSVMBX_MI_LINE2, F = SMSVMBX_MI_FAX,
                       E = SMSVMBX_MI_EMAIL, O = SMSVMBX_MI_OTHER, ST = SMSVMBX_MI_STORE, MK = SMSVMBX_MI_MARKING;

// Header elements first, then the message-waiting codings, then the
// originator's marking; the store bit only with the codings 0xD and 0xE or
// a marked message's text.
TEST(SmsVmbxIndication, HeaderCodingAndOriginator) {
    // In the waiting codings the low two bits give the kind, bit 3 whether something waits: 0xD9
    // is kind 1 (fax) with bit 3 set, so count 1, while 0xD1 gives the fax flag with count 0. An
    // element carries its own count: {4, 0x01, 2, 0x01, 3} is UDHL 4, element 0x01 of length 2,
    // kind 1, count 3. With UDHL 3 the same element no longer fits and the coding decides. A
    // marking that clears a line yields the line's flag alone, without MK.
    struct Case {
        const char* what;
        std::uint8_t dcs, vm;
        Bytes udh;
        const char16_t* text;
        Expect e;
    } const cases[] = {
        {"0xC8: voice, count 1, no store", 0xC8, 0, {}, nullptr, {V, 1, 0, 0, 0, 0, 0}},
        {"0xC0: voice, nothing waiting", 0xC0, 0, {}, nullptr, {V, 0, 0, 0, 0, 0, 0}},
        {"0xD9: fax, store", 0xD9, 0, {}, nullptr, {F | ST, 0, 0, 0, 1, 0, 0}},
        {"0xD1: fax gone, no store", 0xD1, 0, {}, nullptr, {F, 0, 0, 0, 0, 0, 0}},
        {"0xEA: e-mail, store", 0xEA, 0, {}, nullptr, {E | ST, 0, 0, 0, 0, 1, 0}},
        {"0xCB: other", 0xCB, 0, {}, nullptr, {O, 0, 0, 0, 0, 0, 1}},
        {"0xF8: not a waiting group", 0xF8, 0, {}, nullptr, {0, 0, 0, 0, 0, 0, 0}},
        {"element type 1 count 3", 0x00, 0, {4, 0x01, 2, 0x01, 3}, nullptr, {F, 0, 0, 0, 3, 0, 0}},
        {"element over a coding: the element wins", 0xC8, 0, {4, 0x01, 2, 0x02, 7}, nullptr, {E, 0, 0, 0, 0, 7, 0}},
        {"element with coding 0xD: store", 0xD0, 0, {4, 0x01, 2, 0x00, 2}, nullptr, {V | ST, 2, 0, 0, 0, 0, 0}},
        {"two elements", 0x00, 0, {8, 0x01, 2, 0x00, 4, 0x01, 2, 0x03, 9}, nullptr, {V | O, 4, 0, 0, 0, 0, 9}},
        {"after a concatenation element", 0x00, 0, {9, 0x00, 3, 1, 2, 1, 0x01, 2, 0x01, 5}, nullptr,
         {F, 0, 0, 0, 5, 0, 0}},
        {"element of length 0: none, the coding counts", 0xC9, 0, {2, 0x01, 0}, nullptr, {F, 0, 0, 0, 1, 0, 0}},
        {"element past UDHL: none", 0xC8, 0, {3, 0x01, 2, 0x01, 3}, nullptr, {V, 1, 0, 0, 0, 0, 0}},
        {"UDHL past the bytes held: cut", 0x00, 0, {9, 0x01, 2, 0x01, 3}, nullptr, {F, 0, 0, 0, 3, 0, 0}},
        {"marking, line 1 set, text", 0x00, SMS_VM_PRESENT | SMS_VM_SET, {}, u"Call 123", {MK | L1 | ST, 0, 1, 0, 0, 0, 0}},
        {"marking, line 2 cleared", 0x00, SMS_VM_PRESENT | SMS_VM_LINE2, {}, nullptr, {L2, 0, 0, 0, 0, 0, 0}},
        {"marking, single space: no store", 0x00, SMS_VM_PRESENT | SMS_VM_SET, {}, u" ", {MK | L1, 0, 1, 0, 0, 0, 0}},
        {"marking, class 0 text: no store", 0x10, SMS_VM_PRESENT | SMS_VM_SET, {}, u"Hi", {MK | L1, 0, 1, 0, 0, 0, 0}},
        {"voice-mail byte without its present bit", 0x00, SMS_VM_SET, {}, u"Hi", {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmsMessage* m = Message(c.dcs, c.vm, c.udh, c.text);
        // The checks inside are EXPECTs, which don't leave the loop, so the message is freed even
        // when a row fails.
        ExpectIndication(smsvmbx_message_indication(m), c.e);
        sms_msg_free(m);
    }
    // A null message is allowed and gives an indication with nothing set.
    ExpectIndication(smsvmbx_message_indication(nullptr), {0, 0, 0, 0, 0, 0, 0});
}

// The SMS server's 0x05: exactly one sub-block within the indication, the
// location big-endian at byte 4; a later part of a concatenated message is
// dropped.
TEST(SmsVmbxIndication, ReceivedIndication) {
    const Bytes sb = {0x00, 0, 0x04, 0x00, 0xC8, 0x90, 0x30, 0x21, 0x80, 0x10, 0x10, 0x40, 0, 0, 0, 3,
                      0x82, 12, 1, 8, 12, 0x91, 0x94, 0x71, 0x21, 0x43, 0x65, 0x87,
                      0x80, 8, 4, 2, 0, 'H', 0, 'i'};
    // Eight bytes stand before the sub-block: bytes 4 and 5 hold the location, here 0x0102, and
    // byte 7 the number of sub-blocks.
    Bytes whole = {0x21, 0x05, 2, 0, 0x01, 0x02, 0, 1};
    whole.insert(whole.end(), sb.begin(), sb.end());
    // Byte 9 is the sub-block's own length byte, behind the eight leading bytes: 36, which ends
    // exactly at the end of the 44-byte indication.
    whole[9] = static_cast<std::uint8_t>(sb.size());
    std::uint16_t location = 0;
    SmsMessage* m = smsvmbx_received_message(whole.data(), static_cast<std::uint32_t>(whole.size()), &location);
    // An ASSERT, since the message is dereferenced below.
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(location, 0x0102);
    EXPECT_EQ(m->dcs, 0xC8);
    sms_msg_free(m);
    Bytes two = whole, past = whole;
    two[7] = 2;
    past[9] = static_cast<std::uint8_t>(sb.size() + 1);
    // Four ways to be refused: two sub-blocks announced, a sub-block length one beyond the bytes
    // present (37 for 36), the last byte missing, and an indication that ends before the
    // sub-block's length byte.
    for (const Bytes& bad : {two, past, Bytes(whole.begin(), whole.end() - 1), Bytes(whole.begin(), whole.begin() + 9)}) {
        EXPECT_EQ(smsvmbx_received_message(bad.data(), static_cast<std::uint32_t>(bad.size()), &location), nullptr);
        // The location still holds 0x0102 from the good indication on the first pass, so a refusal
        // has to overwrite it with 0.
        EXPECT_EQ(location, 0);
    }
}

// Builds an answer of eight leading bytes, the status at byte 3, with the file content from byte 8
// on. Content byte 0 is therefore byte 8 of the answer, which the merge test reads back as
// bytes[8].
Bytes Answer(std::uint8_t status, Bytes content) {
    Bytes a = {0, 0x2C, SMSVMBX_FILE_READ, status, 1, 0, 0, 0};
    a.insert(a.end(), content.begin(), content.end());
    return a;
}

// The flags are read only within the answer: an answer that ends before a
// nibble's byte leaves its flag clear, one step inside it reads it.
TEST(SmsVmbxFile, FlagsOnlyWithinTheAnswer) {
    // A nibble of 0xA means waiting, 5 not waiting. Byte 8 holds the two lines, byte 9 fax and
    // e-mail, so length 10 still gives all the flags, 9 only the lines and 8 none.
    const Bytes full = Answer(1, {0xAA, 0xAA, 0, 0});
    struct Case {
        std::size_t length;
        std::uint32_t waiting;
    } const cases[] = {
        {12, SMSVMBX_WAIT_BOTH | SMSVMBX_WAIT_FAX | SMSVMBX_WAIT_EMAIL},
        {10, SMSVMBX_WAIT_BOTH | SMSVMBX_WAIT_FAX | SMSVMBX_WAIT_EMAIL},
        {9, SMSVMBX_WAIT_BOTH},
        {8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // Only the length shrinks; the buffer keeps its 0xAA bytes behind it. A reader that
        // ignored the length would find them and report flags that the row doesn't expect.
        const SmsvmbxFile f = smsvmbx_file_read(full.data(), static_cast<std::uint32_t>(c.length));
        EXPECT_TRUE(f.present);
        EXPECT_EQ(f.held, c.length);
        EXPECT_EQ(smsvmbx_waiting_flags(f, 0, SMSVMBX_SIM_TWO_LINES), c.waiting);
    }
    // Three bytes end before the status at byte 3, so the file can't count as present.
    EXPECT_FALSE(smsvmbx_file_read(full.data(), 3).present);
}

// The waiting flags: from the file when present (one line, two lines with
// one or both waiting, the permanent other bit beside it), else from the
// permanent flags.
TEST(SmsVmbxFile, WaitingFlags) {
    constexpr std::uint32_t TWO = SMSVMBX_SIM_TWO_LINES;
    struct Case {
        const char* what;
        Bytes answer;
        std::uint32_t perm, state, waiting;
    } const cases[] = {
        {"05 05: nothing, whatever the phone kept", Answer(1, {0x55, 0x55, 0, 0}), 0x1F, 0, 0},
        {"one line, line 1", Answer(1, {0x5A, 0x55, 0, 0}), 0, 0, SMSVMBX_WAIT_VOICE},
        {"one line, line 2 only", Answer(1, {0xA5, 0x55, 0, 0}), 0, 0, 0},
        {"two lines, both", Answer(1, {0xAA, 0x55, 0, 0}), 0, TWO, SMSVMBX_WAIT_BOTH},
        {"two lines, line 2", Answer(1, {0xA5, 0x55, 0, 0}), 0, TWO, SMSVMBX_WAIT_LINE2},
        {"fax and e-mail, other from the phone", Answer(1, {0x55, 0xAA, 0, 0}), SMSVMBX_PERM_OTHER, 0,
         SMSVMBX_WAIT_FAX | SMSVMBX_WAIT_EMAIL | SMSVMBX_WAIT_OTHER},
        {"no file: voice", Answer(2, {}), SMSVMBX_PERM_VOICE | SMSVMBX_PERM_LINE1, TWO, SMSVMBX_WAIT_VOICE},
        {"no file: both lines", Answer(2, {}), SMSVMBX_PERM_LINE1 | SMSVMBX_PERM_LINE2, TWO, SMSVMBX_WAIT_BOTH},
        {"no file: line 1, one line", Answer(2, {}), SMSVMBX_PERM_LINE1, 0, 0},
        {"no file: fax, e-mail, other", Answer(2, {}), SMSVMBX_PERM_FAX | SMSVMBX_PERM_EMAIL | SMSVMBX_PERM_OTHER, 0,
         SMSVMBX_WAIT_FAX | SMSVMBX_WAIT_EMAIL | SMSVMBX_WAIT_OTHER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SmsvmbxFile f = smsvmbx_file_read(c.answer.data(), static_cast<std::uint32_t>(c.answer.size()));
        EXPECT_EQ(smsvmbx_waiting_flags(f, c.perm, c.state), c.waiting);
    }
    EXPECT_EQ(smsvmbx_voice_picture(SMSVMBX_WAIT_BOTH), SMSVMBX_PIC_BOTH);
    EXPECT_EQ(smsvmbx_voice_picture(SMSVMBX_WAIT_LINE1 | SMSVMBX_WAIT_LINE2), SMSVMBX_PIC_LINE1);
    EXPECT_EQ(smsvmbx_voice_picture(SMSVMBX_WAIT_FAX), 0u);
}

// The merge of a message into the file and the permanent flags.
TEST(SmsVmbxFile, Merge) {
    constexpr std::uint32_t INFO = SMSVMBX_SIM_INFO_READ, TWO = SMSVMBX_SIM_TWO_LINES;
    // Fax and e-mail are taken freely without service bits; with them (the 3 in the state) each
    // needs its own permission bit. Counts only decide between set and clear: fax 3 gives nibble
    // 0xA, just as 1 would.
    struct Case {
        const char* what;
        SmsvmbxIndication mi;
        std::uint32_t waiting, state;
        std::uint8_t status;
        std::uint8_t b8, b9;        // file bytes 8 and 9 after
        std::uint32_t perm_before, perm;
    } const cases[] = {
        {"voice 1 on 05 05", {V, 1, 0, 0, 0, 0, 0}, 0, INFO, 1, 0x5A, 0x55, 0, SMSVMBX_PERM_VOICE},
        {"voice 0 clears", {V, 0, 0, 0, 0, 0, 0}, SMSVMBX_WAIT_VOICE, INFO, 1, 0x55, 0x55, SMSVMBX_PERM_VOICE, 0},
        {"voice without the SIM information: nothing", {V, 1, 0, 0, 0, 0, 0}, 0, 0, 1, 0x55, 0x55, 0, 0},
        {"line 1 while line 2 waits: both", {L1, 0, 1, 0, 0, 0, 0}, SMSVMBX_WAIT_LINE2, INFO | TWO, 1, 0xAA, 0x55, 0,
         SMSVMBX_PERM_LINE1 | SMSVMBX_PERM_LINE2},
        {"line 1 cleared while both wait", {L1, 0, 0, 0, 0, 0, 0}, SMSVMBX_WAIT_BOTH, INFO | TWO, 1, 0xA5, 0x55, 0,
         SMSVMBX_PERM_LINE2},
        {"line 2 alone", {L2, 0, 0, 1, 0, 0, 0}, 0, INFO | TWO, 1, 0xA5, 0x55, 0, SMSVMBX_PERM_LINE2},
        {"fax 3, no service bits", {F, 0, 0, 0, 3, 0, 0}, 0, 0, 1, 0x55, 0x5A, 0, SMSVMBX_PERM_FAX},
        {"fax with service bits but no fax bit", {F, 0, 0, 0, 3, 0, 0}, 0, INFO | 3, 1, 0x55, 0x55, 0, 0},
        {"e-mail with its bit", {E, 0, 0, 0, 0, 2, 0}, 0, INFO | 3 | SMSVMBX_SIM_EMAIL, 1, 0x55, 0xA5, 0,
         SMSVMBX_PERM_EMAIL},
        {"other: the phone's only", {O, 0, 0, 0, 0, 0, 4}, 0, INFO, 1, 0x55, 0x55, 0, SMSVMBX_PERM_OTHER},
        {"no file: the nibbles stay", {V, 1, 0, 0, 0, 0, 0}, 0, INFO, 2, 0x55, 0x55, 0, SMSVMBX_PERM_VOICE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from a file with nothing waiting, whatever its waiting column says, so a
        // nibble 0xA afterwards was written by the merge.
        const Bytes a = Answer(c.status, {0x55, 0x55, 0, 0});
        SmsvmbxFile f = smsvmbx_file_read(a.data(), static_cast<std::uint32_t>(a.size()));
        std::uint32_t perm = c.perm_before;
        // Changes the file and the permanent flags in place. Without a file (status 2) only the
        // permanent flags change, and so it is for other messages, which have no nibble.
        smsvmbx_merge(c.mi, c.waiting, c.state, f, perm);
        EXPECT_EQ(f.bytes[8], c.b8);
        EXPECT_EQ(f.bytes[9], c.b9);
        EXPECT_EQ(perm, c.perm);
    }
}

}  // namespace
}  // namespace sms_vmbx_ind_test
