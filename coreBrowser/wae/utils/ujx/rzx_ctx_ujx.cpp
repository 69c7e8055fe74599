/*
 * Keeps one process-wide array of pointers, which both reading and writing a slot create on demand
 * through the same function. A caller therefore needs no set-up step, but a write can fail for
 * lack of memory.
 */
#include "rzx_ctx_ujx.h"

#include "rzx_mem_ujx.h"

namespace {

void** g_table = nullptr;

void CheckComponent(int component) { RZ_ASSERT(component >= 0 && component < RZ_CTX_COMPONENT_COUNT); }

}  // namespace

RZ_Status_t RZ_Ctx_CreateTable() {
    if (g_table) return RZ_STAT_SUCCESS;
    auto** table = static_cast<void**>(RZ_Mem_Malloc(sizeof(void*) * RZ_CTX_COMPONENT_COUNT));
    if (!table) return RZ_STAT_OUT_OF_MEMORY;
    for (int i = 0; i < RZ_CTX_COMPONENT_COUNT; ++i) table[i] = nullptr;
    // Published only once every slot is null, so an unset component reads as null.
    g_table = table;
    return RZ_STAT_SUCCESS;
}

bool RZ_Ctx_HasTable() { return g_table != nullptr; }

RZ_Status_t RZ_Ctx_Set(int component, int, void* value) {
    CheckComponent(component);
    const RZ_Status_t status = RZ_Ctx_CreateTable();
    if (status != RZ_STAT_SUCCESS) return status;
    g_table[component] = value;
    return RZ_STAT_SUCCESS;
}

void* RZ_Ctx_Get(int component, int) {
    CheckComponent(component);
    if (RZ_Ctx_CreateTable() != RZ_STAT_SUCCESS) return nullptr;
    return g_table[component];
}

void RZ_Ctx_ResetForTest() { g_table = nullptr; }
