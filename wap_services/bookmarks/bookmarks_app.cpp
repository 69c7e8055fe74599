/*
 * Runs the bookmark application as a state machine: Run stores a state and opens the list,
 * question, editor, viewer or note that belongs to it, and the answer handlers read that state to
 * choose the next one. Requests enter through Begin, which refuses a second run, and end in Done
 * or Exit, which answer the requester, free the buffers and give back the store's flag. Lists go
 * through a small pool of relays and notes through fixed parameter blocks, both shared with the
 * helpers at the end. Received documents follow a path of their own, one in work and one waiting,
 * and touch the state machine only when it is idle.
 */
#include "bookmarks_app.h"

#include <cstring>
#include <initializer_list>
#include <iterator>

#include "bookmark_receive.h"
#include "bookmark_send.h"
#include "cm_commgr.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "note_app.h"
#include "os_mem.h"
#include "panel.h"
#include "rzx_mem_ujx.h"
#include "rz_browser_application.h"
#include "sett_dialogs.h"
#include "start_url_app.h"
#include "text.h"
#include "ui_types.h"
#include "user_setting.h"
#include "wgt_label.h"
#include "wgt_timer.h"
#include "zn.h"

namespace {

// The one application object, constructed in place by bookmarks_app_create; nothing else here
// makes another.
BookmarksApp g_app;
bool g_created = false;

BookmarksApp* B(void* o) { return static_cast<BookmarksApp*>(o); }

// Stands for "no entry chosen": Save then appends instead of replacing, and the options list
// offers only the entry for a new bookmark.
constexpr std::uint16_t kNoIndex = BOOKMARK_INDEX_END;
// Notified compares the first with the low 16 bits of its first argument and the second with its
// second argument. The end key's value is also what the note panel sends in kNoteByEnd, so both
// sides must use the same number.
constexpr OocWord kNoteClosed = 65, kNoteEndKey = 1;
constexpr std::uint16_t kYes = 0x0ACD, kNo = 0x0AAB;
constexpr OocWord kQuestionYes = 1, kQuestionNo = 2;
constexpr OocWord kQueryBack = 1;
constexpr OocWord kViewerExit = 2, kViewerNone = 3;
constexpr std::uint8_t kGoToKey = OPT_DELEG_SEND_KEY;
constexpr std::uint8_t kMenuShowItem = 0x05;
// Runs parallel to kKindTexts: Run shows the texts in that order and Chosen takes the kind at the
// chosen row, so the two tables must keep the same order and length. The values are single bits,
// which Save can combine.
constexpr std::uint16_t kKinds[] = {1, 2, 4, 8};
constexpr std::uint16_t kKindTexts[] = {BMA_TXT_KIND_1, BMA_TXT_KIND_2, BMA_TXT_KIND_4, BMA_TXT_KIND_8};
const ucs2_char kKindTitle[] = {'M', 'i', 's', 's', 'i', 'n', 'g', ' ', 't', 'e', 'x', 't', 0};
const ucs2_char kHttp[] = {'h', 't', 't', 'p', ':', '/', '/', 0};
const ucs2_char kEmpty[] = {0};

void Unexpected(const char* file, int line) { host::assert_report("FALSE", file, line); }

// A null string counts as length 0.
std::uint32_t Len(const ucs2_char* s) {
    std::uint32_t n = 0;
    while (s && s[n]) ++n;
    return n;
}

// Copies `s` cut to `max` units into `dst` (max + 1 units).
void CopyCut(ucs2_char* dst, const ucs2_char* s, std::uint32_t max) {
    std::uint32_t n = 0;
    // A null source gives an empty string. With max 3, "abcd" becomes "abc" and the terminator
    // lands in dst[3], which is why the buffer needs one unit more than max.
    for (; s && s[n] && n < max; ++n) dst[n] = s[n];
    dst[n] = 0;
}

// Null and empty count as equal, and the length test keeps a null pointer from reaching memcmp.
bool Same(const ucs2_char* a, const ucs2_char* b) {
    const std::uint32_t n = Len(a);
    return n == Len(b) && (n == 0 || std::memcmp(a, b, n * sizeof(ucs2_char)) == 0);
}

// The count includes the terminator. Only the first unit is set, so the text reads as empty; null
// comes back when the allocation fails.
ucs2_char* NewText(std::uint32_t units) {
    auto* t = static_cast<ucs2_char*>(os_block_alloc(units * sizeof(ucs2_char)));
    if (t) t[0] = 0;
    return t;
}

// Takes the pointer by reference and clears it, so a second call on the same field does nothing.
void FreeText(ucs2_char*& t) {
    if (t) os_block_dealloc(t);
    t = nullptr;
}

// ---- The list relay: the options lists of the helpers and of the
// application answer a relay, which passes the answers on to the list's
// owner and knows when the list is gone. ----

struct ListRelay {
    // Has to stay the first member, since the relay itself is passed as the list's owner and R
    // casts the object pointer straight back to a ListRelay.
    ConnLayer base;
    // Gets the answers; cleared once the list is gone, so a late answer goes nowhere.
    void* owner;
    void* dialog;      // alive until it reports it is gone
    bool open;         // not yet answered
    // Lives in the relay because the list is started with its address, which a local of the caller
    // could not provide beyond the call.
    OptListDelegStart request;
};
// Bounds the lists alive at once, including those that were answered but have not yet reported
// that they are gone.
constexpr unsigned kRelays = 4;
ListRelay g_relays[kRelays];

ListRelay* R(void* o) { return static_cast<ListRelay*>(o); }

// Forwards one answer per list, with the event id unchanged. The open mark drops before the send
// because the owner may open its next list from inside that call, and OpenRelay would otherwise
// withdraw the list that is just answering. The dialog pointer stays, so the slot is still taken
// until RelayGone.
OocWord RelayAnswer(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ListRelay* r = R(o);
    if (!r->open || !r->owner) return 0;
    r->open = false;
    return ooc_send(r->owner, id, a1, a2, a3);
}

// Clearing the dialog is what makes the slot free for OpenRelay.
OocWord RelayGone(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ListRelay* r = R(o);
    r->dialog = nullptr;
    r->owner = nullptr;
    r->open = false;
    return 0;
}

const OocEvent kRelayEvents[] = {{OPT_DELEG_CHOSEN, RelayAnswer},
                                 {OPT_DELEG_BACK, RelayAnswer},
                                 {OPT_DELEG_KEY, RelayAnswer},
                                 {OPT_DELEG_GONE, RelayGone},
                                 {0, nullptr}};
// The count of 4 leaves out the closing zero entry of the event table and has to follow it when an
// event is added.
const OocClass kRelayClass = {&kRelayClass, &ConnLayer_Class, kRelayEvents, 4, sizeof(ListRelay), "BookmarksAppList"};

// Withdraws the owner's unanswered list first, so an owner has one open list at a time, and then
// hands out a slot with no living dialog. Null means that all the slots are still held by lists
// that are not yet gone.
ListRelay* OpenRelay(void* owner) {
    for (ListRelay& r : g_relays)
        if (r.open && r.owner == owner && r.dialog) ooc_send0(r.dialog, OPT_DELEG_WITHDRAW), r.open = false;
    for (ListRelay& r : g_relays) {
        if (r.dialog) continue;
        r.base = ConnLayer{&kRelayClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        r.owner = owner;
        r.open = false;
        // Wipes what the slot's last list left behind; BookmarksApp_OpenList relies on this, as it
        // sets no flags, key text or selection.
        std::memset(&r.request, 0, sizeof r.request);
        return &r;
    }
    return nullptr;
}

// Expects a filled request. When no dialog can be made the owner is dropped, and the slot stays
// free because its dialog is null.
void* StartList(ListRelay* r) {
    r->dialog = opt_delegApplication_create(0, r);
    if (!r->dialog) {
        r->owner = nullptr;
        return nullptr;
    }
    // Set before the start event, so that an answer arriving during that send is passed on and not
    // dropped.
    r->open = true;
    // RelayGone may clear r->dialog while the start event runs; the copy keeps the result
    // non-null, so the caller does not take a list that ended early for one that could not be
    // made.
    void* d = r->dialog;
    ooc_send1(d, OPT_DELEG_START, ooc_ptr(&r->request));
    return d;
}

// ---- Note ----

// The note service keeps a note's parameter block until the note has
// closed, and notes of the application, the send and the receive dialogs
// may wait there together: each text has a block of its own, which names
// that text and nothing else once made.
struct NoteParams {
    std::uint16_t text;  // 0: free
    // Filled by BookmarksApp_Note in the same shape as kNoteTextAttrs, with a closing zero word.
    AttrWord params[4];
};
constexpr unsigned kNoteTexts = 16;
NoteParams g_noteParams[kNoteTexts];
unsigned g_noteNext = 0;  // the slot taken when all are made
constexpr std::uint16_t kAttrText = 0x3004;
// The note panel: the parameter block's text in a label; the note ends by
// itself after 3 s, or by a key: the end key with 1, the others with 2
// ("timed out or acknowledged"), which the note service hands on to the
// note's owner with its closing notice.
constexpr std::uint16_t kNoteChildText = 1, kNoteChildTimer = 2;
constexpr std::uint16_t kNoteTextZone = 111;
constexpr AttrWord kNoteMs = 3000;
constexpr OocWord kNoteTimedOut = 2;
// What the label holds until the note's command brings the real text.
const ucs2_char kNoNoteText[] = {0};
const AttrWord kNoteTextAttrs[] = {3, attr_long(kAttrText), ooc_ptr(kNoNoteText)};
const AttrWord kNoteTimerAttrs[] = {3, attr_long(ATTR_TIMER_FIRST), kNoteMs};
const PanelActionWord kNoteStart[] = {pa_head(kNoteChildTimer, TIMER_START, PA_LAST | PA_NONE)};
const PanelActionWord kNoteSetText[] = {pa_head(kNoteChildText, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE | PA_FROM_A), 0};
// Differs from kNoteDone only in the argument, 1 against 2. The map sends one key here and the two
// other keys and the timer to kNoteDone, and Notified leaves the application only on the 1.
const PanelActionWord kNoteByEnd[] = {pa_head(PA_NOTIFY, NOTE_FINISHED, PA_LAST | PA_ONE), kNoteEndKey};
const PanelActionWord kNoteDone[] = {pa_head(PA_NOTIFY, NOTE_FINISHED, PA_LAST | PA_ONE), kNoteTimedOut};
// A new row belongs above the one marked PANEL_MAP_LAST, or the mark has to move with the end of
// the table.
const PANEL_MAP_ENTRY kNoteMap[] = {
    {8, UI_KIND_INTERNAL, kNoteStart},
    {NOTE_COMMAND_FIRST, UI_KIND_COMMAND, kNoteSetText},
    {TIMER_NOTIFY_FIRST, kNoteChildTimer, kNoteDone},
    {0xE002 | UI_KEY_PRESS, UI_KIND_EVENT, kNoteByEnd},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kNoteDone},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kNoteDone},
    {0, 0, nullptr},
};
// The mark for the last child sits in the zone column, so a child added at the end has to take
// PANEL_ZONE_LAST over from the timer.
const PANEL_CHILD_ENTRY kNoteChildren[] = {
    {kNoteChildText, 0, &LabelWidget_Class.base, kNoteTextZone, 0, kNoteTextAttrs, nullptr, 0},
    {kNoteChildTimer, 0, &TimerWidget_Class.base, PANEL_ZONE_LAST, 0, kNoteTimerAttrs, nullptr, 0},
};
const PANEL_DEFINITION kNote = {kNoteChildren, kNoteMap, 0x180};

