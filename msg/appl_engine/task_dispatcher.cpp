#include "task_dispatcher.h"

#include <mutex>

#include "cm_commgr.h"
#include "cm_timer.h"
#include "engine_trace.h"
#include "kmf_msg.h"
#include "os.h"

namespace {

// One framework tick in milliseconds.
constexpr std::uint32_t kTickMs = 5;

// The registry: phone task id -> that task's first dispatcher. Tasks are
// host threads, so the map is only touched under its lock.
std::mutex& registry_lock() {
    static std::mutex lock;
    return lock;
}
PointerMap& registry() {
    static PointerMap map(false);
    return map;
}

}  // namespace

TaskDispatcher::TaskDispatcher(void* connection) : connection_(connection) {
    links_ = new PointerMap(false);
    timers_ = new PointerMap(false);
    std::lock_guard<std::mutex> hold(registry_lock());
    // A task that has a dispatcher keeps it (insert refuses a present key).
    registry().insert(os_current_task_get(), this);
}

TaskDispatcher::~TaskDispatcher() {
    if (installed_ && connection_ && CM_ComMgr_Record(connection_)) {
        CM_ComMgr_SetSubscriptions(connection_, nullptr);
    }
    engine_free(subscriptions_);
    {
        std::lock_guard<std::mutex> hold(registry_lock());
        registry().erase_value(this);
    }
    delete timers_;
    delete links_;
}

TaskDispatcher* TaskDispatcher::current() {
    std::lock_guard<std::mutex> hold(registry_lock());
    return static_cast<TaskDispatcher*>(registry().find(os_current_task_get()));
}

void TaskDispatcher::register_link(MessageLink* link, std::uint8_t resource) {
    if (!links_ || !link) return;
    if (links_->insert(resource, link) != PointerMap::kDone) {
        engine_debug_printf("ENGINE DISPATCHER : resource 0x%X has a link already, second one ignored\n",
                            unsigned{resource});
    }
}

void TaskDispatcher::unregister_link(MessageLink* link) {
    if (links_ && link) links_->erase_value(link);
}

void TaskDispatcher::dispatch(std::uint8_t* payload) {
    if (!payload) return;
    const std::uint8_t resource = zn_resource(payload - KMF_HEADER_SIZE);
    auto* link = links_ ? static_cast<MessageLink*>(links_->find(resource)) : nullptr;
    if (!link) {
        CM_KMFMes_Free(payload);
        return;
    }
    link->receive(payload);
}

int TaskDispatcher::update_subscriptions() {
    engine_free(subscriptions_);
    subscriptions_ = nullptr;
    subscriptions_ref_[0] = nullptr;
    if (!links_) return 0;

    // Most recently registered first: the map keeps new pairs at the front.
    std::uint8_t total = 0;
    for (links_->reset(); !links_->at_end(); links_->advance()) {
        total = static_cast<std::uint8_t>(total + static_cast<MessageLink*>(links_->current_value())->indication_count());
    }
    auto uninstall = [this] {
        if (installed_ && connection_) CM_ComMgr_SetSubscriptions(connection_, nullptr);
        installed_ = false;
    };
    if (total == 0) {
        uninstall();
        return 0;
    }
    auto* list = static_cast<std::uint16_t*>(engine_alloc((total + 2u) * sizeof(std::uint16_t)));
    if (!list) {
        engine_debug_printf("ENGINE DISPATCHER : no memory for the subscription list\n");
        uninstall();
        return 0;
    }
    unsigned at = 0;
    list[at++] = 0xFFFF;
    for (links_->reset(); !links_->at_end() && at < total + 1u; links_->advance()) {
        auto* link = static_cast<MessageLink*>(links_->current_value());
        const auto resource = static_cast<std::uint16_t>(links_->current_key() << 8);
        const std::uint8_t count = link->indication_count();
        std::uint8_t* ids = link->indication_ids();
        for (std::uint8_t i = 0; ids && i < count && at < total + 1u; ++i) {
            list[at++] = static_cast<std::uint16_t>(resource | ids[i]);
        }
        engine_free(ids);
    }
    list[at] = 0;
    subscriptions_ = list;
    subscriptions_ref_[0] = list;
    subscriptions_ref_[1] = nullptr;
    CM_ComMgr_SetSubscriptions(connection_, subscriptions_ref_);
    installed_ = true;
    return static_cast<int>(at - 1);
}

