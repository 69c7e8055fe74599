// The SMS test files in this process: the ASCII reader's fields, escapes and
// limits, the binary reader over SMS-DELIVERs built with libosmocore, cell
// broadcast pages made by libosmocore's gsm0341_build_msg, the search in
// the test-file folder, the files shipped in the run folder, and the ports'
// interrupt with a remote call that runs at once.
#include <gtest/gtest.h>

extern "C" {
#include <osmocom/core/talloc.h>
#include <osmocom/gsm/gsm0341.h>
}

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "SimOS.h"
#include "os_mem.h"
#include "simulation_ext_if.h"
#include "sms_sim.h"
#include "sms_sim_files.h"
#include "sms_test_support.h"

namespace sms_files_test {

namespace {

using sms_test::Bytes;

std::string g_folder;

std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = g_folder + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (!f) return path;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}
std::string Write(const std::string& name, const std::string& text) {
    return Write(name, Bytes(text.begin(), text.end()));
}

bool Parse(const std::string& text, SmsSimFileMessage* m) {
    std::FILE* f = std::fopen(Write("parse.txt", text).c_str(), "r");
    if (!f) return false;
    const bool ok = sms_sim_ascii_file_parse(f, m);
    std::fclose(f);
    return ok;
}

Bytes Tpdu(const SmsSimFileMessage& m) { return Bytes(m.tpdu, m.tpdu + m.length); }
Bytes CentreOf(const SmsSimFileMessage& m) { return Bytes(m.address, m.address + m.address[0] + 1); }
Bytes TestCentre() {
    std::uint8_t c[12];
    const std::uint8_t n = sms_sim_service_centre(c);
    return Bytes(c, c + n);
}

// A text file of the fields given, each after its label.
std::string File(const std::vector<std::string>& fields) {
    std::string s = "SMS test file\n";
    for (std::size_t i = 0; i < fields.size(); ++i) s += "Field " + std::to_string(i + 1) + ": " + fields[i] + "\n";
    return s;
}
const char kBits0[] = "0 0 0 0 0 0 0 0";
std::vector<std::string> TextFields(const std::string& text) {
    return {"1", "0", "+447700900123", "0", "0 0 1 0 0 0 0 0", "0", "+4915112345678", kBits0, kBits0, "0", text};
}

class SmsFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sms_test::AlphabetLoad();
        char path[] = "/tmp/sms_files_XXXXXX";
        ASSERT_NE(mkdtemp(path), nullptr);
        g_folder = path;
    }
    static void TearDownTestSuite() {
        gsm_alphabet_table_set(nullptr);
        ppm_unload_for_test();
        if (DIR* d = opendir(g_folder.c_str())) {
            while (dirent* e = readdir(d)) {
                if (e->d_name[0] != '.') std::remove((g_folder + "/" + e->d_name).c_str());
            }
            closedir(d);
        }
        rmdir(g_folder.c_str());
    }
};

