// The test peer's station on the simulated line, as primary and secondary.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "irda_peer.h"
#include "kavo_irda_line.h"
#include "kernel_harness.h"

namespace irpeer {

namespace {

// With IRPEER_TRACE set, every frame on the line goes to stderr.
bool tracing() {
    // The environment is read once, on the first call; setting the variable later in the run
    // changes nothing.
    static const bool on = std::getenv("IRPEER_TRACE") != nullptr;
    return on;
}

// Prints at most the first 40 bytes of a frame and marks a longer one with dots. Each byte takes
// two digits and a space, which with the closing zero just fills the four-character buffer.
void trace(const char* who, const Bytes& frame, std::uint32_t ms) {
    if (!tracing()) return;
    std::string hex;
    for (std::size_t i = 0; i < frame.size() && i < 40; ++i) {
        char b[4];
        std::snprintf(b, sizeof b, "%02x ", frame[i]);
        hex += b;
    }
    std::fprintf(stderr, "[irpeer %8u] %s %s%s\n", ms, who, hex.c_str(), frame.size() > 40 ? "..." : "");
}

}  // namespace

// ---- The station ----

Station::Station(std::uint32_t address, std::string nickname, Bytes hints)
    : address_(address), nickname_(std::move(nickname)), hints_(std::move(hints)) {}

// The serving thread is joined before anything else goes, since it works on this object's queues
// and sends on the line. The line is detached next, so that no byte reaches on_byte() while the
// members are destroyed.
Station::~Station() {
    stop_serving();
    detach();
    std::lock_guard<std::mutex> g(lock_);
    hold_.reset();
}

void Station::attach() {
    kavo_irda_line_attach(&Station::tap, this);
    attached_ = true;
}

void Station::detach() {
    if (!attached_) return;
    kavo_irda_line_detach();
    attached_ = false;
}

void Station::tap(std::uint8_t byte, void* self) { static_cast<Station*>(self)->on_byte(byte); }

// Runs for each byte the phone sends, on the line's calling thread, and shares lock_ with the
// station's own threads. Nothing is queued until the reader reports a complete frame; one with a
// bad check sequence is counted and dropped without holding the phone's clock.
void Station::on_byte(std::uint8_t byte) {
    std::lock_guard<std::mutex> g(lock_);
    if (!reader_.feed(byte)) return;
    Bytes raw = std::move(reader_.frames.back());
    reader_.frames.pop_back();
    if (!fcs_good(raw)) {
        ++bad_;
        return;
    }
    // The log keeps the frame with its two check bytes, as own_frames_ does for the station's
    // side; the queue for next() gets it without them.
    phone_frames_.push_back(raw);
    raw.resize(raw.size() - 2);
    frames_.push_back(std::move(raw));
    // The phone waits for our answer from here on in its own time only.
    if (!hold_) hold_ = std::make_unique<kt::ClockHold>();
    // One time is stored for each entry of phone_frames_, so the two lists match index by index.
    // Without a phone clock the time is 0.
    phone_times_.push_back(phone_clock ? phone_clock() : 0);
    trace("phone", frames_.back(), phone_times_.back());
    arrived_.notify_all();
}

// Waits in real time for one parsed frame. The deadline is fixed at entry, so frames too short to
// parse do not lengthen the wait. Taking a frame leaves the phone's clock held: the caller has to
// go on with send(), release() or another call that drops the hold.
std::optional<Lap> Station::next(unsigned limit_ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    std::unique_lock<std::mutex> g(lock_);
    for (;;) {
        if (!arrived_.wait_until(g, until, [&] { return !frames_.empty(); })) return std::nullopt;
        Bytes f = std::move(frames_.front());
        frames_.pop_front();
        if (auto lap = lap_parse(f)) return lap;
        // Too short to be a frame: not an answer to anything.
        ++bad_;
    }
}

void Station::release() {
    std::lock_guard<std::mutex> g(lock_);
    // Frames waiting to be taken still hold the phone.
    if (frames_.empty()) hold_.reset();
}

// Unlike release(), this discards the waiting frames and drops the hold whatever was queued, so
// that an old frame is not taken for the answer to a new exchange.
void Station::flush() {
    std::lock_guard<std::mutex> g(lock_);
    frames_.clear();
    hold_.reset();
}

// Returns true once the line has taken the whole wrapped frame. The frame is logged before the
// first byte goes out, so own_frames_ also lists one that the line did not take in full. lock_ is
// given up before the bytes are put, because on_byte() needs it for what the phone sends
// meanwhile.
bool Station::send(const Bytes& frame) {
    const Bytes raw = sir_wrap(frame);
    trace("peer ", frame, phone_clock ? phone_clock() : 0);
    {
        std::lock_guard<std::mutex> g(lock_);
        own_frames_.push_back(with_fcs(frame));
        // The answer is ready: the phone's clock goes on as it goes out, so
        // that the phone's handling of it takes its own time (frames not
        // taken yet keep it held).
        if (frames_.empty()) hold_.reset();
    }
    std::size_t done = 0;
    const std::int64_t from = kt::now_us();
    while (done < raw.size()) {
        // The line may take only part of what it is offered, so done moves on by the accepted
        // count and the next call offers the rest.
        done += kavo_irda_line_put(raw.data() + done, raw.size() - done);
        // After 20 seconds of real time the frame is given up and the result is false.
        if (done >= raw.size()) break;
        // The phone's receiver is not armed yet.
        if (kt::now_us() - from > 20'000'000) break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return done >= raw.size();
}

std::vector<Bytes> Station::phone_frames() const {
    std::lock_guard<std::mutex> g(lock_);
    return phone_frames_;
}
std::vector<Bytes> Station::own_frames() const {
    std::lock_guard<std::mutex> g(lock_);
    return own_frames_;
}
std::vector<std::uint32_t> Station::phone_frame_times() const {
    std::lock_guard<std::mutex> g(lock_);
    return phone_times_;
}
unsigned Station::bad_frames() const {
    std::lock_guard<std::mutex> g(lock_);
    return bad_;
}

// ---- Primary ----

std::vector<Found> Station::discover(unsigned slots, unsigned slot_ms) {
    std::vector<Found> found;
    // Collects answers for one slot's time. It ends at the deadline or when next() finds nothing
    // in the time left, and it lets the phone's clock run again after each frame, wanted or not.
    const auto take = [&](unsigned ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until -
                                                                                    std::chrono::steady_clock::now());
            // The time left is cut to whole milliseconds and can come out as 0 just before the
            // deadline; at least 1 ms is asked for.
            const auto f = next(static_cast<unsigned>(std::max<long>(1, left.count())));
            if (!f) break;
            release();
            if (f->kind != LapKind::U || f->u != U_XID_RSP || f->command) continue;
            const auto x = xid_parse(f->info);
            // Answers meant for another station are passed over. A device that answers twice is
            // listed twice, as found is not searched for duplicates.
            if (!x || x->destination != address_) continue;
            found.push_back({x->source, x->slot, x->hints, x->nickname});
        }
    };
    const std::uint8_t flags = slot_code(slots);
    // Each slot is announced and then listened to for its full time. With 6 slots of 100 ms, and
    // the closing frame's own wait, a discovery takes about 700 ms besides the sending.
    for (unsigned s = 0; s < slots; ++s) {
        send(lap_u(kBroadcastAddr, true, U_XID_CMD, true,
                   xid_info(address_, kBroadcastDevice, flags, static_cast<std::uint8_t>(s))));
        take(slot_ms);
    }
    // Slot number 0xFF closes the discovery, and this frame alone carries the station's own hints
    // and nickname. The wait after it still accepts late answers.
    send(lap_u(kBroadcastAddr, true, U_XID_CMD, true,
               xid_info(address_, kBroadcastDevice, flags, 0xFF, discovery_info(hints_, 0, nickname_))));
    take(slot_ms);
    return found;
}

