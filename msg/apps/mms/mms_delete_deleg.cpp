// The MMS delete dialog: its flows of one message and of a folder, the
// removal under the wait panel with its least display time, the notes and
// the result.
#include "mms_delete_deleg.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "cm_timer.h"
#include "mms_deleg_ui.h"
#include "msg_engine_interface.h"
#include "os_mem.h"
#include "text.h"

namespace {

using D = mms_delete_delegApplication;

// Raised in Construct and lowered in Freeing, so a dismissed instance still waiting for the store
// or for its options list counts as live.
std::atomic<unsigned> g_live{0};

// The folder deletion in progress (one at a time in the UI task): cleared
// at every start, released when the dialog ends or shows the folders again.
Folder* g_folder = nullptr;
// Made from g_folder by OpenFolder and replaced together with it. It is null outside a folder
// deletion and when the folder could not be opened.
MessagesView* g_view = nullptr;

void Trace(const char* text) { std::fprintf(stderr, "MMS_DELETE_DELEG : %s\n", text); }

D* Of(void* o) { return static_cast<D*>(o); }
// The cast from the embedded GenApp back to the dialog holds only while g is the first member of
// the dialog's struct.
D* Of(GenApp* a) { return reinterpret_cast<D*>(a); }

// Internal events of the dispatcher.
enum : std::uint16_t {
    // The OOC handlers check the state and store their arguments in the instance, then pass one of
    // these to Dispatch, which picks the step. kEvInit is named in kKind and brings the dialog to
    // the idle state that StartEv demands.
    kEvInit = 1,
    kEvStart,
    kEvQueryAnswered,
    kEvListBack,
    kEvListExit,
    kEvListChosen,
    kEvListGone,
    kEvViewUpdated,
    kEvViewFailed,
    kEvRemoved,        // x1: the answer word (0 done, 1 failed, 2 the timer)
    kEvEndKey,
    kEvNoteLost,
};

// What a query key means to the flow. The keep question reads back as a second way to go on, so
// the return point decides what each value leads to.
enum class Outcome { none, ok, back, exit };

// The four folders in list order: the name's text id.
const std::uint16_t kFolderTexts[4] = {MMS_DELETE_TXT_INBOX, MMS_DELETE_TXT_OUTBOX, MMS_DELETE_TXT_SENT,
                                       MMS_DELETE_TXT_DRAFTS};

// The view goes before the folder it was made from. Both pointers are cleared, so a second call
// finds nothing to do; Begin, OpenFolder, NoteLost and Report may call it in any sequence.
void Release() {
    if (g_view) msgeng_view_delete(g_view);
    if (g_folder) msgeng_folder_release(g_folder);
    g_view = nullptr;
    g_folder = nullptr;
}

// The single way to hand the owner a result. The total goes along even when the result is an exit
// or a failure, as earlier folders of the same run may have added to it.
void Report(D* d) {
    Release();
    const OocWord result = d->result;
    const OocWord total = d->total;
    GenApp_Finish(&d->g, MMS_DELETE_RESULT, result, total);
}

// A mismatch is only logged: the return point is off the stack either way and the caller goes on
// as planned. Each push in this file therefore needs its matching pop on every path.
void PopExpect(D* d, std::uint16_t expected) {
    const std::uint16_t popped = GenApp_Pop(&d->g);
    if (popped != expected) std::fprintf(stderr, "MMS_DELETE_DELEG : popped %u, expected %u\n", popped, expected);
}

// The prompt is either a text id dressed as a pointer or a formatted copy on the engine heap;
// prompt_allocated tells them apart, and a text id must not reach msgeng_wstr_free.
void FreePrompt(D* d) {
    if (d->prompt_allocated) {
        auto* p = const_cast<ucs2_char*>(d->prompt);
        msgeng_wstr_free(&p);
    }
    d->prompt = nullptr;
    d->prompt_allocated = 0;
}

// ---- The folder list ----

void ListStart(D* d) {
    GenApp_Push(&d->g, MMS_DELETE_RP_LISTFOLDERS);
    OptListDelegStart* r = SM_Alloc(&d->options_request);
    // Set before the failure branches below: ListBackEv accepts the dialog's own back event in
    // this state only, and turns it into MMS_DELETE_BACKWAIT, which the gone event then needs.
    d->g.state = MMS_DELETE_LIST;
    if (!r) {
        Trace("no memory for the folder list; backed out");
        ooc_send0(d, OPT_DELEG_BACK);
        ooc_send0(d, OPT_DELEG_GONE);
        return;
    }
    std::memset(r, 0, sizeof *r);
    for (unsigned i = 0; i < 4; ++i) {
        r->icons[i] = 1;
        r->items[i] = TEXT_ID(kFolderTexts[i]);
    }
    r->title = TEXT_ID(MMS_DELETE_TXT_LIST_TITLE);
    r->texts[0] = TEXT_ID(MMS_DELETE_TXT_SELECT);
    r->texts[1] = TEXT_ID(MMS_DELETE_TXT_BACK);
    r->count = 4;
    // The folder chosen last is marked again when the list returns after a note or a back answer;
    // Begin sets it to 0 for a new run.
    r->selected = d->folder_index;
    d->options = opt_delegApplication_create(0, d);
    if (!d->options) {
        Trace("no options list; backed out");
        ooc_send0(d, OPT_DELEG_BACK);
        ooc_send0(d, OPT_DELEG_GONE);
        return;
    }
    ooc_send1(d->options, OPT_DELEG_START, ooc_ptr(r));
}

// ---- The confirmation query ----

void QueryStart(D* d) {
    FreePrompt(d);
    switch (d->g.answer) {
    case 0:
        // The key that deletes (key B, the query's yes) carries the OK text.
        d->prompt = TEXT_ID(MMS_DELETE_TXT_ONE_QUESTION);
        d->key_b = TEXT_ID(MMS_DELETE_TXT_OK);
        d->key_a = TEXT_ID(MMS_DELETE_TXT_BACK);
        break;
    case 1: {
        // The name copied first: the language pack's texts share the area
        // they are read into.
        ucs2_char* name = ucs2_concat_alloc(text_get(TEXT_ID(kFolderTexts[d->folder_index & 3]), text_current_language),
                                            static_cast<const ucs2_char*>(nullptr));
        const ucs2_char* formatted = name ? text_format(TEXT_ID(MMS_DELETE_TXT_FOLDER_QUESTION), name) : nullptr;
        ucs2_char* copy = formatted ? ucs2_concat_alloc(formatted, static_cast<const ucs2_char*>(nullptr)) : nullptr;
        // The name can go now, because copy no longer depends on it or on the formatted text.
        msgeng_wstr_free(&name);
        if (copy) {
            d->prompt = copy;
            d->prompt_allocated = 1;
        } else {
            // Without memory the question is shown as the plain text, with no folder name put in.
            d->prompt = TEXT_ID(MMS_DELETE_TXT_FOLDER_QUESTION);
        }
        d->key_b = TEXT_ID(MMS_DELETE_TXT_OK);
        d->key_a = TEXT_ID(MMS_DELETE_TXT_BACK);
        break;
    }
    default:
        // The keys swap their sense here: key B carries No and leads to deleting everything, key A
        // carries Yes and keeps part of the folder. QueryAnswered turns them into keep_dcr 0 and
        // 1.
        d->prompt = TEXT_ID(d->folder_kind == 0 ? MMS_DELETE_TXT_KEEP_INBOX : MMS_DELETE_TXT_KEEP_OTHER);
        d->key_b = TEXT_ID(MMS_DELETE_TXT_NO);
        d->key_a = TEXT_ID(MMS_DELETE_TXT_YES);
        break;
    }
    ConfQueryStruct* q = SM_Alloc(&d->query_block);
    // The state must be set before the self-sent answer below, since QueryEv drops answers in any
    // other state. A missing block and a failed create take the same path.
    d->g.state = MMS_DELETE_CONFIRM;
    if (q) *q = ConfQueryStruct{d->prompt, 0, d->key_b, d->key_a, {0, 0}};
    d->query = q ? confq_delegApplication_create(0, d) : nullptr;
    if (!d->query) {
        Trace("no confirmation query; answered as by the End key");
        ooc_send1(d, CONFQ_DELEG_ANSWER, CONFQ_END_KEY);
        return;
    }
    ooc_send1(d->query, CONFQ_DELEG_QUESTION, ooc_ptr(q));
}

// ---- The removal ----

void RemovalStart(D* d) {
    d->result = MMS_DELETE_RUNNING;
    d->request_pending = 1;
    d->g.state = MMS_DELETE_SINGLE;
    int failed = 0;
    if (d->start.mode == MMS_DELETE_MODE_ONE) {
        // A start block without a message gives -1 and takes the failure path, as does a folder
        // that is not open.
        failed = d->start.message
                     ? msgeng_ref_delete(d->start.message, d, MMS_DELETE_EV_MESSAGE_REMOVED, MMS_DELETE_EV_REMOVE_FAILED)
                     : -1;
    } else if (!g_folder) {
        failed = -1;
    } else if (d->keep_dcr == 0) {
        // Only for the inbox, and only when nothing is kept: the references counted by
        // KeepQuestionOrRemove join the total. With a total of 3 from before and a dcr_count of 2,
        // the owner would hear 5.
        if (d->folder_kind == 0) d->total = static_cast<std::uint16_t>(d->total + d->dcr_count);
        failed = msgeng_folder_delete_all(g_folder, d, MMS_DELETE_EV_REMOVE_COMPLETED, MMS_DELETE_EV_REMOVE_FAILED);
    } else {
        failed = msgeng_folder_delete_all_of_type(g_folder, d->folder_kind == 0 ? 5 : 3, d,
                                                  MMS_DELETE_EV_REMOVE_COMPLETED, MMS_DELETE_EV_REMOVE_FAILED);
    }
    // The timer and the panel are asked for even when the request was refused, so a failure also
    // keeps the wait panel up for its least time.
    if (d->g.timer_purpose != MMS_DELETE_SINGLE) GenApp_StartTimer(&d->g, MMS_DELETE_WAIT_TICKS, MMS_DELETE_SINGLE);
    if (d->g.panel_owner != MMS_DELETE_SINGLE)
        GenApp_RequestPanel(&d->g, SM_REQUEST_OPEN, MMS_DELETE_SINGLE, &mms_send_wait_note, 0);
    if (failed != 0) {
        Trace("the store took no removal request");
        // Sent to the dialog itself so that a refusal runs through RemoveFailedEv like a late
        // failure; the code lands in failure, where Removed looks at it.
        ooc_send1(d, MMS_DELETE_EV_REMOVE_FAILED, static_cast<OocWord>(failed));
    }
}

void ShowNote(D* d) {
    // Two return points go on the stack, this one first and the note's own above it. NoteLost pops
    // them in the opposite order.
    GenApp_Push(&d->g, MMS_DELETE_RP_SHOWNOTE);
    text_param* note = SM_Alloc(&d->note);
    const bool done = d->result == MMS_DELETE_DONE;
    const std::uint16_t text = !done ? MMS_DELETE_TXT_NOT_DONE
                               : d->start.mode == MMS_DELETE_MODE_ONE ? MMS_DELETE_TXT_DELETED_ONE
                                                                      : MMS_DELETE_TXT_DELETED;
    GenApp_Push(&d->g, MMS_DELETE_RP_NOTELOST);
    d->g.state = MMS_DELETE_SHOWNOTE;
    if (!note) {
        Trace("no memory for the note; ended as by its time");
        // The 2 arrives as note_code. NoteLost takes only 1 as an exit, so the flow goes on as if
        // the note had been shown.
        ooc_send(d, PANELAPP_NOTIFIED, MMS_DELETE_NTF_NOTELOST, 2, 0);
        return;
    }
    *note = text_param_make(TEXT_ID(text));
    ooc_send(d, PANELAPP_NOTE_1, ooc_ptr(done ? &NOTE_WAIT : &NOTE_NOTICE), ooc_ptr(note), 0);
}

// The removal is over: the note follows.
void Done(D* d) {
    // The timer and the panel are given up before the note opens; then the request's return point
    // and the flow's own below it come off, leaving the stack clear for ShowNote.
    GenApp_StopTimer(&d->g);
    GenApp_ReleasePanel(&d->g);
    if (d->start.mode == MMS_DELETE_MODE_ONE) {
        PopExpect(d, MMS_DELETE_RP_REQUEST_SINGLE);
        PopExpect(d, MMS_DELETE_RP_SINGLE);
    } else {
        PopExpect(d, MMS_DELETE_RP_REQUEST_MULTI);
        PopExpect(d, MMS_DELETE_RP_MULTI);
    }
    ShowNote(d);
}

void EndKey(D* d) {
    if (d->result == MMS_DELETE_RUNNING) {
        // The store still owes its answer, so the key is only remembered. Removed calls here again
        // once the answer is in, and by then result is no longer MMS_DELETE_RUNNING.
        d->end_pending = 1;
        return;
    }
    // Replaces a done or failed result: the owner hears the exit, and the note is skipped.
    d->result = MMS_DELETE_END;
    GenApp_StopTimer(&d->g);
    GenApp_ReleasePanel(&d->g);
    const std::uint16_t popped = GenApp_Pop(&d->g);
    if (popped == MMS_DELETE_RP_REQUEST_MULTI) {
        PopExpect(d, MMS_DELETE_RP_MULTI);
    } else if (popped == MMS_DELETE_RP_REQUEST_SINGLE) {
        PopExpect(d, MMS_DELETE_RP_SINGLE);
    } else {
        std::fprintf(stderr, "MMS_DELETE_DELEG : End key: popped %u\n", popped);
    }
    Report(d);
}

// Example: the store answers before the timer, so result becomes MMS_DELETE_DONE but
// request_pending is still 1 and nothing follows; the timer then clears it and Done runs. The
// other way round, the timer finds result still running and returns, and the store's answer leads
// on to Done.
void Removed(D* d, OocWord answer) {
    switch (answer) {
    case 0:
        d->result = MMS_DELETE_DONE;
        if (d->end_pending) {
            EndKey(d);
            return;
        }
        break;
    case 1:
        d->result = MMS_DELETE_FAILED;
        if (d->end_pending) {
            EndKey(d);
            return;
        }
        break;
    default:
        d->request_pending = 0;
        break;
    }
    // Passes only when both the answer and the display time are in.
    if (d->request_pending == 1 || d->result == MMS_DELETE_RUNNING) return;
    // The store's codes 5 and 6 count as done.
    if (d->result == MMS_DELETE_FAILED && (d->failure == 5 || d->failure == 6)) d->result = MMS_DELETE_DONE;
    Done(d);
}

// ---- Steps ----

void Begin(D* d) {
    d->folder_index = 0;
    // The total is cleared here and not in NoteLost, so it adds up over all the folders emptied
    // before the dialog ends.
    d->total = 0;
    Release();
    if (d->start.mode == MMS_DELETE_MODE_ONE) {
        GenApp_Push(&d->g, MMS_DELETE_RP_SINGLE);
        GenApp_Push(&d->g, MMS_DELETE_RP_CONFIRM_SINGLE);
        d->g.answer = 0;
        QueryStart(d);
    } else {
        GenApp_Push(&d->g, MMS_DELETE_RP_MULTI);
        ListStart(d);
    }
}

// Reads the chosen folder before anything is removed, because the keep question depends on its
// contents. The answer arrives as a view event, and the flow's MULTI return point stays on the
// stack meanwhile.
void OpenFolder(D* d) {
    MessageStorage* root = msgeng_storage_get();
    d->folder_kind = static_cast<std::uint8_t>(d->folder_index & 3);
    Release();
    // Without a storage root the folder and the view stay null, and the -1 below reports the view
    // as failed.
    if (root) {
        switch (d->folder_kind) {
        case 0: g_folder = msgeng_inbox_folder(root); break;
        case 1: g_folder = msgeng_outbox_folder(root); break;
        case 2: g_folder = msgeng_sent_folder(root); break;
        default: g_folder = msgeng_drafts_folder(root); break;
        }
    }
    if (g_folder) g_view = msgeng_folder_view_create(g_folder);
    d->g.state = MMS_DELETE_REFRESH;
    const int failed = g_view ? msgeng_view_refresh(g_view, d, MMS_DELETE_EV_VIEW_UPDATED, MMS_DELETE_EV_VIEW_FAILED) : -1;
    if (failed != 0) {
        Trace("the folder could not be read");
        ooc_send1(d, MMS_DELETE_EV_VIEW_FAILED, static_cast<OocWord>(failed));
    }
}

// Frees what the query used, then lets the popped return point tell which of the three questions
// was answered.
void QueryAnswered(D* d) {
    SM_Free(d->query_block);
    FreePrompt(d);
    // Cleared so that TerminateEv does not dismiss a query that has already answered.
    d->query = nullptr;
    Outcome outcome = Outcome::none;
    switch (d->query_result) {
    case CONFQ_KEY_B:
        // Also set by a yes to the folder question. If no keep question follows, RemovalStart
        // finds 0 here and empties the whole folder.
        d->keep_dcr = 0;
        outcome = Outcome::ok;
        break;
    case CONFQ_KEY_A:
        d->keep_dcr = 1;
        outcome = Outcome::back;
        break;
    case CONFQ_END_KEY:
        outcome = Outcome::exit;
        break;
    default:
        std::fprintf(stderr, "MMS_DELETE_DELEG : query result %lu taken as nothing\n",
                     static_cast<unsigned long>(d->query_result));
        return;
    }
    const std::uint16_t popped = GenApp_Pop(&d->g);
    switch (popped) {
    case MMS_DELETE_RP_CONFIRM_SINGLE:
        if (outcome == Outcome::ok) {
            GenApp_Push(&d->g, MMS_DELETE_RP_REQUEST_SINGLE);
            RemovalStart(d);
        } else {
            d->result = outcome == Outcome::back ? MMS_DELETE_BACK : MMS_DELETE_END;
            PopExpect(d, MMS_DELETE_RP_SINGLE);
            Report(d);
        }
        return;
    case MMS_DELETE_RP_CONF_MULTI:
        if (outcome == Outcome::ok) {
            OpenFolder(d);
        } else if (outcome == Outcome::back) {
            ListStart(d);
        } else {
            d->result = MMS_DELETE_END;
            PopExpect(d, MMS_DELETE_RP_MULTI);
            Report(d);
        }
        return;
    case MMS_DELETE_RP_CONF_DCR:
        if (outcome == Outcome::exit) {
            d->result = MMS_DELETE_END;
            PopExpect(d, MMS_DELETE_RP_MULTI);
            Report(d);
        } else {
            // Both keys of the keep question lead to the removal; they differ only in keep_dcr.
            // Leaving is possible with the End key alone.
            GenApp_Push(&d->g, MMS_DELETE_RP_REQUEST_MULTI);
            RemovalStart(d);
        }
        return;
    default:
        std::fprintf(stderr, "MMS_DELETE_DELEG : query answered at return point %u\n", popped);
        return;
    }
}

// The list is closed, so its start block can be freed. The state set by the earlier choice event
// tells whether to report or to ask about folder_index.
void ListGone(D* d) {
    PopExpect(d, MMS_DELETE_RP_LISTFOLDERS);
    SM_Free(d->options_request);
    d->options = nullptr;
    switch (d->g.state) {
    case MMS_DELETE_BACKWAIT:
    case MMS_DELETE_ENDWAIT:
        d->result = d->g.state == MMS_DELETE_BACKWAIT ? MMS_DELETE_BACK : MMS_DELETE_END;
        PopExpect(d, MMS_DELETE_RP_MULTI);
        Report(d);
        return;
    default:  // MMS_DELETE_OKWAIT
        GenApp_Push(&d->g, MMS_DELETE_RP_CONF_MULTI);
        d->g.answer = 1;
        QueryStart(d);
        return;
    }
}

// Looks through the refreshed view for references in display state 4 or 1; one of either brings up
// the keep question. States 4, 4 and 1 give a dcr_count of 2 and undelivered set. With neither,
// the removal starts at once.
void KeepQuestionOrRemove(D* d) {
    d->dcr_count = 0;
    bool undelivered = false;
    const std::uint32_t count = g_view ? msgeng_view_count(g_view) : 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        MessageReference* r = msgeng_view_at(g_view, i);
        // An empty slot is passed over and counts for nothing.
        if (!r) continue;
        const std::uint32_t status = msgeng_ref_display_state(r);
        if (status == 4) ++d->dcr_count;
        if (status == 1) undelivered = true;
    }
    if (d->dcr_count != 0 || undelivered) {
        GenApp_Push(&d->g, MMS_DELETE_RP_CONF_DCR);
        d->g.answer = 2;
        QueryStart(d);
    } else {
        GenApp_Push(&d->g, MMS_DELETE_RP_REQUEST_MULTI);
        RemovalStart(d);
    }
}

