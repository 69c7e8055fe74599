// The upper layer's card service data on a kernel of the test's own, each
// scenario in a process of its own: SIM_UPL_TASK's place runs the
// procedures; a card in SIM_L2_TASK's place answers every command record
// and control record as the link layer would, from files held in memory
// (DFs, transparent and record EFs with their status and access bytes, the
// STATUS answer's CHV counters and voltage class); SIM_SERVER_TASK's place
// keeps the simple events. Every wait is for a message, bounded by the
// harness.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "cm_taskloop.h"
#include "gsm_lib.h"
#include "kernel_harness.h"
#include "os.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "sim_cache.h"
#include "upl_files.h"
#include "sim_l2.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"
#include "upl_number.h"
#include "upl_service.h"
#include "upl_task.h"

namespace upl_service_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// A bare word sent where the other messages are block pointers. ServerTask compares with it before
// it treats a word as an event block, and sends it back to the scenario's task, where Events waits
// for it.
constexpr SimWord kSync = 0x5E;

// ---- The card ----

struct Ef {
    Bytes data;                    // transparent: the bytes; records: record_length bytes each
    std::uint8_t record_length = 0;  // 0 transparent
    std::uint8_t status = 0x01;    // bit 0 not invalidated, bit 2 readable while invalidated
    std::uint8_t access = 0x00;    // first access-condition byte: UPDATE in the low nibble
    std::uint16_t response_answer = 0;  // GET RESPONSE answered with this code (0: the file's information)
    std::size_t fail_from = 0;     // READ RECORD of this record and later ones answers 40 (0: none)
};

// The state of the simulated card: its files, the answers forced on it, the current selection and
// a log of what it received. Fresh replaces the object as a whole, so the defaults written here
// describe the card a scenario starts from before its setup function changes it. LinkTask reads
// and changes it with g_lock held.
struct Card {
    std::set<std::uint16_t> dfs{0x3F00, 0x7F20, 0x7F10};
    // Keyed by DF and then EF, so one EF identifier can stand under two DFs with different
    // contents. Entries are not checked against dfs: a file whose DF is missing there stays
    // unreachable, because the DF's own selection already answers SIM_ANS_NOT_FOUND.
    std::map<std::pair<std::uint16_t, std::uint16_t>, Ef> efs;
    // Answers forced by instruction, and for the SELECT of a file.
    std::map<std::uint8_t, std::uint16_t> ins_answer;
    // Looked up after ins_answer and before the file is searched for. A SELECT answered from here
    // leaves df, ef and current_record as they were.
    std::map<std::uint16_t, std::uint16_t> select_answer;
    // DF GSM answers 40 until the card runs at 3 V.
    bool gsm_needs_3v = false;
    // Control goes to 3 V on SIM_ANS_OK alone. With another value the card stays where it is, and
    // a card with gsm_needs_3v set goes on refusing DF GSM.
    std::uint16_t switch_3v_answer = SIM_ANS_OK;
    std::uint16_t voltage_check_answer = SIM_ANS_OK;
    // STATUS: the counters d19 to d22 (bit 8 initialised, low nibble
    // attempts), CHV1 disabled, a 5 V card.
    std::uint8_t chv[4] = {0x83, 0x8A, 0x83, 0x8A};
    bool chv1_disabled = false;
    bool five_volt = false;

    // Set by Control on an accepted switch and read by Command when DF GSM is selected. Nothing
    // sets it back but a new Card.
    bool at_3v = false;
    // The current selection; ef 0 means that no EF is selected. Choosing a DF clears ef, so a read
    // straight after it is refused until an EF is selected again.
    std::uint16_t df = 0x3F00, ef = 0;
    // The record that READ RECORD takes for P1 0 with P2 4. Selecting an EF puts it back to 1, and
    // a successful read moves it to the record read.
    std::uint8_t current_record = 1;
    std::vector<Bytes> apdus;       // every command's CLA INS P1 P2 P3 and data
    std::vector<std::uint8_t> controls;  // the kinds of the control records
};

// Guards g_card and g_events between the tasks. It is not recursive: a setup function runs with it
// held, so it may call AddEf, but a call of Apdus, Controls or Events from there would lock it a
// second time.
std::mutex g_lock;
Card g_card;


// Stores a file in g_card, first setting an existing entry back to the defaults, so an earlier
// status or forced answer does not survive. The reference returned points into the map, which lets
// callers write AddEf(...).status = 0 directly. It takes no lock itself; callers hold g_lock, as
// setup functions do through Fresh.
Ef& AddEf(std::uint16_t df, std::uint16_t ef, Bytes data, std::uint8_t record_length = 0) {
    Ef& e = g_card.efs[{df, ef}];
    e = Ef{};
    e.data = std::move(data);
    e.record_length = record_length;
    return e;
}

// Joins the records without padding them. Command finds record n at (n - 1) * record_length, so
// the parts must already have that length; shorter ones go through Padded first.
Bytes Records(std::initializer_list<Bytes> records) {
    Bytes out;
    for (const Bytes& r : records) out.insert(out.end(), r.begin(), r.end());
    return out;
}

// Hands over the log and empties it, so a call returns just the commands since the one before.
// Scenarios also call it for the emptying alone, to leave preparation commands out of the next
// comparison.
std::vector<Bytes> Apdus() {
    std::lock_guard<std::mutex> l(g_lock);
    std::vector<Bytes> a = g_card.apdus;
    g_card.apdus.clear();
    return a;
}

// Works as Apdus does, on a log of its own. Because the two logs are separate, a scenario sees the
// order of the control records among themselves but not their place between the commands.
std::vector<std::uint8_t> Controls() {
    std::lock_guard<std::mutex> l(g_lock);
    std::vector<std::uint8_t> c = g_card.controls;
    g_card.controls.clear();
    return c;
}

// Tells a DF from an EF by the high byte of the identifier: 0x7F43 is taken as a DF, 0x6F60 as an
// EF. SELECT uses it to decide whether to look in dfs or in efs.
bool IsDf(std::uint16_t f) { return (f >> 8) == 0x3F || (f >> 8) == 0x7F || (f >> 8) == 0x5F; }

// Gives null when no EF is selected or the selected one is not in the map, and the callers turn
// that into an error answer. The pointer leads into g_card, so it is good only while g_lock is
// held.
Ef* CurrentEf() {
    auto it = g_card.efs.find({g_card.df, g_card.ef});
    return g_card.ef && it != g_card.efs.end() ? &it->second : nullptr;
}

// Every answer block has the size of sim_l2_answer_data, and StatusAnswer and the GET RESPONSE
// case lay their own structures over it, so those must not be larger. The block is zeroed, which
// makes fields left unset read as 0, and the code fills its first two bytes.
void* NewAnswer(std::uint16_t code) {
    void* b = os_block_alloc(sizeof(sim_l2_answer_data));
    std::memset(b, 0, sizeof(sim_l2_answer_data));
    std::memcpy(b, &code, 2);
    return b;
}

// Unpacks the counters of Card::chv: 0x83 becomes initialised 1 with 3 attempts, 0x03 becomes
// initialised 0 with 3 attempts. The current DF goes out high byte first. GET RESPONSE uses this
// answer as well when no EF is selected.
void* StatusAnswer() {
    auto* a = static_cast<sim_l2_answer_status*>(NewAnswer(SIM_ANS_STATUS));
    a->file[0] = static_cast<std::uint8_t>(g_card.df >> 8);
    a->file[1] = static_cast<std::uint8_t>(g_card.df);
    a->chv1_disabled = g_card.chv1_disabled;
    a->five_volt_only = g_card.five_volt;
    for (int i = 0; i < 4; ++i) {
        a->chv[i].initialised = (g_card.chv[i] & 0x80) ? 1 : 0;
        a->chv[i].attempts = g_card.chv[i] & 0x0F;
    }
    return a;
}

// The data pointer leads into the same block, so freeing the block frees the data too. The length
// field has 8 bits, so n must not exceed 255; READ BINARY cuts its count to that before calling.
void* DataAnswer(std::uint16_t code, const std::uint8_t* data, std::size_t n) {
    auto* a = static_cast<sim_l2_answer_data*>(NewAnswer(code));
    a->length = static_cast<std::uint8_t>(n);
    a->data = a->bytes;
    std::memcpy(a->bytes, data, n);
    return a;
}

// One command record: the answer block.
void* Command(const std::uint8_t* apdu, std::size_t length) {
    // Splits the five header bytes; apdu[0], the class, is logged but not examined, and the body
    // starts at offset 5. The record must hold at least the header, since all of it is read
    // whatever the instruction.
    const std::uint8_t ins = apdu[1], p1 = apdu[2], p2 = apdu[3], p3 = apdu[4];
    const std::uint8_t* data = apdu + 5;
    // Logged before the answer is chosen, so refused commands also appear in Apdus. The refused
    // INVALIDATE in FdnSwitch is recognised that way.
    g_card.apdus.emplace_back(apdu, apdu + length);
    auto forced = g_card.ins_answer.find(ins);
    // A forced answer replaces the whole command: the card's state stays untouched. A REHABILITATE
    // forced to fail, for example, leaves bit 0 of the file's status as it was.
    if (forced != g_card.ins_answer.end()) return NewAnswer(forced->second);
    switch (ins) {
    case SIM_INS_SELECT: {
        // The identifier comes high byte first: data bytes 0x7F 0x20 give 0x7F20.
        const std::uint16_t f = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
        auto s = g_card.select_answer.find(f);
        if (s != g_card.select_answer.end()) return NewAnswer(s->second);
        // Both identifiers of DF GSM are refused below 3 V. If 0x7F21 were let through, a caller
        // trying it as the alternative would find a DF and would not have to switch the voltage.
        if ((f == 0x7F20 || f == 0x7F21) && g_card.gsm_needs_3v && !g_card.at_3v) return NewAnswer(SIM_ANS_TECHNICAL);
        if (IsDf(f)) {
            // The directory tree is flat here: a DF listed in dfs can be selected from wherever
            // the card stands. A failed selection returns before df and ef change, so the former
            // selection remains.
            if (!g_card.dfs.count(f)) return NewAnswer(SIM_ANS_NOT_FOUND);
            g_card.df = f;
            g_card.ef = 0;
            return NewAnswer(SIM_ANS_OK);
        }
        // An EF is searched for under the current DF and nowhere else. 0x6F3A is stored under
        // 0x7F10, so selecting it while 0x7F20 is current answers SIM_ANS_NOT_FOUND.
        if (!g_card.efs.count({g_card.df, f})) return NewAnswer(SIM_ANS_NOT_FOUND);
        g_card.ef = f;
        g_card.current_record = 1;
        return NewAnswer(SIM_ANS_OK);
    }
    case SIM_INS_STATUS:
        return StatusAnswer();
    case SIM_INS_GET_RESPONSE: {
        Ef* e = CurrentEf();
        if (!e) return StatusAnswer();
        if (e->response_answer) return NewAnswer(e->response_answer);
        auto* a = static_cast<sim_l2_answer_ef*>(NewAnswer(SIM_ANS_SELECT_EF));
        // The size of the whole file in bytes, also for record files: two records of 30 bytes give
        // 60. The record length goes into bytes[10], and the two together give the record count.
        a->file_size = static_cast<std::uint16_t>(e->data.size());
        a->bytes[0] = static_cast<std::uint8_t>(g_card.ef >> 8);
        a->bytes[1] = static_cast<std::uint8_t>(g_card.ef);
        a->bytes[2] = 0x04;
        a->bytes[4] = e->access;
        a->bytes[7] = e->status;
        a->bytes[9] = e->record_length ? 1 : 0;
        a->bytes[10] = e->record_length;
        return a;
    }
    case SIM_INS_READ_BINARY: {
        Ef* e = CurrentEf();
        // Transparent files only; a file with a record length is refused, as READ RECORD refuses
        // one without.
        if (!e || e->record_length) return NewAnswer(SIM_ANS_ERROR);
        const std::size_t offset = static_cast<std::size_t>(p1 << 8 | p2);
        // An empty file is refused even at offset 0, since 0 is not below its size of 0.
        if (offset >= e->data.size()) return NewAnswer(SIM_ANS_OUT_OF_RANGE);
        // P3 0 asks for 256 bytes. The count is cut to what the file still holds and then to 255
        // for the answer's length byte. A request for 121 bytes from a file of 30 therefore
        // succeeds with 30, which the shortened home-zone file relies on.
        const std::size_t n = std::min<std::size_t>(p3 ? p3 : 256, e->data.size() - offset);
        return DataAnswer(SIM_ANS_READ_BINARY, e->data.data() + offset, std::min<std::size_t>(n, 255));
    }
    case SIM_INS_READ_RECORD: {
        Ef* e = CurrentEf();
        if (!e || !e->record_length) return NewAnswer(SIM_ANS_ERROR);
        // P1 0 with P2 4 means the current record; otherwise P1 is the number. P1 0 with another
        // P2 stays 0 and is refused by the range check below.
        const std::uint8_t r = (p1 == 0 && p2 == 4) ? g_card.current_record : p1;
        const std::size_t count = e->data.size() / e->record_length;
        if (r == 0 || r > count) return NewAnswer(SIM_ANS_OUT_OF_RANGE);
        // Comes after the range check, so it affects existing records only. With fail_from 3 and
        // three records, 1 and 2 are read and 3 answers SIM_ANS_TECHNICAL, a failure in the middle
        // of a list.
        if (e->fail_from && r >= e->fail_from) return NewAnswer(SIM_ANS_TECHNICAL);
        // Reached only by a successful read, so a refused one leaves the current record where it
        // was.
        g_card.current_record = r;
        // Record 3 of a file with 5-byte records starts at (3 - 1) * 5 = 10. A P3 larger than the
        // record gives the record and no bytes of the next one.
        return DataAnswer(SIM_ANS_READ_RECORD, e->data.data() + (r - 1) * e->record_length,
                          std::min<std::size_t>(p3, e->record_length));
    }
    case SIM_INS_UPDATE_BINARY: {
        Ef* e = CurrentEf();
        if (!e) return NewAnswer(SIM_ANS_ERROR);
        const std::size_t offset = static_cast<std::size_t>(p1 << 8 | p2);
        // A write past the end makes the file longer and fills the gap with 0xFF instead of being
        // refused: 4 bytes at offset 10 of an 8-byte file make it 14 bytes long, with bytes 8 and
        // 9 at 0xFF.
        if (e->data.size() < offset + p3) e->data.resize(offset + p3, 0xFF);
        std::memcpy(e->data.data() + offset, data, p3);
        return NewAnswer(SIM_ANS_OK);
    }
    case SIM_INS_UPDATE_RECORD: {
        Ef* e = CurrentEf();
        // The whole record must lie inside the file: with 84 bytes and 4-byte records, 21 * 4 = 84
        // passes and record 22 does not. A transparent file gets the same answer.
        if (!e || !e->record_length || p1 == 0 || p1 * e->record_length > e->data.size())
            return NewAnswer(SIM_ANS_OUT_OF_RANGE);
        // Copies at most one record, so a longer P3 cannot run into the next. After a shorter P3
        // the end of the old record stays.
        std::memcpy(e->data.data() + (p1 - 1) * e->record_length, data, std::min(p3, e->record_length));
        return NewAnswer(SIM_ANS_OK);
    }
    case SIM_INS_INVALIDATE:
    case SIM_INS_REHABILITATE: {
        Ef* e = CurrentEf();
        if (!e) return NewAnswer(SIM_ANS_ERROR);
        // Changes bit 0 alone and keeps bit 2, so a file with status 0x05 becomes 0x04:
        // invalidated but still readable. REHABILITATE brings it back to 0x05.
        if (ins == SIM_INS_INVALIDATE) e->status &= ~0x01;
        else e->status |= 0x01;
        return NewAnswer(SIM_ANS_OK);
    }
    default:
        // Instructions without a case here, TERMINAL PROFILE among them, are accepted without any
        // effect on the card.
        return NewAnswer(SIM_ANS_OK);
    }
}

