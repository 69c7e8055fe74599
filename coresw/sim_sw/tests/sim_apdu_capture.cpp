/*
 * Rebuilds whole T=0 APDUs from the raw bytes exchanged between phone and card, and stores each as
 * a GSMTAP packet in a pcap file. The card hook feeds both directions into one Assembler, whose
 * state tells what the next byte means; a finished APDU goes to the file and to a list in memory.
 * One lock covers the file, the assembler and that list, since begin, end and the hook all touch
 * them. The file can be read back while the capture still runs, either directly or through tshark,
 * whose output is split into rows of columns.
 */
#include "sim_apdu_capture.h"

#include <algorithm>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

#include "sim_l2_cmd.h"
#include "sim_simulator_if.h"

namespace sim_apdu {

// ---- Assembling ----

void Assembler::give_up() {
    // Finished APDUs in done_ stay; only the one being assembled is dropped.
    apdu_.clear();
    due_ = 0;
    state_ = State::Idle;
}

// Bytes sent right after an acknowledgement are command data, and one call's block counts as the
// whole answer to it, whatever its length. In the other states the bytes must be a new command
// header, and an unfinished APDU is dropped.
void Assembler::to_card(std::uint8_t kind, const std::uint8_t* bytes, std::size_t count) {
    if (kind == 3) {
        if (count >= 1 && bytes[0] == 1) give_up();  // the answer to reset follows
        return;
    }
    if (kind != 1 || count == 0) return;
    if (state_ == State::Acked || state_ == State::AckedOne) {
        apdu_.insert(apdu_.end(), bytes, bytes + count);
        state_ = State::Procedure;
        return;
    }
    // A new command; a PPS request (PPSS 0xFF) is none.
    give_up();
    // Leaving Idle only with a full header is what makes reading apdu_[1] and apdu_[4] valid in
    // the later states. After anything else the card's bytes are ignored until the next header.
    if (count != SIM_APDU_HEADER || bytes[0] == 0xFF) return;
    apdu_.assign(bytes, bytes + count);
    state_ = State::Procedure;
}

void Assembler::to_phone(const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = bytes[i];
        switch (state_) {
        case State::Idle: break;  // the answer to reset, a PPS answer
        case State::Procedure: {
            const std::uint8_t ins = apdu_[1];
            // 0x60 only asks for more time, so the state stays; it has to be tested before the
            // status bytes, whose mask it would match.
            if (b == 0x60) break;
            if ((b & 0xF0) == 0x60 || (b & 0xF0) == 0x90) {
                sw1_ = b;
                state_ = State::Sw2;
            } else if (b == ins || b == (ins ^ 1)) {
                // For INS 0xA4, the bytes 0xA4 and 0xA5 announce all remaining data at once, while
                // 0x5B and 0x5A below announce a single byte. Procedure bytes are not stored in
                // the APDU.
                state_ = State::Acked;
            } else if (b == static_cast<std::uint8_t>(ins ^ 0xFF) || b == static_cast<std::uint8_t>(ins ^ 0xFE)) {
                state_ = State::AckedOne;
            } else {
                give_up();  // no T=0 procedure byte
            }
            break;
        }
        case State::Acked: {
            // The card sends the rest of the data at once.
            const std::size_t total = apdu_[4] ? apdu_[4] : 256;
            // Reached only when the card, not the phone, sends after the acknowledgement. With P3
            // = 2 the first byte finds have = 0 and leaves due_ = 1, so one more byte is read as
            // Response; P3 = 0 stands for 256. The comparison keeps the unsigned subtraction from
            // wrapping when the announced data is already complete.
            const std::size_t have = apdu_.size() - SIM_APDU_HEADER;
            apdu_.push_back(b);
            due_ = total > have + 1 ? total - have - 1 : 0;
            state_ = due_ ? State::Response : State::Procedure;
            break;
        }
        case State::AckedOne:
            apdu_.push_back(b);
            state_ = State::Procedure;
            break;
        case State::Response:
            apdu_.push_back(b);
            if (--due_ == 0) state_ = State::Procedure;
            break;
        case State::Sw2:
            apdu_.push_back(sw1_);
            apdu_.push_back(b);
            // The finished APDU is header, data, SW1 and SW2. A 61xx status ends it as well, so a
            // following GET RESPONSE becomes an APDU of its own.
            done_.push_back(std::move(apdu_));
            give_up();
            break;
        }
    }
}

