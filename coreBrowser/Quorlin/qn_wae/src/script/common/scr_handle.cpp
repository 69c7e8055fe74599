#include "scr_handle.h"

#include "rzx_script_handler.h"
#include "scr_api.h"
#include "scr_constpool.h"
#include "scr_context.h"
#include "scr_fcns.h"
#include "scr_lib.h"
#include "scr_str.h"
#include "scr_val.h"
#include "scr_valexpr.h"

#include "rzx_mem_ujx.h"
#include "rzx_url_utils.h"

namespace {

void Push(ScriptVar v) { RZ_Script_PushValue(v); }

ScriptVar EmptyString() {
    ScriptVar v{};
    v.val.s = nullptr;
    v.type = VAL_TYPE_STR;
    return v;
}

using Unary = ScriptVar (*)(const ScriptVar&);
using Binary = ScriptVar (*)(const ScriptVar&, const ScriptVar&);

bool UnaryOp(Unary op) {
    ScriptVar v = RZ_Script_EvalStack_Pop();
    Push(op(v));
    RZ_Script_Val_Free(&v);
    RZ_Script_Frame_Step(1);
    return false;
}

bool BinaryOp(Binary op) {
    ScriptVar right = RZ_Script_EvalStack_Pop();
    ScriptVar left = RZ_Script_EvalStack_Pop();
    Push(op(left, right));
    RZ_Script_Val_Free(&left);
    RZ_Script_Val_Free(&right);
    RZ_Script_Frame_Step(1);
    return false;
}

// A popped value as a jump condition: only invalid fails to convert, and
// counts as false.
bool PopCondition() {
    ScriptVar v = RZ_Script_EvalStack_Pop();
    bool b = false;
    if (!RZ_Script_Val_ToBool(v, &b)) b = false;
    RZ_Script_Val_Free(&v);
    return b;
}

bool LoadVar(RZ_Int32 index) {
    const ScriptVar* v = RZ_Script_Frame_GetVar(index);
    Push(v ? RZ_Script_Val_Copy(*v) : RZ_Script_Val_Invalid());
    RZ_Script_Frame_Step(1);
    return false;
}

bool StoreVar(RZ_Int32 index) {
    ScriptVar v = RZ_Script_EvalStack_Pop();
    RZ_Script_Frame_SetVar(index, v);
    RZ_Script_Val_Free(&v);
    RZ_Script_Frame_Step(1);
    return false;
}

bool UpdateVar(RZ_Int32 index, Unary op) {
    if (const ScriptVar* v = RZ_Script_Frame_GetVar(index)) {
        ScriptVar result = op(*v);
        RZ_Script_Frame_SetVar(index, result);
        RZ_Script_Val_Free(&result);
    }
    RZ_Script_Frame_Step(1);
    return false;
}

bool AssignOp(Binary op) {
    ScriptVar value = RZ_Script_EvalStack_Pop();
    RZ_Uint8 index = 0;
    if (RZ_Script_Frame_NextByte(&index)) {
        if (const ScriptVar* v = RZ_Script_Frame_GetVar(index)) {
            ScriptVar result = op(*v, value);
            RZ_Script_Frame_SetVar(index, result);
            RZ_Script_Val_Free(&result);
        }
        RZ_Script_Frame_Step(1);
    }
    RZ_Script_Val_Free(&value);
    return false;
}

bool LoadConst(RZ_Int32 index) {
    if (!RZ_Script_ConstPool_IsValidIndex(index)) {
        RZ_Script_SetError(SCR_ERR_BYTECODE);
        return false;
    }
    const ScriptVar* c = RZ_Script_ConstPool_Get(static_cast<RZ_Uint16>(index));
    if (!c) {
        RZ_Script_SetError(SCR_ERR_BYTECODE);
        return false;
    }
    Push(RZ_Script_Val_Copy(*c));
    RZ_Script_Frame_Step(1);
    return false;
}

bool Call(RZ_Uint8 funcIndex) {
    if (!RZ_Script_Frame_Push(nullptr, nullptr, 0, funcIndex, nullptr)) RZ_Script_SetError(SCR_ERR_OVERFLOW);
    return false;
}

bool CallLib(RZ_Uint16 libraryId, RZ_Int32 funcIndex) {
    RZ_Int32 yield = 0;
    const bool done = RZ_ScriptLib_CallFunction(libraryId, funcIndex, &yield);
    return done && yield != 0 && RZ_Script_GetError() == SCR_ERR_NONE;
}

// The text of a string constant of the unit (terminated, owned), or null
// with the error: 1 for a missing constant, 4 for one that gives no text.
RZ_Ucs2* ConstText(RZ_Uint16 index) {
    if (!RZ_Script_ConstPool_IsValidIndex(index)) {
        RZ_Script_SetError(SCR_ERR_BYTECODE);
        return nullptr;
    }
    const ScriptVar* c = RZ_Script_ConstPool_Get(index);
    RZ_Ucs2* text = c && c->type == VAL_TYPE_STR ? RZ_Script_StrToUcs2(c->val.s) : nullptr;
    if (!text) RZ_Script_SetError(SCR_ERR_EXTERN);
    return text;
}

}  // namespace

