#include "drm_tools.h"

#include <cstring>
#include <string>

#include "os_mem.h"

namespace {

void* Alloc(std::uint32_t size) { return os_block_alloc(size ? size : 1); }

bool IsSpace(std::uint8_t c) { return c == ' ' || c == '\t'; }

// Fills a caller's record with a copy of the bytes ({none, 0} when empty).
int Fill(DrmBuffer* out, const std::uint8_t* bytes, std::uint32_t length) {
    out->bytes = nullptr;
    out->length = 0;
    if (!bytes || length == 0) return 0;
    auto* b = static_cast<std::uint8_t*>(Alloc(length));
    if (!b) return 1;
    std::memcpy(b, bytes, length);
    out->bytes = b;
    out->length = length;
    return 0;
}

void Advance(DrmCursor* c, std::uint32_t n) {
    c->bytes += n;
    c->length -= n;
}

}  // namespace

// ---- Character classes and scanning ----

int DrmParser_IsCtl(std::uint8_t c) { return c < 32 || c == 127; }

int DrmParser_IsTspecial(std::uint8_t c) {
    switch (c) {
    case '\t': case ' ': case '"': case '(': case ')': case ',': case '/': case ':': case ';': case '<':
    case '=': case '>': case '?': case '@': case '[': case '\\': case ']': case '{': case '}':
        return 1;
    default:
        return 0;
    }
}

std::uint8_t DrmParser_ToUpper(std::uint8_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

int DrmParser_SkipSpace(DrmCursor* cursor, int crAllowed) {
    std::uint32_t i = 0;
    while (i < cursor->length) {
        const std::uint8_t c = cursor->bytes[i];
        if (c == ' ' || c == '\t' || c == '\n' || (crAllowed && c == '\r')) {
            ++i;
        } else {
            break;
        }
    }
    if (i == cursor->length) return 1;
    Advance(cursor, i);
    return 0;
}

int DrmParser_GetToken(DrmCursor* cursor, DrmCursor* token, std::uint8_t* separator) {
    if (token) *token = {cursor->bytes + cursor->length, 0};
    if (separator) *separator = 0;
    if (DrmParser_SkipSpace(cursor, 1)) {
        Advance(cursor, cursor->length);
        return 0;
    }
    std::uint32_t i = 0;
    while (i < cursor->length && !DrmParser_IsTspecial(cursor->bytes[i]) && !DrmParser_IsCtl(cursor->bytes[i])) ++i;
    if (i > 255) return 1;
    if (token) *token = {cursor->bytes, i};
    if (separator) *separator = i < cursor->length ? cursor->bytes[i] : 0;
    Advance(cursor, i);
    return 0;
}

int DrmParser_GetValue(DrmCursor* cursor, DrmBuffer* value, std::uint8_t* separator) {
    if (value) *value = {nullptr, 0};
    if (separator) *separator = 0;
    DrmCursor at = *cursor;
    if (DrmParser_SkipSpace(&at, 0)) return 1;
    const std::uint8_t* p = at.bytes;
    const std::uint8_t* const end = at.bytes + at.length;
    const bool quoted = *p == '"';
    if (quoted) ++p;
    std::string joined;
    const std::uint8_t* segment = p;
    bool closed = false;
    std::uint8_t ender = 0;
    while (p < end) {
        const std::uint8_t b = *p;
        if (quoted && !closed) {
            if (b == '"') {
                joined.append(reinterpret_cast<const char*>(segment), static_cast<std::size_t>(p - segment));
                closed = true;
                ++p;
                continue;
            }
            if (b == '\r' || b == '\n') {
                ender = b;
                break;
            }
            ++p;
            continue;
        }
        if (quoted) {  // after the closing quote
            if (b == ';' || b == '\r' || b == '\n') {
                ender = b;
                break;
            }
            return 1;
        }
        if (b == ';') {
            ender = b;
            break;
        }
        if (b == '\r' && end - p > 2 && p[1] == '\n' && IsSpace(p[2])) {
            // A folded line: the last space or tab of the run begins the next segment.
            joined.append(reinterpret_cast<const char*>(segment), static_cast<std::size_t>(p - segment));
            p += 2;
            while (end - p > 1 && IsSpace(p[1])) ++p;
            segment = p++;
            continue;
        }
        if (b == '\r' || b == '\n') {
            ender = b;
            break;
        }
        ++p;
    }
    if (quoted && !closed) return 1;
    if (!quoted) joined.append(reinterpret_cast<const char*>(segment), static_cast<std::size_t>(p - segment));
    if (value && Fill(value, reinterpret_cast<const std::uint8_t*>(joined.data()),
                      static_cast<std::uint32_t>(joined.size())) != 0)
        return 1;
    if (separator) *separator = ender;
    cursor->length = static_cast<std::uint32_t>(end - p);
    cursor->bytes = p;
    return 0;
}

int DrmParser_ExpectString(DrmCursor* cursor, const char* text) {
    const std::size_t n = std::strlen(text);
    if (cursor->length < n || std::memcmp(cursor->bytes, text, n) != 0) return 1;
    Advance(cursor, static_cast<std::uint32_t>(n));
    return 0;
}

int DrmParser_CaselessCompare(const std::uint8_t* s1, const std::uint8_t* s2, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) {
        const int a = DrmParser_ToUpper(s1[i]);
        const int b = DrmParser_ToUpper(s2[i]);
        if (a != b) return a - b;
        if (s1[i] == 0) return 0;
    }
    return 0;
}

// ---- Header lines ----

