// The vCalendar store helpers' requests answered by the phone's real
// servers, the replies read back by the helpers: the calendar server on the
// UI task (its tests' harness) and the phone's time server in CORE_HI_TASK
// with the simulated clock. A meeting and a birthday go in through write
// requests built from entries and come back through read replies; the list,
// delete and delete-by-kind replies follow; the time server's date and time
// moves birthdays to their next occurrence, and its zone byte, set through
// its backup image, reads as quarter hours with their sign.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "boot_test_support.h"
#include "cldr_msg.h"
#include "cldr_server_harness.h"
#include "cm_commgr.h"
#include "cm_group.h"
#include "kavo_rtc.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "time_msg.h"
#include "time_server.h"
#include "time_test_support.h"
#include "vcal_note.h"
#include "versit_test_text.h"
#include "vcal_test_support.h"

namespace vcal_note_server_test {

using versit_test::Msg;
using versit_test::DT;
using versit_test::Show;
using versit_test::Text;
using versit_test::NewText;

using cldr_harness::Bytes;
namespace h = cldr_harness;

constexpr os_task_id kCoreHi = 17;
constexpr std::uint16_t kCoreHiCm = 14;

// ---- The phone's time server ----

const std::uint16_t kBasicMembers[] = {TIME_SERVER_OBJECT};
const CM_GroupCm kBasicCms[] = {{kCoreHiCm, kBasicMembers, 1}};
const CM_GroupInfo kBasic = {1, kBasicCms, 1, "BASIC"};

// Adds the phone's time server to the calendar harness. The server object and its group's
// communication manager are both routed to the one task 17. That task and the RTC task are both
// listed for resuming, because the scenario's time requests need the clock behind the server as
// well as the server.
void TimeExtras(dialog_test::PhoneExtras& extras) {
    extras.routes.push_back({TIME_SERVER_OBJECT, kCoreHi});
    extras.routes.push_back({kCoreHiCm, kCoreHi});
    // The group is handed over by address. kBasic and the arrays it points at have static storage,
    // so they outlive the run.
    extras.groups.push_back({1, &kBasic});
    extras.resume.push_back(kCoreHi);
    extras.resume.push_back(RTC_TASK);
}
void TimeTasks(kt::Tables& t) {
    boot_test::builtin_task_rows(t, kCoreHi, "CORE_HI_TASK");
    t.task(RTC_TASK, "RTC_TASK", kavo_rtc_task, 100, 20, 0);
    t.timer(RTC_TIMER, "RTC_TIMER", RTC_TASK);
}

// ---- Requests and replies ----

Bytes Packed(std::uint8_t* m) {
    if (!m) return {};
    // The length is read from the message and its bytes copied out before the free, so the caller
    // gives up the message and keeps a plain vector. A null message gives an empty vector.
    Bytes b(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return b;
}

std::size_t Count(std::uint16_t key) {
    std::size_t n = 0;
    // The comparison adds 1 for a match and 0 otherwise. Keys have the form Ask builds: the
    // resource in the high byte, the message id in the low byte.
    for (const h::Received& r : h::ReceivedAll()) n += r.key == key;
    return n;
}
Bytes Last(std::uint16_t key) {
    Bytes b;
    // No early return: a later match overwrites an earlier one, so the newest reply wins. With no
    // match the result is empty.
    for (const h::Received& r : h::ReceivedAll())
        if (r.key == key) b = r.bytes;
    return b;
}

// Sends the request to the resource and waits for its reply (id + 1).
Bytes Ask(std::uint8_t resource, const Bytes& request) {
    // Byte 1 of a request is its message id. A calendar list request carries 0x9E there, so its
    // reply is awaited under the calendar resource with 0x9F in the low byte.
    const std::uint16_t key = static_cast<std::uint16_t>(resource << 8 | (request[1] + 1));
    // Taken before the request goes out. The same kind of request is asked several times in the
    // scenario, so waiting for the key merely to be present could end at once on an older reply;
    // waiting for the count to grow cannot.
    const std::size_t before = Count(key);
    if (resource == CLDR_RESOURCE) h::Send(request);
    else h::SendTo(resource, request);
    // EXPECT rather than ASSERT, since a function returning a value cannot use the fatal form.
    // After a timeout the caller gets whatever Last finds, an older reply or nothing, and its own
    // checks go on from there.
    EXPECT_TRUE(h::WaitFor([&] { return Count(key) > before; })) << std::hex << key;
    return Last(key);
}

// Asks again, a kernel tick apart, until `answered` holds, up to 30 s of
// the phone's time.
bool AskUntil(const std::function<bool()>& answered) {
    // The condition is tried before the first tick, so a phone that is ready at once costs no
    // waiting. Each try may itself send a request and wait for its reply, as the clock check in
    // Scenario does.
    for (int i = 0; i < 6000; ++i) {
        if (answered()) return true;
        dialog_test::Tick();
    }
    return false;
}

// A new note id from the calendar server.
std::uint32_t NewId() {
    Msg m(Ask(CLDR_RESOURCE, Packed(srvvcs_cal_new_id_req_build())));
    std::uint32_t id = 0;
    EXPECT_EQ(srvvcs_cal_new_id_resp(m.p, &id), 0);
    return id;
}

// Writes the entry under a new id; the id.
std::uint32_t Write(VcalEntry* e) {
    // The server hands out the id first and the note is then written under it. The write reply has
    // to name the same id, which later reads and the delete rely on.
    const std::uint32_t id = NewId();
    CldrNote* r = srvvcs_cal_write_req_build(e, id);
    const Bytes request = Packed(cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, r));
    cldr_note_write_req_free(&r);
    // The texts go only after the request has been packed into bytes. The caller's entry keeps its
    // dates and kinds, so the scenario can still compare them with what is read back, but its text
    // pointers are null.
    vcal_entry_texts_free(e);
    Msg m(Ask(CLDR_RESOURCE, request));
    std::uint32_t written = 0;
    EXPECT_EQ(srvvcs_cal_write_resp(m.p, &written), 0);
    EXPECT_EQ(written, id);
    return id;
}

// ---- The time server's zone, through its backup image ----

void ZoneSet(std::int8_t zone) {
    // The whole backup is fetched, one field changed and the rest put back as it was, so setting
    // the zone leaves the other backed-up values alone. A failed ASSERT leaves only this function;
    // the caller's loop carries on.
    const Bytes image = Ask(TIME_RESOURCE, {5, TIME_BACKUP_GET_REQ, 0, 0});
    // Besides checking the header, this keeps the size() - 4 below from wrapping round to a huge
    // length on a short reply.
    ASSERT_GE(image.size(), 4u);
    ASSERT_EQ(image[2], TIME_OK);
    auto backup = time_get_backup(image.data() + 4, static_cast<std::uint32_t>(image.size() - 4));
    ASSERT_TRUE(backup.has_value());
    backup->zone = zone;
    // These four bytes are the restore request's header; the image is put behind them, at the same
    // offset 4 where the fetched reply carried it.
    TimeBytes restore = {6, TIME_BACKUP_RESTORE_REQ, 1, 0};
    time_put_backup(restore, *backup);
    const Bytes reply = Ask(TIME_RESOURCE, restore);
    ASSERT_GE(reply.size(), 3u);
    ASSERT_EQ(reply[2], TIME_OK);
}

// One phone run from top to bottom, and the order matters. The birthday cases need the clock set
// to July 2005, the calendar requests need the server started after the zone part, and the reads,
// lists and deletes work on the two notes written before them.
void Scenario() {
    // The clock: the fixed time set request is taken, then a day in July.
    EXPECT_EQ(Ask(TIME_RESOURCE, Packed(srvvcs_time_set_req_build())), (Bytes{33, TIME_SET_RESP, TIME_OK, 0}));
    // The helper's own set request carries noon on 1 January 2003, so this second one moves the
    // clock to noon on 1 July 2005, the day the birthday cases count from. The first byte of a
    // reply is the transaction of its request: 33 for the helper's, 7 for this one.
    EXPECT_EQ(Ask(TIME_RESOURCE, time_test::TimeRequest(TIME_SET_REQ, 1, TIME_FMT_DATE_TIME,
                                                        time_test::Secs(2005, 7, 1, 12, 0))),
              (Bytes{7, TIME_SET_RESP, TIME_OK, 0}));

    // ---- Birthdays moved by the time server's date and time ----
    {
        struct Case {
            const char* what;
            VcalDateTime start;
            std::uint16_t year;
        };
        // Against 1 July 2005, 5 March has gone by and moves to 2006, while 5 September is still
        // ahead and lands in 2005. The birth year 1990 itself plays no part in the result.
        const Case cases[] = {
            {"passed this year: next year", DT(1990, 3, 5, 23, 59, 58), 2006},
            {"later this year: this year", DT(1990, 9, 5, 23, 59, 58), 2005},
        };
        // The clock reads valid once its counter write has settled.
        Bytes now;
        // The helper under test doubles as the probe: it returns nonzero for a reply whose date is
        // not marked valid. The lambda stores each reply in `now`, so the accepted one is left
        // there for the cases below.
        ASSERT_TRUE(AskUntil([&] {
            now = Ask(TIME_RESOURCE, Packed(srvvcs_time_req_build()));
            Msg m(now);
            VcalEntry probe{};
            probe.start = DT(1990, 3, 5);
            return vcal_entry_next_year(m.p, &probe) == 0;
        }));
        EXPECT_EQ(now[0], VCAL_TID_TIME);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Msg m(now);
            VcalEntry e{};
            e.note_type = VCAL_TYPE_BIRTHDAY;
            e.start = c.start;
            ASSERT_EQ(vcal_entry_next_year(m.p, &e), 0);
            EXPECT_EQ(e.start.year, c.year);
        }
    }

