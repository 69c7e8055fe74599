// The interpreter: a handler for every CLDC 1.0 instruction, each jumping
// straight to the next one's (a switch loop where the compiler cannot), and
// the scheduler around it. Field refs are quickened in the constant pool
// cache after their first resolution, and a few of javac's commonest
// instruction pairs and triples run as one step, each instruction still
// counted and traced. Java calls and static initialisers are frames on the
// thread's own stack (no C recursion), so a thread can stop at any
// scheduling point (a backward branch or a call) or blocking step and go on
// later. Exceptions unwind through the handler tables, giving up the
// monitors of the synchronized methods they leave.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "descriptors.h"
#include "host/fatal.h"
#include "opcodes.h"
#include "vm_state.h"

namespace kvm {

namespace {

// Operands in bytecode are big-endian whatever the host is: the bytes 0x01 0x02 give 258. S2 reads
// the same two bytes as signed, so 0xFF 0xFD is -3, a branch three bytes back.
inline std::uint16_t U2(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
inline std::int16_t S2(const std::uint8_t* p) { return static_cast<std::int16_t>(U2(p)); }
// The bytes are widened to unsigned before shifting, so that a first byte of 0x80 or more is not
// shifted into the sign bit of an int.
inline std::int32_t S4(const std::uint8_t* p) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
                                     (static_cast<std::uint32_t>(p[2]) << 8) | p[3]);
}

// A long in two slots, low word first, moved as one: a 64-bit load of two
// 32-bit stores would miss the processor's store forwarding.
inline std::uint64_t Load64(const std::uint32_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Whether if_icmp<cond> (its offset from if_icmpeq) branches on a and b:
// each condition is the set of the outcomes less, equal and greater that
// take it.
inline bool CompareTaken(unsigned test, std::int32_t a, std::int32_t b) {
    // Bit 0 stands for less, bit 1 for equal, bit 2 for greater. For if_icmplt, test 2, the mask
    // is 0b001: 3 against 5 gives outcome 0 and bit 0 is set, so the branch is taken. For
    // if_icmpge, test 3, the mask is 0b110, and equal values give outcome 1, whose bit is set as
    // well.
    static constexpr std::uint8_t kTaken[6] = {0b010, 0b101, 0b001, 0b110, 0b100, 0b011};  // eq ne lt ge gt le
    const unsigned outcome = a < b ? 0 : a == b ? 1 : 2;
    return (kTaken[test] >> outcome) & 1;
}

// Reads a heap word in the host's own byte order, unlike U2 and S4, which read bytecode. The
// memcpy avoids reading a byte array through a pointer of another type.
inline std::uint32_t Word(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The value a field of the descriptor's kind keeps of an int.
inline std::uint32_t Narrow(char kind, std::uint32_t v) {
    switch (kind) {
    case 'B':
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(v)));
    case 'S':
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(v)));
    case 'C':
        return v & 0xFFFF;
    case 'Z':
        return v & 1;
    default:
        return v;
    }
}

// A call's frame written field by field where it lies: a frame made on the
// C stack and copied in is read back in wider words than it was written,
// which the processor cannot forward from its store buffer.
inline void PushFrame(std::vector<Frame>& frames, MethodInfo* method, std::uint32_t base, std::uint32_t stack,
                      Ref lock) {
    // NewThread reserves max_frames entries and the callers test that limit first, so this does
    // not move the frames already there. The operand stack starts empty: `sp` equals `stack`,
    // which lies just above the method's locals.
    Frame& f = frames.emplace_back();
    f.method = method;
    f.pc = 0;
    f.locals = base;
    f.stack = stack;
    f.sp = stack;
    f.init = nullptr;
    f.sync = lock;
}

}  // namespace

// Threaded dispatch where the compiler has label addresses (clang, gcc):
// each handler jumps to the next instruction's through a table, and the
// branch predictor sees one indirect jump per handler. Elsewhere, or with
// KVM_SWITCH_DISPATCH, the switch.
#if defined(__GNUC__) && !defined(KVM_SWITCH_DISPATCH)
#define KVM_THREADED 1
#else
#define KVM_THREADED 0
#endif

// Why a frame could not be pushed.
static const char* const kStackOverflow = "java/lang/StackOverflowError";

// Initialises a class before its first active use: its superclasses'
// first, each initialiser a frame above the thread's current one (whose pc
// and sp are saved). kPushed: the instruction runs again once the frames
// return.
VmState::Init VmState::Initialize(ClassInfo* c, Ref& ex) {
    // Each round of this loop deals with one class, so a chain without static initialisers is
    // finished in a single call. Where an initialiser exists, its frame is pushed and the caller's
    // instruction starts over later, coming back here for the rest of the chain. Callers must
    // therefore leave pc at the instruction and its operands on the stack, and must have saved the
    // frame.
    Thread& t = *current;
    for (;;) {
        // Another thread runs an initialiser of the chain: this one waits.
        for (ClassInfo* k = c; k; k = k->super) {
            // The whole chain is searched, not just the class asked for, since a superclass in
            // another thread's hands holds this one up too. The thread is queued in init_waiters,
            // and InitDone makes it ready again to repeat its instruction.
            if (k->state == ClassState::kInitializing && k->init_thread != &t) {
                t.state = ThreadState::kInitWait;
                init_waiters.push_back(&t);
                return Init::kBlocked;
            }
        }
        // kInitializing can mean just this thread here, as the loop above has dealt with the
        // others. Code run by an initialiser may use its own class, so the request is granted;
        // waiting would block the thread on itself.
        if (c->state == ClassState::kInitialized || c->state == ClassState::kInitializing) return Init::kReady;
        if (c->state == ClassState::kLoaded && !link_class(c)) {
            ex = throwable_from(last_error);
            return Init::kThrown;
        }
        // Climbs to the highest superclass still to be done. With C extends B extends A and none
        // initialised, A is chosen first; the next round or the next run of the instruction picks
        // B, and then C.
        ClassInfo* k = c;
        while (k->super && k->super->state != ClassState::kInitialized && k->super->state != ClassState::kInitializing)
            k = k->super;
        // An initialiser that failed is not run again. The exception unwinding below recorded the
        // error's class and text in the class, and each later use throws a new instance of it.
        if (k->state == ClassState::kError) {
            ex = new_throwable(k->error_class, k->error_text);
            return Init::kThrown;
        }
        // The class is marked and given to this thread before its constants are stored, since
        // interning a string allocates and another thread must find the class taken. Fields with a
        // constant value are filled here, before any of the class's own initialiser code runs.
        k->state = ClassState::kInitializing;
        k->init_thread = &t;
        for (const FieldInfo& field : k->fields) {
            if (!field.constant_value) continue;
            const ConstantPool& cp = k->file.cp;
            if (cp.is(field.constant_value, kCpInteger)) {
                k->statics[field.slot] = static_cast<std::uint32_t>(cp.integer(field.constant_value));
            } else if (cp.is(field.constant_value, kCpLong)) {
                // A long takes two static slots, low word first, the same order in which getstatic
                // joins them again: 0x100000002 puts 2 in the first slot and 1 in the second.
                const std::uint64_t v = static_cast<std::uint64_t>(cp.long_value(field.constant_value));
                k->statics[field.slot] = static_cast<std::uint32_t>(v);
                k->statics[field.slot + 1] = static_cast<std::uint32_t>(v >> 32);
            } else if (cp.is(field.constant_value, kCpString)) {
                const Ref s = intern(cp.string_text(field.constant_value));
                if (!s) {
                    // The class goes back to linked instead of failed, so a later use may try
                    // again when memory is free. InitDone has to run here too, or threads that
                    // queued up for the class would not be woken.
                    k->state = ClassState::kLinked;
                    InitDone(k);
                    ex = out_of_memory;
                    return Init::kThrown;
                }
                k->statics[field.slot] = s;
            }
        }
        if (k->clinit) {
            MethodInfo* init = k->clinit;
            // The new frame starts at the saved operand depth of the current one, so the operands
            // waiting there are kept. This is why the caller saves its frame before calling: an
            // old `sp` would let the initialiser's locals overwrite live operands.
            const std::uint32_t base = t.frames.back().sp;
            if (base + init->max_locals + init->max_stack > t.capacity || t.frames.size() >= t.max_frames) {
                k->state = ClassState::kLinked;
                InitDone(k);
                ex = new_throwable(kStackOverflow, "");
                return Init::kThrown;
            }
            // Slots above the old depth still hold values and tags of earlier calls. Both are
            // cleared, so that no left-over tag marks a reference in a local that has not been
            // assigned.
            for (std::uint32_t i = base; i < base + init->max_locals; ++i) t.slots[i] = 0, t.tags[i] = 0;
            // The frame carries the class it initialises. That marks it for the return
            // instruction, which then sets the class initialised, and for the unwinding, which
            // sets it failed.
            t.frames.push_back({init, 0, base, base + init->max_locals, base + init->max_locals, k, 0});
            if (tracing(kTraceMethods)) log("initialise " + k->name);
            return Init::kPushed;
        }
        // Nothing to run, so the class is finished at once, and the loop goes round again for the
        // next class down until the one asked for is ready.
        k->state = ClassState::kInitialized;
        InitDone(k);
    }
}

// A class's initialisation ended (done, failed or given up): the threads
// waiting for it try again.
void VmState::InitDone(ClassInfo* c) {
    // The list is swapped into a local first, so it is empty while the threads are made ready. It
    // is shared by all classes: a thread that waits for another class wakes too, repeats its
    // instruction, finds that class still busy and queues again.
    c->init_thread = nullptr;
    std::vector<Thread*> waiting;
    waiting.swap(init_waiters);
    for (Thread* w : waiting) make_ready(w);
}

// The method an invokevirtual or invokeinterface of `resolved` runs on an
// instance of `receiver`; null with `ex` set.
MethodInfo* VmState::SelectMethod(ClassInfo* receiver, MethodInfo* resolved, Ref& ex) {
    // Searches from the receiver's class upward and takes the nearest declaration with the same
    // name and descriptor, so an override wins over what it overrides. Static methods are passed
    // over. A method that is not public cannot implement an interface's, and finding one ends the
    // search with an error.
    for (ClassInfo* k = receiver; k; k = k->super) {
        MethodInfo* found = find_declared_method(k, resolved->name, resolved->descriptor);
        if (!found || found->is_static()) continue;
        if (!(found->flags & kAccPublic) && resolved->owner->is_interface()) {
            ex = new_throwable("java/lang/IllegalAccessError", k->name + "." + std::string(found->name));
            return nullptr;
        }
        return found;
    }
    ex = new_throwable("java/lang/AbstractMethodError",
                       receiver->name + "." + std::string(resolved->name) + std::string(resolved->descriptor));
    return nullptr;
}

// An invoke has been resolved and checked: it is quickened. A static
// method's class must be initialised (not only being initialised by this
// thread, which another thread would wait for). Out of the interpreter's
// loop, which keeps its registers for the instructions.
void VmState::QuickenCall(CpCache& entry, std::uint8_t op, MethodInfo* resolved, MethodInfo* target, Ref receiver) {
    // Plain methods can be given a frame without further tests. Abstract targets were refused
    // before this call, so native and synchronized are what is left to sort out here.
    const bool plain = !(target->flags & (kAccNative | kAccSynchronized));
    CpCache::CallKind kind = CpCache::kNoCall;
    if (op == kInvokestatic) {
        if (plain && resolved->owner->state == ClassState::kInitialized) kind = CpCache::kStatic;
    } else if (op == kInvokespecial) {
        if (plain) kind = CpCache::kDirect;
    } else if (op == kInvokeinterface) {
        // The target depends on the receiver's class, so it goes in a table shared by the call
        // sites, under the pair of class and method. A different pair that falls on the same slot
        // replaces it; the quick path compares both parts before it uses the entry.
        ClassInfo* const rc = class_of(receiver);
        interface_calls[InterfaceCallSlot(rc, resolved)] = {rc, resolved, target};
        kind = CpCache::kInterface;
    } else if (resolved->vtable_index >= 0) {
        // Chosen even when this target is not plain, because another receiver's class can have a
        // plain override in the same vtable place. The quick path looks at the flags of the method
        // it finds on each run.
        kind = CpCache::kVtable;
    } else if (!resolved->owner->is_interface() && plain) {
        kind = CpCache::kDirect;
    }
    // Nothing is recorded, so the instruction goes through the full path on its next run as well.
    // This is the case for a native static method, and for a static method of a class whose
    // initialiser is still running.
    if (kind == CpCache::kNoCall) return;
    // The opcode is kept with the entry because one method ref can serve different instructions.
    // An invokevirtual must not use what an invokespecial recorded, so each quick path compares
    // the opcode with its own first.
    entry.call_op = op;
    entry.call_kind = kind;
    entry.call_args = resolved->arg_slots;
    entry.call_vtable = static_cast<std::uint32_t>(std::max(resolved->vtable_index, 0));
    entry.call_method = kind == CpCache::kInterface ? resolved : target;
}

void VmState::TraceInstruction(const MethodInfo* m, std::uint32_t pc) const {
    log(m->owner->name + "." + std::string(m->name) + " " + std::to_string(pc) + " " + kOps[m->code[pc]].name);
}

void VmState::TraceCall(const MethodInfo* m) const {
    log("call " + m->owner->name + "." + std::string(m->name) + std::string(m->descriptor));
}

