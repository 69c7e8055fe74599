// The business card on a running UI task (the dialogs' harness): a
// phonebook of the test's own that answers the read with the entry it is
// given (or a status), the real versit server in the UI task with test
// objects in the place of the OBEX and WDP servers that take the card and
// answer as a test sets (versit_peers.h), the real options list and
// number query driven by keys and answers, and the message-centre number
// application answered in its place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bcard.h"
#include "cm_commgr.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "note_panels.h"
#include "object_recorder.h"
#include "opt_app.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pb_entry.h"
#include "pb_entry_data.h"
#include "pb_field.h"
#include "pb_protocol.h"
#include "query_deleg_driver.h"
#include "service_recorder.h"
#include "text.h"
#include "ui_scenario.h"
#include "ui_services.h"
#include "versit_peers.h"
#include "wgt_anim.h"
#include "wgt_core.h"

namespace bcard_test {

using namespace dialog_test;
namespace rec = object_recorder;
namespace vp = versit_peers;

// The put results of the infrared peer (the OBEX party): put, and a
// refusal.
constexpr std::uint8_t kPut = 115, kPutRefused = 0xC3;
// The session of a peer's PUT that keeps the vCard store busy.
constexpr std::uint8_t kPeerSession = 9;

enum Slot { kPhonebook };
constexpr std::uint16_t kSoftA = 0xE003, kBack = 0xE004, kDown = 0xE008, kEnd = 0xE002;

// ---- The phonebook's read answer ----

struct Field {
    std::uint8_t type;  // PB_FT_NAME, PB_FT_NUMBER or a text field type (8, 9, 10, 44)
    std::u16string text;
};
std::vector<Field> g_entry;     // the entry read
std::uint8_t g_read_status = 0;  // non-zero: answered with this status instead
std::vector<std::vector<std::uint8_t>> g_reads;  // the read requests' payloads

std::vector<std::uint8_t> ReadAnswer() {
    kmf_msg_node* n = kmf_msg_node_new(PB_READ_RESP);
    if (g_read_status) {
        kmf_sb_node* s = kmf_sb_new(PB_SB_STATUS);
        kmf_sb_bytes(s)[PB_SB_VALUE] = g_read_status;
        kmf_sb_append(n, s);
    } else {
        kmf_sb_node* seq = kmf_sb_seq_new();
        std::uint8_t id = 1;
        for (const Field& f : g_entry) {
            kmf_sb_node* sb = PbCard_TextSb(f.type, id++, reinterpret_cast<const ucs2_char*>(f.text.c_str()),
                                             static_cast<std::uint32_t>(f.text.size()),
                                             f.type == PB_FT_NUMBER ? 0x81 : 0);
            if (sb) kmf_sb_seq_append(seq, sb);
        }
        kmf_sb_bytes(seq)[5] = PB_MEM_PHONE;
        kmf_sb_append(n, seq);
    }
    std::uint8_t* m = nullptr;
    std::vector<std::uint8_t> out;
    if (kmf_msg_build(n, &m)) {
        out.assign(m, m + kmf_payload_available(m));
        CM_KMFMes_Free(m);
    }
    kmf_msg_node_free(n);
    return out;
}

void PhonebookIn(int slot, void* self, OocWord sender, const std::uint8_t* payload, std::uint32_t size) {
    if (slot != kPhonebook || size < 2 || payload[1] != PB_READ_REQ) return;
    g_reads.emplace_back(payload, payload + size);
    rec::Reply(self, sender, payload, ReadAnswer());
}

// ---- The phone ----

unsigned g_blocks = 0;  // the phone's blocks in use before the card
// Whether the blocks are compared at the end: not for the first card of a
// phone (the UI services make a block at their first use and keep it), nor
// after a key on the sending panel (the key's release reaches the panel
// server once the panel the press closed has gone: its blocks are not the
// card's).
bool g_warm = false;
bool g_check_blocks = true;

void Up() {
    g_warm = false;
    service_recorder::reset();
    InUi([] {
        const auto here = static_cast<std::uint8_t>(os_running_task_get());
        std::uint8_t* routes = rec::Routes();
        routes[PHONEBOOK_SERVER_OBJECT] = here;
        for (std::uint16_t o : vp::objects()) routes[o] = here;
        rec::UseRoutes();
        rec::SetHooks(PhonebookIn, nullptr);
        ASSERT_NE(rec::Register(kPhonebook, PHONEBOOK_SERVER_OBJECT, CFRAME_RES_PHONEBOOK), 0);
        ASSERT_TRUE(vp::create());
    });
    ASSERT_TRUE(SettleUntil(vp::bound, 40)) << "the versit server's ports bound";
    InUi([] { rec::Clear(); });
}
void Down() {
    InUi([] {
        vp::destroy();
        rec::SetHooks(nullptr, nullptr);
    });
}

void OnPhone(void (*body)()) {
    static void (*s_body)() = nullptr;
    s_body = body;
    Run([] {
        Up();
        if (!::testing::Test::HasFatalFailure()) s_body();
        Down();
    });
}

// ---- The card as its owner meets it ----

bcardApplication* g_card = nullptr;
BcardStart g_start{};
bool g_reported = false;
OocWord g_result = 0xFF, g_status = 0xFF;

struct Flow {
    std::vector<Field> entry;
    std::uint32_t transports = 1;
    std::uint8_t read_status = 0;
};

void Start(const Flow& f) {
    g_entry = f.entry;
    g_read_status = f.read_status;
    g_reads.clear();
    g_reported = false;
    g_result = g_status = 0xFF;
    g_start = BcardStart{3, PB_MEM_PHONE, 17, f.transports};
    vp::clear();
    vp::obex_put(true, kPut);
    rec::Clear();
    ClearResults();
    Settle();
    g_blocks = LiveBlocks();
    OnResult([](const Result& r) {
        if (r.event != BCARD_RESULT) return;
        g_reported = true;
        g_result = r.a1;
        g_status = r.a2;
    });
    InUi([] {
        g_card = static_cast<bcardApplication*>(bcardApplication_create(0, Caller()));
        ASSERT_NE(g_card, nullptr);
        EXPECT_EQ(bcardApplication_create(0, Caller()), nullptr) << "one at a time";
        ooc_send(g_card, BCARD_START, ooc_ptr(&g_start), 0, 0);
    });
}

std::uint8_t State() {
    std::uint8_t s = 0xFF;
    InUi([&] { s = bcard_exists() ? g_card->g.state : 0xFF; });
    return s;
}
void WaitState(std::uint8_t state, const char* what) {
    ASSERT_TRUE(SettleUntil([&] { return State() == state; }, 40)) << what << ": state " << int(State());
}
void WaitReported(const char* what) {
    ASSERT_TRUE(SettleUntil([] { return g_reported && !bcard_exists(); }, 40))
        << what << ": state " << int(State()) << ", reported " << g_reported;
    InUi([] { EXPECT_EQ(GenApp_LiveCount(), 0u) << "every dialog gone"; });
    Settle();
    if (g_warm && g_check_blocks) EXPECT_EQ(LiveBlocks(), g_blocks) << what << ": every block given back";
    g_warm = true;
    g_check_blocks = true;
}

// The options list, shown and filled.
opt_delegApplication* List() {
    return bcard_exists() ? static_cast<opt_delegApplication*>(g_card->opt_deleg) : nullptr;
}
bool ListShown() {
    bool shown = false;
    InUi([&] {
        auto* l = List();
        shown = l && g_card->g.state == BCARD_S_LIST && l->frame.state == OPT_STATE_SHOWN && PanelOf(l) != nullptr &&
                l->model != nullptr;
    });
    return shown;
}
// The items of the list shown (text ids), waited for.
std::vector<int> ShownList(const char* what) {
    std::vector<int> items;
    EXPECT_TRUE(SettleUntil(ListShown, 40)) << what << ": state " << int(State());
    InUi([&] {
        const OptListDelegStart* p = g_card && bcard_exists() ? g_card->list_params : nullptr;
        for (unsigned i = 0; p && i < p->count; ++i)
            items.push_back(text_is_id(p->items[i]) ? static_cast<int>(p->items[i] - TEXT_ID(0)) : -1);
    });
    return items;
}
int Focused() {
    int f = -1;
    InUi([&] { f = List() ? List()->selected : -1; });
    return f;
}
void Choose(int item) {
    int guard = 10;
    while (Focused() != item && guard-- > 0) Key(kDown);
    ASSERT_EQ(Focused(), item);
    Key(kSoftA);
}

// The message centre asked for: answered `number` (null: the number
// application's back; u"-": its exit) in its place.
void Centre(const char16_t* number, const char* what) {
    WaitState(BCARD_S_CENTRE_NUMBER, what);
    // The number application ended from outside keeps its blank delegate
    // and its buffers (only its own end frees them): the card's blocks are
    // not compared.
    g_check_blocks = false;
    InUi([&] {
        ASSERT_NE(g_card->centre_deleg, nullptr);
        EXPECT_EQ(g_card->centre_params->mode, SCNUM_MODE_STORED);
        EXPECT_EQ(g_card->centre_params->set, 1u);
        ooc_send(g_card->centre_deleg, GEN_APP_TERMINATE, 0, 0, 0);
        if (!number) return (void)ooc_send(g_card, BCARD_CENTRE_BACK, 0, 0, 0);
        if (std::u16string(number) == u"-") return (void)ooc_send(g_card, BCARD_CENTRE_EXIT, 0, 0, 0);
        const std::size_t n = std::char_traits<char16_t>::length(number);
        auto* s = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>((n + 1) * 2)));
        std::memcpy(s, number, (n + 1) * 2);
        ooc_send(g_card, BCARD_CENTRE_NUMBER, ooc_ptr(s), 0, 0);
    });
}

