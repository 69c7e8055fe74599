// The interval sets: their records in group 24, the runs of a set, and the
// dialogs and menus that manage them.
#include "cdtimer_sets.h"

#include <cstdio>
#include <cstring>

#include "cm_commgr.h"
#include "confq_deleg.h"
#include "indicators.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "panel_app.h"
#include "panel_server.h"
#include "pmm.h"
#include "text.h"
#include "wgt_phonenum.h"

namespace {

using A = int_cdtimerApplication;

// Store access in this code goes through these ports, so a record operation has to be checked
// against PMM_OK at the place where it is called.
const CdtimerStorePorts* P() { return cdtimer_store_ports(); }

// Stored numbers are two bytes with the low byte first, whatever the processor's own order: 0x0123
// is stored as 23 01. Get16 is the exact reverse, so the two must change together or existing
// records become unreadable.
void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// A name of at most `units` - 1 characters from stored bytes (zero-terminated
// or cut at the record's end).
void GetName(ucs2_char* out, unsigned units, const std::uint8_t* p, std::uint32_t bytes) {
    unsigned i = 0;
    // The test on 2 * i + 1 asks for both bytes of a character, so an odd last byte is ignored.
    // With 5 bytes, i = 0 and i = 1 pass (1 and 3 are below 5) and i = 2 stops, giving two
    // characters.
    for (; i + 1 < units && 2 * i + 1 < bytes; ++i) {
        const ucs2_char c = Get16(p + 2 * i);
        if (c == 0) break;
        out[i] = c;
    }
    out[i] = 0;
}

// Reads a whole record of at most `max` bytes; its length in *n.
bool ReadRecord(std::uint16_t record, std::uint8_t* buffer, std::uint32_t max, std::uint32_t* n) {
    // The size is asked first because names make the records vary in length. *n is set only on
    // success, so a caller must not use it after false.
    std::uint32_t size = 0;
    if (P()->size(CDTIMER_PMM_GROUP, record, &size) != PMM_OK) return false;
    // A record longer than the buffer is not refused: its beginning is read and *n gives the
    // shortened length.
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
    // The walk marks the indexes in use and the search runs after the walk has ended, so the
    // result does not depend on the order in which the store gives its records.
    bool used[CDT_GROUP_RECORDS] = {};
    std::uint16_t cursor = PMM_CURSOR_NONE;
    // The bound allows one step for each possible record and one more for the answer that ends the
    // walk. A walk that still has not ended then counts as failed, which keeps a bad cursor from
    // looping forever.
    for (unsigned guard = 0; guard <= CDT_GROUP_RECORDS; ++guard) {
        const std::uint8_t r = P()->next(CDTIMER_PMM_GROUP, &cursor);
        if (r == PMM_INDEX_RANGE) {
            for (std::uint16_t i = 2; i < CDT_GROUP_RECORDS; ++i)
                if (!used[i]) return i;
            return CDT_NO_RECORD;
        }
        if (r != PMM_OK) return CDT_NO_RECORD;
        // A cursor beyond the group is skipped, since it would index past the end of the array.
        if (cursor < CDT_GROUP_RECORDS) used[cursor] = true;
    }
    return CDT_NO_RECORD;
}

// *record is both input and output: CDT_NO_RECORD asks for a new index, any other value overwrites
// that record. It changes only after the write has succeeded, so after a failure the caller still
// holds what it passed in.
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
    // An unreadable slots record gives an empty list, not an error. The caller cannot tell the two
    // apart.
    const bool ok = P()->read(CDTIMER_PMM_GROUP, CDT_REC_SLOTS, 0, CDT_SLOTS_RECORD_BYTES, b) == PMM_OK;
    for (unsigned i = 0; i < CDT_MAX_SETS; ++i) slots[i] = ok ? Get16(b + 2 * i) : CDT_NO_RECORD;
    // Used slots come first: a free one ends the list.
    bool free_seen = false;
    // Entries behind a gap are dropped, not moved up: {5, none, 7} becomes {5, none, none}. Only
    // the caller's array changes here; the stored record stays as it was. UsedSlots depends on
    // this packing, as it stops at the first free slot.
    for (unsigned i = 0; i < CDT_MAX_SETS; ++i) {
        if (slots[i] == CDT_NO_RECORD) free_seen = true;
        else if (free_seen) slots[i] = CDT_NO_RECORD;
    }
}

bool cdt_write_slots(const std::uint16_t slots[CDT_MAX_SETS]) {
    std::uint8_t b[CDT_SLOTS_RECORD_BYTES];
    // Free slots are written too, as CDT_NO_RECORD, so the record has a fixed size and
    // cdt_load_slots can read it in one go.
    for (unsigned i = 0; i < CDT_MAX_SETS; ++i) Put16(b + 2 * i, slots[i]);
    return P()->write(CDTIMER_PMM_GROUP, CDT_REC_SLOTS, b, CDT_SLOTS_RECORD_BYTES, nullptr) == PMM_OK;
}

// The layout is the timer indexes, two bytes each and all of them present, then the name with a
// terminating zero. The result is the length in use: a name of three characters adds 6 + 2 bytes
// to the index table. cdt_read_set expects exactly this order.
std::uint32_t cdt_set_bytes(const CdtSetImage* image, std::uint8_t out[CDT_SET_RECORD_BYTES + 2]) {
    for (unsigned i = 0; i < CDT_MAX_TIMERS; ++i) Put16(out + 2 * i, image->timers[i]);
    std::uint32_t n = 2 * CDT_MAX_TIMERS;
    for (unsigned i = 0; i + 1 < CDT_NAME_UNITS && image->name[i]; ++i, n += 2) Put16(out + n, image->name[i]);
    Put16(out + n, 0);
    return n + 2;
}

