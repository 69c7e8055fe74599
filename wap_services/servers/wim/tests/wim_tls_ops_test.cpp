// The capability table, contexts and sessions: what the TLS engine's
// requests before the secrets see, on the WIM interface's tables.
#include "wim_tls_ops_fixture.h"

namespace wim_tls_ops_test {

namespace {

using namespace tls_test;

constexpr std::uint8_t kSuite05[2] = {0x00, 0x05};
constexpr std::uint8_t kSuite2F[2] = {0x00, 0x2F};

struct Entry {
    std::uint16_t suite;
    std::uint8_t protocol;
    std::uint32_t session;
    bool operator==(const Entry&) const = default;
};

// Lets gtest print an entry when a comparison fails. The protocol goes through int because a
// uint8_t would be streamed as a character, and std::dec ends the hex output before the session is
// written.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "{0x" << std::hex << e.suite << std::dec << ", " << int(e.protocol) << ", " << e.session << "}";
}

// A capability request's status and its list, freed.
std::uint8_t Offer(std::uint8_t mask, std::vector<Entry>& entries) {
    // Starts at a value no list here has as its length, so a call that leaves the count unwritten
    // fails the comparison below, also when the list is empty.
    std::uint8_t count = 0xEE;
    WimTlsCapEntry* list = nullptr;
    const std::uint8_t status = wim_tls_capability_get(mask, 0x5A, &count, &list);
    entries.clear();
    // The suite's two bytes are in network order: {0x00, 0x2F} becomes 0x002F.
    for (const WimTlsCapEntry* e = list; e; e = e->next)
        entries.push_back({static_cast<std::uint16_t>(e->suite[0] << 8 | e->suite[1]), e->protocol, e->session});
    EXPECT_EQ(count, entries.size());
    wim_tls_capability_list_free(&list);
    EXPECT_EQ(list, nullptr);
    return status;
}

class TlsCaps : public TlsFixture {};

TEST_F(TlsCaps, TheTableRowsTheRequestedMaskSelects) {
    struct Row {
        const char* name;
        std::uint8_t mask;
        std::uint8_t status;
        std::vector<Entry> entries;
    };
    // An entry's protocol is the row's protocol bits that the mask also has. The rows hold 0x03
    // and 0x82: mask 0xFD leaves 1 of the first and no protocol of the second, so 0x002F drops
    // out. Mask 0x80 meets bit 7 of 0x82, but that bit only marks the last row, so the answer is
    // 7.
    const Row rows[] = {
        {"both protocols", 3, 0, {{0x0005, 3, 0}, {0x002F, 2, 0}}},
        {"SSL 3.0 only: never 0x002F", 1, 0, {{0x0005, 1, 0}}},
        {"TLS 1.0 only", 2, 0, {{0x0005, 2, 0}, {0x002F, 2, 0}}},
        {"the last-row bit is no protocol", 0x80, 7, {}},
        {"nothing asked", 0, 7, {}},
        {"0xFD: the TLS 1.0 bit clear", 0xFD, 0, {{0x0005, 1, 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        wimi_tls_tables_clear();
        std::vector<Entry> entries;
        EXPECT_EQ(Offer(row.mask, entries), row.status);
        EXPECT_EQ(entries, row.entries);
        // An answer with something to offer leaves the reserved session for
        // the context request; a 7 gives it back.
        std::uint8_t id = 0;
        EXPECT_EQ(wim_tls_context_create(2, 0, 0, 0, &id), row.status == 0 ? 0 : 7);
    }
    std::uint8_t count = 0;
    WimTlsCapEntry* list = nullptr;
    EXPECT_EQ(wim_tls_capability_get(3, 0, nullptr, &list), 11);
    EXPECT_EQ(wim_tls_capability_get(3, 0, &count, nullptr), 11);
}

TEST_F(TlsCaps, AResumableSessionIsOfferedFirstAndSessionsBeingSetUpAreNot) {
    // No client key exchange is needed here: a session that was set, and whose context was
    // released with flag 0, already counts as resumable.
    const std::uint8_t first = Context(2);
    const std::uint32_t session = Set(first, 2, kSuite2F);
    wim_tls_context_release(first, 0);

    std::vector<Entry> entries;
    ASSERT_EQ(Offer(3, entries), 0);
    // The resumable session comes first under its own handle; the table rows follow with session
    // 0, which stands for a new session.
    const std::vector<Entry> expected = {{0x002F, 2, session}, {0x0005, 3, 0}, {0x002F, 2, 0}};
    EXPECT_EQ(entries, expected);
    // The session that answer reserved, and one taken by a context, have no
    // suite and no master secret yet: a second request offers neither.
    ASSERT_EQ(Offer(3, entries), 0);
    EXPECT_EQ(entries, expected);
    std::uint8_t id = 0;
    ASSERT_EQ(wim_tls_context_create(2, 0, 0, 0, &id), 0);
    // The mask selects table rows only. A request for SSL 3.0 alone still lists the kept TLS 1.0
    // session, while 0x0005 comes back with protocol 1 and 0x002F is gone.
    ASSERT_EQ(Offer(1, entries), 0);
    EXPECT_EQ(entries, (std::vector<Entry>{{0x002F, 2, session}, {0x0005, 1, 0}}));

    // A session marked not resumable is not offered.
    EXPECT_EQ(wim_tls_session_nonresumable_set(session), 0);
    ASSERT_EQ(Offer(3, entries), 0);
    EXPECT_EQ(entries, (std::vector<Entry>{{0x0005, 3, 0}, {0x002F, 2, 0}}));
    EXPECT_EQ(wim_tls_session_nonresumable_set(0x77), 7);
    // With nothing to offer but a resumable session the answer is 0.
    wimi_tls_tables_clear();
    const std::uint8_t second = Context(2);
    // The protocol set may be lower than the one offered: the context offers 2, the session is set
    // with 1, and its entry carries 1.
    const std::uint32_t kept = Set(second, 1, kSuite05);
    wim_tls_context_release(second, 0);
    // Mask 0 selects no table row and would give 7 on empty tables; the kept session alone turns
    // the answer into 0.
    ASSERT_EQ(Offer(0, entries), 0);
    EXPECT_EQ(entries, (std::vector<Entry>{{0x0005, 1, kept}}));
}

TEST_F(TlsCaps, ContextIdsCountFromTwoAndWrapFrom255ToOne) {
    std::vector<std::uint8_t> ids;
    // Each round needs its own capability request, because creating a context uses up the session
    // that request reserved. The id comes from a running counter and not from the lowest free one:
    // all earlier contexts are released, yet ids[i] is i + 2 up to ids[253] = 255. After that 0 is
    // skipped, so ids[254] is 1 and ids[255] is 2.
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(Capability(), 0) << i;
        std::uint8_t id = 0;
        ASSERT_EQ(wim_tls_context_create(2, 0, 0, 0, &id), 0) << i;
        ids.push_back(id);
        wim_tls_context_release(id, 0);
    }
    EXPECT_EQ(ids.front(), 2);
    EXPECT_EQ(ids[253], 255);
    EXPECT_EQ(ids[254], 1);
    EXPECT_EQ(ids[255], 2);
    for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_NE(ids[i], 0);
}

TEST_F(TlsCaps, ContextCreationTakesTheReservedSessionOrResumesANamedOne) {
    std::uint8_t id = 0;
    // No session group at all, then a group without a reserved session.
    EXPECT_EQ(wim_tls_context_create(2, 0, 0, 0, &id), 7);
    const std::uint8_t first = Context(2);
    const std::uint32_t session = Set(first, 2, kSuite05);
    wim_tls_context_release(first, 0);
    EXPECT_EQ(wimi_tls_session_state(session), WIMI_TLS_IDLE);
    // Naming an idle session is not enough: without a reserved one the request is refused with 16,
    // where empty tables gave 7.
    EXPECT_EQ(wim_tls_context_create(2, 0, session, 0, &id), 16);
    // The tables are as they were for the 16 above, so the 11 shows that the missing output
    // pointer is checked before the reserved session.
    EXPECT_EQ(wim_tls_context_create(2, 0, 0, 0, nullptr), 11);

    // With a reserved session the named one is resumed and the reserved one
    // given back.
    ASSERT_EQ(Capability(), 0);
    ASSERT_EQ(wim_tls_context_create(2, 0x44, session, 0x01020304, &id), 0);
    std::uint8_t negotiated = 0, offered = 0;
    ASSERT_EQ(wimi_tls_context_version_get(id, &negotiated, &offered), 0);
    // Both versions can be read before any session_set on this context.
    EXPECT_EQ(negotiated, 2);
    EXPECT_EQ(offered, 2);
    std::uint32_t inUse = 0;
    ASSERT_EQ(wimi_tls_context_session_get(id, &inUse), 0);
    EXPECT_EQ(inUse, session);
    std::uint8_t again = 0;
    // Resuming used up the reservation, so a further context needs a new capability request first.
    EXPECT_EQ(wim_tls_context_create(2, 0, 0, 0, &again), 16);
    wim_tls_context_release(id, 0);
}

TEST_F(TlsCaps, AResumedSessionMustKeepItsSuiteAndProtocol) {
    const std::uint8_t first = Context(2);
    const std::uint32_t session = Set(first, 2, kSuite05);
    wim_tls_context_release(first, 0);
    struct Row {
        const char* name;
        std::uint8_t protocol;
        const std::uint8_t* suite;
        std::uint8_t status;
    };
    // The order matters: the refused rows come first, and the last row then shows that a refusal
    // followed by a release with flag 0 leaves the session resumable.
    const Row rows[] = {
        {"another suite", 2, kSuite2F, 7},
        {"another protocol", 1, kSuite05, 7},
        {"the same", 2, kSuite05, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::uint8_t id = Context(2, session);
        // Counted after the context exists, so that the difference below comes from the two
        // randoms alone.
        const std::size_t blocks = LiveBlocks();
        std::uint32_t handle = 0;
        EXPECT_EQ(wim_tls_session_set(id, row.protocol, row.suite, 0, 86400, 32, Block(Pattern(32, 3)), 32,
                                      Block(Pattern(32, 4)), &handle),
                  row.status);
        if (row.status == 0) {
            EXPECT_EQ(handle, session);
            EXPECT_EQ(LiveBlocks(), blocks + 2) << "the context keeps both randoms";
        } else {
            EXPECT_EQ(LiveBlocks(), blocks) << "randoms not taken are freed";
        }
        wim_tls_context_release(id, 0);
    }
}

TEST_F(TlsCaps, SessionSetRefusesMissingRandomsAndUnknownContexts) {
    const std::uint8_t id = Context(2);
    std::uint32_t handle = 0;
    // Unknown context: 7, both randoms freed (the fixture counts the blocks).
    EXPECT_EQ(wim_tls_session_set(0x99, 2, kSuite05, 1, 60, 32, Block(Pattern(32, 1)), 32, Block(Pattern(32, 2)),
                                  &handle),
              7);
    // A length of 0 is refused even though a block is given. The call owns both blocks from the
    // start, so it has to free them on a refusal too.
    EXPECT_EQ(wim_tls_session_set(id, 2, kSuite05, 1, 60, 0, Block(Pattern(32, 1)), 32, Block(Pattern(32, 2)),
                                  &handle),
              11);
    // One random is missing, and the other must still be freed, or the fixture's block count at
    // the end is off by one.
    EXPECT_EQ(wim_tls_session_set(id, 2, kSuite05, 1, 60, 32, nullptr, 32, Block(Pattern(32, 2)), &handle), 11);
    EXPECT_EQ(wim_tls_session_set(id, 2, kSuite05, 1, 60, 32, Block(Pattern(32, 1)), 32, Block(Pattern(32, 2)),
                                  nullptr),
              11);
    wim_tls_context_release(id, 0);
}

TEST_F(TlsCaps, ReleaseKeepsAnEstablishedSessionUnlessAskedAndDropsOneNeverSet) {
    struct Row {
        const char* name;
        bool set;
        std::uint8_t flag;
        std::uint8_t stateAfter;
    };
    // 0xFF is the state read for a session that is no longer in the table.
    const Row rows[] = {
        {"established, flag set: deleted", true, 1, 0xFF},
        {"established, no flag: kept for resumption", true, 0, WIMI_TLS_IDLE},
        {"never set: deleted", false, 0, 0xFF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        wimi_tls_tables_clear();
        const std::uint8_t id = Context(2);
        std::uint32_t session = 0;
        // Read before the release, since the context is the way to the handle. The session already
        // belongs to the context here, also in the row that never sets it.
        ASSERT_EQ(wimi_tls_context_session_get(id, &session), 0);
        if (row.set) Set(id, 2, kSuite05);
        wim_tls_context_release(id, row.flag);
        EXPECT_EQ(wimi_tls_session_state(session), row.stateAfter);
        std::uint8_t negotiated = 0, offered = 0;
        EXPECT_EQ(wimi_tls_context_version_get(id, &negotiated, &offered), 7) << "the context is gone";
        std::vector<Entry> entries;
        ASSERT_EQ(Offer(3, entries), 0);
        // Mask 3 gives the two table rows; a session kept for resumption adds a third entry.
        EXPECT_EQ(entries.size(), row.stateAfter == WIMI_TLS_IDLE ? 3u : 2u);
    }
    wim_tls_context_release(0x42, 1);  // unknown: nothing
}

TEST_F(TlsCaps, TheKeyObjectIsTakenOrFreed) {
    // Pattern bytes will do as a modulus, because nothing is encrypted in this test.
    const Bytes modulus = Pattern(128, 9);
    const std::uint8_t exponent[3] = {1, 0, 1};
    const std::uint8_t id = Context(2);
    CryptolibRsaKey* key = nullptr;
    ASSERT_EQ(cryptolib_rsa_key_from_modulus(&key, modulus.data(), 128, exponent, 3), CRYPTOLIB_OK);
    EXPECT_EQ(wim_tls_keyexch_key_set(id, key), 0);
    CryptolibRsaKey* held = nullptr;
    ASSERT_EQ(wimi_tls_context_key_get(id, &held), 0);
    // The same pointer comes back: the context holds the object itself and not a copy. The test
    // therefore does not free it and leaves that to the context's release.
    EXPECT_EQ(held, key);
    EXPECT_EQ(wim_tls_keyexch_key_set(id, nullptr), 11);
    // An unknown context frees the key (ASan's leak check sees it otherwise).
    CryptolibRsaKey* other = nullptr;
    ASSERT_EQ(cryptolib_rsa_key_from_modulus(&other, modulus.data(), 128, exponent, 3), CRYPTOLIB_OK);
    EXPECT_EQ(wim_tls_keyexch_key_set(0x99, other), 7);
    wim_tls_context_release(id, 0);
}

TEST_F(TlsCaps, RandomBytesFillTheBuffer) {
    Bytes buffer(16, 0);
    EXPECT_EQ(wim_tls_random_get(0x33, 16, buffer.data()), 0);
    // Sixteen random bytes are all zero once in 2^128 calls, so a failure here means the buffer
    // was not filled. The comparison of two draws below rests on the same odds.
    EXPECT_NE(buffer, Bytes(16, 0));
    Bytes one(1, 0);
    Bytes later(16, 0);
    EXPECT_EQ(wim_tls_random_get(0, 16, later.data()), 0);
    EXPECT_NE(later, buffer);
    // A length of 0 is an error here, not an empty success.
    EXPECT_EQ(wim_tls_random_get(0, 0, one.data()), 11);
    EXPECT_EQ(wim_tls_random_get(0, 1, nullptr), 11);
}

TEST_F(TlsCaps, TheOperationsTableIsInSlotOrder) {
    // Members are compared by name, so an initializer with two functions of the same type in each
    // other's place would compile but fail here.
    EXPECT_EQ(wim_tls_ops.random_get, &wim_tls_random_get);
    EXPECT_EQ(wim_tls_ops.capability_get, &wim_tls_capability_get);
    EXPECT_EQ(wim_tls_ops.context_create, &wim_tls_context_create);
    EXPECT_EQ(wim_tls_ops.session_set, &wim_tls_session_set);
    EXPECT_EQ(wim_tls_ops.keyexch_key_set, &wim_tls_keyexch_key_set);
    EXPECT_EQ(wim_tls_ops.clientkeyexch_get, &wim_tls_clientkeyexch_get);
    EXPECT_EQ(wim_tls_ops.keys_get, &wim_tls_keys_get);
    EXPECT_EQ(wim_tls_ops.finished_get, &wim_tls_finished_get);
    EXPECT_EQ(wim_tls_ops.context_release, &wim_tls_context_release);
    EXPECT_EQ(wim_tls_ops.session_nonresumable_set, &wim_tls_session_nonresumable_set);
    // The rows as the table holds them: 6 bytes each, the last with bit 7.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(wim_tls_capability_table);
    // Read as raw bytes, so padding or a changed member order in the row type would show. A row
    // starts with its protocol bits, 0x03 and 0x82 (TLS 1.0 with the last-row bit), and ends with
    // the suite, high byte first.
    EXPECT_EQ(Bytes(bytes, bytes + 12), FromHex("03 01 10 20 00 05  82 01 80 20 00 2f"));
}

}  // namespace

}  // namespace wim_tls_ops_test
