// BrowserSett_OTA: a hand-written machine, a state byte and one action per
// state; every dialog result sets the next state and runs it.
#include "ota_settings.h"

#include <cstring>
#include <string>

#include "confq_deleg.h"
#include "SimTrace.h"
#include "srvtone.h"
#include "brsett.h"
#include "cm_commgr.h"
#include "host/fatal.h"
#include "os_mem.h"
#include "ota_access.h"
#include "panel_app.h"
#include "query_deleg.h"
#include "soft_notif_appl.h"
#include "text.h"
#include "text_viewer_deleg.h"
#include "ucs2_block.h"
#include "ui_types.h"

namespace {

constexpr std::uint32_t kOptionsFlags = 0xCC00;
constexpr std::uint16_t kTextAttr = 0x3004;
constexpr std::uint8_t kSoftNotifKind = 32;
constexpr std::uint8_t kToneKind = 3, kToneVolume = 255;
constexpr std::uint8_t kQueryEditorKind = QUERY_EDITOR_PASSWORD;  // the PIN shown masked
// Confirmation kind bytes.
constexpr std::uint8_t kConfirmStyle = 2, kConfirmLayout = 0;
// Note kinds of the owner's note service.
constexpr std::uint8_t kNoteSecond = 0, kNoteStandard = 1, kNoteThird = 3;
// The reason of a query left with its back key.
constexpr OocWord kQueryBack = 1;

// The one running instance. Start refuses a second document while it is set, End clears it before
// the object is deleted, and late callbacks compare against it.
BrowserSettOta* g_ota = nullptr;

BrowserSettOta* O(void* o) { return static_cast<BrowserSettOta*>(o); }

void Unexpected(int line) { host::assert_report("FALSE", __FILE__, line); }

// ---- Strings ----

std::u16string Str(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}
std::u16string Text(std::uint16_t id) { return Str(text_get(TEXT_ID(id), text_current_language)); }
std::u16string Format(std::uint16_t id, const std::u16string& argument) {
    const std::u16string copy = argument;
    return Str(text_format(TEXT_ID(id), reinterpret_cast<const ucs2_char*>(copy.c_str())));
}
std::u16string Widen(const char* s) {
    std::u16string out;
    // The step through unsigned char keeps bytes from 0x80 up from being sign-extended: 0xE9
    // becomes U+00E9, not U+FFE9, where char is signed.
    for (; s && *s; ++s) out += static_cast<char16_t>(static_cast<unsigned char>(*s));
    return out;
}

void Free(void* p) {
    if (p) os_block_dealloc(p);
}
template <class T>
void FreeAndClear(T*& p) {
    // The pointer is taken by reference and cleared, so the Free functions below can run any
    // number of times, as End and the error paths rely on.
    Free(p);
    p = nullptr;
}

// The PIN and its key bytes are secrets: wiped whenever they are done with.
void WipePin(BrowserSettOta* a) {
    // The writes go through volatile because the compiler could otherwise drop stores to memory
    // that is not read again. The typed text has one element more than the key bytes, for its
    // terminator.
    volatile char16_t* pin = a->pin;
    for (unsigned i = 0; i <= OTA_SETTINGS_PIN_MAX; ++i) pin[i] = 0;
    volatile std::uint8_t* key = a->pinKey;
    for (unsigned i = 0; i < OTA_SETTINGS_PIN_MAX; ++i) key[i] = 0;
    a->pinLength = 0;
}

// ---- Requests ----

void FreeOptions(BrowserSettOta* a) {
    // The dialog pointer is merely dropped. The list names go together with the request, whose
    // items may point at them.
    a->optionsDialog = nullptr;
    FreeAndClear(a->options);
    for (ucs2_char*& name : a->listNames) FreeAndClear(name);
}
void FreeConfirm(BrowserSettOta* a) {
    if (void* dialog = a->confirmDialog) {
        // Cleared before the send, so that a call back into this function during the termination
        // does not terminate the dialog twice.
        a->confirmDialog = nullptr;
        ooc_send0(dialog, DLG_TERMINATE);
    }
    FreeAndClear(a->confirm);
    FreeAndClear(a->confirmText);
}
void FreeViewer(BrowserSettOta* a) {
    a->viewerDialog = nullptr;
    FreeAndClear(a->viewer);
    FreeAndClear(a->viewerTitle);
    FreeAndClear(a->viewerText);
}
void FreeQuery(BrowserSettOta* a) {
    // Also wipes the typed PIN, so a caller that still needs it must free the request alone, as
    // Word does.
    FreeAndClear(a->query);
    WipePin(a);
}

// ---- Dialogs ----

void Run(BrowserSettOta* a);
// Runs the new state at once, inside the caller. The chain may reach End, which deletes the
// object, so `a` must not be touched after Go returns, and whatever the next state needs must be
// set before the call.
void Go(BrowserSettOta* a, std::uint8_t state) {
    a->state = state;
    Run(a);
}

void NoteClosed(void* user, std::uint8_t result);

void Note(BrowserSettOta* a, std::uint16_t text, std::uint8_t kind) {
    // `a` comes back as the user pointer of NoteClosed, which decides the next state from the
    // state that showed the note.
    BrowserSett_ShowNote(NoteClosed, a, text, kind);
}

// An options list of `count` items with the soft keys given.
void Options(BrowserSettOta* a, const ucs2_char* const* items, unsigned count, std::uint16_t left, std::uint16_t right,
             std::uint8_t selected) {
    // Frees the old request alone and not through FreeOptions, because ShowReplaceList has just
    // filled the list names that `items` points at.
    FreeAndClear(a->options);
    a->options = static_cast<OptListDelegStart*>(os_block_alloc(sizeof(OptListDelegStart)));
    // The dialog is created last, so a failed allocation leaves no dialog behind. Either failure
    // ends the whole session.
    void* dialog = a->options ? opt_delegApplication_create(0, a) : nullptr;
    if (!dialog) {
        FreeOptions(a);
        return Go(a, OTA_SETTINGS_END);
    }
    OptListDelegStart* r = a->options;
    std::memset(r, 0, sizeof *r);
    if (count > OPT_DELEG_ITEMS_MAX_COUNT) count = OPT_DELEG_ITEMS_MAX_COUNT;
    for (unsigned i = 0; i < count; ++i) {
        // The request holds pointers, not copies: the strings must outlive the dialog. They are
        // language texts or the names kept in listNames until FreeOptions.
        r->items[i] = items[i];
        r->icons[i] = 1;
    }
    r->count = static_cast<std::uint8_t>(count);
    r->title = TEXT_ID(OTA_TXT_OPTIONS_TITLE);
    r->texts[0] = TEXT_ID(left);
    r->texts[1] = TEXT_ID(right);
    r->flags = kOptionsFlags;
    // A row outside the list falls back to the first one, so a selected row of 3 in a list of 2
    // becomes 0.
    r->selected = selected < count ? selected : 0;
    a->optionsDialog = dialog;
    ooc_send1(dialog, OPT_DELEG_START, ooc_ptr(r));
}

// A confirmation; `text` (formatted, or empty for the plain text id) is
// owned by the request.
void Confirm(BrowserSettOta* a, std::uint16_t id, const std::u16string& formatted, std::uint16_t yes = OTA_TXT_OK,
             std::uint16_t no = OTA_TXT_BACK) {
    // Closes a confirmation that is still open and frees its texts before the new request takes
    // their place.
    FreeConfirm(a);
    a->confirm = static_cast<ConfqDelegStart*>(os_block_alloc(sizeof(ConfqDelegStart)));
    if (a->confirm && !formatted.empty()) a->confirmText = ucs2_block_copy(formatted);
    // A formatted text that could not be copied counts as a failure too, since the plain text id
    // would show the message without its argument.
    void* dialog = a->confirm && (formatted.empty() || a->confirmText) ? confq_delegApplication_create(0, a) : nullptr;
    if (!dialog) {
        FreeConfirm(a);
        return Go(a, OTA_SETTINGS_END);
    }
    std::memset(a->confirm, 0, sizeof *a->confirm);
    // An empty `formatted` leaves confirmText null, and the text id is shown as it stands.
    a->confirm->message = a->confirmText ? a->confirmText : TEXT_ID(id);
    a->confirm->first = TEXT_ID(yes);
    a->confirm->second = TEXT_ID(no);
    a->confirm->flag = kConfirmStyle;
    a->confirm->reserved = kConfirmLayout;
    a->confirmDialog = dialog;
    ooc_send1(dialog, CONFQ_DELEG_START, ooc_ptr(a->confirm));
}

// ---- The menus ----

unsigned MenuCount(const OtaMenuItem* menu) {
    // The menus end with an item whose text is 0. One without that end would be read past its last
    // row.
    unsigned n = 0;
    while (menu[n].text) ++n;
    return n;
}

void ShowMenu(BrowserSettOta* a) {
    // Room for four rows; the menus below have three and two. A longer menu needs a larger array,
    // as the loop does not check it.
    const ucs2_char* items[4];
    const unsigned n = MenuCount(a->menu);
    std::uint8_t selected = 0;
    for (unsigned i = 0; i < n; ++i) {
        items[i] = TEXT_ID(a->menu[i].text);
        // The last choice is remembered by its value and not by its row, because the rows differ
        // between the menus: discard is row 2 of the main menu and row 1 of the reduced one.
        if (a->menu[i].choice == a->lastChoice) selected = static_cast<std::uint8_t>(i);
    }
    Options(a, items, n, OTA_TXT_SELECT, OTA_TXT_EXIT, selected);
}

// The sets of type 0 that may be replaced: 1 to capacity - 1 but the
// read-only ones, by their stored names.
void ShowReplaceList(BrowserSettOta* a) {
    // Drops the names of an earlier list before listNames is filled again.
    FreeOptions(a);
    const ucs2_char* items[OPT_DELEG_ITEMS_MAX_COUNT];
    unsigned n = 0;
    for (unsigned set = 1; set < a->capacity && n < OPT_DELEG_ITEMS_MAX_COUNT; ++set) {
        if (OtaStore_IsReadOnly(0, static_cast<std::uint8_t>(set))) continue;
        std::u16string name = OtaStore_Name(0, static_cast<std::uint8_t>(set));
        if (name.empty()) name = Text(OTA_TXT_NO_NAME);
        // Row n of listNames and of listSets belong together, and Chosen turns a row back into a
        // set through them. With capacity 5 and set 2 read-only, rows 0, 1 and 2 stand for sets 1,
        // 3 and 4.
        a->listNames[n] = ucs2_block_copy(name);
        // Out of memory: the rows gathered so far are still offered.
        if (!a->listNames[n]) break;
        a->listSets[n] = static_cast<std::uint8_t>(set);
        items[n] = a->listNames[n];
        ++n;
    }
    if (n == 0) {
        // Nothing may be replaced: back to the menu.
        FreeOptions(a);
        return Go(a, OTA_SETTINGS_OPTIONS);
    }
    Options(a, items, n, OTA_TXT_REPLACE_KEY, OTA_TXT_BACK, 0);
}

// ---- The entries ----

bool AllInUse(const BrowserSettOta* a) { return OtaStore_AllInUse(static_cast<std::uint8_t>(a->type), a->capacity); }

void ShowDetails(BrowserSettOta* a) {
    FreeViewer(a);
    std::u16string text;
    for (const ProvSettingsEntry* e = a->list; e; e = OtaEntry_Next(e)) {
        const std::uint32_t type = OtaEntry_Type(e);
        // Entries of other types are not listed. The others give two lines each, the type and the
        // name.
        if (type > 1) continue;
        text += Format(OTA_TXT_TYPE_LINE, Text(type == 0 ? OTA_TXT_TYPE_BROWSING : OTA_TXT_TYPE_MESSAGING));
        text += u'\n';
        text += Format(OTA_TXT_NAME_LINE, Widen(OtaEntry_Name(e)));
        text += u'\n';
    }
    a->viewer = static_cast<text_viewer_help_req*>(os_block_alloc(sizeof(text_viewer_help_req)));
    a->viewerTitle = ucs2_block_copy(a->list ? Widen(OtaEntry_Name(a->list)) : u"");
    // Without lines viewerText stays null. The title is different: it is always allocated, even
    // when empty, and the viewer does not open without it.
    if (!text.empty()) a->viewerText = ucs2_block_copy(text);
    void* dialog = a->viewer && a->viewerTitle ? text_viewer_delegApplication_create(0, a) : nullptr;
    if (!dialog) {
        FreeViewer(a);
        return Go(a, OTA_SETTINGS_END);
    }
    std::memset(a->viewer, 0, sizeof *a->viewer);
    a->viewer->prompt = a->viewerTitle;
    // With every set taken the save key is left out, so saving is not offered from the details.
    a->viewer->soft_key_a = AllInUse(a) ? nullptr : TEXT_ID(OTA_TXT_SAVE_KEY);
    a->viewer->soft_key_c = TEXT_ID(OTA_TXT_BACK);
    a->viewer->text = a->viewerText;
    a->viewerDialog = dialog;
    ooc_send1(dialog, TEXT_VIEWER_HELP_REQ, ooc_ptr(a->viewer));
}

bool AllValid(const BrowserSettOta* a) {
    // One bad entry refuses the whole document. An entry of a type above 1 is bad as well, while
    // an empty list passes.
    for (const ProvSettingsEntry* e = a->list; e; e = OtaEntry_Next(e))
        if (!OtaEntry_IsValid(e)) return false;
    return true;
}

// Every entry into the target set, then a default set named like the
// document for each type the document lacks; with `active`, the result
// flag when an entry's target set is its type's active set. False when the
// settings were busy and nothing was stored.
bool StoreAll(BrowserSettOta* a, bool active) {
    // The lock spans all the writes below, so the entries and the defaults go in as one group. The
    // commit comes later, in End.
    if (!OtaStore_Lock()) {
        SimTraceWrite("BrowserSett_OTA: settings busy, nothing stored\n");
        return false;
    }
    for (ProvSettingsEntry* e = a->list; e; e = OtaEntry_Next(e)) {
        const std::uint32_t type = OtaEntry_Type(e);
        if (type > 1) continue;
        // Replacing the active set changes settings in use, which the owner learns through the
        // result passed to its callback.
        if (active && OtaStore_IsActive(static_cast<std::uint8_t>(type), a->target)) a->result = 1;
        OtaStore_WriteEntry(e, a->target);
    }
    // The name is borrowed from the first entry, which lives until End frees the list.
    const char* name = a->list ? OtaEntry_Name(a->list) : nullptr;
    // Keeps both types at the target index filled by the same document. One with browsing entries
    // alone, stored at 3, also writes a default messaging set 3.
    for (std::uint8_t type = 0; type < 2; ++type)
        if (!a->present[type]) OtaStore_WriteDefault(type, a->target, name);
    OtaStore_Unlock();
    return true;
}

// The first index from 1 whose sets of both types, read-only ones left
// out, are not in use.
bool FindFree(BrowserSettOta* a) {
    // Set 0 is not a candidate here: it is the target of documents that passed the PIN check in
    // Verify.
    for (unsigned set = 1; set < a->capacity; ++set) {
        if (OtaStore_IsFree(static_cast<std::uint8_t>(set))) {
            a->target = static_cast<std::uint8_t>(set);
            return true;
        }
    }
    return false;
}

// The PIN typed as the key bytes; false when it has no character or too
// many.
bool TakePin(BrowserSettOta* a) {
    // The bound is tested before the character is read. Text without a terminator stops the count
    // at OTA_SETTINGS_PIN_MAX + 1, which the next test refuses.
    unsigned n = 0;
    while (n <= OTA_SETTINGS_PIN_MAX && a->pin[n]) ++n;
    if (n == 0 || n > OTA_SETTINGS_PIN_MAX) {
        WipePin(a);
        return false;
    }
    // Each character gives its low byte: the digit '7', 0x0037, becomes the key byte 0x37. There
    // is no terminator, so pinLength must go along with the key.
    for (unsigned i = 0; i < n; ++i) a->pinKey[i] = static_cast<std::uint8_t>(a->pin[i]);
    a->pinLength = static_cast<std::uint16_t>(n);
    // Just the typed text is wiped here. The key bytes stay for Verify, which wipes them after the
    // check.
    volatile char16_t* pin = a->pin;
    for (unsigned i = 0; i <= OTA_SETTINGS_PIN_MAX; ++i) pin[i] = 0;
    return true;
}

// ---- The machine ----

void Notify(BrowserSettOta* a) {
    // The session then waits in this state without a dialog of its own, until
    // BrowserSett_OTASettingsPanelResponse brings a key.
    a->menu = OTA_SETTINGS_MAIN_MENU;
    a->notification[0] = 3;
    a->notification[1] = attr_long(kTextAttr);
    a->notification[2] = ooc_ptr(TEXT_ID(OTA_TXT_RECEIVED));
    a->notification[3] = 0;
    // The message carries the address of the array, which is why the array lives in the object and
    // not on the stack.
    ooc_send(a->owner, PANELAPP_SOFT_NOTIF_1, ooc_ptr(soft_notif_descriptor(kSoftNotifKind)),
             ooc_ptr(a->notification), 0);
}

void PinQuery(BrowserSettOta* a) {
    if (a->pinAttempts > OTA_SETTINGS_PIN_TRIES) return;  // refused: stays
    // The attempt is counted when the query opens and not when a PIN is checked, so leaving with
    // the back key or entering nothing uses one up as well.
    ++a->pinAttempts;
    if (a->pinAttempts > OTA_SETTINGS_PIN_TRIES) return;
    // Wipes the PIN of the attempt before, so the editor starts on an empty buffer.
    FreeQuery(a);
    a->query = static_cast<QueryParams*>(os_block_alloc(sizeof(QueryParams)));
    void* dialog = a->query ? query_delegApplication_create(0, a) : nullptr;
    if (!dialog) {
        FreeQuery(a);
        return Go(a, OTA_SETTINGS_END);
    }
    std::memset(a->query, 0, sizeof *a->query);
    a->query->second_label = TEXT_ID(OTA_TXT_BACK);
    // The editor gets the object's own buffer, so no other copy of the PIN is made here.
    // max_length leaves the last element for the terminator.
    a->query->buffer = reinterpret_cast<ucs2_char*>(a->pin);
    a->query->max_length = OTA_SETTINGS_PIN_MAX;
    a->query->editor_kind = kQueryEditorKind;
    a->query->input_mode = QUERY_INPUT_NUMBER;
    a->query->prompt = TEXT_ID(OTA_TXT_PIN_PROMPT);
    ooc_send1(dialog, QUERY_DELEG_START, ooc_ptr(a->query));
}

void Verify(BrowserSettOta* a) {
    const bool userPin = OtaEntry_SecurityType(a->list) == OTA_SETTINGS_USER_PIN;
    // With the user PIN the typed bytes are the key; otherwise a null key makes the check use the
    // key held in the document's security information.
    const bool match = a->list && (userPin ? OtaEntry_VerifyMac(a->list, a->pinKey, a->pinLength)
                                           : OtaEntry_VerifyMac(a->list, nullptr, 0));
    // Wiped as soon as the verdict is known, before any branch opens a note.
    WipePin(a);
    if (userPin) {
        // pinAttempts already includes this try. With a limit of 3, mismatches at 1 and 2 lead to
        // the wrong PIN note, and the one at 3 to the blocked note.
        if (!match) return Go(a, a->pinAttempts < OTA_SETTINGS_PIN_TRIES ? OTA_SETTINGS_WRONG_PIN_NOTE
                                                                         : OTA_SETTINGS_PIN_BLOCKED_NOTE);
        if (!AllValid(a)) return Go(a, OTA_SETTINGS_INVALID_NOTE);
        // Set 0 is marked read-only when it is written. No free set is searched for, so this path
        // passes by OTA_SETTINGS_VALIDATE and has to test the entries itself.
        a->target = 0;
        return Go(a, OTA_SETTINGS_STORE);
    }
    // The network PIN: stored into set 0 without asking.
    if (!match) return Go(a, OTA_SETTINGS_REJECTED_NOTE);
    if (!AllValid(a)) return Go(a, OTA_SETTINGS_REJECTED_NOTE);
    a->target = 0;
    // Calls StoreAll directly and not through OTA_SETTINGS_STORE, which would go on to a note or
    // to the activation.
    StoreAll(a, false);
    Go(a, OTA_SETTINGS_END);
}

void End(BrowserSettOta* a) {
    FreeOptions(a);
    FreeConfirm(a);
    FreeViewer(a);
    FreeQuery(a);
    // What is needed after the deletion is copied out first, since `a` is gone once OOC_DELETE is
    // sent.
    ProvSettingsEntry* list = a->list;
    a->list = a->cursor = nullptr;
    void* owner = a->owner;
    const BrowserSettOtaDone done = a->done;
    const std::uint8_t result = a->result;
    // Cleared before the owner is called, so that its callback can start the next document.
    if (g_ota == a) g_ota = nullptr;
    ooc_send0(a, OOC_DELETE);
    OtaEntry_FreeList(list);
    OtaStore_Commit();
    // Comes last: the list is freed and the store committed by the time the owner hears of the
    // result.
    if (done) done(owner, result);
}

void Run(BrowserSettOta* a) {
    switch (a->state) {
        case OTA_SETTINGS_NOTIFY: Notify(a); break;
        case OTA_SETTINGS_OPTIONS: ShowMenu(a); break;
        case OTA_SETTINGS_DETAILS: ShowDetails(a); break;
        case OTA_SETTINGS_STORE: {
            std::uint8_t next = OTA_SETTINGS_SAVED_NOTE;
            // Asked before storing, because StoreAll itself puts sets in use and the answer would
            // then be no. A first document is activated without a question.
            if (OtaStore_IsFirstProvisioning(a->capacity)) {
                next = OTA_SETTINGS_ACTIVATE;
                a->firstProvisioning = 1;
            }
            // Busy settings override the choice above: nothing was stored, so nothing may be
            // activated or reported as saved.
            if (!StoreAll(a, false)) next = OTA_SETTINGS_DISCARDED_NOTE;
            Go(a, next);
            break;
        }
        case OTA_SETTINGS_SAVED_NOTE: Note(a, OTA_TXT_SAVED, kNoteSecond); break;
        case OTA_SETTINGS_REPLACE_QUESTION: Confirm(a, OTA_TXT_REPLACE_QUESTION, u"", OTA_TXT_OK, OTA_TXT_BACK); break;
        case OTA_SETTINGS_REPLACE_LIST: ShowReplaceList(a); break;
        case OTA_SETTINGS_REPLACE_CONFIRM:
            Confirm(a, OTA_TXT_REPLACE_SET, Format(OTA_TXT_REPLACE_SET, OtaStore_Name(0, a->target)));
            break;
        case OTA_SETTINGS_REPLACED_NOTE: Note(a, OTA_TXT_REPLACED, kNoteSecond); break;
        case OTA_SETTINGS_DISCARD_QUESTION: Confirm(a, OTA_TXT_DISCARD_QUESTION, u""); break;
        case OTA_SETTINGS_DISCARDED_NOTE: Note(a, OTA_TXT_DISCARDED, kNoteSecond); break;
        case OTA_SETTINGS_ALL_USED_NOTE: Note(a, OTA_TXT_ALL_USED, kNoteStandard); break;
        case OTA_SETTINGS_ALL_USED_QUESTION:
            // Answering no leads back to the options, now without the save row, as saving would
            // end here again. The main menu does not come back during this session.
            a->menu = OTA_SETTINGS_REDUCED_MENU;
            Confirm(a, OTA_TXT_ALL_USED_QUESTION, u"");
            break;
        case OTA_SETTINGS_INVALID_NOTE: Note(a, OTA_TXT_INVALID, kNoteStandard); break;
        case OTA_SETTINGS_INVALID_QUESTION:
            a->menu = OTA_SETTINGS_REDUCED_MENU;
            Confirm(a, OTA_TXT_INVALID_QUESTION, u"");
            break;
        case OTA_SETTINGS_STORE_REPLACE:
            Go(a, StoreAll(a, true) ? OTA_SETTINGS_REPLACED_NOTE : OTA_SETTINGS_DISCARDED_NOTE);
            break;
        case OTA_SETTINGS_ACTIVATE_AFTER_REPLACE:
        case OTA_SETTINGS_ACTIVATE_AFTER_SAVE:
            Confirm(a, OTA_TXT_ACTIVATE_QUESTION, u"", OTA_TXT_YES, OTA_TXT_NO);
            break;
        case OTA_SETTINGS_VALIDATE:
            // The order matters: a document with a bad entry is refused before any talk of room.
            // The next test asks for one usable set of the document's type, the last one for an
            // index free in both types. If browsing set 2 is free but messaging set 2 is in use,
            // and no other index is free, AllInUse is false and FindFree fails, so the user is
            // asked to replace.
            if (!AllValid(a)) return Go(a, OTA_SETTINGS_INVALID_NOTE);
            if (AllInUse(a)) return Go(a, OTA_SETTINGS_ALL_USED_NOTE);
            Go(a, FindFree(a) ? OTA_SETTINGS_STORE : OTA_SETTINGS_REPLACE_QUESTION);
            break;
        case OTA_SETTINGS_ACTIVATE:
            // Walks the document's entries, so a default set written for a type it lacks is not
            // made active.
            for (const ProvSettingsEntry* e = a->list; e; e = OtaEntry_Next(e)) {
                const std::uint32_t type = OtaEntry_Type(e);
                if (type <= 1 && OtaStore_Activate(static_cast<std::uint8_t>(type), a->target)) a->result = 1;
            }
            Go(a, OTA_SETTINGS_ACTIVATED_NOTE);
            break;
        case OTA_SETTINGS_ACTIVATED_NOTE:
            Note(a, a->firstProvisioning ? OTA_TXT_FIRST_ACTIVATED : OTA_TXT_ACTIVATED, kNoteSecond);
            break;
        case OTA_SETTINGS_OVERWRITE_CONFIRM: {
            // The next marked type: 0 first, then 1.
            std::uint8_t type = 0;
            // `seen` counts marked types, and the cursor tells how many were asked for already.
            // With the marks {1, 1} and cursor 1, type 0 is passed over with seen 0 and type 1
            // matches with seen 1. An unmarked type does not raise `seen`, as the && stops before
            // it.
            unsigned seen = 0;
            for (; type < 2; ++type)
                if (a->overwrite[type] && seen++ == a->overwriteCursor) break;
            if (type > 1) return Go(a, OTA_SETTINGS_STORE_REPLACE);
            // Advanced before the question is shown, so that Answered can compare it with the
            // count to see whether this was the last one.
            ++a->overwriteCursor;
            const std::uint16_t text = type == 0 ? OTA_TXT_OVERWRITE_BROWSING : OTA_TXT_OVERWRITE_MESSAGING;
            Confirm(a, text, Format(text, OtaStore_Name(type, a->target)));
            break;
        }
        case OTA_SETTINGS_PIN_QUERY: PinQuery(a); break;
        case OTA_SETTINGS_VERIFY: Verify(a); break;
        case OTA_SETTINGS_WRONG_PIN_NOTE: Note(a, OTA_TXT_WRONG_PIN, kNoteThird); break;
        case OTA_SETTINGS_PIN_BLOCKED_NOTE: Note(a, OTA_TXT_PIN_BLOCKED, kNoteThird); break;
        case OTA_SETTINGS_REJECTED_NOTE: Note(a, OTA_TXT_REJECTED, kNoteStandard); break;
        case OTA_SETTINGS_END: End(a); break;
        default: Unexpected(__LINE__); break;
    }
}

// Save: the PIN first when the document asks for the user PIN.
void Save(BrowserSettOta* a, std::uint8_t returnState) {
    if (OtaEntry_SecurityType(a->list) == OTA_SETTINGS_USER_PIN) {
        // The state that the back key of the PIN query returns to: the menu or the details,
        // wherever saving was chosen.
        a->pinReturn = returnState;
        return Go(a, OTA_SETTINGS_PIN_QUERY);
    }
    Go(a, OTA_SETTINGS_VALIDATE);
}

void NoteClosed(void* user, std::uint8_t result) {
    BrowserSettOta* a = O(user);
    // Compared before anything is read through `a`: a note may close after End has deleted the
    // object, and the pointer is then stale.
    if (a != g_ota) return;
    // Results 1 and 2 carry on with the next step. Any other result ends the session, without the
    // question that would have followed.
    const bool key = result == 1 || result == 2;
    switch (a->state) {
        case OTA_SETTINGS_SAVED_NOTE: return Go(a, key ? OTA_SETTINGS_ACTIVATE_AFTER_SAVE : OTA_SETTINGS_END);
        case OTA_SETTINGS_REPLACED_NOTE: return Go(a, key ? OTA_SETTINGS_ACTIVATE_AFTER_REPLACE : OTA_SETTINGS_END);
        case OTA_SETTINGS_ALL_USED_NOTE: return Go(a, key ? OTA_SETTINGS_ALL_USED_QUESTION : OTA_SETTINGS_END);
        case OTA_SETTINGS_INVALID_NOTE: return Go(a, key ? OTA_SETTINGS_INVALID_QUESTION : OTA_SETTINGS_END);
        case OTA_SETTINGS_WRONG_PIN_NOTE: return Go(a, key ? OTA_SETTINGS_PIN_QUERY : OTA_SETTINGS_END);
        case OTA_SETTINGS_DISCARDED_NOTE:
        case OTA_SETTINGS_ACTIVATED_NOTE:
        case OTA_SETTINGS_PIN_BLOCKED_NOTE:
        // These four notes have no next step, so the result is not looked at.
        case OTA_SETTINGS_REJECTED_NOTE: return Go(a, OTA_SETTINGS_END);
        default: Unexpected(__LINE__); return;
    }
}

// ---- Events ----

OocWord Chosen(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    BrowserSettOta* a = O(o);
    const auto index = static_cast<unsigned>(a1);
    switch (a->state) {
        case OTA_SETTINGS_OPTIONS: {
            // The row comes from the dialog, so it is checked against the menu before it is used
            // as an index.
            if (index >= MenuCount(a->menu)) {
                Unexpected(__LINE__);
                return 0;
            }
            const std::uint8_t choice = a->menu[index].choice;
            a->lastChoice = choice;
            // The list is freed before Go, since the next state may come back to the options and
            // fill the same fields.
            FreeOptions(a);
            if (choice == OTA_CHOICE_VIEW) Go(a, OTA_SETTINGS_DETAILS);
            else if (choice == OTA_CHOICE_SAVE) Save(a, OTA_SETTINGS_OPTIONS);
            else Go(a, OTA_SETTINGS_DISCARD_QUESTION);
            return 0;
        }
        case OTA_SETTINGS_REPLACE_LIST: {
            // A row without a name was not offered. This and the set number must be read before
            // FreeOptions, which clears the names. An unknown row shows the list anew.
            const bool known = index < OPT_DELEG_ITEMS_MAX_COUNT && a->listNames[index];
            if (known) a->target = a->listSets[index];
            FreeOptions(a);
            Go(a, known ? OTA_SETTINGS_REPLACE_CONFIRM : OTA_SETTINGS_REPLACE_LIST);
            return 0;
        }
        default: Unexpected(__LINE__); return 0;
    }
}

OocWord ListLeft(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    BrowserSettOta* a = O(o);
    FreeOptions(a);
    switch (a->state) {
        // Leaving the menu with the back key does not drop the document at once: the user is asked
        // first.
        case OTA_SETTINGS_OPTIONS: Go(a, OTA_SETTINGS_DISCARD_QUESTION); break;
        case OTA_SETTINGS_REPLACE_LIST: Go(a, OTA_SETTINGS_OPTIONS); break;
        default: Unexpected(__LINE__); break;
    }
    return 0;
}

OocWord ListKey(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    BrowserSettOta* a = O(o);
    FreeOptions(a);
    switch (a->state) {
        // The other key event ends the session without the discard question; from the replace list
        // it acts like the back key.
        case OTA_SETTINGS_OPTIONS: Go(a, OTA_SETTINGS_END); break;
        case OTA_SETTINGS_REPLACE_LIST: Go(a, OTA_SETTINGS_OPTIONS); break;
        default: Unexpected(__LINE__); break;
    }
    return 0;
}

OocWord Answered(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    BrowserSettOta* a = O(o);
    // Done before the switch, because many branches open another confirmation in the same fields.
    FreeConfirm(a);
    // Any answer other than yes counts as no.
    const bool yes = a1 == CONFQ_ANSWER_YES;
    switch (a->state) {
        case OTA_SETTINGS_REPLACE_QUESTION: Go(a, yes ? OTA_SETTINGS_REPLACE_LIST : OTA_SETTINGS_OPTIONS); break;
        case OTA_SETTINGS_REPLACE_CONFIRM: {
            // Go returns nothing, so the comma supplies the handler's result.
            if (!yes) return Go(a, OTA_SETTINGS_REPLACE_LIST), 0;
            // The types the document lacks whose target set is in use
            // would be replaced by defaults: each is asked for.
            OtaStore_DefinedSets(a->target, a->occupied);
            a->overwriteCount = 0;
            for (unsigned t = 0; t < 2; ++t) {
                // A document with browsing entries alone and a target whose messaging set is in
                // use gives the marks {0, 1} and a count of 1, so one question is asked. An unused
                // set is filled with its default unasked.
                a->overwrite[t] = !a->present[t] && a->occupied[t] ? 1 : 0;
                a->overwriteCount = static_cast<std::uint8_t>(a->overwriteCount + a->overwrite[t]);
            }
            // Starts over for each chosen set, as a no leads back to the list, where another one
            // can be picked.
            a->overwriteCursor = 0;
            Go(a, a->overwriteCount > 0 ? OTA_SETTINGS_OVERWRITE_CONFIRM : OTA_SETTINGS_STORE_REPLACE);
            break;
        }
        case OTA_SETTINGS_DISCARD_QUESTION:
        case OTA_SETTINGS_ALL_USED_QUESTION:
        case OTA_SETTINGS_INVALID_QUESTION: Go(a, yes ? OTA_SETTINGS_DISCARDED_NOTE : OTA_SETTINGS_OPTIONS); break;
        case OTA_SETTINGS_ACTIVATE_AFTER_REPLACE:
        case OTA_SETTINGS_ACTIVATE_AFTER_SAVE: Go(a, yes ? OTA_SETTINGS_ACTIVATE : OTA_SETTINGS_END); break;
        case OTA_SETTINGS_OVERWRITE_CONFIRM:
            // Nothing has been written up to here, so a no to either type simply drops the chosen
            // target.
            if (!yes) Go(a, OTA_SETTINGS_REPLACE_LIST);
            else Go(a, a->overwriteCursor >= a->overwriteCount ? OTA_SETTINGS_STORE_REPLACE
                                                                : OTA_SETTINGS_OVERWRITE_CONFIRM);
            break;
        default: Unexpected(__LINE__); break;
    }
    return 0;
}

OocWord Viewed(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    BrowserSettOta* a = O(o);
    FreeViewer(a);
    if (a->state != OTA_SETTINGS_DETAILS) {
        Unexpected(__LINE__);
        return 0;
    }
    switch (a1) {
        case 0: Go(a, OTA_SETTINGS_OPTIONS); break;
        // From here the back key of the PIN query returns to the details and not to the menu.
        case 1: Save(a, OTA_SETTINGS_DETAILS); break;
        case 2: Go(a, OTA_SETTINGS_END); break;
        // Any other response shows the details again, built anew from the list.
        default: Go(a, OTA_SETTINGS_DETAILS); break;
    }
    return 0;
}

OocWord NoWord(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    BrowserSettOta* a = O(o);
    // No PIN was given, so what was typed is wiped along with the request.
    FreeQuery(a);
    if (a->state != OTA_SETTINGS_PIN_QUERY) {
        Unexpected(__LINE__);
        return 0;
    }
    Go(a, a1 == kQueryBack ? a->pinReturn : OTA_SETTINGS_END);
    return 0;
}

OocWord Word(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    BrowserSettOta* a = O(o);
    // Frees the request alone, since FreeQuery would wipe the PIN that TakePin is about to read.
    FreeAndClear(a->query);
    if (a->state != OTA_SETTINGS_PIN_QUERY) {
        WipePin(a);
        Unexpected(__LINE__);
        return 0;
    }
    if (a->pinAttempts > OTA_SETTINGS_PIN_TRIES) {
        WipePin(a);
        return Go(a, OTA_SETTINGS_PIN_BLOCKED_NOTE), 0;
    }
    // An empty or overlong PIN gets the same note as a wrong one, without a MAC check.
    Go(a, TakePin(a) ? OTA_SETTINGS_VERIFY : OTA_SETTINGS_WRONG_PIN_NOTE);
    return 0;
}

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    BrowserSettOta* a = O(o);
    // Wipes the PIN once more when the object is finalised, whichever state it was in. The event
    // then goes on to the superclass for its own part.
    WipePin(a);
    return ooc_send_super(&BrowserSett_OTA_Class, o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {
    {OPT_DELEG_CHOSEN, Chosen}, {OPT_DELEG_BACK, ListLeft}, {OPT_DELEG_KEY, ListKey},
    {CONFQ_DELEG_ANSWER, Answered}, {TEXT_VIEWER_RESP, Viewed}, {QUERY_DELEG_NO_WORD, NoWord},
    {QUERY_DELEG_WORD, Word},       {OOC_FINALIZE, Finalise},   {0, nullptr},
};

}  // namespace

// The 8 is the number of handlers in kEvents without the closing pair and must change with the
// table.
const OocClass BrowserSett_OTA_Class = {&BrowserSett_OTA_Class, &Object_Class, kEvents, 8, sizeof(BrowserSettOta),
                                        "BrowserSett_OTA"};

// MenuCount looks for the closing zero item, and ShowMenu has room for four rows.
const OtaMenuItem OTA_SETTINGS_MAIN_MENU[] = {
    {OTA_TXT_VIEW, OTA_CHOICE_VIEW}, {OTA_TXT_SAVE, OTA_CHOICE_SAVE}, {OTA_TXT_DISCARD, OTA_CHOICE_DISCARD}, {0, 0}};
const OtaMenuItem OTA_SETTINGS_REDUCED_MENU[] = {
    {OTA_TXT_VIEW, OTA_CHOICE_VIEW}, {OTA_TXT_DISCARD, OTA_CHOICE_DISCARD}, {0, 0}};

void BrowserSett_OTA_Start(void* owner, BrowserSettOtaDone done, std::uint32_t, std::uint32_t type,
                           ProvSettingsEntry* list) {
    // Start owns `list` from the call on: it is freed here, freed below when no object can be
    // made, or freed by End.
    if (g_ota) {
        SimTraceWrite("BrowserSett_OTA: a document while one is shown, discarded\n");
        OtaEntry_FreeList(list);
        return;
    }
    auto* a = static_cast<BrowserSettOta*>(ooc_new(&BrowserSett_OTA_Class, nullptr, 0, 0));
    if (!a) {
        OtaEntry_FreeList(list);
        if (done) done(owner, 0);
        return;
    }
    // The memset would also wipe the class pointer set by ooc_new, through which the object gets
    // its messages, so it is saved and put back.
    const OocClass* cls = a->cls;
    std::memset(static_cast<void*>(a), 0, sizeof *a);
    a->cls = cls;
    g_ota = a;
    a->owner = owner;
    a->done = done;
    a->list = a->cursor = list;
    // The type passed in counts just for an empty list.
    a->type = list ? OtaEntry_Type(list) : type;
    a->menu = OTA_SETTINGS_MAIN_MENU;
    OtaEntry_CountTypes(list, a->counts, a->present);
    // A document with nothing to store, or whose types may not be changed now, still goes through
    // End, which frees the list and calls the owner with result 0.
    std::uint8_t start = OTA_SETTINGS_END;
    // CheckTypes also fills in the capacity that bounds the later walks over the sets, so it must
    // have run before any other state.
    if (a->counts[0] + a->counts[1] > 0 && OtaEntry_CheckTypes(list, &a->capacity)) {
        if (OtaEntry_SecurityType(list) == OTA_SETTINGS_NETWORK_PIN) {
            // A network PIN document is checked and stored at once, without the tone and the
            // notification.
            start = OTA_SETTINGS_VERIFY;
        } else {
            TonePlayReq r{};
            r.tone_type = kToneKind;
            r.volume = kToneVolume;
            if (std::uint8_t* m = srvtone_kmf_tone_play_req_pack(&r))
                CM_ComMgr_SendToResource(SRVTONE_RESOURCE, owner, m);
            start = OTA_SETTINGS_NOTIFY;
        }
    }
    Go(a, start);
}

bool BrowserSett_OTASettingsPanelResponse(void* owner, OocWord code, OocWord, OocWord) {
    BrowserSettOta* a = g_ota;
    // Keys count only from the owner of this session and while the notification is up. In any
    // other case false tells the caller that the key was not used here.
    if (!a || a->owner != owner || a->state != OTA_SETTINGS_NOTIFY) return false;
    // Only the low 16 bits name the key: 0x10002 and 0x0002 are the same code.
    switch (code & 0xFFFF) {
        case OTA_SETTINGS_KEY_OPTIONS:
            SimTraceWrite("BrowserSett_OTASettingsPanelResponse: Options pressed\n");
            Go(a, OTA_SETTINGS_OPTIONS);
            return true;
        case OTA_SETTINGS_KEY_BACK:
            SimTraceWrite("BrowserSett_OTASettingsPanelResponse: Back pressed\n");
            Go(a, OTA_SETTINGS_DISCARD_QUESTION);
            return true;
        case OTA_SETTINGS_KEY_END:
            SimTraceWrite("BrowserSett_OTASettingsPanelResponse: End pressed\n");
            // The object is deleted when this returns, which is why the result is a plain
            // constant.
            Go(a, OTA_SETTINGS_END);
            return true;
        default: return false;
    }
}

// Null while no document is being handled. The pointer is good until End runs, so it should not be
// kept.
BrowserSettOta* BrowserSett_OTA_Instance() { return g_ota; }
