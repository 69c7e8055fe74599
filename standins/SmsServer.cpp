#include "SmsServer.h"

#include "StandinServer.h"
#include "cm_commgr.h"
#include "kmf_msg.h"
#include "os_hw.h"
#include "os_mem.h"
#include "wdp_sms.h"

namespace {

StandinServer g_sms;
std::vector<SmsStandinSeen> g_seen;
unsigned g_failures = 0;
std::uint8_t g_class = 0, g_value = 0;
std::uint8_t g_reference = 0;
std::vector<std::vector<std::uint8_t>> g_blocks;
constexpr std::size_t kBlockBytesKept = 4;

std::uint16_t Handle(StandinServer* self, void* sender, std::uint8_t* payload, std::uint16_t key) {
    const std::uint32_t n = kmf_payload_available(payload);
    if (key != (SMS_RESOURCE << 8 | SMS_SEND_REQ) && key != (SMS_RESOURCE << 8 | SMS_DELIVERY_REPORT) &&
        key != (SMS_RESOURCE << 8 | SMS_MEMORY_AVAILABLE)) {
        return 0;
    }
    g_seen.push_back({key, std::vector<std::uint8_t>(payload, payload + n), os_hw_time_ms_get()});
    if (key == (SMS_RESOURCE << 8 | SMS_SEND_REQ)) {
        std::uint8_t* answer = CM_KMFMes_Alloc(12);
        for (int i = 0; i < 12; ++i) answer[i] = 0;
        answer[0] = payload[0];
        answer[1] = SMS_SEND_RESULT;
        answer[SMS_RESULT_FLAG] = 1;
        if (g_failures) {
            --g_failures;
            answer[SMS_RESULT_CLASS] = g_class;
            answer[SMS_RESULT_VALUE] = g_value;
        } else {
            answer[SMS_RESULT_REFERENCE] = ++g_reference;
        }
        ConnLayer_SendResponse(sender, self, answer);
    }
    return 0;
}

}  // namespace

void sms_server_standin_create(std::uint16_t object) {
    standin_server_create(&g_sms, object, SMS_RESOURCE, Handle);
    CM_ComMgr_SetReady(&g_sms);
}

std::vector<SmsStandinSeen>& sms_standin_seen() { return g_seen; }

void sms_standin_fail_next(unsigned count, std::uint8_t causeClass, std::uint8_t causeValue) {
    g_failures = count;
    g_class = causeClass;
    g_value = causeValue;
}

void sms_standin_inject(const SmsMessage& message) {
    std::uint8_t* m = sms_received_pack(0, message);
    static void* wdp = nullptr;  // found once: each look-up makes a proxy
    if (!wdp) wdp = CM_ComMgr_FindServer(0x26);
    if (!m || !wdp) {
        if (m) CM_KMFMes_Free(m);
        return;
    }
    ConnLayer_SendWithResource(wdp, &g_sms, SMS_RESOURCE, m);
}

void SMS_Server_receive(std::uint8_t* block) {
    if (!block) return;
    g_blocks.emplace_back(block, block + kBlockBytesKept);
    os_block_dealloc(block);
}

std::vector<std::vector<std::uint8_t>> sms_standin_blocks() { return g_blocks; }
