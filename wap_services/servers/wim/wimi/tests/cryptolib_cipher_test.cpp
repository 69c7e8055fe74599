// The crypto layer's ciphers: RC5-32 against Rivest's and RFC 2040's
// vectors, RC4 against RFC 6229's keystreams and Python's ARC4, AES-CBC
// against openssl enc, and the contexts' refusals and chaining.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cryptolib.h"
#include "cryptolib_test_support.h"

namespace {

using namespace crypto_test;

// Runs one call without a context and checks the length reported both ways. The output is as long
// as the input because nothing is padded. A failed call is recorded but does not stop the test, so
// the caller's comparison still shows its vector.
Bytes Rc5(std::uint8_t direction, const Bytes& key, const Bytes& iv, int rounds, const Bytes& in) {
    Bytes out(in.size());
    std::uint32_t length = 0;
    const std::int32_t n = cryptolib_rc5_cbc_oneshot(CRYPTOLIB_RC5_CBC, direction, key.data(),
                                                     static_cast<std::uint16_t>(key.size()), iv.data(),
                                                     static_cast<std::uint16_t>(iv.size()), rounds, in.data(),
                                                     static_cast<std::uint32_t>(in.size()), out.data(), &length);
    EXPECT_EQ(n, static_cast<std::int32_t>(in.size()));
    EXPECT_EQ(length, in.size());
    return out;
}

// The vectors form a chain: the ciphertext of each row is the plaintext of the next.
TEST(CryptolibRc5, RivestsVectorsOfRc5_32_12_16) {
    const struct {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"00000000000000000000000000000000", "0000000000000000", "21a5dbee154b8f6d"},
        {"915f4619be41b2516355a50110a9ce91", "21a5dbee154b8f6d", "f7c013ac5b2b8952"},
        {"783348e75aeb0f2fd7b169bb8dc16787", "f7c013ac5b2b8952", "2f42b3b70369fc92"},
        {"dc49db1375a5584f6485b413b5f12baf", "2f42b3b70369fc92", "65c178b284d197cc"},
        {"5269f149d41ba0152497574d7f153125", "65c178b284d197cc", "eb44e415da319824"},
    };
    // With an all-zero IV the XOR of CBC changes nothing in the first block, so these one-block
    // results are those of the bare block cipher.
    const Bytes zeroIv(8, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Each direction is held against the published value rather than against the other, so an
        // error shared by both cannot cancel out.
        EXPECT_EQ(Hex(Rc5(CRYPTOLIB_ENCRYPT, FromHex(c.key), zeroIv, 12, FromHex(c.plain))), c.cipher);
        EXPECT_EQ(Hex(Rc5(CRYPTOLIB_DECRYPT, FromHex(c.key), zeroIv, 12, FromHex(c.cipher))), c.plain);
    }
}