    // ---- The zone ----
    {
        struct Case {
            const char* what;
            std::int8_t zone;
            std::int32_t offset;  // 99 untouched
            std::uint8_t byte;
        };
        // The byte is a sign bit and a magnitude, not two's complement: -8 is 0x80 + 8 = 0x88. A
        // zone of 127 goes out as 0xFF, which the reader takes as unknown: it succeeds but writes
        // no offset.
        const Case cases[] = {
            {"+8 quarter hours", 8, 8, 8},
            {"-8 quarter hours", -8, -8, 0x88},
            {"unknown: no offset", 127, 99, 0xFF},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            ZoneSet(c.zone);
            const Bytes reply = Ask(TIME_RESOURCE, Packed(srvvcs_zone_req_build()));
            ASSERT_GE(reply.size(), 4u);
            EXPECT_EQ(reply[0], VCAL_TID_ZONE);
            // The clock sub-block's byte 3 as the server wrote it.
            std::uint8_t byte = 0;
            // Sub-blocks start behind the 4-byte header, and byte 1 of each is its whole length,
            // which leads to the next one. A length below 2 ends the walk, so a zero cannot make
            // it loop for ever. With no clock block found the byte stays 0, which none of the
            // cases expects.
            for (std::size_t at = 4; at + 1 < reply.size() && reply[at + 1] >= 2; at += reply[at + 1])
                if (reply[at] == TIME_SB_CLOCK && at + 3 < reply.size()) byte = reply[at + 3];
            EXPECT_EQ(byte, c.byte);
            Msg m(reply);
            std::int32_t offset = 99;
            EXPECT_EQ(srvvcs_zone_resp(m.p, &offset), 0);
            EXPECT_EQ(offset, c.offset);
        }
    }

