// BookmarkReceiveUI: announces a received bookmark and asks the user what
// to do with it; a state byte with the remembered previous state. It
// answers the receiver with 0x43A6 (b, kind, a) as the last thing it does
// in a handler: the receiver may delete it afterwards.
#include <cstring>

#include "bookmarks_app.h"
#include "confq_deleg.h"
#include "srvtone.h"
#include "bookmark_receive.h"
#include "cm_commgr.h"
#include "dialog_frame.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "light_server.h"
#include "opt_app.h"
#include "os_mem.h"
#include "soft_notif_appl.h"
#include "text.h"
#include "ui_types.h"

namespace {

// Leads the user from the notification of a received bookmark through options, editors, questions
// and notes, and sends each decision to the receiver. The state byte tells the shared dialog
// handlers which dialog an event belongs to, so the helpers set it before they open a dialog and
// the handlers set it before they answer. The bookmark and the list of stored ones are the
// receiver's; edits are written straight into that bookmark. While the receiver works on an answer
// the state is usually waiting, until Result, Full or List opens the next dialog.
constexpr std::uint16_t kNtfNoteClosed = 65;
constexpr std::uint16_t kAttrText = 0x3004;
constexpr std::uint8_t kToneReceived = 3;
constexpr std::uint8_t kTextEditor = 2;
constexpr std::uint8_t kLightsAll = 3, kLightsOn = 1;
// Options.
constexpr unsigned kOptionEdit = 0, kOptionSave = 1, kOptionDiscard = 2;
const ucs2_char kHttp[] = {'h', 't', 't', 'p', ':', '/', '/', 0};

BookmarkReceiveUI* g_instance = nullptr;

BookmarkReceiveUI* U(void* o) { return static_cast<BookmarkReceiveUI*>(o); }

// A macro, so that the report carries the line of the handler that got the event and not that of a
// helper.
#define RECEIVE_UI_UNEXPECTED() host::assert_report("FALSE", __FILE__, __LINE__)

// The receiver pointer is null after construction and again once Finalise has begun; an answer
// given then goes nowhere.
void Answer(BookmarkReceiveUI* u, OocWord b, OocWord kind, OocWord a) {
    if (BookmarkReceiver* r = u->receiver) ooc_send(r, BOOKMARK_RECEIVE_UI_ANSWER, b, kind, a);
}

void FreeText(BookmarkReceiveUI* u) {
    if (u->text) os_block_dealloc(u->text);
    u->text = nullptr;
}

// Allocates max + 1 characters and clears them all, so a copy of max characters still ends in a
// zero: max 10 gives 11 characters. A null s gives an empty text.
ucs2_char* NewText(const ucs2_char* s, std::uint32_t max) {
    auto* t = static_cast<ucs2_char*>(os_block_alloc((max + 1) * sizeof(ucs2_char)));
    if (!t) return nullptr;
    std::memset(t, 0, (max + 1) * sizeof(ucs2_char));
    if (s) ucs2_strncpy(t, s, max);
    return t;
}

void Replace(ucs2_char** field, const ucs2_char* s) {
    // The copy is made before the old text is freed, so a failed allocation leaves the field as it
    // was. s must not be null, since its length is taken here.
    ucs2_char* copy = NewText(s, ucs2_strlen(s));
    if (!copy) return;
    if (*field) os_block_dealloc(*field);
    *field = copy;
}

// The flag makes this callable at any time: without a notification, or on a second call, nothing
// is sent.
void RemoveNotification(BookmarkReceiveUI* u) {
    if (u->notifShown)
        ooc_send(u, PANELAPP_SOFT_NOTIF_3, ooc_ptr(soft_notif_descriptor(BOOKMARK_RECEIVE_NOTIF_PRIORITY)), 0, 0);
    u->notifShown = 0;
}

void ShowOptions(BookmarkReceiveUI* u) {
    // The positions must match the kOption values, because Chosen gets back only the number of the
    // row.
    u->items[kOptionEdit] = TEXT_ID(BOOKMARK_RECEIVE_TXT_EDIT);
    u->items[kOptionSave] = TEXT_ID(BOOKMARK_RECEIVE_TXT_SAVE);
    u->items[kOptionDiscard] = TEXT_ID(BOOKMARK_RECEIVE_TXT_DISCARD);
    u->state = BOOKMARK_RECEIVE_UI_OPTIONS;
    // Under the bookmark: its title, or its URL when it has none.
    const Bookmark* e = u->entry;
    const ucs2_char* shown = e && e->title && e->title[0] ? e->title : e ? e->url : nullptr;
    BookmarksApp_OpenList(u, shown, u->items, 3);
}

void ShowList(BookmarkReceiveUI* u) {
    static const ucs2_char* texts[OPT_DELEG_ITEMS_MAX_COUNT];
    unsigned n = 0;
    // An item with neither text nor index ends the list; one that has an index but no text still
    // takes a row. No item is skipped, so row numbers equal list positions, which QuestionAnswer
    // relies on.
    for (const BookmarkListItem* i = u->list; i && (i->text || i->index) && n < OPT_DELEG_ITEMS_MAX_COUNT; ++i)
        texts[n++] = i->text;
    u->state = BOOKMARK_RECEIVE_UI_REPLACE_LIST;
    BookmarksApp_OpenList(u, TEXT_ID(BOOKMARK_RECEIVE_TXT_REPLACE_WHICH), texts, n);
}

void Ask(BookmarkReceiveUI* u, std::uint8_t state, std::uint16_t question) {
    u->previous = u->state;
    u->state = state;
    // Detects an answer that arrives while the question is still being opened. QuestionAnswer then
    // clears the flag and finds no question stored, so the one returned here is already used up
    // and is terminated below instead of being kept.
    u->asking = 1;
    void* q = BookmarksApp_OpenQuestion(u, question);
    // A question may be answered before it is handed back.
    if (u->asking) u->question = q;
    else if (q) ooc_send0(q, DLG_TERMINATE);
    u->asking = 0;
}

// The old buffer is freed before value is copied, so value must not point into u->text. If the
// buffer or the editor cannot be had, the user is back at the options.
void Edit(BookmarkReceiveUI* u, std::uint8_t state, const ucs2_char* value, std::uint16_t prompt, std::uint32_t max) {
    FreeText(u);
    u->text = NewText(value, max);
    if (!u->text) return ShowOptions(u);
    std::memset(&u->query, 0, sizeof u->query);
    u->query.buffer = u->text;
    // The limit leaves out the terminator, for which NewText has added one character. Query and
    // buffer both stay in the object while the editor is open.
    u->query.max_length = static_cast<std::uint16_t>(max);
    u->query.editor_kind = kTextEditor;
    u->query.input_mode = QUERY_INPUT_TEXT;
    u->query.prompt = TEXT_ID(prompt);
    u->state = state;
    u->editor = BookmarksApp_OpenEditor(u, &u->query);
    if (!u->editor) {
        FreeText(u);
        ShowOptions(u);
    }
}

void Note(BookmarkReceiveUI* u, std::uint8_t state, std::uint16_t text) {
    // Notified decides by this state what the closing of the note means, so it has to be in place
    // before the note opens.
    u->state = state;
    BookmarksApp_Note(u, text);
}

// Save: a URL that is too long with "http://" before it is refused; one
// without a scheme gets it.
void Save(BookmarkReceiveUI* u) {
    Bookmark* e = u->entry;
    // With a limit of 256, a URL of 248 characters without a scheme counts as 255 and passes; one
    // of 249 counts as 256 and is refused. A missing entry gets the same note.
    if (!e || BookmarksApp_UrlLength(e->url) >= BOOKMARK_RECEIVE_URL_LIMIT) {
        Note(u, BOOKMARK_RECEIVE_UI_TOO_LONG_NOTE, BOOKMARK_RECEIVE_TXT_TOO_LONG);
        return;
    }
    const std::uint32_t n = e->url ? ucs2_strlen(e->url) : 0;
    if (BookmarksApp_UrlLength(e->url) != n) {
        ucs2_char* url = NewText(kHttp, n + 7);
        if (!url) return Note(u, BOOKMARK_RECEIVE_UI_TOO_LONG_NOTE, BOOKMARK_RECEIVE_TXT_TOO_LONG);
        if (e->url) ucs2_strcat(url, e->url);
        if (e->url) os_block_dealloc(e->url);
        e->url = url;
    }
    // Set before the answer, so that a state chosen by something the receiver sends back during
    // the call is not overwritten.
    u->state = BOOKMARK_RECEIVE_UI_WAITING;
    Answer(u, 0, 4, 0);
}

void Tone(BookmarkReceiveUI* u) {
    TonePlayReq r{};
    r.tone_type = kToneReceived;
    r.volume = 255;
    // Tone and lights are extras: if no message can be had they are left out and the announcement
    // still goes ahead.
    if (std::uint8_t* m = srvtone_kmf_tone_play_req_pack(&r)) CM_ComMgr_SendToResource(SRVTONE_RESOURCE, u, m);
}

void Lights(BookmarkReceiveUI* u) {
    std::uint8_t* m = CM_KMFMes_Alloc(8);
    if (!m) return;
    // Bytes not set below go out as 0.
    std::memset(m, 0, 8);
    m[1] = LIGHT_CONTROL_REQ;
    m[2] = kLightsAll;
    m[3] = kLightsOn;
    CM_ComMgr_SendToResource(LIGHT_SERVER_RESOURCE, u, m);
}

void Announce(BookmarkReceiveUI* u) {
    u->notif[0] = 3;
    u->notif[1] = attr_long(kAttrText);
    u->notif[2] = ooc_ptr(TEXT_ID(BOOKMARK_RECEIVE_TXT_RECEIVED));
    u->notif[3] = 0;
    // The words are kept in the object, not on the stack, because their address is handed over.
    ooc_send(u, PANELAPP_SOFT_NOTIF_1, ooc_ptr(soft_notif_descriptor(BOOKMARK_RECEIVE_NOTIF_PRIORITY)),
             ooc_ptr(u->notif), 0);
    u->notifShown = 1;
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&BookmarkReceiveUI_Class, o, id, a1, a2, a3);
    BookmarkReceiveUI* u = U(o);
    u->receiver = nullptr;
    u->entry = nullptr;
    u->state = u->previous = BOOKMARK_RECEIVE_UI_IDLE;
    u->chosen = u->notifShown = u->asking = 0;
    u->list = nullptr;
    u->editor = u->question = nullptr;
    u->text = nullptr;
    std::memset(&u->query, 0, sizeof u->query);
    std::memset(u->items, 0, sizeof u->items);
    std::memset(u->notif, 0, sizeof u->notif);
    return ooc_ptr(o);
}

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    BookmarkReceiveUI* u = U(o);
    // Cleared first, so that a dialog which reports its closing during the steps below can no
    // longer reach the receiver through Answer.
    u->receiver = nullptr;
    RemoveNotification(u);
    if (void* e = u->editor) {
        // The pointer is cleared before the close, so a handler that runs during it finds no
        // editor to deal with. The question below is treated the same way.
        u->editor = nullptr;
        ooc_send0(e, QUERY_DELEG_CLOSE);
    }
    if (void* q = u->question) {
        u->question = nullptr;
        ooc_send0(q, DLG_TERMINATE);
    }
    BookmarksApp_CloseList(u);
    // Only after the editor is closed, since it works in this buffer.
    FreeText(u);
    if (g_instance == u) g_instance = nullptr;
    return ooc_send_super(&BookmarkReceiveUI_Class, o, id, a1, a2, a3);
}

