// NetworkStatusClient: the storage engine's client of the network server
// (resource 0x0A). It keeps the last registration, service and signal
// values it heard, answers the engine objects' queries (status, signal,
// the serving network's country and network codes) and passes the
// server's indications 2 (registration) and 30 (signal) on to the objects
// that subscribed to them. Messages from the server are read only inside
// their lengths; a short or malformed one is logged and its bad part
// dropped.
#pragma once

#include <cstdint>

#include "request_client.h"

// What the client calls on its observers and requesters (engine objects of
// the same task); every operation does nothing unless overridden.
class NetworkStatusObserver {
public:
    virtual ~NetworkStatusObserver() = default;
    virtual void status_changed(std::uint32_t /*registration*/, std::uint32_t /*service*/) {}
    virtual void status_answer(std::uint32_t /*registration*/, std::uint32_t /*service*/) {}
    virtual void signal_changed(std::uint8_t /*a*/, std::uint8_t /*b*/) {}
    virtual void signal_answer(std::uint8_t /*a*/, std::uint8_t /*b*/) {}
    virtual void operator_answer(std::uint32_t /*country*/, std::uint32_t /*network*/) {}
};

// The client's main interface.
class NetworkStatus {
public:
    virtual ~NetworkStatus() = default;
    virtual void add_status_observer(NetworkStatusObserver* observer) = 0;
    virtual void remove_status_observer(NetworkStatusObserver* observer) = 0;
    virtual void query_status(NetworkStatusObserver* requester) = 0;
    virtual void add_signal_observer(NetworkStatusObserver* observer) = 0;
    virtual void remove_signal_observer(NetworkStatusObserver* observer) = 0;
    virtual void query_signal(NetworkStatusObserver* requester) = 0;
    virtual void query_operator(NetworkStatusObserver* requester) = 0;
};

class NetworkStatusClient final : public NetworkStatus, public RequestClient {
public:
    // Messages of resource 0x0A the client uses.
    static constexpr std::uint8_t kStatusRequest = 0;
    static constexpr std::uint8_t kStatusResponse = 1;
    static constexpr std::uint8_t kStatusIndication = 2;
    static constexpr std::uint8_t kSignalRequest = 11;
    static constexpr std::uint8_t kSignalResponse = 12;
    static constexpr std::uint8_t kSignalIndication = 30;
    static constexpr std::uint8_t kOperatorRequest = 40;
    static constexpr std::uint8_t kOperatorResponse = 41;

    // Sub-blocks read.
    static constexpr std::uint8_t kRegistrationBlock = 0;
    static constexpr std::uint8_t kSignalBlock = 4;
    static constexpr std::uint8_t kCellBlock = 9;
    static constexpr std::uint8_t kPlmnBlock = 12;
    static constexpr std::uint8_t kPacketBlock = 24;

    // On the channel of resource 0x0A, which it takes over; asks for the
    // registration status at once on its own behalf.
    explicit NetworkStatusClient(MessageSink* channel);

    void add_status_observer(NetworkStatusObserver* observer) override;
    void remove_status_observer(NetworkStatusObserver* observer) override;
    void query_status(NetworkStatusObserver* requester) override;
    void add_signal_observer(NetworkStatusObserver* observer) override;
    void remove_signal_observer(NetworkStatusObserver* observer) override;
    void query_signal(NetworkStatusObserver* requester) override;
    void query_operator(NetworkStatusObserver* requester) override;

    std::uint32_t registration() const { return registration_; }
    std::uint32_t service() const { return service_; }
    bool status_valid() const { return status_valid_ != 0; }
    std::uint8_t signal_a() const { return signal_a_; }
    std::uint8_t signal_b() const { return signal_b_; }
    bool signal_valid() const { return signal_valid_ != 0; }

    // The country and network codes of a response 41's data: (0, 0) when it
    // failed or holds no network sub-block.
    static void parse_operator(const std::uint8_t* data, std::uint32_t length, std::uint32_t& country,
                               std::uint32_t& network);

    // Indications 2 and 30 keep the values current also while nobody
    // subscribes to them; the rest as any request client.
    int receive(EngineMessage* message) override;

protected:
    int classify(std::uint32_t message_id, std::uint32_t transaction_id, const PayloadBuffer* payload) override;
    void deliver_indication(void* const* subscribers, std::uint32_t count, std::uint8_t message_id,
                            const std::uint8_t* data, std::uint32_t length) override;
    void deliver_response(void* requester, std::uint8_t message_id, const std::uint8_t* data, std::uint32_t length,
                          std::uint32_t transaction_id) override;

private:
    // The status (responses 1, indications 2) and signal (responses 12) data.
    void parse_status(const std::uint8_t* data, std::uint32_t length);
    void parse_signal(const std::uint8_t* data, std::uint32_t length);
    void send_status_request(void* requester);
    void send_signal_request(void* requester, bool service_one);
    void send_operator_request(void* requester);
    void tell_status_observers();
    void tell_signal_observers();

    std::uint32_t registration_ = 4;
    std::uint32_t service_ = 4;
    std::uint8_t status_valid_ = 0;
    std::uint8_t signal_a_ = 0;
    std::uint8_t signal_b_ = 0;
    std::uint8_t signal_valid_ = 0;
};
