// The editor's text model and the message text store without a running
// phone: notifications of length changes, the warning limit, cursor wrap,
// transfer objects, the billed size of short-message texts and the
// character classifiers.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "os_mem.h"
#include "panel.h"
#include "text_store_sms.h"
#include "wgt_dto.h"
#include "wgt_editor.h"

namespace text_model_test {

namespace {

// The editor's owner: answers attributes from a table and keeps the
// notifications.
struct Owner {
    // Filled in by Make, because the owner is a plain member of the fixture and is not created
    // through ooc_new.
    const OocClass* cls;
    std::map<std::uint16_t, std::uint32_t>* attributes;
    std::vector<UI_EVENT_REC>* seen;
};
// Answers from the table of the current test; an id that isn't in it gives ATTR_MISSING, not 0, so
// that a stored 0 remains a real value.
OocWord OwnerAttribute(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* owner = static_cast<Owner*>(o);
    const auto it = owner->attributes->find(static_cast<std::uint16_t>(a1));
    return it == owner->attributes->end() ? ATTR_MISSING : it->second;
}
OocWord OwnerEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // The record is copied, so it can be read after the send has returned. An object whose address
    // is in its words is not copied with it.
    static_cast<Owner*>(o)->seen->push_back(*reinterpret_cast<const UI_EVENT_REC*>(a1));
    return 0;
}
const OocEvent kOwnerEvents[] = {{WGT_GET_ATTRIBUTE, OwnerAttribute}, {PANEL_HANDLE_EVENT, OwnerEvent}, {0, nullptr}};
const OocClass Owner_Class = {&Owner_Class, &Object_Class, kOwnerEvents, 2, sizeof(Owner), "Owner"};

// Widens byte by byte, so it suits ASCII text only.
std::u16string U(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

class Editor : public ::testing::Test {
protected:
    // Builds an editor as a panel would, from a child entry, but with owner_ as its parent. It
    // overwrites w_ without deleting the old editor, so a test that calls it in a loop has to
    // delete the editor and null w_ first. Records in seen_ are kept across calls.
    void Make(std::int16_t maximum, std::map<std::uint16_t, std::uint32_t> attributes = {}) {
        attributes_ = std::move(attributes);
        owner_ = Owner{&Owner_Class, &attributes_, &seen_};
        // The maximum travels as a number in the entry's pointer field; it is not the address of
        // an attribute list.
        const PANEL_CHILD_ENTRY entry{7, 0, &VEWidget_Class.base, 3, 0,
                                      reinterpret_cast<const AttrWord*>(static_cast<std::uintptr_t>(maximum)),
                                      nullptr, 0};
        w_ = static_cast<VEWidget*>(ooc_new(&VEWidget_Class.base, nullptr, ooc_ptr(&entry), 0));
        // The parent has to be set before VE_LOAD_ATTRIBUTES, since the owner is the one that
        // answers the attribute requests. With an empty table nothing is loaded and the entry's
        // maximum stays.
        w_->core.parent = &owner_;
        if (!attributes_.empty()) ooc_send0(w_, VE_LOAD_ATTRIBUTES);
    }
    void TearDown() override {
        // Deletes the editor of a test that ended early on a failed ASSERT; tests that delete
        // their own leave null here.
        if (w_) ooc_send0(w_, OOC_DELETE);
    }
    std::uint8_t Type(char16_t ch) {
        const txl_char c = ch;
        return static_cast<std::uint8_t>(ooc_send2(w_, VE_EDIT, VE_OP_INSERT, ooc_ptr(&c)));
    }
    void TypeAll(const std::u16string& s) {
        for (char16_t c : s) Type(c);
    }
    std::uint8_t Delete() { return static_cast<std::uint8_t>(ooc_send2(w_, VE_EDIT, VE_OP_DELETE, 0)); }
    std::u16string Text() {
        return std::u16string(reinterpret_cast<const char16_t*>(ooc_send0(w_, VE_GET_TEXT)));
    }
    std::uint16_t Cursor() {
        std::uint16_t p = 0;
        ooc_send2(w_, VE_MOVE_CURSOR, VE_OP_READ, ooc_ptr(&p));
        return p;
    }
    // Empties the list as it reads it, so each comparison covers only what was sent since the
    // previous call.
    std::vector<std::uint16_t> Taken() {
        std::vector<std::uint16_t> codes;
        for (const auto& r : seen_) codes.push_back(r.code);
        seen_.clear();
        return codes;
    }

    std::map<std::uint16_t, std::uint32_t> attributes_;
    std::vector<UI_EVENT_REC> seen_;
    Owner owner_{};
    VEWidget* w_ = nullptr;
};

using Codes = std::vector<std::uint16_t>;

TEST_F(Editor, NotificationsOfTheLengthAndTheWarningLimit) {
    struct Step {
        char16_t type;  // 0: delete
        std::uint8_t result;
        Codes codes;
    };
    struct Case {
        const char* name;
        std::int16_t maximum;
        std::uint16_t limit;
        bool quiet;
        std::vector<Step> steps;
    };
    // With warning limit 2, growing to 2 characters gives 41 and to 3 gives 40; the fourth gives
    // nothing. On the way down, 3 to 2 gives 42, 2 to 1 gives 39, and the last deletion gives 48.
    // The third case shows that the quiet flag drops codes 43 to 48 but keeps 39 to 42, while the
    // results of the edits stay the same.
    const Case cases[] = {
        {"maximum 3", 3, 0, false,
         {{'a', TXL_DONE_FIRST, {44}}, {'b', TXL_DONE, {}}, {'c', TXL_DONE_FULL, {46}},
          {'d', TXL_REFUSED, {45}}, {0, TXL_NOT_FULL, {47}}, {0, TXL_DONE, {}}, {0, TXL_EMPTIED, {48}},
          {0, TXL_EMPTY, {43}}}},
        {"warning limit 2", 10, 2, false,
         {{'a', TXL_DONE_FIRST, {44}}, {'b', TXL_DONE, {41}}, {'c', TXL_DONE, {40}}, {'d', TXL_DONE, {}},
          {0, TXL_DONE, {}}, {0, TXL_DONE, {42}}, {0, TXL_DONE, {39}}, {0, TXL_EMPTIED, {48}}}},
        {"notifications off keep the limit ones", 3, 2, true,
         {{'a', TXL_DONE_FIRST, {}}, {'b', TXL_DONE, {41}}, {'c', TXL_DONE_FULL, {40}}, {'d', TXL_REFUSED, {}},
          {0, TXL_NOT_FULL, {42}}, {0, TXL_DONE, {39}}, {0, TXL_EMPTIED, {}}, {0, TXL_EMPTY, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.maximum);
        // The 0 as second value leaves the maximum from Make as it is.
        ooc_send2(w_, VE_SET_LIMITS, c.limit, 0);
        if (c.quiet) ooc_send1(w_, VE_FLAGS, 8);
        int i = 0;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(i++);
            // A refused or empty edit is checked like the others: its result tells the caller, its
            // code tells the owner.
            EXPECT_EQ(s.type ? Type(s.type) : Delete(), s.result);
            EXPECT_EQ(Taken(), s.codes);
        }
        EXPECT_EQ(w_->length, 0);
        ooc_send0(w_, OOC_DELETE);
        w_ = nullptr;
    }
}

TEST_F(Editor, ClearSetTextAndSizeWords) {
    Make(5);
    ooc_send2(w_, VE_SET_LIMITS, 3, 0);
    TypeAll(u"abcd");
    Taken();
    ooc_send0(w_, VE_CLEAR);
    // At or above the limit, a clear reports falling below it.
    EXPECT_EQ(Taken(), (Codes{39, 48}));
    EXPECT_EQ(Text(), u"");
    // The 11 characters are cut to the maximum of 5, and the flag puts the cursor before the first
    // one instead of after the text.
    ooc_send2(w_, VE_SET_TEXT, ooc_ptr(u"hello world"), VE_SET_TEXT_CURSOR_START);
    EXPECT_EQ(Text(), u"hello");
    EXPECT_EQ(Cursor(), 0);
    // Maximum in the high half, length in the low half, both 5 here.
    EXPECT_EQ(ooc_send0(w_, VE_SIZE), 5u << 16 | 5u);
    std::uint32_t record[2] = {};
    // With an address the report is written into the two words there; with 0, as further down, it
    // goes to the owner as a notification.
    ooc_send1(w_, VE_REPORT_CURSOR, ooc_ptr(record));
    EXPECT_EQ(record[0], 5u << 16 | 5u);
    EXPECT_EQ(record[1] & 0xFFFF, 5u);
    Taken();
    ooc_send1(w_, VE_REPORT_CURSOR, 0);
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].code, VE_NOTE_CURSOR);
    EXPECT_EQ(seen_[0].kind, 7);
    // The maximum changes only while the text is empty.
    ooc_send2(w_, VE_SET_LIMITS, 0, 9);
    EXPECT_EQ(w_->maximum, 5);
    ooc_send0(w_, VE_CLEAR);
    ooc_send2(w_, VE_SET_LIMITS, 0, 9);
    EXPECT_EQ(w_->maximum, 9);
    ooc_send0(w_, VE_SUBMIT);
}

TEST_F(Editor, CursorStepsWithAndWithoutWrap) {
    struct Case {
        const char* name;
        bool wrap;
        std::uint16_t from;
        std::uint8_t op;
        std::uint8_t result;
        std::uint16_t to;
        OocWord count = 1;
    };
    // With "abc" the cursor has four places, 0 to 3, and 3 lies after the last character. Two
    // steps back from 1 go to 0 and then wrap to 3, so the result is TXL_AT_END and not
    // TXL_AT_START: it describes where the cursor stops.
    const Case cases[] = {
        {"back at the start stays", false, 0, VE_OP_BACK, TXL_NO_PREVIOUS, 0},
        {"forward at the end stays", false, 3, VE_OP_FORWARD, TXL_NO_NEXT, 3},
        {"forward at the end wraps to the start", true, 3, VE_OP_FORWARD, TXL_AT_START, 0},
        {"back at the start wraps to the end", true, 0, VE_OP_BACK, TXL_AT_END, 3},
        {"back two steps over the start wraps after the last character", true, 1, VE_OP_BACK, TXL_AT_END, 3, 2},
        {"back inside", true, 2, VE_OP_BACK, TXL_DONE, 1},
        {"to the end, after the last character", false, 0, VE_OP_END, TXL_AT_END, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(10);
        TypeAll(u"abc");
        ooc_send1(w_, VE_MOVE_CURSOR, c.wrap ? VE_OP_WRAP_ON : VE_OP_WRAP_OFF);
        // Typing left the cursor at 3, so the start of the case has to be set explicitly, after
        // the wrap mode.
        ooc_send2(w_, VE_MOVE_CURSOR, VE_OP_SET, c.from);
        EXPECT_EQ(ooc_send2(w_, VE_MOVE_CURSOR, c.op, c.count), c.result);
        EXPECT_EQ(Cursor(), c.to);
        ooc_send0(w_, OOC_DELETE);
        w_ = nullptr;
    }
}

TEST_F(Editor, CutCopyAndPasteGoThroughTextObjects) {
    Make(6);
    TypeAll(u"abcdef");
    // The mark at 1 and the cursor at 4 enclose the characters 1, 2 and 3, "bcd"; the character at
    // the cursor is not part of the range.
    ooc_send2(w_, VE_MOVE_CURSOR, VE_OP_SET, 1);
    ooc_send1(w_, VE_MARK, VE_OP_MARK_AT_CURSOR);
    ooc_send2(w_, VE_MOVE_CURSOR, VE_OP_SET, 4);
    Taken();
    ooc_send2(w_, VE_EXCHANGE, VE_COPY, 0);
    ASSERT_EQ(seen_.size(), 1u);
    ASSERT_EQ(seen_[0].code, VE_NOTE_TRANSFER);
    // The notification's first word is the address of the new object. The test now holds it and
    // gives it up by pasting it.
    auto* copy = reinterpret_cast<DTOText*>(seen_[0].a);
    EXPECT_EQ(copy->base.type, 1);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(copy->base.data)), u"bcd");
    EXPECT_EQ(Text(), u"abcdef");
    seen_.clear();
    // Paste into a full text inserts nothing and releases the object.
    ooc_send2(w_, VE_EXCHANGE, VE_PASTE, ooc_ptr(copy));
    EXPECT_EQ(Text(), u"abcdef");
    // Cut removes the range; paste of a longer text stops when full.
    ooc_send2(w_, VE_MOVE_CURSOR, VE_OP_SET, 5);
    // Mark 1 and cursor 5 enclose "bcde", which leaves "af" with the cursor between the two
    // letters.
    ooc_send2(w_, VE_MARK, VE_OP_SET, 1);
    ooc_send2(w_, VE_EXCHANGE, VE_CUT, 0);
    EXPECT_EQ(Text(), u"af");
    EXPECT_EQ(w_->length, 2);
    ASSERT_FALSE(seen_.empty());
    // The last record is taken because the cut may notify the owner of other things before it.
    EXPECT_EQ(seen_.back().code, VE_NOTE_TRANSFER);
    auto* cut = reinterpret_cast<void*>(seen_.back().a);
    // The paste below releases the cut object, so the clone has to be made before it to have
    // something for the second paste.
    auto* first = reinterpret_cast<void*>(ooc_send0(cut, DTO_CLONE));
    ooc_send2(w_, VE_EXCHANGE, VE_PASTE, ooc_ptr(cut));
    EXPECT_EQ(Text(), u"abcdef");
    // The text is full again with 6 characters, so this paste changes nothing and only uses up the
    // clone.
    ooc_send2(w_, VE_EXCHANGE, VE_PASTE, ooc_ptr(first));
    EXPECT_EQ(Text(), u"abcdef");
    EXPECT_EQ(w_->length, 6);
    // No mark: copy makes nothing.
    seen_.clear();
    ooc_send1(w_, VE_MARK, VE_OP_MARK_CLEAR);
    ooc_send2(w_, VE_EXCHANGE, VE_COPY, 0);
    EXPECT_TRUE(seen_.empty());
}

