// The note editor's field rules without the UI: the field tables over the
// five typed notes and the to-do, the type flags, new notes, the checks of
// entered dates, times and alarms, the move adjustments, the save rules of
// the editor's own and of received notes, the dialog records, and the
// texts taken from the text editor and the phonebook fetch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "cldr_fields.h"
#include "cldr_icon.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "language_pack.h"
#include "os_mem.h"
#include "os_mem_ready.h"
#include "text.h"

// Dates compared and shown in the failures.
bool operator==(const time_date& a, const time_date& b) {
    // The comparison stops at year, month and day, so two dates are equal even when one is no
    // calendar date. Expected values such as 0xFFFF-0xFF-0xFF or 2002-02-29 can therefore be
    // compared like any other.
    return a.year == b.year && a.month == b.month && a.day == b.day;
}
std::ostream& operator<<(std::ostream& o, const time_date& d) {
    // Month and day are bytes, which a stream would print as characters, so both are widened
    // first. A note without a date shows as 65535-255-255.
    return o << d.year << '-' << int{d.month} << '-' << int{d.day};
}

namespace {

using U16 = std::u16string;

// Fetches the text through the language in use at the time of the call, so an expected name
// follows the loaded pack and is not a fixed literal. A null entry gives an empty string.
U16 Text(std::uint16_t id) {
    const ucs2_char* t = text_get(TEXT_ID(id), text_current_language);
    U16 s;
    while (t && *t) s.push_back(static_cast<char16_t>(*t++));
    return s;
}
// For the note's texts, which carry their length in a separate field. Exactly length units are
// copied, a zero unit among them included, and a null pointer gives an empty string whatever the
// length says.
U16 Part(const ucs2_char* p, std::uint32_t length) {
    U16 s;
    for (std::uint32_t i = 0; p && i < length; ++i) s.push_back(static_cast<char16_t>(p[i]));
    return s;
}
// For texts that end at a zero unit, such as the edit buffer. Used on a note's subject it could
// run on past the counted length, which is why those go through Part.
U16 Z(const ucs2_char* p) {
    U16 s;
    while (p && *p) s.push_back(static_cast<char16_t>(*p++));
    return s;
}
// Reads the first unit and no more, so it fits texts made from an id. On a real string it would
// give the first character, 0x44 for "Dentist". A null pointer reads as 0, the same as id 0.
std::uint16_t Id(const ucs2_char* p) { return p ? *p : 0; }  // a text id's entry holds the id

// Builds a zero-terminated text in a block from os_block_alloc, sized in bytes: "old" takes (3 +
// 1) * 2 = 8. The tests hang the block on a note and do not free it themselves, so the pointer
// must not be shared between two notes or two fields.
ucs2_char* Block(const U16& s) {
    auto* b = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>((s.size() + 1) * 2)));
    for (std::size_t i = 0; i < s.size(); ++i) b[i] = s[i];
    b[s.size()] = 0;
    return b;
}
U16 Repeat(char16_t c, std::size_t n) { return U16(n, c); }

// Each test works on one editor record and one note. w.note points at the same note as n, so a
// test sets fields through n, calls a function with &w and reads the result back through n. The
// fixture creates the note and frees it; a test may clean the note but must leave it allocated.
class Fields : public ::testing::Test {
protected:
    // Runs once for the suite. Memory is made ready first because the tests allocate blocks and
    // messages, and both properties are set before any test asks for a text. R740_HOME is taken as
    // a directory, so a slash is added: "/opt/x" becomes "/opt/x/".
    static void SetUpTestSuite() {
        os_mem_ready_once();
        const char* home = std::getenv("R740_HOME");
        // The joined string is a temporary that lives until the end of this statement. Its c_str()
        // is good for the call itself and must not be kept in a variable for later use.
        SimConfigSetProperty("rundir", home ? (std::string(home) + "/").c_str() : "");
        SimConfigSetProperty("language_pack", "mos_data.ppm");
        ppm_unload_for_test();
    }
    // The note is attached after cldr_fields_work_init, and a test that initialises the record
    // again has to attach it again. The ASSERT ends the test here if there is no note, so the
    // bodies can use n without checking.
    void SetUp() override {
        cldr_fields_work_init(&w);
        n = cldr_note_write_req_new();
        ASSERT_NE(n, nullptr);
        w.note = n;
    }
    // googletest calls this after a failed ASSERT too, so buffers left by a half-finished test are
    // still given back. The record is cleaned while w.note still points at a live note; the note
    // itself goes last.
    void TearDown() override {
        cldr_fields_work_clean(&w);
        cldr_note_write_req_free(&n);
    }
    // A calendar note of the type on that date and time, ending at the end
    // time, without alarm and repeat.
    void Dated(std::uint16_t type, time_date d, std::uint8_t h, std::uint8_t m, std::uint8_t eh, std::uint8_t em) {
        n->type = type;
        // The icon is derived from the type so that the two agree. Tests that need an icon which
        // does not fit the type overwrite it after this call.
        n->icon = cldr_makenote_type_icon_get(type);
        // Start and end get the same day. A test for a note over several days, or with an end date
        // that is not valid, changes the end fields afterwards.
        n->start_year = n->end_year = d.year;
        n->start_month = n->end_month = d.month;
        n->start_day = n->end_day = d.day;
        n->start_hour = h, n->start_minute = m, n->end_hour = eh, n->end_minute = em;
        // Lead, priority and year of birth are overwritten here, so a test has to set its own
        // values after Dated, not before. Category, repeat, subject, number and to-do state are
        // left as they were; tables whose rows depend on them set them again or clean the note
        // first.
        n->alarm_lead = CLDR_NO_ALARM;
        n->priority = 0x20;
        // 0xFFFF stands for no year of birth, as a new note also has it.
        n->birth_year = 0xFFFF;
    }
    void Now(time_date d, std::uint8_t h, std::uint8_t m) {
        const time_of_day t{h, m, 0};
        // Seconds and date are set from the same values, since some rules compare with w.now and
        // others take w.today. Setting one alone would give the record two different ideas of the
        // present.
        w.now = time_date_time_to_secs(&t, &d, nullptr);
        w.today = d;
    }
    void Item(std::uint32_t sub, std::uint16_t title = 0, std::uint16_t prompt = 0, std::uint16_t max = 0) {
        // Puts the field in place directly instead of looking it up in a table. This lets a test
        // pair any sub-kind with any note type, for instance a start date field with a birthday.
        w.item = CldrFieldItem{sub, title, prompt, max};
    }
    // Start and End gather the note's three separate date fields into one value, so a date is
    // checked with a single comparison and a failure shows the whole date.
    time_date Start() const { return {n->start_year, n->start_month, n->start_day}; }
    time_date End() const { return {n->end_year, n->end_month, n->end_day}; }

    CldrEditorWork w{};
    CldrNote* n = nullptr;
};

// ---- Field lists ----

struct Field {
    // The kind is what the lookup returns; the other four values are what it writes into the
    // CldrFieldItem. A row {13, 1, 0x666, 0, 160} thus means return value 13, sub-kind 1, title
    // 0x666, no prompt and at most 160 characters.
    std::uint8_t kind;
    std::uint32_t sub;
    std::uint16_t title, prompt, max;
};
struct TypeFields {
    std::uint16_t type;
    std::vector<Field> fields;  // index 1 on
};

// Walks one type's list from before its first field to past its last. Index 0 has to give
// CLDR_FIELD_BEFORE, the fields follow from index 1, and the first index after them gives
// CLDR_FIELD_END. For a list of six fields, 1 to 6 are fields and 7 and 10 are the end.
void ExpectWalk(std::uint8_t (*lookup)(std::uint16_t, std::uint16_t, CldrFieldItem*), const TypeFields& t) {
    CldrFieldItem item{};
    EXPECT_EQ(lookup(t.type, 0, &item), CLDR_FIELD_BEFORE) << std::hex << t.type;
    for (std::size_t i = 0; i < t.fields.size(); ++i) {
        const Field& f = t.fields[i];
        // The item is filled with values that no row expects, so a member which the lookup leaves
        // unwritten shows up as a failure instead of passing with the previous row's value.
        item = CldrFieldItem{77, 7, 7, 7};
        EXPECT_EQ(lookup(t.type, static_cast<std::uint16_t>(i + 1), &item), f.kind) << std::hex << t.type << " " << i + 1;
        EXPECT_EQ(item.sub_kind, f.sub) << std::hex << t.type << " " << i + 1;
        EXPECT_EQ(item.title, f.title) << std::hex << t.type << " " << i + 1;
        EXPECT_EQ(item.prompt, f.prompt) << std::hex << t.type << " " << i + 1;
        EXPECT_EQ(item.max_length, f.max) << std::hex << t.type << " " << i + 1;
    }
    const auto past = static_cast<std::uint16_t>(t.fields.size() + 1);
    item = CldrFieldItem{77, 7, 7, 7};
    EXPECT_EQ(lookup(t.type, past, &item), CLDR_FIELD_END) << std::hex << t.type;
    // At the end of a list the item is not left alone: it is put back to sub-kind 1 without a
    // title.
    EXPECT_EQ(item.sub_kind, 1u);
    EXPECT_EQ(item.title, 0);
    // An index well past the end gives the same answer as the first one past it, and a caller that
    // wants the kind alone may pass no item.
    EXPECT_EQ(lookup(t.type, static_cast<std::uint16_t>(past + 3), nullptr), CLDR_FIELD_END);
}

TEST_F(Fields, FullFieldListsOfTheFiveTypedNotesTheTodoAndTheAddDateWalk) {
    // The other tests show what the kinds lead to: 12 is the number field and 13 a text field, 10
    // a date or time picked by its sub-kind, 9 the alarm list, 8 the lead in minutes and 7 the
    // days before. Meetings and calls end with a lead in minutes, birthdays and reminders with
    // days. A change to a row here also shifts the indexes that walk uses.
    const std::vector<TypeFields> full = {
        {0x001, {{13, 1, 0x666, 0, 160}, {13, 0, 0xF4, 0, 48}, {10, 2, 0x665, 0xEA, 0}, {10, 3, 0x63A, 0xEA, 0},
                 {9, 1, 0, 0x7D9, 0}, {8, 1, 0x979, 0x7D8, 0}}},
        {0x002, {{12, 1, 0x669, 0, 48}, {13, 9, 0x64F, 0, 160}, {10, 2, 0x979, 0xE9, 0}, {9, 1, 0, 0x7D9, 0},
                 {8, 1, 0x979, 0x7D8, 0}}},
        {0x004, {{13, 1, 0x64F, 0, 160}, {10, 6, 0x62B, 0xE8, 0}, {9, 1, 0, 0x7D9, 0}, {7, 5, 0x62E, 0x7D8, 0}}},
        {0x008, {{13, 1, 0x666, 0, 160}, {10, 8, 0x638, 0xEB, 0}, {9, 1, 0, 0x7D9, 0}, {7, 7, 0x62E, 0x7D8, 0}}},
        {0x200, {{13, 1, 0x3E6, 0, 160}, {9, 10, 0, 0xE7, 0}, {10, 4, 0x668, 0xEC, 0}}},
        {0x040, {{13, 1, 0, 0x7D9, 160}, {10, 1, 0, 0, 0}, {9, 1, 0, 0x7D9, 0}, {8, 1, 0, 0, 0}}},
        {0x101, {{10, 7, 0x49F, 0x853, 0}, {10, 2, 0x4A0, 0x853, 0}, {9, 1, 0, 0x7D9, 0}, {7, 7, 0x62E, 0x7D8, 0}}},
    };
    for (const TypeFields& t : full) ExpectWalk(cldr_field_full_lookup, t);
}

TEST_F(Fields, MoveFieldLists) {
    // Meetings, calls and to-dos share one move list: start date, start time, alarm and lead. No
    // move list has a text field, since a move changes when a note takes place and not what it
    // says.
    const std::vector<Field> timed = {
        {10, 7, 0x62E, 0x7DA, 0}, {10, 2, 0x979, 0x83A, 0}, {9, 1, 0, 0x7D9, 0}, {8, 1, 0, 0, 0}};
    // The reminder note has the start date in front of the alarm and its time, and birthdays ask
    // for day and month (sub-kind 5) where reminders ask for a full date (sub-kind 7).
    const std::vector<TypeFields> move = {
        {0x001, timed},
        {0x002, timed},
        {0x040, timed},
        {0x004, {{10, 5, 0x62E, 0x7DA, 0}, {9, 1, 0, 0x7D9, 0}, {7, 5, 0, 0x7D8, 0}}},
        {0x008, {{10, 7, 0x62E, 0x7DA, 0}, {9, 1, 0, 0x7D9, 0}, {7, 7, 0, 0x7D8, 0}}},
        {0x200, {{10, 7, 0x62E, 0x7DA, 0}, {9, 10, 0, 0xE7, 0}, {10, 4, 0x668, 0xEC, 0}}},
    };
    for (const TypeFields& t : move) ExpectWalk(cldr_field_move_lookup, t);
}

