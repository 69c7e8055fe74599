// Stand-in for the settings store's indication 0x7A01 (resource 0x7A),
// for tests: created in one of the test's tasks, it sends {0, 0x01,
// setting, value} when asked. Deleted by the issue that builds the
// settings store.
#pragma once

#include <cstdint>

void* settings_changed_standin_create(std::uint16_t object);
void settings_changed_standin_delete();
void settings_changed_standin_send(std::uint8_t setting, std::uint8_t value);
