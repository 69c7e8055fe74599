// The cell broadcast library: languages, lists and sets, the topics
// request, pages and their acceptance, the reading view, menu items, tones
// and texts.
#include "cb_lib.h"

#include <algorithm>
#include <cstring>

#include "cb_internal.h"
#include "cb_mm.h"
#include "kmf_msg.h"
#include "sms_alphabet.h"
#include "sms_msg.h"
#include "sms_requests.h"
#include "sms_server_msg.h"
#include "text.h"

namespace cb_detail {

// Allocates one character more than n for the terminator. With null text and n above 0 the
// characters before the terminator are left unset, and the caller must fill them, as cb_text_join
// does. The caller owns the result; null means the allocation failed.
ucs2_char* string_of(const ucs2_char* text, std::uint32_t n) {
    auto* out = static_cast<ucs2_char*>(sms_buf_alloc((static_cast<std::size_t>(n) + 1) * sizeof(ucs2_char)));
    if (!out) return nullptr;
    if (text && n) std::memcpy(out, text, n * sizeof(ucs2_char));
    out[n] = 0;
    return out;
}

// A text that does not resolve gives a new empty string, so null from here means a failed
// allocation.
ucs2_char* text_copy(const ucs2_char* text) {
    const ucs2_char* resolved = text_get(text, text_current_language);
    return string_of(resolved, resolved ? ucs2_strlen(resolved) : 0);
}

}  // namespace cb_detail

using cb_detail::string_of;
using cb_detail::text_copy;

namespace {

// GSM 03.38 cell broadcast language codes of the phone language indexes.
constexpr std::uint8_t kLanguageCodes[CB_LANGUAGE_COUNT] = {15, 9, 10, 6, 7, 5, 0, 1, 3, 2, 4, 8, 11, 12, 14, 13, 32};

constexpr std::uint16_t kTextMissingPageMore = 2654;  // a missing page, more pages follow
constexpr std::uint16_t kTextMissingPageEnd = 1700;   // a missing page, none follows
constexpr std::uint16_t kTextMessageEnd = 1699;       // after the last page
constexpr std::uint16_t kTextNoText = 2718;           // a page whose alphabet has no text
constexpr std::uint16_t kTextItemOn = 2792, kTextItemOff = 2757;

// Bit 0 is the lowest bit of byte 0; k = 10 reads bit 2 of byte 1.
bool Bit(const std::uint8_t* bitmap, unsigned k) { return (bitmap[k / 8] >> (k % 8) & 1) != 0; }

// A set that is null, empty or too small is reported as a failed check and the access is skipped.
bool SetIndexOk(const CbTopicSet* set, std::uint16_t n) { return CB_LIB_CHECK(set && set->bits && n < set->size); }

// The reading state's current message and its number of pages (0 without
// pages, or when the state has no current topic or code).
struct Current {
    std::uint16_t topic = 0, code = 0;
    std::uint8_t count = 0;
};

// A count of 0 tells the callers there is nothing to read, whether the state is null, an index is
// out of range or no pages are stored.
Current CurrentOf(CbReadingState* s) {
    Current c;
    if (!s || !s->topics || !s->codes || s->topic_index >= s->topics->count || s->message_index >= s->codes->count)
        return c;
    c.topic = s->topics->ids[s->topic_index];
    c.code = s->codes->ids[s->message_index];
    c.count = std::min(cbmm_message_page_count(c.topic, c.code), CB_MAX_PAGE_COUNT);
    // Changes the state: the page count may be smaller than when page_index was set. With 3 pages,
    // an index of 5 becomes 2.
    if (c.count && s->page_index >= c.count) s->page_index = static_cast<std::uint8_t>(c.count - 1);
    return c;
}

// The bound is tested first, so the narrowing cast cannot turn a large page number into a valid
// one.
bool Present(const Current& c, unsigned page) {
    return page < c.count && cbmm_page_present(c.topic, c.code, static_cast<std::uint8_t>(page));
}

}  // namespace

// ---- Languages ----

