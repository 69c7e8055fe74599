// The MMS application: counting, announcing and retrieving messages, and
// the flows of the MMS submenu and of its soft notifications.
#include "mms_app.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "srvtone.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "confq_deleg.h"
#include "engine_event_adapters.h"
#include "indicators.h"
#include "kmf_msg.h"
#include "mms_compose_deleg.h"
#include "mms_deleg_dialogs.h"
#include "mms_delete_deleg.h"
#include "mms_folder_deleg.h"
#include "mms_view_deleg.h"
#include "msg_engine_interface.h"
#include "note_panels.h"
#include "os_mem.h"
#include "soft_notif_appl.h"
#include "text.h"
#include "wait_deleg.h"

namespace {

using App = mms_appApplication;

// The only instance, in static storage: mms_appApplication_create clears it and constructs it in
// place.
App g_app;
bool g_made = false;
// What outlives a single flow: the listeners, the unread count, the pending notification and the
// reference of the single new message.
MmsAppModule g_module;
// Dialog creators given through mms_app_dialogs_use. A null entry falls back to the application's
// own creator, and so do all of them while g_dialogs_own is set.
MmsAppDialogs g_dialogs = {};
bool g_dialogs_own = true;

constexpr std::uint8_t kMenuResource = 0x18;
// Message ids carry the resource in the high byte and the type in the low one: 0x1800 here, 0x1801
// and 0x1802 below.
constexpr std::uint16_t kMenuItemEvent = kMenuResource << 8 | 0x00;
constexpr std::uint16_t kMenuValues = kMenuResource << 8 | 0x01;
constexpr std::uint16_t kMenuObserved = kMenuResource << 8 | 0x02;

// Own events.
constexpr std::uint16_t kEvStart = CL_START;
constexpr std::uint16_t kEvMenu = 0x8464;       // (item, kind)
constexpr std::uint16_t kEvNotified = PANELAPP_NOTIFIED;  // (code, value, value)
constexpr std::uint16_t kEvTimer = CM_TIMER_EXPIRY;

// The property records.
const OocWord kIndicatorPlain[] = {3, 0x30180002, MMSAPP_NEW_PICTURE};
// The first word of a record counts its words, itself included: 4 here, 3 in the plain one. The
// extra word is what tells a pending notification's indicator from the plain one.
const OocWord kIndicatorPending[] = {4, 0xC00C0001, 0x30180002, MMSAPP_NEW_PICTURE};
const OocWord kTextNotification[] = {3, 0x30040002, ooc_ptr(TEXT_ID(MMSAPP_TXT_NOTIFICATION))};
const OocWord kTextSendFailed[] = {3, 0x30040002, ooc_ptr(TEXT_ID(MMSAPP_TXT_SEND_FAILED))};
const OocWord kTextSent[] = {3, 0x30040002, ooc_ptr(TEXT_ID(MMSAPP_TXT_SENT))};
const OocWord kText844[] = {3, 0x30040002, ooc_ptr(TEXT_ID(MMSAPP_TXT_NOTE_844))};
const OocWord kTextDropped[] = {3, 0x30040002, ooc_ptr(TEXT_ID(MMSAPP_TXT_DROPPED))};

static_assert(MMSAPP_INDICATOR_NEW == INDICATOR_MMS_MESSAGES, "the new-MMS indicator shows its picture");

// Returns void so that a void handler can log and leave in one statement, as in `return Log(...)`.
void Log(const char* what) { std::fprintf(stderr, "MMS_APP : %s\n", what); }

App* Self(void* o) { return static_cast<App*>(o); }
GenApp* G(App* a) { return &a->g; }

// ---- Texts ----

ucs2_char* Copy(const ucs2_char* t) {
    // A null text is copied as an empty string, so null comes back only when memory runs out. Five
    // units take 12 bytes, terminator included. The copy belongs to the caller, who gives it back
    // through Free.
    const std::uint32_t n = t ? ucs2_strlen(t) : 0;
    auto* c = static_cast<ucs2_char*>(os_block_alloc(2 * n + 2));
    if (!c) return nullptr;
    if (n) std::memcpy(c, t, 2 * n);
    c[n] = 0;
    return c;
}
// Takes the pointer by reference and clears it, so freeing the same field twice does nothing the
// second time.
void Free(ucs2_char*& t) {
    if (t) os_block_dealloc(t);
    t = nullptr;
}

// ---- Indicators, soft notifications, notes, the tone ----

const PANEL_DEFINITION* Soft(std::uint8_t priority) { return mms_app_soft_descriptor(priority); }

// Both forms use the same indicator and differ only in the record, so calling this again with
// another `pending` changes how the one indicator is shown.
void IndicatorOn(App* a, bool pending) {
    ooc_send(a, PANELAPP_INDICATOR_1, ooc_ptr(indicator_descriptor(MMSAPP_INDICATOR_NEW)),
             ooc_ptr(pending ? kIndicatorPending : kIndicatorPlain), 0);
}
void IndicatorOff(App* a) { ooc_send(a, PANELAPP_INDICATOR_3, ooc_ptr(indicator_descriptor(MMSAPP_INDICATOR_NEW)), 0, 0); }
void Transfer(App* a, bool on) {
    ooc_send(a, on ? PANELAPP_INDICATOR_1 : PANELAPP_INDICATOR_3,
             ooc_ptr(indicator_descriptor(MMSAPP_INDICATOR_TRANSFER)), 0, 0);
}
void SoftShow(App* a, std::uint8_t priority, const OocWord* record) {
    ooc_send(a, PANELAPP_SOFT_NOTIF_1, ooc_ptr(Soft(priority)), ooc_ptr(record), priority);
}
void SoftRemove(App* a, std::uint8_t priority) { ooc_send(a, PANELAPP_SOFT_NOTIF_3, ooc_ptr(Soft(priority)), 0, 0); }
void NewShow(App* a) {
    // The note block's text must be set before this call; without the block nothing is shown.
    if (a->note_block) SoftShow(a, MMSAPP_SOFT_NEW, a->note_block);
}
void Note(App* a, const PANEL_DEFINITION* style, const OocWord* record) {
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(style), ooc_ptr(record), 0);
}
// The notification's indicator and soft notification gone.
void NotificationGone(App* a) {
    IndicatorOff(a);
    SoftRemove(a, MMSAPP_SOFT_NOTIFICATION);
}

void TonePlay(App* a) {
    TonePlayReq r{};
    r.tone_id = 0;
    r.tone_type = 3;
    r.volume = 0xFF;
    r.sub_block_count = 0;
    std::uint8_t* m = srvtone_kmf_tone_play_req_pack(&r);
    if (!m) return Log("no memory for the alert tone");
    CM_ComMgr_SendToResource(SRVTONE_RESOURCE, a, m);
}
void ToneStop(App* a) {
    void* server = CM_ComMgr_FindServer(SRVTONE_RESOURCE);
    if (!server) return Log("no tone server to stop the alert tone");
    if (std::uint8_t* m = srvtone_kmf_tone_stop_req_pack(0, 0, 3)) ConnLayer_SendRequest(server, a, m);
    else Log("no memory for the tone's stop");
    // The server found above is released on both paths, also when no stop message could be made.
    ooc_send0(server, CL_RELEASE);
}

// The wait panel or the own panel given up (both are replaceable panels:
// a cancel closes them).
void ReleasePanel(App* a) { GenApp_CancelPanel(G(a)); }

// ---- The message engine ----

StorageEventClient* Client() { return msgeng_events_get(); }

