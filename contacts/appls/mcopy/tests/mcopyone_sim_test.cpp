// The copy of one entry to the SIM memory of the real phonebook server,
// whose SIM list comes from the real SIM server's dialling-number services
// on the simulated test card (the SIM tasks in the run's process, three ADN
// records with 16-byte alpha identifiers); the security server scripted.
// An entry of three numbers moved to the SIM becomes three SIM entries, the
// name, the name with 1 and with 2, and the source is erased after the
// last; a name that fills the card's alpha field takes its suffix over its
// last character; a UCS-2 name is cut by whole characters; a move of the
// first number only erases that number; the full card gives status 5.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "adn_card.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "erase_servers.h"
#include "gsm_lib.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "mcopyone.h"
#include "note_app.h"
#include "pb_lmem.h"
#include "pb_memif.h"
#include "pb_notes.h"
#include "pb_protocol.h"
#include "pb_server.h"
#include "pb_test_phone.h"
#include "sec_card_fixture.h"
#include "ui_services.h"

namespace mcopyone_sim {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

simcard::Card AdnCard() { return adn_card::Card({{"Ann", "0401"}, {"Bob", "0402"}, {"Cat", "0403"}}); }

// The card's ADN record `n` (1-based): its alpha identifier as text (up
// to the first 0xFF) and its digits.
adn_card::Adn AdnOnCard(unsigned n) { return adn_card::Decode(adn_card::OnCard(n)); }

void Make() {
    pb_test_phone::ServerInUiTask();
    erase_test::UpWith(false);
}

using adn_card::PhoneUsed;
using adn_card::SimUsed;

McopyoneResult g_result{};
OocWord g_mode = 0;
int g_reported = 0;
void Watch() {
    g_reported = 0;
    ClearResults();
    OnResult([](const Result& r) {
        if (r.event != MCOPYONE_RESULT) return;
        ++g_reported;
        g_result = *ooc_as<const McopyoneResult>(r.a1);
        g_mode = r.a2;
    });
}

kmf_sb_node* Entry(const char16_t* name, std::initializer_list<const char16_t*> numbers, std::uint16_t location) {
    kmf_sb_node* seq = kmf_sb_seq_new();
    std::uint8_t* h = kmf_sb_bytes(seq);
    h[PB_REC_MEMORY] = PB_MEM_PHONE;
    pb_put16(h + PB_REC_LOCATION, location);
    pb_sb_name_to_seq(reinterpret_cast<const ucs2_char*>(name), seq, 0x80);
    std::uint8_t index = 1;
    for (const char16_t* n : numbers) {
        pb_sb_number_to_seq(reinterpret_cast<const ucs2_char*>(n), 1, seq, 0x80);
        // Each number its own index byte, as the phone memory gives them.
        kmf_sb_node* last = kmf_sb_seq_first(seq);
        while (last->next) last = last->next;
        kmf_sb_bytes(last)[4] = index++;
    }
    return seq;
}

McopyoneStart g_start{};
void Copy(std::uint8_t mode, kmf_sb_node* entry, std::uint8_t source = 0, std::uint16_t location = 0,
          std::uint8_t first_number_only = 0) {
    g_start = McopyoneStart{};
    g_start.mode = mode;
    g_start.entry = entry;
    g_start.source_memory = source;
    g_start.location = location;
    g_start.first_number_only = first_number_only;
    g_start.target_memory = PB_MEM_SIM;
    g_start.no_code_check = 1;
    Watch();
    InUi([] { ooc_send(mcopyoneApplication_create(0, Caller()), MCOPYONE_START, ooc_ptr(&g_start), 0, 0); });
    ASSERT_TRUE(sec_card::CardUntil([] { return g_reported > 0 && mcopyone_instance() == nullptr; }));
    EXPECT_EQ(g_reported, 1);
}

void Scenario() {
    adn_card::PhoneUp(Make, 3);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    // The phone entry to move: Zed at location 1 of the phone memory.
    pb_test_phone::Write({{u"Zed", u"0501"}});
    ASSERT_EQ(PhoneUsed(), 1);
    kmf_sb_node* zed = nullptr;
    InUi([&] { zed = Entry(u"Zed", {u"0501", u"0502", u"0503"}, 1); });
    Copy(MCOPYONE_MOVE, zed);
    EXPECT_EQ(g_result.status, MCOPYONE_COPIED_CHANGED) << "numbered names";
    EXPECT_EQ(g_result.written, 3);
    EXPECT_EQ(g_result.not_written, 0);
    EXPECT_EQ(g_result.not_transferred, 0);
    EXPECT_EQ(g_mode, MCOPYONE_MOVE);
    EXPECT_EQ(SimUsed(), 6);
    EXPECT_EQ(AdnOnCard(4), (adn_card::Adn{"Zed", "0501"}));
    EXPECT_EQ(AdnOnCard(5), (adn_card::Adn{"Zed1", "0502"}));
    EXPECT_EQ(AdnOnCard(6), (adn_card::Adn{"Zed2", "0503"}));
    EXPECT_EQ(PhoneUsed(), 0) << "the source erased after the last";
    InUi([&] { kmf_sb_seq_free(zed); });

    // A name that fills the alpha field: the second number's entry has its
    // suffix over the last character; the source stays (a copy).
    kmf_sb_node* full = nullptr;
    InUi([&] { full = Entry(u"ABCDEFGHIJKLMNOP", {u"0601", u"0602"}, 1); });
    Copy(MCOPYONE_COPY, full);
    EXPECT_EQ(g_result.written, 2);
    EXPECT_EQ(g_mode, MCOPYONE_COPY);
    EXPECT_EQ(AdnOnCard(7), (adn_card::Adn{"ABCDEFGHIJKLMNOP", "0601"}));
    EXPECT_EQ(AdnOnCard(8), (adn_card::Adn{"ABCDEFGHIJKLMNO1", "0602"}));
    InUi([&] { kmf_sb_seq_free(full); });

    // Ann with 0401 is on the card already: counted as copied, not written.
    kmf_sb_node* ann = nullptr;
    InUi([&] { ann = Entry(u"Ann", {u"0401"}, 1); });
    Copy(MCOPYONE_COPY, ann);
    EXPECT_EQ(g_result.status, MCOPYONE_COPIED);
    EXPECT_EQ(g_result.written, 1);
    EXPECT_EQ(SimUsed(), 8);
    InUi([&] { kmf_sb_seq_free(ann); });

    // A UCS-2 name too long for the alpha field: cut by whole characters
    // until it fits: characters of several pages take the 0x80 form, seven
    // of them (1 + 14 bytes of the 16).
    const std::u16string han = u"\u4E00\u5E01\u6E02\u7E03\u4E04\u5E05\u6E06\u7E07\u4E08\u5E09";
    kmf_sb_node* wide = nullptr;
    InUi([&] { wide = Entry(han.c_str(), {u"0801"}, 1); });
    Copy(MCOPYONE_COPY, wide);
    EXPECT_EQ(g_result.status, MCOPYONE_COPIED_CHANGED);
    EXPECT_EQ(g_result.written, 1);
    const Bytes r = adn_card::OnCard(9);
    ASSERT_EQ(r.size(), 30u);
    EXPECT_EQ(r[0], 0x80);
    for (unsigned i = 0; i < 7; ++i) {
        EXPECT_EQ(r[1 + 2 * i], han[i] >> 8) << i;
        EXPECT_EQ(r[2 + 2 * i], han[i] & 0xFF) << i;
    }
    EXPECT_EQ(r[15], 0xFF) << "the eighth character cut";
    std::uint16_t diff = 0;
    std::uint8_t coding = 0;
    ucs2_char eight[9] = {};
    for (unsigned i = 0; i < 8; ++i) eight[i] = han[i];
    EXPECT_EQ(gsm_alpha_id_space(16, eight, &diff, &coding), 0) << "eight characters would not fit";
    InUi([&] { kmf_sb_seq_free(wide); });

    // A phone entry of two numbers moved with its first number only: that
    // number's SIM entry written, only that number erased from the source
    // (the move reported as a copy); copied once more, the entry's number
    // left is the one written.
    InUi([] {
        kmf_msg_node* n = kmf_msg_node_new(PB_WRITE_REQ);
        kmf_sb_node* seq = kmf_sb_seq_new();
        std::uint8_t* h = kmf_sb_bytes(seq);
        h[PB_REC_MEMORY] = PB_MEM_PHONE;
        pb_put16(h + PB_REC_LOCATION, PB_LOCATION_ANY);
        pb_sb_name_to_seq(reinterpret_cast<const ucs2_char*>(u"Yan"), seq, 0x80);
        pb_sb_number_to_seq(reinterpret_cast<const ucs2_char*>(u"0701"), 1, seq, 0x80);
        pb_sb_number_to_seq(reinterpret_cast<const ucs2_char*>(u"0702"), 3, seq, 0x80);
        kmf_sb_append(n, seq);
        std::uint8_t* m = nullptr;
        ASSERT_TRUE(kmf_msg_build(n, &m));
        kmf_msg_node_free(n);
        CM_ComMgr_SendToResource(PB_RESOURCE, pb_test_phone::Writer(), m);
    });
    ASSERT_TRUE(sec_card::CardUntil([] { return PhoneUsed() == 1; }));
    Copy(MCOPYONE_MOVE, nullptr, PB_MEM_PHONE, 1, 1);
    EXPECT_EQ(g_result.written, 1);
    EXPECT_EQ(g_result.not_transferred, 1) << "the second number left in the source";
    EXPECT_EQ(g_mode, MCOPYONE_COPY);
    EXPECT_EQ(AdnOnCard(10), (adn_card::Adn{"Yan", "0701"}));
    EXPECT_EQ(PhoneUsed(), 1) << "the entry stays";
    ASSERT_EQ(SimUsed(), 10) << "the card's ten records used";
    // Copied once more to the full card: its one number left (0702) gets
    // the next name and finds no room (with 0701 still there it would have
    // counted as there already and written 1).
    Copy(MCOPYONE_COPY, nullptr, PB_MEM_PHONE, 1);
    EXPECT_EQ(g_result.status, MCOPYONE_FULL);
    EXPECT_EQ(g_result.written, 0);
    EXPECT_EQ(g_result.not_written, 1);
    EXPECT_EQ(SimUsed(), 10);
    EXPECT_EQ(PhoneUsed(), 1);


    InUi([] { erase_test::Down(); });
}

}  // namespace mcopyone_sim

TEST(McopyoneSimCard, MovedAndCopiedToTheSimOnTheCard) {
    dialog_test::PhoneExtras extras;
    extras.ui_start.push_back({UI_SERVICE_NOTES, 0, NoteApp_create});
    dialog_test::UsePhoneExtras(extras);
    sec_card::Run(mcopyone_sim::AdnCard(), mcopyone_sim::Scenario);
}