TEST_F(Editor, LoadsItsOwnersAttributes) {
    Make(4, {{ATTR_EDIT_MAXIMUM, 160}, {ATTR_EDIT_STORE, 2}, {ATTR_EDIT_HISTORY, 4}, {ATTR_EDIT_MODE, 2}});
    // The attribute's 160 replaces the 4 given in the entry.
    EXPECT_EQ(w_->maximum, 160);
    EXPECT_EQ(w_->buffer->ops, &SmsTextStore_class);
    EXPECT_EQ(ooc_send1(w_, VE_FLAGS, 4), 2u);
    ASSERT_NE(w_->history, nullptr);
    EXPECT_EQ(w_->history[0], 4);
    TypeAll(u"a{");
    // The message store's size word counts the extension character twice.
    EXPECT_EQ(ooc_send0(w_, VE_SIZE), 160u << 16 | 3u);
    Taken();
    ooc_send0(w_, VE_REPORT_HISTORY);
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].code, VE_NOTE_HISTORY);
    EXPECT_EQ(seen_[0].a, 0u);
}

// A word pattern: the previous character no letter and the current one a
// letter, then up to 159 letters.
std::vector<std::uint8_t> WordPattern() {
    std::vector<std::uint8_t> p = {0, 1, 0, 0};
    // Appends one entry of four bytes: two single bytes, then the 16-bit value with its low byte
    // first, so 0x1020 is stored as 0x20, 0x10. In a group entry that value is the number of
    // matches.
    auto entry = [&](std::uint8_t a, std::uint8_t b, std::uint16_t mask) {
        p.push_back(a);
        p.push_back(b);
        p.push_back(static_cast<std::uint8_t>(mask & 0xFF));
        p.push_back(static_cast<std::uint8_t>(mask >> 8));
    };
    entry(16, 1, 1);           // group: one match
    entry(8, 4, 1);            // previous class == 1 (no letter)
    entry(9, 0, 0x1020);       // current class == 0x1020 AND ... (a letter's class holds both bits)
    entry(4, 1, 0);
    entry(16, 0, 159);         // group: up to 159 letters
    entry(9, 9, 0x1020);       // both bits set in the current character's class
    entry(4, 1, 0);
    entry(16, 0, 0);           // end
    return p;
}

