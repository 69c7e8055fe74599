// The PIN and signing operations against the simulated WIM card, in
// APPL_PROT_TASK with the real card delegate between them. The card is the
// fixture's (make_wim_card.py); its PIN and key tables are filled here as
// the fixture's directory files give them.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "wimi_card_phone.h"
#include "wimi_pinsign_route.h"
#include "wimi_sim_card.h"
#include "wimi_sl_drive.h"
#include "wimi_wm_pin.h"
#include "wimi_wm_sign.h"
#include "wimi_wm_sl.h"

namespace {

using simwim::Bytes;
using simwim::Card;
using simwim::sw;

std::string g_fixture;

const Bytes kAppPath = {0x3F, 0x00, 0x50, 0x15};

Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }

Bytes Padded(const char* s, std::size_t n = 8) {
    Bytes b = Text(s);
    b.resize(n, 0xFF);
    return b;
}

// The digits again in the same bytes (a descriptor points at them).
void Refill(Bytes& b, const char* s) { std::memcpy(b.data(), s, b.size()); }

bool Zero(const Bytes& b) {
    for (std::uint8_t v : b)
        if (v) return false;
    return true;
}

std::vector<Bytes> Seen(const Card& card, std::uint8_t ins, std::size_t from = 0) {
    std::vector<Bytes> out;
    for (std::size_t i = from; i < card.log.size(); ++i)
        if (card.log[i].size() >= 2 && card.log[i][1] == ins) out.push_back(card.log[i]);
    return out;
}

std::uint8_t LastAction() { return wcd::actions().empty() ? 0 : wcd::actions().back().action; }

void SetPin(WimiSlPin& p, const char* label, std::uint8_t reference, std::uint8_t flags, std::uint8_t authId) {
    p = WimiSlPin{};
    p.labelLength = static_cast<std::uint8_t>(std::strlen(label));
    std::memcpy(p.label, label, p.labelLength);
    std::memcpy(p.path, kAppPath.data(), kAppPath.size());
    p.pathLength = 4;
    p.reference = reference;
    p.minLength = 4;
    p.storedLength = 8;
    p.padChar = 0xFF;
    p.flags = flags;
    p.authId = authId;
}

void SetKey(WimiSlKey& k, const Bytes& path, std::uint8_t reference, std::uint16_t bits, std::uint8_t pin) {
    k = WimiSlKey{};
    std::memcpy(k.path, path.data(), path.size());
    k.pathLength = static_cast<std::uint8_t>(path.size());
    k.keyReference = reference;
    k.modulusBits = bits;
    k.pinIndex = pin;
    k.usage = 0x2000;
}

// The fixture's card, the phone path, an opened application and the tables
// of the fixture's PKCS#15 files: "General PIN" (reference 1, disabling
// allowed) and "Signing PIN" (reference 2), "Auth key" and "Sign key"
// (1024 bits, references 1 and 2, files 4B01 and 4B02), security
// environments 1 (index 0) and 2 (index 1).
struct Session {
    Card card;
    WimiSlContext* root = nullptr;
    std::uint32_t blocks = 0;

    bool Open() {
        if (!simwim::load(card, g_fixture)) return false;
        blocks = wcd::live_blocks();
        wsd::route_set(wps::route);
        if (!wcd::up(card)) return false;
        root = wcd::context();
        if (!root || !wcd::open_app(root)) return false;
        WimiSlApp* app = root->apps;
        SetPin(root->pins[0], "General PIN", 1, WIMI_PIN_VERIFY_ENABLED | WIMI_PIN_DISABLE_ALLOWED, 1);
        SetPin(root->pins[1], "Signing PIN", 2, WIMI_PIN_VERIFY_ENABLED, 2);
        app->pinCount = 2;
        SetKey(root->keys[0], {0x3F, 0x00, 0x50, 0x15, 0x4B, 0x01}, 1, 1024, 0);
        SetKey(root->keys[1], {0x3F, 0x00, 0x50, 0x15, 0x4B, 0x02}, 2, 1024, 1);
        app->keyCount = 2;
        app->se[0] = 1;
        app->se[1] = 2;
        return true;
    }
    void End() {
        wimi_sl_close_all(root);
        wcd::settle();
        wcd::release(root);
        wcd::down();
        wsd::route_set(nullptr);
        EXPECT_EQ(wcd::live_blocks(), blocks) << "phone memory blocks left";
    }
    // Runs a PIN start to its end; the start's code.
    template <class F>
    std::uint8_t Run(F start) {
        const std::uint8_t r = start();
        wcd::settle();
        return r;
    }
};

void Fixture() {
    if (g_fixture.empty()) g_fixture = simwim::make_fixture(WIMI_CARD_SCRIPT);
    ASSERT_FALSE(g_fixture.empty());
}

// ---- PIN commands ----

