// The sound and light widgets: invisible widgets through which a panel's
// bindings or its application play and stop a tone and switch the display
// and keypad lights, with the parameters in widget attributes. Their
// requests go out in the panel server's name.
#pragma once

#include <cstdint>

#include "wgt_core.h"

extern const WidgetClass SoundWidget_Class;
extern const WidgetClass LightWidget_Class;

// Sound widget events.
constexpr std::uint16_t SOUND_PLAY = 0x7180;
constexpr std::uint16_t SOUND_STOP = 0x7181;
// Light widget events.
constexpr std::uint16_t LIGHT_ON = 0x7140;
constexpr std::uint16_t LIGHT_OFF = 0x7141;
constexpr std::uint16_t LIGHT_FUNCTION_3 = 0x7142;
constexpr std::uint16_t LIGHT_FUNCTION_4 = 0x7143;
constexpr std::uint16_t LIGHT_FUNCTION_3_MODE = 0x7144;
constexpr std::uint16_t LIGHT_FUNCTION_4_MODE = 0x7145;

// Attributes.
constexpr std::uint16_t ATTR_TONE = 0xC045;
constexpr std::uint16_t ATTR_TONE_BYTE = 0xC046;
constexpr std::uint16_t ATTR_TONE_OPTION = 0xC047;
constexpr std::uint16_t ATTR_TONE_OPTION_LAST = 0xC048;
constexpr std::uint16_t ATTR_LIGHT_TIME = 0xC066;
constexpr std::uint16_t ATTR_LIGHT_MASK = 0xC067;

// Resources of the servers the requests go to.
constexpr std::uint8_t SOUND_TONE_RESOURCE = 0x1F;
constexpr std::uint8_t LIGHT_RESOURCE = 0x3A;
