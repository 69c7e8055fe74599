// The upper layer's elementary files and the card start-up.
#include "upl_files.h"

#include <cstring>

namespace {

UplFileOps g_ops{};
UplStartCalls g_calls{};
UplFilesState g_state{};

}  // namespace

const UplEfLength upl_ef_lengths[UPL_EF_LENGTH_ROWS + 1] = {
    {0x2FE2, 10}, {0x6FAD, 3},  {0x6F07, 9},  {0x6F74, 16}, {0x6F78, 2},  {0x6F7E, 11}, {0x6F20, 9},
    {0x6F7B, 12}, {0x6FAE, 1},  {0x6F31, 1},  {0x6F37, 3},  {0x6F41, 5},  {0x6F43, 2},  {0x6F46, 17},
    {0x6F13, 1},  {0x6F98, 22}, {0x6F9B, 37}, {0x6F91, 1},  {0x6F93, 1},  {0x6F95, 29}, {0x6F96, 29},
    {0x6F9F, 1},  {0x6F92, 1},  {0x6F53, 14}, {0x6F52, 9},  {0, 0}};

std::uint16_t upl_ef_length(std::uint16_t file) {
    for (const UplEfLength* r = upl_ef_lengths; r->file != 0; ++r)
        if (r->file == file) return r->length;
    return 0;
}

UplFileOps upl_file_ops_default() { return UplFileOps{}; }
void upl_file_ops_set(const UplFileOps& ops) { g_ops = ops; }

UplStartCalls upl_start_calls_default() { return UplStartCalls{}; }
void upl_start_calls_set(const UplStartCalls& calls) { g_calls = calls; }

UplFilesState* upl_files_state() { return &g_state; }

std::uint16_t sim_file_read(std::uint16_t) { return UPL_FILE_FAILED; }
std::uint16_t sim_file_read_or_init(std::uint16_t) { return UPL_FILE_FAILED; }
std::uint16_t sim_file_size(std::uint16_t* size) {
    if (size) *size = 0;
    return 0;
}
bool upl_ef_parse(std::uint16_t, const std::uint8_t*, std::size_t) { return false; }

std::uint16_t sim_write_back(bool) { return 628; }
std::uint16_t sim_card_start() { return 0; }
std::uint16_t sim_card_files_read() { return 0; }
std::uint16_t sim_lp_read() { return 0; }

void upl_files_cache_clear() {}
void upl_files_reset() { std::memset(&g_state, 0, sizeof g_state); }
