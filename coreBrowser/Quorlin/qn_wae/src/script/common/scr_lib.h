// The standard library tables and the dispatch of library calls.
#pragma once

#include "scr_types.h"

void RZ_ScriptLib_InstallAll();
bool RZ_ScriptLib_IsValidIndex(RZ_Uint16 libraryId, RZ_Int32 index);
bool RZ_ScriptLib_CallFunction(RZ_Uint16 libraryId, RZ_Int32 index, RZ_Int32* yield);

// Each library's install operation stores its table in its slot.
void RZ_ScriptLib_InstallLang();
void RZ_ScriptLib_InstallFloat();
void RZ_ScriptLib_InstallString();
void RZ_ScriptLib_InstallUrl();
void RZ_ScriptLib_InstallWmlBrowser();
void RZ_ScriptLib_InstallDialogs();
void RZ_ScriptLib_InstallCrypto();
void RZ_ScriptLib_InstallWtaPublic();
void RZ_ScriptLib_InstallVendor();
// Stores `table` in the slot of `libraryId` (the install operations use it).
void RZ_ScriptLib_SetTable(RZ_Uint16 libraryId, const ScriptLibTable* table);
