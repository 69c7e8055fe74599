// BookmarkReceiver: a hand-written machine with a state byte. Its routine
// acts on the state after 0x4380 and after every accepted answer of the
// receive UI; states 1, 4, 6 and 7 wait for the UI.
#include <cstring>

#include "bookmark_doc.h"
#include "bookmarks_app.h"
#include "SimTrace.h"
#include "bookmark_receive.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "user_setting.h"
#include "zn.h"

namespace {

// Takes one received bookmark document from parsing to the store and reports the outcome to the
// bookmarks application. Start puts the content and the UI in place and sets state 0; Run then
// acts state by state, where continue moves straight on and return waits for an answer. UiAnswer
// has Next turn an answer into the following state and calls Run again. The store lock, once
// taken, spans the steps between accepting the bookmark and the end, and Finalise gives back
// whatever is still held. The end goes through a message the receiver posts to itself, so it is
// deleted in MessageIn and not inside a UI call.
constexpr std::uint8_t kFinishResource = 0;
constexpr std::uint8_t kFinishMessage = 0xF2;
// The key MessageIn compares with: resource 0 in the high byte and message 0xF2 in the low byte
// give 0x00F2.
constexpr std::uint16_t kFinishKey = kFinishResource << 8 | kFinishMessage;

BookmarkReceiver* g_instance = nullptr;

BookmarkReceiver* R(void* o) { return static_cast<BookmarkReceiver*>(o); }

void ToUi(BookmarkReceiver* r, std::uint16_t event, OocWord a1) {
    if (r->ui) ooc_send1(r->ui, event, a1);
}

void FreeList(BookmarkReceiver* r) {
    BookmarkStore_FreeList(r->list);
    r->list = nullptr;
}

void FreeEntry(BookmarkReceiver* r) {
    Bookmark_Delete(r->entry);
    r->entry = nullptr;
}

// A copy of the entry for the store, which takes what it is given.
Bookmark* Copy(const Bookmark* e) {
    Bookmark* c = nullptr;
    if (e) Bookmark_NewWithKind(&c, e->url, e->title, e->kind);
    return c;
}

// States 7, 9 and 10 report through the receiver's own message, once the
// answer of the UI that led there has returned.
void Finish(BookmarkReceiver* r, OocWord code) {
    // One finish message at a time: the flag stays set until MessageIn deletes the receiver, and
    // meanwhile UiAnswer drops further answers.
    if (r->finishing) return;
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    if (!m) return;
    m[1] = kFinishMessage;
    m[2] = static_cast<std::uint8_t>(code);
    r->finishing = 1;
    // The flag is set before the send and taken back if the send is refused, since no message is
    // on its way then.
    if (CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, r->base.base.object), r, kFinishResource, m) != 0)
        r->finishing = 0;
}

