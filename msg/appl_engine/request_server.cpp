#include "request_server.h"

#include <cstring>

#include "engine_trace.h"

namespace {

void* as_item(std::uint32_t transaction_id) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(transaction_id));
}
std::uint32_t as_transaction(const void* item) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(item));
}

}  // namespace

std::uint8_t* request_error_payload_new(std::uint32_t refused_id) {
    auto* bytes = static_cast<std::uint8_t*>(engine_alloc(kErrorPayloadLength));
    if (!bytes) return nullptr;
    engine_error_bytes(refused_id, bytes);
    return bytes;
}

bool request_message_send(MessageSink* sink, std::uint32_t length, std::uint8_t* data, bool owns_data,
                          std::uint32_t message_id, std::uint32_t transaction_id) {
    if (!sink) {
        engine_debug_printf("ENGINE REQUEST : message 0x%X without a link, not sent\n",
                            static_cast<unsigned>(message_id));
        if (owns_data) engine_free(data);
        return false;
    }
    auto* message = new EngineMessage(length, data, owns_data, message_id, transaction_id);
    if (!message) {
        engine_debug_printf("ENGINE REQUEST : no memory for message 0x%X, not sent\n",
                            static_cast<unsigned>(message_id));
        if (owns_data) engine_free(data);
        return false;
    }
    sink->send(message);
    return true;
}

RequestServer::RequestServer(MessageSink* sink) : sink_(sink), borrowed_(false) {
    if (sink_) sink_->attach(this);
}

RequestServer::RequestServer(RequestServer& other) : sink_(other.sink_), borrowed_(true) {
    if (!other.pending_.is_empty()) pending_.push_back(as_item(other.take_newest()));
}

RequestServer::~RequestServer() {
    if (!borrowed_) delete sink_;
}

bool RequestServer::is_pending(std::uint32_t transaction_id) {
    for (pending_.reset_cursor(); !pending_.at_end(); pending_.advance()) {
        if (as_transaction(pending_.current()) == transaction_id) return true;
    }
    return false;
}

int RequestServer::receive(EngineMessage* message) {
    if (!message) return 0;
    const std::uint32_t id = message->message_id();
    const int kind = classify(id, message->transaction_id(), message->payload());
    const std::uint32_t before = pending_.count();
    if (pending_.push_back(as_item(message->transaction_id())) == before) {
        engine_debug_printf("ENGINE REQUEST : no memory to keep transaction %u pending\n",
                            static_cast<unsigned>(message->transaction_id()));
    }
    if (kind == kRequest) {
        // The handler may answer and delete this server: nothing of it is
        // touched afterwards.
        handle_request(static_cast<std::uint8_t>(id), message->payload_data(), message->payload_length());
    } else if (id == kServerInfoQuery) {
        answer_server_info();
    } else if (id == kStatusQuery) {
        answer_status();
    } else {
        refuse(id);
    }
    delete message;
    return 0;
}

void RequestServer::answer(std::uint32_t message_id, std::uint8_t* data, std::uint32_t length, bool owns_data) {
    const std::uint32_t transaction_id = as_transaction(pending_.pop_front());
    request_message_send(sink_, length, data, owns_data, message_id, transaction_id);
    if (borrowed_) delete this;
}

void RequestServer::answer(std::uint32_t message_id) { answer(message_id, nullptr, 0, false); }

std::uint32_t RequestServer::take_newest() {
    if (pending_.is_empty()) return 0;
    pending_.seek(pending_.count() - 1);
    const std::uint32_t transaction_id = as_transaction(pending_.current());
    pending_.remove_current(false);
    return transaction_id;
}

void RequestServer::reply(std::uint32_t message_id, std::uint8_t* data, std::uint32_t length, bool owns_data) {
    request_message_send(sink_, length, data, owns_data, message_id, take_newest());
    if (borrowed_) delete this;
}

void RequestServer::send_indication(std::uint32_t message_id, std::uint8_t* data, std::uint32_t length,
                                    bool owns_data) {
    request_message_send(sink_, length, data, owns_data, message_id, 0);
}

void RequestServer::status_info(std::uint8_t& a, std::uint8_t& b) {
    a = 0;
    b = 0;
}

void RequestServer::server_info(std::uint8_t& info0, std::uint8_t& info1, std::uint8_t& info2, std::uint8_t& info3,
                                std::uint8_t& flag0, std::uint8_t& flag1, std::uint32_t& count,
                                const std::uint8_t*& data) {
    info0 = info1 = info2 = info3 = 0;
    flag0 = flag1 = 1;
    count = 0;
    data = nullptr;
}

void RequestServer::refuse(std::uint32_t message_id) {
    if (message_id == kErrorResponse || message_id == kCommonResponse) {
        take_newest();
        return;
    }
    std::uint8_t* payload = request_error_payload_new(message_id);
    if (!payload) {
        engine_debug_printf("ENGINE REQUEST : no memory for the refusal of 0x%X\n",
                            static_cast<unsigned>(message_id));
    }
    reply(kErrorResponse, payload, payload ? kErrorPayloadLength : 0, true);
}

void RequestServer::answer_server_info() {
    std::uint8_t info[4] = {};
    std::uint8_t flags[2] = {};
    std::uint32_t count = 0;
    const std::uint8_t* data = nullptr;
    server_info(info[0], info[1], info[2], info[3], flags[0], flags[1], count, data);
    if (count > kServerInfoDataMax) count = kServerInfoDataMax;
    auto* payload = static_cast<std::uint8_t*>(engine_alloc(7 + count));
    if (!payload) {
        engine_debug_printf("ENGINE REQUEST : no memory for the server information\n");
        reply(kServerInfoResponse, nullptr, 0, false);
        return;
    }
    std::memcpy(payload, info, 4);
    payload[4] = flags[0];
    payload[5] = flags[1];
    payload[6] = static_cast<std::uint8_t>(count);
    if (data) {
        std::memcpy(payload + 7, data, count);
    } else {
        std::memset(payload + 7, 0, count);
    }
    reply(kServerInfoResponse, payload, 7 + count, true);
}

void RequestServer::answer_status() {
    std::uint8_t a = 0, b = 0;
    status_info(a, b);
    auto* payload = static_cast<std::uint8_t*>(engine_alloc(5));
    if (!payload) {
        engine_debug_printf("ENGINE REQUEST : no memory for the status\n");
        reply(kStatusResponse, nullptr, 0, false);
        return;
    }
    payload[0] = a;
    payload[1] = b;
    payload[2] = payload[3] = payload[4] = 0;
    reply(kStatusResponse, payload, 5, true);
}
