// The crypto adaptation layer: random bytes, hashes, HMAC and RSA public
// keys over libcrypto. The RSA calls are the library's older interface
// (a key from n and e alone), deprecated in OpenSSL 3; they stay here.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "cryptolib.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

// A running digest. The algorithm is kept beside the state because cryptolib_hash_final needs it
// to start the state again for the next message.
struct CryptolibHash {
    EVP_MD_CTX* state;  // owned
    std::uint8_t algorithm;
};

// HMAC state with the key already mixed into both pads. 64 bytes is the block size of both MD5 and
// SHA-1, so the pads fit either.
struct CryptolibHmac {
    std::uint8_t innerPad[64];
    std::uint8_t outerPad[64];
    CryptolibHash* hash;  // owned: the inner, then the outer hash
};

struct CryptolibRsaKey {
    RSA* key;  // owned; only n and e are set
    // Released with std::free together with the key, so it must come from malloc or stay null.
    void* extra;
    std::uint32_t extraWord;
    std::uint8_t type;
};

namespace {

constexpr std::size_t kPoolSize = 184;
std::uint8_t* g_pool = nullptr;  // made on first use, never released

// OPENSSL_cleanse is used because a compiler may drop a plain memset on memory that is about to be
// freed.
void Wipe(void* p, std::size_t n) {
    if (p && n) OPENSSL_cleanse(p, n);
}

// The null for any other algorithm is what makes cryptolib_hash_new, and the HMAC built on it,
// refuse that algorithm.
const EVP_MD* Md(std::uint8_t algorithm) {
    switch (algorithm) {
    case CRYPTOLIB_MD5: return EVP_md5();
    case CRYPTOLIB_SHA1: return EVP_sha1();
    default: return nullptr;
    }
}

std::uint16_t DigestLength(std::uint8_t algorithm) {
    return algorithm == CRYPTOLIB_MD5 ? CRYPTOLIB_MD5_LENGTH
         : algorithm == CRYPTOLIB_SHA1 ? CRYPTOLIB_SHA1_LENGTH
                                       : 0;
}

// The DER DigestInfo in front of the digest in a PKCS#1 v1.5 signature.
constexpr std::uint8_t kSha1DigestInfo[] = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E,
                                            0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14};
constexpr std::uint8_t kMd5DigestInfo[] = {0x30, 0x20, 0x30, 0x0C, 0x06, 0x08, 0x2A, 0x86, 0x48,
                                           0x86, 0xF7, 0x0D, 0x02, 0x05, 0x05, 0x00, 0x04, 0x10};

// A DER length in short or long form at `*at`, within `end`; false when it
// is cut short or larger than the input could hold.
bool DerLength(const std::uint8_t* der, std::size_t end, std::size_t* at, std::size_t* length) {
    // On success `*at` stands on the first content byte. On failure it may have moved already, so
    // the callers give up instead of trying again.
    if (*at >= end) return false;
    const std::uint8_t first = der[(*at)++];
    if (first < 0x80) {
        *length = first;
        return true;
    }
    // In the long form the low seven bits tell how many length bytes follow, highest first. For 82
    // 01 0A, n is 2 and value goes from 1 to 1 * 256 + 10 = 266.
    std::size_t n = first & 0x7F;
    std::size_t value = 0;
    while (n--) {
        if (*at >= end) return false;
        value = (value << 8) | der[(*at)++];
        // Testing in every round keeps value at or below `end` before the next shift, so a long
        // run of length bytes cannot overflow it.
        if (value > end) return false;
    }
    *length = value;
    return true;
}

// An INTEGER at `*at`: its value without leading zeros.
bool DerInteger(const std::uint8_t* der, std::size_t end, std::size_t* at, const std::uint8_t** value,
                std::size_t* length) {
    if (*at >= end || der[*at] != 0x02) return false;
    ++*at;
    std::size_t n = 0;
    // DerLength leaves `*at` no further than `end`, so the subtraction cannot wrap; adding n to
    // `*at` for the test would not have that guarantee.
    if (!DerLength(der, end, at, &n) || n > end - *at) return false;
    const std::uint8_t* v = der + *at;
    *at += n;
    // DER puts a zero byte in front of a positive number whose top bit is set, so 00 C1 05 becomes
    // C1 05 with length 2. An INTEGER of zero ends with length 0, which
    // cryptolib_rsa_key_from_modulus refuses. The value points into the input and is not a copy.
    while (n > 0 && *v == 0) {
        ++v;
        --n;
    }
    *value = v;
    *length = n;
    return true;
}

}  // namespace

