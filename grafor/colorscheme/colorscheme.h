// Colour schemes: the display colours of the colour ids in each of the
// eight schemes, the current scheme with its pixmap palettes and animation
// tables, the schemes' names, and the ColorScheme object of the panel
// server.
#pragma once

#include <cstdint>

#include "ooc.h"

constexpr std::uint8_t COLORSCHEME_COUNT = 8;

// The current scheme, counted from 1.
std::uint8_t colorscheme_get_current();
// The display colour (type 8) of a colour id in a scheme (1 to 8; another
// number is taken as 1). Ids below 226 and from 249 on are the same in
// every scheme.
std::uint16_t colorscheme_get_display_color(std::uint8_t scheme, std::uint8_t colour_id);

// Loads the pixmap palettes of the current scheme: the palette section's
// common chunk is scheme 1, each further named chunk the next scheme.
// Answers the scheme's index (current scheme - 1) when loaded, else 0.
int colorscheme_load_palettes();

// Makes scheme `number` (1 to 8) current and loads its colours, palettes
// and animation tables; answers 1 when its palettes were loaded, 0 for a
// number out of range (nothing changes) or palettes that could not be
// loaded.
int colorscheme_scheme_load(std::uint8_t number);

// The name of the scheme of an index (0 to 7), UCS-2 without terminator,
// and its length; null for an index without a scheme.
const std::uint16_t* colorscheme_name(std::uint8_t index, std::uint8_t* length);

// Publishes the name of the scheme of an index (0 to 7) as the panel
// server's indication 0x0E01 {0, 0x01, index, name length, name in UCS-2,
// big-endian}; runs in a task with a communication manager. An index
// without a scheme is logged and nothing is sent.
void colorscheme_send_scheme_name(std::uint8_t index);

// The panel server's indication that carries a scheme's name.
constexpr std::uint8_t COLORSCHEME_PANEL_RESOURCE = 0x0E;
constexpr std::uint16_t COLORSCHEME_PANEL_OBJECT = 0x40;
constexpr std::uint8_t COLORSCHEME_NAME_IND = 0x01;

// The ColorScheme object: created by the panel server (new with a2 = the
// panel server, in whose name it publishes); its construction loads scheme
// 1. Its message-in event (0xC009: a1 sender, a2 payload, a3 message key)
// takes the panel server's scheme requests (0x0E09) and the non-volatile
// data server's answers (0x4306, 0x4308).
struct ColorScheme {
    const OocClass* cls;
    void* owner;
};
extern const OocClass ColorScheme_Class;

// Test hook: back to scheme 1 with the colours and names read again from
// the pack on their next use.
void colorscheme_reset_for_test();