// The recipient query: its block checked, then `typed` accepted or, null,
// ended with `reason`.
void Recipient(const char16_t* typed, OocWord reason, const char* what) {
    ASSERT_TRUE(SettleUntil(query_driver::Shown, 40)) << what << ": state " << int(State());
    InUi([&] {
        const QueryParams* q = query_driver::Params();
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->prompt, TEXT_ID(BCARD_TXT_RECIPIENT));
        EXPECT_EQ(q->max_length, 48);
        EXPECT_EQ(q->editor_kind, QUERY_EDITOR_NUMBER);
        EXPECT_EQ(q->buffer, g_card->recipient);
    });
    EXPECT_EQ(query_driver::ShownText(), u"") << "the recipient starts empty";
    bool ok = false;
    InUi([&] { ok = typed ? query_driver::Accept(typed) : query_driver::Cancel(reason); });
    ASSERT_TRUE(ok) << what;
}

// The notes shown, by text; the last one ended with `value`.
std::vector<std::uint16_t> Notes() { return rec::NoteTextIds(); }
void WaitNote(std::uint16_t text, const char* what) {
    ASSERT_TRUE(SettleUntil([&] {
        const auto n = Notes();
        return !n.empty() && n.back() == text;
    }, 40)) << what << ": state " << int(State()) << ", notes " << Notes().size();
}
void EndNote(OocWord value) {
    InUi([&] {
        if (bcard_exists()) ooc_send(g_card, PANELAPP_NOTIFIED, BCARD_NTF_NOTE_END, value, value);
    });
}

