// MMS on the booted phone: two boots through the Java host, each in a
// process and Java VM of its own, on one data folder, with an MMS centre of
// the test's (mms_server.py on 127.0.0.1, which lives across both) named by
// the MMS connection settings the test stores. The PC folders are the
// properties "inbox" and "outbox", set through the host before power-on.
// Every PDU the test gives the phone is made at test time by our codec
// (the JPEG part by libjpeg) and read by tshark's MMS dissector too; every
// PDU the phone posts is read by both.
//
// The first boot, in order:
//   - an m-retrieve-conf (subject "Hello", a text and a JPEG part) written
//     into the PC's inbox folder leaves the folder and is listed by a view
//     of INBOX with its subject and sender;
//   - with 150 messages stored the received-message observer hears that
//     there is no room; one deleted, RetrySave saves the message;
//   - MmsEngine::SendNew of an m-send-req writes one ".mms" file into the
//     outbox folder (its bytes the message's encoding, no temporary file
//     left), the host hears the "Sent" report and the message is in SENT
//     with settings item 4 on, in no folder with it off;
//   - an m-notification-ind in a WSP push (WDP port 2948) in a short
//     message, given to the network simulation as a raw SMS test file,
//     takes a slot of the notification store; the centre logs the GET of
//     its content location, the message lands in INBOX, and the centre gets
//     a POST of an m-notifyresp-ind with the notification's transaction id
//     and status 0x81; the slot ends handled;
//   - the same push again is neither stored nor fetched; with settings item
//     1 at 0 a new one is not stored; one whose content location is
//     "file:///etc/hostname" is never fetched and lands nothing;
//   - a second notification is fetched and its acceptance's POST held by
//     the centre: the boot ends with it pending (phase 3 stored).
// The second boot, without the "outbox" property:
//   - the pending acceptance sends the m-notifyresp-ind again and retrieves
//     nothing;
//   - a send posts the m-send-req to the centre, whose m-send-conf with
//     the request's transaction id completes it.
//
// The program itself starts the centre and runs the two boots as its own
// children (R740_MMS_PHASE names the boot), one after the other.

#include <jni.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "SimMms.h"
#include "SimOS.h"
#include "engine_contexts.h"
#include "engine_runner.h"
#include "jvm_driver.h"
#include "jvm_mms_support.h"
#include "inbox_lib.h"
#include "kavo_rpc.h"
#include "message_folder_store.h"
#include "message_reference.h"
#include "message_storage.h"
#include "messages_view.h"
#include "messaging_task_runner.h"
#include "mms_bearer_scheduler.h"
#include "mms_engine.h"
#include "mms_job_engine.h"
#include "mms_message.h"
#include "mms_test_jpeg.h"
#include "mms_received_observer.h"
#include "mms_service.h"
#include "mms_pdu.h"
#include "notification_store.h"
#include "os_mem.h"
#include "page_site.h"
#include "settings_records.h"
#include "setting_values.h"
#include "sim_server.h"
#include "sms_sim.h"
#include "ui_task_runner.h"
#include "wapsett_store.h"

namespace {

using namespace jvm_mms;
namespace fsys = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr int kWaitMs = 60000;
// A boot: start, checks and shutdown.
constexpr int kBootLimitSeconds = 430;
constexpr std::uint16_t kMessagingCall = 0x1E76;
constexpr std::uint16_t kUiCall = 0x1E77;
constexpr char kMmsType[] = "application/vnd.wap.mms-message";
constexpr char kPhase[] = "R740_MMS_PHASE";
constexpr char kWork[] = "R740_MMS_WORK";
constexpr char kCentreBase[] = "R740_MMS_CENTRE";
constexpr char kBootMark[] = "BOOT 2";

template <class Pred>
bool WaitFor(Pred done) {
    return JvmWaitFor(done, kWaitMs);
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Written under another name first, then renamed: a reader never sees part
// of it.
void WriteWhole(const std::string& path, const Bytes& bytes) {
    WriteFile(path + ".part", bytes);
    fsys::rename(path + ".part", path);
}

Bytes FromHex(const std::string& s) {
    Bytes b;
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) b.push_back(static_cast<std::uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)));
    return b;
}

// ---- The folders both boots share ----

struct Work {
    std::string root;    // everything below is in it
    std::string data;    // the phone's data folder (XDG_DATA_HOME)
    std::string inbox;   // the PC's MMS folders
    std::string outbox;
    std::string centre;  // what the centre serves, and its control files
    std::string log;     // the centre's log
    std::string base;    // "http://127.0.0.1:PORT/"
};

Work WorkAt(const std::string& root) {
    return {root, root + "/data", root + "/inbox", root + "/outbox", root + "/centre", root + "/centre.log", ""};
}

Work g_work;

// ---- The centre's log ----

std::vector<std::string> CentreLog() {
    std::vector<std::string> lines;
    std::ifstream in(g_work.log);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// The log from the second boot's mark on (the whole log in the first).
std::vector<std::string> ThisBootsLog() {
    std::vector<std::string> lines = CentreLog();
    const auto mark = std::find(lines.begin(), lines.end(), kBootMark);
    if (mark != lines.end()) lines.erase(lines.begin(), mark + 1);
    return lines;
}

int Count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

struct Post {
    std::string path, type;
    Bytes body;
};

// This boot's POSTs so far, in order.
std::vector<Post> Posts() {
    std::vector<Post> posts;
    const std::vector<std::string> lines = ThisBootsLog();
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
        if (lines[i].rfind("POST ", 0) != 0) continue;
        if (lines[i + 1].rfind("TYPE ", 0) != 0 || lines[i + 2].rfind("BODY ", 0) != 0) continue;
        posts.push_back({lines[i].substr(5), lines[i + 1].substr(5), FromHex(lines[i + 2].substr(5))});
    }
    return posts;
}

// The media type of a Content-Type value: before its parameters, in lower
// case (the URL loader names a charset after it).
std::string MediaType(const std::string& value) {
    std::string type = value.substr(0, value.find(';'));
    while (!type.empty() && type.back() == ' ') type.pop_back();
    for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return type;
}

// ---- Calls on MESSAGING_TASK ----

StorageEngineContext* Storage() { return engine_globals().storage_context; }

using mms_samples::MakeJpeg;

constexpr char kSender[] = "+447700900123/TYPE=PLMN";
constexpr char kText[] = "Hello from the PC";

