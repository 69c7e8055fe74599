// The MMS folder dialog: the folder choice, the folder search, reading the
// folder into rows (with the phonebook's names), the list panel's
// requests, the viewer and the read marks.
#include "mms_folder_deleg.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "indicators.h"
#include "kmf_params.h"
#include "message_reference.h"
#include "msg_engine_interface.h"
#include "note_panels.h"
#include "os_mem.h"
#include "panel.h"
#include "row_panel.h"
#include "pnl_list.h"
#include "wgt_anim.h"
#include "wgt_pixmap.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"
#include "wgt_phonenum.h"

namespace {

using D = mms_folder_delegApplication;

D* Self(void* o) { return static_cast<D*>(o); }
// The pointer is reused unchanged, so the GenApp part must stay the first member of the dialog's
// structure.
D* Self(GenApp* a) { return reinterpret_cast<D*>(a); }

void Trace(const char* what) { std::fprintf(stderr, "mms_folder_deleg: %s\n", what); }

// Internal events.
enum : std::uint16_t {
    // Dispatch takes these events in turn. The dialog also raises some of them on itself:
    // kEvOptionsGone, kEvUpdateFailed and kEvStatusFailed stand in for an answer when the list,
    // the view update or the store request fails at once, so both cases run the same code.
    kEvReady = 1,
    kEvStart,
    kEvChoiceBack,
    kEvChoiceExit,
    kEvChoiceOk,
    kEvOptionsGone,
    kEvUpdated,
    kEvUpdateFailed,
    kEvNameReply,
    kEvViewerResult,
    kEvViewerEnded,
    kEvStatusSaved,
    kEvStatusFailed,
    kEvTimer,
    kEvEndKey,
    kEvNoteEnded,
    kEvBack,
    kEvEnd,
    kEvSelect,
    kEvSearch,
};

// Resource and message ids of the phonebook's read request and answer.
constexpr std::uint8_t kPhonebook = 0x03;
constexpr std::uint8_t kReadRequest = 0x07;
// The resource id in the high byte (0x03) and the message id of the answer in the low byte (0x08).
// MessageIn compares it with the low 16 bits of its third argument.
constexpr std::uint16_t kReadAnswerKey = 0x0308;
constexpr std::uint8_t kFieldName = 7, kFieldEmail = 8, kFieldNumber = 11;

// The text ids of one folder: the title over its list and its line in the folder choice.
struct FolderInfo {
    std::uint16_t title;
    std::uint16_t choice;
};
// Indexed by the folder index, in the order FolderOf uses: 0 inbox, 1 outbox, 2 sent, 3 drafts.
// The choice list shows the entries in this order, so the chosen item number is the folder index;
// a new order must be made in both places and in mms_folder_viewer_mode.
constexpr FolderInfo kFolders[4] = {{MMS_FOLDER_TXT_INBOX, MMS_FOLDER_TXT_CHOICE_INBOX},
                                    {MMS_FOLDER_TXT_OUTBOX, MMS_FOLDER_TXT_CHOICE_OUTBOX},
                                    {MMS_FOLDER_TXT_SENT, MMS_FOLDER_TXT_CHOICE_SENT},
                                    {MMS_FOLDER_TXT_DRAFTS, MMS_FOLDER_TXT_CHOICE_DRAFTS}};

// Result code by exit kind.
constexpr OocWord kResultOf[5] = {MMS_FOLDER_NOTHING, MMS_FOLDER_FOUND, MMS_FOLDER_EXIT, MMS_FOLDER_FAILED,
                                  MMS_FOLDER_FREED};

OocWord Ref(const ucs2_char* text) { return ooc_ptr(text); }

// The copy belongs to the caller and is freed with os_block_dealloc. The result is none for no
// text and also when memory runs out, so callers must cope with a missing copy.
ucs2_char* Dup(const ucs2_char* text) {
    if (!text) return nullptr;
    const std::uint32_t n = ucs2_strlen(text);
    auto* copy = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (copy) std::memcpy(copy, text, (n + 1) * sizeof(ucs2_char));
    return copy;
}

// Takes the pointer by reference and clears it, so a second call on the same field does nothing.
void FreeText(ucs2_char*& text) {
    if (text) os_block_dealloc(text);
    text = nullptr;
}

// True for no text and for an empty one as well, so NextRow treats a missing and a blank subject
// alike.
bool OnlySpaces(const ucs2_char* text) {
    for (; text && *text; ++text)
        if (*text != ' ') return false;
    return true;
}

// ---- Rows ----

// The rows a panel may still read: their texts, icons and records.
struct RetiredRows {
    ucs2_char** texts;
    std::uint32_t* icons;
    MmsFolderRow* records;
    std::uint32_t count;
};

// Accepts blocks that are missing. The texts are freed one by one first, so the count must be the
// one the blocks were made with, and unused text entries must be null.
void FreeRowBlocks(ucs2_char** texts, std::uint32_t* icons, MmsFolderRow* records, std::uint32_t count) {
    if (texts) {
        for (std::uint32_t i = 0; i < count; ++i)
            if (texts[i]) os_block_dealloc(texts[i]);
        os_block_dealloc(texts);
    }
    if (icons) os_block_dealloc(icons);
    if (records) os_block_dealloc(records);
}

void FreeRetired(D* d) {
    FreeRowBlocks(d->retired_texts, d->retired_icons, d->retired_records, d->retired_count);
    d->retired_texts = nullptr;
    d->retired_icons = nullptr;
    d->retired_records = nullptr;
    d->retired_count = 0;
}

// The panel's commands are read when the panel server takes them: rows
// handed to a panel that has not closed yet stay until it has.
void FreeRows(D* d) {
    // While a panel is up the blocks move to the retired fields with their count, and PanelClosed
    // or Freeing frees them later; without a panel they go at once. In both cases the current
    // fields end empty and the row count is 0.
    if (d->g.panel_state != SM_PANEL_NONE) {
        FreeRetired(d);
        d->retired_texts = d->texts;
        d->retired_icons = d->icons;
        d->retired_records = d->records;
        d->retired_count = d->row_count;
    } else {
        FreeRowBlocks(d->texts, d->icons, d->records, d->row_count);
    }
    d->texts = nullptr;
    d->icons = nullptr;
    d->records = nullptr;
    d->row_record = nullptr;
    d->row_count = 0;
    // The texts of a lookup under way are not handed to a panel, so they need no delay.
    FreeText(d->lookup_address);
    FreeText(d->looked_up_name);
}

// The view goes before the folder it was created from. The current message is a reference borrowed
// from the view, so it is cleared here too; the store itself is kept for the next opening.
void ReleaseView(D* d) {
    if (d->view) msgeng_view_delete(d->view);
    if (d->folder) msgeng_folder_release(d->folder);
    d->view = nullptr;
    d->folder = nullptr;
    d->current = nullptr;
}

// The preselected reference is the dialog's own, whether it came from the start block or from the
// viewer.
void DropPreselect(D* d) {
    if (d->preselect) msgeng_ref_delete_object(d->preselect);
    d->preselect = nullptr;
}

void RemovePosition(D* d) {
    // The flag keeps the removal to one for a shown indicator, as several ways out of the list
    // call this.
    if (!d->position_shown) return;
    d->position_shown = 0;
    ooc_send(d, PANELAPP_INDICATOR_3, ooc_ptr(indicator_descriptor(INDICATOR_MENU_PATH)), 0, 0);
}

// ---- Reporting ----

void Report(D* d) {
    // Turns the exit kind into the starter's result code: 0 nothing, 1 found, 2 exit, 3 failed, 4
    // freed. A kind above 4 counts as 0.
    d->result = static_cast<std::uint32_t>(kResultOf[d->exit_kind < 5 ? d->exit_kind : 0]);
    // Must come before the panel's release: FreeRows looks at the panel state to decide whether
    // the rows have to outlive this call.
    FreeRows(d);
    RemovePosition(d);
    GenApp_ReleasePanel(&d->g);
    const std::uint8_t read = d->read_count;
    SM_Free(d->options_request);
    ReleaseView(d);
    DropPreselect(d);
    GenApp_Finish(&d->g, MMS_FOLDER_RESULT, d->result, read);
}

// Ends the dialog with an exit kind, which is an index into the result table and not the result
// code itself. Callers return right after it, since the rows, view and folder are gone by then.
void Exit(D* d, std::uint8_t kind) {
    d->exit_kind = kind;
    Report(d);
}

// ---- The options lists ----

void StartOptions(D* d, std::uint8_t state) {
    OptListDelegStart* r = SM_Alloc(&d->options_request);
    if (!r) {
        Trace("no memory for the options list");
        Exit(d, 3);
        return;
    }
    *r = OptListDelegStart{};
    // The four folders, with the last chosen one selected. The other use of this method is the
    // list for an empty folder, which has the single item saying so under that folder's title.
    if (state == FOLDER_CHOICE) {
        for (unsigned i = 0; i < 4; ++i) {
            r->icons[i] = 1;
            r->items[i] = TEXT_ID(kFolders[i].choice);
        }
        r->count = 4;
        r->title = TEXT_ID(MMS_FOLDER_TXT_CHOICE_TITLE);
        r->texts[0] = TEXT_ID(MMS_FOLDER_TXT_SELECT);
        r->texts[1] = TEXT_ID(MMS_FOLDER_TXT_BACK);
        r->selected = d->chosen_folder;
    } else {
        r->icons[0] = 1;
        r->items[0] = TEXT_ID(MMS_FOLDER_TXT_EMPTY);
        r->count = 1;
        r->title = TEXT_ID(kFolders[d->folder_index & 3].title);
        r->texts[0] = TEXT_ID(MMS_FOLDER_TXT_OK);
        r->texts[1] = TEXT_ID(MMS_FOLDER_TXT_BACK);
        r->flags = 0x181;
    }
    // Set before the list is created, because OptionsEvent accepts the list's answers by this
    // state.
    d->g.state = state;
    d->options = opt_delegApplication_create(0, d);
    if (!d->options) {
        // As a list left at once with back.
        Trace("the options list could not be created");
        // The state is moved on by hand to the one a back answer would have set, since OptionsGone
        // decides by it what follows.
        d->g.state = state == FOLDER_CHOICE ? FOLDER_CHOICE_BACK : FOLDER_EMPTY_BACK;
        GenApp_Dispatch(&d->g, kEvOptionsGone);
        return;
    }
    ooc_send1(d->options, OPT_DELEG_START, ooc_ptr(r));
}

void ShowChoice(D* d) {
    d->g.answer = 0;
    StartOptions(d, FOLDER_CHOICE);
}

// ---- Opening and reading the folder ----

Folder* FolderOf(MessageStorage* store, std::uint8_t index) {
    // An index above 3 gives no folder, which Update then handles as a failed opening.
    switch (index) {
        case 0: return msgeng_inbox_folder(store);
        case 1: return msgeng_outbox_folder(store);
        case 2: return msgeng_sent_folder(store);
        case 3: return msgeng_drafts_folder(store);
        default: return nullptr;
    }
}

// Opens the folder of the folder index and its view and asks for the
// view's update; a folder that cannot be opened fails as its update.
void Update(D* d) {
    ReleaseView(d);
    // The store is asked for once and kept over later openings; ReleaseView leaves it alone.
    if (!d->store) d->store = msgeng_storage_get();
    d->folder = d->store ? FolderOf(d->store, d->folder_index) : nullptr;
    d->view = d->folder ? msgeng_folder_view_create(d->folder) : nullptr;
    d->g.state = FOLDER_UPDATING;
    // 0xFF means that no answer has come yet; UpdateAnswer sets 1 for done or 2 for failed.
    // EndDuringUpdate tells by it whether the End key has to wait.
    d->update_result = 0xFF;
    d->end_pending = 0;
    // The answer arrives later through EngineEvent. A request refused at once is dispatched as a
    // failure here, so UpdateAnswer may already have run, and even ended the dialog, when this
    // method returns; nothing may follow the call.
    if (!d->view || msgeng_view_refresh(d->view, d, MMS_FOLDER_EV_VIEW_UPDATED, MMS_FOLDER_EV_VIEW_FAILED) != 0) {
        Trace("the folder could not be read");
        GenApp_Dispatch(&d->g, kEvUpdateFailed, 0xFF);
    }
}

// Shows the wait panel and starts the timer whose expiry calls Update, so the reading does not
// begin in this call. The old view is released first, but the rows stay until BuildRows replaces
// them.
void Opening(D* d) {
    d->searching = 0;
    ReleaseView(d);
    d->g.state = FOLDER_OPENING;
    GenApp_StartTimer(&d->g, MMS_FOLDER_OPEN_TICKS, MMS_FOLDER_TIMER_OPEN);
    GenApp_RequestPanel(&d->g, SM_REQUEST_OPEN, FOLDER_OPENING, &mms_folder_wait_panel, 0);
}

// Used after the viewer. The mark changes the wait text and makes UpdateAnswer fall back on the
// old rows when this reading fails.
void ReadAgain(D* d) {
    d->reread = 1;
    Opening(d);
}

void ShowList(D* d);
void NextRow(D* d);

// Makes the row blocks for the updated view and starts filling them. The filling may pause for
// phonebook answers, so the list is shown from NextRow and not from here.
void BuildRows(D* d) {
    FreeRows(d);
    const std::uint32_t count = msgeng_view_count(d->view);
    // The count is kept in a byte, so of a view with 300 messages the first 255 get rows.
    d->row_count = static_cast<std::uint8_t>(count > 255 ? 255 : count);
    d->empty = d->row_count == 0;
    if (d->empty) {
        DropPreselect(d);
        GenApp_ReleasePanel(&d->g);
        ShowList(d);
        return;
    }
    d->last_index = d->row_count - 1;
    // The focus from before the reading is kept where it still fits: with the focus on 4 and three
    // messages left, the last index is 2 and the focus becomes 2.
    if (d->focused > d->last_index) d->focused = d->last_index;
    if (d->focused < 0) d->focused = 0;
    d->icons = static_cast<std::uint32_t*>(os_block_alloc(d->row_count * sizeof(std::uint32_t)));
    d->texts = static_cast<ucs2_char**>(os_block_alloc(d->row_count * sizeof(ucs2_char*)));
    d->records = static_cast<MmsFolderRow*>(os_block_alloc(d->row_count * sizeof(MmsFolderRow)));
    if (!d->icons || !d->texts || !d->records) {
        Trace("no memory for the rows");
        // The blocks are freed and the count cleared here, so that Exit does not walk a text table
        // that was never filled.
        if (d->icons) os_block_dealloc(d->icons);
        if (d->texts) os_block_dealloc(d->texts);
        if (d->records) os_block_dealloc(d->records);
        d->icons = nullptr;
        d->texts = nullptr;
        d->records = nullptr;
        d->row_count = 0;
        Exit(d, 3);
        return;
    }
    // The texts must be null before any row is filled: FreeRowBlocks frees whatever is not null,
    // and mms_folder_row_text takes null as a row without a text of its own.
    for (std::uint32_t i = 0; i < d->row_count; ++i) {
        d->icons[i] = MMS_FOLDER_ICON_1;
        d->texts[i] = nullptr;
        d->records[i] = MmsFolderRow{0xA9, 0x7DCB, nullptr, MMS_FOLDER_ICON_1, 0};
    }
    if (d->preselect_pending || d->preselect) {
        // Looks the preselected message up in the new view. A message that is not found (-1), or
        // lies beyond the last row, puts the focus on row 0. The reference has served its purpose
        // then and is deleted.
        const int at = d->preselect ? msgeng_view_index_of(d->view, d->preselect) : -1;
        d->focused = at < 0 || at > d->last_index ? 0 : at;
        d->preselect_pending = 0;
        DropPreselect(d);
    }
    // The view's cursor and the build index start together and advance together in NextRow, which
    // is what ties row i to message i.
    msgeng_view_rewind(d->view);
    d->build_index = 0;
    NextRow(d);
}

// The phonebook's read request for the address, by number or by e-mail.
bool SendLookup(D* d, const ucs2_char* address, bool number) {
    kmf_msg_node* msg = kmf_msg_node_new(kReadRequest);
    if (!msg) return false;
    std::uint8_t* h = msg->header;
    h[2] = 1;
    h[3] = number ? MMS_FOLDER_ORDER_NUMBER : MMS_FOLDER_ORDER_EMAIL;
    h[5] = 2;
    h[6] = 0xFF;
    h[7] = 0xFE;
    h[12] = 0xFF;
    h[13] = 0xFF;
    const std::uint8_t type = number ? kFieldNumber : kFieldEmail;
    kmf_sb_node* sb = kmf_sb_new(type);
    std::uint8_t* payload = nullptr;
    if (sb) {
        // The offset of the address text in the field differs by type, 10 for a number and 6 for
        // an e-mail address. What is left of the field's size, less one character for the
        // terminator, limits the text; a longer one is cut.
        const std::uint32_t at = number ? 10 : 6;
        std::uint32_t room = (kmf_sb_table_size(type) - at) / 2;
        room = room > 0 ? room - 1 : 0;
        std::uint32_t n = ucs2_strlen(address);
        if (n > room) n = room;
        std::memcpy(kmf_sb_bytes(sb) + at, address, n * sizeof(ucs2_char));
        // The byte before the text holds its length in bytes with the terminator counted: 12
        // characters give 2 * 12 + 2 = 26.
        kmf_sb_bytes(sb)[at - 1] = static_cast<std::uint8_t>(2 * n + 2);
        kmf_sb_append(msg, sb);
        if (!kmf_msg_build(msg, &payload)) payload = nullptr;
    }
    // The tree is only needed to build the payload, which is a block apart from it and is sent
    // after the tree has gone.
    kmf_msg_node_free(msg);
    if (!payload) return false;
    if (CM_ComMgr_SendToResource(kPhonebook, d, payload) < 0) return false;
    ++d->lookups_sent;
    return true;
}

// The rows from the build index on, each with its icon and text; a row
// whose address is looked up waits for the phonebook's answer.
void NextRow(D* d) {
    // Runs until a lookup is sent or the rows are complete. After a lookup the method returns and
    // the loop is resumed by kEvNameReply, so one request at most is awaited at a time.
    for (;;) {
        MessageReference* ref = msgeng_view_current(d->view);
        if (!ref || d->build_index >= d->row_count) {
            GenApp_ReleasePanel(&d->g);
            ShowList(d);
            return;
        }
        // The index and the view's cursor move on before the row is filled, so a return to wait
        // for the phonebook resumes at the following row.
        const std::uint32_t i = d->build_index++;
        msgeng_view_next(d->view);
        d->icons[i] = mms_folder_icon_of(msgeng_ref_type(ref));
        const ucs2_char* subject = msgeng_ref_subject(ref);
        // A subject with something other than spaces is the row's text, and the sender or
        // recipient is not looked at.
        if (subject && !OnlySpaces(subject)) {
            d->texts[i] = Dup(subject);
            continue;
        }
        const ucs2_char* address = msgeng_ref_address(ref);
        if (!address || !*address) continue;  // shown with text 863 (no text of its own)
        ucs2_char* shown = nullptr;
        const std::uint8_t kind = mms_folder_lookup_kind(address, &shown);
        // The address itself is the text until a name arrives. Without a lookup, or without a name
        // in the answer, it stays.
        d->texts[i] = shown;
        const bool is_number = kind == MMS_FOLDER_LOOKUP_NUMBER;
        // A request that cannot be sent is not an error: the loop goes on and the row shows its
        // address.
        if (kind != MMS_FOLDER_LOOKUP_NONE && shown && !d->lookups_stopped && SendLookup(d, shown, is_number)) {
            FreeText(d->lookup_address);
            d->lookup_address = Dup(shown);
            // Tells the kEvNameReply case which row the answer is for; the build index is already
            // one further.
            d->row_cursor = i;
            d->g.state = is_number ? FOLDER_LOOKUP_NUMBER : FOLDER_LOOKUP_EMAIL;
            return;
        }
    }
}

ucs2_char* NameOf(const std::uint8_t* payload) { return mms_folder_answer_name(payload); }

}  // namespace