// The send requests the versit server got, unpacked.
struct SendSeen {
    std::uint8_t kind = 0xFF, parts = 0;
    std::size_t size = 0;
    std::vector<Field> fields;
    std::u16string centre, recipient;
    unsigned recipient_size = 0;
};
std::vector<SendSeen> Sends() {
    std::vector<SendSeen> out;
    for (const std::vector<std::uint8_t>& r : vp::card_requests()) {
        if (r.size() < 2 || r[1] != PB_ENTRY_DATA_SEND) continue;
        SendSeen s;
        s.size = r.size();
        InUi([&] {
            std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(r.size()));
            std::memcpy(m, r.data(), r.size());
            PbEntryData d{};
            if (pb_entry_data_unpack(m, &d)) {
                s.kind = d.byte2;
                s.parts = d.byte3;
                for (kmf_sb_node* f = d.sequence ? kmf_sb_seq_first(d.sequence) : nullptr; f; f = f->next) {
                    ucs2_char t[70];
                    const std::uint8_t id = kmf_sb_id(f);
                    CFrame_FieldText(f, id == PB_FT_NUMBER ? 10 : 6, id, t, 70);
                    s.fields.push_back({id, reinterpret_cast<const char16_t*>(t)});
                }
                if (d.address) {
                    s.centre = reinterpret_cast<const char16_t*>(d.address->centre);
                    s.recipient_size = d.address->recipientSize;
                    if (d.address->recipient) s.recipient = reinterpret_cast<const char16_t*>(d.address->recipient);
                }
            }
            pb_entry_data_clear(&d);
            CM_KMFMes_Free(m);
        });
        out.push_back(s);
    }
    return out;
}
std::vector<std::uint8_t> RequestIds() { return vp::card_request_ids(); }

