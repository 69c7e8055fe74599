/*
 * Stands in for the editor, the browser's start and the bookmarks application, so that a test can
 * see what was asked of them and choose the replies. An owner creates the editor through
 * smsmoApplication_create; it records its start event and stays until it is deleted or
 * editor_answer ends it. The other two are static objects that apps_create puts at their numbers,
 * and each records a request and replies before its handler returns. The records and the replies
 * to give are shared under g_lock, and the getters return copies.
 */
#include "udd_peers.h"

#include <cstring>
#include "zn.h"
#include <mutex>

#include "bookmarks_app.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "sms_editor.h"
#include "start_url_app.h"

namespace udd_peers {
namespace {

// Not recursive, so it must not be held during a send: the receiver may call back into code that
// takes it.
std::mutex g_lock;

// Null gives an empty string, and max bounds the read when a field has no terminating 0.
std::u16string Str(const ucs2_char* s, std::size_t max = 512) {
    std::u16string out;
    for (; s && *s && out.size() < max; ++s) out.push_back(static_cast<char16_t>(*s));
    return out;
}

// ---- The editor ----

struct Editor {
    const OocClass* cls;
    void* owner;
};
bool g_busy = false;
Editor* g_editor = nullptr;
std::vector<EditorStart> g_starts;

OocWord EditorStarted(void*, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    EditorStart s{id, 0, {}, {}};
    if (id == SMSMO_WRITE_TO_NUMBER) {
        if (const auto* r = ooc_as<const sms_compose_req>(a1)) {
            s.kind = r->kind;
            const auto* b = reinterpret_cast<const std::uint8_t*>(r);
            // Copies the whole request, so a test can compare its fields after the sender has
            // released it.
            s.bytes.assign(b, b + sizeof *r);
            s.address = Str(r->DestAddress, SMS_UI_ADDRESS_MAX_LENGTH + 1);
        }
    } else {
        s.address = Str(ooc_as<const ucs2_char>(a1));
    }
    std::lock_guard<std::mutex> lock(g_lock);
    g_starts.push_back(s);
    return 0;
}

OocWord EditorEnd(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // Frees the place before the delete, and only when this editor is the one holding it.
    if (g_editor == o) g_editor = nullptr;
    ooc_send0(o, OOC_DELETE);
    return 0;
}

// The 3 in kEditorClass counts these entries without the closing one; change both together.
const OocEvent kEditorEvents[] = {{SMSMO_WRITE_TO_NUMBER, EditorStarted},
                                  {SMSMO_WRITE_EMAIL, EditorStarted},
                                  {SMSMO_DELETE, EditorEnd},
                                  {0, nullptr}};
const OocClass kEditorClass = {&kEditorClass, &Object_Class, kEditorEvents, 3, sizeof(Editor), "smsmoApplication"};

// ---- The browser's start and the bookmarks ----

OocWord g_url_answer = 1;
std::uint16_t g_bookmark_answer = BOOKMARKS_APP_ADD_ENDED;
std::vector<UrlSeen> g_urls;
std::vector<BookmarkSeen> g_bookmarks;

OocWord LoadUrl(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    // The request hands over the string, so it is recorded first and then freed below.
    auto* url = ooc_as<ucs2_char>(a2);
    OocWord answer;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_urls.push_back({ooc_as<void>(a1), Str(url), a3});
        answer = g_url_answer;
    }
    if (url) os_block_dealloc(url);  // taken over
    if (void* requester = ooc_as<void>(a1)) ooc_send1(requester, START_URL_APP_DONE, answer);
    return 0;
}

OocWord AddUrl(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    const auto* b = ooc_as<const BookmarksAppAddUrl>(a1);
    std::uint16_t answer;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // A missing request is still recorded, with an empty address and window 0xFF.
        g_bookmarks.push_back({ooc_as<void>(a2), a3, Str(b ? b->url : nullptr), b ? b->window : 0xFF});
        answer = g_bookmark_answer;
    }
    // The reply is the event itself, without an argument, unlike the browser's start, which sends
    // one event with the success value.
    if (void* requester = ooc_as<void>(a2)) ooc_send0(requester, answer);
    return 0;
}

