// The business card reception on a running UI task with the phonebook
// server's task: cards a peer pushes to the real versit server in the UI
// task (cards to show at once handed to it as viewer data), announced by
// the server, their answers, the queue, the cards shown at once, the
// discard query, the saving into the phone memory read back through the
// phonebook server.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "NumberChooser.h"
#include "srvtone.h"
#include "srvtone_tunecontrol.h"
#include "bcardrec.h"
#include "cm_commgr.h"
#include "confq_deleg.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "object_recorder.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pb_field.h"
#include "pb_notes.h"
#include "pb_protocol.h"
#include "pb_reader.h"
#include "pb_test_phone.h"
#include "service_recorder.h"
#include "soft_notif_appl.h"
#include "text.h"
#include "ui_scenario.h"
#include "srvvxx.h"
#include "vcard_pb.h"
#include "versit_peers.h"

namespace bcardrec_cases {

using namespace dialog_test;
namespace rec = object_recorder;
namespace vp = versit_peers;

constexpr std::uint16_t kSettingsObject = 0x41;

using App = bcardrecApplication;
App* A() { return bcardrecApplication_instance(); }

std::u16string Str(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}
const ucs2_char* U(const std::u16string& s) { return reinterpret_cast<const ucs2_char*>(s.c_str()); }

struct CardSpec {
    std::u16string name;  // empty: no name field
    std::vector<std::u16string> numbers;
    std::u16string email;
};
std::string Ascii(const std::u16string& s) { return std::string(s.begin(), s.end()); }
// The card as a vCard 2.1.
std::string Card(const CardSpec& c) {
    std::string v = "BEGIN:VCARD\r\nVERSION:2.1\r\n";
    if (!c.name.empty()) v += "N:" + Ascii(c.name) + "\r\n";
    for (const auto& n : c.numbers) v += "TEL:" + Ascii(n) + "\r\n";
    if (!c.email.empty()) v += "EMAIL;INTERNET:" + Ascii(c.email) + "\r\n";
    return v + "END:VCARD\r\n";
}
// A card announced by the versit server: pushed by an infrared peer (mode
// 0) or handed over as viewer data in `mode`.
void Announce(const CardSpec& c, std::uint8_t mode) {
    const std::string card = Card(c);
    InUi([&] {
        if (mode == 0) {
            vp::push("card.vcf", card, 5);
            return;
        }
        PbEntryData d{};
        d.tid = 9;
        d.extra[0] = mode;
        d.id = PB_ENTRY_DATA_VCARD;
        pb_entry_data_length_set(&d, static_cast<std::uint16_t>(card.size()));
        d.data = reinterpret_cast<std::uint8_t*>(const_cast<char*>(card.data()));
        std::uint8_t* m = pb_entry_data_pack(PB_ENTRY_DATA_VCARD, &d);
        ASSERT_NE(m, nullptr);
        const std::vector<std::uint8_t> bytes(m, m + kmf_payload_available(m));
        CM_KMFMes_Free(m);
        vp::app_send(bytes);
    });
    Settle();
}
// The answers 5 the server got: {transaction id, status}; the server's
// indications carry transaction VCARD_IND_TID.
std::vector<std::pair<std::uint8_t, std::uint8_t>> Answers() {
    std::vector<std::pair<std::uint8_t, std::uint8_t>> out;
    for (const auto& r : vp::card_requests())
        if (r.size() >= 3 && r[1] == PB_ENTRY_DATA_RECEIVED_ANSWER) out.emplace_back(r[0], r[2]);
    return out;
}
// Answers of the statuses given, each with the indications' transaction.
std::vector<std::pair<std::uint8_t, std::uint8_t>> Want(std::initializer_list<std::uint8_t> statuses) {
    std::vector<std::pair<std::uint8_t, std::uint8_t>> out;
    for (std::uint8_t st : statuses) out.emplace_back(VCARD_IND_TID, st);
    return out;
}

std::uint8_t State() {
    std::uint8_t s = 0xFF;
    InUi([&] { s = A()->app_state; });
    return s;
}
// The current card's name, or "-" without a card.
std::u16string CardName() {
    std::u16string name = u"-";
    InUi([&] {
        if (!A()->card) return;
        ucs2_char t[52] = {0};
        const kmf_sb_node* f = kmf_sb_seq_find(A()->card, PB_FT_NAME);
        if (f) CFrame_FieldText(f, 6, PB_FT_NAME, t, 52);
        name = Str(t);
    });
    return name;
}
std::u16string Number(const kmf_sb_node* seq) {
    ucs2_char t[52] = {0};
    const kmf_sb_node* f = seq ? kmf_sb_seq_find(const_cast<kmf_sb_node*>(seq), PB_FT_NUMBER) : nullptr;
    if (f) CFrame_FieldText(f, 10, PB_FT_NUMBER, t, 52);
    return Str(t);
}

void Notify(std::uint16_t code, OocWord v1 = 0) {
    InUi([&] { ooc_send(A(), PANELAPP_NOTIFIED, code, v1, 0); });
    Settle();
}
OocWord SoftNotif() { return ooc_ptr(soft_notif_descriptor(BCARDREC_SOFT_NOTIF_PRIORITY)); }
void View(std::uint8_t outcome) {
    InUi([&] { EXPECT_TRUE(adm_standin_answer_entry({outcome, 0, 0})); });
    Settle();
}
// The query's answer, the query itself dismissed first.
void QueryAnswer(OocWord answer) {
    InUi([&] {
        ASSERT_NE(A()->confq_deleg, nullptr);
        ooc_send0(A()->confq_deleg, CONFQ_DELEG_TERMINATE);
        ooc_send(A(), CONFQ_DELEG_ANSWER, answer, 0, 0);
    });
    Settle();
}
struct Tones {
    unsigned plays = 0, stops = 0;
};
Tones ToneRequests() {
    Tones t;
    for (const auto& m : srvtone_tunecontrol_requests()) {
        if (m.size() >= 9 && m[1] == 1) {
            EXPECT_EQ((std::vector<std::uint8_t>(m.begin(), m.begin() + 9)),
                      (std::vector<std::uint8_t>{0, 1, 0, 0, 3, 0, 0, 0, 255}));
            ++t.plays;
        }
        if (m.size() >= 5 && m[1] == 4) {
            EXPECT_EQ((std::vector<std::uint8_t>(m.begin(), m.begin() + 5)), (std::vector<std::uint8_t>{0, 4, 0, 0, 3}));
            ++t.stops;
        }
    }
    return t;
}
bool PanelOpen(std::uint8_t state) {
    return SettleUntil([state] {
        bool open = false;
        InUi([&] { open = A()->g.panel_state == state; });
        return open;
    }, 40);
}

void UpUi() {
    pb_test_phone::UiUp(kSettingsObject);
    srvtone_tunecontrol_requests_reset();
    adm_standin_reset();
    service_recorder::reset();
    InUi([] {
        const auto here = static_cast<std::uint8_t>(os_running_task_get());
        std::uint8_t* routes = rec::Routes();
        for (std::uint16_t o : {SRVTONE_OBJECT, BCARDREC_OBJECT}) routes[o] = here;
        for (std::uint16_t o : vp::objects()) routes[o] = here;
        rec::UseRoutes();
        ASSERT_TRUE(vp::create());
        srvtone_tunecontrol_create(SRVTONE_OBJECT);
        ASSERT_NE(srvtone_tunecontrol_instance(), nullptr);
        text_get(TEXT_ID(BCARDREC_TXT_NO_NAME), text_current_language);
        bcardrecApplication_forget();
        bcardrecApplication_create(BCARDREC_OBJECT);
        ooc_send0(bcardrecApplication_instance(), CL_START);
    });
    pb_test_phone::Up();
    ASSERT_TRUE(SettleUntil(vp::bound, 40)) << "the versit server's ports bound";
    Settle();
    vp::clear();
}
void Down() {
    InUi([] {
        bcardrecApplication_forget();
        vp::destroy();
        srvtone_tunecontrol_delete();
    });
}
void OnPhone(void (*body)()) { pb_test_phone::OnPhone(UpUi, body, Down, kSettingsObject); }

// ---- Six cards while one is shown ----

void SixWhileShown() {
    ASSERT_EQ(State(), BCARDREC_S_IDLE);
    Announce({u"Card 0", {u"1"}, {}}, 0);
    EXPECT_EQ(State(), BCARDREC_S_ANNOUNCED);
    EXPECT_EQ(Answers(), Want({2}));
    EXPECT_EQ(ToneRequests().plays, 1u);
    // The soft notification asked of its service with text 1513.
    {
        const std::vector<PANEL_MSG_SERVICE> asked = service_recorder::requests(UI_SERVICE_SOFT_NOTIFICATIONS);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].a1, SoftNotif());
        EXPECT_EQ(ooc_as<const AttrWord>(asked[0].a2)[2], ooc_ptr(TEXT_ID(BCARDREC_TXT_RECEIVED)));
    }
    // A notification of another description changes nothing.
    Notify(BCARDREC_NTF_SHOW, 0);
    EXPECT_EQ(State(), BCARDREC_S_ANNOUNCED);
    Notify(BCARDREC_NTF_SHOW, SoftNotif());
    EXPECT_EQ(State(), BCARDREC_S_VIEWING);
    EXPECT_EQ(ToneRequests().stops, 1u);

    EXPECT_TRUE(adm_standin_running());
    for (std::uint8_t i = 1; i <= 6; ++i) Announce({u"Card " + std::u16string(1, u'0' + i), {u"2"}, {}}, 0);
    const std::vector<std::pair<std::uint8_t, std::uint8_t>> want = Want({2, 2, 2, 2, 2, 2, 3});
    EXPECT_EQ(Answers(), want);
    EXPECT_EQ(State(), BCARDREC_S_VIEWING);
    InUi([] {
        EXPECT_EQ(bcardrec_queue_count(), 5u);
        EXPECT_EQ(A()->accepted, 0);
    });
    // Done with the first: the waiting ones in their order.
    View(BCARDREC_ADM_DONE);
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(State(), BCARDREC_S_ANNOUNCED);
        EXPECT_EQ(CardName(), u"Card " + std::u16string(1, u'0' + i));
        Notify(BCARDREC_NTF_DROP, SoftNotif());
    }
    EXPECT_EQ(State(), BCARDREC_S_IDLE);
    EXPECT_EQ(CardName(), u"-");
    EXPECT_EQ(ToneRequests().plays, 6u);
    InUi([] { EXPECT_EQ(bcardrec_queue_count(), 0u); });
}
TEST(BcardrecFlow, SixCardsWhileOneIsShown) { OnPhone(SixWhileShown); }

