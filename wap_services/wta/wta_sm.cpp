#include "wta_sm.h"

#include <cstdio>
#include <cstring>

#include "os_fast_trace.h"
#include "os_mem.h"
#include "text.h"

WtaSmHandler wta_sm_find_handler(const WtaStateEntry* table, std::uint32_t state) {
    for (const WtaStateEntry* e = table; e && e->handler; ++e) {
        if (e->state == state) return e->handler;
    }
    return nullptr;
}

std::uint32_t wta_sm_run(void* owner, WtaStateMachine* machine, std::uint32_t kind, OocWord a, OocWord b, OocWord c) {
    if (!machine) return 0;
    WtaSmHandler handler = wta_sm_find_handler(machine->table, machine->state);
    std::uint32_t next = handler ? handler(owner, machine->context, kind, a, b, c) : WTA_SM_STAY;
    while (next != WTA_SM_STAY && next != machine->state) {
        machine->state = next;
        handler = wta_sm_find_handler(machine->table, next);
        next = handler ? handler(owner, machine->context, WTA_SM_ENTRY, 0, 0, 0) : WTA_SM_STAY;
    }
    return machine->state;
}

void wta_sm_broadcast(std::uint8_t* consumed, WtaStateMachine* const* machines, std::uint32_t kind, void* owner,
                      OocWord a, OocWord b, OocWord c) {
    *consumed = 0;
    for (WtaStateMachine* const* m = machines; m && *m && !*consumed; ++m) {
        if ((*m)->state == 0) continue;
        wta_sm_run(owner, *m, kind, a, b, c);
    }
}

OocWord wta_null_handler(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

// ---- UCS-2 helpers ----

namespace {

ucs2_char Fold(ucs2_char c) { return c >= 'A' && c <= 'Z' ? static_cast<ucs2_char>(c - 'A' + 'a') : c; }

}  // namespace

int ucs2_stricmp(const ucs2_char* a, const ucs2_char* b) {
    for (;; ++a, ++b) {
        const int d = static_cast<int>(Fold(*a)) - static_cast<int>(Fold(*b));
        if (d != 0 || !*a) return d;
    }
}

int ucs2_strnicmp(const ucs2_char* a, const ucs2_char* b, std::uint32_t n) {
    for (; n > 0; --n, ++a, ++b) {
        const int d = static_cast<int>(Fold(*a)) - static_cast<int>(Fold(*b));
        if (d != 0 || !*a) return d;
    }
    return 0;
}

const ucs2_char* wta_ucs2_strpbrk(const ucs2_char* s, const ucs2_char* set) {
    for (; s && *s; ++s) {
        for (const ucs2_char* t = set; *t; ++t) {
            if (*s == *t) return s;
        }
    }
    return nullptr;
}

int wta_url_unescape_char(ucs2_char high, ucs2_char low) {
    auto digit = [](ucs2_char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    const int h = digit(high), l = digit(low);
    return h < 0 || l < 0 ? -1 : h * 16 + l;
}

ucs2_char* wta_ucs2_dup(const ucs2_char* s) {
    if (!s) return nullptr;
    const std::uint32_t n = ucs2_strlen(s);
    auto* copy = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!copy) return nullptr;
    std::memcpy(copy, s, n * sizeof(ucs2_char));
    copy[n] = 0;
    return copy;
}

ucs2_char* wta_text_dup(std::uint16_t id) {
    const ucs2_char* text = text_get(TEXT_ID(id), text_current_language);
    if (!text || !*text) return nullptr;
    return wta_ucs2_dup(text);
}

ucs2_char* wta_text_format_dup(std::uint16_t id, const ucs2_char* argument) {
    const ucs2_char* format = text_get(TEXT_ID(id), text_current_language);
    if (!format || !*format) return nullptr;
    static const ucs2_char kEmpty[] = {0};
    return wta_ucs2_dup(text_format(TEXT_ID(id), argument ? argument : kEmpty));
}

void wta_ptr_array_free(void** array, std::uint32_t n) {
    if (!array) return;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (array[i]) os_block_dealloc(array[i]);
    }
    os_block_dealloc(array);
}

void wtai_string_list_free(ucs2_char** list) {
    if (!list) return;
    wta_ptr_array_free(reinterpret_cast<void**>(list), wtai_string_list_count(list));
}

std::uint32_t wtai_string_list_count(ucs2_char* const* list) {
    std::uint32_t n = 0;
    while (list && list[n]) ++n;
    return n;
}

void wtai_trace(const char* text) {
    char line[40];
    // "WTAI: " and "\r\n" take 8 of the 40 bytes with the terminator.
    std::snprintf(line, sizeof line, "WTAI: %.31s\r\n", text ? text : "");
    trace_task_text(line);
}

// ---- Packed string list ----

namespace {

std::size_t Length(const std::uint16_t* s) {
    std::size_t n = 0;
    while (s && s[n]) ++n;
    return n;
}

std::uint16_t Get(const std::uint8_t* at) {
    std::uint16_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

std::uint8_t* Put(std::uint8_t* at, std::uint16_t value) {
    std::memcpy(at, &value, sizeof value);
    return at + sizeof value;
}

// Frees the first n copies of an unpack that failed.
int Undo(ucs2_char** out, int n) {
    for (int k = 0; k < n; ++k) {
        os_block_dealloc(out[k]);
        out[k] = nullptr;
    }
    return -1;
}

}  // namespace

std::size_t ucs2_list_packed_size(const std::uint16_t* const* strings, unsigned count) {
    std::size_t bytes = 2;
    for (unsigned i = 0; i < count; ++i) bytes += 2 * (Length(strings[i]) + 1);
    return bytes;
}

std::size_t ucs2_list_pack(std::uint8_t* out, const std::uint16_t* const* strings, unsigned count) {
    std::uint8_t* at = Put(out, static_cast<std::uint16_t>(count));
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t n = Length(strings[i]);
        for (std::size_t k = 0; k < n; ++k) at = Put(at, strings[i][k]);
        at = Put(at, 0);
    }
    return static_cast<std::size_t>(at - out);
}

int ucs2_list_count(const std::uint8_t* in, std::size_t length) {
    if (!in || length < 2) return -1;
    return Get(in);
}

int ucs2_list_unpack(const std::uint8_t* in, std::size_t length, ucs2_char** out, unsigned max) {
    const int count = ucs2_list_count(in, length);
    if (count < 0 || static_cast<unsigned>(count) > max) return -1;
    std::size_t at = 2;
    for (int i = 0; i < count; ++i) {
        // The string's characters up to its terminator, all within the list.
        std::size_t end = at;
        while (end + 1 < length && Get(in + end) != 0) end += 2;
        if (end + 1 >= length) return Undo(out, i);
        const std::size_t n = (end - at) / 2;
        auto* s = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>((n + 1) * sizeof(ucs2_char))));
        if (!s) return Undo(out, i);
        for (std::size_t k = 0; k < n; ++k) s[k] = Get(in + at + 2 * k);
        s[n] = 0;
        out[i] = s;
        at = end + 2;
    }
    out[count] = nullptr;
    return count;
}