// Offers one set of parameters under a fixed connection address and waits for the matching UA. A
// silent phone gets three SNRMs with a second's wait after each. On success both sequence counters
// start at 0 with nothing outstanding, which poll() relies on.
std::optional<Ua> Station::connect(std::uint32_t device, std::uint16_t baud) {
    phone_ = device;
    conn_ = 0x42;
    Params p;
    p.baud = baud;
    p.max_turnaround = 0x01;
    p.data_size = 0x07;  // up to 256 bytes
    p.window = 0x01;
    p.add_bofs = 0x80;  // none
    p.min_turnaround = 0x80;
    p.disconnect = 0x01;
    flush();
    // No UA in time: the SNRM goes out again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        send(lap_u(kBroadcastAddr, true, U_SNRM, true, snrm_info(address_, device, conn_, p)));
        for (int i = 0; i < 20; ++i) {
            const auto f = next(1000);
            if (!f) break;
            if (f->kind == LapKind::U && f->u == U_UA && f->address == conn_ && !f->command) {
                const auto ua = ua_parse(f->info);
                // A UA whose parameters cannot be read ends the attempt at once; only silence or
                // unrelated frames lead to another SNRM.
                if (!ua || !ua->params) return std::nullopt;
                // The speed is the highest bit that both sides offer: 0x3E here against 0x06 from
                // the phone leaves 0x06, and its top bit is 0x04.
                speed_ = top_bit(static_cast<std::uint16_t>(baud & ua->params->baud));
                vs_ = vr_ = 0;
                outstanding_ = false;
                // The phone switches speed once its UA is out.
                pause_phone_ms(20);
                return ua;
            }
            release();
        }
    }
    return std::nullopt;
}

