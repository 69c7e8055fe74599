// Stand-in definitions of the procedure modules' entry points, weak, in a
// library of their own that links after the server's: a module that is not
// part of the program yet leaves its inputs freed and its transactions
// ended at once; a module's own definitions take the place of these.
#include "os_mem.h"
#include "sms_srv_internal.h"

namespace {

// Takes over the payload: after the call the caller must not touch it. Primitives and framework
// messages have different free functions, so input.primitive has to tell truly which of the two it
// is.
std::int16_t Drop(std::uint8_t* payload, const SmsSrvInput& input) {
    if (input.primitive)
        sms_srv_primitive_free(payload);
    else
        sms_srv_msg_free(payload);
    // The idle state tells the server that no transaction is left open, so no later step is
    // awaited.
    return SMS_ST_IDLE;
}

}  // namespace

// A library member is linked as a whole as soon as one of its symbols is needed. Weak definitions
// let the others in it give way to a module's ordinary ones instead of clashing as duplicates.
#define SMS_SRV_WEAK __attribute__((weak))

// ---- Sending ----
SMS_SRV_WEAK void sms_srv_send_reset(SMS_Server*) {}
SMS_SRV_WEAK std::int16_t sms_srv_send_start(SMS_Server*, void*, std::uint8_t* payload, SmsSrvInput input) {
    return Drop(payload, input);
}
SMS_SRV_WEAK std::int16_t sms_srv_split_request(SMS_Server*, void*, std::uint8_t* payload, SmsSrvInput input) {
    return Drop(payload, input);
}
SMS_SRV_WEAK std::int16_t sms_srv_packet_relay(SMS_Server*, std::uint8_t* payload, SmsSrvInput input) {
    return Drop(payload, input);
}
// The two unnamed numbers are ignored: whatever step a transaction has reached, the input is freed
// and the transaction ends.
SMS_SRV_WEAK std::int16_t sms_srv_send_step(SMS_Server*, void*, std::uint8_t* payload, std::uint16_t,
                                            SmsSrvInput input, std::int16_t) {
    return Drop(payload, input);
}
SMS_SRV_WEAK void sms_srv_send_free(SMS_Server*) {}

// ---- Reception ----
SMS_SRV_WEAK void sms_srv_rx_reset(SMS_Server*) {}
// Though the parameter is called primitive, Drop still goes by input.primitive to choose how to
// free it.
SMS_SRV_WEAK std::int16_t sms_srv_rx_start(SMS_Server*, std::uint8_t* primitive, SmsSrvInput input) {
    return Drop(primitive, input);
}
SMS_SRV_WEAK std::int16_t sms_srv_rx_step(SMS_Server*, void*, std::uint8_t* payload, std::uint16_t,
                                          SmsSrvInput input, std::int16_t) {
    return Drop(payload, input);
}
// No payload is passed, so there is nothing to free, only the idle state to report.
SMS_SRV_WEAK std::int16_t sms_srv_rx_routed_finish(SMS_Server*) { return SMS_ST_IDLE; }
// Null means that no message was built. The inputs are const and stay with the caller.
SMS_SRV_WEAK std::uint8_t* sms_srv_received_ind_build(const std::uint8_t*, const SmsSrvRx*, std::uint8_t,
                                                      std::uint8_t) {
    return nullptr;
}
SMS_SRV_WEAK std::uint8_t* sms_srv_memory_write_req_build(const SmsSrvRx*, std::uint8_t, std::uint8_t) {
    return nullptr;
}
// Empty because the default start and step of reception free their input at once and build no
// SmsSrvRx.
SMS_SRV_WEAK void sms_srv_rx_free(SmsSrvRx*) {}
SMS_SRV_WEAK void sms_srv_rx_context_free(SMS_Server*) {}

// ---- SIM start-up and memory capacity ----
SMS_SRV_WEAK void sms_srv_memory_reset(SMS_Server*) {}
SMS_SRV_WEAK std::int16_t sms_srv_startup_start(SMS_Server*, std::uint8_t* payload, SmsSrvInput input) {
    return Drop(payload, input);
}
SMS_SRV_WEAK std::int16_t sms_srv_memavail_start(SMS_Server*, void*, std::uint8_t* payload, SmsSrvInput input) {
    return Drop(payload, input);
}
SMS_SRV_WEAK std::int16_t sms_srv_memory_step(SMS_Server*, void*, std::uint8_t* payload, std::uint16_t,
                                              SmsSrvInput input, std::int16_t) {
    return Drop(payload, input);
}
SMS_SRV_WEAK std::int16_t sms_srv_memory_flag_update(SMS_Server*) { return SMS_ST_IDLE; }
// False reports the bytes as not taken; they are neither read nor freed here.
SMS_SRV_WEAK bool sms_srv_sms_status_take(SMS_Server*, const std::uint8_t*, std::size_t) { return false; }

// ---- Cell broadcast ----
SMS_SRV_WEAK void sms_srv_cb_reset(SMS_Server*) {}
SMS_SRV_WEAK std::int16_t sms_srv_cb_start(SMS_Server*, void*, std::uint8_t* payload, SmsSrvInput input) {
    return Drop(payload, input);
}
SMS_SRV_WEAK std::int16_t sms_srv_cb_step(SMS_Server*, void*, std::uint8_t* payload, std::uint16_t,
                                          SmsSrvInput input, std::int16_t) {
    return Drop(payload, input);
}
SMS_SRV_WEAK void sms_srv_cb_free(SMS_Server*) {}

// ---- Port registrations ----
SMS_SRV_WEAK void sms_srv_ports_reset(SMS_Server*) {}
SMS_SRV_WEAK std::int16_t sms_srv_ports_request(SMS_Server*, void*, std::uint8_t* payload, SmsSrvInput input) {
    return Drop(payload, input);
}
// Without registrations no received message has a route, so the answer is null for each of them.
SMS_SRV_WEAK SmsSrvRouting* sms_srv_port_route(SMS_Server*, const SmsSrvRx*) { return nullptr; }
SMS_SRV_WEAK void sms_srv_ports_remove(SMS_Server*, std::uint32_t) {}
SMS_SRV_WEAK void sms_srv_ports_free(SMS_Server*) {}