// An m-retrieve-conf from kSender with `subject`, a multipart/mixed body of
// a text part and the JPEG.
Bytes RetrieveConf(const char* transaction, const char* subject, const Bytes& jpeg) {
    Bytes pdu;
    OnMessaging([&] {
        MmsMessage* m = Bare(MMS_M_RETRIEVE_CONF, transaction);
        bool ok = m && m->SetMessageId((std::string(transaction) + "@127.0.0.1").c_str()) && SetFrom(m, kSender) &&
                  SetTo(m, "+447700900999/TYPE=PLMN") && m->SetSubject(subject, nullptr) &&
                  m->SetDate(0x2000000u) && m->SetContentType(Type("multipart", "mixed"));
        auto* text = ok ? new MmsPart : nullptr;
        ok = text && text->SetContentType(Type("text", "plain")) && text->SetContentLocation("text.txt") &&
             text->SetBody(reinterpret_cast<const std::uint8_t*>(kText), sizeof kText - 1, MMS_BODY_COPY) &&
             m->AppendPart(text);
        if (!ok && text) delete text;
        auto* image = ok ? new MmsPart : nullptr;
        ok = image && image->SetContentType(Type("image", "jpeg")) && image->SetContentLocation("photo.jpg") &&
             image->SetBody(jpeg.data(), static_cast<std::uint32_t>(jpeg.size()), MMS_BODY_COPY) &&
             m->AppendPart(image);
        if (!ok && image) delete image;
        pdu = ok ? Encode(m) : (delete m, Bytes());
    });
    return pdu;
}

// An m-notification-ind of a personal message of `size` octets at
// `location`.
Bytes NotificationInd(const char* transaction, const std::string& location) {
    Bytes pdu;
    OnMessaging([&] {
        MmsMessage* m = Bare(MMS_M_NOTIFICATION_IND, transaction);
        const bool ok = m && SetFrom(m, "+447700900123/TYPE=PLMN") && m->SetMessageClass("Personal") &&
                        m->SetMessageSize(2000) && m->SetContentLocation(location.c_str());
        if (ok) {
            auto* expiry = new MmsTimeField;
            if (expiry) expiry->Set(false, 86400);
            pdu = expiry && m->SetHeaderObject("X-Mms-Expiry", expiry) ? Encode(m) : (delete m, Bytes());
        } else {
            delete m;
        }
    });
    return pdu;
}

// An m-send-conf of `transaction`: status Ok (0x80) with a message id.
Bytes SendConf(const std::string& transaction) {
    Bytes pdu;
    OnMessaging([&] {
        MmsMessage* m = Bare(MMS_M_SEND_CONF, transaction.c_str());
        const bool ok = m && m->SetResponseStatus(0x80) && m->SetMessageId("sent-1@127.0.0.1");
        pdu = ok ? Encode(m) : (delete m, Bytes());
    });
    return pdu;
}

// ---- tshark's reading ----

using Section = std::vector<std::pair<std::string, std::string>>;

std::string RunCommand(const std::string& command, int& status) {
    std::string output;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) {
        status = -1;
        return output;
    }
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) output.append(buffer, n);
    status = ::pclose(p);
    return output;
}

// tshark's fields directly under the MMS tree of the PDU, carried as the
// body of an HTTP 200 response of type application/vnd.wap.mms-message
// (text2pcap makes the capture); empty, with a problem, when tshark did not
// read it as MMS.
Section Dissect(std::ostringstream& problems, const Bytes& pdu, const char* what) {
    const std::string dir = g_work.root + "/tshark";
    fsys::create_directories(dir);
    const std::string dump = dir + "/pdu.txt", capture = dir + "/pdu.pcap";
    {
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/vnd.wap.mms-message\r\n"
                                 "Content-Length: " + std::to_string(pdu.size()) + "\r\n\r\n";
        Bytes packet(head.begin(), head.end());
        packet.insert(packet.end(), pdu.begin(), pdu.end());
        std::ofstream f(dump);
        f << "000000";
        char hex[4];
        for (std::uint8_t b : packet) {
            std::snprintf(hex, sizeof hex, " %02x", b);
            f << hex;
        }
        f << "\n";
    }
    int status = 0;
    const std::string made = RunCommand("text2pcap -T 80,40000 '" + dump + "' '" + capture + "' 2>&1", status);
    if (status != 0) {
        problems << what << ": text2pcap failed: " << made << "\n";
        return {};
    }
    const std::string text = RunCommand("tshark -r '" + capture + "' -V 2>&1", status);
    if (status != 0) {
        problems << what << ": tshark failed: " << text << "\n";
        return {};
    }
    Section section;
    bool inside = false, seen = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("MMS Message Encapsulation", 0) == 0) {
            inside = seen = true;
            continue;
        }
        if (line.empty() || line[0] != ' ') {
            inside = false;
            continue;
        }
        if (!inside || line.size() < 5 || line.compare(0, 4, "    ") != 0 || line[4] == ' ') continue;
        const std::size_t colon = line.find(": ");
        if (colon != std::string::npos) section.emplace_back(line.substr(4, colon - 4), line.substr(colon + 2));
    }
    if (!seen) problems << what << ": tshark did not read it as MMS:\n" << text << "\n";
    return section;
}

std::string ValueOf(const Section& s, const std::string& name) {
    for (const auto& [n, v] : s)
        if (n == name) return v;
    return "<absent>";
}

// The code in "Name (0x82)"; -1 without one.
int CodeOf(const std::string& value) {
    const std::size_t at = value.rfind("(0x");
    return at == std::string::npos ? -1 : static_cast<int>(std::strtol(value.c_str() + at + 3, nullptr, 16));
}

// Checks that tshark reads the PDU as message type `type` with the
// transaction id (when given) and each of `fields` equal.
void CheckTshark(std::ostringstream& problems, const Bytes& pdu, const char* what, int type, const std::string& transaction,
                 std::initializer_list<std::pair<const char*, const char*>> fields = {}) {
    const Section s = Dissect(problems, pdu, what);
    if (s.empty()) return;
    if (CodeOf(ValueOf(s, "X-Mms-Message-Type")) != type)
        problems << what << ": tshark reads message type " << ValueOf(s, "X-Mms-Message-Type") << "\n";
    if (!transaction.empty() && ValueOf(s, "X-Mms-Transaction-ID") != transaction)
        problems << what << ": tshark reads transaction id " << ValueOf(s, "X-Mms-Transaction-ID") << "\n";
    for (const auto& [name, value] : fields)
        if (ValueOf(s, name) != value) problems << what << ": tshark reads " << name << " " << ValueOf(s, name) << "\n";
}

// ---- The phone's storage, on MESSAGING_TASK ----

std::string Ascii(const ucs2_char* text) {
    std::string s;
    for (const ucs2_char* c = text; c && *c; ++c) s.push_back(*c < 0x80 ? static_cast<char>(*c) : '?');
    return s;
}

struct Listed {
    std::string subject, address;
};

struct ViewWaiter final : MessagesViewObserver {
    std::atomic<int> state{0};  // 1 filled, 2 failed
    std::uint8_t code = 0;
    void filled() override { state.store(1); }
    void failed(std::uint8_t c) override {
        code = c;
        state.store(2);
    }
};

