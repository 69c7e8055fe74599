// Call control by the SIM against the simulated card (sim_card_phone.h): the
// real link layer, the upper layer's loop and in SIM_SERVER_TASK the SIM
// server with its services as the phone installs them; a client task
// (sim_card_client.h) sends SIM_SAT_REQ on resource 9 as the toolkit server
// does. The card has call control (service 28) and a stored reply, which
// the card simulator gives to the next CALL CONTROL envelope. The FDN check
// asks the tests' phonebook on the client's task. Each scenario is a
// process of its own; every wait is bounded (a minute at most).
#include <gtest/gtest.h>

#include <vector>

#include "pb_test_responder.h"
#include "os.h"
#include "sim_apdu_capture.h"
#include "sim_card_client.h"
#include "sim_card_phone.h"
#include "sim_msg.h"
#include "sim_server.h"
#include "sim_simulator_if.h"
#include "srv_cc.h"

namespace srv_cc_card_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace simclient;

const Bytes kLocation = {0x62, 0xF2, 0x10, 0x00, 0x01, 0x00, 0x2A};

// The test card with call control by the SIM.
simcard::Card CallControlCard() {
    simcard::Card c = simcard::test_card();
    c.ef(0x6F38)->data[6] = 0xC0;  // services 25 to 28: 28
    return c;
}

// SIM_SAT_REQ for the number, with its TON/NPI and the location.
Bytes Request(std::uint8_t tid, const std::u16string& number) {
    Bytes b = {tid, SIM_SAT_REQ, SIM_SAT_CALL_CONTROL, 1, 2, 0, 0, 0};
    const std::size_t chars = number.size() + 1;
    const std::size_t length = (8 + 2 * chars + 3) & ~std::size_t{3};
    Bytes address = {0, static_cast<std::uint8_t>(SIM_SB_ADDRESS), 0, static_cast<std::uint8_t>(length), 1, 0x81,
                     static_cast<std::uint8_t>(chars), 0};
    for (char16_t c : number) {
        address.push_back(static_cast<std::uint8_t>(c >> 8));
        address.push_back(static_cast<std::uint8_t>(c));
    }
    address.resize(length, 0);
    b.insert(b.end(), address.begin(), address.end());
    const Bytes location = {0, static_cast<std::uint8_t>(SIM_SB_LOCATION), 0, 11};
    b.insert(b.end(), location.begin(), location.end());
    b.insert(b.end(), kLocation.begin(), kLocation.end());
    return b;
}

// "Allowed with modifications": the card's number 1234.
const Bytes kReply = {0x02, 0x05, 0x86, 0x03, 0x81, 0x21, 0x43};

void ModifiedScript() {
    StartUpComplete();
    os_msg_send_wait(SIM_SERVER_TASK, kGo);
    ASSERT_TRUE(AwaitIndHead({0, 0xEF, 5, 0x2B, 8, 1}));
    ASSERT_EQ(sim_simulator_if_call_control_reply(static_cast<std::uint32_t>(kReply.size()), kReply.data()), SIM_OK);
    // SIM_SAT_RESP: allowed with modifications, the card's number as the
    // address sub-block (TON/NPI 0x81, 5 characters with the terminator).
    const Bytes answer = Ask(Request(1, u"0123"));
    const Bytes expected = {1, SIM_SAT_RESP, SIM_SAT_CALL_CONTROL, SIM_SAT_MODIFIED, 0, 1, 0, 0,
                            0, 0x22, 0, 20, 1, 0x81, 5, 0,
                            0, '1', 0, '2', 0, '3', 0, '4', 0, 0, 0, 0};
    EXPECT_EQ(answer, expected);
    // The envelope the card answered: the devices, the address 0123 and the
    // location.
    Bytes envelope = {0xA0, 0xC2, 0x00, 0x00, 20, 0xD4, 18, 0x02, 0x02, 0x82, 0x81, 0x06, 0x03, 0x81, 0x10, 0x32,
                      0x13, 0x07};
    envelope.insert(envelope.end(), kLocation.begin(), kLocation.end());
    envelope.push_back(0x9F);
    envelope.push_back(static_cast<std::uint8_t>(kReply.size()));
    EXPECT_TRUE(sim_apdu::capture_holds(envelope));
    // The reply was the card's once: without one the card refuses the next
    // envelope (6F 00), an error of the card.
    EXPECT_EQ(Ask(Request(2, u"0123")),
              (Bytes{2, SIM_SAT_RESP, SIM_SAT_CALL_CONTROL, SIM_SAT_UNKNOWN_ERROR, 0, 0, 0, 0}));
    // A request without location goes to the card as an empty record: the
    // upper layer refuses it.
    Bytes no_location = Request(3, u"0123");
    no_location[4] = 1;
    EXPECT_EQ(Ask(no_location),
              (Bytes{3, SIM_SAT_RESP, SIM_SAT_CALL_CONTROL, SIM_SAT_INVALID_PARAMETER, 0, 0, 0, 0}));
}