// The four listeners registered and the client started, once the
// engine's client is there.
void Listen(App* a) {
    // Called at the start and by each Count until it succeeds. Listeners made in a failed attempt
    // are kept and only the lacking ones are made next time. Nothing is subscribed before all four
    // exist, so no listener is subscribed twice.
    MmsAppModule& m = g_module;
    if (m.listening) return;
    StorageEventClient* client = Client();
    if (!client) return Log("no MMS client yet; the listeners wait for the next count");
    if (!m.listener_a)
        m.listener_a = msgeng_observer3_new(a, MMS_APP_EV_NOTIFICATION_AGAIN, MMS_APP_EV_MESSAGE, MMS_APP_EV_NOTIFICATION);
    if (!m.listener_b) m.listener_b = msgeng_observer4_new(a, MMS_APP_EV_TRANSFER_ON, MMS_APP_EV_TRANSFER_OFF);
    if (!m.listener_c) m.listener_c = msgeng_observer5_new(a, MMS_APP_EV_NOTE_844);
    if (!m.listener_d) m.listener_d = msgeng_observer6_new(a, MMS_APP_EV_SENT, MMS_APP_EV_SEND_FAILED);
    if (!m.listener_a || !m.listener_b || !m.listener_c || !m.listener_d) return Log("no memory for the listeners");
    msgeng_events_subscribe3(client, m.listener_a);
    msgeng_events_subscribe4(client, m.listener_b);
    msgeng_events_subscribe5(client, m.listener_c);
    msgeng_events_subscribe6(client, m.listener_d);
    // Asked for only after the subscriptions, so that what the client reports in answer finds its
    // listeners.
    msgeng_events_request_a(client);
    m.listening = 1;
}
void Retrieve() {
    if (StorageEventClient* c = Client()) msgeng_events_request_b(c);
    else Log("no MMS client: nothing retrieved");
}
// Drops the notification in the client and clears the pending flag, the latter even without a
// client. The indicator and the soft notification stay up until NotificationGone takes them away.
void DropNotification() {
    if (StorageEventClient* c = Client()) msgeng_events_request_c(c);
    else Log("no MMS client: the notification is dropped here only");
    g_module.notification_pending = 0;
}
void ReleaseRef(MessageReference*& r) {
    if (r) msgeng_ref_delete_object(r);
    r = nullptr;
}
// Takes the reference over and releases the one held before. Setting the same reference again must
// not delete it, hence the comparison.
void SingleNew(MessageReference* r) {
    if (g_module.single_new != r) ReleaseRef(g_module.single_new);
    g_module.single_new = r;
}

// ---- Dialogs ----

MmsAppCreate Create(MmsAppCreate own, MmsAppCreate given) { return g_dialogs_own || !given ? own : given; }

// One wait note covers a whole flow: a second start does nothing while one is up, and EndFlow
// closes it.
void WaitNoteStart(App* a) {
    if (a->wait_note) return;
    a->wait_note = Create(wait_delegApplication_create, g_dialogs.wait)(0, a);
    if (!a->wait_note) return Log("no wait note");
    ooc_send1(a->wait_note, WAIT_DELEG_START, 0);
}
void WaitNoteClose(App* a) {
    void* w = a->wait_note;
    // The field is cleared before the note is abandoned, so anything that runs during the send
    // already finds no wait note.
    a->wait_note = nullptr;
    if (w) ooc_send0(w, WAIT_DELEG_ABANDON);
}

// ---- The flows ----

void Count(App* a);
void EndFlow(App* a);
// Declared early because the flows call it directly to play the answer of a dialog that could not
// be made.
void Dispatch(GenApp* g, std::uint16_t event, OocWord x1, OocWord x2, OocWord x3);

// The stack's ids tell later steps how the flow got here; they are looked up with Has and taken
// out with Drop from any depth.
void Push(App* a, std::uint16_t id) { GenApp_Push(G(a), id); }
bool Has(App* a, std::uint16_t id) {
    for (unsigned k = 0; k < a->stack.depth; ++k)
        if (a->stack.ids[k] == id) return true;
    return false;
}
// Removes each occurrence and keeps the order of the others: dropping 5 from 5, 7, 5 leaves 7 and
// a depth of 1.
void Drop(App* a, std::uint16_t id) {
    unsigned n = 0;
    for (unsigned k = 0; k < a->stack.depth; ++k)
        if (a->stack.ids[k] != id) a->stack.ids[n++] = a->stack.ids[k];
    a->stack.depth = static_cast<std::uint8_t>(n);
}

void Compose(App* a) {
    // The state comes first because Dispatch takes the compose result only in this state, and the
    // failure path below sends that result at once.
    a->g.state = MMSAPP_COMPOSE;
    ComposeStart* b = SM_Alloc(&a->compose_block);
    if (b) *b = ComposeStart{};
    a->compose = Create(mms_compose_delegApplication_create, g_dialogs.compose)(0, a);
    if (!a->compose || !b) {
        Log("no compose dialog; as if it went back at once");
        a->compose = nullptr;
        // Result 1 makes ComposeEnded notify the menu and end the flow, so a failed start does not
        // leave the application stuck in this state.
        Dispatch(G(a), MMS_COMPOSE_RESULT, 1, 0, 0);
        return;
    }
    ooc_send1(a->compose, MMS_COMPOSE_START, ooc_ptr(b));
}

// The folder dialog in `mode` on folder index `index` (mode 4: with the
// compose dialog's message).
void Folder(App* a, std::uint8_t mode, std::uint8_t index) {
    a->g.state = MMSAPP_FOLDER;
    a->g.answer = mode;
    // FolderEnded chooses what follows by this mode, so it must still be the mode of the dialog
    // that ends.
    a->folder_mode = mode;
    a->folder_flag = mode == MMS_FOLDER_MODE_OPEN_NEW ? 1 : 0;
    MmsFolderStart* b = SM_Alloc(&a->folder_block);
    // The dialog only borrows the message: a->message keeps owning it until FolderEnded releases
    // it.
    if (b) *b = MmsFolderStart{mode, index, mode == MMS_FOLDER_MODE_PRESELECT ? a->message : nullptr};
    a->folder = Create(mms_folder_delegApplication_create, g_dialogs.folder)(0, a);
    if (!a->folder || !b) {
        Log("no folder dialog; as if it went back at once");
        a->folder = nullptr;
        // What follows depends on the mode: the choosing mode asks MMSAPP_Q_AGAIN again, the plain
        // opening mode notifies the menu and ends the flow.
        Dispatch(G(a), MMS_FOLDER_RESULT, MMS_FOLDER_NOTHING, 0, 0);
        return;
    }
    ooc_send1(a->folder, MMS_FOLDER_START, ooc_ptr(b));
}

void Delete(App* a) {
    a->g.state = MMSAPP_DELETE;
    a->g.answer = MMS_DELETE_MODE_FOLDER;
    MmsDeleteStart* b = SM_Alloc(&a->delete_block);
    if (b) *b = MmsDeleteStart{MMS_DELETE_MODE_FOLDER, nullptr};
    a->remove = Create(mms_delete_delegApplication_create, g_dialogs.remove)(0, a);
    if (!a->remove || !b) {
        Log("no delete dialog; as if it went back at once");
        a->remove = nullptr;
        // Taken only in MMSAPP_DELETE, which is why the state is set at the top. DeleteEnded then
        // notifies the menu and ends the flow; the total of 0 leaves the unread count as it is.
        Dispatch(G(a), MMS_DELETE_RESULT, MMS_DELETE_BACK, 0, 0);
        return;
    }
    ooc_send1(a->remove, MMS_DELETE_START, ooc_ptr(b));
}