std::uint32_t cdt_timer_bytes(const CdtTimerImage* image, std::uint8_t out[CDT_TIMER_RECORD_BYTES + 2]) {
    // The seconds take four bytes, low byte first: 3661 is 0x0E4D and is stored as 4D 0E 00 00. A
    // name of two characters then brings the record to 4 + 4 + 2 = 10 bytes.
    for (unsigned i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(image->seconds >> (8 * i));
    std::uint32_t n = 4;
    for (unsigned i = 0; i < CDT_TIMER_NAME_UNITS - 1 && image->name[i]; ++i, n += 2) Put16(out + n, image->name[i]);
    Put16(out + n, 0);
    return n + 2;
}

bool cdt_read_set(std::uint16_t record, CdtSetImage* image) {
    // The image is emptied before anything can fail, so after false it holds a set without name or
    // timers and not the remains of an earlier one. LoadSet counts the timers without looking at
    // the result first and depends on this.
    std::memset(image, 0, sizeof *image);
    for (auto& t : image->timers) t = CDT_NO_RECORD;
    std::uint8_t b[CDT_SET_RECORD_BYTES + 2] = {};
    std::uint32_t n = 0;
    // The index table must be complete, but the name may be missing: a record that ends right
    // after the table gives a set with an empty name.
    if (record == CDT_NO_RECORD || !ReadRecord(record, b, sizeof b, &n) || n < 2 * CDT_MAX_TIMERS) return false;
    for (unsigned i = 0; i < CDT_MAX_TIMERS; ++i) image->timers[i] = Get16(b + 2 * i);
    // Filled positions come first.
    bool free_seen = false;
    // The same rule as for the slots: a timer behind a free position is dropped, which lets
    // cdt_timer_count stop at the first free one.
    for (auto& t : image->timers) {
        if (t == CDT_NO_RECORD) free_seen = true;
        else if (free_seen) t = CDT_NO_RECORD;
    }
    GetName(image->name, CDT_NAME_UNITS, b + 2 * CDT_MAX_TIMERS, n - 2 * CDT_MAX_TIMERS);
    return true;
}

bool cdt_read_timer(std::uint16_t record, CdtTimerImage* image) {
    // After a failure the image has zero seconds and an empty name. FeedRows uses that to show an
    // unreadable timer as an empty row.
    std::memset(image, 0, sizeof *image);
    std::uint8_t b[CDT_TIMER_RECORD_BYTES + 2] = {};
    std::uint32_t n = 0;
    if (record == CDT_NO_RECORD || !ReadRecord(record, b, sizeof b, &n) || n < 4) return false;
    // The top byte is widened to 32 bits before the shift, because a shift by 24 in plain int
    // could run into the sign bit.
    image->seconds = static_cast<std::uint32_t>(b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t{b[3]} << 24);
    // A stored duration above the limit is cut to it, so users of the image need no range check of
    // their own.
    if (image->seconds > CDT_MAX_SECONDS) image->seconds = CDT_MAX_SECONDS;
    GetName(image->name, CDT_TIMER_NAME_UNITS, b + 4, n - 4);
    return true;
}

bool cdt_write_set(std::uint16_t* record, const CdtSetImage* image) {
    std::uint8_t b[CDT_SET_RECORD_BYTES + 2];
    // The bytes are built while the arguments are evaluated, so the buffer is filled before
    // WriteRecord starts. For a new set, pass a record holding CDT_NO_RECORD; its index comes back
    // in it.
    return WriteRecord(record, b, cdt_set_bytes(image, b));
}

bool cdt_write_timer(std::uint16_t* record, const CdtTimerImage* image) {
    std::uint8_t b[CDT_TIMER_RECORD_BYTES + 2];
    return WriteRecord(record, b, cdt_timer_bytes(image, b));
}

// Correct only for a packed image, which is what cdt_read_set produces and what SaveTimer and
// DeleteTimer keep up when they shift the positions.
std::uint8_t cdt_timer_count(const CdtSetImage* image) {
    std::uint8_t n = 0;
    while (n < CDT_MAX_TIMERS && image->timers[n] != CDT_NO_RECORD) ++n;
    return n;
}

// ---- Runs ----

namespace {

// The image is allocated once and reused for later sets. If the record cannot be read, the set
// counts as empty with timer_count 0. The current timer always goes back to 1 here, so a caller
// that wants another one must set it afterwards.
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
    // Timer numbers start at 1 and positions in the image at 0, so number 3 is timers[2]. Number 0
    // or one above the count is refused before the image is indexed.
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
    // The running name is a copy, since the timer image is reused as soon as another timer is
    // loaded.
    a->running_name[0] = 0;
    ucs2_strncat(a->running_name, a->timer_image->name, CDT_TIMER_NAME_UNITS);
    a->interval = 1;
    // Tells whether timers follow this one: in a set of three it is 1 while the first or second
    // runs and 0 for the third.
    a->sets_more = a->current_timer < a->timer_count ? 1 : 0;
    cdt_start_countdown(a, CDT_W_ALARM);
}

}  // namespace

// The set is read again from the store, so the run uses its saved state and `first` is checked
// against the fresh count. On false no countdown has been started and the caller has to bring the
// application to rest.
bool cdt_sets_run(A* a, std::uint8_t first) {
    if (!LoadSet(a) || first < 1 || first > a->timer_count) return false;
    // Has to come after LoadSet, which puts the current timer back to 1.
    a->current_timer = first;
    if (!LoadTimer(a) || a->set_time == 0) return false;
    StartTimer(a);
    return true;
}

void cdt_sets_next_timer(A* a) {
    // The normal end of a run. In a set of three the call after the second timer loads number 3;
    // the call after that finds 3 >= 3, clears the run's flags and rests.
    if (!a->set_image || a->current_timer >= a->timer_count) {
        a->interval = 0;
        a->sets_more = 0;
        return cdt_rest(a);
    }
    ++a->current_timer;
    // A timer that cannot be read or has no duration ends the whole run with an error note. It is
    // not skipped, so the timers after it do not run either.
    if (!LoadTimer(a) || a->set_time == 0) {
        a->interval = 0;
        a->sets_more = 0;
        cdt_note(a, &NOTE_WARNING, TEXT_ID(CDT_TXT_ERROR));
        return cdt_rest(a);
    }
    StartTimer(a);
}

// ---- Dialogs (the list of sets, names, timers) ----

