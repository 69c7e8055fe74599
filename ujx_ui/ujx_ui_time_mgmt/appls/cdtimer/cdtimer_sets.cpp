// The interval sets: their records in group 24, the runs of a set, and the
// dialogs and menus that manage them.
#include "cdtimer_sets.h"

#include <cstring>

#include "pmm.h"
#include "text.h"

namespace {

using A = int_cdtimerApplication;

const CdtimerStorePorts* P() { return cdtimer_store_ports(); }

void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// A name of at most `units` - 1 characters from stored bytes (zero-terminated
// or cut at the record's end).
void GetName(ucs2_char* out, unsigned units, const std::uint8_t* p, std::uint32_t bytes) {
    unsigned i = 0;
    for (; i + 1 < units && 2 * i + 1 < bytes; ++i) {
        const ucs2_char c = Get16(p + 2 * i);
        if (c == 0) break;
        out[i] = c;
    }
    out[i] = 0;
}

// Reads a whole record of at most `max` bytes; its length in *n.
bool ReadRecord(std::uint16_t record, std::uint8_t* buffer, std::uint32_t max, std::uint32_t* n) {
    std::uint32_t size = 0;
    if (P()->size(CDTIMER_PMM_GROUP, record, &size) != PMM_OK) return false;
    if (size > max) size = max;
    if (P()->read(CDTIMER_PMM_GROUP, record, 0, static_cast<std::int32_t>(size), buffer) != PMM_OK) return false;
    *n = size;
    return true;
}

// A free index for a new record: the lowest from 2 (records 0 and 1 are
// the setting and the set slots) that the group's walk does not give. A
// group without any record yet walks as empty. CDT_NO_RECORD when the walk
// fails or the group is full.
std::uint16_t FreeIndex() {
    bool used[CDT_GROUP_RECORDS] = {};
    std::uint16_t cursor = PMM_CURSOR_NONE;
    for (unsigned guard = 0; guard <= CDT_GROUP_RECORDS; ++guard) {
        const std::uint8_t r = P()->next(CDTIMER_PMM_GROUP, &cursor);
        if (r == PMM_INDEX_RANGE) {
            for (std::uint16_t i = 2; i < CDT_GROUP_RECORDS; ++i)
                if (!used[i]) return i;
            return CDT_NO_RECORD;
        }
        if (r != PMM_OK) return CDT_NO_RECORD;
        if (cursor < CDT_GROUP_RECORDS) used[cursor] = true;
    }
    return CDT_NO_RECORD;
}

bool WriteRecord(std::uint16_t* record, std::uint8_t* bytes, std::uint32_t n) {
    std::uint16_t at = *record;
    if (at == CDT_NO_RECORD) at = FreeIndex();
    if (at == CDT_NO_RECORD) return false;
    if (P()->write(CDTIMER_PMM_GROUP, at, bytes, static_cast<std::int32_t>(n), nullptr) != PMM_OK) return false;
    *record = at;
    return true;
}

}  // namespace

// ---- Storage ----

void cdt_load_slots(std::uint16_t slots[CDT_MAX_SETS]) {
    std::uint8_t b[CDT_SLOTS_RECORD_BYTES];
    const bool ok = P()->read(CDTIMER_PMM_GROUP, CDT_REC_SLOTS, 0, CDT_SLOTS_RECORD_BYTES, b) == PMM_OK;
    for (unsigned i = 0; i < CDT_MAX_SETS; ++i) slots[i] = ok ? Get16(b + 2 * i) : CDT_NO_RECORD;
    // Used slots come first: a free one ends the list.
    bool free_seen = false;
    for (unsigned i = 0; i < CDT_MAX_SETS; ++i) {
        if (slots[i] == CDT_NO_RECORD) free_seen = true;
        else if (free_seen) slots[i] = CDT_NO_RECORD;
    }
}

bool cdt_write_slots(const std::uint16_t slots[CDT_MAX_SETS]) {
    std::uint8_t b[CDT_SLOTS_RECORD_BYTES];
    for (unsigned i = 0; i < CDT_MAX_SETS; ++i) Put16(b + 2 * i, slots[i]);
    return P()->write(CDTIMER_PMM_GROUP, CDT_REC_SLOTS, b, CDT_SLOTS_RECORD_BYTES, nullptr) == PMM_OK;
}

std::uint32_t cdt_set_bytes(const CdtSetImage* image, std::uint8_t out[CDT_SET_RECORD_BYTES + 2]) {
    for (unsigned i = 0; i < CDT_MAX_TIMERS; ++i) Put16(out + 2 * i, image->timers[i]);
    std::uint32_t n = 2 * CDT_MAX_TIMERS;
    for (unsigned i = 0; i + 1 < CDT_NAME_UNITS && image->name[i]; ++i, n += 2) Put16(out + n, image->name[i]);
    Put16(out + n, 0);
    return n + 2;
}