// Lets the phone live through the given time on its own clock. The hold is dropped first, even
// with frames still queued, because a standing clock would not reach the target. Without a phone
// clock the wait is in real time.
void Station::pause_phone_ms(std::uint32_t ms) {
    {
        std::lock_guard<std::mutex> g(lock_);
        hold_.reset();
    }
    if (!phone_clock) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    const std::uint32_t from = phone_clock();
    // The unsigned difference stays right when the 32-bit clock wraps: from 0xFFFFFFF8 to 4 is 12
    // ms.
    kt::wait_until([&] { return phone_clock() - from >= ms; }, 10000);
}

// Compares the phone's N(R) with the one frame that can be outstanding. With vs_ at 7 and a frame
// out, N(R) 0 acknowledges it and vs_ becomes 0, while N(R) 7 means it has not arrived. Other
// values are counted in rejected_sequence, and so is an N(R) other than vs_ when nothing is out.
bool Station::check_response_nr(const Lap& f) {
    if (outstanding_) {
        if (f.nr == ((vs_ + 1) & 7)) {
            vs_ = static_cast<std::uint8_t>((vs_ + 1) & 7);
            outstanding_ = false;
            // Kept so that repeat_acknowledged() can send the same information once more.
            acknowledged_ = outstanding_frame_;
            return true;
        }
        if (f.nr == vs_) return true;  // not acknowledged: sent again with the next poll
    } else if (f.nr == vs_) {
        return true;
    }
    ++rejected_sequence;
    return false;
}

// Takes only the frame expected next, so a repeated one does not reach the inbox twice. vr_ moves
// on even if the contents do not parse: the frame did arrive, and the next poll has to acknowledge
// it.
void Station::take_iframe(const Lap& f) {
    if (f.ns != vr_) return;
    vr_ = static_cast<std::uint8_t>((vr_ + 1) & 7);
    if (auto m = lm_parse(f.info)) inbox.push_back(std::move(*m));
}

// One exchange as primary: a frame with the poll bit, then the phone's response. New information
// is accepted only while nothing is outstanding; otherwise the old frame is repeated and info is
// not kept, so callers with data check outstanding_ first. The returned response leaves the
// phone's clock held until the next send or release.
std::optional<Lap> Station::poll(const std::optional<Bytes>& info) {
    Bytes frame;
    if (info && !outstanding_) {
        outstanding_frame_ = *info;
        outstanding_ = true;
        frame = lap_i(conn_, true, vr_, vs_, true, *info);
    } else if (outstanding_) {
        // Unacknowledged: the same information again, with the current N(R).
        frame = lap_i(conn_, true, vr_, vs_, true, outstanding_frame_);
        ++iframes_retransmitted;
    } else {
        // After a response without data the poll timer runs first: the
        // phone's own tasks get their time while the link is idle.
        if (last_idle_) pause_phone_ms(1);
        frame = lap_s(conn_, true, busy ? S_RNR : S_RR, vr_, true);
    }
    last_idle_ = false;
    // The F-timer: no response in time, the poll goes out again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (!send(frame)) return std::nullopt;
        for (int i = 0; i < 4; ++i) {
            const auto f = next(600);
            if (!f) break;
            // Frames from another address, or commands, are no response to this poll. The clock is
            // let go, since waiting on with it held would keep the phone from answering.
            if (f->address != conn_ || f->command) {
                release();
                continue;
            }
            if (f->kind == LapKind::I || f->kind == LapKind::S) check_response_nr(*f);
            last_idle_ = f->kind != LapKind::I;
            if (f->kind == LapKind::I) {
                // Plays a lost frame: vr_ stays where it is, so the next poll asks for the same
                // number again. The copy lets the repeat be recognised by its N(S) and contents.
                // The frame's N(R) has already been used above.
                if (drop_next_phone_iframe) {
                    drop_next_phone_iframe = false;
                    dropped_iframe = *f;
                } else {
                    if (dropped_iframe && f->ns == dropped_iframe->ns && f->info == dropped_iframe->info) {
                        ++phone_retransmissions;
                        dropped_iframe.reset();
                    }
                    take_iframe(*f);
                }
            }
            return f;
        }
        ++poll_timeouts;
    }
    return std::nullopt;
}

