/*
 * Turns a parsed SS request into a message whose first two bytes carry the transaction and
 * SS_SAT_SERVICE_REQ.
 */
#include "ss_msg.h"
#include "srv_simatk_msg.h"

std::uint8_t* simatk_ss_req_from_parsed(const SsRequest* parsed, std::uint8_t transaction) {
    if (!parsed) return nullptr;
    std::uint8_t* m = ss_msg_service_req_new(parsed);
    if (!m) return nullptr;
    m[0] = transaction;
    m[1] = SS_SAT_SERVICE_REQ;
    return m;
}
