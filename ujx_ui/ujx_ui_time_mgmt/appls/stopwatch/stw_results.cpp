// The stopwatch's saved results: the record and its walk, loading and
// storing it through the store ports, the lists of saved names, saving a
// stopped timing under a name, the result view and the deletions.
//
// A failed read or write is not passed over: a failed write shows the
// error note and the results are read back as they are stored; after a
// failed read (a record never written reads as no results) nothing is
// written over the record until a read succeeds.
#include "stw_results.h"

#include <cstdio>
#include <cstring>

#include "note_panels.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pmm.h"
#include "text.h"

namespace {

using R = stwApplication;

void Trace(const char* what) { std::fprintf(stderr, "STW : %s\n", what); }

// Every byte is zero, so the first name unit is the end mark and EntryAt finds no entry in a
// default record.
const std::uint8_t kDefault[STW_RECORD_SIZE] = {};
const pmm_defrec_default kDefaults[1] = {{kDefault, STW_RECORD_SIZE}};

std::uint8_t PmmRead(std::uint8_t* image) {
    return pmm_defrec_read(&stw_record_set, 0, -1, static_cast<std::int32_t>(STW_RECORD_SIZE), image);
}
std::uint8_t PmmWrite(std::uint8_t* block) {
    return pmm_defrec_write(&stw_record_set, 0, -1, static_cast<std::int32_t>(STW_RECORD_SIZE), block);
}
const StwStorePorts kPmmPorts = {PmmRead, PmmWrite};
// Shared by every read and write of the record; stw_results_load and Store go through it and not
// straight to PmmRead or PmmWrite.
const StwStorePorts* g_ports = &kPmmPorts;

// Most significant byte first: 00 00 01 02 gives 258. The casts come before the shifts because a
// promoted signed int would overflow when the top byte is 128 or more.
std::uint32_t Be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
void PutBe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// The entry at `offset`; false at the end of the sequence (also at an
// entry that is cut off by the record's end or holds impossible values).
bool EntryAt(const std::uint8_t* image, std::uint32_t offset, StwEntry* out) {
    // An entry may fill the record to its last byte, so a walk can arrive here with offset equal
    // to STW_RECORD_SIZE; that is a normal end with no end mark.
    if (offset + 2 > STW_RECORD_SIZE) return false;
    if (image[offset] == 0 && image[offset + 1] == 0) return false;
    std::uint32_t units = 0;
    std::uint32_t p = offset;
    for (;;) {
        // Checked at every unit, so a name without its terminator ends the walk instead of running
        // past the image.
        if (p + 2 > STW_RECORD_SIZE) return false;
        if (image[p] == 0 && image[p + 1] == 0) break;
        ++units;
        p += 2;
    }
    p += 2;
    // Readers' buffers hold 21 units, 20 and the terminator. The 6 fixed bytes after the name are
    // the count, one more byte and the total; they must fit before any of them is read.
    if (units > 20 || p + 6 > STW_RECORD_SIZE) return false;
    const std::uint8_t n = image[p];
    // The count includes the total, so 1 means no further times and STW_TIMES_MAX + 1 is the
    // largest possible value.
    if (n < 1 || n > STW_TIMES_MAX + 1) return false;
    // p already stands behind the terminator. A name of 3 units with n = 3 gives 8 + 6 + 4 * 2 =
    // 22 bytes, the same as stw_record_entry_size(3, 2).
    const std::uint32_t size = (p - offset) + 6 + 4u * (n - 1u);
    if (offset + size > STW_RECORD_SIZE) return false;
    out->offset = offset;
    out->size = size;
    out->name_units = static_cast<std::uint8_t>(units);
    out->n = n;
    out->total = Be32(image + p + 2);
    return true;
}

// After a failed read the image is zeroed; writing it back would wipe results that may still be
// stored.
bool Writable(R* r) { return r->image && !r->read_failed; }

// The image written back; on a failure the results as they are stored.
bool Store(R* r) {
    // The port gets a separate copy, so r->image stays with the application. The block is not
    // released here, whatever status the write returns.
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(STW_RECORD_SIZE));
    if (!block) return false;
    std::memcpy(block, r->image, STW_RECORD_SIZE);
    const std::uint8_t status = g_ports->write(block);
    if (status == 0) return true;
    Trace("the saved results were not written");
    // Drops the change that was not stored and recounts r->saved, which is why callers adjust
    // r->saved after a success.
    stw_results_load(r);
    return false;
}