// Answers the records that are not commands. The kind is logged whatever the answer, so a refused
// switch still shows in Controls. A kind other than the 3 V switch and the voltage check is simply
// accepted.
void* Control(std::uint8_t kind) {
    g_card.controls.push_back(kind);
    if (kind == SIM_L2_SWITCH_3V) {
        if (g_card.switch_3v_answer == SIM_ANS_OK) {
            g_card.at_3v = true;
            // After the switch the card stands at the MF with no EF selected, as after a restart,
            // so the upper layer has to select DF GSM again before it can read there.
            g_card.df = 0x3F00;
            g_card.ef = 0;
        }
        return NewAnswer(g_card.switch_3v_answer);
    }
    if (kind == SIM_L2_VOLTAGE_CHECK) return NewAnswer(g_card.voltage_check_answer);
    return NewAnswer(SIM_ANS_OK);
}

// Takes one record and returns one answer block. In the record, bytes 2 and 3 hold the length in
// host order, byte 4 the kind, and the command starts at byte 5; the length is used for commands
// alone. The answer block passes to SIM_UPL_TASK with the message.
void LinkTask() {
    for (;;) {
        auto* r = reinterpret_cast<std::uint8_t*>(os_msg_receive());
        void* answer;
        {
            // Held while the answer is built and released before it is sent, so the scenario can
            // take the lock as soon as the answer reaches it.
            std::lock_guard<std::mutex> l(g_lock);
            std::uint16_t length;
            std::memcpy(&length, r + 2, 2);
            answer = r[4] == SIM_L2_COMMAND ? Command(r + 5, length) : Control(r[4]);
        }
        // The record is given back only if the memory manager knows it as one of its blocks, and
        // only after Command has copied what the log needs.
        if (os_block_known(r)) os_block_dealloc(r);
        os_fastmsg_send_wait(SIM_UPL_TASK, reinterpret_cast<SimWord>(answer));
    }
}

// ---- SIM_SERVER_TASK's place: the events ----

struct Event {
    std::uint16_t id;
    SimWord a1, a2;
    // Compares both arguments as plain words. That suits events carrying codes; for SIM_EV_PLMN,
    // whose second argument is a pointer, Names checks the parts one by one.
    bool operator==(const Event& o) const { return id == o.id && a1 == o.a1 && a2 == o.a2; }
};
// Lets a failed comparison print the events in hexadecimal, the form in which most codes stand in
// the tables, and sets the stream back to decimal for what follows.
std::ostream& operator<<(std::ostream& os, const Event& e) {
    return os << std::hex << "{0x" << e.id << ", " << e.a1 << ", " << e.a2 << "}" << std::dec;
}
std::vector<Event> g_events;

// Keeps a copy of each event and frees its block. The sync word has to be tested first, because it
// is not an address and must not be used as one; other words the memory manager does not know are
// skipped.
void ServerTask() {
    for (;;) {
        const SimWord w = os_msg_receive();
        if (w == kSync) {
            os_msg_send_no_wait(SIM_UPL_TASK, kSync);
            continue;
        }
        auto* e = reinterpret_cast<CM_SimpleEvent*>(w);
        if (!os_block_known(e)) continue;
        // The values are copied out before the block is freed; after that the block may be given
        // to another task.
        const Event ev{CM_SimpleEvent_Id(e), e->args[0], e->args[1]};
        os_block_dealloc(e);
        std::lock_guard<std::mutex> l(g_lock);
        g_events.push_back(ev);
    }
}

// The events posted so far (the server's place has taken them all), then
// forgotten.
std::vector<Event> Events() {
    // The sync word queues behind the events already posted, so its return means ServerTask has
    // recorded them. The reply goes to SIM_UPL_TASK, so the scenario's own task must make this
    // call.
    os_msg_send_no_wait(SIM_SERVER_TASK, kSync);
    // Other words waiting in the scenario's mailbox are dropped on the way to the reply. A
    // scenario that needs such a message must receive it before calling Events or Fresh.
    while (os_msg_receive() != kSync) {
    }
    std::lock_guard<std::mutex> l(g_lock);
    std::vector<Event> e = g_events;
    g_events.clear();
    return e;
}

// ---- The link layer's notice of a pending proactive command ----

std::vector<std::uint8_t> g_notices;

// Takes the place of the delivery to the upper layer and so owns the block: it reads the message
// id from the first two bytes, notes a normal message that asks for a FETCH, and frees the block
// in either case.
void Sink(void* block, bool fast) {
    std::uint16_t id;
    std::memcpy(&id, block, 2);
    if (!fast && id == SIM_MSG_PROACTIVE_FETCH) g_notices.push_back(static_cast<sim_l2_proactive_msg*>(block)->length);
    os_block_dealloc(block);
}

// The card ends its next answer with 91 XX: the link layer sends message
// 4620, which has the upper layer FETCH the command, only when the notice
// is armed (once). The count of such messages.
std::size_t NoticesOn91() {
    // Emptied first so that the size returned counts this one answer. Where the notice was armed,
    // the call uses it up, so a scenario asks once after the step under test.
    g_notices.clear();
    sim_l2_answer_sink_use(Sink);
    const std::uint8_t record[] = {2, 0, 0x91, 0x1A};
    sim_l2_answer(SIM_INS_STATUS, SIM_L2_KIND_STATUS, record);
    // The sink is taken out again before returning, so later answers of the scenario are not
    // caught by it.
    sim_l2_answer_sink_use(nullptr);
    return g_notices.size();
}

// ---- Scenario helpers ----

Bytes Select(std::uint16_t f) { return {0xA0, 0xA4, 0, 0, 2, static_cast<std::uint8_t>(f >> 8), static_cast<std::uint8_t>(f)}; }
// A command of the five header bytes and no body. For reads P3 is the length asked for:
// Simple(SIM_INS_READ_BINARY, 0, 1, 20) is 20 bytes from offset 1.
Bytes Simple(std::uint8_t ins, std::uint8_t p1 = 0, std::uint8_t p2 = 0, std::uint8_t p3 = 0) {
    return {0xA0, ins, p1, p2, p3};
}
bool HasIns(const std::vector<Bytes>& apdus, std::uint8_t ins) {
    return std::any_of(apdus.begin(), apdus.end(), [&](const Bytes& a) { return a[1] == ins; });
}

// A fresh session on a fresh card of `setup`'s making.
void Fresh(void (*setup)(Card&) = nullptr) {
    {
        // The card is replaced and set up under one hold of the lock, so LinkTask cannot answer
        // from a half-built card. The setup gets g_card itself, which is why functions that fill
        // it through AddEf and functions that use their parameter work on the same object.
        std::lock_guard<std::mutex> l(g_lock);
        g_card = Card{};
        if (setup) setup(g_card);
    }
    // The caches and states must go with the old card; a file still marked valid or a selection
    // still remembered would save commands and change the exchanges the scenarios compare. Values
    // a scenario needs in these places are therefore set after Fresh.
    sim_cache_reset();
    upl_files_reset();
    upl_service_reset();
    upl_session() = UplSession{};
    upl_session().df_gsm = UPL_DF_GSM;
    upl_card_ops_set(upl_card_ops_default());
    upl_selection_reset();
    upl_ext_reset();
    upl_number_files_reset();
    upl_file_change_refresh_set(false);
    // The card counts as active and reachable but not yet ready. ChvStatus sets card_ready itself,
    // because it makes the difference between CHV1 required and CHV1 verified.
    sim_flags.card_active = 1;
    sim_flags.card_reachable = 1;
    sim_flags.card_ready = 0;
    // This length comes back as P3 of the STATUS command, the 0x16 in the expected exchanges.
    sim_flags.status_length = 0x16;
    upl_chv1_state_set(0);
    upl_chv2_state_set(0);
    // Drops the events of the case before, so the next call of Events shows just what the new case
    // brings about.
    Events();
}

// The service table bytes with services `active` allocated and activated.
Bytes Sst(std::initializer_list<unsigned> active) {
    Bytes sst(12, 0x00);
    // Two bits for a service, four services to a byte, the lowest first. Services 2 and 3 give
    // 0x0C | 0x30 = 0x3C in byte 0; service 38 gives byte 37 / 4 = 9, shift 2 * (37 % 4) = 2, so
    // 0x0C. Numbers run from 1 to 48 for the 12 bytes.
    for (unsigned n : active) sst[(n - 1) / 4] |= static_cast<std::uint8_t>(3u << (2 * ((n - 1) % 4)));
    return sst;
}

// A usable card's GSM files: phase, service table, LOCI, IMSI, AD, ACC.
void GsmFiles(Card& c, std::uint8_t phase, std::initializer_list<unsigned> services) {
    // AddEf overwrites, so a setup calls this function first and then removes or alters single
    // files. Called last, it would put the altered files back to their usable form.
    AddEf(0x3F00, 0x2FE2, {0x98, 0x94, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10});
    AddEf(0x7F20, 0x6FAE, {phase});
    AddEf(0x7F20, 0x6F38, Sst(services));
    AddEf(0x7F20, 0x6F7E, {0xFF, 0xFF, 0xFF, 0xFF, 0x62, 0xF2, 0x10, 0x00, 0x01, 0xFF, 0x00});
    AddEf(0x7F20, 0x6F07, {0x08, 0x29, 0x26, 0x01, 0x00, 0x00, 0x00, 0x00, 0x10});
    AddEf(0x7F20, 0x6FAD, {0x00, 0x00, 0x00});
    AddEf(0x7F20, 0x6F78, {0x00, 0x01});
    AddEf(0x7F20, 0x6F14, Bytes(24, 0xFF));
    (void)c;
}