// A text message: the number texts in their forms, the first octet from its
// bits, the time stamp now, the text in 7 bits with TP-UDL its length.
TEST_F(SmsFiles, TextMessageFields) {
    SmsSimFileMessage m;
    const std::time_t before = std::time(nullptr);
    ASSERT_TRUE(Parse(File(TextFields("Hello from the network")), &m));
    const std::time_t after = std::time(nullptr);
    EXPECT_EQ(CentreOf(m), TestCentre());
    Bytes expected = {0x04};
    const Bytes oa = sms_test::Address("+4915112345678");
    expected.insert(expected.end(), oa.begin(), oa.end());
    expected.push_back(0);
    expected.push_back(0);
    const Bytes t = Tpdu(m);
    ASSERT_GT(t.size(), expected.size() + 7);
    EXPECT_EQ(Bytes(t.begin(), t.begin() + static_cast<long>(expected.size())), expected);
    EXPECT_TRUE(sms_test::StampWithin(t.data() + expected.size(), before, after));
    const Bytes ud = sms_test::Packed("Hello from the network");
    EXPECT_EQ(Bytes(t.begin() + static_cast<long>(expected.size()) + 7, t.end()), ud);
    // "a\nb" as written in a file: three characters.
    ASSERT_TRUE(Parse(File(TextFields("a\\nb")), &m));
    const std::size_t udl_at = expected.size() + 7;
    ASSERT_EQ(m.length, udl_at + 1 + 3);
    EXPECT_EQ(m.tpdu[udl_at], 3);
    EXPECT_EQ(sms_test::Unpacked(m.tpdu + udl_at + 1, 3), "a\nb");
    // A national number, the blanks before it and a line end of \r\n.
    std::vector<std::string> f = TextFields("x");
    f[2] = "  0123456\r";
    f[6] = "\t07700900456";
    ASSERT_TRUE(Parse(File(f), &m));
    EXPECT_EQ(CentreOf(m), (Bytes{5, 0x81, 0x10, 0x32, 0x54, 0xF6}));
    const Bytes national = sms_test::Address("07700900456");
    EXPECT_EQ(Bytes(m.tpdu + 1, m.tpdu + 1 + national.size()), national);
}

TEST_F(SmsFiles, EscapesOfTheTextUserData) {
    const struct {
        const char* in;
        const char* out;
    } kCases[] = {
        {"a\\nb", "a\nb"},   {"\\\\", "\\"},   {"\\a\\b\\f\\r\\t\\v", "\a\b\f\r\t\v"},
        {"\\q", "\\q"},      {"x\\", "x\\"},   {"\\\\n", "\\n"},
        {"plain", "plain"},  {"", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.in);
        char out[SMS_SIM_TEXT_LINE_MAX];
        const std::size_t n = sms_sim_text_unescape(c.in, out);
        EXPECT_EQ(std::string(out, n), c.out);
    }
}

// The hex forms: the service centre as it stands, the originating address
// decoded and encoded again, the user data's octets as they stand; every
// bit of the first octet, TP-PID and TP-DCS.
TEST_F(SmsFiles, HexFieldsAndBits) {
    SmsSimFileMessage m;
    ASSERT_TRUE(Parse(File({"7", "1", "07 91 44 77 00 09 21 43 FF FF FF FF", "0", "1 0 0 0 0 0 0 1", "1",
                            "0D91945111325476F8FFFFFF", "0 1 0 0 0 0 1 0", "0 0 1 0 0 0 0 0", "1",
                            "4 DE AD be ef"}),
                      &m));
    EXPECT_EQ(CentreOf(m), (Bytes{7, 0x91, 0x44, 0x77, 0x00, 0x09, 0x21, 0x43}));
    const Bytes oa = sms_test::Address("+4915112345678");
    ASSERT_EQ(m.length, 1 + oa.size() + 2 + 7 + 5);
    EXPECT_EQ(m.tpdu[0], 0x81);
    EXPECT_EQ(Bytes(m.tpdu + 1, m.tpdu + 1 + oa.size()), oa);
    EXPECT_EQ(m.tpdu[1 + oa.size()], 0x42);
    EXPECT_EQ(m.tpdu[2 + oa.size()], 0x04);
    EXPECT_EQ(Bytes(m.tpdu + m.length - 5, m.tpdu + m.length), (Bytes{4, 0xDE, 0xAD, 0xBE, 0xEF}));
    // Values above 0 set a bit, 0 and below do not.
    ASSERT_TRUE(Parse(File({"0", "0", "+1", "0", "2 -1 7 0 0 0 0 100", "0", "+1", kBits0, kBits0, "1", "0"}), &m));
    EXPECT_EQ(m.tpdu[0], 0x85);
}