// ---- The state machine ----

void Run(BookmarksApp* a, std::uint8_t state);

// Pointer and count are reset together, because Chosen checks both before it reads an item.
void ReleaseList(BookmarksApp* a) {
    if (a->list) BookmarkStore_FreeList(a->list);
    a->list = nullptr;
    a->listCount = 0;
}

// Leaves url and title null, while the address states read a->url[0] at once. After this call
// Buffers or ReadCurrent has to run before an edit or a new entry starts.
void FreeBuffers(BookmarksApp* a) {
    FreeText(a->url);
    FreeText(a->title);
    FreeText(a->shownUrl);
    FreeText(a->shownTitle);
    FreeText(a->text);
    ReleaseList(a);
}

// Allocates only what is missing and keeps old contents, so a caller that wants empty fields must
// clear them itself. If just one allocation works, that buffer stays and is freed with the rest at
// Exit.
bool Buffers(BookmarksApp* a) {
    if (!a->url) a->url = NewText(BOOKMARKS_APP_URL_UNITS);
    if (!a->title) a->title = NewText(BOOKMARKS_APP_TITLE_UNITS);
    return a->url && a->title;
}

// Gives the flag back only when this run holds it, so a repeated call has no effect.
void Unlock(BookmarksApp* a) {
    if (a->locked) BookmarkStore_Unlock();
    a->locked = 0;
}

// The request is cleared before the event goes out, so it is answered once at most. Without a
// requester it is closed silently.
void Answer(BookmarksApp* a, std::uint16_t event) {
    if (!a->request) return;
    void* to = a->requester;
    a->request = 0;
    a->requester = nullptr;
    if (to) ooc_send0(to, event);
}

void CloseQuestion(BookmarksApp* a) {
    if (a->dialog) ooc_send0(a->dialog, DLG_TERMINATE);
    a->dialog = nullptr;
}

// Copies the item pointers into the relay's request, so callers may pass a local array; the
// strings themselves are not duplicated here. Without a free relay or a dialog the run ends
// through BMA_EXIT.
void OpenAppList(BookmarksApp* a, const ucs2_char* title, const ucs2_char* const* items, unsigned count,
                 std::uint8_t selected, std::uint32_t flags, const ucs2_char* key) {
    ListRelay* r = OpenRelay(a);
    if (!r) return Run(a, BMA_EXIT);
    if (count > OPT_DELEG_ITEMS_MAX_COUNT) count = OPT_DELEG_ITEMS_MAX_COUNT;
    for (unsigned i = 0; i < count; ++i) {
        r->request.items[i] = items[i];
        r->request.icons[i] = 1;
    }
    r->request.title = title;
    r->request.texts[0] = key;
    r->request.flags = flags;
    r->request.count = static_cast<std::uint8_t>(count);
    // An empty list or a selection beyond the cut count falls back to row 0.
    r->request.selected = selected < count ? selected : 0;
    if (!StartList(r)) Run(a, BMA_EXIT);
}

