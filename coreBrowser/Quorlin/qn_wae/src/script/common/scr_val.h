// Script values: construction, copy and release, conversions between the
// value types, the literal parsers, the text forms of numbers, the string
// literals of call arguments and the argument helpers of the libraries.
#pragma once

#include "scr_types.h"

// ---- Constructors ----
ScriptVar RZ_Script_Val_Int(RZ_Int32 value);
// |value| below 1.1754944e-38 (and -0.0) becomes +0.0; NaN and infinities
// are kept (callers test finiteness first).
ScriptVar RZ_Script_Val_Float(float value);
ScriptVar RZ_Script_Val_CopyString(const ScriptStr* s);  // null: invalid
ScriptVar RZ_Script_Val_TakeString(ScriptStr** s);       // null: invalid; *s becomes null
ScriptVar RZ_Script_Val_EmptyString();
ScriptVar RZ_Script_Val_Bool(bool value);
ScriptVar RZ_Script_Val_Invalid();
ScriptVar RZ_Script_Val_None();

// ---- Access, copy, release ----
inline RZ_Uint32 ScriptVarType(const ScriptVar& v) { return v.type; }
RZ_Int32 RZ_Script_Val_GetInt(const ScriptVar& v);    // error 1 and 0 for another type
float RZ_Script_Val_GetFloat(const ScriptVar& v);
bool RZ_Script_Val_GetBool(const ScriptVar& v);
ScriptStr* RZ_Script_Val_GetString(const ScriptVar& v);  // new string; error 1 and null
ScriptVar RZ_Script_Val_Copy(const ScriptVar& v);
void RZ_Script_Val_Free(ScriptVar* v);

// ---- Conversions: a success flag, no interpreter error ----
bool RZ_Script_Val_ToBool(const ScriptVar& v, bool* out);
bool RZ_Script_Val_ToInt(const ScriptVar& v, RZ_Int32* out);
bool RZ_Script_Val_ToFloat(const ScriptVar& v, float* out);
bool RZ_Script_Val_ToString(const ScriptVar& v, ScriptStr** out);  // a new string
bool RZ_Script_Val_MoveToString(ScriptVar* v, ScriptStr** out);
RZ_Ucs2* RZ_Script_Val_ToUcs2(const ScriptVar& v);         // terminated, caller frees
RZ_Ucs2* RZ_Script_Val_ToTrimmedUcs2(const ScriptVar& v);

// ---- Argument helpers: pop one value; on failure invalid is already pushed ----
bool RZ_Script_PopString(RZ_Ucs2** out, bool trim);
RZ_Ucs2* RZ_Script_PopTrimmedUcs2();
RZ_Ucs2* RZ_Script_PopUcs2();
bool RZ_Script_PopInt(RZ_Int32* out);

// ---- Text helpers ----
RZ_Ucs2* RZ_Script_StrToUcs2(const ScriptStr* s);
char* RZ_Script_StrToAscii(const ScriptStr* s);  // null when a unit is 128 or above
bool RZ_Script_ParseInt(const ScriptStr* s, RZ_Int32* result, bool* consumeAll);
bool RZ_Script_ParseFloat(const ScriptStr* s, float* result, bool* consumeAll);
ScriptStr* RZ_Script_IntToStr(RZ_Int32 value);
ScriptStr* RZ_Script_FloatToStr(float value);
ScriptStr* RZ_Script_BoolToStr(bool value);
ScriptStr* RZ_Script_CharToStr(RZ_Ucs2 unit);
bool RZ_Script_IsDigitString(const RZ_Ucs2* text);
bool RZ_Script_IsDialString(const RZ_Ucs2* text);
// *pos stands on the opening quote; on success it is advanced past the
// closing one. A new terminated text, or null when malformed.
RZ_Ucs2* RZ_Script_ReadStringLiteral(const RZ_Ucs2** pos);
