// Placeholder bodies until the layer is written.
#include "irda_ias.h"

ias_value_record ias_value{};
void ias_value_release() {}
std::uint8_t irda_ias_lookup(const std::uint8_t* query, std::uint16_t length) { return {}; }
void irda_ias_answer(std::uint8_t code) {}
std::uint16_t irda_product_param_get(std::uint8_t number, const char** text) { return {}; }
std::uint16_t irda_product_param_copy(ias_value_record* record, std::uint8_t number) { return {}; }
