// The media player delegate: one request per instance, from MMP_START_REQ
// to MMP_CLOSED_IND. See mm_player_deleg.h.
//
// States: 8 made, waiting for the start; 6 an invalid request waiting one
// tick before its end; 4 the player panel shown; 3 options asked while the
// panel's media object is not known yet; 2 the options list open; 7 an
// option reported with MMP_SELECT_IND, the blank screen shown; 5 closing,
// waiting for the last note to go; 0 terminating.
#include "mm_player_deleg.h"

#include <cstring>

#include "MM_opt_list_deleg.h"
#include "blank_app.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "note_panels.h"
#include "os_mem.h"
#include "panel.h"
#include "panel_app.h"
#include "panel_server.h"
#include "sm_runtime.h"
#include "text.h"
#include "vvol_appl.h"
#include "wgt_media.h"

namespace {

// Runs a player panel on behalf of an owner and turns what the panel, the options list, the timers
// and the volume application report into indications to that owner. A start or update request is
// copied and validated, the panel is opened, and Setup fills it with commands; when the panel
// reports the end of the setup, MediaReady starts the media or opens the options. While the
// options list is open, its results are only recorded in pending_action and carried out once the
// list has ended. Endings go through Close, which releases timers, blank screen and note before
// the player terminates and frees itself. The owner's last word is MMP_CLOSED_IND, sent after the
// player has been deleted.
#define MMP_ASSERT(text) ::host::assert_report(text, "mm_player_deleg", __LINE__)

enum : std::uint8_t {
    kTerminating = 0,
    kOptionsOpen = 2,
    kAskedObject = 3,
    kShown = 4,
    kClosingNote = 5,
    kInvalid = 6,
    kSelected = 7,
    kMade = 8,
};
enum : std::uint8_t { kStopped = 0, kPaused = 1, kPlaying = 2 };
// What PendingAction does once the options list has gone. The value 0, set when the list opens,
// means that nothing was recorded and leads back to the player.
enum : std::uint8_t {
    kActSelect = 7,
    kActPlayer = 8,
    kActEndExtra = 9,
    kActEndResult = 10,
    kActClose = 11,
    kActPlayerAgain = 12,
    kActValidate = 13,
};
// Timer user bytes.
constexpr std::uint8_t kUserOneShot = 1, kUserProgress = 2, kUserKeepAlive = 3;
constexpr std::uint16_t kProgressTicks = 20;    // 100 ms
// At 5 ms a tick this is 14 seconds.
constexpr std::uint16_t kKeepAliveTicks = 2800;
// Has to match the period of kProgressTicks, 20 ticks of 5 ms, or the displayed time drifts from
// the media between position reports.
constexpr std::int32_t kProgressStepMs = 100;
// Internal events for the call server's indications.
constexpr std::uint16_t kEvCallEnded = 0x8465;
constexpr std::uint16_t kEvCallSetUp = 0x8466;
constexpr std::uint16_t kCallInd05 = 0x0105, kCallInd53 = 0x0153;
// Texts.
constexpr std::uint16_t kTxtBack = 2731, kTxtSelect = 2776, kTxtStopTitle = 2783;
constexpr std::uint16_t kTxtMuteOn = 945, kTxtMuteOff = 946, kTxtError2 = 949, kTxtError5 = 1672;
constexpr std::uint8_t kNoEntry = 0xFF;

const ucs2_char kEmpty[] = {0};

// Everything after the base is zeroed by one memset in Construct, so a new member starts as 0 or
// null unless it is set there. The text and listener records live here because their addresses are
// handed to the panel and to the volume application.
struct Player {
    PanelApp base;
    SM_StateStackN<3> stack;
    std::uint8_t panel_state;
    std::uint8_t panel_wanted;
    void* saved_descriptor;
    OocWord saved_parent;
    void* owner;
    void* blank;
    void* options;
    MmPlayerResult* end_result;   // the player's; freed with it
    std::uint32_t keep_alive_timer;
    std::uint32_t progress_timer;
    std::uint32_t one_shot_timer;
    // A copy of the owner's structure, but its strings, items and media pointers still belong to
    // the owner.
    MmPlayerRequest request;
    text_param texts[4];          // first line, second line, elapsed time, note
    ucs2_char elapsed_text[10];
    VvolListenerRecord listener;
    void* panel_object;           // the media object the panel reported
    std::int32_t elapsed_ms;
    std::uint8_t blank_shown;
    std::uint8_t result_type;
    std::uint8_t keep_alive_running;
    std::uint8_t mute;
    // Set at the end of each Setup: the next mute report is only compared with mute, not taken
    // over.
    std::uint8_t first_mute_report;
    std::uint8_t pending_note;
    // Once set, Validate no longer checks the request, so a later update may name neither a source
    // nor an object.
    std::uint8_t media_ready;
    std::uint8_t play_state;
    std::uint8_t progress_ended;
    std::uint8_t selected_index;
    std::uint8_t extra_leads;     // the last options list began with the extra item
    std::uint8_t pending_action;
    std::uint8_t mute_received;
    std::uint8_t state;
    // Set by the first Close; later calls return at once.
    std::uint8_t closing;
};

Player* P(void* o) { return static_cast<Player*>(o); }

void Cmd(Player* d, std::uint16_t code, OocWord a = 0, OocWord b = 0, OocWord c = 0) {
    PanelApp_SendPanelCommand(d, code, a, b, c);
}

void* VolumeApp() { return CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, VVOL_APPL_OBJECT)); }

