// The keyguard's panels and notes, and the keypad-locked indicator.
//
// While the keypad is locked every key goes to the keyguard: the lock
// panel, the notes shown while locked (locked, hint, press-star) and the
// emergency panel bind their own keys first and then every other key's
// press to notification 0x91 with that key's data (KeyguardKeyData);
// releases, presses while another key is held and long presses are taken
// without a notification. The unlocked panel (states 5, 15, 25) draws
// nothing and takes no key: it tells the keyguard of the navigation keys,
// the end key and the function key and passes them on. The unlocked note
// takes the keys that end it.
#include <array>
#include <vector>

#include "indicators.h"
#include "keyguard_app.h"
#include "note_app.h"
#include "panel.h"
#include "ui_types.h"
#include "wgt_core.h"
#include "wgt_label.h"

namespace {

constexpr std::uint16_t kTextChild = 1;
constexpr std::uint16_t kNoteLayout = 0x180, kTextZone = 111;

// Every key the locked panels take, in the order their data is kept.
constexpr std::uint16_t kKeys[] = {'0',    '1',    '2',    '3',    '4',    '5',    '6',    '7',    '8',
                                   '9',    '*',    '#',    0xE001, 0xE002, 0xE003, 0xE004, 0xE005, 0xE006,
                                   0xE007, 0xE008, 0xE009, 0xE00A, 0xE00B, 0xE00C, 0xE00D, 0xE00E, 0xE00F};
constexpr unsigned kKeyCount = sizeof kKeys / sizeof kKeys[0];
const std::uint16_t kKeyCodes[kKeyCount + 1] = {'0',    '1',    '2',    '3',    '4',    '5',    '6',
                                                '7',    '8',    '9',    '*',    '#',    0xE001, 0xE002,
                                                0xE003, 0xE004, 0xE005, 0xE006, 0xE007, 0xE008, 0xE009,
                                                0xE00A, 0xE00B, 0xE00C, 0xE00D, 0xE00E, 0xE00F, 0};

const std::array<KeyguardKeyData, kKeyCount> kKeyData = [] {
    std::array<KeyguardKeyData, kKeyCount> d{};
    for (unsigned i = 0; i < kKeyCount; ++i) d[i] = KeyguardKeyData{0, kKeys[i]};
    return d;
}();

// Notification 0x91 with each key's data.
struct KeyActions {
    PanelActionWord words[2];
};
const std::array<KeyActions, kKeyCount> kKeyActions = [] {
    std::array<KeyActions, kKeyCount> a{};
    for (unsigned i = 0; i < kKeyCount; ++i)
        a[i] = KeyActions{{pa_head(PA_NOTIFY, KEYGUARD_NTF_KEY, PA_LAST | PA_ONE), ooc_ptr(&kKeyData[i])}};
    return a;
}();

const PanelActionWord kTake[] = {pa_head(PA_NOTHING_1, 0, PA_LAST | PA_NONE)};

// Every key's press to 0x91, then every other key event taken.
const std::vector<PANEL_MAP_ENTRY> kAllKeys = [] {
    std::vector<PANEL_MAP_ENTRY> m;
    for (unsigned i = 0; i < kKeyCount; ++i)
        m.push_back({static_cast<std::uint16_t>(kKeys[i] | UI_KEY_PRESS), UI_KIND_EVENT, kKeyActions[i].words});
    for (std::uint16_t mask : {std::uint16_t{0x0800}, std::uint16_t{0x0C00}, std::uint16_t{0x1400}}) {
        m.push_back({mask, UI_KIND_CODE_SET, kKeyCodes});
        m.push_back({0, UI_KIND_EVENT, kTake});
    }
    for (std::uint16_t mask : {std::uint16_t{0x0800}, std::uint16_t{0x1000}}) {
        m.push_back({mask, UI_KIND_CODE_SET, kKeyCodes});
        m.push_back({0, UI_KIND_KEY_LONG, kTake});
    }
    m.back().kind |= PANEL_MAP_LAST;
    m.push_back({0, 0, nullptr});
    return m;
}();

#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_NONE)};
NOTIFY(kSoft, KEYGUARD_NTF_SOFT)
NOTIFY(kUnlock, KEYGUARD_NTF_UNLOCK)
NOTIFY(kE001, KEYGUARD_NTF_E001)
NOTIFY(kAnyKey, KEYGUARD_NTF_ANY_KEY)
NOTIFY(kCancel, KEYGUARD_NTF_CANCEL)
NOTIFY(kHintNav, KEYGUARD_NTF_HINT_NAV)
NOTIFY(kSecond, KEYGUARD_NTF_E002_SECOND)
#undef NOTIFY
// Told and passed on.
#define TELL(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY_0, code, PA_LAST | PA_NONE)};
TELL(kNav, KEYGUARD_NTF_NAV)
TELL(kEnd, KEYGUARD_NTF_END)
TELL(kFirst, KEYGUARD_NTF_E002_FIRST)
TELL(kSecondTold, KEYGUARD_NTF_E002_SECOND)
#undef TELL
// 0x91 with key 0xE001.
const PanelActionWord kKeyE001[] = {pa_head(PA_NOTIFY, KEYGUARD_NTF_KEY, PA_LAST | PA_ONE), ooc_ptr(&kKeyData[12])};

const PanelActionWord kSetText[] = {pa_head(kTextChild, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE | PA_FROM_A), 0};

#define PRESS(key) static_cast<std::uint16_t>((key) | UI_KEY_PRESS)
#define RELEASE(key) static_cast<std::uint16_t>((key) | UI_KEY_RELEASE)
#define ALL_KEYS {PANEL_MAP_NESTED, 0, kAllKeys.data()}, {0, 0, nullptr}

const PANEL_MAP_ENTRY kLockMap[] = {
    {PRESS(0xE001), UI_KIND_EVENT, kE001}, {PRESS(0xE003), UI_KIND_EVENT, kUnlock},
    {PRESS(0xE004), UI_KIND_EVENT, kSoft}, {PRESS(0xE002), UI_KIND_EVENT, kSecond},
    ALL_KEYS,
};
const PANEL_MAP_ENTRY kLockedNoteMap[] = {
    {NOTE_COMMAND_FIRST, UI_KIND_COMMAND, kSetText}, {PRESS(0xE001), UI_KIND_EVENT, kKeyE001},
    {PRESS(0xE003), UI_KIND_EVENT, kSoft},           {PRESS(0xE004), UI_KIND_EVENT, kSoft},
    {PRESS(0xE002), UI_KIND_EVENT, kSecond},         ALL_KEYS,
};
const PANEL_MAP_ENTRY kHintMap[] = {
    {NOTE_COMMAND_FIRST, UI_KIND_COMMAND, kSetText},
    {RELEASE(0xE007), UI_KIND_EVENT, kHintNav},
    {RELEASE(0xE008), UI_KIND_EVENT, kHintNav},
    {RELEASE(0xE00A), UI_KIND_EVENT, kHintNav},
    {RELEASE(0xE00B), UI_KIND_EVENT, kHintNav},
    {RELEASE(0xE00D), UI_KIND_EVENT, kHintNav},
    {RELEASE(0xE00E), UI_KIND_EVENT, kHintNav},
    {PRESS(0xE001), UI_KIND_EVENT, kKeyE001},
    {PRESS(0xE003), UI_KIND_EVENT, kUnlock},
    {PRESS(0xE004), UI_KIND_EVENT, kSoft},
    {PRESS(0xE002), UI_KIND_EVENT, kSecond},
    ALL_KEYS,
};
const PANEL_MAP_ENTRY kStarMap[] = {
    {NOTE_COMMAND_FIRST, UI_KIND_COMMAND, kSetText}, {PRESS(0xE003), UI_KIND_EVENT, kUnlock},
    {PRESS(0xE004), UI_KIND_EVENT, kCancel},         {PRESS(0xE001), UI_KIND_EVENT, kKeyE001},
    {PRESS(0xE002), UI_KIND_EVENT, kSecond},         ALL_KEYS,
};
const PANEL_MAP_ENTRY kEmergencyMap[] = {
    {KEYGUARD_CMD_DIGITS, UI_KIND_COMMAND, kSetText}, {PRESS(0xE003), UI_KIND_EVENT, kSoft},
    {PRESS(0xE004), UI_KIND_EVENT, kCancel},          {PRESS(0xE001), UI_KIND_EVENT, kKeyE001},
    ALL_KEYS,
};
const PANEL_MAP_ENTRY kUnlockedNoteMap[] = {
    {NOTE_COMMAND_FIRST, UI_KIND_COMMAND, kSetText},
    {PRESS(0xE003), UI_KIND_EVENT, kSoft},
    {PRESS(0xE004), UI_KIND_EVENT, kSoft},
    {PRESS(0xE001), UI_KIND_EVENT, kAnyKey},
    {PRESS(0xE005), UI_KIND_EVENT, kAnyKey},
    {PRESS(0xE006), UI_KIND_EVENT, kAnyKey},
    {PRESS(0xE007), UI_KIND_EVENT, kAnyKey},
    {PRESS(0xE008), UI_KIND_EVENT, kAnyKey},
    {PRESS('0'), UI_KIND_EVENT, kAnyKey},
    {PRESS('1'), UI_KIND_EVENT, kAnyKey},
    {PRESS('2'), UI_KIND_EVENT, kAnyKey},
    {PRESS('3'), UI_KIND_EVENT, kAnyKey},
    {PRESS('4'), UI_KIND_EVENT, kAnyKey},
    {PRESS('5'), UI_KIND_EVENT, kAnyKey},
    {PRESS('6'), UI_KIND_EVENT, kAnyKey},
    {PRESS('7'), UI_KIND_EVENT, kAnyKey},
    {PRESS('8'), UI_KIND_EVENT, kAnyKey},
    {PRESS('9'), UI_KIND_EVENT, kAnyKey},
    {PRESS('*'), UI_KIND_EVENT, kAnyKey},
    {PRESS('#'), UI_KIND_EVENT | PANEL_MAP_LAST, kAnyKey},
    {0, 0, nullptr},
};
const PANEL_MAP_ENTRY kUnlockedMap[] = {
    {PRESS(0xE007), UI_KIND_EVENT, kNav},       {PRESS(0xE008), UI_KIND_EVENT, kNav},
    {PRESS(0xE00D), UI_KIND_EVENT, kNav},       {PRESS(0xE00E), UI_KIND_EVENT, kNav},
    {PRESS(0xE006), UI_KIND_EVENT, kEnd},       {RELEASE(0xE002), UI_KIND_EVENT, kFirst},
    {PRESS(0xE002), UI_KIND_EVENT | PANEL_MAP_LAST, kSecondTold},
    {0, 0, nullptr},
};
#undef ALL_KEYS
#undef PRESS
#undef RELEASE

// The notes' and the emergency panel's text, given by the note's text
// parameter or the digits command.
const ucs2_char kNoText[] = {0};
const AttrWord kTextAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kNoText)};
const PANEL_CHILD_ENTRY kTextChildren[] = {
    {kTextChild, 0, &LabelWidget_Class.base, static_cast<std::uint16_t>(kTextZone | PANEL_ZONE_LAST), 0, kTextAttrs,
     nullptr, 0},
};

