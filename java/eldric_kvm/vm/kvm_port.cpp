#include "kvm_port.h"

#include <strings.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <mutex>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "SimJavaSuite.h"
#include "cldc_natives.h"
#include "info_server.h"
#include "jam.h"
#include "jam_memory.h"
#include "jar.h"
#include "kvm.h"
#include "kvm_image.h"
#include "kavo_interrupt.h"
#include "kvm_port_switches.h"
#include "mtc.h"
#include "os.h"
#include "os_hw.h"
#include "os_mem.h"
#include "pmm.h"
#include "prod_info.h"
#include "text.h"
#include "time_lib.h"
#include "vm_interface.h"

namespace {

constexpr std::uint16_t kFlashTimer = 160;
constexpr std::uint16_t kPlatformItem = 5;

struct Jar {
    void* image;  // phone memory
    std::uint32_t length;
};

struct Port {
    std::unique_ptr<kvm::Vm> vm;
    bool started = false;
    bool runnable = false;
    std::uint16_t app = 0;
    char text[KVM_PORT_TEXT_BYTES] = {};
    int fatal_code = 0;
    // The event reader.
    bool stream_open = false;
    kvm::Ref reader = 0;
    int buffered = 0;
    std::int32_t words[3] = {};
    bool wakeup_armed = false;
    unsigned calls = 0;
    bool flash_toggle = false;
    // The timer programming a slice last ended for (os_hw_timer_due).
    std::uint32_t due_ended = 0;
    // The clock.
    std::int64_t clock = 0;
    std::uint32_t last_counter = 0;
    // The class path.
    std::vector<Jar> jars;
    std::vector<std::string> folders;
    // The console.
    KvmConsoleRing* ring = nullptr;
    // What the console wrote, for kvm_port_console_take: written on the Java
    // task, taken by whoever watches it (a test's own thread).
    std::mutex console_lock;
    std::string console_seen;
    bool trace_events = false;
    bool trace_property = false;
    bool trace_resources = false;
    // The raw CLDC protocols' switch of this VM.
    bool cldc_protocols = false;
};
Port g_port;

// Work of natives at every scheduling point.
constexpr std::size_t kWaitWorkMax = 8;
std::atomic<void (*)()> g_wait_work[kWaitWorkMax] = {};
std::atomic<void (*)()> g_stop_work[kWaitWorkMax] = {};

void WorkAdd(std::atomic<void (*)()> (&list)[kWaitWorkMax], void (*fn)()) {
    if (!fn) return;
    for (auto& work : list)
        if (work.load() == fn) return;
    for (auto& work : list) {
        void (*expected)() = nullptr;
        if (work.compare_exchange_strong(expected, fn)) return;
    }
}

// ---- The console ----

void Write(const std::string& out) {
    if (out.empty()) return;
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    std::lock_guard<std::mutex> lock(g_port.console_lock);
    g_port.console_seen += out;
}

// ---- Hooks of the VM ----

void FatalHook(void*, const char* text, int code) {
    g_port.fatal_code = code;
    if (text != g_port.text) std::snprintf(g_port.text, sizeof g_port.text, "%.510s", text);
    std::string line = std::string(text) + "\n";
    for (char c : line) kvm_port_console_put(c);
}

void ConsoleHook(void*, int c) { kvm_port_console_put(c); }

std::int64_t TimeHook(void*) { return kvm_port_time_ms(); }

void LogHook(void*, const char* line) {
    if (kvm_port_trace("traceverbose")) std::fprintf(stderr, "[kvm] %s\n", line);
}

void UncaughtHook(void*, kvm::Vm& vm, kvm::Ref exception) {
    const std::string cls = vm.class_name_of(exception);
    const std::string message = vm.throwable_message(exception);
    // The console hears what ended the MIDlet, before the VM's own last
    // word ("No thread alive" when it was the last thread).
    std::string line = "Uncaught exception " + cls + (message.empty() ? "" : ": " + message) + "\n";
    for (char& c : line)
        if (c == '/') c = '.';
    for (char c : line) kvm_port_console_put(c);
    jam_uncaught_exit(cls.c_str(), message.c_str());
}

void SwallowWakeup(int, int, int) {}

void ArmWakeup() {
    g_port.wakeup_armed = true;
    kvm_port_timer_start(KVM_PORT_WAKEUP_SLOT, 1);
}

bool YieldOs() {
    if (pmm_flash_work_pending()) {
        g_port.flash_toggle = !g_port.flash_toggle;
        if (g_port.flash_toggle) {
            os_timer_start(kFlashTimer, 2);
            return true;
        }
    } else {
        g_port.flash_toggle = true;
    }
    mtc_idle_task_alive_set();
    if (os_msg_count_read() != 0) return true;
    // The other tasks run only while this one waits, and the phone's
    // interrupts come in only then: a waiting interrupt (host input) or a
    // phone timer come due (its interrupt is raised in the idle task's wait)
    // ends the slice as well, and the wake-up brings the task back. A due
    // timer once for each programming, so that one the idle task has yet to
    // count does not end every slice.
    const std::uint32_t due = os_hw_timer_due();
    const bool timer = due != 0 && due != g_port.due_ended;
    if (!timer && kavo_interrupt_requests_waiting() == 0) return false;
    if (timer) g_port.due_ended = due;
    ArmWakeup();
    return true;
}

// Takes the next event off the queue into the three words a reader hands out one by one,
// once the last event's words are all handed out.
void FillWords(Port& p) {
    if (p.buffered != 0) return;
    std::int32_t t, s, v;
    if (!kvm::vm_event_queue_get(t, s, v)) return;
    p.words[0] = t;
    p.words[1] = s;
    p.words[2] = v;
    p.buffered = 3;
}

int WaitHook(void*, std::int64_t wake_time) {
    Port& p = g_port;
    for (auto& work : g_wait_work)
        if (void (*fn)() = work.load(std::memory_order_acquire)) fn();
    if (p.wakeup_armed) {
        p.wakeup_armed = false;
        kvm_port_timer_stop(KVM_PORT_WAKEUP_SLOT);
    }
    if (p.reader) {
        FillWords(p);
        if (p.buffered > 0) {
            const std::int32_t word = p.words[3 - p.buffered--];
            if (std::uint32_t* top = kvm::vm_thread_stack_top(p.reader)) *top = static_cast<std::uint32_t>(word);
            const kvm::Ref reader = p.reader;
            p.reader = 0;
            kvm::vm_thread_resume(reader);
        }
    }
    if (kvm::vm_threads_runnable()) {
        if (++p.calls >= KVM_PORT_SLICE_POINTS) {
            p.calls = 0;
            ArmWakeup();
            return kvm::kWaitYield;
        }
        return YieldOs() ? kvm::kWaitYield : kvm::kWaitGoOn;
    }
    const std::int64_t now = kvm_port_time_ms();
    kvm::vm_debugger_poll(wake_time > now ? wake_time - now : 20);
    ArmWakeup();
    p.calls = 0;
    return kvm::kWaitYield;
}

// ---- Natives ----

void CurrentTimeMillis(kvm::NativeCall& call) { call.return_long(kvm_port_time_ms()); }

void GetProperty0(kvm::NativeCall& call) {
    const kvm::Ref key = call.ref_arg(0);
    if (!key) return call.raise("java/lang/NullPointerException");
    const std::string name = kvm::vm_string_contents_get(key);
    bool found = false;
    const std::string value = kvm_port_property(name.c_str(), &found);
    if (g_port.trace_property)
        std::fprintf(stdout, "java.lang.System.getProperty(%s) = [%s]\n", name.c_str(), found ? value.c_str() : "null");
    if (!found) return call.return_ref(0);
    const kvm::Ref s = kvm::vm_string_new(value.data(), value.size());
    if (!s) return;
    call.return_ref(s);
}

void Putchar(kvm::NativeCall& call) { kvm_port_console_put(call.int_arg(0) & 0xFF); }

void EventOpen(kvm::NativeCall& call) {
    if (g_port.stream_open) return call.raise("java/lang/IllegalAccessException");
    g_port.stream_open = true;
}

void EventClose(kvm::NativeCall& call) {
    if (!g_port.stream_open) return call.raise("java/lang/IllegalAccessException");
    g_port.stream_open = false;
}

void EventReadInt(kvm::NativeCall& call) {
    Port& p = g_port;
    FillWords(p);
    if (p.buffered > 0) return call.return_int(p.words[3 - p.buffered--]);
    // Waits: the event wait delivers the word into the saved stack.
    p.reader = kvm::vm_current_thread();
    call.return_int(0);
    kvm::vm_thread_suspend_current();
}

// The ints readInt hands out without waiting: what is left of the event
// being read, else the three of the next queued event, else 0.
void EventAvailable(kvm::NativeCall& call) {
    const Port& p = g_port;
    if (p.buffered > 0) return call.return_int(p.buffered);
    call.return_int(kvm::vm_event_queue_count() > 0 ? 3 : 0);
}

// Class.resource, behind getResourceAsStream: the phone's rules (no class
// file, nothing outside a folder of the class path).
void ClassResource(kvm::NativeCall& call) {
    const kvm::Ref name = call.ref_arg(0);
    if (!name) return call.raise("java/lang/NullPointerException");
    const char* text = kvm::vm_string_contents_get(name);
    call.return_ref(std::strlen(text) > 255 ? 0 : kvm_port_resource_open(text));
}

const kvm::NativeMethod kClass[] = {{"resource", "(Ljava/lang/String;)[B", ClassResource}};
const kvm::NativeTable kClassTable = {"java/lang/Class", kClass, std::size(kClass)};

const kvm::NativeMethod kSystem[] = {
    {"currentTimeMillis", "()J", CurrentTimeMillis},
    {"getProperty0", "(Ljava/lang/String;)Ljava/lang/String;", GetProperty0},
};
const kvm::NativeMethod kConsole[] = {{"putchar", "(I)V", Putchar}};
const kvm::NativeMethod kEvents[] = {
    {"open", "()V", EventOpen},
    {"close", "()V", EventClose},
    {"readInt", "()I", EventReadInt},
    {"available", "()I", EventAvailable},
};
const kvm::NativeTable kSystemTable = {"java/lang/System", kSystem, std::size(kSystem)};
const kvm::NativeTable kConsoleTable = {"com/sun/midp/io/SystemOutputStream", kConsole, std::size(kConsole)};
const kvm::NativeTable kEventTable = {"com/velto/mid/impl/ujx/ui/EventInputStream", kEvents, std::size(kEvents)};

// ---- The class path ----

void ClassPathClose() {
    for (Jar& j : g_port.jars) os_block_dealloc(j.image);
    g_port.jars.clear();
    g_port.folders.clear();
}

// Reads every element of the source; a fatal exit on a bad one.
void ClassPathOpen(SimClassPathSource* source) {
    ClassPathClose();
    if (!source || !source->ops) return vm_error_exit("Invalid classpath", KVM_PORT_FATAL);
    std::uint32_t kind = 0, id = 0, length = 0;
    void* data = nullptr;
    int r = source->ops->Open(source, &kind, &id, &length, &data);
    if (r == SIM_CLASS_PATH_NO_MEMORY) return vm_error_exit("Out of memory", KVM_PORT_NO_MEMORY);
    if (r != SIM_CLASS_PATH_FOUND && r != SIM_CLASS_PATH_END) return vm_error_exit("Unable to read JAR", KVM_PORT_FATAL);
    while (r == SIM_CLASS_PATH_FOUND) {
        if (kind == SIM_CLASS_PATH_FOLDER) {
            g_port.folders.emplace_back(static_cast<const char*>(data));
            os_block_dealloc(data);
        } else if (kind == SIM_CLASS_PATH_ARCHIVE) {
            kvm::JarImage image;
            if (!data || !kvm::vm_jar_locate(static_cast<const std::uint8_t*>(data), length, image)) {
                os_block_dealloc(data);
                return vm_error_exit("Invalid JAR", KVM_PORT_INVALID_JAR);
            }
            g_port.jars.push_back({data, length});
        } else {
            os_block_dealloc(data);
            return vm_error_exit("Invalid classpath", KVM_PORT_FATAL);
        }
        data = nullptr;
        r = source->ops->NextElement(source, &kind, &id, &length, &data);
    }
}

// Every class of the suite's JARs read and verified before any runs.
void VerifyJars(kvm::Vm& vm) {
    for (const Jar& j : g_port.jars) {
        kvm::JarImage image;
        if (!kvm::vm_jar_locate(static_cast<const std::uint8_t*>(j.image), j.length, image))
            return vm_error_exit("Invalid JAR", KVM_PORT_INVALID_JAR);
        std::vector<std::string> classes;
        kvm::vm_jar_entries(image, [&](const kvm::JarEntry& e) {
            if (e.name.size() > 6 && e.name.substr(e.name.size() - 6) == ".class")
                classes.emplace_back(e.name.substr(0, e.name.size() - 6));
            return true;
        });
        for (const std::string& name : classes) {
            std::string error;
            if (vm.link_class(name, &error)) continue;
            // A class naming one the phone lacks loads only when found.
            if (error.rfind("java/lang/NoClassDefFoundError", 0) == 0 || error.rfind("java.lang.NoClassDefFoundError", 0) == 0)
                continue;
            const std::string text = "Class refused: " + name + " (" + error + ")";
            return vm_error_exit(text.c_str(), KVM_PORT_FATAL);
        }
    }
}

struct StartArgs {
    SimClassPathSource* source;
    const char* main_class;
    const char* argument;
};

std::atomic<void (*)(kvm::Options&)> g_natives_source{nullptr};

void StartEntry(void* context) {
    auto* a = static_cast<StartArgs*>(context);
    Port& p = g_port;
    kvm::Options options;
    options.image = &kvm::system_image();
    std::int32_t heap = 0;
    if (PhoneConfig* config = SimConfigGet(); config && config->GetInt("heapsize", &heap) == 0 && heap > 0 &&
                                              heap <= static_cast<std::int32_t>(kvm::kMaxHeapSize))
        options.heap_size = static_cast<std::uint32_t>(heap);
    if (kvm_port_switch("KVM-debuggerActive", "debugger")) std::fprintf(stdout, "debugger: not built\n");
    if (kvm_port_trace("traceclassloading")) options.traces |= kvm::kTraceClassLoading;
    if (kvm_port_trace("traceverifier")) options.traces |= kvm::kTraceVerifier;
    if (kvm_port_trace("traceexceptions")) options.traces |= kvm::kTraceExceptions;
    if (kvm_port_trace("tracegc")) options.traces |= kvm::kTraceGc;
    if (kvm_port_trace("tracethreading")) options.traces |= kvm::kTraceThreading;
    if (kvm_port_trace("tracemonitors")) options.traces |= kvm::kTraceMonitors;
    p.trace_events = kvm_port_trace("traceevents");
    p.trace_property = kvm_port_trace("tracegetproperty");
    p.trace_resources = kvm_port_trace("traceclassloadingverbose");
    p.cldc_protocols = kvm_port_cldc_protocols_setting();
    ClassPathOpen(a->source);
    options.class_path = p.folders;
    for (const Jar& j : p.jars)
        options.jar_images.emplace_back(static_cast<const std::uint8_t*>(j.image), j.length);
    eldric_api::cldc_natives_add(options);
    options.natives.push_back(&kSystemTable);
    options.natives.push_back(&kClassTable);
    options.natives.push_back(&kConsoleTable);
    options.natives.push_back(&kEventTable);
    std::size_t count = 0;
    const kvm::NativeTable* const* tables = jam_native_tables(&count);
    for (std::size_t i = 0; i < count; ++i) options.natives.push_back(tables[i]);
    if (auto add = g_natives_source.load()) add(options);
    options.hooks.wait = WaitHook;
    options.hooks.time_ms = TimeHook;
    options.hooks.fatal = FatalHook;
    options.hooks.console = ConsoleHook;
    options.hooks.log = LogHook;
    options.hooks.uncaught = UncaughtHook;
    p.vm = std::make_unique<kvm::Vm>(options);
    if (!p.vm->ok()) return vm_error_exit(p.vm->error().c_str(), KVM_PORT_FATAL);
    kvm_port_events_reset();
    kvm::vm_global_root_add(&p.reader);
    kvm_port_time_update(true);
    VerifyJars(*p.vm);
    std::string error;
    if (!p.vm->link_class(a->main_class, &error)) return vm_error_exit("Main class not found", KVM_PORT_FATAL);
    std::vector<std::string> args;
    if (a->argument && *a->argument) args.emplace_back(a->argument);
    if (!p.vm->start_main(a->main_class, args, &error)) return vm_error_exit(error.c_str(), KVM_PORT_FATAL);
}

void StopEntry() {
    Port& p = g_port;
    if (p.vm)
        for (auto& work : g_stop_work)
            if (void (*fn)() = work.load(std::memory_order_acquire)) fn();
    kvm_port_timer_stop(KVM_PORT_WAKEUP_SLOT);
    p.wakeup_armed = false;
    p.reader = 0;
    p.vm.reset();
    ClassPathClose();
}

struct SliceArgs {
    int result;
};

void SliceEntry(void* context) {
    auto* a = static_cast<SliceArgs*>(context);
    const kvm::RunResult r = g_port.vm->run();
    switch (r) {
    case kvm::RunResult::kYield:
        a->result = KVM_PORT_YIELD;
        break;
    case kvm::RunResult::kFatal:
        a->result = g_port.fatal_code ? g_port.fatal_code : KVM_PORT_FATAL;
        break;
    default:
        vm_error_exit("No thread alive", KVM_PORT_FATAL);
        a->result = KVM_PORT_FATAL;
        break;
    }
}

}  // namespace

