// java_download_delegApplication: the class, its progress panel and notes,
// and the translation of its events into steps of its chart
// (java_download_flow.cpp).
#include "java_download_deleg.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "java_download_impl.h"
#include "java_download_ops.h"
#include "java_installer_deleg.h"
#include "java_loader_deleg.h"
#include "java_note.h"
#include "os_mem.h"
#include "panel_app.h"
#include "sett_dialogs.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"
#include "wgt_misc.h"

void* java_download_loader = nullptr;
// Shown by java_download_show_note when it is called with text 0, in place of a numbered text.
ucs2_char java_download_error_text[80] = {};

namespace {

using State = JavaDownloadState;

// The one live delegate. Create sets it before construction and Destroy clears it, so a delegate
// that is killed but still waiting for its panel or loader keeps blocking a new one.
std::atomic<java_download_delegApplication*> g_instance{nullptr};
// Handle of the open progress panel, 0 when none is open. Opened and Closed copy it here so that
// the view function can read it without touching the delegate.
std::atomic<std::uint32_t> g_panel{0};

// Guards the four logs below; the two atomics above are read and written without it. It is not
// recursive, so no code may trace while holding it.
std::mutex g_log_lock;
std::vector<std::string> g_traces;
std::vector<std::u16string> g_progress_texts;
std::vector<std::uint16_t> g_notes;
std::vector<JavaDownloadStarted> g_started;

// Copies the start record's contents into the log, because the record belongs to the starter and
// may not outlive the run. The data is taken by length, so zero bytes inside it survive; the URL
// is cut at 1024 units. At 256 records the oldest one makes room.
void LogStart(const pJavaDownloadStart& s) {
    JavaDownloadStarted r{s.installed_folder, s.kind, {}, {}, {}, s.url != nullptr, s.mime != nullptr};
    if (s.data && s.length) r.data.assign(reinterpret_cast<const char*>(s.data), s.length);
    for (const ucs2_char* p = s.url; p && *p && r.url.size() < 1024; ++p) r.url += static_cast<char16_t>(*p);
    if (s.mime) r.mime = s.mime;
    std::lock_guard<std::mutex> lock(g_log_lock);
    if (g_started.size() >= 256) g_started.erase(g_started.begin());
    g_started.push_back(std::move(r));
}

java_download_delegApplication* D(void* o) { return static_cast<java_download_delegApplication*>(o); }

}  // namespace

void java_download_trace(const char* name) {
    java_sm_trace("java_download_deleg", name);
    std::lock_guard<std::mutex> lock(g_log_lock);
    // The oldest quarter goes in one step, so the costly shift of the vector happens once per 2048
    // traces: at 8192 entries 6144 stay, and the new name becomes number 6145.
    if (g_traces.size() >= 8192) g_traces.erase(g_traces.begin(), g_traces.begin() + 2048);
    g_traces.emplace_back(name);
}

