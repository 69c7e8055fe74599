// The dialog commands of the SIM toolkit application on the running phone
// of simatk_app_fixture.h: DISPLAY TEXT, GET INKEY, GET INPUT, SELECT ITEM
// and PLAY TONE from the card's command to the answer the card gets. The
// application's panels open on the panel server and report themselves
// shown; keys go through the keyboard server, other reports of the panels
// come as the panel notifications the application takes.
#include <gtest/gtest.h>

#include "RipApp.h"
#include "gdi.h"
#include "golden.h"
#include "note_app.h"
#include "opt_app.h"
#include "kernel_harness.h"
#include "panel.h"
#include "panel_server.h"
#include "wgt_editbox.h"
#include "wgt_timer.h"
#include "simatk_app_dialogs.h"
#include "simatk_app_fixture.h"

namespace {

using namespace simatk_test;
using namespace dialog_test;
namespace rec = object_recorder;

constexpr int kTone = 4;

void Notify(OocWord code, OocWord x2 = 0, OocWord x3 = 0) {
    InUi([=] { ooc_send(App(), PANELAPP_NOTIFIED, code, x2, x3); });
}
void Expire() {
    InUi([] { ooc_send(App(), CM_TIMER_EXPIRY, App()->timer, SIMATK_TIMER_USER, 0); });
}

// The display status the panel server reports (bytes of 0x0E54: 40 the
// focus, 30 ask, 5 bit 3), from now on and at once.
void Status(const std::vector<unsigned>& bytes) {
    rip_app_flags_set(bytes);
    std::uint8_t bits = 0;
    for (unsigned b : bytes)
        bits |= b == 40 ? SIMATK_DS_FOCUS : b == 30 ? SIMATK_DS_ASK : b == 5 ? SIMATK_DS_BIT3 : 0;
    App()->ds_bits = bits;
}

// Registered, with the display focus the application's dialogs may take.
void Ready() {
    Registered();
    Status({40});
    rec::Clear();
}

// A scenario, the display status flags back to their start after it.
void RunScenario(void (*scenario)()) {
    dialog_test::Run(scenario);
    rip_app_reset();
}

bool OptionsListGone() {
    return SettleUntil([] { return DialogOfClass(&opt_delegApplication_Class) == nullptr; });
}

std::vector<ucs2_char> U(const char* s) {
    std::vector<ucs2_char> v;
    for (; *s; ++s) v.push_back(static_cast<ucs2_char>(*s));
    v.push_back(0);
    return v;
}

std::vector<ucs2_char> Text(const ucs2_char* t) {
    std::vector<ucs2_char> v;
    if (t)
        for (; *t; ++t) v.push_back(*t);
    v.push_back(0);
    return v;
}

// ---- DISPLAY TEXT ----

// High priority shows the text at once; the dialog's outcome decides the
// answer: OK 0x00; the time-out 0x12 when the text waits for the user,
// 0x00 when it clears itself.
void DisplayTextOutcomes() {
    struct Case {
        std::uint8_t qualifier;
        OocWord code;
        std::uint8_t timer_state, result;
    };
    const Case cases[] = {
        {0x81, 145, 41, SIMATK_GR_PERFORMED},
        {0x81, 169, 41, SIMATK_GR_NO_RESPONSE},
        {0x01, 169, 40, SIMATK_GR_PERFORMED},
        {0x81, 163, 41, SIMATK_GR_BACKWARD},
    };
    Ready();
    App()->setting_read = 1;  // each session's end goes straight to idle
    std::uint8_t tid = 0x70;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.qualifier) * 1000 + int(c.code));
        rec::Clear();
        FromCard({tid, SIMATK_DISPLAY_TEXT_CONS, 0xFA, c.qualifier, 4, 0, 0, 'H', 0, 'i', 0, '!', 0, 0});
        ASSERT_TRUE(App()->panel_state == 4 || App()->panel_state == 5) << int(App()->panel_state);
        EXPECT_EQ(Text(App()->text_buffer), U("Hi!"));
        EXPECT_EQ(App()->state, c.timer_state) << "the text display panel shown";
        if (tid == 0x70) EXPECT_TRUE(golden::MatchesGolden("simatk_display_text", gdi_lcd_disp));
        Expire();
        EXPECT_EQ(App()->state, SIMATK_ST_DIALOG_ACTIVE);
        EXPECT_TRUE(Got(kSim, SIMATK_DISPLAY_TEXT_CONS_RESP).empty());
        Notify(c.code);
        EXPECT_EQ(Got(kSim, SIMATK_DISPLAY_TEXT_CONS_RESP),
                  (std::vector<Bytes>{{tid, SIMATK_DISPLAY_TEXT_CONS_RESP, 0xFA, c.result, 0}}));
        EXPECT_EQ(App()->display_text, nullptr);
        EXPECT_NE(App()->base.handle, 0u);
        EXPECT_EQ(simatk_dlg_timeout_timer(App()), nullptr) << "the panel up, its time-out stopped by the outcome";
        ASSERT_TRUE(SettleUntil([] { return App()->state == SIMATK_ST_WAIT_NEXT_PANEL; }))
            << "the dialog's panel stays up: the waiting panel next";
        FromCard({0, SIMATK_CC_STATUS_IND, 0});
        ASSERT_EQ(App()->state, SIMATK_ST_IDLE);
        ++tid;
    }
}