TEST_F(Editor, PatternSelectsAWordAndNeverReadsPastTheText) {
    struct Case {
        const char* text;
        std::uint16_t cursor;
        std::uint8_t op;
        std::uint8_t result;
        const char16_t* selected;
    };
    // The cursor may be inside the word: at 4 in "ab cd" it is between c and d, and the whole "cd"
    // is selected. A word at the very start matches too, though no character precedes it. Digits
    // are no letters, so "12 3" gives nothing, and the empty text must end the search at once.
    const Case cases[] = {
        {"ab cd", 4, VE_OP_MATCH_ONCE, TXL_DONE, u"cd"},
        {"ab cd", 1, VE_OP_MATCH_ONCE, TXL_DONE, u"ab"},
        {"ab, cd", 3, VE_OP_MATCH_FORWARD, TXL_DONE, u"cd"},
        {"ab ", 3, VE_OP_MATCH_BACK, TXL_DONE, u"ab"},
        {"12 3", 4, VE_OP_MATCH_BACK, TXL_NOTHING, nullptr},
        {"", 0, VE_OP_MATCH_FORWARD, TXL_NOTHING, nullptr},
    };
    const std::vector<std::uint8_t> pattern = WordPattern();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Make(20);
        TypeAll(U(c.text));
        ooc_send2(w_, VE_MOVE_CURSOR, VE_OP_SET, c.cursor);
        EXPECT_EQ(ooc_send2(w_, VE_MARK, c.op, ooc_ptr(pattern.data())), c.result);
        std::uint16_t room = 0;
        if (c.selected) {
            // The length is asked for first to size the buffer, 2 for "cd"; the copy then gets the
            // buffer's size through the same variable.
            EXPECT_EQ(ooc_send(w_, VE_TEXT, VE_OP_RANGE_LENGTH, 0, ooc_ptr(&room)), TXL_DONE);
            std::u16string out(room, u'\0');
            room = static_cast<std::uint16_t>(out.size());
            ooc_send(w_, VE_TEXT, VE_OP_COPY_RANGE, ooc_ptr(out.data()), ooc_ptr(&room));
            EXPECT_EQ(out, c.selected);
        } else {
            // A search without a match must leave the cursor where it was.
            EXPECT_EQ(Cursor(), c.cursor);
        }
        ooc_send0(w_, OOC_DELETE);
        w_ = nullptr;
    }
}

