// An input method and its editor without a running phone: the editor panel
// (answering attributes from a table) holds the input panel, which keeps
// the notifications of the input method; the editor sits in the editor
// panel.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "im_abstr.h"
#include "im_multitap.h"
#include "layout_selector.h"
#include "os_mem.h"
#include "wgt_editor.h"

namespace im_test {

struct TestOwner {
    CoreWidget core;
    std::map<std::uint16_t, std::uint32_t>* attributes;
    std::vector<UI_EVENT_REC>* seen;
    std::vector<std::pair<std::uint16_t, OocWord>>* events;  // other events, with their first argument
    const std::map<std::uint16_t, OocWord>* words;           // pointer-valued attributes, or null
};
extern const WidgetClass TestOwner_Class;
TestOwner* NewOwner(std::uint16_t id, std::map<std::uint16_t, std::uint32_t>* attributes,
                    std::vector<UI_EVENT_REC>* seen, std::vector<std::pair<std::uint16_t, OocWord>>* events);

// Gives the test thread a timer set, so that widgets may start their
// framework timers; the tests deliver the expiries themselves.
void UseTaskTimers();

// Draws the method on a white display in the colours of the normal style,
// as a running panel gives them (black text in white cells), into the
// rectangle (0, 20, 128, 40).
void DrawOnWhite(void* im);
// The same through the drawable paint, as the panel server paints the
// method: its background, its frame and its margins come first.
void PaintOnWhite(void* im);

// The input-mode indicator images the methods of a recording class showed
// (0x35FF and 0x360E), in order.
extern std::vector<std::uint32_t> indicator_images;
extern const OocEvent recording_events[];

// Input method class `Base` (of record `IM`) that records the indicator
// images it shows instead of asking the panel server for them; it draws
// with the base's routine.
template <class IM, const WidgetClass& Base>
inline const WidgetClass recording_class = {
    {&recording_class<IM, Base>.base, &Base.base, recording_events, 2, sizeof(IM), "RecordingIM"},
    nullptr, Base.draw, Base.flags, 4, DrawableWidget_styles};

// Colour scheme and fonts for tests that draw; false when no font loads.
bool ReadyToDraw();

class ImFixture : public ::testing::Test {
protected:
    // The input method of `cls` for an editor of that maximum.
    void Make(const WidgetClass& cls, std::int16_t maximum, std::map<std::uint16_t, std::uint32_t> attributes = {});
    // As Make, then forgets what the activation sent to the panels.
    void MakeQuiet(const WidgetClass& cls, std::int16_t maximum,
                   std::map<std::uint16_t, std::uint32_t> attributes = {}) {
        Make(cls, maximum, std::move(attributes));
        events_.clear();
        seen_.clear();
    }
    void TearDown() override;
    std::u16string Text() const;
    std::uint16_t Cursor() const;
    void SetCursor(std::uint16_t p);
    // The codes of the notifications seen since the last call.
    std::vector<std::uint16_t> Taken();
    OocWord Edit(std::uint8_t op, char16_t ch = 0) { return ooc_send2(im_, IM_EDIT, op, ch); }
    OocWord Key(std::uint16_t code, std::uint8_t type) {
        const IM_KEY_RECORD r{0, 0, code};
        return ooc_send(im_, WGT_KEY, ooc_ptr(&r), 0, type);
    }
    void Tap(std::uint16_t code) {
        Key(code, KEY_EV_PRESS);
        Key(code, KEY_EV_RELEASE);
    }
    // Keys as a string: a digit, '*' or '#' is tapped, '.' is a pause (the
    // key time-out after a release), 'R' and 'L' tap right and left.
    void Type(const char* keys) {
        for (const char* k = keys; *k; ++k) {
            if (*k == '.') ooc_send1(im_, IM_COMMAND, MT_TIMER_KEY);
            else if (*k == 'R') Tap(KEY_RIGHT);
            else if (*k == 'L') Tap(KEY_LEFT);
            else Tap(static_cast<std::uint16_t>(*k));
        }
    }

    std::map<std::uint16_t, std::uint32_t> panel_attributes_;
    std::map<std::uint16_t, std::uint32_t> no_attributes_;
    std::map<std::uint16_t, OocWord> panel_words_;  // pointer-valued attributes of the editor panel
    std::vector<UI_EVENT_REC> seen_;
    std::vector<UI_EVENT_REC> panel_seen_;
    std::vector<std::pair<std::uint16_t, OocWord>> events_;
    std::vector<std::pair<std::uint16_t, OocWord>> panel_events_;
    TestOwner* panel_ = nullptr;  // the editor panel
    TestOwner* input_ = nullptr;  // the input panel
    VEWidget* editor_ = nullptr;
    AbstrIM* im_ = nullptr;
    std::uint16_t layout_id_ = 0;
};

// The methods with the run directory's language pack, writing in
// American English; the indicator images start empty.
class PackImFixture : public ImFixture {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace im_test
