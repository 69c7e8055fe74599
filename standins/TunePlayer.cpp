#include "TunePlayer.h"

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"

namespace {

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&SRVTONE_TunePlayer_Class, o, id, a1, a2, a3);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    return ooc_ptr(o);
}

OocWord MessageIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* payload = ooc_as<std::uint8_t>(a2);
    cm_undeliverable(payload - KMF_HEADER_SIZE);
    CM_KMFMes_Free(payload);
    return 0;
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct}, {CL_MESSAGE_IN, MessageIn}, {0, nullptr}};

}  // namespace

const OocClass SRVTONE_TunePlayer_Class = {&SRVTONE_TunePlayer_Class, &ConnLayer_Class, kEvents, 2, sizeof(ConnLayer),
                                           "SRVTONE_TunePlayer"};