OocWord Show(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    BookmarkReceiveUI* u = U(o);
    // Nothing sets the state back to idle after construction, so each UI object announces one
    // bookmark.
    if (u->state != BOOKMARK_RECEIVE_UI_IDLE) {
        RECEIVE_UI_UNEXPECTED();
        return 0;
    }
    u->entry = ooc_as<Bookmark>(a1);
    Tone(u);
    Lights(u);
    // Must precede Announce: Notified takes the notification's codes only in this state.
    u->state = BOOKMARK_RECEIVE_UI_NOTIFIED;
    Announce(u);
    return 0;
}

OocWord Result(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    BookmarkReceiveUI* u = U(o);
    // Indexed by the receiver's result code, 0 saved, 1 replaced, 2 discarded; the range check
    // below protects the access.
    static const std::uint16_t kNotes[] = {BOOKMARK_RECEIVE_TXT_SAVED, BOOKMARK_RECEIVE_TXT_REPLACED,
                                           BOOKMARK_RECEIVE_TXT_DISCARDED};
    if (a1 > 2) {
        RECEIVE_UI_UNEXPECTED();
        return 0;
    }
    // A discarded entry is freed by the receiver.
    if (a1 == 2) u->entry = nullptr;
    u->list = nullptr;
    Note(u, BOOKMARK_RECEIVE_UI_RESULT_NOTE, kNotes[a1]);
    return 0;
}