// RFC 2040 section 8, the vectors with 8, 12 or 16 rounds (the library's
// round rule turns any other count into 16).
TEST(CryptolibRc5, Rfc2040CbcVectors) {
    // The keys are 1, 4, 5, 8 and 16 bytes long; "00" is a one-byte key, not an empty one. The
    // last row's IV is the ciphertext of the row before it, which makes that row the second block
    // of a chain.
    const struct {
        int rounds;
        const char* key;
        const char* iv;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {8, "00", "0000000000000000", "0000000000000000", "dcfe098577eca5ff"},
        {8, "00", "0102030405060708", "1020304050607080", "9646fb77638f9ca8"},
        {12, "00", "0102030405060708", "1020304050607080", "b2b3209db6594da4"},
        {16, "00", "0102030405060708", "1020304050607080", "545f7f32a5fc3836"},
        {8, "01020304", "0000000000000000", "ffffffffffffffff", "8285e7c1b5bc7402"},
        {12, "01020304", "0000000000000000", "ffffffffffffffff", "fc586f92f7080934"},
        {16, "01020304", "0000000000000000", "ffffffffffffffff", "cf270ef9717ff7c4"},
        {12, "0102030405060708", "0000000000000000", "ffffffffffffffff", "e493f1c1bb4d6e8c"},
        {8, "0102030405060708", "0102030405060708", "1020304050607080", "5c4c041e0f217ac3"},
        {12, "0102030405060708", "0102030405060708", "1020304050607080", "921f12485373b4f7"},
        {16, "0102030405060708", "0102030405060708", "1020304050607080", "5ba0ca6bbe7f5fad"},
        {8, "01020304050607081020304050607080", "0102030405060708", "1020304050607080", "c533771cd0110e63"},
        {12, "01020304050607081020304050607080", "0102030405060708", "1020304050607080", "294ddb46b3278d60"},
        {16, "01020304050607081020304050607080", "0102030405060708", "1020304050607080", "dad6bda9dfe8f7e8"},
        {12, "0102030405", "0000000000000000", "ffffffffffffffff", "97e0787837ed317f"},
        {8, "0102030405", "0000000000000000", "ffffffffffffffff", "7875dbf6738c6478"},
        {8, "0102030405", "7875dbf6738c6478", "0808080808080808", "8f34c3c681c99695"},
    };
    for (const auto& c : cases) {
        // The same key stands in several rows, so rounds and IV are needed to tell which one
        // failed.
        SCOPED_TRACE(std::string(c.key) + " rounds " + std::to_string(c.rounds) + " iv " + c.iv);
        EXPECT_EQ(Hex(Rc5(CRYPTOLIB_ENCRYPT, FromHex(c.key), FromHex(c.iv), c.rounds, FromHex(c.plain))), c.cipher);
        EXPECT_EQ(Hex(Rc5(CRYPTOLIB_DECRYPT, FromHex(c.key), FromHex(c.iv), c.rounds, FromHex(c.cipher))), c.plain);
    }
    // Any other round count is 16.
    const Bytes key = FromHex("0102030405060708");
    const Bytes iv = FromHex("0102030405060708");
    const Bytes plain = FromHex("1020304050607080");
    // The expected value is the 16-round row of the table with this same key, IV and plaintext.
    // The counts include zero, a negative one and 10, which lies between two accepted counts.
    for (int rounds : {0, 1, 10, 255, -1}) EXPECT_EQ(Hex(Rc5(CRYPTOLIB_ENCRYPT, key, iv, rounds, plain)), "5ba0ca6bbe7f5fad");
}

// First the refusals at creation, then one context taken through split calls, a new IV and bad
// arguments. The steps after the table share that context, so their order matters: each call moves
// its chaining value on.
TEST(CryptolibRc5, ContextsRefusedAndTheChainingValueCarried) {
    const Bytes key(16, 0x42);
    const Bytes iv8(8, 0x07);
    const Bytes iv16(16, 0x07);
    // Rounds are accepted up to 255 and refused from 256. The two unknown kinds come with
    // otherwise valid arguments, so nothing but the kind can cause their refusal.
    const struct {
        const char* name;
        std::uint8_t algorithm;
        const Bytes* iv;
        int rounds;
        bool made;
    } cases[] = {
        {"RC5, 12 rounds", CRYPTOLIB_RC5_CBC, &iv8, 12, true},
        {"RC5, 255 rounds", CRYPTOLIB_RC5_CBC, &iv8, 255, true},
        {"RC5, 256 rounds", CRYPTOLIB_RC5_CBC, &iv8, 256, false},
        {"RC5, a 16-byte IV", CRYPTOLIB_RC5_CBC, &iv16, 12, false},
        {"RC5, no IV", CRYPTOLIB_RC5_CBC, nullptr, 12, false},
        {"kind 0x10", 0x10, &iv8, 12, false},
        {"kind 0x80", 0x80, &iv8, 12, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A missing IV is passed as a null pointer together with length 0.
        CryptolibCipher* cipher = cryptolib_rc5_ctx_new(c.algorithm, CRYPTOLIB_ENCRYPT, key.data(), 16,
                                                        c.iv ? c.iv->data() : nullptr,
                                                        c.iv ? static_cast<std::uint16_t>(c.iv->size()) : 0, c.rounds);
        EXPECT_EQ(cipher != nullptr, c.made);
        // Takes the address of the pointer so that it can clear it. For the refused rows the
        // pointer is null already and must stay so.
        cryptolib_rc5_ctx_free(&cipher);
        EXPECT_EQ(cipher, nullptr);
    }

    Bytes plain(32);
    // The values wrap at 256 (byte 20 is 260 - 256 = 4) and no two of the four blocks are alike,
    // so a swapped or repeated block would show.
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 13);
    const Bytes whole = Rc5(CRYPTOLIB_ENCRYPT, key, iv8, 12, plain);
    // 16 + 16 bytes on one context equal 32 in one call.
    CryptolibCipher* cipher = cryptolib_rc5_ctx_new(CRYPTOLIB_RC5_CBC, CRYPTOLIB_ENCRYPT, key.data(), 16, iv8.data(), 8, 12);
    ASSERT_NE(cipher, nullptr);
    Bytes out(32);
    std::uint32_t length = 0;
    // The second call has to continue from the last ciphertext block of the first. If it began
    // again from the first IV, the output from byte 16 on would differ from the single call's.
    EXPECT_EQ(cryptolib_rc5_cbc(cipher, plain.data(), 16, out.data(), &length), 16);
    EXPECT_EQ(cryptolib_rc5_cbc(cipher, plain.data() + 16, 16, out.data() + 16, &length), 16);
    EXPECT_EQ(out, whole);
    // A new IV: the same as a new context built with it.
    const Bytes iv2 = FromHex("f0e1d2c3b4a59687");
    // Replaces the chaining value left by the 32 bytes above and keeps the key schedule, so the
    // context now matches a fresh one-shot with the new IV.
    EXPECT_EQ(cryptolib_rc5_set_iv(cipher, iv2.data(), 8), CRYPTOLIB_OK);
    EXPECT_EQ(cryptolib_rc5_cbc(cipher, plain.data(), 32, out.data(), &length), 32);
    EXPECT_EQ(out, Rc5(CRYPTOLIB_ENCRYPT, key, iv2, 12, plain));
    // An IV must be exactly one 8-byte block; 7 bytes, none, a null IV and a null context are each
    // refused.
    EXPECT_EQ(cryptolib_rc5_set_iv(cipher, iv2.data(), 7), CRYPTOLIB_ERR_ARG);
    EXPECT_EQ(cryptolib_rc5_set_iv(cipher, iv2.data(), 0), CRYPTOLIB_ERR_ARG);
    EXPECT_EQ(cryptolib_rc5_set_iv(cipher, nullptr, 8), CRYPTOLIB_ERR_ARG);
    EXPECT_EQ(cryptolib_rc5_set_iv(nullptr, iv2.data(), 8), CRYPTOLIB_ERR_ARG);
    // Length 0; not whole blocks; null pointers.
    EXPECT_EQ(cryptolib_rc5_cbc(cipher, plain.data(), 0, out.data(), &length), -1);
    // 12 bytes are one whole block and half of the next.
    EXPECT_EQ(cryptolib_rc5_cbc(cipher, plain.data(), 12, out.data(), &length), CRYPTOLIB_ERR_ARG);
    EXPECT_EQ(cryptolib_rc5_cbc(cipher, nullptr, 8, out.data(), &length), CRYPTOLIB_ERR_ARG);
    EXPECT_EQ(cryptolib_rc5_cbc(cipher, plain.data(), 8, out.data(), nullptr), CRYPTOLIB_ERR_ARG);
    cryptolib_rc5_ctx_free(&cipher);
    // Here the pointer's address itself is null, unlike the refused contexts above, where the
    // address was valid and the pointer null.
    cryptolib_rc5_ctx_free(nullptr);
    // The one-shot without a context.
    EXPECT_EQ(cryptolib_rc5_cbc_oneshot(0x10, CRYPTOLIB_ENCRYPT, key.data(), 16, iv8.data(), 8, 12, plain.data(), 8,
                                        out.data(), &length),
              0);
}

