#include "rzx_loadreq.h"

#include <cstdint>
#include <cstring>

#include "rz_hed_header.h"
#include "http_list.h"
#include "rz_markup_multipart.h"
#include "rzx_buffer.h"
#include "rzx_math.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"
#include "rzx_url_utils.h"

namespace {

const char* const kCharsetNames[] = {"utf-8", "us-ascii", "iso-10646-ucs-2", "iso-8859-1"};
constexpr RZ_Uint32 kCharsetCodes[] = {RZ_LOADREQ_CHARSET_UTF8, RZ_LOADREQ_CHARSET_ASCII, RZ_LOADREQ_CHARSET_UCS2,
                                       RZ_LOADREQ_CHARSET_LATIN1};
constexpr const char* kUrlEncoded = "application/x-www-form-urlencoded";
constexpr const char* kMultipart = "multipart/form-data";
constexpr int kBoundaryDraws = 100;

// Calls emit(byte) for every byte of the text in the charset.
template <class Emit>
void ForEachByte(const RZ_Ucs2* s, RZ_Uint32 charset, Emit emit) {
    if (!s) return;
    for (; *s; ++s) {
        const RZ_Uint32 c = *s;
        switch (charset) {
            case RZ_LOADREQ_CHARSET_UTF8: {
                RZ_Uint32 cp = c;
                if (c >= 0xD800 && c <= 0xDBFF && s[1] >= 0xDC00 && s[1] <= 0xDFFF) {
                    cp = 0x10000 + ((c - 0xD800) << 10) + (s[1] - 0xDC00);
                    ++s;
                } else if (c >= 0xD800 && c <= 0xDFFF) {
                    emit('?');  // a lone surrogate
                    break;
                }
                if (cp < 0x80) {
                    emit(cp);
                } else if (cp < 0x800) {
                    emit(0xC0 | (cp >> 6));
                    emit(0x80 | (cp & 0x3F));
                } else if (cp < 0x10000) {
                    emit(0xE0 | (cp >> 12));
                    emit(0x80 | ((cp >> 6) & 0x3F));
                    emit(0x80 | (cp & 0x3F));
                } else {
                    emit(0xF0 | (cp >> 18));
                    emit(0x80 | ((cp >> 12) & 0x3F));
                    emit(0x80 | ((cp >> 6) & 0x3F));
                    emit(0x80 | (cp & 0x3F));
                }
                break;
            }
            case RZ_LOADREQ_CHARSET_UCS2:
                emit(c >> 8);
                emit(c & 0xFF);
                break;
            case RZ_LOADREQ_CHARSET_ASCII:
                emit(c < 0x80 ? c : '?');
                break;
            default:
                emit(c < 0x100 ? c : '?');
                break;
        }
    }
}

// The URL-encoded length of a text's bytes.
RZ_Uint64 EscapedLength(const RZ_Ucs2* s, RZ_Uint32 charset) {
    RZ_Uint64 n = 0;
    ForEachByte(s, charset, [&n](RZ_Uint32 b) { n += RZ_Url_NeedsEscape(static_cast<RZ_Ucs2>(b), true) ? 3 : 1; });
    return n;
}

constexpr char kHex[] = "0123456789ABCDEF";

RZ_Ucs2* EscapeInto(const RZ_Ucs2* s, RZ_Uint32 charset, RZ_Ucs2* at) {
    ForEachByte(s, charset, [&at](RZ_Uint32 b) { at = RZ_Url_EscapeUnit(static_cast<RZ_Ucs2>(b), true, at); });
    return at;
}

// ---- Multipart pairs ----

// A byte run in the browser heap with a terminator after it.
RZ_Uint8* Bytes(const RZ_Ucs2* s, RZ_Uint32 charset, RZ_Uint32* length, bool fieldName) {
    RZ_Uint64 n = 0;
    ForEachByte(s, charset, [&n, fieldName](RZ_Uint32 b) {
        n += (fieldName && (b == '"' || b == '\r' || b == '\n')) ? 3 : 1;
    });
    if (n > 0x7FFFFFFF) return nullptr;
    auto* bytes = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(static_cast<std::size_t>(n) + 1));
    if (!bytes) return nullptr;
    RZ_Uint8* at = bytes;
    ForEachByte(s, charset, [&at, fieldName](RZ_Uint32 b) {
        if (fieldName && (b == '"' || b == '\r' || b == '\n')) {
            *at++ = '%';
            *at++ = static_cast<RZ_Uint8>(kHex[b >> 4]);
            *at++ = static_cast<RZ_Uint8>(kHex[b & 0xF]);
        } else {
            *at++ = static_cast<RZ_Uint8>(b);
        }
    });
    *at = 0;
    *length = static_cast<RZ_Uint32>(n);
    return bytes;
}

