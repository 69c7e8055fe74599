// The soft indication service.
#include "soft_ind_appl.h"

#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "panel.h"
#include "panel_app.h"
#include "panel_server.h"
#include "service_msgs.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"

namespace {

// ---- Constant data ----

constexpr std::uint16_t kZoneOfItems = 0x01;
// A label child without start attributes. The END entry has id 0, which stops the loops over a
// definition's items.
#define ITEM(id) PANEL_CHILD_ENTRY{id, 0, &LabelWidget_Class.base, kZoneOfItems, 0, nullptr, nullptr, 0}
#define END PANEL_CHILD_ENTRY{0, 0, nullptr, 0, 0, nullptr, nullptr, 0}
// A definition is identified by the address of its array, not by its items: kD186a and kD186b both
// hold item 186 but have their own rows, groups and queue entries.
const PANEL_CHILD_ENTRY kD186a[] = {ITEM(186), END};
const PANEL_CHILD_ENTRY kD102[] = {ITEM(102), END};
const PANEL_CHILD_ENTRY kD105[] = {ITEM(105), END};
const PANEL_CHILD_ENTRY kD100[] = {ITEM(100), END};
const PANEL_CHILD_ENTRY kD112[] = {ITEM(112), END};
const PANEL_CHILD_ENTRY kD106[] = {ITEM(106), END};
const PANEL_CHILD_ENTRY kD190[] = {ITEM(190), END};
const PANEL_CHILD_ENTRY kD186b[] = {ITEM(186), END};
const PANEL_CHILD_ENTRY kD111[] = {ITEM(111), END};
const PANEL_CHILD_ENTRY kD115[] = {ITEM(115), END};
const PANEL_CHILD_ENTRY kD182[] = {ITEM(182), ITEM(60), END};
const PANEL_CHILD_ENTRY kD116[] = {ITEM(116), END};
const PANEL_CHILD_ENTRY kD113[] = {ITEM(113), END};
const PANEL_CHILD_ENTRY kD120[] = {ITEM(120), END};
const PANEL_CHILD_ENTRY kD124[] = {ITEM(124), END};
const PANEL_CHILD_ENTRY kD134[] = {ITEM(134), END};
// A definition with two items is queued, shown, hidden and removed as one request.
const PANEL_CHILD_ENTRY kD50[] = {ITEM(50), ITEM(130), END};
const PANEL_CHILD_ENTRY kD52[] = {ITEM(52), ITEM(136), END};
const PANEL_CHILD_ENTRY kD54[] = {ITEM(54), ITEM(138), END};
const PANEL_CHILD_ENTRY kD56[] = {ITEM(56), ITEM(140), END};
const PANEL_CHILD_ENTRY kD156[] = {ITEM(156), END};
const PANEL_CHILD_ENTRY kD160[] = {ITEM(160), END};
const PANEL_CHILD_ENTRY kD58[] = {ITEM(58), ITEM(142), END};
const PANEL_CHILD_ENTRY kD162[] = {ITEM(162), END};
const PANEL_CHILD_ENTRY kD164[] = {ITEM(164), END};
const PANEL_CHILD_ENTRY kD166[] = {ITEM(166), END};
const PANEL_CHILD_ENTRY kD168[] = {ITEM(168), END};
const PANEL_CHILD_ENTRY kD126[] = {ITEM(126), END};
#undef ITEM
#undef END

// The kind decides in which mode a request can show, the group orders requests within a kind, and
// the priority is both the slot number and the index into kMatrix. PriorityOf chooses between the
// two priorities; they differ just for kD50, 4 against 5.
struct DefinitionRow {
    const PANEL_CHILD_ENTRY* definition;
    std::uint16_t kind;
    std::uint8_t group;
    std::uint8_t priority_a;
    std::uint8_t priority_b;
};
const DefinitionRow kTable[] = {
    {kD186a, 2, 1, 4, 4}, {kD102, 2, 4, 0, 0},  {kD105, 2, 5, 2, 2},  {kD100, 2, 6, 0, 0},  {kD112, 2, 7, 2, 2},
    {kD106, 2, 8, 2, 2},  {kD190, 2, 10, 7, 7}, {kD186b, 2, 11, 4, 4}, {kD111, 2, 13, 7, 7}, {kD115, 2, 15, 4, 4},
    {kD182, 2, 15, 4, 4}, {kD116, 2, 16, 7, 7}, {kD113, 2, 17, 7, 7}, {kD120, 2, 19, 7, 7}, {kD124, 2, 21, 7, 7},
    {kD134, 3, 3, 4, 4},  {kD50, 3, 4, 4, 5},   {kD52, 3, 5, 1, 1},   {kD54, 3, 6, 2, 2},   {kD56, 3, 7, 4, 4},
    {kD156, 3, 8, 4, 4},  {kD160, 3, 9, 4, 4},  {kD58, 3, 1, 2, 2},   {kD162, 1, 1, 1, 1},  {kD164, 1, 2, 1, 1},
    {kD166, 1, 3, 1, 1},  {kD168, 1, 4, 1, 1},  {kD126, 1, 1, 0, 0},
};

// Outside mode 3 the first of these found in the queue is shown in place of the mode's normal
// selection, so the array order is their precedence.
const PANEL_CHILD_ENTRY* const kExclusive[] = {kD162, kD164, kD166, kD168};
constexpr std::uint16_t kClearCommands[] = {167, 169, 171, 173};

// [shown][candidate]
constexpr std::uint8_t kMatrix[11][11] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 1, 0, 1, 1, 0, 1, 1, 1, 1}, {0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 1},
    {0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 1}, {0, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1}, {0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1},
    {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1}, {0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1}, {0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1},
    {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
};