TEST_F(Fields, TypesWithoutATableGiveKindTwoAtEveryIndex) {
    // The type is matched as a whole value and not bit by bit: 0x0003 holds the bits of a meeting
    // and of a call and still has no table, and 0x0100 has none although 0x0101 does.
    for (std::uint16_t type : {0x0000, 0x0010, 0x0020, 0x0080, 0x0100, 0x0003, 0xFFFF}) {
        // Index 0 is included because a type without a table answers CLDR_FIELD_NO_TABLE there
        // too, not CLDR_FIELD_BEFORE. A caller can tell a missing table at whatever index it
        // starts.
        for (std::uint16_t index : {0, 1, 4, 9}) {
            CldrFieldItem item{9, 9, 9, 9};
            EXPECT_EQ(cldr_field_full_lookup(type, index, &item), CLDR_FIELD_NO_TABLE) << type;
            // The item is reset even though there is no field, so a caller does not go on with the
            // sub-kind or length of the field it showed before.
            EXPECT_EQ(item.sub_kind, 1u);
            EXPECT_EQ(item.max_length, 0);
            if (type != 0x0101) EXPECT_EQ(cldr_field_move_lookup(type, index, nullptr), CLDR_FIELD_NO_TABLE);
        }
    }
    // The add-date row is a full-table row only.
    EXPECT_EQ(cldr_field_move_lookup(CLDR_TYPE_ADD_DATE, 1, nullptr), CLDR_FIELD_NO_TABLE);
}

TEST_F(Fields, TypeFlags) {
    struct Case {
        std::uint16_t type;
        // The character at position f is the expected answer for flag f. "1001110" for type 0x001
        // means that flags 0, 3, 4 and 5 are set. The call 0x002 and the reminder note 0x200 have
        // the same set.
        const char* flags;  // flags 0 to 6
    };
    const Case cases[] = {
        {0x001, "1001110"}, {0x002, "1011100"}, {0x004, "0110000"}, {0x008, "0010001"},
        {0x200, "1011100"}, {0x040, "1001100"}, {0x080, "0000000"}, {0x101, "0000000"},
    };
    for (const Case& c : cases)
        for (unsigned f = 0; f < 7; ++f) EXPECT_EQ(cldr_type_flag(c.type, f), c.flags[f] == '1') << c.type << " " << f;
    // Flag numbers end at 6. The next one is answered with false, for a type that has several
    // flags set.
    EXPECT_FALSE(cldr_type_flag(CLDR_TYPE_MEETING, 7));
}

TEST_F(Fields, IconsNamesAndTheDefaultType) {
    struct Case {
        std::uint16_t type;
        std::uint32_t icon;
        std::uint16_t name;
    };
    // The last rows show the fallback. The to-do 0x040 and the values 0x080, 0x000 and 0x400 all
    // get the meeting's icon and name, so the two lookups give a usable answer for a type that is
    // not in the type list.
    const Case cases[] = {
        {0x001, 0x8000005E, 0x64B}, {0x002, 0x8000005D, 0x62C}, {0x004, 0x8000005C, 0x62A},
        {0x008, 0x8000005F, 0x62F}, {0x200, 0x80000084, 0xF2},  {0x040, 0x8000005E, 0x64B},
        {0x080, 0x8000005E, 0x64B}, {0x000, 0x8000005E, 0x64B}, {0x400, 0x8000005E, 0x64B},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cldr_makenote_type_icon_get(c.type), c.icon) << c.type;
        EXPECT_EQ(cldr_fields_type_name_text(c.type), c.name) << c.type;
    }
    std::uint16_t type = 0;
    std::uint32_t icon = 0;
    cldr_makenote_default_type_get(&type, &icon);
    // The default is type 8, with the same icon the table above gives for that type. Both come
    // from one call so that they cannot differ.
    EXPECT_EQ(type, 8);
    EXPECT_EQ(icon, 0x8000005Fu);
    // Either result may be left out; here both are, and the call has to return without writing.
    cldr_makenote_default_type_get(nullptr, nullptr);
}

// The rules at a glance, one row per typed note and the to-do: the kinds of
// the full and the move walk (index 1 on), the subject's limit, a new
// note's lead, option and repeat, and what a received calendar note of the
// type without times, with repeat 48 and an end before its start becomes.
TEST_F(Fields, FieldRulesOverTheFiveTypedNotesAndTheTodo) {
    struct Row {
        std::uint16_t type;
        std::vector<std::uint8_t> full, move;
        std::uint16_t subject_max;
        int entry;  // in the type list, -1 none
        std::uint32_t lead, option;
        std::uint16_t repeat;
        std::uint8_t received_hour;
        std::uint16_t received_repeat;
    };
    const Row rows[] = {
        {0x001, {13, 13, 10, 10, 9, 8}, {10, 10, 9, 8}, 160, 0, 10, 0xFFFFFFFF, 0, 9, 0},
        {0x002, {12, 13, 10, 9, 8}, {10, 10, 9, 8}, 160, 1, 0, 0xFFFFFFFF, 0, 9, 0},
        {0x004, {13, 10, 9, 7}, {10, 9, 7}, 160, 2, 0, 0, 0xFFFF, 12, 0xFFFF},
        {0x008, {13, 10, 9, 7}, {10, 9, 7}, 160, 3, 0, 0, 0, 12, 0},
        {0x200, {13, 9, 10}, {10, 9, 10}, 160, 4, 0, 0xFFFFFFFF, 0, 9, 0},
        {0x040, {13, 10, 9, 8}, {10, 10, 9, 8}, 160, -1, 0, 0, 0, 9, 0},
    };
    for (const Row& r : rows) {
        // The loop goes one step past the list on purpose: with i equal to the size, index i + 1
        // is the first one after the last field and has to give CLDR_FIELD_END. A field added to a
        // table without a change here fails at that step.
        for (std::size_t i = 0; i <= r.full.size(); ++i)
            EXPECT_EQ(cldr_field_full_lookup(r.type, static_cast<std::uint16_t>(i + 1), nullptr),
                      i < r.full.size() ? r.full[i] : CLDR_FIELD_END) << r.type << " " << i + 1;
        for (std::size_t i = 0; i <= r.move.size(); ++i)
            EXPECT_EQ(cldr_field_move_lookup(r.type, static_cast<std::uint16_t>(i + 1), nullptr),
                      i < r.move.size() ? r.move[i] : CLDR_FIELD_END) << r.type << " " << i + 1;
        CldrFieldItem subject{};
        cldr_field_full_lookup(r.type, 1, &subject);
        // A call is left out because its first field is the number with its limit of 48; its
        // subject comes second.
        if (r.type != CLDR_TYPE_CALL) EXPECT_EQ(subject.max_length, r.subject_max);
        // The to-do has entry -1: it is not in the type list, so there is no new note of that type
        // to check.
        if (r.entry >= 0) {
            cldr_note_write_req_clean(n);
            w.default_date = {2004, 5, 10};
            ASSERT_TRUE(cldr_fields_new_note(&w, static_cast<unsigned>(r.entry)));
            EXPECT_EQ(n->type, r.type);
            EXPECT_EQ(n->alarm_lead, r.lead) << r.type;
            EXPECT_EQ(n->alarm_option, r.option) << r.type;
            EXPECT_EQ(n->repeat, r.repeat) << r.type;
        }
        // The note is emptied again because cldr_fields_new_note has just filled it. The received
        // part needs a note without subject and with category 0, which makes it a calendar note.
        cldr_note_write_req_clean(n);
        // All four time bytes are 0xFF, which is no valid time. With the end on the 9th, a day
        // before the start, the save rule has to supply a start time and then pull the end to the
        // start.
        Dated(r.type, {2004, 5, 10}, 0xFF, 0xFF, 0xFF, 0xFF);
        n->end_day = 9;
        n->repeat = 48;
        cldr_fields_save_received(n);
        EXPECT_EQ(n->type, r.type) << r.type;
        EXPECT_EQ(n->start_hour, r.received_hour) << r.type;
        EXPECT_EQ(n->end_hour, n->start_hour) << r.type;
        EXPECT_EQ(End(), Start()) << r.type;
        EXPECT_EQ(n->repeat, r.received_repeat) << r.type;
        // The subject was empty, so the saved note carries the name of its type. The name is
        // looked up from n->type after saving, which the check above has already compared with the
        // row.
        EXPECT_EQ(Part(n->subject, n->subject_length), Text(cldr_fields_type_name_text(n->type))) << r.type;
    }
}

// ---- 1 to 3 ----

TEST_F(Fields, NewNotesOfEachTypeStartWithTheTypesDefaults) {
    struct Case {
        unsigned entry;
        std::uint16_t type;
        std::uint32_t icon, lead, option;
        std::uint16_t repeat;
    };
    const Case cases[] = {
        {0, 0x001, 0x8000005E, 10, 0xFFFFFFFF, 0}, {1, 0x002, 0x8000005D, 0, 0xFFFFFFFF, 0},
        {2, 0x004, 0x8000005C, 0, 0, 0xFFFF},      {3, 0x008, 0x8000005F, 0, 0, 0},
        {4, 0x200, 0x80000084, 0, 0xFFFFFFFF, 0},
    };
    // A new note takes its date from default_date for both start and end, and its ids from the
    // record. The values 77 and 5 are there to be found again in note_id and reserved8.
    w.default_date = {2004, 3, 9};
    w.note_id = 77, w.reserved = 5;
    for (const Case& c : cases) {
        // The note is made dirty before each round: an old subject, a to-do state and another
        // category. cldr_fields_new_note has to drop all three, otherwise a new note would start
        // with parts of the one edited before.
        n->subject = Block(u"old");
        n->subject_length = 3;
        n->todo_state = 3, n->category = 1;
        ASSERT_TRUE(cldr_fields_new_note(&w, c.entry));
        EXPECT_EQ(n->transaction, 1);
        EXPECT_EQ(n->note_id, 77u);
        EXPECT_EQ(n->reserved8, 5u);
        EXPECT_EQ(n->category, 0);
        EXPECT_EQ(n->type, c.type);
        EXPECT_EQ(n->icon, c.icon);
        EXPECT_EQ(n->alarm_lead, c.lead) << c.type;
        EXPECT_EQ(n->alarm_option, c.option) << c.type;
        EXPECT_EQ(n->repeat, c.repeat) << c.type;
        EXPECT_EQ(Start(), (time_date{2004, 3, 9}));
        EXPECT_EQ(End(), (time_date{2004, 3, 9}));
        // Hours and minutes start as 0xFF, meaning no time yet. The value dialogs and the save
        // rules look for this to offer or fill in a time of their own.
        EXPECT_EQ(n->start_hour, 0xFF);
        EXPECT_EQ(n->end_minute, 0xFF);
        EXPECT_EQ(n->birth_year, 0xFFFF);
        EXPECT_EQ(n->priority, 0x20);
        EXPECT_EQ(n->todo_state, 0);
        EXPECT_EQ(n->subject, nullptr);
        EXPECT_EQ(n->subject_length, 0);
    }
    // The type list has entries 0 to 4, so 5 is the first one refused.
    EXPECT_FALSE(cldr_fields_new_note(&w, 5));
}

TEST_F(Fields, UndatedNoteBecomesAMeetingWithoutDateAndOthersStay) {
    Dated(CLDR_TYPE_UNDATED, {2004, 1, 1}, 8, 0, 9, 0);
    // Alarm, option and repeat get values other than 0 so that clearing them can be seen. The lead
    // becomes 0 and not CLDR_NO_ALARM, which are different things: 0 is an alarm at the start
    // itself.
    n->alarm_lead = 30, n->alarm_option = 0xFFFFFFFF, n->repeat = 24;
    cldr_fields_undated_to_dated(&w);
    EXPECT_EQ(n->type, CLDR_TYPE_MEETING);
    EXPECT_EQ(Start(), (time_date{0xFFFF, 0xFF, 0xFF}));
    EXPECT_EQ(End(), (time_date{0xFFFF, 0xFF, 0xFF}));
    EXPECT_EQ(n->start_hour, 0xFF);
    EXPECT_EQ(n->end_minute, 0xFF);
    EXPECT_EQ(n->alarm_lead, 0u);
    EXPECT_EQ(n->alarm_option, 0u);
    EXPECT_EQ(n->repeat, 0);
    // A note of another type passes through unchanged, so the function may be called without
    // asking for the type first.
    Dated(CLDR_TYPE_CALL, {2004, 1, 1}, 8, 0, 9, 0);
    cldr_fields_undated_to_dated(&w);
    EXPECT_EQ(n->type, CLDR_TYPE_CALL);
    EXPECT_EQ(n->start_hour, 8);
}

