// The VM's inside: classes, methods and fields as loaded, the heap and its
// collector, the threads with their frames and the monitors, and the
// loader, linker, interpreter and scheduler entries that the VM's sources
// share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "classfile.h"
#include "jar.h"
#include "kvm.h"

// Debug and fuzz builds check every instruction's operands against the
// slots' reference tags: a verifier fault shows as an assertion.
#if !defined(KVM_CHECK_TAGS)
#if defined(NDEBUG)
#define KVM_CHECK_TAGS 0
#else
#define KVM_CHECK_TAGS 1
#endif
#endif

namespace kvm {

struct ClassInfo;
struct Thread;

enum class ClassState : std::uint8_t {
    kLoaded,        // read, laid out; not verified
    kLinked,        // verified
    kInitializing,  // its <clinit> runs
    kInitialized,
    kError,         // refused by the verifier, or its initialiser failed
};

struct FieldInfo {
    ClassInfo* owner = nullptr;
    std::string_view name, descriptor;
    std::uint16_t flags = 0;
    std::uint16_t constant_value = 0;
    std::uint32_t slot = 0;  // instance: slot in the object; static: index in the statics
    bool wide = false;       // a long: two slots
    bool reference = false;
};

// A field as natives see it (vm_field_lookup): its key (signature key in
// the high half, name key in the low) and where it lies: a static field's
// address, or an instance field's byte offset in the object.
struct FieldRecord {
    FieldInfo* field = nullptr;
    std::uint32_t key = 0;
    std::uint16_t flags = 0;
    std::uintptr_t location = 0;
};

struct MethodInfo {
    ClassInfo* owner = nullptr;
    std::string_view name, descriptor;
    std::uint16_t flags = 0;
    std::uint16_t max_stack = 0, max_locals = 0;
    const std::uint8_t* code = nullptr;
    std::uint32_t code_length = 0;
    const ExceptionEntry* handlers = nullptr;
    std::uint16_t handler_count = 0;
    std::uint16_t arg_slots = 0;  // with `this`
    char ret = 'V';               // V, I (every int kind), J, or L (references)
    std::int32_t vtable_index = -1;
    NativeFn native = nullptr;
    const MethodDef* def = nullptr;

    bool is_static() const { return flags & kAccStatic; }
};

// What a constant pool index resolved to, kept for the next use.
struct CpCache {
    ClassInfo* klass = nullptr;   // a Class constant
    FieldInfo* field = nullptr;   // a field ref
    MethodInfo* method = nullptr; // a method ref
    Ref string = 0;               // a String constant (interned)
    // invokeinterface: the last receiver class and its method.
    ClassInfo* last_class = nullptr;
    MethodInfo* last_method = nullptr;
    // A field ref once the interpreter has resolved and checked it: how a
    // get and a put of it move the value ('I' an int, 'B' 'C' 'S' 'Z' an
    // int narrowed on a put, 'L' a reference, 'J' a long; 0 not yet), and
    // where it lies: an instance field's byte offset in the object, a
    // static field's slot once its class is initialised.
    char quick_get = 0, quick_put = 0;
    std::uint32_t quick_offset = 0;
    std::uint32_t* quick_static = nullptr;
    // A method ref once an invoke of it has been resolved and checked: the
    // invoke instruction it holds for (a static and a special or virtual
    // invoke can share one ref; 0 not yet), how its target is found, and
    // the slots of the arguments with `this`. kStatic and kDirect call
    // `call_method` (kDirect with a receiver to check for null), kVtable
    // the receiver class's vtable entry `call_vtable`, kInterface the
    // receiver class's method through the interface call cache.
    enum CallKind : std::uint8_t { kNoCall, kStatic, kDirect, kVtable, kInterface };
    std::uint8_t call_op = 0;
    CallKind call_kind = kNoCall;
    std::uint16_t call_args = 0;
    std::uint32_t call_vtable = 0;
    MethodInfo* call_method = nullptr;
};

// What an invokeinterface of `resolved` ran on an instance of `receiver`,
// checked: the VM's cache of such calls, shared by every call site so that a
// site meeting several receiver classes in turn still finds them.
struct InterfaceCall {
    const ClassInfo* receiver = nullptr;
    const MethodInfo* resolved = nullptr;
    MethodInfo* target = nullptr;
};

struct ClassInfo {
    std::uint32_t id = 0;  // 1-based index in the VM's class table
    std::string name;
    std::string package;
    bool system = false;  // from the image
    std::uint16_t flags = 0;
    ClassInfo* super = nullptr;
    std::vector<ClassInfo*> interfaces;      // direct
    std::vector<ClassInfo*> all_interfaces;  // every interface it is an instance of
    std::vector<std::uint8_t> bytes;         // a class path class's own copy
    ClassFile file;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    std::vector<MethodInfo*> vtable;
    std::uint32_t instance_slots = 0;
    std::vector<std::uint8_t> instance_refs;  // 1 for each reference slot
    std::vector<std::uint32_t> statics;
    std::vector<std::uint8_t> static_refs;
    ClassState state = ClassState::kLoaded;
    const char* error_class = nullptr;  // kError: what using it throws
    std::string error_text;
    MethodInfo* clinit = nullptr;
    Thread* init_thread = nullptr;  // kInitializing: the thread running <clinit>
    std::vector<std::unique_ptr<FieldRecord>> field_records;  // made on the first lookup
    Ref mirror = 0;
    std::vector<CpCache> cp_cache;
    // Arrays: the element kind (B C I J S Z, or L for references), its size
    // in bytes, the component class for reference arrays, the dimensions.
    bool is_array = false;
    char element = 0;
    std::uint8_t element_size = 0;
    ClassInfo* component = nullptr;
    std::uint8_t dimensions = 0;

