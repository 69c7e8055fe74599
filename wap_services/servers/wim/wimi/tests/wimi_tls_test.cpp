// The WIM's TLS session and handshake-context tables on the phone clock,
// which the tests hold and move (the time server's clock frozen at a set
// time, as the WIM service layer reads it).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cryptolib.h"
#include "time_srv.h"
#include "wim_pemba.h"
#include "wimi_tls.h"

namespace {

// The two suites differ in their second byte alone, so a resumed session can be offered a suite
// that is not its own.
constexpr std::uint8_t kSuite05[2] = {0x00, 0x05};
constexpr std::uint8_t kSuite2F[2] = {0x00, 0x2F};

// Each test starts with empty tables and a clock it moves itself. Expiry therefore depends on set
// seconds and not on how long the test runs.
class TlsTables : public ::testing::Test {
protected:
    void SetUp() override {
        // Clearing comes first because the tables outlive a test: sessions left from another one
        // would count against a peer's limit, and the numbering test expects its first handle to
        // be 2.
        wimi_tls_tables_clear();
        time_srv_rtc_present_set(true);
        time_srv_time_flags = TIME_FLAG_RTC_SET;
        time_srv_work_seconds = 0;
        // The start is well above 0, so a test can put the clock forward and back again without
        // going below zero in the unsigned seconds.
        Clock(100000);
    }
    void TearDown() override {
        wimi_tls_tables_clear();
        time_srv_rtc_present_set(false);
        time_srv_time_flags = 0;
        // The clock record is global to the test program, so it is emptied here along with the
        // flags; otherwise the next test would inherit this one's time.
        time_srv_clock_record = TimeClockRecord{};
        time_srv_work_seconds = 0;
    }
    // The phone clock at `seconds` since 2002; returns the WIM time.
    static std::uint32_t Clock(std::uint32_t seconds) {
        // Writing the record is enough to move the time, since the WIM's time is computed from it
        // on demand. Most callers here want that effect and ignore the returned value.
        time_srv_clock_record.date = seconds;
        return wim_pemba_time_now(nullptr);
    }
    static std::uint32_t PhoneNow() { return time_srv_clock_record.date; }
    static void Advance(std::uint32_t seconds) { Clock(PhoneNow() + seconds); }