// Keeps the row picked in a names list, because r->selected is shared by the lists and the next
// one can overwrite it. The title stays empty when the entry is not found.
void Remember(R* r) {
    r->chosen = r->selected;
    r->title[0] = 0;
    StwEntry e{};
    if (r->image && stw_record_entry(r->image, r->chosen, &e))
        stw_record_name(r->image, e, r->title, sizeof r->title / sizeof r->title[0]);
}

// Either outcome sets a note, and stw_results_note_ended picks the next screen from r->conf_from
// when that note is over.
void NoteDeleted(R* r, bool done) {
    if (done) stw_note(r, STW_NOTE_DELETED, &NOTE_PLAIN, STW_TXT_DELETED, false);
    else stw_note(r, STW_NOTE_DELETE_FAILED, &NOTE_WARNING, STW_TXT_FAILED, true);
}

void DeleteChosen(R* r) {
    // The index check covers a choice that no longer matches the record, for example after a
    // reload that left r->saved at 0.
    if (!Writable(r) || r->chosen >= r->saved) return NoteDeleted(r, false);
    stw_record_delete(r->image, r->chosen);
    if (!Store(r)) return NoteDeleted(r, false);
    --r->saved;
    NoteDeleted(r, true);
}

void DeleteAll(R* r) {
    if (!Writable(r)) return stw_note(r, STW_NOTE_DELETE_ALL_FAILED, &NOTE_WARNING, STW_TXT_FAILED, true);
    // Clears the whole record, not just the first end mark, so no bytes of old entries are written
    // back.
    std::memset(r->image, 0, STW_RECORD_SIZE);
    if (!Store(r)) return stw_note(r, STW_NOTE_DELETE_ALL_FAILED, &NOTE_WARNING, STW_TXT_FAILED, true);
    r->saved = 0;
    stw_note(r, STW_NOTE_ALL_DELETED, &NOTE_NOTICE, STW_TXT_ALL_DELETED, false);
}

// The name to save: the typed text, or the total time's text when none.
const ucs2_char* SaveName(R* r) {
    if (r->name && r->name[0]) return r->name;
    return r->main_text;
}

// Equality is allowed: an entry ending exactly at the record's end needs no end mark behind it.
// Needs r->image to be allocated.
bool Fits(R* r) {
    const ucs2_char* name = SaveName(r);
    const unsigned units = name ? ucs2_strlen(name) : 0;
    return stw_record_end(r->image) + stw_record_entry_size(units, r->count) <= STW_RECORD_SIZE;
}

void ResultOptions(R* r) {
    const ucs2_char* items[1] = {TEXT_ID(STW_TXT_DELETE)};
    stw_show_list(r, STW_LIST_RESULT_OPTIONS, STW_TXT_SAVED_TITLE, items, 1, 0, TEXT_ID(STW_TXT_SELECT), 0);
}

// The origin is read twice: by stw_results_answer when the user declines, and by
// stw_results_note_ended after a deletion.
void ConfirmDelete(R* r, std::uint8_t from) {
    r->conf_from = from;
    stw_confirm(r, STW_CONF_DELETE_ONE);
}

}  // namespace

const pmm_defrec_set stw_record_set = {0, nullptr, kDefaults, 1, PMM_DEFREC_NO_MARKER, STW_GROUP, 0, STW_OBJECT, 0, 0,
                                       {0, 0}};

// Null brings back the built-in ports. The pointer itself is kept, so the given structure must
// outlive its use.
void stw_store_ports_set(const StwStorePorts* ports) { g_ports = ports ? ports : &kPmmPorts; }

// ---- The record ----

