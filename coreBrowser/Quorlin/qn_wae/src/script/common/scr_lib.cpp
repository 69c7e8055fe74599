#include "scr_lib.h"

#include "rzx_ctx_ujx.h"
#include "rzx_mem_ujx.h"
#include "scr_context.h"

namespace {

// The library ids; the position of an id is its slot. Id 7 has a slot but
// no library.
constexpr RZ_Uint16 LIB_ID_MAP[] = {0, 1, 2, 3, 4, 5, 6, 7, 512, 32768};
constexpr int kSlotCount = sizeof(LIB_ID_MAP) / sizeof(LIB_ID_MAP[0]);

// The function table: one table pointer per slot, kept for the life of the
// browser context (component RZ_CTX_WMLS_ENGINE2).
struct ScriptFuncTable {
    const ScriptLibTable* tables[kSlotCount];
};

int SlotOf(RZ_Uint16 libraryId) {
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (LIB_ID_MAP[slot] == libraryId) return slot;
    return -1;
}

ScriptFuncTable* FuncTable() {
    return static_cast<ScriptFuncTable*>(RZ_Ctx_Get(RZ_CTX_WMLS_ENGINE2, 0));
}

ScriptFuncTable* CreateFuncTable() {
    if (ScriptFuncTable* table = FuncTable()) return table;
    auto* table = static_cast<ScriptFuncTable*>(RZ_Mem_Malloc(sizeof(ScriptFuncTable)));
    if (!table) return nullptr;
    RZ_Mem_Memset(table, 0, sizeof(ScriptFuncTable));
    if (RZ_Ctx_Set(RZ_CTX_WMLS_ENGINE2, 0, table) != RZ_STAT_SUCCESS) {
        RZ_Mem_Free(table);
        return nullptr;
    }
    return table;
}

// The table of a library; the tables are installed when first asked for.
const ScriptLibTable* TableOf(RZ_Uint16 libraryId) {
    const int slot = SlotOf(libraryId);
    if (slot < 0) return nullptr;
    if (!FuncTable()) RZ_ScriptLib_InstallAll();
    ScriptFuncTable* table = FuncTable();
    return table ? table->tables[slot] : nullptr;
}

// Crypto's one function is reached as index 16 (and as 0).
RZ_Int32 CallIndex(RZ_Uint16 libraryId, RZ_Int32 index) {
    return libraryId == SCR_LIB_CRYPTO && index == 16 ? 0 : index;
}

}  // namespace

void RZ_ScriptLib_SetTable(RZ_Uint16 libraryId, const ScriptLibTable* table) {
    const int slot = SlotOf(libraryId);
    ScriptFuncTable* funcTable = CreateFuncTable();
    if (slot < 0 || !funcTable) return;
    funcTable->tables[slot] = table;
}

void RZ_ScriptLib_InstallAll() {
    if (!CreateFuncTable()) return;
    RZ_ScriptLib_InstallLang();
    RZ_ScriptLib_InstallFloat();
    RZ_ScriptLib_InstallString();
    RZ_ScriptLib_InstallUrl();
    RZ_ScriptLib_InstallWmlBrowser();
    RZ_ScriptLib_InstallDialogs();
    RZ_ScriptLib_InstallCrypto();
    RZ_ScriptLib_InstallWtaPublic();
    RZ_ScriptLib_InstallVendor();
}

// The index as a call sees it, so that a check before the call accepts
// exactly what the call runs.
bool RZ_ScriptLib_IsValidIndex(RZ_Uint16 libraryId, RZ_Int32 index) {
    index = CallIndex(libraryId, index);
    const ScriptLibTable* table = TableOf(libraryId);
    return table && index >= 0 && index < table->count;
}

bool RZ_ScriptLib_CallFunction(RZ_Uint16 libraryId, RZ_Int32 index, RZ_Int32* yield) {
    if (yield) *yield = 0;
    index = CallIndex(libraryId, index);
    if (!RZ_ScriptLib_IsValidIndex(libraryId, index)) {
        RZ_Script_SetError(SCR_ERR_LIBRARY);
        return false;
    }
    const ScriptLibEntry& entry = TableOf(libraryId)->entries[index];
    if (yield) *yield = entry.yield;
    return entry.func();
}
