// The MMS compose dialog: the start by mode, the text editor with its
// option list, the options carried out under a blank screen, the image
// inserted from a file, the insert menu (phonebook, typed number, details,
// subject), preview, save and send, and the closing with its save question.
#include "mms_compose_deleg.h"

#include <algorithm>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "FileDialogs.h"
#include "NumberChooser.h"
#include "blank_app.h"
#include "confq_deleg.h"
#include "cm_timer.h"
#include "edit_app.h"
#include "engine_heap.h"
#include "fs.h"
#include "indicators.h"
#include "kmf_params.h"
#include "mbr_browser.h"
#include "mms_details_deleg.h"
#include "mms_media_types.h"
#include "mms_message_interface.h"
#include "mms_save_deleg.h"
#include "mms_send_deleg.h"
#include "mms_view_deleg.h"
#include "mfetch_browser_hook.h"
#include "msg_engine_interface.h"
#include "msg_settings_interface.h"
#include "opt_app.h"
#include "os_mem.h"
#include "panel_app.h"
#include "query_deleg.h"
#include "text.h"

namespace {

using C = mms_compose_delegApplication;

// ---- What exists once ----
bool g_single = false;
C* g_instance = nullptr;
// Lives outside the instance and so outlasts the dialog: OpenEditor gives the editor its address,
// StoreText puts it into the message, and Finish leaves it filled on an exit unless clear_text is
// set. A later start in the new mode that brings no text does not clear it, so the kept text comes
// up in the editor again. The extra unit holds the terminating zero.
ucs2_char g_text[MMS_COMPOSE_MAX_TEXT + 1];
// Runs parallel to the options handed to the editor: the editor reports a position, and CarryOut
// looks up the code at that position here. Both must be filled from the same rows.
std::uint16_t g_codes[MMS_COMPOSE_OPTIONS_MAX];
unsigned g_code_count = 0;
// Read from the message at the start and again after the subject query, and released in Finish and
// Freeing. Null means the message has no subject; Title then takes the default title.
ucs2_char* g_subject = nullptr;
// Points at an entry of the text table picked by Start, so it is not freed.
const ucs2_char* g_default_title = nullptr;

// Internal events.
constexpr std::uint16_t kEvWait = 1;

// The editor's end codes as this dialog reads them.
constexpr OocWord kEditorExit = 2, kEditorSend = 3;
// The editor's configuration.
constexpr std::uint8_t kCounterKind = 2, kCommand155 = 1, kNoOptionAtStart = 255, kInputType = 30;
// The confirmation query's answers read here (key A 2, End key 5).
constexpr OocWord kAnswerKeyA = CONFQ_KEY_A, kAnswerEnd = CONFQ_END_KEY;
// The send dialog's codes read as sent, exit.
constexpr OocWord kSendSent = 0, kSendSentToo = 3, kSendExit = 2;
// The save dialog's codes: saved, exit, stored but left.
constexpr OocWord kSaveStored = 0, kSaveExit = 2, kSaveStoredLeft = 4;
// The viewer's and details dialog's exit codes.
constexpr OocWord kViewerExit = 4, kDetailsExit = 2;
// The phonebook browser's error code for no entries, its outcomes (key 5,
// key 7, back or end).
constexpr std::int32_t kNoEntries = 48;
// A plain pick leads to the contact menu, while the direct pick inserts the name or number into
// the editor at once. Outcomes not named here lead back to the insert menu.
constexpr std::int32_t kPicked = 0, kPickedDirect = 2, kPhonebookExit = 4;
// The phonebook's field sub-blocks and where their texts begin.
constexpr std::uint8_t kNameField = 7, kNumberField = 11;
// Byte offsets within the field, not units: FieldText adds them to the field's bytes and reads two
// bytes per unit from there.
constexpr unsigned kNameTextAt = 6, kNumberTextAt = 10;
// The contact field picker's outcomes.
constexpr std::uint8_t kFieldChosen = 2, kFieldExit = 3;
// The query's codes: text entered (also by the alternative choice),
// cancelled, exit.
constexpr OocWord kQueryCancelled = 3, kQueryExit = 2;
// The note end code of the End key.
constexpr OocWord kNoteByEndKey = 1;
// Compared with the low 16 bits of a panel notification's first argument in Notified.
constexpr std::uint16_t kNoteEnded = 0x41;
// Sources of a note after a failed insertion.
enum : std::uint8_t { kFromStart = 0, kFromSelection = 1 };

void Log(const char* text) { std::fprintf(stderr, "MMS_COMPOSE : %s\n", text); }

// Also used on a GenApp pointer in TimerExpired and Freeing, passing through void without any
// adjustment, so the GenApp must stay the first member of the application structure.
C* Self(void* o) { return static_cast<C*>(o); }
GenApp* G(C* c) { return &c->g; }

// ---- Blocks and texts ----

template <typename T>
T* Block(C* c, std::uint8_t slot) {
    // Allocates on first use only; a slot already filled is returned as it stands, with its old
    // contents. Returns null when the allocation fails, which callers have to test.
    if (!c->blocks[slot]) {
        c->blocks[slot] = os_block_alloc(sizeof(T));
        if (c->blocks[slot]) std::memset(c->blocks[slot], 0, sizeof(T));
    }
    return static_cast<T*>(c->blocks[slot]);
}

// A fresh zeroed block in the slot (the old one freed).
template <typename T>
T* FreshBlock(C* c, std::uint8_t slot) {
    // A block already in the slot is zeroed in place and keeps its address, so a slot must be used
    // with one type only. Data of another size, such as the query's text buffer, has to go through
    // FreeBlock and a new allocation instead.
    if (c->blocks[slot]) std::memset(c->blocks[slot], 0, sizeof(T));
    return Block<T>(c, slot);
}

void FreeBlock(C* c, std::uint8_t slot) {
    // The slot is emptied as well, so a second call for it does nothing; several handlers and the
    // final sweep in Freeing rely on that.
    if (c->blocks[slot]) os_block_dealloc(c->blocks[slot]);
    c->blocks[slot] = nullptr;
}

std::size_t Length(const ucs2_char* t) {
    // Null counts as a text of length 0, which spares callers such as SetText and Equal a test of
    // their own.
    std::size_t n = 0;
    while (t && t[n]) ++n;
    return n;
}

// A copy of at most `max` units of the text on the engine heap.
ucs2_char* CopyN(const ucs2_char* text, std::size_t max) {
    if (!text) return nullptr;
    // Cuts a longer text without notice. An empty text gives an empty copy, not null, so null
    // means there was no text or no memory. The caller owns the copy and releases it with
    // msgeng_wstr_free.
    const std::size_t n = std::min(Length(text), max);
    auto* copy = static_cast<ucs2_char*>(msgeng_zalloc((n + 1) * sizeof(ucs2_char)));
    if (!copy) return nullptr;
    std::memcpy(copy, text, n * sizeof(ucs2_char));
    copy[n] = 0;
    return copy;
}

// Limit in units for the copies kept of formatted and looked-up texts; CopyN cuts what goes beyond
// it.
constexpr std::size_t kFormattedMax = 256;

bool Equal(const ucs2_char* a, const ucs2_char* b) {
    // The lengths are compared first, so the memory compare stays within both texts. Null and an
    // empty text count as equal, both having length 0.
    const std::size_t n = Length(a);
    return n == Length(b) && (n == 0 || std::memcmp(a, b, n * sizeof(ucs2_char)) == 0);
}

// The result may point into g_subject, so whoever replaces the subject must also renew the titles
// kept in the editor's block, as QueryWord does.
const ucs2_char* Title() { return g_subject ? g_subject : g_default_title; }

// ---- Sub-dialogs ----

void* Dialog(C* c, std::uint8_t which) { return c->dialogs[which]; }
void Forget(C* c, std::uint8_t which) { c->dialogs[which] = nullptr; }

void TerminateBlank(C* c) {
    if (void* b = Dialog(c, MMS_COMPOSE_D_BLANK)) {
        // The slot is emptied before the event goes out, so that nothing run by the event can find
        // the dialog and end it a second time. CloseEditor and Freeing keep the same order.
        Forget(c, MMS_COMPOSE_D_BLANK);
        ooc_send0(b, GEN_APP_TERMINATE);
    }
}

void CloseEditor(C* c) {
    // Does nothing when the editor has ended by itself, since EditorEnded has emptied the slot by
    // then. Close can therefore call it on every path.
    if (void* e = Dialog(c, MMS_COMPOSE_D_EDITOR)) {
        Forget(c, MMS_COMPOSE_D_EDITOR);
        ooc_send0(e, EDIT_DELEG_CLOSE);
    }
}

void Indicator(C* c, std::uint16_t event, std::uint16_t id) {
    // An id without a descriptor is passed over without an event.
    if (const PANEL_CHILD_ENTRY* d = indicator_descriptor(id)) ooc_send(c, event, ooc_ptr(d), 0, 0);
}

void IndicatorsOn(C* c) {
    // Follows what the message holds at this moment. PANELAPP_INDICATOR_1 puts an indicator up and
    // PANELAPP_INDICATOR_3 takes it away.
    if (mms_msg_has_image(c->message)) Indicator(c, PANELAPP_INDICATOR_1, MMS_COMPOSE_INDICATOR_IMAGE);
    if (mms_msg_has_audio(c->message)) Indicator(c, PANELAPP_INDICATOR_1, MMS_COMPOSE_INDICATOR_SOUND);
}

void IndicatorsOff(C* c) {
    // Both are taken away without asking the message, whose parts may have changed since they were
    // put up.
    Indicator(c, PANELAPP_INDICATOR_3, MMS_COMPOSE_INDICATOR_IMAGE);
    Indicator(c, PANELAPP_INDICATOR_3, MMS_COMPOSE_INDICATOR_SOUND);
}

// ---- The text ----

void ClearText() { std::memset(g_text, 0, sizeof g_text); }

void SetText(const ucs2_char* text) {
    // Zeroing the whole buffer first is what terminates the text: at most MMS_COMPOSE_MAX_TEXT
    // units are copied and the unit after them stays zero. A null text leaves the buffer empty.
    ClearText();
    const std::size_t n = std::min<std::size_t>(Length(text), MMS_COMPOSE_MAX_TEXT);
    if (n) std::memcpy(g_text, text, n * sizeof(ucs2_char));
}

// The buffer into the message: a text part of it, or none when empty.
void StoreText(C* c) {
    // Must run before anything that reads the text from the message, such as preview, save, send
    // and the check in HoldsSomething, because the editor works on g_text and not on the message.
    if (!c->message) return;
    const std::size_t n = Length(g_text);
    if (n == 0) {
        mms_msg_text_remove(c->message);
        return;
    }
    // The size is in bytes and includes the terminating zero: three characters give 2 * 3 + 2 = 8.
    // A return of 0 means failure, which is logged while the flow goes on.
    if (mms_msg_text_set(c->message, g_text, static_cast<std::uint32_t>(2 * n + 2)) == 0) Log("the text was not stored");
}

// ---- The option list ----

struct OptionRow {
    std::uint16_t code;
    std::uint16_t text;
};

void BuildOptions(C* c, EditDelegStart* p) {
    // Rows are gathered first and copied afterwards, so that codes and labels get the same
    // positions. The list depends on the start mode and on whether the message has an image; a
    // change of the image therefore calls for a rebuild, a change of the text does not.
    OptionRow rows[MMS_COMPOSE_OPTIONS_MAX];
    unsigned n = 0;
    const std::uint16_t mode = c->start.mode;
    // These modes get a single send option in place of the choice between number and e-mail. The
    // list then has seven rows instead of eight.
    const bool prepared = mode == MMS_COMPOSE_MODE_REPLY || mode == MMS_COMPOSE_MODE_PREPARED;
    if (prepared) rows[n++] = {MMS_COMPOSE_OPT_SEND_PREPARED, MMS_COMPOSE_TXT_SEND_PREPARED};
    else {
        rows[n++] = {MMS_COMPOSE_OPT_SEND_NUMBER, MMS_COMPOSE_TXT_SEND_NUMBER};
        rows[n++] = {MMS_COMPOSE_OPT_SEND_EMAIL, MMS_COMPOSE_TXT_SEND_EMAIL};
    }
    rows[n++] = {MMS_COMPOSE_OPT_PREVIEW, MMS_COMPOSE_TXT_PREVIEW};
    const bool image = mms_msg_has_image(c->message);
    // Inserting and removing the image exclude each other, so the message holds one image at most
    // by way of this list, and the row count is the same with and without it.
    if (!image) rows[n++] = {MMS_COMPOSE_OPT_INSERT_IMAGE, MMS_COMPOSE_TXT_INSERT_IMAGE};
    rows[n++] = {MMS_COMPOSE_OPT_REMOVE_TEXT, MMS_COMPOSE_TXT_REMOVE_TEXT};
    if (image) rows[n++] = {MMS_COMPOSE_OPT_REMOVE_IMAGE, MMS_COMPOSE_TXT_REMOVE_IMAGE};
    rows[n++] = {MMS_COMPOSE_OPT_SAVE, MMS_COMPOSE_TXT_SAVE};
    rows[n++] = {MMS_COMPOSE_OPT_INSERT_MENU, MMS_COMPOSE_TXT_INSERT_MENU};
    rows[n++] = {MMS_COMPOSE_OPT_CLOSE, MMS_COMPOSE_TXT_CLOSE};
    // Capped at what the editor's start block can hold; rows beyond that would be dropped from the
    // end, where the close option stands.
    g_code_count = std::min<unsigned>(n, EDIT_DELEG_OPTIONS);
    // Every label is cleared first because the block is reused: a shorter list would otherwise
    // keep labels of the longer one before it.
    for (unsigned i = 0; i < EDIT_DELEG_OPTIONS; ++i) p->options[i] = nullptr;
    for (unsigned i = 0; i < g_code_count; ++i) {
        g_codes[i] = rows[i].code;
        p->options[i] = TEXT_ID(rows[i].text);
    }
    p->option_count = static_cast<std::uint8_t>(g_code_count);
}

void SetTitles(EditDelegStart* p) {
    // One title serves all three fields. They hold bare pointers, so this has to be called again
    // whenever g_subject has been freed and read anew.
    p->label = Title();
    p->title_present = Title();
    p->title_empty = Title();
}

void Close(C* c, std::uint32_t result);

void OpenEditor(C* c) {
    // Used for the first opening and whenever the earlier editor is gone, for instance after a
    // send that the editor's own end started. The text survives in g_text, so the new editor shows
    // what the old one held.
    auto* p = FreshBlock<EditDelegStart>(c, MMS_COMPOSE_B_EDITOR);
    if (!p) {
        Log("no memory for the editor; ended");
        return Close(c, MMS_COMPOSE_EXIT);
    }
    p->text = g_text;
    SetTitles(p);
    BuildOptions(c, p);
    p->maximum = static_cast<std::uint16_t>(MMS_COMPOSE_MAX_TEXT);
    // The creation mode comes from the message settings read in Start: 2 gives edit mode 0, any
    // other value gives 1.
    p->edit_mode = c->creation_mode == 2 ? 0 : 1;
    p->counter_kind = kCounterKind;
    p->reserved2 = 0;
    p->command_155 = kCommand155;
    p->options_at_start = kNoOptionAtStart;
    p->input_type = kInputType;
    p->copy_back = 1;
    p->attr_c05b = 1;
    p->attr_c05c = 1;
    p->attr_c05d = 1;
    IndicatorsOn(c);
    // Cleared for each new editor; EditorEnded sets it when the editor ends with its send code.
    c->send_requested = 0;
    void* e = edit_delegApplication_create(0, c);
    if (!e) {
        Log("no text editor; ended");
        return Close(c, MMS_COMPOSE_EXIT);
    }
    c->dialogs[MMS_COMPOSE_D_EDITOR] = e;
    // Dialog slot and state are set before the start event is sent, because EditorOption and
    // EditorEnded drop reports that arrive in another state. The other dialogs are opened in the
    // same order.
    G(c)->state = MMS_COMPOSE_S_EDITING;
    ooc_send1(e, EDIT_DELEG_START, ooc_ptr(p));
}

// Back to the editor with `event` (0x9061, or 0x9067 after a change of the
// message with a fresh option list).
void ToEditor(C* c, std::uint16_t event) {
    // The blank screen covers the editor while an option is carried out, so it goes away before
    // the editor gets its event.
    TerminateBlank(c);
    void* e = Dialog(c, MMS_COMPOSE_D_EDITOR);
    auto* p = static_cast<EditDelegStart*>(c->blocks[MMS_COMPOSE_B_EDITOR]);
    // Without a running editor or its block there is nothing to resume, and a new editor is opened
    // whatever the event was.
    if (!e || !p) return OpenEditor(c);
    // Only this event brings new titles and a new option list; they are written into the block
    // before the event is sent. The other events leave the block as it was, which suits a
    // cancelled option or a removed text.
    if (event == EDIT_DELEG_RESUME) {
        SetTitles(p);
        BuildOptions(c, p);
    }
    G(c)->state = MMS_COMPOSE_S_EDITING;
    ooc_send0(e, event);
}

// A text inserted at the editor's cursor, then the editor again.
void InsertIntoEditor(C* c, const ucs2_char* text) {
    // A null text is skipped and the editor still comes back, so a failed copy costs the insertion
    // but does not strand the dialog.
    if (void* e = Dialog(c, MMS_COMPOSE_D_EDITOR); e && text) ooc_send1(e, EDIT_DELEG_SET_TEXT, ooc_ptr(text));
    ToEditor(c, EDIT_DELEG_RESUME);
}

// ---- Notes ----

void NoteEnded(C* c, OocWord code);

void ShowNote(C* c, std::uint8_t purpose, const ucs2_char* text, bool confirmation) {
    // The purpose is stored before anything can fail, because NoteEnded reads it to choose the
    // next step, also when it is called directly below.
    c->note_purpose = purpose;
    G(c)->state = MMS_COMPOSE_S_NOTE;
    auto* n = FreshBlock<text_param>(c, MMS_COMPOSE_B_NOTE);
    if (!n || !text) {
        Log("no memory for a note; taken as ended");
        // Code 2 differs from the End key's 1, so the flow goes on as if the note had run out: a
        // note that cannot be shown does not end the dialog.
        return NoteEnded(c, 2);
    }
    *n = text_param_make(text);
    ooc_send(c, PANELAPP_NOTE_1, ooc_ptr(confirmation ? &NOTE_WAIT : &NOTE_NOTICE), ooc_ptr(n), 0);
}

// The text with the digits of `value` in its first field, on the engine heap.
ucs2_char* WithNumber(std::uint16_t text, std::uint32_t value) {
    // Twelve units are enough for any 32-bit value: 4294967295 has ten digits, plus the
    // terminating zero. The formatted text is copied so that it can be kept in the instance while
    // the note is up.
    ucs2_char digits[12];
    text_number_format(value, digits);
    return CopyN(text_format(TEXT_ID(text), digits), kFormattedMax);
}

// ---- Finishing ----

bool HoldsSomething(C* c) {
    MmsMessage* m = c->message;
    if (!m) return false;
    // Decides whether a close is worth a save question, from the message alone. Text still in
    // g_text and not yet stored by StoreText is not seen here.
    const bool parts = mms_msg_has_text(m) || mms_msg_has_image(m) || mms_msg_has_audio(m);
    switch (c->start.mode) {
        case MMS_COMPOSE_MODE_NEW: {
            if (parts) return true;
            // In a new message a subject alone is enough to ask. In the reply and prepared modes,
            // handled by the default case, it is not: there only text, image or sound count.
            ucs2_char* s = mms_msg_subject_get(m);
            const bool subject = s != nullptr;
            msgeng_wstr_free(&s);
            return subject;
        }
        case MMS_COMPOSE_MODE_STORED: {
            // This flag is set when an image is added or removed, a non-empty text is removed by
            // the option, or the subject is changed. Plain typing does not set it, hence the
            // comparison of the texts below.
            if (c->modified) return true;
            ucs2_char* now = mms_msg_text_get(m);
            // The first part catches a text that appeared or vanished: a start text and none now
            // gives false != true, so changed. With none at either time both parts are false and
            // nothing has changed. Equal is reached when there is a text now.
            const bool changed = (now != nullptr) != (c->text_at_start != nullptr) ||
                                 (now && !Equal(now, c->text_at_start));
            msgeng_wstr_free(&now);
            return changed;
        }
        default: return parts;
    }
}

void Finish(C* c) {
    // Result 3 goes through the save question like a close in Close and is then reported to the
    // owner as an ordinary close.
    if (c->result == 3) c->result = MMS_COMPOSE_CLOSED;
    // The dialog made the message itself in this mode and deletes it here. In the other modes it
    // came with the start block and is left alone. The pointer is cleared so that Freeing does not
    // delete it again.
    if (c->start.mode == MMS_COMPOSE_MODE_NEW && c->message) {
        mms_msg_delete(c->message);
        c->message = nullptr;
    }
    msgeng_wstr_free(&g_subject);
    // The typed text is kept for the next new message only on an exit without clear_text. The End
    // key in the editor keeps it; an ordinary close clears it, and so does an exit after the
    // message was stored, where SaveEnded has set clear_text.
    if (!(c->result == MMS_COMPOSE_EXIT && !c->clear_text)) ClearText();
    // The owner gets the address of the field, not its value. Whatever the field holds when
    // Freeing runs is deleted there if owns_reported is set.
    GenApp_Finish(G(c), MMS_COMPOSE_RESULT, c->result, ooc_ptr(&c->reported));
}

void AskSave(C* c) {
    auto* q = FreshBlock<ConfqDelegQuestion>(c, MMS_COMPOSE_B_CONFQ);
    // The dialog is created only if the block could be had. When either fails, Finish still
    // reports the result set by Close, so the owner is not left without an answer.
    void* d = q ? confq_delegApplication_create(0, c) : nullptr;
    if (!d) {
        Log("no save question; closed without saving");
        return Finish(c);
    }
    // Key B carries the yes (answer 1: saved), key A the no (2).
    *q = ConfqDelegQuestion{TEXT_ID(MMS_COMPOSE_TXT_SAVE_QUESTION), 0, TEXT_ID(MMS_COMPOSE_TXT_YES),
                            TEXT_ID(MMS_COMPOSE_TXT_NO), {0, 0}};
    c->dialogs[MMS_COMPOSE_D_CONFQ] = d;
    G(c)->state = MMS_COMPOSE_S_SAVE_QUESTION;
    ooc_send1(d, CONFQ_DELEG_QUESTION, ooc_ptr(q));
}

void OpenSave(C* c, std::uint8_t state);

// The editor and the blank screen closed, the indicators removed; the save
// question when it applies, then the result.
void Close(C* c, std::uint32_t result) {
    // Stored first because the result has to outlive the save question: ConfqAnswer and SaveEnded
    // later call Finish, which reads it from here, unless they replace it by an exit.
    c->result = result;
    CloseEditor(c);
    TerminateBlank(c);
    IndicatorsOff(c);
    // An exit and a saved message finish without a question. HoldsSomething is called last, so the
    // message is examined only for results that may ask at all.
    const bool ask = (result == MMS_COMPOSE_CLOSED || result == MMS_COMPOSE_LEFT || result == 3) && HoldsSomething(c);
    if (ask) return AskSave(c);
    Finish(c);
}

// ---- Inserting an image ----

void OpenFileSelect(C* c);

void InsertFailed(C* c, std::uint16_t text, std::uint8_t origin) {
    if (text != MMS_COMPOSE_TXT_TOO_LARGE) {
        msgeng_wstr_free(&c->note_text);
        // Replaces the note's text for every reason except the size one, whose text with the
        // number was already put in note_text by InsertObject.
        c->note_text = CopyN(text_get(TEXT_ID(text), text_current_language), kFormattedMax);
    }
    // Set when the chosen file could not be read for its size and came from the selection.
    // NoteEnded then opens the selection again instead of going back to the editor.
    c->last_result = static_cast<std::uint8_t>(text == MMS_COMPOSE_TXT_SOURCE_FAILED && origin == kFromSelection);
    // The origin picks the note's purpose and with it the way on: a failure at the start closes
    // the dialog, since no editor is open yet, while a failure after the selection returns to the
    // editor or the selection.
    ShowNote(c, origin == kFromStart ? MMS_COMPOSE_NOTE_START_FAILED : MMS_COMPOSE_NOTE_OBJECT_FAILED,
             c->note_text ? c->note_text : TEXT_ID(text), false);
}

void InsertObject(C* c, std::uint32_t file, std::uint8_t origin) {
    // Serves both the file named in the start block and the one chosen in the selection. Each way
    // out ends in a note, and NoteEnded continues from there, so the caller has nothing more to do
    // after this call.
    c->object_file = file;
    c->media_type = 0;
    msgeng_wstr_free(&c->object_name);
    void* record = nullptr;
    std::uint32_t size = 0;
    // A record shorter than the entry structure counts as a failure too, because the copy below
    // reads the full structure. The record is released on both paths.
    if (fs_record_read(file, FS_RECORD_ENTRY, &record, &size) != FS_OK || !record || size < sizeof(fs_entry)) {
        if (record) fs_free(record);
        return InsertFailed(c, MMS_COMPOSE_TXT_NOT_DONE, origin);
    }
    fs_entry entry;
    std::memcpy(&entry, record, sizeof entry);
    fs_free(record);
    c->media_type = entry.type;
    // One unit longer than the longest name and zeroed, so a name that fills all FS_NAME_UNITS is
    // still terminated.
    ucs2_char name[FS_NAME_UNITS + 1] = {};
    for (unsigned i = 0; i < FS_NAME_UNITS && entry.name[i]; ++i) name[i] = entry.name[i];
    c->object_name = CopyN(name, FS_NAME_UNITS);
    std::uint32_t length = 0;
    if (fs_file_size_get(file, &length) != FS_OK) return InsertFailed(c, MMS_COMPOSE_TXT_SOURCE_FAILED, origin);
    // Tested before the content is read, so a file of another kind costs no memory for its data.
    if (!(c->media_type & MMS_MEDIA_IMAGE_CLASS)) return InsertFailed(c, MMS_COMPOSE_TXT_NOT_IMAGE, origin);
    c->object_length = length;
    // A file of length 0 gets no buffer and takes the failure path below like a failed allocation
    // or read.
    c->object_content = length ? static_cast<std::uint8_t*>(msgeng_zalloc(length)) : nullptr;
    if (!c->object_content || fs_file_data_get(file, 0, length, c->object_content) != FS_OK) {
        engine_free(c->object_content);
        c->object_content = nullptr;
        return InsertFailed(c, MMS_COMPOSE_TXT_NOT_DONE, origin);
    }
    // The message takes the content over in every case.
    std::uint8_t* content = c->object_content;
    // Cleared before the call, so that Freeing cannot release content that now belongs to the
    // message.
    c->object_content = nullptr;
    const std::uint32_t total =
        mms_msg_image_set(c->message, mms_image_subtype_of(c->media_type), c->object_name, content, length);
    // A total of 0 means the image was not taken. Any other value is the size that is checked
    // against the limit next.
    if (total == 0) return InsertFailed(c, MMS_COMPOSE_TXT_NOT_DONE, origin);
    if (total > MMS_COMPOSE_MAX_SIZE) {
        // The size is known only once the image is in the message, so one that is too large has to
        // be taken out again before the failure is shown.
        mms_msg_image_remove(c->message);
        // The excess in kilobytes, rounded to the nearest and at least 1: 300 bytes too many give
        // (300 + 512) / 1024 = 0, raised to 1; 1600 bytes give 2112 / 1024 = 2.
        const std::uint32_t excess = std::max<std::uint32_t>(((total - MMS_COMPOSE_MAX_SIZE) + 512) / 1024, 1);
        msgeng_wstr_free(&c->note_text);
        c->note_text = WithNumber(MMS_COMPOSE_TXT_TOO_LARGE, excess);
        return InsertFailed(c, MMS_COMPOSE_TXT_TOO_LARGE, origin);
    }
    c->modified = 1;
    ShowNote(c, origin == kFromStart ? MMS_COMPOSE_NOTE_START_ADDED : MMS_COMPOSE_NOTE_OBJECT_ADDED,
             TEXT_ID(MMS_COMPOSE_TXT_ADDED), true);
}

void OpenFileSelect(C* c) {
    // The filter stays in a slot of this dialog until the selection has ended, while the start
    // block is allocated apart because the selection frees it.
    auto* filter = FreshBlock<FileSelectFilter>(c, MMS_COMPOSE_B_FILTER);
    // The selection keeps its block and frees it when it ends.
    auto* b = static_cast<FileSelectStart*>(os_block_alloc(sizeof(FileSelectStart)));
    void* d = filter && b ? FileSelectDelegApplication_create(0, c) : nullptr;
    if (!d) {
        // The selection did not come into being, so nobody else will free its block.
        if (b) os_block_dealloc(b);
        Log("no file selection; back to the editor");
        return ToEditor(c, EDIT_DELEG_REOPEN);
    }
    // The criteria point at these two fields instead of holding the values, so they are kept in
    // the instance, where they outlast this function.
    c->media_filter = MMS_MEDIA_IMAGE_CLASS;
    c->filter_count = 2;
    filter->criteria[0] = FileSelectCriterion{1, 1, 0, &c->media_filter};
    filter->criteria[1] = FileSelectCriterion{1, 1, 0, &c->filter_count};
    std::memset(b, 0, sizeof *b);
    b->kind = FILE_SELECT_KIND;
    b->filter = filter;
    b->title = TEXT_ID(MMS_COMPOSE_TXT_SELECT_IMAGE);
    b->value = 11;
    b->bytes[0] = 0;
    b->bytes[1] = 1;
    b->bytes[2] = 2;
    b->bytes[3] = 1;
    // Kept empty because the block belongs to the selection; the sweep in Freeing would otherwise
    // free it a second time.
    c->blocks[MMS_COMPOSE_B_FILE_SELECT] = nullptr;
    c->dialogs[MMS_COMPOSE_D_FILE_SELECT] = d;
    // Cleared so that a selection that ends without a report is not taken for a choice made in an
    // earlier one.
    c->file_code = 0;
    c->selected_file = 0;
    G(c)->state = MMS_COMPOSE_S_SELECTING_FILE;
    ooc_send1(d, FILE_SELECT_DELEG_START, ooc_ptr(b));
}

// ---- Insert menu and contact menu ----

void OpenPhonebook(C* c);

void OpenList(C* c, std::uint8_t kind) {
    // Kind 0 is the insert menu, any other kind the contact menu. Without memory or dialog each
    // falls back a step: the contact menu to the phonebook, the phonebook to the insert menu, and
    // that to the editor, so repeated failures still come to an end.
    auto* l = FreshBlock<OptListDelegStart>(c, MMS_COMPOSE_B_OPTLIST);
    void* d = l ? opt_delegApplication_create(0, c) : nullptr;
    if (!d) {
        Log("no options list; back");
        if (kind == 0) return ToEditor(c, EDIT_DELEG_REOPEN);
        return OpenPhonebook(c);
    }
    for (auto& icon : l->icons) icon = 1;
    // Puts the cursor on the entry used last: the insert menu reopens at the item that was chosen,
    // the contact menu at the position set by PhonebookAnswer.
    l->selected = c->list_index;
    l->texts[0] = TEXT_ID(MMS_COMPOSE_TXT_SELECT);
    l->texts[1] = TEXT_ID(MMS_COMPOSE_TXT_BACK);
    // The list's end comes as the report of its ending key, not once more
    // when it is gone.
    l->flags = OPT_FLAG_NO_GONE;
    if (kind == 0) {
        l->title = Title();
        l->items[0] = TEXT_ID(MMS_COMPOSE_TXT_USE_NAME);
        l->items[1] = TEXT_ID(MMS_COMPOSE_TXT_USE_NUMBER_TYPED);
        l->items[2] = TEXT_ID(MMS_COMPOSE_TXT_DETAILS);
        l->items[3] = TEXT_ID(MMS_COMPOSE_TXT_SUBJECT);
        l->count = 4;
        G(c)->state = MMS_COMPOSE_S_INSERT_MENU;
    } else {
        l->title = TEXT_ID(MMS_COMPOSE_TXT_FIND);
        // Names what was found for the contact, a name or a number, as set together with
        // picked_address in PhonebookAnswer.
        l->items[0] = c->address_kind;
        l->items[1] = TEXT_ID(MMS_COMPOSE_TXT_OTHER_FIELD);
        l->count = 2;
        G(c)->state = MMS_COMPOSE_S_CONTACT_MENU;
    }
    c->list_kind = kind;
    c->dialogs[MMS_COMPOSE_D_OPTLIST] = d;
    ooc_send1(d, OPT_DELEG_START, ooc_ptr(l));
    FreeBlock(c, MMS_COMPOSE_B_OPTLIST);  // the list copies it
}

void OpenInsertMenu(C* c) { OpenList(c, 0); }

// The phonebook browser on the memory in use, alphabetical, the chosen
// entry read out; it reopens at the contact picked last.
void OpenPhonebook(C* c) {
    // Reached from the insert menu and by going back from the contact menu. If it cannot open, the
    // position in phonebook_position is untouched and serves the next attempt.
    auto* r = FreshBlock<MbrListStart>(c, MMS_COMPOSE_B_PHONEBOOK);
    void* d = r ? mfetch_browser_create(0, c) : nullptr;
    if (!d) {
        Log("no phonebook browser; back to the insert menu");
        return OpenInsertMenu(c);
    }
    r->memory = 254;
    r->view = 1;
    r->key4_allowed = 0;
    r->order = 0;
    r->return_entry = 1;
    r->title = reinterpret_cast<std::uintptr_t>(TEXT_ID(MMS_COMPOSE_TXT_FIND));
    r->label_1 = reinterpret_cast<std::uintptr_t>(TEXT_ID(MMS_COMPOSE_TXT_OPTIONS));
    r->label_2 = reinterpret_cast<std::uintptr_t>(TEXT_ID(MMS_COMPOSE_TXT_BACK));
    // The browser takes the position until its result.
    r->position = c->phonebook_position;
    // Cleared because the browser holds the position now; FreeResult puts the returned one back
    // here. If the dialog is freed in between, Freeing releases the position through the request
    // block.
    c->phonebook_position = nullptr;
    r->start_location = -1;
    c->dialogs[MMS_COMPOSE_D_PHONEBOOK] = d;
    G(c)->state = MMS_COMPOSE_S_PHONEBOOK;
    ooc_send(d, MBR_START_LIST, ooc_ptr(r), 0, 0);
}

void OpenFieldPicker(C* c) {
    // Offers the other fields of the contact whose location and memory PhonebookAnswer stored. The
    // answer comes to FieldsAnswer, a leave by key to FieldsExit.
    auto* r = FreshBlock<AdmStartReq>(c, MMS_COMPOSE_B_FIELDS);
    void* d = r ? admApplication_create(0, c) : nullptr;
    if (!d) {
        Log("no contact field picker; back to the contact menu");
        return OpenList(c, 1);
    }
    r->title = TEXT_ID(MMS_COMPOSE_TXT_SELECT);
    r->soft_key = TEXT_ID(MMS_COMPOSE_TXT_BACK);
    r->flags = 0x803;
    r->value = c->contact_location;
    r->byte = c->contact_memory;
    r->byte2 = 2;
    c->dialogs[MMS_COMPOSE_D_FIELDS] = d;
    G(c)->state = MMS_COMPOSE_S_CONTACT_FIELDS;
    ooc_send1(d, ADM_START_REQ, ooc_ptr(r));
}

void OpenQuery(C* c, bool subject) {
    const std::uint16_t max = subject ? MMS_COMPOSE_MAX_SUBJECT : MMS_COMPOSE_ADDRESS_MAX;
    // Freed and not reused, because the subject and the address need buffers of different lengths;
    // the one extra unit is for the terminating zero.
    FreeBlock(c, MMS_COMPOSE_B_QUERY_TEXT);
    auto* buffer = static_cast<ucs2_char*>(os_block_alloc((max + 1u) * sizeof(ucs2_char)));
    c->blocks[MMS_COMPOSE_B_QUERY_TEXT] = buffer;
    auto* q = FreshBlock<QueryParams>(c, MMS_COMPOSE_B_QUERY);
    void* d = buffer && q ? query_delegApplication_create(0, c) : nullptr;
    if (!d) {
        Log("no query; back to the insert menu");
        return OpenInsertMenu(c);
    }
    std::memset(buffer, 0, (max + 1u) * sizeof(ucs2_char));
    // The present subject is offered for editing, cut to the maximum length. An address query
    // starts with an empty buffer.
    if (subject && g_subject) {
        const std::size_t n = std::min<std::size_t>(Length(g_subject), max);
        std::memcpy(buffer, g_subject, n * sizeof(ucs2_char));
    }
    q->prompt = TEXT_ID(subject ? MMS_COMPOSE_TXT_SUBJECT_PROMPT : MMS_COMPOSE_TXT_ADDRESS_PROMPT);
    q->second_label = TEXT_ID(subject ? MMS_COMPOSE_TXT_OK : MMS_COMPOSE_TXT_EDIT);
    q->buffer = buffer;
    q->max_length = max;
    q->number_flag = subject ? 0 : 1;
    q->editor_kind = subject ? QUERY_EDITOR_TEXT : QUERY_EDITOR_NUMBER;
    q->input_mode = subject ? QUERY_INPUT_TEXT : QUERY_INPUT_NUMBER;
    c->dialogs[MMS_COMPOSE_D_QUERY] = d;
    G(c)->state = subject ? MMS_COMPOSE_S_SUBJECT_QUERY : MMS_COMPOSE_S_ADDRESS_QUERY;
    ooc_send1(d, QUERY_DELEG_START, ooc_ptr(q));
}

void OpenDetails(C* c) {
    auto* s = FreshBlock<MmsDetailsStart>(c, MMS_COMPOSE_B_DETAILS);
    void* d = s ? mms_details_delegApplication_create(0, c) : nullptr;
    if (!d) {
        Log("no details dialog; back to the insert menu");
        return OpenInsertMenu(c);
    }
    *s = MmsDetailsStart{c->reported, c->message,
                         static_cast<std::uint16_t>(c->start.mode == MMS_COMPOSE_MODE_STORED ? 2 : 1)};
    // Reset so that DetailsEnded does not read the code of an earlier run; a details dialog that
    // ends without a code leads back to the insert menu.
    c->details_code = 0;
    c->dialogs[MMS_COMPOSE_D_DETAILS] = d;
    G(c)->state = MMS_COMPOSE_S_DETAILS;
    ooc_send1(d, MMS_DETAILS_START, ooc_ptr(s));
}

// ---- Preview, save and send ----

void OpenPreview(C* c) {
    auto* s = FreshBlock<MmsViewStart>(c, MMS_COMPOSE_B_VIEWER);
    void* d = s ? mms_view_delegApplication_create(0, c) : nullptr;
    if (!d) {
        Log("no viewer; back to the editor");
        return ToEditor(c, EDIT_DELEG_REOPEN);
    }
    *s = MmsViewStart{c->reported, c->message, c->start.mode != MMS_COMPOSE_MODE_NEW ? 4u : 5u};
    // Reset for the same reason as the details code: ViewerEnded treats 0 as a plain return to the
    // editor.
    c->viewer_code = 0;
    c->dialogs[MMS_COMPOSE_D_VIEWER] = d;
    G(c)->state = MMS_COMPOSE_S_PREVIEW;
    ooc_send1(d, MMS_VIEW_START, ooc_ptr(s));
}

void OpenSave(C* c, std::uint8_t state) {
    // The state tells apart a save chosen from the options, which can return to the editor, and
    // one after the save question, where the editor is already closed and the dialog can only
    // finish.
    auto* r = FreshBlock<MmsSaveRequest>(c, MMS_COMPOSE_B_SAVE);
    void* d = r ? mms_save_delegApplication_create(0, c) : nullptr;
    if (!d) {
        Log("no save dialog");
        if (state == MMS_COMPOSE_S_SAVING_ON_EXIT) return Finish(c);
        return ToEditor(c, EDIT_DELEG_REOPEN);
    }
    *r = MmsSaveRequest{static_cast<std::uint8_t>(c->start.mode == MMS_COMPOSE_MODE_STORED ? 1 : 0), c->reported,
                        c->message};
    // A value that matches none of the save codes. If the save dialog ends without a result,
    // SaveEnded returns to the editor, or finishes with the result already set.
    c->save_code = 0xFF;
    c->dialogs[MMS_COMPOSE_D_SAVE] = d;
    G(c)->state = state;
    ooc_send1(d, MMS_SAVE_DELEG_REQUEST, ooc_ptr(r));
}

std::uint8_t SendKind(C* c, std::uint16_t code) {
    switch (code) {
        // The same option stands for two kinds of sending: 7 for a prepared message and 0 for a
        // reply, the other mode in which BuildOptions offers it.
        case MMS_COMPOSE_OPT_SEND_PREPARED: return c->start.mode == MMS_COMPOSE_MODE_PREPARED ? 7 : 0;
        case MMS_COMPOSE_OPT_SEND_NUMBER: return 6;
        case MMS_COMPOSE_OPT_SEND_EMAIL: return 5;
        default: return 7;
    }
}

void OpenSend(C* c, std::uint16_t code, std::uint8_t state) {
    // As with saving, the state records whether an editor is still there: after the editor's own
    // end a failure opens a new one, otherwise the waiting one is brought back.
    auto* r = FreshBlock<MmsSendRequest>(c, MMS_COMPOSE_B_SEND);
    void* d = r ? mms_send_delegApplication_create(0, c) : nullptr;
    if (!d) {
        Log("no send dialog");
        if (state == MMS_COMPOSE_S_SENDING_ON_EXIT) return OpenEditor(c);
        return ToEditor(c, EDIT_DELEG_REOPEN);
    }
    *r = MmsSendRequest{SendKind(c, code), nullptr, c->message};
    c->dialogs[MMS_COMPOSE_D_SEND] = d;
    G(c)->state = state;
    ooc_send1(d, MMS_SEND_DELEG_REQUEST, ooc_ptr(r));
}

// ---- Options ----

void AskRemoval(C* c) {
    // The image's name is a copy released below, once it has been formatted into the question. A
    // missing name leaves its place in the question empty.
    ucs2_char* name = mms_msg_image_name_get(c->message);
    msgeng_wstr_free(&c->removal_text);
    static const ucs2_char kEmpty[] = {0};
    // Kept in the instance because the question block holds only the pointer while the question is
    // on the screen.
    c->removal_text = CopyN(text_format(TEXT_ID(MMS_COMPOSE_TXT_REMOVE_QUESTION), name ? name : kEmpty), kFormattedMax);
    msgeng_wstr_free(&name);
    auto* q = FreshBlock<ConfqDelegQuestion>(c, MMS_COMPOSE_B_CONFQ);
    void* d = q && c->removal_text ? confq_delegApplication_create(0, c) : nullptr;
    if (!d) {
        Log("no removal question; back to the editor");
        return ToEditor(c, EDIT_DELEG_REOPEN);
    }
    // Key B carries the yes (answer 1: removed), key A the back (2).
    *q = ConfqDelegQuestion{c->removal_text, 0, TEXT_ID(MMS_COMPOSE_TXT_OK), TEXT_ID(MMS_COMPOSE_TXT_BACK), {0, 0}};
    c->dialogs[MMS_COMPOSE_D_CONFQ] = d;
    G(c)->state = MMS_COMPOSE_S_REMOVE_QUESTION;
    ooc_send1(d, CONFQ_DELEG_QUESTION, ooc_ptr(q));
}

void CarryOut(C* c) {
    // The index comes from the editor's report and is checked against the current list before it
    // is used on g_codes.
    if (c->option_index >= g_code_count) {
        Log("an option outside the list; back to the editor");
        return ToEditor(c, EDIT_DELEG_REOPEN);
    }
    const std::uint16_t code = g_codes[c->option_index];
    // Most options work on the message, so the typed text goes in first. Removing the image needs
    // no stored text, and the text stays in g_text for the next option.
    if (code != MMS_COMPOSE_OPT_REMOVE_IMAGE) StoreText(c);
    switch (code) {
        case MMS_COMPOSE_OPT_SEND_PREPARED:
        case MMS_COMPOSE_OPT_SEND_NUMBER:
        case MMS_COMPOSE_OPT_SEND_EMAIL: return OpenSend(c, code, MMS_COMPOSE_S_SENDING);
        case MMS_COMPOSE_OPT_PREVIEW: return OpenPreview(c);
        case MMS_COMPOSE_OPT_REMOVE_TEXT:
            // Removing an already empty text does not count as a change, so a stored message is
            // not offered for saving because of it.
            if (Length(g_text) != 0) c->modified = 1;
            ClearText();
            mms_msg_text_remove(c->message);
            return ToEditor(c, EDIT_DELEG_RESUME_145);
        case MMS_COMPOSE_OPT_INSERT_IMAGE: return OpenFileSelect(c);
        case MMS_COMPOSE_OPT_REMOVE_IMAGE: return AskRemoval(c);
        case MMS_COMPOSE_OPT_SAVE: return OpenSave(c, MMS_COMPOSE_S_SAVING);
        // The menu opens at its first item when it comes from the editor; on later returns
        // OpenList finds the index of the last choice.
        case MMS_COMPOSE_OPT_INSERT_MENU: c->list_index = 0; return OpenInsertMenu(c);
        case MMS_COMPOSE_OPT_CLOSE: return Close(c, MMS_COMPOSE_CLOSED);
        default: return ToEditor(c, EDIT_DELEG_REOPEN);
    }
}

void NoteEnded(C* c, OocWord code) {
    // Taken and cleared before acting, since the next step may show another note with a purpose of
    // its own.
    const std::uint8_t purpose = c->note_purpose;
    c->note_purpose = MMS_COMPOSE_NOTE_NONE;
    c->note_answer = code;
    FreeBlock(c, MMS_COMPOSE_B_NOTE);
    // The End key outranks the purpose: the dialog exits whatever the note was about.
    if (code == kNoteByEndKey) return Close(c, MMS_COMPOSE_EXIT);
    switch (purpose) {
        // The file came with the start and no editor exists yet, so one is opened; OpenEditor also
        // puts up the image indicator.
        case MMS_COMPOSE_NOTE_START_ADDED: return OpenEditor(c);
        case MMS_COMPOSE_NOTE_START_FAILED: return Close(c, MMS_COMPOSE_CLOSED);
        case MMS_COMPOSE_NOTE_OBJECT_ADDED:
            if (mms_msg_has_image(c->message)) Indicator(c, PANELAPP_INDICATOR_1, MMS_COMPOSE_INDICATOR_IMAGE);
            // The resume event makes ToEditor rebuild the options, which now offer removing the
            // image in place of inserting one.
            return ToEditor(c, EDIT_DELEG_RESUME);
        case MMS_COMPOSE_NOTE_OBJECT_FAILED:
            if (c->last_result) return OpenFileSelect(c);
            return ToEditor(c, EDIT_DELEG_RESUME);
        case MMS_COMPOSE_NOTE_IMAGE_REMOVED: return ToEditor(c, EDIT_DELEG_RESUME);
        case MMS_COMPOSE_NOTE_SUBJECT_SET:
        case MMS_COMPOSE_NOTE_PHONEBOOK_ERROR: return OpenInsertMenu(c);
        default: return;
    }
}

// ---- Event handlers ----

bool In(C* c, std::uint8_t state) { return G(c)->state == state; }

// Accepted only in the waiting state, so a second start while the dialog runs is ignored. Each
// mode has to leave a message in the instance; the common part then reads its subject and opens
// the editor or inserts the file. The comma form used on return here and in the handlers below
// runs a void step and returns 0.
OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    C* c = Self(o);
    const auto* s = ooc_as<const ComposeStart>(a1);
    if (!In(c, MMS_COMPOSE_S_WAITING)) return 0;
    if (!s) {
        Log("a start without its block; dropped");
        return 0;
    }
    // Copies the block but not what it points to; the texts are used during this call, while the
    // message of the other modes stays in use until the dialog ends.
    c->start = *s;
    if (MmsSettingsRecord* b = msgeng_sett_b_get()) msgeng_sett_b_load(b);
    if (SharedMessageSetting* a = msgeng_sett_a_get()) {
        msgeng_sett_a_load(a);
        if (ByteSetting* item = msgeng_sett_a_item_get(a)) c->creation_mode = msgeng_sett_item_value(item);
    }
    c->reported = c->start.reference;
    // The reference belongs to the starter until a save brings a new one. SaveResult sets this
    // flag, and Freeing deletes the reference only when it is set.
    c->owns_reported = 0;
    G(c)->state = MMS_COMPOSE_S_STARTING;
    switch (c->start.mode) {
        case MMS_COMPOSE_MODE_NEW:
            c->message = mms_msg_new();
            if (!c->message) {
                Log("no new message; ended");
                return Close(c, MMS_COMPOSE_CLOSED), 0;
            }
            if (c->start.recipient && !mms_msg_to_set(c->message, c->start.recipient)) Log("the recipient was not added");
            // Without a text in the start block g_text is not cleared, and what an earlier exit
            // left there appears in the editor.
            if (c->start.text) {
                SetText(c->start.text);
                StoreText(c);
            }
            if (c->start.subject) {
                // Cut to the longest subject allowed before it goes into the message; the copy is
                // released right after.
                ucs2_char* subject = CopyN(c->start.subject, MMS_COMPOSE_MAX_SUBJECT);
                if (!subject || !mms_msg_subject_set(c->message, subject)) Log("the subject was not set");
                msgeng_wstr_free(&subject);
            }
            break;
        case MMS_COMPOSE_MODE_STORED:
            c->message = c->start.message;
            if (!c->message) break;
            // Comes before the text is read, since both the comparison text and the editor's
            // content are taken from the message.
            mms_msg_expand(c->message);
            msgeng_wstr_free(&c->text_at_start);
            c->text_at_start = mms_msg_text_get(c->message);
            SetText(c->text_at_start);
            break;
        case MMS_COMPOSE_MODE_REPLY:
        case MMS_COMPOSE_MODE_PREPARED:
            c->message = c->start.message;
            ClearText();
            break;
        default: break;
    }
    if (!c->message) {
        Log("a start without a message or with an unknown mode; ended");
        return Close(c, MMS_COMPOSE_CLOSED), 0;
    }
    msgeng_wstr_free(&g_subject);
    g_subject = mms_msg_subject_get(c->message);
    g_default_title =
        TEXT_ID(c->start.mode == MMS_COMPOSE_MODE_STORED ? MMS_COMPOSE_TXT_TITLE_EDIT : MMS_COMPOSE_TXT_TITLE_NEW);
    c->modified = 0;
    c->clear_text = 0;
    // The editor waits until the note about the insertion has ended; NoteEnded opens it after a
    // success and closes the dialog after a failure.
    if (c->start.mode == MMS_COMPOSE_MODE_NEW && c->start.file_id != 0) {
        InsertObject(c, c->start.file_id, kFromStart);
        return 0;
    }
    OpenEditor(c);
    return 0;
}

