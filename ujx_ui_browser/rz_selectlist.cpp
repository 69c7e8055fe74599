// The select list: a select box's options on a list panel, a level per open
// option group.
#include "rz_selectlist.h"

#include <array>
#include <cstring>

#include "cm_commgr.h"
#include "os_mem.h"
#include "panel.h"
#include "pnl_list.h"
#include "wgt_anim.h"
#include "wgt_label.h"
#include "wgt_phonenum.h"
#include "wgt_pixmap.h"
#include "wgt_scrollbar.h"
#include "rz_widgetif.h"
#include "rzx_mem_ujx.h"
#include "text.h"
#include "ui_types.h"
#include "zn.h"

// Turns a select box's flat element stream into a stack of list levels and lets the user walk,
// choose or toggle its options on a panel. Show builds the first level and opens the panel; the
// list then asks for items, and Notified answers by sending an items record and delivering the
// texts and marks one by one. Commands run from the select list through the panel map to the items
// widget, and the list's requests and focus moves come back as notifications. The levels, the
// highlighted position and the single entry record are shared by these steps, so an item must be
// reported done before the next is sent. Choices go to the owner as answers, and a final close
// frees the stream and the levels.
extern const WidgetClass SelectListItems_Class;

namespace {

constexpr std::uint16_t kLoseFocus = 0x421C;
constexpr std::uint16_t kBrowserApplication = 0x56;
constexpr std::uint16_t kTextAttr = 0x3004;
// Can never be a real stream index: SelectListStream_Add stops at 0xFFFF elements, so the highest
// index is 0xFFFE.
constexpr RZ_Uint16 kLevelEnd = 0xFFFF;
constexpr RZ_Word kIcon = 32203;

// Panel commands and notifications of the list panel.
enum : std::uint16_t {
    kCmdSetTitle = 144, kCmdItems = 147, kCmdHighlight = 149, kCmdSetItem = 151, kCmdSoftKey = 159,
    kCmdFocus = 180, kCmdCount = 181,
};
enum : std::uint16_t {
    kNtfWantItems = 70, kNtfDeliver = 71, kNtfBack = 143, kNtfSelect = 145, kNtfMoved = 146, kNtfConsumed = 148,
    kNtfFullText = 179,
};
// Item icon commands.
enum : RZ_Word {
    kIconSelected = 144, kIconNotSelected = 145, kIconGroup = 146, kIconChosen = 147, kIconNotChosen = 148,
};
// Value of the kNtfConsumed argument that reports an items record as taken; any other value there
// is treated as the end of an item delivery.
constexpr OocWord kItemsConsumed = 0x7290;

const RZ_Ucs2 kEmptyOption[] = {'.', '.', '.', 0};

SelectList g_list;
bool g_created = false;

SelectList* L(void* o) { return static_cast<SelectList*>(o); }

// ---- UI data: the panels of single and multiple choice, the title label ----
//
// The panel: the title in the strip at the top, a windowed list of item
// panels (a mark and a text each), its scroll bar and the two soft keys.
// Commands 144 (title), 149 (list attributes), 159 (left soft key), 180 and
// 181 (scroll bar) go to their widgets; 147 (items) and 151 (set item) go to
// the items widget, which makes the list's items and fills them. The list's
// requests (70), takings (71) and finished operations (148) reach the
// select list as notifications; its focus moves reach it through the items widget as
// 146 with the position (the list index + 1, the head line being 0).

constexpr std::uint16_t kListLayout = 0x1D6;
constexpr std::uint16_t kChildTitle = 1, kChildList = 2, kChildBar = 3, kChildLeft = 4, kChildRight = 5,
                        kChildItems = 6;
constexpr std::uint16_t kTitleZone = 0x01, kListZone = 30, kBarZone = 33, kLeftZone = 21, kRightZone = 25;
constexpr std::uint16_t kTextBack = 2731, kTextSelect = 2776;
constexpr std::uint16_t kShownFlag = 0xC012;
constexpr std::uint16_t kItemSet = 0x7F21;      // to an item panel: (text, mark)
constexpr std::uint16_t kItemLayout = 20, kItemMarkZone = 0x6A, kItemTextZone = 0x6B;
constexpr std::uint32_t kAB = PA_FROM_A | PA_FROM_B;
constexpr std::uint32_t kSwap = 0x100;          // the action's first two arguments exchanged

// The command carries a child entry and an attribute record, but just the second argument, the
// record, is passed on to the label, moved to the first place by the swap.
const PanelActionWord kToTitle[] = {
    pa_head(kChildTitle, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE | PA_FROM_B | kSwap), 0};
const PanelActionWord kToList[] = {pa_head(kChildList, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | kAB), 0, 0};
// The command brings the text alone, as its first argument. The action puts it before the constant
// kTextAttr, and the swap turns the pair into (attribute, value), the order WGT_SET_ATTRIBUTE is
// given elsewhere here.
const PanelActionWord kToLeft[] = {pa_head(kChildLeft, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | kSwap), 0,
                                   kTextAttr};
// Passes both arguments on unchanged under the event given, which for the commands is the same
// number the map received; ItemsCommand can therefore switch on the panel's own command numbers.
#define TO_ITEMS(name, event) \
    const PanelActionWord name[] = {pa_head(kChildItems, event, PA_LAST | PA_TWO | kAB), 0, 0};
TO_ITEMS(kItemsCmd, kCmdItems)
TO_ITEMS(kSetItemCmd, kCmdSetItem)
TO_ITEMS(kFocusCmd, kCmdFocus)
TO_ITEMS(kCountCmd, kCmdCount)
TO_ITEMS(kListFocus, LIST_CODE_FOCUS)
#undef TO_ITEMS
#define NOTIFY(name, code) \
    const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_TWO | kAB), 0, 0};
