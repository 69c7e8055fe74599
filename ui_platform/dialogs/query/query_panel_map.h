// The key and command maps the code and number entry panels share: every
// key and command goes to the entry field (child QUERY_CODE_CHILD_FIELD).
#pragma once

#include "panel.h"
#include "query_entry_field.h"

namespace query_panel {

#define QUERY_FIELD_KEY_ACTION(name, key) \
    inline const PanelActionWord name[] = {pa_head(QUERY_CODE_CHILD_FIELD, QUERY_FIELD_KEY, PA_LAST | PA_ONE), key};
#define QUERY_FIELD_COMMAND_ACTION(name, code)                                                                     \
    inline const PanelActionWord name[] = {                                                                        \
        pa_head(QUERY_CODE_CHILD_FIELD, QUERY_FIELD_COMMAND, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0, code};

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
// The keys an entry has no use for stop at it.
inline const PanelActionWord kSwallow[] = {pa_head(PA_NOTHING_1, 0, PA_LAST | PA_NONE)};
inline const std::uint16_t kHeldKeys[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '*', '#',
                                          0xE003, 0xE004, 0xE005, 0xE007, 0xE008, 0};

#define QUERY_KEY_ENTRIES                                                                                       \
    {'0' | UI_KEY_PRESS, UI_KIND_EVENT, query_panel::kKey0}, {'1' | UI_KEY_PRESS, UI_KIND_EVENT, query_panel::kKey1}, \
    {'2' | UI_KEY_PRESS, UI_KIND_EVENT, query_panel::kKey2}, {'3' | UI_KEY_PRESS, UI_KIND_EVENT, query_panel::kKey3}, \
    {'4' | UI_KEY_PRESS, UI_KIND_EVENT, query_panel::kKey4}, {'5' | UI_KEY_PRESS, UI_KIND_EVENT, query_panel::kKey5}, \
    {'6' | UI_KEY_PRESS, UI_KIND_EVENT, query_panel::kKey6}, {'7' | UI_KEY_PRESS, UI_KIND_EVENT, query_panel::kKey7}, \
    {'8' | UI_KEY_PRESS, UI_KIND_EVENT, query_panel::kKey8}, {'9' | UI_KEY_PRESS, UI_KIND_EVENT, query_panel::kKey9}, \
    {'*' | UI_KEY_PRESS, UI_KIND_EVENT, query_panel::kKeyStar},                                                 \
    {'#' | UI_KEY_PRESS, UI_KIND_EVENT, query_panel::kKeyHash},                                                 \
    {QUERY_KEY_LEFT | UI_KEY_PRESS, UI_KIND_EVENT, query_panel::kKeyLeft},                                      \
    {QUERY_KEY_RIGHT | UI_KEY_PRESS, UI_KIND_EVENT, query_panel::kKeyRight},                                    \
    {QUERY_KEY_CLEAR | UI_KEY_PRESS, UI_KIND_EVENT, query_panel::kKeyClear},                                    \
    {QUERY_KEY_END | UI_KEY_RELEASE, UI_KIND_EVENT, query_panel::kKeyEnd},                                      \
    {QUERY_KEY_SEND | UI_KEY_PRESS, UI_KIND_EVENT, query_panel::kKeySend},                                      \
    {0xE007 | UI_KEY_PRESS, UI_KIND_EVENT, query_panel::kSwallow},                                              \
    {0xE008 | UI_KEY_PRESS, UI_KIND_EVENT, query_panel::kSwallow},                                              \
    {UI_KEY_PRESS, UI_KIND_CODE_SET, query_panel::kHeldKeys}, {0, UI_KIND_KEY_LONG, query_panel::kSwallow}

}  // namespace query_panel
