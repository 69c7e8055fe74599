// The browser panel: the page's title over the view widget, the soft keys'
// labels under it. Its event map
// turns the application's and the phone shell's commands into the title
// label's text and the view widget's events, the phone keys into the view
// widget's key events, and the end key into notification 0x8462 to the
// application.
#include <array>

#include "panel.h"
#include "rz_browser_application.h"
#include "rz_browser_appservices.h"
#include "text.h"
#include "rz_browser_viewwidget.h"
#include "wgt_label.h"

namespace {

constexpr std::uint32_t kFromR = PA_FROM_A | PA_FROM_B | PA_FROM_C;
constexpr std::uint16_t kLayout = RZ_BROWSER_PANEL_LAYOUT;
constexpr std::uint16_t kTitle = RZ_BROWSER_PANEL_TITLE;
constexpr std::uint16_t kView = RZ_BROWSER_PANEL_VIEW;
constexpr std::uint16_t kLeftKey = RZ_BROWSER_PANEL_LEFT_KEY, kRightKey = RZ_BROWSER_PANEL_RIGHT_KEY;
constexpr std::uint16_t kEndKey = 0xE802;

// Commands: to the view widget with the record's words.
#define TO_VIEW(name, event) const PanelActionWord name[] = {pa_head(kView, event, PA_LAST | kFromR), 0, 0, 0};
TO_VIEW(kSetBoxTree, RZ_MVC_VIEWWIDGET_SET_BOX_TREE)
TO_VIEW(kShowBox, RZ_MVC_VIEWWIDGET_SHOW_BOX)
TO_VIEW(kActivate, RZ_MVC_VIEWWIDGET_ACTIVATE)
TO_VIEW(kTimer, RZ_MVC_VIEWWIDGET_TIMER)
TO_VIEW(kSaveToPhoneBook, RZ_MVC_VIEWWIDGET_SAVE_TO_PHONEBOOK)
TO_VIEW(kTabItem, RZ_MVC_VIEWWIDGET_SELECT_TAB_ITEM)
#undef TO_VIEW
// A label's text: the label of the command's first word takes its value
// record as attributes (through the view widget, its sibling).
const PanelActionWord kTitleText[] = {pa_head(kView, RZ_MVC_VIEWWIDGET_SET_LABEL, PA_LAST | kFromR), 0, 0, 0};
// A soft key's label: the command's first word is its text id.
constexpr std::uint32_t kSecondFromA = 0x100;  // the action's a2 is the record's a
const PanelActionWord kLeftText[] = {pa_head(kLeftKey, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | kSecondFromA),
                                     0, ATTR_TEXT};
const PanelActionWord kRightText[] = {
    pa_head(kRightKey, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | kSecondFromA), 0, ATTR_TEXT};
const PanelActionWord kEnd[] = {pa_head(PA_NOTIFY, RZ_BROWSER_NTF_END_KEY, PA_LAST | PA_NONE)};

// Keys: a press gives the key to the view widget; a repeat and a release
// end it (a release of a digit, '*', '#' or a soft or call key activates).
constexpr std::uint16_t kKeys[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '*', '#', 0xE003, 0xE004,
                                   0xE005, 0xE006, 0xE007, 0xE008, 0xE009, 0xE00D, 0xE00E};
constexpr std::size_t kKeyCount = std::size(kKeys);
bool Activates(std::uint16_t key) { return key <= 0xE009; }

struct KeyActions {
    PanelActionWord press[2];
};
constexpr std::array<KeyActions, kKeyCount> MakePresses() {
    std::array<KeyActions, kKeyCount> a{};
    for (std::size_t i = 0; i < kKeyCount; ++i)
        a[i] = {{pa_head(kView, RZ_MVC_VIEWWIDGET_KEY_PRESS, PA_LAST | PA_ONE), kKeys[i]}};
    return a;
}
constexpr std::array<KeyActions, kKeyCount> kPresses = MakePresses();
const PanelActionWord kDigitActivate[] = {pa_head(kView, RZ_MVC_VIEWWIDGET_DIGIT_ACTIVATE, PA_LAST | PA_NONE)};
const PanelActionWord kRepeat[] = {pa_head(kView, RZ_MVC_VIEWWIDGET_KEY_REPEAT, PA_LAST | PA_NONE)};
const PanelActionWord kRelease[] = {pa_head(kView, RZ_MVC_VIEWWIDGET_KEY_RELEASE, PA_LAST | PA_NONE)};

constexpr std::size_t kCommandEntries = 9;
constexpr std::size_t kMapSize = kCommandEntries + 3 * kKeyCount + 2;
std::array<PANEL_MAP_ENTRY, kMapSize> MakeMap() {
    std::array<PANEL_MAP_ENTRY, kMapSize> m{};
    std::size_t n = 0;
    m[n++] = {RZ_BROWSER_CMD_SET_BOX_TREE, UI_KIND_COMMAND, kSetBoxTree};
    m[n++] = {RZ_BROWSER_CMD_SHOW_BOX, UI_KIND_COMMAND, kShowBox};
    m[n++] = {RZ_BROWSER_CMD_ACTIVATE, UI_KIND_COMMAND, kActivate};
    m[n++] = {RZ_BROWSER_CMD_TITLE, UI_KIND_COMMAND, kTitleText};
    m[n++] = {RZ_BROWSER_CMD_SOFT_KEY_1, UI_KIND_COMMAND, kLeftText};
    m[n++] = {RZ_BROWSER_CMD_SOFT_KEY_2, UI_KIND_COMMAND, kRightText};
    m[n++] = {RZ_BROWSER_CMD_TIMER, UI_KIND_COMMAND, kTimer};
    m[n++] = {RZ_BROWSER_CMD_SAVE_TO_PHONEBOOK, UI_KIND_COMMAND, kSaveToPhoneBook};
    m[n++] = {RZ_BROWSER_CMD_TAB_ITEM, UI_KIND_COMMAND, kTabItem};
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        const std::uint16_t k = kKeys[i];
        m[n++] = {static_cast<std::uint16_t>(k | UI_KEY_PRESS), UI_KIND_EVENT, kPresses[i].press};
        m[n++] = {static_cast<std::uint16_t>(k | UI_KEY_PRESS), UI_KIND_KEY_LONG, kRepeat};
        m[n++] = {static_cast<std::uint16_t>(k | UI_KEY_RELEASE), UI_KIND_EVENT,
                  Activates(k) ? kDigitActivate : kRelease};
    }
    m[n++] = {kEndKey, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd};
    m[n] = {0, 0, nullptr};
    return m;
}
const std::array<PANEL_MAP_ENTRY, kMapSize> kMap = MakeMap();

