// The VM's own natives: System.arraycopy and identityHashCode,
// Object.getClass, hashCode, wait, notify and notifyAll, Class.forName,
// newInstance, isInstance, isAssignableFrom, getName, isInterface and
// isArray, Thread's and Runtime's natives, the constant lookup behind
// Enum.valueOf, SystemOutputStream.putchar (to the port's console) and
// every array's clone.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "descriptors.h"
#include "natives.h"
#include "vm_state.h"

namespace kvm {

// Records the exception for the native's caller and returns normally; nothing unwinds here. A
// native must therefore leave right after it, hence the many "return call.raise(...)". A null
// message becomes an empty one.
void NativeCall::raise(const char* class_name, const char* message) {
    exception_ = vm_.new_throwable(class_name, message ? message : "");
}

namespace {

void ObjectGetClass(NativeCall& call) {
    VmState& vm = call.vm();
    // Argument 0 of an instance method is its receiver. A mirror of 0 means the Class object could
    // not be allocated.
    const Ref mirror = vm.mirror_of(vm.class_of(call.ref_arg(0)));
    if (!mirror) return call.raise("java/lang/OutOfMemoryError");
    call.return_ref(mirror);
}

void ObjectHashCode(NativeCall& call) {
    call.return_int(static_cast<std::int32_t>(call.vm().identity_hash(call.ref_arg(0))));
}

void SystemIdentityHashCode(NativeCall& call) {
    const Ref r = call.ref_arg(0);
    // Null hashes to 0, as System.identityHashCode requires.
    call.return_int(r ? static_cast<std::int32_t>(call.vm().identity_hash(r)) : 0);
}

void ClassGetName(NativeCall& call) {
    VmState& vm = call.vm();
    const ClassInfo* c = vm.class_of_mirror(call.ref_arg(0));
    const Ref name = c ? vm.new_string_utf8(dotted(c->name)) : 0;
    if (!name) return call.raise("java/lang/OutOfMemoryError");
    call.return_ref(name);
}

void ClassIsInterface(NativeCall& call) {
    const ClassInfo* c = call.vm().class_of_mirror(call.ref_arg(0));
    // A mirror without a ClassInfo gives false.
    call.return_int(c && c->is_interface() ? 1 : 0);
}

void ClassIsArray(NativeCall& call) {
    const ClassInfo* c = call.vm().class_of_mirror(call.ref_arg(0));
    call.return_int(c && c->is_array ? 1 : 0);
}

// Enum.constant(Class, String): the enum constant of that name, or null.
void EnumConstant(NativeCall& call) {
    VmState& vm = call.vm();
    const Ref type = call.ref_arg(0);
    const Ref name = call.ref_arg(1);
    if (!type || !name) return call.raise("java/lang/NullPointerException");
    ClassInfo* c = vm.class_of_mirror(type);
    if (!c || !(c->flags & kAccEnum) || c->is_array) return call.return_ref(0);
    // The constants sit in static fields that the class's initializer fills, so the class has to
    // be initialized first. kInitializing is accepted as well, so that a lookup made from within
    // that initializer goes ahead.
    if (c->state != ClassState::kInitialized && c->state != ClassState::kInitializing) return call.need_init(c);
    const std::u16string wanted = vm.string_chars(name);
    for (const FieldInfo& f : c->fields) {
        // The enum flag on the field sets real constants apart from other static fields of the
        // class, such as the array of all values.
        if (!(f.flags & kAccStatic) || !(f.flags & kAccEnum) || !f.reference) continue;
        // Names in a class file are modified UTF-8 while Java strings are UTF-16, so the field
        // name is decoded before comparing.
        if (decode_modified_utf8(f.name) == wanted) return call.return_ref(c->statics[f.slot]);
    }
    call.return_ref(0);
}

// All argument checks come before the first write, so a call refused by one of them leaves the
// destination unchanged. Only the element checks at the end can fail partway.
void SystemArraycopy(NativeCall& call) {
    VmState& vm = call.vm();
    const Ref src = call.ref_arg(0);
    const std::int32_t src_pos = call.int_arg(1);
    const Ref dst = call.ref_arg(2);
    const std::int32_t dst_pos = call.int_arg(3);
    const std::int32_t length = call.int_arg(4);
    if (!src || !dst) return call.raise("java/lang/NullPointerException");
    const ClassInfo* sc = vm.class_of(src);
    const ClassInfo* dc = vm.class_of(dst);
    if (!sc->is_array || !dc->is_array) return call.raise("java/lang/ArrayStoreException", "not an array");
    // Primitive arrays must have the same element type: int[] to long[] is refused. Two reference
    // arrays pass here whatever their classes, and their elements decide later.
    const bool references = sc->element == 'L';
    if (references != (dc->element == 'L') || (!references && sc->element != dc->element))
        return call.raise("java/lang/ArrayStoreException", "arrays of different types");
    const std::int64_t src_length = vm.array_length(src);
    const std::int64_t dst_length = vm.array_length(dst);
    // The sums are made in 64 bits: position 2147483647 plus length 1 would overflow 32 bits. A
    // length of 0 at a position equal to the array's length is allowed.
    if (src_pos < 0 || dst_pos < 0 || length < 0 || src_pos + static_cast<std::int64_t>(length) > src_length ||
        dst_pos + static_cast<std::int64_t>(length) > dst_length)
        return call.raise("java/lang/ArrayIndexOutOfBoundsException", "arraycopy out of bounds");
    const std::uint32_t size = sc->element_size;
    std::uint8_t* from = vm.array_data(src) + static_cast<std::uint32_t>(src_pos) * size;
    std::uint8_t* to = vm.array_data(dst) + static_cast<std::uint32_t>(dst_pos) * size;
    // When the components are assignable, as from String[] to Object[], no element can be refused.
    // memmove is needed because both may be the same array with overlapping ranges, such as
    // elements 0 to 3 moved to 1 to 4.
    if (!references || vm.is_subclass(sc->component, dc->component)) {
        std::memmove(to, from, static_cast<std::size_t>(length) * size);
        return;
    }
    // Element by element, up to the first that the destination refuses.
    for (std::int32_t i = 0; i < length; ++i) {
        Ref v;
        std::memcpy(&v, from + 4 * static_cast<std::uint32_t>(i), 4);
        if (v && !vm.is_subclass(vm.class_of(v), dc->component))
            return call.raise("java/lang/ArrayStoreException", dotted(vm.class_of(v)->name).c_str());
        std::memcpy(to + 4 * static_cast<std::uint32_t>(i), &v, 4);
    }
}

void SystemOutputPutchar(NativeCall& call) {
    const PortHooks& hooks = call.vm().options.hooks;
    // The console hook is optional; without one the output is dropped. Only the low eight bits go
    // out, so 0x141 prints as 0x41.
    if (hooks.console) hooks.console(hooks.context, call.int_arg(0) & 0xFF);
}

// ---- Monitors ----

void ObjectWait(NativeCall& call) {
    VmState& vm = call.vm();
    // monitor_wait returns null on success or the name of the exception to raise; comparing that
    // name picks the fitting message. The timeout is argument 1, behind the receiver.
    if (const char* error = vm.monitor_wait(vm.current, call.ref_arg(0), call.long_arg(1)))
        call.raise(error, std::strcmp(error, "java/lang/IllegalArgumentException") == 0 ? "timeout value is negative"
                                                                                       : "current thread is not owner");
}

void ObjectNotify(NativeCall& call) {
    VmState& vm = call.vm();
    // The last argument chooses between waking one waiter (false) and all of them (true).
    if (const char* error = vm.monitor_notify(vm.current, call.ref_arg(0), false))
        call.raise(error, "current thread is not owner");
}

void ObjectNotifyAll(NativeCall& call) {
    VmState& vm = call.vm();
    if (const char* error = vm.monitor_notify(vm.current, call.ref_arg(0), true))
        call.raise(error, "current thread is not owner");
}

// ---- Class ----

void ClassForName(NativeCall& call) {
    // Takes a dotted name, loads and links the class, and returns its mirror once initialization
    // has at least begun.
    VmState& vm = call.vm();
    const Ref name = call.ref_arg(0);
    if (!name) return call.raise("java/lang/NullPointerException");
    const std::u16string chars = vm.string_chars(name);
    std::string text = utf16_to_utf8(chars.data(), chars.size());
    // Kept from before the dots are replaced, so messages show the name as the program gave it.
    const std::string shown = text;
    // Has to come before the replacement, after which "java/lang/String" and "java.lang.String"
    // would look the same.
    if (text.find('/') != std::string::npos) return call.raise("java/lang/ClassNotFoundException", shown.c_str());
    for (char& c : text)
        if (c == '.') c = '/';
    ClassInfo* c = vm.load_class(text);
    if (!c) {
        // A class that can't be found becomes the checked ClassNotFoundException that callers of
        // forName expect. Other failures, such as a ClassFormatError, are raised unchanged.
        if (vm.last_error.cls && std::strcmp(vm.last_error.cls, "java/lang/NoClassDefFoundError") == 0)
            return call.raise("java/lang/ClassNotFoundException", shown.c_str());
        return call.raise_object(vm.throwable_from(vm.last_error));
    }
    // Linked before initialization is requested, so a verification failure is raised from here.
    if (!vm.link_class(c)) return call.raise_object(vm.throwable_from(vm.last_error));
    if (c->state != ClassState::kInitialized && c->state != ClassState::kInitializing) return call.need_init(c);
    const Ref mirror = vm.mirror_of(c);
    if (!mirror) return call.raise("java/lang/OutOfMemoryError");
    call.return_ref(mirror);
}

// Runs its checks first, then sees to initialization, and allocates last, so a refused call
// creates no object.
void ClassNewInstance(NativeCall& call) {
    VmState& vm = call.vm();
    ClassInfo* c = vm.class_of_mirror(call.ref_arg(0));
    if (!c || c->is_array || (c->flags & (kAccInterface | kAccAbstract)))
        return call.raise("java/lang/InstantiationException", c ? dotted(c->name).c_str() : nullptr);
    // A superclass's constructor does not count, so the search stays within the class itself.
    MethodInfo* init = vm.find_declared_method(c, "<init>", "()V");
    if (!init) return call.raise("java/lang/InstantiationException", dotted(c->name).c_str());
    // Access as from the method that calls newInstance.
    const ClassInfo* caller = vm.current->frames.back().method->owner;
    if (!vm.accessible_class(c, caller) || !vm.accessible_member(c, init->flags, caller))
        return call.raise("java/lang/IllegalAccessException", dotted(c->name).c_str());
    if (c->state != ClassState::kInitialized && c->state != ClassState::kInitializing) {
        if (!vm.link_class(c)) return call.raise_object(vm.throwable_from(vm.last_error));
        return call.need_init(c);
    }
    const Ref object = vm.new_object(c);
    if (!object) return call.raise("java/lang/OutOfMemoryError");
    // The new object is set as the result, and its constructor is handed to call_after with the
    // object as receiver; it has not run when this native returns.
    call.return_ref(object);
    call.call_after(init, object);
}

void ClassIsInstance(NativeCall& call) {
    VmState& vm = call.vm();
    const ClassInfo* c = vm.class_of_mirror(call.ref_arg(0));
    const Ref o = call.ref_arg(1);
    call.return_int(c && o && vm.is_subclass(vm.class_of(o), c) ? 1 : 0);
}

void ClassIsAssignableFrom(NativeCall& call) {
    VmState& vm = call.vm();
    const ClassInfo* c = vm.class_of_mirror(call.ref_arg(0));
    // A null argument raises here, whereas isInstance answers false for null.
    if (!call.ref_arg(1)) return call.raise("java/lang/NullPointerException");
    const ClassInfo* other = vm.class_of_mirror(call.ref_arg(1));
    // The receiver is the target type: for Object.class.isAssignableFrom(String.class) the test is
    // whether String is a subclass of Object.
    call.return_int(c && other && vm.is_subclass(other, c) ? 1 : 0);
}

// ---- Thread ----

void ThreadCurrentThread(NativeCall& call) { call.return_ref(call.vm().current->object); }

void ThreadYield(NativeCall& call) { call.vm().yield_current(); }

void ThreadSleep(NativeCall& call) {
    const std::int64_t ms = call.long_arg(0);
    // Zero is allowed and passed on.
    if (ms < 0) return call.raise("java/lang/IllegalArgumentException", "timeout value is negative");
    call.vm().sleep_current(ms);
}

void ThreadStart(NativeCall& call) {
    VmState& vm = call.vm();
    const Ref self = call.ref_arg(0);
    // Started once: the number stays set after the end.
    if (vm.load32(self, vm.field_offset(vm.thread_vm_thread->slot)) != 0)
        return call.raise("java/lang/IllegalThreadStateException");
    // The failure's reason is in last_error and is raised as a Java exception in the thread that
    // called start.
    if (!vm.start_java_thread(self)) return call.raise_object(vm.throwable_from(vm.last_error));
}

// Alive means that the VM still finds a thread for this object.
void ThreadIsAlive(NativeCall& call) { call.return_int(call.vm().thread_of(call.ref_arg(0)) ? 1 : 0); }

void ThreadActiveCount(NativeCall& call) { call.return_int(static_cast<std::int32_t>(call.vm().threads.size())); }

void ThreadSetPriority(NativeCall& call) {
    VmState& vm = call.vm();
    // Does nothing for a Thread object that has no VM thread.
    if (Thread* t = vm.thread_of(call.ref_arg(0))) vm.set_priority(t, call.int_arg(1));
}

// ---- Runtime ----

void RuntimeExit(NativeCall& call) {
    VmState& vm = call.vm();
    // The embedder decides whether a program may end the VM. If so, this just records the wish and
    // the status in the VM state; the process itself is not ended here.
    if (!vm.options.exit_allowed) return call.raise("java/lang/SecurityException", "the VM may not be ended");
    vm.exited = true;
    vm.exit_status = call.int_arg(1);
}

void RuntimeFreeMemory(NativeCall& call) { call.return_long(call.vm().free_bytes); }

void RuntimeTotalMemory(NativeCall& call) { call.return_long(call.vm().heap_size); }

void RuntimeGc(NativeCall& call) { call.vm().collect(); }

// Name and descriptor must match the class file's declaration exactly, since BindNatives looks
// natives up by both. A mismatch leaves the method unbound without an error at load time.
const NativeMethod kObject[] = {
    {"getClass", "()Ljava/lang/Class;", ObjectGetClass},
    {"hashCode", "()I", ObjectHashCode},
    {"wait", "(J)V", ObjectWait},
    {"notify", "()V", ObjectNotify},
    {"notifyAll", "()V", ObjectNotifyAll},
};
// The receiver is not part of a descriptor. The static forName finds its string in argument 0,
// while isInstance has the Class there and its object in argument 1.
const NativeMethod kClass[] = {
    {"forName", "(Ljava/lang/String;)Ljava/lang/Class;", ClassForName},
    {"newInstance", "()Ljava/lang/Object;", ClassNewInstance},
    {"isInstance", "(Ljava/lang/Object;)Z", ClassIsInstance},
    {"isAssignableFrom", "(Ljava/lang/Class;)Z", ClassIsAssignableFrom},
    {"getName", "()Ljava/lang/String;", ClassGetName},
    {"isInterface", "()Z", ClassIsInterface},
    {"isArray", "()Z", ClassIsArray},
};
const NativeMethod kThread[] = {
    {"currentThread", "()Ljava/lang/Thread;", ThreadCurrentThread},
    {"yield", "()V", ThreadYield},
    {"sleep", "(J)V", ThreadSleep},
    {"start", "()V", ThreadStart},
    {"isAlive", "()Z", ThreadIsAlive},
    {"activeCount", "()I", ThreadActiveCount},
    {"setPriority0", "(I)V", ThreadSetPriority},
};
const NativeMethod kRuntime[] = {
    {"exit", "(I)V", RuntimeExit},
    {"freeMemory", "()J", RuntimeFreeMemory},
    {"totalMemory", "()J", RuntimeTotalMemory},
    {"gc", "()V", RuntimeGc},
};
const NativeMethod kSystem[] = {
    {"arraycopy", "(Ljava/lang/Object;ILjava/lang/Object;II)V", SystemArraycopy},
    {"identityHashCode", "(Ljava/lang/Object;)I", SystemIdentityHashCode},
};
const NativeMethod kEnum[] = {
    {"constant", "(Ljava/lang/Class;Ljava/lang/String;)Ljava/lang/Object;", EnumConstant},
};
const NativeMethod kSystemOutputStream[] = {
    {"putchar", "(I)V", SystemOutputPutchar},
};

// Each table above needs a row here to be handed out; the counts follow from the array sizes, so
// adding a method to a table changes nothing here.
const NativeTable kTables[] = {
    {"java/lang/Object", kObject, sizeof kObject / sizeof kObject[0]},
    {"java/lang/Class", kClass, sizeof kClass / sizeof kClass[0]},
    {"java/lang/System", kSystem, sizeof kSystem / sizeof kSystem[0]},
    {"java/lang/Enum", kEnum, sizeof kEnum / sizeof kEnum[0]},
    {"java/lang/Thread", kThread, sizeof kThread / sizeof kThread[0]},
    {"java/lang/Runtime", kRuntime, sizeof kRuntime / sizeof kRuntime[0]},
    {"com/sun/midp/io/SystemOutputStream", kSystemOutputStream,
     sizeof kSystemOutputStream / sizeof kSystemOutputStream[0]},
};

}  // namespace

// A shallow copy of the same array class: references are copied, not the objects behind them. It
// is not in the tables, as no class file declares it; resolve_method selects it for clone on an
// array.
void array_clone_native(NativeCall& call) {
    VmState& vm = call.vm();
    const Ref a = call.ref_arg(0);
    ClassInfo* c = vm.class_of(a);
    const std::uint32_t length = vm.array_length(a);
    const Ref copy = vm.new_array(c, static_cast<std::int32_t>(length));
    if (!copy) return call.raise_object(vm.throwable_from(vm.last_error));
    // Both data pointers are taken after the allocation, so none is held across new_array.
    std::memcpy(vm.array_data(copy), vm.array_data(a), static_cast<std::size_t>(length) * c->element_size);
    call.return_ref(copy);
}

// The table has static storage, so the caller must not free it.
const NativeTable* core_native_tables(std::size_t& count) {
    count = sizeof kTables / sizeof kTables[0];
    return kTables;
}

}  // namespace kvm