    // A four-byte identity 127, 0, 0, tag: two tags give two peers. The bytes after the fourth
    // stay zero and lie outside the compared length.
    static WimiTlsIdentity Peer(std::uint8_t tag) {
        WimiTlsIdentity id{};
        id.length = 4;
        id.type = 1;
        id.data[0] = 127;
        id.data[3] = tag;
        return id;
    }
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. After a
    // failed reservation the handle normally stays 0, and the checks that follow in the test fail
    // too.
    static std::uint32_t Reserve(const WimiTlsIdentity* peer) {
        std::uint32_t handle = 0;
        EXPECT_EQ(wimi_tls_session_reserve(peer, &handle), WIMI_TLS_OK);
        return handle;
    }
    // A session of the peer set up by a full handshake and idle again.
    static std::uint32_t Established(const WimiTlsIdentity* peer, std::uint32_t lifetime = 86400) {
        const std::uint32_t handle = Reserve(peer);
        // The fourth argument is 1 wherever these tests set a newly reserved session and 0 where
        // they resume an idle one. It decides whether suite and version are stored or compared.
        EXPECT_EQ(wimi_tls_session_params_set(handle, 2, kSuite05, 1, lifetime), WIMI_TLS_OK);
        // Ending a resumable session keeps it as idle. That makes it a candidate for resuming, and
        // also for removal when its peer needs room.
        EXPECT_EQ(wimi_tls_session_end(handle), WIMI_TLS_OK);
        return handle;
    }
    // The block comes from the WIM's own allocator because the tables take it over and free it
    // themselves. A length of 0 still gives a one-byte block, so a test can pass a real pointer
    // with a zero length.
    static std::uint8_t* Secret(std::uint8_t length) {
        auto* b = static_cast<std::uint8_t*>(wim_pemba_malloc(length ? length : 1));
        std::memset(b, 0x4D, length ? length : 1);
        return b;
    }
};

TEST_F(TlsTables, ThePeersOldestIdleSessionMakesRoomForTheNinth) {
    const WimiTlsIdentity peer = Peer(1);
    std::vector<std::uint32_t> handles;
    for (int i = 0; i < 8; ++i) {
        handles.push_back(Established(&peer));
        // One second between sessions gives each its own creation time, 100000 to 100007, so the
        // oldest is certain to be handles[0].
        Advance(1);
    }
    // Another peer's sessions are not counted.
    const WimiTlsIdentity other = Peer(2);
    const std::uint32_t others = Established(&other);
    const std::uint32_t ninth = Reserve(&peer);
    // 0xFF is the state answered for a handle that has no session, so it serves throughout as the
    // check that a session was deleted.
    EXPECT_EQ(wimi_tls_session_state(handles[0]), 0xFF) << "the oldest went";
    for (int i = 1; i < 8; ++i) EXPECT_EQ(wimi_tls_session_state(handles[i]), WIMI_TLS_IDLE) << i;
    EXPECT_EQ(wimi_tls_session_state(ninth), WIMI_TLS_RESERVED);
    EXPECT_EQ(wimi_tls_session_state(others), WIMI_TLS_IDLE);
    // Among sessions of one creation time, the first in list order (the
    // newest) goes.
    wimi_tls_tables_clear();
    handles.clear();
    // The clock stands still in this round, so the eight creation times are equal and the place in
    // the list alone decides. New sessions go to the front, which makes handles[7] the one
    // removed.
    for (int i = 0; i < 8; ++i) handles.push_back(Established(&peer));
    Reserve(&peer);
    EXPECT_EQ(wimi_tls_session_state(handles[7]), 0xFF);
    EXPECT_EQ(wimi_tls_session_state(handles[0]), WIMI_TLS_IDLE);
}

// Room is made from idle sessions and no others: reserved, taken and set ones are in use and block
// the reservation. Sessions without an identity share a group of their own with a smaller limit, 5
// against 8.
TEST_F(TlsTables, WithNoneIdleNoSessionCanBeReserved) {
    for (const bool withIdentity : {true, false}) {
        SCOPED_TRACE(withIdentity ? "a peer: 8" : "no identity: 5");
        wimi_tls_tables_clear();
        const WimiTlsIdentity peer = Peer(3);
        const WimiTlsIdentity* who = withIdentity ? &peer : nullptr;
        const int capacity = withIdentity ? 8 : 5;
        std::vector<std::uint32_t> handles;
        for (int i = 0; i < capacity; ++i) {
            handles.push_back(Reserve(who));
            // At most 8 seconds pass, far below the 120 s a reserved session lives, so expiry
            // cannot make room and hide the refusal.
            Advance(1);
        }
        std::uint32_t handle = 0;
        EXPECT_EQ(wimi_tls_session_reserve(who, &handle), WIMI_TLS_NO_SESSION);
        // Taken and set sessions are not idle either.
        std::uint32_t taken = 0;
        EXPECT_EQ(wimi_tls_session_take(who, &taken), WIMI_TLS_OK);
        EXPECT_EQ(taken, handles.back()) << "the newest reserved is first";
        // After this the group holds one set, one taken and otherwise reserved sessions, so the
        // refusal below covers the three states together.
        EXPECT_EQ(wimi_tls_session_params_set(handles[0], 2, kSuite05, 1, 86400), WIMI_TLS_OK);
        EXPECT_EQ(wimi_tls_session_reserve(who, &handle), WIMI_TLS_NO_SESSION);
        // One idle session: the next reserve takes its place.
        EXPECT_EQ(wimi_tls_session_end(handles[1]), WIMI_TLS_OK);
        EXPECT_EQ(wimi_tls_session_reserve(who, &handle), WIMI_TLS_OK);
        EXPECT_EQ(wimi_tls_session_state(handles[1]), 0xFF);
    }
}

TEST_F(TlsTables, LifetimesOnTheWimClock) {
    const WimiTlsIdentity peer = Peer(4);
    const std::uint32_t day = Established(&peer, 86400);
    const std::uint32_t reserved = Reserve(&peer);
    const std::uint32_t start = PhoneNow();
    // The reservations that trigger the clean-up are made for another peer, so they neither fill
    // the first peer's group nor keep it in being after its last session has gone.
    const WimiTlsIdentity other = Peer(5);
    std::uint32_t h = 0;
    // A reserved session never set lives 120 s: there at +120, gone at +121
    // (expired sessions go at the next reservation).
    Clock(start + 120);
    ASSERT_EQ(wimi_tls_session_reserve(&other, &h), WIMI_TLS_OK);
    EXPECT_EQ(wimi_tls_session_state(reserved), WIMI_TLS_RESERVED);
    // The age must exceed the lifetime: 120 is not more than 120, 121 is. The day-long session
    // below has the same edge at 86400 and 86401.
    Clock(start + 121);
    ASSERT_EQ(wimi_tls_session_reserve(&other, &h), WIMI_TLS_OK);
    EXPECT_EQ(wimi_tls_session_state(reserved), 0xFF);
    // The session set with 86400 s lives a day from its creation.
    Clock(start + 86400);
    ASSERT_EQ(wimi_tls_session_reserve(&other, &h), WIMI_TLS_OK);
    EXPECT_EQ(wimi_tls_session_state(day), WIMI_TLS_IDLE);
    Clock(start + 86401);
    ASSERT_EQ(wimi_tls_session_reserve(&other, &h), WIMI_TLS_OK);
    EXPECT_EQ(wimi_tls_session_state(day), 0xFF);
    // The peer's group went with its last session: taking finds no peer.
    EXPECT_EQ(wimi_tls_session_take(&peer, &h), WIMI_TLS_NOT_FOUND);
}

TEST_F(TlsTables, ResumedSessionParametersAndTheMasterSecret) {
    const WimiTlsIdentity peer = Peer(6);
    const std::uint32_t handle = Reserve(&peer);
    ASSERT_EQ(wimi_tls_session_params_set(handle, 2, kSuite05, 1, 86400), WIMI_TLS_OK);
    std::uint8_t* secret = Secret(48);
    // From here the session owns the block, and the test must not free it. The getter hands out
    // the stored pointer, not a copy, so it is good only as long as the session keeps that block.
    ASSERT_EQ(wimi_tls_master_secret_set(handle, 48, secret), WIMI_TLS_OK);
    std::uint8_t length = 0;
    const std::uint8_t* stored = nullptr;
    ASSERT_EQ(wimi_tls_master_secret_get(handle, &length, &stored), WIMI_TLS_OK);
    EXPECT_EQ(stored, secret) << "the block itself";
    EXPECT_EQ(length, 48);
    std::uint8_t suite[2] = {};
    ASSERT_EQ(wimi_tls_cipher_suite_get(handle, suite), WIMI_TLS_OK);
    EXPECT_EQ(std::memcmp(suite, kSuite05, 2), 0);
    ASSERT_EQ(wimi_tls_session_end(handle), WIMI_TLS_OK);

    // Resumed: another suite or version is refused with 7; the same one is
    // taken.
    EXPECT_EQ(wimi_tls_session_params_set(handle, 2, kSuite2F, 0, 86400), WIMI_TLS_NOT_FOUND);
    EXPECT_EQ(wimi_tls_session_params_set(handle, 1, kSuite05, 0, 86400), WIMI_TLS_NOT_FOUND);
    EXPECT_EQ(wimi_tls_session_state(handle), WIMI_TLS_IDLE) << "a refused set changes nothing";
    // With a matching suite and version the idle session goes straight to set, without being
    // reserved or taken first.
    EXPECT_EQ(wimi_tls_session_params_set(handle, 2, kSuite05, 0, 86400), WIMI_TLS_OK);
    EXPECT_EQ(wimi_tls_session_state(handle), WIMI_TLS_SET);
    std::uint16_t count = 0;
    // The list is a block of its own that the caller frees. With nothing resumable the answer is a
    // null pointer and a count of 0, as checked further down.
    WimiTlsResumable* list = wimi_tls_resumable_list(&count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list->handle, handle);
    EXPECT_EQ(list->version, 2);
    EXPECT_EQ(std::memcmp(list->cipherSuite, kSuite05, 2), 0);
    wim_pemba_free(list);
    // A master secret on the resumed session: 9, and it may not be resumed
    // again; the block is freed (the leak check sees it).
    EXPECT_EQ(wimi_tls_master_secret_set(handle, 48, Secret(48)), WIMI_TLS_NOT_NEW);
    EXPECT_EQ(wimi_tls_resumable_list(&count), nullptr);
    EXPECT_EQ(count, 0);
    // A non-resumable session ends by going.
    EXPECT_EQ(wimi_tls_session_end(handle), WIMI_TLS_OK);
    EXPECT_EQ(wimi_tls_session_state(handle), 0xFF);

    // No block or length 0: 11 and non-resumable; an unknown handle 7.
    const std::uint32_t fresh = Reserve(&peer);
    ASSERT_EQ(wimi_tls_session_params_set(fresh, 2, kSuite2F, 1, 86400), WIMI_TLS_OK);
    // The pointer is valid here, so the zero length alone causes the refusal. The block is still
    // taken and freed, and the session drops out of the resumable list.
    EXPECT_EQ(wimi_tls_master_secret_set(fresh, 0, Secret(1)), WIMI_TLS_BAD_ARGUMENT);
    EXPECT_EQ(wimi_tls_resumable_list(&count), nullptr);
    // Handles count up from 2 and this test reserves two, so 250 belongs to no session. The block
    // passed with it is freed all the same.
    EXPECT_EQ(wimi_tls_master_secret_set(250, 48, Secret(48)), WIMI_TLS_NOT_FOUND);
    EXPECT_EQ(wimi_tls_master_secret_get(250, &length, &stored), WIMI_TLS_NOT_FOUND);
    EXPECT_EQ(wimi_tls_master_secret_get(fresh, nullptr, &stored), WIMI_TLS_BAD_ARGUMENT);
}

TEST_F(TlsTables, ReleasingTakingAndEnding) {
    const WimiTlsIdentity peer = Peer(7);
    std::uint32_t h = 0;
    // Two failures are kept apart: NOT_FOUND means the peer has no group at all, NO_SESSION that
    // the group exists but holds no reserved session to take.
    EXPECT_EQ(wimi_tls_session_take(&peer, &h), WIMI_TLS_NOT_FOUND);
    const std::uint32_t a = Reserve(&peer);
    // The missing output is refused before anything is taken: the next call still gets the same
    // session.
    EXPECT_EQ(wimi_tls_session_take(&peer, nullptr), WIMI_TLS_BAD_ARGUMENT);
    EXPECT_EQ(wimi_tls_session_take(&peer, &h), WIMI_TLS_OK);
    EXPECT_EQ(h, a);
    EXPECT_EQ(wimi_tls_session_take(&peer, &h), WIMI_TLS_NO_SESSION);
    EXPECT_EQ(wimi_tls_session_release(a), WIMI_TLS_OK);
    EXPECT_EQ(wimi_tls_session_state(a), 0xFF) << "a taken session is deleted";
    const std::uint32_t b = Established(&peer);
    // When a release does not apply, the session's state comes back in place of a result code. A
    // caller must therefore compare with WIMI_TLS_OK, and the session stays as it was.
    EXPECT_EQ(wimi_tls_session_release(b), WIMI_TLS_IDLE) << "an idle one stays";
    const std::uint32_t c = Reserve(&peer);
    ASSERT_EQ(wimi_tls_session_params_set(c, 2, kSuite05, 1, 86400), WIMI_TLS_OK);
    EXPECT_EQ(wimi_tls_session_release(c), WIMI_TLS_SET);
    // Without this mark the end below would leave the session idle, since it was set as resumable;
    // with it the session is deleted.
    EXPECT_EQ(wimi_tls_session_non_resumable_set(c), WIMI_TLS_OK);
    EXPECT_EQ(wimi_tls_session_non_resumable_set(251), WIMI_TLS_NOT_FOUND);
    EXPECT_EQ(wimi_tls_session_end(c), WIMI_TLS_OK);
    EXPECT_EQ(wimi_tls_session_state(c), 0xFF);
    // Identities are equal over their length only.
    WimiTlsIdentity same = peer;
    same.data[10] = 0x99;
    EXPECT_EQ(wimi_tls_session_take(&same, &h), WIMI_TLS_NO_SESSION) << "the group was found";
    WimiTlsIdentity longer = peer;
    // The fifth byte is zero in both identities, so the length by itself makes this another peer.
    longer.length = 5;
    EXPECT_EQ(wimi_tls_session_take(&longer, &h), WIMI_TLS_NOT_FOUND);
    EXPECT_EQ(wimi_tls_session_take(nullptr, &h), WIMI_TLS_NOT_FOUND);
}

TEST_F(TlsTables, HandlesAndContextIdsStartAt2AndComeToOneAfter255) {
    const WimiTlsIdentity peer = Peer(8);
    std::uint32_t first = 0;
    ASSERT_EQ(wimi_tls_session_reserve(&peer, &first), WIMI_TLS_OK);
    EXPECT_EQ(first, 2u);
    std::uint32_t h = first;
    // Each handle is released before the next reservation, so the peer's limit of 8 is never
    // reached while the numbers run from 2 to 255.
    while (h != 255) {
        ASSERT_EQ(wimi_tls_session_release(h), WIMI_TLS_OK);
        ASSERT_EQ(wimi_tls_session_reserve(&peer, &h), WIMI_TLS_OK);
    }
    ASSERT_EQ(wimi_tls_session_release(h), WIMI_TLS_OK);
    ASSERT_EQ(wimi_tls_session_reserve(&peer, &h), WIMI_TLS_OK);
    // The number after 255 is 1, not 0: a context is created with 0 when it has no session, so 0
    // must not become a handle.
    EXPECT_EQ(h, 1u);
    ASSERT_EQ(wimi_tls_session_reserve(&peer, &h), WIMI_TLS_OK);
    EXPECT_EQ(h, 2u);

    std::uint8_t id = 0;
    ASSERT_EQ(wimi_tls_context_new(0, &id), WIMI_TLS_OK);
    EXPECT_EQ(id, 2);
    for (int expected = 3; expected <= 255; ++expected) {
        ASSERT_EQ(wimi_tls_context_delete(id), WIMI_TLS_OK);
        ASSERT_EQ(wimi_tls_context_new(0, &id), WIMI_TLS_OK);
        ASSERT_EQ(id, expected);
    }
    // The context numbered 255 is left in place here, as is the next one, so the last two ids are
    // given out while other contexts exist.
    ASSERT_EQ(wimi_tls_context_new(0, &id), WIMI_TLS_OK);
    EXPECT_EQ(id, 1);
    ASSERT_EQ(wimi_tls_context_new(0, &id), WIMI_TLS_OK);
    EXPECT_EQ(id, 2);
}

TEST_F(TlsTables, UnknownContexts) {
    std::uint32_t session = 0;
    std::uint8_t version = 0, a = 0, length = 0;
    const std::uint8_t* block = nullptr;
    CryptolibRsaKey* key = nullptr;
    // No context at all, then another id than the one there is.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(wimi_tls_context_session_get(9, &session), WIMI_TLS_NOT_FOUND);
        EXPECT_EQ(wimi_tls_context_params_set(9, 2, 1, 3, 4), WIMI_TLS_NOT_FOUND);
        EXPECT_EQ(wimi_tls_context_version_get(9, &version, &a), WIMI_TLS_NOT_FOUND);
        EXPECT_EQ(wimi_tls_context_randoms_get(9, &length, &block, &length, &block), WIMI_TLS_NOT_FOUND);
        EXPECT_EQ(wimi_tls_context_key_get(9, &key), WIMI_TLS_NOT_FOUND);
        std::uint8_t* client = Secret(32);
        std::uint8_t* server = Secret(32);
        // Both blocks are taken even when the context is unknown. The pointers are passed by
        // address so that they can be cleared, which keeps the caller from freeing the blocks
        // again.
        EXPECT_EQ(wimi_tls_context_randoms_set(9, 2, 32, &client, 32, &server), WIMI_TLS_NOT_FOUND);
        EXPECT_EQ(client, nullptr) << "freed";
        EXPECT_EQ(server, nullptr);
        // Deleting an unknown context succeeds, unlike the other calls with an unknown id, so a
        // clean-up may delete without checking first.
        EXPECT_EQ(wimi_tls_context_delete(9), WIMI_TLS_OK);
        std::uint8_t id = 0;
        // Created at the end of the first round, this context gets id 2; the second round then
        // searches a list that has an entry but not id 9.
        if (round == 0) ASSERT_EQ(wimi_tls_context_new(0, &id), WIMI_TLS_OK);
    }
    EXPECT_EQ(wimi_tls_context_new(0, nullptr), WIMI_TLS_BAD_ARGUMENT);
}

