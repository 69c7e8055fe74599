// The Java VM's port to the phone: starts, runs in slices and stops the VM
// inside the Java task, delivers the event triples to the Java side
// (EventInputStream), and gives the VM its clock, timers, memory, system
// properties, class path, resources and console. A fatal VM error ends the
// running suite through the innermost error guard with its code. Java task
// only (the tables below are pure and serve the tests too).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct SimClassPathSource;
namespace kvm {
struct Options;
}

// Codes of a start or a slice.
enum kvm_port_code : int {
    KVM_PORT_OK = 0,
    KVM_PORT_FATAL = 1,
    KVM_PORT_FORCED = 2,        // an exit the MIDlet did not finish in time
    KVM_PORT_EXIT = 3,          // the MIDlet asked to exit
    KVM_PORT_YIELD = 5,
    KVM_PORT_NO_MEMORY = 7,
    KVM_PORT_RMS_FAILED = 8,
    KVM_PORT_INVALID_JAR = 9,
    KVM_PORT_NO_ATTRIBUTES = 10,
    KVM_PORT_NOT_STARTED = 11,  // not started, or already started
};

// Java timer slot n is OS timer 154 + n, whose expiry is message 346 + n;
// slot 5 is the port's own 1 ms wake-up.
constexpr std::uint16_t KVM_PORT_FIRST_TIMER = 154;
constexpr std::uint32_t KVM_PORT_FIRST_TIMER_MSG = 346;
constexpr int KVM_PORT_TIMER_SLOTS = 6;
constexpr int KVM_PORT_WAKEUP_SLOT = 5;
// Scheduling points of one slice while the Java side can run.
constexpr unsigned KVM_PORT_SLICE_POINTS = 200;
// Seconds from 1970-01-01 to the phone clock's start, 2002-01-01.
constexpr std::int64_t KVM_PORT_EPOCH_OFFSET = 1009843200;
constexpr std::size_t KVM_PORT_TEXT_BYTES = 512;
constexpr std::size_t KVM_PORT_CONSOLE_BYTES = 1024;
constexpr std::size_t KVM_PORT_PLATFORM_MAX = 23;

// ---- Run control (the application manager) ----
int kvm_port_start_vm(int start_code, std::uint16_t app, SimClassPathSource* source, const char* main_class,
                      const char* argument);
// Natives of libraries above the port (the phone's UI classes): the
// function adds their tables to every VM the port starts from then on;
// null removes it.
void kvm_port_natives_source_set(void (*add)(kvm::Options& options));

void kvm_port_resume(std::uint16_t app);
void kvm_port_suspend(std::uint16_t app);
int kvm_port_run();
void kvm_port_stop_vm();
std::uint16_t kvm_port_current_app_get();
bool kvm_port_started();
// Copies the text into the VM text buffer, writes it to the console and
// unwinds to the innermost guard with the code (returns without one).
void vm_error_exit(const char* text, int code);
// The last fatal text.
const char* kvm_port_text();
// Runs `fn(context)` under a guard: 0, or the code it ended with.
int kvm_port_guard(void (*fn)(void*), void* context);

// ---- Time and timers ----
std::int64_t kvm_port_time_ms();
void kvm_port_time_update(bool init);
void kvm_port_timer_start(int slot, std::uint32_t ms);
std::uint32_t kvm_port_timer_remaining(int slot);
std::uint32_t kvm_port_timer_stop(int slot);
// The port's wake-up expired (slot 5).
void kvm_port_wakeup_expired();

// ---- Tables ----
// The Java clock's step from the last counter reading to a new one.
std::int64_t kvm_port_clock_step(std::uint32_t last, std::uint32_t now);
// The locale of a language id ("en" for an unknown one).
const char* kvm_port_locale(unsigned language);
// "<platform>/<version>", at most 23 characters.
std::string kvm_port_platform_value(const char* platform, const char* version_text);
// A system property; null without a value (the application manager's
// flags and the environment).
std::string kvm_port_property(const char* key, bool* found);
// Whether a resource name may be looked up in a folder of the class path:
// no class file, no absolute name, no ".." component.
bool kvm_port_resource_name_ok(const char* name);
bool kvm_port_resource_is_class(const char* name);

// The console ring: 1023 characters; a line feed (carriage return and form
// feed become one) or a full ring flushes complete lines to `out`.
struct KvmConsoleRing {
    char data[KVM_PORT_CONSOLE_BYTES];
    std::size_t read = 0, write = 0;
    bool flush_wanted = false;
    void put(int c, std::string& out);
    void flush(std::string& out, bool all);
};
// The port's ring: created at the application manager's start.
void kvm_port_console_open();
void kvm_port_console_close();
void kvm_port_console_put(int c);

// ---- Switches ----
bool kvm_port_trace(const char* name);  // "traceevents", ...
// The networking trace: "KVM-tracenetworking" or the "tracenetworking"
// property.
int socket_trace_flag_get();

// The raw CLDC protocols' switch as read at the running VM's start
// (kvm_port_cldc_protocols_setting); off without a VM.
bool kvm_port_cldc_protocols();

// ---- Work at the VM's scheduling points ----
// `fn` runs on the Java task at every scheduling point of the VM (before the
// port decides whether to yield): natives whose answers come from other
// threads resume their waiting Java threads there. Adding it again changes
// nothing; at most 8.
void kvm_port_wait_work_add(void (*fn)());
// `fn` runs on the Java task as the VM stops, before it goes (what natives
// keep for the running VM is dropped there). As above, at most 8.
void kvm_port_stop_work_add(void (*fn)());

// ---- Events ----
// The event reader's state reset (at VM start).
void kvm_port_events_reset();

// ---- For the natives ----
// The dotted class name and the message of a throwable of the running VM.
std::string kvm_port_class_name_of(std::uint32_t object);
std::string kvm_port_message_of(std::uint32_t throwable);
// A resource of the class path as a new byte[] (0 when refused or absent):
// no class file, no absolute name, no ".." component.
std::uint32_t kvm_port_resource_open(const char* name);
// A trace line written to standard output, kept for the test view.
void kvm_port_trace_seen(const char* text);

// ---- Test view ----
// The bytecodes the running VM has executed (0 without one).
std::uint64_t kvm_port_bytecodes();
// What the console wrote to standard output since the last call.
std::string kvm_port_console_take();
