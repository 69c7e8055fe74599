// The cell broadcast page store: page records in group 0xA2, the RAM page
// headers, the arrival order, the unread counters, the current message
// view, the reception context and the SIM card's topics.
#include "cb_mm.h"

#include <algorithm>
#include <cstring>

#include "cb_internal.h"
#include "os_mem.h"
#include "pmm.h"
#include "sms_msg.h"

namespace {

// Header bits: bit 0 valid, bits 1-2 read state, bit 3 class 0, bits 4-13 message code. A header
// of 0 is therefore an invalid one, which is how removal and clearing work.
constexpr std::uint32_t kValid = 1u, kClass0 = 8u;

// Read state 2, class 0 and code 682 (0x2AA) give 1 | 4 | 8 | 0x2AA0 = 0x2AAD.
std::uint32_t HeaderBits(std::uint8_t state, bool class0, std::uint16_t code) {
    return kValid | static_cast<std::uint32_t>(state & 3u) << 1 | (class0 ? kClass0 : 0u) |
           static_cast<std::uint32_t>(code & 0x3FFu) << 4;
}

// The page headers, one per page index.
CbPageHeader cbmm_page_headers[CB_MAX_STORED_PAGES];

// The page indexes in the order the pages were stored.
std::uint16_t cbmm_arrival[CB_MAX_STORED_PAGES];
// Only the first cbmm_arrival_count entries count, oldest first. Removing pages closes the gaps,
// so this is also the number of listed pages that cbmm_is_full compares with the limit.
std::uint16_t cbmm_arrival_count;

// Each counter equals the number of valid headers of its class in state unread. A header's state
// must therefore change through SetState, or the counter must be adjusted beside it as
// cbmm_page_store does.
std::uint16_t cbmm_unread_class0;
std::uint16_t cbmm_unread_normal;

// The current message: entry k of the page table holds the page index of
// page number k + 1.
struct CurrentMessage {
    std::uint16_t message_id;
    std::uint16_t code;
    std::uint16_t table[CB_MAX_PAGE_COUNT];
    // The total named by the page parameter of the record read last, not the number of pages
    // stored: it can be 3 while only one table entry is filled.
    std::uint8_t pages;
    std::uint8_t valid;
};
// A cache of one message. cbmm_message_select fills it; storing and removing pages must keep it in
// step, because a repeated select of the same message does not look at the headers again.
CurrentMessage cbmm_current;

// The reception context that is copied into each record at the moment it is stored, so it has to
// be set before the page it belongs to.
std::uint8_t cbmm_context[CB_CONTEXT_SIZE];

// Whether the records of group 0xA2 that no header knows have been deleted
// since power-on.
bool cbmm_swept;

struct SimTopics {
    std::uint8_t count;
    std::uint16_t ids[CBMM_SIM_TOPICS_MAX];
};
SimTopics cbmm_sim_topics;

// The table is filled with CB_PAGE_NONE instead of zeros because 0 is a usable page index.
void ClearCurrent() {
    cbmm_current.message_id = 0;
    cbmm_current.code = 0;
    std::fill(std::begin(cbmm_current.table), std::end(cbmm_current.table), CB_PAGE_NONE);
    cbmm_current.pages = 0;
    cbmm_current.valid = 0;
}

bool IndexOk(std::uint16_t index) { return CB_MM_CHECK(index < CB_MAX_STORED_PAGES); }

// The range check comes first and stops the evaluation, so an index outside the array is not used
// to fetch a header.
bool ValidOk(std::uint16_t index) { return IndexOk(index) && CB_MM_CHECK(ph_is_valid(cbmm_page_headers[index])); }

bool Of(const CbPageHeader& h, std::uint16_t message_id, std::uint16_t code) {
    return ph_is_valid(h) && h.message_id == message_id && ph_code(h) == code;
}

// A read-state change, with the unread counter of the page's class.
void SetState(std::uint16_t index, std::uint8_t state) {
    if (!ValidOk(index) || !CB_MM_CHECK(state <= CBMM_RS_READ)) return;
    CbPageHeader& h = cbmm_page_headers[index];
    const std::uint8_t old = ph_read_state(h);
    std::uint16_t& counter = ph_is_class0(h) ? cbmm_unread_class0 : cbmm_unread_normal;
    // The test for a non-zero counter keeps the 16-bit value from wrapping to 65535. Setting the
    // state a page already has changes neither counter.
    if (old == CBMM_RS_UNREAD && state != CBMM_RS_UNREAD && counter) --counter;
    if (old != CBMM_RS_UNREAD && state == CBMM_RS_UNREAD) ++counter;
    h.bits = (h.bits & ~6u) | static_cast<std::uint32_t>(state) << 1;
}

// Deletes the records of group 0xA2 that no valid header knows: records
// stored before a restart, which nothing reads back, would otherwise keep
// their places taken with no page listed. Once done it is not done again
// until the next power-on; a refusal of the permanent memory leaves it for
// the next use.
void Sweep() {
    if (cbmm_swept) return;
    // The indexes are gathered first and deleted after the walk, so that no record disappears
    // under the cursor while pmm_record_next is still using it.
    std::uint16_t unknown[CB_MAX_STORED_PAGES];
    std::size_t count = 0;
    std::uint16_t cursor = PMM_CURSOR_NONE;
    std::uint8_t st;
    while ((st = pmm_record_next(CB_PAGE_GROUP, &cursor)) == PMM_OK)
        if ((cursor >= CB_MAX_STORED_PAGES || !ph_is_valid(cbmm_page_headers[cursor])) && count < CB_MAX_STORED_PAGES)
            unknown[count++] = cursor;
    // PMM_INDEX_RANGE is the regular end of the walk. After any other status the list may be
    // incomplete, so nothing is deleted and the flag stays clear for another try.
    if (st != PMM_INDEX_RANGE) return;  // the walk did not end
    bool done = true;
    if (count) {
        PmmBatch batch;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t deleted = pmm_record_delete(CB_PAGE_GROUP, unknown[i]);
            // A record that is already missing counts as deleted, since the aim is only that it is
            // gone.
            if (deleted != PMM_OK && deleted != PMM_MISSING) done = false;
        }
        // The status is taken before the batch ends: a failing end only counts against the sweep
        // when the batch had really begun. Otherwise the result of each single delete decides.
        const std::uint8_t begun = batch.status();
        if (batch.end() != PMM_OK && begun == PMM_OK) done = false;  // the batch was undone
        CB_TRACE("%zu page records stored before the restart deleted%s", count, done ? "" : " in part");
    }
    cbmm_swept = done;
}