// The card the infrared peer got: one PUT of "Velto.vcf" whose body holds
// every text of `texts`.
void PeerGot(const std::vector<std::string>& texts) {
    const auto puts = vp::puts();
    ASSERT_EQ(puts.size(), 1u) << "one PUT";
    EXPECT_EQ(puts[0].name, "Velto.vcf");
    EXPECT_EQ(puts[0].body.rfind("BEGIN:VCARD", 0), 0u) << puts[0].body;
    for (const std::string& t : texts) EXPECT_NE(puts[0].body.find(t), std::string::npos) << t << " in " << puts[0].body;
}

const std::vector<Field> kAnn = {{PB_FT_NAME, u"Ann"}, {PB_FT_NUMBER, u"0301234"}};
const std::vector<Field> kBen = {
    {PB_FT_NAME, u"Ben"}, {PB_FT_NUMBER, u"0401"}, {PB_FT_NUMBER, u"0402"}, {8, u"ben@example.org"}};

// ---- Infrared: the read, the single item, the outcome ----

// What the versit server answers and the result the owner hears: sent
// (the peer's put taken: note A 1520, result 0), refused (the vCard store
// busy with a peer's PUT: 0x02 status 1, note C 1518, result 2), failed
// (the peer refuses the put: 0x03 status 1, note C 1518, result 3); the
// final note ended with the exit action gives 5.
void Outcomes() {
    struct Case {
        const char* what;
        bool busy;
        std::uint8_t put;
        OocWord note_value;
        std::uint16_t note;
        OocWord result;
    };
    const Case cases[] = {
        {"sent", false, kPut, 2, BCARD_TXT_SENT, BCARD_SENT},
        {"refused", true, kPut, 2, BCARD_TXT_NOT_SENT, BCARD_REFUSED},
        {"failed", false, kPutRefused, 2, BCARD_TXT_NOT_SENT, BCARD_FAILED},
        {"sent, note left with exit", false, kPut, 1, BCARD_TXT_SENT, BCARD_EXIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(Flow{kAnn, BCARD_OFFER_IR});
        vp::obex_put(true, c.put);
        if (c.busy) InUi([] { vp::peer_put("/telecom/pb/luna.vcf", kPeerSession); });
        // Flags 1: the one item 216, titled with the name.
        EXPECT_EQ(ShownList("transport list"), std::vector<int>{BCARD_TXT_IR});
        InUi([] { EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(g_card->list_params->title)), u"Ann"); });
        ASSERT_EQ(g_reads.size(), 1u);
        const auto& rd = g_reads[0];
        EXPECT_EQ(rd[PB_READ_HDR_WALK_MODE], 1);
        EXPECT_EQ(rd[PB_READ_HDR_ORDER_KIND], 1);
        EXPECT_EQ(rd[PB_READ_HDR_WANTED], 1);
        EXPECT_EQ(rd[6], 3) << "the read type";
        EXPECT_EQ(rd[PB_READ_HDR_MEMORY], PB_MEM_PHONE);
        EXPECT_EQ(rd[12] | rd[13] << 8, 17);
        Choose(0);
        // A name and one number: no scope list, sent at once.
        WaitNote(c.note, "the outcome");
        const auto sends = Sends();
        if (c.busy) {
            // Refused by the server before its vCard store sees it; no
            // connection to a peer.
            EXPECT_TRUE(sends.empty());
            EXPECT_TRUE(vp::puts().empty());
            InUi([] { vp::session_closed(kPeerSession); });
        } else {
            ASSERT_EQ(sends.size(), 1u);
            EXPECT_EQ(sends[0].kind, 0) << "no addressing";
            EXPECT_EQ(sends[0].parts, 1);
            ASSERT_EQ(sends[0].fields.size(), 2u);
            EXPECT_EQ(sends[0].fields[0].text, u"Ann");
            EXPECT_EQ(sends[0].fields[1].text, u"0301234");
            PeerGot({"Ann", "0301234"});
        }
        EXPECT_EQ(State(), BCARD_S_RESULT_NOTE);
        EndNote(c.note_value);
        WaitReported("reported");
        EXPECT_EQ(g_result, c.result);
        EXPECT_EQ(g_status, 1u) << "the entry was read";
    }
}

