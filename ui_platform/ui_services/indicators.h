// The indicators' ids and their constant descriptors. The indicator service
// (indicator/indicator_app.h) knows an indicator by the address of its
// descriptor, so applications pass these, never a copy of their own; they
// live in the UI platform's core, beside the dialogs that show indicators.
#pragma once

#include <cstdint>

struct PANEL_CHILD_ENTRY;
struct FontSpec;

constexpr std::uint16_t INDICATOR_MENU_TITLE = 0x05;
constexpr std::uint16_t INDICATOR_MENU_PATH = 0x21;
// A supplementary service request or a call set-up in progress.
constexpr std::uint16_t INDICATOR_SS_PROGRESS = 0x0F;
constexpr std::uint16_t INDICATOR_COUNTED = 0x02;
// The message editor's picture indicator and the text editor's character
// counter: both are in the editor's layout (key INDICATOR_EDITOR_LAYOUT),
// the one a text editor in front selects.
constexpr std::uint16_t INDICATOR_PICTURE = 0x22;
constexpr std::uint16_t INDICATOR_EDITOR_COUNTER = 0x23;
constexpr std::uint8_t INDICATOR_EDITOR_LAYOUT = 13;
// The voice message indicators, each with the picture its owner hands it:
// voice messages, a stored announcing message, fax, e-mail and other
// messages waiting.
constexpr std::uint16_t INDICATOR_VOICE_MESSAGES = 0x18;
constexpr std::uint16_t INDICATOR_MESSAGE_STORED = 0x1A;
constexpr std::uint16_t INDICATOR_FAX_MESSAGES = 0x1B;
constexpr std::uint16_t INDICATOR_EMAIL_MESSAGES = 0x1C;
// A new multimedia message (or its notification) waiting, with its picture.
constexpr std::uint16_t INDICATOR_MMS_MESSAGES = 0x1D;
constexpr std::uint16_t INDICATOR_BACKGROUND = 0xFFFF;
constexpr std::uint16_t INDICATOR_LAST_ID = 0x46;

// One descriptor per indicator id, 1 to INDICATOR_LAST_ID (entry 0 unused):
// a label in its group of the indicator bar, the picture indicator an
// animation.
extern const PANEL_CHILD_ENTRY indicator_descriptors[INDICATOR_LAST_ID + 1];
// The descriptor of an id; null for another id.
const PANEL_CHILD_ENTRY* indicator_descriptor(std::uint16_t id);
// The small font of the 9-row indicator bar: an indicator's text in a
// taller font does not show in it.
extern const FontSpec indicator_bar_font;
