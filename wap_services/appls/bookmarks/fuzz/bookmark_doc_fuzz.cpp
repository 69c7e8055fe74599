#include "bookmark_doc_fuzz.h"

#include <cstdlib>

#include "bookmark_doc.h"
#include "os_mem.h"

int bookmark_doc_fuzz_one(const std::uint8_t* data, std::size_t size) {
    Bookmark entry{};
    const BookmarkDocBuffer in{const_cast<std::uint8_t*>(data), static_cast<std::uint32_t>(size)};
    const int result = bookmark_doc_parse(&in, &entry);
    if (result != 0 && result != 1) std::abort();
    if (result == 0 && (entry.url || entry.title)) std::abort();
    if (result == 1 && (!entry.url || !entry.title)) std::abort();
    if (entry.url) os_block_dealloc(entry.url);
    if (entry.title) os_block_dealloc(entry.title);
    return result;
}
