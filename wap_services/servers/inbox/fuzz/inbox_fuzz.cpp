/*
 * Feeds raw bytes to the SI and SL readers and, for records, to the list and store calls, and
 * aborts the process as soon as a result breaks what the readers promise. The strings a reader
 * returns are phone blocks that these functions free again, so that a caller can compare
 * inbox_fuzz_live_blocks before and after an input. The memory has to be started before the store,
 * and a record run ends by emptying the store for the next one.
 */
#include "inbox_fuzz.h"

#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "SimConfig.h"
#include "inbox_lib.h"
#include "inbox_parse.h"
#include "os_mem.h"
#include "os_mem_ready.h"
#include "pmm.h"

namespace {

std::uint32_t Length(const ucs2_char* s) {
    std::uint32_t n = 0;
    while (s && s[n]) ++n;
    return n;
}

// A present string is not empty and within its limit.
void CheckText(const ucs2_char* s, std::uint32_t max) {
    // Null passes as "no string"; a block that holds just a terminator fails, because the readers
    // return null for empty text.
    if (s && (Length(s) == 0 || Length(s) > max)) std::abort();
}

void FreeText(ucs2_char* s) {
    if (s) os_block_dealloc(s);
}

void CheckSiRecord(const InboxSi& si, bool valid) {
    if (!valid) {
        if (si.href || si.siId || si.text) std::abort();
        return;
    }
    CheckText(si.href, INBOX_HREF_MAX);
    CheckText(si.siId, INBOX_SI_ID_MAX);
    CheckText(si.text, INBOX_SI_TEXT_MAX);
}

// Copies the terminator too: u"x" takes (1 + 1) * 2 = 4 bytes. The block goes to a record's field
// and is freed with that record.
ucs2_char* Block(const char16_t* s) {
    const std::size_t n = std::char_traits<char16_t>::length(s);
    auto* b = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>((n + 1) * 2)));
    if (!b) std::abort();
    std::memcpy(b, s, (n + 1) * 2);
    return b;
}

}  // namespace

void inbox_fuzz_memory_start() { os_mem_ready_once_with_heap_b(); }

void inbox_fuzz_store_start() {
    static bool started = false;
    inbox_fuzz_memory_start();
    // A later call leaves the store as it is while pmm runs; if pmm was stopped in between, it is
    // started again and the store emptied.
    if (started && pmm_started()) return;
    started = true;
    if (!pmm_started()) {
        // The folder must be named before pmm_init. mkdtemp fills in the XXXXXX inside the string
        // itself, so the property gets the final name.
        if (SimConfigGet()->GetString(PMM_FOLDER_PROPERTY).empty()) {
            std::string folder = (std::filesystem::temp_directory_path() / "r740-inbox-fuzz-XXXXXX").string();
            if (!::mkdtemp(folder.data())) std::abort();
            SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, folder.c_str(), 0);
        }
        pmm_init();
        if (!pmm_started()) std::abort();
    }
    if (Inbox_StoreReset() != INBOX_OK) std::abort();
}

std::uint32_t inbox_fuzz_live_blocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

unsigned inbox_fuzz_document(const std::uint8_t* data, std::size_t size) {
    inbox_fuzz_memory_start();
    const auto n = static_cast<std::uint32_t>(size);
    unsigned valid = 0;
    InboxSi si;
    const bool siValid = InboxSi_Parse(data, n, &si);
    if (siValid) {
        valid |= 1;
        if (si.action < INBOX_SI_SIGNAL_NONE || si.action > INBOX_SI_DELETE) std::abort();
        // A fixed bound beside INBOX_HREF_MAX: raising that constant does not loosen this check.
        if (Length(si.href) >= 256) std::abort();
    }
    CheckSiRecord(si, siValid);
    FreeText(si.href);
    FreeText(si.siId);
    FreeText(si.text);

    InboxSl sl;
    const bool slValid = InboxSl_Parse(data, n, &sl);
    if (slValid) {
        valid |= 2;
        if (sl.action < INBOX_SL_EXECUTE_LOW || sl.action > INBOX_SL_CACHE) std::abort();
        CheckText(sl.url, INBOX_SL_URL_MAX);
    } else if (sl.url) {
        std::abort();
    }
    FreeText(sl.url);
    return valid;
}

