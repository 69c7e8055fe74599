// Placeholder bodies until the layer is written.
#include "obex_pep.h"

const OocClass ObxSvrPEP_Class{};
const OocStateTable obex_pep_table{};
void obex_pep_status_send(ObxSvrPEP* pep, std::uint8_t byte4, std::uint8_t byte7) {}
void obex_pep_status_send_on(ObexSession* session, std::uint8_t handle, std::uint8_t byte4, std::uint8_t byte7) {}
const OocStateTable obex_pipe_create_table{};
const OocStateTable obex_ir_client_connect_table{};
