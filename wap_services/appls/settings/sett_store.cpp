// The settings dialogs' store operations over the WAP settings store.
#include "sett_store.h"

#include <cstring>

#include "wapsett_records.h"
#include "wapsett_store.h"
#include "os_mem.h"

// Lets the dialogs work on buffers of their own. Record readers copy the store's block out and
// release it, while writers copy the caller's bytes into a fresh block and pass that to the store.
// Results are 0 or a status, with kFailed for failures found here. String readers return allocated
// text, empty when nothing could be read. The checks below stop the build if the record's size or
// these byte offsets drift from WapSettingSet.
static_assert(sizeof(WapSettingSet) == SETT_SET_BYTES);
static_assert(offsetof(WapSettingSet, name) == SETT_SET_NAME && offsetof(WapSettingSet, proxies) == SETT_SET_PROXY &&
              offsetof(WapSettingSet, noProxy) == SETT_SET_NO_PROXY);

namespace {

constexpr int kFailed = 1;

}  // namespace

// Cuts the text at `maximum` and adds the terminator on top: six characters with a maximum of 4
// give four characters in a block for five. Null text gives an allocated empty string, which the
// string readers use as their fallback.
ucs2_char* SettStore_Copy(const ucs2_char* text, std::uint32_t maximum) {
    std::uint32_t n = 0;
    while (text && text[n] && n < maximum) ++n;
    auto* out = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!out) return nullptr;
    // With n at 0 the text may be null, so memcpy is skipped.
    if (n) std::memcpy(out, text, n * sizeof(ucs2_char));
    out[n] = 0;
    return out;
}

int SettStore_ReadSet(std::uint8_t type, std::uint8_t index, std::uint8_t out[SETT_SET_BYTES]) {
    WapSettingSet* record = nullptr;
    const std::uint8_t status = WapSett_ReadSet(type, index, &record);
    if (status != WAPSETT_OK || !record) {
        WapSett_Free(record);
        // A status of 0 without a record becomes kFailed, so success is never returned while `out`
        // is unfilled.
        return status ? status : kFailed;
    }
    std::memcpy(out, record, SETT_SET_BYTES);
    WapSett_Free(record);
    return 0;
}

int SettStore_WriteSet(std::uint8_t type, std::uint8_t index, const std::uint8_t in[SETT_SET_BYTES]) {
    // The store is given an allocated copy, so the caller's buffer stays the caller's own and may
    // be on the stack.
    auto* record = static_cast<WapSettingSet*>(os_block_alloc(sizeof(WapSettingSet)));
    if (!record) return kFailed;
    std::memcpy(record, in, SETT_SET_BYTES);
    return WapSett_WriteSet(type, index, record);
}

int SettStore_ReadState(std::uint8_t type, std::uint8_t index, std::uint8_t* state) {
    return WapSett_ReadSetState(type, index, state);
}

int SettStore_WriteState(std::uint8_t type, std::uint8_t index, std::uint8_t state) {
    return WapSett_WriteSetState(type, index, state);
}

int SettStore_ReadField(std::uint8_t type, std::uint8_t index, std::uint8_t bearer, std::uint8_t* out,
                        std::size_t size) {
    std::uint8_t* record = nullptr;
    const std::uint8_t status = WapSett_ReadSetField(type, index, bearer, &record);
    if (status != WAPSETT_OK || !record) {
        WapSett_Free(record);
        return status ? status : kFailed;
    }
    const std::size_t n = WapSett_BearerSize(bearer);
    // Copies the smaller of the two sizes: with a 14-byte buffer and a 10-byte record, the last 4
    // bytes of `out` keep their old content.
    std::memcpy(out, record, size < n ? size : n);
    WapSett_Free(record);
    return 0;
}

int SettStore_WriteField(std::uint8_t type, std::uint8_t index, std::uint8_t bearer, const std::uint8_t* in,
                         std::size_t size) {
    const std::size_t n = WapSett_BearerSize(bearer);
    // A buffer shorter than the bearer's record is refused rather than written in part; bytes
    // beyond the record are ignored.
    if (n == 0 || size < n) return kFailed;
    auto* record = static_cast<std::uint8_t*>(os_block_alloc(n));
    if (!record) return kFailed;
    std::memcpy(record, in, n);
    return WapSett_WriteSetField(type, index, bearer, record);
}

ucs2_char* SettStore_ReadString(std::uint16_t id) {
    std::uint16_t* text = nullptr;
    // The store's block is returned directly, without a second copy, and the caller then owns it.
    if (WapSett_ReadStringUcs2(id, &text) == WAPSETT_OK && text) return text;
    WapSett_Free(text);
    return SettStore_Copy(nullptr, 0);
}

int SettStore_WriteString(std::uint16_t id, const ucs2_char* text, std::uint16_t maximum) {
    ucs2_char* copy = SettStore_Copy(text, maximum);
    if (!copy) return kFailed;
    return WapSett_WriteStringUcs2(id, copy, maximum);
}

int SettStore_MarkDefined(std::uint8_t type, std::uint8_t index) { return WapSett_MarkDefined(type, index); }

int SettStore_ActiveSet(std::uint8_t type, std::uint8_t* index) { return WapSett_GetActiveSet(type, index); }

int SettStore_SetActiveSet(std::uint8_t type, std::uint8_t index) { return WapSett_SetActiveSet(type, index); }

int SettStore_SetCount(std::uint8_t type, std::uint8_t* count) { return WapSett_GetSetCount(type, count); }

// Any kind other than 1 is reported as 0.
std::uint8_t SettStore_Kind(std::uint8_t type) { return WapSett_TypeKind(type) == 1 ? 1 : 0; }

ucs2_char* SettStore_Name(std::uint8_t type, std::uint8_t index) {
    std::uint16_t* name = nullptr;
    WapSett_GetNameUcs2(type, index, &name);
    // The status is not looked at; the name pointer alone decides between the stored name and an
    // empty string.
    return name ? name : SettStore_Copy(nullptr, 0);
}

bool SettStore_IsReadOnly(std::uint8_t type, std::uint8_t index) {
    const WapSett_ProtectOps_t* ops = WapSett_GetProtectOps();
    std::uint8_t value = 0;
    // The answer comes from the protection operations, not from the record's flag byte. Missing
    // operations, a failed call or any value but 2 all count as not read-only.
    return ops && ops->isProtected && ops->isProtected(type, index, &value) == 0 && value == 2;
}

bool SettStore_IsInUse(std::uint8_t type, std::uint8_t index) {
    std::uint8_t set[SETT_SET_BYTES];
    // A set that cannot be read counts as not in use, so false does not prove that the set exists.
    if (SettStore_ReadSet(type, index, set) != 0) return false;
    return (set[SETT_SET_FLAGS] & SETT_FLAG_IN_USE) != 0;
}