// The store's bookmarks as a list, the current entry selected.
void ShowBookmarks(BookmarksApp* a, std::uint16_t title, std::uint32_t flags, const ucs2_char* key) {
    // The previous list has to go before a->list is overwritten. The new one is kept after the
    // call, because the shown rows point into it and Chosen maps a row back to a store index
    // through it.
    ReleaseList(a);
    if (BookmarkStore_BuildBookmarkList(&a->list, &a->listCount) != BOOKMARK_STORE_DONE) return Run(a, BMA_EXIT);
    const ucs2_char* texts[OPT_DELEG_ITEMS_MAX_COUNT];
    unsigned n = 0;
    std::uint8_t selected = 0;
    // The list ends at an item with neither text nor index; an item with an index but no text
    // still takes a row, which keeps row numbers and list positions the same.
    for (const BookmarkListItem* i = a->list; (i->text || i->index) && n < OPT_DELEG_ITEMS_MAX_COUNT; ++i, ++n) {
        texts[n] = i->text;
        // With indexes 4, 9 and 12 and current 9, row 1 is selected; without a match it stays row
        // 0.
        if (i->index == a->current) selected = static_cast<std::uint8_t>(n);
    }
    OpenAppList(a, TEXT_ID(title), texts, n, selected, flags, key);
}

// Remembers the text id of each row in a->choice, so Chosen decides by id and not by position: the
// entry for a new bookmark is row 0 in the short options list and row 5 in the full one. The local
// array holds six rows, the length of the longest list passed in.
void ShowChoices(BookmarksApp* a, const ucs2_char* title, std::initializer_list<std::uint16_t> ids) {
    const ucs2_char* texts[6];
    a->choices = 0;
    for (std::uint16_t id : ids) {
        a->choice[a->choices] = id;
        texts[a->choices++] = TEXT_ID(id);
    }
    OpenAppList(a, title, texts, a->choices, 0, 0, nullptr);
}

void Ask(BookmarksApp* a, const ucs2_char* question) {
    // The question block is a member because the dialog receives its address; each new question
    // overwrites it.
    std::memset(&a->question, 0, sizeof a->question);
    a->question.question = question;
    a->question.first = TEXT_ID(kYes);
    a->question.second = TEXT_ID(kNo);
    a->dialog = confq_delegApplication_create(0, a);
    if (!a->dialog) return Run(a, BMA_EXIT);
    ooc_send1(a->dialog, CONFQ_DELEG_QUESTION, ooc_ptr(&a->question));
}

// The editor works directly in `buffer`, which is why QueryWord finds the new text in a->url or
// a->title. `max` leaves out the terminator, so callers pass the buffer size less one.
void Edit(BookmarksApp* a, std::uint16_t prompt, ucs2_char* buffer, std::uint16_t max) {
    std::memset(&a->query, 0, sizeof a->query);
    a->query.prompt = TEXT_ID(prompt);
    a->query.second_label = TEXT_ID(2766);
    a->query.buffer = buffer;
    a->query.max_length = max;
    a->query.editor_kind = QUERY_EDITOR_TEXT;
    a->query.input_mode = QUERY_INPUT_TEXT;
    a->dialog = BookmarksApp_OpenEditor(a, &a->query);
    if (!a->dialog) Run(a, BMA_EXIT);
}

void Note(BookmarksApp* a, std::uint16_t text) { BookmarksApp_Note(a, text); }

// The title of the current entry (its URL when it has none), cut to 50.
ucs2_char* EntryName(BookmarksApp* a) {
    Bookmark* e = nullptr;
    // Null comes back when the entry cannot be read; otherwise the caller owns the text and has to
    // free it.
    if (BookmarkStore_ReadEntry(&e, a->current) != BOOKMARK_STORE_DONE) return nullptr;
    ucs2_char* text = nullptr;
    Bookmark_TakeDisplayText(&text, e, BOOKMARK_TITLE_MAX);
    return text;
}

// Reads the current entry into the buffers (and the copies to compare an
// edit with).
bool ReadCurrent(BookmarksApp* a) {
    if (!Buffers(a)) return false;
    ucs2_char* title = nullptr;
    ucs2_char* url = nullptr;
    std::uint16_t kind = 0;
    if (BookmarkStore_GetEntryFields(a->current, &title, &url, &kind) != BOOKMARK_STORE_DONE) return false;
    // The edit buffers get cut copies, while the store's own strings move into shownUrl and
    // shownTitle for the later comparison.
    CopyCut(a->url, url, BOOKMARKS_APP_URL_UNITS - 1);
    CopyCut(a->title, title, BOOKMARKS_APP_TITLE_UNITS - 1);
    a->kind = kind;
    // An earlier edit may have left copies here; they are freed before their pointers are
    // replaced.
    FreeText(a->shownUrl);
    FreeText(a->shownTitle);
    a->shownUrl = url;
    a->shownTitle = title;
    return true;
}

void StripLeadingSpaces(ucs2_char* s) {
    std::uint32_t skip = 0;
    while (s[skip] == ' ') ++skip;
    // The move includes the terminator: "  ab" skips 2 and moves 3 units. A text of spaces alone
    // becomes empty. Source and target overlap, so memcpy would not do.
    if (skip) std::memmove(s, s + skip, (Len(s + skip) + 1) * sizeof(ucs2_char));
}

// An accepted address: leading spaces gone, "http://" for an empty one;
// false when it is too long.
bool TakeAddress(BookmarksApp* a) {
    // Stripping comes first so that an address of spaces counts as empty and gets the scheme. The
    // length is checked before normalising, so a refused address stays in the buffer as typed,
    // apart from its leading spaces.
    StripLeadingSpaces(a->url);
    if (a->url[0] == 0) CopyCut(a->url, kHttp, BOOKMARKS_APP_URL_UNITS - 1);
    if (BookmarksApp_UrlLength(a->url) >= BOOKMARKS_APP_URL_LIMIT) return false;
    BrowserSett_NormalizeUrl(a->url, BOOKMARKS_APP_URL_UNITS - 1);
    return true;
}

// Save and QueryWord hold this count against BOOKMARKS_APP_LIMIT before they append.
std::uint16_t Stored() {
    std::uint16_t n = 0;
    BookmarkStore_CountExceptKind32(&n);
    return n;
}

// Stores the buffers as a new last entry and makes it the current one, so the next list opens with
// it selected. If the last index cannot be found, the entry still counts as saved and the
// selection stays as it was.
bool Append(BookmarksApp* a) {
    Bookmark* e = nullptr;
    if (Bookmark_NewWithKind(&e, a->url, a->title, a->kind) != BOOKMARK_STORE_DONE) return false;
    if (BookmarkStore_Append(e) != BOOKMARK_STORE_DONE) return false;
    std::uint16_t last = kNoIndex;
    if (BookmarkStore_FindLast(&last) == BOOKMARK_STORE_DONE) a->current = last;
    return true;
}

// The kind is a parameter of its own because Save passes a merged value, while the other callers
// pass a->kind.
bool Replace(BookmarksApp* a, std::uint16_t kind) {
    Bookmark* e = nullptr;
    if (Bookmark_NewWithKind(&e, a->url, a->title, kind) != BOOKMARK_STORE_DONE) return false;
    return BookmarkStore_Replace(a->current, e) == BOOKMARK_STORE_DONE;
}

void ToBrowser(std::uint16_t event) {
    if (void* b = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, RZ_BROWSER_APPLICATION_OBJECT)))
        ooc_send0(b, event);
}

void CloseBrowserMenu() {
    RZ_Browser_Application* browser = RZ_Browser_Application_Get();
    if (browser && browser->menu.cls) ooc_send0(&browser->menu, MENUIF_CLOSE);
}