// A verification of four digits for a stored length of 8 and pad 0xFF; a
// change with both values; wrong PINs down to the block; the unblocking
// with the PUK and a new PIN.
void PinCommands() {
    Session s;
    ASSERT_TRUE(s.Open());
    simwim::Pin* general = s.card.pin(1);
    ASSERT_NE(general, nullptr);

    Bytes pin = Text("1234");
    WimiSlBuffer value{pin.data(), 4};
    std::size_t before = s.card.log.size();
    ASSERT_EQ(s.Run([&] { return wimi_sl_pin_verify(s.root, 0, &value); }), 0);
    EXPECT_EQ(LastAction(), WIMI_SL_OP_PIN_VERIFY);
    EXPECT_EQ(s.root->result, WIMI_SL_RES_OK);
    EXPECT_EQ(s.root->operation, WIMI_SL_OP_NONE);
    // The entry's path first, then VERIFY with Lc 8: the digits and four
    // pad bytes.
    std::vector<Bytes> selects = Seen(s.card, 0xA4, before);
    ASSERT_EQ(selects.size(), 2u);
    EXPECT_EQ(Bytes(selects[1].begin() + 5, selects[1].begin() + 7), (Bytes{0x50, 0x15}));
    Bytes verify = {0x81, 0x20, 0x00, 0x01, 0x08};
    const Bytes padded = Padded("1234");
    verify.insert(verify.end(), padded.begin(), padded.end());
    ASSERT_EQ(Seen(s.card, 0x20, before).size(), 1u);
    EXPECT_EQ(Seen(s.card, 0x20, before)[0], verify);
    EXPECT_TRUE(Zero(pin)) << "the caller's PIN bytes are wiped";
    EXPECT_TRUE(Zero(Bytes(s.root->command, s.root->command + WIMI_SL_COMMAND_MAX)));
    EXPECT_EQ(s.root->apps->generalPinState, 1) << "the first PIN verified";

    // A change: Lc 16, the old and the new value, each padded.
    Bytes oldPin = Text("1234"), newPin = Text("24680");
    WimiSlBuffer oldValue{oldPin.data(), 4}, newValue{newPin.data(), 5};
    before = s.card.log.size();
    ASSERT_EQ(s.Run([&] { return wimi_sl_pin_change(s.root, 0, &oldValue, &newValue); }), 0);
    EXPECT_EQ(LastAction(), WIMI_SL_OP_PIN_CHANGE);
    Bytes change = {0x81, 0x24, 0x00, 0x01, 0x10};
    for (const Bytes& v : {Padded("1234"), Padded("24680")}) change.insert(change.end(), v.begin(), v.end());
    ASSERT_EQ(Seen(s.card, 0x24, before).size(), 1u);
    EXPECT_EQ(Seen(s.card, 0x24, before)[0], change);
    EXPECT_TRUE(Zero(oldPin));
    EXPECT_TRUE(Zero(newPin));
    EXPECT_EQ(general->value, Padded("24680"));

    // Wrong PINs lower the card's counter; the last try blocks the PIN.
    struct Try {
        std::uint8_t result;
        int tries;
    };
    for (const Try& t : {Try{WIMI_SL_RES_WRONG_PIN, 2}, Try{WIMI_SL_RES_WRONG_PIN, 1}, Try{WIMI_SL_RES_PIN_BLOCKED, 0}}) {
        Bytes wrong = Text("9999");
        WimiSlBuffer w{wrong.data(), 4};
        ASSERT_EQ(s.Run([&] { return wimi_sl_pin_verify(s.root, 0, &w); }), 0);
        EXPECT_EQ(LastAction(), WIMI_SL_OP_PIN_VERIFY + WIMI_SL_ACT_FAILED);
        EXPECT_EQ(s.root->result, t.result);
        EXPECT_EQ(general->tries, t.tries);
        EXPECT_TRUE(Zero(wrong)) << "wiped whether or not the card takes it";
    }
    // Blocked: the right PIN, and the state asked without a value, give 33
    // (the PIN status "blocked").
    Bytes right = Text("24680");
    WimiSlBuffer r{right.data(), 5};
    ASSERT_EQ(s.Run([&] { return wimi_sl_pin_verify(s.root, 0, &r); }), 0);
    EXPECT_EQ(s.root->result, WIMI_SL_RES_PIN_BLOCKED);
    WimiSlBuffer none{nullptr, 0};
    before = s.card.log.size();
    ASSERT_EQ(s.Run([&] { return wimi_sl_pin_verify(s.root, 0, &none); }), 0);
    EXPECT_EQ(s.root->result, WIMI_SL_RES_PIN_BLOCKED);
    EXPECT_EQ(Seen(s.card, 0x20, before).back(), (Bytes{0x81, 0x20, 0x00, 0x01}));

    // Unblocked with the PUK and a new PIN, sent in that order.
    Bytes puk = Text("12345678"), fresh = Text("1357");
    WimiSlBuffer pukValue{puk.data(), 8}, freshValue{fresh.data(), 4};
    before = s.card.log.size();
    ASSERT_EQ(s.Run([&] { return wimi_sl_pin_unblock(s.root, 0, &pukValue, &freshValue); }), 0);
    EXPECT_EQ(LastAction(), WIMI_SL_OP_PIN_UNBLOCK);
    Bytes unblock = {0x81, 0x2C, 0x00, 0x01, 0x10};
    for (const Bytes& v : {Padded("12345678"), Padded("1357")}) unblock.insert(unblock.end(), v.begin(), v.end());
    ASSERT_EQ(Seen(s.card, 0x2C, before).size(), 1u);
    EXPECT_EQ(Seen(s.card, 0x2C, before)[0], unblock);
    EXPECT_EQ(general->tries, 3);
    EXPECT_EQ(general->value, Padded("1357"));
    EXPECT_TRUE(Zero(puk));
    EXPECT_TRUE(Zero(fresh));
    Bytes again = Text("1357");
    WimiSlBuffer a{again.data(), 4};
    ASSERT_EQ(s.Run([&] { return wimi_sl_pin_verify(s.root, 0, &a); }), 0);
    EXPECT_EQ(LastAction(), WIMI_SL_OP_PIN_VERIFY);
    s.End();
}
TEST(WimiPinOperations, VerifyChangeWrongTriesToTheBlockAndUnblockWithThePuk) {
    Fixture();
    EXPECT_EQ(wcd::run(PinCommands), 0);
}

// Disabling and enabling, and the refusals by the entry's flags.
void EnableDisable() {
    Session s;
    ASSERT_TRUE(s.Open());
    const std::size_t before = s.card.log.size();
    Bytes pin = Text("5678");
    WimiSlBuffer value{pin.data(), 4};
    // The signing PIN has verification enabled but no disabling allowed.
    EXPECT_EQ(wimi_sl_pin_disable(s.root, 1, &value), WIMI_SL_PIN_REFUSED_172);
    // Enabled already.
    EXPECT_EQ(wimi_sl_pin_enable(s.root, 1, &value), WIMI_SL_PIN_REFUSED_167);
    s.root->pins[1].flags |= WIMI_PIN_CHANGE_DISABLED | WIMI_PIN_UNBLOCK_DISABLED;
    EXPECT_EQ(wimi_sl_pin_change(s.root, 1, &value, &value), WIMI_SL_PIN_REFUSED_167);
    EXPECT_EQ(wimi_sl_pin_unblock(s.root, 1, &value, &value), WIMI_SL_PIN_REFUSED_167);
    EXPECT_EQ(s.card.log.size(), before) << "refusals send nothing";
    EXPECT_EQ(pin, Text("5678")) << "nothing built, nothing wiped";
    EXPECT_EQ(s.root->operation, WIMI_SL_OP_NONE);

    // The general PIN: disabled on the card, its flag cleared, the general
    // PIN state 1; disabling it again is refused with 167; enabled again.
    Bytes general = Text("1234");
    WimiSlBuffer g{general.data(), 4};
    ASSERT_EQ(s.Run([&] { return wimi_sl_pin_disable(s.root, 0, &g); }), 0);
    EXPECT_EQ(LastAction(), WIMI_SL_OP_PIN_DISABLE);
    EXPECT_FALSE(s.card.pin(1)->enabled);
    EXPECT_EQ(s.root->pins[0].flags & WIMI_PIN_VERIFY_ENABLED, 0);
    EXPECT_EQ(s.root->apps->generalPinState, 1);
    EXPECT_TRUE(Zero(general));
    Refill(general, "1234");
    EXPECT_EQ(wimi_sl_pin_disable(s.root, 0, &g), WIMI_SL_PIN_REFUSED_167);
    ASSERT_EQ(s.Run([&] { return wimi_sl_pin_enable(s.root, 0, &g); }), 0);
    EXPECT_EQ(LastAction(), WIMI_SL_OP_PIN_ENABLE);
    EXPECT_TRUE(s.card.pin(1)->enabled);
    EXPECT_NE(s.root->pins[0].flags & WIMI_PIN_VERIFY_ENABLED, 0);
    const std::vector<Bytes> disable = Seen(s.card, 0x26, before), enable = Seen(s.card, 0x28, before);
    ASSERT_EQ(disable.size(), 1u);
    ASSERT_EQ(enable.size(), 1u);
    EXPECT_EQ(Bytes(disable[0].begin(), disable[0].begin() + 5), (Bytes{0x81, 0x26, 0x00, 0x01, 0x08}));
    EXPECT_EQ(Bytes(enable[0].begin(), enable[0].begin() + 5), (Bytes{0x81, 0x28, 0x00, 0x01, 0x08}));
    // A wrong PIN to the disable: 32, and the flag stays set.
    Refill(general, "4321");
    ASSERT_EQ(s.Run([&] { return wimi_sl_pin_disable(s.root, 0, &g); }), 0);
    EXPECT_EQ(s.root->result, WIMI_SL_RES_WRONG_PIN);
    EXPECT_NE(s.root->pins[0].flags & WIMI_PIN_VERIFY_ENABLED, 0);
    EXPECT_TRUE(s.card.pin(1)->enabled);
    s.End();
}
TEST(WimiPinOperations, DisableAndEnableFollowTheFlags172And167) {
    Fixture();
    EXPECT_EQ(wcd::run(EnableDisable), 0);
}

