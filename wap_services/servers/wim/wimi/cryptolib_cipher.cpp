// The crypto adaptation layer's bulk ciphers: RC5-32 in CBC mode (the
// layer's own: the library has none), RC4 (libcrypto's key schedule and
// stream, which need no provider; deprecated in OpenSSL 3 and kept here)
// and AES-CBC through an EVP context with padding off.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "cryptolib.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rc4.h>

#include <climits>
#include <cstdlib>
#include <cstring>

// One context serves all three ciphers, and algorithm tells which pointer carries the state:
// keyBlock for RC5 and RC4, evp for AES-CBC, the other staying null. Creation fixes algorithm,
// direction and key. The run functions then advance the state in place, so data split over several
// calls, in order, gives the same output as one long call, and two streams need two contexts. Both
// public free functions end in Release.
struct CryptolibCipher {
    // RC5: 288 bytes, the CBC chaining value in bytes 0 to 7 and the key
    // schedule from byte 8; RC4: the library's key state. Wiped over
    // keyBlockSize at release.
    std::uint8_t* keyBlock;
    // 288 for RC5, sizeof(RC4_KEY) for RC4, and 0 for AES-CBC, which has no key block.
    std::int16_t keyBlockSize;
    std::uint8_t algorithm;
    std::uint8_t direction;  // 1 encrypt, 0 decrypt
    EVP_CIPHER_CTX* evp;     // AES-CBC: the library's context (it wipes its key state when freed)
};

