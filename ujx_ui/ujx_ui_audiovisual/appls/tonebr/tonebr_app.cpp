// tonebrApplication: the request, the tone list and its panel, the preview,
// the options list, the file selection and the download links, the result.
#include "tonebr.h"

#include <cstring>

#include "FileDialogs.h"
#include "SimTrace.h"
#include "cm_commgr.h"
#include "fs.h"
#include "java_link_deleg.h"
#include "kmf_msg.h"
#include "opt_app.h"
#include "os_mem.h"
#include "srvtone.h"
#include "text.h"
#include "tonebr_panel.h"

namespace {

using T = tonebrApplication;

// Its address goes into kKind; no code in this file reads or sets it directly.
bool g_single = false;
// The most recently created browser, or null. Freeing clears it just when it still points at the
// object being freed, so an older browser going away leaves a newer one reachable.
T* g_live = nullptr;

// The cast holds as long as the GenApp part sits at the very start of tonebrApplication; no field
// may be put before it.
T* Self(GenApp* a) { return reinterpret_cast<T*>(a); }

// Internal events.
enum : std::uint16_t {
    // Dispatch also handles the bare code 0xFF for a closed panel in the same switch, so the
    // numbers here have to stay below it.
    kEvWait = 1,
    kEvRequest,    // (record)
    kEvMessage,    // (payload, key)
    kEvNotified,   // (code, a, b)
    kEvTimer,
    kEvOptBack,
    kEvOptKey,
    kEvOptChosen,  // (index)
    kEvFile,       // (code, file id)
    kEvLinkResult,
    kEvLinkEnded,
};
// TimerExpired compares the expired timer's purpose with this value and drops the others.
constexpr std::uint8_t kPreviewPurpose = 1;
constexpr std::uint16_t kPreviewTicks = 200;

// Choice codes of the list and of a file.
constexpr std::int32_t kChoiceItem = -5;
// Both codes are internal to this file: Finish turns them into a file or an item result, while
// other values of choice go out unchanged as the result's tone id. They must therefore differ from
// the TONEBR_CHOICE values.
constexpr std::int32_t kChoiceFile = -6;
// Preselection hints.
constexpr std::uint16_t kHint2715 = 0xFFFD, kHint925 = 0xFFFC, kHintList = 0xFFFB, kHintFile = 0xFFFA;

// 2715, 925, 1045, 827 and 817 do double duty: ShowOptions stores them in option_ids and
// OptionChosen switches on them, so two options must not share a text number.
constexpr std::uint16_t kTxtSoft1 = 2765, kTxtSoft2 = 2731, kTxtNoTone = 2911, kTxtFile = 827, kTxtDownload = 817,
                        kTxtPlace = 2457, kTxt2715 = 2715, kTxt925 = 925, kTxtToneList = 1045, kTxtFileTitle = 2776;
constexpr OocWord kTextAttr = 0x30040002;

// A null source gives an allocated empty string, so a null return means that the allocation
// failed. The caller owns the copy and frees it with os_block_dealloc.
ucs2_char* Dup(const ucs2_char* s) {
    std::size_t n = 0;
    while (s && s[n]) ++n;
    auto* c = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>((n + 1) * sizeof(ucs2_char))));
    if (!c) return nullptr;
    if (n) std::memcpy(c, s, n * sizeof(ucs2_char));
    c[n] = 0;
    return c;
}
// The cast relies on ucs2_char being 16 bits wide, like the characters of the tone list.
ucs2_char* Dup16(const std::uint16_t* s) { return Dup(reinterpret_cast<const ucs2_char*>(s)); }

// A message that could not be packed is null and is dropped without a report.
void SendTone(T* t, std::uint8_t* m) {
    if (m) CM_ComMgr_SendToResource(SRVTONE_RESOURCE, t, m);
}
// The answer comes back through MessageIn and is accepted only in TONEBR_S_WAIT_LIST, so callers
// set that state before they ask.
void ListRequest(T* t) {
    const ToneListReq r{0, 0, 1, 0};
    SendTone(t, srvtone_kmf_tone_list_req_pack(&r));
}
// The flag drops when the request goes out, not when the answer comes. Of the two callers, Moved
// ignores the answer and Leave waits for it in TONEBR_S_WAIT_STOP.
void StopRequest(T* t) {
    SendTone(t, srvtone_kmf_tone_stop_req_pack(0, 0, 0));
    t->preview_playing = 0;
}

void Command(T* t, std::uint16_t code, OocWord a = 0, OocWord b = 0, OocWord c = 0) {
    PanelApp_SendPanelCommand(t, code, a, b, c);
}

// Names copied by Build are marked as owned and freed here; the names of the fixed entries come
// from TEXT_ID and must not be freed. Pointer and count are reset, so a second call does nothing.
void FreeItems(T* t) {
    if (t->items) {
        for (std::uint8_t i = 0; i < t->count; ++i)
            if (t->items[i].owned && t->items[i].name) os_block_dealloc(const_cast<ucs2_char*>(t->items[i].name));
        os_block_dealloc(t->items);
    }
    t->items = nullptr;
    t->count = 0;
}
void FreeRecords(T* t) {
    SM_Free(t->title_record);
    SM_Free(t->index_record);
    SM_Free(t->index_text);
}