namespace {

// Texts of the sets' dialogs.
enum : std::uint16_t {
    kTxtTimerDeleted = 469, kTxtSaved = 471, kTxtSetDeleted = 472, kTxtListTitle = 475, kTxtTimerLabel = 476,
    kTxtSetLabel = 480, kTxtNoSetItem = 487, kTxtTimerName = 500, kTxtTimerTime = 501, kTxtSetName = 502,
    kTxtDeleteTimerQ = 503, kTxtDeleteSetQ = 504, kTxtTenTimers = 505, kTxtSixSets = 506, kTxtSave = 243,
    kTxtSelect = 2745, kTxtChoose = 2776, kTxtStartFrom = 479, kTxtStart = 2782, kTxtExit = 2746,
};
// List modes of the list of sets and of the set list panel.
enum : std::uint8_t { kListView = 0, kListStart = 1, kListDelete = 2 };
constexpr unsigned kNameMax = 14;
constexpr unsigned kBufferUnits = EDIT_DELEG_TEXT_MAX + 1;

// The set names while the list of sets is shown.
ucs2_char g_names[CDT_MAX_SETS][CDT_NAME_UNITS + 1];
// Static because dialogs and notes are handed the address of the text, which has to outlive the
// function that built it. There is one buffer of each kind, so a new title or note overwrites the
// last.
ucs2_char g_title[CDT_SN_TEXT_UNITS];
ucs2_char g_note[CDT_SN_TEXT_UNITS + CDT_TIMER_NAME_UNITS];

// `units` counts characters including the terminating zero, not bytes; callers with g_note
// therefore pass sizeof divided by 2. If no text comes back, the output is an empty string.
void Formatted(ucs2_char* out, std::size_t units, std::uint16_t format, text_arg arg) {
    const text_arg args[2] = {arg, 0};
    const ucs2_char* t = text_format_args(text_get(TEXT_ID(format), text_current_language), args, 1);
    out[0] = 0;
    if (t) ucs2_strncat(out, t, static_cast<std::uint32_t>(units - 1));
}

void Copy(ucs2_char* out, std::size_t units, const ucs2_char* text) {
    out[0] = 0;
    const ucs2_char* t = text_get(text, text_current_language);
    if (t) ucs2_strncat(out, t, static_cast<std::uint32_t>(units - 1));
}

// The result is also the position of the first free slot, which SaveSetName uses to append a new
// set.
unsigned UsedSlots(const std::uint16_t* slots) {
    unsigned n = 0;
    while (n < CDT_MAX_SETS && slots[n] != CDT_NO_RECORD) ++n;
    return n;
}

// The slots are read from the store at every call, so a change made in set_list but not yet
// written is lost. Change the array after this call and write it before the next one.
bool Slots(A* a) {
    if (!a->set_list) a->set_list = SM_AllocZeroed<std::uint16_t>(CDT_MAX_SETS);
    if (!a->set_list) return false;
    cdt_load_slots(a->set_list);
    return true;
}

// A storage failure: the error note, then resting (what was written stays).
void StorageFailed(A* a) {
    a->editing_timer_name = 0;
    cdt_note(a, &NOTE_WARNING, TEXT_ID(CDT_TXT_ERROR));
    cdt_rest(a);
}

void OpenSetList(A* a);
void OpenNameEditor(A* a, bool timer, bool prefill);
void OpenListPanel(A* a, std::uint8_t mode, std::uint8_t from);

void OpenSetMenu(A* a) {
    a->editing_timer_name = 0;
    std::uint8_t* m = CM_KMFMes_Alloc(MENU_TITLE_REQ_SIZE);
    if (m) {
        std::memset(m, 0, MENU_TITLE_REQ_SIZE);
        m[1] = MENU_REQ_TITLE;
        // The item number goes into the message high byte first, unlike the stored records. The
        // name follows as a pointer word, copied with memcpy because m + 4 need not be aligned for
        // it.
        m[2] = CDT_ITEM_SET_MENU >> 8;
        m[3] = CDT_ITEM_SET_MENU & 0xFF;
        const OocWord image = ooc_ptr(a->set_image ? a->set_image->name : nullptr);
        std::memcpy(m + 4, &image, sizeof image);
        CM_ComMgr_SendToResource(MENU_SERVER_RESOURCE, a, m);
    }
    cdt_open_item(a, CDT_ITEM_SET_MENU);
    // State and activation belong together: cdt_sets_menu_selection and cdt_sets_item_event accept
    // this menu's events only while both have these values.
    a->g.state = CDT_W_SET_MENU;
    a->activation = CDT_ACT_SET_MENU;
}

void OpenTimerMenu(A* a) {
    a->editing_timer_name = 0;
    // The timer is read again from the store, which also discards a name that was typed but not
    // saved. If it cannot be loaded, the menu of the set opens instead.
    if (!LoadTimer(a)) return OpenSetMenu(a);
    std::uint8_t* m = CM_KMFMes_Alloc(MENU_TITLE_REQ_SIZE);
    if (m) {
        std::memset(m, 0, MENU_TITLE_REQ_SIZE);
        m[1] = MENU_REQ_TITLE;
        m[2] = CDT_ITEM_TIMER_MENU >> 8;
        m[3] = CDT_ITEM_TIMER_MENU & 0xFF;
        const OocWord image = ooc_ptr(a->timer_image->name);
        std::memcpy(m + 4, &image, sizeof image);
        CM_ComMgr_SendToResource(MENU_SERVER_RESOURCE, a, m);
    }
    cdt_open_item(a, CDT_ITEM_TIMER_MENU);
    a->g.state = CDT_W_TIMER_MENU;
    a->activation = CDT_ACT_TIMER_MENU;
}

// The set's timers after a change: the set loaded again, the set list
// panel in view mode.
void ShowTimers(A* a) {
    // Loading sets the current timer to 1, so the focus goes to the first row. If the set has no
    // timers, OpenListPanel rests instead of showing an empty panel.
    LoadSet(a);
    OpenListPanel(a, kListView, CDT_LIST_FROM_SET_MENU);
}

void Confirm(A* a, std::uint8_t kind, const ucs2_char* question) {
    // The kind decides in cdt_sets_confirm what the answer means. The question is kept as a
    // pointer, so a text built in g_note must stay unchanged while the dialog is open.
    a->confirm_kind = kind;
    a->confirm = ConfqDelegQuestion{question, 0, TEXT_ID(CDT_TXT_BACK), TEXT_ID(CDT_TXT_OK), {0, 0}};
    a->confq = confq_delegApplication_create(0, a);
    if (!a->confq) return cdt_rest(a);
    a->g.state = CDT_W_CONFIRM;
    ooc_send1(a->confq, CONFQ_DELEG_QUESTION, ooc_ptr(&a->confirm));
}

void NoteIn(A* a, std::uint8_t state, bool second, const ucs2_char* text) {
    // The state names the step that follows the note: cdt_sets_note_ended looks at it to choose
    // the next dialog. It is set first so that it is already right when the note is started.
    a->g.state = state;
    cdt_note(a, second ? &NOTE_NOTICE : &NOTE_WARNING, text);
}

// ---- The list of sets ----

void OpenSetList(A* a) {
    a->editing_timer_name = 0;
    if (!Slots(a)) return cdt_rest(a);
    auto* r = SM_AllocZeroed<OptListDelegStart>();
    if (!r) return cdt_rest(a);
    const unsigned n = UsedSlots(a->set_list);
    CdtSetImage image;
    unsigned shown = 0;
    for (; shown < n; ++shown) {
        // A set that cannot be read ends the list with the items read so far.
        if (!cdt_read_set(a->set_list[shown], &image)) break;
        std::memcpy(g_names[shown], image.name, sizeof g_names[shown]);
        // The items point into g_names, because `image` is reused for the next set and is gone
        // when this function returns.
        r->items[shown] = g_names[shown];
        r->icons[shown] = 1;
    }
    if (shown == 0) {
        // An empty list gets one placeholder row. Choosing it leads to the n == 0 branch of
        // SetListEnded, which opens the name editor for a new set.
        r->items[0] = TEXT_ID(kTxtNoSetItem);
        r->icons[0] = 1;
    }
    r->count = static_cast<std::uint8_t>(shown ? shown : 1);
    r->title = TEXT_ID(kTxtListTitle);
    r->texts[0] = TEXT_ID(a->list_mode ? kTxtSelect : kTxtChoose);
    r->texts[1] = TEXT_ID(CDT_TXT_BACK);
    // The focus stays on the set last used if its position still exists; otherwise it goes to the
    // first row.
    r->selected = a->slot < r->count ? a->slot : 0;
    a->options_block = r;
    a->options = opt_delegApplication_create(0, a);
    if (!a->options) {
        SM_Free(r);
        a->options_block = nullptr;
        return cdt_rest(a);
    }
    a->g.state = CDT_W_OPTIONS;
    ooc_send1(a->options, OPT_DELEG_START, ooc_ptr(r));
    // The record is copied by the list.
    SM_Free(r);
    a->options_block = nullptr;
}

// Called once the list dialog is gone. `how` is the state that cdt_sets_options recorded: a chosen
// row, Back, or another key, which rests.
void SetListEnded(A* a, std::uint8_t how) {
    a->options = nullptr;
    const unsigned n = a->set_list ? UsedSlots(a->set_list) : 0;
    if (how == CDT_W_OPTIONS_KEY) return cdt_rest(a);
    if (how == CDT_W_OPTIONS_BACK) {
        // Back out of choosing a set to delete returns to a set's menu, here that of the first
        // set, and ends delete mode. Back from the ordinary list goes to the submenu.
        if (a->list_mode == 2 && n) {
            a->slot = 0;
            a->set_record = a->set_list[0];
            cdt_current_item(a, CDT_ITEM_SET_NEW);
            a->list_mode = 0;
            LoadSet(a);
            return OpenSetMenu(a);
        }
        a->g.state = CDT_W_SUBMENU;
        a->activation = CDT_ACT_SUBMENU;
        return cdt_start_period(a, CDT_W_SUBMENU);
    }
    if (n == 0) {
        cdt_current_item(a, CDT_ITEM_SET_NEW);
        a->changing_set_name = 0;
        return OpenNameEditor(a, false, false);
    }
    if (a->slot >= n) a->slot = 0;
    a->set_record = a->set_list[a->slot];
    if (a->list_mode == 2) {
        // The set must be loaded before the question: the text shows its name, and DeleteSet takes
        // the timers to remove from this image.
        LoadSet(a);
        Formatted(g_note, sizeof g_note / 2, kTxtDeleteSetQ, reinterpret_cast<text_arg>(a->set_image->name));
        return Confirm(a, CDT_CONFIRM_DELETE_SET, g_note);
    }
    cdt_current_item(a, CDT_ITEM_SET_START);
    LoadSet(a);
    OpenSetMenu(a);
}

// ---- The set list panel ----

void Trace(const char* what) { std::fprintf(stderr, "CDTIMER : %s\n", what); }

// Static like the texts, because the messages carry the addresses of these attribute lists.
// g_title_attrs and g_position_attrs are separate so that a new position does not disturb the
// title.
AttrWord g_title_attrs[3];
AttrWord g_position_attrs[3];
// Room for two digits and the terminating zero.
constexpr unsigned kPositionUnits = 3;

const PANEL_CHILD_ENTRY* TitleIndicator() { return indicator_descriptor(INDICATOR_MENU_TITLE); }

// The panel for the current set with the focus on the current timer; its
// title goes to the indicator bar at once, its rows once it asks for them.
void OpenListPanel(A* a, std::uint8_t mode, std::uint8_t from) {
    a->editing_timer_name = 0;
    if (!a->set_image || a->timer_count == 0) return cdt_rest(a);
    if (!a->title_text) a->title_text = SM_AllocZeroed<ucs2_char>(CDT_LIST_TITLE_UNITS + 1);
    if (!a->title_text) return cdt_rest(a);
    // Mode and origin are kept for ListKeyCarriedOut, which runs after the panel has been released
    // and has to know what a key meant and where Back leads.
    a->list_mode = mode;
    a->list_from = from;
    a->list_key = 0;
    if (a->current_timer < 1 || a->current_timer > a->timer_count) a->current_timer = 1;
    a->title_text[0] = 0;
    // When choosing where to start, the title is a fixed prompt; in the other modes it is the
    // set's name.
    const ucs2_char* title =
        mode == kListStart ? text_get(TEXT_ID(kTxtStartFrom), text_current_language) : a->set_image->name;
    if (title) ucs2_strncat(a->title_text, title, CDT_LIST_TITLE_UNITS);
    g_title_attrs[0] = 3;
    g_title_attrs[1] = attr_long(ATTR_TEXT);
    g_title_attrs[2] = ooc_ptr(a->title_text);
    ooc_send(a, PANELAPP_INDICATOR_1, ooc_ptr(TitleIndicator()), ooc_ptr(g_title_attrs), 0);
    // Row requests, focus changes and keys are accepted only in this state, so it is set before
    // the panel is requested.
    a->g.state = CDT_W_TIMER_LIST;
    a->requested_panel = CDT_PANEL_SET_LIST;
    GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN_ANEW, CDT_PANEL_SET_LIST, &cdtimer_list_panel, 0);
}

