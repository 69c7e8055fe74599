// The multipart/form-data body of a form submission: for each name/value
// pair a part with its disposition (the name between double quotes), its
// text/plain type with the page's charset, and the value's bytes; then the
// closing delimiter. The load-request builder hands over the pairs already
// encoded: names with '"', CR and LF escaped, values in the announced
// charset (UTF-8; big-endian UCS-2, which holds zero bytes, for 1000) with
// their byte length, and a boundary that none of them holds.
#pragma once

#include <cstdint>

#include "http_list.h"
#include "http_mem.h"

// One pair of the list (the list's items point to them).
struct RZ_FormData_Pair_t {
    char* name;             // zero-terminated
    std::uint8_t* value;    // valueLength bytes; null: the list ends before it
    std::uint32_t valueLength;
};

// The charset's name ("US-ASCII" 3, "UTF-8" 106, "ISO-10646-UCS-2" 1000,
// "ISO-8859-1" any other) as a new copy (HTTP_Mem_Free); null when out of
// memory.
char* RZ_Markup_Multipart_getCharsetName(std::uint16_t mib);
// The body's byte count over the pairs up to the first without a name or
// value.
std::uint32_t RZ_Markup_Multipart_getBodySize(HTTP_List* pairs, const char* boundary, std::uint16_t charset);
// The body {data, length, owned 1}; null when its size is 0 or memory runs out.
HTTP_Buffer* RZ_Markup_Multipart_createBody(HTTP_List* pairs, const char* boundary, std::uint16_t charset);
// Frees the record and its data; null is ignored.
void RZ_Markup_Multipart_deleteBody(HTTP_Buffer* buffer);
