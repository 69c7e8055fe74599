// The vCalendar store's helpers: the versit note message, the calendar read
// reply and the entry converted each way (birthdays at 23:59:58, alarms as
// lead minutes, the swapped texts, the short-message numbers), the calendar
// and time requests byte by byte, every reply reader on good, failing and
// malformed replies (cut short inside blocks with bytes behind them, so a
// read past the end would find them), the next occurrence of a birthday,
// the time zone byte, the status replies to a requester and the IrMC
// information text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cm_connlayer.h"
#include "coding.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "os_mem.h"
#include "os_mem_ready.h"
#include "time_msg.h"
#include "vcal_note.h"
#include "versit_test_text.h"
#include "vcal_cal_replies.h"
#include "vcal_test_support.h"

namespace vcal_note_test {

namespace {

using versit_test::DT;
using versit_test::Show;
using versit_test::Text;
using versit_test::Block;
using versit_test::Take;
using versit_test::Msg;

using Bytes = std::vector<std::uint8_t>;

// Every case gives back the phone memory it took (blocks of the pool are no
// leak the sanitizer sees).
class VcalNote : public ::testing::Test {
protected:
    void SetUp() override {
        // The memory is made ready before the baseline is taken, so blocks set up once for the
        // process are not counted against the first case.
        os_mem_ready_once();
        live_ = os_live_blocks_for_test().size();
    }
    // Only the number of live blocks is compared. A case must therefore free each text, record and
    // message it obtains, including what the helpers hand back to it; one forgotten block fails
    // the case here.
    void TearDown() override { EXPECT_EQ(os_live_blocks_for_test().size(), live_); }
    std::size_t live_ = 0;
};

// Frees what texts an entry still holds (the helpers that free them leave
// null pointers).
void FreeTexts(VcalEntry* e) {
    os_block_dealloc(e->text1);
    os_block_dealloc(e->text2);
    os_block_dealloc(e->text3);
    // Clearing the pointers lets a case call this again, or call it after a helper has already
    // freed the texts, without a double free.
    e->text1 = e->text2 = e->text3 = nullptr;
}

// ---- The versit note message to an entry ----

struct NoteIn {
    // The end has no month or day of its own: Received copies the start's. An end_year of 0xFFFF
    // means no end. The alarm is in minutes before the start, with -1 for none and other negative
    // values after it. A tone of 0 gives a display alarm, 1 an audible one.
    std::uint16_t type;
    std::uint16_t year;
    std::uint8_t month, day, hour, minute;
    std::uint16_t end_year;
    std::uint8_t end_hour, end_minute;
    std::int32_t alarm;
    std::uint32_t tone;
};

// Packs and unpacks a send request as the versit server receives it.
SrvvcsNote* Received(const NoteIn& in, std::uint8_t kind, SrvvcsSmsAddr* sms, SrvvcsLinkAddr* link) {
    // A round trip through the packed form, so the cases see a record filled by the unpacker and
    // not one set up by hand. The returned record belongs to the caller, who passes it on to
    // vcal_entry_from_note_msg.
    SrvvcsNote* r = srvvcs_note_msg_new();
    r->tid = 1;
    r->kind = kind;
    r->todo = 0;
    r->alarm = in.alarm;
    r->category = VCAL_ICON_APPOINTMENT;
    r->alarm_tone = in.tone;
    r->start_year = in.year, r->start_month = in.month, r->start_day = in.day;
    r->start_hour = in.hour, r->start_minute = in.minute;
    r->end_year = in.end_year, r->end_month = in.month, r->end_day = in.day;
    r->end_hour = in.end_hour, r->end_minute = in.end_minute;
    // Other repeats are given in hours: 168 is 7 times 24, a weekly note.
    r->repeat = in.type == VCAL_TYPE_BIRTHDAY ? SRVVCS_REPEAT_YEARLY : 168;
    r->birth_year = in.type == VCAL_TYPE_BIRTHDAY ? 1970 : SRVVCS_NO_YEAR;
    r->priority = 2;
    r->todo_status = 3;
    r->extra = 0x5A;
    r->note_type = in.type;
    // Lengths count characters without a terminator: \"the description\" has 15. The description
    // sits in the first text and the subject in the second, the opposite of the entry's order.
    r->text1 = Block(u"the description");
    r->length1 = 15;
    r->text2 = Block(u"Subject");
    r->length2 = 7;
    r->text3 = Block(u"5551234");
    r->length3 = 7;
    r->sms = sms;
    r->link = link;
    // The flag tells that a transport block is present, whichever of the two kinds it is.
    r->block = (sms || link) ? 1 : 0;
    std::uint8_t* m = srvvcs_note_msg_pack(SRVVCS_NOTE_SEND, r);
    // Detached before the record is freed. The short-message block is freed by its caller and the
    // link block lives on the caller's stack, so freeing either along with the record would be
    // wrong.
    r->sms = nullptr;
    r->link = nullptr;
    srvvcs_obj_msg_free(&r);
    SrvvcsNote* out = srvvcs_note_msg_new();
    EXPECT_TRUE(srvvcs_note_msg_unpack(m, out));
    CM_KMFMes_Free(m);
    return out;
}

TEST_F(VcalNote, NoteMessageGivesTheEntryWithItsAlarmAndSwappedTexts) {
    struct Case {
        const char* what;
        NoteIn in;
        VcalDateTime start, end, alarm;
        std::uint32_t alarm_kind;
    };
    // Birthdays are pinned to 23:59:58 whatever time was sent, and the alarm counts from 23:59:
    // less 60 minutes is 22:59, even for the one sent at noon. Thirty minutes before 00:10 on 1
    // January 2005 is 23:40 on 31 December 2004. A lead of -5 puts the alarm five minutes after
    // 10:30.
    const Case cases[] = {
        {"a birthday on 10 June with a 60-minute alarm",
         {VCAL_TYPE_BIRTHDAY, 2005, 6, 10, 23, 59, 2005, 23, 59, 60, 1},
         DT(2005, 6, 10, 23, 59, 58), DT(2005, 6, 10, 23, 59, 58), DT(2005, 6, 10, 22, 59, 0), VCAL_ALARM_AUDIBLE},
        {"a birthday sent at noon: its alarm still from 23:59",
         {VCAL_TYPE_BIRTHDAY, 2005, 6, 10, 12, 0, 2005, 12, 0, 60, 1},
         DT(2005, 6, 10, 23, 59, 58), DT(2005, 6, 10, 23, 59, 58), DT(2005, 6, 10, 22, 59, 0), VCAL_ALARM_AUDIBLE},
        {"a meeting 10 minutes' alarm, with end",
         {VCAL_TYPE_MEETING, 2005, 3, 1, 10, 30, 2005, 11, 0, 10, 0},
         DT(2005, 3, 1, 10, 30), DT(2005, 3, 1, 11, 0), DT(2005, 3, 1, 10, 20), VCAL_ALARM_DISPLAY},
        {"no end, no alarm",
         {VCAL_TYPE_MEETING, 2005, 3, 1, 10, 30, 0xFFFF, 0, 0, -1, 0},
         DT(2005, 3, 1, 10, 30), VcalDateTime{}, VcalDateTime{}, VCAL_ALARM_DISPLAY},
        {"an alarm over midnight and a year",
         {VCAL_TYPE_MEETING, 2005, 1, 1, 0, 10, 2005, 1, 0, 30, 0},
         DT(2005, 1, 1, 0, 10), DT(2005, 1, 1, 1, 0), DT(2004, 12, 31, 23, 40), VCAL_ALARM_DISPLAY},
        {"an alarm 5 minutes after the start",
         {VCAL_TYPE_MEETING, 2005, 3, 1, 10, 30, 0xFFFF, 0, 0, -5, 0},
         DT(2005, 3, 1, 10, 30), VcalDateTime{}, DT(2005, 3, 1, 10, 35), VCAL_ALARM_DISPLAY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SrvvcsNote* n = Received(c.in, SRVVCS_KIND_INFRARED, nullptr, nullptr);
        VcalEntry e{};
        // The marker value shows that the two link outputs are left alone when the note came
        // without a link block.
        std::uint8_t device = 0xEE, object = 0xEE;
        ASSERT_EQ(vcal_entry_from_note_msg(&n, &e, nullptr, &device, &object), 0);
        // The helper takes the record by the address of its pointer, frees it and clears the
        // pointer.
        EXPECT_EQ(n, nullptr);
        EXPECT_EQ(Show(e.start), Show(c.start));
        EXPECT_EQ(Show(e.end), Show(c.end));
        EXPECT_EQ(Show(e.alarm), Show(c.alarm));
        EXPECT_EQ(e.alarm_kind, c.alarm_kind);
        EXPECT_EQ(e.icon, VCAL_ICON_APPOINTMENT);
        EXPECT_EQ(e.note_type, c.in.type);
        EXPECT_EQ(e.priority, 2);
        EXPECT_EQ(e.status, 3);
        EXPECT_EQ(e.extra, 0x5A);
        EXPECT_EQ(e.birth_year, c.in.type == VCAL_TYPE_BIRTHDAY ? 1970 : 0xFFFF);
        // The 168 hours of the message become the weekly code, the yearly marker the yearly code.
        EXPECT_EQ(e.repeat, c.in.type == VCAL_TYPE_BIRTHDAY ? VCAL_REPEAT_YEARLY : VCAL_REPEAT_WEEKLY);
        EXPECT_EQ(Text(e.text1), u"Subject");
        EXPECT_EQ(Text(e.text2), u"the description");
        EXPECT_EQ(Text(e.text3), u"5551234");
        EXPECT_EQ(device, 0xEE);  // no link transport
        FreeTexts(&e);
    }
}

TEST_F(VcalNote, TransportBlocksGiveTheShortMessageNumbersAndTheLink) {
    // Neither end nor alarm, so the cases below differ in their transport block alone.
    const NoteIn in{VCAL_TYPE_MEETING, 2005, 3, 1, 10, 30, 0xFFFF, 0, 0, -1, 0};
    {
        SCOPED_TRACE("short message");
        SrvvcsSmsAddr* sms = srvvcs_sms_addr_new();
        const std::u16string centre = u"+358401234567";
        // Two bytes for each character. The centre's number is an array inside the block, while
        // the recipient is a separately allocated text.
        std::memcpy(sms->number, centre.c_str(), 2 * centre.size());
        const std::u16string recipient = u"0401234";
        sms->recipient = Block(recipient);
        // Unlike the note's text lengths this one is in bytes: 7 characters give 14.
        sms->recipient_length = static_cast<std::uint8_t>(2 * recipient.size());
        SrvvcsNote* n = Received(in, SRVVCS_KIND_SMS, sms, nullptr);
        // Received has already packed the block and let go of it, so both the text and the block
        // are still this case's to free.
        os_block_dealloc(sms->recipient);
        os_block_dealloc(sms);
        VcalEntry e{};
        VcalSmsRecord record;
        std::memset(&record, 0xEE, sizeof record);
        ASSERT_EQ(vcal_entry_from_note_msg(&n, &e, &record, nullptr, nullptr), 0);
        // The expected bytes come from the same number coders applied to plain strings, so the
        // case checks which coder serves which field: the plain BCD form for the centre, the
        // address form for the recipient.
        std::uint8_t bcd[VCAL_SMS_FIELD_SIZE]{}, address[VCAL_SMS_FIELD_SIZE]{};
        code_number_to_bcd(bcd, "+358401234567");
        const int length = code_number_to_address(address, "0401234");
        EXPECT_EQ(Bytes(record.centre, record.centre + 9), Bytes(bcd, bcd + 9));
        EXPECT_EQ(Bytes(record.recipient, record.recipient + length), Bytes(address, address + length));
        EXPECT_EQ(record.recipient_length, length);
        // Seven digits at two to a byte take 4 bytes; the type and the count make 6.
        EXPECT_EQ(length, 6);  // 7 digits, type, count
        FreeTexts(&e);
    }
    {
        SCOPED_TRACE("link");
        // A stack object will do, because Received clears the record's link pointer before freeing
        // it.
        SrvvcsLinkAddr link{0x04, 0x2D, {0, 0}};
        SrvvcsNote* n = Received(in, SRVVCS_KIND_INFRARED_LINK, nullptr, &link);
        VcalEntry e{};
        std::uint8_t device = 0, object = 0;
        ASSERT_EQ(vcal_entry_from_note_msg(&n, &e, nullptr, &device, &object), 0);
        EXPECT_EQ(device, 0x04);
        EXPECT_EQ(object, 0x2D);
        FreeTexts(&e);
    }
    {
        SCOPED_TRACE("no entry: the record is freed all the same");
        SrvvcsNote* n = Received(in, SRVVCS_KIND_INFRARED, nullptr, nullptr);
        // Without an entry to fill, the call fails but still consumes the record. A caller must
        // not free it again after an error.
        EXPECT_EQ(vcal_entry_from_note_msg(&n, nullptr, nullptr, nullptr, nullptr), 1);
        EXPECT_EQ(n, nullptr);
    }
}

// ---- The entry to the calendar write request ----

VcalEntry Meeting() {
    // A base entry that cases alter. Its texts are null, so a case that needs none has nothing to
    // free. It has a birth year although it is a meeting: the write request drops that year, while
    // the note message passes it on.
    VcalEntry e{};
    e.start = DT(2005, 3, 1, 10, 30);
    e.end = DT(2005, 3, 1, 11, 0);
    e.note_type = VCAL_TYPE_MEETING;
    e.icon = VCAL_ICON_APPOINTMENT;
    e.priority = 1;
    e.status = 2;
    e.repeat = VCAL_REPEAT_DAILY;
    e.birth_year = 1999;
    return e;
}

// The write request as the calendar server reads it.
struct WriteReq {
    CldrNote n{};
    // Takes an entry all the way to the record a server would unpack. The entry is const here and
    // keeps its texts, so the case that adds texts frees them itself. The intermediate record and
    // message are both freed in this constructor.
    explicit WriteReq(const VcalEntry& e, std::uint32_t id = 7) {
        CldrNote* r = srvvcs_cal_write_req_build(&e, id);
        EXPECT_NE(r, nullptr);
        std::uint8_t* m = cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, r);
        cldr_note_write_req_free(&r);
        EXPECT_TRUE(cldr_kmf_note_write_req_unpack(m, &n));
        CM_KMFMes_Free(m);
    }
    // The unpacked record owns its texts, and it is a member rather than a heap block, so its
    // contents are cleaned and the record itself is not freed.
    ~WriteReq() { cldr_note_write_req_clean(&n); }
};

TEST_F(VcalNote, WriteRequestCarriesTheLeadTimeInMinutesBeforeTheStart) {
    struct Case {
        const char* what;
        VcalDateTime alarm;
        std::uint32_t lead;
    };
    // Leads are whole minutes rounded down: from 10:29:01 to 10:30 is 59 seconds, so 0. From 10
    // January to 1 March 2005 is 21 + 28 + 1 = 50 days, or 72000 minutes, more than 16 bits hold.
    // An alarm after the start is sent like no alarm at all, as 0xFFFFFFFF.
    const Case cases[] = {
        {"10 minutes before", DT(2005, 3, 1, 10, 20), 10},
        {"at the start", DT(2005, 3, 1, 10, 30), 0},
        {"5 minutes after", DT(2005, 3, 1, 10, 35), 0xFFFFFFFF},
        {"59 seconds before: no whole minute", DT(2005, 3, 1, 10, 29, 1), 0},
        {"50 days before", DT(2005, 1, 10, 10, 30), 72000},
        {"none", VcalDateTime{}, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VcalEntry e = Meeting();
        e.alarm = c.alarm;
        WriteReq w(e);
        EXPECT_EQ(w.n.alarm_lead, c.lead);
    }
}

TEST_F(VcalNote, WriteRequestFieldsAndTextsFromTheEntry) {
    VcalEntry e = Meeting();
    e.alarm_kind = VCAL_ALARM_AUDIBLE;
    e.kind = VCAL_KIND_TODO;
    std::u16string long_text(170, u'x');
    // The entry's texts go to differently named fields of the request: the first to the subject,
    // the second to text1, and the third to the number, even where it holds a place, as here.
    e.text1 = Block(u"Subject");
    e.text2 = Block(long_text);
    e.text3 = Block(u"Room 4");
    {
        WriteReq w(e, 42);
        EXPECT_EQ(w.n.transaction, 16);
        EXPECT_EQ(w.n.message, CLDR_NOTE_WRITE_REQ);
        EXPECT_EQ(w.n.note_id, 42u);
        EXPECT_EQ(w.n.reserved8, 0xFFFFFFFFu);  // the reference
        EXPECT_EQ(w.n.category, VCAL_KIND_TODO);
        EXPECT_EQ(w.n.icon, VCAL_ICON_APPOINTMENT);
        EXPECT_EQ(w.n.type, VCAL_TYPE_MEETING);
        // An audible alarm is sent as all ones and a display alarm as 0, the latter checked
        // further down.
        EXPECT_EQ(w.n.alarm_option, 0xFFFFFFFFu);
        // The daily repeat code becomes its period in hours.
        EXPECT_EQ(w.n.repeat, 24);
        EXPECT_EQ(w.n.priority, 1);
        EXPECT_EQ(w.n.todo_state, 2);
        EXPECT_EQ(w.n.birth_year, 0xFFFF);  // only a birthday's
        EXPECT_EQ((std::vector<int>{w.n.start_year, w.n.start_month, w.n.start_day, w.n.start_hour, w.n.start_minute}),
                  (std::vector<int>{2005, 3, 1, 10, 30}));
        EXPECT_EQ((std::vector<int>{w.n.end_year, w.n.end_month, w.n.end_day, w.n.end_hour, w.n.end_minute}),
                  (std::vector<int>{2005, 3, 1, 11, 0}));
        ASSERT_EQ(w.n.subject_length, 7);
        // Built from the pointer and the stated length, so the comparison does not depend on a
        // terminator.
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(w.n.subject), 7), u"Subject");
        ASSERT_EQ(w.n.text1_length, 160);  // cut to its buffer of 161
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(w.n.text1), 160), long_text.substr(0, 160));
        ASSERT_EQ(w.n.number_length, 6);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(w.n.number), 6), u"Room 4");
    }
    {
        SCOPED_TRACE("160 characters are kept whole");
        // The previous block is freed before the pointer is replaced, or the count of live blocks
        // would be one too high in TearDown.
        os_block_dealloc(e.text2);
        e.text2 = Block(long_text.substr(0, 160));
        WriteReq w(e);
        EXPECT_EQ(w.n.text1_length, 160);
    }
    {
        SCOPED_TRACE("display alarm, no end: the end is the start");
        e.alarm_kind = VCAL_ALARM_DISPLAY;
        // An entry marks a missing end by a zero date, but the request always has an end in this
        // case: the start's 10:30 is repeated instead of 11:00.
        e.end = VcalDateTime{};
        WriteReq w(e);
        EXPECT_EQ(w.n.alarm_option, 0u);
        EXPECT_EQ((std::vector<int>{w.n.end_year, w.n.end_month, w.n.end_day, w.n.end_hour, w.n.end_minute}),
                  (std::vector<int>{2005, 3, 1, 10, 30}));
    }
    // Building write requests left the texts with the entry, three times over, so they are freed
    // once here.
    FreeTexts(&e);
}

