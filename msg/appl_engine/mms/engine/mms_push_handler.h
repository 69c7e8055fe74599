// The receiving side's acceptance of pushed MMS notifications: the filter
// decides for each notification (and again for each stored one) whether
// its message is retrieved now, rejected or the notification dropped; the
// push handler stores the kept ones in the notification store and asks
// the receive service to run once the network state is known.
//
// Runs in the task of the engine's server object; nothing is locked.
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "network_status_client.h"

class IMmsNotification;
class MmsMessage;
class MmsReceivedObserver;
class MmsSettingsRecord;
class NotificationStore;

// The decisions.
inline constexpr std::uint8_t MMS_DECIDE_RETRIEVE = 0;
inline constexpr std::uint8_t MMS_DECIDE_DROP = 1;  // nothing to do: no answer to the server
inline constexpr std::uint8_t MMS_DECIDE_REJECT = 2;

// The network registration state in which the reception setting 2
// retrieves nothing.
inline constexpr std::uint32_t MMS_NETWORK_STATE_RESTRICTED = 2;

// The receive service as its job source sees it (the service implements
// it): asked to run when stored notifications wait, and told by its job
// engine how a job ended.
class MmsJobRunner {
public:
    virtual ~MmsJobRunner() = default;
    virtual void RequestRun() = 0;
    virtual void OnJobDone(std::uint8_t flag) = 0;
    virtual void OnCancelled() = 0;
};

// Told once, when the first network state arrives.
class MmsFirstStateListener {
public:
    virtual ~MmsFirstStateListener() = default;
    virtual void OnFirstNetworkState() = 0;
};

class MmsNotificationFilter final : public EngineObject, public NetworkStatusObserver {
public:
    // Registers with the network source (which may report its state at
    // once); none of the three is owned, each may be null.
    MmsNotificationFilter(MmsSettingsRecord* settings, NetworkStatus* network, MmsFirstStateListener* callback);
    // Unregisters.
    ~MmsNotificationFilter() override;

    // A pushed notification with the status that came with it: dropped
    // without a content location and transaction id that fit their record
    // fields, else the rule.
    std::uint8_t Decide(MmsMessage& notification, std::uint8_t status);
    // A stored notification.
    std::uint8_t Decide(IMmsNotification& entry);
    // The rule over the settings' first three items, read again first.
    std::uint8_t DecideFor(bool advertisement, std::uint8_t status);

    // The first observer operation: the network state.
    void status_changed(std::uint32_t registration, std::uint32_t service) override;

    bool FirstStateSeen() const { return first_seen_ != 0; }
    bool LastStateRestricted() const { return restricted_ != 0; }

private:
    MmsSettingsRecord* settings_;
    NetworkStatus* network_;
    MmsFirstStateListener* callback_;
    std::uint8_t restricted_ = 0;
    std::uint8_t first_seen_ = 0;
};

class MmsPushHandler final : public EngineObject, public MmsFirstStateListener {
public:
    MmsPushHandler() = default;
    // Deletes the filter.
    ~MmsPushHandler() override;

    // Keeps the store and the receive service (not owned) and makes the
    // filter over the settings and the network source, which may report
    // the first state at once. False when the filter cannot be had.
    bool SetUp(NotificationStore* store, MmsJobRunner* runner, MmsSettingsRecord* settings, NetworkStatus* network);

    // A pushed m-notification-ind, which the handler takes: unless it is
    // dropped it is stored with the status (once: a repeat of a stored one
    // is not stored again); a newly stored one makes the receive service
    // run once the handler is ready.
    void OnPushedNotification(MmsMessage* notification, std::uint8_t status);
    // Ready from now on; stored notifications make the receive service run.
    void OnFirstNetworkState() override;
    // False while not ready.
    bool HasPendingEntries();
    // The oldest stored notification (the caller deletes it after
    // finishing it); none while not ready.
    IMmsNotification* TakeNextEntry();

    void SetObserver(MmsReceivedObserver* observer) { observer_ = observer; }
    MmsReceivedObserver* Observer() const { return observer_; }
    MmsNotificationFilter* Filter() const { return filter_; }
    NotificationStore* Store() const { return store_; }
    bool Ready() const { return ready_ != 0; }

private:
    MmsNotificationFilter* filter_ = nullptr;
    std::uint8_t ready_ = 0;
    NotificationStore* store_ = nullptr;
    MmsJobRunner* runner_ = nullptr;
    MmsReceivedObserver* observer_ = nullptr;
};