// The scenario in SIM_UPL_TASK's place; the phone ends with it (also when
// a fatal check left it early).
void (*g_scenario)() = nullptr;
// The one task that runs the scenario. A failed ASSERT returns from the scenario function alone,
// so kt::finish is still reached and the phone does not wait for a scenario that has ended.
void UplTask() {
    g_scenario();
    kt::finish();
}

// Runs a scenario on three tasks and returns the phone's result, which the tests expect to be 0.
// The scenario is stored before the tables are built, because UplTask takes no argument and reads
// it from g_scenario.
int RunPhone(void (*scenario)()) {
    g_scenario = scenario;
    kt::Tables t;
    t.task(SIM_SERVER_TASK, "SIM_SERVER_TASK", ServerTask, 80, 30, 5);
    t.task(SIM_L2_TASK, "SIM_L2_TASK", LinkTask, 85, 30, 5);
    t.task(SIM_UPL_TASK, "SIM_UPL_TASK", UplTask, 90, 30, 5);
    // The event and card tasks come before the scenario that depends on their answers.
    kt::resume_order({SIM_SERVER_TASK, SIM_L2_TASK, SIM_UPL_TASK});
    return kt::run_phone(t, 120000);
}

// ---- DF GSM and the supply voltage ----

void Voltage() {
    // Goes through the ways DF GSM and the supply voltage can turn out. Each case states the
    // result, the exact list of control records and the DF GSM identifier the session must hold
    // afterwards, so a needless switch or check fails as well as a missing one.
    struct Case {
        const char* name;
        void (*setup)(Card&);
        std::uint16_t result;
        std::vector<std::uint8_t> controls;
        std::uint16_t df_gsm;
    };
    const Case cases[] = {
        {"1.8 V card", nullptr, 628, {SIM_L2_VOLTAGE_CHECK}, 0x7F20},
        {"DF GSM only at 3 V", [](Card& c) { c.gsm_needs_3v = true; }, 628,
         {SIM_L2_SWITCH_3V, SIM_L2_VOLTAGE_CHECK}, 0x7F20},
        {"no DF GSM at 3 V either", [](Card& c) {
             // The switch is answered with neither SIM_ANS_OK nor SIM_ANS_ERROR, so DF GSM stays
             // out of reach: result 686, and no voltage check follows.
             c.gsm_needs_3v = true;
             c.switch_3v_answer = 0;
         },
         686, {SIM_L2_SWITCH_3V}, 0x7F20},
        {"already at 3 V", [](Card& c) {
             // The same card, but the switch answers SIM_ANS_ERROR. That is told apart from the
             // case above by result 0 instead of 686.
             c.gsm_needs_3v = true;
             c.switch_3v_answer = SIM_ANS_ERROR;
         },
         0, {SIM_L2_SWITCH_3V}, 0x7F20},
        {"DF GSM under 7F21", [](Card& c) { c.dfs = {0x3F00, 0x7F21}; }, 628, {SIM_L2_VOLTAGE_CHECK}, 0x7F21},
        {"5 V card", [](Card& c) { c.five_volt = true; }, 687, {}, 0x7F20},
        {"card gone at the check", [](Card& c) { c.voltage_check_answer = SIM_ANS_NO_CARD; }, 605,
         {SIM_L2_VOLTAGE_CHECK}, 0x7F20},
        {"card gone at the selection", [](Card& c) { c.select_answer[0x7F20] = SIM_ANS_NO_CARD; }, 605, {}, 0x7F20},
        {"no STATUS answer", [](Card& c) { c.ins_answer[SIM_INS_STATUS] = SIM_ANS_TECHNICAL; }, 0, {}, 0x7F20},
    };
    for (const Case& c : cases) {
        Fresh(c.setup);
        EXPECT_EQ(upl_df_gsm_select_voltage(), c.result) << c.name;
        EXPECT_EQ(Controls(), c.controls) << c.name;
        EXPECT_EQ(upl_session().df_gsm, c.df_gsm) << c.name;
        const std::vector<Bytes> apdus = Apdus();
        // Fatal on purpose: front() on an empty vector is undefined, so the case must not go on
        // without a command.
        ASSERT_FALSE(apdus.empty()) << c.name;
        // DF GSM is really selected, even when the selection cache held it.
        EXPECT_EQ(apdus.front(), Select(0x7F20)) << c.name;
    }
    // From a current DF GSM the selection is still sent.
    Fresh();
    sim_flags.current_df = UPL_DF_GSM;
    EXPECT_EQ(upl_df_gsm_select_voltage(), 628);
    EXPECT_EQ(Apdus(), (std::vector<Bytes>{Select(0x7F20), Simple(SIM_INS_STATUS, 0, 0, 0x16)}));
    // The check may have restarted the card: the current DF is forgotten.
    EXPECT_EQ(sim_flags.current_df, 0);
}

TEST(UplService, DfGsmSelectionWithVoltageNegotiation) { EXPECT_EQ(RunPhone(Voltage), 0); }

// ---- CHV states from STATUS ----

void ChvStatus() {
    // Feeds the four counter bytes in the order CHV1, CHV1 unblock, CHV2, CHV2 unblock and checks
    // the states made from them. 0x80 0x8A is blocked with unblock attempts left, state 3; 0x80
    // 0x80 has none left, state 4; a clear top bit gives 0. Blocked counts before disabled: 0x80
    // 0x81 with CHV1 disabled is 3, not 5.
    struct Case {
        const char* name;
        std::uint8_t chv[4];
        bool chv1_disabled;
        // With attempts left, this flag decides between state 1 and state 2 for CHV1. CHV2 does
        // not follow it: it is 2 afterwards only where chv2_before was already 2.
        bool card_ready;
        std::uint8_t chv2_before;
        std::uint8_t chv1, chv2;
    };
    const Case cases[] = {
        {"verification required", {0x83, 0x8A, 0x83, 0x8A}, false, false, 0, 1, 1},
        {"verified while ready", {0x83, 0x8A, 0x83, 0x8A}, false, true, 0, 2, 1},
        {"CHV2 stays verified", {0x83, 0x8A, 0x83, 0x8A}, false, true, 2, 2, 2},
        {"CHV1 disabled", {0x83, 0x8A, 0x83, 0x8A}, true, false, 0, 5, 1},
        {"no CHV1 on the card", {0x03, 0x8A, 0x03, 0x8A}, false, false, 0, 0, 0},
        {"CHV1 blocked, unblock left", {0x80, 0x8A, 0x83, 0x8A}, false, true, 0, 3, 1},
        {"CHV1 0 attempts, 0 unblock attempts", {0x80, 0x80, 0x83, 0x8A}, false, true, 0, 4, 1},
        {"disabled but blocked", {0x80, 0x81, 0x83, 0x8A}, true, false, 0, 3, 1},
        {"CHV2 blocked", {0x83, 0x8A, 0x80, 0x85}, false, false, 2, 1, 3},
        {"CHV2 permanently blocked", {0x83, 0x8A, 0x80, 0x80}, false, false, 1, 1, 4},
    };
    for (const Case& c : cases) {
        Fresh();
        {
            std::lock_guard<std::mutex> l(g_lock);
            // The case's bytes are put in after Fresh, because Fresh takes a plain function
            // pointer and a lambda that captures the loop variable does not convert to one.
            std::memcpy(g_card.chv, c.chv, 4);
            g_card.chv1_disabled = c.chv1_disabled;
        }
        sim_flags.card_ready = c.card_ready;
        upl_chv2_state_set(c.chv2_before);
        // Set to 1 beforehand, so that the reset to 0 by a blocked CHV1 can be seen.
        upl_service_state()->mandatory_state = 1;
        EXPECT_EQ(upl_chv_status_read(), c.chv2) << c.name;
        EXPECT_EQ(upl_chv1_state(), c.chv1) << c.name;
        EXPECT_EQ(upl_chv2_state(), c.chv2) << c.name;
        // A blocked CHV1 has the mandatory files read again.
        EXPECT_EQ(upl_service_state()->mandatory_state, (c.chv[0] & 0x0F) == 0 ? 0 : 1) << c.name;
        // Filled with 0xEE, a value no case expects, so a getter that reports success without
        // writing is noticed.
        std::uint8_t s1 = 0xEE, s2 = 0xEE;
        EXPECT_EQ(sim_cache_chv1_state_get(&s1), 1) << c.name;
        EXPECT_EQ(sim_cache_chv2_state_get(&s2), 1) << c.name;
        EXPECT_EQ(s1, c.chv1) << c.name;
        EXPECT_EQ(s2, c.chv2) << c.name;
        EXPECT_EQ(Apdus(), (std::vector<Bytes>{Select(0x7F20), Simple(SIM_INS_STATUS, 0, 0, 0x16)})) << c.name;
    }
    // No card, or a card that does not answer.
    const struct {
        const char* name;
        void (*setup)(Card&);
        std::uint8_t state;
    } failures[] = {
        {"selection: card gone", [](Card& c) { c.select_answer[0x7F20] = SIM_ANS_NO_CARD; }, 6},
        {"selection failed", [](Card& c) { c.select_answer[0x7F20] = SIM_ANS_TECHNICAL; }, 7},
        {"STATUS: card gone", [](Card& c) { c.ins_answer[SIM_INS_STATUS] = SIM_ANS_NO_CARD; }, 6},
        {"STATUS failed", [](Card& c) { c.ins_answer[SIM_INS_STATUS] = SIM_ANS_ERROR; }, 7},
    };
    // A missing card gives state 6 and another failure state 7, whether it happens at the
    // selection or at STATUS.
    for (const auto& f : failures) {
        Fresh(f.setup);
        EXPECT_EQ(upl_chv_status_read(), f.state) << f.name;
        EXPECT_EQ(upl_chv1_state(), f.state) << f.name;
    }
}

TEST(UplService, ChvStatesFromStatusAnswers) { EXPECT_EQ(RunPhone(ChvStatus), 0); }

// ---- The service data read and TERMINAL PROFILE ----

const Bytes kProfile = {0xA0, 0x10, 0x00, 0x00, 0x09, 0x5F, 0x67, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x04, 0x04};

// Checks when the profile is sent and what its answer does to the recorded phase. A phase byte of
// 3 or more has it sent; accepted, the phase is recorded as 3, also for a byte of 7. Not accepted,
// the card is treated as phase 2 and no proactive notice is armed.
void TerminalProfile() {
    struct Case {
        const char* name;
        std::uint8_t phase_byte;
        std::uint16_t profile_answer;  // 0: the card's own (accepted)
        bool profile_sent;
        std::uint8_t phase;
        bool armed;
    };
    const Case cases[] = {
        {"phase 2+ card", 3, 0, true, 3, true},
        {"phase 2+ card, higher phase byte", 7, 0, true, 3, true},
        {"phase 2+ card refusing the profile", 3, SIM_ANS_TECHNICAL, true, 2, false},
        {"phase 2+ card lost at the profile", 3, SIM_ANS_NO_CARD, true, 2, false},
        {"phase 2 card", 2, 0, false, 2, false},
        {"phase 1 card", 0, 0, false, 0, false},
    };
    for (const Case& c : cases) {
        Fresh([](Card& card) { GsmFiles(card, 0, {1, 2, 3}); });
        {
            std::lock_guard<std::mutex> l(g_lock);
            g_card.efs[{0x7F20, 0x6FAE}].data = {c.phase_byte};
            // 0 forces nothing, so the command falls to the default branch of Command and is
            // accepted.
            if (c.profile_answer) g_card.ins_answer[SIM_INS_TERMINAL_PROFILE] = c.profile_answer;
        }
        EXPECT_EQ(upl_service_data_read(), 1) << c.name;
        const std::vector<Bytes> apdus = Apdus();
        const auto profile = std::find_if(apdus.begin(), apdus.end(),
                                          [](const Bytes& a) { return a[1] == SIM_INS_TERMINAL_PROFILE; });
        EXPECT_EQ(profile != apdus.end(), c.profile_sent) << c.name;
        if (profile != apdus.end()) {
            EXPECT_EQ(*profile, kProfile) << c.name;
            // Right after the phase and before the service table.
            ASSERT_GE(profile - apdus.begin(), 1) << c.name;
            // The index -1 means the command before the profile; the fatal check above makes sure
            // there is one.
            EXPECT_EQ(profile[-1][1], SIM_INS_READ_BINARY) << c.name;
            EXPECT_EQ(profile[1], Select(0x6F38)) << c.name;
        }
        // Both copies of the phase: the link layer's and the cache's.
        EXPECT_EQ(upl_card_phase(), c.phase) << c.name;
        std::uint8_t phase[4];
        sim_cache_phase_get(phase);
        EXPECT_EQ(phase[0], c.phase) << c.name;
        // A refused profile arms no proactive notice: the card's 91 XX
        // brings no message 4620, so no FETCH follows.
        EXPECT_FALSE(HasIns(apdus, SIM_INS_FETCH)) << c.name;
        // Asked after the service data read, since an accepted profile arms the notice there. An
        // armed notice turns one 91 XX ending into one message, an unarmed one into none.
        EXPECT_EQ(NoticesOn91(), c.armed ? 1u : 0u) << c.name;
    }
    // A card without EF phase is a phase 1 card.
    Fresh([](Card& card) {
        GsmFiles(card, 0, {});
        card.efs.erase({0x7F20, 0x6FAE});
    });
    EXPECT_EQ(upl_service_data_read(), 1);
    EXPECT_EQ(upl_card_phase(), 0);
    // TERMINAL PROFILE alone: 1, 50 for a card gone, 0 otherwise.
    for (const auto& [answer, result] : std::vector<std::pair<std::uint16_t, std::uint16_t>>{
             {0, 1}, {SIM_ANS_NO_CARD, 50}, {SIM_ANS_TECHNICAL, 0}, {SIM_ANS_ACCESS, 0}}) {
        // A card without a single EF is enough here: the profile is sent without a selection,
        // which the exact one-command exchange below confirms.
        Fresh([](Card&) {});
        if (answer) g_card.ins_answer[SIM_INS_TERMINAL_PROFILE] = answer;
        EXPECT_EQ(upl_terminal_profile_send(), result);
        EXPECT_EQ(Apdus(), (std::vector<Bytes>{kProfile}));
        EXPECT_EQ(NoticesOn91(), result == 1 ? 1u : 0u);
    }
}