const ucs2_char kEmpty[] = {0};
// The title in the small font of the 9-row strip, centred.
const FontSpec kTitleFont = {"velto_9", "light"};
const AttrWord kTitleAttrs[] = {6, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_long(ATTR_TEXT_FONTSPEC),
                                ooc_ptr(&kTitleFont), attr_short(ATTR_TEXT_ALIGN, 4)};
// The soft keys' labels in the same font in the strip below the view, the
// left one at the left, the right one at the right.
// Browsing, the left key opens the options and the right one goes back.
const AttrWord kLeftAttrs[] = {6, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(RZ_BROWSER_TEXT_OPTIONS)),
                               attr_long(ATTR_TEXT_FONTSPEC), ooc_ptr(&kTitleFont), attr_short(ATTR_TEXT_ALIGN, 1)};
const AttrWord kRightAttrs[] = {6, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(RZ_BROWSER_TEXT_EXIT)),
                                attr_long(ATTR_TEXT_FONTSPEC), ooc_ptr(&kTitleFont), attr_short(ATTR_TEXT_ALIGN, 2)};
const PANEL_CHILD_ENTRY kChildren[] = {
    {kTitle, 0, &LabelWidget_Class.base, RZ_BROWSER_PANEL_TITLE_ZONE, 0, kTitleAttrs, nullptr, 0},
    {kView, 0, &RZ_MVC_ViewWidget_Class.base, RZ_BROWSER_PANEL_VIEW_ZONE, 0, nullptr, nullptr, 0},
    {kLeftKey, 0, &LabelWidget_Class.base, RZ_BROWSER_PANEL_LEFT_KEY_ZONE, 0, kLeftAttrs, nullptr, 0},
    {kRightKey, 0, &LabelWidget_Class.base, RZ_BROWSER_PANEL_RIGHT_KEY_ZONE | PANEL_ZONE_LAST, 0, kRightAttrs,
     nullptr, 0},
};

}  // namespace

const PANEL_DEFINITION RZ_Browser_PanelDefinition = {kChildren, kMap.data(), kLayout};