// The dialog panel's own time-out. The display time's timer of the
// application (tags 39 to 42) sends the panel its time-out commands; the
// panel's timer then runs for the display time (3 s, 60 s, 15 s, 1 s in
// 5 ms ticks): read with the phone's clock held from before the start, it
// has exactly those ticks left. The test then holds the framework timer
// and steps it: until it expires nothing is answered and a key starts
// nothing anew; its expiry (the framework timer's expiry to the panel's
// timer) reports code 169, and a text that waits for the user answers
// 0x12. The outcome stops the panel's timers.
void DialogPanelTimesOutByItself() {
    struct Case {
        std::uint8_t tag;
        std::uint32_t ticks;
    };
    const Case cases[] = {{41, 12000}, {40, 600}, {39, 3000}, {42, 200}};
    Ready();
    App()->setting_read = 1;
    std::uint8_t tid = 0x40;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.tag));
        rec::Clear();
        FromCard({tid, SIMATK_DISPLAY_TEXT_CONS, 0xFA, 0x81, 4, 0, 0, 'H', 0, 'i', 0, '!', 0, 0});
        ASSERT_EQ(App()->state, 41) << "a text that waits for the user: 60 s";
        EXPECT_EQ(simatk_dlg_timeout_timer(App()), nullptr) << "no time-out before the display time's timer";
        TimerWidget* timer = nullptr;
        std::uint32_t remaining = 0;
        {
            // The phone's clock held: the panel's timer is read at the
            // instant it was started.
            kt::ClockHold hold;
            InUi([&] {
                // The display time's timer of the case.
                App()->state = App()->timer_tag = c.tag;
                ooc_send(App(), CM_TIMER_EXPIRY, App()->timer, SIMATK_TIMER_USER, 0);
            });
            InUi([&] {
                timer = static_cast<TimerWidget*>(simatk_dlg_timeout_timer(App()));
                if (!timer) return;
                remaining = CM_Timer_Remaining(timer->timer);
                // Held where it is: from here on the test steps it.
                CM_Timer_Stop(timer->timer);
            });
        }
        ASSERT_NE(timer, nullptr) << "the panel's time-out running";
        EXPECT_EQ(remaining, c.ticks) << "the display time to the tick";
        EXPECT_EQ(App()->state, SIMATK_ST_DIALOG_ACTIVE);
        EXPECT_TRUE(Got(kSim, SIMATK_DISPLAY_TEXT_CONS_RESP).empty()) << "nothing answered before the time-out";
        // A key the panel does not take starts nothing anew.
        Key('5');
        std::uint32_t after_key = 1;
        InUi([&] { after_key = CM_Timer_Remaining(timer->timer); });
        EXPECT_EQ(simatk_dlg_timeout_timer(App()), timer);
        EXPECT_EQ(after_key, 0u) << "a key leaves the time-out as it was (not started anew)";

        InUi([&] {
            ooc_send(timer, CM_TIMER_EXPIRY, timer->timer, 1, 0);
        });
        ASSERT_TRUE(SettleUntil([] { return !Got(kSim, SIMATK_DISPLAY_TEXT_CONS_RESP).empty(); }));
        EXPECT_EQ(Got(kSim, SIMATK_DISPLAY_TEXT_CONS_RESP),
                  (std::vector<Bytes>{{tid, SIMATK_DISPLAY_TEXT_CONS_RESP, 0xFA, SIMATK_GR_NO_RESPONSE, 0}}));
        EXPECT_EQ(simatk_dlg_timeout_timer(App()), nullptr) << "the outcome stops the panel's time-out";
        ASSERT_TRUE(SettleUntil([] { return App()->state == SIMATK_ST_WAIT_NEXT_PANEL; }));
        FromCard({0, SIMATK_CC_STATUS_IND, 0});
        ASSERT_EQ(App()->state, SIMATK_ST_IDLE);
        ++tid;
    }
}

// A text that waits for the user loses the display (the display status
// without the focus): the dialog pauses and its time-out stops. With the
// display back the time-out runs again for the whole display time (read
// with the phone's clock held) and its expiry answers 0x12.
void DialogTimesOutAfterTheDisplayCameBack() {
    const auto status = [](bool focus) {
        InUi([focus] {
            std::uint8_t bytes[52] = {0, 0x54};
            bytes[40] = focus ? 1 : 0;
            ooc_send(App(), SIMATK_EV_DISPLAY_STATUS, ooc_ptr(bytes), 0, 0);
        });
    };
    Ready();
    App()->setting_read = 1;
    rec::Clear();
    FromCard({0x48, SIMATK_DISPLAY_TEXT_CONS, 0xFA, 0x81, 4, 0, 0, 'H', 0, 'i', 0, '!', 0, 0});
    ASSERT_EQ(App()->state, 41);
    Expire();
    ASSERT_EQ(App()->state, SIMATK_ST_DIALOG_ACTIVE);
    EXPECT_NE(simatk_dlg_timeout_timer(App()), nullptr);
    status(false);
    EXPECT_EQ(App()->state, SIMATK_ST_DIALOG_PAUSED);
    EXPECT_EQ(simatk_dlg_timeout_timer(App()), nullptr) << "no time-out without the display";
    TimerWidget* timer = nullptr;
    std::uint32_t remaining = 0;
    {
        kt::ClockHold hold;
        status(true);
        InUi([&] {
            timer = static_cast<TimerWidget*>(simatk_dlg_timeout_timer(App()));
            if (!timer) return;
            remaining = CM_Timer_Remaining(timer->timer);
            CM_Timer_Stop(timer->timer);
        });
    }
    EXPECT_EQ(App()->state, SIMATK_ST_DIALOG_ACTIVE);
    ASSERT_NE(timer, nullptr) << "the time-out runs again with the display back";
    EXPECT_EQ(remaining, 12000u) << "the whole 60 s";
    EXPECT_TRUE(Got(kSim, SIMATK_DISPLAY_TEXT_CONS_RESP).empty());
    InUi([&] { ooc_send(timer, CM_TIMER_EXPIRY, timer->timer, 1, 0); });
    ASSERT_TRUE(SettleUntil([] { return !Got(kSim, SIMATK_DISPLAY_TEXT_CONS_RESP).empty(); }));
    EXPECT_EQ(Got(kSim, SIMATK_DISPLAY_TEXT_CONS_RESP),
              (std::vector<Bytes>{{0x48, SIMATK_DISPLAY_TEXT_CONS_RESP, 0xFA, SIMATK_GR_NO_RESPONSE, 0}}));
    ASSERT_TRUE(SettleUntil([] { return App()->state == SIMATK_ST_WAIT_NEXT_PANEL; }));
    FromCard({0, SIMATK_CC_STATUS_IND, 0});
    ASSERT_EQ(App()->state, SIMATK_ST_IDLE);
}

