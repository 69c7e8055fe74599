// The templates memory PMMTemplateMemory: the message templates of folder 5
// (memory id 2, 30 places). Locations 1 to 10 are built-in text templates
// and 11 to 20 built-in picture templates, shown with their default content
// until the user stores an edited version; 21 to 30 hold at most five user
// text templates and five user picture templates. Records: the phone image
// of each stored template in group 0x91 (record n - 1 for location n), names
// in group 0x92, and the status bytes of all 30 locations in record 0 of
// group 0x93. No RAM index: searches and headers read the records.
#pragma once

#include <cstdint>

#include "sms_phone_memory.h"

constexpr std::uint8_t SMS_PMM_TEMPLATES = 0x91;
constexpr std::uint8_t SMS_PMM_TEMPLATE_NAMES = 0x92;
constexpr std::uint8_t SMS_PMM_TEMPLATE_STATUS = 0x93;
constexpr std::uint16_t SMS_TEMPLATE_CAPACITY = 30;
constexpr std::uint16_t SMS_TEMPLATE_TEXTS_LAST = 10;     // built-in text templates 1 to 10
constexpr std::uint16_t SMS_TEMPLATE_BUILT_IN_LAST = 20;  // built-in picture templates 11 to 20
constexpr unsigned SMS_TEMPLATE_USER_MAX = 5;             // user templates of each kind
constexpr std::uint32_t SMS_TEMPLATE_ANIMATION_FIRST = 0x800000D8;  // picture 1's, 0x800000E1 picture 10's
// The language texts of the templates folder's name and of the built-in
// text templates 1 to 10.
constexpr std::uint16_t SMS_TEMPLATE_FOLDER_TEXT = 0x0A94;
constexpr std::uint16_t SMS_TEMPLATE_TEXT_IDS[SMS_TEMPLATE_TEXTS_LAST] = {0x0A89, 0x0A8B, 0x0A8C, 0x0A8D, 0x0A8E,
                                                                          0x0A8F, 0x0A90, 0x0A91, 0x0A92, 0x0A8A};

constexpr std::uint16_t TPL_MM_DEFAULT_TEXT = 0x31AB;     // (UCS-2 text or none): a new record
constexpr std::uint16_t TPL_MM_DEFAULT_PICTURE = 0x31AC;  // (location): a new record, or none

extern const OocClass PMMTemplateMemory_Class;
