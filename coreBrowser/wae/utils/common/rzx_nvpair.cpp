#include "rzx_nvpair.h"

#include "rzx_mem_ujx.h"
#include "rzx_string.h"

namespace {

constexpr RZ_Uint32 kSmallestPair = 3;  // a one-character name, an empty value

RZ_Uint64 Used(const RZ_NVPair_t* list) { return static_cast<RZ_Uint64>(list->iterPtr - list->strTable); }

bool IsNameChar(RZ_Ucs2 c) { return RZ_Str_Isalnum(c) || c == '_'; }

}  // namespace

RZ_NVPair_t* RZ_NVPair_New() {
    auto* list = static_cast<RZ_NVPair_t*>(RZ_Mem_Malloc(sizeof(RZ_NVPair_t)));
    if (list) *list = RZ_NVPair_t{};
    return list;
}

void RZ_NVPair_Delete(RZ_NVPair_t* list) {
    if (!list) return;
    RZ_Mem_Free(list->strTable);
    RZ_Mem_Free(list);
}

bool RZ_NVPair_IsEmpty(const RZ_NVPair_t* list) { return !list || list->size == 0; }

RZ_Status_t RZ_NVPair_CalSize(RZ_NVPair_t* list, const RZ_Ucs2* name, const RZ_Ucs2* value) {
    RZ_ASSERT(list && !list->iterPtr && !list->strTable && name);
    if (!name[0]) return RZ_STAT_BAD_FORM_DATA;
    const RZ_Uint64 size = static_cast<RZ_Uint64>(list->size) + RZ_Str_StrlenWide(name) + 1 +
                           (value ? RZ_Str_StrlenWide(value) : 0) + 1;
    if (size > UINT32_MAX) return RZ_STAT_OUT_OF_MEMORY;
    list->size = static_cast<RZ_Uint32>(size);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_NVPair_AllocStorage(RZ_NVPair_t* list) {
    RZ_ASSERT(list && !list->iterPtr && !list->strTable);
    RZ_ASSERT(list->size == 0 || list->size >= kSmallestPair);
    if (list->size == 0) return RZ_STAT_SUCCESS;
    const std::size_t bytes = static_cast<std::size_t>(list->size) * sizeof(RZ_Ucs2);
    list->strTable = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc(bytes));
    if (!list->strTable) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Mem_Memset(list->strTable, 0, bytes);
    list->iterPtr = list->strTable;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_NVPair_Add(RZ_NVPair_t* list, const RZ_Ucs2* name, const RZ_Ucs2* value) {
    RZ_ASSERT(list && list->iterPtr && list->strTable && name);
    if (!name[0]) return RZ_STAT_BAD_FORM_DATA;
    const RZ_Uint32 nameLength = RZ_Str_StrlenWide(name);
    if (Used(list) + nameLength + 1 > list->size) return RZ_STAT_BUFFER_TOO_SMALL;
    RZ_Str_Strcpy(list->iterPtr, name);
    list->iterPtr += nameLength + 1;
    const RZ_Uint32 valueLength = value ? RZ_Str_StrlenWide(value) : 0;
    if (Used(list) + valueLength + 1 > list->size) return RZ_STAT_BUFFER_TOO_SMALL;
    if (value)
        RZ_Str_Strcpy(list->iterPtr, value);
    else
        list->iterPtr[0] = 0;
    list->iterPtr += valueLength + 1;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_NVPair_ResetIter(RZ_NVPair_t* list) {
    if (list) list->iterPtr = list->strTable;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_NVPair_GetNext(RZ_NVPair_t* list, const RZ_Ucs2** name, const RZ_Ucs2** value) {
    RZ_ASSERT(name && value);
    *name = nullptr;
    *value = nullptr;
    if (!list || !list->strTable || Used(list) >= list->size) return RZ_STAT_NOT_FOUND;
    // A list filled with less than it was sized for ends where the filling
    // stopped.
    if (!RZ_CHECK(list->iterPtr[0] != 0)) return RZ_STAT_NOT_FOUND;
    const RZ_Ucs2* at = list->iterPtr;
    const RZ_Uint64 nameEnd = Used(list) + RZ_Str_StrlenWide(at) + 1;
    if (!RZ_CHECK(nameEnd < list->size)) return RZ_STAT_NOT_FOUND;
    *name = at;
    list->iterPtr += nameEnd - Used(list);
    *value = list->iterPtr[0] ? list->iterPtr : nullptr;
    list->iterPtr += RZ_Str_StrlenWide(list->iterPtr) + 1;
    return RZ_STAT_SUCCESS;
}

bool RZ_NVPair_IsValidName(const RZ_Ucs2* name) {
    RZ_ASSERT(name);
    if (!(RZ_Str_Isalpha(name[0]) || name[0] == '_')) return false;
    for (const RZ_Ucs2* p = name; *p; ++p)
        if (!IsNameChar(*p)) return false;
    return true;
}
