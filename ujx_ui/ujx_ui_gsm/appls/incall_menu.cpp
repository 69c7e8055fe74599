// The in-call options menu. It takes a snapshot of the call situation from
// the in-call application, picks the candidate list of that situation, keeps
// the items whose rule holds and shows them in the options list; the chosen
// item's code goes back to the requester, which runs the operation.
#include "incall_menu.h"

#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "pmm.h"
#include "text.h"

namespace {

// ---- Candidate lists, by the key made from the config bits ----

constexpr std::uint8_t kEnd = INCALL_MENU_NO_ITEM;

// Each list is in row order, and its first offered code is also the default item. Code 20 stands
// in every list and its rule is always true, so a list that is found yields at least one row.
constexpr std::uint8_t kList0002[] = {1, 2, 3, 4, 5, 8, 0, 27, 28, 30, 31, 20, 11, 15, 10, 22, 24, 25, 6, 7, kEnd};
constexpr std::uint8_t kList0004[] = {9, 1, 2, 3, 4, 5, 0, 27, 28, 30, 31, 20, 11, 10, 24, 25, 6, 7, kEnd};
constexpr std::uint8_t kList0006[] = {12, 1,  2,  3,  4,  5,  0,  27, 28, 30, 31, 8,
                                      20, 11, 23, 14, 13, 22, 24, 25, 6,  7,  kEnd};
constexpr std::uint8_t kList000A[] = {19, 1,  2,  3,  4,  5,  0,  27, 28, 30, 31, 20,
                                      21, 8,  11, 15, 10, 22, 24, 25, 6,  7,  kEnd};
constexpr std::uint8_t kList000C[] = {19, 1, 2, 3, 4, 5, 0, 27, 28, 30, 31, 20, 21, 9, 11, 10, 24, 25, 6, 7, kEnd};
constexpr std::uint8_t kList000E[] = {12, 1,  2,  3,  4,  5,  0,  27, 28, 30, 31, 20,
                                      21, 9,  11, 23, 14, 13, 22, 24, 25, 6,  7,  kEnd};
constexpr std::uint8_t kList0012[] = {1, 2, 3, 4, 5, 11, 0, 27, 28, 30, 31, 20, 22, kEnd};
constexpr std::uint8_t kList0016[] = {1, 2, 3, 4, 5, 11, 0, 27, 28, 30, 31, 20, 23, 13, 22, kEnd};
constexpr std::uint8_t kList001A[] = {21, 1, 2, 3, 4, 5, 0, 27, 28, 30, 31, 20, 11, 22, kEnd};
constexpr std::uint8_t kList001E[] = {21, 1, 2, 3, 4, 5, 0, 27, 28, 30, 31, 20, 11, 23, 13, 22, kEnd};
// Four keys share this list. Codes 16, 17 and 18 each need their own config bit (0x0200, 0x0400,
// 0x0800), so the rules, not the list, tell these situations apart.
constexpr std::uint8_t kListSpeech[] = {21, 0, 16, 17, 18, 27, 28, 11, 29, 20, 23, 22, 24, 25, 6, 7, kEnd};
// Chosen by bit 0x1000 whatever the lower bits are. Code 9 at its head still needs bit 0x0004, so
// the low bits keep a say through Offered.
constexpr std::uint8_t kList1000[] = {9, 11, 27, 28, 30, 31, 20, 22, 24, 25, 7, 1, 2, 3, 4, 5, kEnd};

struct ListEntry {
    std::uint16_t key;
    const std::uint8_t* codes;
};
constexpr ListEntry kLists[] = {
    {0x0002, kList0002},   {0x0004, kList0004},   {0x0006, kList0006},   {0x000A, kList000A},
    {0x000C, kList000C},   {0x000E, kList000E},   {0x0012, kList0012},   {0x0016, kList0016},
    {0x001A, kList001A},   {0x001E, kList001E},   {0x0100, kListSpeech}, {0x0200, kListSpeech},
    {0x0400, kListSpeech}, {0x0800, kListSpeech}, {0x1000, kList1000},
};

// Reduces the config bits to one key and looks it up by exact match. Bit 0x1000 wins over 0x0F00,
// which wins over the low five: 0x0026 gives key 0x0006, 0x0106 gives 0x0100, 0x1106 gives 0x1000.
// Bits 0x0020 to 0x0080 do not choose a list; Offered tests them item by item.
const std::uint8_t* incall_menu_item_list(std::uint16_t config) {
    std::uint16_t key = config & 0x001F;
    if (config & 0x1000) key = 0x1000;
    else if (config & 0x0F00) key = config & 0x0F00;
    for (const ListEntry& e : kLists)
        if (e.key == key) return e.codes;
    // Reached for key 0 and for combinations without an entry, such as 0x0300 with two of the
    // 0x0F00 bits set. Callers take null as a menu with no items.
    return nullptr;
}

// ---- Items: the list text and the soft key text of each code ----

struct ItemTexts {
    std::uint16_t list;
    std::uint16_t softkey;
};
// Indexed directly by item code, so the position of a pair is its meaning: code 1 has list text
// 715 and soft key text 718. A new code goes at the end, or every later code shifts.
constexpr ItemTexts incall_menu_item_texts[] = {
    {1443, 1443}, {715, 718},   {252, 719},   {253, 721},   {193, 193},   {251, 720},   {2276, 2760},
    {2949, 2793}, {2141, 2750}, {2945, 2790}, {2283, 2762}, {1861, 2741}, {2861, 2784}, {2912, 2789},
    {2165, 2165}, {2412, 2412}, {1836, 2737}, {1886, 2747}, {2797, 2781}, {1484, 2729}, {717, 2756},
    {2438, 2772}, {2509, 2742}, {1872, 2744}, {2383, 2383}, {2242, 2242}, {0, 0},       {2322, 2322},
    {2319, 2319}, {2724, 2724}, {215, 215},   {214, 214},
};
constexpr unsigned kItemCount = sizeof incall_menu_item_texts / sizeof incall_menu_item_texts[0];
// The lists hold codes up to 31 and Open indexes the table without a check, so the table must not
// become shorter.
static_assert(kItemCount == 32);

// ---- The situation: a snapshot of the in-call state and the stored setting ----

struct Situation {
    InCallStateRecord record;
    bool setting_read;     // the stored on/off setting could be read
    std::uint8_t setting;
};

// Fills the record from the in-call application (synchronously, on its
// event 0x9310) into a snapshot block that is freed again; without an
// in-call application the record stays empty, which offers nothing.
void TakeSnapshot(Situation* s) {
    // A zeroed record has config 0, which matches no list. That is how a failed lookup or
    // allocation below ends as an empty menu.
    std::memset(s, 0, sizeof *s);
    if (void* incall = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, INCALL_APP_OBJECT))) {
        if (auto* snapshot = static_cast<InCallStateRecord*>(os_block_alloc(sizeof(InCallStateRecord)))) {
            std::memset(snapshot, 0, sizeof *snapshot);
            // The receiver has to fill the block before this call returns, because it is copied
            // and freed right after.
            ooc_send1(incall, InCall_GetMenuStatus, ooc_ptr(snapshot));
            s->record = *snapshot;
            os_block_dealloc(snapshot);
        }
    }
    std::uint8_t value = 0;
    // Whether the read worked is kept apart from the value, since an unread setting and a stored 0
    // lead to different rows in codes 30 and 31.
    s->setting_read = pmm_record_read(INCALL_MENU_SETTING_GROUP, INCALL_MENU_SETTING_RECORD, 0, 1, &value) == PMM_OK;
    s->setting = value;
}

