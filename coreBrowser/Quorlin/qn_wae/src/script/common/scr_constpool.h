// The constant pool of the current unit.
#pragma once

#include "scr_types.h"

ScriptConstPool* RZ_Script_ConstPool_Create(RZ_Uint32 count, RZ_Uint16 charset);  // null for 0
void RZ_Script_ConstPool_SetInt(RZ_Uint16 index, RZ_Int32 value);
void RZ_Script_ConstPool_SetFloat(RZ_Uint16 index, RZ_Uint32 bits);
void RZ_Script_ConstPool_SetString(RZ_Uint16 index, const ScriptStr* s);  // copies
const ScriptVar* RZ_Script_ConstPool_Get(RZ_Uint16 index);
bool RZ_Script_ConstPool_IsValidIndex(RZ_Int32 index);
bool RZ_Script_ConstPool_IsString(RZ_Int32 index);
void RZ_Script_ConstPool_Delete(ScriptConstPool* pool);