// Two copies of the interpreter: one traces every instruction and fuses
// none, the other fuses javac's common pairs with no test of its own at
// each of them (and dispatches through a table whose address it knows).
template <bool kTrace>
VmState::Switch VmState::RunThread(Thread& t) {
    // The two arrays run in parallel: a slot's value in S and its tag in T, where 1 marks a
    // reference and 0 anything else. Every write of a slot has to keep its tag right. Frames are
    // index ranges in these arrays, and a callee's locals begin on its caller's operand stack.
    std::uint32_t* const S = t.slots.get();
    std::uint8_t* const T = t.tags.get();
    Frame* f = nullptr;
    MethodInfo* m = nullptr;
    ClassInfo* cls = nullptr;
    const std::uint8_t* code = nullptr;
    // Indices the width of a pointer: no widening at every use.
    std::size_t pc = 0, sp = 0, lp = 0;
    // Counted in a local and added to `bytecodes` on the ways out of this function. A new return
    // path has to do the same, or the instructions of that turn are lost from the total.
    std::uint64_t executed = 0;
    constexpr bool trace_bytecodes = kTrace;
    constexpr bool fuse = !kTrace;
    // The heap stays where it is for the VM's life; a local copy is not
    // reloaded after every store to a tag.
    std::uint8_t* const H = heap;
    const bool trace_methods = tracing(kTraceMethods);
    Ref ex = 0;
    MethodInfo* callee = nullptr;  // a quickened invoke's target

// Copies the top frame into the locals the handlers work with. It must follow whatever pushes or
// pops a frame, as `f`, `code`, `cls` and the three indices would otherwise still belong to the
// frame before.
#define KVM_LOAD_FRAME()       \
    do {                       \
        f = &t.frames.back();  \
        m = f->method;         \
        cls = m->owner;        \
        code = m->code;        \
        pc = f->pc;            \
        sp = f->sp;            \
        lp = f->locals;        \
    } while (0)
// While instructions run, the true pc and sp are in locals and the frame's are out of date. They
// are written back before work that can throw, allocate, push a frame or leave this function: the
// handler search compares the saved pc, and Initialize starts its new frame at the saved sp.
#define KVM_SAVE_FRAME()                        \
    do {                                        \
        f->pc = static_cast<std::uint32_t>(pc); \
        f->sp = static_cast<std::uint32_t>(sp); \
    } while (0)

#if KVM_CHECK_TAGS
// These checks state what the verifier has already established for the bytecode, and they compile
// to nothing unless KVM_CHECK_TAGS is set. The interpreter relies on the types and depths they
// name and does not test them at run time otherwise.
#define KVM_EXPECT_INT(i) HOST_ASSERT(T[i] == 0)
#define KVM_EXPECT_REF(i) HOST_ASSERT(T[i] == 1)
#define KVM_EXPECT_ROOM(n) HOST_ASSERT(sp + (n) <= f->stack + m->max_stack)
#define KVM_EXPECT_DEPTH(n) HOST_ASSERT(sp >= f->stack + (n))
#define KVM_EXPECT_LOCAL(i) HOST_ASSERT((i) < m->max_locals)
#else
#define KVM_EXPECT_INT(i) static_cast<void>(0)
#define KVM_EXPECT_REF(i) static_cast<void>(0)
#define KVM_EXPECT_ROOM(n) static_cast<void>(0)
#define KVM_EXPECT_DEPTH(n) static_cast<void>(0)
#define KVM_EXPECT_LOCAL(i) static_cast<void>(0)
#endif

// The value first: it may pop.
#define PUSH_I(v)                                      \
    do {                                               \
        const std::uint32_t v_ = static_cast<std::uint32_t>(v); \
        KVM_EXPECT_ROOM(1);                            \
        S[sp] = v_;                                    \
        T[sp] = 0;                                     \
        ++sp;                                          \
    } while (0)
// The argument is evaluated once, before sp is used, so an expression that pops can be pushed
// again. The tag is 1 for null as well: a null is still a reference slot.
#define PUSH_R(v)                 \
    do {                          \
        const Ref r_ = (v);       \
        KVM_EXPECT_ROOM(1);       \
        S[sp] = r_;               \
        T[sp] = 1;                \
        ++sp;                     \
    } while (0)
// Both halves get tag 0. The value is stored with one 8-byte copy, to match the 8-byte load that
// usually reads it back.
#define PUSH_L(v)                                                \
    do {                                                         \
        const std::uint64_t u_ = static_cast<std::uint64_t>(v);  \
        KVM_EXPECT_ROOM(2);                                      \
        std::memcpy(S + sp, &u_, 8);                             \
        std::memset(T + sp, 0, 2);                               \
        sp += 2;                                                 \
    } while (0)
// The pops leave value and tag in the slot above the new top, and a later push overwrites them.
// They yield signed values, so a handler that wants wrapping arithmetic casts to unsigned itself.
#define POP_I() (KVM_EXPECT_DEPTH(1), KVM_EXPECT_INT(sp - 1), static_cast<std::int32_t>(S[--sp]))
#define POP_R() (KVM_EXPECT_DEPTH(1), KVM_EXPECT_REF(sp - 1), S[--sp])
#define POP_L()                                                                  \
    (KVM_EXPECT_DEPTH(2), sp -= 2, KVM_EXPECT_INT(sp), KVM_EXPECT_INT(sp + 1), \
     static_cast<std::int64_t>(Load64(S + sp)))
// The frame is saved before the exception is made, as that allocates and may collect. pc must
// still be at the instruction that throws, since the handler tables are searched with it; the
// combined steps below move pc forward to the part that fails for this reason.
#define THROW(cls_name, message)                  \
    do {                                          \
        KVM_SAVE_FRAME();                         \
        ex = new_throwable((cls_name), (message)); \
        goto throw_exception;                     \
    } while (0)
// For helpers that return null and leave the reason in last_error. The frame is saved first here
// too, as building the throwable may allocate.
#define THROW_ERROR()                    \
    do {                                 \
        KVM_SAVE_FRAME();                \
        ex = throwable_from(last_error); \
        goto throw_exception;            \
    } while (0)
#define NULL_CHECK(r) \
    if ((r) == 0) THROW("java/lang/NullPointerException", "")
// A scheduling point: the slice's and the run's budgets.
#define POINT()                                                              \
    do {                                                                     \
        if (--slice_left == 0 || --limit_left == 0) {                        \
            KVM_SAVE_FRAME();                                                \
            bytecodes += executed;                                           \
            if (limit_left == 0 || (slice_left == 0 && --limit_left == 0))   \
                return Switch::kLimit;                                       \
            return Switch::kSliceEnd;                                        \
        }                                                                    \
    } while (0)
// The thread blocked or yielded: its state is saved and another runs.
#define SWITCH_THREAD()          \
    do {                         \
        KVM_SAVE_FRAME();        \
        bytecodes += executed;   \
        return Switch::kSwitch;  \
    } while (0)
// Offsets count from the branch instruction itself, so pc must not have moved before this. A jump
// backward or to itself is a scheduling point, which lets every loop be interrupted; forward jumps
// cost no budget. The point comes after pc is changed, so a thread stopped here goes on at the
// target and does not repeat the test.
#define BRANCH(offset)                                                           \
    do {                                                                         \
        const std::int32_t off_ = (offset);                                      \
        pc = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(pc) + off_);  \
        if (off_ <= 0) POINT();                                                  \
    } while (0)

#if KVM_THREADED
// The table is indexed by the opcode's value, so every entry must stand at its own number: the row
// marked 0x60 begins with kIadd because iadd is 0x60. Opcodes without a handler, such as the float
// instructions, lead to op_illegal.
#define L(op) &&op_##op
#define ILLEGAL &&op_illegal
    static void* const kHandlers[256] = {
        L(kNop), L(kAconstNull), L(kIconstM1), L(kIconst0), L(kIconst1), L(kIconst2), L(kIconst3), L(kIconst4),  // 0x00
        L(kIconst5), L(kLconst0), L(kLconst1), ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL,  // 0x08
        L(kBipush), L(kSipush), L(kLdc), L(kLdcW), L(kLdc2W), L(kIload), L(kLload), ILLEGAL,  // 0x10
        ILLEGAL, L(kAload), L(kIload0), L(kIload1), L(kIload2), L(kIload3), L(kLload0), L(kLload1),  // 0x18
        L(kLload2), L(kLload3), ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL,  // 0x20
        ILLEGAL, ILLEGAL, L(kAload0), L(kAload1), L(kAload2), L(kAload3), L(kIaload), L(kLaload),  // 0x28
        ILLEGAL, ILLEGAL, L(kAaload), L(kBaload), L(kCaload), L(kSaload), L(kIstore), L(kLstore),  // 0x30
        ILLEGAL, ILLEGAL, L(kAstore), L(kIstore0), L(kIstore1), L(kIstore2), L(kIstore3), L(kLstore0),  // 0x38
        L(kLstore1), L(kLstore2), L(kLstore3), ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL,  // 0x40
        ILLEGAL, ILLEGAL, ILLEGAL, L(kAstore0), L(kAstore1), L(kAstore2), L(kAstore3), L(kIastore),  // 0x48
        L(kLastore), ILLEGAL, ILLEGAL, L(kAastore), L(kBastore), L(kCastore), L(kSastore), L(kPop),  // 0x50
        L(kPop2), L(kDup), L(kDupX1), L(kDupX2), L(kDup2), L(kDup2X1), L(kDup2X2), L(kSwap),  // 0x58
        L(kIadd), L(kLadd), ILLEGAL, ILLEGAL, L(kIsub), L(kLsub), ILLEGAL, ILLEGAL,  // 0x60
        L(kImul), L(kLmul), ILLEGAL, ILLEGAL, L(kIdiv), L(kLdiv), ILLEGAL, ILLEGAL,  // 0x68
        L(kIrem), L(kLrem), ILLEGAL, ILLEGAL, L(kIneg), L(kLneg), ILLEGAL, ILLEGAL,  // 0x70
        L(kIshl), L(kLshl), L(kIshr), L(kLshr), L(kIushr), L(kLushr), L(kIand), L(kLand),  // 0x78
        L(kIor), L(kLor), L(kIxor), L(kLxor), L(kIinc), L(kI2l), ILLEGAL, ILLEGAL,  // 0x80
        L(kL2i), ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL,  // 0x88
        ILLEGAL, L(kI2b), L(kI2c), L(kI2s), L(kLcmp), ILLEGAL, ILLEGAL, ILLEGAL,  // 0x90
        ILLEGAL, L(kIfeq), L(kIfne), L(kIflt), L(kIfge), L(kIfgt), L(kIfle), L(kIfIcmpeq),  // 0x98
        L(kIfIcmpne), L(kIfIcmplt), L(kIfIcmpge), L(kIfIcmpgt), L(kIfIcmple), L(kIfAcmpeq), L(kIfAcmpne), L(kGoto),  // 0xa0
        ILLEGAL, ILLEGAL, L(kTableswitch), L(kLookupswitch), L(kIreturn), L(kLreturn), ILLEGAL, ILLEGAL,  // 0xa8
        L(kAreturn), L(kReturn), L(kGetstatic), L(kPutstatic), L(kGetfield), L(kPutfield), L(kInvokevirtual), L(kInvokespecial),  // 0xb0
        L(kInvokestatic), L(kInvokeinterface), ILLEGAL, L(kNew), L(kNewarray), L(kAnewarray), L(kArraylength), L(kAthrow),  // 0xb8
        L(kCheckcast), L(kInstanceof), L(kMonitorenter), L(kMonitorexit), L(kWide), L(kMultianewarray), L(kIfnull), L(kIfnonnull),  // 0xc0
        L(kGotoW), ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL,  // 0xc8
        ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL,  // 0xd0
        ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL,  // 0xd8
        ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL,  // 0xe0
        ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL,  // 0xe8
        ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL,  // 0xf0
        ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL, ILLEGAL,  // 0xf8
    };
#undef L
#undef ILLEGAL
#define TRACED8 &&op_traced, &&op_traced, &&op_traced, &&op_traced, &&op_traced, &&op_traced, &&op_traced, &&op_traced
#define TRACED64 TRACED8, TRACED8, TRACED8, TRACED8, TRACED8, TRACED8, TRACED8, TRACED8
    // Tracing: every instruction goes through op_traced first.
    static void* const kTraced[256] = {TRACED64, TRACED64, TRACED64, TRACED64};
#undef TRACED8
#undef TRACED64
    // Constant in each copy of the template. In the tracing copy all 256 entries lead to
    // op_traced, which logs the instruction and then jumps through kHandlers to the real one.
    void* const* const dispatch = trace_bytecodes ? kTraced : kHandlers;
// Gives a handler two names: a case of the switch, and a label whose address the table can hold.
#define OP(op) \
    case op:   \
    op_##op:
#define OP_ILLEGAL \
    default:       \
    op_illegal
// The next instruction, straight from this one.
#define NEXT()                        \
    do {                              \
        ++executed;                   \
        goto* dispatch[code[pc]];     \
    } while (0)
