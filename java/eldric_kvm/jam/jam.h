// The Java application manager: the running MIDlet suite's application
// record (one slot, application id 1), its life from start to exit with one
// chained suite, the event triples that reach the Java side (keys, system
// events, timed events through five Java timer slots) and the notifications
// from the Java side to the Java server's client. Java task only.
#pragma once

#include <cstddef>
#include <cstdint>

struct SimClassPathSource;
namespace kvm {
struct NativeTable;
}

constexpr std::uint16_t JAM_APP_ID = 1;
constexpr int JAM_TIMER_SLOTS = 5;
constexpr std::uint32_t JAM_EXIT_TIMEOUT_MIN = 100;
constexpr const char* JAM_MAIN_CLASS = "com/velto/mid/impl/ujx/ui/MIDletManager";
constexpr std::size_t JAM_READABLE_NAME_MAX = 48;
constexpr std::size_t JAM_EXCEPTION_TEXT_MAX = 511;

// Event types of the triples.
constexpr int JAM_EVENT_KEY = 1;      // subtype 1 press, 2 repeat, 3 release
constexpr int JAM_EVENT_SYSTEM = 3;   // subtype 1 destroy, 2 pause, 3 start, 4 close
constexpr int JAM_EVENT_LIBRARY = 5;  // the library's own (repaint, callSerially)
constexpr int JAM_EVENT_PORT = 6;     // (6, 0, 0) the port's wake-up, (6, 2, 0) the exit timer

// Notification types (to the Java server).
enum jam_notify : int {
    JAM_NOTIFY_REPAINT = 0,
    JAM_NOTIFY_LAYOUT = 1,
    JAM_NOTIFY_SOFT_LABEL = 2,
    JAM_NOTIFY_STATUS_ZONE = 3,
    JAM_NOTIFY_INDICATOR = 4,
    JAM_NOTIFY_SCROLL_NUMBER = 5,
    JAM_NOTIFY_RUNNING = 7,
    JAM_NOTIFY_MIDLET_START = 8,
    JAM_NOTIFY_MIDLET_EXIT = 9,
    JAM_NOTIFY_EXIT_BEGIN = 10,
    JAM_NOTIFY_ENDED = 11,
};

// The exit record of notifications 10 and 11 (a phone memory block, its
// texts too; freed by the receiver with jam_exit_record_free).
struct JamExitRecord {
    std::int32_t reason;  // 1 normal, 2 error
    std::int32_t value;
    char* text1;
    char* text2;
};
void jam_exit_record_free(JamExitRecord* record);

// The 20-byte records of notifications 1 to 5: words, or a soft key
// number, a length and UCS-2 text.
struct JamUiRecord {
    std::int32_t word[2];
    std::int32_t length;
    std::uint16_t* text;
};

// ---- Life cycle (the Java server) ----
// Takes the source (freed when the suite ends or the start is refused).
std::uint16_t jam_midlet_start(SimClassPathSource* source, std::uint32_t exit_timeout, const char* argument,
                               int* start_result);
bool jam_midlet_start_event(std::uint16_t app, std::uint16_t display);
// Why the last start was refused, as the VM told it ("Class refused: ..."
// with the class and the loader's or verifier's reason); empty after a
// start that was taken. For the launcher's details of a refused start.
const char* jam_start_failure_text();
bool jam_key_event(std::uint16_t app, int type, std::int32_t* value);
void jam_midlet_exit(std::uint16_t* app);
bool jam_run_vm_slice();
int jam_java_timer_expired(std::uintptr_t message);
void jam_event_setup();

// ---- Services ----
int jam_event_post(void (*callback)(int, int, int), std::uint32_t delay, int type, int subtype, int value);
bool jam_event_cancel(int type, int subtype, int value);
int jam_ui_notify(int type, void* record);
bool jam_midlet_info_get(int selector, void* out);
void jam_flag_set(int bit, bool on);
const char* jam_flag_get(int bit);
bool jam_initialised();
// The running suite's application id, 255 when none runs.
std::uint8_t jam_current_midlet_state_get();
const char* jam_attribute_text();

// The end of the VM with a guard's code (a callback that ended it).
void jam_vm_stopped(int code, const char* text, const char* extra);

// ---- For the port ----
// The natives of MIDletManager, JavaEventGenerator, Jam and
// ResourceInputStream.
const kvm::NativeTable* const* jam_native_tables(std::size_t* count);
// An exception nobody caught ended a Java thread.
void jam_uncaught_exit(const char* class_name, const char* message);
// The readable name of an exception class ("java.lang.IllegalArgumentException"
// -> "Illegal Argument"), cut to 48 characters with "...".
void jam_readable_name(const char* class_name, char* out, std::size_t size);

// Where notifications go (the Java server installs its own; tests theirs).
using JamNotifySink = bool (*)(std::uint16_t app, int type, void* record);
void jam_notify_sink_set(JamNotifySink sink);

// The suite's record stores, kept by the natives' library above this one,
// which registers them at start-up (none registered: nothing is done).
struct JamRmsHooks {
    void (*close_all)(int save);  // closes every store; save non-zero writes them back
    void (*launched)();           // a suite is about to start
    void (*before_slice)();       // first in every jam_run_vm_slice: work other threads left for the Java task
};
void jam_rms_hooks_set(const JamRmsHooks& hooks);
