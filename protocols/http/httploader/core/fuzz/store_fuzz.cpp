// libFuzzer target: the cache and cookie readers over records of group 230
// left by an earlier run. The input is the group's first eight entry records
// (16 bytes each) and then block records 256, 257, ... (128 bytes each); the
// readers walk every stored cache entry (URL, method, headers, every chunk)
// and every cookie group (every cookie, the oldest, the request text), on
// the real permanent memory in a data folder of its own.
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "SimConfig.h"
#include "fuzz_support.h"
#include "http_cache_store.h"
#include "http_cookie_store.h"
#include "http_ps.h"
#include "http_str.h"
#include "pmm.h"

namespace {

constexpr std::size_t kSlots = 8;

// The static lambda runs once per process, so later inputs share one folder and one started
// memory, and their records follow on from what the last input left. mkdtemp writes over the X
// characters in place, hence the writable string, and the folder is set before pmm_init so that it
// takes effect at the start.
void StartPermanentMemory() {
    [[maybe_unused]] static const bool ready = [] {
        std::string folder = (std::filesystem::temp_directory_path() / "r740-store-fuzz-XXXXXX").string();
        if (!::mkdtemp(folder.data())) std::abort();
        SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, folder.c_str(), 0);
        pmm_init();
        if (!pmm_started()) std::abort();
        return true;
    }();
}

// The bytes are copied because libFuzzer's input must not be changed or kept. The copy is handed
// to pmm_record_write and is not freed here. When memory is short, the record silently keeps its
// earlier contents.
void Write(std::uint16_t record, const std::uint8_t* bytes, std::uint32_t n) {
    auto* copy = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(n));
    if (!copy) return;
    std::memcpy(copy, bytes, n);
    pmm_record_write(HTTP_PS_GROUP, record, copy, static_cast<std::int32_t>(n));
}

void ReadCache() {
    HTTP_Cache_Iterator* it = HTTP_Cache_Iterator_New(nullptr, 0);
    // Only the address counts: it identifies this reader, so AddReader, ReadChunk and RemoveReader
    // must all be given the same one.
    static int reader;
    // The cap ends the walk even when damaged records would lead the iterator round in a circle.
    for (int n = 0; it && n < 300; ++n) {
        HTTP_Cache_Entry* e = HTTP_Cache_Iterator_Next(it);
        if (!e) break;
        char* url = nullptr;
        std::uint16_t method = 0;
        HTTP_Headers* headers = nullptr;
        HTTP_Cache_Entry_GetUrl(e, &url);
        HTTP_Cache_Entry_GetMethod(e, &method);
        HTTP_Cache_Entry_GetHeaders(e, &headers);
        if (url) HTTP_Cache_Entry_Matches(e, url, method);
        bool changed = false, undecided = false;
        HTTP_Cache_Entry_CompareValidators(e, headers, &changed, &undecided);
        if (HTTP_Cache_Entry_AddReader(e, &reader) == 1) {
            std::uint64_t total = 0;
            for (int k = 0; k < 2000; ++k) {
                HTTP_Buffer* chunk = nullptr;
                std::uint8_t done = 0;
                const std::uint32_t r = HTTP_Cache_Entry_ReadChunk(e, &reader, &chunk, &done);
                if (chunk) total += chunk->length;
                // Deleted before the exit test, so that a chunk delivered together with `done` or
                // an error is released too.
                HTTP_Buffer_Delete(chunk);
                if (r != 1 || done) break;
            }
            // However the stored chunk records are damaged, the reader must not deliver more bytes
            // than the entry's body length.
            if (total > e->bodyLength) std::abort();
            HTTP_Cache_Entry_RemoveReader(e, &reader);
        }
        HTTP_Headers_Delete(headers);
        HTTP_Str_Free(&url);
        HTTP_Cache_Entry_Delete(e);
    }
    HTTP_Cache_Iterator_Delete(it);
}

