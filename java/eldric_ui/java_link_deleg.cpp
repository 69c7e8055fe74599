// LinkDelegApplication: a state number and one run function. Every event
// that changes the state runs the machine, which shows what the state asks
// for (a list, a query, a note, a text viewer) or acts (Go to, the bookmarks
// application, the end). The lists are options-list dialogs that report once
// and are forgotten then; the texts and records they show are this
// instance's until it ends.
#include "java_link_deleg.h"

#include <cstring>

#include "confq_deleg.h"
#include "bookmark_send.h"
#include "bookmark_store.h"
#include "bookmarks_app.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_frame.h"
#include "opt_app.h"
#include "os_mem.h"
#include "query_deleg.h"
#include "sett_dialogs.h"
#include "start_url_app.h"
#include "text.h"
#include "text_viewer_deleg.h"
#include "ui_types.h"
#include "zn.h"

namespace {

constexpr std::uint16_t kNoIndex = 0xFFFF;
constexpr std::uint16_t kPlaceholderIndex = 255;
constexpr std::uint32_t kUrlUnits = 256;    // 255 characters and the 0
constexpr std::uint32_t kUrlMax = 255;
constexpr std::uint32_t kTitleUnits = 51;   // 50 characters and the 0
constexpr std::uint32_t kTitleMax = 50;
constexpr std::uint32_t kTextUnits = 400;   // questions and details
constexpr std::uint8_t kUrlMode = 6, kTitleMode = 2;
constexpr OocWord kNoteClosed = 0x41, kNoteEndKey = 1;
constexpr std::uint16_t kAttrText = 0x3004;
constexpr std::uint8_t kKeySelect = OPT_DELEG_SOFTKEY_A, kKeySend = OPT_DELEG_SEND_KEY;

// The list flags: every list reports once and sends no "gone"; the link
// lists take the send key; the category, link, replacement and copy lists
// add the help flags.
constexpr std::uint32_t kFlagsPlain = OPT_FLAG_NO_GONE;
constexpr std::uint32_t kFlagsLinks = OPT_FLAG_NO_GONE | OPT_FLAG_SEND_CHOOSES | 0x4008;

const PANEL_DEFINITION kNote = {nullptr, nullptr, 0x180};
const ucs2_char kHttp[] = {'h', 't', 't', 'p', ':', '/', '/', 0};
const ucs2_char kScheme[] = {':', '/', '/', 0};
const ucs2_char kEmpty[] = {0};

// The categories: mask, number, the text of the row in the category list
// and the title of the category's list.
struct Category {
    std::uint8_t mask;
    std::uint8_t number;
    std::uint16_t row;
    std::uint16_t title;
};
constexpr Category kCategories[] = {
    {LINK_DELEG_MASK_TONES, 0, 0x0331, 0x053E},
    {LINK_DELEG_MASK_GRAPHICS, 1, 0x0330, 0x053D},
    {LINK_DELEG_MASK_APPLICATIONS, 2, 0x026A, 0x053C},
    {LINK_DELEG_MASK_GAMES, 3, 0x02FA, 0x053B},
    {LINK_DELEG_MASK_BOOKMARKS, 4, LINK_DELEG_TXT_BOOKMARKS, LINK_DELEG_TXT_BOOKMARKS},
};

// The options menu: mask of the options kind mask, text, action; Add last.
enum Action : std::uint8_t { ACT_GOTO = 0, ACT_DETAILS, ACT_EDIT, ACT_DELETE, ACT_SEND, ACT_ADD };
struct MenuRow {
    std::uint8_t mask;
    std::uint16_t text;
    Action action;
    bool storeOnly;  // only for entries of the bookmark store
};
constexpr MenuRow kMenu[] = {
    {LINK_DELEG_OPT_GOTO, LINK_DELEG_TXT_GOTO, ACT_GOTO, false},
    {LINK_DELEG_OPT_DETAILS, LINK_DELEG_TXT_DETAILS, ACT_DETAILS, false},
    {LINK_DELEG_OPT_EDIT, LINK_DELEG_TXT_EDIT, ACT_EDIT, true},
    {LINK_DELEG_OPT_DELETE, LINK_DELEG_TXT_DELETE, ACT_DELETE, true},
    {LINK_DELEG_OPT_SEND, LINK_DELEG_TXT_SEND, ACT_SEND, false},
};
constexpr std::uint8_t kMenuRowsMask = 0x1F;

// States.
enum : std::uint32_t {
    ST_NONE = 0, ST_CATEGORIES = 1, ST_LINKS = 2, ST_GOTO = 4, ST_BOOKMARKS_APP = 5, ST_END = 8, ST_MENU = 9,
    ST_ADDED_NOTE = 11, ST_FULL_QUESTION = 12, ST_REPLACE_LIST = 13, ST_REPLACE_QUESTION = 14,
    ST_REPLACED_NOTE = 15, ST_DETAILS = 16, ST_DELETE_QUESTION = 17, ST_DELETED_NOTE = 18, ST_EDIT_URL = 19,
    ST_EDIT_TITLE = 20, ST_SAVED_NOTE = 21, ST_NEW_URL = 22, ST_NEW_TITLE = 23, ST_NEW_URL_HTTP = 24,
    ST_SEND_LIST = 25, ST_SEND_OBJECT = 26, ST_SEND_TEXT = 27, ST_TOO_LONG_NOTE = 28, ST_COPY_LIST = 29,
    ST_COPY_QUESTION = 30, ST_EMPTY_NOTE = 31,
};

struct LinkDeleg {
    DialogFrame frame;  // the PanelApp part and the owner (the frame's caller)
    LinkDeleg* parent;
    LinkDeleg* child;                      // the instance showing a chosen category
    void* list;                            // the open options list
    LinkDelegStartParameter start;         // kept while the category list is shown
    LinkDelegStartParameter* childStart;   // of a child instance (owned)
    void* sender;
    void* query;                           // the open query or confirmation query
    void* viewer;
    ucs2_char* text;                       // question or details text (owned)
    const ucs2_char* lastText;             // 0x031D
    const ucs2_char* title;
    JavaLinkEntry* current;                // the current list (owned)
    JavaLinkEntry* others;                 // the list of entries of states 13 and 29 (owned)
    JavaLinkEntry* given;                  // the list of a 0x74D1 start (owned copy)
    std::uint8_t menuActions[6];
    OptListDelegStart* listParams;
    QueryParams* queryParams;
    ConfqDelegStart* confq;
    text_viewer_help_req* viewerParams;
    ucs2_char* editTitle;
    ucs2_char* editUrl;
    std::uint16_t index;
    std::uint16_t kind;
    std::uint16_t mask;
    std::uint8_t category;
    std::uint32_t state;
    std::uint32_t saved;
    std::uint32_t returnState;
    std::uint8_t fromStore;
    std::uint8_t senderFlag;
    std::uint8_t count;
    std::uint8_t othersCount;
    std::uint8_t givenCount;
    std::uint8_t highlighted;
    std::uint8_t optHighlighted;
    std::uint8_t menuCount;
    std::uint8_t startFlag;
    std::uint8_t optMask;
    std::uint8_t exitValue;
    std::uint8_t multi;
    std::uint8_t variant;
    std::uint8_t storeLocked;  // a 0x74D2 start took the bookmark store's busy flag
    std::uint8_t ending;
    std::uint8_t urlPending;   // a Go to waits for the start-URL application
    std::uint8_t confqOpen;    // the open query is a confirmation query
    std::uint16_t replaceIndex;
};

int g_alive = 0;
// The live instances (tests look for a child by its parent).
constexpr int kRegistry = 16;
void* g_live[kRegistry];
void Enlist(void* o, bool in) {
    for (void*& slot : g_live) {
        if (in ? slot == nullptr : slot == o) {
            slot = in ? o : nullptr;
            return;
        }
    }
}
LinkDelegSenderCreate g_senderCreate = nullptr;

LinkDeleg* L(void* o) { return static_cast<LinkDeleg*>(o); }
void Run(LinkDeleg* d);
void Go(LinkDeleg* d, std::uint32_t state) {
    d->state = state;
    Run(d);
}

// ---- Texts ----

std::uint32_t Len(const ucs2_char* s) { return s ? ucs2_strlen(s) : 0; }

ucs2_char* NewText(std::uint32_t units) {
    auto* p = static_cast<ucs2_char*>(os_block_alloc(units * sizeof(ucs2_char)));
    if (p) std::memset(p, 0, units * sizeof(ucs2_char));
    return p;
}

void FreeText(ucs2_char*& p) {
    if (p) os_block_dealloc(p);
    p = nullptr;
}

template <typename T>
T* NewBlock() {
    auto* p = static_cast<T*>(os_block_alloc(sizeof(T)));
    if (p) std::memset(static_cast<void*>(p), 0, sizeof(T));
    return p;
}

template <typename T>
void FreeBlock(T*& p) {
    if (p) os_block_dealloc(p);
    p = nullptr;
}

// dst (units) = src cut to units - 1.
void CopyCut(ucs2_char* dst, const ucs2_char* src, std::uint32_t units) {
    std::uint32_t n = 0;
    for (; src && src[n] && n + 1 < units; ++n) dst[n] = src[n];
    dst[n] = 0;
}

ucs2_char* Copy(const ucs2_char* s) {
    const std::uint32_t n = Len(s);
    ucs2_char* p = NewText(n + 1);
    if (p && n) std::memcpy(p, s, n * sizeof(ucs2_char));
    return p;
}

bool Contains(const ucs2_char* s, const ucs2_char* part) {
    const std::uint32_t n = Len(s), m = Len(part);
    for (std::uint32_t i = 0; i + m <= n; ++i)
        if (std::memcmp(s + i, part, m * sizeof(ucs2_char)) == 0) return true;
    return false;
}

bool Same(const ucs2_char* a, const ucs2_char* b) {
    const std::uint32_t n = Len(a);
    return n == Len(b) && (n == 0 || std::memcmp(a, b, n * sizeof(ucs2_char)) == 0);
}

void StripLeadingSpaces(ucs2_char* s) {
    std::uint32_t skip = 0;
    while (s[skip] == ' ' || s[skip] == '\t' || s[skip] == '\n' || s[skip] == '\r') ++skip;
    if (skip) std::memmove(s, s + skip, (Len(s + skip) + 1) * sizeof(ucs2_char));
}

// The URL's length once normalised: with "://" as it is, else with
// "http://" in front.
std::uint32_t UrlLength(const ucs2_char* url) { return Len(url) + (Contains(url, kScheme) ? 0 : 7); }

// ---- Lists of link entries ----

void FreeEntries(JavaLinkEntry*& list, std::uint8_t& count) {
    if (list) {
        for (JavaLinkEntry* e = list; e->text || e->url; ++e) {
            if (!e->owned) continue;
            if (e->text) os_block_dealloc(e->text);
            if (e->url) os_block_dealloc(e->url);
        }
        os_block_dealloc(list);
    }
    list = nullptr;
    count = 0;
}

// A new zeroed array of `n` entries and the ending entry.
JavaLinkEntry* NewEntries(std::uint32_t n) {
    auto* p = static_cast<JavaLinkEntry*>(os_block_alloc((n + 1) * sizeof(JavaLinkEntry)));
    if (p) std::memset(static_cast<void*>(p), 0, (n + 1) * sizeof(JavaLinkEntry));
    return p;
}

std::uint16_t* TextRef(std::uint16_t id) { return const_cast<std::uint16_t*>(TEXT_ID(id)); }

// Builds a list: `links` (taken: their texts move into the list), then the
// bookmark-store entries that BookmarkStore_BuildList selects, then the
// last entry (start flag 0) or, for an empty list, the placeholder (start
// flag 1). The count is that of the real entries.
JavaLinkEntry* BuildList(LinkDeleg* d, JavaLinkEntry* links, std::uint16_t linkCount, std::uint16_t storeMask,
                         std::uint8_t include, std::uint8_t* count) {
    BookmarkListItem* items = nullptr;
    std::uint8_t stored = 0;
    if (BookmarkStore_BuildList(storeMask, include, &items, &stored) != BOOKMARK_STORE_DONE) stored = 0;
    // At most what a list shows, the last entry included.
    const std::uint32_t cap = OPT_DELEG_ITEMS_MAX_COUNT - (d->startFlag == 0 ? 1u : 0u);
    std::uint32_t total = linkCount + stored;
    if (total > cap) total = cap;
    JavaLinkEntry* list = NewEntries(total + 1);
    std::uint32_t n = 0;
    if (list) {
        for (std::uint16_t i = 0; i < linkCount && n < total; ++i) {
            list[n] = links[i];
            links[i].text = links[i].url = nullptr;
            list[n].from_store = 1;
            list[n].owned = 1;
            ++n;
        }
        for (std::uint8_t i = 0; i < stored && n < total; ++i) {
            JavaLinkEntry& e = list[n];
            e.text = Copy(items[i].text);
            if (!e.text) break;
            e.url = nullptr;
            e.index = items[i].index;
            e.kind = items[i].kind;
            e.from_store = 0;
            e.owned = 1;
            ++n;
        }
        if (d->startFlag == 0) {
            list[n] = JavaLinkEntry{TextRef(LINK_DELEG_TXT_BOOKMARKS_ENTRY), nullptr, kNoIndex, 0, 0, 0};
        } else if (n == 0) {
            list[n] = JavaLinkEntry{TextRef(LINK_DELEG_TXT_EMPTY), nullptr, kPlaceholderIndex, 0, 0, 0};
        }
    }
    // Links not taken (no memory) are freed with their array.
    if (links) {
        for (std::uint16_t i = 0; i < linkCount; ++i) {
            if (links[i].text) os_block_dealloc(links[i].text);
            if (links[i].url) os_block_dealloc(links[i].url);
        }
        os_block_dealloc(links);
    }
    if (items) BookmarkStore_FreeList(items);
    *count = list ? static_cast<std::uint8_t>(n) : 0;
    return list;
}

std::uint8_t ListLength(const JavaLinkEntry* list) {
    std::uint8_t n = 0;
    while (list && (list[n].text || list[n].url) && n < OPT_DELEG_ITEMS_MAX_COUNT) ++n;
    return n;
}

// ---- Dialogs ----

OptListDelegStart* Params(LinkDeleg* d, const ucs2_char* title, std::uint16_t first, std::uint32_t flags,
                          std::uint8_t selected) {
    if (!d->listParams) d->listParams = NewBlock<OptListDelegStart>();
    OptListDelegStart* p = d->listParams;
    if (!p) return nullptr;
    std::memset(static_cast<void*>(p), 0, sizeof *p);
    for (OocWord& icon : p->icons) icon = 1;
    p->title = title;
    p->texts[0] = TEXT_ID(first);
    p->texts[1] = TEXT_ID(LINK_DELEG_TXT_SOFT_BACK);
    p->flags = flags;
    p->selected = selected;
    return p;
}

void Show(LinkDeleg* d, OptListDelegStart* p) {
    if (!p || p->count == 0) return Go(d, ST_END);
    d->list = opt_delegApplication_create(0, d);
    if (!d->list) {
        d->exitValue = LINK_DELEG_EXIT_END;
        return Go(d, ST_END);
    }
    ooc_send1(d->list, OPT_DELEG_START, ooc_ptr(p));
}

void ShowEntries(LinkDeleg* d, const JavaLinkEntry* list, const ucs2_char* title, std::uint16_t first,
                 std::uint32_t flags, std::uint8_t selected) {
    OptListDelegStart* p = Params(d, title, first, flags, selected);
    if (!p) return Go(d, ST_END);
    const std::uint8_t n = ListLength(list);
    for (std::uint8_t i = 0; i < n; ++i) p->items[i] = list[i].text;
    p->count = n;
    if (p->selected >= n) p->selected = 0;
    Show(d, p);
}

void CloseList(LinkDeleg* d) {
    void* list = d->list;
    d->list = nullptr;
    if (list) ooc_send0(list, OPT_DELEG_WITHDRAW);
}

// The note's content outlives the instance (the note service may read it
// after the end): one static record, a note at a time.
AttrWord g_note[4];

void Note(LinkDeleg* d, std::uint16_t text) {
    g_note[0] = 3;
    g_note[1] = attr_long(kAttrText);
    g_note[2] = ooc_ptr(TEXT_ID(text));
    g_note[3] = 0;
    ooc_send(d, PANELAPP_NOTE_1, ooc_ptr(&kNote), ooc_ptr(g_note), 0);
}

void Ask(LinkDeleg* d, const ucs2_char* question) {
    if (!d->confq) d->confq = NewBlock<ConfqDelegStart>();
    void* q = d->confq ? confq_delegApplication_create(0, d) : nullptr;
    if (!q) {
        d->exitValue = LINK_DELEG_EXIT_END;
        return Go(d, ST_END);
    }
    *d->confq = ConfqDelegStart{};
    d->confq->message = question;
    d->confq->first = TEXT_ID(LINK_DELEG_TXT_SOFT_OK);
    d->confq->second = TEXT_ID(LINK_DELEG_TXT_SOFT_BACK);
    d->confq->flag = 1;
    d->query = q;
    d->confqOpen = 1;
    ooc_send1(q, CONFQ_DELEG_START, ooc_ptr(d->confq));
}

void Edit(LinkDeleg* d, std::uint16_t title, std::uint16_t first, ucs2_char* buffer, std::uint16_t max,
          std::uint8_t mode) {
    if (!d->queryParams) d->queryParams = NewBlock<QueryParams>();
    void* q = d->queryParams && buffer ? query_delegApplication_create(0, d) : nullptr;
    if (!q) {
        d->exitValue = LINK_DELEG_EXIT_END;
        return Go(d, ST_END);
    }
    QueryParams* p = d->queryParams;
    *p = QueryParams{};
    p->prompt = TEXT_ID(title);
    p->header = first ? TEXT_ID(first) : nullptr;
    p->second_label = TEXT_ID(LINK_DELEG_TXT_SOFT_OK);
    p->buffer = buffer;
    p->max_length = max;
    p->editor_kind = mode;
    p->input_mode = QUERY_INPUT_TEXT;
    d->query = q;
    d->confqOpen = 0;
    ooc_send1(q, QUERY_DELEG_START, ooc_ptr(p));
}

// ---- The kept entry ----

void ForgetEntry(LinkDeleg* d) {
    FreeText(d->editUrl);
    FreeText(d->editTitle);
    d->index = kNoIndex;
}

// The URL and title buffers for editing, holding copies of the given texts.
bool EditBuffers(LinkDeleg* d, const ucs2_char* url, const ucs2_char* title) {
    ucs2_char* u = NewText(kUrlUnits);
    ucs2_char* t = NewText(kTitleUnits);
    if (!u || !t) {
        FreeText(u);
        FreeText(t);
        return false;
    }
    CopyCut(u, url, kUrlUnits);
    CopyCut(t, title, kTitleUnits);
    FreeText(d->editUrl);
    FreeText(d->editTitle);
    d->editUrl = u;
    d->editTitle = t;
    return true;
}

// The chosen entry's data: a link's copies, or the bookmark-store entry.
bool TakeEntry(LinkDeleg* d, const JavaLinkEntry& e) {
    d->fromStore = e.from_store;
    if (e.from_store) {
        d->index = kNoIndex;
        d->kind = e.kind;
        return EditBuffers(d, e.url, e.text);
    }
    Bookmark* b = nullptr;
    if (BookmarkStore_ReadEntry(&b, e.index) != BOOKMARK_STORE_DONE || !b) return false;
    const bool ok = EditBuffers(d, b->url, b->title);
    d->kind = b->kind;
    d->index = e.index;
    Bookmark_Delete(b);
    return ok;
}

const Category* CategoryOfMask(std::uint16_t mask) {
    for (const Category& c : kCategories)
        if (c.mask == mask) return &c;
    return nullptr;
}

// ---- The run function ----

void ShowCategories(LinkDeleg* d) {
    OptListDelegStart* p = Params(d, d->title, LINK_DELEG_TXT_SOFT_SELECT, kFlagsLinks, d->highlighted);
    if (!p) return Go(d, ST_END);
    std::uint8_t n = 0;
    for (const Category& c : kCategories)
        if ((c.mask & d->mask) == c.mask) p->items[n++] = TEXT_ID(c.row);
    p->count = n;
    if (p->selected >= n) p->selected = 0;
    Show(d, p);
}

void ShowLinks(LinkDeleg* d) {
    if (!d->current) {
        std::uint8_t n = 0;
        if (d->given) {
            // A given list: copies of its entries.
            JavaLinkEntry* links = NewEntries(d->givenCount);
            std::uint16_t m = 0;
            for (std::uint8_t i = 0; links && i < d->givenCount; ++i, ++m) {
                links[m] = d->given[i];
                links[m].text = Copy(d->given[i].text);
                links[m].url = d->given[i].url ? Copy(d->given[i].url) : nullptr;
            }
            d->current = BuildList(d, links, m, d->mask, 1, &n);
        } else {
            JavaLinkEntry* links = nullptr;
            std::uint16_t m = 0;
            if (d->mask != LINK_DELEG_MASK_BOOKMARKS) {
                if (java_link_store_read_category(d->category, &m, &links) != 0) {
                    links = nullptr;
                    m = 0;
                    java_link_store_builtin_list(d->category, &m, &links);
                }
            }
            d->current = BuildList(d, links, m, d->mask, 1, &n);
        }
        d->count = n;
        if (!d->current) return Go(d, ST_END);
    }
    const std::uint16_t first =
        d->count && (d->optMask & kMenuRowsMask) ? LINK_DELEG_TXT_SOFT_OPTIONS : LINK_DELEG_TXT_SOFT_SELECT;
    if (d->index != kNoIndex)
        for (std::uint8_t i = 0; i < d->count; ++i)
            if (!d->current[i].from_store && d->current[i].index == d->index) d->highlighted = i;
    ShowEntries(d, d->current, d->title, first, kFlagsLinks, d->highlighted);
}

void ShowMenu(LinkDeleg* d) {
    OptListDelegStart* p = Params(d, d->title, LINK_DELEG_TXT_SOFT_SELECT, kFlagsPlain, d->optHighlighted);
    if (!p) return Go(d, ST_END);
    std::uint8_t n = 0;
    if (d->count) {
        for (const MenuRow& r : kMenu) {
            if (!(d->optMask & r.mask) || (r.storeOnly && d->fromStore)) continue;
            p->items[n] = TEXT_ID(r.text);
            d->menuActions[n++] = r.action;
        }
    }
    p->items[n] = TEXT_ID(d->mask == LINK_DELEG_MASK_BOOKMARKS ? LINK_DELEG_TXT_ADD_BOOKMARK : LINK_DELEG_TXT_ADD);
    d->menuActions[n++] = ACT_ADD;
    p->count = d->menuCount = n;
    if (p->selected >= n) p->selected = 0;
    Show(d, p);
}

void ShowSendList(LinkDeleg* d) {
    OptListDelegStart* p = Params(d, TEXT_ID(LINK_DELEG_TXT_SEND_LIST), LINK_DELEG_TXT_SOFT_SELECT, kFlagsPlain, 0);
    if (!p) return Go(d, ST_END);
    p->items[0] = TEXT_ID(LINK_DELEG_TXT_SEND_OBJECT);
    p->items[1] = TEXT_ID(LINK_DELEG_TXT_SEND_TEXT);
    p->count = 2;
    Show(d, p);
}

// The list of entries: for a replacement every entry not of kind 32; for a
// copy the entries in no category of the mask and not of kind 32.
void ShowOthers(LinkDeleg* d, bool copy) {
    if (!d->others) {
        const std::uint8_t keep = d->startFlag;
        if (!copy) d->startFlag = 1;  // no last entry in the replacement list
        d->others = BuildList(d, nullptr, 0, copy ? static_cast<std::uint16_t>(d->mask | BOOKMARK_KIND_OTHER_USER)
                                                  : BOOKMARK_KIND_OTHER_USER,
                              0, &d->othersCount);
        d->startFlag = keep;
        if (!d->others) return Go(d, ST_END);
    }
    ShowEntries(d, d->others, TEXT_ID(copy ? LINK_DELEG_TXT_BOOKMARKS : LINK_DELEG_TXT_REPLACE_LIST),
                LINK_DELEG_TXT_SOFT_SELECT, kFlagsLinks, 0);
}

void Details(LinkDeleg* d) {
    FreeText(d->text);
    d->text = NewText(kTextUnits);
    if (!d->viewerParams) d->viewerParams = NewBlock<text_viewer_help_req>();
    void* v = d->text && d->viewerParams ? text_viewer_delegApplication_create(0, d) : nullptr;
    if (!v) {
        d->exitValue = LINK_DELEG_EXIT_END;
        return Go(d, ST_END);
    }
    const ucs2_char* title = d->editTitle ? d->editTitle : kEmpty;
    const ucs2_char* url = d->editUrl ? d->editUrl : kEmpty;
    CopyCut(d->text, text_format(TEXT_ID(LINK_DELEG_TXT_DETAILS_NAME), title), kTextUnits - 2);
    std::uint32_t n = Len(d->text);
    d->text[n++] = '\n';
    d->text[n] = 0;
    CopyCut(d->text + n, text_format(TEXT_ID(LINK_DELEG_TXT_DETAILS_URL), url), kTextUnits - n);
    *d->viewerParams = text_viewer_help_req{};
    d->viewerParams->prompt = d->title;
    d->viewerParams->soft_key_a = TEXT_ID(LINK_DELEG_TXT_SOFT_BACK);
    d->viewerParams->text = d->text;
    d->viewerParams->flags = TV_FLAG_NO_315;
    d->viewer = v;
    ooc_send1(v, TEXT_VIEWER_HELP_REQ, ooc_ptr(d->viewerParams));
}

void AskDelete(LinkDeleg* d) {
    FreeText(d->text);
    d->text = NewText(kTextUnits);
    if (!d->text) return Go(d, ST_END);
    ucs2_char name[kTitleUnits];
    CopyCut(name, Len(d->editTitle) ? d->editTitle : d->editUrl, kTitleUnits);
    CopyCut(d->text, text_format(TEXT_ID(LINK_DELEG_TXT_DELETE_QUESTION), name), kTextUnits);
    Ask(d, d->text);
}

void GoTo(LinkDeleg* d) {
    void* starter = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, START_URL_APP_OBJECT));
    if (starter && CL_IsProxy(starter)) {
        ooc_send0(starter, CL_RELEASE);
        starter = nullptr;
    }
    ucs2_char* url = starter ? Copy(d->editUrl) : nullptr;
    ForgetEntry(d);
    if (!url) {
        d->exitValue = LINK_DELEG_EXIT_END;
        return Go(d, ST_END);
    }
    d->urlPending = 1;
    ooc_send(starter, START_URL_APP_LOAD_URL, ooc_ptr(d), ooc_ptr(url), 1);
}

