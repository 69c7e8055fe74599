#include "mfetch_deleg.h"

#include <cstring>

#include "NumberChooser.h"
#include "blank_app.h"
#include "mbr_browser.h"  // the browser's records only: it is started through the hook
#include "mfetch_browser_hook.h"
#include "os_mem.h"
#include "text.h"
#include "ui_types.h"

namespace {

// Dialog states.
enum : std::uint8_t {
    S_ENDING = 0,
    S_NOTE = 1,
    S_BROWSER = 2,
    S_BROWSER_CANCEL = 3,
    S_RETRY = 4,
    S_WAITING = 6,
    S_CHOOSER = 7,
};
constexpr std::uint16_t kStartEvent = 49;
// Continuations.
enum : std::uint16_t { C_NOTE = 1, C_SERVED = 2, C_CHOOSER = 3 };
constexpr std::uint8_t kTimerRetry = 4;
constexpr std::uint16_t kNoteClosed = 65;
constexpr std::uint16_t kTextChooserTitle = 2776, kTextChooserKey = 2731;

struct Mfetch {
    DialogFrame frame;
    void* browser;
    void* chooser;
    void* blank;
    MfetchResult* result;
    MbrListStart* browser_req;
    AdmStartReq* chooser_req;
    const MfetchStart* req;
    kmf_sb_node* data;
    MbrPosition* contact;  // where the browser showed the contact, to return to it
    std::uint8_t blank_shown;
    std::uint8_t cancel_requested;
    std::uint8_t note_shown;
    std::uint8_t return_to_contact;
    OocWord note_value;
};

bool g_exists = false;

Mfetch* F(void* o) { return static_cast<Mfetch*>(o); }

void FreeData(Mfetch* f) {
    if (f->result && f->result->contact_data == f->data) f->result->contact_data = nullptr;
    kmf_sb_seq_free(f->data);
    f->data = nullptr;
}
void FreeContact(Mfetch* f) {
    os_block_dealloc(f->contact);
    f->contact = nullptr;
}
void FreeResult(Mfetch* f) {
    if (!f->result) return;
    if (f->result->contact_data) {
        if (f->result->contact_data == f->data) f->data = nullptr;
        kmf_sb_seq_free(f->result->contact_data);
    }
    os_block_dealloc(f->result);
    f->result = nullptr;
}

void EndBlank(Mfetch* f) {
    if (!f->blank) return;
    void* b = f->blank;
    f->blank = nullptr;
    f->blank_shown = 0;
    ooc_send0(b, DLG_TERMINATE);
}

// ---- Ending ----

void Report(Mfetch* f) {
    DialogFrame_Pop(&f->frame);
    f->return_to_contact = 0;
    FreeContact(f);
    if (f->result && f->result->contact_data != f->data) FreeData(f);
    f->data = nullptr;  // carried by the result or freed
    MfetchResult* r = f->result;
    f->result = nullptr;  // the caller's from now on
    f->frame.state = S_ENDING;
    DialogFrame_Report(&f->frame, MFETCH_RESULT, ooc_ptr(r));
    DialogFrame_End(&f->frame);
}

void EndWithoutReport(Mfetch* f) {
    FreeResult(f);
    FreeData(f);
    FreeContact(f);
    f->frame.state = S_ENDING;
    DialogFrame_End(&f->frame);
}

// ---- Browser ----

void Error(Mfetch* f, std::uint32_t error);

void StartBrowser(Mfetch* f) {
    const MfetchStart* q = f->req;
    auto* r = static_cast<MbrListStart*>(*SM_LazyAlloc(reinterpret_cast<void**>(&f->browser_req), sizeof(MbrListStart)));
    if (!r || !q) return EndWithoutReport(f);
    if (!mfetch_browser_hook()) {
        // No phonebook in this phone: nothing to fetch from.
        f->return_to_contact = 0;
        return Error(f, 0);
    }
    f->browser = mfetch_browser_create(0, f);
    if (!f->browser) {
        // Another browser runs: try again next tick.
        f->frame.state = S_RETRY;
        DialogFrame_StartTimer(&f->frame, 0, kTimerRetry);
        return;
    }
    *r = MbrListStart{};
    r->memory = q->browse_kind;
    r->view = q->browse_value1;
    r->key4_allowed = q->browse_byte;
    r->order = q->browse_value2;
    r->return_entry = 1;
    r->title = reinterpret_cast<std::uintptr_t>(q->browse_values[0]);
    r->label_1 = reinterpret_cast<std::uintptr_t>(q->browse_values[1]);
    r->label_2 = reinterpret_cast<std::uintptr_t>(q->browse_values[2]);
    if (f->return_to_contact) {
        // The browser takes the position over (none: it starts afresh): it
        // hands it back in its result or frees it.
        r->position = f->contact;
        f->contact = nullptr;
    } else if (q->start_kind) {
        r->start_memory = q->start_kind;
        r->start_location = static_cast<std::int16_t>(q->start_value);
    }
    f->frame.state = S_BROWSER;
    ooc_send1(f->browser, MBR_START_LIST, ooc_ptr(r));
}

// ---- Chooser ----

void RunChooser(Mfetch* f) {
    DialogFrame_Pop(&f->frame);
    DialogFrame_Push(&f->frame, C_CHOOSER);
    f->return_to_contact = 1;
    AdmStartReq* r = static_cast<AdmStartReq*>(*SM_LazyAlloc(reinterpret_cast<void**>(&f->chooser_req), sizeof(AdmStartReq)));
    if (!r) return EndWithoutReport(f);
    std::memset(r, 0, sizeof *r);
    r->title = f->req->chooser_title ? f->req->chooser_title : TEXT_ID(kTextChooserTitle);
    r->soft_key = TEXT_ID(kTextChooserKey);
    std::uint16_t flags = f->req->browse_byte == 0 ? 0x23 : 3;
    if (f->req->number_mode == 1) flags |= 0x40;
    if (f->req->number_mode == 2) flags |= 0x80;
    r->flags = flags;
    if (f->data) {
        const std::uint8_t* h = kmf_sb_bytes(f->data);
        std::memcpy(&r->value, h + MFETCH_SEQ_VALUE_AT, sizeof r->value);
        r->byte = h[MFETCH_SEQ_BYTE_AT];
    }
    f->chooser = admApplication_create(0, f);
    if (!f->chooser) return EndWithoutReport(f);
    f->frame.state = S_CHOOSER;
    ooc_send1(f->chooser, ADM_START_REQ, ooc_ptr(r));
}

// ---- Notes ----

// The note's attribute list {3 words: 0x3004 = the text}; the note service
// reads it after the send, so it is constant.
const AttrWord* NoteList(std::uint16_t text) {
    static const std::uint16_t kTexts[] = {2532, 2491, 541, 540, 2471, 2468};
    static AttrWord lists[6][3];
    for (unsigned i = 0; i < 6; ++i) {
        if (kTexts[i] != text) continue;
        lists[i][0] = 3, lists[i][1] = attr_long(0x3004), lists[i][2] = ooc_ptr(TEXT_ID(text));
        return lists[i];
    }
    return nullptr;
}

void ErrorNote(Mfetch* f) {
    DialogFrame_Push(&f->frame, C_NOTE);
    const std::uint32_t error = f->result ? f->result->error : 0;
    const std::uint32_t mode = f->req->number_mode;
    std::uint16_t text = 2468;
    bool blank = false;
    if (error == 37) {
        text = 2532;
    } else if (error == 38 || error == 39) {
        text = 2491;
    } else if (error == MFETCH_ERROR_NO_NUMBER && (mode == 1 || mode == 2)) {
        text = mode == 1 ? 541 : 540;
        blank = true;
        f->return_to_contact = 1;
    } else if (error == MFETCH_ERROR_NO_NUMBER) {
        text = 2471;
    } else if (mode == 2) {
        text = 540;
        blank = true;
        FreeContact(f);
    }
    if (!blank) FreeContact(f);
    // The data is not the result's any more.
    FreeData(f);
    ooc_send(f, PANELAPP_NOTE_1, ooc_ptr(&mfetch_note), ooc_ptr(NoteList(text)), 0);
    if (blank) {
        f->blank = blank_delegApplication_create(0, f);
        if (f->blank) {
            f->blank_shown = 1;
            ooc_send(f->blank, BLANK_DELEG_START, 0, 0, 1);
        }
    }
    f->note_shown = 1;
    f->cancel_requested = 0;
    f->frame.state = S_NOTE;
}

void Error(Mfetch* f, std::uint32_t error) {
    if (f->result) f->result->kind = MFETCH_ERROR, f->result->error = error;
    ErrorNote(f);
}

// ---- Answers ----

std::uint8_t NumberId(const Mfetch* f) {
    return f->req->number_mode == 2 ? MFETCH_ADDRESS_BLOCK : MFETCH_NUMBER_BLOCK;
}

void Taken(Mfetch* f, std::uint32_t kind, std::uint16_t index) {
    f->result->kind = kind;
    f->result->number_index = index;
    Report(f);
}

void Analyse(Mfetch* f, const MbrResult& a) {
    MfetchResult* r = f->result;
    if (!r) return EndWithoutReport(f);
    if (f->req->keep_data) r->contact_data = f->data;
    const std::uint32_t policy = f->req->choice_policy, mode = f->req->number_mode;
    if (a.failed != 0) {
        r->kind = MFETCH_ERROR;
        r->error = static_cast<std::uint32_t>(a.error);
        if (a.empty) {
            FreeData(f);
            return Report(f);
        }
        return ErrorNote(f);
    }
    if (a.kind == 1) {
        r->kind = MFETCH_BROWSER_1;
        return Report(f);
    }
    if (a.kind > 3) {
        r->kind = MFETCH_CANCELLED;
        return Report(f);
    }
    if (a.kind == 3) {
        if (!f->data) return Error(f, MFETCH_ERROR_NO_NUMBER);
        kmf_sb_node* n = kmf_sb_seq_find(f->data, MFETCH_NUMBER_BLOCK);
        return Taken(f, MFETCH_CHOSEN_2, n ? kmf_sb_bytes(n)[MFETCH_NUMBER_INDEX_AT] : 0);
    }
    kmf_sb_node* first = f->data ? kmf_sb_seq_find(f->data, NumberId(f)) : nullptr;
    if (policy == 1 || policy == 2) {
        // An answer without any data cannot be chosen from: the missing
        // number error ends it.
        if (!f->data) return Error(f, MFETCH_ERROR_NO_NUMBER);
        if (policy == 1) {
            if (first) return Taken(f, MFETCH_CHOSEN, kmf_sb_bytes(first)[MFETCH_NUMBER_INDEX_AT]);
            if (mode == 0) return Taken(f, MFETCH_CHOSEN, 0);
            return Error(f, MFETCH_ERROR_NO_NUMBER);
        }
        if (first) return RunChooser(f);
        return Error(f, MFETCH_ERROR_NO_NUMBER);
    }
    if (!f->data) return Error(f, static_cast<std::uint32_t>(a.error));
    if (first && kmf_sb_find_next(first, NumberId(f))) return RunChooser(f);
    if (first) return Taken(f, MFETCH_CHOSEN, kmf_sb_bytes(first)[MFETCH_NUMBER_INDEX_AT]);
    if (mode == 1 || mode == 2) return Error(f, MFETCH_ERROR_NO_NUMBER);
    RunChooser(f);
}

OocWord BrowserAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Mfetch* f = F(o);
    auto* a = ooc_as<MbrResult>(a1);
    const std::uint8_t s = f->frame.state;
    if (!a || (s != S_BROWSER && s != S_BROWSER_CANCEL)) return 0;
    f->browser = nullptr;
    SM_FreeAndClear(reinterpret_cast<void**>(&f->browser_req));
    if (s == S_BROWSER_CANCEL) {
        kmf_sb_seq_free(a->entry);
        os_block_dealloc(a->position);
        os_block_dealloc(a);
        EndWithoutReport(f);
        return 0;
    }
    const MbrResult copy = *a;
    os_block_dealloc(a);
    FreeData(f);
    FreeContact(f);
    f->data = copy.entry;
    f->contact = copy.position;
    Analyse(f, copy);
    return 0;
}