OocWord EditorEnded(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    C* c = Self(o);
    if (!In(c, MMS_COMPOSE_S_EDITING)) return 0;
    // Forgotten before any branch, so that Close does not send a close event to an editor that is
    // already gone.
    Forget(c, MMS_COMPOSE_D_EDITOR);  // the editor ends itself
    if (a1 == kEditorExit) return Close(c, MMS_COMPOSE_EXIT), 0;
    if (a1 == kEditorSend) {
        StoreText(c);
        c->send_requested = 1;
        TerminateBlank(c);
        IndicatorsOff(c);
        // The send code stands for the first option: the prepared send where the list starts with
        // it, otherwise sending to a number, which is also taken for an empty list.
        const std::uint16_t first = g_code_count ? g_codes[0] : MMS_COMPOSE_OPT_SEND_NUMBER;
        OpenSend(c, first, MMS_COMPOSE_S_SENDING_ON_EXIT);
        return 0;
    }
    // Any other end code leaves with an emptied text, which is also removed from the message. A
    // stored message that had a text then counts as changed, so Close asks whether to save.
    ClearText();
    StoreText(c);
    Close(c, MMS_COMPOSE_LEFT);
    return 0;
}

OocWord EditorOption(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    C* c = Self(o);
    if (!In(c, MMS_COMPOSE_S_EDITING)) return 0;
    // Only the position is noted here. CarryOut does the work when the timer expires, after this
    // handler has returned to the editor.
    c->option_index = static_cast<std::uint8_t>(a1);
    void* b = blank_delegApplication_create(0, c);
    if (b) {
        c->dialogs[MMS_COMPOSE_D_BLANK] = b;
        c->blank_argument = 1;
        ooc_send(b, BLANK_DELEG_START, 0, 0, c->blank_argument);
    } else {
        // The blank screen is not essential: the option is carried out without it.
        Log("no blank screen");
    }
    G(c)->state = MMS_COMPOSE_S_OPTION_PENDING;
    GenApp_StartTimer(G(c), 0, MMS_COMPOSE_TIMER_OPTION);
    return 0;
}

