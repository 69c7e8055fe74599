/*
 * Drives an editor panel from a test: one DialogFrame application lives in the UI task, and the
 * notifications of its panel are gathered in a list the test can read. Open fills the attribute
 * list and requests the panel, Configure passes that list on, and Notified appends what comes
 * back. The other helpers find the editor, the manager or a timer by child id, going into the UI
 * task with InUi where they don't expect to be there already. They share the one application in
 * g_app, so Open comes first and Close last.
 */
#include "text_entry_app.h"

#include <gtest/gtest.h>

#include <mutex>

#include "cm_timer.h"
#include "dialog_frame.h"
#include "im_abstr.h"
#include "im_editor_panel.h"
#include "im_multitap.h"
#include "im_roman.h"
#include "kbd_server.h"
#include "os_mem.h"
#include "panel.h"
#include "wgt_editor.h"
#include "wgt_timer.h"

namespace text_entry {

namespace {

using namespace dialog_test;

constexpr std::uint8_t kWaiting = 1, kShown = 2;
// Word 0 of the list is counted in, so Open takes at most 15 attributes and leaves out those after
// them.
constexpr unsigned kMaxAttributes = 16;

// The frame has to stay the first member: Configure casts the DialogFrame it is given back to App
// to reach the attributes.
struct App {
    DialogFrame frame;
    AttrWord attributes[kMaxAttributes + 1];
};

std::mutex g_lock;
std::vector<Note> g_notes;
App* g_app = nullptr;

void Dispatch(DialogFrame* d, std::uint16_t event, OocWord, OocWord, OocWord) {
    if (event == 5) d->state = kWaiting;
}
void Configure(DialogFrame* d, std::uint8_t) {
    PanelApp_SendPanelCommand(d, EDP_CMD_START, ooc_ptr(reinterpret_cast<App*>(d)->attributes), 0, 0);
}
void Notified(DialogFrame*, std::uint16_t code, OocWord a, OocWord b) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_notes.push_back({code, a, b});
}
void Cleanup(DialogFrame*) {}

const DialogTraits kTraits = {0, false, 1u << kShown, 5, Dispatch, Configure, Notified, nullptr, Cleanup, 0, nullptr};
// Declared ahead to break a circle: Construct needs the address of the class, the class needs
// kEvents, and kEvents needs Construct.
extern const OocClass kAppClass;

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return DialogFrame_Construct(o, &kTraits, &kAppClass, a1, a2, a3);
}
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {PANELAPP_OPENED, DialogFrame_PanelOpened},
    {PANELAPP_NOTIFIED, DialogFrame_PanelNotified},
    {PANELAPP_CLOSED, DialogFrame_PanelClosed},
    {DLG_TERMINATE, DialogFrame_Terminate},
    {0, nullptr},
};
const OocClass kAppClass = {&kAppClass, &PanelApp_Class, kEvents, 5, sizeof(App), "TextEntryApp"};

Panel* EditorPanel() { return g_app ? static_cast<Panel*>(PanelOf(g_app)) : nullptr; }

}  // namespace

void Open(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& attributes) {
    // Notes left from an earlier session would otherwise satisfy the waits for 102 and 97 below at
    // once.
    ClearNotes();
    InUi([&] {
        g_app = static_cast<App*>(DialogFrame_Create(&kAppClass, 0, Caller()));
        ASSERT_NE(g_app, nullptr);
        unsigned n = 1;
        for (const auto& [id, value] : attributes) {
            if (n < kMaxAttributes) g_app->attributes[n++] = attr_short(id, value);
        }
        // The count includes this word itself: three attributes make it 4. It has to be written
        // before the request, because Configure passes only the list's address.
        g_app->attributes[0] = n;
        g_app->frame.state = kShown;
        DialogFrame_RequestPanel(&g_app->frame, SM_REQUEST_OPEN_ANEW, kShown, &text_editor_panel);
    });
    ASSERT_TRUE(SettleUntil([] { return g_app->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE; }));
    ASSERT_TRUE(WaitForNote(102)) << "the manager applied a mode";
    ASSERT_TRUE(WaitForNote(97)) << "the input method was shown";
}

void Close() {
    if (!g_app) return;
    InUi([] {
        DialogFrame_ReleasePanel(&g_app->frame);
        DialogFrame_End(&g_app->frame);
    });
    SettleUntil([] { return DialogFrame_LiveCount() == 0; });
    g_app = nullptr;
}

std::vector<Note> Notes() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_notes;
}

std::vector<std::uint16_t> Codes() {
    std::vector<std::uint16_t> out;
    for (const Note& n : Notes()) out.push_back(n.code);
    return out;
}

void ClearNotes() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_notes.clear();
}

// A note already in the list counts as well, so call ClearNotes before the action whose
// notification is to be awaited.
bool WaitForNote(std::uint16_t code) {
    return SettleUntil([code] {
        for (const Note& n : g_notes)
            if (n.code == code) return true;
        return false;
    });
}