TEST_F(Fields, AfterReadTheDefaultDateAndTheStartAsRead) {
    Dated(CLDR_TYPE_MEETING, {2004, 6, 7}, 10, 15, 11, 0);
    // This date differs from the note's, so the check below shows that reading a note replaces it.
    // The start as read is kept besides, because cldr_fields_move_adjust later measures the move
    // from it.
    w.default_date = {2005, 2, 30};
    cldr_fields_after_read(&w, true);
    EXPECT_EQ(w.default_date, (time_date{2004, 6, 7}));
    EXPECT_EQ(w.read_start_date, (time_date{2004, 6, 7}));
    EXPECT_EQ(w.read_start_hour, 10);
    EXPECT_EQ(w.read_start_minute, 15);
    // The record is initialised again to forget the start read above, and the note has to be
    // attached once more. With false, for no note read, the default date stays and the read start
    // keeps its initial 0.
    cldr_fields_work_init(&w);
    w.note = n;
    w.default_date = {2005, 2, 28};
    cldr_fields_after_read(&w, false);
    EXPECT_EQ(w.default_date, (time_date{2005, 2, 28}));
    EXPECT_EQ(w.read_start_hour, 0);
}

// ---- 4: days before ----

TEST_F(Fields, DaysBeforeListIsSkippedWithoutAlarmAndPreselectsByDays) {
    Dated(CLDR_TYPE_REMINDER, {2004, 6, 7}, 0xFF, 0xFF, 0xFF, 0xFF);
    Item(7, 0x62E, 0x7D8);
    // -1 days means that the note has no alarm. The list is then not built and false tells the
    // caller to skip the field.
    w.days_before = -1;
    EXPECT_FALSE(cldr_fields_days_list(&w));
    // Each pair is days and list entry. 0, 1, 2, 3 and 7 have entries of their own; any other
    // number, such as 4 or 30, selects the last entry, the one for another date.
    const std::pair<std::int32_t, std::uint8_t> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, 4}, {4, 5}, {30, 5}};
    for (auto [days, index] : cases) {
        w.days_before = days;
        ASSERT_TRUE(cldr_fields_days_list(&w));
        // work_days is the copy under edit. days_before keeps the accepted value until
        // cldr_fields_alarm_time_check takes the new one over.
        EXPECT_EQ(w.work_days, days);
        EXPECT_EQ(w.options.selected, index) << days;
        EXPECT_EQ(w.days_index, index);
    }
    EXPECT_EQ(Id(w.options.title), 0x7D8);
    EXPECT_EQ(w.options.count, 6);
    const std::uint16_t texts[] = {0x620, 0x619, 0x61A, 0x61C, 0x622, 0x61E};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Id(w.options.items[i]), texts[i]);
    // The items end with a null pointer as well as being counted, so both ends have to be kept in
    // step when an entry is added.
    EXPECT_EQ(w.options.items[6], nullptr);
    EXPECT_EQ(Id(w.options.texts[0]), 0xAD8);
    EXPECT_EQ(Id(w.options.texts[1]), 0xAAB);
    EXPECT_EQ(w.options.flags, 0u);
}

TEST_F(Fields, DaysBeforeChoiceFixedOrOtherDate) {
    Dated(CLDR_TYPE_REMINDER, {2004, 3, 2}, 0xFF, 0xFF, 0xFF, 0xFF);
    Item(7, 0x62E, 0x7D8);
    const std::int32_t days[] = {0, 1, 2, 3, 7};
    for (std::uint8_t i = 0; i < 5; ++i) {
        // False means that the choice is complete and no date has to be entered. The days go into
        // work_days by position, so the fifth entry gives 7 and not 4.
        EXPECT_FALSE(cldr_fields_days_choice(&w, i));
        EXPECT_EQ(w.work_days, days[i]);
        EXPECT_EQ(w.days_index, i);
    }
    // Other date: the start date less the working days, given to the date
    // entry as a full date (2004 is a leap year).
    w.work_days = 3;
    EXPECT_TRUE(cldr_fields_days_choice(&w, 5));
    EXPECT_EQ(w.days_index, 5);
    // Three days back from 2 March 2004 are 1 March, 29 February and 28 February.
    EXPECT_EQ(w.edit_date, (time_date{2004, 2, 28}));
    EXPECT_EQ(w.date_editor.year, 2004);
    EXPECT_EQ(w.date_editor.day, 28);
    EXPECT_EQ(w.date_editor.date_format, 1);
    EXPECT_EQ(Id(w.date_editor.texts.text0), 0x62E);
    EXPECT_EQ(Id(w.date_editor.texts.prompt), 0x7D8);
    // A birthday's day and month count in 2010 and come back without year.
    Item(5, 0x62E, 0x7D8);
    EXPECT_TRUE(cldr_fields_days_choice(&w, 5));
    // The same three days from the same 2 March end a day earlier here, on 27 February, because
    // 2010 has no 29 February. The year is put back to 0xFFFF so that the dialog shows day and
    // month alone.
    EXPECT_EQ(w.edit_date, (time_date{0xFFFF, 2, 27}));
    EXPECT_EQ(w.date_editor.date_format, 0);
}

TEST_F(Fields, AlarmDateOfABirthdayInDayAndMonth) {
    struct Case {
        time_date note;
        std::uint16_t birth_year;
        std::uint8_t month, day;
        // The id of the message shown on refusal, with 0 for an accepted date. The days are
        // compared for accepted rows alone.
        std::uint16_t text;
        std::int32_t days;
    };
    // Two steps decide a row: the year to count in, and whether the entered day lies after the
    // birthday, which moves the alarm to the year before. For 28 February 2005 and an entry of 1
    // March the count runs from 1 March 2009 to 28 February 2010, which is 364 days.
    const Case cases[] = {
        // 29 February checked in 2008.
        {{2004, 2, 29}, 0xFFFF, 2, 28, 0, 1},
        {{2005, 2, 28}, 0xFFFF, 2, 29, 0x643, 0},  // 29 February only in leap years: in 2010 not a date
        {{2004, 2, 28}, 0xFFFF, 2, 29, 0x643, 0},  // in 2007 (after the note's day) not a date
        {{2002, 2, 29}, 0, 2, 28, 0, 1},           // a note on 29 February counts in 2008
        // 1 March for a birthday on 28 February lies in the year before.
        {{2005, 2, 28}, 0xFFFF, 3, 1, 0, 364},
        {{2004, 2, 28}, 0xFFFF, 3, 1, 0, 364},  // 2007-03-01 to 2008-02-28
        {{2005, 12, 31}, 0xFFFF, 12, 1, 0, 30},
        {{2005, 6, 1}, 0xFFFF, 2, 30, 0x643, 0},   // not a date in 2008 either
    };
    for (const Case& c : cases) {
        Dated(CLDR_TYPE_BIRTHDAY, c.note, 23, 59, 23, 59);
        n->birth_year = c.birth_year;
        Item(5);
        // -5 cannot come out of an accepted entry, so a check that returns 0 without storing the
        // days is caught.
        w.work_days = -5;
        const time_date entered{0xFFFF, c.month, c.day};
        EXPECT_EQ(cldr_fields_alarm_date_check(&w, &entered), c.text) << c.note << " " << int{c.month} << "/" << int{c.day};
        if (c.text == 0) EXPECT_EQ(w.work_days, c.days) << c.note;
    }
    // A refused day and month comes back without year.
    Dated(CLDR_TYPE_BIRTHDAY, {2005, 6, 1}, 23, 59, 23, 59);
    Item(5);
    // The entry carries a year this time. It is dropped on refusal, so the dialog that opens again
    // still asks for day and month only.
    const time_date bad{2010, 2, 30};
    EXPECT_EQ(cldr_fields_alarm_date_check(&w, &bad), 0x643);
    EXPECT_EQ(w.edit_date.year, 0xFFFF);
}

TEST_F(Fields, AlarmDateOfOtherNotes) {
    struct Case {
        time_date note, entered;
        std::uint16_t text;
        std::int32_t days;
    };
    // The first row counts across 29 February 2004 and so gives 3 days, not 2. An alarm on the
    // start date itself is accepted with 0 days. 0x643 stands for an entry that is no date in the
    // allowed years, 0x656 for one that cannot be counted back from the note's start.
    const Case cases[] = {
        {{2004, 3, 2}, {2004, 2, 28}, 0, 3},
        {{2004, 3, 2}, {2004, 3, 2}, 0, 0},
        {{2004, 3, 2}, {2004, 3, 3}, 0x656, 0},     // after the start
        {{2004, 3, 2}, {2001, 12, 31}, 0x643, 0},   // outside the years
        {{2002, 1, 2}, {2002, 1, 1}, 0, 1},
        {{2005, 2, 30}, {2005, 2, 1}, 0x656, 0},    // the note's date is not valid
    };
    for (const Case& c : cases) {
        Dated(CLDR_TYPE_REMINDER, c.note, 0xFF, 0xFF, 0xFF, 0xFF);
        Item(7);
        w.work_days = -5;
        EXPECT_EQ(cldr_fields_alarm_date_check(&w, &c.entered), c.text) << c.note << " " << c.entered;
        if (c.text == 0) EXPECT_EQ(w.work_days, c.days);
    }
}

TEST_F(Fields, BackFromTheAlarmTimeTheDaysBeforeFieldKeepsItsOwnItem) {
    // A birthday in walk A: the days-before field (index 4) has sub-kind 5.
    Dated(CLDR_TYPE_BIRTHDAY, {2005, 3, 10}, 23, 59, 23, 59);
    w.days_before = 2;
    // The index has to match the item set below it, because going back from the alarm time looks
    // the field up again by type and index.
    w.field_index = 4;
    cldr_field_full_lookup(CLDR_TYPE_BIRTHDAY, 4, &w.item);
    ASSERT_TRUE(cldr_fields_days_list(&w));
    ASSERT_TRUE(cldr_fields_days_choice(&w, 5));
    const time_date entered{0xFFFF, 3, 1};
    ASSERT_EQ(cldr_fields_alarm_date_check(&w, &entered), 0);
    // From 1 March to 10 March are 9 days. They are kept in work_days, and the way back uses them
    // to find the entered date again.
    EXPECT_EQ(w.work_days, 9);
    // Preparing the alarm time overwrites w.item with the title of the time entry. Without a fresh
    // lookup on the way back, the days-before field would show that title and lose its sub-kind 5.
    cldr_fields_default_alarm_time(&w);
    EXPECT_EQ(w.item.title, 0x979);
    cldr_fields_alarm_time_back(&w, true);
    EXPECT_EQ(w.item.sub_kind, CLDR_SUB_DAY_MONTH);
    EXPECT_EQ(w.item.title, 0x62E);
    EXPECT_EQ(w.edit_date, (time_date{0xFFFF, 3, 1}));
    EXPECT_EQ(w.date_editor.date_format, 0);
    // After a fixed choice the same item again.
    ASSERT_FALSE(cldr_fields_days_choice(&w, 1));
    cldr_fields_default_alarm_time(&w);
    cldr_fields_alarm_time_back(&w, false);
    EXPECT_EQ(w.item.sub_kind, CLDR_SUB_DAY_MONTH);
    EXPECT_EQ(w.item.prompt, 0x7D8);
}

// ---- 5 and 6: the alarm time ----

TEST_F(Fields, DefaultAlarmTime) {
    struct Case {
        std::uint16_t type;
        std::uint8_t h, m;
        std::int32_t minutes;
        std::uint8_t eh, em;
    };
    // The proposal is the start time less work_minutes: 10:00 less 15 is 9:45, and 23:59 less 90
    // is 22:29. 0:10 less 30 gives 23:40, a time of day without a change of date. -1, for no
    // alarm, leaves the start as it is. Type 0x008 does not subtract at all, and a note without a
    // time is offered 9:00.
    const Case cases[] = {
        {0x001, 10, 0, 15, 9, 45},   {0x001, 0, 10, 30, 23, 40},  // wraps within the day
        {0x002, 10, 0, -1, 10, 0},   {0x200, 8, 30, 0, 8, 30},
        {0x004, 23, 59, 0, 23, 59},  {0x004, 23, 59, 90, 22, 29},
        {0x008, 0xFF, 0xFF, 10, 9, 0}, {0x008, 7, 5, 10, 7, 5},
        {0x004, 0xFF, 0xFF, 90, 9, 0},
    };
    for (const Case& c : cases) {
        Dated(c.type, {2004, 5, 5}, c.h, c.m, c.h, c.m);
        Item(7, 0x62E, 0x7D8);
        w.work_minutes = c.minutes;
        cldr_fields_default_alarm_time(&w);
        EXPECT_EQ(w.edit_time.hours, c.eh) << c.type << " " << c.minutes;
        EXPECT_EQ(w.edit_time.minutes, c.em) << c.type << " " << c.minutes;
        EXPECT_EQ(Id(w.time_editor.texts.text0), 0x979);
        EXPECT_EQ(w.time_editor.hour, c.eh);
    }
}

