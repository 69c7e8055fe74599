// What the booted steps share: the environment's settings, the registered
// idle screen, and a client of the time server (a test object on the UI task
// that sends the time server's requests and keeps its answers).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <vector>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "host_probe.h"
#include "jvm_driver.h"
#include "jvm_profiles_steps.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "ui_task_runner.h"

namespace jvm_profiles {

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kWaitMs = 60000;
constexpr std::uint16_t kTimeResource = 0x19;

std::mutex g_lock;
ConnLayer g_client{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
std::vector<Bytes> g_answers;  // the time server's answers
bool g_made = false;

OocWord ClientIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* m = ooc_as<std::uint8_t>(a2);
    if (m && (static_cast<std::uint16_t>(a3) >> 8) == kTimeResource) {
        std::lock_guard<std::mutex> lock(g_lock);
        g_answers.emplace_back(m, m + kmf_payload_available(m));
    }
    if (m) CM_KMFMes_Free(m);
    return 0;
}
const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, ClientIn}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(ConnLayer),
                               "ProfilesTimeClient"};

std::size_t Answers(std::uint8_t id) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::size_t n = 0;
    for (const Bytes& b : g_answers) n += b.size() >= 2 && b[1] == id;
    return n;
}
Bytes LastAnswer(std::uint8_t id) {
    std::lock_guard<std::mutex> lock(g_lock);
    for (auto it = g_answers.rbegin(); it != g_answers.rend(); ++it)
        if (it->size() >= 2 && (*it)[1] == id) return *it;
    return {};
}

}  // namespace

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

bool ShowsRegisteredIdle(std::ostringstream& problems) {
    const std::string registered = Env("R740_PROFILES_REGISTERED");
    const std::size_t slash = registered.rfind('/');
    return slash != std::string::npos &&
           host_probe::DisplayShows(problems, registered.substr(0, slash), registered.c_str() + slash + 1);
}

// A request `set` to the time server from the test object on the UI task;
// true once its answer `answer` says done (status 1, or `also`).
bool TimeRequest(std::ostringstream& problems, const Bytes& set, std::uint8_t answer, std::uint8_t also,
                 const char* what) {
    const std::size_t n = Answers(answer);
    const bool sent = jvm_ui_runner::OnUiTask(
        [set] {
            if (!g_made) {
                std::memset(static_cast<void*>(&g_client), 0, sizeof g_client);
                g_client.cls = &kClientClass;
                g_client.app_index = COMMMGR_NOT_REGISTERED_INDEX;
                CM_ComMgr_Register(&g_client, 0, 0);
                CM_ComMgr_SetReady(&g_client);
                g_made = true;
            }
            std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint16_t>(set.size()));
            std::memcpy(m, set.data(), set.size());
            CM_ComMgr_SendToResource(kTimeResource, &g_client, m);
        },
        kWaitMs);
    if (!sent) {
        problems << what << " could not be sent\n";
        return false;
    }
    if (!JvmWaitFor([n, answer] { return Answers(answer) > n; }, kWaitMs)) {
        problems << "the time server did not answer " << what << "\n";
        return false;
    }
    const Bytes a = LastAnswer(answer);
    if (a.size() < 3 || (a[2] != 1 && a[2] != also)) {
        problems << "the time server answered " << what << " with status " << (a.size() >= 3 ? int{a[2]} : -1)
                 << "\n";
        return false;
    }
    return true;
}

// The time server's set request (0x01) of the date and time.
bool SetClock(std::ostringstream& problems, std::uint16_t year, std::uint8_t month, std::uint8_t day,
              std::uint8_t hour, std::uint8_t minute) {
    return TimeRequest(problems,
                       {0x41, 0x01, 0, 1, 1, 12, 1, 3, static_cast<std::uint8_t>(year >> 8),
                        static_cast<std::uint8_t>(year), month, day, hour, minute, 0, 0},
                       0x02, 1, "the clock's set");
}

// The clock's 24-hour format (setting 0x1D), as the time editor then takes
// hours past 12.
bool ClockFormat24(std::ostringstream& problems) {
    return TimeRequest(problems, {0x43, 0x1D, 1, 0, 0, 2}, 0x1E, 11, "the clock's format");
}

}  // namespace jvm_profiles