// Rows are counted in eight bits, so the number has three digits at most and fits the eight
// characters that OpenList allocates.
void SetIndexText(T* t, std::uint32_t value) {
    if (!t->index_text) return;
    text_number_format(value, t->index_text);
}

// ---- Finishing ----

void Finish(T* t) {
    // The record is filled first because it reads items, which are released below. If it cannot be
    // allocated, the browser still finishes and reports a null record. GenApp_Finish may free the
    // browser, so callers return at once and touch nothing of it afterwards.
    auto* r = SM_AllocZeroed<TonebrResult>();
    if (r) {
        r->tone_kind = TONEBR_KIND_OTHER;
        if (t->choice == kChoiceFile) {
            r->tone_id = static_cast<std::int32_t>(t->file_id);
            r->tone_kind = TONEBR_KIND_FILE;
            void* block = nullptr;
            std::uint32_t size = 0;
            // The block read from the file system belongs to this function and is released after
            // the copy. If the read fails, the result still carries the file id, with no name.
            if (fs_entry_record_read(t->file_id, FS_RECORD_ENTRY, &block, &size) == FS_OK && block) {
                // The zeroed buffer is one character longer than the most that is copied, so the
                // name stays terminated even when the record is cut at TONEBR_ENTRY_COPY bytes.
                auto* copy = static_cast<ucs2_char*>(SM_ZeroedAlloc(TONEBR_ENTRY_COPY + sizeof(ucs2_char)));
                if (copy) std::memcpy(copy, block, size < TONEBR_ENTRY_COPY ? size : TONEBR_ENTRY_COPY);
                r->name = copy;
                os_block_dealloc(block);
            }
        } else if (t->choice == kChoiceItem && t->items && t->highlight < t->count) {
            const TonebrItem& item = t->items[t->highlight];
            r->tone_id = item.tone_id;
            // The entry without a tone and the free places are not tones, so they go out as the
            // other kind, with their special id kept in tone_id.
            r->tone_kind = item.tone_id == TONEBR_ID_NONE || item.tone_id == TONEBR_ID_FREE_PLACE ? TONEBR_KIND_OTHER
                                                                                                 : TONEBR_KIND_TONE;
            r->list_tone_id = item.tone_id;
            // The name is copied since the item's own text is freed a few lines below. After back
            // or exit no name is given.
            if (t->end_code == TONEBR_SELECTED) r->name = Dup(text_get(item.name, text_current_language));
        } else {
            // Reached for choices such as TONEBR_CHOICE_2715, which go out as they are, and for an
            // item choice without a usable row, for example before a list was built, which gives
            // 0.
            r->tone_id = t->choice == kChoiceItem ? 0 : t->choice;
        }
        r->result = t->end_code;
    }
    FreeItems(t);
    FreeRecords(t);
    GenApp_Finish(&t->g, TONEBR_RESULT, ooc_ptr(r), 0, 0);
}

void ShowOptions(T* t);

// ---- The list ----

void OpenList(T* t) {
    // Blocks left from an earlier opening are used again. The records hold pointers to the
    // request's title and to index_text, so these have to live until the panel has closed; Closed
    // is where they are released.
    if (!t->title_record) t->title_record = SM_AllocZeroed<TonebrTextRecord>();
    if (!t->index_record) t->index_record = SM_AllocZeroed<TonebrTextRecord>();
    if (!t->index_text) t->index_text = SM_AllocZeroed<ucs2_char>(8);
    if (!t->title_record || !t->index_record || !t->index_text) {
        t->end_code = TONEBR_EXIT;
        t->choice = TONEBR_CHOICE_NONE;
        return Finish(t);
    }
    *t->title_record = TonebrTextRecord{3, kTextAttr, t->request->title};
    SetIndexText(t, t->highlight);
    *t->index_record = TonebrTextRecord{3, kTextAttr, t->index_text};
    // The state is set before the panel is asked for, because Dispatch takes the panel's
    // notifications only in the two list states.
    t->g.state = TONEBR_S_LIST;
    GenApp_RequestPanel(&t->g, SM_REQUEST_OPEN_ANEW, TONEBR_S_LIST, &tonebr_list_panel, 0);
}

// Finds the row to open on and leaves in current_id a tone the list really has. With ids 5, 7, 9
// and 7 wanted, row 1 is highlighted, current_id stays 7 and current_flag is set. With 4 wanted,
// row 0 is highlighted and current_id becomes 5.
void Highlight(T* t) {
    TonebrParams* r = t->request;
    t->highlight = 0;
    t->current_flag = 0;
    // A request that starts at the file selection opens on the file entry. The early return leaves
    // current_id as the owner gave it.
    if (!t->from_options && r->start_mode == TONEBR_START_FILE_SELECT && t->file_entry >= 0) {
        t->highlight = static_cast<std::uint16_t>(t->file_entry);
        t->hint = kHintFile;
        return;
    }
    // Item ids are 16 bits wide, so the wanted id is cut to the same width before the comparison.
    // It is saved first because the next line overwrites current_id.
    const auto wanted = static_cast<std::uint16_t>(r->current_id);
    r->current_id = t->count ? t->items[0].tone_id : r->current_id;
    for (std::uint8_t i = 0; i < t->count; ++i) {
        if (t->items[i].tone_id != wanted) continue;
        t->highlight = i;
        // For row 0 current_id already holds the right id from above, and the flag stays clear.
        if (i != 0) {
            t->current_flag = 1;
            r->current_id = wanted;
        }
        break;
    }
}