// The name of the first record of a phonebook answer, or none.
ucs2_char* mms_folder_answer_name(const std::uint8_t* payload) {
    kmf_msg_node* tree = nullptr;
    // A payload that does not parse may still have left a partial tree, so it is freed on this
    // path too.
    if (!payload || !kmf_msg_parse(payload, &tree)) {
        kmf_msg_node_free(tree);
        return nullptr;
    }
    ucs2_char* name = nullptr;
    kmf_sb_node* record = kmf_sb_find_first(tree->first, KMF_SB_SEQUENCE);
    kmf_sb_node* field = record ? kmf_sb_seq_find(record, kFieldName) : nullptr;
    if (field) {
        // The name starts at byte 6 and ends at the first zero character or at the field's size,
        // whichever comes first. A size of 46, for instance, allows (46 - 6) / 2 = 20 characters.
        const std::uint16_t capacity = kmf_sb_table_size(kFieldName);
        const std::uint8_t* b = kmf_sb_bytes(field);
        std::uint32_t n = 0;
        const std::uint32_t max = capacity > 6 ? (capacity - 6) / 2 : 0;
        while (n < max && (b[6 + 2 * n] | b[7 + 2 * n]) != 0) ++n;
        // An empty name counts as none, so the row keeps its address and does not turn blank.
        if (n > 0) {
            name = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
            if (name) {
                std::memcpy(name, b + 6, n * sizeof(ucs2_char));
                name[n] = 0;
            }
        }
    }
    kmf_msg_node_free(tree);
    return name;
}

