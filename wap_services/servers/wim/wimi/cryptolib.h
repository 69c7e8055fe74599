// The crypto adaptation layer: the one way from the phone software to the
// cryptographic library (libcrypto). Plain functions with 16-bit status
// words and small context objects of the layer's own: a random generator,
// RSA public-key operations with PKCS#1 v1.5 block handling, MD5 and SHA-1
// hash contexts, HMAC over them, and the bulk ciphers (RC5-32 in CBC mode,
// RC4-128, AES-CBC).
//
// Everything the layer hands out comes from the C runtime's heap and is
// released there (free). Every free operation takes the address of the
// holder's pointer and clears it. Lengths of 16 bits are std::uint16_t.
#pragma once

#include <cstdint>

// ---- Status words ----
constexpr std::int16_t CRYPTOLIB_OK = 1;
constexpr std::int16_t CRYPTOLIB_ERR_ARG = -7;     // a required pointer null, a length zero or too long
constexpr std::int16_t CRYPTOLIB_ERR_DATA = -5;    // malformed key material, or a key without a modulus
constexpr std::int16_t CRYPTOLIB_ERR_ALG = -4;     // another algorithm or key type, or not supported
constexpr std::int16_t CRYPTOLIB_ERR_FAIL = -3;    // the cryptographic operation itself failed
constexpr std::int16_t CRYPTOLIB_ERR_BUFFER = -9;  // a caller's output buffer is too small

// ---- Algorithm identifiers (the same number means different things in
// different families) ----
constexpr std::uint8_t CRYPTOLIB_MD5 = 0x10;      // hash: 16-byte digest
constexpr std::uint8_t CRYPTOLIB_SHA1 = 0x20;     // hash: 20-byte digest
constexpr std::uint8_t CRYPTOLIB_RC4 = 0x10;      // cipher: RC4-128 stream
constexpr std::uint8_t CRYPTOLIB_RC5_CBC = 0x20;  // cipher: RC5-32 in CBC mode, 8-byte block and IV
constexpr std::uint8_t CRYPTOLIB_AES_CBC = 0x80;  // cipher: AES-128 or AES-256 in CBC mode, 16-byte IV
constexpr std::uint8_t CRYPTOLIB_RSA = 0x10;      // key type: RSA public key

constexpr std::uint16_t CRYPTOLIB_MD5_LENGTH = 16;
constexpr std::uint16_t CRYPTOLIB_SHA1_LENGTH = 20;

// Cipher directions (the library's encrypt flag).
constexpr std::uint8_t CRYPTOLIB_DECRYPT = 0;
constexpr std::uint8_t CRYPTOLIB_ENCRYPT = 1;

// The context objects; made and freed only by the functions below.
struct CryptolibHash;
struct CryptolibHmac;
struct CryptolibCipher;
struct CryptolibRsaKey;

// ---- Random generator ----
// Fills `buffer` with `length` random bytes (the pool is made on first use);
// the library's result, 1 on success. The entry point of every user.
std::int16_t cryptolib_rand_get(std::uint8_t* buffer, std::uint16_t length);
// RAND_bytes (buffer, length); `pool` is not used.
std::int16_t cryptolib_rand_bytes(void* pool, std::uint8_t* buffer, std::uint16_t length);
// RAND_seed (data, length); `pool` is not used.
void cryptolib_rand_seed(void* pool, const std::uint8_t* data, std::uint16_t length);
// Mixes `data` into the generator behind the pool's 32-byte prefix (the pool
// is made on first use).
void cryptolib_rand_add_entropy(const std::uint8_t* data, std::uint16_t length);
// Makes the pool and seeds it from the C runtime's generator.
void cryptolib_rand_pool_init();
// Seeds the shared generator with `seed` and draws `outLength` bytes into
// `out`: CRYPTOLIB_OK, or CRYPTOLIB_ERR_ARG for a null seed or out. The
// output is not a function of the seed alone.
std::int16_t cryptolib_rand_seeded_bytes(const std::uint8_t* seed, std::uint16_t seedLength, std::uint8_t* out,
                                         std::uint16_t outLength);

