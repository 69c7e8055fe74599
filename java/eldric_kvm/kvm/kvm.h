// Our Java VM for CLDC 1.0: the class image, class files, loader, verifier,
// interpreter, green threads with monitors and a precise collector. One VM
// lives at a time (its heap is one static area); it calls its port only
// through the hooks the port registers in the options, and binds the
// natives of the image's classes from the tables the options name beside
// its own. The operations natives and the port use while it runs are in
// vm_interface.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kvm {

// An object reference: an offset into the heap; 0 is null.
using Ref = std::uint32_t;

constexpr std::uint32_t kDefaultHeapSize = 217088;
constexpr std::uint32_t kMaxHeapSize = 1048576;
constexpr std::uint32_t kMaxArrayLength = 16777216;
// A thread's stack: its slots and frames together, in bytes.
constexpr std::uint32_t kDefaultStackSize = 65536;
// The live threads' stacks (host memory beside the heap) are held to this
// many times the heap size, so that the heap size and not a program's
// thread count bounds the VM's memory: a thread started past it raises
// OutOfMemoryError.
constexpr std::uint32_t kThreadMemoryPerHeap = 32;
// Scheduling points (backward branches and calls) of one time slice: at its
// end the port's schedule and wait hooks are called and the next thread of
// the same priority runs.
constexpr std::uint32_t kDefaultTimeslice = 1000;
// Java thread priorities.
constexpr int kMinPriority = 1;
constexpr int kNormPriority = 5;
constexpr int kMaxPriority = 10;
// What the port's wait hook answers.
constexpr int kWaitGoOn = 0;
constexpr int kWaitYield = 5;

// A class of the built-in image: its slash-separated name and class file.
struct ClassImageEntry {
    const char* name;
    const std::uint8_t* bytes;
    std::uint32_t size;
};
// The image: entries sorted by name (byte order).
struct ClassImage {
    const ClassImageEntry* entries;
    std::size_t count;
};

class Vm;
class NativeCall;
using NativeFn = void (*)(NativeCall& call);
struct NativeMethod {
    const char* name;
    const char* signature;
    NativeFn fn;
};
// The natives of one class of the image.
struct NativeTable {
    const char* class_name;
    const NativeMethod* methods;
    std::size_t count;
};

// What the VM asks of its port; a hook left null does nothing.
struct PortHooks {
    void* context = nullptr;
    // At every timeslice's end: true ends the run with RunResult::kYield.
    bool (*schedule)(void* context) = nullptr;
    // At every scheduling point (a time slice's end and every blocking step:
    // sleep, wait, monitor contention, a native's suspension, a thread's
    // end, Thread.yield) with the earliest time (time_ms) at which a
    // sleeping thread must wake, 0 when none sleeps: kWaitYield ends the run
    // with RunResult::kYield, kWaitGoOn goes on. Without it the VM sleeps on
    // the host until a sleeping thread wakes, and ends with a fatal error
    // when no thread can ever run again.
    int (*wait)(void* context, std::int64_t wake_time) = nullptr;
    // Milliseconds for sleeps and timed waits (none: the host's clock).
    std::int64_t (*time_ms)(void* context) = nullptr;
    // A thread ended with an exception nobody caught (Vm::uncaught_thread_name
    // names it).
    void (*uncaught)(void* context, Vm& vm, Ref exception) = nullptr;
    // A fatal VM error; the run ends with RunResult::kFatal.
    void (*fatal)(void* context, const char* text, int code) = nullptr;
    // One character of the console (SystemOutputStream.putchar).
    void (*console)(void* context, int c) = nullptr;
    // One line of the VM's log and traces (no line feed).
    void (*log)(void* context, const char* line) = nullptr;
};

enum Trace : unsigned {
    kTraceClassLoading = 1u << 0,
    kTraceVerifier = 1u << 1,
    kTraceMethods = 1u << 2,
    kTraceBytecodes = 1u << 3,
    kTraceExceptions = 1u << 4,
    kTraceGc = 1u << 5,
    kTraceThreading = 1u << 6,
    kTraceMonitors = 1u << 7,
};

struct Options {
    std::uint32_t heap_size = kDefaultHeapSize;  // at most kMaxHeapSize
    std::uint32_t stack_size = kDefaultStackSize;
    std::uint32_t timeslice = kDefaultTimeslice;
    unsigned traces = 0;  // Trace bits
    const ClassImage* image = nullptr;
    // Classes searched before the image, as part of it (the image generator
    // and tests).
    std::vector<ClassImageEntry> system_classes;
    // Searched after the image, in order: folders, and JAR files (a path
    // naming a regular file; one that is no ZIP file stops the VM's start).
    std::vector<std::string> class_path;
    // JAR images in memory, searched after the class path; they must
    // outlive the VM.
    std::vector<std::span<const std::uint8_t>> jar_images;
    // Classes searched after the folders, as class-path classes.
    std::vector<ClassImageEntry> memory_classes;
    // The port's natives, bound beside the VM's own (a port's native takes
    // the place of the VM's of the same class, name and signature).
    std::vector<const NativeTable*> natives;
    PortHooks hooks;
    // A collection before every allocation (finds a native that forgot a
    // temporary root); freed objects are overwritten.
    bool collect_every_allocation = false;
    // Runtime.exit ends the run with RunResult::kExited; otherwise it throws
    // SecurityException (no MIDlet may end the VM).
    bool exit_allowed = false;
};

