/*
 * Checks class files before their code is run, in three steps that build on each other. The first
 * refuses floating point in constants and descriptors, the second walks the raw bytes of a method
 * and proves that instructions, operands, branches and handlers lie where they should. The third
 * follows the types of locals and operand stack through the code in one pass, comparing them with
 * the stack map frames at branch targets and handlers. It reads operands without testing their
 * bounds, so a method must have passed the structure check first. Failures come back as false with
 * a text in error.
 */
#include "verifier.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "descriptors.h"
#include "opcodes.h"
#include "vm_state.h"

namespace kvm {

namespace {

// Operands in class files are big-endian and need not be aligned, so they are put together byte by
// byte.
std::uint16_t U2(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
// The cast gives the sign: the bytes FF FD make 0xFFFD, which is -3, a branch three bytes back.
std::int16_t S2(const std::uint8_t* p) { return static_cast<std::int16_t>(U2(p)); }
std::int32_t S4(const std::uint8_t* p) {
    // Each byte is widened to unsigned before the shift, since shifting a byte of 0x80 or more by
    // 24 as an int would run into the sign bit.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
                                     (static_cast<std::uint32_t>(p[2]) << 8) | p[3]);
}

std::string At(std::uint32_t pc) { return " at pc " + std::to_string(pc); }

// A long takes two local slots, so the index after the operand has to exist as well.
bool IsLongLocalOp(std::uint8_t op) { return op == kLload || op == kLstore; }

bool IsLocalOp(std::uint8_t op) {
    return op == kIload || op == kLload || op == kAload || op == kIstore || op == kLstore || op == kAstore;
}

// The local index of the short forms (iload_0 and the like), or -1.
int ShortLocal(std::uint8_t op, bool& wide) {
    // The short forms lie in groups of four, one group for each type. The load at kIload0 + 6 is
    // in group 6 / 4 = 1, the longs, and names local 6 % 4 = 2, so it is lload_2 and covers locals
    // 2 and 3.
    wide = false;
    if (op >= kIload0 && op <= kAload3) {
        const int group = (op - kIload0) / 4;  // i, l, f, d, a
        wide = group == 1;
        return (op - kIload0) % 4;
    }
    if (op >= kIstore0 && op <= kAstore3) {
        const int group = (op - kIstore0) / 4;
        wide = group == 1;
        return (op - kIstore0) % 4;
    }
    return -1;
}

}  // namespace

// Looks at the constant pool first and at the declared members after it, and stops at the first
// hit with its description in error.
bool check_no_floating_point(const ClassFile& cf, std::string& error) {
    const ConstantPool& cp = cf.cp;
    // Entry 0 of a constant pool is not used, so the walk begins at 1.
    for (std::uint16_t i = 1; i < cp.count(); ++i) {
        const std::uint8_t t = cp.tag(i);
        std::string_view descriptor;
        if (t == kCpFloat || t == kCpDouble) {
            error = std::string(t == kCpFloat ? "a float" : "a double") + " constant at constant pool index " +
                    std::to_string(i) + " (no floating point)";
            return false;
        }
        // References to fields and methods carry their descriptor in a name-and-type entry, so
        // this one test covers what the code uses of other classes. For the other tags the
        // descriptor stays empty.
        if (t == kCpNameAndType) descriptor = cp.utf8(cp.second(i));
        if (t == kCpMethodType) descriptor = cp.utf8(cp.first(i));
        if (names_floating_point(descriptor)) {
            error = "the descriptor " + std::string(descriptor) + " names floating point";
            return false;
        }
    }
    // A member that the class declares but does not refer to has no name-and-type entry, so the
    // declarations need a look of their own.
    for (const FieldDef& f : cf.fields) {
        if (names_floating_point(cp.utf8(f.descriptor))) {
            error = "field " + std::string(cp.utf8(f.name)) + " is floating point";
            return false;
        }
    }
    for (const MethodDef& m : cf.methods) {
        if (names_floating_point(cp.utf8(m.descriptor))) {
            error = "method " + std::string(cp.utf8(m.name)) + std::string(cp.utf8(m.descriptor)) +
                    " takes or returns floating point";
            return false;
        }
    }
    return true;
}

// Walks the code once from pc 0, marking where instructions start and collecting the branches, and
// checks the operands of each instruction against the constant pool and max_locals. Branches and
// handlers come last, when all starts are known. What is proved here lets MethodChecker decode the
// same bytes without bounds checks.
bool check_method_structure(const ClassFile& cf, const MethodDef& m, std::string& error) {
    const ConstantPool& cp = cf.cp;
    const std::uint8_t* code = m.code.data();
    const std::uint32_t n = static_cast<std::uint32_t>(m.code.size());
    if (n == 0) {
        error = "code length 0";
        return false;
    }
    if (n >= 65536) {
        error = "code longer than 65535 bytes";
        return false;
    }
    MethodShape shape;
    parse_method_descriptor(cp.utf8(m.descriptor), shape);
    // The receiver of an instance method takes local 0 and counts as one slot more. An instance
    // method (IJ)V needs 1 + 1 + 2 = 4 locals, since the long takes two.
    const unsigned arg_slots = shape.arg_slots + ((m.flags & kAccStatic) ? 0 : 1);
    if (arg_slots > m.max_locals) {
        error = "max_locals " + std::to_string(m.max_locals) + " below the arguments' " + std::to_string(arg_slots);
        return false;
    }
    // One flag for each byte of code, 1 where an instruction begins. A target that is in range but
    // not flagged lies inside some instruction.
    std::vector<std::uint8_t> starts(n, 0);
    // Targets are kept in 64 bits, so that pc plus a 32-bit offset cannot wrap around and a
    // negative target is still seen as negative.
    std::vector<std::pair<std::uint32_t, std::int64_t>> branches;  // (from, target)
    const auto fail = [&](const std::string& why, std::uint32_t pc) {
        error = why + At(pc);
        return false;
    };
    const auto local = [&](std::uint32_t index, bool wide, std::uint32_t pc) {
        // For a long the second slot counts: with max_locals 4 a long may start at local 2, but
        // not at 3.
        if (index + (wide ? 1 : 0) >= m.max_locals)
            return fail("local " + std::to_string(index) + " past max_locals " + std::to_string(m.max_locals), pc);
        return true;
    };
    const auto constant = [&](std::uint16_t index, std::uint8_t tag, std::uint32_t pc) {
        // The tag is compared before the entry is read as a reference or class, so the lookups
        // after a successful call deal with an entry of the right kind.
        if (!cp.is(index, tag))
            return fail("constant pool index " + std::to_string(index) + " has the wrong tag for " +
                            std::string(kOps[code[pc]].name),
                        pc);
        return true;
    };
    std::uint32_t pc = 0;
    while (pc < n) {
        starts[pc] = 1;
        const std::uint8_t op = code[pc];
        const OpInfo& info = kOps[op];
        if (info.kind == OpKind::kFloating) return fail(std::string("floating point instruction ") + info.name, pc);
        if (info.kind == OpKind::kSubroutine) return fail(std::string("unsupported instruction ") + info.name, pc);
        if (info.kind == OpKind::kUnknown) return fail("unknown opcode " + std::to_string(op), pc);
        // The table gives the length of the fixed instructions; the two switches and wide work out
        // their own below. 64 bits hold the length of a switch even when its count is absurdly
        // large.
        std::uint64_t length = info.length;
        if (op == kTableswitch || op == kLookupswitch) {
            // The operands of a switch start at the next multiple of four, counted from the start
            // of the code. At pc 5 the sum gives 6 + (4 - 2) % 4 = 8, so two bytes of padding; at
            // pc 3 it gives 4 + (4 - 0) % 4 = 4, so none.
            const std::uint32_t base = pc + 1 + ((4 - (pc + 1) % 4) % 4);
            // The default offset and the word after it must be inside the code before either is
            // read.
            if (base + 8 > n) return fail("switch runs past the code", pc);
            const std::int64_t default_target = static_cast<std::int64_t>(pc) + S4(code + base);
            branches.emplace_back(pc, default_target);
            if (op == kTableswitch) {
                if (base + 12 > n) return fail("switch runs past the code", pc);
                const std::int32_t low = S4(code + base + 4);
                const std::int32_t high = S4(code + base + 8);
                if (low > high) return fail("tableswitch low above high", pc);
                // The subtraction is done in 64 bits, because the span from the lowest to the
                // highest int does not fit in 32. Low 1 and high 3 give 3 - 1 + 1 = 3 targets.
                const std::uint64_t count = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low + 1);
                length = base - pc + 12 + 4 * count;
                // This has to come before the loop: it bounds the count by the size of the code,
                // and with it the reads and the number of branches collected.
                if (pc + length > n) return fail("switch runs past the code", pc);
                for (std::uint64_t i = 0; i < count; ++i)
                    branches.emplace_back(pc, static_cast<std::int64_t>(pc) + S4(code + base + 12 + 4 * i));
            } else {
                const std::int32_t pairs = S4(code + base + 4);
                if (pairs < 0) return fail("lookupswitch with a negative count", pc);
                length = base - pc + 8 + 8 * static_cast<std::uint64_t>(pairs);
                if (pc + length > n) return fail("switch runs past the code", pc);
                for (std::int32_t i = 0; i < pairs; ++i) {
                    const std::uint8_t* pair = code + base + 8 + 8 * i;
                    // Each key must be greater than the one eight bytes before it, which rules out
                    // duplicates as well as wrong order.
                    if (i > 0 && S4(pair) <= S4(pair - 8)) return fail("lookupswitch keys not sorted", pc);
                    branches.emplace_back(pc, static_cast<std::int64_t>(pc) + S4(pair + 4));
                }
            }
        } else if (op == kWide) {
            if (pc + 1 >= n) return fail("wide runs past the code", pc);
            const std::uint8_t inner = code[pc + 1];
            // A wide iinc has a two-byte index and a two-byte constant after the two opcodes, 6
            // bytes in all. The wide loads and stores have only the index, which makes 4.
            if (inner == kIinc) {
                length = 6;
            } else if (IsLocalOp(inner)) {
                length = 4;
            } else {
                return fail(std::string("wide ") + kOps[inner].name, pc);
            }
            if (pc + length > n) return fail("instruction runs past the code", pc);
            if (!local(U2(code + pc + 2), IsLongLocalOp(inner), pc)) return false;
        }
        // From here on the operand bytes at p are known to exist, and the cases below read them
        // without another test.
        if (pc + length > n) return fail("instruction runs past the code", pc);
        const std::uint8_t* p = code + pc + 1;
        bool wide = false;
        // The short forms have no operand byte, so their local is checked here rather than in the
        // switch.
        const int short_local = ShortLocal(op, wide);
        if (short_local >= 0 && !local(static_cast<std::uint32_t>(short_local), wide, pc)) return false;
        switch (op) {
        case kLdc:
        case kLdcW: {
            const std::uint16_t index = op == kLdc ? p[0] : U2(p);
            const std::uint8_t tag = cp.tag(index);
            if (tag == kCpFloat) return fail("float constant", pc);
            // A class constant may be loaded only from class file version 49 on; Step relies on
            // this when it takes any tag but an integer or a string for a class.
            if (tag != kCpInteger && tag != kCpString && !(tag == kCpClass && cf.major >= 49))
                return fail("ldc of constant pool index " + std::to_string(index) + " (tag " + std::to_string(tag) +
                                ")",
                            pc);
            break;
        }
        case kLdc2W: {
            const std::uint16_t index = U2(p);
            if (cp.is(index, kCpDouble)) return fail("double constant", pc);
            if (!constant(index, kCpLong, pc)) return false;
            break;
        }
        case kIload:
        case kLload:
        case kAload:
        case kIstore:
        case kLstore:
        case kAstore:
            if (!local(p[0], IsLongLocalOp(op), pc)) return false;
            break;
        case kIinc:
            if (!local(p[0], false, pc)) return false;
            break;
        case kIfeq:
        case kIfne:
        case kIflt:
        case kIfge:
        case kIfgt:
        case kIfle:
        case kIfIcmpeq:
        case kIfIcmpne:
        case kIfIcmplt:
        case kIfIcmpge:
        case kIfIcmpgt:
        case kIfIcmple:
        case kIfAcmpeq:
        case kIfAcmpne:
        case kGoto:
        case kIfnull:
        case kIfnonnull:
            // Offsets count from the opcode of the branch itself, not from the instruction after
            // it.
            branches.emplace_back(pc, static_cast<std::int64_t>(pc) + S2(p));
            break;
        case kGotoW:
            branches.emplace_back(pc, static_cast<std::int64_t>(pc) + S4(p));
            break;
        case kGetstatic:
        case kPutstatic:
        case kGetfield:
        case kPutfield:
            if (!constant(U2(p), kCpFieldref, pc)) return false;
            break;
        case kInvokevirtual:
        case kInvokespecial:
        case kInvokestatic: {
            const std::uint16_t index = U2(p);
            if (!constant(index, kCpMethodref, pc)) return false;
            const std::string_view name = cp.ref_name(index);
            // Names that begin with '<' belong to initialisers. An <init> can be called by
            // invokespecial alone, and <clinit> by no instruction.
            if (name[0] == '<' && !(op == kInvokespecial && name == "<init>"))
                return fail(std::string(kOps[op].name) + " of " + std::string(name), pc);
            break;
        }
        case kInvokeinterface: {
            const std::uint16_t index = U2(p);
            if (!constant(index, kCpInterfaceMethodref, pc)) return false;
            if (cp.ref_name(index)[0] == '<') return fail("invokeinterface of an initialiser", pc);
            MethodShape called;
            parse_method_descriptor(cp.ref_descriptor(index), called);
            // The count operand repeats what the descriptor says, plus one for the receiver: for
            // (IJ)V it must be 1 + 2 + 1 = 4. The byte after it must be zero.
            if (p[2] != called.arg_slots + 1 || p[3] != 0) return fail("invokeinterface with a wrong count", pc);
            break;
        }
        case kNew:
            if (!constant(U2(p), kCpClass, pc)) return false;
            if (cp.class_name(U2(p))[0] == '[') return fail("new of an array class", pc);
            break;
        case kAnewarray: {
            if (!constant(U2(p), kCpClass, pc)) return false;
            const std::string_view name = cp.class_name(U2(p));
            // The position of the first character that is not '[' is the number of dimensions the
            // element type already has. The new array adds one, so the element must stay below the
            // limit.
            if (name.find_first_not_of('[') >= kMaxArrayDimensions) return fail("array of too many dimensions", pc);
            break;
        }
        case kCheckcast:
        case kInstanceof:
            if (!constant(U2(p), kCpClass, pc)) return false;
            break;
        case kMultianewarray: {
            if (!constant(U2(p), kCpClass, pc)) return false;
            const std::string_view name = cp.class_name(U2(p));
            const std::size_t dims = name.find_first_not_of('[');
            if (p[2] == 0 || p[2] > dims) return fail("multianewarray with bad dimensions", pc);
            break;
        }
        case kNewarray:
            // The array types of the class file format run from 4 to 11, and 6 and 7 are float and
            // double. Step uses the byte as an index and depends on this range.
            if (p[0] == 6 || p[0] == 7) return fail("floating point array", pc);
            if (p[0] < 4 || p[0] > 11) return fail("newarray of type " + std::to_string(p[0]), pc);
            break;
        default:
            break;
        }
        pc += static_cast<std::uint32_t>(length);
    }
    for (const auto& [from, target] : branches) {
        // The range is tested first, since the target is used as an index right after it.
        if (target < 0 || target >= n) return fail("branch past the code", from);
        if (!starts[static_cast<std::size_t>(target)])
            return fail("branch into the operands of an instruction (target " + std::to_string(target) + ")", from);
    }
    for (const ExceptionEntry& h : m.handlers) {
        const std::string range = "handler [" + std::to_string(h.start_pc) + ", " + std::to_string(h.end_pc) + ") -> " +
                                  std::to_string(h.handler_pc);
        // The range is half open, so end_pc may equal the code length, where no instruction starts
        // and starts has no element. Since start_pc is below end_pc, and that is at most n,
        // start_pc can be used as an index.
        if (h.start_pc >= h.end_pc || h.end_pc > n || !starts[h.start_pc] || (h.end_pc < n && !starts[h.end_pc])) {
            error = range + ": bad range";
            return false;
        }
        if (h.handler_pc >= n || !starts[h.handler_pc]) {
            error = range + ": the handler is not an instruction of the code";
            return false;
        }
        // A catch type of 0 catches everything and names no class.
        if (h.catch_type != 0 && !cp.is(h.catch_type, kCpClass)) {
            error = range + ": the catch type is not a class";
            return false;
        }
    }
    return true;
}