// The phonebook's error: result 1 with its cause, no list, no note.
void ReadFails() {
    Start(Flow{kAnn, BCARD_OFFER_IR, PB_STATUS_EMPTY});
    WaitReported("not read");
    EXPECT_EQ(g_result, BCARD_NOT_READ);
    EXPECT_EQ(g_status, PB_STATUS_EMPTY);
    EXPECT_TRUE(Notes().empty());
    EXPECT_TRUE(RequestIds().empty());
}

// Back in the transport list: result 4; a key that ends it: 5.
void LeftLists() {
    for (const bool back : {true, false}) {
        SCOPED_TRACE(back ? "back" : "key");
        Start(Flow{kAnn, BCARD_OFFER_IR | BCARD_OFFER_SMS});
        EXPECT_EQ(ShownList("transport list"), (std::vector<int>{BCARD_TXT_IR, BCARD_TXT_SMS}));
        Key(back ? kBack : '#');
        WaitReported("left");
        EXPECT_EQ(g_result, back ? BCARD_BACK : BCARD_EXIT);
        EXPECT_TRUE(RequestIds().empty());
    }
}

// More than a name and a number: the scope list (1517, 1516); index 0
// sends the name and the first number only, index 1 everything; back in it
// returns to the transport list with index 0 preselected again.
void Scope() {
    for (const int choice : {0, 1}) {
        SCOPED_TRACE(choice);
        Start(Flow{kBen, BCARD_OFFER_IR});
        ShownList("transport list");
        Choose(0);
        EXPECT_EQ(ShownList("scope list"), (std::vector<int>{BCARD_TXT_NAME_NUMBER, BCARD_TXT_WHOLE}));
        EXPECT_EQ(Focused(), 0);
        if (choice == 0) {
            Key(kBack);
            EXPECT_EQ(ShownList("transport list again"), std::vector<int>{BCARD_TXT_IR});
            Choose(0);
            ShownList("scope list again");
            EXPECT_EQ(Focused(), 0);
        }
        Choose(choice);
        WaitNote(BCARD_TXT_SENT, "sent");
        const auto sends = Sends();
        ASSERT_EQ(sends.size(), 1u);
        if (choice == 1) {
            EXPECT_EQ(sends[0].fields.size(), 4u) << "the whole entry";
            PeerGot({"Ben", "0401", "0402", "ben@example.org"});
        } else {
            ASSERT_EQ(sends[0].fields.size(), 2u) << "name and first number";
            EXPECT_EQ(sends[0].fields[0].type, PB_FT_NAME);
            EXPECT_EQ(sends[0].fields[1].text, u"0401");
            PeerGot({"Ben", "0401"});
            EXPECT_EQ(vp::puts()[0].body.find("0402"), std::string::npos);
        }
        EndNote(2);
        WaitReported("reported");
        EXPECT_EQ(g_result, BCARD_SENT);
    }
}

// ---- The sending panel ----

