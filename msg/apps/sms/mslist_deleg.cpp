// mslist_delegApplication: the start, the list panel's items and marks, the
// select, accept, back and options keys, the confirmation of a changed
// selection, the options list and the result.
#include "mslist_deleg.h"

#include <atomic>
#include <cstring>
#include <iterator>

#include "confq_deleg.h"
#include "dialog_frame.h"
#include "opt_app.h"
#include "os_mem.h"
#include "panel_app.h"
#include "text.h"

namespace {

using M = mslist_delegApplication;

M* Self(void* o) { return static_cast<M*>(o); }
// The cast holds only while the GenApp part g stands at the very start of the instance.
M* Self(GenApp* a) { return reinterpret_cast<M*>(a); }

std::atomic<unsigned> g_live{0};
// Counts the starts that got their blocks, not the instances created.
std::atomic<unsigned> g_starts{0};
// Set by every start event, even one that Dispatch then ignores because of the state.
M* g_last = nullptr;

// Internal events.
enum : std::uint16_t {
    kEvWaitStart = 1,
    kEvStart = 2,       // (request)
    kEvNotified = 3,    // (code, value 1, value 2)
    kEvOptBack = 4,
    kEvOptExit = 5,
    kEvOptChosen = 6,   // (index)
    kEvOptGone = 7,
    kEvConfirmed = 8,   // (answer)
};

// Return points.
enum : std::uint16_t {
    // Values pushed on the GenApp stack to say where to go on. kRpReport and kRpOptions stay there
    // across events; the others are popped by the same function that pushed them.
    kRpReport = 6,
    kRpShowList = 5,
    kRpOptions = 4,
    kRpCancel = 1,
    kRpAccept = 2,
    kRpOpenOptions = 3,
};

constexpr OocWord kTextAttr = 0x30040002;
constexpr OocWord kStylePlain = 0xC01C0000, kStyleFirst = 0xC01C0001;
constexpr OocWord kFixed = 0xC06C0000, kNotFixed = 0xC06C0001;
const ucs2_char kEmpty[] = {0};

OocWord Ref(const ucs2_char* t) { return ooc_ptr(t); }

// panel_target is the instance itself, set in Construct, so commands leave through its own
// PanelApp part.
void Command(M* m, std::uint16_t code, OocWord a = 0, OocWord b = 0, OocWord c = 0) {
    PanelApp_SendPanelCommand(m->panel_target, code, a, b, c);
}

void Indicator(M* m, std::uint16_t event, const PANEL_CHILD_ENTRY* which, const MslIndicator* block) {
    ooc_send(m->panel_target, event, ooc_ptr(which), ooc_ptr(block), 0);
}

// Without a request the count is 0, so the loops over the items and the tests against the count
// need no null check of their own.
std::uint32_t Count(const M* m) { return m->request ? m->request->count : 0; }
std::uint32_t Initial(const M* m) { return m->request ? m->request->mask : 0; }
// The index test comes first: it keeps item_flags from being read past the list or through a null
// request.
bool Fixed(const M* m, std::uint32_t i) {
    return i < Count(m) && (m->request->item_flags[i] & MSLIST_ITEM_FIXED) != 0;
}
// The mask has 32 bits. A higher index counts as unmarked, since shifting by 32 or more is
// undefined.
bool Marked(const M* m, std::uint32_t i) { return i < 32 && (m->mask >> i & 1u) != 0; }
OocWord MarkOf(const M* m, std::uint32_t i) { return Marked(m, i) ? MSLIST_MARK_ON : MSLIST_MARK_OFF; }

// Rewrites the text in place, and the number indicator points at this same buffer. The focus
// counts from 0 and the text from 1, so focus 0 shows 1. The caller has to send the indicator
// again for the change to show.
void NumberText(M* m) {
    if (!m->number_text) return;
    text_number_format(m->focus + 1, m->number_text);
}

// Fixed is tested before marked, because a fixed item can also be marked and its mark must not be
// offered for change.
void SoftKeys(M* m) {
    if (Fixed(m, m->focus)) Command(m, MSLIST_CMD_KEYS_FIXED);
    else if (Marked(m, m->focus)) Command(m, MSLIST_CMD_KEYS_MARKED);
    else Command(m, MSLIST_CMD_KEYS_UNMARKED);
}

// Compares with the mask the owner gave, not with the last step. From mask 5, toggling item 1
// gives 7 and the changed label; toggling it again gives 5 and the unchanged label.
void AcceptLabel(M* m) {
    Command(m, MSLIST_CMD_ACCEPT_LABEL, 0,
            Ref(m->mask == Initial(m) ? TEXT_ID(MSLIST_TXT_UNCHANGED) : m->changed_label), 0);
}

// A new mark for an item the panel shows.
void SendMark(M* m, std::uint32_t i) {
    // The item goes to the panel and is freed when the panel hands it back with
    // MSLIST_NTF_RETURNED. It carries no content, only the mark; without memory the mask is still
    // changed, but the panel is not told.
    auto* item = SM_AllocZeroed<MslItem>();
    if (!item) return;
    *item = MslItem{MSLIST_ITEM_MARK, 0x7DCB, nullptr, MarkOf(m, i)};
    Command(m, MSLIST_CMD_ITEM, i, ooc_ptr(item), 0);
}

// The list again from the title on: its indicators and its panel.
void ShowList(M* m) {
    GenApp_Push(&m->g, kRpShowList);
    // FinishWith frees this block each time the list is left, so it is made anew here. The number
    // indicator is kept for the whole run.
    if (!m->title_indicator) m->title_indicator = SM_AllocZeroed<MslIndicator>();
    if (m->title_indicator) {
        const ucs2_char* title = m->request && m->request->title ? m->request->title : kEmpty;
        *m->title_indicator = MslIndicator{3, kTextAttr, title};
        Indicator(m, PANELAPP_INDICATOR_1, &opt_deleg_title_indicator, m->title_indicator);
    }
    if (GenApp_Pop(&m->g) != kRpShowList) return;
    Indicator(m, PANELAPP_INDICATOR_1, &opt_deleg_number_indicator, m->number_indicator);
    m->g.state = MSL_ST_LIST;
    // The way through the options list does not release the panel, so the list may still own it;
    // then only the indicators are put back.
    if (m->g.panel_owner != MSL_ST_LIST)
        GenApp_RequestPanel(&m->g, SM_REQUEST_OPEN_ANEW, MSL_ST_LIST, &mslist_list_panel, 0);
}

// Needs m->result set beforehand. If the block can't be allocated, the dialog ends without sending
// a result.
void Report(M* m) {
    if (!m->result_block) m->result_block = SM_AllocZeroed<MSLIST_RESULT>();
    if (!m->result_block) {
        GenApp_End(&m->g);
        return;
    }
    *m->result_block = MSLIST_RESULT{m->focus, m->result == MSLIST_RESULT_UNCHANGED ? Initial(m) : m->mask, m->result};
    // The blocks go with the instance (the freeing hook), after the owner
    // has read the result.
    GenApp_Finish(&m->g, MSLIST_ANSWER, ooc_ptr(m->result_block), 0, 0);
}

// Takes over the request by pointer and corrects its count and focus in place, so the request has
// to stay alive and at its address until the dialog is gone. A return before ShowList leaves the
// state at MSL_ST_WAIT_START, in which a further start is accepted.
void Start(M* m, MSLIST_REQUEST* r) {
    if (!r) return;
    if (!m->number_indicator) m->number_indicator = SM_AllocZeroed<MslIndicator>();
    if (!m->number_text) m->number_text = SM_AllocZeroed<ucs2_char>(6);
    if (!m->number_indicator || !m->number_text) return;
    g_starts.fetch_add(1);
    if (r->count > MSLIST_ITEMS) r->count = MSLIST_ITEMS;
    if (r->focus >= MSLIST_ITEMS) r->focus = 0;
    m->request = r;
    // Items still to be delivered; Items counts it down and stops at 0, as the panel may ask for a
    // row more than once.
    m->pending = r->count;
    m->focus = r->focus;
    m->mask = r->mask;
    m->changed_label = r->changed_label ? r->changed_label : TEXT_ID(MSLIST_TXT_CHANGED);
    m->list_style = mslist_list_style;
    NumberText(m);
    *m->number_indicator = MslIndicator{3, kTextAttr, m->number_text};
    GenApp_Push(&m->g, kRpReport);
    ShowList(m);
}

// The options list: mark all, unmark all.
void OpenOptions(M* m) {
    // Stays on the stack while the options list is open; OptionsGone pops it, or the failure path
    // below.
    GenApp_Push(&m->g, kRpOptions);
    if (!m->options_block) m->options_block = SM_AllocZeroed<OptListDelegStart>();
    OptListDelegStart* b = m->options_block;
    if (b) {
        std::memset(b, 0, sizeof *b);
        b->items[MSLIST_OPTION_MARK_ALL] = TEXT_ID(MSLIST_TXT_MARK_ALL);
        b->items[MSLIST_OPTION_UNMARK_ALL] = TEXT_ID(MSLIST_TXT_UNMARK_ALL);
        b->icons[0] = b->icons[1] = 1;
        b->texts[0] = TEXT_ID(2765);
        b->texts[1] = TEXT_ID(2731);
        b->count = 2;
        m->options = opt_delegApplication_create(0, m);
    }
    // Reached with a null pointer both when the block and when the dialog could not be made.
    if (!m->options) {
        // Nothing to show: the list again.
        SM_Free(m->options_block);
        GenApp_Pop(&m->g);
        ShowList(m);
        return;
    }
    // The state changes before the start is sent, because Dispatch drops the options' answers in
    // any other state.
    m->g.state = MSL_ST_OPTIONS;
    ooc_send1(m->options, OPT_DELEG_START, ooc_ptr(b));
}

// Marks or unmarks every item that may change; the shown marks follow.
void MarkAll(M* m, bool on) {
    // Only real changes are sent to the panel. With three items, mask 1 and item 1 fixed, marking
    // all skips items 0 and 1, sets bit 2 and sends one mark; the mask becomes 5.
    for (std::uint32_t i = 0; i < Count(m); ++i) {
        if (Fixed(m, i)) continue;
        const std::uint32_t bit = 1u << i;
        const std::uint32_t was = m->mask;
        m->mask = on ? m->mask | bit : m->mask & ~bit;
        if (m->mask != was) SendMark(m, i);
    }
    AcceptLabel(m);
    SoftKeys(m);
}

// Reached from the accept key only, after the panel was released. If the question can't be shown,
// the changes are not taken as accepted: the result is cancelled.
void Ask(M* m) {
    if (!m->confirmation_block) m->confirmation_block = SM_AllocZeroed<ConfqDelegQuestion>();
    ConfqDelegQuestion* q = m->confirmation_block;
    if (q) {
        std::memset(q, 0, sizeof *q);
        q->question = m->request->prompt ? m->request->prompt : TEXT_ID(MSLIST_TXT_PROMPT);
        // The yes on key A (its answer CONFQ_ANSWER_YES), the no on key B.
        q->first = TEXT_ID(MSLIST_TXT_NO);
        q->second = TEXT_ID(MSLIST_TXT_YES);
        m->confirmation = confq_delegApplication_create(0, m);
    }
    if (!m->confirmation) {
        SM_Free(m->confirmation_block);
        m->result = MSLIST_RESULT_CANCELLED;
        Report(m);
        return;
    }
    // Set before the question goes out, since an answer counts only in this state.
    m->g.state = MSL_ST_CONFIRM;
    ooc_send1(m->confirmation, CONFQ_DELEG_QUESTION, ooc_ptr(q));
}

// The common way out of the list. The title indicator is withdrawn from the panel before its block
// is freed, then the point just pushed is popped and picks the rest. Cancel and accept release the
// panel, the options do not.
void FinishWith(M* m, std::uint16_t point) {
    GenApp_Push(&m->g, point);
    Indicator(m, PANELAPP_INDICATOR_3, &opt_deleg_title_indicator, nullptr);
    SM_Free(m->title_indicator);
    switch (GenApp_Pop(&m->g)) {
        case kRpCancel:
            Indicator(m, PANELAPP_INDICATOR_3, &opt_deleg_number_indicator, nullptr);
            GenApp_ReleasePanel(&m->g);
            Report(m);
            break;
        case kRpAccept:
            Indicator(m, PANELAPP_INDICATOR_3, &opt_deleg_number_indicator, nullptr);
            GenApp_ReleasePanel(&m->g);
            // The user is asked only if the owner wants it and the mask really differs; marking an
            // item and unmarking it again asks nothing.
            if (m->request->confirm == 1 && m->mask != Initial(m)) return Ask(m);
            m->result = m->mask == Initial(m) ? MSLIST_RESULT_UNCHANGED : MSLIST_RESULT_ACCEPTED;
            Report(m);
            break;
        case kRpOpenOptions:
            Indicator(m, PANELAPP_INDICATOR_3, &opt_deleg_number_indicator, nullptr);
            OpenOptions(m);
            break;
        default: break;
    }
}

// A mark-only item has no content of its own. The text inside the content belongs to the request
// or is kEmpty, so it is not freed.
void FreeItem(MslItem* item) {
    if (!item) return;
    if (item->code == MSLIST_ITEM_WHOLE && item->content) os_block_dealloc(item->content);
    os_block_dealloc(item);
}

// Frees the array of pointers, not the texts: each entry points at the static kEmpty.
void FreeExtension(MslExtension* e) {
    if (!e) return;
    if (e->entries) os_block_dealloc(e->entries);
    os_block_dealloc(e);
}

// Answers the panel's wish for rows and stops at the end of the list: first 2 and count 5 in a
// list of 4 deliver items 2 and 3 and leave next_item at 4. Each item belongs to the panel until
// it is returned.
void Items(M* m, std::uint32_t first, std::uint32_t count) {
    for (std::uint32_t i = first; count > 0 && i < Count(m); ++i, --count) {
        auto* content = SM_AllocZeroed<MslItemContent>();
        auto* item = SM_AllocZeroed<MslItem>();
        // Either allocation may have succeeded alone, so each is freed by itself. The rows sent
        // before this one stay valid.
        if (!content || !item) {
            if (content) os_block_dealloc(content);
            if (item) os_block_dealloc(item);
            return;
        }
        const std::uint8_t flags = m->request->item_flags[i];
        const ucs2_char* text = m->request->items[i] ? m->request->items[i] : kEmpty;
        *content = MslItemContent{5, kTextAttr, text, flags & MSLIST_ITEM_FIRST_ATTRIBUTE ? kStyleFirst : kStylePlain,
                                  flags & MSLIST_ITEM_FIXED ? kFixed : kNotFixed};
        *item = MslItem{MSLIST_ITEM_WHOLE, 0x7DCB, content, MarkOf(m, i)};
        m->next_item = i + 1;
        if (m->pending > 0) --m->pending;
        Command(m, MSLIST_CMD_ITEM, i, ooc_ptr(item), 0);
    }
}

// Answers with blank texts. A count of 0 still sends a block, with entries null; a failed
// allocation sends nothing.
void Extension(M* m, std::uint32_t first, std::uint32_t count) {
    if (count > MSLIST_ITEMS) count = MSLIST_ITEMS;
    auto* e = SM_AllocZeroed<MslExtension>();
    if (!e) return;
    e->first = first;
    e->count = static_cast<std::uint16_t>(count);
    if (count > 0) {
        e->entries = SM_AllocZeroed<const ucs2_char*>(count);
        if (!e->entries) {
            os_block_dealloc(e);
            return;
        }
        for (std::uint32_t i = 0; i < count; ++i) e->entries[i] = kEmpty;
    }
    Command(m, MSLIST_CMD_EXTENSION, ooc_ptr(e), 0, 0);
}

void ListNotified(M* m, std::uint16_t code, OocWord v1, OocWord v2) {
    switch (code) {
        case MSLIST_NTF_ITEMS: Items(m, static_cast<std::uint32_t>(v1), static_cast<std::uint32_t>(v2)); break;
        case MSLIST_NTF_EXTENSION: Extension(m, static_cast<std::uint32_t>(v1), static_cast<std::uint32_t>(v2)); break;
        // Comes in every state, also after the list was left, because the panel gives its blocks
        // back late. The kind decides how the block is freed.
        case MSLIST_NTF_RETURNED:
            m->returned_kind = static_cast<std::uint32_t>(v1);
            m->returned_block = ooc_as<void>(v2);
            if (m->returned_kind == MSLIST_BLOCK_EXTENSION) FreeExtension(static_cast<MslExtension*>(m->returned_block));
            else if (m->returned_kind == MSLIST_BLOCK_ITEM) FreeItem(static_cast<MslItem*>(m->returned_block));
            m->returned_block = nullptr;
            break;
        case MSLIST_NTF_FOCUS: {
            const auto to = static_cast<std::uint32_t>(v2);
            // A row outside the list leaves the focus as it was, so the number and the later
            // result keep naming a real item.
            if (to >= Count(m)) return;
            m->focus = to;
            NumberText(m);
            Indicator(m, PANELAPP_INDICATOR_2, &opt_deleg_number_indicator, m->number_indicator);
            SoftKeys(m);
            break;
        }
        case MSLIST_NTF_SELECT:
            // The request exists here: the list state is entered only through ShowList, which runs
            // after Start has stored it.
            if (m->request->options & MSLIST_OPTION_SINGLE_CHOICE) {
                m->result = MSLIST_RESULT_CHOSEN;
                // A single choice leaves by the cancel way to skip the confirmation; the result
                // set above still says chosen, and the focus tells which item.
                return FinishWith(m, kRpCancel);
            }
            // Only an item of the list, and not a fixed one, changes.
            if (m->focus < Count(m) && !Fixed(m, m->focus)) {
                // Flips one bit: mask 5 with focus 1 becomes 7, and a second press makes it 5
                // again.
                m->mask ^= 1u << m->focus;
                SendMark(m, m->focus);
            }
            AcceptLabel(m);
            SoftKeys(m);
            break;
        case MSLIST_NTF_ACCEPT: FinishWith(m, kRpAccept); break;
        case MSLIST_NTF_BACK:
            m->result = MSLIST_RESULT_CANCELLED;
            FinishWith(m, kRpCancel);
            break;
        case MSLIST_NTF_OPTIONS: FinishWith(m, kRpOpenOptions); break;
        default: break;
    }
}

// The options list answers first and reports itself gone afterwards. The answer only sets the
// state; the work waits until here, when the dialog no longer exists and its block can be freed.
void OptionsGone(M* m) {
    m->options = nullptr;
    // Kept in a local because ShowList and Report go on to change the instance.
    const std::uint8_t state = m->g.state;
    if (state != MSL_ST_OPTIONS_BACK && state != MSL_ST_OPTIONS_EXIT && state != MSL_ST_OPTIONS_CHOSEN) return;
    SM_Free(m->options_block);
    GenApp_Pop(&m->g);  // the options' return point
    switch (state) {
        case MSL_ST_OPTIONS_BACK: ShowList(m); break;
        case MSL_ST_OPTIONS_EXIT:
            m->result = MSLIST_RESULT_CANCELLED;
            // Two points were on the stack, kRpOptions above kRpReport; leaving for good takes
            // both.
            GenApp_Pop(&m->g);  // the report's
            Report(m);
            break;
        case MSL_ST_OPTIONS_CHOSEN:
            // The marks change as chosen and the list goes on.
            if (m->chosen_option == MSLIST_OPTION_MARK_ALL || m->chosen_option == MSLIST_OPTION_UNMARK_ALL)
                MarkAll(m, m->chosen_option == MSLIST_OPTION_MARK_ALL);
            ShowList(m);
            break;
        default: break;
    }
}

// Every internal event passes through here and is checked against the state, so a late or repeated
// message, such as a second start, has no effect.
void Dispatch(GenApp* a, std::uint16_t event, OocWord x1, OocWord x2, OocWord x3) {
    M* m = Self(a);
    switch (event) {
        case kEvWaitStart: a->state = MSL_ST_WAIT_START; break;
        case kEvStart:
            if (a->state == MSL_ST_WAIT_START) Start(m, ooc_as<MSLIST_REQUEST>(x1));
            break;
        case kEvNotified:
            // The blocks the panel hands back are freed in every state.
            if (a->state == MSL_ST_LIST || x1 == MSLIST_NTF_RETURNED)
                ListNotified(m, static_cast<std::uint16_t>(x1), x2, x3);
            break;
        case kEvOptBack:
            if (a->state == MSL_ST_OPTIONS) a->state = MSL_ST_OPTIONS_BACK;
            break;
        case kEvOptExit:
            if (a->state == MSL_ST_OPTIONS) a->state = MSL_ST_OPTIONS_EXIT;
            break;
        case kEvOptChosen:
            if (a->state != MSL_ST_OPTIONS) break;
            m->chosen_option = static_cast<std::uint8_t>(x1);
            a->state = MSL_ST_OPTIONS_CHOSEN;
            break;
        case kEvOptGone: OptionsGone(m); break;
        case kEvConfirmed: {
            if (a->state != MSL_ST_CONFIRM) break;
            // Cleared before Report, so that Freeing no longer sends a terminate to this dialog.
            m->confirmation = nullptr;
            SM_Free(m->confirmation_block);
            // Yes keeps the new mask, no returns the owner's mask as unchanged, and anything else
            // cancels.
            m->result = x1 == CONFQ_ANSWER_YES  ? MSLIST_RESULT_ACCEPTED
                        : x1 == CONFQ_ANSWER_NO ? MSLIST_RESULT_UNCHANGED
                                                : MSLIST_RESULT_CANCELLED;
            Report(m);
            break;
        }
        default: break;
    }
}

void Fill(GenApp* a, std::uint8_t owner_state) {
    M* m = Self(a);
    if (owner_state != MSL_ST_LIST || !m->request) return;
    const std::uint32_t count = Count(m);
    // The rows first: the panel focuses only a row it has.
    Command(m, MSLIST_CMD_COUNT, 0, count, 0);
    // Row numbers count from 0, so a list of 5 ends at 4; the position sent next counts from 1.
    Command(m, MSLIST_CMD_RANGE, static_cast<OocWord>(count) - 1, m->focus, m->focus);
    Command(m, MSLIST_CMD_POSITION, 0, m->focus + 1, 0);
    AcceptLabel(m);
    Command(m, MSLIST_CMD_STYLE, ooc_ptr(m->list_style), 0, 0);
    SoftKeys(m);
    if (m->title_indicator)
        Command(m, MSLIST_CMD_TITLE, ooc_ptr(&opt_deleg_title_indicator), ooc_ptr(m->title_indicator), 0);
}

void Notified(GenApp* a, std::uint16_t code, OocWord v1, OocWord v2) {
    GenApp_Dispatch(a, kEvNotified, code, v1, v2);
}

// A sub-dialog still open when the list goes is dismissed, its results
// no longer addressed to the list.
void Freeing(GenApp* a) {
    M* m = Self(a);
    if (m->confirmation) {
        GenApp_Of(m->confirmation)->owner = nullptr;
        ooc_send0(m->confirmation, GEN_APP_TERMINATE);
        m->confirmation = nullptr;
    }
    if (m->options) {
        static_cast<DialogFrame*>(m->options)->caller = nullptr;
        ooc_send0(m->options, DLG_TERMINATE);
        m->options = nullptr;
    }
    SM_Free(m->title_indicator);
    SM_Free(m->number_indicator);
    SM_Free(m->number_text);
    SM_Free(m->options_block);
    SM_Free(m->confirmation_block);
    SM_Free(m->result_block);
    if (g_last == m) g_last = nullptr;
    g_live.fetch_sub(1);
}

const GenAppKind kKind = {
    &mslist_delegApplication_Class,
    /*single=*/nullptr,
    offsetof(mslist_delegApplication, stack),
    3,
    /*timer=*/false,
    /*subscriptions=*/nullptr,
    kEvWaitStart,
    SM_PANEL_OPEN_REPLACEABLE,
    Dispatch,
    Fill,
    Notified,
    /*timer_expired=*/nullptr,
    Freeing,
};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    OocWord r = GenApp_Construct(o, &kKind, a1, a2, a3);
    // Has to follow GenApp_Construct and come before any command, as Command and Indicator send to
    // this target.
    Self(o)->panel_target = o;
    return r;
}

