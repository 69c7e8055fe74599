/*
 * Logs settings requests sent to one shared object and answers the caller by event. A stored
 * answer of 0 or more goes out inside the request call itself. A negative one parks the caller
 * until WimManager_AnswerForTest.
 */
#include "WimManager.h"

namespace {

std::vector<WimManagerRequest> g_requests;
int g_answer = 1;
void* g_held = nullptr;

OocWord Request(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    void* caller = ooc_as<void>(a1);
    // Logged even without a caller, in which case no answer is sent.
    g_requests.push_back({id, caller, id == WIM_MANAGER_MODULE ? a2 : 0});
    if (!caller) return 0;
    if (g_answer < 0) {
        g_held = caller;
        return 1;
    }
    ooc_send1(caller, WIM_MANAGER_ANSWER, static_cast<OocWord>(g_answer));
    return 1;
}

const OocEvent kEvents[] = {{WIM_MANAGER_CERTIFICATES, Request}, {WIM_MANAGER_MODULE, Request}, {0, nullptr}};
const OocClass kClass = {&kClass, &Object_Class, kEvents, 2, sizeof(OocObject), "WimManager"};
OocObject g_manager{&kClass};

}  // namespace

void* WimManager_Get() { return &g_manager; }

std::vector<WimManagerRequest>& WimManager_Requests() { return g_requests; }

void WimManager_AnswerWithForTest(int value) { g_answer = value; }

bool WimManager_AnswerForTest(OocWord value) {
    void* caller = g_held;
    if (!caller) return false;
    // Cleared before sending, so a request the caller makes while handling the answer can be held
    // in turn.
    g_held = nullptr;
    ooc_send1(caller, WIM_MANAGER_ANSWER, value);
    return true;
}

void WimManager_ResetForTest() {
    g_requests.clear();
    g_answer = 1;
    g_held = nullptr;
}