TEST_F(Fields, AlarmTimeCheckAndLead) {
    struct Case {
        std::uint16_t type;
        std::uint8_t category;
        std::uint16_t repeat;
        std::int32_t days;
        std::uint8_t h, m;  // entered
        bool ok;
        std::uint32_t lead;
        std::uint8_t start_h, start_m;  // after
    };
    // Start 2004-05-10 10:00; now 2004-05-08 12:00.
    const Case cases[] = {
        {0x001, 0, 0, 0, 9, 45, true, 15, 10, 0},
        {0x001, 0, 0, 1, 9, 0, true, 1440 + 60, 10, 0},
        {0x001, 0, 0, 0, 11, 0, true, 1380, 10, 0},         // after the start: a day earlier
        {0x040, 1, 0, 0, 11, 0, false, 0, 10, 0},           // another class: refused
        {0x001, 0, 0, 2, 11, 0, false, 0, 10, 0},           // a day earlier falls before now
        {0x001, 0, 0, 2, 12, 0, false, 0, 10, 0},           // at now
        {0x001, 0, 0, 2, 12, 1, true, 2 * 1440 - 121, 10, 0},  // 2004-05-08 12:01, after now
        {0x001, 0, 24, 2, 11, 0, true, 47 * 60, 10, 0},  // repeating: now not looked at
        {0x008, 0, 0, 2, 12, 0, false, 0, 10, 0},
        {0x008, 0, 0, 1, 7, 30, true, 1440, 7, 30},         // the start takes the time
        {0x004, 0, 0xFFFF, 3, 20, 0, true, 3 * 1440 + 239, 23, 59},
    };
    for (const Case& c : cases) {
        // The start is put back to 10:00 for each row, because an accepted entry can change it: a
        // reminder takes the entered time as its start, and a birthday is set to 23:59. That is
        // where 3 * 1440 + 239 comes from, 20:00 to 23:59 being 239 minutes.
        Dated(c.type, {2004, 5, 10}, 10, 0, 10, 0);
        n->category = c.category;
        n->repeat = c.repeat;
        n->alarm_lead = 5;
        Now({2004, 5, 8}, 12, 0);
        w.work_days = c.days;
        // 99 here and lead 5 above are marks. A refused time must leave the note's lead and the
        // accepted days as they were, so the user can enter another time.
        w.days_before = 99;
        const time_of_day entered{c.h, c.m, 0};
        EXPECT_EQ(cldr_fields_alarm_time_check(&w, &entered), c.ok) << c.type << " " << int{c.h} << ":" << int{c.m};
        if (c.ok) {
            EXPECT_EQ(n->alarm_lead, c.lead) << c.type << " " << int{c.h};
            // The accepted days are the ones chosen, also in the row where the alarm slipped to
            // the day before: there days_before is 0 while the lead is 1380.
            EXPECT_EQ(w.days_before, c.days);
            EXPECT_EQ(n->start_hour, c.start_h);
            EXPECT_EQ(n->start_minute, c.start_m);
        } else {
            EXPECT_EQ(n->alarm_lead, 5u);
            EXPECT_EQ(w.days_before, 99);
        }
    }
}

// ---- 7: alarm lead ----

TEST_F(Fields, AlarmLeadListChoiceAndCheck) {
    Dated(CLDR_TYPE_MEETING, {2004, 5, 10}, 10, 0, 11, 0);
    n->alarm_lead = CLDR_NO_ALARM;
    EXPECT_FALSE(cldr_fields_lead_list(&w));
    // Leads of 0, 5, 10, 15 and 30 minutes have their own entries. Any other value, 1 as well as
    // 1440, selects the last one, where the time is entered freely.
    const std::pair<std::uint32_t, std::uint8_t> pre[] = {{0, 0}, {5, 1}, {10, 2}, {15, 3}, {30, 4}, {1, 5}, {1440, 5}};
    for (auto [lead, index] : pre) {
        n->alarm_lead = lead;
        ASSERT_TRUE(cldr_fields_lead_list(&w));
        EXPECT_EQ(w.options.selected, index) << lead;
    }
    const std::uint16_t texts[] = {0x621, 0x61D, 0x617, 0x618, 0x61B, 0x61F};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Id(w.options.items[i]), texts[i]);
    EXPECT_EQ(Id(w.options.title), 0x7D8);
    const std::uint32_t leads[] = {0, 5, 10, 15, 30};
    for (std::uint8_t i = 0; i < 5; ++i) {
        // A fixed entry writes the lead straight into the note and needs no further dialog, hence
        // false.
        EXPECT_FALSE(cldr_fields_lead_choice(&w, i));
        EXPECT_EQ(n->alarm_lead, leads[i]);
    }
    w.days_before = 2;
    // The last entry asks for a time instead. It first copies days_before into work_days, because
    // the check of the entered time counts from that value.
    EXPECT_TRUE(cldr_fields_lead_choice(&w, 5));
    EXPECT_EQ(w.work_days, 2);

    // The check: meetings and calls that do not repeat.
    struct Case {
        std::uint16_t type;
        std::uint16_t repeat;
        std::uint32_t lead;
        bool ok;
    };
    // With the start at 10:00 and the time now 9:30, a lead of 29 rings at 9:31 and passes, while
    // 30 rings at 9:30 and is refused: the alarm must lie after now, not at it. A repeating note
    // passes because now is not looked at, and so do the types 0x008 and 0x200.
    const Case cases[] = {
        {0x001, 0, 29, true}, {0x001, 0, 30, false}, {0x002, 0, 31, false}, {0x001, 24, 30, true},
        {0x008, 0, 30, true}, {0x200, 0, 60, true},
    };
    for (const Case& c : cases) {
        Dated(c.type, {2004, 5, 10}, 10, 0, 11, 0);
        n->repeat = c.repeat;
        n->alarm_lead = c.lead;
        Now({2004, 5, 10}, 9, 30);
        EXPECT_EQ(cldr_fields_lead_check(&w), c.ok) << c.type << " " << c.lead;
        // The check reads and does not correct. The lead stays in the note even when it is
        // refused.
        EXPECT_EQ(n->alarm_lead, c.lead);
    }
}

// ---- 8: alarm ----

TEST_F(Fields, AlarmListDaysMinutesAndPreselection) {
    struct Case {
        std::uint16_t type;
        std::uint8_t category;
        std::uint32_t lead, option;
        std::uint32_t sub;
        std::int32_t days, minutes;
        std::uint8_t selected;
    };
    // The lead is split so that days * 1440 + minutes gives it back: 2895 becomes 2 days and 15
    // minutes. The start is 0:30, so in another class a lead of 60 falls on the day before and
    // becomes 1 day and 60 - 1440 = -1380 minutes, while 30 still falls on the same day. Without
    // an alarm the days are -1 and the minutes are the lead a new note of the type would have.
    const Case cases[] = {
        {0x001, 0, CLDR_NO_ALARM, 0, 1, -1, 10, 0},
        {0x002, 0, CLDR_NO_ALARM, 0, 1, -1, 0, 0},
        {0x001, 0, 15, 0, 1, 0, 15, 1},
        {0x001, 0, 1440 * 2 + 15, 0xFFFFFFFF, 1, 2, 15, 2},
        {0x200, 0, 0, 0xFFFFFFFF, 10, 0, 0, 0},
        {0x200, 0, CLDR_NO_ALARM, 0, 10, -1, 0, 1},
        // another class: an alarm on the day before counts one day more
        {0x040, 1, 60, 0, 1, 1, 60 - 1440, 1},
        {0x040, 1, 30, 0, 1, 0, 30, 1},
        {0x040, 0, 60, 0, 1, 0, 60, 1},
    };
    for (const Case& c : cases) {
        Dated(c.type, {2004, 5, 10}, 0, 30, 0, 30);
        n->category = c.category;
        n->alarm_lead = c.lead;
        n->alarm_option = c.option;
        Item(c.sub, 0, c.sub == 10 ? 0xE7 : 0x7D9);
        // Stale days from an earlier field would be added to the next alarm, so building this list
        // has to set work_days to 0.
        w.work_days = 9;
        cldr_fields_alarm_list(&w);
        EXPECT_EQ(w.work_days, 0);
        EXPECT_EQ(w.days_before, c.days) << c.type << " " << c.lead;
        EXPECT_EQ(w.work_minutes, c.minutes) << c.type << " " << c.lead;
        EXPECT_EQ(w.options.selected, c.selected) << c.type << " " << c.lead;
        EXPECT_EQ(Id(w.options.title), c.sub == 10 ? 0xE7 : 0x7D9);
        // Sub-kind 10 offers two entries and the others three. The position of "no alarm" differs
        // as well: it is entry 1 in the short list and entry 0 in the long one.
        EXPECT_EQ(w.options.count, c.sub == 10 ? 2 : 3);
    }
    // These look at the list left by the last row above, which has sub-kind 1 and so three
    // entries. A row with sub-kind 10 added at the end would break them.
    EXPECT_EQ(Id(w.options.items[0]), 0x650);
    EXPECT_EQ(Id(w.options.items[1]), 0x625);
    EXPECT_EQ(Id(w.options.items[2]), 0x624);
}

TEST_F(Fields, AlarmChoice) {
    struct Case {
        std::uint32_t sub;
        std::uint8_t index;
        std::uint32_t lead_before, lead, option;
    };
    // Turning the alarm on keeps a lead that is already set, 15 stays 15, and starts from 0 if
    // there was none. The entry decides the option, 0 or 0xFFFFFFFF. Turning the alarm off leaves
    // the option alone, which is why 7 survives in those rows.
    const Case cases[] = {
        {1, 0, 15, CLDR_NO_ALARM, 7},
        {1, 1, CLDR_NO_ALARM, 0, 0},
        {1, 1, 15, 15, 0},
        {1, 2, CLDR_NO_ALARM, 0, 0xFFFFFFFF},
        {10, 0, CLDR_NO_ALARM, 0, 0xFFFFFFFF},
        {10, 0, 30, 30, 0xFFFFFFFF},
        {10, 1, 30, CLDR_NO_ALARM, 7},
    };
    for (const Case& c : cases) {
        Dated(CLDR_TYPE_REMINDER_NOTE, {2004, 5, 10}, 9, 0, 9, 0);
        n->alarm_lead = c.lead_before;
        n->alarm_option = 7;
        Item(c.sub);
        // The days have to agree with the lead before the call, as the alarm list would have left
        // them: -1 without an alarm, otherwise 0.
        w.days_before = c.lead_before == CLDR_NO_ALARM ? -1 : 0;
        cldr_fields_alarm_choice(&w, c.index);
        EXPECT_EQ(n->alarm_lead, c.lead) << c.sub << " " << int{c.index};
        EXPECT_EQ(n->alarm_option, c.option) << c.sub << " " << int{c.index};
        EXPECT_EQ(w.days_before, c.lead == CLDR_NO_ALARM ? -1 : 0);
        // -1 minutes is the mark for no alarm, which the default alarm time takes as the start
        // itself.
        if (c.lead == CLDR_NO_ALARM) EXPECT_EQ(w.work_minutes, -1);
    }
}

// ---- 9: dates and times ----

