// Stand-in for the browser's multipart/form-data writer.
#pragma once

#include <cstdint>

#include "http_list.h"
#include "http_mem.h"
#include "http_str.h"

// One pair of the list the writer takes: an 8-bit name (written between
// double quotes) and the value's bytes in the announced charset.
struct RZ_FormData_Pair_t {
    char* name;
    std::uint8_t* value;
    std::uint32_t valueLength;
};

// The body: for each pair "--" boundary CR LF, the disposition line with the
// quoted name, "Content-Type: text/plain; Charset=" and the charset's label
// ("US-ASCII" 3, "UTF-8" 106, "ISO-10646-UCS-2" 1000, "ISO-8859-1" any
// other), an empty line, the value and CR LF; then "--" boundary "--" CR LF.
// A buffer {data, length, owned 1} without terminator; null for a null list
// or when out of memory.
HTTP_Buffer* RZ_FormData_BuildMultipart(HTTP_List* pairs, const char* boundary, std::uint32_t charset);
// Frees the record and its owned data; null is ignored.
void RZ_FormData_FreeResult(HTTP_Buffer* result);
