// The folder and message list's panel: the row panel with the list's own
// lines widget, which speaks the list's protocol: the filling commands, a
// line's block and text (answered with 0x98), the top line (answered with
// 0xA7), focus moves (0xA6) and the requests for lines (0xAA): the pages
// of eight lines within seven lines of the focus, each asked once, so only
// the lines that can be shown cost the list its reads. When the panel goes
// it sends 0xA8 once, so the list's result always comes. The panel never
// keeps the list's blocks or text copies: the rows keep copies of their own.
#include <cstdint>
#include <cstring>
#include <iterator>

#include "ooc.h"
#include "os_mem.h"
#include "panel.h"
#include "pnl_list.h"
#include "row_panel.h"
#include "sms_fcd_app.h"
#include "ui_types.h"
#include "wgt_core.h"

// Passes the list's commands to the widgets of a row panel and turns what happens there into
// notifications to the panel's owner. The map sends each command to child 7, whose class is this
// one; Command then finds the title, key or rows child by id and sets it. Two pieces of state tie
// the calls together: the range command must come first, because it creates the page table without
// which no lines are asked for, and a block command leaves the value that the next answer command
// gives back. Key presses skip the lines widget and go from the map to the owner or to the row
// panel's own up and down actions.
extern const WidgetClass SmsFcdLines_Class;

const SmsFcdListRecord sms_fcd_folder_record = {1};
const SmsFcdListRecord sms_fcd_message_record = {2};
const SmsFcdListRecord sms_fcd_empty_record = {3};

namespace {

// Must match both the entry in kListChildren and the target in the TO_LINES action words, or
// commands would not reach Command.
constexpr std::uint16_t kChildLines = 7;
constexpr std::uint32_t kAB = PA_FROM_A | PA_FROM_B;

constexpr std::uint32_t kPage = 8, kReach = 7;

// `core` has to stay first: the same pointer is used as the base widget and as Lines. `asked` is
// owned here, allocated by the range command and freed in Finalize; it is null until then, and
// `count` stays 0 with it.
struct Lines {
    CoreWidget core;
    OocWord answer;        // the notification 0x98's value for the next 0x98 command
    std::uint32_t count;   // lines
    std::uint8_t* asked;   // per page: 1 once asked for
};

Panel* Parent(void* o) { return static_cast<Panel*>(static_cast<Lines*>(o)->core.parent); }
// Null when the widget has no parent panel or the panel has no such child, so callers test the
// result before sending to it.
void* Child(void* o, std::uint16_t id) {
    Panel* p = Parent(o);
    return p ? panel_child_by_id(p, id) : nullptr;
}

const ucs2_char kEmpty[] = {0};

// An icon outside the list gives no mark. Since a block always sets the mark, such an icon also
// clears a mark the row had before.
std::uint8_t MarkOf(std::uint32_t icon) {
    switch (icon) {
        case SMS_FCD_ICON_FOLDER: return ROW_MARK_FOLDER;
        case SMS_FCD_ICON_UNREAD: return ROW_MARK_UNREAD;
        case SMS_FCD_ICON_READ: return ROW_MARK_READ;
        case SMS_FCD_ICON_TO_SEND: return ROW_MARK_TO_SEND;
        case SMS_FCD_ICON_SENT: return ROW_MARK_SENT;
        case SMS_FCD_ICON_REPORT: return ROW_MARK_REPORT;
        case SMS_FCD_ICON_PICTURE: return ROW_MARK_PAGE;
        case SMS_FCD_ICON_TEMPLATE: return ROW_MARK_TEMPLATE;
        default: return ROW_MARK_NONE;
    }
}

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    const auto* e = ooc_as<const PANEL_CHILD_ENTRY>(a2);
    // The zone of the last child entry also carries the end-of-table flag, which is not part of
    // the zone and is masked off before the base class sees it.
    ooc_send_super(&SmsFcdLines_Class.base, o, OOC_CONSTRUCT, e->zone & ~PANEL_ZONE_LAST, e->id, 0);
    auto* l = static_cast<Lines*>(o);
    l->answer = 0;
    l->count = 0;
    l->asked = nullptr;
    return ooc_ptr(o);
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* l = static_cast<Lines*>(o);
    if (l->asked) os_block_dealloc(l->asked);
    l->asked = nullptr;
    // Sent before the base class finalizes, while the parent pointer can still be read.
    if (Panel* p = Parent(o)) panel_notify_owner(p, SMS_FCD_NTF_GIVE_TEXT, 0, 0, 0);
    return ooc_send_super(&SmsFcdLines_Class.base, o, id, a1, a2, a3);
}

