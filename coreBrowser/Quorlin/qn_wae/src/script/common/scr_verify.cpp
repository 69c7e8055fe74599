// The bytecode verifier: before any function of a unit runs, each
// function's code is walked instruction by instruction. Every first byte
// must have a handler, every operand must lie inside the function, jumps
// must land on an instruction start or on the end of the code, and every
// constant, function, library function and variable an instruction names
// must exist. A fault on any path, taken or not, refuses the whole unit
// with the error that instruction would record when run.
#include "scr_verify.h"

#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"
#include "scr_constpool.h"
#include "scr_context.h"
#include "scr_fcns.h"
#include "scr_lib.h"
#include "scr_reader.h"

namespace {

constexpr char kFuncPoolMessage[] = "WMLScript Function Pool Validation Error.  Pos = %d\n";

// Opcodes with operands (the first byte as it stands) and the short forms
// (the first byte without its embedded parameter).
enum Op : RZ_Uint8 {
    kJumpFw = 0x01,
    kJumpFwW = 0x02,
    kJumpBw = 0x03,
    kJumpBwW = 0x04,
    kTJumpFw = 0x05,
    kTJumpFwW = 0x06,
    kTJumpBw = 0x07,
    kTJumpBwW = 0x08,
    kCall = 0x09,
    kCallLib = 0x0A,
    kCallLibW = 0x0B,
    kCallUrl = 0x0C,
    kCallUrlW = 0x0D,
    kLoadVar = 0x0E,
    kStoreVar = 0x0F,
    kIncrVar = 0x10,
    kDecrVar = 0x11,
    kLoadConst = 0x12,
    kLoadConstW = 0x13,
    kConst0 = 0x14,
    kConstFalse = 0x1A,
    kIncr = 0x1B,
    kDecr = 0x1C,
    kAddAsg = 0x1D,
    kSubAsg = 0x1E,
    kUminus = 0x1F,
    kReturnEs = 0x3B,
    kStoreVarS = 0x40,
    kLoadConstS = 0x50,
    kCallS = 0x60,
    kCallLibS = 0x68,
    kIncrVarS = 0x70,
    kJumpFwS = 0x80,
    kJumpBwS = 0xA0,
    kTJumpFwS = 0xC0,
    kLoadVarS = 0xE0,
};

constexpr RZ_Uint16 kCryptoLibrary = 6;
constexpr RZ_Int32 kCryptoSignText = 16;

struct Decoded {
    RZ_Uint8 op;
    RZ_Uint8 param;
};

Decoded Decode(RZ_Uint8 byte) {
    if (byte >= 0x80) return {static_cast<RZ_Uint8>(byte & 0xE0), static_cast<RZ_Uint8>(byte & 0x1F)};
    if (byte >= 0x60) return {static_cast<RZ_Uint8>(byte & 0x78), static_cast<RZ_Uint8>(byte & 0x07)};
    if (byte >= 0x40) return {static_cast<RZ_Uint8>(byte & 0xF0), static_cast<RZ_Uint8>(byte & 0x0F)};
    return {byte, 0};
}

// One function's code as the walk sees it.
class Walk {
public:
    Walk(const ScriptFunc* func) : code_(func->code), size_(func->codeSize), vars_(func->args + func->locals) {}

    // The operand bytes of the instruction at pos, or -1 without a handler.
    static int Operands(Decoded d) {
        switch (d.op) {
        case kJumpFw:
        case kJumpBw:
        case kTJumpFw:
        case kTJumpBw:
        case kCall:
        case kLoadVar:
        case kStoreVar:
        case kIncrVar:
        case kDecrVar:
        case kLoadConst:
        case kAddAsg:
        case kSubAsg:
        case kCallLibS: return 1;
        case kJumpFwW:
        case kJumpBwW:
        case kTJumpFwW:
        case kTJumpBwW:
        case kCallLib:
        case kLoadConstW: return 2;
        case kCallLibW:
        case kCallUrl: return 3;
        case kCallUrlW: return 5;
        case kStoreVarS:
        case kLoadConstS:
        case kCallS:
        case kIncrVarS:
        case kJumpFwS:
        case kJumpBwS:
        case kTJumpFwS:
        case kLoadVarS: return 0;
        default: return (d.op >= kConst0 && d.op <= kConstFalse) || (d.op >= kIncr && d.op <= kDecr) ||
                                (d.op >= kUminus && d.op <= kReturnEs)
                            ? 0
                            : -1;
        }
    }

