// The SMS server's fuzz entry under the regular sanitizer build: series of
// inputs as the phone has them (the SIM start-up's answers; received
// DELIVERs with and without user data headers and ports, "//SCK" texts,
// class 0 and SIM data downloads, STATUS-REPORTs and a reserved type, each
// with the answers that follow; a send with the SIM card's and the
// network's answers; registrations, cell broadcast requests and pages;
// parameter writes and splits), each whole, cut short at every length and
// with every byte changed, then pseudo-random series. The TPDUs are built
// with libosmocore's encoders when it is installed. With
// R740_WRITE_FUZZ_SEEDS set to a folder the series are also written there,
// as the fuzzer's starting corpus.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#if defined(SMS_SERVER_HAVE_OSMOGSM)
extern "C" {
#include <osmocom/gsm/gsm_utils.h>
#include <osmocom/gsm/protocol/gsm_04_11.h>
#include <osmocom/gsm/gsm0411_utils.h>
}
#endif

#include "sms_server_fuzz_entry.h"
#include "sms_server_msg.h"

namespace sms_server_fuzz_replay_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Rec(std::uint8_t kind, const Bytes& bytes) {
    Bytes r = {static_cast<std::uint8_t>(bytes.size()), kind};
    r.insert(r.end(), bytes.begin(), bytes.end());
    return r;
}

