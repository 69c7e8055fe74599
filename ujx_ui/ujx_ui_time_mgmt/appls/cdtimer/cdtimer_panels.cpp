// The countdown's panels. The alarm panel: the alarm text (the soft
// notification's text) above an OK button; the soft key, select and the
// end key release the panel (notification 166), the notification and its
// time-out stay. The set list panel: a set's timers in a list between two
// soft keys (cdtimer_sets.h).
#include <cstring>

#include "cdtimer_app.h"
#include "cdtimer_sets.h"
#include "panel.h"
#include "pnl_list.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_anim.h"
#include "wgt_core.h"
#include "wgt_label.h"
#include "wgt_phonenum.h"

namespace {

constexpr std::uint16_t kLayout = 0x143;
constexpr std::uint16_t kButtonZone = 25, kTextZone = 30, kIconZone = 31;
constexpr std::uint16_t kChildText = 1, kChildIcon = 2, kChildButton = 3;
constexpr std::uint16_t kKeySelect = 0xE003, kKeySoft = 0xE004, kKeyEnd = 0xE002;

// Shared by the three keys of kMap, so the owner gets the same notification whichever of them was
// used.
const PanelActionWord kRelease[] = {pa_head(PA_NOTIFY, CDT_NTF_ALARM, PA_LAST | PA_NONE)};

const PANEL_MAP_ENTRY kMap[] = {
    {kKeySoft | UI_KEY_PRESS, UI_KIND_EVENT, kRelease},
    {kKeySelect | UI_KEY_PRESS, UI_KIND_EVENT, kRelease},
    {kKeyEnd | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kRelease},
    {0, 0, nullptr},
};

const AttrWord kIcon[] = {3, attr_long(ATTR_ANIM_ID), 0};
// The leading 3 counts the words of the block, itself included; attr_long takes its value from the
// word that follows, while attr_short packs it into one word.
const AttrWord kButton[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(CDT_TXT_OK))};

struct TextAttrs {
    AttrWord words[3];
};
// The label shows the soft notification's text (a static buffer).
TextAttrs MakeText() { return TextAttrs{{3, attr_long(ATTR_TEXT), ooc_ptr(cdtimer_sn_text())}}; }
// Filled during start-up because it calls a function. It keeps the buffer's address, not its
// characters, so the text may change later but the buffer must stay where it is.
const TextAttrs kText = MakeText();

