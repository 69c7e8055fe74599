// The start-up presentation on a running UI task with the real panel
// server: the servers' answers sent in by the test, the 100-tick security
// wait on the phone's clock, the picture and text panels shown and ended by
// keys through the keyboard server.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "panel_app.h"
#include "startup_app.h"
#include "ui_scenario.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace dialog_test;

std::mutex g_lock;
std::vector<std::string> g_sent;  // "resource: bytes", "ack n"

void Note(const std::string& s) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_sent.push_back(s);
}
std::vector<std::string> Sent() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_sent;
}
bool SentHas(const std::string& s) {
    for (const std::string& x : Sent())
        if (x == s) return true;
    return false;
}

std::uint16_t Register(void* o, std::uint16_t n) { return CM_ComMgr_Register(o, n, 0); }
void Send(std::uint8_t resource, void*, std::uint8_t* m) {
    std::string s = std::to_string(resource) + ":";
    for (std::uint32_t i = 0; i < kmf_payload_available(m); ++i) s += " " + std::to_string(m[i]);
    Note(s);
    CM_KMFMes_Free(m);
}
void Ack(void*, int ack) { Note("ack " + std::to_string(ack)); }
std::uint32_t TimerCreate(void* client) { return CM_Timer_Create(CM_TIMER_ONESHOT, 1, client); }
void TimerStart(std::uint32_t h, std::uint16_t ticks) { CM_Timer_Start(h, ticks); }
void TimerStop(std::uint32_t h) { CM_Timer_Stop(h); }
std::uint8_t Mode() { return 0; }
std::uint8_t Reason() { return 0; }

startupApplication* App() { return startupApplication_get(); }

void In(std::uint16_t key, const Bytes& bytes) {
    InUi([key, bytes] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
        std::memcpy(m, bytes.data(), bytes.size());
        ooc_send(App(), CL_MESSAGE_IN, 0, ooc_ptr(m), key);
    });
}

std::uint8_t Wait() {
    std::uint8_t w = 0;
    InUi([&w] { w = App()->wait; });
    return w;
}

bool PanelShown(std::uint8_t kind) {
    const bool shown = SettleUntil([kind] {
        return App()->wanted == kind && App()->panel_state == SM_PANEL_OPEN_RELEASABLE && PanelOf(App());
    });
    if (!shown)
        InUi([] {
            ADD_FAILURE() << "wait " << int(App()->wait) << " wanted " << int(App()->wanted) << " panel state "
                          << int(App()->panel_state) << " handle " << App()->base.handle;
        });
    return shown;
}

std::u16string PanelText() {
    std::u16string out;
    InUi([&out] {
        for (const ucs2_char* t = startup_panel_text(PanelOf(App())); t && *t; ++t) out += static_cast<char16_t>(*t);
    });
    return out;
}

void Presentation() {
    // The phone's own instance starts anew on the test's ports.
    static const StartupPorts ports = {Register,
                                       startup_ports_phone.subscribe,
                                       Send,
                                       PanelApp_SendPanelCommand,
                                       Ack,
                                       TimerCreate,
                                       TimerStart,
                                       TimerStop,
                                       Mode,
                                       Reason};
    InUi([] {
        if (App()->base.base.cls == &startupApplication_Class &&
            App()->base.base.app_index != COMMMGR_NOT_REGISTERED_INDEX)
            CM_ComMgr_Unregister(App());
        startup_ports_use(&ports);
        ooc_new(&startupApplication_Class, App(), STARTUP_APP_OBJECT, 0);
        // Started as its group would: ready for messages, then the start.
        CM_ComMgr_SetReady(App());
        ooc_send0(App(), CL_START);
    });
    EXPECT_EQ(Sent(), (std::vector<std::string>{"31: 0 1 0 19 8 0 0 0 255 0 0 44 0 0 0 0", "58: 0 5 3 1 0 0 0 1 5 4 1 15",
                                                "53: 0 0 2", "ack 2"}));
    In(STARTUP_KEY_SELF_TEST, {0, 1, 0});
    In(STARTUP_KEY_SEC_STATE, {0, 0x12, 5, 0, 0, 0, 0, 0});
    // The security wait runs on the phone's clock: 100 ticks, then the
    // start completes and the info is asked.
    std::uint32_t started = 0;
    InUi([&started] { started = CM_Timer_Started(App()->timer); });
    EXPECT_EQ(started, STARTUP_WAIT_TICKS);
    EXPECT_EQ(Wait(), STARTUP_WAIT_SECURITY_TIMER);
    ASSERT_TRUE(SettleUntil([] { return App()->wait == STARTUP_WAIT_INFO; }));
    EXPECT_TRUE(SentHas("ack 0"));
    EXPECT_TRUE(SentHas("27: 0 7 0 1"));
    In(STARTUP_KEY_INFO, {0, 8, 0, 1, 0x48, 8, 0, 0, 0, 'A'});
    EXPECT_TRUE(SentHas("122: 0 2 37"));

    // The picture shows; soft key 2 goes on to item 1 (item 16 skipped).
    In(STARTUP_KEY_ITEM, {0, 3, 37, 0, 0, 0, 0, 7});
    ASSERT_TRUE(PanelShown(STARTUP_PANEL_PICTURE));
    std::uint32_t picture = 0;
    InUi([&picture] { picture = startup_panel_picture(PanelOf(App())); });
    EXPECT_EQ(picture, 7u);
    Key(0xE004);
    ASSERT_TRUE(SettleUntil([] { return App()->wait == STARTUP_WAIT_TEXT_1; }));
    EXPECT_TRUE(SentHas("122: 0 2 1"));
    EXPECT_FALSE(SentHas("122: 0 2 16"));

    // The text shows; the end key ends the presentation.
    Bytes text = {0, 3, 1, 0};
    for (char16_t c : std::u16string(u"Hello")) {
        std::uint8_t b[2];
        std::memcpy(b, &c, 2);
        text.insert(text.end(), b, b + 2);
    }
    text.insert(text.end(), {0, 0});
    In(STARTUP_KEY_ITEM, text);
    ASSERT_TRUE(PanelShown(STARTUP_PANEL_TEXT_1));
    EXPECT_EQ(PanelText(), u"Hello");
    Key(0xE006);
    ASSERT_TRUE(SettleUntil([] { return App()->wait == STARTUP_WAIT_DONE && !PanelOf(App()); }));
    EXPECT_TRUE(SentHas("24: 0 5 6 129 36"));
    InUi([] {
        EXPECT_EQ(App()->text, nullptr);
        EXPECT_EQ(App()->text_1_record, nullptr);
        EXPECT_EQ(App()->picture_record, nullptr);
        startup_ports_use(nullptr);
    });
}

}  // namespace

TEST(StartupUi, PictureAndTextShowOnThePanelServerAndEndByKeys) {
    PhoneExtras extras;
    extras.routes = {{STARTUP_APP_OBJECT, ui_scenario::kUi}};
    UsePhoneExtras(extras);
    dialog_test::Run(Presentation);
}