unsigned stw_record_count(const std::uint8_t* image) {
    unsigned n = 0;
    std::uint32_t offset = 0;
    StwEntry e{};
    while (n < STW_RESULTS_MAX && EntryAt(image, offset, &e)) {
        ++n;
        offset += e.size;
    }
    return n;
}

// Entries vary in length, so the index is reached by stepping over those before it. On false, out
// may still hold an earlier entry and must not be used.
bool stw_record_entry(const std::uint8_t* image, unsigned index, StwEntry* out) {
    std::uint32_t offset = 0;
    for (unsigned k = 0; k < STW_RESULTS_MAX; ++k) {
        if (!EntryAt(image, offset, out)) return false;
        if (k == index) return true;
        offset += out->size;
    }
    return false;
}

// In a damaged record this is the start of the first unreadable entry, so the next append writes
// over the damage.
std::uint32_t stw_record_end(const std::uint8_t* image) {
    std::uint32_t offset = 0;
    StwEntry e{};
    for (unsigned k = 0; k < STW_RESULTS_MAX && EntryAt(image, offset, &e); ++k) offset += e.size;
    return offset;
}

// Name units are stored low byte first, unlike the total and the times: 41 00 reads as 0x0041.
// units counts the terminator too and must be at least 1; a longer name is cut.
void stw_record_name(const std::uint8_t* image, const StwEntry& e, ucs2_char* out, unsigned units) {
    unsigned k = 0;
    for (; k + 1 < units && k < e.name_units; ++k)
        out[k] = static_cast<ucs2_char>(image[e.offset + 2 * k] | image[e.offset + 2 * k + 1] << 8);
    out[k] = 0;
}

// k starts at 0 and leaves out the total: with n = 3, k may be 0 or 1 and anything higher gives 0.
// For a 3-unit name the times start at byte 8 + 6 = 14 of the entry, the second at 18.
std::uint32_t stw_record_time(const std::uint8_t* image, const StwEntry& e, unsigned k) {
    if (k + 1u >= e.n) return 0;
    return Be32(image + e.offset + 2u * (e.name_units + 1u) + 6u + 4u * k);
}

// count is the number of times without the total, one less than the stored count byte. EntryAt
// works out the same size when reading, so both must change together.
std::uint32_t stw_record_entry_size(unsigned units, unsigned count) { return 2 * (units + 1) + 6 + 4 * count; }

// The name needs 1 to 20 units, as an empty one would read as the end mark and EntryAt rejects
// longer ones. The number of entries is not checked here; the caller compares r->saved with
// STW_RESULTS_MAX. times is not touched when count is 0.
bool stw_record_append(std::uint8_t* image, const ucs2_char* name, std::uint32_t total, const std::uint32_t* times,
                       unsigned count) {
    const unsigned units = name ? ucs2_strlen(name) : 0;
    const std::uint32_t at = stw_record_end(image);
    // Checked before the first byte is written, so a false return leaves the image as it was.
    if (count > STW_TIMES_MAX || at + stw_record_entry_size(units, count) > STW_RECORD_SIZE) return false;
    std::uint8_t* p = image + at;
    for (unsigned k = 0; k < units; ++k) {
        *p++ = static_cast<std::uint8_t>(name[k]);
        *p++ = static_cast<std::uint8_t>(name[k] >> 8);
    }
    *p++ = 0;
    *p++ = 0;
    *p++ = static_cast<std::uint8_t>(count + 1);
    *p++ = 0;
    PutBe32(p, total);
    p += 4;
    for (unsigned k = 0; k < count; ++k, p += 4) PutBe32(p, times[k]);
    // The sequence ends after the new entry: bytes of a damaged record
    // beyond it are not taken for entries.
    if (p + 2 <= image + STW_RECORD_SIZE) p[0] = p[1] = 0;
    return true;
}