void ViewFailed(D* d) {
    d->result = MMS_DELETE_FAILED;
    // The request's return point is not pushed until the removal starts, so only the flow's own
    // comes off here; Done would pop one too many.
    PopExpect(d, MMS_DELETE_RP_MULTI);
    ShowNote(d);
}

void NoteLost(D* d) {
    // Makes the branch below leave the dialog instead of showing the folders again.
    if (d->note_code == 1) d->result = MMS_DELETE_END;
    PopExpect(d, MMS_DELETE_RP_NOTELOST);
    PopExpect(d, MMS_DELETE_RP_SHOWNOTE);
    SM_Free(d->note);
    if (d->start.mode == MMS_DELETE_MODE_FOLDER && d->result != MMS_DELETE_END) {
        Release();
        // Done or ViewFailed took this return point off before the note, so it goes back under the
        // list's. Begin is not used for this, as it would clear the total and the marked folder.
        GenApp_Push(&d->g, MMS_DELETE_RP_MULTI);
        ListStart(d);
        return;
    }
    Report(d);
}

void Dispatch(GenApp* a, std::uint16_t event, OocWord x1, OocWord, OocWord) {
    D* d = Of(a);
    switch (event) {
    case kEvInit: d->g.state = MMS_DELETE_IDLE; return;
    case kEvStart: Begin(d); return;
    case kEvQueryAnswered: QueryAnswered(d); return;
    // The three list choices only note the state. The list is still closing, and the next step
    // waits for kEvListGone.
    case kEvListBack: d->g.state = MMS_DELETE_BACKWAIT; return;
    case kEvListExit: d->g.state = MMS_DELETE_ENDWAIT; return;
    case kEvListChosen: d->g.state = MMS_DELETE_OKWAIT; return;
    case kEvListGone: ListGone(d); return;
    case kEvViewUpdated: KeepQuestionOrRemove(d); return;
    case kEvViewFailed: ViewFailed(d); return;
    case kEvRemoved: Removed(d, x1); return;
    case kEvEndKey: EndKey(d); return;
    case kEvNoteLost: NoteLost(d); return;
    default: return;
    }
}

