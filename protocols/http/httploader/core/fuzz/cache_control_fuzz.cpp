// libFuzzer target: the value tokenizer with each separator, and every
// Cache-Control directive of a header line holding the input as its value.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "http_header_fields.h"
#include "http_str.h"

namespace {

void Tokens(const std::uint8_t* data, std::size_t size, std::uint8_t separator) {
    std::vector<std::uint8_t> bytes(data, data + size);
    HTTP_Buffer value{bytes.data(), static_cast<std::uint32_t>(size), 0};
    HTTP_ValueTokenizer* t = HTTP_ValueTokenizer_New(&value, separator);
    if (!t) std::abort();
    const std::uint8_t* item;
    std::uint32_t length;
    std::size_t total = 0, count = 0;
    while (HTTP_ValueTokenizer_Next(t, &item, &length) == 1) {
        // An item is never empty and lies wholly inside the input, so a token reaching even one
        // byte past the end aborts.
        if (length == 0 || item < bytes.data() || item + length > bytes.data() + size) std::abort();
        total += length;
        ++count;
    }
    // Items are disjoint parts of the value, so their lengths cannot add up to more than its size;
    // the separate count must find as many items as the walk did.
    if (total > size || count != HTTP_Header_CountValues(&value, separator)) std::abort();
    HTTP_ValueTokenizer_Delete(t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    http_fuzz::PhoneMemory();
    if (size > 20000) return 0;
    for (std::uint8_t separator : {std::uint8_t{','}, std::uint8_t{';'}, std::uint8_t{0}}) Tokens(data, size, separator);

    std::vector<std::uint8_t> line = {'C', 'a', 'c', 'h', 'e', '-', 'C', 'o', 'n', 't', 'r', 'o', 'l', ':'};
    line.insert(line.end(), data, data + size);
    // The line goes into a loader block because the buffer is created with 1 as its owned flag;
    // Tokens passes 0, as its bytes stay with the vector.
    auto* bytes = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(static_cast<std::uint32_t>(line.size())));
    if (!bytes) std::abort();
    HTTP_Mem_Copy(bytes, line.data(), static_cast<std::uint32_t>(line.size()));
    HTTP_List* list = HTTP_List_New();
    HTTP_Headers_Add(list, HTTP_Buffer_New(bytes, static_cast<std::uint32_t>(line.size()), 1));
    const std::uint16_t count = HTTP_Headers_CountCacheDirectives(list);
    // Runs one index past the last directive: with a count of 2, indexes 0 and 1 may give 0, 1 or
    // 3, but index 2 must give 0. The 32-bit n lets the loop end even at a count of 65535.
    for (std::uint32_t n = 0; n <= count; ++n) {
        std::uint32_t code = 99;
        std::int32_t integer = 0;
        char* text = nullptr;
        const std::uint32_t r =
            HTTP_Headers_GetCacheDirective(list, static_cast<std::uint16_t>(n), &code, &integer, &text);
        if ((r == 1) != (code < HTTP_CACHE_NONE) || (r != 1 && r != 0 && r != 3) || (n == count && r != 0)) {
            std::abort();
        }
        // Text may come only with result 1.
        if (text && r != 1) std::abort();
        HTTP_Str_Free(&text);
    }
    HTTP_Headers_Delete(list);
    return 0;
}
