// A test peer for the phone's infrared stack: a station of our own on the
// simulated infrared line, written from the published IrDA protocols and
// sharing no code with the phone's stack. Its codec (SIR framing with the
// FCS-16, IrLAP frames, XID discovery, negotiation parameters, IrLMP PDUs,
// IAS queries and answers, TinyTP PDUs) is plain functions over byte
// vectors; the station drives the line step by step, as a primary that
// discovers and connects to the phone, or as a secondary that answers the
// phone's own discovery, connection and IAS queries.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kt {
class ClockHold;
}

namespace irpeer {

using Bytes = std::vector<std::uint8_t>;

// ---- SIR framing ----

constexpr std::uint8_t kBof = 0xC0;
constexpr std::uint8_t kEof = 0xC1;
constexpr std::uint8_t kCe = 0x7D;
constexpr std::uint8_t kXbof = 0xFF;

// The FCS-16 of the bytes as it goes on the line: the one's complement of
// the CRC (reflected polynomial 0x8408, preset 0xFFFF), computed bit by bit.
std::uint16_t fcs16(const std::uint8_t* data, std::size_t n);
inline std::uint16_t fcs16(const Bytes& b) { return fcs16(b.data(), b.size()); }
// True when the bytes end with the FCS of the bytes before it (low byte first).
bool fcs_good(const Bytes& with_fcs);
// The frame with its FCS appended (low byte first).
Bytes with_fcs(const Bytes& frame);

// The raw line bytes of one frame: `extra_bofs` 0xFF, a BOF, the frame and
// its FCS with 0x7D/0xC0/0xC1 escaped, an EOF.
Bytes sir_wrap(const Bytes& frame, unsigned extra_bofs = 0);

// Takes line bytes one by one and cuts them into frames.
class SirReader {
public:
    // Feeds one byte; true when it completed a frame (taken with take()).
    bool feed(std::uint8_t byte);
    // The completed frames: unescaped, FCS included (check with fcs_good).
    std::deque<Bytes> frames;
    unsigned aborted = 0;  // frames cut short by a new BOF or an escape before the EOF

private:
    Bytes current_;
    bool in_frame_ = false;
    bool escaped_ = false;
};

// ---- IrLAP frames ----

constexpr std::uint8_t kBroadcastAddr = 0xFE;  // 0x7F << 1
constexpr std::uint32_t kBroadcastDevice = 0xFFFFFFFF;

// Control bytes without the P/F bit.
constexpr std::uint8_t U_UI = 0x03, U_DM = 0x0F, U_XID_CMD = 0x2F, U_DISC = 0x43, U_UA = 0x63, U_SNRM = 0x83,
                       U_FRMR = 0x87, U_XID_RSP = 0xAF, U_TEST = 0xE3;
constexpr std::uint8_t kPF = 0x10;
// Supervisory types (control bits 3..2).
constexpr std::uint8_t S_RR = 0, S_RNR = 1, S_REJ = 2, S_SREJ = 3;

enum class LapKind { I, S, U };

struct Lap {
    std::uint8_t address = 0;  // the 7-bit address << 1 (C/R bit clear)
    bool command = false;      // C/R bit
    std::uint8_t control = 0;
    LapKind kind = LapKind::U;
    bool pf = false;
    std::uint8_t nr = 0, ns = 0;  // I and S frames
    std::uint8_t s_type = 0;      // S frames
    std::uint8_t u = 0;           // U frames: control without the P/F bit
    Bytes info;
};

// A frame without its FCS; nullopt when shorter than 2 bytes.
std::optional<Lap> lap_parse(const Bytes& frame);
Bytes lap_u(std::uint8_t address, bool command, std::uint8_t u, bool pf, const Bytes& info = {});
Bytes lap_s(std::uint8_t address, bool command, std::uint8_t s_type, std::uint8_t nr, bool pf);
Bytes lap_i(std::uint8_t address, bool command, std::uint8_t nr, std::uint8_t ns, bool pf, const Bytes& info);

// ---- XID discovery ----

struct Xid {
    std::uint32_t source = 0, destination = 0;
    std::uint8_t flags = 0, slot = 0, version = 0;
    Bytes discovery;  // hints, character set, nickname (may be empty)
    // From the discovery information: hint bytes (extension bit 7 chained),
    // character set and nickname.
    Bytes hints;
    std::uint8_t charset = 0;
    std::string nickname;
};
// Format 0x01, source, destination (both little-endian), flags, slot, version, discovery information.
Bytes xid_info(std::uint32_t source, std::uint32_t destination, std::uint8_t flags, std::uint8_t slot,
               const Bytes& discovery = {});
// The information field of an XID frame; nullopt when too short or not format 1.
std::optional<Xid> xid_parse(const Bytes& info);
Bytes discovery_info(const Bytes& hints, std::uint8_t charset, const std::string& nickname);
// The slot-count code of the discovery flags: 1, 6, 8, 16 slots -> 0..3.
std::uint8_t slot_code(unsigned slots);

// ---- Negotiation parameters ----

struct Params {
    std::uint16_t baud = 0;  // one bit per speed: 0x02 9600 ... 0x20 115200
    std::uint8_t max_turnaround = 0, data_size = 0, window = 0, add_bofs = 0, min_turnaround = 0, disconnect = 0;
};
// PI/PL/PV triples: 0x01 baud (1 byte below 0x100, else 2 low first), 0x82,
// 0x83, 0x84, 0x85, 0x86 and 0x08 one byte each.
Bytes params_encode(const Params& p);
// nullopt when a triple runs past the end.
std::optional<Params> params_parse(const std::uint8_t* p, std::size_t n);
std::uint16_t top_bit(std::uint16_t v);
// Bit/s of a single baud bit.
unsigned baud_bps(std::uint16_t bit);

struct Snrm {
    std::uint32_t source = 0, destination = 0;
    std::uint8_t conn = 0;  // proposed connection address << 1
    Params params;
};
Bytes snrm_info(std::uint32_t source, std::uint32_t destination, std::uint8_t conn, const Params& p);
std::optional<Snrm> snrm_parse(const Bytes& info);
struct Ua {
    std::uint32_t source = 0, destination = 0;
    std::optional<Params> params;
};
Bytes ua_info(std::uint32_t source, std::uint32_t destination, const std::optional<Params>& p);
std::optional<Ua> ua_parse(const Bytes& info);

// ---- IrLMP ----

constexpr std::uint8_t LM_CONNECT = 0x01, LM_DISCONNECT = 0x02, LM_CONNECT_CONFIRM = 0x81;

struct Lm {
    std::uint8_t dlsap = 0, slsap = 0;
    bool control = false;
    std::uint8_t opcode = 0;  // control PDUs
    std::uint8_t param = 0;   // control PDUs: reserved byte or disconnect reason
    Bytes data;               // data PDUs: all after the header; control: after the 4 bytes
};
Bytes lm_data(std::uint8_t dlsap, std::uint8_t slsap, const Bytes& data);
Bytes lm_control(std::uint8_t dlsap, std::uint8_t slsap, std::uint8_t opcode, std::uint8_t param,
                 const Bytes& data = {});
std::optional<Lm> lm_parse(const Bytes& info);

// ---- IAS ----

constexpr std::uint8_t IAS_GET_VALUE_BY_CLASS = 0x84;  // opcode 4, last frame
constexpr std::uint8_t IAS_MISSING = 0, IAS_INTEGER = 1, IAS_OCTETS = 2, IAS_STRING = 3;

Bytes ias_query(const std::string& cls, const std::string& attr);
struct IasQuery {
    std::uint8_t control = 0;
    std::string cls, attr;
};
// The bytes after the LM header; nullopt when a length runs past the end.
std::optional<IasQuery> ias_query_parse(const Bytes& b);

struct IasAnswer {
    std::uint8_t control = IAS_GET_VALUE_BY_CLASS;
    std::uint8_t rc = 0;  // 0 success, 1 no such class, 2 no such attribute
    std::uint16_t list = 0, object = 0;
    std::uint8_t type = IAS_MISSING;
    std::uint32_t integer = 0;
    Bytes octets;  // octet sequence, or the user string's bytes
    std::uint8_t charset = 0;
};
Bytes ias_answer(const IasAnswer& a);
std::optional<IasAnswer> ias_answer_parse(const Bytes& b);

// ---- TinyTP ----

struct TtpConnect {
    std::uint8_t credit = 0;
    std::optional<std::uint32_t> max_sdu;
    Bytes user;
};
Bytes ttp_connect(std::uint8_t credit, std::optional<std::uint32_t> max_sdu = std::nullopt, const Bytes& user = {});
std::optional<TtpConnect> ttp_connect_parse(const Bytes& b);
struct TtpData {
    bool more = false;
    std::uint8_t credit = 0;
    Bytes data;
};
Bytes ttp_data(std::uint8_t credit, const Bytes& data, bool more = false);
std::optional<TtpData> ttp_data_parse(const Bytes& b);

// ---- Checks outside the peer ----

// The FCS of every frame (unescaped, FCS last) computed again by Debian's
// python3 with crcmod's predefined "x-25" function; the number of frames
// whose FCS differs, or -1 when python3 could not be run.
int crcmod_mismatches(const std::vector<Bytes>& frames_with_fcs);

// ---- The station on the line ----

struct Found {
    std::uint32_t address = 0;
    std::uint8_t slot = 0;
    Bytes hints;
    std::string nickname;
};

class Station {
public:
    Station(std::uint32_t address, std::string nickname, Bytes hints);
    ~Station();
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    std::uint32_t address() const { return address_; }

