/*
 * Lays out the tone list panel and translates between the browser's commands and the widgets that
 * show the rows. The command map sends range, item, icon and focus commands to a small items
 * widget, which passes them on to the rows widget as counts, texts and focus. In the other
 * direction, key presses and the user's focus moves become notifications to the browser. Records
 * received with a command are handed back to the browser, which frees them. A flag in the items
 * widget separates focus changes made by a command from those of the user.
 */
#include "tonebr_panel.h"

#include <iterator>

#include "row_panel.h"
#include "tonebr.h"

// Declared ahead because Construct needs the class as its starting point for the parent call,
// while the definition needs the event table that names Construct.
extern const WidgetClass TonebrItems_Class;

namespace {

constexpr std::uint16_t kChildItems = 7;
// Private codes between the map and the items widget. Command also handles LIST_CODE_FOCUS in the
// same switch, so they must differ from it.
constexpr std::uint16_t kRangeEvent = 0x7F58, kItemEvent = 0x7F59, kIconsEvent = 0x7F5A, kFocusEvent = 0x7F5B;
constexpr std::uint32_t kAB = PA_FROM_A | PA_FROM_B;

// The items widget: turns the browser's range, item and icon commands into
// the rows widget's events and hands the records back.
struct Items {
    CoreWidget core;
    std::uint8_t quiet;  // the focus is being set by a command: no report
};

Panel* Parent(void* o) { return static_cast<Panel*>(static_cast<Items*>(o)->core.parent); }

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    const auto* e = ooc_as<const PANEL_CHILD_ENTRY>(a2);
    // The last child in the table carries the PANEL_ZONE_LAST mark in its zone; it is taken off so
    // that the parent class gets the plain zone.
    ooc_send_super(&TonebrItems_Class.base, o, OOC_CONSTRUCT, e->zone & ~PANEL_ZONE_LAST, e->id, 0);
    return ooc_ptr(o);
}

// Returns 1 for an event it handled and 0 otherwise. Without a rows widget the notifications still
// go out, so the browser gets its records back.
OocWord Command(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    Panel* p = Parent(o);
    if (!p) return 0;
    void* rows = panel_child_by_id(p, ROW_PANEL_CHILD_ROWS);
    switch (id) {
        case kRangeEvent: {
            // The command carries the index of the last row: 11 means 12 rows.
            const std::uint32_t count = static_cast<std::uint32_t>(a1) + 1u;  // 0 for an empty list
            if (rows) {
                // Setting the focus can itself cause a focus report. Unless it is silenced, the
                // browser would take it for a move of the user and start the preview timer. The
                // count goes first, as the marks and the focus refer to rows that must exist.
                static_cast<Items*>(o)->quiet = 1;
                ooc_send2(rows, ROW_PANEL_ROWS_COUNT, 0, count);
                for (std::uint32_t i = 0; i < count; ++i) ooc_send2(rows, ROW_PANEL_ROWS_MARK, i, ROW_MARK_NONE);
                ooc_send2(rows, ROW_PANEL_ROWS_FOCUS, 0, a2);
                static_cast<Items*>(o)->quiet = 0;
            }
            // Asks the browser for the icons of all rows from row 0; its answer brings the focus
            // again.
            panel_notify_owner(p, TONEBR_NTF_ICONS, 0, count, 0);
            return 1;
        }
        case kItemEvent: {
            auto* item = ooc_as<TonebrItemText>(a2);
            if (!item) return 0;
            if (rows) {
                // The rows get the text pointer, which belongs to the browser's item and not to
                // this record, so the record can go back at once.
                ooc_send2(rows, ROW_PANEL_ROWS_TEXT, a1, ooc_ptr(item->text));
                if (void* list = panel_child_by_id(p, ROW_PANEL_CHILD_LIST)) ooc_send1(list, WGT_SET_DIRTY, 1);
            }
            panel_notify_owner(p, TONEBR_NTF_ACK, a1, 0, 0);
            // The browser frees the record on this notification, so item must not be used after
            // it.
            panel_notify_owner(p, TONEBR_NTF_RETURNED, TONEBR_BLOCK_ITEM, ooc_ptr(item), 0);
            return 1;
        }
        case kFocusEvent:
            if (rows) {
                // Silenced for the same reason as in the range command.
                static_cast<Items*>(o)->quiet = 1;
                ooc_send2(rows, ROW_PANEL_ROWS_FOCUS, 0, a2);
                static_cast<Items*>(o)->quiet = 0;
            }
            return 1;
        case LIST_CODE_FOCUS: {
            // Only the user's moves are reported.
            const auto focus = static_cast<std::int32_t>(static_cast<std::intptr_t>(a2));
            if (!static_cast<Items*>(o)->quiet && focus >= 0)
                panel_notify_owner(p, TONEBR_NTF_FOCUS, 0, static_cast<OocWord>(focus), 0);
            return 1;
        }
        case kIconsEvent:
            // The icons are not drawn; the record goes straight back so that the browser can free
            // it.
            if (a1) panel_notify_owner(p, TONEBR_NTF_RETURNED, TONEBR_BLOCK_ICONS, a1, 0);
            return 1;
        default: return 0;
    }
}