// Joins the two bytes low byte first: 0x06 and 0x01 give 0x0106.
std::uint16_t Config(const InCallStateRecord& r) {
    return static_cast<std::uint16_t>(r.config_bits[0] | r.config_bits[1] << 8);
}

// The rule of one code against the snapshot. It does not look at whether the code belongs to the
// current list; the cursor sees to that by asking about codes of the chosen list.
bool Offered(const Situation& s, std::uint8_t code) {
    const InCallStateRecord& r = s.record;
    const std::uint16_t config = Config(r);
    // Any selected_line other than 1 uses row 0, so an unexpected value cannot index past the two
    // rows used here.
    const std::uint8_t* f = r.sim_line_flags[r.selected_line == 1 ? 1 : 0];
    const bool speech = !(config & 0x0100) && !(config & 0x0800);  // not speech-blocked
    const bool ls = r.loudspeaker != 0;
    const std::uint8_t acc = r.accessory_mode;
    const bool waiting = r.waiting_slot != 0xFF;
    switch (code) {
        case 0: return r.extra_flag != 0;
        // Codes 1 to 5 exclude one another: 1 needs the loudspeaker flag clear, 2 to 5 need it set
        // and split by accessory mode. A mode named in none of them, such as 0x04 with the flag
        // set, offers none of the five.
        case 1: return speech && !ls && acc != 0x04;
        case 2: return speech && ls && acc == 0x00;
        case 3: return speech && ls && (acc == 0x10 || acc == 0x11);
        case 4: return speech && ls && (acc == 0x20 || acc == 0x21);
        case 5: return speech && ls && (acc == 0x40 || acc == 0x41 || acc == 0x80 || acc == 0x81);
        case 6: return speech && r.muted == 0;
        case 7: return speech && r.muted != 0;
        case 8: return r.active_slot != r.changing_slot && !(config & 0x1000) && f[1];
        case 9: return (config & 0x0004) && r.held_slot != r.changing_slot && f[1];
        case 10: return !(config & 0x1000) && f[1];
        case 11: return !(config & 0x0100);
        case 12: return f[1] != 0;
        case 13: return !(config & 0x0020) && !(config & 0x0040) && r.active_slot != r.changing_slot && f[0];
        case 14: return !(config & 0x0080) && f[3];
        case 15: return (config & 0x0020) && f[3];
        case 16: return r.call_count <= 1 && (config & 0x0200);
        case 17: return r.call_count <= 1 && (config & 0x0400);
        case 18: return r.call_count <= 1 && (config & 0x0800);
        case 19: return !(config & 0x1000) && f[1] && f[2];
        case 20: return true;
        case 21: return waiting && f[2];
        case 22: return speech;
        // A waiting call does not count: three calls with one waiting leave 2 and offer the item,
        // two calls with one waiting leave 1 and do not.
        case 23: return r.call_count - (waiting ? 1 : 0) >= 2;
        case 24:
        case 25: return !(config & 0x0010);
        case 27:
        case 28: return r.digits_typed != 0;
        case 29: return (config & 0x0100) != 0;
        // Codes 30 and 31 are the two sides of the stored setting: a read value of 0 offers 30, a
        // value of 1 offers 31. With a read setting, the loudspeaker flag or a nonzero accessory
        // mode hides both; if the setting could not be read, both are offered.
        case 30: return !(s.setting_read && (s.setting == 1 || ls || acc != 0));
        case 31: return !(s.setting_read && (s.setting == 0 || ls || acc != 0));
        default: return false;
    }
}