// ---- Cards to show at once ----

void ShownAtOnce() {
    // Idle: shown without an announcement or tone.
    Announce({u"Now", {u"1"}, {}}, PB_ENTRY_DATA_SHOW_AT_ONCE);
    EXPECT_EQ(State(), BCARDREC_S_VIEWING);
    EXPECT_EQ(ToneRequests().plays, 0u);
    View(BCARDREC_ADM_DONE);
    EXPECT_EQ(State(), BCARDREC_S_IDLE);

    Announce({u"First", {u"1"}, {}}, 0);
    Notify(BCARDREC_NTF_SHOW, SoftNotif());
    ASSERT_EQ(State(), BCARDREC_S_VIEWING);
    Announce({u"Queued", {u"1"}, {}}, 0);
    Announce({u"Urgent", {u"1"}, {}}, PB_ENTRY_DATA_SHOW_AT_ONCE);
    EXPECT_EQ(State(), BCARDREC_S_VIEWING);
    EXPECT_EQ(CardName(), u"Urgent");
    EXPECT_EQ(adm_standin_cancels(), 1u) << "the first card's view ends";
    EXPECT_TRUE(adm_standin_running());
    InUi([] {
        ASSERT_NE(A()->aside, nullptr);
        EXPECT_EQ(A()->aside_mode, 0);
        ASSERT_NE(A()->adm_params, nullptr);
        EXPECT_EQ(static_cast<AdmStart*>(A()->adm_params)->fields, A()->card);
    });
    // A second card to show at once while one is aside waits as any other.
    Announce({u"Urgent 2", {u"1"}, {}}, PB_ENTRY_DATA_SHOW_AT_ONCE);
    EXPECT_EQ(CardName(), u"Urgent");
    InUi([] {
        EXPECT_EQ(bcardrec_queue_count(), 2u);
        EXPECT_EQ(bcardrec_queue_mode(1), PB_ENTRY_DATA_SHOW_AT_ONCE);
    });
    for (int k = 0; k < 3; ++k) Announce({u"Filler", {u"1"}, {}}, 0);
    Announce({u"Urgent 3", {u"1"}, {}}, PB_ENTRY_DATA_SHOW_AT_ONCE);
    const std::vector<std::pair<std::uint8_t, std::uint8_t>> want = Want({2, 2, 2, 2, 2, 2, 2, 2, 3});
    EXPECT_EQ(Answers(), want);
    // The card put aside comes back first, announced anew.
    View(BCARDREC_ADM_DONE);
    EXPECT_EQ(State(), BCARDREC_S_ANNOUNCED);
    EXPECT_EQ(CardName(), u"First");
    Notify(BCARDREC_NTF_DROP, SoftNotif());
    EXPECT_EQ(CardName(), u"Queued");
    Notify(BCARDREC_NTF_DROP, SoftNotif());
    EXPECT_EQ(CardName(), u"Urgent 2");
    EXPECT_EQ(State(), BCARDREC_S_VIEWING);
}
TEST(BcardrecFlow, ModeFourShownAtOnce) { OnPhone(ShownAtOnce); }