Bytes Cat(const std::vector<Bytes>& parts) {
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

// ---- TPDUs ----

Bytes Address(const std::string& number) {
#if defined(SMS_SERVER_HAVE_OSMOGSM)
    std::uint8_t oa[12] = {};
    const bool plus = !number.empty() && number[0] == '+';
    const int n = gsm340_gen_oa(oa, sizeof oa, plus ? 1 : 0, 1, plus ? number.c_str() + 1 : number.c_str());
    return Bytes(oa, oa + n);
#else
    // 4 digits, national.
    (void)number;
    return {0x04, 0x81, 0x21, 0x43};
#endif
}

// {UDL, octets...} of a 7-bit text.
Bytes Packed(const std::string& text) {
#if defined(SMS_SERVER_HAVE_OSMOGSM)
    std::uint8_t out[200] = {};
    int octets = 0;
    const int septets = gsm_7bit_encode_n(out, sizeof out, text.c_str(), &octets);
    Bytes b = {static_cast<std::uint8_t>(septets)};
    b.insert(b.end(), out, out + octets);
    return b;
#else
    Bytes b = {static_cast<std::uint8_t>(text.size())};
    for (char c : text) b.push_back(static_cast<std::uint8_t>(c));
    return b;
#endif
}

Bytes Stamp() {
#if defined(SMS_SERVER_HAVE_OSMOGSM)
    std::uint8_t scts[7];
    gsm340_gen_scts(scts, std::time_t{1700000000});
    return Bytes(scts, scts + 7);
#else
    return {0x32, 0x11, 0x41, 0x22, 0x13, 0x02, 0x00};
#endif
}

Bytes Deliver(std::uint8_t first, std::uint8_t pid, std::uint8_t dcs, const Bytes& ud) {
    Bytes t = {first};
    const Bytes oa = Address("+447700900456");
    t.insert(t.end(), oa.begin(), oa.end());
    t.insert(t.end(), {pid, dcs});
    const Bytes s = Stamp();
    t.insert(t.end(), s.begin(), s.end());
    t.insert(t.end(), ud.begin(), ud.end());
    return t;
}

Bytes StatusReport(bool with_text) {
    Bytes t = {0x06, 0x2A};
    const Bytes ra = Address("+4915112345678");
    t.insert(t.end(), ra.begin(), ra.end());
    const Bytes s = Stamp();
    t.insert(t.end(), s.begin(), s.end());
    t.insert(t.end(), s.begin(), s.end());
    t.push_back(0x00);  // TP-ST
    if (with_text) {
        t.insert(t.end(), {0x07, 0x00, 0x00});  // TP-PI, TP-PID, TP-DCS
        const Bytes ud = Packed("Delivered!");
        t.insert(t.end(), ud.begin(), ud.end());
    }
    return t;
}

// 0xC80: flags 0, the service centre, the TPDU.
Bytes Received(const Bytes& tpdu) {
    Bytes b = {0, 8, 0x07, 0x91, 0x44, 0x77, 0x00, 0x09, 0x10, 0x32};
    b.insert(b.end(), tpdu.begin(), tpdu.end());
    return b;
}

// Another primitive: 0xC81 + index, then its fields.
Bytes Prim(std::uint16_t id, const Bytes& fields) {
    Bytes b = {static_cast<std::uint8_t>(id - 0xC81)};
    b.insert(b.end(), fields.begin(), fields.end());
    return b;
}

// A message of another server (0x14, 0x0A, 0x31, 0x43, 0x02 by index).
Bytes Other(std::uint8_t index, const Bytes& payload) {
    Bytes b = {index};
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

std::vector<Bytes> Seeds() {
    // What follows a received message: the memory server's write reply, the
    // network's report answer, a receiver's answer.
    const Bytes stored = Rec(SMS_FUZZ_OTHER, Other(0, {1, 0x01, 0, 2, 0, 1, 2, 3, 0, 0, 0, 0}));
    const Bytes full = Rec(SMS_FUZZ_OTHER, Other(0, {1, 0x01, 3, 1, 0, 0, 2, 3, 0, 0, 0, 2,
                                                      0x02, 12, 1, 0, 0, 10, 0, 10, 0, 0, 1, 0,
                                                      0x02, 12, 2, 0, 0, 10, 0, 1, 0, 0, 0, 0}));
    const Bytes report_sent = Rec(SMS_FUZZ_PRIMITIVE, Prim(0xC88, {}));
    const Bytes report_error = Rec(SMS_FUZZ_PRIMITIVE, Prim(0xC89, {1, 22}));
    const Bytes routed = Rec(SMS_FUZZ_ROUTED_ANSWER, {0, 0x09, 0, 0, 0, 0, 0, 1, 0x06, 16, 0x00, 0, 0, 0, 0, 2,
                                                      0x09, 4, 1, 0x07, 0x0A, 8, 0, 0, 0x80, 4, 0, 0});
    const Bytes routed_rejected = Rec(SMS_FUZZ_ROUTED_ANSWER, {0, 0x09, 1, 0xD5, 0, 0, 0, 0});
    const auto receive = [&](const Bytes& tpdu, const std::vector<Bytes>& after) {
        std::vector<Bytes> parts = {Rec(SMS_FUZZ_RECEIVED, Received(tpdu))};
        parts.insert(parts.end(), after.begin(), after.end());
        return Cat(parts);
    };
    // User data with a header: the application port element (0x05, 16
    // bits), 8-bit data.
    Bytes port_ud = {11, 6, 0x05, 0x04, 0x0B, 0x84, 0x23, 0xF0, 'a', 'b', 'c', 'd'};
    port_ud[0] = static_cast<std::uint8_t>(port_ud.size() - 1);
    // Concatenation element and 7-bit text after it.
    Bytes concat_ud = {0, 5, 0x00, 0x03, 0x17, 0x02, 0x01};
    const Bytes text = Packed("part one of two");
    concat_ud.insert(concat_ud.end(), text.begin() + 1, text.end());
    concat_ud[0] = static_cast<std::uint8_t>(text[0] + 7);

    // The SIM card ready, and the answers of the start-up.
    Bytes net_state = {3, 0x01, 0, 1, 0x09, 16};
    net_state.resize(4 + 16, 0);
    net_state[4 + 15] = 1;
    const Bytes startup = Cat({
        Rec(SMS_FUZZ_SIM, {0, 0xED, 5, 0x2B, 8, 1}),
        Rec(SMS_FUZZ_OTHER, Other(1, net_state)),
        Rec(SMS_FUZZ_SIM, {1, 0xBD, 0x54, 1, 0x12, 1}),
        Rec(SMS_FUZZ_SIM, {1, 0x24, 0x1F, 1, 2, 0}),
        Rec(SMS_FUZZ_SIM, {1, 0xBD, 0x52, 1, 1, 0xE9, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                           0xFF, 0xFF, 0xFF, 0xFF, 7, 0x91, 0x44, 0x77, 0, 9, 0x10, 0x32, 0xFF, 0xFF, 0xFF, 0xFF,
                           0xA7, 3, 0, 0, 0, 'W', 0, 'k', 0, 0}),
        Rec(SMS_FUZZ_SIM, {1, 0xBD, 0x52, 0, 2}),
        Rec(SMS_FUZZ_SIM, {0x34, 0x14, 0x11, 1, 0x30, 0, 0, 0, 0, 0, 3, 0}),
        Rec(SMS_FUZZ_SIM, {0x35, 0xD1, 0x6C, 1, 2, 0, 0, 0, 0, 50, 0xFF, 0xFF}),
        Rec(SMS_FUZZ_OTHER, Other(0, {2, 0x09, 0, 2, 0x02, 12, 1, 0, 0, 10, 0, 1, 0, 0, 0, 0,
                                      0x02, 12, 2, 0, 0, 10, 0, 1, 0, 0, 0, 0})),
        Rec(SMS_FUZZ_PRIMITIVE, Prim(0xC86, {1})),
        Rec(SMS_FUZZ_SIM, {2, 0xBD, 0x55, 1}),
    });

    // A send: the submit to +4915112345678 with TP-SRR, the SIM card's
    // answers, the network's acknowledgement, the report stored.
    const Bytes submit = {1, 0x02, 0, 1, 0, 0, 0, 1, 0x02, 36, 0x21, 0, 0, 0, 0, 3,
                          0x82, 8, 1, 4, 4, 0x81, 0x21, 0x43,
                          0x82, 12, 2, 8, 7, 0x91, 0x44, 0x77, 0x00, 0x09, 0x10, 0x32,
                          0x80, 8, 1, 1, 0x41, 0, 0, 0};
    const Bytes long_submit = {2, 0x02, 0, 0, 0, 0, 0, 1, 0x13, 0, 0, 44, 0x01, 0, 0, 0, 0, 0, 0, 3,
                               0x82, 8, 1, 4, 4, 0x81, 0x21, 0x43,
                               0x82, 12, 2, 8, 7, 0x91, 0x44, 0x77, 0x00, 0x09, 0x10, 0x32,
                               0x12, 0, 0, 12, 0, 4, 0, 4, 0x41, 0x21, 0x31, 0x08};
    const Bytes send = Cat({
        Rec(SMS_FUZZ_SEND, submit),
        Rec(SMS_FUZZ_SIM, {0x34, 0x14, 0x11, 1, 0x00, 0, 0, 0, 0, 0, 0, 0}),
        Rec(SMS_FUZZ_SIM, {1, 0xBD, 0x54, 1, 0x12, 1}),
        Rec(SMS_FUZZ_SEND, submit),  // a second while the first runs
        Rec(SMS_FUZZ_PRIMITIVE, Prim(0xC82, {10, 0x01, 0x07, 0x32, 0x11, 0x41, 0x22, 0x13, 0x02, 0x00, 0, 0, 0})),
        stored,
        Rec(SMS_FUZZ_SIM, {2, 0xBD, 0x55, 1}),
        Rec(SMS_FUZZ_SEND, long_submit),
        Rec(SMS_FUZZ_SIM, {0x34, 0x14, 0x11, 1, 0x30, 0, 0, 0, 0, 0, 0, 0}),
        Rec(SMS_FUZZ_SIM, {3, 0x69, 0xFA, 0x59, 0, 0, 0, 0, 0xB6}),
        Rec(SMS_FUZZ_PRIMITIVE, Prim(0xC81, {0x2A, 0, 3, 0x01, 0xC0, 0x00})),
        Rec(SMS_FUZZ_OTHER, Other(2, {0, 0x1E, 1, 0})),
        Rec(SMS_FUZZ_TIMER, {}),
    });

    const Bytes ports = Cat({
        Rec(SMS_FUZZ_PORTS, {4, 0x06, 1, 1, 0, 20, SMS_PORT_BY_CLASS, 6, 0, 0, 0, 1, 0, 0, 1, 0, 11, 0, 0, 0}),
        Rec(SMS_FUZZ_PORTS, {5, 0x06, 1, 1, 0, 20, SMS_PORT_BY_ORIGINATOR, 0, 0, 0, 0, 1, 0, 0, 4, 0, 4, 0x81,
                             0x21, 0x43}),
        Rec(SMS_FUZZ_CB_TOPICS, {6, 0x0B, 1, 8, 0, 2, 1, 0, 0x00, 0x00, 50, 221, 1}),
        Rec(SMS_FUZZ_CB_ROUTING, {7, 0x0E, 1, 8, 0, 1, 1, 0, 0x00, 221, 0x01}),
        Rec(SMS_FUZZ_PRIMITIVE, Prim(0xC83, {0x12, 0x34, 0x00, 50, 0x0F, 0x11, 'H', 'i'})),
        Rec(SMS_FUZZ_PRIMITIVE, Prim(0xC84, {0x12, 0x34, 0x00, 221, 0x00, 0x11, 'H', 'i'})),
        Rec(SMS_FUZZ_CB_TOPICS, {8, 0x0B, 0, 8, 0, 0, 0, 0}),
        Rec(SMS_FUZZ_PORTS, {9, 0x06, 0, 1, 0, 20, SMS_PORT_BY_CLASS, 6, 0, 0, 0, 1, 0, 0, 1, 0, 11, 0, 0, 0}),
    });

    const Bytes params = Cat({
        Rec(SMS_FUZZ_PARAMS_WRITE, {10, 0x12, 0, 1, 0x0B, 28, 1, 0x1D, 0, 0, 0, 2, 0x82, 12, 2, 8, 7, 0x91, 0x44,
                                    0x77, 0x00, 0x09, 0x10, 0x32, 0x81, 8, 4, 0, 0, 'A', 0, 0}),
        Rec(SMS_FUZZ_SIM, {10, 0x24, 0x1F, 1, 2, 0}),
        Rec(SMS_FUZZ_SIM, {10, 0xBD, 0x52, 1, 1, 0xE9}),
        Rec(SMS_FUZZ_SIM, {10, 0xBD, 0x53, 0}),
        Rec(SMS_FUZZ_SPLIT, {11, 0x20, 0, 1, 0x13, 0, 0, 44, 0x01, 0, 0, 0, 0, 0, 0, 3,
                             0x82, 8, 1, 4, 4, 0x81, 0x21, 0x43,
                             0x82, 12, 2, 8, 7, 0x91, 0x44, 0x77, 0x00, 0x09, 0x10, 0x32,
                             0x12, 0, 0, 12, 0, 4, 0, 4, 0x41, 0x21, 0x31, 0x08}),
        Rec(SMS_FUZZ_OTHER, Other(4, {12, 0x18, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0})),
        Rec(SMS_FUZZ_OTHER, Other(3, {0, 0x09, 12, 0})),
        // A count left waiting for the card when the server stops: its
        // client is given back once.
        Rec(SMS_FUZZ_OTHER, Other(4, {13, 0x16, 0, 0})),
    });

    Bytes reserved = {0x03};
    reserved.resize(200, 0x5A);
    return {
        startup,
        receive(Deliver(0x04, 0, 0, Packed("hello")), {stored, report_sent}),
        receive(Deliver(0x44, 0, 0x04, port_ud), {routed, report_sent}),
        receive(Deliver(0x04, 0, 0, Packed("//SCK5F hello")), {routed_rejected, report_error}),
        receive(Deliver(0x04, 0, 0, Packed("//SCKL23F0 x")), {routed, report_sent}),
        receive(Deliver(0x44, 0, 0, concat_ud), {stored, report_sent}),
        receive(Deliver(0x04, 0, 0x10, Packed("flash")), {report_sent}),
        receive(Deliver(0x04, 0x7F, 0x16, {3, 0x02, 0x70, 0x00}), {routed, report_sent}),
        receive(Deliver(0x04, 0, 0x12, Packed("class 2")), {full, report_error}),
        receive(StatusReport(false), {stored, report_sent}),
        receive(StatusReport(true), {stored, report_sent}),
        receive(reserved, {stored, report_sent}),
        Cat({Rec(SMS_FUZZ_RECEIVED, Received(Deliver(0x04, 0, 0, Packed("one")))),
             Rec(SMS_FUZZ_RECEIVED, Received(Deliver(0x04, 0, 0, Packed("two")))), stored, report_sent, stored,
             report_sent}),
        send,
        ports,
        params,
    };
}

void WriteSeeds(const std::vector<Bytes>& seeds) {
    const char* folder = std::getenv("R740_WRITE_FUZZ_SEEDS");
    if (!folder) return;
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = std::string(folder) + "/sms_server_" + std::to_string(i);
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(seeds[i].data(), 1, seeds[i].size(), f);
            std::fclose(f);
        }
    }
}

TEST(SmsServerFuzzReplay, SeriesWholeCutAndChangedRunClean) {
    const std::vector<Bytes> seeds = Seeds();
    WriteSeeds(seeds);
    for (const Bytes& seed : seeds) {
        for (std::size_t n = 0; n <= seed.size(); ++n) ASSERT_EQ(sms_server_fuzz_one(seed.data(), n), 0);
        for (std::size_t i = 0; i < seed.size(); ++i) {
            for (const int v : {0x00, 0xFF, seed[i] ^ 0x80, seed[i] + 1}) {
                Bytes changed = seed;
                changed[i] = static_cast<std::uint8_t>(v);
                ASSERT_EQ(sms_server_fuzz_one(changed.data(), changed.size()), 0);
            }
        }
    }
}

TEST(SmsServerFuzzReplay, PseudoRandomSeriesRunClean) {
    std::mt19937 random(740);
    Bytes input;
    for (int i = 0; i < 3000; ++i) {
        input.resize(random() % 400);
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 3 == 0 ? random() % 16 : random());
        ASSERT_EQ(sms_server_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace

}  // namespace sms_server_fuzz_replay_test
