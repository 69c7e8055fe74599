// The certificate library's cert_create with the component parse (subject,
// issuer and extensions) of a 1 KB X.509 leaf beside libcrypto's d2i_X509 of
// the same bytes. The leaf (RSA-2048, SHA-1 signed, names and the usual
// extensions) is made by libcrypto when the program starts.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <vector>

#include "bench_x509.h"
#include "cert.h"

namespace {


// Builds one self-signed certificate in memory and has two parsers read its DER bytes over and
// over. MakeLeaf() does the slow work, key generation and signing, and Leaf() keeps the result for
// both benchmarks. Each calls Leaf() ahead of its timed loop, so that work stays out of the
// figures. Both loops free what they parsed within the iteration, so the times include the
// cleanup.
std::vector<unsigned char> MakeLeaf() {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 0x5EED);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 365L * 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    for (const auto& [field, value] : {std::pair{"C", "FI"}, std::pair{"O", "Bench Shop Org"},
                                       std::pair{"OU", "Web Services"}, std::pair{"CN", "shop.example.com"}}) {
        X509_NAME_add_entry_by_txt(name, field, MBSTRING_ASC, reinterpret_cast<const unsigned char*>(value), -1,
                                   -1, 0);
    }
    // Issuer and subject are the same four entries, so the two name parses in the benchmark do
    // equal work.
    X509_set_issuer_name(cert, name);
    BenchAddExtension(cert, cert, NID_basic_constraints, "critical,CA:FALSE");
    BenchAddExtension(cert, cert, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    BenchAddExtension(cert, cert, NID_ext_key_usage, "serverAuth,clientAuth");
    BenchAddExtension(cert, cert, NID_subject_alt_name, "DNS:shop.example.com,DNS:www.example.com,IP:127.0.0.1");
    // "hash" derives the identifier from the certificate's public key, so the key has to be set
    // before this.
    BenchAddExtension(cert, cert, NID_subject_key_identifier, "hash");
    // Signing comes last because the signature covers the names, dates, key and extensions set
    // above.
    if (!X509_sign(cert, key, EVP_sha1())) std::abort();
    unsigned char* der = nullptr;
    // Given a null pointer, i2d_X509 allocates the buffer itself; it is copied to the vector and
    // then released with OPENSSL_free.
    const int length = i2d_X509(cert, &der);
    std::vector<unsigned char> out(der, der + length);
    OPENSSL_free(der);
    X509_free(cert);
    EVP_PKEY_free(key);
    return out;
}

const std::vector<unsigned char>& Leaf() {
    static const std::vector<unsigned char> leaf = MakeLeaf();
    return leaf;
}

void BM_CertCreateWithComponents(benchmark::State& state) {
    const auto& leaf = Leaf();
    for (auto _ : state) {
        CertObject* cert = nullptr;
        // The length goes in as 16 bits, so a larger leaf must stay below 65536 bytes.
        if (cert_create(CERT_TYPE_X509, static_cast<std::uint16_t>(leaf.size()), leaf.data(), &cert) != CERT_OK) {
            state.SkipWithError("cert_create failed");
            break;
        }
        CertComponentList* subject = nullptr;
        CertComponentList* issuer = nullptr;
        CertComponentList* extensions = nullptr;
        cert_subject_components_parse(cert, &subject);
        cert_issuer_components_parse(cert, &issuer);
        cert_extensions_parse(cert, &extensions);
        benchmark::DoNotOptimize(extensions);
        cert_list_free(&subject);
        cert_list_free(&issuer);
        cert_list_free(&extensions);
        cert_release(&cert);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * leaf.size()));
    state.counters["bytes"] = static_cast<double>(leaf.size());
}
BENCHMARK(BM_CertCreateWithComponents);

void BM_D2iX509(benchmark::State& state) {
    const auto& leaf = Leaf();
    for (auto _ : state) {
        // d2i_X509 moves the pointer past the bytes it read, so each iteration starts from a fresh
        // copy.
        const unsigned char* p = leaf.data();
        X509* cert = d2i_X509(nullptr, &p, static_cast<long>(leaf.size()));
        if (!cert) {
            state.SkipWithError("d2i_X509 failed");
            break;
        }
        benchmark::DoNotOptimize(cert);
        X509_free(cert);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * leaf.size()));
}
BENCHMARK(BM_D2iX509);

}  // namespace
