// The chat history view: the history store, the reader started on the
// rendered history, its restart on a new message and the wait for the
// missing parts of a message; return points on the state stack say where
// each wait goes on.
#include "smshist.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "cm_timer.h"
#include "gen_app.h"
#include "note_panels.h"
#include "os_mem.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "sms_ui_params.h"
#include "smsread.h"
#include "text.h"
#include "wait_deleg.h"

namespace {

// Return points.
enum : std::uint16_t {
    RP_RESHOW = 1,        // show: restart the reader after one expiry
    RP_RETRY = 2,         // the reader existed: start it again
    RP_REBUILD = 3,       // rebuild the block and start the reader
    RP_PARTS_READER = 4,  // waiting for parts, the reader was open
    RP_AFTER_PARTS = 5,   // show after the wait for parts
    RP_SHOW = 6,          // show: start the reader
    RP_READER = 7,        // the reader runs
    RP_PARTS_READY = 8,   // waiting for parts, nothing was shown
};

constexpr std::uint16_t kEvInit = GEN_APP_OWN_EVENTS;
constexpr std::uint16_t kTextTruncated = 401, kTextWaiting = 415;
constexpr std::uint32_t kWaitIcon = 0x80000063;
constexpr std::uint16_t kNtfEndKey = 0xF4;
constexpr std::uint8_t kPanelWait = 3;
constexpr std::uint16_t kFlagTruncationShown = 0x01;

struct H {
    // Has to stay the first member: the GenApp callbacks get a GenApp pointer and Of casts it
    // straight to H.
    GenApp g;
    // The deepest use is three entries: RP_READER from the running reader, RP_PARTS_READER from
    // the wait that replaced it, and RP_AFTER_PARTS when that wait ends. The size is repeated as 4
    // in kKind, and the two must agree.
    SM_StateStackN<4> stack;
    void* reader;
    const ucs2_char* wait_text;
    SmsHistory* store;
    // Owned together with its item list. StartReader takes a null block as the order to build one,
    // so freeing it is how new text gets to the reader.
    SmsreadListParams* reader_block;
    SmsreadOutcome* reader_result;
    OocWord third;
    OocWord first;
    const void* last_block;
    OocWord second;
    ucs2_char* history;
    std::uint32_t wait_icon;
    // Stays owned here after the owner has been given its address; the next Report or Freeing
    // releases it.
    std::uint8_t* result_block;
    std::uint16_t flags;
    std::uint16_t capacity;
    text_param note_text;
};

bool g_single = false;
std::atomic<unsigned> g_live{0};
H* g_current = nullptr;

H* Of(void* o) { return static_cast<H*>(o); }

void Trace(const char* what) { std::fprintf(stderr, "SMSHIST : %s\n", what); }

// ---- The reader ----

void FreeReaderBlock(H* h) {
    // The items go first because only the block points to them.
    if (h->reader_block) udd_item_list_free(const_cast<ItemList*>(h->reader_block->items));
    SM_Free(h->reader_block);
}

bool BuildReaderBlock(H* h) {
    FreeReaderBlock(h);
    std::uint8_t setting = 0;
    // When the stored reading setting cannot be read, its default is used for the text item.
    if (!msg_sett_read(MSG_SETT_READING, &setting, 1)) msg_sett_default_get(MSG_SETT_READING, &setting, 1);
    ItemList* items = udd_item_list_new(1);
    if (items) items = udd_item_list_add_text(items, h->history, SMS_DETAIL_TEXT, setting);
    h->reader_block = SM_AllocZeroed<SmsreadListParams>();
    // Both allocations are checked together. The block does not hold the items yet at this point,
    // so each is released on its own.
    if (!items || !h->reader_block) {
        udd_item_list_free(items);
        SM_Free(h->reader_block);
        return false;
    }
    SmsreadListParams* b = h->reader_block;
    b->no_wrap = 1;
    b->items = items;
    b->label_a = h->first;
    b->label_b = h->second;
    b->label_c = 0;
    b->header = h->third;
    return true;
}

// Leaves the restart to a timer expiry instead of doing it in this call; `rp` tells TimerExpired
// whether the block is kept (RP_RETRY) or built anew (RP_REBUILD).
void Restart(H* h, std::uint16_t rp) {
    GenApp_Push(&h->g, rp);
    h->g.state = SMH_ST_RESTART;
    GenApp_StartTimer(&h->g, 0, SMH_TIMER_RESTART);
}

void StartReader(H* h) {
    if (!h->reader_block && !BuildReaderBlock(h)) {
        Trace("no memory for the reader's block: tried again after the timer");
        // Each failure queues another expiry, so the attempt is repeated until the block can be
        // built or the view is closed.
        Restart(h, RP_REBUILD);
        return;
    }
    GenApp_ReleasePanel(&h->g);
    h->reader = smsreadApplication_create(0, h);
    // The block is kept for the next attempt, unless a part that arrives meanwhile frees it; then
    // StartReader builds one with the new text.
    if (!h->reader) {
        Restart(h, RP_RETRY);
        return;
    }
    // Set before the start is sent, because ReaderEv accepts a result only in this state.
    h->g.state = SMH_ST_READER;
    ooc_send1(h->reader, SMSREAD_START_LIST, ooc_ptr(h->reader_block));
}

void CloseReader(H* h) {
    void* reader = h->reader;
    // Cleared before the close is sent, so a nested call would find no reader to close again. The
    // block goes last, since the reader was given its address.
    h->reader = nullptr;
    if (reader) ooc_send0(reader, SMSREAD_CLOSE);
    FreeReaderBlock(h);
}

// ---- The history ----

void Render(H* h) {
    // The limit passed is the size SetupEv allocated: the capacity plus one unit for the
    // terminator.
    if (h->history) sms_history_render(h->store, h->history, h->capacity + 1u);
}

// Takes its return point from the stack, so the caller pushes one first. RP_SHOW starts the reader
// at once, with RP_READER left on the stack for its result; RP_RESHOW goes through the restart
// timer and relies on the RP_READER already there.
void Show(H* h) {
    // The note about dropped text is given once in the life of the view; the flag is not cleared
    // again.
    if (h->store && (h->store->flags & SMS_HISTORY_DROPPED) && !(h->flags & kFlagTruncationShown)) {
        h->flags |= kFlagTruncationShown;
        // Kept in the object, not in a local, because the note is given its address.
        h->note_text = text_param_make(TEXT_ID(kTextTruncated));
        ooc_send(h, PANELAPP_NOTE_1, ooc_ptr(&NOTE_NOTICE), ooc_ptr(&h->note_text), 0);
    }
    std::uint16_t s = GenApp_Pop(&h->g);
    // The entry under RP_AFTER_PARTS tells what was open before the wait. With RP_READER,
    // RP_PARTS_READER, RP_AFTER_PARTS on the stack, two pops leave RP_READER and the reader is
    // restarted. With only RP_PARTS_READY below, it is started as for a first show.
    if (s == RP_AFTER_PARTS) {
        const std::uint16_t second = GenApp_Pop(&h->g);
        if (second == RP_PARTS_READER) s = RP_RESHOW;
        else if (second == RP_PARTS_READY) s = RP_SHOW;
        else s = 0;
    }
    if (s == RP_RESHOW) {
        FreeReaderBlock(h);
        Restart(h, RP_REBUILD);
    } else if (s == RP_SHOW) {
        GenApp_Push(&h->g, RP_READER);
        FreeReaderBlock(h);
        StartReader(h);
    } else {
        std::fprintf(stderr, "SMSHIST : show at return point %u: dropped\n", s);
    }
}

void WaitForParts(H* h, std::uint16_t rp) {
    GenApp_Push(&h->g, rp);
    GenApp_ReleasePanel(&h->g);
    // Text and icon are set before the panel is requested, since Fill reads them when the panel is
    // filled.
    h->wait_text = TEXT_ID(kTextWaiting);
    h->wait_icon = kWaitIcon;
    h->g.state = SMH_ST_WAIT_PARTS;
    // A parts timer that is already set keeps running and is not started over.
    if (h->g.timer_purpose != SMH_TIMER_PARTS) GenApp_StartTimer(&h->g, SMH_PARTS_TICKS, SMH_TIMER_PARTS);
    GenApp_RequestPanel(&h->g, SM_REQUEST_OPEN_ANEW, kPanelWait, &wait_deleg_note_panel, 0);
}

void Report(H* h, std::uint8_t value) {
    h->g.answer = value;
    SM_Free(h->result_block);
    h->result_block = SM_AllocZeroed<std::uint8_t>();
    // Ready before the owner is told, so that it may ask for the next show from within the answer.
    h->g.state = SMH_ST_READY;
    if (!h->result_block) {
        Trace("no memory for the result block: no result");
        return;
    }
    *h->result_block = value;
    if (h->g.owner) ooc_send1(h->g.owner, SMSHIST_ANSWER, ooc_ptr(h->result_block));
}

void Close(H* h) {
    GenApp_StopTimer(&h->g);
    CloseReader(h);
    GenApp_End(&h->g);
}

// Adds the part; the entry is freed, its text is the store's.
int AddPart(H* h, SmsHistoryViewEntry* e) {
    ucs2_char* text = e->text;
    // Detached so that freeing the entry afterwards does not take the text that the store now has.
    e->text = nullptr;
    int added = SMS_HISTORY_REFUSED;
    if (text) {
        added = sms_history_add(h->store, e->reference, e->direction, e->position, e->parts, text);
    } else {
        Trace("a part without a text: dropped");
    }
    return added;
}

void TakeValues(H* h, const SmsHistoryViewEntry* e) {
    h->first = ooc_ptr(e->title);
    h->second = ooc_ptr(e->middle);
    h->third = ooc_ptr(e->soft_key);
}

// ---- Handlers ----

OocWord SetupEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Of(o);
    const auto* b = ooc_as<const SmshistStart>(a1);
    // Accepted once, between the init event and the first state change; a second start block would
    // otherwise replace the history and the store.
    if (h->g.state != SMH_ST_WAIT_START || !b) {
        Trace("a start block out of turn: ignored");
        return 0;
    }
    h->last_block = b;
    h->capacity = b->capacity;
    h->history = SM_AllocZeroed<ucs2_char>(b->capacity + 1u);
    h->store = sms_history_new(b->mode);
    if (!h->history || !h->store) Trace("no memory for the history");
    // The state moves on even without memory; a null store then makes ShowEv ignore shows and
    // EntryEv free the parts it gets.
    h->g.state = SMH_ST_READY;
    return 0;
}

