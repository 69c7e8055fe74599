// The script context of the browser context, its evaluation stack, the
// frame stack with its call frames, the instruction loop and the end of a
// script.
#pragma once

#include "scr_types.h"

// ---- Context ----
ScriptContext* RZ_Script_Ctx_Get();  // created on first use; null without memory
void RZ_Script_Ctx_SetState(RZ_Uint32 state);
RZ_Uint32 RZ_Script_Ctx_GetState();
void RZ_Script_SetError(RZ_Uint8 error);  // keeps the first error
RZ_Uint8 RZ_Script_GetError();
void RZ_Script_SetExitText(const RZ_Ucs2* text);  // copies; keeps the first text
const RZ_Ucs2* RZ_Script_GetExitText();
void RZ_Script_Ctx_Reset(ScriptContext* ctx);
void RZ_Script_Ctx_FreeUnit(ScriptContext* ctx);
bool RZ_Script_Ctx_SetPendingCall(const RZ_Ucs2* name, RZ_Uint8 argc);
void RZ_Script_Ctx_FreePendingCall();
bool RZ_Script_Ctx_HasPendingCall();
bool RZ_Script_Ctx_FindFunction(const RZ_Ucs2* name, RZ_Uint8* index);
// Only for tests: drops the context of the browser context altogether.
void RZ_Script_Ctx_DestroyForTest();

// ---- Evaluation stack ----
bool RZ_Script_EvalStack_Create();            // a new 20-value stack in the context; error 9
void RZ_Script_EvalStack_Push(ScriptVar* v);  // moves the value in (it becomes type 5); error 8 when full
ScriptVar RZ_Script_EvalStack_Pop();          // error 7 and invalid when empty
void RZ_Script_EvalStack_Drop();
bool is_estack_empty();
void RZ_Script_EvalStack_Delete(ScriptEvalStack* stack);
// Pushes a value built in place: RZ_Script_PushValue(RZ_Script_Val_Int(3)).
// A value the full stack refuses is freed.
void RZ_Script_Val_Free(ScriptVar* v);
inline void RZ_Script_PushValue(ScriptVar v) {
    RZ_Script_EvalStack_Push(&v);
    RZ_Script_Val_Free(&v);
}

// ---- Frame stack ----
bool RZ_Script_FrameStack_Create();
void RZ_Script_FrameStack_Delete(ScriptContext* ctx);  // pops every frame, frees the stack
bool RZ_Script_Frame_Push(RZ_Ucs2* url, RZ_Ucs2* postfields, RZ_Uint32 checksum, RZ_Uint8 funcIndex,
                          RZ_Ucs2* referer);
void RZ_Script_Frame_Pop();
bool is_frstack_empty();
const RZ_Ucs2* RZ_Script_Frame_GetUrl();
const RZ_Ucs2* RZ_Script_Frame_GetPostfields();
const RZ_Ucs2* RZ_Script_Frame_GetReferer();
RZ_Uint32 RZ_Script_Frame_GetChecksum();
const RZ_Ucs2* RZ_Script_Frame_GetFirstReferer();
const ScriptVar* RZ_Script_Frame_GetVar(RZ_Int32 index);     // error 7 and null outside
bool RZ_Script_Frame_SetVar(RZ_Int32 index, const ScriptVar& value);
bool RZ_Script_Frame_FetchByte(RZ_Uint8* out);
bool RZ_Script_Frame_NextByte(RZ_Uint8* out);
bool RZ_Script_Frame_NextWord(RZ_Uint16* out);
bool RZ_Script_Frame_Step(RZ_Int32 delta);
RZ_Int32 RZ_Script_Frame_GetOffset();    // of the top frame
RZ_Int32 RZ_Script_Frame_GetCodeSize();  // of the top frame's function

// ---- Running ----
void RZ_Script_Interpret();
void RZ_Script_ReportStatus(RZ_Uint8 error, const RZ_Ucs2* exitText);
RZ_Uint32 RZ_Script_UnitChecksum(const RZ_Uint8* bytecode, RZ_Uint32 length);
// The user agent's error notification code of an interpreter error; 0 for
// the errors that finish the script at once (0, 9, 10, 11).
RZ_Int32 RZ_Script_NotificationCode(RZ_Uint8 error);
