// A GSM 11.11 card of the test's own behind the character driver's
// transmit hook: it takes the T=0 bytes the link layer sends (header,
// then the data after its procedure byte), runs the command on a small file
// system with CHV1 and CHV2, and answers with the procedure byte, the data
// and the status words, delivered through the driver's receive from a card
// task as the simulated card's link does. A test can make the next command
// of an instruction answer a status word of its choosing.
//
// The card and the phone tasks of a scenario (the upper layer's place runs
// the scenario, the link layer is the real one, the server task's place
// keeps the simple events) run on a kernel of the test's own in a child
// process. The UI task's place keeps the events that go there.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fake {

using Bytes = std::vector<std::uint8_t>;

enum class Structure : std::uint8_t { kTransparent = 0, kLinear = 1, kCyclic = 3 };

struct File {
    Structure structure = Structure::kTransparent;
    std::uint8_t record_length = 0;  // records
    Bytes data;                      // the whole body (records one after another)
    bool needs_chv1 = false;         // read and update need CHV1 verified or disabled
    std::uint8_t status = 0x01;      // bit 0 clear: invalidated
    // The update access condition (low nibble of access byte 1) reported by
    // GET RESPONSE; the card itself only checks needs_chv1.
    std::uint8_t update_access = 1;
};

struct Chv {
    bool initialised = true;
    std::string code;      // at most 8 digits
    std::string unblock;   // 8 digits
    std::uint8_t attempts = 3;
    std::uint8_t unblock_attempts = 10;
    bool verified = false;
};

struct Card {
    // Files by id; DFs (3F00, 7Fxx) are listed in `dfs`, EFs by {DF, EF}.
    std::vector<std::uint16_t> dfs = {0x3F00, 0x7F10, 0x7F20};
    std::map<std::pair<std::uint16_t, std::uint16_t>, File> efs;
    Chv chv1, chv2;
    bool chv1_enabled = true;
    // RUN GSM ALGORITHM answers these for every challenge.
    Bytes sres = {0x5E, 0x55, 0x11, 0x22};
    Bytes kc = {0x4B, 0xC0, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    // The next command with this instruction answers these status words
    // (after taking its data), once.
    std::map<std::uint8_t, std::vector<Bytes>> forced;
    // FETCH answers this proactive command (at most P3 bytes of it).
    Bytes proactive;
};

// Every command the card took: the header and the data.
struct Apdu {
    Bytes header;
    Bytes data;
    std::uint8_t ins() const { return header.size() > 1 ? header[1] : 0; }
    std::uint16_t p1p2() const { return header.size() > 3 ? (header[2] << 8 | header[3]) : 0; }
};

// The card (its state survives between commands of a scenario; change it
// only while the card waits, as the scenario's task does between calls).
Card& card();
// A new card with the usual files: MF with EF ICCID; DF GSM with IMSI,
// BCCH, LOCI, Kc, PLMN selector, forbidden PLMNs, phase, SST, AD, ACC, ACM
// (cyclic), ACMmax, PUCT; DF TELECOM with ADN, EXT1. CHV1 "1234" / PUK
// "12345678", CHV2 "5678" / "87654321".
void card_reset();
// A new card (card_reset) and the upper layer's session running on it: level
// 1 on the GSM directory, CHV1 verified on both sides, the card ready and
// active; the data cache emptied.
void session_running();
void force(std::uint8_t ins, Bytes sw);
// The data the next GET RESPONSE answers (as after a command that ended
// with 9F XX).
void response_set(Bytes data);
std::vector<Apdu> commands_take();

// The scenario's events: the simple events the server task's and the UI
// task's places took, as {event id, argument 1, argument 2}.
struct Event {
    std::uint16_t id;
    std::uintptr_t a1, a2;
    bool operator==(const Event& o) const { return id == o.id && a1 == o.a1 && a2 == o.a2; }
};
// Waits (bounded) until every event posted so far has arrived, and takes
// them.
std::vector<Event> events_take();

// Runs `scenario` in the upper layer's place on a kernel of its own, with
// the card activated first. Returns the child's exit code (0 all passed).
int run(void (*scenario)());

}  // namespace fake