void RZ_Script_DecodeOpcode(RZ_Uint8 byte, RZ_Uint8* opcode, RZ_Uint8* param) {
    if (byte & 0x80) {
        *opcode = byte & 0xE0;
        *param = byte & 0x1F;
    } else if ((byte & 0xE0) == 0x40) {
        *opcode = byte & 0xF0;
        *param = byte & 0x0F;
    } else if ((byte & 0xE0) == 0x60) {
        *opcode = byte & 0x78;
        *param = byte & 0x07;
    } else {
        *opcode = byte;
        *param = 0;
    }
}

// ---- Short forms ----

bool RZ_Script_Op_JUMP_FW_S(RZ_Uint8 offset) {
    RZ_Script_Frame_Step(offset + 1);
    return false;
}

bool RZ_Script_Op_JUMP_BW_S(RZ_Uint8 offset) {
    RZ_Script_Frame_Step(-static_cast<RZ_Int32>(offset));
    return false;
}

bool RZ_Script_Op_TJUMP_FW_S(RZ_Uint8 offset) {
    RZ_Script_Frame_Step(PopCondition() ? 1 : offset + 1);
    return false;
}

bool RZ_Script_Op_LOAD_VAR_S(RZ_Uint8 index) { return LoadVar(index); }
bool RZ_Script_Op_STORE_VAR_S(RZ_Uint8 index) { return StoreVar(index); }
bool RZ_Script_Op_INCR_VAR_S(RZ_Uint8 index) { return UpdateVar(index, RZ_Script_ValExpr_Incr); }
bool RZ_Script_Op_LOAD_CONST_S(RZ_Uint8 index) { return LoadConst(index); }

bool RZ_Script_Op_CALL_S(RZ_Uint8 funcIndex) {
    // Steps past its byte by reading the next one: a call as the last
    // byte of a function has nothing to return to.
    RZ_Uint8 next = 0;
    if (!RZ_Script_Frame_NextByte(&next)) return false;
    return Call(funcIndex);
}

bool RZ_Script_Op_CALL_LIB_S(RZ_Uint8 funcIndex) {
    RZ_Uint8 library = 0;
    if (!RZ_Script_Frame_NextByte(&library) || !RZ_Script_Frame_Step(1)) return false;
    return CallLib(library, funcIndex);
}

// ---- Jumps ----

bool RZ_Script_Op_JUMP_FW() {
    RZ_Uint8 offset = 0;
    if (RZ_Script_Frame_NextByte(&offset)) RZ_Script_Frame_Step(1 + offset);
    return false;
}

bool RZ_Script_Op_JUMP_FW_W() {
    RZ_Uint16 offset = 0;
    if (RZ_Script_Frame_NextWord(&offset)) RZ_Script_Frame_Step(1 + offset);
    return false;
}

bool RZ_Script_Op_JUMP_BW() {
    RZ_Uint8 offset = 0;
    if (RZ_Script_Frame_NextByte(&offset)) RZ_Script_Frame_Step(-1 - static_cast<RZ_Int32>(offset));
    return false;
}

