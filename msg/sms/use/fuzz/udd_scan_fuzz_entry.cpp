// The fuzz entry of the use-details collectors (udd_scan_fuzz_entry.h).
#include "udd_scan_fuzz_entry.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "os_mem.h"
#include "udd_coll.h"

namespace {

// Prints before the abort so that a failing input can be told apart by its kind and item index;
// for rules about the whole collection the item printed is a count or a limit.
[[noreturn]] void fail(const char* what, std::uint32_t kind, std::uint32_t item) {
    std::fprintf(stderr, "udd_scan_fuzz: %s (kind %u, item %u)\n", what, kind, item);
    std::abort();
}

bool number_char(ucs2_char c) { return (c >= '0' && c <= '9') || c == '#' || c == '*' || c == '+'; }

// Indexes kMin and kMax by kind, so their order must follow the kind values: numbers, e-mail, web.
void check(const udd_attr_coll* coll, std::uint32_t kind) {
    static const std::uint32_t kMin[] = {UDD_NUMBER_MIN, 3, 1};
    static const std::uint32_t kMax[] = {UDD_NUMBER_MAX, UDD_EMAIL_MAX, UDD_WEB_MAX};
    if (udd_coll_item(coll, UDD_MAX_ITEMS)) fail("more than 10 items", kind, UDD_MAX_ITEMS);
    std::uint32_t count = 0;
    while (count < UDD_MAX_ITEMS && udd_coll_item(coll, count)) ++count;
    if (udd_coll_item(coll, count)) fail("a gap in the items", kind, count);
    if (udd_coll_is_empty(coll) != (count == 0)) fail("emptiness and items disagree", kind, count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const ucs2_char* item = udd_coll_item(coll, i);
        const std::uint32_t len = ucs2_strlen(item);
        if (len < kMin[kind] || len > kMax[kind]) fail("item length out of bounds", kind, i);
        for (std::uint32_t j = 0; j < i; ++j)
            if (ucs2_strcmp(item, udd_coll_item(coll, j)) == 0) fail("an item stored twice", kind, i);
        for (std::uint32_t k = 0; k < len; ++k) {
            const ucs2_char c = item[k];
            if (kind == UDD_KIND_NUMBERS && !number_char(c)) fail("a number holds a non-number character", kind, i);
            if (kind != UDD_KIND_NUMBERS && (c == ' ' || c == 0x00A0)) fail("an address holds a space", kind, i);
        }
        // Reading item[len - 1] relies on the length check above, which has already aborted on an
        // empty item.
        if (kind == UDD_KIND_EMAILS && (!ucs2_strchr(item, '@') || item[len - 1] == '@' || item[0] == '@'))
            fail("an e-mail address without local part and domain", kind, i);
    }
}

}  // namespace

int udd_scan_fuzz_one(const std::uint8_t* data, std::size_t size) {
    std::vector<ucs2_char> text;
    text.reserve(size / 2 + 1);
    // The bytes 0x31 0x00 become the unit '1'. The test i + 1 < size leaves out an odd last byte
    // and also holds for size 0.
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<ucs2_char>(data[i] | data[i + 1] << 8));
    // Ends the last piece too, so each pointer given to udd_coll_scan leads to a terminated
    // string.
    text.push_back(0);
    const std::size_t live_before = os_live_blocks_for_test().size();
    for (std::uint32_t kind = UDD_KIND_NUMBERS; kind <= UDD_KIND_WEB; ++kind) {
        udd_attr_coll* coll = udd_coll_new(kind);
        if (!coll) fail("no collection", kind, 0);
        std::size_t start = 0;
        // The units '1', '2', 0, 0 give a scan of "12" at i = 2, which sets start to 3, then a
        // flush at i = 3. Pieces with a single 0 between them are scanned without a flush, so
        // state carried from one scan to the next is exercised as well.
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != 0) continue;
            if (i == start)
                udd_coll_flush(coll);
            else
                udd_coll_scan(coll, &text[start]);
            check(coll, kind);
            start = i + 1;
        }
        // Ends whatever the last scan left open, so the rules are checked on the final items
        // before the free.
        udd_coll_flush(coll);
        check(coll, kind);
        udd_coll_free(coll);
        if (os_live_blocks_for_test().size() != live_before) fail("blocks left after the free", kind, 0);
    }
    return 0;
}
