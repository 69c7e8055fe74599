// The upper layer's card service data, CHV states, GPRS backup, fixed
// dialling switches, re-initialisation, operator files and TERMINAL PROFILE.
#include "upl_service.h"

#include <cstring>

#include "os_mem.h"

namespace {

UplServiceState g_state{};
bool g_refresh_pending = false;

}  // namespace

const std::uint8_t upl_terminal_profile[1 + UPL_TERMINAL_PROFILE_LENGTH] = {
    UPL_TERMINAL_PROFILE_LENGTH, 0x5F, 0x67, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x04, 0x04};

UplServiceState* upl_service_state() { return &g_state; }

void upl_service_reset() {
    if (g_state.varek) os_block_dealloc(g_state.varek);
    std::memset(&g_state, 0, sizeof g_state);
}

std::uint8_t upl_card_phase() { return g_state.phase; }
int upl_service_active(unsigned) { return 0; }

std::uint16_t upl_df_gsm_select_voltage() { return 0; }
std::uint8_t upl_chv_status_read() { return 0; }
int upl_service_data_read() { return 0; }
std::uint16_t upl_mandatory_files_read() { return 607; }
int upl_bcch_reread() { return 0; }
std::uint16_t upl_acm_read(std::uint16_t) { return 0; }
std::uint16_t upl_aoc_access_read(std::uint16_t) { return 0; }
std::uint8_t upl_iccid_changed() { return UPL_ICCID_OTHER; }
std::uint8_t upl_gprs_backup_write(std::uint16_t, std::uint16_t, std::uint8_t, const std::uint8_t*) { return 0; }
std::uint16_t upl_fdn_enable() { return 628; }
std::uint16_t upl_fdn_disable() { return 628; }
std::uint16_t upl_card_reinit() { return 0; }
std::uint16_t upl_home_zone_read() { return UPL_RC_HZ_NONE; }
std::uint16_t upl_home_zone_cell_write(std::uint8_t, std::uint8_t) { return 628; }
std::uint16_t upl_varek_list_read() { return UPL_RC_VAREK_NONE; }
std::uint16_t upl_varek_record_read(std::uint16_t, std::uint8_t*, std::uint8_t*) { return UPL_RC_VAREK_READ_FAILED; }
std::uint16_t upl_proprietary_name_read(std::uint8_t*) { return 628; }
std::uint16_t upl_network_name_read(std::uint8_t) { return 628; }
void upl_network_name_free(UplNetworkName* name) {
    if (!name) return;
    if (name->full) os_block_dealloc(name->full);
    if (name->short_name) os_block_dealloc(name->short_name);
    os_block_dealloc(name);
}
std::uint16_t upl_terminal_profile_send() { return 0; }

bool upl_file_change_refresh_pending() { return g_refresh_pending; }
void upl_file_change_refresh_set(bool pending) { g_refresh_pending = pending; }
