#include "srvvxx_help.h"

std::uint8_t srvvxx_trans_vcard = 0;
std::uint8_t srvvxx_trans_vcal = 50;

std::uint8_t srvvxx_trans_next(std::uint8_t type) { return {}; }
void srvvxx_obex_connect_req(std::uint8_t type, int over_link, std::uint8_t device, std::uint8_t object) {}
void srvvxx_obex_disconnect(std::uint8_t type, std::uint8_t session) {}
void srvvxx_obex_disc_ind_resp(std::uint8_t type, std::uint8_t session) {}
void srvvxx_obex_put_headers_req(std::uint8_t type, std::uint8_t session, std::uint32_t length) {}
void srvvxx_obex_put_data_req(std::uint8_t type, std::uint8_t session, const VersitBuffer* buffer,
                              std::uint8_t final_flag) {}
void srvvxx_obex_put_ind_resp(std::uint8_t type, std::uint8_t session) {}
void srvvxx_obex_put_data_resp(std::uint8_t type, std::uint8_t session, std::uint8_t status) {}
void srvvxx_obex_get_ind_resp(std::uint8_t type, std::uint8_t session) {}
void srvvxx_obex_get_data_resp(std::uint8_t type, std::uint8_t session, const VersitBuffer* buffer,
                               std::uint8_t status, std::uint8_t final_flag) {}
void srvvxx_obex_abort_req(std::uint8_t type, std::uint8_t session) {}
void srvvxx_obex_setpath_resp(std::uint8_t type, std::uint8_t session, ObexHeaderItem* name,
                              std::uint8_t accept) {}
ObexHeaderItem* srvvxx_obex_body_find(ObexStdRec* rec) { return {}; }
ObexHeaderItem* srvvxx_obex_item_find(ObexStdRec* rec, std::uint8_t id) { return {}; }
char* srvvxx_obex_name_text(const ObexHeaderItem* name) { return {}; }
bool srvvxx_obex_is_folder_listing(const ObexHeaderItem* type) { return {}; }
void srvvxx_wdp_bind_req(std::uint8_t port_high, std::uint8_t port_low) {}
void srvvxx_wdp_handle_get(const std::uint8_t* message, std::uint8_t* handle) {}
int srvvxx_wdp_data_get(const std::uint8_t* message, VersitBuffer* buffer, std::uint8_t* handle) { return {}; }
void srvvxx_wdp_record_init(WDP_SendRecord* record) {}
void srvvxx_wdp_data_send(const WDP_SendRecord* record) {}
void srvvxx_wdp_ports_hold(std::uint8_t type) {}
void srvvxx_wdp_ports_release(std::uint8_t type) {}
