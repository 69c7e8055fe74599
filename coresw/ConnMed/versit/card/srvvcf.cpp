// The vCard store: its object and message handler, and the IrMC operations
// on "/telecom/pb" (the whole phonebook, one entry, the folder listing and
// the information log). The transfers of single cards are in
// srvvcf_xfer.cpp.
//
// Every message is handled synchronously for the versit server's router,
// which frees it afterwards: handlers read it bounded by
// kmf_payload_available and keep no pointer into it. Requests to the
// phonebook and the OBEX server go out with the versit server's object as
// the sender, so that their answers come back through the router.
#include "srvvcf.h"

#include <cstdio>
#include <cstring>

#include "SimTrace.h"
#include "kmf_msg.h"
#include "os_fast_trace.h"
#include "os_mem.h"
#include "srvvxx.h"
#include "srvvxx_help.h"
#include "vcard_pb.h"
#include "versit_charset.h"
#include "versit_store_common.h"
#include "versit_template.h"

// The one operation record shared by the handlers. The state names the running operation, the step
// names the message it waits for, and the buffer, template slot and entry hold its work. With a
// single record there is one operation at a time: a message that arrives while the state is not
// idle goes to the running operation instead of starting another.
SrvvcfState srvvcf_state{};
void* srvvcf_self = nullptr;