// The question decides between replacing a stored bookmark and going back to the options;
// QuestionAnswer reports either choice to the receiver.
OocWord Full(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Ask(U(o), BOOKMARK_RECEIVE_UI_FULL_QUESTION, BOOKMARK_RECEIVE_TXT_FULL);
    return 0;
}

OocWord List(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    BookmarkReceiveUI* u = U(o);
    // Kept beyond this call: a "no" to the replace question shows the list again, and a "yes"
    // looks up the chosen item in it.
    u->list = ooc_as<const BookmarkListItem>(a1);
    ShowList(u);
    return 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    BookmarkReceiveUI* u = U(o);
    // Only the low 16 bits carry the code.
    const OocWord code = a1 & 0xFFFF;
    if (u->state == BOOKMARK_RECEIVE_UI_NOTIFIED &&
        (code == BOOKMARK_RECEIVE_NOTIF_END || code == BOOKMARK_RECEIVE_NOTIF_SHOW ||
         code == BOOKMARK_RECEIVE_NOTIF_DISCARD)) {
        // The notification goes before the next dialog opens, and the cleared flag keeps Finalise
        // from removing it again.
        RemoveNotification(u);
        if (code == BOOKMARK_RECEIVE_NOTIF_SHOW) {
            ShowOptions(u);
        } else if (code == BOOKMARK_RECEIVE_NOTIF_DISCARD) {
            Ask(u, BOOKMARK_RECEIVE_UI_DISCARD, BOOKMARK_RECEIVE_TXT_DISCARD_QUESTION);
        } else {
            u->state = BOOKMARK_RECEIVE_UI_WAITING;
            Answer(u, 0, 2, 0);
        }
        return 0;
    }
    // This code is consumed in every state, but acts only for the two kinds of note. After the
    // result note the receiver gets the way it closed; after the too-long note the user can edit
    // the URL and save again.
    if (code == kNtfNoteClosed) {
        if (u->state == BOOKMARK_RECEIVE_UI_RESULT_NOTE) {
            u->state = BOOKMARK_RECEIVE_UI_WAITING;
            // Acknowledged or timed out (2), the end key (1), other closings.
            Answer(u, 1, a2 == 2 ? 0 : a2 == 1 ? 2 : 3, 0);
        } else if (u->state == BOOKMARK_RECEIVE_UI_TOO_LONG_NOTE) {
            ShowOptions(u);
        }
        return 0;
    }
    return ooc_send_super(&BookmarkReceiveUI_Class, o, id, a1, a2, a3);
}