// Attribute lists applied to the items.
constexpr AttrWord kVisible[] = {2, attr_short(ATTR_SHOWN, 1)};
constexpr AttrWord kHidden[] = {2, attr_short(ATTR_SHOWN, 0)};
#define SLOT(n) {2, attr_short(0xC02D, n)}
// Indexed by priority, hence the limit of 9 in SlotAttributes. The lists are static because
// messages carry their addresses.
constexpr AttrWord kSlots[10][2] = {SLOT(0), SLOT(1), SLOT(2), SLOT(3), SLOT(4),
                                    SLOT(5), SLOT(6), SLOT(7), SLOT(8), SLOT(9)};
#undef SLOT
constexpr std::uint16_t kStyleText = 0x3006, kStyleSecond = 0x3007;
// The styles are font pairs; 0 is the widget's own.
constexpr AttrWord kStylePair100[] = {5, attr_long(kStyleText), 0, attr_long(kStyleSecond), 0};
constexpr AttrWord kStyleAlert[] = {3, attr_long(kStyleText), 0};
constexpr AttrWord kStyleShared[] = {3, attr_long(kStyleText), 0};
constexpr AttrWord kStyleDefault[] = {3, attr_long(kStyleText), 0};

const AttrWord* StyleOf(std::uint16_t item) {
    switch (item) {
        case 100: return kStylePair100;
        case 126: return kStyleAlert;
        case 130: case 136: case 138: case 140: case 142: return kStyleShared;
        default: return kStyleDefault;
    }
}

// The panel passes the start of a display pass on as notification 164, and
// a kind-2 turn shown as notification 165, which takes the next turn: the
// requests that go together end up shown side by side (the operator's name
// and the date on the idle screen).
const PanelActionWord kPass[] = {pa_head(PA_NOTIFY, 164, PA_LAST | PA_NONE)};
const PanelActionWord kTurnShown[] = {pa_head(PA_NOTIFY, 165, PA_LAST | PA_NONE)};
const PANEL_MAP_ENTRY kPanelMap[] = {
    {166, UI_KIND_COMMAND, kPass}, {168, UI_KIND_COMMAND | PANEL_MAP_LAST, kTurnShown}, {0, 0, nullptr}};
constexpr std::uint16_t kSoftIndLayout = 3;
// Handles 1 to 15 name fixed slots; the request to open the panel goes to this one.
constexpr std::uint32_t kParentSlot = 5;

// ---- The service ----

struct Request {
    // A reference taken by owner_take in Add, released in Remove or FreeAll.
    void* owner;
    // Borrowed from the requester and applied again on every ShowHide, so the list must stay valid
    // while the request is queued.
    const AttrWord* value;
    const PANEL_CHILD_ENTRY* definition;
    std::uint16_t kind;
    std::uint8_t group;
    // The last computed priority. ShowHide compares it with a new one to decide whether the items
    // need a new slot.
    std::uint8_t priority;
    std::uint8_t reserved;
    std::uint8_t shown;
    // Scratch mark of ShowKind2ByGroup, reset at the start of each run.
    std::uint8_t picked;
    Request* next;
};

struct SoftIndAppl {
    PanelApp base;
    Request* head;
    // Zero until the panel reports that it is open; until then commands and item events are
    // dropped.
    std::uint32_t handle;
    // Modes 2, 3 and 4 exclude one another, but mode1 stays set beside them. That is why kind 1 is
    // shown on the condition that mode3 is off.
    std::uint8_t mode2;
    // The call count from message 0x0121; with screen flag 24 it decides between modes 3 and 4.
    std::uint8_t call_state;
    std::uint8_t mode3;
    std::uint8_t mode1;
    std::uint8_t mode4;
    // Set once the turns have reached the end of the kind-2 requests. Add, Start and
    // Rebuild(false) clear it to begin a new cycle.
    std::uint8_t cycle_complete;
    // A list of text ids ended by 0, borrowed from the sender of notification 178; current points
    // at the next one to send.
    const std::uint16_t* texts;
    const std::uint16_t* current;
    std::uint8_t reserved;
};