// Normal priority while another application has the display (display
// status bits 0 to 2 clear, no menu session): 0x20 with additional
// information 1, nothing shown. The same with the focus is shown.
void DisplayTextScreenTaken() {
    Ready();
    Status({5});
    FromCard({0x21, SIMATK_DISPLAY_TEXT_CONS, 0xFA, 0x80, 2, 0, 0, 'A', 0, 0});
    EXPECT_EQ(Got(kSim, SIMATK_DISPLAY_TEXT_CONS_RESP),
              (std::vector<Bytes>{{0x21, SIMATK_DISPLAY_TEXT_CONS_RESP, 0xFA, SIMATK_GR_UNABLE, 0x01}}));
    EXPECT_EQ(App()->panel_status, SM_PANEL_NONE) << "nothing shown";
    EXPECT_EQ(App()->dialog_mark, 0);
    ASSERT_TRUE(WaitCommandDone());
    EXPECT_EQ(App()->stack.depth, 0);

    Status({30});
    rec::Clear();
    FromCard({0x22, SIMATK_DISPLAY_TEXT_CONS, 0xFA, 0x80, 2, 0, 0, 'A', 0, 0});
    EXPECT_TRUE(App()->panel_state == 4 || App()->panel_state == 5);
    EXPECT_EQ(App()->state, 41);
    EXPECT_TRUE(Got(kSim, SIMATK_DISPLAY_TEXT_CONS_RESP).empty());
}

// The display status as the screen stand-in reports it from the change
// logs, as on the booted phone (no flags set): with the text display panel
// in front the dialog has the focus (state 44) and takes the left soft key
// through the keyboard server: 0x00.
void DisplayTextFocusFromTheScreenReport() {
    Registered();
    rip_app_reset();
    App()->setting_read = 1;
    rec::Clear();
    FromCard({0x23, SIMATK_DISPLAY_TEXT_CONS, 0xFA, 0x81, 4, 0, 0, 'H', 0, 'i', 0, '!', 0, 0});
    ASSERT_TRUE(App()->panel_state == 4 || App()->panel_state == 5) << int(App()->panel_state);
    Expire();
    EXPECT_TRUE(SettleUntil([] { return App()->state == SIMATK_ST_DIALOG_ACTIVE; }))
        << "the dialog in front has the focus, state " << int(App()->state);
    Key(0xE003);
    EXPECT_EQ(Got(kSim, SIMATK_DISPLAY_TEXT_CONS_RESP),
              (std::vector<Bytes>{{0x23, SIMATK_DISPLAY_TEXT_CONS_RESP, 0xFA, SIMATK_GR_PERFORMED, 0}}));
}

// ---- GET INKEY and GET INPUT ----

// GET INKEY with digits only completes on the first key other than '*'
// and '+', and answers that key.
void GetInkeyDigitsCompleteOnOneKey() {
    Ready();
    FromCard({0x51, SIMATK_GET_INKEY_CONS, 0xFA, 0x00, 0, 0});
    ASSERT_TRUE(App()->panel_state == 11 || App()->panel_state == 12) << int(App()->panel_state);
    EXPECT_EQ(Text(App()->number_text), U("1")) << "one character left";
    ASSERT_EQ(App()->state, SIMATK_ST_DIALOG_ACTIVE) << "the editor shown";
    for (const char* key : {"*", "+"}) {
        SCOPED_TRACE(key);
        const std::vector<ucs2_char> t = U(key);
        Notify(171, 1, ooc_ptr(t.data()));
        EXPECT_EQ(App()->state, SIMATK_ST_DIALOG_ACTIVE);
        EXPECT_TRUE(Got(kSim, SIMATK_GET_INKEY_CONS_RESP).empty());
    }
    const std::vector<ucs2_char> two = U("12");
    Notify(171, 2, ooc_ptr(two.data()));
    EXPECT_EQ(App()->state, SIMATK_ST_DIALOG_ACTIVE) << "only a single key completes";
    // The clear key empties the field again; the key 5 typed completes.
    Key(0xE006);
    Key(0xE006);
    Key('5');
    EXPECT_EQ(Got(kSim, SIMATK_GET_INKEY_CONS_RESP),
              (std::vector<Bytes>{{0x51, SIMATK_GET_INKEY_CONS_RESP, 0xFA, SIMATK_GR_PERFORMED, 0, 0, 0, '5'}}));
    EXPECT_EQ(App()->get_inkey, nullptr);
}