// ---- Random generator ----

std::int16_t cryptolib_rand_bytes(void*, std::uint8_t* buffer, std::uint16_t length) {
    // Hands on the result of RAND_bytes, where 1 means success; it is not a count of bytes.
    return static_cast<std::int16_t>(RAND_bytes(buffer, length));
}

void cryptolib_rand_seed(void*, const std::uint8_t* data, std::uint16_t length) { RAND_seed(data, length); }

void cryptolib_rand_pool_init() {
    // Called again, it seeds again into the pool it made.
    if (!g_pool) g_pool = static_cast<std::uint8_t*>(std::calloc(1, kPoolSize));
    std::srand(static_cast<unsigned>(std::clock()));
    std::uint32_t words[8];
    // Each round seeds 32 bytes in which only word i is set. The pool has to be made before this
    // loop, because cryptolib_rand_add_entropy calls this function when there is none.
    for (int i = 0; i < 8; ++i) {
        std::memset(words, 0, sizeof words);
        words[i] = static_cast<std::uint32_t>(std::rand());
        cryptolib_rand_add_entropy(reinterpret_cast<const std::uint8_t*>(words), sizeof words);
    }
    Wipe(words, sizeof words);
}

void cryptolib_rand_add_entropy(const std::uint8_t* data, std::uint16_t length) {
    if (!g_pool) cryptolib_rand_pool_init();
    const std::size_t size = std::size_t{length} + 32;
    auto* seed = static_cast<std::uint8_t*>(std::malloc(size));
    if (!seed) return;
    std::uint8_t prefix[32] = {};
    // The prefix reads the first 32 bytes of the pool, so kPoolSize must not fall below 32.
    if (g_pool) {
        std::memcpy(prefix, g_pool + 16, 16);
        std::memcpy(prefix + 16, g_pool, 8);
        std::memcpy(prefix + 24, g_pool + 8, 8);
    }
    std::memcpy(seed, prefix, 32);
    if (data && length) std::memcpy(seed + 32, data, length);
    // The largest seed is 65535 + 32 = 65567 bytes, which fits the int that RAND_seed takes.
    RAND_seed(seed, static_cast<int>(size));
    // The copy holds the caller's entropy, so it is wiped before the heap gets it back.
    Wipe(seed, size);
    std::free(seed);
}

std::int16_t cryptolib_rand_get(std::uint8_t* buffer, std::uint16_t length) {
    if (!g_pool) cryptolib_rand_pool_init();
    return cryptolib_rand_bytes(g_pool, buffer, length);
}

std::int16_t cryptolib_rand_seeded_bytes(const std::uint8_t* seed, std::uint16_t seedLength, std::uint8_t* out,
                                         std::uint16_t outLength) {
    if (!seed || !out) return CRYPTOLIB_ERR_ARG;
    auto* pool = static_cast<std::uint8_t*>(std::calloc(1, kPoolSize));
    cryptolib_rand_seed(pool, seed, seedLength);
    cryptolib_rand_bytes(pool, out, outLength);
    std::free(pool);
    return CRYPTOLIB_OK;
}

// ---- Capabilities ----

std::uint8_t cryptolib_cipher_caps_get() { return CRYPTOLIB_RC4 | CRYPTOLIB_RC5_CBC | CRYPTOLIB_AES_CBC; }
std::uint8_t cryptolib_key_caps_get() { return CRYPTOLIB_RSA; }
std::uint8_t cryptolib_hash_caps_get() { return CRYPTOLIB_MD5 | CRYPTOLIB_SHA1; }

// ---- Hash ----

