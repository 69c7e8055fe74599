// The call resource's message codec (call_msg.h).
#include "call_msg.h"

void call_sb_status_texts_set(CallSbStatus*, const ucs2_char*, std::uint32_t, const ucs2_char*, std::uint32_t) {}
std::uint8_t* call_msg_pack1(std::uint32_t, const void*) { return nullptr; }
std::uint8_t* call_msg_pack2(std::uint32_t, const void*, const void*, const void*) { return nullptr; }
std::uint8_t* call_msg_pack_one(std::uint32_t, const void*, const void*) { return nullptr; }
std::uint8_t* call_msg_pack3(std::uint32_t, const void*, const void*, const void*, const void*) { return nullptr; }
std::uint32_t call_msg_pack_fixed(std::uint8_t*, std::uint32_t, std::uint32_t, const void*) { return 0; }
std::uint32_t call_sb_pack(std::uint8_t*, std::uint32_t, std::uint32_t, const void*) { return 0; }
std::uint32_t call_msg_unpack_fixed(std::uint8_t, const std::uint8_t*, std::uint32_t, CallMsgRecord*, std::uint32_t) {
    return 0;
}
bool call_msg_handle_forward(const std::uint8_t*, std::uint32_t, CallMsgRecord*, std::uint32_t) { return false; }
bool call_msg_unpack_create(const std::uint8_t*, std::uint32_t, CallMsgCreate*, CallSbCreateInfo*, CallSbName*) {
    return false;
}
bool call_msg_unpack1(const std::uint8_t*, std::uint32_t, CallMsgRecord*, std::uint32_t, CallSbRecord*) {
    return false;
}
bool call_msg_unpack2(const std::uint8_t*, std::uint32_t, CallMsgRecord*, std::uint32_t, CallSbRecord*,
                      CallSbRecord*) {
    return false;
}
std::uint32_t call_sb_unpack(const std::uint8_t*, std::uint32_t, std::uint32_t, CallSbRecord*) { return 0; }
void call_msg_texts_free(CallMsgRecord*) {}
void call_msg_create_texts_free(CallMsgCreate*) {}
void call_sb_texts_free(CallSbRecord*) {}
void call_sb_name_texts_free(CallSbName*) {}
std::uint8_t* call_msg_server_info_pack(std::uint8_t) { return nullptr; }
std::uint8_t* call_msg_not_supported_pack(const std::uint8_t*, std::uint32_t) { return nullptr; }