// The host bytes of one thread's stack with these options: its slots,
// their reference tags and its frame records.
std::size_t thread_memory(const Options& options);
// What all live threads' stacks together may take (kThreadMemoryPerHeap).
std::size_t thread_memory_limit(const Options& options);


enum class RunResult {
    kFinished,  // every thread ended, the main thread by returning
    kUncaught,  // every thread ended, the main thread with an uncaught exception
    kYield,     // the schedule or wait hook ended the run; run again to go on
    kLimit,     // the scheduling points given to run() are used up
    kFatal,     // a fatal VM error
    kExited,    // Runtime.exit (exit_status())
};

class VmState;

class Vm {
public:
    explicit Vm(const Options& options);
    ~Vm();
    Vm(const Vm&) = delete;
    Vm& operator=(const Vm&) = delete;

    // False when the VM could not start (another VM lives, a bad heap size,
    // the system classes missing or refused); error() says why.
    bool ok() const;
    const std::string& error() const;

    // Loads, links and verifies the class; false with the reason (the
    // exception's class and message).
    bool link_class(std::string_view name, std::string* error = nullptr);

    // Starts the thread at `main_class.main(String[])` with the arguments.
    bool start_main(std::string_view main_class, const std::vector<std::string>& args, std::string* error = nullptr);
    // Starts the thread at a static method taking only ints and longs; each
    // word of `args` is one argument slot (a long two, low word first).
    bool start_static(std::string_view class_name, std::string_view name, std::string_view descriptor,
                      const std::vector<std::uint32_t>& args, std::string* error = nullptr);

    // Runs the threads; with max_points above 0, for at most that many
    // scheduling points.
    RunResult run(std::uint64_t max_points = 0);

    // What the main thread's method returned (a long in two words).
    std::uint32_t result_word() const;
    std::int64_t result_long() const;
    // The exception the main thread ended with (kUncaught), or 0.
    Ref uncaught_exception() const;
    // In the uncaught hook: "main", or "Thread-N" for the N-th thread
    // started from Java (from 0).
    std::string uncaught_thread_name() const;
    // Runtime.exit's status (kExited).
    int exit_status() const;

    // A full collection now.
    void collect();
    std::uint64_t collections() const;
    std::size_t heap_free() const;

    // The class name (dotted) and the message of a throwable.
    std::string class_name_of(Ref object) const;
    std::string throwable_message(Ref throwable) const;
    // The characters of a String in UTF-8.
    std::string string_utf8(Ref string) const;

    std::uint64_t bytecodes_executed() const;
    std::size_t heap_used() const;
    const std::string& fatal_text() const;

    VmState& state() { return *state_; }

private:
    std::unique_ptr<VmState> state_;
};

// A native's view of its call: the argument slots (this first for an
// instance method; a long takes two), its result and its exception.
class NativeCall {
public:
    NativeCall(VmState& vm, std::uint32_t* args, std::uint8_t* tags, unsigned arg_slots)
        : vm_(vm), args_(args), tags_(tags), arg_slots_(arg_slots) {}

    VmState& vm() { return vm_; }
    unsigned arg_slots() const { return arg_slots_; }
    std::int32_t int_arg(unsigned slot) const { return static_cast<std::int32_t>(args_[slot]); }
    Ref ref_arg(unsigned slot) const { return args_[slot]; }
    std::int64_t long_arg(unsigned slot) const {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(args_[slot]) |
                                         (static_cast<std::uint64_t>(args_[slot + 1]) << 32));
    }
    const std::uint8_t* tags() const { return tags_; }

    void return_int(std::int32_t v) { result_ = static_cast<std::uint64_t>(static_cast<std::uint32_t>(v)); }
    void return_ref(Ref r) { result_ = r; }
    void return_long(std::int64_t v) { result_ = static_cast<std::uint64_t>(v); }
    std::uint64_t result() const { return result_; }

    // Throws a new instance of the named class (slash-separated) once the
    // native returns; the result is dropped.
    void raise(const char* class_name, const char* message = nullptr);
    // Throws an exception object made by the native.
    void raise_object(Ref exception) { exception_ = exception; }
    Ref exception() const { return exception_; }

    // The native needs the class initialised: the VM initialises it and
    // calls the native again.
    void need_init(void* class_info) { init_ = class_info; }
    void* init_needed() const { return init_; }

    // Once the native's result is pushed, the interpreter calls the method
    // (a void instance method of the receiver's class, such as <init>) with
    // the receiver as its only argument, and goes on after the call when it
    // returns.
    void call_after(void* method, Ref receiver) {
        after_method_ = method;
        after_receiver_ = receiver;
    }
    void* after_method() const { return after_method_; }
    Ref after_receiver() const { return after_receiver_; }

    // The native popped its arguments and pushed its result itself
    // (vm_interface.h); the result above is not used.
    void stack_used() { stack_used_ = true; }
    bool used_stack() const { return stack_used_; }

private:
    VmState& vm_;
    std::uint32_t* args_;
    std::uint8_t* tags_;
    unsigned arg_slots_;
    std::uint64_t result_ = 0;
    Ref exception_ = 0;
    void* init_ = nullptr;
    void* after_method_ = nullptr;
    Ref after_receiver_ = 0;
    bool stack_used_ = false;
};

}  // namespace kvm
