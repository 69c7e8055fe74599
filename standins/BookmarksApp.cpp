/*
 * Records the events sent to the bookmarks object and opens editors, questions, lists and notes
 * for other dialogs. Editors and questions are delegate objects that get a start event; a list is
 * just the state in g_list, and its owner hears an answer when bookmarks_app_list_choose or
 * bookmarks_app_list_back is called. Events to other objects are sent with g_lock released, since
 * their handlers may call back into functions that take it.
 */
#include "BookmarksApp.h"

#include <cstring>
#include <mutex>

#include "ConfirmationQuery.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "opt_app.h"
#include "panel.h"
#include "panel_app.h"
#include "text.h"
#include "ui_types.h"

namespace {

ConnLayer g_app;
bool g_created = false;
std::mutex g_lock;
std::vector<OocWord> g_opened;
std::vector<BookmarksAppResult> g_results;
std::vector<std::uint16_t> g_questions, g_notes;

BookmarksAppList g_list;
void* g_listOwner = nullptr;
// The list's own object, the sender of its answers.
ConnLayer g_listObject;

OocWord Open(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_opened.push_back(a1);
    return 1;
}

OocWord Result(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_results.push_back({id, a1, a2, a3});
    return 0;
}

const OocEvent kEvents[] = {{BOOKMARKS_APP_OPEN, Open},
                            {BOOKMARKS_APP_SENDER_DONE, Result},
                            {BOOKMARKS_APP_RECEIVER_DONE, Result},
                            {0, nullptr}};
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 3, sizeof(ConnLayer), "BookmarksApp"};

std::u16string Shown(const ucs2_char* s) {
    // The id is added as one 16-bit unit after the '#', not as digits: 3111 becomes the single
    // unit 0x0C27.
    if (text_is_id(s)) return u"#" + std::u16string(1, static_cast<char16_t>(*s));
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}

// Static, like the note parameters below, because the address goes out with an event and may still
// be read after the helper has returned. A new question overwrites the last.
ConfqDelegQuestion g_question;
AttrWord g_noteParams[4];
const PANEL_DEFINITION kNote = {nullptr, nullptr, 0x180};
constexpr std::uint16_t kAttrText = 0x3004;
constexpr std::uint16_t kYes = 0x0ACD, kNo = 0x0AAB;

}  // namespace

void bookmarks_app_create(std::uint16_t object) {
    ooc_new(&kClass, &g_app, 0, 0);
    CM_ComMgr_Register(&g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
    // Set last, so bookmarks_app_object() gives null until the object is built and registered.
    g_created = true;
}

void* bookmarks_app_object() { return g_created ? &g_app : nullptr; }

std::vector<OocWord> bookmarks_app_opened() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_opened;
}

std::vector<BookmarksAppResult> bookmarks_app_results() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_results;
}

void bookmarks_app_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_opened.clear();
    g_results.clear();
    g_questions.clear();
    g_notes.clear();
    // Drops an open list without telling its owner; the bookmarks object stays registered.
    g_list = BookmarksAppList{};
    g_listOwner = nullptr;
}

std::uint32_t BookmarksApp_UrlLength(const ucs2_char* url) {
    static const ucs2_char kScheme[] = {':', '/', '/', 0};
    const std::uint32_t n = url ? ucs2_strlen(url) : 0;
    return url && ucs2_strstr(url, kScheme) ? n : n + 7;
}

void* BookmarksApp_OpenEditor(void* owner, QueryParams* params) {
    void* q = query_delegApplication_create(0, owner);
    if (q) ooc_send1(q, QUERY_DELEG_START, ooc_ptr(params));
    return q;
}

void* BookmarksApp_OpenQuestion(void* owner, std::uint16_t question) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_questions.push_back(question);
    }
    std::memset(&g_question, 0, sizeof g_question);
    g_question.question = TEXT_ID(question);
    g_question.first = TEXT_ID(kYes);
    g_question.second = TEXT_ID(kNo);
    void* q = confq_delegApplication_create(0, owner);
    if (q) ooc_send1(q, CONFQ_DELEG_QUESTION, ooc_ptr(&g_question));
    return q;
}

void* BookmarksApp_OpenList(void* owner, const ucs2_char* title, const ucs2_char* const* items, unsigned count) {
    std::lock_guard<std::mutex> lock(g_lock);
    // Replaces a list that is still open, whose owner then gets no answer. The texts are turned
    // into strings here, so later changes to the items do not show.
    g_list = BookmarksAppList{};
    g_list.open = true;
    g_list.title = Shown(title);
    for (unsigned i = 0; i < count; ++i) g_list.items.push_back(Shown(items[i]));
    g_listOwner = owner;
    g_listObject = ConnLayer{&ConnLayer_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    return &g_listObject;
}

void BookmarksApp_CloseList(void* owner) {
    std::lock_guard<std::mutex> lock(g_lock);
    // The owner is compared so that a dialog closing late cannot shut a list another one has
    // opened since.
    if (g_list.open && g_listOwner == owner) g_list.open = false;
}

void BookmarksApp_Note(void* owner, std::uint16_t text) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_notes.push_back(text);
    }
    g_noteParams[0] = 3;
    g_noteParams[1] = attr_long(kAttrText);
    g_noteParams[2] = ooc_ptr(TEXT_ID(text));
    g_noteParams[3] = 0;
    ooc_send(owner, PANELAPP_NOTE_1, ooc_ptr(&kNote), ooc_ptr(g_noteParams), 0);
}

BookmarksAppList bookmarks_app_list() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_list;
}

bool bookmarks_app_list_choose(unsigned index) {
    void* owner = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!g_list.open) return false;
        // Closed before the send, with the owner copied out: the owner may open its next list
        // while handling the answer, which would block on a held g_lock or be closed again by a
        // later clear.
        g_list.open = false;
        owner = g_listOwner;
    }
    ooc_send(owner, OPT_DELEG_CHOSEN, index, OPT_DELEG_SEND_KEY, 0);
    return true;
}

bool bookmarks_app_list_back() {
    void* owner = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!g_list.open) return false;
        // Same order as in bookmarks_app_list_choose, for the same reason.
        g_list.open = false;
        owner = g_listOwner;
    }
    ooc_send0(owner, OPT_DELEG_BACK);
    return true;
}

std::vector<std::uint16_t> bookmarks_app_questions() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_questions;
}

std::vector<std::uint16_t> bookmarks_app_notes() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_notes;
}
