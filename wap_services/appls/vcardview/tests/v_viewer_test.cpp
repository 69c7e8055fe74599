// The vCard and vCalendar viewer on a running UI task with the real versit
// server, the confirmation query and the tests' phonebook: the cards of a
// vCard the server parsed shown one at a time with their options, saving
// (new, replacing after the question, failing), vCalendar objects the
// server stores (taken or refused by the receiving application), objects
// that do not parse and parsed runs that do not read. One phone per case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "pb_test_responder.h"
#include "cm_connlayer.h"
#include "cont_disp_test_support.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "object_recorder.h"
#include "pb_entry_data.h"
#include "os.h"
#include "rzx_mem_ujx.h"
#include "srvvxx.h"
#include "vcs_cal_msg.h"
#include "versit_peers.h"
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

const std::string kVcard = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Anna\r\nTEL;HOME:0123\r\nEND:VCARD\r\n";
const std::string kCalendar =
    "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nDTSTART:20030105T100000\r\n"
    "DTEND:20030105T110000\r\nSUMMARY:Dentist\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
const std::string kEmptyCalendar = "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";

// The viewer's phonebook requests, its reads and writes: the versit
// server's vCard store asks the phonebook too.
std::vector<PbTestRequestSeen> ViewerPbRequests() {
    std::vector<PbTestRequestSeen> out;
    for (const PbTestRequestSeen& r : pb_test_responder_requests())
        if (r.id == PB_READ_REQ || r.id == PB_WRITE_REQ) out.push_back(r);
    return out;
}

// The requests the versit server received: the message id and, for a vCard
// to parse (0x06) and a vCalendar to store (0x2D), the object's bytes.
struct Sent {
    std::uint8_t id;
    std::string data;
};
std::vector<Sent> VersitSent() {
    std::vector<Sent> out;
    for (const versit_peers::Request& r : versit_peers::requests()) {
        if (r.payload.size() < 2) continue;
        Sent s{r.payload[1], {}};
        if (s.id == PB_ENTRY_DATA_VCARD) {
            InUi([&r, &s] {
                std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(r.payload.size()));
                std::memcpy(m, r.payload.data(), r.payload.size());
                PbEntryData in{};
                if (pb_entry_data_unpack(m, &in) == 1 && in.data)
                    s.data.assign(reinterpret_cast<const char*>(in.data), pb_entry_data_length(&in));
                pb_entry_data_clear(&in);
                CM_KMFMes_Free(m);
            });
        } else if (s.id == SRVVCS_DATA_STORE && r.payload.size() >= SRVVCS_DATA_HEAD_SIZE) {
            const std::size_t n = r.payload[2] << 8 | r.payload[3];
            s.data.assign(r.payload.begin() + SRVVCS_DATA_HEAD_SIZE,
                          r.payload.begin() + std::min(r.payload.size(), SRVVCS_DATA_HEAD_SIZE + n));
        }
        out.push_back(s);
    }
    return out;
}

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

// Three cards: a home and a work number and an e-mail address, a mobile
// number, and one with neither name nor fields.
const std::string kThreeCards =
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Anna\r\nTEL;HOME:0123\r\nTEL;WORK:0456\r\n"
    "EMAIL;INTERNET:anna@x.test\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Bert\r\nTEL;CELL:0789\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:2.1\r\nEND:VCARD\r\n";

void ThreeCards() {
    const unsigned blocks = LiveBlocks();
    Show(kThreeCards, VVIEWER_BINARY_VCARD);
    const OptListDelegStart* r = Shown();
    ASSERT_NE(r, nullptr);
    const std::vector<Sent> sent = VersitSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, PB_ENTRY_DATA_VCARD);
    EXPECT_EQ(sent[0].data, kThreeCards);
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
    const std::vector<PbTestRequestSeen> sent = ViewerPbRequests();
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
        versit_peers::clear();
        pb_test_responder_reset();
        confq_test::Mark();
        ClearNotes();
        Save(c);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// The answer back to the question returns to the card without a write.
void ReplaceAnsweredBack() {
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
    EXPECT_EQ(ViewerPbRequests().size(), 1u) << "nothing written";
    EXPECT_EQ(App()->confirm, nullptr);
    Key(kBack);
    ASSERT_TRUE(Idle());
}

// vCalendar objects the versit server stores (its notes handed to the
// receiving application, which takes or refuses them) and objects that do
// not parse: a note or none, then closed.
struct EndCase {
    const char* name;
    std::uint8_t type;
    const std::string* object;
    std::uint8_t taken;  // the receiving application's answer
    std::uint8_t request;
    std::size_t handedOver;  // notes indicated to the receiving application
    std::vector<std::uint16_t> notes;
};

const EndCase kEnds[] = {
    {"VCalendarTaken", VVIEWER_BINARY_VCALENDAR, &kCalendar, SRVVCS_STATUS_TAKEN, SRVVCS_DATA_STORE, 1, {}},
    {"VCalendarRefused", VVIEWER_BINARY_VCALENDAR, &kCalendar, 3, SRVVCS_DATA_STORE, 1,
     {VVIEWER_TXT_VCALENDAR_FAILED}},
    {"VCalendarWithoutNotes", VVIEWER_BINARY_VCALENDAR, &kEmptyCalendar, SRVVCS_STATUS_TAKEN, SRVVCS_DATA_STORE, 0, {}},
    {"VCalendarNotParsed", VVIEWER_BINARY_VCALENDAR, &kVcard, SRVVCS_STATUS_TAKEN, SRVVCS_DATA_STORE, 0,
     {VVIEWER_TXT_VCALENDAR_FAILED}},
    {"VCardNotParsed", VVIEWER_BINARY_VCARD, &kEmptyCalendar, SRVVCS_STATUS_TAKEN, PB_ENTRY_DATA_VCARD, 0,
     {VVIEWER_TXT_VCARD_FAILED}},
};

