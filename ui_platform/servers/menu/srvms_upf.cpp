// The personal settings of a profile, one submenu (756) under each
// profile's submenu of the profiles menu, owned by the user profiles
// application (object 0x8F, action kind 1). The application titles it with
// the profile it personalises (request 13), fills the second line of each
// row with the stored value (slot 9) and marks the stored choice current.
// Its rows: the name (754, hidden for the first profile; its "Select"
// reports to the application, which opens the name editor), and the
// submenus of the ringing type (546: 547 to 551), the ringing tone (552:
// the tone items 553 to 617, labelled and shown by the application as the
// tone server lists them), the ringing volume (623: 624 to 628, labelled by
// the application), the vibrating alert (629: 630 and 631), the message
// alert tone (633: 634 to 638) and the keypad tones (640: 641 to 644, the
// last three labelled by the application) and the callers alerted for
// (539: all callers 540, the caller groups 541 to 545, which the
// application labels with the groups' names and marks by their "Select"'s
// label). Each choice's "Select" (kind 2,
// position 1, the default) reports slot 1 to the application; every row's
// "Back" (kind 2, position 2) goes back a level. The tone and
// level lists tell the application they were entered (1) and which row has
// the focus (9), for the previews; a profile's submenu tells it that it was
// entered (1), which has it read that profile's settings. The same rows
// make the active profile's personal settings (757, "Active profile", a row
// of the profiles menu), which tell the application when they are focused
// (9: the rows now belong to the active profile, the name's row hidden) and
// entered (1).
#include "menu_server.h"
#include "srvms.h"
#include "text.h"

