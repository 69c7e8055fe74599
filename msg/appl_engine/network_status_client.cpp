#include "network_status_client.h"

#include <cstring>

#include "engine_heap.h"
#include "engine_trace.h"

namespace {

// Calls fn(block, block_length) for each of `count` sub-blocks from
// `start`; a sub-block shorter than its own header or reaching past the
// data ends the walk (logged).
template <typename Fn>
void for_each_block(const std::uint8_t* data, std::uint32_t length, std::uint32_t count, std::uint32_t start,
                    const char* what, Fn fn) {
    std::uint32_t at = start;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (at + 2 > length) {
            engine_debug_printf("NETWORK STATUS : %s: sub-block %u of %u missing, rest dropped\n", what, unsigned(i),
                                unsigned(count));
            return;
        }
        const std::uint32_t block_length = data[at + 1];
        if (block_length < 2 || at + block_length > length) {
            engine_debug_printf("NETWORK STATUS : %s: sub-block %u of length %u does not fit, rest dropped\n", what,
                                unsigned(i), unsigned(block_length));
            return;
        }
        fn(data + at, block_length);
        at += block_length;
    }
}

// A BCD digit; the filler 0xF adds nothing.
std::uint32_t digit(std::uint32_t nibble) { return nibble == 0xF ? 0 : nibble; }

}  // namespace

NetworkStatusClient::NetworkStatusClient(MessageSink* channel) : RequestClient(channel) {
    send_status_request(static_cast<NetworkStatus*>(this));
}

int NetworkStatusClient::classify(std::uint32_t message_id, std::uint32_t, const PayloadBuffer*) {
    switch (message_id) {
        case kStatusRequest:
        case kSignalRequest:
        case kOperatorRequest:
            return kRequest;
        case kStatusResponse:
        case kSignalResponse:
        case kOperatorResponse:
            return kResponse;
        case kStatusIndication:
        case kSignalIndication:
            return kIndication;
        default:
            return 255;
    }
}

int NetworkStatusClient::receive(EngineMessage* message) {
    const std::uint32_t id = message ? message->message_id() : 0;
    if (!message || (id != kStatusIndication && id != kSignalIndication) || subscriber_count(id) != 0)
        return RequestClient::receive(message);
    deliver_indication(nullptr, 0, static_cast<std::uint8_t>(id), message->payload_data(), message->payload_length());
    delete message;
    return 0;
}

void NetworkStatusClient::send_status_request(void* requester) { send_request(requester, kStatusRequest); }

void NetworkStatusClient::send_signal_request(void* requester, bool service_one) {
    auto* data = static_cast<std::uint8_t*>(engine_alloc(8));
    if (!data) {
        engine_debug_printf("NETWORK STATUS : no memory for a signal request\n");
        return;
    }
    std::memset(data, 0, 8);
    data[0] = service_one ? 1 : 0;
    data[1] = 2;
    send_request(requester, kSignalRequest, data, 8, true);
}

void NetworkStatusClient::send_operator_request(void* requester) {
    auto* data = static_cast<std::uint8_t*>(engine_alloc(8));
    if (!data) {
        engine_debug_printf("NETWORK STATUS : no memory for an operator request\n");
        return;
    }
    std::memset(data, 0, 8);
    data[0] = 7;
    send_request(requester, kOperatorRequest, data, 8, true);
}

void NetworkStatusClient::add_status_observer(NetworkStatusObserver* observer) {
    if (!observer) return;
    subscribe(kStatusIndication, observer);
    if (status_valid_)
        observer->status_changed(registration_, service_);
    else
        send_status_request(static_cast<NetworkStatus*>(this));
}

void NetworkStatusClient::remove_status_observer(NetworkStatusObserver* observer) {
    unsubscribe(kStatusIndication, observer);
}

void NetworkStatusClient::query_status(NetworkStatusObserver* requester) { send_status_request(requester); }

void NetworkStatusClient::add_signal_observer(NetworkStatusObserver* observer) {
    if (!observer) return;
    subscribe(kSignalIndication, observer);
    if (signal_valid_)
        observer->signal_changed(signal_a_, signal_b_);
    else
        send_signal_request(static_cast<NetworkStatus*>(this), service_ == 1);
}

void NetworkStatusClient::remove_signal_observer(NetworkStatusObserver* observer) {
    unsubscribe(kSignalIndication, observer);
}

void NetworkStatusClient::query_signal(NetworkStatusObserver* requester) {
    send_signal_request(requester, service_ == 1);
}

void NetworkStatusClient::query_operator(NetworkStatusObserver* requester) { send_operator_request(requester); }

void NetworkStatusClient::parse_status(const std::uint8_t* data, std::uint32_t length) {
    if (length < 2) {
        engine_debug_printf("NETWORK STATUS : status of %u bytes without its sub-block count\n", unsigned(length));
        return;
    }
    for_each_block(data, length, data[1], 2, "status", [this](const std::uint8_t* block, std::uint32_t size) {
        switch (block[0]) {
            case kRegistrationBlock:
                if (size < 3) {
                    engine_debug_printf("NETWORK STATUS : registration sub-block without its state, skipped\n");
                    return;
                }
                switch (block[2]) {
                    case 0:
                        registration_ = 1;
                        break;
                    case 1:
                    case 2:
                        registration_ = 2;
                        break;
                    case 7:
                        registration_ = 3;
                        break;
                    default:
                        registration_ = 4;
                        service_ = 4;
                        break;
                }
                status_valid_ = 1;
                break;
            case kCellBlock:
                service_ = 2;
                if (size > 16 && block[16] == 1) service_ = 3;
                break;
            case kPacketBlock:
                service_ = 1;
                break;
            default:
                break;
        }
    });
}