// Sends the last acknowledged information again under its old number, as if the acknowledgement
// had been lost. The number is vs_ less one, modulo 8: with vs_ at 0, (0 + 7) & 7 gives 7. vs_ and
// outstanding_ stay unchanged, so an N(R) other than vs_ in the answer counts as rejected.
std::optional<Lap> Station::repeat_acknowledged() {
    if (!acknowledged_ || outstanding_) return std::nullopt;
    const Bytes frame = lap_i(conn_, true, vr_, static_cast<std::uint8_t>((vs_ + 7) & 7), true, *acknowledged_);
    if (!send(frame)) return std::nullopt;
    const auto f = next(3000);
    if (f && (f->kind == LapKind::I || f->kind == LapKind::S)) {
        check_response_nr(*f);
        if (f->kind == LapKind::I) take_iframe(*f);
    }
    return f;
}

// Returns the first TEST frame among at most four received. Its contents are not compared with
// what was sent; that is left to the caller.
std::optional<Lap> Station::test_frame(const Bytes& info) {
    if (!send(lap_u(conn_, true, U_TEST, true, info))) return std::nullopt;
    for (int i = 0; i < 4; ++i) {
        const auto f = next(3000);
        if (!f) return std::nullopt;
        if (f->kind == LapKind::U && f->u == U_TEST) return f;
        release();
    }
    return std::nullopt;
}

// The condition is tested before each poll and once after the last, so with polls at 0 it is still
// tested once.
bool Station::poll_until(const std::function<bool()>& done, unsigned polls) {
    for (unsigned i = 0; i < polls; ++i) {
        if (done()) return true;
        poll();
    }
    return done();
}

// Polls until the earlier frame is acknowledged, then hands over the new one. True does not mean
// that the phone has acknowledged it; outstanding_ tells that.
bool Station::send_iframe(const Bytes& info, unsigned polls) {
    for (unsigned i = 0; outstanding_ && i < polls; ++i) poll();
    if (outstanding_) return false;
    poll(info);
    return true;
}

bool Station::disconnect() {
    for (int attempt = 0; attempt < 4; ++attempt) {
        send(lap_u(conn_, true, U_DISC, true));
        for (int i = 0; i < 4; ++i) {
            const auto f = next(3000);
            if (!f) break;
            if (f->kind == LapKind::U && f->u == U_UA && f->address == conn_) {
                // Back to the bit for 9600 bit/s, the lowest speed in the offers and the one used
                // outside a connection.
                speed_ = 0x02;
                // The phone goes back to its normal disconnected mode once its UA is out.
                pause_phone_ms(20);
                return true;
            }
            release();
        }
    }
    return false;
}

// Searches the inbox, polling between searches, and removes only the first match; other messages
// stay in order for later callers. The inbox is searched once more than it is polled, so a message
// brought by the last poll is still found.
std::optional<Lm> Station::take_lm(const std::function<bool(const Lm&)>& match, unsigned polls) {
    for (unsigned i = 0; i <= polls; ++i) {
        for (auto it = inbox.begin(); it != inbox.end(); ++it) {
            if (match(*it)) {
                Lm m = std::move(*it);
                inbox.erase(it);
                return m;
            }
        }
        if (i < polls) poll();
    }
    return std::nullopt;
}

// In the answer the two selectors change places, so the phone's is now the source. A refusal ends
// the wait too, so the caller has to look at the opcode before taking the result as a connection.
std::optional<Lm> Station::lm_connect(std::uint8_t lsap, std::uint8_t own, const Bytes& user) {
    if (!send_iframe(lm_control(lsap, own, LM_CONNECT, 0, user))) return std::nullopt;
    return take_lm(
        [&](const Lm& m) {
            return m.control && m.slsap == lsap && m.dlsap == own &&
                   (m.opcode == LM_CONNECT_CONFIRM || m.opcode == LM_DISCONNECT);
        },
        400);
}

std::optional<IasAnswer> Station::ias_get(std::uint8_t own, const std::string& cls, const std::string& attr) {
    // The query goes as plain data to selector 0, with no LM connection made first; own tells its
    // answer from other traffic.
    if (!send_iframe(lm_data(0, own, ias_query(cls, attr)))) return std::nullopt;
    const auto m = take_lm([&](const Lm& x) { return !x.control && x.slsap == 0 && x.dlsap == own; }, 400);
    if (!m) return std::nullopt;
    return ias_answer_parse(m->data);
}

std::optional<Lm> Station::ttp_connect_to(std::uint8_t lsap, std::uint8_t own, std::uint8_t credit) {
    return ttp_connect_with(lsap, own, credit, {});
}

bool Station::ttp_disconnect() {
    if (ttp.lsap == 0 && ttp.own == 0) return false;
    const bool sent = send_iframe(lm_control(ttp.lsap, ttp.own, LM_DISCONNECT, 1));
    // Cleared whether or not the request went out, so a second call finds both selectors 0 and
    // returns false.
    ttp = Ttp{};
    return sent;
}