// Any other kind: the file ends after it, the TPDU is empty.
TEST_F(SmsFiles, AnotherKindHasAnEmptyTpdu) {
    SmsSimFileMessage m;
    ASSERT_TRUE(Parse(File({"3", "0", "+447700900123", "1"}), &m));
    EXPECT_EQ(m.length, 0);
    EXPECT_EQ(CentreOf(m), TestCentre());
    ASSERT_TRUE(Parse(File({"3", "0", "+447700900123", "-2", "garbage"}), &m));
    EXPECT_EQ(m.length, 0);
}

// The limits of the user data: 160 characters of text (also when made of
// 160 escapes) and 140 hex octets are taken, one more is refused.
TEST_F(SmsFiles, UserDataLimits) {
    SmsSimFileMessage m;
    const struct {
        std::string data;
        bool hex;
        bool ok;
        std::uint8_t udl;
    } kCases[] = {
        {std::string(160, 'x'), false, true, 160},
        {std::string(161, 'x'), false, false, 0},
        {[] {
             std::string s;
             for (int i = 0; i < 160; ++i) s += "\\n";
             return s;
         }(),
         false, true, 160},
        {[] {
             std::string s;
             for (int i = 0; i < 161; ++i) s += "\\n";
             return s;
         }(),
         false, false, 0},
        {std::string(159, 'x') + "\\q", false, false, 0},
        {"140" + [] {
             std::string s;
             for (int i = 0; i < 140; ++i) s += " 5A";
             return s;
         }(),
         true, true, 140},
        {"141" + [] {
             std::string s;
             for (int i = 0; i < 141; ++i) s += " 5A";
             return s;
         }(),
         true, false, 0},
        {"-1 5A", true, false, 0},
        {"0", true, true, 0},
        {"", false, true, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.data.substr(0, 12));
        std::vector<std::string> f = TextFields(c.data);
        f[9] = c.hex ? "1" : "0";
        ASSERT_EQ(Parse(File(f), &m), c.ok);
        if (!c.ok) continue;
        const Bytes oa = sms_test::Address("+4915112345678");
        const std::size_t udl_at = 1 + oa.size() + 2 + 7;
        EXPECT_EQ(m.tpdu[udl_at], c.udl);
        const std::size_t octets = c.hex ? c.udl : (c.udl * 7u + 7) / 8;
        EXPECT_EQ(m.length, udl_at + 1 + octets);
    }
}

// A field missing at the end (the file cut before any of its ':'), a value
// that is not a number, a hex octet that is not two hex digits, and a
// service centre whose count passes its 12 octets make the file invalid.
TEST_F(SmsFiles, InvalidFiles) {
    SmsSimFileMessage m;
    const std::string whole = File(TextFields("text"));
    ASSERT_TRUE(Parse(whole, &m));
    for (std::size_t at = whole.find(':'); at != std::string::npos; at = whole.find(':', at + 1)) {
        SCOPED_TRACE(at);
        EXPECT_FALSE(Parse(whole.substr(0, at), &m));
    }
    std::vector<std::vector<std::string>> bad;
    for (std::size_t field : {0u, 1u, 3u, 5u, 9u}) {
        std::vector<std::string> f = TextFields("text");
        f[field] = "x";
        bad.push_back(f);
    }
    for (std::size_t field : {4u, 7u, 8u}) {
        std::vector<std::string> f = TextFields("text");
        f[field] = "0 0 0 0 0 0 0";  // seven bits, then the next label
        bad.push_back(f);
    }
    auto hex = TextFields("text");
    hex[1] = "1";
    hex[2] = "07 91 44 77 00 09 21 4G FF FF FF FF";
    bad.push_back(hex);
    hex[2] = "0C 91 44 77 00 09 21 43 FF FF FF FF";
    bad.push_back(hex);
    hex[2] = "07 91 44";
    bad.push_back(hex);
    auto origin = TextFields("text");
    origin[5] = "1";
    origin[6] = "0D 91 94 51 11 32 54 76 F8 FF FF F";
    bad.push_back(origin);
    auto data = TextFields("2 41");
    data[9] = "1";
    bad.push_back(data);
    data[10] = "2 41 4";
    bad.push_back(data);
    for (std::size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(Parse(File(bad[i]), &m));
    }
    // The same with a valid centre count of 11.
    hex[2] = "0B 91 44 77 00 09 21 43 65 87 09 21";
    EXPECT_TRUE(Parse(File(hex), &m));
}