// Removes a page: its record is deleted, it becomes read and its header
// invalid. A record the permanent memory does not delete keeps the page.
bool RemovePage(std::uint16_t index) {
    if (!ValidOk(index)) return false;
    // The record goes first. If the permanent memory refuses, header, counters and arrival order
    // are still untouched and the page stays listed.
    const std::uint8_t st = pmm_record_delete(CB_PAGE_GROUP, index);
    if (st != PMM_OK && st != PMM_MISSING) return false;
    // This must come before the header is cleared: SetState accepts only valid headers and needs
    // the class bit to find the counter to lower.
    SetState(index, CBMM_RS_READ);
    cbmm_page_headers[index].bits = 0;
    return true;
}

// After pages were removed: the current page table and the arrival order
// keep only valid pages.
void AfterRemove() {
    // Callers must clear the headers first, since validity alone decides what is dropped here. A
    // current message left without any page is forgotten.
    if (cbmm_current.valid) {
        bool any = false;
        for (std::uint16_t& entry : cbmm_current.table) {
            if (entry != CB_PAGE_NONE && !ph_is_valid(cbmm_page_headers[entry])) entry = CB_PAGE_NONE;
            any = any || entry != CB_PAGE_NONE;
        }
        if (!any) ClearCurrent();
    }
    // Compacts in place; `kept` never passes `i`, so no unread entry is overwritten. With the
    // order 5, 2, 9 and page 2 removed, 5, 9 remain and the count becomes 2.
    std::uint16_t kept = 0;
    for (std::uint16_t i = 0; i < cbmm_arrival_count; ++i)
        if (ph_is_valid(cbmm_page_headers[cbmm_arrival[i]])) cbmm_arrival[kept++] = cbmm_arrival[i];
    cbmm_arrival_count = kept;
}