// A view of the folder, listed: its messages in the built-in order; false
// (and a problem) when it could not be listed.
bool List(std::ostringstream& problems, std::uint32_t folder, std::vector<Listed>& out) {
    // A view that never answers keeps pointing to its waiter: then neither
    // is freed.
    auto* waiter = new ViewWaiter;
    auto view = std::make_shared<MessagesView*>(nullptr);
    auto submitted = std::make_shared<int>(-1);
    OnMessaging([waiter, view, submitted, folder] {
        StorageEngineContext* c = Storage();
        MessageStorage* s = c ? c->message_storage() : nullptr;
        if (!s || !s->transaction_manager()) return;
        *view = new MessagesView(folder, s->transaction_manager());
        if (*view) *submitted = (*view)->refresh(waiter);
    });
    if (*submitted != 0) {
        problems << "folder " << folder << " could not be listed: the submit gave " << *submitted << "\n";
        OnMessaging([view] { delete *view; });
        delete waiter;
        return false;
    }
    if (!WaitFor([waiter] { return waiter->state.load() != 0; })) {
        problems << "folder " << folder << ": its view was never filled\n";
        return false;
    }
    auto listed = std::make_shared<std::vector<Listed>>();
    OnMessaging([view, listed] {
        for (std::uint32_t i = 0; i < (*view)->count(); ++i) {
            const MessageReference* r = (*view)->at(i);
            if (r) listed->push_back({Ascii(r->subject()), Ascii(r->address())});
        }
        delete *view;
    });
    const bool ok = waiter->state.load() == 1;
    if (!ok) problems << "folder " << folder << " could not be listed: code " << int(waiter->code) << "\n";
    delete waiter;
    out = *listed;
    return ok;
}

// The folder's messages with `subject`; -1 when it could not be listed.
int WithSubject(std::ostringstream& problems, std::uint32_t folder, const std::string& subject) {
    std::vector<Listed> listed;
    if (!List(problems, folder, listed)) return -1;
    return static_cast<int>(std::count_if(listed.begin(), listed.end(), [&](const Listed& l) { return l.subject == subject; }));
}

// Waits until the folder holds `count` messages with the subject.
bool FolderComesToHold(std::ostringstream& problems, std::uint32_t folder, const std::string& subject, int count) {
    std::ostringstream quiet;
    if (WaitFor([&] { return WithSubject(quiet, folder, subject) == count; })) return true;
    problems << "folder " << folder << " holds " << WithSubject(problems, folder, subject) << " messages \"" << subject
             << "\", not " << count << "\n";
    return false;
}

// ---- The notification store, on MESSAGING_TASK ----

struct SlotRecord {
    int slot;
    bool used;   // waiting, not done
    int phase;
    int status;  // the status it came with
    std::string transaction, location;
};

// Every slot that holds a record, the done ones among them (empty when
// there is no store).
std::vector<SlotRecord> Slots() {
    auto out = std::make_shared<std::vector<SlotRecord>>();
    OnMessaging([out] {
        StorageEngineContext* c = Storage();
        auto* store = c ? static_cast<NotificationStore*>(c->notification_store()) : nullptr;
        if (!store) return;
        std::uint8_t used[NotificationStore::kSlots];
        const std::uint32_t n = store->used_slots(used, NotificationStore::kSlots);
        for (std::uint8_t slot = 1; slot <= NotificationStore::kSlots; ++slot) {
            MmsNotificationEntry* e = store->load(slot);
            if (!e) continue;
            out->push_back({slot, std::find(used, used + n, slot) != used + n, e->GetPhase(), e->GetStatus(),
                            e->TransactionId(), e->ContentLocation()});
            delete e;
        }
    });
    return *out;
}

std::vector<SlotRecord> SlotsOf(const std::string& transaction) {
    std::vector<SlotRecord> all = Slots(), of;
    for (const SlotRecord& s : all)
        if (s.transaction == transaction) of.push_back(s);
    return of;
}

std::string Describe(const std::vector<SlotRecord>& slots) {
    std::ostringstream s;
    for (const SlotRecord& r : slots)
        s << " [slot " << r.slot << (r.used ? " waiting" : " done") << " phase " << r.phase << " status " << r.status
          << " " << r.transaction << " " << r.location << "]";
    return slots.empty() ? " none" : s.str();
}

// ---- The MMS settings (the engine's settings object B), on MESSAGING_TASK ----

// Sets item `which` (1 or 4) and stores the record; false when it could not.
bool SetItem(int which, std::uint8_t value) {
    auto done = std::make_shared<bool>(false);
    OnMessaging([done, which, value] {
        StorageEngineContext* c = Storage();
        auto* record = c ? static_cast<MmsSettingsRecord*>(c->settings_record()) : nullptr;
        if (!record) return;
        ByteSetting* item = which == 1 ? record->setting1() : which == 4 ? static_cast<ByteSetting*>(record->setting4()) : nullptr;
        *done = item && item->set(value) == 1 && record->save() == 1;
    });
    return *done;
}

// ---- The MMS engine, on MESSAGING_TASK ----

bool Settle(std::ostringstream& problems) {
    if (WaitFor(SchedulerSettled)) return true;
    problems << "the MMS engine's scheduler never came past its settling\n";
    return false;
}

// What the received-message observer heard.
struct Heard {
    std::mutex lock;
    int stored = 0;
    int no_room = 0;
    std::uint32_t missing = 0;
};
Heard g_received;
MmsReceivedObserver* g_observer = nullptr;

void HeardStored(void*, MessageReference* reference) {
    delete reference;
    std::lock_guard<std::mutex> guard(g_received.lock);
    ++g_received.stored;
}

void HeardNoRoom(void*, MmsMessage*, std::uint32_t missing) {
    std::lock_guard<std::mutex> guard(g_received.lock);
    ++g_received.no_room;
    g_received.missing = missing;
}

int StoredHeard() {
    std::lock_guard<std::mutex> guard(g_received.lock);
    return g_received.stored;
}

int NoRoomHeard() {
    std::lock_guard<std::mutex> guard(g_received.lock);
    return g_received.no_room;
}

// The test's observer given to the engine; false without an engine.
bool Observe(std::ostringstream& problems) {
    auto given = std::make_shared<bool>(false);
    OnMessaging([given] {
        MmsEngine* engine = mms_engine_current();
        if (!engine) return;
        if (!g_observer) g_observer = mms_received_observer_new(nullptr, HeardStored, HeardNoRoom);
        mms_engine_set_received_observer(engine, g_observer);
        *given = g_observer != nullptr;
    });
    if (!*given) problems << "there is no MMS engine to observe\n";
    return *given;
}

// What a send request's listener heard.
struct SendHeard final : MmsSendRequestListener {
    std::atomic<int> queued{0}, refused{0}, no_room{0}, gone{0};
    std::atomic<int> code{-1};
    void OnQueued(MessageReference* reference, MmsMessage* message) override {
        delete reference;
        delete message;
        ++queued;
    }
    void OnGone() override { ++gone; }
    void OnNoRoom(MmsMessage* message, std::uint8_t c, std::uint32_t) override {
        delete message;
        code = c;
        ++no_room;
    }
    void OnRefused(std::uint8_t c) override {
        code = c;
        ++refused;
    }
};

// ---- Deleting stored messages ----