void stw_record_delete(std::uint8_t* image, unsigned index) {
    StwEntry e{};
    if (!stw_record_entry(image, index, &e)) return;
    // Taken before the move, since afterwards the walk would run over shifted bytes.
    const std::uint32_t end = stw_record_end(image);
    // Source and target can overlap, hence memmove. With entries of 22, 30 and 18 bytes, deleting
    // index 1 moves 70 - 22 - 30 = 18 bytes from offset 52 to 22.
    std::memmove(image + e.offset, image + e.offset + e.size, end - e.offset - e.size);
    // Zeroes from the new end, 40 in that example, to the end of the record; this sets the end
    // mark and removes the leftover copy of the last entry.
    std::memset(image + end - e.size, 0, STW_RECORD_SIZE - (end - e.size));
}

// ---- The steps ----

bool stw_results_load(stwApplication* r) {
    // Allocated once and reused by later loads.
    if (!r->image) r->image = SM_AllocZeroed<std::uint8_t>(STW_RECORD_SIZE);
    if (!r->image) return false;
    const std::uint8_t status = g_ports->read(r->image);
    if (status != 0) {
        Trace("the saved results could not be read");
        // A failed read may leave part of the data behind; zeroed, the image shows no results, and
        // read_failed keeps it from being written.
        std::memset(r->image, 0, STW_RECORD_SIZE);
        r->read_failed = 1;
        r->saved = 0;
        return false;
    }
    r->read_failed = 0;
    r->saved = static_cast<std::uint8_t>(stw_record_count(r->image));
    return true;
}

void stw_results_free_names(stwApplication* r) {
    if (!r->names) return;
    // Runs over all slots, not just the filled ones: the array is allocated zeroed with
    // STW_RESULTS_MAX entries, so unused slots are null.
    for (unsigned k = 0; k < STW_RESULTS_MAX; ++k) SM_Free(r->names[k]);
    SM_Free(r->names);
}

// The focus returns to the second item after a declined deletion of everything, because
// r->last_choice still holds that choice.
void stw_delete_menu(stwApplication* r) {
    const ucs2_char* items[2] = {TEXT_ID(STW_TXT_DELETE_ONE), TEXT_ID(STW_TXT_DELETE_ALL)};
    stw_show_list(r, STW_LIST_DELETE_MENU, STW_TXT_DELETE_TITLE, items, 2,
                  r->last_choice == STW_CHOICE_DELETE_ALL ? 1 : 0, TEXT_ID(STW_TXT_SELECT), 0);
}

void stw_names_list(stwApplication* r, std::uint8_t kind) {
    stw_results_free_names(r);
    const std::uint16_t title = kind == STW_LIST_VIEW ? STW_TXT_SAVED_TITLE : STW_TXT_DELETE_TITLE;
    const ucs2_char* left = TEXT_ID(kind == STW_LIST_VIEW ? STW_TXT_SELECT : STW_TXT_DELETE_KEY);
    const unsigned n = r->image ? stw_record_count(r->image) : 0;
    // An empty record still gives a list, with one placeholder row and no left key text.
    // stw_results_list_ended treats its row like going back.
    if (n == 0) {
        const ucs2_char* items[1] = {TEXT_ID(STW_TXT_EMPTY)};
        return stw_show_list(r, kind, title, items, 1, 0, nullptr, 385);
    }
    r->names = SM_AllocZeroed<ucs2_char*>(STW_RESULTS_MAX);
    if (!r->names) return stw_leave_to_idle(r);
    const ucs2_char* items[STW_RESULTS_MAX];
    for (unsigned k = 0; k < n; ++k) {
        StwEntry e{};
        r->names[k] = SM_AllocZeroed<ucs2_char>(21);
        if (r->names[k] && stw_record_entry(r->image, k, &e)) stw_record_name(r->image, e, r->names[k], 21);
        // When a name could not be allocated its row shows the placeholder text, so rows and
        // record indexes stay in step.
        items[k] = r->names[k] ? r->names[k] : TEXT_ID(STW_TXT_EMPTY);
    }
    // Keeps the focus in range after a deletion: with row 4 of 5 deleted, n is 4 and the focus
    // moves to row 3.
    const std::uint8_t focus = r->selected < n ? r->selected : static_cast<std::uint8_t>(n - 1);
    stw_show_list(r, kind, title, items, static_cast<std::uint8_t>(n), focus, left, 0);
}

