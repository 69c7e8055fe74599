// The vCard and vCalendar viewer on a running UI task with the versit and
// confirmation query stand-ins and the tests' phonebook: the cards of a vCard shown
// one at a time with their options, saving (new, replacing after the
// question, failing), vCalendar objects, parse failures and parsed runs
// that do not read; the versit stand-in's other vCard messages. One phone
// per case.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "pb_test_responder.h"
#include "VersitServer.h"
#include "cm_connlayer.h"
#include "cont_disp_test_support.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "object_recorder.h"
#include "pb_entry_data.h"
#include "os.h"
#include "rzx_mem_ujx.h"
#include "v_viewer.h"
#include "viewer_fixture.h"
#include "zn.h"

namespace v_viewer_test {

namespace {

using namespace dialog_test;
using namespace viewer_test;

constexpr std::uint16_t kSoftKeyA = 0xE003, kBack = 0xE004, kDown = 0xE008;
constexpr std::uint16_t kGainFocus = 0x421B;

VViewer* App() { return VViewer_Instance(); }

const std::string kVcard = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Anna\r\nEND:VCARD\r\n";

// The object as the browser's content handler hands it over.
void Show(const std::string& bytes, std::uint8_t type) {
    InUi([&bytes, type] {
        auto* data = static_cast<std::uint8_t*>(RZ_Mem_Malloc(static_cast<RZ_Uint32>(bytes.size())));
        std::memcpy(data, bytes.data(), bytes.size());
        ooc_send(App(), VVIEWER_SHOW, ooc_ptr(data), bytes.size(), type);
    });
}

const OptListDelegStart* Shown() { return ListShown(&App()->listDialog); }

void NoteClosed() { InUi([] { ooc_send(App(), PANELAPP_NOTIFIED, VVIEWER_NTF_NOTE_CLOSED, 1, 0); }); }

bool Idle() { return SettleUntil([] { return App()->state == VVIEWER_IDLE; }); }

std::vector<std::u16string> Ids(std::initializer_list<std::uint16_t> ids) {
    std::vector<std::u16string> out;
    for (std::uint16_t id : ids) out.push_back(Text(id));
    return out;
}

VersitCard Card(const std::u16string& name, std::vector<std::pair<std::u16string, std::uint8_t>> numbers,
                std::vector<std::pair<std::u16string, std::uint8_t>> texts = {}) {
    return VersitCard{name, std::move(numbers), std::move(texts)};
}

void ThreeCards() {
    versit_server_standin_vcard_answer(0, {Card(u"Anna", {{u"0123", 2}, {u"0456", 7}}, {{u"anna@x.test", 2}}),
                                           Card(u"Bert", {{u"0789", 3}}), Card(u"", {})});
    const unsigned blocks = LiveBlocks();
    Show(kVcard, VVIEWER_BINARY_VCARD);
    const OptListDelegStart* r = Shown();
    ASSERT_NE(r, nullptr);
    const std::vector<VersitRequestSeen> sent = versit_server_standin_requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, VCS_VCARD_PARSE_REQ);
    EXPECT_EQ(sent[0].data, kVcard);
    // The first card: numbers, then texts, with the icons of their types.
    EXPECT_EQ(Items(r), (std::vector<std::u16string>{u"0123", u"0456", u"anna@x.test"}));
    EXPECT_EQ(r->icons[0], 0x80000099u);
    EXPECT_EQ(r->icons[1], 0x800000A0u);
    EXPECT_EQ(r->icons[2], 0x80000096u);
    EXPECT_EQ(Ref(r->title), u"Anna");
    EXPECT_EQ(Ref(r->texts[0]), Text(VVIEWER_TXT_OPTIONS)) << "several cards: options";
    EXPECT_NE(App()->blankScreen, nullptr);
    // Its options: save and next.
    Key(kSoftKeyA);
    r = Shown();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Items(r), Ids({VVIEWER_TXT_SAVE, VVIEWER_TXT_NEXT}));
    Key(kDown);
    Key(kSoftKeyA);
    r = Shown();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(App()->current, 1);
    EXPECT_EQ(Ref(r->title), u"Bert");
    EXPECT_EQ(r->icons[0], 0x8000009Bu);
    // The second: save, next and previous; next goes on.
    Key(kSoftKeyA);
    r = Shown();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Items(r), Ids({VVIEWER_TXT_SAVE, VVIEWER_TXT_NEXT, VVIEWER_TXT_PREVIOUS}));
    Key(kDown);
    Key(kSoftKeyA);
    r = Shown();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(App()->current, 2);
    // The third has no name and no fields.
    EXPECT_EQ(Ref(r->title), Text(VVIEWER_TXT_NO_NAME));
    EXPECT_EQ(Items(r), Ids({VVIEWER_TXT_EMPTY_CARD}));
    Key(kSoftKeyA);
    r = Shown();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Items(r), Ids({VVIEWER_TXT_SAVE, VVIEWER_TXT_PREVIOUS}));
    // Previous from the last, then previous from the second (index 2).
    Key(kDown);
    Key(kSoftKeyA);
    ASSERT_NE(Shown(), nullptr);
    EXPECT_EQ(App()->current, 1);
    Key(kSoftKeyA);
    ASSERT_NE(Shown(), nullptr);
    Key(kDown);
    Key(kDown);
    Key(kSoftKeyA);
    ASSERT_NE(Shown(), nullptr);
    EXPECT_EQ(App()->current, 0);
    // Back from the options to the card, back from the card closes.
    Key(kSoftKeyA);
    ASSERT_NE(Shown(), nullptr);
    Key(kBack);
    r = Shown();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Ref(r->title), u"Anna");
    Key(kBack);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(BrowserEvents(), std::vector<std::uint16_t>{kGainFocus});
    EXPECT_TRUE(NoteTexts().empty());
    ASSERT_TRUE(DialogsGone()) << "the lists and the blank screen ended";
    EXPECT_EQ(LiveBlocks(), blocks) << "object, cards, entry and lists freed";
}