SoftIndAppl g_app;
bool g_created = false;
uisvc::Log g_log;

const std::uint16_t kNoEvents[] = {0};
// Both lists end with 0, and the array of lists ends with a null pointer.
const std::uint16_t kIndications[] = {0xFFFF, 0x0103, 0x0104, 0x0105, 0x0109, 0x0121, 0x0E2F, 0x0E54, 0};
const std::uint16_t* const kSubscriptions[] = {kNoEvents, kIndications, nullptr};

SoftIndAppl* S() { return &g_app; }

const DefinitionRow* RowOf(const PANEL_CHILD_ENTRY* d) {
    for (const DefinitionRow& r : kTable)
        if (r.definition == d) return &r;
    return nullptr;
}

bool Queued(const PANEL_CHILD_ENTRY* d) {
    for (Request* r = S()->head; r; r = r->next)
        if (r->definition == d) return true;
    return false;
}
Request* QueuedRequest(const PANEL_CHILD_ENTRY* d) {
    for (Request* r = S()->head; r; r = r->next)
        if (r->definition == d) return r;
    return nullptr;
}
bool SwitchQueued() { return Queued(kD102); }
bool AnyMode() { return S()->mode1 || S()->mode2 || S()->mode3 || S()->mode4; }

// The second priority applies while kD102 is queued or one of the listed languages is set, so kD50
// then moves from 4 to 5. A definition outside the table gets 0.
std::uint8_t PriorityOf(const Request* r) {
    const DefinitionRow* row = RowOf(r->definition);
    if (!row) return 0;
    const std::uint8_t language = text_current_language;
    const bool b = SwitchQueued() || language == 22 || language == 23 || language == 33 || language == 43;
    return b ? row->priority_b : row->priority_a;
}

// ---- Panel messages (only while the panel is known) ----

void Command(std::uint16_t code, OocWord a = 0, OocWord b = 0) {
    if (S()->handle == 0) return;
    g_log.add("command " + std::to_string(code));
    uisvc::send_command(S(), S()->handle, code, a, b);
}

// The message carries the address of the text id, not its value, so the id must stay in memory
// after the call. A null text is logged as 0.
void TextCommand(const std::uint16_t* text) {
    if (S()->handle == 0) return;
    g_log.add("command 176 " + std::to_string(text ? *text : 0));
    uisvc::send_command(S(), S()->handle, 176, 0x3004, ooc_ptr(text));
}

void ItemEvent(std::uint16_t event, OocWord a1, OocWord a2) {
    if (S()->handle == 0) return;
    uisvc::send_event(S(), S()->handle, event, a1, a2, 0);
}

// A null what applies the list without a log line, as ShowHide does for the style.
void Apply(std::uint16_t item, const AttrWord* list, const char* what) {
    if (what) g_log.add(std::string(what) + " " + std::to_string(item));
    ItemEvent(PANEL_SEND_TO_CHILD, item, ooc_ptr(list));
}

void SlotAttributes(const Request* r) {
    if (r->priority > 9) return;
    for (const PANEL_CHILD_ENTRY* i = r->definition; i->id; ++i) {
        g_log.add("slot " + std::to_string(i->id) + " " + std::to_string(r->priority));
        ItemEvent(PANEL_SEND_TO_CHILD, i->id, ooc_ptr(kSlots[r->priority]));
    }
}

// ---- Showing ----

void ShowHide(Request* r, bool show) {
    SoftIndAppl* s = S();
    // The queue or the language may have changed since the last call, so the slot is brought up to
    // date before the items change.
    const std::uint8_t p = PriorityOf(r);
    if (p != r->priority) {
        r->priority = p;
        SlotAttributes(r);
    }
    r->shown = show ? 1 : 0;
    // With kD102 queued, the items of kD100 stay hidden even when it is shown. Its shown flag is
    // still set, so Turn counts it as done and moves past it.
    const bool suppressed = r->definition == kD100 && SwitchQueued();
    for (const PANEL_CHILD_ENTRY* i = r->definition; i->id; ++i) {
        if (r->value) Apply(i->id, r->value, "value");
        if (suppressed || !show) {
            // Hiding item 186 after a finished cycle puts the first text of the list back into the
            // panel.
            if (!suppressed && i->id == 186 && s->cycle_complete && s->texts) TextCommand(s->texts);
            Apply(i->id, kHidden, "hidden");
        } else {
            Apply(i->id, kVisible, "visible");
            Apply(i->id, StyleOf(i->id), nullptr);
        }
    }
}

