// The senders of the menu server's and the tone server's requests.
#include "sms_requests.h"

#include <cstring>

#include "srvtone.h"
#include "cm_commgr.h"
#include "kmf_msg.h"
#include "sms_server_msg.h"
#include "menu_server.h"

namespace {

void Send(std::uint8_t resource, void* sender, std::uint8_t* m) {
    if (m) CM_ComMgr_SendToResource(resource, sender, m);
}

}  // namespace

std::uint8_t* sms_menu_item_show_build(std::uint16_t item, std::uint8_t flag) {
    std::uint8_t* m = sms_request_new(8, 0x05);
    if (!m) return nullptr;
    sms_be16_put(m + 2, item);
    m[4] = flag;
    return m;
}

std::uint8_t* sms_menu_item_attr_build(std::uint16_t item, std::uint8_t attribute, const void* value) {
    std::uint8_t* m = sms_request_new(sizeof(MENU_ITEM_VALUE_REQ), MENU_REQ_ITEM_VALUE);
    if (!m) return nullptr;
    MENU_ITEM_VALUE_REQ r{};
    r.id = MENU_REQ_ITEM_VALUE;
    sms_be16_put(r.item, item);
    r.slot = attribute;
    r.value = reinterpret_cast<OocWord>(value);
    r.value_type = 1;
    std::memcpy(m, &r, sizeof r);
    return m;
}

std::uint8_t* sms_menu_req0c_build(std::uint16_t a, std::uint16_t b) {
    std::uint8_t* m = sms_request_new(8, MENU_REQ_CURRENT);
    if (!m) return nullptr;
    sms_be16_put(m + 2, b);
    sms_be16_put(m + 4, a);
    return m;
}

std::uint8_t* sms_menu_req0d_build(std::uint16_t item, OocWord value) {
    std::uint8_t* m = sms_request_new(MENU_TITLE_REQ_SIZE, MENU_REQ_TITLE);
    if (!m) return nullptr;
    sms_be16_put(m + 2, item);
    std::memcpy(m + 4, &value, sizeof value);
    return m;
}

std::uint8_t* sms_tone_play_build(std::uint16_t tone, std::uint8_t value) {
    TonePlayReq r{};
    r.tid = 0;
    r.tone_id = tone;
    r.tone_type = value;
    r.volume = 0xFF;
    r.priority = 0;
    return srvtone_kmf_tone_play_req_pack(&r);
}

void sms_menu_item_show(void* sender, std::uint16_t item, std::uint8_t flag) {
    Send(SMS_MENU_RESOURCE, sender, sms_menu_item_show_build(item, flag));
}

void sms_menu_item_attr_set(void* sender, std::uint16_t item, std::uint8_t attribute, const void* value) {
    Send(SMS_MENU_RESOURCE, sender, sms_menu_item_attr_build(item, attribute, value));
}

void sms_menu_req0c_send(void* sender, std::uint16_t a, std::uint16_t b) {
    Send(SMS_MENU_RESOURCE, sender, sms_menu_req0c_build(a, b));
}

void sms_menu_req0d_send(void* sender, std::uint16_t item, OocWord value) {
    Send(SMS_MENU_RESOURCE, sender, sms_menu_req0d_build(item, value));
}

void sms_tone_play(void* sender, std::uint16_t tone, std::uint8_t value) {
    Send(SMS_TONE_RESOURCE, sender, sms_tone_play_build(tone, value));
}
