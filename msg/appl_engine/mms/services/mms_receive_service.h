// The MMS engine's receive service: while the bearer scheduler runs it,
// the job engine works through the stored notifications of the push
// handler, one job at a time.
//
// Runs in the task of the engine's server object; nothing is locked.
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "mms_job_engine.h"
#include "mms_push_handler.h"
#include "mms_service.h"

class MmsReceiveService final : public EngineObject, public IMmsService, public MmsJobRunner {
public:
    MmsReceiveService() = default;
    ~MmsReceiveService() override = default;

    bool HasWork() override { return push_.HasPendingEntries(); }
    // The next stored notification to the job engine; none: done.
    void Run() override;
    void Yield() override { engine_.Cancel(); }
    void Resume() override {}
    // The push handler over the environment's notification store, settings
    // and network status, registered with the factory's client listener;
    // the job engine over the inbox with the handler's filter.
    void Setup(MessagingEnvironment* environment, MmsBearerScheduler* scheduler,
               MmsOperationFactory* factory) override;

    void RequestRun() override;
    void OnJobDone(std::uint8_t flag) override;
    // The job engine let the bearer go while it waits on the user.
    void OnCancelled() override;

    // The observer of received messages, for the push handler and the job
    // engine (not owned).
    void SetObserver(MmsReceivedObserver* observer);

    MmsPushHandler& push_handler() { return push_; }
    MmsJobEngine& job_engine() { return engine_; }

private:
    MmsBearerScheduler* scheduler_ = nullptr;
    MmsPushHandler push_;
    MmsJobEngine engine_;
};