// The blank screen ended itself on a key.
OocWord BlankEnded(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // Done in any state: a slot left filled would make TerminateBlank send its event to a screen
    // that has already ended.
    Forget(Self(o), MMS_COMPOSE_D_BLANK);
    return 0;
}

OocWord ConfqAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    C* c = Self(o);
    // Two questions share this event and the state tells them apart. In both, an answer that is
    // neither key A nor the End key counts as yes.
    if (In(c, MMS_COMPOSE_S_REMOVE_QUESTION)) {
        Forget(c, MMS_COMPOSE_D_CONFQ);
        FreeBlock(c, MMS_COMPOSE_B_CONFQ);
        c->confirmation_answer = static_cast<std::uint32_t>(a1);
        if (a1 == kAnswerKeyA) return ToEditor(c, EDIT_DELEG_REOPEN), 0;
        if (a1 == kAnswerEnd) return Close(c, MMS_COMPOSE_EXIT), 0;
        mms_msg_image_remove(c->message);
        c->modified = 1;
        Indicator(c, PANELAPP_INDICATOR_3, MMS_COMPOSE_INDICATOR_IMAGE);
        ShowNote(c, MMS_COMPOSE_NOTE_IMAGE_REMOVED, TEXT_ID(MMS_COMPOSE_TXT_REMOVED), true);
        return 0;
    }
    if (In(c, MMS_COMPOSE_S_SAVE_QUESTION)) {
        Forget(c, MMS_COMPOSE_D_CONFQ);
        FreeBlock(c, MMS_COMPOSE_B_CONFQ);
        c->confirmation_answer = static_cast<std::uint32_t>(a1);
        // Declining the save finishes with the result that Close stored before the question was
        // asked.
        if (a1 == kAnswerKeyA) return Finish(c), 0;
        if (a1 == kAnswerEnd) {
            c->result = MMS_COMPOSE_EXIT;
            return Finish(c), 0;
        }
        OpenSave(c, MMS_COMPOSE_S_SAVING_ON_EXIT);
    }
    return 0;
}