// Arguments refused before anything is sent, each at its limit.
void Refusals() {
    Session s;
    ASSERT_TRUE(s.Open());
    // A PIN of stored length 4 (the card's reference 3 holds "1234").
    simwim::Pin short4;
    short4.reference = 3;
    short4.storedLength = 4;
    short4.value = Text("1234");
    s.card.add_pin(short4);
    SetPin(s.root->pins[2], "Short PIN", 3, WIMI_PIN_VERIFY_ENABLED, 3);
    s.root->pins[2].storedLength = 4;
    s.root->apps->pinCount = 3;

    Bytes nine = Text("123456789"), eight = Text("12345678"), five = Text("12345"), four = Text("1234");
    WimiSlBuffer v9{nine.data(), 9}, v8{eight.data(), 8}, v5{five.data(), 5}, v4{four.data(), 4};
    WimiSlBuffer noBytes{nullptr, 4};
    const std::size_t before = s.card.log.size();
    struct Case {
        const char* what;
        std::uint8_t code;
        std::uint8_t got;
    };
    const Case cases[] = {
        {"no context", WIMI_SL_NO_CONTEXT, wimi_sl_pin_verify(nullptr, 0, &v4)},
        {"index equal to the count", WIMI_SL_BAD_ARGUMENT, wimi_sl_pin_verify(s.root, 3, &v4)},
        {"index equal to the count, change", WIMI_SL_BAD_ARGUMENT, wimi_sl_pin_change(s.root, 3, &v4, &v4)},
        {"no value", WIMI_SL_BAD_ARGUMENT, wimi_sl_pin_verify(s.root, 0, nullptr)},
        {"a length without bytes", WIMI_SL_BAD_ARGUMENT, wimi_sl_pin_verify(s.root, 0, &noBytes)},
        {"no new value", WIMI_SL_BAD_ARGUMENT, wimi_sl_pin_change(s.root, 0, &v4, nullptr)},
        {"nine bytes", WIMI_SL_BAD_ARGUMENT, wimi_sl_pin_verify(s.root, 0, &v9)},
        {"nine bytes as the new value", WIMI_SL_BAD_ARGUMENT, wimi_sl_pin_change(s.root, 0, &v4, &v9)},
        {"five bytes for a stored length of 4", WIMI_SL_BAD_ARGUMENT, wimi_sl_pin_verify(s.root, 2, &v5)},
        {"five bytes to unblock it", WIMI_SL_BAD_ARGUMENT, wimi_sl_pin_unblock(s.root, 2, &v4, &v5)},
    };
    for (const Case& k : cases) EXPECT_EQ(k.got, k.code) << k.what;
    EXPECT_EQ(s.card.log.size(), before) << "refusals send nothing";
    EXPECT_EQ(s.card.pin(3)->tries, 3);
    // "12345" cut to the stored length would have passed as "1234".
    EXPECT_EQ(s.card.pin(3)->verified, false);

    // One step inside: eight bytes, and four for the stored length of 4.
    EXPECT_EQ(s.Run([&] { return wimi_sl_pin_verify(s.root, 0, &v8); }), 0);
    EXPECT_EQ(s.root->result, WIMI_SL_RES_WRONG_PIN);
    EXPECT_EQ(s.Run([&] { return wimi_sl_pin_verify(s.root, 2, &v4); }), 0);
    EXPECT_EQ(LastAction(), WIMI_SL_OP_PIN_VERIFY);
    EXPECT_EQ(Seen(s.card, 0x20, before).back(), (Bytes{0x81, 0x20, 0x00, 0x03, 0x04, '1', '2', '3', '4'}));

    // An entry whose stored length exceeds the block: refused.
    s.root->pins[2].storedLength = 9;
    Refill(four, "1234");
    EXPECT_EQ(wimi_sl_pin_verify(s.root, 2, &v4), WIMI_SL_BAD_ARGUMENT);

    // While an operation runs: the others are refused with 163, the
    // verification becomes a step of it.
    s.root->operation = WIMI_SL_OP_READ;
    EXPECT_EQ(wimi_sl_pin_change(s.root, 0, &v4, &v4), WIMI_SL_BUSY);
    EXPECT_EQ(wimi_sl_pin_disable(s.root, 0, &v4), WIMI_SL_BUSY);
    s.root->operation = WIMI_SL_OP_NONE;
    // Without an open application: 165.
    s.root->apps->open = 0;
    EXPECT_EQ(wimi_sl_pin_verify(s.root, 0, &v4), WIMI_SL_NO_APPLICATION);
    EXPECT_EQ(wimi_sl_pin_enable(s.root, 0, &v4), WIMI_SL_NO_APPLICATION);
    s.root->apps->open = 1;
    s.End();
}
TEST(WimiPinOperations, IndexAtTheCountAndValuesLongerThan8OrTheStoredLengthAreRefusedWith164) {
    Fixture();
    EXPECT_EQ(wcd::run(Refusals), 0);
}

