// Placeholder bodies until the layer is written.
#include "obex_stk.h"

const OocClass ObxSvrSTK_Class{};
const std::uint8_t obex_folder_browsing_uuid[16]{};
std::uint16_t obex_opcode_class(std::uint8_t first_byte) { return {}; }
void obex_stk_reset(ObxSvrSTK* stk, std::uint8_t procedure) {}
void obex_stk_receive(ObxSvrSTK* stk, const std::uint8_t* data, std::uint32_t length) {}
void obex_send_connect_request(ObxSvrSTK* stk) {}
void obex_send_connect_response(ObxSvrSTK* stk) {}
void obex_send_disconnect(ObxSvrSTK* stk) {}
void obex_send_disconnect_response(ObxSvrSTK* stk) {}
void obex_send_put(ObxSvrSTK* stk, std::uint8_t stage) {}
void obex_send_get_response(ObxSvrSTK* stk) {}
void obex_send_abort(ObxSvrSTK* stk) {}
void obex_send_response(ObxSvrSTK* stk, std::uint8_t code) {}
std::uint8_t obex_resolve_name(ObxSvrSTK* stk) { return {}; }
ObexText* obex_path_parent(const ObexText* path) { return {}; }
ObexText* obex_path_normalise(const ObexText* text) { return {}; }
std::uint8_t obex_path_set(ObexText** name, const ObexText* folder, std::uint8_t mode) { return {}; }