// Priority 0 has two meanings: for items 100 and 102 it becomes 10, which goes with everything,
// while for the alert item 126 it stays 0, which Compatible refuses.
unsigned Effective(const Request* r) {
    if (r->priority == 0 && (r->definition->id == 100 || r->definition->id == 102)) return 10;
    return r->priority;
}

// The candidate must go with every priority already shown. With 4 and 7 shown, 2 is accepted
// because kMatrix[4][2] and kMatrix[7][2] are 1; another 4 is refused because kMatrix[4][4] is 0.
// An empty list accepts 1 to 10.
bool Compatible(const std::vector<unsigned>& shown, const Request* r) {
    const unsigned p = Effective(r);
    if (p == 10) return true;
    if (p == 0 || p > 10) return false;
    for (unsigned x : shown)
        if (x > 10 || !kMatrix[x][p]) return false;
    return true;
}

// Queue order decides, so an earlier request can keep out a later one. For kind 3 with 134 (4), 52
// (1) and 56 (4) queued, 134 and 52 are shown and 56 is passed over. Requests passed over are not
// hidden here.
void ShowKind(std::uint16_t kind, bool show) {
    std::vector<unsigned> shown;
    for (Request* r = S()->head; r; r = r->next) {
        if (r->kind != kind || !Compatible(shown, r)) continue;
        ShowHide(r, show);
        shown.push_back(Effective(r));
    }
}

// Hides the kind-2 requests and shows, group by group, those that go
// together.
void ShowKind2ByGroup() {
    for (Request* r = S()->head; r; r = r->next) {
        r->picked = 0;
        if (r->kind == 2) ShowHide(r, false);
    }
    std::vector<unsigned> shown;
    for (;;) {
        // Takes the lowest group left; on a tie the one nearer the front wins. With 186a (group 1,
        // priority 4), 105 (5, 2), 112 (7, 2) and 190 (10, 7), it shows 186a and 105, refuses 112
        // because 2 does not go with 2, and shows 190.
        Request* pick = nullptr;
        for (Request* r = S()->head; r; r = r->next)
            if (r->kind == 2 && !r->picked && (!pick || r->group < pick->group)) pick = r;
        if (!pick) break;
        // Marked before the compatibility test, so a refused request is not picked again and the
        // loop ends.
        pick->picked = 1;
        if (!Compatible(shown, pick)) continue;
        ShowHide(pick, true);
        shown.push_back(Effective(pick));
    }
}

bool RotationQueued() { return Queued(kD186a) || Queued(kD186b); }

// One kind-2 turn; true when it showed a request.
bool Turn() {
    SoftIndAppl* s = S();
    std::vector<Request*> kind2;
    for (Request* r = s->head; r; r = r->next)
        if (r->kind == 2) kind2.push_back(r);
    if (kind2.empty()) {
        s->cycle_complete = 1;
        return false;
    }
    // The turn continues behind the last shown request in queue order; with none shown, last stays
    // -1 and the first request is the target.
    int last = -1;
    for (std::size_t i = 0; i < kind2.size(); ++i)
        if (kind2[i]->shown) last = static_cast<int>(i);
    if (last + 1 >= static_cast<int>(kind2.size())) {
        s->cycle_complete = 1;
        return false;
    }
    Request* target = kind2[static_cast<std::size_t>(last + 1)];
    for (int i = 0; i <= last; ++i) {
        Request* r = kind2[static_cast<std::size_t>(i)];
        // Earlier requests that go with the target stay visible, so a turn can add to the display
        // instead of replacing it.
        if (r->shown && !Compatible({Effective(r)}, target)) ShowHide(r, false);
    }
    ShowHide(target, true);
    // Showing the final request also completes the cycle, so the result can be true with
    // cycle_complete set.
    if (target == kind2.back()) s->cycle_complete = 1;
    return true;
}

// With flag false it starts a new cycle and hides the queue, leaving the showing to a later
// Refresh. With flag true it keeps the cycle state and shows at once what the modes allow. A
// queued alert or, outside mode 3, an exclusive request ends it before anything is hidden.
void Rebuild(bool flag) {
    SoftIndAppl* s = S();
    if (!flag) s->cycle_complete = 0;
    if (Queued(kD126)) return;
    if (!s->mode3) {
        for (const PANEL_CHILD_ENTRY* d : kExclusive) {
            if (Request* r = QueuedRequest(d)) {
                ShowHide(r, true);
                return;
            }
        }
    }
    for (const std::uint16_t c : kClearCommands) Command(c);
    for (Request* r = s->head; r; r = r->next) ShowHide(r, false);
    if (!flag) return;
    if (s->mode1 && !s->mode3) ShowKind(1, true);
    if (s->mode3) ShowKind(3, true);
    if (s->mode2 || s->mode4) ShowKind2ByGroup();
}

