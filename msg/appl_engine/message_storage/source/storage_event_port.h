// The storage engine's event side, on the event key 0xFF0E of the storage
// router. StorageEventPort is the observer of the view bundle's
// components: each callback becomes an observer call object that calls the
// same operation on the receiving side, sent (in flight, see
// engine_in_flight.h) as the indication that names the observer:
//
//   request observer  event1..4        indication 7
//   listing observer  event1           indication 8
//   observer 6        event1, event2   indication 6
//   observer 3        event1..3        indication 3
//   observer 4        event1, event2   indication 4
//   observer 5        event1           indication 5
//
// It also serves request 1: the call object it carries runs here on the
// view bundle, with the port as the source of the request and listing
// observers and with the storage side's message storage; then response 2
// (no data) answers it and the call is deleted.
#pragma once

#include <cstdint>

#include "observer_calls.h"
#include "request_server.h"
#include "storage_observers.h"

class StorageEventPort final : public RequestServer, public StorageEventSource {
public:
    static constexpr std::uint32_t kEventsRequest = 1;
    static constexpr std::uint32_t kEventsResponse = 2;

    // On the event key's port, which it takes over; no source or storage.
    explicit StorageEventPort(MessageSink* port);

    // Keeps both and subscribes to the source: observer 3, 4, 5, then 6.
    void attach(StorageEvents* source, StorageTransactionSource* storage) override;
    StorageEvents* source() const { return source_; }
    StorageTransactionSource* storage() const { return storage_; }

    // Each sends its call; 1 when it went out, 0 when it could not be made.
    int event1(ReferenceBinding* reference, OocWord b) override;  // request observer
    int event2() override;                                         // request observer
    int event3(OocWord a, OocWord b) override;                     // request observer
    int event4(OocWord a) override;                                // request observer
    int event1(OocWord a) override;                                // listing observer

    // The observers of indications 3 to 6: parts of the port (their
    // operations share names with each other's and the request observer's).
    StorageObserver3* observer3() { return &observer3_; }
    StorageObserver4* observer4() { return &observer4_; }
    StorageObserver5* observer5() { return &observer5_; }
    StorageObserver6* observer6() { return &observer6_; }

protected:
    // 1 with exactly one non-null address: a request. Anything else (a 1
    // of another length, responses, the indications, which only go out
    // from here) is logged and refused with the error response; the
    // object a refused object message carried is deleted.
    int classify(std::uint32_t message_id, std::uint32_t transaction_id, const PayloadBuffer* payload) override;
    void handle_request(std::uint8_t message_id, const std::uint8_t* data, std::uint32_t length) override;

private:
    // The call sent as its group's indication; deleted when it cannot be.
    int send_call(ObserverCall* call);

    class Observer3 final : public StorageObserver3 {
    public:
        explicit Observer3(StorageEventPort& port) : port_(port) {}
        int event1() override;
        int event2(ReferenceBinding* reference) override;
        int event3(OocWord a, OocWord b) override;

    private:
        StorageEventPort& port_;
    };
    class Observer4 final : public StorageObserver4 {
    public:
        explicit Observer4(StorageEventPort& port) : port_(port) {}
        int event1() override;
        int event2() override;

    private:
        StorageEventPort& port_;
    };
    class Observer5 final : public StorageObserver5 {
    public:
        explicit Observer5(StorageEventPort& port) : port_(port) {}
        int event1() override;

    private:
        StorageEventPort& port_;
    };
    class Observer6 final : public StorageObserver6 {
    public:
        explicit Observer6(StorageEventPort& port) : port_(port) {}
        int event1() override;
        int event2() override;

    private:
        StorageEventPort& port_;
    };

    Observer6 observer6_{*this};
    Observer3 observer3_{*this};
    Observer4 observer4_{*this};
    Observer5 observer5_{*this};
    StorageEvents* source_ = nullptr;
    StorageTransactionSource* storage_ = nullptr;
};
