// Certificates for the benchmarks, made by libcrypto in the run.
#pragma once

#include <openssl/x509v3.h>

#include <cstdlib>

// Adds the extension `nid` of the configuration text `value` to `cert`,
// issued by `issuer` (the certificate itself for a root).
inline void BenchAddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!extension) std::abort();
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}