bool cb_lang_index_to_text(std::uint8_t index, std::uint16_t* text_id) {
    if (index >= CB_LANGUAGE_COUNT) return false;
    if (text_id) *text_id = static_cast<std::uint16_t>(CB_LANGUAGE_TEXT_FIRST + index);
    return true;
}

bool cb_lang_text_to_index(std::uint16_t text_id, std::uint8_t* index) {
    // Accepts exactly the range that cb_lang_index_to_text produces, so the two are inverses.
    if (text_id < CB_LANGUAGE_TEXT_FIRST || text_id >= CB_LANGUAGE_TEXT_FIRST + CB_LANGUAGE_COUNT) return false;
    if (index) *index = static_cast<std::uint8_t>(text_id - CB_LANGUAGE_TEXT_FIRST);
    return true;
}

bool cb_lang_index_to_code(std::uint8_t index, std::uint8_t* code) {
    if (index >= CB_LANGUAGE_COUNT) return false;
    // Phone order differs from code order: index 1 gives code 9 and index 16 gives 32.
    if (code) *code = kLanguageCodes[index];
    return true;
}

bool cb_lang_codes_get(const CbLanguageSelection* selection, std::uint8_t* filter, std::uint8_t** codes) {
    // The caller owns the array if it passed `codes`. On a failed allocation *codes is null and
    // the result false, but the filter is still written.
    auto* out = static_cast<std::uint8_t*>(sms_buf_alloc(SMS_CB_LANGUAGE_MAX_COUNT));
    if (codes) *codes = out;
    std::uint8_t f = 0;
    // Bit 0 switches filtering off, as does a null selection; the codes then all stay unused.
    if (selection && !Bit(selection->bitmap, 0)) f = selection->count;
    if (filter) *filter = f;
    if (!out) return false;
    // Unfilled places must hold the unused code. With bits 1 and 3 set and a count of 2, the array
    // starts 9, 6 and the rest is unused.
    std::memset(out, CB_LANGUAGE_CODE_UNUSED, SMS_CB_LANGUAGE_MAX_COUNT);
    if (f) {
        unsigned n = 0;
        for (unsigned k = 1; k < CB_LANGUAGE_COUNT; ++k) {
            if (!Bit(selection->bitmap, k)) continue;
            // The array is full; selected languages with higher indexes are left out.
            if (n == SMS_CB_LANGUAGE_MAX_COUNT) break;
            out[n++] = kLanguageCodes[k];
        }
    }
    if (!codes) sms_buf_free(out);
    return true;
}

// ---- Topic lists and sets ----

bool cb_list_find(const CbTopicList* list, std::uint16_t value, std::uint16_t* position) {
    const std::uint16_t count = std::min(list->count, CB_TOPIC_LIST_MAX);
    // `position` is both input and output: the search starts there and leaves the match there, or
    // the list's count if none is found. To look for a further match the caller passes the last
    // position plus one.
    for (std::uint16_t i = position ? *position : 0; i < count; ++i) {
        if (list->ids[i] != value) continue;
        if (position) *position = i;
        return true;
    }
    if (position) *position = list->count;
    return false;
}

// True means the value is in the list afterwards, whether it was added or already there; false
// means the list is full.
bool cb_list_add(CbTopicList* list, std::uint16_t value) {
    if (cb_list_find(list, value, nullptr)) return true;
    if (list->count >= CB_TOPIC_LIST_MAX) return false;
    list->ids[list->count++] = value;
    return true;
}

// Needs a list already in ascending order. Adding 20 to 10, 30 moves 30 up one place and writes 20
// into the gap. A value already present changes nothing.
bool cb_list_insert_sorted(CbTopicList* list, std::uint16_t value) {
    if (cb_list_find(list, value, nullptr)) return true;
    if (list->count >= CB_TOPIC_LIST_MAX) return false;
    std::uint16_t i = list->count;
    while (i > 0 && list->ids[i - 1] > value) {
        list->ids[i] = list->ids[i - 1];
        --i;
    }
    list->ids[i] = value;
    ++list->count;
    return true;
}

