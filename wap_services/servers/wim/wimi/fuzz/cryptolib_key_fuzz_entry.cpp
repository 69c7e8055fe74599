/*
 * Feeds arbitrary bytes to the DER key reader and aborts when a result breaks the layer's
 * contract. A refused input must leave a null key and one of two statuses. An accepted key is
 * exported, encoded again by the small DER writers here, read back and compared, then put through
 * the public RSA operations if its modulus is at most 256 bytes. Wrong results surface through
 * Check.
 */
#include "cryptolib_key_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "cryptolib.h"

namespace {

// Aborts rather than using assert, so the checks also hold in builds with NDEBUG.
void Check(bool ok) {
    if (!ok) std::abort();
}

// DER lengths in shortest form: 127 is 7F, 200 is 81 C8, 300 is 82 01 2C. Above 0xFFFF the high
// bits are lost, but the caller then drops the whole encoding because of its size.
void PutLength(std::vector<std::uint8_t>& out, std::size_t n) {
    if (n < 0x80) {
        out.push_back(static_cast<std::uint8_t>(n));
    } else if (n < 0x100) {
        out.push_back(0x81);
        out.push_back(static_cast<std::uint8_t>(n));
    } else {
        out.push_back(0x82);
        out.push_back(static_cast<std::uint8_t>(n >> 8));
        out.push_back(static_cast<std::uint8_t>(n));
    }
}

std::vector<std::uint8_t> Integer(const std::uint8_t* v, std::size_t n) {
    std::vector<std::uint8_t> out{0x02};
    // A set top bit would make the INTEGER negative, so a zero byte goes in front: the value 80
    // becomes 02 02 00 80.
    const bool pad = n > 0 && (v[0] & 0x80);
    PutLength(out, n + (pad ? 1 : 0));
    if (pad) out.push_back(0);
    out.insert(out.end(), v, v + n);
    return out;
}

}  // namespace

int cryptolib_key_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // The reader takes a 16-bit length; 0x10000 would turn into 0.
    if (size > 0xFFFF) return 0;
    // The input in a block of exactly its size, so that a read past it is caught.
    std::vector<std::uint8_t> exact(data, data + size);
    // A non-null marker, so that the null check after a failure shows that the reader itself
    // cleared the pointer.
    CryptolibRsaKey* key = reinterpret_cast<CryptolibRsaKey*>(1);
    const std::int16_t status =
        cryptolib_rsa_key_from_der(&key, exact.empty() ? nullptr : exact.data(), static_cast<std::uint16_t>(size));
    if (status != CRYPTOLIB_OK) {
        Check(key == nullptr);
        Check(status == CRYPTOLIB_ERR_DATA || status == CRYPTOLIB_ERR_ARG);
        return 0;
    }
    Check(key != nullptr && cryptolib_key_type_get(key) == CRYPTOLIB_RSA);
    // Null pointers ask the export for new buffers, which this function owns and frees at the end.
    std::uint8_t* modulus = nullptr;
    std::uint8_t* exponent = nullptr;
    std::uint16_t modulusLength = 0;
    std::uint16_t exponentLength = 0;
    Check(cryptolib_rsa_key_export(key, &modulus, &modulusLength, &exponent, &exponentLength) == CRYPTOLIB_OK);
    // No leading zeros may remain, or the modulus length would not be the key size.
    Check(modulusLength > 0 && exponentLength > 0 && modulus[0] != 0 && exponent[0] != 0);
    Check(cryptolib_rsa_key_size(key) == modulusLength);

    // Encoded again, read again: the same values.
    std::vector<std::uint8_t> body = Integer(modulus, modulusLength);
    const std::vector<std::uint8_t> e = Integer(exponent, exponentLength);
    body.insert(body.end(), e.begin(), e.end());
    std::vector<std::uint8_t> der{0x30};
    PutLength(der, body.size());
    der.insert(der.end(), body.begin(), body.end());
    // (The reader wants 10 bytes at least, more than two one-byte values take.)
    if (der.size() >= 10 && der.size() <= 0xFFFF) {
        CryptolibRsaKey* again = nullptr;
        Check(cryptolib_rsa_key_from_der(&again, der.data(), static_cast<std::uint16_t>(der.size())) == CRYPTOLIB_OK);
        std::vector<std::uint8_t> m2(modulusLength);
        std::vector<std::uint8_t> e2(exponentLength);
        std::uint16_t m2Length = modulusLength;
        std::uint16_t e2Length = exponentLength;
        // Non-null pointers select the other export mode, with capacities that fit exactly.
        std::uint8_t* m2p = m2.data();
        std::uint8_t* e2p = e2.data();
        Check(cryptolib_rsa_key_export(again, &m2p, &m2Length, &e2p, &e2Length) == CRYPTOLIB_OK);
        Check(m2Length == modulusLength && e2Length == exponentLength);
        Check(std::memcmp(m2.data(), modulus, modulusLength) == 0 && std::memcmp(e2.data(), exponent, exponentLength) == 0);
        cryptolib_rsa_key_free(&again);
        Check(again == nullptr);
    }

    // The public operations on a small key: whatever the key, no harm.
    if (modulusLength <= 256) {
        std::vector<std::uint8_t> block(modulusLength, 0x01);
        std::vector<std::uint8_t> out(modulusLength);
        std::uint16_t outLength = 0;
        const std::int16_t n = cryptolib_rsa_public_decrypt(key, block.data(), modulusLength, out.data(), &outLength);
        // A positive payload leaves at least 11 bytes for the block's framing: at most 117 with a
        // 128-byte modulus.
        Check(n < 0 ? outLength == 0 : outLength == static_cast<std::uint16_t>(n) && (n == 0 || n + 11 <= modulusLength));
        static const std::uint8_t kData[] = {'a', 'b', 'c'};
        const int valid = cryptolib_rsa_verify(key, CRYPTOLIB_SHA1, block.data(), modulusLength, kData, sizeof kData);
        Check(valid == 0 || valid == 1);
        static const std::uint8_t kSecret[48] = {};
        // The 48-byte message needs a modulus of at least 59 bytes; even then the operation may
        // fail, but must report length 0.
        if (modulusLength >= sizeof kSecret + 11) {
            const std::int16_t c = cryptolib_rsa_public_encrypt(key, kSecret, sizeof kSecret, out.data(), &outLength);
            Check(c < 0 ? outLength == 0 : c == modulusLength && outLength == modulusLength);
        }
    }
    std::free(modulus);
    std::free(exponent);
    cryptolib_rsa_key_free(&key);
    Check(key == nullptr);
    return 0;
}