// ---- Run control ----

int kvm_port_guard(void (*fn)(void*), void* context) {
    return kvm::vm_error_guard([&] { fn(context); });
}

int kvm_port_start_vm(int, std::uint16_t app, SimClassPathSource* source, const char* main_class,
                      const char* argument) {
    if (g_port.started) return KVM_PORT_NOT_STARTED;
    g_port.fatal_code = 0;
    g_port.text[0] = 0;
    StartArgs args{source, main_class, argument};
    const int code = kvm_port_guard(StartEntry, &args);
    if (code != 0) {
        StopEntry();
        return code;
    }
    g_port.started = true;
    g_port.runnable = false;
    g_port.app = app;
    return KVM_PORT_OK;
}

void kvm_port_natives_source_set(void (*add)(kvm::Options& options)) { g_natives_source.store(add); }

void kvm_port_resume(std::uint16_t app) {
    if (g_port.started && app == g_port.app) g_port.runnable = true;
}

void kvm_port_suspend(std::uint16_t app) {
    if (g_port.started && app == g_port.app) g_port.runnable = false;
}

int kvm_port_run() {
    if (!g_port.started) return KVM_PORT_NOT_STARTED;
    if (!g_port.runnable) return KVM_PORT_YIELD;
    SliceArgs args{KVM_PORT_YIELD};
    const std::size_t roots = kvm::vm_temp_root_count();
    const int code = kvm_port_guard(SliceEntry, &args);
    if (g_port.vm) kvm::vm_temp_root_restore(roots);
    return code ? code : args.result;
}

