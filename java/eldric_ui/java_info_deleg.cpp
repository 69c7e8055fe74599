#include "java_info_deleg.h"

const OocClass java_info_delegApplication_Class{};

void* java_info_delegApplication_Create(OocWord, void*) { return nullptr; }
std::uint8_t java_info_wait_state(const void*) { return 0; }
std::uint16_t java_info_index(const void*) { return 0; }
bool java_info_exists() { return false; }