TEST_F(Fields, ValueBeforeTheDialog) {
    struct Case {
        std::uint32_t sub;
        std::uint8_t category;
        std::uint8_t sh, sm, eh, em;
        time_date end;
        CldrValueDialog dialog;
        std::uint8_t h, m;
        time_date date;
        std::uint8_t format;
    };
    const time_date none{0, 0, 0};
    // The sub-kind names the part of the note: 2 start time, 3 end time, 4 the reminder note's
    // time, 5 day and month, 7 start date, 8 end date. Missing values get a stand-by: 9:00 for a
    // start, the start time for an end, and the start date for an end of 30 February. Sub-kinds 1
    // and 9 belong to no value dialog.
    const Case cases[] = {
        {2, 0, 10, 30, 11, 0, {2004, 5, 10}, CLDR_VALUE_TIME, 10, 30, none, 0},
        {2, 0, 0xFF, 0xFF, 11, 0, {2004, 5, 10}, CLDR_VALUE_TIME, 9, 0, none, 0},
        {3, 0, 10, 30, 11, 0, {2004, 5, 10}, CLDR_VALUE_TIME, 11, 0, none, 0},
        {3, 0, 10, 30, 0xFF, 0xFF, {2004, 5, 10}, CLDR_VALUE_TIME, 10, 30, none, 0},
        {4, 0, 7, 15, 7, 15, {2004, 5, 10}, CLDR_VALUE_TIME, 7, 15, none, 0},
        {4, 0, 0xFF, 0xFF, 7, 15, {2004, 5, 10}, CLDR_VALUE_TIME, 9, 0, none, 0},
        {5, 0, 23, 59, 23, 59, {2004, 5, 10}, CLDR_VALUE_DATE, 0, 0, {0xFFFF, 5, 10}, 0},
        {7, 0, 10, 0, 11, 0, {2004, 5, 11}, CLDR_VALUE_DATE, 0, 0, {2004, 5, 10}, 1},
        {8, 0, 10, 0, 11, 0, {2004, 5, 11}, CLDR_VALUE_DATE, 0, 0, {2004, 5, 11}, 1},
        {8, 0, 10, 0, 11, 0, {2004, 2, 30}, CLDR_VALUE_DATE, 0, 0, {2004, 5, 10}, 1},
        {1, 0, 10, 0, 11, 0, {2004, 5, 11}, CLDR_VALUE_NONE, 0, 0, none, 0},
        {9, 0, 10, 0, 11, 0, {2004, 5, 11}, CLDR_VALUE_NONE, 0, 0, none, 0},
    };
    for (const Case& c : cases) {
        Dated(CLDR_TYPE_MEETING, {2004, 5, 10}, c.sh, c.sm, c.eh, c.em);
        // The lead has to be set here because Dated leaves the note without an alarm, and sub-kind
        // 4 would then be skipped instead of opening its dialog.
        n->alarm_lead = 15;
        n->end_year = c.end.year, n->end_month = c.end.month, n->end_day = c.end.day;
        Item(c.sub, 0x111, 0x222);
        // Cleared for each row, so a date left by the row before cannot pass for the one this row
        // prepares.
        w.edit_date = none;
        EXPECT_EQ(cldr_fields_value_prepare(&w), c.dialog) << c.sub;
        if (c.dialog == CLDR_VALUE_TIME) {
            EXPECT_EQ(w.edit_time.hours, c.h) << c.sub;
            EXPECT_EQ(w.edit_time.minutes, c.m) << c.sub;
            EXPECT_EQ(w.time_editor.hour, c.h);
            EXPECT_EQ(w.time_editor.minute, c.m);
            EXPECT_EQ(w.time_editor.second, 0);
            EXPECT_EQ(Id(w.time_editor.texts.text0), 0x111);
            EXPECT_EQ(Id(w.time_editor.texts.prompt), 0x222);
            EXPECT_EQ(Id(w.time_editor.texts.text2), 0xACD);
            EXPECT_EQ(Id(w.time_editor.texts.text3), 0xAAB);
            EXPECT_EQ(w.time_editor.time_format, 0);
        }
        if (c.dialog == CLDR_VALUE_DATE) {
            EXPECT_EQ(w.edit_date, c.date) << c.sub;
            EXPECT_EQ(w.date_editor.month, c.date.month);
            // The format tells the date dialog which parts to ask for: 0 day and month, 1 the full
            // date, 2 and 3 the year alone, with 3 when there is no year yet.
            EXPECT_EQ(w.date_editor.date_format, c.format) << c.sub;
            EXPECT_EQ(Id(w.date_editor.texts.text2), 0xACD);
        }
    }
    // The birth year: year only, with or without a year.
    Dated(CLDR_TYPE_BIRTHDAY, {2004, 5, 10}, 23, 59, 23, 59);
    Item(6, 0x62B, 0xE8);
    EXPECT_EQ(cldr_fields_value_prepare(&w), CLDR_VALUE_DATE);
    EXPECT_EQ(w.edit_date, (time_date{0xFFFF, 0xFF, 0xFF}));
    EXPECT_EQ(w.date_editor.date_format, 3);
    // With a year of birth in the note the same field opens on that year and the format changes
    // from 3 to 2.
    n->birth_year = 1970;
    EXPECT_EQ(cldr_fields_value_prepare(&w), CLDR_VALUE_DATE);
    EXPECT_EQ(w.date_editor.year, 1970);
    EXPECT_EQ(w.date_editor.date_format, 2);
    // The alarm time of a reminder note without alarm: 09:00, no dialog.
    Dated(CLDR_TYPE_REMINDER_NOTE, {2004, 5, 10}, 0xFF, 0xFF, 0xFF, 0xFF);
    Item(4);
    // No dialog opens, but the field is not without effect: the start time is written into the
    // note as 9:00, so it does not stay at 0xFF.
    EXPECT_EQ(cldr_fields_value_prepare(&w), CLDR_VALUE_SKIPPED);
    EXPECT_EQ(n->start_hour, 9);
    EXPECT_EQ(n->start_minute, 0);
}

TEST_F(Fields, DateEntryOfAnotherClassWithoutYearStartsAtToday) {
    Dated(CLDR_TYPE_TODO, {0xFFFF, 0xFF, 0xFF}, 0xFF, 0xFF, 0xFF, 0xFF);
    n->category = 1;
    Item(7);
    // Has to be set before the dialog is prepared, since a note of this class without a date opens
    // on w.today.
    w.today = {2003, 5, 17};
    ASSERT_EQ(cldr_fields_value_prepare(&w), CLDR_VALUE_DATE);
    EXPECT_TRUE(cldr_fields_date_needs_today(&w));
    EXPECT_EQ(w.date_editor.year, 2003);
    EXPECT_EQ(w.date_editor.day, 17);
    n->category = 0;
    EXPECT_FALSE(cldr_fields_date_needs_today(&w));
    // cldr_fields_value_prepare built the record for category 1 above, so it is built again after
    // the change. A calendar note keeps its missing year instead of taking today.
    cldr_fields_date_editor_build(&w);
    EXPECT_EQ(w.date_editor.year, 0xFFFF);
}

TEST_F(Fields, StoringEnteredDates) {
    struct Case {
        std::uint32_t sub;
        time_date start;
        time_date entered;
        std::uint16_t text;
        time_date start_after, end_after;
        std::uint16_t birth_year;
    };
    const time_date s{2004, 5, 10};
    // Both ends of the range, 2002-01-01 and 2101-12-31, are accepted and the days next to them
    // refused. Storing a start date leaves the end where it was, even when the end now lies before
    // it; an end date earlier than the start is refused with 0x639. A refused entry changes
    // nothing in the note.
    const Case cases[] = {
        {7, s, {2002, 1, 1}, 0, {2002, 1, 1}, s, 0xFFFF},
        {7, s, {2101, 12, 31}, 0, {2101, 12, 31}, s, 0xFFFF},
        {7, s, {2001, 12, 31}, 0x643, s, s, 0xFFFF},
        {7, s, {2102, 1, 1}, 0x643, s, s, 0xFFFF},
        {7, s, {2005, 2, 29}, 0x643, s, s, 0xFFFF},
        {8, s, {2004, 5, 10}, 0, s, {2004, 5, 10}, 0xFFFF},
        {8, s, {2004, 5, 9}, 0x639, s, s, 0xFFFF},
        {8, s, {2102, 1, 1}, 0x643, s, s, 0xFFFF},
        {5, s, {0xFFFF, 2, 29}, 0, {2004, 2, 29}, s, 0xFFFF},
        {5, s, {0xFFFF, 2, 30}, 0x643, s, s, 0xFFFF},
        // the birth year: the note's years follow within 2002..2101
        {6, s, {1990, 0xFF, 0xFF}, 0, {2002, 5, 10}, {2002, 5, 10}, 1990},
        {6, s, {2002, 0xFF, 0xFF}, 0, {2002, 5, 10}, {2002, 5, 10}, 2002},
        {6, s, {2003, 0xFF, 0xFF}, 0, {2003, 5, 10}, {2003, 5, 10}, 2003},
        {6, s, {2101, 0xFF, 0xFF}, 0, {2101, 5, 10}, {2101, 5, 10}, 2101},
        {6, s, {2102, 0xFF, 0xFF}, 0, {2101, 5, 10}, {2101, 5, 10}, 2102},
        {6, {2004, 2, 29}, {1990, 0xFF, 0xFF}, 0x643, {2004, 2, 29}, {2004, 2, 29}, 1970},
        {6, {2004, 2, 29}, {1988, 0xFF, 0xFF}, 0, {2002, 2, 29}, {2002, 2, 29}, 1988},
        {6, s, {0, 0xFF, 0xFF}, 0, s, s, 0xFFFF},  // year 0 clears the year of birth
    };
    for (const Case& c : cases) {
        Dated(CLDR_TYPE_BIRTHDAY, c.start, 10, 0, 11, 0);
        // The birth year rows start from 1970, so that a refused year can be seen to leave it and
        // year 0 to replace it with 0xFFFF.
        n->birth_year = c.sub == 6 ? 1970 : 0xFFFF;
        Item(c.sub);
        EXPECT_EQ(cldr_fields_date_store(&w, &c.entered), c.text) << c.sub << " " << c.entered;
        // For a birthday on 29 February the entered year has to have that day: 1990 is refused and
        // 1988 accepted. The note's own year is then limited to 2002, and 2002-02-29 is the
        // expected result although that year has no such day; the alarm date rule counts such a
        // note in 2008.
        EXPECT_EQ(Start(), c.start_after) << c.sub << " " << c.entered;
        EXPECT_EQ(End(), c.end_after) << c.sub << " " << c.entered;
        EXPECT_EQ(n->birth_year, c.birth_year) << c.sub << " " << c.entered;
    }
}

TEST_F(Fields, StoringEnteredTimesAndTheReminderTimeCheck) {
    struct Case {
        std::uint32_t sub;
        std::uint8_t h, m;
        std::uint16_t text;
        std::uint8_t sh, sm, eh, em;
    };
    // An end equal to the start is accepted, one minute earlier is refused with 0x63B and the old
    // end stays. Storing a start time leaves the end alone, and sub-kind 4 writes into the start
    // as sub-kind 2 does.
    const Case cases[] = {
        {2, 8, 5, 0, 8, 5, 11, 0},
        {3, 9, 59, 0x63B, 10, 0, 11, 0},
        {3, 10, 0, 0, 10, 0, 10, 0},
        {3, 23, 59, 0, 10, 0, 23, 59},
        {4, 7, 0, 0, 7, 0, 11, 0},
    };
    for (const Case& c : cases) {
        Dated(CLDR_TYPE_MEETING, {2004, 5, 10}, 10, 0, 11, 0);
        Item(c.sub);
        const time_of_day t{c.h, c.m, 0};
        EXPECT_EQ(cldr_fields_time_store(&w, &t), c.text) << c.sub << " " << int{c.h};
        EXPECT_EQ(n->start_hour, c.sh);
        EXPECT_EQ(n->start_minute, c.sm);
        EXPECT_EQ(n->end_hour, c.eh);
        EXPECT_EQ(n->end_minute, c.em);
    }
    // Sub-kind 4: start less the days before must lie after now.
    Dated(CLDR_TYPE_REMINDER_NOTE, {2004, 5, 10}, 9, 0, 9, 0);
    Now({2004, 5, 9}, 9, 0);
    // With 0 days the alarm is on 10 May at 9:00, a day after now. With 1 day it falls exactly on
    // now and is refused; one minute later it passes again. With a weekly repeat the comparison is
    // not made, so the last call succeeds at the time refused before.
    w.days_before = 0;
    EXPECT_TRUE(cldr_fields_reminder_time_check(&w));
    w.days_before = 1;
    EXPECT_FALSE(cldr_fields_reminder_time_check(&w));
    n->start_minute = 1;
    EXPECT_TRUE(cldr_fields_reminder_time_check(&w));
    n->start_minute = 0;
    n->repeat = 168;
    EXPECT_TRUE(cldr_fields_reminder_time_check(&w));
}

// ---- 10 and 11 ----

TEST_F(Fields, ReceivedMeetingWithoutDateGetsTodayAndTheStartDateField) {
    struct Case {
        std::uint16_t type;
        time_date start;
        bool asks;
    };
    // Extra bits such as 0x80 or 0x400 beside the meeting's do not matter, but 0x003 with the
    // call's bit is not treated as a meeting. 29 February 2005 and a date in 2001 count as no date
    // just like 0xFF bytes.
    const Case cases[] = {
        {0x001, {0xFFFF, 0xFF, 0xFF}, true}, {0x081, {2005, 2, 29}, true}, {0x401, {2001, 1, 1}, true},
        {0x001, {2004, 1, 1}, false},        {0x002, {0xFFFF, 0xFF, 0xFF}, false}, {0x003, {0xFFFF, 0xFF, 0xFF}, false},
    };
    for (const Case& c : cases) {
        Dated(c.type, c.start, 10, 0, 11, 0);
        w.today = {2003, 5, 17};
        // Filled with 3 so that a field item left over from before is noticed. On asking, the item
        // has to become the start date field, sub-kind 7 with prompt 0x7DA and no title.
        Item(3, 3, 3, 3);
        EXPECT_EQ(cldr_fields_received_needs_date(&w), c.asks) << c.type;
        if (c.asks) {
            EXPECT_EQ(Start(), (time_date{2003, 5, 17}));
            EXPECT_EQ(w.item.sub_kind, 7u);
            EXPECT_EQ(w.item.prompt, 0x7DA);
            EXPECT_EQ(w.item.title, 0);
        } else {
            // A note that needs no date keeps its start as received, also when a call has none at
            // all.
            EXPECT_EQ(Start(), c.start);
        }
    }
}

