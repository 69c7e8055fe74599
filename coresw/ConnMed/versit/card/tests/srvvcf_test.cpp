// The vCard store over the real versit server's router, in the started
// phone OS of the versit harness: a peer's IrMC requests arrive from the
// OBEX test object, the store's phonebook requests are answered with
// replies built by the phonebook's message parameter library, and what the
// store sends to the OBEX and WDP servers and to the applications is read
// back.
//
// Covered: the name rules, kinds, memories and lists; the request start
// (no Name, unusable names, a PUT of the information log left unanswered,
// the listing's names); GET of one entry (location 0, a read, 301, a
// failed read, the SIM memory); the information log; the whole phonebook
// and its folder listing (a nameless entry skipped); PUT of one entry
// (writing, erasing an entry without name and number, erasing without
// Body, out of range); PUT of a new entry handed to the applications; PUT
// of the whole phonebook (the old entries erased first); the session's end
// in every operation; malformed replies and messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "os_mem.h"
#include "pb_entry_data.h"
#include "srvvcf.h"
#include "srvvxx.h"
#include "srvvxx_help.h"
#include "vcard_pb.h"
#include "vcard_pb_fields.h"
#include "versit_harness.h"
#include "versit_store_test_support.h"

namespace srvvcf_test {

namespace {

using vsh::Bytes;
using vsh::Who;

// Every request these tests send carries this id. It has to differ from 0, because the tests read
// a session of 0 in the store's state as "no session open".
constexpr std::uint8_t kSession = 4;
// Needed for the one put data packet that Malformed builds by hand in order to cut it; the other
// put packets pass a bool to the shared helpers instead.
constexpr std::uint8_t kFinal = 1;

// Message ids of resource 0x36.
constexpr std::uint8_t kDisconnectInd = 0x0A;
constexpr std::uint8_t kDiscIndResp = 0x0B;
constexpr std::uint8_t kDisconnectAccepted = 0x0C;
// The ids whose names end in Resp are looked for among the messages the store sends; the others
// are sent here in the peer's part.
constexpr std::uint8_t kPutInd = 0x11;
constexpr std::uint8_t kPutIndResp = 0x12;
constexpr std::uint8_t kPutData = 0x13;
// Used to prove that an answer is being held back: while the store waits for the phonebook or an
// application, no message with this id may have gone out.
constexpr std::uint8_t kPutDataResp = 0x14;
constexpr std::uint8_t kPutDone = 0x15;
constexpr std::uint8_t kGetInd = 0x1B;
constexpr std::uint8_t kGetIndResp = 0x1C;
constexpr std::uint8_t kGetData = 0x1D;
constexpr std::uint8_t kGetDataResp = 0x1E;
constexpr std::uint8_t kGetDone = 0x1F;
// Unlike kClosed, this ends the operation without the ports being released; the end of
// ClosedEverywhere checks that difference.
constexpr std::uint8_t kAborted = 0x23;
constexpr std::uint8_t kClosed = 0x27;

// Phonebook request keys.
constexpr std::uint16_t kPbMemStatusReq = 0x0303;
// The replies built below use the low byte of the request key plus one as their id: a read 0x0307
// is answered with 0x08, a write 0x030B with 0x0C, an erase 0x030F with 0x10 and the memory status
// 0x0303 with 0x04.
constexpr std::uint16_t kPbReadReq = 0x0307;
constexpr std::uint16_t kPbWriteReq = 0x030B;
constexpr std::uint16_t kPbEraseReq = 0x030F;

// The vCard store's ports' handles (table indices 0, 2, 3 and 4).
const std::set<std::uint8_t> kCardHandles = {vsh::handle_of(0), vsh::handle_of(2), vsh::handle_of(3),
                                             vsh::handle_of(4)};

bool Has(const std::string& text, const std::string& part) { return vst::has(text, part); }
std::size_t Count(const std::string& text, const std::string& part) { return vst::count(text, part); }
// Low byte first, without a bounds check, so callers test the payload size beforehand. Bytes 2C 01
// give 0x012C, which is 300.
std::uint16_t Le16At(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// ---- Phonebook replies ----

Bytes Built(std::uint8_t id, kmf_msg_node* node) {
    // Stays null when the build fails; the early return then hands back an empty reply and the
    // failed expectation reports the id.
    std::uint8_t* payload = nullptr;
    EXPECT_EQ(kmf_msg_build(node, &payload), 1) << "reply " << int(id);
    // Takes over the node from the caller and frees it before the result is looked at, so that it
    // is released on the failure path as well.
    kmf_msg_node_free(node);
    if (!payload) return {};
    // The length is read from the built message itself. The bytes are copied because the payload
    // is freed right after, and the tests want a value they can shorten or store in a table.
    Bytes out(payload, payload + CM_KMFMes_GetLength(payload));
    CM_KMFMes_Free(payload);
    return out;
}
// The caller adds its sub-blocks and then passes the node to Built, which frees it; a node that is
// not passed on would stay allocated.
kmf_msg_node* ReplyNode(std::uint8_t id) {
    kmf_msg_node* node = kmf_msg_node_new(id);
    node->header[0] = 6;
    return node;
}
using vcard_test::AddError;
using vcard_test::NumberField;
using vcard_test::TextField;

// An empty string leaves the field out of the reply altogether, which is how the nameless entries
// of the listing are made.
struct Contact {
    std::u16string name;
    std::u16string number;
};
// Read reply 0x08: the entry at `location` in a sequence container.
Bytes ReadReply(std::uint16_t location, const Contact& c) {
    kmf_msg_node* n = ReplyNode(0x08);
    kmf_sb_node* seq = kmf_sb_seq_new();
    // The fixed bytes are filled in before any field is appended; the pointer is not used again
    // once the container grows.
    std::uint8_t* b = kmf_sb_bytes(seq);
    // Fixed to the phone memory, even in the reply for the sim1 case of GetOne, where the store is
    // still expected to take the entry.
    b[4] = SRVVCF_MEM_PHONE;
    b[5] = SRVVCF_LIST_ENTRIES;
    std::memcpy(b + 6, &location, 2);
    // Positions count the fields actually present: with a name and a number they are 1 and 2,
    // while a contact without a name has its number at position 1.
    std::uint8_t position = 1;
    if (!c.name.empty()) kmf_sb_seq_append(seq, TextField(VCARD_PB_SB_NAME, c.name, position++));
    if (!c.number.empty()) kmf_sb_seq_append(seq, NumberField(c.number, PB_NUM_CELL, position++));
    kmf_sb_append(n, seq);
    return Built(0x08, n);
}
// What a cause means depends on the reply it comes in. Cause 52 in a read reply stands for an
// empty location and still yields a vCard, but in an erase reply it is a failure; there cause 48
// is the one that counts as success.
Bytes ErrorReply(std::uint8_t id, std::uint8_t cause) {
    kmf_msg_node* n = ReplyNode(id);
    AddError(n, cause);
    return Built(id, n);
}
// A reply without any sub-block. For a write (0x0C) and an erase (0x10) this is the success
// answer, since a failure is told by an added error sub-block.
Bytes EmptyReply(std::uint8_t id) { return Built(id, ReplyNode(id)); }
Bytes MemStatusReply(std::uint16_t capacity, std::uint16_t used) {
    kmf_msg_node* n = ReplyNode(0x04);
    kmf_sb_node* s = kmf_sb_new(VCARD_PB_SB_MEM_STATUS);
    // Capacity goes to bytes 4 and 5 and the used count to bytes 6 and 7. GetInfo sends 300 and 17
    // and expects the 17 as Total-Records, so swapping the two would show there.
    std::memcpy(kmf_sb_bytes(s) + 4, &capacity, 2);
    std::memcpy(kmf_sb_bytes(s) + 6, &used, 2);
    kmf_sb_append(n, s);
    return Built(0x04, n);
}

// Only sends. A test has to take the store's next message or settle before it looks at the store's
// state.
void Phonebook(const Bytes& reply) { vsh::send(VCARD_PB_RESOURCE, reply); }

// The next phonebook request of this key, taken.
vsh::Received PbRequest(std::uint16_t key) {
    // Taking removes the request from what was received, so a later check that nothing is left for
    // the phonebook sees just the requests nobody expected.
    auto r = vsh::take_key(Who::Phonebook, key);
    EXPECT_TRUE(r.has_value()) << "no phonebook request " << std::hex << key;
    // When nothing came, an empty message is returned instead of stopping; the size checks of the
    // callers then keep them from reading past its end.
    return r.value_or(vsh::Received{});
}
// A read request: {tid, 7, mode, b, 0, 1, memory, list, value(4), location(2)}.
struct ReadAsked {
    std::uint8_t mode = 0, memory = 0, list = 0;
    std::uint16_t location = 0;
};
// Two forms occur in these tests: mode 3 with location 0xFFFF asks for the last used entry and
// opens a walk over the phonebook, and mode 1 reads the entry at the given location.
ReadAsked NextRead() {
    const vsh::Received r = PbRequest(kPbReadReq);
    ReadAsked a;
    // An EXPECT does not leave the function, so the separate return is what prevents the
    // out-of-range access. The location takes up bytes 12 and 13, hence 14 bytes.
    EXPECT_GE(r.payload.size(), 14u);
    if (r.payload.size() < 14) return a;
    a.mode = r.payload[2];
    a.memory = r.payload[6];
    a.list = r.payload[7];
    a.location = Le16At(r.payload, 12);
    return a;
}
// An erase request: the location sub-block from byte 4: {4, 0, len(2), 1, s, location(2), ...}.
std::uint16_t NextEraseLocation(std::uint8_t* memory = nullptr) {
    const vsh::Received r = PbRequest(kPbEraseReq);
    EXPECT_GE(r.payload.size(), 12u);
    // A short request gives 0, a location no caller expects, so the comparison in the test fails
    // too. An erase of the whole memory gives 0xFFFF.
    if (r.payload.size() < 12) return 0;
    if (memory) *memory = r.payload[9];
    return Le16At(r.payload, 10);
}
// A write request: its container from byte 4: {1, 0, len(2), s1, s2, location(2), ...}.
struct WriteAsked {
    std::uint16_t location = 0;
    std::uint8_t memory = 0, list = 0;
    // The whole request is kept so that a test can search it for the name and number without
    // taking the container apart.
    Bytes payload;
};
WriteAsked NextWrite() {
    const vsh::Received r = PbRequest(kPbWriteReq);
    WriteAsked w;
    EXPECT_GE(r.payload.size(), 12u);
    if (r.payload.size() < 12) return w;
    w.memory = r.payload[8];
    w.list = r.payload[9];
    w.location = Le16At(r.payload, 10);
    w.payload = r.payload;
    return w;
}
// Whether a UCS-2 text (host order) occurs in the bytes.
bool HasUcs2(const Bytes& b, const std::u16string& text) {
    // The text is compared as raw bytes, two per character and without a terminator. A match shows
    // that the text is somewhere in the message, not which field holds it, and an empty text would
    // match any message that has bytes.
    Bytes needle(2 * text.size());
    std::memcpy(needle.data(), text.data(), needle.size());
    return std::search(b.begin(), b.end(), needle.begin(), needle.end()) != b.end();
}

// ---- The peer ----

void Get(const std::string& name, bool listing = false) {
    std::vector<vsh::Item> items = vsh::name_items(name);
    // This item is what makes the request a listing: "/telecom/pb" has no vCard extension and is
    // accepted because the type comes along with the name.
    if (listing) items.push_back(vsh::type_item("x-obex/folder-listing"));
    vsh::obex(vsh::obex_std(kGetInd, kSession, items));
}
// Opens the operation and sends no content; the body follows in separate packets through PutData
// or PutNoBody.
void Put(const std::string& name) { vsh::obex(vsh::obex_std(kPutInd, kSession, vsh::name_items(name))); }
void PutData(const std::string& body, bool final_packet) { vst::put_data(kSession, body, final_packet); }
// A put packet without a Body item. For a single entry this asks for an erase, for the whole
// phonebook it changes nothing.
void PutNoBody(bool final_packet) { vst::put_no_body(kSession, final_packet); }
// Sends any message that consists of an id and the session: the end of a put or get, a close or an
// abort, and also the two disconnect messages.
void End(std::uint8_t id) { vsh::obex(vsh::obex_short(id, kSession)); }

using vst::GetAnswer;
GetAnswer NextGetData() { return vst::next_get_data(kSession); }
// One data request earns one answer. In a walk over several entries the next location is read only
// after the peer has asked again, so the loops call this once per answer.
void AskData() { vsh::obex(vsh::obex_std(kGetData, kSession)); }

// Takes the store's next put answer. The codes are those of the SRVVXX_PUT constants, which the
// comments below give as 115 for success and 116 to 118 for the refusals.
std::uint8_t NextPutStatus() { return vst::next_put_status(kSession); }

std::set<std::uint8_t> Handles(std::uint16_t key) { return vst::handles_seen(key, kCardHandles); }
// True only when all four handles were seen. Its negation therefore means "not all released"; a
// test that needs "none released" looks at Handles directly, as ClosedEverywhere does after the
// abort.
bool PortsReleased() { return Handles(0x2611) == kCardHandles; }
bool PortsHeld() { return Handles(0x260F) == kCardHandles; }

// Looks through the messages that have arrived and were not taken yet, without waiting. A test
// that expects silence must settle first, or it would look before the store has acted.
bool NothingSent(std::uint8_t obex_id) {
    for (const vsh::Received& r : vsh::received(Who::Obex))
        if (r.payload.size() > 1 && r.payload[1] == obex_id) return false;
    return true;
}

void Begin() { vst::begin(); }

// The session closed: the store idle and its ports released.
void ExpectClosedIdle() {
    // Closing is accepted from any state a test has reached, so this doubles as the clean-up
    // between cases; without it the next request would meet an open session.
    End(kClosed);
    // The state is read straight from the store's own variable, so the store must have handled the
    // message before the checks.
    vsh::settle();
    EXPECT_EQ(srvvcf_state.state, SRVVCF_IDLE);
    EXPECT_EQ(srvvcf_state.session, 0);
    EXPECT_TRUE(PortsReleased());
}

// What python3-vobject reads from the text: per card "N=<family>|TEL=<first
// number>" on a line, or "ERROR".
std::string Vobject(const std::string& text) {
    // The text goes through a parser that shares no code with the store, so a mistake made alike
    // in the store's writer and reader would still show. The array has to be writable because
    // mkstemp replaces the Xs in place.
    char path[] = "/tmp/srvvcf_test_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return "ERROR";
    // From here the stream owns the descriptor, and fclose closes both. Binary mode keeps the CR
    // LF line ends as the store wrote them.
    FILE* f = fdopen(fd, "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    // The printed name is the given and the family name joined by a space, with blank parts left
    // out. Error output is merged in, so a Python traceback ends up in the test's failure text.
    const std::string cmd = std::string(R740_DEBIAN_PYTHON) +
                            " -c \"import sys,vobject\n"
                            "for c in vobject.readComponents(open(sys.argv[1]).read()):\n"
                            "  n=' '.join(x for x in (c.n.value.given,c.n.value.family) if x) if hasattr(c,'n') else ''\n"
                            "  t=c.tel.value if hasattr(c,'tel') else ''\n"
                            "  print('N=%s|TEL=%s' % (n,t))\" " +
                            path + " 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, p)) out += line;
        // A failing script marks the output but keeps it: no expected text begins with ERROR, so
        // the comparison fails and shows the reason.
        if (pclose(p) != 0) out = "ERROR " + out;
    }
    std::remove(path);
    return out;
}

// The tests cut this card at fixed byte counts. The first two lines take 26 bytes with their line
// ends, so 20 bytes end right after "VERSION", 30 after "N:Lo" and 40 after "N:Lovelace;Ada".
const std::string kAda = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lovelace;Ada\r\nTEL;CELL:555123\r\nEND:VCARD\r\n";
const std::string kBob = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Byron;Bob\r\nTEL;HOME:777\r\nEND:VCARD\r\n";
// A valid card with neither name nor number. Sent to one location it erases the entry there;
// within the whole phonebook it uses up a position without a write.
const std::string kNobody = "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE:nothing\r\nEND:VCARD\r\n";

// ---- Creation ----

// The store is created idle with its template, asks the phonebook's field
// information for memory 5, and takes the answer without leaving idle.
void Creation() {
    // Starts the system and the stores with the two harness calls instead of Begin, and takes the
    // request made at creation before anything is cleared.
    vsh::start();
    vsh::start_stores();
    const vsh::Received r = PbRequest(0x0325);
    ASSERT_GE(r.payload.size(), 3u);
    EXPECT_EQ(r.payload[2], 5);
    EXPECT_EQ(srvvcf_state.state, SRVVCF_IDLE);
    EXPECT_GT(srvvcf_state.slot, 0);
    EXPECT_EQ(srvvxx_trans_vcard, 0);
    // Settling before clearing makes sure that everything caused by the creation is gone, so the
    // checks in the loop see just the effect of the two answers.
    vsh::settle();
    vsh::clear_all();
    // A good answer and an error must look the same from outside: still idle, and nothing sent to
    // either server.
    for (const Bytes& answer : {EmptyReply(0x26), ErrorReply(0x26, 0x26)}) {
        Phonebook(answer);
        vsh::settle();
        EXPECT_EQ(srvvcf_state.state, SRVVCF_IDLE);
        EXPECT_TRUE(vsh::received(Who::Obex).empty());
        EXPECT_TRUE(vsh::received(Who::Wdp).empty());
    }
}
// The scenarios are void functions because ASSERT macros can only be used in those: a failed
// ASSERT returns from the scenario early, and run's result is compared with 0 here.
TEST(SrvvcfCreate, IdleWithTemplateAfterAskingTheFields) { EXPECT_EQ(vsh::run(Creation), 0); }

// ---- Name rules ----

TEST(SrvvcfNames, AcceptableNames) {
    struct Case {
        const char* name;
        bool acceptable;
    };
    // Both slashes count alike, and so does the case of the extension. The extension needs at
    // least one character before it, and the information log is recognised by its full path, not
    // by its bare file name.
    const Case cases[] = {
        {"/telecom/pb/info.log", true}, {"/telecom\\pb\\info.log", true}, {"/telecom/pb.vcf", true},
        {"a.vcf", true},                {"a.VCF", true},                  {".vcf", false},
        {"/telecom/pb/7.vcs", false},   {"/telecom/pb/info.logx", false}, {"/telecom/pb/7.vcf.", false},
        {"", false},                    {"info.log", false},
    };
    for (const Case& c : cases) EXPECT_EQ(srvvcf_name_acceptable(c.name), c.acceptable) << c.name;
    EXPECT_FALSE(srvvcf_name_acceptable(nullptr));
}

// Each name of a GET, by what the store makes of it: its kind, memory,
// list and location, and whether it was accepted (answered at once) or
// refused (the ports released at once) or kept unanswered.
void NameKinds() {
    Begin();
    // Unanswered lies between the other two: the session is open and the ports stay held, but the
    // peer gets no reply until the session ends.
    enum Outcome { Refused, Unanswered, Accepted };
    struct Case {
        const char* name;
        Outcome outcome;
        std::uint8_t state;
        std::uint32_t kind;
        std::uint8_t memory;
        std::uint8_t list;
        std::uint16_t location;
    };
    // In the expected values, kind 0 is the information log, 2 the whole phonebook, 3 an entry
    // with a number and 1 any other .vcf name. A "sim1/" prefix in either case gives memory 1,
    // otherwise it is 254. Location 301 is accepted at this stage; the range is checked when the
    // data is asked for.
    const Case cases[] = {
        {"/telecom/pb/info.log", Accepted, SRVVCF_GET_INFO, 0, 254, 5, 0},
        {"/telecom\\pb\\info.log", Accepted, SRVVCF_GET_INFO, 0, 254, 5, 0},
        {"/telecom/pb.vcf", Accepted, SRVVCF_GET_ALL, 2, 254, 5, 0},
        {"/telecom\\pb.vcf", Accepted, SRVVCF_GET_ALL, 2, 254, 5, 0},
        {"sim1//telecom/pb.vcf", Accepted, SRVVCF_GET_ALL, 2, 1, 5, 0},
        {"/telecom/pb/7.vcf", Accepted, SRVVCF_GET_ONE, 3, 254, 5, 7},
        {"/telecom\\pb\\12.vcf", Accepted, SRVVCF_GET_ONE, 3, 254, 5, 12},
        {"SIM1//telecom/pb/3.vcf", Accepted, SRVVCF_GET_ONE, 3, 1, 5, 3},
        {"/telecom/pb/301.vcf", Accepted, SRVVCF_GET_ONE, 3, 254, 5, 301},
        // The call lists have no location: no object of the store.
        {"/telecom/pb/ich.vcf", Unanswered, SRVVCF_START, 1, 254, 5, 0},
        {"/telecom/pb/och.vcf", Unanswered, SRVVCF_START, 1, 254, 5, 0},
        {"/telecom/pb/mch.vcf", Unanswered, SRVVCF_START, 1, 254, 5, 0},
        {"Velto.vcf", Unanswered, SRVVCF_START, 1, 254, 5, 0},
        {"/telecom/pb/", Refused, SRVVCF_IDLE, 0, 0, 0, 0},
        {"/telecom/pb/7.vcs", Refused, SRVVCF_IDLE, 0, 0, 0, 0},
        {".vcf", Refused, SRVVCF_IDLE, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared by hand so that values left by the case before cannot pass for the result of
        // this name; several cases expect the same kind, memory and list.
        srvvcf_state.kind = 0;
        srvvcf_state.memory = 0;
        srvvcf_state.list = 0;
        srvvcf_state.location = 0;
        Get(c.name);
        vsh::settle();
        EXPECT_EQ(srvvcf_state.state, c.state);
        // Holds for refused names too: the ports are taken when the request arrives, before the
        // name is judged, and a refusal gives them back.
        EXPECT_TRUE(PortsHeld());
        EXPECT_EQ(NothingSent(kGetIndResp), c.outcome != Accepted);
        if (c.outcome == Refused) {
            EXPECT_TRUE(PortsReleased());
            EXPECT_EQ(srvvcf_state.session, 0);
        } else {
            // Has to be checked before the session is closed below, since the close releases the
            // ports.
            EXPECT_FALSE(PortsReleased());
            EXPECT_EQ(srvvcf_state.session, kSession);
            EXPECT_EQ(srvvcf_state.kind, c.kind);
            EXPECT_EQ(srvvcf_state.memory, c.memory);
            EXPECT_EQ(srvvcf_state.list, c.list);
            EXPECT_EQ(srvvcf_state.location, c.location);
            ExpectClosedIdle();
        }
        vsh::clear_all();
    }
}
TEST(SrvvcfNames, KindsOfGetNames) { EXPECT_EQ(vsh::run(NameKinds), 0); }

// The call-list values apply to the whole-store and entry kinds only; the
// read of the whole phonebook asks the memory and list the name gave.
void CallListOfWholeStore() {
    // Runs a PUT to the phone memory first and then a GET with the SIM prefix, so a memory kept
    // from the earlier session would show in the read request.
    Begin();
    Put("/telecom/pb.vcf");
    vsh::settle();
    EXPECT_EQ(srvvcf_state.state, SRVVCF_PUT_ALL);
    EXPECT_EQ(srvvcf_state.list, SRVVCF_LIST_ENTRIES);
    vsh::obex_next(kPutIndResp);
    ExpectClosedIdle();
    vsh::clear_all();
    Get("sim1//telecom/pb.vcf");
    vsh::obex_next(kGetIndResp);
    AskData();
    const ReadAsked r = NextRead();
    // The first read of a walk carries no real location: 0xFFFF goes with mode 3, which asks for
    // the last entry in use.
    EXPECT_EQ(r.mode, 3);
    EXPECT_EQ(r.memory, SRVVCF_MEM_SIM);
    EXPECT_EQ(r.list, SRVVCF_LIST_ENTRIES);
    EXPECT_EQ(r.location, 0xFFFF);
    ExpectClosedIdle();
}
TEST(SrvvcfNames, SimPrefixSelectsTheSimMemory) { EXPECT_EQ(vsh::run(CallListOfWholeStore), 0); }

// ---- Request start ----

void StartRefusals() {
    Begin();
    struct Case {
        const char* what;
        std::uint8_t id;
        std::vector<vsh::Item> items;
        // Tells the two kinds of silence apart. When true the store is back to idle with its ports
        // released; when false it stays in the started session and has to be closed before the
        // next case.
        bool released;
    };
    // The third item list matters as much as the name: "/telecom/cal" comes with a proper listing
    // type and is still refused, because the store lists just its own folder.
    const Case cases[] = {
        {"PUT without Name", kPutInd, {}, true},
        {"GET without Name", kGetInd, {vsh::type_item("text/x-vcard")}, true},
        {"PUT of an unusable name", kPutInd, vsh::name_items("/telecom/pb/1.txt"), true},
        {"GET of a listing outside the phonebook", kGetInd,
         {vsh::name_item("/telecom/cal"), vsh::type_item("x-obex/folder-listing")}, true},
        {"PUT of the information log", kPutInd, vsh::name_items("/telecom/pb/info.log"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vsh::obex(vsh::obex_std(c.id, kSession, c.items));
        vsh::settle();
        EXPECT_TRUE(NothingSent(kPutIndResp));
        EXPECT_TRUE(NothingSent(kGetIndResp));
        EXPECT_EQ(PortsReleased(), c.released);
        EXPECT_EQ(srvvcf_state.state, c.released ? SRVVCF_IDLE : SRVVCF_START);
        if (!c.released) {
            // Unanswered until the session ends.
            ExpectClosedIdle();
        }
        vsh::clear_all();
    }
    // A listing of the phonebook is accepted for memory 254, list 5.
    Get("/telecom/pb", true);
    vsh::ObexSent accepted = vsh::obex_next(kGetIndResp);
    EXPECT_EQ(accepted.head[2], kSession);
    // The listing shares the state of the whole-phonebook GET and its walk over the entries; the
    // folder_listing flag alone selects what is written for each.
    EXPECT_EQ(srvvcf_state.state, SRVVCF_GET_ALL);
    EXPECT_EQ(srvvcf_state.folder_listing, 1);
    EXPECT_EQ(srvvcf_state.memory, SRVVCF_MEM_PHONE);
    ExpectClosedIdle();
    vsh::clear_all();

    // A disconnect indication: answered, then the acceptance ends it.
    Put("/telecom/pb/info.log");
    vsh::settle();
    // The end takes two steps. The store answers the indication and stays in the disconnecting
    // state, and it goes idle and releases the ports only on the acceptance.
    End(kDisconnectInd);
    vsh::obex_next(kDiscIndResp);
    vsh::settle();
    EXPECT_EQ(srvvcf_state.state, SRVVCF_DISCONNECTING);
    End(kDisconnectAccepted);
    vsh::settle();
    EXPECT_EQ(srvvcf_state.state, SRVVCF_IDLE);
    EXPECT_TRUE(PortsReleased());
    vsh::clear_all();

    // A send request during a session is refused as busy.
    Put("/telecom/pb/info.log");
    vsh::settle();
    // The information log PUT above is used to park the store in a started session, which a
    // request from an application then meets. The leading 23 is an arbitrary number that must come
    // back in the answer, so the application can match the two.
    vsh::app_send({23, 0x01, 0, 1});
    auto busy = vsh::take_key(Who::App, PB_ENTRY_DATA_KEY_SEND_ACCEPT);
    ASSERT_TRUE(busy.has_value());
    ASSERT_GE(busy->payload.size(), 3u);
    EXPECT_EQ(busy->payload[0], 23);
    EXPECT_EQ(busy->payload[2], 1);
    // The refusal must leave the peer's session as it was, still open and waiting.
    EXPECT_EQ(srvvcf_state.state, SRVVCF_START);
    ExpectClosedIdle();
}
TEST(SrvvcfStart, RefusedAndUnansweredRequests) { EXPECT_EQ(vsh::run(StartRefusals), 0); }

// ---- GET of one entry ----

void GetOne() {
    Begin();
    {
        SCOPED_TRACE("location 0: the vCard of an empty entry, nothing read");
        Get("/telecom/pb/0.vcf");
        vsh::obex_next(kGetIndResp);
        AskData();
        const GetAnswer a = NextGetData();
        EXPECT_EQ(a.status, SRVVXX_GET_DATA);
        EXPECT_EQ(a.final_flag, 1);
        // Compared byte by byte: an entry without name and number still gets its N and TEL lines,
        // left blank. The same text is expected for an empty phonebook in GetAll.
        EXPECT_EQ(a.body, "BEGIN:VCARD\r\nVERSION:2.1\r\nN:\r\nTEL:\r\nEND:VCARD\r\n");
        EXPECT_EQ(Vobject(a.body), "N=|TEL=\n");
        EXPECT_TRUE(vsh::received(Who::Phonebook).empty());
        // The peer's normal end of a GET leads to the same idle, released state as a close of the
        // session.
        End(kGetDone);
        vsh::settle();
        EXPECT_EQ(srvvcf_state.state, SRVVCF_IDLE);
        EXPECT_TRUE(PortsReleased());
        vsh::clear_all();
    }
    struct Case {
        const char* name;
        // 0xFFFF also means that no reply is sent, because there is no request to answer.
        std::uint16_t location;  // 0xFFFF: nothing read
        std::uint8_t memory;
        Bytes reply;
        std::uint8_t status;
        const char* oracle;
    };
    // The two error replies differ only in their cause: 52 gives an empty card with the normal
    // status, while 64 gives the no-data status without a body. Location 300 is the last one that
    // is read; 301 gets the no-data status without the phonebook being asked.
    const Case cases[] = {
        {"/telecom/pb/1.vcf", 1, 254, ReadReply(1, {u"Ada Lovelace", u"555123"}), SRVVXX_GET_DATA,
         "N=Ada Lovelace|TEL=555123\n"},
        {"/telecom/pb/300.vcf", 300, 254, ReadReply(300, {u"Zed", u"9"}), SRVVXX_GET_DATA, "N=Zed|TEL=9\n"},
        {"sim1//telecom/pb/2.vcf", 2, 1, ReadReply(2, {u"Sim", u"12"}), SRVVXX_GET_DATA, "N=Sim|TEL=12\n"},
        // No entry there (cause 52) counts as read: an empty vCard.
        {"/telecom/pb/9.vcf", 9, 254, ErrorReply(0x08, 52), SRVVXX_GET_DATA, "N=|TEL=\n"},
        {"/telecom/pb/8.vcf", 8, 254, ErrorReply(0x08, 64), SRVVXX_GET_NO_DATA_VCARD, nullptr},
        {"/telecom/pb/301.vcf", 0xFFFF, 0, {}, SRVVXX_GET_NO_DATA_VCARD, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Get(c.name);
        vsh::obex_next(kGetIndResp);
        AskData();
        if (c.location != 0xFFFF) {
            const ReadAsked r = NextRead();
            EXPECT_EQ(r.mode, 1);
            EXPECT_EQ(r.location, c.location);
            EXPECT_EQ(r.memory, c.memory);
            EXPECT_EQ(r.list, SRVVCF_LIST_ENTRIES);
            Phonebook(c.reply);
        }
        const GetAnswer a = NextGetData();
        EXPECT_EQ(a.status, c.status);
        EXPECT_EQ(a.final_flag, 1);
        // A null oracle stands for an answer without a Body, so the presence of the body is
        // checked along with its content.
        EXPECT_EQ(a.has_body, c.oracle != nullptr);
        if (c.oracle) EXPECT_EQ(Vobject(a.body), c.oracle) << a.body;
        // A stray read could still be on its way when the answer arrives; settling first makes the
        // check for an untouched phonebook meaningful.
        vsh::settle();
        if (c.location == 0xFFFF) EXPECT_TRUE(vsh::received(Who::Phonebook).empty());
        ExpectClosedIdle();
        vsh::clear_all();
    }
}
TEST(SrvvcfGetOne, LocationsAndReads) { EXPECT_EQ(vsh::run(GetOne), 0); }

// ---- GET of the information log ----

void GetInfo() {
    Begin();
    Get("/telecom/pb/info.log");
    vsh::obex_next(kGetIndResp);
    AskData();
    const vsh::Received r = PbRequest(kPbMemStatusReq);
    ASSERT_GE(r.payload.size(), 3u);
    EXPECT_EQ(r.payload[2], SRVVCF_MEM_PHONE);
    // Of the two figures, the answer's Total-Records line carries the used count, 17, and not the
    // capacity of 300.
    Phonebook(MemStatusReply(300, 17));
    GetAnswer a = NextGetData();
    EXPECT_EQ(a.status, SRVVXX_GET_DATA);
    EXPECT_EQ(a.final_flag, 1);
    EXPECT_TRUE(Has(a.body, "Total-Records:17\r\n")) << a.body;
    ExpectClosedIdle();
    vsh::clear_all();

    // A failed memory status: 128 without data.
    Get("/telecom/pb/info.log");
    vsh::obex_next(kGetIndResp);
    AskData();
    PbRequest(kPbMemStatusReq);
    Phonebook(ErrorReply(0x04, 0x26));
    a = NextGetData();
    // The information log has its own no-data status; the card operations use
    // SRVVXX_GET_NO_DATA_VCARD, reported as 121, for the same situation.
    EXPECT_EQ(a.status, SRVVXX_GET_NO_DATA);
    EXPECT_EQ(a.final_flag, 1);
    EXPECT_FALSE(a.has_body);
    ExpectClosedIdle();
}
TEST(SrvvcfGetInfo, InformationLogFromTheMemoryStatus) { EXPECT_EQ(vsh::run(GetInfo), 0); }

// ---- GET of the whole phonebook and the listing ----

void GetAll() {
    Begin();
    Get("/telecom/pb.vcf");
    vsh::obex_next(kGetIndResp);
    AskData();
    ReadAsked r = NextRead();
    EXPECT_EQ(r.mode, 3);
    EXPECT_EQ(r.location, 0xFFFF);
    // The location in this reply sets the length of the walk: 3 means that locations 1 to 3 are
    // read. Its contents are not sent on, and entry 3 is read again when its turn comes.
    Phonebook(ReadReply(3, {u"Carol", u"333"}));
    const Contact contacts[] = {{u"Ada", u"111"}, {u"Bob", u"222"}, {u"Carol", u"333"}};
    std::string all;
    for (std::uint16_t at = 1; at <= 3; ++at) {
        SCOPED_TRACE(at);
        // The first data request is already out. It covers both the question for the last location
        // and the read of entry 1, so further requests are needed from entry 2 on.
        if (at > 1) AskData();
        r = NextRead();
        EXPECT_EQ(r.mode, 1);
        EXPECT_EQ(r.location, at);
        Phonebook(ReadReply(at, contacts[at - 1]));
        const GetAnswer a = NextGetData();
        EXPECT_EQ(a.status, SRVVXX_GET_DATA);
        EXPECT_EQ(a.final_flag, at == 3 ? 1 : 0);
        EXPECT_EQ(Count(a.body, "BEGIN:VCARD"), 1u);
        // Each answer holds one complete card, so joining the three gives a text the parser can
        // read as a whole.
        all += a.body;
    }
    EXPECT_EQ(Vobject(all), "N=Ada|TEL=111\nN=Bob|TEL=222\nN=Carol|TEL=333\n");
    ExpectClosedIdle();
    vsh::clear_all();

    // An empty phonebook: the vCard of no entry, final.
    Get("/telecom/pb.vcf");
    vsh::obex_next(kGetIndResp);
    AskData();
    NextRead();
    // With no last location there is no walk: the single question is followed at once by a final
    // answer.
    Phonebook(ErrorReply(0x08, 52));
    GetAnswer a = NextGetData();
    EXPECT_EQ(a.status, SRVVXX_GET_DATA);
    EXPECT_EQ(a.final_flag, 1);
    EXPECT_EQ(a.body, "BEGIN:VCARD\r\nVERSION:2.1\r\nN:\r\nTEL:\r\nEND:VCARD\r\n");
    ExpectClosedIdle();
    vsh::clear_all();

    // A failed read in the walk: 121, final.
    Get("/telecom/pb.vcf");
    vsh::obex_next(kGetIndResp);
    AskData();
    NextRead();
    // The last location is 2, so the walk would have two entries; the failure at entry 1 ends it
    // with a final answer, and entry 2 is not read.
    Phonebook(ReadReply(2, {u"Bob", u"2"}));
    NextRead();
    Phonebook(ErrorReply(0x08, 64));
    a = NextGetData();
    EXPECT_EQ(a.status, SRVVXX_GET_NO_DATA_VCARD);
    EXPECT_EQ(a.final_flag, 1);
    AskData();
    vsh::settle();
    EXPECT_TRUE(vsh::received(Who::Phonebook).empty()) << "nothing after the final answer";
    ExpectClosedIdle();
}
TEST(SrvvcfGetAll, ThreeEntriesThreeAnswersLastFinal) { EXPECT_EQ(vsh::run(GetAll), 0); }

// This part comes once, in front of the first answer's lines, whether or not any entry follows; it
// already contains the line of the information log. The comparison is byte by byte, so spacing and
// line ends count.
const std::string kHead =
    "<?xml version=\"1.0\" ?>\n<!DOCTYPE folder-listing SYSTEM \"obex-folder-listing.dtd\">\n"
    "<folder-listing>\n<parent-folder/>\n<file name=\"info.log\" user-perm=\"R\"/>\n";
const std::string kTail = "</folder-listing>\n";

// Expects the name already escaped for XML. The size is the length of the vCard that a GET of this
// entry would yield, although the listing does not contain the card itself.
std::string Line(unsigned location, std::size_t size, const std::string& name) {
    char line[256];
    std::snprintf(line, sizeof line, "<file name=\"%u.vcf\" size=\"%zu\" type=\"text/x-vCard\" user-perm=\"RW\">%s</file>\n",
                  location, size, name.c_str());
    return line;
}

// The vCard length of a contact as the store writes it.
std::size_t CardLength(const char16_t* name, const char16_t* number) {
    // Starts zeroed, so the name is terminated although the loop below copies no terminator.
    PbEntry e{};
    for (std::size_t i = 0; name[i]; ++i) e.name[i] = name[i];
    // The digit count travels in one byte, which limits a test number to 255 characters.
    pb_entry_number_append(reinterpret_cast<const ucs2_char*>(number), PB_NUM_CELL, &e.numbers,
                           static_cast<std::uint8_t>(std::char_traits<char16_t>::length(number)));
    VersitBuffer b{};
    versit_buf_init(&b, 2560);
    // Uses the real card writer instead of fixed figures, so the listing tests check that the
    // announced size agrees with the writer, not that the writer is right.
    vcard_write(&b, 0, &e, 1);
    // Read before the buffer is freed, since the length belongs to it.
    const std::size_t n = b.length;
    versit_buf_free(&b);
    pb_entry_clear(&e);
    return n;
}

void Listing() {
    Begin();
    Get("/telecom/pb", true);
    vsh::obex_next(kGetIndResp);
    AskData();
    EXPECT_EQ(NextRead().location, 0xFFFF);
    Phonebook(ReadReply(4, {u"Dan", u"4"}));
    // Location 1 Ada, 2 nameless (skipped, read on at once), 3 A&B, 4 Dan.
    EXPECT_EQ(NextRead().location, 1);
    Phonebook(ReadReply(1, {u"Ada", u"111"}));
    GetAnswer a = NextGetData();
    EXPECT_EQ(a.status, SRVVXX_GET_DATA);
    EXPECT_EQ(a.final_flag, 0);
    EXPECT_EQ(a.body, kHead + Line(1, CardLength(u"Ada", u"111"), "Ada"));
    AskData();
    EXPECT_EQ(NextRead().location, 2);
    // One data request leads to two reads here: entry 2 yields no line, so the store goes on to
    // entry 3 by itself instead of sending an empty answer that the peer would have to ask past.
    Phonebook(ReadReply(2, {u"", u"222"}));
    EXPECT_EQ(NextRead().location, 3) << "the nameless entry has no line";
    EXPECT_TRUE(vsh::received(Who::Obex).empty());
    Phonebook(ReadReply(3, {u"A&B", u"333"}));
    a = NextGetData();
    EXPECT_EQ(a.final_flag, 0);
    // The size is taken from the unescaped name, as the card holds "A&B"; only the text of the
    // listing line is escaped.
    EXPECT_EQ(a.body, Line(3, CardLength(u"A&B", u"333"), "A&amp;B"));
    AskData();
    EXPECT_EQ(NextRead().location, 4);
    Phonebook(ReadReply(4, {u"Dan", u"4"}));
    a = NextGetData();
    EXPECT_EQ(a.final_flag, 1);
    EXPECT_EQ(a.body, Line(4, CardLength(u"Dan", u"4"), "Dan") + kTail);
    ExpectClosedIdle();
    vsh::clear_all();

    // A nameless last location still ends the listing.
    Get("/telecom/pb", true);
    vsh::obex_next(kGetIndResp);
    AskData();
    NextRead();
    // Location 1 is both first and last. Skipping it leaves no further entry to carry the tail, so
    // the tail has to go out without an entry line in front of it.
    Phonebook(ReadReply(1, {u"", u"1"}));
    EXPECT_EQ(NextRead().location, 1);
    Phonebook(ReadReply(1, {u"", u"1"}));
    a = NextGetData();
    EXPECT_EQ(a.status, SRVVXX_GET_DATA);
    EXPECT_EQ(a.final_flag, 1);
    EXPECT_EQ(a.body, kHead + kTail);
    vsh::settle();
    EXPECT_TRUE(vsh::received(Who::Phonebook).empty()) << "nothing read beyond the last location";
    ExpectClosedIdle();
    vsh::clear_all();

    // An empty phonebook: head, information log and tail.
    Get("/telecom/pb", true);
    vsh::obex_next(kGetIndResp);
    AskData();
    NextRead();
    Phonebook(ErrorReply(0x08, 52));
    a = NextGetData();
    EXPECT_EQ(a.final_flag, 1);
    EXPECT_EQ(a.body, kHead + kTail);
    ExpectClosedIdle();
}
TEST(SrvvcfGetAll, ListingSkipsNamelessEntries) { EXPECT_EQ(vsh::run(Listing), 0); }

// ---- PUT of one entry ----

void PutOne() {
    Begin();
    {
        SCOPED_TRACE("a vCard with a name is written at the location");
        Put("/telecom/pb/5.vcf");
        vsh::obex_next(kPutIndResp);
        // Cuts the card after "N:Lo", in the middle of the family name. The full "Lovelace" in the
        // write request shows that the text of both packets was joined.
        PutData(kAda.substr(0, 30), false);
        EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_OK);
        PutData(kAda.substr(30), true);
        const WriteAsked w = NextWrite();
        EXPECT_EQ(w.location, 5);
        EXPECT_EQ(w.memory, SRVVCF_MEM_PHONE);
        EXPECT_EQ(w.list, SRVVCF_LIST_ENTRIES);
        EXPECT_TRUE(HasUcs2(w.payload, u"Lovelace")) ;
        EXPECT_TRUE(HasUcs2(w.payload, u"555123"));
        // The final packet is answered only after this reply, since the status tells the peer
        // whether the phonebook has stored the entry.
        Phonebook(EmptyReply(0x0C));
        EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_OK);
        vsh::settle();
        EXPECT_EQ(srvvcf_state.state, SRVVCF_START) << "back to the session";
        End(kPutDone);
        vsh::settle();
        EXPECT_EQ(srvvcf_state.state, SRVVCF_IDLE);
        EXPECT_TRUE(PortsReleased());
        vsh::clear_all();
    }
    struct Case {
        const char* what;
        const char* name;
        std::string body;  // empty: a packet without Body
        // The location expected in the erase request. Every case of this table ends in an erase,
        // so a write request would be an error.
        std::uint16_t erased;
        Bytes reply;
        std::uint8_t status;
    };
    // Cause 48 is taken as success because the location was empty already, which is the result the
    // peer wanted; cause 52 is reported as a failure.
    const Case cases[] = {
        {"no name and no number erase", "/telecom/pb/5.vcf", kNobody, 5, EmptyReply(0x10), SRVVXX_PUT_OK},
        {"no Body erases", "/telecom/pb/7.vcf", "", 7, EmptyReply(0x10), SRVVXX_PUT_OK},
        {"an empty location erased", "/telecom/pb/8.vcf", "", 8, ErrorReply(0x10, 48), SRVVXX_PUT_OK},
        {"a failed erase", "/telecom/pb/9.vcf", "", 9, ErrorReply(0x10, 52), SRVVXX_PUT_NOT_ACCEPTABLE},
        {"sim1 memory", "sim1//telecom/pb/3.vcf", "", 3, EmptyReply(0x10), SRVVXX_PUT_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put(c.name);
        vsh::obex_next(kPutIndResp);
        if (c.body.empty())
            PutNoBody(true);
        else
            PutData(c.body, true);
        std::uint8_t memory = 0;
        EXPECT_EQ(NextEraseLocation(&memory), c.erased);
        // rfind with start position 0 matches only at the beginning of the name, so this asks
        // whether the name has the sim1 prefix.
        EXPECT_EQ(memory, std::string(c.name).rfind("sim1", 0) == 0 ? SRVVCF_MEM_SIM : SRVVCF_MEM_PHONE);
        vsh::settle();
        // The erase request was taken above, so anything still there would be a write sent
        // alongside it.
        EXPECT_TRUE(vsh::received(Who::Phonebook).empty()) << "nothing written";
        Phonebook(c.reply);
        EXPECT_EQ(NextPutStatus(), c.status);
        vsh::settle();
        EXPECT_EQ(srvvcf_state.state, SRVVCF_START);
        ExpectClosedIdle();
        vsh::clear_all();
    }
    // Locations 0 and 301 are refused with 118 and nothing asked; 300 is
    // written.
    for (const char* name : {"/telecom/pb/0.vcf", "/telecom/pb/301.vcf", "/telecom/pb/300.vcf"}) {
        SCOPED_TRACE(name);
        Put(name);
        // Locations out of range are still accepted when the operation starts; the refusal comes
        // with the data packet.
        vsh::obex_next(kPutIndResp);
        PutData(kBob, true);
        if (std::string(name) == "/telecom/pb/300.vcf") {
            EXPECT_EQ(NextWrite().location, 300);
            Phonebook(EmptyReply(0x0C));
            EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_OK);
        } else {
            EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_BAD_REQUEST);
            vsh::settle();
            EXPECT_TRUE(vsh::received(Who::Phonebook).empty());
        }
        ExpectClosedIdle();
        vsh::clear_all();
    }
    // A failed write: 117; a body that is no vCard: 116.
    Put("/telecom/pb/6.vcf");
    vsh::obex_next(kPutIndResp);
    PutData(kBob, true);
    // Only takes the request, so that the error reply below answers a write that is really
    // waiting.
    NextWrite();
    Phonebook(ErrorReply(0x0C, 47));
    EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_NOT_ACCEPTABLE);
    ExpectClosedIdle();
    vsh::clear_all();
    Put("/telecom/pb/6.vcf");
    vsh::obex_next(kPutIndResp);
    PutData("BEGIN:VCALENDAR\r\nVERSION:1.0\r\nEND:VCALENDAR\r\n", true);
    // The body is judged before the phonebook is involved: a calendar object must neither
    // overwrite nor erase the entry at location 6.
    EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_REFUSED);
    vsh::settle();
    EXPECT_TRUE(vsh::received(Who::Phonebook).empty());
    ExpectClosedIdle();
}
TEST(SrvvcfPutOne, WritesAndErases) { EXPECT_EQ(vsh::run(PutOne), 0); }

// ---- PUT of a new entry ----

void PutNew() {
    Begin();
    // The same name is left unanswered in a GET. In a PUT, a name without a location means a new
    // entry, which the store does not place itself but hands to the applications.
    Put("Velto.vcf");
    vsh::obex_next(kPutIndResp);
    PutData(kAda, true);
    auto ind = vsh::take_key(Who::App, PB_ENTRY_DATA_KEY_RECEIVED);
    ASSERT_TRUE(ind.has_value());
    EXPECT_TRUE(ind->indication);
    EXPECT_TRUE(HasUcs2(ind->payload, u"Lovelace"));
    EXPECT_TRUE(HasUcs2(ind->payload, u"555123"));
    vsh::settle();
    EXPECT_TRUE(NothingSent(kPutDataResp)) << "the answer waits for the application";
    EXPECT_TRUE(vsh::received(Who::Phonebook).empty());
    // A short answer is dropped; the store keeps waiting.
    vsh::app_send({1, 0x05});
    vsh::settle();
    EXPECT_TRUE(NothingSent(kPutDataResp));
    vsh::app_send({1, 0x05, PB_ENTRY_DATA_TAKEN, 0});
    EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_OK);
    vsh::settle();
    EXPECT_EQ(srvvcf_state.state, SRVVCF_START);
    ExpectClosedIdle();
    vsh::clear_all();