namespace {

void Trace(const char* name) { java_download_trace(name); }

// ---- The progress panel ----

constexpr std::uint16_t kProgressLayout = 332;
constexpr std::uint16_t kTextZone = 0x01, kLeftZone = 21, kRightZone = 25;
constexpr std::uint16_t kChildText = 1, kChildStop = 2, kChildCancel = 3;
constexpr std::uint16_t kTextStop = 2783, kTextCancel = 2733;
constexpr AttrWord kTextTag = attr_long(ATTR_TEXT);
constexpr std::uint16_t kPressed = UI_KEY_PRESS;

const ucs2_char kNoText[] = {0};
// The first word counts the whole list, itself included: 3 for one tag and its value, 5 for two
// such pairs. The text starts empty because the real one arrives by SET_PROGRESS_TEXT once the
// panel is open.
const AttrWord kProgressTextAttrs[] = {3, kTextTag, ooc_ptr(kNoText)};
const AttrWord* StopAttrs() {
    // Static because the child entry keeps only the address of this list; it is built on the first
    // call, made while kProgressChildren is initialised.
    static const AttrWord a[] = {3, kTextTag, ooc_ptr(TEXT_ID(kTextStop))};
    return a;
}
const AttrWord* CancelAttrs() {
    static const AttrWord a[] = {3, kTextTag, ooc_ptr(TEXT_ID(kTextCancel))};
    return a;
}
const PANEL_CHILD_ENTRY kProgressChildren[] = {
    {kChildText, 0, &LabelWidget_Class.base, kTextZone, 0, kProgressTextAttrs, nullptr, 0},
    {kChildStop, 0, &ButtonWidget_Class.base, kLeftZone, 0, StopAttrs(), nullptr, 0},
    {kChildCancel, 0, &ButtonWidget_Class.base, kRightZone | PANEL_ZONE_LAST, 0, CancelAttrs(), nullptr, 0},
};
// The command's text is its second word.
const PanelActionWord kSetText[] = {pa_head(kChildText, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_B), ATTR_TEXT,
                                    0};
// A press on either button comes back to the delegate as PANELAPP_NOTIFIED with this code as its
// first argument; Notified turns it into a step of the chart.
const PanelActionWord kStop[] = {pa_head(PA_NOTIFY, StopDownload, PA_LAST | PA_NONE)};
const PanelActionWord kCancel[] = {pa_head(PA_NOTIFY, CancelDownload, PA_LAST | PA_NONE)};
// Connects the panel to the delegate in both directions: the command carries the text in, the two
// key presses carry notifications out. PANEL_MAP_LAST has to stay on the last real entry.
const PANEL_MAP_ENTRY kProgressMap[] = {
    {SET_PROGRESS_TEXT, UI_KIND_COMMAND, kSetText},
    {0xE003 | kPressed, UI_KIND_EVENT, kStop},
    {0xE004 | kPressed, UI_KIND_EVENT | PANEL_MAP_LAST, kCancel},
    {0, 0, nullptr},
};


}  // namespace

const PANEL_DEFINITION java_download_progress_panel = {kProgressChildren, kProgressMap, kProgressLayout};

