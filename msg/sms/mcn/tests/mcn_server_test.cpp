// The cell info display against the real SMS server and network server in
// the UI task's place of the SMS server's running phone (sms_server_fixture.h,
// the simulated card): the stored setting read and written in the server's
// settings group 1, topic 50 subscribed and dropped, and a page of
// identifier 50 from the network forwarded to the application, which shows
// its text. The UI place has no panel server (the notes and the soft
// indication go nowhere) and no packet-data service: sinks in the places of
// the menu server and the packet-data service keep what the application
// sends them, and the test gives the data service's answer. The real SIM
// server answers the capability questions from the simulated card.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "mcn.h"
#include "sim_card_client.h"
#include "sim_msg.h"
#include "sms_server_fixture.h"
#include "sms_server_msg.h"
#include "sms_test_support.h"
#include "sms_test_util.h"

namespace mcn_server_test {
namespace {

using sms_fx::Bytes;

// The application's number in the test (the fixture's UI place routes
// numbers below 128); the menu server's and the packet-data service's
// objects, which their resources name.
constexpr std::uint16_t kAppObject = 0x57, kMenuObject = 0x3F, kDataObject = 0x4D;

std::mutex g_lock;
std::vector<std::pair<std::uint16_t, Bytes>> g_sunk;

struct Sink {
    ConnLayer cl;
    std::uint16_t object;
};
OocWord SinkIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_sunk.emplace_back(static_cast<Sink*>(o)->object, Bytes(p, p + kmf_payload_available(p)));
    }
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kSinkEvents[] = {{CL_MESSAGE_IN, SinkIn}, {0, nullptr}};
const OocClass kSinkClass = {&kSinkClass, &ConnLayer_Class, kSinkEvents, 1, sizeof(Sink), "McnTestSink"};
Sink g_menu, g_data;

std::size_t SunkBy(std::uint16_t object, std::uint8_t id) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::size_t n = 0;
    for (const auto& s : g_sunk) n += s.first == object && s.second.size() > 1 && s.second[1] == id;
    return n;
}

void Inject(std::uint8_t resource, const Bytes& payload) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
    ASSERT_NE(m, nullptr);
    std::memcpy(m, payload.data(), payload.size());
    ooc_send(mcn_instance(), CL_MESSAGE_IN, 0, ooc_ptr(m), static_cast<OocWord>(resource << 8 | payload[1]));
}

std::uint8_t State() {
    std::uint8_t s = 0;
    sms_fx::InUi([&] { s = mcn_state(); });
    return s;
}
bool AwaitState(std::uint8_t state) {
    const bool got = kt::wait_until([&] { return State() == state; }, sms_fx::kWaitMs);
    EXPECT_TRUE(got) << "state " << int(state) << ", now " << int(State());
    return got;
}

// A page of the network: serial, identifier, coding scheme, page
// parameter, then the 7-bit text (the fixture pads it with CRs).
Bytes NetworkPage(std::uint16_t id, const std::string& text) {
    Bytes p = {0x40, 0x11, static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id), 0x0F, 0x11};
    Bytes content(82, 0);
    for (std::size_t i = 0; i < 93; ++i) {
        const std::uint8_t s = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0x0D;
        const std::size_t bit = 7 * i;
        content[bit / 8] = static_cast<std::uint8_t>(content[bit / 8] | s << (bit % 8));
        if (bit % 8 > 1 && bit / 8 + 1 < content.size())
            content[bit / 8 + 1] = static_cast<std::uint8_t>(content[bit / 8 + 1] | s >> (8 - bit % 8));
    }
    p.insert(p.end(), content.begin(), content.end());
    return p;
}