// The swap empties done_, so an APDU is handed out once.
std::vector<Bytes> Assembler::take() {
    std::vector<Bytes> out;
    out.swap(done_);
    return out;
}

// ---- Packets ----

namespace {

// Network byte order, for the packet's headers; the pcap fields use the little-endian helper
// below.
void Put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}

void PutLe32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

constexpr std::uint16_t kGsmtapPort = 4729;
constexpr std::uint8_t kGsmtapVersion = 2;
constexpr std::uint8_t kGsmtapTypeSim = 4;
constexpr std::size_t kGsmtapHeader = 16;
constexpr std::uint32_t kLinkTypeRaw = 101;  // raw IPv4 packets

}  // namespace

Bytes gsmtap_packet(const Bytes& apdu) {
    const std::size_t udp_length = 8 + kGsmtapHeader + apdu.size();
    const std::size_t ip_length = 20 + udp_length;
    Bytes p;
    p.reserve(ip_length);
    // IPv4, 127.0.0.1 to 127.0.0.1, UDP.
    p.push_back(0x45);
    p.push_back(0);
    Put16(p, static_cast<std::uint16_t>(ip_length));
    Put16(p, 0);
    Put16(p, 0);
    p.push_back(64);
    p.push_back(17);
    Put16(p, 0);  // the checksum, below
    for (int i = 0; i < 2; ++i) p.insert(p.end(), {127, 0, 0, 1});
    // One's complement sum over the ten header words, with the checksum field still 0. For a
    // 7-byte APDU ip_length is 51 and the sum 0x18346; folding the carry gives 0x8347, and the
    // complement stored is 0x7CB8.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < 20; i += 2) sum += static_cast<std::uint32_t>(p[i] << 8 | p[i + 1]);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    const auto checksum = static_cast<std::uint16_t>(~sum);
    p[10] = static_cast<std::uint8_t>(checksum >> 8);
    p[11] = static_cast<std::uint8_t>(checksum);
    // UDP, no checksum.
    Put16(p, kGsmtapPort);
    Put16(p, kGsmtapPort);
    Put16(p, static_cast<std::uint16_t>(udp_length));
    Put16(p, 0);
    // GSMTAP: version, header length in words, type, the rest 0 (sub-type
    // 0: an APDU).
    p.push_back(kGsmtapVersion);
    p.push_back(kGsmtapHeader / 4);
    p.push_back(kGsmtapTypeSim);
    p.insert(p.end(), kGsmtapHeader - 3, 0);
    p.insert(p.end(), apdu.begin(), apdu.end());
    return p;
}

// ---- The capture at the card hooks ----

namespace {

std::mutex g_lock;
std::FILE* g_file = nullptr;
Assembler g_assembler;
std::vector<Bytes> g_seen;  // every APDU of the capture

// Called with g_lock held and g_file open.
void Write(const Bytes& apdu) {
    const Bytes packet = gsmtap_packet(apdu);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    Bytes record;
    PutLe32(record, static_cast<std::uint32_t>(us / 1000000));
    PutLe32(record, static_cast<std::uint32_t>(us % 1000000));
    PutLe32(record, static_cast<std::uint32_t>(packet.size()));
    PutLe32(record, static_cast<std::uint32_t>(packet.size()));
    record.insert(record.end(), packet.begin(), packet.end());
    std::fwrite(record.data(), 1, record.size(), g_file);
    // The run may end at any moment after: the packet is in the file.
    std::fflush(g_file);
}

void Captured(std::uint8_t direction, std::uint8_t kind, const std::uint8_t* bytes, std::uint32_t count) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_file) return;
    if (direction == SIM_DIRECTION_TO_CARD) {
        g_assembler.to_card(kind, bytes, count);
    } else {
        g_assembler.to_phone(bytes, count);
    }
    for (const Bytes& apdu : g_assembler.take()) {
        Write(apdu);
        g_seen.push_back(apdu);
    }
}

}  // namespace