// The initialisation's probe of the first PIN: a VERIFY without data as a
// step of the opening.
void Probe() {
    struct Case {
        Bytes answer;
        std::uint8_t flags;  // of the first PIN after
        std::uint8_t state;  // general PIN state after
    };
    for (const Case& k : {Case{sw(0x63C2), WIMI_PIN_DISABLE_ALLOWED | WIMI_PIN_VERIFY_ENABLED, 0},
                          Case{sw(0x9000), WIMI_PIN_DISABLE_ALLOWED, 1}}) {
        Session s;
        ASSERT_TRUE(s.Open());
        s.root->pins[0].flags = WIMI_PIN_DISABLE_ALLOWED;
        s.root->apps->generalPinState = 0;
        s.root->operation = WIMI_SL_OP_OPEN;
        s.card.script(k.answer, 0x20);
        const std::size_t before = s.card.log.size();
        WimiSlBuffer none{nullptr, 0};
        ASSERT_EQ(wimi_sl_pin_verify(s.root, 0, &none), 0);
        EXPECT_EQ(s.root->step, WIMI_SL_STEP_PIN);
        wcd::settle();
        ASSERT_EQ(Seen(s.card, 0x20, before).size(), 1u);
        EXPECT_EQ(Seen(s.card, 0x20, before)[0], (Bytes{0x81, 0x20, 0x00, 0x01}));
        EXPECT_EQ(s.root->pins[0].flags, k.flags);
        EXPECT_EQ(s.root->apps->generalPinState, k.state);
        // The dispatcher then goes on with the opening, whatever the card
        // answered.
        s.End();
    }
}
TEST(WimiPinOperations, TheProbeWithoutDataAnswered63C2MarksTheFirstPinEnabledAnd9000SetsTheState) {
    Fixture();
    EXPECT_EQ(wcd::run(Probe), 0);
}

// A PIN operation started while another runs waits and starts by itself
// with its arguments, which stay the caller's until its command is built.
void Queued() {
    Session s;
    ASSERT_TRUE(s.Open());
    WimiSlContext* second = wcd::context(s.root);
    ASSERT_NE(second, nullptr);
    second->appIndex = 0;
    Bytes first = Text("1234"), oldPin = Text("5678"), newPin = Text("8765");
    WimiSlBuffer f{first.data(), 4}, o{oldPin.data(), 4}, n{newPin.data(), 4};
    const std::size_t before = s.card.log.size();
    ASSERT_EQ(wimi_sl_pin_verify(s.root, 0, &f), 0);
    ASSERT_EQ(wimi_sl_pin_change(second, 1, &o, &n), 0);
    EXPECT_EQ(second->operation, WIMI_SL_OP_PIN_CHANGE);
    EXPECT_EQ(second->phase, WIMI_SL_PHASE_NONE) << "waiting, nothing sent";
    EXPECT_EQ(oldPin, Text("5678"));
    wcd::settle();
    EXPECT_TRUE(Zero(first));
    EXPECT_TRUE(Zero(oldPin));
    EXPECT_TRUE(Zero(newPin));
    // The operations' ends, in order, by context.
    std::vector<wcd::Action> ends;
    for (const wcd::Action& a : wcd::actions())
        if (a.action != WIMI_SL_ACT_WAIT) ends.push_back(a);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0].action, WIMI_SL_OP_PIN_VERIFY);
    EXPECT_EQ(ends[1].action, WIMI_SL_OP_PIN_CHANGE);
    EXPECT_NE(ends[0].tag, ends[1].tag);
    EXPECT_EQ(s.card.pin(2)->value, Padded("8765"));
    const std::vector<Bytes> pins = Seen(s.card, 0x20, before);
    ASSERT_EQ(pins.size(), 1u);
    EXPECT_EQ(Seen(s.card, 0x24, before).size(), 1u);
    wcd::release(second);
    s.End();
}
TEST(WimiPinOperations, AQueuedPinOperationStartsByItselfWithItsValues) {
    Fixture();
    EXPECT_EQ(wcd::run(Queued), 0);
}

