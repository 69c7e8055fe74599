// The object templates and the parser: the four template slots and what
// happens to templates dropped from them, the property slots and their
// readers and resets, and versit_parse on whole and chunked objects: the read
// position after every result, BEGIN/END nesting of cards and calendars,
// wrong objects, bad and colon-less lines, empty values, maxima, the
// transfer encodings and the message template's soft breaks. Every test ends
// with as many phone memory blocks live as it began with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os_mem.h"
#include "os_mem_ready.h"
#include "versit_buf.h"
#include "versit_charset.h"
#include "versit_template.h"

namespace versit_parse_test {

namespace {

// One 16-bit marker serves two results: versit_property_add returns it when there is no template,
// and the readers return it instead of a length when a slot is empty. Compare with it before using
// the number as an index or a length.
constexpr std::uint16_t NONE = VERSIT_NONE;

// Fixture that gives each test an empty template table and an initialised, empty buffer, then
// checks that the number of live phone memory blocks is back where it was. A test may leave its
// templates in place, since TearDown drops them before counting.
class VersitParse : public ::testing::Test {
protected:
    void SetUp() override {
        os_mem_ready_once();
        versit_template_free_all();
        // Counted after the old templates are dropped and before the buffer is set up, so
        // leftovers of an earlier test are not charged to this one and the buffer's own storage
        // is.
        live_before_ = os_live_blocks_for_test().size();
        ASSERT_EQ(versit_buf_init(&buffer_, VERSIT_BUF_STORE), 0);
    }
    void TearDown() override {
        // Buffer and templates both have to go before the count, or their blocks would be reported
        // as left behind.
        versit_buf_free(&buffer_);
        versit_template_free_all();
        EXPECT_EQ(os_live_blocks_for_test().size(), live_before_) << "phone memory blocks left behind";
    }

    // Appends behind what the buffer already holds, so repeated calls act like chunks arriving
    // from a link. A failed ASSERT here returns from Feed alone; the calling test runs on.
    void Feed(const std::string& text) {
        ASSERT_EQ(versit_buf_append(&buffer_, reinterpret_cast<const std::uint8_t*>(text.data()),
                                    static_cast<std::uint32_t>(text.size())),
                  0);
    }
    int Parse(int slot, int more) { return versit_parse(slot, &buffer_, more); }
    // The unread text.
    std::string Rest() const {
        return std::string(reinterpret_cast<const char*>(buffer_.data + buffer_.read), buffer_.length - buffer_.read);
    }

    // The slot's raw bytes; "<empty>" for an empty slot.
    static std::string Raw(int slot, std::uint16_t index) {
        // Both outputs start as null because versit_property_raw leaves them untouched when there
        // is no template, no property or no index. That case returns 0 and shows up as "<null>",
        // apart from "<empty>", which also stands for an index beyond the list.
        std::uint8_t* raw = nullptr;
        char* params = nullptr;
        const std::uint16_t n = versit_property_raw(slot, index, &raw, &params);
        if (n == NONE) return "<empty>";
        if (!raw) return "<null>";
        // Built with the explicit length, so zero bytes inside a decoded value survive; the BASE64
        // case that expects 00 41 42 00 depends on it.
        return std::string(reinterpret_cast<const char*>(raw), n);
    }
    static std::string Params(int slot, std::uint16_t index) {
        std::uint8_t* raw = nullptr;
        char* params = nullptr;
        versit_property_raw(slot, index, &raw, &params);
        return params ? std::string(params) : "<none>";
    }
    // Walks the list without checking for its end, so the index has to be one that
    // versit_property_add returned for this very slot.
    static VersitProperty* Prop(int slot, std::uint16_t index) {
        VersitProperty* p = versit_template_get(slot)->properties;
        while (index-- > 0) p = p->next;
        return p;
    }
    // The decoded counterpart of Raw. The length counts 16-bit characters, not bytes: in the
    // maximum test five raw UTF-8 bytes come back as two characters.
    static std::u16string Text(int slot, std::uint16_t index) {
        ucs2_char* text = nullptr;
        char* params = nullptr;
        const std::uint16_t n = versit_property_text(slot, index, &text, &params);
        if (n == NONE) return u"<empty>";
        if (!text) return u"<null>";
        return std::u16string(reinterpret_cast<const char16_t*>(text), n);
    }