void FillListPanel(A* a) {
    if (void* panel = PanelServer_look_up(a->g.app.handle))
        ooc_send(panel, PANEL_ADD_CHILD, 0, ooc_ptr(&cdtimer_list_child), 0);
    // The panel counts rows from 0. With four timers and the third current, n is 4 and `at` is 2,
    // so the position command carries 3, 2, 2. OpenListPanel has made sure that the current timer
    // is at least 1.
    const std::uint32_t n = a->timer_count, at = a->current_timer - 1u;
    const std::uint16_t left = a->list_mode == kListStart ? kTxtStart : a->list_mode == kListDelete ? kTxtSelect
                                                                                                    : kTxtChoose;
    const std::uint16_t right = a->list_from == CDT_LIST_FROM_ALARM ? std::uint16_t{kTxtExit}
                                                                     : std::uint16_t{CDT_TXT_BACK};
    PanelApp_SendPanelCommand(a, CDT_CMD_LIST_POSITION, n - 1, at, at);
    PanelApp_SendPanelCommand(a, CDT_CMD_LIST_COUNT, 0, n, 0);
    PanelApp_SendPanelCommand(a, CDT_CMD_LIST_RIGHT_KEY, 0, ooc_ptr(TEXT_ID(right)), 0);
    PanelApp_SendPanelCommand(a, CDT_CMD_LIST_LEFT_KEY, 0, ooc_ptr(TEXT_ID(left)), 0);
}

// The rows the panel asks for: at most ten at once, only positions of the
// set's timers, each position once while the list holds it. A timer that
// cannot be read shows as an empty row (the positions after it keep their
// places).
void FeedRows(A* a, OocWord first, OocWord count) {
    // With both values limited, first + count cannot wrap around. In a set of four timers a
    // request for first = 2 and count = 5 gives end = 7, and the loop sends rows 2 and 3.
    if (!a->set_image || count < 1 || count > CDT_MAX_TIMERS || first >= CDT_MAX_TIMERS)
        return Trace("row request dropped");
    const std::uint32_t end = static_cast<std::uint32_t>(first + count);
    for (std::uint32_t i = static_cast<std::uint32_t>(first); i < end && i < a->timer_count; ++i) {
        // The list still holds this row. Sending another would lose the pointer to the first and
        // count the position twice.
        if (a->list_rows[i]) continue;
        auto* row = SM_AllocZeroed<CdtListRow>();
        if (!row) return;
        CdtTimerImage t;
        cdt_read_timer(a->set_image->timers[i], &t);
        cdtimer_list_row(row, static_cast<std::uint16_t>(i), t.name, t.seconds);
        // The row stays recorded here until the list returns it. `outstanding` counts the rows
        // sent and not yet back; ListKey waits for it to reach 0 before a key is carried out.
        a->list_rows[i] = row;
        ++a->outstanding;
        PanelApp_SendPanelCommand(a, CDT_CMD_LIST_ROW, i, ooc_ptr(row), 0);
    }
}

void ListKeyCarriedOut(A* a);

// A row let go by the list (with its record, or 0 for a row it never took).
void RowReturned(A* a, OocWord index, OocWord record) {
    if (index >= CDT_MAX_TIMERS) return Trace("returned row dropped");
    CdtListRow*& row = a->list_rows[index];
    // A return is accepted only for a position that holds a row and, if a record is named, only
    // for that same record. This keeps a late or repeated return from freeing the wrong row or
    // lowering the count.
    if (!row || (record && record != ooc_ptr(row))) return Trace("returned row dropped");
    SM_Free(row);
    if (a->outstanding) --a->outstanding;
    // The last row has come back while a key was waiting, so the key is carried out now. While the
    // panel is still in use the state is a different one and rows may come and go.
    if (a->g.state == CDT_W_SET_LIST && a->outstanding == 0) ListKeyCarriedOut(a);
}

