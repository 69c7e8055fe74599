// The SIM upper layer task against the simulated card behind the real link
// layer (the fixture of sim_card_phone.h): the task's own rounds start a
// card whose CHV1 is enabled, verify it, and start it again after a
// restart in start-up mode 13, where the task presents the remembered CHV1
// itself. The simple events are the ones the fixture's server place kept.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "os.h"
#include "os_mem.h"
#include "sim_card_phone.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"
#include "upl_number.h"
#include "upl_service.h"
#include "upl_task.h"

namespace upl_task_card_test {

namespace {

void Start() { sim_upl_send(const_cast<sim_upl_msg*>(sim_upl_const_msg(SIM_UPL_START))); }

// The events kept since `from` as {id, first argument}.
std::vector<std::pair<std::uint16_t, SimWord>> EventsFrom(std::size_t from) {
    std::vector<std::pair<std::uint16_t, SimWord>> e;
    const std::vector<simcard::Event> all = simcard::server_events();
    for (std::size_t i = from; i < all.size(); ++i) e.emplace_back(all[i].id, all[i].count ? all[i].args[0] : 0);
    return e;
}

// Lets the lower tasks (the server place keeping the events) run for a few
// ticks, as often as needed until `done` holds (bounded): the task waits for
// its own restart timer, and whatever else arrives meanwhile goes back to
// its queue.
template <class Pred>
bool Settle(Pred done) {
    for (int i = 0; i < 500 && !done(); ++i) {
        os_timer_start(SIM_CONTACT_LOST_TIMER, 2);
        for (;;) {
            const SimWord w = os_msg_receive();
            std::uint16_t id = 0;
            std::memcpy(&id, reinterpret_cast<const void*>(w), sizeof id);
            if (!os_block_known(reinterpret_cast<void*>(w)) && id == 4600) break;
            os_msg_send_no_wait(SIM_UPL_TASK, w);
        }
    }
    return done();
}

bool Has(const std::vector<std::pair<std::uint16_t, SimWord>>& events, std::uint16_t id, SimWord arg) {
    for (const auto& e : events)
        if (e.first == id && e.second == arg) return true;
    return false;
}

void Mode13Body() {
    UplSession& s = upl_session();

    // A first session: the card wants CHV1; the user's code is accepted.
    upl_task_start_mode(1);
    Start();
    EXPECT_EQ(upl_task_round(), UPL_RC_VERIFY_REQUIRED);
    EXPECT_EQ(upl_chv1_state(), UPL_CHV1_REQUIRED);
    ASSERT_EQ(sim_upl_code_send(SIM_UPL_PIN_VERIFY, "1234"), 1);
    EXPECT_EQ(upl_task_round(), UPL_RC_VERIFIED);
    EXPECT_EQ(upl_chv1_state(), UPL_CHV1_VERIFIED);
    EXPECT_EQ(s.verified_marker, UPL_VERIFIED_MARKER);
    EXPECT_EQ(s.session_verified, 1);
    EXPECT_TRUE(Settle([] { return Has(EventsFrom(0), SIM_EV_PIN_VERIFY, UI_SIM_PIN_VERIFY_OK); }));
    EXPECT_TRUE(Has(EventsFrom(0), SIM_EV_INIT, UI_SIM_PIN_VERIFY_REQUIRED));

    // The phone restarts in mode 13: the start-up presents the remembered
    // CHV1 itself, so that "verification required" never reaches the
    // dispatcher; the automatic verification reports the card initialised.
    std::size_t mark = simcard::server_events().size();
    upl_task_start_mode(UPL_STARTUP_MODE_KEEP_CHV);
    EXPECT_EQ(s.reverify_marker, UPL_REVERIFY_MARKER);
    EXPECT_EQ(s.verified_marker, 0u);
    Start();
    EXPECT_EQ(upl_task_round(), UPL_RC_DONE);
    EXPECT_EQ(s.reverify_marker, 0u);
    EXPECT_EQ(s.auto_reverify, 1);
    EXPECT_EQ(upl_task_round(), UPL_RC_VERIFIED);
    EXPECT_EQ(s.auto_reverify, 0);
    EXPECT_EQ(upl_chv1_state(), UPL_CHV1_VERIFIED);
    EXPECT_TRUE(upl_card_ready());
    {
        EXPECT_TRUE(Settle([mark] { return Has(EventsFrom(mark), SIM_EV_PIN_ENABLE, UI_SIM_PIN_ENABLE_OK); }));
        const auto e = EventsFrom(mark);
        EXPECT_FALSE(Has(e, SIM_EV_INIT, UI_SIM_PIN_VERIFY_REQUIRED));
        EXPECT_FALSE(Has(e, SIM_EV_PIN_VERIFY, UI_SIM_PIN_VERIFY_OK));
        EXPECT_TRUE(Has(e, SIM_EV_INIT, UI_SIM_INIT_OK));
        EXPECT_TRUE(Has(e, SIM_EV_PIN_ENABLE, UI_SIM_PIN_ENABLE_OK));
    }

    // The card lost and restarted, by the contact-lost timer's message
    // (4600) or by the start request that follows the link layer's retry:
    // the link layer's error restart tears the session down through the
    // upper hooks, and the verified session is verified again the same way.
    static const sim_l2_record kLost = [] {
        sim_l2_record r{};
        r.kind = SIM_L2_CARD_LOST;
        return r;
    }();
    const sim_upl_msg restart = {4600};
    for (bool by_timer : {true, false}) {
        mark = simcard::server_events().size();
        ASSERT_EQ(s.session_verified, 1);
        // No initialisation job in between: the round waits for the link
        // layer's card-lost message.
        s.idle = 1;
        os_msg_send_wait(SIM_L2_TASK, reinterpret_cast<SimWord>(&kLost));
        EXPECT_EQ(upl_task_round(), UPL_RC_DONE);
        EXPECT_EQ(s.card_lost, 1) << by_timer;
        EXPECT_EQ(s.startup_needed, 1) << by_timer;
        EXPECT_EQ(s.card_status, UPL_CARD_UNKNOWN) << by_timer;
        EXPECT_FALSE(upl_card_ready()) << by_timer;
        EXPECT_TRUE(Settle([mark] { return Has(EventsFrom(mark), SIM_EV_CARD, SIM_CARD_REACHABLE); })) << by_timer;
        if (by_timer) sim_upl_send(const_cast<sim_upl_msg*>(&restart));
        else Start();
        EXPECT_EQ(upl_task_round(), UPL_RC_DONE) << by_timer;
        EXPECT_EQ(s.card_lost, 0) << by_timer;
        EXPECT_EQ(s.auto_reverify, 1) << by_timer;
        EXPECT_EQ(upl_task_round(), UPL_RC_VERIFIED) << by_timer;
        EXPECT_EQ(upl_chv1_state(), UPL_CHV1_VERIFIED) << by_timer;
        EXPECT_TRUE(Settle([mark] { return Has(EventsFrom(mark), SIM_EV_PIN_ENABLE, UI_SIM_PIN_ENABLE_OK); }));
        EXPECT_FALSE(Has(EventsFrom(mark), SIM_EV_INIT, UI_SIM_PIN_VERIFY_REQUIRED)) << by_timer;
        s.startup_needed = 0;
    }

    // Another restart in mode 13 before any code was accepted again: the
    // card asks for CHV1 as after any start.
    s.verified_marker = 0;
    mark = simcard::server_events().size();
    upl_task_start_mode(UPL_STARTUP_MODE_KEEP_CHV);
    EXPECT_EQ(s.reverify_marker, 0u);
    EXPECT_STREQ(s.chv1, "");
    Start();
    EXPECT_EQ(upl_task_round(), UPL_RC_VERIFY_REQUIRED);
    EXPECT_TRUE(Settle([mark] { return Has(EventsFrom(mark), SIM_EV_INIT, UI_SIM_PIN_VERIFY_REQUIRED); }));
}

// The fixture's card shows no supply voltage class in its file
// characteristics, which marks a 5 V card that the phone refuses; its MF
// line is given 3 V technology (0x10) here.
void ThreeVolt(const simcard::Phone& phone) {
    const std::string path = phone.folder() + "/sim_data.txt";
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    std::string data = text.str();
    const std::string mf = "\n3F00,";
    const std::size_t at = data.find(mf);
    ASSERT_NE(at, std::string::npos);
    const std::size_t field = at + mf.size();
    const unsigned characteristics = std::stoul(data.substr(field, 2), nullptr, 16) | 0x10;
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", characteristics);
    data.replace(field, 2, hex);
    std::ofstream(path, std::ios::binary) << data;
}

}  // namespace

TEST(SimUpperLayerWithTheCard, Mode13RestartPresentsTheRememberedChv1) {
    simcard::Card card = simcard::test_card();
    card.chv1_enabled = true;
    simcard::Phone phone(card);
    ThreeVolt(phone);
    phone.upper(Mode13Body);
    EXPECT_EQ(phone.run(), 0);
}

}  // namespace upl_task_card_test
