// The vCalendar format: dates (the leap-year rule, the UTC flag, the time
// zone), repeat rules, icons, the birthday's year and the call's number, the
// entries read through the calendar template and written back, the room
// rule of the writer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cldr_icon.h"
#include "os_mem.h"
#include "os_mem_ready.h"
#include "vcal_format.h"
#include "vcal_fuzz_entry.h"
#include "versit_buf.h"
#include "versit_template.h"
#include "versit_test_text.h"
#include "vcal_test_support.h"

namespace vcal_format_test {

namespace {

using versit_test::NewText;

class VcalFormat : public ::testing::Test {
protected:
    void SetUp() override {
        os_mem_ready_once();
        srvcldr_icon_table_build();
        vcal_zone_set(0);
    }
    void TearDown() override { vcal_zone_set(0); }
};

std::string Hms(const VcalDateTime& d) {
    char b[32];
    std::snprintf(b, sizeof b, "%04u-%02u-%02u %02u:%02u:%02u", d.year, d.month, d.day, d.hour, d.minute, d.second);
    return b;
}

// One entry of a whole object through the calendar template: the result of
// vcal_template_to_entry (-1 when the parser reported no ended entry).
int Read(const std::string& body, VcalEntry* entry) {
    const std::string text = "BEGIN:VCALENDAR\r\nVERSION:1.0\r\n" + body + "END:VCALENDAR\r\n";
    return versit_test::FirstEntry(vcal_fuzz_template(), text, entry);
}

std::string Event(const std::string& lines) { return "BEGIN:VEVENT\r\n" + lines + "END:VEVENT\r\n"; }
std::string Todo(const std::string& lines) { return "BEGIN:VTODO\r\n" + lines + "END:VTODO\r\n"; }

// The entry written (its texts freed); the written text.
std::string Write(VcalEntry* entry, int qp = 1) {
    VersitBuffer out{};
    EXPECT_EQ(versit_buf_init(&out, VERSIT_BUF_STORE), 0);
    EXPECT_EQ(vcal_write_entry(&out, entry, qp), 0);
    std::string s(reinterpret_cast<const char*>(out.data), out.length);
    versit_buf_free(&out);
    return s;
}

bool Has(const std::string& text, const std::string& line) { return text.find(line + "\r\n") != std::string::npos; }
bool HasName(const std::string& text, const std::string& name) {
    return text.find("\r\n" + name + ":") != std::string::npos || text.find("\r\n" + name + ";") != std::string::npos;
}

// ---- Dates ----

TEST_F(VcalFormat, DateTextsInvalidDaysAndTimesAndTheUtcFlag) {
    struct Case {
        const char* text;
        int result;
        const char* as;  // the date-time read over 2000-01-01 01:02:03
        int utc;
    };
    const Case cases[] = {
        {"20040315T100000", 0, "2004-03-15 10:00:00", 0},
        {"20040315T100000Z", 0, "2004-03-15 10:00:00", 1},
        {"20040315T100000z", 0, "2004-03-15 10:00:00", 1},
        {"20040315T100000Z;;;", 0, "2004-03-15 10:00:00", 1},  // an alarm's empty fields after the Z
        {"20040315", 0, "2004-03-15 01:02:03", 0},             // a date alone keeps the time
        {"20040315X", 0, "2004-03-15 01:02:03", 0},
        {"2004031", 6, nullptr, 0},                             // 7 characters
        {"2004a315", 6, nullptr, 0},
        {"20040315T10000", 6, nullptr, 0},                      // a time of 5 digits
        {"20040315T1000a0", 6, nullptr, 0},
        {"20040315T235959", 0, "2004-03-15 23:59:59", 0},
        {"20040315T240000", 6, nullptr, 0},
        {"20040315T236000", 6, nullptr, 0},
        {"20040315T235960", 6, nullptr, 0},
        {"20041231", 0, "2004-12-31 01:02:03", 0},
        {"20041301", 6, nullptr, 0},
        {"20040430", 0, "2004-04-30 01:02:03", 0},
        {"20040431", 6, nullptr, 0},
        {"20040230", 6, nullptr, 0},
        {"20040229", 0, "2004-02-29 01:02:03", 0},
        {"20050229", 6, nullptr, 0},  // no 29 February outside a leap year
        {"20050228", 0, "2005-02-28 01:02:03", 0},
        {"19000229", 6, nullptr, 0},  // a century is no leap year
        {"20000229", 0, "2000-02-29 01:02:03", 0},  // unless it divides by 400
        {"20040015", 6, nullptr, 0},  // month 0
        {"20040300", 6, nullptr, 0},  // day 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        VcalDateTime dt{3, 2, 1, 1, 1, 0, 2000};
        std::uint8_t utc = 9;
        EXPECT_EQ(vcal_datetime_parse(c.text, &dt, &utc), c.result);
        EXPECT_EQ(utc, c.utc);
        if (c.as) EXPECT_EQ(Hms(dt), c.as);
        if (!c.as) EXPECT_EQ(Hms(dt), "2000-01-01 01:02:03");  // untouched
    }
    VcalDateTime dt{};
    EXPECT_EQ(vcal_datetime_parse(nullptr, &dt, nullptr), VCAL_BAD_DATE);
}

TEST_F(VcalFormat, DateTimeFormatAndLocalTime) {
    char out[16] = "x";
    const VcalDateTime unset{};
    EXPECT_EQ(vcal_datetime_format(&unset, out), VCAL_BAD_DATE);
    EXPECT_STREQ(out, "");
    const VcalDateTime dt{5, 30, 9, 5, 3, 0, 2004};
    EXPECT_EQ(vcal_datetime_format(&dt, out), 0);
    EXPECT_STREQ(out, "20040305T093005");

    EXPECT_EQ(vcal_zone_get(), 0);
    vcal_zone_set(8);
    EXPECT_EQ(vcal_zone_get(), 8);
    VcalDateTime t{0, 30, 23, 31, 12, 0, 2004};
    vcal_datetime_to_local(&t);
    EXPECT_EQ(Hms(t), "2005-01-01 01:30:00");
    vcal_zone_set(-8);
    vcal_datetime_to_local(&t);
    EXPECT_EQ(Hms(t), "2004-12-31 23:30:00");
    VcalDateTime leap{0, 0, 1, 1, 3, 0, 2004};
    vcal_datetime_to_local(&leap);
    EXPECT_EQ(Hms(leap), "2004-02-29 23:00:00");
}

// ---- Repeats ----

TEST_F(VcalFormat, RepeatRules) {
    struct Case {
        const char* rule;
        std::int16_t repeat;
    };
    const Case cases[] = {
        {"W2 #0", 336},       {"W1 #5", 0},        {"D1", 24},          {"MP1 #0", 0},
        {"D1 #0", 24},        {"D0 #0", 24},       {"D2 #0", 0},        {"W1 #0", 168},
        {"W0", 168},          {"W3 #0", 0},        {"MD1 #0", -2},      {"M1 #0", -2},
        {"MD2 #0", 0},        {"YD1 #0", -1},      {"YM1 #0", -1},      {"YD2 #0", 0},
        {"Y1 #0", 0},         {"W1 MO #0", 168},   {"W1 MO #5", 0},     {"W1 MO", 0},
        {"W1 #0 MO", 168},    {"W1 #5 #0", 0},     {"W1 MO TU #0", 0},  {"D1 20040320T000000", 0},
        {"D1 #0 20040320", 24}, {"", 0},           {"  D1  ", 24},      {"d1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(vcal_rrule_parse(c.rule), c.repeat);
    }
    EXPECT_EQ(vcal_rrule_parse(nullptr), 0);
}

// ---- Icons ----

TEST_F(VcalFormat, IconsByNameAndValue) {
    const struct {
        std::uint32_t value;
        const char* name;
    } icons[] = {{VCAL_ICON_APPOINTMENT, "icon_indi_cale_appointment"},
                 {VCAL_ICON_CALL, "icon_indi_cale_call"},
                 {VCAL_ICON_BIRTHDAY, "icon_indi_cale_birthday"},
                 {VCAL_ICON_REMINDER, "icon_indi_cale_reminder"},
                 {VCAL_ICON_REMINDER_NOTE, "IKX_LIST_REMINDER_NOTE"}};
    for (const auto& i : icons) {
        EXPECT_EQ(vcal_icon_by_name(i.name), i.value);
        char* name = vcal_icon_name(i.value);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, i.name);
        os_block_dealloc(name);
    }
    EXPECT_EQ(vcal_icon_by_name("ICON_INDI_CALE_CALL"), 0u);  // exactly the name
    EXPECT_EQ(vcal_icon_by_name("icon_indi_cale"), 0u);
    EXPECT_EQ(vcal_icon_by_name(nullptr), 0u);
    EXPECT_EQ(vcal_icon_name(0x8000005B), nullptr);
}

// ---- Birth year and number ----

TEST_F(VcalFormat, BirthYearAtTheStartOfAText) {
    struct Case {
        std::u16string text;
        int taken;
        std::uint16_t year;
        std::u16string rest;
    };
    const Case cases[] = {
        {u"1975 Name", 1, 1975, u" Name"},
        {u"  1975 Name", 1, 1975, u" Name"},
        {u"1000 A", 1, 1000, u" A"},
        {u"0999 A", 0, 0, u"0999 A"},
        {u"2099 A", 1, 2099, u" A"},
        {u"2100 A", 0, 0, u"2100 A"},
        {u"19750 A", 0, 0, u"19750 A"},
        {u"197 A", 0, 0, u"197 A"},
        {u"1975Name", 0, 0, u"1975Name"},
        {u"1975", 1, 1975, u""},  // the year alone, as a birthday without subject is written
        {u"Name 1975", 0, 0, u"Name 1975"},
        {u"", 0, 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        ucs2_char* t = NewText(c.text);
        std::uint16_t year = 0;
        EXPECT_EQ(vcal_birth_year_take(t, &year), c.taken);
        EXPECT_EQ(year, c.year);
        EXPECT_EQ(versit_test::Text(t), c.rest);
        os_block_dealloc(t);
    }
}

TEST_F(VcalFormat, CallNumberAtTheStartOfAText) {
    struct Case {
        std::u16string text;
        std::u16string number;  // empty: none
        std::u16string rest;
    };
    const Case cases[] = {
        {u"0123456789 Bob", u"0123456789", u"Bob"},
        {u"  +49,123  Bob", u"+49p123", u" Bob"},  // one space after the number goes
        {u"*31#w5p", u"*31#w5p", u""},
        {u"Bob 0123", u"", u"Bob 0123"},
        {u"", u"", u""},
        {std::u16string(48, u'1') + u"2 x", std::u16string(48, u'1'), u"2 x"},  // at most 48
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        ucs2_char* t = NewText(c.text);
        ucs2_char* number = reinterpret_cast<ucs2_char*>(1);
        EXPECT_EQ(vcal_call_number_take(t, &number), c.number.empty() ? 0 : 1);
        EXPECT_EQ(versit_test::Text(number), c.number);
        EXPECT_EQ(versit_test::Text(t), c.rest);
        if (number) os_block_dealloc(number);
        os_block_dealloc(t);
    }
}

// ---- Reading entries ----

TEST_F(VcalFormat, StartAndEndInLocalTimeAndInUtc) {
    VcalEntry e{};
    ASSERT_EQ(Read(Event("DTSTART:20040315T100000\r\nDTEND:20040315T110000\r\n"), &e), 0);
    EXPECT_EQ(e.kind, VCAL_KIND_EVENT);
    EXPECT_EQ(Hms(e.start), "2004-03-15 10:00:00");
    EXPECT_EQ(Hms(e.end), "2004-03-15 11:00:00");
    EXPECT_EQ(e.alarm.year, 0);
    EXPECT_EQ(e.note_type, VCAL_TYPE_MEETING);
    EXPECT_EQ(e.icon, VCAL_ICON_APPOINTMENT);
    EXPECT_EQ(e.priority, VCAL_PRIORITY_NORMAL);

    vcal_zone_set(8);
    ASSERT_EQ(Read(Event("DTSTART:20040315T100000\r\nDTEND:20040315T110000\r\n"), &e), 0);
    EXPECT_EQ(Hms(e.start), "2004-03-15 10:00:00");  // no Z: local already
    ASSERT_EQ(Read(Event("DTSTART:20040315T100000Z\r\nDTEND:20040315T110000Z\r\n"), &e), 0);
    EXPECT_EQ(Hms(e.start), "2004-03-15 12:00:00");
    EXPECT_EQ(Hms(e.end), "2004-03-15 13:00:00");
    ASSERT_EQ(Read(Event("DTSTART:20040315T100000Z\r\nDALARM:20040315T094500Z;;;\r\n"), &e), 0);
    EXPECT_EQ(Hms(e.alarm), "2004-03-15 11:45:00");
    vcal_zone_set(0);
    ASSERT_EQ(Read(Event("DTSTART:20040315T100000Z\r\nDTEND:20040315T110000Z\r\n"), &e), 0);
    EXPECT_EQ(Hms(e.start), "2004-03-15 10:00:00");  // zone 0: nothing moves
}

TEST_F(VcalFormat, StartFromTheAlarmAndRefusedEntries) {
    VcalEntry e{};
    ASSERT_EQ(Read(Event("DALARM:20040315T094500\r\nSUMMARY:x\r\n"), &e), 0);
    EXPECT_EQ(Hms(e.start), "2004-03-15 09:45:00");
    EXPECT_EQ(Hms(e.alarm), "2004-03-15 09:45:00");
    EXPECT_EQ(e.alarm_kind, VCAL_ALARM_DISPLAY);
    vcal_entry_texts_free(&e);
    ASSERT_EQ(Read(Event("DTSTART:2004\r\nAALARM:20040315T094500;;;\r\nDTEND:20040316\r\n"), &e), 0);
    EXPECT_EQ(Hms(e.start), "2004-03-15 09:45:00");  // the first that parses
    EXPECT_EQ(e.alarm_kind, VCAL_ALARM_AUDIBLE);
    ASSERT_EQ(Read(Event("DTEND:20040316T080000\r\n"), &e), 0);
    EXPECT_EQ(Hms(e.start), "2004-03-16 08:00:00");

    struct Case {
        const char* why;
        std::string body;
    };
    const Case refused[] = {
        {"no date", Event("SUMMARY:Nothing\r\nLOCATION:Here\r\n")},
        {"a journal", "BEGIN:VJOURNAL\r\nDTSTART:20040315T100000\r\nEND:VJOURNAL\r\n"},
        {"a bad alarm", Event("DTSTART:20040315T100000\r\nAALARM:2004\r\nSUMMARY:x\r\n")},
        {"a bad end", Event("DTSTART:20040315T100000\r\nDTEND:20040230T100000\r\nDESCRIPTION:y\r\n")},
        {"a bad DUE", Todo("DUE:20050229T100000\r\n")},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.why);
        e = VcalEntry{};
        EXPECT_EQ(Read(c.body, &e), VCAL_REFUSED);
        EXPECT_EQ(e.text1, nullptr);  // freed again
        EXPECT_EQ(e.text2, nullptr);
        EXPECT_EQ(e.text3, nullptr);
    }
    // A to-do without DUE has no start but is kept.
    ASSERT_EQ(Read(Todo("SUMMARY:Buy\r\n"), &e), 0);
    EXPECT_EQ(e.kind, VCAL_KIND_TODO);
    EXPECT_EQ(e.start.year, 0);
    EXPECT_EQ(versit_test::Text(e.text1), u"Buy");
    vcal_entry_texts_free(&e);
}

TEST_F(VcalFormat, TypesAndIconsFromTheCategories) {
    struct Case {
        const char* lines;
        std::uint16_t type;
        std::uint32_t icon;
    };
    const Case cases[] = {
        {"", VCAL_TYPE_MEETING, VCAL_ICON_APPOINTMENT},
        {"CATEGORIES:APPOINTMENT\r\n", VCAL_TYPE_MEETING, VCAL_ICON_APPOINTMENT},
        {"CATEGORIES:BUSINESS\r\n", VCAL_TYPE_MEETING, VCAL_ICON_APPOINTMENT},
        {"CATEGORIES:Phone Call\r\n", VCAL_TYPE_CALL, VCAL_ICON_CALL},
        {"CATEGORIES:CALL TO\r\n", VCAL_TYPE_CALL, VCAL_ICON_CALL},
        {"CATEGORIES:anniversary\r\n", VCAL_TYPE_BIRTHDAY, VCAL_ICON_BIRTHDAY},
        {"CATEGORIES:SPECIAL OCCASION\r\n", VCAL_TYPE_BIRTHDAY, VCAL_ICON_BIRTHDAY},
        {"CATEGORIES:MISCELLANEOUS\r\n", VCAL_TYPE_MEMO, VCAL_ICON_REMINDER},
        {"CATEGORIES:Event\r\n", VCAL_TYPE_MEMO, VCAL_ICON_REMINDER},
        {"CATEGORIES:REMINDER\r\n", VCAL_TYPE_REMINDER, VCAL_ICON_REMINDER},
        {"X-EPOCAGENDAENTRYTYPE:TODO\r\n", VCAL_TYPE_MEMO, VCAL_ICON_REMINDER},
        {"CATEGORIES:REMINDER\r\nX-EPOCAGENDAENTRYTYPE:ANNIVERSARY\r\n", VCAL_TYPE_REMINDER, VCAL_ICON_REMINDER},
        {"X-VLT-CAT:IKX_LIST_REMINDER_NOTE\r\nCATEGORIES:REMINDER\r\n", VCAL_TYPE_REMINDER, VCAL_ICON_REMINDER_NOTE},
        {"X-VLT-CAT:icon_indi_cale_call\r\n", VCAL_TYPE_MEETING, VCAL_ICON_CALL},
        {"X-VLT-CAT:no_such_icon\r\n", VCAL_TYPE_MEETING, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        VcalEntry e{};
        ASSERT_EQ(Read(Event(std::string("DTSTART:20040315T100000\r\n") + c.lines), &e), 0);
        EXPECT_EQ(e.note_type, c.type);
        EXPECT_EQ(e.icon, c.icon);
    }
}

TEST_F(VcalFormat, TextsLocationAndTheirLimits) {
    VcalEntry e{};
    ASSERT_EQ(Read(Event("DTSTART:20040315T100000\r\nDESCRIPTION:Agenda\r\nSUMMARY:Meeting\r\nLOCATION:Room 4\r\n"), &e),
              0);
    EXPECT_EQ(versit_test::Text(e.text1), u"Meeting");
    EXPECT_EQ(versit_test::Text(e.text2), u"Agenda");
    EXPECT_EQ(versit_test::Text(e.text3), u"Room 4");
    vcal_entry_texts_free(&e);
    ASSERT_EQ(Read(Event("DTSTART:20040315T100000\r\nDESCRIPTION:Agenda only\r\n"), &e), 0);
    EXPECT_EQ(versit_test::Text(e.text1), u"Agenda only");  // the description as the subject
    EXPECT_EQ(e.text2, nullptr);
    vcal_entry_texts_free(&e);

    // 160 characters kept, the 161st cut; 48 of the location.
    for (std::size_t n : {160u, 161u}) {
        SCOPED_TRACE(n);
        const std::string text(n, 'a'), place(49, 'b');
        ASSERT_EQ(Read(Event("DTSTART:20040315T100000\r\nSUMMARY:" + text + "\r\nLOCATION:" + place + "\r\n"), &e), 0);
        EXPECT_EQ(versit_test::Text(e.text1).size(), 160u);
        EXPECT_EQ(versit_test::Text(e.text3), std::u16string(48, u'b'));
        vcal_entry_texts_free(&e);
    }
}

TEST_F(VcalFormat, BirthdayYearMovesToTheBirthYear) {
    VcalEntry e{};
    ASSERT_EQ(Read(Event("DTSTART:19750610\r\nCATEGORIES:BIRTHDAY\r\nSUMMARY:Anna\r\n"), &e), 0);
    EXPECT_EQ(e.note_type, VCAL_TYPE_BIRTHDAY);
    EXPECT_EQ(e.birth_year, 1975);
    EXPECT_EQ(e.start.year, 2002);
    EXPECT_EQ(e.start.month, 6);
    EXPECT_EQ(e.start.day, 10);
    EXPECT_EQ(versit_test::Text(e.text1), u"Anna");

    const std::string written = Write(&e);
    EXPECT_EQ(e.text1, nullptr);  // freed by the writer
    EXPECT_NE(written.find("\r\nDTSTART:20020610T"), std::string::npos) << written;
    EXPECT_TRUE(Has(written, "RRULE:YD1 #0")) << written;
    EXPECT_FALSE(HasName(written, "DTEND")) << written;
    EXPECT_TRUE(Has(written, "SUMMARY:1975 Anna")) << written;
    EXPECT_TRUE(Has(written, "CATEGORIES:SPECIAL OCCASION")) << written;
    EXPECT_TRUE(Has(written, "X-VLT-CAT:icon_indi_cale_birthday")) << written;

    // The year at the start of the subject; the space after it stays.
    ASSERT_EQ(Read(Event("DTSTART:20040610\r\nCATEGORIES:BIRTHDAY\r\nSUMMARY:1975 Name\r\n"), &e), 0);
    EXPECT_EQ(e.birth_year, 1975);
    EXPECT_EQ(e.start.year, 2004);
    EXPECT_EQ(versit_test::Text(e.text1), u" Name");
    vcal_entry_texts_free(&e);

    // A birthday without subject is written with the year alone, and reads
    // back with it.
    e = VcalEntry{};
    e.start = {58, 59, 23, 10, 6, 0, 2002};
    e.note_type = VCAL_TYPE_BIRTHDAY;
    e.birth_year = 1975;
    e.text2 = NewText(u"party");
    const std::string year_alone = Write(&e);
    EXPECT_TRUE(Has(year_alone, "SUMMARY:1975")) << year_alone;
    EXPECT_TRUE(Has(year_alone, "DESCRIPTION:1975 party")) << year_alone;
    const std::size_t from = year_alone.find("DTSTART");
    const std::size_t to = year_alone.find("END:VEVENT");
    ASSERT_EQ(Read(Event(year_alone.substr(from, to - from)), &e), 0);
    EXPECT_EQ(e.birth_year, 1975);
    EXPECT_EQ(e.start.year, 2002);
    EXPECT_EQ(versit_test::Text(e.text1), u"");
    EXPECT_EQ(versit_test::Text(e.text2), u" party");
    vcal_entry_texts_free(&e);
    // No birth year (0 as read without texts, 0xFFFF as kept without one):
    // the texts alone.
    for (std::uint16_t none : {0, 0xFFFF}) {
        e = VcalEntry{};
        e.start = {0, 0, 0, 10, 6, 0, 2002};
        e.note_type = VCAL_TYPE_BIRTHDAY;
        e.birth_year = none;
        e.text1 = NewText(u"Anna");
        const std::string plain = Write(&e);
        EXPECT_TRUE(Has(plain, "SUMMARY:Anna")) << plain;
        EXPECT_TRUE(Has(plain, "DESCRIPTION:")) << plain;
    }

    // Without texts nothing moves; a description without year moves the
    // start's year once, a subject with one then sets the birth year.
    ASSERT_EQ(Read(Event("DTSTART:19750610\r\nCATEGORIES:BIRTHDAY\r\n"), &e), 0);
    EXPECT_EQ(e.birth_year, 0);
    EXPECT_EQ(e.start.year, 1975);
    ASSERT_EQ(Read(Event("DTSTART:19750610\r\nCATEGORIES:BIRTHDAY\r\nDESCRIPTION:x\r\nSUMMARY:1960 y\r\n"), &e), 0);
    EXPECT_EQ(e.birth_year, 1960);
    EXPECT_EQ(e.start.year, 2002);
    vcal_entry_texts_free(&e);
}

TEST_F(VcalFormat, CallNoteNumberFromTheDescription) {
    VcalEntry e{};
    ASSERT_EQ(Read(Event("DTSTART:20040315T100000\r\nCATEGORIES:PHONE CALL\r\nDESCRIPTION:0123456789 Bob\r\n"
                         "LOCATION:ignored\r\n"),
                   &e),
              0);
    EXPECT_EQ(e.note_type, VCAL_TYPE_CALL);
    EXPECT_EQ(versit_test::Text(e.text3), u"0123456789");
    EXPECT_EQ(versit_test::Text(e.text1), u"Bob");
    // The subject's number does not replace the description's.
    const std::string written = Write(&e);
    EXPECT_TRUE(Has(written, "SUMMARY:0123456789 Bob")) << written;
    EXPECT_FALSE(HasName(written, "LOCATION")) << written;
    ASSERT_EQ(Read(Event("DTSTART:20040315T100000\r\nCATEGORIES:PHONE CALL\r\nDESCRIPTION:111 a\r\n"
                         "SUMMARY:222 b\r\n"),
                   &e),
              0);
    EXPECT_EQ(versit_test::Text(e.text3), u"111");
    EXPECT_EQ(versit_test::Text(e.text1), u"b");
    EXPECT_EQ(versit_test::Text(e.text2), u"a");
    vcal_entry_texts_free(&e);
}

TEST_F(VcalFormat, ToDoPriorityAndStatusBothWays) {
    struct Case {
        const char* lines;
        std::uint8_t priority, status;
        const char* priority_line;
        const char* status_line;
    };
    const Case cases[] = {
        {"PRIORITY:1\r\nSTATUS:NEEDS ACTION\r\n", 0x30, 0, "PRIORITY:1", "STATUS:NEEDS ACTION"},
        {"PRIORITY:3\r\nSTATUS:COMPLETED\r\n", 0x10, 1, "PRIORITY:3", "STATUS:COMPLETED"},
        {"PRIORITY:2\r\nSTATUS:declined\r\n", 0x20, 7, "PRIORITY:2", "STATUS:DECLINED"},
        {"PRIORITY:5\r\nSTATUS:IN-PROCESS\r\n", 0x20, 0, "PRIORITY:2", "STATUS:NEEDS ACTION"},
        {"", 0x20, 0, "PRIORITY:2", "STATUS:NEEDS ACTION"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        VcalEntry e{};
        ASSERT_EQ(Read(Todo(std::string("DUE:20040320T170000\r\nSUMMARY:Report\r\n") + c.lines), &e), 0);
        EXPECT_EQ(e.priority, c.priority);
        EXPECT_EQ(e.status, c.status);
        EXPECT_EQ(Hms(e.start), "2004-03-20 17:00:00");
        const std::string written = Write(&e);
        EXPECT_TRUE(Has(written, "BEGIN:VTODO")) << written;
        EXPECT_TRUE(Has(written, "DUE:20040320T170000")) << written;
        EXPECT_TRUE(Has(written, c.priority_line)) << written;
        EXPECT_TRUE(Has(written, c.status_line)) << written;
        EXPECT_FALSE(HasName(written, "DTSTART")) << written;
    }
}

TEST_F(VcalFormat, RepeatAndAlarmReadAndWritten) {
    VcalEntry e{};
    ASSERT_EQ(Read(Event("DTSTART:20040315T100000\r\nDTEND:20040315T110000\r\nAALARM:20040315T094500;;;\r\n"
                         "RRULE:W2 #0\r\nSUMMARY:Sync\r\n"),
                   &e),
              0);
    EXPECT_EQ(e.repeat, VCAL_REPEAT_TWO_WEEKS);
    EXPECT_EQ(e.alarm_kind, VCAL_ALARM_AUDIBLE);
    const std::string written = Write(&e);
    const std::string expected =
        "BEGIN:VEVENT\r\n"
        "DTSTART:20040315T100000\r\nDTEND:20040315T110000\r\n"
        "AALARM:20040315T094500\r\nDALARM:20040315T094500\r\n"
        "X-VLT-CAT:icon_indi_cale_appointment\r\nRRULE:W2 #0\r\n"
        "SUMMARY:Sync\r\nDESCRIPTION:\r\nCATEGORIES:MEETING\r\nEND:VEVENT\r\n";
    // The PRODID line (the product's name) lies between BEGIN and DTSTART.
    const std::size_t prodid = written.find("PRODID:-//Velto//");
    ASSERT_EQ(prodid, std::strlen("BEGIN:VEVENT\r\n")) << written;
    const std::size_t after = written.find("//EN\r\n", prodid);
    ASSERT_NE(after, std::string::npos);
    EXPECT_EQ(written.substr(0, prodid) + written.substr(after + 6), expected);
}

// Entries one after the other, as a store reads an object: after the first
// the template is reset, so the next entry's BEGIN fills the first slot.
TEST_F(VcalFormat, SecondEntryOfAnObjectTakesItsKindFromTheFirstSlot) {
    const int slot = vcal_fuzz_template();
    versit_template_release(slot);
    const std::string text = "BEGIN:VCALENDAR\r\nVERSION:1.0\r\n" +
                             Event("DTSTART:20040315T100000\r\nSUMMARY:One\r\n") +
                             Todo("DUE:20040316T090000\r\nSUMMARY:Two\r\n") +
                             "BEGIN:VJOURNAL\r\nDTSTART:20040317\r\nEND:VJOURNAL\r\nEND:VCALENDAR\r\n";
    VersitBuffer in{};
    ASSERT_EQ(versit_buf_init(&in, VERSIT_BUF_STORE), 0);
    versit_buf_append(&in, reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<std::uint32_t>(text.size()));
    std::vector<int> results;
    std::vector<std::u16string> subjects;
    std::vector<int> kinds;
    for (int i = 0; i < 20; ++i) {
        const int r = versit_parse(slot, &in, 0);
        results.push_back(r);
        if (r == VERSIT_PARSE_NESTED_DONE) {
            VcalEntry e{};
            const int read = vcal_template_to_entry(slot, &e);
            kinds.push_back(read == 0 ? e.kind : -read);
            subjects.push_back(versit_test::Text(e.text1));
            vcal_entry_texts_free(&e);
            versit_template_reset(slot);
        }
        if (r == VERSIT_PARSE_DONE || r == VERSIT_PARSE_MORE || r == VERSIT_PARSE_NO_DATA) break;
    }
    versit_buf_free(&in);
    versit_template_release(slot);
    EXPECT_EQ(results, (std::vector<int>{6, 6, 6, 5}));
    EXPECT_EQ(kinds, (std::vector<int>{VCAL_KIND_EVENT, VCAL_KIND_TODO, -VCAL_REFUSED}));
    EXPECT_EQ(subjects, (std::vector<std::u16string>{u"One", u"Two", u""}));
}

// ---- Writing ----

// Texts in the charset they need, quoted-printable when allowed, read back
// the same; a call's number alone without subject.
TEST_F(VcalFormat, TextsWrittenInTheirCharsetReadBack) {
    for (int qp : {0, 1}) {
        SCOPED_TRACE(qp);
        VcalEntry e{};
        e.start = {0, 0, 10, 15, 3, 0, 2004};
        e.end = {0, 0, 11, 15, 3, 0, 2004};
        e.note_type = VCAL_TYPE_MEETING;
        e.text1 = NewText(u"\u0412\u0441\u0442\u0440\u0435\u0447\u0430 \u0432 \u043E\u0444\u0438\u0441\u0435");
        e.text2 = NewText(u"J\u00F6rg = caf\u00E9");
        e.text3 = NewText(u"Z\u00FCrich");
        const std::string written = Write(&e, qp);
        EXPECT_NE(written.find("SUMMARY;CHARSET=ISO-8859-5"), std::string::npos) << written;
        EXPECT_NE(written.find("DESCRIPTION;CHARSET=ISO-8859-1"), std::string::npos) << written;
        EXPECT_EQ(written.find("ENCODING=QUOTED-PRINTABLE") != std::string::npos, qp == 1) << written;
        if (qp) EXPECT_NE(written.find(":J=F6rg =3D caf=E9\r\n"), std::string::npos) << written;
        const std::size_t from = written.find("DTSTART");
        const std::size_t to = written.find("END:VEVENT");
        ASSERT_EQ(Read(Event(written.substr(from, to - from)), &e), 0);
        EXPECT_EQ(versit_test::Text(e.text1), u"\u0412\u0441\u0442\u0440\u0435\u0447\u0430 \u0432 \u043E\u0444\u0438\u0441\u0435");
        EXPECT_EQ(versit_test::Text(e.text2), u"J\u00F6rg = caf\u00E9");
        EXPECT_EQ(versit_test::Text(e.text3), u"Z\u00FCrich");
        vcal_entry_texts_free(&e);
    }
    VcalEntry e{};
    e.start = {0, 0, 10, 15, 3, 0, 2004};
    e.note_type = VCAL_TYPE_CALL;
    e.text3 = NewText(u"+4930123");
    const std::string written = Write(&e);
    EXPECT_TRUE(Has(written, "SUMMARY:+4930123")) << written;
    EXPECT_TRUE(Has(written, "DESCRIPTION:")) << written;
    EXPECT_TRUE(Has(written, "CATEGORIES:PHONE CALL")) << written;
    EXPECT_FALSE(HasName(written, "LOCATION")) << written;
}

TEST_F(VcalFormat, WriterNeedsRoomAndEntry) {
    for (std::uint16_t free_bytes : {VCAL_WRITE_FREE_MIN - 1, VCAL_WRITE_FREE_MIN + 0}) {
        SCOPED_TRACE(free_bytes);
        VersitBuffer out{};
        ASSERT_EQ(versit_buf_init(&out, 2000), 0);
        out.length = static_cast<std::uint16_t>(2000 - free_bytes);
        out.read = out.length;
        VcalEntry e{};
        e.start = {0, 0, 10, 15, 3, 0, 2004};
        e.text1 = NewText(u"Sub");
        e.text3 = NewText(u"Loc");
        const int r = vcal_write_entry(&out, &e, 0);
        EXPECT_EQ(e.text1, nullptr);  // freed in either case
        EXPECT_EQ(e.text3, nullptr);
        if (free_bytes < VCAL_WRITE_FREE_MIN) {
            EXPECT_EQ(r, VCAL_NO_ROOM);
            EXPECT_EQ(out.length, 2000 - free_bytes);  // nothing written
        } else {
            EXPECT_EQ(r, 0);
            EXPECT_GT(out.length, 2000 - free_bytes);
        }
        versit_buf_free(&out);
    }
    VcalEntry e{};
    VersitBuffer out{};
    ASSERT_EQ(versit_buf_init(&out, 2000), 0);
    EXPECT_EQ(vcal_write_entry(nullptr, &e, 0), 1);
    EXPECT_EQ(vcal_write_entry(&out, nullptr, 0), 1);

    // Header and footer; an entry without start writes only its frame and
    // location.
    vcal_write_header(&out);
    e.text3 = NewText(u"Hall");
    EXPECT_EQ(vcal_write_entry(&out, &e, 0), 0);
    vcal_write_footer(&out);
    std::string text(reinterpret_cast<const char*>(out.data), out.length);
    const std::size_t prodid = text.find("PRODID:");
    const std::size_t eol = text.find("\r\n", prodid);
    ASSERT_NE(prodid, std::string::npos);
    text.erase(prodid, eol + 2 - prodid);
    EXPECT_EQ(text, "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nLOCATION:Hall\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    versit_buf_free(&out);
}

TEST_F(VcalFormat, EntryClearKeepsNothing) {
    VcalEntry e{};
    e.reference = 77;
    e.text1 = NewText(u"a");
    e.text2 = NewText(u"b");
    vcal_entry_texts_free(&e);
    EXPECT_EQ(e.text1, nullptr);
    EXPECT_EQ(e.text2, nullptr);
    EXPECT_EQ(e.reference, 77u);
    e.text3 = NewText(u"c");
    vcal_entry_clear(&e);
    EXPECT_EQ(e.text3, nullptr);
    EXPECT_EQ(e.reference, 0u);
}

TEST_F(VcalFormat, TemplateSlotsInTheirOrder) {
    const int slot = vcal_fuzz_template();
    ASSERT_NE(slot, 0);
    for (int i = 0; i < VCAL_SLOTS; ++i) EXPECT_EQ(vcal_prop_index[i], i);
    const VersitTemplate* t = versit_template_get(slot);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, "VCALENDAR");
    EXPECT_EQ(t->nested_end, 1);
    std::vector<std::string> names;
    for (const VersitProperty* p = t->properties; p; p = p->next) names.push_back(p->name);
    const std::vector<std::string> expected = {
        "BEGIN", "BEGIN",  "DTSTART", "DTEND",  "DESCRIPTION", "SUMMARY",    "ATTACH",
        "LOCATION", "DUE", "COMPLETED", "AALARM", "DALARM",    "TZ",         "RRULE",
        "STATUS", "PRIORITY", "CATEGORIES", "X-EPOCAGENDAENTRYTYPE", "X-VLT-CAT", "END", "END"};
    EXPECT_EQ(names, expected);
}

}  // namespace

}  // namespace vcal_format_test
