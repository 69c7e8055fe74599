#include "sim_start.h"

#include "gsm_lib.h"
#include "info_num_service.h"
#include "sim_cache.h"
#include "sim_server.h"
#include "sim_simulator_if.h"
#include "srv_card_data.h"
#include "srv_apdu.h"
#include "srv_cc.h"
#include "srv_info.h"
#include "srv_aoc.h"
#include "srv_atk.h"
#include "srv_chv.h"
#include "srv_common.h"
#include "srv_dial.h"
#include "srv_plain.h"
#include "srv_sms.h"
#include "upl_files.h"
#include "upl_task.h"

namespace {

constexpr unsigned kServicePlmnNetworkName = 51, kServiceOperatorPlmnList = 52;

// Service n (from 1) of a raw service table of `count` bytes: two bits a
// service, allocated (low) and activated (high), four services a byte.
bool RawServiceActive(const std::uint8_t* table, unsigned count, unsigned n) {
    const unsigned byte = (n - 1) / 4;
    if (byte >= count) return false;
    return ((table[byte] >> (2 * ((n - 1) % 4))) & 3) == 3;
}

}  // namespace

void SIM_UPL_TASK_entry() { upl_task(); }

void sim_server_services_install() {
    sim_srv_plain_install();
    sim_srv_common_install();
    srv_chv_install();
    srv_card_data_install();
    srv_aoc_install();
    srv_dial_install();
    srv_cc_install();
    srv_info_install();
    srv_apdu_install();
    srv_sms_install();
    srv_atk_install();
    info_num_service_install();
}

void SIM_Server_create(std::uint16_t object) {
    sim_server_services_install();
    sim_simulator_server_state_source_set(sim_srv_status_byte_get);
    gsm_home_plmn_source_set(sim_imsi_home_plmn_get);
    sim_srv_create(object);
}

int sim_name_services_available() {
    const UplFilesState* files = upl_files_state();
    if (!files) return 0;
    const unsigned count = files->sst_raw_count < sizeof files->sst_raw ? files->sst_raw_count : sizeof files->sst_raw;
    return RawServiceActive(files->sst_raw, count, kServicePlmnNetworkName) &&
                   RawServiceActive(files->sst_raw, count, kServiceOperatorPlmnList)
               ? 1
               : 0;
}
