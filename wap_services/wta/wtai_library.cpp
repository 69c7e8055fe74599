#include "wtai_library.h"

const OocClass WTAI_Public_Library_Class = {&WTAI_Public_Library_Class, &Object_Class, nullptr, 0,
                                            sizeof(WTAI_Public_Library), "WTAI_Public_Library"};

void wta_lib_start_url(WTAI_Public_Library*, void*, ucs2_char**, ucs2_char*, std::uint8_t) {}
void wta_lib_start_script(WTAI_Public_Library*, void*, std::uint16_t, ucs2_char**, std::uint8_t) {}
bool wta_arg_count_is(ucs2_char* const*, std::uint32_t) { return false; }
bool wta_is_phone_number(const ucs2_char*) { return false; }
bool wta_number_length_ok(const ucs2_char*) { return false; }
bool wta_is_dtmf_string(const ucs2_char*) { return false; }
std::uint32_t wtai_library_machine_state(std::uint32_t) { return 0; }