TEST(UplService, TerminalProfileOfAPhase2PlusCard) { EXPECT_EQ(RunPhone(TerminalProfile), 0); }

// ---- The service data read: the fixed-dialling state and the failures ----

void ServicesSet(std::initializer_list<unsigned> active) {
    // Writes the table straight into the cache and marks it valid, so a procedure that asks for a
    // service can be tested without the service data read. The card's own EF is not changed; a
    // test that reads the table from the card sets that separately.
    const Bytes sst = Sst(active);
    sim_cache_fill(sim_cache_record()->items.sst, sst.data(), sst.size(), SIM_VA_SST, 0);
}

constexpr std::uint16_t kEvFdnOn = SIM_EV_FDN_ENABLE, kEvFdnOff = SIM_EV_FDN_DISABLE, kEvScm = SIM_EV_SCM_INIT,
                        kEvError = SIM_EV_ERROR;

// The fixed-dialling state comes from several conditions at once. With LOCI invalidated on a card
// above phase 1, service 3 active and EF ADN not valid, it is on; a valid EF ADN or a missing
// service 3 turns it off. A pending file-change refresh has the check made even though LOCI is
// valid.
void ServiceDataFdn() {
    struct Case {
        const char* name;
        std::uint8_t phase;
        std::uint8_t loci_status;
        std::initializer_list<unsigned> services;
        std::uint8_t adn_status;  // 0xFF: no EF ADN
        bool refresh;
        bool fdn;
        std::vector<Event> events;
        // 1 when EF ADN was examined and has bit 0 clear but bit 2 set, as with 0x04. The phase 1
        // case has the same file and expects 0.
        std::uint8_t readable;
        // The refresh mark stays set where fixed dialling is found on, and is cleared where the
        // FDN service is missing.
        bool refresh_after;
    };
    const Case cases[] = {
        {"LOCI valid", 2, 0x01, {2, 3}, 0x00, false, false, {{kEvFdnOff, 0x8B, 0}}, 0, false},
        {"LOCI invalidated, ADN invalidated", 2, 0x00, {2, 3}, 0x00, false, true,
         {{kEvScm, SIM_SCM_NOT_AVAIL, 0}, {kEvFdnOn, 0x8A, 0}}, 0, false},
        {"LOCI invalidated, ADN readable while invalidated", 2, 0x00, {2, 3}, 0x04, false, true,
         {{kEvFdnOn, 0x8A, 0}}, 1, false},
        {"the same on a phase 1 card: LOCI not checked", 0, 0x00, {2, 3}, 0x04, false, false,
         {{kEvFdnOff, 0x8B, 0}}, 0, false},
        {"LOCI invalidated, ADN valid", 2, 0x00, {2, 3}, 0x01, false, false, {{kEvFdnOff, 0x8B, 0}}, 0, false},
        {"LOCI invalidated, no FDN service", 2, 0x00, {2}, 0x00, false, false, {{kEvFdnOff, 0x8B, 0}}, 0, false},
        {"LOCI invalidated, no ADN service", 2, 0x00, {3}, 0xFF, false, true, {{kEvFdnOn, 0x8A, 0}}, 0, false},
        {"refresh without the FDN service", 2, 0x01, {2}, 0x00, true, false, {{kEvFdnOff, 0x8B, 0}}, 0, false},
        {"refresh with FDN, ADN invalidated", 2, 0x01, {2, 3}, 0x04, true, true, {{kEvFdnOn, 0x8A, 0}}, 1, true},
    };
    for (const Case& c : cases) {
        Fresh([](Card& card) { GsmFiles(card, 2, {}); });
        {
            std::lock_guard<std::mutex> l(g_lock);
            g_card.efs[{0x7F20, 0x6FAE}].data = {c.phase};
            g_card.efs[{0x7F20, 0x6F38}].data = Sst(c.services);
            g_card.efs[{0x7F20, 0x6F7E}].status = c.loci_status;
            g_card.efs[{0x7F20, 0x6F07}].status = c.loci_status;
            if (c.adn_status != 0xFF) AddEf(0x7F10, 0x6F3A, Bytes(2 * 30, 0xFF), 30).status = c.adn_status;
        }
        upl_file_change_refresh_set(c.refresh);
        ASSERT_EQ(upl_service_data_read(), 1) << c.name;
        EXPECT_EQ(upl_service_state()->fdn_active, c.fdn) << c.name;
        EXPECT_EQ(upl_service_state()->fdn_check_pending, c.phase && c.loci_status == 0 ? 1 : 0) << c.name;
        EXPECT_EQ(upl_service_state()->adn_readable_invalidated, c.readable) << c.name;
        EXPECT_EQ(sim_cache_record()->items.adn_after, c.readable) << c.name;
        EXPECT_EQ(upl_file_change_refresh_pending(), c.refresh_after) << c.name;
        std::uint8_t fdn = 0xEE;
        EXPECT_EQ(sim_cache_fdn_state_get(&fdn), 1) << c.name;
        EXPECT_EQ(fdn, c.fdn ? 1 : 0) << c.name;
        EXPECT_TRUE(sim_cache_control()->valid_a & 0x4000) << c.name;
        EXPECT_EQ(Events(), c.events) << c.name;
        // An invalidated LOCI is rehabilitated with the IMSI.
        {
            std::lock_guard<std::mutex> l(g_lock);
            // Rehabilitation is expected on a card above phase 1: 0x00 | 0x01 = 0x01. On the phase
            // 1 card LOCI is not examined, so both files keep the status the case gave them.
            const std::uint8_t want = c.phase ? 0x01 : c.loci_status;
            const std::uint8_t loci = g_card.efs[{0x7F20, 0x6F7E}].status, imsi = g_card.efs[{0x7F20, 0x6F07}].status;
            EXPECT_EQ(loci, want) << c.name;
            EXPECT_EQ(imsi, want) << c.name;
        }
        Apdus();
    }

    // Failing steps end the read with 0.
    struct Failure {
        const char* name;
        void (*breakit)(Card&);
        // An empty list means that the read ends with 0 silently. The cases where the file
        // information of MSISDN or ADN cannot be had also post the communication error.
        std::vector<Event> events;
    };
    const Failure failures[] = {
        {"no service table", [](Card& c) { c.efs.erase({0x7F20, 0x6F38}); }, {}},
        {"no IMSI", [](Card& c) { c.efs.erase({0x7F20, 0x6F07}); }, {}},
        {"no administrative data", [](Card& c) { c.efs.erase({0x7F20, 0x6FAD}); }, {}},
        {"LOCI not rehabilitated", [](Card& c) {
             c.efs[{0x7F20, 0x6F7E}].status = 0;
             c.ins_answer[SIM_INS_REHABILITATE] = SIM_ANS_ACCESS;
         },
         {}},
        {"no MSISDN information", [](Card& c) {
             c.efs[{0x7F20, 0x6F38}].data = Sst({9});
             // The file exists and can be selected, but GET RESPONSE on it fails. This reaches the
             // step that asks for the file's information, which a missing file would not.
             AddEf(0x7F10, 0x6F40, Bytes(28, 0xFF), 28).response_answer = SIM_ANS_TECHNICAL;
         },
         {{kEvError, UI_SIM_COMMUNICATION_ERROR, 0}}},
        {"no ADN information under FDN", [](Card& c) {
             c.efs[{0x7F20, 0x6F38}].data = Sst({2, 3});
             c.efs[{0x7F20, 0x6F7E}].status = 0;
             c.efs[{0x7F20, 0x6F07}].status = 0;
             AddEf(0x7F10, 0x6F3A, Bytes(30, 0xFF), 30).response_answer = SIM_ANS_TECHNICAL;
         },
         {{kEvError, UI_SIM_COMMUNICATION_ERROR, 0}}},
        {"no EF ADN under FDN", [](Card& c) {
             c.efs[{0x7F20, 0x6F38}].data = Sst({2, 3});
             c.efs[{0x7F20, 0x6F7E}].status = 0;
             c.efs[{0x7F20, 0x6F07}].status = 0;
         },
         {{kEvError, UI_SIM_COMMUNICATION_ERROR, 0}}},
    };
    for (const Failure& f : failures) {
        Fresh([](Card& card) { GsmFiles(card, 2, {}); });
        {
            std::lock_guard<std::mutex> l(g_lock);
            // Runs after GsmFiles has built a working card, so each case breaks one thing, and
            // with g_lock held, so it may use AddEf.
            f.breakit(g_card);
        }
        EXPECT_EQ(upl_service_data_read(), 0) << f.name;
        EXPECT_EQ(Events(), f.events) << f.name;
        Apdus();
    }
    // Files that may be missing: access classes, service provider name,
    // operator name, the operator PLMN list.
    Fresh([](Card& card) {
        // Service 17 is marked active without a file for it, and two more files are erased; the
        // read still has to end with 1.
        GsmFiles(card, 2, {17});
        card.efs.erase({0x7F20, 0x6F78});
        card.efs.erase({0x7F20, 0x6F14});
    });
    EXPECT_EQ(upl_service_data_read(), 1);
    EXPECT_EQ(upl_service_state()->opl_size, 0);
}

TEST(UplService, ServiceDataAndTheFixedDiallingState) { EXPECT_EQ(RunPhone(ServiceDataFdn), 0); }

// The size kept is entries times 8, whatever the record length: 3 records give 24, 50 give 400,
// and 2 records of 16 bytes give 16. With 51 records nothing is kept, not even the first 50.
void OperatorPlmnList() {
    struct Case {
        const char* name;
        unsigned records;
        std::uint8_t length;
        std::uint16_t size;
    };
    const Case cases[] = {
        {"three entries", 3, 8, 24},
        {"fifty entries", 50, 8, 400},
        {"fifty-one entries: more than the table holds", 51, 8, 0},
        {"longer records: the size counts the entries held", 2, 16, 16},
        {"an empty file", 0, 8, 0},
    };
    for (const Case& c : cases) {
        Fresh([](Card& card) { GsmFiles(card, 2, {}); });
        Bytes opl;
        // Neighbouring records get different bytes, 00 onwards for the first and 10 onwards for
        // the second, so a step of 8 instead of the record length would show in the case with
        // 16-byte records.
        for (unsigned i = 0; i < c.records; ++i)
            for (unsigned j = 0; j < c.length; ++j) opl.push_back(static_cast<std::uint8_t>(i * 16 + j));
        {
            std::lock_guard<std::mutex> l(g_lock);
            AddEf(0x7F20, 0x6FC6, opl, c.length);
        }
        ASSERT_EQ(upl_service_data_read(), 1) << c.name;
        EXPECT_EQ(upl_service_state()->opl_size, c.size) << c.name;
        for (unsigned i = 0; i < c.size / 8; ++i)
            EXPECT_EQ(Bytes(upl_service_state()->opl[i], upl_service_state()->opl[i] + 8),
                      Bytes(opl.begin() + i * c.length, opl.begin() + i * c.length + 8))
                << c.name;
    }
    // A read that fails halfway keeps nothing.
    Fresh([](Card& card) {
        GsmFiles(card, 2, {});
        // 24 bytes make three records; the first two are read and the third fails. The size must
        // still be 0, so a partly read list is not taken for a complete one.
        AddEf(0x7F20, 0x6FC6, Bytes(24, 0x11), 8).fail_from = 3;
    });
    ASSERT_EQ(upl_service_data_read(), 1);
    EXPECT_EQ(upl_service_state()->opl_size, 0);
}