namespace {

// The note contents: {3, text item} for every note but those of 743 and
// 744, which carry the text item twice. Constant lists but for the
// load-error note's, whose text is the module's error text.
OocWord g_note_content[5];

void Log(std::vector<std::u16string>& log, const ucs2_char* t) {
    std::u16string s;
    // A text id is not a readable pointer, so it is logged as an empty string, as is null. An
    // entry is added in either case, which keeps one log entry for each text sent.
    if (t && !text_is_id(t))
        for (; *t && s.size() < 200; ++t) s += static_cast<char16_t>(*t);
    std::lock_guard<std::mutex> lock(g_log_lock);
    if (log.size() >= 1024) log.erase(log.begin(), log.begin() + 256);
    log.push_back(std::move(s));
}

// ---- Ending ----

// Once nothing of the run can reach it: its timer, every block it holds
// and the registration go, the flag is cleared.
void Destroy(java_download_delegApplication* d) {
    Trace("Destroy");
    // The timer is deleted first, so that it cannot expire into a delegate whose blocks are
    // already freed. Kill may have deleted it before and left 0 here.
    if (d->timer) CM_Timer_Delete(d->timer);
    d->timer = 0;
    java_download_flow_free(d);
    if (g_instance.load() == d) g_instance = nullptr;
    if (d->base.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(d);
    // This must stay last: the delegate is gone afterwards. Kill, Closed and LoaderCanned return
    // without touching it again.
    ooc_send0(d, OOC_DELETE);
}

// ---- Events ----

OocWord Activation(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    java_download_delegApplication* d = D(o);
    Trace("APPLICATION_ACTIVATION");
    // A start counts only in the idle state and with a record. A second start during a run is
    // traced and dropped, so it cannot replace the record in use.
    if (d->state != static_cast<std::uint8_t>(State::STATE_Java_download_idle) || !a1) {
        Trace("DEFAULT!");
        return 0;
    }
    // Only the pointer is stored here; the record remains the starter's.
    d->start = ooc_as<const pJavaDownloadStart>(a1);
    LogStart(*d->start);
    java_download_flow_step(d, JAVA_FLOW_ACTIVATION);
    return 0;
}

bool InState(const java_download_delegApplication* d, std::initializer_list<State> states) {
    for (State s : states)
        if (d->state == static_cast<std::uint8_t>(s)) return true;
    return false;
}

OocWord QueryExit(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    java_download_delegApplication* d = D(o);
    Trace("CONF_QUERY_EXIT");
    // An answer is taken only in the three states that show a query; elsewhere it is dropped
    // before it can overwrite query_answer.
    if (!InState(d, {State::STATE_Display_Current_Version, State::STATE_Display_New_Version,
                     State::STATE_Display_Run_Query})) {
        Trace("DEFAULT!");
        return 0;
    }
    d->query_answer = static_cast<std::uint16_t>(a1);
    // The query is done with: it is freed (it touches nothing of itself
    // after its answer).
    if (void* q = d->query) {
        // The field is cleared before the kill event goes out, and both happen before the chart
        // steps. A query started by that step would therefore be stored in an empty field and not
        // be the one killed here.
        d->query = nullptr;
        ooc_send0(q, JAVA_DELEG_KILL);
    }
    java_download_flow_step(d, JAVA_FLOW_QUERY_ANSWER);
    return 0;
}

OocWord InstallerExit(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    java_download_delegApplication* d = D(o);
    Trace("INSTALLER_DELEG_EXIT");
    // The installer ends itself after its answer.
    d->installer = nullptr;
    // Without a result record the earlier installer_result stays as it was.
    if (a1) std::memcpy(&d->installer_result, ooc_as<const void>(a1), sizeof d->installer_result);
    // The answer is recorded in every state, but the chart steps only in the two states that wait
    // for it. An installer that answers during STATE_Wait_For_JAR_File, for example, leaves its
    // result and this mark for later and moves nothing.
    java_download_deleg_Set_Installer_Responsed(d);
    if (InState(d, {State::STATE_Wait_for_check_result, State::STATE_Save_App}))
        java_download_flow_step(d, JAVA_FLOW_INSTALLER_ANSWER);
    return 0;
}

OocWord LoaderResponse(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    Trace("FILE_LOADER_RESP");
    // Passed on without a state check, so the called operation has to cope with a response in any
    // state. The response record comes in the second argument, not the first.
    java_download_deleg_Loader_Response(D(o), ooc_as<JavaLoaderResponse>(a2));
    return 0;
}

OocWord LoaderError(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    java_download_delegApplication* d = D(o);
    Trace("FILE_LOADER_HTTP_ERROR");
    java_download_deleg_Loader_Error(d, ooc_as<const std::uint16_t>(a1), static_cast<std::uint32_t>(a2));
    return 0;
}

OocWord ValidatorExit(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    java_download_delegApplication* d = D(o);
    Trace("ExitSettValidDeleg");
    // The validator's record stays its own: the delegate keeps a copy,
    // which its operations free.
    os_block_dealloc(d->validator_exit);
    d->validator_exit = static_cast<std::uint8_t*>(os_block_alloc(4));
    if (d->validator_exit) {
        // Zeroed first, so that an answer without a record reads as four zero bytes. If no memory
        // is left the pointer stays null and the chart is still stepped, so its code must expect
        // null.
        std::memset(d->validator_exit, 0, 4);
        if (a1) std::memcpy(d->validator_exit, ooc_as<const void>(a1), 4);
    }
    // The validator may finish before the chart reaches the state that waits for it. Such an early
    // answer is only marked as received; stepping the chart here would move it out of an unrelated
    // state.
    if (InState(d, {State::STATE_WaitingSettValidDeleg})) {
        java_download_flow_step(d, JAVA_FLOW_VALIDATOR_ANSWER);
    } else {
        java_download_deleg_Set_SettValid_Responsed(d);
    }
    return 0;
}

OocWord LoaderCanned(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    java_download_delegApplication* d = D(o);
    Trace("FILE_LOADER_CANNED");
    if (d->awaiting_canned) {
        // Killed while its loader closed: the loader is gone now.
        d->awaiting_canned = 0;
        // Destruction needs both the loader and the panel gone, and they may finish in either
        // order. If the panel is still up, this only clears the flag and Closed destroys the
        // delegate later; if the panel went first, Closed left the work to this line.
        if (d->panel_state == SM_PANEL_NONE && d->killed && d->state == static_cast<std::uint8_t>(State::ENDED))
            Destroy(d);
        return 0;
    }
    if (InState(d, {State::STATE_Wait_for_load_cancel, State::STATE_Wait_for_Loader_to_Stop}))
        java_download_flow_step(d, JAVA_FLOW_CANNED);
    else Trace("DEFAULT!");
    return 0;
}

OocWord LoadDone(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    java_download_delegApplication* d = D(o);
    Trace("LOAD_DONE");
    // Completion matters only while a download or a post result is awaited; a late event, for
    // instance after the user pressed stop, is traced and ignored.
    if (InState(d, {State::STATE_Wait_For_JAR_File, State::STATE_Wait_for_Post_Result}))
        java_download_flow_step(d, JAVA_FLOW_LOAD_DONE);
    else Trace("DEFAULT!");
    return 0;
}

OocWord LauncherExit(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    java_download_delegApplication* d = D(o);
    Trace("LAUNCHER_DELEG_EXIT");
    if (!InState(d, {State::STATE_Run_App})) {
        Trace("DEFAULT!");
        return 0;
    }
    d->launcher = nullptr;
    // A block left from an earlier launch is reused, so there is at most one. An answer without a
    // record is stored as a zero result, and the chart steps even if no block could be had.
    if (!d->launcher_exit) d->launcher_exit = static_cast<JavaLauncherExit*>(os_block_alloc(sizeof(JavaLauncherExit)));
    if (d->launcher_exit) *d->launcher_exit = a1 ? *ooc_as<const JavaLauncherExit>(a1) : JavaLauncherExit{0};
    java_download_flow_step(d, JAVA_FLOW_LAUNCHER_ANSWER);
    return 0;
}

OocWord TimerExpired(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    java_download_delegApplication* d = D(o);
    Trace("java_download_deleg_Timer_TIMEOUT");
    // The purpose is the state in which the timer was started. If the chart has moved on since,
    // the two differ and the expiry is ignored. It is cleared before the step because
    // java_download_start_timer does nothing while the purpose equals the state, so a step that
    // stays in the same state could not start the timer again.
    const std::uint8_t purpose = d->timer_purpose;
    d->timer_purpose = JAVA_DOWNLOAD_TIMER_NONE;
    if (purpose != JAVA_DOWNLOAD_TIMER_NONE && purpose == d->state) java_download_flow_step(d, JAVA_FLOW_TIMER);
    else Trace("DEFAULT!");
    return 0;
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    java_download_delegApplication* d = D(o);
    const auto code = static_cast<std::uint16_t>(a1);
    // The codes share one event, so each is accepted only in the states that expect it. A stop
    // press that arrives after the download state was left falls through to the default trace.
    if (code == PNL_NOTE_NOTELOST && InState(d, {State::STATE_Wait_For_Note_Response})) {
        Trace("PNL_NOTE_NOTELOST");
        d->note_reason = static_cast<std::uint8_t>(a2);
        java_download_flow_step(d, JAVA_FLOW_NOTE_LOST);
        return 0;
    }
    if ((code == StopDownload || code == CancelDownload) &&
        InState(d, {State::STATE_Wait_For_JAR_File, State::STATE_Wait_for_Post_Result})) {
        Trace(code == StopDownload ? "StopDownload" : "CancelDownload");
        java_download_flow_step(d, code == StopDownload ? JAVA_FLOW_STOP : JAVA_FLOW_CANCEL);
        return 0;
    }
    Trace("Default receive from panel");
    return 0;
}

OocWord Opened(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    java_download_delegApplication* d = D(o);
    // The base class handles the event first, and the panel handle is read only after that.
    ooc_send_super(&java_download_delegApplication_Class, o, id, a1, a2, a3);
    g_panel = d->base.handle;
    // A request made while the panel was opening could not be carried out then and was noted in
    // panel_state. It is honoured now by closing at once; the new state tells Closed whether to
    // stop, open the next panel or end the delegate.
    switch (d->panel_state) {
        case SM_PANEL_OPENING_CLOSE:
            ooc_send0(d, PANELAPP_CLOSE);
            d->panel_state = SM_PANEL_CLOSING;
            return 0;
        case SM_PANEL_OPENING_REOPEN:
            ooc_send0(d, PANELAPP_CLOSE);
            d->panel_state = SM_PANEL_CLOSING_REOPEN;
            return 0;
        case SM_PANEL_OPENING_END:
            ooc_send0(d, PANELAPP_CLOSE);
            d->panel_state = SM_PANEL_CLOSING_END;
            return 0;
        case SM_PANEL_OPENING:
        case SM_PANEL_OPEN_RELEASABLE:
        case SM_PANEL_OPEN_REPLACEABLE:
            // Only these two kinds show a progress text. A missing text is sent as an empty one,
            // never as null.
            if (d->panel_kind == static_cast<std::uint8_t>(State::STATE_Wait_For_InstallerToKill_or_IgnoreLoadDone) ||
                d->panel_kind == static_cast<std::uint8_t>(State::STATE_Wait_For_JAR_File)) {
                Trace("SET_PROGRESS_TEXT");
                Log(g_progress_texts, d->progress_text);
                PanelApp_SendPanelCommand(d, SET_PROGRESS_TEXT, 0, ooc_ptr(d->progress_text ? d->progress_text : kNoText),
                                          0);
                d->panel_state = SM_PANEL_OPEN_REPLACEABLE;
                return 0;
            }
            break;
        default: break;
    }
    Trace("DEFAULT CustomizePanel!");
    return 0;
}

OocWord Closed(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    java_download_delegApplication* d = D(o);
    ooc_send_super(&java_download_delegApplication_Class, o, id, a1, a2, a3);
    g_panel = 0;
    switch (d->panel_state) {
        case SM_PANEL_CLOSING: d->panel_state = SM_PANEL_NONE; break;
        case SM_PANEL_CLOSING_REOPEN: {
            // The pending request is taken out and the state set to SM_PANEL_OPENING before the
            // open event is sent, so whatever runs during the send finds no stale request and the
            // right state.
            void* descriptor = d->pending_descriptor;
            const OocWord argument = d->pending_argument;
            d->pending_descriptor = nullptr;
            d->pending_argument = 0;
            d->panel_state = SM_PANEL_OPENING;
            ooc_send(d, PANELAPP_OPEN, ooc_ptr(descriptor), 1, argument);
            break;
        }
        case SM_PANEL_CLOSING_END:
            d->panel_state = SM_PANEL_NONE;
            // With the loader still closing, the delegate must live on to receive
            // FILE_LOADER_CANNED, and LoaderCanned then destroys it.
            if (!d->awaiting_canned) Destroy(d);
            break;
        default: Trace("default PanelFinished!!!"); break;
    }
    return 0;
}

OocWord Kill(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    java_download_delegApplication* d = D(o);
    Trace("java_download_deleg_Kill");
    // A repeated kill is ignored; otherwise the run would be abandoned and the panel closed twice.
    if (d->killed) return 0;
    d->killed = 1;
    // No expiry may step the chart from here on. The zero keeps Destroy from deleting the timer a
    // second time.
    if (d->timer) CM_Timer_Delete(d->timer);
    d->timer = 0;
    // Ended by its owner during a run: what it started is ended too, and
    // nobody hears of the run.
    if (d->state != static_cast<std::uint8_t>(State::ENDED)) java_download_flow_abandon(d);
    // With this state set, the handlers that check for a particular state drop events that still
    // arrive while the panel or loader closes.
    d->state = static_cast<std::uint8_t>(State::ENDED);
    // How soon the delegate goes depends on its panel. Killed during SM_PANEL_OPENING it becomes
    // SM_PANEL_OPENING_END; Opened then sends the close and sets SM_PANEL_CLOSING_END, and Closed
    // finally sets SM_PANEL_NONE and destroys it. With no panel and no closing loader it is
    // destroyed right here.
    switch (d->panel_state) {
        case SM_PANEL_NONE:
            if (!d->awaiting_canned) Destroy(d);
            break;
        case SM_PANEL_OPENING:
        case SM_PANEL_OPENING_REOPEN:
        case SM_PANEL_OPENING_CLOSE: d->panel_state = SM_PANEL_OPENING_END; break;
        case SM_PANEL_OPEN_RELEASABLE:
        case SM_PANEL_OPEN_REPLACEABLE:
            ooc_send0(d, PANELAPP_CLOSE);
            d->panel_state = SM_PANEL_CLOSING_END;
            break;
        case SM_PANEL_CLOSING:
        // Also cancels a pending reopen, since Closed will take the ending branch instead.
        case SM_PANEL_CLOSING_REOPEN: d->panel_state = SM_PANEL_CLOSING_END; break;
        default: Trace("default Kill ControlState!!!"); break;
    }
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The number decides only whether a trace is written; every message goes on to the base class.
    if (static_cast<std::uint16_t>(a3) != 0x0E41) Trace("DEFAULT SERVER!");
    return ooc_send_super(&java_download_delegApplication_Class, o, id, a1, a2, a3);
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    java_download_delegApplication* d = D(o);
    // Saved because the memset below wipes every field after the PanelApp part, including the
    // owner that java_deleg_alloc stored.
    void* owner = d->owner;
    ooc_send_super(&java_download_delegApplication_Class, o, id, a1, a2, a3);
    // Begins after the PanelApp part, which the base class has just constructed and which must not
    // be cleared. Fields with a starting value have to be set after this line.
    std::memset(reinterpret_cast<std::uint8_t*>(d) + sizeof(PanelApp), 0, sizeof *d - sizeof(PanelApp));
    d->owner = owner;
    d->stack = SM_StateStackN<7>{};
    d->loader_owner = d;
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    static const std::uint16_t kNone[] = {0};
    static const std::uint16_t* const kNoSubscriptions[] = {kNone, nullptr};
    CM_ComMgr_SetSubscriptions(o, kNoSubscriptions);
    d->timer = CM_Timer_Create(CM_TIMER_ONESHOT, 1, o);
    CM_ComMgr_SetReady(o);
    // Activation accepts a start in this state only, so construction has to end here.
    java_download_enter(d, State::STATE_Java_download_idle);
    return ooc_ptr(o);
}

// Handlers by event id, closed by the zero entry.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {APPLICATION_ACTIVATION, Activation},
    {CONF_QUERY_EXIT, QueryExit},
    {JAVA_INSTALLER_REPORT, InstallerExit},
    {FILE_LOADER_RESP, LoaderResponse},
    {FILE_LOADER_HTTP_ERROR, LoaderError},
    {ExitSettValidDeleg, ValidatorExit},
    {FILE_LOADER_CANNED, LoaderCanned},
    {LOAD_DONE, LoadDone},
    {JAVA_LAUNCHER_REPORT, LauncherExit},
    {CM_TIMER_EXPIRY, TimerExpired},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_CLOSED, Closed},
    {java_download_deleg_Kill, Kill},
    {CL_MESSAGE_IN, MessageIn},
    {0, nullptr},
};

}  // namespace