// ---- Panels ----

void Fill(GenApp* a, std::uint8_t owner_state) {
    D* d = Of(a);
    if (owner_state != MMS_DELETE_SINGLE) return;
    const std::uint16_t text =
        d->start.mode == MMS_DELETE_MODE_ONE ? MMS_DELETE_TXT_DELETING_ONE : MMS_DELETE_TXT_DELETING;
    PanelApp_SendPanelCommand(d, MMS_DELETE_CMD_WAIT_TEXT, ooc_ptr(TEXT_ID(text)), 0, 0);
    PanelApp_SendPanelCommand(d, MMS_DELETE_CMD_WAIT_MODE, MMS_DELETE_WAIT_MODE, 0, 0);
    PanelApp_SendPanelCommand(d, MMS_DELETE_CMD_WAIT_KEY, 0, 0, 0);
}

void Notified(GenApp* a, std::uint16_t code, OocWord, OocWord) {
    D* d = Of(a);
    // The End key counts only while the wait panel belongs to the removal and the removal is the
    // current step; a key arriving after that is dropped.
    if (a->panel_owner == MMS_DELETE_SINGLE && code == MMS_DELETE_NTF_END && d->g.state == MMS_DELETE_SINGLE)
        GenApp_Dispatch(a, kEvEndKey);
}