void ListFocus(A* a, OocWord index) {
    if (index >= a->timer_count) return;
    // The index starts at 0 and the timer number at 1: focus on index 2 makes timer 3 current, and
    // "3" is shown as the position in the digits of the current language.
    a->current_timer = static_cast<std::uint8_t>(index + 1);
    if (!a->position_text) a->position_text = SM_AllocZeroed<ucs2_char>(kPositionUnits);
    if (!a->position_text) return;
    ucs2_char digits[12] = {}, local[12] = {};
    text_number_format(a->current_timer, digits);
    text_digits_localize(local, digits);
    a->position_text[0] = 0;
    ucs2_strncat(a->position_text, local, kPositionUnits - 1);
    g_position_attrs[0] = 3;
    g_position_attrs[1] = attr_long(ATTR_TEXT);
    g_position_attrs[2] = ooc_ptr(a->position_text);
    PanelApp_SendPanelCommand(a, CDT_CMD_LIST_POSITION_TEXT, ooc_ptr(g_position_attrs), 0, 0);
}

// A key: the panel released and the title removed; the key is carried out
// once the list has let every row go.
void ListKey(A* a, std::uint16_t key) {
    // The key is stored because RowReturned may be the one to carry it out, long after this call
    // has ended.
    a->list_key = key;
    ooc_send(a, PANELAPP_INDICATOR_3, ooc_ptr(TitleIndicator()), 0, 0);
    a->requested_panel = 0;
    GenApp_ReleasePanel(&a->g);
    if (a->outstanding) {
        // In this waiting state further keys and row requests are ignored, as they need
        // CDT_W_TIMER_LIST. Returned rows are still taken, and the last of them ends the wait.
        a->g.state = CDT_W_SET_LIST;
        return;
    }
    ListKeyCarriedOut(a);
}

void ListKeyCarriedOut(A* a) {
    const std::uint16_t key = a->list_key;
    a->list_key = 0;
    const std::uint8_t mode = a->list_mode, from = a->list_from;
    if (key == CDT_NTF_LIST_SELECT) {
        cdt_current_item(a, CDT_ITEM_TIMER_CHANGE);
        // The current timer is the one that had the focus. It is loaded for all three modes: the
        // menu and the delete question show its name, and the start path finds a read error here.
        if (!LoadTimer(a)) return StorageFailed(a);
        if (mode == kListView) return OpenTimerMenu(a);
        if (mode == kListStart) {
            // Started from a menu, the menu has to be closed first. With the activation at
            // resting, cdt_sets_item_event no longer takes the closing submenu as a reason to
            // rest. After an alarm this step is left out.
            if (from != CDT_LIST_FROM_ALARM) {
                a->activation = CDT_ACT_RESTING;
                cdt_menu_done(a);
            }
            // The number is passed by value, so it survives LoadSet resetting the current timer
            // inside cdt_sets_run.
            if (!cdt_sets_run(a, a->current_timer)) cdt_rest(a);
            return;
        }
        // Delete mode: this timer makes room for the one to be added.
        a->new_after_delete = 1;
        Formatted(g_note, sizeof g_note / 2, kTxtDeleteTimerQ, reinterpret_cast<text_arg>(a->timer_image->name));
        return Confirm(a, CDT_CONFIRM_DELETE_TIMER, g_note);
    }
    // Leaving delete mode gives up making room.
    if (mode == kListDelete) a->new_after_delete = 0;
    if (key == CDT_NTF_LIST_BACK) {
        if (mode == kListDelete) {
            a->current_timer = 1;
            return OpenTimerMenu(a);
        }
        if (mode == kListStart && from == CDT_LIST_FROM_TIMER_MENU) return OpenTimerMenu(a);
        if (mode == kListStart && from == CDT_LIST_FROM_ALARM) return cdt_rest(a);
        return OpenSetMenu(a);
    }
    cdt_rest(a);
}

// ---- Names ----

void OpenNameEditor(A* a, bool timer, bool prefill) {
    if (!a->name_buffer) a->name_buffer = SM_AllocZeroed<ucs2_char>(kBufferUnits);
    // The start record is kept between editors and cleared for each new one, so no setting is
    // carried over from the last use.
    auto* r = static_cast<EditDelegStart*>(a->text_editor_block);
    if (!r) r = SM_AllocZeroed<EditDelegStart>();
    if (!a->name_buffer || !r) {
        SM_Free(r);
        // Cleared together with the free, otherwise cdt_sets_free would free the same block again.
        a->text_editor_block = nullptr;
        return cdt_rest(a);
    }
    std::memset(static_cast<void*>(r), 0, sizeof *r);
    a->text_editor_block = r;
    // NameEnded has no other way to tell whether the finished editor held a timer's name or a
    // set's name.
    a->editing_timer_name = timer ? 1 : 0;
    a->name_buffer[0] = 0;
    if (prefill) {
        const ucs2_char* from = timer ? (a->timer_image ? a->timer_image->name : nullptr)
                                      : (a->set_image ? a->set_image->name : nullptr);
        if (from) ucs2_strncat(a->name_buffer, from, kNameMax);
    }
    // insert_at is a position from 0 and the title shows a number from 1: position 2 gives timer
    // 3.
    if (timer) Formatted(g_title, CDT_SN_TEXT_UNITS, kTxtTimerName, a->insert_at + 1u);
    else Copy(g_title, CDT_SN_TEXT_UNITS, TEXT_ID(kTxtSetName));
    r->label = g_title;
    r->text = a->name_buffer;
    r->title_present = TEXT_ID(timer ? kTxtTimerLabel : kTxtSetLabel);
    r->title_empty = r->title_present;
    r->soft_key_text = TEXT_ID(kTxtSave);
    r->maximum = kNameMax;
    r->edit_mode = 2;
    r->counter_kind = EDIT_COUNTER_REMAINING;
    r->options_at_start = 0xFF;
    r->copy_back = 1;
    r->unicode_capable = 1;
    a->text_editor = edit_delegApplication_create(0, a);
    if (!a->text_editor) return cdt_rest(a);
    a->g.state = CDT_W_TEXT_EDITOR;
    ooc_send1(a->text_editor, EDIT_DELEG_START, ooc_ptr(r));
}