// Turns the tone service's list into rows: no tone, free places, built-in tones, stored tunes,
// then the file and download entries, each group as the request's flags ask. False means a payload
// that does not unpack or a failed allocation; an empty list is a success with items null.
bool Build(T* t, const std::uint8_t* payload) {
    ToneListResp list{};
    if (!srvtone_kmf_tone_list_unpack(payload, &list)) {
        SimTraceWrite("tonebr: a tone list that does not unpack dropped\n");
        return false;
    }
    const std::uint16_t flags = t->request->flags;
    const bool options_first = (flags & TONEBR_OPTIONS_FIRST) != 0;
    unsigned builtin = 0, stored = 0;
    // The id alone tells the two groups apart: below TONEBR_FIRST_STORED is built in, the rest is
    // stored.
    for (const ToneListNode* n = list.entries; n; n = n->next) (n->tone_id < TONEBR_FIRST_STORED ? builtin : stored)++;
    // With the places, the stored tunes fill the five places; free places
    // come first. The list ends with the fixed entries.
    if (stored > TONEBR_STORED_PLACES) stored = TONEBR_STORED_PLACES;
    // This is the room to allocate, worked out by the same conditions as the filling below; a
    // change to one needs the same change to the other. With all flags but options first, 10
    // built-in tones and 2 stored tunes: 1 + 10 + 3 free places + 2 + 1 + 1 = 18 rows.
    unsigned count = (flags & TONEBR_NO_TONE ? 1 : 0) + (flags & TONEBR_BUILTIN ? builtin : 0);
    unsigned free_places = 0;
    if (flags & TONEBR_PLACES) {
        free_places = TONEBR_STORED_PLACES - stored;
        count += free_places;
    }
    if (flags & TONEBR_STORED) count += stored;
    // When the options list comes first it offers the file selection and the downloads itself, so
    // the tone list leaves them out.
    const bool file = (flags & TONEBR_FILE_SELECT) && !options_first;
    const bool download = (flags & TONEBR_DOWNLOAD) && !options_first;
    count += (file ? 1 : 0) + (download ? 1 : 0);
    // The row count is kept in eight bits, and so are the loops over it.
    if (count > 255) count = 255;
    // An earlier list goes before the new one is stored. The entry positions are reset with it, -1
    // meaning that the entry is not in the list.
    FreeItems(t);
    t->file_entry = t->download_entry = -1;
    t->items = count ? SM_AllocZeroed<TonebrItem>(count) : nullptr;
    if (count && !t->items) {
        // From here on the unpacked nodes belong to Build and must be released on each way out.
        srvtone_tone_list_free(list.entries);
        return false;
    }
    unsigned k = 0;
    // Takes over an owned name in both cases: it goes into the row, or is freed when the array is
    // full.
    auto add = [&](const ucs2_char* name, std::uint16_t id, bool owned) {
        if (k >= count) {
            if (owned && name) os_block_dealloc(const_cast<ucs2_char*>(name));
            return;
        }
        t->items[k++] = TonebrItem{name, id, static_cast<std::uint8_t>(owned ? 1 : 0)};
    };
    if (flags & TONEBR_NO_TONE) add(TEXT_ID(kTxtNoTone), TONEBR_ID_NONE, false);
    // Each free place gets its own numbered text. With 2 stored tunes, p runs from 1 to 3.
    for (unsigned p = 1; p <= free_places; ++p) add(Dup(text_format(TEXT_ID(kTxtPlace), p)), TONEBR_ID_FREE_PLACE, true);
    if (flags & TONEBR_BUILTIN)
        for (const ToneListNode* n = list.entries; n; n = n->next)
            if (n->tone_id < TONEBR_FIRST_STORED) add(Dup16(n->name), n->tone_id, true);
    if (flags & TONEBR_STORED) {
        // Stored tunes are taken in the order of the list until the limit is reached: with 7 of
        // them, the first 5 become rows.
        unsigned taken = 0;
        for (const ToneListNode* n = list.entries; n && taken < stored; n = n->next)
            if (n->tone_id >= TONEBR_FIRST_STORED) add(Dup16(n->name), n->tone_id, true), ++taken;
    }
    if (file) {
        // The position is noted before the row is added, as k then still is the index the row will
        // get.
        t->file_entry = static_cast<std::int16_t>(k);
        add(TEXT_ID(kTxtFile), TONEBR_ID_NONE, false);
    }
    if (download) {
        t->download_entry = static_cast<std::int16_t>(k);
        add(TEXT_ID(kTxtDownload), TONEBR_ID_NONE, false);
    }
    // Only the entries filled count: a flag 0x0004 request without the
    // stored tunes lists its free places and no more.
    t->count = static_cast<std::uint8_t>(k);
    // The nodes can go now because the rows hold copies of their names.
    srvtone_tone_list_free(list.entries);
    return true;
}