bool RZ_Script_Op_JUMP_BW_W() {
    RZ_Uint16 offset = 0;
    if (RZ_Script_Frame_NextWord(&offset)) RZ_Script_Frame_Step(-2 - static_cast<RZ_Int32>(offset));
    return false;
}

bool RZ_Script_Op_TJUMP_FW() {
    RZ_Uint8 offset = 0;
    if (!RZ_Script_Frame_NextByte(&offset)) return false;
    RZ_Script_Frame_Step(PopCondition() ? 1 : 1 + offset);
    return false;
}

bool RZ_Script_Op_TJUMP_FW_W() {
    RZ_Uint16 offset = 0;
    if (!RZ_Script_Frame_NextWord(&offset)) return false;
    RZ_Script_Frame_Step(PopCondition() ? 1 : 1 + offset);
    return false;
}

bool RZ_Script_Op_TJUMP_BW() {
    const bool condition = PopCondition();
    RZ_Uint8 offset = 0;
    if (!RZ_Script_Frame_NextByte(&offset)) return false;
    RZ_Script_Frame_Step(condition ? 1 : -1 - static_cast<RZ_Int32>(offset));
    return false;
}

bool RZ_Script_Op_TJUMP_BW_W() {
    const bool condition = PopCondition();
    RZ_Uint16 offset = 0;
    if (!RZ_Script_Frame_NextWord(&offset)) return false;
    RZ_Script_Frame_Step(condition ? 1 : -2 - static_cast<RZ_Int32>(offset));
    return false;
}

// ---- Calls ----

bool RZ_Script_Op_CALL() {
    RZ_Uint8 funcIndex = 0;
    if (!RZ_Script_Frame_NextByte(&funcIndex) || !RZ_Script_Frame_Step(1)) return false;
    return Call(funcIndex);
}

bool RZ_Script_Op_CALL_LIB() {
    RZ_Uint8 funcIndex = 0;
    RZ_Uint8 library = 0;
    if (!RZ_Script_Frame_NextByte(&funcIndex) || !RZ_Script_Frame_NextByte(&library) || !RZ_Script_Frame_Step(1))
        return false;
    return CallLib(library, funcIndex);
}

bool RZ_Script_Op_CALL_LIB_W() {
    RZ_Uint8 funcIndex = 0;
    RZ_Uint16 library = 0;
    if (!RZ_Script_Frame_NextByte(&funcIndex) || !RZ_Script_Frame_NextWord(&library) || !RZ_Script_Frame_Step(1))
        return false;
    return CallLib(library, funcIndex);
}

bool RZ_Script_Op_CALL_URL() {
    RZ_Uint8 url = 0;
    RZ_Uint8 name = 0;
    RZ_Uint8 argc = 0;
    if (!RZ_Script_Frame_NextByte(&url) || !RZ_Script_Frame_NextByte(&name) || !RZ_Script_Frame_NextByte(&argc))
        return false;
    return RZ_Script_CallUrl(url, name, argc);
}

bool RZ_Script_Op_CALL_URL_W() {
    RZ_Uint16 url = 0;
    RZ_Uint16 name = 0;
    RZ_Uint8 argc = 0;
    if (!RZ_Script_Frame_NextWord(&url) || !RZ_Script_Frame_NextWord(&name) || !RZ_Script_Frame_NextByte(&argc))
        return false;
    return RZ_Script_CallUrl(url, name, argc);
}

bool RZ_Script_CallUrl(RZ_Uint16 urlIndex, RZ_Uint16 nameIndex, RZ_Uint8 argc) {
    RZ_Ucs2* url = ConstText(urlIndex);
    if (!url) return false;
    // A relative URL is taken against the calling unit's.
    if (RZ_Url_IsRelative(url) && RZ_Script_Frame_GetUrl()) {
        RZ_Ucs2* absolute = nullptr;
        const RZ_Status_t status = RZ_Url_ResolveRelative(RZ_Script_Frame_GetUrl(), url, &absolute);
        if (status == RZ_STAT_SUCCESS && absolute) {
            RZ_Mem_Free(url);
            url = absolute;
        } else if (status == RZ_STAT_OUT_OF_MEMORY) {
            RZ_Mem_Free(url);
            RZ_Script_SetError(SCR_ERR_MEMORY);
            return false;
        }
    }
    RZ_Ucs2* name = ConstText(nameIndex);
    if (!name) {
        RZ_Mem_Free(url);
        return false;
    }
    const bool pending = RZ_Script_Ctx_SetPendingCall(name, argc);
    RZ_Mem_Free(name);
    if (!pending) {
        RZ_Mem_Free(url);
        return false;
    }
    const bool sent = RZ_Script_LoadUnit(url);
    RZ_Mem_Free(url);
    if (!sent) {
        // Nothing will answer: the script ends rather than run on.
        RZ_Script_Ctx_FreePendingCall();
        RZ_Script_SetError(SCR_ERR_LOAD);
        return false;
    }
    RZ_Script_Frame_Step(1);
    return true;
}