void FreePairs(HTTP_List* list) {
    if (!list) return;
    HTTP_List_IterReset(list);
    while (HTTP_ListNode* node = HTTP_List_IterNext(list)) {
        auto* pair = static_cast<RZ_FormData_Pair_t*>(node->item);
        if (pair) {
            RZ_Mem_Free(pair->name);
            RZ_Mem_Free(pair->value);
            RZ_Mem_Free(pair);
        }
    }
    HTTP_List_IterReset(list);
    HTTP_ListNode* node = list->head;
    while (node) {
        HTTP_ListNode* next = node->next;
        HTTP_List_DeleteNode(node);
        node = next;
    }
    HTTP_List_Delete(list);
}

// The pairs up to the first one without a value, as 8-bit pairs: names in
// the charset (UTF-8 for UCS-2, which a header line cannot hold), values
// in the charset.
RZ_Status_t CopyPairs(RZ_NVPair_t* postfields, RZ_Uint32 charset, HTTP_List** out) {
    *out = nullptr;
    HTTP_List* list = HTTP_List_New();
    if (!list) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Uint32 nameCharset = charset == RZ_LOADREQ_CHARSET_UCS2 ? RZ_LOADREQ_CHARSET_UTF8 : charset;
    RZ_NVPair_ResetIter(postfields);
    const RZ_Ucs2 *name = nullptr, *value = nullptr;
    while (RZ_NVPair_GetNext(postfields, &name, &value) == RZ_STAT_SUCCESS && value) {
        auto* pair = static_cast<RZ_FormData_Pair_t*>(RZ_Mem_Malloc(sizeof(RZ_FormData_Pair_t)));
        RZ_Uint32 nameLength = 0;
        HTTP_ListNode* node = nullptr;
        if (pair) {
            *pair = RZ_FormData_Pair_t{};
            pair->name = reinterpret_cast<char*>(Bytes(name, nameCharset, &nameLength, true));
            pair->value = Bytes(value, charset, &pair->valueLength, false);
            node = HTTP_List_NewNode(pair);
        }
        if (!node || !pair->name || !pair->value) {
            if (pair) {
                RZ_Mem_Free(pair->name);
                RZ_Mem_Free(pair->value);
                RZ_Mem_Free(pair);
            }
            HTTP_List_DeleteNode(node);
            FreePairs(list);
            return RZ_STAT_OUT_OF_MEMORY;
        }
        HTTP_List_Append(list, node);
    }
    *out = list;
    return RZ_STAT_SUCCESS;
}

void DrawBoundary(char* boundary) {
    for (int i = 0; i < 6; ++i) {
        const RZ_Int32 r = RZ_Math_Random();
        boundary[3 * i] = static_cast<char>('0' + r % 10);
        boundary[3 * i + 1] = static_cast<char>('A' + r % 26);
        boundary[3 * i + 2] = static_cast<char>('a' + r % 26);
    }
    boundary[RZ_LOADREQ_BOUNDARY_LENGTH] = 0;
}

bool Contains(const RZ_Uint8* bytes, RZ_Uint32 length, const char* needle) {
    const std::size_t n = std::strlen(needle);
    for (RZ_Uint32 i = 0; i + n <= length; ++i)
        if (std::memcmp(bytes + i, needle, n) == 0) return true;
    return false;
}