std::uint32_t cdt_timer_bytes(const CdtTimerImage* image, std::uint8_t out[CDT_TIMER_RECORD_BYTES + 2]) {
    for (unsigned i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(image->seconds >> (8 * i));
    std::uint32_t n = 4;
    for (unsigned i = 0; i < CDT_TIMER_NAME_UNITS - 1 && image->name[i]; ++i, n += 2) Put16(out + n, image->name[i]);
    Put16(out + n, 0);
    return n + 2;
}

bool cdt_read_set(std::uint16_t record, CdtSetImage* image) {
    std::memset(image, 0, sizeof *image);
    for (auto& t : image->timers) t = CDT_NO_RECORD;
    std::uint8_t b[CDT_SET_RECORD_BYTES + 2] = {};
    std::uint32_t n = 0;
    if (record == CDT_NO_RECORD || !ReadRecord(record, b, sizeof b, &n) || n < 2 * CDT_MAX_TIMERS) return false;
    for (unsigned i = 0; i < CDT_MAX_TIMERS; ++i) image->timers[i] = Get16(b + 2 * i);
    // Filled positions come first.
    bool free_seen = false;
    for (auto& t : image->timers) {
        if (t == CDT_NO_RECORD) free_seen = true;
        else if (free_seen) t = CDT_NO_RECORD;
    }
    GetName(image->name, CDT_NAME_UNITS, b + 2 * CDT_MAX_TIMERS, n - 2 * CDT_MAX_TIMERS);
    return true;
}

bool cdt_read_timer(std::uint16_t record, CdtTimerImage* image) {
    std::memset(image, 0, sizeof *image);
    std::uint8_t b[CDT_TIMER_RECORD_BYTES + 2] = {};
    std::uint32_t n = 0;
    if (record == CDT_NO_RECORD || !ReadRecord(record, b, sizeof b, &n) || n < 4) return false;
    image->seconds = static_cast<std::uint32_t>(b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t{b[3]} << 24);
    if (image->seconds > CDT_MAX_SECONDS) image->seconds = CDT_MAX_SECONDS;
    GetName(image->name, CDT_TIMER_NAME_UNITS, b + 4, n - 4);
    return true;
}

bool cdt_write_set(std::uint16_t* record, const CdtSetImage* image) {
    std::uint8_t b[CDT_SET_RECORD_BYTES + 2];
    return WriteRecord(record, b, cdt_set_bytes(image, b));
}

bool cdt_write_timer(std::uint16_t* record, const CdtTimerImage* image) {
    std::uint8_t b[CDT_TIMER_RECORD_BYTES + 2];
    return WriteRecord(record, b, cdt_timer_bytes(image, b));
}

std::uint8_t cdt_timer_count(const CdtSetImage* image) {
    std::uint8_t n = 0;
    while (n < CDT_MAX_TIMERS && image->timers[n] != CDT_NO_RECORD) ++n;
    return n;
}

// ---- Runs ----

namespace {

bool LoadSet(A* a) {
    if (!a->set_image) a->set_image = SM_AllocZeroed<CdtSetImage>();
    if (!a->set_image) return false;
    const bool ok = cdt_read_set(a->set_record, a->set_image);
    a->timer_count = cdt_timer_count(a->set_image);
    a->current_timer = 1;
    return ok;
}

// The timer at the current number into the timer image and the countdown.
bool LoadTimer(A* a) {
    if (!a->set_image || a->current_timer < 1 || a->current_timer > a->timer_count) return false;
    if (!a->timer_image) a->timer_image = SM_AllocZeroed<CdtTimerImage>();
    if (!a->timer_image) return false;
    a->timer_record = a->set_image->timers[a->current_timer - 1];
    if (!cdt_read_timer(a->timer_record, a->timer_image)) return false;
    a->set_time = a->timer_image->seconds;
    return true;
}

// Starts the loaded timer as the set's running one.
void StartTimer(A* a) {
    a->running_name[0] = 0;
    ucs2_strncat(a->running_name, a->timer_image->name, CDT_TIMER_NAME_UNITS);
    a->interval = 1;
    a->sets_more = a->current_timer < a->timer_count ? 1 : 0;
    cdt_start_countdown(a, CDT_W_ALARM);
}

}  // namespace

bool cdt_sets_run(A* a, std::uint8_t first) {
    if (!LoadSet(a) || first < 1 || first > a->timer_count) return false;
    a->current_timer = first;
    if (!LoadTimer(a) || a->set_time == 0) return false;
    StartTimer(a);
    return true;
}

void cdt_sets_next_timer(A* a) {
    if (!a->set_image || a->current_timer >= a->timer_count) {
        a->interval = 0;
        a->sets_more = 0;
        return cdt_rest(a);
    }
    ++a->current_timer;
    if (!LoadTimer(a) || a->set_time == 0) {
        a->interval = 0;
        a->sets_more = 0;
        cdt_note(a, &NOTE_WARNING, TEXT_ID(CDT_TXT_ERROR));
        return cdt_rest(a);
    }
    StartTimer(a);
}

// ---- Dialogs (the list of sets, names, timers, the set list panel) ----

void cdt_sets_open(A* a) {
    a->interval = 1;
    a->list_mode = 0;
    a->slot = 0;
    cdt_rest(a);
}

void cdt_sets_start_list(A* a) { cdt_rest(a); }
const ucs2_char* cdt_sets_editor_title(A*) { return TEXT_ID(CDT_TXT_EDITOR_TITLE); }
void cdt_sets_time_entered(A* a) { cdt_rest(a); }
bool cdt_sets_confirm(A*) { return false; }
void cdt_sets_note_ended(A*, OocWord, OocWord) {}
void cdt_sets_panel_notified(A*, std::uint16_t, OocWord, OocWord) {}
void cdt_sets_menu_selection(A*, std::uint16_t, std::uint8_t) {}
void cdt_sets_item_event(A* a, std::uint16_t, std::uint8_t message) {
    if (message == 8) cdt_rest(a);
}
void cdt_sets_fill(A*, std::uint8_t) {}
void cdt_sets_free(A*) {}
void cdt_sets_options(A*, std::uint16_t, OocWord, OocWord, OocWord) {}
void cdt_sets_text_editor(A*, std::uint16_t, OocWord, OocWord, OocWord) {}