// A browser text (browser heap) into a buffer of `units`, cut.
void FromBrowser(std::uint16_t event, ucs2_char* dst, std::uint32_t units) {
    // Emptied first, so the caller has a valid string on each early return.
    dst[0] = 0;
    void* b = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, RZ_BROWSER_APPLICATION_OBJECT));
    if (!b) return;
    auto* s = reinterpret_cast<RZ_Ucs2*>(ooc_send0(b, event));
    if (!s) return;
    CopyCut(dst, reinterpret_cast<const ucs2_char*>(s), units - 1);
    RZ_Mem_Free(s);
}

// The entry handed to the bookmark sender.
void Send(BookmarksApp* a, OocWord mode) {
    Bookmark* e = nullptr;
    BookmarkSender* s = nullptr;
    if (BookmarkStore_ReadEntry(&e, a->current) == BOOKMARK_STORE_DONE) s = BookmarkSender_Create(a);
    // Without a sender the entry still belongs to this function and is deleted here; otherwise it
    // goes along with the start event. The state then stays at the send state until SenderDone
    // arrives.
    if (!s) {
        Bookmark_Delete(e);
        return Run(a, BMA_LIST);
    }
    ooc_send(s, BOOKMARK_SEND_START, ooc_ptr(e), mode, 0);
}

// Asks the starter object to load the current entry's URL and names the application as the one to
// answer, which leads to UrlOpened. The URL is freed here only when nothing was sent.
void Open(BookmarksApp* a) {
    void* starter = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, START_URL_APP_OBJECT));
    ucs2_char* url = nullptr;
    ucs2_char* title = nullptr;
    std::uint16_t kind = 0;
    if (!starter || BookmarkStore_GetEntryFields(a->current, &title, &url, &kind) != BOOKMARK_STORE_DONE) {
        FreeText(url);
        FreeText(title);
        return Run(a, BMA_LIST);
    }
    FreeText(title);
    ooc_send(starter, START_URL_APP_LOAD_URL, ooc_ptr(a), ooc_ptr(url), a->window ? 0 : 1);
}

void Details(BookmarksApp* a) {
    if (!ReadCurrent(a)) return Run(a, BMA_LIST);
    FreeText(a->text);
    a->text = NewText(TEXT_VIEWER_BUFFER_UNITS);
    if (!a->text) return Run(a, BMA_EXIT);
    const ucs2_char* name = text_format(TEXT_ID(BMA_TXT_DETAILS_NAME), a->title);
    std::uint32_t n = Len(name);
    // Keeps back two units, for the line break and the terminator. With a buffer of 100 and a name
    // line of 20, the break sits at 20, the URL line starts at 21 and may take 78 units, and the
    // terminator fits at 99.
    CopyCut(a->text, name, TEXT_VIEWER_BUFFER_UNITS - 2);
    n = Len(a->text);
    a->text[n++] = '\n';
    a->text[n] = 0;
    const ucs2_char* url = text_format(TEXT_ID(BMA_TXT_DETAILS_URL), a->url);
    CopyCut(a->text + n, url, TEXT_VIEWER_BUFFER_UNITS - 1 - n);
    a->viewer = text_viewer_help_req{};
    a->viewer.prompt = TEXT_ID(BMA_TXT_DETAILS);
    a->viewer.soft_key_a = TEXT_ID(2765);
    a->viewer.soft_key_b = TEXT_ID(2766);
    a->viewer.text = a->text;
    a->viewer.flags = TV_FLAG_NO_315;
    a->dialog = text_viewer_delegApplication_create(0, a);
    if (!a->dialog) return Run(a, BMA_EXIT);
    ooc_send1(a->dialog, TEXT_VIEWER_HELP_REQ, ooc_ptr(&a->viewer));
}

// Builds the question in a->text, since the dialog is given a pointer and a local text would be
// gone. A name that cannot be read is shown as empty.
void AskDelete(BookmarksApp* a) {
    ucs2_char* name = EntryName(a);
    FreeText(a->text);
    a->text = NewText(BOOKMARKS_APP_URL_UNITS + 64);
    if (!a->text) {
        FreeText(name);
        return Run(a, BMA_EXIT);
    }
    CopyCut(a->text, text_format(TEXT_ID(BMA_TXT_DELETE_QUESTION), name ? name : kEmpty),
            BOOKMARKS_APP_URL_UNITS + 63);
    FreeText(name);
    Ask(a, a->text);
}

// The end of a run: the request answered, the buffers freed, the flag
// released.
void Done(BookmarksApp* a) {
    // An outcome other than saved is reported as cancelled here, while Exit has a third answer for
    // a run that ended without either. The state turns idle last, so a request made from inside
    // the answer is still refused by Begin.
    Answer(a, a->outcome == BMA_OUTCOME_SAVED ? BOOKMARKS_APP_ADD_SAVED : BOOKMARKS_APP_ADD_CANCELLED);
    FreeBuffers(a);
    Unlock(a);
    a->state = BMA_IDLE;
}

// Ends the whole application run: unlike Done, it also closes the browser's menu and forgets the
// current entry.
void Exit(BookmarksApp* a) {
    CloseBrowserMenu();
    if (a->outcome == BMA_OUTCOME_SAVED) Answer(a, BOOKMARKS_APP_ADD_SAVED);
    else if (a->outcome == BMA_OUTCOME_CANCELLED) Answer(a, BOOKMARKS_APP_ADD_CANCELLED);
    else Answer(a, BOOKMARKS_APP_ADD_ENDED);
    a->current = kNoIndex;
    FreeBuffers(a);
    Unlock(a);
    a->state = BMA_IDLE;
}

void Save(BookmarksApp* a) {
    if (a->current == kNoIndex) {
        if (Stored() >= BOOKMARKS_APP_LIMIT) return Run(a, BMA_FULL);
        if (!Append(a)) return Run(a, BMA_EXIT);
    } else {
        Bookmark* e = nullptr;
        // Keeps the kind bits the entry already has: stored kind 1 saved again as 2 becomes 3.
        std::uint16_t kind = a->kind;
        if (BookmarkStore_ReadEntry(&e, a->current) == BOOKMARK_STORE_DONE) kind |= e->kind;
        Bookmark_Delete(e);
        if (!Replace(a, kind)) return Run(a, BMA_EXIT);
    }
    // Set before the note opens, so a requester still hears "saved" when the user leaves the note
    // with the end key.
    a->outcome = BMA_OUTCOME_SAVED;
    Run(a, BMA_SAVED_NOTE);
}