// The volume application is an object of this task; without it (a proxy
// stands for an object elsewhere) nothing is sent.
void ToVolumeApp(std::uint16_t event, OocWord a1, OocWord a2 = 0) {
    void* v = VolumeApp();
    if (!v) return;
    if (!CL_IsProxy(v)) ooc_send(v, event, a1, a2, 0);
    // The lookup's result is released here whether it was the object itself or a proxy, so each
    // successful VolumeApp call needs this counterpart.
    ooc_send0(v, CL_RELEASE);
}

const ucs2_char* TextOr(const ucs2_char* t) { return t ? t : kEmpty; }

// ---- Timers ----

void DeleteTimer(std::uint32_t& handle) {
    if (handle) CM_Timer_Delete(handle);
    handle = 0;
}

void DeleteTimers(Player* d) {
    DeleteTimer(d->keep_alive_timer);
    d->keep_alive_running = 0;
    DeleteTimer(d->progress_timer);
    DeleteTimer(d->one_shot_timer);
}

// ---- Elapsed time ----

void Digits(ucs2_char* out, std::uint32_t value) {
    out[0] = static_cast<ucs2_char>('0' + value / 10 % 10);
    out[1] = static_cast<ucs2_char>('0' + value % 10);
    out[2] = 0;
}

void ShowElapsed(Player* d) {
    // A position before the start reads as the start.
    const std::uint32_t seconds = d->elapsed_ms > 0 ? static_cast<std::uint32_t>(d->elapsed_ms) / 1000 : 0;
    // For example, 3725000 ms are 3725 seconds, which split into "05" seconds, "02" minutes and
    // "01" hours.
    ucs2_char sec[3], min[3], hour[3];
    Digits(sec, seconds % 60);
    Digits(min, seconds / 60 % 60);
    Digits(hour, seconds / 3600 % 100);
    static const ucs2_char kFormat[] = {'%', '1', 'U', ':', '%', '0', 'U', 0};
    const ucs2_char* text = text_format(kFormat, sec, min, hour);
    // The copy is limited to 9 characters, so the terminator set next fits in the buffer of 10.
    ucs2_strncpy(d->elapsed_text, text ? text : kEmpty, 9);
    d->elapsed_text[9] = 0;
    d->texts[2] = text_param_make(d->elapsed_text);
    Cmd(d, MMP_CMD_SECOND_LINE, 0, ooc_ptr(&d->texts[2]));
}

void StartProgress(Player* d) {
    // Created on demand, because a selection or a final position report deletes this timer.
    if (!d->progress_timer) d->progress_timer = CM_Timer_Create(CM_TIMER_PERIODIC, kUserProgress, d);
    if (d->progress_timer) CM_Timer_Start(d->progress_timer, kProgressTicks);
}

void StopProgress(Player* d) {
    if (d->progress_timer) CM_Timer_Stop(d->progress_timer);
}

// Stopping puts the elapsed time back to 0, while pausing keeps it. The keep-alive timer is
// touched only when playing begins or ends, so a repeated play report does not restart its period;
// the panel gets the same command at both changes and again at each expiry.
void SetPlayState(Player* d, std::uint8_t play) {
    const std::uint8_t was = d->play_state;
    d->play_state = play;
    switch (play) {
    case kStopped:
        StopProgress(d);
        d->elapsed_ms = 0;
        ShowElapsed(d);
        break;
    case kPaused: StopProgress(d); break;
    default: StartProgress(d); break;
    }
    // The keep-alive runs while playing.
    if (play == kPlaying && was != kPlaying && d->keep_alive_timer) {
        CM_Timer_Start(d->keep_alive_timer, kKeepAliveTicks);
        d->keep_alive_running = 1;
        Cmd(d, MMP_CMD_KEEP_ALIVE);
    } else if (play != kPlaying && was == kPlaying && d->keep_alive_timer) {
        CM_Timer_Stop(d->keep_alive_timer);
        d->keep_alive_running = 0;
        Cmd(d, MMP_CMD_KEEP_ALIVE);
    }
}

// ---- Panel ----

void OpenPanel(Player* d) {
    SM_PanelRequest(d, SM_REQUEST_OPEN, kShown, &d->panel_state, const_cast<PANEL_DEFINITION*>(&mm_player_panel), 0,
                    &d->saved_descriptor, &d->saved_parent, &d->panel_wanted);
}

bool PanelOpen(const Player* d) { return d->panel_state == SM_PANEL_OPEN_REPLACEABLE && d->base.handle; }

// Looks the widget up anew each time, because the panel can be closed by the server in between.
// The result is null without a panel, without the child, or when the child is of another class.
void* PanelMediaWidget(Player* d) {
    if (!d->base.handle) return nullptr;
    auto* panel = static_cast<Panel*>(PanelServer_look_up(d->base.handle));
    void* w = panel ? panel_child_by_id(panel, MMP_CHILD_MEDIA) : nullptr;
    return w && ooc_class_of(w) == &MediaWidget_Class.base ? w : nullptr;
}

// Forgetting the object matters as much as detaching it: OpenOptions would otherwise offer the old
// object for the next request.
void ReleaseMediaObject(Player* d) {
    if (void* w = PanelMediaWidget(d)) ooc_send0(w, MEDIA_DETACH);
    d->panel_object = nullptr;
}