namespace {

// Verification types: the kind in the low three bits, the class name's
// number or the new instruction's offset above.
using VType = std::uint32_t;
enum VKind : std::uint32_t {
    kTop = 0,
    kInt = 1,
    kLong = 2,   // the first slot of a long
    kLong2 = 3,  // its second slot
    kNull = 4,
    kUninitThis = 5,
    kUninit = 6,  // from the new at the offset until its <init>
    kRef = 7,     // an initialised object of the named class or array type
};
// A type is one number, so equal types compare with ==. An uninitialised object made by the new at
// pc 10 is 6 | (10 << 3) = 86; from 86 Kind gives back 6 and Data 10.
constexpr VType Make(VKind kind, std::uint32_t data = 0) { return kind | (data << 3); }
constexpr VKind Kind(VType t) { return static_cast<VKind>(t & 7); }
constexpr std::uint32_t Data(VType t) { return t >> 3; }
// Includes objects whose <init> has not run yet. Use IsInitialisedReference where an instruction
// must not see those.
bool IsReference(VType t) {
    const VKind k = Kind(t);
    return k == kNull || k == kRef || k == kUninit || k == kUninitThis;
}
bool IsInitialisedReference(VType t) { return Kind(t) == kNull || Kind(t) == kRef; }

// The types before an instruction, by slot: a long takes two neighbouring elements, kLong and then
// kLong2, in locals and stack alike. In the checker's frames locals has max_locals elements, while
// stack grows and shrinks with its top at the back.
struct TypeFrame {
    std::vector<VType> locals;
    std::vector<VType> stack;
    // Tells whether a constructor's own object is still waiting for its <init>, judged by the
    // locals.
    bool ThisUninit() const { return std::find(locals.begin(), locals.end(), Make(kUninitThis)) != locals.end(); }
};

// Checks the types of one method and is then done with. Check first sets up the initial frame, the
// instruction starts and the frames of the map, in this order, and then runs Step over the code.
// Class names are turned into numbers that hold for this object only, so a VType means nothing to
// another checker.
class MethodChecker {
public:
    MethodChecker(VmState& vm, ClassInfo* c, const MethodInfo& m, std::string& error)
        : vm_(vm), c_(c), cp_(c->file.cp), m_(m), code_(m.code), n_(m.code_length), error_(error) {}

