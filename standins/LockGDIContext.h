// Stand-in for the file-management components' lockable LCD drawing
// context (LockGDIContext_lcd_hal): made by the class message 0xC003 with
// (owner, colour depth), it records every event it gets and reports
// "content lost" at the next lock when a test asks for it. Deleted when the
// file-management applications land.
#pragma once

#include <cstdint>
#include <vector>

#include "ooc.h"

struct LockGDIContext {
    const OocClass* cls;
    void* owner;
    std::uint32_t depth;
    std::uint32_t param1;
    std::uint32_t param2;
    std::uint8_t active;
    std::uint8_t users;
};

extern const OocClass LockGDIContext_lcd_hal_Class;

// Events.
constexpr std::uint16_t LOCKGDI_ACTIVATE = 0xC008;  // a1 flag
constexpr std::uint16_t LOCKGDI_LOCK = 0xC009;      // a1 rect: bit 2 of the result when the content was lost
constexpr std::uint16_t LOCKGDI_DRAW = 0xC00A;      // the draw arguments; answers a1
constexpr std::uint16_t LOCKGDI_DETACH = 0xC00D;    // a1 user: freed with its last user
constexpr std::uint16_t LOCKGDI_PARAMS = 0xC015;    // a1 parameter 1, a2 parameter 2
constexpr OocWord LOCKGDI_CONTENT_LOST = 0x04;

// ---- Test view ----
struct LockGdiCall {
    const void* context;
    std::uint16_t event;
    OocWord a1, a2, a3;
};
std::vector<LockGdiCall> lockgdi_standin_calls();
void lockgdi_standin_reset();
// The next lock of any context reports the content lost.
void lockgdi_standin_lose_content();
// Makes the next creation fail (null).
void lockgdi_standin_fail_next();
