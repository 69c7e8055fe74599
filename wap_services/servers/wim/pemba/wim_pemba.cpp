// The WIM service layer's memory, lists, record freers and time.
#include "wim_pemba.h"

#include <string.h>

#include <cstring>

#include "os_mem.h"
#include "time_lib.h"

// ---- Memory ----

void* wim_pemba_malloc(std::uint32_t size) {
    if (size > WIM_PEMBA_MAX_BLOCK) return nullptr;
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

void wim_pemba_free_clear(void* blockPointer) {
    if (!blockPointer) return;
    void** holder = static_cast<void**>(blockPointer);
    wim_pemba_free(*holder);
    *holder = nullptr;
}

void wim_pemba_wipe_free(void* block, std::uint32_t size) {
    if (!block) return;
    if (size) explicit_bzero(block, size);
    os_block_dealloc(block);
}

void wim_pemba_memcpy(void* target, const void* source, std::uint32_t size) {
    if (target && source && size) std::memmove(target, source, size);
}

int wim_pemba_memcmp(const void* first, std::uint32_t firstLength, const void* second, std::uint32_t secondLength) {
    if (!first || !second || firstLength != secondLength) return 1;
    return firstLength ? std::memcmp(first, second, firstLength) : 0;
}

bool wim_pemba_name_equal(const std::uint8_t* first, const std::uint8_t* second) {
    if (!first || !second) return false;
    if (first[0] != second[0] || first[1] != second[1]) return false;
    const std::uint8_t length = first[0] > 20 ? 20 : first[0];
    return std::memcmp(first + 2, second + 2, length) == 0;
}

// ---- Sorted lists ----

void wim_pemba_list_insert_sorted(WimListNode** head, WimListNode* node) {
    if (!head || !node) return;
    WimListNode** at = head;
    while (*at && (*at)->key < node->key) at = &(*at)->next;
    node->next = *at;
    *at = node;
}

WimListNode* wim_pemba_list_pop(WimListNode** head) {
    if (!head || !*head) return nullptr;
    WimListNode* first = *head;
    *head = first->next;
    first->next = nullptr;
    return first;
}

void wim_pemba_list_merge(WimListNode** target, WimListNode** source) {
    if (!target || !source) return;
    if (!*target) {
        *target = *source;
        *source = nullptr;
        return;
    }
    while (WimListNode* node = wim_pemba_list_pop(source)) wim_pemba_list_insert_sorted(target, node);
}

// ---- Record freers ----

void wim_pemba_free_node_list(WimListNode* list) {
    while (list) {
        WimListNode* next = list->next;
        wim_pemba_free(list->label);
        wim_pemba_free(list->reference);
        wim_pemba_free(list);
        list = next;
    }
}

void wim_pemba_free_pair_list(WimListNode* list) { wim_pemba_free_node_list(list); }

void wim_pemba_free_store_list(WimListNode* list) { wim_pemba_free_node_list(list); }

void wim_pemba_free_pin_list_record(WimPinListRecord* record) {
    if (!record) return;
    wim_pemba_free(record->label);
    wim_pemba_free_node_list(record->pins);
    wim_pemba_free(record);
}

void wim_pemba_free_wim_list(WimWimListNode* list) {
    while (list) {
        WimWimListNode* next = list->next;
        wim_pemba_free(list->label);
        wim_pemba_free(list->reference);
        wim_pemba_free(list);
        list = next;
    }
}

void wim_pemba_free_typed_record(WimiPublicKey* key) {
    if (!key) return;
    wim_pemba_free_clear(&key->signature);
    key->signatureLength = 0;
    if (key->keyType == WIMI_KEY_RSA) {
        wim_pemba_free_clear(&key->modulus);
        wim_pemba_free_clear(&key->exponent);
        key->modulusLength = 0;
        key->exponentLength = 0;
    }
}

void wim_pemba_free_details_record(WimDetailsRecord* record) {
    if (!record) return;
    wim_pemba_free(record->buffer);
    for (WimData& text : record->text) wim_pemba_free(text.data);
    wim_pemba_free(record);
}

void wim_pemba_free_pin_status_record(WimPinStatusRecord* record) {
    if (!record) return;
    wim_pemba_free(record->buffer);
    wim_pemba_free(record->label);
    wim_pemba_free(record->item);
    wim_pemba_free(record);
}

void wim_pemba_free_filter_record(WimCertFilter* record) {
    if (!record) return;
    wim_pemba_free(record->reference);
    wim_pemba_free(record->keyId);
    wim_pemba_free(record);
}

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

void wim_pemba_free_save_record(WimCertSaveRecord** holder) {
    if (!holder || !*holder) return;
    WimCertSaveRecord* record = *holder;
    wim_pemba_free(record->keyHash);
    wim_pemba_free(record->data);
    wim_pemba_free(record->label);
    wim_pemba_free(record->reference);
    wim_pemba_free(record->keyIdHash);
    wim_pemba_free(record->subjectHash);
    wim_pemba_free(record->issuerHash);
    wim_pemba_free(record);
    *holder = nullptr;
}

void wim_pemba_free_read_record(WimCertReadRecord** holder) {
    if (!holder || !*holder) return;
    WimCertReadRecord* record = *holder;
    wim_pemba_free(record->issuerHash);
    wim_pemba_free(record->subjectHash);
    wim_pemba_free(record->label);
    wim_pemba_free(record->data);
    wim_pemba_free(record);
    *holder = nullptr;
}

void wim_pemba_free_sub_record(void* holder) {
    if (!holder) return;
    auto** at = static_cast<WimSignRecord**>(holder);
    WimSignRecord* record = *at;
    if (!record) return;
    wim_pemba_free(record->keyReference);
    // The counted PIN copy goes zeroed, all of the block it was made in.
    wim_pemba_wipe_free(record->pin, os_block_requested_size(record->pin));
    wim_pemba_free(record->content);
    wim_pemba_free(record);
    *at = nullptr;
}

void wim_pemba_free_chain(void* holder) {
    if (!holder) return;
    auto** at = static_cast<WimChainNode**>(holder);
    WimChainNode* node = *at;
    while (node) {
        WimChainNode* next = node->next;
        wim_pemba_free(node);
        node = next;
    }
    *at = nullptr;
}

// ---- Time ----

std::uint32_t wim_pemba_time_now(std::uint32_t* out) {
    const std::uint32_t phone = time_current_secs_get();
    const std::uint32_t now = WIM_PEMBA_EPOCH_OFFSET + (phone == TIME_SECS_INVALID ? 0 : phone);
    if (out) *out = now;
    return now;
}

std::int64_t wim_pemba_time_to_secs(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour,
                                    std::uint8_t minute, std::uint8_t second) {
    // Days from 1970-01-01 by the civil-calendar rule (March-based years).
    const int y = static_cast<int>(year) - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int m = month;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = static_cast<std::int64_t>(era) * 146097 + doe - 719468;
    return days * 86400 + hour * 3600 + minute * 60 + second;
}