// Some states open a dialog and wait for its answer, while others do their work and call Run again
// before returning. So a->state may already differ from the argument afterwards, and the handlers
// set outcome and returnState before they call it.
void Run(BookmarksApp* a, std::uint8_t state) {
    a->state = state;
    switch (state) {
        case BMA_LIST:
            // Details and the delete question are over by now, so their text can go.
            FreeText(a->text);
            return ShowBookmarks(a, BMA_TXT_LIST_TITLE, OPT_FLAG_SEND_CHOOSES, TEXT_ID(BMA_TXT_LIST_KEY));
        case BMA_OPTIONS:
            if (a->current == kNoIndex)
                return ShowChoices(a, nullptr, {BMA_TXT_NEW});
            return ShowChoices(a, nullptr,
                               {BMA_TXT_OPEN, BMA_TXT_DETAILS, BMA_TXT_EDIT, BMA_TXT_DELETE, BMA_TXT_SEND, BMA_TXT_NEW});
        case BMA_SAVE: return Save(a);
        case BMA_KIND: {
            const ucs2_char* texts[4];
            for (unsigned i = 0; i < 4; ++i) texts[i] = TEXT_ID(kKindTexts[i]);
            return OpenAppList(a, kKindTitle, texts, 4, 0, 0, nullptr);
        }
        case BMA_SAVED_NOTE: return Note(a, a->kind == BOOKMARK_KIND_BROWSER ? BMA_TXT_SAVED : BMA_TXT_SAVED_OTHER);
        case BMA_FULL: return Ask(a, TEXT_ID(BMA_TXT_FULL));
        case BMA_REPLACE_WHICH: return ShowBookmarks(a, BMA_TXT_REPLACE_WHICH, 0, nullptr);
        case BMA_REPLACE_QUESTION: return Ask(a, TEXT_ID(BMA_TXT_REPLACE_QUESTION));
        case BMA_REPLACED_NOTE: return Note(a, BMA_TXT_REPLACED);
        case BMA_OPEN: return Open(a);
        case BMA_DETAILS: return Details(a);
        case BMA_DELETE_QUESTION: return AskDelete(a);
        case BMA_DELETED_NOTE: return Note(a, BMA_TXT_DELETED);
        case BMA_EDIT_ADDRESS:
            // Needs the buffers in place. An empty address starts with the scheme already typed;
            // TakeAddress does the same if the user clears it.
            if (a->url[0] == 0) CopyCut(a->url, kHttp, BOOKMARKS_APP_URL_UNITS - 1);
            return Edit(a, BMA_TXT_ADDRESS, a->url, BOOKMARKS_APP_URL_UNITS - 1);
        case BMA_EDIT_NAME: return Edit(a, BMA_TXT_NAME, a->title, BOOKMARKS_APP_TITLE_UNITS - 1);
        case BMA_EDITED_NOTE: return Note(a, BMA_TXT_EDITED);
        case BMA_NEW_ADDRESS:
        // Shares the editor with BMA_NEW_ADDRESS, and the answers of both states are handled
        // alike.
        case BMA_NEW_ADDRESS_AGAIN:
            if (a->url[0] == 0) CopyCut(a->url, kHttp, BOOKMARKS_APP_URL_UNITS - 1);
            return Edit(a, BMA_TXT_NEW_ADDRESS, a->url, BOOKMARKS_APP_URL_UNITS - 1);
        case BMA_NEW_NAME: return Edit(a, BMA_TXT_NEW_NAME, a->title, BOOKMARKS_APP_TITLE_UNITS - 1);
        case BMA_SEND_MENU: return ShowChoices(a, TEXT_ID(BMA_TXT_SEND_TITLE), {BMA_TXT_SEND_OBJECT, BMA_TXT_SEND_TEXT});
        case BMA_SEND_OBJECT: return Send(a, BOOKMARK_SEND_MODE_OBJECT);
        case BMA_SEND_TEXT: return Send(a, BOOKMARK_SEND_MODE_TEXT);
        case BMA_DONE: return Done(a);
        case BMA_DONE_AFTER_BACK:
            // The browser gets the focus back before the run is closed; OpenReq makes this the
            // return state for a page saved from the browser.
            ToBrowser(RZ_BROWSER_EV_GAIN_FOCUS);
            return Done(a);
        case BMA_EXIT: return Exit(a);
        case BMA_TOO_LONG: return Note(a, BMA_TXT_TOO_LONG);
        // Falling back to idle lets a later request start, since Begin refuses any other state.
        default: Unexpected(__FILE__, __LINE__); a->state = BMA_IDLE;
    }
}

// A new run: the store's flag taken when it is free. The run gives back
// only a flag it took, never another user's.
bool Begin(BookmarksApp* a) {
    if (a->state != BMA_IDLE) return false;
    // A run goes on even when the flag is not free; a->locked then stays 0 and Unlock leaves the
    // flag alone.
    if (!a->locked && BookmarkStore_Lock()) a->locked = 1;
    a->outcome = BMA_OUTCOME_NONE;
    a->senderStopped = 0;
    a->window = 0;
    // Only a default: callers that want to return elsewhere set it after Begin.
    a->returnState = BMA_LIST;
    return true;
}

// ---- Received documents ----

void Receive(BookmarksApp* a, ContDispDispatchInd* ind) {
    BookmarkReceiveUI* ui = BookmarkReceiveUI_Create();
    BookmarkReceiver* r = ui ? BookmarkReceiver_Create() : nullptr;
    // Both objects are needed. With only the dialog made, it is finalised again, and the document
    // is freed here because no receiver took it over.
    if (!ui || !r) {
        if (ui) ooc_send0(ui, OOC_FINALIZE);
        ContDisp_FreeDispatchInd(ind);
        return;
    }
    // Document and dialog are noted before the start, so a ReceiverDone arriving during the send
    // clears them and is not overwritten afterwards.
    a->doc = ind;
    a->receiveUi = ui;
    ooc_send(r, BOOKMARK_RECEIVE_START, ooc_ptr(ind), ooc_ptr(ui), 0);
}

// Unpacks a document offer and answers it before anything is freed, as the answer needs its key.
// Named documents are refused. Of three accepted while the first is still in work, the first is
// received, the second waits in a->queued and the third is dropped.
void Offer(BookmarksApp* a, const std::uint8_t* payload) {
    ContDispDispatchInd* ind = ContDisp_UnpackDispatchInd(payload);
    if (!ind) return;
    if (ind->name) {
        ContDisp_DispatchResp(a, ind->key, CONT_DISP_UNSPECIFIED_FAILURE);
        ContDisp_FreeDispatchInd(ind);
        return;
    }
    ContDisp_DispatchResp(a, ind->key, CONT_DISP_SUCCESS);
    if (!a->doc) Receive(a, ind);
    else if (!a->queued) a->queued = ind;
    else ContDisp_FreeDispatchInd(ind);
}

// ---- Answers by state ----

OocWord Chosen(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    BookmarksApp* a = B(o);
    const auto index = static_cast<unsigned>(a1);
    switch (a->state) {
        case BMA_LIST:
        case BMA_REPLACE_WHICH: {
            // A row outside the list, as with an empty store, leads to options without an entry;
            // when picking one to replace it is ignored, since a target is required.
            if (a->list && index < a->listCount) a->current = a->list[index].index;
            else if (a->state == BMA_REPLACE_WHICH) return 0;
            else a->current = kNoIndex;
            // The low byte of the second argument tells which key chose the row: the send key on a
            // real entry opens it at once, anything else leads to the options.
            if (a->state == BMA_REPLACE_WHICH) Run(a, BMA_REPLACE_QUESTION);
            else Run(a, static_cast<std::uint8_t>(a2) == kGoToKey && a->current != kNoIndex ? BMA_OPEN : BMA_OPTIONS);
            return 0;
        }
        case BMA_OPTIONS: {
            if (index >= a->choices) return 0;
            switch (a->choice[index]) {
                case BMA_TXT_OPEN: Run(a, BMA_OPEN); break;
                case BMA_TXT_DETAILS: Run(a, BMA_DETAILS); break;
                case BMA_TXT_EDIT:
                    // Fills the buffers first, because BMA_EDIT_ADDRESS reads the URL straight
                    // away.
                    if (!ReadCurrent(a)) Run(a, BMA_LIST);
                    else a->returnState = BMA_LIST, Run(a, BMA_EDIT_ADDRESS);
                    break;
                case BMA_TXT_DELETE: Run(a, BMA_DELETE_QUESTION); break;
                case BMA_TXT_SEND: Run(a, BMA_SEND_MENU); break;
                case BMA_TXT_NEW:
                    a->current = kNoIndex;
                    a->kind = BOOKMARK_KIND_BROWSER;
                    if (!Buffers(a)) return Run(a, BMA_EXIT), 0;
                    // Buffers may have kept the texts of an earlier entry.
                    a->url[0] = 0;
                    a->title[0] = 0;
                    a->returnState = BMA_LIST;
                    Run(a, BMA_NEW_ADDRESS);
                    break;
            }
            return 0;
        }
        case BMA_KIND:
            if (index >= 4) return 0;
            a->kind = kKinds[index];
            Run(a, BMA_SAVE);
            return 0;
        case BMA_SEND_MENU:
            if (index >= a->choices) return 0;
            Run(a, a->choice[index] == BMA_TXT_SEND_OBJECT ? BMA_SEND_OBJECT : BMA_SEND_TEXT);
            return 0;
        default: Unexpected(__FILE__, __LINE__); return 0;
    }
}