int DrmHeaders_NextLine(DrmCursor* headers, DrmBuffer* line) {
    if (line) *line = {nullptr, 0};
    const std::uint8_t* b = headers->bytes;
    const std::uint32_t n = headers->length;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (b[i] != '\r' || i + 1 >= n || b[i + 1] != '\n') continue;
        if (i + 2 < n && IsSpace(b[i + 2])) {
            ++i;
            continue;
        }
        if (line && Fill(line, b, i + 2) != 0) return 0;
        Advance(headers, i + 2);
        return 1;
    }
    return 0;
}

int DrmHeaders_MatchName(DrmCursor* line, const std::uint8_t* name, std::uint32_t nameLength) {
    DrmCursor at = *line;
    DrmCursor token;
    std::uint8_t separator = 0;
    if (DrmParser_GetToken(&at, &token, &separator) != 0 || separator != ':') return 0;
    if (token.length != nameLength || DrmParser_CaselessCompare(token.bytes, name, nameLength) != 0) return 0;
    Advance(&at, 1);
    *line = at;
    return 1;
}

int DrmHeaders_GetValue(DrmCursor* line, DrmBuffer* value) {
    std::uint8_t separator = 0;
    return DrmParser_GetValue(line, value, &separator) == 0;
}

int DrmHeaders_FindField(DrmCursor headers, const char* fieldName, DrmBuffer* line, DrmBuffer* fieldValue) {
    if (line) *line = {nullptr, 0};
    if (fieldValue) *fieldValue = {nullptr, 0};
    const auto* name = reinterpret_cast<const std::uint8_t*>(fieldName);
    const auto nameLength = static_cast<std::uint32_t>(std::strlen(fieldName));
    DrmBuffer taken{nullptr, 0};
    while (DrmHeaders_NextLine(&headers, &taken)) {
        DrmCursor at{taken.bytes, taken.length};
        if (!DrmHeaders_MatchName(&at, name, nameLength)) {
            DrmBuffer_Clear(&taken);
            continue;
        }
        const int found = DrmHeaders_GetValue(&at, fieldValue);
        if (found && line) {
            *line = taken;
        } else {
            DrmBuffer_Clear(&taken);
        }
        return found;
    }
    return 0;
}

int DrmHeaders_FindParameter(DrmCursor line, const char* parameter, DrmBuffer* value) {
    if (value) *value = {nullptr, 0};
    DrmCursor token;
    std::uint8_t separator = 0;
    if (DrmParser_GetToken(&line, &token, &separator) != 0 || separator != ':') return 0;
    Advance(&line, 1);
    if (DrmParser_GetValue(&line, nullptr, &separator) != 0 || separator != ';') return 0;
    Advance(&line, 1);
    if (DrmParser_GetToken(&line, &token, &separator) != 0 || separator != '=') return 0;
    Advance(&line, 1);
    const auto nameLength = static_cast<std::uint32_t>(std::strlen(parameter));
    if (token.length != nameLength ||
        DrmParser_CaselessCompare(token.bytes, reinterpret_cast<const std::uint8_t*>(parameter), nameLength) != 0)
        return 0;
    if (DrmParser_GetToken(&line, &token, &separator) != 0 || token.length == 0) return 0;
    if (value && Fill(value, token.bytes, token.length) != 0) return 0;
    return 1;
}

// ---- Lists ----

void DrmList_Append(DrmList* list, void* element) {
    auto* node = static_cast<DrmListNode*>(Alloc(sizeof(DrmListNode)));
    if (!node) return;
    node->element = element;
    node->next = nullptr;
    if (list->last) {
        list->last->next = node;
    } else {
        list->first = node;
    }
    list->last = node;
}

void DrmList_Concat(DrmList* list1, DrmList* list2) {
    if (!list2->first) return;
    if (list1->last) {
        list1->last->next = list2->first;
    } else {
        list1->first = list2->first;
    }
    list1->last = list2->last;
    list2->first = list2->last = nullptr;
}

int DrmList_TakeFirst(DrmList* list, void** element) {
    DrmListNode* node = list->first;
    if (!node) return 0;
    *element = node->element;
    list->first = node->next;
    if (!list->first) list->last = nullptr;
    os_block_dealloc(node);
    return 1;
}

void DrmList_Free(DrmList* list, int innerBuffers) {
    void* element = nullptr;
    while (DrmList_TakeFirst(list, &element)) {
        if (!element) continue;
        if (innerBuffers) {
            auto* b = static_cast<DrmBuffer*>(element);
            DrmBuffer_Free(&b);
        } else {
            os_block_dealloc(element);
        }
    }
}

// ---- Buffers ----

DrmBuffer* DrmBuffer_NewLong(const std::uint8_t* bytes, std::uint32_t length) {
    auto* b = static_cast<DrmBuffer*>(Alloc(sizeof(DrmBuffer)));
    if (!b) return nullptr;
    if (Fill(b, bytes, length) != 0) {
        os_block_dealloc(b);
        return nullptr;
    }
    return b;
}

DrmBuffer* DrmBuffer_New(const std::uint8_t* bytes, std::uint16_t length) { return DrmBuffer_NewLong(bytes, length); }

int DrmBuffer_Copy(const DrmBuffer* source, DrmBuffer* destination) {
    return Fill(destination, source ? source->bytes : nullptr, source ? source->length : 0);
}

void DrmBuffer_Clear(DrmBuffer* buffer) {
    if (!buffer) return;
    if (buffer->bytes) os_block_dealloc(buffer->bytes);
    buffer->bytes = nullptr;
    buffer->length = 0;
}

void DrmBuffer_Free(DrmBuffer** buffer) {
    if (!buffer || !*buffer) return;
    DrmBuffer_Clear(*buffer);
    os_block_dealloc(*buffer);
    *buffer = nullptr;
}