void kvm_port_stop_vm() {
    if (!g_port.started) return;
    StopEntry();
    g_port.started = false;
    g_port.runnable = false;
    g_port.app = 0;
}

std::uint16_t kvm_port_current_app_get() { return g_port.app; }
bool kvm_port_started() { return g_port.started; }

void vm_error_exit(const char* text, int code) {
    FatalHook(nullptr, text ? text : "", code);
    kvm::vm_error_raise(code);
}

const char* kvm_port_text() { return g_port.text; }

// ---- Time and timers ----

std::int64_t kvm_port_clock_step(std::uint32_t last, std::uint32_t now) {
    if (now >= last) return static_cast<std::int64_t>(now - last);
    if (now < 0x0FFFFFFFu && last > 0x0FFFFFFFu) return static_cast<std::int64_t>(static_cast<std::uint32_t>(now - last));
    return -static_cast<std::int64_t>(last - now);
}

void kvm_port_time_update(bool init) {
    const std::uint32_t now = os_hw_time_ms_get();
    if (init) {
        g_port.clock = (static_cast<std::int64_t>(time_current_secs_get()) + KVM_PORT_EPOCH_OFFSET) * 1000;
    } else {
        g_port.clock += kvm_port_clock_step(g_port.last_counter, now);
    }
    g_port.last_counter = now;
}