// Goes one step up from the list just left. Leaving the kind or replace list ends the attempt and
// goes to returnState, which depends on how the run began.
OocWord ListBack(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    BookmarksApp* a = B(o);
    switch (a->state) {
        case BMA_LIST: Run(a, BMA_DONE_AFTER_BACK); break;
        case BMA_OPTIONS: Run(a, BMA_LIST); break;
        case BMA_KIND: FreeBuffers(a); Run(a, a->returnState); break;
        // The outcome is set first, because returnState can be BMA_DONE, which answers the
        // requester from it.
        case BMA_REPLACE_WHICH: a->outcome = BMA_OUTCOME_CANCELLED; Run(a, a->returnState); break;
        case BMA_SEND_MENU: Run(a, BMA_LIST); break;
        default: Unexpected(__FILE__, __LINE__);
    }
    return 0;
}

OocWord ListEnd(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    BookmarksApp* a = B(o);
    if (a->state != BMA_IDLE) Run(a, BMA_EXIT);
    return 0;
}

OocWord QueryWord(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    BookmarksApp* a = B(o);
    // Dropped before the switch: Run may open the next editor and store it in the same field, and
    // clearing it later would lose that one.
    a->dialog = nullptr;
    switch (a->state) {
        case BMA_EDIT_ADDRESS:
            Run(a, TakeAddress(a) ? BMA_EDIT_NAME : BMA_TOO_LONG);
            break;
        case BMA_EDIT_NAME:
            // An unchanged entry is not written back. The URL was already normalised when the
            // address was accepted, so a stored address that normalising alters counts as changed.
            if (Same(a->url, a->shownUrl) && Same(a->title, a->shownTitle)) {
                FreeBuffers(a);
                Run(a, BMA_LIST);
            } else if (Replace(a, a->kind)) {
                Run(a, BMA_EDITED_NOTE);
            } else {
                Run(a, BMA_EXIT);
            }
            break;
        case BMA_NEW_ADDRESS:
        case BMA_NEW_ADDRESS_AGAIN:
            Run(a, TakeAddress(a) ? BMA_NEW_NAME : BMA_TOO_LONG);
            break;
        case BMA_NEW_NAME:
            // Chosen before the limit check, because the full-store question and the replace list
            // also leave through returnState.
            a->returnState = a->request ? BMA_DONE : BMA_LIST;
            if (Stored() >= BOOKMARKS_APP_LIMIT) return Run(a, BMA_FULL), 0;
            if (!Append(a)) return Run(a, BMA_EXIT), 0;
            a->outcome = BMA_OUTCOME_SAVED;
            Run(a, BMA_SAVED_NOTE);
            break;
        default: Unexpected(__FILE__, __LINE__);
    }
    return 0;
}

// An answer other than back ends the run. Back goes to the previous step: the name editor returns
// to the address with its text kept, and the address editor leaves for the options, or cancels the
// request when there is one.
OocWord QueryNoWord(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    BookmarksApp* a = B(o);
    a->dialog = nullptr;
    if (a1 != kQueryBack) {
        if (a->state != BMA_IDLE) Run(a, BMA_EXIT);
        return 0;
    }
    switch (a->state) {
        case BMA_EDIT_ADDRESS: FreeBuffers(a); Run(a, BMA_OPTIONS); break;
        case BMA_EDIT_NAME: Run(a, BMA_EDIT_ADDRESS); break;
        case BMA_NEW_ADDRESS:
        case BMA_NEW_ADDRESS_AGAIN:
            if (a->request) {
                a->outcome = BMA_OUTCOME_CANCELLED;
                Run(a, BMA_DONE);
            } else {
                FreeBuffers(a);
                Run(a, BMA_OPTIONS);
            }
            break;
        case BMA_NEW_NAME: Run(a, a->request ? BMA_NEW_ADDRESS : BMA_NEW_ADDRESS_AGAIN); break;
        default: Unexpected(__FILE__, __LINE__);
    }
    return 0;
}

OocWord Confirmed(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    BookmarksApp* a = B(o);
    // The question does not count as closed by its answer, so it is terminated here, and before
    // Run, which may put the next question into the same field.
    CloseQuestion(a);
    if (a1 != kQuestionYes && a1 != kQuestionNo) {
        if (a->state != BMA_IDLE) Run(a, BMA_EXIT);
        return 0;
    }
    const bool yes = a1 == kQuestionYes;
    switch (a->state) {
        case BMA_FULL:
            if (yes) return Run(a, BMA_REPLACE_WHICH), 0;
            a->outcome = BMA_OUTCOME_CANCELLED;
            Run(a, a->returnState);
            break;
        case BMA_REPLACE_QUESTION:
            if (!yes) return Run(a, BMA_REPLACE_WHICH), 0;
            // The new URL and title have stayed in the buffers since the store was found full, as
            // showing the list frees only the list. They now overwrite the chosen entry, and
            // a->kind replaces its kind without merging.
            if (!Replace(a, a->kind)) return Run(a, BMA_EXIT), 0;
            a->outcome = BMA_OUTCOME_SAVED;
            Run(a, BMA_REPLACED_NOTE);
            break;
        case BMA_DELETE_QUESTION:
            if (!yes) return Run(a, BMA_OPTIONS), 0;
            // a->current still names the removed entry while the note shows; Notified picks a new
            // one before the list opens.
            BookmarkStore_Remove(a->current);
            Run(a, BMA_DELETED_NOTE);
            break;
        default: Unexpected(__FILE__, __LINE__);
    }
    return 0;
}

OocWord ViewerClosed(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    BookmarksApp* a = B(o);
    a->dialog = nullptr;
    if (a->state != BMA_DETAILS) return Unexpected(__FILE__, __LINE__), 0;
    // Frees the text the viewer was showing, which is why it waits until the viewer has closed.
    // The options need no buffers.
    FreeBuffers(a);
    Run(a, a1 == kViewerExit || a1 == kViewerNone ? BMA_EXIT : BMA_OPTIONS);
    return 0;
}