CryptolibHash* cryptolib_hash_new(std::uint8_t algorithm) {
    const EVP_MD* md = Md(algorithm);
    if (!md) return nullptr;
    auto* hash = static_cast<CryptolibHash*>(std::calloc(1, sizeof(CryptolibHash)));
    if (!hash) return nullptr;
    hash->algorithm = algorithm;
    hash->state = EVP_MD_CTX_new();
    // EVP_MD_CTX_free accepts null, so one cleanup serves both a failed allocation and a failed
    // start.
    if (!hash->state || EVP_DigestInit_ex(hash->state, md, nullptr) != 1) {
        EVP_MD_CTX_free(hash->state);
        std::free(hash);
        return nullptr;
    }
    return hash;
}

int cryptolib_hash_update(CryptolibHash* hash, const std::uint8_t* data, std::uint32_t length) {
    if (!hash || !hash->state || !Md(hash->algorithm)) return 0;
    // Tested before the data pointer, so an empty message may come with null data and still
    // succeeds; null data with a length fails.
    if (length == 0) return 1;
    if (!data) return 0;
    return EVP_DigestUpdate(hash->state, data, length) == 1 ? 1 : 0;
}

// Writes 16 bytes for MD5 or 20 for SHA-1 and answers that number, or 0 on failure. `outLength` is
// only an output here, so the caller must make sure that `out` has the room.
std::uint16_t cryptolib_hash_final(CryptolibHash* hash, std::uint8_t* out, std::uint16_t* outLength) {
    if (!hash) return 0;
    const EVP_MD* md = Md(hash->algorithm);
    std::uint16_t n = 0;
    // Without `out` the state is left alone, and the message fed so far is kept.
    if (md && hash->state && out) {
        unsigned int written = 0;
        if (EVP_DigestFinal_ex(hash->state, out, &written) == 1) n = static_cast<std::uint16_t>(written);
        // The state starts again with the same algorithm, ready for a new message. The HMAC
        // functions depend on this to run the key hash, the inner hash and the outer hash on one
        // object.
        EVP_DigestInit_ex(hash->state, md, nullptr);
    }
    if (outLength) *outLength = n;
    return n;
}

void cryptolib_hash_free(CryptolibHash** hash) {
    if (!hash || !*hash) return;
    EVP_MD_CTX_free((*hash)->state);
    std::free(*hash);
    *hash = nullptr;
}

std::uint16_t cryptolib_hash(std::uint8_t algorithm, const std::uint8_t* data, std::uint32_t length,
                             std::uint8_t* out, std::uint16_t* outLength) {
    if (outLength) *outLength = 0;
    CryptolibHash* hash = cryptolib_hash_new(algorithm);
    if (!hash) return 0;
    std::uint16_t n = 0;
    // The final step runs only after a successful update, so a null `data` with a length gives 0
    // and leaves `out` untouched.
    if (cryptolib_hash_update(hash, data, length) == 1) n = cryptolib_hash_final(hash, out, outLength);
    cryptolib_hash_free(&hash);
    if (outLength) *outLength = n;
    return n;
}

// Duplicates the running state, so the digest of the data so far can be taken from the copy while
// the original goes on.
CryptolibHash* cryptolib_hash_copy(const CryptolibHash* hash) {
    if (!hash) return nullptr;
    auto* copy = static_cast<CryptolibHash*>(std::calloc(1, sizeof(CryptolibHash)));
    if (!copy) return nullptr;
    copy->algorithm = hash->algorithm;
    if (hash->state) {
        copy->state = EVP_MD_CTX_new();
        // The target context must exist before the copy, as EVP_MD_CTX_copy_ex fills a context and
        // does not make one.
        if (!copy->state || EVP_MD_CTX_copy_ex(copy->state, hash->state) != 1) {
            EVP_MD_CTX_free(copy->state);
            std::free(copy);
            return nullptr;
        }
    }
    return copy;
}

// ---- HMAC ----

