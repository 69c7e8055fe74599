// Stand-in for the accessory server's key indication 0x1C15 (resource
// 0x1C): a test creates it in one of its tasks and sends the accessory key
// state (bit 0 pressed, bit 1 long press) from there. Deleted by the
// [Device servers II] issue.
#pragma once

#include <cstdint>

void* accessory_keys_standin_create(std::uint16_t object);
void accessory_keys_standin_delete();
void accessory_keys_standin_send(std::uint8_t flags);
