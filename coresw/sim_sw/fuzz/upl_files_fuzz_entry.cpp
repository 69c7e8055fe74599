// The upper layer's EF parser under arbitrary card contents, one file a
// time, through the cache with every item's bounds checked afterwards.
#include "upl_files_fuzz_entry.h"

#include <cstdlib>
#include <cstring>

#include "sim_cache.h"
#include "sim_msg.h"
#include "upl_files.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// The search stops at size, so a text without a zero gives false and is not read past its room.
bool Terminated(const void* text, std::size_t size) { return std::memchr(text, 0, size) != nullptr; }

}  // namespace

// The order is part of the input format: byte 0 modulo the 35 entries is the index, so 37 picks
// entry 2, UPL_EF_IMSI. Moving an entry changes the file that stored inputs reach.
const std::uint16_t upl_files_fuzz_files[] = {
    UPL_EF_ICCID, UPL_EF_LP,    UPL_EF_IMSI,    UPL_EF_VMWF,  UPL_EF_CFF,     UPL_EF_ONS,       UPL_EF_CSP,
    UPL_EF_PCN,   UPL_EF_KC,    UPL_EF_PLMNSEL, UPL_EF_HPLMN, UPL_EF_ACMMAX,  UPL_EF_SST,       UPL_EF_PUCT,
    UPL_EF_SMSS,  UPL_EF_CBMI,  UPL_EF_SPN,     UPL_EF_CBMID, UPL_EF_GPRS_KC, UPL_EF_GPRS_LOCI, UPL_EF_BCCH,
    UPL_EF_ACC,   UPL_EF_FPLMN, UPL_EF_LOCI,    UPL_EF_6F91,  UPL_EF_6F92,    UPL_EF_6F93,      UPL_EF_6F95,
    UPL_EF_6F96,  UPL_EF_6F98,  UPL_EF_6F9B,    UPL_EF_6F9F,  UPL_EF_AD,      UPL_EF_PHASE,     UPL_EF_ECC,
};
const std::size_t upl_files_fuzz_file_count = sizeof upl_files_fuzz_files / sizeof *upl_files_fuzz_files;

int upl_files_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static const bool ready = [] {
        // No permanent memory here: the ICCID comparison answers "another".
        UplStartCalls calls = upl_start_calls_default();
        calls.iccid_changed = nullptr;
        upl_start_calls_set(calls);
        return true;
    }();
    (void)ready;
    const std::uint16_t file = upl_files_fuzz_files[data[0] % upl_files_fuzz_file_count];
    const std::uint8_t conditions = data[1];
    // The parser's state lasts from one input to the next, so it is reset first; the conditions
    // are set after that, so that no reset can undo them.
    upl_files_cache_clear();
    upl_files_reset();
    upl_service_reset();
    // Conditions of 0x0D, for example, give UPL_DF_GSM, no proprietary DF and phase 3, with no
    // IMSI filled in.
    sim_flags.current_df = (conditions & 1) ? UPL_DF_GSM : UPL_DF_GSM_ALT;
    upl_files_state()->proprietary_df = (conditions >> 1) & 1;
    upl_service_state()->phase = (conditions >> 2) & 3;
    if (conditions & 0x10) {
        static const std::uint8_t imsi[9] = {8, 0x29, 0x26, 0x10, 0x89, 0x67, 0x45, 0x23, 0x01};
        sim_cache_fill(sim_cache_record()->items.imsi, imsi, sizeof imsi, SIM_VA_IMSI, 0);
    }
    // Each listed file must be accepted whatever its contents, even none at all, as with an input
    // of two bytes.
    Check(upl_ef_parse(file, data + 2, size - 2));

    const SimCacheControl& c = *sim_cache_control();
    const SimCacheItems& it = sim_cache_record()->items;
    const UplFilesState& st = *upl_files_state();
    Check(c.file_sizes[SIM_FS_PLMNSEL] <= SIM_PLMNSEL_MAX && st.plmnsel_capacity <= SIM_PLMNSEL_MAX);
    Check(c.file_sizes[SIM_FS_LP] <= SIM_LP_MAX);
    Check(c.file_sizes[SIM_FS_ONS] <= 24);
    // The size was held to 24 just above, so it can serve as the index of the closing zero.
    if (c.valid_a & SIM_VA_ONS) Check(it.ons[c.file_sizes[SIM_FS_ONS]] == 0);
    Check(c.file_sizes[SIM_FS_ECC] <= SIM_ECC_MAX && c.file_sizes[UPL_FS_CBMID] <= 5);
    for (unsigned i = 0; i < SIM_ECC_MAX; ++i) {
        Check(st.ecc_digits[i] <= 6);
        // The digit counts are bounded on every run, the texts only while the item is marked
        // valid. Terminated comes first because strlen needs the zero it looks for.
        if (c.valid_b & SIM_VB_ECC)
            Check(Terminated(it.ecc_text[i], 8) && std::strlen(it.ecc_text[i]) == st.ecc_digits[i]);
    }
    Check(st.cbmi_count <= 15 && st.vmwf_length <= 4);
    Check(st.sst_raw_count <= sizeof st.sst_raw && st.csp_raw_count[0] <= 20 && st.csp_raw_count[1] <= 20);
    for (unsigned k = 0; k < 2; ++k)
        if (c.range_held[k]) Check(it.range[k][0] <= SIM_RANGE_MAX);
    Check(Terminated(st.name_6f9b, sizeof st.name_6f9b) && Terminated(st.text_6f9b[0], 9) &&
          Terminated(st.text_6f9b[1], 9));
    if (c.valid_a & SIM_VA_PUCT) Check(it.puct[3] == 0 && it.puct[7] == 0);
    // The phase array is shared: index 0 belongs to PHASE, 1 to AD and 2 to 6F91, each checked
    // only when that file was parsed. For PHASE, the value preset from the conditions must also
    // have given way to the parsed one.
    if (file == UPL_EF_PHASE) Check(it.phase[0] <= 3 && it.phase[0] == upl_service_state()->phase);
    if (file == UPL_EF_AD) Check(it.phase[1] <= 2 && st.card_mode == it.phase[1]);
    if (file == UPL_EF_6F91) Check(it.phase[2] <= 2);
    // The PLMN selector never keeps an empty entry among the counted.
    for (unsigned i = 0; i < c.file_sizes[SIM_FS_PLMNSEL]; ++i) {
        // Entries are three bytes long, so entry 2 starts at byte 6. Only three 0xFF together make
        // an empty entry; a single 0xFF among other values passes.
        const std::uint8_t* e = it.plmn_sel + 3 * i;
        Check(!(e[0] == 0xFF && e[1] == 0xFF && e[2] == 0xFF));
    }
    return 0;
}