// A note closed: the end key ends the application.
OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    BookmarksApp* a = B(o);
    // Only the low half of the word carries the notice; notices other than the closing go to the
    // base class.
    if ((a1 & 0xFFFF) != kNoteClosed) return ooc_send_super(&BookmarksApp_Class, o, id, a1, a2, a3);
    const bool endKey = a2 == kNoteEndKey;
    switch (a->state) {
        case BMA_SAVED_NOTE:
        case BMA_EDITED_NOTE:
            if (endKey) return Run(a, BMA_EXIT), 0;
            // After an edit the buffers are done with. A saved entry keeps them here, and they are
            // freed when the run ends.
            if (a->state == BMA_EDITED_NOTE) FreeBuffers(a);
            Run(a, a->state == BMA_EDITED_NOTE ? BMA_LIST : a->returnState);
            break;
        case BMA_REPLACED_NOTE:
            if (endKey) return Run(a, BMA_EXIT), 0;
            Run(a, a->request ? BMA_DONE : a->returnState);
            break;
        case BMA_DELETED_NOTE: {
            if (endKey) return Run(a, BMA_EXIT), 0;
            // Keeps the "no entry" value unless the store supplies a first index.
            std::uint16_t first = kNoIndex;
            BookmarkStore_GetFirst(&first);
            a->current = first;
            Run(a, BMA_LIST);
            break;
        }
        case BMA_TOO_LONG:
            if (endKey) return Run(a, BMA_EXIT), 0;
            // A requester's address goes back to the editor for another try; a run without a
            // request returns to where it started.
            Run(a, a->request ? BMA_NEW_ADDRESS_AGAIN : a->returnState);
            break;
        default: break;
    }
    return 0;
}

// ---- Requests of other applications ----

OocWord OpenReq(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    BookmarksApp* a = B(o);
    if (!Begin(a)) return 0;
    // Value 1 saves the browser's page at once and 2 asks for its kind first; anything else just
    // shows the list.
    if (a1 != 1 && a1 != 2) return Run(a, BMA_LIST), 0;
    a->current = kNoIndex;
    a->kind = BOOKMARK_KIND_BROWSER;
    if (!Buffers(a)) return Run(a, BMA_EXIT), 0;
    FromBrowser(RZ_BROWSER_EV_GET_URL, a->url, BOOKMARKS_APP_URL_UNITS);
    FromBrowser(RZ_BROWSER_EV_GET_TITLE, a->title, BOOKMARKS_APP_TITLE_UNITS);
    StripLeadingSpaces(a->url);
    // Has to follow Begin, which resets it to the list.
    a->returnState = BMA_DONE_AFTER_BACK;
    if (BookmarksApp_UrlLength(a->url) >= BOOKMARKS_APP_URL_LIMIT) return Run(a, BMA_TOO_LONG), 0;
    Run(a, a1 == 1 ? BMA_SAVE : BMA_KIND);
    return 0;
}

OocWord AddUrlReq(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    BookmarksApp* a = B(o);
    const auto* req = reinterpret_cast<const BookmarksAppAddUrl*>(a1);
    // Checked before Begin, so an empty request neither starts a run nor takes the store's flag.
    if (!req || !req->url || !req->url[0]) return 0;
    if (!Begin(a)) return 0;
    a->request = 1;
    a->requester = reinterpret_cast<void*>(a2);
    a->window = static_cast<std::uint8_t>(req->window);
    a->current = kNoIndex;
    a->kind = BOOKMARK_KIND_BROWSER;
    if (!Buffers(a)) return Run(a, BMA_EXIT), 0;
    a->title[0] = 0;
    a->returnState = BMA_DONE;
    if (Len(req->url) >= BOOKMARKS_APP_URL_LIMIT) {
        // The overlong address is discarded, so after the note the editor starts again with only
        // the scheme.
        a->url[0] = 0;
        return Run(a, BMA_TOO_LONG), 0;
    }
    CopyCut(a->url, req->url, BOOKMARKS_APP_URL_UNITS - 1);
    Run(a, BMA_NEW_ADDRESS);
    return 0;
}

OocWord UrlOpened(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    BookmarksApp* a = B(o);
    // An answer that comes after the run has moved on is ignored.
    if (a->state != BMA_OPEN) return 0;
    Run(a, static_cast<std::uint8_t>(a1) == 1 ? BMA_DONE : BMA_LIST);
    return 0;
}

// Ignores results outside the two send states. A sent text returns to the send menu, so the other
// way of sending can follow, while a finished or failed object returns to the list.
OocWord SenderDone(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    BookmarksApp* a = B(o);
    if (a->state != BMA_SEND_OBJECT && a->state != BMA_SEND_TEXT) return 0;
    switch (a1) {
        case BOOKMARK_SEND_RESULT_DONE:
        case BOOKMARK_SEND_RESULT_FAILED: Run(a, a->senderStopped ? BMA_EXIT : BMA_LIST); break;
        case BOOKMARK_SEND_RESULT_TEXT_SENT: Run(a, BMA_SEND_MENU); break;
        case BOOKMARK_SEND_RESULT_STOPPED: a->senderStopped = 1; Run(a, BMA_EXIT); break;
        default: Run(a, BMA_EXIT); break;
    }
    return 0;
}

OocWord ReceiverDone(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    BookmarksApp* a = B(o);
    // The dialog is finalised unless it has ended itself already.
    if (a->receiveUi && BookmarkReceiveUI_Instance() == a->receiveUi) ooc_send0(a->receiveUi, OOC_FINALIZE);
    a->receiveUi = nullptr;
    a->doc = nullptr;  // the receiver's, freed by it
    // A received bookmark is shown only if it was not discarded and no run is active; the second
    // argument is then its store index, and the list opens with it selected.
    if (a1 == BOOKMARK_RECEIVE_FINISHED && a3 != BOOKMARK_RECEIVE_REPORT_DISCARDED && a->state == BMA_IDLE &&
        Begin(a)) {
        a->current = static_cast<std::uint16_t>(a2);
        Run(a, BMA_LIST);
    }
    if (ContDispDispatchInd* next = a->queued) {
        // Emptied before the next document starts, so Offer can fill the waiting place again.
        a->queued = nullptr;
        Receive(a, next);
    }
    return 0;
}

// ---- Framework events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    BookmarksApp* a = B(o);
    // The memset would wipe the class pointer that the object system needs, so it is saved and put
    // back before the base class constructs its part.
    const OocClass* cls = a->base.base.cls;
    std::memset(static_cast<void*>(a), 0, sizeof *a);
    a->base.base.cls = cls;
    a->base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_send_super(&BookmarksApp_Class, o, id, a1, a2, a3);
    a->current = kNoIndex;
    a->kind = BOOKMARK_KIND_BROWSER;
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    return ooc_ptr(o);
}

// The start: with user setting 20 read as 0 the menu shows item 19.
OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // Starts as non-zero, so a value that was not read cannot pass for a 0.
    std::uint8_t value = 0xFF;
    if (user_setting_get(BOOKMARKS_APP_USER_SETTING, 0, &value) == 0 && value == 0) {
        // {transaction, 0x05, 16-bit item id (big-endian), flag 1}
        if (std::uint8_t* m = CM_KMFMes_Alloc(5)) {
            m[0] = 0;
            m[1] = kMenuShowItem;
            // High byte first: item 19 is 0x0013 and goes out as 0x00, 0x13.
            m[2] = static_cast<std::uint8_t>(BOOKMARKS_APP_MENU_ITEM >> 8);
            m[3] = static_cast<std::uint8_t>(BOOKMARKS_APP_MENU_ITEM);
            m[4] = 1;
            CM_ComMgr_SendToResource(MENU_SERVER_RESOURCE, o, m);
        }
    }
    return ooc_send_super(&BookmarksApp_Class, o, id, a1, a2, a3);
}