// The old connection's counts are cleared before the request. A refusal is returned as it came,
// with ttp still empty; the selectors and credits are filled in only after a confirm that parses.
std::optional<Lm> Station::ttp_connect_with(std::uint8_t lsap, std::uint8_t own, std::uint8_t credit,
                                            const Bytes& user) {
    ttp = Ttp{};
    auto m = lm_connect(lsap, own, ttp_connect(credit, std::nullopt, user));
    if (!m || m->opcode != LM_CONNECT_CONFIRM) return m;
    const auto c = ttp_connect_parse(m->data);
    if (!c) return std::nullopt;
    ttp.lsap = lsap;
    ttp.own = own;
    ttp.send_credit = c->credit;
    ttp.granted = credit;
    ttp.max_sdu = c->max_sdu.value_or(0);
    return m;
}

// Moves this connection's data from the inbox into ttp.received and books the credits. Control
// messages and data for other selectors stay for take_lm(). A PDU without data only brings credit:
// it used none, so nothing is owed for it.
void Station::ttp_absorb() {
    for (auto it = inbox.begin(); it != inbox.end();) {
        if (it->control || it->slsap != ttp.lsap || it->dlsap != ttp.own) {
            ++it;
            continue;
        }
        if (const auto d = ttp_data_parse(it->data)) {
            ttp.send_credit += d->credit;
            ttp.credit_received += d->credit;
            if (!d->data.empty()) {
                ttp.received.insert(ttp.received.end(), d->data.begin(), d->data.end());
                ++ttp.owed;
                ++ttp.pdus_received;
            }
        }
        it = inbox.erase(it);
    }
}

// Sends the data in pieces of at most chunk bytes, each costing one credit: 600 bytes with a chunk
// of 253 go as 253, 253 and 94. True means that the last piece was acknowledged as well.
bool Station::ttp_send(const Bytes& data, unsigned chunk) {
    std::size_t at = 0;
    unsigned idle = 0;
    while (at < data.size()) {
        ttp_absorb();
        if (ttp.send_credit <= 0 || outstanding_) {
            if (ttp.send_credit <= 0) ++ttp.credit_waits;
            // Counts polls in a row without progress, for want of credit or of an acknowledgement;
            // each piece sent starts the count again.
            if (++idle > 4000) return false;
            poll();
            continue;
        }
        idle = 0;
        const std::size_t n = std::min<std::size_t>(chunk, data.size() - at);
        // The credit owed rides along with the data, at most 127 at a time because the TinyTP
        // credit field has seven bits. What is left stays owed.
        const std::uint8_t grant = static_cast<std::uint8_t>(std::min(ttp.owed, 127));
        ttp.owed -= grant;
        ttp.granted += grant;
        --ttp.send_credit;
        ++ttp.pdus_sent;
        poll(lm_data(ttp.lsap, ttp.own,
                     ttp_data(grant, Bytes(data.begin() + static_cast<std::ptrdiff_t>(at),
                                           data.begin() + static_cast<std::ptrdiff_t>(at + n)))));
        // The piece counts as sent even if it is not acknowledged yet: poll() keeps a copy and
        // repeats it, and the loop sends no new piece until then.
        at += n;
    }
    // The last PDU acknowledged.
    for (unsigned i = 0; outstanding_ && i < 400; ++i) poll();
    ttp_absorb();
    return !outstanding_;
}

// n is the total received since the connection was made, not the number of new bytes, as nothing
// is removed from ttp.received here.
bool Station::ttp_receive(std::size_t n, unsigned polls) {
    for (unsigned i = 0; i < polls; ++i) {
        ttp_absorb();
        if (ttp.received.size() >= n) return true;
        // Credit is given back from two PDUs up, in a PDU without data, which costs none of the
        // station's own credit. It waits while a frame is outstanding, since poll() would not take
        // it then.
        if (ttp.owed >= 2 && !outstanding_) {
            const std::uint8_t grant = static_cast<std::uint8_t>(std::min(ttp.owed, 127));
            ttp.owed -= grant;
            ttp.granted += grant;
            poll(lm_data(ttp.lsap, ttp.own, ttp_data(grant, {})));
        } else {
            poll();
        }
    }
    ttp_absorb();
    return ttp.received.size() >= n;
}

// ---- Secondary ----

void Station::ttp_service(const std::string& cls, std::uint8_t lsap) {
    IasAnswer a;
    a.list = 1;
    a.object = 0x10;
    a.type = IAS_INTEGER;
    a.integer = lsap;
    ias_db.push_back({cls, "IrDA:TinyTP:LsapSel", a});
    svc_lsap_ = lsap;
}