std::int64_t kvm_port_time_ms() {
    kvm_port_time_update(false);
    return g_port.clock;
}

void kvm_port_timer_start(int slot, std::uint32_t ms) {
    if (slot < 0 || slot >= KVM_PORT_TIMER_SLOTS) return;
    const std::uint32_t ticks = ms / 5;
    os_timer_start(static_cast<std::uint16_t>(KVM_PORT_FIRST_TIMER + slot),
                   static_cast<std::uint16_t>(ticks > 0xFFFF ? 0xFFFF : ticks));
}

std::uint32_t kvm_port_timer_remaining(int slot) {
    if (slot < 0 || slot >= KVM_PORT_TIMER_SLOTS) return 0;
    return os_timer_read(static_cast<std::uint16_t>(KVM_PORT_FIRST_TIMER + slot)) * 5u;
}

std::uint32_t kvm_port_timer_stop(int slot) {
    if (slot < 0 || slot >= KVM_PORT_TIMER_SLOTS) return 0;
    return os_timer_stop(static_cast<std::uint16_t>(KVM_PORT_FIRST_TIMER + slot)) * 5u;
}

void kvm_port_wakeup_expired() { g_port.wakeup_armed = false; }

// ---- Tables ----

const char* kvm_port_locale(unsigned language) {
    static const struct {
        unsigned id;
        const char* locale;
    } kLocales[] = {
        {17, "id-ID"}, {18, "ms-MY"}, {19, "bg-BG"}, {20, "hr-HR"}, {21, "cs-CZ"}, {8, "da-DK"}, {7, "nl-NL"},
        {24, "et-EE"}, {10, "fi-FI"}, {11, "el-GR"}, {12, "hu-HU"}, {42, "is-IS"}, {26, "lv-LV"}, {27, "lt-LT"},
        {14, "no-NO"}, {28, "pl-PL"}, {6, "pt-PT"},  {37, "pt-BR"}, {29, "ro-RO"}, {15, "ru-RU"}, {30, "sr-YU"},
        {31, "sk-SK"}, {32, "sl-SL"}, {5, "es-ES"},  {44, "tl-PH"}, {13, "tr-TR"}, {35, "en-US"}, {36, "es-US"},
        {38, "fr-CA"}, {25, "he-IL"}, {33, "th-TH"}, {34, "vi-VN"}, {39, "ja-JP"}, {41, "uk-UA"}, {43, "hi-IN"},
        {22, "zh-CN"}, {23, "zh-TW"}, {1, "en"},     {3, "fr"},     {2, "de"},     {4, "it"},     {9, "sv"},
        {40, "fa"},    {16, "ar"},
    };
    static_assert(std::size(kLocales) == 44);
    for (const auto& l : kLocales)
        if (l.id == language) return l.locale;
    return "en";
}

