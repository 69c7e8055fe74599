// The vCalendar messages byte by byte: the note's fixed part with every
// field at its offset in big-endian order, the texts and both transport
// blocks, the message sizes at the KMF limit, the status and data formats,
// every unpack on messages cut short or claiming more than they hold (in
// blocks with bytes behind the length, so that a read past the end would
// find them), and the field-use table of every note type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kmf_msg.h"
#include "os_mem_ready.h"
#include "vcs_cal_msg.h"
#include "versit_test_text.h"

namespace vcs_cal_msg_test {

namespace {

using versit_test::Take;
using versit_test::Msg;
using versit_test::Text;
using versit_test::Block;

using Bytes = std::vector<std::uint8_t>;

class VcsCalMsg : public ::testing::Test {
protected:
    // Runs before each test of this fixture, because the records, texts and messages below come
    // from the system's memory blocks. The field-use test at the end works on a local array and
    // does without the fixture.
    void SetUp() override { os_mem_ready_once(); }
};

// Joins the parts in the order given. An empty part adds nothing, so a case without texts or a
// block goes through the same call as one with them.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// UCS-2 text as the message carries it: each unit high byte first.
Bytes BigEndian(const std::u16string& s) {
    Bytes out;
    // Splits by shifting, so the result does not depend on the byte order of the machine: U+0416
    // gives 0x04, 0x16. No terminator is added, as the message gives each text's length instead.
    for (char16_t c : s) {
        out.push_back(static_cast<std::uint8_t>(c >> 8));
        out.push_back(static_cast<std::uint8_t>(c));
    }
    return out;
}

// Every fixed field a distinct value, so that each byte shows where it went.
void FillHead(SrvvcsNoteHead* h, std::uint8_t kind) {
    // The id, the block byte and the three lengths are left to the caller; pack takes the id as an
    // argument.
    h->tid = 0x11;
    h->kind = kind;
    h->todo = 1;
    // A negative value shows that all four bytes carry the sign: -15 goes out as FF FF FF F1.
    h->alarm = -15;
    h->category = 0x01020304;
    h->alarm_tone = 0x0A0B0C0D;
    h->start_year = 2003;
    h->start_month = 5;
    h->start_day = 17;
    h->start_hour = 9;
    h->start_minute = 30;
    h->end_year = 0xFFFF;
    h->end_month = 6;
    h->end_day = 18;
    h->end_hour = 10;
    h->end_minute = 0;
    h->repeat = 168;
    h->birth_year = 1970;
    h->priority = 0x30;
    h->todo_status = 7;
    h->extra = 0x5A;
    h->note_type = 0x0200;
}

// The fixed part FillHead gives, with the lengths and the block byte.
Bytes HeadBytes(std::uint8_t id, std::uint8_t kind, std::uint16_t l1, std::uint16_t l2, std::uint8_t l3,
                std::uint8_t block) {
    // Offsets that later tests index directly: the id is at 1, the kind at 2, length 1 at 34 and
    // 35, length 2 at 36 and 37, length 3 at 38, the block byte at 40 and the note type at 42 and
    // 43. The row must stay 44 bytes long, or those tests change the wrong byte.
    return {0x11, id, kind, 1,
            0xFF, 0xFF, 0xFF, 0xF1,  // alarm -15
            0x01, 0x02, 0x03, 0x04,  // category
            0x0A, 0x0B, 0x0C, 0x0D,  // alarm tone
            0x07, 0xD3, 5, 17, 9, 30,  // start 2003-05-17 09:30
            0xFF, 0xFF, 6, 18, 10, 0,  // end: no year
            0x00, 0xA8,                // weekly
            0x07, 0xB2,                // born 1970
            0x30, 7,
            static_cast<std::uint8_t>(l1 >> 8), static_cast<std::uint8_t>(l1),
            static_cast<std::uint8_t>(l2 >> 8), static_cast<std::uint8_t>(l2), l3,
            0x5A, block, 0,
            0x02, 0x00};
}

// Owns one note for the length of a test. The tests hang texts and address records on it and leave
// their release to the destructor. Copying is ruled out because two owners would free the same
// note.
struct NoteRecord {
    NoteRecord() : r(srvvcs_note_msg_new()) {}
    ~NoteRecord() { srvvcs_obj_msg_free(&r); }
    NoteRecord(const NoteRecord&) = delete;
    NoteRecord& operator=(const NoteRecord&) = delete;
    SrvvcsNote* r;
};

// ---- Note with block: what pack writes ----

struct PackCase {
    // One note to pack and the bytes due after its texts. The tail is written out by hand rather
    // than derived from kind and block, so the expectation does not repeat the rule under test.
    const char* name;
    std::uint8_t kind;
    std::uint8_t block;
    std::u16string text1, text2, text3;
    // The block that follows the texts (empty: none).
    Bytes tail;
};

TEST_F(VcsCalMsg, NotePackWritesTheFixedPartTheTextsAndTheBlockItsKindHas) {
    // The short-message block: a number field of 40 bytes (5 units, then 30 zero bytes), the
    // recipient's length in one byte, three zero bytes, then the recipient. With 8 recipient bytes
    // that makes 44 + 8 = 52.
    const Bytes sms = Cat({BigEndian(u"+4479"), Bytes(30, 0), {8, 0, 0, 0}, BigEndian(u"0123")});
    // A block is due when the block byte is 1 and the kind is 1 or 2. The last four cases break
    // one half of that condition each and expect the message to end with the texts, while the
    // block byte itself still goes out as given.
    const std::vector<PackCase> cases = {
        {"no texts, no block: 44 bytes", SRVVCS_KIND_INFRARED, 0, u"", u"", u"", {}},
        {"kind 2 with the block: 48 bytes", SRVVCS_KIND_INFRARED_LINK, 1, u"", u"", u"", {0x04, 0x2D, 0, 0}},
        {"kind 2 with the block and texts", SRVVCS_KIND_INFRARED_LINK, 1, u"Ab", u"Dentist", u"5", {0x04, 0x2D, 0, 0}},
        {"kind 1 with the block", SRVVCS_KIND_SMS, 1, u"x", u"Call", u"0123", sms},
        {"kind 2 without the block byte", SRVVCS_KIND_INFRARED_LINK, 0, u"", u"Call", u"", {}},
        {"kind 1 without the block byte", SRVVCS_KIND_SMS, 0, u"", u"", u"", {}},
        {"the block byte with kind 0", SRVVCS_KIND_INFRARED, 1, u"", u"S", u"", {}},
        {"the block byte with kind 3", 3, 1, u"", u"S", u"", {}},
    };
    for (const PackCase& c : cases) {
        SCOPED_TRACE(c.name);
        NoteRecord n;
        FillHead(n.r, c.kind);
        n.r->block = c.block;
        // The text lengths count UCS-2 units, not bytes: "Dentist" gives 7 here and 14 bytes in
        // the message.
        n.r->length1 = static_cast<std::uint16_t>(c.text1.size());
        n.r->length2 = static_cast<std::uint16_t>(c.text2.size());
        n.r->length3 = static_cast<std::uint8_t>(c.text3.size());
        n.r->text1 = Block(c.text1);
        n.r->text2 = Block(c.text2);
        n.r->text3 = Block(c.text3);
        // Both address records are present in every case, so a missing tail is due to the kind and
        // block byte and not to a null pointer. The 0x77 filler in the last two bytes must not
        // reach the message, where the expected tail has zeros.
        n.r->link = static_cast<SrvvcsLinkAddr*>(os_block_alloc(sizeof(SrvvcsLinkAddr)));
        *n.r->link = {0x04, 0x2D, {0x77, 0x77}};
        n.r->sms = srvvcs_sms_addr_new();
        // Copies 5 units without a terminator. The other 30 bytes of the number are expected as
        // zeros, so this relies on the new record starting out cleared.
        std::memcpy(n.r->sms->number, u"+4479", 10);
        // Unlike the text lengths this one counts bytes: 8 for the four characters of "0123".
        n.r->sms->recipient_length = 8;
        n.r->sms->recipient = Block(u"0123");
        const Bytes expected = Cat({HeadBytes(SRVVCS_NOTE_SEND, c.kind, n.r->length1, n.r->length2, n.r->length3,
                                              c.block),
                                    BigEndian(c.text1), BigEndian(c.text2), BigEndian(c.text3), c.tail});
        // The length function and pack must agree on every case, as the length decides whether a
        // message fits.
        EXPECT_EQ(srvvcs_note_msg_length(n.r), expected.size());
        EXPECT_EQ(Take(srvvcs_note_msg_pack(SRVVCS_NOTE_SEND, n.r)), expected);
    }
}

TEST_F(VcsCalMsg, NotePackTakesZerosForMissingTextsAndBlocks) {
    NoteRecord n;
    n.r->kind = SRVVCS_KIND_SMS;
    n.r->block = 1;
    n.r->length2 = 2;  // no text given
    // The fixed part, 2 units of missing text and a missing short-message block: 44 + 4 + 44 = 92
    // bytes. All are zero but the four set below, so null pointers must turn into zeros without
    // shifting what follows.
    Bytes expected(44 + 4 + 44, 0);
    expected[1] = SRVVCS_NOTE_SEND;
    expected[2] = 1;
    expected[37] = 2;
    expected[40] = 1;
    EXPECT_EQ(Take(srvvcs_note_msg_pack(SRVVCS_NOTE_SEND, n.r)), expected);
    n.r->kind = SRVVCS_KIND_INFRARED_LINK;
    // Shrinking keeps the leading bytes, so only the kind has to change: the link block is 4 bytes
    // where the short-message block was 44.
    expected.resize(44 + 4 + 4);
    expected[2] = 2;
    EXPECT_EQ(Take(srvvcs_note_msg_pack(SRVVCS_NOTE_SEND, n.r)), expected);
}

// The largest payload a KMF message carries is 65533 bytes: 44 + 2 x 32722
// texts + 44 + a recipient of 1 byte reach it, 2 bytes pass it.
TEST_F(VcsCalMsg, NotePackStopsAtTheLargestKmfPayload) {
    NoteRecord n;
    n.r->kind = SRVVCS_KIND_SMS;
    n.r->block = 1;
    // No text is attached; the length alone drives the size, and the missing text is packed as
    // zeros.
    n.r->length1 = 32722;
    n.r->sms = srvvcs_sms_addr_new();
    n.r->sms->recipient_length = 1;
    std::uint8_t* m = srvvcs_note_msg_pack(SRVVCS_NOTE_SEND, n.r);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(CM_KMFMes_GetLength(m), SRVVCS_PAYLOAD_MAX);
    CM_KMFMes_Free(m);
    n.r->sms->recipient_length = 2;
    // The length function reports the size past the limit, 65534, and does not cap it; refusing is
    // left to pack.
    EXPECT_EQ(srvvcs_note_msg_length(n.r), SRVVCS_PAYLOAD_MAX + 1);
    EXPECT_EQ(srvvcs_note_msg_pack(SRVVCS_NOTE_SEND, n.r), nullptr);
    // The widest lengths give 44 + 2 x (65535 + 65535 + 255) + 44 + 2 = 262740 bytes. Summed in 16
    // bits that would wrap to 596 and look like a small message, so the sum must be wider than the
    // limit it is compared with.
    n.r->length1 = 0xFFFF;
    n.r->length2 = 0xFFFF;
    n.r->length3 = 0xFF;
    EXPECT_EQ(srvvcs_note_msg_pack(SRVVCS_NOTE_SEND, n.r), nullptr);
    // The same note serves as a reply, which has no block; its texts alone are past the limit.
    EXPECT_EQ(srvvcs_note_reply_pack(SRVVCS_NOTE_RECEIVED, n.r), nullptr);
    EXPECT_EQ(srvvcs_note_msg_pack(SRVVCS_NOTE_SEND, nullptr), nullptr);
}

// ---- Note with block: round trips ----

TEST_F(VcsCalMsg, TextsAndTheShortMessageBlockKeepTheirValueAndGainTerminators) {
    // The characters tell the two bytes of a unit apart: U+00E9 has a zero high byte, while U+0416
    // and U+4E2D need both.
    const std::u16string text1 = u"\u00e9t\u0416", subject = u"Dentist \u4e2d", number = u"+441234567890";
    NoteRecord n;
    FillHead(n.r, SRVVCS_KIND_SMS);
    // Pack does not need this, but unpack stores the id it reads, and the two heads are compared
    // byte for byte below.
    n.r->id = SRVVCS_NOTE_SEND;
    n.r->block = 1;
    n.r->length1 = static_cast<std::uint16_t>(text1.size());
    n.r->length2 = static_cast<std::uint16_t>(subject.size());
    n.r->length3 = static_cast<std::uint8_t>(number.size());
    n.r->text1 = Block(text1);
    n.r->text2 = Block(subject);
    n.r->text3 = Block(number);
    n.r->sms = srvvcs_sms_addr_new();
    // The full 20 units of the number, no terminator.
    const std::u16string centre = u"+4479111222333444555";
    // Guards the copy of 40 bytes below, which must fill the number field exactly.
    ASSERT_EQ(centre.size(), SRVVCS_NUMBER_UNITS);
    std::memcpy(n.r->sms->number, centre.data(), 40);
    n.r->sms->recipient_length = 26;
    n.r->sms->recipient = Block(number);
    const Bytes packed = Take(srvvcs_note_msg_pack(SRVVCS_NOTE_SEND, n.r));
    // The block's start: 3 + 9 + 13 units of text make 50 bytes, so it begins at 94, and the whole
    // message is 94 + 44 + 26 = 164 bytes.
    const std::size_t at = 44 + 2 * (text1.size() + subject.size() + number.size());
    ASSERT_EQ(packed.size(), at + 44 + 26);
    EXPECT_EQ(Bytes(packed.begin() + 44, packed.begin() + 50), (Bytes{0x00, 0xE9, 0x00, 0x74, 0x04, 0x16}));
    EXPECT_EQ(Bytes(packed.begin() + static_cast<std::ptrdiff_t>(at), packed.end()),
              Cat({BigEndian(centre), {26, 0, 0, 0}, BigEndian(number)}));

    Msg m(packed);
    NoteRecord out;
    ASSERT_TRUE(srvvcs_note_msg_unpack(m.p, out.r));
    // Compares the head in memory, all 44 bytes at once, so a field that unpack misses shows up
    // without a check of its own.
    EXPECT_EQ(std::memcmp(static_cast<const SrvvcsNoteHead*>(out.r), static_cast<const SrvvcsNoteHead*>(n.r), 44), 0);
    EXPECT_EQ(out.r->id, SRVVCS_NOTE_SEND);
    EXPECT_EQ(out.r->alarm, -15);
    EXPECT_EQ(Text(out.r->text1), text1);
    EXPECT_EQ(Text(out.r->text2), subject);
    EXPECT_EQ(Text(out.r->text3), number);
    // The message carries no terminators; unpack has to add one behind the last unit it copies.
    EXPECT_EQ(out.r->text1[text1.size()], 0);
    ASSERT_NE(out.r->sms, nullptr);
    EXPECT_EQ(out.r->link, nullptr);
    // Read with a fixed count, because a number that fills its 20 units leaves no room for a
    // terminator.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out.r->sms->number), 20), centre);
    EXPECT_EQ(out.r->sms->recipient_length, 26);
    EXPECT_EQ(Text(out.r->sms->recipient), number);
    // Packing the unpacked note must give the same bytes again, which covers the fields not
    // checked one by one.
    EXPECT_EQ(Take(srvvcs_note_msg_pack(SRVVCS_NOTE_SEND, out.r)), packed);
}

TEST_F(VcsCalMsg, UnpackGivesEachPresentBlockItsRecordAndNoneToTheOthers) {
    struct Case {
        const char* name;
        std::uint8_t kind, block;
        Bytes tail;
        bool sms, link;
    };
    // Cases without a block end right after the fixed part, so an unpack that looked for one would
    // refuse them. Block byte 2 shows that the value must be exactly 1. The 9s after the zero
    // recipient length must be ignored and not taken as part of the length.
    const std::vector<Case> cases = {
        {"kind 0", 0, 1, {}, false, false},
        {"kind 1 without the block byte", 1, 0, {}, false, false},
        {"kind 1, the block with no recipient", 1, 1, Cat({BigEndian(u"+44"), Bytes(34, 0), {0, 9, 9, 9}}), true, false},
        {"kind 2", 2, 1, {0x08, 0x2D, 0x55, 0x66}, false, true},
        {"kind 2, block byte 2", 2, 2, {}, false, false},
        {"kind 9", 9, 1, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Msg m(Cat({HeadBytes(SRVVCS_NOTE_SEND, c.kind, 0, 0, 0, c.block), c.tail}));
        NoteRecord out;
        ASSERT_TRUE(srvvcs_note_msg_unpack(m.p, out.r));
        EXPECT_EQ(out.r->kind, c.kind);
        EXPECT_EQ(out.r->block, c.block);
        // A text of length 0 stays a null pointer and does not become an empty string, so users of
        // the record must check for null.
        EXPECT_EQ(out.r->text1, nullptr);
        EXPECT_EQ(out.r->text2, nullptr);
        EXPECT_EQ(out.r->text3, nullptr);
        EXPECT_EQ(out.r->sms != nullptr, c.sms);
        EXPECT_EQ(out.r->link != nullptr, c.link);
        if (out.r->sms) {
            EXPECT_EQ(Text(out.r->sms->number), u"+44");
            EXPECT_EQ(out.r->sms->recipient_length, 0);
            EXPECT_EQ(out.r->sms->recipient, nullptr);
        }
        if (out.r->link) {
            EXPECT_EQ(out.r->link->device, 0x08);
            EXPECT_EQ(out.r->link->object, 0x2D);
        }
    }
}

// A recipient of an odd byte count keeps its whole units; pack gives the
// length back, ending on the high byte of the terminator.
TEST_F(VcsCalMsg, OddRecipientLengthKeepsTheWholeUnits) {
    // Five bytes hold two whole units, "1" and "2", and the lone byte 0x33, which is dropped.
    Msg m(Cat({HeadBytes(SRVVCS_NOTE_SEND, 1, 0, 0, 0, 1), Bytes(40, 0), {5, 0, 0, 0}, BigEndian(u"12"), {0x33}}));
    NoteRecord out;
    ASSERT_TRUE(srvvcs_note_msg_unpack(m.p, out.r));
    ASSERT_NE(out.r->sms, nullptr);
    EXPECT_EQ(out.r->sms->recipient_length, 5);
    EXPECT_EQ(Text(out.r->sms->recipient), u"12");
    const Bytes again = Take(srvvcs_note_msg_pack(SRVVCS_NOTE_SEND, out.r));
    ASSERT_EQ(again.size(), 44u + 44 + 5);
    // The fifth byte now comes from the terminator that unpack added, not from the 0x33 received.
    EXPECT_EQ(again.back(), 0);
}

// ---- Note without block (0x2C) ----

TEST_F(VcsCalMsg, NoteWithoutBlockCarriesTheFixedPartAndTextsOnly) {
    SrvvcsNoteReply* r = srvvcs_obj_reply_new();
    ASSERT_NE(r, nullptr);
    FillHead(r, SRVVCS_KIND_INFRARED_LINK);
    r->block = 1;  // goes as it is, with no block
    r->length2 = 3;
    r->text2 = Block(u"Tea");
    const Bytes expected = Cat({HeadBytes(SRVVCS_NOTE_RECEIVED, 2, 0, 3, 0, 1), BigEndian(u"Tea")});
    EXPECT_EQ(srvvcs_note_reply_length(r), expected.size());
    EXPECT_EQ(Take(srvvcs_note_reply_pack(SRVVCS_NOTE_RECEIVED, r)), expected);
    srvvcs_obj_reply_free(&r);
    EXPECT_EQ(r, nullptr);
    // Freeing clears the caller's pointer, and a second call on the null pointer must do nothing.
    srvvcs_obj_reply_free(&r);

    // Received, with bytes after the texts that are not read.
    Msg m(Cat({expected, {0x04, 0x2D, 0, 0}}));
    // Unpack fills a record the caller has made and still owns, also when it refuses the message.
    SrvvcsNoteReply* in = srvvcs_obj_reply_new();
    ASSERT_TRUE(srvvcs_note_reply_unpack(m.p, in));
    EXPECT_EQ(in->id, SRVVCS_NOTE_RECEIVED);
    EXPECT_EQ(in->note_type, 0x0200);
    EXPECT_EQ(in->birth_year, 1970);
    EXPECT_EQ(in->text1, nullptr);
    EXPECT_EQ(Text(in->text2), u"Tea");
    EXPECT_EQ(in->text3, nullptr);
    EXPECT_EQ(Take(srvvcs_note_reply_pack(SRVVCS_NOTE_RECEIVED, in)), expected);
    srvvcs_obj_reply_free(&in);
}

// ---- Received messages cut short or claiming more than they hold ----

bool Zeroed(const void* record, std::size_t size) {
    // Looks at every byte, padding and pointers included, so clearing a record field by field may
    // not be enough to pass.
    const auto* p = static_cast<const std::uint8_t*>(record);
    for (std::size_t i = 0; i < size; ++i)
        if (p[i]) return false;
    return true;
}

enum class Format { status, note, reply, data };

// Unpacks the bytes with the format's unpack into a record filled with
// 0xA5: whether it was taken; a refused message leaves the record zeroed.
bool Unpack(Format f, const Bytes& b) {
    Msg m(b);
    switch (f) {
    case Format::status: {
        SrvvcsStatus r;
        std::memset(&r, 0xA5, sizeof r);
        const bool ok = srvvcs_status_msg_unpack(m.p, &r);
        if (!ok) EXPECT_TRUE(Zeroed(&r, sizeof r));
        return ok;
    }
    case Format::note: {
        SrvvcsNote* r = srvvcs_note_msg_new();
        // The fill makes any field that unpack leaves untouched visible. It also turns the
        // pointers into garbage, so unpack must not free or follow what it finds in the record,
        // and a refusal must clear them before the free below.
        std::memset(static_cast<void*>(r), 0xA5, sizeof *r);
        const bool ok = srvvcs_note_msg_unpack(m.p, r);
        if (!ok) EXPECT_TRUE(Zeroed(r, sizeof *r));
        srvvcs_obj_msg_free(&r);
        return ok;
    }
    case Format::reply: {
        SrvvcsNoteReply* r = srvvcs_obj_reply_new();
        std::memset(static_cast<void*>(r), 0xA5, sizeof *r);
        const bool ok = srvvcs_note_reply_unpack(m.p, r);
        if (!ok) EXPECT_TRUE(Zeroed(r, sizeof *r));
        srvvcs_obj_reply_free(&r);
        return ok;
    }
    case Format::data: {
        SrvvcsData* r = srvvcs_data_msg_new();
        std::memset(static_cast<void*>(r), 0xA5, sizeof *r);
        const bool ok = srvvcs_data_msg_unpack(m.p, r);
        if (!ok) EXPECT_TRUE(Zeroed(r, sizeof *r));
        srvvcs_data_msg_free(&r);
        return ok;
    }
    }
    // Every value of Format returns from its case; this line gives the function a result for
    // anything else.
    return false;
}

// A complete message and the unpack it belongs to, shared by the tests that cut it short or raise
// its lengths.
struct Whole {
    const char* name;
    Format format;
    Bytes bytes;
};

// The order matters: the length test takes entries 2, 3 and 6 by index (the note without a block,
// the short-message note and the data message) and the first entry that matches for the others.
// Add new messages at the end.
std::vector<Whole> WholeMessages() {
    // Lengths 2, 7 and 2 make 11 units, so the texts take 22 bytes and a block after them starts
    // at 66.
    const Bytes texts = Cat({BigEndian(u"ab"), BigEndian(u"Dentist"), BigEndian(u"12")});
    return {
        {"status 0x29", Format::status, {7, SRVVCS_NOTE_SEND_ANSWER, 0}},
        {"status 0x2A", Format::status, {7, SRVVCS_NOTE_SEND_RESULT, 1}},
        {"0x20 without block", Format::note, Cat({HeadBytes(SRVVCS_NOTE_SEND, 0, 2, 7, 2, 0), texts})},
        {"0x20 kind 1", Format::note,
         Cat({HeadBytes(SRVVCS_NOTE_SEND, 1, 2, 7, 2, 1), texts, BigEndian(u"+44"), Bytes(34, 0), {4, 0, 0, 0},
              BigEndian(u"77")})},
        {"0x20 kind 2", Format::note, Cat({HeadBytes(SRVVCS_NOTE_SEND, 2, 2, 7, 2, 1), texts, {1, 2, 0, 0}})},
        {"0x2C", Format::reply, Cat({HeadBytes(SRVVCS_NOTE_RECEIVED, 1, 2, 7, 2, 0), texts})},
        {"0x2D", Format::data, {1, SRVVCS_DATA_STORE, 0, 5, 3, 0, 0, 0, 'B', 'E', 'G', 'I', 'N'}},
        {"0x2D empty", Format::data, {1, SRVVCS_DATA_STORE, 0, 0, 3, 0, 0, 0}},
    };
}

TEST_F(VcsCalMsg, EveryUnpackRefusesEveryCutOfAWholeMessage) {
    for (const Whole& w : WholeMessages()) {
        SCOPED_TRACE(w.name);
        // The whole message has to be taken first; otherwise a refused cut could have some other
        // cause than its length.
        EXPECT_TRUE(Unpack(w.format, w.bytes));
        // Starts at the empty message and stops one byte before the whole one. For the data
        // message without data this shows that its 8 header bytes are all required.
        for (std::size_t n = 0; n < w.bytes.size(); ++n) {
            SCOPED_TRACE(n);
            EXPECT_FALSE(Unpack(w.format, Bytes(w.bytes.begin(), w.bytes.begin() + static_cast<std::ptrdiff_t>(n))));
        }
    }
}

// Each length a message carries, one more than the bytes hold: refused.
TEST_F(VcsCalMsg, LengthsClaimingMoreThanTheMessageHoldsAreRefused) {
    struct Case {
        const char* name;
        Format format;
        std::size_t at;  // the length byte raised by one (the low byte of a 16-bit length)
    };
    const std::vector<Case> cases = {
        {"text 1", Format::note, 35},       {"text 2", Format::note, 37},   {"text 3", Format::note, 38},
        {"0x2C text 1", Format::reply, 35}, {"0x2C text 3", Format::reply, 38}, {"data", Format::data, 3},
    };
    const std::vector<Whole> whole = WholeMessages();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For a note the search takes the one without a block, so that the texts end the message
        // and a raised length has nothing behind them to borrow from. The format is tested before
        // byte 40 is read, because data messages are shorter than that.
        const Whole& w = *std::find_if(whole.begin(), whole.end(), [&](const Whole& x) {
            return x.format == c.format && (c.format != Format::note || x.bytes[40] == 0);
        });
        Bytes b = w.bytes;
        // The lengths are small, so raising the low byte cannot carry into the high one: 7 becomes
        // 8.
        ++b[c.at];
        EXPECT_FALSE(Unpack(c.format, b));
        // The same claim with the bytes there is taken.
        b.push_back(0x41);
        // One more text unit needs both bytes. The data length counts bytes, so there the second
        // one is surplus and has to be ignored.
        b.push_back(0x42);
        EXPECT_TRUE(Unpack(c.format, b));
    }
    // The recipient's length: one byte more than the block holds.
    Bytes sms = whole[3].bytes;
    // Fixed part, texts and the 40 bytes of the number come before the recipient's length, which
    // puts it at 106.
    const std::size_t lengthAt = 44 + 22 + 40;
    ASSERT_EQ(sms[lengthAt], 4);
    sms[lengthAt] = 5;
    EXPECT_FALSE(Unpack(Format::note, sms));
    // The length counts bytes, so a single one makes the claim of 5 true, even though it is half a
    // unit.
    sms.push_back(0);
    EXPECT_TRUE(Unpack(Format::note, sms));
    // The widest claims of the 16-bit lengths.
    Bytes wide = whole[2].bytes;
    // 0xFFFF units claim 131070 bytes, which no longer fits 16 bits once doubled.
    wide[34] = wide[35] = 0xFF;
    EXPECT_FALSE(Unpack(Format::note, wide));
    Bytes data = whole[6].bytes;
    data[2] = data[3] = 0xFF;
    EXPECT_FALSE(Unpack(Format::data, data));
}

// A null message is told apart from a refused one: both return false, but here the record keeps
// its values, where a refusal clears it.
TEST_F(VcsCalMsg, UnpackWithoutMessageLeavesTheRecordAlone) {
    SrvvcsStatus s{1, 2, 3};
    EXPECT_FALSE(srvvcs_status_msg_unpack(nullptr, &s));
    EXPECT_EQ(s.status, 3);
    NoteRecord n;
    n.r->length1 = 9;
    EXPECT_FALSE(srvvcs_note_msg_unpack(nullptr, n.r));
    EXPECT_FALSE(srvvcs_note_reply_unpack(nullptr, n.r));
    EXPECT_EQ(n.r->length1, 9);
    n.r->length1 = 0;
    SrvvcsData d{};
    d.length = 4;
    EXPECT_FALSE(srvvcs_data_msg_unpack(nullptr, &d));
    EXPECT_EQ(d.length, 4);
}

// ---- Status and data ----

TEST_F(VcsCalMsg, StatusPacksItsThreeBytesUnderTheGivenId) {
    SrvvcsStatus* s = srvvcs_status_msg_new();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(Zeroed(s, sizeof *s));
    s->tid = 0;
    // A wrong id in the record shows that pack writes the one it is given: byte 1 comes out as
    // 0x2B.
    s->id = 0x99;
    s->status = SRVVCS_STATUS_TAKEN;
    EXPECT_EQ(Take(srvvcs_status_msg_pack(SRVVCS_NOTE_RECEIVED_ANSWER, s)), (Bytes{0, 0x2B, 2}));
    // The fourth byte is beyond the format's three and must be ignored, not refused.
    Msg m({9, SRVVCS_NOTE_SEND_RESULT, 1, 0xEE});
    ASSERT_TRUE(srvvcs_status_msg_unpack(m.p, s));
    EXPECT_EQ(s->tid, 9);
    EXPECT_EQ(s->id, SRVVCS_NOTE_SEND_RESULT);
    EXPECT_EQ(s->status, 1);
    srvvcs_status_msg_free(&s);
    EXPECT_EQ(s, nullptr);
    srvvcs_status_msg_free(&s);
    EXPECT_EQ(srvvcs_status_msg_pack(SRVVCS_NOTE_CANCELLED, nullptr), nullptr);
}

TEST_F(VcsCalMsg, DataKindZeroIsSentAsThreeAndTheDataIsCopied) {
    struct Case {
        std::uint8_t kind, sent;
    };
    // Just the kind 0 is replaced; 1 and 0xFF go out unchanged. The change is one-way, so a record
    // sent with 0 comes back as 3.
    for (const Case c : {Case{0, 3}, Case{3, 3}, Case{1, 1}, Case{0xFF, 0xFF}}) {
        SCOPED_TRACE(int{c.kind});
        SrvvcsData* d = srvvcs_data_msg_new();
        d->tid = 4;
        d->kind = c.kind;
        d->length = 3;
        d->data = static_cast<std::uint8_t*>(os_block_alloc(3));
        std::memcpy(d->data, "VCS", 3);
        const Bytes packed = Take(srvvcs_data_msg_pack(SRVVCS_DATA_STORE, d));
        // The header is 8 bytes: transaction, id, the length high byte first, the kind and three
        // zeros. The data starts at offset 8.
        EXPECT_EQ(packed, (Bytes{4, 0x2D, 0, 3, c.sent, 0, 0, 0, 'V', 'C', 'S'}));
        Msg m(packed);
        SrvvcsData* in = srvvcs_data_msg_new();
        ASSERT_TRUE(srvvcs_data_msg_unpack(m.p, in));
        EXPECT_EQ(in->kind, c.sent);
        EXPECT_EQ(in->length, 3);
        ASSERT_NE(in->data, nullptr);
        // The record must hold its own copy, as it is freed separately from the message it came
        // from.
        EXPECT_NE(in->data, m.p + 8);
        EXPECT_EQ(std::memcmp(in->data, "VCS", 3), 0);
        srvvcs_data_msg_free(&in);
        srvvcs_data_msg_free(&d);
        EXPECT_EQ(d, nullptr);
    }
}

// 8 + 65525 bytes reach the largest KMF payload; one more passes it.
TEST_F(VcsCalMsg, DataPackStopsAtTheLargestKmfPayload) {
    SrvvcsData d{};
    // No data is attached, so pack fills 65525 bytes with zeros, as it does for missing texts.
    d.length = SRVVCS_PAYLOAD_MAX - 8;
    std::uint8_t* m = srvvcs_data_msg_pack(SRVVCS_DATA_STORE, &d);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(CM_KMFMes_GetLength(m), SRVVCS_PAYLOAD_MAX);
    EXPECT_EQ(m[4], SRVVCS_DATA_KIND_DEFAULT);
    CM_KMFMes_Free(m);
    d.length += 1;
    EXPECT_EQ(srvvcs_data_msg_pack(SRVVCS_DATA_STORE, &d), nullptr);
}

// ---- Field use ----

TEST(VcsCalFields, EachNoteTypeSetsItsFlagsAndClearsTheOthers) {
    // A note type and the indexes of the flags that must be 1 for it; every other flag must be 0.
    struct Case {
        std::uint16_t type;
        std::vector<unsigned> set;
    };
    // The type is matched as a whole value and not bit by bit: 0x003 and 0xFFFF contain the bits
    // of known types and still set nothing.
    const std::vector<Case> cases = {
        {0x001, {2, 3, 4, 8, 9}},  {0x002, {0, 2, 8, 9, 10}},          {0x004, {1, 9, 10}},
        {0x008, {6, 7, 8, 9}},     {0x040, {3, 9, 11, 12, 13, 14}}, {0x200, {2, 5, 8, 9, 10}},
        {0x000, {}}, {0x010, {}}, {0x020, {}}, {0x080, {}}, {0x003, {}}, {0x100, {}}, {0xFFFF, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // One byte more than the table writes, kept as a guard. The fill 0x7E is neither 0 nor 1,
        // so a flag left unwritten fails the comparison too.
        std::uint8_t flags[SRVVCS_FIELD_FLAGS + 1];
        std::memset(flags, 0x7E, sizeof flags);
        srvvcs_msg_fields_init(c.type, flags);
        std::uint8_t expected[SRVVCS_FIELD_FLAGS + 1] = {};
        for (unsigned f : c.set) expected[f] = 1;
        expected[SRVVCS_FIELD_FLAGS] = 0x7E;  // nothing written past the record
        EXPECT_EQ(Bytes(flags, flags + sizeof flags), Bytes(expected, expected + sizeof expected));
    }
}

}  // namespace

}  // namespace vcs_cal_msg_test