// Queues the bytes in one stream and the SDU's length beside it, so that no PDU later mixes two
// SDUs. An empty SDU is ignored, as it would leave a length with no bytes behind it. It may be
// called from on_sdu, which runs without lock_.
void Station::sdu_send(const Bytes& sdu) {
    if (sdu.empty()) return;
    std::lock_guard<std::mutex> g(lock_);
    svc_out_.insert(svc_out_.end(), sdu.begin(), sdu.end());
    svc_bounds_.push_back(sdu.size());
}

// Counts bytes, not SDUs. Bytes already put into a PDU are no longer included, even if the phone
// has not acknowledged them.
std::size_t Station::sdu_pending() const {
    std::lock_guard<std::mutex> g(lock_);
    return svc_out_.size();
}

void Station::serve(std::uint8_t slot) {
    // An earlier serving thread has to be joined first: assigning to a std::thread that is still
    // joinable ends the program.
    stop_serving();
    {
        std::lock_guard<std::mutex> g(lock_);
        serving_ = true;
    }
    server_ = std::thread([this, slot] { serve_loop(slot); });
}

// The flag is changed under lock_, but the join is outside it, because the loop needs lock_ to see
// the change. An idle loop notices within about 100 ms. Do not call this from on_sdu, which runs
// on the very thread being joined.
void Station::stop_serving() {
    {
        std::lock_guard<std::mutex> g(lock_);
        serving_ = false;
    }
    if (server_.joinable()) server_.join();
}

Station::Served Station::served() const {
    std::lock_guard<std::mutex> g(lock_);
    return served_;
}

void Station::serve_loop(std::uint8_t slot) {
    for (;;) {
        {
            std::lock_guard<std::mutex> g(lock_);
            if (!serving_) break;
        }
        const auto f = next(100);
        if (!f) continue;
        answer_secondary(*f, slot);
    }
    // A last frame may have left the clock held with nobody to answer it.
    release();
}