// Sends the whole content of the panel, for a new panel and for an open one that takes a new
// request. It relies on texts[0] and texts[1], which Validate sets before.
void Setup(Player* d) {
    const MmPlayerRequest& r = d->request;
    // Mode 4 has a fixed title even if the request brings one; in other modes a missing title
    // falls back to the back text.
    const ucs2_char* title = r.mode == 4 ? TEXT_ID(kTxtStopTitle) : r.title ? r.title : TEXT_ID(kTxtBack);
    Cmd(d, MMP_CMD_TITLE, ATTR_TEXT, ooc_ptr(title));
    // Tested before mode 4, so a mode 4 request with the alternative layout flag takes this
    // branch.
    if (r.mode == 3 || (r.flags & MMP_FLAG_ALT_LAYOUT)) {
        if (r.extra_item) {
            Cmd(d, MMP_CMD_LAYOUT_156);
            Cmd(d, MMP_CMD_EXTRA_TEXT, ATTR_TEXT, ooc_ptr(r.extra_item));
            Cmd(d, MMP_CMD_LAYOUT_147);
            Cmd(d, MMP_CMD_LAYOUT_154);
        } else {
            Cmd(d, MMP_CMD_LAYOUT_156);
            Cmd(d, MMP_CMD_LAYOUT_148);
            Cmd(d, MMP_CMD_LAYOUT_155);
        }
    } else if (r.mode == 4) {
        Cmd(d, MMP_CMD_LAYOUT_156);
        Cmd(d, MMP_CMD_LAYOUT_155);
        Cmd(d, MMP_CMD_LAYOUT_148);
    } else {
        Cmd(d, MMP_CMD_LAYOUT_157);
        Cmd(d, MMP_CMD_LAYOUT_154);
        Cmd(d, MMP_CMD_LAYOUT_148);
    }
    // The first two flags switch something off and the third switches it on, so only the first two
    // are inverted: a request without flags sends 1, 1 and 0.
    const OocWord off170 = (r.flags & MMP_FLAG_170_OFF) ? 0 : 1;
    const OocWord off171 = (r.flags & MMP_FLAG_171_OFF) ? 0 : 1;
    const OocWord on178 = (r.flags & MMP_FLAG_178_ON) ? 1 : 0;
    Cmd(d, MMP_CMD_170, off170, off170);
    Cmd(d, MMP_CMD_171, off171, off171);
    Cmd(d, MMP_CMD_178, on178, on178);
    Cmd(d, MMP_CMD_MEDIA_KIND, ATTR_MEDIA_KIND, r.media_kind);
    if (r.media_source) Cmd(d, MMP_CMD_SOURCE, ATTR_MEDIA_SOURCE, ooc_ptr(r.media_source));
    if (r.media_object) {
        Cmd(d, MMP_CMD_OBJECT, ooc_ptr(r.media_object), 0);
    } else {
        // Without an object in the request, the panel is asked for its own; its answer arrives as
        // MMP_NTF_OBJECT and is kept in panel_object.
        Cmd(d, MMP_CMD_OBJECT, 0, 0);
        Cmd(d, MMP_CMD_ASK_OBJECT, 0, 0);
    }
    Cmd(d, MMP_CMD_FIRST_LINE, 0, ooc_ptr(&d->texts[0]));
    Cmd(d, MMP_CMD_SECOND_LINE, 0, ooc_ptr(&d->texts[1]));
    if (r.value_177 == 0) {
        Cmd(d, MMP_CMD_PROGRESS_OFF);
    } else {
        Cmd(d, MMP_CMD_PROGRESS_ON);
        Cmd(d, MMP_CMD_PROGRESS_177, ATTR_TEXT_SCROLL, r.value_177);
        Cmd(d, MMP_CMD_PROGRESS_MAX, 0xC070, r.value_176);
    }
    Cmd(d, MMP_CMD_SETUP_DONE);
    // Must stay the last command: Notified receives the same code back from the panel and calls
    // MediaReady, which counts on a panel that is fully set up.
    Cmd(d, MMP_CMD_SETUP_END);
    d->first_mute_report = 1;
}

// ---- Notes ----

const PANEL_DEFINITION* NoteTemplate(std::uint8_t n) { return n == 1 ? &NOTE_NOTICE : &NOTE_WARNING; }

void ShowNote(Player* d, std::uint8_t note_template, const ucs2_char* text) {
    // There is one slot for note texts, so a new note replaces the text of the one before it.
    d->texts[3] = text_param_make(text);
    ooc_send(d, PANELAPP_NOTE_1, ooc_ptr(NoteTemplate(note_template)), ooc_ptr(&d->texts[3]), 0);
}

// ---- Ending ----

void OpenOptions(Player* d);
void Validate(Player* d);