// Mode 3 shows directly. The other modes go through the panel: command 166 comes back as
// notification 164, which sends SOFTIND_SHOW.
void Refresh() {
    if (!AnyMode()) return;
    if (S()->mode3) {
        ooc_send0(S(), SOFTIND_SHOW);
    } else {
        Command(166);
        Command(180);
    }
}

// After the last turn the turn-by-turn display gives way to the fixed arrangement by group;
// commands 177 and 180 follow just when one of the two item 186 definitions is queued.
void CycleDone() {
    ShowKind2ByGroup();
    if (RotationQueued()) {
        Command(177);
        Command(180);
    }
}

// Each turn that leaves the cycle open sends command 168, which the panel returns as notification
// 165 and so calls this again. With two requests, Show displays the first, and the next call shows
// the second and goes on to CycleDone.
void NextTurn() {
    SoftIndAppl* s = S();
    if (!(s->mode2 || s->mode4)) return;
    if (s->cycle_complete) {
        CycleDone();
        return;
    }
    // Turn returns false just after setting cycle_complete, so one of the two tests returns in the
    // first pass.
    for (;;) {
        const bool showed = Turn();
        if (s->cycle_complete) {
            CycleDone();
            return;
        }
        if (showed) {
            Command(168);
            return;
        }
    }
}

// Precedence is the alert, then an exclusive request unless mode 3 is on, then what the modes
// select.
void Show() {
    SoftIndAppl* s = S();
    if (Request* alert = QueuedRequest(kD126)) {
        ShowHide(alert, true);
        return;
    }
    if (!s->mode3) {
        for (const PANEL_CHILD_ENTRY* d : kExclusive) {
            if (Request* r = QueuedRequest(d)) {
                ShowHide(r, true);
                return;
            }
        }
    }
    if (s->mode1 && !s->mode3) ShowKind(1, true);
    if (s->mode3) ShowKind(3, true);
    // A false Turn has completed the cycle, so NextTurn goes straight to CycleDone. If Turn showed
    // the final request, command 168 is still sent and CycleDone follows with notification 165.
    if ((s->mode2 || s->mode4) && !s->cycle_complete) {
        if (Turn())
            Command(168);
        else
            NextTurn();
    }
}

// Sends one text per call and wraps at the 0. After notification 178 sets the list {7, 9, 0}, the
// calls send 7 and 9 with command 170, then 7 again with 172, which marks the restart. An empty
// list sends nothing.
void NextText() {
    SoftIndAppl* s = S();
    if (!AnyMode() || !s->texts) return;
    if (!s->current || *s->current == 0) {
        s->current = s->texts;
        if (*s->current == 0) return;
        TextCommand(s->current++);
        Command(172);
        return;
    }
    TextCommand(s->current++);
    Command(170);
}

// ---- Queue ----

void Insert(Request* n) {
    SoftIndAppl* s = S();
    Request** link = &s->head;
    // Kind 2 is sorted by rising priority, a newcomer going behind its equals: adding 2 to 0, 2, 7
    // gives 0, 2, 2, 7.
    if (n->kind == 2) {
        while (*link && (*link)->kind == 2 && (*link)->priority <= n->priority) link = &(*link)->next;
        // Kind-2 requests stay at the front.
        if (*link && (*link)->kind != 2) {
            Request** first_other = &s->head;
            while (*first_other && (*first_other)->kind == 2) first_other = &(*first_other)->next;
            link = first_other;
        }
    } else {
        // Other kinds are sorted by group within their kind: 5 added to groups 1, 4, 7 goes
        // between 4 and 7. The first request of a kind goes to the end of the queue, which keeps
        // kind 2 in front.
        Request** after = nullptr;
        Request** first_of_kind = nullptr;
        for (Request** l = &s->head; *l; l = &(*l)->next) {
            if ((*l)->kind != n->kind) continue;
            if (!first_of_kind) first_of_kind = l;
            if ((*l)->group <= n->group) after = &(*l)->next;
        }
        if (after)
            link = after;
        else if (first_of_kind)
            link = first_of_kind;
        else
            while (*link) link = &(*link)->next;
    }
    n->next = *link;
    *link = n;
}

// Updates priorities and slots but does not sort the queue again.
void RecomputeKind2() {
    for (Request* r = S()->head; r; r = r->next) {
        if (r->kind != 2) continue;
        const std::uint8_t p = PriorityOf(r);
        if (p == r->priority) continue;
        r->priority = p;
        SlotAttributes(r);
    }
}

// Both definition and owner must match, so another owner can neither change nor remove the
// request.
Request* OwnersRequest(void* owner, const PANEL_CHILD_ENTRY* d) {
    for (Request* r = S()->head; r; r = r->next)
        if (r->definition == d && uisvc::owner_same(r->owner, owner)) return r;
    return nullptr;
}

