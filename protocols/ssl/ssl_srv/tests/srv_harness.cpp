#include "srv_harness.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstring>

#include "cert.h"
#include "cm_connlayer.h"
#include "cryptolib.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "wim_msg.h"
#include "wim_pemba.h"

namespace sh {

Harness* current = nullptr;

namespace {

std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
template <class T>
T* GetPtr(const std::uint8_t* p) {
    T* v = nullptr;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Copies `n` bytes of a phone memory block and frees it (a pointer that is
// no block is left alone: the fuzz target's inputs carry such).
Bytes TakeBlock(std::uint8_t* p, std::size_t n) {
    Bytes b;
    if (!p || !os_block_known(p)) return b;
    const std::size_t size = os_block_requested_size(p);
    b.assign(p, p + (n < size ? n : size));
    os_block_dealloc(p);
    return b;
}

void ReleaseCert(const std::uint8_t* at, Sent& s) {
    auto* c = GetPtr<CertObject>(at);
    if (c) {
        cert_release(&c);
        s.cert = true;
    }
}

Sent Record(std::uint8_t resource, std::uint8_t* m) {
    Sent s;
    s.resource = resource;
    const std::uint32_t n = kmf_payload_available(m);
    s.payload.assign(m, m + n);
    if (n < 2) return s;
    if (resource == SSL_RESOURCE) {
        switch (m[1]) {
            case SSL_SEND_RESP:
                if ((m[4] & SSL_FLAG_REFERENCE) && n >= SSL_SEND_RESP_BYTES && Be16(m + 10))
                    s.data = TakeBlock(GetPtr<std::uint8_t>(m + SSL_SEND_RESP_DATA_AT), Be16(m + 10));
                break;
            case SSL_RECV_RESP:
                if ((m[4] & SSL_FLAG_REFERENCE) && n >= 8 + sizeof(void*) && Be16(m + 6))
                    s.data = TakeBlock(GetPtr<std::uint8_t>(m + 8), Be16(m + 6));
                break;
            case SSL_HANDSHAKE_RESP:
                if (n >= SSL_HANDSHAKE_RESP_OK_BYTES && m[7] == 3) ReleaseCert(m + SSL_HANDSHAKE_RESP_CERT_AT + 8, s);
                break;
            case SSL_USER_INTERACTION_NEEDED_NTF:
                if (m[3] == SSL_UI_KIND_CERTIFICATE && n >= SSL_UI_NTF_CERTIFICATE_BYTES)
                    ReleaseCert(m + SSL_UI_NTF_CERT_AT + 8, s);
                break;
            default: break;
        }
    } else if (resource == 0x71) {
        switch (m[1]) {
            case WIM_CERT_VERIFY_REQ:
                s.data = TakeBlock(GetPtr<std::uint8_t>(m + offsetof(WimCertVerifyReq, chain)), Be16(m + 6));
                break;
            case WIM_TLS_KEYEXCHKEY_SET_REQ: {
                auto* k = GetPtr<CryptolibRsaKey>(m + offsetof(WimTlsKeyExchKeySetReq, key));
                cryptolib_rsa_key_free(&k);
                break;
            }
            case WIM_TLS_FINISHED_GET_REQ: {
                auto* a = GetPtr<CryptolibHash>(m + offsetof(WimTlsFinishedGetReq, md5));
                auto* b = GetPtr<CryptolibHash>(m + offsetof(WimTlsFinishedGetReq, sha1));
                cryptolib_hash_free(&a);
                cryptolib_hash_free(&b);
                break;
            }
            case WIM_VERIFY_PIN_REQ: {
                auto* r = GetPtr<WimData>(m + offsetof(WimPinReq, pin));
                if (r) {
                    s.data = TakeBlock(r->data, r->length);
                    os_block_dealloc(r);
                }
                break;
            }
            default: break;
        }
    } else if (resource == 0x2B && m[1] == 0x18 && (m[3] & 0x20) && n >= 8 + sizeof(void*)) {
        s.data = TakeBlock(GetPtr<std::uint8_t>(m + 8), Be16(m + 6));
    }
    return s;
}

OocWord OnSend(void* obj, std::uint16_t, OocWord, OocWord resource, OocWord message) {
    auto* p = static_cast<Peer*>(obj);
    auto* m = ooc_as<std::uint8_t>(message);
    p->got.push_back(Record(static_cast<std::uint8_t>(resource), m));
    CM_KMFMes_Free(m);
    return 0;
}
OocWord OnDuplicate(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_ptr(obj); }
OocWord OnRelease(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    ++static_cast<Peer*>(obj)->released;
    return 0;
}
const OocEvent kPeerEvents[] = {
    {CL_SEND_WITH_RESOURCE, OnSend}, {CL_DUPLICATE, OnDuplicate}, {CL_RELEASE, OnRelease}, {0, nullptr}};
const OocClass kPeerClass = {&kPeerClass, nullptr, kPeerEvents, 3, sizeof(Peer), "SrvPeer"};

int UiSend(std::uint16_t address, void*, std::uint8_t resource, std::uint8_t* m) {
    if (!current) {
        CM_KMFMes_Free(m);
        return -1;
    }
    Sent s = Record(resource, m);
    s.address = address;
    current->ui.got.push_back(s);
    CM_KMFMes_Free(m);
    return 0;
}
void* UiObject(std::uint16_t address) { return current && address ? &current->ui : nullptr; }

SslUiPort g_savedPort;

}  // namespace

std::vector<Sent> Peer::take() {
    std::vector<Sent> out;
    out.swap(got);
    return out;
}

Bytes ptr_bytes(const void* p) {
    Bytes b(sizeof p);
    std::memcpy(b.data(), &p, sizeof p);
    return b;
}

Bytes self_signed_der() {
    EVP_PKEY* key = EVP_RSA_gen(1024);
    X509* x = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    X509_gmtime_adj(X509_getm_notBefore(x), 0);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    X509_set_issuer_name(x, name);
    X509_sign(x, key, EVP_sha256());
    unsigned char* der = nullptr;
    const int n = i2d_X509(x, &der);
    Bytes out;
    if (n > 0) out.assign(der, der + n);
    OPENSSL_free(der);
    X509_free(x);
    EVP_PKEY_free(key);
    return out;
}

Harness::Harness() {
    current = this;
    client.cls = wim.cls = socket.cls = ui.cls = &kPeerClass;
    server = ssl_srv_instance();
    server->cl = ConnLayer{&SSLServer_Class, 0x36, SSL_RESOURCE, COMMMGR_NOT_REGISTERED_INDEX};
    wap_ref_set(&server->wim, &wim);
    wap_ref_set(&server->socketServer, &socket);
    wap_list_construct(&server->sessions);
    wap_list_construct(&server->connections);
    ssl_event_owner.server = server;
    g_savedPort = ssl_ui_port;
    ssl_ui_port = SslUiPort{UiSend, UiObject};
    ssl_wim_transaction_set(0);
}

Harness::~Harness() {
    while (server->connections.head) SSLServer_conn_delete(reinterpret_cast<SslConnection*>(server->connections.head));
    while (server->sessions.head) SSLServer_sess_destruct(reinterpret_cast<SslSession*>(server->sessions.head));
    wap_ref_clear(&server->wim);
    wap_ref_clear(&server->socketServer);
    ssl_ui_port = g_savedPort;
    current = nullptr;
}

void Harness::deliver(void* sender, std::uint16_t key, const Bytes& payload) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
    if (!payload.empty()) std::memcpy(m, payload.data(), payload.size());
    SSLServer_RecvMessage(server, sender, m, key);
}

void Harness::from_client(const Bytes& payload, std::uint16_t key) {
    if (key == 0) key = static_cast<std::uint16_t>(SSL_RESOURCE << 8 | (payload.size() > 1 ? payload[1] : 0));
    deliver(&client, key, payload);
}
void Harness::from_ui(const Bytes& payload) {
    deliver(&ui, static_cast<std::uint16_t>(SSL_RESOURCE << 8 | payload[1]), payload);
}
void Harness::from_wim(const Bytes& payload) { deliver(&wim, static_cast<std::uint16_t>(0x7100 | payload[1]), payload); }
void Harness::from_socket(const Bytes& payload) {
    deliver(&socket, static_cast<std::uint16_t>(0x2B00 | payload[1]), payload);
}

SslConnection* Harness::init(std::uint8_t s, std::uint8_t mode, std::uint16_t address) {
    from_client({1, SSL_INIT_REQ, s, mode, static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address), 0, 0});
    return ssl_route_find_conn_by_sckt_descriptor(s);
}

}  // namespace sh

