// The heap: one static 1 MiB area of which the configured size is used,
// allocated upwards in 8-byte steps; objects, arrays, strings, class
// objects and the throwables the VM raises.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "descriptors.h"
#include "vm_state.h"

namespace kvm {

namespace {

alignas(8) std::uint8_t g_heap_area[kMaxHeapSize];
std::atomic<bool> g_heap_taken{false};

}  // namespace

std::uint8_t* claim_heap_area() {
    bool expected = false;
    return g_heap_taken.compare_exchange_strong(expected, true) ? g_heap_area : nullptr;
}

void release_heap_area() { g_heap_taken.store(false); }

Ref VmState::allocate(std::uint32_t bytes) {
    const std::uint64_t size = (static_cast<std::uint64_t>(bytes) + 7) & ~std::uint64_t{7};
    if (size > heap_size - heap_top) return 0;
    const Ref r = heap_top;
    heap_top += static_cast<std::uint32_t>(size);
    return r;
}

Ref VmState::new_object(ClassInfo* c) {
    const Ref r = allocate(kHeaderBytes + 4 * c->instance_slots);
    if (!r) {
        fail("java/lang/OutOfMemoryError", "");
        return 0;
    }
    store32(r, 0, c->id);
    return r;
}

Ref VmState::new_array(ClassInfo* array_class, std::int32_t length) {
    if (length < 0) {
        fail("java/lang/NegativeArraySizeException", std::to_string(length));
        return 0;
    }
    if (static_cast<std::uint32_t>(length) > kMaxArrayLength) {
        fail("java/lang/OutOfMemoryError", "array of " + std::to_string(length) + " elements");
        return 0;
    }
    const std::uint64_t bytes = kArrayDataOffset + static_cast<std::uint64_t>(length) * array_class->element_size;
    const Ref r = bytes <= kMaxHeapSize ? allocate(static_cast<std::uint32_t>(bytes)) : 0;
    if (!r) {
        fail("java/lang/OutOfMemoryError", "");
        return 0;
    }
    store32(r, 0, array_class->id);
    store32(r, kArrayLengthOffset, static_cast<std::uint32_t>(length));
    return r;
}

Ref VmState::new_string(std::u16string_view chars) {
    const Ref value = new_array(char_array_class, static_cast<std::int32_t>(chars.size()));
    if (!value) return 0;
    if (!chars.empty()) std::memcpy(array_data(value), chars.data(), chars.size() * 2);
    const Ref s = new_object(string_class);
    if (!s) return 0;
    store32(s, field_offset(string_value->slot), value);
    store32(s, field_offset(string_count->slot), static_cast<std::uint32_t>(chars.size()));
    return s;
}

Ref VmState::new_string_utf8(std::string_view modified_utf8) { return new_string(decode_modified_utf8(modified_utf8)); }

Ref VmState::intern(std::string_view modified_utf8) {
    std::u16string chars = decode_modified_utf8(modified_utf8);
    if (const auto it = interned.find(chars); it != interned.end()) return it->second;
    const Ref s = new_string(chars);
    if (s) interned.emplace(std::move(chars), s);
    return s;
}

std::u16string VmState::string_chars(Ref s) const {
    if (!s) return u"null";
    const Ref value = load32(s, field_offset(string_value->slot));
    const std::uint32_t offset = load32(s, field_offset(string_offset->slot));
    const std::uint32_t count = load32(s, field_offset(string_count->slot));
    if (!value || offset > array_length(value) || count > array_length(value) - offset) return u"";
    std::u16string out(count, u'\0');
    if (count) std::memcpy(out.data(), heap + value + kArrayDataOffset + 2 * offset, 2 * count);
    return out;
}

Ref VmState::mirror_of(ClassInfo* c) {
    if (c->mirror) return c->mirror;
    const Ref r = new_object(class_class);
    if (!r) return 0;
    store32(r, field_offset(class_vm_class->slot), c->id);
    c->mirror = r;
    return r;
}

ClassInfo* VmState::class_of_mirror(Ref mirror) const {
    const std::uint32_t id = load32(mirror, field_offset(class_vm_class->slot));
    return id >= 1 && id <= classes.size() ? classes[id - 1].get() : nullptr;
}

std::uint32_t VmState::identity_hash(Ref r) {
    std::uint32_t h = load32(r, 4);
    if (h) return h;
    do {
        hash_seed ^= hash_seed << 13;
        hash_seed ^= hash_seed >> 17;
        hash_seed ^= hash_seed << 5;
        h = hash_seed & 0x7FFFFFFF;
    } while (h == 0);
    store32(r, 4, h);
    return h;
}

Ref VmState::new_throwable(const char* class_name, std::string_view message) {
    const VmError saved = last_error;
    ClassInfo* c = load_class(class_name);
    if (!c || !c->system || !is_subclass(c, throwable_class) || !link_class(c)) {
        fatal_error(std::string("Illegal exception name ") + class_name, 1);
        last_error = saved;
        return out_of_memory;
    }
    // The VM's throwables have no static initialisers of their own.
    for (ClassInfo* k = c; k && k->state != ClassState::kInitialized; k = k->super)
        if (!k->clinit) k->state = ClassState::kInitialized;
    const Ref r = new_object(c);
    if (!r) {
        last_error = saved;
        return out_of_memory;
    }
    if (!message.empty()) {
        const Ref text = new_string_utf8(message);
        if (text) store32(r, field_offset(throwable_message->slot), text);
    }
    last_error = saved;
    return r;
}

}  // namespace kvm