OocWord Lifecycle(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&BookmarksApp_Class, o, id, a1, a2, a3);
    // Subscribes once the base class has handled the event; from then on documents of this type
    // arrive in MessageIn as dispatch indications.
    ContDisp_SubscribeReq(1, o, BOOKMARKS_APP_CONTENT_TYPE, nullptr, 0);
    return r;
}

// Stops in two steps: state 2 is acknowledged at once and state 0 only when the unsubscribe
// response reaches MessageIn. The stopping mark precedes the request so that the response is
// recognised, and if the request fails the final acknowledgement is sent here.
OocWord Deactivate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    BookmarksApp* a = B(o);
    CM_ComMgr_StateAck(o, 2);
    a->stopping = 1;
    if (!ContDisp_UnsubscribeReq(1, o, BOOKMARKS_APP_CONTENT_TYPE)) {
        a->stopping = 0;
        CM_ComMgr_StateAck(o, 0);
    }
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    BookmarksApp* a = B(o);
    auto* p = reinterpret_cast<std::uint8_t*>(a2);
    switch (static_cast<std::uint16_t>(a3)) {
        case CONTDISP_UNSUBSCRIBE_RESP:
            if (a->stopping) {
                a->stopping = 0;
                CM_ComMgr_StateAck(o, 0);
            }
            break;
        case CONTDISP_SUBSCRIBE_RESP:
        case CONTDISP_DISPATCH_RESP:
        case CONTDISP_DISPATCH_IND_ACK: break;
        case CONTDISP_DISPATCH_IND: Offer(a, p); break;
        default: return ooc_send_super(&BookmarksApp_Class, o, id, a1, a2, a3);
    }
    // Messages handled above are freed here, after Offer has unpacked what it needs. Those passed
    // to the base class returned earlier and are left to it.
    if (p) CM_KMFMes_Free(p);
    return 0;
}

// The zero entry closes the table and is left out of the count in BookmarksApp_Class; new events
// go above it.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {CL_LIFECYCLE, Lifecycle},
    {CL_DEACTIVATE, Deactivate},
    {CL_MESSAGE_IN, MessageIn},
    {BOOKMARKS_APP_OPEN, OpenReq},
    {BOOKMARKS_APP_ADD_URL, AddUrlReq},
    {OPT_DELEG_CHOSEN, Chosen},
    {OPT_DELEG_BACK, ListBack},
    {OPT_DELEG_KEY, ListEnd},
    {QUERY_DELEG_WORD, QueryWord},
    {QUERY_DELEG_NO_WORD, QueryNoWord},
    {CONFQ_DELEG_ANSWER, Confirmed},
    {TEXT_VIEWER_RESP, ViewerClosed},
    {PANELAPP_NOTIFIED, Notified},
    {BOOKMARKS_APP_RECEIVER_DONE, ReceiverDone},
    {BOOKMARKS_APP_SENDER_DONE, SenderDone},
    {START_URL_APP_DONE, UrlOpened},
    {0, nullptr},
};

}  // namespace

const OocClass BookmarksApp_Class = {&BookmarksApp_Class, &PanelApp_Class, kEvents,
                                     static_cast<std::uint16_t>(std::size(kEvents) - 1), sizeof(BookmarksApp),
                                     "BookmarksApp"};

void bookmarks_app_create(std::uint16_t object) {
    // Returns only while the object is still registered; if the registry no longer knows it, the
    // same storage is set up afresh.
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    // A new phone: no list of an earlier one is alive.
    for (ListRelay& r : g_relays) r = ListRelay{};
    g_app.base.base.cls = &BookmarksApp_Class;
    ooc_new(&BookmarksApp_Class, &g_app, object, 0);
    g_created = true;
}

BookmarksApp* BookmarksApp_Instance() { return g_created ? &g_app : nullptr; }

// ---- Helpers ----

std::uint32_t BookmarksApp_UrlLength(const ucs2_char* url) {
    static const ucs2_char kScheme[] = {':', '/', '/', 0};
    const std::uint32_t n = url ? ucs2_strlen(url) : 0;
    return url && ucs2_strstr(url, kScheme) ? n : n + 7;
}

// Answers go to the owner as the query events. Only the address of `params` is passed on, and the
// application keeps its own block as a member for this.
void* BookmarksApp_OpenEditor(void* owner, QueryParams* params) {
    void* q = query_delegApplication_create(0, owner);
    if (q) ooc_send1(q, QUERY_DELEG_START, ooc_ptr(params));
    return q;
}

void* BookmarksApp_OpenQuestion(void* owner, std::uint16_t question) {
    // One static block serves all callers, so a second question rewrites the one before it.
    static ConfqDelegQuestion q;
    std::memset(&q, 0, sizeof q);
    q.question = TEXT_ID(question);
    q.first = TEXT_ID(kYes);
    q.second = TEXT_ID(kNo);
    void* d = confq_delegApplication_create(0, owner);
    if (d) ooc_send1(d, CONFQ_DELEG_QUESTION, ooc_ptr(&q));
    return d;
}

// Gives other objects a list through the relays: the answer reaches `owner` as an ordinary list
// event, and an unanswered earlier list of the same owner is withdrawn. Null means no relay or no
// dialog.
void* BookmarksApp_OpenList(void* owner, const ucs2_char* title, const ucs2_char* const* items, unsigned count) {
    ListRelay* r = OpenRelay(owner);
    if (!r) return nullptr;
    if (count > OPT_DELEG_ITEMS_MAX_COUNT) count = OPT_DELEG_ITEMS_MAX_COUNT;
    for (unsigned i = 0; i < count; ++i) {
        r->request.items[i] = items[i];
        r->request.icons[i] = 1;
    }
    r->request.title = title;
    r->request.count = static_cast<std::uint8_t>(count);
    return StartList(r);
}

void BookmarksApp_CloseList(void* owner) {
    for (ListRelay& r : g_relays)
        if (r.open && r.owner == owner && r.dialog) {
            // Cleared before the withdrawal, so that an answer it may cause does not reach the
            // owner.
            r.open = false;
            ooc_send0(r.dialog, OPT_DELEG_WITHDRAW);
        }
}

// Finds only a list still waiting for its answer; an answered one that has not yet gone is not
// returned.
void* BookmarksApp_ListOf(const void* owner) {
    for (ListRelay& r : g_relays)
        if (r.open && r.owner == owner) return r.dialog;
    return nullptr;
}

void BookmarksApp_Note(void* owner, std::uint16_t text) {
    NoteParams* block = nullptr;
    for (NoteParams& p : g_noteParams)
        if (p.text == text || p.text == 0) {
            block = &p;
            break;
        }
    if (!block) {
        // More texts than blocks (never with the texts in use): the oldest
        // made is written anew.
        block = &g_noteParams[g_noteNext];
        g_noteNext = (g_noteNext + 1) % kNoteTexts;
    }
    block->text = text;
    block->params[0] = 3;
    block->params[1] = attr_long(kAttrText);
    block->params[2] = ooc_ptr(TEXT_ID(text));
    block->params[3] = 0;
    // The panel definition and the text's block go to the owner's note service; for the
    // application the closing comes back through Notified.
    ooc_send(owner, PANELAPP_NOTE_1, ooc_ptr(&kNote), ooc_ptr(block->params), 0);
}
