#include "atk_test_scripts.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Folder {
    const char* name;
    unsigned entries;
};
constexpr Folder kFolders[] = {
    {"00_Custom", 16},      {"01_DisplayText", 16},      {"02_GetInkey", 14},   {"03_GetInput", 28},
    {"04_SetupMenu", 16},   {"05_SelectItem", 15},       {"06_SendSMS", 25},    {"07_SendSS", 11},
    {"08_SetupCall", 28},   {"09_PlayTone", 42},         {"10_Refresh", 10},    {"11_MoreTime", 1},
    {"12_PollInterval", 4}, {"13_PollingOff", 1},        {"14_ProvideLocalInfo", 3}, {"15_SendUSSD", 2},
    {"16_CC_Call", 17},     {"17_CC_SS", 14},            {"18_CC_USSD", 14},    {"19_CC_SetupCall", 18},
    {"20_CC_SendSS", 14},   {"21_CC_SendUSSD", 14},
};

const std::array<std::string, ATK_TEST_SCRIPT_COUNT>& Paths() {
    static const std::array<std::string, ATK_TEST_SCRIPT_COUNT> paths = [] {
        std::array<std::string, ATK_TEST_SCRIPT_COUNT> p;
        unsigned i = 0;
        for (const Folder& f : kFolders) {
            for (unsigned n = 1; n <= f.entries; ++n) {
                char file[32];
                std::snprintf(file, sizeof file, "script_%02u.tkt", n);
                p[i++] = std::string("stk_scripts/") + f.name + "/" + file;
            }
        }
        return p;
    }();
    return paths;
}

std::uint32_t g_cursor = 0;
char g_work[256];

}  // namespace

const char* atk_test_script_path(std::uint32_t index) {
    return index < ATK_TEST_SCRIPT_COUNT ? Paths()[index].c_str() : nullptr;
}

std::uint32_t atk_test_index_next(std::uint32_t index) {
    return index + 1 == ATK_TEST_SCRIPT_COUNT ? 0 : index + 1;
}

const char* atk_test_script_next() {
    g_cursor = atk_test_index_next(g_cursor);
    return atk_test_script_path(g_cursor);
}

const char* atk_test_folder_name(std::uint32_t index) {
    std::strncpy(g_work, atk_test_script_path(index), sizeof g_work - 1);
    g_work[sizeof g_work - 1] = 0;
    char* last = std::strrchr(g_work, '/');
    if (!last) return nullptr;
    *last = 0;
    return std::strrchr(g_work, '/');
}

const char* atk_test_folder_next() {
    char folder[256] = {};
    if (const char* name = atk_test_folder_name(g_cursor)) std::strncpy(folder, name, sizeof folder - 1);
    std::uint32_t i = g_cursor;
    for (std::uint32_t n = 0; n < ATK_TEST_SCRIPT_COUNT; ++n) {
        i = atk_test_index_next(i);
        const char* name = atk_test_folder_name(i);
        if (name && std::strcmp(name, folder) != 0) {
            g_cursor = i;
            return atk_test_script_path(g_cursor);
        }
    }
    g_cursor = atk_test_index_next(g_cursor);
    return atk_test_script_path(g_cursor);
}

std::uint32_t atk_test_cursor_get() { return g_cursor; }
void atk_test_cursor_set(std::uint32_t index) { g_cursor = index % ATK_TEST_SCRIPT_COUNT; }
