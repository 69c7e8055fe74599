#include "kavo_vexo_trace.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "SimOS.h"
#include "host/fatal.h"

namespace {

struct Channel {
    SimHandle handle = 0;
    const char* name = nullptr;
};

// Filled once by the init (under its once flag) before tracing is switched
// on; read by any thread afterwards.
struct VexoState {
    SimHandle control = 0;
    SimHandle subtype = 0;
    Channel task_channel;
    Channel own[8];
    Channel application;
    const Channel* table[HW_VEXO_CHANNELS] = {};
};
VexoState g_vexo;
std::atomic<bool> g_ready{false};
std::atomic<VexoPutsHook> g_puts_hook{nullptr};
std::atomic<unsigned long> g_puts_count{0};
std::atomic<VexoWriteHook> g_write_hook{nullptr};

constexpr const char* kEvents[] = {"hw_vexo_puts", "hw_vexo_write", "hw_vexo_puts_start", "hw_vexo_putc"};
constexpr std::uint32_t kEventWindowSupport = 1;
constexpr std::uint32_t kTraceObjectType = 0;

struct OwnChannel {
    std::uint8_t index;
    const char* name;
};
constexpr OwnChannel kOwnChannels[8] = {
    {HW_VEXO_CHANNEL_NO_OS, "HW_VEXO_HWDRV_CHANNEL"},
    {HW_VEXO_CHANNEL_INTERRUPT, "HW_VEXO_IRQ_CHANNEL"},
    {HW_VEXO_CHANNEL_FIQ, "HW_VEXO_FIQ_CHANNEL"},
    {HW_VEXO_CHANNEL_ABORT, "HW_VEXO_ABORT_CHANNEL"},
    {HW_VEXO_CHANNEL_EPOC_SYSTEM_1, "HW_VEXO_EPOC_SYSTEM_CHANNEL_1"},
    {HW_VEXO_CHANNEL_EPOC_SYSTEM_0, "HW_VEXO_EPOC_SYSTEM_CHANNEL_0"},
    {HW_VEXO_CHANNEL_NOS_HOOK_OUTPUT, "HW_VEXO_NOS_HOOK_OUTPUT_CHANNEL"},
    {HW_VEXO_CHANNEL_NOS_ID_OUTPUT, "HW_VEXO_NOS_ID_OUTPUT_CHANNEL"},
};

void CreateChannel(Channel& channel, const char* name) {
    channel.name = name;
    if (KavoObjectCreate(name, kTraceObjectType, &channel.handle) != SIM_OK) {
        host::assert_failed("SIM_OK == KavoObjectCreate(name, subtype, &channel)", __FILE__, __LINE__);
    }
}

void Init() {
    VexoState& s = g_vexo;
    HOST_ASSERT(SIM_OK == HWCreate("KavoTraceControl", "HW_VEXO_MODE", KAVO_HW_DIRECTION_INPUT, 8, 1,
                                   KAVO_HW_NOT_BUFFERED, 0, nullptr, &s.control));
    for (const Channel*& entry : s.table) entry = nullptr;
    HOST_ASSERT(SIM_OK == KavoObjectCreateSubtype("HW_VEXO", kTraceObjectType, 0, &s.subtype));
    for (const char* event : kEvents) HOST_ASSERT(SIM_OK == KavoObjectAddEvent(s.subtype, event, kEventWindowSupport));
    CreateChannel(s.task_channel, "VEXO_TASK_CHANNEL");
    for (const Channel*& entry : s.table) entry = &s.task_channel;
    for (unsigned i = 0; i < 8; ++i) {
        CreateChannel(s.own[i], kOwnChannels[i].name);
        s.table[kOwnChannels[i].index] = &s.own[i];
    }
    CreateChannel(s.application, "VEXO_APPLICATION_CHANNEL");
    g_ready.store(true, std::memory_order_release);
    hw_vexo_trace_control_set(1);
}

}  // namespace

void hw_vexo_trace_init() {
    static std::once_flag once;
    std::call_once(once, Init);
}

std::uint8_t hw_vexo_trace_enabled() {
    if (!g_ready.load(std::memory_order_acquire)) return 0;
    std::uint8_t value = 0;
    std::uint32_t length = 1;
    if (HWInput(g_vexo.control, &length, &value) != SIM_OK) return 0;
    return value;
}

void hw_vexo_trace_control_set(std::uint8_t value) {
    if (!g_ready.load(std::memory_order_acquire)) return;
    HWOutput(g_vexo.control, 1, &value);
}

int hw_vexo_puts(const char* text, std::uint8_t channel) {
    if (hw_vexo_trace_enabled() != 1) return 0;
    char line[HW_VEXO_TEXT_MAX + 1];
    std::size_t n = 0;
    if (text) {
        while (n < HW_VEXO_TEXT_MAX && text[n] != '\0') ++n;
        std::memcpy(line, text, n);
    }
    line[n] = '\0';
    KavoObjectSendActionReport(g_vexo.table[channel]->handle, "hw_vexo_puts", line, nullptr, 0, 0);
    g_puts_count.fetch_add(1);
    if (VexoPutsHook hook = g_puts_hook.load()) hook(line, channel);
    return 0;
}

void hw_vexo_write(std::uint32_t type, std::uint32_t length, const void* data, std::uint8_t channel) {
    if (VexoWriteHook hook = g_write_hook.load()) hook(type, length, data, channel);
}

void hw_vexo_printf(std::uint8_t, const char*, std::uint32_t) {}
std::uint32_t hw_vexo_value_trace(std::uint32_t value, std::uint8_t) { return value; }
std::uint32_t hw_vexo_id_text_trace(std::uint32_t id, const char*, std::uint8_t) { return id; }
void hw_vexo_mark_trace(std::uint8_t) {}
void hw_vexo_format_trace(const char*, std::uint8_t, const std::uint32_t*, unsigned) {}

void hw_vexo_puts_hook_set(VexoPutsHook hook) { g_puts_hook.store(hook); }
unsigned long hw_vexo_puts_count() { return g_puts_count.load(); }
void hw_vexo_write_hook_set(VexoWriteHook hook) { g_write_hook.store(hook); }

const char* hw_vexo_channel_object_name(std::uint8_t channel) {
    if (!g_ready.load(std::memory_order_acquire)) return nullptr;
    return g_vexo.table[channel]->name;
}