void OpenBookmarks(LinkDeleg* d) {
    if (void* app = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, BOOKMARKS_APP_OBJECT))) {
        if (CL_IsProxy(app)) ooc_send0(app, CL_RELEASE);
        else ooc_send0(app, BOOKMARKS_APP_OPEN);
    }
    d->exitValue = LINK_DELEG_EXIT_DONE;
    Go(d, ST_END);
}

void StartSender(LinkDeleg* d, OocWord mode) {
    Bookmark* e = nullptr;
    void* s = g_senderCreate ? g_senderCreate(d) : nullptr;
    if (s && Bookmark_New(&e, d->editUrl, d->editTitle) != BOOKMARK_STORE_DONE) e = nullptr;
    if (!s || !e) {
        // Nothing goes out: as a failed send.
        if (s) ooc_send0(s, OOC_FINALIZE);
        Bookmark_Delete(e);
        return Go(d, ST_LINKS);
    }
    d->sender = s;
    ooc_send(s, BOOKMARK_SEND_START, ooc_ptr(e), mode, 0);
}

void UrlQuery(LinkDeleg* d) {
    const bool bookmarks = d->mask == LINK_DELEG_MASK_BOOKMARKS;
    if (!d->editUrl && !EditBuffers(d, nullptr, nullptr)) return Go(d, ST_END);
    if (d->state == ST_EDIT_URL)
        return Edit(d, LINK_DELEG_TXT_EDIT_URL, 0, d->editUrl, static_cast<std::uint16_t>(kUrlMax), kUrlMode);
    if (d->editUrl[0] == 0 && (bookmarks || d->state == ST_NEW_URL_HTTP)) CopyCut(d->editUrl, kHttp, kUrlUnits);
    Edit(d, LINK_DELEG_TXT_NEW_URL, bookmarks ? 0 : LINK_DELEG_TXT_SOFT_EDIT, d->editUrl,
         static_cast<std::uint16_t>(kUrlMax), kUrlMode);
}