TEST(UplService, OperatorPlmnList) { EXPECT_EQ(RunPhone(OperatorPlmnList), 0); }

// ---- The GPRS backup ----

const Bytes kIccidA = {0x98, 0x94, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};
// Differs from kIccidA in the last byte alone, so a comparison that stops before all ten bytes
// would take the two cards for one.
const Bytes kIccidB = {0x98, 0x94, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20};

// Sets the three places where the ICCID matters: the cached value, the start-up's copy and the
// result of the start-up's comparison. It has to follow Fresh, which resets the cache and the file
// state.
void CardIccidSet(const Bytes& iccid, std::uint8_t compare) {
    sim_cache_fill(sim_cache_record()->items.iccid, iccid.data(), 10, SIM_VA_ICCID, 0);
    std::memcpy(upl_files_state()->iccid, iccid.data(), 10);
    upl_files_state()->iccid_compare = compare;
}

// A failed read gives an empty vector, which cannot equal a non-empty expected record, so the
// failure shows in the comparison.
Bytes PmmRecord(std::uint16_t record, std::size_t length) {
    Bytes b(length);
    if (pmm_record_read(UPL_GPRS_PMM_GROUP, record, 0, static_cast<std::int32_t>(length), b.data()) != PMM_OK)
        return {};
    return b;
}

// A failed ASSERT leaves this helper alone; it is recorded as a failure, but the scenario goes on.
void PmmRecordSet(std::uint16_t record, Bytes bytes) {
    ASSERT_EQ(pmm_record_write(UPL_GPRS_PMM_GROUP, record, bytes.data(), static_cast<std::int32_t>(bytes.size())),
              PMM_OK);
}

// The card on which upl_mandatory_files_read succeeds when no further service is active. EF 0x6F30
// is left out, so a scenario that activates service 7 has to add it or expect SIM_ANS_NOT_FOUND.
void MandatoryFiles(Card& c) {
    GsmFiles(c, 2, {});
    AddEf(0x7F20, 0x6F74, Bytes(16, 0x00));
    AddEf(0x7F20, 0x6F20, {1, 2, 3, 4, 5, 6, 7, 8, 0x02});
    AddEf(0x7F20, 0x6F7B, Bytes(12, 0xFF));
}

// Stored values that differ from the defaults expected for another card and from the files put on
// the card later, so an expected value shows where it came from. The key record is 8 key bytes and
// one more byte whose low three bits are the key's sequence number.
const Bytes kOldPtmsi = {0x11, 0x22, 0x33, 0x44}, kOldSig = {0x55, 0x66, 0x77},
            kOldRai = {0x62, 0xF2, 0x10, 0x12, 0x34, 0x56}, kOldRaus = {0x00},
            kOldKc = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x03};

// Fills the six permanent records; the last holds the ICCID of the card the others belong to. They
// outlive Fresh, so each case that depends on them writes them again.
void OldCardRecords(const Bytes& iccid) {
    PmmRecordSet(0, kOldPtmsi);
    PmmRecordSet(1, kOldSig);
    PmmRecordSet(2, kOldRai);
    PmmRecordSet(3, kOldRaus);
    PmmRecordSet(4, kOldKc);
    PmmRecordSet(5, iccid);
}

void GprsBackup() {
    pmm_init();
    // Nothing stored: another card.
    Fresh();
    CardIccidSet(kIccidA, 0);
    EXPECT_EQ(upl_iccid_changed(), UPL_ICCID_OTHER);
    PmmRecordSet(5, kIccidA);
    EXPECT_EQ(upl_iccid_changed(), UPL_ICCID_SAME);
    PmmRecordSet(5, kIccidB);
    EXPECT_EQ(upl_iccid_changed(), UPL_ICCID_OTHER);
    // Before the cache holds the ICCID, the start-up's copy counts.
    Fresh();
    // The cache has just been reset, so this copy is the one source of the ICCID. The result is
    // SAME because record 5 still holds kIccidB from the step before.
    std::memcpy(upl_files_state()->iccid, kIccidB.data(), 10);
    EXPECT_EQ(upl_iccid_changed(), UPL_ICCID_SAME);

    struct Case {
        const char* name;
        std::uint8_t compare;  // the start-up's comparison
        Bytes ptmsi, sig, rai, raus, kc;
    };
    const Case cases[] = {
        {"same card (73): the records kept", UPL_ICCID_SAME, kOldPtmsi, kOldSig, kOldRai, kOldRaus, kOldKc},
        {"another card (74): the defaults", UPL_ICCID_OTHER, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF},
         {0x00, 0xF0, 0x00, 0x00, 0x00, 0xFF}, {0x01}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x07}},
    };
    for (const Case& c : cases) {
        // The owner stored in record 5 is chosen to agree with the start-up's comparison given in
        // the case: kIccidA for the same card, kIccidB for another.
        OldCardRecords(c.compare == UPL_ICCID_SAME ? kIccidA : kIccidB);
        Fresh(MandatoryFiles);
        CardIccidSet(kIccidA, c.compare);
        EXPECT_EQ(upl_mandatory_files_read(), UPL_RC_MANDATORY_READ) << c.name;
        EXPECT_EQ(upl_service_state()->mandatory_state, 1) << c.name;
        EXPECT_EQ(upl_service_state()->gprs_loci_held, 1) << c.name;
        EXPECT_EQ(upl_service_state()->gprs_kc_held, 1) << c.name;
        std::uint8_t b[9];
        ASSERT_EQ(sim_cache_ptmsi_get(b), 1) << c.name;
        EXPECT_EQ(Bytes(b, b + 4), c.ptmsi) << c.name;
        ASSERT_EQ(sim_cache_ptmsi_sig_get(b), 1) << c.name;
        EXPECT_EQ(Bytes(b, b + 3), c.sig) << c.name;
        ASSERT_EQ(sim_cache_rai_get(b), 1) << c.name;
        EXPECT_EQ(Bytes(b, b + 6), c.rai) << c.name;
        ASSERT_EQ(sim_cache_raus_get(b), 1) << c.name;
        EXPECT_EQ(b[0], c.raus[0]) << c.name;
        ASSERT_EQ(sim_cache_gprs_kc_get(b), 1) << c.name;
        EXPECT_EQ(Bytes(b, b + 8), Bytes(c.kc.begin(), c.kc.begin() + 8)) << c.name;
        ASSERT_EQ(sim_cache_gprs_cksn_get(b), 1) << c.name;
        // The cache keeps the sequence number apart from the key, three bits of the ninth byte:
        // 0x03 gives 3, and the default 0x07 gives 7.
        EXPECT_EQ(b[0], c.kc[8] & 7) << c.name;
        // The permanent records hold what the cache holds, and belong to
        // this card now.
        EXPECT_EQ(PmmRecord(2, 6), c.rai) << c.name;
        EXPECT_EQ(PmmRecord(3, 1), c.raus) << c.name;
        EXPECT_EQ(PmmRecord(5, 10), kIccidA) << c.name;
        EXPECT_EQ(upl_iccid_changed(), UPL_ICCID_SAME) << c.name;
        // No GPRS file was asked of the card without the GPRS service.
        for (const Bytes& a : Apdus()) {
            EXPECT_NE(a, Select(0x6F53)) << c.name;
            EXPECT_NE(a, Select(0x6F52)) << c.name;
        }
    }
    // With the GPRS service and the files on the card: read from the card,
    // the records untouched.
    OldCardRecords(kIccidA);
    Fresh([](Card& card) {
        MandatoryFiles(card);
        card.efs[{0x7F20, 0x6F38}].data = Sst({38});
        AddEf(0x7F20, 0x6F53, {1, 2, 3, 4, 5, 6, 7, 0x62, 0xF2, 0x20, 0x00, 0x01, 0x05, 0x00});
        AddEf(0x7F20, 0x6F52, {9, 9, 9, 9, 9, 9, 9, 9, 0x01});
    });
    CardIccidSet(kIccidA, UPL_ICCID_SAME);
    // The cached table is what this call can consult, since the service data read is not run here;
    // the table on the card alone would not make service 38 active.
    ServicesSet({38});
    EXPECT_EQ(upl_mandatory_files_read(), UPL_RC_MANDATORY_READ);
    // 0 means that the card's own file is in use and not the permanent record; the check of record
    // 0 below shows that the backup was left alone.
    EXPECT_EQ(upl_service_state()->gprs_loci_held, 0);
    EXPECT_EQ(upl_service_state()->gprs_kc_held, 0);
    EXPECT_EQ(PmmRecord(0, 4), kOldPtmsi);
    // With the service but without the files: the backup.
    Fresh(MandatoryFiles);
    CardIccidSet(kIccidA, UPL_ICCID_SAME);
    ServicesSet({38});
    EXPECT_EQ(upl_mandatory_files_read(), UPL_RC_MANDATORY_READ);
    EXPECT_EQ(upl_service_state()->gprs_loci_held, 1);
    EXPECT_EQ(upl_service_state()->gprs_kc_held, 1);

    // The write-back's parts into the records, then the card's ICCID.
    struct Write {
        // File and offset choose the record: in 0x6F53 offsets 0, 4, 7 and 13 with lengths 4, 3, 6
        // and 1 go to records 0 to 3, and the 9 bytes of 0x6F52 go to record 4. A write at offset
        // 5, inside a part, or of 3 bytes where the part has 4, is refused.
        std::uint16_t file, offset;
        Bytes data;
        std::uint16_t record;
        bool ok;
    };
    const Write writes[] = {
        {0x6F53, 0, {0xA1, 0xA2, 0xA3, 0xA4}, 0, true},
        {0x6F53, 4, {0xB1, 0xB2, 0xB3}, 1, true},
        {0x6F53, 7, {0x62, 0xF2, 0x10, 0x00, 0x02, 0x07}, 2, true},
        {0x6F53, 13, {0x00}, 3, true},
        {0x6F52, 0, {1, 2, 3, 4, 5, 6, 7, 8, 0x04}, 4, true},
        {0x6F53, 5, {0xC1, 0xC2}, 0xFFFF, false},
        {0x6F53, 0, {0xD1, 0xD2, 0xD3}, 0, false},
        {0x6F20, 0, {1, 2, 3, 4, 5, 6, 7, 8, 0x04}, 0xFFFF, false},
    };
    Fresh();
    CardIccidSet(kIccidB, UPL_ICCID_OTHER);
    // The records belong to kIccidA while kIccidB is in the phone, so the first accepted write has
    // to change the owner as well. The checks in the loop look for that after each accepted write.
    PmmRecordSet(5, kIccidA);
    for (const Write& w : writes) {
        const Bytes before = w.record != 0xFFFF ? PmmRecord(w.record, 9) : Bytes{};
        const std::uint8_t r = upl_gprs_backup_write(w.file, w.offset, static_cast<std::uint8_t>(w.data.size()),
                                                     w.data.data());
        EXPECT_EQ(r == 1, w.ok) << std::hex << w.file << " at " << w.offset;
        if (w.ok) EXPECT_EQ(PmmRecord(w.record, w.data.size()), w.data) << std::hex << w.file << " at " << w.offset;
        if (!w.ok && w.record != 0xFFFF) EXPECT_EQ(PmmRecord(w.record, 9), before);
        if (w.ok) EXPECT_EQ(PmmRecord(5, 10), kIccidB);
        if (&w == &writes[0]) EXPECT_EQ(upl_iccid_changed(), UPL_ICCID_SAME);
    }
    pmm_stop();
}

TEST(UplService, GprsBackupFollowsTheCardByItsIccid) {
    PmmTestFolder folder;
    EXPECT_EQ(RunPhone(GprsBackup), 0);
}