    // ---- The calendar ----
    h::StartServer();
    {
        SCOPED_TRACE("an empty calendar lists nothing");
        std::vector<VcalNoteSlot> table(VCAL_NOTE_TABLE_SIZE);
        std::uint16_t count = 0;
        std::uint32_t last = 0;
        // Arguments 0, 0xFFFF, 0 ask for the list from its start. An empty calendar still counts
        // as a completed list, hence the last-part result and not an error.
        Msg m(Ask(CLDR_RESOURCE, Packed(srvvcs_cal_list_req_build(0, 0xFFFF, 0))));
        EXPECT_EQ(srvvcs_cal_list_resp(m.p, table.data(), &count, &last), VCAL_REPLY_LAST);
        EXPECT_EQ(count, 0);
    }
    VcalEntry meeting{};
    meeting.start = DT(2005, 7, 20, 10, 30);
    meeting.end = DT(2005, 7, 20, 11, 15);
    meeting.alarm = DT(2005, 7, 20, 10, 20);
    meeting.alarm_kind = VCAL_ALARM_AUDIBLE;
    meeting.note_type = VCAL_TYPE_MEETING;
    meeting.icon = VCAL_ICON_APPOINTMENT;
    meeting.text1 = NewText(u"Review");
    meeting.text2 = NewText(u"Room 4, bring the plans");
    const std::uint32_t meeting_id = Write(&meeting);
    // Write freed the texts and cleared the pointers, so the later comparison of texts uses
    // literals, while the dates are compared with this entry.
    EXPECT_EQ(meeting.text1, nullptr);

