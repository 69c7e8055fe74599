/*
 * Keeps SI and SL messages as byte records in two groups of the permanent memory (pmm) and
 * converts them to and from structs whose strings are phone blocks. The SIs form a linked list: a
 * head record names the first, and each SI record starts with the index of the next. The SLs have
 * no links and are walked in record order. Changes that touch several records run in a PmmBatch,
 * so that links and records are stored together. Blocks given to a pmm write belong to pmm
 * afterwards, while structs handed to a caller are released with the matching Free function.
 */
#include "inbox_lib.h"

#include <cstring>

#include <vector>

#include "SimTrace.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_defrec.h"
#include "wapsett_records.h"

namespace {

// Offset of two neighbouring settings bytes: 5 holds the service messages switch, 6 the automatic
// SL switch.
constexpr std::int32_t kServiceMessagesByte = 5;

void FreeText(ucs2_char* s) {
    if (s) os_block_dealloc(s);
}

}  // namespace

// ---- Records ----

InboxSi* InboxSi_New() {
    // Zeroing makes every string null, so InboxSi_Free works on a record that is only partly
    // filled. The next index needs its own value, since 0 is not the end mark.
    auto* si = static_cast<InboxSi*>(os_block_alloc(sizeof(InboxSi)));
    if (!si) return nullptr;
    std::memset(si, 0, sizeof *si);
    si->next = INBOX_SI_END;
    return si;
}

InboxSl* InboxSl_New() {
    auto* sl = static_cast<InboxSl*>(os_block_alloc(sizeof(InboxSl)));
    if (!sl) return nullptr;
    std::memset(sl, 0, sizeof *sl);
    return sl;
}

void InboxSi_Free(InboxSi* si) {
    if (!si) return;
    FreeText(si->href);
    FreeText(si->siId);
    FreeText(si->text);
    if (si->scratch) os_block_dealloc(si->scratch);
    os_block_dealloc(si);
}

void InboxSl_Free(InboxSl* sl) {
    if (!sl) return;
    FreeText(sl->url);
    os_block_dealloc(sl);
}

void InboxList_Free(InboxListItem* items) {
    if (!items) return;
    // The array has no count: the first item with a null text ends it, so whoever builds one must
    // leave such an item after the last.
    for (InboxListItem* i = items; i->text; ++i) FreeText(i->text);
    os_block_dealloc(items);
}

// ---- Dates ----

std::uint8_t InboxDate_Compare(const InboxDate* a, const InboxDate* b) {
    // Fields run from year to second, so the first difference decides: 0 when a is earlier, 1 when
    // later, 2 when equal. For 2 January 2010 against 1 January 2010, year and month tie and 2 > 1
    // gives 1.
    const std::uint32_t left[] = {a->year, a->month, a->day, a->hour, a->minute, a->second};
    const std::uint32_t right[] = {b->year, b->month, b->day, b->hour, b->minute, b->second};
    for (int i = 0; i < 6; ++i) {
        if (left[i] < right[i]) return 0;
        if (left[i] > right[i]) return 1;
    }
    return 2;
}

bool InboxDate_IsValid(const InboxDate* date) {
    static constexpr std::uint8_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes kDays, where 0 or 13 would read outside the table.
    // Years have no lower limit, so year 0 passes.
    if (!date || date->year > 2050 || date->month < 1 || date->month > 12) return false;
    const std::uint16_t y = date->year;
    // 2000 is a leap year through the 400 rule, 1900 is not, 2012 is through the 4 rule.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    const std::uint8_t days = date->month == 2 && leap ? 29 : kDays[date->month - 1];
    return date->day >= 1 && date->day <= days && date->hour <= 23 && date->minute <= 59 && date->second <= 59;
}

// ---- Strings and stored bytes ----

namespace {

// A new block with the first `max` characters of s (at least the
// terminator); null when out of memory.
ucs2_char* TextCopy(const ucs2_char* s, std::uint32_t max) {
    // A null s counts as empty and still yields a block with a terminator, so a null result means
    // just one thing: no memory.
    std::uint32_t n = 0;
    while (s && n < max && s[n]) ++n;
    auto* b = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!b) return nullptr;
    if (n) std::memcpy(b, s, n * sizeof(ucs2_char));
    b[n] = 0;
    return b;
}

std::uint32_t TextLength(const ucs2_char* s, std::uint32_t max) {
    std::uint32_t n = 0;
    while (s && n < max && s[n]) ++n;
    return n;
}