CryptolibHmac* cryptolib_hmac_new(std::uint8_t algorithm, const std::uint8_t* key, std::uint32_t keyLength) {
    // An empty key is refused here, although HMAC itself would allow one.
    if (!key || keyLength == 0) return nullptr;
    auto* hmac = static_cast<CryptolibHmac*>(std::calloc(1, sizeof(CryptolibHmac)));
    if (!hmac) return nullptr;
    hmac->hash = cryptolib_hash_new(algorithm);
    bool ok = hmac->hash != nullptr;
    // A key longer than one block is replaced by its digest. The rest of innerPad is still zero
    // from calloc, which is the padding HMAC asks for: an 80-byte key with SHA-1 becomes 20 digest
    // bytes and 44 zeros, while a 64-byte key is used as it is.
    if (ok && keyLength > 64) {
        std::uint16_t n = 0;
        ok = cryptolib_hash_update(hmac->hash, key, keyLength) == 1 &&
             cryptolib_hash_final(hmac->hash, hmac->innerPad, &n) > 0;
    } else if (ok) {
        std::memcpy(hmac->innerPad, key, keyLength);
    }
    if (ok) {
        // The padded key must be copied before the loop changes innerPad, since both pads start
        // from the same bytes.
        std::memcpy(hmac->outerPad, hmac->innerPad, 64);
        for (int i = 0; i < 64; ++i) {
            hmac->innerPad[i] ^= 0x36;
            hmac->outerPad[i] ^= 0x5C;
        }
        // The inner hash opens with the inner pad, so cryptolib_hmac_update has only the message
        // to add.
        ok = cryptolib_hash_update(hmac->hash, hmac->innerPad, 64) == 1;
    }
    // cryptolib_hmac_free sets the pointer to null, and so the return below reports the failure.
    if (!ok) cryptolib_hmac_free(&hmac);
    return hmac;
}

int cryptolib_hmac_update(CryptolibHmac* hmac, const std::uint8_t* data, std::uint32_t length) {
    if (!hmac) return 0;
    return cryptolib_hash_update(hmac->hash, data, length);
}

// Computes hash(outerPad, hash(innerPad, message)). `*outLength` is the room in `out` on entry and
// the MAC length on success. Afterwards the hash has started again without the inner pad, so
// another message needs a new HMAC object.
std::uint32_t cryptolib_hmac_final(CryptolibHmac* hmac, std::uint8_t* out, std::uint32_t* outLength) {
    if (!hmac || !out || !outLength) return 0;
    // Holds the longer of the two digests, SHA-1 with 20 bytes; an algorithm with a longer digest
    // would need a larger array.
    std::uint8_t inner[20];
    std::uint16_t n = 0;
    if (cryptolib_hash_final(hmac->hash, inner, &n) == 0) return 0;
    // The inner hash is finished by now, so a call that fails for lack of room cannot be repeated
    // on the same object.
    if (*outLength < n) {
        Wipe(inner, sizeof inner);
        return 0;
    }
    std::uint16_t m = 0;
    if (cryptolib_hash_update(hmac->hash, hmac->outerPad, 64) == 1 && cryptolib_hash_update(hmac->hash, inner, n) == 1)
        cryptolib_hash_final(hmac->hash, out, &m);
    Wipe(inner, sizeof inner);
    if (m == 0) return 0;
    *outLength = m;
    return m;
}

void cryptolib_hmac_free(CryptolibHmac** hmac) {
    if (!hmac || !*hmac) return;
    // Must come before the wipe, which would clear the pointer to the hash.
    cryptolib_hash_free(&(*hmac)->hash);
    // The pads are the key under a fixed XOR, so whoever reads them has the key.
    Wipe(*hmac, sizeof(CryptolibHmac));
    std::free(*hmac);
    *hmac = nullptr;
}

std::int16_t cryptolib_hmac(std::uint8_t algorithm, const std::uint8_t* data, std::uint32_t dataLength,
                            const std::uint8_t* key, std::uint32_t keyLength, std::uint8_t* out,
                            std::uint16_t* outLength) {
    if (!data || !key || !out || !outLength) return CRYPTOLIB_ERR_ARG;
    CryptolibHmac* hmac = cryptolib_hmac_new(algorithm, key, keyLength);
    if (!hmac) return CRYPTOLIB_ERR_ALG;
    // cryptolib_hmac_final takes a 32-bit length, so the caller's 16-bit room goes through this
    // variable. On failure n stays 0, and that is what the caller's length becomes.
    std::uint32_t capacity = *outLength;
    std::uint32_t n = 0;
    if (cryptolib_hmac_update(hmac, data, dataLength) == 1) n = cryptolib_hmac_final(hmac, out, &capacity);
    cryptolib_hmac_free(&hmac);
    *outLength = static_cast<std::uint16_t>(n);
    return n > 0 ? CRYPTOLIB_OK : CRYPTOLIB_ERR_ARG;
}

