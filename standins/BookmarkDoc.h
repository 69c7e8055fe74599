// Stand-in for the bookmark documents that carry a bookmark between phones
// (the real ones come with the bookmarks application): the push PDU of the
// content type "application/x-wap-prov.browser-bookmarks" built from an
// entry, and its WBXML body (the over-the-air settings vocabulary) read into
// an entry.
#pragma once

#include <cstdint>

#include "bookmark_store.h"

// Bytes in a phone memory block (the builder's) or the caller's.
struct BookmarkDocBuffer {
    std::uint8_t* data;
    std::uint32_t size;
};

// The push PDU of the entry's title and URL: the 8-bit form when every
// character is below 128 (69 + t + u bytes), else the UCS-2 form (73 + 2 (t
// + u) bytes). 1 with the PDU in a new block; 0 when no memory.
int bookmark_doc_build(BookmarkDocBuffer* out, const Bookmark* entry);
// Reads a WBXML bookmark document: 1 when a bookmark characteristic with a
// name and a URL was found, which the entry then holds as new strings (its
// own strings must be none); 0 for a truncated or malformed document, with
// no strings left in the entry.
int bookmark_doc_parse(const BookmarkDocBuffer* in, Bookmark* entry);

// Where the WBXML body of a built PDU starts.
constexpr std::uint32_t BOOKMARK_DOC_BODY_OFFSET = 48;