void stw_name_query(stwApplication* r) {
    // An existing buffer is kept with its text, so a name typed before making room is there again
    // when the query reopens.
    if (!r->name) r->name = SM_AllocZeroed<ucs2_char>(16);
    if (!r->query_block) r->query_block = SM_AllocZeroed<QueryParams>();
    if (!r->name || !r->query_block) return stw_leave_to_idle(r);
    // The block is reused between queries, so it is reset before the fields are set.
    QueryParams* q = r->query_block;
    *q = QueryParams{};
    q->prompt = TEXT_ID(STW_TXT_NAME);
    q->second_label = TEXT_ID(STW_TXT_OK);
    q->third_value = ooc_ptr(TEXT_ID(STW_TXT_BACK));
    // The query works on r->name itself, which SaveName reads once the query is accepted.
    q->buffer = r->name;
    q->max_length = static_cast<std::uint16_t>(STW_NAME_MAX);
    q->editor_kind = QUERY_EDITOR_TEXT;
    q->input_mode = QUERY_INPUT_TEXT;
    q->counter_mode = QUERY_COUNTER_LEFT;
    r->query = query_delegApplication_create(0, r);
    if (!r->query) return stw_leave_to_idle(r);
    r->g.state = STW_W_NAME_QUERY;
    ooc_send1(r->query, QUERY_DELEG_START, ooc_ptr(q));
}

void stw_result_view(stwApplication* r) {
    stw_free_texts(r);
    StwEntry e{};
    // Stays 0 when the entry cannot be read, so the view then asks for no items.
    r->viewed = 0;
    if (r->image && stw_record_entry(r->image, r->chosen, &e)) {
        stw_record_name(r->image, e, r->title, sizeof r->title / sizeof r->title[0]);
        r->viewed = static_cast<std::uint8_t>(e.n - 1);
        if (!r->main_text) r->main_text = SM_AllocZeroed<ucs2_char>(STW_TIME_UNITS);
        if (r->main_text) stw_time_text(e.total, false, r->main_text);
        for (unsigned j = 0; j < r->viewed; ++j) {
            // Reverses the stored order: with 3 times, j = 0 goes to slot 2 and j = 2 to slot 0,
            // while the entry numbers still follow the stored order as j + 1.
            ucs2_char*& slot = r->texts[r->viewed - 1 - j];
            slot = SM_AllocZeroed<ucs2_char>(STW_ENTRY_UNITS);
            if (slot) stw_entry_text(j + 1, stw_record_time(r->image, e, j), slot);
        }
    }
    r->feed_texts = r->texts;
    // A pointer and not a copy, so setting r->viewed to 0 later also empties the feed.
    r->feed_count = &r->viewed;
    // The leading word counts the words of the descriptor, itself included. The descriptor points
    // at r->title, which must stay in place while the panel uses it.
    r->title_desc[0] = 3;
    r->title_desc[1] = attr_long(ATTR_TEXT);
    r->title_desc[2] = ooc_ptr(r->title);
    r->g.state = STW_W_RESULT_VIEW;
    r->requested = STW_PANEL_RESULT;
    GenApp_RequestPanel(&r->g, SM_REQUEST_OPEN, STW_PANEL_RESULT, &stw_display_panel, 0);
}

void stw_result_view_fill(stwApplication* r) {
    PanelApp_SendPanelCommand(r, STW_CMD_LEFT, ooc_ptr(TEXT_ID(STW_TXT_OPTIONS)), 0, 0);
    PanelApp_SendPanelCommand(r, STW_CMD_RIGHT, ooc_ptr(TEXT_ID(STW_TXT_BACK)), 0, 0);
    // Skipped for 0, where the subtraction would wrap to a huge value.
    if (r->viewed) PanelApp_SendPanelCommand(r, STW_CMD_ATTRIBUTE, 0x3008, r->viewed - 1u, 0);
    // Makes the panel clear the rows beyond the count and ask for the items; with 0 it asks for
    // nothing.
    PanelApp_SendPanelCommand(r, STW_CMD_COUNT, r->viewed, 0, 0);
    PanelApp_SendPanelCommand(r, STW_CMD_TITLE, ooc_ptr(r->title_desc), 0, 0);
    PanelApp_SendPanelCommand(r, STW_CMD_TIME, ooc_ptr(r->main_text), 0, 0);
}

