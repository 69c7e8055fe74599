/*
 * Keeps the single Java display and carries its picture to the LCD in two copies: canvas to shadow
 * at the same coordinates, then shadow to the LCD bitmap shifted by the selected zone's origin.
 * Creating the display selects zone 0, which allocates both bitmaps; a repaint does both copies
 * and flushes the LCD, a refresh only the second copy. Nothing reaches the LCD until the
 * foreground value is set to non-zero. Zone selection, repaint, refresh and the foreground change
 * work under one semaphore, and a pending paint hook runs inside it.
 */
#include "java_display.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "SimStatusCounters.h"
#include "os.h"
#include "os_mem.h"

namespace {

// The only context, null while no display exists; the one handle value JAVA_DISPLAY_HANDLE stands
// for it.
JavaDisplayContext* g_context = nullptr;
std::atomic<std::uint8_t> g_layout_pending{0};
std::atomic<std::uint32_t> g_repaints{0};
// Count and last rectangle of the LCD flushes. Closing a display does not reset them, so compare
// counts before and after.
JavaDisplayFlushes g_flushes{};

// The context behind a handle, or null.
JavaDisplayContext* Lookup(std::uint16_t handle) { return handle == JAVA_DISPLAY_HANDLE ? g_context : nullptr; }

void Lock() { os_sem_reserve(JAVA_DISPLAY_SEM); }
void Unlock() { os_sem_release(JAVA_DISPLAY_SEM); }

// Runs and clears a pending paint hook (inside the lock).
void RunHook(JavaDisplayContext* c) {
    // The hook is taken out before it is called, so it runs once, and a hook that it installs
    // itself stays pending for the next run instead of being wiped.
    JavaPaintHook hook = c->hook;
    const std::uint32_t user = c->hook_user;
    c->hook = nullptr;
    c->hook_user = 0;
    if (hook) hook(user);
}

// A coordinate or size as the graphics library takes it: saturated to 16
// bits, so that a huge rectangle stays huge instead of wrapping.
std::int16_t Clamp16(std::int64_t v) {
    // For example 40000 becomes 32767, where a plain cast would give -25536.
    if (v < INT16_MIN) return INT16_MIN;
    if (v > INT16_MAX) return INT16_MAX;
    return static_cast<std::int16_t>(v);
}

// A bitmap description with the LCD's size and type but no pixels; the null pointer tells
// java_display_zone_select that the memory has still to be allocated.
GDI_DISPLAY EmptyLcdLike() {
    GDI_DISPLAY d{};
    d.pixels = nullptr;
    d.mem_width = 0;
    d.mem_height = 0;
    d.width = gdi_lcd_disp.width;
    d.height = gdi_lcd_disp.height;
    d.type = gdi_lcd_disp.type;
    return d;
}

}  // namespace

std::uint16_t java_display_create(std::uint32_t soft_keys, const JAVA_ZONE* zone0, const JAVA_ZONE* zone1,
                                  const JAVA_ZONE* zone2, const JAVA_ZONE* zone3) {
    // A second display is refused while one exists; 0 is the failure value here and for missing
    // zones or memory.
    if (g_context || !zone0 || !zone1 || !zone2 || !zone3) return 0;
    auto* c = static_cast<JavaDisplayContext*>(os_block_alloc(sizeof(JavaDisplayContext)));
    if (!c) return 0;
    std::memset(c, 0, sizeof(*c));
    c->zone = 0;
    // Starts in the background: java_display_flush_area draws nothing until java_display_set_param
    // changes this.
    c->foreground = 0;
    c->soft_keys = soft_keys;
    c->zones[0] = *zone0;
    c->zones[1] = *zone1;
    c->zones[2] = *zone2;
    c->zones[3] = *zone3;
    c->shadow = EmptyLcdLike();
    c->canvas = EmptyLcdLike();
    c->ctx = gdi_default_context;
    c->hook = nullptr;
    c->hook_user = 0;
    // Must be set before the zone selection, which finds the context through its handle.
    g_context = c;
    java_display_zone_select(JAVA_DISPLAY_HANDLE, 0);
    return JAVA_DISPLAY_HANDLE;
}

int java_display_destroy(std::uint16_t* handle) {
    if (!handle) return 0;
    JavaDisplayContext* c = Lookup(*handle);
    if (!c) return 0;
    // Unpublished before the memory goes, so later lookups of the handle find nothing. A hook
    // still pending is dropped without running.
    g_context = nullptr;
    os_block_dealloc(c->shadow.pixels);
    os_block_dealloc(c->canvas.pixels);
    os_block_dealloc(c);
    *handle = 0;
    return 1;
}