    VersitBuffer buffer_{};
    // Live block count at the start of the test, compared in TearDown.
    std::size_t live_before_ = 0;
};

// The card template the phonebook side builds: its own BEGIN and END, a
// name, five numbers, a note, a photo.
struct Card {
    // The template slot and the index of each property, in the order MakeCard adds them: BEGIN is
    // 0, N is 1, the numbers are 2 to 6, NOTE is 7, PHOTO is 8 and END is 9.
    int slot;
    std::uint16_t begin, n, tel[5], note, photo, end;
};

// The note's maximum is a parameter so that the cutting test can lower it to 5. END has to stay
// the last property added, because the reset test relies on an index beyond the list reaching it.
Card MakeCard(std::uint16_t note_max = 10) {
    Card c{};
    c.slot = versit_template_new("VCARD", 0, 1);
    c.begin = versit_property_add(c.slot, "BEGIN", 9);
    c.n = versit_property_add(c.slot, "N", 50);
    // Five properties of the same name make five places; the parser puts the k-th non-empty TEL
    // line into the k-th of them.
    for (auto& t : c.tel) t = versit_property_add(c.slot, "TEL", 20);
    c.note = versit_property_add(c.slot, "NOTE", note_max);
    c.photo = versit_property_add(c.slot, "PHOTO", 40);
    c.end = versit_property_add(c.slot, "END", 9);
    return c;
}

struct Calendar {
    int slot;
    std::uint16_t begin, summary, end;
};

// Unlike the card, this template has the nested end flag set and the top level flag clear. Parsing
// therefore returns at the END of an entry, and properties inside entries are collected.
Calendar MakeCalendar() {
    Calendar c{};
    c.slot = versit_template_new("VCALENDAR", 1, 0);
    c.begin = versit_property_add(c.slot, "BEGIN", 12);
    c.summary = versit_property_add(c.slot, "SUMMARY", 30);
    c.end = versit_property_add(c.slot, "END", 12);
    return c;
}

// ---- Template slots ----

TEST_F(VersitParse, FourSlotsThenZeroThenSlotOneAgainAndTheDroppedTemplatesAreFreed) {
    // The addresses are kept so that the allocator can be asked about them after the templates
    // have been dropped.
    std::vector<VersitTemplate*> old;
    for (int i = 1; i <= 4; ++i) {
        ASSERT_EQ(versit_template_new("VCARD", 0, 1), i);
        old.push_back(versit_template_get(i));
        ASSERT_NE(old.back(), nullptr);
        versit_property_add(i, "N", 20);
    }
    // Each of the four holds a filled slot, so that its dropping would lose
    // the template, its property and the value.
    Feed("BEGIN:VCARD\r\nN:Doe\r\nEND:VCARD\r\n");
    for (int i = 1; i <= 4; ++i) {
        // Rewinding the read position lets all four templates parse the same bytes; parsing moves
        // the position and leaves the data in place.
        buffer_.read = 0;
        ASSERT_EQ(Parse(i, 0), VERSIT_PARSE_DONE) << "slot " << i;
        EXPECT_EQ(Raw(i, 0), "Doe");
    }
    const std::size_t live_four = os_live_blocks_for_test().size();

    // The fifth request creates nothing: it returns 0 and empties all four slots. The next request
    // then starts again at slot 1.
    EXPECT_EQ(versit_template_new("VCALENDAR", 1, 0), 0) << "fifth";
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(versit_template_get(i), nullptr) << "slot " << i << " after the fifth";

    EXPECT_EQ(versit_template_new("VMSG", 0, 0), 1) << "sixth";
    VersitTemplate* t = versit_template_get(1);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, "VMSG");
    EXPECT_EQ(t->properties, nullptr);
    EXPECT_EQ(versit_template_get(2), nullptr);
    // The new template may have been given the address of a dropped one, and that address is
    // rightly known to the allocator, so it is left out.
    for (VersitTemplate* o : old)
        if (o != t) EXPECT_FALSE(os_block_known(o)) << "a dropped template is still allocated";
    // Four templates with a property, its raw value and its text each (4
    // blocks) gave way to one bare template.
    EXPECT_EQ(os_live_blocks_for_test().size(), live_four - 4 * 4 + 1);
    EXPECT_EQ(versit_template_new("VCARD", 0, 1), 2) << "the count goes on from the sixth";
}

// Checks how the arguments become template fields. The stored name holds 9 characters, which
// VCALENDAR just fills, and a nested end flag overrides a top level flag given with it.
TEST_F(VersitParse, NewTemplateFields) {
    struct Case {
        const char* name;
        std::uint8_t nested_end, top_level_only;
        const char* stored;
        std::uint8_t message, top;
    } cases[] = {
        {"VCARD", 0, 1, "VCARD", 0, 1},
        {"VCALENDAR", 1, 1, "VCALENDAR", 0, 0},  // top level only never with nested end
        {"vMsg", 0, 0, "vMsg", 1, 0},            // the message flag in any case
        {"VMSGX", 0, 0, "VMSGX", 0, 0},
        {"VERYLONGNAME", 0, 0, "VERYLONGN", 0, 0},  // 9 characters kept
    };
    for (const Case& c : cases) {
        // Dropping all templates restarts the numbering, so every case can expect slot 1.
        versit_template_free_all();
        const int slot = versit_template_new(c.name, c.nested_end, c.top_level_only);
        ASSERT_EQ(slot, 1);
        const VersitTemplate* t = versit_template_get(slot);
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->name, c.stored) << c.name;
        EXPECT_EQ(t->message, c.message) << c.name;
        EXPECT_EQ(t->nested_end, c.nested_end) << c.name;
        EXPECT_EQ(t->top_level_only, c.top) << c.name;
        EXPECT_EQ(t->begun, 0);
        EXPECT_EQ(t->depth, 0);
    }
}