    // Refused by the application: 117.
    Put("/telecom/pb/new.vcf");
    vsh::obex_next(kPutIndResp);
    PutData(kBob, true);
    ASSERT_TRUE(vsh::take_key(Who::App, PB_ENTRY_DATA_KEY_RECEIVED).has_value());
    vsh::app_send({1, 0x05, PB_ENTRY_DATA_REFUSED, 0});
    EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_NOT_ACCEPTABLE);
    ExpectClosedIdle();
}
TEST(SrvvcfPutNew, HandedToTheApplicationsAnsweredAfterItsStatus) { EXPECT_EQ(vsh::run(PutNew), 0); }

// ---- PUT of the whole phonebook ----

void PutAll() {
    Begin();
    Put("/telecom/pb.vcf");
    vsh::obex_next(kPutIndResp);
    const std::string object = kAda + kNobody + kBob;
    // Cut before the line end of the N line, so no card is complete yet. The erase must be asked
    // for all the same, because it belongs to the first data and not to the first card.
    PutData(object.substr(0, 40), false);
    std::uint8_t memory = 0;
    EXPECT_EQ(NextEraseLocation(&memory), 0xFFFF) << "all erased first";
    EXPECT_EQ(memory, SRVVCF_MEM_PHONE);
    vsh::settle();
    // The peer is kept waiting during the erase, which prevents further data from arriving while
    // the old entries are still there.
    EXPECT_TRUE(NothingSent(kPutDataResp));
    Phonebook(EmptyReply(0x10));
    EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_OK);
    PutData(object.substr(40), true);
    WriteAsked w = NextWrite();
    EXPECT_EQ(w.location, 1);
    EXPECT_TRUE(HasUcs2(w.payload, u"Lovelace"));
    Phonebook(EmptyReply(0x0C));
    // The nameless card only advances the write position.
    w = NextWrite();
    // Ada takes position 1, the card without name and number takes 2, and Bob is written at 3.
    EXPECT_EQ(w.location, 3);
    EXPECT_TRUE(HasUcs2(w.payload, u"Byron"));
    vsh::settle();
    // One packet gets one answer, however many cards it completes, and that answer waits for the
    // last write.
    EXPECT_TRUE(NothingSent(kPutDataResp));
    Phonebook(EmptyReply(0x0C));
    EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_OK);
    vsh::settle();
    EXPECT_EQ(srvvcf_state.state, SRVVCF_START);
    // This flag keeps the erase to one per operation; a second one would wipe the cards written so
    // far. The next PUT below erases again, so the flag does not outlast the session.
    EXPECT_EQ(srvvcf_state.erased, 1);
    ExpectClosedIdle();
    vsh::clear_all();

    // Two cards in one packet: written at 1 and 2 after the erase.
    Put("/telecom/pb.vcf");
    vsh::obex_next(kPutIndResp);
    PutData(kAda + kBob, true);
    EXPECT_EQ(NextEraseLocation(), 0xFFFF);
    Phonebook(EmptyReply(0x10));
    EXPECT_EQ(NextWrite().location, 1);
    Phonebook(EmptyReply(0x0C));
    EXPECT_EQ(NextWrite().location, 2);
    Phonebook(EmptyReply(0x0C));
    EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_OK);
    ExpectClosedIdle();
    vsh::clear_all();

    // A failed erase: 118, nothing written.
    Put("/telecom/pb.vcf");
    vsh::obex_next(kPutIndResp);
    PutData(kAda, true);
    NextEraseLocation();
    Phonebook(ErrorReply(0x10, 47));
    EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_BAD_REQUEST);
    vsh::settle();
    // Writing after a failed erase would mix the new cards with the old entries.
    EXPECT_TRUE(vsh::received(Who::Phonebook).empty());
    ExpectClosedIdle();
    vsh::clear_all();

    // A failed write: 117.
    Put("/telecom/pb.vcf");
    vsh::obex_next(kPutIndResp);
    PutData(kAda + kBob, true);
    NextEraseLocation();
    Phonebook(EmptyReply(0x10));
    NextWrite();
    Phonebook(ErrorReply(0x0C, 47));
    EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_NOT_ACCEPTABLE);
    vsh::settle();
    // The first failed write ends the work on the packet, so Bob's card, which came with it, is
    // not written.
    EXPECT_TRUE(vsh::received(Who::Phonebook).empty());
    ExpectClosedIdle();
    vsh::clear_all();

    // No Body: 115 when final, 118 when not.
    for (bool final_packet : {true, false}) {
        SCOPED_TRACE(final_packet);
        Put("/telecom/pb.vcf");
        vsh::obex_next(kPutIndResp);
        PutNoBody(final_packet);
        EXPECT_EQ(NextPutStatus(), final_packet ? SRVVXX_PUT_OK : SRVVXX_PUT_BAD_REQUEST);
        vsh::settle();
        // No erase was asked for either: without any data the old entries stay as they are.
        EXPECT_TRUE(vsh::received(Who::Phonebook).empty());
        ExpectClosedIdle();
        vsh::clear_all();
    }
}
TEST(SrvvcfPutAll, ErasesAllFirstThenWrites) { EXPECT_EQ(vsh::run(PutAll), 0); }