void Free(Player* d) {
    // Read before OOC_DELETE, since the player's memory may not be touched after it. The end
    // result is freed here too, so the owner must have finished with it before MMP_CLOSED_IND.
    void* owner = d->owner;
    if (d->base.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(d);
    SM_Free(d->end_result);
    ooc_send0(d, OOC_DELETE);
    if (owner) ooc_send0(owner, MMP_CLOSED_IND);
}

void FinishClose(Player* d) {
    // The listener record is part of the player, so it has to leave the volume application's list
    // before the player is freed.
    ToVolumeApp(VVOL_LISTENER_REMOVE, ooc_ptr(&d->listener));
    // Set before the event is sent: TerminateEv takes any other state for a request from outside
    // and would call Close again.
    d->state = kTerminating;
    ooc_send0(d, MMP_TERMINATE);
}

void Close(Player* d) {
    if (d->closing) return;
    d->closing = 1;
    DeleteTimers(d);
    if (d->blank_shown && d->blank) ooc_send0(d->blank, MMP_TERMINATE);
    d->blank = nullptr;
    d->blank_shown = 0;
    if (d->pending_note) {
        // Names the template the note was shown with: ErrorReport shows kind 1 with template 2 and
        // the later kinds with template 1. FinishClose then follows from MMP_NTF_NOTE_DONE.
        ooc_send1(d, PANELAPP_NOTE_3, ooc_ptr(NoteTemplate(d->pending_note == 1 ? 2 : 1)));
        d->state = kClosingNote;
        return;
    }
    FinishClose(d);
}

// The result stays the player's property and is only lent to the owner. If it cannot be allocated,
// the player closes without MMP_END_IND, and the owner still gets MMP_CLOSED_IND.
void EndWith(Player* d, std::uint8_t type) {
    if (!d->end_result) d->end_result = SM_AllocZeroed<MmPlayerResult>();
    if (d->end_result) {
        *d->end_result = MmPlayerResult{0, type, 0, {0, 0}};
        if (d->owner) ooc_send1(d->owner, MMP_END_IND, ooc_ptr(d->end_result));
    }
    Close(d);
}

void Select(Player* d, std::uint8_t type, std::uint8_t index) {
    Cmd(d, MMP_CMD_SELECT_151);
    Cmd(d, MMP_CMD_SELECT_150);
    DeleteTimer(d->progress_timer);
    // Set before the owner is told, so that an MMP_UPDATE_REQ sent in answer to the indication is
    // accepted.
    d->state = kSelected;
    if (!d->owner) return;
    auto* r = SM_AllocZeroed<MmPlayerResult>();
    if (!r) return;
    r->type = type;
    r->index = index;
    // Unlike the end result, this block is neither kept nor freed by the player: it passes to the
    // owner with the indication.
    ooc_send1(d->owner, MMP_SELECT_IND, ooc_ptr(r));
}

// ---- Requests ----

bool ValidRequest(const MmPlayerRequest& r) { return (r.media_source != nullptr) != (r.media_object != nullptr); }

// A first request must name either a source or an object, not both and not neither. An invalid one
// ends by a timer of one tick, so the owner does not get MMP_END_IND while it is still inside its
// own request call.
void Validate(Player* d) {
    if (!d->media_ready && !ValidRequest(d->request)) {
        d->result_type = MMP_RESULT_INVALID;
        DeleteTimer(d->one_shot_timer);
        d->one_shot_timer = CM_Timer_Create(CM_TIMER_ONESHOT, kUserOneShot, d);
        if (d->one_shot_timer) CM_Timer_Start(d->one_shot_timer, 1);
        d->state = kInvalid;
        return;
    }
    if (d->blank_shown && d->blank) ooc_send0(d->blank, MMP_TERMINATE);
    d->blank = nullptr;
    d->blank_shown = 0;
    d->state = kShown;
    d->texts[0] = text_param_make(TextOr(d->request.first_line));
    d->texts[1] = text_param_make(TextOr(d->request.second_line));
    // An open panel is set up again for the new request (also before the
    // media was ready: the panel must take the new source or object).
    if (PanelOpen(d)) ooc_send0(d, PANELAPP_OPENED);
    else OpenPanel(d);
}

void CopyRequest(Player* d, OocWord a1) {
    if (const auto* r = ooc_as<const MmPlayerRequest>(a1)) d->request = *r;
}

OocWord StartReq(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Player* d = P(o);
    // A player takes one start only; a second one, or one without a request, is ignored.
    if (d->state != kMade || !a1) return 0;
    CopyRequest(d, a1);
    d->media_ready = d->blank_shown = d->keep_alive_running = d->mute = d->pending_note = 0;
    d->texts[0] = text_param_make(TextOr(d->request.first_line));
    d->texts[1] = text_param_make(TextOr(d->request.second_line));
    d->texts[2] = text_param_make(d->elapsed_text);
    d->texts[3] = text_param_make(kEmpty);
    // Only created here; SetPlayState starts it when playing begins.
    d->keep_alive_timer = CM_Timer_Create(CM_TIMER_PERIODIC, kUserKeepAlive, d);
    d->progress_timer = d->one_shot_timer = 0;
    d->listener.listener = d;
    ToVolumeApp(VVOL_LISTENER_ADD, ooc_ptr(&d->listener));
    Validate(d);
    return 0;
}

// Accepted while the panel, the options or a reported selection is waiting; in other states the
// request is ignored and not copied. A null request changes nothing.
OocWord UpdateReq(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Player* d = P(o);
    if (!a1) return 0;
    switch (d->state) {
    case kOptionsOpen:
        // The media widget's object is let go once the list (which may be
        // running one of its verbs) has gone.
        CopyRequest(d, a1);
        d->pending_action = kActValidate;
        if (d->options) ooc_send0(d->options, MMOPT_TERMINATE);
        break;
    case kAskedObject:
    case kShown:
        CopyRequest(d, a1);
        ReleaseMediaObject(d);
        Validate(d);
        break;
    case kSelected:
        CopyRequest(d, a1);
        Validate(d);
        break;
    default: break;
    }
    return 0;
}

OocWord CancelReq(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Player* d = P(o);
    switch (d->state) {
    case kOptionsOpen:
        // The close waits for the list: its MMOPT_ENDED leads to PendingAction, which calls Close.
        d->pending_action = kActClose;
        if (d->options) ooc_send0(d->options, MMOPT_TERMINATE);
        break;
    case kAskedObject:
    case kShown:
    case kSelected: Close(d); break;
    default: break;
    }
    return 0;
}

// Serves two callers. From outside it begins the normal close; from FinishClose, with the state
// already 0, it ends the player.
OocWord TerminateEv(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Player* d = P(o);
    if (d->state != kTerminating) {
        // From outside: the player closes first (the options list before it).
        if (d->state == kOptionsOpen) return CancelReq(o, id, a1, a2, a3);
        if (d->state == kClosingNote) return 0;
        Close(d);
        return 0;
    }
    // If the panel still has to go, the player is not freed here but in Closed, when the panel has
    // reported its end.
    if (SM_EndRequested(d, &d->panel_state) == SM_Next::end) Free(d);
    return 0;
}

// ---- Options ----

void OpenOptions(Player* d) {
    MmPlayerRequest& r = d->request;
    // An object named in the request goes before the one the panel reported.
    void* object = r.media_object ? r.media_object : d->panel_object;
    if (!object) {
        Cmd(d, MMP_CMD_ASK_OBJECT);
        // MMP_NTF_OBJECT calls this method again in this state, and the list opens then.
        d->state = kAskedObject;
        return;
    }
    auto* o = SM_AllocZeroed<MMOptListRequest>();
    if (!o) return;
    const bool lead = r.extra_item && r.mode != 3;
    std::uint8_t n = 0;
    if (lead) o->items[n++] = r.extra_item;
    for (std::uint8_t i = 0; r.items && i < r.item_count && n < MMOPT_ITEMS_MAX; ++i) o->items[n++] = r.items[i];
    o->title = r.first_line;
    o->soft_key_1 = TEXT_ID(kTxtSelect);
    o->soft_key_2 = TEXT_ID(kTxtBack);
    o->flags = (r.flags & MMP_FLAG_OPTION_1024) ? 1024 : 0;
    // The extra item shifts the others by one: preselection 2 gives focus 3 with it and 2 without
    // it. The extra item itself is entry 0, and no preselection gives 0xFF.
    if (r.preselection == MMP_PRESELECT_EXTRA) o->focus = 0;
    else if (r.preselection >= 0) o->focus = static_cast<std::uint8_t>(r.preselection + (lead ? 1 : 0));
    else o->focus = kNoEntry;
    o->count = n;
    o->media_object = object;
    o->verb_mode = r.options_byte;
    o->skip_first_verb = 0;
    // Changes the player's copy of the request, so both settings serve one opening only. If the
    // preselection stayed, the next MediaReady for this request would open the list again.
    r.flags &= static_cast<std::uint16_t>(~MMP_FLAG_RESULT_ON_ERROR);
    r.preselection = MMP_PRESELECT_NONE;
    d->extra_leads = lead ? 1 : 0;
    d->pending_action = 0;
    d->options = MM_opt_list_DelegApplication_create(d);
    if (!d->options) {
        // Without a list nobody takes the request block, so it is freed here; otherwise it goes
        // along with MMOPT_REQUEST.
        os_block_dealloc(o);
        return;
    }
    ooc_send1(d->options, MMOPT_REQUEST, ooc_ptr(o));
    Cmd(d, MMP_CMD_OPTIONS_OPEN);
    d->state = kOptionsOpen;
}

void BackToPlayer(Player* d) {
    d->state = kShown;
    // The panel may have been closed by the server while the list was open; only then is it opened
    // again.
    if (d->panel_state == SM_PANEL_NONE) OpenPanel(d);
}

// Called only for MMOPT_ENDED. The media object is detached here and not earlier, because a verb
// of the list may still be using it.
void PendingAction(Player* d) {
    switch (d->pending_action) {
    case kActSelect:
        ReleaseMediaObject(d);
        // Only one blank screen is kept; it stays until an update, the close or a key ends it.
        if (!d->blank_shown) {
            d->blank = blank_delegApplication_create(0, d);
            if (d->blank) {
                d->blank_shown = 1;
                ooc_send0(d->blank, BLANK_DELEG_START);
            }
        }
        Select(d, MMP_RESULT_ITEM, d->selected_index);
        break;
    case kActEndExtra:
    case kActEndResult: EndWith(d, d->result_type); break;
    case kActClose: Close(d); break;
    case kActValidate:
        ReleaseMediaObject(d);
        Validate(d);
        break;
    default: BackToPlayer(d); break;  // 8, 12, and a list that ended without a word
    }
}

// The result block belongs to this method, which frees it on each way out, also when the result
// comes too late to count.
OocWord OptionsResult(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Player* d = P(o);
    auto* data = ooc_as<MMOptListResult>(a2);
    if (d->state != kOptionsOpen) {
        if (data) os_block_dealloc(data);
        return 0;
    }
    Cmd(d, MMP_CMD_OPTIONS_DONE);
    switch (a1) {
    case MMOPT_OWNER_OPTION: {
        const std::uint8_t e = data ? data->index : 0;
        // A close or an update asked for while the list is open wins over what the user chose; the
        // cases below keep to the same rule.
        if (d->pending_action == kActClose || d->pending_action == kActValidate) break;
        if (d->extra_leads && e == 0) {
            d->result_type = MMP_RESULT_EXTRA_ITEM;
            d->pending_action = kActEndExtra;
        } else {
            // The owner counts its own items only: with the extra item in front, entry 3 of the
            // list is item 2.
            d->selected_index = static_cast<std::uint8_t>(d->extra_leads ? e - 1 : e);
            d->result_type = MMP_RESULT_ITEM;
            d->pending_action = kActSelect;
        }
        break;
    }
    case MMOPT_VERB_RESULT:
        if (d->pending_action != kActClose && d->pending_action != kActValidate) d->pending_action = kActPlayerAgain;
        break;
    case MMOPT_BACK:
        if (d->pending_action != kActClose && d->pending_action != kActValidate) d->pending_action = kActPlayer;
        break;
    case MMOPT_ENDED:
        if (data) os_block_dealloc(data);
        // Cleared before the action runs, so that nothing more is sent to a list that has ended.
        d->options = nullptr;
        PendingAction(d);
        return 0;
    default:
        if (d->pending_action != kActClose && d->pending_action != kActValidate) {
            d->result_type = MMP_RESULT_OPTIONS_OTHER;
            d->pending_action = kActEndResult;
        }
        break;
    }
    if (data) os_block_dealloc(data);
    return 0;
}

// ---- Mute ----

void MuteReport(Player* d, OocWord value, bool from_user) {
    // Reduced to 0 or 1, because it is compared with the stored mute state below.
    const std::uint8_t v = value ? 1 : 0;
    d->mute_received = v;
    if (d->first_mute_report) {
        d->first_mute_report = 0;
        if (v != d->mute) Cmd(d, MMP_CMD_MUTE_SYNC, 0, 0, 0);
        return;
    }
    // A report that changes nothing shows no note and is not passed on.
    if (v == d->mute) return;
    d->mute = v;
    d->pending_note = v ? 3 : 4;
    Cmd(d, v ? MMP_CMD_MUTE_ON : MMP_CMD_MUTE_OFF);
    if (from_user) {
        // Only a change made in the panel goes to the volume application. A change that came from
        // there is not sent back, and only the panel is brought into line.
        ToVolumeApp(VVOL_MUTE_SET, ooc_ptr(&d->listener), d->mute);
        ShowNote(d, 1, TEXT_ID(v ? kTxtMuteOn : kTxtMuteOff));
    } else {
        d->pending_note = 0;
        Cmd(d, MMP_CMD_MUTE_SYNC, 0, d->mute, 0);
    }
}

OocWord MuteInd(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Player* d = P(o);
    // Ignored before the start, when no panel exists yet, and after the close, when none is
    // needed.
    if (d->state == kMade || d->state == kTerminating) return 0;
    MuteReport(d, a1, false);
    return 0;
}

// ---- Panel notifications ----

void MediaReady(Player* d) {
    const MmPlayerRequest& r = d->request;
    d->media_ready = 1;
    d->play_state = kStopped;
    // Mode 4 does not start playing. A preselection starts playing and opens the options at once;
    // otherwise mode 0 sends command 161 instead of play, and mode 1 plays and also sets the
    // interval.
    if (r.mode == 4) {
        Cmd(d, MMP_CMD_181, 0, 0);
        Cmd(d, MMP_CMD_173, 1, 1);
    } else if (r.preselection >= 0 || (r.preselection == MMP_PRESELECT_EXTRA && r.extra_item)) {
        Cmd(d, MMP_CMD_173, 0, 0);
        Cmd(d, MMP_CMD_PLAY, 1, 1);
        if (d->state == kShown) OpenOptions(d);
    } else {
        Cmd(d, MMP_CMD_173, 0, 0);
        if (r.mode == 0) Cmd(d, MMP_CMD_161, 0, 0);
        else Cmd(d, MMP_CMD_PLAY, 1, 1);
        if (r.mode == 1) {
            Cmd(d, MMP_CMD_INTERVAL, 0x3021, r.interval);
            Cmd(d, MMP_CMD_180, 0, 0);
        }
    }
}

// The pending note kind names a note that is shown: the close removes it
// and waits for it to go, so that kinds that show none (the ends with a
// result, unknown kinds) leave none pending.
void ErrorReport(Player* d, OocWord text, std::uint8_t kind) {
    // With this flag, the kinds 0 to 2 end the player with a result instead of a note; 3 to 5 are
    // shown as notes in either case.
    if ((d->request.flags & MMP_FLAG_RESULT_ON_ERROR) && kind <= 2) {
        EndWith(d, kind == 2 ? MMP_RESULT_ERROR_2 : MMP_RESULT_ERROR);
        return;
    }
    switch (kind) {
    case 0:
    case 1: ShowNote(d, 2, TextOr(ooc_as<const ucs2_char>(text))); break;
    case 2: ShowNote(d, 1, TEXT_ID(kTxtError2)); break;
    case 3: ShowNote(d, 1, TEXT_ID(kTxtMuteOn)); break;
    case 4: ShowNote(d, 1, TEXT_ID(kTxtMuteOff)); break;
    case 5: ShowNote(d, 1, TEXT_ID(kTxtError5)); break;
    default: return;  // no note: none to wait for
    }
    d->pending_note = kind;
}

// Codes 1 to 4 end the player, while 12, 13 and 255 are reported as a selection and keep it alive;
// 255 is passed on as 12. An unknown code is asserted and still ends the player, so it does not
// hang.
void Exit(Player* d, std::uint8_t code) {
    switch (code) {
    case 1:
    case 2:
    case 3:
    case 4: EndWith(d, code); break;
    case 12:
    case 13:
    case 255: Select(d, code == 255 ? 12 : code, 0); break;
    default:
        MMP_ASSERT("0");
        EndWith(d, code);
        break;
    }
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Player* d = P(o);
    const auto code = static_cast<std::uint16_t>(a1);
    // Most reports count only while the player panel is in front; the object, resync and note
    // reports are handled in other states too.
    const bool shown = d->state == kShown;
    switch (code) {
    case MMP_CMD_SETUP_END:
        if (shown) MediaReady(d);
        break;
    case MMP_NTF_OPTIONS:
        if (shown) OpenOptions(d);
        break;
    case MMP_NTF_OBJECT:
        d->panel_object = ooc_as<void>(a2);
        if (d->state == kAskedObject && d->panel_object) OpenOptions(d);
        break;
    case MMP_NTF_MUTE:
        if (shown) MuteReport(d, a2, true);
        break;
    case MMP_NTF_ERROR:
        if (shown) ErrorReport(d, a2, static_cast<std::uint8_t>(a3));
        break;
    case MMP_NTF_STOP:
        if (shown) SetPlayState(d, kStopped);
        break;
    case MMP_NTF_PLAY:
        if (!shown) break;
        // A report of not playing becomes a pause only if the media was playing, so a stopped
        // player stays stopped at 0.
        if (a2 == 1) SetPlayState(d, kPlaying);
        else if (d->play_state == kPlaying) SetPlayState(d, kPaused);
        break;
    case MMP_NTF_POSITION:
        if (!shown) break;
        d->elapsed_ms = static_cast<std::int32_t>(a2);
        // A nonzero a3 ends the local counting. Otherwise a deleted timer is made again, but it
        // runs only while playing.
        if (a3) {
            DeleteTimer(d->progress_timer);
            d->progress_ended = 1;
        } else if (!d->progress_timer) {
            d->progress_timer = CM_Timer_Create(CM_TIMER_PERIODIC, kUserProgress, d);
            if (d->progress_timer && d->play_state == kPlaying) CM_Timer_Start(d->progress_timer, kProgressTicks);
        }
        ShowElapsed(d);
        break;
    case MMP_NTF_EXIT:
        if (shown) Exit(d, static_cast<std::uint8_t>(a3));
        break;
    // Unlike MMP_NTF_EXIT, this one also ends a player whose selection has been reported and which
    // waits for its owner.
    case MMP_NTF_EXIT_2:
        if (shown) Exit(d, static_cast<std::uint8_t>(a3));
        else if (d->state == kSelected) EndWith(d, static_cast<std::uint8_t>(a3));
        break;
    case MMP_NTF_RESYNC:
        // Held back while a note is pending.
        if (!d->pending_note) Cmd(d, MMP_CMD_MUTE_SYNC, 0, 0, 0);
        break;
    case MMP_NTF_NOTE_DONE:
        d->pending_note = 0;
        if (d->state == kClosingNote) FinishClose(d);
        break;
    default: return ooc_send_super(&mm_player_delegApplication_Class, o, id, a1, a2, a3);
    }
    return 0;
}

// Also sent by Validate to fill a panel that is already open. If the state is no longer 4, for
// instance with the options open, the panel is left as it is.
OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Player* d = P(o);
    if (SM_PanelOpened(d, &d->panel_state) != SM_Next::fill) return 0;
    d->panel_state = SM_PANEL_OPEN_REPLACEABLE;
    if (d->state == kShown) Setup(d);
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Player* d = P(o);
    if (d->panel_state == SM_PANEL_OPEN_REPLACEABLE) d->panel_state = SM_PANEL_NONE;  // closed by the server
    // Free deletes the player, so nothing may use it after this line.
    if (SM_PanelClosed(d, &d->panel_state, &d->saved_descriptor, &d->saved_parent) == SM_Next::end) Free(d);
    return 0;
}