    // The phone's clock in milliseconds (read where the station takes a
    // frame or sends one), for checks of the phone's own time; null: 0.
    std::uint32_t (*phone_clock)() = nullptr;
    // The phone's time at the end of each of its frames (as phone_frames).
    std::vector<std::uint32_t> phone_frame_times() const;

    // Attaches the station's tap to the line (detach: the destructor too).
    void attach();
    void detach();

    // The next frame the phone sent (decoded, good FCS), waited for at most
    // `limit_ms`; the phone's clock stands from the frame's end until this
    // station's answer is on the line (send) or release().
    std::optional<Lap> next(unsigned limit_ms);
    // Puts a frame on the line (waiting, bounded, for the phone's receiver),
    // then lets the phone's clock go on. False when it could not be carried.
    bool send(const Bytes& frame);
    void release();
    // Lets the phone's clock run for `ms` of its own milliseconds.
    void pause_phone_ms(std::uint32_t ms);
    // Drops the frames received so far.
    void flush();

    // Every good frame the phone sent and every frame this station sent,
    // unescaped with the FCS, in order; frames with a bad FCS counted.
    std::vector<Bytes> phone_frames() const;
    std::vector<Bytes> own_frames() const;
    unsigned bad_frames() const;

    // ---- As primary ----

    // One discovery of `slots` slots and the final XID with our own
    // information; the answers in the order received.
    std::vector<Found> discover(unsigned slots = 6, unsigned slot_ms = 150);
    // SNRM to `device` offering `baud` (bits) with the other parameters
    // given; the UA's parameters, or nullopt when no UA came.
    std::optional<Ua> connect(std::uint32_t device, std::uint16_t baud);
    // The speed both sides use after the UA (the top bit of both offers).
    std::uint16_t speed() const { return speed_; }
    // One poll: the I-frame with `info` (or RR when none), and the phone's
    // response, which is checked and acknowledged; the LM-PDU it carried
    // goes to the inbox. nullopt when no response came.
    std::optional<Lap> poll(const std::optional<Bytes>& info = std::nullopt);
    // Polls until `done` holds on the inbox or `polls` polls went by.
    bool poll_until(const std::function<bool()>& done, unsigned polls = 400);
    // DISC and its UA.
    bool disconnect();
    // While set, polls without information are RNR: this station is busy.
    bool busy = false;
    // LM-PDUs received from the phone, oldest first.
    std::deque<Lm> inbox;
    unsigned rejected_sequence = 0;  // responses whose N(R) did not fit
    unsigned iframes_retransmitted = 0;  // our own I-frames sent again
    unsigned poll_timeouts = 0;          // polls sent again for want of a response
    // While set, the phone's next I-frame response is taken as lost: not
    // acknowledged, so that the phone must send it again; the repeat (same
    // N(S), same information) is counted.
    bool drop_next_phone_iframe = false;
    std::optional<Lap> dropped_iframe;
    unsigned phone_retransmissions = 0;
    // The last acknowledged I-frame once more with its old N(S), as a
    // primary does that missed the acknowledgement; the phone's response.
    std::optional<Lap> repeat_acknowledged();
    // A TEST command on the connection; the phone's TEST response.
    std::optional<Lap> test_frame(const Bytes& info);
    // Polls until no I-frame is outstanding, then sends `info` in one.
    bool send_iframe(const Bytes& info, unsigned polls = 400);
    // The first inbox PDU that matches, polling up to `polls` times for it.
    std::optional<Lm> take_lm(const std::function<bool(const Lm&)>& match, unsigned polls);

