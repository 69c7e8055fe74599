// The text editor panel and its event map.
#include "im_editor_panel.h"

#include "im_abstr.h"
#include "im_manager.h"
#include "im_modes.h"
#include "ui_types.h"
#include "wgt_editor.h"

namespace {

// ---- The link: the history question of the input methods ----
//
// The methods ask with a pointer to one word; the manager answers with a
// whole history record, which is read here and reduced to that word.

OocWord LinkConstruct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    // The entry is this widget's own row of kChildren. Its zone field doubles as the end mark of
    // that list, so PANEL_ZONE_LAST is taken off before the base class sees it; here that leaves
    // zone 0.
    const auto* e = ooc_as<const PANEL_CHILD_ENTRY>(a2);
    ooc_send_super(&EditorModeLink_Class.base, o, OOC_CONSTRUCT, e->zone & ~PANEL_ZONE_LAST, e->id,
                   ooc_ptr(e->attributes));
    return ooc_ptr(o);
}

OocWord HistoryAsked(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* answer = ooc_as<OocWord>(a1);
    // Without a place for the answer there is nothing to do. Otherwise the answer is set to 0
    // before the lookups, so a link without a parent, or a panel without a manager, reports no
    // history instead of leaving the caller's word as it was.
    if (!answer) return 0;
    *answer = 0;
    auto* panel = static_cast<Panel*>(static_cast<CoreWidget*>(o)->parent);
    void* manager = panel ? panel_child_by_id(panel, EDP_MANAGER_ID) : nullptr;
    if (!manager) return 0;
    // Zeroed first, so that a manager which fills nothing in leaves row null and the answer at 0.
    IMM_HISTORY_ANSWER newest{};
    ooc_send2(manager, IMM_HISTORY_QUERY, 0, ooc_ptr(&newest));
    *answer = newest.row ? 1 : 0;
    return 0;
}

const OocEvent kLinkEvents[] = {{OOC_CONSTRUCT, LinkConstruct}, {EDP_HISTORY_ASKED, HistoryAsked}, {0, nullptr}};

// ---- The map ----

constexpr std::uint32_t kFromR = PA_FROM_A | PA_FROM_B | PA_FROM_C;

// The steps run in this order because the editor and the manager work from the attributes that the
// first step stores. The flags of a head decide how many argument words follow it: none with
// PA_NONE, one with PA_ONE, otherwise three. A wrong count would make an argument be read as a
// head.
const PanelActionWord kStart[] = {
    pa_head(PA_SELF, WGT_SET_ATTRIBUTES, PA_FROM_A | PA_ONE), 0,
    pa_head(EDP_EDITOR_ID, VE_LOAD_ATTRIBUTES, PA_NONE),
    pa_head(EDP_MANAGER_ID, IMM_LOAD_TYPE, PA_LAST | PA_ONE), 0,
};
// A list of one step. The three zeros only hold the places of the arguments, which kFromR takes
// from the event's record.
#define TO(id, name, event) const PanelActionWord name[] = {pa_head(id, event, PA_LAST | kFromR), 0, 0, 0};
TO(EDP_MANAGER_ID, kNext, IMM_NEXT)
TO(EDP_MANAGER_ID, kBack, IMM_BACK)
TO(EDP_MANAGER_ID, kSelect, IMM_SELECT)
TO(EDP_LINK_ID, kAsk, EDP_HISTORY_ASKED)
#undef TO
// The input panel's renamed requests: the application hears of them
// before the manager acts.
#define RENAMED(name, code, event)                                                                   \
    const PanelActionWord name[] = {pa_head(PA_NOTIFY_0, code, kFromR), 0, 0, 0,                     \
                                    pa_head(EDP_MANAGER_ID, event, PA_LAST | kFromR), 0, 0, 0};
RENAMED(kTables, 184, IMM_REPORT_TABLES)
RENAMED(kLoadType, 186, IMM_LOAD_TYPE)
RENAMED(kHistory, 188, IMM_HISTORY_OP)
RENAMED(kReturn, 190, IMM_RETURN)
#undef RENAMED
// The input method shown: the editor hands itself to it, the application
// hears of it.
const PanelActionWord kShown[] = {
    pa_head(EDP_EDITOR_ID, VE_FORWARD, PA_FROM_A | PA_ONE), 0,
    pa_head(PA_NOTIFY, 97, PA_LAST | kFromR), 0, 0, 0,
};
// Commands of the application for the input method.
#define TO_INPUT(code) const PanelActionWord kInput##code[] = {pa_head(EDP_MODE_PANEL_ID, code, PA_LAST | kFromR), 0, 0, 0};
// The target, child 3, has no row in kChildren because the manager makes it. Each code needs both
// its list here and a COMMAND row in kMap, which finds the list by the pasted name: a row without
// a list does not compile, and a list without a row is never reached.
TO_INPUT(174) TO_INPUT(175) TO_INPUT(176) TO_INPUT(179) TO_INPUT(181) TO_INPUT(183) TO_INPUT(195) TO_INPUT(196)
TO_INPUT(197) TO_INPUT(248) TO_INPUT(249) TO_INPUT(264) TO_INPUT(265) TO_INPUT(266) TO_INPUT(225)
#undef TO_INPUT
// Reports for the application, with their own code.
#define REPORT(code) const PanelActionWord kReport##code[] = {pa_head(PA_NOTIFY, code, PA_LAST | kFromR), 0, 0, 0};
REPORT(5) REPORT(6) REPORT(31) REPORT(36) REPORT(39) REPORT(40) REPORT(41) REPORT(42) REPORT(43) REPORT(44)
REPORT(45) REPORT(46) REPORT(47) REPORT(48) REPORT(86) REPORT(87) REPORT(90) REPORT(91) REPORT(94) REPORT(96)
REPORT(99) REPORT(102) REPORT(103) REPORT(137) REPORT(180) REPORT(182) REPORT(243)
#undef REPORT