NOTIFY(kWant, kNtfWantItems)
NOTIFY(kTaken, kNtfDeliver)
NOTIFY(kDone, kNtfConsumed)
NOTIFY(kBack, kNtfBack)
NOTIFY(kSelect, kNtfSelect)
NOTIFY(kFullText, kNtfFullText)
#undef NOTIFY
const PanelActionWord kUp[] = {pa_head(kChildList, PM_PS_LIST_MOVE, PA_LAST | PA_ONE), static_cast<OocWord>(-1)};
const PanelActionWord kDown[] = {pa_head(kChildList, PM_PS_LIST_MOVE, PA_LAST | PA_ONE), 1};

// The middle column names the source of a row's code: a panel command, a child by its id, or an
// input event. PANEL_MAP_LAST sits on the last real row, so a new row has to go above that one or
// the mark has to move with it.
const PANEL_MAP_ENTRY kMap[] = {
    {kCmdSetTitle, UI_KIND_COMMAND, kToTitle},
    {kCmdItems, UI_KIND_COMMAND, kItemsCmd},
    {kCmdHighlight, UI_KIND_COMMAND, kToList},
    {kCmdSetItem, UI_KIND_COMMAND, kSetItemCmd},
    {kCmdSoftKey, UI_KIND_COMMAND, kToLeft},
    {kCmdFocus, UI_KIND_COMMAND, kFocusCmd},
    {kCmdCount, UI_KIND_COMMAND, kCountCmd},
    {LIST_CODE_NEED, kChildList, kWant},
    {LIST_CODE_TAKEN, kChildList, kTaken},
    {LIST_CODE_DONE, kChildList, kDone},
    {LIST_CODE_FOCUS, kChildList, kListFocus},
    {0xE007 | UI_KEY_PRESS, UI_KIND_EVENT, kUp},
    {0xE008 | UI_KEY_PRESS, UI_KIND_EVENT, kDown},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kSelect},
    // The phone's select key chooses as the soft key does, as in the
    // phone's other lists.
    {0xE005 | UI_KEY_PRESS, UI_KIND_EVENT, kSelect},
    {0xE009 | UI_KEY_PRESS, UI_KIND_EVENT, kSelect},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {'#' | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kFullText},
    {0, 0, nullptr},
};

const RZ_Ucs2 kNoText[] = {0};
// The title in the small font of the strip, centred.
const FontSpec kTitleFont = {"velto_9", "light"};
// The leading number counts the words of the record, itself included: two long attributes of two
// words each and a short one of one word give 1 + 4 + 1 = 6. It has to be changed along with the
// attributes.
const AttrWord kTitleAttrs[] = {6, attr_long(kTextAttr), ooc_ptr(kNoText), attr_long(ATTR_TEXT_FONTSPEC),
                                ooc_ptr(&kTitleFont), attr_short(ATTR_TEXT_ALIGN, 4)};
const AttrWord kListAttrs[] = {6, attr_short(LIST_ATTR_SCROLL_MODE, 1), attr_short(LIST_ATTR_WINDOWED, 1),
                               attr_short(LIST_ATTR_HIGHLIGHT, 1), attr_long(LIST_ATTR_LAST_INDEX),
                               static_cast<AttrWord>(-1)};
const AttrWord kBarAttrs[] = {2, attr_short(kShownFlag, 0)};
// The records are static because kChildren keeps pointers to them for as long as the panel tables
// live. A text other than kTextSelect gets the record of the right key.
const AttrWord* KeyAttrs(std::uint16_t text) {
    static const AttrWord left[] = {3, attr_long(kTextAttr), ooc_ptr(TEXT_ID(kTextSelect))};
    static const AttrWord right[] = {3, attr_long(kTextAttr), ooc_ptr(TEXT_ID(kTextBack))};
    return text == kTextSelect ? left : right;
}
const PANEL_DEFINITION kListRows = {nullptr, nullptr, 222};

// An item: its mark (a picture set with the text) and its text.
const PanelActionWord kItemFill[] = {
    pa_head(2, WGT_SET_ATTRIBUTE, PA_TWO | PA_FROM_A | kSwap), 0, kTextAttr,
    pa_head(1, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_B), ATTR_ANIM_STATIC, 0,
};
// One kItemSet event fills a whole item: its first argument becomes the text of child 2 and its
// second the static picture of child 1.
const PANEL_MAP_ENTRY kItemMap[] = {{kItemSet, UI_KIND_EVENT | PANEL_MAP_LAST, kItemFill}, {0, 0, nullptr}};
const AttrWord kItemTextAttrs[] = {5, attr_long(kTextAttr), ooc_ptr(kNoText), attr_short(0xC008, 0),
                                   attr_short(0xC010, 1), attr_short(ATTR_TEXT_ALIGN, 1)};
// The mark drawn in the widget's own mode, so that it follows the item's highlight.
const AttrWord kItemMarkAttrs[] = {2, attr_short(ATTR_PIX_KEEP_MODE, 1)};
const PANEL_CHILD_ENTRY kItemChildren[] = {
    {1, 0, &AnimationWidget_Class.base, kItemMarkZone, 0, kItemMarkAttrs, nullptr, 0},
    {2, 0, &LabelWidget_Class.base, kItemTextZone | PANEL_ZONE_LAST, 0, kItemTextAttrs, nullptr, 0},
};
const PANEL_DEFINITION kItemSetDefinition = {kItemChildren, kItemMap, kItemLayout};
// The one template behind the list's items. It holds no text or mark of its own, so a new item
// stays blank until its kItemSet event arrives.
const PANEL_CHILD_ENTRY kItem = {1, 0, &Panel_Class.base, 0, 0, nullptr, &kItemSetDefinition, 0};

