// The card of the upper layer's procedure tests and the kernel they run on.
#include "upl_card_fake.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

#include "cm_taskloop.h"
#include "kernel_harness.h"
#include "os.h"
#include "os_mem.h"
#include "sim_drv.h"
#include "sim_l2.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"
#include "sim_cache.h"
#include "upl_files.h"
#include "upl_number.h"
#include "upl_service.h"
#include "upl_task.h"

namespace fake {
namespace {

// Plays a GSM SIM card behind the driver, so that the upper layer and the link layer run their
// real procedures on a test kernel. The driver's bytes arrive in Transmit, which collects a header
// and its data; Execute logs the command, Run works on the files and codes, and the answer is
// queued for the card task, which passes it to the driver. Events sent to the server and UI tasks
// are stored by EventTask. One mutex guards the card, the queue and both logs. run builds the
// kernel and UplTask activates the card before it calls the scenario.
constexpr os_task_id kCardTask = 31;
// A wake-up without content; the bytes themselves wait in g_pending.
constexpr SimWord kGo = 1;
constexpr SimWord kMarkerReply = 0x5A5A;
// Must fit the 13 bits that EventTask keeps of an event word and differ from the events a scenario
// looks for, since it is answered and not stored.
constexpr std::uint16_t kMarkerEvent = 0x1FFE;

std::mutex g_lock;
Card g_card;
std::vector<Apdu> g_commands;
std::deque<Bytes> g_pending;  // answers the card task hands to the driver
std::vector<Event> g_events;

// The card's own state between commands.
std::uint16_t g_df = 0x3F00, g_ef = 0;
// GET RESPONSE doesn't use it up. It stays until another command replaces it or the card is reset.
Bytes g_response;        // what GET RESPONSE gives
Bytes g_header;          // a header whose data are still to come
// Zero when the next transmission is a header, otherwise the P3 of the header that is waiting for
// its data.
std::size_t g_awaited = 0;
Bytes g_data;

bool Ins(std::uint8_t ins, std::initializer_list<std::uint8_t> set) {
    return std::find(set.begin(), set.end(), ins) != set.end();
}

// Instructions whose data go to the card.
bool DataIn(std::uint8_t ins) {
    // This list also settles who sends the procedure byte: for these Transmit sends it before the
    // data arrive, so Execute must not send it a second time.
    return Ins(ins, {SIM_INS_SELECT, SIM_INS_VERIFY_CHV, SIM_INS_CHANGE_CHV, SIM_INS_DISABLE_CHV, SIM_INS_ENABLE_CHV,
                     SIM_INS_UNBLOCK_CHV, SIM_INS_UPDATE_BINARY, SIM_INS_UPDATE_RECORD, SIM_INS_INCREASE,
                     SIM_INS_RUN_GSM_ALGORITHM, SIM_INS_TERMINAL_PROFILE, SIM_INS_ENVELOPE,
                     SIM_INS_TERMINAL_RESPONSE, SIM_INS_SEEK});
}

struct Result {
    Bytes data;  // response data (after the procedure byte)
    std::uint8_t sw1 = 0x90, sw2 = 0x00;
};
Result Sw(std::uint8_t sw1, std::uint8_t sw2) { return {{}, sw1, sw2}; }

// A code that is disabled, or not initialised, opens the files as a verified one does.
bool Chv1Passed() { return !g_card.chv1.initialised || !g_card.chv1_enabled || g_card.chv1.verified; }

// Looks the file up in the current directory and gives null when no EF is selected. The pointer
// goes into the card's map, so a change made through it changes the card.
File* Ef() {
    auto it = g_card.efs.find({g_df, g_ef});
    return g_ef && it != g_card.efs.end() ? &it->second : nullptr;
}

// Codes take eight bytes filled up with FF: 31 32 33 34 FF FF FF FF gives 1234. A code of eight
// digits has no filler and ends at the count.
std::string Unpad(const std::uint8_t* p) {
    std::string s;
    for (int i = 0; i < 8 && p[i] != 0xFF; ++i) s.push_back(static_cast<char>(p[i]));
    return s;
}

// The 22 bytes of a directory's answer; the indices are one below the byte numbers of GSM 11.11.
// Byte 12 announces the ten bytes from index 13 on, so the two have to change together.
Bytes DfResponse(std::uint16_t df) {
    Bytes r(22, 0);
    r[2] = 0x10;
    r[4] = static_cast<std::uint8_t>(df >> 8);
    r[5] = static_cast<std::uint8_t>(df);
    r[6] = df == 0x3F00 ? 1 : 2;
    r[12] = 10;
    // The top bit says that CHV1 is disabled: 10 with the code in use, 90 without.
    r[13] = static_cast<std::uint8_t>(0x10 | (g_card.chv1_enabled ? 0 : 0x80));  // 3 V technology
    r[14] = 2;
    r[15] = 4;
    r[16] = 2;
    auto counter = [](bool initialised, std::uint8_t n) {
        // The top bit marks the code as initialised and the low half holds the attempts left, so
        // three attempts read 83.
        return static_cast<std::uint8_t>((initialised ? 0x80 : 0) | (n & 0x0F));
    };
    r[18] = counter(g_card.chv1.initialised, g_card.chv1.attempts);
    r[19] = counter(true, g_card.chv1.unblock_attempts);
    r[20] = counter(g_card.chv2.initialised, g_card.chv2.attempts);
    r[21] = counter(true, g_card.chv2.unblock_attempts);
    return r;
}

Bytes EfResponse(std::uint16_t ef, const File& f) {
    Bytes r(15, 0);
    // Size and file identifier are big-endian: nine bytes in 6F07 give 00 09 and 6F 07.
    r[2] = static_cast<std::uint8_t>(f.data.size() >> 8);
    r[3] = static_cast<std::uint8_t>(f.data.size());
    r[4] = static_cast<std::uint8_t>(ef >> 8);
    r[5] = static_cast<std::uint8_t>(ef);
    r[6] = 0x04;
    r[8] = static_cast<std::uint8_t>(0x10 | (f.update_access & 0x0F));
    r[11] = f.status;
    r[12] = 2;
    // The enumerator's number is sent as the structure byte, so renumbering Structure changes what
    // the phone is told about a file.
    r[13] = static_cast<std::uint8_t>(f.structure);
    r[14] = f.record_length;
    return r;
}

// A wrong value: one attempt less; blocked at none.
Result Wrong(Chv& c) {
    // Stops at zero and doesn't wrap. From three attempts the answers are 98 04, 98 04 and 98 40.
    if (c.attempts) --c.attempts;
    return c.attempts ? Sw(0x98, 0x04) : Sw(0x98, 0x40);
}

Result Present(Chv& c, const std::string& value) {
    if (!c.initialised) return Sw(0x98, 0x02);
    // Asked before the comparison: a blocked code stays blocked even for the right digits, and
    // just the unblock command brings it back.
    if (c.attempts == 0) return Sw(0x98, 0x40);
    if (value != c.code) return Wrong(c);
    c.attempts = 3;
    c.verified = true;
    return {};
}

// Cyclic files: record 1 is the newest; a new record pushes the oldest out.
void PushRecord(File& f, const Bytes& record) {
    // Rotating through reverse iterators brings the last record to the front, where the copy
    // replaces it: A B C becomes C A B and then N A B. The new record must have the file's record
    // length, or an old one would be partly left or overwritten.
    std::rotate(f.data.rbegin(), f.data.rbegin() + f.record_length, f.data.rend());
    std::copy(record.begin(), record.end(), f.data.begin());
}

std::uint32_t Be24(const std::uint8_t* p) { return (p[0] << 16) | (p[1] << 8) | p[2]; }

Result Run(const Bytes& h, const Bytes& d) {
    const std::uint8_t ins = h[1], p1 = h[2], p2 = h[3];
    const std::size_t p3 = h[4];
    // A forced status comes before all checks and the command then leaves the card as it was. One
    // entry is used per command, in the order they were forced.
    auto forced = g_card.forced.find(ins);
    if (forced != g_card.forced.end() && !forced->second.empty()) {
        const Bytes sw = forced->second.front();
        forced->second.erase(forced->second.begin());
        return Sw(sw[0], sw[1]);
    }
    switch (ins) {
        case SIM_INS_SELECT: {
            const std::uint16_t id = static_cast<std::uint16_t>(d[0] << 8 | d[1]);
            // Directories are found from anywhere, whatever the current one is. Selecting one
            // drops the current EF, so a read right after it gets 94 00.
            if (std::find(g_card.dfs.begin(), g_card.dfs.end(), id) != g_card.dfs.end()) {
                g_df = id;
                g_ef = 0;
                g_response = DfResponse(id);
                return Sw(0x9F, static_cast<std::uint8_t>(g_response.size()));
            }
            // An EF is looked for in the current directory alone. When it is missing, the earlier
            // selection stays in force.
            auto it = g_card.efs.find({g_df, id});
            if (it == g_card.efs.end()) return Sw(0x94, 0x04);
            g_ef = id;
            g_response = EfResponse(id, it->second);
            return Sw(0x9F, static_cast<std::uint8_t>(g_response.size()));
        }
        case SIM_INS_GET_RESPONSE: {
            if (g_response.empty()) return Sw(0x6F, 0x00);
            Result r;
            r.data = g_response;
            // P3 of zero stands for 256 bytes. The answer is cut or filled with zeros to the
            // length asked for, so the phone gets the number of bytes it waits for.
            r.data.resize(p3 ? p3 : 256, 0);
            return r;
        }
        case SIM_INS_STATUS: {
            Result r;
            r.data = DfResponse(g_df);
            r.data.resize(p3, 0);
            return r;
        }
        case SIM_INS_READ_BINARY:
        case SIM_INS_UPDATE_BINARY: {
            File* f = Ef();
            if (!f) return Sw(0x94, 0x00);
            // The code is asked for before the structure and the range, so a locked file gives 98
            // 04 whatever the other parameters are.
            if (f->needs_chv1 && !Chv1Passed()) return Sw(0x98, 0x04);
            if (f->structure != Structure::kTransparent) return Sw(0x94, 0x08);
            const std::size_t offset = static_cast<std::size_t>(p1 << 8 | p2);
            const std::size_t n = ins == SIM_INS_READ_BINARY ? (p3 ? p3 : 256) : d.size();
            // The end of the access counts, not its start: nine bytes read at offset 1 of a
            // nine-byte file give 67 00, and nothing is changed by an update that runs over.
            if (offset + n > f->data.size()) return Sw(0x67, 0x00);
            if (ins == SIM_INS_UPDATE_BINARY) {
                std::copy(d.begin(), d.end(), f->data.begin() + static_cast<long>(offset));
                return {};
            }
            Result r;
            r.data.assign(f->data.begin() + static_cast<long>(offset), f->data.begin() + static_cast<long>(offset + n));
            return r;
        }
        case SIM_INS_READ_RECORD:
        case SIM_INS_UPDATE_RECORD: {
            File* f = Ef();
            if (!f) return Sw(0x94, 0x00);
            if (f->needs_chv1 && !Chv1Passed()) return Sw(0x98, 0x04);
            if (f->structure == Structure::kTransparent) return Sw(0x94, 0x08);
            const std::size_t len = f->record_length;
            const std::size_t n = ins == SIM_INS_READ_RECORD ? p3 : d.size();
            // Records move whole. The second status byte tells the right length, so another length
            // on a 28-byte record gets 67 1C.
            if (n != len) return Sw(0x67, static_cast<std::uint8_t>(len));
            const std::size_t count = len ? f->data.size() / len : 0;
            // Mode 3 on a cyclic file does not overwrite the record before the current one in
            // place: it makes the data record 1.
            if (ins == SIM_INS_UPDATE_RECORD && p2 == 3 && f->structure == Structure::kCyclic) {
                PushRecord(*f, d);
                return {};
            }
            // No record pointer is kept, so the current record, mode 4 with number 0, is taken to
            // be record 1. Other modes end in 94 02.
            const std::size_t record = (p2 == 4 && p1 == 0) ? 1 : p1;
            if (p2 != 4 || record == 0 || record > count) return Sw(0x94, 0x02);
            auto at = f->data.begin() + static_cast<long>((record - 1) * len);
            if (ins == SIM_INS_UPDATE_RECORD) {
                std::copy(d.begin(), d.end(), at);
                return {};
            }
            Result r;
            r.data.assign(at, at + static_cast<long>(len));
            return r;
        }
        case SIM_INS_INCREASE: {
            File* f = Ef();
            if (!f) return Sw(0x94, 0x00);
            if (f->needs_chv1 && !Chv1Passed()) return Sw(0x98, 0x04);
            if (f->structure != Structure::kCyclic || f->record_length != 3) return Sw(0x94, 0x08);
            // Both parts are below 2 to the 24, so the sum fits 32 bits and a total above FFFFFF
            // is seen by the comparison below.
            const std::uint32_t value = Be24(f->data.data()) + Be24(d.data());
            std::uint32_t max = 0xFFFFFF;
            // The limit is the file 6F37 of directory 7F20, read on each command; three zero bytes
            // in it mean no limit but the counter's own size. A sum above the limit gives 98 50
            // and leaves the counter as it was.
            auto acm_max = g_card.efs.find({0x7F20, 0x6F37});
            if (acm_max != g_card.efs.end() && Be24(acm_max->second.data.data()) != 0)
                max = Be24(acm_max->second.data.data());
            if (value > max) return Sw(0x98, 0x50);
            PushRecord(*f, {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                            static_cast<std::uint8_t>(value)});
            // The new total and then the amount added, six bytes, fetched by the GET RESPONSE that
            // 9F 06 asks for.
            g_response = {f->data[0], f->data[1], f->data[2], d[0], d[1], d[2]};
            return Sw(0x9F, 0x06);
        }
        case SIM_INS_VERIFY_CHV: {
            if (p2 == 1 && g_card.chv1.initialised && !g_card.chv1_enabled) return Sw(0x98, 0x08);
            return Present(p2 == 2 ? g_card.chv2 : g_card.chv1, Unpad(d.data()));
        }
        case SIM_INS_CHANGE_CHV: {
            Chv& c = p2 == 2 ? g_card.chv2 : g_card.chv1;
            if (p2 == 1 && !g_card.chv1_enabled) return Sw(0x98, 0x08);
            // The old code is checked as in VERIFY, so a wrong one costs an attempt and a blocked
            // one is refused. The new code is in the second eight bytes.
            Result r = Present(c, Unpad(d.data()));
            if (r.sw1 == 0x90) c.code = Unpad(d.data() + 8);
            return r;
        }
        case SIM_INS_DISABLE_CHV:
        case SIM_INS_ENABLE_CHV: {
            const bool disable = ins == SIM_INS_DISABLE_CHV;
            // True when there is nothing to change: disabling a code that is off compares false
            // with true, enabling one that is on compares true with false. Both give 98 08 without
            // costing an attempt.
            if (g_card.chv1_enabled != disable) return Sw(0x98, 0x08);
            Result r = Present(g_card.chv1, Unpad(d.data()));
            if (r.sw1 == 0x90) g_card.chv1_enabled = !disable;
            return r;
        }
        case SIM_INS_UNBLOCK_CHV: {
            Chv& c = p2 == 2 ? g_card.chv2 : g_card.chv1;
            if (c.unblock_attempts == 0) return Sw(0x98, 0x40);
            if (Unpad(d.data()) != c.unblock) {
                // Wrong unblock codes use up their own counter. At zero the test above refuses
                // even the right one.
                --c.unblock_attempts;
                return c.unblock_attempts ? Sw(0x98, 0x04) : Sw(0x98, 0x40);
            }
            c.unblock_attempts = 10;
            c.attempts = 3;
            c.code = Unpad(d.data() + 8);
            c.verified = true;
            return {};
        }
        case SIM_INS_RUN_GSM_ALGORITHM:
            if (!Chv1Passed() || (g_df != 0x7F20 && g_df != 0x7F21)) return Sw(0x98, 0x04);
            // The result is the prepared one and doesn't depend on the challenge sent. The count
            // 0C below is fixed, so sres and kc together have to stay at twelve bytes.
            g_response = g_card.sres;
            g_response.insert(g_response.end(), g_card.kc.begin(), g_card.kc.end());
            return Sw(0x9F, 0x0C);
        case SIM_INS_INVALIDATE:
        case SIM_INS_REHABILITATE: {
            File* f = Ef();
            if (!f) return Sw(0x94, 0x00);
            // Bit 0 of the status is set while the file is valid; the other bits are kept.
            f->status = ins == SIM_INS_REHABILITATE ? (f->status | 1) : (f->status & ~1);
            return {};
        }
        case SIM_INS_TERMINAL_PROFILE:
            return {};
        case SIM_INS_FETCH: {
            Result r;
            r.data.assign(g_card.proactive.begin(),
                          g_card.proactive.begin() + static_cast<std::ptrdiff_t>(std::min(p3, g_card.proactive.size())));
            return r;
        }
        default:
            return Sw(0x6D, 0x00);
    }
}

void Answer(Bytes bytes) {
    // Queued before the wake-up is sent, or the card task could find the queue empty and go back
    // to waiting. Callers hold the mutex already, so it must not be locked here.
    g_pending.push_back(std::move(bytes));
    EXPECT_TRUE(os_msg_send_no_wait(kCardTask, kGo));
}

void Execute() {
    Apdu a{g_header, g_data};
    // Logged before it runs, so commands with a forced or failing status are in the log as well.
    g_commands.push_back(a);
    const std::uint8_t ins = g_header[1];
    const Result r = Run(g_header, g_data);
    Bytes out;
    // Data going out are preceded by the instruction byte: a GET RESPONSE for 15 bytes answers C0,
    // the 15 bytes and 90 00. An error is sent as the two status bytes alone.
    if (!DataIn(ins) && r.sw1 == 0x90 && !r.data.empty()) {
        out.push_back(ins);
        out.insert(out.end(), r.data.begin(), r.data.end());
    } else if (!DataIn(ins) && r.sw1 == 0x90 && g_header[4] != 0) {
        out.push_back(ins);
    }
    out.push_back(r.sw1);
    out.push_back(r.sw2);
    g_header.clear();
    g_data.clear();
    g_awaited = 0;
    Answer(out);
}

// The driver's transmit record {16-bit count, kind, bytes}.
void Transmit(const std::uint8_t* record, std::uint32_t length) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (length < 3) return;
    const std::uint8_t kind = record[2];
    // An activation or reset of the card. It loses its selection, a half-received command and the
    // verified codes; the files and the attempt counters survive, as they do on a real card. The
    // answer to reset is two bytes, 3B 00.
    if (kind == 3 && length > 3 && record[3] == 1) {
        g_df = 0x3F00;
        g_ef = 0;
        g_response.clear();
        g_header.clear();
        g_data.clear();
        g_awaited = 0;
        g_card.chv1.verified = g_card.chv2.verified = false;
        Answer({0x3B, 0x00});
        return;
    }
    if (kind != 1) return;
    const Bytes bytes(record + 3, record + length);
    // Data may come in several pieces and get no answer until P3 bytes are there.
    if (g_awaited) {
        g_data.insert(g_data.end(), bytes.begin(), bytes.end());
        if (g_data.size() >= g_awaited) Execute();
        return;
    }
    if (bytes.size() != 5) {
        Answer({0x6F, 0x00});
        return;
    }
    g_header = bytes;
    // For SELECT with P3 of 2 the card answers A4 alone and keeps the header. The two bytes of the
    // identifier then run the command, which answers with its status.
    if (DataIn(bytes[1]) && bytes[4] != 0) {
        g_awaited = bytes[4];
        Answer({bytes[1]});
        return;
    }
    Execute();
}

// A task of its own delivers the answers, so Transmit has returned to the driver before a reply to
// it arrives.
void CardTask() {
    for (;;) {
        os_msg_receive();
        Bytes answer;
        {
            // Held just while the answer is taken out. The mutex isn't recursive, and a
            // transmission set off by the delivery below would need it again.
            std::lock_guard<std::mutex> lock(g_lock);
            if (g_pending.empty()) continue;
            answer = g_pending.front();
            g_pending.pop_front();
        }
        Bytes block(3 + answer.size());
        // The count leaves out the three bytes in front of the answer and is written in the
        // machine's own byte order.
        const auto n = static_cast<std::uint16_t>(answer.size());
        std::memcpy(block.data(), &n, 2);
        block[2] = 1;
        std::copy(answer.begin(), answer.end(), block.begin() + 3);
        sim_drv_receive(block.data(), static_cast<std::uint32_t>(block.size()));
    }
}

// The server task's and the UI task's place: both keep the simple events
// they take.
void EventTask() {
    for (;;) {
        auto* e = reinterpret_cast<CM_SimpleEvent*>(os_msg_receive());
        if (!os_block_known(e)) continue;
        const std::uint16_t id = e->word & 0x1FFF;
        // Both arguments are copied as numbers before the block is given back; one that is a
        // pointer can be compared later but is not kept alive by this log.
        const Event ev{id, static_cast<std::uintptr_t>(e->args[0]), static_cast<std::uintptr_t>(e->args[1])};
        os_block_dealloc(e);
        if (id == kMarkerEvent) {
            // The task handles its messages in order, so this reply proves that the events posted
            // before the marker are stored.
            os_fastmsg_send_no_wait(SIM_UPL_TASK, kMarkerReply);
            continue;
        }
        std::lock_guard<std::mutex> lock(g_lock);
        g_events.push_back(ev);
    }
}

void (*g_scenario)() = nullptr;

void UplTask() {
    auto* r = static_cast<std::uint8_t*>(os_block_alloc(SIM_L2_RECORD_SIZE));
    std::memset(r, 0, SIM_L2_RECORD_SIZE);
    r[4] = SIM_L2_ACTIVATE;
    os_msg_send_wait(SIM_L2_TASK, reinterpret_cast<SimWord>(r));
    EXPECT_EQ(sim_l2_answer_code(), SIM_ANS_OK);
    // The STATUS length the link layer keeps comes with a DF's selection.
    EXPECT_EQ(sim_cmd_select_df(0x7F20), SIM_ANS_OK);
    // Activation and selection above leave traces in the selection state and both logs. They are
    // cleared so that the scenario sees what it caused itself.
    upl_selection_reset();
    events_take();
    commands_take();
    g_scenario();
    kt::finish();
}

File Transparent(Bytes data, bool needs_chv1 = true) {
    File f;
    f.data = std::move(data);
    f.needs_chv1 = needs_chv1;
    return f;
}
File Records(Structure s, std::uint8_t length, std::size_t count, std::uint8_t fill = 0xFF) {
    File f;
    f.structure = s;
    f.record_length = length;
    f.data.assign(length * count, fill);
    f.needs_chv1 = true;
    return f;
}

}  // namespace

