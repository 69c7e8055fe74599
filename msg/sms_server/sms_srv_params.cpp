// SMS parameter sets and the server settings.
#include <cstring>

#include "os_mem.h"
#include "sms_srv_internal.h"

void sms_srv_params_reset(SMS_Server* server) {
    sms_srv_params_cache_free(server);
    std::memset(&server->ctx.params, 0, sizeof server->ctx.params);
}

void sms_srv_params_prepare(SMS_Server* server) {
    SmsSrvParamContext& p = server->ctx.params;
    std::memset(p.current, 0xFF, sizeof p.current);
    p.current[0] = 1;
    p.current[29] = 0;
    p.kind = SMS_PARAMS_READ_REQ;
    sms_srv_params_cache_free(server);
}

bool sms_srv_params_from_sim(SMS_Server*, const std::uint8_t*, std::size_t) { return false; }

bool sms_srv_params_default_load(SMS_Server* server) {
    return sms_srv_settings_read(0, SMS_SRV_PARAM_SET_SIZE, server->ctx.params.current);
}

void sms_srv_params_cache_add(SMS_Server*) {}

void sms_srv_params_cache_free(SMS_Server* server) {
    SmsSrvParamContext& p = server->ctx.params;
    while (SmsSrvParamSet* s = p.cache) {
        p.cache = s->next;
        os_block_dealloc(s);
    }
}

std::int16_t sms_srv_params_start(SMS_Server* server, void*, std::uint8_t* payload, std::uint16_t, SmsSrvInput) {
    sms_srv_msg_free(payload);
    return server->idle_state;
}

std::int16_t sms_srv_params_step(SMS_Server* server, void*, std::uint8_t* payload, std::uint16_t, SmsSrvInput,
                                 std::int16_t) {
    sms_srv_msg_free(payload);
    return server->idle_state;
}