void TimerExpired(GenApp* a, std::uint8_t purpose) {
    // 2 is the timer's answer word in Removed. The state check drops an expiry that comes once the
    // removal step is over.
    if (purpose == MMS_DELETE_SINGLE && a->state == MMS_DELETE_SINGLE) GenApp_Dispatch(a, kEvRemoved, 2);
}

// Covers an instance that ends midway, when the note, query or list steps have not yet freed their
// blocks.
void Freeing(GenApp* a) {
    D* d = Of(a);
    SM_Free(d->note);
    SM_Free(d->query_block);
    SM_Free(d->options_request);
    FreePrompt(d);
    g_live.fetch_sub(1);
}

// Declared ahead because Construct needs its address, while its definition below needs the
// handlers.
extern const GenAppKind kKind;

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    g_live.fetch_add(1);
    return GenApp_Construct(o, &kKind, a1, a2, a3);
}

// Whether the store still owes the dialog an answer (its completion goes
// to the instance).
bool StoreOwes(D* d) {
    return d->g.state == MMS_DELETE_REFRESH || (d->g.state == MMS_DELETE_SINGLE && d->result == MMS_DELETE_RUNNING);
}

// Dismissed by the owner while the store works: the instance lives on,
// without further steps, until the store has answered.
// The same while the options list runs: it is closed, and the instance is
// freed once it has gone (it reports to the instance). A waiting
// confirmation query is dismissed (it reports nothing then).
OocWord TerminateEv(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    D* d = Of(o);
    if (!d->terminate_pending && d->g.reporting == 0) {
        const std::uint8_t s = d->g.state;
        if (StoreOwes(d)) {
            Trace("dismissed while the store works: freed once it has answered");
            d->terminate_pending = 1;
            // Without this the expiry could still drive a step in a dialog that has been
            // dismissed.
            GenApp_StopTimer(&d->g);
            return 0;
        }
        if ((s == MMS_DELETE_LIST || s == MMS_DELETE_BACKWAIT || s == MMS_DELETE_ENDWAIT || s == MMS_DELETE_OKWAIT) &&
            d->options) {
            d->terminate_pending = 1;
            // In the other three states the list has already made its choice and is closing by
            // itself, so there is nothing to withdraw.
            if (s == MMS_DELETE_LIST) ooc_send0(d->options, OPT_DELEG_WITHDRAW);
            return 0;
        }
        if (s == MMS_DELETE_CONFIRM && d->query) {
            void* q = d->query;
            d->query = nullptr;
            ooc_send0(q, GEN_APP_TERMINATE);
        }
    }
    return GenApp_Terminate(o, id, a1, a2, a3);
}

