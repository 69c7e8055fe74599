/*
 * Parses a Java class file from a byte span into a ClassFile and refuses it at the first rule it
 * breaks. Data flows one way: a cursor moves through the bytes once, from header to constant pool,
 * class info, fields, methods and class attributes, and each stage relies on what the earlier ones
 * checked. The constant pool is stored first and cross-checked in a second pass, since its entries
 * may refer forward. Names, code and stack maps are views into the input, not copies, so the
 * caller must keep the bytes alive as long as the result is used.
 */
#include "classfile.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "descriptors.h"

namespace kvm {

// For a Utf8 entry a_ holds the offset in the class file and b_ the length. Any other tag gives an
// empty view, which a zero-length constant gives too, so callers that must know the difference
// test the tag as well.
std::string_view ConstantPool::utf8(std::uint16_t i) const {
    if (tag(i) != kCpUtf8) return {};
    return std::string_view(reinterpret_cast<const char*>(bytes_) + a_[i], b_[i]);
}

// Holds the read position and the helpers that keep it within the bytes. Each method returns false
// on failure and leaves the reason in error_.
class ClassReader {
public:
    ClassReader(std::span<const std::uint8_t> bytes, ClassFile& out, std::string& error)
        : bytes_(bytes), out_(out), error_(error) {}

    bool Read() {
        // The order matters: the version decides which constants are allowed, the names are used
        // only after the pool is checked, and the class flags tell fields and methods whether they
        // belong to an interface. The chain stops at the first failure.
        if (!ReadHeader() || !ReadConstantPool() || !CheckConstantPool() || !ReadClassInfo() || !ReadFields() ||
            !ReadMethods() || !SkipAttributes(nullptr))
            return false;
        if (at_ != bytes_.size()) return Fail("extra bytes after the class file's end");
        return true;
    }

private:
    // Keeps the first message, which is the most exact. When U2 runs out of bytes inside ReadCode,
    // "truncated class file" stays and the later "bad Code attribute" is dropped. It returns false
    // so callers can return its result directly.
    bool Fail(const std::string& why) {
        if (error_.empty()) error_ = why;
        return false;
    }
    // Compares with what is left instead of adding to at_, so a huge length cannot overflow the
    // sum. With 10 bytes and at_ at 8, asking for 4 compares 4 with 2 and fails. This needs at_
    // never to pass the end.
    bool Has(std::size_t n) const { return n <= bytes_.size() - at_; }
    bool U1(std::uint8_t& v) {
        if (!Has(1)) return Fail("truncated class file");
        v = bytes_[at_++];
        return true;
    }
    // Class files store the high byte first: 0x01 0x2C reads as 300. On failure neither the value
    // nor the position changes.
    bool U2(std::uint16_t& v) {
        if (!Has(2)) return Fail("truncated class file");
        v = static_cast<std::uint16_t>((bytes_[at_] << 8) | bytes_[at_ + 1]);
        at_ += 2;
        return true;
    }
    bool U4(std::uint32_t& v) {
        if (!Has(4)) return Fail("truncated class file");
        // Each byte is widened to unsigned before the shift; as a signed int, a top byte of 0x80
        // or more would be shifted into the sign bit.
        v = (static_cast<std::uint32_t>(bytes_[at_]) << 24) | (static_cast<std::uint32_t>(bytes_[at_ + 1]) << 16) |
            (static_cast<std::uint32_t>(bytes_[at_ + 2]) << 8) | bytes_[at_ + 3];
        at_ += 4;
        return true;
    }
    ConstantPool& cp() { return out_.cp; }

    bool ReadHeader() {
        std::uint32_t magic = 0;
        if (!U4(magic)) return false;
        if (magic != 0xCAFEBABE) return Fail("not a class file (bad magic)");
        // The minor number comes before the major one in the file.
        if (!U2(out_.minor) || !U2(out_.major)) return false;
        // Accepts 45 to 50 with any minor number, and 51 only as 51.0.
        if (out_.major < 45 || out_.major > 51 || (out_.major == 51 && out_.minor != 0))
            return Fail("unsupported class file version " + std::to_string(out_.major) + "." +
                        std::to_string(out_.minor));
        return true;
    }