// ---- The connection's state machine: a recording double or the real one ----
// The test programs link with --wrap for the machine: the server's calls
// come here, and reach the real machine when the harness asks for it.

#define SSL_SM_REAL _Z22ssl_conn_state_machineP13SslConnectionP8WapEvent
#define SSL_SM_CAT(a, b) a##b
#define SSL_SM_NAME(prefix, name) SSL_SM_CAT(prefix, name)
extern "C" void SSL_SM_NAME(__real_, SSL_SM_REAL)(SslConnection* conn, WapEvent* event);

extern "C" void SSL_SM_NAME(__wrap_, SSL_SM_REAL)(SslConnection* conn, WapEvent* event) {
    if (sh::current && sh::current->real_machine) {
        SSL_SM_NAME(__real_, SSL_SM_REAL)(conn, event);
        return;
    }
    while (event) {
        if (sh::current) {
            sh::Seen s{conn, event->id, {}};
            if ((event->flags & WAP_EVENT_DATA_MSG) && event->data) {
                auto* m = static_cast<std::uint8_t*>(event->data);
                s.payload.assign(m, m + kmf_payload_available(m));
            }
            sh::current->seen.push_back(s);
        }
        if (sh::current && sh::current->machine) sh::current->machine(conn, event);
        else wap_event_dispose(event);
        if (conn->flags & SSL_CONN_DELETE_ME) return;
        event = wap_event_queue_get(&conn->queue, 1);
    }
}
