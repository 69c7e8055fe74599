// The edit box: its notifications as text is typed, refused and deleted,
// the limit, the clear key, replacing keys, set text, hidden and masked
// drawing, and cursor cycling; the owner records the notifications and a
// drawing object records the strings drawn.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cm_timer.h"
#include "im_abstr.h"
#include "im_fixture.h"
#include "outdev.h"
#include "panel.h"
#include "wgt_editbox.h"

namespace editbox_test {

namespace {

// One text drawing as the recorder saw it. The string is copied, so a later change of the box's
// text does not alter a drawing already recorded.
struct Drawn {
    std::u16string text;
    std::uint8_t cursor_shown;
    std::uint32_t layout_mode;
};
// A global, because the event handler is a plain function without access to the fixture; SetUp and
// Paint empty it.
std::vector<Drawn> g_drawn;

// a1 carries the address of the string and a3 that of its style. A null string is recorded as an
// empty one, while the style is read directly and has to be there.
OocWord RecordText(void*, std::uint16_t, OocWord a1, OocWord, OocWord a3) {
    const auto* s = reinterpret_cast<const char16_t*>(a1);
    const auto* style = reinterpret_cast<const OUTDEV_TEXT_STYLE*>(a3);
    g_drawn.push_back({s ? std::u16string(s) : u"", style->cursor_shown, style->layout_mode});
    return 0;
}
const OocEvent kRecorderEvents[] = {{OUTDEV_TEXT, RecordText}, {0, nullptr}};
// The count 1 leaves out the closing {0, nullptr} row. The instance size is that of OutDev, so the
// fixture can use a plain OutDev member as the instance.
const OocClass Recorder_Class = {&Recorder_Class, &Object_Class, kRecorderEvents, 1, sizeof(OutDev), "Recorder"};

// A test calls Make before it uses Key, Text or Paint, since box_ is null until then.
class EditBox : public ::testing::Test {
public:
    void SetUp() override {
        im_test::UseTaskTimers();
        owner_ = im_test::NewOwner(1, &attributes_, &seen_, &events_);
        // The current drawing object is global. It is kept here and put back in TearDown, or later
        // drawing would go to a recorder that ended with its fixture.
        saved_ = OutDev_get();
        // The recorder is a plain member and not made with ooc_new, so its class pointer is set by
        // hand.
        recorder_.cls = &Recorder_Class;
        OutDev_set(&recorder_);
        g_drawn.clear();
    }
    void TearDown() override {
        // The box goes before the owner, because its parent pointer leads there.
        if (box_) ooc_send0(box_, OOC_DELETE);
        ooc_send0(owner_, OOC_DELETE);
        OutDev_set(saved_);
    }
    void Make(std::uint16_t maximum) {
        if (box_) ooc_send0(box_, OOC_DELETE);
        const PANEL_CHILD_ENTRY e = editbox_entry(7, 3, maximum, 0);
        box_ = static_cast<EditBoxWidget*>(ooc_new(&EditBoxWidget_Class.base, nullptr, ooc_ptr(&e), 0));
        box_->core.parent = owner_;
        // Drops whatever the creation reported, so that the next Notes holds the test's own
        // notifications.
        seen_.clear();
    }
    OocWord Key(std::uint16_t code, std::uint8_t type, std::uint8_t replace = 0) {
        const IM_KEY_RECORD r{replace, 0, code};
        return ooc_send(box_, WGT_KEY, ooc_ptr(&r), 0, type);
    }
    // Reading empties the record: a second call returns just the codes that came after the first
    // one, in the order of arrival.
    std::vector<std::uint16_t> Notes() {
        std::vector<std::uint16_t> codes;
        for (const auto& r : seen_) codes.push_back(r.code);
        seen_.clear();
        return codes;
    }
    std::u16string Text() const { return std::u16string(reinterpret_cast<const char16_t*>(box_->text)); }
    // Returns the last string drawn by one draw event. If nothing was drawn the result is an empty
    // text with both style fields 0.
    Drawn Paint() {
        g_drawn.clear();
        const WIDGET_RECT rect{0, 0, 100, 14};
        ooc_send1(box_, WGT_DRAW, ooc_ptr(&rect));
        return g_drawn.empty() ? Drawn{} : g_drawn.back();
    }