    bool is_interface() const { return flags & kAccInterface; }
};

struct Frame {
    MethodInfo* method;
    std::uint32_t pc;      // the instruction being run
    std::uint32_t locals;  // slot index of local 0
    std::uint32_t stack;   // slot index of the operand stack's bottom
    std::uint32_t sp;      // slot index above the operand stack's top
    ClassInfo* init;       // a <clinit> frame: the class it initialises
    Ref sync = 0;          // a synchronized method's frame: the object it locked
};

enum class ThreadState : std::uint8_t {
    kReady,      // in its priority's ready queue, or running
    kSleeping,   // Thread.sleep, until its wake time
    kWaiting,    // Object.wait, in a monitor's wait set (with a wake time when timed)
    kBlocked,    // in a monitor's entry queue
    kSuspended,  // a native suspended it until vm_thread_resume
    kInitWait,   // another thread initialises a class it needs
    kDead,
};

struct Thread {
    std::uint32_t id = 0;     // 1 for the main thread, then in start order
    Ref object = 0;           // its java/lang/Thread
    int priority = kNormPriority;
    ThreadState state = ThreadState::kReady;
    std::unique_ptr<std::uint32_t[]> slots;
    std::unique_ptr<std::uint8_t[]> tags;  // 1: the slot holds a reference
    std::uint32_t capacity = 0;
    std::vector<Frame> frames;
    std::uint32_t max_frames = 0;
    Ref pending = 0;  // an exception to throw when the thread runs next
    // Sleeping or in a timed wait: when it wakes (time_ms); 0 none.
    std::int64_t wake_time = 0;
    // Waiting or blocked: the object whose monitor, and the entry count it
    // gets back with it.
    Ref monitor = 0;
    std::uint32_t monitor_count = 0;
    // A native asked for the suspension; it takes effect when it returns.
    bool suspend_pending = false;
    // Set by a native that blocked or yielded the thread: the interpreter
    // switches threads once the native has returned.
    bool switch_pending = false;
    // The entry frame's method and class: `invokestatic` of the start
    // method (or `invokevirtual` of run() for a started Thread), then its
    // return.
    std::unique_ptr<ClassInfo> entry_class;
    MethodInfo entry_method;
    std::uint8_t entry_code[4] = {};
};

struct Monitor {
    Thread* owner = nullptr;
    std::uint32_t count = 0;
    std::deque<Thread*> entry;    // blocked, first come first served
    std::deque<Thread*> waiters;  // in Object.wait
};

// Object layout: an 8-byte header (the class id with the collector's mark
// bit, then the identity hash), then the fields, one 32-bit slot each (a
// long two, low word first); an array has its length after the header and
// then its elements. Objects take multiples of 8 bytes. A free chunk has the
// free bit and its size in bytes in its first word and the next chunk of
// its free list in its second.
constexpr std::uint32_t kHeaderBytes = 8;
constexpr std::uint32_t kArrayLengthOffset = 8;
constexpr std::uint32_t kArrayDataOffset = 12;
constexpr std::uint32_t kClassIdMask = 0x00FFFFFF;
constexpr std::uint32_t kMarkBit = 0x01000000;
constexpr std::uint32_t kFreeBit = 0x80000000;
// Free lists: one for each chunk size up to kSmallChunk bytes (by 8s), one
// for the larger chunks.
constexpr std::uint32_t kSmallChunk = 256;
constexpr std::uint32_t kSmallLists = kSmallChunk / 8 + 1;
// The natives' roots.
constexpr std::size_t kMaxTempRoots = 50;
constexpr std::size_t kMaxGlobalRoots = 20;
constexpr std::size_t kEventQueueSize = 40;

using CleanupFn = void (*)(Ref* object);

// Why the last loader or resolver call failed: the Java exception to throw.
struct VmError {
    const char* cls = nullptr;
    std::string message;
};

class VmState {
public:
    VmState(const Options& options, Vm& vm);
    ~VmState();

