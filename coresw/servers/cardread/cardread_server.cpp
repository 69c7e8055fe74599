/*
 * Answers card requests with fixed bytes that depend only on the request. cardread_create sets up
 * the one static object, registers it and marks it ready; messages then reach MessageIn, which has
 * cardread_answer build the reply, frees the request and sends the reply to the sender in a block
 * of its own. Construction and finalising are passed on to the superclass.
 */
#include "cardread_server.h"

#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "ooc.h"

extern const OocClass CARDREADServer_Class;

namespace {

struct CardReaderObject {
    ConnLayer cl;
    void* self;  // the sender of the replies, set on every message
};
CardReaderObject g_server;

const std::uint16_t* const kNoSubscriptions[] = {nullptr};

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&CARDREADServer_Class, o, id, a1, a2, a3);
    return 0;
}

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return ooc_send_super(&CARDREADServer_Class, o, id, a1, a2, a3);
}

// a1 is the sender, a2 the message block and a3 the key.
OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* server = static_cast<CardReaderObject*>(o);
    server->self = o;
    auto* m = ooc_as<std::uint8_t>(a2);
    if (!m) return 0;
    const std::vector<std::uint8_t> reply =
        cardread_answer(static_cast<std::uint16_t>(a3), m, kmf_payload_available(m));
    // The reply vector holds its own copy of the request's first byte, so the request can go
    // before the send; freeing here also covers requests that get no answer.
    CM_KMFMes_Free(m);
    void* sender = ooc_as<void>(a1);
    if (sender && !reply.empty()) {
        if (std::uint8_t* r = CM_KMFMes_Alloc(static_cast<std::uint32_t>(reply.size()))) {
            std::memcpy(r, reply.data(), reply.size());
            ConnLayer_SendResponse(sender, server->self, r);
        }
    }
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {OOC_FINALIZE, Finalise}, {CL_MESSAGE_IN, MessageIn}, {0, nullptr}};

}  // namespace

// The 3 counts the handlers without the closing null entry.
const OocClass CARDREADServer_Class = {&CARDREADServer_Class, &ConnLayer_Class, kEvents, 3,
                                       sizeof(CardReaderObject), "CARDREADServer"};

std::vector<std::uint8_t> cardread_answer(std::uint16_t key, const std::uint8_t* p, std::uint32_t n) {
    // The key must be 0x4CBE, so 0x4C01 gets no answer; three bytes are needed because p[2]
    // selects the service.
    if (key != (CARDREAD_SERVER_RESOURCE << 8 | CARDREAD_CARD_REQ) || !p || n < 3) {
        SimDebugPrintf("Message recieved, but was not identified");
        return {};
    }
    const std::uint8_t tid = p[0];
    switch (p[2]) {
        case 0x4F: {
            // Only the first four bytes are set below; the other 260 stay zero.
            std::vector<std::uint8_t> out(264, 0);
            out[0] = tid;
            out[1] = CARDREAD_CARD_RESP;
            out[2] = 0x4F;
            out[3] = 0x41;
            return out;
        }
        case 0x50: return {tid, CARDREAD_CARD_RESP, 0x50, 0x41, 0, 0, 0, 0};
        case 0x51: return {tid, CARDREAD_CARD_RESP, 0x51, 0x42, 0x99};
        default: SimDebugPrintf("UNKNOWN Service Type specified"); return {};
    }
}

void cardread_create(std::uint16_t object) {
    g_server = CardReaderObject{};
    g_server.cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    void* server = ooc_new(&CARDREADServer_Class, &g_server, object, CARDREAD_SERVER_RESOURCE);
    if (!server) return;
    CM_ComMgr_Register(server, object, CARDREAD_SERVER_RESOURCE);
    CM_ComMgr_SetSubscriptions(server, kNoSubscriptions);
    CM_ComMgr_SetReady(server);
}

void cardread_delete() {
    // An object still holding the not-registered index is sent no finalise event.
    if (g_server.cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) ooc_send0(&g_server, OOC_FINALIZE);
}