OocWord FileReport(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    C* c = Self(o);
    if (!In(c, MMS_COMPOSE_S_SELECTING_FILE)) return 0;
    // Reports come in two steps: first the code, with the file if one was chosen, then the end.
    // The code is only noted, and the flow goes on when the selection has really ended.
    if (a1 != FILE_SELECT_ENDED) {
        c->file_code = static_cast<std::uint32_t>(a1);
        if (a1 == FILE_SELECT_CHOSEN) c->selected_file = static_cast<std::uint32_t>(a2);
        return 0;
    }
    Forget(c, MMS_COMPOSE_D_FILE_SELECT);
    FreeBlock(c, MMS_COMPOSE_B_FILTER);
    if (c->file_code == FILE_SELECT_CHOSEN) return InsertObject(c, c->selected_file, kFromSelection), 0;
    if (c->file_code == FILE_SELECT_EXIT) return Close(c, MMS_COMPOSE_EXIT), 0;
    ToEditor(c, EDIT_DELEG_REOPEN);
    return 0;
}

// The text of the first field of that kind in the contact's field list.
const ucs2_char* FieldText(kmf_sb_node* seq, std::uint8_t id, unsigned at, ucs2_char* out, std::size_t room) {
    for (kmf_sb_node* n = seq ? kmf_sb_seq_first(seq) : nullptr; n; n = n->next) {
        // The first field with this id decides; if its text is empty the result is null and no
        // later field is tried.
        if (kmf_sb_id(n) != id) continue;
        const std::uint16_t size = kmf_sb_table_size(id);
        // Also keeps the unsigned arithmetic below from going under zero when the field is hardly
        // longer than its header.
        if (size <= at + 2) return nullptr;
        // With a size of 26 and the text at 6 there are 20 bytes, or ten units, of which nine are
        // read. The second limit leaves room for the terminating zero in the output.
        const std::size_t units = std::min<std::size_t>((size - at) / 2 - 1, room - 1);
        const std::uint8_t* bytes = kmf_sb_bytes(n) + at;
        std::size_t i = 0;
        for (; i < units; ++i) {
            ucs2_char u;
            // Copied bytewise because the text may start at an odd address.
            std::memcpy(&u, bytes + 2 * i, sizeof u);
            if (u == 0) break;
            out[i] = u;
        }
        out[i] = 0;
        return i ? out : nullptr;
    }
    return nullptr;
}