bool cb_pair_find(const CbTopicList* list1, std::uint16_t value1, const CbTopicList* list2, std::uint16_t value2,
                  std::uint16_t* position) {
    // The lists are parallel arrays, entry i of one belonging to entry i of the other, so unequal
    // counts mean the pairing is lost.
    if (!CB_LIB_CHECK(list1->count == list2->count)) {
        if (position) *position = list1->count;
        return false;
    }
    const std::uint16_t count = std::min(list1->count, CB_TOPIC_LIST_MAX);
    for (std::uint16_t i = 0; i < count; ++i) {
        // Both values must match at the same position; the same value with another partner is a
        // different pair.
        if (list1->ids[i] == value1 && list2->ids[i] == value2) {
            if (position) *position = i;
            return true;
        }
    }
    if (position) *position = list1->count;
    return false;
}

bool cb_pair_add(CbTopicList* list1, std::uint16_t value1, CbTopicList* list2, std::uint16_t value2) {
    if (!CB_LIB_CHECK(list1->count == list2->count)) return false;
    if (cb_pair_find(list1, value1, list2, value2, nullptr)) return true;
    // One capacity check serves both lists, because their counts were found equal above.
    if (list1->count >= CB_TOPIC_LIST_MAX) return false;
    list1->ids[list1->count++] = value1;
    list2->ids[list2->count++] = value2;
    return true;
}

// The same contract as cb_list_add for a bare array, limited to what one topics request can carry.
bool cb_request_topic_add(std::uint16_t* topics, std::uint16_t* count, std::uint16_t value) {
    const std::uint16_t n = std::min(*count, CB_REQUEST_TOPICS_MAX);
    for (std::uint16_t i = 0; i < n; ++i)
        if (topics[i] == value) return true;
    if (*count >= CB_REQUEST_TOPICS_MAX) return false;
    topics[(*count)++] = value;
    return true;
}

void cb_set_init(CbTopicSet* set, std::uint16_t size) {
    set->bits = nullptr;
    set->size = 0;
    if (!size) return;
    // Rounds up to whole bytes: 20 topics take 3 bytes.
    set->bits = static_cast<std::uint8_t*>(sms_buf_alloc((size + 7u) / 8u));
    // The size stays 0 when the allocation fails, so later accesses are refused by SetIndexOk.
    if (set->bits) set->size = size;
}

// Leaves an empty set, on which further accesses fail the index check and a second call frees
// nothing.
void cb_set_free(CbTopicSet* set) {
    if (set->size) sms_buf_free(set->bits);
    set->bits = nullptr;
    set->size = 0;
}

// An index out of range is reported and reads as not in the set.
bool cb_set_test(const CbTopicSet* set, std::uint16_t n) {
    return SetIndexOk(set, n) && (set->bits[n / 8] >> (n % 8) & 1) != 0;
}

void cb_set_add(CbTopicSet* set, std::uint16_t n) {
    if (SetIndexOk(set, n)) set->bits[n / 8] = static_cast<std::uint8_t>(set->bits[n / 8] | 1u << (n % 8));
}

void cb_set_remove(CbTopicSet* set, std::uint16_t n) {
    if (SetIndexOk(set, n)) set->bits[n / 8] = static_cast<std::uint8_t>(set->bits[n / 8] & ~(1u << (n % 8)));
}

// ---- Requests ----

std::uint8_t* cb_routing_off_build() {
    std::uint8_t* m = sms_request_new(CB_ROUTING_OFF_LENGTH, SMS_CB_TOPICS_REQ);
    if (m) m[3] = CB_ROUTING_TYPE_TOPICS;
    return m;
}

std::uint32_t cb_routing_on_length(std::uint16_t count, std::uint8_t language_count) {
    const std::uint32_t n = std::min(count, CB_REQUEST_TOPICS_MAX);
    const std::uint32_t l = std::min(language_count, SMS_CB_LANGUAGE_MAX_COUNT);
    // 8 fixed bytes, two per topic and one per language: 3 topics and 2 languages give 16. The
    // limits must match those in cb_routing_on_build, which writes up to this length.
    return 8 + 2 * n + l;
}