// The table has no closing row: PANEL_ZONE_LAST in the last entry's zone ends it, so a child added
// at the end must take over that flag.
const PANEL_CHILD_ENTRY kChildren[] = {
    {kChildIcon, 0, &AnimationWidget_Class.base, kIconZone, 0, kIcon, nullptr, 0},
    {kChildButton, 0, &ButtonWidget_Class.base, kButtonZone, 0, kButton, nullptr, 0},
    {kChildText, 0, &LabelWidget_Class.base, kTextZone | PANEL_ZONE_LAST, 0, kText.words, nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION cdtimer_alarm_panel = {kChildren, kMap, kLayout};

// ---- The set list panel ----

extern const WidgetClass CdtListKeys_Class;

namespace {

constexpr std::uint16_t kListLeft = 1, kListRight = 2, kListKeys = 3, kListList = 4;
constexpr std::uint16_t kListKeyEvent = 0x7F01;
const ucs2_char kNoText[] = {0};

// The panel's invisible key widget: takes the countdown's commands (the
// soft keys' texts, the position, the rows) and turns keys and the list's
// focus moves into notifications to it.
struct CdtListKeys {
    // Must stay the first member, because the same object pointer is used both as a CoreWidget by
    // the base class and as a CdtListKeys here.
    CoreWidget core;
    std::uint8_t configuring;  // focus moves while the rows are put in are not reported
    // Row to focus once the last row is in; kept from the position command until then.
    std::int32_t focus;
    // Number of rows expected; the row with index count - 1 completes the list.
    std::int32_t count;
};

CdtListKeys* LK(void* o) { return static_cast<CdtListKeys*>(o); }
Panel* ListParent(void* o) { return static_cast<Panel*>(LK(o)->core.parent); }
// The list is not among the panel's own children in kListChildren, so callers check for null
// before they send to it.
void* ListOf(void* o) { return ListParent(o) ? panel_child_by_id(ListParent(o), kListList) : nullptr; }

OocWord ListKeysConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    const auto* e = ooc_as<const PANEL_CHILD_ENTRY>(a2);
    // PANEL_ZONE_LAST only marks the end of the child table and must not reach the base class as
    // part of the zone. This widget's own entry carries nothing but the flag, so the base gets
    // zone 0.
    ooc_send_super(&CdtListKeys_Class.base, o, OOC_CONSTRUCT, e->zone & ~PANEL_ZONE_LAST, e->id,
                   ooc_ptr(e->attributes));
    LK(o)->configuring = 0;
    LK(o)->focus = 0;
    LK(o)->count = 0;
    return ooc_ptr(o);
}

// Handles every event of the class but construction, returning 1 for the ids it knows and 0
// otherwise. The owner's commands depend on order: the position and the count have to be in before
// the last row, since that row applies both.
OocWord ListKeysCommand(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    CdtListKeys* k = LK(o);
    Panel* parent = ListParent(o);
    switch (id) {
        case CDT_CMD_LIST_POSITION: k->focus = static_cast<std::int32_t>(a2); break;
        case CDT_CMD_LIST_COUNT:
            // The rows are asked for once their number is known.
            k->count = static_cast<std::int32_t>(a2);
            // An empty set asks for no rows, so the steps tied to the last row never run for it.
            if (k->count > 0 && parent) panel_notify_owner(parent, CDT_NTF_LIST_ROWS, 0, a2, 0);
            break;
        case CDT_CMD_LIST_ROW: {
            auto* row = ooc_as<CdtListRow>(a2);
            auto* list = static_cast<ListPanel*>(ListOf(o));
            if (!row || !list) break;
            const auto index = static_cast<std::int32_t>(a1);
            const PANEL_CHILD_ENTRY* entries[1] = {&row->entry};
            // rec and entries are locals, good only during the send; the entry they point to lies
            // in the row itself, which has to outlive its stay in the list.
            const LIST_ITEMS_REC rec{index, 1, entries};
            k->configuring = 1;
            ooc_send1(list, PM_PS_LIST_SETITEMS, ooc_ptr(&rec));
            // The list hands the row back with its release.
            ooc_send2(list, PM_PS_LIST_SETITEMDATA, a1, a2);
            // Rows are expected in ascending order, as only the highest index triggers this: with
            // a count of 5 it is index 4.
            if (index + 1 == k->count) {
                // A focus within the first page keeps the list at its top, otherwise the focused
                // row becomes the top one. With seven visible rows, focus 3 gives top 0 and focus
                // 8 gives top 8.
                const std::int32_t top = k->focus < list->visible ? 0 : k->focus;
                ooc_send2(list, PM_PS_LIST_SHOWITEM, static_cast<OocWord>(k->focus), static_cast<OocWord>(top));
            }
            // Cleared only after the focus has been placed, so that this move is not reported as
            // the user's either.
            k->configuring = 0;
            break;
        }
        case CDT_CMD_LIST_LEFT_KEY:
        case CDT_CMD_LIST_RIGHT_KEY: {
            void* button = parent ? panel_child_by_id(parent, id == CDT_CMD_LIST_LEFT_KEY ? kListLeft : kListRight)
                                  : nullptr;
            // A null text clears the button through kNoText, so the attribute is given a real
            // string in either case.
            if (button) ooc_send2(button, WGT_SET_ATTRIBUTE, ATTR_TEXT, a2 ? a2 : ooc_ptr(kNoText));
            break;
        }
        case LIST_CODE_FOCUS:
            if (!k->configuring && parent) panel_notify_owner(parent, CDT_NTF_LIST_FOCUS, a1, a2, 0);
            break;
        case kListKeyEvent:
            // The first argument is itself the notification code, which lets one event serve the
            // select, back and exit keys.
            if (parent) panel_notify_owner(parent, static_cast<std::uint16_t>(a1), 0, 0, 0);
            break;
        default: return 0;
    }
    return 1;
}

// Each id handled in ListKeysCommand needs its entry here as well as its case there.
const OocEvent kListKeysEvents[] = {
    {OOC_CONSTRUCT, ListKeysConstruct},        {CDT_CMD_LIST_POSITION, ListKeysCommand},
    {CDT_CMD_LIST_COUNT, ListKeysCommand},     {CDT_CMD_LIST_ROW, ListKeysCommand},
    {CDT_CMD_LIST_LEFT_KEY, ListKeysCommand},  {CDT_CMD_LIST_RIGHT_KEY, ListKeysCommand},
    {LIST_CODE_FOCUS, ListKeysCommand},        {kListKeyEvent, ListKeysCommand},
    {0, nullptr},
};

}  // namespace

const WidgetClass CdtListKeys_Class = {
    {&CdtListKeys_Class.base, &CoreWidget_Class.base, kListKeysEvents, 8, sizeof(CdtListKeys), "CdtListKeys"},
    nullptr, nullptr, 0, 0, nullptr};

namespace {

// The arguments come from the event being mapped; the zeros after such a head only hold their
// places.
constexpr std::uint32_t kFromRecord = PA_FROM_A | PA_FROM_B | PA_FROM_C;

#define TO_KEYS(name, event) \
    const PanelActionWord name[] = {pa_head(kListKeys, event, PA_LAST | kFromRecord), 0, 0, 0};
TO_KEYS(kPositionCmd, CDT_CMD_LIST_POSITION)
TO_KEYS(kCountCmd, CDT_CMD_LIST_COUNT)
TO_KEYS(kRowCmd, CDT_CMD_LIST_ROW)
TO_KEYS(kLeftCmd, CDT_CMD_LIST_LEFT_KEY)
TO_KEYS(kRightCmd, CDT_CMD_LIST_RIGHT_KEY)
TO_KEYS(kListFocus, LIST_CODE_FOCUS)
#undef TO_KEYS
#define KEY(name, code) \
    const PanelActionWord name[] = {pa_head(kListKeys, kListKeyEvent, PA_LAST | PA_ONE), code};
KEY(kSelectKey, CDT_NTF_LIST_SELECT)
KEY(kBackKey, CDT_NTF_LIST_BACK)
KEY(kExitKey, CDT_NTF_LIST_EXIT)
#undef KEY
const PanelActionWord kReturned[] = {pa_head(PA_NOTIFY, CDT_NTF_LIST_RETURNED, PA_LAST | kFromRecord), 0, 0, 0};
// The position text command is accepted without effect, as this panel has no place for that text.
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_1, 0, PA_LAST | PA_NONE)};
const PanelActionWord kUp[] = {pa_head(kListList, PM_PS_LIST_MOVE, PA_LAST | PA_ONE), static_cast<OocWord>(-1)};
const PanelActionWord kDown[] = {pa_head(kListList, PM_PS_LIST_MOVE, PA_LAST | PA_ONE), 1};