// ---- Variables and constants ----

bool RZ_Script_Op_LOAD_VAR() {
    RZ_Uint8 index = 0;
    return RZ_Script_Frame_NextByte(&index) ? LoadVar(index) : false;
}

bool RZ_Script_Op_STORE_VAR() {
    RZ_Uint8 index = 0;
    return RZ_Script_Frame_NextByte(&index) ? StoreVar(index) : false;
}

bool RZ_Script_Op_INCR_VAR() {
    RZ_Uint8 index = 0;
    return RZ_Script_Frame_NextByte(&index) ? UpdateVar(index, RZ_Script_ValExpr_Incr) : false;
}

bool RZ_Script_Op_DECR_VAR() {
    RZ_Uint8 index = 0;
    return RZ_Script_Frame_NextByte(&index) ? UpdateVar(index, RZ_Script_ValExpr_Decr) : false;
}

bool RZ_Script_Op_LOAD_CONST() {
    RZ_Uint8 index = 0;
    return RZ_Script_Frame_NextByte(&index) ? LoadConst(index) : false;
}

bool RZ_Script_Op_LOAD_CONST_W() {
    RZ_Uint16 index = 0;
    return RZ_Script_Frame_NextWord(&index) ? LoadConst(index) : false;
}

bool RZ_Script_Op_ConstInt(RZ_Int32 value) {
    Push(RZ_Script_Val_Int(value));
    RZ_Script_Frame_Step(1);
    return false;
}

bool RZ_Script_Op_CONST_ES() {
    Push(EmptyString());
    RZ_Script_Frame_Step(1);
    return false;
}

bool RZ_Script_Op_CONST_INVALID() {
    Push(RZ_Script_Val_Invalid());
    RZ_Script_Frame_Step(1);
    return false;
}

bool RZ_Script_Op_ConstBool(bool value) {
    Push(RZ_Script_Val_Bool(value));
    RZ_Script_Frame_Step(1);
    return false;
}

// ---- Operators ----

bool RZ_Script_Op_INCR() { return UnaryOp(RZ_Script_ValExpr_Incr); }
bool RZ_Script_Op_DECR() { return UnaryOp(RZ_Script_ValExpr_Decr); }
bool RZ_Script_Op_ADD_ASG() { return AssignOp(RZ_Script_ValExpr_Add); }
bool RZ_Script_Op_SUB_ASG() { return AssignOp(RZ_Script_ValExpr_Sub); }
bool RZ_Script_Op_UMINUS() { return UnaryOp(RZ_Script_ValExpr_Neg); }
bool RZ_Script_Op_ADD() { return BinaryOp(RZ_Script_ValExpr_Add); }
bool RZ_Script_Op_SUB() { return BinaryOp(RZ_Script_ValExpr_Sub); }
bool RZ_Script_Op_MUL() { return BinaryOp(RZ_Script_ValExpr_Mul); }
bool RZ_Script_Op_DIV() { return BinaryOp(RZ_Script_ValExpr_Div); }
bool RZ_Script_Op_IDIV() { return BinaryOp(RZ_Script_ValExpr_Idiv); }
bool RZ_Script_Op_REM() { return BinaryOp(RZ_Script_ValExpr_Rem); }
bool RZ_Script_Op_B_AND() { return BinaryOp(RZ_Script_ValExpr_BitAnd); }
bool RZ_Script_Op_B_OR() { return BinaryOp(RZ_Script_ValExpr_BitOr); }
bool RZ_Script_Op_B_XOR() { return BinaryOp(RZ_Script_ValExpr_BitXor); }
bool RZ_Script_Op_B_NOT() { return UnaryOp(RZ_Script_ValExpr_BitNot); }
bool RZ_Script_Op_B_LSHIFT() { return BinaryOp(RZ_Script_ValExpr_Lshift); }
bool RZ_Script_Op_B_RSSHIFT() { return BinaryOp(RZ_Script_ValExpr_Rsshift); }
bool RZ_Script_Op_B_RSZSHIFT() { return BinaryOp(RZ_Script_ValExpr_Rszshift); }
bool RZ_Script_Op_NOT() { return UnaryOp(RZ_Script_ValExpr_Not); }

