// The key and command maps the code and number entry panels share: every
// key and command goes to the entry field (child QUERY_CODE_CHILD_FIELD).
#pragma once

#include "panel.h"
#include "query_entry_field.h"

namespace query_panel {

// Builds a two-word action: a head that addresses the entry field and says one argument follows,
// then the key as that argument. PA_LAST closes the list, so a key does nothing beyond this one
// step. The macro supplies its own semicolon, and inline lets several panels include the header
// and share one array.
#define QUERY_FIELD_KEY_ACTION(name, key) \
    inline const PanelActionWord name[] = {pa_head(QUERY_CODE_CHILD_FIELD, QUERY_FIELD_KEY, PA_LAST | PA_ONE), key};
// Here two argument words follow the head, 0 and then the code, so the count flag and the words
// after it must change together.
#define QUERY_FIELD_COMMAND_ACTION(name, code)                                                                     \
    inline const PanelActionWord name[] = {                                                                        \
        pa_head(QUERY_CODE_CHILD_FIELD, QUERY_FIELD_COMMAND, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0, code};

// The argument is the bare key code, without the press bit that the map entries match on.
QUERY_FIELD_KEY_ACTION(kKey0, '0')
QUERY_FIELD_KEY_ACTION(kKey1, '1')
QUERY_FIELD_KEY_ACTION(kKey2, '2')
QUERY_FIELD_KEY_ACTION(kKey3, '3')
QUERY_FIELD_KEY_ACTION(kKey4, '4')
QUERY_FIELD_KEY_ACTION(kKey5, '5')
QUERY_FIELD_KEY_ACTION(kKey6, '6')
QUERY_FIELD_KEY_ACTION(kKey7, '7')
QUERY_FIELD_KEY_ACTION(kKey8, '8')
QUERY_FIELD_KEY_ACTION(kKey9, '9')
QUERY_FIELD_KEY_ACTION(kKeyStar, '*')
QUERY_FIELD_KEY_ACTION(kKeyHash, '#')
QUERY_FIELD_KEY_ACTION(kKeyLeft, QUERY_KEY_LEFT)
QUERY_FIELD_KEY_ACTION(kKeyRight, QUERY_KEY_RIGHT)
QUERY_FIELD_KEY_ACTION(kKeyClear, QUERY_KEY_CLEAR)
QUERY_FIELD_KEY_ACTION(kKeyEnd, QUERY_KEY_END)
QUERY_FIELD_KEY_ACTION(kKeySend, QUERY_KEY_SEND)
// A character typed on the PC keyboard: a press of 0xA000 plus the
// character.
constexpr std::uint16_t kPc = 0xA000 | UI_KEY_PRESS;
// The keys an entry has no use for stop at it.
inline const PanelActionWord kSwallow[] = {pa_head(PA_NOTHING_1, 0, PA_LAST | PA_NONE)};
// Bare codes as well; the set's map entry carries UI_KEY_PRESS for them. The closing 0 ends the
// list, so a further key goes before it.
inline const std::uint16_t kHeldKeys[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '*', '#',
                                          0xE003, 0xE004, 0xE005, 0xE007, 0xE008, 0};

// The code comes with its press or release bit already in it: the end key is matched on release,
// the others on press. The namespace is spelled out because a macro expands wherever a panel
// defines its map.
#define QUERY_KEY_(code, kind, actions) {static_cast<std::uint16_t>(code), kind, query_panel::actions}
// Gives two entries with one action, so it fits only inside a braced list. For '5' (0x35) they
// match 0x35 and 0xA035, each with the press bit, and both run kKey5, so the field receives the
// same '5' from either keyboard.
#define QUERY_DIGIT_(c, actions)                                  \
    QUERY_KEY_((c) | UI_KEY_PRESS, UI_KIND_EVENT, actions),       \
    QUERY_KEY_(query_panel::kPc + (c), UI_KIND_EVENT, actions)
// The entries of every key of the entry panels' maps.
#define QUERY_KEY_ENTRIES                                                                                     \
    QUERY_DIGIT_('0', kKey0), QUERY_DIGIT_('1', kKey1), QUERY_DIGIT_('2', kKey2), QUERY_DIGIT_('3', kKey3),   \
    QUERY_DIGIT_('4', kKey4), QUERY_DIGIT_('5', kKey5), QUERY_DIGIT_('6', kKey6), QUERY_DIGIT_('7', kKey7),   \
    QUERY_DIGIT_('8', kKey8), QUERY_DIGIT_('9', kKey9), QUERY_DIGIT_('*', kKeyStar),                        \
    QUERY_DIGIT_('#', kKeyHash),                                                                            \
    QUERY_KEY_(QUERY_KEY_LEFT | UI_KEY_PRESS, UI_KIND_EVENT, kKeyLeft),                                     \
    QUERY_KEY_(QUERY_KEY_RIGHT | UI_KEY_PRESS, UI_KIND_EVENT, kKeyRight),                                   \
    QUERY_KEY_(QUERY_KEY_CLEAR | UI_KEY_PRESS, UI_KIND_EVENT, kKeyClear),                                   \
    QUERY_KEY_(QUERY_KEY_END | UI_KEY_RELEASE, UI_KIND_EVENT, kKeyEnd),                                     \
    QUERY_KEY_(QUERY_KEY_SEND | UI_KEY_PRESS, UI_KIND_EVENT, kKeySend),                                     \
    QUERY_KEY_(0xE007 | UI_KEY_PRESS, UI_KIND_EVENT, kSwallow),                                             \
    QUERY_KEY_(0xE008 | UI_KEY_PRESS, UI_KIND_EVENT, kSwallow),                                             \
    {UI_KEY_PRESS, UI_KIND_CODE_SET, query_panel::kHeldKeys}, {0, UI_KIND_KEY_LONG, query_panel::kSwallow}

}  // namespace query_panel