    // The owner gets the addresses of these three records, so they have to live until TearDown has
    // deleted it.
    std::map<std::uint16_t, std::uint32_t> attributes_;
    std::vector<UI_EVENT_REC> seen_;
    std::vector<std::pair<std::uint16_t, OocWord>> events_;
    im_test::TestOwner* owner_ = nullptr;
    EditBoxWidget* box_ = nullptr;
    OutDev* saved_ = nullptr;
    OutDev recorder_{};
};

using Codes = std::vector<std::uint16_t>;

TEST_F(EditBox, EdgeCases) {
    struct Step {
        const char* name;
        std::function<void(EditBox&)> act;
        Codes notes;
        std::u16string text;
    };
    // Builds a step's action. The arguments are captured by value, because the action runs later,
    // when this call is long over.
    auto key = [](std::uint16_t c, std::uint8_t type = KEY_EV_PRESS, std::uint8_t replace = 0) {
        return [=](EditBox& t) { t.Key(c, type, replace); };
    };
    // The steps of a table share one box, so each starts from the text and cursor that the step
    // before it left.
    struct Table {
        const char* name;
        std::uint16_t maximum;
        std::vector<Step> steps;
    };
    // Code 6 comes with each change of the text, 44 when it stops being empty, 48 when it becomes
    // empty, 46 when it reaches the maximum and 47 when it drops below it; 45 reports a refused
    // character and 43 a deletion on an empty text. Code 46 follows the maximum and not the limit:
    // with limit 2 and maximum 3, the second character gives just 6. A replacing key on "q"
    // deletes and then inserts, hence 6, 48, 6, 44.
    const Table tables[] = {
        {"maximum 3",
         3,
         {{"first character", key('a'), {6, 44}, u"a"},
          {"second", key('b'), {6}, u"ab"},
          {"third fills it", key('c'), {6, 46}, u"abc"},
          {"a fourth is refused", key('d'), {45}, u"abc"},
          {"a deletion makes it not full", key(EDITBOX_CLEAR_KEY), {6, 47}, u"ab"}}},
        {"limit 2",
         3,
         {{"limit 2", [](EditBox& t) { EXPECT_EQ(ooc_send1(t.box_, EDITBOX_SET_LIMIT, 2), 2u); }, {}, u""},
          {"a", key('a'), {6, 44}, u"a"},
          {"b", key('b'), {6}, u"ab"},
          {"the third is refused", key('c'), {45}, u"ab"},
          {"limit 0 gives the maximum back", [](EditBox& t) { EXPECT_EQ(ooc_send1(t.box_, EDITBOX_SET_LIMIT, 0), 3u); }, {}, u"ab"},
          {"now it fits", key('c'), {6, 46}, u"abc"}}},
        {"the clear key",
         5,
         {{"text", [](EditBox& t) { ooc_send1(t.box_, EDITBOX_SET_TEXT, ooc_ptr(u"xyz")); }, {6, 44}, u"xyz"},
          {"cursor to 0", [](EditBox& t) { EXPECT_EQ(ooc_send1(t.box_, EDITBOX_SET_CURSOR, 0), 1u); }, {}, u"xyz"},
          {"a press at 0 deletes nothing", key(EDITBOX_CLEAR_KEY), {}, u"xyz"},
          {"the long press clears it all", key(EDITBOX_CLEAR_KEY, KEY_EV_LONG), {6, 48}, u""},
          {"on an empty text", key(EDITBOX_CLEAR_KEY), {43}, u""}}},
        {"the replace flag on an empty text",
         5,
         {{"deletion on empty, then the insertion", key('q', KEY_EV_PRESS, 1), {43, 6, 44}, u"q"},
          {"a replacing key", key('r', KEY_EV_PRESS, 1), {6, 48, 6, 44}, u"r"}}},
        {"set text longer than the maximum",
         4,
         {{"cut", [](EditBox& t) { ooc_send1(t.box_, EDITBOX_SET_TEXT, ooc_ptr(u"abcdefgh")); }, {6, 44, 46}, u"abcd"},
          {"cursor at the end", [](EditBox& t) { EXPECT_EQ(ooc_send0(t.box_, EDITBOX_GET_CURSOR), 4u); }, {}, u"abcd"},
          {"a cursor beyond the end is ignored", [](EditBox& t) { EXPECT_EQ(ooc_send1(t.box_, EDITBOX_SET_CURSOR, 9), 0u); }, {}, u"abcd"}}},
        {"releases and other keys' events",
         4,
         {{"a release", key('a', KEY_EV_RELEASE), {}, u""},
          {"another key's event", key(0x0400 | 'a'), {}, u""},
          {"a control code", key(0x10), {}, u""}}},
    };
    for (const Table& table : tables) {
        SCOPED_TRACE(table.name);
        Make(table.maximum);
        for (const Step& s : table.steps) {
            SCOPED_TRACE(s.name);
            s.act(*this);
            // The exact sequence is compared, and reading it clears the record for the next step.
            EXPECT_EQ(Notes(), s.notes);
            EXPECT_EQ(Text(), s.text);
        }
    }
}

TEST_F(EditBox, HiddenAndMaskedDrawing) {
    Make(20);
    ooc_send1(box_, EDITBOX_SET_TEXT, ooc_ptr(u"abcdefghijkl"));
    ooc_send0(box_, EDITBOX_HIDDEN_ON);
    Drawn d = Paint();
    // Twelve letters are drawn as ten asterisks, so the hidden drawing does not give the length
    // away.
    EXPECT_EQ(d.text, u"**********");
    EXPECT_EQ(d.cursor_shown, 0);
    // The cursor is switched off for the drawing alone; the box's own style keeps it on.
    EXPECT_EQ(box_->style.cursor_shown, 1);
    // Masked: the last typed character in clear, then none after a move.
    Make(20);
    ooc_send0(box_, EDITBOX_MASKED_ON);
    Key('a', KEY_EV_PRESS);
    Key('b', KEY_EV_PRESS);
    d = Paint();
    EXPECT_EQ(d.text, u"*b");
    EXPECT_EQ(d.layout_mode, 8u);
    EXPECT_EQ(d.cursor_shown, 1);
    ooc_send0(box_, EDITBOX_CURSOR_LEFT);
    EXPECT_EQ(Paint().text, u"**");
    // Set from outside: all masked, and the snapshot timer runs out into a
    // change notification.
    ooc_send1(box_, EDITBOX_SET_TEXT, ooc_ptr(u"pin"));
    EXPECT_EQ(Paint().text, u"***");
    // Setting the text has reported already, so the record is emptied to leave the timer's
    // notification alone in it.
    seen_.clear();
    ooc_send0(box_, CM_TIMER_EXPIRY);
    EXPECT_EQ(Notes(), (Codes{6}));
    // Plain: the text itself.
    ooc_send0(box_, EDITBOX_MASKED_OFF);
    EXPECT_EQ(Paint().text, u"pin");
    // The drawing context is the box's own copy of the default one.
    EXPECT_EQ(box_->style.ctx, &box_->ctx);
}

// Setting "abc" leaves the cursor at 3. Argument 0 cycles forward, so it wraps from 3 to 0;
// argument 1 cycles back, from 0 to 3 and then to 2.
TEST_F(EditBox, CursorCyclingAtBothEnds) {
    Make(5);
    ooc_send1(box_, EDITBOX_SET_TEXT, ooc_ptr(u"abc"));
    ooc_send1(box_, EDITBOX_CYCLE_CURSOR, 0);
    EXPECT_EQ(ooc_send0(box_, EDITBOX_GET_CURSOR), 0u);
    ooc_send1(box_, EDITBOX_CYCLE_CURSOR, 1);
    EXPECT_EQ(ooc_send0(box_, EDITBOX_GET_CURSOR), 3u);
    ooc_send1(box_, EDITBOX_CYCLE_CURSOR, 1);
    EXPECT_EQ(ooc_send0(box_, EDITBOX_GET_CURSOR), 2u);
    // Command 8: a new maximum empties the text, the limit stays.
    ooc_send2(box_, WGT_EVENT, 8, 2);
    EXPECT_EQ(Text(), u"");
    EXPECT_EQ(box_->maximum, 2);
    // The limit 5 comes from the maximum given to Make, so after this command it may be larger
    // than the maximum.
    EXPECT_EQ(box_->limit, 5);
    // The clear key's options and timing.
    std::uint8_t byte = 9;
    // The event takes the address of a pointer to the byte, not the byte's own address.
    std::uint8_t* p = &byte;
    EXPECT_EQ(ooc_send2(box_, WGT_KEY_OPTION, EDITBOX_CLEAR_KEY, ooc_ptr(&p)), 1u);
    EXPECT_EQ(byte, 1);
    EXPECT_EQ(ooc_send2(box_, WGT_KEY_OPTION, 'a', ooc_ptr(&p)), 0u);
    EXPECT_EQ(byte, 0);
}

}  // namespace

}  // namespace editbox_test
