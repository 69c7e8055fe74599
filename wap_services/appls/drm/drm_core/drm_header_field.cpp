#include "drm_header_field.h"

namespace {

bool IsBlank(std::uint8_t c) { return c == ' ' || c == '\t'; }

std::uint8_t Upper(std::uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c; }

// The end of the line starting at `start`: the position of its LF, or the
// block's length.
std::uint32_t LineEnd(const DrmHeaderSpan& block, std::uint32_t start) {
    std::uint32_t i = start;
    while (i < block.length && block.data[i] != '\n') ++i;
    return i;
}

// The end of the line's text: before a CR that ends it.
std::uint32_t TextEnd(const DrmHeaderSpan& block, std::uint32_t start, std::uint32_t end) {
    return end > start && block.data[end - 1] == '\r' ? end - 1 : end;
}

bool NameEquals(const DrmHeaderSpan& block, std::uint32_t start, std::uint32_t end, const DrmHeaderSpan& name) {
    if (end - start != name.length) return false;
    for (std::uint32_t i = 0; i < name.length; ++i)
        if (Upper(block.data[start + i]) != Upper(name.data[i])) return false;
    return true;
}

}  // namespace

int drm_header_field_get(DrmHeaderSpan block, DrmHeaderSpan name, DrmHeaderSpan* value) {
    if (value) *value = DrmHeaderSpan{nullptr, 0};
    if (!value || !block.data || block.length == 0 || !name.data || name.length == 0) return 0;
    std::uint32_t start = 0;
    while (start < block.length) {
        const std::uint32_t end = LineEnd(block, start);
        const std::uint32_t text_end = TextEnd(block, start, end);
        const std::uint32_t next = end < block.length ? end + 1 : end;
        if (IsBlank(block.data[start])) {  // a continuation of a field not asked for
            start = next;
            continue;
        }
        std::uint32_t colon = start;
        while (colon < text_end && block.data[colon] != ':') ++colon;
        std::uint32_t name_end = colon;
        while (name_end > start && IsBlank(block.data[name_end - 1])) --name_end;
        if (colon < text_end && NameEquals(block, start, name_end, name)) {
            std::uint32_t from = colon + 1;
            std::uint32_t to = text_end;
            // The continuation lines belong to the value.
            std::uint32_t line = next;
            while (line < block.length && IsBlank(block.data[line])) {
                const std::uint32_t e = LineEnd(block, line);
                to = TextEnd(block, line, e);
                line = e < block.length ? e + 1 : e;
            }
            while (from < to && (IsBlank(block.data[from]) || block.data[from] == '\r' || block.data[from] == '\n'))
                ++from;
            while (to > from && (IsBlank(block.data[to - 1]) || block.data[to - 1] == '\r' || block.data[to - 1] == '\n'))
                --to;
            if (from >= to) return 0;
            *value = DrmHeaderSpan{block.data + from, to - from};
            return 1;
        }
        start = next;
    }
    return 0;
}
