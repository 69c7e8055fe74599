// The delivery server's port on the channel of resource 0x66: it unpacks
// request 7, a piece of a message delivered to the phone, hands the piece
// to its handler (the delivery engine) and sends the answers, each for the
// oldest request still pending.
//
// Request 7 (multi-byte values high byte first):
//   0   2  P: the length of this piece's data
//   2   4  Q: the total length of the message
//   6   2  R: the number of pieces
//   8   2  S: the number of this piece
//   10 12  not read
//   22     the piece's data, P bytes
// A request too short for its header or for the P bytes it announces is
// refused with the error response 0xF001 and reaches no handler.
//
// Answers (message id: data):
//   0x84  answer A: the 32-bit value, low byte first
//   0x82  answer B: the same
//   2     answer data: 0, 0, value (4 bytes, high byte first), then
//         length (4 bytes) and the data, or 4 zero bytes without data
//   4     answer value: 0, 0, value (4 bytes)
//   4     answer block: 0, 0, then length (4 bytes) and the data, or 4
//         zero bytes without data
//   8     answer C: 0, 0, value (4 bytes); also the import result of a
//         piece (the port is the importer's requester)
#pragma once

#include <cstdint>

#include "engine_interfaces.h"
#include "message_import.h"
#include "request_server.h"

inline constexpr std::uint8_t DELIVERY_PIECE_REQUEST = 7;
inline constexpr std::uint8_t DELIVERY_PIECE_RESPONSE = 8;
inline constexpr std::uint32_t DELIVERY_ANSWER_A = 0x84;
inline constexpr std::uint32_t DELIVERY_ANSWER_B = 0x82;
inline constexpr std::uint32_t DELIVERY_ANSWER_DATA = 2;
inline constexpr std::uint32_t DELIVERY_ANSWER_VALUE = 4;
inline constexpr std::uint32_t DELIVERY_ANSWER_C = 8;
// Where a piece's data begin in request 7.
inline constexpr std::uint32_t DELIVERY_PIECE_HEADER = 22;

class DeliveryPort : public DeliveryPortBase, public RequestServer, public ImportRequester {
public:
    // On the channel, which it takes over; no handler.
    explicit DeliveryPort(MessageSink* channel);

    virtual void set_handler(DeliveryEngineBase* handler) { handler_ = handler; }
    DeliveryEngineBase* handler() const { return handler_; }

    void answer_a(std::uint32_t value) override;
    void answer_b(std::uint32_t value) override;
    void answer_data(std::uint32_t value, std::uint32_t length, std::uint8_t* data) override;
    void answer_value(std::uint32_t value) override;
    void answer_block(std::uint32_t length, std::uint8_t* data) override;
    void answer_c(std::uint32_t value) override;

    // An import result: answer C with the code.
    void import_result(std::uint8_t code) override { answer_c(code); }

protected:
    // 7 a request, 8 a response, nothing else.
    int classify(std::uint32_t message_id, std::uint32_t transaction_id, const PayloadBuffer* payload) override;
    // 1 and 1.
    void status_info(std::uint8_t& a, std::uint8_t& b) override;
    void handle_request(std::uint8_t message_id, const std::uint8_t* data, std::uint32_t length) override;

private:
    // 0, 0, the value high byte first, then with data its length and the
    // data (which it frees), else 4 zero bytes: the answer of the id.
    void answer_words(std::uint32_t id, const std::uint32_t* value, std::uint32_t length, std::uint8_t* data);
    // The answer of the id with the value's four bytes, low byte first.
    void answer_raw(std::uint32_t id, std::uint32_t value);

    DeliveryEngineBase* handler_ = nullptr;
};

// Holds the delivery engine's port.
class DeliveryPortOwner : public EngineObject {
public:
    explicit DeliveryPortOwner(DeliveryPort* port) : port_(port) {}
    ~DeliveryPortOwner() override { delete port_; }
    DeliveryPort* port() const { return port_; }

private:
    DeliveryPort* port_;
};