// ---- RSA ----

std::int16_t cryptolib_rsa_key_from_modulus(CryptolibRsaKey** key, const std::uint8_t* modulus,
                                            std::uint16_t modulusLength, const std::uint8_t* exponent,
                                            std::uint16_t exponentLength) {
    if (!key) return CRYPTOLIB_ERR_ARG;
    *key = nullptr;
    // `*key` is already null at this point, so the caller holds no stale pointer after any of the
    // errors below.
    if (!modulus || !exponent || modulusLength == 0 || exponentLength == 0) return CRYPTOLIB_ERR_DATA;
    auto* k = static_cast<CryptolibRsaKey*>(std::calloc(1, sizeof(CryptolibRsaKey)));
    if (!k) return CRYPTOLIB_ERR_FAIL;
    k->type = CRYPTOLIB_RSA;
    k->key = RSA_new();
    // Both numbers are read as unsigned, highest byte first.
    BIGNUM* n = BN_bin2bn(modulus, modulusLength, nullptr);
    BIGNUM* e = BN_bin2bn(exponent, exponentLength, nullptr);
    // RSA_set0_key takes ownership of n and e when it succeeds, so they are freed here only on
    // failure; freeing them after success would release them twice. The free calls accept null, so
    // it does not matter which step failed.
    if (!k->key || !n || !e || RSA_set0_key(k->key, n, e, nullptr) != 1) {
        BN_free(n);
        BN_free(e);
        RSA_free(k->key);
        std::free(k);
        return CRYPTOLIB_ERR_FAIL;
    }
    *key = k;
    return CRYPTOLIB_OK;
}

std::int16_t cryptolib_rsa_key_from_der(CryptolibRsaKey** key, const std::uint8_t* der, std::uint16_t derLength) {
    if (key) *key = nullptr;
    if (!key || !der) return CRYPTOLIB_ERR_ARG;
    const std::size_t end = derLength;
    // The input must be a SEQUENCE, tag 0x30, that holds the modulus and then the exponent, each
    // as an INTEGER.
    if (end < 10 || der[0] != 0x30) return CRYPTOLIB_ERR_DATA;
    std::size_t at = 1;
    std::size_t content = 0;
    if (!DerLength(der, end, &at, &content) || content > end - at) return CRYPTOLIB_ERR_DATA;
    const std::uint8_t* modulus = nullptr;
    const std::uint8_t* exponent = nullptr;
    std::size_t modulusLength = 0;
    std::size_t exponentLength = 0;
    // The order matters: the first call moves `at` past the modulus, and the second starts from
    // there.
    if (!DerInteger(der, end, &at, &modulus, &modulusLength) || !DerInteger(der, end, &at, &exponent, &exponentLength))
        return CRYPTOLIB_ERR_DATA;
    // Both lengths lie within derLength, which has 16 bits, so the casts lose nothing. The
    // pointers still refer to `der`, and BN_bin2bn makes the copies.
    return cryptolib_rsa_key_from_modulus(key, modulus, static_cast<std::uint16_t>(modulusLength), exponent,
                                          static_cast<std::uint16_t>(exponentLength));
}

