// The IAS database that peers query on LSAP 0, the answers it gives, and
// the device identity texts that discovery and the answers carry.
#include "irda_ias.h"

#include <cstring>

#include "host/fatal.h"
#include "irlmp.h"
#include "os_mem.h"
#include "prod_info.h"

ias_value_record ias_value{};

namespace {

struct ias_entry {
    const char* cls;
    const char* attribute;
    std::uint8_t code;
};

// Searched in this order; the first entry whose class and attribute match.
constexpr ias_entry kDatabase[] = {
    {"PnP", "Name", 3},
    {"PnP", "CompCnt", 5},
    {"PnP", "Comp#01", 6},
    {"PnP", "Comp#02", 7},
    {"PnP", "DeviceID", 2},
    {"PnP", "Manufacturer", 4},
    {"OBEX", "IrDA:TinyTP:LsapSel", 12},
    {"Device", "DeviceName", 0},
    {"Device", "IrLMPSupport", 1},
    {"IrModem", "IrDA:TinyTP:LsapSel", 16},
    {"IrDA:OBEX", "IrDA:TinyTP:LsapSel", 12},
    {"IrDA:OBEX", "IrDA:OBEX:LsapSel", 12},
    {"Velto:Info", "Parameters", 26},
    {"OBEX:IrXfer", "IrDA:TinyTP:LsapSel", 22},
    {"IrDA:IrCOMM", "Parameters", 15},
    {"IrDA:IrCOMM", "IrDA:TinyTP:LsapSel", 14},
    {"Velto:Zolari", "IrDA:IrLMP:LsapSel", 29},
    {"Velto:Zolari", "IrDA:TinyTP:LsapSel", 23},
    {"Velto:Zolari", "Parameters", 24},
    {"IrDA:TELECOM", "Parameters", 21},
    {"IrDA:TELECOM", "IrDA:TinyTP:LsapSel", 8},
    {"Velto:Zolari_Games", "IrDA:TinyTP:LsapSel", 25},
};
static_assert(sizeof(kDatabase) / sizeof(kDatabase[0]) == 22);

constexpr std::uint8_t kIrLmpSupport[] = {0x01, 0x00};
constexpr std::uint8_t kIrCommParameters[] = {0x00, 0x01, 0x04, 0x01, 0x01, 0x01};
constexpr std::uint8_t kTelecomParameters[] = {0x00, 0x01, 0x02, 0x01, 0x01, 0x00, 0x02, 0x02, 0x01, 0x01,
                                               0x10, 0x01, 0x02, 0x11, 0x02, 0x01, 0x01, 0x12, 0x01, 0x00};
constexpr char kVeltoInfo[] =
    "00,02,00,1E:01,01,04:02,04,15,04,00,00:03,04,15,04,00,00:04,01,00:05,01,01:06,01,01:07,01,01:08,01,00:"
    "09,01,02:0a,01,02";
static_assert(sizeof(kVeltoInfo) - 1 == 119);

// The answer of one result code: object identifier, value type, and the
// value: an integer, constant bytes, or a product parameter (1 to 3).
struct ias_answer_def {
    std::uint8_t code;
    std::uint16_t object_id;
    std::uint8_t type;
    std::uint32_t integer;
    const void* bytes;
    std::uint16_t length;
    std::uint8_t product_param;
};
constexpr ias_answer_def kAnswers[] = {
    {3, 1, IAS_TYPE_STRING, 0, nullptr, 0, 1},
    {5, 1, IAS_TYPE_INTEGER, 2, nullptr, 0, 0},
    {6, 1, IAS_TYPE_STRING, 0, nullptr, 0, 3},
    {7, 1, IAS_TYPE_STRING, 0, "PNPC100", 7, 0},
    {2, 1, IAS_TYPE_STRING, 0, nullptr, 0, 2},
    {4, 1, IAS_TYPE_STRING, 0, "Velto Mobile Phones", 19, 0},
    {12, 3, IAS_TYPE_INTEGER, 2, nullptr, 0, 0},
    {0, 0, IAS_TYPE_STRING, 0, nullptr, 0, 1},
    {1, 0, IAS_TYPE_OCTETS, 0, kIrLmpSupport, sizeof(kIrLmpSupport), 0},
    {16, 9, IAS_TYPE_INTEGER, 9, nullptr, 0, 0},
    {26, 8, IAS_TYPE_STRING, 0, kVeltoInfo, sizeof(kVeltoInfo) - 1, 0},
    {22, 5, IAS_TYPE_INTEGER, 2, nullptr, 0, 0},
    {15, 4, IAS_TYPE_OCTETS, 0, kIrCommParameters, sizeof(kIrCommParameters), 0},
    {14, 4, IAS_TYPE_INTEGER, 4, nullptr, 0, 0},
    {29, 6, IAS_TYPE_INTEGER, 6, nullptr, 0, 0},
    {23, 5, IAS_TYPE_INTEGER, 5, nullptr, 0, 0},
    {24, 5, IAS_TYPE_STRING, 0, "Version 04.00", 13, 0},
    {21, 2, IAS_TYPE_OCTETS, 0, kTelecomParameters, sizeof(kTelecomParameters), 0},
    {8, 2, IAS_TYPE_INTEGER, 2, nullptr, 0, 0},
    {25, 7, IAS_TYPE_INTEGER, 7, nullptr, 0, 0},
};

bool name_equal(const char* name, const std::uint8_t* bytes, std::uint8_t length) {
    return std::strlen(name) == length && std::memcmp(name, bytes, length) == 0;
}

}  // namespace

