#include "jam_jadjar.h"

#include <cstring>

#include "fs.h"
#include "os_mem.h"

int jam_jad_from_jar(std::uint32_t jar, std::uint32_t folder, const std::uint16_t* jar_url, std::uint32_t* jad_out) {
    (void)jar;
    (void)folder;
    (void)jar_url;
    (void)jad_out;
    return JAM_JAD_NO_MANIFEST;
}

const char* jam_install_notify_line(int status) {
    (void)status;
    return nullptr;
}

int jam_wcsicmp(const std::uint16_t* a, const std::uint16_t* b) {
    (void)a;
    (void)b;
    return 0;
}

int jam_wcsnicmp(const std::uint16_t* a, const std::uint16_t* b, std::uint32_t n) {
    (void)a;
    (void)b;
    (void)n;
    return 0;
}

std::uint16_t* jam_name_concat(const std::uint16_t* first, const std::uint16_t* second) {
    (void)first;
    (void)second;
    return nullptr;
}

std::uint16_t* jam_url_resolve(const std::uint16_t* base, const std::uint16_t* url) {
    (void)base;
    (void)url;
    return nullptr;
}

int jam_version_compare(const std::uint16_t* a, const std::uint16_t* b) {
    (void)a;
    (void)b;
    return 0;
}
