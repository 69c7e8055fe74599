// The instruction handlers: one per instruction of the bytecode, named
// after it. Each runs with the top frame's position on the instruction's
// first byte and leaves it on the next instruction (jumps on their
// target). The result tells the loop to return: the script now waits for a
// library answer or for an external unit.
#pragma once

#include "scr_types.h"

// Splits a first byte into the opcode and its embedded parameter.
void RZ_Script_DecodeOpcode(RZ_Uint8 byte, RZ_Uint8* opcode, RZ_Uint8* param);
// Runs the instruction of the first byte (RETURN and RETURN_ES excepted:
// the loop handles them); an opcode without handler records error 1.
bool RZ_Script_Execute(RZ_Uint8 byte);

constexpr RZ_Uint8 SCR_OP_RETURN = 0x3A;
constexpr RZ_Uint8 SCR_OP_RETURN_ES = 0x3B;
constexpr RZ_Uint8 SCR_OP_EQ = 0x2D;
constexpr RZ_Uint8 SCR_OP_LE = 0x2E;
constexpr RZ_Uint8 SCR_OP_LT = 0x2F;
constexpr RZ_Uint8 SCR_OP_GE = 0x30;
constexpr RZ_Uint8 SCR_OP_GT = 0x31;
constexpr RZ_Uint8 SCR_OP_NE = 0x32;

// Short forms: the embedded parameter is the argument.
bool RZ_Script_Op_JUMP_FW_S(RZ_Uint8 offset);
bool RZ_Script_Op_JUMP_BW_S(RZ_Uint8 offset);
bool RZ_Script_Op_TJUMP_FW_S(RZ_Uint8 offset);
bool RZ_Script_Op_LOAD_VAR_S(RZ_Uint8 index);
bool RZ_Script_Op_STORE_VAR_S(RZ_Uint8 index);
bool RZ_Script_Op_INCR_VAR_S(RZ_Uint8 index);
bool RZ_Script_Op_LOAD_CONST_S(RZ_Uint8 index);
bool RZ_Script_Op_CALL_S(RZ_Uint8 funcIndex);
bool RZ_Script_Op_CALL_LIB_S(RZ_Uint8 funcIndex);

// Jumps.
bool RZ_Script_Op_JUMP_FW();
bool RZ_Script_Op_JUMP_FW_W();
bool RZ_Script_Op_JUMP_BW();
bool RZ_Script_Op_JUMP_BW_W();
bool RZ_Script_Op_TJUMP_FW();
bool RZ_Script_Op_TJUMP_FW_W();
bool RZ_Script_Op_TJUMP_BW();
bool RZ_Script_Op_TJUMP_BW_W();

// Calls.
bool RZ_Script_Op_CALL();
bool RZ_Script_Op_CALL_LIB();
bool RZ_Script_Op_CALL_LIB_W();
bool RZ_Script_Op_CALL_URL();
bool RZ_Script_Op_CALL_URL_W();
bool RZ_Script_CallUrl(RZ_Uint16 urlIndex, RZ_Uint16 nameIndex, RZ_Uint8 argc);

// Variables and constants.
bool RZ_Script_Op_LOAD_VAR();
bool RZ_Script_Op_STORE_VAR();
bool RZ_Script_Op_INCR_VAR();
bool RZ_Script_Op_DECR_VAR();
bool RZ_Script_Op_LOAD_CONST();
bool RZ_Script_Op_LOAD_CONST_W();
bool RZ_Script_Op_ConstInt(RZ_Int32 value);  // CONST_0, CONST_1, CONST_M1
bool RZ_Script_Op_CONST_ES();
bool RZ_Script_Op_CONST_INVALID();
bool RZ_Script_Op_ConstBool(bool value);     // CONST_TRUE, CONST_FALSE

// Operators.
bool RZ_Script_Op_INCR();
bool RZ_Script_Op_DECR();
bool RZ_Script_Op_ADD_ASG();
bool RZ_Script_Op_SUB_ASG();
bool RZ_Script_Op_UMINUS();
bool RZ_Script_Op_ADD();
bool RZ_Script_Op_SUB();
bool RZ_Script_Op_MUL();
bool RZ_Script_Op_DIV();
bool RZ_Script_Op_IDIV();
bool RZ_Script_Op_REM();
bool RZ_Script_Op_B_AND();
bool RZ_Script_Op_B_OR();
bool RZ_Script_Op_B_XOR();
bool RZ_Script_Op_B_NOT();
bool RZ_Script_Op_B_LSHIFT();
bool RZ_Script_Op_B_RSSHIFT();
bool RZ_Script_Op_B_RSZSHIFT();
bool RZ_Script_Op_Compare(RZ_Uint8 opcode);  // EQ to NE
bool RZ_Script_Op_NOT();
bool RZ_Script_Op_SCAND();
bool RZ_Script_Op_SCOR();
bool RZ_Script_Op_TOBOOL();
bool RZ_Script_Op_POP();
bool RZ_Script_Op_TYPEOF();
bool RZ_Script_Op_ISVALID();
