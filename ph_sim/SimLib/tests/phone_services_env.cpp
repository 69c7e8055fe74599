// The phone's services for the runtime's tests, registered before the first
// test as the phone's entry registers them at start-up, over the phone OS's
// memory as the kernel's start sets it up (the browser heap is served from
// it); the UI task's posts go to a recorder (ui_event_recorder.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <mutex>
#include <unordered_set>

#include "SimPhoneServices.h"
#include "kavo_phone_main.h"
#include "os_mem.h"
#include "ui_event_recorder.h"

namespace {

// The most recent posts are kept; the blocks of older ones are released,
// so that a stream of posts does not hold memory for ever.
constexpr std::size_t kKeptEvents = 256;

std::mutex g_lock;
std::deque<UiEventRecord> g_events;
std::unordered_set<void*> g_blocks;

void Release(const UiEventRecord& record) {
    for (SimWord arg : record.args) {
        void* block = reinterpret_cast<void*>(arg);
        if (g_blocks.erase(block)) std::free(block);
    }
}

void* BlockAlloc(std::size_t length) {
    void* block = std::malloc(length ? length : 1);
    if (block) {
        std::lock_guard<std::mutex> lock(g_lock);
        g_blocks.insert(block);
    }
    return block;
}

void BlockFree(void* block) {
    if (!block) return;
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_blocks.erase(block)) std::free(block);
}

int Post(std::uint16_t word, SimWord a1, SimWord a2, SimWord a3) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_events.push_back({word, {a1, a2, a3}});
    if (g_events.size() > kKeptEvents) {
        Release(g_events.front());
        g_events.pop_front();
    }
    return 0;
}

class PhoneServicesEnv : public ::testing::Environment {
public:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        PhoneServicesRegisterForTests();
    }
};

const ::testing::Environment* const g_phoneServices =
    ::testing::AddGlobalTestEnvironment(new PhoneServicesEnv);

}  // namespace

std::vector<UiEventRecord> UiEventsPosted() {
    std::lock_guard<std::mutex> lock(g_lock);
    return {g_events.begin(), g_events.end()};
}

void UiEventsResetForTest() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_events.clear();
}

void PhoneServicesRegisterForTests() {
    kavo_phone_services_register();
    SimPhoneServices services = SimPhone();
    services.uiEventBlockAlloc = BlockAlloc;
    services.uiEventBlockFree = BlockFree;
    services.uiEventPost = Post;
    SimPhoneServicesRegister(&services);
}