void TitleQuery(LinkDeleg* d) {
    if (!d->editTitle && !EditBuffers(d, d->editUrl, nullptr)) return Go(d, ST_END);
    Edit(d, d->state == ST_EDIT_TITLE ? LINK_DELEG_TXT_EDIT_TITLE : LINK_DELEG_TXT_NEW_TITLE, LINK_DELEG_TXT_SOFT_OK,
         d->editTitle, static_cast<std::uint16_t>(kTitleMax), kTitleMode);
}

void Run(LinkDeleg* d) {
    if (d->ending) return;
    switch (d->state) {
        case ST_CATEGORIES: return ShowCategories(d);
        case ST_LINKS: return ShowLinks(d);
        case ST_GOTO: return GoTo(d);
        case ST_BOOKMARKS_APP: return OpenBookmarks(d);
        case ST_END:
            d->ending = 1;
            return DialogFrame_End(&d->frame);
        case ST_MENU: return ShowMenu(d);
        case ST_ADDED_NOTE: return Note(d, LINK_DELEG_TXT_ADDED);
        case ST_FULL_QUESTION: return Ask(d, TEXT_ID(LINK_DELEG_TXT_STORE_FULL));
        case ST_REPLACE_LIST: return ShowOthers(d, false);
        case ST_REPLACE_QUESTION: return Ask(d, TEXT_ID(LINK_DELEG_TXT_REPLACE_QUESTION));
        case ST_REPLACED_NOTE: return Note(d, LINK_DELEG_TXT_REPLACED);
        case ST_DETAILS: return Details(d);
        case ST_DELETE_QUESTION: return AskDelete(d);
        case ST_DELETED_NOTE: return Note(d, LINK_DELEG_TXT_DELETED);
        case ST_EDIT_URL:
        case ST_NEW_URL:
        case ST_NEW_URL_HTTP: return UrlQuery(d);
        case ST_EDIT_TITLE:
        case ST_NEW_TITLE: return TitleQuery(d);
        case ST_SAVED_NOTE: return Note(d, LINK_DELEG_TXT_SAVED);
        case ST_SEND_LIST: return ShowSendList(d);
        case ST_SEND_OBJECT: return StartSender(d, BOOKMARK_SEND_MODE_OBJECT);
        case ST_SEND_TEXT: return StartSender(d, BOOKMARK_SEND_MODE_TEXT);
        case ST_TOO_LONG_NOTE: return Note(d, LINK_DELEG_TXT_URL_TOO_LONG);
        case ST_COPY_LIST: return ShowOthers(d, true);
        case ST_COPY_QUESTION: return Ask(d, TEXT_ID(LINK_DELEG_TXT_COPY_QUESTION));
        case ST_EMPTY_NOTE: return Note(d, LINK_DELEG_TXT_EMPTY);
        default: return;  // 3, 6, 7, 10 and 0: nothing
    }
}