// The store's answer to a dismissed dialog.
bool Dismissed(D* d) {
    if (!d->terminate_pending) return false;
    d->terminate_pending = 0;
    d->g.state = 0;
    GenApp_Terminate(d, GEN_APP_TERMINATE, 0, 0, 0);
    return true;
}

// Guards against events that come late or out of turn: they are logged and dropped, and the state
// stays as it was.
bool In(D* d, std::uint8_t state, const char* event) {
    if (d->g.state == state) return true;
    std::fprintf(stderr, "MMS_DELETE_DELEG : %s in state %u: DEFAULT!\n", event, d->g.state);
    return false;
}

OocWord StartEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Of(o);
    if (!In(d, MMS_DELETE_IDLE, "DeleteDelegStart")) return 0;
    const auto* block = ooc_as<MmsDeleteStart>(a1);
    if (!block) {
        Trace("start without a block: ignored");
        return 0;
    }
    // Copied, so later steps do not read the owner's block; the message pointer inside is copied
    // as a pointer only. Begin leaves the idle state, and a second start is then ignored.
    d->start = *block;
    GenApp_Dispatch(&d->g, kEvStart);
    return 0;
}

OocWord QueryEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Of(o);
    if (!In(d, MMS_DELETE_CONFIRM, "ExitDeleg")) return 0;
    d->query_result = a1;
    GenApp_Dispatch(&d->g, kEvQueryAnswered);
    return 0;
}

