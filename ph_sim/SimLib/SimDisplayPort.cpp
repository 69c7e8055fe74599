/*
 * Turns the phone's raw display and light writes into frames and light factors for the command
 * manager, and host keys into mailbox messages. Port writes enter through SimDisplayPortWrite,
 * while SimDisplayFrameSubmit hands over a frame directly; both end in FrameUpdate, which forwards
 * a frame when its pixels or its light changed. An initialisation message has to come first, since
 * frames before it are dropped. The frame and its bookkeeping sit in one state behind one lock,
 * while the light value, the change counter and the mailbox handle are atomics readable without
 * it.
 */
#include "SimDisplayPort.h"

#include <atomic>
#include <bit>
#include <mutex>

#include "SimCommManager.h"
#include "SimConfig.h"
#include "SimFrameBitmap.h"
#include "SimOS.h"
#include "SimTrace.h"
#include "host/byte_reader.h"
#include "host/fatal.h"

namespace {

// Frames have this fixed size, whatever width and height the initialisation message gave; those
// two go only to the command manager.
constexpr std::uint32_t kWidth = 128;
constexpr std::uint32_t kHeight = 128;
constexpr float kLightMaximum = 1.0f;

// The lock guards the fields below it. The state owns the frame bitmap, which is replaced when the
// depth changes.
struct DisplayState {
    std::mutex lock;
    SimHandle port = 0;
    bool initialised = false;
    SimFrameBitmap* frame = nullptr;
    // Factor of the last frame FrameUpdate reported; a reshow leaves it alone.
    float lastFactor = 0.0f;
};

DisplayState& Display() {
    static DisplayState state;
    return state;
}

std::atomic<std::uint8_t> g_light{0};
std::atomic<std::uint64_t> g_frameChanges{0};
std::atomic<SimHandle> g_keyboard{0};
std::once_flag g_keyboardOnce;

// Light value 0 gives 0 / 1.0 + 1.0 = 1.0, value 1 gives 2.0. Without light simulation the result
// stays 1.0.
float BrightnessFactor() {
    const float light = SimSimulateLight() ? static_cast<float>(g_light.load()) / kLightMaximum : 0.0f;
    return light + 1.0f;
}

// Runs under the display lock.
void FrameUpdate(DisplayState& d, std::uint16_t depth, const std::uint8_t* pixels) {
    const float factor = BrightnessFactor();
    // A bitmap keeps the depth it was created with, so an 8-bit frame after a 12-bit one needs a
    // new bitmap and counts as a change.
    if (d.frame && SimFrameBitmapDepth(d.frame) != depth) {
        SimFrameBitmapDestroy(d.frame);
        d.frame = nullptr;
    }
    if (!d.frame) {
        d.frame = SimFrameBitmapCreate(kWidth, kHeight, depth);
        if (!d.frame) {
            SimTraceWrite("Display frame dropped: out of memory\n");
            return;
        }
        SimFrameBitmapStore(d.frame, pixels);
        g_frameChanges.fetch_add(1);
    } else {
        const bool same = SimFrameBitmapEquals(d.frame, kWidth, kHeight, depth, pixels) != 0;
        // Equal pixels are still reported when the simulated light changed, for example from
        // factor 1.0 to 2.0, but the change counter then stays as it is.
        if (same && (factor == d.lastFactor || !SimSimulateLight())) return;
        if (!same) {
            SimFrameBitmapStore(d.frame, pixels);
            g_frameChanges.fetch_add(1);
        }
    }
    // Called with the display lock held, and the mutex is not recursive: a call from here back
    // into a function that takes the lock would deadlock.
    CCommManager_DisplayChanged(d.frame, factor);
    d.lastFactor = factor;
}

// A write to the light indicator port: its first byte.
void LightIndicatorWrite(SimHandle, std::uint32_t length, const void* data) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // An empty write counts as value 0, light off.
    const std::uint8_t value = (bytes && length > 0) ? bytes[0] : 0;
    SimTrace("Keyboard light indicator - value %d", value);
    SimLightIndicatorSet(value);
}

}  // namespace

void SimDisplayPortHandlersSet() {
    HWOutputHandlerSet("MatrixDisplay", SimDisplayPortWrite);
    HWOutputHandlerSet("KBD_LIGHT_INDICATOR", LightIndicatorWrite);
}