// The marks: 8 x 8 drawings two pixels inside the 13 x 12 zone, one-bit
// vertical (bit y % 8 of byte (y / 8) * 13 + x); the whole zone is drawn, so
// that a highlighted item shows its mark inverted on the highlight.
constexpr int kMarkWidth = 13, kMarkHeight = 12, kMarkMargin = 2;
using Mark = std::array<std::uint8_t, 2 * kMarkWidth>;
// Evaluated at compile time into the column bytes the pixmaps point to. Twelve rows need two bytes
// per column, so the array has 2 * 13 bytes, and an 8 x 8 drawing moved by the margin reaches at
// most column and row 9, inside the zone.
constexpr Mark Draw(const char* const (&rows)[8]) {
    Mark m{};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (rows[y][x] == '#') {
                const int px = x + kMarkMargin, py = y + kMarkMargin;
                // The '#' at x 2, y 0 lands on px 4, py 2: byte 4, bit 2. The one at x 1, y 6
                // lands on px 3, py 8, which crosses into the second row of bytes: byte 13 + 3 =
                // 16, bit 0.
                std::uint8_t& column = m[(py / 8) * kMarkWidth + px];
                column = static_cast<std::uint8_t>(column | 1u << (py % 8));
            }
    return m;
}
constexpr Mark kChosenBits = Draw({"..####..", ".######.", "########", "########", "########", "########",
                                   ".######.", "..####.."});
constexpr Mark kNotChosenBits = Draw({"..####..", ".#....#.", "#......#", "#......#", "#......#", "#......#",
                                      ".#....#.", "..####.."});
constexpr Mark kSelectedBits = Draw({"########", "#......#", "#.....##", "##...#.#", "#.#.#..#", "#..#...#",
                                     "#......#", "########"});
constexpr Mark kNotSelectedBits = Draw({"########", "#......#", "#......#", "#......#", "#......#", "#......#",
                                        "#......#", "########"});
constexpr Mark kGroupBits = Draw({"..#.....", "..##....", "..###...", "..####..", "..####..", "..###...",
                                  "..##....", "..#....."});
const ANIM_STATIC_PIXMAP kChosen = {kChosenBits.data(), 0, kMarkWidth, kMarkHeight};
const ANIM_STATIC_PIXMAP kNotChosen = {kNotChosenBits.data(), 0, kMarkWidth, kMarkHeight};
const ANIM_STATIC_PIXMAP kSelected = {kSelectedBits.data(), 0, kMarkWidth, kMarkHeight};
const ANIM_STATIC_PIXMAP kNotSelected = {kNotSelectedBits.data(), 0, kMarkWidth, kMarkHeight};
const ANIM_STATIC_PIXMAP kGroup = {kGroupBits.data(), 0, kMarkWidth, kMarkHeight};

// Maps the icon command that SetEntry puts in the entry record to a drawing. An unknown command
// gives null, which ItemsCommand passes on as the mark, so a new icon command needs a case here
// too.
const ANIM_STATIC_PIXMAP* MarkOf(RZ_Word icon) {
    switch (icon) {
        case kIconSelected: return &kSelected;
        case kIconNotSelected: return &kNotSelected;
        case kIconGroup: return &kGroup;
        case kIconChosen: return &kChosen;
        case kIconNotChosen: return &kNotChosen;
        default: return nullptr;
    }
}

// ---- The items widget ----
//
// An invisible child of the panel between the select list and its list:
// command 147 (first, items {count, values}) makes that many item panels
// at the list from `first`; command 151 (position, entry {text, icon
// command, icon}) fills the item of that position with its text and mark
// (the list reports it done even when it holds no such item, so that the
// next delivery follows); 180 and 181 set the scroll bar's position and
// range, shown when the list is longer than its page; the list's focus
// moves go to the select list as 146 with the position.

struct SelectListItems {
    // Has to stay the first member: the class derives from CoreWidget_Class, and the inherited
    // events work on the same object pointer as a CoreWidget. The widget keeps no state of its own
    // and looks its siblings up at each command.
    CoreWidget core;
};

// The widget sits directly in the panel, so its parent is the panel itself; ChildOf uses this to
// reach the list and the scroll bar, which are its siblings.
Panel* ParentOf(void* o) { return static_cast<Panel*>(static_cast<SelectListItems*>(o)->core.parent); }
void* ChildOf(void* o, std::uint16_t id) {
    Panel* p = ParentOf(o);
    return p ? panel_child_by_id(p, id) : nullptr;
}

OocWord ItemsConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    const auto* e = ooc_as<const PANEL_CHILD_ENTRY>(a2);
    // PANEL_ZONE_LAST marks the end of the children table and is no part of a zone number, so it
    // is masked off. For the row in kChildren this leaves zone 0.
    ooc_send_super(&SelectListItems_Class.base, o, OOC_CONSTRUCT, e->zone & ~PANEL_ZONE_LAST, e->id,
                   ooc_ptr(e->attributes));
    return ooc_ptr(o);
}

// Returns 1 for a code it knows, even when the list or the bar is absent and nothing was done, and
// 0 for other codes.
OocWord ItemsCommand(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    void* list = ChildOf(o, kChildList);
    switch (id) {
        case kCmdItems: {
            const auto* values = ooc_as<const RZ_Word>(a2);
            // The first word of the record is the number of items and the rest their values. The
            // count alone is used here, since the items are made from the same template and get
            // their contents later through kCmdSetItem.
            const std::uint32_t count = values ? static_cast<std::uint32_t>(values[0]) : 0;
            if (!list || count == 0) break;
            auto** items = static_cast<const PANEL_CHILD_ENTRY**>(os_block_alloc(count * sizeof(void*)));
            if (!items) break;
            for (std::uint32_t k = 0; k < count; ++k) items[k] = &kItem;
            const LIST_ITEMS_REC rec{static_cast<std::int32_t>(a1), count, items};
            ooc_send1(list, PM_PS_LIST_SETITEMS, ooc_ptr(&rec));
            // The pointer table is freed as soon as the send returns, and the record itself lies
            // on the stack, so this relies on the list having read both during the call.
            os_block_dealloc(items);
            break;
        }
        case kCmdSetItem: {
            const auto* entry = ooc_as<const RZ_Word>(a2);
            if (!list || !entry) break;
            const LIST_ITEM_EVENT e{kItemSet, entry[0], ooc_ptr(MarkOf(entry[1])), 0};
            // Positions count the head line as 0 while the list counts its own items from 0, so
            // position 3 is list index 2. The signed cast makes position 0 index -1, for which the
            // list holds no item, rather than a large unsigned number.
            ooc_send2(list, PM_PS_LIST_ITEMEVENT, static_cast<OocWord>(static_cast<std::intptr_t>(a1) - 1),
                      ooc_ptr(&e));
            break;
        }
        // The arguments are an attribute of the scroll bar and its value, passed on as they are. A
        // new count also decides whether the bar is shown.
        case kCmdFocus:
        case kCmdCount: {
            void* bar = ChildOf(o, kChildBar);
            if (!bar) break;
            ooc_send2(bar, WGT_SET_ATTRIBUTE, a1, a2);
            if (id == kCmdCount) {
                const auto* l = static_cast<const ListPanel*>(list);
                // Strictly greater: with 4 visible rows a list of 4 leaves the bar hidden and a
                // list of 5 shows it. Without a list the bar is hidden.
                const bool longer = l && static_cast<std::int32_t>(a2) > l->visible;
                ooc_send2(bar, WGT_SET_ATTRIBUTE, kShownFlag, longer ? 1 : 0);
            }
            break;
        }
        case LIST_CODE_FOCUS: {
            // The list index is read as signed, so that a negative one, which stands for no item,
            // is dropped instead of being reported as a position. Index 2 is reported as position
            // 3.
            const auto focus = static_cast<std::int32_t>(static_cast<std::intptr_t>(a2));
            if (focus >= 0) panel_notify_owner(ParentOf(o), kNtfMoved, 0, static_cast<OocWord>(focus + 1), 0);
            break;
        }
        default: return 0;
    }
    return 1;
}

