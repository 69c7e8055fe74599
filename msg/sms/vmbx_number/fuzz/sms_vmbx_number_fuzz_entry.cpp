// The fuzz entry of the voice mailbox number delegate's answer readers
// (sms_vmbx_number_fuzz_entry.h).
#include "sms_vmbx_number_fuzz_entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kmf_msg.h"
#include "os_mem.h"
#include "sms_vmbx_number_msgs.h"

namespace {

// Turns one fuzz input into a received message and hands it to one of five answer readers. Only
// the phonebook's read answer has its result checked here, and a broken rule goes to Fail, which
// aborts so that the run stops on that input. The other readers are run for their memory accesses
// alone.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "sms_vmbx_number_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

int sms_vmbx_number_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 0xFFF0) return 0;
    const std::uint8_t reader = data[0] % 5;
    const std::size_t n = size - 1;
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    if (!m) std::abort();
    if (n) std::memcpy(m, data + 1, n);
    const std::uint32_t available = kmf_payload_available(m);
    switch (reader) {
    case 0: {
        // 21 characters, the terminator at index 21 at the latest, and one guard unit at index 22
        // that must keep its 0xEEEE.
        ucs2_char number[23];
        std::memset(number, 0xEE, sizeof number);
        const SmsvmbxRead r = smsvmbx_pb_read_answer(m, number, 21);
        // The count stops at 22, so a number without a terminator in its room gives k = 22 and
        // fails below.
        std::size_t k = 0;
        while (k < 22 && number[k]) ++k;
        if (k > 21) Fail("a number longer than 21 characters or not terminated");
        if (number[22] != 0xEEEE) Fail("written beyond the number's room");
        if (r == SmsvmbxRead::found && k == 0) Fail("found an empty number");
        if (r != SmsvmbxRead::found && k != 0) Fail("a number without found");
        break;
    }
    case 1: (void)smsvmbx_pb_write_answer(m); break;
    case 2: {
        std::uint8_t item = 0, value = 0;
        (void)smsvmbx_store_read_answer(m, available, &item, &value);
        break;
    }
    case 3: (void)smsvmbx_sim_info_mailboxes(m, available); break;
    default: (void)smsvmbx_call_check_rejects(m, available); break;
    }
    CM_KMFMes_Free(m);
    return 0;
}