// A null text blanks the key instead of leaving the old label, unlike the line text command, which
// ignores null.
void KeyText(void* o, std::uint16_t child, OocWord text) {
    if (void* key = Child(o, child)) ooc_send2(key, WGT_SET_ATTRIBUTE, ATTR_TEXT, text ? text : ooc_ptr(kEmpty));
}

// Asks for the pages within reach of `focus` not asked before, in order.
void AskAround(void* o, std::uint32_t focus) {
    auto* l = static_cast<Lines*>(o);
    // Without this test a count of 0 would make `count - 1` below wrap to a huge line number.
    if (!l->asked || l->count == 0) return;
    // The comparison keeps the unsigned subtraction from wrapping near the top. Focus 14 gives 7 /
    // 8 = page 0, focus 15 gives 8 / 8 = page 1, so page 0 is no longer in reach.
    const std::uint32_t first = focus > kReach ? (focus - kReach) / kPage : 0;
    const std::uint32_t last = (focus + kReach < l->count ? focus + kReach : l->count - 1) / kPage;
    for (std::uint32_t page = first; page <= last; ++page) {
        if (l->asked[page]) continue;
        // Marked before the owner is told, so a command that comes back during the notification
        // cannot ask for the same page again.
        l->asked[page] = 1;
        const std::uint32_t start = page * kPage;
        const std::uint32_t n = start + kPage <= l->count ? kPage : l->count - start;
        panel_notify_owner(Parent(o), SMS_FCD_NTF_LINES, start, n, 0);
    }
}