    Vm& vm;
    Options options;
    bool ok = false;
    std::string error;

    // ---- Heap and collector ----
    std::uint8_t* heap = nullptr;
    std::uint32_t heap_size = 0;
    std::uint32_t free_bytes = 0;
    // The free bytes the status window was last told of.
    std::uint32_t reported_free = 0;
    std::uint32_t small_free[kSmallLists] = {};
    std::uint32_t large_free = 0;
    std::uint64_t collections = 0;
    bool collecting = false;
    std::vector<Ref> mark_stack;
    // The VM's own cells held across an allocation (RootGuard), the
    // natives' temporary roots, global roots and the permanent ones.
    std::vector<Ref*> vm_roots;
    std::vector<Ref*> temp_roots;
    Ref* global_roots[kMaxGlobalRoots] = {};
    std::vector<Ref*> permanent_roots;
    struct Cleanup {
        Ref object;
        CleanupFn fn;
        bool at_end = false;  // also run at the VM's end while the object lives
    };
    std::vector<Cleanup> cleanups;
    std::vector<Ref> cleanups_due;  // collected, their callbacks not run yet (kept)
    // Pause of each collection, for the benchmarks (nanoseconds).
    std::vector<std::uint64_t> pauses;
    bool keep_pauses = false;

    // Zero-filled; 0 when it does not fit even after a collection.
    Ref allocate(std::uint32_t bytes);
    void collect();
    void init_heap();
    std::uint32_t object_size(Ref r) const;
    std::uint32_t load32(Ref r, std::uint32_t offset) const {
        std::uint32_t v;
        std::memcpy(&v, heap + r + offset, 4);
        return v;
    }
    void store32(Ref r, std::uint32_t offset, std::uint32_t v) { std::memcpy(heap + r + offset, &v, 4); }
    ClassInfo* class_of(Ref r) const { return classes[(load32(r, 0) & kClassIdMask) - 1].get(); }
    std::uint32_t field_offset(std::uint32_t slot) const { return kHeaderBytes + 4 * slot; }
    std::uint32_t array_length(Ref a) const { return load32(a, kArrayLengthOffset); }
    std::uint8_t* array_data(Ref a) { return heap + a + kArrayDataOffset; }

    Ref new_object(ClassInfo* c);
    // A new array of the array class; null with the exception set in
    // `error` (NegativeArraySizeException, OutOfMemoryError).
    Ref new_array(ClassInfo* array_class, std::int32_t length);
    Ref new_string(std::u16string_view chars);
    Ref new_string_utf8(std::string_view modified_utf8);
    Ref intern(std::string_view modified_utf8);
    std::u16string string_chars(Ref s) const;
    Ref mirror_of(ClassInfo* c);
    ClassInfo* class_of_mirror(Ref mirror) const;
    std::uint32_t identity_hash(Ref r);
    // A new throwable of the named class with the message (not run through
    // its constructor); the preallocated OutOfMemoryError when there is no
    // room. A name that is no throwable class of the image is fatal.
    Ref new_throwable(const char* class_name, std::string_view message);
    Ref throwable_from(const VmError& e) { return new_throwable(e.cls, e.message); }

    // Keeps a cell of the VM's own code as a root while it lives.
    class RootGuard {
    public:
        RootGuard(VmState& vm, Ref& cell) : vm_(vm) { vm.vm_roots.push_back(&cell); }
        ~RootGuard() { vm_.vm_roots.pop_back(); }
        RootGuard(const RootGuard&) = delete;
        RootGuard& operator=(const RootGuard&) = delete;

    private:
        VmState& vm_;
    };