// GET INPUT digits, minimum 2, maximum 4: one digit accepted shows the
// note of text 2552 with 2 and 4 and returns to the editor; "1234" is
// answered.
void GetInputLengthNote() {
    Ready();
    FromCard({0x52, SIMATK_GET_INPUT_CONS, 0xFA, 0x00, 2, 4, 0, 0});
    ASSERT_TRUE(App()->panel_state == 11 || App()->panel_state == 12) << int(App()->panel_state);
    EXPECT_EQ(Text(App()->number_text), U("4"));
    ASSERT_EQ(App()->state, SIMATK_ST_DIALOG_ACTIVE);
    Key('1');
    EXPECT_EQ(App()->state, SIMATK_ST_DIALOG_ACTIVE);
    EXPECT_TRUE(golden::MatchesGolden("simatk_get_input_digit", gdi_lcd_disp));
    EXPECT_EQ(Text(App()->number_text), U("3")) << "the counter follows the text";
    EXPECT_EQ(Text(App()->text_buffer), U("1"));
    service_recorder::reset();
    Key(0xE003);  // OK
    EXPECT_EQ(App()->state, 13);
    EXPECT_EQ(App()->stack.depth, 0) << "the editor's junction taken back for the note";
    ASSERT_NE(App()->length_note, nullptr);
    const auto* note = static_cast<const AttrWord*>(App()->length_note);
    EXPECT_EQ(Text(ooc_as<const ucs2_char>(note[2])), U("Enter 2 to 4 characters"));
    EXPECT_TRUE(Got(kSim, SIMATK_GET_INPUT_CONS_RESP).empty());
    const std::vector<PANEL_MSG_SERVICE> notes = service_recorder::requests(UI_SERVICE_NOTES);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].a2, ooc_ptr(note)) << "the note service shows the note record";
    // The note service tells its end.
    Notify(NOTE_FINISHED);
    ASSERT_TRUE(SettleUntil([] { return App()->state == SIMATK_ST_DIALOG_ACTIVE; })) << "the editor again";
    EXPECT_TRUE(App()->panel_state == 11 || App()->panel_state == 12);
    EXPECT_EQ(Text(App()->text_buffer), U("1")) << "the editor shows the text again";
    for (char c : {'2', '3', '4', '5'}) Key(static_cast<std::uint16_t>(c));
    EXPECT_EQ(Text(App()->text_buffer), U("1234")) << "no more than the maximum";
    Key(0xE003);
    EXPECT_EQ(Got(kSim, SIMATK_GET_INPUT_CONS_RESP),
              (std::vector<Bytes>{{0x52, SIMATK_GET_INPUT_CONS_RESP, 0xFA, SIMATK_GR_PERFORMED, 0, 4, 0, '1', 0, '2',
                                   0, '3', 0, '4'}}));
    EXPECT_EQ(App()->get_input, nullptr);
}

// The editor's input field (the edit box, child 5 of the editor panel).
EditBoxWidget* Field() {
    auto* panel = static_cast<Panel*>(PanelServer_look_up(App()->base.handle));
    return panel ? static_cast<EditBoxWidget*>(panel_child_by_id(panel, 5)) : nullptr;
}
// The end of the field's key time-out, as its timer (user 2) reports it.
void FieldKeyTimeOut() {
    InUi([] {
        if (EditBoxWidget* f = Field()) ooc_send(f, CM_TIMER_EXPIRY, 0, 2, 0);
    });
}

// GET INPUT alphabet (qualifier 0x01): the digit keys write the keypad's
// letters multi-tap ("abc2" on key 2, "def3" on key 3): a second press of
// the same key replaces the letter with the next one, another key or the
// key time-out starts a new letter; the field's limit holds for the letter
// being chosen too, and OK answers the text. The same keys in a digits
// GET INPUT type the digits (GetInputDigitsNoLetters).
void GetInputLetters() {
    Ready();
    FromCard({0x56, SIMATK_GET_INPUT_CONS, 0xFA, 0x01, 1, 4, 0, 0});
    ASSERT_TRUE(App()->panel_state == 7 || App()->panel_state == 8) << int(App()->panel_state);
    ASSERT_EQ(App()->state, SIMATK_ST_DIALOG_ACTIVE);
    {
        // The phone's clock held: no key time-out between the presses
        // however slow the machine.
        kt::ClockHold hold;
        Key('2');
        EXPECT_EQ(Text(App()->text_buffer), U("a"));
        Key('2');
        EXPECT_EQ(Text(App()->text_buffer), U("b")) << "the second press replaces the letter";
        Key('3');
        EXPECT_EQ(Text(App()->text_buffer), U("bd")) << "another key starts a new letter";
    }
    FieldKeyTimeOut();
    {
        kt::ClockHold hold;
        Key('3');
        EXPECT_EQ(Text(App()->text_buffer), U("bdd")) << "after the time-out the same key starts a new letter";
        for (int i = 0; i < 4; ++i) Key('2');
        EXPECT_EQ(Text(App()->text_buffer), U("bdd2")) << "the group goes round to the digit";
        Key('2');
        EXPECT_EQ(Text(App()->text_buffer), U("bdda")) << "and on to its first letter, in the last place";
        Key('3');
        EXPECT_EQ(Text(App()->text_buffer), U("bdda")) << "the field full: no new letter";
        Key('3');
        EXPECT_EQ(Text(App()->text_buffer), U("bdda")) << "nor a letter in place of the last";
    }
    EXPECT_TRUE(golden::MatchesGolden("simatk_get_input_letters", gdi_lcd_disp));
    Key(0xE003);  // OK
    EXPECT_EQ(Got(kSim, SIMATK_GET_INPUT_CONS_RESP),
              (std::vector<Bytes>{{0x56, SIMATK_GET_INPUT_CONS_RESP, 0xFA, SIMATK_GR_PERFORMED, 0, 4, 0, 'b', 0, 'd',
                                   0, 'd', 0, 'a'}}));
}
void GetInputDigitsNoLetters() {
    Ready();
    FromCard({0x57, SIMATK_GET_INPUT_CONS, 0xFA, 0x00, 1, 4, 0, 0});
    ASSERT_TRUE(App()->panel_state == 11 || App()->panel_state == 12) << int(App()->panel_state);
    {
        kt::ClockHold hold;
        for (char c : {'2', '2', '3'}) Key(static_cast<std::uint16_t>(c));
    }
    EXPECT_EQ(Text(App()->text_buffer), U("223")) << "digits only";
    Key(0xE003);
    EXPECT_EQ(Got(kSim, SIMATK_GET_INPUT_CONS_RESP),
              (std::vector<Bytes>{{0x57, SIMATK_GET_INPUT_CONS_RESP, 0xFA, SIMATK_GR_PERFORMED, 0, 3, 0, '2', 0, '2',
                                   0, '3'}}));
}

