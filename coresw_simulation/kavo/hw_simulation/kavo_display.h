// The display port "MatrixDisplay" and the graphics task: the task sends the
// initialisation message (code 136: size and palette) when it starts, again
// every eleventh cycle of display activity and whenever the light state
// changes; the colour LCD simulation writes the refresh messages (code 137).
#pragma once

#include <cstdint>

#include "SimTypes.h"
#include "uif.h"

constexpr std::uint32_t KAVO_DISPLAY_INIT = 136;
constexpr std::uint32_t KAVO_DISPLAY_REFRESH = 137;
constexpr std::uint32_t KAVO_DISPLAY_WIDTH = 128;
constexpr std::uint32_t KAVO_DISPLAY_HEIGHT = 128;
// While the light is on, white is sent as this colour.
constexpr std::uint32_t KAVO_DISPLAY_HIGHLIGHT = 0xFFFF00;

// Messages on "MatrixDisplay", in the host's byte order.
struct KavoDisplayInitMessage {
    std::uint32_t code;  // 136
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t palette[256];  // red << 16 | green << 8 | blue
};
static_assert(sizeof(KavoDisplayInitMessage) == 1036);

struct KavoDisplayRefreshMessage {
    std::uint32_t code;  // 137
    std::uint8_t pixels[KAVO_DISPLAY_WIDTH * KAVO_DISPLAY_HEIGHT];  // palette indices, rows top to bottom
};
static_assert(sizeof(KavoDisplayRefreshMessage) == 16388);

// Light messages on "DisplayMbox": the location is a block (allocated with
// malloc by the poster) whose first 32-bit word is 0 or 2 (light on) or 1 or
// 3 (light off); the task frees it.
constexpr std::uint32_t KAVO_DISPLAY_LIGHT_ON = 0;
constexpr std::uint32_t KAVO_DISPLAY_LIGHT_OFF = 1;

constexpr std::uint16_t HW_GRAPHICS_TASK_PRIORITY = 6;
constexpr std::uint16_t HW_GRAPHICS_TASK_STACK = 16384;
constexpr std::uint32_t HW_GRAPHICS_CYCLE_MS = 100;
constexpr std::uint8_t HW_GRAPHICS_RESEND_CYCLES = 10;

extern SimHandle MatrixDisplayHandle;     // "MatrixDisplay"
extern SimHandle hw_graphics_semaphore;   // "hw_graphics_semaphore"
extern SimHandle hw_graphics_task_handle;  // "hw_graphics_task"

// Creates the port and the semaphore (once; the display simulation without
// its task, for tests).
void hw_graphics_objects_create();
// Creates the port, the semaphore and the task "hw_graphics_task" (once).
void hw_graphics_task_create();
// Signals the graphics task with the pending flag set: a signal while it
// does not wait leaves one pending signal. Nothing before the semaphore
// exists.
void hw_graphics_signal();

// Builds the initialisation message from the display model's palette.
void kavo_display_init_message_build(const UifDisplayModel& model, std::uint8_t light, KavoDisplayInitMessage* out);
// Builds and writes the initialisation message.
void kavo_display_init_message(const UifDisplayModel& model, std::uint8_t light);
// Writes the light state (a state above 1 as 1) as one byte to
// "KBD_LIGHT_INDICATOR".
void kavo_light_indicator_write(std::uint8_t state);

// ---- The task, on the runtime's services or on a test's ----

struct hw_graphics_io {
    SimResult (*semaphore_wait)();  // without a time-out
    SimResult (*sleep)(std::uint32_t ms);
    // The next light message: SIM_OK and its block, SIM_TIMEOUT, or another
    // status.
    SimResult (*light_read)(std::uint32_t ms, SimWord* block);
    void (*block_free)(SimWord block);
    SimResult (*display_write)(std::uint32_t length, const void* data);
    SimResult (*indicator_write)(std::uint32_t length, const void* data);
};
extern const hw_graphics_io hw_graphics_runtime_io;

struct hw_graphics_state {
    std::uint8_t light;   // 1 on, 0 off
    std::uint8_t resend;  // cycles since the last initialisation message
};

// The first wait and the first initialisation message.
void hw_graphics_start(hw_graphics_state& state, const hw_graphics_io& io);
// One cycle: sleep, read the light mailbox, count (an initialisation
// message after 10 quiet cycles or a light change), wait for the next signal.
void hw_graphics_cycle(hw_graphics_state& state, const hw_graphics_io& io);
// The task's entry.
void hw_graphics_task(SimWord);