std::string kvm_port_platform_value(const char* platform, const char* version_text) {
    std::string value = platform ? std::string(platform).substr(0, KVM_PORT_PLATFORM_MAX) : std::string();
    value += '/';
    const char* v = version_text ? version_text : "";
    while (*v == 'V' || *v == 'v' || *v == ' ') ++v;
    while (*v && *v != ' ' && *v != '\n') value += *v++;
    if (value.size() > KVM_PORT_PLATFORM_MAX) value.resize(KVM_PORT_PLATFORM_MAX);
    return value;
}

std::string kvm_port_property(const char* key, bool* found) {
    *found = false;
    if (!key) return {};
    const std::string k = key;
    auto env = [&](const char* name) -> std::string {
        const char* v = std::getenv(name);
        if (v) *found = true;
        return v ? v : "";
    };
    auto yes = [&](int bit) -> std::string {
        if (!jam_flag_get(bit)) return {};
        *found = true;
        return "yes";
    };
    std::string value;
    if (k == "microedition.configuration") {
        *found = true;
        return "CLDC-1.0";
    }
    if (k == "microedition.profiles") {
        *found = true;
        return "MIDP-1.0";
    }
    if (k == "microedition.encoding") {
        *found = true;
        return "ISO-8859-1";
    }
    if (k == "microedition.locale") {
        *found = true;
        return kvm_port_locale(text_current_language);
    }
    if (k == "microedition.platform") {
        const char* name = nullptr;
        const std::uint16_t length = prod_info_string_get(kPlatformItem, &name);
        *found = true;
        return kvm_port_platform_value(length && name ? std::string(name, strnlen(name, length)).c_str() : "",
                                       INFO_VERSION_TEXT);
    }
    if (k == "ENABLE_CLDC_PROTOCOLS") {
        value = yes(0);
        if (*found) return value;
        value = env("TRELL_ENABLE_CLDC_PROTOCOLS");
        // While the raw protocols are switched on, the variable's row reads
        // as on, whichever way the switch was given.
        if (g_port.vm && g_port.cldc_protocols) {
            *found = true;
            return "yes";
        }
        return value;
    }
    if (k == "ENABLE_HTTP_WIRE") {
        value = yes(1);
        return *found ? value : env("TRELL_ENABLE_HTTP_WIRE");
    }
    if (k == "microedition.http_proxy") {
        env("TRELL_HTTP_PROXY");
        *found = false;
        PhoneConfig* config = SimConfigGet();
        if (!config) return {};
        // A boolean property, or a text that reads "true" in any case.
        bool use = false;
        if (config->TypeOf("UseHTTPProxy") == SIM_PROP_BOOL) {
            std::uint8_t on = 0;
            use = config->GetBool("UseHTTPProxy", &on) == 0 && on;
        } else {
            use = strcasecmp(config->GetString("UseHTTPProxy").c_str(), "true") == 0;
        }
        if (!use) return {};
        const std::string proxy = config->GetString("HttpProxy");
        if (proxy.empty() || proxy == ":") return {};
        *found = true;
        return proxy;
    }
    return {};
}

