// The Java content subscriber on a running UI task with the content
// dispatcher beside it and a producer that dispatches through it: the four
// Java types are subscribed one after the other; dispatched content starts
// the download delegate with the content's copies; a second dispatch during
// an installation is refused and leaves the installation alone; the
// download delegate's report answers the first dispatch with success. The
// download delegate is the real one: a received JAD holds it at its first
// question (the confirmation query stand-in holds the answer), whose Back
// ends it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "cont_disp_test_support.h"
#include "dialog_harness.h"
#include "java_deleg.h"
#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "java_download_deleg.h"
#include "java_download_impl.h"
#include "panel_app.h"
#include "java_subscriber_appl.h"
#include "object_recorder.h"
#include "os.h"

namespace java_subscriber_test {

namespace {

using namespace dialog_test;
namespace rec = object_recorder;

java_subscriber_applApplication* S() { return java_subscriber_applApplication_Instance(); }

cdt::Client* g_producer = nullptr;

// The download delegate as these tests drive it.
namespace download_control {

void Hold() {
    confq_test::Mark();
}
void* Instance() {
    void* d = nullptr;
    InUi([&] { d = java_download_deleg_instance(); });
    return d;
}
int Alive() { return Instance() ? 1 : 0; }
std::uint8_t State() {
    std::uint8_t s = 0;
    InUi([&] { s = java_download_deleg_state(java_download_deleg_instance()); });
    return s;
}
bool At(JavaDownloadState s) {
    return SettleUntil([s] { return State() == static_cast<std::uint8_t>(s); });
}
// Ends the waiting delegate: Back on its question, or its note ended.
bool Finish() {
    void* d = Instance();
    if (!d) return false;
    if (State() == static_cast<std::uint8_t>(JavaDownloadState::STATE_Display_New_Version)) {
        EXPECT_TRUE(confq_test::AnswerResult(CONFQ_KEY_B));
    } else {
        InUi([d] { ooc_send2(d, PANELAPP_NOTIFIED, PNL_NOTE_NOTELOST, 2); });
    }
    return SettleUntil([] { return Instance() == nullptr; });
}
void Reset() {
    if (Instance()) Finish();
}

}  // namespace download_control

// A JAD the download delegate asks about.
const std::string kJad =
    "MIDlet-Name: Tetra\n"
    "MIDlet-Version: 1.0.2\n"
    "MIDlet-Vendor: Acme\n"
    "MIDlet-Jar-URL: tetra.jar\n"
    "MIDlet-Jar-Size: 2048\n"
    "MIDlet-1: Tetra, /t.png, Tetra\n"
    "MicroEdition-Profile: MIDP-1.0\n"
    "MicroEdition-Configuration: CLDC-1.0\n";

// The dispatcher, the producer and the subscriber in the UI task; the
// subscriber made and started anew.
void Start() {
    download_control::Hold();
    InUi([] {
        const auto here = static_cast<std::uint8_t>(os_running_task_get());
        std::uint8_t* routes = rec::Routes();
        for (std::uint16_t o : {cdt::ServerObject(), cdt::kTestProducer, JAVA_SUBSCRIBER_APPL_OBJECT}) routes[o] = here;
        rec::UseRoutes();
        cdt::StartServer();
        if (!g_producer) g_producer = new cdt::Client(cdt::kTestProducer);
        g_producer->Clear();
        if (CM_ComMgr_Record(S())) CM_ComMgr_Unregister(S());
        java_subscriber_applApplication_Create(JAVA_SUBSCRIBER_APPL_OBJECT);
        ooc_send0(S(), CL_START);
    });
}

void Stop() {
    InUi([] {
        if (CM_ComMgr_Record(S())) CM_ComMgr_Unregister(S());
        cdt::StopServer();
        delete g_producer;
        g_producer = nullptr;
    });
    download_control::Reset();
}

std::uint8_t State() {
    std::uint8_t s = 0;
    InUi([&] { s = S()->state; });
    return s;
}

bool Dispatch(const std::string& type, const std::string& data, const std::string& name, std::uint8_t tid) {
    bool sent = false;
    InUi([&] {
        cdt::Content c;
        c.mimeType = type;
        c.data = data;
        c.name = name;
        c.nameRecord = !name.empty();
        sent = g_producer->Dispatch(c, tid);
    });
    return sent;
}

// The producer's answers to its dispatch `tid`.
std::vector<std::uint32_t> AnswersTo(std::uint8_t tid) {
    std::vector<std::uint32_t> out;
    InUi([&] {
        for (const cdt::Answer& a : g_producer->AnswersOf(CONTDISP_DISPATCH_RESP))
            if (a.transactionId == tid) out.push_back(a.status);
    });
    return out;
}

std::vector<cdt::Request> Verdicts() {
    std::vector<cdt::Request> out;
    InUi([&] { out = cdt::RequestsOf(CONT_DISP_DISPATCH_IND_RESP, JAVA_SUBSCRIBER_APPL_OBJECT); });
    return out;
}

void SubscribesTheFourTypesInOrder() {
    Start();
    ASSERT_TRUE(SettleUntil([] { return State() == JAVA_SUBSCRIBER_READY; }));
    std::vector<cdt::Request> subscribed;
    InUi([&] { subscribed = cdt::RequestsOf(CONT_DISP_SUBSCRIBE_REQ, JAVA_SUBSCRIBER_APPL_OBJECT); });
    ASSERT_EQ(subscribed.size(), 4u);
    const char* const expected[] = {"text/vnd.sun.j2me.app-descriptor", "application/java",
                                    "application/java-archive", "application/x-java-archive"};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(subscribed[i].transactionId, i + 1);
        EXPECT_EQ(subscribed[i].mimeType, expected[i]);
        EXPECT_TRUE(subscribed[i].binaryType.empty());
    }
    InUi([] { EXPECT_EQ(S()->download, nullptr); });
    Stop();
}

// A failed subscription stops the chain: the application never becomes
// ready and refuses what it is offered.
void AFailedSubscriptionStopsTheChain() {
    Start();
    ASSERT_TRUE(SettleUntil([] { return State() == JAVA_SUBSCRIBER_READY; }));
    InUi([] {
        // A fresh instance whose first type is taken already: the dispatcher
        // answers the second subscription of "text/vnd.sun.j2me.app-descriptor"
        // by the same object with a failure.
        cdt::Requests().clear();
        CM_ComMgr_Unregister(S());
        java_subscriber_applApplication_Create(JAVA_SUBSCRIBER_APPL_OBJECT);
        ooc_send0(S(), CL_START);
    });
    Settle();
    std::vector<cdt::Request> subscribed;
    InUi([&] { subscribed = cdt::RequestsOf(CONT_DISP_SUBSCRIBE_REQ, JAVA_SUBSCRIBER_APPL_OBJECT); });
    ASSERT_EQ(subscribed.size(), 1u) << "only the first type was asked for";
    EXPECT_EQ(State(), JAVA_SUBSCRIBER_WAIT_SUBSCRIBE_1);
    InUi([] {
        cdt::Content c;
        c.mimeType = "application/java-archive";
        c.data = "PK";
        ASSERT_TRUE(g_producer->OfferTo(JAVA_SUBSCRIBER_APPL_OBJECT, c, 7));
    });
    ASSERT_TRUE(SettleUntil([] { return Verdicts().size() == 1; }));
    EXPECT_EQ(Verdicts()[0].status, CONT_DISP_UNSPECIFIED_FAILURE);
    EXPECT_EQ(download_control::Alive(), 0);
    Stop();
}

void ASecondDispatchDuringAnInstallationIsRefused() {
    Start();
    ASSERT_TRUE(SettleUntil([] { return State() == JAVA_SUBSCRIBER_READY; }));
    ASSERT_TRUE(Dispatch("text/vnd.sun.j2me.app-descriptor", kJad, "http://127.0.0.1/app.jad", 1));
    ASSERT_TRUE(SettleUntil([] { return State() == JAVA_SUBSCRIBER_INSTALLING; }));
    std::uint8_t key = 0;
    void* download = nullptr;
    InUi([&] {
        key = S()->key;
        download = S()->download;
        const pJavaDownloadStart& s = S()->start;
        EXPECT_EQ(s.installed_folder, 0u);
        EXPECT_EQ(s.kind, JAVA_DOWNLOAD_KIND_INSTALL);
        // The data copy is the download delegate's (it may have freed it).
        EXPECT_NE(s.data, nullptr);
        EXPECT_EQ(s.length, kJad.size());
        ASSERT_NE(s.url, nullptr);
        std::u16string url;
        for (const ucs2_char* p = s.url; *p; ++p) url += static_cast<char16_t>(*p);
        EXPECT_EQ(url, u"http://127.0.0.1/app.jad");
        ASSERT_NE(s.mime, nullptr);
        EXPECT_STREQ(s.mime, "text/vnd.sun.j2me.app-descriptor");
    });
    EXPECT_NE(download, nullptr);
    EXPECT_EQ(download_control::Instance(), download);
    // The delegate has the content: it asks about the suite in it.
    ASSERT_TRUE(download_control::At(JavaDownloadState::STATE_Display_New_Version));
    EXPECT_EQ(confq_test::Seen().prompt.rfind(u"Install Tetra 1.0.2", 0), 0u);

    // A JAR while the JAD is installed: refused at once, the installation
    // goes on.
    ASSERT_TRUE(Dispatch("application/java-archive", "PK\3\4", "http://127.0.0.1/app.jar", 2));
    ASSERT_TRUE(SettleUntil([] { return AnswersTo(2).size() == 1; }));
    EXPECT_EQ(AnswersTo(2)[0], CONT_DISP_UNSPECIFIED_FAILURE);
    EXPECT_TRUE(AnswersTo(1).empty()) << "the first is still being installed";
    EXPECT_EQ(State(), JAVA_SUBSCRIBER_INSTALLING);
    InUi([&] {
        EXPECT_EQ(S()->key, key);
        EXPECT_EQ(S()->download, download);
    });
    EXPECT_EQ(download_control::Instance(), download);
    EXPECT_EQ(confq_test::Asked(), 1);

    // The download delegate's report, whatever its outcome: success with the
    // kept key.
    ASSERT_TRUE(download_control::Finish());
    ASSERT_TRUE(SettleUntil([] { return AnswersTo(1).size() == 1; }));
    EXPECT_EQ(AnswersTo(1)[0], CONT_DISP_SUCCESS);
    const std::vector<cdt::Request> verdicts = Verdicts();
    ASSERT_EQ(verdicts.size(), 2u);
    EXPECT_EQ(verdicts[0].status, CONT_DISP_UNSPECIFIED_FAILURE);
    EXPECT_NE(verdicts[0].transactionId, key);
    EXPECT_EQ(verdicts[1].transactionId, key);
    EXPECT_EQ(verdicts[1].status, CONT_DISP_SUCCESS);
    EXPECT_EQ(State(), JAVA_SUBSCRIBER_READY);
    InUi([] {
        EXPECT_EQ(S()->download, nullptr);
        EXPECT_EQ(S()->start.url, nullptr);
        EXPECT_EQ(S()->start.mime, nullptr);
    });
    Stop();
}

// Content without data still starts the download delegate, with no data
// and length 0; an installation that fails is answered with success too.
void ContentWithoutData() {
    Start();
    ASSERT_TRUE(SettleUntil([] { return State() == JAVA_SUBSCRIBER_READY; }));
    InUi([] {
        cdt::Content c;
        c.mimeType = "application/x-java-archive";
        ASSERT_TRUE(g_producer->OfferTo(JAVA_SUBSCRIBER_APPL_OBJECT, c, 9));
    });
    ASSERT_TRUE(SettleUntil([] { return State() == JAVA_SUBSCRIBER_INSTALLING; }));
    InUi([] {
        EXPECT_EQ(S()->start.data, nullptr);
        EXPECT_EQ(S()->start.length, 0u);
        EXPECT_EQ(S()->start.url, nullptr);
        ASSERT_NE(S()->start.mime, nullptr);
        EXPECT_STREQ(S()->start.mime, "application/x-java-archive");
        EXPECT_EQ(S()->key, 9);
    });
    EXPECT_NE(download_control::Instance(), nullptr);
    ASSERT_TRUE(download_control::Finish());
    ASSERT_TRUE(SettleUntil([] { return Verdicts().size() == 1; }));
    EXPECT_EQ(Verdicts()[0].transactionId, 9);
    EXPECT_EQ(Verdicts()[0].status, CONT_DISP_SUCCESS);
    EXPECT_EQ(State(), JAVA_SUBSCRIBER_READY);
    Stop();
}

}  // namespace

TEST(JavaSubscriber, SubscribesTheFourTypesInOrder) { dialog_test::Run(SubscribesTheFourTypesInOrder); }
TEST(JavaSubscriber, AFailedSubscriptionStopsTheChain) { dialog_test::Run(AFailedSubscriptionStopsTheChain); }
TEST(JavaSubscriber, ASecondDispatchDuringAnInstallationIsRefused) {
    dialog_test::Run(ASecondDispatchDuringAnInstallationIsRefused);
}
TEST(JavaSubscriber, ContentWithoutData) { dialog_test::Run(ContentWithoutData); }

}  // namespace java_subscriber_test