TEST(CallControlWithTheCard, AStoredModificationAnswersTheRequestWithTheCardsNumber) {
    simcard::Phone phone(CallControlCard());
    phone.capture(true);
    Prepare(phone, ModifiedScript);
    EXPECT_EQ(phone.run(), 0);
}

// ---- The FDN check with the phonebook ----

// The test card with EF ADN readable and updatable while invalidated, so
// that fixed dialling can be switched on after the second code.
simcard::Card FdnCard() {
    simcard::Card c = simcard::test_card();
    c.ef(0x6F3A)->status = 0x05;
    return c;
}

void FdnScript() {
    // The phonebook on the client's task, resource 3.
    ASSERT_NE(pb_test_responder_create(PHONEBOOK_SERVER_OBJECT), nullptr);
    pb_test_responder_fdn_list({u"0123"});
    StartUpComplete();
    os_msg_send_wait(SIM_SERVER_TASK, kGo);
    ASSERT_TRUE(AwaitIndHead({0, 0xEF, 5, 0x2B, 8, 1}));
    ASSERT_TRUE(AwaitIndHead({0, 0xEF, 9, 0x0B, 8}));
    // Fixed dialling off: no phonebook query.
    EXPECT_EQ(Ask(FdnCheck(1, {u"0123"})), (Bytes{1, SIM_FDN_CHECK_RESP, 0xFA, SIM_FDN_CHECK_OFF, 0, 0, 0, 0}));
    EXPECT_TRUE(pb_test_responder_requests().empty());
    EXPECT_EQ(Ask(Pin2(2, "5678")), (Bytes{2, 0x02, 0x02, 0x01}));
    EXPECT_EQ(Ask({3, 0x0B, 9, 0, 1}), (Bytes{3, 0x0C, 9, 0x1E}));
    // A listed and an unlisted number: the listed one comes back passed.
    Bytes passed = {4, SIM_FDN_CHECK_RESP, 0xFA, SIM_FDN_CHECK_PASSED, 1, 0, 0, 0};
    const Bytes sb = FdnNumberSb(u"0123", SIM_FDN_NUMBER_PASSED);
    passed.insert(passed.end(), sb.begin(), sb.end());
    EXPECT_EQ(Ask(FdnCheck(4, {u"0123", u"0456"})), passed);
    // The phonebook was asked for the fixed dialling numbers, last number
    // first.
    const std::vector<PbTestRequestSeen> seen = pb_test_responder_requests();
    ASSERT_EQ(seen.size(), 2u);
    const char16_t* expected[] = {u"0456", u"0123"};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].id, PB_READ_REQ);
        ASSERT_GT(seen[i].header.size(), 7u);
        EXPECT_EQ(seen[i].header[7], PB_MEM_FDN);
        ASSERT_FALSE(seen[i].fields.empty());
        EXPECT_EQ(seen[i].fields[0].type, PB_FT_NUMBER);
        EXPECT_EQ(seen[i].fields[0].text, expected[i]);
    }
}

TEST(CallControlWithTheCard, AnFdnCheckOfAListedAndAnUnlistedNumberReturnsTheListedOne) {
    simcard::Phone phone(FdnCard());
    RouteToTask(kClientTask, {PHONEBOOK_SERVER_OBJECT});
    Prepare(phone, FdnScript);
    EXPECT_EQ(phone.run(), 0);
    RouteToTask(kClientTask, {});
}

}  // namespace

}  // namespace srv_cc_card_test