// Serves both lists, told apart by the state. In the options any row other than edit and save
// leads to the discard question.
OocWord Chosen(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    BookmarkReceiveUI* u = U(o);
    switch (u->state) {
        case BOOKMARK_RECEIVE_UI_OPTIONS:
            if (a1 == kOptionEdit)
                Edit(u, BOOKMARK_RECEIVE_UI_EDIT_NAME, u->entry ? u->entry->title : nullptr, BOOKMARK_RECEIVE_TXT_NAME,
                     BOOKMARK_TITLE_MAX);
            else if (a1 == kOptionSave) Save(u);
            else Ask(u, BOOKMARK_RECEIVE_UI_DISCARD, BOOKMARK_RECEIVE_TXT_DISCARD_QUESTION);
            return 0;
        case BOOKMARK_RECEIVE_UI_REPLACE_LIST:
            // The row is remembered because the answer to the question that follows does not carry
            // it.
            u->chosen = static_cast<std::uint8_t>(a1);
            Ask(u, BOOKMARK_RECEIVE_UI_REPLACE_QUESTION, BOOKMARK_RECEIVE_TXT_REPLACE_QUESTION);
            return 0;
        default: RECEIVE_UI_UNEXPECTED(); return 0;
    }
}

// Back from the options hands the decision to the receiver without a question, while back from the
// replace list is just one step back.
OocWord ListBack(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    BookmarkReceiveUI* u = U(o);
    switch (u->state) {
        case BOOKMARK_RECEIVE_UI_OPTIONS:
            u->state = BOOKMARK_RECEIVE_UI_WAITING;
            Answer(u, 0, 3, 0);
            return 0;
        case BOOKMARK_RECEIVE_UI_REPLACE_LIST:
            // Back to the options; the receiver gives the store back.
            u->list = nullptr;
            ShowOptions(u);
            Answer(u, 3, 1, 0);
            return 0;
        default: RECEIVE_UI_UNEXPECTED(); return 0;
    }
}