// Slots count from 1, and with two templates made the valid ones are 1 and 2. Zero, negative
// numbers and anything above the count give null.
TEST_F(VersitParse, GetOutsideTheCountGivesNull) {
    ASSERT_EQ(versit_template_new("VCARD", 0, 1), 1);
    ASSERT_EQ(versit_template_new("VCALENDAR", 1, 0), 2);
    EXPECT_EQ(versit_template_get(-1), nullptr);
    EXPECT_EQ(versit_template_get(0), nullptr);
    EXPECT_NE(versit_template_get(1), nullptr);
    EXPECT_NE(versit_template_get(2), nullptr);
    EXPECT_EQ(versit_template_get(3), nullptr);
    EXPECT_EQ(versit_template_get(5), nullptr);
}

TEST_F(VersitParse, PropertySlotsAndTheirReaders) {
    EXPECT_EQ(versit_property_add(1, "N", 10), NONE) << "no template yet";
    const int slot = versit_template_new("VCARD", 0, 1);
    // The fixture's own address serves as a recognisable non-null value that is never
    // dereferenced. If it is still there after a call, the reader did not write its output.
    std::uint8_t* raw = reinterpret_cast<std::uint8_t*>(this);
    char* params = reinterpret_cast<char*>(this);
    ucs2_char* text = reinterpret_cast<ucs2_char*>(this);
    // An empty property list answers 0, not NONE. The same 0 comes back for a missing template and
    // for the index NONE.
    EXPECT_EQ(versit_property_raw(slot, 0, &raw, &params), 0) << "empty list";
    EXPECT_EQ(versit_property_text(slot, 0, &text, &params), 0) << "empty list";
    EXPECT_EQ(versit_property_add(slot, "N", 10), 0);
    EXPECT_EQ(versit_property_add(slot, "TEL", 10), 1);
    EXPECT_EQ(versit_property_add(slot, "TEL", 10), 2);
    EXPECT_EQ(versit_property_raw(3, 0, &raw, &params), 0) << "no template";
    EXPECT_EQ(versit_property_raw(slot, NONE, &raw, &params), 0) << "index none";
    EXPECT_EQ(versit_property_text(slot, NONE, &text, &params), 0) << "index none";
    // Beyond the last slot: none, and the outputs as they were.
    EXPECT_EQ(versit_property_raw(slot, 3, &raw, &params), NONE);
    EXPECT_EQ(versit_property_text(slot, 3, &text, &params), NONE);
    EXPECT_EQ(raw, reinterpret_cast<std::uint8_t*>(this));
    EXPECT_EQ(text, reinterpret_cast<ucs2_char*>(this));
    EXPECT_EQ(params, reinterpret_cast<char*>(this));
    // The last slot, empty: none with null outputs.
    EXPECT_EQ(versit_property_raw(slot, 2, &raw, &params), NONE);
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(params, nullptr);
    EXPECT_EQ(versit_property_text(slot, 2, &text, &params), NONE);
    EXPECT_EQ(text, nullptr);
    const VersitProperty* p = versit_template_get(slot)->properties->next->next;
    EXPECT_STREQ(p->name, "TEL");
    EXPECT_EQ(p->maximum, 10);
    EXPECT_EQ(p->charset, VERSIT_CS_UNSET);
    EXPECT_EQ(p->next, nullptr);
}