OocWord TimerEv(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Player* d = P(o);
    const auto handle = static_cast<std::uint32_t>(a1);
    if (handle == 0) return 0;
    // Handle and user byte must both fit. The one-shot timer only matters for an invalid request,
    // which ends here with the result kept by Validate.
    if (handle == d->one_shot_timer && a2 == kUserOneShot) {
        DeleteTimer(d->one_shot_timer);
        if (d->state == kInvalid) EndWith(d, d->result_type);
    } else if (handle == d->progress_timer && a2 == kUserProgress) {
        // Counts on between the panel's reports: a position of 1500 followed by three expiries
        // shows 1800 ms, until the next report sets it anew.
        d->elapsed_ms += kProgressStepMs;
        ShowElapsed(d);
    } else if (handle == d->keep_alive_timer && a2 == kUserKeepAlive) {
        Cmd(d, MMP_CMD_KEEP_ALIVE);
    }
    return 0;
}

OocWord CallEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // The opposite of the play command with 1, 1 that MediaReady sends; both call events lead
    // here.
    Cmd(P(o), MMP_CMD_PLAY, 0, 0, 0);
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const auto key = static_cast<std::uint16_t>(a3);
    // The two indications become events of the player's own, and the message still goes to the
    // base class, which handles it as usual.
    if (key == kCallInd05) ooc_send0(o, kEvCallEnded);
    else if (key == kCallInd53) ooc_send0(o, kEvCallSetUp);
    return ooc_send_super(&mm_player_delegApplication_Class, o, id, a1, a2, a3);
}