// GET INPUT that cannot be honoured: alphabet with hidden entry, or a
// maximum below the minimum, answers 0x32 without a dialog; maximum 0
// shows the prompt alone and answers 0x00 with no characters.
void GetInputEdges() {
    Ready();
    const Bytes bad[] = {
        {0x53, SIMATK_GET_INPUT_CONS, 0xFA, 0x05, 1, 4, 0, 0},
        {0x54, SIMATK_GET_INPUT_CONS, 0xFA, 0x00, 3, 2, 0, 0},
    };
    for (const Bytes& b : bad) {
        SCOPED_TRACE(int(b[0]));
        rec::Clear();
        FromCard(b);
        EXPECT_EQ(Got(kSim, SIMATK_GET_INPUT_CONS_RESP),
                  (std::vector<Bytes>{{b[0], SIMATK_GET_INPUT_CONS_RESP, 0xFA, SIMATK_GR_NOT_UNDERSTOOD, 0, 0}}));
        ASSERT_TRUE(WaitCommandDone());
    }
    rec::Clear();
    FromCard({0x55, SIMATK_GET_INPUT_CONS, 0xFA, 0x00, 0, 0, 3, 0, 0, 'O', 0, 'k', 0, 0});
    EXPECT_EQ(App()->panel_state, 14);
    EXPECT_EQ(Text(App()->text_buffer), U("Ok"));
    EXPECT_EQ(App()->state, SIMATK_ST_DIALOG_ACTIVE);
    Key(0xE003);
    EXPECT_EQ(Got(kSim, SIMATK_GET_INPUT_CONS_RESP),
              (std::vector<Bytes>{{0x55, SIMATK_GET_INPUT_CONS_RESP, 0xFA, SIMATK_GR_PERFORMED, 0, 0}}));
}

// ---- SELECT ITEM ----

Bytes Select(std::uint8_t tid, std::uint8_t qualifier) {
    return {tid, SIMATK_SELECT_ITEM_CONS, 0xFA, qualifier, 0, 0, 3, 5, 3, 1, 0, 'a', 5, 1, 0, 'b', 7, 1, 0, 'c'};
}

// The default item 5 among 3, 5 and 7 opens the options list on index 1;
// the choice (down, soft key A) answers its identifier; without a choice
// the list is closed after 60 s and answers 0x12; back answers 0x11.
void SelectItemDefaultAndChoice() {
    Ready();
    FromCard(Select(0x60, 0));
    ASSERT_EQ(App()->state, 52);
    EXPECT_EQ(App()->timer_tag, 52);
    const auto* p = static_cast<const OptListDelegStart*>(App()->options_params);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->count, 3);
    EXPECT_EQ(p->selected, 1);
    EXPECT_EQ(Text(p->items[2]), U("c"));
    EXPECT_EQ(p->title, TEXT_ID(2560));
    ASSERT_NE(App()->options_list, nullptr);
    EXPECT_EQ(static_cast<opt_delegApplication*>(App()->options_list)->selected, 1) << "the list opened on index 1";
    EXPECT_TRUE(golden::MatchesGolden("simatk_select_item", gdi_lcd_disp));
    Key(0xE008);
    EXPECT_EQ(App()->state, 52) << "a focus move keeps the list";
    EXPECT_EQ(App()->timer_tag, 52);
    Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return !Got(kSim, SIMATK_SELECT_ITEM_CONS_RESP).empty(); }));
    EXPECT_EQ(Got(kSim, SIMATK_SELECT_ITEM_CONS_RESP),
              (std::vector<Bytes>{{0x60, SIMATK_SELECT_ITEM_CONS_RESP, 0xFA, SIMATK_GR_PERFORMED, 7}}));
    ASSERT_TRUE(WaitCommandDone());
    EXPECT_EQ(App()->select_item, nullptr);
    EXPECT_EQ(App()->options_params, nullptr);
    ASSERT_TRUE(OptionsListGone());

    rec::Clear();
    FromCard(Select(0x61, 0));
    ASSERT_EQ(App()->state, 52);
    Expire();
    EXPECT_EQ(Got(kSim, SIMATK_SELECT_ITEM_CONS_RESP),
              (std::vector<Bytes>{{0x61, SIMATK_SELECT_ITEM_CONS_RESP, 0xFA, SIMATK_GR_NO_RESPONSE, 5}}));
    ASSERT_TRUE(WaitCommandDone());
    ASSERT_TRUE(OptionsListGone()) << "closed at the time-out";

    // Back from the list.
    rec::Clear();
    FromCard(Select(0x62, 0x80));
    ASSERT_EQ(App()->state, 51) << "with help";
    Key(0xE004);
    ASSERT_TRUE(SettleUntil([] { return !Got(kSim, SIMATK_SELECT_ITEM_CONS_RESP).empty(); }));
    EXPECT_EQ(Got(kSim, SIMATK_SELECT_ITEM_CONS_RESP),
              (std::vector<Bytes>{{0x62, SIMATK_SELECT_ITEM_CONS_RESP, 0xFA, SIMATK_GR_BACKWARD, 5}}));
}

