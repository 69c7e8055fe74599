// The message text store: a text store that counts its characters the way a
// short message is billed. Characters of the extension set of the GSM 7-bit
// default alphabet count twice; one character outside the GSM alphabets
// switches the whole text to the smaller UCS-2 capacity. Beside it, the
// character classifiers of the editor's pattern matcher.
#pragma once

#include <cstdint>

#include "txl.h"

struct SmsTextStore {
    txl_source base;
    std::int16_t extension;  // characters of the extension set in the text
    std::int16_t wide;       // characters that need UCS-2 in the text
};

extern const txl_source_ops SmsTextStore_class;

// A new empty store; a capacity below 3 becomes 3. Null only when a
// negative capacity (take the block without waiting) finds no memory.
txl_source* SmsTextStore_Create(std::int32_t capacity);
// Empties text and counters; 35.
std::uint8_t SmsTextStore_Reset(txl_source* store);

bool sms_is_extension_char(txl_char ch);
bool sms_is_wide_char(txl_char ch);
// The billed capacity of `capacity` code units once the text needs UCS-2.
std::uint16_t sms_wide_capacity(std::uint16_t capacity);

// The classifiers of the pattern matcher, index 0 to 6: the class of a
// character as the script handler's property flags give it.
// The character 0 is class 1 in every classifier.
using text_classifier = std::uint32_t (*)(txl_source* store, txl_char ch);
constexpr int kTextClassifierCount = 7;
extern const text_classifier text_classifiers[kTextClassifierCount];
// The class that classifier `index` gives a character with property flags f.
std::uint32_t text_class_of_flags(int index, std::uint32_t f);