// The item scan over the chosen list.
struct Cursor {
    // Borrowed, not owned: the situation block must stay allocated until the last call of
    // incall_menu_next_item.
    const Situation* situation;
    const std::uint8_t* list;  // null: no list for the key
    unsigned index;
};

Cursor Start(const Situation& s) { return Cursor{&s, incall_menu_item_list(Config(s.record)), 0}; }

// Returns the next offered code and leaves the index behind it, so repeated calls walk the list.
// The end mark is never stepped over; further calls at the end keep returning kEnd.
std::uint8_t incall_menu_next_item(Cursor* c) {
    if (!c->list) return kEnd;
    while (c->list[c->index] != kEnd) {
        const std::uint8_t code = c->list[c->index++];
        if (Offered(*c->situation, code)) return code;
    }
    return kEnd;
}

// ---- The instance ----

unsigned g_count = 0;  // live instances: 0 or 1
// Set after construction has succeeded and cleared in Finish, while g_count already counts the
// instance during its construction.
InCallMenuApp* g_live = nullptr;

InCallMenuApp* M(void* o) { return static_cast<InCallMenuApp*>(o); }

void Report(InCallMenuApp* m, std::uint16_t event, OocWord a1 = 0) {
    if (m->requester) ooc_send1(m->requester, event, a1);
}