// Works in three ways. With a null `modulus` or `exponent` it gives only the lengths; with two
// buffers it checks their room and fills them; with two null buffer pointers it allocates both,
// and the caller releases them with std::free.
std::int16_t cryptolib_rsa_key_export(const CryptolibRsaKey* key, std::uint8_t** modulus,
                                      std::uint16_t* modulusLength, std::uint8_t** exponent,
                                      std::uint16_t* exponentLength) {
    if (!key || !modulusLength || !exponentLength) return CRYPTOLIB_ERR_ARG;
    if (key->type != CRYPTOLIB_RSA || !key->key) return CRYPTOLIB_ERR_ALG;
    const BIGNUM* n = nullptr;
    const BIGNUM* e = nullptr;
    RSA_get0_key(key->key, &n, &e, nullptr);
    if (!n || !e) return CRYPTOLIB_ERR_DATA;
    // Rounds bits up to whole bytes: a 1024-bit modulus gives 1031 / 8 = 128, and the exponent
    // 65537 with its 17 bits gives 24 / 8 = 3.
    const auto nLength = static_cast<std::uint16_t>((BN_num_bits(n) + 7) / 8);
    const auto eLength = static_cast<std::uint16_t>((BN_num_bits(e) + 7) / 8);
    if (modulus && exponent) {
        if (*modulus && *exponent) {
            // Both sizes are tested before either number is written, so a buffer error leaves the
            // buffers and the lengths as they were.
            if (*modulusLength < nLength || *exponentLength < eLength) return CRYPTOLIB_ERR_BUFFER;
        } else {
            *modulus = static_cast<std::uint8_t*>(std::malloc(nLength ? nLength : 1));
            *exponent = static_cast<std::uint8_t*>(std::malloc(eLength ? eLength : 1));
            // At least one byte was requested each time, since malloc(0) may answer null; a null
            // here therefore means that memory ran out.
            if (!*modulus || !*exponent) {
                std::free(*modulus);
                std::free(*exponent);
                *modulus = *exponent = nullptr;
                return CRYPTOLIB_ERR_FAIL;
            }
        }
        BN_bn2bin(n, *modulus);
        BN_bn2bin(e, *exponent);
    }
    *modulusLength = nLength;
    *exponentLength = eLength;
    return CRYPTOLIB_OK;
}

std::uint16_t cryptolib_rsa_key_size(const CryptolibRsaKey* key) {
    if (!key || key->type != CRYPTOLIB_RSA || !key->key) return 0;
    const BIGNUM* n = nullptr;
    RSA_get0_key(key->key, &n, nullptr, nullptr);
    // RSA_size works from the modulus, so the modulus is tested first. The answer is in bytes, 256
    // for a 2048-bit key.
    return n ? static_cast<std::uint16_t>(RSA_size(key->key)) : 0;
}

std::uint8_t cryptolib_key_type_get(const CryptolibRsaKey* key) { return key ? key->type : 0; }

void cryptolib_rsa_key_free(CryptolibRsaKey** key) {
    if (!key || !*key) return;
    // This releases n and e as well, because the RSA object has owned them since RSA_set0_key.
    if ((*key)->type == CRYPTOLIB_RSA) RSA_free((*key)->key);
    std::free((*key)->extra);
    (*key)->extraWord = 0;
    std::free(*key);
    *key = nullptr;
}

std::int16_t cryptolib_rsa_public_encrypt(const CryptolibRsaKey* key, const std::uint8_t* in,
                                          std::uint16_t inLength, std::uint8_t* out, std::uint16_t* outLength) {
    if (outLength) *outLength = 0;
    if (!key || !in || !out || !outLength) return CRYPTOLIB_ERR_ARG;
    if (key->type != CRYPTOLIB_RSA || !key->key) return CRYPTOLIB_ERR_ALG;
    if (cryptolib_rsa_key_size(key) == 0) return CRYPTOLIB_ERR_DATA;
    // PKCS#1 padding takes at least 11 bytes, so a 128-byte key accepts at most 117 bytes of
    // input. The output is as long as the modulus, and `out` must have room for that.
    const int n = RSA_public_encrypt(inLength, in, out, key->key, RSA_PKCS1_PADDING);
    if (n <= 0) return CRYPTOLIB_ERR_FAIL;
    *outLength = static_cast<std::uint16_t>(n);
    return static_cast<std::int16_t>(n);
}