// Null and the empty string are equal here, which matches TextGet turning stored empty text into
// null.
bool TextEqual(const ucs2_char* a, const ucs2_char* b) {
    static const ucs2_char kEmpty = 0;
    if (!a) a = &kEmpty;
    if (!b) b = &kEmpty;
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// Seven bytes, the year with its high byte first: 2010 is 0x07DA, stored as 07 DA. DateGet reads
// the same layout, so the two must change together.
void DatePut(std::uint8_t* at, const InboxDate& d) {
    at[0] = d.day;
    at[1] = d.month;
    at[2] = static_cast<std::uint8_t>(d.year >> 8);
    at[3] = static_cast<std::uint8_t>(d.year);
    at[4] = d.hour;
    at[5] = d.minute;
    at[6] = d.second;
}

InboxDate DateGet(const std::uint8_t* at) {
    InboxDate d{};
    d.day = at[0];
    d.month = at[1];
    d.year = static_cast<std::uint16_t>(at[2] << 8 | at[3]);
    d.hour = at[4];
    d.minute = at[5];
    d.second = at[6];
    return d;
}

// Writes the first `n` characters of s and a terminator in host byte order.
std::uint8_t* TextPut(std::uint8_t* at, const ucs2_char* s, std::uint32_t n) {
    // s may be null when n is 0, hence the guard around memcpy.
    if (n) std::memcpy(at, s, n * sizeof(ucs2_char));
    at += n * sizeof(ucs2_char);
    at[0] = at[1] = 0;
    return at + 2;
}

// Reads a zero-terminated string at *pos within length; a new block, or null
// for the empty string. False when the terminator lies beyond the bytes or
// memory runs out.
bool TextGet(const std::uint8_t* bytes, std::uint32_t length, std::uint32_t* pos, std::uint32_t max,
             ucs2_char** out) {
    *out = nullptr;
    std::uint32_t n = 0;
    for (;;) {
        const std::uint32_t at = *pos + 2 * n;
        // Both bytes of a character must lie within the record before they are read; this also
        // ends the search in bytes that hold no terminator.
        if (at + 2 > length) return false;
        if (bytes[at] == 0 && bytes[at + 1] == 0) break;
        ++n;
    }
    // The position moves past the whole string even if the copy is cut to max, so the next string
    // is still found. With "ab" at 20, n is 2 and the position becomes 20 + 2 * 3 = 26.
    const std::uint32_t start = *pos;
    *pos += 2 * (n + 1);
    if (n == 0) return true;
    const std::uint32_t kept = n < max ? n : max;
    auto* b = static_cast<ucs2_char*>(os_block_alloc((kept + 1) * sizeof(ucs2_char)));
    if (!b) return false;
    // Copied as bytes, since the text may start at an odd address inside the record.
    std::memcpy(b, bytes + start, kept * sizeof(ucs2_char));
    b[kept] = 0;
    *out = b;
    return true;
}

// The stored bytes of an SI with the given next: a phone block (pmm takes
// it) and its length.
std::uint8_t* SiEncode(const InboxSi* si, std::uint16_t next, std::int32_t* length) {
    // Text beyond the limits is cut here, and the lengths are measured once so that the size and
    // the writes agree.
    const std::uint32_t nh = TextLength(si->href, INBOX_HREF_MAX);
    const std::uint32_t nt = TextLength(si->text, INBOX_SI_TEXT_MAX);
    const std::uint32_t ni = TextLength(si->siId, INBOX_SI_ID_MAX);
    // The fixed part has to cover the 20 leading bytes and the three terminators of two bytes
    // each; the lengths count characters only.
    const std::uint32_t size = INBOX_SI_RECORD_FIXED + 2 * (nh + nt + ni);
    auto* b = static_cast<std::uint8_t*>(os_block_alloc(size));
    if (!b) return nullptr;
    // Each date has eight bytes of room but DatePut fills seven, so bytes 10 and 18 keep the zero
    // set here.
    std::memset(b, 0, size);
    // The link is taken from the parameter and si->next is ignored, so a caller's outdated copy
    // cannot change the list.
    b[0] = static_cast<std::uint8_t>(next >> 8);
    b[1] = static_cast<std::uint8_t>(next);
    b[2] = si->isNew;
    DatePut(b + 3, si->created);
    DatePut(b + 11, si->expires);
    b[19] = si->action;
    // Link, text, id: InboxSi_Decode reads the strings back in this order, and nothing in the
    // record marks which is which.
    std::uint8_t* at = TextPut(b + 20, si->href, nh);
    at = TextPut(at, si->text, nt);
    TextPut(at, si->siId, ni);
    *length = static_cast<std::int32_t>(size);
    return b;
}

std::uint8_t* SlEncode(const InboxSl* sl, std::int32_t* length) {
    const std::uint32_t n = TextLength(sl->url, INBOX_SL_URL_MAX);
    const std::uint32_t size = INBOX_SL_RECORD_FIXED + 2 * n;
    auto* b = static_cast<std::uint8_t*>(os_block_alloc(size));
    if (!b) return nullptr;
    std::memset(b, 0, size);
    // Layout: action at 0, new flag at 1, date from 2, link from 10. InboxSl_NewFlagSet writes
    // byte 1 directly and depends on it.
    b[0] = sl->action;
    b[1] = sl->isNew;
    DatePut(b + 2, sl->date);
    TextPut(b + 10, sl->url, n);
    *length = static_cast<std::int32_t>(size);
    return b;
}

std::uint8_t FromPmm(std::uint8_t status) {
    if (status == PMM_OK) return INBOX_OK;
    // A missing record and an index out of range both become INBOX_END, which the purge and the
    // replacement take as the end of the list rather than a failure.
    if (status == PMM_MISSING || status == PMM_INDEX_RANGE) return INBOX_END;
    if (status == PMM_NO_SPACE) return INBOX_NO_SPACE;
    return INBOX_PMM_ERROR;
}

// The whole stored record; INBOX_END when missing.
std::uint8_t RecordLoad(std::uint8_t group, std::uint16_t index, std::vector<std::uint8_t>* bytes) {
    std::uint32_t size = 0;
    std::uint8_t st = pmm_record_size_get(group, index, &size);
    if (st != PMM_OK) return FromPmm(st);
    bytes->resize(size);
    st = pmm_record_read(group, index, 0, static_cast<std::int32_t>(size), bytes->data());
    return FromPmm(st);
}

std::uint8_t RecordStore(std::uint8_t group, std::uint16_t index, const std::vector<std::uint8_t>& bytes) {
    // pmm needs a phone block of its own, so the vector is copied. An empty record still asks for
    // one byte.
    auto* b = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(bytes.size() ? bytes.size() : 1)));
    if (!b) return INBOX_NO_SPACE;
    if (!bytes.empty()) std::memcpy(b, bytes.data(), bytes.size());
    return FromPmm(pmm_record_write(group, index, b, static_cast<std::int32_t>(bytes.size())));
}