std::uint8_t* cb_routing_on_build(const std::uint16_t* topics, std::uint16_t count, const std::uint8_t* languages,
                                  std::uint8_t language_count) {
    const std::uint8_t n = static_cast<std::uint8_t>(std::min(count, CB_REQUEST_TOPICS_MAX));
    // Without a language array the count is ignored, so the request names no languages.
    const std::uint8_t l = languages ? std::min(language_count, SMS_CB_LANGUAGE_MAX_COUNT) : 0;
    std::uint8_t* m = sms_request_new(cb_routing_on_length(n, l), SMS_CB_TOPICS_REQ);
    if (!m) return nullptr;
    m[2] = 1;
    m[3] = CB_ROUTING_TYPE_TOPICS;
    m[4] = 0;
    m[5] = n;
    m[6] = l;
    m[7] = 0;
    for (unsigned i = 0; i < n; ++i) {
        // The topics are not stored as pairs of bytes: all high bytes come first, then all low
        // bytes. For 0x0032 and 0x1112, bytes 8 and 9 are 00 11, bytes 10 and 11 are 32 12, and
        // the languages start at 12.
        m[8 + i] = static_cast<std::uint8_t>(topics[i] >> 8);
        m[8 + n + i] = static_cast<std::uint8_t>(topics[i]);
    }
    for (unsigned j = 0; j < l; ++j) m[8 + 2 * n + j] = languages[j];
    return m;
}

// ---- Pages ----

CbPage* cb_page_from_kmf(const std::uint8_t* msg) {
    if (!msg) return nullptr;
    return cb_page_from_bytes(msg, kmf_payload_available(msg));
}

CbPage* cb_page_from_bytes(const std::uint8_t* msg, std::size_t size) {
    // The page sub-block from byte 4: id, length, serial, identifier, coding,
    // page parameter and the content.
    constexpr std::size_t kFirst = 4;
    constexpr std::size_t kNeeded = kFirst + 8 + CB_PAGE_CONTENT_BYTES;
    // Comes before any byte is read: the header tests, the fields and the copy below all rely on
    // this length.
    if (!msg || size < kNeeded) {
        CB_TRACE("cell broadcast page message of %zu bytes dropped (%zu needed)", msg ? size : 0, kNeeded);
        return nullptr;
    }
    // Accepts a message with exactly one sub-block, which must be a page.
    if (msg[3] != 1 || msg[kFirst] != SMS_SB_CB_PAGE) {
        CB_TRACE("cell broadcast page message 0x%02X with %u sub-blocks, the first 0x%02X, dropped", msg[1],
                         msg[3], msg[kFirst]);
        return nullptr;
    }
    auto* page = static_cast<CbPage*>(sms_buf_alloc(sizeof(CbPage)));
    if (!page) return nullptr;
    const std::uint8_t* sb = msg + kFirst;
    // The two 16-bit fields are sent high byte first.
    page->serial = sms_be16(sb + 2);
    page->message_id = sms_be16(sb + 4);
    page->dcs = sb[6];
    page->page = sb[7];
    std::memcpy(page->content, sb + 8, CB_PAGE_CONTENT_BYTES);
    return page;
}

ucs2_char* cb_page_text(const CbPage* page) {
    if (!page) return nullptr;
    // The last argument is the text for a page whose coding yields none.
    return cb_page_text_decode(page->content, CB_PAGE_CONTENT_BYTES, page->dcs, TEXT_ID(kTextNoText));
}

ucs2_char* cb_page_copy_text(const CbPage* page) {
    if (!page) return nullptr;
    CbPage copy = *page;
    return cb_page_text(&copy);
}

// The high nibble is the page number from 1, the low nibble the total: 0x23 is page 2 of 3, index
// 1. If either nibble is 0 the message counts as a single page, here index 0 and in cb_page_total
// a total of 1.
std::uint8_t cb_page_index(std::uint8_t parameter) {
    const std::uint8_t number = parameter >> 4, total = parameter & 0x0F;
    return number && total ? static_cast<std::uint8_t>(number - 1) : 0;
}