// ---- Capabilities ----
// Cipher kinds: 0xB0 (RC4 0x10, RC5 0x20, AES-CBC 0x80).
std::uint8_t cryptolib_cipher_caps_get();
// Key types: 0x10 (RSA).
std::uint8_t cryptolib_key_caps_get();
// Hashes: 0x30 (MD5, SHA-1).
std::uint8_t cryptolib_hash_caps_get();

// ---- Hash ----
// A new context of CRYPTOLIB_MD5 or CRYPTOLIB_SHA1; null for any other.
CryptolibHash* cryptolib_hash_new(std::uint8_t algorithm);
// 1, or 0 for a null or unusable context.
int cryptolib_hash_update(CryptolibHash* hash, const std::uint8_t* data, std::uint32_t length);
// Writes the digest to `out`, stores its length (16 or 20) and returns it;
// the context then starts a new digest. A null context returns 0 and leaves
// the length untouched.
std::uint16_t cryptolib_hash_final(CryptolibHash* hash, std::uint8_t* out, std::uint16_t* outLength);
void cryptolib_hash_free(CryptolibHash** hash);
// One-shot digest; its length, 0 (also stored) on any failure.
std::uint16_t cryptolib_hash(std::uint8_t algorithm, const std::uint8_t* data, std::uint32_t length,
                             std::uint8_t* out, std::uint16_t* outLength);
// A new context with a copy of the running state; null for null.
CryptolibHash* cryptolib_hash_copy(const CryptolibHash* hash);

// ---- HMAC (RFC 2104) ----
// Null for a null or empty key, an unsupported algorithm or no memory.
CryptolibHmac* cryptolib_hmac_new(std::uint8_t algorithm, const std::uint8_t* key, std::uint32_t keyLength);
int cryptolib_hmac_update(CryptolibHmac* hmac, const std::uint8_t* data, std::uint32_t length);
// `*outLength` holds the capacity of `out` on entry; returns the MAC length
// (16 or 20) and stores it there, or 0 without writing (null pointer,
// failed digest, capacity too small).
std::uint32_t cryptolib_hmac_final(CryptolibHmac* hmac, std::uint8_t* out, std::uint32_t* outLength);
void cryptolib_hmac_free(CryptolibHmac** hmac);
// One-shot HMAC: CRYPTOLIB_ERR_ARG for a null data, key or out;
// CRYPTOLIB_ERR_ALG when no context can be made (unsupported algorithm,
// empty key). `*outLength` gives the capacity; the MAC length is stored
// back (0 when it did not fit, then CRYPTOLIB_ERR_ARG).
std::int16_t cryptolib_hmac(std::uint8_t algorithm, const std::uint8_t* data, std::uint32_t dataLength,
                            const std::uint8_t* key, std::uint32_t keyLength, std::uint8_t* out,
                            std::uint16_t* outLength);

// ---- RC5-32 in CBC mode ----
// A context for CRYPTOLIB_RC5_CBC with an 8-byte IV and at most 255 rounds
// (8, 12 or 16 as asked, any other count 16); null otherwise.
CryptolibCipher* cryptolib_rc5_ctx_new(std::uint8_t algorithm, std::uint8_t direction, const std::uint8_t* key,
                                       std::uint16_t keyLength, const std::uint8_t* iv, std::uint16_t ivLength,
                                       int rounds);
// CBC over `length` bytes (whole 8-byte blocks) into `out`, which is as long;
// stores and returns the length. -7 for a null pointer or a length that is
// not whole blocks, -4 for another kind of context, -1 for length 0. The
// chaining value goes on from call to call.
std::int32_t cryptolib_rc5_cbc(CryptolibCipher* cipher, const std::uint8_t* in, std::uint32_t length,
                               std::uint8_t* out, std::uint32_t* outLength);
// Replaces the chaining value.
std::int16_t cryptolib_rc5_set_iv(CryptolibCipher* cipher, const std::uint8_t* iv, std::uint16_t ivLength);
void cryptolib_rc5_ctx_free(CryptolibCipher** cipher);
// New, CBC, free; 0 when no context could be made.
std::int32_t cryptolib_rc5_cbc_oneshot(std::uint8_t algorithm, std::uint8_t direction, const std::uint8_t* key,
                                       std::uint16_t keyLength, const std::uint8_t* iv, std::uint16_t ivLength,
                                       int rounds, const std::uint8_t* in, std::uint32_t length,
                                       std::uint8_t* out, std::uint32_t* outLength);