// ---- The message text store ----

std::uint32_t Billed(txl_source* s) { return s->ops->size(s); }
std::uint8_t Add(txl_source* s, txl_char ch) { return s->ops->insert_advance(s, ch); }
// Results are ignored, so a character the store refuses would go unnoticed; the counts have to fit
// the capacity.
void Fill(txl_source* s, int n, txl_char ch) {
    for (int i = 0; i < n; ++i) Add(s, ch);
}

TEST(MessageTextStore, BillsLikeAShortMessage) {
    struct Case {
        const char* name;
        std::int32_t capacity;
        int plain;
        int extension;
        int wide;
        txl_char add;         // 0: nothing added
        std::uint8_t result;
        std::uint16_t billed_capacity;
        std::uint16_t billed_length;
    };
    // An extension character is billed as two: 150 + 5 * 2 = 160 is full, and 159 + 2 would be
    // 161, so '{' is refused while 'x' still fits. One wide character lowers the capacity and
    // makes extension characters count once: 20 + 3 + 1 + 1 = 25. With 75 plain characters the
    // first wide one is still accepted, giving 76 billed against a capacity of 70. A capacity of 1
    // is raised to 3.
    const Case cases[] = {
        {"150 plain and 5 extension fill 160", 160, 150, 5, 0, 'x', TXL_REFUSED, 160, 160},
        {"159 billed refuse an extension character", 160, 159, 0, 0, '{', TXL_REFUSED, 160, 159},
        {"159 billed take a plain one", 160, 159, 0, 0, 'x', TXL_DONE_FULL, 160, 160},
        {"one Cyrillic character", 160, 20, 0, 0, 0x0416, TXL_DONE, 70, 21},
        {"extension characters count once in wide mode", 160, 20, 3, 1, '[', TXL_DONE, 70, 25},
        {"capacity 306 in wide mode", 306, 0, 0, 1, 0, 0, 134, 1},
        {"capacity 200 in wide mode", 200, 0, 0, 1, 0, 0, 87, 1},
        {"a first wide character past the new capacity stays", 160, 75, 0, 0, 0x05D0, TXL_DONE_FULL, 70, 76},
        {"capacity below 3", 1, 0, 0, 0, 'a', TXL_DONE_FIRST, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        txl_source* s = SmsTextStore_Create(c.capacity);
        Fill(s, c.plain, 'a');
        Fill(s, c.extension, '}');
        // The wide characters go in last, so the extension characters before them were first
        // billed as two and have to be counted anew.
        Fill(s, c.wide, 0x0E01);
        if (c.add) EXPECT_EQ(Add(s, c.add), c.result);
        EXPECT_EQ(Billed(s) >> 16, c.billed_capacity);
        EXPECT_EQ(Billed(s) & 0xFFFF, c.billed_length);
        txl_source_destroy(s);
    }
}

TEST(MessageTextStore, DeleteReplaceAndResetKeepTheCounters) {
    txl_source* s = SmsTextStore_Create(10);
    // 8 plain characters and one extension character bill 8 + 2 = 10, which fills the store
    // exactly.
    Fill(s, 8, 'a');
    Fill(s, 1, '|');
    EXPECT_EQ(Billed(s), 10u << 16 | 10u);
    // Replacing a plain character by an extension character in a full store
    // is done; the billed length passes the capacity.
    std::uint16_t p = 3;
    s->ops->position(s, TXL_SRC_POS_SET, &p);
    // Results below TXL_NOTHING mean the edit was done. Seven plain and two extension characters
    // now bill 7 + 4 = 11.
    EXPECT_LT(s->ops->replace(s, '~'), TXL_NOTHING);
    EXPECT_EQ(Billed(s), 10u << 16 | 11u);
    EXPECT_EQ(reinterpret_cast<SmsTextStore*>(s)->extension, 2);
    // Deleting the extension character at the position gives its count back.
    EXPECT_LT(s->ops->remove(s), TXL_NOTHING);
    // The position is still 3, so the '~' just put there is the one removed: 7 + 2 = 9.
    EXPECT_EQ(reinterpret_cast<SmsTextStore*>(s)->extension, 1);
    EXPECT_EQ(Billed(s), 10u << 16 | 9u);
    // The first clear reports that it emptied the text, the second that there was nothing to
    // clear; the capacity survives both.
    EXPECT_EQ(s->ops->control(s, TXL_SRC_CONTROL_CLEAR, 0), TXL_EMPTIED);
    EXPECT_EQ(Billed(s), 10u << 16);
    EXPECT_EQ(reinterpret_cast<SmsTextStore*>(s)->extension, 0);
    EXPECT_EQ(s->ops->control(s, TXL_SRC_CONTROL_CLEAR, 0), TXL_EMPTY);
    txl_source_destroy(s);
}

TEST(TextClassifiers, ClassesOfPropertyFlags) {
    struct Case {
        int index;
        std::uint32_t flags;
        std::uint32_t expected;
    };
    // A classifier keeps only the flags it knows and gives 1 when the combination it needs is
    // incomplete: index 1 passes 0x1020 but turns 0x1000 alone into 1. Index 0 drops 0x20000 from
    // 0x21020. Index 4 is the exception that keeps 0x10000 beside the 1.
    const Case cases[] = {
        {4, 0x10000, 0x10001}, {4, 0x10020, 0x10020}, {5, 0x20020, 0x20020}, {5, 0x20, 1},
        {1, 0x1020, 0x1020},   {1, 0x1000, 1},        {2, 0x40, 0x40},       {2, 0x20, 1},
        {3, 0x8020, 0x8020},   {6, 0x4020, 0x4020},   {0, 0x21020, 0x1020},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_class_of_flags(c.index, c.flags), c.expected) << c.index;
    }
    // Goes over the whole table, so a classifier added to it must also give 1 for character 0.
    for (int i = 0; i < kTextClassifierCount; ++i) {
        EXPECT_EQ(text_classifiers[i](nullptr, 0), 1u) << i;
    }
    // WordPattern relies on these two values: it looks for 0x1020 to find a letter and for 1 to
    // find what precedes a word.
    EXPECT_EQ(text_classifiers[1](nullptr, 'a'), 0x1020u);
    EXPECT_EQ(text_classifiers[1](nullptr, '1'), 1u);
}

}  // namespace

}  // namespace text_model_test