    // First pass: records each entry's tag and raw numbers without following references, because
    // an entry may point to one further on. Only what can be judged alone is checked here.
    bool ReadConstantPool() {
        std::uint16_t count = 0;
        if (!U2(count)) return false;
        // The count is one more than the highest index, so 1 means an empty pool and 0 cannot
        // occur in a valid file.
        if (count == 0) return Fail("constant pool count 0");
        ConstantPool& pool = cp();
        pool.bytes_ = bytes_.data();
        // Index 0 and the second index of each long or double keep kCpUnused, so a reference to
        // one of them fails the tag checks later.
        pool.tags_.assign(count, kCpUnused);
        pool.a_.assign(count, 0);
        pool.b_.assign(count, 0);
        for (std::uint32_t i = 1; i < count; ++i) {
            std::uint8_t tag = 0;
            if (!U1(tag)) return false;
            pool.tags_[i] = tag;
            std::uint16_t x = 0, y = 0;
            std::uint32_t w = 0, z = 0;
            std::uint8_t kind = 0;
            switch (tag) {
            case kCpUtf8: {
                if (!U2(x)) return false;
                if (!Has(x)) return Fail("truncated Utf8 constant");
                // Checked while the bytes are at hand, so the views handed out by utf8() hold
                // valid text from here on.
                if (!valid_modified_utf8(bytes_.data() + at_, x))
                    return Fail("malformed Utf8 constant at index " + std::to_string(i));
                pool.a_[i] = static_cast<std::uint32_t>(at_);
                pool.b_[i] = x;
                at_ += x;
                break;
            }
            case kCpInteger:
            case kCpFloat:
                if (!U4(w)) return false;
                pool.a_[i] = w;
                break;
            case kCpLong:
            case kCpDouble:
                if (!U4(w) || !U4(z)) return false;
                // A long or double takes two indices. With a count of 5 the last index is 4: one
                // starting at 3 fits, one starting at 4 does not.
                if (i + 1 >= count) return Fail("long constant at the constant pool's last index");
                // The high word goes to a_ and the low word to b_.
                pool.a_[i] = w;
                pool.b_[i] = z;
                ++i;  // the next index is unusable
                break;
            case kCpClass:
            case kCpString:
            case kCpMethodType:
                if (tag == kCpMethodType && out_.major < 51) return Fail("method type constant before version 51");
                if (!U2(x)) return false;
                pool.a_[i] = x;
                break;
            case kCpFieldref:
            case kCpMethodref:
            case kCpInterfaceMethodref:
            case kCpNameAndType:
            case kCpInvokeDynamic:
                if (tag == kCpInvokeDynamic && out_.major < 51) return Fail("invokedynamic constant before version 51");
                if (!U2(x) || !U2(y)) return false;
                pool.a_[i] = x;
                pool.b_[i] = y;
                break;
            case kCpMethodHandle:
                if (out_.major < 51) return Fail("method handle constant before version 51");
                // The kind comes first in the file but is stored second, so that first(i) is the
                // reference, as for the other entries that point into the pool.
                if (!U1(kind) || !U2(x)) return false;
                if (kind < 1 || kind > 9) return Fail("bad method handle kind");
                pool.a_[i] = x;
                pool.b_[i] = kind;
                break;
            default:
                // An unknown tag has an unknown length, so the entries after it could not be
                // found.
                return Fail("unknown constant pool tag " + std::to_string(tag) + " at index " + std::to_string(i));
            }
        }
        return true;
    }