// The 16 equals the number of handlers in kEvents without the closing entry, so it has to change
// together with that table.
const OocClass java_download_delegApplication_Class = {&java_download_delegApplication_Class,
                                                       &PanelApp_Class,
                                                       kEvents,
                                                       16,
                                                       sizeof(java_download_delegApplication),
                                                       "java_download_delegApplication"};

// Returns null when a delegate exists or memory is short, so the caller must check before sending
// the start event.
void* java_download_delegApplication_Create(OocWord object, void* owner) {
    if (g_instance.load()) return nullptr;
    auto* d = java_deleg_alloc<java_download_delegApplication>(owner);
    if (!d) return nullptr;
    g_instance = d;
    ooc_new(&java_download_delegApplication_Class, d, object, 0);
    return d;
}

// ---- Shared with the chart ----

const char* java_download_state_name(std::uint8_t s) {
    switch (static_cast<State>(s)) {
        case State::ENDED: return "ENDED";
        case State::STATE_Display_Current_Version: return "STATE_Display_Current_Version";
        case State::STATE_Wait_for_check_result: return "STATE_Wait_for_check_result";
        case State::STATE_Display_New_Version: return "STATE_Display_New_Version";
        case State::STATE_Wait_For_InstallerToKill_or_IgnoreLoadDone:
            return "STATE_Wait_For_InstallerToKill_or_IgnoreLoadDone";
        case State::STATE_Make_Sure_Leave_JAR_State: return "STATE_Make_Sure_Leave_JAR_State";
        case State::STATE_Wait_For_JAR_File: return "STATE_Wait_For_JAR_File";
        case State::STATE_Wait_for_load_cancel: return "STATE_Wait_for_load_cancel";
        case State::STATE_Wait_For_Note_Response: return "STATE_Wait_For_Note_Response";
        case State::STATE_Wait_for_Post_Result: return "STATE_Wait_for_Post_Result";
        case State::STATE_Run_App: return "STATE_Run_App";
        case State::STATE_Display_Run_Query: return "STATE_Display_Run_Query";
        case State::STATE_Save_App: return "STATE_Save_App";
        case State::STATE_AllowTidyUp: return "STATE_AllowTidyUp";
        case State::STATE_Java_download_idle: return "STATE_Java_download_idle";
        case State::STATE_Wait_for_Loader_to_Stop: return "STATE_Wait_for_Loader_to_Stop";
        case State::STATE_WaitingSettValidDeleg: return "STATE_WaitingSettValidDeleg";
    }
    // Reached when the byte matches none of the states.
    return "?";
}