namespace {

// ---- The list ----

void ShowList(D* d) {
    // An empty folder gets an options list with one item in place of the list panel; OptionsGone
    // then handles its answer.
    if (d->empty) {
        StartOptions(d, FOLDER_EMPTY);
        return;
    }
    d->g.state = FOLDER_LIST_OPENING;
    GenApp_RequestPanel(&d->g, SM_REQUEST_OPEN, FOLDER_LIST_OPENING, &mms_folder_list_panel, 0);
}

const ucs2_char* RowText(D* d, std::uint32_t i) { return mms_folder_row_text(d, i); }

void ShowPosition(D* d) {
    ucs2_char* digits = d->position_text;
    AttrWord* record = d->position_record;
    text_number_format(static_cast<std::uint32_t>(d->focused + 1), digits);
    // Skips leading zeros but keeps the last digit: "007" is shown as "7" and "000" as "0".
    std::uint32_t first = 0;
    while (digits[first] == '0' && digits[first + 1] != 0) ++first;
    // The first word counts the words of the record, itself included. The record and the digits it
    // points to are fields of the dialog, not locals, because they are handed on by address.
    record[0] = 3;
    record[1] = attr_long(ATTR_TEXT);
    record[2] = ooc_ptr(digits + first);
    ooc_send(d, PANELAPP_INDICATOR_1, ooc_ptr(indicator_descriptor(INDICATOR_MENU_PATH)), ooc_ptr(record), 0);
    d->position_shown = 1;
}

void FillList(D* d) {
    // A field of the dialog, as the panel reads its commands after this method has returned.
    AttrWord* title = d->title_record;
    title[0] = 3;
    title[1] = attr_long(ATTR_TEXT);
    title[2] = Ref(TEXT_ID(kFolders[d->folder_index & 3].title));
    PanelApp_SendPanelCommand2(d, MMS_FOLDER_CMD_TITLE, ooc_ptr(indicator_descriptor(INDICATOR_MENU_TITLE)),
                               ooc_ptr(title));
    const std::uint16_t key_b = d->mode == MMS_FOLDER_MODE_OPEN_NEW ? MMS_FOLDER_TXT_OPEN_NEW_KEY : MMS_FOLDER_TXT_BACK;
    PanelApp_SendPanelCommand2(d, MMS_FOLDER_CMD_KEY_B, 0, Ref(TEXT_ID(key_b)));
    PanelApp_SendPanelCommand2(d, MMS_FOLDER_CMD_KEY_A, 0, Ref(TEXT_ID(MMS_FOLDER_TXT_SELECT)));
    PanelApp_SendPanelCommand2(d, MMS_FOLDER_CMD_COUNT, MMS_FOLDER_COUNT_KIND, d->row_count);
    // The position indicator for row 0, then the focus.
    const std::int32_t focused = d->focused;
    // ShowPosition works from the focused field, so the field is set to 0 for the call and then
    // restored; the range command below needs the real focus.
    d->focused = 0;
    ShowPosition(d);
    d->focused = focused;
    PanelApp_SendPanelCommand2(d, MMS_FOLDER_CMD_RANGE, static_cast<OocWord>(d->last_index),
                               static_cast<OocWord>(d->focused));
    PanelApp_SendPanelCommand0(d, MMS_FOLDER_CMD_SHOW);
}

// Answers the panel's request for rows. A range that reaches past the last row is cut: with 5
// rows, start 3 and count 4 send rows 3 and 4.
void SendRows(D* d, std::uint32_t start, std::uint32_t count) {
    for (std::uint32_t i = start; i < start + count && i < d->row_count; ++i) {
        d->row_cursor = i;
        d->row_text = RowText(d, i);
        if (!d->records) return;
        MmsFolderRow* row = &d->records[i];
        *row = MmsFolderRow{0xA9, 0x7DCB, d->row_text, d->icons ? d->icons[i] : MMS_FOLDER_ICON_1, 0};
        // The record lies in the row block and not on the stack, because the command carries its
        // address and MarkOf reads the icon from it later.
        d->row_record = row;
        PanelApp_SendPanelCommand2(d, MMS_FOLDER_CMD_ROW, i, ooc_ptr(row));
        PanelApp_SendPanelCommand2(d, MMS_FOLDER_CMD_ROW_TEXT, i, Ref(d->row_text));
    }
}

// Hands the panel a window whose entries all point to the dialog's one empty row. The blocks stay
// allocated until the panel names them in a release notification, or until Freeing.
void SendWindow(D* d, std::uint32_t start, std::uint32_t count) {
    auto* w = static_cast<MmsFolderWindow*>(os_block_alloc(sizeof(MmsFolderWindow)));
    const std::uint32_t n = count > 0xFFFF ? 0xFFFF : count;
    auto* entries = n ? static_cast<const MmsFolderRow**>(os_block_alloc(n * sizeof(MmsFolderRow*))) : nullptr;
    if (!w || (n && !entries)) {
        Trace("no memory for the window");
        if (w) os_block_dealloc(w);
        if (entries) os_block_dealloc(entries);
        return;
    }
    d->empty_row = MmsFolderRow{0xA9, 0x7DCB, nullptr, 0, 0};
    // The entries are shared pointers into the dialog, so FreeWindow frees the table and the
    // window but not what the entries point to.
    for (std::uint32_t i = 0; i < n; ++i) entries[i] = &d->empty_row;
    *w = MmsFolderWindow{start, static_cast<std::uint16_t>(n), entries};
    d->window = w;
    d->window_start = start;
    d->counter = n;
    PanelApp_SendPanelCommand1(d, MMS_FOLDER_CMD_WINDOW, ooc_ptr(w));
}

void FreeWindow(MmsFolderWindow* w) {
    if (!w) return;
    if (w->entries) os_block_dealloc(const_cast<MmsFolderRow**>(w->entries));
    os_block_dealloc(w);
}

// The panel gives back something it was handed, by kind: a window, or a text. Other kinds are just
// recorded.
void Released(D* d, OocWord kind, OocWord data) {
    d->released_kind = kind;
    d->released_data = data;
    if (kind == MMS_FOLDER_RELEASE_WINDOW) {
        auto* w = ooc_as<MmsFolderWindow>(data);
        // Forgetting the window before it is freed keeps Freeing from freeing it a second time.
        if (w == d->window) d->window = nullptr;
        FreeWindow(w);
    } else if (kind == MMS_FOLDER_RELEASE_TEXT) {
        auto* text = ooc_as<ucs2_char>(data);
        // The row texts stay the dialog's; only a text of the panel's own goes.
        for (std::uint32_t i = 0; text && d->texts && i < d->row_count; ++i)
            if (d->texts[i] == text) return;
        if (text) os_block_dealloc(text);
    }
}

// The index comes from the panel and is checked before use; with no rows, a negative index or one
// past the last row nothing changes. The position shown counts from 1, so index 0 is shown as 1.
void Focus(D* d, OocWord index) {
    const auto i = static_cast<std::int32_t>(index);
    if (i < 0 || i > d->last_index || d->row_count == 0) {
        Trace("a focus outside the rows dropped");
        return;
    }
    d->focused = i;
    PanelApp_SendPanelCommand2(d, MMS_FOLDER_CMD_POSITION, MMS_FOLDER_POSITION_KIND, static_cast<OocWord>(i + 1));
    ShowPosition(d);
    // Borrowed from the view: valid until ReleaseView or the next update, and not to be deleted
    // here.
    d->current = msgeng_view_at(d->view, static_cast<std::uint32_t>(i));
}

// ---- The viewer ----

void ViewerEnded(D* d);

// The create function of the viewer, replaceable through mms_folder_viewer_create_set.
MmsDialogCreate g_viewer_create = mms_view_delegApplication_create;

void OpenViewer(D* d) {
    // If no focus notification has set the current message, it is taken from the view at the
    // focused row.
    if (!d->current) d->current = d->view ? msgeng_view_at(d->view, static_cast<std::uint32_t>(d->focused)) : nullptr;
    if (!d->current) {
        Trace("no message to open");
        ReadAgain(d);
        return;
    }
    // The status is noted before the viewer runs, since ViewerEnded has to know whether the
    // message was unread when it was opened.
    d->current_status = msgeng_ref_type(d->current);
    d->viewer_mode = mms_folder_viewer_mode(d->mode, d->folder_index, d->current_status);
    MmsViewStart* b = SM_Alloc(&d->viewer_block);
    d->g.state = FOLDER_VIEWER;
    d->viewer = b ? g_viewer_create(0, d) : nullptr;
    if (!d->viewer) {
        // Nothing was shown: the folder is read again, the message's status
        // and the read count stay.
        Trace("the viewer could not be created");
        SM_Free(d->viewer_block);
        ReadAgain(d);
        return;
    }
    *b = MmsViewStart{d->current, nullptr, d->viewer_mode};
    // The block belongs to the dialog and must last as long as the viewer; ViewerEnded or Freeing
    // gives it back.
    ooc_send1(d->viewer, MMS_VIEW_START, ooc_ptr(b));
}

// What the viewer's result asks for, once the read mark (if any) is saved.
void AfterViewer(D* d) {
    switch (d->viewer_result) {
        case 1:
            d->preselect_pending = 1;
            // Ownership moves from the returned field to the preselect field; BuildRows focuses
            // that message after the new reading and then deletes the reference.
            d->preselect = d->returned;
            d->returned = nullptr;
            ReadAgain(d);
            break;
        case 4: Exit(d, 2); break;
        case 2:
        case 6:
            // With a chosen folder the dialog ends with the freed result, while in the other modes
            // the folder is read again and shown.
            if (d->mode == MMS_FOLDER_MODE_CHOOSE) Exit(d, 4);
            else ReadAgain(d);
            break;
        default: ReadAgain(d); break;
    }
}

void ViewerEnded(D* d) {
    // The viewer has gone, so its start block is no longer read, and the pointer is cleared so
    // that Freeing does not send to it.
    SM_Free(d->viewer_block);
    d->viewer = nullptr;
    // A returned message that another result does not use goes.
    if (d->viewer_result != 1 && d->returned) {
        msgeng_ref_delete_object(d->returned);
        d->returned = nullptr;
    }
    // An unread message that was open is no longer counted as unread (it
    // may have been deleted meanwhile); viewed to its end or left by exit
    // it is marked read.
    const bool unread = d->current && d->current_status == MMS_STATUS_UNREAD;
    // Counted for any way the viewer was left; the total goes to the starter with the result.
    if (unread) ++d->read_count;
    if (unread && (d->viewer_result == 4 || d->viewer_result == 5)) {
        msgeng_ref_type_set(d->current, MMS_STATUS_READ);
        if (d->icons && d->focused >= 0 && d->focused < d->row_count) d->icons[d->focused] = MMS_FOLDER_ICON_READ;
        // The reference is in use by the store until it answers, so AfterViewer, which would
        // release the view, waits for kEvStatusSaved or kEvStatusFailed.
        d->g.state = FOLDER_MARKING;
        if (msgeng_ref_store_attributes(d->current, 0, d, MMS_FOLDER_EV_STATUS_SAVED, MMS_FOLDER_EV_STATUS_FAILED) !=
            0)
            GenApp_Dispatch(&d->g, kEvStatusFailed, 0xFF);
        return;
    }
    AfterViewer(d);
}

// The status could not be stored: the message is unread again, in the
// list and in the count as in the store.
void StatusFailed(D* d, OocWord code) {
    d->failure_code = code;
    Trace("the read mark could not be stored");
    // Undoes in turn what ViewerEnded did: the status of the reference, the count and the row's
    // icon. AfterViewer follows as it does after a success.
    if (d->current) msgeng_ref_type_set(d->current, MMS_STATUS_UNREAD);
    if (d->read_count > 0) --d->read_count;
    if (d->icons && d->focused >= 0 && d->focused < d->row_count) d->icons[d->focused] = MMS_FOLDER_ICON_UNREAD;
}

// A viewer's returned message: the dialog's own. One of the view's own
// references is copied, as the view's go with its next update.
MessageReference* TakeReturned(D* d, OocWord slot_word) {
    // The argument is the address of the viewer's pointer, so the reference can be taken over by
    // clearing that pointer.
    auto** slot = ooc_as<MessageReference*>(slot_word);
    if (!slot || !*slot) return nullptr;
    MessageReference* ref = *slot;
    const std::uint32_t n = d->view ? msgeng_view_count(d->view) : 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        // A match means the view owns the object. AfterViewer goes on to release the view, and the
        // copy is what survives that.
        if (msgeng_view_at(d->view, i) == ref) return new MessageReference(*ref);
    }
    *slot = nullptr;
    return ref;
}

