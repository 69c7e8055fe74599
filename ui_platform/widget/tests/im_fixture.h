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

class ImFixture : public ::testing::Test {
protected:
    // The input method of `cls` for an editor of that maximum.
    void Make(const WidgetClass& cls, std::int16_t maximum, std::map<std::uint16_t, std::uint32_t> attributes = {});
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

}  // namespace im_test
