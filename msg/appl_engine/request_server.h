// RequestServer: the serving side of the engine's request/response protocol
// over a message sink. Every received message takes its place in the list
// of pending transactions; answers go out for the oldest pending one, so
// they pair with the requests in the order these arrived. The server
// answers the common queries 0xF002 (server information, 0xF003) and 0xF012
// (status, 0xF013) itself and refuses whatever its derived class does not
// classify as a request with the error response 0xF001. These answers of
// its own are given at once, each for the transaction of its own message:
// requests still waiting for their answers keep their transactions.
//
// A server can lend its newest pending request to a short-lived request
// object (a second server made with the borrowing constructor) that answers
// it through the first server's sink and then deletes itself.
#pragma once

#include <cstdint>

#include "engine_message.h"
#include "pointer_list.h"

class RequestServer : public MessageReceiverBase {
public:
    // Message kinds of classify (the links' kinds).
    static constexpr int kRequest = kKindRequest;
    static constexpr int kResponse = kKindResponse;
    static constexpr int kIndication = kKindIndication;

    static constexpr std::uint32_t kServerInfoQuery = 0xF002;
    static constexpr std::uint32_t kServerInfoResponse = 0xF003;
    static constexpr std::uint32_t kStatusQuery = 0xF012;
    static constexpr std::uint32_t kStatusResponse = 0xF013;
    // The server information response carries at most this many data bytes.
    static constexpr std::uint32_t kServerInfoDataMax = 128;

    // Takes the sink over and attaches itself to it (a null sink gives a
    // server that drops what it would send).
    explicit RequestServer(MessageSink* sink);
    // A request object for the other server's newest pending request: it
    // answers through the other's sink (which stays the other's, so the
    // other server outlives it) and deletes itself once it has answered.
    explicit RequestServer(RequestServer& other);
    // Deletes the sink unless borrowed.
    ~RequestServer() override;

    // Classifies the message, enters its transaction id as pending, and
    // hands a request to handle_request, answers the common queries or
    // refuses the message. Deletes the message; returns 0.
    int receive(EngineMessage* message) override;

    // Answers the oldest pending transaction (transaction id 0 when none is
    // pending). owns_data: the message frees the data (an engine heap
    // block). A request object deletes itself afterwards.
    void answer(std::uint32_t message_id, std::uint8_t* data, std::uint32_t length, bool owns_data);
    void answer(std::uint32_t message_id);
    // Sends an indication (transaction id 0).
    void send_indication(std::uint32_t message_id, std::uint8_t* data, std::uint32_t length, bool owns_data);

    bool borrowed() const { return borrowed_; }
    MessageSink* sink() const { return sink_; }
    // The pending transaction ids, oldest first.
    std::uint32_t pending_count() const { return pending_.count(); }
    bool is_pending(std::uint32_t transaction_id);

protected:
    // The kind of a message (kRequest, kResponse, kIndication, or any other
    // value for none); payload is the message's buffer, or null.
    virtual int classify(std::uint32_t message_id, std::uint32_t transaction_id, const PayloadBuffer* payload) = 0;
    // The two values of the status response; the base class gives 0 and 0.
    virtual void status_info(std::uint8_t& a, std::uint8_t& b);
    // The values of the server information response: four information
    // bytes, two flags, the count of data bytes and the data (which stays
    // the server's; with null data the bytes are zeros). The base class
    // gives 0, 0, 0, 0, 1, 1 and no data.
    virtual void server_info(std::uint8_t& info0, std::uint8_t& info1, std::uint8_t& info2, std::uint8_t& info3,
                             std::uint8_t& flag0, std::uint8_t& flag1, std::uint32_t& count,
                             const std::uint8_t*& data);
    // A message classified as a request, with its one-byte id (the low
    // byte of a two-byte id); its data
    // lives for the call only. The server answers now or later; it may
    // delete itself here.
    virtual void handle_request(std::uint8_t message_id, const std::uint8_t* data, std::uint32_t length) = 0;

    // An answer of the server's own to the message just received: for the
    // newest pending transaction (a request object deletes itself
    // afterwards).
    void reply(std::uint32_t message_id, std::uint8_t* data, std::uint32_t length, bool owns_data);

private:
    // The newest pending transaction id, taken out; 0 when none is pending.
    std::uint32_t take_newest();
    // The 0xF001 answer refusing the message id; a refused 0xF001 or 0xF014
    // (responses themselves) only leaves the pending list.
    void refuse(std::uint32_t message_id);
    void answer_server_info();
    void answer_status();

    MessageSink* sink_;
    bool borrowed_;
    // Transaction ids stored as the items themselves.
    PointerList pending_;
};

// The 5-byte payload of the error response 0xF001 for a refused message id:
// {id, 0, 0, 0, 0} for a one-byte id, {high byte, 1, low byte, 0, 0} for a
// two-byte one. A new engine heap block, or null when none can be had.
std::uint8_t* request_error_payload_new(std::uint32_t refused_id);

// Sends EngineMessage(length, data, owns_data, message_id, transaction_id)
// through the sink. Without a sink, or when no message can be had, nothing
// is sent (logged) and owned data is freed; false then.
bool request_message_send(MessageSink* sink, std::uint32_t length, std::uint8_t* data, bool owns_data,
                          std::uint32_t message_id, std::uint32_t transaction_id);
