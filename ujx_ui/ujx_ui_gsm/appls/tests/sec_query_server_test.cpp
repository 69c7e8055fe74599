// The security code query with the real security server on a running UI
// task: a test SIM server on resource 9 sends the card's indications, keeps
// every request and answers each as the case gives; the server's permanent
// records live in a fresh data folder. The code entry's notifications are
// sent as the panel sends them; the notes and the entry's reopening are
// read from the query's own fields and the notes service's recorder.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cm_commgr.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "note_panels.h"
#include "object_recorder.h"
#include "os.h"
#include "panel_app.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "sec_apps_steps.h"
#include "sec_query.h"
#include "security_server.h"
#include "service_recorder.h"
#include "text.h"
#include "ui_services.h"

namespace sec_query_server_test {

namespace {

using namespace dialog_test;
namespace rec = object_recorder;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kSimObject = 0x32;
constexpr std::uint8_t T = 0xA5;  // in an answer: the SIM request's own transaction id

std::mutex g_lock;
std::vector<Bytes> g_sim_requests;
std::deque<Bytes> g_sim_answers;  // one per request, in order
ConnLayer g_sim{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

std::uint8_t* Message(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    return m;
}

OocWord SimIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const Bytes request(p, p + kmf_payload_available(p));
    CM_KMFMes_Free(p);
    Bytes answer;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_sim_requests.push_back(request);
        if (!g_sim_answers.empty()) {
            answer = std::move(g_sim_answers.front());
            g_sim_answers.pop_front();
        }
    }
    if (answer.empty()) return 0;
    if (answer[0] == T) answer[0] = request.empty() ? 0 : request[0];
    void* to = ooc_as<void>(ooc_send0(ooc_as<void>(a1), CL_DUPLICATE));
    ConnLayer_SendResponse(to, &g_sim, Message(answer));
    ooc_send0(to, CL_RELEASE);
    return 0;
}
const OocEvent kSimEvents[] = {{CL_MESSAGE_IN, SimIn}, {0, nullptr}};
const OocClass kSimClass = {&kSimClass, &ConnLayer_Class, kSimEvents, 1, sizeof(ConnLayer), "TestSimServer"};

std::vector<Bytes> TakeSim() {
    std::lock_guard<std::mutex> lock(g_lock);
    return std::exchange(g_sim_requests, {});
}
void SimAnswers(std::deque<Bytes> answers) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_sim_answers = std::move(answers);
}

std::uint8_t StartupReason() { return 0; }
std::uint8_t MtcState() { return 3; }
std::uint8_t MtcTarget() { return 0; }
const SecurityServerSources kSources = {StartupReason, MtcState, MtcTarget};

SecQuery* App() { return sec_query_get(); }
template <class F>
auto InUiValue(F f) {
    decltype(f()) value{};
    InUi([&] { value = f(); });
    return value;
}
std::uint8_t State() {
    return InUiValue([] { return App()->state; });
}
std::uint16_t Prompt() {
    return InUiValue([] { return App()->prompt; });
}
bool EntryOpen() {
    return SettleUntil([] { return App()->panel_state == SM_PANEL_OPEN_REPLACEABLE; });
}

// The phone: a fresh data folder, the SIM server's place, the real server
// and the query, started.
void Phone() {
    security_server_sources_set(&kSources);
    SimAnswers({});
    InUi([] {
        pmm_test_folder_anew();
        pmm_init();
        rec::Routes()[kSimObject] = static_cast<std::uint8_t>(os_running_task_get());
        rec::UseRoutes();
        g_sim = ConnLayer{&kSimClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_sim, kSimObject, SEC_SIM_RESOURCE), 0);
        CM_ComMgr_SetReady(&g_sim);
        ASSERT_NE(security_server_create(ZN_OBJ_SECURITY_SERV), nullptr);
        sec_queryApplication_create(SEC_QUERY_OBJECT);
        ASSERT_NE(App(), nullptr);
        CM_ComMgr_UpdateSubscriptions();
        ooc_send0(App(), CL_START);
    });
    Settle();
    TakeSim();
    service_recorder::reset();
}