// Record bytes 0 to 17: the context, serial, identifier, coding and page
// parameter.
struct RecordHead {
    std::uint8_t context[CB_CONTEXT_SIZE];
    std::uint16_t serial;
    std::uint16_t message_id;
    std::uint8_t dcs;
    std::uint8_t page;
};
// 12 context bytes, two 16-bit fields and two single bytes make 18 without padding. The check
// guarantees that reading just the start of a record fills this structure correctly.
static_assert(sizeof(RecordHead) == 18 && offsetof(CbPageRecord, content) == sizeof(RecordHead));

bool ReadHead(std::uint16_t index, RecordHead* head) {
    return pmm_record_read(CB_PAGE_GROUP, index, 0, sizeof *head, head) == PMM_OK;
}

// Goes through the headers and not the current page table, so it works for any message, whether
// selected or not.
void MarkMessage(std::uint16_t message_id, std::uint16_t code, std::uint8_t state) {
    for (std::uint16_t i = 0; i < CB_MAX_STORED_PAGES; ++i)
        if (Of(cbmm_page_headers[i], message_id, code)) SetState(i, state);
}

// Removes every page for which `match` holds.
template <class Match>
void RemoveWhere(Match match) {
    // In the loop RemovePage stands before `|| removed` so that it is still called after the first
    // success. The tables are tidied once at the end, and only if some page really went.
    bool removed = false;
    for (std::uint16_t i = 0; i < CB_MAX_STORED_PAGES; ++i)
        if (ph_is_valid(cbmm_page_headers[i]) && match(cbmm_page_headers[i])) removed = RemovePage(i) || removed;
    if (removed) AfterRemove();
}

}  // namespace

// ---- Pages and messages ----

std::uint8_t cbmm_page_store(const CbPage* page) {
    if (!CB_MM_CHECK(page != nullptr)) return 0;
    // The sweep has to run before the record is created: until its header is valid, the new record
    // would look like one left from before a restart and be deleted.
    Sweep();
    auto* record = static_cast<CbPageRecord*>(os_block_alloc(sizeof(CbPageRecord)));
    if (!record) return 0;
    std::memcpy(record->context, cbmm_context, CB_CONTEXT_SIZE);
    record->serial = page->serial;
    record->message_id = page->message_id;
    record->dcs = page->dcs;
    record->page = page->page;
    std::memcpy(record->content, page->content, CB_PAGE_CONTENT_BYTES);
    std::uint16_t index = CB_PAGE_NONE;
    if (pmm_record_create(CB_PAGE_GROUP, record, sizeof(CbPageRecord), &index) != PMM_OK) return 0;
    // A record at an index without a header could not be listed or found again, so it is deleted
    // and the page counts as not stored.
    if (!IndexOk(index)) {
        pmm_record_delete(CB_PAGE_GROUP, index);
        return 0;
    }
    if (ph_is_valid(cbmm_page_headers[index])) {
        // A header the permanent memory no longer had a record for.
        SetState(index, CBMM_RS_READ);
        // With the header invalid, AfterRemove drops the old arrival entry of this index. Without
        // that the index would stand in the arrival order twice once the new page is appended.
        cbmm_page_headers[index].bits = 0;
        AfterRemove();
    }
    const std::uint16_t code = cb_serial_code(page->serial);
    const bool class0 = cb_dcs_is_class0(page->dcs);
    // The header is written directly because SetState refuses an invalid one; the unread counter
    // is therefore raised by hand below.
    cbmm_page_headers[index].message_id = page->message_id;
    cbmm_page_headers[index].bits = HeaderBits(CBMM_RS_UNREAD, class0, code);
    ++(class0 ? cbmm_unread_class0 : cbmm_unread_normal);
    if (cbmm_arrival_count < CB_MAX_STORED_PAGES) cbmm_arrival[cbmm_arrival_count++] = index;

    if (cbmm_current.valid) {
        // A table entry already holding this index would stand for an earlier page, so it is
        // emptied before the new page is entered. If the page belongs to the current message, its
        // page number picks the entry: parameter 0x23 (page 2 of 3) goes to table[1].
        bool any = false;
        for (std::uint16_t& entry : cbmm_current.table)
            if (entry == index) entry = CB_PAGE_NONE;
        if (cbmm_current.message_id == page->message_id && cbmm_current.code == code)
            cbmm_current.table[cb_page_index(page->page)] = index;
        for (std::uint16_t entry : cbmm_current.table) any = any || entry != CB_PAGE_NONE;
        if (!any) ClearCurrent();
    }
    // A further page of a message makes the whole message new again.
    MarkMessage(page->message_id, code, CBMM_RS_UNREAD);
    return 1;
}