void Run(BookmarkReceiver* r) {
    for (;;) {
        switch (r->state) {
            case 0: {
                ContDispDispatchInd* c = r->content;
                // The content leaves the field before it is parsed and freed, so Finalise cannot
                // free it a second time.
                r->content = nullptr;
                auto* e = static_cast<Bookmark*>(os_block_alloc(sizeof(Bookmark)));
                if (e) {
                    // Zeroed first, so that after a parse that stops early Bookmark_Delete finds
                    // null where no text was stored.
                    std::memset(e, 0, sizeof *e);
                    e->next = BOOKMARK_INDEX_END;
                    e->kind = BOOKMARK_KIND_BROWSER;
                }
                // doc only borrows the bytes of the content, which is why the content is freed
                // after the parse and not before.
                const BookmarkDocBuffer doc{c ? c->data : nullptr, c ? c->dataLength : 0};
                const bool read = e && bookmark_doc_parse(&doc, e) == 1;
                ContDisp_FreeDispatchInd(c);
                if (!read) {
                    SimTraceWrite("BookmarkReceiver: a bookmark document that does not read dropped\n");
                    Bookmark_Delete(e);
                    r->state = 9;
                    continue;
                }
                // From here the receiver owns the entry; the UI gets a plain pointer to it, and
                // the store is given copies.
                r->entry = e;
                r->state = 1;
                ToUi(r, BOOKMARK_RECEIVE_UI_SHOW, ooc_ptr(e));
                return;
            }
            case 1:
            case 4:
            case 6: return;
            case 2:
                FreeEntry(r);
                r->report = BOOKMARK_RECEIVE_REPORT_DISCARDED;
                r->state = 7;
                ToUi(r, BOOKMARK_RECEIVE_UI_RESULT, 2);
                return;
            case 3: {
                std::uint16_t count = 0;
                BookmarkStore_CountExceptKind32(&count);
                // The count is clipped to fit its byte, 300 becoming 255, while the limit below is
                // tested against the full 16-bit value.
                r->count = static_cast<std::uint8_t>(count > 0xFF ? 0xFF : count);
                if (count >= BOOKMARK_RECEIVE_STORE_LIMIT) {
                    r->state = 4;
                    ToUi(r, BOOKMARK_RECEIVE_UI_FULL, 3);
                    return;
                }
                Bookmark* copy = Copy(r->entry);
                const std::uint8_t status = copy ? BookmarkStore_Append(copy) : BOOKMARK_STORE_ERROR;
                // The store can also refuse for lack of room after the count has passed; both
                // cases ask the UI the same question in state 4.
                if (status == BOOKMARK_STORE_FULL) {
                    r->state = 4;
                    ToUi(r, BOOKMARK_RECEIVE_UI_FULL, 3);
                    return;
                }
                if (status != BOOKMARK_STORE_DONE) {
                    r->state = 9;
                    continue;
                }
                ++r->count;
                // The position found here goes to the bookmarks application with the final report,
                // as does the replaced position in state 8.
                BookmarkStore_FindLast(&r->position);
                // State 7 is set but not acted on: the return leaves the result on show, and only
                // the UI's next answer brings Run into case 7, which finishes.
                r->state = 7;
                ToUi(r, BOOKMARK_RECEIVE_UI_RESULT, 0);
                return;
            }
            case 5: {
                // A list from an earlier pass may still be there, for instance after state 6 went
                // back to 1 and the store was full again.
                FreeList(r);
                std::uint8_t count = 0;
                if (BookmarkStore_BuildBookmarkList(&r->list, &count) != BOOKMARK_STORE_DONE) {
                    r->state = 9;
                    continue;
                }
                r->state = 6;
                ToUi(r, BOOKMARK_RECEIVE_UI_LIST, ooc_ptr(r->list));
                return;
            }
            case 7: Finish(r, BOOKMARK_RECEIVE_FINISHED); return;
            case 8: {
                Bookmark* copy = Copy(r->entry);
                const std::uint8_t status = copy ? BookmarkStore_Replace(r->position, copy) : BOOKMARK_STORE_ERROR;
                // Freed before the status is looked at, so success and failure both leave without
                // the list.
                FreeList(r);
                if (status != BOOKMARK_STORE_DONE) {
                    r->state = 9;
                    continue;
                }
                r->state = 7;
                ToUi(r, BOOKMARK_RECEIVE_UI_RESULT, 1);
                return;
            }
            case 9: Finish(r, BOOKMARK_RECEIVE_FAILED); return;
            case 10: Finish(r, BOOKMARK_RECEIVE_CLOSED); return;
            default: host::assert_report("FALSE", __FILE__, __LINE__); return;
        }
    }
}

void Unlock(BookmarkReceiver* r) {
    // The flag makes a repeated call harmless: Finalise calls this even when a step back in Next
    // has already unlocked.
    if (!r->locked) return;
    r->locked = 0;
    BookmarkStore_Unlock();
}

// The next state for an answer, or -1 when the answer is ignored.
int Next(BookmarkReceiver* r, OocWord b, OocWord kind, OocWord a) {
    switch (r->state) {
        case 1:
            if (b != 0) return -1;
            if (kind == 4) {
                // The lock is taken before the store is counted or changed in state 3. If it
                // cannot be had, the receiver ends as closed and the entry is freed by Finalise.
                if (!BookmarkStore_Lock()) return 10;
                r->locked = 1;
                return 3;
            }
            if (kind == 5) return 2;
            if (kind == 2 || kind == 3) return 10;
            return -1;
        case 4:
            if (b != 0 && b != 2) return -1;
            if (kind == 0) return 5;
            if (kind == 1) {
                if (a == 3 && b == 2) Unlock(r);
                return 1;
            }
            if (kind == 4) return 3;
            if (kind == 2 || kind == 3) return 10;
            return -1;
        case 6:
            if (b != 3) return -1;
            if (kind == 0) {
                // The answer carries the position to overwrite; state 8 hands it to
                // BookmarkStore_Replace.
                r->position = static_cast<std::uint16_t>(a);
                return 8;
            }
            if (kind == 1) {
                Unlock(r);
                return 1;
            }
            if (kind == 4) return 3;
            if (kind == 2 || kind == 3) return 10;
            return -1;
        case 7:
            if (b != 1) return -1;
            // With settingFlag 1, kind 0 leads to state 10 and the report CLOSED; with settingFlag
            // 0 the same answer stays in 7 and reports FINISHED.
            if (kind == 2 || kind == 3 || (kind == 0 && r->settingFlag)) return 10;
            return 7;
        default: return -1;
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&BookmarkReceiver_Class, o, id, a1, a2, a3);
    BookmarkReceiver* r = R(o);
    r->content = nullptr;
    r->ui = nullptr;
    r->entry = nullptr;
    r->list = nullptr;
    // State 10 doubles as the idle state that Start insists on. Nothing is reported for it here
    // because Run is not called.
    r->state = 10;
    r->report = BOOKMARK_RECEIVE_REPORT_NONE;
    std::uint8_t value = 0;
    // The flag is 0 only when the setting could be read and is 1; a failed read counts like any
    // other value and gives 1.
    r->settingFlag = user_setting_get(BOOKMARK_RECEIVE_SETTING, 0, &value) == 0 && value == 1 ? 0 : 1;
    r->position = 0;
    r->count = 0;
    r->locked = r->finishing = 0;
    return ooc_ptr(o);
}