void SimIndicate(const Bytes& b) {
    InUi([&] { CM_ComMgr_SendInd(&g_sim, Message(b)); });
    Settle();
}
void Typed(const char16_t* text) { sec_apps_steps::Entered(App(), text); }
void NoteEnded() { sec_apps_steps::Notify(App(), 0x41); }

using sec_apps_steps::Notes;

// The card's PIN verification as the SIM server gets it.
Bytes SimVerify(const std::string& pin) {
    Bytes b(13, 0);
    b[1] = 0x01;
    b[2] = 0x01;
    std::memcpy(b.data() + 4, pin.data(), pin.size());
    return b;
}
Bytes SimUnblock(const std::string& puk, const std::string& pin) {
    Bytes b(22, 0);
    b[1] = 0x07;
    b[2] = 0x01;
    std::memcpy(b.data() + 4, puk.data(), puk.size());
    std::memcpy(b.data() + 13, pin.data(), pin.size());
    return b;
}
// The SIM requests with their transaction ids cleared.
std::vector<Bytes> SimSent() {
    std::vector<Bytes> out = TakeSim();
    for (Bytes& b : out)
        if (!b.empty()) b[0] = 0;
    return out;
}

// The card asks for its PIN: the mandatory entry opens with prompt 2385.
// Three digits go nowhere; a wrong PIN shows 1781 and the entry again; a
// blocked one 1781, 1698 and the PUK entry (2943); the PUK with the new
// PIN twice reaches the card and the wait note 1780 ends the query.
void PinThroughTheServer() {
    Phone();
    SimIndicate({0, 0xEF, 0x01, 0x02});
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(State(), SEC_QUERY_CODE_ENTRY);
    EXPECT_EQ(Prompt(), SEC_QUERY_TXT_PIN);
    EXPECT_TRUE(SimSent().empty());

    Typed(u"123");
    ASSERT_TRUE(EntryOpen());
    EXPECT_TRUE(SimSent().empty()) << "three digits are no PIN";
    EXPECT_TRUE(Notes().empty());

    SimAnswers({{T, 0x02, 0x01, 13}});
    Typed(u"1111");
    EXPECT_EQ(SimSent(), (std::vector<Bytes>{SimVerify("1111")}));
    EXPECT_EQ(Notes(), (std::vector<std::string>{"warning 1781"}));
    EXPECT_EQ(State(), SEC_QUERY_FAIL_NOTE);
    NoteEnded();
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(State(), SEC_QUERY_CODE_ENTRY);
    EXPECT_EQ(Prompt(), SEC_QUERY_TXT_PIN);

    SimAnswers({{T, 0x02, 0x01, 4}});
    Typed(u"2222");
    EXPECT_EQ(SimSent(), (std::vector<Bytes>{SimVerify("2222")}));
    EXPECT_EQ(Notes(), (std::vector<std::string>{"warning 1781"}));
    EXPECT_EQ(State(), SEC_QUERY_FAIL_NOTE_PIN);
    NoteEnded();
    EXPECT_EQ(Notes(), (std::vector<std::string>{"warning 1698"}));
    EXPECT_EQ(State(), SEC_QUERY_FAIL_NOTE);
    NoteEnded();
    ASSERT_TRUE(EntryOpen());
    EXPECT_EQ(State(), SEC_QUERY_UNBLOCK_ENTRY);
    EXPECT_EQ(Prompt(), SEC_QUERY_TXT_PUK);

    Typed(u"12345678");
    ASSERT_TRUE(EntryOpen());
    Typed(u"1234");
    ASSERT_TRUE(EntryOpen());
    SimAnswers({{T, 0x08, 0x01, 1}});
    Typed(u"1234");
    EXPECT_EQ(SimSent(), (std::vector<Bytes>{SimUnblock("12345678", "1234")}));
    EXPECT_EQ(Notes(), (std::vector<std::string>{"wait 1780"}));
    EXPECT_EQ(State(), SEC_QUERY_IDLE);
    EXPECT_TRUE(SettleUntil([] { return App()->panel_state == SM_PANEL_NONE; }));
    security_server_sources_set(nullptr);
}
TEST(SecQueryWithTheServer, ThePinAndItsUnblockingThroughTheSecurityServer) { dialog_test::Run(PinThroughTheServer); }

}  // namespace

}  // namespace sec_query_server_test