// ---- The End key while the folder is read ----

void EndDuringUpdate(D* d) {
    // The view's update is still running, so the key is only noted; UpdateAnswer calls this method
    // again when the answer is there, and the dialog ends then.
    if (d->update_result == 0xFF) {
        d->end_pending = 1;
        return;
    }
    d->exit_kind = 2;
    GenApp_ReleasePanel(&d->g);
    Report(d);
}

// ---- Dispatcher ----

void Start(D* d, const MmsFolderStart* s) {
    if (!SM_Alloc(&d->options_request)) {
        Trace("no memory for the options request");
    }
    // The start block is copied, so the starter need not keep it. Without one the fields are all
    // zero.
    d->start = s ? *s : MmsFolderStart{};
    d->mode = d->start.mode;
    d->read_count = 0;
    d->exit_kind = 0;
    d->reread = 0;
    d->focused = 0;
    d->chosen_folder = 0;
    d->lookups_stopped = 0;
    d->searching = 0;
    // The lower two bits are used, so a folder index of 6 opens folder 2. In choose mode the index
    // comes from the choice list later.
    if (d->mode == MMS_FOLDER_MODE_OPEN || d->mode == MMS_FOLDER_MODE_OPEN_NEW || d->mode == MMS_FOLDER_MODE_PRESELECT)
        d->folder_index = d->start.folder & 3;
    if (d->mode == MMS_FOLDER_MODE_PRESELECT) {
        // The reference passes to the dialog, which deletes it once the rows are built or when the
        // dialog ends.
        d->preselect = d->start.preselect;
        d->preselect_pending = 1;
    }
    if (d->mode == MMS_FOLDER_MODE_CHOOSE) {
        ShowChoice(d);
        return;
    }
    if (d->start.folder > 3) Trace("a folder index above 3 taken modulo 4");
    Opening(d);
}