// The result's entry and record freed; its position kept for the next
// browse.
void FreeResult(C* c, MbrResult* r) {
    if (!r) return;
    if (r->entry) kmf_sb_seq_free(r->entry);
    if (r->position) {
        // Kept if the instance has none yet, otherwise freed. A null instance, passed for an
        // answer nobody waits for, frees it as well.
        if (c && !c->phonebook_position) c->phonebook_position = r->position;
        else os_block_dealloc(r->position);
    }
    os_block_dealloc(r);
}

OocWord PhonebookAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    C* c = Self(o);
    auto* a = ooc_as<MbrResult>(a1);
    if (!In(c, MMS_COMPOSE_S_PHONEBOOK)) {
        // The result belongs to the receiver even when it comes too late, so it is freed before
        // the answer is dropped.
        FreeResult(nullptr, a);
        return 0;
    }
    Forget(c, MMS_COMPOSE_D_PHONEBOOK);
    FreeBlock(c, MMS_COMPOSE_B_PHONEBOOK);
    if (!a) return OpenInsertMenu(c), 0;
    if (a->failed != 0) {
        // Read before FreeResult, which releases the structure it comes from; the outcome further
        // down is saved for the same reason.
        const bool empty = a->error == kNoEntries;
        FreeResult(c, a);
        if (empty) return ShowNote(c, MMS_COMPOSE_NOTE_PHONEBOOK_ERROR, TEXT_ID(MMS_COMPOSE_TXT_NO_PHONEBOOK), false), 0;
        return OpenInsertMenu(c), 0;
    }
    const std::int32_t outcome = a->kind;
    if (outcome != kPicked && outcome != kPickedDirect) {
        const bool exit = outcome == kPhonebookExit;
        FreeResult(c, a);
        if (exit) return Close(c, MMS_COMPOSE_EXIT), 0;
        return OpenInsertMenu(c), 0;
    }
    ucs2_char text[64];
    // The name is preferred and the number is the substitute. The text lands in the local buffer,
    // so the contact's entry can be freed afterwards; address_kind is set along with it to label
    // the contact menu.
    const ucs2_char* found = FieldText(a->entry, kNameField, kNameTextAt, text, std::size(text));
    c->address_kind = TEXT_ID(MMS_COMPOSE_TXT_USE_NAME);
    if (!found) {
        found = FieldText(a->entry, kNumberField, kNumberTextAt, text, std::size(text));
        c->address_kind = TEXT_ID(MMS_COMPOSE_TXT_USE_NUMBER_TYPED);
    }
    c->contact_location = static_cast<std::uint16_t>(a->entry_location);
    c->contact_memory = a->entry_memory;
    msgeng_wstr_free(&c->picked_address);
    c->picked_address = CopyN(found, std::size(text));
    FreeResult(c, a);
    if (!c->picked_address) {
        Log("the contact has no name or number; back to the insert menu");
        return OpenInsertMenu(c), 0;
    }
    if (outcome == kPickedDirect) return InsertIntoEditor(c, c->picked_address), 0;
    // The contact menu shares list_index with the insert menu, so the latter's position is put
    // aside here and restored by ListBack.
    c->saved_list_index = c->list_index;
    c->list_index = 0;
    OpenList(c, 1);
    return 0;
}