    // ---- Classes ----
    std::vector<std::unique_ptr<ClassInfo>> classes;
    // Classes and methods live as long as the VM, so entries never go stale.
    static constexpr std::size_t kInterfaceCalls = 256;
    std::array<InterfaceCall, kInterfaceCalls> interface_calls{};
    static std::size_t InterfaceCallSlot(const ClassInfo* receiver, const MethodInfo* resolved) {
        return (receiver->id * 31u + (reinterpret_cast<std::uintptr_t>(resolved) >> 4)) & (kInterfaceCalls - 1);
    }
    std::unordered_map<std::string, ClassInfo*> by_name;
    std::unordered_map<std::string, VmError> refused;  // class path names that failed to load
    std::map<std::string, NativeFn, std::less<>> natives;  // "class.name(signature)"
    VmError last_error;
    std::vector<std::string> loading;  // names being loaded (circularity)

    bool fail(const char* cls, std::string message) {
        last_error.cls = cls;
        last_error.message = std::move(message);
        return false;
    }

    // Loads the class (an array class made on demand); null with
    // last_error set.
    ClassInfo* load_class(std::string_view name);
    // A loaded class or null, loading nothing.
    ClassInfo* find_loaded(std::string_view name) const;
    // Verifies the class and its superclasses; false with last_error set.
    bool link_class(ClassInfo* c);
    ClassInfo* array_class_of(ClassInfo* element);  // [X for X
    ClassInfo* primitive_array_class(char element);  // [I for 'I'

    // Resolution from the class `from` with the access checks; null with
    // last_error set.
    ClassInfo* resolve_class(ClassInfo* from, std::uint16_t index);
    FieldInfo* resolve_field(ClassInfo* from, std::uint16_t index);
    MethodInfo* resolve_method(ClassInfo* from, std::uint16_t index, bool interface_ref);
    Ref resolve_string(ClassInfo* from, std::uint16_t index);

    FieldInfo* find_field(ClassInfo* c, std::string_view name, std::string_view descriptor);
    MethodInfo* find_method(ClassInfo* c, std::string_view name, std::string_view descriptor);
    MethodInfo* find_declared_method(ClassInfo* c, std::string_view name, std::string_view descriptor);
    // Whether an instance of s is an instance of t.
    bool is_subclass(const ClassInfo* s, const ClassInfo* t) const;
    bool accessible_class(const ClassInfo* c, const ClassInfo* from) const;
    bool accessible_member(const ClassInfo* owner, std::uint16_t flags, const ClassInfo* from) const;

    // Well-known classes and fields, found at start.
    ClassInfo* object_class = nullptr;
    ClassInfo* string_class = nullptr;
    ClassInfo* class_class = nullptr;
    ClassInfo* throwable_class = nullptr;
    ClassInfo* error_class = nullptr;
    ClassInfo* char_array_class = nullptr;
    ClassInfo* thread_class = nullptr;
    FieldInfo* thread_priority = nullptr;
    FieldInfo* thread_vm_thread = nullptr;
    FieldInfo* string_value = nullptr;
    FieldInfo* string_offset = nullptr;
    FieldInfo* string_count = nullptr;
    FieldInfo* throwable_message = nullptr;
    FieldInfo* class_vm_class = nullptr;
    MethodInfo* array_clone = nullptr;  // clone() of every array class
    MethodInfo array_clone_method;
    Ref out_of_memory = 0;              // made at start, thrown when nothing fits
    std::unordered_map<std::u16string, Ref> interned;

    // ---- The class path's JARs ----
    struct JarPath {
        std::vector<std::uint8_t> bytes;  // a JAR file's copy (empty: in memory)
        JarImage image;
        std::unordered_map<std::string, JarEntry> entries;
    };
    std::vector<JarPath> jars;  // in class path order after the folders' places
    // The class path in order: a folder (its index in options.class_path)
    // or a JAR (its index in `jars`).
    struct PathEntry {
        bool jar;
        std::size_t index;
    };
    std::vector<PathEntry> class_path;
    bool OpenClassPath();
    // A resource of the class path (a JAR entry, or a file of a folder that
    // does not climb out of it); false when none.
    bool read_resource(std::string_view name, std::vector<std::uint8_t>& out);

