// The cell broadcast application beside the real SMS server (its tests'
// fixture: CS_MAIN_TASK with the server, the network simulation, the SIM
// card), in the UI task's place at object 0xDB with the real routing
// dialog: service on with topic 7 and English puts both routings into the
// server's topic routings (the dialog's of type 0, the application's of
// type 8); a page of topic 7 from the network reaches the application and
// is stored and announced; service off removes both routings.
#include <gtest/gtest.h>

#include <vector>

#include "cb_app.h"
#include "cb_app_internal.h"
#include "cb_mm.h"
#include "kernel_harness.h"
#include "sms_server_fixture.h"
#include "sms_srv_cb.h"
#include "sms_srv_internal.h"

namespace cb_app_server_test {

namespace {

using sms_fx::Bytes;

struct Routing {
    std::uint16_t object;
    std::uint8_t type;
    std::vector<std::uint16_t> ids;
    std::vector<std::uint8_t> languages;
};
std::vector<Routing> Routings() {
    return sms_fx::InServer([](SMS_Server* s) {
        std::vector<Routing> out;
        for (const SmsSrvCbTopicEntry* e = s->cb->topics; e; e = e->next) {
            Routing r{static_cast<std::uint16_t>(e->client_address & 0x3FF), e->routing_type, {}, {}};
            for (std::size_t i = 0; i < e->id_count; ++i)
                r.ids.push_back(static_cast<std::uint16_t>(e->id_high[i] << 8 | e->id_low[i]));
            r.languages.assign(e->languages, e->languages + e->language_count);
            out.push_back(r);
        }
        return out;
    });
}
std::uint8_t State() {
    std::uint8_t s = 0;
    sms_fx::InUi([&] { s = cb_app_state(cb_app_instance()); });
    return s;
}

void Body() {
    sms_fx::PhoneUp();
    sms_fx::InUi([] {
        cbmm_power_on();
        CbTopicRecord r{};
        r.topic = 7;
        r.name[0] = 'N';
        r.selected = 1;
        ASSERT_TRUE(cb_topic_create(&r));
        cb_app_delegates_use(nullptr);
        cbApplication_create(CB_APP_OBJECT, nullptr);
        cbApplication* a = cb_app_instance();
        a->menu_sender = a;
        a->varek_loaded = 1;
        a->language_mask[0] = 0x80;  // English
        a->language_count = 1;
        a->g.panel_owner = CB_ST_IDLE;
        a->flow = CB_FLOW_SERVICE;
        a->flow_step = CB_CTX_ON;
        cb_app_routing_update(a, CB_MODE_ON, CB_CTX_ON);
    });
    ASSERT_TRUE(kt::wait_until([] { return State() == CB_ST_IDLE && Routings().size() == 2; }, sms_fx::kWaitMs))
        << "state " << int(State()) << " routings " << Routings().size();
    std::uint16_t dialog = 0;
    sms_fx::InUi([&] { dialog = static_cast<ConnLayer*>(cb_app_instance()->dialog)->object; });
    for (const Routing& r : Routings()) {
        SCOPED_TRACE(r.object);
        EXPECT_TRUE(r.object == CB_APP_OBJECT || r.object == dialog);
        EXPECT_EQ(r.type, r.object == CB_APP_OBJECT ? CB_ROUTING_TYPE_TOPICS : 0);
        EXPECT_EQ(r.ids, (std::vector<std::uint16_t>{7}));
        EXPECT_EQ(r.languages, (std::vector<std::uint8_t>{1}));
    }

    // A page of topic 7 (network scope, English, 7-bit): stored and
    // announced by the new-message notification.
    Bytes page = {0x40, 0x13, 0x00, 0x07, 0x01, 0x11};
    for (int i = 0; i < 82; ++i) page.push_back(0x20);
    page[6] = 0x48;  // "H"
    sms_fx::CbPage(page);
    ASSERT_TRUE(kt::wait_until(
        [] {
            bool shown = false;
            sms_fx::InUi([&] { shown = cb_app_new_shown(cb_app_instance()); });
            return shown;
        },
        sms_fx::kWaitMs));
    sms_fx::InUi([] {
        std::uint16_t n = 0;
        cbmm_arrival_order(&n);
        EXPECT_EQ(n, 1u);
    });

    // Service off: the dialog's routing removed before the application's.
    sms_fx::InUi([] {
        cbApplication* a = cb_app_instance();
        a->flow = CB_FLOW_SERVICE;
        a->flow_step = CB_CTX_OFF;
        cb_app_routing_update(a, CB_MODE_OFF, CB_CTX_OFF);
    });
    ASSERT_TRUE(kt::wait_until([] { return State() == CB_ST_IDLE && Routings().empty(); }, sms_fx::kWaitMs))
        << "state " << int(State()) << " routings " << Routings().size();
    sms_fx::InUi([] {
        EXPECT_FALSE(cb_app_instance()->dialog_exists);
        EXPECT_EQ(cb_app_mode(cb_app_instance()), CB_MODE_OFF);
    });
}

}  // namespace

TEST(CbAppServer, RoutingAndPagesOnTheSmsServer) {
    sms_fx::Setup setup;
    setup.ui_objects = {CB_APP_OBJECT};
    EXPECT_EQ(sms_fx::Run(Body, setup), 0);
}

}  // namespace cb_app_server_test
