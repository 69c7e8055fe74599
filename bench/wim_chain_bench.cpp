// A three-certificate chain (leaf, intermediate, root; RSA-2048, SHA-1)
// verified through the WIM server's 0x20 against the root saved in its
// phone store, beside libcrypto's X509_verify_cert over the same chain and
// root. The certificates are made by libcrypto when the program starts; the
// server runs outside any task on a fresh permanent-memory folder, with the
// phone's clock at the host's time.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "bench_x509.h"
#include "cert.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "time_msg.h"
#include "time_srv.h"
#include "wim_msg.h"
#include "wim_pemba.h"
#include "wim_server.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// ---- The certificates ----
struct Made {
    // Both are bare pointers that are never freed, since the chain lives as long as the process.
    EVP_PKEY* key;
    X509* cert;
};


// A null issuer makes a self-signed certificate, with its own name as issuer and its own key for
// the signature. Otherwise both come from the issuer, which links the leaf to the intermediate and
// the intermediate to the root.
Made Make(const char* cn, const Made* issuer, bool ca, long serial) {
    Made m{EVP_RSA_gen(2048), X509_new()};
    // The version field counts from zero, so 2 means version 3, which the extensions need.
    X509_set_version(m.cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(m.cert), serial);
    // The validity runs from a day ago to 365 days ahead, so the host's time and the phone's clock
    // set from it both fall inside.
    X509_gmtime_adj(X509_getm_notBefore(m.cert), -86400L);
    X509_gmtime_adj(X509_getm_notAfter(m.cert), 365L * 86400);
    X509_set_pubkey(m.cert, m.key);
    // This is the certificate's own name object, so entries added to it need no setting back. They
    // must be in place before the issuer name is set, because a self-signed certificate copies its
    // finished subject there.
    X509_NAME* name = X509_get_subject_name(m.cert);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Bench Chain"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
    X509_set_issuer_name(m.cert, issuer ? X509_get_subject_name(issuer->cert) : name);
    X509* signer = issuer ? issuer->cert : m.cert;
    BenchAddExtension(m.cert, signer, NID_basic_constraints, ca ? "critical,CA:TRUE" : "critical,CA:FALSE");
    BenchAddExtension(m.cert, signer, NID_key_usage, ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
    // Signing comes last because the signature covers the fields and extensions above, and a later
    // change would break it. X509_sign returns 0 on failure.
    if (!X509_sign(m.cert, issuer ? issuer->key : m.key, EVP_sha1())) std::abort();
    return m;
}

Bytes Der(X509* cert) {
    unsigned char* der = nullptr;
    // Given a null pointer, i2d_X509 allocates the output and leaves der at its start. The buffer
    // then has to go back through OPENSSL_free.
    const int length = i2d_X509(cert, &der);
    Bytes out(der, der + length);
    OPENSSL_free(der);
    return out;
}

struct Chain {
    Made root, inter, leaf;
    Bytes rootDer, data;  // data: format 5, three bytes ahead of each
};

// The chain is made on the first call and shared, so both benchmarks verify the same signatures.
// Generating three RSA keys is slow, so that first call belongs ahead of a timed loop.
const Chain& TheChain() {
    static const Chain chain = [] {
        Chain c;
        c.root = Make("Bench Root", nullptr, true, 1);
        c.inter = Make("Bench Intermediate", &c.root, true, 2);
        c.leaf = Make("bench.example", &c.inter, false, 3);
        c.rootDer = Der(c.root.cert);
        // The leaf comes first and each certificate's issuer follows it. With three zero bytes
        // ahead of each, data is 9 bytes longer than the three encodings together, and the total
        // has to fit the request's 16-bit length.
        for (X509* x : {c.leaf.cert, c.inter.cert, c.root.cert}) {
            const Bytes der = Der(x);
            c.data.insert(c.data.end(), {0, 0, 0});
            c.data.insert(c.data.end(), der.begin(), der.end());
        }
        return c;
    }();
    return chain;
}

// ---- The requester ----
std::vector<Bytes> g_got;
// The requester is one static object without a reference count, so its duplicate is the same
// pointer and a release has nothing to do.
OocWord Duplicate(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_ptr(o); }
OocWord Ignore(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
OocWord IsLocal(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 1; }
// The bytes are copied before the message is freed, so g_got outlives it. Pointers inside a
// message are copied as plain values, and the blocks behind them are left to whoever reads the
// answer.
OocWord Answer(void*, std::uint16_t, OocWord, OocWord, OocWord a3) {
    auto* m = ooc_as<std::uint8_t>(a3);
    if (!m) return 0;
    g_got.emplace_back(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return 0;
}
const OocEvent kEvents[] = {{CL_DUPLICATE, Duplicate}, {CL_RELEASE, Ignore}, {CL_IS_LOCAL, IsLocal},
                            {CL_SEND_WITH_RESOURCE, Answer}, {0, nullptr}};
// The 4 matches the handlers in kEvents without the closing zero entry, so it has to change with
// them.
const OocClass kRequester = {&kRequester, &Object_Class, kEvents, 4, sizeof(OocObject), "BenchChainRequester"};
OocObject g_requester{&kRequester};

// A request carries a pointer to this block, not the bytes, so each request gets a copy of its
// own.
std::uint8_t* Block(const Bytes& bytes) {
    auto* block = static_cast<std::uint8_t*>(wim_pemba_malloc(static_cast<std::uint32_t>(bytes.size())));
    std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

template <class T>
void Send(void* server, const T& message) {
    // T must be a plain struct with the id in its second byte, because m[1] becomes the low byte
    // of the message word: id 0x20 gives 0x7120. Callers look in g_got as soon as this returns, so
    // the answer has to arrive during the send.
    std::uint8_t* m = CM_KMFMes_Alloc(sizeof(T));
    std::memcpy(m, &message, sizeof(T));
    ooc_send(server, CL_MESSAGE_IN, ooc_ptr(&g_requester), ooc_ptr(m), 0x7100u | m[1]);
}

// The server started on a fresh store holding the root.
void* Server() {
    static void* server = [] {
        // Permanent memory and the clock are set up before the server is constructed, and the
        // server is started before it is asked to save the root.
        pmm_test_folder_anew();
        if (!pmm_test_start()) std::abort();
        time_srv_rtc_present_set(true);
        time_srv_time_flags = TIME_FLAG_RTC_SET;
        time_srv_work_seconds = 0;
        const std::int64_t since2002 = static_cast<std::int64_t>(std::time(nullptr)) -
                                       wim_pemba_time_to_secs(2002, 1, 1, 0, 0, 0);
        // The record counts seconds from the start of 2002, so one day into that year would be
        // 86400.
        time_srv_clock_record.date = static_cast<std::uint32_t>(since2002);
        void* s = wim_server_construct(0x3E);
        ooc_send0(s, CL_START);
        const Bytes& root = TheChain().rootDer;
        WimCertSaveReq save{};
        save.id = WIM_CERT_SAVE_REQ;
        save.type = CERT_TYPE_X509;
        wim_be16_set(save.length, static_cast<std::uint16_t>(root.size()));
        save.data = Block(root);
        Send(s, save);
        // Byte 2 of the answer must be zero. Without a saved root the chain has nothing to end in,
        // so the program stops here.
        if (g_got.empty() || g_got.back()[2] != 0) std::abort();
        return s;
    }();
    return server;
}

// The server's start and the making of the chain stay outside the loop. An iteration does include
// copying the chain into its block and the messages both ways.
void BM_WimChainVerify(benchmark::State& state) {
    void* server = Server();
    const Bytes& data = TheChain().data;
    for (auto _ : state) {
        WimCertVerifyReq m{};
        m.id = WIM_CERT_VERIFY_REQ;
        m.operationId = 1;
        m.format = WIM_CHAIN_FORMAT_LIST;
        wim_be16_set(m.chainLength, static_cast<std::uint16_t>(data.size()));
        m.chain = Block(data);
        // Emptying the list first makes the count below cover the answers to this request alone.
        g_got.clear();
        Send(server, m);
        if (g_got.size() != 1 || g_got[0].size() < WIM_CERT_VERIFY_HEAD_BYTES) {
            state.SkipWithError("no answer");
            break;
        }
        WimCertVerifyResp head{};
        std::memcpy(&head, g_got[0].data(), WIM_CERT_VERIFY_HEAD_BYTES);
        // The block is freed before the result is looked at, so a failing answer gives it back
        // too.
        wim_pemba_free(head.rootReference);
        if (head.result != 0) {
            state.SkipWithError("the chain does not verify");
            break;
        }
    }
}
BENCHMARK(BM_WimChainVerify)->Unit(benchmark::kMicrosecond);

// libcrypto works on certificates already decoded, while the server receives DER bytes with each
// request. The two times differ by that as well.
void BM_X509VerifyCert(benchmark::State& state) {
    const Chain& c = TheChain();
    X509_STORE* store = X509_STORE_new();
    X509_STORE_add_cert(store, c.root.cert);
    STACK_OF(X509)* untrusted = sk_X509_new_null();
    // Only the root is trusted, through the store. The intermediate is merely offered as a link
    // and still has to verify against the root.
    sk_X509_push(untrusted, c.inter.cert);
    for (auto _ : state) {
        X509_STORE_CTX* ctx = X509_STORE_CTX_new();
        // Initialising sets up the context's parameters, so the level can only be changed after
        // this call.
        X509_STORE_CTX_init(ctx, store, c.leaf.cert, untrusted);
        // SHA-1 signatures, as the phone's library takes them.
        X509_VERIFY_PARAM_set_auth_level(X509_STORE_CTX_get0_param(ctx), 0);
        const int ok = X509_verify_cert(ctx);
        X509_STORE_CTX_free(ctx);
        // X509_verify_cert can also return a negative value, so anything but 1 counts as a
        // failure.
        if (ok != 1) {
            state.SkipWithError("libcrypto does not verify the chain");
            break;
        }
    }
    // This frees the stack but not the certificate in it, which still belongs to TheChain().
    sk_X509_free(untrusted);
    X509_STORE_free(store);
}
BENCHMARK(BM_X509VerifyCert)->Unit(benchmark::kMicrosecond);

}  // namespace