void ias_value_release() {
    if (ias_value.value != nullptr) os_block_dealloc(ias_value.value);
    ias_value.value = nullptr;
    ias_value.value_length = 0;
}

std::uint8_t irda_ias_lookup(const std::uint8_t* query, std::uint16_t length) {
    if (query == nullptr || length < 1) return IAS_QUERY_MALFORMED;
    const std::uint8_t class_length = query[0];
    if (1u + class_length + 1u > length) return IAS_QUERY_MALFORMED;
    const std::uint8_t* class_name = query + 1;
    const std::uint8_t attribute_length = query[1 + class_length];
    if (2u + class_length + attribute_length > length) return IAS_QUERY_MALFORMED;
    const std::uint8_t* attribute = query + 2 + class_length;
    bool class_found = false;
    for (const ias_entry& e : kDatabase) {
        if (!name_equal(e.cls, class_name, class_length)) continue;
        class_found = true;
        if (name_equal(e.attribute, attribute, attribute_length)) return e.code;
    }
    return class_found ? IAS_NO_SUCH_ATTRIBUTE : IAS_NO_SUCH_CLASS;
}

void irda_ias_answer(std::uint8_t code) {
    ias_value_release();
    ias_value.control = 0x84;
    ias_value.list_length = 1;
    ias_value.return_code = 0;
    ias_value.object_id = 0;
    ias_value.type = 0;
    ias_value.integer = 0;
    ias_value.charset = 0;
    if (code == IAS_NO_SUCH_CLASS) {
        ias_value.return_code = 1;
    } else if (code == IAS_NO_SUCH_ATTRIBUTE) {
        ias_value.return_code = 2;
    } else {
        for (const ias_answer_def& a : kAnswers) {
            if (a.code != code) continue;
            ias_value.object_id = a.object_id;
            ias_value.type = a.type;
            ias_value.integer = a.integer;
            if (a.product_param != 0) {
                irda_product_param_copy(&ias_value, a.product_param);
            } else if (a.bytes != nullptr) {
                auto* block = static_cast<std::uint8_t*>(os_block_alloc(a.length));
                if (block != nullptr) {
                    std::memcpy(block, a.bytes, a.length);
                    ias_value.value = block;
                    ias_value.value_length = a.length;
                }
            }
            break;
        }
    }
    ias_answer_frame_send(code);
}

std::uint16_t irda_product_param_get(std::uint8_t number, const char** text) {
    static constexpr std::uint8_t kItem[] = {0, 1, 3, 4, 2};
    if (number < 1 || number > 4) {
        // A programming error of the caller: reported, and no text.
        host::assert_report("IRDA_T: requested <unknown> product parameter", __FILE__, __LINE__);
        if (text != nullptr) *text = nullptr;
        return 0;
    }
    const char* item_text = nullptr;
    std::uint16_t length = prod_info_string_get(kItem[number], &item_text);
    if (text != nullptr) *text = item_text;
    if (number != 4 && length > 0) --length;  // without the terminating zero
    return length;
}

std::uint16_t irda_product_param_copy(ias_value_record* record, std::uint8_t number) {
    const char* text = nullptr;
    const std::uint16_t length = irda_product_param_get(number, &text);
    record->value = nullptr;
    record->value_length = 0;
    if (length == 0 || text == nullptr) return 0;
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(length));
    if (block == nullptr) return 0;
    std::memcpy(block, text, length);
    record->value = block;
    record->value_length = length;
    return length;
}
