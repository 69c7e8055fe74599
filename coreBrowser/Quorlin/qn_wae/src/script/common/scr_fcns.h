// The function pool and extern names of the current unit, the code-byte
// accessors and the argument parser of a script URL.
#pragma once

#include "scr_types.h"

bool RZ_Script_FuncPool_Create(RZ_Int32 capacity);   // n <= 0: error 3; memory: error 9
RZ_Int32 RZ_Script_FuncPool_Add(ScriptFunc* func);   // takes the record; the new size
bool RZ_Script_FuncNames_Create(RZ_Int32 capacity);
RZ_Int32 RZ_Script_FuncNames_Add(RZ_Uint8 index, RZ_Ucs2* name);  // takes the name
ScriptFunc* RZ_Script_FuncPool_Get(RZ_Int32 index);  // null and error 3 outside
RZ_Uint8 RZ_Script_Func_GetArgs(const ScriptFunc* func);
RZ_Uint8 RZ_Script_Func_GetLocals(const ScriptFunc* func);
RZ_Uint16 RZ_Script_Func_GetCodeSize(const ScriptFunc* func);
bool RZ_Script_Func_GetCodeByte(RZ_Uint8 index, RZ_Uint16 position, RZ_Uint8* out);
bool RZ_Script_FuncNames_Find(const ScriptFuncNames* table, const RZ_Ucs2* name, RZ_Uint8* index);
bool RZ_Script_FuncPool_IsValidIndex(RZ_Int32 index);
void RZ_Script_FuncPool_Delete(ScriptFuncPool* pool);
void RZ_Script_FuncNames_Delete(ScriptFuncNames* table);
void RZ_Script_PushCopy(const ScriptVar& v);
// *pos stands on the opening parenthesis and is advanced; the values go
// into the top frame's locals 0, 1, ...
bool RZ_Script_ParseArgList(const RZ_Ucs2** pos, RZ_Uint8 expected);

// Name tests of extern function names.
bool RZ_Script_IsLetter(RZ_Ucs2 c);
bool RZ_Script_IsDigit(RZ_Ucs2 c);
bool RZ_Script_IsReservedWord(const RZ_Ucs2* name);