    bool Check() {
        // The order matters: ReadMap starts from the locals that InitialFrame lists and needs the
        // starts from ReadStarts to judge the offsets of its frames.
        if (!InitialFrame() || !ReadStarts() || !ReadMap() || !CheckCatchTypes()) return false;
        TypeFrame cur = initial_;
        // False after an instruction that does not go on to the next, such as goto, athrow or a
        // return. The state in cur then says nothing about the code that follows.
        bool live = true;
        for (std::uint32_t pc = 0; pc < n_; pc = next_[pc]) {
            pc_ = pc;
            const int at = frame_at_[pc];
            if (at >= 0) {
                // Code that falls into a frame has to fit it, and from there on the frame counts,
                // not what was worked out before. As each branch is compared with the frame at its
                // target too, one pass is enough even for loops.
                if (live && !Assignable(cur, frames_[at]))
                    return Fail("the stack map frame does not match the code falling into it");
                cur = frames_[at];
                live = true;
            } else if (!live) {
                // Only a frame can tell the types of code reached by a jump alone.
                return Fail("no stack map frame after an unconditional branch");
            }
            for (std::uint16_t h = 0; h < m_.handler_count; ++h) {
                // An instruction may throw before it has changed anything, so the handlers of its
                // range are compared with the state before Step.
                const ExceptionEntry& e = m_.handlers[h];
                if (pc >= e.start_pc && pc < e.end_pc && !CheckHandler(cur, e)) return false;
            }
            if (!Step(cur, live)) return false;
        }
        // The last instruction has to leave the method or jump.
        if (live) return Fail("the code falls off its end");
        return true;
    }

private:
    bool Fail(const std::string& why) {
        error_ = why + At(pc_);
        // When a superclass test fails because a class could not be loaded, the mismatch alone
        // would mislead, so the first such class is added to the text.
        if (!load_failure_.empty()) error_ += " (the class " + load_failure_ + " could not be loaded)";
        return false;
    }

    // ---- Names and classes ----
    std::uint32_t Name(std::string_view name) {
        // A name gets the same number each time, which is what makes equality of VTypes the same
        // as equality of class names. The number is the index into names_, so NameOf needs no
        // search.
        const auto it = ids_.find(std::string(name));
        if (it != ids_.end()) return it->second;
        const std::uint32_t id = static_cast<std::uint32_t>(names_.size());
        names_.emplace_back(name);
        ids_.emplace(std::string(name), id);
        return id;
    }
    VType RefOf(std::string_view class_name) { return Make(kRef, Name(class_name)); }
    const std::string& NameOf(VType t) const { return names_[Data(t)]; }
    // The class name of a reference field type: a/B for La/B;, [I for [I.
    static std::string_view ClassOfDescriptor(std::string_view d) {
        return d[0] == 'L' ? d.substr(1, d.size() - 2) : d;
    }
    ClassInfo* Load(std::string_view name) {
        // A class that cannot be loaded here only means that the types do not match. The VM's last
        // error is put back, so that the attempt leaves no trace in it, and the name goes into
        // load_failure_.
        const VmError saved = vm_.last_error;
        ClassInfo* k = vm_.load_class(name);
        if (!k && load_failure_.empty()) load_failure_ = std::string(name);
        vm_.last_error = saved;
        return k;
    }

    // Tells whether an a may stand where a b is wanted. The tests that need no class come first,
    // so equal names, Object and arrays of primitives are settled without loading anything.
    bool RefAssignable(std::string_view a, std::string_view b) {
        if (a == b || b == "java/lang/Object") return true;
        if (b[0] == '[') {
            if (a[0] != '[') return false;
            const std::string_view ca = a.substr(1), cb = b.substr(1);
            const bool ra = ca[0] == 'L' || ca[0] == '[', rb = cb[0] == 'L' || cb[0] == '[';
            if (ra && rb) return RefAssignable(ClassOfDescriptor(ca), ClassOfDescriptor(cb));
            return ca == cb;
        }
        ClassInfo* target = Load(b);
        if (!target) return false;
        if (target->is_interface()) return true;  // checked when the method is called
        // Apart from Object and the interfaces, dealt with above, no class takes an array.
        if (a[0] == '[') return false;
        ClassInfo* source = Load(a);
        return source && vm_.is_subclass(source, target);
    }

    // Anything fits kTop, which stands for a slot nobody may use. Otherwise only references are
    // flexible: null fits a class or array type, and an object before its <init> fits nothing but
    // its own type.
    bool Assignable(VType from, VType to) {
        if (from == to || Kind(to) == kTop) return true;
        if (Kind(to) != kRef) return false;
        if (Kind(from) == kNull) return true;
        if (Kind(from) != kRef) return false;
        return RefAssignable(NameOf(from), NameOf(to));
    }

