// The setting values of the message engine: a value with its default, the
// ranges it may take and whether it changed since it was last loaded or
// saved. ByteSetting and FlagSetting hold a byte, WordSetting a 16-bit
// value, BlockSetting a block of bytes up to a maximum length. Made on the
// engine heap; the range lists are their own copies.
#pragma once

#include <cstdint>

#include "engine_heap.h"

// A (min, max) pair of a byte range list; the list ends with (255, 0).
struct ByteRange {
    std::uint8_t min;
    std::uint8_t max;
};
struct WordRange {
    std::uint16_t min;
    std::uint16_t max;
};

class ByteSetting : public EngineObject {
public:
    // The range list (count pairs, without the end pair); none: (0, 255).
    ByteSetting(std::uint8_t current, std::uint8_t default_value, const ByteRange* ranges, std::uint32_t count);
    ByteSetting(std::uint8_t current, std::uint8_t default_value);
    explicit ByteSetting(std::uint8_t value);
    ~ByteSetting() override;

    // 1 and the value taken (changed) when it is allowed; else 0.
    virtual int set(std::uint8_t v);
    std::uint8_t value() const { return current_; }
    std::uint8_t default_value() const { return default_; }
    void reset();
    bool is_allowed(std::uint8_t v) const;
    bool is_default(std::uint8_t v) const { return v == default_; }
    bool changed() const { return changed_ != 0; }
    void clear_changed() { changed_ = 0; }
    // The value as stored: taken without a check, changed cleared.
    void refresh(std::uint8_t v) {
        current_ = v;
        changed_ = 0;
    }

private:
    std::uint8_t changed_ = 0;
    std::uint8_t default_;
    std::uint8_t current_;
    ByteRange* ranges_ = nullptr;  // ended by (255, 0)
};

// A flag: the same operations as a byte setting.
class FlagSetting final : public ByteSetting {
public:
    using ByteSetting::ByteSetting;
    int set(std::uint8_t v) override { return ByteSetting::set(v); }
};

class WordSetting final : public EngineObject {
public:
    WordSetting(std::uint16_t current, std::uint16_t default_value, const WordRange* ranges, std::uint32_t count);
    WordSetting(std::uint16_t current, std::uint16_t default_value);
    ~WordSetting() override;

    int set(std::uint16_t v);
    std::uint16_t value() const { return current_; }
    void reset();
    bool is_allowed(std::uint16_t v) const;
    bool is_default(std::uint16_t v) const { return v == default_; }
    bool changed() const { return changed_ != 0; }
    void clear_changed() { changed_ = 0; }

private:
    std::uint8_t changed_ = 0;
    std::uint16_t default_;
    std::uint16_t current_;
    WordRange* ranges_ = nullptr;  // ended by (0xFFFF, 0)
};

class BlockSetting final : public EngineObject {
public:
    // Default and current a copy of the data.
    BlockSetting(std::uint16_t maximum, std::uint16_t length, const std::uint8_t* data);
    BlockSetting(std::uint16_t maximum, std::uint16_t default_length, const std::uint8_t* default_data,
                 std::uint16_t length, const std::uint8_t* data);
    ~BlockSetting() override;

    // Refused (0) when the length is 0 or above the maximum, or no memory.
    int set(std::uint16_t length, const std::uint8_t* data);
    std::uint16_t length() const { return current_length_; }
    const std::uint8_t* data() const { return current_; }
    void reset();
    bool changed() const { return changed_ != 0; }
    void clear_changed() { changed_ = 0; }

private:
    static std::uint8_t* copy(const std::uint8_t* data, std::uint16_t length);

    std::uint8_t changed_ = 0;
    std::uint16_t maximum_;
    std::uint16_t default_length_ = 0;
    std::uint8_t* default_ = nullptr;
    std::uint16_t current_length_ = 0;
    std::uint8_t* current_ = nullptr;
};