// Ends a batch: true when its changes are stored. A batch that could not
// begin (another task's batch was open) stored each change as it was made.
bool BatchStored(PmmBatch& batch) {
    if (batch.status() != PMM_OK) return true;
    return batch.end() == PMM_OK;
}

// Every walk of the stored list ends within this many steps, also over a
// damaged list that loops.
constexpr int kWalkMax = 4 * INBOX_SI_MAX + 4;

}  // namespace

bool InboxSi_Decode(const std::uint8_t* bytes, std::uint32_t length, InboxSi* si) {
    if (!si) return false;
    // The struct is overwritten without freeing, so strings it already held would be lost: pass a
    // new or emptied one.
    std::memset(si, 0, sizeof *si);
    si->next = INBOX_SI_END;
    if (!bytes || length < INBOX_SI_RECORD_FIXED) return false;
    si->next = static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
    si->isNew = bytes[2];
    si->created = DateGet(bytes + 3);
    si->expires = DateGet(bytes + 11);
    si->action = bytes[19];
    std::uint32_t pos = 20;
    if (TextGet(bytes, length, &pos, INBOX_HREF_MAX, &si->href) &&
        TextGet(bytes, length, &pos, INBOX_SI_TEXT_MAX, &si->text) &&
        TextGet(bytes, length, &pos, INBOX_SI_ID_MAX, &si->siId))
        return true;
    // The reading stops at the first string that fails; the later ones are still null from the
    // memset, so all three can be freed alike.
    FreeText(si->href);
    FreeText(si->text);
    FreeText(si->siId);
    si->href = si->text = si->siId = nullptr;
    return false;
}

bool InboxSl_Decode(const std::uint8_t* bytes, std::uint32_t length, InboxSl* sl) {
    if (!sl) return false;
    std::memset(sl, 0, sizeof *sl);
    if (!bytes || length < INBOX_SL_RECORD_FIXED) return false;
    sl->action = bytes[0];
    sl->isNew = bytes[1];
    sl->date = DateGet(bytes + 2);
    std::uint32_t pos = 10;
    // TextGet nulls its output first, so a failure leaves no link to free.
    return TextGet(bytes, length, &pos, INBOX_SL_URL_MAX, &sl->url);
}

// ---- SI list ----

std::uint16_t InboxSi_Count() {
    std::uint16_t count = 0;
    if (pmm_group_record_count_get(INBOX_SI_GROUP, &count) != PMM_OK || count == 0) return 0;
    // The head is no SI.
    std::uint32_t size = 0;
    // Counts records, not links: 4 records with the head present give 3 SIs, including one that no
    // link reaches.
    return pmm_record_size_get(INBOX_SI_GROUP, INBOX_SI_HEAD_RECORD, &size) == PMM_OK ? count - 1 : count;
}

std::uint8_t InboxSi_HeadGet(std::uint16_t* index) {
    std::uint16_t head = INBOX_SI_END;
    if (index) *index = INBOX_SI_END;
    // The head is a plain 16-bit value in host byte order, unlike the next index of an SI, which
    // has its high byte first. A failed read, also of a missing head, is an error and not an empty
    // list; Inbox_StoreCheck relies on that difference.
    const std::uint8_t st = pmm_record_read(INBOX_SI_GROUP, INBOX_SI_HEAD_RECORD, 0, 2, &head);
    if (st != PMM_OK) return INBOX_PMM_ERROR;
    if (index) *index = head;
    return head == INBOX_SI_END ? INBOX_END : INBOX_OK;
}

