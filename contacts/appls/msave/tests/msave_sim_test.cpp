// The save dialog on a phone with the real phonebook server in the UI task
// over the real SIM server on the simulated card (80 ADN records with
// 14-byte alpha identifiers; the SIM tasks in the run's process), the real
// text query, confirmation query and notes; the security server scripted
// (code state 0). The user types the texts, answers the questions and ends
// the notes; what the card holds is read from the card simulator and from
// the card data the run saved.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "adn_card.h"
#include "cm_commgr.h"
#include "confq_test_keys.h"
#include "dialog_harness.h"
#include "erase_servers.h"
#include "gsm_lib.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "msave_dlg_app.h"
#include "note_app.h"
#include "pb_lmem.h"
#include "pb_memif.h"
#include "pb_protocol.h"
#include "pb_reader.h"
#include "pb_server.h"
#include "pb_test_phone.h"
#include "query_deleg_driver.h"
#include "sec_card_fixture.h"
#include "sec_msg.h"
#include "text.h"
#include "ui_services.h"

namespace msave_sim {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

constexpr unsigned kRecords = 80, kAlpha = 14;
constexpr std::uint16_t kSoftA = 0xE003;

// ---- The phone ----

void Make() {
    pb_test_phone::ServerInUiTask();
    erase_test::UpWith(false);
    // The code state 0 for each SIM failure's retry check.
    for (int i = 0; i < 4; ++i) erase_test::SecAnswer(SEC_CODE_STATE_REQ, {0, SEC_CODE_STATE_DONE_RESP, 0});
}

using adn_card::PhoneUsed;
using adn_card::SimUsed;

// ---- The dialog as its owner meets it ----

struct Field {
    std::uint8_t id;
    std::u16string text;
};
using Fields = std::vector<Field>;
Fields FieldsOf(const kmf_sb_node* entry) {
    Fields out;
    for (kmf_sb_node* f = kmf_sb_seq_first(const_cast<kmf_sb_node*>(entry)); f; f = f->next) {
        if (kmf_sb_id(f) != PB_FT_NAME && kmf_sb_id(f) != PB_FT_NUMBER) continue;
        ucs2_char t[MSAVE_OTHER_UNITS];
        msave_field_text(f, t, MSAVE_OTHER_UNITS);
        out.push_back({kmf_sb_id(f), reinterpret_cast<const char16_t*>(t)});
    }
    return out;
}
bool operator==(const Field& a, const Field& b) { return a.id == b.id && a.text == b.text; }

struct Got {
    int reported = 0;
    std::uint32_t code = 0xFF;
    std::uint8_t field_index = 0, status = 0, memory = 0;
    std::uint16_t location = 0;
    Fields fields;
};
Got g_got;
MsaveStart g_start{};
kmf_sb_node* g_fields = nullptr;
msave_dlgApplication* g_dialog = nullptr;

// The save dialog started for a new entry of `memory` (mode 3: the user
// types the name, then the number), notes on.
void StartNew(std::uint8_t memory) {
    g_got = Got{};
    ClearResults();
    OnResult([](const Result& r) {
        if (r.event != MSAVE_DLG_RESULT) return;
        auto* res = ooc_as<MsaveResult>(r.a1);
        ++g_got.reported;
        if (!res) return;
        g_got.code = res->code;
        g_got.field_index = res->field_index;
        g_got.status = res->status;
        if (res->entry) {
            g_got.memory = kmf_sb_bytes(res->entry)[PB_REC_MEMORY];
            std::memcpy(&g_got.location, kmf_sb_bytes(res->entry) + PB_REC_LOCATION, 2);
            g_got.fields = FieldsOf(res->entry);
            kmf_sb_seq_free(res->entry);
        }
        os_block_dealloc(res);
    });
    InUi([memory] {
        if (g_fields) kmf_sb_seq_free(g_fields);
        g_fields = kmf_sb_seq_new();
        std::uint8_t* h = kmf_sb_bytes(g_fields);
        h[4] = 2, h[PB_REC_MEMORY] = memory;
        pb_put16(h + PB_REC_LOCATION, PB_LOCATION_ANY);
        g_start = MsaveStart{MSAVE_MODE_NEW, 128, g_fields, 1, 0};
        g_dialog = static_cast<msave_dlgApplication*>(msave_dlgApplication_create(0, Caller()));
        ASSERT_NE(g_dialog, nullptr);
        ooc_send(g_dialog, MSAVE_DLG_START, ooc_ptr(&g_start), 0, 0);
    });
}
std::uint8_t State() { return sec_card::InUiValue([] { return msave_dlg_exists() ? g_dialog->g.state : 0xFF; }); }
void Finished(std::uint32_t code) {
    ASSERT_TRUE(sec_card::CardUntil([] { return g_got.reported > 0 && !sec_card::InUiValue(msave_dlg_exists); }))
        << "state " << +State();
    EXPECT_EQ(g_got.reported, 1);
    EXPECT_EQ(g_got.code, code);
}

// The text query showing `shown` under `prompt`, answered with `typed`.
void Query(std::uint16_t prompt, const std::u16string& shown, const std::u16string& typed, const char* what) {
    ASSERT_TRUE(sec_card::CardUntil(query_driver::Shown)) << what << ": state " << +State();
    InUi([&] { EXPECT_EQ(query_driver::Params()->prompt, TEXT_ID(prompt)) << what; });
    EXPECT_EQ(query_driver::ShownText(), shown) << what;
    bool ok = false;
    InUi([&] { ok = query_driver::Accept(typed); });
    ASSERT_TRUE(ok) << what;
}

std::u16string Str(const ucs2_char* t) { return t ? reinterpret_cast<const char16_t*>(t) : u""; }
// The note the dialog shows, with the notes service, is text `id` (given
// by its id, or formatted from it, with `n` when given); then ended with
// soft key A.
void EndNote(std::uint16_t id, const char* what, unsigned n = ~0u) {
    ASSERT_TRUE(sec_card::CardUntil([] { return State() == MSAVE_S_NOTE && NoteApp_state() == 2; }))
        << what << ": state " << +State();
    InUi([&] {
        const auto* t = reinterpret_cast<const ucs2_char*>(g_dialog->note_attrs[2]);
        const std::u16string shown = text_is_id(t) ? Str(text_get(t, text_current_language)) : Str(t);
        EXPECT_EQ(shown, Str(n == ~0u ? text_format(TEXT_ID(id)) : text_format(TEXT_ID(id), n))) << what;
    });
    Key(kSoftA);
}

// ---- The phonebook read back by a reader of the test's ----

Got ReadBack(std::uint8_t memory, std::uint16_t location) {
    static Got s_read;
    s_read = Got{};
    pb_reader::Ask(memory, location, [](const std::uint8_t* p) {
        if (kmf_sb_node* e = msave_reply_entry(p)) {
            s_read.memory = kmf_sb_bytes(e)[PB_REC_MEMORY];
            std::memcpy(&s_read.location, kmf_sb_bytes(e) + PB_REC_LOCATION, 2);
            s_read.fields = FieldsOf(e);
            kmf_sb_seq_free(e);
        }
    });
    EXPECT_TRUE(sec_card::CardUntil(pb_reader::Answered)) << "no read answer";
    return s_read;
}

// ---- A name too long for the SIM ----

// The most characters of `text` the card's alpha identifier holds, as the
// SIM's alpha-identifier rule counts them.
unsigned Fitting(const std::u16string& text, unsigned alpha) {
    unsigned n = 0;
    for (; n < text.size(); ++n) {
        std::u16string prefix = text.substr(0, n + 1);
        std::uint16_t difference = 0;
        std::uint8_t coding = 0;
        if (!gsm_alpha_id_space(static_cast<std::uint16_t>(alpha), reinterpret_cast<const gsm_ucs2*>(prefix.c_str()),
                                &difference, &coding))
            break;
    }
    return n;
}

// Names longer than the card's 14-byte identifier: characters of several
// pages (the card's 0x80 form, two bytes each after the coding byte: six
// fit), whose note gives no count; and letters of the default alphabet (a
// byte each: fourteen fit), whose note gives the card's length.
struct LongName {
    std::u16string name;
    const char* digits;
    unsigned fitting;
    std::uint16_t note;
    bool with_length;
};
const LongName kLongNames[] = {
    {u"\u4E00\u5E01\u6E02\u7E03\u4E04\u5E05\u6E06\u7E07\u4E08\u5E09", "0401", (kAlpha - 1) / 2,
     MSAVE_TXT_NAME_LONG, false},
    {u"Abcdefghijklmnopq", "0402", kAlpha, MSAVE_TXT_NAME_LONG_N, true},
};
// The record the card holds for the case's name cut to what fits.
Bytes CardRecord(const LongName& c) {
    Bytes r = adn_card::Record("", c.digits, kAlpha);
    const std::u16string cut = c.name.substr(0, Fitting(c.name, kAlpha));
    if (c.with_length) {
        for (unsigned i = 0; i < cut.size(); ++i) r[i] = static_cast<std::uint8_t>(cut[i]);
        return r;
    }
    r[0] = GSM_ALPHA_UCS2;
    for (unsigned i = 0; i < cut.size(); ++i) {
        r[1 + 2 * i] = static_cast<std::uint8_t>(cut[i] >> 8);
        r[2 + 2 * i] = static_cast<std::uint8_t>(cut[i] & 0xFF);
    }
    return r;
}

// New SIM entries whose names are one character longer than the card's
// identifier holds: refused as too long (note C 936 for the UCS-2 name,
// 2479 with the card's length 14, read from the card meanwhile, for the
// other), nothing written; the phone memory offered, no; the name again
// with the number kept: cut to what fits, it is saved (note 2466) and the
// card's record holds it (the UCS-2 name in the 0x80 form) with the
// number; the card saved.
void LongNames() {
    adn_card::PhoneUp(Make, 0);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    std::uint16_t location = 0;
    for (const LongName& c : kLongNames) {
        SCOPED_TRACE(c.with_length ? "default alphabet" : "UCS-2");
        ++location;
        ASSERT_EQ(Fitting(c.name, kAlpha), c.fitting);
        const std::u16string too_long = c.name.substr(0, c.fitting + 1), fitting = c.name.substr(0, c.fitting);
        const std::u16string digits(c.digits, c.digits + std::strlen(c.digits));
        StartNew(PB_MEM_SIM);
        Query(MSAVE_TXT_NAME_PROMPT, u"", too_long, "the name");
        Query(MSAVE_TXT_NUMBER_PROMPT, u"", digits, "the number");
        EndNote(c.note, "too long", c.with_length ? kAlpha : ~0u);
        InUi([] {
            EXPECT_EQ(g_dialog->status, 54);
            EXPECT_EQ(g_dialog->sim_name_max, kAlpha) << "the card's alpha identifier";
        });
        EXPECT_EQ(SimUsed(), location - 1);
        EXPECT_TRUE(adn_card::Erased(adn_card::OnCard(location)));
        confq_test::Shown shown;
        ASSERT_TRUE(confq_test::WaitShowing(&shown)) << "state " << +State();
        EXPECT_EQ(shown.prompt_id, MSAVE_TXT_OTHER_MEMORY);
        ASSERT_TRUE(confq_test::AnswerResult(CONFQ_KEY_A));  // no (the question's key B is its yes)
        Query(MSAVE_TXT_NAME_PROMPT, too_long, fitting, "the name again");
        Query(MSAVE_TXT_NUMBER_PROMPT, digits, digits, "the number kept");
        EndNote(MSAVE_TXT_SAVED_SIM, "saved on the SIM");
        Finished(MSAVE_SAVED);
        EXPECT_EQ(g_got.status, 1);
        EXPECT_EQ(g_got.memory, PB_MEM_SIM);
        EXPECT_EQ(g_got.location, location);
        EXPECT_EQ(g_got.field_index, 2) << "the SIM entry's number";
        EXPECT_EQ(g_got.fields, (Fields{{PB_FT_NAME, fitting}, {PB_FT_NUMBER, digits}}));
        EXPECT_EQ(SimUsed(), location);
        EXPECT_EQ(adn_card::OnCard(location), CardRecord(c));
    }
    adn_card::Save();
    InUi([] { erase_test::Down(); });
}
void LongNamesSaved(const simcard::Phone& phone) {
    const unsigned n = std::size(kLongNames);
    const std::vector<Bytes> saved = adn_card::Saved(phone, n + 1);
    ASSERT_EQ(saved.size(), n + 1);
    for (unsigned i = 0; i < n; ++i) EXPECT_EQ(saved[i], CardRecord(kLongNames[i])) << "the saved card's record " << i + 1;
    EXPECT_TRUE(adn_card::Erased(saved[n]));
}

// ---- A full SIM ----

std::vector<std::pair<std::string, std::string>> FullCard() {
    std::vector<std::pair<std::string, std::string>> e;
    for (unsigned i = 0; i < kRecords; ++i) {
        const std::string nn = {static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10)};
        e.push_back({"Sim " + nn, "0555" + nn});
    }
    return e;
}