void Viewer(App* a, std::uint32_t mode) {
    a->g.state = MMSAPP_VIEWER;
    a->g.answer = static_cast<std::uint16_t>(mode);
    a->viewer_mode = mode;
    MmsViewStart* b = SM_Alloc(&a->viewer_block);
    if (b) {
        *b = MmsViewStart{};
        b->folder_kind = mode;
        // The mode decides what is viewed: the stored single new message by its reference, or the
        // pending notification as a message. Both stay with the module; ViewerEnded clears
        // single_new when the viewer hands that reference back.
        if (mode == MMSAPP_VIEWER_MESSAGE) b->reference = g_module.single_new;
        else b->message = reinterpret_cast<MmsMessage*>(g_module.pending);
    }
    a->viewer = Create(mms_view_delegApplication_create, g_dialogs.viewer)(0, a);
    if (!a->viewer || !b) {
        Log("no viewer; as if it went back at once");
        a->viewer = nullptr;
        // Two events are needed, as from a real viewer: the result only picks the ending state and
        // the end event moves the flow on. Result 3 ends the flow after a message; result 5 leads
        // from a notification to MMSAPP_Q_RETRIEVE.
        Dispatch(G(a), MMS_VIEW_RESULT, mode == MMSAPP_VIEWER_MESSAGE ? 3 : 5, 0, 0);
        Dispatch(G(a), MMS_VIEW_ENDED, 0, 0, 0);
        return;
    }
    ooc_send1(a->viewer, MMS_VIEW_START, ooc_ptr(b));
}
void ViewerSend(App* a, std::uint16_t event) {
    if (a->viewer) ooc_send0(a->viewer, event);
}
// The viewer that asked for the retrieval closed; its end awaited in `state`.
void ViewerClose(App* a, std::uint8_t state) {
    Drop(a, MMSAPP_RP_VIEWER_WAITS);
    // Set before the close is sent: ViewerGone acts on this state, and ViewerEnded leaves it alone
    // because it is no longer MMSAPP_VIEWER.
    a->g.state = state;
    if (!a->viewer) {
        // With no viewer there is nothing whose end could be awaited, so the end is played here
        // and ViewerGone still runs.
        Dispatch(G(a), MMS_VIEW_ENDED, 0, 0, 0);
        return;
    }
    ooc_send0(a->viewer, MMS_VIEW_CLOSE);
}
// Resumes the viewer that was kept waiting. Its return point goes first, or later answers would
// still treat it as waiting.
void ViewerContinue(App* a) {
    Drop(a, MMSAPP_RP_VIEWER_WAITS);
    a->g.state = MMSAPP_VIEWER;
    ViewerSend(a, MMS_VIEW_CONTINUE);
}

// Question `kind`: the query block by the kind, the query started.
void Ask(App* a, std::uint32_t kind) {
    a->g.state = MMSAPP_QUESTION;
    // Answered chooses its branch by question_kind, not by the state, which is the same for all
    // questions.
    a->question_kind = kind;
    a->g.answer = static_cast<std::uint16_t>(kind);
    switch (kind) {
    case MMSAPP_Q_DROP: a->question_text = TEXT_ID(MMSAPP_TXT_Q_DROP); break;
    case MMSAPP_Q_RETRIEVE: a->question_text = TEXT_ID(MMSAPP_TXT_Q_RETRIEVE); break;
    case MMSAPP_Q_NOTIF_KEY: a->question_text = TEXT_ID(MMSAPP_TXT_Q_NOTIF_KEY); break;
    case MMSAPP_Q_MENU: a->question_text = TEXT_ID(MMSAPP_TXT_Q_MENU); break;
    default: {
        ucs2_char digits[12];
        text_number_format(msgeng_kbytes(g_module.notification_size), digits);
        // The text is built in two steps: the size in kilobytes goes into the size text, and that
        // goes into the question. The first result is copied before text_format is used again.
        ucs2_char* size = Copy(text_format(TEXT_ID(MMSAPP_TXT_SIZE), static_cast<const ucs2_char*>(digits)));
        Free(a->question_buffer);
        // Kept in the application because the query's block only points at the text, which must
        // outlive this function. The old buffer is freed just before.
        a->question_buffer = Copy(text_format(TEXT_ID(MMSAPP_TXT_Q_AGAIN), static_cast<const ucs2_char*>(size)));
        Free(size);
        // Without memory the bare question text is used, so the question is still asked.
        a->question_text = a->question_buffer ? a->question_buffer : TEXT_ID(MMSAPP_TXT_Q_AGAIN);
        break;
    }
    }
    ConfqDelegQuestion* q = SM_Alloc(&a->query_block);
    const bool yes_no = kind == MMSAPP_Q_RETRIEVE || kind == MMSAPP_Q_NOTIF_KEY;
    if (q) {
        *q = ConfqDelegQuestion{};
        q->question = a->question_text;
        q->first = TEXT_ID(yes_no ? MMSAPP_TXT_NO : MMSAPP_TXT_BACK);
        q->second = TEXT_ID(yes_no ? MMSAPP_TXT_YES : MMSAPP_TXT_CLEAR);
    }
    a->query = Create(confq_delegApplication_create, g_dialogs.query)(0, a);
    if (!a->query || !q) {
        Log("no confirmation query; as if the End key answered it");
        a->query = nullptr;
        // The query's absence takes the End-key branch of the question's kind in Answered, so the
        // flow goes on instead of waiting for an answer that cannot come.
        Dispatch(G(a), CONFQ_DELEG_ANSWER, CONFQ_END_KEY, 0, 0);
        return;
    }
    ooc_send1(a->query, CONFQ_DELEG_QUESTION, ooc_ptr(q));
}

// The retrieval of the pending notification (a viewer that asked waits
// when MMSAPP_RP_VIEWER_WAITS is on the stack).
void StartRetrieval(App* a) {
    a->g.state = MMSAPP_RETRIEVING;
    // Outcome and timer flag are reset before the request goes out, so an answer that comes while
    // it is made is not wiped.
    a->outcome = MMSAPP_OUTCOME_NONE;
    a->timer_done = 0;
    Retrieve();
    // The timer sets the least time the wait lasts, not a limit: Decide waits for both the expiry
    // and an outcome. Without an outcome the wait panel stays until one comes or the user ends it.
    GenApp_StartTimer(G(a), MMSAPP_RETRIEVAL_TICKS, MMSAPP_TIMER_RETRIEVAL);
    GenApp_RequestPanel(G(a), SM_REQUEST_OPEN, MMSAPP_RETRIEVING, &mms_app_wait_panel, 0);
}

// The status of the single new message set to read and saved; `after`
// says what follows the answer.
void SaveStatus(App* a, std::uint8_t after) {
    a->g.state = MMSAPP_SAVING_STATUS;
    // StatusAnswered reads this to choose between the received note and the viewer, so it is set
    // before any path below can dispatch an answer.
    a->after = after;
    MessageReference* r = g_module.single_new;
    if (!r) {
        Log("no message whose status to save");
        Dispatch(G(a), MMS_APP_EV_STATUS_FAILED, 0, 0, 0);
        return;
    }
    // The reference is marked as read (5) before its attributes are stored; StatusAnswered sets it
    // back to unread (4) when the save fails.
    msgeng_ref_type_set(r, 5);
    // A result other than 0 means that the save was not taken on, so the failure event is played
    // here.
    if (msgeng_ref_store_attributes(r, 0, a, MMS_APP_EV_STATUS_SAVED, MMS_APP_EV_STATUS_FAILED) != 0) {
        Log("the status save could not be asked for");
        Dispatch(G(a), MMS_APP_EV_STATUS_FAILED, 0, 0, 0);
    }
}

// The retrieval decided once its time is over and its outcome known.
void Decide(App* a) {
    // Called from the timer and from both arrival events; whichever completes the pair decides. A
    // message that comes early is held in a->received until the timer expires.
    if (!a->timer_done || a->outcome == MMSAPP_OUTCOME_NONE) return;
    MmsAppModule& m = g_module;
    if (a->outcome == MMSAPP_OUTCOME_MESSAGE) {
        NotificationGone(a);
        // The notification is the message now: nothing is pending any more.
        m.notification_pending = 0;
        ucs2_char* message = Copy(text_get(TEXT_ID(MMSAPP_TXT_MESSAGE), text_current_language));
        Free(a->received_text);
        // The note block stores only a pointer to the text, so the text is kept in received_text
        // until the next one replaces it.
        a->received_text = Copy(text_format(TEXT_ID(MMSAPP_TXT_RECEIVED), static_cast<const ucs2_char*>(message)));
        Free(message);
        if (a->note_block) a->note_block[2] = ooc_ptr(a->received_text ? a->received_text : TEXT_ID(MMSAPP_TXT_MESSAGE));
        SingleNew(a->received);
        // The reference has moved to single_new; clearing the field keeps the next retrieval from
        // releasing it a second time.
        a->received = nullptr;
        // The wait panel stays up during the save; StatusAnswered gives it up.
        SaveStatus(a, MMSAPP_AFTER_RETRIEVAL);
        return;
    }
    ReleasePanel(a);
    // Only a notification came, so the message is still not here. The new notification replaces
    // the pending one, and the user is asked what to do next.
    m.pending = a->notification;
    m.notification_size = a->notification_size ? a->notification_size : 1;
    m.notification_pending = 1;
    Ask(a, MMSAPP_Q_AGAIN);
}