void Ends() {
    for (const EndCase& c : kEnds) {
        SCOPED_TRACE(c.name);
        versit_peers::clear();
        versit_peers::receiver_answers(true, c.taken);
        ClearNotes();
        const std::size_t events = BrowserEvents().size();
        Show(*c.object, c.type);
        ASSERT_TRUE(SettleUntil([events] { return BrowserEvents().size() == events + 1; }));
        EXPECT_EQ(App()->state, VVIEWER_IDLE);
        EXPECT_EQ(BrowserEvents().back(), kGainFocus);
        const std::vector<Sent> sent = VersitSent();
        ASSERT_EQ(sent.size(), 1u + c.handedOver) << "the object, then an answer per note";
        EXPECT_EQ(sent[0].id, c.request);
        EXPECT_EQ(sent[0].data, *c.object);
        EXPECT_EQ(versit_peers::received_kinds().size(), c.handedOver);
        EXPECT_EQ(NoteTexts(), c.notes);
    }
    ASSERT_TRUE(DialogsGone());
}

// A vCalendar as long as the server's data message carries goes to the
// server (which has no room for it and fails it); one byte longer fails in
// the viewer without a request. Both end with the note.
void LongVCalendars() {
    const std::size_t most = SRVVCS_PAYLOAD_MAX - SRVVCS_DATA_HEAD_SIZE;
    for (const std::size_t length : {most, most + 1}) {
        SCOPED_TRACE(length);
        versit_peers::clear();
        ClearNotes();
        std::string object = kCalendar;
        object.resize(length, 'x');
        const std::size_t events = BrowserEvents().size();
        Show(object, VVIEWER_BINARY_VCALENDAR);
        ASSERT_TRUE(SettleUntil([events] { return BrowserEvents().size() == events + 1; }));
        EXPECT_EQ(App()->state, VVIEWER_IDLE);
        const std::vector<Sent> sent = VersitSent();
        if (length == most) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].id, SRVVCS_DATA_STORE);
            EXPECT_EQ(sent[0].data, object);
        } else {
            EXPECT_TRUE(sent.empty());
        }
        EXPECT_EQ(NoteTexts(), std::vector<std::uint16_t>{VVIEWER_TXT_VCALENDAR_FAILED});
    }
    ASSERT_TRUE(DialogsGone());
}

// Parsed cards are read from the answer's bytes, from whichever device it
// comes: a run that counts more cards than it carries counts as not parsed.
void CardsOnlyFromTheirBytes() {
    InUi([] {
        App()->state = VVIEWER_PARSE;
        CLProxy sender;
        CLProxy_Init(&sender, &CLProxyAuto_Class, VERSIT_OBJECT, VERSIT_RESOURCE, 0, 1 << 2);
        PbEntryData r{};
        r.byte3 = 1;
        r.sequence = kmf_sb_seq_new();
        std::uint8_t* p = pb_entry_data_pack(PB_ENTRY_DATA_PARSED, &r);
        pb_entry_data_clear(&r);
        p[3] = 2;  // two cards counted, one carried
        ooc_send(App(), CL_MESSAGE_IN, ooc_ptr(&sender), ooc_ptr(p), PB_ENTRY_DATA_KEY_PARSED);
    });
    ASSERT_TRUE(Idle());
    EXPECT_EQ(App()->cards, nullptr);
    EXPECT_EQ(NoteTexts(), std::vector<std::uint16_t>{VVIEWER_TXT_VCARD_FAILED});
}

// One object at a time: another one while busy is dropped (and freed).
void BusyDropsObjects() {
    Show(kVcard, VVIEWER_BINARY_VCARD);
    ASSERT_NE(Shown(), nullptr);
    Show(kCalendar, VVIEWER_BINARY_VCALENDAR);
    Settle();
    EXPECT_EQ(versit_peers::requests().size(), 1u);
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
        {"text/x-vCalendar", "a.vcs", CONT_DISP_SUCCESS, SRVVCS_DATA_STORE, true},
    };
    std::uint8_t tid = 40;
    for (const Offered& o : kOffers) {
        SCOPED_TRACE(o.type);
        versit_peers::clear();
        const std::uint8_t t = ++tid;
        InUi([&o, t] {
            cdt::Requests().clear();
            producer->Clear();
            cdt::Content offer;
            offer.mimeType = o.type;
            offer.data = kEmptyCalendar;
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
        const std::vector<Sent> sent = VersitSent();
        ASSERT_EQ(sent.size(), o.request ? 1u : 0u);
        if (o.request) {
            EXPECT_EQ(sent[0].id, o.request);
            EXPECT_EQ(sent[0].data, kEmptyCalendar);
        }
    }
    InUi([] {
        cdt::StopServer();
        delete producer;
        producer = nullptr;
    });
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
    {"LongVCalendars", LongVCalendars},
    {"CardsOnlyFromTheirBytes", CardsOnlyFromTheirBytes},
    {"BusyDropsObjects", BusyDropsObjects},
    {"DispatchedObjects", DispatchedObjects},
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