const OocEvent kItemsEvents[] = {{OOC_CONSTRUCT, Construct},
                                 {kRangeEvent, Command},
                                 {kItemEvent, Command},
                                 {kIconsEvent, Command},
                                 {kFocusEvent, Command},
                                 {LIST_CODE_FOCUS, Command},
                                 {0, nullptr}};

constexpr std::uint32_t kSwap = 0x100;  // the action's first two arguments exchanged
// The title record arrives as the command's second argument, as the first is 0.
const PanelActionWord kToTitle[] = {
    pa_head(ROW_PANEL_CHILD_TITLE, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE | PA_FROM_B | kSwap), 0};
// Lets the map accept the count and index commands without any effect on the panel.
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_0, 0, PA_LAST | PA_NONE)};
// The first text to the left key, the second to the right.
const PanelActionWord kSoftKeys[] = {
    pa_head(ROW_PANEL_CHILD_LEFT, WGT_SET_ATTRIBUTE, PA_TWO | PA_FROM_A | kSwap), 0, ATTR_TEXT,
    pa_head(ROW_PANEL_CHILD_RIGHT, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_B), ATTR_TEXT, 0};
// Each key action sends its code with TONEBR_NTF_KEY; the browser keeps that code as its result
// when it closes the list.
#define KEY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, TONEBR_NTF_KEY, PA_LAST | PA_ONE), code};
KEY(kSelected, TONEBR_SELECTED)
KEY(kBack, TONEBR_BACK)
KEY(kExit, TONEBR_EXIT)
#undef KEY
#define TO(name, child, event) const PanelActionWord name[] = {pa_head(child, event, PA_LAST | PA_TWO | kAB), 0, 0};
TO(kRange, kChildItems, kRangeEvent)
TO(kItem, kChildItems, kItemEvent)
TO(kIcons, kChildItems, kIconsEvent)
TO(kFocus, kChildItems, kFocusEvent)
TO(kListFocus, kChildItems, LIST_CODE_FOCUS)
#undef TO

const PANEL_MAP_ENTRY kListMap[] = {
    {TONEBR_CMD_RANGE, UI_KIND_COMMAND, kRange},
    {TONEBR_CMD_ITEM, UI_KIND_COMMAND, kItem},
    {TONEBR_CMD_ICONS, UI_KIND_COMMAND, kIcons},
    {TONEBR_CMD_FOCUS, UI_KIND_COMMAND, kFocus},
    {TONEBR_CMD_TITLE, UI_KIND_COMMAND, kToTitle},
    {TONEBR_CMD_SOFTKEYS, UI_KIND_COMMAND, kSoftKeys},
    {TONEBR_CMD_COUNT, UI_KIND_COMMAND, kNothing},
    {TONEBR_CMD_INDEX, UI_KIND_COMMAND, kNothing},
    {LIST_CODE_FOCUS, ROW_PANEL_CHILD_LIST, kListFocus},
    {0xE007 | UI_KEY_PRESS, UI_KIND_EVENT, row_panel_up},
    {0xE008 | UI_KEY_PRESS, UI_KIND_EVENT, row_panel_down},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kSelected},
    {0xE005 | UI_KEY_PRESS, UI_KIND_EVENT, kSelected},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kExit},
    {0, 0, nullptr},
};

// The focus reports come from the items widget.
const AttrWord kRowsAttrs[] = {3, attr_short(ROW_PANEL_ATTR_ROWS_NTF, TONEBR_NTF_ITEMS),
                               attr_short(ROW_PANEL_ATTR_MAX_ROWS, 255)};

}  // namespace

// The number of events is taken from the table, less its closing entry, so handlers can be added
// without a change here.
const WidgetClass TonebrItems_Class = {
    {&TonebrItems_Class.base, &CoreWidget_Class.base, kItemsEvents,
     static_cast<std::uint16_t>(std::size(kItemsEvents) - 1), sizeof(Items), "TonebrItems"},
    nullptr, nullptr, 0, 0, nullptr};

namespace {
// The items widget carries the PANEL_ZONE_LAST mark and so has to stay the final entry; a new
// child goes before it.
const PANEL_CHILD_ENTRY kListChildren[] = {
    ROW_PANEL_TITLE_CHILD,
    ROW_PANEL_LIST_CHILD,
    ROW_PANEL_LEFT_CHILD,
    ROW_PANEL_RIGHT_CHILD,
    ROW_PANEL_ROWS_CHILD(kRowsAttrs, 0),
    {kChildItems, 0, &TonebrItems_Class.base, PANEL_ZONE_LAST, 0, nullptr, nullptr, 0},
};
}  // namespace

const PANEL_DEFINITION tonebr_list_panel = {kListChildren, kListMap, ROW_PANEL_LAYOUT};