std::uint8_t cbmm_is_full() { return cbmm_arrival_count >= CB_MAX_STORED_PAGES ? 1 : 0; }

// Removes at most one page and returns 1 if it did. The first pass takes the oldest read page; if
// its record cannot be deleted the call gives up without trying another.
std::uint8_t cbmm_make_room(std::uint8_t remove_unread_class0) {
    Sweep();
    for (std::uint16_t i = 0; i < cbmm_arrival_count; ++i) {
        const std::uint16_t index = cbmm_arrival[i];
        if (ph_read_state(cbmm_page_headers[index]) != CBMM_RS_READ) continue;
        if (!RemovePage(index)) return 0;
        AfterRemove();
        return 1;
    }
    // Without the flag only read pages may go. With it, a page that is not read is chosen too, and
    // it need not be of class 0.
    if (!remove_unread_class0) return 0;
    // A normal page is preferred to a class 0 page, and within a class the one with the higher
    // read state. On a tie the candidate stays, so the oldest goes. Of a class 0 page followed by
    // two normal ones in the same state, the first normal page is removed.
    std::uint16_t candidate = CB_PAGE_NONE;
    for (std::uint16_t i = 0; i < cbmm_arrival_count; ++i) {
        const std::uint16_t index = cbmm_arrival[i];
        if (candidate == CB_PAGE_NONE) {
            candidate = index;
            continue;
        }
        const CbPageHeader& p = cbmm_page_headers[index];
        const CbPageHeader& c = cbmm_page_headers[candidate];
        if ((!ph_is_class0(p) && ph_is_class0(c)) ||
            (ph_is_class0(p) == ph_is_class0(c) && cbmm_rs_later(ph_read_state(p), ph_read_state(c))))
            candidate = index;
    }
    // No candidate means that the arrival order is empty.
    if (candidate == CB_PAGE_NONE || !RemovePage(candidate)) return 0;
    AfterRemove();
    return 1;
}

// Strictly later: equal states give 0, which is what keeps the older page as candidate in
// cbmm_make_room.
std::uint8_t cbmm_rs_later(std::uint8_t a, std::uint8_t b) {
    if (!CB_MM_CHECK(a <= CBMM_RS_READ && b <= CBMM_RS_READ)) return 0;
    return a > b ? 1 : 0;
}

void cbmm_page_lookup(std::uint16_t message_id, std::uint16_t code, std::uint8_t parameter, CbPageLookup* lookup) {
    if (!CB_MM_CHECK(lookup != nullptr)) return;
    Sweep();
    *lookup = CbPageLookup{};
    // Page parameters are compared as zero-based page numbers, so a parameter with a zero half is
    // looked up as page 0.
    const std::uint8_t wanted = cb_page_index(parameter);
    for (std::uint16_t i = 0; i < CB_MAX_STORED_PAGES; ++i) {
        const CbPageHeader& h = cbmm_page_headers[i];
        if (!ph_is_valid(h) || h.message_id != message_id) continue;
        if (ph_code(h) != code) {
            // Noted from the header alone, without reading the record. The search stops at the
            // wanted page, so other codes behind it are not seen.
            lookup->other_code = 1;
            continue;
        }
        RecordHead head;
        // A page whose record cannot be read is treated as not stored.
        if (!ReadHead(i, &head)) continue;
        lookup->same_message = 1;
        // Each readable page of the message overwrites context and serial. When the wanted page is
        // found the loop ends, so they are then that page's own; otherwise they come from the last
        // page read.
        std::memcpy(lookup->context, head.context, CB_CONTEXT_SIZE);
        lookup->serial = head.serial;
        if (cb_page_index(head.page) == wanted) {
            lookup->page_present = 1;
            break;
        }
    }
}