struct DeleteHeard final : MessageReferenceObserver {
    std::atomic<int> removed{0}, failed{0};
    void loaded(MmsMessage* message) override { delete message; }
    void load_failed(std::uint8_t) override {}
    void moved(MessageReference* reference) override { delete reference; }
    void move_failed(std::uint8_t) override {}
    void delete_failed(std::uint8_t) override { ++failed; }
    void deleted() override { ++removed; }
    void rewrite_failed(MmsMessage* message, std::uint8_t, std::uint32_t) override { delete message; }
    void rewritten(MmsMessage* message) override { delete message; }
    void attributes_stored() override {}
    void storing_failed(std::uint8_t) override {}
};

// Deletes up to `most` messages with the subject from the folder; the
// count deleted, once each answered.
int DeleteWithSubject(std::ostringstream& problems, std::uint32_t folder, const std::string& subject, int most) {
    auto* heard = new DeleteHeard;  // kept when an answer never comes
    auto* waiter = new ViewWaiter;
    auto view = std::make_shared<MessagesView*>(nullptr);
    auto asked = std::make_shared<int>(0);
    auto copies = std::make_shared<std::vector<MessageReference*>>();
    OnMessaging([=] {
        StorageEngineContext* c = Storage();
        MessageStorage* s = c ? c->message_storage() : nullptr;
        if (!s || !s->transaction_manager()) return;
        *view = new MessagesView(folder, s->transaction_manager());
        if (*view && (*view)->refresh(waiter) != 0) waiter->failed(0xFF);
    });
    if (!WaitFor([waiter] { return waiter->state.load() != 0; }) || waiter->state.load() != 1) {
        problems << "folder " << folder << " could not be listed to delete from\n";
        return 0;
    }
    OnMessaging([=] {
        for (std::uint32_t i = 0; i < (*view)->count() && *asked < most; ++i) {
            const MessageReference* r = (*view)->at(i);
            if (!r || Ascii(r->subject()) != subject) continue;
            // The view's reference stays with the view; a copy is deleted.
            auto* copy = new MessageReference(*r);
            if (!copy) continue;
            copies->push_back(copy);
            if (copy->remove(heard) == 0) ++*asked;
        }
    });
    if (!WaitFor([=] { return heard->removed.load() + heard->failed.load() >= *asked; }))
        problems << "deleting from folder " << folder << ": " << heard->removed.load() << " of " << *asked
                 << " answered\n";
    if (heard->failed.load() > 0) problems << heard->failed.load() << " deletes failed in folder " << folder << "\n";
    const int deleted = heard->removed.load();
    const bool answered = heard->removed.load() + heard->failed.load() >= *asked;
    OnMessaging([view, copies] {
        for (MessageReference* r : *copies) delete r;
        delete *view;
    });
    delete waiter;
    if (answered) delete heard;
    return deleted;
}

// ---- The MMS connection settings, on KAVORPC_TASK ----

std::string g_centre_to_store;
constexpr char kCentreName[] = "Test centre";

// The active MMS set (type 1): a GPRS set without proxy whose home page is
// the centre's address.
std::uint16_t StoreMmsSet(KavoNOS_RPCMsg*) {
    constexpr std::uint8_t kSet = 0;
    if (WapSett_SetActiveSet(WAPSETT_TYPE_MMS, kSet) != 0 ||
        WapSett_WriteSetState(WAPSETT_TYPE_MMS, kSet, WAPSETT_BEARER_GPRS) != 0)
        return 2;
    std::uint8_t* field = nullptr;
    if (WapSett_ReadSetField(WAPSETT_TYPE_MMS, kSet, WAPSETT_BEARER_GPRS, &field) != 0) return 2;
    WapGprsRecord gprs;
    std::memcpy(&gprs, field, sizeof gprs);
    WapSett_Free(field);
    if (WapSett_WriteString(gprs.accessPoint, "mms", WAPSETT_MAX_GPRS_ACCESS_POINT) != 0) return 2;
    WapSettingSet* set = nullptr;
    if (WapSett_ReadSet(WAPSETT_TYPE_MMS, kSet, &set) != 0) return 2;
    set->noProxy = 1;
    const bool ok = WapSett_WriteString(set->name, kCentreName, WAPSETT_MAX_NAME) == 0 &&
                    WapSett_WriteString(set->homePage, g_centre_to_store.c_str(), WAPSETT_MAX_HOME_PAGE) == 0 &&
                    WapSett_WriteSet(WAPSETT_TYPE_MMS, kSet, set) == 0 && WapSett_MarkDefined(WAPSETT_TYPE_MMS, kSet) == 0;
    WapSett_Free(set);
    return ok ? 1 : 2;
}

// ---- The host, through JNI ----

jclass Probe(JNIEnv* env) { return env->FindClass("com/velto/vrx/test/PushProbe"); }

bool Listen(std::ostringstream& problems) {
    JNIEnv* env = JvmCurrentEnv();
    jclass probe = env ? Probe(env) : nullptr;
    if (!probe) {
        problems << "no PushProbe class\n";
        return false;
    }
    env->CallStaticVoidMethod(probe, env->GetStaticMethodID(probe, "listen", "()V"));
    return !JvmCallThrew(env, problems, "PushProbe.listen");
}

int g_heard = 0;  // what the content listener heard so far

// The next report the host's content listener hears that begins with
// `kind` ("Sent|"), skipping others; "" when none came within the wait.
std::string NextHeard(std::ostringstream& problems, const std::string& kind) {
    JNIEnv* env = JvmCurrentEnv();
    jclass probe = env ? Probe(env) : nullptr;
    if (!probe) return "";
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (std::chrono::steady_clock::now() < end) {
        auto text = static_cast<jstring>(env->CallStaticObjectMethod(
            probe, env->GetStaticMethodID(probe, "waitReceived", "(II)Ljava/lang/String;"), g_heard + 1, kWaitMs));
        if (JvmCallThrew(env, problems, "PushProbe.waitReceived") || !text) return "";
        const std::string heard = JvmString(env, text);
        env->DeleteLocalRef(text);
        ++g_heard;
        if (heard.rfind(kind, 0) == 0) return heard;
    }
    return "";
}

// ---- The network's short messages ----

int g_sms = 0;

// Gives the phone `pdu` as a WSP push in one short message: an SMS test
// file named on the simulation's short-message port (SMS-DELIVER with
// TP-UDHI from +447700900456, 8-bit data; WDP ports 2948 from 9200 in the
// user data header; then the connectionless push: transaction id, PDU type
// 0x06, the headers' length, application/vnd.wap.mms-message (0x3E) and
// X-Wap-Application-Id x-wap-application:mms.ua (0x2F, 0x04)). Waits for
// the phone's delivery report, which must accept it.
// With `mms` false, `pdu` is the whole WSP push.
void PushBySms(std::ostringstream& problems, const Bytes& pdu, const char* what, bool mms = true) {
    Bytes ud = {0x06, 0x05, 0x04, 0x0B, 0x84, 0x23, 0xF0};
    if (mms) ud.insert(ud.end(), {0x01, 0x06, 0x03, 0xBE, 0xAF, 0x84});
    ud.insert(ud.end(), pdu.begin(), pdu.end());
    if (pdu.empty() || ud.size() > 140) {
        problems << what << ": the push does not fit one short message: " << ud.size() << " octets\n";
        return;
    }
    Bytes tpdu = {0x44, 0x0C, 0x91, 0x44, 0x77, 0x00, 0x09, 0x40, 0x65, 0x00, 0x04,
                  0x40, 0x20, 0x10, 0x80, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(ud.size())};
    tpdu.insert(tpdu.end(), ud.begin(), ud.end());
    const std::string path = g_work.root + "/sms-" + std::to_string(++g_sms) + ".raw";
    WriteFile(path, tpdu);
    const std::size_t reported = sms_sim_report_causes().size();
    const SimHandle port = HWFind(SMS_SIM_PP_PORT_NAME);
    if (!port || HWOutput(port, static_cast<std::uint32_t>(path.size()), path.data()) != SIM_OK) {
        problems << what << ": the short-message test port took no file name\n";
        return;
    }
    if (!WaitFor([&] { return sms_sim_report_causes().size() > reported; })) {
        problems << what << ": the network got no delivery report\n";
    } else if (const std::uint8_t cause = sms_sim_report_causes()[reported]; cause != 0) {
        problems << what << ": the delivery report has cause " << int(cause) << "\n";
    }
}

