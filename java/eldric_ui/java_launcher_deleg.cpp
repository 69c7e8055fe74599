// java_launcher_delegApplication: the Java panel and the machine that runs
// one MIDlet suite on it.
#include "java_launcher_deleg.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "dialog_frame.h"
#include "fs.h"
#include "indicator_app.h"
#include "jam.h"
#include "jam_jad.h"
#include "java_info_deleg.h"
#include "java_query.h"
#include "java_wait_note.h"
#include "kmf_msg.h"
#include "layout.h"
#include "os_mem.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "text.h"
#include "ucs2.h"
#include "ui_types.h"
#include "wgt_label.h"
#include "wgt_misc.h"
#include "wgt_timer.h"

JAVA_LAUNCH JavaWidgetParams = {0, JAVA_WIDGET_INITIAL_ZONE, JAVA_WIDGET_START_VALUE};

namespace {

constexpr const char* kTrace = "java_launcher_deleg";
void Trace(const char* name) { java_sm_trace(kTrace, name); }

// ---- Texts ----
constexpr std::uint16_t kTextMidletError = 739;
constexpr std::uint16_t kTextOutOfMemory = 741;
constexpr std::uint16_t kTextInvalidSuite = 744;
constexpr std::uint16_t kTextStartFailed = 745;
constexpr std::uint16_t kTextJavaRunning = 747;
constexpr std::uint16_t kTextQuery = 772;
constexpr std::uint16_t kTextClosing = 787;
constexpr std::uint16_t kTextStarting = 789;
constexpr std::uint16_t kTextExit = 2739;
constexpr std::uint16_t kTextDetails = 2770;

constexpr std::uint32_t kContentText = 0x30040002;  // attr_long(ATTR_TEXT)

// ---- The Java panel ----

// The panel's layouts, one for each zone of the Java area a MIDlet asks
// for: 978 with the title strip above the Java area and the soft keys'
// labels below it (a screen, a timed alert), 826 with the labels only (a
// canvas), 824 the Java area alone (a full-screen canvas). A widget whose
// zone the layout lacks takes no room.
constexpr std::uint16_t kLayout = 978, kCanvasLayout = 826, kFullLayout = 824;
constexpr std::uint16_t kJavaZone = 575;
constexpr std::uint16_t kStatusZone = 3, kTitleZone = 3, kLeftZone = 21, kRightZone = 25;
constexpr std::uint16_t kEndKey = 0xE002, kClearKey = 0xE006;
constexpr std::uint16_t kKeys[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '#', '*',
                                   0xE003, 0xE004, 0xE005, 0xE007, 0xE008, 0xE00C, 0xE00D, 0xE00E};
constexpr unsigned kKeyCount = sizeof kKeys / sizeof kKeys[0];

const AttrWord kJavaAttrs[] = {3, attr_long(ATTR_JAVA_LAUNCH), reinterpret_cast<AttrWord>(&JavaWidgetParams)};
const ucs2_char kNoText[] = {0};
const AttrWord kLabelAttrs[] = {3, attr_long(0x3004), reinterpret_cast<AttrWord>(kNoText)};
// The title and the soft keys' labels in the small font of their strips:
// the title centred, the left label at the left, the right one at the right.
const FontSpec kStripFont = {"velto_9", "light"};
const AttrWord kTitleAttrs[] = {6, attr_long(ATTR_TEXT), reinterpret_cast<AttrWord>(kNoText),
                                attr_long(ATTR_TEXT_FONTSPEC), reinterpret_cast<AttrWord>(&kStripFont),
                                attr_short(ATTR_TEXT_ALIGN, 4)};
const AttrWord kLeftAttrs[] = {6, attr_long(ATTR_TEXT), reinterpret_cast<AttrWord>(kNoText),
                               attr_long(ATTR_TEXT_FONTSPEC), reinterpret_cast<AttrWord>(&kStripFont),
                               attr_short(ATTR_TEXT_ALIGN, 1)};
const AttrWord kRightAttrs[] = {6, attr_long(ATTR_TEXT), reinterpret_cast<AttrWord>(kNoText),
                                attr_long(ATTR_TEXT_FONTSPEC), reinterpret_cast<AttrWord>(&kStripFont),
                                attr_short(ATTR_TEXT_ALIGN, 2)};
// The delay before the first repeat of a held key, then the repeat period.
const AttrWord kRepeatAttrs[] = {5, attr_long(ATTR_TIMER_FIRST), 500, attr_long(ATTR_TIMER_REPEAT), 200};
const AttrWord kSpareTimerAttrs[] = {1};

const PANEL_CHILD_ENTRY kChildren[] = {
    {JAVA_PANEL_WIDGET, 0, &JavaWidget_Class.base, kJavaZone, 0, kJavaAttrs, nullptr, 0},
    {JAVA_PANEL_STATUS_BAR, 0, &WidgetLA_Class.base, kStatusZone, 0, nullptr, nullptr, 0},
    {JAVA_PANEL_TITLE, 0, &LabelWidget_Class.base, kTitleZone, 0, kTitleAttrs, nullptr, 0},
    {JAVA_PANEL_LEFT_SOFTKEY, 0, &ButtonWidget_Class.base, kLeftZone, 0, kLeftAttrs, nullptr, 0},
    {JAVA_PANEL_RIGHT_SOFTKEY, 0, &ButtonWidget_Class.base, kRightZone, 0, kRightAttrs, nullptr, 0},
    {JAVA_PANEL_DELAY_TIMER, 0, &TimerWidget_Class.base, 0, 0, kRepeatAttrs, nullptr, 0},
    {JAVA_PANEL_REPEAT_TIMER, 0, &TimerWidget_Class.base, 0, 0, kSpareTimerAttrs, nullptr, 0},
    {JAVA_PANEL_SPARE_TIMER, 0, &TimerWidget_Class.base, PANEL_ZONE_LAST, 0, kSpareTimerAttrs, nullptr, 0},
};

// Key presses and releases go to the launcher with the panel's key record
// and the key's code (the record is the panel server's, rewritten by the
// next key).
struct KeyLists {
    PanelActionWord press[kKeyCount][4];
    PanelActionWord release[kKeyCount][4];
};
constexpr KeyLists MakeKeyLists() {
    KeyLists l{};
    for (unsigned i = 0; i < kKeyCount; ++i) {
        l.press[i][0] = pa_head(PA_NOTIFY, PNL_KEY_PRESSED, PA_LAST | PA_FROM_A);
        l.press[i][2] = kKeys[i];
        l.release[i][0] = pa_head(PA_NOTIFY, PNL_KEY_RELEASED, PA_LAST | PA_FROM_A);
        l.release[i][2] = kKeys[i];
    }
    return l;
}
constexpr KeyLists kKeyLists = MakeKeyLists();

// The widget's reports as the panel's notifications, with their two values.
#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_FROM_A | PA_FROM_B), 0, 0, 0};
NOTIFY(kStarting, PNL_KVM_STARTING)
NOTIFY(kStartError, PNL_KVM_START_ERROR)
NOTIFY(kReady, PNL_KVM_READY)
NOTIFY(kLayoutAsked, PNL_SET_LAYOUT)
NOTIFY(kSoftKeyAsked, PNL_SET_SOFTKEY_TEXT)
NOTIFY(kTitleAsked, PNL_SET_STATUSBAR_TITLE)
NOTIFY(kIndicatorAsked, PNL_SET_INDICATOR)
NOTIFY(kIndexAsked, PNL_SET_STATUSBAR_INDEX)
NOTIFY(kExiting, PNL_KVM_EXITING)
NOTIFY(kException, PNL_KVM_RUNTIME_EXCEPTION)
NOTIFY(kDestroyed, PNL_KVM_DESTROYED)
NOTIFY(kDenied, PNL_KVM_DESTROY_DENIED)
NOTIFY(kRepeated, PNL_KEY_REPEATED)
NOTIFY(kEndPressed, PNL_END_KEY_PRESSED)
NOTIFY(kEndRepeated, PNL_END_KEY_REPEATED)
#undef NOTIFY

// The launcher's commands to the widgets.
constexpr std::uint32_t kSecondFirst = 0x100;  // the action's first argument is the record's second
#define TO_CHILD(name, child, event, ...) const PanelActionWord name[] = {pa_head(child, event, PA_LAST | __VA_ARGS__)
TO_CHILD(kPress, JAVA_PANEL_WIDGET, JAVA_KEY, PA_FROM_B), 0, 0, 0};
TO_CHILD(kRepeat, JAVA_PANEL_WIDGET, JAVA_KEY, PA_FROM_B), 1, 0, 0};
TO_CHILD(kRelease, JAVA_PANEL_WIDGET, JAVA_KEY, PA_FROM_B), 2, 0, 0};
TO_CHILD(kDestroy, JAVA_PANEL_WIDGET, JAVA_EXIT, PA_FROM_B), 0, 0, 0};
TO_CHILD(kStartTimer, JAVA_PANEL_DELAY_TIMER, TIMER_START, PA_NONE)};
TO_CHILD(kStopTimer, JAVA_PANEL_DELAY_TIMER, TIMER_STOP, PA_NONE)};
TO_CHILD(kLeftText, JAVA_PANEL_LEFT_SOFTKEY, WGT_SET_ATTRIBUTE, PA_TWO | PA_FROM_B), 0x3004, 0};
TO_CHILD(kRightText, JAVA_PANEL_RIGHT_SOFTKEY, WGT_SET_ATTRIBUTE, PA_TWO | PA_FROM_B), 0x3004, 0};
// The status bar text's content {3, text attribute, text} is the command's
// second argument: the title label takes it as its attribute list.
TO_CHILD(kTitleText, JAVA_PANEL_TITLE, WGT_SET_ATTRIBUTES, PA_ONE | PA_FROM_B | kSecondFirst), 0};
#undef TO_CHILD
// The layout commands move the panel to the layout of the MIDlet's zone.
#define LAYOUT(name, id) \
    const PanelActionWord name[] = {pa_head(PA_SELF, PANEL_CHANGE_LAYOUT, PA_LAST | PA_TWO), \
                                    reinterpret_cast<PanelActionWord>(&ZoneLayout_Class), id};