#else
#define OP(op) case op:
#define OP_ILLEGAL default
#define NEXT() break
#endif

    // A thread without frames has no code that could catch anything, so its pending exception goes
    // straight to the uncaught handling. start_thread makes such a thread when it is given no
    // method.
    if (t.frames.empty()) {
        ex = t.pending;
        t.pending = 0;
        goto uncaught;
    }
    KVM_LOAD_FRAME();
    // An exception left for the thread while it was not running is thrown at the saved pc, as if
    // the instruction there had raised it. It is cleared first, so it is thrown once.
    if (t.pending) {
        ex = t.pending;
        t.pending = 0;
        goto throw_exception;
    }

    for (;;) {
        // Reached at the start and after a handler that ends with `break`, a new frame or a caught
        // exception; handlers that jump directly to the next one count for themselves. Each
        // instruction must be counted in one of the two places and not in both.
        ++executed;
#if KVM_THREADED
        goto *dispatch[code[pc]];
    op_traced:
        TraceInstruction(m, pc);
        goto *kHandlers[code[pc]];
#else
        if (trace_bytecodes) [[unlikely]]
            TraceInstruction(m, pc);
#endif
        // With threaded dispatch the jump above has already been taken, and this switch serves as
        // the body that holds the labels and that a `break` leaves.
        switch (code[pc]) {
        OP(kNop)
            pc += 1;
            NEXT();
        OP(kAconstNull)
            PUSH_R(0);
            pc += 1;
            NEXT();
// A constant pushed (`length` bytes) and at once the right operand of an
// int operation that cannot throw: the top of the stack is worked on in
// place, both instructions in one step.
#define CONSTANT_OPERAND(c, length)                                                  \
    do {                                                                             \
        const std::uint8_t next_ = code[pc + (length)];                              \
        if (fuse && next_ >= kIadd && next_ <= kIxor) {                              \
            const std::uint32_t b_ = static_cast<std::uint32_t>(c);                  \
            std::uint32_t a_ = S[sp - 1];                                            \
            bool done_ = true;                                                       \
            switch (next_) {                                                         \
            case kIadd: a_ += b_; break;                                             \
            case kIsub: a_ -= b_; break;                                             \
            case kImul: a_ *= b_; break;                                             \
            case kIand: a_ &= b_; break;                                             \
            case kIor: a_ |= b_; break;                                              \
            case kIxor: a_ ^= b_; break;                                             \
            case kIshl: a_ <<= (b_ & 31); break;                                     \
            case kIshr:                                                              \
                a_ = static_cast<std::uint32_t>(static_cast<std::int32_t>(a_) >> (b_ & 31)); \
                break;                                                               \
            case kIushr: a_ >>= (b_ & 31); break;                                    \
            default: done_ = false; break;                                           \
            }                                                                        \
            if (done_) {                                                             \
                KVM_EXPECT_DEPTH(1);                                                 \
                KVM_EXPECT_INT(sp - 1);                                              \
                S[sp - 1] = a_;                                                      \
                ++executed;                                                          \
                pc += (length) + 1;                                                  \
                NEXT();                                                              \
            }                                                                        \
        }                                                                            \
    } while (0)
#define ICONST_N(op, n)              \
    OP(op) {                         \
        CONSTANT_OPERAND(n, 1);      \
        PUSH_I(n);                   \
        pc += 1;                     \
        NEXT();                      \
    }
        ICONST_N(kIconstM1, -1)
        ICONST_N(kIconst0, 0)
        ICONST_N(kIconst1, 1)
        ICONST_N(kIconst2, 2)
        ICONST_N(kIconst3, 3)
        ICONST_N(kIconst4, 4)
        ICONST_N(kIconst5, 5)
#undef ICONST_N
        OP(kLconst0)
        OP(kLconst1)
            PUSH_L(code[pc] - kLconst0);
            pc += 1;
            NEXT();
        OP(kBipush) {
            // A shift by a constant: the count from the instruction.
            const std::uint8_t next = code[pc + 2];
            // bipush n with a long shift after it. The count would be the top operand, so the long
            // is already at sp - 2 and is changed where it lies, and the depth stays as it was.
            // With n = 8 and lushr, 0x1234 becomes 0x12; pc moves by 3, two bytes for the bipush
            // and one for the shift.
            if (fuse && (next == kLushr || next == kLshl || next == kLshr)) {
                KVM_EXPECT_DEPTH(2);
                KVM_EXPECT_INT(sp - 1);
                KVM_EXPECT_INT(sp - 2);
                // A long shift uses the low six bits of its count, as Java defines it: 65 shifts
                // by 1, and -1, the byte 0xFF, shifts by 63. Without the mask a C++ shift by 64 or
                // more would be undefined.
                const std::uint32_t n = static_cast<std::uint32_t>(code[pc + 1]) & 63;
                const std::uint64_t a = Load64(S + sp - 2);
                const std::uint64_t r = next == kLushr ? a >> n
                                        : next == kLshl ? a << n
                                                        : static_cast<std::uint64_t>(static_cast<std::int64_t>(a) >> n);
                std::memcpy(S + sp - 2, &r, 8);
                ++executed;
                pc += 3;
                NEXT();
            }
            CONSTANT_OPERAND(static_cast<std::int8_t>(code[pc + 1]), 2);
            PUSH_I(static_cast<std::int8_t>(code[pc + 1]));
            pc += 2;
            NEXT();
        }
        OP(kSipush)
            CONSTANT_OPERAND(S2(code + pc + 1), 3);
            PUSH_I(S2(code + pc + 1));
            pc += 3;
            NEXT();
        OP(kLdc)
        OP(kLdcW) {
            // ldc has a one-byte index and ldc_w a two-byte one. Apart from that and the length
            // they are the same, so they share the handler.
            const std::uint16_t index = code[pc] == kLdc ? code[pc + 1] : U2(code + pc + 1);
            const std::uint32_t length = code[pc] == kLdc ? 2 : 3;
            const ConstantPool& cp = cls->file.cp;
            const std::uint8_t tag = cp.tag(index);
            if (tag == kCpInteger) {
                PUSH_I(cp.integer(index));
            } else if (tag == kCpString) {
                // The String is looked up once and then kept in the constant pool cache. Resolving
                // may allocate, hence the saved frame; pc still points here, so an error is thrown
                // at this instruction.
                Ref s = cls->cp_cache[index].string;
                if (!s) {
                    KVM_SAVE_FRAME();
                    s = resolve_string(cls, index);
                    if (!s) THROW_ERROR();
                }
                PUSH_R(s);
            } else {
                // What is left is a class constant: the class is resolved and its mirror object
                // pushed. The class is not initialised by this, as naming a class is not an active
                // use of it.
                KVM_SAVE_FRAME();
                ClassInfo* k = resolve_class(cls, index);
                if (!k) THROW_ERROR();
                const Ref mirror = mirror_of(k);
                if (!mirror) THROW("java/lang/OutOfMemoryError", "");
                PUSH_R(mirror);
            }
            pc += length;
            NEXT();
        }
        OP(kLdc2W)
            PUSH_L(cls->file.cp.long_value(U2(code + pc + 1)));
            pc += 3;
            NEXT();
// A loop's test against an array's length, iload aload_n arraylength
// if_icmp<cond> (an int local `local` below the length), in one step, each
// instruction counted. A null array throws at the arraylength.
#define FUSED_LENGTH_TEST(local, at)                                                     \
    if (fuse && static_cast<unsigned>(code[pc + (at)]) - kAload0 < 4u &&                 \
        code[pc + (at) + 1] == kArraylength) {                                           \
        const unsigned test_ = static_cast<unsigned>(code[pc + (at) + 2]) - kIfIcmpeq;   \
        if (test_ < 6) {                                                                 \
            const std::size_t a_at_ = lp + (code[pc + (at)] - kAload0);                  \
            KVM_EXPECT_LOCAL(code[pc + (at)] - kAload0);                                 \
            KVM_EXPECT_REF(a_at_);                                                       \
            KVM_EXPECT_ROOM(2);                                                          \
            const std::int32_t v_ = static_cast<std::int32_t>(S[local]);                 \
            const Ref a_ = S[a_at_];                                                     \
            executed += 2;                                                               \
            pc += (at) + 1;                                                              \
            NULL_CHECK(a_);                                                              \
            ++executed;                                                                  \
            pc += 1;                                                                     \
            if (CompareTaken(test_, v_, static_cast<std::int32_t>(Word(H + a_ + kArrayLengthOffset)))) \
                BRANCH(S2(code + pc + 1));                                               \
            else                                                                         \
                pc += 3;                                                                 \
            NEXT();                                                                      \
        }                                                                                \
    }
        OP(kIload) {
            KVM_EXPECT_LOCAL(code[pc + 1]);
            KVM_EXPECT_INT(lp + code[pc + 1]);
            // Matches the test of `i < a.length` with the array in one of the first four locals.
            // pc is moved to the arraylength before the null check, so a null array is reported
            // there. When the code that follows is anything else, the macro does nothing and the
            // plain load below runs.
            FUSED_LENGTH_TEST(lp + code[pc + 1], 2)
            PUSH_I(S[lp + code[pc + 1]]);
            pc += 2;
            NEXT();
        }
        OP(kLload) {
            const std::uint32_t i = lp + code[pc + 1];
            KVM_EXPECT_LOCAL(code[pc + 1] + 1u);
            KVM_EXPECT_INT(i);
            KVM_EXPECT_INT(i + 1);
            KVM_EXPECT_ROOM(2);
            // Both slots are copied as one 8-byte move for the reason given at Load64, and two
            // zero tags are written, as the target slots may last have held references.
            std::memcpy(S + sp, S + i, 8), std::memset(T + sp, 0, 2);
            sp += 2;
            pc += 2;
            NEXT();
        }
        OP(kAload)
            KVM_EXPECT_LOCAL(code[pc + 1]);
            KVM_EXPECT_REF(lp + code[pc + 1]);
            PUSH_R(S[lp + code[pc + 1]]);
            pc += 2;
            NEXT();
// A loop's test, iload_n iload_m if_icmp<cond>, compares the two locals
// where they lie: the three instructions in one step, each counted (not
// while tracing, which shows every instruction).
#define ILOAD_N(n)                                                                        \
    OP(kIload##n) {                                                                       \
        const std::size_t i = lp + n;                                                     \
        KVM_EXPECT_LOCAL(n);                                                              \
        KVM_EXPECT_INT(i);                                                                \
        const unsigned second = code[pc + 1] - static_cast<unsigned>(kIload0);            \
        const unsigned test = code[pc + 2] - static_cast<unsigned>(kIfIcmpeq);            \
        if (second < 4 && test < 6 && fuse) {                                             \
            KVM_EXPECT_LOCAL(second);                                                     \
            KVM_EXPECT_INT(lp + second);                                                  \
            KVM_EXPECT_ROOM(2);                                                           \
            const std::int32_t a = static_cast<std::int32_t>(S[i]);                       \
            const std::int32_t b = static_cast<std::int32_t>(S[lp + second]);             \
            executed += 2;                                                                \
            pc += 2;                                                                      \
            if (CompareTaken(test, a, b)) BRANCH(S2(code + pc + 1));                      \
            else pc += 3;                                                                 \
            NEXT();                                                                       \
        }                                                                                 \
        FUSED_LENGTH_TEST(i, 1)                                                           \
        PUSH_I(S[i]);                                                                     \
        pc += 1;                                                                          \
        NEXT();                                                                           \
    }
        // An example is iload_1 iload_2 if_icmplt: `second` is 2 and `test` is 2, so locals 1 and
        // 2 are compared without touching the stack. Both differences are unsigned, so an opcode
        // below the range wraps to a huge number and one comparison covers both ends. pc is moved
        // to the if_icmp before BRANCH, as the offset counts from there.
        ILOAD_N(0)
        ILOAD_N(1)
        ILOAD_N(2)
        ILOAD_N(3)
#undef ILOAD_N
#undef FUSED_LENGTH_TEST
#define LLOAD_N(n)                                                          \
    OP(kLload##n) {                                                         \
        const std::size_t i = lp + n;                                       \
        KVM_EXPECT_LOCAL(n + 1u);                                           \
        KVM_EXPECT_INT(i);                                                  \
        KVM_EXPECT_INT(i + 1);                                              \
        KVM_EXPECT_ROOM(2);                                                 \
        std::memcpy(S + sp, S + i, 8), std::memset(T + sp, 0, 2);       \
        sp += 2;                                                            \
        pc += 1;                                                            \
        NEXT();                                                             \
    }
        LLOAD_N(0)
        LLOAD_N(1)
        LLOAD_N(2)
        LLOAD_N(3)
#undef LLOAD_N
// An object pushed (aload_n, dup) and at once read by a getfield of a
// one-word field already quickened, or an array's length taken: the value
// goes on the stack in one step. A null throws at the second instruction,
// the stack as it would be there.
#define FUSED_GETFIELD(o)                                        \
    if (fuse && code[pc + 1] == kGetfield) {                     \
        const CpCache& q_ = cls->cp_cache[U2(code + pc + 2)];    \
        const char kind_ = q_.quick_get;                         \
        if (kind_ && kind_ != 'J') {                             \
            const Ref o_ = (o);                                  \
            ++executed;                                          \
            pc += 1;                                             \
            NULL_CHECK(o_);                                      \
            KVM_EXPECT_ROOM(1);                                  \
            S[sp] = Word(H + o_ + q_.quick_offset);              \
            T[sp] = kind_ == 'L';                                \
            ++sp;                                                \
            pc += 3;                                             \
            NEXT();                                              \
        }                                                        \
    }
// aload_n dup getfield, as javac reads a field it then writes (o.f += x):
// the object and the field's value pushed in one step.
#define ALOAD_N(n)                                               \
    OP(kAload##n) {                                              \
        const std::size_t i = lp + n;                            \
        KVM_EXPECT_LOCAL(n);                                     \
        KVM_EXPECT_REF(i);                                       \
        FUSED_GETFIELD(S[i])                                     \
        if (fuse && code[pc + 1] == kDup && code[pc + 2] == kGetfield) { \
            const CpCache& q_ = cls->cp_cache[U2(code + pc + 3)]; \
            const char kind_ = q_.quick_get;                     \
            if (kind_ && kind_ != 'J') {                         \
                const Ref o_ = S[i];                             \
                KVM_EXPECT_ROOM(2);                              \
                S[sp] = o_;                                      \
                T[sp] = 1;                                       \
                ++sp;                                            \
                executed += 2;                                   \
                pc += 2;                                         \
                NULL_CHECK(o_);                                  \
                S[sp] = Word(H + o_ + q_.quick_offset);          \
                T[sp] = kind_ == 'L';                            \
                ++sp;                                            \
                pc += 3;                                         \
                NEXT();                                          \
            }                                                    \
        }                                                        \
        if (fuse) {                                              \
            /* a[k] of an int array and an int local k */        \
            const std::uint8_t next_ = code[pc + 1];             \
            const bool short_ = next_ - kIload0 < 4u;            \
            const std::size_t at_ = short_ ? 2 : 3;              \
            if ((short_ || next_ == kIload) && code[pc + at_] == kIaload) { \
                const std::size_t k_ = lp + (short_ ? next_ - kIload0 : code[pc + 2]); \
                KVM_EXPECT_INT(k_);                              \
                KVM_EXPECT_ROOM(2);                              \
                executed += 2;                                   \
                pc += at_;                                       \
                const std::int32_t index_ = static_cast<std::int32_t>(S[k_]); \
                const Ref a_ = S[i];                             \
                NULL_CHECK(a_);                                  \
                if (static_cast<std::uint32_t>(index_) >= Word(H + a_ + kArrayLengthOffset)) \
                    THROW("java/lang/ArrayIndexOutOfBoundsException", std::to_string(index_)); \
                PUSH_I(Word(H + a_ + kArrayDataOffset + 4 * static_cast<std::uint32_t>(index_))); \
                pc += 1;                                         \
                NEXT();                                          \
            }                                                    \
        }                                                        \
        if (fuse && code[pc + 1] == kArraylength) {              \
            const Ref a_ = S[i];                                 \
            ++executed;                                          \
            pc += 1;                                             \
            NULL_CHECK(a_);                                      \
            PUSH_I(Word(H + a_ + kArrayLengthOffset));           \
            pc += 1;                                             \
            NEXT();                                              \
        }                                                        \
        PUSH_R(S[i]);                                            \
        pc += 1;                                                 \
        NEXT();                                                  \
    }
        ALOAD_N(0)
        ALOAD_N(1)
        ALOAD_N(2)
        ALOAD_N(3)
#undef ALOAD_N
// The array and index popped and checked; `data` the elements.
#define ARRAY_ELEMENTS(a, index)                                                           \
    const Ref a = POP_R();                                                                 \
    NULL_CHECK(a);                                                                         \
    if (static_cast<std::uint32_t>(index) >= Word(H + a + kArrayLengthOffset))             \
        THROW("java/lang/ArrayIndexOutOfBoundsException", std::to_string(index));          \
    std::uint8_t* const data = H + a + kArrayDataOffset;                                   \
    const std::uint32_t i = static_cast<std::uint32_t>(index)
#define XALOAD(op, type, size, push)                \
    OP(op) {                                        \
        const std::int32_t index = POP_I();         \
        ARRAY_ELEMENTS(a, index);                   \
        type v;                                     \
        std::memcpy(&v, data + (size) * i, size);   \
        push(v);                                    \
        pc += 1;                                    \
        NEXT();                                     \
    }
        XALOAD(kIaload, std::uint32_t, 4, PUSH_I)
        XALOAD(kAaload, std::uint32_t, 4, PUSH_R)
        XALOAD(kLaload, std::uint64_t, 8, PUSH_L)
        XALOAD(kBaload, std::int8_t, 1, PUSH_I)
        XALOAD(kCaload, std::uint16_t, 2, PUSH_I)
        XALOAD(kSaload, std::int16_t, 2, PUSH_I)
#undef XALOAD
        OP(kIstore)
            KVM_EXPECT_LOCAL(code[pc + 1]);
            // The tag is cleared along with the store because the compiler may reuse a local: one
            // that held a reference and now holds a number must not keep its old tag.
            S[lp + code[pc + 1]] = static_cast<std::uint32_t>(POP_I());
            T[lp + code[pc + 1]] = 0;
            pc += 2;
            NEXT();
        OP(kLstore) {
            const std::uint32_t i = lp + code[pc + 1];
            KVM_EXPECT_LOCAL(code[pc + 1] + 1u);
            const std::uint64_t v = static_cast<std::uint64_t>(POP_L());
            std::memcpy(S + i, &v, 8);
            std::memset(T + i, 0, 2);
            pc += 2;
            NEXT();
        }
        OP(kAstore)
            KVM_EXPECT_LOCAL(code[pc + 1]);
            // The counterpart of istore: the tag becomes 1, so the local is known to hold a
            // reference from here on, even if the value is null.
            S[lp + code[pc + 1]] = POP_R();
            T[lp + code[pc + 1]] = 1;
            pc += 2;
            NEXT();
// A store to a local read back at once (x = ...; then x again): the value
// stays on the stack, the load in the same step.
#define ISTORE_N(n)                                     \
    OP(kIstore##n) {                                    \
        const std::size_t i = lp + n;                   \
        KVM_EXPECT_LOCAL(n);                            \
        if (fuse && code[pc + 1] == kIload##n) {        \
            KVM_EXPECT_DEPTH(1);                        \
            KVM_EXPECT_INT(sp - 1);                     \
            S[i] = S[sp - 1];                           \
            T[i] = 0;                                   \
            ++executed;                                 \
            pc += 2;                                    \
            NEXT();                                     \
        }                                               \
        S[i] = static_cast<std::uint32_t>(POP_I());     \
        T[i] = 0;                                       \
        pc += 1;                                        \
        NEXT();                                         \
    }
        // The stored value is also what the load would push, so it is copied and left on top. For
        // istore_1 iload_1 the depth is the same after both, and pc moves past the two one-byte
        // instructions.
        ISTORE_N(0)
        ISTORE_N(1)
        ISTORE_N(2)
        ISTORE_N(3)
#undef ISTORE_N
#define LSTORE_N(n)                                                                        \
    OP(kLstore##n) {                                                                       \
        const std::size_t i = lp + n;                                                      \
        KVM_EXPECT_LOCAL(n + 1u);                                                          \
        if (fuse && code[pc + 1] == kLload##n) {                                           \
            KVM_EXPECT_DEPTH(2);                                                           \
            std::memcpy(S + i, S + sp - 2, 8);                                             \
            std::memset(T + i, 0, 2);                                                      \
            ++executed;                                                                    \
            pc += 2;                                                                       \
            NEXT();                                                                        \
        }                                                                                  \
        const std::uint64_t v = static_cast<std::uint64_t>(POP_L());                       \
        std::memcpy(S + i, &v, 8);                                                         \
        std::memset(T + i, 0, 2);                                                          \
        pc += 1;                                                                           \
        NEXT();                                                                            \
    }
        LSTORE_N(0)
        LSTORE_N(1)
        LSTORE_N(2)
        LSTORE_N(3)
#undef LSTORE_N
#define ASTORE_N(n)                   \
    OP(kAstore##n) {                  \
        const std::size_t i = lp + n; \
        KVM_EXPECT_LOCAL(n);          \
        S[i] = POP_R();               \
        T[i] = 1;                     \
        pc += 1;                      \
        NEXT();                       \
    }
        ASTORE_N(0)
        ASTORE_N(1)
        ASTORE_N(2)
        ASTORE_N(3)
#undef ASTORE_N
        OP(kIastore) {
            // Operands come off in reverse order: value, index, array. ARRAY_ELEMENTS then pops
            // the array and checks null before bounds, so a null array with a bad index gives a
            // NullPointerException.
            const std::int32_t v = POP_I();
            const std::int32_t index = POP_I();
            ARRAY_ELEMENTS(a, index);
            std::memcpy(data + 4 * i, &v, 4);
            pc += 1;
            NEXT();
        }
        // byte and boolean arrays share this instruction, so the element type has to be read from
        // the array's class. Storing 2 keeps 0 in a boolean array and 2 in a byte array.
        OP(kBastore) {
            const std::int32_t v = POP_I();
            const std::int32_t index = POP_I();
            ARRAY_ELEMENTS(a, index);
            // boolean arrays keep 0 or 1.
            data[i] = class_of(a)->element == 'Z' ? static_cast<std::uint8_t>(v & 1) : static_cast<std::uint8_t>(v);
            pc += 1;
            NEXT();
        }
        OP(kCastore)
        OP(kSastore) {
            const std::int32_t v = POP_I();
            const std::int32_t index = POP_I();
            ARRAY_ELEMENTS(a, index);
            // char and short stores keep the same low 16 bits, so they need no separate code. The
            // difference shows at the load: 0xFFFF reads as 65535 from a char array and as -1 from
            // a short array.
            const std::uint16_t h = static_cast<std::uint16_t>(v);
            std::memcpy(data + 2 * i, &h, 2);
            pc += 1;
            NEXT();
        }
        OP(kLastore) {
            const std::uint64_t v = static_cast<std::uint64_t>(POP_L());
            const std::int32_t index = POP_I();
            const Ref a = POP_R();
            NULL_CHECK(a);
            // One unsigned comparison covers both ends: an index of -1 becomes 4294967295, which
            // is not below any array length, while the message still shows the signed value.
            if (static_cast<std::uint32_t>(index) >= array_length(a))
                THROW("java/lang/ArrayIndexOutOfBoundsException", std::to_string(index));
            std::memcpy(heap + a + kArrayDataOffset + 8 * static_cast<std::uint32_t>(index), &v, 8);
            pc += 1;
            NEXT();
        }
        OP(kAastore) {
            const Ref v = POP_R();
            const std::int32_t index = POP_I();
            const Ref a = POP_R();
            NULL_CHECK(a);
            if (static_cast<std::uint32_t>(index) >= array_length(a))
                THROW("java/lang/ArrayIndexOutOfBoundsException", std::to_string(index));
            // An array variable can refer to an array of a narrower type, so the value's class is
            // checked against the array's own component type at each store. Storing an Integer in
            // a String[] seen as Object[] fails here. Null fits any component type and skips the
            // check.
            if (v) {
                ClassInfo* element = class_of(a)->component;
                ClassInfo* vc = class_of(v);
                if (element && !is_subclass(vc, element)) THROW("java/lang/ArrayStoreException", dotted(vc->name));
            }
            std::memcpy(heap + a + kArrayDataOffset + 4 * static_cast<std::uint32_t>(index), &v, 4);
            pc += 1;
            NEXT();
        }
        OP(kPop)
            KVM_EXPECT_DEPTH(1);
            --sp;
            pc += 1;
            NEXT();
        OP(kPop2)
            KVM_EXPECT_DEPTH(2);
            sp -= 2;
            pc += 1;
            NEXT();
        OP(kDup)
            KVM_EXPECT_DEPTH(1);
            KVM_EXPECT_ROOM(1);
            // The combined step is tried for references alone, since a getfield takes its object
            // from the top. The original reference stays below, and the field's value goes where
            // the duplicate would have been.
            if (T[sp - 1]) {
                FUSED_GETFIELD(S[sp - 1])
            }
            S[sp] = S[sp - 1], T[sp] = T[sp - 1];
            ++sp;
            pc += 1;
            NEXT();
        // The top value is first copied into the new slot, which then serves as the source when
        // the lowest slot is overwritten, so no temporary is needed. Tags move with the values: 5
        // 7 becomes 7 5 7, and if 7 stands for a reference both copies are tagged as one.
        OP(kDupX1) {
            KVM_EXPECT_DEPTH(2);
            KVM_EXPECT_ROOM(1);
            // b a -> a b a
            S[sp] = S[sp - 1], T[sp] = T[sp - 1];
            S[sp - 1] = S[sp - 2], T[sp - 1] = T[sp - 2];
            S[sp - 2] = S[sp], T[sp - 2] = T[sp];
            ++sp;
            pc += 1;
            NEXT();
        }
        // Slots are moved from the top down, so each is read before it is overwritten: 1 2 3 first
        // becomes 1 2 3 3, then 1 2 2 3, then 1 1 2 3, and the copy kept at the top is put at the
        // bottom for 3 1 2 3.
        OP(kDupX2) {
            KVM_EXPECT_DEPTH(3);
            KVM_EXPECT_ROOM(1);
            // c b a -> a c b a
            S[sp] = S[sp - 1], T[sp] = T[sp - 1];
            S[sp - 1] = S[sp - 2], T[sp - 1] = T[sp - 2];
            S[sp - 2] = S[sp - 3], T[sp - 2] = T[sp - 3];
            S[sp - 3] = S[sp], T[sp - 3] = T[sp];
            ++sp;
            pc += 1;
            NEXT();
        }
        OP(kDup2)
            KVM_EXPECT_DEPTH(2);
            KVM_EXPECT_ROOM(2);
            // Two slots are copied whatever they are, so this serves for two ints, two references
            // or one long; the two tags are copied and not assumed.
            std::memcpy(S + sp, S + sp - 2, 8), std::memcpy(T + sp, T + sp - 2, 2);
            sp += 2;
            pc += 1;
            NEXT();
        // Of 1 2 3 the upper pair goes underneath: 2 3 1 2 3. The two new slots are filled first
        // and then read again for the lowest two, after slot 1 has been moved up out of their way.
        OP(kDup2X1) {
            KVM_EXPECT_DEPTH(3);
            KVM_EXPECT_ROOM(2);
            // c b a -> b a c b a
            S[sp + 1] = S[sp - 1], T[sp + 1] = T[sp - 1];
            S[sp] = S[sp - 2], T[sp] = T[sp - 2];
            S[sp - 1] = S[sp - 3], T[sp - 1] = T[sp - 3];
            S[sp - 2] = S[sp + 1], T[sp - 2] = T[sp + 1];
            S[sp - 3] = S[sp], T[sp - 3] = T[sp];
            sp += 2;
            pc += 1;
            NEXT();
        }
        // With 1 2 3 4 the result is 3 4 1 2 3 4. It is the same scheme one slot deeper: the
        // copies at the top are the source for the bottom pair once 1 and 2 have moved up. Longs
        // need no case of their own, as each is simply two slots here.
        OP(kDup2X2) {
            KVM_EXPECT_DEPTH(4);
            KVM_EXPECT_ROOM(2);
            // d c b a -> b a d c b a
            S[sp + 1] = S[sp - 1], T[sp + 1] = T[sp - 1];
            S[sp] = S[sp - 2], T[sp] = T[sp - 2];
            S[sp - 1] = S[sp - 3], T[sp - 1] = T[sp - 3];
            S[sp - 2] = S[sp - 4], T[sp - 2] = T[sp - 4];
            S[sp - 3] = S[sp + 1], T[sp - 3] = T[sp + 1];
            S[sp - 4] = S[sp], T[sp - 4] = T[sp];
            sp += 2;
            pc += 1;
            NEXT();
        }
        OP(kSwap) {
            KVM_EXPECT_DEPTH(2);
            // Value and tag are both held aside, since one of the two slots may be a reference and
            // the other an int; swapping the values alone would leave the tags on the wrong ones.
            const std::uint32_t v = S[sp - 1];
            const std::uint8_t g = T[sp - 1];
            S[sp - 1] = S[sp - 2], T[sp - 1] = T[sp - 2];
            S[sp - 2] = v, T[sp - 2] = g;
            pc += 1;
            NEXT();
        }
        // Binary operations in place: the result takes the lower operand's
        // slots, whose tags already say "no reference".
#define INT_BINARY(expr)                                \
    do {                                                \
        KVM_EXPECT_DEPTH(2);                            \
        KVM_EXPECT_INT(sp - 1);                         \
        KVM_EXPECT_INT(sp - 2);                         \
        const std::uint32_t b = S[sp - 1];              \
        const std::uint32_t a = S[sp - 2];              \
        S[sp - 2] = (expr);                             \
        --sp;                                           \
        pc += 1;                                        \
    } while (0)
// An int operation whose result is at once stored to a numbered local (s
// += x) or to an int field already quickened (o.f = o.f + x): both in one
// step, a null object thrown at the putfield with the stack as it is there.
#define INT_BINARY_TO_FIELD(expr)                                        \
    do {                                                                 \
        KVM_EXPECT_DEPTH(2);                                             \
        KVM_EXPECT_INT(sp - 1);                                          \
        KVM_EXPECT_INT(sp - 2);                                          \
        const std::uint32_t b = S[sp - 1];                               \
        const std::uint32_t a = S[sp - 2];                               \
        const std::uint32_t r_ = (expr);                                 \
        const unsigned store_ = static_cast<unsigned>(code[pc + 1]) - kIstore0; \
        if (fuse && store_ < 4) {                                        \
            KVM_EXPECT_LOCAL(store_);                                    \
            S[lp + store_] = r_;                                         \
            T[lp + store_] = 0;                                          \
            sp -= 2;                                                     \
            ++executed;                                                  \
            pc += 2;                                                     \
            NEXT();                                                      \
        }                                                                \
        if (fuse && code[pc + 1] == kPutfield) {                         \
            const CpCache& q_ = cls->cp_cache[U2(code + pc + 2)];        \
            if (q_.quick_put == 'I') {                                   \
                KVM_EXPECT_DEPTH(3);                                     \
                KVM_EXPECT_REF(sp - 3);                                  \
                const Ref o_ = S[sp - 3];                                \
                ++executed;                                              \
                pc += 1;                                                 \
                if (o_ == 0) {                                           \
                    S[sp - 2] = r_;                                      \
                    --sp;                                                \
                    THROW("java/lang/NullPointerException", "");         \
                }                                                        \
                std::memcpy(H + o_ + q_.quick_offset, &r_, 4);           \
                sp -= 3;                                                 \
                pc += 3;                                                 \
                NEXT();                                                  \
            }                                                            \
        }                                                                \
        S[sp - 2] = r_;                                                  \
        --sp;                                                            \
        pc += 1;                                                         \
    } while (0)
// Two longs in four slots become one in the lower two, so the depth drops by 2. The arithmetic is
// unsigned and wraps modulo 2 to the 64th, which is what Java asks of ladd, lsub and lmul; signed
// overflow would be undefined in C++.
#define LONG_BINARY(expr)                                                       \
    do {                                                                        \
        KVM_EXPECT_DEPTH(4);                                                    \
        KVM_EXPECT_INT(sp - 1);                                                 \
        KVM_EXPECT_INT(sp - 2);                                                 \
        KVM_EXPECT_INT(sp - 3);                                                 \
        KVM_EXPECT_INT(sp - 4);                                                 \
        std::uint64_t a, b;                                                     \
        std::memcpy(&b, S + sp - 2, 8);                                         \
        std::memcpy(&a, S + sp - 4, 8);                                         \
        const std::uint64_t r_ = (expr);                                        \
        std::memcpy(S + sp - 4, &r_, 8);                                        \
        sp -= 2;                                                                \
        pc += 1;                                                                \
    } while (0)
// The count is an int, one slot, above a long of two slots, so the operands take three slots and
// not four. The result stays where the long was and just the count is dropped.
#define LONG_SHIFT(expr)                                                        \
    do {                                                                        \
        KVM_EXPECT_DEPTH(3);                                                    \
        KVM_EXPECT_INT(sp - 1);                                                 \
        KVM_EXPECT_INT(sp - 2);                                                 \
        KVM_EXPECT_INT(sp - 3);                                                 \
        const std::uint32_t n = S[sp - 1] & 63;                                 \
        std::uint64_t a;                                                        \
        std::memcpy(&a, S + sp - 3, 8);                                         \
        const std::uint64_t r_ = (expr);                                        \
        std::memcpy(S + sp - 3, &r_, 8);                                        \
        sp -= 1;                                                                \
        pc += 1;                                                                \
    } while (0)
        // Operands are unsigned, so overflow wraps as in Java: 2147483647 + 1 gives the bits of
        // -2147483648. The macro takes the store that may follow in the same step, and otherwise
        // leaves the result on the stack with pc on the next instruction.
        OP(kIadd)
            INT_BINARY_TO_FIELD(a + b);
            NEXT();
        OP(kIsub)
            INT_BINARY_TO_FIELD(a - b);
            NEXT();
        OP(kImul)
            INT_BINARY_TO_FIELD(a * b);
            NEXT();
        OP(kIand)
            INT_BINARY_TO_FIELD(a & b);
            NEXT();
        OP(kIor)
            INT_BINARY_TO_FIELD(a | b);
            NEXT();
        OP(kIxor)
            INT_BINARY_TO_FIELD(a ^ b);
            NEXT();
        // An int shift uses five bits of its count: 33 shifts by 1. The mask also keeps the C++
        // shift inside its defined range of 0 to 31.
        OP(kIshl)
            INT_BINARY_TO_FIELD(a << (b & 31));
            NEXT();
        // The cast to signed makes the right shift copy the sign bit, so -8 >> 1 is -4. kIushr
        // below shifts the unsigned value and brings in zeros.
        OP(kIshr)
            INT_BINARY_TO_FIELD(static_cast<std::uint32_t>(static_cast<std::int32_t>(a) >> (b & 31)));
            NEXT();
        OP(kIushr)
            INT_BINARY_TO_FIELD(a >> (b & 31));
            NEXT();
        OP(kIdiv)
        OP(kIrem) {
            const std::int32_t b = POP_I();
            const std::int32_t a = POP_I();
            // pc has not moved yet, so the exception is thrown at the division itself. Both
            // operands are already popped, which does no harm as a handler starts with an emptied
            // stack.
            if (b == 0) THROW("java/lang/ArithmeticException", "/ by zero");
            std::int32_t r;
            // Dividing the smallest int by -1 overflows, and in C++ that is undefined and traps on
            // some processors. Java wants the wrapped result: 0 minus 0x80000000 is 0x80000000
            // again, and the remainder is 0. For other dividends the negation is the ordinary
            // quotient, so 7 / -1 gives -7.
            if (b == -1) {
                r = code[pc] == kIdiv ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a)) : 0;
            } else {
                r = code[pc] == kIdiv ? a / b : a % b;
            }
            PUSH_I(r);
            pc += 1;
            NEXT();
        }
        OP(kLadd)
            LONG_BINARY(a + b);
            NEXT();
        OP(kLsub)
            LONG_BINARY(a - b);
            NEXT();
        OP(kLmul)
            LONG_BINARY(a * b);
            NEXT();
        OP(kLand)
            LONG_BINARY(a & b);
            NEXT();
        OP(kLor)
            LONG_BINARY(a | b);
            NEXT();
        OP(kLxor)
            LONG_BINARY(a ^ b);
            NEXT();
        OP(kLshl)
            LONG_SHIFT(a << n);
            NEXT();
        OP(kLshr)
            LONG_SHIFT(static_cast<std::uint64_t>(static_cast<std::int64_t>(a) >> n));
            NEXT();
        OP(kLushr)
            LONG_SHIFT(a >> n);
            NEXT();
