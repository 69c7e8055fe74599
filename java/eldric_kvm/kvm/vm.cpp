// The VM's start-up, its run and what it tells of its objects.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "descriptors.h"
#include "natives.h"
#include "vm_state.h"

namespace kvm {

// Brings up one VM in a fixed order: the heap size is checked, the single heap area claimed, the
// natives registered, then the class path opened and the system classes bound. A failure on the
// way leaves its text in the state and the VM not ok, and the linking, starting and running calls
// of the public class then refuse to work. The public class is a thin front over that state. A
// host starts one main thread, by class or by static method, then runs it, and only afterwards do
// the result, exit status and uncaught exception have meaning.
std::uint8_t* claim_heap_area();
void release_heap_area();

// Holds the one VM of the process in a function-local static. The free functions of the native
// interface find their VM through it, and it is null before a start and after the end.
VmState*& active_vm() {
    static VmState* vm = nullptr;
    return vm;
}

namespace {

// Room for the objects made at start.
constexpr std::uint32_t kMinHeapSize = 4096;

void Register(std::map<std::string, NativeFn, std::less<>>& natives, const NativeTable& table) {
    for (std::size_t i = 0; i < table.count; ++i) {
        const NativeMethod& n = table.methods[i];
        // The key is class, dot, name and signature run together, as in
        // "java/lang/Object.hashCode()I". Assignment replaces an entry already there, so the table
        // registered last wins.
        natives[std::string(table.class_name) + "." + n.name + n.signature] = n.fn;
    }
}

}  // namespace

VmState::VmState(const Options& opts, Vm& owner) : vm(owner), options(opts) {
    if (options.heap_size < kMinHeapSize || options.heap_size > kMaxHeapSize) {
        error = "heap size " + std::to_string(options.heap_size) + " outside " + std::to_string(kMinHeapSize) +
                " to " + std::to_string(kMaxHeapSize);
        return;
    }
    // The area is claimed only after the size check, so a refused size never holds it. When the
    // claim fails, heap stays null, and by that the destructor knows not to release an area that
    // belongs to another VM.
    heap = claim_heap_area();
    if (!heap) {
        error = "another VM is running";
        return;
    }
    heap_size = options.heap_size;
    init_heap();
    std::size_t count = 0;
    const NativeTable* tables = core_native_tables(count);
    for (std::size_t i = 0; i < count; ++i) Register(natives, tables[i]);
    // The host's tables come after the core ones, so a host entry with the same class, name and
    // signature takes the place of the built-in native. Null entries in the list are skipped.
    for (const NativeTable* table : options.natives)
        if (table) Register(natives, *table);
    // vm_string_contents_get puts at most 511 bytes here, and with the terminator that is 512.
    // Reserving them now keeps the buffer from being reallocated as it fills.
    string_buffer.reserve(512);
    static std::uint32_t started = 0;
    // Serials run from 1 and go only to VMs that got the heap, so the 0 that vm_serial gives
    // without a VM never equals a serial given here, short of the counter wrapping.
    serial = ++started;
    // Set before any class is loaded, so the interface functions find this VM during start-up too.
    active_vm() = this;
    ok = OpenClassPath() && StartUp();
}

VmState::~VmState() {
    // The objects alive at the end whose callbacks asked for it: run while
    // the heap and the VM are still there.
    if (heap && active_vm() == this) {
        // The callbacks are copied out and the list cleared before the first one runs. A callback
        // that registers another clean-up then changes the member list and not the vector being
        // walked; such a late entry is not run by this loop.
        std::vector<Cleanup> ending;
        for (const Cleanup& c : cleanups)
            if (c.at_end) ending.push_back(c);
        cleanups.clear();
        for (const Cleanup& c : ending) {
            // Each callback gets the address of a local cell, so writing through the pointer
            // changes only this copy.
            Ref cell = c.object;
            c.fn(&cell);
        }
    }
    // The pointer is cleared only if it names this VM: one that failed to claim the heap must not
    // unhook the VM that is running.
    if (active_vm() == this) active_vm() = nullptr;
    if (heap) release_heap_area();
}

// Loads and links the classes the VM itself relies on and binds their fields. The order of the
// later steps matters: the Thread class must be settled before a thread is made, and the throwable
// is created last, when its classes and fields are known. The first failure sets the error text
// and stops.
bool VmState::StartUp() {
    const auto need = [&](const char* name) -> ClassInfo* {
        ClassInfo* c = load_class(name);
        if (!c || !link_class(c)) {
            error = std::string("system class ") + name + ": " + (last_error.cls ? last_error.cls : "") + " " +
                    last_error.message;
            return nullptr;
        }
        return c;
    };
    const auto field = [&](ClassInfo* c, const char* name, const char* descriptor) -> FieldInfo* {
        FieldInfo* f = find_field(c, name, descriptor);
        // The field must be declared in the class itself and be an instance field. One inherited
        // from a superclass, or a static one, counts as absent.
        if (!f || f->owner != c || (f->flags & kAccStatic)) {
            error = "system class " + c->name + " without the field " + name;
            return nullptr;
        }
        return f;
    };
    if (!(object_class = need("java/lang/Object"))) return false;
    if (!(string_class = need("java/lang/String")) || !(class_class = need("java/lang/Class")) ||
        !(throwable_class = need("java/lang/Throwable")) || !(error_class = need("java/lang/Error")) ||
        !(char_array_class = need("[C")))
        return false;
    if (!(thread_class = need("java/lang/Thread"))) return false;
    if (!(string_value = field(string_class, "value", "[C")) || !(string_offset = field(string_class, "offset", "I")) ||
        !(string_count = field(string_class, "count", "I")) ||
        !(throwable_message = field(throwable_class, "detailMessage", "Ljava/lang/String;")) ||
        !(class_vm_class = field(class_class, "vmClass", "I")) ||
        !(thread_priority = field(thread_class, "priority", "I")) ||
        !(thread_vm_thread = field(thread_class, "vmThread", "I")))
        return false;
    // The VM makes the main thread's Thread object without a constructor.
    if (thread_class->clinit) {
        error = "system class java/lang/Thread has a static initialiser";
        return false;
    }
    // Walks from Thread up to Object and marks each class without a static initialiser as
    // initialised, as there is nothing to run for it.
    for (ClassInfo* k = thread_class; k; k = k->super)
        if (!k->clinit) k->state = ClassState::kInitialized;
    // Arrays have no class file to declare clone, so a method record is filled in by hand with
    // Object as its owner. Its single argument slot is the receiver, the array itself.
    MethodInfo& clone_method = array_clone_method;
    clone_method.owner = object_class;
    clone_method.name = "clone";
    clone_method.descriptor = "()Ljava/lang/Object;";
    clone_method.flags = kAccPublic | kAccFinal | kAccNative;
    clone_method.arg_slots = 1;
    clone_method.ret = 'L';
    clone_method.native = array_clone_native;
    array_clone = &clone_method;
    if (!need("java/lang/OutOfMemoryError")) return false;
    // Made now, while the heap still has room, because an instance could not be allocated once
    // memory has run out.
    out_of_memory = new_throwable("java/lang/OutOfMemoryError", "");
    if (fatal || !out_of_memory) {
        error = "no room for the VM's objects";
        return false;
    }
    return true;
}

void VmState::fatal_error(const std::string& text, int code) {
    // Only the first fatal error counts. The flag is set before the hooks are called, so a hook
    // that ends up here again returns at once and the first text stays.
    if (fatal) return;
    fatal = true;
    fatal_text = text;
    log("fatal: " + text);
    if (options.hooks.fatal) options.hooks.fatal(options.hooks.context, text.c_str(), code);
}

void VmState::log(const std::string& line) const {
    if (options.hooks.log) options.hooks.log(options.hooks.context, line.c_str());
}

// ---- Vm ----

Vm::Vm(const Options& options) : state_(std::make_unique<VmState>(options, *this)) {}
Vm::~Vm() = default;

bool Vm::ok() const { return state_->ok; }
const std::string& Vm::error() const { return state_->error; }

namespace {

std::string Describe(const VmError& e) { return std::string(e.cls ? e.cls : "?") + ": " + e.message; }

}  // namespace

bool Vm::link_class(std::string_view name, std::string* error) {
    VmState& s = *state_;
    if (!s.ok) {
        if (error) *error = s.error;
        return false;
    }
    ClassInfo* c = s.load_class(name);
    if (!c || !s.link_class(c)) {
        if (error) *error = Describe(s.last_error);
        return false;
    }
    return true;
}

// Returns false only if the VM is not ok, a main thread was started before, or the thread cannot
// be started. A missing class or a class without a public static main still gives true: the error
// becomes an exception that the new thread carries into its first run.
bool Vm::start_main(std::string_view main_class, const std::vector<std::string>& args, std::string* error) {
    VmState& s = *state_;
    if (!s.ok || s.main_started) {
        if (error) *error = s.ok ? "the VM runs a thread already" : s.error;
        return false;
    }
    ClassInfo* c = s.load_class(main_class);
    MethodInfo* main = nullptr;
    if (c && s.link_class(c)) {
        main = s.find_declared_method(c, "main", "([Ljava/lang/String;)V");
        if (!main || !main->is_static() || !(main->flags & kAccPublic)) {
            main = nullptr;
            s.fail("java/lang/NoSuchMethodError", "main");
        }
    }
    Ref array = 0;
    if (main) {
        ClassInfo* strings = s.load_class("[Ljava/lang/String;");
        array = strings ? s.new_array(strings, static_cast<std::int32_t>(args.size())) : 0;
        // Creating the strings allocates and can start a collection, so the half-filled array is
        // held as a root through the loop. Clearing array on failure also ends the loop and sends
        // control to the exception path below.
        const VmState::RootGuard keep(s, array);
        for (std::size_t i = 0; array && i < args.size(); ++i) {
            const Ref arg = s.new_string_utf8(args[i]);
            if (!arg) {
                array = 0;
                break;
            }
            // References are 32-bit, so element i lies 4 * i bytes after the array data begins:
            // the third argument, i = 2, goes 8 bytes in.
            s.store32(array, kArrayDataOffset + 4 * static_cast<std::uint32_t>(i), arg);
        }
        if (!array) main = nullptr;
    }
    if (!main) {
        // The thread ends with the exception at its first run.
        Ref pending = s.throwable_from(s.last_error);
        const VmState::RootGuard keep(s, pending);
        s.start_thread(nullptr, {}, {});
        s.threads.back()->pending = pending;
        return true;
    }
    // The second list tags the argument word: 1 marks a reference, the same tag vm_push_ref uses.
    if (!s.start_thread(main, {array}, {1})) {
        if (error) *error = Describe(s.last_error);
        return false;
    }
    return true;
}

bool Vm::start_static(std::string_view class_name, std::string_view name, std::string_view descriptor,
                      const std::vector<std::uint32_t>& args, std::string* error) {
    VmState& s = *state_;
    if (!s.ok || s.main_started) {
        if (error) *error = s.ok ? "the VM runs a thread already" : s.error;
        return false;
    }
    ClassInfo* c = s.load_class(class_name);
    if (!c || !s.link_class(c)) {
        if (error) *error = Describe(s.last_error);
        return false;
    }
    MethodInfo* m = s.find_declared_method(c, name, descriptor);
    // Arguments are counted in stack slots, not parameters. A long fills two, so a method taking
    // (IJ) needs three words in args.
    if (!m || !m->is_static() || (m->flags & kAccNative) || m->arg_slots != args.size()) {
        if (error) *error = "no static method " + std::string(name) + std::string(descriptor);
        return false;
    }
    MethodShape shape;
    parse_method_descriptor(descriptor, shape);
    // The words are handed over with an empty tag list, so none would be marked as a reference;
    // descriptors with an object or array parameter are refused.
    for (std::string_view arg : shape.args) {
        if (arg[0] == 'L' || arg[0] == '[') {
            if (error) *error = "reference arguments are not supported";
            return false;
        }
    }
    if (!s.start_thread(m, args, {})) {
        if (error) *error = Describe(s.last_error);
        return false;
    }
    return true;
}

RunResult Vm::run(std::uint64_t max_points) {
    VmState& s = *state_;
    if (!s.ok || !s.main_started) return RunResult::kFatal;
    return s.interpret(max_points);
}

// Keeps the low 32 bits of the result; a method that returns a long needs result_long to get the
// whole value.
std::uint32_t Vm::result_word() const { return static_cast<std::uint32_t>(state_->main_result); }
std::int64_t Vm::result_long() const { return static_cast<std::int64_t>(state_->main_result); }
Ref Vm::uncaught_exception() const { return state_->main_uncaught; }
std::string Vm::uncaught_thread_name() const {
    const std::uint32_t id = state_->uncaught_thread;
    // Ids 0 and 1 both read as main. Later threads are numbered from zero, so id 2 is Thread-0 and
    // id 5 is Thread-3.
    return id <= 1 ? "main" : "Thread-" + std::to_string(id - 2);
}
int Vm::exit_status() const { return state_->exit_status; }
void Vm::collect() {
    if (state_->heap) state_->collect();
}
std::uint64_t Vm::collections() const { return state_->collections; }
std::size_t Vm::heap_free() const { return state_->free_bytes; }

std::string Vm::class_name_of(Ref object) const {
    if (!object) return "null";
    return dotted(state_->class_of(object)->name);
}

std::string Vm::throwable_message(Ref throwable) const {
    const VmState& s = *state_;
    // A null reference, an object that is not a throwable and a throwable without a message all
    // give an empty string, so the caller cannot tell them apart.
    if (!throwable || !s.is_subclass(s.class_of(throwable), s.throwable_class)) return {};
    const Ref message = s.load32(throwable, s.field_offset(s.throwable_message->slot));
    return message ? string_utf8(message) : std::string();
}

std::string Vm::string_utf8(Ref string) const {
    const std::u16string chars = state_->string_chars(string);
    return utf16_to_utf8(chars.data(), chars.size());
}

std::uint64_t Vm::bytecodes_executed() const { return state_->bytecodes; }
std::size_t Vm::heap_used() const { return state_->heap_size - state_->free_bytes; }
const std::string& Vm::fatal_text() const { return state_->fatal_text; }

}  // namespace kvm