void SaveSetName(A* a) {
    if (!a->set_image) a->set_image = SM_AllocZeroed<CdtSetImage>();
    if (!a->set_image) return StorageFailed(a);
    std::memset(a->set_image->name, 0, sizeof a->set_image->name);
    ucs2_strncat(a->set_image->name, a->name_buffer, kNameMax);
    // Renaming overwrites the set's record and then goes on to its first timer, with editing_timer
    // set if there is one. After the note, cdt_sets_note_ended opens the editor for that timer's
    // name.
    if (a->changing_set_name) {
        if (!cdt_write_set(&a->set_record, a->set_image)) return StorageFailed(a);
        a->insert_at = 0;
        a->current_timer = 1;
        if (a->timer_count) {
            LoadTimer(a);
            a->editing_timer = 1;
        } else {
            a->editing_timer = 0;
        }
    } else {
        if (!Slots(a)) return StorageFailed(a);
        const unsigned n = UsedSlots(a->set_list);
        if (n >= CDT_MAX_SETS) return StorageFailed(a);
        // The image may still hold the timers of the set used before. Without this the new set
        // would share that set's timer records, and deleting one set would remove the other's
        // timers.
        for (auto& t : a->set_image->timers) t = CDT_NO_RECORD;
        a->set_record = CDT_NO_RECORD;
        // The set is written before the slots, because the slot needs the index that this write
        // assigns. If it fails, the slots have not been touched.
        if (!cdt_write_set(&a->set_record, a->set_image)) return StorageFailed(a);
        a->set_list[n] = a->set_record;
        if (!cdt_write_slots(a->set_list)) return StorageFailed(a);
        a->slot = static_cast<std::uint8_t>(n);
        a->timer_count = 0;
        a->current_timer = 1;
        a->insert_at = 0;
        a->editing_timer = 0;
    }
    a->new_after_delete = 0;
    Formatted(g_note, sizeof g_note / 2, kTxtSaved, reinterpret_cast<text_arg>(a->set_image->name));
    NoteIn(a, CDT_W_SET_NOTE, true, g_note);
}

void NameEnded(A* a, std::uint8_t result) {
    a->text_editor = nullptr;
    const bool timer = a->editing_timer_name;
    // Results 0 and 3 accept the name, 1 is Back and the rest end in resting. The value 3 is set
    // by cdt_sets_text_editor for an accepted option.
    const bool accepted = result == 0 || result == 3, back = result == 1;
    if (!timer) {
        if (accepted) return SaveSetName(a);
        if (back) {
            // Back goes to the set menu only if there are sets, one is loaded and no set was just
            // deleted to make room. Otherwise the list of sets is the place to return to.
            if (Slots(a) && UsedSlots(a->set_list) && !a->new_after_delete && a->set_image) return OpenSetMenu(a);
            a->list_mode = 0;
            return OpenSetList(a);
        }
        return cdt_rest(a);
    }
    if (accepted) {
        if (!a->timer_image) a->timer_image = SM_AllocZeroed<CdtTimerImage>();
        if (!a->timer_image) return StorageFailed(a);
        std::memset(a->timer_image->name, 0, sizeof a->timer_image->name);
        ucs2_strncat(a->timer_image->name, a->name_buffer, kNameMax);
        // A changed timer starts from its stored duration, a new one from zero. The name typed so
        // far exists only in the image; SaveTimer writes it together with the time.
        a->entered = a->editing_timer ? a->timer_image->seconds : 0;
        a->set_time = a->entered;
        return cdtimer_sets_time_entry(a);
    }
    if (back) {
        if (a->from_timer_menu) return OpenTimerMenu(a);
        // The set has already been saved at this point, so its name is opened as a change. Treated
        // as new, saving it again would add a second set.
        a->changing_set_name = 1;
        return OpenNameEditor(a, false, true);
    }
    a->editing_timer_name = 0;
    cdt_rest(a);
}

// ---- Timers ----

void SaveTimer(A* a) {
    a->timer_image->seconds = a->entered;
    if (a->editing_timer) {
        if (!cdt_write_timer(&a->timer_record, a->timer_image)) return StorageFailed(a);
    } else {
        if (a->timer_count >= CDT_MAX_TIMERS) return StorageFailed(a);
        a->timer_record = CDT_NO_RECORD;
        if (!cdt_write_timer(&a->timer_record, a->timer_image)) return StorageFailed(a);
        // Limited to the count so that no free position is left before the new timer, since
        // readers drop everything behind a gap.
        const unsigned at = a->insert_at > a->timer_count ? a->timer_count : a->insert_at;
        // Runs from the end downwards so that no entry is overwritten before it has been moved:
        // {A, B, C} with at = 1 becomes {A, new, B, C}. The timer's record was written first, as
        // its index is needed here.
        for (unsigned i = CDT_MAX_TIMERS - 1; i > at; --i) a->set_image->timers[i] = a->set_image->timers[i - 1];
        a->set_image->timers[at] = a->timer_record;
        ++a->timer_count;
        a->current_timer = static_cast<std::uint8_t>(at + 1);
        if (!cdt_write_set(&a->set_record, a->set_image)) return StorageFailed(a);
    }
    a->editing_timer_name = 0;
    Formatted(g_note, sizeof g_note / 2, kTxtSaved, reinterpret_cast<text_arg>(a->timer_image->name));
    NoteIn(a, CDT_W_SAVED_NOTE, true, g_note);
}

bool DeleteSet(A* a) {
    if (!a->set_image || !Slots(a)) return false;
    // The timers go first, while the image still tells which records they are. The first removal
    // that fails stops the deletion, and records already removed stay removed.
    for (unsigned i = 0; i < a->timer_count; ++i)
        if (P()->remove(CDTIMER_PMM_GROUP, a->set_image->timers[i], nullptr) != PMM_OK) return false;
    if (P()->remove(CDTIMER_PMM_GROUP, a->set_record, nullptr) != PMM_OK) return false;
    unsigned at = 0;
    while (at < CDT_MAX_SETS && a->set_list[at] != a->set_record) ++at;
    // Closes the gap so that the used slots stay in front: removing 7 from {4, 7, 9} leaves {4,
    // 9}.
    for (unsigned i = at; i + 1 < CDT_MAX_SETS; ++i) a->set_list[i] = a->set_list[i + 1];
    a->set_list[CDT_MAX_SETS - 1] = CDT_NO_RECORD;
    if (!cdt_write_slots(a->set_list)) return false;
    if (a->slot < CDT_MAX_SETS && a->set_list[a->slot] == CDT_NO_RECORD) a->slot = 0;
    return true;
}

bool DeleteTimer(A* a) {
    if (!a->set_image || a->current_timer < 1 || a->current_timer > a->timer_count) return false;
    const unsigned at = a->current_timer - 1u;
    if (P()->remove(CDTIMER_PMM_GROUP, a->set_image->timers[at], nullptr) != PMM_OK) return false;
    // A timer added to take its place goes where it stood.
    a->insert_at = static_cast<std::uint8_t>(at);
    // The later timers move down one position, so the stored set stays packed.
    for (unsigned i = at; i + 1 < CDT_MAX_TIMERS; ++i) a->set_image->timers[i] = a->set_image->timers[i + 1];
    a->set_image->timers[CDT_MAX_TIMERS - 1] = CDT_NO_RECORD;
    if (!cdt_write_set(&a->set_record, a->set_image)) return false;
    // Compared with the count before it is lowered. Of three timers, deleting the third makes the
    // first current; deleting the second keeps number 2, which now means the former third.
    if (a->current_timer == a->timer_count) a->current_timer = 1;
    --a->timer_count;
    return true;
}

}  // namespace

void cdtimer_sets_time_entry(A* a) {
    a->g.state = CDT_W_TIME_EDITOR;
    cdtimer_time_entry(a);
}

// Entry to managing the sets. The flags left from an earlier visit are cleared, so the list opens
// in its ordinary mode on the first set.
void cdt_sets_open(A* a) {
    a->interval = 1;
    a->list_mode = 0;
    a->slot = 0;
    a->new_after_delete = 0;
    OpenSetList(a);
}

void cdt_sets_start_list(A* a) { OpenListPanel(a, kListStart, CDT_LIST_FROM_ALARM); }