    // ---- IrLMP, IAS and TinyTP as primary ----

    // Connects `own` to the phone's `lsap` with the connect user data; the
    // phone's answer (connect confirm or disconnect), or nullopt.
    std::optional<Lm> lm_connect(std::uint8_t lsap, std::uint8_t own, const Bytes& user = {});
    // A GetValueByClass on a connected IAS LSAP pair.
    std::optional<IasAnswer> ias_get(std::uint8_t own, const std::string& cls, const std::string& attr);

    // TinyTP on a connected pair: credits and data.
    struct Ttp {
        std::uint8_t lsap = 0, own = 0;
        int send_credit = 0;  // PDUs we may send
        int owed = 0;         // credits to grant back
        unsigned max_sdu = 0;
        Bytes received;
        unsigned pdus_sent = 0, pdus_received = 0, credit_waits = 0;
        unsigned credit_received = 0;  // credits the phone granted after the connect
        unsigned granted = 0;          // credits we granted, the connect's included
    };
    Ttp ttp;
    // Takes the TinyTP PDUs of the connection out of the inbox.
    void ttp_absorb();
    std::optional<Lm> ttp_connect_to(std::uint8_t lsap, std::uint8_t own, std::uint8_t credit);
    // As ttp_connect_to, with connect user data after the TinyTP parameters
    // (an IrCOMM peer's control parameters, for one).
    std::optional<Lm> ttp_connect_with(std::uint8_t lsap, std::uint8_t own, std::uint8_t credit, const Bytes& user);
    // Ends the TinyTP connection with an IrLMP disconnect (reason 1, user
    // request); the connection record is cleared.
    bool ttp_disconnect();
    // Sends one SDU of `data` under the phone's credit (polling for it).
    bool ttp_send_sdu(const Bytes& data) { return ttp_send(data, static_cast<unsigned>(data.size())); }
    // Sends `data` in PDUs of `chunk` bytes under the phone's credit.
    bool ttp_send(const Bytes& data, unsigned chunk);
    // Polls (granting credit) until `n` bytes arrived.
    bool ttp_receive(std::size_t n, unsigned polls = 4000);