#undef INT_BINARY
#undef LONG_BINARY
#undef LONG_SHIFT
        OP(kLdiv)
        OP(kLrem) {
            const std::int64_t b = POP_L();
            const std::int64_t a = POP_L();
            if (b == 0) THROW("java/lang/ArithmeticException", "/ by zero");
            std::int64_t r;
            // The same overflow exists for the smallest long, so -1 is again handled by a wrapping
            // unsigned negation and a remainder of 0.
            if (b == -1) {
                r = code[pc] == kLdiv ? static_cast<std::int64_t>(0u - static_cast<std::uint64_t>(a)) : 0;
            } else {
                r = code[pc] == kLdiv ? a / b : a % b;
            }
            PUSH_L(r);
            pc += 1;
            NEXT();
        }
        OP(kIneg)
            KVM_EXPECT_DEPTH(1);
            KVM_EXPECT_INT(sp - 1);
            // Negation as an unsigned subtraction, so the smallest int yields itself instead of
            // overflowing.
            S[sp - 1] = 0u - S[sp - 1];
            pc += 1;
            NEXT();
        OP(kLneg) {
            KVM_EXPECT_DEPTH(2);
            KVM_EXPECT_INT(sp - 1);
            KVM_EXPECT_INT(sp - 2);
            std::uint64_t a;
            std::memcpy(&a, S + sp - 2, 8);
            a = 0u - a;
            std::memcpy(S + sp - 2, &a, 8);
            pc += 1;
            NEXT();
        }
        OP(kIinc) {
            const std::uint32_t i = lp + code[pc + 1];
            KVM_EXPECT_LOCAL(code[pc + 1]);
            KVM_EXPECT_INT(i);
            // The step is a signed byte: 0xFF adds -1. It is widened through int32 first, so that
            // the unsigned addition wraps to the right value.
            S[i] += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(code[pc + 2])));
            pc += 3;
            // A loop's step and its jump back to the test: one step.
            if (fuse && code[pc] == kGoto) {
                // pc is already on the goto, so its offset counts from the right place. BRANCH may
                // return from here at a scheduling point, and the goto must be counted before
                // that.
                ++executed;
                BRANCH(S2(code + pc + 1));
            }
            NEXT();
        }
        OP(kI2l)
            PUSH_L(static_cast<std::int64_t>(POP_I()));
            pc += 1;
            NEXT();
        OP(kL2i)
            PUSH_I(static_cast<std::uint32_t>(static_cast<std::uint64_t>(POP_L())));
            pc += 1;
            NEXT();
        // i2b, i2c and i2s cut the int to the small type and widen it again by that type's own
        // rule: 200 becomes -56 by i2b, -1 becomes 65535 by i2c, and 40000 becomes -25536 by i2s.
        OP(kI2b)
            PUSH_I(static_cast<std::int8_t>(POP_I()));
            pc += 1;
            NEXT();
        OP(kI2c)
            PUSH_I(static_cast<std::uint16_t>(POP_I()));
            pc += 1;
            NEXT();
        OP(kI2s)
            PUSH_I(static_cast<std::int16_t>(POP_I()));
            pc += 1;
            NEXT();
        OP(kLcmp) {
            const std::int64_t b = POP_L();
            const std::int64_t a = POP_L();
            // The result is formed by comparing and not by subtracting, as a difference of two
            // longs can overflow and show the wrong sign.
            PUSH_I(a < b ? -1 : a > b ? 1 : 0);
            pc += 1;
            NEXT();
        }
