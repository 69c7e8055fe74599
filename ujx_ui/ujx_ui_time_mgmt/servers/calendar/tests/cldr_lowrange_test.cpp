// The low-range messages: layouts at their byte offsets, refused short and
// over-claiming copies, the note record, and the translations both ways.
#include "cldr_lowrange.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "cldr_lowrange_fuzz_entry.h"
#include "cldr_payload_util.h"
#include "kmf_msg.h"
#include "os_mem_ready.h"

namespace {

using cldr_test::Bytes;
using cldr_test::Payload;
using cldr_test::Take;

// Low-range requests are built here as raw bytes, translated into their high-range form and
// compared byte by byte or unpacked into a CldrNote. For the way back, that note is copied into a
// read reply, packed, and translated into a low-range reply for a given low request id. The
// layout, record and conversion functions underneath are also called directly, at their limits and
// one byte short. Payloads are freed by the test that made them, and a note from SaveOf is cleaned
// at the end of its use, because read replies borrow its text and block pointers until then.
class CldrLowRange : public ::testing::Test {
protected:
    // GoogleTest calls this ahead of each test body, so the call comes before the first payload is
    // allocated and has to tolerate being repeated.
    void SetUp() override { os_mem_ready_once(); }
};

// The result is taken into a vector before the input payload is freed, so the two never depend on
// each other. A refused translation shows up as an empty vector. The state stays null for requests
// that need neither the server's list nor a new note id.
Bytes Translate(const Bytes& low, const CldrLrState* state = nullptr) {
    std::uint8_t* m = Payload(low);
    Bytes high = Take(cldr_lr_request_translate(m, state));
    CM_KMFMes_Free(m);
    return high;
}

// low_id is the id of the low-range request being answered, not the id of the reply: 0x19 yields a
// 0x1A reply. It has to be passed in because one high reply serves several requests; 0xB4, for
// example, answers 0x11, 0x13 and 0x3E.
Bytes ReplyOf(const Bytes& high, std::uint8_t low_id) {
    std::uint8_t* m = Payload(high);
    Bytes low = Take(cldr_lr_reply_translate(m, low_id));
    CM_KMFMes_Free(m);
    return low;
}

// Reads high byte first, so 0x07 0xE9 gives 2025. The index is not checked, so callers establish
// the size before they look at a field near the end.
std::uint16_t Be16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]); }
// The bytes are widened to 32 bits unsigned before shifting, so a top byte of 0x80 or more does
// not land in the sign bit of an int. 0, 0, 0xD2, 0xEE gives 53998.
std::uint32_t Be32(const Bytes& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// The save a low-range save becomes, unpacked (the caller cleans it).
CldrNote SaveOf(const Bytes& low, std::uint32_t new_id = 0) {
    // No list is offered here, just the id for a new note. A typed save brings its own id and
    // ignores new_id; the record write 0x40 has no id field and takes this one.
    CldrLrState state{nullptr, nullptr, 0, new_id};
    const Bytes high = Translate(low, &state);
    // Zeroed first so that a refused translation still returns a note with null parts, which the
    // caller can clean as usual. The checks are EXPECT because ASSERT returns without a value and
    // cannot be used in a function that returns a note.
    CldrNote n{};
    EXPECT_FALSE(high.empty());
    if (high.empty()) return n;
    EXPECT_EQ(high[1], CLDR_NOTE_WRITE_REQ);
    std::uint8_t* m = Payload(high);
    // The unpacked note holds its own copies of subject, number and block: the payload is freed on
    // the next line, yet the tests go on reading them.
    EXPECT_TRUE(cldr_kmf_note_write_req_unpack(m, &n));
    CM_KMFMes_Free(m);
    return n;
}

// A read reply (0x7E or 0xB4) holding the save's note, as the server would
// answer after storing it.
Bytes ReadReplyOf(const CldrNote& n, std::uint8_t id, std::uint8_t status = 0) {
    // The reply record borrows the note's subject, number and block instead of copying them. It
    // must therefore not be cleaned, and the note has to stay uncleaned until the pack below has
    // run. Fields not set here, such as text 1, stay zero.
    CldrNoteRead r{};
    r.transaction = n.transaction, r.status = status, r.category = n.category, r.note_id = n.note_id;
    r.alarm_lead = n.alarm_lead, r.icon = n.icon, r.alarm_option = n.alarm_option, r.type = n.type;
    r.start_year = n.start_year, r.start_month = n.start_month, r.start_day = n.start_day;
    r.start_hour = n.start_hour, r.start_minute = n.start_minute;
    r.end_year = n.end_year, r.end_month = n.end_month, r.end_day = n.end_day;
    r.end_hour = n.end_hour, r.end_minute = n.end_minute;
    r.repeat = n.repeat, r.birth_year = n.birth_year, r.priority = n.priority;
    r.subject_length = n.subject_length, r.subject = n.subject;
    r.number_length = n.number_length, r.number = n.number;
    r.block_length = n.block_length, r.block = n.block;
    return Take(cldr_kmf_note_read_resp_pack(id, &r));
}

// A meeting save: tid 5, id 0x0102 at 2025-06-14 09:30, lead 15, repeat 24,
// subject "ab", block {7}.
Bytes MeetingSave() {
    // Eighteen fixed bytes come first: id at 2, type at 4, date at 6, time at 10, lead at 12,
    // repeat at 14, subject length at 16, block length at 17. Two subject units and one block byte
    // make it 18 + 4 + 1 = 23 bytes.
    return {5, 0x01, 0x01, 0x02, 0x01, 0, 0x07, 0xE9, 6, 14, 9, 30, 0, 15, 0, 24, 2, 1, 0, 'a', 0, 'b', 7};
}

// ---- Layouts and their copies ----

TEST_F(CldrLowRange, EveryRequestRefusesEachShortCopyAndTakesTheWholeOne) {
    // Each entry is exactly as long as its layout and its own length fields demand, so dropping
    // even one byte must make it invalid. The 0x03 entry, for instance, is 18 fixed bytes plus one
    // subject unit and one number unit, 22 in all.
    const std::vector<Bytes> whole = {
        MeetingSave(),
        {1, 0x03, 0, 9, 2, 0, 0x07, 0xE9, 1, 2, 3, 4, 0xFF, 0xFF, 0, 0, 1, 1, 0, 'x', 0, '5'},
        {1, 0x05, 0, 9, 4, 0, 0x07, 0xB2, 3, 4, 0, 0, 0, 0, 0xD2, 0xEE, 1, 1, 0, 'y'},
        {1, 0x07, 0, 9, 8, 0, 0x07, 0xE9, 1, 2, 0, 0, 1, 0, 0, 'z'},
        {1, 0x0B, 0, 9}, {1, 0x0F, 0x07, 0xE9, 1, 2},
        {1, 0x11, 0, 9, 0x07, 0xE9, 1, 2, 0, 0, 0, 0}, {1, 0x13, 0, 9, 0x07, 0xE9, 1, 2, 0, 0, 0, 0},
        {1, 0x19, 0, 9}, {1, 0x1F, 3}, {1, 0x21}, {1, 0x23, 1}, {1, 0x25}, {1, 0x27, 1}, {1, 0x29}, {1, 0x2B, 2},
        {1, 0x31}, {1, 0x34, 0, 9}, {1, 0x36, 0, 9}, {1, 0x3A, 0, 9}, {1, 0x3E, 0, 9}, {1, 0x40, 2, 0xAA, 0xBB},
        {1, 0x42}, {1, 0x44, 0x07, 0xE9, 1, 2, 0, 9}, {1, 0x26, 6, 0}};
    for (const Bytes& w : whole) {
        for (std::size_t n = 0; n < w.size(); ++n) {
            Bytes cut(w.begin(), w.begin() + static_cast<long>(n));
            if (n < 2) cut = Bytes{1, w[1]}, cut.resize(n);
            std::uint8_t* m = Payload(n >= 2 ? cut : Bytes(w.begin(), w.begin() + static_cast<long>(n)));
            // The message id sits in byte 1, so prefixes of zero or one byte are merely allocated
            // and freed. Two-byte messages such as 0x21 have no prefix that reaches this check;
            // for them the whole-message check below is the one that counts.
            if (n >= 2) EXPECT_FALSE(cldr_lr_unpack_check(m)) << std::hex << int(w[1]) << " cut at " << n;
            // 0x26 is a reply layout and not a request, so the request translation is not asked
            // about it here.
            if (n >= 2 && w[1] != 0x26) EXPECT_TRUE(Take(cldr_lr_request_translate(m, nullptr)).empty());
            CM_KMFMes_Free(m);
        }
        std::uint8_t* m = Payload(w);
        // Taking the uncut message shows that the refusals above came from the missing bytes and
        // not from an unknown id or a bad example.
        EXPECT_TRUE(cldr_lr_unpack_check(m)) << std::hex << int(w[1]);
        CM_KMFMes_Free(m);
    }
}

TEST_F(CldrLowRange, MeetingLayoutOffsetsRoundTripAndOverClaimRefused) {
    const Bytes b = MeetingSave();
    std::uint8_t* m = Payload(b);
    CldrLrMeeting r{};
    // ASSERT rather than EXPECT, because the lines below index the subject and block arrays, which
    // are null after a refused unpack.
    ASSERT_TRUE(cldr_kmf_lr_meeting_unpack(m, &r));
    CM_KMFMes_Free(m);
    EXPECT_EQ(r.note_id, 0x0102);
    EXPECT_EQ(r.year, 2025);
    EXPECT_EQ(r.hour, 9);
    EXPECT_EQ(r.minute, 30);
    EXPECT_EQ(r.alarm_lead, 15);
    EXPECT_EQ(r.repeat, 24);
    ASSERT_EQ(r.subject_length, 2);
    EXPECT_EQ(r.subject[1], 'b');
    ASSERT_EQ(r.block_length, 1);
    EXPECT_EQ(r.block[0], 7);
    // Length and pack both work from the unpacked record, so equality with the original bytes
    // covers the reserved bytes and the part order too, not just the fields checked above.
    EXPECT_EQ(cldr_lr_meeting_length(&r), b.size());
    EXPECT_EQ(Take(cldr_kmf_lr_meeting_pack(0x01, &r)), b);
    // Releases the unpacked parts before the same record is used again for the refused copy, where
    // they would otherwise be lost.
    cldr_lr_meeting_clean(&r);

    Bytes claim = b;
    claim[17] = 2;  // two block bytes claimed, one held
    m = Payload(claim);
    // A nonzero value is planted so that the zero expected after the refusal proves the unpack
    // cleared the record, and does not merely reflect the clean above.
    r.year = 1;
    EXPECT_FALSE(cldr_kmf_lr_meeting_unpack(m, &r));
    EXPECT_EQ(r.year, 0);
    EXPECT_EQ(r.subject, nullptr);
    CM_KMFMes_Free(m);
}

// The birthday reply has a birth year at 16 that the birthday save lacks, which moves its alarm
// flag to 18 and its fixed part to 20 bytes against 18. Both years are needed because the stored
// start year can differ from the birth year.
TEST_F(CldrLowRange, ReplyLayoutsAtTheirOffsets) {
    CldrLrBirthday bd{};
    bd.transaction = 3, bd.note_id = 0x1234, bd.type = 4, bd.year = 2002, bd.month = 3, bd.day = 4;
    bd.alarm_value = 53998, bd.birth_year = 1970, bd.alarm_flag = 1;
    const Bytes b = Take(cldr_kmf_lr_birthday_pack(0x1A, &bd));
    ASSERT_EQ(b.size(), 20u);
    EXPECT_EQ(Be16(b, 2), 0x1234);
    EXPECT_EQ(b[4], 4);
    EXPECT_EQ(Be16(b, 6), 2002);
    EXPECT_EQ(Be32(b, 12), 53998u);
    EXPECT_EQ(Be16(b, 16), 1970);
    EXPECT_EQ(b[18], 1);

    cldr_lr_note_list_resp l{};
    l.transaction = 1, l.listed = 0x0102, l.position = 0x0304, l.status = 4;
    EXPECT_EQ(Take(cldr_kmf_lr_note_list_resp_pack(0x45, &l)), (Bytes{1, 0x45, 1, 2, 3, 4, 4, 0}));
    cldr_lr_note_ids_resp ids{};
    std::uint16_t v[2] = {0x0A0B, 0x0C0D};
    ids.transaction = 2, ids.total = 0x0100, ids.count = 2, ids.ids = v;
    // Total at 2, count at 4, status at 5, then two bytes for each id from 6, so two ids make 10
    // bytes. The record points at the local array v and is therefore never cleaned.
    EXPECT_EQ(Take(cldr_kmf_lr_note_ids_resp_pack(0x3B, &ids)), (Bytes{2, 0x3B, 1, 0, 2, 0, 0x0A, 0x0B, 0x0C, 0x0D}));
    cldr_lr_date_format_get_resp f{};
    f.transaction = 7, f.format = 6, f.status = 0;
    // Date format in byte 2, status in byte 3.
    const Bytes fb = Take(cldr_kmf_lr_date_format_get_resp_pack(0x26, &f));
    EXPECT_EQ(fb, (Bytes{7, 0x26, 6, 0}));
    std::uint8_t* m = Payload(fb);
    cldr_lr_date_format_get_resp back{};
    EXPECT_TRUE(cldr_kmf_lr_date_format_get_resp_unpack(m, &back));
    EXPECT_EQ(back.format, 6);
    CM_KMFMes_Free(m);
}

// ---- The note record ----

TEST_F(CldrLowRange, NoteRecordRoundTripsPerTypeAndRefusesShortCopies) {
    ucs2_char subject[] = {'h', 'i'}, number[] = {'1'};
    std::uint8_t block[] = {9, 8, 7};
    // Sizes are the fixed part plus two bytes for each text unit and one for each block byte. The
    // fixed part is 22 bytes, or 24 for type 4, which carries the birth year. With the two-unit
    // subject that gives 29, 28, 28 and 26.
    struct Case {
        std::uint8_t type;
        std::uint32_t size;
    } cases[] = {{1, 22 + 4 + 3}, {2, 22 + 2 + 4}, {4, 24 + 4}, {8, 22 + 4}};
    for (const Case& c : cases) {
        CldrLrNoteRecord r{};
        r.start = -1514764800, r.alarm = 15, r.type = c.type, r.repeat = 24, r.birth_year = 1970, r.alarm_flag = 1;
        r.subject_length = 2, r.subject = subject;
        // Just the part belonging to the type is attached: a block for type 1, a number for type
        // 2. Types 4 and 8 have the subject alone.
        if (c.type == 1) r.block_length = 3, r.block = block;
        if (c.type == 2) r.number_length = 1, r.number = number;
        // The record stores its own length in one byte, so it has to be filled in from the
        // computed size before writing. The largest case here is 29, well inside the byte.
        r.length = static_cast<std::uint8_t>(cldr_lr_note_record_size(&r));
        ASSERT_EQ(r.length, c.size) << int(c.type);
        std::uint8_t out[64];
        ASSERT_EQ(cldr_lr_note_record_write(&r, out, sizeof out), c.size);
        // Little-endian start at 4, subject units low byte first.
        EXPECT_EQ(out[4] | out[5] << 8 | out[6] << 16 | static_cast<std::uint32_t>(out[7]) << 24, static_cast<std::uint32_t>(std::int32_t{-1514764800}));
        EXPECT_EQ(out[12], c.size);
        EXPECT_EQ(out[13], c.type);
        CldrLrNoteRecord back{};
        ASSERT_TRUE(cldr_lr_note_record_read(out, c.size, &back));
        EXPECT_EQ(back.start, r.start);
        EXPECT_EQ(back.subject_length, 2);
        EXPECT_EQ(back.subject[1], 'i');
        if (c.type == 4) EXPECT_EQ(back.birth_year, 1970);
        if (c.type == 1) EXPECT_EQ(back.block[2], 7);
        if (c.type == 2) EXPECT_EQ(back.number[0], '1');
        // The parts read back are released before the same record serves the short read, which
        // must leave it cleared.
        cldr_lr_note_record_clean(&back);
        EXPECT_FALSE(cldr_lr_note_record_read(out, c.size - 1, &back)) << int(c.type);
        EXPECT_EQ(back.type, 0);
        // A buffer one byte too small yields 0, so a caller can tell from the return value that no
        // complete record was written.
        EXPECT_EQ(cldr_lr_note_record_write(&r, out, c.size - 1), 0u);
    }
}

// ---- Conversions ----

TEST_F(CldrLowRange, BirthdayAlarmValueBothWays) {
    // The value is the lead in seconds plus the seconds from the alarm time to the end of the day,
    // less 2. At 09:00 without lead that is 86400 - 32400 - 2 = 53998; a lead of 1440 minutes adds
    // 86400 and gives 140398.
    struct Case {
        std::uint32_t lead;
        std::uint8_t hour, minute;
        std::uint32_t value;
    } cases[] = {{0, 9, 0, 53998}, {0, 0, 0, 86398}, {0, 23, 59, 58}, {1440, 9, 0, 140398}, {2880, 12, 30, 214198}};
    for (const Case& c : cases) {
        EXPECT_EQ(cldr_lr_birthday_alarm_value(c.lead, c.hour, c.minute), c.value);
        // Starts at 1 so that the cases with lead 0 prove the function writes its output.
        std::uint32_t lead = 1;
        std::uint8_t h = 0, m = 0;
        ASSERT_TRUE(cldr_lr_birthday_alarm_of(c.value, &lead, &h, &m));
        EXPECT_EQ(lead, c.lead);
        EXPECT_EQ(h, c.hour);
        EXPECT_EQ(m, c.minute);
    }
    // Limits: the largest lead and the last valid hour and minute.
    EXPECT_NE(cldr_lr_birthday_alarm_value(71582788, 0, 0), CLDR_LR_BIRTHDAY_NO_ALARM);
    // 71582788 minutes are 4294967280 seconds, the last whole minute that fits in 32 bits. One
    // minute more is 4294967340 and is answered with the no-alarm value.
    EXPECT_EQ(cldr_lr_birthday_alarm_value(71582789, 0, 0), CLDR_LR_BIRTHDAY_NO_ALARM);
    EXPECT_EQ(cldr_lr_birthday_alarm_value(0, 24, 0), CLDR_LR_BIRTHDAY_NO_ALARM);
    EXPECT_EQ(cldr_lr_birthday_alarm_value(0, 23, 60), CLDR_LR_BIRTHDAY_NO_ALARM);
    std::uint32_t lead = 0;
    std::uint8_t h = 0, m = 0;
    // The no-alarm value must not decode into a time, so the reverse function reports false for
    // it.
    EXPECT_FALSE(cldr_lr_birthday_alarm_of(CLDR_LR_BIRTHDAY_NO_ALARM, &lead, &h, &m));

    // A low-range lead has 16 bits. Values up to 65534 pass unchanged, 65535 and above turn into
    // the long marker, and 0xFFFFFFFF means no lead. A second argument of 0 gives no lead even for
    // 15.
    EXPECT_EQ(cldr_lr_lead_of(15, 0xFFFFFFFF), 15);
    EXPECT_EQ(cldr_lr_lead_of(65534, 0xFFFFFFFF), 65534);
    EXPECT_EQ(cldr_lr_lead_of(65535, 0xFFFFFFFF), CLDR_LR_LEAD_LONG);
    EXPECT_EQ(cldr_lr_lead_of(0xFFFFFFFF, 0xFFFFFFFF), CLDR_LR_LEAD_NONE);
    EXPECT_EQ(cldr_lr_lead_of(15, 0), CLDR_LR_LEAD_NONE);
}

// ---- Typed saves and reads ----

TEST_F(CldrLowRange, MeetingAt0930WithLead15ThroughSaveAndRead) {
    // The low save has no end, icon, priority or birth year, so the translation supplies them: the
    // end equals the start, the icon follows the type, priority is 0x20 and the birth year is the
    // unset value 0xFFFF.
    CldrNote n = SaveOf(MeetingSave());
    EXPECT_EQ(n.transaction, 5);
    EXPECT_EQ(n.category, 0);
    EXPECT_EQ(n.note_id, 0x0102u);
    EXPECT_EQ(n.reserved8, 0xFFFFFFFFu);
    EXPECT_EQ(n.type, 1);
    EXPECT_EQ(n.icon, 0x8000005Eu);
    EXPECT_EQ(n.alarm_lead, 15u);
    EXPECT_EQ(n.alarm_option, 0xFFFFFFFFu);
    EXPECT_EQ(n.start_hour, 9);
    EXPECT_EQ(n.start_minute, 30);
    EXPECT_EQ(n.end_year, 2025);
    EXPECT_EQ(n.end_hour, 9);
    EXPECT_EQ(n.end_minute, 30);
    EXPECT_EQ(n.repeat, 24);
    EXPECT_EQ(n.priority, 0x20);
    EXPECT_EQ(n.birth_year, 0xFFFF);
    EXPECT_EQ(n.text1_length, 0);
    EXPECT_EQ(n.subject_length, 2);
    EXPECT_EQ(n.block_length, 1);

    // 0x19 becomes 0x7D for that id without a date.
    const Bytes read = Translate({9, 0x19, 0x01, 0x02});
    // The 16-bit id is widened to 32 bits and lands in bytes 4 to 7. The date bytes are all 0xFF,
    // the unset value, because 0x19 names a note without a day.
    EXPECT_EQ(read, (Bytes{9, 0x7D, 0, 0, 0, 0, 0x01, 0x02, 0xFF, 0xFF, 0xFF, 0xFF}));
    // The stored note read back answers the meeting layout with lead 15.
    n.transaction = 9;
    Bytes reply = ReplyOf(ReadReplyOf(n, CLDR_NOTE_READ_RESP), 0x19);
    // A meeting is read back in the same layout it was saved in, so the expected reply is the save
    // itself with another transaction and message id.
    Bytes expected = MeetingSave();
    expected[0] = 9, expected[1] = 0x1A;
    EXPECT_EQ(reply, expected);
    // The write's reply: 0x02 of 6 bytes with the id's low 16 bits.
    cldr_note_write_resp w{};
    w.transaction = 5, w.status = 0, w.note_id = 0x00010102;
    // 0x00010102 is cut to 0x0102, since the low reply has room for two id bytes.
    EXPECT_EQ(ReplyOf(Take(cldr_kmf_note_write_resp_pack(0x66, &w)), 0x01), (Bytes{5, 0x02, 0x01, 0x02, 0, 0}));
    cldr_note_write_req_clean(&n);
}

TEST_F(CldrLowRange, CallAndReminderSaves) {
    // The lead bytes 0xFF 0xFF widen to 0xFFFFFFFF, no alarm. Unlike a meeting, a call gets no
    // end: its end fields stay at the unset values 0xFFFF and 0xFF.
    CldrNote c = SaveOf({1, 0x03, 0, 9, 2, 0, 0x07, 0xE9, 1, 2, 3, 4, 0xFF, 0xFF, 0, 0, 1, 1, 0, 'x', 0, '5'});
    EXPECT_EQ(c.type, 2);
    EXPECT_EQ(c.icon, 0x8000005Du);
    EXPECT_EQ(c.alarm_lead, 0xFFFFFFFFu);
    EXPECT_EQ(c.end_year, 0xFFFF);
    EXPECT_EQ(c.end_minute, 0xFF);
    ASSERT_EQ(c.number_length, 1);
    EXPECT_EQ(c.number[0], '5');
    cldr_note_write_req_clean(&c);
    // A reminder belongs to a day without a time. Bytes 10 and 11 are 0, yet the start hour
    // becomes 0xFF and not midnight; the end takes over the day but has no hour either.
    CldrNote r = SaveOf({1, 0x07, 0, 9, 8, 0, 0x07, 0xE9, 1, 2, 0, 0, 1, 0, 0, 'z'});
    EXPECT_EQ(r.type, 8);
    EXPECT_EQ(r.icon, 0x8000005Fu);
    EXPECT_EQ(r.alarm_lead, 0xFFFFFFFFu);
    EXPECT_EQ(r.start_hour, 0xFF);
    EXPECT_EQ(r.end_day, 2);
    EXPECT_EQ(r.end_hour, 0xFF);
    cldr_note_write_req_clean(&r);
}

TEST_F(CldrLowRange, BirthdayOf1970StoredAs2002WithAlarmAt0900) {
    // Birth year 1970, 3 April, alarm value 53998 with the flag.
    CldrNote n = SaveOf({1, 0x05, 0, 9, 4, 0, 0x07, 0xB2, 4, 3, 0, 0, 0, 0, 0xD2, 0xEE, 1, 1, 0, 'y'});
    EXPECT_EQ(n.type, 4);
    EXPECT_EQ(n.icon, 0x8000005Cu);
    EXPECT_EQ(n.start_year, 2002);
    EXPECT_EQ(n.birth_year, 1970);
    EXPECT_EQ(n.start_month, 4);
    EXPECT_EQ(n.start_day, 3);
    EXPECT_EQ(n.start_hour, 9);
    EXPECT_EQ(n.start_minute, 0);
    EXPECT_EQ(n.alarm_lead, 0u);
    EXPECT_EQ(n.alarm_option, 0u);
    EXPECT_EQ(n.repeat, 0xFFFF);
    EXPECT_EQ(n.end_year, 0xFFFF);
    // Read back: year 2002, birth year 1970, the same alarm value and flag.
    const Bytes reply = ReplyOf(ReadReplyOf(n, CLDR_NOTE_READ_RESP), 0x19);
    // Twenty fixed bytes and one subject unit. The size is asserted first because the checks below
    // index up to byte 18.
    ASSERT_EQ(reply.size(), 22u);
    EXPECT_EQ(reply[1], 0x1A);
    EXPECT_EQ(Be16(reply, 6), 2002);
    EXPECT_EQ(Be32(reply, 12), 53998u);
    EXPECT_EQ(Be16(reply, 16), 1970);
    EXPECT_EQ(reply[18], 1);
    cldr_note_write_req_clean(&n);

    // Without a year (0 or 0xFFFF) and without an alarm.
    for (std::uint16_t y : {0, 0xFFFF}) {
        // Both year values stand for an unknown birth year and leave the start year unset as well.
        // The alarm field holds 0x0000FFFF with flag 0, and neither a lead nor an hour may come
        // out of it.
        CldrNote none = SaveOf({1, 0x05, 0, 9, 4, 0, static_cast<std::uint8_t>(y >> 8), static_cast<std::uint8_t>(y), 4,
                                3, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0});
        EXPECT_EQ(none.start_year, 0xFFFF);
        EXPECT_EQ(none.birth_year, 0xFFFF);
        EXPECT_EQ(none.alarm_lead, 0xFFFFFFFFu);
        EXPECT_EQ(none.start_hour, 0xFF);
        EXPECT_EQ(none.alarm_option, 0xFFFFFFFFu);
        cldr_note_write_req_clean(&none);
    }
    // A birth year after 2002 is the start year itself.
    CldrNote late = SaveOf({1, 0x05, 0, 9, 4, 0, 0x07, 0xD3, 4, 3, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0});
    // 0x07D3 is 2003, later than the floor of 2002, so it is kept.
    EXPECT_EQ(late.start_year, 2003);
    cldr_note_write_req_clean(&late);
}

TEST_F(CldrLowRange, ReadRepliesShortWhenNoTypedLayout) {
    // The short reply has six bytes: the id 0xFFFE, then 0x10, then a status. It stands in
    // whenever the note has a type without a low layout or the read did not succeed, so the client
    // still receives an answer to its request.
    CldrNote n = SaveOf(MeetingSave());
    n.type = 0x0200;
    // 0x19: type 0x0200 short with 1; not found (4) short with 6.
    EXPECT_EQ(ReplyOf(ReadReplyOf(n, CLDR_NOTE_READ_RESP), 0x19), (Bytes{5, 0x1A, 0xFF, 0xFE, 0x10, 1}));
    EXPECT_EQ(ReplyOf(ReadReplyOf(n, CLDR_NOTE_READ_RESP, 4), 0x19), (Bytes{5, 0x1A, 0xFF, 0xFE, 0x10, 6}));
    // 0x12 and 0x14 keep 4 and 7.
    EXPECT_EQ(ReplyOf(ReadReplyOf(n, CLDR_NOTE_READ_AT_RESP, 7), 0x11), (Bytes{5, 0x12, 0xFF, 0xFE, 0x10, 7}));
    // The same server status depends on the request: 4 becomes 6 for 0x19 but stays 4 for 0x13. A
    // status with no counterpart, such as 2, becomes 1.
    EXPECT_EQ(ReplyOf(ReadReplyOf(n, CLDR_NOTE_READ_AT_RESP, 4), 0x13), (Bytes{5, 0x14, 0xFF, 0xFE, 0x10, 4}));
    EXPECT_EQ(ReplyOf(ReadReplyOf(n, CLDR_NOTE_READ_AT_RESP, 2), 0x13), (Bytes{5, 0x14, 0xFF, 0xFE, 0x10, 1}));
    // A reply cut short answers as failed.
    EXPECT_EQ(ReplyOf({5, 0xB4, 0}, 0x11), (Bytes{5, 0x12, 0xFF, 0xFE, 0x10, 1}));
    cldr_note_write_req_clean(&n);
}

// ---- Lists ----

TEST_F(CldrLowRange, NextAndPreviousPositionsInTheServersList) {
    // Types 0x0020 and 0x0080 are skipped when stepping, while 1, 0x0200 and 8 are stops. Going
    // forward from id 3 passes over position 1 and lands on 2; going back from id 7 passes over
    // position 3 and lands on 2 as well.
    const std::uint32_t ids[] = {3, 4, 5, 6, 7};
    const std::uint16_t types[] = {1, 0x0020, 0x0200, 0x0080, 8};
    const CldrLrState state{ids, types, 5, 0};
    // 0xFFFE asks for the first stop of 0x11 or the last stop of 0x13. When there is nothing
    // further, or the given id is not in the list, the position is 5, the list's length, which
    // lies past its end.
    struct Case {
        std::uint8_t id;
        std::uint16_t note;
        std::uint16_t position;
    } cases[] = {{0x11, 0xFFFE, 0}, {0x11, 3, 2}, {0x11, 5, 4}, {0x11, 7, 5}, {0x11, 99, 5},
                 {0x13, 0xFFFE, 4}, {0x13, 7, 2}, {0x13, 5, 0}, {0x13, 3, 5}, {0x13, 99, 5}};
    for (const Case& c : cases) {
        const Bytes b = Translate({2, c.id, static_cast<std::uint8_t>(c.note >> 8), static_cast<std::uint8_t>(c.note),
                                   0x07, 0xE9, 6, 14, 0, 0, 0, 0},
                                  &state);
        ASSERT_EQ(b.size(), 10u);
        EXPECT_EQ(b[1], 0xB3);
        EXPECT_EQ(Be16(b, 2), c.position) << std::hex << int(c.id) << " " << c.note;
        EXPECT_EQ(Be16(b, 4), 2025);
        EXPECT_EQ(b[8], 1);  // the day's list
        EXPECT_EQ(b[9], 0);
    }
    // 0x3E: the next note of the whole calendar (order 0).
    CldrLrListQuery q{};
    std::uint8_t* m = Payload({2, 0x3E, 0xFF, 0xFE});
    ASSERT_TRUE(cldr_lr_list_query(m, &q));
    // 0x3E carries no day, so the query has the unset year, unlike 0x11 and 0x13, which search the
    // list of one day.
    EXPECT_EQ(q.year, 0xFFFF);
    EXPECT_EQ(q.order, 0);
    CM_KMFMes_Free(m);
    const Bytes b = Translate({2, 0x3E, 0, 4}, &state);
    // Id 4 sits at position 1 and has a skipped type, yet it still serves as a starting point: the
    // next stop is position 2.
    EXPECT_EQ(Be16(b, 2), 2);
    EXPECT_EQ(Be16(b, 4), 0xFFFF);
    EXPECT_EQ(b[8], 0);
}

TEST_F(CldrLowRange, NoteIdsWithAWideIdAnswerCountZeroStatusOne) {
    // 0x3A from the start asks 0x9E with id 0.
    EXPECT_EQ(Translate({4, 0x3A, 0xFF, 0xFE}), (Bytes{4, 0x9E, 0, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Be32(Translate({4, 0x3A, 0, 9}), 4), 9u);
    // The largest id that fits the low reply is 0xFFFD, because 0xFFFE is a marker. One id above
    // it drops the whole list; otherwise 0x10003 would be cut to 3 and name another note. A total
    // above 0xFFFF is answered as 0 with status 1. Status 7 passes, 6 becomes 0 and 4 becomes 1.
    struct Case {
        std::vector<std::uint32_t> ids;
        std::uint32_t total;
        std::uint8_t status;
        Bytes reply;
    } cases[] = {
        {{3, 0xFFFD}, 2, 0, {4, 0x3B, 0, 2, 2, 0, 0, 3, 0xFF, 0xFD}},
        {{3, 0xFFFE}, 2, 0, {4, 0x3B, 0, 2, 0, 1}},
        {{0x10003}, 2, 0, {4, 0x3B, 0, 2, 0, 1}},
        {{3}, 0x10000, 0, {4, 0x3B, 0, 0, 0, 1}},
        {{3}, 0xFFFF, 7, {4, 0x3B, 0xFF, 0xFF, 1, 7, 0, 3}},
        {{3}, 1, 6, {4, 0x3B, 0, 1, 1, 0, 0, 3}},
        {{3}, 1, 4, {4, 0x3B, 0, 1, 1, 1, 0, 3}},
    };
    for (const Case& c : cases) {
        cldr_note_ids_resp h{};
        // The reply record takes a pointer to mutable ids while the case is const, so it points at
        // this copy, which lives until the pack is done.
        std::vector<std::uint32_t> ids = c.ids;
        h.transaction = 4, h.count = static_cast<std::uint8_t>(ids.size()), h.status = c.status, h.total = c.total;
        h.ids = ids.data();
        EXPECT_EQ(ReplyOf(Take(cldr_kmf_note_ids_resp_pack(0x9F, &h)), 0x3A), c.reply) << c.total;
    }
}

// ---- The note record through 0x3E and 0x40 ----

TEST_F(CldrLowRange, RecordWriteWithUnequalLengthsIsRefusedAndAMeetingComesBackAsANote) {
    CldrNote n = SaveOf(MeetingSave());
    // 0x3E's reply carries the meeting as record type 1.
    Bytes read = ReplyOf(ReadReplyOf(n, CLDR_NOTE_READ_AT_RESP), 0x3E);
    // The length at byte 5 and the record from byte 6 are read next, so a shorter reply has to
    // stop the test here.
    ASSERT_GT(read.size(), 6u);
    EXPECT_EQ(read[1], 0x3F);
    EXPECT_EQ(Be16(read, 2), 0x0102);
    EXPECT_EQ(read[4], 0);
    const std::uint8_t length = read[5];
    ASSERT_EQ(read.size(), 6u + length);
    // The length appears twice, once in front of the record and once at offset 12 inside it, and
    // both must agree; the write direction refuses a record where they differ.
    EXPECT_EQ(read[6 + 12], length);
    EXPECT_EQ(read[6 + 13], 1);
    EXPECT_EQ(read[6 + 8], 15);  // alarm lead, little-endian
    // Written back through 0x40: a reminder note of type 0x0200 at 09:30.
    Bytes write = {6, 0x40, length};
    write.insert(write.end(), read.begin() + 6, read.end());
    // The write has no note id, so the id 77 from the state is used. The record's type 1 is not
    // restored: what comes back is type 0x0200 with that type's icon, though time, lead, subject
    // and block survive.
    CldrNote back = SaveOf(write, 77);
    EXPECT_EQ(back.type, 0x0200);
    EXPECT_EQ(back.icon, 0x80000084u);
    EXPECT_EQ(back.note_id, 77u);
    EXPECT_EQ(back.start_year, 2025);
    EXPECT_EQ(back.start_hour, 9);
    EXPECT_EQ(back.start_minute, 30);
    EXPECT_EQ(back.end_minute, 30);
    EXPECT_EQ(back.alarm_lead, 15u);
    EXPECT_EQ(back.subject_length, 2);
    EXPECT_EQ(back.block_length, 1);
    cldr_note_write_req_clean(&back);

    // Unequal length bytes (one step each way) and a length of 15: type 0x0100.
    for (int delta : {-1, 1}) {
        Bytes bad = write;
        // The inner length byte is at 3 + 12 = 15 of the message. The outer one stays as it was,
        // so the two differ by one in either direction.
        bad[2 + 1 + 12] = static_cast<std::uint8_t>(length + delta);
        CldrNote empty = SaveOf(bad, 77);
        EXPECT_EQ(empty.type, 0x0100) << delta;
        EXPECT_EQ(empty.subject_length, 0);
        cldr_note_write_req_clean(&empty);
    }
    // Both lengths agree at 15 this time, but a record needs at least 22 fixed bytes, so it is
    // refused all the same.
    CldrNote tiny = SaveOf({6, 0x40, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 15, 8, 0});
    EXPECT_EQ(tiny.type, 0x0100);
    cldr_note_write_req_clean(&tiny);
    // The server refuses type 0x0100 (status 4): 0x41 carries status 1.
    cldr_note_write_resp w{};
    w.transaction = 6, w.status = 4;
    EXPECT_EQ(ReplyOf(Take(cldr_kmf_note_write_resp_pack(0x66, &w)), 0x40), (Bytes{6, 0x41, 1, 0}));
    w.status = 3;
    EXPECT_EQ(ReplyOf(Take(cldr_kmf_note_write_resp_pack(0x66, &w)), 0x40), (Bytes{6, 0x41, 3, 0}));
    // A note of another type answers 0x3F status 1 without a record.
    n.type = 0x0020;
    // Unlike the short reply to 0x19, this one keeps the note's id and gives a record length of 0.
    EXPECT_EQ(ReplyOf(ReadReplyOf(n, CLDR_NOTE_READ_AT_RESP), 0x3E), (Bytes{5, 0x3F, 0x01, 0x02, 1, 0}));
    EXPECT_EQ(ReplyOf(ReadReplyOf(n, CLDR_NOTE_READ_AT_RESP, 7), 0x3E), (Bytes{5, 0x3F, 0x01, 0x02, 7, 0}));
    cldr_note_write_req_clean(&n);
}

// ---- Plain requests and replies ----

TEST_F(CldrLowRange, PlainRequestsBecomeTheirHighRangeRequests) {
    // Ids grow from two bytes to four, and fields unknown to the low range are filled in: unset
    // dates as 0xFF, category 0, a type mask of 0x000F. 0x44 names one day, which becomes both the
    // first and the last date. For 0x27 the values 1 and 2 pass, while 3 and 0 both become 4.
    struct Case {
        Bytes low, high;
    } cases[] = {
        {{1, 0x0B, 0, 9}, {1, 0x6F, 0, 0, 0, 0, 0, 9, 0xFF, 0xFF, 0xFF, 0xFF}},
        {{1, 0x0F, 0x07, 0xE9, 1, 2}, {1, 0x73, 0x07, 0xE9, 1, 2, 0, 0x0F, 0, 0}},
        {{1, 0x1F, 3}, {1, 0x83, 3}},
        {{1, 0x23, 6}, {1, 0x87, 6}},
        {{1, 0x27, 1}, {1, 0x8B, 1}},
        {{1, 0x27, 2}, {1, 0x8B, 2}},
        {{1, 0x27, 3}, {1, 0x8B, 4}},
        {{1, 0x27, 0}, {1, 0x8B, 4}},
        {{1, 0x21}, {1, 0x85}},
        {{1, 0x25}, {1, 0x89}},
        {{1, 0x29}, {1, 0x8D}},
        {{1, 0x31}, {1, 0x95, 0}},
        {{1, 0x42}, {1, 0xA6, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
        {{1, 0x2B, 2}, {1, 0x8F, 0, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0}},
        {{1, 0x34, 0, 9}, {1, 0x98, 0, 0, 0, 0, 0, 9}},
        {{1, 0x36, 0, 9}, {1, 0x9A, 0, 0, 0, 0, 0, 9}},
        {{1, 0x44, 0x07, 0xE9, 1, 2, 0, 9},
         {1, 0xA8, 0x07, 0xE9, 1, 2, 0x07, 0xE9, 1, 2, 0, 0x0F, 0, 0, 0, 9, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(Translate(c.low), c.high) << std::hex << int(c.low[1]);
    EXPECT_TRUE(Translate({1, 0x26, 1, 0}).empty());
    EXPECT_TRUE(cldr_lr_is_request(0x25));
    EXPECT_TRUE(cldr_lr_is_request(0x44));
    EXPECT_FALSE(cldr_lr_is_request(0x26));
    EXPECT_FALSE(cldr_lr_is_request(0x12));
    // In the table above the high id is the low id plus 0x64, as in 0x0B to 0x6F. 0x3E and 0x40
    // break that pattern, since they go to the positional read and the ordinary save.
    EXPECT_EQ(cldr_lr_high_id(0x3E), CLDR_NOTE_READ_AT_REQ);
    EXPECT_EQ(cldr_lr_high_id(0x40), CLDR_NOTE_WRITE_REQ);
    EXPECT_TRUE(Translate({1, 0x50}).empty());
}

TEST_F(CldrLowRange, RepliesMapTheirStatuses) {
    // Statuses are mapped per request, not by one shared table: 6 passes for 0x0B, becomes 1 for
    // 0x34, 9 for 0x42 and 4 for 0x44. For 0x31 and 0x36 an id of 0xFFFE turns a success into
    // status 1, while 0xFFFD is still delivered. Week start 4 comes back as 3.
    struct Case {
        std::uint8_t low;
        Bytes high, reply;
    } cases[] = {
        {0x0B, {1, 0x70, 6, 0, 0, 0, 0, 9, 0, 0, 0, 0}, {1, 0x0C, 0, 0, 6, 0, 0, 0}},
        {0x0B, {1, 0x70, 4, 0, 0, 0, 0, 9, 0, 0, 0, 0}, {1, 0x0C, 0, 0, 1, 0, 0, 0}},
        {0x0F, {1, 0x74, 0x07, 0xE9, 1, 2, 0, 0x03, 0, 0}, {1, 0x10, 0x07, 0xE9, 1, 2, 0x03, 0}},
        {0x0F, {1, 0x74, 0x07, 0xE9, 1, 2, 0, 0x20, 0, 0}, {1, 0x10, 0x07, 0xE9, 1, 2, 0x10, 0}},
        {0x0F, {1, 0x74, 0x07, 0xE9, 1, 2, 0, 0, 7, 0}, {1, 0x10, 0x07, 0xE9, 1, 2, 0, 7}},
        {0x0F, {1, 0x74, 0x07, 0xE9, 1, 2, 0, 0, 4, 0}, {1, 0x10, 0x07, 0xE9, 1, 2, 0, 1}},
        {0x1F, {1, 0x84, 0}, {1, 0x20, 0, 0}},
        {0x23, {1, 0x88, 4}, {1, 0x24, 1, 0}},
        {0x21, {1, 0x86, 3, 0}, {1, 0x22, 3, 0}},
        {0x25, {1, 0x8A, 6, 0}, {1, 0x26, 6, 0}},
        {0x25, {1, 0x8A, 6, 1}, {1, 0x26, 6, 1}},
        {0x29, {1, 0x8E, 2, 0}, {1, 0x2A, 2, 0}},
        {0x29, {1, 0x8E, 4, 0}, {1, 0x2A, 3, 0}},
        {0x2B, {1, 0x90, 5, 0, 0, 0, 0, 0}, {1, 0x2C, 5, 0}},
        {0x2B, {1, 0x90, 4, 0, 0, 0, 0, 0}, {1, 0x2C, 1, 0}},
        {0x31, {1, 0x96, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0}, {1, 0x32, 0, 9, 0, 0, 0, 0}},
        {0x31, {1, 0x96, 0, 0, 0, 0, 0xFF, 0xFE, 0, 0, 0, 0}, {1, 0x32, 0xFF, 0xFE, 1, 0, 0, 0}},
        {0x31, {1, 0x96, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 0x32, 0, 0, 3, 0, 0, 0}},
        {0x34, {1, 0x99, 2, 0, 0, 0, 0, 0}, {1, 0x35, 2, 0}},
        {0x34, {1, 0x99, 6, 0, 0, 0, 0, 0}, {1, 0x35, 1, 0}},
        {0x36, {1, 0x9B, 4, 0, 0, 0, 0, 9}, {1, 0x37, 0, 9, 6, 0, 0, 0}},
        {0x36, {1, 0x9B, 0, 0, 0, 0, 0xFF, 0xFE}, {1, 0x37, 0xFF, 0xFE, 1, 0, 0, 0}},
        {0x36, {1, 0x9B, 0, 0, 0, 0, 0xFF, 0xFD}, {1, 0x37, 0xFF, 0xFD, 0, 0, 0, 0}},
        {0x42, {1, 0xA7, 6, 0, 0, 0, 0, 0}, {1, 0x43, 9, 0}},
        {0x42, {1, 0xA7, 9, 0, 0, 0, 0, 0}, {1, 0x43, 9, 0}},
        {0x42, {1, 0xA7, 4, 0, 0, 0, 0, 0}, {1, 0x43, 1, 0}},
        {0x44, {1, 0xA9, 0, 3, 0, 0, 0, 2, 0, 0}, {1, 0x45, 0, 3, 0, 2, 0, 0}},
        {0x44, {1, 0xA9, 0, 0, 0, 0, 0, 0, 6, 0}, {1, 0x45, 0, 0, 0, 0, 4, 0}},
        {0x03, {1, 0x66, 2, 0, 0, 0, 0, 9, 0, 0, 0, 0}, {1, 0x04, 0, 9, 2, 0, 0, 0}},
        {0x05, {1, 0x66, 9, 0, 0, 0, 0, 9, 0, 0, 0, 0}, {1, 0x06, 0, 9, 1, 0, 0, 0}},
        {0x07, {1, 0x66, 3, 0, 0, 0, 0, 9, 0, 0, 0, 0}, {1, 0x08, 0, 9, 3, 0, 0, 0}},
        // A reply cut short answers as failed.
        {0x1F, {1, 0x84}, {1, 0x20, 1, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplyOf(c.high, c.low), c.reply) << std::hex << int(c.low) << " " << int(c.high[2]);
}

TEST_F(CldrLowRange, AlarmCopyOnlyForTypedCalendarNotesBelow0xFFFE) {
    CldrNote n = SaveOf(MeetingSave());
    n.transaction = 0;
    // The indication is freed inside the lambda before its copy is returned, so the copy has to be
    // an allocation of its own.
    const Bytes copy = Take([&] {
        const Bytes ind = ReadReplyOf(n, CLDR_ALARM_IND);
        std::uint8_t* m = Payload(ind);
        std::uint8_t* c = cldr_lr_alarm_ind_copy(m);
        CM_KMFMes_Free(m);
        return c;
    }());
    Bytes expected = MeetingSave();
    expected[0] = 0, expected[1] = 0x33;
    EXPECT_EQ(copy, expected);
    // Each refused row breaks one condition and keeps the others: an id of 0xFFFE, a category
    // other than 0, or a type without a low layout.
    struct Case {
        std::uint8_t category;
        std::uint32_t id;
        std::uint16_t type;
        bool sent;
    } cases[] = {{0, 0xFFFD, 1, true}, {0, 0xFFFE, 1, false}, {1, 3, 1, false}, {0, 3, 0x0200, false}, {0, 3, 8, true}};
    for (const Case& c : cases) {
        n.category = c.category, n.note_id = c.id, n.type = c.type;
        std::uint8_t* m = Payload(ReadReplyOf(n, CLDR_ALARM_IND));
        std::uint8_t* out = cldr_lr_alarm_ind_copy(m);
        EXPECT_EQ(out != nullptr, c.sent) << c.id << " " << c.type;
        // A refused indication gives null, so there is a copy to free just in the accepted cases.
        if (out) CM_KMFMes_Free(out);
        CM_KMFMes_Free(m);
    }
    cldr_note_write_req_clean(&n);
}

// ---- The fuzz entry, replayed ----

TEST_F(CldrLowRange, FuzzEntryRunsCleanOverCutAndPseudoRandomInputs) {
    // A fixed seed makes the generator yield the same inputs on each run, so a failing input can
    // be reproduced.
    std::mt19937 random(158);
    // The second seed is a record write whose two length bytes both say 22, the smallest valid
    // record, so its full length gets past the length checks.
    const Bytes seeds[] = {MeetingSave(), {1, 0x40, 22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 22, 8, 0, 0, 0, 0, 0, 0, 0, 0}};
    for (const Bytes& s : seeds)
        for (std::size_t n = 0; n <= s.size(); ++n) ASSERT_EQ(cldr_lowrange_fuzz_one(s.data(), n), 0);
    Bytes input;
    for (int i = 0; i < 4000; ++i) {
        input.resize(random() % 80);
        // Four bytes in five are drawn from 0 to 3. Length fields then tend to be small enough to
        // fit the input, which lets more inputs through to the code behind the length checks.
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 5 == 0 ? random() : random() % 4);
        // Byte 1 is the message id. The modulus keeps it between 0 and 0x45, so the inputs stay
        // within the low range instead of mostly being turned away as unknown.
        if (input.size() > 1) input[1] = static_cast<std::uint8_t>(random() % 0x46);
        ASSERT_EQ(cldr_lowrange_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace
