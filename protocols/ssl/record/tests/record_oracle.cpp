/*
 * Builds and opens protected records for one direction of a connection, as a second opinion on the
 * record layer. Sealing computes the MAC, pads for AES and encrypts; opening decrypts, checks the
 * padding and then compares the MAC. Both go through the same cipher state and sequence number,
 * which carry over from call to call, so records must be opened in the order they were sealed.
 * Suite 0 has neither cipher nor MAC and passes the body through.
 */
#include "record_oracle.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rc4.h>

#include <cstdlib>
#include <cstring>

namespace oracle {

namespace {
// Kept behind the header's void pointer, so that users of the header need no OpenSSL types. With
// evp null and is_rc4 false there is no cipher; rc4 is set up only when is_rc4 is true.
struct Ctx {
    EVP_CIPHER_CTX* evp = nullptr;
    RC4_KEY rc4;
    bool is_rc4 = false;
};
bool IsAes(std::uint16_t suite) { return suite == 0x2F || suite == 0x35; }
}  // namespace

// encrypt matters to AES alone, as RC4 is the same operation both ways. The sizes are not checked:
// AES reads 16 or 32 key bytes by suite and 16 of IV, whereas RC4 takes the key's own length.
Direction::Direction(std::uint16_t suite, const Bytes& key, const Bytes& iv, const Bytes& mac_secret, bool encrypt)
    : suite_(suite), mac_secret_(mac_secret) {
    auto* c = new Ctx;
    if (suite == 0x05) {
        c->is_rc4 = true;
        RC4_set_key(&c->rc4, static_cast<int>(key.size()), key.data());
    } else if (IsAes(suite)) {
        c->evp = EVP_CIPHER_CTX_new();
        const EVP_CIPHER* cipher = suite == 0x2F ? EVP_aes_128_cbc() : EVP_aes_256_cbc();
        if (EVP_CipherInit_ex(c->evp, cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1) std::abort();
        // The record format's padding is handled by seal and open. With libcrypto's own padding
        // on, decryption would also hold back the last block of each update.
        EVP_CIPHER_CTX_set_padding(c->evp, 0);
    }
    ctx_ = c;
}

Direction::~Direction() {
    auto* c = static_cast<Ctx*>(ctx_);
    if (c->evp) EVP_CIPHER_CTX_free(c->evp);
    delete c;
}

// Uses the current sequence number without advancing it; seal and open do that afterwards. The 13
// bytes in front of the content are the sequence, type, version and length.
Bytes Direction::Mac(std::uint8_t type, std::uint16_t version, const Bytes& content) const {
    if (suite_ == 0) return {};
    Bytes in(13);
    // Big-endian: the shift runs from 56 down to 0, so sequence 1 becomes seven zero bytes and a
    // 1.
    for (int i = 0; i < 8; ++i) in[i] = static_cast<std::uint8_t>(sequence >> (56 - 8 * i));
    in[8] = type;
    in[9] = static_cast<std::uint8_t>(version >> 8);
    in[10] = static_cast<std::uint8_t>(version);
    in[11] = static_cast<std::uint8_t>(content.size() >> 8);
    in[12] = static_cast<std::uint8_t>(content.size());
    in.insert(in.end(), content.begin(), content.end());
    Bytes out(20);
    unsigned n = 0;
    if (version == 0x0300) {
        // SSL 3.0: SHA-1 over the secret, 40 pad bytes, sequence, type, length, content; then again outside.
        Bytes inner = mac_secret_;
        inner.insert(inner.end(), 40, 0x36);
        // The first 9 bytes are sequence and type; going on at 11 skips the two version bytes,
        // which this MAC does not cover.
        inner.insert(inner.end(), in.begin(), in.begin() + 9);
        inner.insert(inner.end(), in.begin() + 11, in.end());
        Bytes digest(20);
        EVP_Digest(inner.data(), inner.size(), digest.data(), &n, EVP_sha1(), nullptr);
        Bytes outer = mac_secret_;
        outer.insert(outer.end(), 40, 0x5C);
        outer.insert(outer.end(), digest.begin(), digest.end());
        EVP_Digest(outer.data(), outer.size(), out.data(), &n, EVP_sha1(), nullptr);
        return out;
    }
    HMAC(EVP_sha1(), mac_secret_.data(), static_cast<int>(mac_secret_.size()), in.data(), in.size(), out.data(), &n);
    return out;
}

// Works in place and moves the cipher state on. For AES n has to be a multiple of 16, or the
// update keeps the remainder back.
void Direction::Crypt(std::uint8_t* data, std::size_t n) {
    auto* c = static_cast<Ctx*>(ctx_);
    if (c->is_rc4) {
        RC4(&c->rc4, n, data, data);
    } else if (c->evp) {
        int out = 0;
        if (EVP_CipherUpdate(c->evp, data, &out, data, static_cast<int>(n)) != 1) std::abort();
    }
}

Bytes Direction::seal(std::uint8_t type, std::uint16_t version, const Bytes& content, const Options& o) {
    Bytes body = content;
    Bytes mac = Mac(type, version, content);
    // All the deliberate damage is done before encryption, so the receiver meets it only after
    // decrypting.
    if (o.bad_mac && !mac.empty()) mac[0] ^= 1;
    body.insert(body.end(), mac.begin(), mac.end());
    if (IsAes(suite_)) {
        // 1 to 16 bytes plus the extra blocks: a body of 31 gets 1, one of 32 gets 16. At most 15
        // extra blocks fit, as pad - 1 must stay within a byte.
        const std::size_t pad = 16 - body.size() % 16 + 16 * static_cast<std::size_t>(o.extra_pad_blocks);
        const std::size_t at = body.size();
        body.insert(body.end(), pad, static_cast<std::uint8_t>(pad - 1));
        if (o.bad_pad_byte >= 0 && static_cast<std::size_t>(o.bad_pad_byte) < pad) body[at + static_cast<std::size_t>(o.bad_pad_byte)] ^= 0x55;
        // Comes last, so it wins over a bad_pad_byte that hit the length byte.
        if (o.pad_length_byte >= 0) body.back() = static_cast<std::uint8_t>(o.pad_length_byte);
    }
    Crypt(body.data(), body.size());
    ++sequence;
    Bytes r = {type, static_cast<std::uint8_t>(version >> 8), static_cast<std::uint8_t>(version),
               static_cast<std::uint8_t>(body.size() >> 8), static_cast<std::uint8_t>(body.size())};
    r.insert(r.end(), body.begin(), body.end());
    return r;
}

// content must not be null, padding may be. The cipher state moves on before anything is checked.
bool Direction::open(const Bytes& record, Bytes* content, Bytes* padding) {
    if (record.size() < 5) return false;
    Bytes body(record.begin() + 5, record.end());
    Crypt(body.data(), body.size());
    std::size_t pad = 0;
    if (IsAes(suite_)) {
        if (body.empty()) return false;
        // The length byte does not count itself: a last byte of 16 means 17 bytes to remove.
        pad = std::size_t{body.back()} + 1;
        if (pad > body.size()) return false;
        // Handed out before the check, so a caller can look at padding that is then refused.
        if (padding) padding->assign(body.end() - static_cast<std::ptrdiff_t>(pad), body.end());
        for (std::size_t i = body.size() - pad; i < body.size(); ++i)
            if (body[i] != body.back()) return false;
    }
    const std::size_t mac = suite_ ? 20 : 0;
    if (body.size() < pad + mac) return false;
    // For a 48-byte body with 17 of padding, 48 - 17 - 20 leaves 11 of content.
    const std::size_t n = body.size() - pad - mac;
    content->assign(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(n));
    const std::uint16_t version = static_cast<std::uint16_t>(record[1] << 8 | record[2]);
    const Bytes want = Mac(record[0], version, *content);
    // Only after Mac has used the old number. It advances, and content is filled in, even if the
    // MAC then differs.
    ++sequence;
    return std::memcmp(want.data(), body.data() + n, mac) == 0;
}

}  // namespace oracle