void Listed(T* t, const std::uint8_t* payload) {
    if (!Build(t, payload)) {
        t->end_code = TONEBR_EXIT;
        t->choice = TONEBR_CHOICE_NONE;
        return Finish(t);
    }
    Highlight(t);
    OpenList(t);
}

// Sends the opened panel its first contents. The range makes the panel ask for icons, which Icons
// answers with further commands.
void Fill(GenApp* a, std::uint8_t owner_state) {
    T* t = Self(a);
    if (owner_state != TONEBR_S_LIST) return;
    // The range carries the index of the last row, not the number of rows: 12 items send 11, and
    // the panel adds one again.
    const OocWord last = t->count ? t->count - 1u : 0u;
    Command(t, TONEBR_CMD_RANGE, last, t->highlight, t->highlight);
    const ucs2_char* s1 = t->request->softkey_1 ? t->request->softkey_1 : TEXT_ID(kTxtSoft1);
    const ucs2_char* s2 = t->request->softkey_2 ? t->request->softkey_2 : TEXT_ID(kTxtSoft2);
    ooc_send(t, PANELAPP_COMMAND, TONEBR_CMD_SOFTKEYS, ooc_ptr(s1), ooc_ptr(s2));
    Command(t, TONEBR_CMD_INDEX, 0, ooc_ptr(t->index_record));
    Command(t, TONEBR_CMD_TITLE, 0, ooc_ptr(t->title_record));
}

// Answers the panel's request for rows, cut at the end of the list: with 12 items, first 10 and
// number 5, rows 10 and 11 are sent. The panel gets each record and hands it back for Returned to
// free. The text inside still belongs to the item, so items must outlive the panel's use of it.
void ItemTexts(T* t, std::uint32_t first, std::uint32_t number) {
    for (std::uint32_t i = first; number > 0 && i < t->count; ++i, --number) {
        auto* rec = SM_AllocZeroed<TonebrItemText>();
        if (!rec) return;
        *rec = TonebrItemText{0x0092, 0x7DCB, 0x3004, t->items[i].name, 0};
        // Counted before the send, so that an acknowledgement arriving during the send finds its
        // record already counted.
        ++t->unacknowledged;
        Command(t, TONEBR_CMD_ITEM, i, ooc_ptr(rec));
    }
}

const std::uint8_t kIcon = 0;  // the list's one icon record

// Answers the icon request that follows a range. The record and its array go to the panel and come
// back as TONEBR_BLOCK_ICONS; the pointers in the array lead to the static kIcon and are not
// freed.
void Icons(T* t, std::uint32_t first, std::uint32_t number) {
    auto* rec = SM_AllocZeroed<TonebrIcons>();
    if (!rec) return;
    if (number > t->count) number = t->count;
    rec->first = first;
    rec->count = number;
    rec->icons = number ? SM_AllocZeroed<const void*>(number) : nullptr;
    for (std::uint32_t i = 0; rec->icons && i < number; ++i) rec->icons[i] = &kIcon;
    Command(t, TONEBR_CMD_ICONS, ooc_ptr(rec));
    SetIndexText(t, t->highlight);
    Command(t, TONEBR_CMD_COUNT, 0, t->count ? t->count - 1u : 0u);
    Command(t, TONEBR_CMD_INDEX, 0, ooc_ptr(t->index_record));
    // The highlighted row (row 0 here would drop the highlight the list
    // opened with).
    Command(t, TONEBR_CMD_FOCUS, 0, t->highlight);
}

// Frees what the panel hands back. The icon array goes before the record that holds its pointer,
// and an item record goes without its text, which FreeItems releases later.
void Returned(OocWord kind, OocWord record) {
    if (!record) return;
    if (kind == TONEBR_BLOCK_ICONS) {
        auto* r = ooc_as<TonebrIcons>(record);
        if (r->icons) os_block_dealloc(r->icons);
        os_block_dealloc(r);
    } else if (kind == TONEBR_BLOCK_ITEM) {
        os_block_dealloc(ooc_as<void>(record));
    }
}

// A move of the user restarts the wait for the preview, so passing quickly over rows plays none of
// them.
void Moved(T* t, std::uint32_t to) {
    GenApp_StopTimer(&t->g);
    if (to >= t->count) to = t->count ? t->count - 1u : 0u;
    t->highlight = static_cast<std::uint16_t>(to);
    // The user sees rows counted from one: index 4 shows as 5.
    SetIndexText(t, to + 1);
    // The panel has moved its focus itself: no focus command back, which
    // would move it back to a row the user has already left.
    Command(t, TONEBR_CMD_INDEX, 0, ooc_ptr(t->index_record));
    if (t->preview_playing) StopRequest(t);
    const bool current = t->items && t->items[to].tone_id == static_cast<std::uint16_t>(t->request->current_id);
    // The tune the list opened on is not played as long as the user has not left it. Opened on row
    // 3, a report for row 3 starts no timer; a move to row 4 clears the flag, and coming back to
    // row 3 then does start it.
    if (t->current_flag && current) {
        t->g.state = TONEBR_S_LIST;
        return;
    }
    t->current_flag = 0;
    // Dispatch calls Preview only in TONEBR_S_LIST_TIMER, so an expiry that arrives after the
    // state has changed is ignored.
    GenApp_StartTimer(&t->g, kPreviewTicks, kPreviewPurpose);
    t->g.state = TONEBR_S_LIST_TIMER;
}

