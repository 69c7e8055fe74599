// Feeds every unpack routine of the socket protocol: the first byte picks
// the routine, the rest is the received payload. Reads must stay inside it;
// what a routine allocates is freed again, and a record it returns is
// packed again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kmf_msg.h"
#include "os_mem.h"
#include "sckt_messages.h"

// The codec's blocks come from the plain heap here, each of its exact size.
void* os_block_alloc(std::uint32_t size) { return std::malloc(size ? size : 1); }
void* os_block_alloc_no_wait(std::uint32_t size) { return std::malloc(size ? size : 1); }
void os_block_dealloc(void* block) { std::free(block); }
std::uint8_t* CM_KMFMes_Alloc(std::uint32_t n) {
    auto* h = static_cast<std::uint8_t*>(std::calloc(1, KMF_HEADER_SIZE + n));
    return h + KMF_HEADER_SIZE;
}
void CM_KMFMes_Free(std::uint8_t* payload) {
    if (payload) std::free(payload - KMF_HEADER_SIZE);
}

namespace {

template <class Rec>
void Fixed(ScktUnpack (*unpack)(const std::uint8_t*, std::size_t, Rec*),
           std::uint8_t* (*pack)(std::uint8_t, const Rec*), std::uint8_t id, const std::uint8_t* p, std::size_t n) {
    Rec r;
    if (unpack(p, n, &r) == SCKT_UNPACK_OK) CM_KMFMes_Free(pack(id, &r));
}

template <class Rec>
void Allocated(ScktUnpack (*unpack)(const std::uint8_t*, std::size_t, Rec**),
               std::uint8_t* (*pack)(std::uint8_t, const Rec*), std::uint8_t id, const std::uint8_t* p,
               std::size_t n) {
    Rec* r = nullptr;
    if (unpack(p, n, &r) == SCKT_UNPACK_OK) CM_KMFMes_Free(pack(id, r));
    std::free(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::vector<std::uint8_t> payload(data + 1, data + size);  // exactly the received bytes
    const std::uint8_t* p = payload.empty() ? nullptr : payload.data();
    const std::size_t n = payload.size();
    switch (data[0] % 14) {
        case 0: Fixed(sckt_socket_req_unpack, sckt_socket_req_pack, SCKT_SOCKET_REQ, p, n); break;
        case 1: Fixed(sckt_status_resp_unpack, sckt_status_resp_pack, SCKT_BIND_RESP, p, n); break;
        case 2: Fixed(sckt_object_msg_unpack, sckt_object_msg_pack, SCKT_CLOSE_REQ, p, n); break;
        case 3: Fixed(sckt_address_msg_unpack, sckt_address_msg_pack, SCKT_CONNECT_REQ, p, n); break;
        case 4: Fixed(sckt_recv_req_unpack, sckt_recv_req_pack, SCKT_RECV_REQ, p, n); break;
        case 5: Fixed(sckt_getsockopt_req_unpack, sckt_getsockopt_req_pack, SCKT_GETSOCKOPT_REQ, p, n); break;
        case 6: {
            ScktDataMsg r;
            if (sckt_data_msg_unpack(p, n, &r) == SCKT_UNPACK_OK && !(r.flags & SCKT_FLAG_REFERENCE)) {
                CM_KMFMes_Free(sckt_data_msg_pack(p[1], &r));
                std::free(r.data);
            }
            break;
        }
        case 7: Allocated(sckt_setsockopt_req_unpack, sckt_setsockopt_req_pack, SCKT_SETSOCKOPT_REQ, p, n); break;
        case 8: Allocated(sckt_getsockopt_resp_unpack, sckt_getsockopt_resp_pack, SCKT_GETSOCKOPT_RESP, p, n); break;
        case 9: Allocated(sckt_closenwklink_req_unpack, sckt_closenwklink_req_pack, SCKT_CLOSENWKLINK_REQ, p, n); break;
        case 10:
        case 11: {
            static const std::uint8_t kIds[] = {SCKT_OPENNWKLINK_REQ, SCKT_OPENNWKLINK_RESP, SCKT_NETWORKSTATUS_IND,
                                                SCKT_PPP_AUTHENTICATION_REQ};
            const std::uint8_t id = kIds[(data[0] / 14) % 4];
            ScktLinkMsg* r = nullptr;
            if (sckt_link_msg_unpack(id, p, n, &r) == SCKT_UNPACK_OK) {
                ScktLinkRequest req;
                sckt_link_request_read(r, &req);
                CM_KMFMes_Free(sckt_link_msg_pack(id, r));
            }
            std::free(r);
            break;
        }
        case 12: {
            ScktHostReq* r = nullptr;
            if (sckt_gethostbyname_req_unpack(p, n, &r) == SCKT_UNPACK_OK) {
                CM_KMFMes_Free(sckt_gethostbyname_req_pack(SCKT_GETHOSTBYNAME_REQ, r));
                sckt_gethostbyname_req_free(r);
            }
            break;
        }
        default: Allocated(sckt_gethostbyname_resp_unpack, sckt_gethostbyname_resp_pack, SCKT_GETHOSTBYNAME_RESP, p, n); break;
    }
    return 0;
}