    VcalEntry birthday{};
    birthday.start = DT(2005, 6, 10, 23, 59, 58);
    birthday.end = birthday.start;
    // From 22:59:00 to 23:59:58 is 60 minutes and 58 seconds. The calendar keeps the lead in whole
    // minutes, so 60 is stored, and the alarm reads back at 22:59.
    birthday.alarm = DT(2005, 6, 10, 22, 59);
    birthday.note_type = VCAL_TYPE_BIRTHDAY;
    birthday.icon = VCAL_ICON_BIRTHDAY;
    birthday.repeat = VCAL_REPEAT_YEARLY;
    birthday.birth_year = 1970;
    birthday.text1 = NewText(u"Anna");
    const std::uint32_t birthday_id = Write(&birthday);

    {
        SCOPED_TRACE("the meeting read back");
        Msg m(Ask(CLDR_RESOURCE, Packed(srvvcs_cal_read_req_build(meeting_id))));
        VcalEntry e{};
        // Neither 0 nor 1, so the check below also proves that the reader wrote the flag.
        std::uint8_t is_birthday = 9;
        ASSERT_EQ(vcal_entry_from_read_resp(m.p, &e, &is_birthday, nullptr), 0);
        EXPECT_EQ(is_birthday, 0);
        EXPECT_EQ(Show(e.start), Show(meeting.start));
        EXPECT_EQ(Show(e.end), Show(meeting.end));
        EXPECT_EQ(Show(e.alarm), Show(meeting.alarm));
        EXPECT_EQ(e.alarm_kind, VCAL_ALARM_AUDIBLE);
        EXPECT_EQ(e.note_type, VCAL_TYPE_MEETING);
        EXPECT_EQ(e.icon, VCAL_ICON_APPOINTMENT);
        EXPECT_EQ(Text(e.text1), u"Review");
        EXPECT_EQ(Text(e.text2), u"Room 4, bring the plans");
        EXPECT_EQ(e.text3, nullptr);
        vcal_entry_texts_free(&e);
    }
    {
        SCOPED_TRACE("the birthday read back: 23:59:58, its alarm at 22:59");
        Msg m(Ask(CLDR_RESOURCE, Packed(srvvcs_cal_read_req_build(birthday_id))));
        VcalEntry e{};
        std::uint8_t is_birthday = 9;
        ASSERT_EQ(vcal_entry_from_read_resp(m.p, &e, &is_birthday, nullptr), 0);
        EXPECT_EQ(is_birthday, 1);
        EXPECT_EQ(Show(e.start), Show(DT(2005, 6, 10, 23, 59, 58)));
        EXPECT_EQ(Show(e.alarm), Show(DT(2005, 6, 10, 22, 59)));
        EXPECT_EQ(e.birth_year, 1970);
        EXPECT_EQ(e.repeat, VCAL_REPEAT_YEARLY);
        EXPECT_EQ(Text(e.text1), u"Anna");
        // Sent on to the applications: the alarm 60 minutes before 23:59:58.
        std::uint8_t* note = srvvcs_note_reply_build(&e, 0, SRVVCS_NOTE_RECEIVED, 3);
        SrvvcsNoteReply* r = srvvcs_obj_reply_new();
        ASSERT_TRUE(srvvcs_note_reply_unpack(note, r));
        CM_KMFMes_Free(note);
        EXPECT_EQ(r->alarm, 60);
        // The texts change places on the way out: the entry's first text, the subject, travels as
        // the message's second. Building the message also freed the entry's texts, so there is no
        // separate free in this block.
        EXPECT_EQ(Text(r->text2), u"Anna");
        srvvcs_obj_reply_free(&r);
    }
    {
        SCOPED_TRACE("a received note indicated on resource 0x5D from an object of the UI task");
        // The sender is looked up and used inside the UI task. An ASSERT in the lambda leaves only
        // the lambda, not the scenario.
        h::InUi([] {
            void* sender = CM_ComMgr_FindServer(CLDR_RESOURCE);
            ASSERT_NE(sender, nullptr);
            VcalEntry e{};
            e.start = DT(2005, 8, 1, 9, 0);
            e.note_type = VCAL_TYPE_MEETING;
            e.text1 = NewText(u"Indicated");
            EXPECT_EQ(srvvcs_note_ind(sender, &e, 0), 0);
            EXPECT_EQ(e.text1, nullptr);
            // Year 255 is one that is not sent, so the call returns 1. The texts are freed on this
            // path too: whatever the result, the caller has nothing left to release.
            e.start.year = 255;
            e.text1 = NewText(u"Not sent");
            EXPECT_EQ(srvvcs_note_ind(sender, &e, 0), 1);
            EXPECT_EQ(e.text1, nullptr);
        });
    }
    {
        SCOPED_TRACE("both listed in one last part");
        std::vector<VcalNoteSlot> table(VCAL_NOTE_TABLE_SIZE);
        std::uint16_t count = 0;
        std::uint32_t last = 0;
        Msg m(Ask(CLDR_RESOURCE, Packed(srvvcs_cal_list_req_build(0, 0xFFFF, 0))));
        EXPECT_EQ(srvvcs_cal_list_resp(m.p, table.data(), &count, &last), VCAL_REPLY_LAST);
        ASSERT_EQ(count, 2);
        std::vector<std::uint32_t> ids = {table[0].note_id, table[1].note_id};
        // The order in which the server lists the notes is not part of the check, so the ids are
        // sorted first. The last id, in contrast, is compared with the second slot of the unsorted
        // table, because it follows the order of the reply.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, (std::vector<std::uint32_t>{meeting_id, birthday_id}));
        EXPECT_EQ(last, table[1].note_id);
    }
    {
        SCOPED_TRACE("the meeting deleted, read no more");
        Msg m(Ask(CLDR_RESOURCE, Packed(srvvcs_cal_delete_req_build(meeting_id))));
        EXPECT_EQ(srvvcs_cal_delete_resp(m.p), 0);
        Msg r(Ask(CLDR_RESOURCE, Packed(srvvcs_cal_read_req_build(meeting_id))));
        VcalEntry e{};
        EXPECT_EQ(vcal_entry_from_read_resp(r.p, &e, nullptr, nullptr), 1);
    }
    {
        SCOPED_TRACE("every note of kind 0 deleted: the list is empty");
        Msg m(Ask(CLDR_RESOURCE, Packed(srvvcs_cal_delete_kind_req_build(0))));
        // The birthday is the note still left, and its kind was never set, so it is 0. This reader
        // also returns 0 when there was nothing to delete, so the list that follows is the real
        // proof.
        EXPECT_EQ(srvvcs_cal_delete_kind_resp(m.p), 0);
        std::vector<VcalNoteSlot> table(VCAL_NOTE_TABLE_SIZE);
        std::uint16_t count = 0;
        std::uint32_t last = 0;
        Msg l(Ask(CLDR_RESOURCE, Packed(srvvcs_cal_list_req_build(0, 0xFFFF, 0))));
        EXPECT_EQ(srvvcs_cal_list_resp(l.p, table.data(), &count, &last), VCAL_REPLY_LAST);
        EXPECT_EQ(count, 0);
    }
}

TEST(VcalNoteServers, RequestsAnsweredByTheRealCalendarAndTimeServersReadBack) {
    // State left by earlier cases is cleared and the simulated clock put to zero before the
    // harness learns of the extra server and tasks; Run comes last, as it starts the phone with
    // them.
    boot_test::standins_reset();
    kavo_rtc_seconds_set(0);
    h::UsePhoneTimeServer(TimeExtras, TimeTasks);
    h::Run(Scenario);
}

}  // namespace vcal_note_server_test
