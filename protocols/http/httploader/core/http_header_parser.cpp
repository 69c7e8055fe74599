#include "http_header_parser.h"

#include "host/fatal.h"

namespace {

enum : std::uint8_t { kText = 3, kAfterCr = 4, kAfterLineEnd = 5, kFoldSpace = 6 };

void FreeLine(HTTP_HeaderParser* p) {
    HTTP_Mem_Free(&p->line);
    p->capacity = 0;
    p->used = 0;
}

// Moves the collected line into the header list as an owned line of exactly
// its bytes. 1, or 3 when out of memory.
std::uint32_t StoreLine(HTTP_HeaderParser* p) {
    auto* bytes = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(p->used));
    HTTP_Buffer* line = bytes ? HTTP_Buffer_New(bytes, p->used, 1) : nullptr;
    if (line) {
        HTTP_Mem_Copy(bytes, p->line, p->used);
        if (HTTP_Headers_Add(p->headers, line) == 1) {
            FreeLine(p);
            return 1;
        }
        HTTP_Buffer_Delete(line);
    } else {
        HTTP_Mem_Free(&bytes);
    }
    HTTP_Headers_Delete(p->headers);
    p->headers = nullptr;
    FreeLine(p);
    return 3;
}

std::uint32_t Append(HTTP_HeaderParser* p, std::uint8_t c) {
    if (HTTP_CharBuf_Append(&p->line, &p->capacity, &p->used, c) == 1) return 1;
    HTTP_Headers_Delete(p->headers);
    p->headers = nullptr;
    FreeLine(p);
    return 3;
}

}  // namespace

std::uint32_t HTTP_HeaderParser_Init(HTTP_HeaderParser* parser) {
    if (!HOST_CHECK(parser != nullptr)) return 5;
    *parser = HTTP_HeaderParser{0, kText, nullptr, 0, 0, HTTP_List_New(), 0};
    return parser->headers ? 1 : 3;
}

std::uint32_t HTTP_HeaderParser_Parse(HTTP_HeaderParser* parser, HTTP_BufferReader* reader) {
    if (!HOST_CHECK(parser != nullptr && reader != nullptr) || !parser->headers) return 5;
    HTTP_HeaderParser& p = *parser;
    for (;;) {
        const std::uint8_t* at = HTTP_BufferReader_Next(reader);
        if (!at) return 100;
        if (++p.total > HTTP_HEADER_BLOCK_MAX) return 0;
        const std::uint8_t c = *at;
        if (!p.inLine) {
            // At the start of a line: an empty line ends the block.
            if (p.lineState == kAfterCr) return c == '\n' ? 1 : 0;
            if (c == '\n') return 1;
            if (c == '\r') {
                p.lineState = kAfterCr;
                continue;
            }
            p.inLine = 1;
            p.lineState = kText;
        }
        switch (p.lineState) {
        case kFoldSpace:
            if (c == ' ' || c == '\t') break;
            p.lineState = kText;
            [[fallthrough]];
        case kText:
            if (c == '\r') {
                p.lineState = kAfterCr;
            } else if (c == '\n') {
                p.lineState = kAfterLineEnd;
            } else if (Append(&p, c) != 1) {
                return 3;
            }
            break;
        case kAfterCr:
            if (c != '\n') return 0;
            p.lineState = kAfterLineEnd;
            break;
        case kAfterLineEnd:
            if (c == ' ' || c == '\t') {
                // A continuation: one blank stands for the line break.
                if (Append(&p, ' ') != 1) return 3;
                p.lineState = kFoldSpace;
                break;
            }
            if (StoreLine(&p) != 1) return 3;
            // This byte starts the next line: read it again there.
            --reader->position;
            --p.total;
            p.inLine = 0;
            p.lineState = kText;
            break;
        default:
            return 0;
        }
    }
}

void HTTP_HeaderParser_Free(HTTP_HeaderParser* parser) {
    if (!parser) return;
    FreeLine(parser);
    HTTP_Headers_Delete(parser->headers);
    parser->headers = nullptr;
}