OocWord ChooserAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Mfetch* f = F(o);
    auto* a = ooc_as<AdmAnswer>(a1);
    if (!a || f->frame.state != S_CHOOSER) return 0;
    f->chooser = nullptr;
    SM_FreeAndClear(reinterpret_cast<void**>(&f->chooser_req));
    const std::uint8_t outcome = a->outcome, index = a->index;
    os_block_dealloc(a->block1);
    os_block_dealloc(a->block2);
    os_block_dealloc(a);
    if (outcome == ADM_BACK) {
        DialogFrame_Pop(&f->frame);
        DialogFrame_Push(&f->frame, C_SERVED);
        FreeData(f);
        StartBrowser(f);
        return 0;
    }
    if (outcome == ADM_CHOSEN || outcome == ADM_CHOSEN_2) {
        f->result->kind = outcome == ADM_CHOSEN ? MFETCH_CHOSEN : MFETCH_CHOSEN_2;
        f->result->number_index = index;
        f->result->contact_data = f->req->keep_data ? f->data : nullptr;
    } else {
        f->result->kind = MFETCH_CANCELLED;
        f->result->contact_data = nullptr;
    }
    DialogFrame_Pop(&f->frame);  // the chooser's continuation; Report pops the request's
    DialogFrame_Push(&f->frame, C_SERVED);
    Report(f);
    return 0;
}