    bool Assignable(const TypeFrame& from, const TypeFrame& to) {
        // The stacks must be equally deep, as nothing may be dropped or added at a join. The
        // locals need no such test, having max_locals elements in both.
        if (from.stack.size() != to.stack.size()) return false;
        for (std::size_t i = 0; i < from.locals.size(); ++i)
            if (!Assignable(from.locals[i], to.locals[i])) return false;
        for (std::size_t i = 0; i < from.stack.size(); ++i)
            if (!Assignable(from.stack[i], to.stack[i])) return false;
        // As kTop takes anything, the locals alone would let a frame forget that this is not
        // initialised yet. A frame that drops it is refused.
        return !from.ThisUninit() || to.ThisUninit();
    }

    // ---- The frames ----
    bool InitialFrame() {
        initial_.locals.assign(m_.max_locals, Make(kTop));
        std::size_t i = 0;
        if (!m_.is_static()) {
            // In a constructor local 0 is not usable as an object until another <init> has run on
            // it. Object has no superclass to call, so there this counts as initialised from the
            // start.
            const VType self = (m_.name == "<init>" && c_->name != "java/lang/Object") ? Make(kUninitThis)
                                                                                          : RefOf(c_->name);
            initial_.locals[i++] = self;
            entries_.push_back(self);
        }
        MethodShape shape;
        parse_method_descriptor(m_.descriptor, shape);
        for (std::string_view arg : shape.args) {
            const VType t = FieldType(arg);
            entries_.push_back(t);
            // No bounds test is needed for i, since check_method_structure has compared the
            // argument slots with max_locals. For an instance method (JI)V the locals become this,
            // kLong, kLong2, kInt, while entries_ holds this, kLong, kInt.
            initial_.locals[i++] = t;
            if (t == Make(kLong)) initial_.locals[i++] = Make(kLong2);
        }
        return true;
    }

    VType FieldType(std::string_view d) {
        switch (d[0]) {
        case 'J':
            return Make(kLong);
        case 'L':
        case '[':
            return RefOf(ClassOfDescriptor(d));
        // The checker knows no narrower type than int: boolean, byte, char and short are ints in
        // locals and on the stack.
        default:
            return Make(kInt);
        }
    }

    bool ReadStarts() {
        // The default n_ means the end of the code. After the walk, next_ leads from each
        // instruction to the following one and starts_ marks where they begin.
        next_.assign(n_, n_);
        frame_at_.assign(n_, -1);
        starts_.assign(n_, 0);
        for (std::uint32_t pc = 0; pc < n_;) {
            starts_[pc] = 1;
            const std::uint32_t length = Length(pc);
            next_[pc] = pc + length;
            pc += length;
        }
        return true;
    }

    std::uint32_t Length(std::uint32_t pc) const {
        // Must agree with the lengths of check_method_structure, or the two would see different
        // instructions in the same bytes.
        const std::uint8_t op = code_[pc];
        if (op == kWide) return code_[pc + 1] == kIinc ? 6 : 4;
        if (op == kTableswitch || op == kLookupswitch) {
            const std::uint32_t base = pc + 1 + ((4 - (pc + 1) % 4) % 4);
            if (op == kTableswitch) {
                // With low 1 and high 3 at pc 5 the operands start at 8, the count is 3 and the
                // length 3 + 12 + 12 = 27.
                const std::int64_t count = static_cast<std::int64_t>(S4(code_ + base + 8)) - S4(code_ + base + 4) + 1;
                return static_cast<std::uint32_t>(base - pc + 12 + 4 * count);
            }
            return static_cast<std::uint32_t>(base - pc + 8 + 8 * static_cast<std::uint32_t>(S4(code_ + base + 4)));
        }
        return kOps[op].length;
    }

    // The bytes of the map attribute.
    struct Reader {
        const std::uint8_t* p;
        std::size_t size;
        std::size_t at = 0;
        bool ok = true;
        std::uint8_t u1() {
            if (at + 1 > size) {
                ok = false;
                return 0;
            }
            return p[at++];
        }
        std::uint16_t u2() {
            if (at + 2 > size) {
                ok = false;
                at = size;
                return 0;
            }
            const std::uint16_t v = static_cast<std::uint16_t>((p[at] << 8) | p[at + 1]);
            at += 2;
            return v;
        }
    };

    // Reads one type as the map writes it. A long is a single entry here; Expand adds its second
    // slot, so kLong2 does not come from the map.
    bool ReadType(Reader& r, VType& out) {
        const std::uint8_t tag = r.u1();
        switch (tag) {
        case 0:
            out = Make(kTop);
            return r.ok;
        case 1:
            out = Make(kInt);
            return r.ok;
        case 2:
        case 3:
            return MapFail("floating point in a stack map frame");
        case 4:
            out = Make(kLong);
            return r.ok;
        case 5:
            out = Make(kNull);
            return r.ok;
        case 6:
            out = Make(kUninitThis);
            return r.ok;
        case 7: {
            const std::uint16_t index = r.u2();
            if (!r.ok || !cp_.is(index, kCpClass)) return MapFail("a stack map type names no class");
            out = RefOf(cp_.class_name(index));
            return true;
        }
        case 8: {
            const std::uint16_t offset = r.u2();
            // The offset has to be that of a new instruction, because Invoke later reads the class
            // of the object from the operand found there.
            if (!r.ok || offset >= n_ || !starts_[offset] || code_[offset] != kNew)
                return MapFail("an uninitialised type of no new instruction");
            out = Make(kUninit, offset);
            return true;
        }
        default:
            return MapFail("a bad stack map type");
        }
    }

    bool MapFail(const std::string& why) {
        error_ = "stack map: " + why;
        return false;
    }

    // Turns a list with a long as one entry into slots: kLong, kInt becomes kLong, kLong2, kInt.
    // Locals are filled up with kTop to the limit so that frames can be compared slot by slot; a
    // stack keeps its own depth.
    bool Expand(const std::vector<VType>& entries, std::size_t limit, std::vector<VType>& out, bool locals) {
        out.clear();
        for (VType t : entries) {
            out.push_back(t);
            if (t == Make(kLong)) out.push_back(Make(kLong2));
        }
        if (out.size() > limit) return MapFail(locals ? "more locals than max_locals" : "deeper than max_stack");
        if (locals) out.resize(limit, Make(kTop));
        return true;
    }

    bool AddFrame(std::int64_t offset, const std::vector<VType>& locals, const std::vector<VType>& stack) {
        if (offset < 0 || offset >= n_ || !starts_[static_cast<std::size_t>(offset)])
            return MapFail("a frame at " + std::to_string(offset) + ", which is no instruction");
        // A second frame would replace the one that frame_at_ points to, so an offset may have
        // only one.
        if (frame_at_[static_cast<std::size_t>(offset)] >= 0) return MapFail("two frames at one offset");
        TypeFrame f;
        if (!Expand(locals, m_.max_locals, f.locals, true) || !Expand(stack, m_.max_stack, f.stack, false))
            return false;
        frame_at_[static_cast<std::size_t>(offset)] = static_cast<int>(frames_.size());
        frames_.push_back(std::move(f));
        return true;
    }

