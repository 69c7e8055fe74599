// The help panel and the wait note: a text widget over the applications'
// area that shows the help text, and the event map that turns the
// application's commands into widget operations and the keys into its
// notifications.
//
// Commands: 153 and 154 set the text; 151 starts the display, answered by
// 156 (started), 159 (the text needs no scrolling) and 157 (the whole text
// is on the screen); 144 asks for the text shown, answered by 160 with it;
// 146 to 150 and 152 change nothing.
// Keys: select and the left soft key 155, back 161, up 158, down 162, the
// right soft key 163.
#include <cstring>

#include "help_app.h"
#include "panel.h"
#include "wgt_text.h"

namespace {

constexpr std::uint16_t kTextId = 1;
constexpr std::uint16_t kTextZone = 0x90;
constexpr std::uint16_t kHelpLayout = 0x1C4;
constexpr std::uint16_t kNoteLayout = 0x180;
// Event of the help text widget: report the text it shows (notification 160).
constexpr std::uint16_t kReportText = 0x74F0;

OocWord Draw(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return TextWidget_Class.draw(o, id, a1, a2, a3);
}

OocWord ReportText(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* w = static_cast<TextWidget*>(o);
    panel_notify_owner(static_cast<Panel*>(w->base.core.parent), HELP_NOTE_SHOWN_TEXT, 0, ooc_ptr(w->text), 0);
    return 1;
}

const OocEvent kTextEvents[] = {{kReportText, ReportText}, {0, nullptr}};

}  // namespace

// A text widget that can tell its owner the text it shows.
extern const WidgetClass HelpTextWidget_Class;
const WidgetClass HelpTextWidget_Class = {
    {&HelpTextWidget_Class.base, &TextWidget_Class.base, kTextEvents, 1, sizeof(TextWidget), "HelpTextWidget"},
    nullptr, Draw, 0, 4, DrawableWidget_styles};

namespace {

PANEL_CHILD_ENTRY TextEntry() {
    PANEL_CHILD_ENTRY e = textwidget_entry(kTextId, kTextZone | PANEL_ZONE_LAST, nullptr, 1);
    e.cls = &HelpTextWidget_Class.base;
    return e;
}
const PANEL_CHILD_ENTRY kChildren[] = {TextEntry()};

constexpr std::uint32_t kOrderBA = 0x100;  // the record's b as the first argument
const PanelActionWord kSetText[] = {pa_head(kTextId, TEXTWIDGET_SET_TEXT, PA_LAST | PA_TWO | PA_FROM_B | kOrderBA), 0,
                                    0};
const PanelActionWord kShow[] = {pa_head(PA_NOTIFY_0, HELP_NOTE_STARTED, PA_NONE),
                                 pa_head(PA_NOTIFY_0, HELP_NOTE_FITS, PA_NONE),
                                 pa_head(PA_NOTIFY, HELP_NOTE_ALL_SHOWN, PA_LAST | PA_NONE)};
const PanelActionWord kAskShown[] = {pa_head(kTextId, kReportText, PA_LAST | PA_NONE)};
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_1, 0, PA_LAST | PA_NONE)};
#define KEY(name, code) const PanelActionWord k##name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_NONE)};
KEY(Ok, HELP_NOTE_OK) KEY(Back, HELP_NOTE_BACK) KEY(Up, HELP_NOTE_UP) KEY(Down, HELP_NOTE_DOWN)
KEY(Other, HELP_NOTE_OTHER)
#undef KEY

constexpr std::uint16_t kCmd = UI_KIND_COMMAND;
constexpr std::uint16_t kAny = UI_KIND_EVENT;

const PANEL_MAP_ENTRY kMap[] = {
    {HELP_CMD_TEXT, kCmd, kSetText},
    {HELP_CMD_LINE_TEXT, kCmd, kSetText},
    {HELP_CMD_SHOW, kCmd, kShow},
    {HELP_CMD_ASK_SHOWN, kCmd, kAskShown},
    {HELP_CMD_146, kCmd, kNothing},
    {HELP_CMD_147, kCmd, kNothing},
    {HELP_CMD_148, kCmd, kNothing},
    {HELP_CMD_TIMED_OUT, kCmd, kNothing},
    {HELP_CMD_DISMISSED, kCmd, kNothing},
    {HELP_CMD_STARTED, kCmd, kNothing},
    {0xE003 | UI_KEY_PRESS, kAny, kOk},
    {0xE005 | UI_KEY_PRESS, kAny, kOk},
    {0xE006 | UI_KEY_PRESS, kAny, kBack},
    {0xE007 | UI_KEY_PRESS, kAny, kUp},
    {0xE008 | UI_KEY_PRESS, kAny, kDown},
    {0xE004 | UI_KEY_PRESS, kAny | PANEL_MAP_LAST, kOther},
    {0, 0, nullptr},
};

}  // namespace

const PANEL_DEFINITION help_panel = {kChildren, kMap, kHelpLayout};
// The wait note: the notes service shows the text of its attribute list.
const PANEL_DEFINITION help_note_wait = {nullptr, nullptr, kNoteLayout};