// The common end of the flows. The recount that it starts brings the application back to idle and
// corrects the unread figure that the flows adjusted by hand.
void EndFlow(App* a) {
    a->stack.depth = 0;
    WaitNoteClose(a);
    Count(a);
}

// ---- Counting ----

void Counted(App* a, bool ok, std::uint32_t n) {
    MmsAppModule& m = g_module;
    // The request is only set aside here and deleted by the next Count, so it is not deleted while
    // its own answer is being handled.
    a->spent_count = a->count_request;
    a->count_request = nullptr;
    if (ok) {
        a->count_answer = n;
        m.unread = n;
        if (n == 0) {
            SoftRemove(a, MMSAPP_SOFT_NEW);
            IndicatorOff(a);
        } else if (!m.deferred_note) {
            // No message came in during a flow, so only the indicator is set and no soft
            // notification appears.
            IndicatorOn(a, false);
        } else {
            // MessageReceived left a note for later because a flow was running. It is shown now,
            // with the text chosen by the fresh count rather than by the count at arrival.
            m.deferred_note = 0;
            if (n == 1) {
                if (a->note_block) a->note_block[2] = ooc_ptr(TEXT_ID(MMSAPP_TXT_ONE_NEW));
                a->note_kind = MMSAPP_NOTE_ONE;
            } else {
                Free(a->count_text);
                a->count_text = Copy(text_format(TEXT_ID(MMSAPP_TXT_SEVERAL_NEW), n));
                if (a->note_block) a->note_block[2] = ooc_ptr(a->count_text ? a->count_text : TEXT_ID(MMSAPP_TXT_SEVERAL_NEW));
                a->note_kind = MMSAPP_NOTE_SEVERAL;
            }
            // An earlier soft notification is taken away first, so that the new text replaces it.
            SoftRemove(a, MMSAPP_SOFT_NEW);
            NewShow(a);
            IndicatorOn(a, false);
        }
        // Comes last so that a pending notification wins: it turns the indicator on again even
        // when the count was 0 and switched it off above.
        if (m.notification_pending) IndicatorOn(a, true);
    }
    // Reached after a failed count too, so a failure never blocks the menu; the last known unread
    // figure then stays.
    a->g.state = MMSAPP_IDLE;
    a->menu_accepted = MMSAPP_MENU_ACCEPTED;
    // The application has one timer for all purposes, so the retry for the listeners starts only
    // when no other purpose holds it.
    if (!m.listening && a->g.timer_purpose == 0) GenApp_StartTimer(G(a), MMSAPP_LISTEN_TICKS, MMSAPP_TIMER_LISTEN);
}

void Count(App* a) {
    // Set before the request, since Dispatch takes a count's answer only in this state.
    a->g.state = MMSAPP_COUNTING;
    Listen(a);
    if (a->spent_count) msgeng_inbox_counter_delete(a->spent_count);
    a->spent_count = nullptr;
    // A count still under way is given up for the new one, so that a single request is open at a
    // time.
    if (a->count_request) msgeng_inbox_counter_delete(a->count_request);
    a->count_request = msgeng_inbox_counter_new(a, MMS_APP_EV_COUNT, MMS_APP_EV_COUNT_FAILED);
    if (!a->count_request) {
        Log("the unread messages cannot be counted");
        Counted(a, false, 0);
    }
}

// ---- Arrivals ----

void NotificationArrived(App* a, OocWord notification, std::uint32_t size) {
    // Reached in any state but retrieving, where the notification is the retrieval's outcome
    // instead. It starts no flow and leaves the state alone; SoftShown takes over once the soft
    // notification is on the display and the application is idle.
    MmsAppModule& m = g_module;
    SoftRemove(a, MMSAPP_SOFT_NOTIFICATION);
    SoftRemove(a, MMSAPP_SOFT_NEW);
    IndicatorOn(a, true);
    // A size of 0 is stored as 1, so the size the question on retrying shows is never worked out
    // from 0.
    m.notification_size = size ? size : 1;
    m.pending = notification;
    m.notification_pending = 1;
    a->note_kind = MMSAPP_NOTE_NOTIFICATION;
    SoftShow(a, MMSAPP_SOFT_NOTIFICATION, kTextNotification);
    TonePlay(a);
}

// Owns `r` from here on: it either becomes the single new message or is deleted. `from_client` is
// false for the locally sent event, which leaves the indicator and the soft notification as they
// are.
void MessageReceived(App* a, MessageReference* r, bool from_client) {
    MmsAppModule& m = g_module;
    if (from_client) {
        SoftRemove(a, MMSAPP_SOFT_NEW);
        IndicatorOn(a, false);
    }
    m.notification_pending = 0;
    // A count that would wrap to 0 becomes 1, since at least this message is unread.
    m.unread = m.unread + 1 ? m.unread + 1 : 1;
    if (m.unread < 2) {
        SingleNew(r);
        if (a->note_block) a->note_block[2] = ooc_ptr(TEXT_ID(MMSAPP_TXT_ONE_NEW));
        a->note_kind = MMSAPP_NOTE_ONE;
    } else {
        Free(a->count_text);
        a->count_text = Copy(text_format(TEXT_ID(MMSAPP_TXT_SEVERAL_NEW), m.unread));
        if (a->note_block) a->note_block[2] = ooc_ptr(a->count_text ? a->count_text : TEXT_ID(MMSAPP_TXT_SEVERAL_NEW));
        a->note_kind = MMSAPP_NOTE_SEVERAL;
        // With two or more unread messages the folder is opened instead of one message, so this
        // reference is not needed. It is kept only if it is the very one that single_new holds.
        if (r != m.single_new) msgeng_ref_delete_object(r);
    }
    if (a->g.state != MMSAPP_IDLE && a->g.state != MMSAPP_NEWMSG_SHOWN) {
        // Any other state means that a flow or another soft notification has the display; Counted
        // shows the note when the application is idle again.
        m.deferred_note = 1;
    } else {
        NewShow(a);
    }
    TonePlay(a);
}

// ---- Menu ----

std::uint8_t FolderIndex(std::uint16_t item) {
    switch (item) {
    case MMS_MENU_OUTBOX: return 1;
    case MMS_MENU_SENT: return 2;
    case MMS_MENU_DRAFTS: return 3;
    // Index 0 is the inbox, the one MenuSelected passes for MMS_MENU_INBOX.
    default: return 0;
    }
}

void MenuSelected(App* a, std::uint16_t item, std::uint8_t kind) {
    a->menu_item = item;
    a->menu_kind = kind;
    // Started before the branches; the paths below that start no dialog go through EndFlow, which
    // closes it again.
    WaitNoteStart(a);
    Push(a, MMSAPP_RP_MENU);
    // A pending notification comes before the chosen item: the user answers MMSAPP_Q_MENU first,
    // and the item is not opened here.
    if (g_module.notification_pending) {
        if (item != MMS_MENU && kind == MMS_MENU_KIND_CHOSEN) {
            // Tells ViewerGone that the viewer was reached from the menu, so the chosen item is
            // notified when it ends.
            Push(a, MMSAPP_RP_QUESTION_6);
            Ask(a, MMSAPP_Q_MENU);
        } else {
            EndFlow(a);
        }
        return;
    }
    if (kind != MMS_MENU_KIND_CHOSEN) return EndFlow(a);
    switch (item) {
    case MMS_MENU_COMPOSE: Compose(a); break;
    case MMS_MENU_INBOX:
        // The user is about to see the inbox, so a note put off for its new messages is no longer
        // due.
        g_module.deferred_note = 0;
        Folder(a, MMS_FOLDER_MODE_OPEN, 0);
        break;
    case MMS_MENU_OUTBOX:
        SoftRemove(a, MMSAPP_SOFT_SEND_FAILED);
        Folder(a, MMS_FOLDER_MODE_OPEN, FolderIndex(item));
        break;
    case MMS_MENU_SENT:
    case MMS_MENU_DRAFTS: Folder(a, MMS_FOLDER_MODE_OPEN, FolderIndex(item)); break;
    case MMS_MENU_DELETE: Delete(a); break;
    default: EndFlow(a); break;
    }
}