// Recovers the payload of a block made with the private key, as in a signature. A block with wrong
// framing gives length 0 and the answer 0, not an error code. `out` needs room for up to the key
// size less 11 bytes.
std::int16_t cryptolib_rsa_public_decrypt(const CryptolibRsaKey* key, const std::uint8_t* in,
                                          std::uint16_t inLength, std::uint8_t* out, std::uint16_t* outLength) {
    if (outLength) *outLength = 0;
    if (!key || !in || !out || !outLength) return CRYPTOLIB_ERR_ARG;
    if (key->type != CRYPTOLIB_RSA || !key->key) return CRYPTOLIB_ERR_ALG;
    const std::size_t k = cryptolib_rsa_key_size(key);
    if (k == 0) return CRYPTOLIB_ERR_DATA;
    if (inLength != k) return CRYPTOLIB_ERR_ARG;
    auto* block = static_cast<std::uint8_t*>(std::malloc(k));
    if (!block) return 0;
    std::size_t payload = 0;
    // Without padding handling the library returns the whole block, and the framing 00 01 FF .. FF
    // 00 is checked by hand below.
    const int n = RSA_public_decrypt(static_cast<int>(k), in, block, key->key, RSA_NO_PADDING);
    // A block shorter than its 11 bytes of framing holds no payload.
    if (n == static_cast<int>(k) && k >= 11 && block[0] == 0x00 && block[1] == 0x01) {
        std::size_t i = 2;
        while (i < k && block[i] == 0xFF) ++i;
        // The zero byte ends the padding, and i >= 10 means that at least eight FF bytes stand at
        // positions 2 to 9, the minimum in PKCS#1. In a 128-byte block with the zero at i = 92,
        // the payload is 128 - 92 - 1 = 35 bytes.
        if (i < k && block[i] == 0x00 && i >= 10) {
            payload = k - i - 1;
            if (payload) std::memcpy(out, block + i + 1, payload);
        }
    }
    Wipe(block, k);
    std::free(block);
    *outLength = static_cast<std::uint16_t>(payload);
    return static_cast<std::int16_t>(payload);
}

int cryptolib_rsa_verify(const CryptolibRsaKey* key, std::uint8_t hashAlgorithm, const std::uint8_t* signature,
                         std::uint16_t signatureLength, const std::uint8_t* data, std::uint16_t dataLength) {
    if (!key || !signature || !data || signatureLength < 27 || dataLength == 0) return 0;
    // Both buffers take the signature length: the payload is at least 11 bytes shorter, and the
    // minimum of 27 tested above leaves room for a 20-byte digest.
    auto* payload = static_cast<std::uint8_t*>(std::malloc(signatureLength));
    auto* digest = static_cast<std::uint8_t*>(std::malloc(signatureLength));
    int valid = 0;
    std::uint16_t payloadLength = 0;
    std::uint16_t digestLength = 0;
    // An algorithm other than MD5 and SHA-1 stops here, because cryptolib_hash answers 0 for it;
    // the MD5 branch below is thus reached only for MD5.
    if (payload && digest && cryptolib_rsa_public_decrypt(key, signature, signatureLength, payload, &payloadLength) > 0 &&
        cryptolib_hash(hashAlgorithm, data, dataLength, digest, &digestLength) > 0) {
        // The payload is exactly the DigestInfo of the hash and the digest:
        // with a small exponent, bytes let through in front of the digest
        // are room for a forgery.
        const std::uint8_t* info = hashAlgorithm == CRYPTOLIB_SHA1 ? kSha1DigestInfo : kMd5DigestInfo;
        const std::size_t infoLength = hashAlgorithm == CRYPTOLIB_SHA1 ? sizeof kSha1DigestInfo : sizeof kMd5DigestInfo;
        // The total must be 15 + 20 = 35 bytes for SHA-1 or 18 + 16 = 34 for MD5. The lengths come
        // first, so that neither comparison reads past the payload.
        valid = digestLength == DigestLength(hashAlgorithm) && payloadLength == infoLength + digestLength &&
                std::memcmp(payload, info, infoLength) == 0 &&
                CRYPTO_memcmp(payload + infoLength, digest, digestLength) == 0;
    }
    // The wipes need the null tests because either allocation may have failed, while std::free
    // accepts null.
    if (payload) Wipe(payload, signatureLength);
    if (digest) Wipe(digest, signatureLength);
    std::free(payload);
    std::free(digest);
    return valid;
}
