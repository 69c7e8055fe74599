// What natives and the port use of the running VM (there is one at a time):
// the running thread's operand stack, exceptions, roots, classes, fields,
// objects, strings, suspension and resumption of threads, clean-up
// callbacks, the event queue, the error guard and the typed handles of
// native pointers kept in Java int fields.
//
// A native pops its arguments (the last on top, `this` below the first; an
// int or reference one word, a long two, low word first) and pushes its
// result; an exception it raises is thrown once it returns, and the result
// is then dropped. Fatal errors go to the port's fatal hook (vm_error_exit
// there), which may unwind to the innermost error guard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "kvm.h"

namespace kvm {

struct ClassInfo;
struct FieldRecord;

// ---- The running thread's operand stack ----
// The top word (null when no thread runs).
std::uint32_t* vm_stack_top();
std::int32_t vm_pop_int();
Ref vm_pop_ref();
std::int64_t vm_pop_long();
void vm_push_int(std::int32_t v);
void vm_push_ref(Ref r);
void vm_push_long(std::int64_t v);

// ---- Threads ----
// The running thread's Thread object, or 0.
Ref vm_current_thread();
// The running thread stops once the running native returns.
void vm_thread_suspend_current();
// Makes a suspended thread runnable; a suspension still pending (its native
// has not returned) is cancelled. A thread that is neither is fatal
// ("Attempting to resume a non-suspended thread").
void vm_thread_resume(Ref thread);
// The top word of the thread's operand stack as it stands (the running
// thread's or the saved one), for the resumer's result; null for none.
std::uint32_t* vm_thread_stack_top(Ref thread);
// Whether a thread runs or can run.
bool vm_threads_runnable();

// ---- Exceptions and fatal errors ----
// A new instance of the named class, thrown once the native returns (with
// no native running: when the thread runs next). A name that is no
// throwable class of the image is fatal ("Illegal exception name %s").
void vm_raise_exception(const char* class_name);
void vm_fatal_error(const char* text);   // code 1
void vm_fatal_out_of_memory();           // "Out of memory", code 7

// ---- Roots ----
// Room for n more temporary roots (50 in all): fatal "Temporary root
// overflow" otherwise. A native pushes the address of each local cell
// holding an object across an allocation and restores the count before it
// returns (the interpreter restores it after every native anyway).
void vm_temp_root_reserve(std::size_t n);
void vm_temp_root_push(Ref* cell);
std::size_t vm_temp_root_count();
void vm_temp_root_restore(std::size_t count);
// A cell kept as a root between calls (20 cells: fatal "Global root
// overflow"); locking a locked cell again changes nothing.
void vm_global_root_lock(Ref* cell);
void vm_global_root_unlock(Ref* cell);
// A root of the VM's own for its whole life (the event reader cell, the
// class path table).
void vm_global_root_add(Ref* cell);

// ---- Classes, fields and objects ----
// By slash-separated name (loaded and linked when needed), or null.
ClassInfo* vm_class_get(const char* name);
// Signature key in the high half, name key in the low.
std::uint32_t vm_name_type_key_get(const char* name, const char* signature);
// In the class or its superclasses, or null. `location` is a static field's
// address or an instance field's byte offset.
const FieldRecord* vm_field_lookup(ClassInfo* c, std::uint32_t key);
// A found field's `location`.
std::uintptr_t vm_field_location(const FieldRecord* field);
// Zero-filled; null with OutOfMemoryError (or NegativeArraySizeException
// for a negative length) raised.
Ref vm_object_new(ClassInfo* c);
// By its descriptor letter (B C I J S Z) or newarray's type code (4 Z,
// 5 C, 8 B, 9 S, 10 I, 11 J); null for any other.
ClassInfo* vm_primitive_array_class_get(int type);
Ref vm_array_new(ClassInfo* array_class, std::int32_t length);
// The heap address of an object's byte (valid until the next allocation
// may collect: the object must be rooted).
std::uint8_t* vm_object_address(Ref object);
// The class of an object (null for null).
ClassInfo* vm_object_class(Ref object);
// An array's length and the address of its first element (as above: valid
// until the next allocation).
std::uint32_t vm_array_length(Ref array);
std::uint8_t* vm_array_elements(Ref array);
// The number of the VM that lives now: each VM started gets the next, so a
// native that keeps field records can tell they belong to an earlier VM.
std::uint32_t vm_serial();

// ---- Strings ----
// A new String of UTF-8 text; null with OutOfMemoryError raised.
Ref vm_string_new(const char* utf8, std::size_t length);
// Its text in UTF-8 in the VM's 512-byte buffer: at most 511 bytes, never
// cutting a character; valid until the next call.
const char* vm_string_contents_get(Ref string);
// Into the caller's buffer: fatal "Buffer overflow in
// getStringContentsSafely()" when size is below the UTF-8 length + 1.
char* vm_string_contents_copy(Ref string, char* buffer, std::size_t size);

// ---- Clean-up ----
// `fn` runs with a cell holding the object once the collector finds it dead
// (after that collection; the object stays until then). No fixed limit.
// With `at_end`, it also runs at the VM's end for an object still alive, so
// that what the object holds outside the heap goes with the VM.
void vm_cleanup_register(Ref* cell, void (*fn)(Ref* object), bool at_end = false);

// ---- Event queue (40 triples) ----
bool vm_event_queue_put(std::int32_t type, std::int32_t subtype, std::int32_t value);
bool vm_event_queue_get(std::int32_t& type, std::int32_t& subtype, std::int32_t& value);
// Drops every equal triple.
void vm_event_queue_remove(std::int32_t type, std::int32_t subtype, std::int32_t value);
void vm_event_queue_clear();
std::size_t vm_event_queue_count();

// ---- Running ----
// Runs the threads until the port's wait hook answers kWaitYield (5), or
// every thread has ended (2), or a fatal error (1) without a guard.
int vm_interpret();
// The debugger link: none is built.
void vm_debugger_poll(std::int64_t wait_ms);
// A resource of the class path (a JAR entry, or a file of a folder that
// does not climb out of it) as a new byte array in the VM heap; 0 when none
// (or without room).
Ref vm_resource_open(const char* name);

// ---- Error guard ----
// vm_error_raise throws this to the innermost guard.
struct VmErrorExit {
    int code;
};
bool vm_error_guard_active();
// The guards set now (vm_error_guard's count).
extern int g_vm_guard_depth;
// With a guard set: unwinds to it with the code. Without one: returns.
void vm_error_raise(int code);
// Runs `f` under a guard: 0, or the code of the error exit that unwound it.
template <typename F>
int vm_error_guard(F&& f) {
    ++g_vm_guard_depth;
    try {
        std::forward<F>(f)();
    } catch (const VmErrorExit& e) {
        --g_vm_guard_depth;
        return e.code;
    } catch (...) {
        --g_vm_guard_depth;
        throw;
    }
    --g_vm_guard_depth;
    return 0;
}

// ---- Handles ----
// Native pointers that Java code keeps in int fields go through one table of
// 32-bit handles with a kind and a generation: a handle of another kind, a
// freed one or a made-up one reads as null.
enum class HandleKind : std::uint8_t { kGraphics = 1, kFont, kFontData, kTextBreaker, kPixmap, kOther };
std::uint32_t vm_handle_new(HandleKind kind, void* pointer);
void* vm_handle_get(std::uint32_t handle, HandleKind kind);
void vm_handle_free(std::uint32_t handle);

}  // namespace kvm