OocWord ListBackEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Of(o);
    // A dismissed dialog takes no choice from the list any more; it waits for the gone event in
    // ListGoneEv.
    if (d->terminate_pending) return 0;
    if (In(d, MMS_DELETE_LIST, "del_optDelegBack")) GenApp_Dispatch(&d->g, kEvListBack);
    return 0;
}

OocWord ListExitEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Of(o);
    if (d->terminate_pending) return 0;
    if (In(d, MMS_DELETE_LIST, "del_optDelegExit")) GenApp_Dispatch(&d->g, kEvListExit);
    return 0;
}

OocWord ListChosenEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Of(o);
    if (d->terminate_pending) return 0;
    if (!In(d, MMS_DELETE_LIST, "del_optDelegOK")) return 0;
    // An index outside the list falls back to the first folder: 3 stays 3, while 4 becomes 0.
    d->folder_index = static_cast<std::uint8_t>(a1 < 4 ? a1 : 0);
    GenApp_Dispatch(&d->g, kEvListChosen);
    return 0;
}

OocWord ListGoneEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Of(o);
    if (d->terminate_pending) {
        // Has to come before Dismissed, which may free the instance.
        d->options = nullptr;
        Dismissed(d);
        return 0;
    }
    const std::uint8_t s = d->g.state;
    if (s == MMS_DELETE_BACKWAIT || s == MMS_DELETE_ENDWAIT || s == MMS_DELETE_OKWAIT)
        GenApp_Dispatch(&d->g, kEvListGone);
    else
        std::fprintf(stderr, "MMS_DELETE_DELEG : del_optDelegKilled in state %u: DEFAULT!\n", s);
    return 0;
}

