#include "setting_values.h"

#include <algorithm>
#include <cstring>

#include "engine_trace.h"

namespace {

template <typename Range>
Range* copy_ranges(const Range* ranges, std::uint32_t count, Range whole, Range end) {
    if (!ranges || count == 0) {
        ranges = &whole;
        count = 1;
    }
    auto* list = static_cast<Range*>(engine_alloc((count + 1) * sizeof(Range)));
    if (!list) {
        engine_debug_printf("ENGINE SETTINGS : no memory for a range list, no value allowed\n");
        return nullptr;
    }
    std::memcpy(list, ranges, count * sizeof(Range));
    list[count] = end;
    return list;
}

template <typename Range, typename V>
bool in_ranges(const Range* list, V v, Range end) {
    for (; list && !(list->min == end.min && list->max == end.max); ++list)
        if (list->min <= v && v <= list->max) return true;
    return false;
}

constexpr ByteRange kByteWhole{0, 255}, kByteEnd{255, 0};
constexpr WordRange kWordWhole{0, 0xFFFF}, kWordEnd{0xFFFF, 0};

}  // namespace

ByteSetting::ByteSetting(std::uint8_t current, std::uint8_t default_value, const ByteRange* ranges,
                         std::uint32_t count)
    : default_(default_value), current_(current), ranges_(copy_ranges(ranges, count, kByteWhole, kByteEnd)) {}
ByteSetting::ByteSetting(std::uint8_t current, std::uint8_t default_value)
    : ByteSetting(current, default_value, nullptr, 0) {}
ByteSetting::ByteSetting(std::uint8_t value) : ByteSetting(value, value, nullptr, 0) {}
ByteSetting::~ByteSetting() { engine_free(ranges_); }

int ByteSetting::set(std::uint8_t v) {
    if (!is_allowed(v)) return 0;
    current_ = v;
    changed_ = 1;
    return 1;
}

void ByteSetting::reset() {
    current_ = default_;
    changed_ = 1;
}

bool ByteSetting::is_allowed(std::uint8_t v) const { return in_ranges(ranges_, v, kByteEnd); }

WordSetting::WordSetting(std::uint16_t current, std::uint16_t default_value, const WordRange* ranges,
                         std::uint32_t count)
    : default_(default_value), current_(current), ranges_(copy_ranges(ranges, count, kWordWhole, kWordEnd)) {}
WordSetting::WordSetting(std::uint16_t current, std::uint16_t default_value)
    : WordSetting(current, default_value, nullptr, 0) {}
WordSetting::~WordSetting() { engine_free(ranges_); }

int WordSetting::set(std::uint16_t v) {
    if (!is_allowed(v)) return 0;
    current_ = v;
    changed_ = 1;
    return 1;
}

void WordSetting::reset() {
    current_ = default_;
    changed_ = 1;
}

bool WordSetting::is_allowed(std::uint16_t v) const { return in_ranges(ranges_, v, kWordEnd); }

std::uint8_t* BlockSetting::copy(const std::uint8_t* data, std::uint16_t length) {
    if (length == 0) return nullptr;
    auto* block = static_cast<std::uint8_t*>(engine_alloc(length));
    if (!block) return nullptr;
    if (data)
        std::memcpy(block, data, length);
    else
        std::memset(block, 0, length);
    return block;
}

BlockSetting::BlockSetting(std::uint16_t maximum, std::uint16_t length, const std::uint8_t* data)
    : BlockSetting(maximum, length, data, length, data) {}

BlockSetting::BlockSetting(std::uint16_t maximum, std::uint16_t default_length, const std::uint8_t* default_data,
                           std::uint16_t length, const std::uint8_t* data)
    : maximum_(maximum) {
    default_length_ = std::min(default_length, maximum);
    default_ = copy(default_data, default_length_);
    if (!default_) default_length_ = 0;
    current_length_ = std::min(length, maximum);
    current_ = copy(data, current_length_);
    if (!current_) current_length_ = 0;
}

BlockSetting::~BlockSetting() {
    engine_free(default_);
    engine_free(current_);
}

int BlockSetting::set(std::uint16_t length, const std::uint8_t* data) {
    if (length == 0 || length > maximum_ || !data) return 0;
    std::uint8_t* block = copy(data, length);
    if (!block) return 0;
    engine_free(current_);
    current_ = block;
    current_length_ = length;
    changed_ = 1;
    return 1;
}

void BlockSetting::reset() {
    std::uint8_t* block = copy(default_, default_length_);
    engine_free(current_);
    current_ = block;
    current_length_ = block ? default_length_ : 0;
    changed_ = 1;
}