// The result points to the title buffer shared with the name editor and is valid until the next
// title is built.
const ucs2_char* cdt_sets_editor_title(A* a) {
    Formatted(g_title, CDT_SN_TEXT_UNITS, kTxtTimerTime, a->insert_at + 1u);
    return g_title;
}

void cdt_sets_time_entered(A* a) {
    if (a->time_result == MULTIPART_OK) {
        // Widened to 32 bits before multiplying. 1 hour, 2 minutes and 3 seconds give 3600 + 120 +
        // 3 = 3723.
        a->entered = std::uint32_t{a->hours} * 3600 + std::uint32_t{a->minutes} * 60 + a->seconds;
        if (a->entered > CDT_MAX_SECONDS) a->entered = CDT_MAX_SECONDS;
        // A timer of zero length is not saved, as cdt_sets_run would refuse to start it. After the
        // note the time editor opens again.
        if (a->entered == 0) return NoteIn(a, CDT_W_SET_ZERO_NOTE, false, TEXT_ID(CDT_TXT_ZERO));
        return SaveTimer(a);
    }
    // Back returns to the name with the text typed before, which is still in the timer image.
    if (a->time_result == MULTIPART_BACK) return OpenNameEditor(a, true, true);
    // Ended otherwise: back to the set's timers.
    a->editing_timer_name = 0;
    ShowTimers(a);
}

// Answer 1 carries out the question, 2 goes back one step and anything else rests. False means
// that the kind is none of the four handled here and the answer is still open.
bool cdt_sets_confirm(A* a) {
    const std::uint8_t answer = a->confirm_answer;
    // Set when the deletion is to make room for a new entry. Back then leads to the list for
    // choosing another entry to delete, and not to the menu.
    const bool room = a->new_after_delete != 0;
    switch (a->confirm_kind) {
    case CDT_CONFIRM_DELETE_SET:
        if (answer == 1) {
            Formatted(g_note, sizeof g_note / 2, kTxtSetDeleted, reinterpret_cast<text_arg>(a->set_image->name));
            if (!DeleteSet(a)) {
                StorageFailed(a);
                return true;
            }
            // Tells cdt_sets_note_ended whether a set or a timer was deleted, as both use the same
            // note state.
            a->deleted_set = 1;
            NoteIn(a, CDT_W_DELETED_NOTE, true, g_note);
        } else if (answer == 2) {
            if (room) {
                a->list_mode = 2;
                OpenSetList(a);
            } else {
                OpenSetMenu(a);
            }
        } else {
            cdt_rest(a);
        }
        return true;
    case CDT_CONFIRM_DELETE_TIMER:
        if (answer == 1) {
            Formatted(g_note, sizeof g_note / 2, kTxtTimerDeleted, reinterpret_cast<text_arg>(a->timer_image->name));
            if (!DeleteTimer(a)) {
                // Not deleted: the user hears so and is back at the set's timers.
                cdt_note(a, &NOTE_WARNING, TEXT_ID(CDT_TXT_ERROR));
                ShowTimers(a);
                return true;
            }
            a->deleted_set = 0;
            NoteIn(a, CDT_W_DELETED_NOTE, true, g_note);
        } else if (answer == 2) {
            if (room) OpenListPanel(a, kListDelete, CDT_LIST_FROM_TIMER_MENU);
            else OpenTimerMenu(a);
        } else {
            cdt_rest(a);
        }
        return true;
    case CDT_CONFIRM_SIX_SETS:
        if (answer == 1) {
            a->list_mode = 2;
            // Remembered until the set is deleted: after its note, the name editor for the new set
            // opens directly. A plain deletion returns to the list of sets instead.
            a->new_after_delete = 1;
            OpenSetList(a);
        } else if (answer == 2) {
            OpenSetMenu(a);
        } else {
            cdt_rest(a);
        }
        return true;
    case CDT_CONFIRM_TEN_TIMERS:
        if (answer == 1) {
            a->new_after_delete = 1;
            OpenListPanel(a, kListDelete, CDT_LIST_FROM_TIMER_MENU);
        } else if (answer == 2) {
            OpenTimerMenu(a);
        } else {
            cdt_rest(a);
        }
        return true;
    default: return false;
    }
}

// The step after each note depends on the state that NoteIn set. States that do not belong to the
// sets are ignored.
void cdt_sets_note_ended(A* a, OocWord, OocWord) {
    switch (a->g.state) {
    case CDT_W_SET_NOTE:
        // The timer follows from the set's name and not from the timer menu, so Back in its name
        // editor leads to the set's name.
        a->from_timer_menu = 0;
        return OpenNameEditor(a, true, a->editing_timer != 0);
    case CDT_W_SAVED_NOTE: return ShowTimers(a);
    case CDT_W_SET_ZERO_NOTE: return cdtimer_sets_time_entry(a);
    case CDT_W_DELETED_NOTE:
        if (a->deleted_set) {
            // The slots are read again so that the decision rests on what is stored after the
            // deletion.
            Slots(a);
            if (UsedSlots(a->set_list)) {
                if (a->new_after_delete) {
                    a->changing_set_name = 0;
                    return OpenNameEditor(a, false, false);
                }
                a->list_mode = 0;
                return OpenSetList(a);
            }
            return NoteIn(a, CDT_W_NO_SETS_NOTE, false, TEXT_ID(CDT_TXT_NO_SETS));
        }
        if (a->timer_count) {
            if (a->new_after_delete) {
                a->new_after_delete = 0;
                a->editing_timer = 0;
                // The position needs no setting here: DeleteTimer left insert_at where the removed
                // timer stood, and the new one goes there.
                a->from_timer_menu = 1;
                return OpenNameEditor(a, true, false);
            }
            return ShowTimers(a);
        }
        return NoteIn(a, CDT_W_NO_SETS_NOTE, false, TEXT_ID(CDT_TXT_NO_TIMERS));
    case CDT_W_NO_SETS_NOTE:
        // After the last set was deleted nothing is left to list, so the application returns to
        // its submenu. If instead a set has lost its last timer, the list of sets is shown.
        if (a->deleted_set) {
            a->deleted_set = 0;
            a->interval = 0;
            cdt_open_item(a, CDT_ITEM_MENU_IDLE);
            a->g.state = CDT_W_SUBMENU;
            a->activation = CDT_ACT_SUBMENU;
            return cdt_start_period(a, CDT_W_SUBMENU);
        }
        a->list_mode = 0;
        return OpenSetList(a);
    default: return;
    }
}

// The place of the arguments depends on the code: rows give first and count, a returned row gives
// index and record, and a focus change has its index in `c`.
void cdt_sets_panel_notified(A* a, std::uint16_t code, OocWord b, OocWord c) {
    switch (code) {
    case CDT_NTF_LIST_ROWS:
        if (a->g.state == CDT_W_TIMER_LIST) FeedRows(a, b, c);
        return;
    // Rows come back after the panel was left as well.
    case CDT_NTF_LIST_RETURNED: return RowReturned(a, b, c);
    case CDT_NTF_LIST_FOCUS:
        if (a->g.state == CDT_W_TIMER_LIST) ListFocus(a, c);
        return;
    case CDT_NTF_LIST_SELECT:
    case CDT_NTF_LIST_BACK:
    case CDT_NTF_LIST_EXIT:
        if (a->g.state == CDT_W_TIMER_LIST) ListKey(a, code);
        return;
    default: return;
    }
}