std::uint8_t cbmm_message_select(std::uint16_t message_id, std::uint16_t code) {
    Sweep();
    // The quick way out relies on cbmm_page_store and AfterRemove having kept the table up to
    // date.
    if (cbmm_current.valid && cbmm_current.message_id == message_id && cbmm_current.code == code) return 1;
    ClearCurrent();
    cbmm_current.message_id = message_id;
    cbmm_current.code = code;
    for (std::uint16_t i = 0; i < CB_MAX_STORED_PAGES; ++i) {
        if (!Of(cbmm_page_headers[i], message_id, code)) continue;
        RecordHead head;
        if (!ReadHead(i, &head)) continue;
        cbmm_current.pages = cb_page_total(head.page);
        cbmm_current.table[cb_page_index(head.page)] = i;
        // Set only after a record was read. If none can be, identifier and code stay filled in but
        // the selection is invalid, and the next call searches again.
        cbmm_current.valid = 1;
    }
    return cbmm_current.valid;
}

std::uint8_t cbmm_message_page_count(std::uint16_t message_id, std::uint16_t code) {
    return cbmm_message_select(message_id, code) ? cbmm_current.pages : 0;
}

std::uint8_t cbmm_page_present(std::uint16_t message_id, std::uint16_t code, std::uint8_t page, std::uint16_t* index) {
    if (!CB_MM_CHECK(page < CB_MAX_PAGE_COUNT)) return 0;
    if (!cbmm_message_select(message_id, code)) return 0;
    // `page` counts from 0. On a return of 0 `*index` is left as it was.
    const std::uint16_t entry = cbmm_current.table[page];
    if (entry == CB_PAGE_NONE) return 0;
    if (index) *index = entry;
    return 1;
}

std::uint8_t cbmm_page_read(std::uint16_t message_id, std::uint16_t code, std::uint8_t page, std::uint8_t mark_read,
                            CbPage* out) {
    if (!CB_MM_CHECK(page < CB_MAX_PAGE_COUNT) || !CB_MM_CHECK(out != nullptr)) return 0;
    if (!cbmm_message_select(message_id, code)) return 0;
    // The whole message becomes read, not just this page, and that happens even when the page
    // asked for turns out to be missing.
    if (mark_read) MarkMessage(message_id, code, CBMM_RS_READ);
    const std::uint16_t entry = cbmm_current.table[page];
    if (entry == CB_PAGE_NONE) return 0;
    static_assert(sizeof(CbPage) == sizeof(CbPageRecord) - CB_CONTEXT_SIZE);
    // Behind the context a record has the layout of CbPage, so the remaining 88 bytes are read
    // straight into `out`.
    return pmm_record_read(CB_PAGE_GROUP, entry, CB_CONTEXT_SIZE, sizeof(CbPage), out) == PMM_OK ? 1 : 0;
}

std::uint8_t cbmm_message_mark_read(std::uint16_t message_id, std::uint16_t code) {
    // Selecting first makes the result 0 when the message has no readable page; nothing is marked
    // then.
    if (!cbmm_message_select(message_id, code)) return 0;
    MarkMessage(message_id, code, CBMM_RS_READ);
    return 1;
}

void cbmm_message_remove(std::uint16_t message_id, std::uint16_t code) {
    RemoveWhere([&](const CbPageHeader& h) { return h.message_id == message_id && ph_code(h) == code; });
}

