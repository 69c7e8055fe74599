// The upper layer's elementary files and the card start-up on a card of
// files held in memory: the parser of every known file with short, exact
// and long contents, the reader's amounts, pieces and answers, the
// initialisation of unreadable files from the expected lengths, the
// write-back, the file read sequence and the start-up's result codes with
// the card service data procedures replaced by fakes.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gsm_lib.h"
#include "mon_trace_capture.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"
#include "sim_trace.h"
#include "upl_files.h"

namespace upl_files_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Fill(std::size_t n, std::uint8_t v) { return Bytes(n, v); }
// Takes the first list by value, so the caller's list stays as it was and calls can be nested to
// build a file's contents step by step.
Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Gives at most n bytes: asking for more than the list holds returns the whole list instead of
// reading past its end.
Bytes Head(const Bytes& a, std::size_t n) { return Bytes(a.begin(), a.begin() + std::min(n, a.size())); }
// Brings a list to exactly n bytes by cutting what is over and filling what is short with 0xFF,
// the value of an erased card byte. Pad({1, 2}, 4) is 01 02 FF FF, and Pad of an empty list to one
// byte is FF. The parser checks use it as the model for bytes the card did not send.
Bytes Pad(const Bytes& a, std::size_t n) {
    Bytes b = Head(a, n);
    b.resize(n, 0xFF);
    return b;
}

// ---- The card ----

struct Ef {
    // The file's contents as the read command serves them. A write past the end makes them grow,
    // so a one-byte file can take a whole record.
    Bytes data;
    std::uint8_t structure = 0;
    std::uint8_t record_length = 0;
    std::uint8_t status = 0x05;
    // Each read takes one queued answer from the front and delivers no data. Once the queue is
    // empty, reads return the contents, so one queued failure models a file that works at the
    // second attempt.
    std::deque<std::uint16_t> read_answers;    // before the file's bytes
    std::deque<std::uint16_t> select_answers;  // before the selection works
    std::deque<std::uint16_t> update_answers;  // before a write works
    // Size reported by the file information when it is 0 or more; -1 reports the real length of
    // the data. It lets a record file claim 120 bytes without any contents.
    int size_override = -1;
};

// One entry of the card's log. For a selection, df is the directory current before the command and
// ef is the file asked for, directory or elementary file alike. For the other card commands both
// name the current selection.
struct Command {
    char op;  // 'S' select, 'R' read binary, 'U' update binary, 'G' get response, 'A' activation
    std::uint16_t df, ef;
    std::uint16_t offset;
    Bytes data;  // the written bytes, or the length asked as one byte
    // Compares every field, which lets whole logs be checked against expected lists in one
    // assertion.
    bool operator==(const Command& o) const {
        return op == o.op && df == o.df && ef == o.ef && offset == o.offset && data == o.data;
    }
};

// Found by the test framework when a comparison of commands fails, so the message shows the
// operation, the files in hex, the offset in decimal and the bytes.
std::ostream& operator<<(std::ostream& os, const Command& c) {
    os << c.op << " " << std::hex << c.df << "/" << c.ef << " @" << std::dec << c.offset << " [";
    for (std::uint8_t b : c.data) os << std::hex << int(b) << " ";
    return os << "]";
}

// A card held in memory that follows selections as a real one does: one current directory, one
// current elementary file, and reads and writes that work on that file. Every command is logged
// before it is answered, so refused commands appear in the log too.
struct Card {
    // Directories that can be selected. The alternative DF GSM is left out, so a test that needs
    // it has to insert it first.
    std::set<std::uint16_t> dfs{UPL_MF, UPL_DF_GSM, UPL_DF_TELECOM, UPL_DF_PROPRIETARY};
    std::map<std::pair<std::uint16_t, std::uint16_t>, Ef> efs;
    // Answers queued per directory, given one at a time before its selection works. An empty queue
    // counts as none.
    std::map<std::uint16_t, std::deque<std::uint16_t>> df_answers;
    std::deque<std::uint16_t> activation{SIM_ANS_OK};
    // The current selection. An ef of 0 means that no elementary file is selected, and reads,
    // writes and information requests then answer SIM_ANS_NO_EF.
    std::uint16_t df = UPL_MF, ef = 0;
    // While set, selections, reads, writes and information requests answer SIM_ANS_NO_CARD, ahead
    // of any queued answer, which stays in its queue. Activation does not look at it.
    bool lost = false;
    std::vector<Command> log;

    // Creates the file, empty, when it is not there yet. A test that wants a file to be missing
    // must therefore erase it from the map rather than leave its data empty.
    Ef& File(std::uint16_t d, std::uint16_t e) { return efs[{d, e}]; }
    // Looks up the current selection anew at each command, so a file erased after its selection
    // gives null instead of a stale pointer.
    Ef* Current() {
        auto it = efs.find({df, ef});
        return ef && it != efs.end() ? &it->second : nullptr;
    }
    // The queue must not be empty, as front and pop_front on an empty deque are undefined; the
    // callers test for that first.
    static std::uint16_t Pop(std::deque<std::uint16_t>& q) {
        const std::uint16_t v = q.front();
        q.pop_front();
        return v;
    }

    // Selects a directory or an elementary file. The current selection changes only on the paths
    // that answer SIM_ANS_OK; a queued answer, a file not found or a lost card leaves the previous
    // file selected.
    std::uint16_t Select(std::uint16_t file) {
        log.push_back({'S', df, file, 0, {}});
        if (lost) return SIM_ANS_NO_CARD;
        // In GSM file identifiers the high byte gives the kind: 3F is the master file, 7F a
        // directory under it and 5F one a level deeper. Others, such as 0x6F07 or 0x2FE2, are
        // elementary files and are looked up below.
        const unsigned high = file >> 8;
        if (high == 0x3F || high == 0x7F || high == 0x5F) {
            auto q = df_answers.find(file);
            if (q != df_answers.end() && !q->second.empty()) return Pop(q->second);
            if (!dfs.count(file)) return SIM_ANS_NOT_FOUND;
            df = file;
            // A new directory has no elementary file selected, so a read straight after it fails
            // until a file is selected.
            ef = 0;
            return SIM_ANS_OK;
        }
        // The search is limited to the current directory. The same identifier can exist in two
        // directories as two files, and selecting it from the wrong one answers SIM_ANS_NOT_FOUND.
        auto it = efs.find({df, file});
        if (it == efs.end()) return SIM_ANS_NOT_FOUND;
        // A refused selection returns before ef is changed, so the file selected earlier stays
        // current. A write sent after such a refusal would land in that other file, a case the
        // read-or-initialise test builds on.
        if (!it->second.select_answers.empty()) return Pop(it->second.select_answers);
        ef = file;
        return SIM_ANS_OK;
    }
    // Serves a read from the current file. The number of bytes copied goes to got and can be less
    // than the length asked; on the failing paths neither got nor data is touched.
    std::uint16_t Read(std::uint16_t offset, std::uint8_t length, std::uint8_t* data, std::uint8_t* got) {
        // Logs the length asked, not the length delivered, so the tests can add up what the reader
        // requested.
        log.push_back({'R', df, ef, offset, {length}});
        if (lost) return SIM_ANS_NO_CARD;
        Ef* f = Current();
        if (!f) return SIM_ANS_NO_EF;
        if (!f->read_answers.empty()) return Pop(f->read_answers);
        // An offset equal to the size is still accepted and yields zero bytes with a good answer;
        // one byte further is out of range.
        if (offset > f->data.size()) return SIM_ANS_OUT_OF_RANGE;
        // Cuts the request at the end of the file: 16 bytes asked at offset 0 of a 5-byte file
        // copy 5, and 252 bytes asked at offset 504 of a 600-byte file copy 96.
        const std::size_t n = std::min<std::size_t>(length, f->data.size() - offset);
        std::memcpy(data, f->data.data() + offset, n);
        *got = static_cast<std::uint8_t>(n);
        return SIM_ANS_READ_BINARY;
    }
    // Writes to the current file. The bytes are logged before any answer is chosen, so a refused
    // write can still be checked for what it tried to store.
    std::uint16_t Update(std::uint16_t offset, std::uint8_t length, const std::uint8_t* data) {
        log.push_back({'U', df, ef, offset, Bytes(data, data + length)});
        if (lost) return SIM_ANS_NO_CARD;
        Ef* f = Current();
        if (!f) return SIM_ANS_NO_EF;
        // A queued answer replaces the write altogether: even a queued SIM_ANS_OK reports success
        // without storing the bytes.
        if (!f->update_answers.empty()) return Pop(f->update_answers);
        // Grows the file to fit the write, with 0xFF in a gap before the offset. One byte written
        // at offset 10 of a 1-byte file gives 11 bytes, of which 1 to 9 are FF.
        if (f->data.size() < offset + length) f->data.resize(offset + length, 0xFF);
        std::memcpy(f->data.data() + offset, data, length);
        return SIM_ANS_OK;
    }
    // Reports the current file's size and structure. The size comes from the data unless an
    // override of 0 or more is set, and the info is left alone when an error is answered.
    std::uint16_t Info(UplEfInfo* info) {
        log.push_back({'G', df, ef, 0, {}});
        if (lost) return SIM_ANS_NO_CARD;
        Ef* f = Current();
        if (!f) return SIM_ANS_NO_EF;
        info->size = static_cast<std::uint16_t>(f->size_override >= 0 ? f->size_override : f->data.size());
        info->structure = f->structure;
        info->record_length = f->record_length;
        info->status = f->status;
        return SIM_ANS_SELECT_EF;
    }
    // Answers the queued activation codes one by one and SIM_ANS_OK once they are used up. It is
    // logged with zeros for the files and does not reset the current selection.
    std::uint16_t Activate() {
        log.push_back({'A', 0, 0, 0, {}});
        return activation.empty() ? SIM_ANS_OK : Pop(activation);
    }

    // Routes the layer's card and file operations to this card. The lambdas capture nothing and
    // find the card through the context pointer, so the card must stay at its address until the
    // default operations are back in place.
    void Install() {
        UplCardOps ops;
        ops.context = this;
        ops.select = [](void* c, std::uint16_t f) { return static_cast<Card*>(c)->Select(f); };
        upl_card_ops_set(ops);
        UplFileOps files;
        files.context = this;
        files.read_binary = [](void* c, std::uint16_t o, std::uint8_t l, std::uint8_t* d, std::uint8_t* g) {
            return static_cast<Card*>(c)->Read(o, l, d, g);
        };
        files.update_binary = [](void* c, std::uint16_t o, std::uint8_t l, const std::uint8_t* d) {
            return static_cast<Card*>(c)->Update(o, l, d);
        };
        files.ef_info = [](void* c, UplEfInfo* i) { return static_cast<Card*>(c)->Info(i); };
        files.activate = [](void* c) { return static_cast<Card*>(c)->Activate(); };
        upl_file_ops_set(files);
    }
    // Picks the log entries of one kind in the order they were sent, for checks of the reads or
    // writes that do not depend on the selections between them.
    std::vector<Command> Ops(char op) const {
        std::vector<Command> r;
        for (const Command& c : log)
            if (c.op == op) r.push_back(c);
        return r;
    }
};

// ---- The start-up's calls ----

struct Calls {
    std::deque<std::uint16_t> voltage;  // 628 when empty
    // The CHV1 state that the faked status read leaves behind. It steers the start-up to its
    // different ends, such as required, blocked, disabled or verified.
    std::uint8_t chv1_after_status = UPL_CHV1_REQUIRED;
    // Results of the service data read, taken from the front; a 0 stands for a failing run.
    std::deque<int> service_data;       // 1 when empty
    int service_data_runs = 0;
    std::uint8_t iccid = UPL_ICCID_SAME;
    // Answer given for both meter files; the sequence test sets it to 0 to play a meter that
    // cannot be read.
    std::uint16_t acm = 1;
    std::map<std::uint16_t, std::uint16_t> aoc_access;  // 1 when not listed
    // The file identifiers in the order they were asked for, kept to check which meter and access
    // condition reads took place.
    std::vector<std::uint16_t> acm_files, aoc_files;
    std::vector<std::string> verified;
    bool verify_sent = true;
    // Writes meant for permanent memory, kept in the form of card commands with 'P' as the
    // operation so they can be compared in the same way.
    std::vector<Command> backup;
};
// The fakes capture nothing and reach the running test's answers through this pointer. The fixture
// sets it before installing them and clears it at the end, so they may be called only in between.
Calls* g_calls = nullptr;

// Builds the full set of start-up procedures. Each one either plays back an answer prepared in
// Calls or records its arguments there, so the start-up logic runs without the real card service
// procedures.
UplStartCalls FakeCalls() {
    UplStartCalls c;
    c.df_gsm_select_voltage = [] {
        // As the real one ends: DF GSM selected, the current DF forgotten.
        sim_flags.current_df = 0;
        if (g_calls->voltage.empty()) return UPL_RC_DONE;
        const std::uint16_t v = g_calls->voltage.front();
        g_calls->voltage.pop_front();
        return v;
    };
    // Plays the status read by setting the CHV1 state directly. A state that a test sets before
    // the start-up is therefore overwritten here.
    c.chv_status_read = [] {
        upl_chv1_state_set(g_calls->chv1_after_status);
        return std::uint8_t{0};
    };
    // Counts its runs before choosing the answer, so a failing run is counted as well.
    c.service_data_read = [] {
        ++g_calls->service_data_runs;
        if (g_calls->service_data.empty()) return 1;
        const int v = g_calls->service_data.front();
        g_calls->service_data.pop_front();
        return v;
    };
    c.iccid_changed = [] { return g_calls->iccid; };
    c.acm_read = [](std::uint16_t f) {
        g_calls->acm_files.push_back(f);
        return g_calls->acm;
    };
    // A file without an entry answers 1, the good result, so a test lists only the files that
    // should go wrong.
    c.aoc_access_read = [](std::uint16_t f) {
        g_calls->aoc_files.push_back(f);
        auto it = g_calls->aoc_access.find(f);
        return it == g_calls->aoc_access.end() ? std::uint16_t{1} : it->second;
    };
    c.gprs_backup_write = [](std::uint16_t f, std::uint16_t o, std::uint8_t l, const std::uint8_t* d) {
        g_calls->backup.push_back({'P', 0, f, o, Bytes(d, d + l)});
        return std::uint8_t{1};
    };
    // Records the code before reporting whether the request was sent, so an attempt whose sending
    // fails is still seen in the list.
    c.verify_post = [](const char* code) {
        g_calls->verified.emplace_back(code);
        return g_calls->verify_sent ? 1 : 0;
    };
    return c;
}