    bool ReadMap() {
        // Without a map the method must get by without branches and handlers, since both ask for a
        // frame at their target.
        if (m_.def->map_kind == MapKind::kNone) return true;
        Reader r{m_.def->map.data(), m_.def->map.size()};
        const std::uint16_t count = r.u2();
        // Starting at -1 lets the first frame of a kStackMap stand at offset 0, while equal or
        // falling offsets are refused.
        std::int64_t offset = -1;
        // The entries carry over from frame to frame in the compressed form, where a frame may
        // tell only how its locals differ from the one before. They stay unexpanded because the
        // map counts a long as one.
        std::vector<VType> locals = entries_;
        for (std::uint16_t k = 0; k < count && r.ok; ++k) {
            // The stack does not carry over: a frame that names no stack entries has an empty one.
            std::vector<VType> stack;
            // The older form writes absolute offsets and full lists of locals and stack for each
            // frame.
            if (m_.def->map_kind == MapKind::kStackMap) {
                const std::int64_t next = r.u2();
                if (r.ok && next <= offset) return MapFail("frames out of order");
                offset = next;
                locals.clear();
                for (std::uint16_t i = r.u2(); i > 0 && r.ok; --i) {
                    VType t;
                    if (!ReadType(r, t)) return false;
                    locals.push_back(t);
                }
                for (std::uint16_t i = r.u2(); i > 0 && r.ok; --i) {
                    VType t;
                    if (!ReadType(r, t)) return false;
                    stack.push_back(t);
                }
            } else {
                const std::uint8_t type = r.u1();
                std::uint32_t delta = 0;
                if (type < 64) {
                    delta = type;
                } else if (type < 128) {
                    // These types carry the distance in the type itself and one stack entry after
                    // it: type 70 means a distance of 6.
                    delta = type - 64u;
                    VType t;
                    if (!ReadType(r, t)) return false;
                    stack.push_back(t);
                } else if (type < 247) {
                    return MapFail("a reserved frame type");
                } else if (type == 247) {
                    delta = r.u2();
                    VType t;
                    if (!ReadType(r, t)) return false;
                    stack.push_back(t);
                } else if (type <= 250) {
                    delta = r.u2();
                    // Type 250 removes one entry, 249 two and 248 three. A removed long is one
                    // entry, though it frees two slots.
                    const std::size_t chop = 251u - type;
                    if (chop > locals.size()) return MapFail("a chop of more locals than there are");
                    locals.resize(locals.size() - chop);
                } else if (type == 251) {
                    delta = r.u2();
                } else if (type <= 254) {
                    delta = r.u2();
                    // Type 252 adds one entry, 253 two and 254 three.
                    for (unsigned i = 0; i < type - 251u; ++i) {
                        VType t;
                        if (!ReadType(r, t)) return false;
                        locals.push_back(t);
                    }
                } else {
                    delta = r.u2();
                    locals.clear();
                    for (std::uint16_t i = r.u2(); i > 0 && r.ok; --i) {
                        VType t;
                        if (!ReadType(r, t)) return false;
                        locals.push_back(t);
                    }
                    for (std::uint16_t i = r.u2(); i > 0 && r.ok; --i) {
                        VType t;
                        if (!ReadType(r, t)) return false;
                        stack.push_back(t);
                    }
                }
                // The first frame gives its offset as it is, each later one the distance less one.
                // Distances 5 and 3 give the offsets 5 and 5 + 3 + 1 = 9, so two frames cannot
                // meet at one offset.
                offset = k == 0 ? delta : offset + delta + 1;
            }
            if (!r.ok) break;
            if (!AddFrame(offset, locals, stack)) return false;
        }
        // Bytes left over count as an error just as missing ones do.
        if (!r.ok || r.at != r.size) return MapFail("the attribute's length does not match its frames");
        return true;
    }

    bool CheckCatchTypes() {
        for (std::uint16_t h = 0; h < m_.handler_count; ++h) {
            const std::uint16_t type = m_.handlers[h].catch_type;
            // Done once for each handler before the code is walked, so that CheckHandler can take
            // the catch type for an exception.
            if (type && !Assignable(RefOf(cp_.class_name(type)), RefOf("java/lang/Throwable"))) {
                error_ = "the catch type " + std::string(cp_.class_name(type)) + " is not a throwable";
                return false;
            }
        }
        return true;
    }

    bool CheckHandler(const TypeFrame& cur, const ExceptionEntry& e) {
        // The handler's pc is an index here, which check_method_structure has shown to be within
        // the code.
        const int at = frame_at_[e.handler_pc];
        if (at < 0) return Fail("the handler at " + std::to_string(e.handler_pc) + " has no stack map frame");
        // The frame at the instruction with the exception alone on the stack.
        const TypeFrame& target = frames_[at];
        const VType thrown = e.catch_type ? RefOf(cp_.class_name(e.catch_type)) : RefOf("java/lang/Throwable");
        // The frame must expect exactly one stack entry, and one wide enough for what is caught.
        // The old stack plays no part, as it is gone when the handler starts.
        bool fits = target.stack.size() == 1 && Assignable(thrown, target.stack[0]) &&
                    (!cur.ThisUninit() || target.ThisUninit());
        for (std::size_t i = 0; fits && i < cur.locals.size(); ++i) fits = Assignable(cur.locals[i], target.locals[i]);
        if (!fits) return Fail("the frame of the handler at " + std::to_string(e.handler_pc) + " does not match");
        return true;
    }

    // ---- Operand stack and locals ----
    bool Push(TypeFrame& f, VType t) {
        // max_stack counts slots, so a long needs room for two. With max_stack 3 and two ints on
        // the stack an int still fits, a long does not.
        if (f.stack.size() + (t == Make(kLong) ? 2 : 1) > m_.max_stack) return Fail("stack overflow");
        f.stack.push_back(t);
        if (t == Make(kLong)) f.stack.push_back(Make(kLong2));
        return true;
    }
    // A method without a result has the return descriptor V and leaves nothing on the stack.
    bool PushDescriptor(TypeFrame& f, std::string_view d) { return d[0] == 'V' || Push(f, FieldType(d)); }
    // Takes a single slot, which may be half of a long. Callers that do not expect this must look
    // at the kind or use Pop or PopCategory1.
    bool PopAny(TypeFrame& f, VType& out) {
        if (f.stack.empty()) return Fail("stack underflow");
        out = f.stack.back();
        f.stack.pop_back();
        return true;
    }
    bool Pop(TypeFrame& f, VType expected) {
        if (expected == Make(kLong)) {
            if (f.stack.size() < 2) return Fail("stack underflow");
            // The second half of a long is on top, with the first below it. Both are tested, so
            // that a long is not taken apart or put together from other values.
            if (f.stack.back() != Make(kLong2) || f.stack[f.stack.size() - 2] != Make(kLong))
                return Fail("a long expected on the stack");
            f.stack.resize(f.stack.size() - 2);
            return true;
        }
        VType t;
        if (!PopAny(f, t)) return false;
        if (!Assignable(t, expected)) return Fail("a wrong type on the stack");
        return true;
    }
    bool PopDescriptor(TypeFrame& f, std::string_view d) { return Pop(f, FieldType(d)); }
    // With initialised false the caller gets objects before their <init> too and has to decide
    // what to do with them.
    bool PopReference(TypeFrame& f, VType& out, bool initialised) {
        if (!PopAny(f, out)) return false;
        if (initialised ? !IsInitialisedReference(out) : !IsReference(out)) return Fail("a reference expected");
        return true;
    }
    bool PopCategory1(TypeFrame& f, VType& out) {
        if (!PopAny(f, out)) return false;
        if (Kind(out) == kLong || Kind(out) == kLong2) return Fail("a one-word value expected");
        return true;
    }
    // The array type of the stack's top, or Null.
    bool PopArray(TypeFrame& f, VType& out) {
        if (!PopAny(f, out)) return false;
        // Null passes as an array of any type: the instruction would throw at run time, so no
        // types can go wrong after it.
        if (Kind(out) == kNull) return true;
        if (Kind(out) != kRef || NameOf(out)[0] != '[') return Fail("an array expected");
        return true;
    }

    bool Local(const TypeFrame& f, std::uint32_t index, VType& out) {
        if (index >= f.locals.size()) return Fail("local past max_locals");
        out = f.locals[index];
        return true;
    }
    bool SetLocal(TypeFrame& f, std::uint32_t index, VType t) {
        const std::uint32_t width = t == Make(kLong) ? 2 : 1;
        if (index + width > f.locals.size()) return Fail("local past max_locals");
        // Storing into one half of a long spoils the other. If locals 1 and 2 hold a long, an int
        // stored to 2 turns local 1 into kTop; one stored to 1 turns local 2 into kTop by the next
        // test.
        if (index > 0 && f.locals[index - 1] == Make(kLong)) f.locals[index - 1] = Make(kTop);
        if (index + width < f.locals.size() && f.locals[index + width] == Make(kLong2))
            f.locals[index + width] = Make(kTop);
        f.locals[index] = t;
        if (width == 2) f.locals[index + 1] = Make(kLong2);
        return true;
    }

