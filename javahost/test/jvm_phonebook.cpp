// The phonebook client of the booted-phone tests (jvm_phonebook.h).
#include "jvm_phonebook.h"

#include <array>
#include <atomic>
#include <mutex>

#include "cm_connlayer.h"
#include "cm_commgr.h"
#include "jvm_driver.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "pb_field.h"
#include "pb_memif.h"
#include "pb_order.h"
#include "pb_protocol.h"
#include "ui_task_runner.h"
#include "zn.h"

namespace jvm_pb {
namespace {

constexpr int kWaitMs = 60000;
using Bytes = std::vector<std::uint8_t>;

// Guards g_answers, which ClientHears appends to and Ask scans. g_transaction needs no lock, as
// only Ask's UI task touches it.
std::mutex g_lock;
std::vector<Bytes> g_answers;  // every answer the client was sent, in order
std::uint8_t g_transaction = 0x80;

// Takes over an incoming message: its payload is copied into a vector and the message freed before
// the lock is taken, so the waiting side never touches message memory. Other events return 0
// untouched.
OocWord ClientHears(void*, std::uint16_t id, OocWord, OocWord a2, OocWord) {
    if (id != CL_MESSAGE_IN) return 0;
    auto* p = ooc_as<std::uint8_t>(a2);
    if (!p) return 0;
    Bytes answer(p, p + kmf_payload_available(p));
    CM_KMFMes_Free(p);
    std::lock_guard<std::mutex> lock(g_lock);
    g_answers.push_back(std::move(answer));
    return 0;
}

const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, ClientHears}, {0, nullptr}};
// Derives from ConnLayer_Class and handles a single event; the count of 1 leaves out the
// terminating entry of the table.
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(ConnLayer),
                               "PhonebookTestClient"};
ConnLayer g_client{&kClientClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
bool g_started = false;

bool OnUi(std::function<void()> call) { return jvm_ui_runner::OnUiTask(std::move(call), kWaitMs); }

// Sends the request built on the UI task and waits for the answer of its
// transaction; empty when none came.
Bytes Ask(const std::function<kmf_msg_node*(std::uint8_t transaction)>& build) {
    // These are filled in by the UI task and read after OnUi returns; `sent` stays false on every
    // early return, which makes Ask give back an empty answer.
    std::uint8_t transaction = 0;
    std::uint8_t answer_id = 0;
    std::size_t before = 0;
    bool sent = false;
    OnUi([&] {
        transaction = g_transaction++;
        // Keeps the numbers in 0x80 to 0xFF: after 0xFF the byte wraps to 0 and is set back to
        // 0x80, so a number comes round again after 128 requests.
        if (g_transaction < 0x80) g_transaction = 0x80;
        kmf_msg_node* node = build(transaction);
        if (!node) return;
        // The expected answer id is read from the node here because the node is freed right after
        // the message is built.
        answer_id = pb_answer_id(node->header[PB_HDR_MESSAGE_ID]);
        std::uint8_t* msg = nullptr;
        const int built = kmf_msg_build(node, &msg);
        kmf_msg_node_free(node);
        if (!built || !msg) return;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            // Marked before sending, so that a quick answer isn't missed and an old one with the
            // same reused transaction number isn't taken for this one.
            before = g_answers.size();
        }
        sent = CM_ComMgr_SendToResource(PB_RESOURCE, &g_client, msg) >= 0;
    });
    if (!sent) return {};
    Bytes found;
    JvmWaitFor(
        [&] {
            std::lock_guard<std::mutex> lock(g_lock);
            // Other answers may arrive in between, so both transaction and message id must match;
            // the size is tested before those header bytes are read.
            for (std::size_t i = before; i < g_answers.size(); ++i)
                if (g_answers[i].size() >= 2 && g_answers[i][PB_HDR_TRANSACTION] == transaction &&
                    g_answers[i][PB_HDR_MESSAGE_ID] == answer_id) {
                    found = g_answers[i];
                    return true;
                }
            return false;
        },
        kWaitMs);
    return found;
}

// Runs `use` on the parsed answer on the UI task (the parse allocates
// there); false when it does not parse.
bool Parsed(const Bytes& answer, const std::function<void(kmf_msg_node*)>& use) {
    // The empty result of an unanswered Ask ends here as false.
    if (answer.size() < 2) return false;
    bool ok = false;
    OnUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(answer.size()));
        if (!m) return;
        std::copy(answer.begin(), answer.end(), m);
        kmf_msg_node* tree = nullptr;
        if (kmf_msg_parse(m, &tree)) {
            // `use` must copy what it needs: the tree and the message it was parsed from are both
            // freed once it returns.
            use(tree);
            ok = true;
        }
        kmf_msg_node_free(tree);
        CM_KMFMes_Free(m);
    });
    return ok;
}