    // Second pass: follows the references now that every tag is known. After it, the later stages
    // can use class names and member references without checking their parts again.
    bool CheckConstantPool() {
        const ConstantPool& pool = cp();
        for (std::uint16_t i = 1; i < pool.count(); ++i) {
            const std::string where = " at constant pool index " + std::to_string(i);
            switch (pool.tag(i)) {
            case kCpClass:
                // Array names starting with '[' may pass here, since code can refer to array
                // classes. ReadClassInfo refuses them where a plain class is needed.
                if (!pool.is(pool.first(i), kCpUtf8) || !valid_class_name(pool.utf8(pool.first(i))))
                    return Fail("bad class name" + where);
                break;
            case kCpString:
                if (!pool.is(pool.first(i), kCpUtf8)) return Fail("bad string constant" + where);
                break;
            case kCpNameAndType:
                if (!pool.is(pool.first(i), kCpUtf8) || !pool.is(pool.second(i), kCpUtf8))
                    return Fail("bad name and type" + where);
                break;
            case kCpFieldref:
            case kCpMethodref:
            case kCpInterfaceMethodref: {
                if (!pool.is(pool.first(i), kCpClass) || !pool.is(pool.second(i), kCpNameAndType))
                    return Fail("bad member reference" + where);
                const std::string_view name = pool.ref_name(i);
                const std::string_view descriptor = pool.ref_descriptor(i);
                if (pool.tag(i) == kCpFieldref) {
                    if (!valid_member_name(name, false) || !valid_field_descriptor(descriptor))
                        return Fail("bad field reference" + where);
                } else {
                    MethodShape shape;
                    // A class initialiser is never the target of a reference, and a constructor
                    // must return void: "<init>" with "()V" passes and with "()I" fails.
                    if (!valid_member_name(name, true) || name == "<clinit>" ||
                        !parse_method_descriptor(descriptor, shape) || (name == "<init>" && shape.ret != "V"))
                        return Fail("bad method reference" + where);
                }
                break;
            }
            case kCpMethodType: {
                MethodShape shape;
                if (!pool.is(pool.first(i), kCpUtf8) || !parse_method_descriptor(pool.utf8(pool.first(i)), shape))
                    return Fail("bad method type" + where);
                break;
            }
            case kCpMethodHandle: {
                const std::uint8_t t = pool.tag(pool.first(i));
                if (t != kCpFieldref && t != kCpMethodref && t != kCpInterfaceMethodref)
                    return Fail("bad method handle" + where);
                break;
            }
            case kCpInvokeDynamic:
                // Only the second number is a pool index. The first counts into the class's
                // bootstrap methods, which are not part of the pool.
                if (!pool.is(pool.second(i), kCpNameAndType)) return Fail("bad invokedynamic constant" + where);
                break;
            default:
                // Numbers, Utf8 text and unused indices refer to nothing.
                break;
            }
        }
        return true;
    }

    bool ReadClassInfo() {
        std::uint16_t count = 0;
        if (!U2(out_.flags) || !U2(out_.this_class) || !U2(out_.super_class) || !U2(count)) return false;
        const ConstantPool& pool = cp();
        // The tag is tested first, so the name is taken only from a real class entry.
        if (!pool.is(out_.this_class, kCpClass) || out_.name()[0] == '[') return Fail("bad this_class");
        // Index 0 means no superclass, which only java/lang/Object may have.
        if (out_.super_class == 0) {
            if (out_.name() != "java/lang/Object") return Fail("a class without superclass");
        } else if (!pool.is(out_.super_class, kCpClass) || out_.super_name()[0] == '[') {
            return Fail("bad super_class");
        }
        if (out_.flags & kAccInterface) {
            // From version 50 on, an interface must carry the abstract flag itself. For older
            // files it is added below, so 0x0200 becomes 0x0600 and later code can rely on it in
            // either case.
            if (out_.major >= 50 && !(out_.flags & kAccAbstract)) return Fail("an interface not abstract");
            if (out_.flags & (kAccFinal | kAccEnum)) return Fail("bad interface flags");
            out_.flags |= kAccAbstract;
        } else if ((out_.flags & kAccAnnotation) || ((out_.flags & kAccFinal) && (out_.flags & kAccAbstract))) {
            // Reached by classes that are not interfaces: an annotation has to be an interface,
            // and a class cannot be both final and abstract.
            return Fail("bad class flags");
        }
        for (std::uint16_t i = 0; i < count; ++i) {
            std::uint16_t index = 0;
            if (!U2(index)) return false;
            if (!pool.is(index, kCpClass) || pool.class_name(index)[0] == '[') return Fail("bad interface index");
            out_.interfaces.push_back(index);
        }
        return true;
    }

