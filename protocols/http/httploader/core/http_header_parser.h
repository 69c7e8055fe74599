// The incremental header-block parser: takes the bytes of a header block in
// wire form as they arrive, unfolds continuation lines and builds a header
// list of "Name: value" lines, stopping after the blank line that ends the
// block. It can stop at any byte and resume with the next reader.
#pragma once

#include <cstdint>

#include "http_list.h"
#include "http_mem.h"

// A header block longer than this is malformed.
inline constexpr std::uint32_t HTTP_HEADER_BLOCK_MAX = 64 * 1024;

struct HTTP_HeaderParser {
    std::uint8_t inLine;     // 0 at the start of a line, where a blank line ends the block; 1 inside one
    std::uint8_t lineState;  // 3 line text, 4 after CR, 5 after a line end, 6 continuation white space
    char* line;              // the header line being collected
    std::uint32_t capacity;
    std::uint32_t used;
    HTTP_List* headers;      // completed lines; the parser's until the caller takes it
    std::uint32_t total;     // bytes of the block read so far
};

// Sets line start, state 3, an empty line buffer and a new empty header
// list. 1, or 3 when out of memory.
std::uint32_t HTTP_HeaderParser_Init(HTTP_HeaderParser* parser);
// Reads from the reader: 1 once the blank line ending the block has been
// read (the reader then stands on the first byte after it); 100 when the
// reader ran out first (call again with more bytes); 0 when the block is
// malformed (a CR not followed by LF, more than HTTP_HEADER_BLOCK_MAX bytes);
// 3 when out of memory (the list and line are freed at once). After 1 the
// caller takes `headers` and clears it.
std::uint32_t HTTP_HeaderParser_Parse(HTTP_HeaderParser* parser, HTTP_BufferReader* reader);
// Frees the line buffer and the header list when the parser still holds it.
void HTTP_HeaderParser_Free(HTTP_HeaderParser* parser);
