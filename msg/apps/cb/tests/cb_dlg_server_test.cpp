// The routing dialog in the UI task's place beside the real SMS server (its
// tests' fixture: CS_MAIN_TASK with the server, the network simulation, the
// SIM card): the owner's routing lands in the server's topic routings under
// the dialog's address with byte 3 as the dialog sends it (type 0: the
// class-0 pages), a class-0 page of the network for that topic reaches the
// owner as a page record (a page of another class does not), and the final
// routing removes the dialog's routing before 0x6015.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "cb_dlg.h"
#include "cb_lib.h"
#include "kernel_harness.h"
#include "ooc.h"
#include "sms_msg.h"
#include "sms_server_fixture.h"
#include "sms_srv_cb.h"
#include "sms_srv_internal.h"

namespace cb_dlg_server_test {

namespace {

using sms_fx::Bytes;

std::mutex g_lock;
std::vector<CbPage> g_pages;
unsigned g_ended = 0;

struct Owner {
    const OocClass* cls;
};
Owner g_owner{};
void* g_dialog = nullptr;

OocWord OwnerPage(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* page = ooc_as<CB_PAGE_RECORD>(a1);
    if (!page) return 0;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_pages.push_back(*page);
    }
    sms_buf_free(page);
    return 0;
}
OocWord OwnerEnded(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    std::lock_guard<std::mutex> hold(g_lock);
    ++g_ended;
    g_dialog = nullptr;
    return 0;
}
const OocEvent kOwnerEvents[] = {{CB_DLG_PAGE, OwnerPage}, {CB_DLG_ENDED, OwnerEnded}, {0, nullptr}};
const OocClass kOwnerClass = {&kOwnerClass, &Object_Class, kOwnerEvents, 2, sizeof(Owner), "CbDlgTestOwner"};

struct Routing {
    std::uint8_t type = 0xFF;
    std::vector<std::uint16_t> ids;
    std::vector<std::uint8_t> languages;
};
// The server's topic routings of the object `object`.
std::vector<Routing> RoutingsOf(std::uint16_t object) {
    return sms_fx::InServer([object](SMS_Server* s) {
        std::vector<Routing> out;
        for (const SmsSrvCbTopicEntry* e = s->cb->topics; e; e = e->next) {
            if ((e->client_address & 0x3FF) != object) continue;
            Routing r;
            r.type = e->routing_type;
            for (std::size_t i = 0; i < e->id_count; ++i)
                r.ids.push_back(static_cast<std::uint16_t>(e->id_high[i] << 8 | e->id_low[i]));
            r.languages.assign(e->languages, e->languages + e->language_count);
            out.push_back(r);
        }
        return out;
    });
}

std::size_t Pages() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_pages.size();
}

void Body() {
    sms_fx::PhoneUp();
    std::uint16_t object = 0;
    sms_fx::InUi([&] {
        ooc_new(&kOwnerClass, &g_owner, 0, 0);
        g_dialog = cb_dlgApplication_create(0, &g_owner);
        ASSERT_NE(g_dialog, nullptr);
        object = static_cast<ConnLayer*>(g_dialog)->object;
        ooc_send0(g_dialog, CB_DLG_START);
        const std::uint16_t topics[] = {7, 0x1234};
        const std::uint8_t languages[] = {1};
        ooc_send1(g_dialog, CB_DLG_ROUTING, ooc_ptr(cb_routing_on_build(topics, 2, languages, 1)));
    });
    ASSERT_NE(object, 0);
    ASSERT_TRUE(kt::wait_until(
        [&] {
            std::uint8_t s = 0;
            sms_fx::InUi([&] { s = g_dialog ? cb_dlg_state(g_dialog) : 0; });
            return s == CB_DLG_ST_READY && !RoutingsOf(object).empty();
        },
        sms_fx::kWaitMs))
        << "state " << int([] {
               std::uint8_t s = 0xFF;
               sms_fx::InUi([&] { s = g_dialog ? cb_dlg_state(g_dialog) : 0xEE; });
               return s;
           }())
        << " routings " << RoutingsOf(object).size() << " object " << object;
    const std::vector<Routing> routings = RoutingsOf(object);
    ASSERT_EQ(routings.size(), 1u);
    EXPECT_EQ(routings[0].type, 0);  // byte 3 as the dialog clears it
    EXPECT_EQ(routings[0].ids, (std::vector<std::uint16_t>{7, 0x1234}));
    EXPECT_EQ(routings[0].languages, std::vector<std::uint8_t>{1});

    // A page of topic 7 from the network; the routing of type 0 takes the
    // class-0 pages (coding scheme 0x50), not the others (0x01, English).
    Bytes other = {0x40, 0x13, 0x00, 0x07, 0x01, 0x11};
    for (int i = 0; i < 82; ++i) other.push_back(0x20);
    sms_fx::CbPage(other);
    Bytes page = {0x40, 0x23, 0x00, 0x07, 0x50, 0x11};
    for (int i = 0; i < 82; ++i) page.push_back(static_cast<std::uint8_t>(0x41 + i % 20));
    sms_fx::CbPage(page);
    ASSERT_TRUE(kt::wait_until([] { return Pages() >= 1; }, sms_fx::kWaitMs));
    {
        std::lock_guard<std::mutex> hold(g_lock);
        const CbPage& p = g_pages.at(0);
        EXPECT_EQ(p.serial, 0x4023);
        EXPECT_EQ(p.message_id, 7);
        EXPECT_EQ(p.dcs, 0x50);
        EXPECT_EQ(p.page, 0x11);
        EXPECT_EQ(Bytes(p.content, p.content + 82), Bytes(page.begin() + 6, page.end()));
    }

    // The service off: the routing removed, then the end.
    sms_fx::InUi([] { ooc_send0(g_dialog, CB_DLG_ROUTING_FINAL); });
    ASSERT_TRUE(kt::wait_until(
        [] {
            std::lock_guard<std::mutex> hold(g_lock);
            return g_ended == 1;
        },
        sms_fx::kWaitMs));
    EXPECT_TRUE(RoutingsOf(object).empty());
    EXPECT_EQ(Pages(), 1u);
}
TEST(CbDlgServer, RoutingPagesAndTheEndOnTheSmsServer) { EXPECT_EQ(sms_fx::Run(Body), 0); }

}  // namespace

}  // namespace cb_dlg_server_test