// Reports the event (and InCallMenu_Done after any other one), then the
// instance goes. Touch nothing of it afterwards.
void Finish(InCallMenuApp* m, std::uint16_t event) {
    m->state = INCALL_MENU_IDLE;
    Report(m, event);
    if (event != InCallMenu_Done) Report(m, InCallMenu_Done);
    if (m->end_timer) {
        CM_Timer_Delete(m->end_timer);
        m->end_timer = 0;
    }
    if (g_count) --g_count;
    g_live = nullptr;
    if (m->base.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(m);
    ooc_send0(m, OOC_DELETE);
}

// Ends one tick later with the event.
void End(InCallMenuApp* m, std::uint16_t event) {
    m->state = INCALL_MENU_ENDING;
    m->pending_report = event;
    if (m->end_timer) return;
    m->end_timer = CM_Timer_Create(CM_TIMER_ONESHOT, 1, m);
    if (!m->end_timer) {
        // No timer to wait for: finish now rather than never.
        Finish(m, event);
        return;
    }
    CM_Timer_Start(m->end_timer, 1);
}

// Appends a code; a stored code equal to the preselected one gives the
// selected row.
void Append(InCallMenuApp* m, std::uint8_t code, std::uint8_t preselect) {
    // The count before the increment is the row's index. With kEnd as preselection, or a code that
    // is not offered, nothing matches and row 0 stays selected.
    if (code == preselect) m->options_record.selected = m->count;
    m->codes[m->count++] = code;
}

// Builds the rows from one snapshot, then hands them to the options list. Each way out before the
// list is started goes through End, so the requester still gets InCallMenu_Done.
void Open(InCallMenuApp* m, const InCallMenuOpenArg* arg) {
    const std::uint8_t preselect = arg ? arg->preselect : kEnd;
    const bool move = arg && arg->move_first_to_end;
    auto* situation = static_cast<Situation*>(os_block_alloc(sizeof(Situation)));
    if (!situation) {
        End(m, InCallMenu_Done);
        return;
    }
    TakeSnapshot(situation);
    // Must come before the first Append, which writes the selected row into this record.
    std::memset(&m->options_record, 0, sizeof m->options_record);
    m->count = 0;
    Cursor c = Start(*situation);
    std::uint8_t code = incall_menu_next_item(&c);
    if (code == kEnd) {
        os_block_dealloc(situation);
        End(m, InCallMenu_Done);
        return;
    }
    // Skips the first offered item, which is appended after the others: offered codes 9, 11, 20
    // become rows 11, 20, 9. With a single offered item the loop below adds nothing and that item
    // is still the one row.
    if (move) code = incall_menu_next_item(&c);
    while (code != kEnd && m->count < INCALL_MENU_ITEMS_MAX) {
        Append(m, code, preselect);
        code = incall_menu_next_item(&c);
    }
    if (move && m->count < INCALL_MENU_ITEMS_MAX) {
        // A second cursor from the start finds the skipped item again; it must read the same
        // situation, so the block is freed after this.
        Cursor first = Start(*situation);
        Append(m, incall_menu_next_item(&first), preselect);
    }
    os_block_dealloc(situation);

    m->options = opt_delegApplication_create(0, m);
    if (!m->options) {
        End(m, InCallMenu_Done);
        return;
    }
    OptListDelegStart& r = m->options_record;
    r.count = m->count;
    for (unsigned i = 0; i < m->count; ++i) {
        r.items[i] = TEXT_ID(incall_menu_item_texts[m->codes[i]].list);
        r.icons[i] = 1;
    }
    r.title = TEXT_ID(INCALL_MENU_TXT_TITLE);
    r.texts[0] = TEXT_ID(INCALL_MENU_TXT_SELECT);
    r.texts[1] = TEXT_ID(INCALL_MENU_TXT_EXIT);
    // Shown before the request goes: the list may answer inside it.
    m->state = INCALL_MENU_SHOWN;
    // The last use of the instance here: if the list also goes away inside the request, Gone has
    // run Finish and deleted it.
    ooc_send1(m->options, OPT_DELEG_START, ooc_ptr(&r));
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&InCallMenuApp_Class, o, id, a1, a2, a3);
    static const std::uint16_t kNone[] = {0};
    static const std::uint16_t* const kNoSubscriptions[] = {kNone, nullptr};
    // Under a free object number.
    CM_ComMgr_Register(o, 0, 0);
    CM_ComMgr_SetSubscriptions(o, kNoSubscriptions);
    CM_ComMgr_SetReady(o);
    return ooc_ptr(o);
}

// Returns 1 when the open is taken, even if there turns out to be nothing to show; the end then
// follows as InCallMenu_Done. A menu that is not idle returns 0 and is left as it is. A null
// argument means no preselection and no reordering.
OocWord OpenEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    InCallMenuApp* m = M(o);
    if (m->state != INCALL_MENU_IDLE) return 0;
    Open(m, ooc_as<const InCallMenuOpenArg>(a1));
    return 1;
}

// Withdraws the list without an answer. The state changes first, so a choice or exit arriving
// during the withdrawal is ignored, while Gone is still accepted and finishes the menu.
OocWord CloseEvent(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    InCallMenuApp* m = M(o);
    if (m->state != INCALL_MENU_SHOWN) return 0;
    m->state = INCALL_MENU_ANSWERED;
    if (m->options) ooc_send0(m->options, OPT_DELEG_WITHDRAW);
    return 0;
}

// Turns the row into its item code through the codes stored by Append. Leaving the shown state
// first means one answer per menu; the instance lives on until Gone, so the requester gets the
// selection now and InCallMenu_Done later.
OocWord Chosen(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    InCallMenuApp* m = M(o);
    if (m->state != INCALL_MENU_SHOWN) return 0;
    m->state = INCALL_MENU_ANSWERED;
    // An index the list does not hold chooses nothing.
    if (a1 < m->count) Report(m, InCallMenu_Selected, m->codes[a1]);
    return 0;
}

