/*
 * Parses one structure and checks that the returned status, the number of callback calls and the
 * record agree. Keep leaves the call count and the record in globals, which the entry function
 * clears before the parse and reads after it, so two runs must not overlap.
 */
#include "wim_cert_struct_fuzz_entry.h"

#include <vector>

#include "wim_cert_struct.h"
#include "wim_pemba.h"

namespace {

int g_calls = 0;
WimiCertInfo* g_record = nullptr;

void Keep(std::uint8_t, std::uint8_t status, std::uint16_t, std::uint8_t*, WimiCertInfo* record) {
    ++g_calls;
    // The extra 100 keeps the count from being 1, so a call with a bad status or no record fails
    // the check even when the parse itself returns success.
    if (status != WIM_STATUS_OK || !record) g_calls += 100;  // a callback is only for a success
    g_record = record;
}

}  // namespace

int wim_cert_struct_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 0xFFFF) return 0;
    static const std::uint8_t kFormats[] = {WIM_CERT_FORMAT_HASHED, WIM_CERT_FORMAT_SIGNED, WIM_CERT_FORMAT_RESPONSE,
                                            WIM_CERT_FORMAT_X509, WIM_CERT_FORMAT_WTLS};
    const std::uint8_t format = kFormats[data[0] % sizeof kFormats];
    const auto length = static_cast<std::uint16_t>(size - 1);
    // The structure in a block of its own size: a read past it is seen.
    std::vector<std::uint8_t> copy(data + 1, data + size);
    g_calls = 0;
    g_record = nullptr;
    const std::uint8_t status =
        wim_cert_parse(7, 0, format, length, length ? copy.data() : nullptr, Keep);
    int fault = 0;
    if (status == WIM_STATUS_OK) {
        if (g_calls != 1) fault = 1;
        std::uint16_t dataLength = 0;
        const std::uint8_t* bytes = wim_cert_record_data(g_record, &dataLength);
        if (dataLength && !bytes) fault = 1;
        if (dataLength > length) fault = 1;
    } else if (g_calls != 0 || status == WIM_STATUS_PENDING) {
        fault = 1;
    }
    wim_pemba_free_record(g_record);
    g_record = nullptr;
    return fault;
}
