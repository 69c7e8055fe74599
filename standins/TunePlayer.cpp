/*
 * Registers a placeholder object with the message system and remembers the latest one for
 * inspection. Construct runs the inherited construction first, then registers the object under the
 * number in a2 and publishes both through two atomics that srvtone_tuneplayer_standin_object
 * reads.
 */
#include "TunePlayer.h"

#include <atomic>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"

namespace {

std::atomic<const void*> g_last{nullptr};
std::atomic<std::uint16_t> g_number{0};

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&SRVTONE_TunePlayer_Class, o, id, a1, a2, a3);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    g_number.store(static_cast<std::uint16_t>(a2));
    g_last.store(o);
    return ooc_ptr(o);
}

// Steps back KMF_HEADER_SIZE because cm_undeliverable takes the whole message, and frees last
// because that call still needs the memory.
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

const void* srvtone_tuneplayer_standin_object(std::uint16_t* number) {
    if (number) *number = g_number.load();
    return g_last.load();
}
