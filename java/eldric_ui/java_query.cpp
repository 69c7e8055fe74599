#include "java_query.h"

const OocClass java_confquery_delegApplication_Class{};

void* java_confquery_delegApplication_Create(OocWord, void*) { return nullptr; }
std::uint8_t java_confquery_state(const void*) { return 0; }
std::uint16_t java_confquery_page(const void*) { return 0; }
std::uint16_t java_confquery_page_count(const void*) { return 0; }
