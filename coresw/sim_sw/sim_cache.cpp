// The SIM data cache.
#include "sim_cache.h"

#include <cstring>

#include "gsm_lib.h"
#include "mon_trace.h"
#include "os_hw.h"
#include "os_mem.h"
#include "sim_drv.h"
#include "sim_l2.h"
#include "sim_msg.h"
#include "sim_trace.h"

namespace {

// An item's bytes count only while its bit in the valid words of g_ctl is set, apart from a few
// items judged by their content or by the service table.
SimCache g_cache;
SimCacheControl g_ctl;
// The cache's own requests and its event go to the other SIM tasks.
void PostEvent(std::uint16_t event, std::uintptr_t arg) { sim_event_post(sim_event_word(event, 1), arg); }
SimCacheHooks g_hooks = sim_cache_hooks_default();

SimCacheItems& I() { return g_cache.items; }

// The interrupt lock for the length of a scope.
struct Lock {
    // No scope in this file encloses another: functions that take the lock themselves are called
    // before it is taken or after it is released. Keep to that when adding calls, so that nothing
    // depends on the interrupt calls nesting.
    Lock() { os_irq_disable(); }
    ~Lock() { os_irq_enable(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};

constexpr std::uint32_t T = 0x270000;

bool HeldA(std::uint32_t bits) { return (g_ctl.valid_a & bits) == bits; }
bool HeldB(std::uint32_t bits) { return (g_ctl.valid_b & bits) == bits; }

// A plain getter: trace, then copy when held.
int Get(std::uint32_t trace, bool held, bool locked, void* out, const void* item, std::size_t size) {
    // The trace comes first, so a call that gives nothing out is traced too. held was settled by
    // the caller before this function ran; GetA and GetB can make the test and the copy under one
    // lock.
    sim_cache_trace(trace, item);
    if (!out) return 0;
    if (locked) {
        Lock lock;
        if (!held) return 0;
        std::memcpy(out, item, size);
        return 1;
    }
    if (!held) return 0;
    std::memcpy(out, item, size);
    return 1;
}

// A getter under the lock whose validity is tested under the lock too.
int GetA(std::uint32_t trace, std::uint32_t bits, void* out, const void* item, std::size_t size, bool locked = true) {
    // With locked set, the test and the copy share one lock, so a reset cannot fall between them.
    // When the item is not held the result is 0 and out keeps its old content.
    sim_cache_trace(trace, item);
    if (!out) return 0;
    if (locked) os_irq_disable();
    const bool held = HeldA(bits);
    if (held) std::memcpy(out, item, size);
    if (locked) os_irq_enable();
    return held ? 1 : 0;
}

int GetB(std::uint32_t trace, std::uint32_t bits, void* out, const void* item, std::size_t size, bool locked = true) {
    sim_cache_trace(trace, item);
    if (!out) return 0;
    if (locked) os_irq_disable();
    const bool held = HeldB(bits);
    if (held) std::memcpy(out, item, size);
    if (locked) os_irq_enable();
    return held ? 1 : 0;
}

// A setter of the kind that compares: stores and marks only a new value,
// then asks for the write-back with `reason`.
void Set(std::uint32_t trace, void* item, const void* value, std::size_t size, std::uint32_t* word,
         std::uint32_t mark, std::uint8_t reason) {
    if (!value) return;
    sim_cache_trace(trace, value);
    bool changed = false;
    {
        Lock lock;
        // An equal value leaves both the item and its mark alone. No valid bit is set here, so an
        // item that was never filled stays closed to its getter even after a set.
        if (std::memcmp(item, value, size) != 0) {
            std::memcpy(item, value, size);
            *word |= mark;
            changed = true;
        }
    }
    // Comes after the lock is released, because this call leads to WritebackSend, which takes the
    // lock again.
    if (changed) sim_cache_changed(reason);
}

// A sequence-number getter: the held value is reduced to its low 3 bits.
int GetSequence(std::uint32_t trace, bool (*held)(), std::uint8_t* item, std::uint8_t* out) {
    // held is a function and not a value, so that it runs under the lock. The stored byte is
    // reduced along with the result: 0x0D becomes 5 in both.
    sim_cache_trace(trace, item);
    if (!out) return 0;
    Lock lock;
    if (!held()) return 0;
    *item &= 0x07;
    *out = *item;
    return 1;
}

// Four services share a byte with two bits each, and both must be set: allocated and activated.
// Service 17 is bits 0 and 1 of byte 4, service 18 bits 2 and 3 of it. The limit of 48 matches the
// table's 12 bytes; without a table no service is active.
bool ServiceActive(unsigned n) {
    if (n == 0 || n > 48 || !HeldA(SIM_VA_SST)) return false;
    const unsigned bit = 2 * ((n - 1) % 4);
    const std::uint8_t b = I().sst[(n - 1) / 4];
    return ((b >> bit) & 3) == 3;
}

bool PlmnEmpty(const std::uint8_t* p) { return p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF; }

// Counts up to the first empty place, so the result is right only while the list has no gaps;
// sim_cache_fplmn_remove closes them. The caller holds the lock.
std::uint8_t FplmnCount() {
    std::uint8_t n = 0;
    while (n < SIM_FPLMN_MAX && !PlmnEmpty(I().fplmn + 3 * n)) ++n;
    return n;
}

// Counts the places, empty ones included, and cuts the number to what the cache can hold.
std::uint8_t PlmnselCount() {
    const std::uint8_t n = g_ctl.file_sizes[SIM_FS_PLMNSEL];
    return n > SIM_PLMNSEL_MAX ? SIM_PLMNSEL_MAX : n;
}

std::uint8_t EccCount() {
    const std::uint8_t n = g_ctl.file_sizes[SIM_FS_ECC];
    return n > SIM_ECC_MAX ? SIM_ECC_MAX : n;
}

// The IMSI digit n (1 to 15): digit 1 in the high nibble of byte 1, then two
// digits a byte, low nibble first.
std::uint8_t ImsiDigit(const std::uint8_t* imsi, unsigned n) {
    // Digit 1 is the high nibble of imsi[1], digits 2 and 3 are the low and high nibble of
    // imsi[2], and digit 15 is the high nibble of imsi[8]. Byte 0, the length, is not read.
    const unsigned nibble = n;  // nibble 0 is the parity nibble of byte 1
    const std::uint8_t b = imsi[1 + nibble / 2];
    return (nibble & 1) ? b >> 4 : b & 0x0F;
}

int HomePlmn(std::uint8_t* plmn, bool two_digit_mnc) {
    if (!plmn) return 0;
    std::uint8_t imsi[9];
    {
        Lock lock;
        if (!HeldA(SIM_VA_IMSI)) return 0;
        std::memcpy(imsi, I().imsi, sizeof imsi);
    }
    const std::uint8_t d1 = ImsiDigit(imsi, 1), d2 = ImsiDigit(imsi, 2), d3 = ImsiDigit(imsi, 3),
                       d4 = ImsiDigit(imsi, 4), d5 = ImsiDigit(imsi, 5), d6 = ImsiDigit(imsi, 6);
    // The digits 262 01 0 give 0x62, 0xF2, 0x10 with two_digit_mnc and 0x62, 0x02, 0x10 without.
    // Only a sixth digit of 0 is turned into the filler 0xF; any other is kept as MNC digit 3.
    plmn[0] = static_cast<std::uint8_t>(d2 << 4 | d1);
    plmn[1] = static_cast<std::uint8_t>((d6 == 0 && two_digit_mnc ? 0x0F : d6) << 4 | d3);
    plmn[2] = static_cast<std::uint8_t>(d5 << 4 | d4);
    return 1;
}

// Sends a request of two bytes after the id {id, b2, b3}.
void SendUpl(std::uint16_t id, std::uint8_t b2, std::uint8_t b3) {
    // The hook is tested before the allocation, so no block is made that has no taker.
    if (!g_hooks.upl_send) return;
    auto* r = static_cast<sim_upl_byte_req*>(sim_upl_alloc(id, sizeof(sim_upl_byte_req)));
    if (!r) return;
    r->bytes[0] = b2;
    r->bytes[1] = b3;
    g_hooks.upl_send(r);
}

// Sends the write-back request when the network data are complete and none
// is pending; true when sent.
bool WritebackSend(std::uint8_t source) {
    if (!sim_cache_net_complete()) return false;
    {
        Lock lock;
        // Testing and setting the flag under one lock lets only one of two competing callers send.
        // The flag then holds back further requests until sim_cache_writeback_done; changes made
        // meanwhile just leave their marks.
        if (sim_flags.location_sent) return false;
        sim_flags.location_sent = 1;
    }
    SendUpl(SIM_UPL_LOCATION_WRITE_BACK, source, 0);
    return true;
}

}  // namespace

// ---- Upper layer ----

SimCache* sim_cache_record() { return &g_cache; }
SimCacheControl* sim_cache_control() { return &g_ctl; }

void sim_cache_fill(void* item, const void* data, std::size_t length, std::uint32_t valid_a, std::uint32_t valid_b) {
    auto* p = static_cast<std::uint8_t*>(item);
    auto* base = reinterpret_cast<std::uint8_t*>(&g_cache);
    // Only addresses inside g_cache are accepted, so the control record cannot be filled this way.
    // A length of 0 needs no data and just sets the valid bits.
    if (p < base || p + length > base + sizeof g_cache || (length && !data)) return;
    Lock lock;
    if (length) std::memcpy(p, data, length);
    // Bits are added and not taken away. The change words stay as they are, so filled data do not
    // count as changes to be written back.
    g_ctl.valid_a |= valid_a;
    g_ctl.valid_b |= valid_b;
}

// The three values are read under one lock and so belong together; nothing is cleared.
// sim_cache_changes_clear removes just the bits it is given, so marks of other items set in
// between survive.
void sim_cache_changes_get(std::uint32_t* change_a, std::uint32_t* change_b, std::uint8_t* tmsi_time) {
    Lock lock;
    if (change_a) *change_a = g_ctl.change_a;
    if (change_b) *change_b = g_ctl.change_b;
    if (tmsi_time) *tmsi_time = g_ctl.tmsi_time_changed;
}

void sim_cache_changes_clear(std::uint32_t change_a, std::uint32_t change_b, bool tmsi_time) {
    Lock lock;
    g_ctl.change_a &= ~change_a;
    g_ctl.change_b &= ~change_b;
    if (tmsi_time) g_ctl.tmsi_time_changed = 0;
}

// Has to follow a write-back request, since WritebackSend refuses new ones until then. It sends
// nothing itself for marks set in the meantime.
void sim_cache_writeback_done() {
    Lock lock;
    sim_flags.location_sent = 0;
}

int sim_cache_service_active(unsigned n) { return ServiceActive(n) ? 1 : 0; }

SimCacheHooks sim_cache_hooks_default() {
    SimCacheHooks hooks;
    hooks.upl_send = sim_upl_send;
    hooks.event_post = PostEvent;
    return hooks;
}

// Replaces the whole set without falling back on defaults. A member may be null, as each is tested
// before it is called.
void sim_cache_hooks_set(const SimCacheHooks& hooks) { g_hooks = hooks; }

// ---- Reset and write-back ----

void sim_cache_reset() {
    sim_cache_trace(T | 0x1E, nullptr);
    Lock lock;
    const std::uint8_t chv1 = I().chv1_state;
    // The fill makes the PLMN lists, the TMSI and the provider name read as empty, and the CHV1
    // state is carried over it. The items cleared to 0 further down include the record counts,
    // where DialHeld takes 0 as none.
    std::memset(&g_cache, 0xFF, sizeof g_cache);
    I().chv1_state = chv1;
    g_ctl.range_held[0] = g_ctl.range_held[1] = 0;
    // With these words at 0 the getters that test a valid bit refuse until new data are filled in.
    // The PLMN walk position, the dial_pending bits and the location_sent flag are not touched by
    // the reset.
    g_ctl.valid_a = g_ctl.valid_b = 0;
    g_ctl.change_a = g_ctl.change_b = 0;
    g_ctl.tmsi_time_changed = 0;
    std::memset(g_ctl.file_sizes, 0, sizeof g_ctl.file_sizes);
    std::memset(&I().adn_size, 0, sizeof I().adn_size);
    std::memset(&I().fdn_size, 0, sizeof I().fdn_size);
    std::memset(&I().sdn_size, 0, sizeof I().sdn_size);
    std::memset(I().pcn_info, 0, sizeof I().pcn_info);
    // Only the first cell of each type is set to 0; the others keep 0xFF.
    for (auto& table : I().cells) std::memset(table[0], 0, sizeof table[0]);
    std::memset(I().range_head, 0, sizeof I().range_head);
    std::memset(I().home_zone, 0, sizeof I().home_zone);
}

int sim_cache_net_complete() {
    sim_cache_trace(T | 0x1C, nullptr);
    Lock lock;
    // All six items must be held; one missing item holds back every write-back request.
    return HeldA(SIM_VA_SST | SIM_VA_IMSI | SIM_VA_LOCI | SIM_VA_KC | SIM_VA_ACC | SIM_VA_FPLMN) ? 1 : 0;
}

void sim_cache_changed(std::uint8_t reason) {
    // Reasons 1 and 2 send nothing and rely on the marks the setter left; only 3 asks for the
    // write-back at once.
    if (reason != 3) return;
    WritebackSend(0);
}

int sim_cache_writeback_request(std::uint8_t reason) {
    if (reason != 3) return 0;
    // The 1 goes out in the message where sim_cache_changed sends 0. The result is 0 also when the
    // data are incomplete or a request is still pending.
    return WritebackSend(1) ? 1 : 0;
}

// ---- Getters ----

int sim_cache_sst_get(std::uint8_t* out) { return GetA(T | 0x00, SIM_VA_SST, out, I().sst, 12, false); }
int sim_cache_iccid_get(std::uint8_t* out) { return GetA(T | 0x02, SIM_VA_ICCID, out, I().iccid, 10, false); }

std::uint8_t sim_cache_iccid_compare_get() { return HeldA(SIM_VA_ICCID) ? I().iccid_compare : 0; }

int sim_cache_imsi_get(std::uint8_t* out) {
    sim_cache_trace(T | 0x70, I().imsi);
    if (!out) return 0;
    if (!HeldA(SIM_VA_IMSI)) {
        // Unlike GetA, this writes to out on failure too, so the caller gets nine 0xFF bytes and
        // not its old content.
        std::memset(out, 0xFF, 9);
        return 0;
    }
    std::memcpy(out, I().imsi, 9);
    return 1;
}

int sim_cache_tmsi_get(std::uint8_t* out) {
    sim_cache_trace(T | 0x03, nullptr);
    if (!out) return 0;
    Lock lock;
    // Four 0xFF bytes mean that no TMSI is assigned. PlmnEmpty serves here only to test the first
    // three of them.
    if (!HeldA(SIM_VA_LOCI) || (PlmnEmpty(I().tmsi) && I().tmsi[3] == 0xFF)) return 0;
    std::memcpy(out, I().tmsi, 4);
    return 1;
}

int sim_cache_lai_get(std::uint8_t* out) { return GetA(T | 0x05, SIM_VA_LOCI, out, I().lai, 5); }
int sim_cache_tmsi_time_get(std::uint8_t* out) { return GetA(T | 0x0B, SIM_VA_LOCI, out, &I().tmsi_time, 1); }
int sim_cache_lus_get(std::uint8_t* out) { return GetA(T | 0x13, SIM_VA_LOCI, out, &I().lus, 1); }
int sim_cache_kc_get(std::uint8_t* out) { return GetA(T | 0x07, SIM_VA_KC, out, I().kc, 8); }

int sim_cache_cksn_get(std::uint8_t* out) {
    // The sequence number has no valid bit of its own and counts as held together with Kc.
    return GetSequence(T | 0x09, [] { return HeldA(SIM_VA_KC); }, &I().cksn, out);
}

int sim_cache_bcch_get(std::uint8_t* out) { return GetA(T | 0x20, SIM_VA_BCCH, out, I().bcch, 16); }
int sim_cache_acc_get(std::uint8_t* out) { return GetA(T | 0x71, SIM_VA_ACC, out, I().acc, 2, false); }
int sim_cache_fplmn_get(std::uint8_t* out) { return GetA(T | 0x3F, SIM_VA_FPLMN, out, I().fplmn, 12); }
int sim_cache_admin_get(std::uint8_t* out) { return GetA(T | 0x6E, SIM_VA_AD, out, &I().admin[0], 1); }
int sim_cache_phase_get(std::uint8_t* out) { return GetA(T | 0x6D, SIM_VA_AD, out, I().phase, 4); }

int sim_cache_acm_get(std::uint8_t kind, std::uint32_t* out) {
    if (kind == 0) return GetA(T | 0x68, SIM_VA_ACM, out, &I().acm1, 4);
    if (kind == 1) return GetA(T | 0x68, SIM_VA_ACM2, out, &I().acm2, 4);
    return 0;
}

int sim_cache_acm_max_get(std::uint32_t* out) { return GetA(T | 0x69, SIM_VA_ACMMAX, out, &I().acm_max, 4); }
int sim_cache_puct_get(std::uint8_t* out) { return GetA(T | 0x36, SIM_VA_PUCT, out, I().puct, 8); }

int sim_cache_lp_get(std::uint8_t* out, std::uint8_t* length) {
    std::uint8_t n = g_ctl.file_sizes[SIM_FS_LP];
    // out should have room for SIM_LP_MAX bytes, as the caller learns the real length only
    // afterwards. length is written only on success.
    if (n > SIM_LP_MAX) n = SIM_LP_MAX;
    const int held = GetA(T | 0x23, SIM_VA_LP, out, I().lp, n, false);
    if (held && length) *length = n;
    return held;
}

int sim_cache_fdn_state_get(std::uint8_t* out) { return GetA(T | 0x29, SIM_VA_FDN, out, &I().fdn_state, 1, false); }
int sim_cache_chv1_state_get(std::uint8_t* out) { return GetA(T | 0x21, SIM_VA_CHV1, out, &I().chv1_state, 1, false); }
int sim_cache_chv2_state_get(std::uint8_t* out) { return GetA(T | 0x28, SIM_VA_CHV2, out, &I().chv2_state, 1, false); }
int sim_cache_hplmn_period_get(std::uint8_t* out) {
    return GetA(T | 0x2A, SIM_VA_HPLMN, out, &I().hplmn_period, 1, false);
}
int sim_cache_smss_get(std::uint8_t* out) { return GetA(T | 0x25, SIM_VA_SMSS, out, I().smss, 8); }
int sim_cache_vmwf_get(std::uint8_t* out) { return GetA(T | 0x2F, SIM_VA_VMWF, out, I().vmwf, 4); }

int sim_cache_cff_get(std::uint8_t* out) {
    sim_cache_trace(T | 0x31, nullptr);
    if (!out) return 0;
    Lock lock;
    // The valid bit is not enough for this item, nor for the pcn_info, ons and csp items below:
    // the feature flag must be on as well.
    if (!HeldA(SIM_VA_CFF) || !g_ctl.info_num_feature) return 0;
    std::memcpy(out, I().cff, 4);
    return 1;
}

int sim_cache_pcn_info_get(std::uint8_t* out) {
    return Get(T | 0x37, HeldA(SIM_VA_PCN) && g_ctl.info_num_feature, false, out, I().pcn_info, 8);
}

int sim_cache_ons_get(std::uint8_t* out, std::uint8_t* length) {
    // The sum is formed as unsigned, so a size of 255 gives 256 and not 0 before it is cut to
    // SIM_ONS_MAX.
    unsigned n = g_ctl.file_sizes[SIM_FS_ONS] + 1u;
    if (n > SIM_ONS_MAX) n = SIM_ONS_MAX;
    const int held = Get(T | 0x33, HeldA(SIM_VA_ONS) && g_ctl.info_num_feature, false, out, I().ons, n);
    if (held && length) *length = static_cast<std::uint8_t>(n);
    return held;
}

int sim_cache_csp_get(std::uint8_t kind, std::uint8_t* out) {
    const std::uint8_t* item = nullptr;
    if (g_ctl.info_num_feature) {
        // Kind 1 prefers csp[1] and falls back on csp[0]; kind 0 takes csp[0] only, and any other
        // kind finds nothing.
        if (kind == 1 && HeldA(SIM_VA_CSP1)) item = I().csp[1];
        else if ((kind == 0 || kind == 1) && HeldA(SIM_VA_CSP0)) item = I().csp[0];
    }
    // With nothing held, csp[0] is passed only to give the trace an address; the false second
    // argument keeps it from being copied.
    return Get(T | 0x6B, item != nullptr, false, out, item ? item : I().csp[0], 40);
}

int sim_cache_cbmi_get(std::uint8_t* out) { return GetA(T | 0x38, SIM_VA_CBMI, out, I().cbmi, 30); }
int sim_cache_6f9f_get(std::uint8_t* out) { return GetA(T | 0x2D, SIM_VA_6F9F, out, I().rec_6f9f, 4); }
int sim_cache_6f92_get(std::uint8_t* out) { return GetA(T | 0x35, SIM_VA_6F92, out, I().rec_6f92, 4); }
int sim_cache_6f9b_get(std::uint8_t* out) { return GetA(T | 0x6A, SIM_VA_6F9B, out, &I().byte_6f9b, 1); }
int sim_cache_home_zone_get(std::uint8_t* out) {
    return GetB(T | 0x74, SIM_VB_HOME_ZONE, out, I().home_zone, sizeof I().home_zone);
}
int sim_cache_cbmid_get(std::uint8_t* out) { return GetB(T | 0x77, SIM_VB_CBMID, out, I().cbmid, 10); }
int sim_cache_ptmsi_get(std::uint8_t* out) { return GetB(T | 0x79, SIM_VB_GPRS_LOCI, out, I().ptmsi, 4); }
int sim_cache_ptmsi_sig_get(std::uint8_t* out) { return GetB(T | 0x81, SIM_VB_GPRS_LOCI, out, I().ptmsi_sig, 3); }
int sim_cache_rai_get(std::uint8_t* out) { return GetB(T | 0x7B, SIM_VB_GPRS_LOCI, out, I().rai, 6); }
int sim_cache_raus_get(std::uint8_t* out) { return GetB(T | 0x83, SIM_VB_GPRS_LOCI, out, &I().raus, 1); }
int sim_cache_gprs_kc_get(std::uint8_t* out) { return GetB(T | 0x7D, SIM_VB_GPRS_KC, out, I().gprs_kc, 8); }

int sim_cache_gprs_cksn_get(std::uint8_t* out) {
    return GetSequence(T | 0x7F, [] { return HeldB(SIM_VB_GPRS_KC); }, &I().gprs_cksn, out);
}

// No valid bit of its own is asked: service 17 must be active and the first name byte neither 0
// nor 0xFF. A reset leaves 0xFF there, so a name not yet read is not given out.
int sim_cache_spn_get(std::uint8_t* out) {
    // The name's first byte follows the display condition byte.
    const bool held = ServiceActive(17) && I().spn[1] != 0 && I().spn[1] != 0xFF;
    return Get(T | 0x42, held, false, out, I().spn, sizeof I().spn);
}

namespace {
// A size is given out only when the service is active, the count is not 0 and the pending bit is
// clear. The callers pair service 2 with bit 0, 3 with bit 1 and 18 with bit 2.
bool DialHeld(unsigned service, unsigned pending_bit, unsigned count) {
    return ServiceActive(service) && count != 0 && !(g_ctl.dial_pending & (1u << pending_bit));
}
}  // namespace

int sim_cache_adn_size_get(SimDialSize* out) {
    return Get(T | 0x49, DialHeld(2, 0, I().adn_size.count), false, out, &I().adn_size, sizeof *out);
}
int sim_cache_fdn_size_get(SimDialSize* out) {
    return Get(T | 0x48, DialHeld(3, 1, I().fdn_size.count), false, out, &I().fdn_size, sizeof *out);
}
int sim_cache_sdn_size_get(SimSdnSize* out) {
    return Get(T | 0x73, DialHeld(18, 2, I().sdn_size.count), false, out, &I().sdn_size, sizeof *out);
}

int sim_cache_aoc_get(std::uint8_t* out) {
    if (!out || !ServiceActive(5)) return 0;
    std::memcpy(out, I().aoc, sizeof I().aoc);
    return 1;
}

void sim_cache_card_status_get(sim_card_status* out) {
    if (out) sim_l2_card_status_get(out);
}

std::uint8_t sim_cache_atr_get(std::uint8_t* out) {
    // Read into a local buffer first, so a call with a null out still returns the length.
    std::uint8_t atr[SIM_DRV_ATR_MAX];
    const std::uint8_t n = sim_l2_atr_get(atr);
    if (out && n) std::memcpy(out, atr, n);
    return n;
}

void sim_cache_file_sizes_get(std::uint8_t* out) {
    sim_cache_trace(T | 0x26, nullptr);
    if (out) std::memcpy(out, g_ctl.file_sizes, sizeof g_ctl.file_sizes);
}

std::uint8_t* sim_cache_records_copy(std::uint16_t* count) {
    // The two size bytes join to a length in bytes: low 0x30 and high 0x01 give 0x0130 = 304, or
    // 38 records of 8 if the cache holds that many. A remainder below 8 is dropped.
    std::uint16_t bytes = static_cast<std::uint16_t>(g_ctl.file_sizes[SIM_FS_RECORDS_LO] |
                                                     g_ctl.file_sizes[SIM_FS_RECORDS_HI] << 8);
    if (bytes > sizeof g_cache.records) bytes = sizeof g_cache.records;
    const std::uint16_t n = bytes / 8;
    if (count) *count = 0;
    if (n == 0) return nullptr;
    // Allocated before the lock is taken, which keeps the locked part to the copy. The block
    // passes to the caller; null with a count of 0 means no records or no memory.
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(n * 8u));
    if (!block) return nullptr;
    {
        Lock lock;
        std::memcpy(block, g_cache.records, n * 8u);
    }
    if (count) *count = n;
    return block;
}

std::uint8_t sim_cache_upl_byte_get(unsigned which) {
    switch (which) {
    case 0: return g_ctl.file_sizes[SIM_FS_UPL_BYTE];
    case 1: return I().upl_startup;
    case 2: return I().adn_after;
    default: return 0;
    }
}

int sim_cache_charge_service() {
    sim_cache_trace(T | 0x3E, nullptr);
    return ServiceActive(5) ? 1 : 0;
}

// ---- Setters ----

void sim_cache_tmsi_set(const std::uint8_t* tmsi) { Set(T | 0x04, I().tmsi, tmsi, 4, &g_ctl.change_a, SIM_CA_TMSI, 3); }

void sim_cache_lai_set(const std::uint8_t* lai) {
    if (!lai) return;
    sim_cache_trace(T | 0x06, lai);
    bool changed = false;
    {
        Lock lock;
        // gsm_lai_equal decides here and not memcmp, so a value it takes as the same area leaves
        // the stored bytes and the mark unchanged.
        if (!gsm_lai_equal(I().lai, lai)) {
            std::memcpy(I().lai, lai, 5);
            g_ctl.change_a |= SIM_CA_LAI;
            changed = true;
        }
    }
    if (changed) sim_cache_changed(3);
}

void sim_cache_tmsi_time_set(std::uint8_t value) {
    sim_cache_trace(T | 0x0C, &value);
    bool changed = false;
    {
        Lock lock;
        if (I().tmsi_time != value) {
            I().tmsi_time = value;
            // This item has a flag of its own and no bit in the change words. Reason 1 below sends
            // no write-back, so the flag waits until it is read through sim_cache_changes_get.
            g_ctl.tmsi_time_changed = 1;
            changed = true;
        }
    }
    if (changed) sim_cache_changed(1);
}

void sim_cache_lus_set(std::uint8_t value) { Set(T | 0x14, &I().lus, &value, 1, &g_ctl.change_a, SIM_CA_LUS, 3); }

void sim_cache_cksn_set(std::uint8_t value) {
    sim_cache_trace(T | 0x0A, &value);
    {
        Lock lock;
        // Stored and marked without a comparison, even for an equal value. Reason 2 below sends
        // nothing.
        I().cksn = value;
        g_ctl.change_b |= SIM_CB_CKSN;
    }
    sim_cache_changed(2);
}

void sim_cache_bcch_set(const std::uint8_t* bcch) {
    if (!bcch) return;
    sim_cache_trace(T | 0x6F, bcch);
    bool changed = false;
    {
        Lock lock;
        if (std::memcmp(I().bcch, bcch, 16) != 0) {
            std::memcpy(I().bcch, bcch, 16);
            g_ctl.change_b |= SIM_CB_BCCH;
            changed = true;
        }
        // Unlike Set, this marks the item as held, even for equal bytes, so its getter works
        // without an earlier sim_cache_fill.
        g_ctl.valid_a |= SIM_VA_BCCH;
    }
    if (changed) sim_cache_changed(1);
}

void sim_cache_smss_set(const std::uint8_t* v) { Set(T | 0x24, I().smss, v, 8, &g_ctl.change_b, SIM_CB_SMSS, 3); }
void sim_cache_vmwf_set(const std::uint8_t* v) { Set(T | 0x2E, I().vmwf, v, 4, &g_ctl.change_b, SIM_CB_VMWF, 3); }
void sim_cache_cff_set(const std::uint8_t* v) { Set(T | 0x30, I().cff, v, 4, &g_ctl.change_b, SIM_CB_CFF, 3); }
void sim_cache_6f9f_set(const std::uint8_t* v) { Set(T | 0x2C, I().rec_6f9f, v, 4, &g_ctl.change_b, SIM_CB_6F9F, 3); }
void sim_cache_6f92_set(const std::uint8_t* v) { Set(T | 0x34, I().rec_6f92, v, 4, &g_ctl.change_b, SIM_CB_6F92, 3); }
void sim_cache_cbmi_set(const std::uint8_t* v) { Set(T | 0x39, I().cbmi, v, 30, &g_ctl.change_b, SIM_CB_CBMI, 3); }
void sim_cache_ptmsi_set(const std::uint8_t* v) { Set(T | 0x7A, I().ptmsi, v, 4, &g_ctl.change_b, SIM_CB_PTMSI, 3); }
void sim_cache_ptmsi_sig_set(const std::uint8_t* v) {
    Set(T | 0x82, I().ptmsi_sig, v, 3, &g_ctl.change_b, SIM_CB_PTMSI_SIG, 3);
}
void sim_cache_rai_set(const std::uint8_t* v) { Set(T | 0x7C, I().rai, v, 6, &g_ctl.change_b, SIM_CB_RAI, 3); }
void sim_cache_raus_set(std::uint8_t v) { Set(T | 0x84, &I().raus, &v, 1, &g_ctl.change_b, SIM_CB_RAUS, 3); }

void sim_cache_gprs_cksn_set(std::uint8_t value) {
    sim_cache_trace(T | 0x80, &value);
    {
        Lock lock;
        I().gprs_cksn = value;
        g_ctl.change_b |= SIM_CB_GPRS_CKSN;
    }
    sim_cache_changed(2);
}

// ---- PLMNs ----

// The network library's rule: MNC digit 3 as 0xF or 0 is the same.
int sim_plmn_equal(const std::uint8_t* a, const std::uint8_t* b) { return a && b && gsm_plmn_equal(a, b) ? 1 : 0; }

int sim_cache_hplmn(std::uint8_t* plmn) {
    sim_cache_trace(T | 0x1B, nullptr);
    return HomePlmn(plmn, true);
}

// Gives the sixth IMSI digit as it stands, where sim_cache_hplmn puts 0xF in place of a 0.
int sim_imsi_home_plmn_get(std::uint8_t* plmn) { return HomePlmn(plmn, false); }

std::uint8_t sim_cache_fplmn_lookup(const std::uint8_t* plmn) {
    sim_cache_trace(T | 0x12, nullptr);
    if (!plmn) return 6;
    std::uint8_t home[3];
    // The home network counts as not forbidden even if the list contains it; without an IMSI the
    // list alone decides. The test comes before the lock because sim_cache_hplmn takes it too.
    if (sim_cache_hplmn(home) && sim_plmn_equal(home, plmn)) return 6;
    Lock lock;
    for (unsigned i = 0; i < SIM_FPLMN_MAX; ++i)
        if (sim_plmn_equal(I().fplmn + 3 * i, plmn)) return 5;
    return 6;
}

void sim_cache_fplmn_add(const std::uint8_t* plmn) {
    if (!plmn) return;
    sim_cache_trace(T | 0x10, nullptr);
    bool listed = false;
    {
        Lock lock;
        for (unsigned i = 0; i < SIM_FPLMN_MAX; ++i) listed = listed || sim_plmn_equal(I().fplmn + 3 * i, plmn);
    }
    // A listed code is taken out first so that it ends up last, as the newest: adding B to A B C D
    // gives A C D B.
    if (listed) sim_cache_fplmn_remove(plmn);
    {
        Lock lock;
        std::uint8_t n = FplmnCount();
        if (n == SIM_FPLMN_MAX) {
            // A full list drops its oldest entry: adding E to A B C D gives B C D E. Source and
            // target overlap, hence memmove.
            std::memmove(I().fplmn, I().fplmn + 3, 9);
            n = SIM_FPLMN_MAX - 1;
        }
        std::memcpy(I().fplmn + 3 * n, plmn, 3);
        g_ctl.change_b |= SIM_CB_FPLMN;
    }
    sim_cache_changed(3);
}

void sim_cache_fplmn_remove(const std::uint8_t* plmn) {
    if (!plmn) return;
    sim_cache_trace(T | 0x11, nullptr);
    // The home PLMN is never listed as forbidden: the lookup answers 6 for it.
    if (sim_cache_fplmn_lookup(plmn) != 5) return;
    Lock lock;
    std::uint8_t* f = I().fplmn;
    for (unsigned i = 0; i < SIM_FPLMN_MAX; ++i)
        if (sim_plmn_equal(f + 3 * i, plmn)) std::memset(f + 3 * i, 0xFF, 3);
    // Moves the empty places to the end, so that the first gap FplmnCount meets is the true end:
    // A, empty, C, D becomes A, C, D, empty. One pass fewer than there are places is enough for
    // any pattern.
    for (unsigned pass = 0; pass + 1 < SIM_FPLMN_MAX; ++pass)
        for (unsigned i = 0; i + 1 < SIM_FPLMN_MAX; ++i)
            if (PlmnEmpty(f + 3 * i) && !PlmnEmpty(f + 3 * (i + 1))) {
                std::memcpy(f + 3 * i, f + 3 * (i + 1), 3);
                std::memset(f + 3 * (i + 1), 0xFF, 3);
            }
    g_ctl.change_b |= SIM_CB_FPLMN;
}

int sim_cache_plmnsel_first(std::uint8_t* plmn) {
    sim_cache_trace(T | 0x15, nullptr);
    Lock lock;
    // plmn_walk is the index of the next entry to give. All callers share it, so a new first call
    // restarts a walk in progress.
    g_ctl.plmn_walk = 0;
    if (!plmn || !HeldA(SIM_VA_PLMNSEL) || PlmnselCount() == 0 || PlmnEmpty(I().plmn_sel)) return 0;
    std::memcpy(plmn, I().plmn_sel, 3);
    g_ctl.plmn_walk = 1;
    return 1;
}

int sim_cache_plmnsel_next(std::uint8_t* plmn) {
    sim_cache_trace(T | 0x16, nullptr);
    Lock lock;
    const std::uint8_t n = PlmnselCount();
    // The walk ends after the last place or, below, at the first empty entry. Both set the
    // position to 0, so a further call begins again with entry 0.
    if (!plmn || !HeldA(SIM_VA_PLMNSEL) || g_ctl.plmn_walk >= n) {
        g_ctl.plmn_walk = 0;
        return 0;
    }
    const std::uint8_t* entry = I().plmn_sel + 3 * g_ctl.plmn_walk;
    if (PlmnEmpty(entry)) {
        g_ctl.plmn_walk = 0;
        return 0;
    }
    std::memcpy(plmn, entry, 3);
    ++g_ctl.plmn_walk;
    return 1;
}

void sim_cache_plmnsel_list(std::uint8_t* out) {
    sim_cache_trace(T | 0x1F, nullptr);
    if (!out) return;
    // out needs SIM_PLMNSEL_MAX * 3 bytes whatever the file's size; places beyond it stay 0xFF.
    std::memset(out, 0xFF, SIM_PLMNSEL_MAX * 3);
    Lock lock;
    if (HeldA(SIM_VA_PLMNSEL)) std::memcpy(out, I().plmn_sel, PlmnselCount() * 3u);
}

std::uint8_t sim_cache_plmnsel_member(const std::uint8_t* plmn) {
    if (!plmn) return 4;
    Lock lock;
    if (!HeldA(SIM_VA_PLMNSEL)) return 4;
    for (unsigned i = 0; i < PlmnselCount(); ++i)
        if (sim_plmn_equal(I().plmn_sel + 3 * i, plmn)) return 3;
    return 4;
}

void sim_cache_plmnsel_remove(const std::uint8_t* plmn) {
    if (!plmn) return;
    bool moved = false;
    {
        Lock lock;
        std::uint8_t* list = I().plmn_sel;
        const std::uint8_t n = PlmnselCount();
        for (unsigned i = 0; i < n; ++i)
            if (sim_plmn_equal(list + 3 * i, plmn)) {
                std::memset(list + 3 * i, 0xFF, 3);
                sim_cache_trace(T | 0x18, nullptr);
            }
        // Compaction: the held codes move forward over the emptied places.
        unsigned to = 0;
        // to counts the codes kept so far, so a code moves only when a gap lies before it. With A
        // blanked in A B C, B goes to place 0 and C to place 1, and place 2 ends up empty.
        for (unsigned from = 0; from < n; ++from) {
            if (PlmnEmpty(list + 3 * from)) continue;
            if (from != to) {
                std::memcpy(list + 3 * to, list + 3 * from, 3);
                std::memset(list + 3 * from, 0xFF, 3);
                sim_cache_trace(T | 0x19, nullptr);
                moved = true;
            }
            ++to;
        }
        if (moved) g_ctl.change_b |= SIM_CB_PLMNSEL;
    }
    if (moved) sim_cache_changed(3);
}

std::uint8_t sim_cache_plmnsel_count() { return PlmnselCount(); }

int sim_cache_reg_identity(std::uint8_t* out) {
    sim_cache_trace(T | 0x1D, nullptr);
    if (!out) return 0;
    Lock lock;
    const std::uint8_t* t = I().tmsi;
    if (HeldA(SIM_VA_LOCI) && !(t[0] == 0xFF && t[1] == 0xFF && t[2] == 0xFF && t[3] == 0xFF)) {
        // Mobile identity layout: 5 bytes follow, 0xF4 marks a TMSI, and 0xFF pads to the 9 bytes
        // an IMSI takes. The IMSI is given out only when no TMSI is held.
        const std::uint8_t id[9] = {5, 0xF4, t[0], t[1], t[2], t[3], 0xFF, 0xFF, 0xFF};
        std::memcpy(out, id, sizeof id);
        return 1;
    }
    if (HeldA(SIM_VA_IMSI)) {
        std::memcpy(out, I().imsi, 9);
        return 1;
    }
    return 0;
}

std::uint8_t sim_cache_hplmn_range_test(std::uint8_t index, const std::uint8_t* plmn, std::uint16_t value) {
    std::uint8_t result = 2;
    std::uint8_t home[3];
    // index is tested before it is used on range_held. The result stays 2 when no comparison is
    // possible, for want of a valid argument, a held table or an IMSI; 0 means another network or
    // a value outside the ranges.
    if (index < 2 && plmn && g_ctl.range_held[index] == 1 && HomePlmn(home, true)) {
        result = 0;
        if (sim_plmn_equal(home, plmn)) {
            Lock lock;
            const std::uint8_t* r = I().range[index];
            const std::uint8_t n = r[0] > SIM_RANGE_MAX ? SIM_RANGE_MAX : r[0];
            for (unsigned i = 0; i < n; ++i) {
                const std::uint8_t* b = r + 1 + 4 * i;
                // A range is 4 bytes, upper bound first, each with its high byte first and both
                // included: 01 F4 01 2C covers 300 to 500, so 400 gives 1.
                const std::uint16_t upper = static_cast<std::uint16_t>(b[0] << 8 | b[1]);
                const std::uint16_t lower = static_cast<std::uint16_t>(b[2] << 8 | b[3]);
                if (value >= lower && value <= upper) result = 1;
            }
        }
    }
    sim_cache_trace(T | 0x5C, &result);
    return result;
}

// ---- Emergency call codes ----

int sim_cache_ecc_find(const char* code) {
    sim_cache_trace(T | 0x44, nullptr);
    if (!code || !HeldB(SIM_VB_ECC)) return 0;
    // Whole codes are compared, so 11 does not match 112. strncmp stops after 8 characters, and
    // the length test then rules out any longer code that begins alike.
    for (unsigned i = 0; i < EccCount(); ++i)
        if (std::strncmp(I().ecc_text[i], code, 8) == 0 && std::strlen(code) < 8) return 1;
    return 0;
}

void sim_cache_ecc_list(char* out) {
    sim_cache_trace(T | 0x45, nullptr);
    if (!out) return;
    std::memset(out, 0, SIM_ECC_MAX * 8);
    if (!HeldB(SIM_VB_ECC)) return;
    for (unsigned i = 0; i < EccCount(); ++i) {
        std::memcpy(out + 8 * i, I().ecc_text[i], 8);
        // Forces an end into the eighth byte, so each text is terminated whatever the cache holds.
        out[8 * i + 7] = 0;
    }
}

void sim_cache_ecc_raw(std::uint8_t* out) {
    sim_cache_trace(T | 0x46, nullptr);
    if (!out) return;
    std::memset(out, 0xFF, 24);
    // Each group of 8 bytes takes two codes in bytes 0 to 5 and keeps 0xFF in 6 and 7. Code 3 goes
    // to 8 + 3 = 11, and code 5 would fill bytes 19 to 21 of the 24.
    for (unsigned i = 0; i < SIM_ECC_MAX; ++i) std::memcpy(out + 8 * (i / 2) + 3 * (i % 2), I().ecc_raw[i], 3);
}

std::uint8_t sim_cache_ecc_count() {
    sim_cache_trace(T | 0x47, nullptr);
    return HeldB(SIM_VB_ECC) ? EccCount() : 0;
}

// ---- Home zone cells ----

int sim_cache_cell_get(std::uint8_t type, std::uint8_t index, std::uint8_t* out) {
    sim_cache_trace(T | 0x75, nullptr);
    if (!out || type < 1 || type > 4 || index < 1 || index > SIM_HZ_CELLS) return 0;
    Lock lock;
    // Each type has its own valid bit, side by side: type 3 tests SIM_VB_CELLS shifted by 2. Types
    // and indexes count from 1, the arrays from 0.
    if (!HeldB(SIM_VB_CELLS << (type - 1))) return 0;
    std::memcpy(out, I().cells[type - 1][index - 1], 4);
    return 1;
}

void sim_cache_cell_set(std::uint8_t type, std::uint8_t index, const std::uint8_t* cell) {
    sim_cache_trace(T | 0x76, nullptr);
    if (!cell || type < 1 || type > 4 || index < 1 || index > SIM_HZ_CELLS) return;
    {
        Lock lock;
        std::memcpy(I().cells[type - 1][index - 1], cell, 4);
        // Marked without a comparison. The change is announced by a message of its own with type
        // and index, sent once the lock is released, and not by a write-back request.
        g_ctl.change_b |= SIM_CB_CELLS << (type - 1);
    }
    SendUpl(SIM_UPL_CELL_ITEM_CHANGED, type, index);
}

// ---- Ciphering indicator, idle test ----

void sim_cache_cipher_indicator() {
    sim_cache_trace(T | 0x78, nullptr);
    std::uintptr_t state = 0;
    {
        Lock lock;
        // State 0 is posted while the admin data are not held or the phase byte is 0; otherwise 1
        // means the bit is set and 2 that it is clear.
        if (HeldB(SIM_VB_ADMIN) && I().phase[0] != 0) state = (I().admin[2] & 0x01) ? 1 : 2;
    }
    if (g_hooks.event_post) g_hooks.event_post(SIM_EV_CACHE_STATE, state);
}

int sim_cache_idle() {
    if (!g_hooks.upl_waiting || !g_hooks.clock_stop_mode || !g_hooks.clock_stopped) return 0;
    if (!g_hooks.upl_waiting()) return 0;
    std::uint8_t phase = 0;
    {
        Lock lock;
        phase = I().phase[0];
    }
    const std::uint8_t mode = g_hooks.clock_stop_mode();
    // Phase 0 accepts clock stop mode 1 only, any other phase every mode but 0. With phase 0 and
    // mode 2 the answer is 0 and clock_stopped is not called.
    const bool allowed = phase == 0 ? mode == 1 : mode != 0;
    return allowed && g_hooks.clock_stopped() ? 1 : 0;
}