OocWord BlankEnded(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // The blank screen has ended itself on a key.
    Player* d = P(o);
    // Forgotten here, so that Close and Validate do not send a terminate to a screen that has
    // already ended.
    d->blank = nullptr;
    d->blank_shown = 0;
    return 0;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&mm_player_delegApplication_Class, o, id, a1, a2, a3);
    Player* d = P(o);
    void* owner = ooc_as<void>(a2);
    // Starts behind the base, which the base constructor has just set up; the stack, owner and
    // preselection need values other than zero and follow after it.
    std::memset(reinterpret_cast<std::uint8_t*>(d) + sizeof(PanelApp), 0, sizeof *d - sizeof(PanelApp));
    d->stack = SM_StateStackN<3>{};
    d->owner = owner;
    d->request.preselection = MMP_PRESELECT_NONE;
    // Set before registering: Free unregisters the player only if the index no longer has this
    // value.
    d->base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    CM_ComMgr_Register(o, 0, 0);
    static const std::uint16_t kEvents[] = {CM_TIMER_EXPIRY, 0};
    static const std::uint16_t kIndications[] = {0xFFFF, kCallInd05, kCallInd53, 0};
    static const std::uint16_t* const kSubscriptions[] = {kEvents, kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    CM_ComMgr_SetReady(o);
    d->state = kMade;
    return ooc_ptr(o);
}