    // The error the instruction at pos records when run for what it names
    // (jump targets aside), and its length.
    RZ_Uint8 Check(RZ_Uint32 pos, RZ_Uint32* length) const {
        const Decoded d = Decode(code_[pos]);
        const int operands = Operands(d);
        if (operands < 0) return SCR_ERR_BYTECODE;
        *length = 1 + static_cast<RZ_Uint32>(operands);
        // A call inside the unit steps past its one byte by reading the
        // byte after it.
        const RZ_Uint32 reads = d.op == kCallS ? 1 : static_cast<RZ_Uint32>(operands);
        if (pos + reads >= size_) return SCR_ERR_ARGUMENT;
        switch (d.op) {
        case kCall: return Function(Byte(pos + 1));
        case kCallS: return Function(d.param);
        case kCallLib: return Library(Byte(pos + 2), Byte(pos + 1));
        case kCallLibW: return Library(Word(pos + 2), Byte(pos + 1));
        case kCallLibS: return Library(Byte(pos + 1), d.param);
        case kCallUrl: return External(Byte(pos + 1), Byte(pos + 2));
        case kCallUrlW: return External(Word(pos + 1), Word(pos + 3));
        case kLoadVar:
        case kStoreVar:
        case kIncrVar:
        case kDecrVar:
        case kAddAsg:
        case kSubAsg: return Variable(Byte(pos + 1));
        case kStoreVarS:
        case kIncrVarS:
        case kLoadVarS: return Variable(d.param);
        case kLoadConst: return Constant(Byte(pos + 1));
        case kLoadConstW: return Constant(Word(pos + 1));
        case kLoadConstS: return Constant(d.param);
        default: return SCR_ERR_NONE;
        }
    }

    // True when the instruction at pos (whose operands lie in the code) is
    // a jump; its target in *target.
    bool Target(RZ_Uint32 pos, RZ_Int64* target) const {
        const Decoded d = Decode(code_[pos]);
        const RZ_Int64 p = pos;
        switch (d.op) {
        case kJumpFw:
        case kTJumpFw: *target = p + 2 + Byte(pos + 1); return true;
        case kJumpFwW:
        case kTJumpFwW: *target = p + 3 + Word(pos + 1); return true;
        case kJumpBw:
        case kTJumpBw: *target = p - Byte(pos + 1); return true;
        case kJumpBwW:
        case kTJumpBwW: *target = p - Word(pos + 1); return true;
        case kJumpFwS:
        case kTJumpFwS: *target = p + 1 + d.param; return true;
        case kJumpBwS: *target = p - d.param; return true;
        default: return false;
        }
    }

    RZ_Uint32 Size() const { return size_; }

private:
    RZ_Uint8 Byte(RZ_Uint32 at) const { return code_[at]; }
    RZ_Uint16 Word(RZ_Uint32 at) const { return static_cast<RZ_Uint16>((code_[at] << 8) | code_[at + 1]); }