// A binary file is the TPDU (an SMS-DELIVER built with libosmocore), with
// the service-centre test number; 255 bytes are taken, 256 refused.
TEST_F(SmsFiles, BinaryFiles) {
    Bytes deliver = {0x04};
    const Bytes oa = sms_test::Address("+4915112345678");
    deliver.insert(deliver.end(), oa.begin(), oa.end());
    deliver.insert(deliver.end(), {0, 0});
    std::uint8_t scts[7];
    gsm340_gen_scts(scts, std::time(nullptr));
    deliver.insert(deliver.end(), scts, scts + 7);
    const Bytes ud = sms_test::Packed("from a binary file");
    deliver.insert(deliver.end(), ud.begin(), ud.end());
    const struct {
        Bytes bytes;
        bool ok;
    } kCases[] = {{deliver, true}, {Bytes(255, 0xA5), true}, {Bytes(256, 0xA5), false}, {Bytes{}, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.bytes.size());
        std::FILE* f = std::fopen(Write("message.raw", c.bytes).c_str(), "rb");
        ASSERT_NE(f, nullptr);
        SmsSimFileMessage m;
        EXPECT_EQ(sms_sim_binary_file_read(f, &m), c.ok);
        std::fclose(f);
        if (!c.ok) continue;
        EXPECT_EQ(Tpdu(m), c.bytes);
        EXPECT_EQ(CentreOf(m), TestCentre());
    }
}

