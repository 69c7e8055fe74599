// The started phone OS around the versit server: one test task whose
// communication manager holds the real versit server (object 0x2D, resource
// 0x5D, created by srvvxx_create as the start table does) beside test
// objects that play its parties: the OBEX server (object 0x2A, resource
// 0x36), the WDP server (0x26), the phonebook server (0x03), the calendar
// server (0x13), the time server (0x19), the state-control server (0x15)
// and an application that sends requests to resource 0x5D and hears its
// indications. The test objects record what reaches them and answer
// nothing by themselves: a test answers with the send functions below.
// The scenario body runs on the test task; every wait handles the task's
// messages, so the server keeps running meanwhile.
//
// Use:
//   TEST(X, Y) { EXPECT_EQ(vsh::run(Body), 0); }
//   void Body() { vsh::start(); vsh::start_stores(); ... }
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include "versit_wdp_party.h"

namespace kt {
struct Tables;
}

namespace vsh {

using Bytes = std::vector<std::uint8_t>;

// Who received a message.
enum class Who { Obex, Wdp, Phonebook, Calendar, Time, App, State };

struct Received {
    Bytes payload;             // from the transaction id on
    std::uint8_t resource = 0; // the message's resource
    std::uint16_t key = 0;     // resource << 8 | message id
    bool indication = false;   // reached the object as an indication
    std::uint32_t at_ms = 0;   // phone time at arrival
    // A WDP unitdata request (message 7): its data block's bytes. The block
    // is freed when the request arrives (the reference in `payload` is
    // zeroed), so nothing a test leaves unread is leaked.
    Bytes wdp_data;
};

// The tasks: ZN_TASK with its phone rows and the test task (in
// VERSIT_TASK's place) with its tick timer.
constexpr std::uint8_t kZnTask = 12;
constexpr std::uint8_t kTestTask = 20;
// The task table around `body` (for a phone booted once, as a fuzz target
// does: kt::boot with the tasks resumed test task first).
void tables(kt::Tables& t, void (*body)());
// tables() and kt::run_phone: 0 when every check passed.
int run(void (*body)(), std::uint32_t timeout_ms = 90000);

// In the body first: the versit server created and the test objects
// registered and ready.
void start();
// The state-control server's indication 0x15C0 with byte 2 = 1 (the
// stores are created and the first port's bind goes out), then the bind
// requests of the first `bound` ports answered with handles
// handle_of(index) (0x40 + index); when `bound` is below 7 the next bind is
// refused (WDP message 3).
void start_stores(unsigned bound = 7);
using versit_wdp_party::handle_of;
// The ports of the bind requests start_stores answered (the refused one
// included), in the order they came (payload bytes 6 and 7 of message 1).
std::vector<std::uint16_t> bind_ports();

// ---- Recorded messages ----
std::vector<Received> received(Who who);
void clear(Who who);
void clear_all();
// The first record of `who` that matches, taken out of the record; waited
// for (bounded by host time) while the test task handles its messages.
std::optional<Received> take(Who who, const std::function<bool(const Received&)>& match,
                             std::uint32_t limit_ms = 60000);
std::optional<Received> take_key(Who who, std::uint16_t key, std::uint32_t limit_ms = 60000);
std::function<bool(const Received&)> key_is(std::uint16_t key);
// Handles everything that has reached the task (local messages included)
// until nothing is left; then nothing recorded later can come from what
// was sent before.
void settle();

// ---- Messages to the versit server ----
// A message of `resource` sent by the test object of that resource (or the
// application for 0x5D) to the versit server's object: payload from the
// transaction id on. The server receives it with key resource << 8 |
// payload[1].
void send(std::uint8_t resource, const Bytes& payload);
// The same as an indication of that resource to its subscribers.
void indicate(std::uint8_t resource, const Bytes& payload);

// ---- OBEX messages (resource 0x36) ----
struct Item {
    std::uint8_t id = 0;
    // 0x01: one byte per character with the terminating zero, as the OBEX
    // server hands a Name to its users (and reads one from them); 0x08: the
    // same Name as UCS-2 units in host order with the terminator; 0xC3: 4
    // bytes host order.
    Bytes value;
};
Item name_item(const std::string& name);       // 0x01, with terminating zero
Item name_ucs2_item(const std::string& name);  // 0x08, with terminating zero
// A Name as the OBEX server hands it: the 0x01 item, then the 0x08 item.
std::vector<Item> name_items(const std::string& name);
Item type_item(const std::string& type);  // the bytes with a terminating zero
Item body_item(const std::string& body, bool end_of_body = false);
Item length_item(std::uint32_t length);
// A standard-layout message (obex_std_pack): {0, id, session, b3, b4, b5,
// b6, count} and the items.
Bytes obex_std(std::uint8_t id, std::uint8_t session, const std::vector<Item>& items = {},
               std::uint8_t b3 = 0, std::uint8_t b4 = 0, std::uint8_t b5 = 0, std::uint8_t b6 = 0);
// A short-layout message {0, id, session, 0}.
Bytes obex_short(std::uint8_t id, std::uint8_t session);
// A connect-layout answer (0x03 connect result: byte 8 the result).
Bytes obex_connect(std::uint8_t id, std::uint8_t session, std::uint8_t result);
// Sent from the OBEX test object as the OBEX server sends them: the keys of
// the server's subscriptions (0x3602, 0x3603, 0x3609, 0x3627, 0x3611,
// 0x361B, 0x3616, 0x3622, 0x3624) as indications, the others directly.
void obex(const Bytes& payload);

// An OBEX request the versit server sent, unpacked by its layout.
struct ObexSent {
    std::uint8_t head[8] = {};
    std::vector<Item> items;
    const Item* find(std::uint8_t id) const;
    // A Name (0x01) up to its terminating zero, a UCS-2 Name (0x08) as the
    // low bytes of its units up to the zero, any other item as its bytes.
    std::string text(std::uint8_t id) const;
};
ObexSent obex_unpack(const Received& r);
// The next OBEX message with this id (taken), unpacked; a failure when none.
ObexSent obex_next(std::uint8_t id, std::uint32_t limit_ms = 60000);

// ---- WDP (resource 0x26) ----
// A unitdata indication (message 14) for `handle` whose data block (a new
// phone memory block the receiver frees) holds `data`.
void wdp_unitdata(std::uint8_t handle, const std::string& data, std::uint8_t coding = 0);
// WDP answers: 10 sent, 9 and 11 failed.
void wdp_answer(std::uint8_t id, std::uint8_t handle);
// A unitdata request (message 7) the server sent: the destination port (the
// long form's own, else the port of the handle) and the data (its block was
// freed when the request arrived, see Received::wdp_data).
struct WdpSent {
    std::uint16_t port = 0;
    std::string data;
    Bytes payload;
};
WdpSent wdp_sent(const Received& r);

// ---- The application (resource 0x5D) ----
// A request from the application to the versit server.
inline void app_send(const Bytes& payload) { send(0x5D, payload); }

}  // namespace vsh