OocWord Back(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    InCallMenuApp* m = M(o);
    if (m->state != INCALL_MENU_SHOWN) return 0;
    m->state = INCALL_MENU_ANSWERED;
    Report(m, InCallMenu_ListExitA);
    return 0;
}

OocWord Left(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    InCallMenuApp* m = M(o);
    if (m->state != INCALL_MENU_SHOWN) return 0;
    m->state = INCALL_MENU_ANSWERED;
    Report(m, InCallMenu_ListExitB);
    return 0;
}

// The normal end of a shown menu, with or without an answer before it. Finish deletes the
// instance, so nothing of it may be used after that call.
OocWord Gone(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    InCallMenuApp* m = M(o);
    if (m->state != INCALL_MENU_SHOWN && m->state != INCALL_MENU_ANSWERED) return 0;
    m->options = nullptr;
    Finish(m, InCallMenu_Done);
    return 0;
}

OocWord TimerExpired(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    InCallMenuApp* m = M(o);
    // An expiry that carries another timer's handle, or comes after the timer was dropped, is
    // ignored.
    if (!m->end_timer || a1 != m->end_timer) return 0;
    CM_Timer_Stop(m->end_timer);
    CM_Timer_Delete(m->end_timer);
    // Cleared before Finish, which would otherwise delete the same timer a second time.
    m->end_timer = 0;
    if (m->state == INCALL_MENU_ENDING) Finish(m, m->pending_report);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {InCallMenu_Open, OpenEvent}, {InCallMenu_Close, CloseEvent},
    {OPT_DELEG_CHOSEN, Chosen}, {OPT_DELEG_BACK, Back},       {OPT_DELEG_KEY, Left},
    {OPT_DELEG_GONE, Gone},     {CM_TIMER_EXPIRY, TimerExpired}, {0, nullptr},
};

}  // namespace

const OocClass InCallMenuApp_Class = {&InCallMenuApp_Class, &PanelApp_Class, kEvents, 8, sizeof(InCallMenuApp),
                                      "InCallMenuApp"};

// Allows one instance at a time and returns null for a second. The fields are set before ooc_new,
// and if construction fails the count and the memory are given back here; after success Finish
// ends the instance.
void* InCallMenuApp_create(std::uint16_t, void* requester) {
    if (g_count != 0) return nullptr;
    void* memory = os_block_alloc(sizeof(InCallMenuApp));
    if (!memory) return nullptr;
    std::memset(memory, 0, sizeof(InCallMenuApp));
    M(memory)->requester = requester;
    M(memory)->state = INCALL_MENU_IDLE;
    ++g_count;
    void* m = ooc_new(&InCallMenuApp_Class, memory, 0, 0);
    if (!m) {
        --g_count;
        os_block_dealloc(memory);
        return nullptr;
    }
    g_live = M(m);
    return m;
}

InCallMenuApp* incall_menu_instance() { return g_live; }

// The code of the first row that a menu opened now without reordering would show. It takes its own
// snapshot and needs no menu instance; kEnd means no list fits or no memory was left.
std::uint8_t incall_menu_default_item() {
    auto* situation = static_cast<Situation*>(os_block_alloc(sizeof(Situation)));
    if (!situation) return kEnd;
    TakeSnapshot(situation);
    Cursor c = Start(*situation);
    const std::uint8_t code = incall_menu_next_item(&c);
    os_block_dealloc(situation);
    return code;
}

// Walks the current list instead of asking Offered alone, because a rule can hold for a code the
// list lacks: code 20 passes its rule even when no list fits, yet is not offered then.
bool incall_menu_item_offered(std::uint8_t code) {
    if (code == kEnd) return false;
    auto* situation = static_cast<Situation*>(os_block_alloc(sizeof(Situation)));
    if (!situation) return false;
    TakeSnapshot(situation);
    Cursor c = Start(*situation);
    bool offered = false;
    for (std::uint8_t next = incall_menu_next_item(&c); next != kEnd && !offered; next = incall_menu_next_item(&c))
        offered = next == code;
    os_block_dealloc(situation);
    return offered;
}

// Returns 0 for codes from 32 up, which covers codes that did not come from a list.
std::uint16_t incall_menu_item_text(std::uint8_t code) {
    return code < kItemCount ? incall_menu_item_texts[code].list : 0;
}

std::uint16_t incall_menu_item_softkey_text(std::uint8_t code) {
    return code < kItemCount ? incall_menu_item_texts[code].softkey : 0;
}
