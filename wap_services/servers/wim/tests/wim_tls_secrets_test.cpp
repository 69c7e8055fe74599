// The TLS secrets against their peers at test time: openssl's TLS1-PRF
// (digest MD5-SHA1) for TLS 1.0, hashlib for the SSL 3.0 constructions, and
// a server key made by openssl genpkey whose private half recovers the
// pre-master secret from the client key exchange (openssl pkeyutl -decrypt).
#include <unistd.h>

#include "wim_tls_ops_fixture.h"

namespace wim_tls_secrets_test {

namespace {

using namespace tls_test;

constexpr std::uint8_t kSuite05[2] = {0x00, 0x05};
constexpr std::uint8_t kSuite2F[2] = {0x00, 0x2F};

// The SSL 3.0 expansion as the script computes it. The order of the randoms is up to the caller:
// client then server for the master secret, server then client for the key block.
Bytes Ssl3(const Bytes& secret, const Bytes& r1, const Bytes& r2, std::size_t length) {
    return FromHex(Oracle({"ssl3", Hex(secret), Hex(r1), Hex(r2), std::to_string(length)}));
}

// A hash context fed with `data` but not finalised. wim_tls_finished_get takes it over and frees
// it, also when it refuses the call, so the tests pass the result straight in and do not free it.
CryptolibHash* HashOf(std::uint8_t algorithm, const Bytes& data) {
    CryptolibHash* hash = cryptolib_hash_new(algorithm);
    EXPECT_TRUE(hash);
    if (hash) EXPECT_EQ(cryptolib_hash_update(hash, data.data(), static_cast<std::uint32_t>(data.size())), 1);
    return hash;
}

// Adds one RSA key pair to the fixture, made once for the whole suite and only read by the tests.
// The public half is held here as modulus and exponent; the private half is used by the script,
// which finds it through the folder.
class TlsSecrets : public TlsFixture {
protected:
    static void SetUpTestSuite() {
        // mkdtemp replaces the XXXXXX in the string's own buffer, so `pattern` holds the real
        // folder name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "wim_tls_ops_test.XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        dir_ = new std::string(pattern);
        const std::string out = Oracle({"key", *dir_});
        // The script prints the modulus and the exponent in hex with one space between them.
        // Output without a space means that it failed, and the message then shows that output.
        const std::size_t space = out.find(' ');
        ASSERT_NE(space, std::string::npos) << out;
        modulus_ = new Bytes(FromHex(out.substr(0, space)));
        exponent_ = new Bytes(FromHex(out.substr(space + 1)));
        // The tests count on a 1024-bit key: an encrypted pre-master secret is then 128 bytes
        // long.
        ASSERT_EQ(modulus_->size(), 128u);
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        // A setup stopped by an assertion leaves some of these pointers null, hence the check;
        // delete accepts null. The error code keeps remove_all from throwing if the folder cannot
        // be removed.
        if (dir_) std::filesystem::remove_all(*dir_, ignored);
        delete dir_;
        delete modulus_;
        delete exponent_;
        dir_ = nullptr;
        modulus_ = exponent_ = nullptr;
    }
    // The server's public key as the crypto layer's object.
    static CryptolibRsaKey* ServerKey() {
        // A new object for each call, because the context it is given to takes it over. Two
        // contexts sharing one would both free it.
        CryptolibRsaKey* key = nullptr;
        EXPECT_EQ(cryptolib_rsa_key_from_modulus(&key, modulus_->data(), static_cast<std::uint16_t>(modulus_->size()),
                                                 exponent_->data(), static_cast<std::uint16_t>(exponent_->size())),
                  CRYPTOLIB_OK);
        return key;
    }
    // openssl also removes the padding, so a correct 128-byte block comes back as the bare 48-byte
    // pre-master secret.
    static Bytes Decrypt(const Bytes& encrypted) { return FromHex(Oracle({"decrypt", *dir_, Hex(encrypted)})); }

