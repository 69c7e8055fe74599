/*
 * Turns the bytes of a piece request into a deliver call on the handler, and the handler's results
 * into answer messages. handle_request checks all lengths before anything is read past the header,
 * so the handler can rely on P bytes being present. The answers are built in engine heap blocks by
 * answer_raw, answer_words or the two six-byte forms. When a block cannot be had, the answer still
 * goes out without data, so that the request does not stay pending.
 */
#include "delivery_port.h"

#include <cstring>

#include "engine_heap.h"
#include "engine_trace.h"

namespace {

// Widened to 32 bits before shifting, so Be32 can shift the result by another 16 without overflow:
// 00 01 86 A0 gives 1 << 16 | 0x86A0, which is 100000.
std::uint32_t Be16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0]) << 8 | p[1]; }
std::uint32_t Be32(const std::uint8_t* p) { return Be16(p) << 16 | Be16(p + 2); }
void PutBe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

}  // namespace

DeliveryPort::DeliveryPort(MessageSink* channel) : RequestServer(channel) {}

int DeliveryPort::classify(std::uint32_t message_id, std::uint32_t, const PayloadBuffer*) {
    if (message_id == DELIVERY_PIECE_REQUEST) return kRequest;
    if (message_id == DELIVERY_PIECE_RESPONSE) return kResponse;
    return 255;
}

void DeliveryPort::status_info(std::uint8_t& a, std::uint8_t& b) {
    a = 1;
    b = 1;
}

void DeliveryPort::handle_request(std::uint8_t message_id, const std::uint8_t* data, std::uint32_t length) {
    const std::uint32_t piece = length >= DELIVERY_PIECE_HEADER && data ? Be16(data) : 0;
    // The header test must come before the subtraction, which would wrap for a shorter request.
    // With 37 bytes, 15 remain after the header: P 15 passes and P 16 is refused. Bytes beyond P
    // are ignored.
    if (!data || length < DELIVERY_PIECE_HEADER || piece > length - DELIVERY_PIECE_HEADER || !handler_) {
        engine_debug_printf("DELIVERY PORT : request %u of %u bytes refused (piece length %u)\n",
                            static_cast<unsigned>(message_id), static_cast<unsigned>(length),
                            static_cast<unsigned>(piece));
        std::uint8_t* payload = request_error_payload_new(message_id);
        // Goes to the request being handled, whereas answer would take the oldest one pending.
        // Without memory for the payload the refusal is sent with length 0.
        reply(kErrorResponse, payload, payload ? kErrorPayloadLength : 0, true);
        return;
    }
    // The data are not copied: the handler gets a pointer into the request's own block.
    handler_->deliver(this, data + DELIVERY_PIECE_HEADER, static_cast<std::uint16_t>(piece), Be32(data + 2),
                      static_cast<std::uint16_t>(Be16(data + 6)), static_cast<std::uint16_t>(Be16(data + 8)));
}

void DeliveryPort::answer_raw(std::uint32_t id, std::uint32_t value) {
    auto* bytes = static_cast<std::uint8_t*>(engine_alloc(4));
    if (!bytes) {
        engine_debug_printf("DELIVERY PORT : no memory for answer 0x%X\n", static_cast<unsigned>(id));
        answer(id);
        return;
    }
    // Low byte first, unlike the other answers: 0x11223344 is sent as 44 33 22 11.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    answer(id, bytes, 4, true);
}

// Takes data over on both paths, so callers must pass an engine heap block or null and not use it
// afterwards. A value with 3 data bytes takes 2 + 4 + 4 + 3 = 13 bytes; neither value nor data
// takes 6.
void DeliveryPort::answer_words(std::uint32_t id, const std::uint32_t* value, std::uint32_t length,
                                std::uint8_t* data) {
    const std::uint32_t size = 2 + (value ? 4 : 0) + 4 + (data ? length : 0);
    auto* bytes = static_cast<std::uint8_t*>(engine_alloc(size));
    if (!bytes) {
        engine_debug_printf("DELIVERY PORT : no memory for answer 0x%X\n", static_cast<unsigned>(id));
        engine_free(data);
        answer(id);
        return;
    }
    bytes[0] = bytes[1] = 0;
    std::uint8_t* at = bytes + 2;
    if (value) {
        PutBe32(at, *value);
        at += 4;
    }
    // Null data force the length to 0, whatever length the caller gave.
    PutBe32(at, data ? length : 0);
    if (data) std::memcpy(at + 4, data, length);
    engine_free(data);
    answer(id, bytes, size, true);
}

void DeliveryPort::answer_a(std::uint32_t value) { answer_raw(DELIVERY_ANSWER_A, value); }
void DeliveryPort::answer_b(std::uint32_t value) { answer_raw(DELIVERY_ANSWER_B, value); }

void DeliveryPort::answer_data(std::uint32_t value, std::uint32_t length, std::uint8_t* data) {
    answer_words(DELIVERY_ANSWER_DATA, &value, length, data);
}

void DeliveryPort::answer_block(std::uint32_t length, std::uint8_t* data) {
    // Shares its id with answer_value: an empty block has the same six zero bytes as the value 0.
    answer_words(DELIVERY_ANSWER_VALUE, nullptr, length, data);
}

void DeliveryPort::answer_value(std::uint32_t value) {
    auto* bytes = static_cast<std::uint8_t*>(engine_alloc(6));
    if (!bytes) {
        engine_debug_printf("DELIVERY PORT : no memory for answer 4\n");
        answer(DELIVERY_ANSWER_VALUE);
        return;
    }
    bytes[0] = bytes[1] = 0;
    PutBe32(bytes + 2, value);
    answer(DELIVERY_ANSWER_VALUE, bytes, 6, true);
}

void DeliveryPort::answer_c(std::uint32_t value) {
    auto* bytes = static_cast<std::uint8_t*>(engine_alloc(6));
    if (!bytes) {
        engine_debug_printf("DELIVERY PORT : no memory for answer 8\n");
        answer(DELIVERY_ANSWER_C);
        return;
    }
    bytes[0] = bytes[1] = 0;
    PutBe32(bytes + 2, value);
    answer(DELIVERY_ANSWER_C, bytes, 6, true);
}