void SimDisplayPortWrite(SimHandle port, std::uint32_t length, const void* data) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (!bytes || length < 4) {
        SimTrace("-> Display write of %u bytes dropped", length);
        return;
    }
    // The phone writes its words in host order, which is little-endian here.
    static_assert(std::endian::native == std::endian::little);
    host::ByteReader in(bytes, length);
    const std::uint32_t code = in.le32(0);
    DisplayState& d = Display();
    if (code == SIM_DISPLAY_INIT) {
        // Code, width and height take 4 bytes each; anything behind them is not read.
        if (length < 12) {
            SimTrace("-> Display initialisation of %u bytes dropped", length);
            return;
        }
        const std::uint32_t width = in.le32(4);
        const std::uint32_t height = in.le32(8);
        SimTrace("-> Initializing display: Width %d, Height %d", static_cast<int>(width), static_cast<int>(height));
        HOST_ASSERT(width != 0);
        HOST_ASSERT(height != 0);
        std::lock_guard<std::mutex> guard(d.lock);
        d.port = port;
        CCommManager_DisplayInit(static_cast<int>(width), static_cast<int>(height));
        // Set only after the command manager knows the display, so no frame reaches it earlier.
        d.initialised = true;
    } else if (code == SIM_DISPLAY_FRAME) {
        // The message carries no depth, so its length decides: 16388 bytes mean 8 bits, 32772 mean
        // 12, and other lengths leave 0 and are dropped.
        std::uint16_t depth = 0;
        if (length == SIM_FRAME_MESSAGE_DEPTH8) depth = 8;
        if (length == SIM_FRAME_MESSAGE_DEPTH12) depth = 12;
        std::lock_guard<std::mutex> guard(d.lock);
        if (!d.initialised) return;
        if (depth == 0) {
            SimTrace("-> Display frame of %u bytes dropped", length);
            return;
        }
        FrameUpdate(d, depth, bytes + 4);
        SimTrace("-> Refreshing display");
    } else {
        SimTrace("-> Writing %u bytes (code %u) to display %s: ", length, code, "MatrixDisplay");
    }
}

// No length is passed, so the caller must supply a full 32768-byte frame.
void SimDisplayFrameSubmit(const void* frame) {
    if (!frame) return;
    DisplayState& d = Display();
    std::lock_guard<std::mutex> guard(d.lock);
    if (!d.initialised) return;
    FrameUpdate(d, 12, static_cast<const std::uint8_t*>(frame));
}

void SimDisplayFrameReshow(float light) {
    DisplayState& d = Display();
    std::lock_guard<std::mutex> guard(d.lock);
    if (d.frame) CCommManager_DisplayChanged(d.frame, light);
}

std::uint64_t SimDisplayFrameChanges() { return g_frameChanges.load(); }

// The lock covers only the reading of the pointer; a later frame of another depth destroys the
// bitmap behind it.
SimFrameBitmap* SimDisplayFrameGet() {
    DisplayState& d = Display();
    std::lock_guard<std::mutex> guard(d.lock);
    return d.frame;
}

void SimLightIndicatorSet(std::uint8_t value) { g_light.store(value); }
std::uint8_t SimLightIndicatorGet() { return g_light.load(); }
float SimDisplayLightFactor() { return BrightnessFactor(); }

// The creation runs once per process; if it fails, the handle stays 0.
SimHandle SimKeyboardMailboxCreate() {
    std::call_once(g_keyboardOnce, [] {
        SimHandle handle = 0;
        if (OSMboxCreate("qlnsdk_keyboard_server", MBOX_TYPE_FIFO, &handle) == SIM_OK) g_keyboard.store(handle);
    });
    return g_keyboard.load();
}

SimHandle SimKeyboardMailbox() { return g_keyboard.load(); }

std::uint32_t SimKeyCodeOf(std::uint8_t key) {
    // Key 5 gives '5' (0x35); the zero key has id 10 and is handled below.
    if (key >= 1 && key <= 9) return '0' + key;
    switch (key) {
    case 10: return '0';
    case 11: return '#';
    case 12: return '*';
    case 14: return 0xE005;
    case 15: return 0xE006;
    case 23: return 0xE007;
    case 24: return 0xE008;
    case 25: return 0xE003;
    case 26: return 0xE004;
    case 27: return 0xE00D;
    case 28: return 0xE00E;
    // The select key: what MIDP's screens take as select (-5).
    case 29: return 0xE00C;
    default: return 0;
    }
}

SimResult SimKeyPost(std::uint8_t key, int pressed) {
    const std::uint32_t code = SimKeyCodeOf(key);
    if (code == 0) return SIM_OK;
    // Only the low byte of `pressed` counts, so 256 is a release. The first post creates the
    // mailbox if nothing has yet.
    return OSMboxWrite(SimKeyboardMailboxCreate(), code, (pressed & 0xFF) != 0 ? 1 : 0, 0);
}

void SimDisplayPortResetForTest() {
    DisplayState& d = Display();
    std::lock_guard<std::mutex> guard(d.lock);
    SimFrameBitmapDestroy(d.frame);
    d.frame = nullptr;
    d.initialised = false;
    d.port = 0;
    d.lastFactor = 0.0f;
    g_light.store(0);
    g_frameChanges.store(0);
}