// Plays the highlighted tone after the timer. The state returns to the plain list first, including
// for rows that have nothing to play.
void Preview(T* t) {
    t->g.state = TONEBR_S_LIST;
    if (!t->items || t->highlight >= t->count) return;
    const std::uint16_t id = t->items[t->highlight].tone_id;
    t->last_previewed = id;
    if (id == TONEBR_ID_NONE || id == TONEBR_ID_FREE_PLACE) return;
    const TonebrParams* r = t->request;
    // A volume outside 1 to 10 is sent as 0xFF, without the 0x0010 flag. Vibra 1 with volume 7
    // gives flags 0x4410 and volume 7; vibra 0 with volume 0 gives flags 0 and 0xFF.
    const bool volume = r->volume >= 1 && r->volume <= 10;
    std::uint16_t flags = r->vibra == 1 ? 0x4400 : r->vibra == 2 ? 0x4000 : 0;
    if (volume) flags |= 0x0010;
    const TonePlayReq play{0, id, 1, 1, flags, static_cast<std::uint8_t>(volume ? r->volume : 0xFF), 0, 0, 0, 0,
                           nullptr};
    if (std::uint8_t* m = srvtone_kmf_tone_play_req_pack(&play)) {
        CM_ComMgr_SendToResource(SRVTONE_RESOURCE, t, m);
        // Set only when a request really went out; otherwise Leave would wait for the answer to a
        // stop of nothing.
        t->preview_playing = 1;
    }
}

void Close(T* t) {
    // The state comes first because the closing event 0xFF is taken only in TONEBR_S_CLOSING. With
    // a panel open, PanelClosed sends that event later.
    t->g.state = TONEBR_S_CLOSING;
    GenApp_ReleasePanel(&t->g);
    // Without a panel to wait for, the choice at once.
    if (t->g.panel_state == SM_PANEL_NONE) GenApp_Dispatch(&t->g, 0xFF);
}

// The key's code becomes the result code. A playing preview is stopped first and the list closes
// when the stop is answered; without one it closes at once.
void Leave(T* t, std::uint8_t key) {
    t->end_code = key;
    GenApp_StopTimer(&t->g);
    if (t->preview_playing) {
        StopRequest(t);
        t->g.state = TONEBR_S_WAIT_STOP;
        return;
    }
    Close(t);
}

void OpenFileSelect(T* t);
void OpenDownload(T* t);

// The panel has closed (and every item text has come back): the choice.
void Closed(T* t) {
    // The panel showed texts through these records, so they are released here and not when the
    // closing begins.
    FreeRecords(t);
    if (t->from_options) {
        if (t->end_code == TONEBR_BACK) {
            // Choosing the tone list again requests a fresh one, so the old rows are not kept.
            FreeItems(t);
            return ShowOptions(t);
        }
        t->choice = kChoiceItem;
        return Finish(t);
    }
    t->choice = kChoiceItem;
    // The items are kept while a delegate runs, so that ShowAgain can open the same list at the
    // same row.
    if (t->end_code == TONEBR_SELECTED && t->file_entry >= 0 && t->highlight == t->file_entry) return OpenFileSelect(t);
    if (t->end_code == TONEBR_SELECTED && t->download_entry >= 0 && t->highlight == t->download_entry)
        return OpenDownload(t);
    Finish(t);
}

// The arguments depend on the code: first row and number for texts and icons, the row in b for a
// focus move, the key code in a for a key.
void ListNotified(T* t, std::uint16_t code, OocWord a, OocWord b) {
    switch (code) {
        case TONEBR_NTF_ITEMS: ItemTexts(t, static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)); break;
        case TONEBR_NTF_ICONS: Icons(t, static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)); break;
        case TONEBR_NTF_FOCUS: Moved(t, static_cast<std::uint32_t>(b)); break;
        case TONEBR_NTF_KEY: Leave(t, static_cast<std::uint8_t>(a)); break;
        default: break;
    }
}

// ---- The list shown again after a delegate ----

void ShowAgain(T* t) {
    // Goes back to where the delegate was started: the options list, or the tone list with its
    // kept rows. A new list is requested only when there are no rows.
    if (t->from_options) return ShowOptions(t);
    if (!t->items) {
        t->g.state = TONEBR_S_WAIT_LIST;
        return ListRequest(t);
    }
    OpenList(t);
}

// ---- The options list ----

