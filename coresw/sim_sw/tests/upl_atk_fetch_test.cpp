// The proactive notice (message 4620) in the upper layer against a card of
// the test's own (upl_card_fake.h) behind the real link layer, on a kernel
// of the test's own: the FETCH it sends by the card's phase, the command
// decoded from the FETCH data and posted to the SIM server task's place,
// a rejected command answered at once, and the FETCH answers that are
// dropped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "os_mem.h"
#include "sim_l2.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"
#include "upl_atk_decode.h"
#include "upl_card_fake.h"
#include "upl_number.h"
#include "upl_service.h"
#include "upl_task.h"

namespace upl_atk_fetch_test {

namespace {

using fake::Bytes;

std::vector<Bytes> g_responded;  // command details and result of each response asked for
std::uint16_t g_status = 1;

std::uint16_t Respond(ProactiveCommandContext& c) {
    g_responded.push_back({c.details_tag, c.command_number, c.command_type, c.qualifier, c.general_result});
    return g_status;
}

const Bytes kDisplayText = {0xD0, 0x0F, 0x81, 0x03, 0x01, 0x21, 0x80, 0x82, 0x02,
                            0x81, 0x02, 0x8D, 0x04, 0x04, 'H',  'i',  '!'};
const Bytes kSendDtmf = {0xD0, 0x0C, 0x81, 0x03, 0x02, 0x14, 0x00, 0x82, 0x02, 0x81, 0x83, 0xAC, 0x01, 0x21};

std::vector<fake::Apdu> Fetches(const std::vector<fake::Apdu>& commands) {
    std::vector<fake::Apdu> f;
    for (const fake::Apdu& a : commands)
        if (a.ins() == SIM_INS_FETCH) f.push_back(a);
    return f;
}

// The notice as the link layer sends it, handled by the task's message path.
std::uint16_t Notice(std::uint8_t length) {
    auto* m = static_cast<sim_l2_proactive_msg*>(sim_upl_alloc(SIM_MSG_PROACTIVE_FETCH, sizeof(sim_l2_proactive_msg)));
    EXPECT_NE(m, nullptr);
    if (!m) return 0;
    m->length = length;
    return upl_message_handle(m);
}

void FetchScenario() {
    upl_proactive_responder_set(Respond);
    upl_session().init_level = 1;
    upl_card_active_set(true);
    upl_card_ready_set(true);
    fake::commands_take();
    fake::events_take();

    // Phase 2: the notice is ignored, no FETCH.
    upl_service_state()->phase = UPL_PHASE_2;
    fake::card().proactive = kDisplayText;
    EXPECT_EQ(Notice(static_cast<std::uint8_t>(kDisplayText.size())), UPL_RC_DONE);
    EXPECT_TRUE(Fetches(fake::commands_take()).empty());
    EXPECT_TRUE(fake::events_take().empty());

    // Phase 2+: FETCH with P3 = the notice's length; DISPLAY TEXT goes to
    // the server task with its record.
    upl_service_state()->phase = UPL_PHASE_2PLUS;
    EXPECT_EQ(Notice(static_cast<std::uint8_t>(kDisplayText.size())), UPL_RC_DONE);
    std::vector<fake::Apdu> f = Fetches(fake::commands_take());
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].header, (Bytes{0xA0, 0x12, 0x00, 0x00, static_cast<std::uint8_t>(kDisplayText.size())}));
    std::vector<fake::Event> events = fake::events_take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, UPL_ATK_EV_DISPLAY_TEXT);
    auto* record = reinterpret_cast<ProactiveDisplayText*>(events[0].a1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->qualifier, 0x80);
    EXPECT_EQ(record->text_coding, 0x04);
    ASSERT_EQ(record->text_length, 3);
    EXPECT_EQ(std::memcmp(record->text, "Hi!", 3), 0);
    upl_proactive_record_free(UPL_ATK_EV_DISPLAY_TEXT, record);
    EXPECT_TRUE(g_responded.empty());
    EXPECT_EQ(upl_proactive_context().command_number, 1);
    EXPECT_EQ(upl_proactive_context().raw, nullptr);  // the FETCH answer is gone

    // A command the phone does not know: answered at once (0x31), nothing
    // posted; a response that ends the session posts its end.
    fake::card().proactive = kSendDtmf;
    g_status = UPL_RC_PROACTIVE_END;
    EXPECT_EQ(upl_proactive_fetch(static_cast<std::uint8_t>(kSendDtmf.size())), UPL_RC_DONE);
    ASSERT_EQ(g_responded.size(), 1u);
    EXPECT_EQ(g_responded[0], (Bytes{0x81, 0x02, 0x14, 0x00, 0x31}));
    events = fake::events_take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, SIM_EV_PROACTIVE_SESSION_END);
    // The response finds the card gone: the task loop is told 660.
    g_status = UPL_RC_NO_CARD;
    EXPECT_EQ(upl_proactive_fetch(static_cast<std::uint8_t>(kSendDtmf.size())), UPL_RC_CARD_LOST);
    EXPECT_TRUE(fake::events_take().empty());
    g_responded.clear();
    g_status = 1;

    // FETCH answered with an error: nothing decoded, nothing answered.
    fake::force(SIM_INS_FETCH, {0x6F, 0x00});
    EXPECT_EQ(upl_proactive_fetch(static_cast<std::uint8_t>(kDisplayText.size())), UPL_RC_DONE);
    EXPECT_EQ(Fetches(fake::commands_take()).size(), 3u);  // the two of SEND DTMF and this one
    EXPECT_TRUE(fake::events_take().empty());
    EXPECT_TRUE(g_responded.empty());

    upl_proactive_context_clear(upl_proactive_context());
    upl_proactive_responder_set(nullptr);
}

TEST(SimProactiveFetch, NoticeFetchDecodeAndPost) { EXPECT_EQ(fake::run(FetchScenario), 0); }

}  // namespace

}  // namespace upl_atk_fetch_test