// The message arrives in a2 and belongs to the receiver, so dropping it means freeing it.
OocWord Drop(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a2));
    return 0;
}

const OocEvent kUrlEvents[] = {{START_URL_APP_LOAD_URL, LoadUrl}, {CL_MESSAGE_IN, Drop}, {0, nullptr}};
const OocClass kUrlClass = {&kUrlClass, &ConnLayer_Class, kUrlEvents, 2, sizeof(ConnLayer), "TestStartUrlApp"};
const OocEvent kBookmarkEvents[] = {{BOOKMARKS_APP_ADD_URL, AddUrl}, {CL_MESSAGE_IN, Drop}, {0, nullptr}};
const OocClass kBookmarkClass = {&kBookmarkClass, &ConnLayer_Class, kBookmarkEvents, 2, sizeof(ConnLayer),
                                 "TestBookmarksApp"};
ConnLayer g_url{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
ConnLayer g_bookmark{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

bool Register(ConnLayer& o, const OocClass* cls, std::uint16_t number) {
    // Makes apps_create repeatable: an object that is still registered is kept as it is.
    if (o.app_index != COMMMGR_NOT_REGISTERED_INDEX && CM_ComMgr_Record(&o)) return true;
    o = ConnLayer{cls, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    // The browser's start made at the UI task's start gives its number up.
    if (void* there = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, number))) {
        if (CL_IsProxy(there)) ooc_send0(there, CL_RELEASE);
        else CM_ComMgr_Unregister(there);
    }
    if (CM_ComMgr_Register(&o, number, 0) == 0) return false;
    CM_ComMgr_SetReady(&o);
    return true;
}

}  // namespace

// Leaves a running editor in place; only the busy flag and the recorded starts are cleared.
void editor_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_busy = false;
    g_starts.clear();
}
void editor_busy(bool busy) { g_busy = busy; }
std::vector<EditorStart> editor_starts() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_starts;
}
bool editor_answer(std::uint16_t event) {
    // The owner is read before the delete, and the place is cleared before the event goes out, so
    // the owner can create its next editor while handling it.
    Editor* e = g_editor;
    if (!e) return false;
    void* owner = e->owner;
    g_editor = nullptr;
    ooc_send0(e, OOC_DELETE);
    ooc_send0(owner, event);
    return true;
}

bool apps_create() {
    return Register(g_url, &kUrlClass, START_URL_APP_OBJECT) &&
           Register(g_bookmark, &kBookmarkClass, BOOKMARKS_APP_OBJECT);
}
void apps_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_url_answer = 1;
    g_bookmark_answer = BOOKMARKS_APP_ADD_ENDED;
    g_urls.clear();
    g_bookmarks.clear();
}
void url_answer(OocWord success) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_url_answer = success;
}
void bookmark_answer(std::uint16_t event) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_bookmark_answer = event;
}
std::vector<UrlSeen> url_requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_urls;
}
std::vector<BookmarkSeen> bookmark_requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_bookmarks;
}

}  // namespace udd_peers

// The editor's place: one at a time, none while the test holds it busy.
void* smsmoApplication_create(OocWord, void* owner) {
    using namespace udd_peers;
    // Null stands for both cases, a running editor and one the test declared busy.
    if (g_editor || g_busy) return nullptr;
    auto* e = static_cast<Editor*>(ooc_new(&kEditorClass, nullptr, 0, 0));
    if (!e) return nullptr;
    e->owner = owner;
    g_editor = e;
    return e;
}

// The editor's release operations for its owners' records go with it (the
// programs that link use details also link the owners that call them).
void smsmo_outcome_free(SmsEditorOutcome* outcome) {
    if (outcome) os_block_dealloc(outcome);
}
void smsmo_mode_free(std::uint8_t* mode) {
    if (mode) os_block_dealloc(mode);
}
