#include "java_jad_utils.h"

std::uint16_t* jam_suite_default_name(std::uint32_t folder) {
    (void)folder;
    return nullptr;
}