// ---- The pushes handled ----

// The service indications the service inbox holds, counted on the UI task
// (0xFFFF when the call did not run).
unsigned Sis() {
    auto n = std::make_shared<unsigned>(0xFFFF);
    jvm_ui_runner::OnUiTask([n] { *n = InboxSi_Count(); }, kWaitMs);
    return *n;
}

int g_sis = 0;

// Whether every push given by SMS so far has been handled on MESSAGING_TASK:
// a service indication (compiled by xml2wbxml) pushed after them by SMS
// reaches the service inbox along the same road, whose content dispatcher
// hands the pushes on in order, so the earlier ones are queued on
// MESSAGING_TASK by then; a call posted there afterwards runs after them.
bool PushesHandled(std::ostringstream& problems) {
    const std::string name = g_work.root + "/mark-" + std::to_string(++g_sis);
    std::ofstream(name + ".xml")
        << "<?xml version=\"1.0\"?>\n"
           "<!DOCTYPE si PUBLIC \"-//WAPFORUM//DTD SI 1.0//EN\" \"http://www.wapforum.org/DTD/si.dtd\">\n"
           "<si><indication href=\"http://127.0.0.1/mark.html\" si-id=\"mark-"
        << g_sis << "\" action=\"signal-low\">Mark</indication></si>\n";
    int status = 0;
    const std::string log =
        RunCommand(std::string(R740_XML2WBXML) + " -o '" + name + ".sic' '" + name + ".xml' 2>&1", status);
    const Bytes si = status == 0 ? ReadFile(name + ".sic") : Bytes();
    if (si.empty()) {
        problems << "xml2wbxml refused the service indication:\n" << log << "\n";
        return false;
    }
    const unsigned before = Sis();
    // Connectionless push: transaction id, PDU type 0x06, one header byte,
    // application/vnd.wap.sic (0x2E).
    Bytes push = {0x01, 0x06, 0x01, 0xAE};
    push.insert(push.end(), si.begin(), si.end());
    PushBySms(problems, push, "the service indication after the pushes", false);
    if (!WaitFor([before] { return Sis() == before + 1; })) {
        problems << "the service indication after the pushes never reached the service inbox\n";
        return false;
    }
    return OnMessaging([] {});
}

// ---- The checks ----

Bytes g_jpeg;
constexpr char kHelloSubject[] = "Hello";
constexpr char kPushedSubject[] = "Pushed";
constexpr char kSecondSubject[] = "Second";
constexpr char kFirstTransaction[] = "N1-first";
constexpr char kSecondTransaction[] = "N2-second";
constexpr char kDroppedTransaction[] = "N3-dropped";
constexpr char kFileTransaction[] = "N4-file";

// The host listens for reports; the phone's card is ready (the short
// messages need it).
void CheckReady(std::ostringstream& problems) {
    Listen(problems);
    g_jpeg = MakeJpeg(32, 24);
    if (!WaitFor([] { return sim_srv_status_byte_get() == SIM_SRV_STATE_READY; }))
        problems << "the SIM server is not ready: state " << int(sim_srv_status_byte_get()) << "\n";
}

// The centre becomes the MMS connection settings' server (kept for the
// second boot).
void CheckSetUp(std::ostringstream& problems) {
    CheckReady(problems);
    g_centre_to_store = g_work.base;
    if (KavoNOS_RPC(StoreMmsSet, 0, 0, 0) != 1) problems << "the MMS connection settings could not be stored\n";
}

// An m-retrieve-conf written into the PC's inbox folder leaves it and is
// listed in INBOX with its subject and sender.
void CheckInboxFolder(std::ostringstream& problems) {
    const Bytes pdu = RetrieveConf("H1-hello", kHelloSubject, g_jpeg);
    if (pdu.empty()) {
        problems << "the m-retrieve-conf could not be encoded: " << EncodeResult() << "\n";
        return;
    }
    CheckTshark(problems, pdu, "the m-retrieve-conf", 0x84, "H1-hello", {{"Subject", kHelloSubject}});
    const int before = WithSubject(problems, MESSAGE_FOLDER_INBOX, kHelloSubject);
    const MmsReceivedSaves saves = mms_received_saves();
    const std::string file = g_work.inbox + "/hello.mms";
    WriteWhole(file, pdu);
    if (!WaitFor([&] { return !fsys::exists(file); })) problems << "the inbox file stayed in the PC's folder\n";
    if (!FolderComesToHold(problems, MESSAGE_FOLDER_INBOX, kHelloSubject, before + 1)) {
        const MmsReceivedSaves now = mms_received_saves();
        problems << "the saver of received messages: " << now.stored << " stored, " << now.failed << " not, before "
                 << saves.stored << " and " << saves.failed << "\n";
        return;
    }
    std::vector<Listed> listed;
    List(problems, MESSAGE_FOLDER_INBOX, listed);
    const auto hello = std::find_if(listed.begin(), listed.end(), [](const Listed& l) { return l.subject == kHelloSubject; });
    if (hello != listed.end() && hello->address.find("+447700900123") == std::string::npos)
        problems << "the inbox lists the message \"Hello\" from \"" << hello->address << "\"\n";
}

// The notifyresp the centre got for `transaction` in this boot, decoded by
// ours and read by tshark: status 0x81 (retrieved) or what `status` names.
void CheckNotifyResponse(std::ostringstream& problems, const std::string& transaction, std::uint8_t status) {
    const std::string what = "the m-notifyresp-ind of " + transaction;
    Post found;
    const bool came = WaitFor([&] {
        for (const Post& p : Posts()) {
            const Read r = Decode(p.body);
            if (r.type == MMS_M_NOTIFYRESP_IND && r.transaction == transaction) {
                found = p;
                return true;
            }
        }
        return false;
    });
    if (!came) {
        problems << what << " never came\n";
        return;
    }
    if (MediaType(found.type) != kMmsType) problems << what << " came as \"" << found.type << "\"\n";
    const Read r = Decode(found.body);
    if (r.status != status) problems << what << " has status 0x" << std::hex << int(r.status) << std::dec << "\n";
    const Section s = Dissect(problems, found.body, what.c_str());
    if (s.empty()) return;
    if (CodeOf(ValueOf(s, "X-Mms-Message-Type")) != MMS_M_NOTIFYRESP_IND)
        problems << what << ": tshark reads type " << ValueOf(s, "X-Mms-Message-Type") << "\n";
    if (ValueOf(s, "X-Mms-Transaction-ID") != transaction)
        problems << what << ": tshark reads transaction id " << ValueOf(s, "X-Mms-Transaction-ID") << "\n";
    if (CodeOf(ValueOf(s, "Status")) != status) problems << what << ": tshark reads status " << ValueOf(s, "Status") << "\n";
}

