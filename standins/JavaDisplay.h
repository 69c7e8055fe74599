// Stand-in for the Java display bridge of the Java platform services: one
// display context of handle 1 with four screen zones, the active flag kept,
// every call recorded. Deleted when the Java platform services land.
#pragma once

#include <cstdint>
#include <vector>

// A screen zone {x, y, width, height}.
struct JAVA_ZONE {
    std::int32_t x, y, width, height;
};

// Creates the single context and makes zone 0 current; 1, or 0 when a
// context exists already or a zone is missing.
std::uint16_t java_display_create(std::uint32_t display, const JAVA_ZONE* zone0, const JAVA_ZONE* zone1,
                                  const JAVA_ZONE* zone2, const JAVA_ZONE* zone3);
// Frees the context and sets the handle to 0.
void java_display_destroy(std::uint16_t* handle);
// Makes the zone current: 1 for a valid index, else 0.
int java_display_draw(std::uint16_t handle, std::uint32_t zone);
// Exchanges the active flag; the previous value, 0 for a wrong handle.
std::uint32_t java_display_set_param(std::uint16_t handle, std::uint32_t value);
// Copies the current zone's area to the screen: 1, or 0 for a wrong handle.
int java_display_refresh(std::uint16_t handle);

// The application manager's hook, run with its value at the display's next
// update; a context that exists updates at once (this stand-in shows a
// MIDlet as soon as it starts).
using JavaPaintHook = void (*)(void* user);
void java_display_paint_hook_set(std::uint16_t handle, JavaPaintHook hook, void* user);
// Runs a pending hook; 1 for a good handle, else 0.
int java_display_repaint(std::uint16_t handle, int partial, int x, int y, int width, int height);
bool java_display_soft_keys_get(std::uint16_t handle, std::uint32_t* count);

// ---- Test view ----
enum class JavaDisplayOp { Create, Destroy, Draw, SetParam, Refresh, HookSet, Repaint };
struct JavaDisplayCall {
    JavaDisplayOp op;
    std::uint32_t a;  // create: display argument; draw: zone; set-param: value
    std::uint32_t result;
};
std::vector<JavaDisplayCall> java_display_standin_calls();
// The zones given at creation (empty without a context).
std::vector<JAVA_ZONE> java_display_standin_zones();
std::uint32_t java_display_standin_active();
bool java_display_standin_exists();
void java_display_standin_reset();