    // ---- As secondary ----

    // IAS entries the station answers: class, attribute -> answer.
    struct IasEntry {
        std::string cls, attr;
        IasAnswer answer;
    };
    std::vector<IasEntry> ias_db;
    // Answers the phone's discovery in `slot`, its SNRM, polls, IAS queries
    // and DISC, on a thread of its own, until stop_serving().
    void serve(std::uint8_t slot);
    void stop_serving();
    // A TinyTP data service of the secondary: its IAS answers `cls` with
    // "IrDA:TinyTP:LsapSel" = `lsap` (the entry is added to ias_db), and the
    // phone's TinyTP connection to that LSAP carries SDUs both ways: each
    // SDU the phone sends (the more bit's segments joined) goes to on_sdu,
    // on the serving thread; sdu_send queues an SDU for the phone, which
    // leaves in the responses to its polls, one PDU per response, in PDUs of
    // at most the phone's data size (less the LM and TinyTP headers) and
    // only under the credit the phone has granted. Call before serve().
    void ttp_service(const std::string& cls, std::uint8_t lsap);
    std::function<void(const Bytes&)> on_sdu;
    // Thread-safe; called from on_sdu too. Bytes queued while no service
    // connection is up wait for it.
    void sdu_send(const Bytes& sdu);
    // Bytes queued for the phone and not yet sent.
    std::size_t sdu_pending() const;

