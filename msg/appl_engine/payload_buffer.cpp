#include "payload_buffer.h"

#include <cstring>

#include "engine_trace.h"

PayloadBuffer::PayloadBuffer(std::uint32_t length, std::uint8_t* data, bool owned)
    : length_(data ? length : 0), data_(data), owned_(owned ? 1 : 0) {}

PayloadBuffer::~PayloadBuffer() {
    if (owned_ == 1) engine_free(data_);
}

PayloadBuffer* PayloadBuffer::of_pointer(const void* p) {
    auto* bytes = static_cast<std::uint8_t*>(engine_alloc(sizeof p));
    if (!bytes) return nullptr;
    std::memcpy(bytes, &p, sizeof p);
    auto* buffer = new PayloadBuffer(sizeof p, bytes, true);
    if (!buffer) engine_free(bytes);
    return buffer;
}

void* PayloadBuffer::as_pointer() const {
    void* p = nullptr;
    if (length_ != sizeof p || !data_) return nullptr;
    std::memcpy(&p, data_, sizeof p);
    return p;
}

std::uint8_t* PayloadBuffer::copy() const {
    if (length_ == 0) return nullptr;
    auto* bytes = static_cast<std::uint8_t*>(engine_alloc(length_));
    if (bytes) std::memcpy(bytes, data_, length_);
    return bytes;
}

void PayloadBuffer::dump(bool hex) const {
    for (std::uint32_t i = 0; i < length_; ++i) {
        const std::uint8_t b = data_[i];
        if (hex) {
            engine_debug_printf("%3x", b);
        } else if (b >= 32 && b <= 126) {
            engine_debug_printf("%c", b);
        } else {
            engine_debug_printf("<%i>", b);
        }
    }
}

void PayloadBuffer::parse_number(std::uint32_t& value, std::uint32_t& error, std::uint32_t base) const {
    if (base == 0) {
        error = 1;
        return;
    }
    const std::uint32_t max = 0xFFFFFFFFu / base;
    const std::uint32_t rest = 0xFFFFFFFFu % base;
    std::uint32_t number = 0;
    for (std::uint32_t i = 0; i < length_; ++i) {
        const std::uint8_t c = data_[i];
        std::uint32_t digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 55u;
        } else {
            error = 1;
            return;
        }
        if (digit >= base || number > max || (number == max && digit > rest)) {
            error = 1;
            return;
        }
        number = number * base + digit;
    }
    value = number;
    error = 0;
}