void cbmm_topic_remove(std::uint16_t message_id) {
    RemoveWhere([&](const CbPageHeader& h) { return h.message_id == message_id; });
}

std::uint8_t cbmm_clear_all() {
    const std::uint8_t st = pmm_group_clear(CB_PAGE_GROUP);
    // The RAM side is emptied whatever the permanent memory answered. After a failure the records
    // still there have no header, and the flag below stays false so that the next sweep deletes
    // them.
    std::memset(cbmm_page_headers, 0, sizeof cbmm_page_headers);
    cbmm_arrival_count = 0;
    cbmm_unread_class0 = cbmm_unread_normal = 0;
    ClearCurrent();
    cbmm_swept = st == PMM_OK;
    return st == PMM_OK ? 1 : 0;
}

void cbmm_topics_list(std::uint8_t skip_read, CbTopicList* list) {
    // Entries already in the list stay. A topic with several pages appears once, and topics that
    // no longer fit are left out silently.
    for (const CbPageHeader& h : cbmm_page_headers)
        if (ph_is_valid(h) && !(skip_read && ph_read_state(h) == CBMM_RS_READ)) cb_list_insert_sorted(list, h.message_id);
}

void cbmm_codes_list(std::uint16_t message_id, std::uint8_t skip_read, CbTopicList* list) {
    for (const CbPageHeader& h : cbmm_page_headers)
        if (ph_is_valid(h) && h.message_id == message_id && !(skip_read && ph_read_state(h) == CBMM_RS_READ))
            cb_list_insert_sorted(list, ph_code(h));
}

void cbmm_class0_unread_list(CbTopicList* ids, CbTopicList* codes) {
    for (const CbPageHeader& h : cbmm_page_headers)
        if (ph_is_valid(h) && ph_is_class0(h) && ph_read_state(h) != CBMM_RS_READ)
            cb_pair_add(ids, h.message_id, codes, ph_code(h));
}

void cbmm_mark_unread_seen(std::uint8_t class0_only) {
    for (std::uint16_t i = 0; i < CB_MAX_STORED_PAGES; ++i) {
        // Only unread pages move to seen; read ones keep their state. SetState lowers the
        // counters, so the class concerned no longer reports unread pages afterwards.
        const CbPageHeader& h = cbmm_page_headers[i];
        if (ph_is_valid(h) && ph_read_state(h) == CBMM_RS_UNREAD && (!class0_only || ph_is_class0(h)))
            SetState(i, CBMM_RS_SEEN);
    }
}

std::uint8_t cbmm_has_unread() { return cbmm_unread_normal ? 1 : 0; }
std::uint8_t cbmm_has_unread_class0() { return cbmm_unread_class0 ? 1 : 0; }
std::uint16_t cbmm_unread_count(bool class0) { return class0 ? cbmm_unread_class0 : cbmm_unread_normal; }

void cbmm_context_set(const std::uint8_t* context) {
    if (CB_MM_CHECK(context != nullptr)) std::memcpy(cbmm_context, context, CB_CONTEXT_SIZE);
}

// Points to the store's own 12 bytes, which change with the next cbmm_context_set; a caller that
// compares later needs a copy.
const std::uint8_t* cbmm_context_get() { return cbmm_context; }

const CbPageHeader* cbmm_page_header(std::uint16_t index) {
    // The header returned may be invalid, so callers have to test it before using its fields.
    return index < CB_MAX_STORED_PAGES ? &cbmm_page_headers[index] : nullptr;
}

const std::uint16_t* cbmm_arrival_order(std::uint16_t* count) {
    if (count) *count = cbmm_arrival_count;
    // This is the live array: storing and removing pages changes it, and entries from `*count` on
    // are leftovers.
    return cbmm_arrival;
}

ucs2_char* cb_message_text_join(CbReadingState* reader, bool mark_read) {
    // Starts from a new string, so the caller gets a block to free even when the message has no
    // page. cb_text_join frees both of its inputs, which leaves one string alive per round.
    ucs2_char* text = cb_detail::string_of(nullptr, 0);
    if (!cb_read_first(reader)) return text;
    // Every page is visited once, a missing run once more at most.
    for (unsigned visits = 0; visits < 2u * CB_MAX_PAGE_COUNT + 2u; ++visits) {
        text = cb_text_join(text, cb_read_page_text(reader, mark_read));
        if (!cb_read_next(reader)) break;
    }
    return text;
}