void cdt_sets_menu_selection(A* a, std::uint16_t item, std::uint8_t kind) {
    // Both values must match. A selection that arrives late, when a dialog or panel has already
    // taken over from the menu, is therefore dropped.
    if (a->activation == CDT_ACT_SET_MENU && a->g.state == CDT_W_SET_MENU) {
        if (kind == 4) {
            a->list_mode = 0;
            return OpenSetList(a);
        }
        if (kind != 3) return;
        switch (item) {
        case CDT_ITEM_SET_START:
        case CDT_ITEM_SET_VIEW:
            if (!a->timer_count) return cdt_first_note(a, CDT_TXT_SAVED);
            if (item == CDT_ITEM_SET_START) return OpenListPanel(a, kListStart, CDT_LIST_FROM_SET_MENU);
            a->current_timer = 1;
            return OpenListPanel(a, kListView, CDT_LIST_FROM_SET_MENU);
        case CDT_ITEM_SET_RENAME:
            a->changing_set_name = 1;
            // Saving the name goes on to the set's first timer, so the current number is set to
            // match.
            a->current_timer = 1;
            return OpenNameEditor(a, false, true);
        case CDT_ITEM_SET_NEW:
            // With all slots used, the user is asked to delete a set first. Mode 2 makes the list
            // that follows a list for deleting.
            if (Slots(a) && UsedSlots(a->set_list) >= CDT_MAX_SETS) {
                a->list_mode = 2;
                return Confirm(a, CDT_CONFIRM_SIX_SETS, TEXT_ID(kTxtSixSets));
            }
            a->list_mode = 0;
            a->changing_set_name = 0;
            return OpenNameEditor(a, false, false);
        case CDT_ITEM_SET_DELETE: {
            // A deletion chosen from the menu replaces nothing, so a wish left over from making
            // room must not open the editor for a new set.
            a->new_after_delete = 0;
            Formatted(g_note, sizeof g_note / 2, kTxtDeleteSetQ, reinterpret_cast<text_arg>(a->set_image->name));
            return Confirm(a, CDT_CONFIRM_DELETE_SET, g_note);
        }
        default: return;
        }
    }
    if (a->activation == CDT_ACT_TIMER_MENU && a->g.state == CDT_W_TIMER_MENU) {
        if (kind == 4) return OpenListPanel(a, kListView, CDT_LIST_FROM_TIMER_MENU);
        if (kind != 3) return;
        switch (item) {
        case CDT_ITEM_TIMER_CHANGE:
            a->from_timer_menu = 1;
            a->editing_timer = 1;
            // For a change, insert_at only supplies the number shown in the editor titles;
            // SaveTimer writes the existing record and moves nothing.
            a->insert_at = static_cast<std::uint8_t>(a->current_timer - 1);
            return OpenNameEditor(a, true, true);
        case CDT_ITEM_TIMER_ADD:
            if (a->timer_count >= CDT_MAX_TIMERS) {
                a->list_mode = 2;
                return Confirm(a, CDT_CONFIRM_TEN_TIMERS, TEXT_ID(kTxtTenTimers));
            }
            a->from_timer_menu = 1;
            a->editing_timer = 0;
            // The current number counts from 1, so used as a position it means the place right
            // after the current timer: with timer 2 current, the new one becomes the third.
            a->insert_at = a->current_timer;
            return OpenNameEditor(a, true, false);
        case CDT_ITEM_TIMER_DELETE:
            a->new_after_delete = 0;
            Formatted(g_note, sizeof g_note / 2, kTxtDeleteTimerQ, reinterpret_cast<text_arg>(a->timer_image->name));
            return Confirm(a, CDT_CONFIRM_DELETE_TIMER, g_note);
        case CDT_ITEM_TIMER_START_FROM: return OpenListPanel(a, kListStart, CDT_LIST_FROM_TIMER_MENU);
        default: return;
        }
    }
}

void cdt_sets_item_event(A* a, std::uint16_t item, std::uint8_t message) {
    // A submenu closed while it is the one open (not under the set list
    // panel or a dialog).
    if (message != 8) return;
    if ((a->activation == CDT_ACT_SET_MENU && item == CDT_ITEM_SET_MENU && a->g.state == CDT_W_SET_MENU) ||
        (a->activation == CDT_ACT_TIMER_MENU && item == CDT_ITEM_TIMER_MENU && a->g.state == CDT_W_TIMER_MENU))
        cdt_rest(a);
}

void cdt_sets_fill(A* a, std::uint8_t owner_state) {
    if (owner_state == CDT_PANEL_SET_LIST) FillListPanel(a);
}

void cdt_sets_free(A* a) {
    SM_Free(a->set_list);
    // Rows the list never returned are freed here as well, and the count goes to 0 to match.
    for (CdtListRow*& row : a->list_rows) SM_Free(row);
    a->outstanding = 0;
    SM_Free(a->title_text);
    SM_Free(a->position_text);
    if (a->text_editor_block) {
        // The block is held without a type, so it is cast back before SM_Free gets it.
        auto* r = static_cast<EditDelegStart*>(a->text_editor_block);
        SM_Free(r);
        a->text_editor_block = nullptr;
    }
}

// A choice is only noted in the state here and acted on when the list reports that it is gone, so
// no new dialog opens while the old one is still closing.
void cdt_sets_options(A* a, std::uint16_t event, OocWord a1, OocWord, OocWord) {
    switch (event) {
    case OPT_DELEG_CHOSEN:
        if (a->g.state != CDT_W_OPTIONS) return;
        a->slot = static_cast<std::uint8_t>(a1);
        a->g.state = CDT_W_OPTIONS_CHOSEN;
        return;
    case OPT_DELEG_BACK:
        if (a->g.state == CDT_W_OPTIONS) a->g.state = CDT_W_OPTIONS_BACK;
        return;
    case OPT_DELEG_KEY:
        if (a->g.state == CDT_W_OPTIONS) a->g.state = CDT_W_OPTIONS_KEY;
        return;
    case OPT_DELEG_GONE:
        // The range test needs the chosen, Back and key states to keep neighbouring values. A list
        // that goes away without any of them is treated like the key and rests.
        if (a->g.state >= CDT_W_OPTIONS_CHOSEN && a->g.state <= CDT_W_OPTIONS_KEY) SetListEnded(a, a->g.state);
        else if (a->g.state == CDT_W_OPTIONS) SetListEnded(a, CDT_W_OPTIONS_KEY);
        return;
    default: return;
    }
}

void cdt_sets_text_editor(A* a, std::uint16_t event, OocWord a1, OocWord, OocWord) {
    // Once a result has moved the application to another state, later events of the same editor
    // are dropped, so a name is not saved twice.
    if (a->g.state != CDT_W_TEXT_EDITOR) return;
    std::uint8_t result = static_cast<std::uint8_t>(a1);
    if (event == EDIT_DELEG_OPTION) {
        // An option does not close the editor by itself, so it is ended here. Option 0 counts as
        // accepting the name; other options pass their number on as the result.
        if (a->text_editor) ooc_send0(a->text_editor, GEN_APP_TERMINATE);
        if (a1 == 0) result = 3;
    }
    NameEnded(a, result);
}