// ---- The discard query ----

struct DiscardCase {
    const char* what;
    bool from_announcement;
    OocWord answer;
    std::uint8_t state;  // after the answer
};
const DiscardCase kDiscards[] = {
    {"announcement, yes", true, CONFQ_QUESTION_YES, BCARDREC_S_DISCARDED_NOTE},
    {"announcement, no", true, CONFQ_KEY_A, BCARDREC_S_ANNOUNCED},
    {"announcement, exit", true, CONFQ_END_KEY, BCARDREC_S_IDLE},
    {"view, yes", false, CONFQ_QUESTION_YES, BCARDREC_S_DONE_NOTE},
    {"view, no", false, CONFQ_KEY_A, BCARDREC_S_VIEWING},
    {"view, exit", false, CONFQ_END_KEY, BCARDREC_S_IDLE},
};
void Discards() {
    for (const DiscardCase& c : kDiscards) {
        SCOPED_TRACE(c.what);
        vp::clear();
        srvtone_tunecontrol_requests_reset();
        // A card without a name: the query shows text 929.
        Announce({u"", {u"+1 2"}, {}}, 0);
        ASSERT_EQ(State(), BCARDREC_S_ANNOUNCED);
        if (c.from_announcement) {
            Notify(BCARDREC_NTF_DISCARD, SoftNotif());
        } else {
            Notify(BCARDREC_NTF_SHOW, SoftNotif());
            ASSERT_EQ(State(), BCARDREC_S_VIEWING);
            View(ADM_OUT_BACK);
        }
        ASSERT_EQ(State(), BCARDREC_S_DISCARD_QUERY);
        InUi([] {
            const auto* q = static_cast<const ConfqDelegQuestion*>(A()->confq_params);
            ASSERT_NE(q, nullptr);
            EXPECT_EQ(q->question, TEXT_ID(BCARDREC_TXT_DISCARD_Q));
            // The key that answers yes (the query's first label) reads "OK",
            // the other one "Back".
            EXPECT_EQ(Str(text_get(q->first, text_current_language)), u"OK");
            EXPECT_EQ(Str(text_get(q->second, text_current_language)), u"Back");
            ASSERT_NE(A()->title, nullptr);
            EXPECT_EQ(q->zero, ooc_ptr(A()->title));
            // The language pack's text (the program runs beside the pack).
            std::u16string no_name = Str(text_get(TEXT_ID(BCARDREC_TXT_NO_NAME), text_current_language));
            if (no_name.size() > 20) no_name.resize(20);
            EXPECT_FALSE(no_name.empty());
            EXPECT_EQ(Str(A()->title), no_name);
        });
        QueryAnswer(c.answer);
        EXPECT_EQ(State(), c.state);
        InUi([] { EXPECT_EQ(A()->confq_params, nullptr); });
        if (c.state == BCARDREC_S_DISCARDED_NOTE || c.state == BCARDREC_S_DONE_NOTE) {
            InUi([] {
                const AttrWord* n = A()->note_attrs;
                EXPECT_EQ(n[0], 5u);
                EXPECT_EQ(n[1], 0x30180002u);
                EXPECT_EQ(n[2], 0x800000B7u);
                EXPECT_EQ(n[4], ooc_ptr(TEXT_ID(BCARDREC_TXT_DISCARDED)));
            });
            Notify(BCARDREC_NTF_NOTE_END, 2);
        } else if (c.state == BCARDREC_S_ANNOUNCED) {
            // Announced again without the alert tone.
            EXPECT_EQ(ToneRequests().plays, 1u);
            Notify(BCARDREC_NTF_DROP, SoftNotif());
        } else if (c.state == BCARDREC_S_VIEWING) {
            EXPECT_TRUE(adm_standin_running());
            View(BCARDREC_ADM_DONE);
        }
        EXPECT_EQ(State(), BCARDREC_S_IDLE);
        InUi([] {
            EXPECT_EQ(A()->card, nullptr);
            EXPECT_EQ(A()->title, nullptr);
        });
    }
}
// The query's name: at most 20 characters of the card's name.
void TitleLimit() {
    Discards();
    for (const std::u16string& name : {std::u16string(20, u'n'), std::u16string(21, u'n')}) {
        Announce({name, {u"1"}, {}}, 0);
        Notify(BCARDREC_NTF_SHOW, SoftNotif());
        ASSERT_EQ(State(), BCARDREC_S_VIEWING);
        InUi([] { EXPECT_EQ(Str(A()->title), std::u16string(20, u'n')); });
        View(BCARDREC_ADM_DONE);
    }
}
TEST(BcardrecFlow, DiscardQueryAnswers) { OnPhone(TitleLimit); }