// Saving one card: found by name (note, question, written over the found
// location) or not (written as a new entry), or the write failing.
struct SaveCase {
    const char* name;
    bool exists;
    std::uint8_t writeFailure;
    std::vector<std::uint16_t> notes;
};

void Save(const SaveCase& c) {
    versit_server_standin_vcard_answer(0, {Card(u"Anna", {{u"0123", 2}})});
    pb_test_responder_read_answer(c.exists, 7, u"Anna");
    pb_test_responder_write_answer(c.writeFailure);
    Show(kVcard, VVIEWER_BINARY_VCARD);
    const OptListDelegStart* r = Shown();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Ref(r->texts[0]), Text(VVIEWER_TXT_SAVE_KEY)) << "one card: save at once";
    Key(kSoftKeyA);
    if (c.exists) {
        ASSERT_TRUE(SettleUntil([] { return App()->state == VVIEWER_NAME_NOTE; }));
        EXPECT_EQ(NoteTexts(), std::vector<std::uint16_t>{VVIEWER_TXT_NAME_EXISTS});
        EXPECT_EQ(confq_test::Asked(), 0) << "asked only after the note";
        NoteClosed();
        ASSERT_TRUE(SettleUntil([] { return confq_test::Asked() == 1; }));
        // Its yes is key A, which replaces.
        confq_test::Shown q;
        ASSERT_TRUE(confq_test::AnswerKeyA(&q));
        EXPECT_EQ(q.form, CONFQ_DELEG_START);
        EXPECT_EQ(q.prompt, std::u16string(u"Replace Anna?"));
        EXPECT_EQ(q.key_a, confq_test::Text(VVIEWER_TXT_YES));
        EXPECT_EQ(q.key_b, confq_test::Text(VVIEWER_TXT_NO));
    }
    ASSERT_TRUE(SettleUntil([] { return App()->state == VVIEWER_SAVED_NOTE; }));
    const std::vector<PbTestRequestSeen> sent = pb_test_responder_requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].id, PB_READ_REQ);
    ASSERT_GE(sent[0].header.size(), 16u);
    EXPECT_EQ(sent[0].header[2], 5);
    EXPECT_EQ(sent[0].header[7], PB_MEM_DEFAULT);
    ASSERT_EQ(sent[0].fields.size(), 1u);
    EXPECT_EQ(sent[0].fields[0].type, PB_FT_NAME);
    EXPECT_EQ(sent[0].fields[0].text, u"Anna");
    EXPECT_EQ(sent[1].id, PB_WRITE_REQ);
    ASSERT_TRUE(sent[1].hasRecord);
    EXPECT_EQ(sent[1].location, c.exists ? 7 : PB_LOCATION_NEW);
    ASSERT_EQ(sent[1].fields.size(), 2u);
    EXPECT_EQ(sent[1].fields[0].text, u"Anna");
    EXPECT_EQ(sent[1].fields[1].type, PB_FT_NUMBER);
    EXPECT_EQ(sent[1].fields[1].text, u"0123");
    // Each note's parameters are read as they are now: the last one counts.
    const std::vector<std::uint16_t> notes = NoteTexts();
    ASSERT_EQ(notes.size(), c.notes.size());
    EXPECT_EQ(notes.back(), c.notes.back());
    // The note closed: back to the card, and back from there closes.
    NoteClosed();
    ASSERT_NE(Shown(), nullptr);
    Key(kBack);
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(DialogsGone());
}