// The operand is popped before BRANCH, which may save the frame and return; a thread that stops
// here must not find the tested value on its stack when it goes on.
#define IF_ZERO(op, cond)                      \
    OP(op) {                                   \
        const std::int32_t v = POP_I();        \
        if (cond) BRANCH(S2(code + pc + 1));   \
        else pc += 3;                          \
        NEXT();                                \
    }
        IF_ZERO(kIfeq, v == 0)
        IF_ZERO(kIfne, v != 0)
        IF_ZERO(kIflt, v < 0)
        IF_ZERO(kIfge, v >= 0)
        IF_ZERO(kIfgt, v > 0)
        IF_ZERO(kIfle, v <= 0)
#undef IF_ZERO
#define IF_COMPARE(op, cond)                   \
    OP(op) {                                   \
        const std::int32_t b = POP_I();        \
        const std::int32_t a = POP_I();        \
        if (cond) BRANCH(S2(code + pc + 1));   \
        else pc += 3;                          \
        NEXT();                                \
    }
        IF_COMPARE(kIfIcmpeq, a == b)
        IF_COMPARE(kIfIcmpne, a != b)
        IF_COMPARE(kIfIcmplt, a < b)
        IF_COMPARE(kIfIcmpge, a >= b)
        IF_COMPARE(kIfIcmpgt, a > b)
        IF_COMPARE(kIfIcmple, a <= b)