OocWord ShowEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Of(o);
    const auto* v = ooc_as<const SmshistValues>(a1);
    if (h->g.state != SMH_ST_READY || !v || !h->store) {
        Trace("a show out of turn: ignored");
        return 0;
    }
    h->last_block = v;
    h->first = v->first, h->second = v->second, h->third = v->third;
    Render(h);
    // Show pops this at once; the stack is otherwise empty in the ready state.
    GenApp_Push(&h->g, RP_SHOW);
    Show(h);
    return 0;
}

// Takes over the entry and frees it on every path. What happens next depends on the state at
// arrival and on whether the store found a new message, joined the part to one, or refused it.
OocWord EntryEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Of(o);
    auto* e = ooc_as<SmsHistoryViewEntry>(a1);
    if (!e) return 0;
    h->last_block = nullptr;  // freed below
    const std::uint8_t state = h->g.state;
    if (!h->store || state == SMH_ST_WAIT_START || state == SMH_ST_NONE) {
        Trace("a part before the start block: freed");
        sms_history_entry_free(e);
        return 0;
    }
    const int added = AddPart(h, e);
    // Read before the entry is freed below.
    const bool show = e->shown_now != 0;
    if (show) TakeValues(h, e);
    sms_history_entry_free(e);
    if (state == SMH_ST_RESTART || state == SMH_ST_WAIT_PARTS) {
        // Kept, shown or not: the reader shows it when it starts again.
        Render(h);
        // The pending timer goes on as it was. With the block gone, StartReader has to build one
        // from the text just rendered.
        FreeReaderBlock(h);
        return 0;
    }
    if (!show) return 0;
    switch (state) {
    case SMH_ST_READY:
        Render(h);
        if (added == SMS_HISTORY_NEW) {
            GenApp_Push(&h->g, RP_SHOW);
            Show(h);
        } else if (added == SMS_HISTORY_JOINED) {
            // A part joined to a message starts the wait for the rest, after which the history is
            // shown whether or not more parts came.
            WaitForParts(h, RP_PARTS_READY);
        }
        break;
    case SMH_ST_READER:
        // A refused part changes nothing: the reader stays as it is.
        if (added == SMS_HISTORY_REFUSED) break;
        Render(h);
        // Closed before Show or the wait: RP_READER stays on the stack, since the reader comes
        // back after either of them.
        CloseReader(h);
        if (added == SMS_HISTORY_NEW) {
            GenApp_Push(&h->g, RP_RESHOW);
            Show(h);
        } else {
            WaitForParts(h, RP_PARTS_READER);
        }
        break;
    default: break;
    }
    return 0;
}