const OocEvent kItemsEvents[] = {
    {OOC_CONSTRUCT, ItemsConstruct}, {kCmdItems, ItemsCommand},        {kCmdSetItem, ItemsCommand},
    {kCmdFocus, ItemsCommand},       {kCmdCount, ItemsCommand},        {LIST_CODE_FOCUS, ItemsCommand},
    {0, nullptr},
};

const PANEL_CHILD_ENTRY kChildren[] = {
    {kChildTitle, 0, &LabelWidget_Class.base, kTitleZone, 0, kTitleAttrs, nullptr, 0},
    {kChildList, 0, &ListPanel_Class.base, kListZone, 0, kListAttrs, &kListRows, 0},
    {kChildBar, 0, &ScrollbarWidget_Class.base, kBarZone, 0, kBarAttrs, nullptr, 0},
    {kChildLeft, 0, &ButtonWidget_Class.base, kLeftZone, 0, KeyAttrs(kTextSelect), nullptr, 0},
    {kChildRight, 0, &ButtonWidget_Class.base, kRightZone, 0, KeyAttrs(kTextBack), nullptr, 0},
    {kChildItems, 0, &SelectListItems_Class.base, PANEL_ZONE_LAST, 0, nullptr, nullptr, 0},
};
const PANEL_DEFINITION kSinglePanel = {kChildren, kMap, kListLayout};
// Built from the same tables as the single-choice panel. What differs between the two modes is
// decided at run time: the marks in SetEntry, the left key in SoftKey and the effect of selecting
// in Notified.
const PANEL_DEFINITION kMultiplePanel = {kChildren, kMap, kListLayout};
const PANEL_CHILD_ENTRY kTitleLabel = {kChildTitle, 0, &LabelWidget_Class.base, kTitleZone, 0, nullptr, nullptr, 0};

// The common range check for stream indexes. Without a stream, or with an index past its end, it
// gives null; kLevelEnd always falls in the second case, so the result of EntryAt can be passed in
// unchecked.
const SelectListElement* At(const SelectList* l, RZ_Uint16 index) {
    return l->stream && index < l->stream->count ? &l->stream->elements[index] : nullptr;
}

// The stream index after the entry at `index` with its closing code.
RZ_Uint16 StepOver(const SelectList* l, RZ_Uint16 index) {
    const SelectListStream* s = l->stream;
    if (!s) return 0;
    // Counts the groups and options opened inside the entry, so that their closing codes are not
    // taken for its own. With head 0, option 1, end 2, group 3, option 4, end 5, end 6, end 7,
    // stepping over 3 goes to depth 1 at 4, back to 0 at 5, and returns 7 from the end at 6.
    unsigned depth = 0;
    for (RZ_Uint32 k = index + 1u; k < s->count; ++k) {
        const RZ_Uint8 code = s->elements[k].code;
        if (code == SELECTLIST_END) {
            if (depth == 0) return static_cast<RZ_Uint16>(k + 1);
            --depth;
        } else if (code == SELECTLIST_GROUP || code == SELECTLIST_OPTION) {
            ++depth;
        }
    }
    // An entry that is never closed reaches to the end of the stream; the count returned makes the
    // callers' loops stop.
    return s->count;
}

// The entries directly inside the list head or group at `index`.
template <class F>
void ForEachEntry(const SelectList* l, RZ_Uint16 index, F f) {
    const SelectListStream* s = l->stream;
    if (!s || index >= s->count) return;
    for (RZ_Uint16 k = index + 1; k < s->count && s->elements[k].code != SELECTLIST_END;) {
        f(k, s->elements[k].code);
        const RZ_Uint16 next = StepOver(l, k);
        // Each step has to move forward; a result that does not would repeat the same entry
        // forever.
        if (next <= k) break;
        k = next;
    }
}

// Counts the head as well as the entries directly inside it, but not what nested groups hold. In a
// stream of head 0, option 1, end 2, group 3, option 4, end 5, end 6, end 7, the size at index 0
// is 3: the head, the option and the group.
RZ_Uint16 LevelSize(const SelectList* l, RZ_Uint16 index) {
    RZ_Uint16 n = 1;
    ForEachEntry(l, index, [&](RZ_Uint16, RZ_Uint8) { ++n; });
    return n;
}