// The list's focus code goes through the key widget, which can hold it back while rows are put in;
// released rows go straight to the owner. Select, for example, runs kSelectKey, which sends
// kListKeyEvent with CDT_NTF_LIST_SELECT, and the widget notifies the owner with that code.
const PANEL_MAP_ENTRY kListMap[] = {
    {CDT_CMD_LIST_POSITION, UI_KIND_COMMAND, kPositionCmd},
    {CDT_CMD_LIST_COUNT, UI_KIND_COMMAND, kCountCmd},
    {CDT_CMD_LIST_ROW, UI_KIND_COMMAND, kRowCmd},
    {CDT_CMD_LIST_LEFT_KEY, UI_KIND_COMMAND, kLeftCmd},
    {CDT_CMD_LIST_RIGHT_KEY, UI_KIND_COMMAND, kRightCmd},
    {CDT_CMD_LIST_POSITION_TEXT, UI_KIND_COMMAND, kNothing},
    {LIST_CODE_FOCUS, kListList, kListFocus},
    {LIST_CODE_RELEASED, kListList, kReturned},
    {0xE007 | UI_KEY_PRESS, UI_KIND_EVENT, kUp},
    {0xE008 | UI_KEY_PRESS, UI_KIND_EVENT, kDown},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kSelectKey},
    {0xE005 | UI_KEY_PRESS, UI_KIND_EVENT, kSelectKey},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kBackKey},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kBackKey},
    // The end key's release: event 0xE802.
    {kKeyEnd | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kExitKey},
    {0, 0, nullptr},
};

