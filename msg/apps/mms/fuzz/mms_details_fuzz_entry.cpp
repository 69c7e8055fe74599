/*
 * Turns one fuzz input into a KMF message, hands it to one of three reply readers chosen by the
 * first byte, and aborts when a result breaks its bounds.
 */
#include "mms_details_fuzz_entry.h"

#include <cstdlib>
#include <cstring>

#include "kmf_msg.h"
#include "mms_details_deleg.h"
#include "msg_engine_interface.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

int mms_details_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 0xFFF0) return 0;
    const std::uint8_t which = data[0];
    const auto n = static_cast<std::uint32_t>(size - 1);
    std::uint8_t* reply = CM_KMFMes_Alloc(n);
    if (!reply) return 0;
    if (n) std::memcpy(reply, data + 1, n);
    const std::uint32_t available = kmf_payload_available(reply);
    Check(available <= n);
    if (which == 0) {
        (void)mms_details_clock_format_of(reply, available, 2);
    } else if (which == 1) {
        // Started at 0xFF, out of range, so a reader that leaves either value unwritten is caught
        // by the checks.
        std::uint8_t order = 0xFF, separator = 0xFF;
        const bool ok = mms_details_date_format_of(reply, available, &order, &separator);
        Check(order <= 3 && separator <= 3);
        // A failed read must still give the defaults, order 3 and separator 2.
        Check(ok || (order == 3 && separator == 2));
    } else {
        ucs2_char* name = mms_details_name_of(reply);
        std::uint32_t units = 0;
        while (name && name[units]) ++units;
        // No name is a null pointer, never an empty string; a name has 1 to 50 units.
        Check(name == nullptr || (units > 0 && units <= 50));
        msgeng_wstr_free(&name);
    }
    CM_KMFMes_Free(reply);
    return 0;
}