std::uint8_t cb_page_total(std::uint8_t parameter) {
    const std::uint8_t number = parameter >> 4, total = parameter & 0x0F;
    return number && total ? total : 1;
}

// Decides whether a received page is new, replaces a stored message or is a repeat. `store`
// reports that the page was stored, `first` that it also began a message; both are 0 on every
// early return.
void cb_page_accept(const CbPage* page, std::uint8_t* store, std::uint8_t* first) {
    if (store) *store = 0;
    if (first) *first = 0;
    if (!CB_LIB_CHECK(page != nullptr)) return;
    const std::uint16_t code = cb_serial_code(page->serial);
    CbPageLookup found{};
    cbmm_page_lookup(page->message_id, code, page->page, &found);
    bool had_message = found.same_message != 0;
    bool present = found.page_present != 0;
    if (had_message) {
        // Same topic and code but another serial number means a changed message, which replaces
        // the stored one wherever the phone is.
        bool renew = found.serial != page->serial;
        if (!renew) {
            const std::uint8_t scope = cb_serial_scope(page->serial);
            const bool cell_wide = scope == CB_SCOPE_CELL_IMMEDIATE || scope == CB_SCOPE_CELL;
            // With an equal serial the message is new again only if the phone has left the area
            // its scope covers. For a location area scope, another cell keeps the stored pages and
            // another area renews them; any other network renews regardless of scope.
            switch (cb_position_compare(found.context, cbmm_context_get())) {
                case CB_POSITION_OTHER_NETWORK: renew = true; break;
                case CB_POSITION_OTHER_AREA: renew = cell_wide || scope == CB_SCOPE_LOCATION_AREA; break;
                case CB_POSITION_OTHER_CELL: renew = cell_wide; break;
                default: break;
            }
        }
        if (renew) {
            cbmm_message_remove(page->message_id, code);
            // The whole message is gone, so the page now counts as the first of a new one.
            had_message = present = false;
        }
    }
    // A repeat of a page already held is dropped.
    if (present) return;
    // Checked after the removal above, which may already have freed space. Without room the page
    // is dropped.
    if (cbmm_is_full() && !cbmm_make_room(cb_dcs_is_class0(page->dcs) ? 1 : 0)) return;
    const bool stored = cbmm_page_store(page) != 0;
    if (store) *store = stored ? 1 : 0;
    if (first) *first = stored && !had_message ? 1 : 0;
}

// Both contexts need 9 bytes: cell in 0 to 3, area in 4 and 5, network in 6 to 8. The widest
// difference is tested first, because area and cell values say nothing across different networks.
std::uint8_t cb_position_compare(const std::uint8_t* a, const std::uint8_t* b) {
    if (std::memcmp(a + 6, b + 6, 3) != 0) return CB_POSITION_OTHER_NETWORK;
    if (std::memcmp(a + 4, b + 4, 2) != 0) return CB_POSITION_OTHER_AREA;
    if (std::memcmp(a, b, 4) != 0) return CB_POSITION_OTHER_CELL;
    return CB_POSITION_SAME_CELL;
}

const std::uint8_t* cb_subblock_find(const std::uint8_t* msg, const std::uint8_t* descriptor, std::uint8_t id) {
    if (!msg) return nullptr;
    return cb_subblock_find_in(msg, kmf_payload_available(msg), descriptor, id);
}

const std::uint8_t* cb_subblock_find_in(const std::uint8_t* msg, std::size_t size, const std::uint8_t* descriptor,
                                        std::uint8_t id) {
    // descriptor[0] is the offset of the sub-block count, descriptor[1] that of the first
    // sub-block. The result points into `msg`, so it lasts no longer than the message.
    if (!msg || !descriptor || descriptor[0] >= size) return nullptr;
    const unsigned count = msg[descriptor[0]];
    std::size_t at = descriptor[1];
    for (unsigned i = 0; i < count && at < size; ++i) {
        const std::size_t length = sms_sb_length(msg + at, size - at);
        // Without a length the next sub-block cannot be located, and the loop would stay on this
        // one.
        if (!length) return nullptr;
        if (msg[at] == id) return msg + at;
        at += length;
    }
    return nullptr;
}

