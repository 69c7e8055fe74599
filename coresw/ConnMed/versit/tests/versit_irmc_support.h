// What the versit server's IrMC scenarios and the phonebook GET benchmark
// share: one boot of the phone OS with the link layer, the infrared stack's
// tasks, the IrDA media module, OBEX_TASK with the OBEX server, the info
// server of CORE_LO_TASK, VERSIT_TASK running its own entry (the versit
// server made by its start table), PND_TASK running its own entry (the
// phonebook server on the configured memories, the permanent memory on the
// test's data folder: a PmmTestFolder around the run) and a task of the
// server's and the phonebook's parties: a security server (resource 8)
// that reports the phone unlocked, a SIM server (resource 9) with an empty
// card, the calendar server (resource 0x13) on its tests' fake time server
// (resource 0x19), the
// state control's "started" indication (resource 0x15), a WDP server
// (resource 0x26) that binds the server's ports and takes its datagrams,
// and an application that sends the server requests on resource 0x5D and
// hears its answers and indications. A recorder in the state control's
// task takes the communication managers' answers to the start-up group
// requests, which the support sends as the state control does.
//
// The scenario's body runs on the infrared scenarios' driver task; the test
// peer (irda_peer.h) polls the link while it waits.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "irda_peer.h"
#include "kernel_harness.h"

namespace irmc {

using Bytes = std::vector<std::uint8_t>;

// Objects of the parties' task.
constexpr std::uint16_t kAppObject = 0x3A;    // the application (no resource)
constexpr std::uint16_t kWdpObject = 0x34;    // resource 0x26 (the name service fixes it to 0x34)
constexpr std::uint16_t kStateObject = 0x28;  // resource 0x15 (fixed to 0x28)
constexpr std::uint16_t kSecurityObject = 0x47;  // resource 8 (fixed to 0x47)
constexpr std::uint16_t kSimObject = 0x35;       // resource 9
constexpr std::uint8_t kStateResource = 0x15;

// The task table (the infrared link scenarios' with OBEX_TASK, CORE_LO_TASK,
// VERSIT_TASK, the parties' task and the group answers' recorder).
void tables(kt::Tables& t, void (*body)());

// From the scenario's thread: the media module registered, the link layer
// started, the routes installed, the parties made; the OBEX server, the
// phonebook server and the versit server created and activated as their
// start-up groups do, the phonebook's start-up run through. False (and a
// failed check) when not.
bool start();
// The answers of the start-up group requests to the versit task's
// communication manager: create (0x81) and activate (0x83), result byte.
struct GroupResults {
    int create = -1, activate = -1;
};
GroupResults versit_group_results();

// The versit server object (srvvxx_self) as VERSIT_TASK has it; the object
// number the name service gives for resource 0x5D (0 none).
bool server_made();
std::uint16_t versit_resource_object();

// The state control's indication 0x15C0 with byte 2 = 1; then waits
// (bounded) until the server has made its stores and the WDP party bound
// all seven ports. False when the stores did not come.
bool stores_start(std::uint32_t limit_ms = 15000);

// The vCard store object (srvvcf_self) exists.
bool vcard_store_made();

// ---- The phonebook ----
struct Contact {
    std::u16string name;
    std::vector<std::pair<std::u16string, std::uint8_t>> numbers;  // text, PB_NUM_* type
};
// Written to the phone's memory (the first free locations) by the
// application through the phonebook server; false (and a failed check) when
// one was not written.
bool phonebook_write(const std::vector<Contact>& contacts);
// The entries in use in the phone's memory, as the phonebook server counts
// them (0xFFFF: no answer).
std::uint16_t phonebook_used();

// ---- The calendar ----
// The calendar server (object 0x44, resource 0x13) runs in the parties'
// task, on the fake time server of its tests (resource 0x19) and the
// permanent memory, made in start().
// Writes the notes under new ids, as the vCalendar store writes an entry;
// false (and a failed check) when one was not written.
struct Note {
    bool todo = false;
    std::uint16_t year = 2026;
    std::uint8_t month = 3, day = 1, hour = 9, minute = 0;
    std::uint8_t end_hour = 10;     // meetings
    int alarm_minutes_before = -1;  // meetings: an audible alarm; -1 none
    std::u16string subject;
};
bool calendar_write(const std::vector<Note>& notes);
// The ids of every note (0xFFFF entries: no answer), as the calendar server
// lists them.
std::vector<std::uint32_t> calendar_ids();

// ---- What reached the parties ----
struct Got {
    std::uint16_t to = 0;   // the party's object
    std::uint16_t key = 0;  // resource << 8 | message id
    Bytes payload;          // from the transaction id on
    std::uint32_t at_ms = 0;
};
std::vector<Got> got();
// The first message to `to` with `key` after the first `after` records,
// waited for (bounded) while the peer polls (`polling`; else the peer
// stays quiet: a wait while no infrared link is up).
std::optional<Got> wait_got(std::uint16_t to, std::uint16_t key, std::size_t after, std::uint32_t limit_ms = 30000,
                            bool polling = true);

// The WDP party's record of the unitdata requests (message 7): destination
// port and data.
struct Datagram {
    std::uint16_t port = 0;
    std::string data;
};
std::vector<Datagram> datagrams();
// The ports the WDP party bound, in the order asked.
std::vector<std::uint16_t> bound_ports();

// ---- Sending from the parties ----
// A payload from the application to resource 0x5D (the versit server).
void app_send(const Bytes& payload);
// Runs `fn` on the parties' task (their objects are the senders there) and
// waits until it has run.
void on_parties(const std::function<void()>& fn);

// ---- Oracles ----
// Runs /usr/bin/python3 with `script` on a file holding `data` (its path
// in sys.argv[1]); the output (stdout and stderr).
std::string python(const std::string& script, const Bytes& data);

}  // namespace irmc
