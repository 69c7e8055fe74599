// Display port and graphics task.
#include "kavo_display.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "kavo_lights.h"
#include "SimOS.h"
#include "host/fatal.h"

SimHandle MatrixDisplayHandle;
SimHandle hw_graphics_semaphore;
SimHandle hw_graphics_task_handle;

namespace {

SimResult runtime_semaphore_wait() { return OSSemWaitExclSync(hw_graphics_semaphore, KAVO_FOREVER); }
SimResult runtime_sleep(std::uint32_t ms) { return OSTaskSleep(ms); }
SimResult runtime_light_read(std::uint32_t ms, SimWord* block) {
    std::uint16_t length = 0, priority = 0, code = 0, sender = 0;
    std::uint32_t stamp = 0;
    return OSMboxRead(DisplayMboxHandle, ms, block, &length, &stamp, &priority, &code, &sender);
}
void runtime_block_free(SimWord block) { std::free(reinterpret_cast<void*>(block)); }
SimResult runtime_display_write(std::uint32_t length, const void* data) {
    return HWOutput(MatrixDisplayHandle, length, data);
}
SimResult runtime_indicator_write(std::uint32_t length, const void* data) {
    return HWOutput(KbdLightIndicatorHandle, length, data);
}

void send_init(const UifDisplayModel& model, std::uint8_t light, const hw_graphics_io& io) {
    KavoDisplayInitMessage message;
    kavo_display_init_message_build(model, light, &message);
    if (io.display_write(sizeof message, &message) != SIM_OK) {
        host::assert_report("SIM_OK==HWOutput(MatrixDisplayHandle, &length, &InitializationMessage)", __FILE__,
                            __LINE__);
    }
}

void send_indicator(std::uint8_t state, const hw_graphics_io& io) {
    const std::uint8_t byte = state > 1 ? 1 : state;
    io.indicator_write(1, &byte);
}

void wait_signal(const hw_graphics_io& io) {
    if (io.semaphore_wait() != SIM_OK) {
        host::assert_report("SIM_OK==OSSemWaitExclSync(hw_graphics_semaphore, -1L)", __FILE__, __LINE__);
    }
}

void objects_create() {
    HOST_ASSERT(SIM_OK == HWCreate("MatrixDisplay", "DisplayGroup", KAVO_HW_DIRECTION_OUTPUT, 8,
                                   KAVO_HW_LENGTH_UNKNOWN, KAVO_HW_NOT_BUFFERED, 0, nullptr, &MatrixDisplayHandle));
    // Created signalled: the task's first wait passes at once.
    HOST_ASSERT(SIM_OK == OSSemCreate("hw_graphics_semaphore", SEM_TYPE_EXCL, &hw_graphics_semaphore));
}

}  // namespace

const hw_graphics_io hw_graphics_runtime_io = {runtime_semaphore_wait, runtime_sleep,         runtime_light_read,
                                               runtime_block_free,     runtime_display_write, runtime_indicator_write};

void hw_graphics_objects_create() {
    static std::once_flag once;
    std::call_once(once, objects_create);
}

void hw_graphics_task_create() {
    static std::once_flag once;
    std::call_once(once, [] {
        hw_graphics_objects_create();
        HOST_ASSERT(SIM_OK == OSTaskCreate("hw_graphics_task", hw_graphics_task, HW_GRAPHICS_TASK_PRIORITY,
                                           HW_GRAPHICS_TASK_STACK, TASK_STATUS_READY, &hw_graphics_task_handle));
    });
}

void hw_graphics_signal() {
    if (hw_graphics_semaphore != 0) OSSemSignalExclSync(hw_graphics_semaphore, 1);
}

void kavo_display_init_message_build(const UifDisplayModel& model, std::uint8_t light, KavoDisplayInitMessage* out) {
    out->code = KAVO_DISPLAY_INIT;
    out->width = KAVO_DISPLAY_WIDTH;
    out->height = KAVO_DISPLAY_HEIGHT;
    const UifPaletteEntry* palette = model.palette ? model.palette : kUifRgb332Palette.data();
    for (unsigned i = 0; i < 256; ++i) {
        const UifPaletteEntry& e = palette[i];
        const bool white = e.red == 255 && e.green == 255 && e.blue == 255;
        out->palette[i] = light && white ? KAVO_DISPLAY_HIGHLIGHT
                                         : (std::uint32_t{e.red} << 16 | std::uint32_t{e.green} << 8 | e.blue);
    }
}

void kavo_display_init_message(const UifDisplayModel& model, std::uint8_t light) {
    send_init(model, light, hw_graphics_runtime_io);
}

void kavo_light_indicator_write(std::uint8_t state) { send_indicator(state, hw_graphics_runtime_io); }

void hw_graphics_start(hw_graphics_state& state, const hw_graphics_io& io) {
    wait_signal(io);
    send_init(uif_display_model(), state.light, io);
}

void hw_graphics_cycle(hw_graphics_state& state, const hw_graphics_io& io) {
    io.sleep(HW_GRAPHICS_CYCLE_MS);
    SimWord block = 0;
    const SimResult status = io.light_read(HW_GRAPHICS_CYCLE_MS, &block);
    if (status == SIM_OK) {
        std::uint32_t word = 0xFFFFFFFFu;  // a message without a block changes nothing
        if (block != 0) std::memcpy(&word, reinterpret_cast<const void*>(block), sizeof word);
        if (word <= 3) {
            state.light = (word == 0 || word == 2) ? 1 : 0;
            state.resend = HW_GRAPHICS_RESEND_CYCLES;
            send_indicator(state.light, io);
        }
        io.block_free(block);
    } else if (status != SIM_TIMEOUT) {
        HOST_CHECK(0);
    }
    if (++state.resend > HW_GRAPHICS_RESEND_CYCLES) {
        send_init(uif_display_model(), state.light, io);
        state.resend = 0;
    }
    wait_signal(io);
}

void hw_graphics_task(SimWord) {
    hw_graphics_state state{};
    hw_graphics_start(state, hw_graphics_runtime_io);
    for (;;) hw_graphics_cycle(state, hw_graphics_runtime_io);
}
