// Crypto.signText on the booted phone with a certificate of the user's on
// the card. This phone's card reader refuses the card, so this program's
// double of the WIM interface (jvm_wim_core_double.h) plays it: the test
// makes the interface ready, gives it one WIM, the signing PIN's label and
// reference and the signature it answers, and stores a user certificate
// (made by openssl in the run) in
// the phone's store with a reference to the card's key. Every setting runs
// on the WIM server's task (APPL_PROT_TASK), as do the completions of the
// operations the double holds: the signing and the unblocking wait there
// until the test answers them with the card's status.
//   - decline: the text shown for signing, Cancel: "error:userCancel";
//   - the text, the certificate list, the PIN query; a wrong PIN (1781),
//     the PIN query again; a blocked PIN (1216), the unblock application:
//     PUK, new PIN, a 3-digit one refused (1214), 4 digits, confirmation,
//     unblocked (1206); the text again, the list, the PIN query, signed
//     (1202): the script's answer only after that note ended.
// At the end the certificate goes and the double gets its earlier answers
// back, as the later checks expect.

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "jvm_wim_core_double.h"
#include "cm_taskloop.h"
#include "cryptolib.h"
#include "host_probe.h"
#include "jvm_notes.h"
#include "jvm_wim_support.h"
#include "tasks.h"
#include "wap_sec_if.h"
#include "wim_cert_store.h"
#include "wim_cert_struct.h"
#include "wim_pemba.h"
#include "wimui_cryptomgr.h"
#include "wimui_unblk.h"
#include "wimi_wm.h"

