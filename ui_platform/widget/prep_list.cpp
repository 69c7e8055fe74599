// Prep lists and the input pattern checker.
#include "prep_list.h"

#include <cstring>

#include "os_mem.h"

namespace {

std::uint8_t* Block(std::uint8_t* list) { return list - PREP_LIST_HEADER; }

bool ValidSize(std::uint16_t size) { return size == 1 || size == 2 || size == 4 || size == 8; }

void Status(OocWord at, std::uint32_t value) {
    if (auto* s = reinterpret_cast<std::uint32_t*>(at)) *s = value;
}

bool Letter(ucs2_char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// One pattern against the input: 0 no match, 1 full, 2 prefix.
int Match(const ucs2_char* pattern, const ucs2_char* input, unsigned length) {
    if (!pattern || !input) return 0;
    unsigned p = 0, t = 0;
    const auto at = [&](unsigned i) -> ucs2_char { return i < length ? input[i] : 0; };
    for (;;) {
        const ucs2_char c = pattern[p];
        if (c == '\\') {
            const ucs2_char next = pattern[p + 1];
            if (next == 0) return 1;
            if (next == 'a' || next == 'd') {
                const ucs2_char digit = pattern[p + 2];
                if (digit < '0' || digit > '9') return 0;
                const unsigned n = digit - '0';
                p += 3;
                for (unsigned k = 0; k < n; ++k, ++t) {
                    const ucs2_char ch = at(t);
                    if (ch == 0 || !(next == 'a' ? Letter(ch) : ucs2_isdigit(ch) != 0)) return 0;
                }
                continue;
            }
            if (next >= '0' && next <= '9') {
                t += next - '0';
                p += 2;
                if (t > length) return 0;
                continue;
            }
            return 0;
        }
        if (c == 0) return t < length ? 0 : 1;
        if (t >= length || c != input[t]) return 0;
        ++p;
        ++t;
        if (t == length) return pattern[p] == 0 ? 1 : 2;
    }
}

// ---- PrepListManager ----

OocWord Take(void* cls, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    if (auto* o = reinterpret_cast<void**>(a1)) *o = cls;
    Status(a2, 1);
    return 0;
}

OocWord New(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    Status(a1, prep_list_new(reinterpret_cast<PrepList*>(a2), static_cast<std::uint16_t>(a3)) ? 1 : 0);
    return 0;
}

OocWord Append(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    Status(a1, prep_list_append(reinterpret_cast<PrepList*>(a2), reinterpret_cast<const void*>(a3)) ? 1 : 0);
    return 0;
}

OocWord Remove(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    Status(a1, prep_list_remove(reinterpret_cast<PrepList*>(a2), static_cast<unsigned>(a3)) ? 1 : 0);
    return 0;
}

OocWord Free(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    prep_list_free(reinterpret_cast<PrepList>(a2));
    Status(a1, 1);
    return 0;
}

OocWord Close(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Status(a1, 1);
    return 0;
}

// ---- PrepChecker ----

OocWord Equal(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    prep_check_equal(reinterpret_cast<std::uint8_t*>(a1), reinterpret_cast<const std::uint8_t*>(a2),
                     reinterpret_cast<const ucs2_char*>(a3));
    return 1;
}

OocWord MatchEvent(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    prep_check_match(reinterpret_cast<PREP_MATCH*>(a1), reinterpret_cast<const std::uint8_t*>(a2),
                     reinterpret_cast<const ucs2_char*>(a3));
    return 1;
}

const OocEvent kListEvents[] = {
    {PREP_LIST_TAKE, Take},     {PREP_LIST_NEW, New},   {PREP_LIST_APPEND, Append}, {PREP_LIST_REMOVE, Remove},
    {PREP_LIST_FREE, Free},     {PREP_LIST_CLOSE, Close}, {0, nullptr},
};
const OocEvent kCheckerEvents[] = {
    {PREP_CHECK_TAKE, Take}, {PREP_CHECK_EQUAL, Equal}, {PREP_CHECK_MATCH, MatchEvent}, {PREP_CHECK_CLOSE, Close},
    {0, nullptr},
};

}  // namespace

const OocClass PrepListManager_Class = {&PrepListManager_Class, &Object_Class, kListEvents, 6, sizeof(OocObject),
                                        "PrepListManager"};
const OocClass PrepChecker_Class = {&PrepChecker_Class, &Object_Class, kCheckerEvents, 4, sizeof(OocObject),
                                    "PrepChecker"};

unsigned prep_list_count(const std::uint8_t* list) { return list ? list[0] : 0; }

std::uint16_t prep_list_element_size(const std::uint8_t* list) {
    if (!list) return 0;
    std::uint16_t size;
    std::memcpy(&size, list - PREP_LIST_HEADER, sizeof size);
    return size;
}

std::uint8_t* prep_list_at(std::uint8_t* list, unsigned i) { return list + i * prep_list_element_size(list); }

const ucs2_char* prep_list_pointer_at(const std::uint8_t* list, unsigned i) {
    const ucs2_char* p = nullptr;
    if (prep_list_element_size(list) == sizeof p) std::memcpy(&p, list + i * sizeof p, sizeof p);
    return p;
}

bool prep_list_new(PrepList* list, std::uint16_t size) {
    if (!list || !ValidSize(size)) return false;
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(PREP_LIST_HEADER + size));
    if (!block) return false;
    std::memset(block, 0, PREP_LIST_HEADER + size);
    std::memcpy(block, &size, sizeof size);
    *list = block + PREP_LIST_HEADER;
    return true;
}