std::uint8_t* TimeReply(std::uint8_t status, std::uint8_t count, std::uint8_t kind, time_date d, time_of_day t) {
    std::uint8_t* m = CM_KMFMes_Alloc(16);
    // The year goes in with its high byte first, 2003 as 0x07 0xD3, and status, count and kind sit
    // at fixed places so that a row can spoil one of them at a time. The caller gives the message
    // back with CM_KMFMes_Free.
    const std::uint8_t b[16] = {0, 0x0B, status, count, 1, 12, 1, kind, static_cast<std::uint8_t>(d.year >> 8),
                                static_cast<std::uint8_t>(d.year), d.month, d.day, t.hours, t.minutes, t.seconds, 0};
    std::memcpy(m, b, 16);
    return m;
}

TEST_F(Fields, TodayFromTheTimeServersReply) {
    struct Case {
        std::uint8_t status, count, kind;
        time_date d;
        time_of_day t;
        bool ok;
    };
    // A reply is taken with status 1, at least one entry and kind 3 or 5; the rows with kind 1 and
    // 2 are refused. The values are checked too: 29 February 2003 and hour 24 are turned down
    // although the rest of the reply is in order.
    const Case cases[] = {
        {1, 1, 3, {2003, 5, 17}, {10, 0, 0}, true},   {1, 1, 5, {2003, 5, 17}, {10, 0, 0}, true},
        {0, 1, 3, {2003, 5, 17}, {10, 0, 0}, false},  {1, 0, 3, {2003, 5, 17}, {10, 0, 0}, false},
        {1, 1, 2, {2003, 5, 17}, {10, 0, 0}, false},  {1, 1, 1, {2003, 5, 17}, {10, 0, 0}, false},
        {1, 1, 3, {2003, 2, 29}, {10, 0, 0}, false},  {1, 1, 3, {2003, 5, 17}, {24, 0, 0}, false},
    };
    for (const Case& c : cases) {
        std::uint8_t* m = TimeReply(c.status, c.count, c.kind, c.d, c.t);
        w.today = {1, 1, 1};
        // 5 is a mark for the refused replies, which must leave the time as it was.
        w.now = 5;
        EXPECT_EQ(cldr_fields_today_take(&w, m), c.ok) << int{c.status} << " " << int{c.kind};
        if (c.ok) {
            EXPECT_EQ(w.today, c.d);
            EXPECT_EQ(w.now, time_date_time_to_secs(&c.t, &c.d, nullptr));
        } else {
            EXPECT_EQ(w.now, 5u);
        }
        CM_KMFMes_Free(m);
    }
    // A missing message is refused like a bad one, so the caller needs no check of its own.
    EXPECT_FALSE(cldr_fields_today_take(&w, nullptr));
}

// ---- 12: moves ----

TEST_F(Fields, MovedMeetingShiftsItsEnd) {
    struct Case {
        time_date old_date;
        std::uint8_t oh, om, eh, em;
        time_date new_date;
        std::uint8_t nh, nm;
        std::uint8_t end_h, end_m;
    };
    // The end moves by as much as the start, but a meeting stays within one day. Moved from 10:00
    // to 23:00, an end of 11:00 would come to 24:00 and is set to 23:59 instead. The new date is
    // taken for the end as well.
    const Case cases[] = {
        {{2004, 5, 10}, 10, 0, 11, 0, {2004, 5, 10}, 23, 30, 23, 59},  // 00:30 falls before the start
        {{2004, 5, 10}, 10, 0, 11, 0, {2004, 5, 10}, 12, 0, 13, 0},
        {{2004, 5, 10}, 10, 0, 11, 0, {2004, 5, 10}, 8, 0, 9, 0},
        {{2004, 5, 10}, 10, 0, 11, 0, {2004, 5, 12}, 10, 0, 11, 0},
        {{2004, 5, 10}, 10, 0, 11, 0, {2004, 5, 12}, 22, 0, 23, 0},
        {{2004, 5, 10}, 10, 0, 11, 0, {2004, 5, 9}, 23, 0, 23, 59},
    };
    for (const Case& c : cases) {
        Dated(CLDR_TYPE_MEETING, c.old_date, c.oh, c.om, c.eh, c.em);
        // Has to come before the start is changed: it stores the old start, and the adjustment
        // measures the move as the difference between that and the note's new start.
        cldr_fields_after_read(&w, true);
        n->start_year = c.new_date.year, n->start_month = c.new_date.month, n->start_day = c.new_date.day;
        n->start_hour = c.nh, n->start_minute = c.nm;
        cldr_fields_move_adjust(&w, false);
        EXPECT_EQ(End(), c.new_date);
        EXPECT_EQ(n->end_hour, c.end_h) << int{c.nh} << ":" << int{c.nm};
        EXPECT_EQ(n->end_minute, c.end_m) << int{c.nh} << ":" << int{c.nm};
    }
}

TEST_F(Fields, MovedReminderShiftsItsEndDateUpTo2101) {
    struct Case {
        time_date start, end, moved, end_after;
    };
    // The ten days between start and end are kept in both directions. From 21 December 2101 they
    // reach 31 December exactly; from the 22nd they would run into 2102, so the end stops at the
    // last allowed day.
    const Case cases[] = {
        {{2004, 5, 10}, {2004, 5, 20}, {2004, 5, 12}, {2004, 5, 22}},
        {{2004, 5, 10}, {2004, 5, 20}, {2004, 5, 1}, {2004, 5, 11}},
        {{2004, 5, 10}, {2004, 5, 20}, {2101, 12, 21}, {2101, 12, 31}},
        {{2004, 5, 10}, {2004, 5, 20}, {2101, 12, 22}, {2101, 12, 31}},
        {{2004, 5, 10}, {2004, 5, 20}, {2101, 12, 31}, {2101, 12, 31}},
        {{2004, 5, 10}, {2004, 5, 20}, {2004, 5, 10}, {2004, 5, 20}},
    };
    for (const Case& c : cases) {
        Dated(CLDR_TYPE_REMINDER, c.start, 0xFF, 0xFF, 0xFF, 0xFF);
        n->end_year = c.end.year, n->end_month = c.end.month, n->end_day = c.end.day;
        cldr_fields_after_read(&w, true);
        n->start_year = c.moved.year, n->start_month = c.moved.month, n->start_day = c.moved.day;
        cldr_fields_move_adjust(&w, false);
        EXPECT_EQ(End(), c.end_after) << c.moved;
    }
}

TEST_F(Fields, CopyTakesTheNewIdAndTheReportDate) {
    Dated(CLDR_TYPE_CALL, {2004, 5, 10}, 10, 0, 10, 0);
    n->note_id = 3;
    // The id a copy is to be stored under. It is used when cldr_fields_move_adjust is called with
    // true; with false the note keeps its own id, as the second half shows.
    w.new_id = 44;
    w.default_date = {2003, 1, 1};
    cldr_fields_after_read(&w, true);
    n->start_day = 12;
    cldr_fields_move_adjust(&w, true);
    EXPECT_EQ(n->note_id, 44u);
    // The default date follows the note to the day it was copied to, and no longer has the
    // 2003-01-01 set at the top.
    EXPECT_EQ(w.default_date, (time_date{2004, 5, 12}));
    // A birthday keeps the default year.
    Dated(CLDR_TYPE_BIRTHDAY, {2002, 7, 8}, 23, 59, 23, 59);
    n->note_id = 3;
    cldr_fields_after_read(&w, true);
    cldr_fields_move_adjust(&w, false);
    EXPECT_EQ(n->note_id, 3u);
    // Month and day come from the birthday, while 2004 is the year the first half of this test
    // left in default_date, not the note's 2002.
    EXPECT_EQ(w.default_date, (time_date{2004, 7, 8}));
}

// ---- 13 and 14: saving ----

TEST_F(Fields, SavingTheEditorsOwnNote) {
    struct Case {
        std::uint16_t type;
        std::uint8_t category;
        std::uint32_t lead;
        std::uint8_t sh, eh;
        std::uint16_t end_year;
        std::uint8_t start_h_after, end_h_after;
        std::uint32_t lead_after, option_after;
        time_date end_after;
    };
    const time_date s{2004, 5, 10};
    const time_date e{2004, 5, 11};
    // A note saved without a start time gets 9 or, as a reminder, 12 o'clock, and an alarm that
    // was set becomes one at that time, lead 0 and option 0. CLDR_NO_ALARM stays as it is. A
    // missing end time is taken from the start without touching a valid end date.
    const Case cases[] = {
        {0x001, 0, 15, 0xFF, 0xFF, 0xFFFF, 9, 9, 0, 0, s},
        {0x008, 0, 15, 0xFF, 0xFF, 0xFFFF, 12, 12, 0, 0, s},
        {0x008, 0, CLDR_NO_ALARM, 0xFF, 0xFF, 0xFFFF, 12, 12, CLDR_NO_ALARM, 7, s},
        {0x001, 0, 15, 10, 11, 2004, 10, 11, 15, 7, e},
        {0x001, 0, 15, 10, 0xFF, 2004, 10, 10, 15, 7, e},
        {0x040, 1, 15, 10, 11, 2004, 10, 10, 15, 7, s},  // another class: end = start
    };
    for (const Case& c : cases) {
        cldr_note_write_req_clean(n);
        Dated(c.type, s, c.sh, 0, c.eh, 0);
        // The end day is the 11th in all rows, so the rows with year 0xFFFF have an end date that
        // is not valid, and the others a note that ends a day later.
        n->end_year = c.end_year, n->end_day = 11;
        n->category = c.category;
        n->alarm_lead = c.lead;
        n->alarm_option = 7;
        cldr_fields_save_own(&w);
        EXPECT_EQ(n->start_hour, c.start_h_after) << c.type;
        EXPECT_EQ(n->end_hour, c.end_h_after) << c.type;
        EXPECT_EQ(n->alarm_lead, c.lead_after) << c.type;
        EXPECT_EQ(n->alarm_option, c.option_after) << c.type;
        EXPECT_EQ(End(), c.end_after) << c.type;
        if (c.category == 0) EXPECT_EQ(Part(n->subject, n->subject_length), Text(cldr_fields_type_name_text(c.type)));
    }
}

TEST_F(Fields, AnEmptySubjectIsSavedAsTheTypesName) {
    // Guards the other subject checks too. They compare the note with a looked-up name, and if the
    // pack gave no texts, two empty strings would match and show nothing. The test stops here in
    // that case.
    ASSERT_EQ(Text(0x64B), u"Meeting") << "the language pack's texts";
    Dated(CLDR_TYPE_MEETING, {2004, 5, 10}, 10, 0, 11, 0);
    cldr_fields_save_own(&w);
    EXPECT_EQ(Part(n->subject, n->subject_length), u"Meeting");
    cldr_note_write_req_clean(n);
    Dated(CLDR_TYPE_CALL, {2004, 5, 10}, 10, 0, 11, 0);
    cldr_fields_save_received(n);
    EXPECT_EQ(Part(n->subject, n->subject_length), Text(0x62C));
    // A subject given stays.
    cldr_note_write_req_clean(n);
    Dated(CLDR_TYPE_MEETING, {2004, 5, 10}, 10, 0, 11, 0);
    // The text and its length are separate fields and have to be set together, since the rule for
    // an empty subject goes by what the note holds.
    n->subject = Block(u"Dentist");
    n->subject_length = 7;
    cldr_fields_save_received(n);
    EXPECT_EQ(Part(n->subject, n->subject_length), u"Dentist");
}