void UpdateAnswer(D* d, bool done, OocWord code) {
    d->g.answer = done ? 7 : 6;
    d->update_result = done ? 1 : 2;
    if (!done) d->failure_code = code;
    // The End key wins over the answer, whether that was a success or a failure, and no rows are
    // built.
    if (d->end_pending) {
        EndDuringUpdate(d);
        return;
    }
    // During the search the rows are not built: one folder with a message ends it as found,
    // otherwise the next folder is opened.
    if (d->searching) {
        // A folder that could not be read counts as empty.
        if (done && d->view && msgeng_view_count(d->view) > 0) {
            Exit(d, 1);
        } else if (d->counter >= 4) {
            // The counter names the next folder to try. Folder 0 is read with the counter at 1 and
            // folder 3 with it at 4, so an empty folder 3 ends the search with nothing found.
            Exit(d, 0);
        } else {
            d->folder_index = static_cast<std::uint8_t>(d->counter++);
            Update(d);
        }
        return;
    }
    if (!done) {
        // The rows of the previous reading are still held, so the old list is shown again and no
        // error note appears.
        if (d->reread) {
            if (d->view) msgeng_view_rewind(d->view);
            GenApp_ReleasePanel(&d->g);
            ShowList(d);
            return;
        }
        // Set now and reported when the note ends; kEvNoteEnded replaces it with 2 if the user
        // left the note with end code 1.
        d->exit_kind = 3;
        GenApp_ReleasePanel(&d->g);
        d->note = text_param_make(TEXT_ID(MMS_FOLDER_TXT_NOT_DONE));
        d->g.state = FOLDER_NOTE;
        ooc_send(d, PANELAPP_NOTE_1, ooc_ptr(&NOTE_NOTICE), ooc_ptr(&d->note), 0);
        return;
    }
    BuildRows(d);
}

// Goes through the folders from 0 in the order of the folder index. It runs on the search panel,
// after the folder choice was left with back.
void Search(D* d) {
    d->g.answer = 9;
    d->searching = 1;
    d->counter = 0;
    d->folder_index = static_cast<std::uint8_t>(d->counter++);
    Update(d);
}

void OptionsGone(D* d) {
    // The list reported its answer earlier, which only moved the state; the action waits until
    // here, when the list has closed and no other dialog is in front.
    d->options = nullptr;
    switch (d->g.state) {
        case FOLDER_CHOICE_OK:
            // A newly chosen folder starts at the top, and as a first reading: should it fail,
            // there are no rows of this folder to fall back on.
            d->folder_index = d->chosen_folder & 3;
            d->focused = 0;
            d->reread = 0;
            Opening(d);
            break;
        case FOLDER_CHOICE_EXIT:
        case FOLDER_EMPTY_EXIT: Exit(d, 2); break;
        case FOLDER_CHOICE_BACK:
            d->g.state = FOLDER_SEARCH_PANEL;
            GenApp_RequestPanel(&d->g, SM_REQUEST_OPEN, FOLDER_SEARCH_PANEL, &mms_folder_search_panel, 0);
            break;
        case FOLDER_EMPTY_BACK:
        case FOLDER_EMPTY_OK:
            // OK on the one item of an empty folder goes back as Back does.
            if (d->mode == MMS_FOLDER_MODE_CHOOSE) {
                // Makes the folder just left the selected item of the choice.
                d->chosen_folder = d->folder_index;
                ShowChoice(d);
            } else {
                Exit(d, 0);
            }
            break;
        default: break;
    }
}

// The one place where events become actions. The callers check the state before they dispatch, so
// most cases do not check it again.
void Dispatch(GenApp* a, std::uint16_t event, OocWord x1, OocWord x2, OocWord) {
    D* d = Self(a);
    switch (event) {
        case kEvReady: d->g.state = FOLDER_IDLE; break;
        case kEvStart: Start(d, ooc_as<const MmsFolderStart>(x1)); break;
        case kEvChoiceBack: d->g.state = d->g.state == FOLDER_CHOICE ? FOLDER_CHOICE_BACK : FOLDER_EMPTY_BACK; break;
        case kEvChoiceExit: d->g.state = d->g.state == FOLDER_CHOICE ? FOLDER_CHOICE_EXIT : FOLDER_EMPTY_EXIT; break;
        case kEvChoiceOk:
            if (d->g.state == FOLDER_CHOICE) {
                // The item number is the folder index; the mask keeps it within the four folders.
                d->chosen_folder = static_cast<std::uint8_t>(x1 & 3);
                d->g.state = FOLDER_CHOICE_OK;
            } else {
                d->g.state = FOLDER_EMPTY_OK;
            }
            break;
        case kEvOptionsGone: OptionsGone(d); break;
        case kEvTimer: Update(d); break;
        case kEvUpdated: UpdateAnswer(d, true, 0); break;
        case kEvUpdateFailed: UpdateAnswer(d, false, x1); break;
        // The name comes with the event and is owned here: it replaces the address in the row, or
        // is freed if there is no such row. With no name the row is left as it is, and the filling
        // goes on in either case.
        case kEvNameReply: {
            ucs2_char* name = ooc_as<ucs2_char>(x1);
            const std::uint32_t i = d->row_cursor;
            if (name && d->texts && i < d->row_count) {
                FreeText(d->texts[i]);
                d->texts[i] = name;
                name = nullptr;
            }
            FreeText(name);
            FreeText(d->lookup_address);
            NextRow(d);
            break;
        }
        case kEvEndKey:
            if (d->g.state == FOLDER_UPDATING) {
                EndDuringUpdate(d);
            } else {
                // No further lookups; the answer still awaited is dropped.
                d->lookups_stopped = 1;
                // NextRow leaves the lookup state, which is what makes MessageIn ignore the late
                // answer. The remaining rows are then filled without the phonebook.
                FreeText(d->lookup_address);
                NextRow(d);
            }
            break;
        case kEvNoteEnded:
            // The note's end code: 1 when the user left it.
            d->note_code = x1;
            if (x1 == 1) d->exit_kind = 2;
            Report(d);
            break;
        case kEvSelect: OpenViewer(d); break;
        case kEvBack:
            if (d->mode == MMS_FOLDER_MODE_CHOOSE) {
                // The panel was released by Notified but may not have closed yet, in which case
                // the rows are retired and not freed.
                FreeRows(d);
                RemovePosition(d);
                d->chosen_folder = d->folder_index;
                ShowChoice(d);
            } else {
                Exit(d, 0);
            }
            break;
        case kEvEnd: Exit(d, 2); break;
        case kEvSearch: Search(d); break;
        case kEvViewerResult:
            d->viewer_result = static_cast<std::uint8_t>(x1);
            // A reference left from an earlier result is deleted before the new one takes its
            // place.
            if (d->returned) msgeng_ref_delete_object(d->returned);
            d->returned = TakeReturned(d, x2);
            // The result is acted on when the viewer reports its end, not here.
            d->g.state = FOLDER_VIEWER_ENDING;
            break;
        case kEvViewerEnded: ViewerEnded(d); break;
        case kEvStatusSaved: AfterViewer(d); break;
        case kEvStatusFailed:
            StatusFailed(d, x1);
            AfterViewer(d);
            break;
        default: break;
    }
}