#define ON(code, actions) {code, UI_KIND_EVENT, actions}
#define COMMAND(code) {code, UI_KIND_COMMAND, kInput##code}
#define REPORTED(code) {code, UI_KIND_EVENT, kReport##code}

const PANEL_MAP_ENTRY kMap[] = {
    {EDP_CMD_START, UI_KIND_COMMAND, kStart},
    COMMAND(174), COMMAND(175), COMMAND(176), COMMAND(179), COMMAND(181), COMMAND(183), COMMAND(195),
    COMMAND(196), COMMAND(197), COMMAND(248), COMMAND(249), COMMAND(264), COMMAND(265), COMMAND(266),
    COMMAND(225),
    ON(97, kShown), ON(98, kNext), ON(100, kBack), ON(194, kSelect), ON(261, kAsk), ON(184, kTables),
    ON(186, kLoadType), ON(188, kHistory), ON(190, kReturn),
    REPORTED(5), REPORTED(6), REPORTED(31), REPORTED(36), REPORTED(39), REPORTED(40), REPORTED(41),
    REPORTED(42), REPORTED(43), REPORTED(44), REPORTED(45), REPORTED(46), REPORTED(47), REPORTED(48),
    REPORTED(86), REPORTED(87), REPORTED(90), REPORTED(91), REPORTED(94), REPORTED(96), REPORTED(99),
    REPORTED(102), REPORTED(103), REPORTED(137), REPORTED(180), REPORTED(182),
    {243, UI_KIND_EVENT | PANEL_MAP_LAST, kReport243},
    {0, 0, nullptr},
};
#undef ON
#undef COMMAND
#undef REPORTED

// The editor's maximum comes with its attributes (0xC04A at the start).
const PANEL_CHILD_ENTRY kChildren[] = {
    {EDP_EDITOR_ID, 0, &VEWidget_Class.base, 0, 0, nullptr, nullptr, 0},
    {EDP_MANAGER_ID, 0, &InputModeManager_Class.base, 0, 0, nullptr, nullptr, 0},
    {EDP_LINK_ID, 0, &EditorModeLink_Class.base, PANEL_ZONE_LAST, 0, nullptr, nullptr, 0},
};

}  // namespace

// The count 2 is the rows of kLinkEvents without the closing zero row and must change with it. The
// link adds no fields, so its size is that of CoreWidget.
const WidgetClass EditorModeLink_Class = {
    {&EditorModeLink_Class.base, &CoreWidget_Class.base, kLinkEvents, 2, sizeof(CoreWidget), "EditorModeLink"},
    nullptr, nullptr, 0, 0, nullptr};

const PANEL_DEFINITION text_editor_panel = {kChildren, kMap, EDP_LAYOUT};

// The child comes back untyped, so it is cast only after panel_is_panel confirms it; a plain
// widget under this id gives null.
Panel* edp_find(Panel* parent, std::uint16_t id) {
    void* child = parent ? panel_child_by_id(parent, id) : nullptr;
    return child && panel_is_panel(child) ? static_cast<Panel*>(child) : nullptr;
}

void* edp_text_model(Panel* editor) { return editor ? panel_child_by_id(editor, EDP_EDITOR_ID) : nullptr; }

// Looks the method up anew through the mode panel on each call. That panel belongs to the current
// mode, so a result should not be kept across a change of mode.
void* edp_input_method(Panel* editor) {
    Panel* mode = edp_find(editor, EDP_MODE_PANEL_ID);
    return mode ? panel_child_by_id(mode, IM_WIDGET_ID) : nullptr;
}

void edp_command(Panel* editor, std::uint16_t code, OocWord a) {
    if (!editor) return;
    // The record lives on the stack for the length of the send only. Its kind is the command kind,
    // so it is meant for the command rows of kMap: code 174 with a text goes through kInput174 to
    // child 3, with the text as first argument and zeros as the other two.
    UI_EVENT_REC r{code, UI_KIND_COMMAND, a, 0, 0};
    ooc_send(editor, PANEL_HANDLE_EVENT, ooc_ptr(&r), 0, 0);
}