    static RZ_Uint8 Function(RZ_Int32 index) {
        return RZ_Script_FuncPool_IsValidIndex(index) ? SCR_ERR_NONE : SCR_ERR_BYTECODE;
    }
    static RZ_Uint8 Library(RZ_Uint16 library, RZ_Int32 index) {
        // The call maps Crypto's index 16 to its first function.
        if (library == kCryptoLibrary && index == kCryptoSignText) index = 0;
        return RZ_ScriptLib_IsValidIndex(library, index) ? SCR_ERR_NONE : SCR_ERR_LIBRARY;
    }
    static RZ_Uint8 Constant(RZ_Int32 index) {
        return RZ_Script_ConstPool_IsValidIndex(index) ? SCR_ERR_NONE : SCR_ERR_BYTECODE;
    }
    static RZ_Uint8 External(RZ_Int32 url, RZ_Int32 name) {
        if (!RZ_Script_ConstPool_IsValidIndex(url)) return SCR_ERR_BYTECODE;
        if (!RZ_Script_ConstPool_IsString(url)) return SCR_ERR_EXTERN;
        if (!RZ_Script_ConstPool_IsValidIndex(name)) return SCR_ERR_BYTECODE;
        if (!RZ_Script_ConstPool_IsString(name)) return SCR_ERR_EXTERN;
        return SCR_ERR_NONE;
    }
    RZ_Uint8 Variable(RZ_Int32 index) const { return index < vars_ ? SCR_ERR_NONE : SCR_ERR_UNDERFLOW; }

    const RZ_Uint8* code_;
    RZ_Uint32 size_;
    RZ_Int32 vars_;
};

struct Fault {
    RZ_Uint32 pos;
    RZ_Uint8 error;
};

// The first fault of the function by position; error none when it has none.
Fault VerifyFunction(const ScriptFunc* func) {
    const Walk walk(func);
    const RZ_Uint32 size = walk.Size();
    if (size == 0) return {0, SCR_ERR_NONE};
    // One flag per code position: an instruction starts there.
    auto* starts = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(size));
    if (!starts) return {0, SCR_ERR_MEMORY};
    RZ_Mem_Memset(starts, 0, size);

    // The instructions up to the end or the first fault of their own; the
    // boundaries after such a fault are unknown.
    Fault fault{size, SCR_ERR_NONE};
    for (RZ_Uint32 pos = 0; pos < size;) {
        starts[pos] = 1;
        RZ_Uint32 length = 1;
        const RZ_Uint8 error = walk.Check(pos, &length);
        if (error != SCR_ERR_NONE) {
            fault = {pos, error};
            break;
        }
        pos += length;
    }
    // The jumps before it: a target outside the code or inside another
    // instruction. Targets beyond a fault cannot be told; that fault refuses
    // the unit anyway.
    for (RZ_Uint32 pos = 0; pos < fault.pos; ++pos) {
        if (!starts[pos]) continue;
        RZ_Int64 target = 0;
        if (!walk.Target(pos, &target)) continue;
        const bool outside = target < 0 || target > static_cast<RZ_Int64>(size);
        const bool known = target < static_cast<RZ_Int64>(fault.pos) || fault.error == SCR_ERR_NONE;
        if (outside || (target < static_cast<RZ_Int64>(size) && known && !starts[target])) {
            fault = {pos, SCR_ERR_BYTECODE};
            break;
        }
    }
    RZ_Mem_Free(starts);
    return fault;
}

}  // namespace

bool RZ_ScriptVerifier_VerifyUnitAt(const RZ_Uint32* codeStarts) {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    ScriptFuncPool* pool = ctx ? ctx->fp : nullptr;
    if (!pool || pool->size == 0) {
        RZ_Logger_Log(1, kFuncPoolMessage, 0);
        RZ_Script_SetError(SCR_ERR_BYTECODE);
        return false;
    }
    for (RZ_Int32 i = 0; i < pool->size; ++i) {
        const ScriptFunc* func = pool->funcs[i];
        if (!func) continue;
        const Fault fault = VerifyFunction(func);
        if (fault.error == SCR_ERR_NONE) continue;
        const RZ_Uint32 pos = (codeStarts ? codeStarts[i] : 0) + fault.pos;
        RZ_Logger_Log(1, kFuncPoolMessage, static_cast<int>(pos));
        RZ_Script_SetError(fault.error);
        return false;
    }
    return true;
}

bool RZ_ScriptVerifier_VerifyUnit() { return RZ_ScriptVerifier_VerifyUnitAt(nullptr); }