// The write position stops at 300: the 301st card is answered 118.
void PutAllLimit() {
    Begin();
    Put("/telecom/pb.vcf");
    vsh::obex_next(kPutIndResp);
    // A packet that is not the last leaves its closing line open: a
    // continuation may follow.
    PutData(kAda, false);
    // The whole first card has been sent, yet only the erase follows. Its write comes with the
    // next packet, once it is certain that the closing line is not continued.
    NextEraseLocation();
    Phonebook(EmptyReply(0x10));
    EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_OK);
    vsh::settle();
    EXPECT_TRUE(vsh::received(Who::Phonebook).empty());
    // Positions 2 to 299 go to nameless cards, 50 to a packet; the first
    // packet completes the first card.
    for (int first = 2; first <= 299; first += 50) {
        SCOPED_TRACE(first);
        std::string nameless;
        // The packets start at 2, 52, 102, 152, 202 and 252. The first five hold 50 cards and the
        // last holds 48, which makes 298 cards for positions 2 to 299.
        for (int i = first; i < first + 50 && i <= 299; ++i) nameless += kNobody;
        PutData(nameless, false);
        // The start of this packet closes Ada's card, so its write has to be answered before the
        // packet gets its status; the later packets cause no request.
        if (first == 2) {
            EXPECT_EQ(NextWrite().location, 1);
            Phonebook(EmptyReply(0x0C));
        }
        EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_OK);
    }
    vsh::settle();
    EXPECT_TRUE(vsh::received(Who::Phonebook).empty()) << "nameless cards are not written";
    // The last packet: one card written at 300, the next refused.
    PutData(kBob + kBob, true);
    EXPECT_EQ(NextWrite().location, 300);
    Phonebook(EmptyReply(0x0C));
    // The refusal answers the whole packet, although its first card has been stored at 300 by
    // then.
    EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_BAD_REQUEST);
    vsh::settle();
    EXPECT_TRUE(vsh::received(Who::Phonebook).empty());
    ExpectClosedIdle();
}
TEST(SrvvcfPutAll, The301stCardRefused) { EXPECT_EQ(vsh::run(PutAllLimit), 0); }

