// The vCalendar format against libical's vCalendar 1.0 reader and writer
// (libicalvcal): entries the phone writes are read by Parse_MIME and
// converted by icalvcal_convert to the same start, end, subject, repeat and
// status; the alarm time is read where libicalvcal keeps it; a VEVENT
// written by libicalvcal's VObject writer reads into the expected entry.
//
// Where libicalvcal differs from the phone's text (listed, not hidden):
// - an empty value ("DESCRIPTION:", written for an entry without
//   description) is read by libicalvcal as running on into the next line,
//   so its DESCRIPTION holds the following CATEGORIES line; such entries are
//   compared without DESCRIPTION and CATEGORIES;
// - icalvcal_convert makes a VALARM only from an alarm with its further
//   fields (snooze, repeat, text); the phone writes the alarm time alone, so
//   the trigger is read from Parse_MIME's AALARM and DALARM objects;
// - icalvcal_convert keeps a to-do's status only where iCalendar's VTODO
//   has it (NEEDS ACTION, COMPLETED); every status word is also compared as
//   Parse_MIME reads it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
#include <libical/ical.h>
#include <libical/icalvcal.h>
#include <libical/vcc.h>
#include <libical/vobject.h>
}

#include "cldr_icon.h"
#include "os_mem.h"
#include "os_mem_ready.h"
#include "vcal_format.h"
#include "versit_buf.h"
#include "versit_template.h"
#include "versit_test_text.h"
#include "vcal_test_support.h"
#include "vobject_value.h"