std::uint8_t InboxSi_HeadSet(std::uint16_t index) {
    auto* b = static_cast<std::uint16_t*>(os_block_alloc(2));
    if (!b) return INBOX_NO_SPACE;
    *b = index;
    return pmm_record_write(INBOX_SI_GROUP, INBOX_SI_HEAD_RECORD, b, 2) == PMM_OK ? INBOX_OK : INBOX_PMM_ERROR;
}

std::uint8_t InboxSi_NextGet(std::uint16_t index, std::uint16_t* next) {
    if (next) *next = INBOX_SI_END;
    // Asking for the successor of the head record or the end mark gives INBOX_END. The last SI of
    // the list instead answers INBOX_OK with *next set to INBOX_SI_END.
    if (index == INBOX_SI_HEAD_RECORD || index == INBOX_SI_END) return INBOX_END;
    std::uint8_t b[2];
    const std::uint8_t st = pmm_record_read(INBOX_SI_GROUP, index, 0, 2, b);
    if (st != PMM_OK) return FromPmm(st);
    if (next) *next = static_cast<std::uint16_t>(b[0] << 8 | b[1]);
    return INBOX_OK;
}

std::uint8_t InboxSi_NextSet(std::uint16_t index, std::uint16_t next) {
    if (index == INBOX_SI_HEAD_RECORD || index == INBOX_SI_END) return INBOX_END;
    std::vector<std::uint8_t> bytes;
    // The whole record is loaded and stored again with two bytes changed, which keeps its flags,
    // dates and strings as they were.
    const std::uint8_t st = RecordLoad(INBOX_SI_GROUP, index, &bytes);
    if (st != INBOX_OK) return st;
    if (bytes.size() < INBOX_SI_RECORD_FIXED) return INBOX_PMM_ERROR;
    bytes[0] = static_cast<std::uint8_t>(next >> 8);
    bytes[1] = static_cast<std::uint8_t>(next);
    return RecordStore(INBOX_SI_GROUP, index, bytes) == INBOX_OK ? INBOX_OK : INBOX_PMM_ERROR;
}

std::uint8_t InboxSi_Read(std::uint16_t index, InboxSi** si) {
    if (si) *si = nullptr;
    if (!si || index == INBOX_SI_HEAD_RECORD || index == INBOX_SI_END) return INBOX_END;
    std::vector<std::uint8_t> bytes;
    const std::uint8_t st = RecordLoad(INBOX_SI_GROUP, index, &bytes);
    if (st != INBOX_OK) return st;
    InboxSi* r = InboxSi_New();
    if (!r) return INBOX_NO_SPACE;
    // A record that cannot be decoded is reported and left in the store; the caller gets null and
    // an error.
    if (!InboxSi_Decode(bytes.data(), static_cast<std::uint32_t>(bytes.size()), r)) {
        SimTrace("INBOX: SI record %u unreadable (%u bytes)", index, static_cast<unsigned>(bytes.size()));
        InboxSi_Free(r);
        return INBOX_PMM_ERROR;
    }
    *si = r;
    return INBOX_OK;
}

std::uint8_t InboxSi_Rewrite(std::uint16_t index, const InboxSi* si) {
    if (!si || index == INBOX_SI_HEAD_RECORD || index == INBOX_SI_END) return INBOX_END;
    std::uint16_t next = INBOX_SI_END;
    // The stored link is kept, whatever si->next says: the list may have changed since the caller
    // read the SI.
    const std::uint8_t st = InboxSi_NextGet(index, &next);
    if (st != INBOX_OK) return st;
    std::int32_t length = 0;
    std::uint8_t* b = SiEncode(si, next, &length);
    if (!b) return INBOX_NO_SPACE;
    return pmm_record_write(INBOX_SI_GROUP, index, b, length) == PMM_OK ? INBOX_OK : INBOX_PMM_ERROR;
}