bool kvm_port_resource_is_class(const char* name) {
    const char* dot = std::strrchr(name, '.');
    return dot && strcasecmp(dot, ".class") == 0;
}

bool kvm_port_resource_name_ok(const char* name) {
    if (!name || !*name || kvm_port_resource_is_class(name)) return false;
    if (name[0] == '/' || name[0] == '\\') return false;
    // No ".." component, with either separator.
    const char* p = name;
    while (*p) {
        const char* end = p;
        while (*end && *end != '/' && *end != '\\') ++end;
        if (end - p == 2 && p[0] == '.' && p[1] == '.') return false;
        p = *end ? end + 1 : end;
    }
    return true;
}

// ---- The console ----

void KvmConsoleRing::put(int c, std::string& out) {
    char ch = static_cast<char>(c);
    if (ch == '\r' || ch == '\f') ch = '\n';
    if (ch == '\n') flush_wanted = true;
    data[write] = ch;
    write = (write + 1) % (KVM_PORT_CONSOLE_BYTES - 1);
    if (write == read) {
        read = (read + 1) % (KVM_PORT_CONSOLE_BYTES - 1);
        flush_wanted = true;
    }
    if (flush_wanted) flush(out, false);
}

void KvmConsoleRing::flush(std::string& out, bool all) {
    const std::size_t size = KVM_PORT_CONSOLE_BYTES - 1;
    const bool full = (write + 1) % size == read;
    // A full ring goes out whole; otherwise complete lines.
    std::size_t last_lf = size;
    for (std::size_t i = read; i != write; i = (i + 1) % size)
        if (data[i] == '\n') last_lf = i;
    std::size_t end = write;
    if (!all && !full) {
        if (last_lf == size) {
            flush_wanted = read != write;
            return;
        }
        end = (last_lf + 1) % size;
    }
    std::string segment;
    for (std::size_t i = read; i != end; i = (i + 1) % size) segment += data[i];
    read = end;
    if (!segment.empty() && segment.back() != '\n') segment += '\n';
    out += segment;
    flush_wanted = false;
}