void java_download_enter(java_download_delegApplication* d, JavaDownloadState s) {
    const auto v = static_cast<std::uint8_t>(s);
    // Entering the state already held traces only the entry, and nothing is traced as left when
    // coming from ENDED. The function sets and traces the state; it runs no action of the chart.
    if (d->state != v && d->state != static_cast<std::uint8_t>(State::ENDED))
        Trace((std::string("Exiting State ") + java_download_state_name(d->state)).c_str());
    d->state = v;
    Trace((std::string("Entering State ") + java_download_state_name(v)).c_str());
}

void java_download_request_panel(java_download_delegApplication* d, JavaDownloadState kind) {
    // Stored before the request because Opened looks at the kind to decide whether to send the
    // progress text. The request works directly on the panel state and pending fields that Opened,
    // Closed and Kill use.
    d->panel_kind = static_cast<std::uint8_t>(kind);
    SM_PanelRequest(d, SM_REQUEST_OPEN, 1, &d->panel_state, const_cast<PANEL_DEFINITION*>(&java_download_progress_panel),
                    0, &d->pending_descriptor, &d->pending_argument, &d->panel_wanted);
}

void java_download_release_panel(java_download_delegApplication* d) {
    SM_PanelRequest(d, SM_REQUEST_GIVE_UP, 0, &d->panel_state, nullptr, 0, &d->pending_descriptor,
                    &d->pending_argument, &d->panel_wanted);
}