// With the peer's answer to the put held back: the back soft key cancels
// (message 8, its answer 9, note B 2164, result 4, or 5 when the note is
// left with exit); the end key leaves the panel, the result still comes as
// a note: delivered or failed as the peer's put result says, failed when
// the peer's session is lost.
void SendingPanel() {
    enum Answer { kNone, kPutTaken, kPutRefusedByPeer, kSessionLost };
    struct Case {
        const char* what;
        std::uint16_t key;
        bool by_key;  // the key pressed, else the panel's notification given
        Answer answer;
        OocWord note_value;
        std::uint16_t note;
        OocWord result;
    };
    const Case cases[] = {
        {"cancelled", kBack, true, kNone, 2, BCARD_TXT_CANCELLED, BCARD_BACK},
        {"cancelled, note left with exit", kBack, false, kNone, 1, BCARD_TXT_CANCELLED, BCARD_EXIT},
        {"left, delivered", kEnd, true, kPutTaken, 2, BCARD_TXT_SENT, BCARD_SENT},
        {"left, delivered (notification)", kEnd, false, kPutTaken, 2, BCARD_TXT_SENT, BCARD_SENT},
        {"left, failed", kEnd, false, kPutRefusedByPeer, 2, BCARD_TXT_NOT_SENT, BCARD_FAILED},
        {"left, session lost", kEnd, false, kSessionLost, 2, BCARD_TXT_NOT_SENT, BCARD_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(Flow{kAnn, BCARD_OFFER_IR});
        vp::obex_put(false);
        ShownList("transport list");
        Choose(0);
        WaitState(BCARD_S_SENDING, "sending");
        ASSERT_TRUE(SettleUntil(vp::put_held, 40)) << "the card put to the peer";
        ASSERT_TRUE(SettleUntil([] {
            bool open = false;
            InUi([&] { open = bcard_exists() && PanelOf(g_card) && g_card->g.panel_state == SM_PANEL_OPEN_REPLACEABLE; });
            return open;
        }, 40)) << "the sending panel";
        InUi([] {
            // Its text 1519 over the sending animation.
            void* label = ChildOf(g_card, 1);
            void* animation = ChildOf(g_card, 2);
            ASSERT_NE(label, nullptr);
            ASSERT_NE(animation, nullptr);
            EXPECT_EQ(CoreWidget_GetWord(label, ATTR_TEXT), ooc_ptr(TEXT_ID(BCARD_TXT_SENDING)));
            EXPECT_EQ(CoreWidget_GetWord(animation, ATTR_ANIM_ID), BCARD_SENDING_ANIMATION);
        });
        if (c.by_key) {
            Key(c.key);
            g_check_blocks = false;
        } else {
            InUi([&] {
                ooc_send(g_card, PANELAPP_NOTIFIED, c.key == kBack ? BCARD_NTF_CANCEL : BCARD_NTF_LEAVE, 0, 0);
            });
        }
        if (c.answer != kNone) {
            EXPECT_EQ(State(), BCARD_S_SENDING_HIDDEN);
            InUi([&] {
                if (c.answer == kSessionLost) EXPECT_TRUE(vp::close_put_session());
                else EXPECT_TRUE(vp::put_result_now(c.answer == kPutTaken ? kPut : kPutRefused));
            });
        }
        WaitNote(c.note, "the note");
        if (c.answer == kNone) {
            EXPECT_EQ(RequestIds(), (std::vector<std::uint8_t>{PB_ENTRY_DATA_SEND, PB_ENTRY_DATA_CANCEL}));
            // The server ends its session with the peer.
            ASSERT_TRUE(SettleUntil([] {
                const auto ids = vp::obex_ids();
                return !ids.empty() && ids.back() == 0x07;
            }, 40)) << "the disconnect";
        }
        EndNote(c.note_value);
        WaitReported("reported");
        EXPECT_EQ(g_result, c.result);
    }
    // The peer's put answer that comes after the card was cancelled
    // changes nothing.
    Start(Flow{kAnn, BCARD_OFFER_IR});
    vp::obex_put(false);
    ShownList("transport list");
    Choose(0);
    WaitState(BCARD_S_SENDING, "sending");
    ASSERT_TRUE(SettleUntil(vp::put_held, 40)) << "the card put to the peer";
    InUi([] { ooc_send(g_card, PANELAPP_NOTIFIED, BCARD_NTF_CANCEL, 0, 0); });
    WaitNote(BCARD_TXT_CANCELLED, "cancelled");
    InUi([] { EXPECT_TRUE(vp::put_result_now(kPut)); });
    Settle();
    EXPECT_EQ(State(), BCARD_S_CANCEL_NOTE);
    EndNote(2);
    WaitReported("reported");
    EXPECT_EQ(g_result, BCARD_BACK);
}

// ---- Text message ----

// The centre first, then the recipient; message 1 with addressing kind 1,
// two parts, the block with the centre and the recipient with its
// terminator; 48 characters fit the query, 98 bytes the block. The server
// sends the card to port 9204 of the recipient; a recipient of 48 digits
// is more than a short message's address holds: not sent.
void TextMessage() {
    struct Case {
        const char16_t* centre;
        std::u16string recipient;
        bool sent;
    };
    const Case cases[] = {
        {u"+4917012345", u"0301234", true},
        {u"+491701234567890123", std::u16string(48, u'7'), false},  // 19 characters: the longest the block holds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.recipient.begin(), c.recipient.end()));
        Start(Flow{kAnn, BCARD_OFFER_SMS});
        EXPECT_EQ(ShownList("transport list"), std::vector<int>{BCARD_TXT_SMS});
        Choose(0);
        Centre(c.centre, "centre");
        Recipient(c.recipient.c_str(), 0, "recipient");
        WaitNote(c.sent ? BCARD_TXT_SENT : BCARD_TXT_NOT_SENT, "the outcome");
        const auto sends = Sends();
        ASSERT_EQ(sends.size(), 1u);
        EXPECT_EQ(sends[0].kind, PB_ENTRY_DATA_ADDRESS_SMS);
        EXPECT_EQ(sends[0].parts, 2);
        EXPECT_EQ(sends[0].centre, c.centre);
        EXPECT_EQ(sends[0].recipient, c.recipient);
        EXPECT_EQ(sends[0].recipient_size, (c.recipient.size() + 1) * 2);
        EXPECT_EQ(sends[0].size % 4, 0u) << "padded";
        const auto datagrams = vp::datagrams();
        if (c.sent) {
            ASSERT_EQ(datagrams.size(), 1u);
            EXPECT_EQ(datagrams[0].port, 9204);
            EXPECT_FALSE(datagrams[0].centre.empty()) << "the centre goes with it";
            EXPECT_FALSE(datagrams[0].recipient.empty());
            EXPECT_EQ(datagrams[0].data.rfind("BEGIN:VCARD", 0), 0u) << datagrams[0].data;
            EXPECT_NE(datagrams[0].data.find("Ann"), std::string::npos) << datagrams[0].data;
        } else {
            EXPECT_TRUE(datagrams.empty());
        }
        InUi([] { EXPECT_EQ(g_card->centre, nullptr) << "freed once answered"; });
        EndNote(2);
        WaitReported("reported");
        EXPECT_EQ(g_result, c.sent ? BCARD_SENT : BCARD_FAILED);
    }
}

// Another message-centre number application running: the card goes
// without a centre (the block's centre empty), the recipient still asked.
void CentreBusy() {
    void* other = nullptr;
    InUi([&] { other = scnumApplication_create(0, Caller()); });
    ASSERT_NE(other, nullptr);
    Start(Flow{kAnn, BCARD_OFFER_SMS});
    ShownList("transport list");
    Choose(0);
    Recipient(u"0301", 0, "recipient");
    WaitNote(BCARD_TXT_SENT, "sent");
    const auto sends = Sends();
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].kind, PB_ENTRY_DATA_ADDRESS_SMS);
    EXPECT_EQ(sends[0].centre, u"");
    EXPECT_EQ(sends[0].recipient, u"0301");
    const auto datagrams = vp::datagrams();
    ASSERT_EQ(datagrams.size(), 1u);
    EXPECT_TRUE(datagrams[0].centre.empty()) << "no centre";
    EndNote(2);
    WaitReported("reported");
    EXPECT_EQ(g_result, BCARD_SENT);
    InUi([&] { ooc_send(other, GEN_APP_TERMINATE, 0, 0, 0); });
}