// ---- Panels ----

void Fill(GenApp* a, std::uint8_t owner_state) {
    // Sends a newly opened panel its contents. The state given is the one the panel was requested
    // with, which tells the wait panel from the list panel; the search panel needs no commands.
    D* d = Self(a);
    switch (owner_state) {
        case FOLDER_OPENING:
            PanelApp_SendPanelCommand1(d, MMS_FOLDER_CMD_WAIT_TEXT,
                                       Ref(TEXT_ID(d->reread ? MMS_FOLDER_TXT_REREADING : MMS_FOLDER_TXT_OPENING)));
            PanelApp_SendPanelCommand1(d, MMS_FOLDER_CMD_WAIT_MODE, MMS_FOLDER_WAIT_MODE);
            PanelApp_SendPanelCommand0(d, MMS_FOLDER_CMD_WAIT_SHOW);
            break;
        case FOLDER_LIST_OPENING: FillList(d); break;
        default: break;
    }
}

// Notifications bound to the panel the dialog asked for.
void Notified(GenApp* a, std::uint16_t code, OocWord, OocWord) {
    D* d = Self(a);
    // Both the panel's owner and the state must fit, so a key that arrives after the list was left
    // has no effect.
    if (a->panel_owner == FOLDER_LIST_OPENING && (d->g.state == FOLDER_LIST || d->g.state == FOLDER_LIST_OPENING)) {
        switch (code) {
            case MMS_FOLDER_NTF_BACK:
                RemovePosition(d);
                GenApp_ReleasePanel(a);
                GenApp_Dispatch(a, kEvBack);
                break;
            case MMS_FOLDER_NTF_END:
                // The position indicator is not removed here because Report does it on the way
                // out.
                GenApp_ReleasePanel(a);
                GenApp_Dispatch(a, kEvEnd);
                break;
            case MMS_FOLDER_NTF_SELECT:
                RemovePosition(d);
                GenApp_ReleasePanel(a);
                GenApp_Dispatch(a, kEvSelect);
                break;
            default: break;
        }
        return;
    }
    if (a->panel_owner == FOLDER_SEARCH_PANEL && d->g.state == FOLDER_SEARCH_PANEL && code == MMS_FOLDER_NTF_SEARCH)
        GenApp_Dispatch(a, kEvSearch);
}

OocWord PanelNotified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    D* d = Self(o);
    const auto code = static_cast<std::uint16_t>(a1 & 0xFFFF);
    // Read once before any dispatch, since handling a notification changes the state.
    const std::uint8_t state = d->g.state;
    // The list panel's requests, in any state.
    switch (code) {
        case MMS_FOLDER_NTF_ROWS:
            SendRows(d, static_cast<std::uint32_t>(a2), static_cast<std::uint32_t>(a3));
            // The first request for rows shows that the list panel is running, which completes the
            // opening.
            if (state == FOLDER_LIST_OPENING) d->g.state = FOLDER_LIST;
            return 0;
        case MMS_FOLDER_NTF_WINDOW: SendWindow(d, static_cast<std::uint32_t>(a2), static_cast<std::uint32_t>(a3)); return 0;
        case MMS_FOLDER_NTF_FOCUS:
            // Without a view there is no message to make current, so the focus is ignored.
            if (d->view) Focus(d, a2);
            return 0;
        case MMS_FOLDER_NTF_RELEASE: Released(d, a2, a3); return 0;
        case MMS_FOLDER_NTF_VALUE: d->counter = static_cast<std::uint32_t>(a2); return 0;
        default: break;
    }
    // The End key counts here only while the folder is read or names are looked up; in the list,
    // End arrives as a notification of its own.
    if (code == MMS_FOLDER_NTF_END_KEY &&
        (state == FOLDER_LOOKUP_EMAIL || state == FOLDER_LOOKUP_NUMBER || state == FOLDER_UPDATING)) {
        GenApp_Dispatch(&d->g, kEvEndKey);
        return 0;
    }
    if (code == MMS_FOLDER_NTF_NOTE_ENDED && state == FOLDER_NOTE) {
        GenApp_Dispatch(&d->g, kEvNoteEnded, a2, a3);
        return 0;
    }
    // What is not handled above goes to the shared code, which brings notifications of the
    // requested panel to Notified.
    return GenApp_PanelNotified(o, id, a1, a2, a3);
}

// Rows a closed panel could still read go with it.
OocWord PanelClosed(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    FreeRetired(Self(o));
    return GenApp_PanelClosed(o, id, a1, a2, a3);
}

// The search panel starts the search once it is shown.
OocWord PanelOpened(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The shared handler runs first because the test below reads the panel state it keeps.
    GenApp_PanelOpened(o, id, a1, a2, a3);
    D* d = Self(o);
    if (d->g.state == FOLDER_SEARCH_PANEL && d->g.panel_owner == FOLDER_SEARCH_PANEL &&
        d->g.panel_state == SM_PANEL_OPEN_RELEASABLE)
        ooc_send(o, PANELAPP_NOTIFIED, MMS_FOLDER_NTF_SEARCH, 0, 0);
    return 0;
}

void TimerExpired(GenApp* a, std::uint8_t purpose) {
    // An expiry after the wait state was left is ignored; otherwise the folder would be opened
    // twice.
    if (purpose == MMS_FOLDER_TIMER_OPEN && a->state == FOLDER_OPENING) GenApp_Dispatch(a, kEvTimer);
}

void Freeing(GenApp* a) {
    D* d = Self(a);
    // Dismissed by the owner while a sub-dialog runs: it goes too, and
    // tells nobody.
    if (d->options) {
        // With no caller the list has nobody to report to, so no event reaches this dialog while
        // it is being freed.
        static_cast<DialogFrame*>(d->options)->caller = nullptr;
        ooc_send0(d->options, DLG_TERMINATE);
        d->options = nullptr;
    }
    if (d->viewer) {
        ooc_send0(d->viewer, GEN_APP_TERMINATE);
        d->viewer = nullptr;
    }
    // If a panel is still up, this call only retires the rows, so the next one is needed to free
    // them.
    FreeRows(d);
    FreeRetired(d);
    SM_Free(d->options_request);
    SM_Free(d->viewer_block);
    FreeWindow(d->window);
    d->window = nullptr;
    ReleaseView(d);
    DropPreselect(d);
    if (d->returned) msgeng_ref_delete_object(d->returned);
    d->returned = nullptr;
}

extern const GenAppKind kKind;

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind, a1, a2, a3);
}

OocWord StartEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // Accepted in the idle state alone, so a second start during a run is ignored.
    if (Self(o)->g.state == FOLDER_IDLE) GenApp_Dispatch(&Self(o)->g, kEvStart, a1);
    return 0;
}

