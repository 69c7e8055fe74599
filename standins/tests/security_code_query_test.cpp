// The PIN entry's stand-in on a running UI task with the panel server, keys
// through the keyboard server, and a SIM server of the test's own in the UI
// task (resource 9): it sends the indications, keeps every request that
// reaches it and answers each with the answers the case gives.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "SecurityCodeQuery.h"
#include "cm_commgr.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "text.h"
#include "wgt_label.h"
#include "zn.h"

namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

// ---- The test's SIM server ----

std::mutex g_lock;
std::vector<Bytes> g_requests;
// The answers to the next request, in order; "T" in byte 0 stands for the
// request's own transaction id.
std::vector<Bytes> g_answers;
constexpr std::uint8_t T = 0xA5;
ConnLayer g_sim{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

// A message of `b`'s bytes whose block goes on with `beyond` for 8 bytes:
// a read past the length sees them.
std::uint8_t* Message(const Bytes& b, std::uint8_t beyond) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size() + 8));
    std::memset(m, beyond, b.size() + 8);
    if (!b.empty()) std::memcpy(m, b.data(), b.size());
    CM_KMFMes_SetLength(m, static_cast<std::uint16_t>(b.size()));
    return m;
}

OocWord SimIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const Bytes request(p, p + kmf_payload_available(p));
    std::vector<Bytes> answers;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.push_back(request);
        answers.swap(g_answers);
    }
    CM_KMFMes_Free(p);
    for (Bytes a : answers) {
        if (!a.empty() && a[0] == T) a[0] = request.empty() ? 0 : request[0];
        // A short answer is followed by the bytes a full one would have.
        void* to = ooc_as<void>(ooc_send0(ooc_as<void>(a1), CL_DUPLICATE));
        ConnLayer_SendResponse(to, &g_sim, Message(a, SECURITY_CODE_QUERY_VERIFIED));
        ooc_send0(to, CL_RELEASE);
    }
    return 0;
}
const OocEvent kSimEvents[] = {{CL_MESSAGE_IN, SimIn}, {0, nullptr}};
const OocClass kSimClass = {&kSimClass, &ConnLayer_Class, kSimEvents, 1, sizeof(ConnLayer), "TestSimServer"};

std::vector<Bytes> TakeRequests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return std::exchange(g_requests, {});
}
void AnswerNext(std::vector<Bytes> answers) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_answers = std::move(answers);
}

// The stand-in and the SIM server, made in the UI task.
void Start() {
    InUi([] {
        security_code_query_create(SECURITY_CODE_QUERY_OBJECT);
        g_sim.cls = &kSimClass;
        ASSERT_NE(CM_ComMgr_Register(&g_sim, 0, SECURITY_CODE_QUERY_SIM_RESOURCE), 0);
        CM_ComMgr_SetReady(&g_sim);
    });
    ASSERT_NE(security_code_query_instance(), nullptr);
}

// An indication of the SIM server, as it sends them to its subscribers.
void Indicate(const Bytes& b, std::uint8_t beyond = 0) {
    InUi([&] { CM_ComMgr_SendInd(&g_sim, Message(b, beyond)); });
}

SecurityCodeQuery* Query() { return security_code_query_instance(); }

// What the stand-in and its panel hold, read in the UI task.
template <class F>
auto InUiValue(F f) {
    decltype(f()) value{};
    InUi([&] { value = f(); });
    return value;
}
std::uint8_t State() {
    return InUiValue([] { return Query()->state; });
}
bool HasPanel() {
    return InUiValue([] { return PanelOf(Query()) != nullptr; });
}
// The masked code shown: its '*' count, -1 without a panel or text.
int Stars() {
    return InUiValue([] {
        auto* code = static_cast<LabelWidget*>(ChildOf(Query(), SECURITY_CODE_QUERY_CODE));
        if (!code || !code->base.text.text) return -1;
        const ucs2_char* t = code->base.text.text;
        int n = 0;
        while (t[n] == '*') ++n;
        return t[n] == 0 ? n : -1;
    });
}
const ucs2_char* Prompt() {
    return InUiValue([] {
        auto* prompt = static_cast<LabelWidget*>(ChildOf(Query(), SECURITY_CODE_QUERY_PROMPT));
        return prompt ? prompt->base.text.text : nullptr;
    });
}
bool DigitsWiped() {
    return InUiValue([] {
        const SecurityCodeQuery* q = Query();
        for (char c : q->digits)
            if (c != 0) return false;
        return q->count == 0;
    });
}
bool OpenSoon() {
    return SettleUntil([] { return State() == SECURITY_CODE_QUERY_OPEN; });
}

void Type(const std::string& keys) {
    for (char c : keys) Key(static_cast<std::uint16_t>(c));
}
constexpr std::uint16_t kLeftSoftKey = 0xE003;

// The verification of `digits` as the SIM server gets it.
Bytes Verify(std::uint8_t transaction, const std::string& digits) {
    Bytes b(SECURITY_CODE_QUERY_REQUEST_SIZE, 0);
    b[0] = transaction;
    b[1] = 0x01;
    b[2] = 0x01;
    std::memcpy(b.data() + 4, digits.data(), digits.size());
    return b;
}