void SetValue(void* owner, const PANEL_CHILD_ENTRY* d, const AttrWord* value) {
    Request* r = OwnersRequest(owner, d);
    if (!r) return;
    r->value = value;
    // A null value clears the stored list but sends nothing to the items.
    if (!value) return;
    for (const PANEL_CHILD_ENTRY* i = d; i->id; ++i) Apply(i->id, value, "value");
}

void Add(void* owner, const PANEL_CHILD_ENTRY* d, const AttrWord* value) {
    SoftIndAppl* s = S();
    // A definition is queued at most once. A second add from the same owner becomes a change of
    // value; one from another owner has no effect.
    if (Queued(d)) {
        SetValue(owner, d, value);
        return;
    }
    auto* r = static_cast<Request*>(os_block_alloc(sizeof(Request)));
    if (!r) return;
    const DefinitionRow* row = RowOf(d);
    *r = Request{uisvc::owner_take(owner), value, d, static_cast<std::uint16_t>(row ? row->kind : 0),
                 static_cast<std::uint8_t>(row ? row->group : 0), 0, 0, 0, 0, nullptr};
    // Needed before Insert, which sorts kind 2 by priority.
    r->priority = PriorityOf(r);
    Insert(r);
    // The items must be children of the panel before SlotAttributes addresses them by id.
    for (const PANEL_CHILD_ENTRY* i = d; i->id; ++i) {
        g_log.add("add " + std::to_string(i->id));
        ItemEvent(PANEL_ADD_CHILD, 0, ooc_ptr(i));
    }
    SlotAttributes(r);
    // A queued kD102 switches PriorityOf to the second priority, so requests already waiting are
    // recomputed.
    if (d == kD102) RecomputeKind2();
    s->cycle_complete = 0;
    ooc_send0(s, SOFTIND_REFRESH);
}

void Remove(void* owner, const PANEL_CHILD_ENTRY* d) {
    Request* r = OwnersRequest(owner, d);
    if (!r) return;
    for (const PANEL_CHILD_ENTRY* i = d; i->id; ++i) {
        g_log.add("remove " + std::to_string(i->id));
        ItemEvent(PANEL_REMOVE_CHILD, i->id, 0);
    }
    // Unlinked before the memory is released and before the rebuild, which walks the queue again.
    for (Request** l = &S()->head; *l; l = &(*l)->next)
        if (*l == r) {
            *l = r->next;
            break;
        }
    uisvc::owner_release(r->owner);
    os_block_dealloc(r);
    ooc_send1(S(), SOFTIND_REBUILD, 1);
}

// The first set flag in the order 21, 22, 23, 25, 24 decides, so 25 together with 24 gives mode 0.
// Flag 24 alone gives mode 3 while calls exist and mode 4 otherwise.
void ScreenMode(const uisvc::ScreenState& st) {
    SoftIndAppl* s = S();
    int mode = 0;
    if (st.flag(21))
        mode = 1;
    else if (st.flag(22))
        mode = 2;
    else if (st.flag(23))
        mode = 3;
    else if (st.flag(25))
        mode = 0;
    else if (st.flag(24))
        mode = s->call_state ? 3 : 4;
    if (mode != 0)
        for (Request* r = s->head; r; r = r->next) r->priority = PriorityOf(r);
    switch (mode) {
        case 3:
            // A repeated screen state with the same mode returns here, so it does not restart the
            // display.
            if (s->mode3) return;
            g_log.add("mode 3");
            s->mode2 = s->mode4 = 0;
            s->mode3 = 1;
            Rebuild(false);
            Refresh();
            break;
        case 2: {
            if (s->mode2) return;
            g_log.add("mode 2");
            // Modes 2 and 4 both show the kind-2 requests, so a change between them skips the
            // rebuild and the running cycle carries on.
            const bool was4 = s->mode4;
            s->mode3 = s->mode4 = 0;
            s->mode2 = 1;
            if (!was4) Rebuild(false);
            Refresh();
            break;
        }
        case 4: {
            if (s->mode4) return;
            g_log.add("mode 4");
            const bool was2 = s->mode2;
            s->mode2 = s->mode3 = 0;
            s->mode4 = 1;
            if (!was2) Rebuild(false);
            Refresh();
            break;
        }
        case 1:
            if (s->mode1) return;
            g_log.add("mode 1");
            s->mode2 = s->mode3 = s->mode4 = 0;
            s->mode1 = 1;
            Rebuild(false);
            Refresh();
            break;
        default:
            s->mode2 = s->mode3 = s->mode4 = 0;
            Rebuild(false);
            break;
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The class pointer is saved across the memset because the object still needs it for its
    // events.
    const OocClass* cls = g_app.base.base.cls;
    std::memset(&g_app, 0, sizeof g_app);
    g_app.base.base.cls = cls;
    ooc_send_super(&SoftIndAppl_Class, o, id, a1, a2, a3);
    uisvc::register_service(o, static_cast<std::uint16_t>(a2), kSubscriptions);
    g_created = true;
    return ooc_ptr(o);
}

// Releases the owners and the memory but sends the panel nothing.
void FreeAll() {
    while (Request* r = S()->head) {
        S()->head = r->next;
        uisvc::owner_release(r->owner);
        os_block_dealloc(r);
    }
}

// Brings the service to its starting state with an empty queue and mode 1, then asks for the
// panel. Its handle arrives later through SOFTIND_PANEL_OPENED.
OocWord Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    SoftIndAppl* s = S();
    FreeAll();
    s->mode2 = s->mode3 = s->mode4 = 0;
    s->mode1 = 1;
    s->cycle_complete = 0;
    s->texts = s->current = nullptr;
    s->reserved = 0;
    ooc_send0(o, SOFTIND_OPEN_PANEL);
    return 0;
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    FreeAll();
    // Lets SoftIndAppl_create build the object again and makes SoftIndAppl_object return null.
    g_created = false;
    return ooc_send_super(&SoftIndAppl_Class, o, id, a1, a2, a3);
}