bool BoundaryOccurs(HTTP_List* list, const char* boundary) {
    HTTP_List_IterReset(list);
    while (HTTP_ListNode* node = HTTP_List_IterNext(list)) {
        const auto* pair = static_cast<const RZ_FormData_Pair_t*>(node->item);
        if (Contains(pair->value, pair->valueLength, boundary) ||
            Contains(reinterpret_cast<const RZ_Uint8*>(pair->name), static_cast<RZ_Uint32>(std::strlen(pair->name)),
                     boundary))
            return true;
    }
    return false;
}

RZ_Buffer* BufferOf(const void* data, RZ_Uint32 length) {
    RZ_Buffer* buffer = RZ_Buffer_New(length);
    if (!buffer) return nullptr;
    if (length) std::memcpy(buffer->data, data, length);
    buffer->length = length;
    return buffer;
}

template <class T>
void DeleteObject(T*& object) {
    RZ_Object_Delete(object);
    object = nullptr;
}

RZ_HED_Header_t* HeaderOf(RZ_HED_HttpHeader_t* header) { return &header->super; }

// Appends "; name=value" to the header's Content-Type line.
RZ_Status_t AddContentTypeParameter(RZ_HED_HttpHeader_t* header, const char* name, const char* value) {
    HTTP_Headers* list = nullptr;
    RZ_HED_Header_GetHeaderList(HeaderOf(header), &list);
    HTTP_Buffer* line = list ? HTTP_Headers_Find(list, "Content-Type") : nullptr;
    if (!line) return RZ_STAT_UNEXPECTED_ERROR;
    const std::uint32_t status = HTTP_Buffer_Append(line, "; ", 2) == 1 &&
                                         HTTP_Buffer_Append(line, name, static_cast<std::uint32_t>(std::strlen(name))) == 1 &&
                                         HTTP_Buffer_Append(line, "=", 1) == 1 &&
                                         HTTP_Buffer_Append(line, value, static_cast<std::uint32_t>(std::strlen(value))) == 1
                                     ? 1
                                     : 3;
    return status == 1 ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

}  // namespace

RZ_Uint32 RZ_LoadReq_SelectCharset(RZ_Uint32 defaultCharset, const RZ_Ucs2* acceptCharset) {
    if (!acceptCharset || RZ_Str_StricmpConst(acceptCharset, "unknown") == 0) return defaultCharset;
    const RZ_Ucs2* p = acceptCharset;
    for (;;) {
        while (*p && (RZ_Str_Isspace(*p) || *p == ',')) ++p;
        if (!*p) return RZ_LOADREQ_NO_CHARSET;
        const RZ_Ucs2* token = p;
        while (*p && !RZ_Str_Isspace(*p) && *p != ',') ++p;
        const auto length = static_cast<RZ_Uint32>(p - token);
        for (int i = 0; i < 4; ++i) {
            bool prefix = std::strlen(kCharsetNames[i]) >= length;
            for (RZ_Uint32 k = 0; prefix && k < length; ++k)
                prefix = RZ_Str_ToLower(token[k]) == static_cast<RZ_Ucs2>(kCharsetNames[i][k]);
            if (prefix) return kCharsetCodes[i];
        }
    }
}