Bytes g_first_notification;

// A pushed notification by SMS: a slot, the GET of its location, the
// message in INBOX, the acceptance posted; the slot ends handled.
void CheckPushedNotification(std::ostringstream& problems) {
    Settle(problems);
    const Bytes served = RetrieveConf("R1-pushed", kPushedSubject, g_jpeg);
    WriteWhole(g_work.centre + "/m1", served);
    g_first_notification = NotificationInd(kFirstTransaction, g_work.base + "m1");
    CheckTshark(problems, g_first_notification, "the first m-notification-ind", 0x82, kFirstTransaction);
    const int before = WithSubject(problems, MESSAGE_FOLDER_INBOX, kPushedSubject);
    PushBySms(problems, g_first_notification, "the first notification");
    if (!WaitFor([] { return !SlotsOf(kFirstTransaction).empty(); }))
        problems << "the first notification took no slot:" << Describe(Slots()) << "\n";
    if (!WaitFor([] { return Count(ThisBootsLog(), "GET /m1") == 1; }))
        problems << "the centre saw no GET /m1\n";
    FolderComesToHold(problems, MESSAGE_FOLDER_INBOX, kPushedSubject, before + 1);
    CheckNotifyResponse(problems, kFirstTransaction, 0x81);
    if (!WaitFor([] {
            const std::vector<SlotRecord> s = SlotsOf(kFirstTransaction);
            return s.size() == 1 && !s[0].used && s[0].phase == notification_record::kHandled;
        }))
        problems << "the first notification's slot did not end handled:" << Describe(SlotsOf(kFirstTransaction)) << "\n";
}

// The same push again, one whose content location is a file: neither is
// fetched; then the second notification is fetched and its acceptance
// held by the centre (the boot ends with it pending).
void CheckRepeatsAndPending(std::ostringstream& problems) {
    const std::size_t slots = Slots().size();
    PushBySms(problems, g_first_notification, "the first notification again");
    const Bytes file = NotificationInd(kFileTransaction, "file:///etc/hostname");
    CheckTshark(problems, file, "the file notification", 0x82, kFileTransaction);
    PushBySms(problems, file, "the file notification");
    // Its retrieval is refused at once; the job ends with its answer to the
    // centre (before the centre holds answers).
    if (!WaitFor([] {
            for (const Post& p : Posts())
                if (Decode(p.body).transaction == kFileTransaction) return true;
            return false;
        }))
        problems << "the file notification was never answered:" << Describe(SlotsOf(kFileTransaction)) << "\n";

    // The second one: fetched, the acceptance held. What the phone does
    // with a push is done in the order the pushes come: once the second
    // one is fetched, the two before it are decided.
    WriteWhole(g_work.centre + "/m2", RetrieveConf("R2-second", kSecondSubject, g_jpeg));
    WriteFile(g_work.centre + "/hold", {});
    const int inbox = WithSubject(problems, MESSAGE_FOLDER_INBOX, kSecondSubject);
    PushBySms(problems, NotificationInd(kSecondTransaction, g_work.base + "m2"), "the second notification");
    if (!WaitFor([] { return Count(ThisBootsLog(), "GET /m2") == 1; }))
        problems << "the centre saw no GET /m2; the slots:" << Describe(Slots()) << "\n";
    FolderComesToHold(problems, MESSAGE_FOLDER_INBOX, kSecondSubject, inbox + 1);
    if (!WaitFor([] { return Count(ThisBootsLog(), "HELD /") >= 1; }))
        problems << "the second notification's acceptance never reached the centre\n";
    if (!WaitFor([] {
            const std::vector<SlotRecord> s = SlotsOf(kSecondTransaction);
            return s.size() == 1 && s[0].used && s[0].phase == 3;
        }))
        problems << "the second notification is not stored in phase 3:" << Describe(SlotsOf(kSecondTransaction)) << "\n";

    if (Count(ThisBootsLog(), "GET /m1") != 1) problems << "the first notification was fetched again\n";
    if (SlotsOf(kFirstTransaction).size() != 1)
        problems << "the first notification again:" << Describe(SlotsOf(kFirstTransaction)) << "\n";
    // The file one never reaches the loader: every request the centre saw
    // is of its own messages, and the phone's inbox has nothing of it.
    for (const std::string& line : ThisBootsLog())
        if (line.rfind("GET ", 0) == 0 && line != "GET /m1" && line != "GET /m2")
            problems << "the centre saw \"" << line << "\"\n";
    if (Slots().size() > slots + 2) problems << "slots after the repeats:" << Describe(Slots()) << "\n";
}

// With settings item 1 at 0 a new notification is not stored; then the
// item is put back.
void CheckReceptionOff(std::ostringstream& problems) {
    if (!SetItem(1, 0)) {
        problems << "settings item 1 could not be set to 0\n";
        return;
    }
    PushBySms(problems, NotificationInd(kDroppedTransaction, g_work.base + "m3"), "the notification with item 1 at 0");
    if (PushesHandled(problems) && !SlotsOf(kDroppedTransaction).empty())
        problems << "the notification pushed with item 1 at 0 was stored:" << Describe(SlotsOf(kDroppedTransaction)) << "\n";
    if (!SetItem(1, 2)) problems << "settings item 1 could not be set back to 2\n";
}

// All the folders' messages (-1 when one could not be listed).
int StoredInAll(std::ostringstream& problems) {
    int all = 0;
    for (std::uint32_t folder : {MESSAGE_FOLDER_INBOX, MESSAGE_FOLDER_OUTBOX, MESSAGE_FOLDER_SENT, MESSAGE_FOLDER_DRAFTS}) {
        std::vector<Listed> listed;
        if (!List(problems, folder, listed)) return -1;
        all += static_cast<int>(listed.size());
    }
    return all;
}

constexpr char kFillerSubject[] = "Filler";
constexpr char kFullSubject[] = "Full";

