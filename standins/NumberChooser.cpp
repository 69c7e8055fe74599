#include "NumberChooser.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>

#include "os_mem.h"

namespace {

struct Chooser {
    const OocClass* cls;
    void* caller;
};

std::mutex g_lock;
std::atomic<Chooser*> g_running{nullptr};
std::deque<std::pair<std::uint8_t, std::uint8_t>> g_queue;
std::vector<AdmStartReq> g_starts;
unsigned g_cancels = 0;

void End(Chooser* c) {
    if (g_running == c) g_running = nullptr;
    os_block_dealloc(c);
}

void Send(Chooser* c, std::uint8_t outcome, std::uint8_t index) {
    void* caller = c->caller;
    End(c);
    auto* a = static_cast<AdmAnswer*>(os_block_alloc(sizeof(AdmAnswer)));
    if (!a) return;
    std::memset(a, 0, sizeof *a);
    a->block1 = os_block_alloc(8);
    a->block2 = os_block_alloc(8);
    a->index = index;
    a->outcome = outcome;
    ooc_send1(caller, ADM_ANSWER, ooc_ptr(a));
}

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const auto* r = ooc_as<const AdmStartReq>(a1);
    std::pair<std::uint8_t, std::uint8_t> answer{};
    bool now = false;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (r) g_starts.push_back(*r);
        if (!g_queue.empty()) {
            answer = g_queue.front();
            g_queue.pop_front();
            now = true;
        }
    }
    if (now) Send(static_cast<Chooser*>(o), answer.first, answer.second);
    return 0;
}

OocWord Cancel(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        ++g_cancels;
    }
    End(static_cast<Chooser*>(o));
    return 0;
}

const OocEvent kEvents[] = {{ADM_START_REQ, Start}, {ADM_CANCEL_REQ, Cancel}, {0, nullptr}};
const OocClass kClass = {&kClass, &Object_Class, kEvents, 2, sizeof(Chooser), "admApplication (stand-in)"};

}  // namespace

void* admApplication_create(OocWord, void* caller) {
    auto* c = static_cast<Chooser*>(os_block_alloc(sizeof(Chooser)));
    if (!c) return nullptr;
    c->cls = &kClass;
    c->caller = caller;
    g_running = c;
    return c;
}

void adm_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_queue.clear();
    g_starts.clear();
    g_cancels = 0;
}
void adm_standin_queue(std::uint8_t outcome, std::uint8_t index) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_queue.emplace_back(outcome, index);
}
bool adm_standin_answer(std::uint8_t outcome, std::uint8_t index) {
    if (!g_running) return false;
    Send(g_running.load(), outcome, index);
    return true;
}
std::vector<AdmStartReq> adm_standin_starts() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_starts;
}
unsigned adm_standin_cancels() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_cancels;
}
bool adm_standin_running() { return g_running != nullptr; }