    bool Branch(const TypeFrame& f, std::int64_t target) {
        // A target needs a frame of its own whether it lies ahead or behind, as the pass does not
        // come back to code it has left.
        const int at = target >= 0 && target < n_ ? frame_at_[static_cast<std::size_t>(target)] : -1;
        if (at < 0) return Fail("the branch target " + std::to_string(target) + " has no stack map frame");
        if (!Assignable(f, frames_[at]))
            return Fail("the stack map frame at " + std::to_string(target) + " does not match the branch");
        return true;
    }

    // The receiver of a protected member of a superclass in another package
    // must be an instance of this class.
    bool ProtectedAccess(std::string_view owner, std::string_view name, std::string_view descriptor, bool method,
                         VType receiver) {
        if (owner == c_->name) return true;
        // Looks for the owner among the superclasses. If it is not one of them, the rule does not
        // apply and the access passes here.
        ClassInfo* k = c_->super;
        while (k && k->name != owner) k = k->super;
        if (!k) return true;
        std::uint16_t flags = 0;
        const ClassInfo* declared = nullptr;
        if (method) {
            const MethodInfo* mi = vm_.find_method(k, name, descriptor);
            // The member may be declared further up than the class named in the reference, and it
            // is the declaring class whose package counts.
            if (mi) flags = mi->flags, declared = mi->owner;
        } else {
            const FieldInfo* fi = vm_.find_field(k, name, descriptor);
            if (fi) flags = fi->flags, declared = fi->owner;
        }
        if (!declared || !(flags & kAccProtected) || declared->package == c_->package) return true;
        if (!Assignable(receiver, RefOf(c_->name))) return Fail("protected access to a member of another instance");
        return true;
    }

    void Replace(TypeFrame& f, VType from, VType to) {
        // The same new object may have copies in several slots. One <init> initialises them all,
        // so each slot with this type changes: after new and dup the copy left on the stack
        // becomes a usable reference.
        for (VType& t : f.locals)
            if (t == from) t = to;
        for (VType& t : f.stack)
            if (t == from) t = to;
    }

    bool Invoke(TypeFrame& f, std::uint8_t op, std::uint16_t index) {
        const std::string_view owner = cp_.ref_class(index);
        const std::string_view name = cp_.ref_name(index);
        const std::string_view descriptor = cp_.ref_descriptor(index);
        MethodShape shape;
        parse_method_descriptor(descriptor, shape);
        // The last argument is on top of the stack, so the arguments come off from right to left,
        // and the receiver after them.
        for (std::size_t i = shape.args.size(); i > 0; --i)
            if (!PopDescriptor(f, shape.args[i - 1])) return false;
        if (op != kInvokestatic) {
            VType receiver;
            // An object before its <init> is let through here, because <init> itself needs it. For
            // the other calls the Assignable tests below refuse it.
            if (!PopReference(f, receiver, false)) return false;
            if (op == kInvokespecial && name == "<init>") {
                VType made;
                if (Kind(receiver) == kUninit) {
                    const std::uint32_t at = Data(receiver);
                    // The type holds the offset of the new instruction, whose operand names the
                    // class created. The <init> must belong to just that class, not to a
                    // superclass.
                    const std::string_view created = cp_.class_name(U2(code_ + at + 1));
                    if (created != owner) return Fail("<init> of another class than the new object's");
                    made = RefOf(created);
                } else if (Kind(receiver) == kUninitThis) {
                    // A constructor may go on to another one of its own class or to one of the
                    // direct superclass.
                    if (owner != c_->name && !(c_->super && owner == c_->super->name))
                        return Fail("<init> of neither this class nor its superclass");
                    made = RefOf(c_->name);
                } else {
                    return Fail("<init> of an initialised object");
                }
                Replace(f, receiver, made);
            } else if (op == kInvokespecial) {
                // The object must be of this class, and the method must come from this class or
                // from one it can be assigned to, as with private methods and calls through super.
                if (!Assignable(receiver, RefOf(c_->name))) return Fail("invokespecial of another class's object");
                if (!RefAssignable(c_->name, owner)) return Fail("invokespecial of a method of no superclass");
            } else {
                // For an interface call any initialised reference will do. RefAssignable is just
                // as lenient with interfaces, and the object's class is looked at when the call is
                // made.
                const VType expected = op == kInvokeinterface ? RefOf("java/lang/Object") : RefOf(owner);
                if (!Assignable(receiver, expected)) return Fail("the receiver has the wrong type");
                if (op == kInvokevirtual && !ProtectedAccess(owner, name, descriptor, true, receiver)) return false;
            }
        }
        return PushDescriptor(f, shape.ret);
    }

    static bool IntReturn(char c) { return c == 'I' || c == 'Z' || c == 'B' || c == 'C' || c == 'S'; }