OocWord ListChosen(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    C* c = Self(o);
    const bool insert = In(c, MMS_COMPOSE_S_INSERT_MENU), contact = In(c, MMS_COMPOSE_S_CONTACT_MENU);
    if (!insert && !contact) return 0;
    // The list is done after a choice, so its slot is emptied before the next dialog opens,
    // possibly another list in the same slot.
    Forget(c, MMS_COMPOSE_D_OPTLIST);
    if (contact) {
        // The first entry uses the name or number already found; any other opens the picker for
        // the contact's remaining fields.
        if (a1 == 0) return InsertIntoEditor(c, c->picked_address), 0;
        return OpenFieldPicker(c), 0;
    }
    c->list_index = static_cast<std::uint8_t>(a1);
    switch (a1) {
        case 0: return OpenPhonebook(c), 0;
        case 1: return OpenQuery(c, false), 0;
        case 2: return OpenDetails(c), 0;
        case 3: return OpenQuery(c, true), 0;
        default: return OpenInsertMenu(c), 0;
    }
}

OocWord ListBack(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    C* c = Self(o);
    if (In(c, MMS_COMPOSE_S_INSERT_MENU)) {
        Forget(c, MMS_COMPOSE_D_OPTLIST);
        return ToEditor(c, EDIT_DELEG_REOPEN), 0;
    }
    if (In(c, MMS_COMPOSE_S_CONTACT_MENU)) {
        Forget(c, MMS_COMPOSE_D_OPTLIST);
        // Restored before the browser opens, so that leaving the browser shows the insert menu at
        // its former item.
        c->list_index = c->saved_list_index;
        return OpenPhonebook(c), 0;
    }
    return 0;
}