bool PushLevel(SelectList* l, RZ_Uint16 index) {
    const SelectListElement* head = At(l, index);
    if (!head) return false;
    // The size and the nodes filled in below come from the same walk over an unchanged stream, so
    // the nodes fit exactly, with one more for the end mark.
    const RZ_Uint16 size = LevelSize(l, index);
    auto* level = static_cast<SelectListLevel*>(RZ_Mem_Malloc(sizeof(SelectListLevel)));
    auto* nodes = static_cast<SelectListNode*>(RZ_Mem_Malloc((size + 1u) * sizeof(SelectListNode)));
    // Neither allocation is linked in yet, so a failure releases whichever one succeeded and
    // leaves the open levels and startIndex as they were.
    if (!level || !nodes) {
        RZ_Mem_Free(level);
        RZ_Mem_Free(nodes);
        return false;
    }
    RZ_Uint16 n = 0;
    // Node 0 is the head, which lines the node numbers up with the positions used on the panel:
    // the first entry is position 1.
    nodes[n++] = {index, head->code};
    ForEachEntry(l, index, [&](RZ_Uint16 k, RZ_Uint8 code) { nodes[n++] = {k, code}; });
    nodes[n] = {kLevelEnd, 0};
    level->nodes = nodes;
    level->count = n;
    level->below = l->levels;
    l->levels = level;
    l->startIndex = index;
    return true;
}

void PopLevel(SelectList* l) {
    SelectListLevel* level = l->levels;
    if (!level) return;
    l->levels = level->below;
    RZ_Mem_Free(level->nodes);
    RZ_Mem_Free(level);
    // Keeps startIndex on the head of the level now on top. Once the last level is gone it becomes
    // 0, the start of the stream.
    l->startIndex = l->levels ? l->levels->nodes[0].index : 0;
}

void FreeLevels(SelectList* l) {
    while (l->levels) PopLevel(l);
}

void FreeItems(SelectList* l) {
    RZ_Mem_Free(l->items);
    l->items = nullptr;
}

// The stream index of the entry at a position of the current level (0 the
// head line); 0xFFFF outside it.
RZ_Uint16 EntryAt(const SelectList* l, RZ_Uint16 position) {
    return l->levels && position < l->levels->count ? l->levels->nodes[position].index : kLevelEnd;
}

void Report(SelectList* l, OocWord source, OocWord index) {
    // Without an owner the answer is dropped. The index is a stream index, not a position on the
    // panel.
    if (l->owner) ooc_send(l->owner, SELECTLIST_ANSWER, source, index, 0);
}

const RZ_Ucs2* ItemText(const SelectListElement* e) {
    const auto* text = e ? ooc_as<const RZ_Ucs2>(e->value) : nullptr;
    // text_is_id has to come first: a text id travels in the pointer but is no address, so reading
    // text[0] from one would go astray. A null or empty text is shown as the three dots.
    return text && (text_is_id(text) || text[0]) ? text : kEmptyOption;
}

// ---- The list-mode table ----

struct ListMode {
    // When set, position 0 is the head line and the first entry is position 1. Show then moves its
    // starting position on by one, and a delivery covers one position more than the items taken.
    RZ_Uint8 (*hasHeader)();
    RZ_Word (*makeItem)(RZ_Uint16 position);
    RZ_Uint16 (*nextPosition)(RZ_Uint16 position);
    void (*setHighlight)(SelectList* l, RZ_Uint16 position);
    void (*setItem)(SelectList* l, RZ_Uint16 position, const RZ_Word* entry);
    void (*setTitle)(SelectList* l, const RZ_Ucs2* text);
    RZ_Uint8 (*hasExtra)();
    const PANEL_DEFINITION* single;
    const PANEL_DEFINITION* multiple;
};

// Static, so that the record setTitle hands over by pointer is still there after the function
// returns. Each new title overwrites it.
RZ_Word TitleRecord[3];

const ListMode kMode = {
    [] () -> RZ_Uint8 { return 1; },
    [](RZ_Uint16 position) -> RZ_Word { return position + 1u; },
    [](RZ_Uint16 position) -> RZ_Uint16 { return static_cast<RZ_Uint16>(position + 1); },
    [](SelectList* l, RZ_Uint16 position) {
        // The list attribute takes a list index, so position 3 is written as 2.
        PanelApp_SendPanelCommand2(l, kCmdHighlight, 0x3009, position - 1u);
    },
    [](SelectList* l, RZ_Uint16 position, const RZ_Word* entry) {
        PanelApp_SendPanelCommand2(l, kCmdSetItem, position, ooc_ptr(entry));
    },
    [](SelectList* l, const RZ_Ucs2* text) {
        TitleRecord[0] = 3;
        TitleRecord[1] = attr_long(kTextAttr);
        TitleRecord[2] = ooc_ptr(text);
        PanelApp_SendPanelCommand2(l, kCmdSetTitle, ooc_ptr(&kTitleLabel), ooc_ptr(TitleRecord));
    },
    [] () -> RZ_Uint8 { return 0; },
    &kSinglePanel,
    &kMultiplePanel,
};

const PANEL_DEFINITION* Descriptor(const SelectList* l) { return l->multiple ? kMode.multiple : kMode.single; }

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    SelectList* l = L(o);
    // The object's memory is cleared as a whole, so the class pointer it already carries is saved
    // and put back before any event is sent on.
    const OocClass* cls = l->base.base.cls;
    std::memset(static_cast<void*>(l), 0, sizeof *l);
    l->base.base.cls = cls;
    ooc_send_super(&SelectList_Class, o, id, a1, a2, a3);
    return ooc_ptr(o);
}

// Puts the current level on the panel with the given position highlighted. An open panel is not
// refilled: it is closed with shown set, and Closed then opens it again, keeping the stream and
// the levels. Both ways end in Opened, which sends the title and the ranges.
OocWord OpenAt(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SelectList* l = L(o);
    l->highlighted = static_cast<RZ_Uint16>(a1);
    l->shown = 1;
    l->filled = 0;
    l->pending = 0;
    l->delivering = 0;  // a new panel: nothing is on its way to it
    l->toggledCount = 0;  // and it draws every item anew
    if (l->panelOpen || l->base.handle)
        ooc_send0(l, PANELAPP_CLOSE);  // reopened once closed
    else
        ooc_send(l, PANELAPP_OPEN, ooc_ptr(Descriptor(l)), 1, 0);
    return 0;
}