bool prep_list_append(PrepList* list, const void* element) {
    if (!list || !*list || !element) return false;
    const unsigned count = prep_list_count(*list);
    if (count >= PREP_LIST_MAX) return false;
    const std::uint16_t size = prep_list_element_size(*list);
    const unsigned bytes = PREP_LIST_HEADER + (count + 2) * size;
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(bytes));
    if (!block) return false;
    std::memcpy(block, Block(*list), PREP_LIST_HEADER + (count + 1) * size);
    std::memcpy(block + PREP_LIST_HEADER + (count + 1) * size, element, size);
    block[PREP_LIST_HEADER] = static_cast<std::uint8_t>(count + 1);
    os_block_dealloc(Block(*list));
    *list = block + PREP_LIST_HEADER;
    return true;
}

bool prep_list_remove(PrepList* list, unsigned index) {
    if (!list || !*list) return false;
    const unsigned count = prep_list_count(*list);
    if (index < 1 || index > count) return false;
    const std::uint16_t size = prep_list_element_size(*list);
    std::memmove(*list + index * size, *list + (index + 1) * size, (count - index) * size);
    (*list)[0] = static_cast<std::uint8_t>(count - 1);
    return true;
}

void prep_list_free(PrepList list) {
    if (list) os_block_dealloc(Block(list));
}

void prep_check_equal(std::uint8_t* flags, const std::uint8_t* list, const ucs2_char* s) {
    if (!flags || !list) return;
    for (unsigned i = 1; i <= prep_list_count(list); ++i) {
        const ucs2_char* e = prep_list_pointer_at(list, i);
        flags[i] = e && s && ucs2_strcmp(e, s) == 0 ? 1 : 0;
    }
}

void prep_check_match(PREP_MATCH* result, const std::uint8_t* patterns, const ucs2_char* input) {
    if (!result) return;
    result->count = static_cast<std::uint8_t>(prep_list_count(patterns));
    for (unsigned i = 1; i <= result->count; ++i) {
        const int m = Match(prep_list_pointer_at(patterns, i), input, result->length);
        if (m == 1 && result->full) result->full[i] = 1;
        if (m == 2 && result->prefix) result->prefix[i] = 1;
    }
}