// Handles one frame from the phone. Each path ends in send() or release(), since the phone's clock
// was stopped when the frame came in; a new path has to do the same. The link state is used on
// this thread without lock_, while served_ and the service's outgoing queue are shared and need
// it.
void Station::answer_secondary(const Lap& f, std::uint8_t slot) {
    // Changes the shared counters under lock_. The function passed in must not call anything that
    // takes lock_ again, such as send() or release().
    const auto note = [&](const std::function<void(Served&)>& change) {
        std::lock_guard<std::mutex> g(lock_);
        change(served_);
    };
    // Discovery.
    if (f.kind == LapKind::U && f.u == U_XID_CMD && f.command && f.address == kBroadcastAddr) {
        const auto x = xid_parse(f.info);
        if (!x || (x->destination != kBroadcastDevice && x->destination != address_)) return release();
        if (x->slot == 0xFF) {
            note([&](Served& s) { s.final_xid = x; });
            answered_ = false;
            last_slot_ = -1;
            return release();
        }
        // A slot number lower than the last means that a new discovery has begun although the
        // closing frame was not seen, for example slot 0 after slot 5.
        if (x->slot < last_slot_) answered_ = false;
        last_slot_ = x->slot;
        note([&](Served& s) { ++s.xid_slots; });
        // Answers once per discovery, in the chosen slot or the first one heard after it, so a
        // missed slot does not leave the phone without an answer.
        if (!answered_ && x->slot >= slot) {
            answered_ = true;
            send(lap_u(kBroadcastAddr, false, U_XID_RSP, true,
                       xid_info(address_, x->source, x->flags, x->slot, discovery_info(hints_, 0, nickname_))));
            return;
        }
        return release();
    }
    // Connection.
    if (f.kind == LapKind::U && f.u == U_SNRM && f.command && f.address == kBroadcastAddr) {
        const auto s = snrm_parse(f.info);
        if (!s || s->destination != address_) return release();
        phone_ = s->source;
        conn_ = s->conn;
        vs_ = vr_ = 0;
        outstanding_ = false;
        secondary_out_.clear();
        // A new link: no service connection yet; PDUs to the phone fit its
        // data size (the top bit of its offer: 64 bytes << bit), less the LM
        // and TinyTP headers.
        svc_up_ = false;
        svc_sdu_.clear();
        {
            const std::uint16_t bit = top_bit(s->params.data_size);
            unsigned size = 64;
            // Doubles 64 for each place the bit stands above the lowest: 0x04 gives 256 and a
            // chunk of 253, 0x20 gives 2048 and 2045. The 3 bytes are two of LM header and one of
            // TinyTP. With no bit offered, 64 bytes are assumed, which leaves 61.
            for (std::uint16_t b = bit; b > 1; b >>= 1) size <<= 1;
            svc_chunk_ = bit == 0 ? 61 : size - 3;
        }
        Params p;
        p.baud = 0x3E;  // 9600 to 115200 bit/s
        p.max_turnaround = 0x01;
        p.data_size = 0x07;
        p.window = 0x01;
        p.add_bofs = 0x80;
        p.min_turnaround = 0x80;
        p.disconnect = 0x01;
        // The highest speed common to both offers, kept only as a record in served_.
        const std::uint16_t speed = top_bit(static_cast<std::uint16_t>(s->params.baud & p.baud));
        note([&](Served& v) {
            ++v.snrm;
            v.last_snrm = s;
            v.speed = speed;
            v.connected = true;
        });
        send(lap_u(conn_, false, U_UA, true, ua_info(address_, phone_, p)));
        return;
    }
    if (f.address != conn_ || !f.command || conn_ == 0) return release();
    if (f.kind == LapKind::U && f.u == U_DISC) {
        // Read before the UA goes out, while the phone's clock still stands at the moment its
        // frame arrived.
        const std::uint32_t now = phone_clock ? phone_clock() : 0;
        note([&](Served& v) {
            ++v.disc;
            v.connected = false;
            v.disc_ms = now;
        });
        send(lap_u(conn_, false, U_UA, true));
        // Cleared only after the UA, which needs the address. From here until the next SNRM,
        // frames for a connection are not answered.
        conn_ = 0;
        return;
    }
    if (f.kind == LapKind::U) return release();
    // Normal response mode: acknowledgement, received data, the answer.
    if (outstanding_ && f.nr == ((vs_ + 1) & 7)) {
        vs_ = static_cast<std::uint8_t>((vs_ + 1) & 7);
        outstanding_ = false;
        secondary_out_.pop_front();
    }
    std::vector<Bytes> sdus;  // completed SDUs of the service, for on_sdu
    // A repeated frame is not processed twice, but it still gets an answer whose N(R) shows that
    // it has already arrived.
    if (f.kind == LapKind::I && f.ns == vr_) {
        vr_ = static_cast<std::uint8_t>((vr_ + 1) & 7);
        if (const auto m = lm_parse(f.info)) {
            // The service's own bookkeeping comes first; its PDUs then also pass through the
            // general handling below, which confirms the connection and counts the credit owed.
            if (svc_lsap_ != 0 && m->dlsap == svc_lsap_) {
                if (m->control && m->opcode == LM_CONNECT) {
                    const auto c = ttp_connect_parse(m->data);
                    svc_up_ = true;
                    svc_phone_lsap_ = m->slsap;
                    svc_sdu_.clear();
                    note([&](Served& v) {
                        ++v.svc_connects;
                        v.svc_send_credit = c ? c->credit : 0;
                        v.svc_credit_granted += c ? c->credit : 0;
                        v.svc_max_sdu = c ? c->max_sdu : std::nullopt;
                    });
                } else if (m->control && m->opcode == LM_DISCONNECT) {
                    svc_up_ = false;
                    svc_sdu_.clear();
                    note([&](Served& v) { ++v.svc_disconnects; });
                } else if (!m->control && svc_up_) {
                    if (const auto d = ttp_data_parse(m->data)) {
                        note([&](Served& v) {
                            v.svc_send_credit += d->credit;
                            v.svc_credit_granted += d->credit;
                        });
                        svc_sdu_.insert(svc_sdu_.end(), d->data.begin(), d->data.end());
                        // Parts are gathered until a PDU says that no more follow; only then does
                        // the SDU go on the list for on_sdu.
                        if (!d->more && !svc_sdu_.empty()) {
                            sdus.push_back(std::move(svc_sdu_));
                            svc_sdu_.clear();
                            note([&](Served& v) { ++v.svc_sdus; });
                        }
                    }
                }
            }
            if (m->control && m->opcode == LM_CONNECT) {
                // IAS and every other LSAP: confirmed; 7 TinyTP credits for the others.
                secondary_out_.push_back(lm_control(m->slsap, m->dlsap, LM_CONNECT_CONFIRM, 0,
                                                    m->dlsap == 0 ? Bytes{} : ttp_connect(7)));
                if (m->dlsap != 0) {
                    const auto c = ttp_connect_parse(m->data);
                    note([&](Served& v) {
                        ++v.ttp_connects;
                        v.ttp_lsap = m->dlsap;
                        v.ttp_phone_lsap = m->slsap;
                        v.ttp_credit = c ? c->credit : 0;
                        v.ttp_granted = 7;
                    });
                }
            } else if (!m->control && m->dlsap != 0) {
                // TinyTP data: kept; the credit goes back two PDUs at a time.
                if (const auto d = ttp_data_parse(m->data)) {
                    unsigned grant = 0;
                    // The return for an empty PDU leaves only this function. With data, the first
                    // PDU makes the debt 1 and grants nothing; the second makes it 2, which is
                    // granted at once and set back to 0.
                    note([&](Served& v) {
                        if (d->data.empty()) return;
                        v.ttp_received.insert(v.ttp_received.end(), d->data.begin(), d->data.end());
                        ++v.ttp_pdus;
                        if (++v.ttp_owed >= 2) {
                            grant = v.ttp_owed;
                            v.ttp_granted += grant;
                            v.ttp_owed = 0;
                        }
                    });
                    if (grant) {
                        secondary_out_.push_back(
                            lm_data(m->slsap, m->dlsap, ttp_data(static_cast<std::uint8_t>(grant), {})));
                    }
                }
            } else if (!m->control && m->dlsap == 0) {
                if (const auto q = ias_query_parse(m->data)) {
                    note([&](Served& v) {
                        ++v.ias_queries;
                        v.queries.push_back(*q);
                    });
                    IasAnswer a;
                    // The code stays 1 if no entry has the class and becomes 2 once the class is
                    // found without the attribute. A full match replaces the whole answer, code
                    // included.
                    a.rc = 1;
                    for (const IasEntry& e : ias_db) {
                        if (e.cls != q->cls) continue;
                        a.rc = 2;
                        if (e.attr == q->attr) {
                            a = e.answer;
                            break;
                        }
                    }
                    secondary_out_.push_back(lm_data(m->slsap, 0, ias_answer(a)));
                }
            }
        }
    }
    note([&](Served& v) { ++v.polls; });
    // The phone's clock stands until this station answers: the service's
    // user sees each SDU before the response is chosen, so that its answer
    // may go out in it.
    if (on_sdu) {
        for (const Bytes& sdu : sdus) on_sdu(sdu);
    }
    // Without the poll bit the phone keeps the right to send, so whatever is queued waits for a
    // later frame.
    if (!f.pf) return release();
    // Service data is taken only when the queue is empty, so directory answers, confirms and
    // credit go first, and at most one service PDU is waiting for its acknowledgement.
    if (secondary_out_.empty() && svc_up_) {
        Bytes chunk;
        {
            std::lock_guard<std::mutex> g(lock_);
            if (!svc_out_.empty()) {
                if (served_.svc_send_credit <= 0) {
                    ++served_.svc_credit_waits;
                } else {
                    // A PDU takes no more than the rest of the current SDU, the link's chunk and
                    // the phone's maximum SDU, where 0 or none means no such limit. An SDU of 600
                    // bytes with a chunk of 253 leaves as 253, 253 and 94, and its length is
                    // removed at 0.
                    std::size_t n = std::min(svc_chunk_, svc_bounds_.front());
                    if (served_.svc_max_sdu && *served_.svc_max_sdu != 0) {
                        n = std::min<std::size_t>(n, *served_.svc_max_sdu);
                    }
                    chunk.assign(svc_out_.begin(), svc_out_.begin() + static_cast<std::ptrdiff_t>(n));
                    svc_out_.erase(svc_out_.begin(), svc_out_.begin() + static_cast<std::ptrdiff_t>(n));
                    if ((svc_bounds_.front() -= n) == 0) svc_bounds_.pop_front();
                    --served_.svc_send_credit;
                    ++served_.svc_pdus_sent;
                    served_.svc_bytes_sent += n;
                }
            }
        }
        if (!chunk.empty()) {
            // The credit owed to the phone rides along.
            unsigned grant = 0;
            note([&](Served& v) {
                grant = static_cast<unsigned>(std::min(v.ttp_owed, 127u));
                v.ttp_owed -= grant;
                v.ttp_granted += grant;
            });
            secondary_out_.push_back(
                lm_data(svc_phone_lsap_, svc_lsap_, ttp_data(static_cast<std::uint8_t>(grant), chunk)));
        }
    }
    if (!secondary_out_.empty()) {
        const Bytes& pdu = secondary_out_.front();
        // A clear top bit in the first byte marks data, and the second byte is the source
        // selector, so this picks out directory answers. The time is noted again if such an answer
        // has to be repeated.
        if ((pdu[0] & 0x80) == 0 && pdu[1] == 0) {
            const std::uint32_t now = phone_clock ? phone_clock() : 0;
            note([&](Served& v) { v.last_answer_ms = now; });
        }
        // The PDU is not removed here; it has to stay at the front until the phone's N(R) confirms
        // it.
        outstanding_ = true;
        send(lap_i(conn_, false, vr_, vs_, true, secondary_out_.front()));
    } else {
        // With nothing to send, the poll still needs an answer: it hands the turn back and
        // acknowledges what has arrived.
        send(lap_s(conn_, false, S_RR, vr_, true));
    }
}

}  // namespace irpeer