OocWord ReaderEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Of(o);
    auto* r = ooc_as<SmsreadOutcome>(a1);
    const std::uint8_t answer = r ? r->answer : 0;
    // Freed before the state is checked, so a result that comes out of turn is released too.
    if (r) smsread_outcome_free(r);
    if (h->g.state != SMH_ST_READER) {
        Trace("a reader result out of turn: ignored");
        return 0;
    }
    // Only forgotten, not sent SMSREAD_CLOSE: it has already given its result.
    h->reader = nullptr;
    FreeReaderBlock(h);
    if (GenApp_Pop(&h->g) != RP_READER) Trace("the reader's return point was not on the stack");
    Report(h, answer == SMSREAD_EXIT_A ? SMSHIST_RESULT_A
              : answer == SMSREAD_EXIT_BACK ? SMSHIST_RESULT_BACK
                                            : SMSHIST_RESULT_OTHER);
    return 0;
}

OocWord EndEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Of(o);
    const std::uint8_t state = h->g.state;
    if (state == SMH_ST_NONE) return 0;
    // The wait panel is cancelled only in the state that requested it; Close then stops the timer
    // and the reader.
    if (state == SMH_ST_WAIT_PARTS) GenApp_CancelPanel(&h->g);
    Close(h);
    return 0;
}