// Returns 0 for an unknown zone and keeps the old one, but still runs the hook, clears the shadow,
// resets the clip and ends a pending layout change.
int java_display_zone_select(std::uint16_t handle, std::uint32_t zone) {
    JavaDisplayContext* c = Lookup(handle);
    if (!c) return 0;
    Lock();
    RunHook(c);
    const int result = zone < JAVA_DISPLAY_ZONE_COUNT ? 1 : 0;
    if (result) c->zone = zone;
    std::uint32_t bytes_per_row = 0;
    std::uint32_t rows = 0;
    gdi_bitmap_geometry(gdi_lcd_disp.type, gdi_lcd_disp.width, gdi_lcd_disp.height, &bytes_per_row, &rows);
    const std::uint32_t size = bytes_per_row * rows;
    if (!c->shadow.pixels && size) c->shadow.pixels = static_cast<std::uint8_t*>(os_block_alloc(size));
    // The canvas is filled only when first allocated, so its picture survives a zone change, while
    // the shadow is refilled at each selection. A failed allocation does not change the result;
    // the next selection tries again.
    if (!c->canvas.pixels && size) {
        c->canvas.pixels = static_cast<std::uint8_t*>(os_block_alloc(size));
        if (c->canvas.pixels) std::memset(c->canvas.pixels, 0xFF, size);
    }
    if (c->shadow.pixels) std::memset(c->shadow.pixels, 0xFF, size);
    const JAVA_ZONE& z = c->zones[c->zone];
    // The clip is in LCD coordinates, as the copy from the shadow to the LCD needs it.
    c->ctx.clip_x = static_cast<std::int16_t>(z.x);
    c->ctx.clip_y = static_cast<std::int16_t>(z.y);
    c->ctx.clip_width = static_cast<std::int16_t>(z.width);
    c->ctx.clip_height = static_cast<std::int16_t>(z.height);
    java_display_layout_change_done();
    Unlock();
    return result;
}

// Returns the previous value; 0 can also mean an unknown handle. Changing it draws nothing by
// itself.
std::uint32_t java_display_set_param(std::uint16_t handle, std::uint32_t foreground) {
    JavaDisplayContext* c = Lookup(handle);
    if (!c) return 0;
    Lock();
    const std::uint32_t previous = c->foreground;
    c->foreground = foreground;
    Unlock();
    return previous;
}

int java_display_repaint(std::uint16_t handle, int partial, int x, int y, int width, int height) {
    int done = 0;
    if (JavaDisplayContext* c = Lookup(handle)) {
        Lock();
        RunHook(c);
        // Read after the hook has run; without `partial` the caller's rectangle is replaced by the
        // whole zone, from 0,0 in zone coordinates.
        if (partial == 0) {
            x = 0;
            y = 0;
            width = c->zones[c->zone].width;
            height = c->zones[c->zone].height;
        }
        const std::int16_t x16 = Clamp16(x), y16 = Clamp16(y), w16 = Clamp16(width), h16 = Clamp16(height);
        if (c->canvas.pixels && c->shadow.pixels) {
            // This copy stays in zone coordinates, so the zone's LCD clip would cut the wrong
            // part; a copy of the context opened to the whole bitmap is used instead.
            GDI_CONTEXT whole = c->ctx;
            whole.clip_x = 0;
            whole.clip_y = 0;
            whole.clip_width = static_cast<std::int16_t>(c->shadow.width);
            whole.clip_height = static_cast<std::int16_t>(c->shadow.height);
            gdi_copy_area(&c->canvas, &c->shadow, &whole, x16, y16, w16, h16, x16, y16);
            // In the background this draws nothing, but the shadow is already up to date for a
            // later refresh.
            java_display_flush_area(c, x16, y16, w16, h16, 1);
        }
        Unlock();
        // Counts accepted repaints, including those that had no bitmaps or were in the background.
        g_repaints.fetch_add(1);
        done = 1;
    }
    // Outside the semaphore, and reached for an unknown handle too.
    SimPaintDelay();
    return done;
}

int java_display_refresh(std::uint16_t handle) {
    JavaDisplayContext* c = Lookup(handle);
    if (!c) return 0;
    Lock();
    // Redraws from the shadow without taking in new canvas content, running the hook or flushing
    // the LCD.
    java_display_flush_area(c, 0, 0, c->zones[c->zone].width, c->zones[c->zone].height, 0);
    Unlock();
    return 1;
}