    // Counts how many of the three access flags are set. Callers refuse more than one; none means
    // package access.
    static int AccessCount(std::uint16_t flags) {
        return ((flags & kAccPublic) != 0) + ((flags & kAccPrivate) != 0) + ((flags & kAccProtected) != 0);
    }

    bool ReadFields() {
        std::uint16_t count = 0;
        if (!U2(count)) return false;
        const ConstantPool& pool = cp();
        // Keyed by name and descriptor together, so two fields may share a name if their types
        // differ. The views point into the class file's bytes and stay valid when the definitions
        // are copied or moved.
        std::set<std::pair<std::string_view, std::string_view>> seen;
        const bool interface = out_.flags & kAccInterface;
        for (std::uint16_t i = 0; i < count; ++i) {
            FieldDef f;
            std::uint16_t attributes = 0;
            if (!U2(f.flags) || !U2(f.name) || !U2(f.descriptor) || !U2(attributes)) return false;
            // Taken before the tags are checked, which does no harm: utf8() gives an empty view
            // for a wrong tag, and the next two lines refuse the field.
            const std::string_view name = pool.utf8(f.name);
            const std::string_view descriptor = pool.utf8(f.descriptor);
            if (!pool.is(f.name, kCpUtf8) || !valid_member_name(name, false)) return Fail("bad field name");
            if (!pool.is(f.descriptor, kCpUtf8) || !valid_field_descriptor(descriptor))
                return Fail("bad field descriptor");
            if (AccessCount(f.flags) > 1 || ((f.flags & kAccFinal) && (f.flags & kAccVolatile)))
                return Fail("bad flags of field " + std::string(name));
            if (interface && (f.flags & (kAccPublic | kAccStatic | kAccFinal)) != (kAccPublic | kAccStatic | kAccFinal))
                return Fail("interface field " + std::string(name) + " not public static final");
            if (!seen.emplace(name, descriptor).second) return Fail("duplicate field " + std::string(name));
            for (std::uint16_t a = 0; a < attributes; ++a) {
                std::string_view attribute;
                std::uint32_t length = 0;
                if (!AttributeHeader(attribute, length)) return false;
                if (attribute == "ConstantValue") {
                    std::uint16_t index = 0;
                    // The contents are a single pool index, hence the length of 2. A
                    // constant_value of 0 means none, as index 0 is never a constant.
                    if (length != 2 || f.constant_value != 0 || !U2(index)) return Fail("bad ConstantValue attribute");
                    if (!ConstantMatches(index, descriptor))
                        return Fail("ConstantValue of the wrong type for field " + std::string(name));
                    // For an instance field the attribute is checked but not kept.
                    if (f.flags & kAccStatic) f.constant_value = index;
                } else {
                    at_ += length;
                }
            }
            out_.fields.push_back(f);
        }
        return true;
    }

    // The small integer types, char and boolean share the Integer constant. Among reference types
    // only String can have a constant, so "[I" matches nothing. The descriptor must already be
    // valid, as its first character is read without a check.
    bool ConstantMatches(std::uint16_t index, std::string_view descriptor) const {
        const ConstantPool& pool = cp_const();
        switch (descriptor[0]) {
        case 'I':
        case 'S':
        case 'C':
        case 'B':
        case 'Z':
            return pool.is(index, kCpInteger);
        case 'J':
            return pool.is(index, kCpLong);
        case 'F':
            return pool.is(index, kCpFloat);
        case 'D':
            return pool.is(index, kCpDouble);
        default:
            return descriptor == "Ljava/lang/String;" && pool.is(index, kCpString);
        }
    }
    const ConstantPool& cp_const() const { return out_.cp; }

