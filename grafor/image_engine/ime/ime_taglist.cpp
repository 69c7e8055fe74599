/*
 * Keeps a list of tag and value pairs that configures the engine, with lookups falling back in
 * layers. A lookup tries the list's own pairs, then the borrowed defaults, then the table of
 * built-in values, and records in sticky flags when it had to go past the first two. The own pairs
 * belong to the list and grow in steps, while a use count guards the release.
 */
#include "ime_taglist.h"

#include <cstring>

#include "host/fatal.h"
#include "os_mem.h"

namespace {

// Indexed by tag - 1: tag 17 gives 6, tag 18 gives 500 and tag 19 gives 70.
constexpr std::uint32_t kTableValues[23] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                            0, 0, 0, 0, 6, 500, 70, 0, 0, 0, 0};

bool list_present(const IME_TAGLIST* list) {
    if (list) return true;
    host::assert_report("list", "ime_core", __LINE__);
    return false;
}

std::uint32_t count_pairs(const IME_TAG_PAIR* pairs, std::uint32_t limit) {
    std::uint32_t n = 0;
    // Counts up to limit + 1, so a result above the limit tells the caller that the array is too
    // long.
    if (pairs)
        while (n <= limit && pairs[n].tag != 0) ++n;
    return n;
}

}  // namespace

const IME_TAG_TABLE ime_tag_table = {23, kTableValues};

// Takes over the array in *pairs and nulls the caller's pointer, but only on success; after a null
// return the caller still owns it. The array must come from os_block_alloc, because it is later
// given to os_block_dealloc. The defaults and table are kept by pointer and must outlive the list.
IME_TAGLIST* ime_taglist_new(const IME_TAG_PAIR* defaults, IME_TAG_PAIR** pairs, const IME_TAG_TABLE* table) {
    IME_TAG_PAIR* own = pairs ? *pairs : nullptr;
    const std::uint32_t own_count = count_pairs(own, IME_TAGLIST_MAX_PAIRS);
    if (own_count > IME_TAGLIST_MAX_PAIRS) return nullptr;
    auto* list = static_cast<IME_TAGLIST*>(os_block_alloc(sizeof(IME_TAGLIST)));
    if (!list) return nullptr;
    std::memset(list, 0, sizeof *list);
    list->table = table;
    list->defaults = defaults;
    const std::uint32_t defaults_count = count_pairs(defaults, 0xFFFF);
    list->default_count = static_cast<std::uint16_t>(defaults_count > 0xFFFF ? 0xFFFF : defaults_count);
    list->pairs = own;
    list->pair_count = static_cast<std::uint8_t>(own_count);
    list->use_count = 1;
    if (pairs) *pairs = nullptr;
    return list;
}

std::uintptr_t ime_taglist_get(IME_TAGLIST* list, std::uint32_t tag) {
    if (!list_present(list)) return 0;
    for (std::uint32_t i = 0; i < list->pair_count; ++i)
        if (list->pairs[i].tag == tag) return list->pairs[i].value;
    if (list->defaults)
        for (const IME_TAG_PAIR* p = list->defaults; p->tag != 0; ++p)
            if (p->tag == tag) return p->value;
    if ((!list->defaults || list->defaults[0].tag == 0) && list->pair_count == 0) list->flags |= IME_TAGLIST_EMPTY;
    // A table value of 0 returns the same number as an unknown tag; only the flags tell the two
    // apart.
    if (list->table && tag >= 1 && tag <= list->table->count) {
        list->flags |= IME_TAGLIST_FROM_TABLE;
        return list->table->values[tag - 1];
    }
    list->flags |= IME_TAGLIST_NOT_FOUND;
    return 0;
}

int ime_taglist_set(IME_TAGLIST* list, std::uint32_t tag, std::uintptr_t value) {
    if (!list_present(list)) return 0;
    for (std::uint32_t i = 0; i < list->pair_count; ++i)
        if (list->pairs[i].tag == tag) {
            list->pairs[i].value = value;
            return 1;
        }
    const std::uint32_t n = list->pair_count;
    if (n >= IME_TAGLIST_MAX_PAIRS) return 0;
    // Storage grows only when the count reaches a multiple of the step; at other counts the array
    // is taken to have room for one more pair and the terminator.
    if (n % IME_TAGLIST_GROWTH == 0) {
        const std::uint32_t room = (n / IME_TAGLIST_GROWTH + 1) * IME_TAGLIST_GROWTH;
        // The extra pair holds the terminating zero tag. The old array is released only after the
        // copy, so a failed allocation leaves the list unchanged.
        auto* grown = static_cast<IME_TAG_PAIR*>(os_block_alloc((room + 1) * sizeof(IME_TAG_PAIR)));
        if (!grown) return 0;
        if (n) std::memcpy(grown, list->pairs, n * sizeof(IME_TAG_PAIR));
        os_block_dealloc(list->pairs);
        list->pairs = grown;
    }
    list->pairs[n] = IME_TAG_PAIR{tag, value};
    list->pairs[n + 1] = IME_TAG_PAIR{0, 0};
    list->pair_count = static_cast<std::uint8_t>(n + 1);
    return 1;
}

void ime_taglist_enter(IME_TAGLIST*) {}

void ime_taglist_leave(IME_TAGLIST*) {}

void ime_taglist_ref(IME_TAGLIST* list) {
    if (list_present(list)) ++list->use_count;
}

// Dropping the last use does not free the list; that is left to ime_taglist_release.
void ime_taglist_unref(IME_TAGLIST* list) {
    if (!list_present(list)) return;
    if (list->use_count == 0)
        list->flags |= IME_TAGLIST_MISUSE;
    else
        --list->use_count;
}

void ime_taglist_release(IME_TAGLIST* list) {
    if (!list_present(list)) return;
    // The creator's own use may still be counted, so a count of 1 or 0 frees the list. A higher
    // count leaves it intact and only sets the misuse flag.
    if (list->use_count > 1) {
        list->flags |= IME_TAGLIST_MISUSE;
        return;
    }
    os_block_dealloc(list->pairs);
    os_block_dealloc(list);
}

std::uint32_t ime_taglist_flags(const IME_TAGLIST* list) { return list ? list->flags : 0; }

void ime_taglist_clear_flags(IME_TAGLIST* list) {
    if (list) list->flags = 0;
}
