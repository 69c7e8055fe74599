/*
 * Plays the OBEX server, the WDP server and the application around a store, and checks what the
 * store sends back, all through the vsh harness. A test calls begin() first, then feeds OBEX
 * indications in and takes the store's answers one by one; the longer helpers string such steps
 * into one exchange. The harness's records are the shared state: begin() and expect_send_taken()
 * end by clearing them, so a later check sees only newer messages.
 */
#include "versit_store_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "kmf_msg.h"

namespace vst {

namespace {
// Message ids of resource 0x36.
constexpr std::uint8_t kPutData = 0x13;
constexpr std::uint8_t kPutDataResp = 0x14;
constexpr std::uint8_t kGetDataResp = 0x1E;
constexpr std::uint8_t kFinal = 1;
}  // namespace

void begin() {
    vsh::start();
    vsh::start_stores();
    vsh::settle();
    vsh::clear_all();
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
// The search resumes one character after each match, so overlapping matches count: "aa" is found
// twice in "aaa".
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

void put_data(std::uint8_t session, const std::string& body, bool final_packet) {
    vsh::obex(vsh::obex_std(kPutData, session, {vsh::body_item(body, final_packet)}, final_packet ? kFinal : 0));
}
void put_no_body(std::uint8_t session, bool final_packet) {
    vsh::obex(vsh::obex_std(kPutData, session, {}, final_packet ? kFinal : 0));
}

GetAnswer next_get_data(std::uint8_t session) {
    vsh::ObexSent s = vsh::obex_next(kGetDataResp);
    GetAnswer a;
    // Byte 3 is the final flag here and the status follows in byte 4; in the put data response
    // byte 3 is already the status. has_body tells an absent Body from an empty one.
    a.final_flag = s.head[3];
    a.status = s.head[4];
    a.has_body = s.find(0x48) != nullptr;
    a.body = s.text(0x48);
    EXPECT_EQ(s.head[2], session);
    return a;
}

std::uint8_t next_put_status(std::uint8_t session) {
    vsh::ObexSent s = vsh::obex_next(kPutDataResp);
    EXPECT_EQ(s.head[2], session);
    return s.head[3];
}

std::set<std::uint8_t> handles_seen(std::uint16_t key, const std::set<std::uint8_t>& handles) {
    std::set<std::uint8_t> seen;
    for (const vsh::Received& r : vsh::received(vsh::Who::Wdp))
        if (r.key == key && r.payload.size() >= 3 && handles.count(r.payload[2])) seen.insert(r.payload[2]);
    return seen;
}

vsh::Bytes take(std::uint8_t* m) {
    EXPECT_NE(m, nullptr);
    if (!m) return {};
    vsh::Bytes out(m, m + kmf_payload_available(m));
    CM_KMFMes_Free(m);
    return out;
}

std::vector<vsh::Received> keyed(vsh::Who who, std::uint16_t key) {
    std::vector<vsh::Received> out;
    for (const vsh::Received& r : vsh::received(who))
        if (r.key == key) out.push_back(r);
    return out;
}

// The ASSERTs leave only this helper, so the calling test goes on after a failure. Byte 1 of the
// answer is not compared.
void expect_status(std::uint16_t key, std::uint8_t status, std::uint8_t tid) {
    auto r = vsh::take_key(vsh::Who::App, key);
    ASSERT_TRUE(r) << std::hex << key;
    ASSERT_GE(r->payload.size(), 3u);
    EXPECT_EQ(r->payload[0], tid) << std::hex << key;
    EXPECT_EQ(r->payload[2], status) << std::hex << key;
}

void expect_ports_released(std::span<const std::uint8_t> handles) {
    // Settling first lets releases still under way reach the record. Each handle is then checked
    // by itself, so a failure names every port that is missing.
    vsh::settle();
    for (std::uint8_t h : handles) {
        bool seen = false;
        for (const vsh::Received& r : keyed(vsh::Who::Wdp, 0x2611))
            if (r.payload.size() >= 3 && r.payload[2] == h) seen = true;
        EXPECT_TRUE(seen) << "handle " << int(h) << " not released";
    }
}

vsh::ObexSent put_to_data(std::uint8_t session, std::uint32_t length, vsh::ObexSent* headers) {
    // The exchange starts with the answer to the store's connect request (100 accepts); the
    // request 0x01 itself is not read here.
    vsh::obex(vsh::obex_std(0x02, session, {}, 100));
    vsh::obex(vsh::obex_connect(0x03, session, 100));
    *headers = vsh::obex_next(0x0D);
    EXPECT_EQ(headers->head[2], session);
    const vsh::Item* item = headers->find(0xC3);
    EXPECT_TRUE(item);
    if (item && item->value.size() == 4) {
        std::uint32_t v;
        std::memcpy(&v, item->value.data(), 4);
        EXPECT_EQ(v, length);
    }
    vsh::obex(vsh::obex_std(0x0E, session, {}, 100));
    return vsh::obex_next(0x0F);
}

void expect_send_taken(const vsh::Bytes& request, std::uint16_t answer_key, std::uint16_t result_key,
                       std::uint8_t result_tid, std::uint8_t session) {
    vsh::app_send(request);
    expect_status(answer_key, 0, 0x55);
    EXPECT_EQ(vsh::obex_next(0x01).head[1], 0x01);
    // Any result but 100 refuses the connect; 101 ends the send without a put.
    vsh::obex(vsh::obex_std(0x02, session, {}, 101));
    expect_status(result_key, 1, result_tid);
    vsh::settle();
    vsh::clear_all();
}

void expect_disconnect(std::uint8_t session) {
    vsh::ObexSent d = vsh::obex_next(0x07);
    EXPECT_EQ(d.head[2], session);
    vsh::obex(vsh::obex_short(0x08, session));
    vsh::obex(vsh::obex_short(0x09, session));
}

std::string vobject_oracle(const std::string& tag, const std::string& extension, const std::string& program,
                           const std::string& body) {
    const char* dir = std::getenv("TMPDIR");
    const std::string base = std::string(dir ? dir : "/tmp") + "/" + tag + "_" + std::to_string(::getpid());
    // The temporary stream closes at the end of this statement, so the body is on disk before
    // python reads it.
    std::ofstream(base + extension, std::ios::binary) << body;
    // The program stands between double quotes in the shell command, so its own strings need
    // single quotes. Error output goes to the same file and ends up in the "error: " result.
    const std::string cmd =
        "/usr/bin/python3 -c \"" + program + "\" " + base + extension + " > " + base + ".out 2>&1";
    const int rc = std::system(cmd.c_str());
    std::ifstream in(base + ".out");
    std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove((base + extension).c_str());
    std::remove((base + ".out").c_str());
    if (rc != 0) return "error: " + out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

}  // namespace vst