// ---- Bulk ciphers of the record layer ----
// A context of CRYPTOLIB_RC4 (key of 1 to 256 bytes, no IV), CRYPTOLIB_AES_CBC
// (16- or 32-byte key, 16-byte IV) or CRYPTOLIB_RC5_CBC (as
// cryptolib_rc5_ctx_new); null for anything else. `rounds` is RC5's only.
CryptolibCipher* cryptolib_cipher_ctx_new(std::uint8_t algorithm, std::uint8_t direction, const std::uint8_t* key,
                                          std::uint16_t keyLength, const std::uint8_t* iv, std::uint16_t ivLength,
                                          int rounds);
// Runs the cipher over `length` bytes into `out` (as long as the input; for
// the block ciphers whole blocks), stores and returns the length; the state
// (RC4's stream, the CBC chaining value) goes on from call to call. -7 for a
// null pointer or a length that is not whole blocks, -4 for an unknown kind,
// -1 for length 0, -3 when the library fails.
std::int32_t cryptolib_cipher_run(CryptolibCipher* cipher, const std::uint8_t* in, std::uint32_t length,
                                  std::uint8_t* out, std::uint32_t* outLength);
// Wipes the key state and frees the context.
void cryptolib_cipher_ctx_free(CryptolibCipher** cipher);

// ---- RSA public keys ----
// A key from the big-endian modulus and exponent: CRYPTOLIB_OK, or
// CRYPTOLIB_ERR_DATA for a missing or empty value. `*key` is null first.
std::int16_t cryptolib_rsa_key_from_modulus(CryptolibRsaKey** key, const std::uint8_t* modulus,
                                            std::uint16_t modulusLength, const std::uint8_t* exponent,
                                            std::uint16_t exponentLength);
// A key from DER SEQUENCE { INTEGER modulus, INTEGER exponent }:
// CRYPTOLIB_ERR_ARG for a null input, CRYPTOLIB_ERR_DATA for a malformed one.
std::int16_t cryptolib_rsa_key_from_der(CryptolibRsaKey** key, const std::uint8_t* der, std::uint16_t derLength);
// The modulus and exponent lengths, and with both buffer pointers given the
// values (big-endian): into existing buffers whose capacities the lengths
// give on entry (CRYPTOLIB_ERR_BUFFER when short), or into new buffers from
// the C heap that the caller owns when either pointer holds null.
std::int16_t cryptolib_rsa_key_export(const CryptolibRsaKey* key, std::uint8_t** modulus,
                                      std::uint16_t* modulusLength, std::uint8_t** exponent,
                                      std::uint16_t* exponentLength);
// The modulus length in bytes; 0 for null or another key type.
std::uint16_t cryptolib_rsa_key_size(const CryptolibRsaKey* key);
// The key type; 0 for null.
std::uint8_t cryptolib_key_type_get(const CryptolibRsaKey* key);
void cryptolib_rsa_key_free(CryptolibRsaKey** key);
// PKCS#1 v1.5 (type 2) public encryption; `out` holds the modulus size. The
// ciphertext length, or a negative status with the length 0.
std::int16_t cryptolib_rsa_public_encrypt(const CryptolibRsaKey* key, const std::uint8_t* in,
                                          std::uint16_t inLength, std::uint8_t* out, std::uint16_t* outLength);
// The public operation with the type-1 block removed: the payload length
// (also stored; 0 when the block is not a valid type-1 block), or a negative
// status. The input must be as long as the modulus; `out` must hold the
// payload (at most the modulus size less 11).
std::int16_t cryptolib_rsa_public_decrypt(const CryptolibRsaKey* key, const std::uint8_t* in,
                                          std::uint16_t inLength, std::uint8_t* out, std::uint16_t* outLength);
// 1 when `signature` is a PKCS#1 v1.5 signature of `data` under `key` with
// the hash (CRYPTOLIB_MD5 or CRYPTOLIB_SHA1): the recovered block must hold
// exactly the hash's DER DigestInfo and the digest. Else 0.
int cryptolib_rsa_verify(const CryptolibRsaKey* key, std::uint8_t hashAlgorithm, const std::uint8_t* signature,
                         std::uint16_t signatureLength, const std::uint8_t* data, std::uint16_t dataLength);