    // What the secondary saw.
    struct Served {
        unsigned xid_slots = 0, snrm = 0, disc = 0, ias_queries = 0, polls = 0;
        std::optional<Xid> final_xid;
        std::optional<Snrm> last_snrm;
        std::vector<IasQuery> queries;
        std::uint16_t speed = 0;
        bool connected = false;
        // TinyTP connections the phone opened, and what came through them.
        unsigned ttp_connects = 0, ttp_pdus = 0, ttp_owed = 0, ttp_granted = 0;
        std::uint8_t ttp_lsap = 0, ttp_phone_lsap = 0, ttp_credit = 0;
        Bytes ttp_received;
        std::uint32_t last_answer_ms = 0;  // phone time when the last IAS answer went out
        std::uint32_t disc_ms = 0;         // phone time of the phone's DISC
        // The TinyTP data service (ttp_service): SDUs from the phone, PDUs
        // and bytes to it, the credit the phone has granted and not used,
        // responses that had data queued but no credit, the phone's
        // disconnects of the service's connection.
        unsigned svc_connects = 0, svc_sdus = 0, svc_pdus_sent = 0, svc_credit_waits = 0, svc_disconnects = 0;
        std::size_t svc_bytes_sent = 0;
        int svc_send_credit = 0;
        unsigned svc_credit_granted = 0;  // every credit the phone gave, its connect's included
        std::optional<std::uint32_t> svc_max_sdu;  // the phone's in its connect
    };
    Served served() const;

private:
    static void tap(std::uint8_t byte, void* self);
    void on_byte(std::uint8_t byte);
    void serve_loop(std::uint8_t slot);
    void answer_secondary(const Lap& f, std::uint8_t slot);
    bool check_response_nr(const Lap& f);
    void take_iframe(const Lap& f);

    const std::uint32_t address_;
    const std::string nickname_;
    const Bytes hints_;

    mutable std::mutex lock_;
    std::condition_variable arrived_;
    SirReader reader_;
    std::deque<Bytes> frames_;  // good frames not taken yet (without FCS)
    std::vector<Bytes> phone_frames_, own_frames_;
    std::vector<std::uint32_t> phone_times_;
    unsigned bad_ = 0;
    std::unique_ptr<kt::ClockHold> hold_;
    bool attached_ = false;

    // The link.
    std::uint32_t phone_ = 0;
    std::uint8_t conn_ = 0;
    std::uint8_t vs_ = 0, vr_ = 0;
    bool outstanding_ = false;
    bool last_idle_ = false;  // the last response carried no data
    std::optional<Bytes> acknowledged_;  // the information of the last acknowledged I-frame
    Bytes outstanding_frame_;
    std::uint16_t speed_ = 0x02;

    // The secondary.
    std::thread server_;
    bool serving_ = false;
    Served served_;
    std::deque<Bytes> secondary_out_;  // LM-PDUs to send as responses
    bool answered_ = false;
    int last_slot_ = -1;
    // The TinyTP data service.
    std::uint8_t svc_lsap_ = 0, svc_phone_lsap_ = 0;
    bool svc_up_ = false;
    Bytes svc_sdu_;            // segments of the SDU the phone is sending
    std::deque<std::uint8_t> svc_out_;  // bytes for the phone
    std::deque<std::size_t> svc_bounds_;  // SDU sizes in svc_out_
    std::size_t svc_chunk_ = 0;  // most data bytes per PDU to the phone
};

}  // namespace irpeer