OocWord QuestionAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    BookmarkReceiveUI* u = U(o);
    // Tells Ask, should it still be opening this question, that the answer has come; in that case
    // no question is stored yet and Ask terminates it.
    u->asking = 0;
    if (void* q = u->question) {
        u->question = nullptr;
        ooc_send0(q, DLG_TERMINATE);
    }
    // Any answer other than yes counts as no.
    const bool yes = a1 == CONFQ_QUESTION_YES;
    switch (u->state) {
        case BOOKMARK_RECEIVE_UI_DISCARD:
            if (yes) {
                u->state = BOOKMARK_RECEIVE_UI_WAITING;
                Answer(u, 0, 5, 0);
            } else {
                ShowOptions(u);
            }
            return 0;
        case BOOKMARK_RECEIVE_UI_FULL_QUESTION:
            if (yes) {
                u->state = BOOKMARK_RECEIVE_UI_WAITING;
                Answer(u, 2, 0, 0);
            } else {
                ShowOptions(u);
                Answer(u, 2, 1, 3);
            }
            return 0;
        case BOOKMARK_RECEIVE_UI_REPLACE_QUESTION: {
            if (!yes) {
                // The list pointer is still held here, so the same rows can be shown again.
                ShowList(u);
                return 0;
            }
            unsigned n = 0;
            const BookmarkListItem* item = nullptr;
            // Turns the chosen row into the index of the stored bookmark: with items of index 4
            // and 7 and row 1 chosen, the answer carries 7. A row that is not found gives 0.
            for (const BookmarkListItem* i = u->list; i && (i->text || i->index); ++i, ++n)
                if (n == u->chosen) item = i;
            u->state = BOOKMARK_RECEIVE_UI_WAITING;
            // Drops only the UI's pointer. The item is still read for the call below, before the
            // receiver gets control.
            u->list = nullptr;
            Answer(u, 3, 0, item ? item->index : 0);
            return 0;
        }
        default: RECEIVE_UI_UNEXPECTED(); return 0;
    }
}

// Handles both outcomes of both editors: the event id tells accepted from cancelled, the state
// tells name from address. An accepted name stays even if the address is then cancelled.
OocWord EditorAnswer(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    BookmarkReceiveUI* u = U(o);
    // The editor has ended, so Finalise must not close it again.
    u->editor = nullptr;
    const bool accepted = id == QUERY_DELEG_WORD;
    Bookmark* e = u->entry;
    switch (u->state) {
        case BOOKMARK_RECEIVE_UI_EDIT_NAME:
            if (!accepted || !e) {
                FreeText(u);
                return ShowOptions(u), 0;
            }
            // The name has to be copied into the bookmark first, because Edit frees the buffer
            // that holds it.
            Replace(&e->title, u->text);
            Edit(u, BOOKMARK_RECEIVE_UI_EDIT_ADDRESS, e->url, BOOKMARK_RECEIVE_TXT_ADDRESS, BOOKMARK_URL_MAX);
            return 0;
        case BOOKMARK_RECEIVE_UI_EDIT_ADDRESS:
            if (accepted && e) Replace(&e->url, u->text);
            FreeText(u);
            ShowOptions(u);
            return 0;
        default: RECEIVE_UI_UNEXPECTED(); return 0;
    }
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {OOC_FINALIZE, Finalise},
    {BOOKMARK_RECEIVE_UI_SHOW, Show},
    {BOOKMARK_RECEIVE_UI_RESULT, Result},
    {BOOKMARK_RECEIVE_UI_FULL, Full},
    {BOOKMARK_RECEIVE_UI_LIST, List},
    {PANELAPP_NOTIFIED, Notified},
    {OPT_DELEG_CHOSEN, Chosen},
    {OPT_DELEG_BACK, ListBack},
    {CONFQ_DELEG_ANSWER, QuestionAnswer},
    {QUERY_DELEG_WORD, EditorAnswer},
    {QUERY_DELEG_NO_WORD, EditorAnswer},
    {0, nullptr},
};

const std::uint16_t kIndications[] = {0xFFFF, 0};
const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};

}  // namespace

// The 12 counts the handlers in kEvents without the terminator and must change along with them.
const OocClass BookmarkReceiveUI_Class = {&BookmarkReceiveUI_Class, &PanelApp_Class, kEvents, 12,
                                          sizeof(BookmarkReceiveUI), "BookmarkReceiveUI"};

BookmarkReceiveUI* BookmarkReceiveUI_Create() {
    if (g_instance) return nullptr;
    void* memory = os_block_alloc(sizeof(BookmarkReceiveUI));
    if (!memory) return nullptr;
    std::memset(memory, 0, sizeof(BookmarkReceiveUI));
    // Set after the memset and before the object is built and registered. The receiver pointer
    // stays null here, so answers lead nowhere until it is filled in.
    static_cast<BookmarkReceiveUI*>(memory)->base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    auto* u = static_cast<BookmarkReceiveUI*>(ooc_new(&BookmarkReceiveUI_Class, memory, 0, 0));
    if (!u) return nullptr;
    CM_ComMgr_Register(u, BOOKMARK_RECEIVE_UI_OBJECT, 0);
    CM_ComMgr_SetSubscriptions(u, kSubscriptions);
    CM_ComMgr_SetReady(u);
    // Set last, so the instance can be seen only once it is registered and ready; Finalise clears
    // it, which allows a new one.
    g_instance = u;
    return u;
}

BookmarkReceiveUI* BookmarkReceiveUI_Instance() { return g_instance; }