OocWord Show(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    SelectList* l = L(o);
    // Freeing an open level also sets startIndex back to 0, so a start index set beforehand takes
    // effect only if no level was open.
    FreeLevels(l);
    l->shown = 0;
    if (!PushLevel(l, l->startIndex)) return 0;
    // The first selected option, as a position among the level's entries.
    RZ_Uint16 position = 0;
    for (RZ_Uint16 i = 1; i < l->levels->count; ++i) {
        const SelectListNode& node = l->levels->nodes[i];
        const SelectListElement* e = node.code == SELECTLIST_OPTION ? At(l, node.index) : nullptr;
        // Looks at options directly in this level; a selected option inside a group is not
        // searched for. If the level's second option is the first selected one, i is 2, position
        // becomes 1 and the header step below makes it 2. With none selected the first entry is
        // highlighted.
        if (e && e->selected == 1) {
            position = static_cast<RZ_Uint16>(i - 1);
            break;
        }
    }
    if (kMode.hasHeader()) position = kMode.nextPosition(position);
    ooc_send1(l, SELECTLIST_OPEN_AT, position);
    return 0;
}

OocWord Close(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    SelectList* l = L(o);
    if (!l->shown) return 0;
    // Cleared before the close is sent, because Closed opens the panel again while this is set.
    l->shown = 0;
    ooc_send0(l, PANELAPP_CLOSE);
    return 0;
}

OocWord Size(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return LevelSize(L(o), static_cast<RZ_Uint16>(a1));
}

OocWord Push(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return PushLevel(L(o), static_cast<RZ_Uint16>(a1)) ? 1 : 0;
}

OocWord StepOverEvent(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    // The index is taken from the second argument, unlike in Size and Push, which read the first.
    return StepOver(L(o), static_cast<RZ_Uint16>(a2));
}

OocWord SoftKey(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SelectList* l = L(o);
    const SelectListElement* e = At(l, static_cast<RZ_Uint16>(a1));
    // The level's head line is no choice, so the key keeps the text it had.
    if (!e || !l->levels || a1 == l->levels->nodes[0].index) return 0;
    std::uint16_t id = 2776;
    if (e->code == SELECTLIST_GROUP)
        id = 2754;
    else if (e->code == SELECTLIST_OPTION && l->multiple)
        id = e->selected ? 2792 : 2757;
    PanelApp_SendPanelCommand1(l, kCmdSoftKey, ooc_ptr(TEXT_ID(id)));
    return 0;
}

// Whether the item went out (an entry there).
bool SetEntry(SelectList* l, RZ_Uint16 position) {
    // A position past the level gives kLevelEnd and so no element. Nothing is sent then and no
    // completion will follow, which the false return tells DeliverNext.
    const SelectListElement* e = At(l, EntryAt(l, position));
    if (!e) return false;
    l->entry[0] = ooc_ptr(ItemText(e));
    if (e->code == SELECTLIST_GROUP)
        l->entry[1] = kIconGroup;
    else if (l->multiple)
        l->entry[1] = e->selected ? kIconSelected : kIconNotSelected;
    else
        l->entry[1] = e->selected ? kIconChosen : kIconNotChosen;
    // The record is text, icon command and icon; ItemsCommand reads the first two words.
    l->entry[2] = kIcon;
    kMode.setItem(l, position, l->entry);
    return true;
}

OocWord NextItem(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SetEntry(L(o), static_cast<RZ_Uint16>(a1));
    return 0;
}

void DeliverNext(SelectList* l);

// The toggled item's new mark goes to the list widget through the entry
// record like every item, one at a time: written while another item is on
// its way, it would give that item the toggled one's text.
void QueueToggled(SelectList* l, RZ_Uint16 position) {
    for (unsigned i = 0; i < l->toggledCount; ++i)
        if (l->toggled[i] == position) return;  // it is set as it is then
    if (l->toggledCount == SELECTLIST_TOGGLED_QUEUE) {
        // Full: the oldest goes first, at once (the widget reads it in order).
        std::memmove(l->toggled, l->toggled + 1, (SELECTLIST_TOGGLED_QUEUE - 1) * sizeof l->toggled[0]);
        --l->toggledCount;
    }
    l->toggled[l->toggledCount++] = position;
    DeliverNext(l);
}

// Takes the position on the panel and the stream index of the same option: the position says which
// item to redraw, the index which element to change. Groups and closing codes are left alone.
OocWord Toggle(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SelectList* l = L(o);
    if (!l->stream || a2 >= l->stream->count) return 0;
    SelectListElement& e = l->stream->elements[a2];
    if (e.code != SELECTLIST_OPTION) return 0;
    // Changed before the rest, since the new mark, the soft key's text and the owner's answer all
    // follow from the stored state.
    e.selected = e.selected ? 0 : 1;
    QueueToggled(l, static_cast<RZ_Uint16>(a1));
    ooc_send1(l, SELECTLIST_SOFT_KEY, a2);
    Report(l, SELECTLIST_SOURCE_TOGGLED, a2);
    return 0;
}

// The number of entries without the head node, which is also the length of the panel's list; 0
// when no level is open.
RZ_Uint16 LevelEntries(const SelectList* l) { return l->levels ? static_cast<RZ_Uint16>(l->levels->count - 1) : 0; }

OocWord Opened(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    SelectList* l = L(o);
    ooc_send_super(&SelectList_Class, o, id, a1, a2, a3);
    l->panelOpen = 1;
    if (!l->levels) return 0;
    // The head of the level names the panel, so an opened group shows its own text as the title.
    const SelectListElement* head = At(l, l->levels->nodes[0].index);
    kMode.setTitle(l, head ? ooc_as<const RZ_Ucs2>(head->value) : nullptr);
    const RZ_Uint16 k = LevelEntries(l);
    // For a level of 5 entries k is 5: the last list index sent is 4, the scroll bar's range is 5,
    // and its position is the highlighted one, counted from 1.
    PanelApp_SendPanelCommand2(l, kCmdHighlight, 0x3008, k - 1u);
    PanelApp_SendPanelCommand2(l, kCmdCount, 0xC070, k);
    PanelApp_SendPanelCommand2(l, kCmdFocus, 0xC005, l->highlighted);
    return 0;
}