// ---- Soft notifications ----

void SoftShown(App* a, const void* descriptor) {
    // Only an idle application reacts. The state set here decides which soft notification's keys
    // SoftKey accepts afterwards.
    if (a->g.state != MMSAPP_IDLE) return;
    if (descriptor == Soft(MMSAPP_SOFT_NEW)) {
        a->g.state = MMSAPP_NEWMSG_SHOWN;
        GenApp_RequestPanel(G(a), SM_REQUEST_OPEN, MMSAPP_NEWMSG_SHOWN, &mms_app_own_panel, 0);
    } else if (descriptor == Soft(MMSAPP_SOFT_NOTIFICATION)) {
        a->g.state = MMSAPP_NOTIF_SHOWN;
        GenApp_RequestPanel(G(a), SM_REQUEST_OPEN, MMSAPP_NOTIF_SHOWN, &mms_app_own_panel, 0);
    } else if (descriptor == Soft(MMSAPP_SOFT_SEND_FAILED)) {
        a->g.state = MMSAPP_SENDFAIL_SHOWN;
    }
}

void SoftKey(App* a, std::uint16_t code, const void* descriptor) {
    MmsAppModule& m = g_module;
    switch (a->g.state) {
    case MMSAPP_NEWMSG_SHOWN:
        // A key from a soft notification other than the one this state stands for is ignored.
        if (descriptor != Soft(MMSAPP_SOFT_NEW)) return;
        if (code != MMSAPP_NTF_SOFT_OPEN && code != MMSAPP_NTF_SOFT_LEFT && code != MMSAPP_NTF_SOFT_RIGHT &&
            code != MMSAPP_NTF_SOFT_OTHER)
            return;
        ReleasePanel(a);
        ToneStop(a);
        // The other keys only dismiss it: a new count leads back to idle and the messages stay
        // unread.
        if (code != MMSAPP_NTF_SOFT_OPEN) return Count(a);
        WaitNoteStart(a);
        Push(a, MMSAPP_RP_NEWMSG);
        if (m.unread >= 2) {
            Free(a->count_text);
            // The block may have pointed at the count text freed just above, so it is turned to
            // the fixed text.
            if (a->note_block) a->note_block[2] = ooc_ptr(TEXT_ID(MMSAPP_TXT_SEVERAL_NEW));
            Folder(a, MMS_FOLDER_MODE_OPEN_NEW, 0);
        } else {
            // The one message counts as read from here; StatusAnswered adds it back, 0 to 1, when
            // the status cannot be saved.
            m.unread = 0;
            IndicatorOff(a);
            SaveStatus(a, MMSAPP_AFTER_VIEWER);
        }
        return;
    case MMSAPP_NOTIF_SHOWN:
        if (descriptor != Soft(MMSAPP_SOFT_NOTIFICATION)) return;
        switch (code) {
        case MMSAPP_NTF_SOFT_OPEN:
            ReleasePanel(a);
            ToneStop(a);
            WaitNoteStart(a);
            Push(a, MMSAPP_RP_NOTIF);
            // The notification is viewed, not retrieved; it stays pending while the viewer is up.
            Viewer(a, MMSAPP_VIEWER_NOTIFICATION);
            return;
        case MMSAPP_NTF_SOFT_RIGHT:
            ReleasePanel(a);
            ToneStop(a);
            WaitNoteStart(a);
            Push(a, MMSAPP_RP_NOTIF);
            Ask(a, MMSAPP_Q_NOTIF_KEY);
            return;
        case MMSAPP_NTF_SOFT_LEFT:
            ReleasePanel(a);
            ToneStop(a);
            // The left key refuses the notification for good, while the last key below leaves it
            // pending, so the recount turns its indicator on again.
            DropNotification();
            IndicatorOff(a);
            Count(a);
            return;
        case MMSAPP_NTF_SOFT_OTHER:
            ReleasePanel(a);
            ToneStop(a);
            Count(a);
            return;
        default: return;
        }
    case MMSAPP_SENDFAIL_SHOWN:
        if (descriptor != Soft(MMSAPP_SOFT_SEND_FAILED)) return;
        // The state is left through a count, as with the other soft notifications; no panel was
        // opened for this one, so none is given up.
        if (code == MMSAPP_NTF_SOFT_LEFT || code == MMSAPP_NTF_SOFT_OPEN) Count(a);
        return;
    default: return;
    }
}

// ---- Results ----

// The note 834 after the notification was dropped.
void DroppedNote(App* a) {
    DropNotification();
    // State and `after` go first: NoteEnded is reached only in MMSAPP_NOTE and continues by
    // `after`.
    a->g.state = MMSAPP_NOTE;
    a->after = MMSAPP_AFTER_DROPPED;
    Note(a, &NOTE_WAIT, kTextDropped);
}

void Answered(App* a, OocWord result) {
    // The query has given its answer, and several branches below start another dialog or query, so
    // the old pointer is cleared first.
    a->query = nullptr;
    a->query_result = result;
    const bool key_b = result == CONFQ_KEY_B, key_a = result == CONFQ_KEY_A;
    const bool viewer_waits = Has(a, MMSAPP_RP_VIEWER_WAITS);
    switch (a->question_kind) {
    case MMSAPP_Q_MENU:
        if (key_b) return Viewer(a, MMSAPP_VIEWER_NOTIFICATION);
        if (key_a) {
            // The pending notification is left as it is: the menu hears of the chosen item and the
            // flow ends.
            SM_MenuNotify(a, a->menu_item);
            return EndFlow(a);
        }
        DropNotification();
        NotificationGone(a);
        return EndFlow(a);
    case MMSAPP_Q_AGAIN:
        // Key B opens the folder dialog in its choosing mode; FolderEnded starts the retrieval
        // again when that reports MMS_FOLDER_FREED or MMS_FOLDER_FOUND.
        if (key_b) return Folder(a, MMS_FOLDER_MODE_CHOOSE, 0);
        if (key_a) {
            // A viewer that is still waiting is resumed rather than a second one started.
            if (viewer_waits) return ViewerContinue(a);
            return Viewer(a, MMSAPP_VIEWER_NOTIFICATION);
        }
        DropNotification();
        NotificationGone(a);
        if (viewer_waits) return ViewerClose(a, MMSAPP_VIEWER_ENDING_DROPPED);
        return EndFlow(a);
    case MMSAPP_Q_RETRIEVE:
        if (key_b) {
            // Marks a retrieval that this question started; FolderEnded looks for it when the user
            // leaves the folder dialog.
            Push(a, MMSAPP_RP_QUESTION_1);
            return StartRetrieval(a);
        }
        if (key_a) return DroppedNote(a);
        NotificationGone(a);
        return EndFlow(a);
    case MMSAPP_Q_DROP:
        if (key_b) return DroppedNote(a);
        if (key_a) return ViewerContinue(a);
        DropNotification();
        NotificationGone(a);
        // The viewer that asked is closed rather than left waiting.
        return ViewerClose(a, MMSAPP_VIEWER_ENDING_DROPPED);
    case MMSAPP_Q_NOTIF_KEY:
    default:
        if (key_b) return DroppedNote(a);
        if (key_a) return Viewer(a, MMSAPP_VIEWER_NOTIFICATION);
        DropNotification();
        NotificationGone(a);
        return EndFlow(a);
    }
}