// ---- Signing ----

Bytes DigestInfo(const Bytes& message) {
    static const std::uint8_t prefix[] = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E,
                                          0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14};
    Bytes out(prefix, prefix + sizeof prefix);
    std::uint8_t digest[SHA_DIGEST_LENGTH];
    SHA1(message.data(), message.size(), digest);
    out.insert(out.end(), digest, digest + sizeof digest);
    return out;
}

// The signature checked against the fixture's certificate with libcrypto
// (what `openssl pkeyutl -verify` does).
bool Verifies(const std::string& certFile, const Bytes& data, const Bytes& signature) {
    std::ifstream in(certFile, std::ios::binary);
    const Bytes der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const unsigned char* p = der.data();
    X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    if (!cert) return false;
    EVP_PKEY* key = X509_get_pubkey(cert);
    EVP_PKEY_CTX* ctx = key ? EVP_PKEY_CTX_new(key, nullptr) : nullptr;
    const bool ok = ctx && EVP_PKEY_verify_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
                    EVP_PKEY_verify(ctx, signature.data(), signature.size(), data.data(), data.size()) == 1;
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(key);
    X509_free(cert);
    return ok;
}

bool VerifySigningPin(Session& s) {
    Bytes pin = Text("5678");
    WimiSlBuffer v{pin.data(), 4};
    return s.Run([&] { return wimi_sl_pin_verify(s.root, 1, &v); }) == 0 && LastAction() == WIMI_SL_OP_PIN_VERIFY;
}

// Two signatures in the security environment of index 1: restore, set key
// and sign for the first, set key and sign for the second; both verify.
void Signing() {
    Session s;
    ASSERT_TRUE(s.Open());
    ASSERT_TRUE(VerifySigningPin(s));
    s.root->se = 1;
    const Bytes messages[] = {Text("first text to sign"), Text("second text to sign")};
    const std::size_t before = s.card.log.size();
    for (const Bytes& message : messages) {
        Bytes data = DigestInfo(message);
        Bytes out(128, 0xEE);
        WimiSlBuffer d{data.data(), static_cast<std::uint16_t>(data.size())};
        WimiSlBuffer o{out.data(), 128};
        ASSERT_EQ(s.Run([&] { return wimi_sl_sign(s.root, 1, &d, &o); }), 0);
        EXPECT_EQ(LastAction(), WIMI_SL_OP_SIGN);
        EXPECT_EQ(s.root->result, WIMI_SL_RES_OK);
        EXPECT_EQ(o.size, 128);
        EXPECT_TRUE(Verifies(g_fixture + "/sign.der", data, out)) << "the signature verifies with the certificate";
        EXPECT_FALSE(Verifies(g_fixture + "/auth.der", data, out));
    }
    std::vector<Bytes> commands;
    for (std::size_t i = before; i < s.card.log.size(); ++i) commands.push_back(s.card.log[i]);
    ASSERT_EQ(commands.size(), 5u);
    EXPECT_EQ(commands[0], (Bytes{0x81, 0x22, 0xF3, 0x02}));
    const Bytes setKey = {0x81, 0x22, 0x41, 0xB6, 0x0B, 0x81, 0x06, 0x3F, 0x00, 0x50, 0x15, 0x4B, 0x02, 0x84, 0x01, 0x02};
    EXPECT_EQ(commands[1], setKey);
    EXPECT_EQ(commands[3], setKey);
    for (std::size_t i : {2u, 4u}) {
        ASSERT_EQ(commands[i].size(), 5u + 35 + 1);
        EXPECT_EQ(Bytes(commands[i].begin(), commands[i].begin() + 5), (Bytes{0x81, 0x2A, 0x9E, 0x9A, 35}));
        EXPECT_EQ(commands[i].back(), 0x80) << "Le: 1024 bits";
    }
    EXPECT_EQ(s.root->apps->currentSe, 1u);
    s.End();
}
TEST(WimiSigning, TwoSignaturesRestoreOnlyForTheFirstAndVerifyWithTheCertificate) {
    Fixture();
    EXPECT_EQ(wcd::run(Signing), 0);
}