TEST_F(VersitParse, ResetsEmptyTheSlotsAndKeepOrClearTheNesting) {
    const Card card = MakeCard();
    const Calendar cal = MakeCalendar();
    // The text stops inside the NOTE line, so the parser stores N and both numbers, returns with
    // the object still open and leaves the read position at NOTE.
    Feed("BEGIN:VCARD\r\nN:Doe\r\nTEL:1\r\nTEL:2\r\nNOTE:");
    ASSERT_EQ(Parse(card.slot, 1), VERSIT_PARSE_MORE);
    ASSERT_EQ(Raw(card.slot, card.tel[1]), "2");

    // One slot by index; an index beyond the list empties the last slot.
    versit_property_reset(card.slot, card.tel[1]);
    EXPECT_EQ(Raw(card.slot, card.tel[1]), "<empty>");
    EXPECT_EQ(Raw(card.slot, card.tel[0]), "1");
    buffer_.read = 0;
    // The whole text is parsed again from its start, so the nesting must be cleared first. With
    // the card still begun, the repeated BEGIN:VCARD would count as a nested card.
    versit_template_release(card.slot);
    Feed("\r\nEND:VCARD\r\n");
    ASSERT_EQ(Parse(card.slot, 0), VERSIT_PARSE_DONE);
    ASSERT_EQ(Raw(card.slot, card.end), "VCARD");
    // The card has ten properties, so 200 runs past the list and the reset lands on the last one,
    // END.
    versit_property_reset(card.slot, 200);
    EXPECT_EQ(Raw(card.slot, card.end), "<empty>");
    EXPECT_EQ(Prop(card.slot, card.end)->charset, VERSIT_CS_UNSET);

    // Reset of a card template clears its nesting; of a calendar keeps it.
    VersitTemplate* t = versit_template_get(card.slot);
    // Nesting values are set by hand to make the two kinds of template comparable: a card's reset
    // brings both back to 0, a calendar's reset leaves 1 and 2 standing.
    t->begun = 1;
    t->depth = 2;
    versit_template_reset(card.slot);
    EXPECT_EQ(t->begun, 0);
    EXPECT_EQ(t->depth, 0);
    EXPECT_EQ(Raw(card.slot, card.n), "<empty>");
    VersitTemplate* c = versit_template_get(cal.slot);
    c->begun = 1;
    c->depth = 2;
    versit_template_reset(cal.slot);
    EXPECT_EQ(c->begun, 1);
    EXPECT_EQ(c->depth, 2);
    // A release clears the nesting for the calendar as well, which is what separates it from a
    // reset.
    versit_template_release(cal.slot);
    EXPECT_EQ(c->begun, 0);
    EXPECT_EQ(c->depth, 0);
    versit_template_reset(4);    // no template: nothing
    versit_property_reset(4, 0);
}

// The rule depends on two fields, so a template on the stack is enough. Without the top level
// flag, collecting is on at all depths tried, even 0; with it, depth 1 alone collects, which shuts
// out nested objects at depth 2.
TEST_F(VersitParse, Collecting) {
    VersitTemplate t{};
    struct Case {
        std::uint8_t top_level_only, depth;
        int collecting;
    } cases[] = {{0, 0, 1}, {0, 1, 1}, {0, 3, 1}, {1, 0, 0}, {1, 1, 1}, {1, 2, 0}};
    for (const Case& c : cases) {
        t.top_level_only = c.top_level_only;
        t.depth = c.depth;
        EXPECT_EQ(versit_template_collecting(&t), c.collecting) << int(c.top_level_only) << " " << int(c.depth);
    }
    EXPECT_EQ(versit_template_collecting(nullptr), 0);
}

// ---- The parser ----

TEST_F(VersitParse, NoTemplateNoBufferNoData) {
    const Card card = MakeCard();
    VersitBuffer empty{};
    EXPECT_EQ(versit_parse(card.slot, nullptr, 1), VERSIT_PARSE_NO_DATA);
    EXPECT_EQ(versit_parse(card.slot, &empty, 1), VERSIT_PARSE_NO_DATA) << "no data block";
    EXPECT_EQ(Parse(card.slot, 1), VERSIT_PARSE_NO_DATA) << "nothing held";
    Feed("BEGIN:VCARD\r\n");
    EXPECT_EQ(Parse(0, 1), VERSIT_PARSE_NO_DATA);
    EXPECT_EQ(Parse(2, 1), VERSIT_PARSE_NO_DATA) << "no template in slot 2";
    EXPECT_EQ(buffer_.read, 0);
    EXPECT_EQ(Parse(card.slot, 1), VERSIT_PARSE_MORE);
    // A buffer that holds bytes which have all been read is a different case: the result is
    // "more", even though the caller said that nothing follows.
    buffer_.read = buffer_.length;
    EXPECT_EQ(Parse(card.slot, 0), VERSIT_PARSE_MORE) << "everything read";
    EXPECT_EQ(buffer_.read, buffer_.length);
}

// A line is taken only when it is complete. The parser steps back to the start of a cut line, so
// the next chunk can simply be appended and the line read as a whole.
TEST_F(VersitParse, ObjectSplitInTheMiddleOfALine) {
    const Card card = MakeCard();
    Feed("BEGIN:VCARD\r\nN:Doe;Jo");
    EXPECT_EQ(Parse(card.slot, 1), VERSIT_PARSE_MORE);
    // BEGIN:VCARD is 11 bytes and its line break 2, so the cut N line starts at 13.
    EXPECT_EQ(buffer_.read, 13) << "at the start of the cut line";
    EXPECT_EQ(Raw(card.slot, card.n), "<empty>");
    Feed("hn\r\nTEL:1");
    EXPECT_EQ(Parse(card.slot, 1), VERSIT_PARSE_MORE);
    EXPECT_EQ(Raw(card.slot, card.n), "Doe;John");
    EXPECT_EQ(Rest(), "TEL:1");
    Feed("23\r\nEND:VCARD\r\nBEGIN:VCARD\r\n");
    EXPECT_EQ(Parse(card.slot, 1), VERSIT_PARSE_DONE);
    EXPECT_EQ(Rest(), "BEGIN:VCARD\r\n")
        << "after the END line";
    EXPECT_EQ(Raw(card.slot, card.tel[0]), "123");
    EXPECT_EQ(Text(card.slot, card.n), u"Doe;John");
    EXPECT_EQ(Raw(card.slot, card.begin), "VCARD");
    EXPECT_EQ(Raw(card.slot, card.end), "VCARD");
    // With the object closed, the same template can take the BEGIN:VCARD that is waiting in the
    // buffer.
    EXPECT_EQ(versit_template_get(card.slot)->begun, 0);
}

