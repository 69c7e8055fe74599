// The download-link store.
#include "java_ui_helpers.h"

std::uint8_t java_link_store_read_category(std::uint8_t, std::uint16_t* count, JavaLinkEntry** list) {
    *count = 0;
    *list = nullptr;
    return 0;
}
void java_link_store_builtin_list(std::uint8_t, std::uint16_t* count, JavaLinkEntry** list) {
    *count = 0;
    *list = nullptr;
}
void java_link_list_free(JavaLinkEntry*, std::uint16_t) {}
void java_link_store_build_defaults() {}
std::uint8_t java_link_store_nvd_access(std::uint8_t, pmm_defrec_request*) { return 1; }
const pmm_defrec_set* java_link_store_set() { return nullptr; }
void java_link_store_nvd_register() {}
void java_link_store_builtin_texts_set(std::uint8_t, const char*, const char*) {}