// The end (0x9055) of a list whose choice was answered reaches the
// application only after the next SELECT ITEM opened its own list: the new
// list stays open and answers its own choice.
void SelectItemEarlierListGone() {
    Ready();
    FromCard(Select(0x63, 0));
    ASSERT_EQ(App()->state, 52);
    void* first = App()->options_list;
    ASSERT_NE(first, nullptr);
    // The first list's choice (index 2) before the list is freed.
    InUi([] { ooc_send(App(), OPT_DELEG_CHOSEN, 2, 0, 0); });
    EXPECT_EQ(Got(kSim, SIMATK_SELECT_ITEM_CONS_RESP),
              (std::vector<Bytes>{{0x63, SIMATK_SELECT_ITEM_CONS_RESP, 0xFA, SIMATK_GR_PERFORMED, 7}}));
    ASSERT_TRUE(WaitCommandDone());
    rec::Clear();
    FromCard(Select(0x64, 0));
    ASSERT_EQ(App()->state, 52);
    void* second = App()->options_list;
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    // The first list goes now and reports its end.
    InUi([first] { ooc_send0(first, OPT_DELEG_WITHDRAW); });
    ASSERT_TRUE(SettleUntil([] { return App()->options_lists_ending == 0; })) << "the first list's end came";
    EXPECT_EQ(App()->state, 52) << "the second list stays open";
    EXPECT_EQ(App()->options_list, second);
    EXPECT_TRUE(Got(kSim, SIMATK_SELECT_ITEM_CONS_RESP).empty());
    Key(0xE003);
    ASSERT_TRUE(SettleUntil([] { return !Got(kSim, SIMATK_SELECT_ITEM_CONS_RESP).empty(); }));
    EXPECT_EQ(Got(kSim, SIMATK_SELECT_ITEM_CONS_RESP),
              (std::vector<Bytes>{{0x64, SIMATK_SELECT_ITEM_CONS_RESP, 0xFA, SIMATK_GR_PERFORMED, 5}}));
    ASSERT_TRUE(OptionsListGone());
    // The second list's own end, with no command left to answer, changes
    // nothing.
    EXPECT_EQ(App()->options_lists_ending, 0);
    EXPECT_EQ(Got(kSim, SIMATK_SELECT_ITEM_CONS_RESP).size(), 1u);
}

// ---- REFRESH ----

Bytes Refresh(std::uint8_t tid, std::uint8_t kind) { return {tid, SIMATK_REFRESH_CONS, 0xFA, kind, 0, 0}; }

// REFRESH shows the refresh panel; shown, it gives the menu back and
// answers that the refresh may go on (byte 3 = 1). The panel stays up
// while the application waits for the card's next command (state 3, 60 s),
// and that command takes it down before it goes on: a SET UP MENU, which
// shows nothing of its own, leaves no panel up.
void RefreshPanelUntilTheNextCommand() {
    Ready();
    FromCard(Refresh(0x80, 0));
    EXPECT_EQ(App()->panel_state, 18);
    EXPECT_EQ(Got(kSim, SIMATK_REFRESH_CONS_RESP),
              (std::vector<Bytes>{{0x80, SIMATK_REFRESH_CONS_RESP, 0xFA, 1, 0}}));
    EXPECT_EQ(Got(kMenu, 0x06).size(), 1u) << "the menu given back";
    EXPECT_EQ(App()->dialog_mark, 2);
    EXPECT_EQ(App()->refresh, nullptr);
    EXPECT_TRUE(golden::MatchesGolden("simatk_refresh", gdi_lcd_disp));
    ASSERT_TRUE(WaitState(SIMATK_ST_WAIT_NEXT));
    EXPECT_EQ(App()->timer_tag, SIMATK_ST_WAIT_NEXT);
    EXPECT_EQ(App()->dialog_mark, 2);
    EXPECT_EQ(App()->panel_state, 18);
    EXPECT_EQ(App()->panel_status, SM_PANEL_OPEN_REPLACEABLE) << "the refresh panel still up";

    rec::Clear();
    FromCard({0x81, SIMATK_SETUP_MENU_CONS, 0xFA, 0, 0, 3, 3, 0, 0, 'S', 0, 'I', 0, 0,
              1, 2, 0, 'A', 0, 0, 2, 0, 3, 2, 0, 'C', 0, 0});
    EXPECT_EQ(App()->state, 22) << "installing";
    EXPECT_EQ(App()->panel_status, SM_PANEL_NONE) << "the refresh panel taken down first";
    EXPECT_EQ(App()->dialog_mark, 0);
    EXPECT_EQ(Got(kMenu, 0x88).size(), 1u);
    ToApp(kMenu, MENU_SERVER_RESOURCE, {App()->transaction, 0x0A, 0x03, 0x5E, 0x01, 0x00});
    EXPECT_EQ(Got(kSim, SIMATK_SETUP_MENU_CONS_RESP),
              (std::vector<Bytes>{{0x81, SIMATK_SETUP_MENU_CONS_RESP, 0xFA, 0, 0}}));
    ASSERT_TRUE(WaitCommandDone());
    EXPECT_EQ(App()->stack.depth, 0);

    // A REFRESH after a REFRESH: the first panel down, the second shown.
    FromCard(Refresh(0x82, 0));
    ASSERT_TRUE(WaitState(SIMATK_ST_WAIT_NEXT));
    rec::Clear();
    FromCard(Refresh(0x83, 0));
    EXPECT_EQ(Got(kSim, SIMATK_REFRESH_CONS_RESP),
              (std::vector<Bytes>{{0x83, SIMATK_REFRESH_CONS_RESP, 0xFA, 1, 0}}));
    EXPECT_EQ(App()->panel_state, 18);
    // The session's end takes the panel down.
    ASSERT_TRUE(WaitState(SIMATK_ST_WAIT_NEXT));
    App()->setting_read = 1;
    FromCard({0, SIMATK_CC_STATUS_IND, 0});
    EXPECT_EQ(App()->state, SIMATK_ST_IDLE);
    EXPECT_EQ(App()->dialog_mark, 0);
    EXPECT_EQ(App()->panel_status, SM_PANEL_NONE);
}