// Takes no semaphore itself: the callers here already hold it. Returns 0 when nothing was copied,
// and 1 even if the rectangle lies wholly off the LCD.
int java_display_flush_area(JavaDisplayContext* c, int x, int y, int width, int height, int flush) {
    if (!c || c->foreground == 0 || !c->shadow.pixels) return 0;
    const JAVA_ZONE& z = c->zones[c->zone];
    // Summed in 64 bits, so extreme coordinates cannot overflow before they are clamped.
    const std::int64_t lcd_x = std::int64_t{z.x} + x;
    const std::int64_t lcd_y = std::int64_t{z.y} + y;
    gdi_copy_area(&c->shadow, &gdi_lcd_disp, &c->ctx, Clamp16(x), Clamp16(y), Clamp16(width), Clamp16(height),
                  Clamp16(lcd_x), Clamp16(lcd_y));
    if (!flush) return 1;
    // The rectangle's part inside the LCD.
    std::int64_t left = lcd_x;
    std::int64_t top = lcd_y;
    std::int64_t right = lcd_x + width;
    std::int64_t bottom = lcd_y + height;
    // With a zone at y 16, a rectangle at y -20 of height 50 spans LCD rows -4 to 46 and is
    // flushed as row 0, height 46.
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right > gdi_lcd_disp.width) right = gdi_lcd_disp.width;
    if (bottom > gdi_lcd_disp.height) bottom = gdi_lcd_disp.height;
    if (right <= left || bottom <= top) return 1;
    g_flushes.count++;
    g_flushes.x = static_cast<std::int16_t>(left);
    g_flushes.y = static_cast<std::int16_t>(top);
    g_flushes.width = static_cast<std::int16_t>(right - left);
    g_flushes.height = static_cast<std::int16_t>(bottom - top);
    gdi_lcd_flush_area(&gdi_lcd_disp, static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                       static_cast<std::int16_t>(right - left), static_cast<std::int16_t>(bottom - top), nullptr);
    return 1;
}

bool java_display_canvas_get(std::uint16_t handle, GDI_DISPLAY** canvas) {
    JavaDisplayContext* c = Lookup(handle);
    if (canvas) *canvas = c ? &c->canvas : nullptr;
    return c != nullptr;
}

bool java_display_zone_get(std::uint16_t handle, std::uint32_t* zone) {
    JavaDisplayContext* c = Lookup(handle);
    // 0 is also a valid zone, so only the result tells an unknown handle apart.
    if (zone) *zone = c ? c->zone : 0;
    return c != nullptr;
}

bool java_display_zone_size_get(std::uint16_t handle, std::uint32_t zone, std::int32_t* width, std::int32_t* height) {
    JavaDisplayContext* c = Lookup(handle);
    const bool ok = c && zone < JAVA_DISPLAY_ZONE_COUNT;
    if (width) *width = ok ? c->zones[zone].width : 0;
    if (height) *height = ok ? c->zones[zone].height : 0;
    return ok;
}

bool java_display_soft_keys_get(std::uint16_t handle, std::uint32_t* count) {
    JavaDisplayContext* c = Lookup(handle);
    if (count) *count = c ? c->soft_keys : 0;
    return c != nullptr;
}

void java_display_paint_hook_set(std::uint16_t handle, JavaPaintHook hook, std::uint32_t user) {
    JavaDisplayContext* c = Lookup(handle);
    if (!c) return;
    // Replaces a hook still pending, which then never runs; null just removes it. The next zone
    // selection or repaint runs it.
    c->hook = hook;
    c->hook_user = hook ? user : 0;
}

void java_display_layout_change_pending_set() { g_layout_pending.store(1); }
bool java_display_layout_change_pending() { return g_layout_pending.load() != 0; }
void java_display_layout_change_done() { g_layout_pending.store(0); }

bool java_display_info_get(std::uint16_t handle, JavaDisplayInfo* info) {
    if (!info) return false;
    bool ok = java_display_zone_get(handle, &info->zone);
    // The call stands before `&& ok` so that each field is filled even after an earlier one
    // failed.
    ok = java_display_canvas_get(handle, &info->canvas) && ok;
    for (std::uint32_t i = 0; i < JAVA_DISPLAY_ZONE_COUNT; ++i)
        ok = java_display_zone_size_get(handle, i, &info->width[i], &info->height[i]) && ok;
    return ok;
}

std::uint32_t java_display_repaint_count() { return g_repaints.load(); }

std::uint16_t java_display_test_open(const JAVA_ZONE& zone, std::uint32_t soft_keys) {
    // Needed first, since java_display_create refuses a second display.
    java_display_test_close();
    // One zone serves as all four, so selecting another zone leaves the geometry unchanged.
    const std::uint16_t handle = java_display_create(soft_keys, &zone, &zone, &zone, &zone);
    if (handle) java_display_set_param(handle, 1);
    return handle;
}

void java_display_test_close() {
    std::uint16_t handle = JAVA_DISPLAY_HANDLE;
    java_display_destroy(&handle);
    java_display_layout_change_done();
}

const JavaDisplayContext* java_display_test_context() { return g_context; }

JavaDisplayFlushes java_display_test_flushes() { return g_flushes; }