TEST_F(Fields, ReceivedCalendarNotesAreNormalised) {
    struct Case {
        const char* what;
        std::uint16_t type;
        std::uint32_t icon;
        time_date start;
        std::uint8_t sh, sm;
        time_date end;
        std::uint8_t eh, em;
        std::uint16_t repeat;
        std::uint32_t lead;
        // after
        std::uint16_t type_after;
        std::uint32_t icon_after;
        std::uint8_t sh_after;
        time_date end_after;
        std::uint8_t eh_after, em_after;
        std::uint16_t repeat_after;
        std::uint32_t lead_after;
    };
    const time_date s{2004, 5, 10};
    // In each row the received values come first and the expected ones after. Date and time of the
    // end are repaired separately: 11:60 on the 11th becomes 10:00 on the 11th, and 30 February
    // becomes the start's date with 11:00 kept. 9:59 on the start day is pulled to 10:00, while
    // 9:00 on the next day is later and stays.
    const Case cases[] = {
        {"end before start", 0x001, 0x8000005E, s, 10, 0, {2004, 5, 9}, 11, 0, 0, 15,
         0x001, 0x8000005E, 10, s, 10, 0, 0, 15},
        {"end time before start", 0x001, 0x8000005E, s, 10, 0, s, 9, 59, 0, 15,
         0x001, 0x8000005E, 10, s, 10, 0, 0, 15},
        {"end later stays", 0x001, 0x8000005E, s, 10, 0, {2004, 5, 11}, 9, 0, 0, 15,
         0x001, 0x8000005E, 10, {2004, 5, 11}, 9, 0, 0, 15},
        {"repeat 48", 0x001, 0x8000005E, s, 10, 0, s, 11, 0, 48, 15, 0x001, 0x8000005E, 10, s, 11, 0, 0, 15},
        {"repeat 24", 0x001, 0x8000005E, s, 10, 0, s, 11, 0, 24, 15, 0x001, 0x8000005E, 10, s, 11, 0, 24, 15},
        {"repeat 168", 0x001, 0x8000005E, s, 10, 0, s, 11, 0, 168, 15, 0x001, 0x8000005E, 10, s, 11, 0, 168, 15},
        {"repeat 336", 0x001, 0x8000005E, s, 10, 0, s, 11, 0, 336, 15, 0x001, 0x8000005E, 10, s, 11, 0, 336, 15},
        {"repeat 337", 0x001, 0x8000005E, s, 10, 0, s, 11, 0, 337, 15, 0x001, 0x8000005E, 10, s, 11, 0, 0, 15},
        {"monthly", 0x001, 0x8000005E, s, 10, 0, s, 11, 0, 0xFFFE, 15, 0x001, 0x8000005E, 10, s, 11, 0, 0xFFFE, 15},
        {"0xFFFD", 0x001, 0x8000005E, s, 10, 0, s, 11, 0, 0xFFFD, 15, 0x001, 0x8000005E, 10, s, 11, 0, 0, 15},
        {"birthdays always yearly", 0x004, 0x8000005C, s, 23, 59, s, 23, 59, 0, CLDR_NO_ALARM,
         0x004, 0x8000005C, 23, s, 23, 59, 0xFFFF, CLDR_NO_ALARM},
        {"unknown icon", 0x008, 0x12345678, s, 10, 0, s, 11, 0, 0, 15, 0x001, 0x8000005E, 10, s, 11, 0, 0, 15},
        {"icon 0", 0x002, 0, s, 10, 0, s, 11, 0, 0, 15, 0x001, 0x8000005E, 10, s, 11, 0, 0, 15},
        {"no start time, timed type", 0x002, 0x8000005D, s, 0xFF, 0xFF, s, 0xFF, 0xFF, 0, 15,
         0x002, 0x8000005D, 9, s, 9, 0, 0, 0},
        {"no start time, reminder", 0x008, 0x8000005F, s, 24, 0, s, 0xFF, 0xFF, 0, 15,
         0x008, 0x8000005F, 12, s, 12, 0, 0, 0},
        {"no start time, no alarm", 0x008, 0x8000005F, s, 0xFF, 0xFF, s, 0xFF, 0xFF, 0, CLDR_NO_ALARM,
         0x008, 0x8000005F, 12, s, 12, 0, 0, CLDR_NO_ALARM},
        {"end date not valid", 0x001, 0x8000005E, s, 10, 0, {2004, 2, 30}, 11, 0, 0, 15,
         0x001, 0x8000005E, 10, s, 11, 0, 0, 15},
        {"end time not valid", 0x001, 0x8000005E, s, 10, 0, {2004, 5, 11}, 11, 60, 0, 15,
         0x001, 0x8000005E, 10, {2004, 5, 11}, 10, 0, 0, 15},
    };
    for (const Case& c : cases) {
        cldr_note_write_req_clean(n);
        Dated(c.type, c.start, c.sh, c.sm, c.eh, c.em);
        // Set after Dated, which would otherwise put the matching icon in. The icon has a say in
        // the type: a reminder or a call with an icon that is not in the table is saved as a
        // meeting with the meeting's icon.
        n->icon = c.icon;
        n->end_year = c.end.year, n->end_month = c.end.month, n->end_day = c.end.day;
        n->repeat = c.repeat;
        n->alarm_lead = c.lead;
        n->alarm_option = 0xFFFFFFFF;
        n->priority = 0x99;
        n->todo_state = 9;
        cldr_fields_save_received(n);
        EXPECT_EQ(n->type, c.type_after) << c.what;
        EXPECT_EQ(n->icon, c.icon_after) << c.what;
        EXPECT_EQ(n->start_hour, c.sh_after) << c.what;
        EXPECT_EQ(End(), c.end_after) << c.what;
        EXPECT_EQ(n->end_hour, c.eh_after) << c.what;
        EXPECT_EQ(n->end_minute, c.em_after) << c.what;
        // Besides 0, the repeats kept in these rows are 24, 168, 336 and 0xFFFE. Others such as
        // 48, 337 or 0xFFFD become 0 and the note is saved as a single one, not refused.
        EXPECT_EQ(n->repeat, c.repeat_after) << c.what;
        EXPECT_EQ(n->alarm_lead, c.lead_after) << c.what;
        // Priority and to-do state are another class's.
        EXPECT_EQ(n->priority, 0x99) << c.what;
        EXPECT_EQ(n->todo_state, 9) << c.what;
    }
}

TEST_F(Fields, ReceivedTodosAreNormalised) {
    struct Case {
        const char* what;
        time_date start;
        std::uint32_t icon;
        std::uint8_t priority, state;
        std::uint16_t type_after;
        std::uint32_t icon_after, lead_after;
        std::uint8_t priority_after, state_after;
    };
    // The start date decides the type: from 2002 to 2101 the to-do is saved as 0x01, outside as
    // 0x80 without date, time or alarm. A known icon is kept whatever the type, as 0x80000084
    // shows. The priority falls back to 0x20 unless it is 0x10, 0x20 or 0x30, and a state of 8 or
    // more becomes 0.
    const Case cases[] = {
        {"undated to-do", {0xFFFF, 0xFF, 0xFF}, 0x8000005F, 0x10, 7, 0x80, 0x8000005F, CLDR_NO_ALARM, 0x10, 7},
        {"start 2001", {2001, 12, 31}, 0x8000005F, 0x30, 0, 0x80, 0x8000005F, CLDR_NO_ALARM, 0x30, 0},
        {"start 2102", {2102, 1, 1}, 0x8000005F, 0x30, 0, 0x80, 0x8000005F, CLDR_NO_ALARM, 0x30, 0},
        {"start 2002", {2002, 1, 1}, 0, 0x20, 8, 0x01, 0x8000005E, 15, 0x20, 0},
        {"start 2101", {2101, 12, 31}, 0x80000084, 0x11, 1, 0x01, 0x80000084, 15, 0x20, 1},
        {"priority 0", {2004, 1, 1}, 0x8000005E, 0x00, 200, 0x01, 0x8000005E, 15, 0x20, 0},
    };
    for (const Case& c : cases) {
        cldr_note_write_req_clean(n);
        // The end at 11:30, the year 2102 and the repeat of 24 are there to be removed: a to-do
        // ends when it starts and does not repeat.
        Dated(CLDR_TYPE_TODO, c.start, 10, 0, 11, 30);
        n->category = 1;
        n->icon = c.icon;
        n->alarm_lead = 15;
        n->repeat = 24;
        n->priority = c.priority;
        n->todo_state = c.state;
        n->end_year = 2102;
        cldr_fields_save_received(n);
        EXPECT_EQ(n->type, c.type_after) << c.what;
        EXPECT_EQ(n->icon, c.icon_after) << c.what;
        EXPECT_EQ(n->alarm_lead, c.lead_after) << c.what;
        EXPECT_EQ(n->priority, c.priority_after) << c.what;
        EXPECT_EQ(n->todo_state, c.state_after) << c.what;
        EXPECT_EQ(n->repeat, 0) << c.what;
        EXPECT_EQ(End(), Start()) << c.what;
        EXPECT_EQ(n->end_hour, n->start_hour) << c.what;
        EXPECT_EQ(n->end_minute, n->start_minute) << c.what;
        if (c.type_after == 0x80) {
            EXPECT_EQ(Start(), (time_date{0xFFFF, 0xFF, 0xFF})) << c.what;
            EXPECT_EQ(n->start_hour, 0xFF) << c.what;
        }
    }
}

TEST_F(Fields, ReceivedTextLengthsAreCutToTheirLimits) {
    struct Case {
        std::uint8_t category;
        std::size_t subject, text1, number;
        std::uint16_t subject_after, text1_after;
        std::uint8_t number_after;
    };
    // Each limit is tried at its value and one above it. The subject limit depends on the
    // category, 160 for 0 and 1 and 3000 for 2, while 256 and 48 are the same for all three. 255
    // is the longest number that its one-byte length can express.
    const Case cases[] = {
        {0, 160, 256, 48, 160, 256, 48},   {0, 161, 257, 49, 160, 256, 48},
        {1, 161, 257, 49, 160, 256, 48},   {2, 3000, 256, 48, 3000, 256, 48},
        {2, 3001, 300, 255, 3000, 256, 48}, {1, 1, 0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        cldr_note_write_req_clean(n);
        Dated(CLDR_TYPE_MEETING, {2004, 5, 10}, 10, 0, 11, 0);
        n->category = c.category;
        n->subject = Block(Repeat(u's', c.subject));
        n->subject_length = static_cast<std::uint16_t>(c.subject);
        // A length of 0 leaves the pointer null, so the last row also covers a note without these
        // texts.
        if (c.text1) n->text1 = Block(Repeat(u't', c.text1)), n->text1_length = static_cast<std::uint16_t>(c.text1);
        if (c.number) n->number = Block(Repeat(u'1', c.number)), n->number_length = static_cast<std::uint8_t>(c.number);
        cldr_fields_save_received(n);
        EXPECT_EQ(n->subject_length, c.subject_after) << int{c.category} << " " << c.subject;
        EXPECT_EQ(n->text1_length, c.text1_after) << c.text1;
        EXPECT_EQ(n->number_length, c.number_after) << c.number;
        // The cut note packs and reads back with the cut lengths.
        std::uint8_t* m = cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, n);
        ASSERT_NE(m, nullptr);
        CldrNote back{};
        ASSERT_TRUE(cldr_kmf_note_write_req_unpack(m, &back));
        // The read-back note is checked and cleaned before the message is freed, so the test holds
        // whether or not its texts point into the message.
        EXPECT_EQ(back.subject_length, c.subject_after);
        EXPECT_EQ(Part(back.subject, back.subject_length), Repeat(u's', c.subject_after));
        cldr_note_write_req_clean(&back);
        CM_KMFMes_Free(m);
    }
}

// ---- Dialog records ----

TEST_F(Fields, TypeListShowsTheIconTableWithTheNotesIconPreselected) {
    // The entry is chosen by the icon and not by the type. No icon, or one that is not in the
    // table, selects entry 0.
    const std::pair<std::uint32_t, std::uint8_t> cases[] = {
        {0, 0}, {0x8000005E, 0}, {0x8000005D, 1}, {0x8000005C, 2}, {0x8000005F, 3}, {0x80000084, 4}, {0x1234, 0}};
    for (auto [icon, selected] : cases) {
        n->icon = icon;
        cldr_fields_type_list(&w);
        EXPECT_EQ(w.options.selected, selected) << std::hex << icon;
    }
    EXPECT_EQ(w.options.count, 5);
    EXPECT_EQ(w.options.flags, OPT_FLAG_ICONS);
    EXPECT_EQ(Id(w.options.title), 0x7DD);
    // The order is the same as that of the entries which cldr_fields_new_note takes, so the row
    // chosen in this list can be used there as it is. Names and icons have to be moved together.
    const std::uint16_t names[] = {0x64B, 0x62C, 0x62A, 0x62F, 0xF2};
    const std::uint32_t icons[] = {0x8000005E, 0x8000005D, 0x8000005C, 0x8000005F, 0x80000084};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Id(w.options.items[i]), names[i]);
        EXPECT_EQ(w.options.icons[i], icons[i]);
    }
    EXPECT_EQ(Id(w.options.texts[0]), 0xAD8);
    EXPECT_EQ(Id(w.options.texts[1]), 0xAAB);
}