std::uint8_t InboxSi_Append(const InboxSi* si, std::uint16_t* index) {
    if (index) *index = INBOX_SI_END;
    if (!si) return INBOX_PMM_ERROR;
    if (InboxSi_Count() >= INBOX_SI_MAX) return INBOX_NO_SPACE;
    // The last SI of the list before the new one joins.
    std::uint16_t last = INBOX_SI_END;
    std::uint16_t at = INBOX_SI_END;
    std::uint8_t st = InboxSi_HeadGet(&at);
    if (st == INBOX_PMM_ERROR) return st;
    // With head 1 and the list 1, 3, last becomes 1 and then 3, and the walk ends on the end mark.
    // A list that loops runs past kWalkMax and is refused, as it has no last SI to link from.
    for (int steps = 0; at != INBOX_SI_END; ++steps) {
        if (steps > kWalkMax) return INBOX_PMM_ERROR;
        last = at;
        if (InboxSi_NextGet(at, &at) != INBOX_OK) return INBOX_PMM_ERROR;
    }
    std::int32_t length = 0;
    std::uint8_t* b = SiEncode(si, INBOX_SI_END, &length);
    if (!b) return INBOX_NO_SPACE;
    // Opened after the walk and the encoding, so the batch holds just the new record and the link
    // to it.
    PmmBatch batch;
    std::uint16_t created = INBOX_SI_END;
    st = pmm_record_create(INBOX_SI_GROUP, b, length, &created);
    if (st != PMM_OK) return st == PMM_NO_SPACE || st == PMM_INDEX_RANGE ? INBOX_NO_SPACE : INBOX_PMM_ERROR;
    // An empty list gets its first SI through the head, any other through the last SI's next
    // index.
    st = last == INBOX_SI_END ? InboxSi_HeadSet(created) : InboxSi_NextSet(last, created);
    if (st != INBOX_OK) {
        // Without a batch of its own the record is already stored; left there unlinked, it would
        // be out of reach but still counted against INBOX_SI_MAX.
        pmm_record_delete(INBOX_SI_GROUP, created);
        return INBOX_PMM_ERROR;
    }
    if (!BatchStored(batch)) return INBOX_PMM_ERROR;
    if (index) *index = created;
    return INBOX_OK;
}

std::uint8_t InboxSi_Delete(std::uint16_t index) {
    if (index == INBOX_SI_HEAD_RECORD || index == INBOX_SI_END) return INBOX_END;
    std::uint16_t next = INBOX_SI_END;
    // The successor is read first, because the link that led to this SI must take it over before
    // the record goes.
    std::uint8_t st = InboxSi_NextGet(index, &next);
    if (st != INBOX_OK) return st;
    PmmBatch batch;
    std::uint16_t at = INBOX_SI_END;
    st = InboxSi_HeadGet(&at);
    if (st == INBOX_PMM_ERROR) return st;
    if (at == index) {
        st = InboxSi_HeadSet(next);
    } else {
        st = INBOX_OK;
        // Looks for the SI that points here: deleting 3 from 1, 3, 5 sets the next index of 1 to
        // 5.
        for (int steps = 0; at != INBOX_SI_END && steps <= kWalkMax; ++steps) {
            std::uint16_t after = INBOX_SI_END;
            if (InboxSi_NextGet(at, &after) != INBOX_OK) break;
            if (after == index) {
                st = InboxSi_NextSet(at, next);
                break;
            }
            at = after;
        }
    }
    if (st != INBOX_OK) return INBOX_PMM_ERROR;
    // Reached also when no link led to the SI, so an unlinked record can still be deleted by its
    // index.
    st = pmm_record_delete(INBOX_SI_GROUP, index);
    if (st != PMM_OK) return FromPmm(st) == INBOX_END ? INBOX_END : INBOX_PMM_ERROR;
    return BatchStored(batch) ? INBOX_OK : INBOX_PMM_ERROR;
}

std::uint8_t InboxSi_PurgeExpired(const InboxDate* now) {
    if (!now) return INBOX_OK;
    std::uint16_t at = INBOX_SI_END;
    if (InboxSi_HeadGet(&at) == INBOX_PMM_ERROR) return INBOX_PMM_ERROR;
    for (int steps = 0; at != INBOX_SI_END && steps <= kWalkMax; ++steps) {
        InboxSi* si = nullptr;
        const std::uint8_t st = InboxSi_Read(at, &si);
        // A missing record ends the purge normally; one that cannot be read ends it with its
        // error, and those behind it stay.
        if (st != INBOX_OK) return st == INBOX_END ? INBOX_OK : st;
        // Saved before the deletion, which removes the record that holds it.
        const std::uint16_t next = si->next;
        // Expiry year 0 means the SI does not expire. Compare gives 0 only for an earlier date, so
        // an SI that expires exactly now is kept.
        if (si->expires.year != 0 && InboxDate_Compare(&si->expires, now) == 0) {
            if (InboxSi_Delete(at) != INBOX_OK) {
                InboxSi_Free(si);
                return INBOX_PMM_ERROR;
            }
        }
        InboxSi_Free(si);
        at = next;
    }
    return INBOX_OK;
}