    // Reads the six-byte header and leaves the position at the contents, which are known to lie
    // within the file. The caller must then move on by exactly the given length, or the next
    // header is read from the wrong place.
    bool AttributeHeader(std::string_view& name, std::uint32_t& length) {
        std::uint16_t index = 0;
        if (!U2(index) || !U4(length)) return false;
        if (!cp().is(index, kCpUtf8)) return Fail("attribute name not a Utf8 constant");
        if (!Has(length)) return Fail("attribute runs past the class file's end");
        name = cp().utf8(index);
        return true;
    }

    bool ReadMethods() {
        std::uint16_t count = 0;
        if (!U2(count)) return false;
        const ConstantPool& pool = cp();
        std::set<std::pair<std::string_view, std::string_view>> seen;
        const bool interface = out_.flags & kAccInterface;
        for (std::uint16_t i = 0; i < count; ++i) {
            MethodDef m;
            std::uint16_t attributes = 0;
            if (!U2(m.flags) || !U2(m.name) || !U2(m.descriptor) || !U2(attributes)) return false;
            const std::string_view name = pool.utf8(m.name);
            const std::string_view descriptor = pool.utf8(m.descriptor);
            MethodShape shape;
            if (!pool.is(m.name, kCpUtf8) || !valid_member_name(name, true)) return Fail("bad method name");
            if (!pool.is(m.descriptor, kCpUtf8) || !parse_method_descriptor(descriptor, shape))
                return Fail("bad descriptor of method " + std::string(name));
            const std::string what = "method " + std::string(name) + std::string(descriptor);
            // A constructor returns void, is neither static nor abstract, and does not occur in an
            // interface.
            if (name == "<init>" && (shape.ret != "V" || (m.flags & (kAccStatic | kAccAbstract)) || interface))
                return Fail("bad " + what);
            const bool initializer = name == "<clinit>";
            if (initializer) {
                if (descriptor != "()V") return Fail("bad " + what);
                // Only the strict flag of a class initialiser is kept, and static is set whatever
                // the file says: 0x0009 becomes 0x0008. This comes before the flag checks, so they
                // see the cleaned value.
                m.flags = static_cast<std::uint16_t>((m.flags & kAccStrict) | kAccStatic);
            }
            if (AccessCount(m.flags) > 1) return Fail("bad flags of " + what);
            // An abstract method has no body and must be overridable, which each of these flags
            // contradicts.
            if ((m.flags & kAccAbstract) &&
                (m.flags & (kAccPrivate | kAccStatic | kAccFinal | kAccSynchronized | kAccNative | kAccStrict)))
                return Fail("bad flags of abstract " + what);
            // The class initialiser is the one interface method that may have a body.
            if (interface && !initializer && (m.flags & (kAccPublic | kAccAbstract)) != (kAccPublic | kAccAbstract))
                return Fail("interface " + what + " not public abstract");
            if (!seen.emplace(name, descriptor).second) return Fail("duplicate " + what);
            for (std::uint16_t a = 0; a < attributes; ++a) {
                std::string_view attribute;
                std::uint32_t length = 0;
                if (!AttributeHeader(attribute, length)) return false;
                if (attribute == "Code") {
                    if (m.has_code) return Fail("two Code attributes in " + what);
                    if (!ReadCode(m, length)) return false;
                } else {
                    at_ += length;
                }
            }
            const bool bodiless = m.flags & (kAccAbstract | kAccNative);
            // Equal values are the two wrong cases: true and true is an abstract or native method
            // with code, false and false an ordinary method without it.
            if (bodiless == m.has_code)
                return Fail(bodiless ? "code in abstract or native " + what : "no code in " + what);
            out_.methods.push_back(std::move(m));
        }
        return true;
    }

