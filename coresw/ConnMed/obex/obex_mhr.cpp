// Placeholder bodies until the handler is written.
#include "obex_server.h"

const OocClass ObxSvrMHr_Class{};
void obex_user_take(ObxSvrKMF* kmf, void* proxy) {}
void obex_user_release(ObxSvrKMF* kmf) {}
void obex_user_send(ObxSvrKMF* kmf, void* to, std::uint8_t* msg) {}
void obex_reply_status(ObxSvrKMF* kmf, void* to, std::uint8_t message, std::uint8_t byte3) {}
void obex_reply_short(ObxSvrKMF* kmf, void* to, std::uint8_t message) {}
void obex_ind_send(std::uint8_t* msg) {}
void obex_self_send(std::uint8_t session_id, std::uint8_t message) {}
void obex_pipe_remove(ObexSession* session) {}
void obex_saved_connect_replay() {}
OocWord obex_mhr_message_in(void* handler, std::uint16_t id, OocWord proxy, OocWord payload, OocWord key) { return {}; }