std::uint8_t InboxSi_ReplaceById(InboxSi* si) {
    // An SI without an id has nothing to match and replaces nothing.
    if (!si || !si->siId || !si->siId[0]) return INBOX_OK;
    std::uint16_t at = INBOX_SI_END;
    if (InboxSi_HeadGet(&at) == INBOX_PMM_ERROR) return INBOX_PMM_ERROR;
    for (int steps = 0; at != INBOX_SI_END && steps <= kWalkMax; ++steps) {
        InboxSi* stored = nullptr;
        const std::uint8_t st = InboxSi_Read(at, &stored);
        if (st != INBOX_OK) return st == INBOX_END ? INBOX_OK : st;
        const std::uint16_t next = stored->next;
        bool done = false;
        if (TextEqual(stored->siId, si->siId)) {
            // A delete SI removes each stored SI with its id, so the walk goes on after a match.
            // For other actions the first match that has a date settles it.
            if (si->action == INBOX_SI_DELETE) {
                if (InboxSi_Delete(at) != INBOX_OK) done = true;
            } else if (stored->created.year != 0) {
                // A stored SI gives way only to a strictly later one. With equal dates, or a new
                // SI whose year is 0, the new one is marked INBOX_SI_DISCARDED, so the caller must
                // look at its action before storing it.
                if (InboxDate_Compare(&si->created, &stored->created) == 1) {
                    InboxSi_Delete(at);
                } else {
                    si->action = INBOX_SI_DISCARDED;
                }
                done = true;
            }
        }
        InboxSi_Free(stored);
        if (done) break;
        at = next;
    }
    return INBOX_OK;
}

std::uint8_t InboxSi_SummaryMake(const InboxSi* si, std::uint16_t index, InboxListItem* item) {
    if (!si || !item) return INBOX_END;
    std::memset(item, 0, sizeof *item);
    item->index = index;
    item->isNew = si->isNew;
    item->openable = si->href && si->href[0] ? 1 : 0;
    item->action = si->action;
    item->isSl = 0;
    item->date = si->created;
    const ucs2_char* title = si->text;
    if (!title || !title[0]) {
        title = si->href;
        // From just after the first "//" of the link, when it has one.
        for (const ucs2_char* p = si->href; p && p[0]; ++p) {
            if (p[0] == '/' && p[1] == '/') {
                title = p + 2;
                break;
            }
        }
    }
    // No length limit. An SI with neither text nor link gets an empty string rather than null,
    // since a null text would end the list in InboxList_Free.
    item->text = TextCopy(title, 0xFFFFFFFFu);
    return item->text ? INBOX_OK : INBOX_NO_SPACE;
}

// ---- SL store ----

namespace {

// Calls f(index, sl) for each readable SL in record order until f answers
// false; each record is freed after f.
template <class F>
void SlEach(F f) {
    std::uint16_t cursor = PMM_CURSOR_NONE;
    // An unreadable record is skipped but uses up a step. The callers here note an index during
    // the walk and delete after it, so the cursor does not lose its record.
    for (int steps = 0; steps <= kWalkMax; ++steps) {
        if (pmm_record_next(INBOX_SL_GROUP, &cursor) != PMM_OK || cursor == PMM_CURSOR_NONE) return;
        InboxSl* sl = nullptr;
        if (InboxSl_Read(cursor, &sl) != INBOX_OK) continue;
        const bool more = f(cursor, sl);
        InboxSl_Free(sl);
        if (!more) return;
    }
}

}  // namespace

std::uint16_t InboxSl_Count() {
    // Includes records that cannot be read, which the counts and lists built on SlEach leave out.
    std::uint16_t count = 0;
    return pmm_group_record_count_get(INBOX_SL_GROUP, &count) == PMM_OK ? count : 0;
}

std::uint16_t InboxSl_CountByAction(std::uint8_t action) {
    std::uint16_t n = 0;
    SlEach([&](std::uint16_t, const InboxSl* sl) {
        if (sl->action == action) ++n;
        return true;
    });
    return n;
}

std::uint16_t InboxSl_IndexList(std::uint8_t cache, std::uint16_t* indexes, std::uint16_t capacity) {
    std::uint16_t n = 0;
    SlEach([&](std::uint16_t index, const InboxSl* sl) {
        const bool isCache = sl->action == INBOX_SL_CACHE;
        const bool isExecute = sl->action == INBOX_SL_EXECUTE_LOW || sl->action == INBOX_SL_EXECUTE_HIGH;
        // A cache value other than 0 lists the cache SLs, 0 the two execute actions; an SL with
        // another action is in neither list.
        if (cache ? isCache : isExecute) {
            // A full or null array stops the walk, so the result is the number of entries written
            // and may be below the number of matches.
            if (n >= capacity || !indexes) return false;
            indexes[n++] = index;
        }
        return true;
    });
    return n;
}

