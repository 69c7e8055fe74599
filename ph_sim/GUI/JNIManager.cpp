#include "JNIManager.h"

#include <atomic>
#include <memory>

#include "BlockingQueue.h"
#include "host/sync.h"
#include "host/thread.h"

namespace {

struct Manager {
    BlockingQueue<JniQueueItem> queue{kJniQueueCapacity};
    host::Thread thread;
    host::Event ended{true};
    std::atomic<bool> running{false};
};

// Lives as long as the process: producers may push while it exits.
Manager& Get() {
    static Manager* const manager = new Manager();
    return *manager;
}

constexpr std::uint32_t kEndWaitMs = 2000;

thread_local bool t_onWorker = false;

void Run(Manager& manager) {
    t_onWorker = true;
    JniQueueItem item{};
    while (manager.queue.Pop(&item) == 0) {
        std::unique_ptr<SimHostRecord> data(item.data);
        JNIEnv* env = nullptr;
        if (JniListenerAttach(item.func, &env) != 0) {
            JniTrace("Error : JNIManager attach thread failed!");
        } else {
            JniListenerCall(item.func, env, data.get());
            if (JniListenerDetach(item.func) != 0) JniTrace("Error : JNIManager detach thread failed!");
        }
        data.reset();
        manager.queue.Done();
    }
    manager.ended.set();
}

}  // namespace

bool JNIManager_Start() {
    Manager& manager = Get();
    if (manager.running.load()) return true;
    if (!manager.thread.start(kJniWorkerName, [&manager] { Run(manager); })) {
        JniTrace("Error : JNIManager start thread failed!");
        return false;
    }
    manager.running.store(true);
    return true;
}

void JNIManager_Terminate() {
    Manager& manager = Get();
    if (!manager.running.exchange(false)) return;
    for (JniQueueItem& item : manager.queue.Close()) delete item.data;
    // A worker stuck inside a listener is left behind rather than waited
    // for without end.
    if (manager.ended.wait(kEndWaitMs)) {
        manager.thread.join();
    } else {
        manager.thread.detach();
    }
}

int JNIManager_Push(const JniFunc* func, SimHostRecord* data) {
    Manager& manager = Get();
    if (!func || !manager.running.load()) return -1;
    return manager.queue.Push(JniQueueItem{func, data});
}

bool JNIManager_WaitIdle(std::uint32_t ms) {
    // The worker never waits for itself.
    if (t_onWorker) return false;
    return Get().queue.WaitIdle(ms);
}

std::size_t JNIManager_Queued() { return Get().queue.Size(); }