constexpr std::uint16_t kListZone = 30, kLeftZone = 21, kRightZone = 25;
// Both soft keys start without a text and get theirs from the left and right key commands.
const AttrWord kListLeftAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kNoText)};
const AttrWord kListRightAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kNoText)};
const PANEL_CHILD_ENTRY kListChildren[] = {
    {kListLeft, 0, &ButtonWidget_Class.base, kLeftZone, 0, kListLeftAttrs, nullptr, 0},
    {kListRight, 0, &ButtonWidget_Class.base, kRightZone, 0, kListRightAttrs, nullptr, 0},
    {kListKeys, 0, &CdtListKeys_Class.base, PANEL_ZONE_LAST, 0, nullptr, nullptr, 0},
};
// The list: not windowed (a set has at most ten timers), the focused row
// highlighted, seven rows of layout 222 a page.
const AttrWord kListAttrs[] = {4, attr_short(LIST_ATTR_SCROLL_MODE, 1), attr_short(LIST_ATTR_WINDOWED, 0),
                               attr_short(LIST_ATTR_HIGHLIGHT, 1)};
const PANEL_DEFINITION kListDefaults = {nullptr, nullptr, 222};
// A row: the name in the left half, the duration in the right (layout 9).
constexpr std::uint16_t kRowLayout = 9, kRowNameZone = 63, kRowTimeZone = 65;

void RowLabel(AttrWord out[6], const ucs2_char* text) {
    const AttrWord label[6] = {6, attr_long(ATTR_TEXT), ooc_ptr(text), attr_short(0xC008, 0), attr_short(0xC010, 1),
                               attr_short(0xC01C, 0)};
    // The size is taken from the local array, since the parameter is only a pointer. The block
    // refers to the text without copying it, so the text must live as long as the label.
    std::memcpy(out, label, sizeof label);
}

}  // namespace

const PANEL_DEFINITION cdtimer_list_panel = {kListChildren, kListMap, kLayout};
// Kept apart from kListChildren, so it has to be added to the panel before rows are sent; without
// a list the key widget drops them.
const PANEL_CHILD_ENTRY cdtimer_list_child = {kListList, 0, &ListPanel_Class.base, kListZone, 0, kListAttrs,
                                              &kListDefaults, 0};

// Builds the row in place as a chain of pointers into itself: entry to set, set to widgets,
// widgets to the label blocks, and those to name and time. A filled row must therefore not be
// copied or moved while in use.
void cdtimer_list_row(CdtListRow* row, std::uint16_t index, const ucs2_char* name, std::uint32_t seconds) {
    // Terminated first because the name is appended to it; a null name thus leaves an empty label.
    row->name[0] = 0;
    if (name) ucs2_strncat(row->name, name, CDT_ROW_NAME_UNITS);
    // For example, 3725 seconds become 01:02:05.
    cdtimer_format(seconds, row->time);
    RowLabel(row->name_label, row->name);
    RowLabel(row->time_label, row->time);
    row->widgets[0] = PANEL_CHILD_ENTRY{CDT_ROW_NAME, 0, &LabelWidget_Class.base, kRowNameZone, 0, row->name_label,
                                        nullptr, 0};
    row->widgets[1] = PANEL_CHILD_ENTRY{CDT_ROW_TIME, 0, &LabelWidget_Class.base,
                                        static_cast<std::uint16_t>(kRowTimeZone | PANEL_ZONE_LAST), 0,
                                        row->time_label, nullptr, 0};
    row->set = PANEL_DEFINITION{row->widgets, nullptr, kRowLayout};
    // The row's position doubles as its child id in the list.
    row->entry = PANEL_CHILD_ENTRY{index, 0, &Panel_Class.base, 0, 0, nullptr, &row->set, 0};
}