RZ_Status_t RZ_LoadReq_EscapePostdata(RZ_NVPair_t* postfields, RZ_Uint32 charset, RZ_Ucs2** escapedPostdata) {
    RZ_ASSERT(escapedPostdata);
    *escapedPostdata = nullptr;
    RZ_Uint64 length = 0;
    bool first = true;
    const RZ_Ucs2 *name = nullptr, *value = nullptr;
    if (!RZ_NVPair_IsEmpty(postfields)) {
        RZ_NVPair_ResetIter(postfields);
        while (RZ_NVPair_GetNext(postfields, &name, &value) == RZ_STAT_SUCCESS) {
            length += (first ? 0 : 1) + EscapedLength(name, charset) + 1 + EscapedLength(value, charset);
            first = false;
        }
    }
    if (length > RZ_STR_MAX_LENGTH) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Ucs2* text = RZ_Str_New(static_cast<RZ_Uint32>(length));
    if (!text) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Ucs2* at = text;
    if (!RZ_NVPair_IsEmpty(postfields)) {
        first = true;
        RZ_NVPair_ResetIter(postfields);
        while (RZ_NVPair_GetNext(postfields, &name, &value) == RZ_STAT_SUCCESS) {
            if (!first) *at++ = '&';
            at = EscapeInto(name, charset, at);
            *at++ = '=';
            at = EscapeInto(value, charset, at);
            first = false;
        }
    }
    *at = 0;
    *escapedPostdata = text;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_LoadReq_BuildGetUrlCharset(const RZ_Ucs2* url, RZ_NVPair_t* postfields, RZ_Uint32 charset,
                                          RZ_Ucs2** resultUrl) {
    RZ_ASSERT(url && resultUrl);
    *resultUrl = nullptr;
    RZ_Ucs2 *escaped = nullptr, *base = nullptr, *fragment = nullptr, *query = nullptr;
    RZ_Status_t status = RZ_LoadReq_EscapePostdata(postfields, charset, &escaped);
    if (status == RZ_STAT_SUCCESS) status = RZ_Url_GetStrippedUrl(url, &base);
    if (status == RZ_STAT_SUCCESS) {
        const RZ_Status_t f = RZ_Url_GetFragment(url, &fragment, 0);
        const RZ_Status_t q = RZ_Url_GetQuery(url, &query);
        if (f == RZ_STAT_OUT_OF_MEMORY || q == RZ_STAT_OUT_OF_MEMORY) status = RZ_STAT_OUT_OF_MEMORY;
    }
    if (status == RZ_STAT_SUCCESS) {
        const bool pairs = !RZ_NVPair_IsEmpty(postfields);
        const RZ_Uint64 length = RZ_Str_StrlenWide(base) + (pairs ? 1 + RZ_Str_StrlenWide(escaped) : 0) +
                                 (fragment ? 1 + RZ_Str_StrlenWide(fragment) : 0);
        RZ_Ucs2* result = length > RZ_STR_MAX_LENGTH ? nullptr : RZ_Str_New(static_cast<RZ_Uint32>(length));
        if (!result) {
            status = length > RZ_STR_MAX_LENGTH ? RZ_STAT_BAD_URL : RZ_STAT_OUT_OF_MEMORY;
        } else {
            RZ_Str_Strcpy(result, base);
            if (pairs) {
                RZ_Str_StrcatConst(result, query ? "&" : "?");
                RZ_Str_Strcat(result, escaped);
            }
            if (fragment) {
                RZ_Str_StrcatConst(result, "#");
                RZ_Str_Strcat(result, fragment);
            }
            *resultUrl = result;
        }
    }
    RZ_Str_Delete(escaped);
    RZ_Str_Delete(base);
    RZ_Str_Delete(fragment);
    RZ_Str_Delete(query);
    return status;
}

RZ_Status_t RZ_LoadReq_BuildGetUrl(const RZ_Ucs2* url, RZ_NVPair_t* postfields, RZ_Ucs2** resultUrl) {
    return RZ_LoadReq_BuildGetUrlCharset(url, postfields, RZ_LOADREQ_CHARSET_LATIN1, resultUrl);
}

RZ_Status_t RZ_LoadReq_BuildMultipartBody(RZ_Buffer** body, RZ_NVPair_t* postfields, RZ_Uint32 charset,
                                          char* boundary) {
    RZ_ASSERT(body && boundary);
    *body = nullptr;
    HTTP_List* pairs = nullptr;
    RZ_Status_t status = CopyPairs(postfields, charset, &pairs);
    if (status != RZ_STAT_SUCCESS) return status;
    DrawBoundary(boundary);
    for (int i = 0; i < kBoundaryDraws && BoundaryOccurs(pairs, boundary); ++i) DrawBoundary(boundary);
    HTTP_Buffer* written = RZ_Markup_Multipart_createBody(pairs, boundary, static_cast<std::uint16_t>(charset));
    if (written) *body = BufferOf(written->data, written->length);
    if (!*body) status = RZ_STAT_OUT_OF_MEMORY;
    RZ_Markup_Multipart_deleteBody(written);
    FreePairs(pairs);
    return status;
}

RZ_Status_t RZ_LoadReq_Create(const RZ_Ucs2* url, bool isPost, const RZ_Ucs2* referer, const RZ_Ucs2* acceptCharset,
                              RZ_NVPair_t* postfields, const RZ_Ucs2* enctype, RZ_Uint32 defaultCharset,
                              RZ_HED_HttpHeader_t** header, RZ_Ucs2** resultUrl, RZ_Uint32* method,
                              RZ_Buffer** body) {
    RZ_ASSERT(url && header && resultUrl && method && body);
    *resultUrl = nullptr;
    *body = nullptr;
    *method = 0;

    const bool urlEncoded = !enctype || RZ_Str_StricmpConst(enctype, kUrlEncoded) == 0;
    const bool multipart = enctype && RZ_Str_StricmpConst(enctype, kMultipart) == 0;
    if (isPost ? !(urlEncoded || multipart) : !urlEncoded) return RZ_STAT_BAD_FORM_DATA;
    const RZ_Uint32 charset = RZ_LoadReq_SelectCharset(defaultCharset, acceptCharset);
    if (charset == RZ_LOADREQ_NO_CHARSET) return RZ_STAT_NO_CHARSET;

    RZ_Ucs2* escaped = nullptr;
    char* narrow = nullptr;
    bool ok = true;
    if (!*header) {
        *header = RZ_HED_HttpHeader_New(nullptr, 0, isPost ? 1 : 0);
        ok = *header != nullptr;
    }
    if (ok && isPost) {
        *resultUrl = RZ_Str_Strdup(url);
        ok = *resultUrl != nullptr;
        if (ok && multipart) {
            char boundary[RZ_LOADREQ_BOUNDARY_LENGTH + 1];
            ok = RZ_LoadReq_BuildMultipartBody(body, postfields, charset, boundary) == RZ_STAT_SUCCESS &&
                 RZ_HED_Header_SetContentType(HeaderOf(*header), RZ_LOADREQ_TYPE_MULTIPART) == RZ_STAT_SUCCESS &&
                 AddContentTypeParameter(*header, "boundary", boundary) == RZ_STAT_SUCCESS;
        } else if (ok) {
            ok = RZ_LoadReq_EscapePostdata(postfields, charset, &escaped) == RZ_STAT_SUCCESS &&
                 (narrow = RZ_Str_CvtToAscii(escaped)) != nullptr &&
                 (*body = BufferOf(narrow, RZ_Str_AsciiStrlen(narrow))) != nullptr &&
                 RZ_HED_Header_SetContentType(HeaderOf(*header), RZ_LOADREQ_TYPE_URLENCODED) == RZ_STAT_SUCCESS;
        }
    } else if (ok) {
        ok = RZ_LoadReq_BuildGetUrlCharset(url, postfields, charset, resultUrl) == RZ_STAT_SUCCESS;
    }
    if (ok && referer) {
        char* refererNarrow = RZ_Str_CvtToAscii(referer);
        ok = refererNarrow && RZ_HED_Header_SetReferer(HeaderOf(*header), refererNarrow) == RZ_STAT_SUCCESS;
        RZ_Str_AsciiDelete(refererNarrow);
    }
    RZ_Str_Delete(escaped);
    RZ_Str_AsciiDelete(narrow);
    if (ok) {
        *method = isPost ? 1 : 0;
        return RZ_STAT_SUCCESS;
    }
    DeleteObject(*header);
    RZ_Str_Delete(*resultUrl);
    *resultUrl = nullptr;
    RZ_Buffer_Free(*body);
    *body = nullptr;
    return RZ_STAT_OUT_OF_MEMORY;
}
