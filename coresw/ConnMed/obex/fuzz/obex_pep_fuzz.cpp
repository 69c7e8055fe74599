/*
 * Drives the pipe end point of one session, which the init call builds and every later input
 * reuses. Each input first puts the end point's fields back to fixed values, then turns its bytes
 * into message blocks and hands them over one by one. Flow state and frame size are compared
 * around each send, the live phone blocks around the whole input. The init call must come first:
 * until then the session pointer is null.
 */
#include "obex_pep_fuzz.h"

#include <cstdlib>
#include <cstring>

#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "obex_pep.h"
#include "os_mem.h"
#include "zn.h"

namespace {

constexpr std::uint8_t kPeer = 0x60, kPipe = 3;
constexpr std::uint16_t kFrame = 300;
ObexSession* g_session = nullptr;

}  // namespace

void obex_pep_fuzz_init() {
    os_block_init(os_block_set_table);
    os_heap_init();
    g_session = obex_session_new(OBEX_KIND_PEER);
    if (!g_session || !g_session->instance) std::abort();
    g_session->peer_device = ZN_DEV_OWN;
    g_session->peer_object = kPeer;
    g_session->pipe_handle = kPipe;
}

unsigned obex_pep_fuzz_one(const std::uint8_t* data, std::size_t size) {
    static const std::uint8_t kIds[8] = {0x60, 0x60, 0x60, 0x60, 0x05, 0x61, 0x64, 0x7E};
    ObxSvrPEP* pep = &g_session->instance->pep;
    // The session outlives the input, so whatever an earlier input changed is set back here;
    // otherwise a result would depend on the inputs before it.
    pep->machine.current = 3;  // ConEnabled
    pep->pipe_handle = kPipe;
    pep->frame_size = kFrame;
    pep->flow_stopped = 0;
    pep->left = 0;
    const std::size_t before = os_live_blocks_for_test().size();
    unsigned taken = 0;
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t sel = data[at];
        std::size_t n = data[at + 1];
        at += 2;
        // Transaction and message id are always written, so the payload never has fewer than 2
        // bytes. Length 9 asks for 7 body bytes; with 3 left in the input, the body is 3.
        if (n < 2) n = 2;
        const std::size_t rest = size - at;
        const std::size_t body = n - 2 > rest ? rest : n - 2;
        std::uint8_t* p = CM_KMFMes_Alloc(static_cast<std::uint32_t>(2 + body));
        if (!p) std::abort();
        const bool controller = sel & 0x08;
        const std::uint8_t device = sel & 0x10 ? ZN_DEV_PEER : ZN_DEV_OWN;
        const std::uint8_t object = controller ? 0 : sel & 0x20 ? static_cast<std::uint8_t>(kPeer + 1) : kPeer;
        std::uint8_t* h = p - KMF_HEADER_SIZE;
        zn_resource_set(h, ZN_RES_PIPE);
        zn_sender_set(h, zn_address_make(device, object));
        zn_receiver_set(h, zn_address_make(ZN_DEV_OWN, OBEX_OBJECT));
        p[0] = sel & 0x80 ? 0xFE : 0;
        p[1] = kIds[sel & 7];
        if (body) std::memcpy(p + 2, data + at, body);
        // The handler finds the session by byte 2; another pipe's message is
        // passed on only when that byte is forced off the session's pipe.
        if (body && (sel & 0x40)) p[2] = static_cast<std::uint8_t>(kPipe + 1);
        at += body;
        // Worked out before the send, because the block belongs to the receiver afterwards:
        // nothing here frees it, and the live count at the end expects it gone.
        const bool peer = !controller && device == ZN_DEV_OWN && object == kPeer && body && p[2] == kPipe;
        const std::uint8_t flow_before = pep->flow_stopped;
        const std::uint16_t frame_before = pep->frame_size;
        ooc_send(pep, CL_MESSAGE_IN, 0, ooc_ptr(p), 0xD900 | p[1]);
        if (!peer && (pep->flow_stopped != flow_before || pep->frame_size != frame_before)) std::abort();
        // Counts changes, not messages: a frame size message that repeats the current 300 adds
        // nothing.
        if (pep->flow_stopped != flow_before || pep->frame_size != frame_before) ++taken;
    }
    if (os_live_blocks_for_test().size() != before) std::abort();
    return taken;
}
