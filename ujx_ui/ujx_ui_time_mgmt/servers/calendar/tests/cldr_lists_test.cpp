// The note lists and the day counts over notes written to the permanent
// memory of a test folder.
#include "cldr_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "cldr_store_test_support.h"
#include "pmm.h"

namespace {

using cst::D;
using cst::Request;

// A note of `minutes` length with the given repeat rule.
Request Note(std::uint32_t id, std::uint16_t type, CldrDateTime start, std::uint32_t minutes = 0,
             std::uint16_t repeat = CLDR_REPEAT_NONE, std::uint8_t category = 0) {
    Request r(id, type, start, category);
    // The end comes from date arithmetic, so it may fall on a later day: 22:00 on the 16th plus
    // 240 minutes gives 02:00 on the 17th. With the default of 0 minutes, start and end are equal.
    const CldrDateTime end = cldr_datetime_add_secs(&start, minutes * 60);
    r.note.end_year = end.year;
    r.note.end_month = end.month;
    r.note.end_day = end.day;
    r.note.end_hour = end.hour;
    r.note.end_minute = end.minute;
    r.note.repeat = repeat;
    // Each id gets its own icon, so a test can tell that an entry's icon came from the right
    // record. Where a list breaks ties by icon, these defaults also sort in id order; tests that
    // need another order overwrite the icon.
    r.note.icon = 0x80000000u + id;
    return r;
}

// A to-do of the given priority, state (1 done) and due date.
Request Todo(std::uint32_t id, std::uint8_t priority, std::uint8_t state, CldrDateTime due,
             std::uint16_t type = CLDR_TYPE_CALL) {
    // Category 1 is what sets a to-do apart from the calendar notes of category 0. The length is
    // 0, so the due date serves as both start and end.
    Request r = Note(id, type, due, 0, CLDR_REPEAT_NONE, 1);
    r.note.priority = priority;
    r.note.todo_state = state;
    return r;
}

// Ids come out in list order, so comparing the result checks membership and sorting at once.
std::vector<std::uint32_t> ListIds(const CldrNoteList& list) {
    std::vector<std::uint32_t> ids;
    for (std::uint16_t i = 0; i < list.count; ++i) ids.push_back(list.entries[i].note_id);
    return ids;
}

// Returns a pointer into the list's own entries, so it must be looked up again after the list is
// rebuilt. An id that is not listed gives null.
const CldrListEntry* Find(const CldrNoteList& list, std::uint32_t id) {
    for (std::uint16_t i = 0; i < list.count; ++i)
        if (list.entries[i].note_id == id) return &list.entries[i];
    return nullptr;
}

void ExpectStart(const CldrListEntry* e, CldrDateTime want) {
    // A fatal assertion leaves only this helper. That protects the dereferences below when Find
    // returned null, while the calling test goes on.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(cldr_datetime_compare(&e->start, &want), 0)
        << e->note_id << ": " << e->start.year << "-" << int(e->start.month) << "-" << int(e->start.day) << " "
        << int(e->start.hour) << ":" << int(e->start.minute);
}

// Every read of one record's header fails.
struct UnreadablePorts {
    // The port is a plain function pointer and cannot carry state, so the record that shall fail
    // is kept in a static member.
    static inline std::uint16_t record = 0xFFFF;
    // Static storage keeps the table's address valid after Install returns, since the store is
    // handed a pointer to it.
    static inline CldrStorePorts table{};
    static std::uint8_t Read(std::uint8_t g, std::uint16_t r, std::uint32_t offset, std::int32_t length, void* buffer) {
        // Only a read at offset 0 of the chosen note record fails. Other records, other groups and
        // later parts of the same record are still read normally.
        if (g == CLDR_NOTE_GROUP && r == record && offset == 0) return PMM_MISSING;
        // The real port is fetched directly. Going through the installed table would call this
        // function again without end.
        return cldr_store_pmm_ports()->record_read(g, r, offset, length, buffer);
    }
    static void Install(std::uint16_t failing) {
        record = failing;
        // The real table is copied first and then one entry is replaced, so every other store
        // operation keeps working. Done the other way round, the copy would wipe out the
        // replacement.
        table = *cldr_store_pmm_ports();
        table.record_read = Read;
        cldr_store_ports_set(&table);
    }
};

// Gives each test a store and an empty list of its own. Notes go into the store through Add, which
// does not tell the list, so a day list built earlier can be out of date until it is invalidated.
class ListTest : public cst::StoreTest {
protected:
    void SetUp() override {
        // The base class prepares the store that the helpers below work on, so it runs before
        // anything else.
        cst::StoreTest::SetUp();
        cldr_note_list_init(&list_);
    }
    void Add(const Request& r) { ASSERT_EQ(cst::Write(&store_, r), CLDR_STATUS_DONE) << r.note.note_id; }
    // Goes from id to index position to record number. The position is used unchecked, so the id
    // must still be in the index: call this before the note is deleted.
    std::uint16_t RecordOf(std::uint32_t id) const {
        return store_.index[srvcldr_index_find_by_id(&store_, id)].record;
    }
    CldrNoteList list_{};
};

constexpr CldrDate kMay17 = {2003, 5, 17};

TEST_F(ListTest, DayListShowsTheOccurrenceOfTheDayAndOnlyNotesTouchingIt) {
    Add(Note(1, CLDR_TYPE_MEETING, D(2003, 5, 1, 8, 0), 30, 24));  // daily
    Add(Note(2, CLDR_TYPE_MEETING, D(2003, 5, 16, 23, 30), 60));   // into the 17th
    Add(Note(3, CLDR_TYPE_MEETING, D(2003, 5, 16, 22, 0), 119));   // ends 23:59 on the 16th
    Add(Note(4, CLDR_TYPE_MEETING, D(2003, 5, 18, 0, 0), 60));     // the next day
    Add(Note(5, CLDR_TYPE_CALL, D(2003, 5, 17, 23, 59), 0));       // last minute of the day
    Add(Note(6, CLDR_TYPE_CALL, D(2003, 5, 17, 12, 0), 0, CLDR_REPEAT_NONE, 1));  // a to-do
    Add(Note(7, CLDR_TYPE_MEETING, D(2003, 5, 18, 8, 0), 30, 24));  // daily, from the next day

    ASSERT_EQ(srvcldr_list_by_day(&store_, &list_, &kMay17, 0, CLDR_ORDER_TIME), 3);
    // By time of day: 08:00, 23:30 (of the 16th), 23:59.
    EXPECT_EQ(ListIds(list_), (std::vector<std::uint32_t>{1, 2, 5}));
    // Note 1 began on 1 May, yet its entry carries the start of the occurrence on the 17th. Note 2
    // is not repeated and keeps its start on the evening before.
    ExpectStart(Find(list_, 1), D(2003, 5, 17, 8, 0));
    ExpectStart(Find(list_, 2), D(2003, 5, 16, 23, 30));
    ExpectStart(Find(list_, 5), D(2003, 5, 17, 23, 59));
    // These fields record which request the list was built for. A later day request is compared
    // with them to decide whether the list can be reused.
    EXPECT_EQ(list_.valid, 1);
    EXPECT_EQ(list_.category, 0);
    EXPECT_EQ(list_.order, CLDR_ORDER_TIME);
    EXPECT_EQ(list_.date.year, 2003);
    EXPECT_EQ(list_.date.day, 17);

    // Icon from the record, type and index position, flags from the index.
    const CldrListEntry* e = Find(list_, 2);
    const std::uint16_t p = srvcldr_index_find_by_id(&store_, 2);
    EXPECT_EQ(e->icon, 0x80000002u);
    EXPECT_EQ(cldr_list_entry_type(e), CLDR_TYPE_MEETING);
    EXPECT_EQ(cldr_list_entry_position(e), p);
    EXPECT_EQ(e->flags, 0x20);
}

TEST_F(ListTest, TimeOrderOfADay) {
    // Timed notes by their times; a birthday and reminders (no time order)
    // by type, then icon, then id.
    Add(Note(1, CLDR_TYPE_MEETING, D(2003, 5, 17, 10, 0), 30));
    Add(Note(2, CLDR_TYPE_CALL, D(2003, 5, 17, 8, 0)));
    Add(Note(3, CLDR_TYPE_MEETING, D(2003, 5, 17, 8, 0), 30));
    Request birthday = Note(4, CLDR_TYPE_BIRTHDAY, D(2003, 5, 17, 0, 0), 0, CLDR_REPEAT_YEARLY);
    birthday.note.birth_year = 1970;
    Add(birthday);
    // The reminders' times, 07:00, 06:00 and 05:00, run against the expected order 5, 9, 6. The
    // test would therefore fail if reminders were sorted by time.
    Request r5 = Note(5, CLDR_TYPE_REMINDER, D(2003, 5, 17, 7, 0));
    r5.note.icon = 0x10;
    Add(r5);
    Request r6 = Note(6, CLDR_TYPE_REMINDER, D(2003, 5, 17, 6, 0));
    r6.note.icon = 0x20;
    Add(r6);
    Request r9 = Note(9, CLDR_TYPE_REMINDER, D(2003, 5, 17, 5, 0));
    r9.note.icon = 0x10;
    Add(r9);
    ASSERT_EQ(srvcldr_list_by_day(&store_, &list_, &kMay17, 0, CLDR_ORDER_TIME), 7);
    // Reminders 5 and 9 share icon 0x10 and go by id, and 6 follows with 0x20. At 08:00 note 3
    // precedes note 2 although its icon and id are both higher, so neither of those settles that
    // tie.
    EXPECT_EQ(ListIds(list_), (std::vector<std::uint32_t>{4, 5, 9, 6, 3, 2, 1}));
    // The birthday is shown on this year's day.
    ExpectStart(Find(list_, 4), D(2003, 5, 17, 0, 0));
}

TEST_F(ListTest, TodoOrders) {
    Add(Todo(10, 0x10, 0, D(2003, 7, 1)));                        // low, due 07-01
    Add(Todo(11, 0x30, 0, D(2003, 6, 1)));                        // high, due 06-01
    Add(Todo(12, 0x30, 1, D(2003, 5, 1)));                        // done
    Add(Todo(8, 0x10, 1, D(2003, 8, 1)));                         // done
    Add(Todo(13, 0x20, 0, D(2003, 6, 15)));                       // normal
    Add(Todo(14, 0x20, 0, D(2003, 5, 1), CLDR_TYPE_UNDATED));     // undated, flagged
    Add(Todo(15, 0x30, 0, D(2003, 6, 1)));                        // high, same due as 11
    Add(Note(16, CLDR_TYPE_MEETING, D(2003, 6, 1, 9, 0)));        // a calendar note

    // Deadline: dated flagged ones by date then id, undated after them, done
    // ones last by id.
    ASSERT_EQ(srvcldr_list_by_category(&store_, &list_, 1, CLDR_ORDER_DEADLINE), 7);
    // Note 14 carries the date 1 May, earlier than any open to-do, but its undated type puts it
    // behind them. The done notes ignore their due dates: 8, due in August, precedes 12, due in
    // May.
    EXPECT_EQ(ListIds(list_), (std::vector<std::uint32_t>{11, 15, 13, 10, 14, 8, 12}));
    EXPECT_EQ(list_.date.year, 0);
    EXPECT_EQ(list_.category, 1);
    // Being done outweighs the priority: note 12 was written with 0x30 but gets flags 0, while the
    // open note 11 keeps 0x30. This is what sends done notes to the end of both orders.
    EXPECT_EQ(Find(list_, 12)->flags, 0);
    EXPECT_EQ(Find(list_, 11)->flags, 0x30);
    EXPECT_EQ(Find(list_, 11)->icon, 0x80000000u + 11);

    // Priority: high, normal, low, done; equal flags by icon, then id.
    ASSERT_EQ(srvcldr_list_by_category(&store_, &list_, 1, CLDR_ORDER_PRIORITY), 7);
    // The flags fall from 0x30 to 0. The undated note 14 has no special place here and stands
    // beside 13, since both have 0x20.
    EXPECT_EQ(ListIds(list_), (std::vector<std::uint32_t>{11, 15, 13, 14, 10, 8, 12}));

    // Order 1 outside the calendar: the icons become 255 and the id decides.
    ASSERT_EQ(srvcldr_list_by_category(&store_, &list_, 1, CLDR_ORDER_TIME), 7);
    EXPECT_EQ(ListIds(list_), (std::vector<std::uint32_t>{8, 10, 11, 12, 13, 14, 15}));
    for (std::uint16_t i = 0; i < list_.count; ++i) EXPECT_EQ(list_.entries[i].icon, 255u);

    // Any other order sorts as the deadline order.
    ASSERT_EQ(srvcldr_list_by_category(&store_, &list_, 1, 7), 7);
    EXPECT_EQ(ListIds(list_), (std::vector<std::uint32_t>{11, 15, 13, 10, 14, 8, 12}));
    EXPECT_EQ(list_.order, 7);
}

// The due dates are chosen to disagree with the icons. By date the order would be 3, 1, 2; by
// icon, the two notes with icon 5 come first as 2 and 3, and then 1 with icon 7.
TEST_F(ListTest, PriorityTiesGoByIconThenId) {
    Request a = Todo(3, 0x20, 0, D(2003, 6, 1));
    a.note.icon = 5;
    Request b = Todo(1, 0x20, 0, D(2003, 6, 2));
    b.note.icon = 7;
    Request c = Todo(2, 0x20, 0, D(2003, 6, 3));
    c.note.icon = 5;
    Add(a);
    Add(b);
    Add(c);
    ASSERT_EQ(srvcldr_list_by_category(&store_, &list_, 1, CLDR_ORDER_PRIORITY), 3);
    EXPECT_EQ(ListIds(list_), (std::vector<std::uint32_t>{2, 3, 1}));
}

TEST_F(ListTest, AnUnreadableHeaderIsListedWithDefaultsByCategoryAndLeftOutOfADay) {
    // Being done, this note would normally show flags 0, so the default flags expected below
    // cannot be mistaken for values that were really read.
    Add(Todo(1, 0x10, 1, D(2003, 5, 17)));  // done: flags would be 0
    Add(Todo(2, 0x30, 0, D(2003, 5, 18)));
    // Installed after both notes are written, so that the writes themselves do not meet the
    // failing read.
    UnreadablePorts::Install(RecordOf(1));

    ASSERT_EQ(srvcldr_list_by_category(&store_, &list_, 1, CLDR_ORDER_DEADLINE), 2);
    const CldrListEntry* e = Find(list_, 1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->icon, CLDR_LIST_ICON_UNREAD);
    EXPECT_EQ(e->flags, CLDR_LIST_FLAGS_UNREAD);
    EXPECT_EQ(Find(list_, 2)->icon, 0x80000002u);

    // Note 2 is due on the 18th and still listed, because this order does not filter by the day.
    // Note 1 is therefore missing because of its unreadable header, not because of its date.
    ASSERT_EQ(srvcldr_list_by_day(&store_, &list_, &kMay17, 1, CLDR_ORDER_DEADLINE), 1);
    EXPECT_EQ(ListIds(list_), (std::vector<std::uint32_t>{2}));
}

// Filtering by day needs both category 0 and the time order. The requests here each change one of
// the two, and then notes from 2002 to 2101 are listed although the 17th was asked for.
TEST_F(ListTest, DayListsOfOtherCategoriesAndOrdersCoverTheWholeCalendar) {
    Add(Note(1, CLDR_TYPE_MEETING, D(2002, 1, 1, 0, 0), 30));
    Add(Note(2, CLDR_TYPE_MEETING, D(2101, 12, 31, 23, 58), 1));
    Add(Note(3, CLDR_TYPE_MEETING, D(2003, 5, 1, 8, 0), 30, 24));  // listed with its own start
    Add(Todo(4, 0x20, 0, D(2050, 3, 3)));
    ASSERT_EQ(srvcldr_list_by_day(&store_, &list_, &kMay17, 0, CLDR_ORDER_DEADLINE), 3);
    EXPECT_EQ(ListIds(list_), (std::vector<std::uint32_t>{1, 3, 2}));
    // Without the day filter, no occurrence is worked out for the 17th. The daily note shows the
    // start it was written with.
    ExpectStart(Find(list_, 3), D(2003, 5, 1, 8, 0));
    ASSERT_EQ(srvcldr_list_by_day(&store_, &list_, &kMay17, 0, CLDR_ORDER_PRIORITY), 3);
    // The time order alone is not enough: for category 1 the to-do of 2050 is listed, and its icon
    // becomes 255 as in a category list.
    ASSERT_EQ(srvcldr_list_by_day(&store_, &list_, &kMay17, 1, CLDR_ORDER_TIME), 1);
    EXPECT_EQ(ListIds(list_), (std::vector<std::uint32_t>{4}));
    EXPECT_EQ(list_.entries[0].icon, 255u);
}

TEST_F(ListTest, ADayListIsReusedUntilInvalidated) {
    Add(Note(1, CLDR_TYPE_MEETING, D(2003, 5, 17, 9, 0), 30));
    ASSERT_EQ(srvcldr_list_by_day(&store_, &list_, &kMay17, 0, CLDR_ORDER_TIME), 1);

    // A note written without telling the list: the same request reuses it.
    Add(Note(2, CLDR_TYPE_MEETING, D(2003, 5, 17, 8, 0), 30));
    // The count stays 1 although two notes now lie on the 17th, which shows that the list was not
    // built again.
    EXPECT_EQ(srvcldr_list_by_day(&store_, &list_, &kMay17, 0, CLDR_ORDER_TIME), 1);
    EXPECT_EQ(ListIds(list_), (std::vector<std::uint32_t>{1}));

    // Another date, category or order is built anew.
    struct Case {
        const char* what;
        CldrDate date;
        std::uint8_t category, order;
        std::uint16_t count;
    } cases[] = {
        {"other day", {2003, 5, 18}, 0, CLDR_ORDER_TIME, 0},
        {"back to the 17th", kMay17, 0, CLDR_ORDER_TIME, 2},
        {"other order", kMay17, 0, CLDR_ORDER_DEADLINE, 2},
        {"other category", kMay17, 1, CLDR_ORDER_DEADLINE, 0},
    };
    // The cases depend on their sequence. Asking for the 18th overwrites the stored list, so going
    // back to the 17th has to rebuild it and now finds both notes. Each later case differs from
    // the one before it in a single part of the request.
    for (const Case& c : cases) EXPECT_EQ(srvcldr_list_by_day(&store_, &list_, &c.date, c.category, c.order), c.count) << c.what;

    // Invalidated: rebuilt with the change.
    ASSERT_EQ(srvcldr_list_by_day(&store_, &list_, &kMay17, 0, CLDR_ORDER_TIME), 2);
    ASSERT_EQ(srvcldr_note_delete(&store_, RecordOf(2)), CLDR_STATUS_DONE);
    // The deleted note is still counted, because deleting from the store does not touch the list.
    // Code that changes notes must call srvcldr_list_invalidate before it asks for the same day
    // again.
    EXPECT_EQ(srvcldr_list_by_day(&store_, &list_, &kMay17, 0, CLDR_ORDER_TIME), 2);
    srvcldr_list_invalidate(&list_);
    EXPECT_EQ(list_.valid, 0);
    EXPECT_EQ(srvcldr_list_by_day(&store_, &list_, &kMay17, 0, CLDR_ORDER_TIME), 1);

    // A category list leaves the flag as it was, with date 0: the day list
    // is not taken for it.
    ASSERT_EQ(srvcldr_list_by_category(&store_, &list_, 0, CLDR_ORDER_TIME), 1);
    EXPECT_EQ(list_.valid, 1);
    EXPECT_EQ(list_.date.year, 0);
    Add(Note(3, CLDR_TYPE_MEETING, D(2003, 5, 17, 7, 0), 30));
    // Notes 1 and 3 are found. If the category list had been taken for the day list, the count
    // would still be 1.
    EXPECT_EQ(srvcldr_list_by_day(&store_, &list_, &kMay17, 0, CLDR_ORDER_TIME), 2);
}

TEST_F(ListTest, AFullIndexListsEveryNote) {
    // Hour and minute together repeat every 120 ids, so ids 1, 121 and 241 all start at 01:01. The
    // order check below therefore has to accept equal neighbours.
    for (std::uint32_t id = 1; id <= 250; ++id) Add(Note(id, CLDR_TYPE_MEETING, D(2003, 5, 17, id % 24, id % 60), 0));
    // These 30 to-dos fill the index up to CLDR_LIST_MAX, 250 plus 30 being 280. They share the
    // day of the other notes, so only the category keeps them out of the day list.
    for (std::uint32_t id = 251; id <= 280; ++id) Add(Todo(id, 0x20, id % 2, D(2003, 5, 17)));
    ASSERT_EQ(store_.count, CLDR_LIST_MAX);
    ASSERT_EQ(srvcldr_list_by_day(&store_, &list_, &kMay17, 0, CLDR_ORDER_TIME), 250);
    for (std::uint16_t i = 1; i < list_.count; ++i)
        EXPECT_LE(cldr_time_compare(&list_.entries[i - 1].start, &list_.entries[i].start), 0) << i;
    EXPECT_EQ(srvcldr_list_by_category(&store_, &list_, 1, CLDR_ORDER_PRIORITY), 30);
}

TEST_F(ListTest, MixedTypesOfADayAreEachListedOnce) {
    // Timed types by time, untimed ones by type: for these three the rules
    // go round in a circle, and the sort still ends with every entry once.
    const std::uint16_t types[] = {CLDR_TYPE_MEETING, 0x0200, CLDR_TYPE_UNDATED, CLDR_TYPE_REMINDER, 0x0040};
    std::uint32_t id = 1;
    for (int round = 0; round < 12; ++round)
        for (const std::uint16_t type : types) {
            // Multiplying by 7 scatters the hours, as 7 and 24 have no common factor: ids 1, 2, 3
            // and 4 get 7, 14, 21 and 4 o'clock.
            Add(Note(id, type, D(2003, 5, 17, static_cast<std::uint8_t>((id * 7) % 24), 0)));
            ++id;
        }
    // The count is asserted first because the loop below reads 60 ids without checking the size.
    ASSERT_EQ(srvcldr_list_by_day(&store_, &list_, &kMay17, 0, CLDR_ORDER_TIME), 60);
    std::vector<std::uint32_t> ids = ListIds(list_);
    // The ids are sorted here because no particular list order is promised for this mix. After
    // sorting, a lost or doubled entry shows up as a gap or a repeat in 1 to 60.
    std::sort(ids.begin(), ids.end());
    for (std::uint32_t i = 0; i < 60; ++i) EXPECT_EQ(ids[i], i + 1);
}

// ---- Day counts ----

TEST(DayCounts, RangeIsOrderedAndCutToOneHundredDays) {
    // The limit falls on 10 April because January, February and March of 2003 have 31 + 28 + 31 =
    // 90 days, which leaves ten for April. Both ends count, so a range within one day has length
    // 1.
    struct Case {
        CldrDateTime first, last;
        std::uint16_t days;
        CldrDateTime want_first, want_last;
    } cases[] = {
        {D(2003, 1, 1), D(2003, 12, 31), 100, D(2003, 1, 1, 0, 0), D(2003, 4, 10, 0, 0)},
        {D(2003, 1, 1), D(2003, 4, 10), 100, D(2003, 1, 1, 0, 0), D(2003, 4, 10, 0, 0)},  // at the limit
        {D(2003, 1, 1), D(2003, 4, 11), 100, D(2003, 1, 1, 0, 0), D(2003, 4, 10, 0, 0)},  // one past it
        {D(2003, 1, 1), D(2003, 4, 9), 99, D(2003, 1, 1, 0, 0), D(2003, 4, 9, 0, 0)},
        {D(2003, 5, 31, 23, 59), D(2003, 5, 1, 10, 0), 31, D(2003, 5, 1, 0, 0), D(2003, 5, 31, 0, 0)},  // reversed
        {D(2003, 5, 17), D(2003, 5, 17, 18, 0), 1, D(2003, 5, 17, 0, 0), D(2003, 5, 17, 0, 0)},
    };
    for (const Case& c : cases) {
        CldrDayCounts counts;
        // Filling the structure with a nonzero pattern first proves that the zeros checked below
        // were written by the init call.
        std::memset(&counts, 0xAB, sizeof counts);
        // The init call changes both dates in place: it swaps them when reversed, drops the time
        // of day and pulls the last one back to the limit. Copies keep the table's values intact.
        CldrDateTime first = c.first, last = c.last;
        srvcldr_day_counts_init(&counts, &first, &last);
        EXPECT_EQ(counts.days, c.days) << int(c.last.month) << "/" << int(c.last.day);
        EXPECT_EQ(cldr_datetime_compare(&first, &c.want_first), 0);
        EXPECT_EQ(cldr_datetime_compare(&last, &c.want_last), 0) << int(last.month) << "/" << int(last.day);
        EXPECT_EQ(cldr_datetime_compare(&counts.first, &c.want_first), 0);
        EXPECT_EQ(counts.notes, 0);
        // All counters must be cleared, including those beyond the days of the range.
        for (std::uint16_t d = 0; d < CLDR_DAY_COUNTS_MAX; ++d) EXPECT_EQ(counts.counter[d], 0);
    }
}

// A counter's number is the distance in days from 1 May, so the 16th and 17th are counters 15 and
// 16. An end at exactly 00:00 still touches the day it begins, while one at 23:59:59 does not
// reach it. The notes total rises by one for each occurrence, however many days it covers.
TEST(DayCounts, OneOccurrenceRaisesTheDaysItTouches) {
    const CldrDateTime from = D(2003, 5, 1, 0, 0);
    struct Case {
        const char* what;
        CldrDateTime start, end;
        std::vector<std::uint16_t> days;
        std::uint16_t notes;
    } cases[] = {
        {"22:00 for four hours", D(2003, 5, 16, 22, 0), D(2003, 5, 17, 2, 0), {15, 16}, 1},
        {"from before the range", D(2003, 4, 30, 23, 0), D(2003, 5, 1, 1, 0), {0}, 1},
        {"ended just before it", D(2003, 4, 30, 22, 0), {2003, 4, 30, 23, 59, 59, 0}, {}, 0},
        {"ending at the range start", D(2003, 4, 30, 22, 0), D(2003, 5, 1, 0, 0), {0}, 1},
        {"ending at midnight", D(2003, 5, 2, 23, 0), D(2003, 5, 3, 0, 0), {1, 2}, 1},
        {"past the last counter", D(2003, 5, 30, 12, 0), D(2003, 6, 3, 0, 0), {29, 30}, 1},
    };
    for (const Case& c : cases) {
        CldrDayCounts counts;
        CldrDateTime first = from, last = D(2003, 5, 31);
        srvcldr_day_counts_init(&counts, &first, &last);
        srvcldr_day_counts_add(&counts, &c.start, &c.end, &from);
        std::vector<std::uint16_t> days;
        // The loop runs over all counters, not just the 31 in use, so an occurrence lasting into
        // June would be caught if it raised counter 31 or later.
        for (std::uint16_t d = 0; d < CLDR_DAY_COUNTS_MAX; ++d) {
            if (counts.counter[d]) days.push_back(d);
            EXPECT_LE(counts.counter[d], 1) << c.what;
        }
        EXPECT_EQ(days, c.days) << c.what;
        EXPECT_EQ(counts.notes, c.notes) << c.what;
    }
}

class DayCountTest : public ListTest {
protected:
    // Counts every note of the category's list over first..last.
    CldrDayCounts Count(CldrDateTime first, CldrDateTime last, std::vector<bool>* found = nullptr) {
        CldrDayCounts counts;
        srvcldr_day_counts_init(&counts, &first, &last);
        // Must follow the init call, which may have moved last and left it at midnight. Without
        // the added 23:59:59, notes later on the last day would fall outside the range.
        const CldrDateTime end = {last.year, last.month, last.day, 23, 59, 59, 0};
        const std::uint16_t n = srvcldr_list_by_category(&store_, &list_, 0, CLDR_ORDER_TIME);
        for (std::uint16_t i = 0; i < n; ++i) {
            const bool any = srvcldr_day_counts_add_note(&store_, &list_.entries[i], &counts, &first, &end);
            // The results are stored in list order, so a caller with several notes must match them
            // to the ids in list_.
            if (found) found->push_back(any);
        }
        return counts;
    }
};

TEST_F(DayCountTest, NotesAreCountedOnTheirDaysOfTheRange) {
    // The note ends at 02:00 on the 17th, so it raises two counters but adds only one to the notes
    // total.
    Add(Note(1, CLDR_TYPE_MEETING, D(2003, 5, 16, 22, 0), 240));  // days 15 and 16
    CldrDayCounts counts = Count(D(2003, 5, 1), D(2003, 5, 31));
    EXPECT_EQ(counts.days, 31);
    for (std::uint16_t d = 0; d < counts.days; ++d) EXPECT_EQ(counts.counter[d], d == 15 || d == 16 ? 1 : 0) << d;
    EXPECT_EQ(counts.notes, 1);
}

TEST_F(DayCountTest, OneTimeNotesAtTheRangeLimits) {
    Add(Note(1, CLDR_TYPE_MEETING, D(2003, 4, 30, 23, 0), 59));   // ends 23:59 before the range
    Add(Note(2, CLDR_TYPE_MEETING, D(2003, 4, 30, 23, 0), 60));   // ends at its start
    Add(Note(3, CLDR_TYPE_MEETING, D(2003, 5, 31, 23, 59), 60));  // starts on the last day
    Add(Note(4, CLDR_TYPE_MEETING, D(2003, 6, 1, 0, 0), 60));     // the day after
    std::vector<bool> found;
    CldrDayCounts counts = Count(D(2003, 5, 1), D(2003, 5, 31), &found);
    ASSERT_EQ(found.size(), 4u);
    // The list's order: 1 and 2 at 23:00, 3 at 23:59, 4 at 00:00 (by time).
    std::vector<std::uint32_t> ids = ListIds(list_);
    // Five slots let the ids 1 to 4 be used directly as positions; slot 0 stays unused.
    std::vector<bool> by_id(5);
    for (std::size_t i = 0; i < ids.size(); ++i) by_id[ids[i]] = found[i];
    EXPECT_FALSE(by_id[1]);
    EXPECT_TRUE(by_id[2]);
    EXPECT_TRUE(by_id[3]);
    EXPECT_FALSE(by_id[4]);
    EXPECT_EQ(counts.counter[0], 1);
    // Note 3 runs on to 00:59 on 1 June, but only its first day, 31 May, lies in the range.
    EXPECT_EQ(counts.counter[30], 1);
    EXPECT_EQ(counts.notes, 2);
}

TEST_F(DayCountTest, ADailyNoteCountsOneHundredDaysToTheTenthOfApril) {
    Add(Note(1, CLDR_TYPE_MEETING, D(2002, 12, 20, 9, 0), 30, 24));
    Add(Note(2, CLDR_TYPE_MEETING, D(2003, 4, 11, 9, 0), 30));  // the day after the cut range
    Add(Note(3, CLDR_TYPE_MEETING, D(2003, 4, 10, 23, 0), 30));  // its last day
    std::vector<bool> found;
    CldrDayCounts counts = Count(D(2003, 1, 1), D(2003, 12, 31), &found);
    ASSERT_EQ(counts.days, 100);
    for (std::uint16_t d = 0; d < 99; ++d) EXPECT_EQ(counts.counter[d], 1) << d;
    // The range asked for ends in December but is cut to 10 April. That day holds the last daily
    // occurrence and note 3, while note 2 on the 11th is left out.
    EXPECT_EQ(counts.counter[99], 2);
    // The daily note gives 100 occurrences, one for each day from 1 January, and note 3 adds one
    // more. Its occurrences in December lie before the range and are not counted.
    EXPECT_EQ(counts.notes, 101);  // one per occurrence counted
}

TEST_F(DayCountTest, RepeatingNotesFromTheRangeStartOn) {
    // Counter 0 is 1 May and counter 7 is 8 May. The weekly note steps from 24 April by 168 hours
    // to 1 and 8 May. The note repeating every 8 hours occurs at 02:00, 10:00 and 18:00, yet each
    // day is expected to rise by one and the total to be 3, not 9.
    struct Case {
        const char* what;
        Request note;
        std::vector<std::uint16_t> counters;  // of 2003-05-01..05-07
        std::uint16_t notes;
    } cases[] = {
        {"weekly from before", Note(1, CLDR_TYPE_MEETING, D(2003, 4, 24, 9, 0), 30, 168), {1, 0, 0, 0, 0, 0, 0, 1}, 2},
        {"daily across midnight", Note(2, CLDR_TYPE_MEETING, D(2003, 5, 1, 23, 30), 60, 24),
         {1, 1, 1, 1, 1, 1, 1, 1}, 7},
        {"daily from the last day", Note(3, CLDR_TYPE_CALL, D(2003, 5, 8, 9, 0), 0, 24), {0, 0, 0, 0, 0, 0, 0, 1}, 1},
        {"every 8 hours", Note(4, CLDR_TYPE_CALL, D(2003, 5, 6, 2, 0), 0, 8), {0, 0, 0, 0, 0, 1, 1, 1}, 3},
        {"monthly", Note(5, CLDR_TYPE_CALL, D(2003, 3, 4, 9, 0), 0, CLDR_REPEAT_MONTHLY), {0, 0, 0, 1, 0, 0, 0, 0}, 1},
        {"yearly birthday", Note(6, CLDR_TYPE_BIRTHDAY, D(2003, 5, 2, 0, 0), 0, CLDR_REPEAT_YEARLY),
         {0, 1, 0, 0, 0, 0, 0, 0}, 1},
        {"after the range", Note(7, CLDR_TYPE_CALL, D(2003, 5, 9, 9, 0), 0, 24), {0, 0, 0, 0, 0, 0, 0, 0}, 0},
    };
    for (Case& c : cases) {
        if (c.note.note.type == CLDR_TYPE_BIRTHDAY) c.note.note.birth_year = 1970;
        SCOPED_TRACE(c.what);
        // GoogleTest has already run SetUp for this test, so the store is closed and opened again
        // by hand for each case. Otherwise notes of earlier cases would be counted too. The last
        // SetUp is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        Add(c.note);
        std::vector<bool> found;
        CldrDayCounts counts = Count(D(2003, 5, 1), D(2003, 5, 8), &found);
        ASSERT_EQ(counts.days, 8);
        EXPECT_EQ(std::vector<std::uint16_t>(counts.counter, counts.counter + 8), c.counters);
        EXPECT_EQ(counts.notes, c.notes);
        ASSERT_EQ(found.size(), 1u);
        // The return value must agree with the counts: true exactly when the note added something
        // to the range.
        EXPECT_EQ(found[0], c.notes != 0);
    }
}

TEST_F(DayCountTest, AStaleEntryCountsNothing) {
    Add(Note(1, CLDR_TYPE_MEETING, D(2003, 5, 2, 9, 0), 30));
    ASSERT_EQ(srvcldr_list_by_category(&store_, &list_, 0, CLDR_ORDER_TIME), 1);
    // The entry is copied while its note still exists. 2 May lies inside the range counted below,
    // so only the deletion can explain a result of zero.
    CldrListEntry entry = list_.entries[0];
    ASSERT_EQ(srvcldr_note_delete(&store_, RecordOf(1)), CLDR_STATUS_DONE);
    CldrDayCounts counts;
    CldrDateTime first = D(2003, 5, 1), last = D(2003, 5, 8);
    srvcldr_day_counts_init(&counts, &first, &last);
    const CldrDateTime end = D(2003, 5, 8, 23, 59);
    EXPECT_FALSE(srvcldr_day_counts_add_note(&store_, &entry, &counts, &first, &end));
    EXPECT_EQ(counts.notes, 0);
}

}  // namespace