// A page made by libosmocore: 88 octets of 0x0D under the file's octets;
// a longer file gives its first 88.
TEST_F(SmsFiles, CellBroadcastPages) {
    std::uint8_t text[34];
    for (std::size_t i = 0; i < sizeof text; ++i) text[i] = static_cast<std::uint8_t>(0x40 + i);
    gsm341_ms_message* msg = gsm0341_build_msg(nullptr, 0, 0x23, 1, 50, 0x0F, 1, 1, text, sizeof text);
    ASSERT_NE(msg, nullptr);
    const auto* raw = reinterpret_cast<const std::uint8_t*>(msg);
    const Bytes page40(raw, raw + sizeof *msg + sizeof text);
    talloc_free(msg);
    ASSERT_EQ(page40.size(), 40u);
    Bytes long_file(100);
    for (std::size_t i = 0; i < long_file.size(); ++i) long_file[i] = static_cast<std::uint8_t>(i);
    for (const Bytes& file : {page40, long_file, Bytes{}}) {
        SCOPED_TRACE(file.size());
        std::FILE* f = std::fopen(Write("page.cbs", file).c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::uint8_t page[SMS_SIM_CB_PAGE_SIZE];
        sms_sim_cb_file_read(f, page);
        std::fclose(f);
        Bytes expected(file.begin(), file.begin() + static_cast<long>(std::min<std::size_t>(file.size(), 88)));
        expected.resize(88, 0x0D);
        EXPECT_EQ(Bytes(page, page + 88), expected);
    }
}

// By the name as given, else in the test-file folder: SMS_TEST_FILES when
// set (with or without its closing '/'), else under the run folder.
TEST_F(SmsFiles, FilesAreFoundByNameOrInTheTestFolder) {
    Write("in_folder.txt", "x");
    const char* saved = std::getenv("SMS_TEST_FILES");
    const std::string keep = saved ? saved : "";
    unsetenv("SMS_TEST_FILES");
    SimConfigSetProperty("rundir", "/run/folder/");
    EXPECT_EQ(sms_sim_test_folder(), "/run/folder/ujx_ui/cs_simulation/gsm/sms.ujx3");
    SimConfigSetProperty("rundir", "/run/folder");
    EXPECT_EQ(sms_sim_test_folder(), "/run/folder/ujx_ui/cs_simulation/gsm/sms.ujx3");
    EXPECT_EQ(sms_sim_file_open("in_folder.txt", "r"), nullptr);
    for (const std::string& folder : {g_folder, g_folder + "/"}) {
        setenv("SMS_TEST_FILES", folder.c_str(), 1);
        EXPECT_EQ(sms_sim_test_folder(), folder);
        std::FILE* f = sms_sim_file_open("in_folder.txt", "r");
        EXPECT_NE(f, nullptr);
        if (f) std::fclose(f);
        EXPECT_EQ(sms_sim_file_open("not_there.txt", "r"), nullptr);
    }
    // The name as given comes first.
    std::FILE* f = sms_sim_file_open((g_folder + "/in_folder.txt").c_str(), "r");
    EXPECT_NE(f, nullptr);
    if (f) std::fclose(f);
    EXPECT_EQ(sms_sim_file_open("", "r"), nullptr);
    if (saved) {
        setenv("SMS_TEST_FILES", keep.c_str(), 1);
    } else {
        unsetenv("SMS_TEST_FILES");
    }
    sms_test::AlphabetLoad();
    for (const auto& [name, binary] : std::vector<std::pair<const char*, bool>>{
             {"a.raw", true}, {"raw", true}, {"xraw", true}, {"aw", false}, {"a.RAW", false}, {"rawx", false},
             {"", false}}) {
        EXPECT_EQ(sms_sim_file_is_binary(name), binary) << name;
    }
}

// Every file shipped in the run folder reads: the ASCII ones as messages,
// the "raw" one as a TPDU, the cell broadcast page as 88 octets.
TEST_F(SmsFiles, ShippedFilesRead) {
    const char* home = std::getenv("R740_HOME");
    const std::string folder = std::string(home ? home : R740_RUN_FOLDER) + "/" + SMS_SIM_TEST_FOLDER;
    DIR* d = opendir(folder.c_str());
    ASSERT_NE(d, nullptr) << folder;
    int seen = 0;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name[0] == '.') continue;
        SCOPED_TRACE(name);
        ++seen;
        const std::string path = folder + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        SmsSimFileMessage m;
        if (name.size() > 4 && name.substr(name.size() - 4) == ".cbs") {
            // A whole page.
            std::uint8_t file[SMS_SIM_CB_PAGE_SIZE + 1];
            EXPECT_EQ(std::fread(file, 1, sizeof file, f), SMS_SIM_CB_PAGE_SIZE);
            std::rewind(f);
            std::uint8_t page[SMS_SIM_CB_PAGE_SIZE];
            sms_sim_cb_file_read(f, page);
            EXPECT_EQ(Bytes(page, page + sizeof page), Bytes(file, file + sizeof page));
        } else if (sms_sim_file_is_binary(name.c_str())) {
            EXPECT_TRUE(sms_sim_binary_file_read(f, &m));
            EXPECT_EQ(m.tpdu[0] & 3, 0);  // an SMS-DELIVER
        } else {
            EXPECT_TRUE(sms_sim_ascii_file_parse(f, &m));
        }
        std::fclose(f);
    }
    closedir(d);
    EXPECT_GE(seen, 5);
}

// ---- The ports in this process ----