std::uint8_t InboxSl_Read(std::uint16_t index, InboxSl** sl) {
    if (sl) *sl = nullptr;
    if (!sl) return INBOX_END;
    std::vector<std::uint8_t> bytes;
    // The SL group has no head record, so index 0 is an ordinary SL here.
    const std::uint8_t st = RecordLoad(INBOX_SL_GROUP, index, &bytes);
    if (st != INBOX_OK) return st;
    InboxSl* r = InboxSl_New();
    if (!r) return INBOX_NO_SPACE;
    if (!InboxSl_Decode(bytes.data(), static_cast<std::uint32_t>(bytes.size()), r)) {
        SimTrace("INBOX: SL record %u unreadable (%u bytes)", index, static_cast<unsigned>(bytes.size()));
        InboxSl_Free(r);
        return INBOX_PMM_ERROR;
    }
    *sl = r;
    return INBOX_OK;
}

std::uint8_t InboxSl_Delete(std::uint16_t index) {
    const std::uint8_t st = FromPmm(pmm_record_delete(INBOX_SL_GROUP, index));
    return st == INBOX_OK || st == INBOX_END ? st : INBOX_PMM_ERROR;
}

std::uint8_t InboxSl_NewFlagSet(std::uint16_t index, std::uint8_t value) {
    std::vector<std::uint8_t> bytes;
    const std::uint8_t st = RecordLoad(INBOX_SL_GROUP, index, &bytes);
    if (st != INBOX_OK) return st;
    if (bytes.size() < INBOX_SL_RECORD_FIXED) return INBOX_PMM_ERROR;
    // Only the flag byte changes, without decoding, so the link and date are written back
    // untouched.
    bytes[1] = value;
    return RecordStore(INBOX_SL_GROUP, index, bytes) == INBOX_OK ? INBOX_OK : INBOX_PMM_ERROR;
}

std::uint8_t InboxSl_DeleteByUrl(std::uint8_t action, const ucs2_char* url) {
    std::uint16_t found = INBOX_SI_END;
    SlEach([&](std::uint16_t index, const InboxSl* sl) {
        // The first match in record order is taken. INBOX_SI_END also serves the SL functions as
        // the mark for "no record".
        if (sl->action != action || !TextEqual(sl->url, url)) return true;
        found = index;
        return false;
    });
    return found == INBOX_SI_END ? INBOX_END : InboxSl_Delete(found);
}

std::uint8_t InboxSl_OldestByAction(std::uint8_t action, InboxSl** sl, std::uint16_t* index) {
    if (sl) *sl = nullptr;
    if (index) *index = INBOX_SI_END;
    std::uint16_t found = INBOX_SI_END;
    InboxDate oldest{};
    SlEach([&](std::uint16_t at, const InboxSl* s) {
        // Only a strictly earlier date takes over, so of equal dates the first in record order
        // wins. A date with year 0 counts as the oldest.
        if (s->action == action && (found == INBOX_SI_END || InboxDate_Compare(&s->date, &oldest) == 0)) {
            found = at;
            oldest = s->date;
        }
        return true;
    });
    if (found == INBOX_SI_END) return INBOX_END;
    if (index) *index = found;
    // Without sl the caller just wants the index, as InboxSl_Add does when it looks for a record
    // to remove.
    return sl ? InboxSl_Read(found, sl) : INBOX_OK;
}

std::uint8_t InboxSl_Add(const InboxSl* sl, std::uint16_t* index) {
    if (index) *index = INBOX_SI_END;
    if (!sl) return INBOX_SL_ADD_ERROR;
    const std::uint8_t action = sl->action;
    std::uint8_t result = INBOX_SL_ADD_STORED;
    // The same link: replace it, keep both, or refuse the new one.
    std::uint16_t replaced = INBOX_SI_END;
    SlEach([&](std::uint16_t at, const InboxSl* stored) {
        if (!TextEqual(stored->url, sl->url)) return true;
        // The same action, or high over a stored low, replaces; low against a stored high is
        // refused. A cache SL and an execute SL with the same link are both kept, so the walk
        // continues past such a pair.
        if (stored->action == action ||
            (action == INBOX_SL_EXECUTE_HIGH && stored->action == INBOX_SL_EXECUTE_LOW)) {
            replaced = at;
            return false;
        }
        if (action == INBOX_SL_EXECUTE_LOW && stored->action == INBOX_SL_EXECUTE_HIGH) {
            result = INBOX_SL_ADD_NOT_STORED;
            return false;
        }
        return true;
    });
    if (result == INBOX_SL_ADD_NOT_STORED) return result;
    // Removing old records and creating the new one belong together, so a stored batch has both.
    PmmBatch batch;
    if (replaced != INBOX_SI_END) {
        if (InboxSl_Delete(replaced) != INBOX_OK) return INBOX_SL_ADD_ERROR;
        result = INBOX_SL_ADD_REPLACED;
    }
    // A full store makes room by the new one's row of actions, in order.
    if (InboxSl_Count() >= INBOX_SL_MAX) {
        static constexpr std::uint8_t kLow[] = {INBOX_SL_CACHE, INBOX_SL_EXECUTE_LOW};
        static constexpr std::uint8_t kHigh[] = {INBOX_SL_CACHE, INBOX_SL_EXECUTE_LOW, INBOX_SL_EXECUTE_HIGH};
        static constexpr std::uint8_t kCache[] = {INBOX_SL_CACHE};
        const std::uint8_t* row = kCache;
        std::size_t rowLength = 1;
        // A new SL displaces only actions of its own rank or below: cache removes cache, low also
        // low, high any of the three.
        if (action == INBOX_SL_EXECUTE_LOW) row = kLow, rowLength = 2;
        else if (action == INBOX_SL_EXECUTE_HIGH) row = kHigh, rowLength = 3;
        std::uint16_t victim = INBOX_SI_END;
        // The first action in the row that has a record supplies its oldest one. A low SL added to
        // a store full of high ones finds none and is not stored.
        for (std::size_t i = 0; i < rowLength && victim == INBOX_SI_END; ++i)
            InboxSl_OldestByAction(row[i], nullptr, &victim);
        if (victim == INBOX_SI_END) return INBOX_SL_ADD_NOT_STORED;
        if (InboxSl_Delete(victim) != INBOX_OK) return INBOX_SL_ADD_ERROR;
    }
    std::int32_t length = 0;
    std::uint8_t* b = SlEncode(sl, &length);
    if (!b) return INBOX_SL_ADD_ERROR;
    std::uint16_t created = INBOX_SI_END;
    if (pmm_record_create(INBOX_SL_GROUP, b, length, &created) != PMM_OK) return INBOX_SL_ADD_ERROR;
    if (!BatchStored(batch)) return INBOX_SL_ADD_ERROR;
    // The index is handed out after the batch is stored, so on failure the caller keeps
    // INBOX_SI_END.
    if (index) *index = created;
    return result;
}