// ---- Saving into the phone memory ----

struct Read {
    bool found = false;
    bool named = false;
    std::u16string name, number, email;
};
Read g_read;
Read ReadBack(std::uint16_t location) {
    g_read = Read{};
    pb_reader::Ask(BCARDREC_MEMORY, location, [](const std::uint8_t* p) {
        kmf_msg_node* n = nullptr;
        if (kmf_msg_parse(p, &n) && n) {
            if (kmf_sb_node* seq = kmf_sb_find(n, KMF_SB_SEQUENCE, nullptr)) {
                g_read.found = true;
                ucs2_char t[64] = {0};
                if (kmf_sb_node* f = kmf_sb_seq_find(seq, PB_FT_NAME)) {
                    g_read.named = true;
                    CFrame_FieldText(f, 6, PB_FT_NAME, t, 64);
                    g_read.name = Str(t);
                }
                g_read.number = Number(seq);
                if (kmf_sb_node* f = kmf_sb_seq_find(seq, PB_FT_EMAIL)) {
                    CFrame_FieldText(f, 6, PB_FT_EMAIL, t, 64);
                    g_read.email = Str(t);
                }
            }
        }
        if (n) kmf_msg_node_free(n);
    });
    EXPECT_TRUE(SettleUntil(pb_reader::Answered, 40));
    return g_read;
}
// Waits for the phonebook's answer in the waiting state `from`.
bool Leaves(std::uint8_t from) {
    return SettleUntil([from] { return State() != from; }, 40);
}
void SavedNote() {
    ASSERT_EQ(State(), BCARDREC_S_DONE_NOTE);
    InUi([] {
        EXPECT_EQ(A()->note_attrs[2], ooc_ptr(TEXT_ID(BCARDREC_TXT_SAVED)));
        EXPECT_EQ(A()->edit_name, nullptr);
        EXPECT_EQ(A()->found_name, nullptr);
    });
    Notify(BCARDREC_NTF_NOTE_END, 2);
    EXPECT_EQ(State(), BCARDREC_S_IDLE);
}
void SaveFlows() {
    // A test's card queued, shown and saved under its name.
    Announce({u"First", {u"1"}, {}}, 0);
    Notify(BCARDREC_NTF_SHOW, SoftNotif());
    // The versit server's number filter keeps the dial characters (a comma
    // as the pause p, the wait only as a lower-case w).
    Announce({u"Ann Card", {u"+49 (30) 123-45,6w", u"0 30-1"}, u"ann@example.com"}, 0);
    InUi([] { EXPECT_EQ(bcardrec_queue_count(), 1u); });
    View(BCARDREC_ADM_DONE);
    EXPECT_EQ(CardName(), u"Ann Card");
    Notify(BCARDREC_NTF_SHOW, SoftNotif());
    ASSERT_EQ(State(), BCARDREC_S_VIEWING);
    InUi([] { EXPECT_EQ(Number(A()->card), u"+493012345p6w"); });
    View(ADM_OUT_OPTIONS);
    ASSERT_TRUE(Leaves(BCARDREC_S_CHECKING_NAME));
    ASSERT_TRUE(Leaves(BCARDREC_S_SAVING));
    SavedNote();
    Read r = ReadBack(1);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.name, u"Ann Card");
    EXPECT_EQ(r.number, u"+493012345p6w");
    EXPECT_EQ(r.email, u"ann@example.com");
    EXPECT_EQ(Answers(), Want({2, 2}));

    // The same name again: the entry found is written over.
    Announce({u"Ann Card", {u"555"}, {}}, 0);
    Notify(BCARDREC_NTF_SHOW, SoftNotif());
    View(ADM_OUT_OPTIONS);
    ASSERT_TRUE(Leaves(BCARDREC_S_CHECKING_NAME));
    ASSERT_EQ(State(), BCARDREC_S_NAME_EXISTS_NOTE);
    InUi([] {
        EXPECT_EQ(A()->location, 1);
        EXPECT_EQ(Str(A()->found_name), u"Ann Card");
        EXPECT_EQ(A()->note_attrs[2], ooc_ptr(TEXT_ID(BCARDREC_TXT_NAME_EXISTS)));
    });
    Notify(BCARDREC_NTF_NOTE_END, 2);
    ASSERT_EQ(State(), BCARDREC_S_REPLACE_CHOICE);
    ASSERT_TRUE(PanelOpen(SM_PANEL_OPEN_RELEASABLE)) << "the replace panel opens";
    Notify(BCARDREC_NTF_REPLACE);
    ASSERT_TRUE(Leaves(BCARDREC_S_SAVING));
    SavedNote();
    r = ReadBack(1);
    EXPECT_EQ(r.name, u"Ann Card");
    EXPECT_EQ(r.number, u"555");
    EXPECT_FALSE(ReadBack(2).found);

    // No name: the name editor; a name typed there is checked and saved.
    Announce({u"", {u"777"}, {}}, 0);
    Notify(BCARDREC_NTF_SHOW, SoftNotif());
    View(ADM_OUT_OPTIONS);
    ASSERT_EQ(State(), BCARDREC_S_NAME_EDITOR);
    ASSERT_TRUE(PanelOpen(SM_PANEL_OPEN_RELEASABLE)) << "the name editor opens";
    static const char16_t kBob[] = u"Bob";
    Notify(BCARDREC_NTF_NAME, ooc_ptr(kBob));
    ASSERT_TRUE(Leaves(BCARDREC_S_CHECKING_NAME));
    ASSERT_TRUE(Leaves(BCARDREC_S_SAVING));
    SavedNote();
    r = ReadBack(2);
    EXPECT_EQ(r.name, u"Bob");
    EXPECT_EQ(r.number, u"777");

    // An empty name: an entry without a name field at a new location.
    Announce({u"", {u"888"}, {}}, 0);
    Notify(BCARDREC_NTF_SHOW, SoftNotif());
    View(ADM_OUT_OPTIONS);
    ASSERT_EQ(State(), BCARDREC_S_NAME_EDITOR);
    ASSERT_TRUE(PanelOpen(SM_PANEL_OPEN_RELEASABLE));
    static const char16_t kNothing[] = u"";
    Notify(BCARDREC_NTF_NAME, ooc_ptr(kNothing));
    ASSERT_TRUE(Leaves(BCARDREC_S_SAVING));
    SavedNote();
    r = ReadBack(3);
    ASSERT_TRUE(r.found);
    EXPECT_FALSE(r.named);
    EXPECT_EQ(r.number, u"888");
}
TEST(BcardrecFlow, SavedIntoThePhoneMemoryUnderItsName) { OnPhone(SaveFlows); }