void Notified(GenApp* a, std::uint16_t code, OocWord, OocWord) {
    H* h = Of(a);
    if (code != kNtfEndKey || h->g.state != SMH_ST_WAIT_PARTS) return;
    GenApp_StopTimer(&h->g);
    GenApp_ReleasePanel(&h->g);
    const std::uint16_t rp = GenApp_Pop(&h->g);
    // RP_PARTS_READER means the closed reader's RP_READER lies below it. Both are removed so that
    // the stack is empty again in the ready state.
    if (rp == RP_PARTS_READER) GenApp_Pop(&h->g);
    Report(h, SMSHIST_RESULT_BACK);
}

void Fill(GenApp* a, std::uint8_t owner_state) {
    H* h = Of(a);
    if (owner_state != kPanelWait) return;
    PanelApp_SendPanelCommand(h, WAIT_CMD_TEXT, ooc_ptr(h->wait_text), 0, 0);
    PanelApp_SendPanelCommand(h, WAIT_CMD_VALUE, 0, h->wait_icon, 0);
    PanelApp_SendPanelCommand(h, WAIT_CMD_SHOW, 0, 0, 0);
}

// Purpose and state must both fit, so an expiry left over from a state already ended does nothing.
void TimerExpired(GenApp* a, std::uint8_t purpose) {
    H* h = Of(a);
    if (purpose == SMH_TIMER_RESTART && h->g.state == SMH_ST_RESTART) {
        const std::uint16_t rp = GenApp_Pop(&h->g);
        if (rp == RP_REBUILD) FreeReaderBlock(h);
        if (rp == RP_RETRY || rp == RP_REBUILD) StartReader(h);
        else std::fprintf(stderr, "SMSHIST : restart at return point %u: dropped\n", rp);
    } else if (purpose == SMH_TIMER_PARTS && h->g.state == SMH_ST_WAIT_PARTS) {
        GenApp_ReleasePanel(&h->g);
        GenApp_Push(&h->g, RP_AFTER_PARTS);
        Show(h);
    }
}

void Dispatch(GenApp* a, std::uint16_t event, OocWord, OocWord, OocWord) {
    // Until this event the state does not let a start block in.
    if (event == kEvInit) a->state = SMH_ST_WAIT_START;
}

void Freeing(GenApp* a) {
    H* h = Of(a);
    // The reader is closed before the history and the store it was showing are released.
    CloseReader(h);
    SM_Free(h->history);
    sms_history_free(h->store);
    h->store = nullptr;
    SM_Free(h->result_block);
    SM_Free(h->reader_result);
    // A newer view may have taken this place already; then it is left alone.
    if (g_current == h) g_current = nullptr;
    g_live.fetch_sub(1);
}

extern const GenAppKind kKind;

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    g_live.fetch_add(1);
    // The most recently constructed view is the current one.
    g_current = Of(o);
    return GenApp_Construct(o, &kKind, a1, a2, a3);
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, GenApp_PanelNotified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {GEN_APP_TERMINATE, GenApp_Terminate},
    {CM_TIMER_EXPIRY, GenApp_TimerExpired},
    {SMSHIST_END, EndEv},
    {SMSHIST_ENTRY, EntryEv},
    {SMSHIST_SHOW, ShowEv},
    {SMSHIST_SETUP, SetupEv},
    {SMSREAD_ANSWER_LIST, ReaderEv},
    {0, nullptr}};

const GenAppKind kKind = {&smshistApplication_Class,
                          &g_single,
                          offsetof(H, stack),
                          4,
                          true,
                          nullptr,
                          kEvInit,
                          SM_PANEL_OPEN_REPLACEABLE,
                          Dispatch,
                          Fill,
                          Notified,
                          TimerExpired,
                          Freeing};

}  // namespace

const OocClass smshistApplication_Class = {&smshistApplication_Class, &PanelApp_Class, kEvents, 1, sizeof(H),
                                           "smshistApplication"};

void* smshistApplication_create(unsigned long object, void* owner) {
    return GenApp_Create(&kKind, static_cast<std::uint16_t>(object), owner);
}

GenApp* smshist_current() { return g_current ? &g_current->g : nullptr; }

unsigned smshist_live() { return g_live.load(); }

// Gives the view's own buffer, not a copy: it changes with each Render and ends with the view.
const ucs2_char* smshist_text() { return g_current ? g_current->history : nullptr; }
