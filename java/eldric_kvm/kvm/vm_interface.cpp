// The operations natives and the port use, over the VM that lives now.
#include "vm_interface.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "descriptors.h"
#include "host/fatal.h"
#include "vm_state.h"

namespace kvm {

// Gives natives and the port a set of free functions over whichever VM is active, looked up afresh
// on each call. With no VM they mostly do nothing or return zero, null or false. Stack calls work
// on the top frame of the current thread, and failures to allocate become Java exceptions or fatal
// errors. The guard depth and the handle table belong to the process and not to a VM, so they
// carry on from one VM to the next.
int g_vm_guard_depth = 0;

namespace {

VmState* Live() { return active_vm(); }

// Null when there is no VM, no current thread or no frame on it; the stack functions take that as
// nothing to do. The pointer goes into the frames vector, so it must not be kept across a call
// that adds a frame.
Frame* TopFrame() {
    VmState* vm = Live();
    if (!vm || !vm->current || vm->current->frames.empty()) return nullptr;
    return &vm->current->frames.back();
}

// Marks the running native as one that keeps the stack itself.
void StackUsed() {
    if (VmState* vm = Live(); vm && vm->native_call) vm->native_call->stack_used();
}

// The frame's sp is an index into the slot array of the whole thread, so it is compared with the
// thread's capacity. Value and tag are written at the same index: tag 1 means a reference, 0 a
// plain word.
void Push(std::uint32_t word, std::uint8_t tag) {
    Frame* f = TopFrame();
    if (!f) return;
    Thread& t = *Live()->current;
    if (f->sp >= t.capacity) {
        Live()->fatal_error("Stack overflow in a native", 1);
        return;
    }
    StackUsed();
    t.slots[f->sp] = word;
    t.tags[f->sp] = tag;
    ++f->sp;
}

std::uint32_t Pop() {
    Frame* f = TopFrame();
    // An empty stack yields 0, which a caller cannot tell from a pushed zero or null.
    if (!f || f->sp == 0) return 0;
    StackUsed();
    --f->sp;
    return Live()->current->slots[f->sp];
}

// One key for each name and signature text, from 1.
std::uint16_t Key(VmState& vm, std::string_view text) {
    const auto it = vm.keys.find(std::string(text));
    if (it != vm.keys.end()) return it->second;
    // Keys have 16 bits, and 0 is kept to mean no key. A key is the text's position plus one, so
    // the first text gets 1 and is found at key_texts[0]. After 65535 texts new ones get 0, while
    // known texts still resolve.
    if (vm.key_texts.size() >= 0xFFFF) return 0;
    vm.key_texts.emplace_back(text);
    const auto key = static_cast<std::uint16_t>(vm.key_texts.size());
    vm.keys.emplace(std::string(text), key);
    return key;
}

// The next character's UTF-8 bytes at `i` (a surrogate pair as one).
std::string NextChar(const std::u16string& chars, std::size_t& i) {
    std::size_t n = 1;
    // Two units are taken only when a high surrogate is followed by a low one. A lone surrogate,
    // or a high one at the end of the string, goes through as a single unit.
    if (chars[i] >= 0xD800 && chars[i] < 0xDC00 && i + 1 < chars.size() && chars[i + 1] >= 0xDC00 &&
        chars[i + 1] < 0xE000)
        n = 2;
    std::string out = utf16_to_utf8(chars.data() + i, n);
    i += n;
    return out;
}

}  // namespace

// ---- The operand stack ----

std::uint32_t* vm_stack_top() {
    Frame* f = TopFrame();
    if (!f || f->sp == 0) return nullptr;
    return &Live()->current->slots[f->sp - 1];
}
std::int32_t vm_pop_int() { return static_cast<std::int32_t>(Pop()); }
Ref vm_pop_ref() { return Pop(); }
std::int64_t vm_pop_long() {
    // The high word is popped first because vm_push_long pushes the low word first. For
    // 0x100000005 the stack holds 5 with 1 above it, and popping puts them together again.
    const std::uint64_t high = Pop();
    const std::uint64_t low = Pop();
    return static_cast<std::int64_t>(low | (high << 32));
}
void vm_push_int(std::int32_t v) { Push(static_cast<std::uint32_t>(v), 0); }
void vm_push_ref(Ref r) { Push(r, 1); }
void vm_push_long(std::int64_t v) {
    const auto u = static_cast<std::uint64_t>(v);
    Push(static_cast<std::uint32_t>(u), 0);
    Push(static_cast<std::uint32_t>(u >> 32), 0);
}

// ---- Threads ----

Ref vm_current_thread() {
    VmState* vm = Live();
    return vm && vm->current ? vm->current->object : 0;
}

void vm_thread_suspend_current() {
    // Only sets a flag; the thread is not stopped here, and the native goes on to its end.
    if (VmState* vm = Live(); vm && vm->current) vm->current->suspend_pending = true;
}

void vm_thread_resume(Ref thread) {
    VmState* vm = Live();
    if (!vm) return;
    Thread* t = vm->thread_of(thread);
    // Resuming demands a thread that is really suspended: an unknown reference or a thread that
    // resume() turns down ends the VM with a fatal error.
    if (!t || !vm->resume(t)) vm->fatal_error("Attempting to resume a non-suspended thread", 1);
}

std::uint32_t* vm_thread_stack_top(Ref thread) {
    VmState* vm = Live();
    Thread* t = vm ? vm->thread_of(thread) : nullptr;
    if (!t || t->frames.empty() || t->frames.back().sp == 0) return nullptr;
    return &t->slots[t->frames.back().sp - 1];
}

bool vm_threads_runnable() {
    VmState* vm = Live();
    return vm && vm->any_runnable();
}

// ---- Exceptions and fatal errors ----

void vm_raise_exception(const char* class_name) {
    VmState* vm = Live();
    if (!vm) return;
    // Inside a native the exception goes through the call record. Outside one the throwable is
    // made here and left pending on the current thread, if there is one.
    if (vm->native_call) {
        vm->native_call->raise(class_name);
        return;
    }
    const Ref e = vm->new_throwable(class_name, "");
    if (vm->current) vm->current->pending = e;
}

void vm_fatal_error(const char* text) {
    if (VmState* vm = Live()) vm->fatal_error(text, 1);
}

void vm_fatal_out_of_memory() {
    if (VmState* vm = Live()) vm->fatal_error("Out of memory", 7);
}

// ---- Roots ----

void vm_temp_root_reserve(std::size_t n) {
    VmState* vm = Live();
    // Reserves nothing: it only checks that n more roots would fit, so a native can fail before it
    // starts pushing.
    if (vm && vm->temp_roots.size() + n > kMaxTempRoots) vm->fatal_error("Temporary root overflow", 1);
}

void vm_temp_root_push(Ref* cell) {
    VmState* vm = Live();
    if (!vm || !cell) return;
    if (vm->temp_roots.size() >= kMaxTempRoots) {
        vm->fatal_error("Temporary root overflow", 1);
        return;
    }
    // The address of the cell is stored, not the reference in it, so the cell must stay in place
    // until the root is dropped.
    vm->temp_roots.push_back(cell);
}

std::size_t vm_temp_root_count() {
    VmState* vm = Live();
    return vm ? vm->temp_roots.size() : 0;
}

void vm_temp_root_restore(std::size_t count) {
    VmState* vm = Live();
    // Drops roots back to a count taken earlier: with a count of 3 and two pushes since, restoring
    // 3 removes those two. A count at or above the present size changes nothing.
    if (vm && count < vm->temp_roots.size()) vm->temp_roots.resize(count);
}

void vm_global_root_lock(Ref* cell) {
    VmState* vm = Live();
    if (!vm || !cell) return;
    Ref** free_slot = nullptr;
    for (Ref*& slot : vm->global_roots) {
        // The scan runs to the end before a free slot is used, because an unlock can leave a gap
        // in front of a cell that is still locked. Locking a cell twice therefore takes one slot,
        // and a single unlock releases it.
        if (slot == cell) return;
        if (!slot && !free_slot) free_slot = &slot;
    }
    if (!free_slot) {
        vm->fatal_error("Global root overflow", 1);
        return;
    }
    *free_slot = cell;
}

void vm_global_root_unlock(Ref* cell) {
    VmState* vm = Live();
    if (!vm || !cell) return;
    for (Ref*& slot : vm->global_roots)
        if (slot == cell) slot = nullptr;
}

void vm_global_root_add(Ref* cell) {
    if (VmState* vm = Live(); vm && cell) vm->permanent_roots.push_back(cell);
}

// ---- Classes, fields and objects ----

ClassInfo* vm_class_get(const char* name) {
    VmState* vm = Live();
    if (!vm || !name) return nullptr;
    // The VM's last error is put back after the attempt, so a failed lookup shows only as null and
    // does not disturb an error that is still to be reported.
    const VmError saved = vm->last_error;
    ClassInfo* c = vm->load_class(name);
    if (c && !vm->link_class(c)) c = nullptr;
    vm->last_error = saved;
    return c;
}

std::uint32_t vm_name_type_key_get(const char* name, const char* signature) {
    VmState* vm = Live();
    if (!vm || !name || !signature) return 0;
    // The signature's key goes in the upper half and the name's in the lower: signature key 1 and
    // name key 2 give 0x00010002. A half that is 0 makes vm_field_lookup return null.
    return (static_cast<std::uint32_t>(Key(*vm, signature)) << 16) | Key(*vm, name);
}

const FieldRecord* vm_field_lookup(ClassInfo* c, std::uint32_t key) {
    VmState* vm = Live();
    const std::uint32_t name = key & 0xFFFF, signature = key >> 16;
    if (!vm || !c || !name || !signature || name > vm->key_texts.size() || signature > vm->key_texts.size())
        return nullptr;
    // A field found before is served from the class's own records. They are held by unique_ptr, so
    // pointers already handed out stay good when the vector grows.
    for (const std::unique_ptr<FieldRecord>& r : c->field_records)
        if (r->key == key) return r.get();
    FieldInfo* f = vm->find_field(c, vm->key_texts[name - 1], vm->key_texts[signature - 1]);
    if (!f) return nullptr;
    auto record = std::make_unique<FieldRecord>();
    record->field = f;
    record->key = key;
    record->flags = f->flags;
    // The location has two meanings. For a static field it is the address of the cell in the class
    // that declares it, which may be a superclass of c; for an instance field it is an offset
    // within the object. Callers must look at the flags first.
    record->location = (f->flags & kAccStatic) ? reinterpret_cast<std::uintptr_t>(&f->owner->statics[f->slot])
                                               : vm->field_offset(f->slot);
    c->field_records.push_back(std::move(record));
    return c->field_records.back().get();
}

std::uintptr_t vm_field_location(const FieldRecord* field) { return field ? field->location : 0; }

Ref vm_object_new(ClassInfo* c) {
    VmState* vm = Live();
    if (!vm || !c || c->is_array) return 0;  // arrays: vm_array_new
    const Ref r = vm->new_object(c);
    if (!r) vm_raise_exception("java/lang/OutOfMemoryError");
    return r;
}

ClassInfo* vm_primitive_array_class_get(int type) {
    VmState* vm = Live();
    if (!vm) return nullptr;
    // Accepts the type codes of the newarray instruction as well as descriptor letters: 4 becomes
    // Z, 8 becomes B and 10 becomes I. Codes 6 and 7, float and double, turn into a question mark
    // and are refused below.
    static const char kCodes[] = "????ZC??BSIJ";
    if (type >= 4 && type <= 11) type = kCodes[type];
    if (type != 'B' && type != 'C' && type != 'I' && type != 'J' && type != 'S' && type != 'Z') return nullptr;
    const VmError saved = vm->last_error;
    ClassInfo* c = vm->primitive_array_class(static_cast<char>(type));
    vm->last_error = saved;
    return c;
}

Ref vm_array_new(ClassInfo* array_class, std::int32_t length) {
    VmState* vm = Live();
    // A null class or one that is not an array gives 0 with no exception raised; a failed
    // allocation gives 0 and raises one.
    if (!vm || !array_class || !array_class->is_array) return 0;
    const Ref r = vm->new_array(array_class, length);
    if (!r) {
        // With the VM's message (the length, or none when out of memory).
        const Ref e = vm->throwable_from(vm->last_error);
        if (vm->native_call) vm->native_call->raise_object(e);
        else if (vm->current) vm->current->pending = e;
    }
    return r;
}

std::uint8_t* vm_object_address(Ref object) {
    VmState* vm = Live();
    // A reference is a byte offset from the start of the heap, with 0 standing for null.
    return vm && object ? vm->heap + object : nullptr;
}

ClassInfo* vm_object_class(Ref object) {
    VmState* vm = Live();
    return vm && object ? vm->class_of(object) : nullptr;
}

std::uint32_t vm_array_length(Ref array) {
    VmState* vm = Live();
    return vm && array ? vm->array_length(array) : 0;
}

std::uint8_t* vm_array_elements(Ref array) {
    VmState* vm = Live();
    return vm && array ? vm->array_data(array) : nullptr;
}

std::uint32_t vm_serial() {
    VmState* vm = Live();
    return vm ? vm->serial : 0;
}

// ---- Strings ----

Ref vm_string_new(const char* utf8, std::size_t length) {
    VmState* vm = Live();
    if (!vm) return 0;
    const Ref s = vm->new_string_utf8(std::string_view(utf8 ? utf8 : "", utf8 ? length : 0));
    if (!s) vm_raise_exception("java/lang/OutOfMemoryError");
    return s;
}

// The result lies in a buffer shared by the whole VM, so the next call overwrites it; copy it to
// keep it.
const char* vm_string_contents_get(Ref string) {
    VmState* vm = Live();
    if (!vm) return "";
    const std::u16string chars = vm->string_chars(string);
    std::string& out = vm->string_buffer;
    out.clear();
    for (std::size_t i = 0; i < chars.size();) {
        const std::string c = NextChar(chars, i);
        // Stops before the character that would pass 511 bytes, so no character is cut in half.
        // With 510 bytes held, a two-byte character ends the copy.
        if (out.size() + c.size() > 511) break;
        out += c;
    }
    return out.c_str();
}

char* vm_string_contents_copy(Ref string, char* buffer, std::size_t size) {
    VmState* vm = Live();
    if (!vm || !buffer) return buffer;
    const std::u16string chars = vm->string_chars(string);
    const std::string text = utf16_to_utf8(chars.data(), chars.size());
    // The terminator needs room too, so a five-byte text takes a size of 6. Text that does not fit
    // is not shortened: the buffer is made empty, if it has any room, and the VM ends with a fatal
    // error.
    if (size < text.size() + 1) {
        if (size > 0) buffer[0] = 0;
        vm->fatal_error("Buffer overflow in getStringContentsSafely()", 1);
        return buffer;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}

// ---- Clean-up ----

void vm_cleanup_register(Ref* cell, void (*fn)(Ref* object), bool at_end) {
    VmState* vm = Live();
    if (!vm || !cell || !*cell || !fn) return;
    // The object is read from the cell now and the cell's address is not kept, so the cell may go
    // away after the call.
    vm->cleanups.push_back({*cell, fn, at_end});
}

// ---- Event queue ----

bool vm_event_queue_put(std::int32_t type, std::int32_t subtype, std::int32_t value) {
    VmState* vm = Live();
    if (!vm || vm->event_count >= kEventQueueSize) return false;
    // The queue is a ring, and the count sets where the next event goes. In a ring of 8 with first
    // at 6 and 3 events held, the new one lands in slot 1. A full queue turns the new event away
    // and keeps the old ones.
    std::uint32_t* e = vm->events[(vm->event_first + vm->event_count) % kEventQueueSize];
    e[0] = static_cast<std::uint32_t>(type);
    e[1] = static_cast<std::uint32_t>(subtype);
    e[2] = static_cast<std::uint32_t>(value);
    ++vm->event_count;
    return true;
}

bool vm_event_queue_get(std::int32_t& type, std::int32_t& subtype, std::int32_t& value) {
    VmState* vm = Live();
    if (!vm || vm->event_count == 0) return false;
    const std::uint32_t* e = vm->events[vm->event_first];
    type = static_cast<std::int32_t>(e[0]);
    subtype = static_cast<std::int32_t>(e[1]);
    value = static_cast<std::int32_t>(e[2]);
    vm->event_first = (vm->event_first + 1) % kEventQueueSize;
    --vm->event_count;
    return true;
}

void vm_event_queue_remove(std::int32_t type, std::int32_t subtype, std::int32_t value) {
    VmState* vm = Live();
    if (!vm) return;
    const std::uint32_t wanted[3] = {static_cast<std::uint32_t>(type), static_cast<std::uint32_t>(subtype),
                                     static_cast<std::uint32_t>(value)};
    // Closes the gaps in place and keeps the order: removing A from A, B, A, C leaves B, C with a
    // count of 2. As kept never passes i, no entry is overwritten before it has been read.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < vm->event_count; ++i) {
        const std::uint32_t* e = vm->events[(vm->event_first + i) % kEventQueueSize];
        if (e[0] == wanted[0] && e[1] == wanted[1] && e[2] == wanted[2]) continue;
        std::uint32_t* to = vm->events[(vm->event_first + kept) % kEventQueueSize];
        // While nothing has been removed, source and target are the same entry, and memcpy must
        // not be given overlapping memory.
        if (to != e) std::memcpy(to, e, sizeof vm->events[0]);
        ++kept;
    }
    vm->event_count = kept;
}

void vm_event_queue_clear() {
    if (VmState* vm = Live()) vm->event_first = vm->event_count = 0;
}

std::size_t vm_event_queue_count() {
    VmState* vm = Live();
    return vm ? vm->event_count : 0;
}

// ---- Running ----

int vm_interpret() {
    VmState* vm = Live();
    if (!vm || !vm->ok) return 1;
    switch (vm->interpret(0)) {
    case RunResult::kYield:
    case RunResult::kLimit:
        return 5;
    case RunResult::kFinished:
    case RunResult::kUncaught:
        return 2;
    case RunResult::kExited:
        return 3;
    default:
        return 1;
    }
}

void vm_debugger_poll(std::int64_t) {}

Ref vm_resource_open(const char* name) {
    VmState* vm = Live();
    if (!vm || !name) return 0;
    std::vector<std::uint8_t> bytes;
    // Gives 0 for a resource that cannot be read, is too long or finds no room, and raises no
    // exception here. An empty resource still gives an array, of length zero.
    if (!vm->read_resource(name, bytes) || bytes.size() > kMaxArrayLength) return 0;
    ClassInfo* c = vm->primitive_array_class('B');
    const Ref a = c ? vm->new_array(c, static_cast<std::int32_t>(bytes.size())) : 0;
    if (a && !bytes.empty()) std::memcpy(vm->array_data(a), bytes.data(), bytes.size());
    return a;
}

// ---- Error guard ----

bool vm_error_guard_active() { return g_vm_guard_depth > 0; }

void vm_error_raise(int code) {
    // Throws only while a guard is active to catch it. Otherwise the call returns, so code after
    // it must expect to go on.
    if (g_vm_guard_depth > 0) throw VmErrorExit{code};
}

// ---- Handles ----

namespace {

struct HandleSlot {
    void* pointer = nullptr;
    HandleKind kind{};
    std::uint8_t generation = 0;
    bool used = false;
};

// A handle holds the slot number plus one in bits 0 to 19, the generation in bits 20 to 27 and the
// kind from bit 28. The kind must therefore fit in four bits.
constexpr std::uint32_t kIndexBits = 20;
constexpr std::uint32_t kIndexMask = (1u << kIndexBits) - 1;

std::vector<HandleSlot>& Handles() {
    static std::vector<HandleSlot> slots;
    return slots;
}
std::vector<std::uint32_t>& FreeHandles() {
    static std::vector<std::uint32_t> free;
    return free;
}

}  // namespace

std::uint32_t vm_handle_new(HandleKind kind, void* pointer) {
    std::vector<HandleSlot>& slots = Handles();
    std::vector<std::uint32_t>& free = FreeHandles();
    std::uint32_t index;
    if (!free.empty()) {
        index = free.back();
        free.pop_back();
    } else {
        // Stops at 1048575 slots, so that the number plus one still fits in 20 bits. Since that
        // part is at least 1, a return of 0 can only mean failure.
        if (slots.size() >= kIndexMask) return 0;
        index = static_cast<std::uint32_t>(slots.size());
        slots.emplace_back();
    }
    HandleSlot& s = slots[index];
    s.pointer = pointer;
    s.kind = kind;
    s.used = true;
    return (index + 1) | (static_cast<std::uint32_t>(s.generation) << kIndexBits) |
           (static_cast<std::uint32_t>(kind) << 28);
}

void* vm_handle_get(std::uint32_t handle, HandleKind kind) {
    const std::uint32_t index = (handle & kIndexMask);
    std::vector<HandleSlot>& slots = Handles();
    if (index == 0 || index > slots.size()) return nullptr;
    const HandleSlot& s = slots[index - 1];
    // The kind is checked against both the slot and the handle, and the generation must match.
    // With kind 1 the first handle is 0x10000001; once it is freed and its slot reused for the
    // same kind, the new one is 0x10100001 and the old one gives null.
    if (!s.used || s.kind != kind || (handle >> 28) != static_cast<std::uint32_t>(kind) ||
        ((handle >> kIndexBits) & 0xFF) != s.generation)
        return nullptr;
    return s.pointer;
}

void vm_handle_free(std::uint32_t handle) {
    const std::uint32_t index = (handle & kIndexMask);
    std::vector<HandleSlot>& slots = Handles();
    if (index == 0 || index > slots.size()) return;
    HandleSlot& s = slots[index - 1];
    if (!s.used || ((handle >> kIndexBits) & 0xFF) != s.generation || (handle >> 28) != static_cast<std::uint32_t>(s.kind))
        return;
    s.used = false;
    s.pointer = nullptr;
    // Moving the generation on makes the handle just freed stop matching, so a second free of it
    // returns early and the slot is not listed as free twice. The object behind the pointer is
    // left to its owner.
    ++s.generation;
    FreeHandles().push_back(index - 1);
}

}  // namespace kvm