void TaskDispatcher::add_timer(std::uint32_t handle, EngineTimer* timer) {
    if (timers_) timers_->put(handle, timer);
}

void TaskDispatcher::remove_timer(std::uint32_t handle) {
    if (timers_) timers_->erase(handle);
}

void TaskDispatcher::timer_expired(std::uint32_t handle) {
    auto* timer = timers_ ? static_cast<EngineTimer*>(timers_->find(handle)) : nullptr;
    if (timer && timer->client()) timer->client()->timer_expired(timer->owner());
}

// ---- Engine timers ----

EngineTimer::EngineTimer(std::uint32_t handle, EngineTimerClient* client) : client_(client), handle_(handle) {}

EngineTimer::~EngineTimer() {
    CM_Timer_Stop(handle_);
    CM_Timer_Delete(handle_);
    if (TaskDispatcher* dispatcher = TaskDispatcher::current()) dispatcher->remove_timer(handle_);
}

bool EngineTimer::is_idle() { return CM_Timer_Remaining(handle_) == 0; }

void EngineTimer::start(std::uint32_t ms) {
    // The framework counts in 16-bit ticks: a longer time runs the longest.
    const std::uint32_t ticks = ms / kTickMs;
    CM_Timer_Start(handle_, static_cast<std::uint16_t>(ticks > 0xFFFF ? 0xFFFF : ticks));
}

void EngineTimer::stop() { CM_Timer_Stop(handle_); }

std::uint32_t EngineTimer::remaining_ms() { return CM_Timer_Remaining(handle_) * kTickMs; }

TimerRef::TimerRef(EngineTimer* timer) : timer_(timer) {
    if (timer_) timer_->set_owner(this);
}

TimerRef::~TimerRef() { delete timer_; }

OneShotTimerRef::~OneShotTimerRef() = default;
PeriodicTimerRef::~PeriodicTimerRef() = default;

namespace {

// The framework timer, the engine timer over it and its entry in the
// dispatcher's map; null (nothing left behind) when one of them cannot be
// had.
EngineTimer* make_engine_timer(std::uint8_t type, EngineTimerClient* client) {
    TaskDispatcher* dispatcher = TaskDispatcher::current();
    if (!dispatcher) return nullptr;
    const std::uint32_t handle = CM_Timer_Create(type, 0, dispatcher->connection_object());
    if (handle == 0) {
        engine_debug_printf("ENGINE TIMER : no framework timer left\n");
        return nullptr;
    }
    auto* timer = new EngineTimer(handle, client);
    if (!timer) {
        CM_Timer_Delete(handle);
        return nullptr;
    }
    dispatcher->add_timer(handle, timer);
    return timer;
}

template <class Ref>
Ref* make_timer_ref(std::uint8_t type, EngineTimerClient* client) {
    EngineTimer* timer = make_engine_timer(type, client);
    if (!timer) return nullptr;
    auto* ref = new Ref(timer);
    if (!ref) delete timer;
    return ref;
}

}  // namespace

OneShotTimerRef* engine_one_shot_timer(EngineTimerClient* client) {
    return make_timer_ref<OneShotTimerRef>(CM_TIMER_ONESHOT_LONG, client);
}

PeriodicTimerRef* engine_periodic_timer(EngineTimerClient* client) {
    return make_timer_ref<PeriodicTimerRef>(CM_TIMER_PERIODIC_LONG, client);
}