void ShowOptions(T* t) {
    // At most five options are added, so option_ids and the arrays of the start record need room
    // for five. With options 2715 and file select set, the ids are 2715, 1045, 827, and the hint
    // kHintFile selects index 2.
    const std::uint16_t flags = t->request->flags;
    std::uint8_t n = 0;
    std::uint8_t selected = 0;
    auto add = [&](std::uint32_t id, std::uint16_t hint) {
        // A hint of 0 means none, so the download entry cannot be preselected; without a match the
        // first option is.
        if (hint && t->hint == hint) selected = n;
        t->option_ids[n++] = id;
    };
    if (flags & TONEBR_OPTION_2715) add(kTxt2715, kHint2715);
    if (flags & TONEBR_OPTION_925) add(kTxt925, kHint925);
    // Added without a condition, so the options list has at least one entry.
    add(kTxtToneList, kHintList);
    if (flags & TONEBR_FILE_SELECT) add(kTxtFile, kHintFile);
    if (flags & TONEBR_DOWNLOAD) add(kTxtDownload, 0);
    t->option_count = n;
    auto* o = SM_AllocZeroed<OptListDelegStart>();
    // The delegate is created only if its record could be allocated, so one test of d covers both
    // failures.
    void* d = o ? opt_delegApplication_create(0, t) : nullptr;
    if (!d) {
        if (o) os_block_dealloc(o);
        t->end_code = TONEBR_EXIT;
        t->choice = TONEBR_CHOICE_NONE;
        return Finish(t);
    }
    for (std::uint8_t i = 0; i < n; ++i) {
        o->items[i] = TEXT_ID(static_cast<std::uint16_t>(t->option_ids[i]));
        o->icons[i] = 1;
    }
    o->title = t->request->title;
    o->texts[0] = t->request->softkey_1 ? t->request->softkey_1 : TEXT_ID(kTxtSoft1);
    o->texts[1] = t->request->softkey_2 ? t->request->softkey_2 : TEXT_ID(kTxtSoft2);
    o->flags = OPT_FLAG_NO_GONE;
    o->selected = selected;
    o->count = n;
    // Pointer and state are in place before the start message, so that a report sent during the
    // start is accepted.
    t->options = d;
    t->g.state = TONEBR_S_OPTIONS;
    // The options list copies the record.
    ooc_send1(d, OPT_DELEG_START, ooc_ptr(o));
    os_block_dealloc(o);
}

// The delegate counts as finished once it has reported a choice; with the pointer cleared, Freeing
// sends it no withdrawal. An index beyond the options ends the browser.
void OptionChosen(T* t, std::uint32_t index) {
    t->options = nullptr;
    if (index >= t->option_count) return Finish(t);
    switch (t->option_ids[index]) {
        case kTxt2715:
            t->choice = TONEBR_CHOICE_2715;
            t->end_code = TONEBR_SELECTED;
            return Finish(t);
        case kTxt925:
            t->choice = TONEBR_CHOICE_925;
            t->end_code = TONEBR_SELECTED;
            return Finish(t);
        case kTxtToneList:
            // Makes Closed return to the options list when the user leaves the tone list with
            // back.
            t->from_options = 1;
            t->g.state = TONEBR_S_WAIT_LIST;
            return ListRequest(t);
        case kTxtFile: t->end_code = TONEBR_SELECTED; return OpenFileSelect(t);
        case kTxtDownload: t->end_code = TONEBR_SELECTED; return OpenDownload(t);
        default: return Finish(t);
    }
}

// ---- The file selection ----

const std::uint32_t kFileKinds[2] = {2, 0x40000};
const FileSelectFilter kFilter = {{{1, 1, 0, &kFileKinds[0]}, {1, 1, 0, &kFileKinds[1]}}};

void OpenFileSelect(T* t) {
    auto* s = SM_AllocZeroed<FileSelectStart>();
    void* d = s ? FileSelectDelegApplication_create(0, t) : nullptr;
    if (!d) {
        if (s) os_block_dealloc(s);
        return ShowAgain(t);
    }
    // The file hint is used up once the selection opens: an options list shown afterwards no
    // longer preselects the file entry.
    if (t->hint == kHintFile) t->hint = 0;
    *s = FileSelectStart{FILE_SELECT_KIND, &kFilter, TEXT_ID(kTxtFileTitle), 11, {0, 1, 2, 1}};
    t->file_select = d;
    // Cleared so that an end without an earlier report is not taken for the outcome of a previous
    // selection.
    t->file_code = 0;
    t->g.state = TONEBR_S_FILE_SELECT;
    ooc_send1(d, FILE_SELECT_DELEG_START, ooc_ptr(s));
}

// Reports 1, 2 and 3 are only noted; the decision falls at FILE_SELECT_ENDED. Report 1 with file
// 40 and then the end finishes with file 40. After 3 the browser exits, and after 2 or no report
// the earlier list is shown again.
void FileReport(T* t, std::uint32_t code, std::uint32_t file) {
    switch (code) {
        case 1:
            t->file_id = file;
            t->choice = kChoiceFile;
            t->file_code = code;
            break;
        case 2:
        case 3: t->file_code = code; break;
        case FILE_SELECT_ENDED:
            t->file_select = nullptr;
            if (t->file_code == 1) return Finish(t);
            if (t->file_code == 3) {
                t->end_code = TONEBR_EXIT;
                return Finish(t);
            }
            // Undoes a file choice that a later report has replaced.
            t->choice = kChoiceItem;
            return ShowAgain(t);
        default: break;
    }
}

// ---- The download links ----

void OpenDownload(T* t) {
    void* d = LinkDelegApplication_Create(t);
    if (!d) return ShowAgain(t);
    t->download = d;
    t->g.state = TONEBR_S_DOWNLOAD;
    // The parameter lives on the stack, so it is valid only until the send returns.
    LinkDelegStartParameter p{nullptr, 1, 0, 0, 0};
    ooc_send1(d, LINK_DELEG_START, ooc_ptr(&p));
}

