/*
 * Splits the input into a status, a length limit, an optional status text and header lines, and
 * runs the Java loader's readers over them. Line copies each header into the HTTP loader's memory,
 * the header list collects the copies, and an iterator hands them to java_loader_header_read. A
 * broken expectation ends in abort.
 */
#include "java_loader_fuzz.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "http_list.h"
#include "http_mem.h"
#include "java_loader_deleg.h"

namespace {

// A text copy in the HTTP loader's memory.
HTTP_Buffer* Line(const std::uint8_t* p, std::size_t n) {
    // At least one byte is asked for, so that an empty line still has a block of its own.
    void* copy = HTTP_Mem_Alloc(static_cast<std::uint32_t>(n ? n : 1));
    if (!copy) return nullptr;
    if (n) std::memcpy(copy, p, n);
    HTTP_Buffer* b = HTTP_Buffer_New(copy, static_cast<std::uint32_t>(n), 1);
    // Without a buffer to hold it, the copy is still this function's to free.
    if (!b) HTTP_Mem_Free(&copy);
    return b;
}

}  // namespace

int java_loader_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    // The bytes 01 94 give 0x0194, status 404.
    const std::uint32_t status = static_cast<std::uint32_t>(data[0] << 8 | data[1]);
    const std::uint32_t n = data[2];
    const bool has_text = (data[3] & 1) != 0;
    const std::uint8_t* p = data + 4;
    const std::uint8_t* end = data + size;

    // The status text as the record carries it: a terminated text or none.
    std::vector<char> text;
    if (has_text) {
        const std::uint8_t* nl = static_cast<const std::uint8_t*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const std::uint8_t* stop = nl ? nl : end;
        text.assign(p, stop);
        text.push_back(0);
        p = nl ? nl + 1 : end;
    }
    const char* shown = java_loader_status_text(status, has_text ? text.data() : nullptr);
    if (!shown) std::abort();
    // A missing and an empty status text must both fall back to the reason phrase of the status.
    if (!has_text || !text[0]) {
        if (std::strcmp(shown, java_loader_reason_phrase(status)) != 0) std::abort();
    }

    // The header list, read through an iterator as the natives' reads go.
    HTTP_List* headers = HTTP_List_New();
    if (!headers) return 0;
    while (p < end) {
        const std::uint8_t* nl = static_cast<const std::uint8_t*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const std::uint8_t* stop = nl ? nl : end;
        if (HTTP_Buffer* b = Line(p, static_cast<std::size_t>(stop - p))) {
            // A line that the list did not accept is still owned here.
            if (HTTP_Headers_Add(headers, b) != 1) HTTP_Buffer_Delete(b);
        }
        p = nl ? nl + 1 : end;
    }
    int read = 0;
    // The fill of 'x' makes a missing terminator show in the check below. With n = 0 each text has
    // room for its terminator alone.
    std::vector<char> name(n + 1, 'x'), value(n + 1, 'x');
    if (HTTP_HeadersIter* it = HTTP_Headers_IterNew(headers)) {
        while (const HTTP_Buffer* line = HTTP_Headers_IterNext(it)) {
            java_loader_header_read(line, name.data(), value.data(), n);
            // Each text ends within its n + 1 bytes.
            if (!std::memchr(name.data(), 0, n + 1) || !std::memchr(value.data(), 0, n + 1)) std::abort();
            ++read;
        }
        HTTP_Headers_IterDelete(it);
    }
    HTTP_Headers_Delete(headers);
    return read;
}