// ---- RC4 and AES through the bulk-cipher contexts ----

Bytes Cipher(CryptolibCipher* cipher, const Bytes& in) {
    // One call on a context the caller owns. The cipher's state stays in the context, so
    // successive calls continue the same stream or chain.
    Bytes out(in.size());
    std::uint32_t length = 0;
    EXPECT_EQ(cryptolib_cipher_run(cipher, in.data(), static_cast<std::uint32_t>(in.size()), out.data(), &length),
              static_cast<std::int32_t>(in.size()));
    EXPECT_EQ(length, in.size());
    return out;
}

TEST(CryptolibRc4, Rfc6229KeystreamsAndPythonsArc4InChunks) {
    const struct {
        const char* key;
        const char* first32;
    } cases[] = {
        {"0102030405", "b2396305f03dc027ccc3524a0a1118a86982944f18fc82d589c403a47a0d0919"},
        {"0102030405060708090a0b0c0d0e0f10", "9ac7cc9a609d1ef7b2932899cde41b975248c4959014126a6e8a84f11d1a9e1c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const Bytes key = FromHex(c.key);
        // RC4 has neither IV nor rounds, hence the null and the zeros.
        CryptolibCipher* cipher = cryptolib_cipher_ctx_new(CRYPTOLIB_RC4, CRYPTOLIB_ENCRYPT, key.data(),
                                                           static_cast<std::uint16_t>(key.size()), nullptr, 0, 0);
        ASSERT_NE(cipher, nullptr);
        // RC4 XORs its keystream into the data, so zeros come out as the keystream itself. The
        // split into 7 + 25 = 32 bytes shows that the position in the stream is carried between
        // calls.
        const Bytes a = Cipher(cipher, Bytes(7, 0));
        const Bytes b = Cipher(cipher, Bytes(25, 0));
        Bytes stream = a;
        stream.insert(stream.end(), b.begin(), b.end());
        EXPECT_EQ(Hex(stream), c.first32);
        cryptolib_cipher_ctx_free(&cipher);
        EXPECT_EQ(cipher, nullptr);
    }
    // A record-sized stream in chunks, against python3's cryptography.
    Bytes key(16);
    for (std::size_t i = 0; i < 16; ++i) key[i] = static_cast<std::uint8_t>(0xA0 + i);
    Bytes plain(4096);
    // 31 is odd, so the pattern runs through all 256 byte values before it repeats.
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 31 + 7);
    const std::string python = Python(
        "import sys\n"
        "from cryptography.hazmat.primitives.ciphers import Cipher, algorithms\n"
        "e = Cipher(algorithms.ARC4(bytes.fromhex(sys.argv[1])), mode=None).encryptor()\n"
        "print(e.update(bytes.fromhex(sys.argv[2])).hex())\n",
        {Hex(key), Hex(plain)});
    // Two contexts with the same key: encrypting moves enc's stream on by 4096 bytes, so
    // decryption needs one that still stands at the start.
    CryptolibCipher* enc = cryptolib_cipher_ctx_new(CRYPTOLIB_RC4, CRYPTOLIB_ENCRYPT, key.data(), 16, nullptr, 0, 0);
    CryptolibCipher* dec = cryptolib_cipher_ctx_new(CRYPTOLIB_RC4, CRYPTOLIB_DECRYPT, key.data(), 16, nullptr, 0, 0);
    Bytes cipherText;
    // The chunks are 1, 4, 13, 40, 121, 364 and 1093 bytes, 1636 in all; the next would be 3280
    // and is cut to the 2460 that are left.
    for (std::size_t at = 0, chunk = 1; at < plain.size(); at += chunk, chunk = chunk * 3 + 1) {
        const std::size_t n = std::min(chunk, plain.size() - at);
        const Bytes got = Cipher(enc, Bytes(plain.begin() + at, plain.begin() + at + n));
        cipherText.insert(cipherText.end(), got.begin(), got.end());
    }
    // Python's print ends its line, hence the added newline.
    EXPECT_EQ(Hex(cipherText) + "\n", python);
    // Decrypts in one call what was encrypted in eight, so the result cannot depend on how the
    // data was divided.
    EXPECT_EQ(Cipher(dec, cipherText), plain);
    std::uint32_t length = 0;
    std::uint8_t out[8];
    EXPECT_EQ(cryptolib_cipher_run(enc, plain.data(), 0, out, &length), -1);
    // RC5's own calls take no other kind.
    EXPECT_EQ(cryptolib_rc5_cbc(enc, plain.data(), 8, out, &length), CRYPTOLIB_ERR_ALG);
    // Eight bytes would be a valid IV for RC5, so the refusal comes from the kind of the context
    // and not from the length.
    EXPECT_EQ(cryptolib_rc5_set_iv(enc, plain.data(), 8), CRYPTOLIB_ERR_ALG);
    cryptolib_cipher_ctx_free(&enc);
    cryptolib_cipher_ctx_free(&dec);
}

TEST(CryptolibAes, TwoCallsEqualOneOpensslEncAndDecryptBack) {
    TempDir dir;
    // Six whole 16-byte blocks. With -nopad openssl adds no padding block, so its file stays at 96
    // bytes like the library's output.
    Bytes plain(96);
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 5 + 1);
    WriteFile(dir.Path("plain.bin"), plain);
    const Bytes iv = FromHex("000102030405060708090a0b0c0d0e0f");
    // The 24-byte key length is left out, as the context refuses it (see the table in the last
    // test).
    for (std::size_t keyLength : {16u, 32u}) {
        SCOPED_TRACE(keyLength);
        Bytes key(keyLength);
        for (std::size_t i = 0; i < keyLength; ++i) key[i] = static_cast<std::uint8_t>(0x2B + i * 3);
        const std::string name = keyLength == 16 ? "aes-128-cbc" : "aes-256-cbc";
        RunOk("openssl enc -" + name + " -nopad -K " + Hex(key) + " -iv " + Hex(iv) + " -in " + dir.Path("plain.bin") +
              " -out " + dir.Path("c.bin"));
        const Bytes expected = ReadFile(dir.Path("c.bin"));
        // Stops the test here, since the slices below need the file to have its full length.
        ASSERT_EQ(expected.size(), plain.size());

        CryptolibCipher* enc = cryptolib_cipher_ctx_new(CRYPTOLIB_AES_CBC, CRYPTOLIB_ENCRYPT, key.data(),
                                                        static_cast<std::uint16_t>(keyLength), iv.data(), 16, 0);
        ASSERT_NE(enc, nullptr);
        // 32 + 64 bytes: the second call must chain from the second ciphertext block to match
        // openssl's single pass.
        Bytes got = Cipher(enc, Bytes(plain.begin(), plain.begin() + 32));
        const Bytes rest = Cipher(enc, Bytes(plain.begin() + 32, plain.end()));
        got.insert(got.end(), rest.begin(), rest.end());
        EXPECT_EQ(got, expected);

        // A context of its own, because enc's chaining value has moved on from the IV.
        CryptolibCipher* dec = cryptolib_cipher_ctx_new(CRYPTOLIB_AES_CBC, CRYPTOLIB_DECRYPT, key.data(),
                                                        static_cast<std::uint16_t>(keyLength), iv.data(), 16, 0);
        ASSERT_NE(dec, nullptr);
        // Split after one block, unlike the encryption. The second call needs the first ciphertext
        // block as its chaining value; keeping the decrypted block instead would spoil plaintext
        // bytes 16 to 31.
        Bytes back = Cipher(dec, Bytes(expected.begin(), expected.begin() + 16));
        const Bytes back2 = Cipher(dec, Bytes(expected.begin() + 16, expected.end()));
        back.insert(back.end(), back2.begin(), back2.end());
        EXPECT_EQ(back, plain);

        std::uint32_t length = 0;
        std::uint8_t out[32];
        // One byte short of a block.
        EXPECT_EQ(cryptolib_cipher_run(enc, plain.data(), 15, out, &length), CRYPTOLIB_ERR_ARG);
        EXPECT_EQ(cryptolib_cipher_run(enc, plain.data(), 0, out, &length), -1);
        EXPECT_EQ(cryptolib_cipher_run(enc, nullptr, 16, out, &length), CRYPTOLIB_ERR_ARG);
        // 16 bytes are whole blocks for RC5 as well, so the refusal can come from nothing but the
        // AES context.
        EXPECT_EQ(cryptolib_rc5_cbc(enc, plain.data(), 16, out, &length), CRYPTOLIB_ERR_ALG);
        cryptolib_cipher_ctx_free(&enc);
        cryptolib_cipher_ctx_free(&dec);
        EXPECT_EQ(enc, nullptr);
    }
}

