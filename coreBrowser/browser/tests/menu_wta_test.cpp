// The browser's options menu and WTA interface on the running UI task: the
// menu-server requests MenuIF sends with the browser application as sender,
// the items it carries out, and the WTA requests and answers of IF Wta.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "java_link_deleg.h"
#include "rz_wae.h"
#include "rz_wml_interp.h"
#include "app_test_support.h"
#include "rz_browser_application.h"
#include "rz_browser_wtaif.h"
#include "runtime_harness.h"
#include "rz_widgetif.h"
#include "text.h"
#include "wta_recorder.h"

namespace menu_wta_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kMenuServerObject = 0x3F;
constexpr std::uint16_t kWtaObject = 0x3D;  // the name 0x88 stands for it
bapp::RecordingServer g_menu;

RZ_Browser_Application* App() { return RZ_Browser_Application_Get(); }
MenuIF* Menu() { return &App()->menu; }

// Waits until the menu server holds n requests.
bool MenuGot(std::size_t n) {
    return brt::pump_until([n] { return g_menu.got.size() >= n; });
}

// A menu-server message to MenuIF through the application: {0, id, rest}.
void FromMenuServer(const Bytes& payload) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
    std::memcpy(m, payload.data(), payload.size());
    const auto key = static_cast<std::uint16_t>(RZ_BROWSER_RESOURCE_MENU << 8 | payload[1]);
    ooc_send(App(), CL_MESSAGE_IN, 0, ooc_ptr(m), key);
}

const Bytes kClose = {0, MENUIF_MSG_CLOSE};
Bytes Open(std::uint16_t type) {
    Bytes b(12, 0);
    b[1] = MENUIF_MSG_OPEN;
    b[4] = static_cast<std::uint8_t>(type >> 8);
    b[5] = static_cast<std::uint8_t>(type);
    return b;
}

TEST(BrowserMenu, OpensWithTheTypeOfItsKindAndClosesAnOpenMenuFirst) {
    const int rc = brt::run([] {
        bapp::recording_server_create(&g_menu, kMenuServerObject, RZ_BROWSER_RESOURCE_MENU);
        // The start enables the download list's item.
        ooc_send0(App(), CL_START);
        ASSERT_TRUE(MenuGot(1));
        EXPECT_EQ(g_menu.got[0].bytes, (Bytes{0, MENUIF_MSG_ENABLE_ITEM, 0, 26, 1, 0, 0, 0}));
        g_menu.got.clear();

        ooc_send2(App(), RZ_BROWSER_EV_OPEN_MENU, 7, 2);
        ASSERT_TRUE(MenuGot(1));
        EXPECT_EQ(g_menu.got[0].bytes, Open(0x0040));
        EXPECT_EQ(Menu()->value, 7);
        EXPECT_EQ(Menu()->kind, 2);
        // Another kind: the open menu is closed, then the other type opens.
        ooc_send2(App(), RZ_BROWSER_EV_OPEN_MENU, 1, 1);
        ASSERT_TRUE(MenuGot(3));
        EXPECT_EQ(g_menu.got[1].bytes, kClose);
        EXPECT_EQ(g_menu.got[2].bytes, Open(0x1040));
        for (const bapp::Payload& p : g_menu.got) EXPECT_EQ(p.key >> 8, RZ_BROWSER_RESOURCE_MENU);
    });
    EXPECT_EQ(rc, 0);
}

TEST(BrowserMenu, AClosedMenuStateClosesOnlyAMenuOfKindOne) {
    struct Case {
        std::uint8_t kind;
        std::uint8_t byte5;
        bool closes;
    };
    static const Case kCases[] = {{1, 8, true}, {2, 8, false}, {1, 7, false}};
    for (const Case& c : kCases) {
        static Case current;
        current = c;
        const int rc = brt::run([] {
            bapp::recording_server_create(&g_menu, kMenuServerObject, RZ_BROWSER_RESOURCE_MENU);
            ooc_send2(App(), RZ_BROWSER_EV_OPEN_MENU, 0, current.kind);
            ASSERT_TRUE(MenuGot(1));
            FromMenuServer({0, MENUIF_MSG_STATE, 0, 0, 0, current.byte5});
            // A request after it marks the end of what the state message did.
            ooc_send0(App(), CL_START);
            ASSERT_TRUE(MenuGot(current.closes ? 3 : 2));
            EXPECT_EQ(g_menu.got.size(), current.closes ? 3u : 2u);
            if (current.closes) EXPECT_EQ(g_menu.got[1].bytes, kClose);
        });
        EXPECT_EQ(rc, 0) << int(c.kind) << " " << int(c.byte5);
    }
}