// A 2048-bit key with a 4-byte path: the set-key command 80 22 41 B6 09 81
// 04 path 84 01 reference, and Le 0x00.
void LongKey() {
    Session s;
    ASSERT_TRUE(s.Open());
    ASSERT_TRUE(VerifySigningPin(s));
    SetKey(s.root->keys[2], {0x50, 0x15, 0x4B, 0x02}, 2, 2048, 1);
    s.root->apps->keyCount = 3;
    s.root->se = 0;
    Bytes data = DigestInfo(Text("long key"));
    Bytes out(256, 0);
    WimiSlBuffer d{data.data(), static_cast<std::uint16_t>(data.size())};
    WimiSlBuffer o{out.data(), 255};
    // An output shorter than the modulus: refused.
    EXPECT_EQ(wimi_sl_sign(s.root, 2, &d, &o), WIMI_SL_BAD_ARGUMENT);
    o.size = 256;
    const std::size_t before = s.card.log.size();
    ASSERT_EQ(s.Run([&] { return wimi_sl_sign(s.root, 2, &d, &o); }), 0);
    ASSERT_EQ(s.card.log.size(), before + 3);
    EXPECT_EQ(s.card.log[before], (Bytes{0x81, 0x22, 0xF3, 0x01}));
    EXPECT_EQ(s.card.log[before + 1], (Bytes{0x81, 0x22, 0x41, 0xB6, 0x09, 0x81, 0x04, 0x50, 0x15, 0x4B, 0x02, 0x84, 0x01, 0x02}));
    EXPECT_EQ(s.card.log[before + 2].back(), 0x00) << "Le: 2048 bits";
    // The card's key is of 1024 bits: a signature of 128 bytes.
    EXPECT_EQ(LastAction(), WIMI_SL_OP_SIGN);
    EXPECT_EQ(o.size, 128);
    s.End();
}
TEST(WimiSigning, A2048BitKeyWithAFourBytePathSendsSetKey0981AndLe00) {
    Fixture();
    EXPECT_EQ(wcd::run(LongKey), 0);
}