// Both pointers between receiver and UI are cut before the delete, so neither reaches the other
// during the teardown. A second call, as from Finalise after MessageIn, finds null and does
// nothing.
void DeleteUi(BookmarkReceiver* r) {
    if (BookmarkReceiveUI* ui = r->ui) {
        r->ui = nullptr;
        ui->receiver = nullptr;
        ooc_send0(ui, OOC_DELETE);
    }
}

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    BookmarkReceiver* r = R(o);
    DeleteUi(r);
    ContDisp_FreeDispatchInd(r->content);
    r->content = nullptr;
    FreeEntry(r);
    FreeList(r);
    Unlock(r);
    // Clearing this lets BookmarkReceiver_Create make the next receiver.
    if (g_instance == r) g_instance = nullptr;
    return ooc_send_super(&BookmarkReceiver_Class, o, id, a1, a2, a3);
}

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    BookmarkReceiver* r = R(o);
    auto* content = ooc_as<ContDispDispatchInd>(a1);
    // A receiver serves one document. The content is taken over even when the start is refused, so
    // it is freed here.
    if (r->state != 10 || r->ui || r->finishing) {
        host::assert_report("FALSE", __FILE__, __LINE__);
        ContDisp_FreeDispatchInd(content);
        return 0;
    }
    r->content = content;
    r->ui = ooc_as<BookmarkReceiveUI>(a2);
    if (r->ui) r->ui->receiver = r;
    r->state = 0;
    Run(r);
    return 0;
}

OocWord UiAnswer(void* o, std::uint16_t, OocWord b, OocWord kind, OocWord a) {
    BookmarkReceiver* r = R(o);
    if (r->finishing) return 0;
    const int next = Next(r, b, kind, a);
    if (next < 0) return 0;
    r->state = static_cast<std::uint8_t>(next);
    Run(r);
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    BookmarkReceiver* r = R(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    // Other messages go on to the base class with their payload untouched; only the finish message
    // is freed here.
    if (key != kFinishKey) return ooc_send_super(&BookmarkReceiver_Class, o, id, a1, a2, a3);
    // A finish key from another object is dropped, so nobody else can end the receiver this way.
    if (ooc_as<void>(a1) != o) {
        CM_KMFMes_Free(p);
        return 0;
    }
    const OocWord code = kmf_payload_available(p) >= 3 ? p[2] : BOOKMARK_RECEIVE_FAILED;
    CM_KMFMes_Free(p);
    // Copied out now, because r must not be read after the delete below.
    const OocWord position = r->position, report = r->report;
    DeleteUi(r);
    // The receiver is gone before the bookmarks application hears of it: it
    // may hand over the next document at once.
    ooc_send0(r, OOC_DELETE);
    void* app = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, BOOKMARKS_APP_OBJECT));
    // A proxy is not sent the report; it is only released.
    if (app && !CL_IsProxy(app)) ooc_send(app, BOOKMARK_RECEIVE_DONE, code, position, report);
    else if (app) ooc_send0(app, CL_RELEASE);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {OOC_FINALIZE, Finalise},
    {CL_MESSAGE_IN, MessageIn},
    {BOOKMARK_RECEIVE_START, Start},
    {BOOKMARK_RECEIVE_UI_ANSWER, UiAnswer},
    {0, nullptr},
};

const std::uint16_t kIndications[] = {0xFFFF, 0};
const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};

}  // namespace

// The 5 counts the handlers in kEvents without the closing null entry.
const OocClass BookmarkReceiver_Class = {&BookmarkReceiver_Class, &PanelApp_Class, kEvents, 5,
                                         sizeof(BookmarkReceiver), "BookmarkReceiver"};

BookmarkReceiver* BookmarkReceiver_Create() {
    if (g_instance) return nullptr;
    void* memory = os_block_alloc(sizeof(BookmarkReceiver));
    if (!memory) return nullptr;
    std::memset(memory, 0, sizeof(BookmarkReceiver));
    // Marked as not registered before the constructor runs; CM_ComMgr_Register follows once the
    // object exists.
    static_cast<BookmarkReceiver*>(memory)->base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    auto* r = static_cast<BookmarkReceiver*>(ooc_new(&BookmarkReceiver_Class, memory, 0, 0));
    if (!r) return nullptr;
    CM_ComMgr_Register(r, BOOKMARK_RECEIVER_OBJECT, 0);
    CM_ComMgr_SetSubscriptions(r, kSubscriptions);
    CM_ComMgr_SetReady(r);
    g_instance = r;
    return r;
}

BookmarkReceiver* BookmarkReceiver_Instance() { return g_instance; }
