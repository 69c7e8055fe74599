// The dialling numbers of the simulated card for the contacts applications'
// tests on simcard::Phone (sec_card_fixture.h): EF ADN records as the card
// keeps them, the test card carrying them, and the card's records read
// back, live from the card simulator or from the card data a run saved.
//
// A record is the alpha identifier (the name's bytes, filled up with 0xFF),
// the number's length byte (TON/NPI and the semi-octets), TON/NPI 0x81, ten
// bytes of semi-octets, then the capability and extension identifiers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "sim_card_phone.h"

namespace adn_card {

using Bytes = std::vector<std::uint8_t>;

// The test card's own alpha identifier (30-byte records).
constexpr unsigned kTestCardAlpha = 16;
// A record's bytes after its alpha identifier.
constexpr unsigned kNumberPart = 14;

// A record of `alpha` + 14 bytes: `name` (its bytes, at most `alpha`) and
// `digits` ('0' to '9', at most 20).
Bytes Record(const char* name, const char* digits, unsigned alpha = kTestCardAlpha);

// The emulator's test card (CHV1 disabled) whose EF ADN holds `entries`
// (name, digits) from record 1 on. With `records` 0 the file keeps the test
// card's geometry (the records after the entries read 0xFF); otherwise it
// has `records` records of `alpha` + 14 bytes, those after the entries
// free.
simcard::Card Card(const std::vector<std::pair<std::string, std::string>>& entries, unsigned records = 0,
                   unsigned alpha = kTestCardAlpha);

// Record `n` (1-based) of EF ADN as the card simulator holds it now; empty
// past the file. From the scenario (through the UI task).
Bytes OnCard(unsigned n);
// Every record of EF ADN as the card simulator holds it now.
std::vector<Bytes> AllOnCard();

// A record's name (the alpha identifier's bytes up to the first 0xFF, as
// characters) and digits (the semi-octets up to the length byte, an 0xF
// filler left out); both empty for a record shorter than its parts.
struct Adn {
    std::string name, digits;
    bool operator==(const Adn&) const = default;
    friend void PrintTo(const Adn& a, std::ostream* os) { *os << '"' << a.name << "\" " << a.digits; }
};
Adn Decode(const Bytes& record, unsigned alpha = kTestCardAlpha);
// Whether the record is free: every byte before the identifiers 0xFF.
bool Erased(const Bytes& record);

// The card simulator's state written to the run folder's sim_data.txt, as
// the card's save key does. From the scenario (through the UI task).
void Save();
// The first `count` records of EF ADN in the card data the run saved (after
// the run, in the test's process).
std::vector<Bytes> Saved(const simcard::Phone& phone, unsigned count);
// The same for another file of the card's dialling numbers, by its id as
// the saved data names it ("6F3B" the fixed dialling numbers, EF FDN).
std::vector<Bytes> SavedOf(const simcard::Phone& phone, const char* file, unsigned count);

// ---- The phone on the card ----

// A card test's phone up to its SIM list (from the scenario):
// sec_card::PhoneUp with `apps` and `make` (the phonebook server and the
// scripted security server, erase_servers.h, among what it makes); the
// test's writer (pb_test_phone::Up); the security setting 0 told to the
// phonebook; once the SIM server is ready, terminal control's start-up
// complete once more (the first went out right after the server was made,
// before it had subscribed to it, and until it has one the server keeps
// the lists' ready indications, without which the phonebook's SIM lists
// stay uninitialised); then the SIM list loaded from the card with `used`
// entries. A fatal failure says where it stopped.
void PhoneUp(void (*make)(), unsigned used, std::initializer_list<std::uint16_t> apps = {});
// The SIM memory's used entries (0xFFFF while it is not ready) and the
// phone memory's.
std::uint16_t SimUsed();
std::uint16_t PhoneUsed();

}  // namespace adn_card