Card& card() { return g_card; }

// Puts the files, codes and selection back, but not the command and event logs. The service table
// in 6F38 has two bits per service from the low end: 0F is services 1 and 2, 33 is 5 and 7, and
// the 0C behind it is 10.
void card_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_card = Card{};
    g_df = 0x3F00;
    g_ef = 0;
    g_response.clear();
    g_card.chv1.code = "1234";
    g_card.chv1.unblock = "12345678";
    g_card.chv2.code = "5678";
    g_card.chv2.unblock = "87654321";
    auto& e = g_card.efs;
    e[{0x3F00, 0x2FE2}] = Transparent({0x98, 0x94, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10}, false);
    // The leading 08 counts the identity bytes that follow it, so the file has nine.
    e[{0x7F20, 0x6F07}] = Transparent({0x08, 0x29, 0x26, 0x00, 0x10, 0x32, 0x54, 0x76, 0x98});
    e[{0x7F20, 0x6F74}] = Transparent(Bytes(16, 0xFF));
    e[{0x7F20, 0x6F7E}] = Transparent({0xFF, 0xFF, 0xFF, 0xFF, 0x62, 0xF2, 0x10, 0x00, 0x01, 0xFF, 0x00});
    e[{0x7F20, 0x6F20}] = Transparent({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x07});
    e[{0x7F20, 0x6F30}] = Transparent(Bytes(24, 0xFF));
    e[{0x7F20, 0x6F7B}] = Transparent(Bytes(12, 0xFF));
    e[{0x7F20, 0x6FAE}] = Transparent({0x02}, false);
    // Services 1 (CHV1 disabling), 2 (ADN), 5 (advice of charge), 7 (PLMN
    // selector), 10 (EXT1): allocated and activated.
    e[{0x7F20, 0x6F38}] = Transparent({0x0F, 0x33, 0x0C, 0x00});
    e[{0x7F20, 0x6FAD}] = Transparent({0x00, 0x00, 0x00}, false);
    e[{0x7F20, 0x6F78}] = Transparent({0x00, 0x01});
    e[{0x7F20, 0x6F39}] = Records(Structure::kCyclic, 3, 5, 0x00);
    // Zero means no limit, so INCREASE counts up to FFFFFF until a test writes a maximum here.
    e[{0x7F20, 0x6F37}] = Transparent({0x00, 0x00, 0x00});
    e[{0x7F20, 0x6F41}] = Transparent(Bytes(5, 0xFF));
    e[{0x7F10, 0x6F3A}] = Records(Structure::kLinear, 28, 10);
    e[{0x7F10, 0x6F4A}] = Records(Structure::kLinear, 13, 5);
    g_card.efs[{0x7F20, 0x6F39}].update_access = 1;
}