void End(LinkDeleg* d, std::uint8_t exitValue) {
    d->exitValue = exitValue;
    Go(d, ST_END);
}

// ---- Starts ----

void Begin(LinkDeleg* d, const LinkDelegStartParameter& s) {
    d->start = s;
    d->title = s.title;
    d->mask = s.category_mask;
    d->startFlag = s.start_flag;
    d->optMask = s.options_mask;
    d->state = ST_NONE;
    d->highlighted = 0;
    if (const Category* c = CategoryOfMask(d->mask)) {
        d->title = TEXT_ID(c->title);
        d->category = c->number;
    } else {
        std::uint8_t rows = 0;
        for (const Category& c : kCategories)
            if ((c.mask & d->mask) == c.mask) ++rows;
        if (rows > 1) {
            d->startFlag = 1;
            d->multi = 1;
            return Go(d, ST_CATEGORIES);
        }
    }
    if (!d->title) d->title = TEXT_ID(LINK_DELEG_TXT_BOOKMARKS);
    d->highlighted = 0;
    Go(d, ST_LINKS);
}

OocWord StartEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    LinkDeleg* d = L(o);
    const auto* s = ooc_as<const LinkDelegStartParameter>(a1);
    if (!s || d->state != ST_NONE) return 0;
    Begin(d, *s);
    return 1;
}