void ComposeEnded(App* a, OocWord result, OocWord slot) {
    a->compose = nullptr;
    a->compose_result = result;
    // The second argument is the address of the dialog's own reference field. Emptying the field
    // moves the reference here, so it is deleted once and not by both sides.
    auto** field = ooc_as<MessageReference*>(slot);
    MessageReference* r = field ? *field : nullptr;
    if (field) *field = nullptr;
    // An older message is released before the field is used again.
    ReleaseRef(a->message);
    if (result == 4) {
        a->message = r;
        Push(a, MMSAPP_RP_COMPOSE);
        // Result 4 opens the folder dialog on index 3, the drafts, with the composed message
        // preselected. The return point lets FolderEnded tell this visit from one made through the
        // menu.
        return Folder(a, MMS_FOLDER_MODE_PRESELECT, 3);
    }
    if (r) msgeng_ref_delete_object(r);
    if (result == 1 || result == 3 || result == 5) SM_MenuNotify(a, MMS_MENU_COMPOSE);
    EndFlow(a);
}

void DeleteEnded(App* a, OocWord result, OocWord total) {
    a->remove = nullptr;
    a->delete_result = result;
    a->delete_total = static_cast<std::uint16_t>(total);
    MmsAppModule& m = g_module;
    // Guards the unsigned count against going below 0: 5 unread less 3 gives 2, but 2 less 3 is
    // left at 2 until the recount that EndFlow starts.
    if (m.unread >= a->delete_total) {
        m.unread -= a->delete_total;
        if (m.unread == 0) IndicatorOff(a);
    }
    if (result == MMS_DELETE_BACK || result == MMS_DELETE_DONE) SM_MenuNotify(a, MMS_MENU_DELETE);
    EndFlow(a);
}

void FolderEnded(App* a, OocWord result, OocWord read) {
    a->folder = nullptr;
    a->folder_result = result;
    a->folder_read = static_cast<std::uint8_t>(read);
    MmsAppModule& m = g_module;
    const std::uint8_t mode = a->folder_mode;
    // Read before the branches below, as EndFlow empties the stack.
    const bool compose = Has(a, MMSAPP_RP_COMPOSE);
    ReleaseRef(a->message);
    const std::uint32_t before = m.unread;
    // Messages read in a folder lower the unread count only if that folder was the inbox. In the
    // plain opening mode this takes the menu item too, and a visit from the compose dialog does
    // not count.
    const bool inbox = mode == MMS_FOLDER_MODE_CHOOSE || mode == MMS_FOLDER_MODE_OPEN_NEW ||
                       (mode == MMS_FOLDER_MODE_OPEN && a->menu_item == MMS_MENU_INBOX && !compose);
    if (inbox && m.unread >= a->folder_read) m.unread -= a->folder_read;
    if (result == MMS_FOLDER_EXIT && m.notification_pending) DropNotification();
    // Acts only on the step from some unread messages to none, and not while a notification is
    // pending, since that uses the same indicator.
    if (mode != MMS_FOLDER_MODE_CHOOSE && before > 0 && !m.notification_pending && m.unread == 0) {
        IndicatorOff(a);
        SoftRemove(a, MMSAPP_SOFT_NEW);
    }
    switch (mode) {
    case MMS_FOLDER_MODE_CHOOSE:
        // The folder dialog ended with MMS_FOLDER_FREED or MMS_FOLDER_FOUND, so the retrieval is
        // tried once more.
        if (result == MMS_FOLDER_FREED || result == MMS_FOLDER_FOUND) return StartRetrieval(a);
        // Going back or failing returns to the question that led here, with the notification still
        // pending.
        if (result == MMS_FOLDER_NOTHING || result == MMS_FOLDER_FAILED) return Ask(a, MMSAPP_Q_AGAIN);
        if (result == MMS_FOLDER_EXIT) {
            // The notification was dropped above, so a viewer that still waits on it is closed;
            // ViewerGone then clears its marks and ends the flow.
            if (Has(a, MMSAPP_RP_VIEWER_WAITS)) return ViewerClose(a, MMSAPP_VIEWER_ENDING_DROPPED);
            if (Has(a, MMSAPP_RP_QUESTION_1)) NotificationGone(a);
        }
        return EndFlow(a);
    case MMS_FOLDER_MODE_OPEN:
    case MMS_FOLDER_MODE_PRESELECT:
        if (result == MMS_FOLDER_NOTHING || result == MMS_FOLDER_FAILED)
            SM_MenuNotify(a, compose ? MMS_MENU_DRAFTS : a->menu_item);
        return EndFlow(a);
    default: return EndFlow(a);
    }
}

void ViewerEnded(App* a, OocWord result, OocWord slot) {
    a->viewer_result = result;
    auto** field = ooc_as<MessageReference*>(slot);
    // Done before the state is looked at: the reference must be taken and released also when
    // ViewerClose has already chosen another state.
    if (field && *field) {
        MessageReference* r = *field;
        *field = nullptr;
        // The module may hold the same reference; it is forgotten first, so no pointer to a
        // deleted object stays behind.
        if (r == g_module.single_new) g_module.single_new = nullptr;
        msgeng_ref_delete_object(r);
    }
    // When the application closes the viewer, ViewerClose has already set the ending state and the
    // viewer's own result must not replace it.
    if (a->g.state != MMSAPP_VIEWER) return;
    if (result == 4) {
        if (g_module.notification_pending) DropNotification();
        a->g.state = MMSAPP_VIEWER_ENDING_DROPPED;
    } else if (result == 5) {
        a->g.state = MMSAPP_VIEWER_ENDING_ASK;
    } else {
        a->g.state = MMSAPP_VIEWER_ENDING;
    }
}

// The second half of the viewer's end: ViewerEnded or ViewerClose chose the state, and only now,
// with the viewer gone, does the next dialog start.
void ViewerGone(App* a) {
    a->viewer = nullptr;
    const bool mode6 = a->viewer_mode == MMSAPP_VIEWER_NOTIFICATION;
    switch (a->g.state) {
    case MMSAPP_VIEWER_ENDING_ASK:
        if (mode6) return Ask(a, MMSAPP_Q_RETRIEVE);
        return EndFlow(a);
    case MMSAPP_VIEWER_ENDING_DROPPED:
        if (mode6) NotificationGone(a);
        return EndFlow(a);
    case MMSAPP_VIEWER_ENDING:
        // The viewer was opened in place of the menu item the user chose, so the menu is told of
        // that item now.
        if (Has(a, MMSAPP_RP_QUESTION_6)) SM_MenuNotify(a, a->menu_item);
        return EndFlow(a);
    default: return;
    }
}

void ViewerAsks(App* a, OocWord request) {
    if (request == 1) {
        // The viewer stays alive behind the retrieval. This mark makes the later steps resume or
        // close it instead of starting another one or ending the flow over it.
        Push(a, MMSAPP_RP_VIEWER_WAITS);
        return StartRetrieval(a);
    }
    if (request == 2) {
        Push(a, MMSAPP_RP_VIEWER_WAITS);
        return Ask(a, MMSAPP_Q_DROP);
    }
    Log("a viewer request not known; dropped");
}

void StatusAnswered(App* a, bool saved) {
    if (!saved) {
        // Stored unread: the reference and the count say so too.
        if (g_module.single_new) msgeng_ref_type_set(g_module.single_new, 4);
        // Only the path from the soft notification had set the count to 0 beforehand; after a
        // retrieval the count was not touched, so nothing is added back.
        if (a->after == MMSAPP_AFTER_VIEWER) ++g_module.unread;
        Log("the read status could not be saved; the message stays unread");
    }
    if (a->after == MMSAPP_AFTER_RETRIEVAL) {
        // The wait panel stayed up through the save and makes room for the note now. The note
        // shows the text that Decide put into the block.
        ReleasePanel(a);
        a->g.state = MMSAPP_NOTE;
        Note(a, &NOTE_WAIT, a->note_block);
        return;
    }
    // The viewer opens whether or not the status was saved; a failure only leaves the message
    // unread.
    Viewer(a, MMSAPP_VIEWER_MESSAGE);
}