// The items live in one record shared by the parser, the write-back and the tests. What a test
// puts here is what the code under test works on.
SimCacheItems& Items() { return sim_cache_record()->items; }
// Holds the marks that belong to the items: which are valid, which have changed since they were
// last written, and the counts and sizes of the lists.
SimCacheControl& Control() { return *sim_cache_control(); }
// Copies the bytes instead of casting the pointer, since the items are byte arrays that need not
// be aligned for a word. The value is read in the byte order of the machine running the test.
std::uint32_t Word32(const std::uint8_t* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}
std::uint16_t Word16(const std::uint8_t* p) {
    std::uint16_t w;
    std::memcpy(&w, p, 2);
    return w;
}
// Copies n bytes from an item into a list, so that it can be compared and printed as a whole; the
// item must hold at least n bytes.
Bytes Item(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return Bytes(b, b + n);
}

// The SST bits of service n (allocated, activated) in the kept table.
void SetService(unsigned n) {
    // Each byte holds four services of two bits, the lowest service in the lowest bits. For
    // service 7 the byte is 6 / 4 = 1 and the shift 2 * (6 % 4) = 4, so 0x30 is set in byte 1.
    // Setting by OR keeps the services set before.
    Items().sst[(n - 1) / 4] = static_cast<std::uint8_t>(Items().sst[(n - 1) / 4] | 3u << (2 * ((n - 1) % 4)));
    // The table is also marked valid here, since the bits alone do not say that a service table is
    // held.
    Control().valid_a |= SIM_VA_SST;
}

// Gives each test an empty card, default answers from the start-up fakes and a layer with its
// state cleared. The layer's state is global, so what one test leaves would otherwise reach the
// next. The table-driven start-up tests also run its SetUp and TearDown between their cases.
class UplFiles : public ::testing::Test {
protected:
    Card card;
    Calls calls;
    // Two conversion tables of 256 bytes in a row: the first half turns phone characters into SIM
    // characters, the second half the other way.
    std::uint8_t table_[512];
    const std::uint8_t* saved_table_ = nullptr;

    // Prepares the memory pools first, then the fakes, then clears the layer's flags, cache, file,
    // service and selection state, and last sets the session and the character table. Tests add
    // files and answers after this has run.
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
        card = Card{};
        calls = Calls{};
        // Has to point at this test's answers before any start-up procedure is called, as the
        // fakes follow it without a check.
        g_calls = &calls;
        upl_start_calls_set(FakeCalls());
        card.Install();
        sim_flags = sim_layer_flags{};
        sim_cache_reset();
        upl_chv1_state_set(0);
        sim_cache_writeback_done();
        upl_files_reset();
        upl_service_reset();
        upl_selection_reset();
        upl_session() = UplSession{};
        upl_session().df_gsm = UPL_DF_GSM;
        // The phone's character set as the SIM alphabet but for '@'.
        saved_table_ = gsm_alphabet_table();
        // Starts both halves as the identity; the next two lines then exchange '@' and 0x00. In
        // the second half 0x00 gives 0x40, and in the first half 0x40 gives 0x00.
        for (int i = 0; i < 256; ++i) table_[i] = table_[256 + i] = static_cast<std::uint8_t>(i);
        table_[256 + 0x00] = '@';
        table_[0x40] = 0x00;
        gsm_alphabet_table_set(table_);
    }
    // Puts the saved character table and the default operations back, because the installed ones
    // refer to members of this object and would dangle once it is destroyed. The trace capture is
    // ended whether or not the test began one.
    void TearDown() override {
        gsm_alphabet_table_set(saved_table_);
        upl_start_calls_set(upl_start_calls_default());
        upl_file_ops_set(upl_file_ops_default());
        upl_card_ops_set(upl_card_ops_default());
        g_calls = nullptr;
        mon_capture_end();
    }
    // Selects the directory and reads the file in it. The selection is checked with EXPECT because
    // a fatal assertion cannot be used in a function that returns a value; after a failed
    // selection the read still runs.
    std::uint16_t ReadIn(std::uint16_t df, std::uint16_t ef) {
        EXPECT_EQ(upl_df_select(df), UPL_DF_SELECTED);
        return sim_file_read(ef);
    }
    // The event posters' traces since the capture began.
    static std::vector<std::uint32_t> Posted() {
        std::vector<std::uint32_t> ids;
        // The upper 16 bits of a trace identifier are its component, so this keeps the entries of
        // component 0x28 and drops others that were captured. Taking the capture hands over what
        // has gathered so far.
        for (const MonCaptured& c : mon_capture_take())
            if ((c.id >> 16) == 0x28) ids.push_back(c.id);
        return ids;
    }
    // Starts the capture and turns on the component that Posted filters for. A test calls this
    // before the action whose events it wants to see.
    static void CapturePosters() {
        mon_capture_begin();
        mon_capture_component(0x28, true, false);
    }
};

// ---- The parser of every file ----

struct ParseRow {
    // One file of the parser test: where it lies, its exact contents, and a check that works out
    // the expected result from the bytes the card really sent. One check therefore serves the
    // short, the exact and the long variant.
    const char* name;
    std::uint16_t df, ef;
    Bytes exact;
    std::function<void(const Bytes&)> check;  // given the bytes the card sent
    // Number of leading bytes in the short variant. It is chosen to cut a field or an entry in two
    // where the file has several, and 0 means an empty file.
    std::size_t short_length;
    // Runs after the state has been cleared and before the read, for files whose parsing depends
    // on the phase or on the proprietary directory.
    std::function<void()> before = [] {};
};

// IMSI 262 01 9876543210.
const Bytes kImsi = {8, 0x29, 0x26, 0x10, 0x89, 0x67, 0x45, 0x23, 0x01};