OocWord EvAdd(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    Add(reinterpret_cast<void*>(a1), reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2),
        reinterpret_cast<const AttrWord*>(a3));
    return 0;
}
OocWord EvSetValue(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    SetValue(reinterpret_cast<void*>(a1), reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2),
             reinterpret_cast<const AttrWord*>(a3));
    return 0;
}
OocWord EvRemove(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Remove(reinterpret_cast<void*>(a1), reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2));
    return 0;
}
OocWord EvRebuild(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Rebuild(a1 != 0);
    return 0;
}
OocWord EvRefresh(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    Refresh();
    return 0;
}
OocWord EvShow(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    Show();
    return 0;
}
OocWord EvNextTurn(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    NextTurn();
    return 0;
}
OocWord EvNextText(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    NextText();
    return 0;
}
OocWord EvOpenPanel(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // The service names itself as the panel's owner, so the panel's answers reach it in MessageIn.
    uisvc::send_event(o, kParentSlot, PANEL_OPEN_CHILD, ooc_ptr(o), ooc_ptr(&soft_ind_panel), 0);
    return 0;
}
OocWord EvPanelOpened(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    S()->handle = static_cast<std::uint32_t>(a1);
    g_log.add("zone");
    uisvc::send_event(S(), S()->handle, PANEL_SET_ZONE, SOFTIND_ZONE, 0, 0);
    return 0;
}
// These notifications drive the display: 164 starts a pass, 165 takes the next turn, 174 and 175
// advance the text.
OocWord EvNotified(void* o, std::uint16_t, OocWord a1, OocWord, OocWord a3) {
    switch (a1 & 0xFFFF) {
        case 164: ooc_send0(o, SOFTIND_SHOW); break;
        case 165: ooc_send0(o, SOFTIND_NEXT_TURN); break;
        case 174:
        case 175: ooc_send0(o, SOFTIND_NEXT_TEXT); break;
        case 178:
            if (S()->handle) {
                g_log.add("command 179");
                uisvc::send_command(S(), S()->handle, 179, 0x3004, 0);
            }
            // Both pointers are set together, so the new list starts at its first text at once. A
            // null list makes NextText return without sending.
            S()->texts = S()->current = reinterpret_cast<const std::uint16_t*>(a3);
            ooc_send0(o, SOFTIND_NEXT_TEXT);
            break;
        default: break;
    }
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* payload = reinterpret_cast<std::uint8_t*>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    // The bytes available in the payload bound the reads below; a message that is too short is
    // dropped and freed.
    const std::uint32_t length = kmf_payload_available(payload);
    void* sender = reinterpret_cast<void*>(a1);
    const bool here = uisvc::from_this_device(sender);
    switch (key) {
        case 0x0E51: {
            PANEL_MSG_SERVICE m;
            if (!uisvc::read_request(payload, length, &m) || !m.a1) break;
            const std::uint16_t event = ps_get16(m.code);
            // Just these three events may be started by a request; the sender becomes the owner,
            // m.a1 is the definition and m.a2 the value.
            if (event == SOFTIND_ADD || event == SOFTIND_SET_VALUE || event == SOFTIND_REMOVE)
                ooc_send(o, event, a1, m.a1, m.a2);
            break;
        }
        case 0x0E22:
            if (here && length >= sizeof(PANEL_MSG_HANDLE)) ooc_send1(o, SOFTIND_PANEL_OPENED, ps_get32(payload + 4));
            break;
        case 0x0E2A:
            if (here && length >= sizeof(PANEL_MSG_NOTIFY)) {
                PANEL_MSG_NOTIFY m;
                std::memcpy(&m, payload, sizeof m);
                ooc_send(o, SOFTIND_NOTIFIED, ps_get16(m.code), ps_get32(m.handle), m.a1);
            }
            break;
        case 0x0E2B: break;
        case 0x0103:
        case 0x0104:
        case 0x0105:
        // A call event prompts a request for the call list; the answer, 0x0121, updates
        // call_state. The mode itself changes with the next screen state.
        case 0x0109: uisvc::send_to_resource(o, 0x01, {0, 0x20}); break;
        case 0x0121: {
            uisvc::CallList list;
            if (uisvc::read_call_list(payload, length, &list)) {
                S()->call_state = list.count;
                g_log.add("call " + std::to_string(list.count));
            }
            break;
        }
        case 0x0E2F: break;
        case 0x0E54: {
            uisvc::ScreenState st;
            if (uisvc::read_screen_state(payload, length, &st)) ScreenMode(st);
            break;
        }
        // The base class gets the payload along with the message, so this path must not reach the
        // free below.
        default: return ooc_send_super(&SoftIndAppl_Class, o, id, a1, a2, a3);
    }
    CM_KMFMes_Free(payload);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},       {OOC_FINALIZE, Finalize},        {CL_START, Start},
    {SOFTIND_ADD, EvAdd},             {SOFTIND_REFRESH, EvRefresh},    {SOFTIND_SHOW, EvShow},
    {SOFTIND_NEXT_TURN, EvNextTurn},  {SOFTIND_REMOVE, EvRemove},      {SOFTIND_REBUILD, EvRebuild},
    {SOFTIND_SET_VALUE, EvSetValue},  {CL_MESSAGE_IN, MessageIn},      {SOFTIND_NOTIFIED, EvNotified},
    {SOFTIND_OPEN_PANEL, EvOpenPanel}, {SOFTIND_PANEL_OPENED, EvPanelOpened}, {SOFTIND_NEXT_TEXT, EvNextText},
    {0, nullptr},
};

}  // namespace