void Mandatory() {
    pmm_init();
    struct Case {
        const char* name;
        void (*setup)(Card&);
        std::initializer_list<unsigned> services;
        std::uint16_t result;
        // The value of mandatory_state afterwards: 1 once the files are read, otherwise the code
        // of the step that failed.
        std::uint8_t state;
    };
    const Case cases[] = {
        {"all read", MandatoryFiles, {}, 606, 1},
        {"PLMN selector with its service", [](Card& c) {
             MandatoryFiles(c);
             AddEf(0x7F20, 0x6F30, Bytes(24, 0xFF));
         },
         {7}, 606, 1},
        {"PLMN selector missing", MandatoryFiles, {7}, 607, SIM_ANS_NOT_FOUND},
        {"no BCCH", [](Card& c) {
             MandatoryFiles(c);
             c.efs.erase({0x7F20, 0x6F74});
         },
         {}, 607, SIM_ANS_NOT_FOUND},
        {"card gone", [](Card& c) {
             MandatoryFiles(c);
             c.select_answer[0x7F20] = SIM_ANS_NO_CARD;
         },
         {}, 660, UPL_DF_NO_CARD},
        {"proprietary DF", [](Card& c) {
             MandatoryFiles(c);
             c.dfs.insert(0x7F40);
             AddEf(0x7F40, 0x6F91, {0x02});
         },
         {}, 606, 1},
    };
    for (const Case& c : cases) {
        Fresh(c.setup);
        CardIccidSet(kIccidA, UPL_ICCID_SAME);
        ServicesSet(c.services);
        // The case is recognised by its name, so renaming the row in the table needs the same
        // change here, or the proprietary part is no longer run.
        const bool proprietary = std::string(c.name) == "proprietary DF";
        upl_files_state()->proprietary_df = proprietary;
        // Starts at 2, so that the 1 expected from bit 2 of the file's byte 0x02 is a visible
        // change.
        sim_cache_record()->items.phase[2] = 2;
        EXPECT_EQ(upl_mandatory_files_read(), c.result) << c.name;
        // EF 0x6F91's mode value is read again: bit 2 gives 1.
        if (proprietary) EXPECT_EQ(sim_cache_record()->items.phase[2], 1) << c.name;
        EXPECT_EQ(upl_service_state()->mandatory_state, c.state) << c.name;
        // Read once: a second call reports the state.
        const std::size_t sent = Apdus().size();
        EXPECT_GT(sent, 0u) << c.name;
        // The second call is checked for successful reads alone: it must return 606 from the
        // state, without a command to the card.
        if (c.state == 1) {
            EXPECT_EQ(upl_mandatory_files_read(), 606) << c.name;
            EXPECT_TRUE(Apdus().empty()) << c.name;
        }
    }
    pmm_stop();
}

TEST(UplService, MandatoryFiles) {
    PmmTestFolder folder;
    EXPECT_EQ(RunPhone(Mandatory), 0);
}

// ---- Fixed dialling on and off ----

void AdnCard(Card& c) {
    // Adds EF ADN with three blank records to the GSM files. Its status is the default 0x01, so it
    // starts valid and an INVALIDATE shows as bit 0 going to 0.
    GsmFiles(c, 2, {});
    AddEf(0x7F10, 0x6F3A, Bytes(3 * 30, 0xFF), 30);
}

// Runs the switch in both directions. On and refused share one event and differ in its first
// argument, 0x8A or 0x8F; for switching off it is 0x8B or 0x90. The function's own result does not
// tell them apart: 628 occurs with success and with refusal.
void FdnSwitch() {
    struct Case {
        const char* name;
        void (*setup)(Card&);
        std::initializer_list<unsigned> services;
        std::uint8_t phase;
        bool already_on;
        std::uint16_t result;
        SimWord cause;
        bool invalidated;  // EF ADN afterwards
    };
    const Case on[] = {
        {"switched on", AdnCard, {2, 3}, 2, false, 121, 0x8A, true},
        {"switched on, ADN readable while invalidated", [](Card& c) {
             AdnCard(c);
             // Bits 0 and 2 set: valid now, and readable once invalidated. INVALIDATE leaves 0x04,
             // and the result is 628 instead of 121. The phase 1 case below has the same file and
             // still gets 121.
             c.efs[{0x7F10, 0x6F3A}].status = 0x05;
         },
         {2, 3}, 2, false, 628, 0x8A, true},
        {"phase 1: readable while invalidated does not count", [](Card& c) {
             AdnCard(c);
             c.efs[{0x7F10, 0x6F3A}].status = 0x05;
         },
         {2, 3}, 0, false, 121, 0x8A, true},
        {"already on: nothing invalidated", AdnCard, {2, 3}, 2, true, 121, 0x8A, false},
        {"no FDN service", AdnCard, {2}, 2, false, 628, 0x8F, false},
        {"INVALIDATE refused", [](Card& c) {
             AdnCard(c);
             c.ins_answer[SIM_INS_INVALIDATE] = SIM_ANS_ACCESS;
         },
         {2, 3}, 2, false, 628, 0x8F, false},
        {"card gone", [](Card& c) {
             AdnCard(c);
             c.select_answer[0x7F10] = SIM_ANS_NO_CARD;
         },
         {2, 3}, 2, false, 660, 0x8F, false},
    };
    for (const Case& c : on) {
        Fresh(c.setup);
        ServicesSet(c.services);
        upl_service_state()->phase = c.phase;
        upl_service_state()->fdn_active = c.already_on;
        EXPECT_EQ(upl_fdn_enable(), c.result) << c.name;
        EXPECT_EQ(Events(), (std::vector<Event>{{kEvFdnOn, c.cause, 0}})) << c.name;
        const bool ok = c.cause == 0x8A;
        EXPECT_EQ(upl_service_state()->fdn_active, ok) << c.name;
        const std::vector<Bytes> apdus = Apdus();
        // The refused case sends INVALIDATE without the file changing, so it is let in by name;
        // the row's name and this string have to stay the same.
        EXPECT_EQ(HasIns(apdus, SIM_INS_INVALIDATE), c.invalidated || std::string(c.name) == "INVALIDATE refused")
            << c.name;
        std::lock_guard<std::mutex> l(g_lock);
        const std::uint8_t adn = g_card.efs[{0x7F10, 0x6F3A}].status;
        EXPECT_EQ((adn & 1) == 0, c.invalidated) << c.name;
    }
    // The whole exchange of a switch-on.
    Fresh(AdnCard);
    ServicesSet({2, 3});
    upl_service_state()->phase = 2;
    upl_fdn_enable();
    // The list is compared whole, so an additional selection fails too. EF ADN is invalidated
    // first; its information is asked for after that of LOCI, and so already shows the new status.
    EXPECT_EQ(Apdus(), (std::vector<Bytes>{Select(0x7F10), Select(0x6F3A), Simple(SIM_INS_INVALIDATE),
                                           Select(0x7F20), Select(0x6F7E), Simple(SIM_INS_GET_RESPONSE),
                                           Select(0x7F10), Select(0x6F3A), Simple(SIM_INS_GET_RESPONSE)}));

    struct Off {
        const char* name;
        std::initializer_list<unsigned> services;
        bool adn_done;
        std::uint16_t rehabilitate;  // 0: the card's own
        std::uint16_t result;
        std::vector<Event> events;
        bool adn_pending;
    };
    const Off off[] = {
        {"ADN job still to come", {2, 3}, false, 0, 628, {{kEvFdnOff, 0x8B, 0}}, true},
        {"ADN job done", {2, 3}, true, 0, 628, {{kEvFdnOff, 0x8B, 0}, {kEvScm, 0xC4, 0}}, false},
        {"no ADN service", {3}, false, 0, 628, {{kEvFdnOff, 0x90, 0}}, false},
        {"REHABILITATE refused", {2, 3}, false, SIM_ANS_ACCESS, 628, {{kEvFdnOff, 0x90, 0}}, false},
        {"card gone", {2, 3}, false, SIM_ANS_NO_CARD, 660, {{kEvFdnOff, 0x90, 0}}, false},
    };
    for (const Off& c : off) {
        Fresh(AdnCard);
        ServicesSet(c.services);
        upl_service_state()->fdn_active = 1;
        if (c.rehabilitate) g_card.ins_answer[SIM_INS_REHABILITATE] = c.rehabilitate;
        upl_session().idle = 1;
        // An init_level of 1 stands for the ADN job being done. Then switching off posts the
        // additional kEvScm event; with 0 it leaves UPL_JOB_ADN pending instead.
        upl_session().init_level = c.adn_done ? 1 : 0;
        EXPECT_EQ(upl_fdn_disable(), c.result) << c.name;
        EXPECT_EQ(Events(), c.events) << c.name;
        // The expected state is taken from the first event: 0x8B means switched off, anything else
        // that fixed dialling is still on. Each row therefore needs at least one event.
        EXPECT_EQ(upl_service_state()->fdn_active, c.events[0].a1 == 0x8B ? 0 : 1) << c.name;
        EXPECT_EQ((upl_session().jobs & UPL_JOB_ADN) != 0, c.adn_pending) << c.name;
        // A pending job takes the session out of idle so that the work is picked up; without one,
        // idle stays 1 as set above.
        EXPECT_EQ(upl_session().idle, c.adn_pending ? 0 : 1) << c.name;
        EXPECT_EQ(sim_flags.current_ef, 0) << c.name;
        Apdus();
    }
}

TEST(UplService, FixedDiallingOnAndOff) { EXPECT_EQ(RunPhone(FdnSwitch), 0); }

// ---- Re-initialisation after a REFRESH ----

void Reinit() {
    // Starts the permanent store the re-initialisation may reach; pmm_stop at the end of the
    // scenario is its counterpart.
    pmm_init();
    struct Case {
        const char* name;
        void (*setup)(Card&);
        std::uint8_t chv1;
        std::uint16_t result;
        std::uint16_t df_gsm;
        std::uint8_t proprietary;
    };
    const Case cases[] = {
        {"CHV1 verified", [](Card& c) { GsmFiles(c, 2, {}); }, UPL_CHV1_VERIFIED, 100, 0x7F20, 0},
        {"CHV1 disabled", [](Card& c) { GsmFiles(c, 2, {}); }, UPL_CHV1_DISABLED, 600, 0x7F20, 0},
        {"DF GSM under 7F21", [](Card& c) {
             GsmFiles(c, 2, {});
             c.dfs = {0x3F00, 0x7F21, 0x7F10};
             // Moves the GSM files from 0x7F20 to 0x7F21. Since dfs no longer lists 0x7F20 either,
             // the card can be used only if the second identifier is tried.
             for (std::uint16_t f : {0x6FAE, 0x6F38, 0x6F7E, 0x6F07, 0x6FAD, 0x6F78, 0x6F14}) {
                 c.efs[{0x7F21, f}] = c.efs[{0x7F20, f}];
                 c.efs.erase({0x7F20, f});
             }
         },
         UPL_CHV1_VERIFIED, 100, 0x7F21, 0},
        {"proprietary DF", [](Card& c) {
             GsmFiles(c, 2, {});
             c.dfs.insert(0x7F40);
             AddEf(0x7F40, 0x6F98, Bytes(22, 0xFF));
             AddEf(0x7F40, 0x6F9B, Bytes(37, 0xFF));
         },
         UPL_CHV1_VERIFIED, 100, 0x7F20, 1},
        {"service data failing", [](Card& c) {
             GsmFiles(c, 2, {});
             c.efs.erase({0x7F20, 0x6F07});
         },
         UPL_CHV1_VERIFIED, 0, 0x7F20, 0},
        {"card gone", [](Card& c) {
             GsmFiles(c, 2, {});
             c.select_answer[0x7F20] = SIM_ANS_NO_CARD;
         },
         UPL_CHV1_VERIFIED, 605, 0x7F20, 0},
    };
    for (const Case& c : cases) {
        Fresh(c.setup);
        UplSession& s = upl_session();
        // From here on the session and the cache are set to the opposite of what is expected
        // afterwards, so a field that is not reset shows up. df_gsm is 0x7F21 for the same reason:
        // the first command must select 0x7F20 all the same.
        s.init_level = 1;
        s.card_files_read = 1;
        s.idle = 1;
        s.df_gsm = 0x7F21;
        // Of these jobs only UPL_JOB_SDN may remain, and UPL_JOB_HOME_ZONE, not set here, must be
        // added.
        s.jobs = UPL_JOB_VAREK | UPL_JOB_ADN | UPL_JOB_SMS_STORE | UPL_JOB_INFO_NUM | UPL_JOB_SDN;
        upl_chv1_state_set(c.chv1);
        upl_service_state()->mandatory_state = 1;
        sim_cache_control()->valid_b |= SIM_VB_HOME_ZONE | SIM_VB_CELLS;
        sim_cache_control()->valid_a |= SIM_VA_PLMNSEL | 0x1000000;
        // Two entries of three bytes, matching the six bytes filled below. The count must read 0
        // afterwards.
        sim_cache_control()->file_sizes[SIM_FS_PLMNSEL] = 2;
        std::memset(sim_cache_record()->items.plmn_sel, 0x21, 6);
        sim_flags.card_ready = 0;
        EXPECT_EQ(upl_card_reinit(), c.result) << c.name;
        EXPECT_EQ(sim_cache_control()->valid_a & (SIM_VA_PLMNSEL | 0x1000000), 0u) << c.name;
        EXPECT_EQ(sim_cache_plmnsel_count(), 0) << c.name;
        EXPECT_EQ(s.init_level, 0) << c.name;
        EXPECT_EQ(s.card_files_read, 0) << c.name;
        EXPECT_EQ(s.jobs, UPL_JOB_HOME_ZONE | UPL_JOB_SDN) << c.name;
        EXPECT_EQ(s.idle, 0) << c.name;
        EXPECT_TRUE(sim_flags.card_ready) << c.name;
        EXPECT_EQ(s.df_gsm, c.df_gsm) << c.name;
        // Set only where the call returns 100, which the cases show for a verified CHV1 with the
        // service data read successfully.
        EXPECT_EQ(s.auto_reverify, c.result == 100 ? 1 : 0) << c.name;
        EXPECT_EQ(upl_service_state()->mandatory_state, 0) << c.name;
        EXPECT_EQ(sim_cache_control()->valid_b & (SIM_VB_HOME_ZONE | SIM_VB_CELLS), 0u) << c.name;
        // With the card gone, result 605, the proprietary DF is not compared, since the failure
        // comes at the first selection.
        if (c.result != 605) {
            EXPECT_EQ(upl_files_state()->proprietary_df, c.proprietary) << c.name;
            EXPECT_EQ(sim_cache_record()->items.phase[3], c.proprietary) << c.name;
        }
        // The CHV states stay.
        EXPECT_EQ(upl_chv1_state(), c.chv1) << c.name;
        const std::vector<Bytes> apdus = Apdus();
        ASSERT_FALSE(apdus.empty());
        EXPECT_EQ(apdus.front(), Select(0x7F20)) << c.name;
        Events();
    }
    pmm_stop();
}

