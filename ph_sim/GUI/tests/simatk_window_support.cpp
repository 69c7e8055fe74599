#include "simatk_window_support.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "phone_display_routines.h"
#include "sim_apdu_capture.h"
#include "sim_simulator_if.h"
#include "simatk_routines.h"
#include "window_harness.h"

namespace simatk_window {

using namespace window_test;

namespace {

std::mutex g_queue_lock;
Bytes g_queued;

// In the phone: queues g_queued on the card.
std::uint16_t QueueQueued(KavoNOS_RPCMsg*) {
    std::lock_guard<std::mutex> lock(g_queue_lock);
    return sim_simulator_if_atk_command(static_cast<std::uint32_t>(g_queued.size()), g_queued.data()) == SIM_OK ? 1
                                                                                                               : 0;
}

}  // namespace

std::string CaptureFile() { return std::string(std::getenv("R740_TEST_SCRATCH")) + "/apdu.pcap"; }

PhoneView* ToolkitUp() {
    CHECK_THAT(sim_apdu::capture_begin(CaptureFile()), "the capture made in " << CaptureFile());
    PhoneView* view = RegisteredIdleScreen();
    CHECK_THAT(PumpUntil([] { return InPhone(ToolkitRegistered) == 1; }), "the toolkit application registered");
    CHECK_THAT(UiAtRest(), "the UI task at rest");
    return view;
}

bool Queue(const Bytes& command) {
    {
        std::lock_guard<std::mutex> lock(g_queue_lock);
        g_queued = command;
    }
    return InPhone(QueueQueued) == 1;
}

std::vector<Bytes> Apdus() { return sim_apdu::capture_read(CaptureFile()); }

std::vector<Bytes> DataOf(std::uint8_t ins) {
    std::vector<Bytes> out;
    for (const Bytes& a : Apdus()) {
        if (a.size() < 7 || a[1] != ins) continue;
        const std::size_t n = a[4];
        if (a.size() < 5 + n + 2) continue;
        out.emplace_back(a.begin() + 5, a.begin() + 5 + static_cast<std::ptrdiff_t>(n));
    }
    return out;
}

std::vector<Bytes> UntilData(std::uint8_t ins, std::size_t count) {
    std::vector<Bytes> got;
    PumpUntil([&] {
        got = DataOf(ins);
        return got.size() >= count;
    });
    return got;
}

std::string Hex(const Bytes& b) {
    std::string s;
    char t[4];
    for (std::uint8_t v : b) {
        std::snprintf(t, sizeof t, " %02X", v);
        s += t;
    }
    return s;
}

}  // namespace simatk_window
