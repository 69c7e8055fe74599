// The storage events as the tasks other than the storage engine's reach
// them: a client session on the event link. Every StorageEvents operation
// goes to the storage engine as request 1 carrying the address of an
// observer call (in flight), which the storage side runs on its view
// bundle; the storage engine's indications 3 to 8 carry observer calls,
// which the client runs on its subscribers and deletes.
#pragma once

#include <cstdint>

#include "request_client.h"
#include "storage_observers.h"

class ObserverCall;

class StorageEventClient final : public RequestClient, public StorageEvents {
public:
    static constexpr std::uint32_t kEventRequest = 1;
    static constexpr std::uint32_t kEventResponse = 2;
    static constexpr std::uint32_t kListingIndication = 8;
    static constexpr std::uint32_t kRequestIndication = 7;

    // On the event link, which it takes over. storage: the task's message
    // storage, whose transaction manager the references that arrive are
    // bound to.
    StorageEventClient(MessageSink* event_link, StorageTransactionSource* storage);

    void subscribe_3(StorageObserver3* observer) override;
    void subscribe_6(StorageObserver6* observer) override;
    void subscribe_4(StorageObserver4* observer) override;
    void subscribe_5(StorageObserver5* observer) override;
    void request_a() override;
    // Nothing while a listing runs; else the observer hears the listing.
    void start_listing(StorageListingObserver* observer) override;
    // Only for the observer of the running listing.
    void continue_listing(StorageListingObserver* observer) override;
    void request_b() override;
    void request_c() override;
    // The observer hears the answer, indication 7, once.
    void request_d(StorageRequestObserver* observer, OocWord value) override;
    void request_e(StorageRequestObserver* observer, ReferenceBinding* reference) override;

    // An indication that no one subscribes to has its call deleted; the
    // rest as any client session.
    int receive(EngineMessage* message) override;

    StorageListingObserver* listing_observer() const { return listing_observer_; }
    std::uint32_t listing_counter() const { return listing_counter_; }

protected:
    int classify(std::uint32_t message_id, std::uint32_t transaction_id, const PayloadBuffer* payload) override;
    void deliver_indication(void* const* subscribers, std::uint32_t count, std::uint8_t message_id,
                            const std::uint8_t* data, std::uint32_t length) override;
    void deliver_response(void*, std::uint8_t, const std::uint8_t*, std::uint32_t, std::uint32_t) override {}

private:
    // Sends the call as request 1; deleted when it cannot go.
    void send_call(ObserverCall* call);
    void run_call(EngineObject* object, void* subscriber, std::uint32_t message_id);

    StorageTransactionSource* storage_;
    StorageListingObserver* listing_observer_ = nullptr;
    std::uint32_t listing_counter_ = 0;
};
