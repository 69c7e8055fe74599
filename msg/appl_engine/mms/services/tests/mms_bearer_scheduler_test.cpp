// The bearer scheduler over services and requesters that note what they
// are told, releasing the bearer through the real operation factory over a
// client that records the request: the settling wait, a requester during
// a service (yield, release, grant, back to the services), what requesters
// hear in each state, the services' order, and the stop flag that keeps the
// scheduler stopped.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "mms_bearer_scheduler.h"
#include "mms_service.h"
#include "pointer_list.h"
#include "services_test_support.h"

namespace mms_bearer_scheduler_test {
namespace {

using mms_engine_test::Request;
using services_test::Joined;
using services_test::Log;

// A service that notes what it is told and does nothing else. Run does not end the work: the test
// calls ServiceDone itself, so the scheduler stays in kRunning for as long as a test needs. The
// work flag stays as the test sets it, and a service that has run still reports work until the
// test clears it.
class FakeService final : public IMmsService {
public:
    FakeService(Log& log, const char* name) : log_(log), name_(name) {}
    bool HasWork() override { return work; }
    void Run() override { log_.push_back("run " + name_); }
    void Yield() override { log_.push_back("yield " + name_); }
    void Resume() override { log_.push_back("resume " + name_); }
    void Setup(MessagingEnvironment*, MmsBearerScheduler*, MmsOperationFactory*) override {}
    bool work = false;

private:
    Log& log_;
    std::string name_;
};

// Notes each code it hears after its name, so "r 0" is a grant, "r 1" withdrawn before a grant, "r
// 2" removed and "r 3" not waiting.
class FakeRequester final : public MmsBearerRequester {
public:
    FakeRequester(Log& log, const char* name) : log_(log), name_(name) {}
    void OnBearer(std::uint8_t code) override { log_.push_back(name_ + " " + std::to_string(code)); }

private:
    Log& log_;
    std::string name_;
};

// The services and requesters share one log, so its order is the order of the scheduler's calls
// across all of them.
class SchedulerTest : public services_test::ServicesCase {
protected:
    void SetUp() override {
        ServicesCase::SetUp();
        services_ = new PointerList(false);
        // A goes in before B; the test of the list order depends on it.
        services_->push_back(static_cast<IMmsService*>(&a_));
        services_->push_back(static_cast<IMmsService*>(&b_));
        scheduler_ = new MmsBearerScheduler;
        scheduler_->Setup(factory_, services_);
    }
    void TearDown() override {
        // The scheduler goes before the list it was set up with.
        delete scheduler_;
        delete services_;
        ServicesCase::TearDown();
    }
    // Started and settled, service A running.
    void RunA() {
        // The flag must be set before OnTimer, since with no work the end of settling leads to
        // Idle. The log is cleared at the end, so a test's expected text starts after this "run
        // A".
        a_.work = true;
        scheduler_->Start();
        ASSERT_EQ(scheduler_->state(), MmsBearerScheduler::kSettling);
        scheduler_->OnTimer();
        ASSERT_EQ(scheduler_->state(), MmsBearerScheduler::kRunning);
        ASSERT_EQ(scheduler_->current(), &a_);
        log_.clear();
    }
    // The bearer is given back through a disconnect request, so the number of those recorded is
    // the number of releases asked for.
    std::size_t Releases() const { return client_.Count(Request::Disconnect); }