void NoteClosed(Mfetch* f, OocWord value) {
    f->note_shown = 0;
    f->note_value = value;
    EndBlank(f);
    FreeContact(f);
    if (f->cancel_requested) return EndWithoutReport(f);
    DialogFrame_Pop(&f->frame);  // the note's continuation
    if (value == 1) {
        f->result->kind = MFETCH_CANCELLED;
        return Report(f);
    }
    if (f->return_to_contact) {
        // The contact block is gone: the browser starts afresh.
        return StartBrowser(f);
    }
    Report(f);
}

void Notified(DialogFrame* d, std::uint16_t code, OocWord a, OocWord) {
    if (d->state == S_NOTE && code == kNoteClosed) NoteClosed(F(d), a);
}

// ---- Requests ----

OocWord StartReq(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Mfetch* f = F(o);
    const auto* q = ooc_as<const MfetchStart>(a1);
    if (f->frame.state != S_WAITING || !q) return 0;
    f->req = q;
    auto* r = static_cast<MfetchResult*>(*SM_LazyAlloc(reinterpret_cast<void**>(&f->result), sizeof(MfetchResult)));
    if (!r) return 0;
    *r = MfetchResult{};
    f->return_to_contact = 0;
    DialogFrame_Push(&f->frame, C_SERVED);
    StartBrowser(f);
    return 0;
}