// ---- The session's end ----

// 0x3627 ends every operation at every waiting point: the store idle, the
// session cleared, the ports released, and a later phonebook answer
// ignored.
void ClosedEverywhere() {
    Begin();
    struct Case {
        const char* what;
        // Drives the store to the waiting point and takes the requests on the way without
        // answering the last one, so that the close meets an operation still in progress.
        std::function<void()> to_point;
    };
    const Case cases[] = {
        {"request start", [] { Put("/telecom/pb/info.log"); }},
        {"GET info before data", [] { Get("/telecom/pb/info.log"); }},
        {"GET info waiting for the memory",
         [] {
             Get("/telecom/pb/info.log");
             AskData();
             PbRequest(kPbMemStatusReq);
         }},
        {"GET one waiting for the read",
         [] {
             Get("/telecom/pb/4.vcf");
             AskData();
             NextRead();
         }},
        {"GET all waiting for the last location",
         [] {
             Get("/telecom/pb.vcf");
             AskData();
             NextRead();
         }},
        {"GET all between answers",
         [] {
             Get("/telecom/pb.vcf");
             AskData();
             NextRead();
             // Makes 2 the last location, so the answer for entry 1 is not final and the store is
             // left waiting for the next data request.
             Phonebook(ReadReply(2, {u"B", u"2"}));
             NextRead();
             Phonebook(ReadReply(1, {u"A", u"1"}));
             NextGetData();
         }},
        {"PUT one waiting for data", [] { Put("/telecom/pb/4.vcf"); }},
        {"PUT one waiting for the write",
         [] {
             Put("/telecom/pb/4.vcf");
             PutData(kAda, true);
             NextWrite();
         }},
        {"PUT new waiting for the application",
         [] {
             Put("x.vcf");
             PutData(kAda, true);
             vsh::take_key(Who::App, PB_ENTRY_DATA_KEY_RECEIVED);
         }},
        {"PUT all waiting for the erase",
         [] {
             Put("/telecom/pb.vcf");
             PutData(kAda, true);
             NextEraseLocation();
         }},
        {"PUT all halfway through a card",
         [] {
             Put("/telecom/pb.vcf");
             // Ends right after the word VERSION, so the close has to discard a partly read line
             // along with the card.
             PutData(kAda.substr(0, 20), false);
             NextEraseLocation();
             Phonebook(EmptyReply(0x10));
             NextPutStatus();
         }},
    };
    // Counted after Begin, so the blocks the idle store keeps for good are part of the baseline
    // and do not show up as left behind.
    const std::size_t live_before = os_live_blocks_for_test().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.to_point();
        vsh::settle();
        // Guards the case itself: if the store had not got under way, the checks after the close
        // would pass without testing anything.
        EXPECT_NE(srvvcf_state.state, SRVVCF_IDLE);
        ExpectClosedIdle();
        EXPECT_EQ(srvvcf_state.entry.name[0], 0);
        // Together with the buffer below, this is memory the operation may have acquired; cleared
        // pointers keep a later operation from using or freeing it again.
        EXPECT_EQ(srvvcf_state.entry.numbers, nullptr);
        EXPECT_EQ(srvvcf_state.buffer.data, nullptr);
        // Late answers of the phonebook and the application change nothing.
        vsh::clear_all();
        Phonebook(EmptyReply(0x0C));
        // Three kinds of late answer are sent to every case, whatever it was waiting for: a write
        // result, an entry and an application's status.
        Phonebook(ReadReply(1, {u"Late", u"1"}));
        vsh::app_send({1, 0x05, PB_ENTRY_DATA_TAKEN, 0});
        vsh::settle();
        EXPECT_EQ(srvvcf_state.state, SRVVCF_IDLE);
        EXPECT_TRUE(vsh::received(Who::Obex).empty());
        vsh::clear_all();
        // Compared after the late answers have been handled, so a block kept because of them would
        // be noticed as well.
        EXPECT_EQ(os_live_blocks_for_test().size(), live_before) << "phone memory left behind";
    }
    // An abort keeps the hold: idle, but the ports are not released.
    Get("/telecom/pb/4.vcf");
    AskData();
    NextRead();
    End(kAborted);
    vsh::settle();
    EXPECT_EQ(srvvcf_state.state, SRVVCF_IDLE);
    EXPECT_EQ(srvvcf_state.session, 0);
    // Stricter than a negated PortsReleased, which would already be satisfied if a single port
    // were still held.
    EXPECT_TRUE(Handles(0x2611).empty());
}
TEST(SrvvcfSession, ClosedEndsEveryOperation) { EXPECT_EQ(vsh::run(ClosedEverywhere), 0); }

