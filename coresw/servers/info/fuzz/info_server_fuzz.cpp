#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "info_fuzz.h"
#include "info_server.h"
#include "mon_ftd.h"
#include "pmm.h"

namespace {

int g_requester;  // the requester's proxy
unsigned g_answers = 0;
bool g_direct = false;  // a 0x1B request is being handled
std::uint8_t g_tid = 0;

void Reply(void* to, const std::uint8_t* b, std::uint32_t n) {
    if (to != &g_requester || n < 3) std::abort();
    // A request of 0x1B is answered with its own transaction id.
    if (g_direct && b[0] != g_tid) std::abort();
    ++g_answers;
}
void Indicate(const std::uint8_t* b, std::uint32_t n) {
    if (n < 3 || b[0] != 2 || b[1] != INFO_SETTINGS_IND) std::abort();
}
int Send(std::uint8_t resource, const std::uint8_t*, std::uint32_t n) {
    if (n != 3 || (resource != 0xF1 && resource != INFO_SELF_TEST_RESOURCE)) std::abort();
    return 0;
}
int g_kept = 0;
void* Keep(void* proxy) {
    ++g_kept;
    return proxy;
}
void Release(void*) {
    if (--g_kept < 0) std::abort();
}
void TimerStart(std::uint8_t user, std::uint16_t) {
    if (user < 1 || user > 6) std::abort();
}
void TimerStop(std::uint8_t) {}
std::uint8_t Clock() { return 1; }
const InfoServerPorts kPorts = {Reply, Indicate, Send, Keep, Release, TimerStart, TimerStop, Clock};

void FtdSend(MonFtdEngine*, void* proxy, const std::vector<std::uint8_t>& b) { Reply(proxy, b.data(), b.size()); }
void* FtdKeep(MonFtdEngine*, void* proxy) { return Keep(proxy); }
void FtdRelease(MonFtdEngine*, void* proxy) { Release(proxy); }
bool FtdSame(MonFtdEngine*, void* a, void* b) { return a == b; }
void FtdTimerStart(MonFtdEngine*, std::uint16_t) {}
void FtdTimerStop(MonFtdEngine*) {}
std::uint16_t FtdRemaining(MonFtdEngine*) { return 0; }
const MonFtdOps kFtdOps = {FtdSend, FtdKeep, FtdRelease, FtdSame, FtdTimerStart, FtdTimerStop, FtdRemaining};
MonFtdEngine g_engine;

void Once() {
    static bool done = false;
    if (done) return;
    done = true;
    std::string folder = (std::filesystem::temp_directory_path() / "r740-info-fuzz-XXXXXX").string();
    if (!::mkdtemp(folder.data())) std::abort();
    SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, folder.c_str(), 0);
    pmm_init();
    info_server_ports_set(&kPorts);
    std::uint16_t count = 0;
    const MonFtdItem* items = info_ftd_items(&count);
    mon_ftd_init(&g_engine, items, count, &kFtdOps);
    info_server_construct(&g_engine);
    // A selected settings set, so that reads and writes get past the store.
    const std::uint8_t select[] = {1, INFO_SETTINGS_SELECT_REQ, 1};
    info_server_message(&g_requester, INFO_SERVER_RESOURCE << 8 | INFO_SETTINGS_SELECT_REQ, select, sizeof select);
    info_server_start();
}

}  // namespace

unsigned info_fuzz_one(const std::uint8_t* data, std::size_t size) {
    Once();
    g_answers = 0;
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t selector = data[at];
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        const std::uint8_t* payload = data + at + 2;
        at += 2 + length;
        // A copy of exactly the payload's size, so that a read past it is seen.
        std::vector<std::uint8_t> message(payload, payload + length);
        const std::uint8_t* p = message.empty() ? nullptr : message.data();
        const auto n = static_cast<std::uint32_t>(message.size());
        std::uint16_t key;
        switch (selector & 3) {
            case 0:
            case 3: key = static_cast<std::uint16_t>(INFO_SERVER_RESOURCE << 8 | (n >= 2 ? p[1] : 0)); break;
            case 1: key = 0xF1A1; break;
            default: key = 0x3503; break;
        }
        g_direct = key >> 8 == INFO_SERVER_RESOURCE;
        g_tid = n ? p[0] : 0;
        info_server_message(&g_requester, key, p, n);
        g_direct = false;
        if (selector & 4)
            for (std::uint8_t user = INFO_TIMER_QUEUE_FIRST; user < INFO_TIMER_QUEUE_FIRST + INFO_QUEUE_SIZE; ++user)
                info_server_queue_timer(user);
        if (info_server_view().queued > INFO_QUEUE_SIZE) std::abort();
    }
    return g_answers;
}