OocWord CancelReq(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Mfetch* f = F(o);
    switch (f->frame.state) {
    case S_NOTE:
        if (f->note_shown) {
            f->cancel_requested = 1;
            return 0;
        }
        EndBlank(f);
        EndWithoutReport(f);
        return 0;
    case S_BROWSER:
        f->frame.state = S_BROWSER_CANCEL;
        if (f->browser) ooc_send0(f->browser, MBR_CANCEL);
        return 0;
    case S_CHOOSER: {
        void* c = f->chooser;
        f->chooser = nullptr;
        if (c) ooc_send0(c, ADM_CANCEL_REQ);
        SM_FreeAndClear(reinterpret_cast<void**>(&f->chooser_req));
        FreeContact(f);
        FreeData(f);
        EndWithoutReport(f);
        return 0;
    }
    default: return 0;
    }
}

// ---- Frame hooks ----

void Dispatch(DialogFrame* d, std::uint16_t event, OocWord, OocWord, OocWord) {
    if (event == kStartEvent) d->state = S_WAITING;
}

void TimerExpired(DialogFrame* d, std::uint8_t waited) {
    if (waited == kTimerRetry && d->state == S_RETRY) StartBrowser(F(d));
}

void Cleanup(DialogFrame* d) {
    Mfetch* f = F(d);
    // Ended by its owner while the browser or the chooser runs: they end
    // too, without reporting to a dialog that is gone.
    if (void* b = f->browser) {
        f->browser = nullptr;
        ooc_send0(b, DLG_TERMINATE);
    }
    if (void* c = f->chooser) {
        f->chooser = nullptr;
        ooc_send0(c, ADM_CANCEL_REQ);
    }
    EndBlank(f);
    FreeResult(f);
    FreeData(f);
    FreeContact(f);
    SM_FreeAndClear(reinterpret_cast<void**>(&f->browser_req));
    SM_FreeAndClear(reinterpret_cast<void**>(&f->chooser_req));
    g_exists = false;
}

const DialogTraits kTraits = {3, true, 0, kStartEvent, Dispatch, nullptr, Notified, TimerExpired, Cleanup, 0, nullptr};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return DialogFrame_Construct(o, &kTraits, &mfetchApplication_Class, a1, a2, a3);
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {PANELAPP_OPENED, DialogFrame_PanelOpened},
    {PANELAPP_NOTIFIED, DialogFrame_PanelNotified},
    {PANELAPP_CLOSED, DialogFrame_PanelClosed},
    {DLG_TERMINATE, DialogFrame_Terminate},
    {CM_TIMER_EXPIRY, DialogFrame_TimerExpired},
    {MFETCH_START_REQ, StartReq},
    {MFETCH_CANCEL_REQ, CancelReq},
    {MBR_RESULT, BrowserAnswer},
    {ADM_ANSWER, ChooserAnswer},
    {0, nullptr},
};

}  // namespace

const OocClass mfetchApplication_Class = {&mfetchApplication_Class, &PanelApp_Class, kEvents, 10, sizeof(Mfetch),
                                          "mfetchApplication"};

void* mfetchApplication_create(OocWord object, void* caller) {
    if (g_exists) return nullptr;
    g_exists = true;
    void* d = DialogFrame_Create(&mfetchApplication_Class, static_cast<std::uint16_t>(object), caller);
    if (!d) g_exists = false;
    return d;
}