// ---- The reading view ----

ucs2_char* cb_read_page_text(CbReadingState* state, bool mark_read) {
    const Current c = CurrentOf(state);
    if (!c.count) return nullptr;
    CbPage page;
    // cb_read_next and cb_read_previous choose their way of moving by this flag, so it has to
    // reflect the latest display.
    state->shown = cbmm_page_read(c.topic, c.code, state->page_index, mark_read ? 1 : 0, &page) ? 1 : 0;
    if (!state->shown) {
        // Any later page present selects the notice that more follows; if there is none, the view
        // moves to the last page so that going forward ends there.
        for (unsigned i = state->page_index + 1u; i < c.count; ++i)
            if (Present(c, i)) return text_copy(TEXT_ID(kTextMissingPageMore));
        state->page_index = static_cast<std::uint8_t>(c.count - 1);
        return text_copy(TEXT_ID(kTextMissingPageEnd));
    }
    ucs2_char* text = cb_page_text(&page);
    if (state->page_index + 1u == c.count) {
        static const ucs2_char kLineFeed[] = {0x0A, 0};
        // Each join frees its operands, so nothing here is freed by hand. A null page text counts
        // as empty, leaving the line feed and the end notice.
        text = cb_text_join(cb_text_join(text, cb_text_dup(kLineFeed)), text_copy(TEXT_ID(kTextMessageEnd)));
    }
    return text;
}

bool cb_read_first(CbReadingState* state) {
    const Current c = CurrentOf(state);
    // Reset even when there are no pages, so the state does not keep an old position.
    if (state) state->page_index = 0;
    return c.count != 0;
}

// From a shown page it moves one step, even onto a missing page, so the gap gets its notice; from
// a gap it jumps to the next present page. With indexes 1 and 2 of 5 missing, the steps are 0, 1,
// 3, 4.
bool cb_read_next(CbReadingState* state) {
    const Current c = CurrentOf(state);
    if (!c.count) return false;
    const std::uint8_t last = static_cast<std::uint8_t>(c.count - 1);
    if (state->shown) {
        if (state->page_index < last) {
            ++state->page_index;
            return true;
        }
        state->page_index = last;
        return false;
    }
    // Starts at the current page itself, which may have arrived since the notice was shown.
    for (unsigned i = state->page_index; i < c.count; ++i) {
        if (Present(c, i)) {
            state->page_index = static_cast<std::uint8_t>(i);
            return true;
        }
    }
    state->page_index = last;
    return false;
}

bool cb_read_previous(CbReadingState* state) {
    const Current c = CurrentOf(state);
    if (!c.count) return false;
    if (state->shown) {
        if (state->page_index == 0) return false;
        --state->page_index;
        return true;
    }
    // A signed counter, so that the loop can end below 0. The current page is tried first, as in
    // cb_read_next.
    for (int i = state->page_index; i >= 0; --i) {
        if (Present(c, static_cast<unsigned>(i))) {
            state->page_index = static_cast<std::uint8_t>(i);
            return true;
        }
    }
    state->page_index = 0;
    return false;
}

bool cb_read_last(CbReadingState* state) {
    const Current c = CurrentOf(state);
    if (!c.count) return false;
    // Does not test whether that page is present; cb_read_page_text handles a missing one.
    state->page_index = static_cast<std::uint8_t>(c.count - 1);
    return true;
}

bool cb_message_complete(std::uint16_t topic, std::uint16_t code) {
    const std::uint8_t count = std::min(cbmm_message_page_count(topic, code), CB_MAX_PAGE_COUNT);
    // No stored pages means not complete, rather than complete with nothing missing.
    if (!count) return false;
    for (std::uint8_t i = 0; i < count; ++i)
        if (!cbmm_page_present(topic, code, i)) return false;
    return true;
}