void NoteEnded(App* a, OocWord code) {
    a->note_code = code;
    const bool viewer_waits = Has(a, MMSAPP_RP_VIEWER_WAITS);
    if (a->after == MMSAPP_AFTER_RETRIEVAL) {
        // Code 1 ends the flow here and below; any other code leads on to the new messages, or to
        // the normal end of a waiting viewer.
        if (viewer_waits) return ViewerClose(a, code == 1 ? MMSAPP_VIEWER_ENDING_DROPPED : MMSAPP_VIEWER_ENDING);
        if (code == 1) return EndFlow(a);
        Drop(a, MMSAPP_RP_QUESTION_1);
        return Folder(a, MMS_FOLDER_MODE_OPEN_NEW, 0);
    }
    // This is the note after a drop: the notification itself went in DroppedNote, and its
    // indicator and soft notification go now.
    NotificationGone(a);
    if (viewer_waits) return ViewerClose(a, MMSAPP_VIEWER_ENDING_DROPPED);
    EndFlow(a);
}

// ---- The dispatcher ----

void Notified(App* a, std::uint16_t code, OocWord v1, OocWord v2) {
    const auto* descriptor = ooc_as<const void>(v1);
    switch (code) {
    case MMSAPP_NTF_SOFT_SHOWN: return SoftShown(a, descriptor);
    case MMSAPP_NTF_SOFT_LEFT:
    case MMSAPP_NTF_SOFT_OPEN:
    case MMSAPP_NTF_SOFT_RIGHT:
    case MMSAPP_NTF_SOFT_OTHER: return SoftKey(a, code, descriptor);
    case MMSAPP_NTF_NOTE_ENDED:
        if (a->g.state == MMSAPP_NOTE) NoteEnded(a, v1);
        return;
    case MMSAPP_NTF_END:
        // Taken only while the wait panel of a running retrieval is the one up, so a late end from
        // another panel changes nothing.
        if (a->g.state != MMSAPP_RETRIEVING || a->g.panel_owner != MMSAPP_RETRIEVING) return;
        // Stopped so that its expiry cannot count for a later retrieval. A message or notification
        // that still comes is then handled as an ordinary arrival.
        GenApp_StopTimer(G(a));
        ReleasePanel(a);
        if (Has(a, MMSAPP_RP_VIEWER_WAITS)) return ViewerClose(a, MMSAPP_VIEWER_ENDING_DROPPED);
        NotificationGone(a);
        return EndFlow(a);
    default: (void)v2; return;
    }
}

void Dispatch(GenApp* g, std::uint16_t event, OocWord x1, OocWord x2, OocWord x3) {
    // The cast back from the skeleton's part works only while `g` is the first member of the
    // application.
    App* a = reinterpret_cast<App*>(g);
    // The answer events below are compared with this state, so an answer that comes after its flow
    // has moved on is dropped.
    const std::uint8_t state = a->g.state;
    switch (event) {
    case kEvStart:
        // A repeated start is ignored, so the note block is allocated and the first count made
        // once.
        if (a->started) return;
        a->started = 1;
        SM_Alloc(&a->note_block, 3 * sizeof(OocWord));
        if (a->note_block) {
            a->note_block[0] = 3;
            a->note_block[1] = 0x30040002;
            a->note_block[2] = ooc_ptr(TEXT_ID(MMSAPP_TXT_ONE_NEW));
        } else {
            Log("no memory for the note block: no new-message soft notification");
        }
        Listen(a);
        return Count(a);
    case kEvMenu:
        // Set when the first count has ended, also when it failed; until then selections are
        // dropped.
        if (a->menu_accepted != MMSAPP_MENU_ACCEPTED) return;
        // Taken while no flow runs: idle, counting, or with a soft
        // notification of its own up (whose panel is given up then).
        switch (state) {
        case MMSAPP_NEWMSG_SHOWN:
        case MMSAPP_NOTIF_SHOWN: ReleasePanel(a); break;
        case MMSAPP_IDLE:
        case MMSAPP_COUNTING:
        case MMSAPP_SENDFAIL_SHOWN: break;
        default: return Log("a menu selection while a flow runs; dropped");
        }
        return MenuSelected(a, static_cast<std::uint16_t>(x1), static_cast<std::uint8_t>(x2));
    case MMS_APP_EV_COUNT:
        // Outside the counting state the answer is stale: a menu flow may have begun while the
        // count was under way.
        if (state == MMSAPP_COUNTING) Counted(a, true, static_cast<std::uint32_t>(x1));
        return;
    case MMS_APP_EV_COUNT_FAILED:
        if (state == MMSAPP_COUNTING) Counted(a, false, 0);
        return;
    case MMS_APP_EV_NOTIFICATION:
        if (state == MMSAPP_RETRIEVING) {
            a->notification = x1;
            a->notification_size = static_cast<std::uint32_t>(x2);
            // A message already received is the better outcome and is not replaced; in the other
            // order the message does replace a notification.
            if (a->outcome == MMSAPP_OUTCOME_NONE) a->outcome = MMSAPP_OUTCOME_NOTIFICATION;
            return Decide(a);
        }
        return NotificationArrived(a, x1, static_cast<std::uint32_t>(x2));
    case MMS_APP_EV_MESSAGE:
    case MMS_APP_LOCAL_RECEIVED: {
        auto* r = ooc_as<MessageReference>(x1);
        if (!r) return Log("a message event without its reference; dropped");
        if (event == MMS_APP_EV_MESSAGE && state == MMSAPP_RETRIEVING) {
            // A second message before the decision replaces the first, whose reference has to be
            // released here.
            ReleaseRef(a->received);
            a->received = r;
            a->outcome = MMSAPP_OUTCOME_MESSAGE;
            return Decide(a);
        }
        // In any other state the message is an ordinary arrival. The last argument is false for
        // the locally sent event, even when that comes during a retrieval.
        return MessageReceived(a, r, event == MMS_APP_EV_MESSAGE);
    }
    case MMS_APP_EV_NOTIFICATION_AGAIN:
        // Repeats only the announcement of a notification already pending: no tone sounds and the
        // stored size and pointer stay.
        if (!g_module.notification_pending) return;
        IndicatorOn(a, true);
        SoftRemove(a, MMSAPP_SOFT_NOTIFICATION);
        SoftRemove(a, MMSAPP_SOFT_NEW);
        return SoftShow(a, MMSAPP_SOFT_NOTIFICATION, kTextNotification);
    case MMS_APP_EV_NOTE_844: return Note(a, &NOTE_NOTICE, kText844);
    case MMS_APP_EV_TRANSFER_ON: return Transfer(a, true);
    case MMS_APP_EV_TRANSFER_OFF: return Transfer(a, false);
    case MMS_APP_EV_SEND_FAILED: return SoftShow(a, MMSAPP_SOFT_SEND_FAILED, kTextSendFailed);
    case MMS_APP_EV_SENT: return Note(a, &NOTE_WAIT, kTextSent);
    case MMS_APP_EV_STATUS_SAVED:
    case MMS_APP_EV_STATUS_FAILED:
        if (state == MMSAPP_SAVING_STATUS) StatusAnswered(a, event == MMS_APP_EV_STATUS_SAVED);
        return;
    case kEvTimer:
        if (state != MMSAPP_RETRIEVING) return;
        // Kept as a flag because the outcome may still be to come; the next arrival then decides
        // at once.
        a->timer_done = 1;
        return Decide(a);
    case kEvNotified: return Notified(a, static_cast<std::uint16_t>(x1 & 0xFFFF), x2, x3);
    case MMS_COMPOSE_RESULT:
        if (state == MMSAPP_COMPOSE) ComposeEnded(a, x1, x2);
        return;
    case CONFQ_DELEG_ANSWER:
        if (state == MMSAPP_QUESTION) Answered(a, x1);
        return;
    case MMS_DELETE_RESULT:
        if (state == MMSAPP_DELETE) DeleteEnded(a, x1, x2);
        return;
    case MMS_FOLDER_RESULT:
        if (state == MMSAPP_FOLDER) FolderEnded(a, x1, x2);
        return;
    // Passed on in every state, unlike the other results, because it may carry a reference that
    // has to be released.
    case MMS_VIEW_RESULT: return ViewerEnded(a, x1, x2);
    case MMS_VIEW_REQUEST:
        if (state == MMSAPP_VIEWER) ViewerAsks(a, x1);
        return;
    case MMS_VIEW_ENDED:
        if (state == MMSAPP_VIEWER_ENDING_ASK || state == MMSAPP_VIEWER_ENDING_DROPPED ||
            state == MMSAPP_VIEWER_ENDING)
            ViewerGone(a);
        return;
    default: return;
    }
}