// Returns 1 for a command it knows, even if there was nothing to change, and 0 for others or when
// the rows child is absent. For the line commands a1 is the line and a2 the value.
OocWord Command(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    auto* l = static_cast<Lines*>(o);
    void* rows = Child(o, ROW_PANEL_CHILD_ROWS);
    if (!rows) return 0;
    switch (id) {
        case SMS_FCD_CMD_KEY_A: KeyText(o, ROW_PANEL_CHILD_LEFT, a2); break;
        case SMS_FCD_CMD_KEY_B: KeyText(o, ROW_PANEL_CHILD_RIGHT, a2); break;
        case SMS_FCD_CMD_TITLE:
            if (void* title = Child(o, ROW_PANEL_CHILD_TITLE); title && a1) ooc_send1(title, WGT_SET_ATTRIBUTES, a1);
            break;
        case SMS_FCD_CMD_RANGE: {
            if (l->count != 0) break;  // once per panel
            // a1 is the index of the last line: 19 means 20 lines, which need (20 + 7) / 8 = 3
            // page marks.
            std::uint32_t count = static_cast<std::uint32_t>(a1) + 1;
            if (count > SMS_FCD_MAX_MESSAGES) count = SMS_FCD_MAX_MESSAGES;
            l->asked = static_cast<std::uint8_t*>(os_block_alloc((count + kPage - 1) / kPage));
            // `count` is still 0 here, so after a failed allocation no lines are asked for and a
            // later range command may try again.
            if (!l->asked) break;
            std::memset(l->asked, 0, (count + kPage - 1) / kPage);
            l->count = count;
            // The rows need their count before a focus can be set among them.
            ooc_send2(rows, ROW_PANEL_ROWS_COUNT, 0, count);
            ooc_send2(rows, ROW_PANEL_ROWS_FOCUS, 0, a2);
            // A focus past the end is taken as the last line, which keeps AskAround inside the
            // page table.
            AskAround(o, static_cast<std::uint32_t>(a2) < count ? static_cast<std::uint32_t>(a2) : count - 1);
            break;
        }
        case LIST_CODE_FOCUS: {
            // Narrowed to a signed value so that a negative focus is seen as such and dropped.
            // Before the range command `count` is 0 and every focus is dropped.
            const auto focus = static_cast<std::int32_t>(static_cast<std::intptr_t>(a2));
            if (focus < 0 || static_cast<std::uint32_t>(focus) >= l->count) break;
            panel_notify_owner(Parent(o), SMS_FCD_NTF_FOCUS, 0, static_cast<OocWord>(focus), 0);
            AskAround(o, static_cast<std::uint32_t>(focus));
            break;
        }
        case SMS_FCD_CMD_BLOCK: {
            const auto* item = ooc_as<const SmsFcdItem>(a2);
            if (item) {
                ooc_send2(rows, ROW_PANEL_ROWS_MARK, a1, MarkOf(item->icon));
                // A block without text leaves the row's text alone; the text command can set it
                // separately.
                if (item->text) ooc_send2(rows, ROW_PANEL_ROWS_TEXT, a1, ooc_ptr(item->text));
            }
            l->answer = a2;  // given back at once
            break;
        }
        case SMS_FCD_CMD_TEXT:
            if (a2) ooc_send2(rows, ROW_PANEL_ROWS_TEXT, a1, a2);
            l->answer = 0;  // not kept
            break;
        case SMS_FCD_CMD_ANSWER: {
            // Taken and cleared before the owner is told, so a block is given back once; a further
            // answer command without a new block gives 0.
            const OocWord answer = l->answer;
            l->answer = 0;
            panel_notify_owner(Parent(o), SMS_FCD_NTF_ANSWER, 0, answer, 0);
            break;
        }
        case SMS_FCD_CMD_TOP: {
            const auto top = static_cast<std::int32_t>(static_cast<std::intptr_t>(ooc_send(rows, ROW_PANEL_ROWS_TOP, 0, 0, 0)));
            panel_notify_owner(Parent(o), SMS_FCD_NTF_TOP, SMS_FCD_TOP_QUESTION, static_cast<OocWord>(top < 0 ? 0 : top), 0);
            break;
        }
        default: return 0;
    }
    return 1;
}

// The zero entry ends the table; the class record below leaves it out of its count.
const OocEvent kLinesEvents[] = {
    {OOC_CONSTRUCT, Construct},   {OOC_FINALIZE, Finalize},       {SMS_FCD_CMD_KEY_A, Command},
    {SMS_FCD_CMD_KEY_B, Command}, {SMS_FCD_CMD_TITLE, Command},    {SMS_FCD_CMD_RANGE, Command},
    {SMS_FCD_CMD_BLOCK, Command}, {SMS_FCD_CMD_TEXT, Command},     {SMS_FCD_CMD_ANSWER, Command},
    {SMS_FCD_CMD_TOP, Command},   {LIST_CODE_FOCUS, Command},     {0, nullptr},
};

// Lets the map accept commands that this panel has no use for.
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_0, 0, PA_LAST | PA_NONE)};
const PanelActionWord kSelect[] = {pa_head(PA_NOTIFY, SMS_FCD_NTF_SELECT, PA_LAST | PA_NONE)};
const PanelActionWord kOther[] = {pa_head(PA_NOTIFY, SMS_FCD_NTF_OTHER, PA_LAST | PA_NONE)};
const PanelActionWord kBack[] = {pa_head(PA_NOTIFY, SMS_FCD_NTF_BACK, PA_LAST | PA_NONE)};
// Builds an action that sends `event` to the lines widget; the two zero words are the places for
// the incoming a1 and a2.
#define TO_LINES(name, event) \
    const PanelActionWord name[] = {pa_head(kChildLines, event, PA_LAST | PA_TWO | kAB), 0, 0};