TEST(BrowserMenu, ChosenItemsReachTheirApplications) {
    struct Case {
        std::uint16_t item;
        std::uint16_t object;
        std::uint16_t event;
        OocWord a1, a2;  // a1 of ~0: MenuIF itself
    };
    constexpr OocWord kMenuIF = ~OocWord{0};
    static const Case kCases[] = {
        {19, 0x5B, 0x4320, 0, 0},
        {20, 0x58, 0x4311, kMenuIF, 1},
        {2191, 0x58, 0x4311, kMenuIF, 1},
        {23, 0x58, 0x4312, kMenuIF, 1},
    };
    for (const Case& c : kCases) {
        static Case current;
        current = c;
        const int rc = brt::run([] {
            static bapp::RecordingObject target;
            static std::vector<bapp::Event> events;
            events.clear();
            bapp::recording_object_create(&target, current.object, &events);
            FromMenuServer({0, MENUIF_MSG_ITEM_CHOSEN, static_cast<std::uint8_t>(current.item >> 8),
                            static_cast<std::uint8_t>(current.item)});
            EXPECT_EQ(Menu()->lastItem, current.item);
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].id, current.event);
            EXPECT_EQ(events[0].a1, current.a1 == kMenuIF ? ooc_ptr(Menu()) : current.a1);
            EXPECT_EQ(events[0].a2, current.a2);
        });
        EXPECT_EQ(rc, 0) << c.item;
    }
}

TEST(BrowserMenu, TheDownloadListOpensOnceAndClosesWithTheMenu) {
    const int rc = brt::run([] {
        bapp::recording_server_create(&g_menu, kMenuServerObject, RZ_BROWSER_RESOURCE_MENU);
        const int alive = LinkDeleg_AliveForTest();
        FromMenuServer({0, MENUIF_MSG_ITEM_CHOSEN, 0, 26});
        void* list = Menu()->downloadList;
        ASSERT_NE(list, nullptr);
        FromMenuServer({0, MENUIF_MSG_ITEM_CHOSEN, 0, 26});
        EXPECT_EQ(Menu()->downloadList, list);
        EXPECT_EQ(LinkDeleg_AliveForTest(), alive + 1);
        // The four download categories to choose from, under the literal title.
        const LinkDelegView view = LinkDeleg_ViewForTest(list);
        std::u16string title;
        for (const ucs2_char* t = view.title; t && *t; ++t) title += static_cast<char16_t>(*t);
        EXPECT_EQ(title, u"Missing text");
        EXPECT_EQ(view.mask, 15);
        EXPECT_EQ(view.startFlag, 1);
        EXPECT_EQ(view.optMask, 0);
        EXPECT_EQ(view.state, 1u);
        ooc_send0(Menu(), MENUIF_CLOSE);
        EXPECT_EQ(LinkDeleg_AliveForTest(), alive);
        EXPECT_EQ(Menu()->downloadList, nullptr);
        // One that ends by itself is forgotten: the next close leaves it.
        FromMenuServer({0, MENUIF_MSG_ITEM_CHOSEN, 0, 26});
        ASSERT_NE(Menu()->downloadList, nullptr);
        ooc_send0(Menu()->downloadList, LINK_DELEG_KILL);
        EXPECT_EQ(Menu()->downloadList, nullptr);
        EXPECT_EQ(LinkDeleg_AliveForTest(), alive);
        ooc_send0(Menu(), MENUIF_CLOSE);
        // Other items do nothing.
        FromMenuServer({0, MENUIF_MSG_ITEM_CHOSEN, 0, 27});
        EXPECT_EQ(Menu()->downloadList, nullptr);
        EXPECT_EQ(LinkDeleg_AliveForTest(), alive);
    });
    EXPECT_EQ(rc, 0);
}