namespace wim_test {

namespace {

using host_probe::HeardSince;
using host_probe::Mark;
using host_probe::Press;

// ---- Calls on the WIM server's task ----

constexpr std::uint16_t kWimTaskEvent = 0x1E76;

struct WimCall {
    std::function<void()> call;
    std::atomic<bool> done{false};
};

int TakeWimCall(CM_SimpleEvent* e) {
    if (CM_SimpleEvent_Id(e) != kWimTaskEvent || CM_SimpleEvent_Count(e) != 1) return 0;
    auto* c = reinterpret_cast<WimCall*>(e->args[0]);
    c->call();
    c->done.store(true);
    return 0;  // the loop frees the block
}

// Runs `call` on APPL_PROT_TASK; false when it did not run in time (what
// it writes must then outlive the caller).
bool OnWimTask(std::function<void()> call) {
    tasks::appl_prot_task_events_use(TakeWimCall);
    auto* c = new WimCall;
    c->call = std::move(call);
    constexpr std::uint16_t kOneArgument = 1 << 14;
    if (appl_prot_event_post_from_host(kOneArgument | kWimTaskEvent, reinterpret_cast<SimWord>(c), 0, 0) != 0) {
        delete c;
        return false;
    }
    if (!WaitFor([c] { return c->done.load(); })) return false;
    delete c;
    return true;
}

// ---- The card the double plays ----

const std::string kCertLabel = "Card User";
const std::vector<std::uint8_t> kKeyReference = {2, WIM_REF_KEY, 0x51, 0x01};
const std::vector<std::uint8_t> kPinReference = {2, 0, 0x52, 0x01};
const std::vector<std::uint8_t> kSignature = {0x30, 0x12, 0x02, 0x01, 0x01, 0x04, 0x0D, 'P', 'a', 'y',
                                              ' ',  '1',  '0',  ' ',  'E',  'U',  'R',  0x00, 0xA5};

// The signature as the script engine hands it to the script: base64.
std::string Base64(const std::vector<std::uint8_t>& bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t rest = bytes.size() - i;
        const unsigned group = bytes[i] << 16 | (rest > 1 ? bytes[i + 1] << 8 : 0) | (rest > 2 ? bytes[i + 2] : 0);
        out += kAlphabet[group >> 18 & 63];
        out += kAlphabet[group >> 12 & 63];
        out += rest > 1 ? kAlphabet[group >> 6 & 63] : '=';
        out += rest > 2 ? kAlphabet[group & 63] : '=';
    }
    return out;
}

// A user's certificate made by openssl now, as DER; empty on failure.
std::string MakeUserCert() {
    std::string folder = "/tmp/r740-wim-user-XXXXXX";
    if (!::mkdtemp(folder.data())) return {};
    const std::string command = "openssl req -x509 -newkey rsa:1024 -sha1 -nodes -keyout " + folder +
                                "/key.pem -subj '/CN=Card User' -days 30 -outform DER -out " + folder +
                                "/user.der > /dev/null 2>&1";
    std::string der;
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(folder + "/user.der", std::ios::binary);
        der.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove_all(folder);
    return der;
}

// What the double answered before the check, and how many calls it had
// seen.
struct Before {
    std::uint8_t availability = 0;
    WimCoreDoubleAnswer answer{};
    std::size_t calls = 0;
};

// The PIN and signing calls the card saw after the first `from` calls, with
// the lengths of what they carried.
std::vector<std::string> CardCalls(std::size_t from) {
    auto calls = std::make_shared<std::vector<std::string>>();
    OnWimTask([calls] { *calls = wim_core_double_calls(); });
    std::vector<std::string> out;
    for (std::size_t i = from; i < calls->size(); ++i)
        if ((*calls)[i].rfind("pin_", 0) == 0 || (*calls)[i].rfind("sign_text", 0) == 0) out.push_back((*calls)[i]);
    return out;
}

std::uint8_t* Copy(const void* data, std::size_t length) {
    return static_cast<std::uint8_t*>(wim_pemba_memdup(data, static_cast<std::uint32_t>(length)));
}

// On the WIM task: the user's certificate saved in the phone store with
// the card key's reference; the store's status.
std::uint8_t SaveUserCert(const std::string& der) {
    auto* record = static_cast<WimCertSaveRecord*>(wim_pemba_calloc(sizeof(WimCertSaveRecord)));
    if (!record) return WIM_STATUS_NO_MEMORY;
    std::uint8_t keyHash[20];
    std::uint16_t length = 0;
    cryptolib_hash(CRYPTOLIB_SHA1, reinterpret_cast<const std::uint8_t*>(der.data()),
                   static_cast<std::uint32_t>(der.size()), keyHash, &length);
    std::vector<std::uint8_t> reference(WIM_REFERENCE_SIZE, 0);
    std::copy(kKeyReference.begin(), kKeyReference.end(), reference.begin());
    record->type = WIM_CERT_TYPE_X509;
    record->flags = WIM_DS_FLAG_USER;
    record->length = static_cast<std::uint16_t>(der.size());
    record->labelLength = static_cast<std::uint8_t>(kCertLabel.size());
    record->label = Copy(kCertLabel.data(), kCertLabel.size());
    record->keyHash = Copy(keyHash, sizeof keyHash);
    record->data = Copy(der.data(), der.size());
    record->reference = Copy(reference.data(), reference.size());
    return wim_ds_cert_save(record, 0, nullptr);
}

// On the WIM task: every user's certificate in the phone store, deleted;
// how many there were.
int DeleteUserCerts() {
    auto* filter = static_cast<WimCertFilter*>(wim_pemba_calloc(sizeof(WimCertFilter)));
    if (!filter) return -1;
    filter->value = WIM_DS_FLAG_USER | 0x20;  // any WIM
    WimListNode* list = nullptr;
    std::uint8_t count = 0;
    (void)wim_ds_cert_list(filter, &list, &count);
    int n = 0;
    for (WimListNode* node = list; node; node = node->next, ++n)
        if (node->reference) (void)wim_ds_cert_delete(nullptr, Copy(node->reference, WIM_REFERENCE_SIZE), 0);
    wim_pemba_free_store_list(list);
    return n;
}

// ---- The sign flow on the UI task ----

enum : std::uint32_t { kStepChosen = 1, kStepSigned = 2, kStepWrongPin = 3, kStepBlocked = 4 };
enum : std::uint32_t { kDialogViewer = 1, kDialogList = 2, kDialogPin = 4, kDialogNote = 5 };
enum : std::uint32_t { kUnblkPuk = 1, kUnblkNewPin = 2, kUnblkShort = 3, kUnblkConfirm = 4, kUnblkResult = 7 };

struct FlowState {
    std::uint32_t step = 0xFFFF;
    std::uint32_t dialog = 0xFFFF;
    bool viewer = false, list = false, query = false, panel = false;
    std::uint32_t unblk = 0;
};

FlowState Flow() {
    auto s = std::make_shared<FlowState>();
    OnUiTask([s] {
        s->step = wimui_cryptomgr_sign_step();
        s->dialog = wimui_cryptomgr_dialog_state();
        s->viewer = wimui_cryptomgr_viewer() != nullptr;
        s->list = wimui_cryptomgr_list() != nullptr;
        s->query = wimui_cryptomgr_query() != nullptr;
        const WAPSecIf* self = WAPSecIf_Get();
        s->panel = self && self->app.handle != 0;
        s->unblk = WimUnblk_StepForTest(wimui_cryptomgr_unblk());
    });
    return *s;
}

template <class Pred>
bool Reached(std::ostringstream& problems, const char* what, Pred pred) {
    if (WaitFor([&pred] { return pred(Flow()); })) return true;
    const FlowState s = Flow();
    problems << "the sign flow did not reach " << what << " (step " << s.step << ", dialog " << s.dialog
             << ", unblock step " << s.unblk << ")\n";
    return false;
}

// Whether the script has been answered since `mark`: sig set to anything
// but the start card's "none".
bool Answered(int mark) {
    const std::string heard = " | " + HeardSince(mark) + " | ";
    const std::string item = " | sig=";
    for (std::size_t at = heard.find(item); at != std::string::npos; at = heard.find(item, at + 1))
        if (heard.compare(at + item.size(), 7, "none | ") != 0) return true;
    return false;
}

void Type(const std::string& digits) {
    for (char c : digits) Press(host_probe::KeyDigit(c - '0'));
}

// The double's answer for every later gated call (on the WIM task).
void CoreAnswers(std::uint8_t status, bool inside) {
    OnWimTask([status, inside] { wim_core_double_answer(status, inside); });
}

// The operation the double holds, answered with `status` on the WIM task
// once it is held.
bool CardAnswers(std::ostringstream& problems, const char* what, std::uint8_t status) {
    const bool done = WaitFor([status] {
        auto answered = std::make_shared<bool>(false);
        OnWimTask([answered, status] { *answered = wim_core_double_complete(status); });
        return *answered;
    });
    if (!done) problems << "the card was never asked for " << what << "\n";
    return done;
}

// A note of the flow (or of the unblock application), reached by `state`:
// held while compared, then ended from inside the phone.
template <class Pred>
bool FlowNote(std::ostringstream& problems, const char* golden, Pred state) {
    if (!Reached(problems, golden, state)) return false;
    if (!jvm_notes::Hold(kWaitMs)) {
        problems << "the note of " << golden << " could not be held\n";
        return false;
    }
    DisplayShows(problems, golden);
    if (!jvm_notes::RunOut(kWaitMs)) problems << "the note of " << golden << " could not be ended\n";
    return true;
}

// The deck's link followed: the text shown for signing.
bool TextShown(std::ostringstream& problems) {
    if (!Reached(problems, "the text", [](const FlowState& s) { return s.dialog == kDialogViewer && s.viewer; }))
        return false;
    DisplayShows(problems, "wim_sign_text.png");
    return true;
}

// Sign on the text, the certificate list, Select: the PIN query.
bool ToPinQuery(std::ostringstream& problems) {
    Press(host_probe::kKeyLeftSoft);
    if (!Reached(problems, "the certificate list", [](const FlowState& s) { return s.dialog == kDialogList && s.list; }))
        return false;
    DisplayShows(problems, "wim_sign_certs.png");
    Press(host_probe::kKeyLeftSoft);
    if (!Reached(problems, "the PIN query", [](const FlowState& s) { return s.dialog == kDialogPin && s.query; }))
        return false;
    DisplayShows(problems, "wim_sign_pin.png");
    return true;
}

// A PIN typed and accepted: the wait panel while the card signs.
bool PinSent(std::ostringstream& problems, const std::string& pin) {
    Type(pin);
    Press(host_probe::kKeyLeftSoft);
    return Reached(problems, "the wait panel",
                   [](const FlowState& s) { return s.step == kStepChosen && s.dialog == 0 && s.panel; });
}

// A code typed into one of the unblock application's queries.
bool UnblockQuery(std::ostringstream& problems, std::uint32_t step, const char* golden, const std::string& code) {
    if (!Reached(problems, golden, [step](const FlowState& s) { return s.unblk == step; })) return false;
    DisplayShows(problems, golden);
    Type(code);
    Press(host_probe::kKeyLeftSoft);
    return true;
}

void Scenario(std::ostringstream& problems) {
    // Decline: Cancel on the text.
    if (!Open(problems, "sign.wml")) return;
    int mark = Mark();
    Press(host_probe::kKeySend);
    if (!TextShown(problems)) return;
    Press(host_probe::kKeyRightSoft);
    if (!Heard(problems, mark, "sig=error:userCancel"))
        problems << "the script: sig did not become error:userCancel (" << HeardSince(mark) << ")\n";
    if (!Heard(problems, mark, "pushed " + g_base + "sign.wml#done"))
        problems << "the script did not go to #done (" << HeardSince(mark) << ")\n";
    DisplayShows(problems, "wim_sign_cancelled.png");

    // A wrong PIN, then a blocked one.
    if (!Open(problems, "sign.wml")) return;
    mark = Mark();
    Press(host_probe::kKeySend);
    if (!TextShown(problems) || !ToPinQuery(problems)) return;
    CoreAnswers(WIM_STATUS_PENDING, false);  // the card takes its time to sign
    if (!PinSent(problems, "1111")) return;
    DisplayShows(problems, "wim_sign_wait.png");
    if (!CardAnswers(problems, "a signature", 2)) return;
    if (!FlowNote(problems, "wim_sign_wrong_pin.png",
                  [](const FlowState& s) { return s.step == kStepWrongPin && s.dialog == kDialogNote; }))
        return;
    if (!Reached(problems, "the PIN query again", [](const FlowState& s) {
            return s.step == kStepChosen && s.dialog == kDialogPin && s.query;
        }))
        return;
    DisplayShows(problems, "wim_sign_pin.png");
    if (!PinSent(problems, "2222") || !CardAnswers(problems, "a signature", 3)) return;
    if (!FlowNote(problems, "wim_sign_blocked.png",
                  [](const FlowState& s) { return s.step == kStepBlocked && s.dialog == kDialogNote; }))
        return;

    // The unblock application: the PIN's status, PUK, a new PIN too short,
    // one of 4 digits, its confirmation, the card unblocks.
    if (!CardAnswers(problems, "the PIN's status", 0)) return;
    if (!UnblockQuery(problems, kUnblkPuk, "wim_unblock_puk.png", "12345678")) return;
    if (!UnblockQuery(problems, kUnblkNewPin, "wim_unblock_new_pin.png", "123")) return;
    if (!FlowNote(problems, "wim_unblock_too_short.png", [](const FlowState& s) { return s.unblk == kUnblkShort; }))
        return;
    if (!UnblockQuery(problems, kUnblkNewPin, "wim_unblock_new_pin.png", "4321")) return;
    if (!UnblockQuery(problems, kUnblkConfirm, "wim_unblock_confirm.png", "4321")) return;
    if (!CardAnswers(problems, "the unblocking", 0)) return;
    if (!FlowNote(problems, "wim_unblock_done.png", [](const FlowState& s) { return s.unblk == kUnblkResult; }))
        return;

    // The text again; signed with the new PIN.
    CoreAnswers(WIM_STATUS_OK, true);
    if (!TextShown(problems) || !ToPinQuery(problems)) return;
    CoreAnswers(WIM_STATUS_PENDING, false);
    if (!PinSent(problems, "4321") || !CardAnswers(problems, "a signature", 0)) return;
    if (Answered(mark)) problems << "the script was answered before the signing ended (" << HeardSince(mark) << ")\n";
    // The note held: no answer while it shows.
    if (!Reached(problems, "the signed note",
                 [](const FlowState& s) { return s.step == kStepSigned && s.dialog == kDialogNote; }) ||
        !jvm_notes::Hold(kWaitMs)) {
        problems << "the signed note could not be held\n";
        return;
    }
    DisplayShows(problems, "wim_sign_signed.png");
    if (Answered(mark)) problems << "the script was answered while the note showed (" << HeardSince(mark) << ")\n";
    if (!jvm_notes::RunOut(kWaitMs)) problems << "the signed note could not be ended\n";
    const std::string expected = "sig=" + Base64(kSignature);
    if (!Heard(problems, mark, expected))
        problems << "the script: no " << expected << " (" << HeardSince(mark) << ")\n";
    if (!Heard(problems, mark, "pushed " + g_base + "sign.wml#done"))
        problems << "the script did not go to #done (" << HeardSince(mark) << ")\n";
    DisplayShows(problems, "wim_sign_signature.png");
}

}  // namespace