TEST_F(VcalNote, BirthdayWriteRequestIsAt2359WithTheLeadFrom235958) {
    VcalEntry e{};
    e.note_type = VCAL_TYPE_BIRTHDAY;
    e.start = DT(2005, 6, 10, 23, 59, 58);
    e.end = DT(2005, 6, 10, 23, 59, 58);
    e.birth_year = 1970;
    e.repeat = VCAL_REPEAT_YEARLY;
    e.alarm = DT(2005, 6, 10, 22, 59);
    // The start goes out as 23:59 without its seconds, yet the lead is measured from 23:59:58: 60
    // minutes 58 seconds, cut to 60. Counted from 23:59:00 it would give 60 as well, so both sides
    // agree on the alarm.
    WriteReq w(e);
    EXPECT_EQ(w.n.start_hour, 23);
    EXPECT_EQ(w.n.start_minute, 59);
    EXPECT_EQ(w.n.end_hour, 23);
    EXPECT_EQ(w.n.end_minute, 59);
    EXPECT_EQ(w.n.alarm_lead, 60u);  // 60 minutes and 58 seconds
    EXPECT_EQ(w.n.birth_year, 1970);
    // A yearly repeat has no period in hours and is sent as 0xFFFF, unlike the 24 of a daily note.
    EXPECT_EQ(w.n.repeat, 0xFFFF);
}