void NetworkStatusClient::parse_signal(const std::uint8_t* data, std::uint32_t length) {
    if (length < 2) {
        engine_debug_printf("NETWORK STATUS : signal response of %u bytes without its sub-block count\n",
                            unsigned(length));
        return;
    }
    for_each_block(data, length, data[1], 2, "signal", [this](const std::uint8_t* block, std::uint32_t size) {
        if (block[0] != kSignalBlock) return;
        if (size < 4) {
            engine_debug_printf("NETWORK STATUS : signal sub-block of %u bytes, skipped\n", unsigned(size));
            return;
        }
        signal_a_ = block[2];
        signal_b_ = block[3];
        signal_valid_ = 1;
    });
}

void NetworkStatusClient::parse_operator(const std::uint8_t* data, std::uint32_t length, std::uint32_t& country,
                                         std::uint32_t& network) {
    country = 0;
    network = 0;
    if (length < 1 || data[0] != 0) return;
    if (length < 6) {
        engine_debug_printf("NETWORK STATUS : operator response of %u bytes without its sub-block count\n",
                            unsigned(length));
        return;
    }
    for_each_block(data, length, data[5], 6, "operator", [&](const std::uint8_t* block, std::uint32_t size) {
        if (block[0] != kPlmnBlock) return;
        if (size < 5) {
            engine_debug_printf("NETWORK STATUS : network sub-block of %u bytes, skipped\n", unsigned(size));
            return;
        }
        const std::uint8_t b2 = block[2], b3 = block[3], b4 = block[4];
        country = digit(b2 & 0xF) * 100 + digit(b2 >> 4) * 10 + digit(b3 & 0xF);
        network = digit(b4 & 0xF) * 10 + digit(b4 >> 4);
        // A three-digit network code: its third digit in the high nibble of
        // byte 3, counted as the hundreds.
        if ((b3 >> 4) != 0xF) network += static_cast<std::uint32_t>(b3 >> 4) * 100;
    });
}

void NetworkStatusClient::tell_status_observers() {
    // On a copy: an observer may leave while it is told.
    std::uint32_t count = 0;
    void** observers = subscribers_copy(kStatusIndication, count);
    for (std::uint32_t i = 0; i < count; ++i)
        static_cast<NetworkStatusObserver*>(observers[i])->status_changed(registration_, service_);
    engine_free(observers);
}

void NetworkStatusClient::tell_signal_observers() {
    std::uint32_t count = 0;
    void** observers = subscribers_copy(kSignalIndication, count);
    for (std::uint32_t i = 0; i < count; ++i)
        static_cast<NetworkStatusObserver*>(observers[i])->signal_changed(signal_a_, signal_b_);
    engine_free(observers);
}

void NetworkStatusClient::deliver_indication(void* const* subscribers, std::uint32_t count, std::uint8_t message_id,
                                             const std::uint8_t* data, std::uint32_t length) {
    if (message_id == kStatusIndication) {
        if (length < 2) {
            engine_debug_printf("NETWORK STATUS : indication 2 of %u bytes, dropped\n", unsigned(length));
            return;
        }
        parse_status(data, length);
        for (std::uint32_t i = 0; i < count; ++i)
            static_cast<NetworkStatusObserver*>(subscribers[i])->status_changed(registration_, service_);
        return;
    }
    if (message_id == kSignalIndication) {
        if (length < 2) {
            engine_debug_printf("NETWORK STATUS : indication 30 of %u bytes, dropped\n", unsigned(length));
            return;
        }
        signal_a_ = data[0];
        signal_b_ = data[1];
        signal_valid_ = 1;
        for (std::uint32_t i = 0; i < count; ++i)
            static_cast<NetworkStatusObserver*>(subscribers[i])->signal_changed(signal_a_, signal_b_);
    }
}

void NetworkStatusClient::deliver_response(void* requester, std::uint8_t message_id, const std::uint8_t* data,
                                           std::uint32_t length, std::uint32_t) {
    const bool own = requester == static_cast<void*>(static_cast<NetworkStatus*>(this));
    auto* asking = own ? nullptr : static_cast<NetworkStatusObserver*>(requester);
    switch (message_id) {
        case kStatusResponse:
            if (length >= 1 && data[0] == 0)
                parse_status(data, length);
            else
                engine_debug_printf("NETWORK STATUS : status response failed or empty (%u bytes)\n", unsigned(length));
            if (own)
                tell_status_observers();
            else if (asking)
                asking->status_answer(registration_, service_);
            break;
        case kSignalResponse:
            if (length >= 1 && data[0] == 0)
                parse_signal(data, length);
            else
                engine_debug_printf("NETWORK STATUS : signal response failed or empty (%u bytes)\n", unsigned(length));
            if (own)
                tell_signal_observers();
            else if (asking)
                asking->signal_answer(signal_a_, signal_b_);
            break;
        case kOperatorResponse: {
            std::uint32_t country = 0, network = 0;
            parse_operator(data, length, country, network);
            if (asking) asking->operator_answer(country, network);
            break;
        }
        default:
            break;
    }
}