const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {MMP_START_REQ, StartReq},
    {MMP_UPDATE_REQ, UpdateReq},
    {MMP_CANCEL_REQ, CancelReq},
    {MMP_TERMINATE, TerminateEv},
    {MMOPT_RESULT, OptionsResult},
    {BLANK_DELEG_LEFT, BlankEnded},
    {BLANK_DELEG_KEY, BlankEnded},
    {BLANK_DELEG_RIGHT, BlankEnded},
    {BLANK_DELEG_BACK, BlankEnded},
    {VVOL_MUTE_IND, MuteInd},
    {CM_TIMER_EXPIRY, TimerEv},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, Closed},
    {CL_MESSAGE_IN, MessageIn},
    {kEvCallEnded, CallEv},
    {kEvCallSetUp, CallEv},
    {0, nullptr},
};

}  // namespace

const OocClass mm_player_delegApplication_Class = {&mm_player_delegApplication_Class,
                                                   &PanelApp_Class,
                                                   kEvents,
                                                   static_cast<std::uint16_t>(sizeof kEvents / sizeof kEvents[0] - 1),
                                                   sizeof(Player),
                                                   "mm_player_delegApplication"};

// The owner travels as a2, where Construct expects it. It may be null: the indications are then
// left out.
void* mm_player_delegApplication_Create(void* owner) {
    return ooc_new(&mm_player_delegApplication_Class, nullptr, ooc_ptr(owner), 0);
}

