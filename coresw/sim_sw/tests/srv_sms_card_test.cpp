// The SIM server's SMS services against the simulated card
// (sim_card_phone.h): the real link layer, the upper layer's loop and in
// SIM_SERVER_TASK the SIM server with its services as the phone installs
// them; a client task (sim_card_client.h) sends the resource 9 requests.
// SMS parameters are written with their alpha identifier and read back; a
// cell broadcast page goes to a card with service 25 as the CELL BROADCAST
// DOWNLOAD envelope (D2), which tshark's etsi_cat decodes. Each scenario is
// a process of its own; every wait is bounded (a minute at most).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os.h"
#include "sim_apdu_capture.h"
#include "sim_card_client.h"
#include "sim_card_phone.h"
#include "sim_msg.h"
#include "srv_sms.h"
#include "upl_atk_etsi_cat.h"

namespace srv_sms_card_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace simclient;

// The test card with data download via SMS-CB (service 25).
simcard::Card CbCard() {
    simcard::Card c = simcard::test_card();
    c.ef(0x6F38)->data[6] = 0x03;
    return c;
}

Bytes Text(const std::u16string& text) {
    Bytes b;
    for (char16_t c : text) {
        b.push_back(static_cast<std::uint8_t>(c >> 8));
        b.push_back(static_cast<std::uint8_t>(c));
    }
    return b;
}

const Bytes kDa = {4, 0x91, 0x21, 0x43, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const Bytes kSca = {7, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50, 0xFF, 0xFF, 0xFF, 0xFF};

Bytes Page() {
    Bytes b = {9, SIM_SMS_CB_REQ, SIM_SMS_CB_DOWNLOAD, 0x31, 0x00, 0x20, 0x10, 0x01, 0x11, 0, 0, 0};
    for (int i = 0; i < 82; ++i) b.push_back(static_cast<std::uint8_t>(0x41 + i % 26));
    return b;
}

// The envelope of the page: D2, the devices network to card, the page.
Bytes CbEnvelope() {
    const Bytes page = Page();
    Bytes e = {0xD2, 0x5E, 0x02, 0x02, 0x83, 0x81, 0x0C, 0x58};
    e.insert(e.end(), page.begin() + 3, page.begin() + 9);
    e.insert(e.end(), page.begin() + 12, page.end());
    return e;
}

void Script() {
    StartUpComplete();
    os_msg_send_wait(SIM_SERVER_TASK, kGo);
    ASSERT_TRUE(AwaitIndHead({0, 0xEF, 5, 0x2B, 8, 1}));
    // Record 1 of EF SMSP written: every parameter present, the alpha "Home".
    Bytes write = {1, SIM_SMS_REQ, SIM_SMS_PARAM_WRITE, 1, 0x00, 0x00, 0x00, 0xA7};
    write.insert(write.end(), kDa.begin(), kDa.end());
    write.insert(write.end(), kSca.begin(), kSca.end());
    const Bytes text = Text(u"Home");
    write.insert(write.end(), {0, 5, 0, 0});
    write.insert(write.end(), text.begin(), text.end());
    write.insert(write.end(), {0, 0});
    EXPECT_EQ(Ask(write), (Bytes{1, 0xBD, SIM_SMS_PARAM_WRITE, 0x01}));
    // Read back: the parameters and the alpha identifier.
    const Bytes read = Ask({2, SIM_SMS_REQ, SIM_SMS_PARAM_READ, 1});
    ASSERT_EQ(read.size(), 38u + 2 * 5);
    EXPECT_EQ(Bytes(read.begin(), read.begin() + 8), (Bytes{2, 0xBD, SIM_SMS_PARAM_READ, 0x01, 1, 0xE0, 0, 0}));
    EXPECT_EQ(Bytes(read.begin() + 8, read.begin() + 12), (Bytes{4, 0x91, 0x21, 0x43}));
    EXPECT_EQ(Bytes(read.begin() + 20, read.begin() + 28), Bytes(kSca.begin(), kSca.begin() + 8));
    EXPECT_EQ(read[32], 0xA7);
    EXPECT_EQ(read[33], 5);
    Bytes home = Text(u"Home");
    home.insert(home.end(), {0, 0});
    EXPECT_EQ(Bytes(read.begin() + 36, read.begin() + 46), home);
    // The cell broadcast page to the card: D2 answered 90 00.
    EXPECT_EQ(Ask(Page()), (Bytes{9, 0xD1, SIM_SMS_CB_DOWNLOAD, 0x01}));
    Bytes apdu = {0xA0, 0xC2, 0x00, 0x00, 0x60};
    const Bytes envelope = CbEnvelope();
    apdu.insert(apdu.end(), envelope.begin(), envelope.end());
    apdu.insert(apdu.end(), {0x90, 0x00});
    EXPECT_TRUE(sim_apdu::capture_holds(apdu));
}

TEST(SmsServicesWithTheCard, ParametersWrittenAndReadAndACellBroadcastPageDownloaded) {
    simcard::Phone phone(CbCard());
    phone.capture(true);
    Prepare(phone, Script);
    ASSERT_EQ(phone.run(), 0);
    if (!etsi_cat::tshark_available()) GTEST_SKIP() << "tshark is not installed";
    const std::string path = phone.folder() + "/cb_envelope.pcap";
    // The envelope's objects after its tag and length.
    const Bytes envelope = CbEnvelope();
    ASSERT_TRUE(etsi_cat::pcap_write(path, {Bytes(envelope.begin() + 2, envelope.end())}));
    const auto rows = etsi_cat::fields(path, {"etsi_cat.comp_tlv.src_dev", "etsi_cat.comp_tlv.dst_dev",
                                              "_ws.malformed"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "0x83");
    EXPECT_EQ(rows[0][1], "0x81");
    EXPECT_TRUE(rows[0][2].empty() || rows[0][2] == "<MISSING>");
}

}  // namespace

}  // namespace srv_sms_card_test