    // Applies one instruction to f: it takes its operands off, checks them and pushes the types of
    // its results. Instructions that do not go on to the next clear live. False means that error_
    // has been set by the check that failed.
    bool Step(TypeFrame& f, bool& live) {
        const std::uint32_t pc = pc_;
        const std::uint8_t* p = code_ + pc + 1;
        std::uint8_t op = code_[pc];
        VType a, b, c, d;
        const VType kI = Make(kInt), kJ = Make(kLong);
        bool wide = false;
        const int short_local = ShortLocal(op, wide);
        std::uint32_t index = 0;
        if (short_local >= 0) {
            index = static_cast<std::uint32_t>(short_local);
            // The short forms as the long ones.
            if (op >= kIload0 && op <= kAload3) op = static_cast<std::uint8_t>(kIload + (op - kIload0) / 4);
            else op = static_cast<std::uint8_t>(kIstore + (op - kIstore0) / 4);
        } else if (op == kWide) {
            // From here a wide load or store is treated as the plain one, with its two-byte index
            // already read. Only iinc ends here.
            op = p[0];
            index = U2(p + 1);
            if (op == kIinc) {
                if (!Local(f, index, a)) return false;
                if (a != kI) return Fail("iinc of a local that is no int");
                return true;
            }
        } else if (IsLocalOp(op) || op == kIinc) {
            index = p[0];
        }
        switch (op) {
        case kNop:
            return true;
        case kAconstNull:
            return Push(f, Make(kNull));
        case kIconstM1:
        case kIconst0:
        case kIconst1:
        case kIconst2:
        case kIconst3:
        case kIconst4:
        case kIconst5:
        case kBipush:
        case kSipush:
            return Push(f, kI);
        case kLconst0:
        case kLconst1:
            return Push(f, kJ);
        case kLdc:
        case kLdcW: {
            // Read from code_[pc] to tell the one-byte index of ldc from the two-byte one of
            // ldc_w.
            const std::uint16_t i = code_[pc] == kLdc ? p[0] : U2(p);
            const std::uint8_t tag = cp_.tag(i);
            if (tag == kCpInteger) return Push(f, kI);
            if (tag == kCpString) return Push(f, RefOf("java/lang/String"));
            return Push(f, RefOf("java/lang/Class"));
        }
        case kLdc2W:
            return Push(f, kJ);
        case kIload:
            if (!Local(f, index, a)) return false;
            if (a != kI) return Fail("iload of a local that is no int");
            return Push(f, kI);
        case kLload:
            // Both halves are looked at, since a store to the second slot may have spoilt the
            // long.
            if (!Local(f, index, a) || !Local(f, index + 1, b)) return false;
            if (a != kJ || b != Make(kLong2)) return Fail("lload of a local that is no long");
            return Push(f, kJ);
        case kAload:
            if (!Local(f, index, a)) return false;
            if (!IsReference(a)) return Fail("aload of a local that is no reference");
            // Pushes the type of the local itself, so null and objects before their <init> keep
            // their state on the stack.
            return Push(f, a);
        case kIaload:
        case kBaload:
        case kCaload:
        case kSaload:
        case kLaload: {
            if (!Pop(f, kI) || !PopArray(f, a)) return false;
            if (Kind(a) == kRef) {
                const std::string& name = NameOf(a);
                // baload serves byte and boolean arrays alike, the other loads one type each. A
                // null array gets past this test.
                const bool right = (op == kIaload && name == "[I") || (op == kCaload && name == "[C") ||
                                   (op == kSaload && name == "[S") || (op == kLaload && name == "[J") ||
                                   (op == kBaload && (name == "[B" || name == "[Z"));
                if (!right) return Fail("an array of the wrong type");
            }
            return Push(f, op == kLaload ? kJ : kI);
        }
        case kAaload: {
            if (!Pop(f, kI) || !PopArray(f, a)) return false;
            if (Kind(a) == kNull) return Push(f, Make(kNull));
            // A copy, not a reference: RefOf below may add to names_, which can move the strings
            // while the view into the name is still in use.
            const std::string name = NameOf(a);
            if (name[1] != 'L' && name[1] != '[') return Fail("aaload of an array of primitives");
            return Push(f, RefOf(ClassOfDescriptor(std::string_view(name).substr(1))));
        }
        case kIstore:
            if (!Pop(f, kI)) return false;
            return SetLocal(f, index, kI);
        case kLstore:
            if (!Pop(f, kJ)) return false;
            return SetLocal(f, index, kJ);
        case kAstore:
            if (!PopReference(f, a, false)) return false;
            return SetLocal(f, index, a);
        case kIastore:
        case kBastore:
        case kCastore:
        case kSastore:
        case kLastore: {
            if (!Pop(f, op == kLastore ? kJ : kI) || !Pop(f, kI) || !PopArray(f, a)) return false;
            if (Kind(a) == kRef) {
                const std::string& name = NameOf(a);
                const bool right = (op == kIastore && name == "[I") || (op == kCastore && name == "[C") ||
                                   (op == kSastore && name == "[S") || (op == kLastore && name == "[J") ||
                                   (op == kBastore && (name == "[B" || name == "[Z"));
                if (!right) return Fail("an array of the wrong type");
            }
            return true;
        }
        case kAastore:
            // The value only has to be an initialised reference. Whether it fits the element type
            // depends on the array met at run time, where the JVM throws ArrayStoreException.
            if (!PopReference(f, b, true) || !Pop(f, kI) || !PopArray(f, a)) return false;
            if (Kind(a) == kRef && NameOf(a)[1] != 'L' && NameOf(a)[1] != '[')
                return Fail("aastore into an array of primitives");
            return true;
        case kPop:
            return PopCategory1(f, a);
        case kPop2:
            if (!PopAny(f, a)) return false;
            // The two words taken are either one whole long or two one-word values. A kLong on top
            // would mean that the second half is missing.
            if (a == Make(kLong2)) return PopAny(f, b);
            if (Kind(a) == kLong) return Fail("pop2 of half a long");
            return PopCategory1(f, b);
        case kDup:
            return PopCategory1(f, a) && Push(f, a) && Push(f, a);
        case kDupX1:
            return PopCategory1(f, a) && PopCategory1(f, b) && Push(f, a) && Push(f, b) && Push(f, a);
        case kDupX2:
            if (!PopCategory1(f, a) || !PopAny(f, b)) return false;
            if (b == Make(kLong2)) {
                if (!PopAny(f, c)) return false;
                // Three slots have just been taken off, so this one has room without a check. The
                // result is the top word, the long, and the top word again.
                f.stack.push_back(a);
                return Push(f, kJ) && Push(f, a);
            }
            if (Kind(b) == kLong || !PopCategory1(f, c)) return Kind(b) == kLong ? Fail("dup_x2 of half a long") : false;
            // In the order of the stack, c b a becomes a c b a.
            return Push(f, a) && Push(f, c) && Push(f, b) && Push(f, a);
        case kDup2:
            if (!PopAny(f, a)) return false;
            if (a == Make(kLong2)) {
                if (!PopAny(f, b)) return false;
                return Push(f, kJ) && Push(f, kJ);
            }
            if (Kind(a) == kLong || !PopCategory1(f, b)) return Kind(a) == kLong ? Fail("dup2 of half a long") : false;
            return Push(f, b) && Push(f, a) && Push(f, b) && Push(f, a);
        case kDup2X1:
            if (!PopAny(f, a)) return false;
            if (a == Make(kLong2)) {
                if (!PopAny(f, b) || !PopCategory1(f, c)) return false;
                // The long goes below the one-word value and stays on top as well: c J becomes J c
                // J.
                return Push(f, kJ) && Push(f, c) && Push(f, kJ);
            }
            if (Kind(a) == kLong || !PopCategory1(f, b) || !PopCategory1(f, c))
                return Kind(a) == kLong ? Fail("dup2_x1 of half a long") : false;
            return Push(f, b) && Push(f, a) && Push(f, c) && Push(f, b) && Push(f, a);
        case kDup2X2: {
            // Four forms: the two top words and the two below are each one
            // long or two one-word values.
            if (!PopAny(f, a)) return false;
            const bool top_long = a == Make(kLong2);
            if (top_long) {
                if (!PopAny(f, b)) return false;
            } else if (Kind(a) == kLong || !PopCategory1(f, b)) {
                return Kind(a) == kLong ? Fail("dup2_x2 of half a long") : false;
            }
            if (!PopAny(f, c)) return false;
            const bool below_long = c == Make(kLong2);
            if (below_long) {
                if (!PopAny(f, d)) return false;
            } else if (Kind(c) == kLong || !PopCategory1(f, d)) {
                return Kind(c) == kLong ? Fail("dup2_x2 of half a long") : false;
            }
            // The pairs came off top first, so they go back in reverse, b before a and d before c.
            // With four one-word values d c b a becomes b a d c b a.
            const auto push_top = [&] { return top_long ? Push(f, kJ) : (Push(f, b) && Push(f, a)); };
            const auto push_below = [&] { return below_long ? Push(f, kJ) : (Push(f, d) && Push(f, c)); };
            return push_top() && push_below() && push_top();
        }
        case kSwap:
            return PopCategory1(f, a) && PopCategory1(f, b) && Push(f, a) && Push(f, b);
        case kIadd:
        case kIsub:
        case kImul:
        case kIdiv:
        case kIrem:
        case kIshl:
        case kIshr:
        case kIushr:
        case kIand:
        case kIor:
        case kIxor:
            return Pop(f, kI) && Pop(f, kI) && Push(f, kI);
        case kLadd:
        case kLsub:
        case kLmul:
        case kLdiv:
        case kLrem:
        case kLand:
        case kLor:
        case kLxor:
            return Pop(f, kJ) && Pop(f, kJ) && Push(f, kJ);
        case kLshl:
        case kLshr:
        case kLushr:
            // The shift distance is an int, even for a long, and lies on top.
            return Pop(f, kI) && Pop(f, kJ) && Push(f, kJ);
        case kIneg:
        case kI2b:
        case kI2c:
        case kI2s:
            return Pop(f, kI) && Push(f, kI);
        case kLneg:
            return Pop(f, kJ) && Push(f, kJ);
        case kIinc:
            if (!Local(f, index, a)) return false;
            if (a != kI) return Fail("iinc of a local that is no int");
            return true;
        case kI2l:
            return Pop(f, kI) && Push(f, kJ);
        case kL2i:
            return Pop(f, kJ) && Push(f, kI);
        case kLcmp:
            return Pop(f, kJ) && Pop(f, kJ) && Push(f, kI);
        case kIfeq:
        case kIfne:
        case kIflt:
        case kIfge:
        case kIfgt:
        case kIfle:
            return Pop(f, kI) && Branch(f, static_cast<std::int64_t>(pc) + S2(p));
        case kIfIcmpeq:
        case kIfIcmpne:
        case kIfIcmplt:
        case kIfIcmpge:
        case kIfIcmpgt:
        case kIfIcmple:
            return Pop(f, kI) && Pop(f, kI) && Branch(f, static_cast<std::int64_t>(pc) + S2(p));
        case kIfAcmpeq:
        case kIfAcmpne:
            // Comparing does not use the objects, so they may still be waiting for their <init>.
            return PopReference(f, a, false) && PopReference(f, b, false) && Branch(f, static_cast<std::int64_t>(pc) + S2(p));
        case kIfnull:
        case kIfnonnull:
            return PopReference(f, a, false) && Branch(f, static_cast<std::int64_t>(pc) + S2(p));
        case kGoto:
            live = false;
            return Branch(f, static_cast<std::int64_t>(pc) + S2(p));
        case kGotoW:
            live = false;
            return Branch(f, static_cast<std::int64_t>(pc) + S4(p));
        case kTableswitch:
        case kLookupswitch: {
            if (!Pop(f, kI)) return false;
            live = false;
            // The same padding as in Length. Default and counts were found to be within the code
            // by check_method_structure.
            const std::uint32_t base = pc + 1 + ((4 - (pc + 1) % 4) % 4);
            if (!Branch(f, static_cast<std::int64_t>(pc) + S4(code_ + base))) return false;
            if (op == kTableswitch) {
                const std::int64_t count = static_cast<std::int64_t>(S4(code_ + base + 8)) - S4(code_ + base + 4) + 1;
                for (std::int64_t i = 0; i < count; ++i)
                    if (!Branch(f, static_cast<std::int64_t>(pc) + S4(code_ + base + 12 + 4 * i))) return false;
            } else {
                const std::int32_t pairs = S4(code_ + base + 4);
                for (std::int32_t i = 0; i < pairs; ++i)
                    if (!Branch(f, static_cast<std::int64_t>(pc) + S4(code_ + base + 12 + 8 * i))) return false;
            }
            return true;
        }
        case kIreturn:
        case kLreturn:
        case kAreturn:
        case kReturn: {
            live = false;
            // The return type follows the closing bracket: (IJ)Z gives Z.
            const char ret = m_.descriptor[m_.descriptor.find(')') + 1];
            if (op == kReturn) {
                if (ret != 'V') return Fail("return from a method with a result");
                // A constructor may not hand back an object whose superclass part has not been set
                // up.
                if (m_.name == "<init>" && f.ThisUninit()) return Fail("<init> returns before this is initialised");
                return true;
            }
            if (op == kIreturn) {
                if (!IntReturn(ret)) return Fail("ireturn from a method without an int result");
                return Pop(f, kI);
            }
            if (op == kLreturn) {
                if (ret != 'J') return Fail("lreturn from a method without a long result");
                return Pop(f, kJ);
            }
            if (ret != 'L' && ret != '[') return Fail("areturn from a method without a reference result");
            return Pop(f, FieldType(m_.descriptor.substr(m_.descriptor.find(')') + 1)));
        }
        case kGetstatic:
            return PushDescriptor(f, cp_.ref_descriptor(U2(p)));
        case kPutstatic:
            return PopDescriptor(f, cp_.ref_descriptor(U2(p)));
        case kGetfield: {
            const std::uint16_t i = U2(p);
            // Reading a field needs an initialised object, whereas putfield below makes an
            // exception for this in a constructor.
            if (!PopReference(f, a, true)) return false;
            if (!Assignable(a, RefOf(cp_.ref_class(i)))) return Fail("getfield of an object of another class");
            if (!ProtectedAccess(cp_.ref_class(i), cp_.ref_name(i), cp_.ref_descriptor(i), false, a)) return false;
            return PushDescriptor(f, cp_.ref_descriptor(i));
        }
        case kPutfield: {
            const std::uint16_t i = U2(p);
            // The value lies above the object, so it comes off first.
            if (!PopDescriptor(f, cp_.ref_descriptor(i)) || !PopReference(f, a, false)) return false;
            if (Kind(a) == kUninitThis) {
                // Before super(): only this class's own fields.
                bool own = cp_.ref_class(i) == c_->name;
                if (own) {
                    own = false;
                    for (const FieldInfo& field : c_->fields)
                        own = own || (field.name == cp_.ref_name(i) && field.descriptor == cp_.ref_descriptor(i));
                }
                if (!own) return Fail("putfield on this before it is initialised");
                return true;
            }
            if (!Assignable(a, RefOf(cp_.ref_class(i)))) return Fail("putfield of an object of another class");
            return ProtectedAccess(cp_.ref_class(i), cp_.ref_name(i), cp_.ref_descriptor(i), false, a);
        }
        case kInvokevirtual:
        case kInvokespecial:
        case kInvokestatic:
        case kInvokeinterface:
            return Invoke(f, op, U2(p));
        case kNew: {
            // The pc of the instruction tells objects from different new instructions apart until
            // their <init>.
            const VType t = Make(kUninit, pc);
            // In a loop the same new can run again while an earlier object from it is not
            // initialised. Both would have the same type, and one <init> would make Replace count
            // both as initialised. So an old one on the stack is an error, and one in a local
            // becomes unusable.
            if (std::find(f.stack.begin(), f.stack.end(), t) != f.stack.end())
                return Fail("new while its earlier object is uninitialised on the stack");
            for (VType& l : f.locals)
                if (l == t) l = Make(kTop);
            return Push(f, t);
        }
        case kNewarray: {
            static const char kTypes[] = "????ZCFDBSIJ";
            if (!Pop(f, kI)) return false;
            return Push(f, RefOf(std::string("[") + kTypes[p[0]]));
        }
        case kAnewarray: {
            if (!Pop(f, kI)) return false;
            const std::string_view element = cp_.class_name(U2(p));
            return Push(f, RefOf(element[0] == '[' ? "[" + std::string(element) : "[L" + std::string(element) + ";"));
        }
        case kArraylength:
            return PopArray(f, a) && Push(f, kI);
        case kAthrow:
            live = false;
            return Pop(f, RefOf("java/lang/Throwable"));
        case kCheckcast:
            // The result has the named type whatever went in, since the instruction throws if the
            // object does not fit.
            return PopReference(f, a, true) && Push(f, RefOf(cp_.class_name(U2(p))));
        case kInstanceof:
            return PopReference(f, a, true) && Push(f, kI);
        case kMonitorenter:
        case kMonitorexit:
            return PopReference(f, a, true);
        case kMultianewarray:
            // One int for each dimension given a size, which may be fewer than the type has. The
            // result is the full type all the same.
            for (unsigned i = 0; i < p[2]; ++i)
                if (!Pop(f, kI)) return false;
            return Push(f, RefOf(cp_.class_name(U2(p))));
        default:
            return Fail(std::string("unexpected instruction ") + kOps[op].name);
        }
    }