// Refused: with the display not free (display status bits 0 to 2 clear, no
// menu session), or a card reset the user refuses at the soft
// notification: byte 3 = 0, byte 4 = 1, no panel.
void RefreshRefused() {
    Ready();
    Status({5});
    FromCard(Refresh(0x84, 0));
    EXPECT_EQ(Got(kSim, SIMATK_REFRESH_CONS_RESP),
              (std::vector<Bytes>{{0x84, SIMATK_REFRESH_CONS_RESP, 0xFA, 0, 1}}));
    EXPECT_EQ(App()->panel_status, SM_PANEL_NONE);
    ASSERT_TRUE(WaitCommandDone());
    EXPECT_EQ(App()->dialog_mark, 0);

    Status({30});
    service_recorder::reset();
    rec::Clear();
    FromCard(Refresh(0x85, 1));
    const std::vector<PANEL_MSG_SERVICE> asked = service_recorder::requests(UI_SERVICE_SOFT_NOTIFICATIONS);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(ooc_as<const ucs2_char>(ooc_as<const AttrWord>(asked[0].a2)[2]), TEXT_ID(2559));
    ASSERT_EQ(App()->state, SIMATK_ST_SOFT_NOTIFICATION);
    const OocWord descriptor = asked[0].a1;
    Notify(60, descriptor);
    EXPECT_EQ(Got(kSim, SIMATK_REFRESH_CONS_RESP),
              (std::vector<Bytes>{{0x85, SIMATK_REFRESH_CONS_RESP, 0xFA, 0, 1}}));
    EXPECT_EQ(App()->panel_status, SM_PANEL_NONE);
    ASSERT_TRUE(WaitCommandDone());

    // Accepted, the card reset shows the panel.
    rec::Clear();
    service_recorder::reset();
    FromCard(Refresh(0x86, 1));
    ASSERT_EQ(App()->state, SIMATK_ST_SOFT_NOTIFICATION);
    Notify(59, service_recorder::requests(UI_SERVICE_SOFT_NOTIFICATIONS).at(0).a1);
    EXPECT_EQ(App()->panel_state, 18);
    EXPECT_EQ(Got(kSim, SIMATK_REFRESH_CONS_RESP),
              (std::vector<Bytes>{{0x86, SIMATK_REFRESH_CONS_RESP, 0xFA, 1, 0}}));
}

// ---- PLAY TONE ----

void PlayToneTable() {
    struct Case {
        std::uint8_t unit, interval;
        std::uint16_t ticks;
    };
    const Case cases[] = {
        {0, 0, 600}, {3, 5, 600}, {2, 1, 20}, {1, 1, 200}, {0, 1, 12000}, {0, 5, 60000}, {0, 6, 0xFFFF},
        {1, 255, 51000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.unit) * 1000 + c.interval);
        EXPECT_EQ(simatk_dlg_tone_ticks(c.unit, c.interval), c.ticks);
    }
    EXPECT_EQ(simatk_dlg_tone_id(0x10), 13);
    EXPECT_EQ(simatk_dlg_tone_id(0x01), 46);
    EXPECT_EQ(simatk_dlg_tone_id(0x11), 16);
    EXPECT_EQ(simatk_dlg_tone_id(0x09), 12);
}

// The phone up with a recorder in the tone server's place (resource 0x1F).
void ToneServerRecorded() {
    Ready();
    InUi([] {
        rec::Routes()[ObjectOf(0x1F)] = static_cast<std::uint8_t>(os_running_task_get());
        rec::UseRoutes();
        rec::Register(kTone, ObjectOf(0x1F), 0x1F);
    });
    rec::Clear();
}