// A centre number of 20 characters would be cut to another centre: note C
// 1518 and the transport list again, nothing sent; asked again, a number
// that fits goes.
void CentreTooLong() {
    Start(Flow{kAnn, BCARD_OFFER_SMS});
    ShownList("transport list");
    Choose(0);
    Centre(u"+4917012345678901234", "centre of 20");
    WaitNote(BCARD_TXT_NOT_SENT, "refused centre");
    EXPECT_EQ(ShownList("transport list again"), std::vector<int>{BCARD_TXT_SMS});
    EXPECT_FALSE(query_driver::Shown());
    InUi([] { EXPECT_EQ(g_card->centre, nullptr); });
    Choose(0);
    Centre(u"+4917012345", "centre asked again");
    Recipient(u"0301", 0, "recipient");
    WaitNote(BCARD_TXT_SENT, "sent");
    const auto sends = Sends();
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].centre, u"+4917012345");
    EndNote(2);
    WaitReported("reported");
    EXPECT_EQ(g_result, BCARD_SENT);
}

// Back and exit from the centre and the recipient query: the centre's back
// gives the transport list, its exit 5; the query's back the scope list
// (with one) or the transport list, with the centre kept; its exit 5.
void TextMessageBack() {
    // The centre's back, then its exit.
    Start(Flow{kAnn, BCARD_OFFER_SMS});
    ShownList("transport list");
    Choose(0);
    Centre(nullptr, "centre back");
    ShownList("transport list after the centre's back");
    Choose(0);
    Centre(u"-", "centre exit");
    WaitReported("centre exit");
    EXPECT_EQ(g_result, BCARD_EXIT);

    for (const bool more : {false, true}) {
        SCOPED_TRACE(more ? "with a scope list" : "without");
        Start(Flow{more ? kBen : kAnn, BCARD_OFFER_SMS});
        ShownList("transport list");
        Choose(0);
        Centre(u"+4917012345", "centre");
        if (more) {
            ShownList("scope list");
            Choose(1);
        }
        Recipient(nullptr, QUERY_BACK, "recipient back");
        const std::vector<int> list = ShownList("the list before the query");
        EXPECT_EQ(list, more ? (std::vector<int>{BCARD_TXT_NAME_NUMBER, BCARD_TXT_WHOLE}) : std::vector<int>{BCARD_TXT_SMS});
        if (!more) Choose(0);  // the centre is known: not asked again
        else Choose(1);
        Recipient(nullptr, QUERY_LEFT, "recipient exit");
        WaitReported("recipient exit");
        EXPECT_EQ(g_result, BCARD_EXIT);
        EXPECT_TRUE(RequestIds().empty());
    }
}