void java_download_show_note(java_download_delegApplication* d, std::uint16_t text) {
    Trace("NOTE_ERROR");
    {
        // The lock ends with this block, before the note is sent: a handler run by the send may
        // trace, which takes the same lock and would otherwise wait forever.
        std::lock_guard<std::mutex> lock(g_log_lock);
        g_notes.push_back(text);
    }
    const ucs2_char* t = text ? TEXT_ID(text) : java_download_error_text;
    const bool twice = text == 743 || text == 744;
    // Text 743 gives {5, tag, text, tag, text}; text 0 gives {3, tag, error text, 0, 0}. The list
    // is a global because its address is handed over with the note, and the next note overwrites
    // it.
    g_note_content[0] = twice ? 5 : 3;
    g_note_content[1] = kTextTag;
    g_note_content[2] = ooc_ptr(t);
    g_note_content[3] = twice ? kTextTag : 0;
    g_note_content[4] = twice ? ooc_ptr(t) : 0;
    ooc_send(d, PANELAPP_NOTE_1, ooc_ptr(&java_note_panel), ooc_ptr(g_note_content), 0);
}

void java_download_start_timer(java_download_delegApplication* d) {
    // A timer already started for this state is left running, so repeated calls do not push its
    // expiry back.
    if (d->timer_purpose == d->state) return;
    d->timer_purpose = d->state;
    if (d->timer) CM_Timer_Start(d->timer, 1);
}

