// The simulated WIM card itself, command by command: the fixture's
// PKCS#15 files as the WIM's decoders read them, the channels, the PIN and
// PUK counters, signing with the fixture's key, and the switches.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "wimi_der.h"
#include "wimi_sim_card.h"

namespace {

using simwim::Bytes;
using simwim::Card;
using simwim::sw;

Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
std::uint16_t Sw(const Bytes& answer) {
    return answer.size() < 2 ? 0 : static_cast<std::uint16_t>(answer[answer.size() - 2] << 8 | answer.back());
}
Bytes Pin(const std::string& digits) {
    Bytes b(digits.begin(), digits.end());
    b.resize(8, 0xFF);
    return b;
}
Bytes Command(std::uint8_t ins, std::uint8_t p1, std::uint8_t p2, const Bytes& data = {}) {
    Bytes c = {0x00, ins, p1, p2};
    if (!data.empty()) {
        c.push_back(static_cast<std::uint8_t>(data.size()));
        c = Cat(c, data);
    }
    return c;
}

class SimCard : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = simwim::make_fixture(WIMI_CARD_SCRIPT);
        ASSERT_FALSE(folder.empty()) << "the fixture writer failed";
    }
    static void TearDownTestSuite() {
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }
    void SetUp() override { ASSERT_TRUE(simwim::load(card, folder)); }
    Bytes File(const std::string& fid) {
        Bytes p = {0x50, 0x15, static_cast<std::uint8_t>(std::stoi(fid.substr(0, 2), nullptr, 16)),
                   static_cast<std::uint8_t>(std::stoi(fid.substr(2), nullptr, 16))};
        const Bytes* f = card.file(p);
        return f ? *f : Bytes{};
    }
    static std::string folder;
    Card card;
};
std::string SimCard::folder;

WimiBuf View(const Bytes& b) { return {b.data(), static_cast<std::uint16_t>(b.size())}; }
std::string Text(WimiBuf b) { return std::string(reinterpret_cast<const char*>(b.data), b.length); }

TEST_F(SimCard, TheFixturesFilesDecodeAsTheWimReadsThem) {
    WimiP15TokenInfo token{};
    const Bytes info = File("5032");
    ASSERT_EQ(wimi_p15_tokeninfo_decode(View(info), &token), 0);
    EXPECT_EQ(Text(token.label), "WIM-1");
    EXPECT_EQ(token.securityEnvironment[0], 1);  // owner arc 1
    EXPECT_EQ(token.securityEnvironment[2], 2);  // owner arc 3
    EXPECT_EQ(Bytes(token.serialNumber.data, token.serialNumber.data + token.serialNumber.length),
              (Bytes{1, 2, 3, 4, 5}));

    const Bytes odf = File("5031");
    WimiDerCursor c{};
    ASSERT_EQ(wimi_der_open(&c, View(odf)), 0);
    std::vector<int> types;
    std::uint8_t type = 0;
    WimiP15Path path{};
    while (wimi_p15_odf_entry_decode(&c, &type, &path) == 0) types.push_back(type);
    EXPECT_EQ(types, (std::vector<int>{8, 0, 4, 5, 7}));

    const Bytes aodf = File("4401");
    ASSERT_EQ(wimi_der_open(&c, View(aodf)), 0);
    std::vector<std::string> pins;
    WimiP15Pin pin{};
    while (wimi_p15_aodf_entry_decode(&c, &pin) == 0) {
        pins.push_back(Text(pin.label));
        EXPECT_EQ(pin.storedLength, 8);
        EXPECT_EQ(pin.padChar, 0xFF);
    }
    EXPECT_EQ(pins, (std::vector<std::string>{"General PIN", "Signing PIN"}));

    const Bytes prkdf = File("4402");
    ASSERT_EQ(wimi_der_open(&c, View(prkdf)), 0);
    std::vector<int> refs;
    WimiP15Key key{};
    while (wimi_p15_prkdf_entry_decode(&c, &key) == 0) {
        refs.push_back(key.keyReference);
        EXPECT_EQ(key.id.length, 20);
        EXPECT_EQ(key.modulusLength, 1024);
    }
    EXPECT_EQ(refs, (std::vector<int>{1, 2}));

    // Two certificates, then the free space as padding.
    const Bytes cdf = File("4403");
    ASSERT_EQ(wimi_der_open(&c, View(cdf)), 0);
    int certs = 0, skips = 0;
    WimiP15Cert cert{};
    for (int r; (r = wimi_p15_cdf_entry_decode(&c, &cert)) != WIMI_P15_END;) {
        ASSERT_TRUE(r == 0 || r == WIMI_P15_SKIP) << r;
        if (r == 0) {
            ++certs;
            EXPECT_EQ(cert.flags, 0x4000);
            EXPECT_EQ(cert.path.length, File(certs == 1 ? "4341" : "4342").size());
        } else {
            ++skips;
        }
    }
    EXPECT_EQ(certs, 2);
    EXPECT_GE(skips, 1);
    const Bytes trusted = File("4404");
    ASSERT_EQ(wimi_der_open(&c, View(trusted)), 0);
    ASSERT_EQ(wimi_p15_cdf_entry_decode(&c, &cert), 0);
    EXPECT_NE(cert.authority, 0);
}