// ---- The calendar read reply to an entry ----

Bytes ReadReply(const CldrNoteRead& r) { return Take(cldr_kmf_note_read_resp_pack(CLDR_NOTE_READ_RESP, &r)); }

// A reply with a value in each field that the entry takes over. The start is 09:05 with a lead of
// 15 minutes, and the repeat of 336 hours is two weeks.
CldrNoteRead ReadNote(std::uint16_t type) {
    CldrNoteRead r{};
    r.transaction = 13;
    r.status = 0;
    r.category = 1;
    // The entry later shows this value as its reference.
    r.reserved4 = 0x1234;
    r.note_id = 9;
    r.alarm_lead = 15;
    r.icon = VCAL_ICON_CALL;
    r.alarm_option = 0xFFFFFFFF;
    r.type = type;
    r.start_year = 2005, r.start_month = 6, r.start_day = 10, r.start_hour = 9, r.start_minute = 5;
    r.end_year = 2005, r.end_month = 6, r.end_day = 10, r.end_hour = 9, r.end_minute = 45;
    r.repeat = 336;
    r.birth_year = 1980;
    r.priority = 3;
    r.todo_state = 4;
    // Static, because the returned record only points at the characters; with automatic strings
    // the pointers would dangle once the function returned. For the same reason no case may free
    // these texts through the record.
    static const std::u16string text1 = u"desc", subject = u"Call Bob", number = u"+4930";
    r.text1 = reinterpret_cast<ucs2_char*>(const_cast<char16_t*>(text1.data()));
    r.text1_length = 4;
    r.subject = reinterpret_cast<ucs2_char*>(const_cast<char16_t*>(subject.data()));
    r.subject_length = 8;
    r.number = reinterpret_cast<ucs2_char*>(const_cast<char16_t*>(number.data()));
    // The lengths are written by hand and must follow the strings above: 4, 8 and 5 characters.
    r.number_length = 5;
    return r;
}