bool RZ_Script_Op_Compare(RZ_Uint8 opcode) {
    ScriptVar right = RZ_Script_EvalStack_Pop();
    ScriptVar left = RZ_Script_EvalStack_Pop();
    Push(RZ_Script_ValExpr_Compare(left, right, opcode));
    RZ_Script_Val_Free(&left);
    RZ_Script_Val_Free(&right);
    RZ_Script_Frame_Step(1);
    return false;
}

bool RZ_Script_Op_SCAND() {
    ScriptVar v = RZ_Script_EvalStack_Pop();
    bool b = false;
    if (!RZ_Script_Val_ToBool(v, &b)) {
        Push(RZ_Script_Val_Invalid());
        Push(RZ_Script_Val_Bool(false));
    } else if (!b) {
        Push(RZ_Script_Val_Bool(false));
        Push(RZ_Script_Val_Bool(false));
    } else {
        Push(RZ_Script_Val_Bool(true));
    }
    RZ_Script_Val_Free(&v);
    RZ_Script_Frame_Step(1);
    return false;
}

bool RZ_Script_Op_SCOR() {
    ScriptVar v = RZ_Script_EvalStack_Pop();
    bool b = false;
    if (!RZ_Script_Val_ToBool(v, &b)) {
        Push(RZ_Script_Val_Invalid());
        Push(RZ_Script_Val_Bool(false));
    } else if (b) {
        Push(RZ_Script_Val_Bool(true));
        Push(RZ_Script_Val_Bool(false));
    } else {
        Push(RZ_Script_Val_Bool(true));
    }
    RZ_Script_Val_Free(&v);
    RZ_Script_Frame_Step(1);
    return false;
}

bool RZ_Script_Op_TOBOOL() {
    ScriptVar v = RZ_Script_EvalStack_Pop();
    bool b = false;
    Push(RZ_Script_Val_ToBool(v, &b) ? RZ_Script_Val_Bool(b) : RZ_Script_Val_Invalid());
    RZ_Script_Val_Free(&v);
    RZ_Script_Frame_Step(1);
    return false;
}

bool RZ_Script_Op_POP() {
    RZ_Script_EvalStack_Drop();
    RZ_Script_Frame_Step(1);
    return false;
}

bool RZ_Script_Op_TYPEOF() {
    ScriptVar v = RZ_Script_EvalStack_Pop();
    Push(RZ_Script_Val_Int(static_cast<RZ_Int32>(v.type)));
    RZ_Script_Val_Free(&v);
    RZ_Script_Frame_Step(1);
    return false;
}

bool RZ_Script_Op_ISVALID() {
    ScriptVar v = RZ_Script_EvalStack_Pop();
    Push(RZ_Script_Val_Bool(v.type != VAL_TYPE_INVALID));
    RZ_Script_Val_Free(&v);
    RZ_Script_Frame_Step(1);
    return false;
}

// ---- Dispatch ----

