// The graphics context lock: a framework object that gives drawing clients
// off-screen pixel buffers of one screen area and brings them to the
// display. A window widget owns one for its area; media objects and other
// drawing clients attach to it, draw into its buffers with the graphics
// library, and the owner flushes rectangles of the current buffer to the
// screen. Up to three buffers exist at a time; the shown part of the
// current buffer can be scrolled inside the area.
//
// Every event is a synchronous framework call in the caller's task; only
// the active flag's writes and LGC_SCROLL take OS semaphore 38.
#pragma once

#include <cstdint>

#include "gdi.h"
#include "ooc.h"

// The screen area record of widgets, media objects and locks: the layout of
// the widgets' WIDGET_RECT, which callers pass as it is.
struct LGC_AREA {
    std::uint8_t x;
    std::uint8_t y;
    std::uint16_t width;
    std::uint8_t height;
};

constexpr std::uint8_t LGC_MAX_BUFFERS = 3;
// The OS semaphore that guards the active flag and scrolling.
constexpr std::uint8_t LGC_SEMAPHORE = 38;

struct LockGDIContext {
    const OocClass* cls;
    GDI_DISPLAY* buffers[LGC_MAX_BUFFERS];  // the first `buffer_count` in use
    GDI_CONTEXT* context;                    // owned drawing context
    GDI_DISPLAY* current;                    // flushes copy from it; may be null
    void* owner;
    void* client;                            // told after each flush
    LGC_AREA area;
    std::uint16_t client_event;
    std::uint16_t scroll_x;
    std::uint16_t scroll_y;
    std::uint16_t mode;        // 1: transparent flushes; non-zero: scrolls ask the owner to redraw
    std::uint16_t alloc_mode;  // 0 OS block pools, 1 OS heap; both without waiting
    std::uint16_t lcd_mode;    // non-zero: the colour LCD subclass flushes and refreshes
    std::uint8_t refs;
    std::uint8_t buffer_count;
    std::uint8_t active;
    std::uint8_t refresh_arg;
    std::uint8_t display_type;
    // Bytes in front of each slot's pixels inside its memory block (the LCD
    // subclass's 4-byte header; 0 otherwise); they move with their buffers.
    std::uint8_t header_bytes[LGC_MAX_BUFFERS];
};

extern const OocClass LockGDIContext_Class;  // "LockGDIContext"

// Events (a1 pointer, a2 and a3 integers).
constexpr std::uint16_t LGC_SET_ACTIVE = 0xC008;       // a1 value, a2 requester (the lock or its owner)
constexpr std::uint16_t LGC_SET_AREA = 0xC009;         // a1 area: the change flags below
constexpr std::uint16_t LGC_FLUSH = 0xC00A;            // a1 origin area, a2 area to flush: returns a1
constexpr std::uint16_t LGC_SCROLL = 0xC00B;           // a1 buffer or null, a2 x, a3 y: 1, 2 or 255
constexpr std::uint16_t LGC_ATTACH = 0xC00C;           // a1 client, a2 client event, a3 mode: references
constexpr std::uint16_t LGC_DETACH = 0xC00D;           // a1 object: references left (0: deleted)
constexpr std::uint16_t LGC_NEW_BUFFER = 0xC00E;       // a1 area or null, a2 display type (255 own): buffer
constexpr std::uint16_t LGC_RELEASE_BUFFER = 0xC00F;   // a1 buffer, null (current), -1 (all), -2 (all but current)
constexpr std::uint16_t LGC_SELECT_BUFFER = 0xC010;    // a1 buffer or null
constexpr std::uint16_t LGC_ADD_BUFFER = 0xC011;       // a1 record made elsewhere, a2 1: make current
constexpr std::uint16_t LGC_REMOVE_BUFFER = 0xC012;    // a1 buffer: out of the list, not freed
constexpr std::uint16_t LGC_BUFFER_SIZE = 0xC013;      // a1 buffer or null: its bytes
constexpr std::uint16_t LGC_SET_REFRESH_ARG = 0xC014;  // a2 value
constexpr std::uint16_t LGC_SET_MODE = 0xC015;         // a1 kind (LGC_MODE_*), a2 value
constexpr std::uint16_t LGC_SET = 0xC016;              // a1 kind (LGC_SET_*), a2 value
constexpr std::uint16_t LGC_GET = 0xC017;              // a1 kind (LGC_GET_*), a2 buffer or null
constexpr std::uint16_t LGC_REFRESH = 0xC018;
constexpr std::uint16_t LGC_CREATE_BUFFER = 0xC019;    // a1 area, a2 display type
constexpr std::uint16_t LGC_ALLOC_PIXELS = 0xC01A;     // a1 bytes, a2 area, a3 display type
// Sent to the owner by LGC_SCROLL when the mode is non-zero.
constexpr std::uint16_t LGC_OWNER_REDRAW = 0xC01B;

// LGC_SET_AREA's change flags.
constexpr OocWord LGC_AREA_RESIZED = 1;
constexpr OocWord LGC_AREA_MOVED = 2;
constexpr OocWord LGC_AREA_NO_BUFFER = 4;  // nothing drawn is kept: the content is lost

constexpr OocWord LGC_MODE_MODE = 0;
constexpr OocWord LGC_MODE_ALLOC = 1;
constexpr OocWord LGC_MODE_LCD = 2;

constexpr OocWord LGC_SET_REFRESH = 0;  // a2 points to the byte
constexpr OocWord LGC_SET_AREA_KIND = 1;
constexpr OocWord LGC_SET_CURRENT = 2;

constexpr OocWord LGC_GET_SCROLL = 0;  // a new {16-bit x, 16-bit y} block, the caller's
constexpr OocWord LGC_GET_SIZE = 1;

constexpr OocWord LGC_RELEASE_ALL = static_cast<OocWord>(-1);
constexpr OocWord LGC_RELEASE_OTHERS = static_cast<OocWord>(-2);

constexpr OocWord LGC_OK = 1;
constexpr OocWord LGC_INACTIVE = 2;
constexpr OocWord LGC_NOT_FOUND = 255;

// LGC_GET_SCROLL's block.
struct LGC_SCROLL_POS {
    std::uint16_t x;
    std::uint16_t y;
};

// The slot of a buffer in use, or -1.
int LockGDIContext_slot_of(const LockGDIContext* lock, const GDI_DISPLAY* buffer);
// A buffer's pixel bytes as a display record's pixels point to them: its
// memory block starts the slot's header bytes earlier.
std::uint8_t* LockGDIContext_block_of(const LockGDIContext* lock, int slot);
// Pixel memory by the lock's allocation mode, without waiting: null when
// none is free, and for an allocation mode other than 0 and 1 (reported).
void* LockGDIContext_alloc_pixels(const LockGDIContext* lock, std::uint32_t size);