// A key ended the list: an exit.
OocWord ListKey(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    C* c = Self(o);
    if (!In(c, MMS_COMPOSE_S_INSERT_MENU) && !In(c, MMS_COMPOSE_S_CONTACT_MENU)) return 0;
    Forget(c, MMS_COMPOSE_D_OPTLIST);
    Close(c, MMS_COMPOSE_EXIT);
    return 0;
}

OocWord FieldsExit(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    C* c = Self(o);
    if (!In(c, MMS_COMPOSE_S_CONTACT_FIELDS)) return 0;
    Forget(c, MMS_COMPOSE_D_FIELDS);
    FreeBlock(c, MMS_COMPOSE_B_FIELDS);
    Close(c, MMS_COMPOSE_EXIT);
    return 0;
}

OocWord FieldsAnswer(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    C* c = Self(o);
    auto* record = ooc_as<AdmAnswer>(a1);
    auto* number = ooc_as<AdmNumberResult>(a2);
    // The state is read first but acted on only after both kinds of answer have been freed, so a
    // late answer leaks nothing.
    const bool awaited = In(c, MMS_COMPOSE_S_CONTACT_FIELDS);
    std::uint8_t status = 0;
    ucs2_char* text = nullptr;
    if (record) {
        // An answer with a record frees its blocks and leaves the status at 0, which leads back to
        // the contact menu.
        if (record->block1) os_block_dealloc(record->block1);
        if (record->block2) os_block_dealloc(record->block2);
        os_block_dealloc(record);
    } else if (number) {
        status = number->result;
        text = CopyN(number->text, MMS_COMPOSE_ADDRESS_MAX * 4);
        adm_number_result_free(number);
    }
    if (!awaited) {
        msgeng_wstr_free(&text);
        return 0;
    }
    Forget(c, MMS_COMPOSE_D_FIELDS);
    FreeBlock(c, MMS_COMPOSE_B_FIELDS);
    if (status == kFieldChosen && text) {
        msgeng_wstr_free(&c->picked_address);
        // Ownership of the text moves to the instance here; every other path frees it.
        c->picked_address = text;
        return InsertIntoEditor(c, c->picked_address), 0;
    }
    msgeng_wstr_free(&text);
    if (status == kFieldExit) return Close(c, MMS_COMPOSE_EXIT), 0;
    OpenList(c, 1);
    return 0;
}

OocWord ViewerCode(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    C* c = Self(o);
    // Only notes the code; ViewerEnded acts on it once the viewer has gone. The details dialog
    // reports in the same two steps.
    if (In(c, MMS_COMPOSE_S_PREVIEW)) c->viewer_code = static_cast<std::uint32_t>(a1);
    return 0;
}

OocWord ViewerEnded(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    C* c = Self(o);
    if (!In(c, MMS_COMPOSE_S_PREVIEW)) return 0;
    Forget(c, MMS_COMPOSE_D_VIEWER);
    FreeBlock(c, MMS_COMPOSE_B_VIEWER);
    if (c->viewer_code == kViewerExit) return Close(c, MMS_COMPOSE_EXIT), 0;
    ToEditor(c, EDIT_DELEG_REOPEN);
    return 0;
}

OocWord QueryNoWord(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    C* c = Self(o);
    const bool subject = In(c, MMS_COMPOSE_S_SUBJECT_QUERY);
    if (!subject && !In(c, MMS_COMPOSE_S_ADDRESS_QUERY)) return 0;
    Forget(c, MMS_COMPOSE_D_QUERY);
    FreeBlock(c, MMS_COMPOSE_B_QUERY);
    FreeBlock(c, MMS_COMPOSE_B_QUERY_TEXT);
    if (a1 == kQueryCancelled) {
        if (subject) return ShowNote(c, MMS_COMPOSE_NOTE_SUBJECT_SET, TEXT_ID(MMS_COMPOSE_TXT_SUBJECT_SET), true), 0;
        return ToEditor(c, EDIT_DELEG_RESUME), 0;
    }
    if (a1 == kQueryExit) return Close(c, MMS_COMPOSE_EXIT), 0;
    OpenInsertMenu(c);
    return 0;
}

OocWord QueryWord(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    C* c = Self(o);
    const bool subject = In(c, MMS_COMPOSE_S_SUBJECT_QUERY);
    if (!subject && !In(c, MMS_COMPOSE_S_ADDRESS_QUERY)) return 0;
    Forget(c, MMS_COMPOSE_D_QUERY);
    FreeBlock(c, MMS_COMPOSE_B_QUERY);
    const std::uint16_t max = subject ? MMS_COMPOSE_MAX_SUBJECT : MMS_COMPOSE_ADDRESS_MAX;
    auto* buffer = static_cast<ucs2_char*>(c->blocks[MMS_COMPOSE_B_QUERY_TEXT]);
    // Copied before the slot is freed, as the query wrote its text into that buffer.
    ucs2_char* text = CopyN(buffer, max);
    FreeBlock(c, MMS_COMPOSE_B_QUERY_TEXT);
    if (!subject) {
        msgeng_wstr_free(&c->picked_address);
        c->picked_address = text;
        return InsertIntoEditor(c, c->picked_address), 0;
    }
    if (!text || !mms_msg_subject_set(c->message, text)) Log("the subject was not set");
    msgeng_wstr_free(&text);
    msgeng_wstr_free(&g_subject);
    // Read back from the message, so the title shows what was really set, also when setting it
    // failed.
    g_subject = mms_msg_subject_get(c->message);
    // The editor's block still points at the subject just freed, and is given the new one before
    // the editor can come back to it.
    if (auto* p = static_cast<EditDelegStart*>(c->blocks[MMS_COMPOSE_B_EDITOR])) SetTitles(p);
    c->modified = 1;
    ShowNote(c, MMS_COMPOSE_NOTE_SUBJECT_SET, TEXT_ID(MMS_COMPOSE_TXT_SUBJECT_SET), true);
    return 0;
}

OocWord SaveResult(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    C* c = Self(o);
    if (!In(c, MMS_COMPOSE_S_SAVING) && !In(c, MMS_COMPOSE_S_SAVING_ON_EXIT)) return 0;
    c->save_code = static_cast<std::uint32_t>(a1);
    auto** slot = ooc_as<MessageReference*>(a2);
    if (slot && *slot) {
        // A reference from an earlier save in this dialog is deleted when a new one replaces it;
        // the starter's own reference is not touched.
        if (c->owns_reported && c->reported != *slot) msgeng_ref_delete_object(c->reported);
        c->reported = *slot;
        *slot = nullptr;
        // The caller's slot was emptied above, which marks the reference as taken; from here on
        // this dialog answers for it.
        c->owns_reported = 1;
    }
    return 0;
}

OocWord SaveEnded(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    C* c = Self(o);
    const bool on_exit = In(c, MMS_COMPOSE_S_SAVING_ON_EXIT);
    if (!on_exit && !In(c, MMS_COMPOSE_S_SAVING)) return 0;
    Forget(c, MMS_COMPOSE_D_SAVE);
    FreeBlock(c, MMS_COMPOSE_B_SAVE);
    const std::uint32_t code = c->save_code;
    // The message is safely in the store, so the exit that follows need not keep the text for the
    // next new message.
    if (code == kSaveStoredLeft) c->clear_text = 1;
    if (on_exit) {
        // Other codes keep the result set by Close, so a plain save after the question is still
        // reported as the close it belonged to.
        if (code == kSaveExit || code == kSaveStoredLeft) c->result = MMS_COMPOSE_EXIT;
        return Finish(c), 0;
    }
    if (code == kSaveStored) return Close(c, MMS_COMPOSE_SAVED), 0;
    if (code == kSaveExit || code == kSaveStoredLeft) return Close(c, MMS_COMPOSE_EXIT), 0;
    ToEditor(c, EDIT_DELEG_REOPEN);
    return 0;
}