// Called back when the full-text viewer is done. It finds the list through the instance instead of
// a pointer argument, and the event it sends ends in Ignored, so the list stays as it was.
RZ_Word ViewerEnded(RZ_Word, RZ_Word, RZ_Word, RZ_Word) {
    if (SelectList* l = SelectList_Instance()) ooc_send2(l, 0x4297, 0, 0);
    return RZ_STAT_SUCCESS;
}

void SendToObject(std::uint16_t object, std::uint16_t event, OocWord a1 = 0, OocWord a2 = 0) {
    // The lookup hands out a reference, given back with CL_RELEASE after the event; an object that
    // is not there is passed over.
    void* target = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, object));
    if (!target) return;
    ooc_send(target, event, a1, a2, 0);
    ooc_send0(target, CL_RELEASE);
}

// The next pending item, one at a time: every item goes through the one
// entry record, which the list widget reads when the item reaches it.
void DeliverNext(SelectList* l) {
    // An item is still on its way. The kNtfConsumed notification clears the flag and calls this
    // again, so nothing queued is lost by returning here.
    if (l->delivering) return;
    if (l->toggledCount > 0) {
        // Every set item is answered as delivered, a toggled one too.
        const RZ_Uint16 position = l->toggled[0];
        --l->toggledCount;
        std::memmove(l->toggled, l->toggled + 1, l->toggledCount * sizeof l->toggled[0]);
        // Set before the item is sent, so that a completion reported during the send clears it and
        // is not overwritten afterwards.
        l->delivering = 1;
        // The level may no longer have this position. No completion comes for an item that was not
        // sent, so the flag is taken back and the next one is tried.
        if (!SetEntry(l, position)) {
            l->delivering = 0;
            DeliverNext(l);
        }
        return;
    }
    if (l->pending == 0) return;
    // Both the count and the position are moved on before or during the send, so a completion that
    // arrives inside it continues with the following item.
    --l->pending;
    l->delivering = 1;
    ooc_send1(l, SELECTLIST_NEXT_ITEM, l->next++);
}

// The panel's answers arrive as a code with two arguments. For the list's requests and takings
// these are the first item and the count; for a focus move the position is in the last one.
OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    SelectList* l = L(o);
    ooc_send_super(&SelectList_Class, o, id, a1, a2, a3);
    const auto a = static_cast<RZ_Uint16>(a2), c = static_cast<RZ_Uint16>(a3);
    switch (static_cast<std::uint16_t>(a1)) {
        case kNtfWantItems: {
            // A request still on its way when the panel closed finds no list.
            if (!l->panelOpen) break;
            FreeItems(l);
            // One word for the count and one per item: a request for 3 items from 0 gives {3, 1,
            // 2, 3}. A record left from an earlier request is freed first, and this one is kept
            // until the list reports it taken.
            auto* items = static_cast<RZ_Word*>(RZ_Mem_Malloc((c + 1u) * sizeof(RZ_Word)));
            if (!items) break;
            items[0] = c;
            for (RZ_Uint16 i = 0; i < c; ++i) items[i + 1] = kMode.makeItem(static_cast<RZ_Uint16>(a + i));
            l->items = items;
            PanelApp_SendPanelCommand2(l, kCmdItems, a, ooc_ptr(items));
            // The highlight is set once per opened panel, and after its first items were sent, as
            // it refers to one of them. Later requests while scrolling must not move it back.
            if (!l->filled) {
                kMode.setHighlight(l, l->highlighted);
                l->filled = 1;
            }
            break;
        }
        case kNtfDeliver:
            l->next = a;
            // The taking is given in list indexes but delivered as positions, which run one ahead.
            // For 3 items from index 0 the positions are 0 to 3: position 0 matches no list item,
            // and 1 to 3 fill indexes 0 to 2. Without the extra one the last item would stay
            // blank.
            l->pending = static_cast<RZ_Uint16>(c + (kMode.hasHeader() ? 1 : 0));
            DeliverNext(l);
            break;
        case kNtfConsumed:
            // The item records taken, or an item delivered: the entry record
            // is free for the next item.
            if (a2 == kItemsConsumed)
                FreeItems(l);
            else
                l->delivering = 0;
            DeliverNext(l);
            break;
        case kNtfBack: {
            // Remembered before the level is popped, so that the level below can be opened with
            // the group just left highlighted. If it is not found there, the first entry is.
            const RZ_Uint16 left = l->levels ? l->levels->nodes[0].index : 0;
            PopLevel(l);
            if (l->levels) {
                RZ_Uint16 position = 1;
                for (RZ_Uint16 i = 1; i < l->levels->count; ++i)
                    if (l->levels->nodes[i].index == left) position = i;
                ooc_send1(l, SELECTLIST_OPEN_AT, position);
            } else {
                // Backing out of the outermost level ends the list. Multiple choice has already
                // reported each toggle and answers with no source, while single choice answers as
                // chosen with index 0, the head and not an option.
                if (l->multiple)
                    Report(l, SELECTLIST_SOURCE_NONE, 0);
                else
                    Report(l, SELECTLIST_SOURCE_CHOSEN, 0);
                l->shown = 0;
                ooc_send0(l, PANELAPP_CLOSE);
            }
            break;
        }
        case kNtfSelect: {
            const RZ_Uint16 index = EntryAt(l, l->highlighted);
            const SelectListElement* e = l->highlighted > 0 ? At(l, index) : nullptr;
            if (!e) break;
            if (e->code == SELECTLIST_GROUP) {
                // The group becomes a level of its own, opened at position 1, its first entry. If
                // there is no memory for it, the present level stays on the panel.
                if (PushLevel(l, index)) ooc_send1(l, SELECTLIST_OPEN_AT, kMode.nextPosition(0));
            } else if (l->multiple) {
                ooc_send2(l, SELECTLIST_TOGGLE, l->highlighted, index);
            } else {
                // The close may lead to Closed, which frees the stream and the levels. The index
                // was copied out before and is all that is used afterwards; the element must not
                // be read from here on.
                ooc_send0(l, SELECTLIST_CLOSE);
                Report(l, SELECTLIST_SOURCE_CHOSEN, index);
            }
            break;
        }
        case kNtfMoved: {
            const RZ_Uint16 before = l->highlighted;
            l->highlighted = c;
            PanelApp_SendPanelCommand2(l, kCmdFocus, 0xC005, c);
            if (c == 0 && before != 0) PanelApp_SendPanelCommand2(l, kCmdHighlight, 0x3009, 1);
            const RZ_Uint16 index = EntryAt(l, c);
            // The head line and the entries have a stream index; a position outside the level
            // leaves the soft key unchanged.
            if (index != kLevelEnd) ooc_send1(l, SELECTLIST_SOFT_KEY, index);
            break;
        }
        case kNtfFullText: {
            const SelectListElement* e = At(l, EntryAt(l, l->highlighted));
            if (!e) break;
            SendToObject(kBrowserApplication, kLoseFocus);
            // An earlier callback is removed before this list's own is set, and both are done
            // before the viewer is started, so that its end is reported to ViewerEnded.
            RZWidgetIF_ResetCallback();
            RZWidgetIF_SetCallback(ooc_ptr(l), ViewerEnded);
            if (RZWidgetIF* w = RZWidgetIF_Instance())
                ooc_send2(w, RZWIDGETIF_VIEWER, ooc_ptr(ItemText(e)), RZWIDGETIF_KIND_VIEWER);
            break;
        }
        default: break;
    }
    return 0;
}

