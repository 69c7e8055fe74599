// The card's traffic as a capture tshark reads: the bytes that pass the
// character driver's hooks to the card (sim_card_transmit) and from it
// (sim_drv_receive) are put together into command APDUs, each with its
// answer: the header, the command's data or the card's response data, SW1
// SW2 (the procedure bytes and NULL bytes left out, as GSM 11.11 writes an
// exchange). Each APDU is one GSMTAP packet (version 2, type 4 SIM) in a
// UDP datagram to port 4729 over IPv4, in a pcap file of raw IP packets.
// The answer to reset and a PPS exchange are no APDUs and are left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim_apdu {

using Bytes = std::vector<std::uint8_t>;

// Puts T=0 traffic together, one direction's bytes at a time, in the order
// they moved.
class Assembler {
public:
    // A record to the card: kind 1 bytes (a header or a command's data),
    // kind 3 with first byte 1 a reset.
    void to_card(std::uint8_t kind, const std::uint8_t* bytes, std::size_t count);
    // The card's bytes.
    void to_phone(const std::uint8_t* bytes, std::size_t count);
    // The APDUs completed since the last take.
    std::vector<Bytes> take();

private:
    enum class State { Idle, Procedure, Acked, AckedOne, Response, Sw2 };
    void give_up();
    State state_ = State::Idle;
    Bytes apdu_;
    std::size_t due_ = 0;
    std::uint8_t sw1_ = 0;
    std::vector<Bytes> done_;
};

// The GSMTAP packet of one APDU (IPv4 header, UDP header, GSMTAP header,
// the APDU).
Bytes gsmtap_packet(const Bytes& apdu);

// Starts the capture into `path` (made anew) at the card hooks; false when
// the file cannot be made. Every APDU is written out as soon as it is
// complete.
bool capture_begin(const std::string& path);
// Ends it: the hooks let go, the file closed.
void capture_end();
// True once the capture holds `apdu` (header, data, SW1 SW2): the card has
// answered that command.
bool capture_holds(const Bytes& apdu);

// The APDUs of the capture file `path` in order (header, data, SW1 SW2),
// as capture_begin wrote them; empty when there is no file.
std::vector<Bytes> capture_read(const std::string& path);

// True when tshark can be run.
bool tshark_available();
// Runs a tshark `command` printing tab-separated fields: a row per line,
// `columns` texts each; nothing when it did not run or failed.
std::optional<std::vector<std::vector<std::string>>> tshark_rows(const std::string& command, std::size_t columns);
// Runs tshark over the capture with one -e per field: a row per packet, a
// text per field (empty when the packet has none; the first occurrence of
// a field that occurs more than once). None when tshark did not run.
std::optional<std::vector<std::vector<std::string>>> tshark_fields(const std::string& path,
                                                                   const std::vector<std::string>& fields);

}  // namespace sim_apdu