// ---- Dispatch ----

void Dispatch(GenApp* a, std::uint16_t event, OocWord x1, OocWord x2, OocWord x3) {
    // The state decides whether an event counts: one that arrives in another state is dropped,
    // which covers late answers and timers. A handler may end and free the browser, so nothing
    // after the switch may use it.
    T* t = Self(a);
    switch (event) {
        case kEvWait:
            t->last_previewed = TONEBR_ID_FREE_PLACE;
            t->file_entry = t->download_entry = -1;
            a->state = TONEBR_S_WAIT_REQUEST;
            break;
        case kEvRequest: {
            // A second start request finds another state and is ignored.
            if (a->state != TONEBR_S_WAIT_REQUEST) break;
            auto* r = ooc_as<TonebrParams>(x1);
            if (!r) break;
            // The owner's record is kept by pointer, and Highlight writes to its current_id, so it
            // must stay valid and writable until the browser has finished.
            t->request = r;
            if (r->flags & TONEBR_OPTIONS_FIRST) {
                const auto current = static_cast<std::uint16_t>(r->current_id);
                switch (r->start_mode) {
                    case TONEBR_START_FILE_SELECT: t->hint = kHintFile; break;
                    case TONEBR_START_TONE_LIST: t->hint = kHintList; break;
                    case TONEBR_START_CURRENT:
                        // The current id itself serves as the hint: 0xFFFD or 0xFFFC preselects
                        // option 2715 or 925, and an id equal to none of the hints leaves the
                        // first option selected.
                        t->hint = current == TONEBR_ID_NONE || current == TONEBR_ID_FREE_PLACE ? kHintList : current;
                        break;
                    default: t->hint = 0; break;
                }
                t->from_options = 1;
                return ShowOptions(t);
            }
            a->state = TONEBR_S_WAIT_LIST;
            ListRequest(t);
            break;
        }
        case kEvMessage: {
            const auto* p = ooc_as<const std::uint8_t>(x1);
            const auto key = static_cast<std::uint16_t>(x2);
            // The key holds the resource in its high byte and the message number in its low byte.
            if (key == (SRVTONE_RESOURCE << 8 | TONE_LIST_RESP) && a->state == TONEBR_S_WAIT_LIST) return Listed(t, p);
            if (key == (SRVTONE_RESOURCE << 8 | TONE_STOP_RESP) && a->state == TONEBR_S_WAIT_STOP) return Close(t);
            break;
        }
        case kEvNotified:
            if (a->state == TONEBR_S_LIST || a->state == TONEBR_S_LIST_TIMER)
                ListNotified(t, static_cast<std::uint16_t>(x1), x2, x3);
            break;
        case kEvTimer:
            if (a->state == TONEBR_S_LIST_TIMER) Preview(t);
            break;
        case 0xFF:  // the panel has closed
            if (a->state == TONEBR_S_CLOSING) Closed(t);
            break;
        case kEvOptBack:
            if (a->state != TONEBR_S_OPTIONS) break;
            t->options = nullptr;
            t->end_code = TONEBR_BACK;
            return Finish(t);
        case kEvOptKey:
            if (a->state != TONEBR_S_OPTIONS) break;
            t->options = nullptr;
            t->end_code = TONEBR_EXIT;
            return Finish(t);
        case kEvOptChosen:
            if (a->state == TONEBR_S_OPTIONS) OptionChosen(t, static_cast<std::uint32_t>(x1));
            break;
        case kEvFile:
            if (a->state == TONEBR_S_FILE_SELECT)
                FileReport(t, static_cast<std::uint32_t>(x1), static_cast<std::uint32_t>(x2));
            break;
        case kEvLinkResult:
            if (a->state == TONEBR_S_DOWNLOAD) a->state = TONEBR_S_DOWNLOAD_ANSWERED;
            break;
        case kEvLinkEnded:
            // Both states are accepted because the links may end without having reported a result.
            if (a->state != TONEBR_S_DOWNLOAD_ANSWERED && a->state != TONEBR_S_DOWNLOAD) break;
            t->download = nullptr;
            ShowAgain(t);
            break;
        default: break;
    }
    (void)x3;
}

void Notified(GenApp* a, std::uint16_t code, OocWord v1, OocWord v2) { GenApp_Dispatch(a, kEvNotified, code, v1, v2); }
void TimerExpired(GenApp* a, std::uint8_t purpose) {
    if (purpose == kPreviewPurpose) GenApp_Dispatch(a, kEvTimer);
}
void Freeing(GenApp* a) {
    T* t = Self(a);
    // A delegate still running (the owner's terminate) goes with the
    // browser: none may report to it once it is freed.
    if (void* d = t->options) {
        // Each pointer is cleared before its delegate is told to stop, so the browser no longer
        // refers to it during the send.
        t->options = nullptr;
        ooc_send0(d, OPT_DELEG_WITHDRAW);
    }
    if (void* d = t->download) {
        t->download = nullptr;
        ooc_send0(d, LINK_DELEG_KILL);
    }
    if (void* d = t->file_select) {
        t->file_select = nullptr;
        ooc_send0(d, TONEBR_TERMINATE);
    }
    FreeItems(t);
    FreeRecords(t);
    if (g_live == t) g_live = nullptr;
}