TEST_F(Fields, TextEditorRecordOfNumberAndTextFields) {
    struct Case {
        bool number_field;
        std::uint32_t sub;
        std::uint16_t title, max;
        const char16_t* initial;  // the edit buffer at the start
        std::uint16_t flag;
        std::uint8_t input;
    };
    // The field decides which of the note's texts is edited: the number field and sub-kind 0 open
    // on the number, sub-kinds 1 and 9 on the subject. Input type 11 goes with the number field, 2
    // with the text fields, and sub-kind 9 alone hides an option while the text is empty.
    const Case cases[] = {
        {true, 1, 0x669, 48, u"+4412", 0, 11},
        {false, 0, 0xF4, 48, u"+4412", 0, 2},
        {false, 1, 0x666, 160, u"Dentist", 0, 2},
        {false, 9, 0x64F, 160, u"Dentist", 2, 2},
    };
    for (const Case& c : cases) {
        cldr_note_write_req_clean(n);
        Dated(CLDR_TYPE_CALL, {2004, 5, 10}, 10, 0, 10, 0);
        n->subject = Block(u"Dentist"), n->subject_length = 7;
        n->number = Block(u"+4412"), n->number_length = 5;
        Item(c.sub, c.title, 0, c.max);
        ASSERT_TRUE(cldr_fields_text_editor_prepare(&w, c.number_field));
        const EditDelegStart& r = w.text_editor;
        EXPECT_EQ(Id(r.label), c.title);
        EXPECT_EQ(Id(static_cast<const ucs2_char*>(r.reserved0)), c.title);
        // The editor works directly in the record's buffer, so that buffer has to live until the
        // text has been taken.
        EXPECT_EQ(r.text, w.edit_buffer);
        EXPECT_EQ(Z(r.text), U16(c.initial));
        EXPECT_EQ(Id(r.title_present), 0x616);
        EXPECT_EQ(Id(r.title_empty), 0x616);
        EXPECT_EQ(Id(r.options[0]), 0xF3);
        EXPECT_EQ(Id(r.options[1]), 0xF0);
        EXPECT_EQ(r.options[2], nullptr);
        EXPECT_EQ(Id(r.soft_key_text), 0xAD6);
        EXPECT_EQ(Z(reinterpret_cast<const ucs2_char*>(r.value_302f)), u"Dentist");
        // The header must not point into the note, because the subject may be replaced while the
        // record still refers to the header.
        EXPECT_NE(reinterpret_cast<const ucs2_char*>(r.value_302f), n->subject) << "a copy";
        EXPECT_EQ(r.hidden_when_empty, c.flag);
        EXPECT_EQ(r.hidden_when_present, 2);
        EXPECT_EQ(r.maximum, c.max);
        EXPECT_EQ(r.edit_mode, 2);
        EXPECT_EQ(r.counter_kind, 2);
        EXPECT_EQ(r.reserved2, 0);
        EXPECT_EQ(r.command_155, 0);
        EXPECT_EQ(r.options_at_start, 0xFF);
        EXPECT_EQ(r.option_count, 2);
        EXPECT_EQ(r.input_type, c.input);
        // The editor's own accept key (its OK) ends without a report: the
        // text must be in the buffer by then, else the typed text is lost.
        EXPECT_EQ(r.copy_back, 1);
        EXPECT_EQ(r.attr_c05b, 1);
        EXPECT_EQ(r.attr_c05c, 1);
        EXPECT_EQ(r.attr_c05d, 1);
        // Releases the edit buffer and the header copy before the next row prepares new ones.
        cldr_fields_work_clean(&w);
    }
    // Without a subject the header is the type's name text.
    cldr_note_write_req_clean(n);
    Dated(CLDR_TYPE_BIRTHDAY, {2004, 5, 10}, 10, 0, 10, 0);
    Item(1, 0x64F, 0, 160);
    ASSERT_TRUE(cldr_fields_text_editor_prepare(&w, false));
    EXPECT_EQ(Id(reinterpret_cast<const ucs2_char*>(w.text_editor.value_302f)), 0x62A);
    // The type's name is used as it stands, so there is nothing to copy and nothing to release.
    EXPECT_EQ(w.header_copy, nullptr);
    EXPECT_EQ(w.edit_buffer[0], 0);
}

TEST_F(Fields, TextsTakenFromTheTextEditor) {
    struct Case {
        bool number_field;
        std::uint32_t sub;
        std::uint8_t close;
        const char16_t* typed;
        const char16_t* subject_after;
        const char16_t* number_after;
    };
    // Which close codes count depends on the field. The number field takes the text at 2 and 3 and
    // not at 0, while the subject takes it at 0, 2 and 3 and drops it at 1 and 4. A text that is
    // not taken leaves both of the note's texts as they were.
    const Case cases[] = {
        {true, 1, 3, u"0123", u"Old", u"0123"},
        {true, 1, 2, u"0123", u"Old", u"0123"},  // the editor's accept key
        {true, 1, 0, u"0123", u"Old", u"999"},   // 0 is no acceptance for a number field
        {false, 0, 0, u"Room 5", u"Old", u"Room 5"},
        {false, 1, 3, u"New", u"New", u"999"},
        {false, 1, 1, u"New", u"Old", u"999"},
        {false, 1, 2, u"New", u"New", u"999"},
        {false, 1, 4, u"New", u"Old", u"999"},
        {false, 1, 0, u"", u"", u"999"},        // an empty text clears the field
    };
    for (const Case& c : cases) {
        cldr_note_write_req_clean(n);
        Dated(CLDR_TYPE_MEETING, {2004, 5, 10}, 10, 0, 10, 0);
        n->subject = Block(u"Old"), n->subject_length = 3;
        n->number = Block(u"999"), n->number_length = 3;
        Item(c.sub, 0x666, 0, c.number_field || c.sub == 0 ? 48 : 160);
        ASSERT_TRUE(cldr_fields_text_editor_prepare(&w, c.number_field));
        // The buffer opens with the old text, so all of it is zeroed first, the maximum plus one
        // unit for the end, two bytes each. Otherwise a short text would keep the tail of "Old" or
        // "999" behind it.
        std::memset(w.edit_buffer, 0, 2 * (w.item.max_length + 1));
        const U16 typed(c.typed);
        std::copy(typed.begin(), typed.end(), w.edit_buffer);
        cldr_fields_text_take(&w, c.number_field, c.close);
        EXPECT_EQ(Part(n->subject, n->subject_length), U16(c.subject_after)) << int{c.close};
        EXPECT_EQ(Part(n->number, n->number_length), U16(c.number_after)) << int{c.close};
        // The buffers are gone after the call whether the text was accepted or not. Whoever opens
        // the editor again has to prepare it again.
        EXPECT_EQ(w.edit_buffer, nullptr);
        EXPECT_EQ(w.header_copy, nullptr);
        if (U16(c.subject_after).empty()) EXPECT_EQ(n->subject, nullptr);
    }
    // The text taken stops at the field's maximum: 160 and 161 typed.
    for (std::size_t typed : {160u, 161u}) {
        cldr_note_write_req_clean(n);
        Dated(CLDR_TYPE_MEETING, {2004, 5, 10}, 10, 0, 10, 0);
        Item(1, 0x666, 0, 160);
        ASSERT_TRUE(cldr_fields_text_editor_prepare(&w, false));
        // 161 characters fill the buffer up to its last unit and leave no zero at the end, so the
        // take has to stop by the maximum and not by looking for the end.
        for (std::size_t i = 0; i < typed; ++i) w.edit_buffer[i] = 'x';
        cldr_fields_text_take(&w, false, 0);
        EXPECT_EQ(n->subject_length, 160) << typed;
    }
}

TEST_F(Fields, PhonebookFetchRecord) {
    for (bool number_field : {true, false}) {
        cldr_fields_fetch_build(&w, number_field);
        const MfetchStart& f = w.fetch;
        EXPECT_EQ(f.browse_kind, 0xFE);
        EXPECT_EQ(f.unused2, 0xFFFF);
        EXPECT_EQ(f.start_kind, 0);
        EXPECT_EQ(f.start_value, 0);
        // These two members are opposite to each other and are the only ones that depend on the
        // field; the rest of the record is the same for numbers and texts.
        EXPECT_EQ(f.browse_value1, number_field ? 1u : 0u);
        EXPECT_EQ(f.number_mode, number_field ? 0u : 1u);
        EXPECT_EQ(f.browse_byte, 1);
        EXPECT_EQ(f.choice_policy, 0u);
        EXPECT_EQ(f.keep_data, 1);
        EXPECT_EQ(Id(f.browse_values[0]), 0x826);
        EXPECT_EQ(Id(f.browse_values[1]), 0xAD8);
        EXPECT_EQ(Id(f.browse_values[2]), 0xAAB);
        EXPECT_EQ(f.chooser_title, nullptr);
    }
}

kmf_sb_node* SubBlock(std::uint8_t id, const U16& text, std::uint8_t index = 0) {
    kmf_sb_node* f = kmf_sb_new(id);
    std::uint8_t* b = kmf_sb_bytes(f);
    // The text begins at byte 10 in a block with id 11, which these tests use for numbers, and at
    // byte 6 in the one with id 7, used for names. Byte 4 holds the index by which a number is
    // chosen.
    const unsigned at = id == 11 ? 10 : 6;
    b[4] = index;
    std::memcpy(b + at, text.data(), text.size() * 2);
    return f;
}
MfetchResult* Result(std::uint32_t kind, std::uint16_t index, std::vector<kmf_sb_node*> fields) {
    // Made with os_block_alloc and handed over: the tests pass the result to
    // cldr_fields_fetch_take and do not free or read it afterwards. It is zeroed first, so a
    // result without fields has a null contact_data.
    auto* r = static_cast<MfetchResult*>(os_block_alloc(sizeof(MfetchResult)));
    std::memset(r, 0, sizeof *r);
    r->kind = kind;
    r->number_index = index;
    if (!fields.empty()) {
        r->contact_data = kmf_sb_seq_new();
        for (kmf_sb_node* f : fields) kmf_sb_seq_append(r->contact_data, f);
    }
    return r;
}

TEST_F(Fields, PhonebookFetchResults) {
    struct Case {
        std::uint32_t kind;
        bool named;
        CldrFetchOutcome outcome;
    };
    // Kinds 0 and 1 bring a contact, 2 and 4 count as cancelled and 3 and 5 as failed. The row
    // without a name is still taken, since the number is what the field asked for.
    const Case cases[] = {
        {0, true, CLDR_FETCH_TAKEN},      {1, true, CLDR_FETCH_TAKEN},  {0, false, CLDR_FETCH_TAKEN},
        {2, true, CLDR_FETCH_CANCELLED},  {4, true, CLDR_FETCH_CANCELLED},
        {3, true, CLDR_FETCH_FAILED},     {5, true, CLDR_FETCH_FAILED},
    };
    for (const Case& c : cases) {
        // From the number field of a call: the number into the edit buffer,
        // the name into the subject, the index past the subject field.
        cldr_note_write_req_clean(n);
        Dated(CLDR_TYPE_CALL, {2004, 5, 10}, 10, 0, 10, 0);
        n->subject = Block(u"Old"), n->subject_length = 3;
        Item(1, 0x669, 0, 48);
        w.field_index = 1;
        ASSERT_TRUE(cldr_fields_text_editor_prepare(&w, true));
        // There are two numbers, and the result asks for index 2. The expected "+441234567890"
        // shows that the choice goes by the index in the block and not by taking the first number.
        std::vector<kmf_sb_node*> fields = {SubBlock(11, u"111", 1), SubBlock(11, u"+441234567890", 2)};
        if (c.named) fields.insert(fields.begin(), SubBlock(7, u"Ann"));
        EXPECT_EQ(cldr_fields_fetch_take(&w, true, Result(c.kind, 2, fields)), c.outcome) << c.kind;
        if (c.outcome == CLDR_FETCH_TAKEN) {
            EXPECT_EQ(Z(w.edit_buffer), u"+441234567890");
            // When a number is taken, the old subject is replaced even if the contact has no name;
            // it is then empty and not "Old".
            EXPECT_EQ(Part(n->subject, n->subject_length), c.named ? U16(u"Ann") : U16());
            // In a call's list index 1 is the number and 2 the subject. Moving the index to 2 lets
            // the walk go on after the subject, which the name has just filled. Cancelled and
            // failed fetches leave the index, so the number field stays the current one.
            EXPECT_EQ(w.field_index, 2);
        } else {
            EXPECT_EQ(Z(w.edit_buffer), u"");
            EXPECT_EQ(Part(n->subject, n->subject_length), u"Old");
            EXPECT_EQ(w.field_index, 1);
        }
        cldr_fields_work_clean(&w);
    }
    // From a text field: the name when it fits the field.
    const std::pair<std::uint16_t, const char16_t*> fits[] = {{3, u"Ann"}, {2, u""}};
    for (auto [max, expected] : fits) {
        Item(1, 0x666, 0, max);
        ASSERT_TRUE(cldr_fields_text_editor_prepare(&w, false));
        // A character already typed, to show that a taken contact replaces the buffer's content
        // even when its name does not fit.
        w.edit_buffer[0] = 'q';
        EXPECT_EQ(cldr_fields_fetch_take(&w, false, Result(0, 1, {SubBlock(7, u"Ann"), SubBlock(11, u"1", 1)})),
                  CLDR_FETCH_TAKEN);
        EXPECT_EQ(Z(w.edit_buffer), U16(expected)) << max;
        cldr_fields_work_clean(&w);
    }
    // No result at all counts as failed.
    EXPECT_EQ(cldr_fields_fetch_take(&w, false, nullptr), CLDR_FETCH_FAILED);
}

}  // namespace