// The 15 is the number of handlers in kEvents without the closing null row and must follow when
// one is added.
const OocClass SoftIndAppl_Class = {&SoftIndAppl_Class, &PanelApp_Class, kEvents, 15, sizeof(SoftIndAppl),
                                    "SoftIndAppl"};

// The panel starts without children; Add and Remove change its items while it is open.
const PANEL_DEFINITION soft_ind_panel = {nullptr, kPanelMap, kSoftIndLayout};

// Looks at the first item of a definition, so 182 is found but its second item 60 is not. Group 0
// takes the first match: 186 gives kD186a, and group 11 is needed for kD186b.
const PANEL_CHILD_ENTRY* soft_ind_definition(std::uint16_t first_item, std::uint8_t group) {
    for (const DefinitionRow& r : kTable)
        if (r.definition->id == first_item && (group == 0 || r.group == group)) return r.definition;
    return nullptr;
}

// Reads the table directly, without the special handling of 0 in Compatible: shown 10 with
// candidate 0 is true here.
bool soft_ind_compatible(unsigned shown, unsigned candidate) {
    return shown <= 10 && candidate <= 10 && kMatrix[shown][candidate] != 0;
}

// The object lives in static storage, so a second call while it exists does nothing.
void SoftIndAppl_create(std::uint16_t object) {
    if (g_created) return;
    ooc_new(&SoftIndAppl_Class, &g_app, object, 0);
}

void* SoftIndAppl_object() { return g_created ? &g_app : nullptr; }

std::vector<std::string> SoftIndAppl_log() { return g_log.lines(); }
void SoftIndAppl_log_clear() { g_log.clear(); }
void SoftIndAppl_log_hook_set(void (*hook)()) { g_log.hook_set(hook); }
// A copy in queue order, naming each request by its first item.
std::vector<SoftIndQueued> SoftIndAppl_queue() {
    std::vector<SoftIndQueued> out;
    for (Request* r = g_app.head; r; r = r->next) out.push_back({r->definition->id, r->priority, r->shown});
    return out;
}
std::uint8_t SoftIndAppl_modes() {
    // One bit per mode, mode1 lowest: mode1 with mode3 gives 1 + 4 = 5.
    return static_cast<std::uint8_t>(g_app.mode1 | g_app.mode2 << 1 | g_app.mode3 << 2 | g_app.mode4 << 3);
}
std::uint8_t SoftIndAppl_call_state() { return g_app.call_state; }
std::uint32_t SoftIndAppl_handle() { return g_app.handle; }
