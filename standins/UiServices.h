// Stand-in for the UI services that the panel server forwards messages to:
// the soft notification (object 0x6E), soft indication (0x6F), note (0x70)
// and indicator (0x71) services, and the idle editor class EditorApp that
// takes 0x0E60 and 0x0E61. They record what reaches them and free it; as
// members of group 16 they complete their start at once. Deleted by the
// [Menu server] issue.
#pragma once

#include <cstdint>
#include <vector>

#include "ooc.h"

constexpr std::uint16_t UI_SERVICE_SOFT_NOTIFICATIONS = 0x6E;
constexpr std::uint16_t UI_SERVICE_SOFT_INDICATIONS = 0x6F;
constexpr std::uint16_t UI_SERVICE_NOTES = 0x70;
constexpr std::uint16_t UI_SERVICE_INDICATORS = 0x71;

// Start-table creation of the service of that object number.
void ui_service_standin_create(std::uint16_t object);

// The idle editor's class; messages are sent to the class itself. It hands
// the key-sequence subscriptions 0x0E60 and 0x0E61 to EditorKSD and records
// the rest.
extern const OocClass EditorApp_Class;

// Creates the idle editor service's object (0x72) in the running task, the
// sender of the key-sequence messages, and EditorKSD with it.
void* editor_app_standin_create();
// A new idle text: KMFPrep checks it; the check's status.
std::uint32_t editor_app_standin_text(const char16_t* text);

// The label the menu server handed over at its start.
std::uint32_t editor_app_standin_soft_key_label();

// ---- Test view ----
struct UiServiceSeen {
    std::uint16_t object;  // 0x6E to 0x71, or 0x72 for EditorApp
    std::uint16_t key;
    std::vector<std::uint8_t> payload;
};
std::vector<UiServiceSeen> ui_services_seen();
void ui_services_reset();
