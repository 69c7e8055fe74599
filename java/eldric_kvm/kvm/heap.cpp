// The heap: one static 1 MiB area of which the configured size is used,
// in 8-byte steps from free lists (collector.cpp rebuilds them); objects,
// arrays, strings, class objects and the throwables the VM raises.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "SimStatusCounters.h"
#include "descriptors.h"
#include "vm_state.h"

namespace kvm {

namespace {

alignas(8) std::uint8_t g_heap_area[kMaxHeapSize];
std::atomic<bool> g_heap_taken{false};

}  // namespace

// Compare-exchange gives the area to one caller at a time: while the flag is true a further claim
// gets null, until release_heap_area clears it. The bytes are left as the last holder had them;
// init_heap zeroes the part it uses.
std::uint8_t* claim_heap_area() {
    bool expected = false;
    return g_heap_taken.compare_exchange_strong(expected, true) ? g_heap_area : nullptr;
}

void release_heap_area() { g_heap_taken.store(false); }

// The counters and list heads must be zeroed before FileChunk runs, since it adds the chunk's size
// to free_bytes and links the chunk to what it finds. With every tail zero, the chunk becomes the
// head of its list.
void VmState::init_heap() {
    std::memset(heap, 0, heap_size);
    for (std::uint32_t& head : small_free) head = 0;
    large_free = 0;
    free_bytes = 0;
    // Offset 0 is null; the rest is one free chunk.
    Ref tails[kSmallLists + 1] = {};
    FileChunk(kHeaderBytes, heap_size - kHeaderBytes, tails);
    SimJavaHeapSizeSet(static_cast<std::int32_t>(heap_size));
    ReportHeap();
}

void VmState::ReportHeap() {
    reported_free = free_bytes;
    SimJavaHeapReport(static_cast<std::int32_t>(free_bytes));
}

void VmState::ReportHeapChanged() {
    if (heap && free_bytes != reported_free) ReportHeap();
}

// Works on free chunks too: their first word is the size with kFreeBit set. The sum is made in 64
// bits and rounded up to a multiple of 8, so 13 bytes count as 16. allocate rounds the same way,
// and the two must agree for a block's size to be found again from its header.
std::uint32_t VmState::object_size(Ref r) const {
    const std::uint32_t w = load32(r, 0);
    if (w & kFreeBit) return w & ~kFreeBit;
    const ClassInfo* c = class_of(r);
    const std::uint64_t bytes = c->is_array
                                    ? kArrayDataOffset + static_cast<std::uint64_t>(array_length(r)) * c->element_size
                                    : kHeaderBytes + 4ull * c->instance_slots;
    return static_cast<std::uint32_t>((bytes + 7) & ~std::uint64_t{7});
}

// Files a free chunk: its header, and onto the end of its list (`tails`
// holds each list's last chunk while a sweep rebuilds them; a chunk filed
// outside a sweep goes onto the front).
void VmState::FileChunk(Ref r, std::uint32_t size, Ref* tails) {
    store32(r, 0, kFreeBit | size);
    store32(r, 4, 0);
    free_bytes += size;
    const std::uint32_t index = size <= kSmallChunk ? size / 8 : kSmallLists;
    std::uint32_t& head = index < kSmallLists ? small_free[index] : large_free;
    if (!tails) {
        store32(r, 4, head);
        head = r;
        return;
    }
    if (tails[index]) store32(tails[index], 4, r);
    else head = r;
    tails[index] = r;
}

// Returns 0 when no single chunk is large enough, even if free_bytes in total would do. `size`
// must be a multiple of 8, so a remainder has at least 8 bytes, room for the two words FileChunk
// writes.
Ref VmState::TakeFree(std::uint32_t size) {
    if (size > free_bytes) return 0;
    // Unlinks the chunk (behind `prev`, or the list's head) and files what
    // it has beyond `size` as a chunk of its own.
    const auto take = [&](std::uint32_t& head, Ref prev, Ref chunk) {
        const std::uint32_t next = load32(chunk, 4);
        if (prev) store32(prev, 4, next);
        else head = next;
        const std::uint32_t have = load32(chunk, 0) & ~kFreeBit;
        free_bytes -= have;
        if (have > size) FileChunk(chunk + size, have - size, nullptr);
        return chunk;
    };
    if (size <= kSmallChunk && small_free[size / 8]) return take(small_free[size / 8], 0, small_free[size / 8]);
    // The first large chunk that fits, then the smallest larger small one.
    for (Ref prev = 0, chunk = large_free; chunk; prev = chunk, chunk = load32(chunk, 4))
        if ((load32(chunk, 0) & ~kFreeBit) >= size) return take(large_free, prev, chunk);
    for (std::uint32_t i = size / 8 + 1; size <= kSmallChunk && i < kSmallLists; ++i)
        if (small_free[i]) return take(small_free[i], 0, small_free[i]);
    return 0;
}

// The block comes back zeroed and without a class id; the caller must store one in word 0 before
// anything asks for its class or size. A collection can run in here, so a new object held by
// nothing but a C++ local needs a RootGuard across the call. `collecting` keeps a collection from
// starting another.
Ref VmState::allocate(std::uint32_t bytes) {
    const std::uint64_t wanted = (static_cast<std::uint64_t>(bytes) + 7) & ~std::uint64_t{7};
    if (wanted > heap_size) return 0;
    const std::uint32_t size = static_cast<std::uint32_t>(wanted);
    if (options.collect_every_allocation && !collecting) collect();
    Ref r = TakeFree(size);
    if (!r && !collecting) {
        collect();
        r = TakeFree(size);
    }
    if (!r) return 0;
    std::memset(heap + r, 0, size);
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
    // Computed in 64 bits so that length times element size cannot wrap before it is compared with
    // kMaxHeapSize; the narrowing to 32 bits happens after that test.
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

// The character array is rooted while the String is allocated, because that second allocation may
// collect. The offset field is not written: it keeps the zero from allocate.
Ref VmState::new_string(std::u16string_view chars) {
    Ref value = new_array(char_array_class, static_cast<std::int32_t>(chars.size()));
    if (!value) return 0;
    if (!chars.empty()) std::memcpy(array_data(value), chars.data(), chars.size() * 2);
    const RootGuard keep(*this, value);
    const Ref s = new_object(string_class);
    if (!s) return 0;
    store32(s, field_offset(string_value->slot), value);
    store32(s, field_offset(string_count->slot), static_cast<std::uint32_t>(chars.size()));
    return s;
}

Ref VmState::new_string_utf8(std::string_view modified_utf8) { return new_string(decode_modified_utf8(modified_utf8)); }

// The decoded text is the key, so equal constants share one String. A failed allocation leaves no
// entry, and a later call tries again.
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
    // Offset is tested first, so the subtraction cannot wrap: with length 10 and offset 4, a count
    // of 7 is refused because 7 exceeds 6.
    if (!value || offset > array_length(value) || count > array_length(value) - offset) return u"";
    std::u16string out(count, u'\0');
    if (count) std::memcpy(out.data(), heap + value + kArrayDataOffset + 2 * offset, 2 * count);
    return out;
}

// Made at first use and kept in the class. It carries the class id, which class_of_mirror turns
// back into the class; ids start at 1, so a zero field gives null.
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

// The hash is drawn at first request and kept in the header's second word, where 0 means none yet.
// The mask keeps it non-negative as a Java int, and a draw of 0 is repeated.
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

// Does not return null: when the exception cannot be made, the caller gets the shared
// out_of_memory object. last_error is put back on each way out, as the loading and allocating done
// here may overwrite it. If just the message text fails, the throwable is returned without it.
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
    Ref r = new_object(c);
    if (!r) {
        last_error = saved;
        return out_of_memory;
    }
    const RootGuard keep(*this, r);
    if (!message.empty()) {
        const Ref text = new_string_utf8(message);
        if (text) store32(r, field_offset(throwable_message->slot), text);
    }
    last_error = saved;
    return r;
}

}  // namespace kvm
