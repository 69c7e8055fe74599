#include "inbox_lib.h"

#include <cstring>

#include "os_mem.h"
#include "pmm.h"
#include "pmm_defrec.h"
#include "wapsett_records.h"

namespace {

constexpr std::int32_t kServiceMessagesByte = 5;

void FreeText(ucs2_char* s) {
    if (s) os_block_dealloc(s);
}

}  // namespace

// ---- Records ----

InboxSi* InboxSi_New() {
    auto* si = static_cast<InboxSi*>(os_block_alloc(sizeof(InboxSi)));
    if (!si) return nullptr;
    std::memset(si, 0, sizeof *si);
    si->next = INBOX_SI_END;
    return si;
}

InboxSl* InboxSl_New() {
    auto* sl = static_cast<InboxSl*>(os_block_alloc(sizeof(InboxSl)));
    if (!sl) return nullptr;
    std::memset(sl, 0, sizeof *sl);
    return sl;
}

void InboxSi_Free(InboxSi* si) {
    if (!si) return;
    FreeText(si->href);
    FreeText(si->siId);
    FreeText(si->text);
    if (si->scratch) os_block_dealloc(si->scratch);
    os_block_dealloc(si);
}

void InboxSl_Free(InboxSl* sl) {
    if (!sl) return;
    FreeText(sl->url);
    os_block_dealloc(sl);
}

void InboxList_Free(InboxListItem* items) {
    if (!items) return;
    for (InboxListItem* i = items; i->text; ++i) FreeText(i->text);
    os_block_dealloc(items);
}

// ---- Dates ----

std::uint8_t InboxDate_Compare(const InboxDate*, const InboxDate*) { return 2; }
bool InboxDate_IsValid(const InboxDate*) { return false; }

// ---- SI list ----

std::uint16_t InboxSi_Count() { return 0; }
std::uint8_t InboxSi_HeadGet(std::uint16_t* index) {
    if (index) *index = INBOX_SI_END;
    return INBOX_END;
}
std::uint8_t InboxSi_HeadSet(std::uint16_t) { return INBOX_PMM_ERROR; }
std::uint8_t InboxSi_NextGet(std::uint16_t, std::uint16_t* next) {
    if (next) *next = INBOX_SI_END;
    return INBOX_END;
}
std::uint8_t InboxSi_NextSet(std::uint16_t, std::uint16_t) { return INBOX_PMM_ERROR; }
std::uint8_t InboxSi_Read(std::uint16_t, InboxSi** si) {
    if (si) *si = nullptr;
    return INBOX_END;
}
std::uint8_t InboxSi_Rewrite(std::uint16_t, const InboxSi*) { return INBOX_PMM_ERROR; }
std::uint8_t InboxSi_Append(const InboxSi*, std::uint16_t*) { return INBOX_PMM_ERROR; }
std::uint8_t InboxSi_Delete(std::uint16_t) { return INBOX_END; }
std::uint8_t InboxSi_PurgeExpired(const InboxDate*) { return INBOX_OK; }
std::uint8_t InboxSi_ReplaceById(InboxSi*) { return INBOX_OK; }
std::uint8_t InboxSi_SummaryMake(const InboxSi*, std::uint16_t, InboxListItem*) { return INBOX_NO_SPACE; }

// ---- SL store ----

std::uint16_t InboxSl_Count() { return 0; }
std::uint16_t InboxSl_CountByAction(std::uint8_t) { return 0; }
std::uint16_t InboxSl_IndexList(std::uint8_t, std::uint16_t*, std::uint16_t) { return 0; }
std::uint8_t InboxSl_Read(std::uint16_t, InboxSl** sl) {
    if (sl) *sl = nullptr;
    return INBOX_END;
}
std::uint8_t InboxSl_Delete(std::uint16_t) { return INBOX_END; }
std::uint8_t InboxSl_NewFlagSet(std::uint16_t, std::uint8_t) { return INBOX_END; }
std::uint8_t InboxSl_DeleteByUrl(std::uint8_t, const ucs2_char*) { return INBOX_END; }
std::uint8_t InboxSl_OldestByAction(std::uint8_t, InboxSl** sl, std::uint16_t*) {
    if (sl) *sl = nullptr;
    return INBOX_END;
}
std::uint8_t InboxSl_Add(const InboxSl*, std::uint16_t*) { return INBOX_SL_ADD_ERROR; }
std::uint8_t InboxSl_SummaryMake(const InboxSl*, std::uint16_t, InboxListItem*) { return INBOX_NO_SPACE; }

// ---- Whole store ----

std::uint8_t Inbox_StoreReset() { return INBOX_PMM_ERROR; }
std::uint8_t Inbox_StoreCheck() { return INBOX_OK; }

// ---- Stored bytes ----

bool InboxSi_Decode(const std::uint8_t*, std::uint32_t, InboxSi* si) {
    if (si) std::memset(si, 0, sizeof *si);
    return false;
}
bool InboxSl_Decode(const std::uint8_t*, std::uint32_t, InboxSl* sl) {
    if (sl) std::memset(sl, 0, sizeof *sl);
    return false;
}

// ---- Settings ----

std::uint8_t InboxSett_Read(std::uint8_t* serviceMessagesOn, std::uint8_t* autoSlOn) {
    std::uint8_t bytes[2] = {0, 0};
    const std::uint8_t result = pmm_defrec_read(&env_settings_record_set, 0, kServiceMessagesByte, 2, bytes);
    if (serviceMessagesOn) *serviceMessagesOn = bytes[0];
    if (autoSlOn) *autoSlOn = bytes[1];
    return result == PMM_OK ? 0 : 1;
}

std::uint8_t InboxSett_Write(std::uint16_t settings) {
    auto* bytes = static_cast<std::uint8_t*>(os_block_alloc(2));
    if (!bytes) return 1;
    bytes[0] = static_cast<std::uint8_t>(settings);
    bytes[1] = static_cast<std::uint8_t>(settings >> 8);
    return pmm_defrec_write(&env_settings_record_set, 0, kServiceMessagesByte, 2, bytes) == PMM_OK ? 0 : 1;
}