// ---- Malformed input ----

void Malformed() {
    Begin();
    // An OBEX put indication cut short: dropped, released, nothing answered.
    Bytes cut = vsh::obex_std(kPutInd, kSession, vsh::name_items("/telecom/pb/5.vcf"));
    cut.resize(cut.size() - 6);
    vsh::obex(cut);
    vsh::settle();
    EXPECT_EQ(srvvcf_state.state, SRVVCF_IDLE);
    EXPECT_TRUE(NothingSent(kPutIndResp));
    vsh::clear_all();

    // A cut put data packet is dropped; the operation goes on.
    Put("/telecom/pb/5.vcf");
    vsh::obex_next(kPutIndResp);
    // Built here and not with PutData, which sends its packet at once and leaves no chance to
    // shorten it.
    Bytes data = vsh::obex_std(kPutData, kSession, {vsh::body_item(kAda, true)}, kFinal);
    data.resize(data.size() - 10);
    vsh::obex(data);
    vsh::settle();
    EXPECT_TRUE(NothingSent(kPutDataResp));
    EXPECT_TRUE(vsh::received(Who::Phonebook).empty());
    // The peer can still send the data again: the complete packet that follows is written at
    // location 5 as if the cut one had not come.
    EXPECT_EQ(srvvcf_state.state, SRVVCF_PUT_ONE);
    PutData(kAda, true);
    EXPECT_EQ(NextWrite().location, 5);
    // A cut write answer is a failure.
    Bytes answer = ErrorReply(0x0C, 47);
    // Even a reply that can no longer be read as an error must not pass for success, or the peer
    // would believe the entry was stored.
    answer.resize(answer.size() - 2);
    Phonebook(answer);
    EXPECT_EQ(NextPutStatus(), SRVVXX_PUT_NOT_ACCEPTABLE);
    ExpectClosedIdle();
    vsh::clear_all();

    // A cut read answer: 121.
    Get("/telecom/pb/5.vcf");
    vsh::obex_next(kGetIndResp);
    AskData();
    NextRead();
    Bytes read = ReadReply(5, {u"Ada", u"1"});
    read.resize(read.size() - 4);
    Phonebook(read);
    // The reply still begins like a good entry, but the store reports the no-data status instead
    // of sending a card made from the part that arrived.
    EXPECT_EQ(NextGetData().status, SRVVXX_GET_NO_DATA_VCARD);
    ExpectClosedIdle();
    vsh::clear_all();

    // A send request too short to read its transport byte is dropped.
    vsh::app_send({1, 0x01});
    vsh::settle();
    EXPECT_EQ(srvvcf_state.state, SRVVCF_IDLE);
    EXPECT_TRUE(vsh::received(Who::App).empty());
}
TEST(SrvvcfMalformed, DroppedOrRefused) { EXPECT_EQ(vsh::run(Malformed), 0); }

}  // namespace

}  // namespace srvvcf_test