OocWord ViewUpdatedEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Of(o);
    // Asked before the state check: for a dismissed dialog this answer is what it was kept alive
    // for, and no further step may run.
    if (Dismissed(d)) return 0;
    if (In(d, MMS_DELETE_REFRESH, "DelViewUpdated")) GenApp_Dispatch(&d->g, kEvViewUpdated);
    return 0;
}

OocWord ViewFailedEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Of(o);
    if (Dismissed(d)) return 0;
    if (In(d, MMS_DELETE_REFRESH, "DelViewUpdatedFailed")) GenApp_Dispatch(&d->g, kEvViewFailed);
    return 0;
}

// Serves both the single message and the folder, as the event table routes both completion events
// here.
OocWord RemovedEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Of(o);
    if (Dismissed(d)) return 0;
    if (In(d, MMS_DELETE_SINGLE, "RemoveCompleted")) GenApp_Dispatch(&d->g, kEvRemoved, 0);
    return 0;
}

OocWord RemoveFailedEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Of(o);
    if (Dismissed(d)) return 0;
    if (!In(d, MMS_DELETE_SINGLE, "RemoveFailed")) return 0;
    // Stored before the dispatch, because Removed reads it to decide whether the failure counts as
    // done.
    d->failure = a1;
    GenApp_Dispatch(&d->g, kEvRemoved, 1);
    return 0;
}