// Without a line break at its end, a line is accepted when the caller says no more data follows
// and the line is the object's END. In all other cases here the position stays at the start of
// that line.
TEST_F(VersitParse, LastLineWithoutLineBreak) {
    struct Case {
        const char* tail;
        int more;
        int result;
        std::uint16_t read_from_tail;  // read position counted from the tail's start
    } cases[] = {
        {"END:VCARD", 0, VERSIT_PARSE_DONE, 9},
        {"end:vCard", 0, VERSIT_PARSE_DONE, 9},
        {"END:VCARD\r", 0, VERSIT_PARSE_DONE, 10},  // a CR at the end gives no line end
        {"END:VCARD", 1, VERSIT_PARSE_MORE, 0},     // more may follow: wait
        {"END:VCAR", 0, VERSIT_PARSE_MORE, 0},      // data ended before the object
        {"TEL:5", 0, VERSIT_PARSE_MORE, 0},
    };
    for (const Case& c : cases) {
        versit_template_free_all();
        // Emptying the buffer by its counters keeps it initialised, so the next Feed starts at
        // offset 0.
        buffer_.read = buffer_.length = 0;
        const Card card = MakeCard();
        const std::string head = "BEGIN:VCARD\r\nN:Doe\r\n";
        Feed(head + c.tail);
        EXPECT_EQ(Parse(card.slot, c.more), c.result) << c.tail << " more " << c.more;
        // The head is 13 + 7 = 20 bytes, so a finished END:VCARD leaves the position at 29, or at
        // 30 when a CR follows it.
        EXPECT_EQ(buffer_.read, head.size() + c.read_from_tail) << c.tail;
        EXPECT_LE(buffer_.read, buffer_.length);
        if (c.result == VERSIT_PARSE_DONE) {
            EXPECT_EQ(Raw(card.slot, card.end), "VCARD") << c.tail;
            EXPECT_EQ(Text(card.slot, card.n), u"Doe") << c.tail;
        }
        versit_template_release(card.slot);
    }
}

// Numbers are placed in the order they arrive, whatever their parameters are. The sixth finds no
// free slot and is dropped without changing the result or the five values already stored.
TEST_F(VersitParse, SixNumbersFillTheFiveSlots) {
    const Card card = MakeCard();
    Feed("BEGIN:VCARD\r\nTEL:1\r\nTEL;CELL:2\r\nTEL:3\r\nTEL:4\r\nTEL;FAX:5\r\nTEL:6\r\nEND:VCARD\r\n");
    ASSERT_EQ(Parse(card.slot, 0), VERSIT_PARSE_DONE);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Raw(card.slot, card.tel[i]), std::to_string(i + 1));
    EXPECT_EQ(Params(card.slot, card.tel[0]), "<none>");
    EXPECT_EQ(Params(card.slot, card.tel[1]), ";CELL");
    EXPECT_EQ(Params(card.slot, card.tel[4]), ";FAX");
}

TEST_F(VersitParse, NestedCardIsNotCollectedAndItsEndOnlyLowersTheDepth) {
    const Card card = MakeCard();
    // The depth goes from 1 to 2 at the inner BEGIN and back to 1 at the inner END. The text stops
    // in the middle of the next line, so that the state between the two can be looked at.
    Feed("BEGIN:VCARD\r\nN:Outer\r\nAGENT:\r\nBEGIN:VCARD\r\nN:Inner\r\nTEL:999\r\nEND:VCARD\r\nTE");
    ASSERT_EQ(Parse(card.slot, 1), VERSIT_PARSE_MORE);
    const VersitTemplate* t = versit_template_get(card.slot);
    EXPECT_EQ(t->begun, 1);
    EXPECT_EQ(t->depth, 1) << "the nested END lowered the depth only";
    EXPECT_EQ(Raw(card.slot, card.n), "Outer");
    // This is the telling check: N was already filled by the outer card and would have refused the
    // inner name anyway, while the first TEL slot was still free.
    EXPECT_EQ(Raw(card.slot, card.tel[0]), "<empty>") << "the nested card's number";
    Feed("L:123\r\nEND:VCARD\r\n");
    ASSERT_EQ(Parse(card.slot, 0), VERSIT_PARSE_DONE);
    EXPECT_EQ(Raw(card.slot, card.tel[0]), "123");
    EXPECT_EQ(Raw(card.slot, card.tel[1]), "<empty>");
    EXPECT_EQ(t->begun, 0);
}