std::uint8_t InboxSl_SummaryMake(const InboxSl* sl, std::uint16_t index, InboxListItem* item) {
    if (!sl || !item) return INBOX_END;
    std::memset(item, 0, sizeof *item);
    item->index = index;
    item->isNew = sl->isNew;
    item->openable = 1;
    item->action = sl->action;
    item->isSl = 1;
    item->date = sl->date;
    // The full link with its scheme is the title, unlike the shortened one of an SI; null again
    // means out of memory.
    item->text = TextCopy(sl->url, 0xFFFFFFFFu);
    return item->text ? INBOX_OK : INBOX_NO_SPACE;
}

// ---- Whole store ----

std::uint8_t Inbox_StoreReset() {
    PmmBatch batch;
    if (pmm_group_clear(INBOX_SI_GROUP) != PMM_OK || pmm_group_clear(INBOX_SL_GROUP) != PMM_OK)
        return INBOX_PMM_ERROR;
    // The cleared group needs a head with the end mark, or InboxSi_HeadGet would report an error
    // instead of an empty list.
    if (InboxSi_HeadSet(INBOX_SI_END) != INBOX_OK) return INBOX_PMM_ERROR;
    return BatchStored(batch) ? INBOX_OK : INBOX_PMM_ERROR;
}

std::uint8_t Inbox_StoreCheck() {
    std::uint16_t count = 0;
    std::uint16_t head = INBOX_SI_END;
    // A new store has no records and an SI group without a readable head cannot be walked; either
    // way both groups are emptied, the SLs too. The links between SIs are not checked.
    if (pmm_group_record_count_get(INBOX_SI_GROUP, &count) == PMM_OK && count > 0 &&
        InboxSi_HeadGet(&head) != INBOX_PMM_ERROR)
        return INBOX_OK;
    SimTrace("INBOX: store reset (%u records in the SI list)", count);
    return Inbox_StoreReset();
}

// ---- Settings ----

std::uint8_t InboxSett_Read(std::uint8_t* serviceMessagesOn, std::uint8_t* autoSlOn) {
    // Starts as zero, so a read that fills in nothing reports both switches as off. The result is
    // 0 or 1, not one of the INBOX codes.
    std::uint8_t bytes[2] = {0, 0};
    const std::uint8_t result = pmm_defrec_read(&env_settings_record_set, 0, kServiceMessagesByte, 2, bytes);
    if (serviceMessagesOn) *serviceMessagesOn = bytes[0];
    if (autoSlOn) *autoSlOn = bytes[1];
    return result == PMM_OK ? 0 : 1;
}

std::uint8_t InboxSett_Write(std::uint16_t settings) {
    auto* bytes = static_cast<std::uint8_t*>(os_block_alloc(2));
    if (!bytes) return 1;
    // The low byte is the service messages switch and the high byte the automatic SL switch:
    // 0x0100 stores 0 and 1, in the order InboxSett_Read expects.
    bytes[0] = static_cast<std::uint8_t>(settings);
    bytes[1] = static_cast<std::uint8_t>(settings >> 8);
    return pmm_defrec_write(&env_settings_record_set, 0, kServiceMessagesByte, 2, bytes) == PMM_OK ? 0 : 1;
}