void stw_result_view_key(stwApplication* r, std::uint16_t code) {
    // The panel also sends item requests and returned blocks; those must not close the view, so
    // they are turned away before the release.
    if (code != STW_NTF_RIGHT && code != STW_NTF_CLEAR && code != STW_NTF_LEFT && code != STW_NTF_EXIT) return;
    r->requested = 0;
    // The panel is released before the texts are freed, as it was given pointers to them.
    GenApp_ReleasePanel(&r->g);
    stw_free_texts(r);
    r->viewed = 0;
    switch (code) {
    case STW_NTF_RIGHT:
        stw_results_load(r);
        stw_names_list(r, STW_LIST_VIEW);
        break;
    case STW_NTF_CLEAR: ConfirmDelete(r, STW_FROM_RESULT_VIEW); break;
    case STW_NTF_LEFT: ResultOptions(r); break;
    default: stw_leave_to_idle(r); break;
    }
}

bool stw_results_list_ended(stwApplication* r) {
    const std::uint8_t kind = r->list_kind;
    const bool back = r->list_ended == STW_W_LIST_BACK;
    // Cleared before the branches, because they may open another list that sets its own kind. The
    // default branch puts the old kind back for a list not handled here.
    r->list_kind = STW_LIST_NONE;
    switch (kind) {
    case STW_LIST_DELETE_MENU:
        if (back) {
            r->last_choice = STW_CHOICE_DELETE;
            stw_main_menu(r);
        } else if (r->selected == 0) {
            r->last_choice = STW_CHOICE_DELETE_ONE;
            r->selected = 0;
            stw_results_load(r);
            stw_names_list(r, STW_LIST_DELETE);
        } else {
            r->last_choice = STW_CHOICE_DELETE_ALL;
            stw_confirm(r, STW_CONF_DELETE_ALL);
        }
        return true;
    case STW_LIST_DELETE:
    case STW_LIST_VIEW:
        stw_results_free_names(r);
        if (back || r->saved == 0) {
            // An empty list's one item goes back as well.
            if (r->saved == 0) r->last_choice = STW_CHOICE_CONTINUE;
            stw_main_menu(r);
            return true;
        }
        Remember(r);
        if (kind == STW_LIST_DELETE) ConfirmDelete(r, STW_FROM_DELETE_LIST);
        else stw_result_view(r);
        return true;
    case STW_LIST_MAKE_ROOM:
        stw_results_free_names(r);
        if (back || r->saved == 0) {
            // Giving up on making room also gives up the save, so the typed name goes.
            SM_Free(r->name);
            stw_display_options(r, false);
            return true;
        }
        Remember(r);
        ConfirmDelete(r, STW_FROM_MAKE_ROOM);
        return true;
    case STW_LIST_RESULT_OPTIONS:
        // The view's texts were freed when its key was handled, so it is rebuilt from r->chosen.
        if (back) stw_result_view(r);
        else ConfirmDelete(r, STW_FROM_RESULT_OPTIONS);
        return true;
    default: r->list_kind = kind; return false;
    }
}

