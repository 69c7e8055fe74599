// libFuzzer target: arbitrary messages to the OBEX server's message handler
// in the started phone OS (the shared harness: link layer, OBEX_TASK, the
// test task as the sender). Input byte 0 picks the resource (a user's
// request, pipe, media control, name service, info server, or one the
// server does not serve); the rest, up to 300 bytes, is the payload from
// the transaction id on. Before each input the server holds two sessions
// (one on pipe 1 waiting for its user, one waiting for a pipe connect) and
// nothing saved.
//   cmake --preset fuzz && cmake --build --preset fuzz --target obex_mhr_fuzz
//   build/fuzz/coresw/ConnMed/obex/obex_mhr_fuzz -max_len=301 -max_total_time=60
#include <cstddef>
#include <cstdint>

#include "kmf_msg.h"
#include "link_fuzz_boot.h"
#include "obex_harness.h"
#include "obex_server.h"
#include "zn.h"

namespace {

link_fuzz::Handover g_input;
host::Semaphore g_started{0, 1};

constexpr std::uint8_t kResources[] = {0x36, 0xD9, 0xD7, 0xDB, 0x1B, 0x55};
constexpr std::size_t kMaxPayload = 300;

void Reset() {
    ObxSvrMHr* h = obex_mhr();
    while (ObexSession* s = h->sessions) obex_session_remove(s->id);
    h->removal_pending = 0;
    if (h->saved_connect != nullptr) {
        kmf_block_free(h->saved_connect - KMF_HEADER_SIZE);
        h->saved_connect = nullptr;
    }
    if (h->saved_requester != nullptr) {
        ooc_send0(h->saved_requester, CL_RELEASE);
        h->saved_requester = nullptr;
    }
    ObexSession* a = obex_session_new(OBEX_KIND_PEER);
    a->pipe_handle = 1;
    a->peer_device = ZN_DEV_OWN;
    a->peer_object = obh::kPeerObject;
    a->wait = OBEX_VERSIT_IND_TIMER;
    obex_session_new(OBEX_KIND_PEER)->wait = OBEX_WAIT_PIPE_CONNECT;
}

void One(const std::uint8_t* data, std::size_t size) {
    obh::in_obex(Reset);
    if (size == 0) return;
    const std::uint8_t resource = kResources[data[0] % sizeof kResources];
    const std::size_t n = size - 1 < kMaxPayload ? size - 1 : kMaxPayload;
    obh::peer_raw(resource, obh::Bytes(data + 1, data + 1 + n));
    obh::settle();
    obh::clear(obh::Who::Peer);
    obh::clear(obh::Who::User);
    obh::events_clear();
}

void Body() {
    obh::start();
    g_started.post();
    for (;;) {
        g_input.input.wait();
        One(g_input.data, g_input.size);
        g_input.served.post();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool booted = [] {
        static kt::Tables tables;
        obh::tables(tables, Body);
        return link_fuzz::boot(tables, {obh::kTestTask, obh::kZnTask, obh::kObexTask}, &g_started,
                               "the OBEX server did not start");
    }();
    (void)booted;
    g_input.run(data, size, "the message was not served");
    return 0;
}