std::vector<std::pair<std::uint16_t, Bytes>> g_sent;
void Keep(void* block) {
    auto* head = static_cast<SmsLlHeader*>(block);
    Bytes b;
    if (head->id == SMS_LL_TPDU_IND) {
        auto* m = static_cast<SmsLlTpduInd*>(block);
        b.assign(m->address, m->address + m->address[0] + 1);
        if (m->length) b.insert(b.end(), m->tpdu, m->tpdu + m->length);
        EXPECT_EQ(m->tpdu == nullptr, m->length == 0);
        os_block_dealloc(m->address);
        os_block_dealloc(m->tpdu);
    } else if (head->id == SMS_LL_CB_PAGE_1 || head->id == SMS_LL_CB_PAGE_2) {
        auto* m = static_cast<SmsLlCbPage*>(block);
        b.assign(m->page, m->page + SMS_SIM_CB_PAGE_SIZE);
        os_block_dealloc(m->page);
    }
    g_sent.emplace_back(head->id, b);
    os_block_dealloc(block);
}
void NoTimer(std::uint16_t) { ADD_FAILURE() << "a test file started the timer"; }
const SmsSimSends kSends = {Keep, NoTimer};

// The remote call run at once, on the writer's thread.
void RunNow(KavoNOS_RPCFunction function, SimWord a1, SimWord a2, SimWord a3) {
    KavoNOS_RPCMsg m{KAVO_RPC_KIND_CALL, function, a1, a2, a3, 0};
    function(&m);
}

std::uint32_t LiveBlocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

void Name(SimHandle port, const std::string& name) {
    ASSERT_EQ(HWOutput(port, static_cast<std::uint32_t>(name.size()), name.data()), SIM_OK);
}

// A name on the short-message port: the file read (binary for "raw") and
// sent as 0xC80; a missing file, or none, sends nothing. A name on the cell
// broadcast port: 0xC83 and 0xC84 with the page. Without the remote call
// nothing is sent and nothing kept.
TEST_F(SmsFiles, PortsReadTheNamedFiles) {
    simulation_ext_if_init();
    kavo_sms_simulation_init();
    sms_sim_sends_set(&kSends);
    sms_sim_rpc_post_set(RunNow);
    const std::uint32_t blocks = LiveBlocks();
    g_sent.clear();
    const std::string text = Write("text.txt", File(TextFields("a\\nb")));
    const Bytes tpdu = {0x04, 2, 0x81, 0x21, 0, 0, 1, 2, 3, 4, 5, 6, 7, 0};
    const std::string raw = Write("message.raw", tpdu);
    const std::string page = Write("page.cbs", Bytes(40, 0x31));
    Name(sms_sim_pp_port, g_folder + "/missing.txt");
    Name(sms_sim_pp_port, "");
    EXPECT_TRUE(g_sent.empty());
    Name(sms_sim_pp_port, text);
    Name(sms_sim_pp_port, raw);
    Name(sms_sim_cb_port, page);
    Name(sms_sim_cb_port, g_folder + "/missing.cbs");
    // A name past 100 characters is cut there and not found.
    Name(sms_sim_pp_port, raw + std::string(100, '/'));
    ASSERT_EQ(g_sent.size(), 4u);
    EXPECT_EQ(g_sent[0].first, SMS_LL_TPDU_IND);
    const Bytes centre = TestCentre();
    EXPECT_EQ(Bytes(g_sent[0].second.begin(), g_sent[0].second.begin() + static_cast<long>(centre.size())), centre);
    Bytes expected = centre;
    expected.insert(expected.end(), tpdu.begin(), tpdu.end());
    EXPECT_EQ(g_sent[1], std::make_pair(SMS_LL_TPDU_IND, expected));
    Bytes p(40, 0x31);
    p.resize(88, 0x0D);
    EXPECT_EQ(g_sent[2], std::make_pair(SMS_LL_CB_PAGE_1, p));
    EXPECT_EQ(g_sent[3], std::make_pair(SMS_LL_CB_PAGE_2, p));
    sms_sim_rpc_post_set(nullptr);
    Name(sms_sim_pp_port, raw);
    Name(sms_sim_cb_port, page);
    EXPECT_EQ(g_sent.size(), 4u);
    EXPECT_EQ(LiveBlocks(), blocks);
    sms_sim_sends_set(nullptr);
}

}  // namespace

}  // namespace sms_files_test