// The note's end comes while no panel of the dialog's own is wanted.
OocWord NotifiedEv(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    D* d = Of(o);
    if (d->terminate_pending) return 0;
    // The notification code is in the low 16 bits of the first word, and the second word tells how
    // the note ended. Everything else goes on to GenApp.
    if ((a1 & 0xFFFF) == MMS_DELETE_NTF_NOTELOST && d->g.state == MMS_DELETE_SHOWNOTE) {
        d->note_code = a2;
        GenApp_Dispatch(&d->g, kEvNoteLost);
        return 0;
    }
    return GenApp_PanelNotified(o, id, a1, a2, a3);
}

// Maps the outside events to their handlers; the zero entry ends the table. An event added here
// also needs a state check in its handler, since the table itself knows no states.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, NotifiedEv},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {GEN_APP_TERMINATE, TerminateEv},
    {CM_TIMER_EXPIRY, GenApp_TimerExpired},
    {MMS_DELETE_START, StartEv},
    {CONFQ_DELEG_ANSWER, QueryEv},
    {OPT_DELEG_BACK, ListBackEv},
    {OPT_DELEG_KEY, ListExitEv},
    {OPT_DELEG_CHOSEN, ListChosenEv},
    {OPT_DELEG_GONE, ListGoneEv},
    {MMS_DELETE_EV_VIEW_UPDATED, ViewUpdatedEv},
    {MMS_DELETE_EV_VIEW_FAILED, ViewFailedEv},
    {MMS_DELETE_EV_REMOVE_COMPLETED, RemovedEv},
    {MMS_DELETE_EV_REMOVE_FAILED, RemoveFailedEv},
    {MMS_DELETE_EV_MESSAGE_REMOVED, RemovedEv},
    {0, nullptr}};

// Filled by position, so the entries must keep the order of GenAppKind's fields.
const GenAppKind kKind = {&mms_delete_delegApplication_Class,
                          nullptr,
                          offsetof(mms_delete_delegApplication, stack),
                          3,
                          true,
                          nullptr,
                          kEvInit,
                          SM_PANEL_OPEN_RELEASABLE,
                          Dispatch,
                          Fill,
                          Notified,
                          TimerExpired,
                          Freeing};

}  // namespace

const OocClass mms_delete_delegApplication_Class = {&mms_delete_delegApplication_Class, &PanelApp_Class, kEvents, 1,
                                                    sizeof(mms_delete_delegApplication),
                                                    "mms_delete_delegApplication"};

void* mms_delete_delegApplication_create(OocWord, void* owner) { return GenApp_Create(&kKind, 0, owner); }

// Reads the counter alone, so it can be asked without an instance at hand.
unsigned mms_delete_deleg_live() { return g_live.load(); }