// ---- A failed write ----

// The write reply with status `cause`, routed as the phonebook's.
void WriteFailed(std::uint8_t cause) {
    InUi([cause] {
        kmf_msg_node* n = kmf_msg_node_new(PB_WRITE_RESP);
        kmf_sb_node* st = kmf_sb_new(PB_SB_STATUS);
        kmf_sb_bytes(st)[4] = cause;
        kmf_sb_append(n, st);
        std::uint8_t* m = nullptr;
        ASSERT_TRUE(kmf_msg_build(n, &m));
        kmf_msg_node_free(n);
        A()->g.state = A()->app_state = BCARDREC_S_SAVING;
        CFrame_Route(&A()->g, m, CFrameKey(CFRAME_RES_PHONEBOOK, PB_WRITE_RESP));
        CM_KMFMes_Free(m);
    });
    Settle();
}
void WriteErrors() {
    for (OocWord end : {OocWord{2}, OocWord{1}}) {
        SCOPED_TRACE(end);
        Announce({u"Full", {u"1"}, {}}, 0);
        Notify(BCARDREC_NTF_SHOW, SoftNotif());
        View(ADM_OUT_OPTIONS);
        ASSERT_TRUE(Leaves(BCARDREC_S_CHECKING_NAME));
        // Whatever the server said, the reply under test is a full memory.
        WriteFailed(47);
        ASSERT_EQ(State(), BCARDREC_S_ERROR_NOTE);
        Notify(BCARDREC_NTF_NOTE_END, end);
        InUi([] {
            EXPECT_EQ(A()->edit_name, nullptr);
            EXPECT_EQ(A()->found_name, nullptr);
        });
        if (end == 1) {
            EXPECT_EQ(State(), BCARDREC_S_IDLE);
        } else {
            // The card shown again.
            EXPECT_EQ(State(), BCARDREC_S_VIEWING);
            View(BCARDREC_ADM_DONE);
            EXPECT_EQ(State(), BCARDREC_S_IDLE);
        }
    }
    // A malformed card announcement is dropped without an answer.
    vp::clear();
    InUi([] {
        std::uint8_t* m = CM_KMFMes_Alloc(9);
        const std::uint8_t bad[9] = {1, PB_ENTRY_DATA_RECEIVED, 0, 0, 1, 0, 0, 0, KMF_SB_SEQUENCE};
        std::memcpy(m, bad, sizeof bad);
        CFrame_Route(&A()->g, m, PB_ENTRY_DATA_KEY_RECEIVED);
        CM_KMFMes_Free(m);
    });
    Settle();
    EXPECT_TRUE(Answers().empty());
    EXPECT_EQ(State(), BCARDREC_S_IDLE);
}
TEST(BcardrecFlow, WriteErrorNoteAndUnreadableCards) { OnPhone(WriteErrors); }

}  // namespace bcardrec_cases