// Builds the text sub-block by way of a temporary Field, which wants a zero-terminated string;
// null when the field can't be made.
kmf_sb_node* TextSb(std::uint8_t type, const std::u16string& text) {
    std::vector<ucs2_char> t(text.begin(), text.end());
    t.push_back(0);
    Field* f = pb_field_text_new(type, 0, t.data());
    if (!f) return nullptr;
    auto* sb = ooc_as<kmf_sb_node>(ooc_send0(f, FIELD_TO_SB));
    pb_field_delete(f);
    return sb;
}

// The reverse of TextSb: FIELD_FROM_SB goes to the class object itself, as there is no instance
// yet, and the field it returns is deleted here. Gives an empty string when no field or text comes
// back.
std::u16string SbText(const kmf_sb_node* sb) {
    Field* f = ooc_as<Field>(ooc_send1(const_cast<OocClass*>(&Field_Class), FIELD_FROM_SB, ooc_ptr(sb)));
    std::u16string s;
    for (const ucs2_char* t = f ? pb_field_text(f) : nullptr; t && *t; ++t) s.push_back(static_cast<char16_t>(*t));
    if (f) pb_field_delete(f);
    return s;
}

// For problem texts only: each unit is cut to one char, so U+0141 comes out as 0x41, "A".
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

}  // namespace

// Registration must succeed before the client is set ready. On failure g_started stays false, so
// the next call tries again.
bool Start(std::ostringstream& problems) {
    if (g_started) return true;
    OnUi([&] {
        if (CM_ComMgr_Register(&g_client, 0, 0) != 0) {
            CM_ComMgr_SetReady(&g_client);
            g_started = true;
        }
    });
    if (!g_started) problems << "the phonebook test client could not register\n";
    return g_started;
}

std::uint16_t Write(std::ostringstream& problems, const std::u16string& name, const std::u16string& number,
                    std::uint8_t memory, std::uint16_t location) {
    // Registers the client on first use, so callers needn't call Start themselves.
    if (!Start(problems)) return 0;
    const Bytes answer = Ask([&](std::uint8_t transaction) {
        kmf_msg_node* node = kmf_msg_node_new(PB_WRITE_REQ);
        if (!node) return node;
        node->header[PB_HDR_TRANSACTION] = transaction;
        kmf_sb_node* rec = kmf_sb_seq_new();
        std::uint8_t* b = kmf_sb_bytes(rec);
        // The record's head holds memory and location; name and number follow as sub-blocks in its
        // sequence.
        b[PB_REC_MEMORY] = memory;
        pb_put16(b + PB_REC_LOCATION, location);
        if (!name.empty()) kmf_sb_seq_append(rec, TextSb(PB_FT_NAME, name));
        if (!number.empty()) kmf_sb_seq_append(rec, TextSb(PB_FT_NUMBER, number));
        kmf_sb_append(node, rec);
        return node;
    });
    std::uint8_t status = 0;
    std::uint16_t written = 0;
    if (!Parsed(answer, [&](kmf_msg_node* tree) {
            status = pb_answer_status_get(tree);
            // An answer without a record reference leaves `written` at 0, which counts as a failed
            // write below even if the status is good.
            if (kmf_sb_node* ref = kmf_sb_find(tree, PB_SB_RECORD_REF, nullptr))
                written = pb_get16(kmf_sb_bytes(ref) + PB_REF_LOCATION);
        })) {
        problems << "no PB_WRITE_RESP for " << Narrow(name) << " (" << Narrow(number) << ") in memory " << +memory
                 << "\n";
        return 0;
    }
    if (status != PB_STATUS_OK || written == 0) {
        // The unary plus prints the byte as a number instead of a character, and std::dec goes
        // back to decimal for the location and for later text in the same stream.
        problems << "writing " << Narrow(name) << " (" << Narrow(number) << ") to memory " << +memory
                 << " answered status 0x" << std::hex << +status << std::dec << ", location " << written << "\n";
        return 0;
    }
    return written;
}

bool Erase(std::ostringstream& problems, std::uint8_t memory, std::uint16_t location) {
    if (!Start(problems)) return false;
    const Bytes answer = Ask([&](std::uint8_t transaction) {
        kmf_msg_node* node = kmf_msg_node_new(PB_ERASE_REQ);
        if (!node) return node;
        node->header[PB_HDR_TRANSACTION] = transaction;
        kmf_sb_node* ref = kmf_sb_new(PB_SB_RECORD_REF);
        std::uint8_t* b = kmf_sb_bytes(ref);
        b[PB_REF_MEMORY] = memory;
        pb_put16(b + PB_REF_LOCATION, location);
        kmf_sb_append(node, ref);
        return node;
    });
    std::uint8_t status = 0;
    // When no answer could be parsed, status keeps its initial 0 and the problem text shows 0x0.
    if (!Parsed(answer, [&](kmf_msg_node* tree) { status = pb_answer_status_get(tree); }) ||
        status != PB_STATUS_OK) {
        problems << "erasing location " << location << " of memory " << +memory << " answered status 0x" << std::hex
                 << +status << std::dec << "\n";
        return false;
    }
    return true;
}