namespace vcal_oracle_test {

namespace {

using versit_test::NewText;
using versit_test::Value;

class VcalOracle : public ::testing::Test {
protected:
    void SetUp() override {
        os_mem_ready_once();
        srvcldr_icon_table_build();
        vcal_zone_set(0);
    }
    void TearDown() override { icalmemory_free_ring(); }
};

int Template() {
    static const int slot = [] {
        const int s = versit_template_new("VCALENDAR", 1, 0);
        vcal_template_build(s);
        return s;
    }();
    return slot;
}

// One object of the entry as the phone writes it.
std::string PhoneWrites(VcalEntry* entry) {
    VersitBuffer out{};
    EXPECT_EQ(versit_buf_init(&out, VERSIT_BUF_STORE), 0);
    vcal_write_header(&out);
    EXPECT_EQ(vcal_write_entry(&out, entry, 1), 0);
    vcal_write_footer(&out);
    std::string s(reinterpret_cast<const char*>(out.data), out.length);
    versit_buf_free(&out);
    return s;
}

// The first entry of an object read by the phone (0 or the result).
int PhoneReads(const std::string& text, VcalEntry* entry) { return versit_test::FirstEntry(Template(), text, entry); }

// What libicalvcal reads of the one entry of an object.
struct Oracle {
    bool parsed = false;
    std::string start, end, due, summary, description, location;
    std::string alarm_kind, alarm_time;  // from the VObject
    std::string status_word;             // from the VObject
    icalrecurrencetype_frequency freq = ICAL_NO_RECURRENCE;
    int interval = 0, count = 0;
    bool until = false;
    icalproperty_status status = ICAL_STATUS_NONE;
    int priority = -1;
};

std::string Time(icaltimetype t) { return icaltime_is_null_time(t) ? "" : icaltime_as_ical_string(t); }

Oracle LibicalReads(const std::string& text) {
    Oracle o;
    VObject* cal = Parse_MIME(text.data(), text.size());
    if (!cal) return o;
    VObject* entry = isAPropertyOf(cal, VCEventProp);
    if (!entry) entry = isAPropertyOf(cal, VCTodoProp);
    for (const char* kind : {VCAAlarmProp, VCDAlarmProp}) {
        VObject* alarm = entry ? isAPropertyOf(entry, kind) : nullptr;
        if (!alarm || !o.alarm_kind.empty()) continue;
        o.alarm_kind = kind;
        o.alarm_time = Value(isAPropertyOf(alarm, VCRunTimeProp));
        if (o.alarm_time.empty()) o.alarm_time = Value(alarm);
    }
    if (entry) o.status_word = Value(isAPropertyOf(entry, VCStatusProp));
    icalcomponent* ical = icalvcal_convert(cal);
    cleanVObject(cal);
    if (!ical) return o;
    icalcomponent* c = icalcomponent_get_first_component(ical, ICAL_VEVENT_COMPONENT);
    if (!c) c = icalcomponent_get_first_component(ical, ICAL_VTODO_COMPONENT);
    if (c) {
        o.parsed = true;
        o.start = Time(icalcomponent_get_dtstart(c));
        if (icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY)) o.end = Time(icalcomponent_get_dtend(c));
        if (icalcomponent_get_first_property(c, ICAL_DUE_PROPERTY)) o.due = Time(icalcomponent_get_due(c));
        if (const char* s = icalcomponent_get_summary(c)) o.summary = s;
        if (const char* s = icalcomponent_get_description(c)) o.description = s;
        if (const char* s = icalcomponent_get_location(c)) o.location = s;
        if (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype r = icalproperty_get_rrule(p);
            o.freq = r.freq;
            o.interval = r.interval;
            o.count = r.count;
            o.until = !icaltime_is_null_time(r.until);
        }
        if (icalcomponent_get_first_property(c, ICAL_STATUS_PROPERTY)) o.status = icalcomponent_get_status(c);
        if (icalproperty* p = icalcomponent_get_first_property(c, ICAL_PRIORITY_PROPERTY))
            o.priority = icalproperty_get_priority(p);
    }
    icalcomponent_free(ical);
    return o;
}

VcalEntry Meeting() {
    VcalEntry e{};
    e.start = {0, 0, 10, 15, 3, 0, 2004};
    e.end = {0, 0, 11, 15, 3, 0, 2004};
    e.alarm = {0, 45, 9, 15, 3, 0, 2004};  // 15 minutes before
    e.alarm_kind = VCAL_ALARM_DISPLAY;
    e.note_type = VCAL_TYPE_MEETING;
    e.icon = VCAL_ICON_APPOINTMENT;
    e.text1 = NewText(u"Team meeting");
    e.text2 = NewText(u"Agenda: budget");
    e.text3 = NewText(u"Room 4");
    return e;
}

// ---- The phone writes, libical reads ----

TEST_F(VcalOracle, PhoneWrittenEntriesReadByLibical) {
    {
        SCOPED_TRACE("a meeting with a display alarm 15 minutes before");
        VcalEntry e = Meeting();
        const std::string text = PhoneWrites(&e);
        const Oracle o = LibicalReads(text);
        ASSERT_TRUE(o.parsed) << text;
        EXPECT_EQ(o.start, "20040315T100000");
        EXPECT_EQ(o.end, "20040315T110000");
        EXPECT_EQ(o.summary, "Team meeting");
        EXPECT_EQ(o.description, "Agenda: budget");
        EXPECT_EQ(o.location, "Room 4");
        EXPECT_EQ(o.alarm_kind, VCDAlarmProp);
        EXPECT_EQ(o.alarm_time, "20040315T094500");
        EXPECT_EQ(o.freq, ICAL_NO_RECURRENCE);
    }
    {
        SCOPED_TRACE("a yearly birthday");
        VcalEntry e{};
        e.start = {58, 59, 23, 10, 6, 0, 2002};
        e.note_type = VCAL_TYPE_BIRTHDAY;
        e.icon = VCAL_ICON_BIRTHDAY;
        e.birth_year = 1975;
        e.text1 = NewText(u"Anna");
        const std::string text = PhoneWrites(&e);
        const Oracle o = LibicalReads(text);
        ASSERT_TRUE(o.parsed) << text;
        EXPECT_EQ(o.start, "20020610T235958");
        EXPECT_EQ(o.end, "");
        EXPECT_EQ(o.summary, "1975 Anna");
        EXPECT_EQ(o.freq, ICAL_YEARLY_RECURRENCE);
        EXPECT_EQ(o.interval, 1);
        EXPECT_EQ(o.count, 0);  // no end
        EXPECT_FALSE(o.until);
        EXPECT_EQ(o.alarm_kind, "");
    }
    {
        SCOPED_TRACE("weekly and two-weekly repeats with an audible alarm");
        for (std::int16_t repeat : {VCAL_REPEAT_WEEKLY, VCAL_REPEAT_TWO_WEEKS, VCAL_REPEAT_DAILY, VCAL_REPEAT_MONTHLY}) {
            SCOPED_TRACE(repeat);
            VcalEntry e = Meeting();
            e.repeat = repeat;
            e.alarm_kind = VCAL_ALARM_AUDIBLE;
            const std::string text = PhoneWrites(&e);
            const Oracle o = LibicalReads(text);
            ASSERT_TRUE(o.parsed) << text;
            EXPECT_EQ(o.start, "20040315T100000");
            EXPECT_EQ(o.freq, repeat == VCAL_REPEAT_DAILY     ? ICAL_DAILY_RECURRENCE
                              : repeat == VCAL_REPEAT_MONTHLY ? ICAL_MONTHLY_RECURRENCE
                                                              : ICAL_WEEKLY_RECURRENCE);
            EXPECT_EQ(o.interval, repeat == VCAL_REPEAT_TWO_WEEKS ? 2 : 1);
            EXPECT_EQ(o.count, 0);
            EXPECT_FALSE(o.until);
            EXPECT_EQ(o.alarm_kind, VCAAlarmProp);
            EXPECT_EQ(o.alarm_time, "20040315T094500");
        }
    }
    {
        SCOPED_TRACE("to-dos with priority and status");
        const struct {
            std::uint8_t priority, status;
            int ical_priority;
            icalproperty_status ical_status;
            const char* word;
        } cases[] = {{VCAL_PRIORITY_HIGH, 0, 1, ICAL_STATUS_NEEDSACTION, "NEEDS ACTION"},
                     {VCAL_PRIORITY_LOW, 1, 3, ICAL_STATUS_COMPLETED, "COMPLETED"},
                     {VCAL_PRIORITY_NORMAL, 2, 2, ICAL_STATUS_NONE, "ACCEPTED"},
                     {VCAL_PRIORITY_NORMAL, 3, 2, ICAL_STATUS_NONE, "SENT"},
                     {VCAL_PRIORITY_NORMAL, 4, 2, ICAL_STATUS_NONE, "TENTATIVE"},
                     {VCAL_PRIORITY_NORMAL, 5, 2, ICAL_STATUS_NONE, "CONFIRMED"},
                     {VCAL_PRIORITY_NORMAL, 6, 2, ICAL_STATUS_NONE, "DELEGATED"},
                     {VCAL_PRIORITY_HIGH, 7, 1, ICAL_STATUS_NONE, "DECLINED"}};
        for (const auto& c : cases) {
            SCOPED_TRACE(static_cast<int>(c.status));
            VcalEntry e{};
            e.kind = VCAL_KIND_TODO;
            e.start = {0, 0, 17, 20, 3, 0, 2004};
            e.note_type = VCAL_TYPE_MEMO;
            e.priority = c.priority;
            e.status = c.status;
            e.text1 = NewText(u"Report");
            e.text2 = NewText(u"Quarterly");
            const std::string text = PhoneWrites(&e);
            const Oracle o = LibicalReads(text);
            ASSERT_TRUE(o.parsed) << text;
            EXPECT_EQ(o.due, "20040320T170000");
            EXPECT_EQ(o.summary, "Report");
            EXPECT_EQ(o.priority, c.ical_priority);
            EXPECT_EQ(o.status, c.ical_status);
            EXPECT_EQ(o.status_word, c.word);
        }
    }
}

// ---- libical writes, the phone reads ----

TEST_F(VcalOracle, LibicalWrittenEventReadByThePhone) {
    VObject* cal = newVObject(VCCalProp);
    addPropValue(cal, VCVersionProp, "1.0");
    VObject* ev = addProp(cal, VCEventProp);
    addPropValue(ev, VCDTstartProp, "20040315T100000");
    addPropValue(ev, VCDTendProp, "20040315T113000");
    addPropValue(ev, VCSummaryProp, "Lunch with Bob");
    addPropValue(ev, VCDescriptionProp, "At the corner");
    addPropValue(ev, VCLocationProp, "Cafe");
    addPropValue(ev, VCCategoriesProp, "MISCELLANEOUS");
    addPropValue(ev, VCRRuleProp, "W1 #0");
    VObject* alarm = addProp(ev, VCDAlarmProp);
    addPropValue(alarm, VCRunTimeProp, "20040315T094500");
    int length = 0;
    char* written = writeMemVObject(nullptr, &length, cal);
    cleanVObject(cal);
    ASSERT_NE(written, nullptr);
    const std::string text(written, std::strlen(written));
    std::free(written);

    VcalEntry e{};
    ASSERT_EQ(PhoneReads(text, &e), 0) << text;
    EXPECT_EQ(e.kind, VCAL_KIND_EVENT);
    EXPECT_EQ(e.start.year, 2004);
    EXPECT_EQ(e.start.month, 3);
    EXPECT_EQ(e.start.day, 15);
    EXPECT_EQ(e.start.hour, 10);
    EXPECT_EQ(e.start.minute, 0);
    EXPECT_EQ(e.end.hour, 11);
    EXPECT_EQ(e.end.minute, 30);
    EXPECT_EQ(e.note_type, VCAL_TYPE_MEMO);
    EXPECT_EQ(e.icon, VCAL_ICON_REMINDER);
    EXPECT_EQ(e.repeat, VCAL_REPEAT_WEEKLY);
    EXPECT_EQ(versit_test::Text(e.text1), u"Lunch with Bob");
    EXPECT_EQ(versit_test::Text(e.text2), u"At the corner");
    EXPECT_EQ(versit_test::Text(e.text3), u"Cafe");
    EXPECT_EQ(e.alarm_kind, VCAL_ALARM_DISPLAY);
    EXPECT_EQ(e.alarm.hour, 9) << text;
    EXPECT_EQ(e.alarm.minute, 45);
    vcal_entry_texts_free(&e);
}

}  // namespace

}  // namespace vcal_oracle_test