    VmState& vm_;
    ClassInfo* c_;
    const ConstantPool& cp_;
    const MethodInfo& m_;
    const std::uint8_t* code_;
    std::uint32_t n_;
    std::string& error_;
    std::uint32_t pc_ = 0;
    // Only grows, and an element's index is its number in ids_ and in the VTypes. References from
    // NameOf may not outlive a call of Name or RefOf, which can move the elements.
    std::vector<std::string> names_;
    std::unordered_map<std::string, std::uint32_t> ids_;
    TypeFrame initial_;
    std::vector<VType> entries_;  // the initial frame's locals, a long as one
    std::vector<TypeFrame> frames_;
    // For each pc the index of its frame in frames_, or -1 where the map has none.
    std::vector<int> frame_at_;
    std::vector<std::uint32_t> next_;
    std::vector<std::uint8_t> starts_;
    // The first class that could not be loaded, kept for Fail; later ones do not replace it.
    std::string load_failure_;
};

}  // namespace

// Checks the methods in order and stops at the first that fails, putting class, name and
// descriptor in front of the reason. May load other classes on the way, when an assignment depends
// on their superclasses.
bool verify_class_types(VmState& vm, ClassInfo* c, std::string& error) {
    for (const MethodInfo& m : c->methods) {
        if (!m.def->has_code) continue;
        std::string why;
        // The checker keeps a reference to why, which therefore has to live as long as it does.
        MethodChecker checker(vm, c, m, why);
        if (!checker.Check()) {
            error = c->name + "." + std::string(m.name) + std::string(m.descriptor) + ": " + why;
            return false;
        }
    }
    return true;
}

}  // namespace kvm