// The last match wins; after ClearNotes the result is 0 again until the next 102 arrives.
OocWord LastMode() {
    OocWord mode = 0;
    for (const Note& n : Notes())
        if (n.code == 102) mode = n.a;
    return mode;
}

void ToManager(std::uint16_t event, OocWord a1, OocWord a2, OocWord a3) {
    InUi([&] {
        Panel* p = EditorPanel();
        if (void* manager = p ? panel_child_by_id(p, EDP_MANAGER_ID) : nullptr) ooc_send(manager, event, a1, a2, a3);
    });
}

void Command(std::uint16_t code, OocWord a1, OocWord a2) {
    InUi([&] { PanelApp_SendPanelCommand(g_app, code, a1, a2, 0); });
}

// Copies the text, so the result stays valid when the editor changes. A missing panel, a missing
// editor and a null text all give an empty string.
std::u16string TextNow() {
    Panel* p = EditorPanel();
    void* editor = p ? panel_child_by_id(p, EDP_EDITOR_ID) : nullptr;
    if (!editor) return {};
    const auto* t = reinterpret_cast<const char16_t*>(ooc_send0(editor, VE_GET_TEXT));
    return t ? std::u16string(t) : std::u16string();
}

std::u16string Text() {
    std::u16string out;
    InUi([&] { out = TextNow(); });
    return out;
}

std::uint16_t Cursor() {
    std::uint16_t at = 0;
    InUi([&] {
        Panel* p = EditorPanel();
        void* editor = p ? panel_child_by_id(p, EDP_EDITOR_ID) : nullptr;
        if (editor) ooc_send2(editor, VE_MOVE_CURSOR, VE_OP_READ, ooc_ptr(&at));
    });
    return at;
}

void* ModePanel() {
    Panel* p = EditorPanel();
    return p ? panel_child_by_id(p, EDP_MODE_PANEL_ID) : nullptr;
}

void* ModeChild(std::uint16_t id) {
    auto* mode = static_cast<Panel*>(ModePanel());
    return mode ? panel_child_by_id(mode, id) : nullptr;
}

void* Method() { return ModeChild(1); }

bool UntilInUi(const std::function<bool()>& check) {
    // A minute of the phone's time in ticks.
    for (int tick = 0; tick < 12000; ++tick) {
        bool held = false;
        // The check comes before the tick, so a condition that already holds costs none of the
        // phone's time.
        InUi([&] { held = check(); });
        if (held) return true;
        Tick();
    }
    return false;
}

void Press(std::uint16_t key) {
    kbd_server_key_event(key, 1);
    Settle();
}

void Release(std::uint16_t key) {
    kbd_server_key_event(key, 0);
    Settle();
}

void Tap(std::uint16_t key) {
    Press(key);
    Release(key);
}

void Type(const char* keys) {
    for (const char* k = keys; *k; ++k) Tap(static_cast<std::uint16_t>(*k));
}

bool RunOut(std::uint16_t timer, const std::function<bool()>& handled) {
    bool started = false;
    InUi([&] {
        if (void* t = ModeChild(timer)) {
            // Replaces whatever period the timer was running with, such as the minute the typing
            // tests set.
            ooc_send1(t, TIMER_START_MS, 5);
            started = true;
        }
    });
    if (!started) return false;
    if (handled) return UntilInUi(handled);
    // This shows only that the timer has stopped, not what its expiry did; a handler that starts
    // it again needs a `handled` check instead.
    return UntilInUi([timer] {
        auto* t = static_cast<TimerWidget*>(ModeChild(timer));
        return t && CM_Timer_Remaining(t->timer) == 0;
    });
}

bool KeyTimeout(std::uint16_t timer) {
    void* method = nullptr;
    InUi([&] {
        method = Method();
        // Cleared first, so that finding the timer's id here later proves a new expiry and not one
        // from an earlier call.
        if (method && widget_class_of(method) == &RomanIM_Class)
            static_cast<RKEventHandler*>(static_cast<RomanIM*>(method)->key_handler)->last_command = 0;
    });
    return RunOut(timer, [method, timer] {
        void* now = Method();
        // The old pointer is only compared, never followed, as its object may have been deleted by
        // then.
        if (now != method) return true;  // the method was replaced: long gone
        if (widget_class_of(now) == &RomanIM_Class)
            return static_cast<RKEventHandler*>(static_cast<RomanIM*>(now)->key_handler)->last_command == timer;
        if (widget_class_of(now) == &MULTILIM_Class)
            return static_cast<MultilingualAlphaKEH*>(static_cast<MULTILIM*>(now)->key_handler)->tap == 0;
        auto* t = static_cast<TimerWidget*>(ModeChild(timer));
        return t && CM_Timer_Remaining(t->timer) == 0;
    });
}

std::size_t Length() {
    void* editor = EditorPanel() ? panel_child_by_id(EditorPanel(), EDP_EDITOR_ID) : nullptr;
    // The low half of the size word is the length, the high half the maximum. With the message
    // store the length is the billed one: "a{" gives 3.
    return editor ? static_cast<std::size_t>(ooc_send0(editor, VE_SIZE) & 0xFFFF) : 0;
}

}  // namespace text_entry
