// The IAS database that peers query, the IAS value record shared by the
// server's answers and the client's answer parser, and the device identity.
#pragma once

#include <cstdint>

// IAS value types.
constexpr std::uint8_t IAS_TYPE_INTEGER = 1;
constexpr std::uint8_t IAS_TYPE_OCTETS = 2;
constexpr std::uint8_t IAS_TYPE_STRING = 3;

// Result codes of a lookup that found nothing.
constexpr std::uint8_t IAS_NO_SUCH_CLASS = 19;
constexpr std::uint8_t IAS_NO_SUCH_ATTRIBUTE = 20;

struct ias_value_record {
    std::uint8_t control;  // 0x84
    std::uint8_t return_code;
    std::uint16_t list_length;
    std::uint16_t object_id;
    std::uint8_t type;
    std::uint32_t integer;
    std::uint8_t charset;
    std::uint16_t value_length;
    std::uint8_t* value;  // owned phone memory, or null
};
extern ias_value_record ias_value;
// Frees the record's value block.
void ias_value_release();

// `query`: the class name's length byte, the class name, the attribute
// name's length byte and the attribute name, `length` bytes in all. A result
// code, or IAS_QUERY_MALFORMED when a name length runs past the query.
std::uint8_t irda_ias_lookup(const std::uint8_t* query, std::uint16_t length);
constexpr std::uint8_t IAS_QUERY_MALFORMED = 0xFF;
void irda_ias_answer(std::uint8_t code);
std::uint16_t irda_product_param_get(std::uint8_t number, const char** text);
std::uint16_t irda_product_param_copy(ias_value_record* record, std::uint8_t number);