// ---- Views ----

void* java_download_deleg_instance() { return g_instance.load(); }

std::uint8_t java_download_deleg_state(const void* deleg) {
    // No delegate reads as 0.
    return deleg ? static_cast<const java_download_delegApplication*>(deleg)->state : 0;
}

std::uint32_t java_download_deleg_panel() { return g_panel.load(); }

std::vector<std::string> java_download_deleg_traces() {
    // The views return copies made under the lock, so a caller can walk them while the delegate
    // goes on logging.
    std::lock_guard<std::mutex> lock(g_log_lock);
    return g_traces;
}

std::vector<std::u16string> java_download_deleg_progress_texts() {
    std::lock_guard<std::mutex> lock(g_log_lock);
    return g_progress_texts;
}

std::vector<std::uint16_t> java_download_deleg_notes() {
    std::lock_guard<std::mutex> lock(g_log_lock);
    return g_notes;
}

std::vector<JavaDownloadStarted> java_download_deleg_started() {
    std::lock_guard<std::mutex> lock(g_log_lock);
    return g_started;
}

void java_download_deleg_views_clear() {
    // Empties the four logs together under one lock; the instance and panel handle are live state
    // and stay.
    std::lock_guard<std::mutex> lock(g_log_lock);
    g_started.clear();
    g_traces.clear();
    g_progress_texts.clear();
    g_notes.clear();
}