// The keypad-locked mark of the indicator bar, in letters as the bar's other
// marks are: the bar's font has no key or lock sign (one outside it would
// show as the font's empty box).
const ucs2_char kIndicatorText[] = {'K', 'L', 0};

}  // namespace

const PANEL_DEFINITION keyguard_lock_panel = {nullptr, kLockMap, 0};
const PANEL_DEFINITION keyguard_unlocked_panel = {nullptr, kUnlockedMap, 0};
const PANEL_DEFINITION keyguard_emergency_panel = {kTextChildren, kEmergencyMap, kNoteLayout};
const PANEL_DEFINITION keyguard_locked_note = {kTextChildren, kLockedNoteMap, kNoteLayout};
const PANEL_DEFINITION keyguard_unlocked_note = {kTextChildren, kUnlockedNoteMap, kNoteLayout};
const PANEL_DEFINITION keyguard_hint_note = {kTextChildren, kHintMap, kNoteLayout};
const PANEL_DEFINITION keyguard_star_note = {kTextChildren, kStarMap, kNoteLayout};

// The key stands in the bar's right group, left of the others there (the
// group fills from the right edge by place: the clock's am/pm mark 2, its
// time and the stopwatch 3, the alarm's bell 4, the infrared link 5), a
// small gap before it: the left group's first place is the signal
// indicator's, which a mark without a group would overwrite.
constexpr std::uint16_t kGroupAttr = 0xC006, kOrderAttr = 0xC02D, kRightGroup = 2, kOrder = 6, kGap = 2;
const OocWord keyguard_indicator_value[] = {8,
                                            attr_short(kGroupAttr, kRightGroup),
                                            attr_short(kOrderAttr, kOrder),
                                            attr_short(ATTR_MARGIN_RIGHT, kGap),
                                            attr_long(ATTR_TEXT),
                                            ooc_ptr(kIndicatorText),
                                            attr_long(ATTR_TEXT_FONTSPEC),
                                            reinterpret_cast<OocWord>(&indicator_bar_font)};

const KeyguardKeyData* keyguard_key_data(std::uint16_t key) {
    for (unsigned i = 0; i < kKeyCount; ++i)
        if (kKeys[i] == key) return &kKeyData[i];
    return nullptr;
}