void ReadCookies() {
    HTTP_Cookie_DomainIter* it = HTTP_Cookie_GroupIter_New();
    for (int n = 0; it && n < 300; ++n) {
        char* domain = HTTP_Cookie_DomainIter_Next(it);
        if (!domain) break;
        std::uint32_t status = 0;
        HTTP_Cookie_DomainGroup* g = HTTP_Cookie_DomainGroup_Open(domain, nullptr, &status);
        if (g) {
            HTTP_Cookie_Reader* reader = HTTP_Cookie_Reader_New(g, nullptr, g->removals);
            for (int k = 0; reader && k < 2000; ++k) {
                HTTP_Cookie* c = HTTP_Cookie_Reader_Next(reader);
                if (!c) break;
                // A cookie handed out by the reader must be complete, and its stored length must
                // agree with the one worked out from its parts; a damaged record has to be
                // rejected before this point.
                if (!c->nameValue || !c->path || !c->port || c->recordLength != HTTP_Cookie_RecordLength(c)) std::abort();
                HTTP_Cookie_Delete(c);
            }
            HTTP_Cookie_Reader_Delete(reader);
            HTTP_Cookie* oldest = nullptr;
            HTTP_Cookie_DomainGroup_FindOldest(g, &oldest);
            HTTP_Cookie_Delete(oldest);
            const std::string url = std::string("https://") + (domain[0] == '.' ? "www" : "") + domain + "/";
            HTTP_Buffer buffer{nullptr, 0, 1};
            HTTP_Cookie_DomainGroup_IncludeCookies(g, url.c_str(), true, &buffer);
            HTTP_Mem_Free(&buffer.data);
            HTTP_Cookie_DomainGroup_Close(g, false);
        }
        HTTP_Str_Free(&domain);
    }
    HTTP_Cookie_DomainIter_Delete(it);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    http_fuzz::PhoneMemory();
    StartPermanentMemory();
    // With 16-byte entries and 128-byte blocks the limit is 8 * 16 + 24 * 128 = 3200 bytes, so
    // block records run from 256 to 279 at most.
    if (size > kSlots * HTTP_PS_ENTRY_SIZE + 24 * HTTP_PS_BLOCK_SIZE) return 0;
    // The first use formats the group; then the records of this input.
    HTTP_PS_EntryExists(0, "");
    std::uint16_t cursor = PMM_CURSOR_NONE;
    // Block records of the previous input are deleted, since a shorter input would not overwrite
    // them and the result would depend on the order of runs. Entry records stay, as the first
    // eight are rewritten below.
    while (pmm_record_next(HTTP_PS_GROUP, &cursor) == PMM_OK && cursor != PMM_CURSOR_NONE) {
        if (cursor >= HTTP_PS_SLOTS) pmm_record_delete(HTTP_PS_GROUP, cursor);
    }
    // Stands in for an entry the input does not fill. With 40 bytes, slots 0 and 1 come from the
    // input, slot 2 would need 48 and gets this record, and the last 8 bytes are ignored.
    static const std::uint8_t kFree[HTTP_PS_ENTRY_SIZE] = {0, 0, 0, 0x80};
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
        const std::size_t at = slot * HTTP_PS_ENTRY_SIZE;
        Write(static_cast<std::uint16_t>(slot), at + HTTP_PS_ENTRY_SIZE <= size ? data + at : kFree,
              HTTP_PS_ENTRY_SIZE);
    }
    for (std::size_t at = kSlots * HTTP_PS_ENTRY_SIZE, record = HTTP_PS_SLOTS; at < size;
         at += HTTP_PS_BLOCK_SIZE, ++record) {
        // The last block is padded with zeros: an input of 328 bytes fills record 256 and puts 72
        // bytes and 56 zeros into record 257.
        std::uint8_t block[HTTP_PS_BLOCK_SIZE] = {};
        std::memcpy(block, data + at, size - at < HTTP_PS_BLOCK_SIZE ? size - at : HTTP_PS_BLOCK_SIZE);
        Write(static_cast<std::uint16_t>(record), block, HTTP_PS_BLOCK_SIZE);
    }
    // Must come after the writes and before the readers, which would otherwise work from the slot
    // table of the first use above.
    HTTP_PS_Shutdown();  // the slot table of this run's records
    ReadCache();
    ReadCookies();
    return 0;
}