TEST(BrowserMenu, ClearingCookiesWithoutAShellEndsInTheNote) {
    const int rc = brt::run([] {
        static bapp::RecordingObject widgets;
        static std::vector<bapp::Event> events;
        events.clear();
        bapp::recording_object_create(&widgets, RZWIDGETIF_OBJECT, &events);
        // The item: without a shell the standalone loader client clears
        // cookies and cache; with no HTTP delegate to answer here, its end
        // is given as the client would report it.
        FromMenuServer({0, MENUIF_MSG_ITEM_CHOSEN, 0, MENUIF_ITEM_CLEAR_COOKIES});
        ooc_send1(App(), RZ_BROWSER_EV_COOKIES_CLEARED, ooc_ptr(Menu()));
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].id, RZWIDGETIF_NOTE);
        EXPECT_EQ(events[0].a1, ooc_ptr(TEXT_ID(MENUIF_TEXT_COOKIES_CLEARED)));
        EXPECT_EQ(events[0].a2, RZWIDGETIF_KIND_NOTE_2);
        // A second end without a client object tells nobody.
        ooc_send1(App(), RZ_BROWSER_EV_COOKIES_CLEARED, 0);
        EXPECT_EQ(events.size(), 1u);
    });
    EXPECT_EQ(rc, 0);
}

TEST(BrowserWta, ARequestGoesToTheWtaManagerWithItsTerminator) {
    const int rc = brt::run([] {
        const RZ_Ucs2 url[] = {'w', 't', 'a', 'i', 0};
        // No server: not taken.
        EXPECT_EQ(ooc_send1(App()->wta, IFWTA_REQUEST, ooc_ptr(url)), 1u);
        wta_recorder::create(kWtaObject);
        EXPECT_EQ(ooc_send1(App()->wta, IFWTA_REQUEST, 0), 1u);
        EXPECT_EQ(ooc_send1(App()->wta, IFWTA_REQUEST, ooc_ptr(url)), 0u);
        ASSERT_TRUE(brt::pump_until([] { return wta_recorder::requests().size() == 1; }));
        const wta_recorder::Request& r = wta_recorder::requests()[0];
        EXPECT_EQ(r.id, WTA_MSG_WTAI_URL_REQ);
        ASSERT_EQ(r.body.size(), 10u);
        EXPECT_EQ(r.body[0] | r.body[1] << 8, 'w');
        EXPECT_EQ(r.body[8] | r.body[9] << 8, 0);
    });
    EXPECT_EQ(rc, 0);
}

TEST(BrowserWta, AnAnswerBeforeAnyPageSetsNothing) {
    const int rc = brt::run([] {
        // Even with a current WML interpreter.
        static const RZ_Wml_DisplayApi_t display{};
        static const RZ_Wml_TimerApi_t timer{};
        static const RZ_Wml_Api_t api{&display, &timer};
        RZ_Wml_Interp_t interp{};
        interp.mem_segment_general = RZ_WML_NO_SEGMENT;
        ASSERT_EQ(RZ_Wml_Init(&interp, &api, nullptr, RZ_WML_TASK_GO), RZ_STAT_SUCCESS);
        ASSERT_NE(RZ_Wae_Get(), nullptr);
        RZ_Wml_Interp_t* previous = RZ_Wae_Get()->wml;
        RZ_Wae_Get()->wml = &interp;
        const Bytes answer = wta_recorder::payload({WTA_MSG_WTAI_URL_RESP, 5, u"v"});
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(answer.size()));
        std::memcpy(m, answer.data(), answer.size());
        App()->state.pageShown = 0;
        ooc_send(App(), CL_MESSAGE_IN, 0, ooc_ptr(m), IFWTA_KEY_ANSWER);
        EXPECT_TRUE(RZ_Wml_VarList_IsEmpty(interp.var_list));
        RZ_Wae_Get()->wml = previous;
        RZ_Wml_Reset(&interp);
    });
    EXPECT_EQ(rc, 0);
}

}  // namespace

}  // namespace menu_wta_test
