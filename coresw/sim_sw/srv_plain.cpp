#include "srv_plain.h"

namespace {

using S = SimSrvSlot;

// Every event that reaches the object and that no class of its chain
// handles. A request comes with the event of its route row and (proxy,
// request); the default service answers it as unknown, frees it and lets
// the proxy go. Anything else carries nothing the object owns.
OocWord Plain_Any(void* obj, std::uint16_t event, OocWord a1, OocWord a2, OocWord) {
    for (const SimReqRouteRow* r = SimReqRoute; r->request != 0; ++r) {
        if (r->event != event || sim_srv_service(r->service) != obj) continue;
        return ooc_send2(sim_srv_service(S::Default), SERVICE_UNKNOWN_REQUEST, a1, a2);
    }
    return 0;
}

const OocEvent kPlainEvents[] = {{OOC_DEFAULT, Plain_Any}, {0, nullptr}};

}  // namespace

const OocClass SimPlainService_Class = {&SimPlainService_Class, &Service_Class, kPlainEvents, 0, sizeof(Service),
                                        "PlainService"};

const SimSrvSlot sim_srv_plain_slots[] = {
    S::ATKinf,        S::ATKCons,       S::VIAGHomeZone,   S::SimSMS,
    S::SMS_PP,        S::APDU,          S::SIM_COMMON_Class, S::SimRead, S::SimPlmn,       S::GPRS,
    S::SimCC,         S::SimFDNCheck,
};
const std::size_t sim_srv_plain_slot_count = sizeof sim_srv_plain_slots / sizeof sim_srv_plain_slots[0];

void sim_srv_plain_install() {
    for (std::size_t i = 0; i < sim_srv_plain_slot_count; ++i) {
        sim_srv_service_install(sim_srv_plain_slots[i], &SimPlainService_Class);
    }
}
