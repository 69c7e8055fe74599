// The settings dialogs' store operations over the WAP settings store.
#include "sett_store.h"

#include <cstring>

#include "WapSettings.h"
#include "os_mem.h"

namespace {

constexpr int kFailed = 1;

}  // namespace

ucs2_char* SettStore_Copy(const ucs2_char* text, std::uint32_t maximum) {
    std::uint32_t n = 0;
    while (text && text[n] && n < maximum) ++n;
    auto* out = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!out) return nullptr;
    if (n) std::memcpy(out, text, n * sizeof(ucs2_char));
    out[n] = 0;
    return out;
}

int SettStore_ReadSet(std::uint8_t type, std::uint8_t index, std::uint8_t out[SETT_SET_BYTES]) {
    std::uint8_t* record = nullptr;
    const int status = WapSett_ReadSet(type, index, &record);
    if (status != 0 || !record) {
        WapSett_Free(record);
        return status ? status : kFailed;
    }
    std::memcpy(out, record, SETT_SET_BYTES);
    WapSett_Free(record);
    return 0;
}

int SettStore_WriteSet(std::uint8_t type, std::uint8_t index, const std::uint8_t in[SETT_SET_BYTES]) {
    std::uint8_t* record = nullptr;
    if (WapSett_ReadSet(type, index, &record) != 0 || !record) {
        WapSett_Free(record);
        return kFailed;
    }
    std::memcpy(record, in, SETT_SET_BYTES);
    return WapSett_WriteSet(type, index, record);
}

int SettStore_ReadState(std::uint8_t type, std::uint8_t index, std::uint8_t* state) {
    return WapSett_ReadSetState(type, index, state);
}

int SettStore_WriteState(std::uint8_t type, std::uint8_t index, std::uint8_t state) {
    if (type != 0 || index >= WAPSETT_SET_COUNT) return kFailed;
    WapSettSetStateForTest(index, state);
    return 0;
}

int SettStore_ReadField(std::uint8_t type, std::uint8_t index, std::uint8_t bearer, std::uint8_t* out,
                        std::size_t size) {
    std::uint8_t* record = nullptr;
    const int status = WapSett_ReadSetField(type, index, bearer, &record);
    if (status != 0 || !record) {
        WapSett_Free(record);
        return status ? status : kFailed;
    }
    std::memcpy(out, record, size < WAPSETT_FIELD_BYTES ? size : WAPSETT_FIELD_BYTES);
    WapSett_Free(record);
    return 0;
}

int SettStore_WriteField(std::uint8_t type, std::uint8_t index, std::uint8_t bearer, const std::uint8_t* in,
                         std::size_t size) {
    std::uint8_t* record = nullptr;
    if (WapSett_ReadSetField(type, index, bearer, &record) != 0 || !record) {
        WapSett_Free(record);
        return kFailed;
    }
    std::memcpy(record, in, size < WAPSETT_FIELD_BYTES ? size : WAPSETT_FIELD_BYTES);
    return WapSett_WriteSetField(type, index, bearer, record);
}

ucs2_char* SettStore_ReadString(std::uint16_t id) {
    char* text = nullptr;
    const int status = WapSett_ReadString(id, &text);
    std::uint32_t n = 0;
    while (status == 0 && text && text[n]) ++n;
    auto* out = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (out) {
        for (std::uint32_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(text[i]);
        out[n] = 0;
    }
    WapSett_Free(text);
    return out;
}

int SettStore_WriteString(std::uint16_t id, const ucs2_char* text, std::uint16_t maximum) {
    char narrow[256];
    unsigned n = 0;
    while (text && text[n] && n < maximum && n + 1 < sizeof narrow) {
        narrow[n] = text[n] < 128 ? static_cast<char>(text[n]) : '?';
        ++n;
    }
    narrow[n] = 0;
    return WapSett_WriteString(id, narrow, maximum);
}

int SettStore_MarkDefined(std::uint8_t type, std::uint8_t index) {
    std::uint8_t set[SETT_SET_BYTES];
    if (SettStore_ReadSet(type, index, set) != 0) return kFailed;
    set[SETT_SET_FLAGS] |= SETT_FLAG_IN_USE;
    return SettStore_WriteSet(type, index, set);
}

int SettStore_ActiveSet(std::uint8_t type, std::uint8_t* index) { return WapSett_GetActiveSet(type, index); }

int SettStore_SetActiveSet(std::uint8_t type, std::uint8_t index) {
    if (type != 0 || index >= WAPSETT_SET_COUNT) return kFailed;
    WapSettSetActiveForTest(index);
    return 0;
}

int SettStore_SetCount(std::uint8_t type, std::uint8_t* count) {
    if (type > 1 || !count) return kFailed;
    *count = WAPSETT_SET_COUNT;
    return 0;
}

std::uint8_t SettStore_Kind(std::uint8_t type) { return type == 1 ? 1 : 0; }

ucs2_char* SettStore_Name(std::uint8_t type, std::uint8_t index) {
    std::uint8_t set[SETT_SET_BYTES];
    if (SettStore_ReadSet(type, index, set) != 0) return SettStore_Copy(nullptr, 0);
    return SettStore_ReadString(SettWord(set + SETT_SET_NAME));
}

bool SettStore_IsReadOnly(std::uint8_t type, std::uint8_t index) {
    std::uint8_t set[SETT_SET_BYTES];
    if (SettStore_ReadSet(type, index, set) != 0) return false;
    return set[SETT_SET_FLAGS] < 16 && (set[SETT_SET_FLAGS] & SETT_FLAG_READ_ONLY);
}

bool SettStore_IsInUse(std::uint8_t type, std::uint8_t index) {
    std::uint8_t set[SETT_SET_BYTES];
    if (SettStore_ReadSet(type, index, set) != 0) return false;
    return (set[SETT_SET_FLAGS] & SETT_FLAG_IN_USE) != 0;
}