void CheckSignCard(std::ostringstream& problems) {
    if (g_base.empty()) return;
    const std::string der = MakeUserCert();
    if (der.empty()) {
        problems << "openssl made no user certificate\n";
        return;
    }
    auto before = std::make_shared<Before>();
    auto saved = std::make_shared<int>(-1);
    if (!OnWimTask([before, saved, der] {
            before->availability = wimi_interface_state();
            before->answer = wim_core_double_answer_get();
            before->calls = wim_core_double_calls().size();
            // The card's WIM application open: the interface ready.
            wim_core_double_state_set(WIM_STATUS_OK);
            wim_core_double_wims({"Card"});
            wim_core_double_pin_record(true, "Signing", kPinReference);
            wim_core_double_signature(kSignature);
            wim_core_double_answer(WIM_STATUS_OK, true);
            *saved = SaveUserCert(der);
        })) {
        problems << "the WIM server's task did not run the card's setting\n";
        return;
    }
    if (*saved != WIM_STATUS_OK) problems << "the user's certificate was not stored (" << *saved << ")\n";
    if (*saved == WIM_STATUS_OK) {
        Scenario(problems);
        // The card got the text and each PIN as typed (content type 1,
        // options 0, 10 bytes of text, 4 of PIN), the PUK of 8 digits with
        // the new PIN of 4.
        const std::string sign = "sign_text 1 0 10 4", status = "pin_status 2";
        const std::vector<std::string> expected = {status, sign, sign, status, "pin_unblock 8 4", status, sign};
        const std::vector<std::string> seen = CardCalls(before->calls);
        if (seen != expected) {
            problems << "the card saw:";
            for (const std::string& call : seen) problems << " [" << call << "]";
            problems << "\n";
        }
    }

    // The phone as the later checks expect it.
    auto deleted = std::make_shared<int>(-1);
    if (!OnWimTask([before, deleted] {
            *deleted = DeleteUserCerts();
            wim_core_double_wims({});
            wim_core_double_pin_record(false);
            wim_core_double_signature({});
            wim_core_double_answer(before->answer.status, before->answer.inside);
            wim_core_double_state_set(before->availability);
        }))
        problems << "the WIM server's task did not put the card back\n";
    else if (*saved == WIM_STATUS_OK && *deleted != 1)
        problems << *deleted << " user's certificates deleted where 1 was stored\n";
    tasks::appl_prot_task_events_use(nullptr);
}

}  // namespace wim_test
