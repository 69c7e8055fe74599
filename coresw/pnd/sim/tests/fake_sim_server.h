// A SIM server of the tests' own for the phonebook's SIM lists: it keeps
// the records of the five lists, answers the read-record (0x0F) and
// write-record (0x11) requests of resource 9 as the SIM server's
// dialling-number services do (answers 0x10 and 0x12, srv_dial.h), and lets
// a test hold the answers back, fail chosen records with a SIM status, or
// answer a request with bytes of its own.
//
// Requests reach it through a stand-in for the phonebook server's
// send-request event (`Sender`, an object whose 0xC019 and 0xC01A handlers
// take the request as the server base does: stamp a transaction id, keep
// the answer function, send): the answer is handed to the answer function
// as the server base hands an answer on, (null proxy, payload, key
// 0x09 << 8 | answer id), and freed after it. Or they reach it as
// messages: `ServerObject` is the same server registered on resource 9 in a
// phone task, answering as the framework's answer to the sender.
//
// As on the phone, where the SIM server's answer arrives after the send has
// returned, answers wait until the test releases them (in the order of the
// requests); answer_at_once(true) delivers each within its send instead.
//
//   fakesim::Server sim;
//   fakesim::Sender sender;
//   fakesim::sender_make(&sender, &sim);
//   sim.set(7, 0, u"Ann", u"123");
//   ... the code under test sends its read to &sender (and answers 1) ...
//   ASSERT_EQ(sim.held(), 1u);
//   sim.release();           // the answer function runs now
//
// Everything runs in the caller's thread (a test's or a phone task's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cm_connlayer.h"
#include "isbc.h"

namespace fakesim {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kResource = 9;
// The list codes of the phonebook's SIM lists.
constexpr std::uint8_t kAdn = 7, kFdn = 9, kMailbox = 11, kSdn = 73, kOwnNumber = 109;
constexpr std::uint8_t kReadRequest = 0x0F, kReadAnswer = 0x10, kWriteRequest = 0x11, kWriteAnswer = 0x12;
// SIM statuses of the answers: success; the status of a request the server
// has no route for (a write of SDN, an unknown list) or that is too short;
// a location beyond the list's records.
constexpr std::uint8_t kOk = 1, kUnknown = 0xFA, kBadLocation = 0x2C;

// The SIM statuses and the phonebook statuses they stand for: each status
// the phonebook tells apart, and 2 as one of the others.
struct StatusRow {
    std::uint8_t sim;
    std::uint8_t phonebook;
};
extern const StatusRow kStatuses[11];

struct Entry {
    std::u16string name, number;
    bool operator==(const Entry&) const = default;
};

// The text as the wire carries it: big-endian UCS-2 with its terminator.
Bytes Ucs2Be(const std::u16string& text);
// A read answer (or write request) in the record layout: {tid, id, list,
// status, index (big-endian), 0, 0, name length + 1, number length + 1,
// name, number}.
Bytes Record(std::uint8_t tid, std::uint8_t id, std::uint8_t list, std::uint8_t status, std::uint16_t index,
             const std::u16string& name, const std::u16string& number);
// A read request {tid, 0x0F, list, 0, index}.
Bytes ReadRequest(std::uint8_t tid, std::uint8_t list, std::uint16_t index);

class Server {
public:
    // Each list starts with 10 empty records (SDN: the same, read only).
    Server();

    // ---- The records ----
    // The number of records of a list (the others answer kBadLocation).
    void size(std::uint8_t list, std::uint16_t count);
    void set(std::uint8_t list, std::uint16_t index, const std::u16string& name, const std::u16string& number);
    // The record; none beyond the list's records or for another list.
    std::optional<Entry> entry(std::uint8_t list, std::uint16_t index) const;

    // ---- Answers ----
    // Every request for this record is answered with `status` (a read
    // answer of 10 bytes without texts, a write answer of 4) and changes
    // nothing; status kOk removes the failure.
    void fail(std::uint8_t list, std::uint16_t index, std::uint8_t status);
    void fail_clear();
    // The next request, whatever it asks, is answered with these bytes (its
    // transaction id put at byte 0) and changes nothing.
    void answer_next(const Bytes& raw);
    // Answers delivered within the send (default: off, they wait).
    void answer_at_once(bool on);
    std::size_t held() const { return waiting_.size(); }
    // Delivers the oldest waiting answer; false when none waits.
    bool release();
    void release_all();
    // Drops the waiting answers unanswered.
    void drop_held();
    ~Server();

    // ---- What came ----
    const std::vector<Bytes>& requests() const { return requests_; }
    void requests_clear() { requests_.clear(); }

    // ---- For the adapters ----
    // The answer of a request payload of `length` bytes (not kept).
    Bytes answer(const std::uint8_t* request, std::size_t length);
    // Where an answer goes: to an answer function (the send-request
    // stand-in), or as the framework's answer to a requester's proxy (a
    // kept reference, released once used) from the server object.
    struct Route {
        SbcFunction function = nullptr;
        void* proxy = nullptr;
        void* from = nullptr;
    };
    // Takes the request in: its answer waits for `route` (or goes there at
    // once).
    void submit(const std::uint8_t* request, std::size_t length, Route route);

private:
    void deliver(const Bytes& answer, Route route);

    std::map<std::uint8_t, std::vector<Entry>> lists_;
    std::map<std::pair<std::uint8_t, std::uint16_t>, std::uint8_t> failures_;
    std::optional<Bytes> next_;
    bool at_once_ = false;
    std::deque<std::pair<Bytes, Route>> waiting_;
    std::vector<Bytes> requests_;
};

// The stand-in for the phonebook server's send-request events.
struct Sender {
    const OocClass* cls;
    Server* sim;
    std::uint8_t next_tid;        // 1..255, as the server base counts
    std::vector<Bytes>* others;   // requests to other resources (may be null)
};
extern const OocClass Sender_Class;
// Makes `memory` a Sender on `sim`.
Sender* sender_make(Sender* memory, Server* sim, std::vector<Bytes>* others = nullptr);

// The same server as a framework object registered on resource 9 in the
// task that makes it (for scenarios that run a real server base in a phone
// task): each request that reaches it is answered as the framework's
// answer to its sender, at once with answer_at_once(true), else when
// released (from that task).
struct ServerObject {
    ConnLayer cl;
    Server* sim;
};
extern const OocClass ServerObject_Class;
// Constructs in `memory`, registers object number `object` on resource 9
// and makes it ready.
ServerObject* server_object_make(ServerObject* memory, Server* sim, std::uint16_t object);

}  // namespace fakesim