LAYOUT(kScreenLayout, kLayout)
LAYOUT(kCanvasLayoutAction, kCanvasLayout)
LAYOUT(kFullLayoutAction, kFullLayout)
#undef LAYOUT
// The widget follows the display's zones and its own visibility: the hide
// command changes nothing more on the panel.
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_0, 0, PA_LAST | PA_NONE)};

constexpr PANEL_MAP_ENTRY KeyEntry(unsigned i, bool press) {
    return {static_cast<std::uint16_t>(kKeys[i] | (press ? UI_KEY_PRESS : UI_KEY_RELEASE)), UI_KIND_KEY,
            press ? kKeyLists.press[i] : kKeyLists.release[i]};
}
#define KEYS(i) KeyEntry(i, true), KeyEntry(i, false)
const PANEL_MAP_ENTRY kMap[] = {
    KEYS(0), KEYS(1), KEYS(2), KEYS(3), KEYS(4), KEYS(5), KEYS(6), KEYS(7), KEYS(8), KEYS(9),
    KEYS(10), KEYS(11), KEYS(12), KEYS(13), KEYS(14), KEYS(15), KEYS(16), KEYS(17), KEYS(18), KEYS(19),
    {kEndKey | UI_KEY_PRESS, UI_KIND_KEY, kEndPressed},
    // The clear key ends the MIDlet as the End key does, as the phone's
    // other screens close on it toward the idle screen.
    {kClearKey | UI_KEY_PRESS, UI_KIND_KEY, kEndPressed},
    {kEndKey | UI_KEY_PRESS, UI_KIND_KEY_LONG, kEndRepeated},
    {JAVA_NOTE_START_SENT, JAVA_PANEL_WIDGET, kStarting},
    {JAVA_NOTE_FAILED, JAVA_PANEL_WIDGET, kStartError},
    {JAVA_NOTE_STARTED, JAVA_PANEL_WIDGET, kReady},
    {JAVA_NOTE_ZONE, JAVA_PANEL_WIDGET, kLayoutAsked},
    {JAVA_NOTE_SOFT_KEY, JAVA_PANEL_WIDGET, kSoftKeyAsked},
    {JAVA_NOTE_STATUS, JAVA_PANEL_WIDGET, kTitleAsked},
    {JAVA_NOTE_INDICATORS, JAVA_PANEL_WIDGET, kIndicatorAsked},
    {JAVA_NOTE_VALUE, JAVA_PANEL_WIDGET, kIndexAsked},
    {JAVA_NOTE_EXIT_CODE, JAVA_PANEL_WIDGET, kExiting},
    {JAVA_NOTE_EXIT_TEXTS, JAVA_PANEL_WIDGET, kException},
    {JAVA_NOTE_ENDED, JAVA_PANEL_WIDGET, kDestroyed},
    {JAVA_NOTE_EXIT_REFUSED, JAVA_PANEL_WIDGET, kDenied},
    {TIMER_NOTIFY_FIRST, JAVA_PANEL_DELAY_TIMER, kRepeated},
    {TIMER_NOTIFY_REPEAT, JAVA_PANEL_DELAY_TIMER, kRepeated},
    {FWD_KEYACT_PRESS, UI_KIND_COMMAND, kPress},
    {FWD_KEYACT_REPEAT, UI_KIND_COMMAND, kRepeat},
    {FWD_KEYACT_RELEASE, UI_KIND_COMMAND, kRelease},
    {DESTROY_KVM, UI_KIND_COMMAND, kDestroy},
    {PNL_START_DELAY_TIMER, UI_KIND_COMMAND, kStartTimer},
    {PNL_STOP_TIMERS, UI_KIND_COMMAND, kStopTimer},
    {SET_LEFT_SOFTKEY_TEXT, UI_KIND_COMMAND, kLeftText},
    {SET_RIGHT_SOFTKEY_TEXT, UI_KIND_COMMAND, kRightText},
    {HIDE_JAVA_WIDGET, UI_KIND_COMMAND, kNothing},
    {SET_STATUSBAR_TEXT, UI_KIND_COMMAND, kTitleText},
    {SET_LAYOUT_FULL_CANVAS, UI_KIND_COMMAND, kFullLayoutAction},
    {SET_LAYOUT_CANVAS, UI_KIND_COMMAND, kCanvasLayoutAction},
    {SET_LAYOUT_SCREEN, UI_KIND_COMMAND, kScreenLayout},
    {SET_LAYOUT_TIMED_ALERT, UI_KIND_COMMAND | PANEL_MAP_LAST, kScreenLayout},
    {0, 0, nullptr},
};
#undef KEYS

