// Paths of the OBEX server: counted UCS-2 texts (element 0 the number of
// units, the terminating zero included), the current folder of a session and
// the Names of the peer's requests joined to it. A Name never leads out of
// the folder tree: a ".." segment, or backing up from the root, is refused
// before a local user sees the request.
#include <cstring>
#include <vector>

#include "obex_path_impl.h"
#include "obex_stk.h"
#include "os_mem.h"

namespace obex_path_detail {

std::uint16_t text_length(const ObexText* text) {
    if (!text) return 0;
    const std::uint16_t count = text[0];
    std::uint16_t n = 0;
    while (n < count && text[1 + n] != 0) ++n;
    return n;
}

ObexText* text_make(const std::uint16_t* units, std::size_t n) {
    if (n + 1 > 0xFFFF) return nullptr;
    auto* t = static_cast<ObexText*>(os_block_alloc(static_cast<std::uint32_t>((n + 2) * sizeof(std::uint16_t))));
    if (!t) return nullptr;
    t[0] = static_cast<std::uint16_t>(n + 1);
    if (n) std::memcpy(t + 1, units, n * sizeof(std::uint16_t));
    t[1 + n] = 0;
    return t;
}

ObexText* text_copy(const ObexText* text) { return text_make(text ? text + 1 : nullptr, text_length(text)); }

ObexText* root_new() {
    const std::uint16_t slash = '/';
    return text_make(&slash, 1);
}

bool is_root(const ObexText* path) { return !path || (text_length(path) == 1 && path[1] == '/'); }

namespace {

bool separator(std::uint16_t u) { return u == '/' || u == '\\'; }

// The segments of `text` joined by single slashes; false when a segment is
// "..".
bool segments_join(const ObexText* text, std::vector<std::uint16_t>& out) {
    const std::uint16_t n = text_length(text);
    std::uint16_t i = 0;
    while (i < n) {
        while (i < n && separator(text[1 + i])) ++i;
        const std::uint16_t start = i;
        while (i < n && !separator(text[1 + i])) ++i;
        const std::uint16_t len = static_cast<std::uint16_t>(i - start);
        if (len == 0) break;
        if (len == 2 && text[1 + start] == '.' && text[2 + start] == '.') return false;
        if (!out.empty()) out.push_back('/');
        out.insert(out.end(), text + 1 + start, text + 1 + i);
    }
    return true;
}

}  // namespace

NormaliseResult normalise(const ObexText* text, ObexText** out) {
    *out = nullptr;
    std::vector<std::uint16_t> units;
    if (!segments_join(text, units)) return NormaliseResult::Refused;
    *out = text_make(units.data(), units.size());
    return *out ? NormaliseResult::Done : NormaliseResult::NoMemory;
}

}  // namespace obex_path_detail

using namespace obex_path_detail;

ObexText* obex_path_parent(const ObexText* path) {
    const std::uint16_t n = text_length(path);
    std::uint16_t last = n;
    for (std::uint16_t i = 0; i < n; ++i) {
        if (path[1 + i] == '/') last = i;
    }
    if (last == n) return text_make(nullptr, 0);  // no slash: nothing before it
    if (last == 0) {
        const std::uint16_t slash = '/';
        return text_make(&slash, 1);  // the root keeps its slash
    }
    return text_make(path + 1, last);
}

ObexText* obex_path_normalise(const ObexText* text) {
    ObexText* out = nullptr;
    normalise(text, &out);
    return out;
}

std::uint8_t obex_path_set(ObexText** name, const ObexText* folder, std::uint8_t mode) {
    if (mode == 1 && is_root(folder)) return 2;  // nothing above the root
    ObexText* text = nullptr;
    switch (normalise(name ? *name : nullptr, &text)) {
    case NormaliseResult::Refused:
        return 2;
    case NormaliseResult::NoMemory:
        if (name) os_block_dealloc(*name), *name = nullptr;
        return 1;
    case NormaliseResult::Done:
        break;
    }
    ObexText* base = mode == 1 ? obex_path_parent(folder) : text_copy(folder);
    const std::uint16_t base_n = text_length(base), text_n = text_length(text);
    std::vector<std::uint16_t> joined(base ? base + 1 : nullptr, base ? base + 1 + base_n : nullptr);
    if (text_n) {
        if (joined.empty() || joined.back() != '/') joined.push_back('/');
        joined.insert(joined.end(), text + 1, text + 1 + text_n);
    }
    os_block_dealloc(base);
    os_block_dealloc(text);
    if (joined.size() + 1 > 0xFFFF) return 2;  // a path the counted form cannot hold
    if (name) os_block_dealloc(*name), *name = nullptr;
    if (joined.empty()) return 1;
    ObexText* path = text_make(joined.data(), joined.size());
    if (!path) return 1;
    if (name) *name = path;
    else os_block_dealloc(path);
    return 0;
}