TEST(UplService, ReinitialisationAfterARefresh) {
    PmmTestFolder folder;
    EXPECT_EQ(RunPhone(Reinit), 0);
}

// ---- Home zone ----

void Be32(Bytes& b, std::uint32_t v) {
    // Appends the most significant byte first: 0x01020304 gives 01 02 03 04. The shift counter is
    // signed, so the loop ends when it falls to -8.
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}

// Builds the parameters file: 1 + 8 + 8 = 17 bytes, then four zones of 1 + 12 + 1 + 12 = 26,
// together 121, the length the read command asks for. The list must have four values, one for each
// zone, because the iterator moves on without a check.
Bytes HomeZoneFile(std::initializer_list<std::uint8_t> active) {
    Bytes f = {2};
    for (int i = 0; i < 8; ++i) f.push_back(static_cast<std::uint8_t>(0x10 + i));
    for (int i = 0; i < 8; ++i) f.push_back(static_cast<std::uint8_t>(0x20 + i));
    auto it = active.begin();
    for (unsigned z = 0; z < 4; ++z) {
        f.push_back(static_cast<std::uint8_t>(0xA0 + z));
        Be32(f, 0x01020304u + z);
        Be32(f, 0x11121314u + z);
        Be32(f, 0x00000500u + z);
        // Nonzero means the zone is in use; the card below uses 1 for zone 1 and 7 for zone 3, and
        // both have their cells read.
        f.push_back(*it++);
        for (int i = 0; i < 12; ++i) f.push_back(static_cast<std::uint8_t>('A' + z));
    }
    return f;
}

// 21 records of four bytes with the zone in the top two bits and the record number below them.
// Record 3 of zone 1 is 46 47 46 47. Number 21 shifted by one is 42 and stays below the zone bits;
// for zone 4 the zone bits become 0 in the cast.
Bytes Cells(std::uint8_t zone) {
    Bytes c;
    for (unsigned r = 1; r <= 21; ++r)
        for (unsigned i = 0; i < 4; ++i) c.push_back(static_cast<std::uint8_t>(zone << 6 | r << 1 | (i & 1)));
    return c;
}

// All four zones have a cell file, 0x6F61 to 0x6F64, but zones 2 and 4 are not in use. That their
// cells are not loaded is then due to the parameters and not to missing files.
void HomeZoneCard(Card& c) {
    c.dfs.insert(0x7F43);
    AddEf(0x7F43, 0x6F60, HomeZoneFile({1, 0, 7, 0}));
    for (std::uint8_t z = 1; z <= 4; ++z) AddEf(0x7F43, static_cast<std::uint16_t>(0x6F60 + z), Cells(z), 4);
}

void HomeZone() {
    // Two zones in use: 42 cell records, one per call.
    Fresh(HomeZoneCard);
    // Set so that its removal by the last call can be seen.
    upl_session().jobs = UPL_JOB_HOME_ZONE;
    unsigned more = 0;
    std::uint16_t r;
    while ((r = upl_home_zone_read()) == UPL_RC_HZ_MORE) ASSERT_LE(++more, 42u);
    EXPECT_EQ(r, UPL_RC_HZ_DONE);
    // Two zones of 21 records: 42 calls return MORE, and the one after them returns DONE. The
    // fatal check in the loop stops a reader that does not end.
    EXPECT_EQ(more, 42u);
    EXPECT_EQ(upl_session().jobs & UPL_JOB_HOME_ZONE, 0u);
    UplHomeZone hz;
    ASSERT_EQ(sim_cache_home_zone_get(reinterpret_cast<std::uint8_t*>(&hz)), 1);
    EXPECT_EQ(hz.zones, 2);
    EXPECT_EQ(hz.first_number[0], 0x10);
    EXPECT_EQ(hz.second_number[7], 0x27);
    for (unsigned z = 0; z < 4; ++z) {
        EXPECT_EQ(hz.zone[z].byte_a, 0xA0 + z);
        EXPECT_EQ(hz.zone[z].x, 0x01020304u + z);
        EXPECT_EQ(hz.zone[z].y, 0x11121314u + z);
        EXPECT_EQ(hz.zone[z].radius, 0x500u + z);
        EXPECT_EQ(hz.zone[z].name[11], 'A' + z);
    }
    const Bytes one = Cells(1), three = Cells(3);
    // Records count from 1, so record i starts at byte (i - 1) * 4 of the expected file. Zone 2
    // was not in use, and its cells must be reported as not held.
    for (std::uint8_t i = 1; i <= 21; ++i) {
        std::uint8_t cell[4];
        ASSERT_EQ(sim_cache_cell_get(1, i, cell), 1);
        EXPECT_EQ(Bytes(cell, cell + 4), Bytes(one.begin() + (i - 1) * 4, one.begin() + i * 4));
        ASSERT_EQ(sim_cache_cell_get(3, i, cell), 1);
        EXPECT_EQ(Bytes(cell, cell + 4), Bytes(three.begin() + (i - 1) * 4, three.begin() + i * 4));
        EXPECT_EQ(sim_cache_cell_get(2, i, cell), 0);
    }
    // The parameters are read once, the zones' records in order.
    const std::vector<Bytes> apdus = Apdus();
    EXPECT_EQ(std::count(apdus.begin(), apdus.end(), Select(0x6F60)), 1);
    EXPECT_EQ(std::count(apdus.begin(), apdus.end(), Simple(SIM_INS_READ_BINARY, 0, 0, 121)), 1);
    // The last record was read exactly twice, once in each zone in use, so neither zone was cut
    // short nor read again.
    EXPECT_EQ(std::count(apdus.begin(), apdus.end(), Simple(SIM_INS_READ_RECORD, 21, 4, 4)), 2);

    // A failed record read keeps the counter: the same record next time.
    Fresh(HomeZoneCard);
    EXPECT_EQ(upl_home_zone_read(), UPL_RC_HZ_MORE);
    EXPECT_EQ(upl_home_zone_read(), UPL_RC_HZ_MORE);
    // The first two calls have read records 1 and 2. The third fails, and once the card answers
    // again the next command must ask for record 3, neither skipping it nor starting over.
    g_card.ins_answer[SIM_INS_READ_RECORD] = SIM_ANS_TECHNICAL;
    EXPECT_EQ(upl_home_zone_read(), UPL_RC_HZ_FAILED);
    g_card.ins_answer.clear();
    Apdus();
    EXPECT_EQ(upl_home_zone_read(), UPL_RC_HZ_MORE);
    EXPECT_EQ(Apdus().back(), Simple(SIM_INS_READ_RECORD, 3, 4, 4));

    // No home-zone DF, no parameters.
    const struct {
        const char* name;
        void (*setup)(Card&);
        std::uint16_t result;
    } failures[] = {
        {"no DF", [](Card&) {}, UPL_RC_HZ_NONE},
        {"no parameters", [](Card& c) {
             HomeZoneCard(c);
             c.efs.erase({0x7F43, 0x6F60});
         },
         UPL_RC_HZ_FAILED},
        {"no zone in use", [](Card& c) {
             HomeZoneCard(c);
             c.efs[{0x7F43, 0x6F60}].data = HomeZoneFile({0, 0, 0, 0});
         },
         UPL_RC_HZ_DONE},
        {"a short parameters file: the rest reads as 0", [](Card& c) {
             HomeZoneCard(c);
             // 17 + 13 = 30 bytes end right before the byte that tells whether zone 1 is in use.
             // It reads as 0, as it does for the zones after it, so nothing is left to read and
             // the result is DONE, not FAILED.
             c.efs[{0x7F43, 0x6F60}].data.resize(17 + 13);  // zone 1 without its byte B
         },
         UPL_RC_HZ_DONE},
    };
    for (const auto& f : failures) {
        Fresh(f.setup);
        EXPECT_EQ(upl_home_zone_read(), f.result) << f.name;
    }

    // A changed cell goes to the card; its change mark is cleared.
    Fresh(HomeZoneCard);
    const std::uint8_t cell[4] = {0xC1, 0xC2, 0xC3, 0xC4};
    sim_cache_cell_set(3, 5, cell);  // the request it sends is the loop's
    // The mark has one bit per zone type, shifted by type - 1: type 3 is SIM_CB_CELLS << 2, and
    // type 2 further down is << 1.
    EXPECT_TRUE(sim_cache_control()->change_b & (SIM_CB_CELLS << 2));
    Apdus();
    EXPECT_EQ(upl_home_zone_cell_write(3, 5), 628);
    EXPECT_EQ(Apdus(), (std::vector<Bytes>{Select(0x7F43), Select(0x6F63),
                                           {0xA0, 0xDC, 5, 4, 4, 0xC1, 0xC2, 0xC3, 0xC4}}));
    EXPECT_FALSE(sim_cache_control()->change_b & (SIM_CB_CELLS << 2));
    {
        std::lock_guard<std::mutex> l(g_lock);
        const Ef& ef = g_card.efs[{0x7F43, 0x6F63}];
        const Bytes& data = ef.data;
        // Record 5 of four bytes lies at (5 - 1) * 4 = 16 to 19, so the write reached the card's
        // file at the right place.
        EXPECT_EQ(Bytes(data.begin() + 16, data.begin() + 20), Bytes(cell, cell + 4));
    }
    // Without the DF nothing is written and the mark stays; bad types and
    // indexes send nothing.
    Fresh([](Card&) {});
    sim_cache_cell_set(2, 1, cell);
    // The result is the same 628 as for a write that worked. The mark that stays set is what shows
    // the cell has not reached the card.
    EXPECT_EQ(upl_home_zone_cell_write(2, 1), 628);
    EXPECT_TRUE(sim_cache_control()->change_b & (SIM_CB_CELLS << 1));
    EXPECT_FALSE(HasIns(Apdus(), SIM_INS_UPDATE_RECORD));
    // The values next to the valid ranges on both sides: types 1 to 4 and indexes 1 to 21. They
    // are rejected before a command is sent.
    for (auto [type, index] : std::vector<std::pair<std::uint8_t, std::uint8_t>>{{0, 1}, {5, 1}, {1, 0}, {1, 22}}) {
        EXPECT_EQ(upl_home_zone_cell_write(type, index), 628);
        EXPECT_TRUE(Apdus().empty());
    }
}

TEST(UplService, HomeZoneReadOneRecordPerCall) { EXPECT_EQ(RunPhone(HomeZone), 0); }

// ---- Varek list ----

void OptionsSet(std::uint32_t options) {
    // Copies the word in host order over the first four bytes of the cached record. Used after
    // Fresh, which resets the cache.
    std::memcpy(sim_cache_record()->items.rec_6f9f, &options, sizeof options);
}

void VarekCard(Card& c) {
    // Five-byte records: the first two bytes are the list value, high byte first, so 0x12 0x34 is
    // 0x1234; the last two are what upl_varek_record_read returns.
    c.dfs.insert(0x7F40);
    AddEf(0x7F40, 0x6F99, Records({{0x12, 0x34, 0, 0xA1, 0xB1}, {0x56, 0x78, 0, 0xA2, 0xB2}, {0x9A, 0xBC, 0, 0xA3, 0xB3}}),
          5);
}