OocWord StartList(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    LinkDeleg* d = L(o);
    const auto* s = ooc_as<const LinkDelegListStart>(a1);
    if (!s || d->state != ST_NONE) return 0;
    d->startFlag = s->start_flag;
    d->title = s->title ? s->title : TEXT_ID(LINK_DELEG_TXT_BOOKMARKS);
    std::uint8_t n = s->entries ? s->count : 0;
    if (n > OPT_DELEG_ITEMS_MAX_COUNT - 1) n = OPT_DELEG_ITEMS_MAX_COUNT - 1;
    d->given = NewEntries(n);
    if (!d->given) return End(d, LINK_DELEG_EXIT_END), 1;
    for (std::uint8_t i = 0; i < n; ++i) {
        d->given[i] = s->entries[i];
        d->given[i].text = Copy(s->entries[i].text);
        d->given[i].url = s->entries[i].url ? Copy(s->entries[i].url) : nullptr;
        d->given[i].from_store = 1;
        d->given[i].owned = 1;
    }
    d->givenCount = n;
    d->mask = 0;
    Go(d, ST_LINKS);
    return 1;
}

OocWord StartEdit(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    LinkDeleg* d = L(o);
    const auto* s = ooc_as<const LinkDelegEditStart>(a1);
    if (!s || d->state != ST_NONE) return 0;
    d->title = s->title ? s->title : TEXT_ID(LINK_DELEG_TXT_BOOKMARKS);
    d->optMask = s->options_mask;
    d->startFlag = s->start_flag;
    d->mask = s->category_mask;
    if (const Category* c = CategoryOfMask(d->mask)) d->category = c->number;
    d->index = s->index;
    d->variant = s->variant;
    d->kind = d->mask;
    if (d->index != kNoIndex) {
        Bookmark* b = nullptr;
        if (BookmarkStore_ReadEntry(&b, d->index) == BOOKMARK_STORE_DONE && b) d->kind = b->kind;
        Bookmark_Delete(b);
    }
    d->returnState = ST_END;
    if (s->first_state != ST_LINKS) {
        if (!EditBuffers(d, s->url, s->entry_title)) return End(d, LINK_DELEG_EXIT_END), 1;
        d->saved = ST_END;
    }
    // The store is this instance's while it edits; released at its end.
    d->storeLocked = BookmarkStore_Lock() ? 1 : 0;
    Go(d, s->first_state);
    return 1;
}

// ---- The open list's answers ----

void ChooseCategory(LinkDeleg* d, OocWord index) {
    const Category* row = nullptr;
    OocWord at = 0;
    for (const Category& c : kCategories) {
        if ((c.mask & d->mask) != c.mask) continue;
        if (at++ == index) row = &c;
    }
    d->highlighted = static_cast<std::uint8_t>(index);
    if (!row) return Run(d);
    FreeBlock(d->childStart);
    d->childStart = NewBlock<LinkDelegStartParameter>();
    LinkDeleg* child = d->childStart ? static_cast<LinkDeleg*>(LinkDelegApplication_Create(d)) : nullptr;
    if (!child) {
        FreeBlock(d->childStart);
        return Run(d);
    }
    child->parent = d;
    d->child = child;
    *d->childStart = LinkDelegStartParameter{TEXT_ID(row->title), row->mask, 1, d->optMask, 0};
    ooc_send1(child, LINK_DELEG_START, ooc_ptr(d->childStart));
}