// Declared ahead because the kind, the handlers and the event table below refer to the class,
// whose definition in turn needs the table.
extern const OocClass kClass;
// Joins this browser to the general application: the functions at the end are its hooks. Start's
// request is accepted only after Dispatch has handled kEvWait.
const GenAppKind kKind = {&kClass, &g_single, offsetof(T, stack), 3, true, nullptr, kEvWait,
                          SM_PANEL_OPEN_RELEASABLE, Dispatch, Fill, Notified, TimerExpired, Freeing};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind, a1, a2, a3);
}
OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    GenApp_Dispatch(GenApp_Of(o), kEvRequest, a1);
    return 0;
}
OocWord MessageIn(void* o, std::uint16_t id, OocWord proxy, OocWord payload, OocWord key) {
    // The panel server's messages are PanelApp's.
    if ((key >> 8 & 0xFF) != SRVTONE_RESOURCE) return ooc_send_super(&kClass, o, id, proxy, payload, key);
    // Build copies the names it needs, so nothing points into the payload once the dispatch
    // returns.
    auto* p = ooc_as<std::uint8_t>(payload);
    // The handling may end and free the browser: the message is freed after.
    GenApp_Dispatch(GenApp_Of(o), kEvMessage, payload, key);
    if (p) CM_KMFMes_Free(p);
    return 0;
}
// The blocks the panel hands back and the acknowledgements are taken in
// every state, so that none is lost while the list closes.
OocWord PanelNotified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    T* t = static_cast<T*>(o);
    // The notification code is in the low 16 bits of the first argument.
    const auto code = static_cast<std::uint16_t>(a1 & 0xFFFF);
    if (code == TONEBR_NTF_RETURNED) {
        Returned(a2, a3);
        return 0;
    }
    if (code == TONEBR_NTF_ACK) {
        // The test keeps a surplus acknowledgement from wrapping the counter below zero.
        if (t->unacknowledged) --t->unacknowledged;
        return 0;
    }
    return GenApp_PanelNotified(o, id, a1, a2, a3);
}
OocWord PanelClosed(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    T* t = static_cast<T*>(o);
    // Read before the call, since the call may free the browser; after SM_PANEL_CLOSING_END
    // nothing of it may be touched.
    const std::uint8_t before = t->g.panel_state;
    GenApp_PanelClosed(o, id, a1, a2, a3);
    // Freed when it was ending; else the choice once the list is closed.
    if (before == SM_PANEL_CLOSING_END) return 0;
    if (t->g.panel_state == SM_PANEL_NONE) GenApp_Dispatch(&t->g, 0xFF);
    return 0;
}
// Turns the delegates' reports into internal events, so that Dispatch can check them against the
// state like the others.
OocWord Delegate(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    GenApp* a = GenApp_Of(o);
    switch (id) {
        case OPT_DELEG_BACK: GenApp_Dispatch(a, kEvOptBack); break;
        case OPT_DELEG_KEY: GenApp_Dispatch(a, kEvOptKey, a1); break;
        case OPT_DELEG_CHOSEN: GenApp_Dispatch(a, kEvOptChosen, a1); break;
        case FILE_SELECT_DELEG_REPORT: GenApp_Dispatch(a, kEvFile, a1, a2); break;
        case LINK_DELEG_EXIT: GenApp_Dispatch(a, kEvLinkResult, a1); break;
        case LINK_DELEG_ENDED: GenApp_Dispatch(a, kEvLinkEnded); break;
        default: break;
    }
    return 0;
}

// The class below states the number of entries, 14, without the closing pair; adding or removing a
// handler means changing that number too.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, PanelNotified},
    {PANELAPP_CLOSED, PanelClosed},
    {GEN_APP_TERMINATE, GenApp_Terminate},
    {CM_TIMER_EXPIRY, GenApp_TimerExpired},
    {CL_MESSAGE_IN, MessageIn},
    {TONEBR_START, Start},
    {OPT_DELEG_BACK, Delegate},
    {OPT_DELEG_KEY, Delegate},
    {OPT_DELEG_CHOSEN, Delegate},
    {FILE_SELECT_DELEG_REPORT, Delegate},
    {LINK_DELEG_EXIT, Delegate},
    {LINK_DELEG_ENDED, Delegate},
    {0, nullptr},
};
const OocClass kClass = {&kClass, &PanelApp_Class, kEvents, 14, sizeof(T), "tonebrApplication"};

}  // namespace

// For the receiver of the result: name and record are separate blocks, and the name goes first
// because the record holds its pointer. A null result or name is accepted.
void tonebr_result_free(TonebrResult* r) {
    if (!r) return;
    if (r->name) os_block_dealloc(r->name);
    os_block_dealloc(r);
}

// A failed creation leaves the instance known before in place.
void* tonebrApplication_Create(OocWord object, void* owner) {
    void* a = GenApp_Create(&kKind, static_cast<std::uint16_t>(object), owner);
    if (a) g_live = static_cast<T*>(a);
    return a;
}

tonebrApplication* tonebrApplication_instance() { return g_live; }