// Reads the list one record per call. Unlike the home-zone read, the call that takes the last
// record returns DONE itself, so three records mean MORE, MORE, DONE.
void Varek() {
    Fresh(VarekCard);
    OptionsSet(0x30);
    EXPECT_EQ(upl_varek_list_read(), UPL_RC_VAREK_MORE);
    EXPECT_EQ(upl_varek_list_read(), UPL_RC_VAREK_MORE);
    EXPECT_EQ(upl_varek_list_read(), UPL_RC_VAREK_DONE);
    ASSERT_EQ(upl_service_state()->varek_count, 3);
    EXPECT_EQ(upl_service_state()->varek[0], 0x1234);
    EXPECT_EQ(upl_service_state()->varek[1], 0x5678);
    EXPECT_EQ(upl_service_state()->varek[2], 0x9ABC);
    // A request between two steps selects another file: each step selects
    // the list's file again.
    Fresh(VarekCard);
    OptionsSet(0x30);
    EXPECT_EQ(upl_varek_list_read(), UPL_RC_VAREK_MORE);
    // Stands for the other request: with no current EF remembered, the next step has to select
    // 0x6F99 again before it reads record 2.
    sim_flags.current_ef = 0;
    Apdus();
    EXPECT_EQ(upl_varek_list_read(), UPL_RC_VAREK_MORE);
    EXPECT_EQ(Apdus(), (std::vector<Bytes>{Select(0x6F99), Simple(SIM_INS_READ_RECORD, 2, 4, 5)}));
    // Records 1 to the count, bytes 3 and 4.
    const struct {
        std::uint16_t record;
        std::uint16_t result;
        std::uint8_t first, second;
    } reads[] = {{1, 4615, 0xA1, 0xB1}, {3, 4615, 0xA3, 0xB3}, {0, 4616, 0xEE, 0xEE}, {4, 4616, 0xEE, 0xEE}};
    // Just two list steps have run since the last Fresh, yet record 3 must be readable. Numbers 0
    // and 4 lie outside the three records; they give 4616 and leave both output bytes at 0xEE.
    for (const auto& r : reads) {
        std::uint8_t first = 0xEE, second = 0xEE;
        EXPECT_EQ(upl_varek_record_read(r.record, &first, &second), r.result) << r.record;
        EXPECT_EQ(first, r.first) << r.record;
        EXPECT_EQ(second, r.second) << r.record;
    }
    // Not kept, not usable, not readable.
    const struct {
        const char* name;
        std::uint16_t options;
        void (*setup)(Card&);
        std::uint16_t result;
    } others[] = {
        {"option 0x20 missing", 0x10, VarekCard, UPL_RC_VAREK_NONE},
        {"option 0x10 missing", 0x20, VarekCard, UPL_RC_VAREK_NONE},
        {"no proprietary DF", 0x30, [](Card&) {}, UPL_RC_VAREK_NONE},
        {"no list file", 0x30, [](Card& c) { c.dfs.insert(0x7F40); }, UPL_RC_VAREK_FAILED},
        {"records of 4 bytes", 0x30, [](Card& c) {
             c.dfs.insert(0x7F40);
             AddEf(0x7F40, 0x6F99, Bytes(8, 0), 4);
         },
         UPL_RC_VAREK_NONE},
        {"an empty file", 0x30, [](Card& c) {
             c.dfs.insert(0x7F40);
             AddEf(0x7F40, 0x6F99, {}, 5);
         },
         UPL_RC_VAREK_NONE},
        {"no file information", 0x30, [](Card& c) {
             VarekCard(c);
             c.ins_answer[SIM_INS_GET_RESPONSE] = SIM_ANS_TECHNICAL;
         },
         UPL_RC_VAREK_FAILED},
        {"a record that cannot be read", 0x30, [](Card& c) {
             VarekCard(c);
             c.ins_answer[SIM_INS_READ_RECORD] = SIM_ANS_TECHNICAL;
         },
         UPL_RC_VAREK_FAILED},
    };
    // NONE is expected where there is no list to use: an option or the DF missing, records too
    // short, no records. FAILED is expected where the file or an answer of the card is missing. In
    // both groups reading a record afterwards must fail.
    for (const auto& o : others) {
        Fresh(o.setup);
        OptionsSet(o.options);
        EXPECT_EQ(upl_varek_list_read(), o.result) << o.name;
        std::uint8_t a, b;
        EXPECT_EQ(upl_varek_record_read(1, &a, &b), UPL_RC_VAREK_READ_FAILED) << o.name;
    }
}

TEST(UplService, VarekListAndRecords) { EXPECT_EQ(RunPhone(Varek), 0); }

// ---- Names ----

Bytes Padded(Bytes b, std::size_t n) {
    // Fills up with 0xFF to n bytes; a longer input would be cut to n.
    b.resize(n, 0xFF);
    return b;
}

// Four records of 16 bytes. Record 1 has both names and record 2 just the full one. Record 3
// claims 15 bytes where 14 are left, so it has no name at all. In record 4 the full name takes 2 +
// 10 bytes, leaving 2 bytes for a short name that claims 5.
void NetworkCard(Card&) {
    AddEf(0x7F20, 0x6FC5,
          Records({Padded({0x43, 4, 0xA1, 0xA2, 0xA3, 0xA4, 0x45, 2, 0xB1, 0xB2}, 16),
                   Padded({0x43, 3, 0xC1, 0xC2, 0xC3}, 16), Padded({0x43, 15, 1, 2, 3}, 16),
                   Padded({0x43, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0x45, 5, 1, 2}, 16)}),
          16);
}

void Names() {
    struct Case {
        std::uint8_t record;
        SimWord ok;
        Bytes full, short_name;
        std::uint8_t short_tag;
    };
    const Case cases[] = {
        {1, 1, {0xA1, 0xA2, 0xA3, 0xA4}, {0xB1, 0xB2}, 0x45},
        {2, 1, {0xC1, 0xC2, 0xC3}, {}, 0},       // no second object inside the record
        {3, 0, {}, {}, 0},                       // the full name runs past the record
        {4, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}, 0},  // the short name runs past it
        {5, 0, {}, {}, 0},                       // beyond the file
        {0, 0, {}, {}, 0},
    };
    for (const Case& c : cases) {
        Fresh(NetworkCard);
        // The result is 628 for good and bad records alike; the first argument of the event tells
        // whether a name was found.
        EXPECT_EQ(upl_network_name_read(c.record), 628);
        const std::vector<Event> events = Events();
        ASSERT_EQ(events.size(), 1u) << int(c.record);
        EXPECT_EQ(events[0].id, SIM_EV_PLMN);
        EXPECT_EQ(events[0].a1, c.ok) << int(c.record);
        // The event carries the structure's address as a word, and the scenario becomes its owner.
        // It is there even without a name, with lengths of 0, and is released by
        // upl_network_name_free after the checks.
        auto* name = reinterpret_cast<UplNetworkName*>(events[0].a2);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(Bytes(name->full, name->full + name->full_length), c.full) << int(c.record);
        EXPECT_EQ(name->full_tag, c.ok ? 0x43 : 0) << int(c.record);
        EXPECT_EQ(Bytes(name->short_name, name->short_name + name->short_length), c.short_name) << int(c.record);
        EXPECT_EQ(name->short_tag, c.short_tag) << int(c.record);
        upl_network_name_free(name);
        // Selected from the MF: the current DF was forgotten.
        const std::vector<Bytes> apdus = Apdus();
        if (c.record) EXPECT_EQ(apdus.front(), Select(0x7F20)) << int(c.record);
    }

    // The proprietary name: 20 characters from offset 1, converted.
    std::uint8_t table[512];
    // Both halves map a character to itself except 0x41, which is changed in the second half
    // alone. The 'a' expected at the start of the buffer therefore shows that the second half is
    // used for this conversion.
    for (int i = 0; i < 256; ++i) table[i] = table[256 + i] = static_cast<std::uint8_t>(i);
    table[256 + 0x41] = 'a';
    gsm_alphabet_table_set(table);
    Fresh([](Card& c) {
        c.dfs.insert(0x7F40);
        Bytes f = {0x01};
        for (int i = 0; i < 36; ++i) f.push_back(static_cast<std::uint8_t>(0x41 + i));
        AddEf(0x7F40, 0x6F9B, f);
    });
    std::uint8_t buffer[22];
    // The 0xEE filling shows where writing stops: 20 characters at 0 to 19, the final 0 at 20, and
    // byte 21 must keep its 0xEE.
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_EQ(upl_proprietary_name_read(buffer), 628);
    EXPECT_EQ(buffer[0], 'a');
    EXPECT_EQ(buffer[19], 0x41 + 19);
    EXPECT_EQ(buffer[20], 0);
    EXPECT_EQ(buffer[21], 0xEE);
    EXPECT_EQ(Apdus().back(), Simple(SIM_INS_READ_BINARY, 0, 1, 20));
    // The table is a local array of this function, so the library must give up its pointer before
    // the function returns.
    gsm_alphabet_table_set(nullptr);
}

TEST(UplService, NetworkAndProprietaryNames) { EXPECT_EQ(RunPhone(Names), 0); }

// ---- Advice of charge ----

void AdviceOfCharge() {
    // The access bytes are chosen with a different low nibble for each file: 0x14 gives 4, 0x01
    // gives 1 and 0x42 gives 2. The high nibbles differ too, so taking the wrong half would be
    // noticed.
    Fresh([](Card& c) {
        Ef& acm = AddEf(0x7F20, 0x6F39, Records({{0x00, 0x01, 0x02}, {0x10, 0x11, 0x12}}), 3);
        acm.access = 0x14;
        AddEf(0x7F20, 0x6F37, {0, 0, 0}).access = 0x01;
        AddEf(0x7F20, 0x6F41, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}).access = 0x42;
        c.dfs.insert(0x7F40);
        AddEf(0x7F40, 0x6F9C, Records({{0xAB, 0xCD, 0xEF}}), 3);
    });
    ASSERT_EQ(upl_df_select(0x7F20), UPL_DF_SELECTED);
    EXPECT_EQ(upl_aoc_access_read(0x6F37), 1);
    EXPECT_EQ(upl_aoc_access_read(0x6F39), 1);
    EXPECT_EQ(upl_aoc_access_read(0x6F41), 1);
    // The slots follow the files and not the order in which they are read: 0 for 0x6F37, 1 for
    // 0x6F39, 2 for 0x6F41.
    EXPECT_EQ(upl_service_state()->update_access[0], 0x1);
    EXPECT_EQ(upl_service_state()->update_access[1], 0x4);
    EXPECT_EQ(upl_service_state()->update_access[2], 0x2);
    EXPECT_EQ(upl_aoc_access_read(0x6F44), SIM_ANS_NOT_FOUND);
    Apdus();
    EXPECT_EQ(upl_acm_read(0x6F39), 1);
    // P1 0 with P2 4 asks for the current record, which the selection just before has set to 1.
    // That is why the meter reads 00 01 02, or 0x000102, and not the second record.
    EXPECT_EQ(Apdus(), (std::vector<Bytes>{Select(0x6F39), Simple(SIM_INS_READ_RECORD, 0, 4, 3)}));
    std::uint32_t acm = 0;
    ASSERT_EQ(sim_cache_acm_get(0, &acm), 1);
    EXPECT_EQ(acm, 0x000102u);
    EXPECT_TRUE(sim_cache_control()->valid_a & SIM_VA_ACM);
    // The two meters have separate valid bits. The first read must not mark the second one, which
    // still has no value.
    EXPECT_FALSE(sim_cache_control()->valid_a & SIM_VA_ACM2);
    ASSERT_EQ(upl_df_select(0x7F40), UPL_DF_SELECTED);
    EXPECT_EQ(upl_acm_read(0x6F9C), 1);
    ASSERT_EQ(sim_cache_acm_get(1, &acm), 1);
    EXPECT_EQ(acm, 0xABCDEFu);
    EXPECT_TRUE(sim_cache_control()->valid_a & SIM_VA_ACM2);
    // 0x6F39 is stored under 0x7F20, while 0x7F40 is current since the selection above, so the
    // card does not find it.
    EXPECT_EQ(upl_acm_read(0x6F39), 0);  // not in this DF
    EXPECT_EQ(upl_acm_read(0x6F37), 0);  // not a call meter
}

TEST(UplService, AdviceOfChargeFiles) { EXPECT_EQ(RunPhone(AdviceOfCharge), 0); }

}  // namespace

}  // namespace upl_service_test