TEST_F(TlsTables, AContextsLifeAndWhatItHolds) {
    const WimiTlsIdentity peer = Peer(9);
    const std::uint32_t reserved = Reserve(&peer);
    const std::uint32_t inUse = Established(&peer);
    std::uint8_t id = 0;
    ASSERT_EQ(wimi_tls_context_new(reserved, &id), WIMI_TLS_OK);
    // The context now refers to two sessions: the one reserved at its creation and the one in use,
    // named here. The session getter answers with the latter, and deletion handles the two
    // differently.
    ASSERT_EQ(wimi_tls_context_params_set(id, 2, 7, inUse, 0x12345678), WIMI_TLS_OK);
    std::uint32_t session = 0;
    ASSERT_EQ(wimi_tls_context_session_get(id, &session), WIMI_TLS_OK);
    EXPECT_EQ(session, inUse);
    std::uint8_t version = 0, a = 0;
    ASSERT_EQ(wimi_tls_context_version_get(id, &version, &a), WIMI_TLS_OK);
    EXPECT_EQ(version, 2);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(wimi_tls_context_version_get(id, nullptr, &a), WIMI_TLS_BAD_ARGUMENT);

    // Randoms: taken, the caller's pointers cleared; a missing one or a
    // length 0 gives 11 and both are freed.
    std::uint8_t* client = Secret(32);
    std::uint8_t* server = Secret(32);
    // The address is kept because the call clears the caller's pointer; it is needed to show that
    // the context stores the block itself.
    const std::uint8_t* clientAt = client;
    ASSERT_EQ(wimi_tls_context_randoms_set(id, 1, 32, &client, 32, &server), WIMI_TLS_OK);
    EXPECT_EQ(client, nullptr);
    EXPECT_EQ(server, nullptr);
    std::uint8_t cl = 0, sl = 0;
    const std::uint8_t *cr = nullptr, *sr = nullptr;
    ASSERT_EQ(wimi_tls_context_randoms_get(id, &cl, &cr, &sl, &sr), WIMI_TLS_OK);
    EXPECT_EQ(cr, clientAt);
    EXPECT_EQ(cl, 32);
    EXPECT_EQ(sl, 32);
    EXPECT_EQ(wimi_tls_context_randoms_get(id, &cl, nullptr, &sl, &sr), WIMI_TLS_BAD_ARGUMENT);
    ASSERT_EQ(wimi_tls_context_version_get(id, &version, &a), WIMI_TLS_OK);
    EXPECT_EQ(version, 1) << "the randoms bring the version";
    client = Secret(32);
    server = nullptr;
    EXPECT_EQ(wimi_tls_context_randoms_set(id, 1, 32, &client, 32, &server), WIMI_TLS_BAD_ARGUMENT);
    EXPECT_EQ(client, nullptr);
    client = Secret(32);
    server = Secret(32);
    EXPECT_EQ(wimi_tls_context_randoms_set(id, 1, 0, &client, 32, &server), WIMI_TLS_BAD_ARGUMENT);

    // The key-exchange key: taken; a new one replaces it.
    static const std::uint8_t modulus[] = {0xC5, 0x11, 0x23, 0x35, 0x47, 0x59, 0x6B, 0x7D, 0x8F, 0x91};
    static const std::uint8_t exponent[] = {0x03};
    CryptolibRsaKey* key = nullptr;
    // A value that is not null is put in first, so the null found afterwards proves that the
    // getter wrote its output. The pointer is never followed.
    key = reinterpret_cast<CryptolibRsaKey*>(1);
    EXPECT_EQ(wimi_tls_context_key_get(id, &key), WIMI_TLS_OK);
    EXPECT_EQ(key, nullptr) << "none yet";
    EXPECT_EQ(wimi_tls_context_key_set(id, nullptr), WIMI_TLS_BAD_ARGUMENT);
    // The first round fills the empty place and the second replaces the key. The context owns what
    // it is given, so the test keeps the pointer for comparison and does not free it.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(cryptolib_rsa_key_from_modulus(&key, modulus, sizeof(modulus), exponent, 1), CRYPTOLIB_OK);
        CryptolibRsaKey* given = key;
        ASSERT_EQ(wimi_tls_context_key_set(id, key), WIMI_TLS_OK);
        key = nullptr;
        ASSERT_EQ(wimi_tls_context_key_get(id, &key), WIMI_TLS_OK);
        EXPECT_EQ(key, given);
    }
    ASSERT_EQ(cryptolib_rsa_key_from_modulus(&key, modulus, sizeof(modulus), exponent, 1), CRYPTOLIB_OK);
    EXPECT_EQ(wimi_tls_context_key_set(77, key), WIMI_TLS_NOT_FOUND) << "and freed";

    // With its parameters set the context never expires; deleting it ends
    // the session in use (idle again) and releases the reserved one.
    Advance(100000);
    std::uint8_t other = 0;
    ASSERT_EQ(wimi_tls_context_new(0, &other), WIMI_TLS_OK);
    ASSERT_EQ(wimi_tls_context_session_get(id, &session), WIMI_TLS_OK);
    Clock(PhoneNow() - 100000);  // the sessions' clock again
    // The session has been idle since its setup; it must be set again here, or finding it idle
    // after the deletion would prove nothing.
    ASSERT_EQ(wimi_tls_session_params_set(inUse, 2, kSuite05, 0, 86400), WIMI_TLS_OK);
    ASSERT_EQ(wimi_tls_context_delete(id), WIMI_TLS_OK);
    EXPECT_EQ(wimi_tls_context_session_get(id, &session), WIMI_TLS_NOT_FOUND);
    EXPECT_EQ(wimi_tls_session_state(inUse), WIMI_TLS_IDLE);
    EXPECT_EQ(wimi_tls_session_state(reserved), 0xFF);

    // A context whose parameters were never set goes 120 s after its
    // creation, at the next creation: there at +120, gone at +121.
    const std::uint32_t start = PhoneNow();
    std::uint8_t abandoned = 0, next = 0;
    ASSERT_EQ(wimi_tls_context_new(0, &abandoned), WIMI_TLS_OK);
    Clock(start + 120);
    ASSERT_EQ(wimi_tls_context_new(0, &next), WIMI_TLS_OK);
    EXPECT_EQ(wimi_tls_context_session_get(abandoned, &session), WIMI_TLS_OK);
    Clock(start + 121);
    // Creation clears out expired contexts: at 121 s the abandoned one goes, while the one created
    // at 120 s is a second old.
    ASSERT_EQ(wimi_tls_context_new(0, &next), WIMI_TLS_OK);
    EXPECT_EQ(wimi_tls_context_session_get(abandoned, &session), WIMI_TLS_NOT_FOUND);
}

}  // namespace