void kvm_port_console_open() {
    if (g_port.ring) return;
    void* block = jam_mem_alloc(sizeof(KvmConsoleRing));
    if (block) g_port.ring = new (block) KvmConsoleRing();
}

void kvm_port_console_close() {
    if (!g_port.ring) return;
    std::string out;
    g_port.ring->flush(out, true);
    Write(out);
    jam_mem_free(g_port.ring);
    g_port.ring = nullptr;
}

void kvm_port_console_put(int c) {
    if (!g_port.ring) return;
    std::string out;
    g_port.ring->put(c, out);
    Write(out);
}

void kvm_port_trace_seen(const char* text) {
    std::lock_guard<std::mutex> lock(g_port.console_lock);
    g_port.console_seen += text;
}

std::string kvm_port_class_name_of(std::uint32_t object) { return g_port.vm ? g_port.vm->class_name_of(object) : ""; }

std::string kvm_port_message_of(std::uint32_t throwable) {
    return g_port.vm ? g_port.vm->throwable_message(throwable) : "";
}

std::uint32_t kvm_port_resource_open(const char* name) {
    if (!g_port.vm || !kvm_port_resource_name_ok(name)) {
        if (g_port.trace_resources && name) {
            const std::string line = std::string("Resource ") + name + " not found\n";
            Write(line);
        }
        return 0;
    }
    const kvm::Ref r = kvm::vm_resource_open(name);
    if (!r && g_port.trace_resources) Write(std::string("Resource ") + name + " not found\n");
    return r;
}

std::uint64_t kvm_port_bytecodes() { return g_port.vm ? g_port.vm->bytecodes_executed() : 0; }

std::string kvm_port_console_take() {
    std::string out;
    std::lock_guard<std::mutex> lock(g_port.console_lock);
    out.swap(g_port.console_seen);
    return out;
}

// ---- Switches and events ----

bool kvm_port_cldc_protocols() { return g_port.vm && g_port.cldc_protocols; }

void kvm_port_wait_work_add(void (*fn)()) { WorkAdd(g_wait_work, fn); }

void kvm_port_stop_work_add(void (*fn)()) { WorkAdd(g_stop_work, fn); }

bool kvm_port_trace(const char* name) {
    // "traceevents" -> "KVM-traceevents"
    const std::string env = std::string("KVM-") + name;
    return kvm_port_switch(env.c_str(), name);
}

void kvm_port_events_reset() {
    Port& p = g_port;
    kvm::vm_event_queue_clear();
    p.stream_open = false;
    p.buffered = 0;
    p.reader = 0;
    p.wakeup_armed = false;
    p.calls = 0;
}