// Entries add up per instruction: two of them answer the next two commands with that instruction,
// and the third reaches the files again.
void force(std::uint8_t ins, Bytes sw) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_card.forced[ins].push_back(std::move(sw));
}

void response_set(Bytes data) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_response = std::move(data);
}

// Empties the log as it reads it, so each call returns what came since the one before.
std::vector<Apdu> commands_take() {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<Apdu> c;
    c.swap(g_commands);
    return c;
}

// Waits until both event tasks have worked off what was posted before, then takes the events. It
// has to be called in the SIM_UPL_TASK, because the marker replies are sent there, and without the
// mutex held, since the event tasks need it to store.
std::vector<Event> events_take() {
    // A marker through each of the two tasks.
    sim_event_post(sim_event_word(kMarkerEvent, 0));
    auto* ui = static_cast<CM_SimpleEvent*>(os_block_alloc(sizeof(CM_SimpleEvent)));
    std::memset(ui, 0, sizeof *ui);
    ui->kind = CM_SIMPLE_EVENT_KIND;
    ui->word = sim_event_word(kMarkerEvent, 0);
    EXPECT_TRUE(os_msg_send_no_wait(SIM_UI_TASK, reinterpret_cast<SimWord>(ui)));
    for (int replies = 0; replies < 2;) {
        os_fastmsg_select();
        const SimWord w = os_msg_receive();
        if (w == kMarkerReply) {
            ++replies;
            continue;
        }
        // Other messages that arrive during the wait are dropped. The word can be a plain number,
        // so it is freed when the heap knows it as a block and ignored otherwise.
        if (os_block_known(reinterpret_cast<void*>(w))) os_block_dealloc(reinterpret_cast<void*>(w));
    }
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<Event> e;
    e.swap(g_events);
    return e;
}