OocWord Closed(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    SelectList* l = L(o);
    ooc_send_super(&SelectList_Class, o, id, a1, a2, a3);
    l->panelOpen = 0;
    // The panel was closed just to be shown anew, for another level or position. The stream and
    // levels are kept, and the new panel is opened from them.
    if (l->shown) {
        ooc_send(l, PANELAPP_OPEN, ooc_ptr(Descriptor(l)), 1, 0);
        return 0;
    }
    // The list owns the stream it shows and deletes it with its texts here. The pointer is cleared
    // at once, because At and StepOver take null as no stream.
    SelectListStream_Delete(l->stream);
    l->stream = nullptr;
    FreeLevels(l);
    FreeItems(l);
    if (l->reopen) {
        l->reopen = 0;
        ooc_send0(l, SELECTLIST_SHOW);
    }
    return 0;
}

OocWord Ignored(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {SELECTLIST_SHOW, Show},
    {SELECTLIST_CLOSE, Close},
    {SELECTLIST_LEVEL_SIZE, Size},
    {SELECTLIST_PUSH_LEVEL, Push},
    {SELECTLIST_OPEN_AT, OpenAt},
    {SELECTLIST_TOGGLE, Toggle},
    {SELECTLIST_SOFT_KEY, SoftKey},
    {SELECTLIST_NEXT_ITEM, NextItem},
    {SELECTLIST_STEP_OVER, StepOverEvent},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, Closed},
    {0x4297, Ignored},
    {0, nullptr},
};

}  // namespace

// The 6 is the number of rows in kItemsEvents without the closing one, so a new event needs both
// changed.
const WidgetClass SelectListItems_Class = {
    {&SelectListItems_Class.base, &CoreWidget_Class.base, kItemsEvents, 6, sizeof(SelectListItems),
     "SelectListItems"},
    nullptr, nullptr, 0, 0, nullptr};

// The 14 counts the rows of kEvents without the closing one and has to grow with the table.
const OocClass SelectList_Class = {&SelectList_Class, &PanelApp_Class, kEvents, 14, sizeof(SelectList), "SelectList"};

// Builds the one list in static storage, then registers it under its object number and marks it
// ready. Until this has run to its end, SelectList_Instance gives null.
void SelectList_Create(std::uint16_t object) {
    ooc_new(&SelectList_Class, &g_list, object, 0);
    CM_ComMgr_Register(&g_list, object, 0);
    CM_ComMgr_SetReady(&g_list);
    g_created = true;
}

SelectList* SelectList_Instance() { return g_created ? &g_list : nullptr; }

// Returns an empty stream without element storage, or null when memory is short; the first element
// added allocates the array.
SelectListStream* SelectListStream_New() {
    auto* s = static_cast<SelectListStream*>(RZ_Mem_Malloc(sizeof(SelectListStream)));
    if (s) *s = SelectListStream{nullptr, 0, 0};
    return s;
}

// On success the stream takes over the text in value and frees it when deleted. On false nothing
// was stored, so the text is still the caller's to release.
bool SelectListStream_Add(SelectListStream* s, RZ_Uint8 code, RZ_Uint8 selected, RZ_Word value) {
    if (!s || s->count == 0xFFFF) return false;
    if (s->count == s->capacity) {
        // Grows in steps of 9, from 0 to 9 to 18. The limit keeps the capacity within 16 bits:
        // from 65529 the next step would be 65538 and is cut to 65535.
        const RZ_Uint32 capacity = std::min<RZ_Uint32>(s->capacity + 9u, 0xFFFF);
        auto* grown = static_cast<SelectListElement*>(RZ_Mem_Malloc(capacity * sizeof(SelectListElement)));
        // The old array is still in place here, so a failed growth leaves the stream with its
        // elements intact.
        if (!grown) return false;
        if (s->count) std::memcpy(grown, s->elements, s->count * sizeof(SelectListElement));
        RZ_Mem_Free(s->elements);
        s->elements = grown;
        s->capacity = static_cast<RZ_Uint16>(capacity);
    }
    s->elements[s->count++] = SelectListElement{code, selected, value};
    return true;
}

void SelectListStream_Delete(SelectListStream* s) {
    if (!s) return;
    // The texts are freed before the array that holds their pointers. Closing codes go through the
    // same call, so their value also has to be one that RZWidgetIF_FreeText accepts.
    for (RZ_Uint16 i = 0; i < s->count; ++i) RZWidgetIF_FreeText(ooc_as<const RZ_Ucs2>(s->elements[i].value));
    RZ_Mem_Free(s->elements);
    RZ_Mem_Free(s);
}