void ChooseLink(LinkDeleg* d, std::uint8_t i, std::uint8_t key) {
    std::uint32_t next = ST_LINKS;
    const bool entries = d->count > 0;
    const bool last = i == d->count;
    if (key == kKeySelect) {
        if (!entries && d->startFlag == 1) next = ST_MENU;
        else if (last && d->startFlag == 0) next = ST_BOOKMARKS_APP;
        else if (entries) next = (d->optMask & kMenuRowsMask) ? ST_MENU : ST_GOTO;
    } else if (key == kKeySend) {
        if (last && (!entries || d->startFlag == 0)) next = ST_BOOKMARKS_APP;
        else if (entries) next = ST_GOTO;
    }
    d->highlighted = i;
    if ((next == ST_GOTO || next == ST_MENU) && entries && i < d->count) {
        if (!TakeEntry(d, d->current[i])) next = ST_LINKS;
    } else if (next == ST_GOTO) {
        next = ST_LINKS;
    }
    if (next == ST_GOTO || next == ST_BOOKMARKS_APP) d->exitValue = LINK_DELEG_EXIT_DONE;
    if (next == ST_MENU) d->optHighlighted = 0;
    // The list is built again when it is shown next; its count stays.
    const std::uint8_t count = d->count;
    FreeEntries(d->current, d->count);
    d->count = count;
    Go(d, next);
}

void Delete(LinkDeleg* d) {
    if (d->kind & ~d->mask) {
        // The entry leaves this category only.
        Bookmark* b = nullptr;
        if (d->index != kNoIndex && BookmarkStore_ReadEntry(&b, d->index) == BOOKMARK_STORE_DONE && b) {
            b->kind = static_cast<std::uint16_t>(b->kind & ~d->mask);
            BookmarkStore_Replace(d->index, b);
        } else {
            Bookmark_Delete(b);
        }
        ForgetEntry(d);
        return Go(d, ST_LINKS);
    }
    Go(d, ST_DELETE_QUESTION);
}

void ChooseMenu(LinkDeleg* d, std::uint8_t i, std::uint8_t key) {
    if (key != kKeySelect) return Run(d);
    d->optHighlighted = i;
    if (!d->count || i >= d->menuCount) {
        if (!d->count) {
            ForgetEntry(d);
            if (!EditBuffers(d, nullptr, nullptr)) return End(d, LINK_DELEG_EXIT_END);
            d->kind = d->mask;
            return Go(d, ST_NEW_URL);
        }
        return Run(d);
    }
    switch (d->menuActions[i]) {
        case ACT_GOTO: d->exitValue = LINK_DELEG_EXIT_DONE; return Go(d, ST_GOTO);
        case ACT_DETAILS: return Go(d, ST_DETAILS);
        case ACT_EDIT: return Go(d, ST_EDIT_URL);
        case ACT_DELETE: return Delete(d);
        case ACT_SEND: return Go(d, ST_SEND_LIST);
        case ACT_ADD:
        default:
            ForgetEntry(d);
            if (!EditBuffers(d, nullptr, nullptr)) return End(d, LINK_DELEG_EXIT_END);
            d->kind = d->mask;
            return Go(d, ST_NEW_URL);
    }
}

OocWord ListChosen(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    LinkDeleg* d = L(o);
    if (d->ending) return 0;
    d->list = nullptr;
    const auto i = static_cast<std::uint8_t>(a1);
    const auto key = static_cast<std::uint8_t>(a2);
    switch (d->state) {
        case ST_CATEGORIES:
            if (key == kKeySelect) return ChooseCategory(d, a1), 0;
            return Run(d), 0;
        case ST_LINKS: return ChooseLink(d, i, key), 0;
        case ST_MENU: return ChooseMenu(d, i, key), 0;
        case ST_SEND_LIST:
            if (key != kKeySelect) return Run(d), 0;
            return Go(d, i == 0 ? ST_SEND_OBJECT : ST_SEND_TEXT), 0;
        case ST_REPLACE_LIST:
        case ST_COPY_LIST:
            if (key != kKeySelect || i >= d->othersCount) return Run(d), 0;
            d->replaceIndex = d->others[i].index;
            return Go(d, d->state == ST_REPLACE_LIST ? ST_REPLACE_QUESTION : ST_COPY_QUESTION), 0;
        default: return 0;
    }
}

OocWord ListBack(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    LinkDeleg* d = L(o);
    if (d->ending) return 0;
    d->list = nullptr;
    switch (d->state) {
        case ST_CATEGORIES:
        case ST_LINKS: End(d, LINK_DELEG_EXIT_BACK); break;
        case ST_MENU: Go(d, ST_LINKS); break;
        case ST_REPLACE_LIST:
            FreeEntries(d->others, d->othersCount);
            d->exitValue = LINK_DELEG_EXIT_BACK;
            Go(d, d->saved);
            break;
        case ST_COPY_LIST:
            FreeEntries(d->others, d->othersCount);
            Go(d, d->saved);
            break;
        case ST_SEND_LIST: Go(d, ST_MENU); break;
        default: break;
    }
    return 0;
}

OocWord ListEnd(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    LinkDeleg* d = L(o);
    if (d->ending) return 0;
    d->list = nullptr;
    switch (d->state) {
        case ST_CATEGORIES:
        case ST_LINKS:
        case ST_MENU:
        case ST_REPLACE_LIST:
        case ST_SEND_LIST:
        case ST_COPY_LIST: End(d, LINK_DELEG_EXIT_END); break;
        default: break;
    }
    return 0;
}

// ---- Queries ----

void UrlAccepted(LinkDeleg* d) {
    StripLeadingSpaces(d->editUrl);
    const bool bookmarks = d->mask == LINK_DELEG_MASK_BOOKMARKS;
    if (d->editUrl[0] == 0) {
        if (d->state == ST_EDIT_URL || bookmarks) {
            CopyCut(d->editUrl, kHttp, kUrlUnits);
        } else {
            // No address: an existing bookmark copied into the category.
            FreeEntries(d->others, d->othersCount);
            d->saved = d->state;
            const std::uint8_t keep = d->startFlag;
            d->others = BuildList(d, nullptr, 0, static_cast<std::uint16_t>(d->mask | BOOKMARK_KIND_OTHER_USER), 0,
                                  &d->othersCount);
            d->startFlag = keep;
            if (d->others && d->othersCount == 0) {
                FreeEntries(d->others, d->othersCount);
                return Go(d, ST_EMPTY_NOTE);
            }
            return Go(d, ST_COPY_LIST);
        }
    }
    if (UrlLength(d->editUrl) > kUrlMax) {
        d->saved = d->state;
        return Go(d, ST_TOO_LONG_NOTE);
    }
    BrowserSett_NormalizeUrl(d->editUrl, static_cast<std::uint16_t>(kUrlMax));
    Go(d, d->state == ST_EDIT_URL ? ST_EDIT_TITLE : ST_NEW_TITLE);
}

