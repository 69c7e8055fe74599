// What the WIM interface's tests share: the fixture's card, a recording
// callback table, identifiers and values in phone memory, and the checks
// of signatures with libcrypto.
#pragma once

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cm_timer.h"
#include "wim_pemba.h"
#include "wimi_ds.h"
#include "wimi_sim_card.h"
#include "wimi_wm.h"
#include "wimi_wm_disp.h"
#include "wimi_wm_lookup.h"
#include "wimi_wm_phone.h"
#include "wimi_wm_sl.h"

namespace wmt {

using simwim::Bytes;

// Being a static inside an inline function, the folder is one object for the whole test program.
// It stays empty until SetUpTestSuite fills it.
inline std::string& fixture() {
    static std::string folder;
    return folder;
}

inline const Bytes kSerial = {1, 2, 3, 4, 5};

// One callback as the recording table saw it.
struct Call {
    // Names the callback slot; last and count search by this text, so it has to match exactly.
    std::string what;
    std::uint32_t id = 0;
    int status = -1;
    // The verify result for "pin_verify" and the byte length for "signature" and "signtext". It
    // stays -1 where the callback carries no such number.
    int value = -1;
    Bytes data;
    // A PIN status record's status, flags and label.
    int state = -1;
    int flags = -1;
    std::string label;
    Bytes pinId;
};
inline std::vector<Call>& calls() {
    static std::vector<Call> c;
    return c;
}
// The pointer goes into the vector: the next recorded callback may move the entries, so read what
// is needed before running more of the interface.
inline const Call* last(const std::string& what) {
    for (auto it = calls().rbegin(); it != calls().rend(); ++it)
        if (it->what == what) return &*it;
    return nullptr;
}
inline std::size_t count(const std::string& what) {
    std::size_t n = 0;
    for (const Call& c : calls()) n += c.what == what;
    return n;
}

inline void OnStart(std::uint32_t id, std::uint8_t status) { calls().push_back({"start", id, status}); }
// The argument is narrowed to 32 bits and kept as the id, so a stop with a null argument, as in
// End, is recorded with id 0.
inline void OnStop(void* argument) { calls().push_back({"stop", static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(argument))}); }
// Takes over the record: label and identifier are copied into the Call before the record is freed,
// so the log never points into phone memory. Without a record, state and flags stay -1.
inline Call StatusCall(const char* what, std::uint32_t id, int status, WimPinStatusRecord* record) {
    Call c{what, id, status};
    if (record) {
        c.state = record->state;
        c.flags = record->secondState;
        if (record->label) c.label.assign(reinterpret_cast<const char*>(record->label), record->labelLength);
        // The first byte counts what follows the type byte, hence the 2 for the length and type
        // bytes themselves. An identifier laid out as by PinId starts with 6, so 8 bytes are kept
        // and the zero padding is left out.
        if (record->buffer) c.pinId.assign(record->buffer, record->buffer + 2 + record->buffer[0]);
    }
    wim_pemba_free_pin_status_record(record);
    return c;
}
inline void OnPinStatus(std::uint32_t id, std::uint8_t status, std::uint8_t, WimPinStatusRecord* record) {
    calls().push_back(StatusCall("pin_status", id, status, record));
}
inline void OnPinStatusRecord(void* server, WimPinStatusRecord* record) {
    // This slot has no id or status of its own: the server pointer, narrowed to 32 bits, stands as
    // the id and the status is recorded as 0.
    calls().push_back(StatusCall("pin_status_record", static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(server)), 0, record));
}
inline void OnVerify(std::uint32_t id, std::uint8_t status, std::uint8_t result) {
    calls().push_back({"pin_verify", id, status, result});
}
inline void OnChange(std::uint32_t id, std::uint8_t status) { calls().push_back({"pin_change", id, status}); }
inline void OnUnblock(std::uint32_t id, std::uint8_t status) { calls().push_back({"pin_unblock", id, status}); }
inline void OnEnable(std::uint32_t id, std::uint8_t status) { calls().push_back({"pin_enable", id, status}); }
inline void OnDisable(std::uint32_t id, std::uint8_t status) { calls().push_back({"pin_disable", id, status}); }
inline void OnSignature(std::uint32_t id, std::uint16_t status, std::uint16_t length, std::uint8_t* signature) {
    Call c{"signature", id, status, length};
    // The bytes are copied before the block is freed. The length is recorded even when no
    // signature came, so a test can tell a null pointer from a zero length.
    if (signature) c.data.assign(signature, signature + length);
    wim_pemba_free(signature);
    calls().push_back(c);
}
inline void OnSignText(std::uint32_t id, std::uint16_t status, std::uint32_t length, void* content) {
    Call c{"signtext", id, status, static_cast<int>(length)};
    auto* bytes = static_cast<std::uint8_t*>(content);
    if (bytes) c.data.assign(bytes, bytes + length);
    wim_pemba_free(content);
    calls().push_back(c);
}
// The attribute slot: answers at once with this attribute when it is set,
// else later (the test calls wimi_signtext_attribute).
inline Bytes& attribute_now() {
    static Bytes a;
    return a;
}
inline std::uint8_t OnAttribute(std::uint32_t id, std::uint8_t* length, std::uint8_t** attribute) {
    calls().push_back({"attribute", id});
    // 1 tells the interface that the attribute comes later, 0 that it has been filled in. The
    // attribute goes out as a block of its own, and its length must fit one byte: 255 at most.
    if (attribute_now().empty()) return 1;
    *attribute = static_cast<std::uint8_t*>(wim_pemba_memdup(attribute_now().data(), attribute_now().size()));
    *length = static_cast<std::uint8_t>(attribute_now().size());
    return 0;
}