int run(void (*scenario)()) {
    g_scenario = scenario;
    card_reset();
    kt::Tables t;
    t.task(SIM_UPL_TASK, "SIM_UPL_TASK", UplTask, 90, 30, 8);
    t.task(SIM_L2_TASK, "SIM_L2_TASK", sim_l2_task, 91, 30, 5);
    t.task(SIM_SERVER_TASK, "SIM_SERVER_TASK", EventTask, 92, 60, 5);
    t.task(SIM_UI_TASK, "UI_TASK", EventTask, 93, 60, 5);
    t.task(kCardTask, "SIM_CARD", CardTask, 95, 30, 5);
    for (unsigned i = 0; i < OS_STATIC_TIMER_AMOUNT; ++i) {
        const os_timer_table_entry& row = os_builtin_tables.timers[i];
        // Just the timers of the two real tasks are taken over; the other owners are not tasks of
        // this kernel.
        if (row.owner != SIM_UPL_TASK && row.owner != SIM_L2_TASK) continue;
        t.timers[i] = row;
        t.timer_names[i] = os_builtin_tables.timer_names[i];
    }
    // The upper layer comes last: it sends the activation as soon as it runs, and the tasks that
    // answer it should be waiting by then.
    kt::resume_order({SIM_SERVER_TASK, SIM_UI_TASK, kCardTask, SIM_L2_TASK, SIM_UPL_TASK});
    // The upper layer's own seams, whatever other tests of this process left
    // in them.
    upl_card_ops_set(upl_card_ops_default());
    upl_file_ops_set(upl_file_ops_default());
    upl_start_calls_set(upl_start_calls_default());
    upl_service_calls_set(upl_service_calls_default());
    sim_l2_exchange_hooks_set({});
    sim_cache_hooks_set(sim_cache_hooks_default());
    sim_drv_reset_for_test();
    sim_drv_transmit_use(Transmit);
    sim_drv_event_sink_use(nullptr);
    sim_l2_answer_sink_use(nullptr);
    sim_l2_upper_hooks_set({});
    const int rc = kt::run_phone(t, 120000);
    // Takes the card off the driver, so that a later test in the process doesn't talk to it by
    // accident.
    sim_drv_transmit_use(nullptr);
    return rc;
}

// Sets the session up as if the start had been gone through, for scenarios about what comes after
// it.
void session_running() {
    card_reset();
    upl_session() = UplSession{};
    upl_session().init_level = 1;
    upl_session().df_gsm = UPL_DF_GSM;
    upl_chv1_state_set(UPL_CHV1_VERIFIED);
    upl_card_ready_set(true);
    upl_card_active_set(true);
    // The card has to agree with the state set for the phone above, or files that need CHV1 would
    // answer 98 04. It comes after card_reset, which would undo it.
    card().chv1.verified = true;
    // Reads have to reach the fresh files and not find contents cached from an earlier scenario.
    sim_cache_reset();
}

}  // namespace fake
