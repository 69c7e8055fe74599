// The multiple-selection list's panel: a row panel (the title in the strip,
// a check box and a text per item) with the accepting label on the left soft key and the select
// key's label (mark, unmark, nothing for a fixed item) on the right.
//
// Commands: 0x94 (title indicator, property record) the title; 0x9C (0, count) makes the rows and asks the dialog for all the
// items (0xA5 with 0 and the count); 0x9A (last, focus, focus) focuses a
// row; 0x99 (index, item block) gives a row its text and mark (code 146) or
// its mark only (147) and hands the block back (0xA4 with 0x7296); 0x98
// (extension block) is handed back at once (0xA4 with 0x7290); 0x9E (0,
// text) the left label; 0x96, 0x97, 0xA7 the right label; 0x9B and 0x9D
// are taken without a change. The list's focus moves reach the dialog as
// 0xA3 (0, row). Keys: left soft key accept (0x9F), right soft key and
// select key the select (0xA0), the options key options (0xA6), the clear
// key and the End key back (0x95); up and down move the focus.
#include <iterator>

#include "mslist_deleg.h"
#include "os_mem.h"
#include "row_panel.h"
#include "text.h"

extern const WidgetClass MslItems_Class;

namespace {

constexpr std::uint16_t kChildItems = 7;
constexpr std::uint16_t kItemEvent = 0x7F50, kExtensionEvent = 0x7F51;
constexpr std::uint32_t kAB = PA_FROM_A | PA_FROM_B;

// The items widget: unpacks the dialog's item blocks for the rows widget
// and hands them back.
struct Items {
    CoreWidget core;
};

Panel* Parent(void* o) { return static_cast<Panel*>(static_cast<Items*>(o)->core.parent); }

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    const auto* e = ooc_as<const PANEL_CHILD_ENTRY>(a2);
    ooc_send_super(&MslItems_Class.base, o, OOC_CONSTRUCT, e->zone & ~PANEL_ZONE_LAST, e->id, 0);
    return ooc_ptr(o);
}

OocWord Command(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    Panel* p = Parent(o);
    if (!p) return 0;
    void* rows = panel_child_by_id(p, ROW_PANEL_CHILD_ROWS);
    switch (id) {
        case kItemEvent: {
            auto* item = ooc_as<MslItem>(a2);
            if (!item) return 0;
            if (rows) {
                if (item->code == MSLIST_ITEM_WHOLE && item->content)
                    ooc_send2(rows, ROW_PANEL_ROWS_TEXT, a1, ooc_ptr(item->content->text));
                ooc_send2(rows, ROW_PANEL_ROWS_MARK, a1, item->mark);
                // The row alone redrawn loses the focus bar of a focused
                // row: the whole list is drawn again.
                if (void* list = panel_child_by_id(p, ROW_PANEL_CHILD_LIST)) ooc_send1(list, WGT_SET_DIRTY, 1);
            }
            panel_notify_owner(p, MSLIST_NTF_RETURNED, MSLIST_BLOCK_ITEM, ooc_ptr(item), 0);
            return 1;
        }
        case kExtensionEvent:
            if (a1) panel_notify_owner(p, MSLIST_NTF_RETURNED, MSLIST_BLOCK_EXTENSION, a1, 0);
            return 1;
        default: return 0;
    }
}

const OocEvent kItemsEvents[] = {
    {OOC_CONSTRUCT, Construct}, {kItemEvent, Command}, {kExtensionEvent, Command}, {0, nullptr}};

std::uint8_t MarkOf(OocWord mark) { return mark == MSLIST_MARK_ON ? ROW_MARK_CHECKED : ROW_MARK_UNCHECKED; }

constexpr std::uint32_t kSwap = 0x100;  // the action's first two arguments exchanged
const PanelActionWord kToTitle[] = {
    pa_head(ROW_PANEL_CHILD_TITLE, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE | PA_FROM_B | kSwap), 0};
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_0, 0, PA_LAST | PA_NONE)};
const PanelActionWord kLeftLabel[] = {
    pa_head(ROW_PANEL_CHILD_LEFT, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_B), ATTR_TEXT, 0};
#define RIGHT_LABEL(name, text)                                                                      \
    const PanelActionWord name[] = {pa_head(ROW_PANEL_CHILD_RIGHT, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO), \
                                    ATTR_TEXT, ooc_ptr(text)};
