// The Java display bridge: the one place where the Java canvas meets the
// phone's display. It owns a single context (handle 1): an off-screen canvas
// display into which the Java graphics natives draw, a shadow display that
// holds what the Java area of the screen shows, four zone rectangles that
// place the Java area on the LCD in each screen layout, the current zone, a
// foreground flag and a one-shot paint hook.
//
// The Java widget (UI task) creates and destroys the context, selects zones,
// switches the foreground flag and asks for refreshes; the Java task reads
// the canvas and the zone sizes and requests repaints. Semaphore 78
// serialises zone selection, the foreground flag, repaint and refresh; the
// paint hook runs inside it. Creation, destruction, the getters and
// java_display_paint_hook_set take no lock.
#pragma once

#include <cstdint>

#include "gdi.h"

// A screen zone {x, y, width, height} on the LCD.
struct JAVA_ZONE {
    std::int32_t x, y, width, height;
};

// The only handle a context has.
constexpr std::uint16_t JAVA_DISPLAY_HANDLE = 1;
// The OS semaphore that serialises the bridge's drawing operations.
constexpr std::uint8_t JAVA_DISPLAY_SEM = 78;
constexpr std::uint32_t JAVA_DISPLAY_ZONE_COUNT = 4;

// The application manager's one-shot hook, run with its user value inside
// the lock at the next zone selection or repaint.
using JavaPaintHook = void (*)(std::uint32_t user);

// The bridge's state; one instance, from the OS heap.
struct JavaDisplayContext {
    std::uint32_t zone;        // current zone 0..3
    std::uint32_t foreground;  // 1 while the Java area is on screen
    std::uint32_t soft_keys;   // the soft key count given at creation
    JAVA_ZONE zones[JAVA_DISPLAY_ZONE_COUNT];
    GDI_DISPLAY shadow;        // what the Java area of the screen shows
    GDI_DISPLAY canvas;        // what Java draws into
    GDI_CONTEXT ctx;           // copies to the LCD; clip = the current zone
    JavaPaintHook hook;        // null when none is pending
    std::uint32_t hook_user;
};

// Creates the context (foreground 0, no hook) and selects zone 0: the
// handle 1, or 0 when a context exists already or a zone pointer is null.
std::uint16_t java_display_create(std::uint32_t soft_keys, const JAVA_ZONE* zone0, const JAVA_ZONE* zone1,
                                  const JAVA_ZONE* zone2, const JAVA_ZONE* zone3);
// Frees both buffers and the context and sets *handle to 0: 1 when it held
// 1 and a context existed, else 0.
int java_display_destroy(std::uint16_t* handle);
// Runs a pending paint hook, makes the zone current when it is 0..3, clears
// the shadow display (allocating both buffers the first time; a new canvas
// is white), sets the copy clip to the current zone and marks a pending
// layout change done. 1 for a zone of 0..3, else 0 (the rest still runs).
int java_display_zone_select(std::uint16_t handle, std::uint32_t zone);
// Stores the foreground flag: the previous value (0 for a bad handle).
std::uint32_t java_display_set_param(std::uint16_t handle, std::uint32_t foreground);
// Copies the canvas rectangle (the whole current zone when `partial` is 0)
// to the shadow display and, in the foreground, to the LCD and its hardware.
// 1 when done, else 0; in every case the calling task then waits the paint
// speed delay of the simulation.
int java_display_repaint(std::uint16_t handle, int partial, int x, int y, int width, int height);
// Copies the whole current zone from the shadow display to the LCD's frame
// (no flush to the hardware). 1 when done, else 0.
int java_display_refresh(std::uint16_t handle);

// Getters (no lock); their outputs get 0 / null for a bad handle.
bool java_display_canvas_get(std::uint16_t handle, GDI_DISPLAY** canvas);
bool java_display_zone_get(std::uint16_t handle, std::uint32_t* zone);
// False also for a zone index beyond 3.
bool java_display_zone_size_get(std::uint16_t handle, std::uint32_t zone, std::int32_t* width, std::int32_t* height);
bool java_display_soft_keys_get(std::uint16_t handle, std::uint32_t* count);
// Stores the one-shot paint hook (a null hook clears it); no lock.
void java_display_paint_hook_set(std::uint16_t handle, JavaPaintHook hook, std::uint32_t user);

// The copy step of repaint and refresh: in the foreground, the shadow
// rectangle to the LCD at the current zone's origin and, with `flush`, the
// part of it inside the LCD to the hardware. Non-zero when something was
// copied.
int java_display_flush_area(JavaDisplayContext* context, int x, int y, int width, int height, int flush);

// ---- The layout-change handshake ----
// Display.s_notifyLayoutChange marks a change pending; the zone selection
// that follows (also one of an invalid zone) marks it done, and
// Display.s_checkLayoutChangeComplete reports completion once it is clear.
void java_display_layout_change_pending_set();
bool java_display_layout_change_pending();
void java_display_layout_change_done();

// ---- Display information ----
// What the application manager's information selector 0 fills in from the
// getters: the current zone, the canvas and the size of every zone.
struct JavaDisplayInfo {
    std::uint32_t zone;
    GDI_DISPLAY* canvas;
    std::int32_t width[JAVA_DISPLAY_ZONE_COUNT];
    std::int32_t height[JAVA_DISPLAY_ZONE_COUNT];
};
// Fills *info from the getters; true when all succeed.
bool java_display_info_get(std::uint16_t handle, JavaDisplayInfo* info);

// Repaints done (good handle) since start-up; tests and benchmarks wait on
// it.
std::uint32_t java_display_repaint_count();

// ---- Test view ----
// Makes the bridge draw onto gdi_lcd_disp without a Java widget: destroys a
// context left over, creates one whose four zones are all `zone`, selects
// zone 0 and sets the foreground flag. Returns the handle (1), 0 on failure.
std::uint16_t java_display_test_open(const JAVA_ZONE& zone, std::uint32_t soft_keys = 2);
// Destroys the context if one exists and clears the layout flag.
void java_display_test_close();
// The context, or null (tests read its state).
const JavaDisplayContext* java_display_test_context();
// Flushes to the LCD hardware since start-up and the last one's LCD
// rectangle.
struct JavaDisplayFlushes {
    std::uint32_t count;
    std::int16_t x, y, width, height;
};
JavaDisplayFlushes java_display_test_flushes();