OocWord OptionsEvent(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    const std::uint8_t s = d->g.state;
    // The end of the list counts only after an answer has moved the state to one of these six; the
    // answers in turn count only while a list is waiting for one.
    if (id == OPT_DELEG_GONE) {
        if (s == FOLDER_CHOICE_BACK || s == FOLDER_CHOICE_EXIT || s == FOLDER_CHOICE_OK || s == FOLDER_EMPTY_BACK ||
            s == FOLDER_EMPTY_EXIT || s == FOLDER_EMPTY_OK)
            GenApp_Dispatch(&d->g, kEvOptionsGone);
        return 0;
    }
    if (s != FOLDER_CHOICE && s != FOLDER_EMPTY) return 0;
    switch (id) {
        case OPT_DELEG_BACK: GenApp_Dispatch(&d->g, kEvChoiceBack); break;
        case OPT_DELEG_KEY: GenApp_Dispatch(&d->g, kEvChoiceExit); break;
        case OPT_DELEG_CHOSEN: GenApp_Dispatch(&d->g, kEvChoiceOk, a1); break;
        default: break;
    }
    return 0;
}

OocWord EngineEvent(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    const std::uint8_t s = d->g.state;
    switch (id) {
        // The engine's answers are matched to the state that asked for them, so an answer that
        // comes too late is dropped.
        case MMS_FOLDER_EV_VIEW_UPDATED:
            if (s == FOLDER_UPDATING) GenApp_Dispatch(&d->g, kEvUpdated);
            break;
        case MMS_FOLDER_EV_VIEW_FAILED:
            if (s == FOLDER_UPDATING) GenApp_Dispatch(&d->g, kEvUpdateFailed, a1);
            break;
        case MMS_FOLDER_EV_STATUS_SAVED:
            if (s == FOLDER_MARKING) GenApp_Dispatch(&d->g, kEvStatusSaved);
            break;
        case MMS_FOLDER_EV_STATUS_FAILED:
            if (s == FOLDER_MARKING) GenApp_Dispatch(&d->g, kEvStatusFailed, a1);
            break;
        default: break;
    }
    return 0;
}

OocWord ViewerEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    D* d = Self(o);
    // Two steps in a fixed order: the result moves the state to the ending one, and the end is
    // accepted only there.
    if (id == MMS_VIEW_RESULT && d->g.state == FOLDER_VIEWER) GenApp_Dispatch(&d->g, kEvViewerResult, a1, a2);
    else if (id == MMS_VIEW_ENDED && d->g.state == FOLDER_VIEWER_ENDING) GenApp_Dispatch(&d->g, kEvViewerEnded);
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    D* d = Self(o);
    if (static_cast<std::uint16_t>(a3) == kReadAnswerKey &&
        (d->g.state == FOLDER_LOOKUP_EMAIL || d->g.state == FOLDER_LOOKUP_NUMBER)) {
        // Read out before the message goes on to the base class below. The name may be none; the
        // event is still sent, or the row filling would stop at this row.
        ucs2_char* name = NameOf(ooc_as<const std::uint8_t>(a2));
        GenApp_Dispatch(&d->g, kEvNameReply, ooc_ptr(name));
    }
    return ooc_send_super(&mms_folder_delegApplication_Class, o, id, a1, a2, a3);
}

// The table maps event ids to handlers and closes with a zero entry, which the class record leaves
// out of its count.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, MessageIn},
    {CM_TIMER_EXPIRY, GenApp_TimerExpired},
    {PANELAPP_OPENED, PanelOpened},
    {PANELAPP_NOTIFIED, PanelNotified},
    {PANELAPP_CLOSED, PanelClosed},
    {GEN_APP_TERMINATE, GenApp_Terminate},
    {MMS_FOLDER_START, StartEvent},
    {OPT_DELEG_BACK, OptionsEvent},
    {OPT_DELEG_KEY, OptionsEvent},
    {OPT_DELEG_CHOSEN, OptionsEvent},
    {OPT_DELEG_GONE, OptionsEvent},
    {MMS_FOLDER_EV_VIEW_UPDATED, EngineEvent},
    {MMS_FOLDER_EV_VIEW_FAILED, EngineEvent},
    {MMS_FOLDER_EV_STATUS_FAILED, EngineEvent},
    {MMS_FOLDER_EV_STATUS_SAVED, EngineEvent},
    {MMS_VIEW_RESULT, ViewerEvent},
    {MMS_VIEW_ENDED, ViewerEvent},
    {0, nullptr},
};

// Ties the dialog to the shared dialog code: where its state stack lies, that it uses a timer, the
// event that makes it idle, and the functions that code calls back.
const GenAppKind kKind = {
    &mms_folder_delegApplication_Class,
    /*single=*/nullptr,
    offsetof(mms_folder_delegApplication, stack),
    /*stack_capacity=*/5,
    /*timer=*/true,
    /*subscriptions=*/nullptr,
    kEvReady,
    SM_PANEL_OPEN_RELEASABLE,
    Dispatch,
    Fill,
    Notified,
    TimerExpired,
    Freeing,
};

}  // namespace

const OocClass mms_folder_delegApplication_Class = {
    &mms_folder_delegApplication_Class, &PanelApp_Class, kEvents,
    static_cast<std::uint16_t>(std::size(kEvents) - 1), sizeof(mms_folder_delegApplication),
    "mms_folder_delegApplication"};

// Turns a message status into a row icon. NextRow uses it when the rows are built, and MarkOf
// later turns the icon into the mark drawn; statuses not listed share the first icon.
std::uint32_t mms_folder_icon_of(std::uint32_t status) {
    switch (status) {
        case 2: return MMS_FOLDER_ICON_2;
        case 3: return MMS_FOLDER_ICON_3;
        case 4: return MMS_FOLDER_ICON_UNREAD;
        case 5: return MMS_FOLDER_ICON_READ;
        default: return MMS_FOLDER_ICON_1;
    }
}

std::uint8_t mms_folder_viewer_mode(std::uint8_t mode, std::uint8_t folder_index, std::uint32_t status) {
    // The choose mode settles it before the folder is looked at. Otherwise only the outbox depends
    // on the status: 1 gives viewer mode 8, 3 gives 9, and others give 2 as the inbox does.
    if (mode == MMS_FOLDER_MODE_CHOOSE) return 7;
    switch (folder_index) {
        case 3: return 3;
        case 2: return 10;
        case 1: return status == 1 ? 8 : status == 3 ? 9 : 2;
        default: return 2;
    }
}

void mms_folder_viewer_create_set(MmsDialogCreate create) {
    // Passing none restores the normal viewer.
    g_viewer_create = create ? create : mms_view_delegApplication_create;
}

std::uint8_t mms_folder_lookup_kind(const ucs2_char* address, ucs2_char** shown) {
    if (shown) *shown = nullptr;
    if (!address || !*address) return MMS_FOLDER_LOOKUP_NONE;
    // A result means the address was a number, and the text is then the address without its type
    // ending; none means it is treated as an e-mail address.
    ucs2_char* number = mms_address_strip_type(address);
    const ucs2_char* text = number ? number : address;
    const std::uint32_t length = ucs2_strlen(text);
    std::uint8_t kind = MMS_FOLDER_LOOKUP_NONE;
    // The limit is inclusive and differs between the two kinds. A longer address gets no lookup
    // but is still returned for display.
    if (number) kind = length <= MMS_FOLDER_NUMBER_LOOKUP_MAX ? MMS_FOLDER_LOOKUP_NUMBER : MMS_FOLDER_LOOKUP_NONE;
    else kind = length <= MMS_FOLDER_EMAIL_LOOKUP_MAX ? MMS_FOLDER_LOOKUP_EMAIL : MMS_FOLDER_LOOKUP_NONE;
    // Copied before the stripped number is freed, as the text may point into it. The caller owns
    // the copy, which may be none when memory is short.
    if (shown) *shown = Dup(text);
    msgeng_wstr_free(&number);
    return kind;
}

void* mms_folder_delegApplication_create(OocWord, void* owner) { return GenApp_Create(&kKind, 0, owner); }

const ucs2_char* mms_folder_row_text(const mms_folder_delegApplication* d, std::uint32_t i) {
    // The result is borrowed: either a row's own text or a fixed one from the text table, so the
    // caller must not free it. A row outside the list gives none.
    if (!d || i >= d->row_count) return nullptr;
    if (d->texts && d->texts[i]) return d->texts[i];
    return TEXT_ID(MMS_FOLDER_TXT_NO_ADDRESS);
}

// ---- UI data: the wait, search and list panels ----

