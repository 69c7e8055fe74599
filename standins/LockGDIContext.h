// Stand-in for the file-management components' lockable LCD drawing
// context (LockGDIContext_lcd_hal): made by the class message 0xC003 with
// (owner, colour depth), it records every event it gets and reports
// "content lost" at the next lock when a test asks for it; and their base
// class LockGDIContext, an off-screen buffer over the LCD (below). Deleted
// when the file-management applications land.
#pragma once

#include <cstdint>
#include <vector>

#include "gdi.h"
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

// ---- The lockable drawing context base class ----
//
// LockGDIContext: an off-screen buffer over a target (screen) context. Made
// by 0xC003 to the class with (no parent, owner object, value), its target
// the LCD's record with the default context. 0xC008 (value, owner) enables
// it for its owner; 0xC009 (area) locks it for an area, makes the buffer as
// large as the area in the target's type and answers the lock value (never
// 0); whoever renders into the locked buffer ends the lock with 0xC00E
// (lock value, rendered); 0xC00A (area, clip) copies the rendered buffer to
// (x, y) of the target within the clip; 0xC00C (listener, event) registers
// a listener; 0xC00D (object) detaches the owner or the listener, and the
// context deletes itself when neither is left.

// The rectangle records of 0xC009 and 0xC00A.
struct LockGDIArea {
    std::uint8_t x;
    std::uint8_t y;
    std::uint16_t width;
    std::uint16_t height;
};

struct LockGDIContextBuffer {
    const OocClass* cls;
    void* owner;
    std::uint32_t value;          // the creation value
    void* enabled_for;            // 0xC008's owner
    std::uint32_t enable_value;
    void* listener;
    std::uint16_t listener_event;
    std::uint8_t locked;          // 1 between 0xC009 and 0xC00E
    std::uint8_t lock_value;      // of the last lock
    std::uint8_t rendered;        // the buffer holds a rendered picture
    LockGDIArea lock_area;
    GDI_DISPLAY* target;
    GDI_CONTEXT target_context;
    GDI_DISPLAY bitmap;           // pixels on the phone heap; null before the first lock
};

extern const OocClass LockGDIContext_Class;

constexpr std::uint16_t LOCKGDI_LISTEN = 0xC00C;  // a1 listener, a2 its event (a1 of that event: the buffer)
constexpr std::uint16_t LOCKGDI_UNLOCK = 0xC00E;  // a1 lock value, a2 1 when rendered

// The copy step of 0xC00A on a context (the base class's own): the rendered
// buffer to (area x, area y) of the target within the clip; false when the
// context is locked or holds nothing rendered.
bool LockGDIContext_CopyToTarget(LockGDIContextBuffer* context, const LockGDIArea* area, const LockGDIArea* clip);