TEST_F(VcalNote, ReadReplyGivesTheEntry) {
    {
        SCOPED_TRACE("a call note");
        Msg m(ReadReply(ReadNote(VCAL_TYPE_CALL)));
        VcalEntry e{};
        // Started at 9 so that the zeros expected below can only come from the helper.
        std::uint8_t birthday = 9, spare = 9;
        ASSERT_EQ(vcal_entry_from_read_resp(m.p, &e, &birthday, &spare), 0);
        EXPECT_EQ(birthday, 0);
        EXPECT_EQ(spare, 0);
        EXPECT_EQ(Show(e.start), Show(DT(2005, 6, 10, 9, 5)));
        EXPECT_EQ(Show(e.end), Show(DT(2005, 6, 10, 9, 45)));
        // 09:05 less 15 minutes is 08:50 on the same day.
        EXPECT_EQ(Show(e.alarm), Show(DT(2005, 6, 10, 8, 50)));
        EXPECT_EQ(e.alarm_kind, VCAL_ALARM_AUDIBLE);
        EXPECT_EQ(e.reference, 0x1234u);
        EXPECT_EQ(e.icon, VCAL_ICON_CALL);
        EXPECT_EQ(e.kind, 1);
        EXPECT_EQ(e.status, 4);
        EXPECT_EQ(e.priority, 3);
        EXPECT_EQ(e.repeat, VCAL_REPEAT_TWO_WEEKS);
        // Taken over as it stands in the reply, although the note is a call and not a birthday.
        EXPECT_EQ(e.birth_year, 1980);
        // The subject becomes the entry's first text and the description its second.
        EXPECT_EQ(Text(e.text1), u"Call Bob");
        EXPECT_EQ(Text(e.text2), u"desc");
        EXPECT_EQ(Text(e.text3), u"+4930");
        FreeTexts(&e);
    }
    {
        SCOPED_TRACE("a birthday without end or alarm, display alarm kind");
        CldrNoteRead r = ReadNote(VCAL_TYPE_BIRTHDAY);
        // The year alone marks the end as missing; the month, day and time of the end are still
        // filled in.
        r.end_year = 0xFFFF;
        r.alarm_lead = 0xFFFFFFFF;
        r.alarm_option = 0;
        Msg m(ReadReply(r));
        VcalEntry e{};
        std::uint8_t birthday = 0;
        ASSERT_EQ(vcal_entry_from_read_resp(m.p, &e, &birthday, nullptr), 0);
        EXPECT_EQ(birthday, 1);
        // The reply still says 09:05. For a birthday the reader replaces the time of day by
        // 23:59:58.
        EXPECT_EQ(Show(e.start), Show(DT(2005, 6, 10, 23, 59, 58)));
        EXPECT_EQ(e.end.year, 0);
        EXPECT_EQ(e.alarm.year, 0);
        EXPECT_EQ(e.alarm_kind, VCAL_ALARM_DISPLAY);
        FreeTexts(&e);
    }
}

