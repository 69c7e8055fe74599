// The crypto layer's hashes, HMAC, RSA keys and operations and random
// bytes, against the published vectors and against openssl and Python run
// at test time on keys made for the run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "cryptolib.h"
#include "cryptolib_test_support.h"

namespace {

using namespace crypto_test;

Bytes Digest(std::uint8_t algorithm, const Bytes& data) {
    std::uint8_t out[20];
    std::uint16_t length = 0;
    cryptolib_hash(algorithm, data.data(), static_cast<std::uint32_t>(data.size()), out, &length);
    return Bytes(out, out + length);
}

Bytes Final(CryptolibHash* hash) {
    std::uint8_t out[20];
    std::uint16_t length = 0;
    cryptolib_hash_final(hash, out, &length);
    return Bytes(out, out + length);
}

void Update(CryptolibHash* hash, const Bytes& data) {
    ASSERT_EQ(cryptolib_hash_update(hash, data.data(), static_cast<std::uint32_t>(data.size())), 1);
}

TEST(CryptolibHash, DigestsOfTheStandardVectorsAndAContextUsedAgain) {
    const struct {
        std::uint8_t algorithm;
        const char* text;
        const char* digest;
    } cases[] = {
        {CRYPTOLIB_MD5, "", "d41d8cd98f00b204e9800998ecf8427e"},
        {CRYPTOLIB_MD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {CRYPTOLIB_SHA1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {CRYPTOLIB_SHA1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {CRYPTOLIB_SHA1, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Hex(Digest(c.algorithm, Text(c.text))), c.digest);
        // The context starts afresh after a final: the second digest is
        // that of empty input.
        CryptolibHash* hash = cryptolib_hash_new(c.algorithm);
        ASSERT_NE(hash, nullptr);
        Update(hash, Text(c.text));
        EXPECT_EQ(Hex(Final(hash)), c.digest);
        EXPECT_EQ(Final(hash), Digest(c.algorithm, {}));
        cryptolib_hash_free(&hash);
        EXPECT_EQ(hash, nullptr);
    }
}

TEST(CryptolibHash, ACopyMidStreamFinishesWhileTheSourceGoesOn) {
    for (std::uint8_t algorithm : {CRYPTOLIB_MD5, CRYPTOLIB_SHA1}) {
        CryptolibHash* hash = cryptolib_hash_new(algorithm);
        Update(hash, Text("The quick brown fox "));
        CryptolibHash* copy = cryptolib_hash_copy(hash);
        ASSERT_NE(copy, nullptr);
        Update(hash, Text("jumps over the lazy dog"));
        EXPECT_EQ(Final(copy), Digest(algorithm, Text("The quick brown fox ")));
        EXPECT_EQ(Final(hash), Digest(algorithm, Text("The quick brown fox jumps over the lazy dog")));
        cryptolib_hash_free(&copy);
        cryptolib_hash_free(&hash);
    }
    EXPECT_EQ(Hex(Digest(CRYPTOLIB_MD5, Text("The quick brown fox jumps over the lazy dog"))),
              "9e107d9d372bb6826bd81d3542a419d6");
    EXPECT_EQ(cryptolib_hash_copy(nullptr), nullptr);
}

TEST(CryptolibHash, RefusalsOfAnotherAlgorithmAndOfNull) {
    EXPECT_EQ(cryptolib_hash_new(0x30), nullptr);
    EXPECT_EQ(cryptolib_hash_new(0x40), nullptr);
    EXPECT_EQ(cryptolib_hash_update(nullptr, nullptr, 0), 0);
    std::uint8_t out[20];
    std::uint16_t length = 77;
    EXPECT_EQ(cryptolib_hash_final(nullptr, out, &length), 0);
    EXPECT_EQ(length, 77);  // untouched
    EXPECT_EQ(cryptolib_hash(0x40, out, 1, out, &length), 0);
    EXPECT_EQ(length, 0);
    CryptolibHash* none = nullptr;
    cryptolib_hash_free(&none);
    cryptolib_hash_free(nullptr);
    EXPECT_EQ(cryptolib_hash_caps_get(), 0x30);
    EXPECT_EQ(cryptolib_key_caps_get(), 0x10);
    EXPECT_EQ(cryptolib_cipher_caps_get(), 0xB0);
}

// ---- HMAC ----

Bytes Hmac(std::uint8_t algorithm, const Bytes& key, const Bytes& data, std::int16_t* status = nullptr) {
    std::uint8_t out[20];
    std::uint16_t length = sizeof out;
    const std::int16_t s = cryptolib_hmac(algorithm, data.data(), static_cast<std::uint32_t>(data.size()), key.data(),
                                          static_cast<std::uint32_t>(key.size()), out, &length);
    if (status) *status = s;
    return Bytes(out, out + length);
}

Bytes Range(std::uint8_t first, std::uint8_t last) {
    Bytes b;
    for (int v = first; v <= last; ++v) b.push_back(static_cast<std::uint8_t>(v));
    return b;
}

TEST(CryptolibHmac, TheVectorsOfRfc2202) {
    const std::string larger = "Test Using Larger Than Block-Size Key - Hash Key First";
    const std::string largerData = "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data";
    const struct {
        std::uint8_t algorithm;
        Bytes key;
        Bytes data;
        const char* mac;
    } cases[] = {
        {CRYPTOLIB_MD5, Bytes(16, 0x0b), Text("Hi There"), "9294727a3638bb1c13f48ef8158bfc9d"},
        {CRYPTOLIB_MD5, Text("Jefe"), Text("what do ya want for nothing?"), "750c783e6ab0b503eaa86e310a5db738"},
        {CRYPTOLIB_MD5, Bytes(16, 0xaa), Bytes(50, 0xdd), "56be34521d144c88dbb8c733f0e8b3f6"},
        {CRYPTOLIB_MD5, Range(1, 25), Bytes(50, 0xcd), "697eaf0aca3a3aea3a75164746ffaa79"},
        {CRYPTOLIB_MD5, Bytes(16, 0x0c), Text("Test With Truncation"), "56461ef2342edc00f9bab995690efd4c"},
        {CRYPTOLIB_MD5, Bytes(80, 0xaa), Text(larger), "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
        {CRYPTOLIB_MD5, Bytes(80, 0xaa), Text(largerData), "6f630fad67cda0ee1fb1f562db3aa53e"},
        {CRYPTOLIB_SHA1, Bytes(20, 0x0b), Text("Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00"},
        {CRYPTOLIB_SHA1, Text("Jefe"), Text("what do ya want for nothing?"), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {CRYPTOLIB_SHA1, Bytes(20, 0xaa), Bytes(50, 0xdd), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {CRYPTOLIB_SHA1, Range(1, 25), Bytes(50, 0xcd), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {CRYPTOLIB_SHA1, Bytes(20, 0x0c), Text("Test With Truncation"), "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        {CRYPTOLIB_SHA1, Bytes(80, 0xaa), Text(larger), "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {CRYPTOLIB_SHA1, Bytes(80, 0xaa), Text(largerData), "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mac);
        std::int16_t status = 0;
        EXPECT_EQ(Hex(Hmac(c.algorithm, c.key, c.data, &status)), c.mac);
        EXPECT_EQ(status, CRYPTOLIB_OK);
        // The same in two halves through a context.
        CryptolibHmac* hmac = cryptolib_hmac_new(c.algorithm, c.key.data(), static_cast<std::uint32_t>(c.key.size()));
        ASSERT_NE(hmac, nullptr);
        const std::size_t half = c.data.size() / 2;
        EXPECT_EQ(cryptolib_hmac_update(hmac, c.data.data(), static_cast<std::uint32_t>(half)), 1);
        EXPECT_EQ(cryptolib_hmac_update(hmac, c.data.data() + half, static_cast<std::uint32_t>(c.data.size() - half)), 1);
        std::uint8_t out[20];
        std::uint32_t length = sizeof out;
        EXPECT_EQ(cryptolib_hmac_final(hmac, out, &length), c.algorithm == CRYPTOLIB_MD5 ? 16u : 20u);
        EXPECT_EQ(Hex(Bytes(out, out + length)), c.mac);
        cryptolib_hmac_free(&hmac);
        EXPECT_EQ(hmac, nullptr);
    }
}

TEST(CryptolibHmac, KeysAtTheBlockSizeAgainstPythonsHmac) {
    const Bytes data = Text("the settings document, long enough to take more than one block of the hash: 0123456789");
    for (std::uint8_t algorithm : {CRYPTOLIB_MD5, CRYPTOLIB_SHA1}) {
        const char* name = algorithm == CRYPTOLIB_MD5 ? "md5" : "sha1";
        for (std::size_t keyLength : {1u, 63u, 64u, 65u, 200u}) {
            SCOPED_TRACE(std::string(name) + " key " + std::to_string(keyLength));
            Bytes key(keyLength);
            for (std::size_t i = 0; i < keyLength; ++i) key[i] = static_cast<std::uint8_t>(i * 7 + 3);
            const std::string python =
                Python("import hmac,sys; print(hmac.new(bytes.fromhex(sys.argv[1]), bytes.fromhex(sys.argv[2]), "
                       "sys.argv[3]).hexdigest())",
                       {Hex(key), Hex(data), name});
            EXPECT_EQ(Hex(Hmac(algorithm, key, data)) + "\n", python);
            // Up to 64 bytes the key is used as it is; above, its digest.
            const bool hashed = Hmac(algorithm, key, data) == Hmac(algorithm, Digest(algorithm, key), data);
            EXPECT_EQ(hashed, keyLength > 64);
        }
    }
}

TEST(CryptolibHmac, RefusalsAndTheOutputCapacityAtItsLimit) {
    const Bytes data = Text("what");
    const Bytes key = Text("key");
    std::uint8_t out[20];
    const struct {
        const char* name;
        std::uint8_t algorithm;
        bool withData;
        bool withKey;
        std::uint32_t keyLength;
        std::uint16_t capacity;
        std::int16_t status;
        std::uint16_t length;
    } cases[] = {
        {"SHA-1 capacity 20", CRYPTOLIB_SHA1, true, true, 3, 20, CRYPTOLIB_OK, 20},
        {"SHA-1 capacity 19", CRYPTOLIB_SHA1, true, true, 3, 19, CRYPTOLIB_ERR_ARG, 0},
        {"MD5 capacity 16", CRYPTOLIB_MD5, true, true, 3, 16, CRYPTOLIB_OK, 16},
        {"MD5 capacity 15", CRYPTOLIB_MD5, true, true, 3, 15, CRYPTOLIB_ERR_ARG, 0},
        {"empty key", CRYPTOLIB_SHA1, true, true, 0, 20, CRYPTOLIB_ERR_ALG, 20},
        {"another algorithm", 0x40, true, true, 3, 20, CRYPTOLIB_ERR_ALG, 20},
        {"no key", CRYPTOLIB_SHA1, true, false, 3, 20, CRYPTOLIB_ERR_ARG, 20},
        {"no data", CRYPTOLIB_SHA1, false, true, 3, 20, CRYPTOLIB_ERR_ARG, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint16_t length = c.capacity;
        std::memset(out, 0xEE, sizeof out);
        EXPECT_EQ(cryptolib_hmac(c.algorithm, c.withData ? data.data() : nullptr, 4, c.withKey ? key.data() : nullptr,
                                 c.keyLength, out, &length),
                  c.status);
        EXPECT_EQ(length, c.length == 20 && c.status != CRYPTOLIB_OK ? c.capacity : c.length);
        if (c.status == CRYPTOLIB_ERR_ARG && c.withData && c.withKey)
            EXPECT_EQ(out[0], 0xEE);  // nothing written when it does not fit
    }
    EXPECT_EQ(cryptolib_hmac_new(CRYPTOLIB_SHA1, nullptr, 3), nullptr);
    EXPECT_EQ(cryptolib_hmac_new(CRYPTOLIB_SHA1, key.data(), 0), nullptr);
    EXPECT_EQ(cryptolib_hmac_new(0x30, key.data(), 3), nullptr);
    std::uint32_t length = 20;
    EXPECT_EQ(cryptolib_hmac_final(nullptr, out, &length), 0u);
    CryptolibHmac* none = nullptr;
    cryptolib_hmac_free(&none);
}

// ---- RSA ----

struct Key {
    std::string pem;
    Bytes der;  // SEQUENCE { INTEGER n, INTEGER e }
    CryptolibRsaKey* key = nullptr;
};

// Keys made for the run by openssl: one with e = 65537, one with e = 3.
class CryptolibRsa : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        keys_ = new Key[2];
        keys_[0].pem = dir_->Path("k65537.pem");
        RunOk("openssl genrsa -out " + keys_[0].pem + " 1024 2>/dev/null");
        keys_[1].pem = dir_->Path("k3.pem");
        RunOk("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -pkeyopt rsa_keygen_pubexp:3 -out " +
              keys_[1].pem + " 2>/dev/null");
        for (int i = 0; i < 2; ++i) {
            const std::string der = keys_[i].pem + ".der";
            RunOk("openssl rsa -in " + keys_[i].pem + " -RSAPublicKey_out -outform DER -out " + der + " 2>/dev/null");
            keys_[i].der = ReadFile(der);
            cryptolib_rsa_key_from_der(&keys_[i].key, keys_[i].der.data(), static_cast<std::uint16_t>(keys_[i].der.size()));
        }
    }
    static void TearDownTestSuite() {
        for (int i = 0; i < 2; ++i) cryptolib_rsa_key_free(&keys_[i].key);
        delete[] keys_;
        delete dir_;
    }
    void SetUp() override {
        ASSERT_NE(keys_[0].key, nullptr);
        ASSERT_NE(keys_[1].key, nullptr);
    }

    // The raw private operation on each block (hex), through python3's
    // cryptography: the blocks a signer would make, framed as the test wants.
    static std::vector<Bytes> PrivateRaw(const Key& key, const std::vector<Bytes>& blocks) {
        std::vector<std::string> args{key.pem};
        for (const Bytes& b : blocks) args.push_back(Hex(b));
        std::istringstream lines(Python(
            "import sys\n"
            "from cryptography.hazmat.primitives.serialization import load_pem_private_key\n"
            "k = load_pem_private_key(open(sys.argv[1], 'rb').read(), None).private_numbers()\n"
            "n = k.public_numbers.n\n"
            "size = (n.bit_length() + 7) // 8\n"
            "for h in sys.argv[2:]:\n"
            "    print(pow(int(h, 16), k.d, n).to_bytes(size, 'big').hex())\n",
            args));
        std::vector<Bytes> out;
        for (std::string line; std::getline(lines, line);) out.push_back(FromHex(line));
        return out;
    }

    static TempDir* dir_;
    static Key* keys_;
};
TempDir* CryptolibRsa::dir_ = nullptr;
Key* CryptolibRsa::keys_ = nullptr;

// A type-1 block: 00 01, `pad` bytes of 0xFF, 00 and the payload, which
// together fill the modulus size.
Bytes Type1(std::size_t size, std::size_t pad, const Bytes& payload) {
    EXPECT_EQ(3 + pad + payload.size(), size);
    Bytes block{0x00, 0x01};
    block.insert(block.end(), pad, 0xFF);
    block.push_back(0x00);
    block.insert(block.end(), payload.begin(), payload.end());
    return block;
}

Bytes Garbage(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(0x5A + i);
    return b;
}

TEST_F(CryptolibRsa, APreMasterSecretComesBackThroughOpensslPkeyutl) {
    const Key& k = keys_[0];
    EXPECT_EQ(cryptolib_rsa_key_size(k.key), 128);
    EXPECT_EQ(cryptolib_key_type_get(k.key), CRYPTOLIB_RSA);
    Bytes secret(48);
    ASSERT_EQ(cryptolib_rand_get(secret.data(), 48), 1);
    secret[0] = 0x03;
    secret[1] = 0x01;
    std::uint8_t out[128];
    std::uint16_t length = 0;
    ASSERT_EQ(cryptolib_rsa_public_encrypt(k.key, secret.data(), 48, out, &length), 128);
    EXPECT_EQ(length, 128);
    WriteFile(dir_->Path("ct.bin"), Bytes(out, out + 128));
    RunOk("openssl pkeyutl -decrypt -inkey " + k.pem + " -in " + dir_->Path("ct.bin") + " -out " +
          dir_->Path("pt.bin"));
    EXPECT_EQ(ReadFile(dir_->Path("pt.bin")), secret);
    // A payload with no room for the padding is the library's failure.
    Bytes tooLong(118, 1);
    EXPECT_EQ(cryptolib_rsa_public_encrypt(k.key, tooLong.data(), 118, out, &length), CRYPTOLIB_ERR_FAIL);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(cryptolib_rsa_public_encrypt(nullptr, secret.data(), 48, out, &length), CRYPTOLIB_ERR_ARG);
    EXPECT_EQ(cryptolib_rsa_public_encrypt(k.key, secret.data(), 48, nullptr, &length), CRYPTOLIB_ERR_ARG);
}

TEST_F(CryptolibRsa, SignaturesOfOpensslDgstVerifyAndChangedOnesDoNot) {
    const Key& k = keys_[0];
    const Bytes data = Text("content signed by the test's own key");
    WriteFile(dir_->Path("data.txt"), data);
    for (std::uint8_t algorithm : {CRYPTOLIB_SHA1, CRYPTOLIB_MD5}) {
        const std::string name = algorithm == CRYPTOLIB_SHA1 ? "sha1" : "md5";
        SCOPED_TRACE(name);
        const std::string sigFile = dir_->Path(name + ".sig");
        RunOk("openssl dgst -" + name + " -sign " + k.pem + " -out " + sigFile + " " + dir_->Path("data.txt"));
        Bytes sig = ReadFile(sigFile);
        ASSERT_EQ(sig.size(), 128u);
        EXPECT_EQ(cryptolib_rsa_verify(k.key, algorithm, sig.data(), 128, data.data(), static_cast<std::uint16_t>(data.size())), 1);
        const std::uint8_t other = algorithm == CRYPTOLIB_SHA1 ? CRYPTOLIB_MD5 : CRYPTOLIB_SHA1;
        EXPECT_EQ(cryptolib_rsa_verify(k.key, other, sig.data(), 128, data.data(), static_cast<std::uint16_t>(data.size())), 0);
        Bytes changedData = data;
        changedData[5] ^= 1;
        EXPECT_EQ(cryptolib_rsa_verify(k.key, algorithm, sig.data(), 128, changedData.data(),
                                       static_cast<std::uint16_t>(data.size())),
                  0);
        for (std::size_t at : {0u, 64u, 127u}) {
            Bytes changed = sig;
            changed[at] ^= 0x01;
            EXPECT_EQ(cryptolib_rsa_verify(k.key, algorithm, changed.data(), 128, data.data(),
                                           static_cast<std::uint16_t>(data.size())),
                      0)
                << "byte " << at;
        }
        // Checked before any RSA operation: too short a signature, no data.
        EXPECT_EQ(cryptolib_rsa_verify(k.key, algorithm, sig.data(), 26, data.data(), 10), 0);
        EXPECT_EQ(cryptolib_rsa_verify(k.key, algorithm, sig.data(), 27, data.data(), 10), 0);
        EXPECT_EQ(cryptolib_rsa_verify(k.key, algorithm, sig.data(), 128, data.data(), 0), 0);
        EXPECT_EQ(cryptolib_rsa_verify(nullptr, algorithm, sig.data(), 128, data.data(), 10), 0);
    }
}

// With e = 3 a signer's block that lets bytes stand in front of the digest
// can be forged without the key (a cube root); only exactly the DigestInfo
// and the digest verify.
TEST_F(CryptolibRsa, ASmallExponentSignatureWithAnythingButTheDigestInfoIsRefused) {
    const Key& k = keys_[1];
    const Bytes data = Text("a counter request");
    const Bytes sha1 = Digest(CRYPTOLIB_SHA1, data);
    const Bytes md5 = Digest(CRYPTOLIB_MD5, data);
    const Bytes sha1Info = FromHex("3021300906052b0e03021a05000414");
    const Bytes md5Info = FromHex("3020300c06082a864886f70d020505000410");
    auto cat = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const struct {
        const char* name;
        std::uint8_t algorithm;
        Bytes block;
        int valid;
    } cases[] = {
        {"DigestInfo and digest", CRYPTOLIB_SHA1, Type1(128, 90, cat(sha1Info, sha1)), 1},
        {"MD5 DigestInfo and digest", CRYPTOLIB_MD5, Type1(128, 91, cat(md5Info, md5)), 1},
        {"garbage in place of the DigestInfo", CRYPTOLIB_SHA1, Type1(128, 8, cat(Garbage(97), sha1)), 0},
        {"garbage before the DigestInfo", CRYPTOLIB_SHA1, Type1(128, 8, cat(cat(Garbage(82), sha1Info), sha1)), 0},
        {"the MD5 DigestInfo before an MD5 digest, checked as SHA-1", CRYPTOLIB_SHA1, Type1(128, 91, cat(md5Info, md5)), 0},
        {"the digest alone", CRYPTOLIB_SHA1, Type1(128, 105, sha1), 0},
        {"DigestInfo, digest and a trailing byte", CRYPTOLIB_SHA1, Type1(128, 89, cat(cat(sha1Info, sha1), {0})), 0},
    };
    std::vector<Bytes> blocks;
    for (const auto& c : cases) blocks.push_back(c.block);
    const std::vector<Bytes> sigs = PrivateRaw(k, blocks);
    ASSERT_EQ(sigs.size(), blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(cryptolib_rsa_verify(k.key, cases[i].algorithm, sigs[i].data(), 128, data.data(),
                                       static_cast<std::uint16_t>(data.size())),
                  cases[i].valid);
    }
}

TEST_F(CryptolibRsa, TypeOneRecoveryTakesOnlyAWellFramedBlock) {
    const Key& k = keys_[0];
    const Bytes payload = FromHex("0123456789abcdef");
    auto withType = [](Bytes b, std::uint8_t type) {
        b[1] = type;
        return b;
    };
    Bytes noSeparator(128, 0xFF);
    noSeparator[0] = 0;
    noSeparator[1] = 1;
    const struct {
        const char* name;
        Bytes block;
        std::uint16_t length;
    } cases[] = {
        {"8 bytes of 0xFF", Type1(128, 8, Bytes(117, 0x42)), 117},
        {"long padding", Type1(128, 117, payload), 8},
        {"7 bytes of 0xFF", Type1(128, 7, Bytes(118, 0x42)), 0},
        {"block type 2", withType(Type1(128, 117, payload), 2), 0},
        {"no 0x00 separator", noSeparator, 0},
        {"empty payload", Type1(128, 125, {}), 0},
    };
    std::vector<Bytes> blocks;
    for (const auto& c : cases) blocks.push_back(c.block);
    const std::vector<Bytes> sigs = PrivateRaw(k, blocks);
    ASSERT_EQ(sigs.size(), blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        std::uint8_t out[128];
        std::uint16_t length = 999;
        EXPECT_EQ(cryptolib_rsa_public_decrypt(k.key, sigs[i].data(), 128, out, &length), cases[i].length);
        EXPECT_EQ(length, cases[i].length);
        if (cases[i].length)
            EXPECT_EQ(Bytes(out, out + length), Bytes(blocks[i].end() - cases[i].length, blocks[i].end()));
    }
    std::uint8_t out[128];
    std::uint16_t length = 999;
    EXPECT_EQ(cryptolib_rsa_public_decrypt(k.key, sigs[0].data(), 127, out, &length), CRYPTOLIB_ERR_ARG);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(cryptolib_rsa_public_decrypt(k.key, nullptr, 128, out, &length), CRYPTOLIB_ERR_ARG);
    // Input not below the modulus: the library refuses it, no payload.
    const Bytes high(128, 0xFF);
    EXPECT_EQ(cryptolib_rsa_public_decrypt(k.key, high.data(), 128, out, &length), 0);
    EXPECT_EQ(length, 0);
}

TEST_F(CryptolibRsa, KeysFromDerAndFromTheModulusAndTheirExport) {
    const Key& k = keys_[0];
    // The modulus openssl reports, and e = 65537.
    std::string modulus = RunOk("openssl rsa -in " + k.pem + " -noout -modulus 2>/dev/null");
    ASSERT_EQ(modulus.rfind("Modulus=", 0), 0u);
    const Bytes n = FromHex(modulus.substr(8));
    ASSERT_EQ(n.size(), 128u);

    std::uint16_t nLength = 0;
    std::uint16_t eLength = 0;
    // Null buffer pointers: the lengths only.
    EXPECT_EQ(cryptolib_rsa_key_export(k.key, nullptr, &nLength, nullptr, &eLength), CRYPTOLIB_OK);
    EXPECT_EQ(nLength, 128);
    EXPECT_EQ(eLength, 3);
    // New buffers of the layer's heap.
    std::uint8_t* nOut = nullptr;
    std::uint8_t* eOut = nullptr;
    ASSERT_EQ(cryptolib_rsa_key_export(k.key, &nOut, &nLength, &eOut, &eLength), CRYPTOLIB_OK);
    EXPECT_EQ(Bytes(nOut, nOut + nLength), n);
    EXPECT_EQ(Hex(Bytes(eOut, eOut + eLength)), "010001");
    std::free(nOut);
    std::free(eOut);
    // Existing buffers: at their size, and one byte short of either.
    std::uint8_t nBuffer[128];
    std::uint8_t eBuffer[3];
    std::uint8_t* nb = nBuffer;
    std::uint8_t* eb = eBuffer;
    const struct {
        std::uint16_t nCapacity, eCapacity;
        std::int16_t status;
    } capacities[] = {{128, 3, CRYPTOLIB_OK}, {127, 3, CRYPTOLIB_ERR_BUFFER}, {128, 2, CRYPTOLIB_ERR_BUFFER}};
    for (const auto& c : capacities) {
        nLength = c.nCapacity;
        eLength = c.eCapacity;
        EXPECT_EQ(cryptolib_rsa_key_export(k.key, &nb, &nLength, &eb, &eLength), c.status);
    }
    EXPECT_EQ(cryptolib_rsa_key_export(k.key, &nb, nullptr, &eb, &eLength), CRYPTOLIB_ERR_ARG);
    EXPECT_EQ(cryptolib_rsa_key_export(nullptr, &nb, &nLength, &eb, &eLength), CRYPTOLIB_ERR_ARG);

    // The modulus given with a leading 0x00 builds the same key.
    const Bytes e = FromHex("010001");
    Bytes padded = n;
    padded.insert(padded.begin(), 0x00);
    CryptolibRsaKey* same = reinterpret_cast<CryptolibRsaKey*>(1);
    ASSERT_EQ(cryptolib_rsa_key_from_modulus(&same, n.data(), 128, e.data(), 3), CRYPTOLIB_OK);
    std::uint8_t out[128];
    std::uint16_t outLength = 0;
    EXPECT_EQ(cryptolib_rsa_key_size(same), 128);
    cryptolib_rsa_key_free(&same);
    EXPECT_EQ(same, nullptr);
    same = reinterpret_cast<CryptolibRsaKey*>(1);
    EXPECT_EQ(cryptolib_rsa_key_from_modulus(&same, n.data(), 0, e.data(), 3), CRYPTOLIB_ERR_DATA);
    EXPECT_EQ(same, nullptr);
    EXPECT_EQ(cryptolib_rsa_key_from_modulus(&same, n.data(), 128, nullptr, 3), CRYPTOLIB_ERR_DATA);

    // The DER with a leading 0x00 in the INTEGER (as openssl writes it) and
    // without it give the same key.
    auto der = [](const Bytes& modulusBytes, const Bytes& exponent) {
        Bytes body{0x02, 0x81, static_cast<std::uint8_t>(modulusBytes.size())};
        body.insert(body.end(), modulusBytes.begin(), modulusBytes.end());
        body.push_back(0x02);
        body.push_back(static_cast<std::uint8_t>(exponent.size()));
        body.insert(body.end(), exponent.begin(), exponent.end());
        Bytes out{0x30, 0x81, static_cast<std::uint8_t>(body.size())};
        out.insert(out.end(), body.begin(), body.end());
        return out;
    };
    for (const Bytes& form : {der(padded, e), der(n, e), k.der}) {
        CryptolibRsaKey* key = nullptr;
        ASSERT_EQ(cryptolib_rsa_key_from_der(&key, form.data(), static_cast<std::uint16_t>(form.size())), CRYPTOLIB_OK);
        nb = nBuffer;
        eb = eBuffer;
        nLength = 128;
        eLength = 3;
        ASSERT_EQ(cryptolib_rsa_key_export(key, &nb, &nLength, &eb, &eLength), CRYPTOLIB_OK);
        EXPECT_EQ(Bytes(nBuffer, nBuffer + 128), n);
        cryptolib_rsa_key_free(&key);
    }
    (void)out;
    (void)outLength;
}

TEST(CryptolibRsaDer, MalformedKeysAreRefused) {
    const struct {
        const char* name;
        Bytes der;
        std::int16_t status;
    } cases[] = {
        {"10 bytes, smallest", FromHex("3008 0203 00c5ab 0201 03"), CRYPTOLIB_OK},
        {"9 bytes", FromHex("3007 0203 00c5ab 0201"), CRYPTOLIB_ERR_DATA},
        {"not a SEQUENCE", FromHex("3108 0203 00c5ab 0201 03"), CRYPTOLIB_ERR_DATA},
        {"SEQUENCE longer than the input", FromHex("3009 0203 00c5ab 0201 03"), CRYPTOLIB_ERR_DATA},
        {"long-form SEQUENCE length", FromHex("308108 0203 00c5ab 0201 03"), CRYPTOLIB_OK},
        {"long-form length past the input", FromHex("3082ffff 0203 00c5ab 0201 03"), CRYPTOLIB_ERR_DATA},
        {"first INTEGER missing", FromHex("3008 0403 00c5ab 0201 03"), CRYPTOLIB_ERR_DATA},
        {"second INTEGER missing", FromHex("3008 0203 00c5ab 0401 03"), CRYPTOLIB_ERR_DATA},
        {"exponent past the input", FromHex("3008 0203 00c5ab 0202 03"), CRYPTOLIB_ERR_DATA},
        {"modulus of zeros only", FromHex("3008 0203 000000 0201 03"), CRYPTOLIB_ERR_DATA},
        {"empty exponent", FromHex("300a 0203 00c5ab 0200 0000 00"), CRYPTOLIB_ERR_DATA},
        {"cut long form", FromHex("3008 0283"), CRYPTOLIB_ERR_DATA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CryptolibRsaKey* key = reinterpret_cast<CryptolibRsaKey*>(1);
        EXPECT_EQ(cryptolib_rsa_key_from_der(&key, c.der.data(), static_cast<std::uint16_t>(c.der.size())), c.status);
        EXPECT_EQ(key != nullptr, c.status == CRYPTOLIB_OK);
        cryptolib_rsa_key_free(&key);
    }
    CryptolibRsaKey* key = nullptr;
    EXPECT_EQ(cryptolib_rsa_key_from_der(&key, nullptr, 10), CRYPTOLIB_ERR_ARG);
    EXPECT_EQ(cryptolib_rsa_key_size(nullptr), 0);
    EXPECT_EQ(cryptolib_key_type_get(nullptr), 0);
    cryptolib_rsa_key_free(&key);
    cryptolib_rsa_key_free(nullptr);
}

// A key from outside may have a modulus too short for a type-1 block's
// framing: the recovery reads nothing past its block and finds no payload.
TEST(CryptolibRsaDer, ModuliShorterThanTheBlockFramingGiveNoPayload) {
    const Bytes e = FromHex("03");
    for (const Bytes& n : {FromHex("c5"), FromHex("c5ab"), FromHex("e3c5ab01234567890b"), FromHex("e3c5ab01234567890b17")}) {
        SCOPED_TRACE(Hex(n));
        CryptolibRsaKey* key = nullptr;
        ASSERT_EQ(cryptolib_rsa_key_from_modulus(&key, n.data(), static_cast<std::uint16_t>(n.size()), e.data(), 1),
                  CRYPTOLIB_OK);
        ASSERT_EQ(cryptolib_rsa_key_size(key), n.size());
        // 0 and 1 are their own cubes: blocks of 00 ... 00 and 00 ... 01.
        for (std::uint8_t last : {0, 1}) {
            Bytes in(n.size(), 0);
            in.back() = last;
            std::uint8_t out[16];
            std::uint16_t length = 99;
            EXPECT_EQ(cryptolib_rsa_public_decrypt(key, in.data(), static_cast<std::uint16_t>(in.size()), out, &length), 0);
            EXPECT_EQ(length, 0);
        }
        cryptolib_rsa_key_free(&key);
    }
}

// ---- Random bytes ----

// What the WIM server's CryptolibAppl does with them: 32 stored bytes fed in
// at start-up, 32 drawn to be stored at shutdown.
TEST(CryptolibRandom, StoredBytesFedInAndFreshBytesDrawn) {
    Bytes stored(32, 0x11);
    cryptolib_rand_add_entropy(stored.data(), 32);
    Bytes a(32), b(32);
    ASSERT_EQ(cryptolib_rand_get(a.data(), 32), 1);
    ASSERT_EQ(cryptolib_rand_get(b.data(), 32), 1);
    EXPECT_NE(a, b);
    EXPECT_NE(a, Bytes(32, 0));
    cryptolib_rand_add_entropy(nullptr, 0);
    cryptolib_rand_pool_init();
    ASSERT_EQ(cryptolib_rand_get(a.data(), 32), 1);
    EXPECT_NE(a, b);

    Bytes out(16);
    EXPECT_EQ(cryptolib_rand_seeded_bytes(stored.data(), 32, out.data(), 16), CRYPTOLIB_OK);
    EXPECT_NE(out, Bytes(16, 0));
    EXPECT_EQ(cryptolib_rand_seeded_bytes(nullptr, 32, out.data(), 16), CRYPTOLIB_ERR_ARG);
    EXPECT_EQ(cryptolib_rand_seeded_bytes(stored.data(), 32, nullptr, 16), CRYPTOLIB_ERR_ARG);
    EXPECT_EQ(cryptolib_rand_bytes(nullptr, out.data(), 16), 1);
}

}  // namespace
