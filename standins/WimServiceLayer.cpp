/*
 * Supplies memory blocks, time, record freers and an identity compare to the WIM code. Blocks
 * handed out here start in wim_pemba_malloc, which applies the size limit, and go back through
 * wim_pemba_free, which takes null, so the freers need no checks of their own on a record's
 * fields. Times are 32-bit seconds since 1970, the phone clock being shifted by a fixed offset.
 */
#include "WimServiceLayer.h"

#include <cstring>

#include "os_mem.h"
#include "time_lib.h"

void* wim_pemba_malloc(std::uint32_t size) {
    if (size > WIM_PEMBA_MAX_BLOCK) return nullptr;
    // An empty request still gets a block, so null means the size was refused or memory ran out;
    // 50000 passes, 50001 does not.
    return os_block_alloc(size ? size : 1);
}

void* wim_pemba_calloc(std::uint32_t size) {
    void* block = wim_pemba_malloc(size);
    if (block && size) std::memset(block, 0, size);
    return block;
}

void* wim_pemba_memdup(const void* data, std::uint32_t length) {
    if (!data || !length) return nullptr;
    void* block = wim_pemba_malloc(length);
    if (block) std::memcpy(block, data, length);
    return block;
}

void wim_pemba_free(void* block) {
    if (block) os_block_dealloc(block);
}

// Takes the address of a pointer to the block; clearing that pointer makes a second call do
// nothing.
void wim_pemba_free_ptr(void* blockPointer) {
    if (!blockPointer) return;
    void** holder = static_cast<void**>(blockPointer);
    wim_pemba_free(*holder);
    *holder = nullptr;
}

std::uint32_t wim_pemba_time_get(std::uint32_t* out) {
    const std::uint32_t phone = time_current_secs_get();
    const std::uint32_t now = WIM_PEMBA_EPOCH_OFFSET + (phone == TIME_SECS_INVALID ? 0 : phone);
    if (out) *out = now;
    return now;
}

std::uint32_t wim_pemba_time_from_date(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour,
                                       std::uint8_t minute, std::uint8_t second) {
    // Days from 1970-01-01 by the civil-calendar rule (March-based years).
    const int y = static_cast<int>(year) - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned m = month;
    // Counting from March puts the leap day last in the year: January is month 10 and starts at
    // day (153 * 10 + 2) / 5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 2002-01-01, y is 2001, era 5 and doe 365 + 306 = 671, so days is 730485 + 671 - 719468 =
    // 11688, and 11688 * 86400 is WIM_PEMBA_EPOCH_OFFSET.
    const long long days = static_cast<long long>(era) * 146097 + static_cast<long long>(doe) - 719468;
    return static_cast<std::uint32_t>(days * 86400 + hour * 3600 + minute * 60 + second);
}

// ---- Record freers ----
// The layouts are the WIM interface's (wimi_ds.h).
#include "wimi_ds.h"

void wim_pemba_free_record(WimiCertInfo* record) {
    if (!record) return;
    wim_pemba_free(record->subject);
    wim_pemba_free(record->issuer);
    wim_pemba_free(record->serial);
    wim_pemba_free(record->authorityKeyId);
    wim_pemba_free(record->publicKeyHash);
    for (void* further : record->further) wim_pemba_free(further);
    wim_pemba_free(record);
}

void wim_pemba_free_typed_record(WimiPublicKey* key) {
    if (!key) return;
    wim_pemba_free_ptr(&key->signature);
    key->signatureLength = 0;
    if (key->keyType == WIMI_KEY_RSA) {
        wim_pemba_free_ptr(&key->modulus);
        wim_pemba_free_ptr(&key->exponent);
        key->modulusLength = 0;
        key->exponentLength = 0;
    }
}

void wim_pemba_free_sub_record(void* recordPointer) {
    if (!recordPointer) return;
    auto** holder = static_cast<WimiSignContent**>(recordPointer);
    WimiSignContent* record = *holder;
    if (!record) return;
    wim_pemba_free(record->keyReference);
    wim_pemba_free(record->pin);
    wim_pemba_free(record->content);
    wim_pemba_free(record);
    *holder = nullptr;
}

// ---- Identities ----
bool wim_pemba_identity_equal(const std::uint8_t* a, const std::uint8_t* b) {
    if (!a || !b) return false;
    if (a[0] != b[0] || a[1] != b[1]) return false;
    // The length bytes are equal by now, so the one from a serves both; 30 compares 20 bytes, and
    // 0 matches on the type alone.
    const std::uint8_t length = a[0] > 20 ? 20 : a[0];
    return std::memcmp(a + 2, b + 2, length) == 0;
}