unsigned inbox_fuzz_record(const std::uint8_t* data, std::size_t size) {
    inbox_fuzz_store_start();
    if (size > 4096) return 0;
    const auto n = static_cast<std::uint32_t>(size);
    unsigned readable = 0;
    InboxSi si;
    const bool siOk = InboxSi_Decode(data, n, &si);
    CheckSiRecord(si, siOk);
    FreeText(si.href);
    FreeText(si.siId);
    FreeText(si.text);
    InboxSl sl;
    const bool slOk = InboxSl_Decode(data, n, &sl);
    if (!slOk && sl.url) std::abort();
    CheckText(sl.url, INBOX_SL_URL_MAX);
    FreeText(sl.url);
    readable = (siOk ? 1u : 0u) | (slOk ? 2u : 0u);

    // The same bytes in the store: the only SI of the list, and an SL.
    auto* siBytes = static_cast<std::uint8_t*>(os_block_alloc(n ? n : 1));
    // Each write below hands its block over to pmm, so the two records need separate copies. An
    // empty input still gets a one-byte block.
    auto* slBytes = static_cast<std::uint8_t*>(os_block_alloc(n ? n : 1));
    if (!siBytes || !slBytes) std::abort();
    if (n) std::memcpy(siBytes, data, n), std::memcpy(slBytes, data, n);
    if (pmm_record_write(INBOX_SI_GROUP, 1, siBytes, static_cast<std::int32_t>(n)) != PMM_OK) std::abort();
    if (pmm_record_write(INBOX_SL_GROUP, 0, slBytes, static_cast<std::int32_t>(n)) != PMM_OK) std::abort();
    // The next index comes from the input: first bytes 00 01 make SI 1 its own successor, which
    // the bounded walks must survive.
    if (InboxSi_HeadSet(1) != INBOX_OK) std::abort();

    InboxSi* read = nullptr;
    const std::uint8_t st = InboxSi_Read(1, &read);
    // Reading through the store has to agree with the direct decoding above, and a record is
    // handed out exactly on success.
    if ((st == INBOX_OK) != siOk || (st == INBOX_OK) != (read != nullptr)) std::abort();
    if (read) {
        InboxListItem item{};
        if (InboxSi_SummaryMake(read, 1, &item) == INBOX_OK) {
            if (!item.text) std::abort();
            os_block_dealloc(item.text);
        }
        InboxSi_Free(read);
    }
    InboxSi_Count();
    const InboxDate now{1, 1, 2010, 0, 0, 0, 0};
    InboxSi_PurgeExpired(&now);
    // The results of these calls are ignored, as a damaged list may rightly refuse them. The probe
    // is still owned here after the append, which stores an encoded copy.
    InboxSi* probe = InboxSi_New();
    if (!probe) std::abort();
    probe->siId = Block(u"x");
    probe->created = now;
    InboxSi_ReplaceById(probe);
    InboxSi_Append(probe);
    InboxSi_Free(probe);

    InboxSl* slRead = nullptr;
    const std::uint8_t slSt = InboxSl_Read(0, &slRead);
    if ((slSt == INBOX_OK) != slOk) std::abort();
    InboxSl_Free(slRead);
    std::uint16_t indexes[INBOX_SL_MAX];
    InboxSl_IndexList(0, indexes, INBOX_SL_MAX);
    InboxSl_CountByAction(INBOX_SL_CACHE);
    InboxSl* added = InboxSl_New();
    if (!added) std::abort();
    added->action = INBOX_SL_EXECUTE_HIGH;
    added->url = Block(u"http://x/");
    InboxSl_Add(added);
    InboxSl_Free(added);
    if (Inbox_StoreReset() != INBOX_OK) std::abort();
    return readable;
}
