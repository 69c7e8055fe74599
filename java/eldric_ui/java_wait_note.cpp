#include "java_wait_note.h"

const OocClass java_waitnote_delegApplication_Class{};

void* java_waitnote_delegApplication_Create(std::uint16_t, void*) { return nullptr; }
std::uint8_t java_waitnote_state(const void*) { return 0; }
bool java_waitnote_exists() { return false; }