// Filled by position, so the order has to follow the members of WimiCallbacks; a handler of a
// different signature in the wrong place would not compile, but OnChange and OnUnblock could be
// swapped unnoticed.
inline const WimiCallbacks kTable = {OnPinStatus, OnVerify,  OnChange,    OnUnblock,         OnEnable,
                                     OnDisable,   OnSignature, OnAttribute, OnPinStatusRecord, {nullptr, nullptr},
                                     {nullptr, nullptr, nullptr}};

// ---- Phone-memory arguments ----
inline std::uint8_t* Block(const Bytes& bytes) {
    return static_cast<std::uint8_t*>(wim_pemba_memdup(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
}
inline Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// {length, bytes}
inline std::uint8_t* Value(const std::string& text) {
    // One length byte, so the text may have at most 255 characters: "1234" becomes {4, '1', '2',
    // '3', '4'}.
    Bytes v{static_cast<std::uint8_t>(text.size())};
    v.insert(v.end(), text.begin(), text.end());
    return Block(v);
}
// 22-byte identifiers.
inline Bytes Id22(Bytes id) {
    id.resize(22, 0);
    return id;
}
// The length byte counts neither itself nor the type: 5 for the serial alone. That makes 7 bytes,
// and Id22 adds 15 zeros.
inline std::uint8_t* TokenId() { return Block(Id22(Cat({5, WIMI_ID_SERIAL}, kSerial))); }
// 6 counts the index and the five bytes of the serial, so 8 bytes are used and 14 zeros follow.
inline std::uint8_t* PinId(std::uint8_t index) { return Block(Id22(Cat({6, WIMI_ID_PIN_INDEX, index}, kSerial))); }
inline std::uint8_t* KeyId(std::uint8_t index) { return Block(Id22(Cat({6, WIMI_ID_KEY_INDEX, index}, kSerial))); }

inline Bytes ReadFile(const std::string& name) {
    std::ifstream in(fixture() + "/" + name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The signature's recovered block (PKCS#1 type 1 removed) with the public
// key of the fixture's certificate: what `openssl pkeyutl -verify` checks.
inline bool Verifies(const std::string& certFile, const Bytes& data, const Bytes& signature) {
    const Bytes der = ReadFile(certFile);
    // d2i_X509 moves the pointer it is given past what it parsed, so it gets a copy.
    const unsigned char* p = der.data();
    X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    if (!cert) return false;
    EVP_PKEY* key = X509_get_pubkey(cert);
    EVP_PKEY_CTX* ctx = key ? EVP_PKEY_CTX_new(key, nullptr) : nullptr;
    // No digest is set on the context, so `data` must be the very block that was signed, including
    // any digest header. EVP_PKEY_verify gives 0 for a mismatch and a negative number for an
    // error, hence the comparison with 1.
    const bool ok = ctx && EVP_PKEY_verify_init(ctx) == 1 &&
                    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
                    EVP_PKEY_verify(ctx, signature.data(), signature.size(), data.data(), data.size()) == 1;
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(key);
    X509_free(cert);
    return ok;
}

// The card, the phone path and a started interface for one script.
struct Session {
    simwim::Card card;
    std::uint32_t blocks = 0;

    // With `load` false the card is left as the test prepared it.
    bool Up(bool load = true) {
        calls().clear();
        attribute_now().clear();
        if (load && !simwim::load(card, fixture())) return false;
        // The timer service's own blocks come with its first timer.
        std::uint8_t first = 0;
        if (!wim_pemba_timer_create_plain(&first, [](void*) {})) return false;
        wim_pemba_timer_delete(first);
        // Counted after the first timer is gone and before the phone path comes up, so what the
        // path and the interface allocate must be given back by the time End compares.
        blocks = wwp::live_blocks();
        wimi_callbacks_set(&kTable);
        return wwp::up(card);
    }
    // Starts over `readers`; the start callback's status (-1: none).
    int Start(const Bytes& readers = {0xD0}, std::uint32_t id = 1) {
        // Negative results tell where a start got stuck: -2 refused at once, -3 no reader request
        // made, -1 no callback after settling.
        if (wimi_start(OnStart, id) != 0) return -2;
        if (wwp::reader_requests().empty()) return -3;
        wimi_readers_answer(id, 0, static_cast<std::uint16_t>(readers.size()), readers.data());
        wwp::settle();
        const Call* c = last("start");
        return c ? c->status : -1;
    }
    bool StartFixture() { return Up() && Start() == 0; }
    WimiSlContext* Root() const { return wimi_root_context(); }
    std::size_t Count(std::uint8_t ins) const { return card.count(ins); }
    // Has to be called by the test, as no destructor does it. The callback table is removed last,
    // so that callbacks arriving while the stop settles are still recorded.
    void End() {
        wimi_stop(OnStop, nullptr);
        wwp::settle();
        wwp::down();
        wimi_callbacks_set(nullptr);
        EXPECT_EQ(*wimi_card_op_list(), nullptr);
        EXPECT_EQ(wwp::live_blocks(), blocks) << "phone memory blocks left";
    }
};

// The WIM timer that runs (the key identifier cache's), 0xFFFF when none.
inline unsigned RunningTimer() {
    // The counter is wider than the one-byte timer id, since a std::uint8_t would wrap from 255 to
    // 0 and the loop would not end.
    for (unsigned id = 0; id < 256; ++id) {
        const std::uint32_t handle = wim_pemba_timer_handle_get(static_cast<std::uint8_t>(id));
        if (handle && CM_Timer_Started(handle)) return id;
    }
    return 0xFFFF;
}

class Fixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Runs once per test suite; the check keeps the fixture from being made again for the next
        // suite in the same program.
        if (fixture().empty()) fixture() = simwim::make_fixture(WIMI_CARD_SCRIPT);
    }
    void SetUp() override { ASSERT_FALSE(fixture().empty()) << "the card fixture could not be made"; }
};

}  // namespace wmt
