// libFuzzer target: the header-block parser. The first byte sets the size of
// the pieces the block is fed in a second time; both readings must agree.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "http_header_parser.h"

namespace {

struct Reading {
    std::uint32_t result = 0;
    std::uint32_t position = 0;
    std::vector<std::string> lines;
};

Reading Read(const std::uint8_t* data, std::size_t size, std::size_t step) {
    Reading out;
    HTTP_HeaderParser p;
    if (HTTP_HeaderParser_Init(&p) != 1) std::abort();
    std::size_t at = 0;
    do {
        const std::size_t n = step ? std::min(step, size - at) : size - at;
        // Each piece in a block of its own size, so that a read past it shows.
        std::vector<std::uint8_t> piece(data + at, data + at + n);
        HTTP_Buffer b{piece.data(), static_cast<std::uint32_t>(n), 0};
        HTTP_BufferReader r{&b, 0};
        out.result = HTTP_HeaderParser_Parse(&p, &r);
        if (r.position > n) std::abort();
        out.position = static_cast<std::uint32_t>(at + r.position);
        at += n;
    } while (out.result == 100 && at < size);
    if (out.result == 1) {
        for (HTTP_ListNode* node = HTTP_List_Head(p.headers); node; node = node->next) {
            const auto* line = static_cast<const HTTP_Buffer*>(node->item);
            if (line->length == 0 || line->owned != 1) std::abort();
            out.lines.emplace_back(reinterpret_cast<const char*>(line->data), line->length);
        }
    }
    HTTP_HeaderParser_Free(&p);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    http_fuzz::PhoneMemory();
    if (size < 1 || size > 200000) return 0;
    const std::size_t step = data[0] ? data[0] : 1;
    const Reading whole = Read(data + 1, size - 1, 0);
    const Reading pieces = Read(data + 1, size - 1, step);
    if (whole.result != pieces.result || whole.lines != pieces.lines) std::abort();
    if (whole.result == 1 && whole.position != pieces.position) std::abort();
    for (const std::string& line : whole.lines) {
        if (line.find_first_of("\r\n") != std::string::npos) std::abort();
    }
    return 0;
}