#undef IF_COMPARE
        OP(kIfAcmpeq)
        OP(kIfAcmpne) {
            const Ref b = POP_R();
            const Ref a = POP_R();
            // Both sides are truth values: if_acmpeq branches when the references are equal and
            // if_acmpne when they are not. Equality means the same object, so comparing the two
            // Refs is enough.
            if ((a == b) == (code[pc] == kIfAcmpeq)) BRANCH(S2(code + pc + 1));
            else pc += 3;
            NEXT();
        }
        OP(kIfnull)
        OP(kIfnonnull) {
            const Ref a = POP_R();
            if ((a == 0) == (code[pc] == kIfnull)) BRANCH(S2(code + pc + 1));
            else pc += 3;
            NEXT();
        }
        OP(kGoto)
            BRANCH(S2(code + pc + 1));
            NEXT();
        OP(kGotoW)
            BRANCH(S4(code + pc + 1));
            NEXT();
        // Takes the same time however many cases there are: the key's distance from `low` picks an
        // entry in a list of offsets. The default offset is loaded first and stays in force when
        // the key is out of range.
        OP(kTableswitch) {
            const std::int32_t key = POP_I();
            // The operands begin at the next multiple of 4 counted from the start of the code.
            // With the instruction at pc 5 the position after the opcode is 6, the padding is 2
            // and the table starts at 8.
            const std::uint8_t* base = code + pc + 1 + ((4 - (pc + 1) % 4) % 4);
            const std::int32_t low = S4(base + 4);
            const std::int32_t high = S4(base + 8);
            std::int32_t offset = S4(base);
            // The index is computed in 64 bits because key minus low can exceed an int when the
            // two lie far apart. With low 3 and key 5 the entry is number 2, read at base + 20.
            if (key >= low && key <= high)
                offset = S4(base + 12 + 4 * (static_cast<std::int64_t>(key) - low));
            BRANCH(offset);
            NEXT();
        }
        OP(kLookupswitch) {
            const std::int32_t key = POP_I();
            const std::uint8_t* base = code + pc + 1 + ((4 - (pc + 1) % 4) % 4);
            std::int32_t offset = S4(base);
            // A binary search over pairs of key and offset, 8 bytes each, which depends on the
            // keys being in ascending order as the class file format requires. Without pairs `hi`
            // is -1, the loop does not run and the default offset is used.
            std::int32_t lo = 0, hi = S4(base + 4) - 1;
            while (lo <= hi) {
                const std::int32_t mid = lo + (hi - lo) / 2;
                const std::int32_t k = S4(base + 8 + 8 * mid);
                if (k == key) {
                    offset = S4(base + 12 + 8 * mid);
                    break;
                }
                if (k < key) lo = mid + 1;
                else hi = mid - 1;
            }
            BRANCH(offset);
            NEXT();
        }
        OP(kIreturn)
        OP(kLreturn)
        OP(kAreturn)
        OP(kReturn) {
            const std::uint8_t op = code[pc];
            // The result is popped into 64 bits that fit every return type, because the frame it
            // comes from is gone before it can be pushed for the caller.
            std::uint64_t value = 0;
            if (op == kLreturn) value = static_cast<std::uint64_t>(POP_L());
            else if (op == kAreturn) value = POP_R();
            else if (op == kIreturn) value = static_cast<std::uint32_t>(POP_I());
            // A copy, since the frame itself is removed below while its class and monitor are
            // still needed. The monitor is given up before the frame is popped, so that a failure
            // is thrown inside the method that is returning.
            const Frame done = *f;
            if (done.sync && !monitor_exit(&t, done.sync)) {
                KVM_SAVE_FRAME();
                ex = new_throwable("java/lang/IllegalMonitorStateException", "");
                goto throw_exception;
            }
            t.frames.pop_back();
            // The frame belonged to a static initialiser that ended normally. The class is marked
            // before the waiting threads are woken, so they find it initialised when they try
            // again.
            if (done.init) {
                done.init->state = ClassState::kInitialized;
                InitDone(done.init);
            }
            if (t.frames.empty()) {
                // The thread with id 1 hands its last return value to whoever runs the VM. For a
                // thread of any id, an empty frame stack means the thread is over, and there is no
                // frame left to save.
                if (t.id == 1) {
                    main_done = true;
                    main_result = value;
                }
                bytecodes += executed;
                thread_ended(&t);
                return Switch::kSwitch;
            }
            KVM_LOAD_FRAME();
            // The caller's pc still points at its invoke, which lets an exception from the callee
            // find the right handlers. Now it is moved on: 5 bytes for invokeinterface, 3 for the
            // others. After a static initialiser it stays, so that the instruction that needed the
            // class runs again.
            if (!done.init) pc += code[pc] == kInvokeinterface ? 5 : 3;
            // The caller's saved sp was set below the arguments when the frame was pushed, so the
            // result lands where the first argument was. A void method pushes nothing.
            if (op == kLreturn) PUSH_L(value);
            else if (op == kAreturn) PUSH_R(static_cast<Ref>(value));
            else if (op == kIreturn) PUSH_I(static_cast<std::uint32_t>(value));
            NEXT();
        }
        OP(kGetstatic)
        OP(kPutstatic) {
            const std::uint16_t index = U2(code + pc + 1);
            CpCache& entry = cls->cp_cache[index];
            // Quickened: resolved, checked and its class initialised on an
            // earlier run of this instruction.
            if (std::uint32_t* const slot = entry.quick_static) {
                // Reads and writes are quickened separately. A kind of 0 means that this direction
                // has not been checked yet, so a putstatic after a quickened getstatic still takes
                // the long way once and has its test for final fields made.
                const char kind = code[pc] == kPutstatic ? entry.quick_put : entry.quick_get;
                if (kind == 'J') {
                    if (code[pc] == kPutstatic) {
                        const std::uint64_t v = static_cast<std::uint64_t>(POP_L());
                        slot[0] = static_cast<std::uint32_t>(v), slot[1] = static_cast<std::uint32_t>(v >> 32);
                    } else {
                        PUSH_L(static_cast<std::uint64_t>(slot[0]) | (static_cast<std::uint64_t>(slot[1]) << 32));
                    }
                    pc += 3;
                    NEXT();
                }
                if (kind == 'L') {
                    if (code[pc] == kPutstatic) slot[0] = POP_R();
                    else PUSH_R(slot[0]);
                    pc += 3;
                    NEXT();
                }
                if (kind) {
                    // The value is narrowed when it is stored, so a read can push the slot as it
                    // is.
                    if (code[pc] == kPutstatic) slot[0] = Narrow(kind, static_cast<std::uint32_t>(POP_I()));
                    else PUSH_I(slot[0]);
                    pc += 3;
                    NEXT();
                }
            }
            FieldInfo* field = entry.field;
            if (!field) {
                KVM_SAVE_FRAME();
                field = resolve_field(cls, index);
                if (!field) THROW_ERROR();
            }
            if (!(field->flags & kAccStatic))
                THROW("java/lang/IncompatibleClassChangeError", "expected a static field " + std::string(field->name));
            const bool put = code[pc] == kPutstatic;
            // A final static may be written by the class that declares it, for its initialiser;
            // from another class it is an error. The test applies to writes alone, and it runs
            // before the entry is quickened.
            if (put && (field->flags & kAccFinal) && field->owner != cls)
                THROW("java/lang/IllegalAccessError", "final field " + std::string(field->name));
            ClassInfo* owner = field->owner;
            if (owner->state != ClassState::kInitialized) {
                KVM_SAVE_FRAME();
                const Init r = Initialize(owner, ex);
                if (r == Init::kThrown) goto throw_exception;
                if (r == Init::kBlocked) SWITCH_THREAD();
                // The initialiser's frame is on top now. This frame was saved with pc at this
                // instruction and its operands untouched, so the whole instruction is repeated
                // when the initialiser returns.
                if (r == Init::kPushed) {
                    KVM_LOAD_FRAME();
                    break;
                }
            }
            std::uint32_t* slot = &owner->statics[field->slot];
            // The state can still be kInitializing here, when this thread is running the class's
            // own initialiser. The access goes ahead, but it is not quickened: the quick path has
            // no state test, and another thread taking it would not wait for the initialiser.
            if (owner->state == ClassState::kInitialized) {
                // Every check above holds for the next run too.
                const char kind = field->wide ? 'J' : field->reference ? 'L' : field->descriptor[0];
                entry.quick_static = slot;
                (put ? entry.quick_put : entry.quick_get) = kind;
            }
            if (put) {
                if (field->wide) {
                    const std::uint64_t v = static_cast<std::uint64_t>(POP_L());
                    slot[0] = static_cast<std::uint32_t>(v), slot[1] = static_cast<std::uint32_t>(v >> 32);
                } else if (field->reference) {
                    slot[0] = POP_R();
                } else {
                    slot[0] = Narrow(field->descriptor[0], static_cast<std::uint32_t>(POP_I()));
                }
            } else if (field->wide) {
                PUSH_L(static_cast<std::uint64_t>(slot[0]) | (static_cast<std::uint64_t>(slot[1]) << 32));
            } else if (field->reference) {
                PUSH_R(slot[0]);
            } else {
                PUSH_I(slot[0]);
            }
            pc += 3;
            NEXT();
        }
        OP(kGetfield) {
            const CpCache& entry = cls->cp_cache[U2(code + pc + 1)];
            if (const char kind = entry.quick_get) {
                // The object replaces itself with the field's value, so no room has to be checked.
                // `kind` decides the width and the tag; small types were narrowed when they were
                // stored and are read as a whole word.
                const std::uint32_t offset = entry.quick_offset;
                const Ref o = POP_R();
                NULL_CHECK(o);
                if (kind == 'L') {
                    PUSH_R(Word(H + o + offset));
                } else if (kind == 'J') {
                    std::uint64_t v;
                    std::memcpy(&v, H + o + offset, 8);
                    PUSH_L(v);
                } else {
                    PUSH_I(Word(H + o + offset));
                }
                pc += 3;
                NEXT();
            }
            goto field_access;
        }
        OP(kPutfield) {
            const CpCache& entry = cls->cp_cache[U2(code + pc + 1)];
            if (const char kind = entry.quick_put) {
                const std::uint32_t offset = entry.quick_offset;
                // A long value lies above its object, so it is popped first as two slots. The null
                // check comes after both pops, and pc is still at the putfield for the exception.
                if (kind == 'J') {
                    const std::uint64_t v = static_cast<std::uint64_t>(POP_L());
                    const Ref o = POP_R();
                    NULL_CHECK(o);
                    std::memcpy(H + o + offset, &v, 8);
                } else {
                    const std::uint32_t raw = kind == 'L' ? POP_R() : static_cast<std::uint32_t>(POP_I());
                    // An int or a reference as it is: no table jump to narrow.
                    const std::uint32_t v = kind == 'I' || kind == 'L' ? raw : Narrow(kind, raw);
                    const Ref o = POP_R();
                    NULL_CHECK(o);
                    std::memcpy(H + o + offset, &v, 4);
                }
                pc += 3;
                NEXT();
            }
            // Both field instructions share the slow path below, which reads the opcode again to
            // tell them apart. It is left out of the quick path so that the common case stays
            // short.
            goto field_access;
        }
        field_access: {
            // The first run of a getfield or putfield: resolved and checked,
            // then quickened.
            const std::uint16_t index = U2(code + pc + 1);
            CpCache& entry = cls->cp_cache[index];
            FieldInfo* field = entry.field;
            if (!field) {
                KVM_SAVE_FRAME();
                field = resolve_field(cls, index);
                if (!field) THROW_ERROR();
            }
            if (field->flags & kAccStatic)
                THROW("java/lang/IncompatibleClassChangeError", "expected a non-static field " + std::string(field->name));
            const std::uint32_t offset = field_offset(field->slot);
            const char kind = field->wide ? 'J' : field->reference ? 'L' : field->descriptor[0];
            // The offset depends on the field alone, so it can be set before the direction is
            // known. The quick paths look at quick_get or quick_put first, and those are set once
            // the checks for that direction are done.
            entry.quick_offset = offset;
            if (code[pc] == kGetfield) {
                entry.quick_get = kind;
                const Ref o = POP_R();
                NULL_CHECK(o);
                if (field->wide) {
                    std::uint64_t v;
                    std::memcpy(&v, heap + o + offset, 8);
                    PUSH_L(v);
                } else if (field->reference) {
                    PUSH_R(load32(o, offset));
                } else {
                    PUSH_I(load32(o, offset));
                }
            } else {
                // The final test precedes the setting of quick_put, so a refused write stays
                // unquickened and is refused again on the next run.
                if ((field->flags & kAccFinal) && field->owner != cls)
                    THROW("java/lang/IllegalAccessError", "final field " + std::string(field->name));
                entry.quick_put = kind;
                if (field->wide) {
                    const std::uint64_t v = static_cast<std::uint64_t>(POP_L());
                    const Ref o = POP_R();
                    NULL_CHECK(o);
                    std::memcpy(heap + o + offset, &v, 8);
                } else {
                    std::uint32_t v;
                    if (field->reference) {
                        v = POP_R();
                    } else {
                        v = Narrow(field->descriptor[0], static_cast<std::uint32_t>(POP_I()));
                    }
                    const Ref o = POP_R();
                    NULL_CHECK(o);
                    store32(o, offset, v);
                }
            }
            pc += 3;
            NEXT();
        }
        // Quickened invokes: a method ref already resolved and checked for
        // this instruction finds its target without the checks, and a plain
        // Java method (not native, synchronized or abstract) gets its frame
        // at once. Anything else takes the full path.
        OP(kInvokestatic) {
            // A static call is quickened after its class was initialised, so this path needs no
            // state test, and with no receiver there is no null check either.
            const CpCache& entry = cls->cp_cache[U2(code + pc + 1)];
            if (entry.call_op == kInvokestatic) {
                callee = entry.call_method;
                goto push_call;
            }
            goto invoke;
        }
        OP(kInvokespecial) {
            const CpCache& entry = cls->cp_cache[U2(code + pc + 1)];
            if (entry.call_op == kInvokespecial) {
                KVM_EXPECT_DEPTH(entry.call_args);
                KVM_EXPECT_REF(sp - entry.call_args);
                // The receiver is the deepest argument, `call_args` slots below the top. With 3
                // argument slots and sp at 20 it is in slot 17. Null is checked here because the
                // target is chosen without looking at the object.
                NULL_CHECK(S[sp - entry.call_args]);
                callee = entry.call_method;
                goto push_call;
            }
            goto invoke;
        }
        OP(kInvokevirtual) {
            const CpCache& entry = cls->cp_cache[U2(code + pc + 1)];
            if (entry.call_op == kInvokevirtual) {
                KVM_EXPECT_DEPTH(entry.call_args);
                KVM_EXPECT_REF(sp - entry.call_args);
                const Ref receiver = S[sp - entry.call_args];
                NULL_CHECK(receiver);
                // A method without a vtable place has one possible target, which was recorded.
                // Otherwise the target is read from the vtable of the receiver's own class, so the
                // entry serves receivers of every class.
                if (entry.call_kind == CpCache::kDirect) {
                    callee = entry.call_method;
                } else {
                    ClassInfo* const rc = class_of(receiver);
                    if (KVM_CHECK_TAGS) HOST_ASSERT(entry.call_vtable < rc->vtable.size());
                    callee = rc->vtable[entry.call_vtable];
                }
                // A native, synchronized or abstract method needs work that push_call does not do,
                // so it goes to the full path. The flags are tested on every run, since the method
                // varies with the receiver.
                if (!(callee->flags & (kAccNative | kAccSynchronized | kAccAbstract))) goto push_call;
            }
            goto invoke;
        }
        OP(kInvokeinterface) {
            const CpCache& entry = cls->cp_cache[U2(code + pc + 1)];
            if (entry.call_op == kInvokeinterface) {
                KVM_EXPECT_DEPTH(entry.call_args);
                KVM_EXPECT_REF(sp - entry.call_args);
                const Ref receiver = S[sp - entry.call_args];
                NULL_CHECK(receiver);
                const ClassInfo* const rc = class_of(receiver);
                const InterfaceCall& seen = interface_calls[InterfaceCallSlot(rc, entry.call_method)];
                // The table entry may belong to some other call that falls on the same place, so
                // both the class and the method must match. On a mismatch the full path finds the
                // target and QuickenCall writes the entry anew.
                if (seen.receiver == rc && seen.resolved == entry.call_method) {
                    callee = seen.target;
                    if (!(callee->flags & (kAccNative | kAccSynchronized | kAccAbstract))) goto push_call;
                }
            }
            goto invoke;
        }
        push_call:
            // `callee` a plain Java method whose invoke was checked before.
            if (trace_methods) [[unlikely]]
                TraceCall(callee);
        push_frame: {
            // The frame of `callee`, a Java method, above this one.
            MethodInfo* const target = callee;
            // The arguments already lie on the caller's stack in the order of the callee's locals,
            // so the new frame is laid over them and nothing is copied. With sp 20, 3 argument
            // slots and 5 locals, base is 17, the arguments are locals 0 to 2, and the operand
            // stack starts at 22.
            const std::uint32_t base = static_cast<std::uint32_t>(sp) - target->arg_slots;
            const std::uint32_t stack = base + target->max_locals;
            // Slots and frames are two limits, and deep recursion of small methods reaches the
            // second. The test uses the callee's declared maximum, so that pushes inside the
            // method need no test of their own.
            if (stack + target->max_stack > t.capacity || t.frames.size() >= t.max_frames)
                THROW(kStackOverflow, "");
            Ref lock = 0;
            // An instance method locks its receiver, which is local 0; a static one locks its
            // class's mirror. The mirror may have to be allocated, so the frame is saved while the
            // arguments are still counted on this stack.
            if (target->flags & kAccSynchronized) [[unlikely]] {
                if (target->is_static()) {
                    KVM_SAVE_FRAME();
                    lock = mirror_of(target->owner);
                    if (!lock) THROW("java/lang/OutOfMemoryError", "");
                } else {
                    lock = S[base];
                }
            }
            // The locals after the arguments, 20 and 21 in the example above, may hold values of
            // an earlier call. They are cleared with their tags before the frame becomes visible.
            for (std::uint32_t i = base + target->arg_slots; i < stack; ++i) S[i] = 0, T[i] = 0;
            // pc stays at the invoke, for the handler search and the later return. sp is set to
            // `base`, which takes the arguments off the caller's stack: from now on they are the
            // callee's locals.
            f->pc = static_cast<std::uint32_t>(pc);
            f->sp = base;
            PushFrame(t.frames, target, base, stack, lock);
            KVM_LOAD_FRAME();
            // Contended: the thread runs the method once the monitor is its.
            if (lock && !monitor_enter(&t, lock)) SWITCH_THREAD();
            // The frame is complete by now, so a thread stopped here goes on with the method's
            // first instruction. With this point and the one at backward jumps, neither recursion
            // nor a loop can keep a thread running past its slice.
            POINT();
            NEXT();
        }
        invoke: {
            // The full path for the four invoke instructions: resolve the method, choose the
            // target for the receiver, record it for the quick paths, then run a native at once or
            // go to push_frame for a Java method. Up to the choice of the target nothing is
            // popped, so the instruction can be repeated after a class was initialised.
            const std::uint8_t op = code[pc];
            const std::uint16_t index = U2(code + pc + 1);
            CpCache& entry = cls->cp_cache[index];
            MethodInfo* resolved = entry.method;
            if (!resolved) {
                KVM_SAVE_FRAME();
                resolved = resolve_method(cls, index, op == kInvokeinterface);
                if (!resolved) THROW_ERROR();
            }
            MethodInfo* target = resolved;
            // A static method is an active use of its class, so the class is initialised first.
            // When that pushes a frame, this instruction runs again afterwards and then finds the
            // class ready.
            if (op == kInvokestatic) {
                if (!resolved->is_static())
                    THROW("java/lang/IncompatibleClassChangeError", "expected a static method " + std::string(resolved->name));
                ClassInfo* owner = resolved->owner;
                if (owner->state != ClassState::kInitialized) {
                    KVM_SAVE_FRAME();
                    const Init r = Initialize(owner, ex);
                    if (r == Init::kThrown) goto throw_exception;
                    if (r == Init::kBlocked) SWITCH_THREAD();
                    if (r == Init::kPushed) {
                        KVM_LOAD_FRAME();
                        break;
                    }
                }
            } else {
                if (resolved->is_static())
                    THROW("java/lang/IncompatibleClassChangeError", "expected a non-static method " + std::string(resolved->name));
                KVM_EXPECT_DEPTH(resolved->arg_slots);
                KVM_EXPECT_REF(sp - resolved->arg_slots);
                const Ref receiver = S[sp - resolved->arg_slots];
                NULL_CHECK(receiver);
                if (op == kInvokevirtual) {
                    // The vtable place is the same in every subclass, so indexing the receiver's
                    // table finds its override. A method that resolved to an interface has no such
                    // place and is searched for by name and descriptor.
                    if (resolved->vtable_index >= 0) {
                        ClassInfo* rc = class_of(receiver);
                        if (KVM_CHECK_TAGS) HOST_ASSERT(static_cast<std::size_t>(resolved->vtable_index) < rc->vtable.size());
                        target = rc->vtable[static_cast<std::size_t>(resolved->vtable_index)];
                    } else if (resolved->owner->is_interface()) {
                        KVM_SAVE_FRAME();
                        target = SelectMethod(class_of(receiver), resolved, ex);
                        if (!target) goto throw_exception;
                    }
                } else if (op == kInvokeinterface) {
                    ClassInfo* rc = class_of(receiver);
                    // Remembers the last receiver class at this constant pool entry, as calls from
                    // one place often meet the same class. On a hit neither the interface check
                    // nor the search by name is repeated.
                    if (entry.last_class == rc) {
                        target = entry.last_method;
                    } else {
                        KVM_SAVE_FRAME();
                        // The verifier does not prove that an object implements an interface, so
                        // it is checked when a new receiver class turns up. The pair is stored
                        // after both the check and the search succeed.
                        if (resolved->owner->is_interface() && !is_subclass(rc, resolved->owner))
                            THROW("java/lang/IncompatibleClassChangeError",
                                  "class " + dotted(rc->name) + " does not implement " + dotted(resolved->owner->name));
                        target = SelectMethod(rc, resolved, ex);
                        if (!target) goto throw_exception;
                        entry.last_class = rc;
                        entry.last_method = target;
                    }
                } else if (entry.last_method) {
                    target = entry.last_method;
                } else {
                    // A call of a superclass's method through super: looked
                    // up from the superclass of this class.
                    if (resolved->name != "<init>" && (cls->flags & kAccSuper) && resolved->owner != cls &&
                        !resolved->owner->is_interface() && cls->super && is_subclass(cls, resolved->owner)) {
                        // The resolved method may lie higher up than the nearest override, so the
                        // search starts at the direct superclass. Constructors and the class's own
                        // private methods are excluded by the condition above and keep the
                        // resolved target. The answer is the same on each run, so it is kept in
                        // last_method.
                        MethodInfo* found = find_method(cls->super, resolved->name, resolved->descriptor);
                        if (found) target = found;
                    }
                    entry.last_method = target;
                }
            }
            if (target->flags & kAccAbstract)
                THROW("java/lang/AbstractMethodError", target->owner->name + "." + std::string(target->name));
            // Every check above holds for the next run of this instruction.
            QuickenCall(entry, op, resolved, target, op == kInvokestatic ? 0 : S[sp - resolved->arg_slots]);
            if (trace_methods) [[unlikely]]
                TraceCall(target);
            const std::uint32_t args = target->arg_slots;
            if (target->flags & kAccNative) {
                if (!target->native)
                    THROW("java/lang/UnsatisfiedLinkError", dotted(target->owner->name) + "." + std::string(target->name) +
                                                                std::string(target->descriptor));
                // The native gets its arguments in place on the operand stack. The frame is saved
                // with those arguments still counted, as a native can allocate or look at the
                // thread's state.
                KVM_SAVE_FRAME();
                NativeCall call(*this, S + sp - args, T + sp - args, args);
                {
                    // Also when an error exit unwinds the native: a
                    // temporary root left behind would give the collector
                    // a cell of a stack frame that is gone.
                    struct Scope {
                        VmState& vm;
                        NativeCall* outer;
                        std::size_t roots;
                        ~Scope() {
                            vm.native_call = outer;
                            if (vm.temp_roots.size() > roots) vm.temp_roots.resize(roots);
                        }
                    } scope{*this, native_call, temp_roots.size()};
                    // Set for the time of the call alone; Scope puts the outer value back when the
                    // block is left, by a return or by unwinding.
                    native_call = &call;
                    target->native(call);
                }
                // Tested before anything else the native left behind, because the VM must not go
                // on once a fatal error is recorded. The interpret loop ends with it as well.
                if (fatal) {
                    bytecodes += executed;
                    return Switch::kFatal;
                }
                // The native asked for a class to be initialised first. Its arguments are still on
                // the stack and pc has not moved, so the invoke is made a second time, and this
                // native must not have had effects before it asked.
                if (call.init_needed()) {
                    const Init r = Initialize(static_cast<ClassInfo*>(call.init_needed()), ex);
                    if (r == Init::kThrown) goto throw_exception;
                    if (r == Init::kBlocked) SWITCH_THREAD();
                    KVM_LOAD_FRAME();
                    break;  // the call again, once initialised
                }
                if (call.exception()) {
                    // The result is dropped with the frame's operand stack.
                    t.suspend_pending = false;
                    t.switch_pending = false;
                    ex = call.exception();
                    goto throw_exception;
                }
                // sp is read back from the frame when the native says it worked on the stack
                // itself. Otherwise the arguments are dropped here and the result is pushed
                // according to the method's return type.
                if (call.used_stack()) {
                    sp = f->sp;
                } else {
                    sp -= args;
                    switch (target->ret) {
                    case 'I':
                        PUSH_I(static_cast<std::uint32_t>(call.result()));
                        break;
                    case 'J':
                        PUSH_L(call.result());
                        break;
                    case 'L':
                        PUSH_R(static_cast<Ref>(call.result()));
                        break;
                    default:
                        break;
                    }
                }
                if (MethodInfo* after = static_cast<MethodInfo*>(call.after_method())) {
                    // The call the native asked for (a constructor): its
                    // frame above this one, which goes on after the invoke
                    // when it returns.
                    const std::uint32_t base = sp;
                    const std::uint32_t stack = base + after->max_locals;
                    if (stack + after->max_stack > t.capacity || t.frames.size() >= t.max_frames)
                        THROW(kStackOverflow, "");
                    // The receiver becomes local 0 of the requested method, in the first slot
                    // above the native's own result. That result lies below `base` and therefore
                    // stays on this frame's stack while the method runs.
                    S[base] = call.after_receiver();
                    T[base] = 1;
                    for (std::uint32_t i = base + 1; i < stack; ++i) S[i] = 0, T[i] = 0;
                    // pc is left at the invoke, as for any call: the return instruction steps over
                    // it. Moving it here as well would skip code.
                    f->pc = pc;
                    f->sp = base;
                    PushFrame(t.frames, after, base, stack, 0);
                    KVM_LOAD_FRAME();
                    break;
                }
                // Moved on before any switch below, so a thread that sleeps, waits or is suspended
                // in a native goes on after the call and does not make it again.
                pc += op == kInvokeinterface ? 5 : 3;
                if (exited) SWITCH_THREAD();
                // The suspension is carried out now and not inside the native, when the result is
                // pushed and pc has moved on, so the frame is in a state from which it can be
                // resumed.
                if (t.suspend_pending) {
                    t.suspend_pending = false;
                    t.state = ThreadState::kSuspended;
                    t.switch_pending = true;
                }
                if (t.switch_pending) {
                    t.switch_pending = false;
                    SWITCH_THREAD();
                }
                break;
            }
            callee = target;
            goto push_frame;
        }
        OP(kNew) {
            const std::uint16_t index = U2(code + pc + 1);
            ClassInfo* k = cls->cp_cache[index].klass;
            if (!k) {
                KVM_SAVE_FRAME();
                k = resolve_class(cls, index);
                if (!k) THROW_ERROR();
            }
            // Tested before the class is initialised, so a refused `new` does not run an
            // initialiser.
            if (k->flags & (kAccInterface | kAccAbstract)) THROW("java/lang/InstantiationError", dotted(k->name));
            if (k->state != ClassState::kInitialized) {
                KVM_SAVE_FRAME();
                const Init r = Initialize(k, ex);
                if (r == Init::kThrown) goto throw_exception;
                if (r == Init::kBlocked) SWITCH_THREAD();
                if (r == Init::kPushed) {
                    KVM_LOAD_FRAME();
                    break;
                }
            }
            // new_object may collect, so the stack depth has to be right in the frame. The object
            // comes back zeroed, which gives the fields their default values; the constructor is a
            // separate invokespecial later in the code.
            KVM_SAVE_FRAME();
            const Ref o = new_object(k);
            if (!o) THROW_ERROR();
            PUSH_R(o);
            pc += 3;
            NEXT();
        }
        OP(kNewarray) {
            // Indexed by the instruction's type code: 4 is boolean, 5 char, 8 byte, 10 int and 11
            // long, so code 10 picks 'I'.
            static const char kElements[] = "????ZCFDBSIJ";
            const std::int32_t length = POP_I();
            KVM_SAVE_FRAME();
            ClassInfo* k = primitive_array_class(kElements[code[pc + 1] & 15]);
            if (!k) THROW_ERROR();
            const Ref a = new_array(k, length);
            if (!a) THROW_ERROR();
            PUSH_R(a);
            pc += 2;
            NEXT();
        }
        OP(kAnewarray) {
            const std::uint16_t index = U2(code + pc + 1);
            const std::int32_t length = POP_I();
            KVM_SAVE_FRAME();
            CpCache& entry = cls->cp_cache[index];
            // For this instruction last_class holds the array class, not the class the constant
            // names. The entry is a class constant and not a method ref, so it does not get in the
            // way of the interface call's use of the same member.
            ClassInfo* ak = entry.last_class;
            if (!ak) {
                ClassInfo* k = resolve_class(cls, index);
                if (!k) THROW_ERROR();
                ak = array_class_of(k);
                if (!ak) THROW_ERROR();
                entry.last_class = ak;
            }
            const Ref a = new_array(ak, length);
            if (!a) THROW_ERROR();
            PUSH_R(a);
            pc += 3;
            NEXT();
        }
        OP(kMultianewarray) {
            const std::uint16_t index = U2(code + pc + 1);
            const unsigned dims = code[pc + 3];
            KVM_EXPECT_DEPTH(dims);
            std::vector<std::int32_t> counts(dims);
            // The last dimension is on top, so the counts are filled from the end: for new
            // int[2][3] the first pop gives counts[1] = 3 and the second counts[0] = 2.
            for (unsigned i = dims; i > 0; --i) counts[i - 1] = POP_I();
            KVM_SAVE_FRAME();
            ClassInfo* k = resolve_class(cls, index);
            if (!k) THROW_ERROR();
            // All counts are looked at before the first array is made. new int[0][-1] must throw,
            // although no inner array would ever be created for it.
            for (std::int32_t n : counts)
                if (n < 0) THROW("java/lang/NegativeArraySizeException", std::to_string(n));
            // Depth first, each array filled before its parent is done.
            struct Level {
                ClassInfo* k;
                Ref array;
                std::int32_t next;
            };
            std::vector<Level> levels;
            // The guard below watches this variable itself, so it is declared first and protects
            // the outermost array from the moment `result` is assigned.
            Ref result = 0;
            // The arrays made so far hang from the outermost one.
            const RootGuard keep(*this, result);
            bool failed = false;
            // Makes one array and puts it on the list of arrays still to be filled. A failure is
            // noted in a flag, because the exception has to be raised outside this function
            // object.
            const auto open = [&](ClassInfo* ak, unsigned depth) -> Ref {
                const Ref a = new_array(ak, counts[depth]);
                if (!a) failed = true;
                else levels.push_back({ak, a, 0});
                return a;
            };
            result = open(k, 0);
            while (!failed && !levels.empty()) {
                // The number of open levels is also the depth. For new int[2][3] the outer array
                // opens level 1; the first row opens level 2, which equals `dims`, so it is closed
                // at once and keeps its zeros. The second row follows, then next reaches 2 and the
                // outer level closes. A count of 0 closes its level without a child.
                Level& top = levels.back();
                const unsigned depth = static_cast<unsigned>(levels.size());
                if (depth >= dims || top.next >= counts[depth - 1]) {
                    levels.pop_back();
                    continue;
                }
                const Ref child = open(top.k->component, depth);
                if (failed) break;
                // Fetched anew, since adding the child may have moved the vector's elements and
                // `top` with them. The child is stored in its parent before the next allocation,
                // so it is reachable from `result` by the time a collection can run.
                Level& parent = levels[levels.size() - 2];
                store32(parent.array, kArrayDataOffset + 4 * static_cast<std::uint32_t>(parent.next), child);
                ++parent.next;
            }
            if (failed) THROW_ERROR();
            PUSH_R(result);
            pc += 4;
            break;  // its vectors and root go first
        }
        OP(kArraylength) {
            const Ref a = POP_R();
            NULL_CHECK(a);
            PUSH_I(Word(H + a + kArrayLengthOffset));
            pc += 1;
            NEXT();
        }
        OP(kAthrow) {
            const Ref thrown = POP_R();
            NULL_CHECK(thrown);
            KVM_SAVE_FRAME();
            // The object thrown is used as it is. The null check before it turns `throw null` into
            // a NullPointerException.
            ex = thrown;
            goto throw_exception;
        }
        OP(kCheckcast)
        OP(kInstanceof) {
            const std::uint16_t index = U2(code + pc + 1);
            ClassInfo* k = cls->cp_cache[index].klass;
            if (!k) {
                KVM_SAVE_FRAME();
                k = resolve_class(cls, index);
                if (!k) THROW_ERROR();
            }
            KVM_EXPECT_DEPTH(1);
            KVM_EXPECT_REF(sp - 1);
            // The object is read but not popped: checkcast leaves it where it is, and instanceof
            // replaces it with its answer. Null passes any cast and is an instance of nothing.
            const Ref o = S[sp - 1];
            if (code[pc] == kCheckcast) {
                if (o && !is_subclass(class_of(o), k))
                    THROW("java/lang/ClassCastException",
                          dotted(class_of(o)->name) + " cannot be cast to " + dotted(k->name));
            } else {
                S[sp - 1] = o && is_subclass(class_of(o), k) ? 1 : 0;
                // The slot held a reference and now holds 0 or 1, so its tag has to change with
                // it.
                T[sp - 1] = 0;
            }
            pc += 3;
            NEXT();
        }
        OP(kMonitorenter) {
            const Ref o = POP_R();
            NULL_CHECK(o);
            pc += 1;
            // Contended: the thread goes on after the instruction once the
            // monitor is its.
            if (!monitor_enter(&t, o)) SWITCH_THREAD();
            NEXT();
        }
        OP(kMonitorexit) {
            const Ref o = POP_R();
            NULL_CHECK(o);
            // Fails when the thread does not own the monitor. pc is moved after the success, so
            // the exception is raised at this instruction.
            if (!monitor_exit(&t, o)) THROW("java/lang/IllegalMonitorStateException", "");
            pc += 1;
            NEXT();
        }
        OP(kWide) {
            // The prefix gives the instruction after it a two-byte index, so that locals above 255
            // can be reached. The second opcode is decoded here and does not go through the table.
            const std::uint8_t op = code[pc + 1];
            const std::uint32_t index = U2(code + pc + 2);
            const std::uint32_t i = lp + index;
            switch (op) {
            case kIload:
                KVM_EXPECT_LOCAL(index);
                KVM_EXPECT_INT(i);
                PUSH_I(S[i]);
                break;
            case kAload:
                KVM_EXPECT_LOCAL(index);
                KVM_EXPECT_REF(i);
                PUSH_R(S[i]);
                break;
            case kLload:
                KVM_EXPECT_LOCAL(index + 1);
                KVM_EXPECT_INT(i);
                KVM_EXPECT_INT(i + 1);
                KVM_EXPECT_ROOM(2);
                std::memcpy(S + sp, S + i, 8), std::memset(T + sp, 0, 2);
                sp += 2;
                break;
            case kIstore:
                KVM_EXPECT_LOCAL(index);
                S[i] = static_cast<std::uint32_t>(POP_I());
                T[i] = 0;
                break;
            case kAstore:
                KVM_EXPECT_LOCAL(index);
                S[i] = POP_R();
                T[i] = 1;
                break;
            case kLstore: {
                KVM_EXPECT_LOCAL(index + 1);
                const std::uint64_t v = static_cast<std::uint64_t>(POP_L());
                std::memcpy(S + i, &v, 8);
                std::memset(T + i, 0, 2);
                break;
            }
            default:  // iinc
                KVM_EXPECT_LOCAL(index);
                KVM_EXPECT_INT(i);
                S[i] += static_cast<std::uint32_t>(static_cast<std::int32_t>(S2(code + pc + 4)));
                // wide iinc has a further two-byte step, which makes it 6 bytes long: 2 are added
                // here and the common 4 below.
                pc += 2;
                break;
            }
            pc += 4;
            NEXT();
        }
        OP_ILLEGAL:
            // The verifier lets no other instruction through.
            if (KVM_CHECK_TAGS) HOST_ASSERT(!"an instruction the verifier refuses");
            // Ends the run and not just the thread: the frame is not saved, as nothing will go on
            // from it.
            fatal_error("Illegal bytecode " + std::to_string(code[pc]), 1);
            bytecodes += executed;
            return Switch::kFatal;
        }
        continue;

    // Comes here with `ex` set and the frame saved. A fatal error recorded while the exception was
    // being made takes precedence, as new_throwable can hand back a stand-by object in that case.
    throw_exception:
        if (fatal) {
            bytecodes += executed;
            return Switch::kFatal;
        }
        if (tracing(kTraceExceptions)) log("throw " + class_of(ex)->name + " in " + cls->name + "." + std::string(m->name));
        for (;;) {
            // Works on the frames directly and not on the interpreter's locals, as several frames
            // may be removed before one is found that catches. The saved pc of a calling frame is
            // that of its invoke, so the ranges are tested against the call.
            Frame& fr = t.frames.back();
            MethodInfo* fm = fr.method;
            ClassInfo* thrown = class_of(ex);
            std::int32_t handler = -1;
            // Entries are tried in the order of the table and the first match wins, so an inner
            // try block, which the compiler lists first, is served before an outer one.
            for (std::uint16_t h = 0; h < fm->handler_count && handler < 0; ++h) {
                const ExceptionEntry& e = fm->handlers[h];
                // The end is exclusive: a range from 4 to 10 covers an instruction at 9 but not
                // one at 10.
                if (fr.pc < e.start_pc || fr.pc >= e.end_pc) continue;
                // Type 0 catches everything, as used for finally blocks, so no class has to be
                // resolved.
                if (e.catch_type == 0) {
                    handler = e.handler_pc;
                    break;
                }
                ClassInfo* catch_class = fm->owner->cp_cache[e.catch_type].klass;
                if (!catch_class) {
                    // Resolving the catch class may fail and record an error of its own. That
                    // error is dropped and the entry treated as not matching, so the exception
                    // under way is neither replaced nor lost.
                    const VmError saved = last_error;
                    catch_class = resolve_class(fm->owner, e.catch_type);
                    last_error = saved;
                }
                if (catch_class && is_subclass(thrown, catch_class)) handler = e.handler_pc;
            }
            if (handler >= 0) {
                // A handler starts with the exception as its one operand; whatever the method had
                // on its stack is discarded. The locals stay as they were.
                fr.sp = fr.stack;
                S[fr.sp] = ex;
                T[fr.sp] = 1;
                ++fr.sp;
                fr.pc = static_cast<std::uint32_t>(handler);
                KVM_LOAD_FRAME();
                break;
            }
            // Read before the frame is popped, as `fr` refers to an element that is about to go
            // away.
            ClassInfo* init = fr.init;
            // Leaving a synchronized method gives its monitor up.
            if (fr.sync) monitor_exit(&t, fr.sync);
            t.frames.pop_back();
            // The exception left a static initialiser, so the class is failed for good: Initialize
            // throws the error recorded here on later uses. InitDone wakes the waiting threads,
            // which then meet the failed state.
            if (init) {
                init->state = ClassState::kError;
                init->error_class = "java/lang/NoClassDefFoundError";
                init->error_text = "Could not initialize class " + dotted(init->name);
                InitDone(init);
                // Errors pass on as they are; any other exception is wrapped in an
                // ExceptionInInitializerError. The old exception is rooted while the new one is
                // made, since the popped frame no longer holds it.
                if (!is_subclass(thrown, error_class)) {
                    const RootGuard keep(*this, ex);
                    const Ref wrapped = new_throwable("java/lang/ExceptionInInitializerError", "");
                    ClassInfo* wc = class_of(wrapped);
                    if (FieldInfo* cause = find_field(wc, "exception", "Ljava/lang/Throwable;"))
                        if (wrapped != out_of_memory) store32(wrapped, field_offset(cause->slot), ex);
                    // From here the wrapper is what unwinds. The search goes on in the frame
                    // below, whose instruction needed the class, so code there can catch it.
                    ex = wrapped;
                }
            }
            if (t.frames.empty()) goto uncaught;
        }
        continue;
    }