// Works without a reading state, so fetching pages for the index does not move the user's view. A
// missing page gives null instead of a notice.
ucs2_char* cb_page_read_text(std::uint16_t topic, std::uint16_t code, std::uint8_t page_index, bool mark_read) {
    if (page_index >= CB_MAX_PAGE_COUNT) return nullptr;
    CbPage page;
    if (!cbmm_page_read(topic, code, page_index, mark_read ? 1 : 0, &page)) return nullptr;
    return cb_page_text(&page);
}

// ---- Other ----

void cb_alert_tone_play(void* sender) { sms_tone_play(sender, CB_ALERT_TONE, 3); }

void cb_menu_item_enable(void* sender, std::uint16_t item, std::uint8_t flag) {
    sms_menu_item_show(sender, item, flag ? 1 : 0);
}

void cb_menu_item_attr_set(void* sender, std::uint16_t item, std::uint8_t attribute, const void* value) {
    sms_menu_item_attr_set(sender, item, attribute, value);
}

void cb_menu_req0c_send(void* sender, std::uint16_t a, std::uint16_t b) { sms_menu_req0c_send(sender, a, b); }

// The two records differ only in their fifth value. They are static, so the pointer stays valid
// after the call.
const std::uint16_t* cb_menu_action_record(bool on) {
    static const std::uint16_t kOn[10] = {5, 0, 2, 0x3018, 0x75, 0x8000, 1, 0xC031, 1, 0xC032};
    static const std::uint16_t kOff[10] = {5, 0, 2, 0x3018, 0x76, 0x8000, 1, 0xC031, 1, 0xC032};
    return on ? kOn : kOff;
}

void cb_menu_item_state_set(void* sender, std::uint16_t item, bool on) {
    // Action and label are set together so that the item's text matches the state its action
    // record stands for.
    sms_menu_item_attr_set(sender, item, 9, cb_menu_action_record(on));
    sms_menu_item_attr_set(sender, item, 2, TEXT_ID(on ? kTextItemOn : kTextItemOff));
}

// `text` must hold the larger of `width` and the digit count, plus the terminator. 7 with width 3
// and pad '0' gives "007"; 1234 is not cut to the width. Ten digits are enough for any 32-bit
// value.
void cb_number_to_text(std::uint32_t value, std::uint8_t width, ucs2_char pad, ucs2_char* text) {
    ucs2_char digits[10];
    unsigned n = 0;
    // Runs at least once, so 0 yields "0". Digits come out lowest first and are reversed below.
    do {
        digits[n++] = static_cast<ucs2_char>('0' + value % 10);
        value /= 10;
    } while (value);
    unsigned at = 0;
    for (unsigned i = n; i < width; ++i) text[at++] = pad;
    while (n) text[at++] = digits[--n];
    text[at] = 0;
}

ucs2_char* cb_text_dup_n(const ucs2_char* text, std::uint32_t n) {
    const ucs2_char* resolved = text_get(text, text_current_language);
    const std::uint32_t length = resolved ? ucs2_strlen(resolved) : 0;
    // Here n is an upper limit; a shorter text is copied whole.
    return string_of(resolved, std::min(n, length));
}

ucs2_char* cb_text_dup(const ucs2_char* text) { return text_copy(text); }

// Takes ownership of both strings and frees them even when the result is null, so calls can be
// nested. The operands must be two separate buffers, or one would be freed twice.
ucs2_char* cb_text_join(ucs2_char* a, ucs2_char* b) {
    const std::uint32_t la = a ? ucs2_strlen(a) : 0, lb = b ? ucs2_strlen(b) : 0;
    ucs2_char* out = string_of(nullptr, la + lb);
    if (out) {
        if (la) std::memcpy(out, a, la * sizeof(ucs2_char));
        if (lb) std::memcpy(out + la, b, lb * sizeof(ucs2_char));
        out[la + lb] = 0;
    }
    sms_buf_free(a);
    sms_buf_free(b);
    return out;
}

void cb_state_attach(void** holder, void* block) {
    if (!CB_LIB_CHECK(holder != nullptr)) return;
    // The previous block is released unless it is the one being attached, which would otherwise be
    // freed while still in use. A null block just empties the holder.
    if (*holder && *holder != block) sms_buf_free(*holder);
    *holder = block;
}