// ---- The error note ----

constexpr std::uint16_t kNoteLayout = 0x180, kNoteTextZone = 111;
constexpr std::uint16_t kNoteTimeMs = 3000;
// The note's content sets its text and starts its time-out.
const PanelActionWord kNoteText[] = {pa_head(1, WGT_SET_ATTRIBUTES, PA_ONE | PA_FROM_A), 0,
                                     pa_head(2, TIMER_START, PA_LAST | PA_NONE)};
const PanelActionWord kNoteByEnd[] = {pa_head(PA_NOTIFY, PNL_NOTE_NOTELOST, PA_LAST | PA_ONE), 1};
const PanelActionWord kNoteOver[] = {pa_head(PA_NOTIFY, PNL_NOTE_NOTELOST, PA_LAST | PA_ONE), 2};
const PANEL_MAP_ENTRY kNoteMap[] = {
    {66, UI_KIND_COMMAND, kNoteText},
    {kEndKey | UI_KEY_PRESS, UI_KIND_EVENT, kNoteByEnd},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kNoteOver},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kNoteOver},
    {TIMER_NOTIFY_FIRST, 2 | PANEL_MAP_LAST, kNoteOver},
    {0, 0, nullptr},
};
const AttrWord kNoteTimerAttrs[] = {3, attr_long(ATTR_TIMER_FIRST), kNoteTimeMs};
const PANEL_CHILD_ENTRY kNoteChildren[] = {
    {1, 0, &LabelWidget_Class.base, kNoteTextZone, 0, kLabelAttrs, nullptr, 0},
    {2, 0, &TimerWidget_Class.base, PANEL_ZONE_LAST, 0, kNoteTimerAttrs, nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION java_launcher_panel = {kChildren, kMap, kLayout};
const PANEL_DEFINITION java_launcher_error_note = {kNoteChildren, kNoteMap, kNoteLayout};

const PANEL_CHILD_ENTRY* java_ind_running() { return indicator_descriptor(JAVA_INDICATOR_RUNNING_ID); }
const PANEL_CHILD_ENTRY* java_ind_path_location() { return indicator_descriptor(INDICATOR_MENU_PATH); }

namespace {

// ---- The instance ----

struct KeySlot {
    std::uint8_t repeat;
    std::uint8_t used;
    std::uint8_t event[8];
};
static_assert(sizeof(KeySlot) == 10);
constexpr unsigned kSlots = 5;

struct Launcher {
    PanelApp base;
    SM_StateStackN<4> stack;
    void* owner;
    void* query;
    void* info;
    void* wait_note;
    OocWord* header;   // {3, text tag, text}
    OocWord* index;    // {3, text tag, text}
    std::uint8_t* query_exit;
    JavaQueryRequest* query_start;
    JavaInfoResult* info_exit;
    JavaInfoStartParam* info_start;
    std::uint32_t note_result;
    std::uint8_t timeout_passed, vm_active, vm_destroyed, key_active, covered;
    std::uint32_t fail_reason;
    std::uint32_t exit_value;
    JavaLauncherStart start;
    std::uint32_t index_value;
    JavaWaitNoteRequest wait_request;
    ucs2_char* suite_name;
    KeySlot* keys;
    ucs2_char* index_text;
    ucs2_char* details;
    ucs2_char* summary;
    const std::uint8_t* current_key;
    std::uint8_t key_event[8];
    std::uint32_t loop;
    const std::uint8_t* rip;
    const ucs2_char* title;
    std::uint32_t wait_answer;
    const ucs2_char* softkey_text;
    std::int16_t destroy_timeout;
    std::uint16_t indicator_visible, indicator_id, layout_id, softkey_id;
    std::uint8_t repeat_seen;
    std::uint8_t start_refused;  // the query is of a refused start (text 745)
    std::uint8_t wait_status;  // 0 running, else its exit reason
    std::uint32_t timer;
    std::uint8_t timer_state;
    std::uint8_t state;
    std::uint8_t panel_state;
    std::uint8_t killed;
    void* pending_descriptor;
    OocWord pending_argument;
    std::uint8_t wanted;
};

constexpr std::uint8_t kWaitNoteNone = 0xFF;  // no wait note was created
constexpr std::uint8_t kTimerExit = 3, kTimerTidyUp = 10, kTimerNone = 0;
constexpr std::uint16_t kExitTicks = 300;
constexpr std::uint16_t kRipEvent = 0x8464;

extern const OocClass kClass;
std::atomic<Launcher*> g_instance{nullptr};

Launcher* L(void* o) { return static_cast<Launcher*>(o); }

const char* StateName(std::uint8_t s) {
    switch (s) {
        case STATE_WaitingForExceptionNote: return "STATE_WaitingForExceptionNote";
        case STATE_WaitingForErrorNote: return "STATE_WaitingForErrorNote";
        case STATE_ExitingGracefully: return "STATE_ExitingGracefully";
        case WaitingForKvmEvent: return "WaitingForKvmEvent";
        case STATE_CatchingEndKey: return "STATE_CatchingEndKey";
        case STATE_WaitingForConfQuery: return "STATE_WaitingForConfQuery";
        case STATE_WaitingForJavaInfo: return "STATE_WaitingForJavaInfo";
        case STATE_WaitNoteClosing: return "STATE_WaitNoteClosing";
        case STATE_AllowTidyUp: return "STATE_AllowTidyUp";
        case STATE_Idle: return "STATE_Idle";
        default: return "exit";
    }
}

void Enter(Launcher* l, std::uint8_t s) {
    if (l->state != s) Trace(StateName(l->state));
    l->state = s;
    Trace(StateName(s));
}

void FreeText(ucs2_char*& t) {
    os_block_dealloc(t);
    t = nullptr;
}

// 8-bit text as a new UCS-2 block (bytes from 0x80 as they are).
ucs2_char* Ascii16(const char* t) {
    const std::size_t n = std::strlen(t);
    auto* c = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>((n + 1) * sizeof(ucs2_char))));
    if (!c) return nullptr;
    for (std::size_t i = 0; i <= n; ++i) c[i] = static_cast<unsigned char>(t[i]);
    return c;
}

ucs2_char* CopyText(const ucs2_char* t) {
    if (!t) return nullptr;
    const std::uint32_t size = ucs2_strsize(t);
    auto* c = static_cast<ucs2_char*>(os_block_alloc(size));
    if (c) std::memcpy(c, t, size);
    return c;
}

OocWord* NewContent(const void* text) {
    auto* c = static_cast<OocWord*>(os_block_alloc(3 * sizeof(OocWord)));
    if (c) {
        c[0] = 3;
        c[1] = kContentText;
        c[2] = ooc_ptr(text);
    }
    return c;
}

std::mutex g_log_lock;
std::vector<JavaLauncherCommand> g_commands;
std::vector<JavaLauncherNotice> g_notices;
std::vector<std::uint32_t> g_started;
std::atomic<std::uint32_t> g_panel{0};

std::u16string Copy16(OocWord t) {
    const auto* p = ooc_as<const char16_t>(t);
    return p ? std::u16string(p) : std::u16string();
}

void LogNotice(std::uint16_t code, OocWord a, OocWord b) {
    JavaLauncherNotice n{code, a, b, {}, {}};
    if (code == PNL_SET_SOFTKEY_TEXT || code == PNL_SET_STATUSBAR_TITLE) n.text2 = Copy16(b);
    if (code == PNL_KVM_RUNTIME_EXCEPTION) {
        n.text1 = Copy16(a);
        n.text2 = Copy16(b);
    }
    std::lock_guard<std::mutex> lock(g_log_lock);
    if (g_notices.size() >= 4096) g_notices.erase(g_notices.begin(), g_notices.begin() + 1024);
    g_notices.push_back(std::move(n));
}

void Command(Launcher* l, std::uint16_t code, OocWord argument = 0) {
    {
        std::lock_guard<std::mutex> lock(g_log_lock);
        if (g_commands.size() >= 4096) g_commands.erase(g_commands.begin(), g_commands.begin() + 1024);
        g_commands.push_back(JavaLauncherCommand{code, argument});
    }
    PanelApp_SendPanelCommand(l, code, 0, argument, 0);
}

// ---- Notes, indicators, the wait note ----

OocWord g_note_content[3];

void ShowNote(Launcher* l, std::uint16_t text) {
    Trace("ACT_ShowNote");
    g_note_content[0] = 3;
    g_note_content[1] = kContentText;
    g_note_content[2] = ooc_ptr(TEXT_ID(text));
    ooc_send(l, PANELAPP_NOTE_1, ooc_ptr(&java_launcher_error_note), ooc_ptr(g_note_content), 0);
}

OocWord g_running_content[3];

void StartRunningIndicator(Launcher* l) {
    g_running_content[0] = 3;
    g_running_content[1] = kContentText;
    g_running_content[2] = ooc_ptr(TEXT_ID(kTextJavaRunning));
    ooc_send(l, PANELAPP_INDICATOR_1, ooc_ptr(java_ind_running()), ooc_ptr(g_running_content), 0);
}

void StopIndicators(Launcher* l) {
    ooc_send(l, PANELAPP_INDICATOR_3, ooc_ptr(java_ind_path_location()), 0, 0);
    ooc_send(l, PANELAPP_INDICATOR_3, ooc_ptr(java_ind_running()), 0, 0);
}

bool WaitNoteRunning(const Launcher* l) { return l->wait_note && l->wait_status == 0; }

// Ends our wait note when it runs; it stays ours until its report.
void EndWaitNote(Launcher* l) {
    if (!WaitNoteRunning(l)) return;
    l->wait_status = JAVA_WAIT_NOTE_BY_OWNER;
    ooc_send0(l->wait_note, JAVA_WAIT_NOTE_END);
}

void StartWaitNote(Launcher* l, std::uint16_t text) {
    Trace("ACT_StartWaitNote");
    l->wait_request = JavaWaitNoteRequest{TEXT_ID(text), nullptr};
    // Only one wait note exists at a time: one of ours still ending, or
    // another one showing, leaves none of ours to run.
    void* note = l->wait_note ? nullptr : java_waitnote_delegApplication_Create(0, l);
    if (!note) {
        EndWaitNote(l);
        if (!l->wait_note) l->wait_status = kWaitNoteNone;
        return;
    }
    l->wait_note = note;
    l->wait_status = 0;
    ooc_send1(note, JAVA_WAIT_NOTE_START, ooc_ptr(&l->wait_request));
}

// ---- The suite's name ----

const ucs2_char kDots[] = {'.', '.', '.', 0};

ucs2_char* SuiteName(std::uint32_t folder) {
    const std::uint32_t type = FS_TYPE_JAD;
    const fs_criterion c = {FS_CRIT_AND, FS_TEST_TYPE, FS_CMP_EQUAL, &type};
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    ucs2_char* name = nullptr;
    if (fs_folder_list(folder, 0, 1, &c, FS_SORT_STORED, nullptr, &count, &ids) == FS_OK && count && ids) {
        int status = 0;
        std::uint16_t* value = jam_jad_fetch_attribute(JAM_FILE_JAD, ids[0], "MIDlet-Name", 0, 0, &status);
        if (value && value[0]) name = CopyText(reinterpret_cast<const ucs2_char*>(value));
        os_block_dealloc(value);
    }
    if (ids) fs_free(ids);
    return name ? name : CopyText(kDots);
}

// ---- Keys ----

std::uint16_t KeyOf(const std::uint8_t* event) {
    std::uint16_t k;
    std::memcpy(&k, event + 2, sizeof k);
    return k;
}

bool Navigation(std::uint16_t k) { return k == 0xE007 || k == 0xE008 || k == 0xE00D || k == 0xE00E; }

KeySlot* Held(Launcher* l, std::uint16_t key) {
    for (unsigned i = 0; l->keys && i < kSlots; ++i)
        if (l->keys[i].used && KeyOf(l->keys[i].event) == key) return &l->keys[i];
    return nullptr;
}

void KeyPressed(Launcher* l, OocWord record, OocWord code) {
    Trace("PNL_KEY_PRESSED");
    if (!l->keys) return;
    std::memset(l->key_event, 0, sizeof l->key_event);
    if (record) std::memcpy(l->key_event, ooc_as<const std::uint8_t>(record), sizeof l->key_event);
    if (code) {
        const auto key = static_cast<std::uint16_t>(code);
        std::memcpy(l->key_event + 2, &key, sizeof key);
    }
    const std::uint16_t key = KeyOf(l->key_event);
    if (Navigation(key) && Held(l, key)) return;
    if (!l->vm_active) return;
    KeySlot* free = nullptr;
    for (unsigned i = 0; i < kSlots && !free; ++i)
        if (!l->keys[i].used) free = &l->keys[i];
    if (!free) {
        Trace("key table full");
        return;
    }
    free->used = 1;
    free->repeat = 0;
    std::memcpy(free->event, l->key_event, sizeof free->event);
    if (!l->key_active) {
        l->key_active = 1;
        Command(l, PNL_START_DELAY_TIMER);
    }
    l->current_key = free->event;
    Command(l, FWD_KEYACT_PRESS, ooc_ptr(free->event));
}

void KeyReleased(Launcher* l, OocWord record, OocWord code) {
    Trace("PNL_KEY_RELEASED");
    std::uint16_t key = code ? static_cast<std::uint16_t>(code) : 0;
    if (!code && record) key = KeyOf(ooc_as<const std::uint8_t>(record));
    KeySlot* s = Held(l, key);
    if (!s) return;
    s->used = 0;
    Command(l, FWD_KEYACT_RELEASE, ooc_ptr(s->event));
}

void KeyRepeated(Launcher* l) {
    Trace("PNL_KEY_REPEATED");
    l->repeat_seen = 0;
    for (l->loop = 0; l->keys && l->loop < kSlots; ++l->loop) {
        KeySlot& s = l->keys[l->loop];
        if (!s.used) continue;
        l->repeat_seen = 1;
        if (!s.repeat) s.repeat = 1;
        else Command(l, FWD_KEYACT_REPEAT, ooc_ptr(s.event));
    }
    if (!l->repeat_seen) {
        l->key_active = 0;
        Command(l, PNL_STOP_TIMERS);
    }
}

void ReleaseAllKeys(Launcher* l) {
    for (unsigned i = 0; l->keys && i < kSlots; ++i) {
        if (!l->keys[i].used) continue;
        l->keys[i].used = 0;
        Command(l, FWD_KEYACT_RELEASE, ooc_ptr(l->keys[i].event));
    }
    l->key_active = 0;
    Command(l, PNL_STOP_TIMERS);
}

// ---- Exit ----

void TimerStart(Launcher* l, std::uint8_t what, std::uint16_t ticks) {
    l->timer_state = what;
    if (l->timer) CM_Timer_Start(l->timer, ticks);
}

void TimerStop(Launcher* l) {
    if (l->timer) CM_Timer_Stop(l->timer);
    l->timer_state = kTimerNone;
}

void ReleasePanel(Launcher* l) {
    SM_PanelRequest(l, SM_REQUEST_GIVE_UP, 0, &l->panel_state, const_cast<PANEL_DEFINITION*>(&java_launcher_panel), 0,
                    &l->pending_descriptor, &l->pending_argument, &l->wanted);
}

void FreeBlocks(Launcher* l) {
    os_block_dealloc(l->header);
    l->header = nullptr;
    os_block_dealloc(l->index);
    l->index = nullptr;
    FreeText(l->index_text);
    FreeText(l->suite_name);
    os_block_dealloc(l->keys);
    l->keys = nullptr;
}

void TidyUp(Launcher* l) {
    FreeBlocks(l);
    Enter(l, STATE_AllowTidyUp);
    TimerStart(l, kTimerTidyUp, 0);
}

void Leave(Launcher* l) {
    Trace("ACT_Leave");
    ReleasePanel(l);
    if (l->wait_note) {
        EndWaitNote(l);
        Enter(l, STATE_WaitNoteClosing);
        return;
    }
    TidyUp(l);
}

void TryLeave(Launcher* l) {
    if (l->timeout_passed && l->vm_destroyed) Leave(l);
}

void StartExit(Launcher* l) {
    Trace("ACT_StartExit");
    StopIndicators(l);
    StartWaitNote(l, kTextClosing);
    Enter(l, STATE_ExitingGracefully);
    if (l->timer_state != kTimerExit) TimerStart(l, kTimerExit, kExitTicks);
}

void Destroy(Launcher* l, std::int16_t timeout) {
    l->destroy_timeout = timeout;
    Command(l, DESTROY_KVM, static_cast<OocWord>(static_cast<std::uint16_t>(timeout)));
}

// ---- Exception display ----

bool SameText(const ucs2_char* t, const char* s) {
    if (!t) return false;
    for (; *s; ++s, ++t)
        if (*t != static_cast<unsigned char>(*s)) return false;
    return *t == 0;
}

bool Empty(const ucs2_char* t) { return !t || !t[0]; }

void FreeExceptionTexts(Launcher* l) {
    FreeText(l->summary);
    FreeText(l->details);
}

void OpenQuery(Launcher* l) {
    Trace("ACT_OpenQuery");
    if (!l->query_start) l->query_start = static_cast<JavaQueryRequest*>(os_block_alloc(sizeof(JavaQueryRequest)));
    l->query = java_confquery_delegApplication_Create(0, l);
    if (!l->query || !l->query_start) {
        if (l->query) ooc_send0(l->query, JAVA_DELEG_KILL);
        l->query = nullptr;
        os_block_dealloc(l->query_start);
        l->query_start = nullptr;
        FreeExceptionTexts(l);
        StartExit(l);
        return;
    }
    *l->query_start = JavaQueryRequest{TEXT_ID(l->start_refused ? kTextStartFailed : kTextQuery),
                                       l->suite_name ? l->suite_name : kDots,
                                       TEXT_ID(kTextExit), TEXT_ID(kTextDetails), 1, 1};
    Enter(l, STATE_WaitingForConfQuery);
    ooc_send1(l->query, JAVA_QUERY_START, ooc_ptr(l->query_start));
}

void ShowException(Launcher* l) {
    Trace("ACT_ShowException");
    if (SameText(l->summary, "Out of memory") || SameText(l->summary, "Out Of Memory Error")) {
        ShowNote(l, kTextOutOfMemory);
        Enter(l, STATE_WaitingForExceptionNote);
        return;
    }
    if (SameText(l->summary, "Error")) {
        ShowNote(l, kTextMidletError);
        Enter(l, STATE_WaitingForExceptionNote);
        return;
    }
    if (!Empty(l->summary)) {
        if (Empty(l->details)) {
            FreeText(l->details);
            l->details = CopyText(l->summary);
        }
        OpenQuery(l);
        return;
    }
    if (!Empty(l->details)) {
        OpenQuery(l);
        return;
    }
    ShowNote(l, kTextMidletError);
    Enter(l, STATE_WaitingForExceptionNote);
}

void EndExceptionDisplay(Launcher* l) {
    os_block_dealloc(l->query_start);
    l->query_start = nullptr;
    os_block_dealloc(l->query_exit);
    l->query_exit = nullptr;
    os_block_dealloc(l->info_start);
    l->info_start = nullptr;
    os_block_dealloc(l->info_exit);
    l->info_exit = nullptr;
    FreeExceptionTexts(l);
    StartExit(l);
}

void TakeException(Launcher* l, OocWord summary, OocWord details) {
    FreeExceptionTexts(l);
    // The texts are the widget's new blocks, handed over with the report.
    l->summary = ooc_as<ucs2_char>(summary);
    l->details = ooc_as<ucs2_char>(details);
}

// ---- Panel notifications ----

void InWaitingForKvm(Launcher* l, std::uint16_t code, OocWord a, OocWord b) {
    switch (code) {
        case PNL_KVM_STARTING:
            Trace("PNL_KVM_STARTING");
            StartWaitNote(l, kTextStarting);
            l->vm_active = 1;
            break;
        case PNL_KVM_READY:
            Trace("PNL_KVM_READY");
            EndWaitNote(l);
            StartRunningIndicator(l);
            break;
        case PNL_KVM_START_ERROR:
            Trace("PNL_KVM_START_ERROR");
            EndWaitNote(l);
            l->fail_reason = static_cast<std::uint32_t>(a);
            // A start the VM refused with its reason (a class it could not
            // take: the class, its version, the verifier's error): the
            // reason goes to the details.
            if (l->fail_reason != 9 && l->fail_reason != 10 && jam_start_failure_text()[0]) {
                FreeExceptionTexts(l);
                l->details = Ascii16(jam_start_failure_text());
                l->start_refused = 1;
                OpenQuery(l);
                break;
            }
            ShowNote(l, l->fail_reason == 9 || l->fail_reason == 10 ? kTextInvalidSuite : kTextStartFailed);
            Enter(l, STATE_WaitingForErrorNote);
            break;
        case PNL_SET_SOFTKEY_TEXT:
            Trace("PNL_SET_SOFTKEY_TEXT");
            l->softkey_id = static_cast<std::uint16_t>(a);
            l->softkey_text = ooc_as<const ucs2_char>(b);
            if (l->softkey_id == 0) Command(l, SET_LEFT_SOFTKEY_TEXT, b);
            else if (l->softkey_id == 2) Command(l, SET_RIGHT_SOFTKEY_TEXT, b);
            else Trace("soft key refused");
            break;
        case PNL_SET_LAYOUT:
            Trace("PNL_SET_LAYOUT");
            l->layout_id = static_cast<std::uint16_t>(a);
            switch (l->layout_id) {
                case 0: Command(l, SET_LAYOUT_SCREEN); break;
                case 1: Command(l, SET_LAYOUT_TIMED_ALERT); break;
                case 3: Command(l, SET_LAYOUT_FULL_CANVAS); break;
                case 2:
                    Command(l, SET_LAYOUT_CANVAS);
                    if (l->header) {
                        l->header[2] = ooc_ptr(l->suite_name);
                        Command(l, SET_STATUSBAR_TEXT, ooc_ptr(l->header));
                    }
                    break;
                default: Trace("layout refused"); break;
            }
            break;
        case PNL_SET_STATUSBAR_TITLE:
            Trace("PNL_SET_STATUSBAR_TITLE");
            l->title = ooc_as<const ucs2_char>(b);
            if (!l->vm_active || !l->header) break;
            l->header[2] = b;
            Command(l, SET_STATUSBAR_TEXT, ooc_ptr(l->header));
            break;
        case PNL_SET_STATUSBAR_INDEX:
            Trace("PNL_SET_STATUSBAR_INDEX");
            l->index_value = static_cast<std::uint32_t>(a);
            if (!l->vm_active || !l->index) break;
            if (!l->index_text) l->index_text = static_cast<ucs2_char*>(os_block_alloc(6));
            if (!l->index_text) break;
            l->index_text[0] = 0;
            if (l->index_value >= 1 && l->index_value <= 99) text_number_format(l->index_value, l->index_text);
            l->index[2] = ooc_ptr(l->index_text);
            ooc_send(l, PANELAPP_INDICATOR_1, ooc_ptr(java_ind_path_location()), ooc_ptr(l->index), 0);
            break;
        case PNL_SET_INDICATOR:
            Trace("PNL_SET_INDICATOR");
            l->indicator_id = static_cast<std::uint16_t>(a);
            l->indicator_visible = static_cast<std::uint16_t>(b);
            if (l->indicator_id != 1) break;
            if (l->indicator_visible == 0) ooc_send(l, PANELAPP_INDICATOR_3, ooc_ptr(java_ind_running()), 0, 0);
            else if (l->indicator_visible == 1 && l->vm_active) StartRunningIndicator(l);
            break;
        case PNL_END_KEY_PRESSED:
            Trace("PNL_END_KEY_PRESSED");
            Destroy(l, 5000);
            break;
        case PNL_END_KEY_REPEATED:
            Trace("PNL_END_KEY_REPEATED");
            l->exit_value = JAVA_LAUNCHER_EXIT_END_KEY;
            Destroy(l, 0);
            break;
        case PNL_KVM_DESTROY_DENIED:
            Trace("PNL_KVM_DESTROY_DENIED");
            Destroy(l, l->destroy_timeout);
            break;
        case PNL_KVM_EXITING:
            Trace("PNL_KVM_EXITING");
            StartExit(l);
            break;
        case PNL_KVM_RUNTIME_EXCEPTION:
            Trace("PNL_KVM_RUNTIME_EXCEPTION");
            TakeException(l, a, b);
            ShowException(l);
            break;
        default: Trace("DEFAULT Panelmess!"); break;
    }
}

void Destroyed(Launcher* l) {
    Trace("PNL_KVM_DESTROYED");
    l->vm_active = 0;
    l->vm_destroyed = 1;
    if (l->state == STATE_ExitingGracefully) TryLeave(l);
}

void NoteLost(Launcher* l, OocWord reason) {
    Trace("PNL_NOTE_NOTELOST");
    l->note_result = static_cast<std::uint32_t>(reason);
    if (l->state == STATE_WaitingForExceptionNote) {
        FreeExceptionTexts(l);
        StartExit(l);
    } else if (l->state == STATE_WaitingForErrorNote) {
        if (l->vm_destroyed) {
            Leave(l);
        } else {
            StartExit(l);
        }
    }
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    Launcher* l = L(o);
    const auto code = static_cast<std::uint16_t>(a1);
    LogNotice(code, a2, a3);
    switch (code) {
        case PNL_KEY_PRESSED: KeyPressed(l, a2, a3); return 0;
        case PNL_KEY_RELEASED: KeyReleased(l, a2, a3); return 0;
        case PNL_KEY_REPEATED: KeyRepeated(l); return 0;
        case PNL_KVM_DESTROYED: Destroyed(l); return 0;
        default: break;
    }
    bool taken = false;
    switch (l->state) {
        case WaitingForKvmEvent:
            taken = code == PNL_KVM_RUNTIME_EXCEPTION;
            InWaitingForKvm(l, code, a2, a3);
            break;
        case STATE_WaitingForErrorNote:
        case STATE_WaitingForExceptionNote:
            if (code == PNL_NOTE_NOTELOST) NoteLost(l, a2);
            break;
        case STATE_CatchingEndKey:
            if (code == PNL_END_KEY_REPEATED) l->exit_value = JAVA_LAUNCHER_EXIT_END_KEY;
            if (code == PNL_END_KEY_PRESSED || code == PNL_END_KEY_REPEATED) EndExceptionDisplay(l);
            break;
        case STATE_ExitingGracefully:
            if (code == PNL_END_KEY_REPEATED) {
                Trace("PNL_END_KEY_REPEATED");
                l->exit_value = JAVA_LAUNCHER_EXIT_END_KEY;
                l->destroy_timeout = 0;
                TimerStop(l);
                l->timeout_passed = 1;
                TryLeave(l);
            } else if (code == PNL_KVM_RUNTIME_EXCEPTION) {
                Trace("PNL_KVM_RUNTIME_EXCEPTION");
                taken = true;
                TimerStop(l);
                EndWaitNote(l);
                TakeException(l, a2, a3);
                ShowException(l);
            }
            break;
        default: break;
    }
    // The exception texts are the widget's new blocks: whoever hears them
    // owns them, and those no state took are freed.
    if (code == PNL_KVM_RUNTIME_EXCEPTION && !taken) {
        os_block_dealloc(ooc_as<void>(a2));
        os_block_dealloc(ooc_as<void>(a3));
    }
    return 0;
}

// ---- Answers of the dialogs ----

OocWord QueryExit(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Launcher* l = L(o);
    Trace("JavaConfQueryExit");
    if (l->state != STATE_WaitingForConfQuery) return 0;
    l->query = nullptr;
    if (!l->query_exit) l->query_exit = static_cast<std::uint8_t*>(os_block_alloc(1));
    const std::uint8_t answer = a1 ? *ooc_as<const std::uint8_t>(a1) : 2;
    if (l->query_exit) *l->query_exit = answer;
    if (answer == 0) {
        l->info_start = l->info_start ? l->info_start
                                      : static_cast<JavaInfoStartParam*>(os_block_alloc(sizeof(JavaInfoStartParam)));
        l->info = java_info_delegApplication_Create(0, l);
        if (!l->info || !l->info_start) {
            if (l->info) ooc_send0(l->info, JAVA_DELEG_KILL);
            l->info = nullptr;
            EndExceptionDisplay(l);
            return 0;
        }
        *l->info_start = JavaInfoStartParam{l->suite_name ? l->suite_name : kDots, {l->details, nullptr, nullptr,
                                            nullptr, nullptr}, 1};
        Enter(l, STATE_WaitingForJavaInfo);
        ooc_send1(l->info, JAVA_INFO_START_2, ooc_ptr(l->info_start));
    } else if (answer == 2) {
        Enter(l, STATE_CatchingEndKey);
    } else {
        EndExceptionDisplay(l);
    }
    return 0;
}

OocWord InfoExit(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Launcher* l = L(o);
    Trace("JavaInfoExit");
    if (l->state != STATE_WaitingForJavaInfo) return 0;
    l->info = nullptr;
    if (!l->info_exit) l->info_exit = static_cast<JavaInfoResult*>(os_block_alloc(sizeof(JavaInfoResult)));
    JavaInfoResult r{0, 0};
    if (a1) std::memcpy(&r, ooc_as<const void>(a1), sizeof r);
    if (l->info_exit) *l->info_exit = r;
    if (r.status == 0 && r.reason == 1) Enter(l, STATE_CatchingEndKey);
    else OpenQuery(l);
    return 0;
}

OocWord WaitNoteExit(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Launcher* l = L(o);
    Trace("JavaWaitNoteExit");
    l->wait_note = nullptr;
    const std::uint32_t reason = a1 ? *ooc_as<const std::uint32_t>(a1) : JAVA_WAIT_NOTE_BY_OWNER;
    l->wait_answer = reason;
    l->wait_status = static_cast<std::uint8_t>(reason ? reason : JAVA_WAIT_NOTE_BY_OWNER);
    if (l->state == STATE_WaitNoteClosing) {
        TidyUp(l);
        return 0;
    }
    if (reason == JAVA_WAIT_NOTE_END_KEY && !l->vm_destroyed) {
        Destroy(l, 0);
        TimerStop(l);
        l->timeout_passed = 1;
        if (l->state == STATE_ExitingGracefully) TryLeave(l);
    }
    return 0;
}

// ---- Start ----

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Launcher* l = L(o);
    Trace("StartLauncher");
    if (l->state != STATE_Idle || !a1) return 0;
    std::memcpy(&l->start, ooc_as<const void>(a1), sizeof l->start);
    {
        std::lock_guard<std::mutex> lock(g_log_lock);
        g_started.push_back(l->start.folder);
    }
    Trace("ACT_InitWidgetProperties");
    JavaWidgetParams = JAVA_LAUNCH{l->start.folder, JAVA_WIDGET_INITIAL_ZONE, JAVA_WIDGET_START_VALUE};
    Trace("ACT_InitLauncherFlags");
    l->keys = static_cast<KeySlot*>(os_block_alloc(kSlots * sizeof(KeySlot)));
    if (l->keys) std::memset(l->keys, 0, kSlots * sizeof(KeySlot));
    l->timeout_passed = l->vm_active = l->vm_destroyed = l->key_active = l->covered = 0;
    l->exit_value = JAVA_LAUNCHER_EXIT_NORMAL;
    FreeText(l->index_text);
    Trace("ACT_GetMidletSuiteName");
    l->suite_name = SuiteName(l->start.folder);
    l->header = NewContent(l->suite_name);
    l->index = NewContent(kNoText);
    Enter(l, WaitingForKvmEvent);
    SM_PanelRequest(l, SM_REQUEST_OPEN, 1, &l->panel_state, const_cast<PANEL_DEFINITION*>(&java_launcher_panel), 0,
                    &l->pending_descriptor, &l->pending_argument, &l->wanted);
    return 0;
}