// Builds the table of files. The checks follow one idea: a byte the card did not send counts as
// 0xFF, and each item then shows what its parser makes of that.
std::vector<ParseRow> ParseRows() {
    std::vector<ParseRow> rows;
    rows.push_back({"ICCID", UPL_MF, UPL_EF_ICCID, {0x98, 0x94, 0, 0, 0x12, 0x34, 0x56, 0x78, 0x90, 0xF3},
                    [](const Bytes& b) {
                        std::uint8_t out[10];
                        ASSERT_EQ(sim_cache_iccid_get(out), 1);
                        EXPECT_EQ(Item(out, 10), Pad(b, 10));
                        EXPECT_EQ(Item(upl_files_state()->iccid, 10), Pad(b, 10));
                        EXPECT_EQ(sim_cache_iccid_compare_get(), UPL_ICCID_SAME);
                    },
                    4});
    // The item keeps its own length, so a short file gives a short list rather than one padded
    // with FF.
    rows.push_back({"language preference", UPL_DF_GSM, UPL_EF_LP, {0x01, 0x02, 0x03, 0x04},
                    [](const Bytes& b) {
                        std::uint8_t out[4], n = 0;
                        ASSERT_EQ(sim_cache_lp_get(out, &n), 1);
                        EXPECT_EQ(Item(out, n), Head(b, 4));
                    },
                    1});
    // The first byte is the length 8. The digits follow with the low half of each byte first: 0x29
    // carries the digit 2 above the type half 9, 0x26 is 6 then 2, 0x10 is 0 then 1, which makes
    // 262 01. The last byte 0x01 is 1 then 0.
    rows.push_back({"IMSI", UPL_DF_GSM, UPL_EF_IMSI, kImsi,
                    [](const Bytes& b) {
                        std::uint8_t out[9];
                        ASSERT_EQ(sim_cache_imsi_get(out), 1);
                        EXPECT_EQ(Item(out, 9), Pad(b, 9));
                    },
                    3});
    rows.push_back({"voice message waiting flags", UPL_DF_GSM, UPL_EF_VMWF, {0xA5, 0x5A, 0x11, 0x22},
                    [](const Bytes& b) {
                        // The first two bytes form a word with the first one lowest: A5 5A gives
                        // 0x5AA5, and the one-byte variant gives 0x00A5. Here a byte that was not
                        // sent counts as 0, unlike in most other files.
                        const std::uint16_t word = static_cast<std::uint16_t>(b[0] | (b.size() >= 2 ? b[1] << 8 : 0));
                        EXPECT_EQ(Word16(Items().vmwf), word);
                        EXPECT_EQ(Word16(Items().vmwf + 2), 0);
                        // The length counts up to four bytes although two are kept as flags. The
                        // write-back needs it to write no more flag bytes than the file has.
                        EXPECT_EQ(upl_files_state()->vmwf_length, std::min<std::size_t>(b.size(), 4));
                        EXPECT_TRUE(Control().valid_a & SIM_VA_VMWF);
                    },
                    1});
    rows.push_back({"call forwarding flags", UPL_DF_GSM, UPL_EF_CFF, {0xA1},
                    [](const Bytes& b) {
                        // An empty file leaves FF in the first byte, and the other three bytes of
                        // the word are cleared.
                        EXPECT_EQ(Item(Items().cff, 4), Cat(Pad(b, 1), {0, 0, 0}));
                        EXPECT_TRUE(Control().valid_a & SIM_VA_CFF);
                    },
                    0});
    rows.push_back({"operator name", UPL_DF_GSM, UPL_EF_ONS,
                    Cat({'O', 'p', 0x00, 'r', 'a', 't', 'o', 'r'}, Fill(16, 0xFF)),
                    [](const Bytes& b) {
                        // Converted from the SIM alphabet: its 0x00 is '@'.
                        std::string text;
                        for (std::uint8_t c : b) {
                            if (c == 0xFF) break;
                            text.push_back(c == 0x00 ? '@' : static_cast<char>(c));
                        }
                        EXPECT_STREQ(reinterpret_cast<const char*>(Items().ons), text.c_str());
                        // The size kept is that of the converted text without its filler: 8 for
                        // the full name, 3 for the short variant, whose third byte 0x00 counts as
                        // a character.
                        EXPECT_EQ(Control().file_sizes[SIM_FS_ONS], text.size());
                        EXPECT_TRUE(Control().valid_a & SIM_VA_ONS);
                    },
                    3});
    // Ten pairs of which the first ten bytes are kept raw, then the
    // information-numbers pair as the eleventh: read, and parsed.
    const Bytes csp = {0x01, 0xF8, 0x02, 0x08, 0x03, 0xE0, 0x04, 0x20, 0x05, 0xFE, 0x06, 0x80,
                       0x07, 0xF0, 0x08, 0xBB, 0xC0, 0xFF, 0x09, 0xFF, 0xD5, 0xFF};
    rows.push_back({"customer service profile", UPL_DF_GSM, UPL_EF_CSP, csp,
                    [](const Bytes& b) {
                        const std::uint8_t* w = Items().csp[0];
                        const bool all = b.size() >= 22;
                        // The file is a list of pairs, a group number and its flags, and each
                        // group has its word. Flag bytes are shifted down to their used bits: F8
                        // becomes 0x1F, 08 becomes 1, E0 becomes 7 and FE becomes 0x7F. The short
                        // variant holds two pairs, so the words after the second stay 0.
                        const std::uint32_t expected[10] = {0x1F, 1, all ? 7u : 0, all ? 1u : 0, all ? 0x7Fu : 0,
                                                            all ? 1u : 0, all ? 0xFu : 0, all ? 63u : 0,
                                                            all ? 0xFDu : 0, all ? 1u : 0};
                        for (int i = 0; i < 10; ++i) EXPECT_EQ(Word32(w + 4 * i), expected[i]) << "word " << i;
                        // At most 20 bytes are kept raw, which is ten pairs. The pair at offset 20
                        // is parsed into its word and its flag but is not in the raw copy.
                        EXPECT_EQ(upl_files_state()->csp_raw_count[0], std::min<std::size_t>(b.size(), 20));
                        EXPECT_EQ(Item(upl_files_state()->csp_raw[0], upl_files_state()->csp_raw_count[0]),
                                  Head(b, 20));
                        EXPECT_EQ(upl_files_state()->info_numbers, all ? 1 : 0);
                        EXPECT_TRUE(Control().valid_a & SIM_VA_CSP0);
                    },
                    4});
    rows.push_back({"PCN handset information", UPL_DF_GSM, UPL_EF_PCN, {0x02, 0x33, 0x03, 0, 0, 0, 0, 0},
                    [](const Bytes& b) {
                        EXPECT_EQ(Items().pcn_info[0], 0x02);
                        // The word needs the second and third bytes of the file. The short variant
                        // has just the first one, and the word is then 0 and not a value made of
                        // erased bytes.
                        EXPECT_EQ(Word32(Items().pcn_info + 4), b.size() >= 3 ? 0xC033u : 0u);
                        EXPECT_TRUE(Control().valid_a & SIM_VA_PCN);
                    },
                    1});
    rows.push_back({"Kc", UPL_DF_GSM, UPL_EF_KC, {1, 2, 3, 4, 5, 6, 7, 8, 0x03},
                    [](const Bytes& b) {
                        std::uint8_t kc[8], n = 0;
                        ASSERT_EQ(sim_cache_kc_get(kc), 1);
                        EXPECT_EQ(Item(kc, 8), Pad(b, 8));
                        ASSERT_EQ(sim_cache_cksn_get(&n), 1);
                        // The key sequence number is the ninth byte. When it was not sent, the
                        // result is 7, the value GSM uses for no key available, so the partly
                        // filled key is not offered to the network as valid.
                        EXPECT_EQ(n, b.size() >= 9 ? 3 : 7);
                    },
                    4});
    Bytes plmns;
    // Ninety entries that differ in their last byte, so none is dropped as a duplicate. They take
    // 270 bytes, more than one read command can fetch.
    for (int i = 0; i < 90; ++i) plmns = Cat(plmns, {0x42, 0xF0, static_cast<std::uint8_t>(i)});
    rows.push_back({"PLMN selector", UPL_DF_GSM, UPL_EF_PLMNSEL, plmns,
                    [](const Bytes& b) {
                        // The list keeps at most 84 entries, 252 bytes, although 270 bytes are
                        // read. The short variant of 9 bytes gives 3 entries. The capacity is
                        // limited in the same way, so a later write stays within what the list can
                        // hold.
                        const std::size_t entries = std::min<std::size_t>(b.size() / 3, 84);
                        EXPECT_EQ(sim_cache_plmnsel_count(), entries);
                        std::uint8_t list[252];
                        sim_cache_plmnsel_list(list);
                        EXPECT_EQ(Item(list, 3 * entries), Head(b, 3 * entries));
                        EXPECT_EQ(upl_files_state()->plmnsel_capacity, entries);
                    },
                    9});
    rows.push_back({"HPLMN search period", UPL_DF_GSM, UPL_EF_HPLMN, {0x0A},
                    [](const Bytes& b) {
                        std::uint8_t p = 0;
                        ASSERT_EQ(sim_cache_hplmn_period_get(&p), 1);
                        EXPECT_EQ(p, Pad(b, 1)[0]);
                    },
                    0});
    rows.push_back({"ACMmax", UPL_DF_GSM, UPL_EF_ACMMAX, {0x01, 0x02, 0x03},
                    [](const Bytes& b) {
                        std::uint32_t v = 0;
                        ASSERT_EQ(sim_cache_acm_max_get(&v), 1);
                        // The three bytes form a number with the highest first. In the short
                        // variant just 01 was sent and the other two count as FF, which gives
                        // 0x01FFFF.
                        EXPECT_EQ(v, b.size() >= 3 ? 0x010203u : 0x01FFFFu);
                    },
                    1});
    // All service bits are set, so the result shows which services the parser lets through. The
    // phase is set to 2+ beforehand, because services 25 to 28 are dropped for a lower phase.
    rows.push_back({"service table", UPL_DF_GSM, UPL_EF_SST, Fill(12, 0xFF),
                    [](const Bytes& b) {
                        // The services the cache keeps; the rest read as not active even though
                        // the card offers them.
                        const std::set<unsigned> kept = {1,  2,  3,  4,  5,  7,  9,  10, 11, 12, 14,
                                                         17, 18, 19, 25, 26, 27, 28, 29, 38, 41};
                        // Service n lies in byte (n - 1) / 4. The short variant has 2 bytes, so
                        // services 1 to 8 can be active, and of those 6 and 8 are not among the
                        // kept ones.
                        for (unsigned n = 1; n <= 48; ++n)
                            EXPECT_EQ(sim_cache_service_active(n), kept.count(n) && (n - 1) / 4 < b.size() ? 1 : 0)
                                << "service " << n;
                        EXPECT_EQ(upl_files_state()->sst_raw_count, std::min<std::size_t>(b.size(), 12));
                    },
                    2, [] { upl_service_state()->phase = UPL_PHASE_2PLUS; }});
    rows.push_back({"PUCT", UPL_DF_GSM, UPL_EF_PUCT, {'E', 'U', 'R', 0x12, 0x31},
                    [](const Bytes& b) {
                        std::uint8_t puct[8];
                        ASSERT_EQ(sim_cache_puct_get(puct), 1);
                        if (b.size() >= 5) {
                            EXPECT_STREQ(reinterpret_cast<const char*>(puct), "EUR");
                            // The price is twelve bits: 0x12 is the upper eight and the low half
                            // of 0x31 the lower four, giving 0x121. In the upper half of 0x31 the
                            // lowest bit is the sign and the three bits above it the amount, so
                            // the exponent is -1.
                            EXPECT_EQ(Word16(puct + 4), (0x12 << 4) + 1);
                            EXPECT_EQ(static_cast<std::int8_t>(puct[6]), -1);
                        } else {
                            // Bytes 4 and 5 read as erased: EPPU 0xFFF, exponent -7.
                            EXPECT_STREQ(reinterpret_cast<const char*>(puct), "EUR");
                            EXPECT_EQ(Word16(puct + 4), 0xFFF);
                            EXPECT_EQ(static_cast<std::int8_t>(puct[6]), -7);
                        }
                    },
                    3});
    rows.push_back({"short message status", UPL_DF_TELECOM, UPL_EF_SMSS, {0x05, 0xFE},
                    [](const Bytes& b) {
                        std::uint8_t s[8];
                        ASSERT_EQ(sim_cache_smss_get(s), 1);
                        EXPECT_EQ(s[0], 0x05);
                        // The flag is bit 0 of the second byte: FE gives 0, and a byte that was
                        // not sent counts as FF and gives 1.
                        EXPECT_EQ(s[4], b.size() >= 2 ? 0 : 1);  // where the SMS service reads it
                    },
                    1});
    Bytes cbmi;
    // Identifiers 0x1001 to 0x100F, all different, so an entry in the wrong place would be
    // noticed.
    for (int i = 1; i <= 15; ++i) cbmi = Cat(cbmi, {0x10, static_cast<std::uint8_t>(i)});
    rows.push_back({"CBMI", UPL_DF_GSM, UPL_EF_CBMI, cbmi,
                    [](const Bytes& b) {
                        std::uint8_t ids[30];
                        ASSERT_EQ(sim_cache_cbmi_get(ids), 1);
                        // Two bytes make one identifier and an odd last byte is ignored: the 5
                        // bytes of the short variant give 2. Unused places hold 0xFFFF. The card
                        // stores the high byte first, the cache holds words in the machine's
                        // order.
                        const std::size_t n = std::min<std::size_t>(b.size() / 2, 15);
                        for (std::size_t i = 0; i < 15; ++i)
                            EXPECT_EQ(Word16(ids + 2 * i), i < n ? 0x1000 + i + 1 : 0xFFFF) << i;
                        EXPECT_EQ(upl_files_state()->cbmi_count, n);
                    },
                    5});
    rows.push_back({"service provider name", UPL_DF_GSM, UPL_EF_SPN,
                    Cat({0x01, 'P', 'r', 'o', 'v', 'i', 'd', 'e', 'r'}, Fill(8, 0xFF)),
                    [](const Bytes& b) {
                        // The item is one display byte, 16 bytes of name and a closing zero. The
                        // name is padded with FF when the file is short, and the zero is there in
                        // each variant.
                        const Bytes spn = Item(Items().spn, 18);
                        EXPECT_EQ(spn[0], 1);
                        EXPECT_EQ(Bytes(spn.begin() + 1, spn.begin() + 17), Pad(Bytes(b.begin() + 1, b.end()), 16));
                        EXPECT_EQ(spn[17], 0);
                    },
                    4});
    rows.push_back({"CBMID", UPL_DF_GSM, UPL_EF_CBMID, {0, 1, 0, 2, 0, 3, 0, 4, 0x12, 0x34},
                    [](const Bytes& b) {
                        std::uint8_t ids[10];
                        ASSERT_EQ(sim_cache_cbmid_get(ids), 1);
                        const std::size_t n = std::min<std::size_t>(b.size() / 2, 5);
                        // The kept size is the number of identifiers, not of bytes: 5 for the full
                        // file, 1 for the three bytes of the short variant.
                        EXPECT_EQ(Control().file_sizes[UPL_FS_CBMID], n);
                        EXPECT_EQ(Word16(ids), 1);
                        EXPECT_EQ(Word16(ids + 8), n == 5 ? 0x1234 : 0xFFFF);
                    },
                    3});
    rows.push_back({"GPRS Kc", UPL_DF_GSM, UPL_EF_GPRS_KC, {8, 7, 6, 5, 4, 3, 2, 1, 0x02},
                    [](const Bytes& b) {
                        std::uint8_t kc[8], n = 0;
                        ASSERT_EQ(sim_cache_gprs_kc_get(kc), 1);
                        EXPECT_EQ(Item(kc, 8), Pad(b, 8));
                        ASSERT_EQ(sim_cache_gprs_cksn_get(&n), 1);
                        // The short variant holds the whole key and lacks just its number, so the
                        // key is kept as sent while the number falls back to 7.
                        EXPECT_EQ(n, b.size() >= 9 ? 2 : 7);
                    },
                    8});
    // The layout is the temporary identity at 0, its signature at 4, the routing area at 7 and the
    // update status at 13. The short variant of 8 bytes ends one byte into the routing area.
    rows.push_back({"GPRS location information", UPL_DF_GSM, UPL_EF_GPRS_LOCI,
                    {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x62, 0xF2, 0x10, 0x12, 0x34, 0x56, 0x00},
                    [](const Bytes& b) {
                        std::uint8_t rai[6], ptmsi[4], raus = 0;
                        ASSERT_EQ(sim_cache_rai_get(rai), 1);
                        ASSERT_EQ(sim_cache_ptmsi_get(ptmsi), 1);
                        ASSERT_EQ(sim_cache_raus_get(&raus), 1);
                        EXPECT_EQ(Item(ptmsi, 4), Pad(b, 4));
                        if (b.size() >= 14) {
                            EXPECT_EQ(Item(rai, 6), (Bytes{0x62, 0xF2, 0x10, 0x12, 0x34, 0x56}));
                            EXPECT_EQ(raus, 0);
                        } else {
                            // A routing area cut in two is not padded byte by byte but replaced as
                            // a whole by the deleted value. Mixing the one byte sent with filler
                            // would give an area that does not exist.
                            EXPECT_EQ(Item(rai, 6), (Bytes{0x00, 0xF0, 0x00, 0x00, 0x00, 0xFF}));
                            EXPECT_EQ(raus, 0xFF);
                        }
                    },
                    8});
    rows.push_back({"BCCH", UPL_DF_GSM, UPL_EF_BCCH, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
                    [](const Bytes& b) {
                        std::uint8_t out[16];
                        ASSERT_EQ(sim_cache_bcch_get(out), 1);
                        EXPECT_EQ(Item(out, 16), Pad(b, 16));
                    },
                    5});
    rows.push_back({"access control class", UPL_DF_GSM, UPL_EF_ACC, {0x02, 0x00},
                    [](const Bytes& b) {
                        std::uint8_t out[2];
                        ASSERT_EQ(sim_cache_acc_get(out), 1);
                        EXPECT_EQ(Item(out, 2), Pad(b, 2));
                    },
                    1});
    rows.push_back({"forbidden PLMNs", UPL_DF_GSM, UPL_EF_FPLMN,
                    {0x42, 0xF0, 0x10, 0x42, 0xF0, 0x20, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                    [](const Bytes& b) {
                        std::uint8_t out[12];
                        ASSERT_EQ(sim_cache_fplmn_get(out), 1);
                        EXPECT_EQ(Item(out, 12), Pad(b, 12));
                    },
                    4});
    // The layout is the temporary identity at 0, the location area at 4, the timer at 9 and the
    // update status at 10. The short variant breaks off inside the location area.
    rows.push_back({"location information", UPL_DF_GSM, UPL_EF_LOCI,
                    {0x01, 0x02, 0x03, 0x04, 0x62, 0xF2, 0x10, 0x12, 0x34, 0x07, 0x00},
                    [](const Bytes& b) {
                        std::uint8_t lai[5], lus = 0, time = 0;
                        ASSERT_EQ(sim_cache_lai_get(lai), 1);
                        ASSERT_EQ(sim_cache_lus_get(&lus), 1);
                        ASSERT_EQ(sim_cache_tmsi_time_get(&time), 1);
                        if (b.size() >= 11) {
                            EXPECT_EQ(Item(lai, 5), (Bytes{0x62, 0xF2, 0x10, 0x12, 0x34}));
                            EXPECT_EQ(lus, 0);
                            EXPECT_EQ(time, 7);
                        } else {
                            // An incomplete location area becomes the deleted one, with area code
                            // FF FE and update status 1, so the phone does not take itself as
                            // registered.
                            EXPECT_EQ(Item(lai, 5), (Bytes{0x00, 0xF0, 0x00, 0xFF, 0xFE}));
                            EXPECT_EQ(lus, 1);
                        }
                    },
                    6});
    rows.push_back({"0x6F91", UPL_DF_PROPRIETARY, UPL_EF_6F91, {0x04},
                    [](const Bytes& b) { EXPECT_EQ(Items().phase[2], b.empty() ? 1 : 2); }, 0});
    rows.push_back({"0x6F92", UPL_DF_PROPRIETARY, UPL_EF_6F92, {0xFE},
                    [](const Bytes& b) {
                        std::uint8_t out[4];
                        ASSERT_EQ(sim_cache_6f92_get(out), 1);
                        // Bit 0 decides: FE gives 0, and an empty file counts as FF and gives 1.
                        EXPECT_EQ(Word32(out), b.empty() ? 1u : 0u);
                    },
                    0});
    // The low six bits are kept: E5 gives 0x25, and the FF of an empty file gives 0x3F.
    rows.push_back({"0x6F93", UPL_DF_PROPRIETARY, UPL_EF_6F93, {0xE5},
                    [](const Bytes& b) { EXPECT_EQ(Word32(Items().rec_6f9f), b.empty() ? 0x3Fu : 0x25u); }, 0});
    Bytes ranges = {0x09};
    // Seven ranges of four bytes after the count byte make 29 bytes. The count byte says 9, more
    // than there is room for.
    for (int i = 0; i < 7; ++i) ranges = Cat(ranges, {0x10, static_cast<std::uint8_t>(i), 0x01, 0x00});
    rows.push_back({"area ranges A", UPL_DF_PROPRIETARY, UPL_EF_6F95, ranges,
                    [](const Bytes& b) {
                        EXPECT_EQ(Control().range_held[0], 1);
                        // The count is limited to the seven ranges the item can hold, so code that
                        // walks the list by its count stays inside the item. The short variant
                        // keeps the 7 as well and has FF in the places that were not sent.
                        EXPECT_EQ(Items().range[0][0], 7);
                        EXPECT_EQ(Item(Items().range[0] + 1, 28), Pad(Bytes(b.begin() + 1, b.end()), 28));
                    },
                    5});
    rows.push_back({"area ranges B", UPL_DF_PROPRIETARY, UPL_EF_6F96, Cat({0x02}, Fill(28, 0x11)),
                    [](const Bytes& b) {
                        EXPECT_EQ(Control().range_held[1], 1);
                        EXPECT_EQ(Items().range[1][0], 2);
                        EXPECT_EQ(Items().range[1][28], b.size() >= 29 ? 0x11 : 0xFF);
                    },
                    3});
    // The same contents as the other profile, parsed with the proprietary directory present. They
    // go to the second set of words and the second raw copy, so the two profiles do not overwrite
    // each other.
    rows.push_back({"proprietary customer service profile", UPL_DF_PROPRIETARY, UPL_EF_6F98, csp,
                    [](const Bytes& b) {
                        const std::uint8_t* w = Items().csp[1];
                        EXPECT_EQ(Word32(w), 0x1Fu);
                        // Word 7 comes from the pair at offset 14, so at least 16 bytes must have
                        // been read.
                        EXPECT_EQ(Word32(w + 28), b.size() >= 16 ? 63u : 0u);
                        EXPECT_EQ(Word32(w + 36), 0u);  // no information numbers with the proprietary DF
                        EXPECT_EQ(upl_files_state()->csp_raw_count[1], std::min<std::size_t>(b.size(), 20));
                        EXPECT_TRUE(Control().valid_a & SIM_VA_CSP1);
                    },
                    4, [] { upl_files_state()->proprietary_df = 1; }});
    // One leading byte, a name of 20 bytes and two texts of 8 bytes add up to 37. FF ends a text
    // early, and a text that fills its 8 bytes still comes out terminated.
    rows.push_back({"0x6F9B", UPL_DF_PROPRIETARY, UPL_EF_6F9B,
                    Cat(Cat(Cat({0x42, 'N', 'a', 'm', 'e'}, Fill(16, 0xFF)), {'T', 'e', 'x', 't', 'O', 'n', 'e', '1'}),
                        {'T', 'w', 'o', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
                    [](const Bytes& b) {
                        std::uint8_t first = 0;
                        ASSERT_EQ(sim_cache_6f9b_get(&first), 1);
                        EXPECT_EQ(first, 0x42);
                        EXPECT_STREQ(upl_files_state()->name_6f9b, b.size() >= 5 ? "Name" : "Nam");
                        EXPECT_STREQ(upl_files_state()->text_6f9b[0], b.size() >= 37 ? "TextOne1" : "");
                        EXPECT_STREQ(upl_files_state()->text_6f9b[1], b.size() >= 37 ? "Two" : "");
                    },
                    4});
    rows.push_back({"0x6F9F", UPL_DF_PROPRIETARY, UPL_EF_6F9F, {0xFE},
                    [](const Bytes& b) {
                        std::uint8_t out[4];
                        ASSERT_EQ(sim_cache_6f9f_get(out), 1);
                        // The low two bits are kept: FE gives 2, and the FF of an empty file gives
                        // 3.
                        EXPECT_EQ(Word32(out), b.empty() ? 3u : 2u);
                    },
                    0});
    rows.push_back({"administrative data", UPL_DF_GSM, UPL_EF_AD, {0x80, 0x00, 0x01},
                    [](const Bytes& b) {
                        EXPECT_EQ(Item(Items().admin, 3), Pad(b, 3));
                        EXPECT_EQ(Items().phase[1], 1);
                        // The mode is taken from the first byte, which is there in the short
                        // variant too. Here 0x80 gives 1; the test of long files uses 0x04 and
                        // gets 2.
                        EXPECT_EQ(upl_files_state()->card_mode, 1);
                        EXPECT_TRUE(Control().valid_b & SIM_VB_ADMIN);
                    },
                    1});
    rows.push_back({"phase", UPL_DF_GSM, UPL_EF_PHASE, {0x02},
                    [](const Bytes& b) {
                        // An empty file counts as FF, which is above the known phases and is
                        // treated as phase 2+.
                        const std::uint8_t phase = b.empty() ? UPL_PHASE_2PLUS : UPL_PHASE_2;
                        EXPECT_EQ(Items().phase[0], phase);
                        EXPECT_EQ(upl_service_state()->phase, phase);
                    },
                    0});
    rows.push_back({"emergency call codes", UPL_DF_GSM, UPL_EF_ECC,
                    {0x11, 0xF2, 0xFF, 0x99, 0xF9, 0xFF, 0x21, 0x43, 0x65, 0xBA, 0xDC, 0xFE, 0x1F, 0xFF, 0xFF},
                    [](const Bytes& b) {
                        // Each code takes three bytes, and a part of an entry is ignored: the 4
                        // bytes of the short variant give one code.
                        const std::size_t n = std::min<std::size_t>(b.size() / 3, 5);
                        EXPECT_EQ(sim_cache_ecc_count(), n);
                        char list[40];
                        sim_cache_ecc_list(list);
                        // Digits lie with the low half first and F ends a code: 11 F2 FF reads 1,
                        // 1, 2. BA DC FE shows the values A to E as '*', '#', 'p', '?' and 'e'.
                        // The last entry starts with F, so its text is empty although a 1 follows,
                        // and it still counts as an entry.
                        const char* texts[5] = {"112", "999", "123456", "*#p?e", ""};
                        const std::uint8_t digits[5] = {3, 3, 6, 5, 0};
                        for (std::size_t i = 0; i < 5; ++i) {
                            EXPECT_STREQ(list + 8 * i, i < n ? texts[i] : "") << i;
                            EXPECT_EQ(upl_files_state()->ecc_digits[i], i < n ? digits[i] : 0) << i;
                        }
                        std::uint8_t raw[24];
                        sim_cache_ecc_raw(raw);
                        EXPECT_EQ(Item(raw, 3), Head(b, 3).size() == 3 ? Head(b, 3) : Fill(3, 0xFF));
                    },
                    4});
    return rows;
}

// Runs each file in three lengths. The expected values are computed from the bytes the card was
// asked for and had, so a parser that looked past them would give a different item.
TEST_F(UplFiles, EveryFileParsesShortExactAndLongContentsWithinTheBytesRead) {
    const std::vector<ParseRow> rows = ParseRows();
    for (const ParseRow& row : rows) {
        const struct {
            const char* name;
            Bytes content;
        } variants[] = {
            {"exact", row.exact},
            {"long", Cat(row.exact, Fill(9, 0x5A))},
            {"short", Head(row.exact, row.short_length)},
        };
        for (const auto& v : variants) {
            SCOPED_TRACE(std::string(row.name) + ", " + v.name);
            // Clears cache, file, service and selection state before each variant. A short file
            // would otherwise show bytes left by the long one before it, and a file still known as
            // selected might not be selected again.
            upl_files_cache_clear();
            upl_files_reset();
            upl_service_reset();
            upl_selection_reset();
            card.log.clear();
            row.before();
            card.File(row.df, row.ef).data = v.content;
            ASSERT_EQ(ReadIn(row.df, row.ef), UPL_FILE_OK);
            // The card sent what it holds of the amount asked: the long
            // variant's extra bytes are never asked for.
            Bytes sent;
            // Rebuilds what the card sent from the log: each read gives the bytes from its offset,
            // limited by both the length asked and the end of the file. The offset is clamped so
            // the range stays valid past the end.
            for (const Command& c : card.Ops('R')) {
                const std::size_t from = std::min<std::size_t>(c.offset, v.content.size());
                sent = Cat(sent, Head(Bytes(v.content.begin() + from, v.content.end()), c.data[0]));
            }
            // The administrative data file is read to its full size, so for it the long variant
            // does fetch the extra bytes.
            if (row.ef != UPL_EF_AD) EXPECT_LE(sent.size(), row.exact.size());
            row.check(sent);
        }
    }
}

TEST_F(UplFiles, ParserEdgeCases) {
    // An IMSI whose length byte is 9 is not cached.
    Bytes imsi = kImsi;
    imsi[0] = 9;
    // The length byte is the one change, so it is what decides: the file read still counts as
    // good, but no IMSI is offered afterwards.
    card.File(UPL_DF_GSM, UPL_EF_IMSI).data = imsi;
    EXPECT_EQ(ReadIn(UPL_DF_GSM, UPL_EF_IMSI), UPL_FILE_OK);
    std::uint8_t out[32];
    EXPECT_EQ(sim_cache_imsi_get(out), 0);

    // LOCI with update status 2: status 1 and LAC FF FE; a PLMN digit out of
    // range gives the deleted location.
    const struct {
        // Each row gives the file, the location area expected and the status expected. A digit
        // above 9 makes the PLMN invalid, as A does in A2, 6A, EA and 1A, while F is accepted
        // where a third MNC digit is left out. With an invalid PLMN the status in the file no
        // longer matters.
        Bytes loci;
        Bytes lai;
        std::uint8_t lus;
    } locis[] = {
        {{1, 2, 3, 4, 0x62, 0xF2, 0x10, 0x12, 0x34, 0, 2}, {0x62, 0xF2, 0x10, 0xFF, 0xFE}, 1},
        {{1, 2, 3, 4, 0x62, 0xF2, 0x10, 0x12, 0x34, 0, 0}, {0x62, 0xF2, 0x10, 0x12, 0x34}, 0},
        {{1, 2, 3, 4, 0x62, 0xFF, 0x10, 0x12, 0x34, 0, 0}, {0x62, 0xFF, 0x10, 0x12, 0x34}, 0},  // MNC3 and MCC3 F
        {{1, 2, 3, 4, 0x99, 0x09, 0x99, 0x12, 0x34, 0, 0}, {0x99, 0x09, 0x99, 0x12, 0x34}, 0},  // at the limit
        {{1, 2, 3, 4, 0xA2, 0xF2, 0x10, 0x12, 0x34, 0, 0}, {0x00, 0xF0, 0x00, 0xFF, 0xFE}, 1},
        {{1, 2, 3, 4, 0x6A, 0xF2, 0x10, 0x12, 0x34, 0, 0}, {0x00, 0xF0, 0x00, 0xFF, 0xFE}, 1},
        {{1, 2, 3, 4, 0x62, 0xEA, 0x10, 0x12, 0x34, 0, 0}, {0x00, 0xF0, 0x00, 0xFF, 0xFE}, 1},
        {{1, 2, 3, 4, 0x62, 0xF2, 0x1A, 0x12, 0x34, 0, 3}, {0x00, 0xF0, 0x00, 0xFF, 0xFE}, 1},
    };
    for (const auto& c : locis) {
        card.File(UPL_DF_GSM, UPL_EF_LOCI).data = c.loci;
        // Makes the layer forget its selection, so the changed contents are fetched through a new
        // selection in each round.
        upl_selection_reset();
        EXPECT_EQ(ReadIn(UPL_DF_GSM, UPL_EF_LOCI), UPL_FILE_OK);
        std::uint8_t lus = 0;
        sim_cache_lai_get(out);
        sim_cache_lus_get(&lus);
        EXPECT_EQ(Item(out, 5), c.lai);
        EXPECT_EQ(lus, c.lus);
    }

    // PUCT FF FF FF FF FF clears currency, EPPU and exponent.
    card.File(UPL_DF_GSM, UPL_EF_PUCT).data = Fill(5, 0xFF);
    upl_selection_reset();
    EXPECT_EQ(ReadIn(UPL_DF_GSM, UPL_EF_PUCT), UPL_FILE_OK);
    ASSERT_EQ(sim_cache_puct_get(out), 1);
    EXPECT_EQ(Item(out, 8), Fill(8, 0));

    // The PLMN selector leaves out empty entries, the home PLMN (a third
    // MNC digit of 0 or F alike) and entries already kept.
    sim_cache_fill(Items().imsi, kImsi.data(), 9, SIM_VA_IMSI, 0);
    // Six entries of three bytes: the home PLMN, an empty one, 42 F0 10, the home PLMN with 0 as
    // third MNC digit, 42 F0 10 again, and 62 12 10, whose third digit 1 makes it a different
    // network. The third and the last are kept.
    card.File(UPL_DF_GSM, UPL_EF_PLMNSEL).data = {0x62, 0xF2, 0x10, 0xFF, 0xFF, 0xFF, 0x42, 0xF0, 0x10,
                                                  0x62, 0x02, 0x10, 0x42, 0xF0, 0x10, 0x62, 0x12, 0x10};
    upl_selection_reset();
    EXPECT_EQ(ReadIn(UPL_DF_GSM, UPL_EF_PLMNSEL), UPL_FILE_OK);
    std::uint8_t list[252];
    sim_cache_plmnsel_list(list);
    EXPECT_EQ(sim_cache_plmnsel_count(), 2);
    EXPECT_EQ(Item(list, 6), (Bytes{0x42, 0xF0, 0x10, 0x62, 0x12, 0x10}));
    // The capacity counts the places in the file, dropped entries included, because the write-back
    // has to fill the whole file and not just the two entries left.
    EXPECT_EQ(upl_files_state()->plmnsel_capacity, 6);

    // The information-numbers pair does nothing with the proprietary DF.
    upl_files_state()->proprietary_df = 1;
    card.File(UPL_DF_GSM, UPL_EF_CSP).data = {0xD5, 0xFF};
    upl_selection_reset();
    EXPECT_EQ(ReadIn(UPL_DF_GSM, UPL_EF_CSP), UPL_FILE_OK);
    EXPECT_EQ(upl_files_state()->info_numbers, 0);
    upl_files_state()->proprietary_df = 0;
    // With the proprietary directory absent the pair is looked at, but its bit 0 is clear in FE,
    // so the flag stays 0. The earlier case had the bit set and was held back by the directory
    // alone.
    card.File(UPL_DF_GSM, UPL_EF_CSP).data = {0xD5, 0xFE};
    upl_selection_reset();
    EXPECT_EQ(ReadIn(UPL_DF_GSM, UPL_EF_CSP), UPL_FILE_OK);
    EXPECT_EQ(upl_files_state()->info_numbers, 0);

    // A phase 1 card's service table: advice of charge allocated but not
    // activated, and services 25 to 28 left out below phase 2+.
    for (const std::uint8_t phase : {UPL_PHASE_1, UPL_PHASE_2, UPL_PHASE_2PLUS}) {
        upl_service_state()->phase = phase;
        card.File(UPL_DF_GSM, UPL_EF_SST).data = Fill(12, 0xFF);
        upl_selection_reset();
        EXPECT_EQ(ReadIn(UPL_DF_GSM, UPL_EF_SST), UPL_FILE_OK);
        EXPECT_EQ(sim_cache_service_active(5), phase == UPL_PHASE_1 ? 0 : 1);
        // Service 5 has the lowest two bits of byte 1, bit 0 for allocated and bit 1 for
        // activated. For a phase 1 card 3 becomes 1: the service is still known to exist but
        // counts as unusable.
        EXPECT_EQ(Items().sst[1] & 0x03, phase == UPL_PHASE_1 ? 0x01 : 0x03);
        EXPECT_EQ(sim_cache_service_active(26), phase == UPL_PHASE_2PLUS ? 1 : 0);
    }
    // Activated without allocated is not kept.
    card.File(UPL_DF_GSM, UPL_EF_SST).data = {0x02, 0x0F};
    // The loop before ended with phase 2+, so the phase holds nothing back in this case.
    upl_selection_reset();
    EXPECT_EQ(ReadIn(UPL_DF_GSM, UPL_EF_SST), UPL_FILE_OK);
    EXPECT_EQ(Items().sst[0], 0x00);
    EXPECT_EQ(Items().sst[1], 0x03);  // 5 kept, 6 not among the kept services
    // The raw copy keeps the bytes as the card sent them, before services are dropped, so both
    // views of the table stay available.
    EXPECT_EQ(Item(upl_files_state()->sst_raw, 2), (Bytes{0x02, 0x0F}));
}

TEST_F(UplFiles, EmergencyCodesAreReadInDfGsm7F20Only) {
    // The alternative directory is made selectable on purpose. The refusal that follows then comes
    // from the reader's own rule and not from a missing directory.
    card.dfs.insert(UPL_DF_GSM_ALT);
    card.File(UPL_DF_GSM_ALT, UPL_EF_ECC).data = {0x11, 0xF2, 0xFF};
    EXPECT_EQ(ReadIn(UPL_DF_GSM_ALT, UPL_EF_ECC), SIM_ANS_NOT_FOUND);
    // The answer is given without a read command, so codes from this directory cannot reach the
    // cache.
    EXPECT_TRUE(card.Ops('R').empty());
    EXPECT_FALSE(Control().valid_b & SIM_VB_ECC);
    card.File(UPL_DF_GSM, UPL_EF_ECC).data = {0x11, 0xF2, 0xFF};
    EXPECT_EQ(ReadIn(UPL_DF_GSM, UPL_EF_ECC), UPL_FILE_OK);
    EXPECT_EQ(sim_cache_ecc_find("112"), 1);
}

// ---- The reader ----

TEST_F(UplFiles, ReaderAnswersForSelectionsAndReads) {
    // Each row queues at most one failure, at the selection or at the read. A memory problem is
    // passed on from a read but becomes the general failure from a selection; not found, no card
    // and technical problems keep their codes at a selection; access and unknown errors become the
    // general failure.
    const struct {
        std::uint16_t select;  // 0: selected
        std::uint16_t read;    // 0: the file's bytes
        std::uint16_t result;
    } cases[] = {
        {SIM_ANS_NOT_FOUND, 0, SIM_ANS_NOT_FOUND},
        {SIM_ANS_NO_CARD, 0, SIM_ANS_NO_CARD},
        {SIM_ANS_TECHNICAL, 0, SIM_ANS_TECHNICAL},
        {SIM_ANS_MEMORY, 0, UPL_FILE_FAILED},
        {SIM_ANS_ACCESS, 0, UPL_FILE_FAILED},
        {0, SIM_ANS_TECHNICAL, SIM_ANS_TECHNICAL},
        {0, SIM_ANS_NO_CARD, SIM_ANS_NO_CARD},
        {0, SIM_ANS_MEMORY, SIM_ANS_MEMORY},
        {0, SIM_ANS_WRONG_LENGTH, SIM_ANS_WRONG_LENGTH},
        {0, SIM_ANS_ACCESS, UPL_FILE_FAILED},
        {0, SIM_ANS_ERROR, UPL_FILE_FAILED},
        {0, 0, UPL_FILE_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.select << " " << c.read);
        Ef& f = card.File(UPL_DF_GSM, UPL_EF_BCCH);
        f.data = Fill(16, 0x11);
        // The file object is shared by all rows, so answers left over from an earlier row must go
        // before new ones are queued.
        f.select_answers.clear();
        f.read_answers.clear();
        if (c.select) f.select_answers.push_back(c.select);
        if (c.read) f.read_answers.push_back(c.read);
        upl_selection_reset();
        EXPECT_EQ(ReadIn(UPL_DF_GSM, UPL_EF_BCCH), c.result);
        // True when the getter has nothing and the valid mark is clear, which must agree with the
        // read having failed. A failed read may not leave a half-filled item marked valid.
        EXPECT_EQ(sim_cache_bcch_get(nullptr) == 0 && !(Control().valid_a & SIM_VA_BCCH), c.result != UPL_FILE_OK);
        // Drops the item after each row, or the good row's data could hide what a later one does.
        sim_cache_reset();
    }
    // A file the table does not know is selected and not read.
    card.File(UPL_DF_GSM, 0x6F3E).data = {1};
    card.log.clear();
    EXPECT_EQ(ReadIn(UPL_DF_GSM, 0x6F3E), SIM_ANS_NOT_FOUND);
    EXPECT_TRUE(card.Ops('R').empty());
}

TEST_F(UplFiles, FileSizeByStructureAndTheAmountsOfFilesReadBySize) {
    Ef& f = card.File(UPL_DF_GSM, UPL_EF_LP);
    f.data = {1, 2};
    ASSERT_EQ(upl_df_select(UPL_DF_GSM), UPL_DF_SELECTED);
    ASSERT_EQ(upl_ef_select(UPL_EF_LP), UPL_EF_SELECTED);
    std::uint16_t size = 0;
    EXPECT_EQ(sim_file_size(&size), UPL_SIZE_TRANSPARENT);
    EXPECT_EQ(size, 2);
    // Structure 0 is a transparent file; any other is reported as UPL_SIZE_OTHER. A file read by
    // its size then fails, since bytes cannot be fetched from records with a plain binary read.
    f.structure = 1;
    EXPECT_EQ(sim_file_size(&size), UPL_SIZE_OTHER);
    EXPECT_EQ(sim_file_read(UPL_EF_LP), UPL_FILE_FAILED);
    card.lost = true;
    EXPECT_EQ(sim_file_size(&size), UPL_SIZE_CARD_LOST);
    card.lost = false;
    f.structure = 0;

    // Size limits, one inside and one outside each.
    const struct {
        // Most pairs of rows lie on both sides of the limit: below it the file's own size is
        // asked, above it the limit. The administrative data has no such limit, and the last two
        // rows show files longer than their fixed part.
        std::uint16_t df, ef;
        std::size_t size, read;
    } limits[] = {
        {UPL_DF_GSM, UPL_EF_LP, 4, 4},       {UPL_DF_GSM, UPL_EF_LP, 5, 4},
        {UPL_DF_GSM, UPL_EF_VMWF, 3, 3},     {UPL_DF_GSM, UPL_EF_VMWF, 5, 4},
        {UPL_DF_GSM, UPL_EF_ONS, 24, 24},    {UPL_DF_GSM, UPL_EF_ONS, 25, 24},
        {UPL_DF_GSM, UPL_EF_CSP, 21, 21},    {UPL_DF_GSM, UPL_EF_CSP, 23, 22},
        {UPL_DF_GSM, UPL_EF_PCN, 7, 7},      {UPL_DF_GSM, UPL_EF_PCN, 9, 8},
        {UPL_DF_GSM, UPL_EF_SST, 12, 12},    {UPL_DF_GSM, UPL_EF_SST, 13, 12},
        {UPL_DF_GSM, UPL_EF_CBMI, 29, 29},   {UPL_DF_GSM, UPL_EF_CBMI, 31, 30},
        {UPL_DF_GSM, UPL_EF_CBMID, 9, 9},    {UPL_DF_GSM, UPL_EF_CBMID, 11, 10},
        {UPL_DF_GSM, UPL_EF_ECC, 14, 14},    {UPL_DF_GSM, UPL_EF_ECC, 16, 15},
        {UPL_DF_GSM, UPL_EF_PLMNSEL, 270, 270}, {UPL_DF_GSM, UPL_EF_PLMNSEL, 273, 270},
        {UPL_DF_GSM, UPL_EF_AD, 4, 4},       {UPL_DF_GSM, UPL_EF_AD, 600, 600},
        {UPL_DF_GSM, UPL_EF_BCCH, 40, 16},   {UPL_DF_PROPRIETARY, UPL_EF_6F9B, 40, 37},
    };
    for (const auto& l : limits) {
        SCOPED_TRACE(testing::Message() << std::hex << l.ef << std::dec << " of " << l.size);
        card.File(l.df, l.ef).data = Fill(l.size, 0x01);
        upl_selection_reset();
        card.log.clear();
        EXPECT_EQ(ReadIn(l.df, l.ef), UPL_FILE_OK);
        // Adds up the lengths asked over all pieces, since files above 255 bytes take more than
        // one command.
        std::size_t asked = 0;
        for (const Command& c : card.Ops('R')) asked += c.data[0];
        EXPECT_EQ(asked, l.read);
    }
}

TEST_F(UplFiles, LongFilesAreReadInPiecesAtTheNextOffsets) {
    const struct {
        // A length of up to 255 fits one command, whose length is a single byte. Anything longer
        // is cut into pieces of 252 from the start, so 256 becomes 252 and 4, and 600 becomes 252,
        // 252 and 96.
        std::size_t size;
        std::vector<std::pair<std::uint16_t, std::uint8_t>> pieces;
    } cases[] = {
        {255, {{0, 255}}},
        {256, {{0, 252}, {252, 4}}},
        {600, {{0, 252}, {252, 252}, {504, 96}}},
    };
    for (const auto& c : cases) {
        // The filler 0x80 differs from the first byte on purpose: if a later piece were parsed
        // from the start of the item, the mode would come out as 1 instead of 2.
        card.File(UPL_DF_GSM, UPL_EF_AD).data = Cat({0x04, 0x00, 0x01}, Fill(c.size - 3, 0x80));
        upl_selection_reset();
        card.log.clear();
        EXPECT_EQ(ReadIn(UPL_DF_GSM, UPL_EF_AD), UPL_FILE_OK);
        std::vector<std::pair<std::uint16_t, std::uint8_t>> pieces;
        for (const Command& c2 : card.Ops('R')) pieces.emplace_back(c2.offset, c2.data[0]);
        EXPECT_EQ(pieces, c.pieces);
        // Later pieces do not overwrite the data of the first.
        EXPECT_EQ(Item(Items().admin, 3), (Bytes{0x04, 0x00, 0x01}));
        EXPECT_EQ(upl_files_state()->card_mode, 2);
    }
    // A failing second piece gives its answer.
    card.File(UPL_DF_GSM, UPL_EF_AD).data = Fill(300, 0);
    card.File(UPL_DF_GSM, UPL_EF_AD).read_answers = {};
    upl_selection_reset();
    ASSERT_EQ(upl_df_select(UPL_DF_GSM), UPL_DF_SELECTED);
    ASSERT_EQ(upl_ef_select(UPL_EF_AD), UPL_EF_SELECTED);
    card.lost = false;
    // The first piece read, then the card goes: the reader ends with 31.
    UplFileOps ops = upl_file_ops_get();
    // Static because the replacement operation captures nothing and so cannot refer to a local
    // variable. It is set to 0 separately, as a static keeps its value when the test is repeated
    // in one run.
    static int reads;
    reads = 0;
    ops.read_binary = [](void* c, std::uint16_t o, std::uint8_t l, std::uint8_t* d, std::uint8_t* g) {
        // The second call answers for a card that is gone, while the first goes through to the
        // real card model. The queue of read answers cannot do this, as it starts with the first
        // read.
        if (++reads == 2) return std::uint16_t{SIM_ANS_NO_CARD};
        return static_cast<Card*>(c)->Read(o, l, d, g);
    };
    upl_file_ops_set(ops);
    EXPECT_EQ(sim_file_read(UPL_EF_AD), SIM_ANS_NO_CARD);
    EXPECT_EQ(reads, 2);
}

// ---- Initialisation from the expected lengths ----

TEST_F(UplFiles, UnreadableFilesAreWrittenWithErasedBytesOfTheirExpectedLength) {
    // Expected lengths by file identifier. They are written out here so that a changed entry in
    // the layer's table is noticed.
    const std::map<std::uint16_t, std::uint16_t> expected = {
        {0x2FE2, 10}, {0x6FAD, 3},  {0x6F07, 9},  {0x6F74, 16}, {0x6F78, 2},  {0x6F7E, 11}, {0x6F20, 9},
        {0x6F7B, 12}, {0x6FAE, 1},  {0x6F31, 1},  {0x6F37, 3},  {0x6F41, 5},  {0x6F43, 2},  {0x6F46, 17},
        {0x6F13, 1},  {0x6F98, 22}, {0x6F9B, 37}, {0x6F91, 1},  {0x6F93, 1},  {0x6F95, 29}, {0x6F96, 29},
        {0x6F9F, 1},  {0x6F92, 1},  {0x6F53, 14}, {0x6F52, 9},
        // Not in the table: one byte.
        {0x6F05, 1},  {0x6F11, 1},  {0x6F45, 1},
    };
    std::size_t rows = 0;
    // The table ends with an entry whose file is 0; loops over it rely on that entry, so it must
    // stay the last one.
    for (const UplEfLength* r = upl_ef_lengths; r->file; ++r) ++rows;
    EXPECT_EQ(rows, UPL_EF_LENGTH_ROWS);
    EXPECT_EQ(upl_ef_lengths[UPL_EF_LENGTH_ROWS].length, 0);
    for (const auto& [ef, length] : expected) {
        SCOPED_TRACE(testing::Message() << std::hex << ef);
        // Derives the directory from the identifier: 0x6F91 to 0x6F9F shift down to 0x6F9 and lie
        // in the proprietary directory, the ICCID lies in the master file and the others in DF
        // GSM.
        const std::uint16_t df = ef == UPL_EF_ICCID ? UPL_MF : (ef >> 4) == 0x6F9 ? UPL_DF_PROPRIETARY : UPL_DF_GSM;
        // The three files without an entry are left out here; their length of one byte is checked
        // through the write below.
        if (ef != 0x6F05 && ef != 0x6F11 && ef != 0x6F45) EXPECT_EQ(upl_ef_length(ef), length);
        for (const std::uint16_t failure : {SIM_ANS_TECHNICAL, SIM_ANS_MEMORY}) {
            Ef& f = card.File(df, ef);
            // One byte of 0x00, so the growth to the expected length and the change to FF both
            // show that the file was written.
            f.data = {0x00};
            // Just one failure is queued, so the read after the write succeeds.
            f.read_answers = {failure};
            upl_selection_reset();
            card.log.clear();
            ASSERT_EQ(upl_df_select(df), UPL_DF_SELECTED);
            EXPECT_EQ(sim_file_read_or_init(ef), UPL_FILE_OK);
            const std::vector<Command> writes = card.Ops('U');
            ASSERT_EQ(writes.size(), 1u);
            EXPECT_EQ(writes[0], (Command{'U', df, ef, 0, Fill(length, 0xFF)}));
            // Read again after the write, from a new selection.
            std::size_t selections = 0;
            for (const Command& c : card.Ops('S')) selections += c.ef == ef;
            // One selection for the failing read and one before the repeated read. The write needs
            // none of its own, as the file is still selected after the failed read.
            EXPECT_EQ(selections, 2u);
            EXPECT_EQ(card.Ops('R').size(), 2u);
            EXPECT_EQ(f.data, Fill(length, 0xFF));
        }
    }
}

TEST_F(UplFiles, ReadOrInitialiseAnswers) {
    // At most one write and one repeated read follow a failure, so a broken file cannot keep the
    // start-up busy. A technical problem that remains becomes the general failure, while a memory
    // problem is passed on. Wrong length and no card are no reason to write.
    const struct {
        std::deque<std::uint16_t> reads;
        std::uint16_t result;
        std::size_t writes;
    } cases[] = {
        {{SIM_ANS_TECHNICAL, SIM_ANS_TECHNICAL}, UPL_FILE_FAILED, 1},  // the second 40
        {{SIM_ANS_MEMORY, SIM_ANS_MEMORY}, SIM_ANS_MEMORY, 1},
        {{SIM_ANS_TECHNICAL, SIM_ANS_NO_CARD}, SIM_ANS_NO_CARD, 1},
        {{SIM_ANS_WRONG_LENGTH}, SIM_ANS_WRONG_LENGTH, 0},
        {{SIM_ANS_NO_CARD}, SIM_ANS_NO_CARD, 0},
        {{}, UPL_FILE_OK, 0},
    };
    for (const auto& c : cases) {
        Ef& f = card.File(UPL_DF_GSM, UPL_EF_BCCH);
        f.data = Fill(16, 1);
        f.read_answers = c.reads;
        upl_selection_reset();
        card.log.clear();
        ASSERT_EQ(upl_df_select(UPL_DF_GSM), UPL_DF_SELECTED);
        EXPECT_EQ(sim_file_read_or_init(UPL_EF_BCCH), c.result);
        EXPECT_EQ(card.Ops('U').size(), c.writes);
    }
    // A selection that fails with 40 writes nothing: another EF is selected.
    Ef& f = card.File(UPL_DF_GSM, UPL_EF_BCCH);
    f.read_answers.clear();
    // The selection is refused with the same code that makes a read start the initialisation. The
    // card then still has the key file selected, so writing erased bytes at this point would
    // destroy the key.
    f.select_answers = {SIM_ANS_TECHNICAL};
    card.File(UPL_DF_GSM, UPL_EF_KC).data = Fill(9, 0x77);
    upl_selection_reset();
    card.log.clear();
    ASSERT_EQ(ReadIn(UPL_DF_GSM, UPL_EF_KC), UPL_FILE_OK);
    EXPECT_EQ(sim_file_read_or_init(UPL_EF_BCCH), SIM_ANS_TECHNICAL);
    EXPECT_TRUE(card.Ops('U').empty());
    // The key file still has its own contents, which confirms that nothing was written to the file
    // left selected.
    EXPECT_EQ(card.File(UPL_DF_GSM, UPL_EF_KC).data, Fill(9, 0x77));
}

// ---- Write-back ----

class UplWriteBack : public UplFiles {
protected:
    // Gives every cached item its own value, so a write that goes to the wrong file or offset
    // shows up. The session level and the verified CHV1 set here are conditions for anything to be
    // written.
    void SetUp() override {
        UplFiles::SetUp();
        upl_session().init_level = 1;
        upl_chv1_state_set(UPL_CHV1_VERIFIED);
        SimCacheItems& it = Items();
        const std::uint8_t tmsi[4] = {1, 2, 3, 4}, lai[5] = {0x62, 0xF2, 0x10, 0x12, 0x34};
        std::memcpy(it.tmsi, tmsi, 4);
        std::memcpy(it.lai, lai, 5);
        it.lus = 0;
        it.tmsi_time = 9;
        std::memset(it.kc, 0x4B, 8);
        it.cksn = 2;
        std::memset(it.bcch, 0xBC, 16);
        const std::uint8_t fplmn[12] = {0x42, 0xF0, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        std::memcpy(it.fplmn, fplmn, 12);
        std::memset(it.plmn_sel, 0xFF, sizeof it.plmn_sel);
        const std::uint8_t sel[3] = {0x32, 0xF4, 0x01};
        std::memcpy(it.plmn_sel, sel, 3);
        Control().file_sizes[SIM_FS_PLMNSEL] = 1;
        Control().valid_a |= SIM_VA_PLMNSEL;
        // The file has two places and the list one entry. The write must fill the second place
        // with FF, or an old entry would stay on the card.
        upl_files_state()->plmnsel_capacity = 2;
        std::memset(it.cbmi, 0xFF, sizeof it.cbmi);
        // Held in the machine's order; on the card the high byte comes first, so 0x1234 is written
        // as 12 34.
        const std::uint16_t ids[2] = {0x1234, 0x0050};
        std::memcpy(it.cbmi, ids, 4);
        upl_files_state()->cbmi_count = 2;
        const std::uint16_t vmwf = 0x5AA5;
        std::memset(it.vmwf, 0, 4);
        std::memcpy(it.vmwf, &vmwf, 2);
        // Limits the write to two of the four bytes of the item.
        upl_files_state()->vmwf_length = 2;
        std::memset(it.cff, 0, 4);
        it.cff[0] = 0x0A;
        const std::uint8_t ptmsi[4] = {0xA, 0xB, 0xC, 0xD}, sig[3] = {7, 8, 9},
                           rai[6] = {0x62, 0xF2, 0x10, 0x12, 0x34, 0x56};
        std::memcpy(it.ptmsi, ptmsi, 4);
        std::memcpy(it.ptmsi_sig, sig, 3);
        std::memcpy(it.rai, rai, 6);
        it.raus = 1;
        std::memset(it.gprs_kc, 0x6B, 8);
        it.gprs_cksn = 5;
        // More bits are set than the file keeps: 0x3E has the low two bits 2, and the write is
        // expected to carry 0x02.
        const std::uint32_t option = 0x3E, flag = 1;
        std::memcpy(it.rec_6f9f, &option, 4);
        std::memcpy(it.rec_6f92, &flag, 4);
        std::memset(it.smss, 0, 8);
        it.smss[0] = 0x21;
        it.smss[1] = 0x01;  // not the flag: bit 0 of byte 4 is
        it.smss[4] = 0;
        // Service 7 stands behind the PLMN selector and 14 behind the cell broadcast list. Without
        // them their changes are not written.
        SetService(7);
        SetService(14);
        // Creates the files with contents that differ from the items. One byte is enough, since
        // the card model lets a file grow; the PLMN selector gets its real size of two entries.
        for (const auto& [df, ef] : std::vector<std::pair<std::uint16_t, std::uint16_t>>{
                 {UPL_DF_GSM, UPL_EF_LOCI}, {UPL_DF_GSM, UPL_EF_KC}, {UPL_DF_GSM, UPL_EF_BCCH},
                 {UPL_DF_GSM, UPL_EF_FPLMN}, {UPL_DF_GSM, UPL_EF_PLMNSEL}, {UPL_DF_GSM, UPL_EF_CBMI},
                 {UPL_DF_GSM, UPL_EF_VMWF}, {UPL_DF_GSM, UPL_EF_CFF}, {UPL_DF_GSM, UPL_EF_GPRS_LOCI},
                 {UPL_DF_GSM, UPL_EF_GPRS_KC}, {UPL_DF_PROPRIETARY, UPL_EF_6F9F},
                 {UPL_DF_PROPRIETARY, UPL_EF_6F92}, {UPL_DF_TELECOM, UPL_EF_SMSS}})
            card.File(df, ef).data = Fill(ef == UPL_EF_PLMNSEL ? 6 : 1, 0);
    }
    // Marks every item as changed. The timer has a field of its own beside the two mark words, so
    // it has to be set and checked separately.
    static void MarkAll() {
        Control().change_a = SIM_CA_TMSI | SIM_CA_LAI | SIM_CA_LUS;
        Control().tmsi_time_changed = 1;
        Control().change_b = SIM_CB_CKSN | SIM_CB_PLMNSEL | SIM_CB_BCCH | SIM_CB_FPLMN | SIM_CB_SMSS | SIM_CB_VMWF |
                             SIM_CB_CFF | SIM_CB_6F9F | SIM_CB_6F92 | SIM_CB_CBMI | SIM_CB_PTMSI |
                             SIM_CB_PTMSI_SIG | SIM_CB_RAI | SIM_CB_RAUS | SIM_CB_GPRS_CKSN;
    }
};

TEST_F(UplWriteBack, EveryChangedItemGoesToItsFileInOrder) {
    MarkAll();
    EXPECT_EQ(sim_write_back(true), UPL_RC_DONE);
    const Command G = {'U', UPL_DF_GSM, 0, 0, {}};
    const auto U = [&](std::uint16_t df, std::uint16_t ef, std::uint16_t offset, Bytes data) {
        return Command{'U', df, ef, offset, std::move(data)};
    };
    (void)G;
    // The order is part of the check. In the location file the status at offset 10 goes out before
    // the timer at offset 9, and key files are written as eight key bytes and the number in one
    // command. The message status ends in FE: the flag is 0 in bit 0 and the other bits are ones.
    const std::vector<Command> expected = {
        U(UPL_DF_GSM, UPL_EF_LOCI, 0, {1, 2, 3, 4}),
        U(UPL_DF_GSM, UPL_EF_LOCI, 4, {0x62, 0xF2, 0x10, 0x12, 0x34}),
        U(UPL_DF_GSM, UPL_EF_LOCI, 10, {0}),
        U(UPL_DF_GSM, UPL_EF_LOCI, 9, {9}),
        U(UPL_DF_GSM, UPL_EF_KC, 0, Cat(Fill(8, 0x4B), {2})),
        U(UPL_DF_GSM, UPL_EF_BCCH, 0, Fill(16, 0xBC)),
        U(UPL_DF_GSM, UPL_EF_FPLMN, 0, {0x42, 0xF0, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
        U(UPL_DF_GSM, UPL_EF_PLMNSEL, 0, {0x32, 0xF4, 0x01, 0xFF, 0xFF, 0xFF}),
        U(UPL_DF_GSM, UPL_EF_CBMI, 0, {0x12, 0x34, 0x00, 0x50}),
        U(UPL_DF_GSM, UPL_EF_VMWF, 0, {0xA5, 0x5A}),
        U(UPL_DF_GSM, UPL_EF_CFF, 0, {0x0A}),
        U(UPL_DF_GSM, UPL_EF_GPRS_LOCI, 0, {0xA, 0xB, 0xC, 0xD}),
        U(UPL_DF_GSM, UPL_EF_GPRS_LOCI, 4, {7, 8, 9}),
        U(UPL_DF_GSM, UPL_EF_GPRS_LOCI, 7, {0x62, 0xF2, 0x10, 0x12, 0x34, 0x56}),
        U(UPL_DF_GSM, UPL_EF_GPRS_LOCI, 13, {1}),
        U(UPL_DF_GSM, UPL_EF_GPRS_KC, 0, Cat(Fill(8, 0x6B), {5})),
        U(UPL_DF_PROPRIETARY, UPL_EF_6F9F, 0, {0x02}),
        U(UPL_DF_PROPRIETARY, UPL_EF_6F92, 0, {0x01}),
        U(UPL_DF_TELECOM, UPL_EF_SMSS, 0, {0x21, 0xFE}),
    };
    EXPECT_EQ(card.Ops('U'), expected);
    // A mark left set would make the next write-back send the item again.
    EXPECT_EQ(Control().change_a, 0u);
    EXPECT_EQ(Control().change_b, 0u);
    EXPECT_EQ(Control().tmsi_time_changed, 0);
}

TEST_F(UplWriteBack, WithoutTheFlagBcchAndTmsiTimeWait) {
    MarkAll();
    // Passing false puts off the two items left marked below, while the other changes are written
    // as usual.
    EXPECT_EQ(sim_write_back(false), UPL_RC_DONE);
    for (const Command& c : card.Ops('U')) {
        EXPECT_NE(c.ef, UPL_EF_BCCH);
        EXPECT_FALSE(c.ef == UPL_EF_LOCI && c.offset == 9);
    }
    // The put-off items keep their marks, so a later call with true still writes them.
    EXPECT_EQ(Control().change_b, SIM_CB_BCCH);
    EXPECT_EQ(Control().tmsi_time_changed, 1);
}

TEST_F(UplWriteBack, NothingIsWrittenBeforeLevelOneOrWhileChv1IsBlocked) {
    MarkAll();
    upl_session().init_level = 0;
    // Below level one the call reports success without doing anything, whereas a blocked CHV1
    // counts as a failure. In both cases the marks stay and the card receives no command, not even
    // a selection.
    EXPECT_EQ(sim_write_back(true), UPL_RC_DONE);
    upl_session().init_level = 1;
    upl_chv1_state_set(UPL_CHV1_BLOCKED);
    EXPECT_EQ(sim_write_back(true), UPL_RC_WRITE_BACK_FAILED);
    EXPECT_TRUE(card.log.empty());
    EXPECT_NE(Control().change_b, 0u);
    // The request flag is cleared in every case, so the next change asks
    // again.
    sim_flags.location_sent = 1;
    EXPECT_EQ(sim_write_back(true), UPL_RC_WRITE_BACK_FAILED);
    EXPECT_EQ(sim_flags.location_sent, 0);
}

TEST_F(UplWriteBack, LocationFailuresGoOnOtherFailuresEndTheSequence) {
    CapturePosters();
    MarkAll();
    // The LAI write meets a memory problem, the TMSI's selection fails: the
    // other location items are still written; the Kc write fails and ends it.
    card.File(UPL_DF_GSM, UPL_EF_LOCI).update_answers = {SIM_ANS_OK, SIM_ANS_MEMORY};
    // The failure is placed on the first file after the location items, to show where the sequence
    // stops.
    card.File(UPL_DF_GSM, UPL_EF_KC).update_answers = {SIM_ANS_TECHNICAL};
    EXPECT_EQ(sim_write_back(true), UPL_RC_WRITE_BACK_FAILED);
    std::vector<std::pair<std::uint16_t, std::uint16_t>> writes;
    for (const Command& c : card.Ops('U')) writes.emplace_back(c.ef, c.offset);
    // The two answers queued for the location file are used up by the writes at offsets 0 and 4:
    // the first is accepted, the second refused. The writes at 10 and 9 find the queue empty and
    // succeed.
    EXPECT_EQ(writes, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{
                          {UPL_EF_LOCI, 0}, {UPL_EF_LOCI, 4}, {UPL_EF_LOCI, 10}, {UPL_EF_LOCI, 9}, {UPL_EF_KC, 0}}));
    EXPECT_EQ(Posted(), std::vector<std::uint32_t>{sim_event_trace_id(SIM_EV_ERROR)});
    // The failed item's mark is gone with the others tried; the rest wait.
    EXPECT_EQ(Control().change_a, 0u);
    // The mark of a failed write is cleared as well, so the same failing write is not repeated;
    // items behind it, such as the forbidden PLMNs, keep theirs.
    EXPECT_EQ(Control().change_b & SIM_CB_CKSN, 0u);
    EXPECT_TRUE(Control().change_b & SIM_CB_FPLMN);
    // The card gone at the last step: 660.
    Control().change_b = 0;
    card.log.clear();
    card.lost = true;
    EXPECT_EQ(sim_write_back(true), UPL_RC_DONE);  // DF GSM known selected: nothing to send first
    // The message status lies in another directory, so a selection is needed, and that is where
    // the lost card is noticed.
    Control().change_b = SIM_CB_SMSS;
    EXPECT_EQ(sim_write_back(true), UPL_RC_CARD_LOST);
}

TEST_F(UplWriteBack, ListsWaitForTheirServicesAndGprsFilesMayLiveInPermanentMemory) {
    Items().sst[1] = 0;  // services 5 to 8, 7 among them
    Items().sst[3] = 0;  // services 13 to 16, 14 among them
    // With these set, GPRS data goes to the backup in permanent memory instead of the card.
    upl_service_state()->gprs_loci_held = 1;
    upl_service_state()->gprs_kc_held = 1;
    Control().change_b = SIM_CB_PLMNSEL | SIM_CB_CBMI | SIM_CB_RAI | SIM_CB_GPRS_CKSN;
    EXPECT_EQ(sim_write_back(true), UPL_RC_DONE);
    EXPECT_TRUE(card.Ops('U').empty());
    // Marks of lists whose service is off are cleared without a write. They are given up, not put
    // off.
    EXPECT_EQ(Control().change_b, 0u);
    // The backup uses the same offsets as the card file: the routing area starts at 7, after four
    // bytes of identity and three of signature.
    EXPECT_EQ(calls.backup, (std::vector<Command>{{'P', 0, UPL_EF_GPRS_LOCI, 7, {0x62, 0xF2, 0x10, 0x12, 0x34, 0x56}},
                                                  {'P', 0, UPL_EF_GPRS_KC, 0, Cat(Fill(8, 0x6B), {5})}}));
}

// ---- The file read sequence ----

class UplCardFiles : public UplFiles {
protected:
    // Fills a card with the files the sequence wants and turns on the services that some of them
    // depend on. The contents are mostly neutral, as these tests look at the order and the results
    // rather than at the items.
    void SetUp() override {
        UplFiles::SetUp();
        for (const unsigned s : {4u, 5u, 12u, 14u}) SetService(s);
        upl_files_state()->proprietary_df = 1;
        card.File(UPL_DF_GSM, UPL_EF_PCN).data = {0x02, 0x33};
        card.File(UPL_DF_PROPRIETARY, UPL_EF_6F93).data = {0x0F};
        card.File(UPL_DF_PROPRIETARY, UPL_EF_6F95).data = Fill(29, 0);
        card.File(UPL_DF_PROPRIETARY, UPL_EF_6F96).data = Fill(29, 0);
        card.File(UPL_DF_PROPRIETARY, UPL_EF_6F9F).data = {0};
        card.File(UPL_DF_PROPRIETARY, UPL_EF_6F92).data = {0};
        card.File(UPL_DF_PROPRIETARY, UPL_EF_6F98).data = Fill(22, 0);
        card.File(UPL_DF_GSM, UPL_EF_CSP).data = Fill(22, 0);
        card.File(UPL_DF_GSM, UPL_EF_CFF).data = {0};
        card.File(UPL_DF_GSM, UPL_EF_VMWF).data = {0};
        card.File(UPL_DF_GSM, UPL_EF_ACMMAX).data = {0, 0, 1};
        card.File(UPL_DF_GSM, UPL_EF_PUCT).data = Fill(5, 0xFF);
        card.File(UPL_DF_GSM, UPL_EF_HPLMN).data = {1};
        card.File(UPL_DF_GSM, UPL_EF_CBMI).data = Fill(4, 0xFF);
        card.File(UPL_DF_GSM, UPL_EF_CBMID).data = Fill(4, 0xFF);
        card.File(UPL_DF_TELECOM, UPL_EF_SMSS).data = {1, 0xFF};
        // A record file without data: its size is claimed as 120 bytes in records of 40, and the
        // sequence is expected to ask for this information without reading the file.
        Ef& smsp = card.File(UPL_DF_TELECOM, UPL_EF_SMSP);
        smsp.structure = 1;
        smsp.record_length = 40;
        smsp.size_override = 120;
        Ef& mbdn = card.File(UPL_DF_GSM, UPL_EF_MBDN);
        mbdn.structure = 1;
        mbdn.record_length = 30;
        mbdn.size_override = 60;
    }
    // Lists the files in the order they were read. Reads of the same file directly after each
    // other count once, so a file fetched in pieces appears as one entry.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> FilesRead() const {
        std::vector<std::pair<std::uint16_t, std::uint16_t>> r;
        for (const Command& c : card.log)
            if (c.op == 'R' && (r.empty() || r.back() != std::make_pair(c.df, c.ef))) r.emplace_back(c.df, c.ef);
        return r;
    }
};

TEST_F(UplCardFiles, ReadsTheFilesOfACphsCardWithAdviceOfCharge) {
    CapturePosters();
    EXPECT_EQ(sim_card_files_read(), UPL_RC_DONE);
    // The order matters: the proprietary files come together, then the DF GSM files and the
    // telecom file last, which keeps the number of directory changes small. The two record files
    // do not appear, since nothing is read from them.
    const std::vector<std::pair<std::uint16_t, std::uint16_t>> expected = {
        {UPL_DF_GSM, UPL_EF_PCN},           {UPL_DF_PROPRIETARY, UPL_EF_6F93}, {UPL_DF_PROPRIETARY, UPL_EF_6F95},
        {UPL_DF_PROPRIETARY, UPL_EF_6F96},  {UPL_DF_PROPRIETARY, UPL_EF_6F9F}, {UPL_DF_PROPRIETARY, UPL_EF_6F92},
        {UPL_DF_PROPRIETARY, UPL_EF_6F98},  {UPL_DF_GSM, UPL_EF_CSP},          {UPL_DF_GSM, UPL_EF_CFF},
        {UPL_DF_GSM, UPL_EF_VMWF},          {UPL_DF_GSM, UPL_EF_ACMMAX},       {UPL_DF_GSM, UPL_EF_PUCT},
        {UPL_DF_GSM, UPL_EF_HPLMN},         {UPL_DF_GSM, UPL_EF_CBMI},         {UPL_DF_GSM, UPL_EF_CBMID},
        {UPL_DF_TELECOM, UPL_EF_SMSS},
    };
    EXPECT_EQ(FilesRead(), expected);
    EXPECT_EQ(calls.aoc_files, (std::vector<std::uint16_t>{UPL_EF_ACM, UPL_EF_ACMMAX, UPL_EF_PUCT}));
    EXPECT_EQ(calls.acm_files, (std::vector<std::uint16_t>{UPL_EF_ACM, UPL_EF_ACM2}));
    EXPECT_EQ(upl_session().card_files_read, 1);
    EXPECT_EQ(upl_session().established, 1);
    // 120 bytes in records of 40 make 3 records.
    EXPECT_EQ(Control().file_sizes[UPL_FS_SMSP_COUNT], 3);
    // A message parameter record has 28 fixed bytes after its alpha text, so 40 - 28 leaves 12 for
    // the text.
    EXPECT_EQ(Control().file_sizes[UPL_FS_SMSP_ALPHA], 12);
    EXPECT_TRUE(Control().valid_a & 0x80000000u);
    EXPECT_EQ(Posted(), std::vector<std::uint32_t>{sim_event_trace_id(SIM_EV_INFO_INIT)});
}

TEST_F(UplCardFiles, AnswersThatEndTheSequence) {
    // An unreadable meter turns advice of charge off.
    calls.acm = 0;
    EXPECT_EQ(sim_card_files_read(), UPL_RC_DONE);
    EXPECT_EQ(sim_cache_service_active(5), 0);
    // The allocated bit stays set while the service no longer counts as active, so the table still
    // shows that the card has it.
    EXPECT_EQ(Items().sst[1] & 0x01, 0x01);

    // An access condition read other than 1, 11 or 61 ends it.
    for (const auto& [answer, result] : std::vector<std::pair<std::uint16_t, std::uint16_t>>{
             {SIM_ANS_NOT_FOUND, UPL_RC_DONE}, {SIM_ANS_WRONG_LENGTH, UPL_RC_DONE},
             {SIM_ANS_TECHNICAL, UPL_RC_REJECTED}, {SIM_ANS_NO_CARD, UPL_RC_DISCONNECTED}}) {
        // The round before may have turned the service off, so it is set again; without it the
        // access conditions would not be looked at.
        SetService(5);
        calls.acm = 1;
        calls.aoc_access = {{UPL_EF_ACMMAX, answer}};
        card.log.clear();
        upl_session().card_files_read = 0;
        EXPECT_EQ(sim_card_files_read(), result) << answer;
        EXPECT_EQ(upl_session().card_files_read, 1);
        // A bad access condition ends the sequence before the first file is read, while the
        // accepted answers let the reads go on.
        EXPECT_EQ(FilesRead().empty(), result != UPL_RC_DONE);
    }
    // The card lost on the way, and DF GSM not selectable.
    calls.aoc_access.clear();
    card.File(UPL_DF_GSM, UPL_EF_HPLMN).read_answers = {SIM_ANS_NO_CARD};
    EXPECT_EQ(sim_card_files_read(), UPL_RC_DISCONNECTED);
    upl_selection_reset();
    // Two refusals are queued, so a repeated selection is refused as well.
    card.df_answers[UPL_DF_GSM] = {SIM_ANS_ACCESS, SIM_ANS_ACCESS};
    EXPECT_EQ(sim_card_files_read(), UPL_RC_REJECTED);
}

TEST_F(UplFiles, LanguagePreferenceReadAnswers) {
    // A missing file counts as done, because the language preference is optional. A wrong length
    // gives 0, and a lost card gives the same code whether it is noticed at the directory or at
    // the read.
    const struct {
        std::deque<std::uint16_t> df;
        std::deque<std::uint16_t> reads;
        bool file;
        std::uint16_t result;
    } cases[] = {
        {{}, {}, true, 1},
        {{}, {}, false, 1},  // no file: 11
        {{}, {SIM_ANS_NO_CARD}, true, UPL_DF_NO_CARD},
        {{}, {SIM_ANS_WRONG_LENGTH}, true, 0},
        {{}, {SIM_ANS_TECHNICAL}, true, 1},  // initialised and read again
        {{SIM_ANS_NO_CARD}, {}, true, UPL_DF_NO_CARD},
        {{SIM_ANS_ACCESS, SIM_ANS_ACCESS}, {}, true, 0},
    };
    for (const auto& c : cases) {
        // Erased first because asking for the file creates it. The rows without a file depend on
        // this.
        card.efs.erase({UPL_DF_GSM, UPL_EF_LP});
        if (c.file) {
            card.File(UPL_DF_GSM, UPL_EF_LP).data = {0x01};
            card.File(UPL_DF_GSM, UPL_EF_LP).read_answers = c.reads;
        }
        card.df_answers[UPL_DF_GSM] = c.df;
        upl_selection_reset();
        EXPECT_EQ(sim_lp_read(), c.result);
    }
}

// ---- The start-up ----

class UplStart : public UplFiles {
protected:
    // A complete card for the start-up: serial number, one emergency code, a language and the
    // proprietary directory with its profile. Each result case then breaks one thing. The card
    // counts as active and not yet started.
    void SetUp() override {
        UplFiles::SetUp();
        card.File(UPL_MF, UPL_EF_ICCID).data = Fill(10, 0x21);
        card.File(UPL_DF_GSM, UPL_EF_ECC).data = {0x11, 0xF2, 0xFF};
        card.File(UPL_DF_GSM, UPL_EF_LP).data = {0x01};
        card.File(UPL_DF_PROPRIETARY, UPL_EF_6F98).data = Fill(22, 0);
        upl_session().startup_pending = 1;
        upl_session().card_status = UPL_CARD_UNKNOWN;
        sim_flags.card_active = 1;
    }
};

TEST_F(UplStart, ResultCodes) {
    // One way through the start-up: what is changed before it, the result code, what is known
    // about the card's presence and whether the card counts as started.
    struct Case {
        const char* name;
        std::function<void(Card&, Calls&, UplSession&)> setup;
        std::uint16_t result;
        std::uint8_t present;
        std::uint8_t started;  // card status byte 1
    };
    const auto none = [](Card&, Calls&, UplSession&) {};
    const auto read_fails = [](std::uint16_t df, std::uint16_t ef, std::uint16_t code) {
        // Captures by value, because the returned function is called after this helper and its
        // arguments are gone.
        return [=](Card& c, Calls&, UplSession&) { c.File(df, ef).read_answers = {code}; };
    };
    // Takes a list of codes since a lost card ends the start-up with one answer, while a refusal
    // has to be queued twice to hold.
    const auto df_fails = [](std::uint16_t df, std::deque<std::uint16_t> codes) {
        return [=](Card& c, Calls&, UplSession&) { c.df_answers[df] = codes; };
    };
    const Case cases[] = {
        {"no card", [](Card& c, Calls&, UplSession&) { c.activation = {SIM_ANS_NO_CARD}; }, UPL_RC_DISCONNECTED,
         UPL_PRESENT_NO, 0},
        {"activation failed", [](Card& c, Calls&, UplSession&) { c.activation = {SIM_ANS_ERROR}; }, UPL_RC_REJECTED,
         UPL_PRESENT_UNKNOWN, 0},
        {"activation with STATUS", [](Card& c, Calls&, UplSession&) { c.activation = {SIM_ANS_STATUS}; },
         UPL_RC_VERIFY_REQUIRED, UPL_PRESENT_YES, 1},
        {"no DF GSM at 3 V", [](Card&, Calls& k, UplSession&) { k.voltage = {UPL_RC_NO_DF_GSM}; }, UPL_RC_NO_DF_GSM,
         UPL_PRESENT_YES, 0},
        {"a 5 V card", [](Card&, Calls& k, UplSession&) { k.voltage = {UPL_RC_5V_CARD}; }, UPL_RC_5V_CARD,
         UPL_PRESENT_YES, 0},
        {"lost at the voltage", [](Card&, Calls& k, UplSession&) { k.voltage = {UPL_RC_DISCONNECTED}; },
         UPL_RC_DISCONNECTED, UPL_PRESENT_YES, 0},
        {"MF lost", df_fails(UPL_MF, {SIM_ANS_NO_CARD}),
         UPL_RC_DISCONNECTED, UPL_PRESENT_YES, 0},
        {"ICCID lost", read_fails(UPL_MF, UPL_EF_ICCID, SIM_ANS_NO_CARD),
         UPL_RC_DISCONNECTED, UPL_PRESENT_YES, 0},
        {"no ICCID", [](Card& c, Calls&, UplSession&) { c.efs.erase({UPL_MF, UPL_EF_ICCID}); },
         UPL_RC_VERIFY_REQUIRED, UPL_PRESENT_YES, 1},
        {"DF GSM refused", df_fails(UPL_DF_GSM, {SIM_ANS_ACCESS, SIM_ANS_ACCESS}),
         UPL_RC_REJECTED, UPL_PRESENT_YES, 0},
        {"DF GSM lost", df_fails(UPL_DF_GSM, {SIM_ANS_NO_CARD}),
         UPL_RC_DISCONNECTED, UPL_PRESENT_YES, 0},
        {"ECC lost", read_fails(UPL_DF_GSM, UPL_EF_ECC, SIM_ANS_NO_CARD),
         UPL_RC_DISCONNECTED, UPL_PRESENT_YES, 0},
        {"ECC unreadable", read_fails(UPL_DF_GSM, UPL_EF_ECC, SIM_ANS_ACCESS),
         UPL_RC_REJECTED, UPL_PRESENT_YES, 0},
        {"no ECC", [](Card& c, Calls&, UplSession&) { c.efs.erase({UPL_DF_GSM, UPL_EF_ECC}); },
         UPL_RC_VERIFY_REQUIRED, UPL_PRESENT_YES, 1},
        {"CHV1 permanently blocked", [](Card&, Calls& k, UplSession&) { k.chv1_after_status = UPL_CHV1_PERM_BLOCKED; },
         UPL_RC_PERM_BLOCKED, UPL_PRESENT_YES, 0},
        {"no CHV1", [](Card&, Calls& k, UplSession&) { k.chv1_after_status = UPL_CHV1_NO_CODE; }, UPL_RC_REJECTED,
         UPL_PRESENT_YES, 0},
        {"card rejected", [](Card&, Calls& k, UplSession&) { k.chv1_after_status = UPL_CHV1_REJECTED; },
         UPL_RC_REJECTED, UPL_PRESENT_YES, 0},
        {"card not answering", [](Card&, Calls& k, UplSession&) { k.chv1_after_status = UPL_CHV1_NO_ANSWER; },
         UPL_RC_REJECTED, UPL_PRESENT_YES, 1},
        {"language lost", read_fails(UPL_DF_GSM, UPL_EF_LP, SIM_ANS_NO_CARD),
         UPL_RC_DISCONNECTED, UPL_PRESENT_YES, 0},
        {"language unreadable", read_fails(UPL_DF_GSM, UPL_EF_LP, SIM_ANS_ACCESS),
         UPL_RC_REJECTED, UPL_PRESENT_YES, 0},
        {"proprietary DF lost", df_fails(UPL_DF_PROPRIETARY, {SIM_ANS_NO_CARD}),
         UPL_RC_DISCONNECTED, UPL_PRESENT_YES, 0},
        {"verification required", none, UPL_RC_VERIFY_REQUIRED, UPL_PRESENT_YES, 1},
        {"blocked", [](Card&, Calls& k, UplSession&) { k.chv1_after_status = UPL_CHV1_BLOCKED; }, UPL_RC_BLOCKED,
         UPL_PRESENT_YES, 1},
        {"CHV1 disabled", [](Card&, Calls& k, UplSession&) { k.chv1_after_status = UPL_CHV1_DISABLED; },
         UPL_RC_INIT_OK, UPL_PRESENT_YES, 1},
        {"CHV1 disabled, service data failing",
         [](Card&, Calls& k, UplSession&) {
             k.chv1_after_status = UPL_CHV1_DISABLED;
             // The service data read runs here because a disabled CHV1 leaves no code to wait for.
             // Its failure gives a rejection, yet the card counts as started.
             k.service_data = {0};
         },
         UPL_RC_REJECTED, UPL_PRESENT_YES, 1},
        {"verified", [](Card&, Calls& k, UplSession&) { k.chv1_after_status = UPL_CHV1_VERIFIED; }, UPL_RC_DONE,
         UPL_PRESENT_YES, 1},
        {"verified, restart, service data failing",
         [](Card&, Calls& k, UplSession& s) {
             k.chv1_after_status = UPL_CHV1_VERIFIED;
             k.service_data = {0};
             // With this flag set, the 0 queued for the service data turns the result of a
             // verified card into a rejection.
             s.startup_needed = 1;
         },
         UPL_RC_REJECTED, UPL_PRESENT_YES, 1},
        {"verified before the service data",
         [](Card&, Calls& k, UplSession& s) {
             k.chv1_after_status = UPL_CHV1_REQUIRED;
             // The code was verified before the service data were read, so the start-up finishes
             // that work although the status still says required.
             s.verified_pending = 1;
         },
         UPL_RC_DONE, UPL_PRESENT_YES, 1},
        {"verified before the service data, failing",
         [](Card&, Calls& k, UplSession& s) {
             s.verified_pending = 1;
             k.service_data = {0};
         },
         UPL_RC_REJECTED, UPL_PRESENT_YES, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh fixture. TearDown has to come first: SetUp saves the
        // character table in use, and without the restore it would save this object's own table as
        // the one to put back.
        TearDown();
        SetUp();
        c.setup(card, calls, upl_session());
        EXPECT_EQ(sim_card_start(), c.result);
        EXPECT_EQ(upl_session().card_present, c.present);
        EXPECT_EQ(upl_session().card_status == UPL_CARD_STARTED, c.started == 1);
        // The pending mark goes away only when the card counts as started, so a start-up that
        // ended early remains to be done.
        EXPECT_EQ(upl_session().startup_pending, c.started ? 0 : 1);
        // Says something for started cards alone, where the mark must be 0; in the other cases the
        // value is compared with itself.
        EXPECT_EQ(upl_session().verified_pending, c.started ? 0 : upl_session().verified_pending);
    }
}

TEST_F(UplStart, SessionResetAndWhatTheStartUpKeeps) {
    // Leaves traces of an earlier session in the fields up to the extension count, so the checks
    // after the start-up can show that each was reset.
    upl_session().init_level = 1;
    upl_session().card_files_read = 1;
    upl_session().verified_marker = UPL_VERIFIED_MARKER;
    upl_session().df_gsm = UPL_DF_GSM_ALT;
    upl_session().jobs = 0xFFFF;
    sim_flags.status_length = 0x16;
    upl_ext_setup(UPL_EXT1, 5);
    // A card that is not ready: the cache is cleared, CHV1 kept.
    sim_cache_fill(Items().bcch, Fill(16, 1).data(), 16, SIM_VA_BCCH, 0);
    upl_chv1_state_set(UPL_CHV1_VERIFIED);
    calls.chv1_after_status = UPL_CHV1_REQUIRED;
    card.log.clear();
    EXPECT_EQ(sim_card_start(), UPL_RC_VERIFY_REQUIRED);
    EXPECT_EQ(upl_session().init_level, 0);
    EXPECT_EQ(upl_session().card_files_read, 0);
    EXPECT_EQ(upl_session().verified_marker, 0u);
    EXPECT_EQ(upl_session().df_gsm, UPL_DF_GSM);
    EXPECT_EQ(upl_session().jobs, UPL_JOBS_AT_STARTUP);
    EXPECT_EQ(sim_flags.status_length, 0);
    EXPECT_EQ(upl_ext(UPL_EXT1)->count, 0);
    EXPECT_FALSE(Control().valid_a & SIM_VA_BCCH);
    EXPECT_EQ(upl_files_state()->proprietary_df, 1);
    EXPECT_EQ(Items().phase[3], 1);
    EXPECT_EQ(sim_cache_iccid_compare_get(), UPL_ICCID_SAME);
    EXPECT_EQ(sim_cache_ecc_find("112"), 1);
    // The commands in order: activation, MF, ICCID, DF GSM, ECC, language,
    // DF 0x7F40 and EF 0x6F98.
    std::vector<std::pair<char, std::uint16_t>> steps;
    // File information requests are left out, so the list does not depend on which files are read
    // by size. The faked voltage step sends nothing to the card, which is why DF GSM first appears
    // after the serial number.
    for (const Command& c : card.log)
        if (c.op != 'G') steps.emplace_back(c.op, c.op == 'R' ? c.ef : c.op == 'S' ? c.ef : 0);
    EXPECT_EQ(steps, (std::vector<std::pair<char, std::uint16_t>>{
                         {'A', 0}, {'S', UPL_MF}, {'S', UPL_EF_ICCID}, {'R', UPL_EF_ICCID}, {'S', UPL_DF_GSM},
                         {'S', UPL_EF_ECC}, {'R', UPL_EF_ECC}, {'S', UPL_EF_LP}, {'R', UPL_EF_LP},
                         {'S', UPL_DF_PROPRIETARY}, {'S', UPL_EF_6F98}}));

    // A ready card keeps its cache; a DF 0x7F40 without EF 0x6F98 is no
    // proprietary DF; an answer the activation left is taken as 2.
    sim_cache_fill(Items().bcch, Fill(16, 1).data(), 16, SIM_VA_BCCH, 0);
    upl_card_ready_set(true);
    card.efs.erase({UPL_DF_PROPRIETARY, UPL_EF_6F98});
    // Says that the card was activated already, so the start-up sends no activation of its own and
    // clears the flag after using it.
    upl_files_state()->activation_answered = 1;
    card.log.clear();
    upl_selection_reset();
    EXPECT_EQ(sim_card_start(), UPL_RC_VERIFY_REQUIRED);
    EXPECT_TRUE(Control().valid_a & SIM_VA_BCCH);
    EXPECT_EQ(upl_files_state()->proprietary_df, 0);
    EXPECT_EQ(Items().phase[3], 0);
    EXPECT_TRUE(card.Ops('A').empty());
    EXPECT_EQ(upl_files_state()->activation_answered, 0);
}

TEST_F(UplStart, VerifiedBeforeTheServiceDataAndTheEnableIndication) {
    CapturePosters();
    // The status still asks for the code, but the pending verification wins: the state ends as
    // verified and the waiting enable indication is posted once.
    calls.chv1_after_status = UPL_CHV1_REQUIRED;
    upl_session().verified_pending = 1;
    upl_session().enable_ind_pending = 1;
    upl_session().enable_to_verify = 1;
    EXPECT_EQ(sim_card_start(), UPL_RC_DONE);
    EXPECT_EQ(upl_chv1_state(), UPL_CHV1_VERIFIED);
    EXPECT_EQ(upl_session().verified_marker, UPL_VERIFIED_MARKER);
    EXPECT_TRUE(upl_card_ready());
    EXPECT_EQ(upl_session().enable_ind_pending, 0);
    EXPECT_EQ(upl_session().verified_pending, 0);
    EXPECT_EQ(upl_session().enable_to_verify, 0);
    // One run, not two: the pending verification and the normal end of the start-up must not both
    // read the service data.
    EXPECT_EQ(calls.service_data_runs, 1);
    EXPECT_EQ(Posted(), std::vector<std::uint32_t>{sim_event_trace_id(SIM_EV_PIN_ENABLE)});
    // CHV1 disabled stays disabled, without the marker.
    upl_card_ready_set(false);
    calls.chv1_after_status = UPL_CHV1_DISABLED;
    // Set again because the first start-up used the mark up.
    upl_session().verified_pending = 1;
    upl_selection_reset();
    EXPECT_EQ(sim_card_start(), UPL_RC_DONE);
    EXPECT_EQ(upl_chv1_state(), UPL_CHV1_DISABLED);
    // The marker stands for a code that was verified in this session. With CHV1 disabled no code
    // was presented, so it stays 0.
    EXPECT_EQ(upl_session().verified_marker, 0u);
    // Disabled without a pending verification: 600 with the indication armed.
    upl_card_ready_set(false);
    upl_selection_reset();
    EXPECT_EQ(sim_card_start(), UPL_RC_INIT_OK);
    EXPECT_EQ(upl_session().enable_ind_pending, 1);
    EXPECT_TRUE(upl_card_ready());
}

TEST_F(UplStart, TheStoredChv1IsPresentedAgainAfterARestartOfTheSameSession) {
    struct Case {
        const char* name;
        // Together with the active flag this decides whether the restart belongs to the same
        // session. Each row after the first changes one condition, to show that all of them are
        // needed.
        std::uint32_t marker;
        std::uint8_t was_active;
        const char* stored;
        bool sent;
        std::uint16_t result;
        std::size_t posted;
    };
    const Case cases[] = {
        {"re-verify marker, card active as before", UPL_REVERIFY_MARKER, 1, "1234", true, UPL_RC_DONE, 1},
        {"no marker", 0, 1, "1234", true, UPL_RC_VERIFY_REQUIRED, 0},
        {"another marker", UPL_VERIFIED_MARKER, 1, "1234", true, UPL_RC_VERIFY_REQUIRED, 0},
        {"the card's active flag changed", UPL_REVERIFY_MARKER, 0, "1234", true, UPL_RC_VERIFY_REQUIRED, 0},
        {"no code stored", UPL_REVERIFY_MARKER, 1, "", true, UPL_RC_VERIFY_REQUIRED, 0},
        {"the request not sent", UPL_REVERIFY_MARKER, 1, "1234", false, UPL_RC_VERIFY_REQUIRED, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Taken after SetUp, which has already put the session back to its initial values.
        UplSession& s = upl_session();
        s.reverify_marker = c.marker;
        // Compared with the active flag, which the fixture sets to 1; a 0 here means the flag has
        // changed since.
        s.was_active = c.was_active;
        // Copies at most one byte less than the field holds. The session was cleared before, so
        // the last byte stays 0 and the code is terminated.
        std::strncpy(s.chv1, c.stored, sizeof s.chv1 - 1);
        calls.verify_sent = c.sent;
        EXPECT_EQ(sim_card_start(), c.result);
        // The failed request counts as posted, since the fake records the code before it reports
        // that it was not sent.
        EXPECT_EQ(calls.verified.size(), c.posted);
        if (c.posted) EXPECT_EQ(calls.verified[0], c.stored);
        // The marker is cleared whatever the outcome. A stored code that turned out wrong would
        // otherwise be presented at every restart and use up the card's attempts.
        EXPECT_EQ(s.reverify_marker, 0u);
        EXPECT_EQ(s.auto_reverify, c.result == UPL_RC_DONE ? 1 : 0);
        // Presented once: a second start-up does not present it again.
        calls.verified.clear();
        upl_selection_reset();
        EXPECT_EQ(sim_card_start(), UPL_RC_VERIFY_REQUIRED);
        EXPECT_TRUE(calls.verified.empty());
    }
}

}  // namespace

}  // namespace upl_files_test