// The card's refusals, the arguments refused at once, and the limits of
// the data and output.
void SignRefusals() {
    Session s;
    ASSERT_TRUE(s.Open());
    Bytes data = DigestInfo(Text("refused"));
    Bytes out(128, 0xEE);
    WimiSlBuffer d{data.data(), static_cast<std::uint16_t>(data.size())};
    WimiSlBuffer o{out.data(), 128};
    s.root->se = 1;

    // Signing PIN not verified: the card answers 6982.
    ASSERT_EQ(s.Run([&] { return wimi_sl_sign(s.root, 1, &d, &o); }), 0);
    EXPECT_EQ(LastAction(), WIMI_SL_OP_SIGN + WIMI_SL_ACT_FAILED);
    EXPECT_EQ(s.root->result, WIMI_SL_RES_SECURITY);
    EXPECT_EQ(out, Bytes(128, 0xEE)) << "the output left unchanged";
    EXPECT_EQ(o.size, 128);
    ASSERT_TRUE(VerifySigningPin(s));

    struct Case {
        const char* what;
        int ins;         // the command answered
        Bytes answer;
        std::uint8_t result;
    };
    Bytes longer(129, 0x42);
    longer.insert(longer.end(), {0x90, 0x00});
    const Case cases[] = {
        {"restore 6982", 0x22, sw(0x6982), WIMI_SL_RES_SECURITY},
        {"restore 6600", 0x22, sw(0x6600), WIMI_SL_RES_SE},
        {"restore 6F00", 0x22, sw(0x6F00), WIMI_SL_RES_NO_DIAGNOSIS},
        {"sign 6600", 0x2A, sw(0x6600), WIMI_SL_RES_SE},
        {"sign 6A88", 0x2A, sw(0x6A88), WIMI_SL_RES_NOT_SUPPORTED},
        {"sign 6985", 0x2A, sw(0x6985), WIMI_SL_RES_NOT_SUPPORTED},
        {"sign 6581", 0x2A, sw(0x6581), WIMI_SL_RES_MEMORY},
        {"sign 9000 without a signature", 0x2A, sw(0x9000), WIMI_SL_RES_UNEXPECTED},
        {"sign 9000 longer than the output", 0x2A, longer, WIMI_SL_RES_UNEXPECTED},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        s.root->apps->currentSe = WIMI_SL_SE_NONE;  // the restore is sent
        s.card.script(k.answer, k.ins);
        ASSERT_EQ(s.Run([&] { return wimi_sl_sign(s.root, 1, &d, &o); }), 0);
        EXPECT_EQ(LastAction(), WIMI_SL_OP_SIGN + WIMI_SL_ACT_FAILED);
        EXPECT_EQ(s.root->result, k.result);
        EXPECT_EQ(out, Bytes(128, 0xEE));
        EXPECT_EQ(o.size, 128);
        EXPECT_EQ(s.root->operation, WIMI_SL_OP_NONE);
    }

    // Refused at once, nothing sent.
    Bytes big(256, 0x11);
    WimiSlBuffer d256{big.data(), 256}, d255{big.data(), 255}, empty{big.data(), 0}, noBytes{nullptr, 35};
    WimiSlBuffer o127{out.data(), 127}, noOut{nullptr, 128};
    const std::size_t before = s.card.log.size();
    struct Refusal {
        const char* what;
        std::uint8_t code;
        std::uint8_t got;
    };
    WimiSlContext* other = wcd::context(s.root);
    other->appIndex = 0;
    other->se = WIMI_SL_SE_NONE;
    const Refusal refusals[] = {
        {"no context", WIMI_SL_NO_CONTEXT, wimi_sl_sign(nullptr, 1, &d, &o)},
        {"no security environment", WIMI_SL_NO_SE, wimi_sl_sign(other, 1, &d, &o)},
        {"key index equal to the count", WIMI_SL_BAD_ARGUMENT, wimi_sl_sign(s.root, 2, &d, &o)},
        {"256 bytes of data", WIMI_SL_BAD_ARGUMENT, wimi_sl_sign(s.root, 1, &d256, &o)},
        {"no data", WIMI_SL_BAD_ARGUMENT, wimi_sl_sign(s.root, 1, &empty, &o)},
        {"a length without bytes", WIMI_SL_BAD_ARGUMENT, wimi_sl_sign(s.root, 1, &noBytes, &o)},
        {"no data descriptor", WIMI_SL_BAD_ARGUMENT, wimi_sl_sign(s.root, 1, nullptr, &o)},
        {"an output one byte short of the modulus", WIMI_SL_BAD_ARGUMENT, wimi_sl_sign(s.root, 1, &d, &o127)},
        {"an output without bytes", WIMI_SL_BAD_ARGUMENT, wimi_sl_sign(s.root, 1, &d, &noOut)},
        {"no output", WIMI_SL_BAD_ARGUMENT, wimi_sl_sign(s.root, 1, &d, nullptr)},
    };
    for (const Refusal& k : refusals) EXPECT_EQ(k.got, k.code) << k.what;
    EXPECT_EQ(s.card.log.size(), before);
    wcd::release(other);
    s.root->operation = WIMI_SL_OP_READ;
    EXPECT_EQ(wimi_sl_sign(s.root, 1, &d, &o), WIMI_SL_BUSY);
    s.root->operation = WIMI_SL_OP_NONE;
    // No channel open (the session closed): the commands would carry no
    // channel the card knows.
    const std::uint8_t channel = s.root->apps->channel;
    s.root->apps->channel = WIMI_SL_NO_CHANNEL;
    EXPECT_EQ(wimi_sl_sign(s.root, 1, &d, &o), WIMI_SL_NO_APPLICATION);
    s.root->apps->channel = channel;
    EXPECT_EQ(s.card.log.size(), before);

    // 255 bytes: sent whole in one command (too long for the key: the card
    // answers 6A80, 18).
    ASSERT_EQ(s.Run([&] { return wimi_sl_sign(s.root, 1, &d255, &o); }), 0);
    const std::vector<Bytes> signs = Seen(s.card, 0x2A, before);
    ASSERT_EQ(signs.size(), 1u);
    EXPECT_EQ(signs[0].size(), 5u + 255 + 1);
    EXPECT_EQ(signs[0][4], 255);
    EXPECT_EQ(s.root->result, WIMI_SL_RES_NOT_SUPPORTED);
    s.End();
}
TEST(WimiSigning, CardRefusalsGiveTheirResultsAndDataAbove255OrShortOutputsAre164) {
    Fixture();
    EXPECT_EQ(wcd::run(SignRefusals), 0);
}

// A signature queued behind a PIN verification starts by itself once the
// verification ends.
void SignQueued() {
    Session s;
    ASSERT_TRUE(s.Open());
    WimiSlContext* signer = wcd::context(s.root);
    ASSERT_NE(signer, nullptr);
    signer->appIndex = 0;
    signer->se = 1;
    Bytes pin = Text("5678");
    WimiSlBuffer v{pin.data(), 4};
    Bytes data = DigestInfo(Text("queued"));
    Bytes out(128, 0);
    WimiSlBuffer d{data.data(), static_cast<std::uint16_t>(data.size())};
    WimiSlBuffer o{out.data(), 128};
    ASSERT_EQ(wimi_sl_pin_verify(s.root, 1, &v), 0);
    ASSERT_EQ(wimi_sl_sign(signer, 1, &d, &o), 0);
    EXPECT_EQ(signer->phase, WIMI_SL_PHASE_NONE);
    wcd::settle();
    EXPECT_EQ(LastAction(), WIMI_SL_OP_SIGN);
    EXPECT_TRUE(Verifies(g_fixture + "/sign.der", data, out));
    wcd::release(signer);
    s.End();
}
TEST(WimiSigning, ASignatureQueuedBehindTheVerificationStartsByItself) {
    Fixture();
    EXPECT_EQ(wcd::run(SignQueued), 0);
}

}  // namespace
