#include "CryptoHmac.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cstring>

int cryptolib_hmac(int algorithm, const std::uint8_t* data, std::uint32_t dataLength, const std::uint8_t* key,
                   std::uint32_t keyLength, std::uint8_t* out, std::uint32_t* outLength) {
    if ((!data && dataLength) || !key || !out || !outLength) return CRYPTOLIB_MISSING_ARGS;
    const EVP_MD* md = algorithm == CRYPTOLIB_HMAC_SHA1 ? EVP_sha1() : algorithm == CRYPTOLIB_HMAC_MD5 ? EVP_md5() : nullptr;
    if (!md) return CRYPTOLIB_NO_CONTEXT;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    static const unsigned char kNothing = 0;
    if (!HMAC(md, key, static_cast<int>(keyLength), data ? data : &kNothing, dataLength, digest, &digestLength))
        return CRYPTOLIB_NO_CONTEXT;
    const std::uint32_t n = std::min<std::uint32_t>(*outLength, digestLength);
    std::memcpy(out, digest, n);
    *outLength = n;
    return CRYPTOLIB_OK;
}