    // ---- Threads, monitors and the interpreter ----
    std::vector<std::unique_ptr<Thread>> threads;  // alive, in start order
    Thread* current = nullptr;                     // the running thread
    std::deque<Thread*> ready[kMaxPriority + 1];   // by priority
    std::vector<Thread*> init_waiters;
    std::unordered_map<Ref, Monitor> monitors;
    std::uint32_t next_thread_id = 1;
    bool main_started = false;
    bool main_done = false;
    std::uint64_t main_result = 0;
    Ref main_uncaught = 0;
    std::uint32_t uncaught_thread = 0;  // the id of the thread the uncaught hook is called for
    std::uint32_t slice_left = 0;
    std::uint64_t limit_left = 0;
    bool exited = false;
    int exit_status = 0;
    NativeCall* native_call = nullptr;  // the native running now
    std::uint64_t bytecodes = 0;
    std::uint32_t hash_seed = 0x2545F491;
    bool fatal = false;
    std::string fatal_text;

    // ---- What natives use (vm_interface.h) ----
    std::string string_buffer;  // vm_string_contents_get's 512 bytes
    std::uint32_t serial = 0;   // vm_serial: this VM's number
    std::uint32_t events[kEventQueueSize][3] = {};
    std::size_t event_first = 0, event_count = 0;
    std::unordered_map<std::string, std::uint16_t> keys;  // names and signatures
    std::vector<std::string> key_texts;                   // by key - 1

    void fatal_error(const std::string& text, int code);
    void log(const std::string& line) const;
    bool tracing(unsigned trace) const { return options.traces & trace; }
    std::int64_t now_ms();

    // Makes a thread that calls `target` with the arguments (the main
    // thread: its Thread object made here), or runs `object`'s run() (a
    // started Thread); false with last_error set when it cannot be made.
    bool start_thread(MethodInfo* target, const std::vector<std::uint32_t>& args,
                      const std::vector<std::uint8_t>& arg_tags);
    bool start_java_thread(Ref object);
    Thread* thread_of(Ref object) const;
    RunResult interpret(std::uint64_t max_points);

    // Scheduling (threads.cpp).
    void make_ready(Thread* t);
    Thread* pick_next();
    void wake_sleepers();
    std::int64_t earliest_wake() const;
    bool any_runnable() const;
    // Blocking steps of the current thread: the interpreter switches once
    // the running native or instruction is done.
    void sleep_current(std::int64_t ms);
    void yield_current();
    bool resume(Thread* t);  // false: neither suspended nor pending
    // Monitors: enter (false: the thread is blocked, switch), exit (false:
    // not the owner), wait (false with the exception's class), notify.
    bool monitor_enter(Thread* t, Ref object);
    bool monitor_exit(Thread* t, Ref object);
    const char* monitor_wait(Thread* t, Ref object, std::int64_t timeout);
    const char* monitor_notify(Thread* t, Ref object, bool all);
    void thread_ended(Thread* t);
    void set_priority(Thread* t, int priority);

private:
    enum class Init { kReady, kPushed, kThrown, kBlocked };
    enum class Switch { kSliceEnd, kSwitch, kLimit, kFatal };
    template <bool kTrace>
    Switch RunThread(Thread& t);
    void Grant(Ref object, Monitor& m);
    void InitDone(ClassInfo* c);
    void MarkRoots();
    void MarkFrom();
    void Mark(Ref r) {
        if (!r) return;
        std::uint32_t w = load32(r, 0);
        if (w & kMarkBit) return;
        store32(r, 0, w | kMarkBit);
        mark_stack.push_back(r);
    }
    void Sweep();
    void FileChunk(Ref r, std::uint32_t size, Ref* tails);
    Ref TakeFree(std::uint32_t size);
    // The heap figures to the status window: after set-up and collections,
    // and when the VM waits with figures that changed since the last ones.
    void ReportHeap();
    void ReportHeapChanged();
    Init Initialize(ClassInfo* c, Ref& ex);
    MethodInfo* SelectMethod(ClassInfo* receiver, MethodInfo* resolved, Ref& ex);
    [[gnu::noinline]] void QuickenCall(CpCache& entry, std::uint8_t op, MethodInfo* resolved, MethodInfo* target, Ref receiver);
    void TraceInstruction(const MethodInfo* m, std::uint32_t pc) const;
    void TraceCall(const MethodInfo* m) const;

    ClassInfo* LoadClassFile(std::string_view name);
    ClassInfo* DefineClass(std::string_view name, std::span<const std::uint8_t> bytes, bool system,
                           std::vector<std::uint8_t> own);
    ClassInfo* MakeArrayClass(std::string_view name);
    bool LayOut(ClassInfo* c);
    void BindNatives(ClassInfo* c);
    bool StartUp();
};

// The VM that lives now (one at a time), or null.
VmState*& active_vm();

}  // namespace kvm
