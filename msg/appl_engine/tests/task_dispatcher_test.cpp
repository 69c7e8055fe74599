// The task dispatcher on a real comm manager: the task's registry, links by
// resource, the subscription list the comm manager is given, and engine
// timers over the task's framework timers.
#include "task_dispatcher.h"

#include <algorithm>
#include <vector>

#include "engine_task_support.h"
#include "kmf_msg.h"

namespace task_dispatcher_test {
namespace {

using engine_task::kmf;

// A link that notes the payloads it gets and frees them, with the
// indication ids it is given.
class NotingLink : public MessageLink {
public:
    explicit NotingLink(std::vector<std::uint8_t> ids = {}) : ids_(std::move(ids)) {}
    int receive(std::uint8_t* payload) override {
        got.push_back(payload[2]);
        CM_KMFMes_Free(payload);
        return 0;
    }
    std::uint8_t indication_count() override { return static_cast<std::uint8_t>(ids_.size()); }
    std::uint8_t* indication_ids() override {
        if (ids_.empty()) return nullptr;
        auto* ids = static_cast<std::uint8_t*>(engine_alloc(ids_.size()));
        for (std::size_t i = 0; i < ids_.size(); ++i) ids[i] = ids_[i];
        return ids;
    }
    EngineMessage* convert(std::uint8_t*) override { return nullptr; }
    std::vector<std::uint8_t> got;

private:
    std::vector<std::uint8_t> ids_;
};

// The framework keeps its timer records in phone memory blocks that it
// does not give back when a timer is deleted: the phone memory is not
// counted in the timer scenarios (the engine heap is).
constexpr bool kTimerRecordsStay = false;

class NotingClient : public EngineTimerClient {
public:
    void timer_expired(TimerRef* owner) override { fired.push_back(owner); }
    std::vector<TimerRef*> fired;
};

TEST(TaskDispatcher, TheFirstDispatcherOfATaskIsItsCurrentOne) {
    engine_task::expect_passes(engine_task::run([](fwt::TestObj* entity) {
                  EXPECT_EQ(TaskDispatcher::current(), nullptr);
                  auto* first = new TaskDispatcher(entity);
                  auto* second = new TaskDispatcher(entity);
                  EXPECT_EQ(TaskDispatcher::current(), first);
                  EXPECT_EQ(first->connection_object(), entity);
                  delete second;
                  EXPECT_EQ(TaskDispatcher::current(), first);
                  delete first;
                  EXPECT_EQ(TaskDispatcher::current(), nullptr);
              }));
}

TEST(TaskDispatcher, MessagesGoToTheFirstLinkOfTheirResourceOrAreFreed) {
    engine_task::expect_passes(engine_task::run([](fwt::TestObj* entity) {
                  auto* d = new TaskDispatcher(entity);
                  auto* first = new NotingLink;
                  auto* second = new NotingLink;
                  d->register_link(first, 0x92);
                  d->register_link(second, 0x92);
                  d->dispatch(kmf(0x92, 0, 0x22, {0, 1, 0x31}));
                  d->dispatch(kmf(0x93, 0, 0x22, {0, 1, 0x32}));  // no link: freed
                  EXPECT_EQ(first->got, std::vector<std::uint8_t>{0x31});
                  EXPECT_TRUE(second->got.empty());
                  delete d;  // not the links
                  delete first;
                  delete second;
              }));
}

// Links registered in the order 0x92, 0x93, 0x94; the list walks them most
// recent first.
TEST(TaskDispatcher, SubscriptionsAreTheLinksIndicationIdsUnderTheirResources) {
    engine_task::expect_passes(engine_task::run([](fwt::TestObj* entity) {
                  auto* d = new TaskDispatcher(entity);
                  CM_ComMgrRecord* rec = CM_ComMgr_Record(entity);
                  ASSERT_NE(rec, nullptr);
                  // No link, then only links without ids: nothing installed.
                  EXPECT_EQ(d->update_subscriptions(), 0);
                  auto* none = new NotingLink;
                  d->register_link(none, 0x93);
                  EXPECT_EQ(d->update_subscriptions(), 0);
                  EXPECT_EQ(rec->subscriptions, nullptr);

                  auto* a = new NotingLink({1, 0x82});
                  auto* c = new NotingLink({5});
                  d->register_link(a, 0x92);
                  d->register_link(c, 0x94);
                  EXPECT_EQ(d->update_subscriptions(), 3);
                  ASSERT_NE(rec->subscriptions, nullptr);
                  ASSERT_NE(rec->subscriptions[0], nullptr);
                  EXPECT_EQ(rec->subscriptions[1], nullptr);
                  const std::uint16_t want[] = {0xFFFF, 0x9405, 0x9201, 0x9282, 0};
                  for (int i = 0; i < 5; ++i) EXPECT_EQ(rec->subscriptions[0][i], want[i]) << "entry " << i;

                  // The comm manager fans a subscribed indication out to the entity.
                  static std::vector<fwt::Seen> seen;
                  entity->seen = &seen;
                  static fwt::TestObj sender_mem;
                  fwt::TestObj* sender = fwt::make_obj(&sender_mem, engine_task::kPeer, 0x92, nullptr);
                  CM_ComMgr_SetReady(sender);
                  CM_ComMgr_UpdateSubscriptions();
                  CM_ComMgr_SendInd(sender, fwt::msg(0x82, 0x44));
                  CM_ComMgr_SendInd(sender, fwt::msg(0x83, 0x45));  // not subscribed
                  CM_ComMgr_DrainLocalQueue();
                  ASSERT_EQ(seen.size(), 1u);
                  EXPECT_EQ(seen[0].key, 0x9282);
                  entity->seen = nullptr;

                  // Links without ids again: the list is taken back.
                  delete d;
                  EXPECT_EQ(rec->subscriptions, nullptr);
                  d = new TaskDispatcher(entity);
                  d->register_link(none, 0x93);
                  EXPECT_EQ(d->update_subscriptions(), 0);
                  EXPECT_EQ(rec->subscriptions, nullptr);
                  delete d;
                  CM_ComMgr_Unregister(sender);
                  for (NotingLink* l : {none, a, c}) delete l;
              }));
}

// ms -> ticks: 5 ms a tick, truncated; 0 ticks run as the framework's least,
// 1.
TEST(EngineTimers, StartInTicksRemainingInMsAndIdle) {
    engine_task::expect_passes(engine_task::run([](fwt::TestObj* entity) {
                  auto* d = new TaskDispatcher(entity);
                  NotingClient client;
                  OneShotTimerRef* t = engine_one_shot_timer(&client);
                  ASSERT_NE(t, nullptr);
                  const std::uint32_t h = t->timer()->handle();
                  EXPECT_EQ(t->timer()->owner(), t);
                  EXPECT_TRUE(t->is_idle());
                  EXPECT_EQ(t->remaining_ms(), 0u);
                  const struct {
                      std::uint32_t ms, ticks;
                  } cases[] = {{12, 2}, {10, 2}, {9, 1}, {4, 1}, {0, 1}, {15, 3}, {60000, 12000}};
                  for (const auto& c : cases) {
                      kt::ClockHold hold;
                      t->start(c.ms);
                      EXPECT_EQ(CM_Timer_Started(h), c.ticks) << c.ms << " ms";
                      EXPECT_EQ(t->remaining_ms(), CM_Timer_Remaining(h) * 5) << c.ms << " ms";
                      EXPECT_EQ(t->remaining_ms() % 5, 0u);
                      EXPECT_FALSE(t->is_idle());
                  }
                  t->stop();
                  EXPECT_TRUE(t->is_idle());
                  delete t;
                  delete d;
              }, kTimerRecordsStay));
}

// Expiries come through the entity's timer event to the current dispatcher
// and reach the client with the timer's owner; a deleted timer is gone from
// the framework and from the map.
TEST(EngineTimers, ExpiryReachesTheClientWithTheOwnerAndDeleteLeavesTheMap) {
    engine_task::expect_passes(engine_task::run([](fwt::TestObj* entity) {
                  auto* d = new TaskDispatcher(entity);
                  NotingClient client;
                  OneShotTimerRef* once = engine_one_shot_timer(&client);
                  PeriodicTimerRef* every = engine_periodic_timer(&client);
                  ASSERT_NE(once, nullptr);
                  ASSERT_NE(every, nullptr);
                  once->start(10);
                  every->start(10);
                  engine_task::run_until([&] { return client.fired.size() >= 3; });
                  EXPECT_EQ(std::count(client.fired.begin(), client.fired.end(), once), 1);
                  EXPECT_GE(std::count(client.fired.begin(), client.fired.end(), every), 2);
                  EXPECT_TRUE(once->is_idle());

                  const std::uint32_t h = every->timer()->handle();
                  delete every;
                  EXPECT_EQ(CM_Timer_Started(h), 0u);
                  client.fired.clear();
                  d->timer_expired(h);  // no longer in the map
                  d->timer_expired(0x7777);
                  EXPECT_TRUE(client.fired.empty());
                  d->timer_expired(once->timer()->handle());
                  EXPECT_EQ(client.fired, std::vector<TimerRef*>{once});
                  delete once;
                  delete d;
              }, kTimerRecordsStay));
}

// Without a dispatcher, or with every framework timer taken, a factory gives
// null and leaves nothing behind.
TEST(EngineTimers, FactoriesGiveNullWithoutDispatcherOrFrameworkTimer) {
    engine_task::expect_passes(engine_task::run([](fwt::TestObj* entity) {
                  NotingClient client;
                  EXPECT_EQ(engine_one_shot_timer(&client), nullptr);
                  auto* d = new TaskDispatcher(entity);
                  std::vector<std::uint32_t> all;
                  for (std::uint32_t h; (h = CM_Timer_Create(CM_TIMER_ONESHOT, 0, entity)) != 0;) all.push_back(h);
                  EXPECT_EQ(engine_one_shot_timer(&client), nullptr);
                  EXPECT_EQ(engine_periodic_timer(&client), nullptr);
                  CM_Timer_Delete(all.back());
                  all.pop_back();
                  PeriodicTimerRef* last = engine_periodic_timer(&client);
                  EXPECT_NE(last, nullptr);
                  delete last;
                  for (std::uint32_t h : all) CM_Timer_Delete(h);
                  delete d;
              }, kTimerRecordsStay));
}

}  // namespace

}  // namespace task_dispatcher_test