// Card tone 0x10 without a duration: the play request with tone id 13 once
// the tone panel is shown, the stop request when the 600-tick timer runs
// out, then 0x00.
void PlayToneWithoutDuration() {
    ToneServerRecorded();
    FromCard({0x71, SIMATK_PLAY_TONE_CONS, 0xFA, 0x10, 0, 0, 0, 0});
    EXPECT_EQ(App()->panel_state, 47) << "the tone panel";
    EXPECT_EQ(App()->state, 17);
    EXPECT_EQ(App()->timer_tag, 17);
    EXPECT_EQ(App()->tone_ticks, 600);
    std::vector<rec::Message> sent = rec::Messages(kTone);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].payload, (Bytes{0, 0x01, 0, 13, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(Got(kSim, SIMATK_PLAY_TONE_CONS_RESP).empty());
    Expire();
    sent = rec::Messages(kTone);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].payload, (Bytes{0, 0x04, 0, 13, 0, 0, 0, 0}));
    EXPECT_EQ(Got(kSim, SIMATK_PLAY_TONE_CONS_RESP),
              (std::vector<Bytes>{{0x71, SIMATK_PLAY_TONE_CONS_RESP, 0xFA, SIMATK_GR_PERFORMED, 0}}));

    // The end key while the tone plays: 0x10.
    ASSERT_TRUE(SettleUntil([] { return App()->state == SIMATK_ST_WAIT_NEXT_PANEL; }));
    rec::Clear();
    FromCard({0x72, SIMATK_PLAY_TONE_CONS, 0xFA, 0x01, 1, 2, 0, 0});
    EXPECT_EQ(App()->state, 17);
    EXPECT_EQ(App()->tone_ticks, 400);
    Notify(146);
    EXPECT_EQ(Got(kSim, SIMATK_PLAY_TONE_CONS_RESP),
              (std::vector<Bytes>{{0x72, SIMATK_PLAY_TONE_CONS_RESP, 0xFA, SIMATK_GR_TERMINATED, 0}}));
    EXPECT_EQ(rec::Messages(kTone).size(), 2u);
}

// With an alpha the tone plays under the text on the text display panel;
// the left soft key stops it: 0x00.
void PlayToneWithAlpha() {
    ToneServerRecorded();
    FromCard({0x73, SIMATK_PLAY_TONE_CONS, 0xFA, 0x02, 2, 1, 3, 0, 0, 'B', 0, 'e', 0, 0});
    EXPECT_TRUE(App()->panel_state == SIMATK_ST_TEXT_DIALOG_A || App()->panel_state == SIMATK_ST_TEXT_DIALOG_B);
    EXPECT_EQ(Text(App()->text_buffer), U("Be"));
    EXPECT_EQ(App()->dialog_kind, 158);
    EXPECT_EQ(App()->state, 17);
    EXPECT_EQ(App()->tone_ticks, 20) << "100 ms";
    std::vector<rec::Message> sent = rec::Messages(kTone);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].payload, (Bytes{0, 0x01, 0, 48, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0}));
    Key(0xE003);
    sent = rec::Messages(kTone);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].payload, (Bytes{0, 0x04, 0, 48, 0, 0, 0, 0}));
    EXPECT_EQ(Got(kSim, SIMATK_PLAY_TONE_CONS_RESP),
              (std::vector<Bytes>{{0x73, SIMATK_PLAY_TONE_CONS_RESP, 0xFA, SIMATK_GR_PERFORMED, 0}}));
}

TEST(SimatkDialogs, DisplayTextOutcomes) { RunScenario(DisplayTextOutcomes); }
TEST(SimatkDialogs, DialogPanelTimesOutByItself) { RunScenario(DialogPanelTimesOutByItself); }
TEST(SimatkDialogs, DialogTimesOutAfterTheDisplayCameBack) { RunScenario(DialogTimesOutAfterTheDisplayCameBack); }
TEST(SimatkDialogs, DisplayTextScreenTaken) { RunScenario(DisplayTextScreenTaken); }
TEST(SimatkDialogs, DisplayTextFocusFromTheScreenReport) { RunScenario(DisplayTextFocusFromTheScreenReport); }
TEST(SimatkDialogs, GetInkeyDigitsCompleteOnOneKey) { RunScenario(GetInkeyDigitsCompleteOnOneKey); }
TEST(SimatkDialogs, GetInputLengthNote) { RunScenario(GetInputLengthNote); }
TEST(SimatkDialogs, GetInputEdges) { RunScenario(GetInputEdges); }
TEST(SimatkDialogs, GetInputLetters) { RunScenario(GetInputLetters); }
TEST(SimatkDialogs, GetInputDigitsNoLetters) { RunScenario(GetInputDigitsNoLetters); }
TEST(SimatkDialogs, SelectItemDefaultAndChoice) { RunScenario(SelectItemDefaultAndChoice); }
TEST(SimatkDialogs, SelectItemEarlierListGone) { RunScenario(SelectItemEarlierListGone); }
TEST(SimatkDialogs, RefreshPanelUntilTheNextCommand) { RunScenario(RefreshPanelUntilTheNextCommand); }
TEST(SimatkDialogs, RefreshRefused) { RunScenario(RefreshRefused); }
TEST(SimatkDialogs, PlayToneTable) { PlayToneTable(); }
TEST(SimatkDialogs, PlayToneWithoutDuration) { RunScenario(PlayToneWithoutDuration); }
TEST(SimatkDialogs, PlayToneWithAlpha) { RunScenario(PlayToneWithAlpha); }

}  // namespace
