// A business card sent by text message on the simulated card's phone (the
// SMS server's fixture: the SIM tasks on the card, the real SMS server in
// CS_MAIN_TASK, the UI task's place): the message centre comes from the
// real message-centre number application, which reads parameter set 1
// from the SMS server, which reads it from the card's EF SMSP; the real
// versit server in the UI task's place gets message 1 with the text-message
// addressing block carrying that centre and the recipient typed in the real
// number query, and hands the card to a test object in the WDP server's
// place as a datagram to port 9204 with that centre and recipient.
// The UI task's place has no panel server: the options list's choice and
// the final note's end are given to the card as their dialogs would.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "bcard.h"
#include "cm_commgr.h"
#include "coding.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "object_recorder.h"
#include "opt_app.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pb_entry.h"
#include "pb_entry_data.h"
#include "pb_field.h"
#include "pb_protocol.h"
#include "query_deleg_driver.h"
#include "sms_server_fixture.h"
#include "obex_server.h"
#include "srvvxx.h"
#include "wdp_messages.h"
#include "versit_peers.h"

namespace bcard_sim_test {

namespace {

namespace rec = object_recorder;
namespace vp = versit_peers;
using sms_fx::Bytes;

// ---- The owner ----

std::mutex g_lock;
std::vector<std::pair<OocWord, OocWord>> g_reports;
OocWord OwnerEvent(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    if (id != BCARD_RESULT) return 0;
    std::lock_guard<std::mutex> lock(g_lock);
    g_reports.push_back({a1, a2});
    return 0;
}
const OocEvent kOwnerEvents[] = {{OOC_DEFAULT, OwnerEvent}, {0, nullptr}};
const OocClass kOwnerClass = {&kOwnerClass, nullptr, kOwnerEvents, 1, sizeof(OocObject), "BcardTestOwner"};
OocObject g_owner = {&kOwnerClass};
std::vector<std::pair<OocWord, OocWord>> Reports() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_reports;
}

// ---- The phonebook: the entry "Ann" 0301234 ----

void PhonebookIn(int, void* self, OocWord sender, const std::uint8_t* payload, std::uint32_t size) {
    if (size < 2 || payload[1] != PB_READ_REQ) return;
    kmf_msg_node* n = kmf_msg_node_new(PB_READ_RESP);
    kmf_sb_node* seq = kmf_sb_seq_new();
    kmf_sb_seq_append(seq, PbCard_TextSb(PB_FT_NAME, 1, reinterpret_cast<const ucs2_char*>(u"Ann"), 3, 0));
    kmf_sb_seq_append(seq, PbCard_TextSb(PB_FT_NUMBER, 2, reinterpret_cast<const ucs2_char*>(u"0301234"), 7, 0x81));
    kmf_sb_append(n, seq);
    std::uint8_t* m = nullptr;
    Bytes answer;
    if (kmf_msg_build(n, &m)) {
        answer.assign(m, m + kmf_payload_available(m));
        CM_KMFMes_Free(m);
    }
    kmf_msg_node_free(n);
    rec::Reply(self, sender, payload, answer);
}

// ---- The card: parameter set 1 with the centre +447700900123 ----

simcard::Card ParamCard() {
    simcard::Card c = simcard::test_card();
    // EF SMSP: a 12-byte alpha identifier, the indicators (centre present),
    // the destination, the centre (length 7, international, BCD), TP-PID,
    // TP-DCS, TP-VP.
    Bytes one = {'W', 'o', 'r', 'k'};
    one.resize(12, 0xFF);
    one.push_back(0xE9);
    one.insert(one.end(), 12, 0xFF);
    Bytes centre = {0x07, 0x91, 0x44, 0x77, 0x00, 0x09, 0x10, 0x32};
    centre.resize(12, 0xFF);
    one.insert(one.end(), centre.begin(), centre.end());
    one.insert(one.end(), {0x00, 0xFF, 0xA7});
    c.ef(0x6F42)->data = one;
    return c;
}

bcardApplication* g_card = nullptr;
const BcardStart g_start{0, PB_MEM_PHONE, 1, BCARD_OFFER_IR | BCARD_OFFER_SMS};

std::uint8_t State() {
    std::uint8_t s = 0xFF;
    sms_fx::InUi([&] { s = bcard_exists() ? g_card->g.state : 0xFF; });
    return s;
}
// The fixture's own object holds the WDP server's number: what it gets of
// the versit server is handed to the WDP party, which answers.
std::size_t g_port_seen = 0;
void PortsHandIn() {
    const auto kept = sms_fx::PortKept();
    for (; g_port_seen < kept.size(); ++g_port_seen) {
        const Bytes bytes = kept[g_port_seen].bytes;
        if ((kept[g_port_seen].key >> 8) == WDP_RESOURCE) sms_fx::InUi([&] { vp::wdp_in(bytes); });
    }
}
bool AwaitState(std::uint8_t state) {
    return kt::wait_until([&] {
        PortsHandIn();
        return State() == state;
    }, sms_fx::kWaitMs);
}

void Body() {
    sms_fx::PhoneUp();
    ASSERT_TRUE(sms_fx::ServerIdle());
    sms_fx::InUi([] {
        rec::SetHooks(PhonebookIn, nullptr);
        ASSERT_NE(rec::Register(0, PHONEBOOK_SERVER_OBJECT, PB_RESOURCE), 0);
        ASSERT_TRUE(vp::create(false));
    });
    ASSERT_TRUE(kt::wait_until([] {
        PortsHandIn();
        bool bound = false;
        sms_fx::InUi([&] { bound = vp::bound(); });
        return bound;
    }, sms_fx::kWaitMs)) << "the versit server's ports bound";
    sms_fx::InUi([] {
        g_card = static_cast<bcardApplication*>(bcardApplication_create(0, &g_owner));
        ASSERT_NE(g_card, nullptr);
        ooc_send(g_card, BCARD_START, ooc_ptr(&g_start), 0, 0);
    });
    // The entry read, the ways of sending offered; the second (text
    // message) chosen as the list reports it.
    ASSERT_TRUE(AwaitState(BCARD_S_LIST)) << "state " << +State();
    sms_fx::InUi([] {
        auto* list = static_cast<opt_delegApplication*>(g_card->opt_deleg);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(g_card->list_params->count, 2);
        list->frame.caller = nullptr;
        ooc_send(list, GEN_APP_TERMINATE, 0, 0, 0);
        ooc_send(g_card, OPT_DELEG_CHOSEN, 1, 0, 0);
        ooc_send(g_card, OPT_DELEG_GONE, 0, 0, 0);
    });
    // The centre from the card's set 1, handed over without a question;
    // then the recipient.
    ASSERT_TRUE(kt::wait_until([] {
        bool open = false;
        sms_fx::InUi([&] { open = query_driver::Open() != nullptr; });
        return open;
    }, sms_fx::kWaitMs)) << "the recipient query: state " << +State();
    sms_fx::InUi([] {
        EXPECT_EQ(g_card->g.state, BCARD_S_RECIPIENT_QUERY);
        ASSERT_NE(g_card->centre, nullptr);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(g_card->centre)), u"+447700900123");
        EXPECT_TRUE(query_driver::Accept(u"07700900456"));
    });
    ASSERT_TRUE(AwaitState(BCARD_S_RESULT_NOTE)) << "state " << +State();
    // Message 1 as the versit server got it.
    const std::vector<Bytes> seen = vp::card_requests();
    ASSERT_FALSE(seen.empty());
    ASSERT_GT(seen[0].size(), 1u);
    ASSERT_EQ(seen[0][1], PB_ENTRY_DATA_SEND);
    const Bytes bytes = seen[0];
    sms_fx::InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
        std::memcpy(m, bytes.data(), bytes.size());
        PbEntryData d{};
        ASSERT_EQ(pb_entry_data_unpack(m, &d), 1);
        EXPECT_EQ(d.byte2, PB_ENTRY_DATA_ADDRESS_SMS) << "kind 1";
        EXPECT_EQ(d.byte3, 2) << "the sequence and the block";
        ASSERT_NE(d.address, nullptr);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(d.address->centre)), u"+447700900123");
        EXPECT_EQ(d.address->recipientSize, 24);
        ASSERT_NE(d.address->recipient, nullptr);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(d.address->recipient)), u"07700900456");
        ASSERT_NE(d.sequence, nullptr);
        EXPECT_EQ(kmf_sb_bytes(d.sequence)[PB_REC_COUNT], 2);
        pb_entry_data_clear(&d);
        CM_KMFMes_Free(m);
        // The datagram the server sent: to port 9204 by that centre to that
        // recipient, the card as a vCard.
        const auto datagrams = vp::datagrams();
        ASSERT_EQ(datagrams.size(), 1u);
        EXPECT_EQ(datagrams[0].port, 9204);
        std::uint8_t centre[12] = {}, address[WDP_ADDRESS_MAX] = {};
        code_number_to_bcd(centre, "+447700900123");
        const int n = code_number_to_address(address, "07700900456");
        EXPECT_EQ(datagrams[0].centre, Bytes(centre, centre + centre[0] + 1));
        EXPECT_EQ(datagrams[0].recipient, Bytes(address, address + n));
        EXPECT_EQ(datagrams[0].data.rfind("BEGIN:VCARD", 0), 0u) << datagrams[0].data;
        EXPECT_NE(datagrams[0].data.find("Ann"), std::string::npos) << datagrams[0].data;
        EXPECT_NE(datagrams[0].data.find("0301234"), std::string::npos) << datagrams[0].data;
        // The note "Card sent" ends.
        EXPECT_EQ(g_card->result, BCARD_SENT);
        ooc_send(g_card, PANELAPP_NOTIFIED, BCARD_NTF_NOTE_END, 2, 2);
    });
    ASSERT_TRUE(kt::wait_until([] { return !Reports().empty(); }, sms_fx::kWaitMs));
    EXPECT_EQ(Reports()[0], (std::pair<OocWord, OocWord>{BCARD_SENT, 1}));
    sms_fx::InUi([] {
        vp::destroy();
        rec::SetHooks(nullptr, nullptr);
    });
}

}  // namespace

TEST(BcardSimCard, TextMessageCarriesTheCardsCentre) {
    sms_fx::Setup setup;
    setup.card = ParamCard();
    // The fixture's port receiver is the WDP server's number already.
    setup.ui_objects = {PHONEBOOK_SERVER_OBJECT, VERSIT_OBJECT, OBEX_OBJECT};
    EXPECT_EQ(sms_fx::Run(Body, setup), 0);
}

}  // namespace bcard_sim_test
