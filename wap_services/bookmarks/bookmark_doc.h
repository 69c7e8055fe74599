// Over-the-air bookmark documents, the way a bookmark travels between
// phones: the push PDU of the content type
// "application/x-wap-prov.browser-bookmarks" built from an entry, and a
// received WBXML body (the over-the-air settings vocabulary) read into an
// entry. The body is read with the WML runtime's byte reader, always within
// the buffer's length.
#pragma once

#include <cstdint>

#include "bookmark_store.h"

// Bytes in a phone memory block (the builder's) or the caller's.
struct BookmarkDocBuffer {
    std::uint8_t* data;
    std::uint32_t size;
};

// The push PDU of the entry's title and URL: the 8-bit form (WBXML 1.0)
// when every character is below 128 (69 + t + u bytes), else the UCS-2 form
// (WBXML 1.1, charset 1000; 73 + 2 (t + u) bytes). 1 with the PDU in a new
// block; 0 when no memory.
int bookmark_doc_build(BookmarkDocBuffer* out, const Bookmark* entry);
// Reads a WBXML bookmark document: 1 when a bookmark characteristic with a
// name and a URL was found, which the entry then holds as new strings (its
// own strings must be none); 0 for a truncated or malformed document, with
// no strings left in the entry.
int bookmark_doc_parse(const BookmarkDocBuffer* in, Bookmark* entry);

// Where the WBXML document of a built PDU starts.
constexpr std::uint32_t BOOKMARK_DOC_BODY_OFFSET = 48;
// Content levels a document may open below its top.
constexpr int BOOKMARK_DOC_MAX_LEVELS = 5;