    // Declared before the fakes, whose initialisers take a reference to it.
    Log log_;
    FakeService a_{log_, "A"};
    FakeService b_{log_, "B"};
    FakeRequester r_{log_, "r"};
    FakeRequester q_{log_, "q"};
    PointerList* services_ = nullptr;
    MmsBearerScheduler* scheduler_ = nullptr;
};

TEST_F(SchedulerTest, NothingRunsUntilTheSettlingTimeHasPassed) {
    a_.work = true;
    // A request before Start and another while settling both leave the log empty. The work is not
    // lost: its flag is still set when the timer ends the settling.
    scheduler_->RequestRun(&a_);
    scheduler_->Start();
    EXPECT_EQ(scheduler_->state(), MmsBearerScheduler::kSettling);
    scheduler_->RequestRun(&a_);
    EXPECT_EQ(Joined(log_), "");
    // The timer's call is made by hand, so the test does not wait the 60000 ms.
    scheduler_->OnTimer();
    EXPECT_EQ(Joined(log_), "run A");
    EXPECT_EQ(MmsBearerScheduler::kSettlingMs, 60000u);
}

TEST_F(SchedulerTest, ARequesterDuringAServiceIsGrantedTheBearerAfterTheServiceYields) {
    RunA();
    // The requester hears nothing yet; the running service is asked to yield first.
    scheduler_->AddRequester(&r_);
    EXPECT_EQ(Joined(log_), "yield A");
    // The service ends its work: the bearer is released, then granted.
    scheduler_->ServiceDone(0);
    EXPECT_EQ(scheduler_->state(), MmsBearerScheduler::kReleasing);
    ASSERT_EQ(Releases(), 1u);
    // The release is asked for with the scheduler itself as the token. The cast gives the address
    // of that base, which is what the request carries.
    EXPECT_EQ(LastToken(), static_cast<MmsDisconnectToken*>(scheduler_));
    EXPECT_EQ(Joined(log_), "yield A");
    AnswerDisconnect();
    EXPECT_EQ(scheduler_->state(), MmsBearerScheduler::kGranting);
    EXPECT_EQ(Joined(log_), "yield A,r 0");
    // The last requester gone: back to Idle, which runs the work left.
    scheduler_->RemoveRequester(&r_);
    EXPECT_EQ(Joined(log_), "yield A,r 0,r 2,run A");
    EXPECT_EQ(scheduler_->state(), MmsBearerScheduler::kRunning);
    // With the flag still set, ServiceDone would run A again instead of releasing the bearer.
    a_.work = false;
    scheduler_->ServiceDone(0);
    AnswerDisconnect();
    EXPECT_EQ(scheduler_->state(), MmsBearerScheduler::kIdle);
}

TEST_F(SchedulerTest, WhatARequesterHearsInEachState) {
    const struct {
        const char* name;
        int steps;          // 0 created, 1 settling, 2 idle, 3 running
        const char* heard;  // after AddRequester(r), then after RemoveRequester(r)
        const char* removed;
    } cases[] = {
        {"created", 0, "r 0", "r 0,r 2"},
        {"settling", 1, "r 0", "r 0,r 2"},
        {"idle", 2, "r 0", "r 0,r 2"},
        // Not granted while a service runs: removed before the grant.
        {"running", 3, "yield A", "yield A,r 1,r 2,resume A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scheduler for each row, as a row starts from "created"; the list of services is
        // used again.
        delete scheduler_;
        scheduler_ = new MmsBearerScheduler;
        scheduler_->Setup(factory_, services_);
        // RunA sets this flag. Cleared, it lets the "idle" row end its settling in Idle instead of
        // running A.
        a_.work = false;
        if (c.steps == 3) RunA();
        if (c.steps == 1 || c.steps == 2) scheduler_->Start();
        if (c.steps == 2) scheduler_->OnTimer();
        log_.clear();
        scheduler_->AddRequester(&r_);
        EXPECT_EQ(Joined(log_), c.heard);
        scheduler_->RemoveRequester(&r_);
        // In the "running" row the requester is still waiting, so its removal gives two codes, 1
        // and then 2, and A is told to resume because nobody wants the bearer now. In the other
        // rows the grant has been given and 2 comes alone.
        EXPECT_EQ(Joined(log_), c.removed);
        EXPECT_EQ(scheduler_->waiting(), 0u);
    }
    log_.clear();
    // q was never added, yet it is answered, with 3.
    scheduler_->RemoveRequester(&q_);
    EXPECT_EQ(Joined(log_), "q 3");
}

TEST_F(SchedulerTest, ARequesterWhileTheBearerIsReleasedWaitsForTheRelease) {
    RunA();
    // No work and no requester: the end of the service still releases the bearer before Idle.
    a_.work = false;
    scheduler_->ServiceDone(0);
    ASSERT_EQ(scheduler_->state(), MmsBearerScheduler::kReleasing);
    scheduler_->AddRequester(&r_);
    EXPECT_EQ(Joined(log_), "");
    AnswerDisconnect();
    EXPECT_EQ(Joined(log_), "r 0");
    // A second requester while granting is granted at once.
    scheduler_->AddRequester(&q_);
    EXPECT_EQ(Joined(log_), "r 0,q 0");
    // Only the last requester's removal leaves kGranting. A has no work by then, so the scheduler
    // rests in Idle.
    scheduler_->RemoveRequester(&r_);
    EXPECT_EQ(scheduler_->state(), MmsBearerScheduler::kGranting);
    scheduler_->RemoveRequester(&q_);
    EXPECT_EQ(scheduler_->state(), MmsBearerScheduler::kIdle);
}

TEST_F(SchedulerTest, ARequesterWaitingAtTheEndOfSettlingIsGranted) {
    scheduler_->Start();
    scheduler_->AddRequester(&r_);
    // Both want the bearer when the timer comes, and the requester goes first. It was granted
    // during settling already, and the single "r 0" shows that it is not granted twice.
    a_.work = true;
    scheduler_->OnTimer();
    EXPECT_EQ(scheduler_->state(), MmsBearerScheduler::kGranting);
    EXPECT_EQ(Joined(log_), "r 0");
    scheduler_->RemoveRequester(&r_);
    EXPECT_EQ(Joined(log_), "r 0,r 2,run A");
}

TEST_F(SchedulerTest, ServicesWithWorkRunInListOrderBeforeTheBearerIsReleased) {
    b_.work = true;
    scheduler_->Start();
    scheduler_->OnTimer();
    EXPECT_EQ(Joined(log_), "run B");
    // A gets work while B runs, and B still has its own. The next run is A's: the search starts
    // from the head of the list, not after the service that ended.
    a_.work = true;
    scheduler_->ServiceDone(0);
    EXPECT_EQ(Joined(log_), "run B,run A");
    a_.work = false;
    scheduler_->ServiceDone(0);
    EXPECT_EQ(Joined(log_), "run B,run A,run B");
    // Between services the bearer is kept; the release comes when neither has work.
    EXPECT_EQ(Releases(), 0u);
    b_.work = false;
    scheduler_->ServiceDone(0);
    EXPECT_EQ(Releases(), 1u);
    AnswerDisconnect();
    EXPECT_EQ(scheduler_->state(), MmsBearerScheduler::kIdle);
    // A service's request in Idle runs it.
    scheduler_->RequestRun(&b_);
    EXPECT_EQ(Joined(log_), "run B,run A,run B,run B");
}

TEST_F(SchedulerTest, AServiceEndingWithTheStopFlagLeavesTheSchedulerStopped) {
    RunA();
    // The flag does not skip the release: the bearer is given back first, and the state becomes
    // kStopped on the answer. A's work flag stays set throughout, so the missing "run A" below is
    // due to the stop.
    scheduler_->ServiceDone(1);
    ASSERT_EQ(scheduler_->state(), MmsBearerScheduler::kReleasing);
    AnswerDisconnect();
    EXPECT_EQ(scheduler_->state(), MmsBearerScheduler::kStopped);
    // Nothing runs again; requesters are granted at once.
    scheduler_->RequestRun(&a_);
    scheduler_->AddRequester(&r_);
    scheduler_->RemoveRequester(&r_);
    EXPECT_EQ(Joined(log_), "r 0,r 2");
    EXPECT_EQ(scheduler_->state(), MmsBearerScheduler::kStopped);
    // Start does not lead out of kStopped, nor do the timer or a late ServiceDone.
    scheduler_->Start();
    scheduler_->OnTimer();
    scheduler_->ServiceDone(0);
    EXPECT_EQ(scheduler_->state(), MmsBearerScheduler::kStopped);
    EXPECT_EQ(Joined(log_), "r 0,r 2");
    // Stopped with a requester waiting: granted, and stopped again after.
    delete scheduler_;
    scheduler_ = new MmsBearerScheduler;
    scheduler_->Setup(factory_, services_);
    RunA();
    scheduler_->AddRequester(&r_);
    // The stop flag has to outlast the grant: the requester is served first, and its removal leads
    // to kStopped, where without the flag it would lead to Idle and run A again.
    scheduler_->ServiceDone(1);
    AnswerDisconnect();
    EXPECT_EQ(scheduler_->state(), MmsBearerScheduler::kGranting);
    scheduler_->RemoveRequester(&r_);
    EXPECT_EQ(scheduler_->state(), MmsBearerScheduler::kStopped);
    EXPECT_EQ(Joined(log_), "yield A,r 0,r 2");
}

}  // namespace
}  // namespace mms_bearer_scheduler_test