    bool ReadCode(MethodDef& m, std::uint32_t length) {
        const std::size_t end = at_ + length;
        std::uint32_t code_length = 0;
        // Twelve is the size of the fixed parts: stack 2, locals 2, code length 4, handler count 2
        // and attribute count 2.
        if (length < 12 || !U2(m.max_stack) || !U2(m.max_locals) || !U4(code_length))
            return Fail("bad Code attribute");
        // From here on, lengths are measured against the attribute's end and not the file's, since
        // U2 and Has only guard the latter.
        if (code_length > end - at_) return Fail("code runs past its attribute");
        m.has_code = true;
        m.code = bytes_.subspan(at_, code_length);
        at_ += code_length;
        std::uint16_t handlers = 0;
        if (end - at_ < 2 || !U2(handlers)) return Fail("bad Code attribute");
        // Each handler takes 8 bytes, so 3 of them need 24. Checking them all at once is why the
        // loop can ignore what U2 returns.
        if (static_cast<std::size_t>(handlers) * 8 > end - at_) return Fail("exception table runs past its attribute");
        for (std::uint16_t h = 0; h < handlers; ++h) {
            ExceptionEntry e{};
            U2(e.start_pc);
            U2(e.end_pc);
            U2(e.handler_pc);
            U2(e.catch_type);
            m.handlers.push_back(e);
        }
        std::uint16_t attributes = 0;
        if (end - at_ < 2 || !U2(attributes)) return Fail("bad Code attribute");
        bool have_stack_map = false, have_table = false;
        for (std::uint16_t a = 0; a < attributes; ++a) {
            std::string_view name;
            std::uint32_t size = 0;
            if (!AttributeHeader(name, size)) return false;
            if (size > end - at_) return Fail("code attribute runs past the Code attribute");
            const std::span<const std::uint8_t> contents = bytes_.subspan(at_, size);
            if (name == "StackMap") {
                if (have_stack_map) return Fail("two StackMap attributes");
                have_stack_map = true;
                // StackMapTable wins whichever comes first: it replaces a StackMap already noted,
                // and a StackMap found after it is left out.
                if (!have_table) {
                    m.map_kind = MapKind::kStackMap;
                    m.map = contents;
                }
            } else if (name == "StackMapTable" && out_.major >= 50) {
                // Below version 50 this attribute is skipped like an unknown one, so its contents
                // have no effect.
                if (have_table) return Fail("two StackMapTable attributes");
                have_table = true;
                m.map_kind = MapKind::kStackMapTable;
                m.map = contents;
            }
            at_ += size;
        }
        // The parts must fill the attribute exactly. The position only moves forward, so this also
        // refuses nested attributes that ran past the end.
        if (at_ != end) return Fail("Code attribute length does not match its contents");
        return true;
    }

    // Steps over the class's own attributes; AttributeHeader still checks each name and length.
    // The argument is not used.
    bool SkipAttributes(void*) {
        std::uint16_t count = 0;
        if (!U2(count)) return false;
        for (std::uint16_t i = 0; i < count; ++i) {
            std::string_view name;
            std::uint32_t length = 0;
            if (!AttributeHeader(name, length)) return false;
            at_ += length;
        }
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    ClassFile& out_;
    std::string& error_;
    // Never greater than the number of bytes: it moves only after Has has confirmed the distance.
    std::size_t at_ = 0;
};

// Clears the result and the message first, so nothing from an earlier class remains. On failure
// the result may be partly filled and should not be used; on success the message is empty.
bool read_class_file(std::span<const std::uint8_t> bytes, ClassFile& out, std::string& error) {
    out = ClassFile();
    error.clear();
    ClassReader reader(bytes, out, error);
    return reader.Read();
}

}  // namespace kvm