uncaught:
    bytecodes += executed;
    // For the thread with id 1 the exception is kept, and interpret reports kUncaught by it once
    // no thread is left. Exceptions of other threads end just those threads.
    if (t.id == 1) {
        main_done = true;
        main_uncaught = ex;
    }
    uncaught_thread = t.id;
    if (options.hooks.uncaught) {
        // The hook may run code that allocates, and with all frames gone nothing else is sure to
        // hold the exception, so it is rooted for the call.
        const RootGuard keep(*this, ex);
        options.hooks.uncaught(options.hooks.context, vm, ex);
    }
    thread_ended(&t);
    return Switch::kSwitch;

#undef KVM_LOAD_FRAME
#undef KVM_SAVE_FRAME
#undef PUSH_I
#undef PUSH_R
#undef PUSH_L
#undef POP_I
#undef POP_R
#undef POP_L
#undef THROW
#undef THROW_ERROR
#undef NULL_CHECK
#undef POINT
#undef SWITCH_THREAD
#undef BRANCH
#undef ARRAY_ELEMENTS
#undef FUSED_GETFIELD
#undef CONSTANT_OPERAND
#undef INT_BINARY_TO_FIELD
#undef OP
#undef OP_ILLEGAL
#undef NEXT
}

// Runs one thread at a time, a turn per pass: choose a ready thread, run it until it gives up its
// turn, queue it again, and let the host's hooks have a say. It returns for a fatal error, an
// exit, the end of all threads, a spent limit or a hook that asks to yield. The last two can be
// resumed by calling again, as all state is in the VM.
RunResult VmState::interpret(std::uint64_t max_points) {
    const PortHooks& h = options.hooks;
    const std::uint32_t timeslice = options.timeslice ? options.timeslice : kDefaultTimeslice;
    // 0 means no limit in practice, the largest 64-bit count. Both budgets are counted at
    // scheduling points, not per instruction, and a point that ends the slice is also charged to
    // the limit.
    limit_left = max_points ? max_points : ~std::uint64_t{0};
    // A slice cut short by the limit goes on where it was, so calling with small limits does not
    // give a thread longer turns.
    if (slice_left == 0) slice_left = timeslice;
    for (;;) {
        if (fatal) return RunResult::kFatal;
        if (exited) return RunResult::kExited;
        // `current` is still set when the last call ended on its limit; that thread keeps its
        // turn. Otherwise sleepers whose time has come are made ready first, so they take part in
        // the choice.
        if (!current) {
            wake_sleepers();
            current = pick_next();
            if (current && tracing(kTraceThreading)) log("thread " + std::to_string(current->id) + " runs");
        }
        if (!current) {
            if (threads.empty()) return main_uncaught ? RunResult::kUncaught : RunResult::kFinished;
            // Every thread waits: the heap the MIDlet holds now is what the
            // status window shows while it waits (collections alone may be
            // far apart). So at a turn's end with no thread ready.
            ReportHeapChanged();
            const std::int64_t wake = earliest_wake();
            // The host decides how to wait and is told the next wake-up time. It may return early,
            // and the loop then looks again for a ready thread; it may also ask for control back,
            // with nothing lost.
            if (h.wait) {
                if (h.wait(h.context, wake) == kWaitYield) return RunResult::kYield;
                continue;
            }
            // No hook can bring an event and no thread has a time to wake at, so the waiting could
            // not end.
            if (!wake) {
                fatal_error("No thread can run", 1);
                return RunResult::kFatal;
            }
            const std::int64_t ms = wake - now_ms();
            if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            continue;
        }
        // The copy of the interpreter is chosen at the start of each turn, so a change of the
        // trace setting takes effect at the next turn and not within one.
        const Switch r = tracing(kTraceBytecodes) ? RunThread<true>(*current) : RunThread<false>(*current);
        if (r == Switch::kFatal) return RunResult::kFatal;
        if (r == Switch::kLimit) {
            // The limit and the slice can run out at the same point. The slice is then renewed
            // here, and `current` is kept, so the next call goes on with the same thread.
            if (slice_left == 0) slice_left = timeslice;
            return RunResult::kLimit;
        }
        slice_left = timeslice;
        // The thread's turn is over: at a slice's end the next of its
        // priority runs; a thread that yielded goes behind them too.
        const bool yield = r == Switch::kSliceEnd && h.schedule && h.schedule(h.context);
        // Just a thread that is still ready is put at the end of its priority's queue; one that
        // blocked is held by whatever it waits for. After a thread has ended, `current` may
        // already be null.
        if (current) {
            if (current->state == ThreadState::kReady) ready[current->priority].push_back(current);
            current = nullptr;
        }
        if (fatal) return RunResult::kFatal;
        if (yield) return RunResult::kYield;
        if (!threads.empty() && !any_runnable()) ReportHeapChanged();
        // The host's wait hook is called after each turn, even with threads ready, which gives it
        // a regular chance to bring in events or take control.
        if (h.wait && h.wait(h.context, earliest_wake()) == kWaitYield) return RunResult::kYield;
    }
}

