/*
 * Sets both viewers going on the UI task among recorders and test servers, and gives the tests
 * ways to wait for a list and read its texts. Start empties the recorders from the driving task,
 * does the registrations in one step on the UI task, then waits for the versit ports. Events for
 * the browser object are appended under a lock and copied out under the same lock, since the two
 * tasks share the list. List texts pass through Ref, which turns text ids into strings, so
 * expectations can be written with ids.
 */
#include "viewer_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "pb_test_responder.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_frame.h"
#include "object_recorder.h"
#include "os.h"
#include "panel_server.h"
#include "service_recorder.h"
#include "text.h"
#include "ui_services.h"
#include "versit_peers.h"
#include "v_viewer.h"
#include "vw_picview.h"
#include "zn.h"

namespace viewer_test {

namespace {

using namespace dialog_test;

constexpr std::uint16_t kBrowserObject = 0x56;
constexpr std::uint16_t kDispatcherObject = 0x3A;  // the name service's for resource 0x49
std::mutex g_lock;
std::vector<std::uint16_t> g_browser;

OocWord RecordBrowser(void*, std::uint16_t id, OocWord, OocWord, OocWord) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_browser.push_back(id);
    return 0;
}
// The default entry takes the events that have no entry of their own. The class below counts 1
// because the closing null row is not included.
const OocEvent kBrowserEvents[] = {{OOC_DEFAULT, RecordBrowser}, {0, nullptr}};
const OocClass kBrowserClass = {&kBrowserClass, &ConnLayer_Class, kBrowserEvents, 1, sizeof(ConnLayer),
                                "TestBrowser"};
ConnLayer g_browserObject;

}  // namespace

std::vector<std::uint16_t> BrowserEvents() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_browser;
}

// The order matters: routes are set before objects register, and both viewers are made only after
// the servers they may call exist. A fatal failure inside the lambda leaves only the lambda, so a
// caller checks HasFatalFailure before going on, as the picture viewer's test does.
void Start() {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_browser.clear();
    }
    pb_test_responder_reset();
    confq_test::Mark();
    service_recorder::reset();
    std::uint8_t* routes = object_recorder::Routes();
    InUi([routes] {
        const auto ui = static_cast<std::uint8_t>(os_running_task_get());
        for (std::uint16_t o :
             {PHONEBOOK_SERVER_OBJECT, PICTURE_VIEWER_OBJECT, VVIEWER_OBJECT, kBrowserObject, kDispatcherObject})
            routes[o] = ui;
        for (std::uint16_t o : versit_peers::objects()) routes[o] = ui;
        object_recorder::UseRoutes();
        g_browserObject = ConnLayer{&kBrowserClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_browserObject, kBrowserObject, 0), 0);
        CM_ComMgr_SetReady(&g_browserObject);
        ASSERT_NE(pb_test_responder_create(PHONEBOOK_SERVER_OBJECT), nullptr);
        // The real versit server with its parties; its stores take requests
        // once its ports are bound.
        ASSERT_TRUE(versit_peers::create());
        // The text service's result buffers are made at their first use and
        // kept: made here, they stay out of the tests' block counts.
        text_format(TEXT_ID(VVIEWER_TXT_REPLACE_QUESTION), reinterpret_cast<const ucs2_char*>(u"x"));
        text_get(TEXT_ID(VVIEWER_TXT_NO_NAME), text_current_language);
        // Create wipes the object, index included, so an earlier registration is undone first. The
        // class pointer is tested too because a viewer never created is all zeros, and its index
        // alone would not tell.
        if (PictureViewer_Instance()->base.base.app_index != COMMMGR_NOT_REGISTERED_INDEX &&
            PictureViewer_Instance()->base.base.cls)
            CM_ComMgr_Unregister(PictureViewer_Instance());
        PictureViewer_Create(PICTURE_VIEWER_OBJECT);
        CM_ComMgr_SetReady(PictureViewer_Instance());
        if (VViewer_Instance()->base.base.app_index != COMMMGR_NOT_REGISTERED_INDEX && VViewer_Instance()->base.base.cls)
            CM_ComMgr_Unregister(VViewer_Instance());
        VViewer_Create(VVIEWER_OBJECT);
        CM_ComMgr_SetReady(VViewer_Instance());
    });
    ASSERT_TRUE(SettleUntil([] { return versit_peers::ready(); }));
    ClearResults();
}

std::u16string Str(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}

// For an id reference the first unit holds the id itself, not a character.
std::u16string Ref(const ucs2_char* s) { return text_is_id(s) ? Text(*s) : Str(s); }

std::u16string Text(std::uint16_t id) { return Str(text_get(TEXT_ID(id), text_current_language)); }

std::vector<std::u16string> Items(const OptListDelegStart* r) {
    std::vector<std::u16string> out;
    for (unsigned i = 0; r && i < r->count; ++i) out.push_back(Ref(r->items[i]));
    return out;
}

std::vector<std::uint16_t> NoteTexts() { return object_recorder::NoteTextIds(); }

void ClearNotes() { service_recorder::reset(); }

// The slot is read again at each poll, since the dialog may be created only after the wait begins.
// The result belongs to the dialog and must not be used once that has closed.
const OptListDelegStart* ListShown(void* const* slot) {
    const opt_delegApplication* d = nullptr;
    const bool shown = SettleUntil([&] {
        d = static_cast<const opt_delegApplication*>(*slot);
        return d && d->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE && d->work;
    });
    return shown ? d->work : nullptr;
}

bool DialogsGone() { return SettleUntil([] { return DialogFrame_LiveCount() == 0; }); }

}  // namespace viewer_test