// ---- Covering ----

OocWord Rip(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Launcher* l = L(o);
    Trace("RipEvent");
    l->rip = ooc_as<const std::uint8_t>(a1);
    if (l->state != WaitingForKvmEvent || !l->rip || a2 < 15) return 0;
    if (l->rip[14] != 0) {
        l->covered = 0;
        return 0;
    }
    if (!l->covered) {
        l->covered = 1;
        Command(l, HIDE_JAVA_WIDGET);
        if (l->key_active) ReleaseAllKeys(l);
    } else {
        ReleaseAllKeys(l);
    }
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const auto* p = ooc_as<const std::uint8_t>(a2);
    if (p && static_cast<std::uint16_t>(a3) == 0x0E54) ooc_send(o, kRipEvent, a2, kmf_payload_available(p), 0);
    return ooc_send_super(&kClass, o, id, a1, a2, a3);
}

// ---- Timer, panel, kill ----

void Finish(Launcher* l) {
    // Only once the panel has closed: the indicators and the widget are gone.
    if (l->timer) CM_Timer_Delete(l->timer);
    l->timer = 0;
    FreeBlocks(l);
    FreeExceptionTexts(l);
    os_block_dealloc(l->query_start);
    os_block_dealloc(l->query_exit);
    os_block_dealloc(l->info_start);
    os_block_dealloc(l->info_exit);
    if (g_instance.load() == l) g_instance = nullptr;
    if (l->base.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(l);
    ooc_send0(l, OOC_DELETE);
}

OocWord Timer(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Launcher* l = L(o);
    Trace("timer");
    const std::uint8_t what = l->timer_state;
    l->timer_state = kTimerNone;
    if (what == kTimerExit && l->state == STATE_ExitingGracefully) {
        l->timeout_passed = 1;
        TryLeave(l);
    } else if (what == kTimerTidyUp && l->state == STATE_AllowTidyUp) {
        JavaLauncherExit exit{l->exit_value};
        Enter(l, JAVA_LAUNCHER_EXIT_STATE);
        if (l->owner) ooc_send1(l->owner, LAUNCHER_DELEG_EXIT, ooc_ptr(&exit));
        ooc_send0(l, JAVA_DELEG_KILL);
    }
    return 0;
}

// Ended by its owner while a dialog of its own runs: each is ended and
// reports to no one, since this launcher is freed before its answer comes.
void EndDialogs(Launcher* l) {
    if (void* note = l->wait_note) {
        const bool running = WaitNoteRunning(l);
        l->wait_note = nullptr;
        l->wait_status = kWaitNoteNone;
        DialogFrame_Of(note)->caller = nullptr;
        if (running) ooc_send0(note, JAVA_WAIT_NOTE_END);  // one already ending ends by itself
    }
    for (void** dialog : {&l->query, &l->info}) {
        void* d = *dialog;
        if (!d) continue;
        *dialog = nullptr;
        DialogFrame_Of(d)->caller = nullptr;
        ooc_send0(d, JAVA_DELEG_KILL);
    }
}

OocWord Kill(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Launcher* l = L(o);
    Trace("kill");
    EndDialogs(l);
    if (l->timer) CM_Timer_Delete(l->timer);
    l->timer = 0;
    l->killed = 1;
    if (l->panel_state == SM_PANEL_NONE && l->base.handle == 0) {
        Finish(l);
        return 0;
    }
    if (SM_EndRequested(l, &l->panel_state) == SM_Next::end) Finish(l);
    return 0;
}

OocWord Opened(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Launcher* l = L(o);
    ooc_send_super(&kClass, o, id, a1, a2, a3);
    g_panel = l->base.handle;
    if (SM_PanelOpened(l, &l->panel_state) == SM_Next::fill) l->panel_state = SM_PANEL_OPEN_REPLACEABLE;
    return 0;
}

OocWord Closed(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Launcher* l = L(o);
    ooc_send_super(&kClass, o, id, a1, a2, a3);
    g_panel = 0;
    const SM_Next next = SM_PanelClosed(l, &l->panel_state, &l->pending_descriptor, &l->pending_argument);
    if (next == SM_Next::end || (l->killed && l->panel_state == SM_PANEL_NONE)) Finish(l);
    return 0;
}

const std::uint16_t kNoEvents[] = {0};
const std::uint16_t kIndications[] = {0xFFFF, 0x0E54, 0};
const std::uint16_t* const kSubscriptions[] = {kNoEvents, kIndications, nullptr};

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Launcher* l = L(o);
    void* owner = l->owner;
    ooc_send_super(&kClass, o, id, a1, a2, a3);
    std::memset(reinterpret_cast<std::uint8_t*>(l) + sizeof(PanelApp), 0, sizeof *l - sizeof(PanelApp));
    l->owner = owner;
    l->stack = SM_StateStackN<4>{};
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    l->wait_status = kWaitNoteNone;
    l->timer = CM_Timer_Create(CM_TIMER_ONESHOT, 1, o);
    CM_ComMgr_SetReady(o);
    Enter(l, STATE_Idle);
    return ooc_ptr(o);
}