TEST_F(VcalNote, ReadReplyWithAFailureOrMalformedLeavesTheEntryAlone) {
    CldrNoteRead r = ReadNote(VCAL_TYPE_MEETING);
    r.status = CLDR_STATUS_NOT_FOUND;
    const Bytes failed = ReadReply(r);
    // The whole reply serves twice: as the source the cut replies are made from, and at the end as
    // proof that the uncut bytes are accepted, so the failures above come from the cuts.
    const Bytes good = ReadReply(ReadNote(VCAL_TYPE_MEETING));
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // The last byte missing is enough to refuse the reply, since a text then reaches past the end.
    // The two-byte reply does not even get as far as its status.
    const Case cases[] = {
        {"status 6", failed},
        {"cut in the fixed part", Bytes(good.begin(), good.begin() + 51)},
        {"cut in the texts", Bytes(good.begin(), good.end() - 1)},
        {"two bytes", Bytes(good.begin(), good.begin() + 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Msg m(c.bytes);
        VcalEntry e{};
        // A recognisable value put in before the call: together with the zero year and the null
        // text it shows that a refused reply changes none of these fields.
        e.reference = 77;
        EXPECT_EQ(vcal_entry_from_read_resp(m.p, &e, nullptr, nullptr), 1);
        EXPECT_EQ(e.reference, 77u);
        EXPECT_EQ(e.start.year, 0);
        EXPECT_EQ(e.text1, nullptr);
    }
    {
        SCOPED_TRACE("the whole reply is read");
        Msg m(good);
        VcalEntry e{};
        EXPECT_EQ(vcal_entry_from_read_resp(m.p, &e, nullptr, nullptr), 0);
        FreeTexts(&e);
    }
    // The null message is turned down before the null entry could be written to.
    EXPECT_EQ(vcal_entry_from_read_resp(nullptr, nullptr, nullptr, nullptr), 1);
}

// ---- The entry to the versit note message 0x2C ----

struct NoteOut {
    // Builds the message from an entry, keeps its raw bytes for the size check and unpacks it as a
    // receiver would. The record is allocated in any case and freed by the destructor, so a
    // refused entry needs no special handling. The entry's texts are consumed by the build.
    SrvvcsNoteReply* r = srvvcs_obj_reply_new();
    bool built = false;
    Bytes bytes;
    explicit NoteOut(VcalEntry* e, std::uint8_t kind = 3) {
        std::uint8_t* m = srvvcs_note_reply_build(e, 0, SRVVCS_NOTE_RECEIVED, kind);
        // Recorded separately, because a refused entry leaves the record in its initial state and
        // its fields then say nothing about the message.
        built = m != nullptr;
        if (m) {
            bytes = Bytes(m, m + CM_KMFMes_GetLength(m));
            EXPECT_TRUE(srvvcs_note_reply_unpack(m, r));
            CM_KMFMes_Free(m);
        }
    }
    ~NoteOut() { srvvcs_obj_reply_free(&r); }
};

TEST_F(VcalNote, NoteMessageCarriesTheAlarmAsWholeMinutesBeforeTheStart) {
    struct Case {
        const char* what;
        VcalDateTime start, alarm;
        std::int32_t minutes;
    };
    // The start is taken at its full minute: 10:30:40 against 10:20 gives 10. Thirty seconds make
    // no whole minute, so 0, which still means an alarm. An alarm after the start gives the same
    // -1 as none, so unlike a received note with -5, a late alarm is not passed on.
    const Case cases[] = {
        {"50 days before", DT(2005, 3, 1, 10, 30, 20), DT(2005, 1, 10, 10, 30), 72000},
        {"10 minutes before (the start's seconds not counted)", DT(2005, 3, 1, 10, 30, 40), DT(2005, 3, 1, 10, 20),
         10},
        {"30 seconds before the minute: no whole minute", DT(2005, 3, 1, 10, 30), DT(2005, 3, 1, 10, 29, 30), 0},
        {"5 minutes after", DT(2005, 3, 1, 10, 30), DT(2005, 3, 1, 10, 35), -1},
        {"none", DT(2005, 3, 1, 10, 30), VcalDateTime{}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VcalEntry e = Meeting();
        e.start = c.start;
        e.alarm = c.alarm;
        NoteOut out(&e);
        ASSERT_TRUE(out.built);
        EXPECT_EQ(out.r->alarm, c.minutes);
    }
}

TEST_F(VcalNote, NoteMessageFieldsTextsAndDates) {
    VcalEntry e = Meeting();
    e.kind = VCAL_KIND_TODO;
    e.extra = 0x33;
    e.alarm_kind = VCAL_ALARM_AUDIBLE;
    e.text1 = Block(u"Subject");
    e.text2 = Block(u"Description");
    e.text3 = Block(u"Loc");
    {
        NoteOut out(&e, 2);
        ASSERT_TRUE(out.built);
        // A fixed part of 44 bytes, then two bytes for each character with no terminators: 44 + 2
        // * 21 = 86.
        EXPECT_EQ(out.bytes.size(), 44u + 2 * (11 + 7 + 3));
        EXPECT_EQ(out.r->tid, 15);
        EXPECT_EQ(out.r->id, SRVVCS_NOTE_RECEIVED);
        EXPECT_EQ(out.r->kind, 2);
        EXPECT_EQ(out.r->todo, 1);
        EXPECT_EQ(out.r->category, VCAL_ICON_APPOINTMENT);
        // The audible kind is sent as all ones; the birthday further down has the display kind and
        // gives 0.
        EXPECT_EQ(out.r->alarm_tone, 0xFFFFFFFFu);
        EXPECT_EQ(out.r->note_type, VCAL_TYPE_MEETING);
        EXPECT_EQ(out.r->extra, 0x33);
        EXPECT_EQ(out.r->repeat, 24);
        // The write request replaces this year by 0xFFFF for a meeting; the note message keeps it.
        EXPECT_EQ(out.r->birth_year, 1999);
        EXPECT_EQ(out.r->priority, 1);
        EXPECT_EQ(out.r->todo_status, 2);
        // The swap of the texts again, in the other direction: the entry's second text leaves as
        // the message's first.
        EXPECT_EQ(Text(out.r->text1), u"Description");
        EXPECT_EQ(Text(out.r->text2), u"Subject");
        EXPECT_EQ(Text(out.r->text3), u"Loc");
        EXPECT_EQ(out.r->end_hour, 11);
        // The entry's texts are freed.
        EXPECT_EQ(e.text1, nullptr);
        EXPECT_EQ(e.text2, nullptr);
        EXPECT_EQ(e.text3, nullptr);
    }
    FreeTexts(&e);
    {
        SCOPED_TRACE("no start, no end: day and month 255, year 0xFFFF");
        // The entry itself is still usable after the build, as only its texts were given up. A
        // zero year stands for a missing date and becomes 0xFFFF in the message, with day and
        // month 255.
        e.start = VcalDateTime{};
        e.end = VcalDateTime{};
        NoteOut out(&e);
        ASSERT_TRUE(out.built);
        EXPECT_EQ((std::vector<int>{out.r->start_year, out.r->start_month, out.r->start_day, out.r->start_hour,
                                    out.r->start_minute}),
                  (std::vector<int>{0xFFFF, 255, 255, 0, 0}));
        EXPECT_EQ((std::vector<int>{out.r->end_year, out.r->end_month, out.r->end_day}),
                  (std::vector<int>{0xFFFF, 255, 255}));
        EXPECT_EQ(out.r->alarm_tone, 0xFFFFFFFFu);
    }
    {
        SCOPED_TRACE("a birthday at 23:59, its alarm from 23:59:58");
        VcalEntry b{};
        b.note_type = VCAL_TYPE_BIRTHDAY;
        b.start = DT(2005, 6, 10, 23, 59, 58);
        b.end = DT(2005, 6, 10, 23, 59, 58);
        b.alarm = DT(2005, 6, 10, 22, 59);
        NoteOut out(&b);
        ASSERT_TRUE(out.built);
        EXPECT_EQ(out.r->start_hour, 23);
        EXPECT_EQ(out.r->start_minute, 59);
        EXPECT_EQ(out.r->end_hour, 23);
        EXPECT_EQ(out.r->end_minute, 59);
        // 23:59:58 less 22:59:00 is 60 minutes 58 seconds, and the odd seconds fall away.
        EXPECT_EQ(out.r->alarm, 60);
        EXPECT_EQ(out.r->alarm_tone, 0u);
    }
    {
        SCOPED_TRACE("start year 255 is not sent; its texts are freed");
        VcalEntry u = Meeting();
        // The edge of what is refused: 255 gives no message, 256 does. A refused entry loses its
        // texts just as a sent one does, so the caller's duty is the same in both cases.
        u.start.year = 255;
        u.text1 = Block(u"x");
        NoteOut out(&u);
        EXPECT_FALSE(out.built);
        EXPECT_EQ(u.text1, nullptr);
        FreeTexts(&u);
        u.start.year = 256;
        NoteOut ok(&u);
        EXPECT_TRUE(ok.built);
    }
}

// ---- A yearly note's next occurrence ----

// A date-and-time reply as the time server gives it: status 1, the current
// time sub-block and the validity sub-block.
Bytes TimeReply(const VcalDateTime& now, std::uint8_t status = 1, std::uint8_t validity = 1) {
    // Byte 3 is the number of sub-blocks. The time block fills bytes 4 to 15 and the validity
    // block 16 to 19, which the malformed replies below rely on when they patch byte 17. The year
    // goes high byte first: 2025 is 0x07, 0xE9.
    return {31, TIME_GET_RESP, status, 2, TIME_SB_TIME, 12, 1, 3, static_cast<std::uint8_t>(now.year >> 8),
            static_cast<std::uint8_t>(now.year), now.month, now.day, now.hour, now.minute, now.second, 0,
            TIME_SB_VALIDITY, 4, validity, 0};
}

TEST_F(VcalNote, BirthdayMovesToThisOrNextYear) {
    const VcalDateTime now = DT(2025, 7, 1, 12, 0, 0);
    struct Case {
        const char* what;
        VcalDateTime start, alarm;
        std::uint16_t year, alarm_year;
    };
    // The present is noon on 1 July 2025. A birthday on that very day counts as still ahead,
    // because its time is 23:59:58. A year that is already later, such as 2030, is not pulled
    // back. In the last case the alarm lands on 2 July 2025 and the note on 1 July 2026, so the
    // alarm precedes the note.
    const Case cases[] = {
        {"passed this year: next year", DT(1990, 3, 5, 23, 59, 58), VcalDateTime{}, 2026, 0},
        {"later this year: this year", DT(1990, 9, 5, 23, 59, 58), VcalDateTime{}, 2025, 0},
        {"today, not yet 23:59:58: this year", DT(1960, 7, 1, 23, 59, 58), VcalDateTime{}, 2025, 0},
        {"yesterday: next year", DT(2010, 6, 30, 23, 59, 58), VcalDateTime{}, 2026, 0},
        {"in the future already: kept", DT(2030, 3, 5, 23, 59, 58), VcalDateTime{}, 2030, 0},
        {"with its alarm the day before", DT(1990, 9, 5, 23, 59, 58), DT(1990, 9, 4, 20, 0), 2025, 2025},
        {"passed with its alarm", DT(1990, 3, 5, 23, 59, 58), DT(1990, 3, 5, 22, 0), 2026, 2026},
        {"alarm after the note: the note a year on", DT(1990, 7, 1, 23, 59, 58), DT(1990, 7, 2, 8, 0), 2026, 2025},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Msg m(TimeReply(now));
        VcalEntry e{};
        e.note_type = VCAL_TYPE_BIRTHDAY;
        e.start = c.start;
        // A zero alarm year means none and has to stay 0, not be moved along with the start.
        e.alarm = c.alarm;
        ASSERT_EQ(vcal_entry_next_year(m.p, &e), 0);
        EXPECT_EQ(e.start.year, c.year);
        EXPECT_EQ(e.alarm.year, c.alarm_year);
        EXPECT_EQ(e.start.month, c.start.month);
        EXPECT_EQ(e.start.day, c.start.day);
    }
}

TEST_F(VcalNote, NextYearRefusesARepliesWithoutAValidDate) {
    const VcalDateTime now = DT(2025, 7, 1, 12, 0, 0);
    Bytes no_validity = TimeReply(now);
    // The count says one sub-block and the bytes stop at 16, so this is a well-formed reply that
    // merely lacks its validity block.
    no_validity[3] = 1;
    no_validity.resize(16);
    Bytes zero_length = TimeReply(now);
    // Byte 17 is the validity block's length. Zero would never move a walk to the next block.
    zero_length[17] = 0;
    Bytes past_end = TimeReply(now);
    // A block of 5 bytes at offset 16 would end at 21, one past the 20 bytes of the reply.
    past_end[17] = 5;
    Bytes bad_month = TimeReply(DT(2025, 13, 1));
    const Bytes whole = TimeReply(now);
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"status 2", TimeReply(now, 2)},
        {"date not valid", TimeReply(now, 1, 2)},
        {"no validity sub-block", no_validity},
        {"a sub-block of length 0", zero_length},
        {"a sub-block past the end", past_end},
        {"cut inside the time sub-block", Bytes(whole.begin(), whole.begin() + 10)},
        {"three bytes", Bytes{31, TIME_GET_RESP, 1}},
        {"month 13", bad_month},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Msg m(c.bytes);
        VcalEntry e{};
        e.start = DT(1990, 3, 5, 23, 59, 58);
        EXPECT_EQ(vcal_entry_next_year(m.p, &e), 1);
        // The year is the field this helper moves, so finding 1990 untouched shows a refusal
        // happens before any change.
        EXPECT_EQ(e.start.year, 1990);
    }
}

// ---- The time zone ----

Bytes ZoneReply(std::uint8_t zone_byte, std::uint8_t status = 1) {
    // Three sub-blocks behind the 4-byte header: the setting in bytes 4 to 11, the ticks in 12 to
    // 15 and the clock in 16 to 19. The zone is the very last byte, so cutting one byte off
    // removes just that.
    return {32, TIME_SETTINGS_GET_RESP, status, 3, TIME_SB_SETTING, 8, 1, 0, 0, 0, 0, 0,
            TIME_SB_TICKS, 4, 0, 0, TIME_SB_CLOCK, 4, 3, zone_byte};
}

TEST_F(VcalNote, ZoneReplyGivesTheQuarterHoursWithTheirSign) {
    struct Case {
        const char* what;
        Bytes bytes;
        int result;
        std::int32_t offset;  // 99: untouched
    };
    Bytes no_clock = ZoneReply(8);
    // The clock block's bytes are still there, but the count now stops before them. The reader
    // goes by the count and finds no zone, which is a success without an offset.
    no_clock[3] = 2;
    Bytes zero_length = ZoneReply(8);
    // Byte 5 is the length of the first block, so the walk cannot get past it to the clock.
    zero_length[5] = 0;
    Bytes past_end = ZoneReply(8);
    past_end[17] = 5;
    Bytes short_clock = ZoneReply(8);
    // With a length of 3 the clock block ends before its zone byte. The byte exists in the reply
    // but no longer belongs to the block, so the reply is refused.
    short_clock[17] = 3;
    const Bytes whole = ZoneReply(8);
    // Two outcomes leave 99 in place and must be told apart by the result: an unknown or absent
    // zone returns 0, a bad status or a malformed reply returns 1. The top bit is the sign, so
    // 0x82 is -2, and 52 quarter hours are 13 hours.
    const Case cases[] = {
        {"+8 quarter hours", ZoneReply(8), 0, 8},
        {"-8 quarter hours (0x88)", ZoneReply(0x88), 0, -8},
        {"0", ZoneReply(0), 0, 0},
        {"-2 quarter hours (0x82)", ZoneReply(0x82), 0, -2},
        {"+13 hours (52)", ZoneReply(52), 0, 52},
        {"unknown (0xFF): no offset", ZoneReply(0xFF), 0, 99},
        {"no clock sub-block: no offset", no_clock, 0, 99},
        {"status 2", ZoneReply(8, 2), 1, 99},
        {"a sub-block of length 0", zero_length, 1, 99},
        {"a sub-block past the end", past_end, 1, 99},
        {"a clock sub-block without its zone byte", Bytes(whole.begin(), whole.end() - 1), 1, 99},
        {"a clock sub-block of 3 bytes", short_clock, 1, 99},
        {"three bytes", Bytes{32, TIME_SETTINGS_GET_RESP, 1}, 1, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Msg m(c.bytes);
        std::int32_t offset = 99;
        EXPECT_EQ(srvvcs_zone_resp(m.p, &offset), c.result);
        EXPECT_EQ(offset, c.offset);
    }
    EXPECT_EQ(srvvcs_zone_resp(nullptr, nullptr), 1);
}

// ---- Calendar replies ----

using versit_test::ListReply;

TEST_F(VcalNote, ListRepliesFillTheNoteTable) {
    struct Case {
        const char* what;
        std::uint16_t count_before;
        Bytes reply;
        int result;
        std::uint16_t count_after;
        std::uint32_t last;
    };
    // Result 0 means more parts follow, 2 that the list is complete and 1 an error. Status 0
    // completes the list once the count reaches the total: 10 + 2 of 12 does, 9 + 2 does not. From
    // 278 only two of three ids fit, so the last id is 22, not the dropped 23.
    const Case cases[] = {
        {"status 0, five ids of 12: more to come", 0, ListReply(0, {1, 2, 3, 4, 5}, 12), 0, 5, 5},
        {"status 7, the last part", 5, ListReply(7, {6, 7}, 12), 2, 7, 7},
        {"status 0 reaching the total", 10, ListReply(0, {11, 12}, 12), 2, 12, 12},
        {"status 0 one below the total", 9, ListReply(0, {11, 12}, 12), 0, 11, 12},
        {"status 6, no notes", 0, ListReply(6, {}, 0), 2, 0, 0xEE},
        {"status 4", 0, ListReply(4, {}, 0), 1, 0, 0xEE},
        {"the table fills at 280: the rest dropped", 278, ListReply(0, {21, 22, 23}, 300), 0, 280, 22},
        {"the table full", 280, ListReply(0, {24}, 300), 0, 280, 0xEE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One slot more than the table size, all marked 0xDD, so a write past the table would show
        // in the extra slot.
        std::vector<VcalNoteSlot> table(VCAL_NOTE_TABLE_SIZE + 1, VcalNoteSlot{0xDD});
        Msg m(c.reply);
        std::uint16_t count = c.count_before;
        std::uint32_t last = 0xEE;
        EXPECT_EQ(srvvcs_cal_list_resp(m.p, table.data(), &count, &last), c.result);
        EXPECT_EQ(count, c.count_after);
        EXPECT_EQ(last, c.last);
        // The newest slot and the last id must agree, as a next request continues after that id.
        // Skipped where nothing was added, since the last id then keeps its marker.
        if (c.count_after > c.count_before) EXPECT_EQ(table[c.count_after - 1].note_id, c.last);
        EXPECT_EQ(table[VCAL_NOTE_TABLE_SIZE].note_id, 0xDDu);  // nothing past the table
    }
}

TEST_F(VcalNote, MalformedListRepliesAreRefused) {
    const Bytes good = ListReply(0, {1, 2, 3}, 12);
    Bytes claims_more = good;
    // The count is raised without adding bytes, so a reader that trusted it would take a fourth id
    // from behind the reply.
    claims_more[2] = 4;  // four ids, three present
    const Bytes cases[] = {claims_more, Bytes(good.begin(), good.end() - 1), Bytes(good.begin(), good.begin() + 7)};
    for (const Bytes& b : cases) {
        SCOPED_TRACE(b.size());
        Msg m(b);
        std::vector<VcalNoteSlot> table(VCAL_NOTE_TABLE_SIZE);
        std::uint16_t count = 0;
        std::uint32_t last = 0xEE;
        EXPECT_EQ(srvvcs_cal_list_resp(m.p, table.data(), &count, &last), 1);
        // Three ids are complete in the first of these replies, yet none is taken: the length is
        // settled before the table is touched.
        EXPECT_EQ(count, 0);
        EXPECT_EQ(last, 0xEEu);
    }
    std::uint16_t count = 0;
    EXPECT_EQ(srvvcs_cal_list_resp(nullptr, nullptr, &count, nullptr), 1);
}

Bytes StatusId(std::uint8_t id, std::uint8_t status, std::uint32_t note_id) {
    // The id goes high byte first into bytes 4 to 7, so 33 is 0, 0, 0, 33, with four more bytes
    // behind it.
    return {15, id, status, 0, static_cast<std::uint8_t>(note_id >> 24), static_cast<std::uint8_t>(note_id >> 16),
            static_cast<std::uint8_t>(note_id >> 8), static_cast<std::uint8_t>(note_id), 0, 0, 0, 0};
}

TEST_F(VcalNote, NewIdWriteDeleteAndDeleteKindReplies) {
    struct Case {
        const char* what;
        int (*read)(const std::uint8_t*, std::uint32_t*);
        Bytes reply;
        int result;
        std::uint32_t id;
    };
    // Full memory and a full type both give 4, apart from the general failure 1. The id is written
    // on success alone; otherwise the marker 0xEE stays. The cut new-id reply has 8 bytes with the
    // id 33 complete in them, and is refused because the rest of the reply is missing.
    const Case with_id[] = {
        {"new id, status 0", srvvcs_cal_new_id_resp, StatusId(CLDR_NOTE_ID_RESP, 0, 33), 0, 33},
        {"new id, status 3 (type full)", srvvcs_cal_new_id_resp, StatusId(CLDR_NOTE_ID_RESP, 3, 33), 4, 0xEE},
        {"new id, status 2 (memory full)", srvvcs_cal_new_id_resp, StatusId(CLDR_NOTE_ID_RESP, 2, 33), 4, 0xEE},
        {"new id, status 1", srvvcs_cal_new_id_resp, StatusId(CLDR_NOTE_ID_RESP, 1, 33), 1, 0xEE},
        {"new id, status 4", srvvcs_cal_new_id_resp, StatusId(CLDR_NOTE_ID_RESP, 4, 33), 1, 0xEE},
        {"new id, cut short", srvvcs_cal_new_id_resp, Bytes{15, CLDR_NOTE_ID_RESP, 0, 0, 0, 0, 0, 33}, 1, 0xEE},
        {"write, status 0", srvvcs_cal_write_resp, StatusId(CLDR_NOTE_WRITE_RESP, 0, 34), 0, 34},
        {"write, status 4", srvvcs_cal_write_resp, StatusId(CLDR_NOTE_WRITE_RESP, 4, 34), 1, 0xEE},
        {"write, cut short", srvvcs_cal_write_resp, Bytes{15, CLDR_NOTE_WRITE_RESP, 0}, 1, 0xEE},
    };
    for (const Case& c : with_id) {
        SCOPED_TRACE(c.what);
        Msg m(c.reply);
        std::uint32_t id = 0xEE;
        EXPECT_EQ(c.read(m.p, &id), c.result);
        EXPECT_EQ(id, c.id);
    }
    // A second table, because the delete readers have no id to return and so a different
    // signature.
    struct Plain {
        const char* what;
        int (*read)(const std::uint8_t*);
        Bytes reply;
        int result;
    };
    // Deleting counts as done when the note is already gone: status 6 for a single note and status
    // 9 for an empty kind both give 0. Status 10 next to 9 shows that no range of codes is
    // accepted there.
    const Plain plain[] = {
        {"delete, status 0", srvvcs_cal_delete_resp, StatusId(CLDR_NOTE_DELETE_RESP, 0, 1), 0},
        {"delete, status 1", srvvcs_cal_delete_resp, StatusId(CLDR_NOTE_DELETE_RESP, 1, 1), 1},
        {"delete, status 6", srvvcs_cal_delete_resp, StatusId(CLDR_NOTE_DELETE_RESP, 6, 1), 0},
        {"delete, cut short", srvvcs_cal_delete_resp, Bytes{14, CLDR_NOTE_DELETE_RESP, 0, 0}, 1},
        {"delete kind, status 0", srvvcs_cal_delete_kind_resp, Bytes{15, CLDR_NOTES_DELETE_ALL_RESP, 0, 0, 0, 0, 0, 0}, 0},
        {"delete kind, status 9 (empty)", srvvcs_cal_delete_kind_resp,
         Bytes{15, CLDR_NOTES_DELETE_ALL_RESP, 9, 0, 0, 0, 0, 0}, 0},
        {"delete kind, status 1", srvvcs_cal_delete_kind_resp, Bytes{15, CLDR_NOTES_DELETE_ALL_RESP, 1, 0, 0, 0, 0, 0}, 1},
        {"delete kind, status 10", srvvcs_cal_delete_kind_resp,
         Bytes{15, CLDR_NOTES_DELETE_ALL_RESP, 10, 0, 0, 0, 0, 0}, 1},
        {"delete kind, cut short", srvvcs_cal_delete_kind_resp, Bytes{15, CLDR_NOTES_DELETE_ALL_RESP, 0, 0, 0, 0, 0}, 1},
    };
    for (const Plain& c : plain) {
        SCOPED_TRACE(c.what);
        Msg m(c.reply);
        EXPECT_EQ(c.read(m.p), c.result);
    }
}

// ---- Requests byte by byte ----

TEST_F(VcalNote, RequestsCarryTheirTransactionsAndFields) {
    struct Case {
        const char* what;
        std::uint8_t* message;
        Bytes bytes;
    };
    // All messages are built while this table is initialised, before the loop runs. Ids are sent
    // high byte first, as 0x01020304 shows. The fixed time is noon on 1 January 2003, since 0x07D3
    // is 2003.
    const Case cases[] = {
        {"list from the start", srvvcs_cal_list_req_build(0, 0xFFFF, 0), {12, 0x9E, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"list after 0x01020304", srvvcs_cal_list_req_build(0x01020304, 0xFFFF, 0),
         {12, 0x9E, 0xFF, 0xFF, 1, 2, 3, 4, 0, 0, 0, 0}},
        {"read", srvvcs_cal_read_req_build(0x0A0B0C0D), {13, 0x7D, 0, 0, 0x0A, 0x0B, 0x0C, 0x0D, 0xFF, 0xFF, 255, 255}},
        {"delete", srvvcs_cal_delete_req_build(5), {14, 0x6F, 0, 0, 0, 0, 0, 5, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"new id", srvvcs_cal_new_id_req_build(), {15, 0x95, 0}},
        {"delete kind 0", srvvcs_cal_delete_kind_req_build(0), {15, 0xA6, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
        {"delete kind 1", srvvcs_cal_delete_kind_req_build(1), {15, 0xA6, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}},
        {"time", srvvcs_time_req_build(), {31, 0x0A, 0, 0}},
        {"zone", srvvcs_zone_req_build(), {32, 0x1F, 2, 0}},
        {"time set", srvvcs_time_set_req_build(),
         {33, 0x01, 0, 1, 1, 12, 1, 3, 0x07, 0xD3, 1, 1, 12, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Take turns the message into bytes and releases it; a message left behind would show up
        // in TearDown.
        EXPECT_EQ(Take(c.message), c.bytes);
    }
}

// Sending to resources that have no server: each request is built, handed
// to the framework and freed there (the memory checker sees no leak).
TEST_F(VcalNote, RequestsToAbsentServersAreFreedByTheFramework) {
    EXPECT_EQ(srvvcs_cal_list_req(nullptr, 0, 0xFFFF, 0), 1);
    EXPECT_EQ(srvvcs_cal_read_req(nullptr, 1), 1);
    EXPECT_EQ(srvvcs_cal_delete_req(nullptr, 1), 1);
    EXPECT_EQ(srvvcs_cal_new_id_req(nullptr), 1);
    EXPECT_EQ(srvvcs_cal_delete_kind_req(nullptr), 1);
    EXPECT_EQ(srvvcs_cal_delete_kind1_req(nullptr), 1);
    EXPECT_EQ(srvvcs_time_req(nullptr), 1);
    EXPECT_EQ(srvvcs_zone_req(nullptr), 1);
    EXPECT_EQ(srvvcs_time_set_req(nullptr), 1);
    VcalEntry e = Meeting();
    e.text1 = Block(u"Subject");
    // The request fails like the others, but the entry's texts are consumed all the same, so a
    // caller cannot send the same entry again with its texts.
    EXPECT_EQ(srvvcs_cal_write_req(nullptr, &e, 3), 1);
    EXPECT_EQ(e.text1, nullptr);  // freed with the request
    FreeTexts(&e);
}

// ---- Status replies ----

// A requester's proxy that records what reaches it with 0xC011.
struct Requester {
    // The class pointer is filled in by the case itself, as the object stands on the stack and is
    // not created by the object runtime. The other members record the last call and the number of
    // calls.
    const OocClass* cls;
    void* from = nullptr;
    std::uint8_t resource = 0;
    Bytes bytes;
    unsigned calls = 0;
};

// Handler for the send event: the arguments are the sender, the resource and the message. The
// message now belongs to the receiver, so it is copied and then freed; without the free each reply
// would leave a block for TearDown to find.
OocWord RequesterSendWithResource(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* r = static_cast<Requester*>(obj);
    ++r->calls;
    r->from = ooc_as<void>(a1);
    r->resource = static_cast<std::uint8_t>(a2);
    auto* m = ooc_as<std::uint8_t>(a3);
    r->bytes = Bytes(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return 0;
}

// One event and an end row; the class record below counts the event only.
const OocEvent kRequesterEvents[] = {{CL_SEND_WITH_RESOURCE, RequesterSendWithResource}, {0, nullptr}};
const OocClass Requester_Class = {&Requester_Class, &Object_Class, kRequesterEvents, 1, sizeof(Requester),
                                  "Requester"};

TEST_F(VcalNote, StatusRepliesGoToTheRequesterWithResource0x5D) {
    // The sender serves only as an address to be recognised on arrival, so a plain int is enough.
    int sender = 0;
    struct Case {
        const char* what;
        int (*send)(void*, Requester*);
        Bytes bytes;
    };
    // The lambdas give the four functions one signature. The last number passed to 0x29, 0x2A and
    // 0x30 is the transaction and comes back as byte 0. 0x2E takes none and uses 13, and 0x30
    // takes no status and sends 0.
    const Case cases[] = {
        {"0x29", [](void* s, Requester* r) { return srvvcs_msg29_reply(s, r, 1, 7); }, {7, 0x29, 1}},
        {"0x2A", [](void* s, Requester* r) { return srvvcs_msg2a_reply(s, r, 0, 8); }, {8, 0x2A, 0}},
        {"0x30", [](void* s, Requester* r) { return srvvcs_msg30_reply(s, r, 9); }, {9, 0x30, 0}},
        {"0x2E", [](void* s, Requester* r) { return srvvcs_msg2e_reply(s, r, 1); }, {13, 0x2E, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Requester r{&Requester_Class, nullptr, 0, {}, 0};
        EXPECT_EQ(c.send(&sender, &r), 0);
        EXPECT_EQ(r.calls, 1u);
        EXPECT_EQ(r.from, &sender);
        EXPECT_EQ(r.resource, SRVVCS_RESOURCE);
        EXPECT_EQ(r.bytes, c.bytes);
    }
    // With no requester there is nobody to receive the message, and the call returns 1 without
    // leaving a block behind.
    EXPECT_EQ(srvvcs_msg29_reply(&sender, nullptr, 0, 1), 1);
    EXPECT_EQ(srvvcs_msg2e_reply(&sender, nullptr, 0), 1);
}

TEST_F(VcalNote, TakenAnswerIsStatus2) {
    struct Case {
        Bytes bytes;
        int result;
    };
    // Only the value 2 in byte 2 counts as taken; 3 and 0 do not. A reply that ends before that
    // byte is refused, not read further.
    const Case cases[] = {
        {{1, 0x2B, 2}, 0}, {{1, 0x2B, 3}, 1}, {{1, 0x2B, 0}, 1}, {{1, 0x2B}, 1},
    };
    for (const Case& c : cases) {
        Msg m(c.bytes);
        EXPECT_EQ(srvvcs_status_taken(m.p), c.result);
    }
    EXPECT_EQ(srvvcs_status_taken(nullptr), 1);
}

// ---- The IrMC information text ----

const char kInfo[] =
    "IEL:0x04\r\n"
    "X-IRMC-FIELDS:\r\n"
    "<Begin>\r\n"
    "VERSION:1.0:2.0\r\n"
    "DTSTART:\r\n"
    "DTEND:\r\n"
    "DUE:\r\n"
    "COMPLETED:\r\n"
    "DALARM[1]:\r\n"
    "AALARM[1]:\r\n"
    "RRULE:\r\n"
    "SUMMARY;ENCODING=QUOTED-PRINTABLE;CHARSET=ASCII;CHARSET=UTF-8;\r\n"
    " CHARSET=ISO-8859-1;CHARSET=ISO-8859-5;CHARSET=ISO-8859-8:=160\r\n"
    "DESCRIPTION;ENCODING=QUOTED-PRINTABLE;CHARSET=ASCII;CHARSET=UTF-8;\r\n"
    " CHARSET=ISO-8859-1;CHARSET=ISO-8859-5;CHARSET=ISO-8859-8:=160\r\n"
    "CATEGORIES;ENCODING=QUOTED-PRINTABLE;CHARSET=ASCII;CHARSET=UTF-8;\r\n"
    " CHARSET=ISO-8859-1;CHARSET=ISO-8859-5;CHARSET=ISO-8859-8:=160\r\n"
    "LOCATION;ENCODING=QUOTED-PRINTABLE;CHARSET=ASCII;CHARSET=UTF-8;\r\n"
    " CHARSET=ISO-8859-1;CHARSET=ISO-8859-5;CHARSET=ISO-8859-8:=48\r\n"
    "<End>\r\n"
    "Total-Records:17\r\n"
    "Maximum-Records:280\r\n";

TEST_F(VcalNote, IrmcInformationTextAndItsRoom) {
    // The array's size includes the terminator of the literal, which the buffer's length does not
    // count.
    const std::uint16_t n = sizeof kInfo - 1;
    std::vector<std::uint8_t> block(800, 0xAA);
    // The block is larger than the text and filled with 0xAA, so the bytes behind the text show
    // how far the writer went.
    VersitBuffer b{block.data(), 0, 800, 3};
    ASSERT_EQ(vcal_irmc_info_write(17, &b, 0), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data())), kInfo);
    EXPECT_EQ(b.length, n);
    // The terminator is written but not counted in the length, and the byte after it still has its
    // filling.
    EXPECT_EQ(block[n], 0);
    EXPECT_EQ(block[n + 1], 0xAA);
    {
        SCOPED_TRACE("keep length");
        // With the last argument 1 the text is written as before, but the caller's length of 3
        // survives.
        b.length = 3;
        ASSERT_EQ(vcal_irmc_info_write(17, &b, 1), 0);
        EXPECT_EQ(b.length, 3);
    }
    {
        SCOPED_TRACE("a full table's total reaches the bound");
        ASSERT_EQ(vcal_irmc_info_write(VCAL_NOTE_TABLE_SIZE, &b, 0), 0);
        // 280 has one digit more than 17, and it is the largest total a full table can give. The
        // text and its terminator then take exactly VCAL_IRMC_INFO_MAX bytes, so a longer text
        // needs a larger bound.
        EXPECT_EQ(b.length + 1u, VCAL_IRMC_INFO_MAX);
    }
    {
        SCOPED_TRACE("room for the text and its terminator, and one byte less");
        std::vector<std::uint8_t> exact(n + 1, 0xAA);
        VersitBuffer e{exact.data(), 0, static_cast<std::uint16_t>(n + 1), 0};
        EXPECT_EQ(vcal_irmc_info_write(17, &e, 0), 0);
        EXPECT_EQ(e.length, n);
        std::vector<std::uint8_t> small(n + 1, 0xAA);
        // The vector has n + 1 bytes but the buffer admits to n only, so the text would fit and
        // its terminator would not. The untouched first byte shows that the room is checked before
        // writing starts, not when it runs out.
        VersitBuffer s{small.data(), 0, n, 0};
        EXPECT_EQ(vcal_irmc_info_write(17, &s, 0), 1);
        EXPECT_EQ(s.length, 0);
        EXPECT_EQ(small[0], 0xAA);
    }
    EXPECT_EQ(vcal_irmc_info_write(1, nullptr, 0), 1);
}

}  // namespace

}  // namespace vcal_note_test