TEST_F(SimCard, ChannelsOpenUpToThreeAndClose) {
    EXPECT_EQ(card.apdu({0x00, 0x70, 0x00, 0x00, 0x01}), (Bytes{1, 0x90, 0x00}));
    EXPECT_EQ(card.apdu({0x00, 0x70, 0x00, 0x00, 0x01}), (Bytes{2, 0x90, 0x00}));
    EXPECT_EQ(card.apdu({0x00, 0x70, 0x00, 0x00, 0x01}), (Bytes{3, 0x90, 0x00}));
    EXPECT_EQ(Sw(card.apdu({0x00, 0x70, 0x00, 0x00, 0x01})), 0x6A81);
    EXPECT_EQ(Sw(card.apdu({0x02, 0x70, 0x80, 0x02})), 0x9000);
    EXPECT_FALSE(card.channel_open(2));
    EXPECT_EQ(Sw(card.apdu({0x82, 0xB0, 0x00, 0x00, 0x01})), 0x6881) << "a closed channel";
    EXPECT_EQ(Sw(card.apdu({0x02, 0x70, 0x80, 0x02})), 0x6881);
}

TEST_F(SimCard, SelectAndBinaryCommandsFollowTheTree) {
    Bytes aid = {0xA0, 0x00, 0x00, 0x00, 0x63, 'P', 'K', 'C', 'S', '-', '1', '5'};
    EXPECT_EQ(Sw(card.apdu(Command(0xA4, 0x04, 0x00, aid))), 0x9000);
    Bytes wrongAid = aid;
    wrongAid.back() = '6';
    EXPECT_EQ(Sw(card.apdu(Command(0xA4, 0x04, 0x00, wrongAid))), 0x6A82);
    EXPECT_EQ(card.apdu({0x80, 0xA4, 0x00, 0x00, 0x02, 0x50, 0x31, 0x00}),
              Cat({0x62, 0x0B, 0x80, 0x02, 0x00, static_cast<std::uint8_t>(File("5031").size()), 0x82, 0x01, 0x01, 0x83,
                   0x02, 0x50, 0x31},
                  sw(0x9000)));
    EXPECT_EQ(Sw(card.apdu({0x80, 0xA4, 0x00, 0x00, 0x02, 0x77, 0x77, 0x00})), 0x6A82);
    const Bytes odf = File("5031");
    EXPECT_EQ(card.apdu({0x80, 0xB0, 0x00, 0x02, 0x03}), Cat(Bytes(odf.begin() + 2, odf.begin() + 5), sw(0x9000)));
    // Past the end: the bytes there are, with 6282; at the end, 6B00.
    EXPECT_EQ(Sw(card.apdu({0x80, 0xB0, 0x00, static_cast<std::uint8_t>(odf.size() - 1), 0x05})), 0x6282);
    EXPECT_EQ(Sw(card.apdu({0x80, 0xB0, 0x00, static_cast<std::uint8_t>(odf.size()), 0x01})), 0x6B00);
    EXPECT_EQ(Sw(card.apdu({0x80, 0xD6, 0x00, 0x00, 0x02, 0xAB, 0xCD})), 0x9000);
    EXPECT_EQ(File("5031")[0], 0xAB);
    EXPECT_EQ(Sw(card.apdu({0x80, 0xD6, 0x00, static_cast<std::uint8_t>(odf.size() - 1), 0x02, 1, 2})), 0x6A84);

    // The switches.
    card.omitFileSize = true;
    Bytes a = card.apdu({0x80, 0xA4, 0x00, 0x00, 0x02, 0x50, 0x31, 0x00});
    EXPECT_EQ(a[2], 0x82) << "no 80 02";
    card.refuseClass80 = {0xA4};
    EXPECT_EQ(Sw(card.apdu({0x80, 0xA4, 0x00, 0x00, 0x02, 0x50, 0x31, 0x00})), 0x6E00);
    EXPECT_EQ(Sw(card.apdu({0x00, 0xA4, 0x00, 0x00, 0x02, 0x50, 0x31, 0x00})), 0x9000);
    EXPECT_EQ(Sw(card.apdu({0x80, 0xB0, 0x00, 0x00, 0x01})), 0x9000);
    card.script(sw(0x6F00), 0xB0);
    card.script(sw(0x6581));
    EXPECT_EQ(Sw(card.apdu({0x00, 0xA4, 0x00, 0x00, 0x02, 0x50, 0x31, 0x00})), 0x6581);
    EXPECT_EQ(Sw(card.apdu({0x80, 0xB0, 0x00, 0x00, 0x01})), 0x6F00);
    EXPECT_EQ(Sw(card.apdu({0x80, 0xB0, 0x00, 0x00, 0x01})), 0x9000);
}