OocWord SendResult(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    C* c = Self(o);
    const bool on_exit = In(c, MMS_COMPOSE_S_SENDING_ON_EXIT);
    if (!on_exit && !In(c, MMS_COMPOSE_S_SENDING)) return 0;
    Forget(c, MMS_COMPOSE_D_SEND);
    FreeBlock(c, MMS_COMPOSE_B_SEND);
    if (a1 == kSendSent || a1 == kSendSentToo) {
        // The start block can ask for the dialog to close after a successful send; without that
        // the user returns to the editor with the message still open.
        if (c->start.close_after_send == 1) return Close(c, MMS_COMPOSE_CLOSED), 0;
        // The editor's own end led to this send, so a new editor is opened; a send from the
        // options finds the old one waiting.
        if (on_exit) return OpenEditor(c), 0;
        return ToEditor(c, EDIT_DELEG_REOPEN), 0;
    }
    if (a1 == kSendExit) return Close(c, MMS_COMPOSE_EXIT), 0;
    if (on_exit) return OpenEditor(c), 0;
    ToEditor(c, EDIT_DELEG_REOPEN);
    return 0;
}

OocWord DetailsCode(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    C* c = Self(o);
    if (In(c, MMS_COMPOSE_S_DETAILS)) c->details_code = static_cast<std::uint32_t>(a1);
    return 0;
}

OocWord DetailsEnded(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    C* c = Self(o);
    if (!In(c, MMS_COMPOSE_S_DETAILS)) return 0;
    Forget(c, MMS_COMPOSE_D_DETAILS);
    FreeBlock(c, MMS_COMPOSE_B_DETAILS);
    if (c->details_code == kDetailsExit) return Close(c, MMS_COMPOSE_EXIT), 0;
    OpenInsertMenu(c);
    return 0;
}

// Notes end with 0x41 (its second value 1 by the End key); other panel
// notifications go the skeleton's way.
OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    C* c = Self(o);
    // Looks at the low 16 bits only. The end of a note is consumed here in any state, but it moves
    // the flow on only while a note is awaited.
    if ((a1 & 0xFFFF) == kNoteEnded) {
        if (In(c, MMS_COMPOSE_S_NOTE)) NoteEnded(c, a2);
        return 0;
    }
    return GenApp_PanelNotified(o, id, a1, a2, a3);
}

void Dispatch(GenApp* a, std::uint16_t event, OocWord, OocWord, OocWord) {
    // The state this sets is the one Start requires, so the start event has to come after this
    // one.
    if (event == kEvWait) a->state = MMS_COMPOSE_S_WAITING;
}

void TimerExpired(GenApp* a, std::uint8_t purpose) {
    C* c = Self(a);
    // An expiry that arrives after the state has changed, for example because the dialog closed,
    // is dropped.
    if (purpose == MMS_COMPOSE_TIMER_OPTION && In(c, MMS_COMPOSE_S_OPTION_PENDING)) CarryOut(c);
}

// Last words: what is still held is freed, dialogs still running are
// dismissed without their results.
void Freeing(GenApp* a) {
    C* c = Self(a);
    static const std::uint8_t kDismissed[] = {MMS_COMPOSE_D_BLANK, MMS_COMPOSE_D_CONFQ, MMS_COMPOSE_D_QUERY,
                                              MMS_COMPOSE_D_SAVE, MMS_COMPOSE_D_SEND};
    // Each slot is emptied before its dialog is terminated, as in TerminateBlank.
    for (std::uint8_t d : kDismissed) {
        if (void* p = Dialog(c, d)) {
            Forget(c, d);
            ooc_send0(p, GEN_APP_TERMINATE);
        }
    }
    // The phonebook browser ends without its result; the position it was
    // given is still this dialog's.
    if (void* p = Dialog(c, MMS_COMPOSE_D_PHONEBOOK)) {
        Forget(c, MMS_COMPOSE_D_PHONEBOOK);
        ooc_send0(p, GEN_APP_TERMINATE);
        // No result will come to free the position, and the sweep below frees only the block
        // around it, so the position is released here first.
        if (auto* r = static_cast<MbrListStart*>(c->blocks[MMS_COMPOSE_B_PHONEBOOK]); r && r->position) {
            os_block_dealloc(r->position);
            r->position = nullptr;
        }
    }
    if (void* e = Dialog(c, MMS_COMPOSE_D_EDITOR)) {
        Forget(c, MMS_COMPOSE_D_EDITOR);
        ooc_send0(e, EDIT_DELEG_CLOSE);
    }
    if (void* l = Dialog(c, MMS_COMPOSE_D_OPTLIST)) {
        Forget(c, MMS_COMPOSE_D_OPTLIST);
        ooc_send1(l, OPT_DELEG_WITHDRAW, 0);
    }
    // Comes after the dialogs have been dismissed, because they were given pointers into these
    // blocks.
    for (std::uint8_t i = 0; i < MMS_COMPOSE_B_COUNT; ++i) FreeBlock(c, i);
    if (c->phonebook_position) os_block_dealloc(c->phonebook_position);
    c->phonebook_position = nullptr;
    // Applies when the dialog is ended from outside; after an ordinary finish the pointer is
    // already null.
    if (c->start.mode == MMS_COMPOSE_MODE_NEW && c->message) mms_msg_delete(c->message);
    c->message = nullptr;
    // Deletes a reference obtained by a save and still held in the field; one that came with the
    // start block is left to its owner.
    if (c->owns_reported && c->reported) msgeng_ref_delete_object(c->reported);
    c->reported = nullptr;
    msgeng_wstr_free(&c->note_text);
    msgeng_wstr_free(&c->removal_text);
    msgeng_wstr_free(&c->text_at_start);
    msgeng_wstr_free(&c->picked_address);
    msgeng_wstr_free(&c->object_name);
    engine_free(c->object_content);
    c->object_content = nullptr;
    msgeng_wstr_free(&g_subject);
    // Cleared only if it still names this instance, so that one constructed later is not lost from
    // view.
    if (g_instance == c) g_instance = nullptr;
}

// Declared ahead because Construct needs its address, while its own definition refers to the
// class, whose event table lists Construct.
extern const GenAppKind kKind;

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    // Set before the common construction, so the instance can already be found by
    // mms_compose_instance while that runs.
    g_instance = Self(o);
    return GenApp_Construct(o, &kKind, a1, a2, a3);
}

// Maps each event to its handler. Handlers for sub-dialog results check the state themselves,
// since the table passes an event on whatever the dialog is doing; the last entry only ends the
// table.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {GEN_APP_TERMINATE, GenApp_Terminate},
    {CM_TIMER_EXPIRY, GenApp_TimerExpired},
    {MMS_COMPOSE_START, Start},
    {CONFQ_DELEG_ANSWER, ConfqAnswer},
    {EDIT_DELEG_ENDED, EditorEnded},
    {EDIT_DELEG_OPTION, EditorOption},
    {FILE_SELECT_DELEG_REPORT, FileReport},
    {MBR_RESULT, PhonebookAnswer},
    {OPT_DELEG_BACK, ListBack},
    {OPT_DELEG_KEY, ListKey},
    {OPT_DELEG_CHOSEN, ListChosen},
    {ADM_CANCEL_REQ, FieldsExit},
    {ADM_ANSWER, FieldsAnswer},
    {MMS_VIEW_RESULT, ViewerCode},
    {MMS_VIEW_ENDED, ViewerEnded},
    {QUERY_DELEG_NO_WORD, QueryNoWord},
    {QUERY_DELEG_WORD, QueryWord},
    {MMS_SAVE_DELEG_RESULT, SaveResult},
    {MMS_SAVE_DELEG_ENDED, SaveEnded},
    {MMS_SEND_DELEG_RESULT, SendResult},
    {MMS_DETAILS_CODE, DetailsCode},
    {MMS_DETAILS_CLOSED, DetailsEnded},
    {BLANK_DELEG_LEFT, BlankEnded},
    {BLANK_DELEG_KEY, BlankEnded},
    {BLANK_DELEG_RIGHT, BlankEnded},
    {BLANK_DELEG_BACK, BlankEnded},
    {0, nullptr},
};

// Binds this dialog to the common application skeleton: kEvWait leads through Dispatch to the
// waiting state, TimerExpired runs a pending option, and Freeing gives back what the instance
// still holds.
const GenAppKind kKind = {&mms_compose_delegApplication_Class,
                          &g_single,
                          offsetof(mms_compose_delegApplication, stack),
                          6,
                          true,
                          nullptr,
                          kEvWait,
                          SM_PANEL_OPEN_RELEASABLE,
                          Dispatch,
                          nullptr,
                          nullptr,
                          TimerExpired,
                          Freeing};

}  // namespace

// The count leaves out the terminating entry of the event table, hence the minus one.
const OocClass mms_compose_delegApplication_Class = {&mms_compose_delegApplication_Class, &PanelApp_Class, kEvents,
                                                     static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                                     sizeof(mms_compose_delegApplication),
                                                     "mms_compose_delegApplication"};

// The first argument is ignored and 0 is passed on. A null result is possible and is treated as a
// failure to open for the dialogs this one starts, so callers should expect it here too.
void* mms_compose_delegApplication_create(OocWord, void* owner) { return GenApp_Create(&kKind, 0, owner); }

// Gives the live buffer and not a copy: writing to it changes the text that StoreText next puts
// into the message.
ucs2_char* mms_compose_text_buffer() { return g_text; }
const std::uint16_t* mms_compose_option_codes(unsigned* count) {
    // The count may be left out by passing null. Codes beyond the count are leftovers of an
    // earlier, longer list.
    if (count) *count = g_code_count;
    return g_codes;
}
const ucs2_char* mms_compose_subject_copy() { return g_subject; }
const ucs2_char* mms_compose_default_title() { return g_default_title; }
mms_compose_delegApplication* mms_compose_instance() { return g_instance; }