namespace {

// The option is in bytes and a slot has four, with 64 slots as the least. A setting of 4096 gives
// 1024 slots, and StackFrames allows a quarter as many frames, 256, but at least 16.
std::uint32_t StackSlots(const Options& options) { return std::max<std::uint32_t>(options.stack_size / 4, 64); }
std::uint32_t StackFrames(std::uint32_t slots) { return std::max<std::uint32_t>(slots / 4, 16); }

// A thread with its stack, not started.
std::unique_ptr<Thread> NewThread(const Options& options, std::uint32_t id) {
    // Slots and tags are allocated once and value-initialised to zero; the interpreter keeps raw
    // pointers to them. The frames are reserved in full for a like reason: a growing vector would
    // move the frame a running method points to.
    auto t = std::make_unique<Thread>();
    t->id = id;
    t->capacity = StackSlots(options);
    t->slots = std::make_unique<std::uint32_t[]>(t->capacity);
    t->tags = std::make_unique<std::uint8_t[]>(t->capacity);
    t->max_frames = StackFrames(t->capacity);
    t->frames.reserve(t->max_frames);
    return t;
}

// Room for the stack of one more live thread; the first always has it.
bool StackRoom(const VmState& vm) {
    // Counts the threads alive plus the new one. With no thread alive the test is skipped, so that
    // a small heap setting cannot prevent the program from starting at all.
    return vm.threads.empty() ||
           (vm.threads.size() + 1) * thread_memory(vm.options) <= thread_memory_limit(vm.options);
}

// The entry frame: `op` (invokestatic or invokevirtual) of the method with
// the arguments in the slots, then the return of its result.
void PushEntry(Thread& t, std::uint8_t op, MethodInfo* target, std::size_t args) {
    // Builds a tiny method owned by the thread, so that starting a thread is an ordinary invoke
    // from bytecode. Resolution, initialisation of the class, locking of a synchronized target and
    // the return of its result all go through the usual handlers.
    t.entry_class = std::make_unique<ClassInfo>();
    ClassInfo& entry = *t.entry_class;
    entry.name = "<entry>";
    entry.system = true;
    entry.state = ClassState::kInitialized;
    // Entry 0 of a constant pool is not used, so two entries give room for index 1, which the code
    // below refers to. It is filled in as already resolved, and the invoke handler has no need of
    // a real constant pool.
    entry.cp_cache.resize(2);
    entry.cp_cache[1].method = target;
    // Four bytes: the invoke with its index, 0 and 1 for entry 1, and a return of the target's
    // type. The return at offset 3 ends the thread, as it empties the frame stack.
    t.entry_code[0] = op;
    t.entry_code[1] = 0;
    t.entry_code[2] = 1;
    t.entry_code[3] = target->ret == 'V' ? kReturn : target->ret == 'J' ? kLreturn : target->ret == 'L' ? kAreturn
                                                                                                         : kIreturn;
    MethodInfo& em = t.entry_method;
    em.owner = &entry;
    em.name = "<entry>";
    em.descriptor = "()V";
    em.flags = kAccStatic;
    em.code = t.entry_code;
    em.code_length = 4;
    // Room for the arguments and for a long result, which needs two slots even when there are no
    // arguments.
    em.max_stack = static_cast<std::uint16_t>(args + 2);
    em.ret = target->ret;
    // The method has no locals, so its operand stack begins at slot 0 and already holds the
    // arguments, as if they had just been pushed. The caller must have placed values and tags
    // there.
    t.frames.push_back({&em, 0, 0, 0, static_cast<std::uint32_t>(args), nullptr, 0});
}

}  // namespace

// Has to match what NewThread allocates: four bytes of value and one of tag for each slot, plus
// the frames. StackRoom multiplies it by the number of threads, so a new per-slot array belongs in
// this sum too.
std::size_t thread_memory(const Options& options) {
    const std::uint32_t slots = StackSlots(options);
    return std::size_t{slots} * (sizeof(std::uint32_t) + sizeof(std::uint8_t)) +
           std::size_t{StackFrames(slots)} * sizeof(Frame);
}

std::size_t thread_memory_limit(const Options& options) {
    return std::size_t{options.heap_size} * kThreadMemoryPerHeap;
}

// Starts a static method as a thread. A failure before the thread is in the list returns false and
// leaves the error in last_error; after that the answer is true, and a lack of memory reaches the
// thread as a pending exception.
bool VmState::start_thread(MethodInfo* target, const std::vector<std::uint32_t>& args,
                           const std::vector<std::uint8_t>& arg_tags) {
    if (!StackRoom(*this)) return fail("java/lang/OutOfMemoryError", "no room for the stack of another thread");
    std::unique_ptr<Thread> made = NewThread(options, next_thread_id);
    Thread& t = *made;
    // Two slots beyond the arguments are needed for the entry frame. The test comes before the id
    // is used up and before the thread joins the list, so nothing has to be undone.
    if (target && args.size() + 2 > t.capacity) return fail(kStackOverflow, "");
    ++next_thread_id;
    main_started = true;
    threads.push_back(std::move(made));
    if (target) {
        // Missing tags count as 0, not a reference, so a caller that passes references has to pass
        // their tags as well.
        for (std::size_t i = 0; i < args.size(); ++i) {
            t.slots[i] = args[i];
            t.tags[i] = i < arg_tags.size() ? arg_tags[i] : 0;
        }
        PushEntry(t, kInvokestatic, target, args.size());
    }
    // Queued before its Thread object exists, which does no harm, as nothing runs until interpret
    // picks it. Its stack is in the thread list by now, so the allocation below can collect with
    // the arguments in place.
    make_ready(&t);
    // Its Thread object: made here, not by a constructor.
    const Ref object = new_object(thread_class);
    if (!object) {
        // The thread stays and throws this when it first runs, so that the failure is reported the
        // way any uncaught exception is.
        t.pending = out_of_memory;
        return true;
    }
    t.object = object;
    store32(object, field_offset(thread_priority->slot), kNormPriority);
    store32(object, field_offset(thread_vm_thread->slot), t.id);
    return true;
}

// Starts a thread for an existing Thread object. The method is looked up in the Thread class but
// entered by invokevirtual, so the object's own override of run is what executes.
bool VmState::start_java_thread(Ref object) {
    MethodInfo* run = find_method(thread_class, "run", "()V");
    if (!run || !object) return fail("java/lang/InternalError", "Thread.run");
    if (!StackRoom(*this)) return fail("java/lang/OutOfMemoryError", "no room for the stack of another thread");
    std::unique_ptr<Thread> made = NewThread(options, next_thread_id++);
    Thread& t = *made;
    t.object = object;
    // The priority comes from a field of the Java object and is used to index the ready queues, so
    // it is forced into the valid range first.
    t.priority = std::clamp(static_cast<int>(load32(object, field_offset(thread_priority->slot))), kMinPriority,
                            kMaxPriority);
    // The object is the one argument, the receiver of run, and its tag marks it as a reference on
    // the new stack.
    t.slots[0] = object;
    t.tags[0] = 1;
    PushEntry(t, kInvokevirtual, run, 1);
    // The id links the Java object to its VM thread. It is written before the thread is queued, so
    // code that runs later finds it set.
    store32(object, field_offset(thread_vm_thread->slot), t.id);
    threads.push_back(std::move(made));
    make_ready(&t);
    if (tracing(kTraceThreading)) log("thread " + std::to_string(t.id) + " starts");
    return true;
}

}  // namespace kvm