void SaveEdit(LinkDeleg* d) {
    Bookmark* b = nullptr;
    if (d->index == kNoIndex || BookmarkStore_ReadEntry(&b, d->index) != BOOKMARK_STORE_DONE || !b) {
        Bookmark_Delete(b);
        return Go(d, ST_LINKS);
    }
    const bool unchanged = Same(b->url, d->editUrl) && Same(b->title, d->editTitle);
    const std::uint16_t kind = b->kind;
    Bookmark_Delete(b);
    if (unchanged) return Go(d, ST_LINKS);
    Bookmark* e = nullptr;
    if (Bookmark_NewWithKind(&e, d->editUrl, d->editTitle, kind) != BOOKMARK_STORE_DONE ||
        BookmarkStore_Replace(d->index, e) != BOOKMARK_STORE_DONE)
        return Go(d, ST_LINKS);
    Go(d, ST_SAVED_NOTE);
}

void SaveNew(LinkDeleg* d) {
    std::uint16_t stored = 0;
    BookmarkStore_CountExceptKind32(&stored);
    if (stored > 29) {
        d->saved = ST_NEW_TITLE;
        return Go(d, ST_FULL_QUESTION);
    }
    Bookmark* e = nullptr;
    if (Bookmark_NewWithKind(&e, d->editUrl, d->editTitle, d->mask) != BOOKMARK_STORE_DONE ||
        BookmarkStore_Append(e) != BOOKMARK_STORE_DONE)
        return Go(d, ST_LINKS);
    std::uint16_t last = kNoIndex;
    if (BookmarkStore_FindLast(&last) == BOOKMARK_STORE_DONE) d->index = last;
    d->saved = d->returnState ? d->returnState : ST_LINKS;
    Go(d, ST_ADDED_NOTE);
}

OocWord QueryAccepted(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    LinkDeleg* d = L(o);
    d->query = nullptr;
    if (d->ending) return 0;
    switch (d->state) {
        case ST_EDIT_URL:
        case ST_NEW_URL:
        case ST_NEW_URL_HTTP: UrlAccepted(d); break;
        case ST_EDIT_TITLE: SaveEdit(d); break;
        case ST_NEW_TITLE: SaveNew(d); break;
        default: break;
    }
    return 0;
}

OocWord QueryLeft(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    LinkDeleg* d = L(o);
    d->query = nullptr;
    if (d->ending) return 0;
    if (a1 == 2) return End(d, LINK_DELEG_EXIT_END), 0;
    switch (d->state) {
        case ST_EDIT_URL: Go(d, ST_MENU); break;
        case ST_EDIT_TITLE: Go(d, ST_EDIT_URL); break;
        case ST_NEW_URL:
        case ST_NEW_URL_HTTP:
            if (d->returnState) {
                d->exitValue = LINK_DELEG_EXIT_BACK;
                Go(d, d->returnState);
            } else {
                Go(d, ST_MENU);
            }
            break;
        case ST_NEW_TITLE: Go(d, d->variant == 1 ? ST_NEW_URL : ST_NEW_URL_HTTP); break;
        default: break;
    }
    return 0;
}

OocWord Answered(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    LinkDeleg* d = L(o);
    void* q = d->query;
    d->query = nullptr;
    // The confirmation query is closed from inside its answer.
    if (q) ooc_send0(q, DLG_TERMINATE);
    if (d->ending) return 0;
    const bool yes = a1 == CONFQ_ANSWER_YES;
    const bool no = a1 == CONFQ_ANSWER_NO;
    if (!yes && !no) return End(d, LINK_DELEG_EXIT_END), 0;
    switch (d->state) {
        case ST_FULL_QUESTION:
            if (yes) return Go(d, ST_REPLACE_LIST), 0;
            d->exitValue = LINK_DELEG_EXIT_BACK;
            return Go(d, d->saved), 0;
        case ST_REPLACE_QUESTION: {
            if (no) return Go(d, ST_REPLACE_LIST), 0;
            Bookmark* e = nullptr;
            if (Bookmark_NewWithKind(&e, d->editUrl, d->editTitle, d->mask) == BOOKMARK_STORE_DONE &&
                BookmarkStore_Replace(d->replaceIndex, e) == BOOKMARK_STORE_DONE)
                d->index = d->replaceIndex;
            FreeEntries(d->others, d->othersCount);
            return Go(d, ST_REPLACED_NOTE), 0;
        }
        case ST_DELETE_QUESTION:
            if (no) return Go(d, ST_MENU), 0;
            BookmarkStore_Remove(d->index);
            ForgetEntry(d);
            return Go(d, ST_DELETED_NOTE), 0;
        case ST_COPY_QUESTION: {
            if (no) return Go(d, ST_COPY_LIST), 0;
            Bookmark* b = nullptr;
            if (BookmarkStore_ReadEntry(&b, d->replaceIndex) == BOOKMARK_STORE_DONE && b) {
                b->kind = static_cast<std::uint16_t>(b->kind | d->mask);
                BookmarkStore_Replace(d->replaceIndex, b);
            } else {
                Bookmark_Delete(b);
            }
            FreeEntries(d->others, d->othersCount);
            return Go(d, ST_LINKS), 0;
        }
        default: return 0;
    }
}

OocWord ViewerAnswered(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    LinkDeleg* d = L(o);
    d->viewer = nullptr;
    FreeBlock(d->viewerParams);
    FreeText(d->text);
    if (d->ending || d->state != ST_DETAILS) return 0;
    switch (static_cast<std::uint16_t>(a1)) {
        case 2: End(d, LINK_DELEG_EXIT_END); break;
        case 3: Go(d, ST_END); break;
        default: Go(d, ST_MENU); break;
    }
    return 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    LinkDeleg* d = L(o);
    if ((a1 & 0xFFFF) != kNoteClosed || d->ending) return DialogFrame_PanelNotified(o, id, a1, a2, a3);
    switch (d->state) {
        case ST_ADDED_NOTE:
        case ST_REPLACED_NOTE:
        case ST_DELETED_NOTE:
        case ST_SAVED_NOTE:
        case ST_TOO_LONG_NOTE:
        case ST_EMPTY_NOTE: break;
        default: return 0;
    }
    if (a2 == kNoteEndKey) return End(d, LINK_DELEG_EXIT_END), 0;
    switch (d->state) {
        case ST_ADDED_NOTE:
        case ST_TOO_LONG_NOTE: Go(d, d->saved); break;
        case ST_REPLACED_NOTE:
            // Back to the list (the title query it came from is done).
            d->exitValue = LINK_DELEG_EXIT_DONE;
            Go(d, d->returnState ? d->returnState : ST_LINKS);
            break;
        case ST_DELETED_NOTE: {
            std::uint16_t first = kNoIndex;
            if (d->mask == LINK_DELEG_MASK_BOOKMARKS && BookmarkStore_GetFirst(&first) == BOOKMARK_STORE_DONE) {
                d->index = first;
            } else {
                d->highlighted = 0;
                d->index = kNoIndex;
            }
            Go(d, ST_LINKS);
            break;
        }
        default: Go(d, ST_LINKS); break;
    }
    return 0;
}

// ---- Other answers ----

OocWord UrlTaken(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    LinkDeleg* d = L(o);
    d->urlPending = 0;
    if (d->ending || d->state != ST_GOTO) return 0;
    d->exitValue = (a1 & 0xFF) ? LINK_DELEG_EXIT_DONE : LINK_DELEG_EXIT_END;
    if (d->parent && d->parent->state == ST_CATEGORIES) d->parent->state = ST_END;
    Go(d, ST_END);
    return 0;
}

