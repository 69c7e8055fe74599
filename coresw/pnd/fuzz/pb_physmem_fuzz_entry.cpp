/*
 * Runs the SIM memory's answer function on one payload and aborts when the record it leaves breaks
 * a rule. The first input byte goes to g_alpha, which the callbacks in kInfo report, so the limits
 * follow the input. The cache is cleared before and after the run and the info table is taken out
 * again, so inputs stay independent.
 */
#include "pb_physmem_fuzz_entry.h"

#include <cstdlib>
#include <cstring>

#include "kmf_msg.h"
#include "pb_physmem.h"
#include "pb_protocol.h"
#include "pb_sim_cache.h"

namespace {

std::uint8_t g_alpha = 0;
int Dial(std::uint8_t out[4]) {
    const std::uint8_t info[4] = {10, g_alpha, 20, 0};
    std::memcpy(out, info, 4);
    return 1;
}
int Sdn(std::uint8_t out[4]) {
    const std::uint8_t info[4] = {10, 0, g_alpha, 20};
    std::memcpy(out, info, 4);
    return 1;
}
int Own(std::uint8_t out[20]) {
    std::memset(out, 0, 20);
    out[3] = 2;
    out[4] = g_alpha;
    return 1;
}
const PbPhysSimInfo kInfo = {Dial, Dial, Sdn, Own};

std::size_t Length(const ucs2_char* t) {
    std::size_t n = 0;
    while (t && t[n]) ++n;
    return n;
}

}  // namespace

int pb_physmem_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    g_alpha = data[0];
    pb_phys_sim_info_set(&kInfo);
    pb_sim_cache_clear();
    const std::size_t n = size - 1;
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    if (!m) return 0;
    if (n) std::memcpy(m, data + 1, n);
    PbPhysMem* mem = pb_physmem_sim();
    mem->result = {nullptr, 0};
    if (pb_phys_sim_answer(nullptr, m, 0x0910) != 1) std::abort();
    CM_KMFMes_Free(m);
    Record* r = mem->result.record;
    // A record must exist exactly when the status is OK and the payload's second byte is 0x10.
    // That byte is data[2], as data[0] was the alpha size; n > 1 keeps the read in bounds.
    if ((r != nullptr) != (mem->result.status == PB_STATUS_OK && n > 1 && data[2] == 0x10)) std::abort();
    if (r) {
        std::uint16_t limit = 0;
        pb_phys_sim_limits(r->memory, &limit, nullptr);
        if (r->count > 3) std::abort();
        for (std::uint8_t i = 0; i < r->count; ++i) {
            const Field* f = r->fields[i];
            if (f->type == PB_FT_NAME && (Length(pb_field_text(f)) == 0 || Length(pb_field_text(f)) > limit))
                std::abort();
            if (f->type == PB_FT_CALLER_GROUP && (f->value < 1 || f->value > 5)) std::abort();
        }
        pb_record_delete(r);
    }
    mem->result = {nullptr, PB_STATUS_OK};
    pb_sim_cache_clear();
    pb_phys_sim_info_set(nullptr);
    return 0;
}