// A new SIM entry on a card with every record used: note B 2530 (the SIM
// full), then the phone memory offered (2464); yes writes the entry there
// (note 2465): the phone memory's one entry, read back; the card as it was.
void FullSim() {
    adn_card::PhoneUp(Make, kRecords);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_EQ(PhoneUsed(), 0);
    StartNew(PB_MEM_SIM);
    Query(MSAVE_TXT_NAME_PROMPT, u"", u"Zed", "the name");
    Query(MSAVE_TXT_NUMBER_PROMPT, u"", u"0409", "the number");
    EndNote(MSAVE_TXT_SIM_FULL, "the SIM full");
    InUi([] { EXPECT_EQ(g_dialog->status, PB_STATUS_NO_SPACE); });
    confq_test::Shown shown;
    ASSERT_TRUE(confq_test::WaitShowing(&shown)) << "state " << +State();
    EXPECT_EQ(shown.prompt_id, MSAVE_TXT_OTHER_MEMORY);
    const unsigned asked = confq_test::Started();
    ASSERT_TRUE(confq_test::AnswerResult(CONFQ_KEY_B));  // yes
    EndNote(MSAVE_TXT_SAVED, "saved in the phone");
    Finished(MSAVE_SAVED);
    EXPECT_EQ(confq_test::Started(), asked) << "asked once";
    EXPECT_EQ(g_got.status, 1);
    EXPECT_EQ(g_got.memory, PB_MEM_PHONE);
    EXPECT_EQ(g_got.fields, (Fields{{PB_FT_NAME, u"Zed"}, {PB_FT_NUMBER, u"0409"}}));
    EXPECT_EQ(PhoneUsed(), 1);
    const Got read = ReadBack(PB_MEM_PHONE, g_got.location);
    EXPECT_EQ(read.memory, PB_MEM_PHONE);
    EXPECT_EQ(read.location, g_got.location);
    EXPECT_EQ(read.fields, (Fields{{PB_FT_NAME, u"Zed"}, {PB_FT_NUMBER, u"0409"}}));
    EXPECT_EQ(SimUsed(), kRecords);
    const std::vector<Bytes> card = adn_card::AllOnCard();
    ASSERT_EQ(card.size(), kRecords);
    const auto all = FullCard();
    for (unsigned i = 0; i < kRecords; ++i)
        EXPECT_EQ(adn_card::Decode(card[i], kAlpha), (adn_card::Adn{all[i].first, all[i].second})) << "record " << i + 1;
    InUi([] { erase_test::Down(); });
}

void OnCard(const simcard::Card& card, void (*scenario)(), void (*after)(const simcard::Phone&) = nullptr) {
    PhoneExtras extras;
    extras.ui_start.push_back({UI_SERVICE_NOTES, 0, NoteApp_create});
    UsePhoneExtras(extras);
    sec_card::Run(card, scenario, after);
}

}  // namespace msave_sim

TEST(MsaveSimCard, ANameIsCutToWhatTheCardHolds) {
    msave_sim::OnCard(adn_card::Card({}, msave_sim::kRecords, msave_sim::kAlpha), msave_sim::LongNames,
                      msave_sim::LongNamesSaved);
}
TEST(MsaveSimCard, AFullSimOffersThePhoneMemory) {
    msave_sim::OnCard(adn_card::Card(msave_sim::FullCard(), msave_sim::kRecords, msave_sim::kAlpha),
                      msave_sim::FullSim);
}