// r->scratch tells which question was asked. False means the question does not belong to the
// results.
bool stw_results_answer(stwApplication* r) {
    const bool yes = r->answer == 1;
    switch (r->scratch) {
    case STW_CONF_MEMORY_FULL:
        if (yes) {
            r->selected = 0;
            stw_results_load(r);
            stw_names_list(r, STW_LIST_MAKE_ROOM);
        } else {
            SM_Free(r->name);
            stw_display_options(r, false);
        }
        return true;
    case STW_CONF_DELETE_ALL:
        if (yes) DeleteAll(r);
        else stw_delete_menu(r);
        return true;
    case STW_CONF_DELETE_ONE:
        // True means the answer was handled, not that the deletion worked; the note reports that.
        if (yes) return DeleteChosen(r), true;
        switch (r->conf_from) {
        case STW_FROM_DELETE_LIST:
            stw_results_load(r);
            stw_names_list(r, STW_LIST_DELETE);
            break;
        case STW_FROM_MAKE_ROOM:
            stw_results_load(r);
            stw_names_list(r, STW_LIST_MAKE_ROOM);
            break;
        // Covers the result view and its options, which both return to the view of the same entry.
        default: stw_result_view(r); break;
        }
        return true;
    default: return false;
    }
}

void stw_save_start(stwApplication* r) { stw_name_query(r); }

void stw_results_query_accepted(stwApplication* r) {
    if (!r->image) r->image = SM_AllocZeroed<std::uint8_t>(STW_RECORD_SIZE);
    // The new entry is added to what is stored now, so the record is read first; after a failed
    // read the save stops before anything is written.
    if (!r->image || !stw_results_load(r)) {
        stw_note(r, STW_NOTE_SAVE_FAILED, &NOTE_WARNING, STW_TXT_FAILED, true);
        return;
    }
    // Two separate limits: the number of entries and the bytes left. Either one leads to the offer
    // to delete something, with the typed name kept.
    if (r->saved >= STW_RESULTS_MAX || !Fits(r)) return stw_confirm(r, STW_CONF_MEMORY_FULL);
    if (!stw_record_append(r->image, SaveName(r), r->elapsed, r->times, r->times ? r->count : 0))
        return stw_confirm(r, STW_CONF_MEMORY_FULL);
    if (!Store(r)) return stw_note(r, STW_NOTE_SAVE_FAILED, &NOTE_WARNING, STW_TXT_FAILED, true);
    ++r->saved;
    stw_note(r, STW_NOTE_SAVED, &NOTE_PLAIN, STW_TXT_SAVED, false);
}

// Going back returns to the options of the stopped timing with its texts intact; any other reason
// drops them and leaves the application.
void stw_results_query_cancelled(stwApplication* r) {
    SM_Free(r->name);
    if (r->query_reason == QUERY_BACK) return stw_display_options(r, false);
    stw_free_texts(r);
    stw_leave_to_idle(r);
}

bool stw_results_note_ended(stwApplication* r, bool) {
    const std::uint8_t kind = r->note_kind;
    // Cleared first because the next step may show a new note; an unhandled kind is put back in
    // the default branch.
    r->note_kind = STW_NOTE_NONE;
    switch (kind) {
    case STW_NOTE_ALL_DELETED:
    case STW_NOTE_DELETE_ALL_FAILED:
        r->last_choice = STW_CHOICE_CONTINUE;
        stw_main_menu(r);
        return true;
    case STW_NOTE_DELETED:
    case STW_NOTE_DELETE_FAILED:
        switch (r->conf_from) {
        case STW_FROM_DELETE_LIST:
            stw_results_load(r);
            stw_names_list(r, STW_LIST_DELETE);
            break;
        case STW_FROM_RESULT_VIEW:
            stw_results_load(r);
            stw_names_list(r, STW_LIST_VIEW);
            break;
        case STW_FROM_RESULT_OPTIONS:
            // The options list used r->selected for its own row, so the names list gets its focus
            // back from r->chosen.
            r->selected = r->chosen;
            stw_results_load(r);
            stw_names_list(r, STW_LIST_VIEW);
            break;
        default:
            // To make room: the name asked for again.
            stw_name_query(r);
            break;
        }
        return true;
    case STW_NOTE_SAVED:
    case STW_NOTE_SAVE_FAILED:
        // The save is over, whether it worked or not, so the name and the query block are dropped;
        // until here they had to survive the detour of making room.
        SM_Free(r->name);
        SM_Free(r->query_block);
        stw_stopped_display(r);
        return true;
    default: r->note_kind = kind; return false;
    }
}
