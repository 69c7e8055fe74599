// The real versit server (object 0x2D, resource 0x5D) in the task of an
// application test, beside test objects that play the parties it talks to:
// the OBEX server (object 0x2A, resource 0x36), the WDP server (resource
// 0x26) and the state-control server (resource 0x15) that starts its
// stores. The parties answer by themselves as a test sets: the OBEX server
// accepts the store's client connection, its put and its disconnect or
// abort; the WDP server binds the seven ports and reports each datagram
// sent. A received note or card comes as a peer's object push (0x3616), as
// a short message on one of the ports (0x260E) or from a viewer (0x2D).
//
// Everything here runs in the test task that holds the server (the UI task
// of the dialogs' harness, for instance): a test calls it there; only the
// records, bound() and put_held() may be read from any task. The test
// routes the objects of objects() to that task (all but the WDP server's
// when its fixture keeps an object of its own there).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace versit_peers {

using Bytes = std::vector<std::uint8_t>;

// The objects to route to the test task: the server's and the parties'.
std::vector<std::uint16_t> objects();

// The server created and registered with the parties, the stores started
// (the state-control indication) and the seven ports bound. False when
// the server could not be registered. Without `wdp_party` (a fixture that
// has its own object at the WDP server's number) no WDP party is made:
// the test hands what its object got of the server to wdp_in, and the
// answers come from the OBEX party's object under the WDP resource.
bool create(bool wdp_party = true);
// Whether the seven ports are bound: the stores take requests.
bool ready();
// Whether the binds of all seven ports were answered; read from any task
// (the parties' own count, not the server's state).
bool bound();
// A message of resource 0x26 the server sent, taken as the WDP party
// takes it (a unitdata request's data block read and freed).
void wdp_in(const Bytes& payload);
// The parties and the server unregistered; the server's state forgotten.
void destroy();

// ---- What the applications sent to resource 0x5D ----
// The requests the server received, in order: the key (0x5Dxx) and
// the payload from the transaction id on.
struct Request {
    std::uint16_t key = 0;
    Bytes payload;
};
std::vector<Request> requests();
// The message ids of requests().
std::vector<std::uint8_t> request_ids();
// The requests of resource 0x5D the router handed to the vCard store (its
// handler wrapped): the payloads from the transaction id on.
std::vector<Bytes> card_requests();
std::vector<std::uint8_t> card_request_ids();
// A request of resource 0x5D in an application's place (from the viewer's
// object).
void app_send(const Bytes& payload);

// A calendar note (0x20) an application sent, as the vCalendar messages'
// codec reads it: the fixed part, the texts and its transport block.
struct Note {
    std::uint8_t tid = 0;
    std::uint8_t id = 0;
    std::uint8_t transport = 0;  // byte 2: 0 infrared, 1 text message, 2 existing link
    std::uint8_t noteClass = 0;  // byte 3
    std::int32_t alarm = 0;      // minutes before the start, -1 none
    std::uint32_t category = 0;  // the icon value
    std::uint32_t alarmTone = 0;
    std::uint16_t startYear = 0;
    std::uint8_t startMonth = 0, startDay = 0, startHour = 0, startMinute = 0;
    std::uint16_t endYear = 0;
    std::uint8_t endMonth = 0, endDay = 0, endHour = 0, endMinute = 0;
    std::uint16_t repeat = 0;
    std::uint16_t birthYear = 0;
    std::uint8_t priority = 0;
    std::uint8_t todoStatus = 0;
    std::uint8_t extra = 0;      // byte 39
    std::uint8_t blockFlag = 0;  // byte 40
    std::uint16_t noteType = 0;
    std::u16string text1, subject, number;
    // The short-message block: the centre's number (up to its terminator,
    // 20 units at most), the recipient's length in bytes and the recipient.
    bool sms = false;
    std::u16string centre;
    std::uint8_t recipientLength = 0;
    std::u16string recipient;
    // The link block.
    bool link = false;
    std::uint8_t linkDevice = 0, linkObject = 0;
    // The payload as sent.
    Bytes payload;
};
// Reads a note request's payload; false when it does not read.
bool note_read(const Bytes& payload, Note* out);
// The notes (0x20) the applications sent, in order.
std::vector<Note> notes();
// The records of requests, objects sent and datagrams emptied; the parties'
// behaviour back to its defaults.
void clear();

// ---- The OBEX server ----
// The result of the connect (100 accepted, else refused), and whether the
// put data request is answered at once with `put_result` (115 done, other
// values failed) or held until put_result_now.
void obex_connect_result(std::uint8_t result);
void obex_put(bool at_once, std::uint8_t put_result = 115);
// Answers the held put data request; false when none is held.
bool put_result_now(std::uint8_t put_result);
// Whether a put data request is held (read from any task).
bool put_held();
// The OBEX session of the store's client put closed (0x3627) as a lost
// link closes it; false when none is open.
bool close_put_session();
// The objects put by the store's client: the Name and the body.
struct Put {
    std::string name;
    std::string body;
};
std::vector<Put> puts();
// The OBEX requests the server sent (their message ids), in order.
std::vector<std::uint8_t> obex_ids();
// A peer's object push: the OBEX indication 0x3616 of session `session`
// with the Name (both forms the OBEX server hands over) and the whole body.
void push(const std::string& name, const std::string& body, std::uint8_t session = 5);
// A peer's IrMC GET of `name` (0x361B) in `session`, and the end of that
// session (0x3627). While a store serves a peer's session it refuses an
// application's send with status 1 (busy).
void peer_get(const std::string& name, std::uint8_t session);
// A peer's IrMC PUT of `name` (0x3611) in `session`: the store that takes
// it holds the session until session_closed.
void peer_put(const std::string& name, std::uint8_t session);
void session_closed(std::uint8_t session);

// ---- A viewer ----
// An application that hands the server a vCalendar it opened (0x2D with
// `kind`): each entry comes as 0x2C to the receiving applications.
void viewer_data(const std::string& vcalendar, std::uint8_t kind);
// A receiving application: while on, the viewer party takes the notes
// indicated (0x2C) and answers each with 0x2B of `status` (2 taken, other
// values refused). Off by default and after clear().
void receiver_answers(bool on, std::uint8_t status = 2);
// The notes the receiving party answered: their kinds (byte 2 of 0x2C).
std::vector<std::uint8_t> received_kinds();

// ---- The WDP server ----
// Whether a unitdata request is answered at once with `sent` (message 10)
// or a failure (message 11), or held until datagram_result_now.
void wdp_send(bool at_once, bool sent = true);
bool datagram_result_now(bool sent);
// The datagrams the server sent: the destination port, the service
// centre (field 12, as sent, empty for none), the destination address and
// the data.
struct Datagram {
    std::uint16_t port = 0;
    Bytes centre;
    Bytes recipient;
    std::string data;
};
std::vector<Datagram> datagrams();
// A short message on the port of table index `index` (9204, 9205, 226,
// 49156, 5501, 228, 49158): a unitdata indication on its handle.
void short_message(unsigned index, const std::string& data);

}  // namespace versit_peers