bool RZ_Script_Execute(RZ_Uint8 byte) {
    RZ_Uint8 opcode = 0;
    RZ_Uint8 param = 0;
    RZ_Script_DecodeOpcode(byte, &opcode, &param);
    switch (opcode) {
        case 0x80: return RZ_Script_Op_JUMP_FW_S(param);
        case 0xA0: return RZ_Script_Op_JUMP_BW_S(param);
        case 0xC0: return RZ_Script_Op_TJUMP_FW_S(param);
        case 0xE0: return RZ_Script_Op_LOAD_VAR_S(param);
        case 0x40: return RZ_Script_Op_STORE_VAR_S(param);
        case 0x50: return RZ_Script_Op_LOAD_CONST_S(param);
        case 0x60: return RZ_Script_Op_CALL_S(param);
        case 0x68: return RZ_Script_Op_CALL_LIB_S(param);
        case 0x70: return RZ_Script_Op_INCR_VAR_S(param);
        case 0x01: return RZ_Script_Op_JUMP_FW();
        case 0x02: return RZ_Script_Op_JUMP_FW_W();
        case 0x03: return RZ_Script_Op_JUMP_BW();
        case 0x04: return RZ_Script_Op_JUMP_BW_W();
        case 0x05: return RZ_Script_Op_TJUMP_FW();
        case 0x06: return RZ_Script_Op_TJUMP_FW_W();
        case 0x07: return RZ_Script_Op_TJUMP_BW();
        case 0x08: return RZ_Script_Op_TJUMP_BW_W();
        case 0x09: return RZ_Script_Op_CALL();
        case 0x0A: return RZ_Script_Op_CALL_LIB();
        case 0x0B: return RZ_Script_Op_CALL_LIB_W();
        case 0x0C: return RZ_Script_Op_CALL_URL();
        case 0x0D: return RZ_Script_Op_CALL_URL_W();
        case 0x0E: return RZ_Script_Op_LOAD_VAR();
        case 0x0F: return RZ_Script_Op_STORE_VAR();
        case 0x10: return RZ_Script_Op_INCR_VAR();
        case 0x11: return RZ_Script_Op_DECR_VAR();
        case 0x12: return RZ_Script_Op_LOAD_CONST();
        case 0x13: return RZ_Script_Op_LOAD_CONST_W();
        case 0x14: return RZ_Script_Op_ConstInt(0);
        case 0x15: return RZ_Script_Op_ConstInt(1);
        case 0x16: return RZ_Script_Op_ConstInt(-1);
        case 0x17: return RZ_Script_Op_CONST_ES();
        case 0x18: return RZ_Script_Op_CONST_INVALID();
        case 0x19: return RZ_Script_Op_ConstBool(true);
        case 0x1A: return RZ_Script_Op_ConstBool(false);
        case 0x1B: return RZ_Script_Op_INCR();
        case 0x1C: return RZ_Script_Op_DECR();
        case 0x1D: return RZ_Script_Op_ADD_ASG();
        case 0x1E: return RZ_Script_Op_SUB_ASG();
        case 0x1F: return RZ_Script_Op_UMINUS();
        case 0x20: return RZ_Script_Op_ADD();
        case 0x21: return RZ_Script_Op_SUB();
        case 0x22: return RZ_Script_Op_MUL();
        case 0x23: return RZ_Script_Op_DIV();
        case 0x24: return RZ_Script_Op_IDIV();
        case 0x25: return RZ_Script_Op_REM();
        case 0x26: return RZ_Script_Op_B_AND();
        case 0x27: return RZ_Script_Op_B_OR();
        case 0x28: return RZ_Script_Op_B_XOR();
        case 0x29: return RZ_Script_Op_B_NOT();
        case 0x2A: return RZ_Script_Op_B_LSHIFT();
        case 0x2B: return RZ_Script_Op_B_RSSHIFT();
        case 0x2C: return RZ_Script_Op_B_RSZSHIFT();
        case 0x2D:
        case 0x2E:
        case 0x2F:
        case 0x30:
        case 0x31:
        case 0x32: return RZ_Script_Op_Compare(opcode);
        case 0x33: return RZ_Script_Op_NOT();
        case 0x34: return RZ_Script_Op_SCAND();
        case 0x35: return RZ_Script_Op_SCOR();
        case 0x36: return RZ_Script_Op_TOBOOL();
        case 0x37: return RZ_Script_Op_POP();
        case 0x38: return RZ_Script_Op_TYPEOF();
        case 0x39: return RZ_Script_Op_ISVALID();
        default:
            RZ_Script_SetError(SCR_ERR_BYTECODE);
            return false;
    }
}