void Body() {
    sms_fx::PhoneUp();
    ASSERT_TRUE(sms_fx::ServerIdle());
    static sms_test::EnglishTexts* english = new sms_test::EnglishTexts();
    (void)english;
    // The server's flag starts off.
    ASSERT_EQ(sms_fx::Ask({1, SMS_SETTING_READ_REQ, SMS_SETTING_FLAG, 0}, SMS_SETTING_READ_RESP).at(6), 0);
    sms_fx::InUi([] {
        for (Sink* s : {&g_menu, &g_data}) {
            s->cl = ConnLayer{&kSinkClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
            s->object = s == &g_menu ? kMenuObject : kDataObject;
            ASSERT_NE(CM_ComMgr_Register(s, s->object, 0), 0);
            CM_ComMgr_SetReady(s);
        }
        mcnApplication_start_entry(kAppObject);
        ASSERT_NE(mcn_instance(), nullptr);
        ooc_send0(mcn_instance(), CL_START);
        // The card's ready state came before the application was made.
        Inject(0x09, {0, 0xEF, 0, 11});
        EXPECT_EQ(mcn_state(), MCN_S_WAIT_CAPABILITY_A);
    });
    // The real SIM server allows the service on the test card; the real SMS
    // server's answer: off.
    ASSERT_TRUE(AwaitState(MCN_S_IDLE));
    EXPECT_EQ(SunkBy(kMenuObject, 0x0C), 1u) << "the mark of off";
    // Switched on in the menu: the network server answers 0x36 (as a
    // message it does not know), the server writes the flag.
    sms_fx::InUi([] { Inject(0x18, {0, 0x00, 0x03, 0x03, 2, 0}); });
    ASSERT_TRUE(AwaitState(MCN_S_WAIT_DATA_SERVICE));
    EXPECT_EQ(sms_fx::Ask({2, SMS_SETTING_READ_REQ, SMS_SETTING_FLAG, 0}, SMS_SETTING_READ_RESP).at(6), 1);
    EXPECT_EQ(SunkBy(kDataObject, 0x19), 1u);
    sms_fx::InUi([] { Inject(0x31, {0, 0x1A, 0, 0}); });
    // Topic 50 at the server, then the short window. It lasts five seconds
    // of the phone's time, which a busy machine can spend between two
    // looks: the long window after it is listening as well.
    const bool listening = kt::wait_until(
        [] {
            const std::uint8_t s = State();
            return s == MCN_S_SHORT_WINDOW || s == MCN_S_LONG_WINDOW;
        },
        sms_fx::kWaitMs);
    ASSERT_TRUE(listening) << "no listening window, state " << int(State());
    const std::uint32_t listening_from = sms_fx::Tick();
    // A page of another identifier does not reach the application; one of 50
    // does and shows.
    sms_fx::CbPage(NetworkPage(51, "Elsewhere"));
    sms_fx::CbPage(NetworkPage(50, "Mid Town"));
    ASSERT_TRUE(AwaitState(MCN_S_SHOWN));
    EXPECT_LT(sms_fx::Tick() - listening_from, 12000u) << "within the two windows";
    std::u16string shown;
    sms_fx::InUi([&] { shown = smst::S(mcn_indicator_text()); });
    EXPECT_EQ(shown, u"Mid Town");
    // The topic was dropped: a second page is not forwarded.
    const std::size_t pages = sms_fx::TrafficOf(sms_fx::Key(SMS_CB_ROUTING_PAGE), false).size();
    EXPECT_EQ(pages, 1u);
    sms_fx::CbPage(NetworkPage(50, "Far Town"));
    // Behind the page in the server's queue: once answered, the page was
    // dealt with.
    sms_fx::Ask({3, SMS_SETTING_READ_REQ, SMS_SETTING_FLAG, 0}, SMS_SETTING_READ_RESP);
    EXPECT_EQ(sms_fx::TrafficOf(sms_fx::Key(SMS_CB_ROUTING_PAGE), false).size(), pages);
    sms_fx::InUi([] { mcn_forget_for_test(); });
}

sms_fx::Setup PhoneSetup() {
    sms_fx::Setup s;
    s.ui_timers = true;  // the listening windows
    s.before_start = [] { simclient::RouteAlsoToTask(SIM_UI_TASK, {kAppObject, kMenuObject, kDataObject}); };
    return s;
}

TEST(McnWithServer, SettingTopicAndPageAtTheRealServer) { EXPECT_EQ(sms_fx::Run(Body, PhoneSetup()), 0); }

}  // namespace
}  // namespace mcn_server_test
