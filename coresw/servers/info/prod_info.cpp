#include "prod_info.h"

#include <atomic>

namespace {

struct Item {
    const char* text[2];
    std::uint16_t length[2];
};

// Item 2: hint bytes 0xB1 0x25, character set 0, then the product name.
constexpr char kIrdaName[13] = {'\xB1', '\x25', '\0', 'V', 'e', 'l', 't', 'o', ' ', 'R', '7', '4', '0'};

constexpr Item kItems[PROD_INFO_ITEM_COUNT] = {
    {{"Velto R740", "Velto R740"}, {11, 11}},
    {{"Outdoorphone", "Outdoorphone"}, {13, 13}},
    {{kIrdaName, kIrdaName}, {13, 13}},
    {{"TLK-6X", "TLK-6"}, {7, 6}},
    {{"OXQVR740", "OXQVR740"}, {9, 9}},
    {{"VeltoR740", "VeltoR740"}, {10, 10}},
    {{"Velto Corporation", "Velto Corporation"}, {18, 18}},
    {{"R740", "R740"}, {5, 5}},
    {{"TLK-6X", "TLK-6"}, {7, 6}},
};

std::atomic<ProdInfoVariantReader> g_reader{nullptr};
// 0xFF: not read yet (or the last read failed).
std::atomic<std::uint8_t> g_variant{0xFF};

std::uint8_t Variant() {
    const std::uint8_t cached = g_variant.load();
    if (cached != 0xFF) return cached;
    const ProdInfoVariantReader reader = g_reader.load();
    std::uint8_t value = 0;
    if (!reader || reader(&value) != 0 || value >= 2) return 0;
    g_variant.store(value);
    return value;
}

}  // namespace

std::uint16_t prod_info_string_get(std::uint8_t item, const char** text) {
    if (item >= PROD_INFO_ITEM_COUNT) {
        if (text) *text = nullptr;
        return 0;
    }
    const std::uint8_t v = Variant();
    if (text) *text = kItems[item].text[v];
    return kItems[item].length[v];
}

void prod_info_variant_reader_set(ProdInfoVariantReader reader) {
    g_reader.store(reader);
    g_variant.store(0xFF);
}