TO_LINES(kKeyA, SMS_FCD_CMD_KEY_A)
TO_LINES(kKeyB, SMS_FCD_CMD_KEY_B)
TO_LINES(kTitle, SMS_FCD_CMD_TITLE)
TO_LINES(kRange, SMS_FCD_CMD_RANGE)
TO_LINES(kBlock, SMS_FCD_CMD_BLOCK)
TO_LINES(kText, SMS_FCD_CMD_TEXT)
TO_LINES(kAnswer, SMS_FCD_CMD_ANSWER)
TO_LINES(kTop, SMS_FCD_CMD_TOP)
#undef TO_LINES
const PanelActionWord kLinesFocus[] = {pa_head(kChildLines, LIST_CODE_FOCUS, PA_LAST | PA_TWO | kAB), 0, 0};

// LIST_CODE_FOCUS is taken from the list child, unlike the commands above it. The last real entry
// carries PANEL_MAP_LAST, so a new entry has to go before it.
const PANEL_MAP_ENTRY kListMap[] = {
    {SMS_FCD_CMD_EMPTY, UI_KIND_COMMAND, kNothing},
    {SMS_FCD_CMD_RECORD, UI_KIND_COMMAND, kNothing},
    {SMS_FCD_CMD_KEY_A, UI_KIND_COMMAND, kKeyA},
    {SMS_FCD_CMD_RANGE, UI_KIND_COMMAND, kRange},
    {SMS_FCD_CMD_9E, UI_KIND_COMMAND, kNothing},
    {SMS_FCD_CMD_COUNT, UI_KIND_COMMAND, kNothing},
    {SMS_FCD_CMD_POSITION, UI_KIND_COMMAND, kNothing},
    {SMS_FCD_CMD_9F, UI_KIND_COMMAND, kNothing},
    {SMS_FCD_CMD_KEY_B, UI_KIND_COMMAND, kKeyB},
    {SMS_FCD_CMD_NUMBER, UI_KIND_COMMAND, kNothing},
    {SMS_FCD_CMD_TITLE, UI_KIND_COMMAND, kTitle},
    {SMS_FCD_CMD_BLOCK, UI_KIND_COMMAND, kBlock},
    {SMS_FCD_CMD_ANSWER, UI_KIND_COMMAND, kAnswer},
    {SMS_FCD_CMD_TEXT, UI_KIND_COMMAND, kText},
    {SMS_FCD_CMD_TOP, UI_KIND_COMMAND, kTop},
    {LIST_CODE_FOCUS, ROW_PANEL_CHILD_LIST, kLinesFocus},
    {0xE007 | UI_KEY_PRESS, UI_KIND_EVENT, row_panel_up},
    {0xE008 | UI_KEY_PRESS, UI_KIND_EVENT, row_panel_down},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kSelect},
    {0xE005 | UI_KEY_PRESS, UI_KIND_EVENT, kSelect},
    {0xE009 | UI_KEY_PRESS, UI_KIND_EVENT, kSelect},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kOther},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kBack},
    {0, 0, nullptr},
};

// The rows tell nothing themselves: the lines widget asks and reports.
const AttrWord kRowsAttrs[] = {2, attr_short(ROW_PANEL_ATTR_MAX_ROWS, SMS_FCD_MAX_MESSAGES)};

// The lines widget comes last and carries PANEL_ZONE_LAST; a child added after it would need to
// take over that flag.
const PANEL_CHILD_ENTRY kListChildren[] = {
    ROW_PANEL_TITLE_CHILD,
    ROW_PANEL_LIST_CHILD,
    ROW_PANEL_LEFT_CHILD,
    ROW_PANEL_RIGHT_CHILD,
    ROW_PANEL_ROWS_CHILD(kRowsAttrs, 0),
    {kChildLines, 0, &SmsFcdLines_Class.base, PANEL_ZONE_LAST, 0, nullptr, nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION sms_fcd_list_panel = {kListChildren, kListMap, ROW_PANEL_LAYOUT};

const WidgetClass SmsFcdLines_Class = {
    {&SmsFcdLines_Class.base, &CoreWidget_Class.base, kLinesEvents,
     static_cast<std::uint16_t>(std::size(kLinesEvents) - 1), sizeof(Lines), "SmsFcdLines"},
    nullptr, nullptr, 0, 0, nullptr};