namespace {

// The common dialogs' text layout (a page, the text, the soft keys) and the
// list layout (title strip, list, soft keys).
constexpr std::uint16_t kTextLayout = 0x1C1, kListLayout = ROW_PANEL_LAYOUT;
constexpr std::uint16_t kPageZone = 0x02, kTextZone = 0x03;
constexpr std::uint16_t kChildText = 1, kChildPage = 2;
constexpr std::uint32_t kSwap = 0x100;  // the action's first two arguments exchanged

// For commands the panel accepts without doing anything.
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_0, 0, PA_LAST | PA_NONE)};
const PanelActionWord kEndKey[] = {pa_head(PA_NOTIFY, MMS_FOLDER_NTF_END_KEY, PA_LAST | PA_NONE)};
// The command's text arrives as its first value and fills the first slot; the exchange then puts
// the attribute in front, as the widget expects attribute and text in that order.
const PanelActionWord kSetWaitText[] = {
    pa_head(kChildText, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | kSwap), 0, ATTR_TEXT};

const PANEL_MAP_ENTRY kWaitMap[] = {
    {MMS_FOLDER_CMD_WAIT_TEXT, UI_KIND_COMMAND, kSetWaitText},
    {MMS_FOLDER_CMD_WAIT_MODE, UI_KIND_COMMAND, kNothing},
    {MMS_FOLDER_CMD_WAIT_SHOW, UI_KIND_COMMAND, kNothing},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kEndKey},
    {0, 0, nullptr},
};
const PANEL_MAP_ENTRY kSearchMap[] = {
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kEndKey},
    {0, 0, nullptr},
};

const ucs2_char kEmpty[] = {0};
// The leading 3 counts the words of the record: itself, the attribute and its value.
const AttrWord kBlankAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kWaitTextAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kSearchTextAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(&text_id_table[MMS_FOLDER_TXT_OPENING])};
const PANEL_CHILD_ENTRY kWaitChildren[] = {
    {kChildPage, 0, &LabelWidget_Class.base, kPageZone, 0, kBlankAttrs, nullptr, 0},
    {kChildText, 0, &LabelWidget_Class.base, kTextZone | PANEL_ZONE_LAST, 0, kWaitTextAttrs, nullptr, 0},
};
const PANEL_CHILD_ENTRY kSearchChildren[] = {
    {kChildPage, 0, &LabelWidget_Class.base, kPageZone, 0, kBlankAttrs, nullptr, 0},
    {kChildText, 0, &LabelWidget_Class.base, kTextZone | PANEL_ZONE_LAST, 0, kSearchTextAttrs, nullptr, 0},
};

// ---- The list panel ----
//
// The row panel: the title in the strip (command 0x94's property record),
// the two soft keys (0x9F, 0xA0: the text in the second value) and the rows:
// 0x9C (kind, count) makes that many rows and asks the dialog for them all
// (0xA5 with 0 and the count); 0x98 (index, row record) gives a row its
// mark by the record's icon; 0x9D (index, text) its text (the panel keeps a
// copy: the dialog's rows may go before the panel has closed); 0x97 (last
// index, focused index) focuses a row; the list's focus moves reach the
// dialog as 0xA2 with the index. Select, back and End notify 0x93, 0x92 and
// 0xA6; up and down move the focus.

constexpr std::uint32_t kAB = PA_FROM_A | PA_FROM_B;

const PanelActionWord kToTitle[] = {
    pa_head(ROW_PANEL_CHILD_TITLE, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE | PA_FROM_B | kSwap), 0};
// The key text is the command's second value, so it fills the second slot directly and no exchange
// is needed. FillList therefore sends 0 as the first value.
const PanelActionWord kToLeft[] = {pa_head(ROW_PANEL_CHILD_LEFT, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_B),
                                   ATTR_TEXT, 0};
const PanelActionWord kToRight[] = {pa_head(ROW_PANEL_CHILD_RIGHT, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_B),
                                    ATTR_TEXT, 0};
const PanelActionWord kSelect[] = {pa_head(PA_NOTIFY, MMS_FOLDER_NTF_SELECT, PA_LAST | PA_NONE)};
const PanelActionWord kBack[] = {pa_head(PA_NOTIFY, MMS_FOLDER_NTF_BACK, PA_LAST | PA_NONE)};
const PanelActionWord kEnd[] = {pa_head(PA_NOTIFY, MMS_FOLDER_NTF_END, PA_LAST | PA_NONE)};
// Makes an action that passes both values of a command on to the rows widget unchanged, as an
// index or kind followed by its value.
#define TO_ROWS(name, event) \
    const PanelActionWord name[] = {pa_head(ROW_PANEL_CHILD_ROWS, event, PA_LAST | PA_TWO | kAB), 0, 0};
TO_ROWS(kRowsCount, ROW_PANEL_ROWS_COUNT)
TO_ROWS(kRowsRange, ROW_PANEL_ROWS_FOCUS)
TO_ROWS(kRowsRow, ROW_PANEL_ROWS_MARK)
TO_ROWS(kRowsText, ROW_PANEL_ROWS_TEXT)
TO_ROWS(kRowsFocus, LIST_CODE_FOCUS)
#undef TO_ROWS

const PANEL_MAP_ENTRY kListMap[] = {
    {MMS_FOLDER_CMD_TITLE, UI_KIND_COMMAND, kToTitle},
    {MMS_FOLDER_CMD_KEY_A, UI_KIND_COMMAND, kToLeft},
    {MMS_FOLDER_CMD_KEY_B, UI_KIND_COMMAND, kToRight},
    {MMS_FOLDER_CMD_COUNT, UI_KIND_COMMAND, kRowsCount},
    {MMS_FOLDER_CMD_RANGE, UI_KIND_COMMAND, kRowsRange},
    {MMS_FOLDER_CMD_ROW, UI_KIND_COMMAND, kRowsRow},
    {MMS_FOLDER_CMD_ROW_TEXT, UI_KIND_COMMAND, kRowsText},
    {MMS_FOLDER_CMD_SHOW, UI_KIND_COMMAND, kNothing},
    {MMS_FOLDER_CMD_WINDOW, UI_KIND_COMMAND, kNothing},
    {MMS_FOLDER_CMD_POSITION, UI_KIND_COMMAND, kNothing},
    {LIST_CODE_FOCUS, ROW_PANEL_CHILD_LIST, kRowsFocus},
    {0xE007 | UI_KEY_PRESS, UI_KIND_EVENT, row_panel_up},
    {0xE008 | UI_KEY_PRESS, UI_KIND_EVENT, row_panel_down},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kSelect},
    {0xE005 | UI_KEY_PRESS, UI_KIND_EVENT, kSelect},
    {0xE009 | UI_KEY_PRESS, UI_KIND_EVENT, kSelect},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};

// Unread: a closed envelope; read: an open one; others: a page, a page
// sent (an arrow), a page that failed (a cross).
std::uint8_t MarkOf(OocWord record) {
    // Called through the rows' attributes below with the record that SendRows passed, so that
    // record must still exist when the mark is drawn.
    const auto* row = ooc_as<const MmsFolderRow>(record);
    if (!row) return ROW_MARK_PAGE;
    switch (row->icon) {
        case MMS_FOLDER_ICON_UNREAD: return ROW_MARK_UNREAD;
        case MMS_FOLDER_ICON_READ: return ROW_MARK_READ;
        case MMS_FOLDER_ICON_2: return ROW_MARK_SENT;
        case MMS_FOLDER_ICON_3: return ROW_MARK_FAILED;
        default: return ROW_MARK_PAGE;
    }
}
// Five words in all: the count, two short attributes that carry their value in the same word, and
// one long attribute followed by the function's address. The first two name the notifications that
// PanelNotified answers with SendRows and Focus.
const AttrWord kRowsAttrs[] = {5, attr_short(ROW_PANEL_ATTR_ROWS_NTF, MMS_FOLDER_NTF_ROWS),
                               attr_short(ROW_PANEL_ATTR_FOCUS_NTF, MMS_FOLDER_NTF_FOCUS),
                               attr_long(ROW_PANEL_ATTR_MARK_OF), reinterpret_cast<AttrWord>(&MarkOf)};

const PANEL_CHILD_ENTRY kListChildren[] = {
    ROW_PANEL_TITLE_CHILD,
    ROW_PANEL_LIST_CHILD,
    ROW_PANEL_LEFT_CHILD,
    ROW_PANEL_RIGHT_CHILD,
    ROW_PANEL_ROWS_CHILD(kRowsAttrs, PANEL_ZONE_LAST),
};

}  // namespace

const PANEL_DEFINITION mms_folder_wait_panel = {kWaitChildren, kWaitMap, kTextLayout};
const PANEL_DEFINITION mms_folder_search_panel = {kSearchChildren, kSearchMap, kTextLayout};
const PANEL_DEFINITION mms_folder_list_panel = {kListChildren, kListMap, kListLayout};