// Only the state change to "PIN required" opens the panel, and only an
// indication that holds its five bytes: the same bytes past a shorter
// indication's end do not count. The panel shows the prompt and an empty
// code.
void OpensOnPinRequired() {
    Start();
    const struct {
        const char* what;
        Bytes indication;
    } ignored[] = {
        {"the card ready", {0, 0xEF, 5, 0x27, 8, 1}},
        {"the PIN blocked", {0, 0xEF, 5, 0x27, 7, 1}},
        {"the card identity in state 3", {0, 0xEF, 5, 0x2B, 3, 1}},
        {"the languages in state 3", {0, 0xEF, 0x46, 0x27, 3, 1}},
        {"a transaction id", {1, 0xEF, 5, 0x27, 3, 1}},
        {"four bytes", {0, 0xEF, 5, 0x27}},
    };
    for (const auto& c : ignored) {
        Indicate(c.indication, 3);
        EXPECT_EQ(State(), SECURITY_CODE_QUERY_CLOSED) << c.what;
        EXPECT_FALSE(HasPanel()) << c.what;
    }
    Indicate({0, 0xEF, 5, 0x27, 3});
    ASSERT_TRUE(OpenSoon());
    EXPECT_EQ(Prompt(), TEXT_ID(SECURITY_CODE_QUERY_PROMPT_TEXT));
    EXPECT_EQ(Stars(), 0);
    // A second indication leaves the open panel as it is.
    Type("12");
    Indicate({0, 0xEF, 5, 0x27, 3, 1});
    EXPECT_EQ(Stars(), 2);
    EXPECT_TRUE(TakeRequests().empty());
}

TEST(SecurityCodeQuery, OpensOnlyOnTheStateChangeToPinRequired) { dialog_test::Run(OpensOnPinRequired); }

// The digits and the soft key: one '*' per digit up to 8; the soft key sends
// nothing below 4 digits and the digits at byte 4 from 4 on; answers that
// are not the verification's (another transaction, PIN2, too short) change
// nothing; every status but 0x01 empties the entry, 0x01 closes it; the
// digits are wiped both ways, and the next indication opens it anew. Without
// a SIM server the soft key only empties the entry.
void DigitsAndAnswers() {
    Start();
    Indicate({0, 0xEF, 5, 0x27, 3, 1});
    ASSERT_TRUE(OpenSoon());

    Type("123");
    EXPECT_EQ(Stars(), 3);
    Key(kLeftSoftKey);
    EXPECT_TRUE(TakeRequests().empty()) << "three digits are no PIN";
    EXPECT_EQ(Stars(), 3);

    std::uint8_t last = 0;
    const struct {
        const char* what;
        std::vector<Bytes> answers;  // to the verification; the last one counts
    } refused[] = {
        {"a wrong PIN", {{T, 0x02, 0x01, 0x0D}}},
        {"the PIN blocked", {{T, 0x02, 0x01, 0x04}}},
        {"the server not ready", {{T, 0x02, 0x01, 0xFB, 3, 1}}},
        // Each of the first three would close the entry if it were taken.
        {"another transaction's, PIN2's and a short answer first",
         {{static_cast<std::uint8_t>(T + 1), 0x02, 0x01, 0x01},
          {T, 0x02, 0x02, 0x01},
          {T, 0x02, 0x01},
          {T, 0x02, 0x01, 0x0D}}},
    };
    for (const auto& c : refused) {
        Type(Stars() == 3 ? "4" : "1234");
        EXPECT_EQ(Stars(), 4) << c.what;
        AnswerNext(c.answers);
        Key(kLeftSoftKey);
        const std::vector<Bytes> sent = TakeRequests();
        ASSERT_EQ(sent.size(), 1u) << c.what;
        EXPECT_EQ(sent[0], Verify(sent[0][0], "1234")) << c.what;
        EXPECT_NE(sent[0][0], last) << c.what << ": a transaction id of its own";
        last = sent[0][0];
        EXPECT_EQ(State(), SECURITY_CODE_QUERY_OPEN) << c.what;
        EXPECT_EQ(Stars(), 0) << c.what;
        EXPECT_TRUE(DigitsWiped()) << c.what;
    }

    // While the verification is out, keys change nothing.
    Type("5678");
    AnswerNext({});
    Key(kLeftSoftKey);
    ASSERT_EQ(TakeRequests().size(), 1u);
    Type("9");
    Key(kLeftSoftKey);
    EXPECT_EQ(Stars(), 4);
    EXPECT_TRUE(TakeRequests().empty());
    // Its answer, late: refused.
    InUi([] {
        void* self = Query();
        const Bytes a = {Query()->transaction, 0x02, 0x01, 0x0D};
        ConnLayer_SendResponse(self, &g_sim, Message(a, 0));
    });
    EXPECT_EQ(Stars(), 0);

    // Eight digits at most: the ninth is not taken.
    Type("123456789");
    EXPECT_EQ(Stars(), 8);
    AnswerNext({{T, 0x02, 0x01, 0x01}});
    Key(kLeftSoftKey);
    const std::vector<Bytes> sent = TakeRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Verify(sent[0][0], "12345678"));
    ASSERT_TRUE(SettleUntil([] { return State() == SECURITY_CODE_QUERY_CLOSED; }));
    EXPECT_FALSE(HasPanel());
    EXPECT_TRUE(DigitsWiped());

    // Closed, keys go elsewhere; the next indication opens it empty.
    Type("12");
    Indicate({0, 0xEF, 5, 0x27, 3, 1});
    ASSERT_TRUE(OpenSoon());
    EXPECT_EQ(Stars(), 0);

    // With nobody serving the SIM the soft key empties the entry and sends
    // nothing.
    InUi([] { zn_name_remove(SECURITY_CODE_QUERY_SIM_RESOURCE); });
    Type("1234");
    Key(kLeftSoftKey);
    EXPECT_EQ(Stars(), 0);
    EXPECT_TRUE(DigitsWiped());
    EXPECT_TRUE(TakeRequests().empty());
}

TEST(SecurityCodeQuery, DigitsTheSoftKeyAndTheAnswers) { dialog_test::Run(DigitsAndAnswers); }

}  // namespace