// The owner ends the card early, while its list, the message centre or the
// recipient query runs: no report, the dialog ends with it and nothing of
// either is left.
void OwnerEnds() {
    for (const int stage : {0, 1, 2}) {
        SCOPED_TRACE(stage);
        Start(Flow{kAnn, BCARD_OFFER_SMS});
        ShownList("transport list");
        if (stage >= 1) {
            Choose(0);
            WaitState(BCARD_S_CENTRE_NUMBER, "centre");
        }
        if (stage == 2) {
            InUi([] {
                ooc_send(g_card->centre_deleg, GEN_APP_TERMINATE, 0, 0, 0);
                auto* s = static_cast<ucs2_char*>(os_block_alloc(8));
                std::memcpy(s, u"+491", 8);
                s[3] = 0;
                ooc_send(g_card, BCARD_CENTRE_NUMBER, ooc_ptr(s), 0, 0);
            });
            ASSERT_TRUE(SettleUntil(query_driver::Shown, 40)) << "the query";
        }
        InUi([] { ooc_send(g_card, GEN_APP_TERMINATE, 0, 0, 0); });
        ASSERT_TRUE(SettleUntil([] {
            bool gone = false;
            InUi([&] { gone = !bcard_exists() && GenApp_LiveCount() == 0 && !query_driver::Open(); });
            return gone;
        }, 40)) << "gone with its dialog";
        Settle();
        EXPECT_FALSE(g_reported);
    }
}

TEST(BcardFlow, OutcomesOfAnInfraredCard) { OnPhone(Outcomes); }
TEST(BcardFlow, ReadFailureAndLeftLists) {
    OnPhone([] {
        LeftLists();
        ReadFails();
        OwnerEnds();
    });
}
TEST(BcardFlow, ScopeList) { OnPhone(Scope); }
TEST(BcardFlow, SendingPanelCancelAndLeave) { OnPhone(SendingPanel); }
TEST(BcardFlow, TextMessageAddressing) {
    OnPhone([] {
        TextMessage();
        CentreBusy();
    });
}
TEST(BcardFlow, CentreNumberOfTwentyIsNotCut) { OnPhone(CentreTooLong); }
TEST(BcardFlow, TextMessageBackAndExit) { OnPhone(TextMessageBack); }

}  // namespace bcard_test
