// The byte buffer that carries an engine message's payload.
#pragma once

#include <cstdint>

#include "engine_heap.h"

class PayloadBuffer : public EngineObject {
public:
    PayloadBuffer() = default;
    // owned: the buffer frees `data` (an engine heap block) when it is
    // destroyed. Null data gives an empty buffer whatever the length.
    PayloadBuffer(std::uint32_t length, std::uint8_t* data, bool owned);
    ~PayloadBuffer() override;

    // A new buffer that carries the pointer itself (its sizeof(void*) bytes
    // in memory order), for engine messages that hand an object to another
    // task; null when no memory can be had.
    static PayloadBuffer* of_pointer(const void* p);
    // The pointer a buffer of of_pointer carries; null when the buffer is
    // not of a pointer's size.
    void* as_pointer() const;

    std::uint32_t length() const { return length_; }
    const std::uint8_t* data() const { return data_; }
    std::uint8_t* data() { return data_; }
    bool owned() const { return owned_ != 0; }
    // data[i]; 0 for an index past the end.
    std::uint8_t byte_at(std::uint32_t i) const { return i < length_ ? data_[i] : 0; }
    // A new engine heap array with the bytes (the caller frees it with
    // engine_free); null when the buffer is empty or no memory can be had.
    std::uint8_t* copy() const;
    // Writes the bytes to the debug trace: with hex each as "%3x", otherwise
    // the printable ones (32 to 126) as "%c" and the others as "<%i>".
    void dump(bool hex) const;
    // The whole buffer read as an unsigned number in `base`: '0' to '9' are
    // the digits 0 to 9, 'A' to 'F' 10 to 15. Any other character, a digit
    // not below the base, a number above 0xFFFFFFFF or a base of 0 sets
    // error to 1 and leaves value alone; otherwise value is the number and
    // error 0 (an empty buffer reads as 0).
    void parse_number(std::uint32_t& value, std::uint32_t& error, std::uint32_t base) const;

private:
    std::uint32_t length_ = 0;
    std::uint8_t* data_ = nullptr;
    std::uint32_t owned_ = 0;
};
