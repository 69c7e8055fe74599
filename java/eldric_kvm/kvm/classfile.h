// The class file reader: versions 45.0 to 51.0. Every count, index, length
// and offset is checked against the bytes; attributes other than Code,
// ConstantValue, StackMap and StackMapTable are skipped. The result points
// into the bytes, which must outlive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kvm {

enum CpTag : std::uint8_t {
    kCpUnused = 0,  // index 0 and the second index of a long or double
    kCpUtf8 = 1,
    kCpInteger = 3,
    kCpFloat = 4,
    kCpLong = 5,
    kCpDouble = 6,
    kCpClass = 7,
    kCpString = 8,
    kCpFieldref = 9,
    kCpMethodref = 10,
    kCpInterfaceMethodref = 11,
    kCpNameAndType = 12,
    kCpMethodHandle = 15,
    kCpMethodType = 16,
    kCpInvokeDynamic = 18,
};

enum AccessFlag : std::uint16_t {
    kAccPublic = 0x0001,
    kAccPrivate = 0x0002,
    kAccProtected = 0x0004,
    kAccStatic = 0x0008,
    kAccFinal = 0x0010,
    kAccSuper = 0x0020,  // classes
    kAccSynchronized = 0x0020,  // methods
    kAccVolatile = 0x0040,
    kAccBridge = 0x0040,
    kAccTransient = 0x0080,
    kAccVarargs = 0x0080,
    kAccNative = 0x0100,
    kAccInterface = 0x0200,
    kAccAbstract = 0x0400,
    kAccStrict = 0x0800,
    kAccSynthetic = 0x1000,
    kAccAnnotation = 0x2000,
    kAccEnum = 0x4000,
};

class ConstantPool {
public:
    std::uint16_t count() const { return static_cast<std::uint16_t>(tags_.size()); }
    std::uint8_t tag(std::uint16_t i) const { return i < tags_.size() ? tags_[i] : kCpUnused; }
    bool is(std::uint16_t i, std::uint8_t t) const { return tag(i) == t; }
    // Utf8: its modified UTF-8 bytes.
    std::string_view utf8(std::uint16_t i) const;
    // Class: the name's Utf8 text; String: the string's Utf8 text.
    std::string_view class_name(std::uint16_t i) const { return utf8(first(i)); }
    std::string_view string_text(std::uint16_t i) const { return utf8(first(i)); }
    std::int32_t integer(std::uint16_t i) const { return static_cast<std::int32_t>(a_[i]); }
    std::int64_t long_value(std::uint16_t i) const {
        return static_cast<std::int64_t>((static_cast<std::uint64_t>(a_[i]) << 32) | b_[i]);
    }
    // Field, method and interface method refs: the class index and the
    // name-and-type index; name-and-type: name and descriptor indexes.
    std::uint16_t first(std::uint16_t i) const { return static_cast<std::uint16_t>(a_[i]); }
    std::uint16_t second(std::uint16_t i) const { return static_cast<std::uint16_t>(b_[i]); }
    // The class name, member name and descriptor of a member ref.
    std::string_view ref_class(std::uint16_t i) const { return class_name(first(i)); }
    std::string_view ref_name(std::uint16_t i) const { return utf8(first(second(i))); }
    std::string_view ref_descriptor(std::uint16_t i) const { return utf8(second(second(i))); }

private:
    friend class ClassReader;
    const std::uint8_t* bytes_ = nullptr;
    std::vector<std::uint8_t> tags_;
    std::vector<std::uint32_t> a_;  // value, offset of Utf8 bytes, or first index
    std::vector<std::uint32_t> b_;  // low word, Utf8 length, or second index
};

struct ExceptionEntry {
    std::uint16_t start_pc, end_pc, handler_pc, catch_type;
};

enum class MapKind : std::uint8_t { kNone, kStackMap, kStackMapTable };

struct MethodDef {
    std::uint16_t flags = 0;
    std::uint16_t name = 0, descriptor = 0;
    bool has_code = false;
    std::uint16_t max_stack = 0, max_locals = 0;
    std::span<const std::uint8_t> code;
    std::vector<ExceptionEntry> handlers;
    MapKind map_kind = MapKind::kNone;
    std::span<const std::uint8_t> map;  // the attribute's contents
};

struct FieldDef {
    std::uint16_t flags = 0;
    std::uint16_t name = 0, descriptor = 0;
    std::uint16_t constant_value = 0;  // constant pool index, or 0
};

struct ClassFile {
    std::uint16_t minor = 0, major = 0;
    ConstantPool cp;
    std::uint16_t flags = 0;
    std::uint16_t this_class = 0, super_class = 0;
    std::vector<std::uint16_t> interfaces;
    std::vector<FieldDef> fields;
    std::vector<MethodDef> methods;

    std::string_view name() const { return cp.class_name(this_class); }
    std::string_view super_name() const { return super_class ? cp.class_name(super_class) : std::string_view(); }
};

// Reads the class file; false with the reason in `error`.
bool read_class_file(std::span<const std::uint8_t> bytes, ClassFile& out, std::string& error);

}  // namespace kvm
