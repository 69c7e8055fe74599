// The operators of the interpreter on script values: arithmetic, integer
// division and remainder, bit operations and shifts, negation, increment
// and decrement, logical not and the comparisons. Each leaves its operands
// untouched and returns a new value that the caller owns; none sets an
// interpreter error (only a conversion that runs out of memory does, 9):
// an operand that does not convert, a division by zero and a result out of
// range give invalid. The left operand is the one pushed first.
#pragma once

#include "scr_types.h"

// The relations of RZ_Script_ValExpr_Compare: the opcodes of the comparison
// instructions.
constexpr RZ_Uint8 SCR_CMP_EQ = 0x2D;
constexpr RZ_Uint8 SCR_CMP_LE = 0x2E;
constexpr RZ_Uint8 SCR_CMP_LT = 0x2F;
constexpr RZ_Uint8 SCR_CMP_GE = 0x30;
constexpr RZ_Uint8 SCR_CMP_GT = 0x31;
constexpr RZ_Uint8 SCR_CMP_NE = 0x32;

ScriptVar RZ_Script_ValExpr_Add(const ScriptVar& left, const ScriptVar& right);   // string, float or integer
ScriptVar RZ_Script_ValExpr_Sub(const ScriptVar& left, const ScriptVar& right);   // integer, else float
ScriptVar RZ_Script_ValExpr_Mul(const ScriptVar& left, const ScriptVar& right);   // integer, else float
ScriptVar RZ_Script_ValExpr_Div(const ScriptVar& left, const ScriptVar& right);   // always float
ScriptVar RZ_Script_ValExpr_Idiv(const ScriptVar& left, const ScriptVar& right);  // integer only
ScriptVar RZ_Script_ValExpr_Rem(const ScriptVar& left, const ScriptVar& right);   // integer only
ScriptVar RZ_Script_ValExpr_BitAnd(const ScriptVar& left, const ScriptVar& right);
ScriptVar RZ_Script_ValExpr_BitOr(const ScriptVar& left, const ScriptVar& right);
ScriptVar RZ_Script_ValExpr_BitXor(const ScriptVar& left, const ScriptVar& right);
// Shifts count the low 5 bits of the right operand.
ScriptVar RZ_Script_ValExpr_Lshift(const ScriptVar& left, const ScriptVar& right);
ScriptVar RZ_Script_ValExpr_Rsshift(const ScriptVar& left, const ScriptVar& right);   // copies the sign bit
ScriptVar RZ_Script_ValExpr_Rszshift(const ScriptVar& left, const ScriptVar& right);  // fills with zeros
ScriptVar RZ_Script_ValExpr_BitNot(const ScriptVar& operand);
ScriptVar RZ_Script_ValExpr_Neg(const ScriptVar& operand);   // integer, else float
ScriptVar RZ_Script_ValExpr_Incr(const ScriptVar& operand);  // integer, else float
ScriptVar RZ_Script_ValExpr_Decr(const ScriptVar& operand);
ScriptVar RZ_Script_ValExpr_Not(const ScriptVar& operand);
// relation: SCR_CMP_EQ to SCR_CMP_NE; a boolean, or invalid. Floats compare
// with a tolerance of a millionth for the equalities (LT and GT without).
ScriptVar RZ_Script_ValExpr_Compare(const ScriptVar& left, const ScriptVar& right, RZ_Uint8 relation);