// The caller's loop for calendars: parse until an entry ends, read the slots, reset, and parse on.
// The last call returns "done" at END:VCALENDAR.
TEST_F(VersitParse, CalendarWithTwoEntries) {
    const Calendar cal = MakeCalendar();
    Feed("BEGIN:VCALENDAR\r\nVERSION:1.0\r\n"
         "BEGIN:VEVENT\r\nSUMMARY:First\r\nEND:VEVENT\r\n"
         "BEGIN:VTODO\r\nSUMMARY:Second\r\nEND:VTODO\r\n"
         "END:VCALENDAR\r\n");
    const VersitTemplate* t = versit_template_get(cal.slot);
    ASSERT_EQ(Parse(cal.slot, 0), VERSIT_PARSE_NESTED_DONE);
    EXPECT_EQ(Text(cal.slot, cal.summary), u"First");
    EXPECT_EQ(Raw(cal.slot, cal.end), "VEVENT");
    EXPECT_EQ(Raw(cal.slot, cal.begin), "VCALENDAR") << "the first BEGIN fills the slot";
    // The reset frees the slots for the next entry. Without it SUMMARY would still hold "First"
    // and the second entry's value would find no place.
    versit_template_reset(cal.slot);
    EXPECT_EQ(t->begun, 1) << "the reset keeps the calendar's nesting";
    EXPECT_EQ(t->depth, 1);

    ASSERT_EQ(Parse(cal.slot, 0), VERSIT_PARSE_NESTED_DONE);
    EXPECT_EQ(Text(cal.slot, cal.summary), u"Second");
    // The reset emptied the BEGIN slot too, so this time the entry's own BEGIN is the first to
    // fill it.
    EXPECT_EQ(Raw(cal.slot, cal.begin), "VTODO");
    EXPECT_EQ(Raw(cal.slot, cal.end), "VTODO");
    versit_template_reset(cal.slot);

    ASSERT_EQ(Parse(cal.slot, 0), VERSIT_PARSE_DONE);
    EXPECT_EQ(Raw(cal.slot, cal.end), "VCALENDAR");
    EXPECT_EQ(Raw(cal.slot, cal.summary), "<empty>");
    EXPECT_EQ(t->begun, 0);
    EXPECT_EQ(t->depth, 0);
    EXPECT_GE(buffer_.read, buffer_.length - 1) << "at or in the line break after END:VCALENDAR";
    EXPECT_LE(buffer_.read, buffer_.length);
}

// A foreign BEGIN before the object, the object's own END before its BEGIN, and a foreign END at
// depth 1 are errors. In each case the offending line has been consumed, so the caller can go on
// parsing behind it.
TEST_F(VersitParse, WrongObjects) {
    struct Case {
        const char* text;
        int result;
        const char* rest;  // the text at the read position afterwards
    } cases[] = {
        {"BEGIN:VCARD\r\nN:x\r\n", VERSIT_PARSE_WRONG_OBJECT, "N:x\r\n"},
        {"END:VCALENDAR\r\nBEGIN:VCALENDAR\r\n", VERSIT_PARSE_WRONG_OBJECT, "BEGIN:VCALENDAR\r\n"},
        {"BEGIN:VCALENDAR\r\nEND:VEVENT\r\nX:1\r\n", VERSIT_PARSE_WRONG_OBJECT, "X:1\r\n"},  // END at depth 1
        {"END:VEVENT\r\nBEGIN:vcalendar\r\nEND:VCALENDAR\r\nXY", VERSIT_PARSE_DONE, "XY"},  // other ENDs first: ignored
        {"BEGIN:VCALENDAR\r\nBEGIN:VCARD\r\nEND:VCARD\r\nXY", VERSIT_PARSE_NESTED_DONE, "XY"},  // any object nests
    };
    for (const Case& c : cases) {
        versit_template_free_all();
        buffer_.read = buffer_.length = 0;
        const Calendar cal = MakeCalendar();
        Feed(c.text);
        EXPECT_EQ(Parse(cal.slot, 1), c.result) << c.text;
        EXPECT_EQ(Rest(), c.rest) << c.text;
        versit_template_release(cal.slot);
    }
}

// Two kinds of malformed line are treated differently: one without a colon is skipped silently,
// while one with a colon but no name stops the parser with its own result.
TEST_F(VersitParse, BadAndColonlessLines) {
    const Card card = MakeCard();
    Feed("BEGIN:VCARD\r\nno colon here\r\nN:Doe\r\n:no name\r\nTEL:1\r\nEND:VCARD\r\n");
    EXPECT_EQ(Parse(card.slot, 0), VERSIT_PARSE_BAD_LINE);
    EXPECT_EQ(Rest().substr(0, 7), "TEL:1\r\n")
        << "after the bad line";
    EXPECT_EQ(Raw(card.slot, card.n), "Doe") << "the colon-less line skipped";
    // The bad line has been passed and the card is still open, so a second call with no new data
    // finishes it.
    EXPECT_EQ(Parse(card.slot, 0), VERSIT_PARSE_DONE);
    EXPECT_EQ(Raw(card.slot, card.tel[0]), "1");
}