namespace {

OocWord Text(std::uint16_t id) { return reinterpret_cast<OocWord>(TEXT_ID(id)); }
OocWord Words(const char16_t* s) { return reinterpret_cast<OocWord>(s); }

constexpr std::uint16_t kOwner = 0x8F;
constexpr std::uint16_t kPersonal = 756, kActive = 757, kName = 754, kAlertFor = 539;
constexpr std::uint16_t kTextSelect = 2776, kTextBack = 2731, kTextMark = 2757, kTextActiveProfile = 824;
constexpr std::uint8_t kValueSlot = 9, kSelectSlot = 1, kEndSlot = 2;
constexpr std::uint8_t kEnter = 6 << 2, kBackLevel = 3 << 2;
constexpr std::uint8_t kSelectFlags = MENU_ITEM_REPORT | MENU_ITEM_DEFAULT;
constexpr std::uint8_t kValueRow = 1;  // the menu sets' two-line row
constexpr std::uint8_t kEntered = 1, kFocus = MENU_EVENT_SHOWN;

const char16_t kNoText[] = u"";

const MENU_OBSERVER kListWatch[] = {{0, 0, kEntered, kOwner, 0, 0}, {0, 0, kFocus, kOwner, 0, MENU_OBSERVER_LAST}};
const MENU_OBSERVER kEnteredWatch[] = {{0, 0, kEntered, kOwner, 0, MENU_OBSERVER_LAST}};
const MENU_OBSERVER kFocusWatch[] = {{0, 0, kFocus, kOwner, 0, MENU_OBSERVER_LAST}};

// A value row: a submenu of choices, or for the name an entry.
enum Choices : std::uint8_t { kPlain, kPreviews, kChecks };
struct ValueRow {
    std::uint16_t id;
    const char16_t* label;
    std::uint16_t first, last;  // its choices; none for the name
    Choices choices;
};
constexpr ValueRow kValueRows[] = {
    {kName, u"Name", 0, 0, kPlain},
    {546, u"Ringing type", 547, 551, kPlain},
    {552, u"Ringing tone", 553, 617, kPreviews},
    {623, u"Ringing volume", 624, 628, kPreviews},
    {629, u"Vibrating alert", 630, 631, kPlain},
    {633, u"Message alert tone", 634, 638, kPreviews},
    {640, u"Keypad tones", 641, 644, kPreviews},
    {kAlertFor, u"Alert for", 540, 545, kChecks},
};
constexpr unsigned kValueCount = sizeof kValueRows / sizeof kValueRows[0];
constexpr unsigned kChoiceCount = (551 - 547 + 1) + (617 - 553 + 1) + 5 + 2 + 5 + 4 + 6;

// The choices' fixed labels; 0 where the application gives the label.
std::uint16_t ChoiceText(std::uint16_t id) {
    switch (id) {
        case 547: return 2453;
        case 548: return 2449;
        case 549: return 2452;
        case 550: return 2450;
        case 551: return 2451;
        case 630: return 2961;
        case 631: return 2960;
        case 634: return 2712;
        case 635: return 2715;
        case 636: return 2714;
        case 637: return 2710;
        case 638: return 2711;
        case 641: return 2170;
        case 540: return 2253;
        case 541: return 1749;
        case 542: return 1752;
        case 543: return 1750;
        case 544: return 1748;
        case 545: return 1751;
        default: return 0;
    }
}

MENU_ITEM_DATA g_value_data[kValueCount][4];
MENU_ITEM g_value_items[kValueCount][4];
MENU_ELEMENT_STATE g_value_states[kValueCount];
MENU_ELEMENT g_value_elements[kValueCount];
MENU_ITEM_DATA g_choice_data[kChoiceCount][3];
MENU_ITEM g_choice_items[kChoiceCount][3];
MENU_ELEMENT_STATE g_choice_states[kChoiceCount];
MENU_ELEMENT g_choice_elements[kChoiceCount];
MENU_ELEMENT* g_choice_children[kValueCount][617 - 553 + 2];
MENU_ELEMENT* g_personal_children[kValueCount + 1];
MENU_ITEM_DATA g_personal_data[2] = {{Words(u"Personalise"), kOwner, 0}, {Text(kTextSelect), kOwner, 0}};
MENU_ITEM g_personal_items[2] = {
    {&g_personal_data[0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
    {&g_personal_data[1], kSelectSlot, kSelectFlags | kEnter, menu_item_kind_byte(2, 1, true),
     menu_item_type_byte(0, 0)}};
MENU_ELEMENT_STATE g_personal_state;
MENU_ELEMENT g_personal;
// The active profile's personal settings (757): the same rows.
MENU_ITEM_DATA g_active_data[3] = {
    {Text(kTextActiveProfile), kOwner, 0}, {Text(kTextSelect), kOwner, 0}, {Text(kTextBack), kOwner, 0}};
MENU_ITEM g_active_items[3] = {
    {&g_active_data[0], 0, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
    {&g_active_data[1], kSelectSlot, kSelectFlags | kEnter, menu_item_kind_byte(2, 1, false), menu_item_type_byte(0, 0)},
    {&g_active_data[2], 0, kBackLevel, menu_item_kind_byte(2, 2, true), menu_item_type_byte(0, 0)}};
MENU_ELEMENT_STATE g_active_state;
MENU_ELEMENT g_active;

bool Build() {
    unsigned next = 0;
    for (unsigned r = 0; r < kValueCount; ++r) {
        const ValueRow& row = kValueRows[r];
        const bool menu = row.first != 0;
        const bool checks = row.choices == kChecks;
        // Label, the value's line (a text reference; the name's and the
        // alert-for groups' are texts the application keeps, value type 2),
        // "Select".
        g_value_data[r][0] = MENU_ITEM_DATA{Words(row.label), kOwner, 0};
        g_value_data[r][1] = MENU_ITEM_DATA{Words(kNoText), kOwner, 0};
        g_value_data[r][2] = MENU_ITEM_DATA{Text(kTextSelect), kOwner, 0};
        g_value_items[r][0] = MENU_ITEM{&g_value_data[r][0], 0, 0, menu_item_kind_byte(1, 1, false),
                                        menu_item_type_byte(0, 1)};
        g_value_items[r][1] = MENU_ITEM{&g_value_data[r][1], kValueSlot, 0, menu_item_kind_byte(1, 2, false),
                                        menu_item_type_byte(menu && !checks ? 4 : 0, 1)};
        g_value_items[r][2] = MENU_ITEM{&g_value_data[r][2], kSelectSlot,
                                        static_cast<std::uint8_t>(menu ? MENU_ITEM_DEFAULT | kEnter : kSelectFlags),
                                        menu_item_kind_byte(2, 1, false), menu_item_type_byte(0, menu ? 0 : 1)};
        g_value_data[r][3] = MENU_ITEM_DATA{Text(kTextBack), kOwner, 0};
        g_value_items[r][3] = MENU_ITEM{&g_value_data[r][3], 0, kBackLevel, menu_item_kind_byte(2, 2, true),
                                        menu_item_type_byte(0, 0)};
        g_value_states[r] = MENU_ELEMENT_STATE{kValueRow, 0, 0, 0, 0, 0};
        std::uint8_t type = menu ? MENU_TYPE_SUBMENU : MENU_TYPE_ENTRY;
        if (row.choices != kPlain) type |= MENU_TYPE_LIST_B;
        MENU_ELEMENT** children = nullptr;
        if (menu) {
            children = g_choice_children[r];
            unsigned k = 0;
            for (std::uint16_t id = row.first; id <= row.last; ++id, ++next, ++k) {
                const std::uint16_t text = ChoiceText(id);
                g_choice_data[next][0] = MENU_ITEM_DATA{text ? Text(text) : Words(kNoText), kOwner, 0};
                g_choice_data[next][1] = MENU_ITEM_DATA{Text(checks ? kTextMark : kTextSelect), kOwner, 0};
                g_choice_data[next][2] = MENU_ITEM_DATA{Text(kTextBack), kOwner, 0};
                // The labels the application gives are text references but
                // the groups' names (value type 2). A group's "Select" is
                // "Mark" or "Unmark" as the application sets it (slot 1) and
                // toggles the group; its "Back" also tells the application
                // the editing ended (slot 2).
                g_choice_items[next][0] = MENU_ITEM{&g_choice_data[next][0], 0, 0, menu_item_kind_byte(1, 1, false),
                                                    menu_item_type_byte(checks ? 0 : 4, 1)};
                g_choice_items[next][1] = MENU_ITEM{&g_choice_data[next][1], kSelectSlot, kSelectFlags,
                                                    menu_item_kind_byte(2, 1, false),
                                                    menu_item_type_byte(checks ? 4 : 0, 1)};
                g_choice_items[next][2] = MENU_ITEM{
                    &g_choice_data[next][2], static_cast<std::uint8_t>(checks ? kEndSlot : 0),
                    static_cast<std::uint8_t>(checks ? MENU_ITEM_REPORT | kBackLevel : kBackLevel),
                    menu_item_kind_byte(2, 2, true), menu_item_type_byte(0, checks ? 1 : 0)};
                g_choice_states[next] = MENU_ELEMENT_STATE{0, 0, 0, 0, 0, 0};
                g_choice_elements[next] = MENU_ELEMENT{&g_choice_states[next], g_choice_items[next],
                                                       menu_pack(id, MENU_TYPE_ENTRY, 0), nullptr, nullptr,
                                                       nullptr, nullptr, 0};
                children[k] = &g_choice_elements[next];
            }
            children[k] = nullptr;
        }
        g_value_elements[r] = MENU_ELEMENT{&g_value_states[r], g_value_items[r], menu_pack(row.id, type, 0), children,
                                           nullptr, nullptr,
                                           row.choices == kPreviews ? kListWatch
                                           : checks                 ? kEnteredWatch
                                                                    : nullptr,
                                           0};
        g_personal_children[r] = &g_value_elements[r];
    }
    g_personal_children[kValueCount] = nullptr;
    g_personal = MENU_ELEMENT{&g_personal_state, g_personal_items, menu_pack(kPersonal, MENU_TYPE_SUBMENU, 0),
                              g_personal_children, nullptr, nullptr, nullptr, 0};
    g_active = MENU_ELEMENT{&g_active_state, g_active_items,
                            menu_pack(kActive, MENU_TYPE_SUBMENU | MENU_TYPE_LIST_A | MENU_TYPE_LIST_B, 0),
                            g_personal_children, nullptr, kFocusWatch, kEnteredWatch, 0};
    return next == kChoiceCount;
}

}  // namespace

// Built at the first call: the profiles menu takes it while it is built
// itself, at start-up.
MENU_ELEMENT* upf_personal_menu() {
    static const bool built = Build();
    return built ? &g_personal : nullptr;
}

MENU_ELEMENT* upf_active_menu() { return upf_personal_menu() ? &g_active : nullptr; }

const MENU_OBSERVER* upf_profile_watch() { return kEnteredWatch; }