TEST_F(SimCard, PinsCountTriesBlockAndAreUnblockedByTheirPuk) {
    // Not verified yet: VERIFY without data tells the tries left.
    EXPECT_EQ(Sw(card.apdu(Command(0x20, 0x00, 0x01))), 0x63C3);
    EXPECT_EQ(Sw(card.apdu(Command(0x20, 0x00, 0x01, Pin("1111")))), 0x63C2);
    EXPECT_EQ(Sw(card.apdu(Command(0x20, 0x00, 0x01))), 0x63C2);
    EXPECT_EQ(Sw(card.apdu(Command(0x20, 0x00, 0x01, Pin("1234")))), 0x9000);
    EXPECT_EQ(Sw(card.apdu(Command(0x20, 0x00, 0x01))), 0x9000);
    EXPECT_EQ(card.pin(1)->tries, 3);
    EXPECT_EQ(Sw(card.apdu(Command(0x20, 0x00, 0x01, {'1', '2', '3', '4'}))), 0x6700) << "not padded";

    // Three wrong tries block it; the right one then too.
    for (std::uint16_t expected : {0x63C2, 0x63C1, 0x6983})
        EXPECT_EQ(Sw(card.apdu(Command(0x20, 0x00, 0x01, Pin("0000")))), expected);
    EXPECT_EQ(Sw(card.apdu(Command(0x20, 0x00, 0x01, Pin("1234")))), 0x6983);
    // A wrong PUK counts down the PUK; the right one sets a new PIN.
    EXPECT_EQ(Sw(card.apdu(Command(0x2C, 0x00, 0x01, Cat(Pin("11111111"), Pin("4321"))))), 0x63C2);
    EXPECT_EQ(Sw(card.apdu(Command(0x2C, 0x00, 0x01, Cat(Pin("12345678"), Pin("4321"))))), 0x9000);
    EXPECT_EQ(Sw(card.apdu(Command(0x20, 0x00, 0x01, Pin("4321")))), 0x9000);
    EXPECT_EQ(card.pin(0x81)->tries, 3);

    // Change, disable, enable.
    EXPECT_EQ(Sw(card.apdu(Command(0x24, 0x00, 0x01, Cat(Pin("4321"), Pin("9999"))))), 0x9000);
    EXPECT_EQ(Sw(card.apdu(Command(0x24, 0x00, 0x01, Cat(Pin("4321"), Pin("8888"))))), 0x63C2);
    EXPECT_EQ(Sw(card.apdu(Command(0x26, 0x00, 0x01, Pin("9999")))), 0x9000);
    EXPECT_FALSE(card.pin(1)->enabled);
    EXPECT_EQ(Sw(card.apdu(Command(0x20, 0x00, 0x01))), 0x9000);
    EXPECT_EQ(Sw(card.apdu(Command(0x28, 0x00, 0x01, Pin("9999")))), 0x9000);
    EXPECT_TRUE(card.pin(1)->enabled);
    EXPECT_EQ(Sw(card.apdu(Command(0x20, 0x00, 0x07, Pin("9999")))), 0x6A88) << "no such PIN";
}

TEST_F(SimCard, ASignatureNeedsItsPinAndVerifiesWithTheCertificatesKey) {
    // SHA-1 DigestInfo of some data.
    Bytes digestInfo = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E, 0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14};
    for (int i = 0; i < 20; ++i) digestInfo.push_back(static_cast<std::uint8_t>(i * 13));
    Bytes pso = Cat(Command(0x2A, 0x9E, 0x9A, digestInfo), {0x00});
    EXPECT_EQ(Sw(card.apdu(pso)), 0x6985) << "no key chosen";
    EXPECT_EQ(Sw(card.apdu(Command(0x22, 0x41, 0xB6, {0x84, 0x01, 0x02}))), 0x9000);
    EXPECT_EQ(Sw(card.apdu(pso)), 0x6982) << "the signing PIN not verified";
    EXPECT_EQ(Sw(card.apdu(Command(0x20, 0x00, 0x02, Pin("5678")))), 0x9000);
    const Bytes answer = card.apdu(pso);
    ASSERT_EQ(answer.size(), 128u + 2);
    EXPECT_EQ(Sw(answer), 0x9000);

    // Checked against the public key of the fixture's signing certificate.
    std::ifstream in(folder + "/sign.der", std::ios::binary);
    const Bytes der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const unsigned char* p = der.data();
    X509* x = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    ASSERT_NE(x, nullptr);
    EVP_PKEY* key = X509_get_pubkey(x);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    ASSERT_EQ(EVP_PKEY_verify_init(ctx), 1);
    ASSERT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING), 1);
    EXPECT_EQ(EVP_PKEY_verify(ctx, answer.data(), 128, digestInfo.data(), digestInfo.size()), 1);
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(key);
    X509_free(x);

    // RESTORE forgets the key; a path to the key file names it again.
    EXPECT_EQ(Sw(card.apdu(Command(0x22, 0xF3, 0x01))), 0x9000);
    EXPECT_EQ(Sw(card.apdu(pso)), 0x6985);
    EXPECT_EQ(Sw(card.apdu(Command(0x22, 0x41, 0xB6, {0x81, 0x04, 0x4B, 0x02, 0x50, 0x02}))), 0x9000);
    EXPECT_EQ(Sw(card.apdu(pso)), 0x9000);
}

}  // namespace
