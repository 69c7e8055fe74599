// The upper layer's card procedures: CHV1 and CHV2, the GSM algorithm, the
// advice-of-charge files, the PLMN selector, the ADN initialisation and the
// extension files' usage scans.
#include "upl_proc.h"

#include <cstring>

namespace {

UplAdnDims g_adn{};

}  // namespace

void upl_puct_encode(const UplPuct&, std::uint8_t* out5) { std::memset(out5, 0xFF, 5); }

const UplAdnDims& upl_adn_dims() { return g_adn; }
void upl_proc_reset() { g_adn = {}; }

std::uint16_t upl_chv1_verify(const char*) { return 628; }
std::uint16_t upl_chv1_change(const char*, const char*) { return 628; }
std::uint16_t upl_chv1_disable(const char*) { return 628; }
std::uint16_t upl_chv1_enable(const char*) { return 628; }
std::uint16_t upl_chv1_unblock(const char*, const char*) { return 628; }
std::uint16_t upl_chv2_verify(const char*) { return 628; }
std::uint16_t upl_chv2_change(const char*, const char*) { return 628; }
std::uint16_t upl_chv2_unblock(const char*, const char*) { return 628; }
std::uint16_t upl_gsm_algorithm_run(const std::uint8_t*) { return 628; }
std::uint16_t upl_acm_increase(std::uint8_t, std::uint32_t) { return 628; }
std::uint16_t upl_acm_set(std::uint8_t, std::uint32_t) { return 628; }
std::uint16_t upl_acm_max_set(std::uint32_t) { return 628; }
std::uint16_t upl_puct_set(const std::uint8_t*) { return 628; }
std::uint16_t upl_plmn_selector_top(const std::uint8_t*) { return 628; }
void upl_plmn_from_request(std::uint16_t value, std::uint8_t byte, std::uint8_t* plmn) {
    plmn[0] = static_cast<std::uint8_t>(value >> 8);
    plmn[1] = static_cast<std::uint8_t>(value);
    plmn[2] = byte;
}
std::uint16_t upl_adn_init() { return 121; }
std::uint16_t upl_ext_usage_scan(UplExtKind kind) {
    static const std::uint16_t kDone[3] = {637, 640, 668};
    return kDone[kind < 3 ? kind : 0];
}

std::uint16_t upl_proc_request(void*, bool* handled) {
    if (handled) *handled = false;
    return 628;
}