const SaveCase kSaves[] = {
    {"ExistingNameReplaced", true, 0, {VVIEWER_TXT_NAME_EXISTS, VVIEWER_TXT_REPLACED}},
    {"NewEntry", false, 0, {VVIEWER_TXT_SAVED}},
    {"WriteFailed", false, PB_SB_WRITE_FAILED, {VVIEWER_TXT_MEMORY_FULL}},
    {"WriteStatus", false, PB_SB_STATUS, {VVIEWER_TXT_MEMORY_FULL}},
};

void Saves() {
    for (const SaveCase& c : kSaves) {
        SCOPED_TRACE(c.name);
        versit_server_standin_reset();
        pb_test_responder_reset();
        confq_test::Mark();
        ClearNotes();
        Save(c);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// The answer back to the question returns to the card without a write.
void ReplaceAnsweredBack() {
    versit_server_standin_vcard_answer(0, {Card(u"Anna", {{u"0123", 2}})});
    pb_test_responder_read_answer(true, 7, u"Anna");
    Show(kVcard, VVIEWER_BINARY_VCARD);
    ASSERT_NE(Shown(), nullptr);
    Key(kSoftKeyA);
    ASSERT_TRUE(SettleUntil([] { return App()->state == VVIEWER_NAME_NOTE; }));
    NoteClosed();
    // Key B, the question's no, writes nothing.
    ASSERT_TRUE(confq_test::AnswerKeyB());
    ASSERT_NE(Shown(), nullptr);
    EXPECT_EQ(App()->state, VVIEWER_CARD);
    EXPECT_EQ(pb_test_responder_requests().size(), 1u) << "nothing written";
    EXPECT_EQ(App()->confirm, nullptr);
    Key(kBack);
    ASSERT_TRUE(Idle());
}

// vCalendar objects and vCards the versit server refuses: a note or none,
// then closed.
struct EndCase {
    const char* name;
    std::uint8_t type;
    std::uint8_t status;
    bool asStatus;
    std::uint8_t request;
    std::vector<std::uint16_t> notes;
};

const EndCase kEnds[] = {
    {"VCalendarAccepted", VVIEWER_BINARY_VCALENDAR, 0, false, VCS_VCALENDAR_REQ, {}},
    {"VCalendarAcceptedAsStatus", VVIEWER_BINARY_VCALENDAR, 0, true, VCS_VCALENDAR_REQ, {}},
    {"VCalendarRefused", VVIEWER_BINARY_VCALENDAR, 1, false, VCS_VCALENDAR_REQ, {VVIEWER_TXT_VCALENDAR_FAILED}},
    {"VCardNotParsed", VVIEWER_BINARY_VCARD, 3, false, VCS_VCARD_PARSE_REQ, {VVIEWER_TXT_VCARD_FAILED}},
};

void Ends() {
    for (const EndCase& c : kEnds) {
        SCOPED_TRACE(c.name);
        versit_server_standin_reset();
        ClearNotes();
        versit_server_standin_vcalendar_answer(c.status, c.asStatus);
        versit_server_standin_vcard_answer(c.status, {});
        const std::size_t events = BrowserEvents().size();
        Show("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", c.type);
        ASSERT_TRUE(SettleUntil([events] { return BrowserEvents().size() == events + 1; }));
        EXPECT_EQ(App()->state, VVIEWER_IDLE);
        EXPECT_EQ(BrowserEvents().back(), kGainFocus);
        const std::vector<VersitRequestSeen> sent = versit_server_standin_requests();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].id, c.request);
        EXPECT_EQ(sent[0].data, "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
        EXPECT_EQ(NoteTexts(), c.notes);
    }
    ASSERT_TRUE(DialogsGone());
}

// Parsed cards are read from the answer's bytes, from whichever device it
// comes: a run that counts more cards than it carries counts as not parsed.
void CardsOnlyFromTheirBytes() {
    InUi([] {
        App()->state = VVIEWER_PARSE;
        CLProxy sender;
        CLProxy_Init(&sender, &CLProxyAuto_Class, VERSIT_SERVER_OBJECT, VERSIT_SERVER_RESOURCE, 0, 1 << 2);
        PbEntryData r{};
        r.byte3 = 1;
        r.sequence = kmf_sb_seq_new();
        std::uint8_t* p = pb_entry_data_pack(PB_ENTRY_DATA_PARSED, &r);
        pb_entry_data_clear(&r);
        p[3] = 2;  // two cards counted, one carried
        ooc_send(App(), CL_MESSAGE_IN, ooc_ptr(&sender), ooc_ptr(p), VCS_KEY_VCARD_PARSED);
    });
    ASSERT_TRUE(Idle());
    EXPECT_EQ(App()->cards, nullptr);
    EXPECT_EQ(NoteTexts(), std::vector<std::uint16_t>{VVIEWER_TXT_VCARD_FAILED});
}

// One object at a time: another one while busy is dropped (and freed).
void BusyDropsObjects() {
    versit_server_standin_vcard_answer(0, {Card(u"Anna", {{u"0123", 2}})});
    Show(kVcard, VVIEWER_BINARY_VCARD);
    ASSERT_NE(Shown(), nullptr);
    Show("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", VVIEWER_BINARY_VCALENDAR);
    Settle();
    EXPECT_EQ(versit_server_standin_requests().size(), 1u);
    EXPECT_EQ(App()->state, VVIEWER_CARD);
    Key(kBack);
    ASSERT_TRUE(Idle());
}

// From the content dispatcher: both types subscribed at the start; an offer
// of a subscribed type with a name is taken and answered with success, one
// without a name or of another type refused. The test's producer
// dispatches them; the one of another type, which the dispatcher would not
// route here, it offers straight.
void DispatchedObjects() {
    static cdt::Client* producer = nullptr;
    InUi([] {
        object_recorder::Routes()[cdt::kTestProducer] = static_cast<std::uint8_t>(os_running_task_get());
        object_recorder::UseRoutes();
        cdt::StartServer();
        producer = new cdt::Client(cdt::kTestProducer);
        ooc_send(App(), CL_LIFECYCLE, 0, 0, 0);
    });
    ASSERT_TRUE(SettleUntil([] { return cdt::RequestsOf(CONT_DISP_SUBSCRIBE_REQ, VVIEWER_OBJECT).size() == 2; }));
    const std::vector<cdt::Request> subscribed = cdt::RequestsOf(CONT_DISP_SUBSCRIBE_REQ, VVIEWER_OBJECT);
    EXPECT_EQ(subscribed[0].mimeType, VVIEWER_VCARD_TYPE);
    EXPECT_EQ(subscribed[0].binaryType, std::vector<std::uint8_t>{VVIEWER_BINARY_VCARD});
    EXPECT_EQ(subscribed[0].transactionId, VVIEWER_TID_VCARD);
    EXPECT_EQ(subscribed[1].mimeType, VVIEWER_VCALENDAR_TYPE);
    EXPECT_EQ(subscribed[1].binaryType, std::vector<std::uint8_t>{VVIEWER_BINARY_VCALENDAR});
    EXPECT_EQ(subscribed[1].transactionId, VVIEWER_TID_VCALENDAR);
    struct Offered {
        const char* type;
        const char* name;
        std::uint32_t verdict;
        std::uint8_t request;  // 0 none
        bool routed;           // the viewer subscribed the type
    };
    const Offered kOffers[] = {
        {"text/x-vCard", "", CONT_DISP_UNSPECIFIED_FAILURE, 0, true},
        {"text/plain", "a.txt", CONT_DISP_UNSPECIFIED_FAILURE, 0, false},
        {"text/x-vCalendar", "a.vcs", CONT_DISP_SUCCESS, VCS_VCALENDAR_REQ, true},
    };
    std::uint8_t tid = 40;
    for (const Offered& o : kOffers) {
        SCOPED_TRACE(o.type);
        versit_server_standin_reset();
        const std::uint8_t t = ++tid;
        InUi([&o, t] {
            cdt::Requests().clear();
            producer->Clear();
            cdt::Content offer;
            offer.mimeType = o.type;
            offer.data = "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";
            offer.name = o.name;
            if (o.routed)
                ASSERT_TRUE(producer->Dispatch(offer, t));
            else
                ASSERT_TRUE(producer->OfferTo(VVIEWER_OBJECT, offer));
        });
        ASSERT_TRUE(
            SettleUntil([] { return cdt::RequestsOf(CONT_DISP_DISPATCH_IND_RESP, VVIEWER_OBJECT).size() == 1; }));
        const cdt::Request verdict = cdt::RequestsOf(CONT_DISP_DISPATCH_IND_RESP, VVIEWER_OBJECT)[0];
        EXPECT_EQ(verdict.status, o.verdict);
        if (o.routed) {
            // The producer hears the viewer's verdict under its own id.
            ASSERT_TRUE(SettleUntil([] { return producer->AnswersOf(CONTDISP_DISPATCH_RESP).size() == 1; }));
            EXPECT_EQ(producer->AnswersOf(CONTDISP_DISPATCH_RESP)[0].transactionId, t);
            EXPECT_EQ(producer->AnswersOf(CONTDISP_DISPATCH_RESP)[0].status, o.verdict);
        } else {
            EXPECT_EQ(verdict.transactionId, 1u);
        }
        ASSERT_TRUE(Idle());
        const std::vector<VersitRequestSeen> sent = versit_server_standin_requests();
        ASSERT_EQ(sent.size(), o.request ? 1u : 0u);
        if (o.request) EXPECT_EQ(sent[0].data, "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    }
    InUi([] {
        cdt::StopServer();
        delete producer;
        producer = nullptr;
    });
}

const std::uint16_t kVersitKeys[] = {0xFFFF, PB_ENTRY_DATA_KEY_SEND_RESULT, PB_ENTRY_DATA_KEY_RECEIVED, 0};
const std::uint16_t* const kVersitSubscriptions[] = {kVersitKeys, nullptr};

// The versit server the viewer's fixture runs answers a card to send with
// its acceptance and, when accepted, the delivery to its subscribers; a
// cancel with its end; it announces a received card to its subscribers.
void VersitSendAndCancel() {
    constexpr std::uint16_t kSender = 0x13A;
    std::uint8_t* routes = object_recorder::Routes();
    const auto send = [](std::uint8_t tid, std::uint8_t id) {
        InUi([tid, id] {
            PbEntryData r{};
            r.tid = tid;
            r.byte3 = id == PB_ENTRY_DATA_SEND ? 1 : 0;
            r.sequence = id == PB_ENTRY_DATA_SEND ? kmf_sb_seq_new() : nullptr;
            CM_ComMgr_SendToResource(VERSIT_SERVER_RESOURCE, object_recorder::Object(0), pb_entry_data_pack(id, &r));
            pb_entry_data_clear(&r);
        });
    };
    InUi([routes] {
        routes[kSender] = static_cast<std::uint8_t>(os_running_task_get());
        object_recorder::UseRoutes();
        ASSERT_NE(object_recorder::Register(0, kSender, 0), 0);
        CM_ComMgr_SetSubscriptions(object_recorder::Object(0), kVersitSubscriptions);
        CM_ComMgr_UpdateSubscriptions();
    });
    using Seen = std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>>;
    const auto seen = [] {
        Seen out;
        for (const auto& m : object_recorder::Messages(0)) out.emplace_back(m.key, m.payload);
        return out;
    };
    send(7, PB_ENTRY_DATA_SEND);
    ASSERT_TRUE(SettleUntil([] { return object_recorder::Messages(0).size() >= 2; }));
    EXPECT_EQ(seen(), (Seen{{PB_ENTRY_DATA_KEY_SEND_ACCEPT, {7, 2, 0, 0}}, {PB_ENTRY_DATA_KEY_SEND_RESULT, {100, 3, 0, 0}}}));
    // Refused: no delivery follows.
    object_recorder::Clear();
    versit_server_standin_send_answer(1);
    send(8, PB_ENTRY_DATA_SEND);
    send(9, PB_ENTRY_DATA_CANCEL);
    send(10, PB_ENTRY_DATA_RECEIVED_ANSWER);  // recorded, not answered
    ASSERT_TRUE(SettleUntil([] { return object_recorder::Messages(0).size() >= 2; }));
    Settle();
    EXPECT_EQ(seen(), (Seen{{PB_ENTRY_DATA_KEY_SEND_ACCEPT, {8, 2, 1, 0}}, {PB_ENTRY_DATA_KEY_CANCELLED, {9, 9, 0, 0}}}));
    std::vector<std::uint8_t> ids;
    for (const VersitRequestSeen& r : versit_server_standin_requests()) ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<std::uint8_t>{PB_ENTRY_DATA_SEND, PB_ENTRY_DATA_SEND, PB_ENTRY_DATA_CANCEL,
                                               PB_ENTRY_DATA_RECEIVED_ANSWER}));

    object_recorder::Clear();
    InUi([] {
        kmf_sb_node* card = kmf_sb_seq_new();
        EXPECT_TRUE(versit_server_standin_card_received(card));
        kmf_sb_seq_free(card);
    });
    ASSERT_TRUE(SettleUntil([] { return !object_recorder::Messages(0).empty(); }));
    const object_recorder::Message m = object_recorder::Messages(0).at(0);
    EXPECT_EQ(m.key, PB_ENTRY_DATA_KEY_RECEIVED);
    ASSERT_EQ(m.payload.size(), 8u + 16u);
    EXPECT_EQ((std::vector<std::uint8_t>(m.payload.begin(), m.payload.begin() + 5)),
              (std::vector<std::uint8_t>{1, PB_ENTRY_DATA_RECEIVED, 0, 0, 1}));
    EXPECT_EQ(m.payload[8], KMF_SB_SEQUENCE);
}

struct Case {
    const char* name;
    void (*run)();
};

const Case kCases[] = {
    {"ThreeCards", ThreeCards},
    {"Saves", Saves},
    {"ReplaceAnsweredBack", ReplaceAnsweredBack},
    {"Ends", Ends},
    {"CardsOnlyFromTheirBytes", CardsOnlyFromTheirBytes},
    {"BusyDropsObjects", BusyDropsObjects},
    {"DispatchedObjects", DispatchedObjects},
    {"VersitSendAndCancel", VersitSendAndCancel},
};

class VViewerTest : public ::testing::TestWithParam<Case> {};

void (*g_run)() = nullptr;

TEST_P(VViewerTest, OnTheUiTask) {
    g_run = GetParam().run;
    dialog_test::Run([] {
        Start();
        if (!::testing::Test::HasFatalFailure()) g_run();
    });
}

INSTANTIATE_TEST_SUITE_P(VViewer, VViewerTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace v_viewer_test
