/*
 * Builds a form submission body in two passes over the same pairs: Size adds up the bytes, then
 * createBody writes them into one block of that size. Both walk the list through EachPair, so they
 * stop at the same pair, and a change to the written layout needs the same change in Size.
 */
#include "rz_markup_multipart.h"

#include <cstring>

#include "http_str.h"

namespace {

constexpr const char* kDisposition = "Content-Disposition: form-data; name=";
constexpr const char* kType = "Content-Type: text/plain";
constexpr const char* kSeparator = "; ";
constexpr const char* kCharset = "Charset=";

std::uint32_t Length(const char* s) { return static_cast<std::uint32_t>(std::strlen(s)); }

// The pairs the body holds: in order, up to the first without a name or value.
template <class Visit>
void EachPair(HTTP_List* pairs, Visit visit) {
    // The list keeps the iteration position itself, hence the reset before each walk. A null list
    // visits nothing, which leaves a body of the closing delimiter alone.
    if (!pairs) return;
    HTTP_List_IterReset(pairs);
    while (HTTP_ListNode* node = HTTP_List_IterNext(pairs)) {
        const auto* pair = static_cast<const RZ_FormData_Pair_t*>(node->item);
        if (!pair || !pair->name || !pair->value) return;
        visit(*pair);
    }
}

// The size with the charset name (null: none) that the body is written with.
std::uint32_t Size(HTTP_List* pairs, const char* boundary, const char* charsetName) {
    const std::uint32_t b = Length(boundary);
    std::uint32_t size = 0;
    // The numbers count the fixed bytes around the texts: 4 for "--" and CRLF, 4 for two quotes
    // and CRLF, 2 for "; ", 4 for the blank line, 2 for the value's CRLF. With boundary "AB", name
    // "q", value "hi" and "UTF-8" a part takes 95 bytes, and the closing 2 + 6 make 103.
    EachPair(pairs, [&](const RZ_FormData_Pair_t& pair) {
        size += b + 4 + Length(kDisposition) + Length(pair.name) + 4 + Length(kType);
        if (charsetName) size += Length(kCharset) + 2 + Length(charsetName);
        size += 4 + pair.valueLength + 2;
    });
    return size + b + 6;
}

}  // namespace

char* RZ_Markup_Multipart_getCharsetName(std::uint16_t mib) {
    switch (mib) {
        case 3: return HTTP_Str_Dup("US-ASCII");
        case 106: return HTTP_Str_Dup("UTF-8");
        case 1000: return HTTP_Str_Dup("ISO-10646-UCS-2");
        default: return HTTP_Str_Dup("ISO-8859-1");
    }
}

std::uint32_t RZ_Markup_Multipart_getBodySize(HTTP_List* pairs, const char* boundary, std::uint16_t charset) {
    if (!boundary) return 0;
    char* name = RZ_Markup_Multipart_getCharsetName(charset);
    const std::uint32_t size = Size(pairs, boundary, name);
    HTTP_Mem_Free(&name);
    return size;
}

HTTP_Buffer* RZ_Markup_Multipart_createBody(HTTP_List* pairs, const char* boundary, std::uint16_t charset) {
    if (!boundary) return nullptr;
    char* charsetName = RZ_Markup_Multipart_getCharsetName(charset);
    const std::uint32_t size = Size(pairs, boundary, charsetName);
    auto* data = size ? static_cast<std::uint8_t*>(HTTP_Mem_Alloc(size)) : nullptr;
    if (!data) {
        HTTP_Mem_Free(&charsetName);
        return nullptr;
    }
    HTTP_Mem_Set(data, 0, size);
    std::uint8_t* at = data;
    // put has no limit of its own: the bytes fit because Size counted the same pieces.
    auto put = [&at](const void* bytes, std::uint32_t n) {
        if (n) std::memcpy(at, bytes, n);
        at += n;
    };
    auto text = [&put](const char* s) { put(s, Length(s)); };
    EachPair(pairs, [&](const RZ_FormData_Pair_t& pair) {
        text("--");
        text(boundary);
        text("\r\n");
        text(kDisposition);
        text("\"");
        text(pair.name);
        text("\"\r\n");
        text(kType);
        if (charsetName) {
            text(kSeparator);
            text(kCharset);
            text(charsetName);
        }
        text("\r\n\r\n");
        put(pair.value, pair.valueLength);
        text("\r\n");
    });
    text("--");
    text(boundary);
    text("--\r\n");
    HTTP_Mem_Free(&charsetName);
    HTTP_Buffer* buffer = HTTP_Buffer_New(data, size, 1);
    // The record is created as the owner of data, so the block is freed here just when no record
    // could be made.
    if (!buffer) HTTP_Mem_Free(&data);
    return buffer;
}

void RZ_Markup_Multipart_deleteBody(HTTP_Buffer* buffer) { HTTP_Buffer_Delete(buffer); }
