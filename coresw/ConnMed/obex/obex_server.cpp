// Placeholder bodies until the layer is written.
#include "obex_server.h"

const OocClass ObexServer_Class{};
const OocClass ObexInstance_Class{};
const OocClass ObxSvrKMF_Class{};
void obex_server_create(std::uint16_t object) {}
ObexServer* obex_server() { return {}; }
ObxSvrMHr* obex_mhr() { return {}; }
ObexSession* obex_session_new(std::uint8_t kind) { return {}; }
void obex_session_remove(std::uint8_t id) {}
ObexSession* obex_session_find(std::uint8_t wait) { return {}; }
ObexSession* obex_session_of_instance(const ObexInstance* instance) { return {}; }
ObexInstance* obex_instance_by_id(std::uint8_t id) { return {}; }
void obex_session_wait_end(ObexSession* session, os_timer_id timer) {}
void obex_buf_free(void** buffer) {}
ObexText* obex_path_root_new() { return {}; }
ObexSession* obex_session_of(const ObxSvrKMF* kmf) { return {}; }
void obex_timer_expired(std::uint16_t timer) {}
void obex_removal_sweep() {}
int (*obex_task_event_hook)(CM_SimpleEvent* block) = nullptr;
void obex_trace(std::uint32_t id) {}
void obex_trace_data(std::uint32_t id, const void* data, std::uint32_t length) {}
void obex_trace_u8(std::uint32_t id, std::uint8_t value, std::uint8_t mode) {}
void obex_trace_u16(std::uint32_t id, std::uint16_t value, std::uint8_t mode) {}
void obex_trace_u32(std::uint32_t id, std::uint32_t value, std::uint8_t mode) {}
