/*
 * Builds a multipart/form-data body in two passes over the pair list: the first adds up the exact
 * size, the second writes the bytes into one block of that size. The writer has no bounds check of
 * its own, so the sum and the sequence of writes must change together. Label supplies the charset
 * text to both passes. The result is a record plus a separate data block, which
 * RZ_FormData_FreeResult gives back.
 */
#include "FormData.h"

#include <cstring>

namespace {

const char* Label(std::uint32_t charset) {
    switch (charset) {
        case 3:
            return "US-ASCII";
        case 106:
            return "UTF-8";
        case 1000:
            return "ISO-10646-UCS-2";
        default:
            return "ISO-8859-1";
    }
}

constexpr const char* kDisposition = "Content-Disposition: form-data; name=";
constexpr const char* kType = "Content-Type: text/plain";

}  // namespace

HTTP_Buffer* RZ_FormData_BuildMultipart(HTTP_List* pairs, const char* boundary, std::uint32_t charset) {
    if (!pairs || !boundary) return nullptr;
    const std::size_t b = std::strlen(boundary);
    const char* label = Label(charset);
    // An empty list leaves just this part, so the body is then the boundary's length plus 6 bytes.
    std::size_t length = 2 + b + 2 + 2;  // the closing delimiter
    HTTP_List_IterReset(pairs);
    while (HTTP_ListNode* node = HTTP_List_IterNext(pairs)) {
        const auto* pair = static_cast<const RZ_FormData_Pair_t*>(node->item);
        // The terms follow the order of the writes below. With boundary "AB", charset 106, name
        // "x" and a 3-byte value, a pair takes 6 + 37 + 2 + 1 + 2 + 24 + 2 + 8 + 5 + 4 + 3 + 2 =
        // 96 bytes, and with the 8 of the closing delimiter the body is 104.
        length += 2 + b + 2 + std::strlen(kDisposition) + 2 + std::strlen(pair->name) + 2 + std::strlen(kType) + 2 +
                  std::strlen("Charset=") + std::strlen(label) + 4 + pair->valueLength + 2;
    }
    auto* result = static_cast<HTTP_Buffer*>(HTTP_Mem_Alloc(sizeof(HTTP_Buffer)));
    if (!result) return nullptr;
    result->data = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(static_cast<std::uint32_t>(length)));
    if (!result->data) {
        HTTP_Mem_Free(&result);
        return nullptr;
    }
    result->length = static_cast<std::uint32_t>(length);
    result->owned = 1;
    char* at = reinterpret_cast<char*>(result->data);
    auto put = [&at](const void* bytes, std::size_t n) {
        std::memcpy(at, bytes, n);
        at += n;
    };
    auto text = [&put](const char* s) { put(s, std::strlen(s)); };
    // The sizing pass ran the list's iterator to its end, so it has to be rewound before the pairs
    // can be visited again.
    HTTP_List_IterReset(pairs);
    while (HTTP_ListNode* node = HTTP_List_IterNext(pairs)) {
        const auto* pair = static_cast<const RZ_FormData_Pair_t*>(node->item);
        text("--");
        text(boundary);
        text("\r\n");
        text(kDisposition);
        text("\"");
        text(pair->name);
        text("\"\r\n");
        text(kType);
        text("; ");
        text("Charset=");
        text(label);
        text("\r\n\r\n");
        // Copied by its stored length and not as a C string, since a value may contain zero bytes,
        // as two-byte characters do.
        put(pair->value, pair->valueLength);
        text("\r\n");
    }
    text("--");
    text(boundary);
    text("--\r\n");
    return result;
}

void RZ_FormData_FreeResult(HTTP_Buffer* result) {
    if (!result) return;
    // The data goes first because its pointer lives in the record. The caller's own pointer is not
    // cleared, as the parameter is a copy.
    if (result->owned) HTTP_Mem_Free(&result->data);
    HTTP_Mem_Free(&result);
}