OocWord StartEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    g_last = Self(o);
    GenApp_Dispatch(&Self(o)->g, kEvStart, a1);
    return 0;
}

// Turns the messages of both sub-dialogs into internal events. Only the chosen option and the
// confirmation's answer carry a value.
OocWord SubDialog(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    M* m = Self(o);
    switch (id) {
        case OPT_DELEG_BACK: GenApp_Dispatch(&m->g, kEvOptBack); break;
        case OPT_DELEG_KEY: GenApp_Dispatch(&m->g, kEvOptExit); break;
        case OPT_DELEG_CHOSEN: GenApp_Dispatch(&m->g, kEvOptChosen, a1); break;
        case OPT_DELEG_GONE: GenApp_Dispatch(&m->g, kEvOptGone); break;
        case CONFQ_DELEG_ANSWER: GenApp_Dispatch(&m->g, kEvConfirmed, a1); break;
        default: break;
    }
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, GenApp_PanelNotified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {GEN_APP_TERMINATE, GenApp_Terminate},
    {MSLIST_START, StartEvent},
    {OPT_DELEG_BACK, SubDialog},
    {OPT_DELEG_KEY, SubDialog},
    {OPT_DELEG_CHOSEN, SubDialog},
    {OPT_DELEG_GONE, SubDialog},
    {CONFQ_DELEG_ANSWER, SubDialog},
    {0, nullptr},
};

}  // namespace

// The size less one leaves out the closing null entry, so 11 events are counted.
const OocClass mslist_delegApplication_Class = {&mslist_delegApplication_Class, &PanelApp_Class, kEvents,
                                                static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                                sizeof(mslist_delegApplication), "mslist_delegApplication"};

void* mslist_delegApplication_create(unsigned long, void* owner) {
    void* m = GenApp_Create(&kKind, 0, owner);
    // Counted only when creation succeeded; Freeing takes the one off again.
    if (m) g_live.fetch_add(1);
    return m;
}

unsigned mslist_deleg_live() { return g_live.load(); }

unsigned mslist_deleg_starts() { return g_starts.load(); }

mslist_delegApplication* mslist_deleg_last() { return g_last; }