bool capture_begin(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_file) std::fclose(g_file);
    g_file = std::fopen(path.c_str(), "wb");
    if (!g_file) return false;
    // A fresh assembler, so a command half seen in an earlier capture cannot run into this one.
    g_assembler = Assembler{};
    g_seen.clear();
    // The pcap header: magic, version 2.4, no zone, no accuracy, snap length, link type.
    Bytes header;
    PutLe32(header, 0xA1B2C3D4);
    header.insert(header.end(), {2, 0, 4, 0});
    PutLe32(header, 0);
    PutLe32(header, 0);
    PutLe32(header, 0xFFFF);
    PutLe32(header, kLinkTypeRaw);
    std::fwrite(header.data(), 1, header.size(), g_file);
    std::fflush(g_file);
    // The lock is still held here, so a first callback waits until the file header is written.
    sim_card_capture_use(Captured);
    return true;
}

// The hook is removed before the lock is taken; a callback already under way either finishes its
// write first or finds g_file null and returns. g_seen survives, so capture_holds still answers
// until the next capture_begin.
void capture_end() {
    sim_card_capture_use(nullptr);
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_file) std::fclose(g_file);
    g_file = nullptr;
}

// A file that cannot be opened gives an empty list, just like a capture without packets.
std::vector<Bytes> capture_read(const std::string& path) {
    // Tests read the capture again and again while they wait: in one read,
    // not a character at a time.
    Bytes d;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::uint8_t chunk[65536];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) d.insert(d.end(), chunk, chunk + n);
        std::fclose(f);
    }
    std::vector<Bytes> out;
    constexpr std::size_t kHeads = 20 + 8 + 16;  // IPv4, UDP, GSMTAP
    // Skips the 24-byte file header, then reads the stored length at offset 8 of each 16-byte
    // record header. A length of 51 less the 44 bytes of kHeads leaves a 7-byte APDU.
    for (std::size_t at = 24; at + 16 <= d.size();) {
        const std::size_t length = d[at + 8] | d[at + 9] << 8 | d[at + 10] << 16 | static_cast<std::size_t>(d[at + 11]) << 24;
        at += 16;
        // The last record may be only partly written; reading stops there and keeps the ones
        // before it.
        if (at + length > d.size()) break;
        if (length > kHeads)
            out.emplace_back(d.begin() + static_cast<std::ptrdiff_t>(at + kHeads),
                             d.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    return out;
}

bool capture_holds(const Bytes& apdu) {
    std::lock_guard<std::mutex> lock(g_lock);
    return std::find(g_seen.begin(), g_seen.end(), apdu) != g_seen.end();
}

// ---- tshark ----

bool tshark_available() { return std::system("tshark --version >/dev/null 2>&1") == 0; }

// Returns nullopt when the command cannot be started, is killed or exits non-zero; a successful
// run without output gives an empty vector instead.
std::optional<std::vector<std::vector<std::string>>> tshark_rows(const std::string& command, std::size_t columns) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int status = ::pclose(pipe);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> row;
        std::size_t from = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', from);
            row.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
            if (tab == std::string::npos) break;
            from = tab + 1;
        }
        // Short rows are padded with empty strings and long ones cut, so callers may index any
        // column below `columns`.
        row.resize(columns);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<std::vector<std::vector<std::string>>> tshark_fields(const std::string& path,
                                                                   const std::vector<std::string>& fields) {
    // The tab separator is the one tshark_rows splits at, and occurrence=f prints just the first
    // value of a repeated field.
    std::string command = "tshark -r '" + path + "' -T fields -E separator=/t -E occurrence=f";
    for (const std::string& f : fields) command += " -e " + f;
    command += " 2>/dev/null";
    return tshark_rows(command, fields.size());
}

}  // namespace sim_apdu
