// The product identification texts: nine fixed texts (product, marketing
// and infrared device names, type designation, model id, platform name,
// manufacturer, model number, type) in two variants, chosen by user setting
// 10 (0 or 1).
#pragma once

#include <cstdint>

constexpr std::uint8_t PROD_INFO_ITEM_COUNT = 9;
constexpr std::uint8_t PROD_INFO_PRODUCT_NAME = 0;
constexpr std::uint8_t PROD_INFO_IRDA_NAME = 2;
constexpr std::uint8_t PROD_INFO_TYPE = 8;
constexpr std::uint8_t PROD_INFO_VARIANT_SETTING = 10;

// Item 0..8: `*text` gets the item's bytes and the answer is their length,
// the terminating zero included. Another item: null and 0.
std::uint16_t prod_info_string_get(std::uint8_t item, const char** text);

// Where the variant comes from: a reader of user setting 10 that answers 0
// with the value, anything else on failure. The info server installs the
// settings store's reader; without one (or after a failed read, or for a
// value of 2 or more) the texts are those of variant 0 and the setting is
// asked again next time. A good read is kept until the reader changes.
using ProdInfoVariantReader = std::uint8_t (*)(std::uint8_t* value);
void prod_info_variant_reader_set(ProdInfoVariantReader reader);