namespace {

constexpr std::uint8_t kType = SRVVXX_TYPE_VCARD;

// Message keys (resource << 8 | message id).
constexpr std::uint16_t kConnectAccepted = 0x3602;
constexpr std::uint16_t kDisconnectInd = 0x360A;
constexpr std::uint16_t kDisconnectAccepted = 0x360C;
constexpr std::uint16_t kPutInd = 0x3611;
constexpr std::uint16_t kPutData = 0x3613;
constexpr std::uint16_t kPutDone = 0x3615;
constexpr std::uint16_t kPush = 0x3616;
constexpr std::uint16_t kGetInd = 0x361B;
constexpr std::uint16_t kGetData = 0x361D;
constexpr std::uint16_t kGetDone = 0x361F;
constexpr std::uint16_t kAborted = 0x3623;
constexpr std::uint16_t kClosed = 0x3627;
constexpr std::uint16_t kWdpData = 0x260E;
constexpr std::uint16_t kSendCard = 0x5D01;
constexpr std::uint16_t kCardStatus = 0x5D05;
constexpr std::uint16_t kViewerData = 0x5D06;
// The phonebook's answers. Apart from the field information, each one is looked at only in the
// step that sent its request. One that arrives when the store is idle matches no case in
// srvvcf_message and is dropped.
constexpr std::uint16_t kPbMemStatus = 0x0304;
constexpr std::uint16_t kPbRead = 0x0308;
constexpr std::uint16_t kPbWrite = 0x030C;
constexpr std::uint16_t kPbErase = 0x0310;
constexpr std::uint16_t kPbFieldInfo = 0x0326;

// Monitor trace points of the store (vCard side).
constexpr std::uint32_t kTrCreate = VCARD_TRACE | 0x80;
constexpr std::uint32_t kTrMessage = VCARD_TRACE | 0x81;
constexpr std::uint32_t kTrStart = VCARD_TRACE | 0x82;
constexpr std::uint32_t kTrOperation = VCARD_TRACE | 0x83;

// Steps of the IrMC operations.
enum : std::uint8_t {
    // A step has a meaning only together with the state: erase, write, read and answered are
    // shared by several operations. kStepNone is the value srvvcf_on_start insists on.
    // kStepAllDone has no case in its handler, so the operation then rests until a message that
    // ends the session.
    kStepNone = 0,
    kStepAllErase = 6,
    kStepNewData = 13,
    kStepNewStatus = 14,
    kStepAnswered = 16,
    kStepLast = 17,
    kStepInfoGet = 18,
    kStepAllDone = 19,
    kStepAllData = 22,
    kStepAllGet = 24,
    kStepOneData = 25,
    kStepOneGet = 26,
    kStepMemStatus = 27,
    kStepErase = 28,
    kStepWrite = 30,
    kStepRead = 34,
};

// Name kinds.
constexpr std::uint32_t kNameInfo = 0;
constexpr std::uint32_t kNameNew = 1;
constexpr std::uint32_t kNameAll = 2;
constexpr std::uint32_t kNameEntry = 3;

// Phonebook memories and read modes.
constexpr std::uint8_t kFieldInfoMemory = 5;
constexpr std::uint8_t kReadOne = 1;
constexpr std::uint8_t kReadLast = 3;
// The same value serves two requests: as all locations it erases the whole list or asks for the
// last used location, and as no location it marks a new card whose place is not chosen yet.
constexpr std::uint16_t kAllLocations = 0xFFFF;
constexpr std::uint16_t kNoLocation = 0xFFFF;

const char kEntryType[] = "text/x-vCard";

// The store object: the framework fields alone.
struct SrvvcfObject {
    ConnLayer base;
};
SrvvcfObject g_store{};

// The class below gives the number of rows before the terminator, 15, so a row added or removed
// here needs that count changed too.
const OocEvent kEvents[] = {
    {CL_MESSAGE_IN, srvvcf_message},
    {SRVVCF_EV_SEND_IR, srvvcf_on_send_ir},
    {SRVVCF_EV_CLIENT_END, srvvcf_on_client_end},
    {SRVVCF_EV_START, srvvcf_on_start},
    {SRVVCF_EV_PUT_NEW, srvvcf_on_put_new},
    {SRVVCF_EV_PUT_ALL, srvvcf_on_put_all},
    {SRVVCF_EV_GET_ALL, srvvcf_on_get_all},
    {SRVVCF_EV_PUT_ONE, srvvcf_on_put_one},
    {SRVVCF_EV_GET_ONE, srvvcf_on_get_one},
    {SRVVCF_EV_PUSH, srvvcf_on_push},
    {SRVVCF_EV_CANCEL, srvvcf_on_cancel},
    {SRVVCF_EV_GET_INFO, srvvcf_on_get_info},
    {SRVVCF_EV_SMS_IN, srvvcf_on_sms_in},
    {SRVVCF_EV_SEND_SMS, srvvcf_on_send_sms},
    {SRVVCF_EV_VIEWER, srvvcf_on_viewer},
    {0, nullptr},
};

SrvvcfState& S() { return srvvcf_state; }
void* Sender() { return srvvxx_self; }

// The event of each operation state; 0 for the states the message handler
// keeps (3 and 6) and for values outside the table.
std::uint16_t EventOf(std::uint8_t state) {
    // A state missing from this switch yields 0, and srvvcf_message then drops what arrives in it.
    // A new operation state therefore needs a case here as well as a row in the event table.
    switch (state) {
    case SRVVCF_START: return SRVVCF_EV_START;
    case SRVVCF_CLIENT_END: return SRVVCF_EV_CLIENT_END;
    case SRVVCF_SEND_IR: return SRVVCF_EV_SEND_IR;
    case SRVVCF_PUT_NEW: return SRVVCF_EV_PUT_NEW;
    case SRVVCF_GET_INFO: return SRVVCF_EV_GET_INFO;
    case SRVVCF_PUT_ALL: return SRVVCF_EV_PUT_ALL;
    case SRVVCF_GET_ALL: return SRVVCF_EV_GET_ALL;
    case SRVVCF_PUT_ONE: return SRVVCF_EV_PUT_ONE;
    case SRVVCF_GET_ONE: return SRVVCF_EV_GET_ONE;
    case SRVVCF_PUSH: return SRVVCF_EV_PUSH;
    case SRVVCF_SMS_IN: return SRVVCF_EV_SMS_IN;
    case SRVVCF_SEND_SMS: return SRVVCF_EV_SEND_SMS;
    case SRVVCF_VIEWER: return SRVVCF_EV_VIEWER;
    case SRVVCF_CANCEL: return SRVVCF_EV_CANCEL;
    default: return 0;
    }
}

const std::uint8_t* Payload(OocWord payload) { return ooc_as<const std::uint8_t>(payload); }
// A null payload counts as zero bytes, so one length test before an access covers both a missing
// and a short message.
std::uint32_t Available(const std::uint8_t* p) { return p ? kmf_payload_available(p) : 0; }
std::uint16_t KeyOf(OocWord key) { return static_cast<std::uint16_t>(key); }

// ---- Buffer, template and entry ----

void BufferFree() { versit_buf_free(&S().buffer); }
// Opening discards the text of the buffer that was open, so anything still needed from it, such as
// its length, must be taken first.
bool BufferOpen(std::uint16_t capacity) {
    BufferFree();
    return versit_buf_init(&S().buffer, capacity) == 0;
}
// A new parse run: slots emptied and the object's nesting forgotten.
void TemplateReset() {
    if (S().slot > 0) versit_template_release(S().slot);
}
// The entry outlives DropWork and the return to the session, so the operations clear it themselves
// before filling it and the close of the connection clears it too.
void EntryClear() { pb_entry_clear(&S().entry); }

// ---- Ending an operation ----

void DropWork() {
    TemplateReset();
    BufferFree();
}
// Ends the operation like ReleaseIdle, but leaves the ports held: an abort from the peer takes
// this way, while done and closed release them.
void IdleKeepingHold() {
    DropWork();
    S().session = 0;
    S().state = SRVVCF_IDLE;
    S().step = kStepNone;
}
void ReleaseIdle() {
    DropWork();
    srvvcf_release_idle();
}
// The object is finished but the connection is not, so the session number stays. State and step go
// back to what srvvcf_on_start expects, and the peer's next PUT or GET is accepted in the same
// session.
void BackToSession() {
    DropWork();
    S().state = SRVVCF_START;
    S().step = kStepNone;
}

// 0x3615, 0x361F, 0x3623 and 0x3627 end every entry operation in every
// step; true when the key was one of them.
bool SessionEnd(std::uint16_t key) {
    // The operation handlers call this before they look at their step, so an operation waiting for
    // the phonebook can be ended too. The phonebook's late answer then finds the store idle and is
    // ignored.
    switch (key) {
    case kPutDone:
    case kGetDone: ReleaseIdle(); return true;
    case kClosed:
        EntryClear();
        ReleaseIdle();
        return true;
    case kAborted: IdleKeepingHold(); return true;
    default: return false;
    }
}

// ---- Answers to the peer ----

void PutAnswer(std::uint8_t status) { srvvxx_obex_put_data_resp(kType, S().session, status); }
// The last answer to an object, good or bad. Text still buffered is thrown away, and further data
// packets of that object find the start state, which has no case for them.
void PutAnswerBack(std::uint8_t status) {
    PutAnswer(status);
    BackToSession();
}
// A null buffer goes with the statuses that carry no data. A final flag of 1 tells that no further
// part follows.
void GetAnswer(const VersitBuffer* buffer, std::uint8_t status, std::uint8_t final_flag) {
    srvvxx_obex_get_data_resp(kType, S().session, buffer, status, final_flag);
}

// ---- Name rules ----

bool Equal(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
bool Begins(const char* name, const char* prefix) { return std::strncmp(name, prefix, std::strlen(prefix)) == 0; }

// The two spellings use one kind of separator throughout; a name that mixes slashes and
// backslashes does not match. The comparison is case-sensitive, unlike that of the .vcf ending.
bool IsInfoName(const char* name) {
    return Equal(name, "/telecom/pb/info.log") || Equal(name, "/telecom\\pb\\info.log");
}

std::uint8_t CallList(const char* name) {
    if (Equal(name, "/telecom/pb/ich.vcf") || Equal(name, "/telecom\\pb\\ich.vcf")) return 13;
    if (Equal(name, "/telecom/pb/och.vcf") || Equal(name, "/telecom\\pb\\och.vcf")) return 14;
    if (Equal(name, "/telecom/pb/mch.vcf") || Equal(name, "/telecom\\pb\\mch.vcf")) return 15;
    return SRVVCF_LIST_ENTRIES;
}

// Sets the kind, memory, list and location of the state from the name.
void Classify(const char* name) {
    // The fields are set anew for each request, so nothing of the previous object's location or
    // list is left. With "sim1//telecom/pb.vcf" the first five characters select the SIM memory
    // and are skipped, and the remaining "/telecom/pb.vcf" is the whole phonebook.
    SrvvcfState& s = S();
    s.location = 0;
    s.list = SRVVCF_LIST_ENTRIES;
    // The information log lies under the same folder prefix as the entries, so it must be
    // recognised before the prefix test below, which would take it for an entry or a new card.
    if (IsInfoName(name)) {
        s.kind = kNameInfo;
        s.memory = SRVVCF_MEM_PHONE;
        return;
    }
    s.memory = SRVVCF_MEM_PHONE;
    if (Begins(name, "sim1/") || Begins(name, "SIM1/")) {
        s.memory = SRVVCF_MEM_SIM;
        name += 5;
    }
    if (Equal(name, "/telecom/pb.vcf") || Equal(name, "/telecom\\pb.vcf")) {
        s.kind = kNameAll;
    } else if (Begins(name, "/telecom/pb/") || Begins(name, "/telecom\\pb\\")) {
        const std::uint16_t i = versit_name_index(name, 0);
        // An index makes it that entry, even index 0; a name in the folder without one is a new
        // card. Location 0 is handled later: a PUT refuses it, and a GET answers with a card of no
        // entry without asking the phonebook.
        s.kind = i != VERSIT_NONE ? kNameEntry : kNameNew;
        if (i != VERSIT_NONE) s.location = i;
    } else {
        s.kind = kNameNew;
    }
    // The call lists are considered just for the whole phonebook and for indexed entries. A new
    // card keeps the ordinary entries list set above.
    if (s.kind == kNameAll || s.kind == kNameEntry) s.list = CallList(name);
}

// ---- The OBEX record of a step ----

// The standard-layout message unpacked; null (logged) for a short or
// malformed one. Freed whichever way the step returns.
struct RecordScope {
    // Headers found in the record belong to it, so a body must be appended to the buffer before
    // the scope ends. The callers test this pointer first, since a missing payload, lack of memory
    // and a malformed message all leave it null.
    ObexStdRec* rec = nullptr;
    explicit RecordScope(const std::uint8_t* p) {
        if (!p) return;
        rec = obex_std_new();
        if (!rec) {
            SimTraceWrite("vcard store: no memory for an OBEX record; message dropped");
            return;
        }
        if (!obex_std_unpack(p, Available(p), rec)) {
            SimTraceWrite("vcard store: malformed OBEX message dropped");
            obex_std_free(&rec);
            // The null keeps the destructor from freeing the record a second time and tells the
            // caller that the message was dropped.
            rec = nullptr;
        }
    }
    ~RecordScope() {
        if (rec) obex_std_free(&rec);
    }
    // Two copies would free the same record, so copying is ruled out.
    RecordScope(const RecordScope&) = delete;
    RecordScope& operator=(const RecordScope&) = delete;
};

// ---- Phonebook requests of the store ----

void ReadAt(std::uint16_t location) {
    // Memory and list come from the request's name, so they must be set before the first read. The
    // callers set the waiting step after sending, which relies on the answer arriving as a later
    // message through the router.
    srvvcf_pb_read_req(Sender(), S().memory, S().list, location, 0, kReadOne, 1);
}
void EraseAt(std::uint16_t location) { srvvcf_pb_erase_req(Sender(), S().memory, S().list, location, 0); }
// The entry record written at the location; false when the request could
// not be built (the entry's lists are freed either way).
bool WriteAt(std::uint16_t location) {
    // The conversion empties the entry's number and text lists whether or not it succeeds, so the
    // same entry cannot be written a second time.
    kmf_sb_node* container = vcard_from_pb_entry(&S().entry, S().memory, S().list, location, 0);
    if (!container) {
        SimTraceWrite("vcard store: no memory for a phonebook entry");
        return false;
    }
    srvvcf_pb_write_req(Sender(), container);
    return true;
}
// Texts do not count: a card that has just a note or an address, but neither name nor number, is
// treated as empty. For a single entry that means its location is erased, and for the whole
// phonebook that its location is left free.
bool EntryEmpty(const PbEntry& e) { return e.name[0] == 0 && !e.numbers; }

}  // namespace

// ---- The object ----

const OocClass srvvxxVcfApplication_Class = {&srvvxxVcfApplication_Class, &ConnLayer_Class, kEvents, 15,
                                             sizeof(SrvvcfObject), "srvvxxVcfApplication"};

// Sets up the static object and puts the operation record into the idle state. The template slot
// must be known before DropWork, which releases what the template holds.
void srvvcf_create() {
    mon_trace_point(kTrCreate);
    std::memset(static_cast<void*>(&g_store), 0, sizeof g_store);
    g_store.base.cls = &srvvxxVcfApplication_Class;
    g_store.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    srvvcf_self = &g_store;
    // The answer comes later as an ordinary message and is handled in the idle state, where a
    // failure is logged and nothing else depends on it.
    srvvcf_pb_field_info_req(Sender(), kFieldInfoMemory);
    srvvxx_trans_vcard = 0;
    SrvvcfState& s = S();
    // The present slot is passed in and the result stored back, so the slot number is carried over
    // when the store is created again.
    s.slot = versit_store_template_slot(s.slot, "VCARD", 0, 1, vcard_template_build, "vcard store");
    DropWork();
    s.session = 0;
    s.step = kStepNone;
    s.state = SRVVCF_IDLE;
}

// Leaves the text buffer and the template alone. ReleaseIdle drops them before it calls this; the
// end of a disconnection calls it directly, because the return to the session has already dropped
// them.
void srvvcf_release_idle() {
    srvvxx_wdp_ports_release(kType);
    S().session = 0;
    S().state = SRVVCF_IDLE;
    S().step = kStepNone;
}

bool srvvcf_name_acceptable(const char* name) {
    if (!name) return false;
    const std::size_t n = std::strlen(name);
    // Besides refusing a bare ".vcf", whose length is 4, the test keeps the start of the last four
    // characters inside the string. "a.vcf", with 5, is the shortest name that passes.
    if (n < 5) return false;
    if (IsInfoName(name)) return true;
    return versit_strnicmp(name + n - 4, ".vcf", 4) == 0;
}

void srvvcf_reset() {
    // What the record points to is freed before the record is overwritten, since the pointers are
    // lost afterwards. The slot number is saved across that and put back before TemplateReset,
    // which would otherwise have no slot to empty.
    SrvvcfState& s = S();
    BufferFree();
    EntryClear();
    if (s.requester) ooc_send0(s.requester, CL_RELEASE);
    if (s.reply) pb_entry_data_free(&s.reply);
    const int slot = s.slot;
    s = SrvvcfState{};
    s.slot = slot;
    TemplateReset();
    s.state = SRVVCF_IDLE;
}

OocWord srvvcf_message(void* self, std::uint16_t, OocWord sender, OocWord payload, OocWord key) {
    mon_trace_point(kTrMessage);
    SrvvcfState& s = S();
    const std::uint16_t k = KeyOf(key);
    // This state has no event in EventOf, so it is dealt with first. Only the accepted
    // disconnection or the closed connection leads back to idle; whatever else arrives meanwhile
    // is dropped.
    if (s.state == SRVVCF_DISCONNECTING) {
        if (k == kDisconnectAccepted || k == kClosed) {
            EntryClear();
            srvvcf_release_idle();
        }
        return 0;
    }
    // A running operation gets each message whatever its key, and its own step decides whether to
    // use it. A new request from elsewhere is thus not queued here: the operation answers or
    // ignores it.
    if (s.state != SRVVCF_IDLE) {
        const std::uint16_t ev = EventOf(s.state);
        if (ev) ooc_send(self, ev, sender, payload, key);
        return 0;
    }
    switch (k) {
    case kPutInd:
    case kGetInd:
        // The hold taken here is given back by srvvcf_release_idle. The template is emptied as
        // well, so that a card left half read by an earlier object cannot mix with the new one.
        srvvxx_wdp_ports_hold(kType);
        TemplateReset();
        // State and step are set before the event is sent, because srvvcf_on_start returns at once
        // unless the step is kStepNone.
        s.state = SRVVCF_START;
        s.step = kStepNone;
        ooc_send(self, SRVVCF_EV_START, sender, payload, key);
        break;
    case kPush:
        s.state = SRVVCF_PUSH;
        s.step = 45;
        ooc_send(self, SRVVCF_EV_PUSH, sender, payload, key);
        break;
    case kWdpData:
        srvvxx_wdp_ports_hold(kType);
        s.state = SRVVCF_SMS_IN;
        s.step = 41;
        ooc_send(self, SRVVCF_EV_SMS_IN, sender, payload, key);
        break;
    // The state stays idle here; the message is just passed on to the sending handler.
    case kConnectAccepted: ooc_send(self, SRVVCF_EV_SEND_IR, sender, payload, key); break;
    case kPbFieldInfo:
        if (srvvcf_pb_field_info_resp(Payload(payload)) != 0)
            SimTraceWrite("vcard store: the phonebook's field information failed");
        break;
    case kSendCard: {
        const std::uint8_t* p = Payload(payload);
        // The third byte selects the way out, so three bytes must be there. Values 0 and 2 go to
        // the infrared sender, and any other value goes to the SMS sender.
        if (Available(p) < 3) {
            SimTraceWrite("vcard store: short send request dropped");
            break;
        }
        if (p[2] == 0 || p[2] == 2) {
            s.state = SRVVCF_SEND_IR;
            s.step = 12;
            ooc_send(self, SRVVCF_EV_SEND_IR, sender, payload, key);
        } else {
            s.state = SRVVCF_SEND_SMS;
            s.step = 43;
            ooc_send(self, SRVVCF_EV_SEND_SMS, sender, payload, key);
        }
        break;
    }
    case kViewerData:
        srvvxx_wdp_ports_hold(kType);
        s.state = SRVVCF_VIEWER;
        s.step = 39;
        ooc_send(self, SRVVCF_EV_VIEWER, sender, payload, key);
        break;
    default: break;
    }
    return 0;
}

// ---- Request start ----

namespace {

// Reads the session and name from the request and chooses the operation. A request that cannot be
// read, has no acceptable name or finds no memory for its buffer is dropped without an answer, and
// the store goes back to idle.
void StartPut(const std::uint8_t* p) {
    SrvvcfState& s = S();
    s.object_taken = 0;
    RecordScope r(p);
    if (!r.rec) {
        ReleaseIdle();
        return;
    }
    s.session = r.rec->head[2];
    char* name = versit_store_name_of(r.rec, srvvcf_name_acceptable);
    if (!name) {
        ReleaseIdle();
        return;
    }
    Classify(name);
    // The name is a block of its own, owned here. Classify keeps no pointer to it, so it can go as
    // soon as the kind and location are known.
    os_block_dealloc(name);
    // A packet without a body is judged by the last parse result, so the result of the previous
    // object must not be left standing.
    s.last_parse = 0;
    switch (s.kind) {
    case kNameNew:
    case kNameEntry:
        if (!BufferOpen(SRVVCF_BUFFER_RECEIVED)) {
            SimTraceWrite("vcard store: no memory for a received card");
            ReleaseIdle();
            return;
        }
        s.state = s.kind == kNameNew ? SRVVCF_PUT_NEW : SRVVCF_PUT_ONE;
        s.step = s.kind == kNameNew ? kStepNewData : kStepOneData;
        break;
    case kNameAll:
        // The buffer for the whole phonebook is opened with the first data packet, not here.
        // AllData recognises that packet by first_packet being 0, and the cards are then written
        // from location 1 upwards.
        BufferFree();
        s.state = SRVVCF_PUT_ALL;
        s.step = kStepAllData;
        s.erased = 0;
        s.first_packet = 0;
        s.write_position = 1;
        break;
    default:
        // A PUT of the information log is left to the OBEX server.
        return;
    }
    // The answer invites the data packets, so it goes out after the state, step and buffer are
    // ready for them.
    srvvxx_obex_put_ind_resp(kType, s.session);
}

// A folder listing is recognised by its type header and a card or log by its name, so the type is
// looked at first. Each refused request is dropped unanswered and the store goes idle.
void StartGet(const std::uint8_t* p) {
    SrvvcfState& s = S();
    s.object_taken = 0;
    s.first_line = 1;
    RecordScope r(p);
    if (!r.rec) {
        ReleaseIdle();
        return;
    }
    s.session = r.rec->head[2];
    const ObexHeaderItem* type = srvvxx_obex_item_find(r.rec, SRVVXX_HI_TYPE);
    s.folder_listing = type && srvvxx_obex_is_folder_listing(type) ? 1 : 0;
    // No name rule is given here because a listing asks for a folder, which need not end in .vcf.
    // For the other requests the rule is applied further down.
    char* name = versit_store_name_of(r.rec, nullptr);
    if (!name) {
        ReleaseIdle();
        return;
    }
    if (s.folder_listing) {
        // Both prefixes are 11 characters long and just the beginning is compared, so
        // "/telecom/pb/" matches as well. The result is taken before the name is freed.
        const bool ours = std::strncmp(name, "/telecom/pb", 11) == 0 || std::strncmp(name, "\\telecom\\pb", 11) == 0;
        os_block_dealloc(name);
        if (!ours) {
            ReleaseIdle();
            return;
        }
        // The listing walks through the entries exactly as the whole phonebook does and shares its
        // state; folder_listing decides what is written for each. Classify does not run on this
        // path, so memory and list are set by hand.
        s.state = SRVVCF_GET_ALL;
        s.step = kStepAllGet;
        s.memory = SRVVCF_MEM_PHONE;
        s.list = SRVVCF_LIST_ENTRIES;
        srvvxx_obex_get_ind_resp(kType, s.session);
        return;
    }
    if (!srvvcf_name_acceptable(name)) {
        os_block_dealloc(name);
        ReleaseIdle();
        return;
    }
    Classify(name);
    os_block_dealloc(name);
    switch (s.kind) {
    case kNameInfo:
        s.state = SRVVCF_GET_INFO;
        s.step = kStepInfoGet;
        break;
    case kNameAll:
        s.state = SRVVCF_GET_ALL;
        s.step = kStepAllGet;
        break;
    case kNameEntry:
        s.state = SRVVCF_GET_ONE;
        s.step = kStepOneGet;
        break;
    default:
        // No object of this store: the request stays unanswered until the
        // session ends.
        return;
    }
    srvvxx_obex_get_ind_resp(kType, s.session);
}

}  // namespace

OocWord srvvcf_on_start(void*, std::uint16_t, OocWord sender, OocWord payload, OocWord key) {
    mon_trace_point(kTrStart);
    SrvvcfState& s = S();
    // A session waiting for its next object has no step, and this handler is meant for nothing
    // else.
    if (s.step != kStepNone) return 0;
    const std::uint8_t* p = Payload(payload);
    switch (KeyOf(key)) {
    case kDisconnectInd:
        srvvxx_obex_disc_ind_resp(kType, s.session);
        // From here on srvvcf_message itself waits for the end of the connection and this handler
        // is not called until then.
        s.state = SRVVCF_DISCONNECTING;
        break;
    case kPutInd: StartPut(p); break;
    case kGetInd: StartGet(p); break;
    case kPutDone:
    case kGetDone:
    case kAborted: ReleaseIdle(); break;
    case kClosed:
        EntryClear();
        ReleaseIdle();
        break;
    // While a session is open a send request is not started. Its sender gets a reply at once, with
    // the request's first byte and the result 1.
    case kSendCard:
        if (Available(p) < 2) {
            SimTraceWrite("vcard store: short send request dropped");
            break;
        }
        srvvcf_msg02_reply(Sender(), ooc_as<void>(sender), p[0], 1);
        break;
    default: break;
    }
    return 0;
}

// ---- The IrMC operations ----

namespace {

// The put data message of a step: the final flag and its body appended to
// the text buffer (opened with the received capacity when none is open).
// 0 without body, 1 appended, -1 for a malformed message (dropped), -2
// when the body could not be buffered.
int PutPacket(const std::uint8_t* p) {
    // The final flag is stored even when the packet has no body, since the callers need it to
    // choose their answer. A malformed packet leaves the flag as it was.
    RecordScope r(p);
    if (!r.rec) return -1;
    S().final_flag = r.rec->head[3];
    const ObexHeaderItem* body = srvvxx_obex_body_find(r.rec);
    if (!body) return 0;
    if (!S().buffer.data && !BufferOpen(SRVVCF_BUFFER_RECEIVED)) return -2;
    if (versit_buf_append(&S().buffer, body->value, body->value_length) != 0) return -2;
    return 1;
}

// The entry record as a vCard into a fresh generated-size buffer; false
// when that fails. The entry's lists are freed, the name stays.
bool WriteCard() { return BufferOpen(SRVVCF_BUFFER_GENERATED) && vcard_write(&S().buffer, 0, &S().entry, 1) == 0; }

// A successful phonebook change answered: 115, then the next packet or,
// after the final one, the session.
void ChangeDone(std::uint8_t next_step) {
    // The final flag is still that of the packet which completed the card, because no further data
    // packet is read while the phonebook works. The peer gets its answer here and not on receipt,
    // so it learns whether the change succeeded.
    PutAnswer(SRVVXX_PUT_OK);
    if (S().final_flag)
        BackToSession();
    else
        S().step = next_step;
}

// ---- PUT of one entry ----

void OneData(const std::uint8_t* p) {
    SrvvcfState& s = S();
    // Locations start at 1, so 0 is refused along with those past the end. The check comes before
    // the packet is read, and nothing is buffered for such a location.
    if (s.location == 0 || s.location > SRVVCF_LOCATION_MAX) {
        PutAnswerBack(SRVVXX_PUT_BAD_REQUEST);
        return;
    }
    const int got = PutPacket(p);
    if (got == -1) return;
    if (got == -2) {
        PutAnswerBack(SRVVXX_PUT_REFUSED);
        return;
    }
    if (got == 0) {
        // A PUT without a body before any card deletes the entry at its location. Once a card has
        // been taken, an empty packet is merely acknowledged, since erasing then would remove the
        // entry just written.
        if (!s.object_taken) {
            EraseAt(s.location);
            s.step = kStepErase;
        } else {
            PutAnswer(SRVVXX_PUT_OK);
            if (s.final_flag) BackToSession();
        }
        return;
    }
    const int r = versit_parse(s.slot, &s.buffer, 0);
    s.last_parse = static_cast<std::uint8_t>(r);
    switch (r) {
    case VERSIT_PARSE_MORE:
        // More text is welcome until the final packet. After it, leftover text that makes no full
        // card is accepted if a card was already taken, and otherwise the object is refused as
        // incomplete.
        if (!s.final_flag)
            PutAnswer(SRVVXX_PUT_OK);
        else
            PutAnswerBack(s.object_taken ? SRVVXX_PUT_OK : SRVVXX_PUT_REFUSED);
        return;
    case VERSIT_PARSE_DONE:
        // The old entry is freed before the new one is read in, and the template is emptied after
        // that, because the entry is filled from it.
        EntryClear();
        vcard_template_to_entry(s.slot, &s.entry);
        TemplateReset();
        s.object_taken = 1;
        // An empty card asks for the same thing as an empty object: the location is erased instead
        // of being written with nothing. Either way the answer to the peer waits for the
        // phonebook.
        if (EntryEmpty(s.entry)) {
            EraseAt(s.location);
            s.step = kStepErase;
        } else if (WriteAt(s.location)) {
            s.step = kStepWrite;
        } else {
            PutAnswerBack(SRVVXX_PUT_NOT_ACCEPTABLE);
        }
        return;
    default: PutAnswerBack(SRVVXX_PUT_REFUSED); return;
    }
}

// ---- PUT of a new entry ----

void NewData(const std::uint8_t* p) {
    SrvvcfState& s = S();
    if (s.object_taken) {
        // One new entry per object: what follows it is taken unread.
        RecordScope r(p);
        if (!r.rec) return;
        s.final_flag = r.rec->head[3];
        PutAnswer(SRVVXX_PUT_OK);
        if (s.final_flag) BackToSession();
        return;
    }
    const int got = PutPacket(p);
    if (got == -1) return;
    if (got == -2) {
        PutAnswerBack(SRVVXX_PUT_REFUSED);
        return;
    }
    if (got == 0) {
        // With no more text to come, a card that the last parse left unfinished is refused. A
        // packet that is not final is acknowledged, and the text so far stays in the buffer.
        if (s.final_flag)
            PutAnswerBack(s.last_parse == VERSIT_PARSE_MORE ? SRVVXX_PUT_REFUSED : SRVVXX_PUT_OK);
        else
            PutAnswer(SRVVXX_PUT_OK);
        return;
    }
    const int r = versit_parse(s.slot, &s.buffer, 0);
    s.last_parse = static_cast<std::uint8_t>(r);
    switch (r) {
    case VERSIT_PARSE_MORE:
        if (!s.final_flag)
            PutAnswer(SRVVXX_PUT_OK);
        else
            PutAnswerBack(SRVVXX_PUT_REFUSED);
        return;
    case VERSIT_PARSE_DONE: {
        EntryClear();
        vcard_template_to_entry(s.slot, &s.entry);
        TemplateReset();
        s.object_taken = 1;
        kmf_sb_node* container = vcard_from_pb_entry(&s.entry, s.memory, s.list, kNoLocation, 0);
        if (!container) {
            // Nobody would answer a card that was not sent.
            SimTraceWrite("vcard store: no memory for a received card's entry data");
            PutAnswerBack(SRVVXX_PUT_NOT_ACCEPTABLE);
            return;
        }
        // The store does not write a new card itself. It passes the entry data on without a
        // location and leaves the PUT unanswered until the status message arrives in
        // kStepNewStatus.
        srvvcf_msg04_ind(Sender(), container, 0);
        s.step = kStepNewStatus;
        return;
    }
    default: PutAnswerBack(SRVVXX_PUT_REFUSED); return;
    }
}

// ---- PUT of the whole phonebook ----

// Parses on from the buffer until an entry needs the phonebook or the data
// is used up.
void AllProcess() {
    // Runs after the old entries are erased, after each later data packet and after each
    // successful write. The text buffer keeps the cards not yet read, so the loop can leave for a
    // write and resume where it stopped. If a packet holds three cards and the second is empty,
    // the first goes to location 1, location 2 is passed over and the third goes to location 3.
    SrvvcfState& s = S();
    for (;;) {
        // After the final packet no line is continued: the last card's
        // closing line is complete as it stands.
        const int r = versit_parse(s.slot, &s.buffer, s.final_flag ? 0 : 1);
        s.last_parse = static_cast<std::uint8_t>(r);
        if (r == VERSIT_PARSE_MORE) {
            // The packet is acknowledged when its text is used up and its writes are done, which
            // holds the peer back while the phonebook is busy.
            if (!s.final_flag) {
                PutAnswer(SRVVXX_PUT_OK);
                s.step = kStepAllData;
            } else {
                PutAnswerBack(s.object_taken ? SRVVXX_PUT_OK : SRVVXX_PUT_REFUSED);
            }
            return;
        }
        if (r != VERSIT_PARSE_DONE) {
            PutAnswerBack(SRVVXX_PUT_REFUSED);
            return;
        }
        EntryClear();
        vcard_template_to_entry(s.slot, &s.entry);
        TemplateReset();
        s.object_taken = 1;
        // The limit is tested before the card is looked at, so even an empty card past the last
        // location ends the object with an error. Cards written earlier stay in the phonebook.
        if (s.write_position > SRVVCF_LOCATION_MAX) {
            EntryClear();
            PutAnswerBack(SRVVXX_PUT_BAD_REQUEST);
            return;
        }
        if (EntryEmpty(s.entry)) {
            EntryClear();
            ++s.write_position;
            continue;
        }
        if (!WriteAt(s.write_position)) {
            PutAnswerBack(SRVVXX_PUT_NOT_ACCEPTABLE);
            return;
        }
        // The position moves on before the answer comes, because a successful answer leads
        // straight back into this loop for the next card.
        ++s.write_position;
        s.step = kStepWrite;
        return;
    }
}

void AllData(const std::uint8_t* p) {
    SrvvcfState& s = S();
    RecordScope r(p);
    if (!r.rec) return;
    s.final_flag = r.rec->head[3];
    const ObexHeaderItem* body = srvvxx_obex_body_find(r.rec);
    // A packet without a body ends the object in both cases: it is accepted as the closing packet
    // and refused anywhere earlier.
    if (!body) {
        PutAnswerBack(s.final_flag ? SRVVXX_PUT_OK : SRVVXX_PUT_BAD_REQUEST);
        return;
    }
    const bool first = s.first_packet == 0;
    if (first && !BufferOpen(SRVVCF_BUFFER_RECEIVED)) {
        PutAnswerBack(SRVVXX_PUT_BAD_REQUEST);
        return;
    }
    if (!s.buffer.data || versit_buf_append(&s.buffer, body->value, body->value_length) != 0) {
        PutAnswerBack(SRVVXX_PUT_BAD_REQUEST);
        return;
    }
    if (first) {
        // The old entries go before the first new one is written.
        s.first_packet = 1;
        // The first packet's text is already in the buffer but stays unparsed until the erase is
        // answered. Had parsing begun now, the erase of all locations could remove entries just
        // written.
        EraseAt(kAllLocations);
        s.step = kStepAllErase;
        return;
    }
    AllProcess();
}

// ---- GET of the whole phonebook or the listing ----

// No entry at all: the empty listing or the vCard of no entry, final.
void AnswerNone() {
    // The answer is complete in one part, so the final flag is set and the step moves to
    // kStepAllDone, where further data requests get no response.
    SrvvcfState& s = S();
    bool ok = BufferOpen(SRVVCF_BUFFER_GENERATED);
    if (ok && s.folder_listing) {
        versit_store_listing_head(&s.buffer);
        versit_store_listing_tail(&s.buffer);
    } else if (ok) {
        ok = vcard_write(&s.buffer, 0, nullptr, 1) == 0;
    }
    if (ok)
        GetAnswer(&s.buffer, SRVVXX_GET_DATA, 1);
    else
        GetAnswer(nullptr, SRVVXX_GET_NO_DATA, 1);
    BufferFree();
    s.step = kStepAllDone;
}

// The listing's part for the entry now read at the position: its line,
// the head before the first and the tail after the last. False when it
// could not be written.
bool ListingPart(bool last) {
    SrvvcfState& s = S();
    std::uint8_t* name = versit_ucs2_encode(VERSIT_CS_UTF8, s.entry.name);
    std::uint32_t size = 0;
    // The listing line states the size of the entry's card, so the card is written once just to be
    // measured. Its length is saved before the buffer is opened again, as that throws the card
    // away; the name survives the writing.
    bool ok = WriteCard();
    if (ok) size = s.buffer.length;
    ok = ok && BufferOpen(SRVVCF_BUFFER_GENERATED);
    if (ok) {
        if (s.first_line) {
            versit_store_listing_head(&s.buffer);
            // The flag is cleared once the head is out, so later parts hold lines alone and the
            // parts joined together form one listing.
            s.first_line = 0;
        }
        versit_store_listing_line(&s.buffer, s.position, ".vcf", size, kEntryType, reinterpret_cast<const char*>(name));
        if (last) versit_store_listing_tail(&s.buffer);
    }
    if (name) os_block_dealloc(name);
    return ok;
}

// Step 34: the entry at the position read.
void AllReadAnswer(const std::uint8_t* p) {
    SrvvcfState& s = S();
    EntryClear();
    const int r = srvvcf_pb_read_resp(p, &s.entry, nullptr);
    // A location without an entry is no error here: it becomes a card without content, or is
    // passed over in a listing. Any other failure ends the whole answer.
    if (r != VCARD_PB_OK && r != VCARD_PB_NOT_FOUND) {
        EntryClear();
        GetAnswer(nullptr, SRVVXX_GET_NO_DATA_VCARD, 1);
        s.step = kStepAllDone;
        return;
    }
    // With a last location of 0, position 1 already counts as the last, so a single part is sent
    // and marked final.
    const bool last = s.position >= s.last_location;
    if (s.folder_listing && s.entry.name[0] == 0 && !last) {
        // A nameless entry has no line: the next location is read.
        EntryClear();
        // The step stays kStepRead and the peer gets nothing yet, so the next phonebook answer
        // comes back to this function. With entries at 1 and 3 and a nameless 2, the peer's second
        // request is answered with the line for 3.
        ++s.position;
        ReadAt(s.position);
        return;
    }
    bool ok;
    if (s.folder_listing && s.entry.name[0] == 0) {
        // The last location is nameless: the listing still ends.
        EntryClear();
        ok = BufferOpen(SRVVCF_BUFFER_GENERATED);
        // If no location had a name, the head has not been sent, and it must precede the tail for
        // the listing to be whole.
        if (ok && s.first_line) {
            versit_store_listing_head(&s.buffer);
            s.first_line = 0;
        }
        if (ok) versit_store_listing_tail(&s.buffer);
    } else if (s.folder_listing) {
        ok = ListingPart(last);
    } else {
        ok = WriteCard();
    }
    EntryClear();
    if (!ok) {
        GetAnswer(nullptr, SRVVXX_GET_NO_DATA, 1);
        BufferFree();
        s.step = kStepAllDone;
        return;
    }
    // The part is final just for the last location. Otherwise the position moves on, and the next
    // location is read when the peer asks for more, so one entry at a time is held in memory.
    GetAnswer(&s.buffer, SRVVXX_GET_DATA, last ? 1 : 0);
    BufferFree();
    if (last) {
        s.step = kStepAllDone;
    } else {
        ++s.position;
        s.step = kStepAnswered;
    }
}

// The phonebook's answer to an erase: true when the location is empty now.
bool Erased(const std::uint8_t* p) {
    const int r = srvvcf_pb_erase_resp(p);
    return r == VCARD_PB_OK || r == VCARD_PB_NOT_FOUND;
}
// The phonebook's answer to a write: on with `then` when written, refused
// as not acceptable otherwise.
void WriteAnswered(const std::uint8_t* p, void (*then)()) {
    // Only a plain success counts for a write; an erase also accepts a location that was not
    // found.
    if (srvvcf_pb_write_resp(p, nullptr, nullptr) == VCARD_PB_OK)
        then();
    else
        PutAnswerBack(SRVVXX_PUT_NOT_ACCEPTABLE);
}

}  // namespace

OocWord srvvcf_on_put_one(void*, std::uint16_t, OocWord, OocWord payload, OocWord key) {
    mon_trace_point(kTrOperation);
    const std::uint16_t k = KeyOf(key);
    const std::uint8_t* p = Payload(payload);
    if (SessionEnd(k)) return 0;
    SrvvcfState& s = S();
    switch (s.step) {
    case kStepOneData:
        // Data packets are read in this step alone. One that comes while the phonebook is still
        // working is ignored and the step does not change.
        if (k == kPutData) OneData(p);
        break;
    case kStepErase:
        if (k != kPbErase) break;
        if (Erased(p))
            ChangeDone(kStepOneData);
        else
            PutAnswerBack(SRVVXX_PUT_NOT_ACCEPTABLE);
        break;
    case kStepWrite:
        if (k == kPbWrite) WriteAnswered(p, [] { ChangeDone(kStepOneData); });
        break;
    default: break;
    }
    return 0;
}

OocWord srvvcf_on_put_new(void*, std::uint16_t, OocWord, OocWord payload, OocWord key) {
    mon_trace_point(kTrOperation);
    const std::uint16_t k = KeyOf(key);
    const std::uint8_t* p = Payload(payload);
    if (SessionEnd(k)) return 0;
    SrvvcfState& s = S();
    switch (s.step) {
    case kStepNewData:
        if (k == kPutData) NewData(p);
        break;
    case kStepNewStatus:
        if (k != kCardStatus) break;
        if (Available(p) < 3) {
            SimTraceWrite("vcard store: short answer to a received card dropped");
            break;
        }
        // The third byte is the verdict on the card. If it was taken, the PUT is acknowledged like
        // a phonebook write, and packets that still follow are accepted unread because
        // object_taken is set.
        if (p[2] == PB_ENTRY_DATA_TAKEN)
            ChangeDone(kStepNewData);
        else
            PutAnswerBack(SRVVXX_PUT_NOT_ACCEPTABLE);
        break;
    default: break;
    }
    return 0;
}

OocWord srvvcf_on_put_all(void*, std::uint16_t, OocWord, OocWord payload, OocWord key) {
    mon_trace_point(kTrOperation);
    const std::uint16_t k = KeyOf(key);
    const std::uint8_t* p = Payload(payload);
    if (SessionEnd(k)) return 0;
    SrvvcfState& s = S();
    switch (s.step) {
    case kStepAllData:
        if (k == kPutData) AllData(p);
        break;
    case kStepAllErase:
        if (k != kPbErase) break;
        if (Erased(p)) {
            s.erased = 1;
            AllProcess();
        } else {
            // If the old entries could not be erased, nothing of the new phonebook is written and
            // the buffered text is dropped.
            PutAnswerBack(SRVVXX_PUT_BAD_REQUEST);
        }
        break;
    case kStepWrite:
        // A written entry is not acknowledged by itself: parsing goes on with the rest of the
        // buffer, and the peer hears from the store when that is used up or something fails.
        if (k == kPbWrite) WriteAnswered(p, AllProcess);
        break;
    default: break;
    }
    return 0;
}

OocWord srvvcf_on_get_all(void*, std::uint16_t, OocWord, OocWord payload, OocWord key) {
    mon_trace_point(kTrOperation);
    const std::uint16_t k = KeyOf(key);
    const std::uint8_t* p = Payload(payload);
    if (SessionEnd(k)) return 0;
    SrvvcfState& s = S();
    switch (s.step) {
    case kStepAllGet:
        if (k != kGetData) break;
        // The first data request is not answered directly. The last used location is fetched
        // first, since it decides which part of the answer will be marked final.
        srvvcf_pb_read_req(Sender(), s.memory, s.list, kAllLocations, 0, kReadLast, 1);
        s.step = kStepLast;
        break;
    case kStepLast: {
        if (k != kPbRead) break;
        const std::uint16_t last = srvvcf_pb_count_get(p);
        // This value means there is nothing to walk through, so one empty answer closes the GET.
        // Any other value is taken as the last location, and reading starts at 1.
        if (last == 0xFFFF) {
            AnswerNone();
            break;
        }
        s.last_location = last;
        s.position = 1;
        ReadAt(s.position);
        s.step = kStepRead;
        break;
    }
    case kStepAnswered:
        if (k != kGetData) break;
        // Each further part begins with the peer's request. AllReadAnswer has already moved the
        // position on, so this reads the next location and not the one just sent.
        ReadAt(s.position);
        s.step = kStepRead;
        break;
    case kStepRead:
        if (k == kPbRead) AllReadAnswer(p);
        break;
    default: break;
    }
    return 0;
}

OocWord srvvcf_on_get_one(void*, std::uint16_t, OocWord, OocWord payload, OocWord key) {
    mon_trace_point(kTrOperation);
    const std::uint16_t k = KeyOf(key);
    const std::uint8_t* p = Payload(payload);
    if (SessionEnd(k)) return 0;
    SrvvcfState& s = S();
    switch (s.step) {
    case kStepOneGet:
        if (k != kGetData) break;
        // Location 0 stands for no stored entry. The entry is cleared first, so that nothing left
        // from an earlier operation appears in the card.
        if (s.location == 0) {
            EntryClear();
            if (WriteCard())
                GetAnswer(&s.buffer, SRVVXX_GET_DATA, 1);
            else
                GetAnswer(nullptr, SRVVXX_GET_NO_DATA, 1);
            BufferFree();
            s.step = kStepAnswered;
        } else if (s.location <= SRVVCF_LOCATION_MAX) {
            ReadAt(s.location);
            s.step = kStepRead;
        } else {
            GetAnswer(nullptr, SRVVXX_GET_NO_DATA_VCARD, 1);
            s.step = kStepAnswered;
        }
        break;
    case kStepRead: {
        if (k != kPbRead) break;
        EntryClear();
        const int r = srvvcf_pb_read_resp(p, &s.entry, nullptr);
        // A free location is answered with an empty card, in the same way as an existing entry.
        // Only other failures give the no-data status.
        if (r == VCARD_PB_OK || r == VCARD_PB_NOT_FOUND) {
            if (WriteCard())
                GetAnswer(&s.buffer, SRVVXX_GET_DATA, 1);
            else
                GetAnswer(nullptr, SRVVXX_GET_NO_DATA, 1);
        } else {
            GetAnswer(nullptr, SRVVXX_GET_NO_DATA_VCARD, 1);
        }
        EntryClear();
        BufferFree();
        // A single entry is one final part, and this handler has no case for the answered step.
        // Further data requests are ignored until the session ends.
        s.step = kStepAnswered;
        break;
    }
    default: break;
    }
    return 0;
}

OocWord srvvcf_on_get_info(void*, std::uint16_t, OocWord, OocWord payload, OocWord key) {
    mon_trace_point(kTrOperation);
    const std::uint16_t k = KeyOf(key);
    const std::uint8_t* p = Payload(payload);
    if (SessionEnd(k)) return 0;
    SrvvcfState& s = S();
    switch (s.step) {
    case kStepInfoGet:
        if (k != kGetData) break;
        // Classify has set the memory to the phone's for the information log, so the figure
        // reported is the phone's own.
        srvvcf_pb_mem_status_req(Sender(), s.memory);
        s.step = kStepMemStatus;
        break;
    case kStepMemStatus: {
        if (k != kPbMemStatus) break;
        const std::uint16_t used = srvvcf_pb_used_get(p);
        // A used count of 0xFFFF marks a failed status answer and must not be written into the log
        // as a number.
        if (used != 0xFFFF && BufferOpen(SRVVCF_BUFFER_GENERATED)) {
            vcard_irmc_info_write(used, &s.buffer, 0);
            // The success of the writing is judged by the buffer: if no text came out, the peer is
            // told that there is no data instead of being sent an empty body.
            if (s.buffer.length > 0)
                GetAnswer(&s.buffer, SRVVXX_GET_DATA, 1);
            else
                GetAnswer(nullptr, SRVVXX_GET_NO_DATA, 1);
        } else {
            GetAnswer(nullptr, SRVVXX_GET_NO_DATA, 1);
        }
        BufferFree();
        s.step = kStepAnswered;
        break;
    }
    default: break;
    }
    return 0;
}