// With 150 messages stored, one more from the PC's inbox folder: the
// observer hears there is no room; one deleted, RetrySave saves it. The
// fillers are saved by the engine's saver of received messages, one after
// another, and deleted afterwards.
void CheckStoreNoRoom(std::ostringstream& problems) {
    if (!Observe(problems)) return;
    const Bytes filler = RetrieveConf("F-filler", kFillerSubject, MakeJpeg(8, 8));
    const int stored = StoredInAll(problems);
    if (stored < 0 || filler.empty()) return;
    for (int n = stored; n < static_cast<int>(MESSAGE_STORE_LIMIT); ++n) {
        const int before = StoredHeard();
        OnMessaging([filler] {
            MmsEngine* engine = mms_engine_current();
            auto* block = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(filler.size())));
            if (!engine || !block) return;
            std::memcpy(block, filler.data(), filler.size());
            MmsMessage* m = nullptr;
            if (mms_pdu_decode(block, static_cast<std::uint32_t>(filler.size()), m) == MMS_OK && m) {
                engine->SaveReceived(m);
            } else {
                delete m;
            }
        });
        if (!WaitFor([before] { return StoredHeard() > before; })) {
            problems << "filler " << n + 1 << " was never saved\n";
            return;
        }
    }
    if (StoredInAll(problems) != static_cast<int>(MESSAGE_STORE_LIMIT))
        problems << "the store holds " << StoredInAll(problems) << " messages, not " << MESSAGE_STORE_LIMIT << "\n";

    const int no_room = NoRoomHeard(), saved = StoredHeard();
    const std::string file = g_work.inbox + "/full.mms";
    WriteWhole(file, RetrieveConf("F-full", kFullSubject, g_jpeg));
    if (!WaitFor([no_room] { return NoRoomHeard() > no_room; })) {
        problems << "with 150 stored the observer never heard that there is no room\n";
    } else {
        if (StoredHeard() != saved) problems << "a message was stored although there was no room\n";
        if (DeleteWithSubject(problems, MESSAGE_FOLDER_INBOX, kFillerSubject, 1) != 1)
            problems << "no filler could be deleted\n";
        OnMessaging([] { mms_engine_retry_save(mms_engine_current()); });
        if (!WaitFor([saved] { return StoredHeard() > saved; })) problems << "RetrySave saved nothing\n";
        FolderComesToHold(problems, MESSAGE_FOLDER_INBOX, kFullSubject, 1);
    }
    DeleteWithSubject(problems, MESSAGE_FOLDER_INBOX, kFillerSubject, static_cast<int>(MESSAGE_STORE_LIMIT));
}

// An m-send-req of the test, with `subject` and the transaction id.
MmsMessage* NewSendRequest(const char* transaction, const char* subject) {
    MmsMessage* m = mms_message_new_request();
    const char kBody[] = "Sent from the test";
    auto* text = m ? new MmsPart : nullptr;
    const bool ok = text && m->SetTransactionId(transaction) && SetTo(m, "+447700900777/TYPE=PLMN") &&
                    m->SetSubject(subject, nullptr) && m->SetContentType(Type("multipart", "mixed")) &&
                    text->SetContentType(Type("text", "plain")) && text->SetContentLocation("text.txt") &&
                    text->SetBody(reinterpret_cast<const std::uint8_t*>(kBody), sizeof kBody - 1, MMS_BODY_COPY) &&
                    m->AppendPart(text);
    if (!ok) {
        if (text && (!m || m->PartCount() == 0)) delete text;
        delete m;
        return nullptr;
    }
    return m;
}

// The ".mms" files of the outbox folder, and whether anything else is in it.
std::vector<std::string> OutboxFiles(bool& others) {
    std::vector<std::string> files;
    others = false;
    std::error_code ec;
    for (const auto& e : fsys::directory_iterator(g_work.outbox, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() > 4 && name.ends_with(".mms")) files.push_back(e.path().string());
        else others = true;
    }
    return files;
}

// SendNew writes one ".mms" file into the PC's outbox folder, the message's
// PDU, without a temporary file left; the host hears "Sent"; the message is
// in SENT with settings item 4 on, in no folder with it off.
void CheckSendToOutbox(std::ostringstream& problems) {
    struct Case {
        const char* transaction;
        const char* subject;
        std::uint8_t keep;
    };
    for (const Case& c : {Case{"S1-kept", "Kept copy", 1}, Case{"S2-gone", "No copy", 0}}) {
        const std::string what = std::string("the send of \"") + c.subject + "\"";
        if (!SetItem(4, c.keep)) problems << what << ": settings item 4 could not be set\n";
        Bytes expected;
        OnMessaging([&expected, c] { expected = Encode(NewSendRequest(c.transaction, c.subject), true); });
        bool others = false;
        for (const std::string& f : OutboxFiles(others)) fsys::remove(f);
        auto* listener = new SendHeard;  // kept when no answer comes
        auto sent = std::make_shared<bool>(false);
        OnMessaging([listener, sent, c] {
            MmsEngine* engine = mms_engine_current();
            MmsMessage* m = NewSendRequest(c.transaction, c.subject);
            if (!engine || !m) {
                delete m;
                return;
            }
            engine->SendNew(m, listener);
            *sent = true;
        });
        if (!*sent) {
            problems << what << ": there is no MMS engine to send with\n";
            delete listener;
            return;
        }
        if (!WaitFor([listener] { return listener->queued + listener->refused + listener->no_room > 0; }) ||
            listener->queued != 1) {
            problems << what << ": not queued (refused " << listener->refused << ", no room " << listener->no_room
                     << ", code " << listener->code << ")\n";
            continue;
        }
        Settle(problems);
        std::vector<std::string> files;
        if (!WaitFor([&] { return !(files = OutboxFiles(others)).empty(); })) {
            problems << what << ": nothing was written into the outbox folder\n";
            continue;
        }
        const std::string heard = NextHeard(problems, "Sent|");
        if (heard.empty()) problems << what << ": the host heard no \"Sent\" report\n";
        files = OutboxFiles(others);
        if (files.size() != 1 || others) problems << what << ": the outbox folder holds " << files.size() << " files"
                                                  << (others ? " and others" : "") << "\n";
        if (!files.empty()) {
            const Bytes written = ReadFile(files[0]);
            if (written != expected)
                problems << what << ": the file's " << written.size() << " bytes are not the message's encoding ("
                         << expected.size() << " bytes)\n";
            CheckTshark(problems, written, what.c_str(), MMS_M_SEND_REQ, c.transaction, {{"Subject", c.subject}});
        }
        if (!FolderComesToHold(problems, MESSAGE_FOLDER_SENT, c.subject, c.keep)) continue;
        for (std::uint32_t folder : {MESSAGE_FOLDER_INBOX, MESSAGE_FOLDER_OUTBOX, MESSAGE_FOLDER_DRAFTS})
            if (const int n = WithSubject(problems, folder, c.subject); n != 0)
                problems << what << ": folder " << folder << " holds it " << n << " times\n";
        delete listener;
    }
    SetItem(4, 1);
}

// ---- The second boot ----

// The notification pushed with item 1 at 0 left nothing.
void CheckAfterRestart(std::ostringstream& problems) {
    if (!SlotsOf(kDroppedTransaction).empty())
        problems << "the notification pushed with item 1 at 0 was stored:" << Describe(SlotsOf(kDroppedTransaction)) << "\n";
    for (const std::string& line : CentreLog())
        if (line == "GET /m3") problems << "the notification pushed with item 1 at 0 was fetched\n";
}