void Fill(GenApp* g, std::uint8_t owner_state) {
    // The own panels opened under the soft notifications are left unfilled; only the retrieval's
    // wait panel gets contents.
    if (owner_state != MMSAPP_RETRIEVING) return;
    PanelApp_SendPanelCommand1(g, MMSAPP_CMD_TEXT, ooc_ptr(TEXT_ID(MMSAPP_TXT_WAIT)));
    PanelApp_SendPanelCommand1(g, MMSAPP_CMD_MODE, MMSAPP_WAIT_MODE);
    PanelApp_SendPanelCommand0(g, MMSAPP_CMD_CANCEL_KEY);
    PanelApp_SendPanelCommand1(g, MMSAPP_CMD_STYLE, 1);
}

// One timer serves two purposes, told apart here: the retrieval's least waiting time and the
// repeated try for the message engine's client.
void TimerOut(GenApp* g, std::uint8_t purpose) {
    if (purpose == MMSAPP_TIMER_RETRIEVAL) Dispatch(g, kEvTimer, 0, 0, 0);
    if (purpose != MMSAPP_TIMER_LISTEN) return;
    // The client came late: listened to and counted once it is there.
    App* a = reinterpret_cast<App*>(g);
    if (g_module.listening) return;
    // Count calls Listen first, so the listeners are registered before the messages are counted.
    // While a flow runs or the client is still not there, the timer is set again instead.
    if (a->g.state == MMSAPP_IDLE && Client()) return Count(a);
    GenApp_StartTimer(g, MMSAPP_LISTEN_TICKS, MMSAPP_TIMER_LISTEN);
}

const std::uint16_t kLocalEvents[] = {MMS_APP_LOCAL_RECEIVED, 0};
// Each list of events ends with a 0 and the list of lists with a null pointer.
const std::uint16_t* const kSubscriptions[] = {kLocalEvents, nullptr};

// Panels open as replaceable, which is why ReleasePanel cancels them. The skeleton gets no
// notification handler because NotifiedIn takes that event and passes it to the dispatcher itself.
const GenAppKind kKind = {&mms_appApplication_Class,
                          nullptr,
                          offsetof(mms_appApplication, stack),
                          MMSAPP_STACK_CAPACITY,
                          true,
                          kSubscriptions,
                          0,
                          SM_PANEL_OPEN_REPLACEABLE,
                          Dispatch,
                          Fill,
                          nullptr,
                          TimerOut,
                          nullptr};

// ---- Handlers ----

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind, a1, a2, a3);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The application's own start runs before the base class handles the event.
    GenApp_Dispatch(&Self(o)->g, kEvStart);
    return ooc_send_super(&mms_appApplication_Class, o, id, a1, a2, a3);
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const auto* p = ooc_as<const std::uint8_t>(a2);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    // Only the low 16 bits hold the message id, resource and type together.
    switch (static_cast<std::uint16_t>(a3)) {
    case kMenuItemEvent:
        // Five bytes are the least that hold the item in bytes 2 and 3, high byte first, and the
        // kind in byte 4. The bytes 0x01 0x2C give item 300.
        if (n < 5) {
            Log("a menu event too short; dropped");
            break;
        }
        GenApp_Dispatch(&Self(o)->g, kEvMenu, static_cast<std::uint16_t>(p[2] << 8 | p[3]), p[4]);
        break;
    case kMenuValues:
        if (n >= 6 && p[5] == 1) GenApp_Dispatch(&Self(o)->g, MMS_APP_EV_MENU_01);
        break;
    case kMenuObserved: GenApp_Dispatch(&Self(o)->g, MMS_APP_EV_MENU_02); break;
    default: break;
    }
    // The base class gets each message afterwards, also one dropped here as too short.
    return ooc_send_super(&mms_appApplication_Class, o, id, a1, a2, a3);
}

OocWord NotifiedIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    // All three arguments go on unchanged, so Notified can compare the descriptor in the second
    // one with the soft notifications' own.
    GenApp_Dispatch(&Self(o)->g, kEvNotified, a1, a2, a3);
    return 0;
}

OocWord Event(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The dispatcher knows these events by their own ids, so one handler serves them all; a new
    // event needs a row in the table as well as a case in Dispatch.
    GenApp_Dispatch(&Self(o)->g, id, a1, a2, a3);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {CL_MESSAGE_IN, MessageIn},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, NotifiedIn},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {CM_TIMER_EXPIRY, GenApp_TimerExpired},
    {MMS_APP_LOCAL_RECEIVED, Event},
    {MMS_APP_EV_MENU_01, Event},
    {MMS_APP_EV_MENU_02, Event},
    {MMS_APP_EV_COUNT_FAILED, Event},
    {MMS_APP_EV_COUNT, Event},
    {MMS_APP_EV_NOTIFICATION, Event},
    {MMS_APP_EV_MESSAGE, Event},
    {MMS_APP_EV_NOTIFICATION_AGAIN, Event},
    {MMS_APP_EV_NOTE_844, Event},
    {MMS_APP_EV_TRANSFER_ON, Event},
    {MMS_APP_EV_TRANSFER_OFF, Event},
    {MMS_APP_EV_SEND_FAILED, Event},
    {MMS_APP_EV_SENT, Event},
    {MMS_APP_EV_STATUS_SAVED, Event},
    {MMS_APP_EV_STATUS_FAILED, Event},
    {MMS_COMPOSE_RESULT, Event},
    {MMS_FOLDER_RESULT, Event},
    {MMS_DELETE_RESULT, Event},
    {MMS_VIEW_RESULT, Event},
    {MMS_VIEW_REQUEST, Event},
    {MMS_VIEW_ENDED, Event},
    {CONFQ_DELEG_ANSWER, Event},
    {0, nullptr},
};

}  // namespace

// The handler count leaves out the closing null row of the table.
const OocClass mms_appApplication_Class = {&mms_appApplication_Class, &PanelApp_Class, kEvents,
                                           static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                           sizeof(mms_appApplication), "mms_appApplication"};

void mms_appApplication_create(std::uint16_t object) {
    // A second call does nothing, so the running instance and its module state are not cleared
    // under it.
    if (g_made) return;
    g_made = true;
    // Static storage is cleared by hand here, before the fields that must not be 0 are set and
    // before ooc_new constructs the object in it.
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    g_module = MmsAppModule{};
    // The cleared value 0 could be read as a real index, so the instance is marked as not yet
    // registered.
    g_app.g.app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    g_app.g.kind = &kKind;
    // The message engine's save and send delegates reach the folder and
    // compose dialogs through the table.
    mms_deleg_dialogs_set(mms_folder_delegApplication_create, mms_compose_delegApplication_create);
    ooc_new(&mms_appApplication_Class, &g_app, object, 0);
}

// Passing null goes back to the application's own dialogs. The table is copied, so the caller need
// not keep it; dialogs already running are not affected.
void mms_app_dialogs_use(const MmsAppDialogs* dialogs) {
    g_dialogs_own = dialogs == nullptr;
    g_dialogs = dialogs ? *dialogs : MmsAppDialogs{};
}

// Null until mms_appApplication_create has run; afterwards the same address for good.
mms_appApplication* mms_app_instance() { return g_made ? &g_app : nullptr; }
MmsAppModule* mms_app_module() { return &g_module; }
const OocWord* mms_app_indicator_plain() { return kIndicatorPlain; }
const OocWord* mms_app_indicator_pending() { return kIndicatorPending; }