const ucs2_char kEmpty[] = {0};
RIGHT_LABEL(kMarkLabel, &text_id_table[2757])
RIGHT_LABEL(kUnmarkLabel, &text_id_table[2792])
RIGHT_LABEL(kNoLabel, kEmpty)
#undef RIGHT_LABEL
#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_NONE)};
NOTIFY(kAccept, MSLIST_NTF_ACCEPT)
NOTIFY(kSelect, MSLIST_NTF_SELECT)
NOTIFY(kOptions, MSLIST_NTF_OPTIONS)
NOTIFY(kBack, MSLIST_NTF_BACK)
#undef NOTIFY
#define TO(name, child, event) const PanelActionWord name[] = {pa_head(child, event, PA_LAST | PA_TWO | kAB), 0, 0};
TO(kRowsCount, ROW_PANEL_CHILD_ROWS, ROW_PANEL_ROWS_COUNT)
TO(kRowsFocus, ROW_PANEL_CHILD_ROWS, ROW_PANEL_ROWS_FOCUS)
TO(kListFocus, ROW_PANEL_CHILD_ROWS, LIST_CODE_FOCUS)
TO(kItem, kChildItems, kItemEvent)
TO(kExtension, kChildItems, kExtensionEvent)
#undef TO

const PANEL_MAP_ENTRY kListMap[] = {
    {MSLIST_CMD_TITLE, UI_KIND_COMMAND, kToTitle},
    {MSLIST_CMD_COUNT, UI_KIND_COMMAND, kRowsCount},
    {MSLIST_CMD_RANGE, UI_KIND_COMMAND, kRowsFocus},
    {MSLIST_CMD_ITEM, UI_KIND_COMMAND, kItem},
    {MSLIST_CMD_EXTENSION, UI_KIND_COMMAND, kExtension},
    {MSLIST_CMD_ACCEPT_LABEL, UI_KIND_COMMAND, kLeftLabel},
    {MSLIST_CMD_KEYS_UNMARKED, UI_KIND_COMMAND, kMarkLabel},
    {MSLIST_CMD_KEYS_MARKED, UI_KIND_COMMAND, kUnmarkLabel},
    {MSLIST_CMD_KEYS_FIXED, UI_KIND_COMMAND, kNoLabel},
    {MSLIST_CMD_STYLE, UI_KIND_COMMAND, kNothing},
    {MSLIST_CMD_POSITION, UI_KIND_COMMAND, kNothing},
    {LIST_CODE_FOCUS, ROW_PANEL_CHILD_LIST, kListFocus},
    {0xE007 | UI_KEY_PRESS, UI_KIND_EVENT, row_panel_up},
    {0xE008 | UI_KEY_PRESS, UI_KIND_EVENT, row_panel_down},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kAccept},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kSelect},
    {0xE005 | UI_KEY_PRESS, UI_KIND_EVENT, kSelect},
    {0xE00C | UI_KEY_PRESS, UI_KIND_EVENT, kOptions},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kBack},
    {0, 0, nullptr},
};

const AttrWord kRowsAttrs[] = {7,
                               attr_short(ROW_PANEL_ATTR_ROWS_NTF, MSLIST_NTF_ITEMS),
                               attr_short(ROW_PANEL_ATTR_FOCUS_NTF, MSLIST_NTF_FOCUS),
                               attr_short(ROW_PANEL_ATTR_FOCUS_SECOND, 1),
                               attr_short(ROW_PANEL_ATTR_MAX_ROWS, MSLIST_ITEMS),
                               attr_long(ROW_PANEL_ATTR_MARK_OF),
                               reinterpret_cast<AttrWord>(&MarkOf)};

}  // namespace

const WidgetClass MslItems_Class = {
    {&MslItems_Class.base, &CoreWidget_Class.base, kItemsEvents, static_cast<std::uint16_t>(std::size(kItemsEvents) - 1),
     sizeof(Items), "MslItems"},
    nullptr, nullptr, 0, 0, nullptr};

namespace {
const PANEL_CHILD_ENTRY kListChildren[] = {
    ROW_PANEL_TITLE_CHILD,
    ROW_PANEL_LIST_CHILD,
    ROW_PANEL_LEFT_CHILD,
    ROW_PANEL_RIGHT_CHILD,
    ROW_PANEL_ROWS_CHILD(kRowsAttrs, 0),
    {kChildItems, 0, &MslItems_Class.base, PANEL_ZONE_LAST, 0, nullptr, nullptr, 0},
};
}  // namespace

const PANEL_DEFINITION mslist_list_panel = {kListChildren, kListMap, ROW_PANEL_LAYOUT};
const std::uint32_t mslist_list_style[2] = {1, 0};