    // A context through capability, creation, session set and key.
    static std::uint8_t Ready(std::uint8_t offered, std::uint8_t negotiated, const std::uint8_t suite[2],
                              const Bytes& client, const Bytes& server) {
        const std::uint8_t id = Context(offered);
        Set(id, negotiated, suite, 1, client, server);
        EXPECT_EQ(wim_tls_keyexch_key_set(id, ServerKey()), 0);
        return id;
    }

    static std::string* dir_;
    static Bytes* modulus_;
    static Bytes* exponent_;
};

std::string* TlsSecrets::dir_ = nullptr;
Bytes* TlsSecrets::modulus_ = nullptr;
Bytes* TlsSecrets::exponent_ = nullptr;

TEST_F(TlsSecrets, AHandshakesSecretsEqualThePeers) {
    struct Row {
        const char* name;
        std::uint8_t offered;
        std::uint8_t negotiated;
        const std::uint8_t* suite;
        std::uint16_t mac, key, iv;
    };
    // The part lengths count twice, once for each side: 2 * (20 + 16 + 0) = 72 and 2 * (20 + 16 +
    // 16) = 104. The last row separates the two versions: the pre-master secret carries the
    // offered one, while the derivations follow the negotiated one.
    const Row rows[] = {
        {"TLS 1.0, 0x0005: 72 bytes, two empty IVs", 2, 2, kSuite05, 20, 16, 0},
        {"TLS 1.0, 0x002F: 104 bytes", 2, 2, kSuite2F, 20, 16, 16},
        {"SSL 3.0, 0x0005", 1, 1, kSuite05, 20, 16, 0},
        {"TLS 1.0 offered, SSL 3.0 negotiated", 2, 1, kSuite05, 20, 16, 0},
    };
    std::uint8_t tag = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ++tag;
        wimi_tls_tables_clear();
        Answers().clear();
        const bool tls = row.negotiated == 2;
        // Each row gets its own bytes, so a value left over from the row before cannot match. The
        // two sides differ as well (for tag 1 the client's random starts with 108, the server's
        // with 38), so randoms taken in the wrong order show up as a wrong secret.
        const Bytes client = Pattern(32, tag), server = Pattern(32, tag + 50);
        const std::uint8_t id = Ready(row.offered, row.negotiated, row.suite, client, server);
        std::uint32_t session = 0;
        ASSERT_EQ(wimi_tls_context_session_get(id, &session), 0);

        // Client key exchange: TLS 1.0 puts the encrypted block's length in
        // front, big-endian; SSL 3.0 sends the block alone.
        ASSERT_EQ(wim_tls_clientkeyexch_get(0x31, id, nullptr), 0);
        ASSERT_EQ(Answers().size(), 1u);
        // A copy, because the keys answer is later added to the same vector and may move its
        // elements, while `data` below refers into this one.
        const Answer exchange = Answers()[0];
        EXPECT_EQ(exchange.entry, 30);
        EXPECT_EQ(exchange.handle, 0x31);
        EXPECT_EQ(exchange.context, id);
        EXPECT_EQ(exchange.status, 0);
        EXPECT_FALSE(exchange.pointer);
        const Bytes& data = exchange.parts[0];
        const std::size_t prefix = tls ? 2 : 0;
        ASSERT_EQ(data.size(), prefix + 128);
        // 128 as two bytes is 0x00 0x80.
        if (tls) EXPECT_EQ(data[0] << 8 | data[1], 128);
        const Bytes preMaster = Decrypt(Bytes(data.begin() + static_cast<long>(prefix), data.end()));
        ASSERT_EQ(preMaster.size(), 48u);
        // On the wire SSL 3.0 is version 3.0 and TLS 1.0 is 3.1, so an offer of 2 gives the bytes
        // 3, 1 and an offer of 1 gives 3, 0. In the last row they stay 3, 1 although SSL 3.0 was
        // negotiated; a server can tell from this that the version was lowered on the way.
        EXPECT_EQ(preMaster[0], 3);
        EXPECT_EQ(preMaster[1], row.offered == 2 ? 1 : 0) << "the offered version";

        // The master secret stays in the session.
        const Bytes master = tls ? Prf(preMaster, Cat({Text("master secret"), client, server}), 48)
                                 : Ssl3(preMaster, client, server, 48);
        std::uint8_t masterLength = 0;
        const std::uint8_t* stored = nullptr;
        ASSERT_EQ(wimi_tls_master_secret_get(session, &masterLength, &stored), 0);
        ASSERT_EQ(masterLength, 48);
        EXPECT_EQ(Hex(Bytes(stored, stored + 48)), Hex(master));

        // The key block, cut in its six parts.
        ASSERT_EQ(wim_tls_keys_get(0x32, id, row.mac, row.key, row.iv), 0);
        ASSERT_EQ(Answers().size(), 2u);
        const Answer keys = Answers()[1];
        EXPECT_EQ(keys.entry, 32);
        EXPECT_EQ(keys.handle, 0x32);
        EXPECT_EQ(keys.context, id);
        EXPECT_EQ(keys.status, 0);
        EXPECT_EQ(keys.lengths, (std::vector<std::uint16_t>{row.mac, row.key, row.iv}));
        const std::size_t total = 2u * (row.mac + row.key + row.iv);
        // The randoms change places here: the master secret takes client then server, the key
        // block server then client.
        const Bytes block = tls ? Prf(master, Cat({Text("key expansion"), server, client}), total)
                                : Ssl3(master, server, client, total);
        ASSERT_EQ(block.size(), total);
        Bytes cut;
        // The recorder stores the parts as client and server MAC secret, client and server key,
        // client and server IV. Joined in that order they must give the peer's block again, so a
        // swapped pair or a wrong cut fails.
        for (const Bytes& part : keys.parts) cut.insert(cut.end(), part.begin(), part.end());
        EXPECT_EQ(Hex(cut), Hex(block));
        // An IV length of 0 gives two empty parts, but the callback still has to get a block for
        // each, since the recorder's Take fails on a null pointer.
        EXPECT_EQ(keys.parts[4].size(), row.iv);
        EXPECT_EQ(keys.parts[5].size(), row.iv);

        // Finished of both sides over the same handshake bytes.
        const Bytes handshake = Pattern(517, tag + 100);
        // 1 stands for the client and 0 for the server. Each side needs fresh hash contexts,
        // because the call uses them up.
        for (std::uint8_t sender : {1, 0}) {
            SCOPED_TRACE(sender ? "client" : "server");
            Answers().clear();
            ASSERT_EQ(wim_tls_finished_get(0x33, id, sender, HashOf(CRYPTOLIB_MD5, handshake),
                                           HashOf(CRYPTOLIB_SHA1, handshake)),
                      0);
            ASSERT_EQ(Answers().size(), 1u);
            const Answer& finished = Answers()[0];
            EXPECT_EQ(finished.entry, 33);
            EXPECT_EQ(finished.handle, 0x33);
            EXPECT_EQ(finished.status, 0);
            const Bytes expected =
                tls ? FromHex(Oracle({"tlsfin", Hex(master), sender ? "client finished" : "server finished",
                                      Hex(handshake)}))
                    : FromHex(Oracle({"ssl3fin", Hex(handshake), Hex(Text(sender ? "CLNT" : "SRVR")), Hex(master)}));
            // TLS 1.0 gives 12 bytes; SSL 3.0 gives an MD5 value followed by a SHA-1 value, 16 +
            // 20 = 36.
            ASSERT_EQ(expected.size(), tls ? 12u : 36u);
            EXPECT_EQ(Hex(finished.parts[0]), Hex(expected));
        }
        wim_tls_context_release(id, 0);
    }
}

TEST_F(TlsSecrets, AResumedSessionDerivesItsKeysFromTheStoredMasterSecret) {
    const std::uint8_t first = Ready(2, 2, kSuite2F, Pattern(32, 1), Pattern(32, 2));
    std::uint32_t session = 0;
    ASSERT_EQ(wimi_tls_context_session_get(first, &session), 0);
    ASSERT_EQ(wim_tls_clientkeyexch_get(1, first, nullptr), 0);
    ASSERT_EQ(Answers().size(), 1u);
    // Copied before Answers() is cleared further down. The first two bytes are the TLS 1.0 length
    // prefix and are left out of the decryption.
    const Bytes data = Answers()[0].parts[0];
    const Bytes preMaster = Decrypt(Bytes(data.begin() + 2, data.end()));
    const Bytes master = Prf(preMaster, Cat({Text("master secret"), Pattern(32, 1), Pattern(32, 2)}), 48);
    // Flag 0 keeps the session with its master secret; the flag 1 would delete it and leave
    // nothing to resume.
    wim_tls_context_release(first, 0);

    // The abbreviated handshake: new randoms, no key exchange.
    Answers().clear();
    const Bytes client = Pattern(32, 3), server = Pattern(32, 4);
    const std::uint8_t second = Context(2, session);
    // With newSession 0 the call has to return the handle of the resumed session. Suite and
    // protocol repeat the first handshake's, as others would be refused with 7.
    EXPECT_EQ(Set(second, 2, kSuite2F, 0, client, server), session);
    ASSERT_EQ(wim_tls_keys_get(2, second, 20, 16, 16), 0);
    ASSERT_EQ(Answers().size(), 1u);
    Bytes cut;
    for (const Bytes& part : Answers()[0].parts) cut.insert(cut.end(), part.begin(), part.end());
    // The old master secret with the new randoms: the keys differ from the first handshake's
    // although no secret was exchanged. The length is 2 * (20 + 16 + 16) = 104.
    EXPECT_EQ(Hex(cut), Hex(Prf(master, Cat({Text("key expansion"), server, client}), 104)));
    wim_tls_context_release(second, 0);
}

TEST_F(TlsSecrets, ThePrfOverOddAndEvenSecrets) {
    const Bytes label = Text("key expansion");
    const Bytes seed1 = Pattern(32, 7), seed2 = Pattern(32, 8);
    // The PRF splits the secret in two halves, rounded up. 48 bytes give two separate halves of
    // 24, 47 bytes two halves of 24 that share the middle byte, and a single byte serves as both
    // halves.
    for (std::size_t length : {47u, 48u, 1u}) {
        SCOPED_TRACE(length);
        const Bytes secret = Pattern(length, 3);
        // 12 bytes come out of the first round of either hash. 104 bytes take 7 rounds of MD5 (16
        // bytes each) and 6 of SHA-1 (20 bytes each), with the last round cut short in both.
        for (std::uint16_t out : {12, 104}) {
            Bytes mine(out);
            ASSERT_EQ(wim_tls_prf(secret.data(), static_cast<std::uint8_t>(length), label.data(), 13, seed1.data(), 32,
                                  seed2.data(), 32, out, mine.data()),
                      0);
            EXPECT_EQ(Hex(mine), Hex(Prf(secret, Cat({label, seed1, seed2}), out))) << out;
        }
    }
    // 47 bytes: S1 is bytes 0 to 23, S2 bytes 23 to 46.
    const Bytes secret = Pattern(47, 3);
    const Bytes seed = Cat({label, seed1, seed2});
    Bytes md5(40), sha(40), prf(40);
    // The PRF's two halves done by hand. The seed is label and randoms joined, 13 + 32 + 32 = 77
    // bytes, and the second half starts at byte 23 so that it overlaps the first by one. XORed
    // byte by byte, the two outputs must equal wim_tls_prf.
    ASSERT_EQ(wim_tls_p_hash(WIM_TLS_HASH_MD5, secret.data(), 24, seed.data(), 77, 40, md5.data()), 0);
    ASSERT_EQ(wim_tls_p_hash(WIM_TLS_HASH_SHA1, secret.data() + 23, 24, seed.data(), 77, 40, sha.data()), 0);
    ASSERT_EQ(wim_tls_prf(secret.data(), 47, label.data(), 13, seed1.data(), 32, seed2.data(), 32, 40, prf.data()), 0);
    for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(prf[i], md5[i] ^ sha[i]) << i;
}

TEST_F(TlsSecrets, TheDerivationsRefuseWhatTheyCannotDo) {
    const Bytes secret = Pattern(48, 1);
    const Bytes seed = Pattern(255, 2);
    Bytes out(200, 0xAA);
    struct Row {
        const char* name;
        std::uint8_t status;
        std::uint8_t got;
    };
    const std::uint8_t* s = secret.data();
    const std::uint8_t* d = seed.data();
    std::uint8_t* o = out.data();
    // The calls run while this array is built and all write to the same buffer, so only their
    // statuses mean anything in the loop below. The two P_hash rows with an empty secret differ in
    // output length alone: 0 bytes succeed, 1 byte is refused. For the PRF, label and seeds
    // together may reach 255 bytes: 13 + 121 + 121 passes, 14 + 121 + 121 does not.
    const Row rows[] = {
        {"P_hash of another hash", 11, wim_tls_p_hash(0x30, s, 48, d, 10, 16, o)},
        {"P_hash without a seed", 11, wim_tls_p_hash(16, s, 48, nullptr, 10, 16, o)},
        {"P_hash without output", 11, wim_tls_p_hash(32, s, 48, d, 10, 16, nullptr)},
        {"P_hash of nothing succeeds", 0, wim_tls_p_hash(16, s, 0, d, 10, 0, o)},
        {"P_hash with an empty secret", 11, wim_tls_p_hash(16, s, 0, d, 10, 1, o)},
        {"PRF without a label", 11, wim_tls_prf(s, 48, nullptr, 0, d, 10, d, 10, 12, o)},
        {"PRF seeds of 255 bytes", 0, wim_tls_prf(s, 48, d, 13, d, 121, d, 121, 12, o)},
        {"PRF seeds of 256 bytes", 11, wim_tls_prf(s, 48, d, 14, d, 121, d, 121, 12, o)},
        {"PRF with an empty secret", 11, wim_tls_prf(s, 0, d, 13, d, 32, d, 32, 12, o)},
        {"SSL 3.0 without a random", 11, wim_ssl3_derive(s, 48, d, 32, nullptr, 32, 48, o)},
        {"SSL 3.0, 160 bytes", 0, wim_ssl3_derive(s, 48, d, 32, d + 32, 32, 160, o)},
        {"SSL 3.0, 161 bytes", 16, wim_ssl3_derive(s, 48, d, 32, d + 32, 32, 161, o)},
        {"SSL 3.0 of nothing", 0, wim_ssl3_derive(s, 48, d, 32, d + 32, 32, 0, o)},
    };
    for (const Row& row : rows) EXPECT_EQ(row.got, row.status) << row.name;

    // The 255-byte seed at the limit is the peer's PRF.
    Bytes limit(12);
    // The three pieces lie end to end (13 + 121 = 134, 134 + 121 = 255), so joined they are simply
    // the first 255 bytes of `seed`, which the peer gets as one piece.
    ASSERT_EQ(wim_tls_prf(s, 48, d, 13, d + 13, 121, d + 134, 121, 12, limit.data()), 0);
    EXPECT_EQ(Hex(limit), Hex(Prf(secret, Bytes(seed.begin(), seed.begin() + 255), 12)));
}

TEST_F(TlsSecrets, TheSsl3ExpansionEqualsHashlibUpToTenRounds) {
    const Bytes secret = Pattern(48, 4), r1 = Pattern(32, 5), r2 = Pattern(32, 6);
    // A round yields 16 bytes: 48 takes three whole rounds, 72 ends in the middle of the fifth,
    // 160 uses all ten, and 1 keeps a single byte of the first.
    for (std::uint16_t length : {48, 72, 160, 1}) {
        SCOPED_TRACE(length);
        Bytes mine(length);
        ASSERT_EQ(wim_ssl3_derive(secret.data(), 48, r1.data(), 32, r2.data(), 32, length, mine.data()), 0);
        EXPECT_EQ(Hex(mine), Hex(Ssl3(secret, r1, r2, length)));
    }
}

TEST_F(TlsSecrets, HashPartsStatusesAndSuites) {
    const Bytes a = Text("first"), b = Text("second"), c = Text("third");
    std::uint16_t length = 0;
    // A null part of length 0 is skipped, so the result is the hash of "firstthird". The returned
    // block belongs to the caller, who frees it.
    std::uint8_t* md5 = wim_hash_parts(WIM_TLS_HASH_MD5, a.data(), 5, nullptr, 0, c.data(), 5, &length);
    ASSERT_TRUE(md5);
    EXPECT_EQ(length, 16);
    // Large enough for SHA-1, the longer of the two results.
    std::uint8_t whole[20];
    std::uint16_t wholeLength = 0;
    const Bytes ac = Cat({a, c});
    cryptolib_hash(CRYPTOLIB_MD5, ac.data(), 10, whole, &wholeLength);
    EXPECT_EQ(Hex(Bytes(md5, md5 + 16)), Hex(Bytes(whole, whole + 16)));
    wim_pemba_free(md5);
    std::uint8_t* sha = wim_hash_parts(WIM_TLS_HASH_SHA1, a.data(), 5, b.data(), 6, c.data(), 5, &length);
    ASSERT_TRUE(sha);
    EXPECT_EQ(length, 20);
    const Bytes abc = Cat({a, b, c});
    cryptolib_hash(CRYPTOLIB_SHA1, abc.data(), 16, whole, &wholeLength);
    EXPECT_EQ(Hex(Bytes(sha, sha + 20)), Hex(Bytes(whole, whole + 20)));
    wim_pemba_free(sha);
    EXPECT_EQ(wim_hash_parts(0x30, a.data(), 5, nullptr, 0, nullptr, 0), nullptr);

    // Only 1 counts as success. -7 and -4 become 11, and the other results tried become 16, among
    // them 0 and the positive 128.
    const std::pair<std::int16_t, std::uint8_t> statuses[] = {
        {1, 0}, {-7, 11}, {-4, 11}, {-5, 16}, {-3, 16}, {-9, 16}, {0, 16}, {128, 16}};
    for (const auto& [result, status] : statuses) EXPECT_EQ(wim_crypto_status_conv(result), status) << result;

    // A suite that is not in the table gives the same 7 as a null pointer.
    const std::uint8_t absent[2] = {0x00, 0x04};
    EXPECT_EQ(wim_tls_suite_kind_get(kSuite05), 1);
    EXPECT_EQ(wim_tls_suite_kind_get(kSuite2F), 1);
    EXPECT_EQ(wim_tls_suite_kind_get(absent), 7);
    EXPECT_EQ(wim_tls_suite_kind_get(nullptr), 7);
}

TEST_F(TlsSecrets, EarlyFailuresAnswerNothing) {
    const Bytes client = Pattern(32, 1), server = Pattern(32, 2);
    const std::uint8_t id = Ready(2, 2, kSuite05, client, server);

    // Parameters attached: 7, the block freed.
    auto* parameters = static_cast<std::uint8_t*>(wim_pemba_malloc(24));
    ASSERT_TRUE(parameters);
    EXPECT_EQ(wim_tls_clientkeyexch_get(1, id, parameters), 7);
    EXPECT_FALSE(os_block_known(parameters));

    // Keys and Finished before the client key exchange: no master secret.
    EXPECT_EQ(wim_tls_keys_get(1, id, 20, 16, 0), 11);
    EXPECT_EQ(wim_tls_finished_get(1, id, 1, HashOf(CRYPTOLIB_MD5, client), HashOf(CRYPTOLIB_SHA1, client)), 11);

    // Unknown context; hash contexts missing (the other one is freed all the
    // same: ASan's leak check).
    EXPECT_EQ(wim_tls_clientkeyexch_get(1, 0x99, nullptr), 7);
    EXPECT_EQ(wim_tls_keys_get(1, 0x99, 20, 16, 0), 7);
    EXPECT_EQ(wim_tls_finished_get(1, 0x99, 1, HashOf(CRYPTOLIB_MD5, client), HashOf(CRYPTOLIB_SHA1, client)), 7);
    EXPECT_EQ(wim_tls_finished_get(1, id, 1, nullptr, HashOf(CRYPTOLIB_SHA1, client)), 11);
    EXPECT_EQ(wim_tls_finished_get(1, id, 1, HashOf(CRYPTOLIB_MD5, client), nullptr), 11);

    // A context without the server's key: the crypto layer's 11.
    const std::uint8_t bare = Context(2);
    Set(bare, 2, kSuite05);
    EXPECT_EQ(wim_tls_clientkeyexch_get(1, bare, nullptr), 11);
    // A context whose session was never set has no suite in the table.
    const std::uint8_t unset = Context(2);
    EXPECT_EQ(wim_tls_clientkeyexch_get(1, unset, nullptr), 7);

    // Key block lengths: none, and a sum past 16 bits, which would cut the
    // parts out of a shorter block; the largest sum reaches the allocation.
    ASSERT_EQ(wim_tls_clientkeyexch_get(1, id, nullptr), 0);
    Answers().clear();
    EXPECT_EQ(wim_tls_keys_get(1, id, 0, 0, 0), 11);
    // 2 * (0x8000 + 1) is 0x10002, which 16 bits would keep as 2. In the next call 2 * 0x7FFF =
    // 0xFFFE still fits, so it passes the length check and ends with 12.
    EXPECT_EQ(wim_tls_keys_get(1, id, 0x8000, 1, 0), 11);
    EXPECT_EQ(wim_tls_keys_get(1, id, 0x7FFF, 0, 0), 12);
    EXPECT_TRUE(Answers().empty());

    // Without a callback table nothing is produced.
    wim_tls_ops_callbacks_set(nullptr);
    // The context is complete by now, so each 16 is due to the missing table. The hash contexts
    // given to the last call have to be freed here too.
    EXPECT_EQ(wim_tls_clientkeyexch_get(1, id, nullptr), 16);
    EXPECT_EQ(wim_tls_keys_get(1, id, 20, 16, 0), 16);
    EXPECT_EQ(wim_tls_finished_get(1, id, 1, HashOf(CRYPTOLIB_MD5, client), HashOf(CRYPTOLIB_SHA1, client)), 16);
    EXPECT_TRUE(Answers().empty());
    wim_tls_ops_callbacks_set(&Recorder());

    wim_tls_context_release(unset, 0);
    wim_tls_context_release(bare, 0);
    wim_tls_context_release(id, 0);
}

TEST_F(TlsSecrets, Ssl3KeyBlocksStopAtTenRounds) {
    const std::uint8_t id = Ready(1, 1, kSuite05, Pattern(32, 1), Pattern(32, 2));
    ASSERT_EQ(wim_tls_clientkeyexch_get(1, id, nullptr), 0);
    Answers().clear();
    // Since the lengths count twice, the sum is always even: 2 * (20 + 40 + 20) = 160 fills ten
    // rounds of 16 bytes exactly, and one more IV byte makes it 162.
    EXPECT_EQ(wim_tls_keys_get(2, id, 20, 40, 20), 0);  // 160 bytes
    ASSERT_EQ(Answers().size(), 1u);
    EXPECT_EQ(wim_tls_keys_get(2, id, 20, 40, 21), 16);  // 162 bytes
    // Still the one answer from before: the refused request does not reach the callback.
    EXPECT_EQ(Answers().size(), 1u);
    wim_tls_context_release(id, 0);
}

}  // namespace

}  // namespace wim_tls_secrets_test