namespace {

constexpr std::int16_t kRc5BlockSize = 288;
constexpr int kRc5MaxRounds = 16;

// The RC5-32 key schedule as it lies in the key block from byte 8.
struct Rc5Schedule {
    std::int32_t rounds;
    std::uint32_t s[2 * (kRc5MaxRounds + 1)];
};
// The chaining value takes 8 bytes, the round count 4 and the 34 schedule words 136, so 148 of the
// 288 bytes are used. Raising kRc5MaxRounds grows the schedule and is checked here.
static_assert(8 + sizeof(Rc5Schedule) <= kRc5BlockSize);

// The two RC5 magic constants for 32-bit words; changing either gives a cipher that no other RC5
// implementation can read.
constexpr std::uint32_t kRc5P = 0xB7E15163u;
constexpr std::uint32_t kRc5Q = 0x9E3779B9u;

// The rounds pass whole data words as the count, so only the low five bits are used: a count of 33
// rotates by 1. Zero is handled apart because a shift by 32 is undefined for a 32-bit value.
std::uint32_t Rotl(std::uint32_t v, std::uint32_t n) {
    n &= 31;
    return n ? (v << n) | (v >> (32 - n)) : v;
}
std::uint32_t Rotr(std::uint32_t v, std::uint32_t n) {
    n &= 31;
    return n ? (v >> n) | (v << (32 - n)) : v;
}

// Little-endian whatever the host's byte order: bytes 01 02 03 04 load as 0x04030201. Each byte is
// widened before the shift so that p[3] << 24 stays unsigned.
std::uint32_t Load(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
void Store(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Key expansion with the library's round rule: 8, 12 or 16 as asked, any
// other count 16.
void Rc5SetKey(Rc5Schedule* k, const std::uint8_t* key, std::size_t length, int rounds) {
    if (rounds != 8 && rounds != 12 && rounds != 16) rounds = 16;
    k->rounds = rounds;
    // 64 words hold 256 bytes, enough for the 255 that cryptolib_rc5_ctx_new admits; a longer key
    // would run past the array.
    std::uint32_t l[64] = {};
    for (std::size_t i = 0; i < length; ++i) l[i / 4] |= std::uint32_t{key[i]} << (8 * (i % 4));
    // Key words, rounded up: 5 bytes make 2 words. An empty key counts as one zero word, which
    // keeps the modulo by c below from dividing by zero.
    const std::size_t c = length ? (length + 3) / 4 : 1;
    // Two words for the initial addition and two for each round: 18, 26 or 34. Words of s beyond t
    // are not set, and the block functions do not read them.
    const std::size_t t = 2 * (static_cast<std::size_t>(rounds) + 1);
    k->s[0] = kRc5P;
    for (std::size_t i = 1; i < t; ++i) k->s[i] = k->s[i - 1] + kRc5Q;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::size_t i = 0;
    std::size_t j = 0;
    // Three passes over the longer of the two arrays. A 16-byte key with 16 rounds has c = 4 and t
    // = 34, so 102 steps; a 255-byte key with 8 rounds has c = 64 and t = 18, so 192.
    for (std::size_t n = 3 * (t > c ? t : c); n > 0; --n) {
        // The order matters: a is updated first, and the new a enters both the sum and the
        // rotation count for b.
        a = k->s[i] = Rotl(k->s[i] + a + b, 3);
        b = l[j] = Rotl(l[j] + a + b, a + b);
        i = (i + 1) % t;
        j = (j + 1) % c;
    }
    OPENSSL_cleanse(l, sizeof l);
}

void Rc5Encrypt(const Rc5Schedule* k, std::uint32_t d[2]) {
    std::uint32_t a = d[0] + k->s[0];
    std::uint32_t b = d[1] + k->s[1];
    for (int r = 1; r <= k->rounds; ++r) {
        // The second line uses the a just computed, so the two cannot be swapped or run side by
        // side. With 16 rounds the last word read is s[33].
        a = Rotl(a ^ b, b) + k->s[2 * r];
        b = Rotl(b ^ a, a) + k->s[2 * r + 1];
    }
    d[0] = a;
    d[1] = b;
}

void Rc5Decrypt(const Rc5Schedule* k, std::uint32_t d[2]) {
    std::uint32_t a = d[0];
    std::uint32_t b = d[1];
    // Rc5Encrypt backwards: rounds from last to first and b before a, because b was rotated by the
    // a that the round ended with. The two initial additions are taken off last.
    for (int r = k->rounds; r >= 1; --r) {
        b = Rotr(b - k->s[2 * r + 1], a) ^ a;
        a = Rotr(a - k->s[2 * r], b) ^ b;
    }
    d[0] = a - k->s[0];
    d[1] = b - k->s[1];
}

bool IsRc5(const CryptolibCipher* c) { return c->algorithm == CRYPTOLIB_RC5_CBC && c->keyBlock; }

// Also takes a half-built context: calloc left unset pointers null, and EVP_CIPHER_CTX_free
// accepts null. The key block is wiped before the struct, since keyBlockSize is needed for it, and
// each wipe comes before its free because free does not clear memory.
void Release(CryptolibCipher* c) {
    if (c->keyBlock) {
        OPENSSL_cleanse(c->keyBlock, static_cast<std::size_t>(c->keyBlockSize));
        std::free(c->keyBlock);
    }
    EVP_CIPHER_CTX_free(c->evp);
    OPENSSL_cleanse(c, sizeof *c);
    std::free(c);
}

}  // namespace

// ---- RC5-32 in CBC mode ----

CryptolibCipher* cryptolib_rc5_ctx_new(std::uint8_t algorithm, std::uint8_t direction, const std::uint8_t* key,
                                       std::uint16_t keyLength, const std::uint8_t* iv, std::uint16_t ivLength,
                                       int rounds) {
    // A negative or odd round count passes here and becomes 16 in Rc5SetKey; only counts above 255
    // are refused. A null key is accepted when its length is 0.
    if (algorithm != CRYPTOLIB_RC5_CBC || !iv || ivLength != 8 || rounds > 255) return nullptr;
    // The key schedule takes at most 255 key bytes.
    if ((!key && keyLength) || keyLength > 255) return nullptr;
    auto* c = static_cast<CryptolibCipher*>(std::calloc(1, sizeof(CryptolibCipher)));
    if (!c) return nullptr;
    c->keyBlock = static_cast<std::uint8_t*>(std::calloc(1, kRc5BlockSize));
    if (!c->keyBlock) {
        std::free(c);
        return nullptr;
    }
    c->keyBlockSize = kRc5BlockSize;
    c->algorithm = CRYPTOLIB_RC5_CBC;
    c->direction = direction ? CRYPTOLIB_ENCRYPT : CRYPTOLIB_DECRYPT;
    std::memcpy(c->keyBlock, iv, 8);
    Rc5Schedule schedule;
    Rc5SetKey(&schedule, key, keyLength, rounds);
    std::memcpy(c->keyBlock + 8, &schedule, sizeof schedule);
    // The stack copy holds the expanded key, so it is wiped once the key block has its own.
    OPENSSL_cleanse(&schedule, sizeof schedule);
    return c;
}

// Each block is copied out of the input before anything is written, so in and out may be the same
// buffer. The chaining value is updated directly in the key block, which carries it to the next
// call. The checks come before any change, so a refused call leaves the chaining value and
// *outLength as they were.
std::int32_t cryptolib_rc5_cbc(CryptolibCipher* cipher, const std::uint8_t* in, std::uint32_t length,
                               std::uint8_t* out, std::uint32_t* outLength) {
    if (!cipher || !in || !out || !outLength) return CRYPTOLIB_ERR_ARG;
    if (!IsRc5(cipher)) return CRYPTOLIB_ERR_ALG;
    if (length == 0) return -1;
    // Whole blocks only: a cut block would be written past the output.
    if (length % 8 != 0 || length > INT32_MAX) return CRYPTOLIB_ERR_ARG;
    Rc5Schedule schedule;
    std::memcpy(&schedule, cipher->keyBlock + 8, sizeof schedule);
    std::uint8_t* chain = cipher->keyBlock;
    for (std::uint32_t at = 0; at < length; at += 8) {
        std::uint8_t block[8];
        std::memcpy(block, in + at, 8);
        std::uint32_t d[2];
        if (cipher->direction) {
            // The previous ciphertext block, or the IV for the first, is mixed in before
            // encryption, and the new ciphertext becomes the next chaining value.
            for (int i = 0; i < 8; ++i) block[i] ^= chain[i];
            d[0] = Load(block);
            d[1] = Load(block + 4);
            Rc5Encrypt(&schedule, d);
            Store(out + at, d[0]);
            Store(out + at + 4, d[1]);
            std::memcpy(chain, out + at, 8);
        } else {
            d[0] = Load(block);
            d[1] = Load(block + 4);
            Rc5Decrypt(&schedule, d);
            std::uint8_t plain[8];
            Store(plain, d[0]);
            Store(plain + 4, d[1]);
            for (int i = 0; i < 8; ++i) out[at + i] = plain[i] ^ chain[i];
            // Taken from the saved block and not from in + at, which already holds plaintext when
            // decrypting in place.
            std::memcpy(chain, block, 8);
            OPENSSL_cleanse(plain, sizeof plain);
        }
    }
    OPENSSL_cleanse(&schedule, sizeof schedule);
    *outLength = length;
    return static_cast<std::int32_t>(length);
}

// Starts a new message under the same key: the schedule and direction stay. A length of 0 gives
// CRYPTOLIB_ERR_ARG for whatever kind of context, while another wrong length is reported only
// after the kind has been checked.
std::int16_t cryptolib_rc5_set_iv(CryptolibCipher* cipher, const std::uint8_t* iv, std::uint16_t ivLength) {
    if (!cipher || !iv || ivLength == 0) return CRYPTOLIB_ERR_ARG;
    if (!IsRc5(cipher)) return CRYPTOLIB_ERR_ALG;
    if (ivLength != 8) return CRYPTOLIB_ERR_ARG;
    std::memcpy(cipher->keyBlock, iv, 8);
    return CRYPTOLIB_OK;
}

void cryptolib_rc5_ctx_free(CryptolibCipher** cipher) {
    if (!cipher || !*cipher) return;
    Release(*cipher);
    *cipher = nullptr;
}

std::int32_t cryptolib_rc5_cbc_oneshot(std::uint8_t algorithm, std::uint8_t direction, const std::uint8_t* key,
                                       std::uint16_t keyLength, const std::uint8_t* iv, std::uint16_t ivLength,
                                       int rounds, const std::uint8_t* in, std::uint32_t length,
                                       std::uint8_t* out, std::uint32_t* outLength) {
    // No context gives 0, which the CBC call does not return: it gives a positive length or a
    // negative status. The context is freed in either case.
    CryptolibCipher* c = cryptolib_rc5_ctx_new(algorithm, direction, key, keyLength, iv, ivLength, rounds);
    if (!c) return 0;
    const std::int32_t result = cryptolib_rc5_cbc(c, in, length, out, outLength);
    cryptolib_rc5_ctx_free(&c);
    return result;
}

// ---- Bulk ciphers ----

CryptolibCipher* cryptolib_cipher_ctx_new(std::uint8_t algorithm, std::uint8_t direction, const std::uint8_t* key,
                                          std::uint16_t keyLength, const std::uint8_t* iv, std::uint16_t ivLength,
                                          int rounds) {
    // Handed over before the null-key check, because RC5 takes a null key of length 0.
    if (algorithm == CRYPTOLIB_RC5_CBC) return cryptolib_rc5_ctx_new(algorithm, direction, key, keyLength, iv, ivLength, rounds);
    if (!key) return nullptr;
    const EVP_CIPHER* aes = nullptr;
    if (algorithm == CRYPTOLIB_RC4) {
        if (keyLength == 0 || keyLength > 256) return nullptr;
    } else if (algorithm == CRYPTOLIB_AES_CBC) {
        // The key length picks the AES variant; 24 bytes, for example, match neither and are
        // refused.
        aes = keyLength == 16 ? EVP_aes_128_cbc() : keyLength == 32 ? EVP_aes_256_cbc() : nullptr;
        if (!aes || !iv || ivLength != 16) return nullptr;
    } else {
        return nullptr;
    }
    auto* c = static_cast<CryptolibCipher*>(std::calloc(1, sizeof(CryptolibCipher)));
    if (!c) return nullptr;
    c->algorithm = algorithm;
    c->direction = direction ? CRYPTOLIB_ENCRYPT : CRYPTOLIB_DECRYPT;
    if (algorithm == CRYPTOLIB_RC4) {
        c->keyBlock = static_cast<std::uint8_t*>(std::calloc(1, sizeof(RC4_KEY)));
        if (!c->keyBlock) {
            std::free(c);
            return nullptr;
        }
        c->keyBlockSize = static_cast<std::int16_t>(sizeof(RC4_KEY));
        RC4_set_key(reinterpret_cast<RC4_KEY*>(c->keyBlock), keyLength, key);
        return c;
    }
    c->evp = EVP_CIPHER_CTX_new();
    // With padding left on, decryption would hold back the last block and cryptolib_cipher_run
    // would see fewer bytes than it asked for. Release clears up whichever of these steps failed.
    if (!c->evp || EVP_CipherInit_ex(c->evp, aes, nullptr, key, iv, c->direction) != 1 ||
        EVP_CIPHER_CTX_set_padding(c->evp, 0) != 1) {
        Release(c);
        return nullptr;
    }
    return c;
}

std::int32_t cryptolib_cipher_run(CryptolibCipher* cipher, const std::uint8_t* in, std::uint32_t length,
                                  std::uint8_t* out, std::uint32_t* outLength) {
    if (!cipher || !in || !out || !outLength) return CRYPTOLIB_ERR_ARG;
    switch (cipher->algorithm) {
    case CRYPTOLIB_RC5_CBC: return cryptolib_rc5_cbc(cipher, in, length, out, outLength);
    case CRYPTOLIB_RC4:
        if (!cipher->keyBlock) return CRYPTOLIB_ERR_ALG;
        if (length == 0) return -1;
        if (length > INT32_MAX) return CRYPTOLIB_ERR_ARG;
        // RC4 XORs the data with its key stream, so direction plays no part and lengths need not
        // be whole blocks. A call of 5 bytes followed by one of 3 equals one call of 8.
        RC4(reinterpret_cast<RC4_KEY*>(cipher->keyBlock), length, in, out);
        *outLength = length;
        return static_cast<std::int32_t>(length);
    case CRYPTOLIB_AES_CBC: {
        if (!cipher->evp) return CRYPTOLIB_ERR_ALG;
        if (length == 0) return -1;
        if (length % 16 != 0 || length > INT32_MAX - 16) return CRYPTOLIB_ERR_ARG;
        int n = 0;
        // Whole blocks without padding come out in full, so any other count is a failure, and no
        // final call is needed to flush a remainder.
        if (EVP_CipherUpdate(cipher->evp, out, &n, in, static_cast<int>(length)) != 1 ||
            n != static_cast<int>(length))
            return CRYPTOLIB_ERR_FAIL;
        *outLength = length;
        return static_cast<std::int32_t>(length);
    }
    default: return CRYPTOLIB_ERR_ALG;
    }
}

// Clearing the caller's pointer makes a second call do nothing; other copies of the pointer are
// left dangling.
void cryptolib_cipher_ctx_free(CryptolibCipher** cipher) {
    if (!cipher || !*cipher) return;
    Release(*cipher);
    *cipher = nullptr;
}