// For an owner that goes before its player: the player runs on but sends no more indications. A
// null player is accepted.
void mm_player_delegApplication_Disown(void* player) {
    if (!player) return;
    Player* d = P(player);
    d->owner = nullptr;
    // The texts and the content the owner's request named may go with the
    // owner: the panel shows the player's own from now on.
    MmPlayerRequest& r = d->request;
    r.media_source = nullptr;
    r.first_line = r.second_line = r.extra_item = r.title = nullptr;
    r.items = nullptr;
    r.item_count = 0;
    d->texts[0] = text_param_make(kEmpty);
    d->texts[1] = text_param_make(kEmpty);
    Cmd(d, MMP_CMD_TITLE, ATTR_TEXT, ooc_ptr(TEXT_ID(kTxtBack)));
    Cmd(d, MMP_CMD_FIRST_LINE, 0, ooc_ptr(&d->texts[0]));
    Cmd(d, MMP_CMD_SECOND_LINE, 0, ooc_ptr(&d->texts[1]));
}

// Counts the entries of the folder that meet both criteria. The list itself is not used, only
// freed, also when the call fails; a failure counts as 0.
std::uint32_t media_folder_count_get(fs_id folder) {
    static const std::uint32_t kKind = 2, kAttribute7 = 0x100;
    const fs_criterion criteria[] = {{FS_CRIT_AND, 1, FS_CMP_EQUAL, &kKind}, {FS_CRIT_AND, 7, FS_CMP_EQUAL, &kAttribute7}};
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    if (fs_folder_list(folder, 0, 2, criteria, FS_SORT_STORED, nullptr, &count, &ids) != FS_OK) count = 0;
    if (ids) fs_free(ids);
    return count;
}
