/*
 * Drives one settings read as a chain in which each answer sends the next request. start
 * registers, deliver_response turns the register answer into an active-set request and that
 * answer's index byte into a set read, and second_text cuts the wanted text out of the last
 * answer. The failure answers and the last success meet in finish, which unregisters before it
 * calls the owner. active_ is set from start to finish, so the destructor knows whether an
 * unregister is still due.
 */
#include "wap_conn_settings_client.h"

#include "engine_heap.h"
#include "engine_trace.h"

WapConnSettingsClient::WapConnSettingsClient(MessageSink* channel) : RequestClient(channel) {}

WapConnSettingsClient::~WapConnSettingsClient() {
    if (active_) {
        send_byte(kUnregisterRequest, 0);
        active_ = 0;
    }
}

void WapConnSettingsClient::acquire(WapConnSettingsOwner* owner) {
    if (!owner_) owner_ = owner;
}

void WapConnSettingsClient::release(WapConnSettingsOwner* owner) {
    if (owner && owner == owner_) owner_ = nullptr;
}

void WapConnSettingsClient::start() {
    active_ = 1;
    send_byte(kRegisterRequest, 1);
}

void WapConnSettingsClient::send_byte(std::uint8_t message_id, std::uint8_t value) {
    auto* data = static_cast<std::uint8_t*>(engine_alloc(1));
    if (!data) {
        engine_debug_printf("WAP SETTINGS : no memory for request %u\n", unsigned(message_id));
        return;
    }
    data[0] = value;
    send_request(owner_, message_id, data, 1, true);
}

int WapConnSettingsClient::classify(std::uint32_t message_id, std::uint32_t, const PayloadBuffer*) {
    switch (message_id) {
        case kRegisterRequest:
        case kUnregisterRequest:
        case kActiveSetRequest:
        case kSetReadRequest:
            return kRequest;
        case kRegisterOk:
        case kRegisterFail:
        case kUnregisterOk:
        case kUnregisterFail:
        case kActiveSetOk:
        case kActiveSetFail:
        case kSetReadOk:
        case kSetReadFail:
            return kResponse;
        default:
            return 255;
    }
}

void WapConnSettingsClient::deliver_indication(void* const*, std::uint32_t, std::uint8_t, const std::uint8_t*,
                                               std::uint32_t) {}

ucs2_char* WapConnSettingsClient::second_text(const std::uint8_t* data, std::uint32_t length, bool& ok) {
    ok = false;
    // Byte 0, L1 and L1 characters, a separator, L2 and L2 characters.
    if (!data || length < 2) return nullptr;
    // With L1 = 2 the first text fills bytes 2 to 5 and the separator is byte 6, so L2 is read at
    // byte 7. With L2 = 3 the text starts at byte 8 and the data must hold at least 14 bytes.
    const std::uint32_t count_at = 2 + 2 * std::uint32_t{data[1]} + 1;
    if (count_at >= length) return nullptr;
    const std::uint32_t count = data[count_at];
    const std::uint32_t text_at = count_at + 1;
    if (text_at + 2 * count > length) return nullptr;
    // Set before the exits for an empty text and for no memory, so both are reported as a set that
    // was read, with a null text.
    ok = true;
    if (count == 0) return nullptr;
    auto* text = static_cast<ucs2_char*>(engine_alloc((count + 1) * sizeof(ucs2_char)));
    if (!text) {
        engine_debug_printf("WAP SETTINGS : no memory for a text of %u characters\n", unsigned(count));
        return nullptr;
    }
    // Characters arrive high byte first: 0x00 0x41 becomes 0x0041.
    for (std::uint32_t i = 0; i < count; ++i)
        text[i] = static_cast<ucs2_char>(data[text_at + 2 * i] << 8 | data[text_at + 2 * i + 1]);
    text[count] = 0;
    return text;
}

void WapConnSettingsClient::deliver_response(void*, std::uint8_t message_id, const std::uint8_t* data,
                                             std::uint32_t length, std::uint32_t) {
    switch (message_id) {
        case kRegisterOk:
            send_byte(kActiveSetRequest, 0);
            break;
        case kActiveSetOk:
            if (length < 1) {
                engine_debug_printf("WAP SETTINGS : active set answer without its index\n");
                finish(nullptr, 0);
                break;
            }
            send_byte(kSetReadRequest, data[0]);
            break;
        case kSetReadOk: {
            bool ok = false;
            ucs2_char* text = second_text(data, length, ok);
            if (!ok) engine_debug_printf("WAP SETTINGS : set answer of %u bytes too short for its texts\n",
                                         unsigned(length));
            finish(text, ok ? 1 : 0);
            break;
        }
        case kRegisterFail:
        case kActiveSetFail:
        case kSetReadFail:
            finish(nullptr, 0);
            break;
        default:
            break;
    }
}

void WapConnSettingsClient::finish(ucs2_char* text, std::uint8_t ok) {
    // The flag is cleared and the unregister sent before the owner is called, so an owner that
    // calls start from result begins a new run that nothing here disturbs afterwards.
    active_ = 0;
    send_byte(kUnregisterRequest, 0);
    // With no owner left to take the text, it is freed here.
    if (owner_)
        owner_->result(text, ok);
    else
        engine_free(text);
}