// The acceptance left pending is sent again; nothing is retrieved.
void CheckPendingAcceptance(std::ostringstream& problems) {
    Settle(problems);
    CheckNotifyResponse(problems, kSecondTransaction, 0x81);
    if (Count(ThisBootsLog(), "GET /m2") != 0) problems << "the second boot fetched the pending message again\n";
    if (!WaitFor([] {
            const std::vector<SlotRecord> s = SlotsOf(kSecondTransaction);
            return s.size() == 1 && !s[0].used && s[0].phase == notification_record::kHandled;
        }))
        problems << "the pending acceptance's slot did not end handled:" << Describe(SlotsOf(kSecondTransaction)) << "\n";
}

// A send without the PC's outbox folder posts the m-send-req to the
// centre; the centre's m-send-conf with its transaction id completes it:
// the message is in SENT.
void CheckSendToCentre(std::ostringstream& problems) {
    static constexpr char kTransaction[] = "S3-centre";
    static constexpr char kSubject[] = "By the centre";
    const std::size_t posts = Posts().size();
    WriteFile(g_work.centre + "/hold", {});
    auto* listener = new SendHeard;  // kept when no answer comes
    auto sent = std::make_shared<bool>(false);
    OnMessaging([listener, sent] {
        MmsEngine* engine = mms_engine_current();
        MmsMessage* m = NewSendRequest(kTransaction, kSubject);
        if (!engine || !m) {
            delete m;
            return;
        }
        engine->SendNew(m, listener);
        *sent = true;
    });
    if (!*sent) {
        problems << "there is no MMS engine to send with\n";
        delete listener;
        return;
    }
    Settle(problems);
    Post request;
    if (!WaitFor([&] {
            const std::vector<Post> all = Posts();
            for (std::size_t i = posts; i < all.size(); ++i)
                if (Decode(all[i].body).type == MMS_M_SEND_REQ) {
                    request = all[i];
                    return true;
                }
            return false;
        })) {
        problems << "the centre got no m-send-req\n";
        fsys::remove(g_work.centre + "/hold");
        return;
    }
    if (MediaType(request.type) != kMmsType) problems << "the m-send-req came as \"" << request.type << "\"\n";
    const Read r = Decode(request.body);
    if (r.transaction != kTransaction || r.subject != kSubject)
        problems << "the m-send-req has transaction id \"" << r.transaction << "\" and subject \"" << r.subject << "\"\n";
    CheckTshark(problems, request.body, "the m-send-req", MMS_M_SEND_REQ, kTransaction, {{"Subject", kSubject}});
    const Bytes conf = SendConf(r.transaction);
    CheckTshark(problems, conf, "the m-send-conf", MMS_M_SEND_CONF, r.transaction);
    WriteWhole(g_work.centre + "/answer", conf);
    fsys::remove(g_work.centre + "/hold");
    if (!WaitFor([] { return !fsys::exists(g_work.centre + "/answer"); })) problems << "the centre's answer was never taken\n";
    FolderComesToHold(problems, MESSAGE_FOLDER_SENT, kSubject, 1);
    if (WithSubject(problems, MESSAGE_FOLDER_OUTBOX, kSubject) != 0) problems << "the sent message stayed in OUTBOX\n";
    delete listener;
}

// ---- The program ----

bool PrepareBoot(const std::string&) {
    // The data folder both boots use, and the PC's MMS folders; the second
    // boot has no outbox folder.
    ::setenv("XDG_DATA_HOME", g_work.data.c_str(), 1);
    std::string properties = "inbox=" + g_work.inbox;
    if (Env(kPhase) == "first") properties += "\noutbox=" + g_work.outbox;
    ::setenv("R740_BOOT_PROPERTIES", properties.c_str(), 1);
    return true;
}

// The inbox poller's pauses between scans and before a delete, shortened.
void ShortPause(std::uint32_t) { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

const JvmNamedCheck kFirstBoot[] = {
    {"setup", CheckSetUp},
    {"inbox_folder", CheckInboxFolder},
    {"store_no_room", CheckStoreNoRoom},
    {"send_to_outbox", CheckSendToOutbox},
    {"pushed", CheckPushedNotification},
    {"repeats_and_pending", CheckRepeatsAndPending},
    {"reception_off", CheckReceptionOff},
};
const JvmNamedCheck kSecondBoot[] = {
    {"ready", CheckReady},
    {"after_restart", CheckAfterRestart},
    {"pending_acceptance", CheckPendingAcceptance},
    {"send_to_centre", CheckSendToCentre},
};

// Each boot's checks in order, each told as it ends; R740_MMS_ONLY names
// the ones to run (by their names above, joined by commas).
void FirstBoot(std::ostringstream& problems) { JvmToldChecks(problems, kFirstBoot, "R740_MMS_ONLY"); }
void SecondBoot(std::ostringstream& problems) { JvmToldChecks(problems, kSecondBoot, "R740_MMS_ONLY"); }

[[noreturn]] void RunBoot(int argc, char** argv) {
    g_work = WorkAt(Env(kWork));
    g_work.base = Env(kCentreBase);
    jvm_messaging_runner::Use(kMessagingCall);
    jvm_ui_runner::Use("MmsTestRunner", kUiCall);
    SimMmsWaitHookSet(ShortPause);
    JvmBootTestPrepare(PrepareBoot);
    JvmBootTestRun(argc, argv, "r740-mmstest", "", {Env(kPhase) == "first" ? FirstBoot : SecondBoot});
}

}  // namespace

int main(int argc, char** argv) {
    if (!Env(kPhase).empty()) RunBoot(argc, argv);
    std::string root = "/tmp/r740-mmswork-XXXXXX";
    if (!::mkdtemp(root.data())) return 2;
    g_work = WorkAt(root);
    for (const std::string& f : {g_work.data, g_work.inbox, g_work.outbox, g_work.centre}) fsys::create_directories(f);
    std::ofstream(g_work.log).flush();
    pid_t server = -1;
    const std::string port = PythonServerStart({Env("R740_MMS_SERVER"), g_work.centre, g_work.log}, &server);
    if (port.empty()) {
        std::printf("the MMS centre did not start\n");
        return 2;
    }
    ::setenv(kWork, root.c_str(), 1);
    ::setenv(kCentreBase, ("http://127.0.0.1:" + port + "/").c_str(), 1);
    const int first = JvmBootPhase(argv, kPhase, "first", kBootLimitSeconds);
    // The held acceptance stays unanswered: the phone that sent it is gone.
    fsys::remove(g_work.centre + "/hold");
    std::ofstream(g_work.log, std::ios::app) << kBootMark << "\n";
    const int second = first == 2 ? 2 : JvmBootPhase(argv, kPhase, "second", kBootLimitSeconds);
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    std::printf("first boot: %d, second boot: %d\n", first, second);
    const bool passed = first == 0 && second == 0;
    if (passed) {
        std::error_code ec;
        fsys::remove_all(root, ec);
    } else {
        std::printf("work folder kept: %s\n", root.c_str());
    }
    return passed ? 0 : first == 2 || second == 2 ? 2 : 1;
}