// An empty value does not use up a slot. The first TEL line has none, so "42" and its parameters
// land in the first number slot.
TEST_F(VersitParse, EmptyValueLeavesItsSlot) {
    const Card card = MakeCard();
    Feed("BEGIN:VCARD\r\nTEL;HOME:\r\nTEL;WORK:42\r\nTEL:\r\nN:\r\nEND:VCARD\r\n");
    ASSERT_EQ(Parse(card.slot, 0), VERSIT_PARSE_DONE);
    EXPECT_EQ(Raw(card.slot, card.tel[0]), "42");
    EXPECT_EQ(Params(card.slot, card.tel[0]), ";WORK");
    EXPECT_EQ(Raw(card.slot, card.tel[1]), "<empty>");
    EXPECT_EQ(Raw(card.slot, card.n), "<empty>");
    EXPECT_EQ(Text(card.slot, card.n), u"<empty>");
    // The charset field tells the two states apart: it stays unset in a slot that was never filled
    // and becomes "none" for a value that names no charset.
    EXPECT_EQ(Prop(card.slot, card.n)->charset, VERSIT_CS_UNSET);
    EXPECT_EQ(Prop(card.slot, card.tel[0])->charset, VERSIT_CS_NONE);
}

// The maximum applies to raw bytes before unfolding and to characters after decoding. For the
// UTF-8 case, six bytes are cut to C3 84 C3 96 C3, and the lone last byte yields no character. For
// the folded case, the five bytes kept are A, B, CR, LF and the blank, which unfold to "AB".
TEST_F(VersitParse, ValuesCutToTheMaximum) {
    // NOTE keeps 5 bytes and 5 characters.
    struct Case {
        const char* line;
        const char* raw;
        std::u16string text;
    } cases[] = {
        {"NOTE:ABCD", "ABCD", u"ABCD"},
        {"NOTE:ABCDE", "ABCDE", u"ABCDE"},
        {"NOTE:ABCDEF", "ABCDE", u"ABCDE"},
        {"NOTE;CHARSET=ISO-8859-1:\xC4\xD6\xDC\xE4\xF6\xFC", "\xC4\xD6\xDC\xE4\xF6", u"\u00C4\u00D6\u00DC\u00E4\u00F6"},
        {"NOTE;CHARSET=UTF-8:\xC3\x84\xC3\x96\xC3\x9C", "\xC3\x84\xC3\x96\xC3", u"\u00C4\u00D6"},  // cut in a sequence
        {"NOTE:AB\r\n CDEF", "AB", u"AB"},  // the cut comes first: the fold's bytes count
    };
    for (const Case& c : cases) {
        versit_template_free_all();
        buffer_.read = buffer_.length = 0;
        const Card card = MakeCard(5);
        Feed(std::string("BEGIN:VCARD\r\n") + c.line + "\r\nEND:VCARD\r\n");
        ASSERT_EQ(Parse(card.slot, 0), VERSIT_PARSE_DONE) << c.line;
        EXPECT_EQ(Raw(card.slot, card.note), c.raw) << c.line;
        EXPECT_EQ(Text(card.slot, card.note), c.text) << c.line;
        versit_template_release(card.slot);
    }
}

TEST_F(VersitParse, FoldedAndEncodedValues) {
    struct Case {
        const char* lines;
        // A pointer to member names the field of Card that holds the index, because the indexes
        // themselves exist only after MakeCard has run for the case.
        std::uint16_t Card::*slot;
        std::string raw;
        const char* params;
    } cases[] = {
        {"N:Do\r\n e;Jo\r\n hn\r\n", &Card::n, "Doe;John", "<none>"},
        {"N;ENCODING=QUOTED-PRINTABLE:=41=42=\r\nC\r\n", &Card::n, "ABC", ";ENCODING=QUOTED-PRINTABLE"},
        {"N;CHARSET=ISO-8859-5;QUOTED-PRINTABLE:=B8=D2=D0=DD\r\n", &Card::n, "\xB8\xD2\xD0\xDD",
         ";CHARSET=ISO-8859-5;QUOTED-PRINTABLE"},
        {"PHOTO;ENCODING=BASE64:QUJD\r\nREVG\r\n", &Card::photo, "ABCDEF", ";ENCODING=BASE64"},
        {"PHOTO;ENCODING=b:AEFC\r\n", &Card::photo, "AEFC", ";ENCODING=b"},  // another encoding: kept
        {"PHOTO;BASE64:AEFCAA==\r\n", &Card::photo, std::string("\0AB\0", 4), ";BASE64"},
    };
    for (const Case& c : cases) {
        versit_template_free_all();
        buffer_.read = buffer_.length = 0;
        const Card card = MakeCard();
        // The TEL line behind the value shows where an encoded value ends: QUJD and REVG are
        // joined into one value although the second line has no leading blank, yet TEL:1 must
        // still be read as a property.
        Feed(std::string("BEGIN:VCARD\r\n") + c.lines + "TEL:1\r\nEND:VCARD\r\n");
        ASSERT_EQ(Parse(card.slot, 0), VERSIT_PARSE_DONE) << c.lines;
        EXPECT_EQ(Raw(card.slot, card.*c.slot), c.raw) << c.lines;
        EXPECT_EQ(Params(card.slot, card.*c.slot), c.params) << c.lines;
        EXPECT_EQ(Raw(card.slot, card.tel[0]), "1") << "the line after the value: " << c.lines;
        versit_template_release(card.slot);
    }
}