OocWord SenderAnswered(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    LinkDeleg* d = L(o);
    if (a1 != BOOKMARK_SEND_RESULT_STOPPED) {
        // The sender has deleted itself before it answers: only forgotten.
        d->sender = nullptr;
    }
    if (d->ending) return 0;
    switch (a1) {
        case BOOKMARK_SEND_RESULT_DONE:
        case BOOKMARK_SEND_RESULT_FAILED:
            if (d->senderFlag) {
                d->senderFlag = 0;
                return Go(d, ST_END), 0;
            }
            return Go(d, ST_LINKS), 0;
        case BOOKMARK_SEND_RESULT_CANCELLED:
            if (d->parent && d->parent->state == ST_CATEGORIES) d->parent->state = ST_END;
            return Go(d, ST_END), 0;
        case BOOKMARK_SEND_RESULT_TEXT_SENT: return Go(d, ST_SEND_LIST), 0;
        case BOOKMARK_SEND_RESULT_STOPPED:
            // The sender still runs and answers again: that answer ends
            // this instance.
            d->senderFlag = 1;
            return 0;
        default: return Go(d, ST_LINKS), 0;
    }
}

OocWord ChildExit(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    LinkDeleg* d = L(o);
    FreeBlock(d->childStart);
    if (d->ending) return 0;
    const auto value = static_cast<std::uint8_t>(a1);
    if (value == 1 || value == LINK_DELEG_EXIT_END) {
        d->exitValue = value;
        d->state = ST_END;
    }
    return 0;
}

OocWord ChildEnded(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    LinkDeleg* d = L(o);
    d->child = nullptr;
    if (!d->ending) Run(d);
    return 0;
}

// ---- Life cycle ----

void Nothing(DialogFrame*, std::uint16_t, OocWord, OocWord, OocWord) {}

// The object at the start-URL application's number is the application
// (its class by name: its library lies above this one).
bool IsStartUrlApp(void* o) {
    const OocClass* cls = *static_cast<const OocClass* const*>(o);
    return cls && cls->name && std::strcmp(cls->name, "StartUrlApp") == 0;
}

// The end: whatever is open is closed without an answer to this instance,
// the owner hears the exit value and the deletion, and every block is
// freed. The bookmark store taken by an edit start is released.
void Cleanup(DialogFrame* f) {
    LinkDeleg* d = L(f);
    d->ending = 1;
    CloseList(d);
    // A child still showing its category ends with this instance, telling
    // no one.
    if (LinkDeleg* c = d->child) {
        d->child = nullptr;
        c->parent = nullptr;
        c->frame.caller = nullptr;
        if (!c->ending) ooc_send0(c, LINK_DELEG_KILL);
    }
    if (void* q = d->query) {
        d->query = nullptr;
        ooc_send0(q, d->confqOpen ? DLG_TERMINATE : QUERY_DELEG_CLOSE);
    }
    if (void* v = d->viewer) {
        d->viewer = nullptr;
        ooc_send0(v, TEXT_VIEWER_CLOSE_REQ);
    }
    if (d->sender) static_cast<BookmarkSender*>(d->sender)->owner = nullptr;
    d->sender = nullptr;
    if (d->urlPending) {
        void* starter = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, START_URL_APP_OBJECT));
        // The start-URL application answers no freed requester.
        if (starter && CL_IsProxy(starter)) {
            ooc_send0(starter, CL_RELEASE);
        } else if (starter && IsStartUrlApp(starter) && static_cast<StartUrlApp*>(starter)->requester == d) {
            static_cast<StartUrlApp*>(starter)->requester = nullptr;
        }
    }
    if (d->storeLocked) BookmarkStore_Unlock();
    d->storeLocked = 0;
    void* owner = d->frame.caller;
    const std::uint8_t exitValue = d->exitValue;
    FreeEntries(d->current, d->count);
    FreeEntries(d->others, d->othersCount);
    FreeEntries(d->given, d->givenCount);
    FreeBlock(d->childStart);
    FreeBlock(d->listParams);
    FreeBlock(d->queryParams);
    FreeBlock(d->confq);
    FreeBlock(d->viewerParams);
    FreeText(d->text);
    ForgetEntry(d);
    --g_alive;
    Enlist(d, false);
    if (owner) {
        ooc_send1(owner, LINK_DELEG_EXIT, exitValue);
        ooc_send0(owner, LINK_DELEG_ENDED);
    }
}

const DialogTraits kTraits = {0, false, 0, 0, Nothing, nullptr, nullptr, nullptr, Cleanup, 0, nullptr, false};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3);

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {LINK_DELEG_START, StartEvent},
    {LINK_DELEG_START_LIST, StartList},
    {LINK_DELEG_START_EDIT, StartEdit},
    {OPT_DELEG_CHOSEN, ListChosen},
    {OPT_DELEG_BACK, ListBack},
    {OPT_DELEG_KEY, ListEnd},
    {QUERY_DELEG_WORD, QueryAccepted},
    {QUERY_DELEG_NO_WORD, QueryLeft},
    {CONFQ_DELEG_ANSWER, Answered},
    {TEXT_VIEWER_RESP, ViewerAnswered},
    {PANELAPP_NOTIFIED, Notified},
    {START_URL_APP_DONE, UrlTaken},
    {BOOKMARK_SEND_DONE, SenderAnswered},
    {LINK_DELEG_EXIT, ChildExit},
    {LINK_DELEG_ENDED, ChildEnded},
    {DLG_TERMINATE, DialogFrame_Terminate},
    {PANELAPP_OPENED, DialogFrame_PanelOpened},
    {PANELAPP_CLOSED, DialogFrame_PanelClosed},
    {0, nullptr},
};

}  // namespace

const OocClass LinkDelegApplication_Class = {&LinkDelegApplication_Class, &PanelApp_Class, kEvents, 19,
                                             sizeof(LinkDeleg), "LinkDelegApplication"};

namespace {
OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = DialogFrame_Construct(o, &kTraits, &LinkDelegApplication_Class, a1, a2, a3);
    LinkDeleg* d = L(o);
    d->lastText = TEXT_ID(LINK_DELEG_TXT_BOOKMARKS_ENTRY);
    d->index = kNoIndex;
    d->replaceIndex = kNoIndex;
    d->state = ST_NONE;
    ++g_alive;
    Enlist(o, true);
    return r;
}
}  // namespace

void* LinkDelegApplication_Create(void* owner) { return DialogFrame_Create(&LinkDelegApplication_Class, 0, owner); }

void LinkDeleg_SetSenderCreate(LinkDelegSenderCreate create) { g_senderCreate = create; }

int LinkDeleg_AliveForTest() { return g_alive; }

LinkDelegView LinkDeleg_ViewForTest(const void* deleg) {
    LinkDelegView v{};
    if (!deleg) return v;
    const LinkDeleg* d = static_cast<const LinkDeleg*>(deleg);
    v.title = d->title;
    v.mask = d->mask;
    v.startFlag = d->startFlag;
    v.optMask = d->optMask;
    v.state = d->state;
    v.exitValue = d->exitValue;
    v.list = d->list;
    v.parent = d->parent;
    v.count = d->count;
    v.text = d->text;
    return v;
}

void* LinkDeleg_ChildForTest(const void* parent) {
    for (void* o : g_live)
        if (o && static_cast<LinkDeleg*>(o)->parent == parent) return o;
    return nullptr;
}