const OocEvent kEvents[] = {
    {CL_MESSAGE_IN, MessageIn},   {kRipEvent, Rip},          {JAVA_QUERY_REPORT, QueryExit},
    {JAVA_INFO_REPORT, InfoExit}, {JAVA_WAIT_NOTE_REPORT, WaitNoteExit}, {StartLauncher, Start},
    {CM_TIMER_EXPIRY, Timer},     {JAVA_DELEG_KILL, Kill},   {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, Closed},    {PANELAPP_OPENED, Opened}, {OOC_CONSTRUCT, Construct},
    {0, nullptr},
};

const OocClass kClass = {&kClass, &PanelApp_Class, kEvents, 12, sizeof(Launcher), "java_launcher_delegApplication"};

}  // namespace

void* java_launcher_delegApplication_Create(std::uint16_t start, void* owner) {
    if (g_instance.load()) return nullptr;
    auto* l = java_deleg_alloc<Launcher>(owner);
    if (!l) return nullptr;
    g_instance = l;
    ooc_new(&kClass, l, start, 0);
    return l;
}

void* java_launcher_deleg_instance() { return g_instance.load(); }

std::uint8_t java_launcher_deleg_state(const void* launcher) {
    return launcher ? static_cast<const Launcher*>(launcher)->state : 0;
}

std::uint8_t java_launcher_deleg_wait_note_status(const void* launcher) {
    return launcher ? static_cast<const Launcher*>(launcher)->wait_status : 0;
}

std::vector<JavaLauncherCommand> java_launcher_deleg_commands() {
    std::lock_guard<std::mutex> lock(g_log_lock);
    return g_commands;
}

void java_launcher_deleg_commands_clear() {
    std::lock_guard<std::mutex> lock(g_log_lock);
    g_commands.clear();
}

std::vector<JavaLauncherNotice> java_launcher_deleg_notices() {
    std::lock_guard<std::mutex> lock(g_log_lock);
    return g_notices;
}

void java_launcher_deleg_notices_clear() {
    std::lock_guard<std::mutex> lock(g_log_lock);
    g_notices.clear();
}

std::vector<std::uint32_t> java_launcher_deleg_started() {
    std::lock_guard<std::mutex> lock(g_log_lock);
    return g_started;
}

void java_launcher_deleg_started_clear() {
    std::lock_guard<std::mutex> lock(g_log_lock);
    g_started.clear();
}

std::uint32_t java_launcher_deleg_panel() { return g_panel.load(); }