// In a VMSG template, a "=" at the end of a line continues the value even when no encoding is
// named. So "To: you" belongs to the text and must not reach the TO slot.
TEST_F(VersitParse, MessageBodyFollowsSoftBreaksWithoutEncoding) {
    const int slot = versit_template_new("VMSG", 0, 0);
    const std::uint16_t text = versit_property_add(slot, "TEXT", 60);
    const std::uint16_t to = versit_property_add(slot, "TO", 20);
    Feed("BEGIN:VMSG\r\nTEXT:Hi=\r\nTo: you\r\nEND:VMSG\r\n");
    ASSERT_EQ(Parse(slot, 0), VERSIT_PARSE_DONE);
    EXPECT_EQ(Raw(slot, to), "<empty>") << "the body's second line read as a property";
    // Looks for the second line inside the body without fixing how the two lines are joined.
    EXPECT_NE(Raw(slot, text).find("To: you"), std::string::npos) << Raw(slot, text);
    versit_template_release(slot);

    // The same text in a template of another name: two properties.
    versit_template_free_all();
    const int other = versit_template_new("VMSH", 0, 0);
    versit_property_add(other, "TEXT", 60);
    const std::uint16_t to2 = versit_property_add(other, "TO", 20);
    buffer_.read = buffer_.length = 0;
    Feed("BEGIN:VMSH\r\nTEXT:Hi=\r\nTo: you\r\nEND:VMSH\r\n");
    ASSERT_EQ(Parse(other, 0), VERSIT_PARSE_DONE);
    // In the other template the "=" is an ordinary last character, so TO is filled. The blank
    // after the colon is part of the value.
    EXPECT_EQ(Raw(other, to2), " you");
}

// Moves the cut through all positions, including inside a line break, a soft break and a BASE64
// line. A parser that took a value before seeing whether it continues would fail at some length.
TEST_F(VersitParse, ChunksOfEveryLength) {
    // The same card cut into chunks of n bytes for every n: the same values
    // and exactly one result 5, at the end.
    const std::string card_text =
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1:D\xF6" "e;John\r\n"
        "TEL;CELL:+4912345\r\nNOTE;ENCODING=QUOTED-PRINTABLE:a=\r\nb\r\n"
        "PHOTO;ENCODING=BASE64:QUJD\r\nREVG\r\nEND:VCARD\r\n";
    for (std::size_t n = 1; n <= card_text.size(); ++n) {
        versit_template_free_all();
        buffer_.read = buffer_.length = 0;
        const Card card = MakeCard();
        int done = 0;
        for (std::size_t at = 0; at < card_text.size(); at += n) {
            Feed(card_text.substr(at, n));
            // The "more" flag is 1 for all chunks except the last. With n equal to the text's size
            // there is a single call, with 0.
            const int r = Parse(card.slot, at + n < card_text.size() ? 1 : 0);
            ASSERT_TRUE(r == VERSIT_PARSE_MORE || r == VERSIT_PARSE_DONE) << "chunk " << n << " at " << at << ": " << r;
            done += r == VERSIT_PARSE_DONE;
        }
        EXPECT_EQ(done, 1) << "chunk " << n;
        // The literal is split after \xF6 because a hex escape takes all hex digits that follow,
        // and the "e" would become part of it.
        EXPECT_EQ(Raw(card.slot, card.n), "D\xF6" "e;John") << "chunk " << n;
        EXPECT_EQ(Text(card.slot, card.n), u"D\u00F6e;John") << "chunk " << n;
        EXPECT_EQ(Raw(card.slot, card.tel[0]), "+4912345") << "chunk " << n;
        EXPECT_EQ(Raw(card.slot, card.note), "ab") << "chunk " << n;
        EXPECT_EQ(Raw(card.slot, card.photo), "ABCDEF") << "chunk " << n;
        versit_template_release(card.slot);
    }
}

}  // namespace

}  // namespace versit_parse_test
