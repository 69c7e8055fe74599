// The stopwatch's display panel, for the running and stopped displays and
// the result view: the title in the strip, a list whose first row is the
// main time and whose further rows are the entries (item 0, the newest in
// the live displays, right under the time), and the two soft keys.
//
// Commands (a, b): 147 (text or 0) the left soft key; 154 (text) the right
// one; 156 (descriptor) the title; 153 (text) the main time; 157 (count)
// the entries: the panel asks for the items with 198 (0, count) and takes
// each with 151 (index, item block), handing every block back with 196
// (0x7296, block); 148, 150 and 158 change nothing here. Keys: the left
// soft key 159, the right one 144, the clear key 146, the end key (its
// press, or the release of the switch key) 194.
#include <iterator>

#include "panel.h"
#include "row_panel.h"
#include "stw_app.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_core.h"

extern const WidgetClass StwFeed_Class;

namespace {

constexpr std::uint16_t kChildFeed = 7;
constexpr std::uint16_t kRows = STW_TIMES_MAX + 1;
constexpr std::uint16_t kEvLeft = 0x7F60, kEvRight = 0x7F61, kEvTitle = 0x7F62, kEvTime = 0x7F63,
                        kEvCount = 0x7F64, kEvItem = 0x7F65, kEvIndex = 0x7F66;
constexpr std::uint32_t kAB = PA_FROM_A | PA_FROM_B;
const ucs2_char kEmpty[] = {0};

struct Feed {
    CoreWidget core;
    ucs2_char shown[kRows][STW_ENTRY_UNITS + 4];  // what each row was given
};

Panel* Parent(void* o) { return static_cast<Panel*>(static_cast<Feed*>(o)->core.parent); }

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    const auto* e = ooc_as<const PANEL_CHILD_ENTRY>(a2);
    ooc_send_super(&StwFeed_Class.base, o, OOC_CONSTRUCT, e->zone & ~PANEL_ZONE_LAST, e->id, 0);
    return ooc_ptr(o);
}

void* Rows(Panel* p) {
    void* rows = panel_child_by_id(p, ROW_PANEL_CHILD_ROWS);
    if (rows) ooc_send2(rows, ROW_PANEL_ROWS_COUNT, 0, kRows);  // made once per panel
    return rows;
}

void Row(void* feed, void* rows, unsigned row, OocWord text) {
    const ucs2_char* t = text ? ooc_as<const ucs2_char>(text) : kEmpty;
    ooc_send2(rows, ROW_PANEL_ROWS_MARK, row, ROW_MARK_NONE);
    ooc_send2(rows, ROW_PANEL_ROWS_TEXT, row, ooc_ptr(t));
    ucs2_char* out = static_cast<Feed*>(feed)->shown[row];
    const ucs2_char* s = text_get(t, text_current_language);
    unsigned k = 0;
    for (; s && s[k] && k + 1 < STW_ENTRY_UNITS + 4; ++k) out[k] = s[k];
    out[k] = 0;
}

// A soft key's label changed: the button is drawn again with it.
void Label(Panel* p, std::uint16_t child, OocWord text) {
    void* w = panel_child_by_id(p, child);
    if (!w) return;
    ooc_send2(w, WGT_SET_ATTRIBUTE, ATTR_TEXT, text ? text : ooc_ptr(kEmpty));
    CoreWidget_SetDirty(w, 1);
}

OocWord Command(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    Panel* p = Parent(o);
    if (!p) return 0;
    switch (id) {
    case kEvLeft: Label(p, ROW_PANEL_CHILD_LEFT, a1); break;
    case kEvRight: Label(p, ROW_PANEL_CHILD_RIGHT, a1); break;
    case kEvTitle:
        if (void* w = panel_child_by_id(p, ROW_PANEL_CHILD_TITLE); w && a1) {
            ooc_send1(w, WGT_SET_ATTRIBUTES, a1);
            CoreWidget_SetDirty(w, 1);
        }
        break;
    case kEvTime:
        if (void* rows = Rows(p)) Row(o, rows, 0, a1);
        break;
    case kEvCount: {
        void* rows = Rows(p);
        if (!rows) break;
        const auto count = static_cast<std::uint32_t>(a1 < STW_TIMES_MAX ? a1 : STW_TIMES_MAX);
        for (std::uint32_t k = count + 1; k < kRows; ++k) Row(o, rows, k, 0);
        if (count) panel_notify_owner(p, STW_NTF_NEED_ITEMS, 0, count, 0);
        break;
    }
    case kEvItem: {
        auto* block = ooc_as<StwItemBlock>(a2);
        if (!block) break;
        if (void* rows = Rows(p); rows && a1 < STW_TIMES_MAX) Row(o, rows, static_cast<unsigned>(a1) + 1, ooc_ptr(block->text));
        panel_notify_owner(p, STW_NTF_RETURNED, STW_BLOCK_ITEM, a2, 0);
        break;
    }
    case kEvIndex:
        if (a1) panel_notify_owner(p, STW_NTF_RETURNED, STW_BLOCK_INDEX, a1, 0);
        break;
    default: return 0;
    }
    return 1;
}