std::uint8_t cb_message_list_next(CbMessageList* list) {
    if (!list || !list->codes || !list->ids) return 0;
    // The count is limited to the array size before it bounds any index. The list pointers may be
    // null, which simply means that there is no next message.
    const std::uint16_t count = std::min(list->codes->count, CB_TOPIC_LIST_MAX);
    if (count <= 1 || list->position + 1u >= count) return 0;
    for (std::uint16_t p = static_cast<std::uint16_t>(list->position + 1); p < count; ++p) {
        // In mode 1 the lists are pairs, so the identifier moves along with the code; in other
        // modes one identifier at id_index serves all codes.
        const std::uint16_t at = list->mode == 1 ? p : list->id_index;
        if (at >= std::min(list->ids->count, CB_TOPIC_LIST_MAX)) return 0;
        // Messages without a stored page are skipped. In mode 1, from position 0 of 3 with the
        // second message gone, position and id_index both become 2. The check also makes the
        // message found the current one in the store.
        if (!cbmm_message_page_count(list->ids->ids[at], list->codes->ids[p])) continue;
        list->position = p;
        if (list->mode == 1) list->id_index = p;
        return 1;
    }
    // Nothing further was found, and the position still names the message shown before.
    return 0;
}

// ---- SIM topics ----

std::uint8_t cbmm_sim_topic_count() { return cbmm_sim_topics.count; }

std::uint16_t cbmm_sim_topic_get(std::uint8_t i) {
    if (!CB_MM_CHECK(i < cbmm_sim_topics.count)) return 0;
    return cbmm_sim_topics.ids[i];
}

std::uint8_t cbmm_sim_topic_add(std::uint16_t topic) {
    // 0 covers both a topic already held and a full list; callers cannot tell them apart from the
    // result.
    if (cbmm_sim_topic_has(topic) || cbmm_sim_topics.count >= CBMM_SIM_TOPICS_MAX) return 0;
    cbmm_sim_topics.ids[cbmm_sim_topics.count++] = topic;
    return 1;
}

void cbmm_sim_topic_remove_at(std::uint8_t i) {
    if (!CB_MM_CHECK(i < cbmm_sim_topics.count)) return;
    // The order is kept, and each topic behind `i` moves down one index. Code removing several by
    // index has to allow for this.
    for (std::uint8_t k = i; k + 1 < cbmm_sim_topics.count; ++k) cbmm_sim_topics.ids[k] = cbmm_sim_topics.ids[k + 1];
    --cbmm_sim_topics.count;
}

std::uint8_t cbmm_sim_topic_has(std::uint16_t topic) {
    return cbmm_sim_topic_find(topic) < cbmm_sim_topics.count ? 1 : 0;
}

std::uint8_t cbmm_sim_topic_find(std::uint16_t topic) {
    std::uint8_t i = 0;
    while (i < cbmm_sim_topics.count && cbmm_sim_topics.ids[i] != topic) ++i;
    // A topic that is not held gives the count, which is not a usable index; cbmm_sim_topic_has
    // relies on that.
    return i;
}

// ---- Power-on ----

void cbmm_power_on() {
    // The headers start empty and are not rebuilt from the permanent memory, so pages from before
    // the restart are no longer listed.
    std::memset(cbmm_page_headers, 0, sizeof cbmm_page_headers);
    cbmm_arrival_count = 0;
    cbmm_unread_class0 = cbmm_unread_normal = 0;
    ClearCurrent();
    std::memset(cbmm_context, 0, sizeof cbmm_context);
    // Makes the first use of the store delete those older records, which frees their places for
    // new pages.
    cbmm_swept = false;
    cbmm_sim_topics = SimTopics{};
    cb_detail::topic_counter_forget();
}