TEST(CryptolibCipher, ContextsOfEachKindAndTheirRefusals) {
    const Bytes key32(32, 0x11);
    const Bytes iv16(16, 0x22);
    const Bytes iv8(8, 0x22);
    // The same 32-byte key buffer serves every row and keyLength says how much of it counts, so
    // "no key" is length 0 with a valid pointer.
    const struct {
        const char* name;
        std::uint8_t algorithm;
        std::uint16_t keyLength;
        const Bytes* iv;
        bool made;
    } cases[] = {
        {"RC4-128", CRYPTOLIB_RC4, 16, nullptr, true},
        {"RC4, no key", CRYPTOLIB_RC4, 0, nullptr, false},
        {"AES-128", CRYPTOLIB_AES_CBC, 16, &iv16, true},
        {"AES-256", CRYPTOLIB_AES_CBC, 32, &iv16, true},
        {"AES, a 24-byte key", CRYPTOLIB_AES_CBC, 24, &iv16, false},
        {"AES, an 8-byte IV", CRYPTOLIB_AES_CBC, 16, &iv8, false},
        {"AES, no IV", CRYPTOLIB_AES_CBC, 16, nullptr, false},
        {"RC5 through the bulk call", CRYPTOLIB_RC5_CBC, 16, &iv8, true},
        {"kind 0x40", 0x40, 16, &iv16, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 12 rounds are passed for every kind. The AES and RC4 contexts of the earlier tests get
        // 0, and both values are accepted there.
        CryptolibCipher* cipher = cryptolib_cipher_ctx_new(c.algorithm, CRYPTOLIB_ENCRYPT, key32.data(), c.keyLength,
                                                           c.iv ? c.iv->data() : nullptr,
                                                           c.iv ? static_cast<std::uint16_t>(c.iv->size()) : 0, 12);
        EXPECT_EQ(cipher != nullptr, c.made);
        cryptolib_cipher_ctx_free(&cipher);
    }
    // RC5 through the bulk call is RC5's own.
    Bytes plain(16, 0x33);
    CryptolibCipher* rc5 = cryptolib_cipher_ctx_new(CRYPTOLIB_RC5_CBC, CRYPTOLIB_ENCRYPT, key32.data(), 16, iv8.data(), 8, 12);
    // The one-shot's 16 bytes of 0x11 equal the first 16 bytes of key32, so both sides use the
    // same key. Two blocks of input take the chaining into the comparison.
    EXPECT_EQ(Cipher(rc5, plain), Rc5(CRYPTOLIB_ENCRYPT, Bytes(16, 0x11), iv8, 12, plain));
    cryptolib_cipher_ctx_free(&rc5);
    std::uint32_t length = 0;
    // The buffer, length and result pointer are all usable, so the null context alone causes the
    // refusal.
    EXPECT_EQ(cryptolib_cipher_run(nullptr, plain.data(), 16, plain.data(), &length), CRYPTOLIB_ERR_ARG);
    cryptolib_cipher_ctx_free(nullptr);
}

}  // namespace
