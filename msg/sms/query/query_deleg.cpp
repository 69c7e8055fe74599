// query_delegApplication: its event table, the dispatcher over the modes
// and the actions. Return points on the state stack: 5 while a query runs,
// 2 while the counter is first written, 3 during a length change, 1 while
// a phonebook fetch runs.
#include "query_deleg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "cm_commgr.h"
#include "dialog_frame.h"
#include "im_editor_panel.h"
#include "kmf_params.h"
#include "mfetch_deleg.h"
#include "os_mem.h"
#include "panel.h"
#include "text.h"
#include "wgt_label.h"

namespace {

using D = query_delegApplication;

D* Self(void* o) { return static_cast<D*>(o); }

enum : std::uint16_t { kRpFetch = 1, kRpCounter = 2, kRpLength = 3, kRpQuery = 5 };
// Result kinds and the codes they give.
enum : std::uint16_t { kResBack = 1, kResLeft = 2, kResCancelled = 3, kResAccepted = 4, kResOther = 5, kResFetchLeft = 6 };

constexpr std::uint8_t kQueryPanel = 1;
constexpr unsigned kCounterUnits = 5;
constexpr unsigned kEditorAttrWords = 11;
// What the fetch asks for, and the number and address elements of a
// phonebook entry: the element's identifier at byte 8, its text from 10.
constexpr std::uint32_t kFetchNumbers = 1, kFetchAddresses = 2;
constexpr std::uint8_t kNumberElement = 11, kAddressElement = 8;
constexpr unsigned kElementIdAt = MFETCH_NUMBER_INDEX_AT, kElementTextAt = 10;
constexpr std::uint16_t kTxtSelect = 0x0AD8, kTxtBack = 0x0AAB;

const ucs2_char kEmpty[] = {0};

void Trace(const char* text) { std::fprintf(stderr, "QUERY_DELEG : %s\n", text); }

void Push(D* d, std::uint16_t rp) { SM_StatePush(d->stack.stack(), rp); }
void Pop(D* d) { SM_StatePop(d->stack.stack()); }

bool TextEmpty(const D* d) { return d->text_length == 0; }

// ---- Panel ----

void OpenQueryPanel(D* d) {
    if (d->open_panel_id == kQueryPanel) return;
    SM_PanelRequest(d, SM_REQUEST_OPEN, kQueryPanel, &d->panel_state, const_cast<PANEL_DEFINITION*>(&query_deleg_panel),
                    0, &d->pending_descriptor, &d->pending_parent, &d->open_panel_id);
}

void CloseQueryPanel(D* d) {
    SM_PanelRequest(d, SM_REQUEST_GIVE_UP, 0, &d->panel_state, nullptr, 0, &d->pending_descriptor, &d->pending_parent,
                    &d->open_panel_id);
    d->open_panel_id = 0;
}

void Command(D* d, std::uint16_t code, OocWord a = 0) { ooc_send(d, PANELAPP_COMMAND, code, a, 0); }

// ---- Editor and counter ----

void BuildEditor(D* d) {
    const QueryParams& q = *d->params;
    AttrWord* a = d->editor_attrs;
    unsigned n = 1;
    a[n++] = attr_short(0xC049, q.editor_kind);
    a[n++] = attr_short(0xC04A, std::min<std::uint16_t>(q.max_length, QUERY_EDITOR_MAX));
    a[n++] = attr_long(0x302D);
    a[n++] = ooc_ptr(q.prompt);
    a[n++] = attr_short(0xC04D, q.input_mode);
    a[n++] = attr_short(0xC05A, q.number_flag == 1 ? 1 : 0);
    a[n++] = attr_short(0xC059, q.extra_flag == 1 ? 1 : 0);
    a[n++] = attr_short(0xC050, 1);
    if (q.editor_kind == QUERY_EDITOR_EXTRA) {
        a[n++] = attr_long(0x302F);
        a[n++] = q.kind28_value;
    }
    a[0] = n;
    *d->editor_child =
        PANEL_CHILD_ENTRY{QUERY_CHILD_EDITOR, 0, &Panel_Class.base, 0, 0, d->editor_attrs, &text_editor_panel, 0};
}

void SetCounterText(D* d, const ucs2_char* text) {
    d->counter_block[0] = 3;
    d->counter_block[1] = attr_long(ATTR_TEXT);
    d->counter_block[2] = ooc_ptr(text);
}

void UpdateCounter(D* d) {
    const QueryParams& q = *d->params;
    std::uint32_t n = d->text_length;
    if (q.counter_mode == QUERY_COUNTER_LEFT) n = q.max_length > n ? q.max_length - n : 0;
    n = std::min<std::uint32_t>(n, QUERY_EDITOR_MAX);
    text_number_format(n, d->counter_digits);
    SetCounterText(d, d->counter_digits);
}

// The soft keys, the search choices and the counter after a length change.
void LengthUpdates(D* d) {
    const QueryParams& q = *d->params;
    Push(d, kRpLength);
    if (q.fetch_mode == QUERY_FETCH_INTO_EDITOR || q.fetch_mode == QUERY_FETCH_ANSWER)
        Command(d, TextEmpty(d) ? QUERY_CMD_TEXT_EMPTY : QUERY_CMD_TEXT_PRESENT);
    if (q.empty_opens_phonebook == 1) Command(d, TextEmpty(d) ? QUERY_CMD_SHOW_SEARCH : QUERY_CMD_HIDE_SEARCH);
    if (q.counter_mode != QUERY_COUNTER_NONE) {
        UpdateCounter(d);
        Command(d, QUERY_CMD_COUNTER, ooc_ptr(d->counter_block));
    }
    Pop(d);
}

// ---- Ending ----

void FreeFetch(D* d) {
    SM_Free(d->fetch_params);
    d->fetch_deleg = nullptr;
}

void Answer(D* d, std::uint16_t kind) {
    CloseQueryPanel(d);
    Pop(d);  // the query's return point
    d->result_kind = kind;
    d->result_code = static_cast<std::uint8_t>(kind == kResFetchLeft ? QUERY_LEFT : kind);
    d->mode = QUERY_FINISHED;
    const OocWord code = d->result_code;
    if (d->owner) ooc_send(d->owner, code >= QUERY_ACCEPTED ? QUERY_DELEG_WORD : QUERY_DELEG_NO_WORD, code, 0, 0);
    ooc_send0(d, DLG_TERMINATE);
}

// Copies a panel's text into the caller's buffer, at most the maximum.
void CopyText(D* d, const ucs2_char* text) {
    if (!d->text) return;
    std::uint32_t n = 0;
    if (text)
        for (; n < d->params->max_length && text[n]; ++n) d->text[n] = text[n];
    d->text[n] = 0;
    d->text_length = n;
}

// ---- Phonebook fetch ----

void FillFetchParams(D* d) {
    const QueryParams& q = *d->params;
    MfetchStart& f = *d->fetch_params;
    if (q.fetch) {
        f = *q.fetch;
    } else {
        f = MfetchStart{};
        f.browse_kind = 0xFE;
        f.unused2 = 0xFFFF;
        f.number_mode = kFetchNumbers;
        f.browse_byte = q.fetch_mode == QUERY_FETCH_INTO_EDITOR || q.fetch_mode == QUERY_FETCH_ANSWER ? 1 : 0;
        f.browse_values[1] = TEXT_ID(kTxtSelect);
        f.browse_values[2] = TEXT_ID(kTxtBack);
    }
    f.browse_flag = d->search_first;
    f.keep_data = 1;
}

void StartFetch(D* d) {
    d->editor_added = 1;
    Push(d, kRpFetch);
    if (!d->fetch_params) d->fetch_params = SM_AllocZeroed<MfetchStart>();
    if (!d->fetch_params) {
        Pop(d);
        return;
    }
    FillFetchParams(d);
    d->search_first = 0;
    void* f = mfetchApplication_create(0, d);
    if (!f) {
        Trace("a phonebook fetch runs already");
        SM_Free(d->fetch_params);
        Pop(d);
        if (!TextEmpty(d)) LengthUpdates(d);
        return;
    }
    d->fetch_deleg = f;
    d->mode = QUERY_FETCHING;
    ooc_send1(f, MFETCH_START_REQ, ooc_ptr(d->fetch_params));
}

// Takes the chosen element of the result's entry into the caller's buffer:
// false when the entry has none.
bool TakeEntry(D* d, const MfetchResult& r) {
    if (!r.contact_data || !d->text) return false;
    const std::uint32_t what = d->fetch_params ? d->fetch_params->number_mode : kFetchNumbers;
    const std::uint8_t element = what == kFetchAddresses ? kAddressElement : kNumberElement;
    if (what != kFetchNumbers && what != kFetchAddresses) return false;
    for (const kmf_sb_node* n = kmf_sb_seq_first(r.contact_data); n; n = n->next) {
        if (kmf_sb_id(n) != element) continue;
        const std::uint8_t* b = kmf_sb_bytes(n);
        const unsigned size = kmf_sb_table_size(element);
        if (size <= kElementTextAt || b[kElementIdAt] != r.number_index) continue;
        // The element's text up to its terminator or the element's end.
        const unsigned room = (size - kElementTextAt) / 2;
        unsigned length = 0;
        auto unit = [&](unsigned i) {
            ucs2_char c;
            std::memcpy(&c, b + kElementTextAt + 2 * i, sizeof c);
            return c;
        };
        while (length < room && unit(length)) ++length;
        const unsigned max = d->params->max_length;
        const unsigned first = length > max && d->params->number_flag == 1 ? length - max : 0;
        const unsigned n_copy = std::min(length - first, max);
        for (unsigned i = 0; i < n_copy; ++i) d->text[i] = unit(first + i);
        d->text[n_copy] = 0;
        d->text_length = n_copy;
        return true;
    }
    return false;
}

void FreeResult(MfetchResult* r) {
    if (!r) return;
    kmf_sb_seq_free(r->contact_data);
    os_block_dealloc(r);
}

enum class Taken { editor, answer, left, nothing };

void FetchResult(D* d, MfetchResult* r) {
    d->fetch_result = r;
    Taken taken = Taken::nothing;
    if (r) {
        switch (r->kind) {
        case MFETCH_CHOSEN: taken = TakeEntry(d, *r) ? Taken::editor : Taken::nothing; break;
        case MFETCH_CHOSEN_2:
            if (TakeEntry(d, *r)) taken = d->params->fetch_mode == QUERY_FETCH_ANSWER ? Taken::answer : Taken::editor;
            break;
        case MFETCH_BROWSER_1: taken = r->contact_data && TakeEntry(d, *r) ? Taken::editor : Taken::nothing; break;
        case MFETCH_CANCELLED: taken = Taken::left; break;
        default: break;
        }
    }
    FreeResult(r);
    d->fetch_result = nullptr;
    FreeFetch(d);
    Pop(d);  // the fetch's return point
    d->mode = QUERY_EDITING;
    switch (taken) {
    case Taken::editor: ooc_send0(d, PANELAPP_OPENED); return;
    case Taken::answer: Answer(d, kResOther); return;
    case Taken::left: Answer(d, kResFetchLeft); return;
    case Taken::nothing:
        if (!TextEmpty(d)) LengthUpdates(d);
        return;
    }
}

// ---- Deleting ----

void FreeAll(D* d) {
    SM_Free(d->counter_block);
    SM_Free(d->counter_digits);
    SM_Free(d->editor_child);
    SM_Free(d->editor_attrs);
    SM_Free(d->fetch_params);
    if (d->app.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(d);
    ooc_send0(d, OOC_DELETE);
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&query_delegApplication_Class, o, id, a1, a2, a3);
    D* d = Self(o);
    void* owner = d->owner;
    std::memset(reinterpret_cast<std::uint8_t*>(d) + sizeof(PanelApp), 0, sizeof(D) - sizeof(PanelApp));
    d->owner = owner;
    d->stack = SM_StateStackN<3>{};
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    static const std::uint16_t* const kNoSubscriptions[] = {nullptr};
    CM_ComMgr_SetSubscriptions(o, kNoSubscriptions);
    CM_ComMgr_SetReady(o);
    d->mode = QUERY_WAITING;
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    const auto* q = ooc_as<const QueryParams>(a1);
    if (d->mode != QUERY_WAITING) return 0;
    if (!q || !q->buffer) {
        Trace("a start without a parameter block or a buffer");
        return 0;
    }
    Push(d, kRpQuery);
    if (!d->counter_block) d->counter_block = SM_AllocZeroed<AttrWord>(3);
    if (!d->counter_digits) d->counter_digits = SM_AllocZeroed<ucs2_char>(kCounterUnits);
    if (!d->editor_child) d->editor_child = SM_AllocZeroed<PANEL_CHILD_ENTRY>();
    if (!d->editor_attrs) d->editor_attrs = SM_AllocZeroed<AttrWord>(kEditorAttrWords);
    if (!d->counter_block || !d->counter_digits || !d->editor_child || !d->editor_attrs) {
        Trace("no memory for the query");
        d->params = q;
        Answer(d, kResLeft);
        return 0;
    }
    d->editor_added = 0;
    d->search_first = 0;
    d->params = q;
    BuildEditor(d);
    d->text = q->buffer;
    d->second_label = q->second_label;
    d->text_length = ucs2_strlen(q->buffer);
    if (q->counter_mode == QUERY_COUNTER_NONE) {
        SetCounterText(d, kEmpty);
    } else {
        Push(d, kRpCounter);
        UpdateCounter(d);
        Command(d, QUERY_CMD_COUNTER, ooc_ptr(d->counter_block));
        Pop(d);
    }
    d->mode = QUERY_EDITING;
    OpenQueryPanel(d);
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    if (SM_PanelOpened(d, &d->panel_state) != SM_Next::fill || d->open_panel_id != kQueryPanel || !d->params)
        return 0;
    const QueryParams& q = *d->params;
    if (!d->editor_added) {
        ooc_send(d, PANELAPP_ADD_WIDGET, 0, ooc_ptr(d->editor_child), 0);
        d->editor_added = 1;
    }
    // The text field takes the editor's maximum and prompt.
    Command(d, EDP_CMD_START, ooc_ptr(d->editor_attrs));
    if (q.header) Command(d, QUERY_CMD_HEADER, ooc_ptr(q.header));
    if (q.third_value) Command(d, QUERY_CMD_THIRD, q.third_value);
    if ((q.fetch_mode == QUERY_FETCH_INTO_EDITOR || q.fetch_mode == QUERY_FETCH_ANSWER) && !TextEmpty(d))
        Command(d, QUERY_CMD_TEXT_PRESENT);
    Command(d, QUERY_CMD_SECOND_LABEL, ooc_ptr(d->second_label));
    Command(d, QUERY_CMD_TEXT, ooc_ptr(d->text));
    Command(d, QUERY_CMD_COUNTER, ooc_ptr(d->counter_block));
    d->panel_state = SM_PANEL_OPEN_REPLACEABLE;
    return 0;
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    D* d = Self(o);
    const auto code = static_cast<std::uint16_t>(a1 & 0xFFFF);
    if (code == QUERY_NTF_LENGTH && (d->mode == QUERY_EDITING || d->mode == QUERY_FETCHING)) {
        d->text_length = static_cast<std::uint32_t>(a2);
        if (d->mode == QUERY_EDITING) LengthUpdates(d);
        return 0;
    }
    if (d->mode != QUERY_EDITING) return 0;
    switch (code) {
    case QUERY_NTF_TEXT_CHANGED: Command(d, QUERY_CMD_SYNC); return 0;
    case QUERY_NTF_ACCEPT:
        CopyText(d, ooc_as<const ucs2_char>(a2));
        if (d->params->empty_opens_phonebook == 1 && d->text_length == 0) {
            StartFetch(d);
        } else {
            Answer(d, kResAccepted);
        }
        return 0;
    case QUERY_NTF_ACCEPT_OTHER:
        CopyText(d, ooc_as<const ucs2_char>(a2));
        Answer(d, kResOther);
        return 0;
    case QUERY_NTF_BACK: Answer(d, kResBack); return 0;
    case QUERY_NTF_LEFT:
    case QUERY_NTF_LEFT_2: Answer(d, kResLeft); return 0;
    case QUERY_NTF_SEARCH_FIRST:
        d->search_first = 1;
        StartFetch(d);
        return 0;
    case QUERY_NTF_SEARCH: StartFetch(d); return 0;
    default: return 0;
    }
}

OocWord Fetched(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    auto* r = ooc_as<MfetchResult>(a1);
    if (d->mode != QUERY_FETCHING) {
        // A result after the fetch was cancelled: it is ours to free.
        FreeResult(r);
        return 0;
    }
    FetchResult(d, r);
    return 0;
}

OocWord Cancel(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    if (d->mode == QUERY_FETCHING) {
        if (d->fetch_deleg) ooc_send0(d->fetch_deleg, MFETCH_CANCEL_REQ);
        FreeFetch(d);
        Pop(d);
    } else if (d->mode != QUERY_EDITING) {
        return 0;
    }
    Answer(d, kResCancelled);
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    if (SM_PanelClosed(d, &d->panel_state, &d->pending_descriptor, &d->pending_parent) == SM_Next::end) FreeAll(d);
    return 0;
}

OocWord Delete(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    d->mode = QUERY_FINISHED;
    if (SM_EndRequested(d, &d->panel_state) == SM_Next::end) FreeAll(d);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {QUERY_DELEG_START, Start},
    {QUERY_DELEG_CLOSE, Cancel},
    {MFETCH_RESULT, Fetched},
    {DLG_TERMINATE, Delete},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, Closed},
    {0, nullptr},
};

}  // namespace

const OocClass query_delegApplication_Class = {&query_delegApplication_Class, &PanelApp_Class, kEvents,
                                               static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                               sizeof(query_delegApplication), "query_delegApplication"};

void* query_delegApplication_create(OocWord object, void* owner) {
    auto* d = static_cast<D*>(os_block_alloc(sizeof(D)));
    if (!d) return nullptr;
    std::memset(static_cast<void*>(d), 0, sizeof *d);
    d->app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    d->owner = owner;
    ooc_new(&query_delegApplication_Class, d, object, 0);
    return d;
}
