// String's and StringBuffer's hottest methods over their fields: String
// {value [C, offset I, count I} and StringBuffer {value [C, count I, shared Z}.
// The field records are found by name and signature once for each VM.
// StringBuffer.toString hands its array to the new String and sets
// `shared`; append only writes behind `count`, so it never changes what an
// earlier String sees, and the Java half copies a shared array before any
// other change.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "cldc_natives.h"
#include "native_fields.h"
#include "vm_interface.h"

namespace eldric_api {

namespace {

using kvm::Ref;

// Classes and byte offsets the natives need, valid for one VM only. The s_ offsets belong to
// String, the b_ offsets to StringBuffer; vm stays 0 until a lookup has succeeded.
struct Layout {
    std::uint32_t vm = 0;  // vm_serial of the VM the records belong to
    kvm::ClassInfo* string_class = nullptr;
    kvm::ClassInfo* char_array = nullptr;
    std::uintptr_t s_value = 0, s_offset = 0, s_count = 0;
    std::uintptr_t b_value = 0, b_count = 0, b_shared = 0;
};

Layout g_layout;

constexpr auto Offset = field_offset;

// Looked up before the natives pop their arguments (loading a class may
// collect; the arguments are roots while on the stack).
const Layout* Fields() {
    // The test against 0 keeps the empty initial layout from being taken for a filled one.
    if (g_layout.vm == kvm::vm_serial() && g_layout.vm != 0) return &g_layout;
    // Filled in a local and copied to g_layout only when every lookup has succeeded, so a partly
    // filled layout is never cached.
    Layout l;
    l.string_class = kvm::vm_class_get("java/lang/String");
    kvm::ClassInfo* buffer = kvm::vm_class_get("java/lang/StringBuffer");
    l.char_array = kvm::vm_primitive_array_class_get('C');
    if (!l.string_class || !buffer || !l.char_array || !Offset(l.string_class, "value", "[C", l.s_value) ||
        !Offset(l.string_class, "offset", "I", l.s_offset) || !Offset(l.string_class, "count", "I", l.s_count) ||
        !Offset(buffer, "value", "[C", l.b_value) || !Offset(buffer, "count", "I", l.b_count) ||
        !Offset(buffer, "shared", "Z", l.b_shared)) {
        kvm::vm_fatal_error("String or StringBuffer without its fields");
        return nullptr;
    }
    l.vm = kvm::vm_serial();
    g_layout = l;
    return &g_layout;
}

// Field words of a (rooted or just popped) object.
std::uint32_t Load(Ref object, std::uintptr_t offset) {
    // Also used for references, which are 32-bit words here: the result of loading a value field
    // is passed on as a Ref.
    std::uint32_t v;
    std::memcpy(&v, kvm::vm_object_address(object) + offset, 4);
    return v;
}
std::int32_t LoadInt(Ref object, std::uintptr_t offset) { return static_cast<std::int32_t>(Load(object, offset)); }
void Store(Ref object, std::uintptr_t offset, std::uint32_t v) {
    std::memcpy(kvm::vm_object_address(object) + offset, &v, 4);
}

std::uint16_t CharAt(Ref array, std::int64_t index) {
    std::uint16_t c;
    // Characters are two bytes wide, so index 3 is read from byte 6; the 64-bit index keeps the
    // doubling from overflowing.
    std::memcpy(&c, kvm::vm_array_elements(array) + 2 * index, 2);
    return c;
}

// ---- String ----

void StringCharAt(kvm::NativeCall&) {
    const Layout* l = Fields();
    if (!l) return;
    // Arguments come off the stack in reverse order, the last one first and the receiver at the
    // end.
    const std::int32_t index = kvm::vm_pop_int();
    const Ref self = kvm::vm_pop_ref();
    // The limit is the String's count, not the array's length, since the array may hold more. With
    // offset 2 and count 3, index 1 reads element 3 and index 3 is refused.
    if (index < 0 || index >= LoadInt(self, l->s_count)) {
        kvm::vm_push_int(0);
        return kvm::vm_raise_exception("java/lang/StringIndexOutOfBoundsException");
    }
    kvm::vm_push_int(CharAt(Load(self, l->s_value), static_cast<std::int64_t>(LoadInt(self, l->s_offset)) + index));
}

// The answer counts from the String's first character, not from the start of the array. A negative
// `from` searches from 0, and an empty String gives -1. Characters are widened without a sign, so
// a `ch` outside 0 to 65535 matches nothing.
std::int32_t IndexOf(const Layout& l, Ref self, std::int32_t ch, std::int32_t from) {
    const std::int32_t count = LoadInt(self, l.s_count);
    if (from < 0) from = 0;
    if (from >= count) return -1;
    const std::uint8_t* chars = kvm::vm_array_elements(Load(self, l.s_value)) + 2 * LoadInt(self, l.s_offset);
    for (std::int32_t i = from; i < count; ++i) {
        std::uint16_t c;
        std::memcpy(&c, chars + 2 * i, 2);
        if (static_cast<std::int32_t>(c) == ch) return i;
    }
    return -1;
}

void StringIndexOf(kvm::NativeCall&) {
    const Layout* l = Fields();
    if (!l) return;
    const std::int32_t ch = kvm::vm_pop_int();
    const Ref self = kvm::vm_pop_ref();
    kvm::vm_push_int(IndexOf(*l, self, ch, 0));
}

void StringIndexOfFrom(kvm::NativeCall&) {
    const Layout* l = Fields();
    if (!l) return;
    const std::int32_t from = kvm::vm_pop_int();
    const std::int32_t ch = kvm::vm_pop_int();
    const Ref self = kvm::vm_pop_ref();
    kvm::vm_push_int(IndexOf(*l, self, ch, from));
}

void StringEquals(kvm::NativeCall&) {
    const Layout* l = Fields();
    if (!l) return;
    const Ref other = kvm::vm_pop_ref();
    const Ref self = kvm::vm_pop_ref();
    if (other == self) return kvm::vm_push_int(1);
    // String is final, so comparing the class pointers is a complete type test; it must come
    // before other's fields are read with String's offsets.
    if (!other || kvm::vm_object_class(other) != l->string_class) return kvm::vm_push_int(0);
    const std::int32_t count = LoadInt(self, l->s_count);
    if (LoadInt(other, l->s_count) != count) return kvm::vm_push_int(0);
    const std::uint8_t* a = kvm::vm_array_elements(Load(self, l->s_value)) + 2 * LoadInt(self, l->s_offset);
    const std::uint8_t* b = kvm::vm_array_elements(Load(other, l->s_value)) + 2 * LoadInt(other, l->s_offset);
    kvm::vm_push_int(std::memcmp(a, b, 2 * static_cast<std::size_t>(count)) == 0 ? 1 : 0);
}

// ---- StringBuffer ----

// Room for `more` characters behind the buffer's: when its array is too
// small, a new one of the new count or, when larger, twice the length, the
// characters copied and `shared` cleared. False with the VM's error raised
// when the array cannot be made. `self` must be rooted.
bool Reserve(const Layout& l, Ref self, std::int64_t more) {
    // Growth example: count 10 and length 16 with 10 more need 20, so the new array gets max(20,
    // 32) = 32; with 40 more it gets 50. Sums are 64-bit, so the limit is tested before the size
    // is narrowed.
    const std::int32_t count = LoadInt(self, l.b_count);
    const std::int64_t length = kvm::vm_array_length(Load(self, l.b_value));
    const std::int64_t needed = count + more;
    if (needed <= length) return true;
    const std::int64_t capacity = std::max(needed, 2 * length);
    if (capacity > INT32_MAX) {
        kvm::vm_raise_exception("java/lang/OutOfMemoryError");
        return false;
    }
    const Ref larger = kvm::vm_array_new(l.char_array, static_cast<std::int32_t>(capacity));
    if (!larger) return false;
    // The old array is loaded again through the rooted `self`, because the allocation above may
    // have collected.
    std::memcpy(kvm::vm_array_elements(larger), kvm::vm_array_elements(Load(self, l.b_value)),
                2 * static_cast<std::size_t>(count));
    // Strings made earlier keep the old array; the new one belongs to this buffer alone, which is
    // why `shared` can be cleared.
    Store(self, l.b_value, larger);
    Store(self, l.b_shared, 0);
    return true;
}

void BufferAppendString(kvm::NativeCall&) {
    const Layout* l = Fields();
    if (!l) return;
    Ref str = kvm::vm_pop_ref();
    Ref self = kvm::vm_pop_ref();
    // Once popped, the references are no longer roots, and both the "null" String and a larger
    // array may be allocated below. Each way out after this must restore the root count.
    const std::size_t roots = kvm::vm_temp_root_count();
    kvm::vm_temp_root_reserve(2);
    kvm::vm_temp_root_push(&self);
    kvm::vm_temp_root_push(&str);
    // Java appends the text "null" for a null reference. `str` is already registered by address,
    // so the new String is rooted as soon as it is assigned.
    if (!str) {
        str = kvm::vm_string_new("null", 4);
        if (!str) {
            kvm::vm_temp_root_restore(roots);
            return kvm::vm_push_ref(0);
        }
    }
    const std::int32_t more = LoadInt(str, l->s_count);
    // On failure the exception is already raised and count is unchanged; `self` is still pushed as
    // the result.
    if (Reserve(*l, self, more)) {
        const std::int32_t count = LoadInt(self, l->b_count);
        // Both arrays are loaded after Reserve, which may have replaced the buffer's. A String
        // sharing this array ends at or before count, so source and destination do not overlap.
        std::memcpy(kvm::vm_array_elements(Load(self, l->b_value)) + 2 * static_cast<std::size_t>(count),
                    kvm::vm_array_elements(Load(str, l->s_value)) + 2 * static_cast<std::size_t>(LoadInt(str, l->s_offset)),
                    2 * static_cast<std::size_t>(more));
        Store(self, l->b_count, static_cast<std::uint32_t>(count + more));
    }
    kvm::vm_temp_root_restore(roots);
    kvm::vm_push_ref(self);
}

void BufferAppendInt(kvm::NativeCall&) {
    const Layout* l = Fields();
    if (!l) return;
    const std::int32_t value = kvm::vm_pop_int();
    Ref self = kvm::vm_pop_ref();
    // The longest text, -2147483648, takes 11 characters and a terminator, so 16 bytes are enough.
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
    const std::size_t roots = kvm::vm_temp_root_count();
    kvm::vm_temp_root_reserve(1);
    kvm::vm_temp_root_push(&self);
    if (Reserve(*l, self, n)) {
        const std::int32_t count = LoadInt(self, l->b_count);
        std::uint8_t* to = kvm::vm_array_elements(Load(self, l->b_value)) + 2 * static_cast<std::size_t>(count);
        for (int i = 0; i < n; ++i) {
            // Each ASCII byte becomes a 16-bit character: -42 gives n = 3 and stores 0x002D,
            // 0x0034, 0x0032.
            const auto c = static_cast<std::uint16_t>(static_cast<unsigned char>(text[i]));
            std::memcpy(to + 2 * i, &c, 2);
        }
        Store(self, l->b_count, static_cast<std::uint32_t>(count + n));
    }
    kvm::vm_temp_root_restore(roots);
    kvm::vm_push_ref(self);
}

void BufferToString(kvm::NativeCall&) {
    const Layout* l = Fields();
    if (!l) return;
    Ref self = kvm::vm_pop_ref();
    const std::size_t roots = kvm::vm_temp_root_count();
    kvm::vm_temp_root_reserve(1);
    kvm::vm_temp_root_push(&self);
    // No constructor runs; the fields are stored directly below. This is the only allocation after
    // the pop, so the root can be dropped right after it.
    const Ref s = kvm::vm_object_new(l->string_class);
    kvm::vm_temp_root_restore(roots);
    if (!s) return kvm::vm_push_ref(0);
    // Set only once the String exists, so a failed allocation leaves the buffer unshared. For
    // "abc" in an array of 16, the String gets that same array with offset 0 and count 3.
    Store(self, l->b_shared, 1);
    Store(s, l->s_value, Load(self, l->b_value));
    Store(s, l->s_offset, 0);
    Store(s, l->s_count, Load(self, l->b_count));
    kvm::vm_push_ref(s);
}

// Overloads are told apart by signature, and each function must pop exactly the arguments its
// signature lists, plus the receiver.
const kvm::NativeMethod kString[] = {
    {"charAt", "(I)C", StringCharAt},
    {"indexOf", "(I)I", StringIndexOf},
    {"indexOf", "(II)I", StringIndexOfFrom},
    {"equals", "(Ljava/lang/Object;)Z", StringEquals},
};
const kvm::NativeMethod kStringBuffer[] = {
    {"append", "(Ljava/lang/String;)Ljava/lang/StringBuffer;", BufferAppendString},
    {"append", "(I)Ljava/lang/StringBuffer;", BufferAppendInt},
    {"toString", "()Ljava/lang/String;", BufferToString},
};

}  // namespace

// The header's extern declaration gives these const tables external linkage; the entry count
// follows the array, so a new row needs no other change here.
const kvm::NativeTable kStringNatives = {"java/lang/String", kString, sizeof kString / sizeof kString[0]};
const kvm::NativeTable kStringBufferNatives = {"java/lang/StringBuffer", kStringBuffer,
                                               sizeof kStringBuffer / sizeof kStringBuffer[0]};

}  // namespace eldric_api
