// The upper layer's elementary files: the expected lengths, the file reader
// with its parser per file, the read-or-initialise variant, the file size
// and the write-back of the changed cache items.
#include "upl_files.h"

#include <algorithm>
#include <cstring>

#include "gsm_lib.h"
#include "os_hw.h"
#include "os_mem.h"
#include "sim_cause.h"
#include "sim_l2.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"

namespace {

constexpr std::size_t kPiece = 255;      // READ BINARY bytes a command
constexpr std::size_t kPieceLong = 252;  // a command's bytes when the file is longer

UplFileOps g_ops = upl_file_ops_default();
UplFilesState g_state{};

SimCacheItems& I() { return sim_cache_record()->items; }
SimCacheControl& C() { return *sim_cache_control(); }

// The interrupt lock for the length of a scope.
struct Lock {
    Lock() { os_irq_disable(); }
    ~Lock() { os_irq_enable(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};

// ---- The card operations of the card exchange ----

std::uint16_t CardReadBinary(void*, std::uint16_t offset, std::uint8_t length, std::uint8_t* data, std::uint8_t* got) {
    void* answer = nullptr;
    const std::uint16_t code = sim_cmd_read_binary(offset, length, &answer);
    *got = 0;
    if (code == SIM_ANS_READ_BINARY && answer) {
        const auto* a = static_cast<const sim_l2_answer_data*>(answer);
        *got = std::min(a->length, length);
        std::memcpy(data, a->data ? a->data : a->bytes, *got);
    }
    if (answer) os_block_dealloc(answer);
    return code;
}

std::uint16_t CardUpdateBinary(void*, std::uint16_t offset, std::uint8_t length, const std::uint8_t* data) {
    return sim_cmd_update_binary(offset, length, data);
}

std::uint16_t CardEfInfo(void*, UplEfInfo* info) {
    void* answer = nullptr;
    const std::uint16_t code = sim_cmd_get_response(&answer);
    if (code == SIM_ANS_SELECT_EF && answer) {
        const auto* a = static_cast<const sim_l2_answer_ef*>(answer);
        info->size = a->file_size;
        info->structure = a->bytes[SIM_L2_EF_STRUCTURE];
        info->record_length = a->bytes[SIM_L2_EF_RECORD_LENGTH];
        info->status = a->bytes[12 - 5];
        std::memcpy(info->access, a->bytes + (9 - 5), sizeof info->access);
    }
    if (answer) os_block_dealloc(answer);
    return code;
}

std::uint16_t CardActivate(void*) { return sim_cmd_activate(); }

std::uint16_t ReadBinary(std::uint16_t offset, std::uint8_t length, std::uint8_t* data, std::uint8_t* got) {
    *got = 0;
    if (!g_ops.read_binary) return SIM_ANS_ERROR;
    const std::uint16_t code = g_ops.read_binary(g_ops.context, offset, length, data, got);
    if (*got > length) *got = length;
    return code;
}

std::uint16_t UpdateBinary(std::uint16_t offset, std::uint8_t length, const std::uint8_t* data) {
    return g_ops.update_binary ? g_ops.update_binary(g_ops.context, offset, length, data) : SIM_ANS_ERROR;
}

std::uint16_t EfInfo(UplEfInfo* info) {
    *info = UplEfInfo{};
    return g_ops.ef_info ? g_ops.ef_info(g_ops.context, info) : SIM_ANS_ERROR;
}

// ---- Parsing helpers ----

// Characters up to the first 0xFF (at most `max`) converted from the SIM
// alphabet into `out`, terminated; returns their count.
std::size_t ConvertText(const std::uint8_t* in, std::size_t max, std::uint8_t* out) {
    std::size_t n = 0;
    while (n < max && in[n] != 0xFF) ++n;
    std::memcpy(out, in, n);
    if (n) gsm_alphabet_convert(GSM_CONVERT_TO_PHONE, out, static_cast<std::uint16_t>(n));
    out[n] = 0;
    return n;
}

// A PLMN code of the card whose digits are in range: MCC and MNC digits 0
// to 9, the middle byte's high half (MNC digit 3) also 0xF.
bool PlmnDigitsValid(const std::uint8_t* p) {
    const auto ok = [](std::uint8_t b) { return b <= 0x99 && (b & 0x0F) <= 9; };
    return ok(p[0]) && (p[1] >= 0xF0 || ok(p[1])) && ok(p[2]);
}

void Valid(std::uint32_t a, std::uint32_t b) {
    Lock lock;
    C().valid_a |= a;
    C().valid_b |= b;
}

void FileSize(unsigned index, std::uint8_t value) {
    Lock lock;
    C().file_sizes[index] = value;
}

std::uint32_t Word(const std::uint8_t* p) {
    std::uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

void PutWord(std::uint8_t* p, std::uint32_t w) { std::memcpy(p, &w, sizeof w); }

void Put16(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, sizeof v); }

std::uint16_t Get16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// 16-bit big-endian identifiers into host order: `count` of them from `in`
// into the list `out` of `slots`, the rest 0xFFFF.
void Identifiers(const std::uint8_t* in, std::size_t count, std::uint8_t* out, std::size_t slots) {
    std::memset(out, 0xFF, 2 * slots);
    for (std::size_t i = 0; i < count && i < slots; ++i)
        Put16(out + 2 * i, static_cast<std::uint16_t>(in[2 * i] << 8 | in[2 * i + 1]));
}

// The customer service profile words: groups 1 to 8 in words 0 to 7, group
// 0xC0 in word 8, the information-numbers flag in word 9.
constexpr std::size_t kCspWords = 10;
static_assert(sizeof(SimCacheItems::csp[0]) == kCspWords * 4);

void CspPair(std::uint32_t* w, std::uint8_t group, std::uint8_t s) {
    const auto bits = [s](std::initializer_list<std::pair<std::uint8_t, std::uint32_t>> map) {
        std::uint32_t v = 0;
        for (const auto& m : map)
            if (s & m.first) v |= m.second;
        return v;
    };
    switch (group) {
    case 1:
    case 2: w[group - 1] |= (s >> 3) & 0x1Fu; break;
    case 3:
    case 4: w[group - 1] |= (s >> 5) & 0x07u; break;
    case 5: w[4] |= (s >> 1) & 0x7Fu; break;
    case 6: w[5] |= (s & 0x80) ? 1u : 0u; break;
    case 7: w[6] |= (s >> 4) & 0x0Fu; break;
    case 8: w[7] |= bits({{0x01, 1}, {0x02, 2}, {0x08, 4}, {0x10, 8}, {0x20, 16}, {0x80, 32}}); break;
    case 0xC0: w[8] |= s & 0xFDu; break;
    case 0xD5:
        if (s == 0xFF && !g_state.proprietary_df) w[9] = 1;
        break;
    default: break;
    }
}

// kind 0: EF 0x6F15 of DF GSM; 1: EF 0x6F98 of the proprietary DF.
void ParseCsp(unsigned kind, const std::uint8_t* b, std::size_t n) {
    const std::size_t raw = std::min<std::size_t>(n, sizeof g_state.csp_raw[kind]);
    std::memset(g_state.csp_raw[kind], 0xFF, sizeof g_state.csp_raw[kind]);
    std::memcpy(g_state.csp_raw[kind], b, raw);
    g_state.csp_raw_count[kind] = static_cast<std::uint8_t>(raw);
    std::uint32_t w[kCspWords] = {};
    for (std::size_t i = 0; i + 1 < n; i += 2) CspPair(w, b[i], b[i + 1]);
    std::uint8_t record[kCspWords * 4];
    std::memcpy(record, w, sizeof record);
    sim_cache_fill(I().csp[kind], record, sizeof record, kind ? SIM_VA_CSP1 : SIM_VA_CSP0, 0);
    if (kind == 0) g_state.info_numbers = w[9] ? 1 : 0;
}

// The services the service table cache keeps.
constexpr std::uint8_t kKeptServices[] = {1, 2, 3, 4, 5, 7, 9, 10, 11, 12, 14, 17, 18, 19, 25, 26, 27, 28, 29, 38, 41};

void ParseSst(const std::uint8_t* b, std::size_t n) {
    const std::size_t raw = std::min<std::size_t>(n, sizeof g_state.sst_raw);
    std::memset(g_state.sst_raw, 0, sizeof g_state.sst_raw);
    std::memcpy(g_state.sst_raw, b, raw);
    g_state.sst_raw_count = static_cast<std::uint8_t>(raw);
    const std::uint8_t phase = upl_service_state()->phase;
    std::uint8_t sst[sizeof I().sst] = {};
    for (const std::uint8_t s : kKeptServices) {
        if (s >= 25 && s <= 28 && phase != UPL_PHASE_2PLUS) continue;
        const unsigned byte = (s - 1u) / 4, shift = 2 * ((s - 1u) % 4);
        if (byte >= raw) continue;
        unsigned pair = (b[byte] >> shift) & 3u;
        if (!(pair & 1u)) pair = 0;  // activated only when allocated
        if (s == 5 && phase == UPL_PHASE_1) pair &= 1u;
        sst[byte] = static_cast<std::uint8_t>(sst[byte] | pair << shift);
    }
    sim_cache_fill(I().sst, sst, sizeof sst, SIM_VA_SST, 0);
}

// The PLMN selector, appended piece by piece: entries other than FF FF FF,
// other than the home PLMN and not yet kept.
void ParsePlmnSelector(const std::uint8_t* b, std::size_t n, std::size_t offset) {
    std::uint8_t home[3];
    bool have_home = false;
    std::uint8_t imsi[9];
    {
        Lock lock;
        if (C().valid_a & SIM_VA_IMSI) {
            std::memcpy(imsi, I().imsi, sizeof imsi);
            have_home = true;
        }
    }
    if (have_home) {
        // MCC digits and two MNC digits, the third MNC digit a filler.
        const auto digit = [&imsi](unsigned k) {
            const std::uint8_t v = imsi[1 + k / 2];
            return static_cast<std::uint8_t>((k & 1) ? v >> 4 : v & 0x0F);
        };
        home[0] = static_cast<std::uint8_t>(digit(2) << 4 | digit(1));
        home[1] = static_cast<std::uint8_t>(0xF0 | digit(3));
        home[2] = static_cast<std::uint8_t>(digit(5) << 4 | digit(4));
    }
    Lock lock;
    std::uint8_t* list = I().plmn_sel;
    std::uint8_t count = offset == 0 ? 0 : C().file_sizes[SIM_FS_PLMNSEL];
    if (offset == 0) {
        std::memset(list, 0xFF, sizeof I().plmn_sel);
        g_state.plmnsel_capacity = 0;
    }
    if (count > SIM_PLMNSEL_MAX) count = SIM_PLMNSEL_MAX;
    for (std::size_t i = 0; i + 3 <= n; i += 3) {
        if (g_state.plmnsel_capacity < SIM_PLMNSEL_MAX) ++g_state.plmnsel_capacity;
        const std::uint8_t* e = b + i;
        if (count >= SIM_PLMNSEL_MAX) continue;
        if (e[0] == 0xFF && e[1] == 0xFF && e[2] == 0xFF) continue;
        if (have_home && sim_plmn_equal(e, home)) continue;
        bool kept = false;
        for (unsigned k = 0; k < count && !kept; ++k) kept = sim_plmn_equal(list + 3 * k, e) != 0;
        if (kept) continue;
        std::memcpy(list + 3 * count, e, 3);
        ++count;
    }
    C().file_sizes[SIM_FS_PLMNSEL] = count;
    C().valid_a |= SIM_VA_PLMNSEL;
}

// The emergency call codes: digit count, type, BCD bytes and text.
void ParseEcc(const std::uint8_t* b, std::size_t n) {
    static constexpr char kNibble[] = "0123456789*#p?e";
    const std::size_t codes = std::min<std::size_t>(n / 3, SIM_ECC_MAX);
    char text[SIM_ECC_MAX][8] = {};
    std::uint8_t raw[SIM_ECC_MAX][3];
    std::memset(raw, 0xFF, sizeof raw);
    for (std::size_t i = 0; i < codes; ++i) {
        const std::uint8_t* c = b + 3 * i;
        std::uint8_t digits = 6;
        for (unsigned m = 0; m < 3; ++m) {
            if ((c[m] & 0x0F) == 0x0F) {
                digits = static_cast<std::uint8_t>(2 * m);
                break;
            }
            if ((c[m] >> 4) == 0x0F) {
                digits = static_cast<std::uint8_t>(2 * m + 1);
                break;
            }
        }
        g_state.ecc_digits[i] = digits;
        g_state.ecc_type[i] = 0x81;
        std::memcpy(raw[i], c, 3);
        for (unsigned d = 0; d < digits; ++d) {
            const std::uint8_t v = (d & 1) ? c[d / 2] >> 4 : c[d / 2] & 0x0F;
            text[i][d] = kNibble[v];  // v is below 15 within the digit count
        }
    }
    for (std::size_t i = codes; i < SIM_ECC_MAX; ++i) g_state.ecc_digits[i] = g_state.ecc_type[i] = 0;
    Lock lock;
    std::memcpy(I().ecc_text, text, sizeof text);
    std::memcpy(I().ecc_raw, raw, sizeof raw);
    C().file_sizes[SIM_FS_ECC] = static_cast<std::uint8_t>(codes);
    C().valid_b |= SIM_VB_ECC;
}

void ParseIccid(const std::uint8_t* b) {
    std::memcpy(g_state.iccid, b, sizeof g_state.iccid);
    g_state.iccid_read = 1;
    sim_cache_fill(I().iccid, b, sizeof I().iccid, SIM_VA_ICCID, 0);
    const UplStartCalls& calls = upl_start_calls_get();
    g_state.iccid_compare = calls.iccid_changed ? calls.iccid_changed() : UPL_ICCID_OTHER;
    Lock lock;
    I().iccid_compare = g_state.iccid_compare;
}

void ParseLoci(const std::uint8_t* b) {
    std::uint8_t lai[5];
    std::memcpy(lai, b + 4, 5);
    std::uint8_t lus = b[10];
    if (!PlmnDigitsValid(lai)) {
        static constexpr std::uint8_t kDeleted[5] = {0x00, 0xF0, 0x00, 0xFF, 0xFE};
        std::memcpy(lai, kDeleted, sizeof lai);
        lus = 1;
    } else if (lus != 0) {
        lus = 1;
        lai[3] = 0xFF;
        lai[4] = 0xFE;
    }
    Lock lock;
    std::memcpy(I().tmsi, b, 4);
    std::memcpy(I().lai, lai, 5);
    I().tmsi_time = b[9];
    I().lus = lus;
    C().valid_a |= SIM_VA_LOCI;
}

void ParseGprsLoci(const std::uint8_t* b) {
    std::uint8_t rai[6];
    std::memcpy(rai, b + 7, 6);
    if (!PlmnDigitsValid(rai)) {
        static constexpr std::uint8_t kDeleted[6] = {0x00, 0xF0, 0x00, 0x00, 0x00, 0xFF};
        std::memcpy(rai, kDeleted, sizeof rai);
    }
    Lock lock;
    std::memcpy(I().ptmsi, b, 4);
    std::memcpy(I().ptmsi_sig, b + 4, 3);
    std::memcpy(I().rai, rai, 6);
    I().raus = b[13];
    C().valid_b |= SIM_VB_GPRS_LOCI;
}

void ParsePuct(const std::uint8_t* b) {
    std::uint8_t puct[sizeof I().puct] = {};
    if (!(b[0] == 0xFF && b[1] == 0xFF && b[2] == 0xFF && b[3] == 0xFF && b[4] == 0xFF)) {
        ConvertText(b, 3, puct);
        Put16(puct + 4, static_cast<std::uint16_t>((b[3] << 4) + (b[4] & 0x0F)));
        const int exponent = b[4] >> 5;
        puct[6] = static_cast<std::uint8_t>(static_cast<std::int8_t>((b[4] & 0x10) ? -exponent : exponent));
    }
    sim_cache_fill(I().puct, puct, sizeof puct, SIM_VA_PUCT, 0);
}

void ParseRange(unsigned index, const std::uint8_t* b) {
    std::uint8_t range[sizeof I().range[0]];
    std::memcpy(range, b, sizeof range);
    if (range[0] > SIM_RANGE_MAX) range[0] = SIM_RANGE_MAX;
    Lock lock;
    std::memcpy(I().range[index], range, sizeof range);
    C().range_held[index] = 1;
}

void Parse6f9b(const std::uint8_t* b) {
    ConvertText(b + 1, 20, reinterpret_cast<std::uint8_t*>(g_state.name_6f9b));
    ConvertText(b + 21, 8, reinterpret_cast<std::uint8_t*>(g_state.text_6f9b[0]));
    ConvertText(b + 29, 8, reinterpret_cast<std::uint8_t*>(g_state.text_6f9b[1]));
    sim_cache_fill(&I().byte_6f9b, b, 1, SIM_VA_6F9B, 0);
}

// The option word of the proprietary files: `mask` of it takes `bits`.
void OptionBits(std::uint32_t mask, std::uint32_t bits) {
    Lock lock;
    PutWord(I().rec_6f9f, (Word(I().rec_6f9f) & ~mask) | (bits & mask));
}

// One piece of `file` at `offset`: `b` holds the `n` bytes the card sent,
// followed by 0xFF up to kPiece + 1 bytes, so that a short file reads as an
// erased one where its layout is fixed. Every count comes from `n`.
bool ParsePiece(std::uint16_t file, const std::uint8_t* b, std::size_t n, std::size_t offset) {
    if (file == UPL_EF_PLMNSEL) {
        ParsePlmnSelector(b, n, offset);
        return true;
    }
    // Only the PLMN selector continues over pieces; the other layouts end
    // within the first piece.
    if (offset != 0) return upl_ef_known(file);
    switch (file) {
    case UPL_EF_ICCID: ParseIccid(b); return true;
    case UPL_EF_LP: {
        const std::uint8_t count = static_cast<std::uint8_t>(std::min<std::size_t>(n, SIM_LP_MAX));
        std::uint8_t lp[SIM_LP_MAX];
        std::memset(lp, 0xFF, sizeof lp);
        std::memcpy(lp, b, count);
        FileSize(SIM_FS_LP, count);
        sim_cache_fill(I().lp, lp, sizeof lp, SIM_VA_LP, 0);
        return true;
    }
    case UPL_EF_IMSI:
        if (b[0] <= 8) sim_cache_fill(I().imsi, b, sizeof I().imsi, SIM_VA_IMSI, 0);
        return true;
    case UPL_EF_VMWF: {
        // Byte 1's nibbles are bits 0 to 7, byte 2's bits 8 to 15.
        const std::uint16_t word = static_cast<std::uint16_t>(b[0] | (n >= 2 ? b[1] << 8 : 0));
        std::uint8_t flags[4] = {};
        Put16(flags, word);
        g_state.vmwf_length = static_cast<std::uint8_t>(std::min<std::size_t>(n, 4));
        sim_cache_fill(I().vmwf, flags, sizeof flags, SIM_VA_VMWF, 0);
        return true;
    }
    case UPL_EF_CFF: {
        const std::uint8_t flags[4] = {b[0], 0, 0, 0};
        sim_cache_fill(I().cff, flags, sizeof flags, SIM_VA_CFF, 0);
        return true;
    }
    case UPL_EF_ONS: {
        std::uint8_t ons[SIM_ONS_MAX];
        std::memset(ons, 0, sizeof ons);
        const std::size_t length = ConvertText(b, std::min<std::size_t>(n, 24), ons);
        FileSize(SIM_FS_ONS, static_cast<std::uint8_t>(length));
        sim_cache_fill(I().ons, ons, sizeof ons, SIM_VA_ONS, 0);
        return true;
    }
    case UPL_EF_CSP: ParseCsp(0, b, std::min<std::size_t>(n, 22)); return true;
    case UPL_EF_6F98: ParseCsp(1, b, std::min<std::size_t>(n, 22)); return true;
    case UPL_EF_PCN: {
        std::uint8_t info[sizeof I().pcn_info];
        {
            Lock lock;
            std::memcpy(info, I().pcn_info, sizeof info);
        }
        info[0] = b[0];
        std::uint32_t word = Word(info + 4);
        if (n >= 2) word = (word & ~0x33u) | (b[1] & 0x33u);
        if (n >= 3) word = (word & ~0xC000u) | ((b[2] & 0x01) ? 0x4000u : 0) | ((b[2] & 0x02) ? 0x8000u : 0);
        PutWord(info + 4, word);
        sim_cache_fill(I().pcn_info, info, sizeof info, SIM_VA_PCN, 0);
        return true;
    }
    case UPL_EF_KC: {
        Lock lock;
        std::memcpy(I().kc, b, 8);
        I().cksn = b[8];
        C().valid_a |= SIM_VA_KC;
        return true;
    }
    case UPL_EF_HPLMN: sim_cache_fill(&I().hplmn_period, b, 1, SIM_VA_HPLMN, 0); return true;
    case UPL_EF_ACMMAX: {
        const std::uint32_t v = static_cast<std::uint32_t>(b[0]) << 16 | static_cast<std::uint32_t>(b[1]) << 8 | b[2];
        sim_cache_fill(&I().acm_max, &v, sizeof v, SIM_VA_ACMMAX, 0);
        return true;
    }
    case UPL_EF_SST: ParseSst(b, n); return true;
    case UPL_EF_PUCT: ParsePuct(b); return true;
    case UPL_EF_SMSS: {
        // The item: the last message reference in byte 0, the memory
        // capacity flag in bit 0 of byte 4, where the SIM server's SMS
        // service reads and writes it.
        const std::uint8_t smss[8] = {b[0], 0, 0, 0, static_cast<std::uint8_t>(b[1] & 0x01), 0, 0, 0};
        sim_cache_fill(I().smss, smss, sizeof smss, SIM_VA_SMSS, 0);
        return true;
    }
    case UPL_EF_CBMI: {
        const std::size_t count = std::min<std::size_t>(n / 2, 15);
        std::uint8_t ids[sizeof I().cbmi];
        Identifiers(b, count, ids, 15);
        g_state.cbmi_count = static_cast<std::uint8_t>(count);
        sim_cache_fill(I().cbmi, ids, sizeof ids, SIM_VA_CBMI, 0);
        return true;
    }
    case UPL_EF_SPN: {
        std::uint8_t spn[sizeof I().spn];
        spn[0] = b[0] & 0x01;
        std::memcpy(spn + 1, b + 1, 16);
        spn[17] = 0;
        sim_cache_fill(I().spn, spn, sizeof spn, 0, 0);
        return true;
    }
    case UPL_EF_CBMID: {
        const std::size_t count = std::min<std::size_t>(n / 2, 5);
        std::uint8_t ids[sizeof I().cbmid];
        Identifiers(b, count, ids, 5);
        FileSize(UPL_FS_CBMID, static_cast<std::uint8_t>(count));
        sim_cache_fill(I().cbmid, ids, sizeof ids, 0, SIM_VB_CBMID);
        return true;
    }
    case UPL_EF_GPRS_KC: {
        Lock lock;
        std::memcpy(I().gprs_kc, b, 8);
        I().gprs_cksn = b[8];
        C().valid_b |= SIM_VB_GPRS_KC;
        return true;
    }
    case UPL_EF_GPRS_LOCI: ParseGprsLoci(b); return true;
    case UPL_EF_BCCH: sim_cache_fill(I().bcch, b, sizeof I().bcch, SIM_VA_BCCH, 0); return true;
    case UPL_EF_ACC_CLASS: sim_cache_fill(I().acc, b, sizeof I().acc, SIM_VA_ACC, 0); return true;
    case UPL_EF_FPLMN: sim_cache_fill(I().fplmn, b, sizeof I().fplmn, SIM_VA_FPLMN, 0); return true;
    case UPL_EF_LOCI: ParseLoci(b); return true;
    case UPL_EF_6F91: {
        const std::uint8_t mode = (b[0] & 0x02) ? 1 : (b[0] & 0x04) ? 2 : 0;
        Lock lock;
        I().phase[2] = mode;
        return true;
    }
    case UPL_EF_6F92: {
        Lock lock;
        PutWord(I().rec_6f92, (Word(I().rec_6f92) & ~1u) | (b[0] & 0x01u));
        C().valid_a |= SIM_VA_6F92;
        return true;
    }
    case UPL_EF_6F93: OptionBits(0x3F, b[0]); return true;
    case UPL_EF_6F95: ParseRange(0, b); return true;
    case UPL_EF_6F96: ParseRange(1, b); return true;
    case UPL_EF_6F9B: Parse6f9b(b); return true;
    case UPL_EF_6F9F:
        OptionBits(0x03, b[0]);
        Valid(SIM_VA_6F9F, 0);
        return true;
    case UPL_EF_AD: {
        g_state.card_mode = b[0] == 0x04 ? 2 : (b[0] == 0x80 || b[0] == 0x81) ? 1 : 0;
        Lock lock;
        std::memcpy(I().admin, b, 3);
        I().phase[1] = g_state.card_mode;
        C().valid_b |= SIM_VB_ADMIN;
        return true;
    }
    case UPL_EF_PHASE: {
        const std::uint8_t phase = b[0] == 0 ? UPL_PHASE_1 : b[0] < 3 ? UPL_PHASE_2 : UPL_PHASE_2PLUS;
        upl_service_state()->phase = phase;
        Lock lock;
        I().phase[0] = phase;
        return true;
    }
    case UPL_EF_ECC:
        if (upl_current_df() == UPL_DF_GSM) ParseEcc(b, n);
        return true;
    default: return false;
    }
}

// What is read of the selected `file`: true with the amount; false with
// the result when nothing is read.
bool ReadAmount(std::uint16_t file, std::uint16_t* amount, std::uint16_t* result) {
    struct BySize {
        std::uint16_t file;
        std::uint16_t above;  // sizes above this read as `read`
        std::uint16_t read;
    };
    static constexpr BySize kBySize[] = {
        {UPL_EF_LP, 4, 4},     {UPL_EF_VMWF, 3, 4},         {UPL_EF_ONS, 24, 24}, {UPL_EF_CSP, 21, 22},
        {UPL_EF_PCN, 7, 8},    {UPL_EF_PLMNSEL, 270, 270},  {UPL_EF_SST, 12, 12}, {UPL_EF_CBMI, 29, 30},
        {UPL_EF_CBMID, 9, 10}, {UPL_EF_AD, 0xFFFF, 0xFFFF}, {UPL_EF_ECC, 14, 15},
    };
    if (file == UPL_EF_ECC && upl_current_df() != UPL_DF_GSM) {
        *result = SIM_ANS_NOT_FOUND;
        return false;
    }
    for (const BySize& r : kBySize) {
        if (r.file != file) continue;
        std::uint16_t size = 0;
        const std::uint16_t code = sim_file_size(&size);
        if (code != UPL_SIZE_TRANSPARENT) {
            *result = code == UPL_SIZE_CARD_LOST ? SIM_ANS_NO_CARD : UPL_FILE_FAILED;
            return false;
        }
        *amount = size > r.above ? r.read : size;
        return true;
    }
    *amount = upl_ef_length(file);
    if (*amount == 0) {
        *result = SIM_ANS_NOT_FOUND;
        return false;
    }
    return true;
}

std::size_t PieceSize(std::size_t total) { return total > kPiece ? kPieceLong : kPiece; }

// The selected EF whose value the write-back sends.
std::uint16_t Write(std::uint16_t ef, std::uint16_t offset, std::uint8_t length, const std::uint8_t* data) {
    const std::uint16_t selected = upl_ef_select(ef);
    if (selected != UPL_EF_SELECTED) return selected;
    return UpdateBinary(offset, length, data);
}

bool Written(std::uint16_t code) { return code == SIM_ANS_OK || code == UPL_FILE_OK; }

// Takes a change mark: true when it was set (it is cleared then).
bool Take(std::uint32_t* changes, std::uint32_t bit, bool word_b) {
    if (!(*changes & bit)) return false;
    *changes &= ~bit;
    sim_cache_changes_clear(word_b ? 0 : bit, word_b ? bit : 0, false);
    return true;
}

// A cache item copied under the lock.
void Copy(void* out, const void* item, std::size_t size) {
    Lock lock;
    std::memcpy(out, item, size);
}

}  // namespace

// ---- Table ----

const UplEfLength upl_ef_lengths[UPL_EF_LENGTH_ROWS + 1] = {
    {0x2FE2, 10}, {0x6FAD, 3},  {0x6F07, 9},  {0x6F74, 16}, {0x6F78, 2}, {0x6F7E, 11}, {0x6F20, 9},
    {0x6F7B, 12}, {0x6FAE, 1},  {0x6F31, 1},  {0x6F37, 3},  {0x6F41, 5}, {0x6F43, 2},  {0x6F46, 17},
    {0x6F13, 1},  {0x6F98, 22}, {0x6F9B, 37}, {0x6F91, 1},  {0x6F93, 1}, {0x6F95, 29}, {0x6F96, 29},
    {0x6F9F, 1},  {0x6F92, 1},  {0x6F53, 14}, {0x6F52, 9},  {0, 0}};

std::uint16_t upl_ef_length(std::uint16_t file) {
    for (const UplEfLength* r = upl_ef_lengths; r->file != 0; ++r)
        if (r->file == file) return r->length;
    return 0;
}

bool upl_ef_known(std::uint16_t file) {
    static constexpr std::uint16_t kBySize[] = {UPL_EF_LP,      UPL_EF_VMWF, UPL_EF_ONS,  UPL_EF_CSP,   UPL_EF_PCN,
                                                UPL_EF_PLMNSEL, UPL_EF_SST,  UPL_EF_CBMI, UPL_EF_CBMID, UPL_EF_ECC};
    for (const std::uint16_t f : kBySize)
        if (f == file) return true;
    return upl_ef_length(file) != 0;
}

// ---- Card operations ----

UplFileOps upl_file_ops_default() {
    UplFileOps ops;
    ops.read_binary = CardReadBinary;
    ops.update_binary = CardUpdateBinary;
    ops.ef_info = CardEfInfo;
    ops.activate = CardActivate;
    return ops;
}

void upl_file_ops_set(const UplFileOps& ops) { g_ops = ops; }
const UplFileOps& upl_file_ops_get() { return g_ops; }

std::uint16_t upl_file_activate() { return g_ops.activate ? g_ops.activate(g_ops.context) : SIM_ANS_ERROR; }

UplFilesState* upl_files_state() { return &g_state; }

// ---- The file reader ----

std::uint16_t sim_file_size(std::uint16_t* size) {
    UplEfInfo info;
    const std::uint16_t code = EfInfo(&info);
    if (size) *size = 0;
    if (code == SIM_ANS_SELECT_EF) {
        if (info.structure != 0) return UPL_SIZE_OTHER;
        if (size) *size = info.size;
        return UPL_SIZE_TRANSPARENT;
    }
    return code == SIM_ANS_NO_CARD ? UPL_SIZE_CARD_LOST : UPL_FILE_FAILED;
}

bool upl_ef_parse(std::uint16_t file, const std::uint8_t* data, std::size_t length) {
    if (!data) length = 0;
    std::uint8_t piece[kPiece + 1];
    bool known = true;
    const std::size_t step = PieceSize(length);
    std::size_t offset = 0;
    do {
        const std::size_t n = std::min(step, length - offset);
        std::memset(piece, 0xFF, sizeof piece);
        if (n) std::memcpy(piece, data + offset, n);
        known = ParsePiece(file, piece, n, offset) && known;
        offset += n;
    } while (offset < length);
    return known;
}

std::uint16_t sim_file_read(std::uint16_t file) {
    const std::uint16_t selected = upl_ef_select(file);
    if (selected != UPL_EF_SELECTED)
        return selected == SIM_ANS_NOT_FOUND || selected == SIM_ANS_NO_CARD || selected == SIM_ANS_TECHNICAL
                   ? selected
                   : UPL_FILE_FAILED;
    std::uint16_t amount = 0, result = UPL_FILE_OK;
    if (!ReadAmount(file, &amount, &result)) return result;
    std::uint8_t piece[kPiece + 1];
    const std::size_t step = PieceSize(amount);
    std::size_t offset = 0;
    do {
        const std::size_t n = std::min<std::size_t>(step, amount - offset);
        std::memset(piece, 0xFF, sizeof piece);
        std::uint8_t got = 0;
        // An empty file is parsed as read, without a command.
        const std::uint16_t code =
            n ? ReadBinary(static_cast<std::uint16_t>(offset), static_cast<std::uint8_t>(n), piece, &got)
              : SIM_ANS_READ_BINARY;
        if (code == SIM_ANS_READ_BINARY) {
            ParsePiece(file, piece, got, offset);
        } else if (code == SIM_ANS_TECHNICAL || code == SIM_ANS_NO_CARD || code == SIM_ANS_MEMORY ||
                   code == SIM_ANS_WRONG_LENGTH) {
            return code;
        } else {
            return UPL_FILE_FAILED;
        }
        offset += n;
    } while (offset < amount);
    return result;
}

std::uint16_t sim_file_read_or_init(std::uint16_t file) {
    std::uint16_t result = sim_file_read(file);
    if (result != SIM_ANS_TECHNICAL && result != SIM_ANS_MEMORY) return result;
    // Only a file that is selected is written: a failed selection leaves
    // another EF selected on the card.
    if (upl_current_ef() != file) return result;
    std::uint16_t length = upl_ef_length(file);
    if (length == 0) length = 1;
    std::uint8_t erased[kPiece];
    std::memset(erased, 0xFF, sizeof erased);
    UpdateBinary(0, static_cast<std::uint8_t>(std::min<std::size_t>(length, kPiece)), erased);
    sim_flags.current_ef = 0;
    result = sim_file_read(file);
    return result == SIM_ANS_TECHNICAL ? UPL_FILE_FAILED : result;
}

// ---- Write-back ----

std::uint16_t sim_write_back(bool full) {
    sim_cache_writeback_done();
    UplSession& session = upl_session();
    if (session.init_level != 1) return UPL_RC_DONE;
    const std::uint8_t chv1 = upl_chv1_state();
    if (chv1 == UPL_CHV1_BLOCKED || chv1 == UPL_CHV1_PERM_BLOCKED) return UPL_RC_WRITE_BACK_FAILED;

    std::uint16_t last = static_cast<std::uint16_t>(upl_df_select(session.df_gsm));
    const auto result = [&last]() -> std::uint16_t {
        if (last == SIM_ANS_NO_CARD || last == UPL_DF_NO_CARD) return UPL_RC_CARD_LOST;
        return Written(last) ? UPL_RC_DONE : UPL_RC_WRITE_BACK_FAILED;
    };
    if (last != UPL_DF_SELECTED) return result();

    std::uint32_t a = 0, b = 0;
    std::uint8_t tmsi_time = 0;
    sim_cache_changes_get(&a, &b, &tmsi_time);
    SimCacheItems& it = I();

    // 1. The location items: every one is tried.
    const auto loci = [&last](std::uint16_t offset, std::uint8_t length, const void* item) {
        std::uint8_t value[5];
        Copy(value, item, length);
        last = Write(UPL_EF_LOCI, offset, length, value);
        if (last == SIM_ANS_MEMORY) ui_sim_error(UI_SIM_MEMORY_PROBLEM);
    };
    if (Take(&a, SIM_CA_TMSI, false)) loci(0, 4, it.tmsi);
    if (Take(&a, SIM_CA_LAI, false)) loci(4, 5, it.lai);
    if (Take(&a, SIM_CA_LUS, false)) loci(10, 1, &it.lus);
    if (full && tmsi_time) {
        sim_cache_changes_clear(0, 0, true);
        loci(9, 1, &it.tmsi_time);
    }

    // 2. The files of DF GSM: a failed step ends the sequence.
    std::uint8_t value[SIM_PLMNSEL_MAX * 3];
    const auto step = [&last](std::uint16_t ef, std::uint16_t offset, std::size_t length, const std::uint8_t* data) {
        last = Write(ef, offset, static_cast<std::uint8_t>(length), data);
        return Written(last);
    };
    if (Take(&b, SIM_CB_CKSN, true)) {
        Copy(value, it.kc, 8);
        Copy(value + 8, &it.cksn, 1);
        if (!step(UPL_EF_KC, 0, 9, value)) return result();
    }
    if (full && Take(&b, SIM_CB_BCCH, true)) {
        Copy(value, it.bcch, 16);
        if (!step(UPL_EF_BCCH, 0, 16, value)) return result();
    }
    if (Take(&b, SIM_CB_FPLMN, true)) {
        Copy(value, it.fplmn, 12);
        if (!step(UPL_EF_FPLMN, 0, 12, value)) return result();
    }
    if (Take(&b, SIM_CB_PLMNSEL, true) && sim_cache_service_active(7) && g_state.plmnsel_capacity) {
        sim_cache_plmnsel_list(value);
        if (!step(UPL_EF_PLMNSEL, 0, g_state.plmnsel_capacity * 3u, value)) return result();
    }
    if (Take(&b, SIM_CB_CBMI, true) && sim_cache_service_active(14) && g_state.cbmi_count) {
        std::uint8_t ids[sizeof it.cbmi];
        Copy(ids, it.cbmi, sizeof ids);
        for (unsigned i = 0; i < g_state.cbmi_count; ++i) {
            const std::uint16_t id = Get16(ids + 2 * i);
            value[2 * i] = static_cast<std::uint8_t>(id >> 8);
            value[2 * i + 1] = static_cast<std::uint8_t>(id);
        }
        if (!step(UPL_EF_CBMI, 0, g_state.cbmi_count * 2u, value)) return result();
    }
    if (Take(&b, SIM_CB_VMWF, true) && g_state.vmwf_length) {
        std::uint8_t flags[4];
        Copy(flags, it.vmwf, sizeof flags);
        const std::uint16_t word = Get16(flags);
        std::memset(value, 0xFF, 4);
        value[0] = static_cast<std::uint8_t>(word);
        if (g_state.vmwf_length >= 2) value[1] = static_cast<std::uint8_t>(word >> 8);
        if (!step(UPL_EF_VMWF, 0, g_state.vmwf_length, value)) return result();
    }
    if (Take(&b, SIM_CB_CFF, true)) {
        Copy(value, it.cff, 1);
        if (!step(UPL_EF_CFF, 0, 1, value)) return result();
    }

    // 3. The GPRS files, on the card or in permanent memory.
    const UplServiceState& service = *upl_service_state();
    const UplStartCalls& calls = upl_start_calls_get();
    const auto gprs = [&](std::uint16_t ef, std::uint16_t offset, std::uint8_t length, bool kept) {
        if (kept) {
            const std::uint8_t r = calls.gprs_backup_write ? calls.gprs_backup_write(ef, offset, length, value) : 0;
            last = r == 1 ? UPL_FILE_OK : UPL_FILE_FAILED;
            return r == 1;
        }
        return step(ef, offset, length, value);
    };
    const bool loci_kept = service.gprs_loci_held != 0, kc_kept = service.gprs_kc_held != 0;
    if (Take(&b, SIM_CB_PTMSI, true)) {
        Copy(value, it.ptmsi, 4);
        if (!gprs(UPL_EF_GPRS_LOCI, 0, 4, loci_kept)) return result();
    }
    if (Take(&b, SIM_CB_PTMSI_SIG, true)) {
        Copy(value, it.ptmsi_sig, 3);
        if (!gprs(UPL_EF_GPRS_LOCI, 4, 3, loci_kept)) return result();
    }
    if (Take(&b, SIM_CB_RAI, true)) {
        Copy(value, it.rai, 6);
        if (!gprs(UPL_EF_GPRS_LOCI, 7, 6, loci_kept)) return result();
    }
    if (Take(&b, SIM_CB_RAUS, true)) {
        Copy(value, &it.raus, 1);
        if (!gprs(UPL_EF_GPRS_LOCI, 13, 1, loci_kept)) return result();
    }
    if (Take(&b, SIM_CB_GPRS_CKSN, true)) {
        Copy(value, it.gprs_kc, 8);
        Copy(value + 8, &it.gprs_cksn, 1);
        if (!gprs(UPL_EF_GPRS_KC, 0, 9, kc_kept)) return result();
    }

    // 4. The proprietary DF.
    if (b & (SIM_CB_6F9F | SIM_CB_6F92)) {
        const int df = upl_df_select(UPL_DF_PROPRIETARY);
        last = static_cast<std::uint16_t>(df);
        if (df != UPL_DF_SELECTED) return result();
        if (Take(&b, SIM_CB_6F9F, true)) {
            std::uint8_t word[4];
            Copy(word, it.rec_6f9f, sizeof word);
            value[0] = static_cast<std::uint8_t>(Word(word) & 0x03);
            if (!step(UPL_EF_6F9F, 0, 1, value)) return result();
        }
        if (Take(&b, SIM_CB_6F92, true)) {
            std::uint8_t word[4];
            Copy(word, it.rec_6f92, sizeof word);
            value[0] = static_cast<std::uint8_t>(Word(word) & 0x01);
            if (!step(UPL_EF_6F92, 0, 1, value)) return result();
        }
    }

    // 5. DF TELECOM.
    if (Take(&b, SIM_CB_SMSS, true)) {
        const int df = upl_df_select(UPL_DF_TELECOM);
        last = static_cast<std::uint16_t>(df);
        if (df != UPL_DF_SELECTED) return result();
        std::uint8_t smss[8];
        Copy(smss, it.smss, sizeof smss);
        value[0] = smss[0];
        value[1] = (smss[4] & 0x01) ? 0xFF : 0xFE;
        if (!step(UPL_EF_SMSS, 0, 2, value)) return result();
    }
    return result();
}