const OocEvent kFeedEvents[] = {{OOC_CONSTRUCT, Construct}, {kEvLeft, Command},  {kEvRight, Command},
                                {kEvTitle, Command},        {kEvTime, Command},  {kEvCount, Command},
                                {kEvItem, Command},         {kEvIndex, Command}, {0, nullptr}};

}  // namespace

const WidgetClass StwFeed_Class = {
    {&StwFeed_Class.base, &CoreWidget_Class.base, kFeedEvents, static_cast<std::uint16_t>(std::size(kFeedEvents) - 1),
     sizeof(Feed), "StwFeed"},
    nullptr, nullptr, 0, 0, nullptr};

namespace {

#define TO(name, event) const PanelActionWord name[] = {pa_head(kChildFeed, event, PA_LAST | PA_TWO | kAB), 0, 0};
TO(kLeft, kEvLeft)
TO(kRight, kEvRight)
TO(kTitle, kEvTitle)
TO(kTime, kEvTime)
TO(kCount, kEvCount)
TO(kItem, kEvItem)
TO(kIndex, kEvIndex)
#undef TO
#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_NONE)};
NOTIFY(kLeftKey, STW_NTF_LEFT)
NOTIFY(kRightKey, STW_NTF_RIGHT)
NOTIFY(kClearKey, STW_NTF_CLEAR)
NOTIFY(kExitKey, STW_NTF_EXIT)
#undef NOTIFY
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_0, 0, PA_LAST | PA_NONE)};

const PANEL_MAP_ENTRY kMap[] = {
    {STW_CMD_LEFT, UI_KIND_COMMAND, kLeft},
    {STW_CMD_LEFT_GONE, UI_KIND_COMMAND, kNothing},
    {STW_CMD_INDEX, UI_KIND_COMMAND, kIndex},
    {STW_CMD_ATTRIBUTE, UI_KIND_COMMAND, kNothing},
    {STW_CMD_ITEM, UI_KIND_COMMAND, kItem},
    {STW_CMD_TIME, UI_KIND_COMMAND, kTime},
    {STW_CMD_RIGHT, UI_KIND_COMMAND, kRight},
    {STW_CMD_TITLE, UI_KIND_COMMAND, kTitle},
    {STW_CMD_COUNT, UI_KIND_COMMAND, kCount},
    {STW_CMD_SCROLL, UI_KIND_COMMAND, kNothing},
    {0xE007 | UI_KEY_PRESS, UI_KIND_EVENT, row_panel_up},
    {0xE008 | UI_KEY_PRESS, UI_KIND_EVENT, row_panel_down},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kLeftKey},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kRightKey},
    {0xE04D | UI_KEY_PRESS, UI_KIND_EVENT, kClearKey},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kExitKey},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kExitKey},
    {0, 0, nullptr},
};

const AttrWord kRowsAttrs[] = {2, attr_short(ROW_PANEL_ATTR_MAX_ROWS, kRows)};

const PANEL_CHILD_ENTRY kChildren[] = {
    ROW_PANEL_TITLE_CHILD,
    ROW_PANEL_LIST_CHILD,
    ROW_PANEL_LEFT_CHILD,
    ROW_PANEL_RIGHT_CHILD,
    ROW_PANEL_ROWS_CHILD(kRowsAttrs, 0),
    {kChildFeed, 0, &StwFeed_Class.base, PANEL_ZONE_LAST, 0, nullptr, nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION stw_display_panel = {kChildren, kMap, ROW_PANEL_LAYOUT};

const ucs2_char* stw_display_row(const void* feed, unsigned row) {
    if (!feed || row >= kRows) return nullptr;
    return static_cast<const Feed*>(feed)->shown[row];
}
