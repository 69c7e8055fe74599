// The DRM message application on a running UI task with the content
// dispatcher beside it, a test producer that dispatches the messages and a
// test application subscribed "*/*" that takes the plain parts: the DRM
// application subscribes once; a dispatched message is unpacked and its
// plain part dispatched under the message's name, and the offer is answered
// only after the dispatcher's reply; a message that does
// not unpack, or a refused dispatch, shows the note and the offer is
// answered when it closes; a second offer while one is handed on is refused
// at once with the assertion report; events a state does not expect change
// nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "cont_disp_test_support.h"
#include "dialog_harness.h"
#include "drm_app.h"
#include "drm_test_messages.h"
#include "host/fatal.h"
#include "service_recorder.h"
#include "ui_scenario.h"
#include "zn.h"

namespace drm_app_test {

namespace {

using namespace dialog_test;

constexpr std::uint16_t kNoteService = 0x70;

// The dispatcher's object, the application's and the test's in the UI task.
std::uint8_t g_objects[0x140];
void MapToUi() {
    for (std::uint16_t o = 0; o < sizeof g_objects; ++o) g_objects[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
    for (std::uint16_t o : {cdt::ServerObject(), DRM_APP_OBJECT, cdt::kTestProducer, cdt::kTestSubscriber})
        g_objects[o] = ui_scenario::kUi;
    zn_object_table_use(g_objects, sizeof g_objects);
}

// The browser that dispatches the messages, and the application that takes
// every plain part.
cdt::Client* g_producer = nullptr;
cdt::Client* g_plain = nullptr;

DrmApp* App() { return DrmApp_Instance(); }

std::string Message(const std::string& type, const std::string& body, const std::string& encoding = "binary") {
    return "--b1\r\nContent-Type: " + type + "; x=1\r\nContent-Transfer-Encoding: " + encoding + "\r\n\r\n" + body +
           "\r\n--b1--\r\n";
}

// A message dispatched by the producer under its transaction id `tid`,
// named by the source's record 0, or (`inOffer`) as the browser names it:
// in the offer alone, through the client call.
void Offer(const std::string& message, std::uint8_t tid, const std::string& name = "http://h/a.dm",
           bool inOffer = false) {
    cdt::Content c;
    c.mimeType = DRM_APP_CONTENT_TYPE;
    c.data = message;
    c.name = name;
    c.nameRecord = !inOffer;
    InUi([&] { EXPECT_TRUE(g_producer->Dispatch(c, tid)); });
}

// The application's verdicts on the messages and its dispatches; the
// producer's answers (its transaction id, the application's verdict).
std::vector<cdt::Request> Verdicts() { return cdt::RequestsOf(CONT_DISP_DISPATCH_IND_RESP, DRM_APP_OBJECT); }
std::vector<cdt::Request> Dispatches() { return cdt::RequestsOf(CONT_DISP_DISPATCH_REQ, DRM_APP_OBJECT); }
std::vector<cdt::Answer> Relayed() { return g_producer->AnswersOf(CONTDISP_DISPATCH_RESP); }
void ClearRecords() {
    InUi([] {
        cdt::Requests().clear();
        g_producer->Clear();
        g_plain->Clear();
    });
}

std::size_t NotesShown() {
    std::size_t n = 0;
    for (const service_recorder::Seen& s : service_recorder::seen()) n += s.object == kNoteService;
    return n;
}

// Created and started: one subscription, then ready.
void Start() {
    MapToUi();
    InUi([] {
        cdt::StartServer();
        delete g_producer;
        delete g_plain;
        g_producer = new cdt::Client(cdt::kTestProducer);
        g_plain = new cdt::Client(cdt::kTestSubscriber);
        g_plain->Subscribe("*/*");
        DrmApp_Create(DRM_APP_OBJECT);
        CM_ComMgr_SetReady(App());  // as the start table's creation leaves it
    });
    ASSERT_NE(App(), nullptr);
    EXPECT_EQ(App()->state, DRM_APP_IDLE);
    InUi([] { ooc_send0(App(), CL_START); });
    ASSERT_TRUE(SettleUntil([] { return App()->state == DRM_APP_READY; }));
    const std::vector<cdt::Request> subs = cdt::RequestsOf(CONT_DISP_SUBSCRIBE_REQ, DRM_APP_OBJECT);
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_EQ(subs[0].transactionId, 1u);
    EXPECT_EQ(subs[0].mimeType, DRM_APP_CONTENT_TYPE);
    EXPECT_TRUE(subs[0].binaryType.empty());
    EXPECT_EQ(subs[0].mask, CONTDISP_DEFAULT_MASK);
    EXPECT_EQ(subs[0].sender, DRM_APP_OBJECT);
}

// Messages that unpack: the plain part dispatched under the message's name,
// the offer answered (0) only after the dispatcher's reply; no block is left.
void HandedOn() {
    // A message as Python's email package writes it: a real JPEG whose bytes
    // hold "--x" lines and CR LF in a binary part, then a base64 part.
    const std::string jpeg = drm_test::MakeJpeg(3, 40, 24);
    const drm_test::PyMessage email = drm_test::BuildWithEmail(jpeg, drm_test::Noise(4, 300));
    ASSERT_TRUE(email.ok);
    ASSERT_NE(jpeg.find("\r\n--x\r\n"), std::string::npos);
    Start();
    const struct {
        const char* what;
        std::string message;
        std::string type;
        std::string plain;
        bool nameInOffer = false;
    } cases[] = {
        {"binary", Message("image/png", std::string("\x89PNG\0data", 9)), "image/png", std::string("\x89PNG\0data", 9)},
        {"base64", Message("audio/midi", "TVRoZA\r\n==", "base64"), "audio/midi", "MThd"},
        {"7bit, upper-case names", "--xyz\r\nCONTENT-TYPE: text/plain\r\nCONTENT-TRANSFER-ENCODING: 7BIT\r\n\r\nhi\r\n--xyz--\r\n",
         "text/plain", "hi"},
        {"named in the offer", Message("image/png", "png"), "image/png", "png", true},
        {"the JPEG of an email package message", email.body, "image/jpeg", jpeg},
        {"\"--\" lines in a binary body", Message("image/jpeg", "\xFF\xD8\r\n--x\r\n--\r\n--b\xFF\xD9"), "image/jpeg",
         "\xFF\xD8\r\n--x\r\n--\r\n--b\xFF\xD9"},
    };
    unsigned blocks = 0;
    std::uint8_t tid = 31;
    for (const auto& c : cases) {
        ClearRecords();
        InUi([] { g_plain->Hold(true); });
        Offer(c.message, tid, std::string("http://h/") + c.what, c.nameInOffer);
        ASSERT_TRUE(SettleUntil([] { return !g_plain->Offers().empty(); })) << c.what;
        EXPECT_EQ(App()->state, DRM_APP_HANDING_ON) << c.what;
        EXPECT_TRUE(Verdicts().empty()) << c.what << ": no answer before the dispatcher's reply";
        ASSERT_EQ(Dispatches().size(), 1u) << c.what;
        EXPECT_EQ(Dispatches()[0].transactionId, 1u) << c.what;
        const cdt::Content d = g_plain->Offers()[0];
        EXPECT_EQ(d.sender, DRM_APP_OBJECT) << c.what;
        EXPECT_EQ(d.mimeType, c.type) << c.what;
        EXPECT_EQ(d.data, c.plain) << c.what;
        EXPECT_EQ(d.name, std::string("http://h/") + c.what) << c.what;
        EXPECT_EQ(d.mask, CONTDISP_DEFAULT_MASK) << c.what;
        InUi([] { g_plain->Hold(false); });
        ASSERT_TRUE(SettleUntil([] { return !Relayed().empty(); })) << c.what;
        ASSERT_EQ(Verdicts().size(), 1u) << c.what;
        EXPECT_EQ(Verdicts()[0].status, CONT_DISP_SUCCESS) << c.what;
        EXPECT_EQ(Relayed()[0].transactionId, tid) << c.what;
        EXPECT_EQ(Relayed()[0].status, CONT_DISP_SUCCESS) << c.what;
        EXPECT_EQ(App()->state, DRM_APP_READY) << c.what;
        EXPECT_EQ(App()->offerWaiting, 0) << c.what;
        EXPECT_EQ(NotesShown(), 0u) << c.what;
        // The first offer grows the table of parked sources once.
        if (blocks == 0) blocks = LiveBlocks();
        EXPECT_EQ(LiveBlocks(), blocks) << c.what;
        --tid;
    }
}

// A message that does not unpack, and a dispatch the dispatcher refuses:
// the note, and the offer answered (0) once it has closed.
void NoteThenAnswer() {
    Start();
    const struct {
        const char* what;
        std::string message;
        std::uint32_t reply;
        bool dispatched;
    } cases[] = {
        {"no boundary", "Content-Type: image/png\r\n\r\nxx", CONT_DISP_SUCCESS, false},
        {"a closing delimiter first", "--b1--\r\n", CONT_DISP_SUCCESS, false},
        {"quoted-printable", Message("text/plain", "a=20b", "quoted-printable"), CONT_DISP_SUCCESS, false},
        {"nested multipart", Message("multipart/mixed", "x"), CONT_DISP_SUCCESS, false},
        {"no closing delimiter", "--b1\r\nContent-Type: text/plain\r\n\r\nhalf", CONT_DISP_SUCCESS, false},
        {"bad base64", Message("text/plain", "a b c d", "base64"), CONT_DISP_SUCCESS, false},
        // Nobody takes the plain part's type: the dispatcher answers 4.
        {"refused by the dispatcher", Message("image/png", "png"), CONT_DISP_NO_SUBSCRIBER, true},
    };
    std::uint8_t tid = 20;
    for (const auto& c : cases) {
        ClearRecords();
        const std::size_t notes = NotesShown();
        if (c.reply == CONT_DISP_NO_SUBSCRIBER) InUi([] { g_plain->Unsubscribe("*/*"); });
        Offer(c.message, tid);
        ASSERT_TRUE(SettleUntil([] { return App()->state == DRM_APP_NOTE; })) << c.what;
        EXPECT_EQ(NotesShown(), notes + 1) << c.what;
        EXPECT_EQ(Dispatches().size(), c.dispatched ? 1u : 0u) << c.what;
        EXPECT_TRUE(g_plain->Offers().empty()) << c.what;
        EXPECT_TRUE(Verdicts().empty()) << c.what << ": no answer while the note is up";
        InUi([] { ooc_send(App(), PANELAPP_NOTIFIED, 65, 0, 0); });
        ASSERT_TRUE(SettleUntil([] { return !Relayed().empty(); })) << c.what;
        ASSERT_EQ(Verdicts().size(), 1u) << c.what;
        EXPECT_EQ(Verdicts()[0].status, CONT_DISP_SUCCESS) << c.what;
        EXPECT_EQ(Relayed()[0].transactionId, tid) << c.what;
        EXPECT_EQ(Relayed()[0].status, CONT_DISP_SUCCESS) << c.what;
        EXPECT_EQ(App()->state, DRM_APP_READY) << c.what;
        ++tid;
    }
}

// A second offer while the first is handed on is refused (1) at once with
// the assertion report; the first goes on. Events a state does not expect
// are reported and change nothing.
void OutOfTurn() {
    Start();
    ClearRecords();
    InUi([] { g_plain->Hold(true); });
    const unsigned long asserts = host::assert_report_count();
    Offer(Message("image/gif", "g1"), 9);
    ASSERT_TRUE(SettleUntil([] { return !g_plain->Offers().empty(); }));
    const std::uint8_t first = App()->key;  // the dispatcher's key of the first message
    Offer(Message("image/gif", "g2"), 8);
    ASSERT_TRUE(SettleUntil([] { return !Verdicts().empty(); }));
    EXPECT_EQ(host::assert_report_count(), asserts + 1);
    EXPECT_NE(Verdicts()[0].transactionId, first);
    EXPECT_EQ(Verdicts()[0].status, CONT_DISP_UNSPECIFIED_FAILURE);
    ASSERT_EQ(Relayed().size(), 1u);
    EXPECT_EQ(Relayed()[0].transactionId, 8u);
    EXPECT_EQ(Relayed()[0].status, CONT_DISP_UNSPECIFIED_FAILURE);
    EXPECT_EQ(Dispatches().size(), 1u);
    EXPECT_EQ(App()->state, DRM_APP_HANDING_ON);
    EXPECT_EQ(App()->key, first);
    InUi([] { g_plain->Hold(false); });
    ASSERT_TRUE(SettleUntil([] { return Verdicts().size() == 2; }));
    EXPECT_EQ(Verdicts()[1].transactionId, first);
    EXPECT_EQ(Verdicts()[1].status, CONT_DISP_SUCCESS);
    ASSERT_TRUE(SettleUntil([] { return Relayed().size() == 2; }));
    EXPECT_EQ(Relayed()[1].transactionId, 9u);
    EXPECT_EQ(Relayed()[1].status, CONT_DISP_SUCCESS);

    // A closed note in the ready state, a second start.
    InUi([] { ooc_send(App(), PANELAPP_NOTIFIED, 65, 0, 0); });
    InUi([] { ooc_send0(App(), CL_START); });
    EXPECT_EQ(host::assert_report_count(), asserts + 3);
    EXPECT_EQ(App()->state, DRM_APP_READY);
    EXPECT_EQ(cdt::RequestsOf(CONT_DISP_SUBSCRIBE_REQ, DRM_APP_OBJECT).size(), 0u);
    EXPECT_EQ(Verdicts().size(), 2u);
}

TEST(DrmApp, MessagesThatUnpackAreHandedOnAndAnsweredAfterTheReply) { dialog_test::Run(HandedOn); }
TEST(DrmApp, WhatCannotBeHandedOnShowsTheNoteAndIsAnsweredWhenItCloses) { dialog_test::Run(NoteThenAnswer); }
TEST(DrmApp, EventsOutOfTurnAreReportedAndASecondOfferRefused) { dialog_test::Run(OutOfTurn); }

}  // namespace

}  // namespace drm_app_test