std::vector<Record> ReadAt(std::uint8_t memory, std::uint16_t location, std::uint8_t* status) {
    // A failed registration isn't reported here: the caller sees just an empty list and status 0.
    std::ostringstream ignored;
    if (status) *status = 0;
    if (!Start(ignored)) return {};
    const Bytes answer = Ask([&](std::uint8_t transaction) {
        kmf_msg_node* node = kmf_msg_node_new(PB_READ_REQ);
        if (!node) return node;
        node->header[PB_HDR_TRANSACTION] = transaction;
        // Walk mode, order and a wanted count of 1 together limit the request to a single record,
        // addressed by memory and location.
        node->header[PB_READ_HDR_WALK_MODE] = PB_WALK_ONE;
        node->header[PB_READ_HDR_ORDER_KIND] = PB_ORDER_LOCATION;
        node->header[PB_READ_HDR_WANTED] = 1;
        node->header[PB_READ_HDR_MEMORY] = memory;
        pb_put16(node->header + PB_READ_HDR_LOCATION, location);
        return node;
    });
    std::vector<Record> out;
    Parsed(answer, [&](kmf_msg_node* tree) {
        if (status) *status = pb_answer_status_get(tree);
        for (kmf_sb_node* n = tree->first; n; n = n->next) {
            // The answer may carry sub-blocks other than records, and these are skipped. Within a
            // record each number is added to the list, while a repeated name would replace the one
            // before.
            if (kmf_sb_id(n) != PB_SB_RECORD) continue;
            Record r;
            r.memory = kmf_sb_bytes(n)[PB_REC_MEMORY];
            r.location = pb_get16(kmf_sb_bytes(n) + PB_REC_LOCATION);
            for (kmf_sb_node* e = kmf_sb_seq_first(n); e; e = e->next) {
                if (kmf_sb_id(e) == PB_FT_NAME) r.name = SbText(e);
                else if (kmf_sb_id(e) == PB_FT_NUMBER) r.numbers.push_back(SbText(e));
            }
            out.push_back(std::move(r));
        }
    });
    return out;
}

namespace {
CM_TraceCallback g_trace_before = nullptr;
std::uint8_t g_mask_before = 0;
// One counter for each possible message id byte. They are atomic because the trace callback raises
// them while RequestsSent reads them without a lock or a UI task.
std::array<std::atomic<std::size_t>, 256> g_sent{};
// Used as a mask, this is 0x1D, which also shares bits with other codes; RequestTrace therefore
// compares the code itself before counting.
constexpr std::uint8_t kSendCodes = 0x15 | 0x19;  // the comm manager's send codes

void RequestTrace(std::uint8_t code, const std::uint8_t* h, const std::uint8_t* payload) {
    // The mask was widened for this callback, so the earlier trace is handed only the codes its
    // own mask would have let through.
    if (g_trace_before && (g_mask_before & code)) g_trace_before(code, h, payload);
    if ((code != 0x15 && code != 0x19) || !h || !payload || zn_resource(h) != PB_RESOURCE) return;
    // The message id is read only from payloads of at least two bytes.
    if (kmf_payload_available(payload) < 2) return;
    ++g_sent[payload[PB_HDR_MESSAGE_ID]];
}
}  // namespace

void WatchRequests() {
    for (auto& n : g_sent) n = 0;
    OnUi([] {
        CM_ComMgrDyn* d = CM_ComMgr_Instance()->dyn;
        // Already installed: a second call only restarts the counts. Saving again would make
        // g_trace_before point to RequestTrace itself, which would then call itself without end.
        if (d->trace == RequestTrace) return;
        g_trace_before = d->trace;
        g_mask_before = d->trace_mask;
        d->trace = RequestTrace;
        d->trace_mask |= kSendCodes;
    });
}

void UnwatchRequests() {
    OnUi([] {
        CM_ComMgrDyn* d = CM_ComMgr_Instance()->dyn;
        // Restores the saved trace and mask only while RequestTrace is still the installed one, so
        // a trace set later isn't overwritten. The counts stay readable until the next
        // WatchRequests.
        if (d->trace != RequestTrace) return;
        d->trace = g_trace_before;
        d->trace_mask = g_mask_before;
    });
}

std::size_t RequestsSent(std::uint8_t message_id) { return g_sent[message_id]; }

}  // namespace jvm_pb
