// Stored messages and the message kinds: the class a record gets, the SIM
// and phone images, headers, folders, marking read, reference counting,
// replacement and status report matching, message classes, texts and the
// concatenation fields; stored records whose lengths do not fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "os_mem.h"
#include "sms_mem_events.h"
#include "sms_mem_msg.h"
#include "sms_mem_state.h"
#include "sms_mem_test_support.h"
#include "sms_msg.h"
#include "sms_server_msg.h"
#include "sms_stored_msg.h"
#include "sms_tpdu.h"
#include "sms_test_support.h"

namespace sms_stored_msg_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Digits are stored two to a byte with the low half first, so 0x94 0x71 reads 4917. The leading 7
// counts the bytes that follow, type byte included, whereas the leading 12 of the originator below
// counts digits.
const Bytes kCentre = {7, 0x91, 0x94, 0x71, 0x07, 0x16, 0x00, 0x00};       // +491770610000
const Bytes kOriginator = {12, 0x91, 0x94, 0x71, 0x21, 0x43, 0x65, 0x87};  // +491712345678
// Seven bytes with swapped halves like the digits; the last is the time zone in quarter hours,
// 0x40 reading as 04, one hour.
const Bytes kStamp = {0x90, 0x30, 0x21, 0x80, 0x55, 0x10, 0x40};

// Clearing the whole record first matters: the tests compare complete records and expect zero in
// fields that are not set here. Record number 9 is the location that the SIM image test later
// expects.
SmsTpduRecord Tpdu(std::uint8_t kind) {
    SmsTpduRecord r;
    std::memset(&r, 0, sizeof r);
    r.sim_status = SMS_STATUS_UNREAD;
    r.kind = kind;
    r.record_number = 9;
    std::memcpy(r.sc_address, kCentre.data(), kCentre.size());
    return r;
}

// A delivered message of `text` in UCS-2 (big-endian), with `pid` and `dcs`.
SmsTpduRecord Deliver(const std::u16string& text, std::uint8_t pid = 0, std::uint8_t dcs = 8,
                      const Bytes& originator = kOriginator) {
    SmsTpduRecord r = Tpdu(SMS_TPDU_DELIVER);
    // Bit 6 is clear, so the user data has no header and is text from its first byte.
    r.first_octet = 0x04;
    r.u.deliver.pid = pid;
    r.u.deliver.dcs = dcs;
    std::memcpy(r.u.deliver.originator, originator.data(), originator.size());
    std::memcpy(r.u.deliver.scts, kStamp.data(), kStamp.size());
    std::size_t n = 0;
    for (char16_t c : text) {
        r.u.deliver.user_data[n++] = static_cast<std::uint8_t>(c >> 8);
        r.u.deliver.user_data[n++] = static_cast<std::uint8_t>(c);
    }
    // For UCS-2 the length counts bytes, not characters: 44 characters give 88. Callers must keep
    // the text short enough for the user data field, as nothing here checks it.
    r.u.deliver.udl = static_cast<std::uint8_t>(n);
    return r;
}

// A record (header sub-block) of a TPDU record.

// An exact heap copy, so that a read past the bytes given is caught.
struct Exact {
    // A size of 0 still allocates one byte, so the pointer is valid while the stated size stays 0.
    explicit Exact(const Bytes& b, std::size_t n) : data(new std::uint8_t[n ? n : 1]), size(n) {
        std::memcpy(data.get(), b.data(), std::min(n, b.size()));
    }
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size;
};

// `available` cuts the record short and is clamped to its size, so the default passes all of it.
// The copy is freed on return, so a message that kept a pointer into it would be caught on its
// next read.
void* Create(const Bytes& record, std::size_t available = SIZE_MAX) {
    Exact e(record, std::min(available, record.size()));
    return sms_message_class_create(e.data.get(), static_cast<std::uint32_t>(e.size));
}

// Lets a unique_ptr end a message with OOC_DELETE, which its own class handles, since a void
// pointer cannot go through C++ delete.
struct MessageDeleter {
    void operator()(void* m) const {
        if (m) ooc_send0(m, OOC_DELETE);
    }
};
using Message = std::unique_ptr<void, MessageDeleter>;

// The header is filled with 0xEE beforehand, so a field the handler leaves alone shows up as 0xEE
// where a test expects 0. It serves both stored messages and message objects; the caller passes
// the event that fits.
SmsMessageHeader Fill(void* sm_or_message, std::uint16_t event) {
    SmsMessageHeader h;
    std::memset(&h, 0xEE, sizeof h);
    ooc_send1(sm_or_message, event, ooc_ptr(&h));
    return h;
}

// Reads up to one character beyond SMS_HEADER_TEXT_CHARS, so a full text without its terminating
// zero comes out too long and fails the comparison. The characters are copied bytewise, which
// needs no alignment of the text field.
std::u16string HeaderText(const SmsMessageHeader& h) {
    std::u16string s;
    for (std::size_t i = 0; i <= SMS_HEADER_TEXT_CHARS; ++i) {
        ucs2_char c;
        std::memcpy(&c, h.text + 2 * i, 2);
        if (!c) break;
        s += static_cast<char16_t>(c);
    }
    return s;
}

// Global because the sink is a plain function without a context argument; SetUp empties it for
// each test.
std::vector<std::uint8_t> g_inds;
void Sink(std::uint8_t id) { g_inds.push_back(id); }

// Puts the phone in its normal state, in which placeholder texts are given, and collects
// indications. Both are global, so TearDown resets them for whatever test runs next.
class SmsStoredMsg : public ::testing::Test {
protected:
    void SetUp() override {
        g_inds.clear();
        sms_memory_ind_sink_set(Sink);
        sms_memory_state()->phone_state = SMS_PHONE_STATE_NORMAL;
    }
    void TearDown() override {
        sms_memory_ind_sink_set(nullptr);
        sms_memory_state()->phone_state = 0;
    }
    sms_test::EnglishTexts texts_;
};

TEST_F(SmsStoredMsg, SimImageOfADeliveredMessageAndItsHeader) {
    const std::u16string text = u"The quick brown fox jumps over the lazy dog!";  // 44 characters
    // Guards the test itself: a text that fits would not show that the header cuts it.
    ASSERT_GT(text.size(), SMS_HEADER_TEXT_CHARS);
    const SmsTpduRecord image = Deliver(text);
    StoredMessage* sm = sm_new();
    ASSERT_NE(sm, nullptr);
    ooc_send1(sm, SM_FROM_SIM_IMAGE, ooc_ptr(&image));
    EXPECT_EQ(ooc_send0(sm, SM_GET_STATUS), SMS_STATUS_UNREAD);
    EXPECT_EQ(ooc_send0(sm, SM_GET_LOCATION), 9u);
    // The stored message keeps ownership of this object; the test must not delete it.
    void* m = ooc_as<void>(ooc_send0(sm, SM_GET_TEXT_MESSAGE));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ooc_class_of(m), &DeliveryMessage_Class.cls);

    const SmsMessageHeader h = Fill(sm, SM_FILL_HEADER);
    EXPECT_EQ(h.type, SMS_TYPE_DELIVER);
    EXPECT_EQ(h.location, 9);
    EXPECT_EQ(h.folder, SMS_FOLDER_INBOX);
    EXPECT_EQ(h.status, SMS_STATUS_UNREAD);
    EXPECT_EQ(h.text_kind, SMS_HEADER_TEXT_BEGIN);
    EXPECT_EQ(HeaderText(h), text.substr(0, SMS_HEADER_TEXT_CHARS));
    EXPECT_EQ(h.mr, 0);
    EXPECT_EQ(Bytes(h.centre, h.centre + kCentre.size()), kCentre);
    EXPECT_EQ(Bytes(h.party, h.party + kOriginator.size()), kOriginator);
    // The byte behind the address must be cleared too; it would still be 0xEE if just the address
    // bytes had been copied.
    EXPECT_EQ(h.party[kOriginator.size()], 0);
    EXPECT_EQ(Bytes(h.time_stamp, h.time_stamp + 7), kStamp);
    EXPECT_EQ(h.parts, 0);

    // Back into a SIM image: the location and status, the message itself.
    SmsTpduRecord out;
    std::memset(&out, 0, sizeof out);
    ooc_send1(sm, SM_TO_SIM_IMAGE, ooc_ptr(&out));
    EXPECT_EQ(out.sim_status, SMS_STATUS_UNREAD);
    EXPECT_EQ(out.record_number, 9);
    EXPECT_EQ(out.kind, SMS_TPDU_DELIVER);
    // Comparing the whole structure works because both records were zeroed first, so the unused
    // rest of the user data is equal as well.
    EXPECT_EQ(std::memcmp(&out.u.deliver, &image.u.deliver, sizeof image.u.deliver), 0);

    // A free place gives no message object, and status 0 in images.
    SmsTpduRecord free_place = image;
    free_place.sim_status = SMS_STATUS_FREE;
    // The same object is loaded again, so this also shows that the message it held before is let
    // go.
    ooc_send1(sm, SM_FROM_SIM_IMAGE, ooc_ptr(&free_place));
    EXPECT_EQ(ooc_send0(sm, SM_GET_TEXT_MESSAGE), 0u);
    EXPECT_EQ(ooc_send0(sm, SM_IS_USED), 0u);
    EXPECT_EQ(Fill(sm, SM_FILL_HEADER).status, 0);
    // Without a message the answer is 0 even for a null header, for which a delivered message with
    // a replacing protocol identifier answers 1.
    EXPECT_EQ(ooc_send1(sm, SM_MATCHES, 0), 0u);
    ooc_send0(sm, OOC_DELETE);
}

// The first byte of a record decides the class of the object made from it. The refused kinds are
// tried on an otherwise valid record, so the kind alone can be the cause.
TEST_F(SmsStoredMsg, RecordKindsPickTheirClass) {
    SmsTpduRecord own = Tpdu(SMS_TPDU_RAW_MO);
    own.u.raw_mo.carried = 0x21;
    const Bytes raw_mo = sms_mem_test::SubBlockOf(own);
    ASSERT_FALSE(raw_mo.empty());
    Message mo(Create(raw_mo));
    ASSERT_NE(mo.get(), nullptr);
    EXPECT_EQ(ooc_class_of(mo.get()), &MoUndefinedMessage_Class.cls);
    EXPECT_EQ(ooc_send0(mo.get(), TM_GET_TYPE), 5u);

    const Bytes picture = {SMS_RECORD_PICTURE, 0, 0, 4};  // a wrapper with nothing inside
    Message gms(Create(picture));
    ASSERT_NE(gms.get(), nullptr);
    EXPECT_EQ(ooc_class_of(gms.get()), &GMSMessage_Class.cls);
    // The zeros expected below have to be written by the handler, as Fill starts from 0xEE.
    const SmsMessageHeader h = Fill(gms.get(), TM_FILL_HEADER);
    EXPECT_EQ(h.type, SMS_TYPE_PICTURE);
    EXPECT_EQ(h.mr, 0);
    EXPECT_EQ(h.parts, 0);
    EXPECT_EQ(h.reference, 0);
    EXPECT_EQ(ooc_send0(gms.get(), TM_STORAGE_HINT), 2u);
    EXPECT_EQ(ooc_send1(gms.get(), TM_COPY_RECORD, 0), 0u);

    // No class: MtMessage's and TextMessage's 101, an unknown kind.
    for (std::uint8_t kind : {std::uint8_t{101}, std::uint8_t{6}, std::uint8_t{0x81}}) {
        Bytes r = raw_mo;
        r[0] = kind;
        EXPECT_EQ(Create(r), nullptr) << int(kind);
    }
}

TEST_F(SmsStoredMsg, StoredRecordsThatDoNotFitAreDropped) {
    const Bytes deliver = sms_mem_test::SubBlockOf(Deliver(u"hello"));
    // The cases below cut 16 bytes off the front, which needs a record at least that long.
    ASSERT_GT(deliver.size(), 16u);
    // `available` is the number of bytes handed over and `made` whether an object must result. A
    // delivered record has its length in byte 1: with 16 bytes present, 16 is accepted and 15
    // refused, being less than the fixed part. A picture record has it in bytes 2 and 3, so a
    // stated 8 with 7 bytes present is refused.
    const struct {
        const char* what;
        Bytes record;
        std::size_t available;
        bool made;
    } cases[] = {
        {"whole", deliver, deliver.size(), true},
        {"one byte short of its length", deliver, deliver.size() - 1, false},
        {"length below the fixed part", [&] { Bytes b(deliver.begin(), deliver.begin() + 16); b[1] = 15; return b; }(),
         16, false},
        {"fixed part only", [&] { Bytes b(deliver.begin(), deliver.begin() + 16); b[1] = 16; return b; }(), 16, true},
        {"picture length past the bytes", {SMS_RECORD_PICTURE, 0, 0, 8, 0, 0, 0}, 7, false},
        {"picture of three bytes", {SMS_RECORD_PICTURE, 0, 0}, 3, false},
        {"one byte", {SMS_TPDU_DELIVER}, 1, false},
    };
    for (const auto& c : cases) {
        Message m(Create(c.record, c.available));
        EXPECT_EQ(m.get() != nullptr, c.made) << c.what;
        if (m) Fill(m.get(), TM_FILL_HEADER);  // reads only its own record
    }
}

// Location, folder and status are set to values other than those from the SIM image, so the round
// trip shows that the object's own fields are stored. The head takes 6 bytes: folder in byte 1,
// location in bytes 2 and 3, status in byte 4, and the record from byte 6.
TEST_F(SmsStoredMsg, PhoneImageRoundTripAndShortImages) {
    const SmsTpduRecord image = Deliver(u"stored");
    StoredMessage* sm = sm_new();
    ooc_send1(sm, SM_FROM_SIM_IMAGE, ooc_ptr(&image));
    ooc_send1(sm, SM_SET_LOCATION, 17);
    ooc_send1(sm, SM_SET_FOLDER, 9);
    ooc_send1(sm, SM_SET_STATUS, SMS_STATUS_READ);
    const std::size_t size = sm_phone_image_size(sm);
    const Bytes record = sms_mem_test::SubBlockOf(image);
    ASSERT_EQ(size, SMS_PHONE_IMAGE_HEAD + record.size());
    Bytes phone(size, 0xEE);
    // The caller supplies the memory byte, the rest is filled by SM_TO_PHONE_IMAGE.
    phone[0] = SMS_MEMORY_PHONE;
    ooc_send1(sm, SM_TO_PHONE_IMAGE, ooc_ptr(phone.data()));
    EXPECT_EQ(phone[1], 9);
    std::uint16_t location = 0;
    // The location is in the byte order of the machine, unlike the lengths inside a record, which
    // have the high byte first.
    std::memcpy(&location, &phone[2], 2);
    EXPECT_EQ(location, 17);
    EXPECT_EQ(phone[4], SMS_STATUS_READ);
    EXPECT_EQ(phone[5], 1);
    EXPECT_EQ(Bytes(phone.begin() + 6, phone.end()), record);
    ooc_send0(sm, OOC_DELETE);

    StoredMessage* back = sm_new();
    {
        // The image is freed at the end of this block, so the checks that follow need the object
        // to hold its own copy of the record.
        Exact e(phone, phone.size());
        ooc_send2(back, SM_FROM_PHONE_IMAGE, ooc_ptr(e.data.get()), e.size);
    }
    EXPECT_EQ(ooc_send0(back, SM_GET_LOCATION), 17u);
    EXPECT_EQ(ooc_send0(back, SM_GET_FOLDER), 9u);
    EXPECT_EQ(ooc_send0(back, SM_GET_STATUS), SMS_STATUS_READ);
    ASSERT_NE(ooc_send0(back, SM_GET_TEXT_MESSAGE), 0u);
    EXPECT_EQ(ooc_send0(back, SM_GET_SIZE), record.size());

    // One byte less than the record says, and a head alone: no message.
    for (std::size_t n : {phone.size() - 1, SMS_PHONE_IMAGE_HEAD, std::size_t{3}}) {
        Exact e(phone, n);
        // The object still holds the message of the good image on the first pass, so a failed load
        // must also drop what was there. The length of 3 ends inside the head itself.
        ooc_send2(back, SM_FROM_PHONE_IMAGE, ooc_ptr(e.data.get()), e.size);
        EXPECT_EQ(ooc_send0(back, SM_GET_TEXT_MESSAGE), 0u) << n;
        EXPECT_EQ(ooc_send0(back, SM_GET_SIZE), 0u) << n;
    }
    ooc_send0(back, OOC_DELETE);
}

// Folder 0 and folder 255 stand for no folder chosen, and the status decides: 5 and 7 give 3,
// while 1 and 3 give 2. Folder 9 is returned as set, whatever the status.
TEST_F(SmsStoredMsg, FolderOfAStoredMessage) {
    const struct {
        std::uint8_t folder, status, want;
    } cases[] = {{0, 5, 3}, {0, 1, 2}, {9, 5, 9}, {9, 3, 9}, {255, 7, 3}, {0, 3, 2}};
    StoredMessage* sm = sm_new();
    for (const auto& c : cases) {
        ooc_send1(sm, SM_SET_FOLDER, c.folder);
        ooc_send1(sm, SM_SET_STATUS, c.status);
        EXPECT_EQ(ooc_send0(sm, SM_GET_FOLDER), c.want) << int(c.folder) << "/" << int(c.status);
    }
    ooc_send0(sm, OOC_DELETE);
}

// A memory that records its MM_SET_STATUS calls.
struct StatusMemory {
    // Has to come first, so that a pointer to the memory is also a pointer to the object whose
    // class selects the handler.
    OocObject base;
    int calls;
    OocWord location, status, folder;
};
// Keeps the arguments of the latest call in the order location, status, folder; the counter tells
// whether there was more than one.
OocWord RecordStatus(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* m = static_cast<StatusMemory*>(obj);
    ++m->calls;
    m->location = a1;
    m->status = a2;
    m->folder = a3;
    return 0;
}
// A single event is enough, as marking read is expected to send the memory nothing but
// MM_SET_STATUS. The zero entry ends the table.
const OocEvent kStatusMemoryEvents[] = {{MM_SET_STATUS, RecordStatus}, {0, nullptr}};
const OocClass StatusMemory_Class = {&StatusMemory_Class, &Object_Class, kStatusMemoryEvents, 1, sizeof(StatusMemory),
                                     "StatusMemory"};

// Marking read goes through the memory: an unread message sends it one MM_SET_STATUS with its
// location and folder and raises one indication. The other three statuses must do neither, which
// is checked before the unread case adds its own call.
TEST_F(SmsStoredMsg, MarkReadOnlyForUnreadMessages) {
    StatusMemory memory{{&StatusMemory_Class}, 0, 0, 0, 0};
    StoredMessage* sm = sm_new();
    ooc_send1(sm, SM_SET_LOCATION, 4);
    ooc_send1(sm, SM_SET_FOLDER, 7);
    for (std::uint8_t status : {SMS_STATUS_READ, SMS_STATUS_SENT, SMS_STATUS_NOT_SENT}) {
        ooc_send1(sm, SM_SET_STATUS, status);
        ooc_send1(sm, SM_MARK_READ, ooc_ptr(&memory));
    }
    EXPECT_EQ(memory.calls, 0);
    EXPECT_TRUE(g_inds.empty());
    ooc_send1(sm, SM_SET_STATUS, SMS_STATUS_UNREAD);
    ooc_send1(sm, SM_MARK_READ, ooc_ptr(&memory));
    EXPECT_EQ(memory.calls, 1);
    EXPECT_EQ(memory.location, 4u);
    EXPECT_EQ(memory.status, SMS_STATUS_READ);
    EXPECT_EQ(memory.folder, 7u);
    EXPECT_EQ(g_inds, (std::vector<std::uint8_t>{SMS_MEM_READ_IND}));
    EXPECT_EQ(ooc_send0(sm, SM_GET_STATUS), SMS_STATUS_UNREAD);  // the object's own byte stays
    ooc_send0(sm, OOC_DELETE);
}

// A new stored message has one holder and SM_ADD_REF adds a second. The first OOC_DELETE therefore
// just gives up a hold, and the second frees the object together with its message. The checks
// afterwards look the addresses up without reading through them.
TEST_F(SmsStoredMsg, LastHolderDestroys) {
    StoredMessage* sm = sm_new();
    const SmsTpduRecord image = Deliver(u"x");
    ooc_send1(sm, SM_FROM_SIM_IMAGE, ooc_ptr(&image));
    void* m = ooc_as<void>(ooc_send0(sm, SM_GET_TEXT_MESSAGE));
    ooc_send0(sm, SM_ADD_REF);
    ooc_send0(sm, OOC_DELETE);
    EXPECT_TRUE(os_block_known(sm));
    EXPECT_TRUE(os_block_known(m));
    ooc_send0(sm, OOC_DELETE);
    EXPECT_FALSE(os_block_known(sm));
    EXPECT_FALSE(os_block_known(m));
}

// A new message replaces a stored one when both have the same replacing protocol identifier and
// the same originator; the text plays no part. With a null header, TM_MATCHES answers whether the
// message can replace anything at all.
TEST_F(SmsStoredMsg, ReplacementOfAStoredDeliveredMessage) {
    Message stored(Create(sms_mem_test::SubBlockOf(Deliver(u"old", 0x41))));
    ASSERT_NE(stored.get(), nullptr);
    const SmsMessageHeader h = Fill(stored.get(), TM_FILL_HEADER);

    Message same(Create(sms_mem_test::SubBlockOf(Deliver(u"new", 0x41))));
    EXPECT_EQ(ooc_send1(same.get(), TM_MATCHES, ooc_ptr(&h)), 1u);
    EXPECT_EQ(ooc_send1(same.get(), TM_MATCHES, 0), 1u);
    // 0x42 is a replacing identifier as well, so the refusal comes from the two being different.
    Message other_pid(Create(sms_mem_test::SubBlockOf(Deliver(u"new", 0x42))));
    EXPECT_EQ(ooc_send1(other_pid.get(), TM_MATCHES, ooc_ptr(&h)), 0u);
    // Differs from kOriginator in the last byte alone: the number ends in 88 instead of 78.
    const Bytes other_party = {12, 0x91, 0x94, 0x71, 0x21, 0x43, 0x65, 0x88};
    Message other_sender(Create(sms_mem_test::SubBlockOf(Deliver(u"new", 0x41, 8, other_party))));
    EXPECT_EQ(ooc_send1(other_sender.get(), TM_MATCHES, ooc_ptr(&h)), 0u);
    // Identifier 0 asks for no replacement, so even the same sender gives no match.
    Message plain(Create(sms_mem_test::SubBlockOf(Deliver(u"new", 0x00))));
    EXPECT_EQ(ooc_send1(plain.get(), TM_MATCHES, 0), 0u);
    EXPECT_EQ(ooc_send1(plain.get(), TM_MATCHES, ooc_ptr(&h)), 0u);
    // 0x5F, the return call message, lies outside the range 0x41 to 0x47 but can replace too.
    Message return_call(Create(sms_mem_test::SubBlockOf(Deliver(u"new", 0x5F))));
    EXPECT_EQ(ooc_send1(return_call.get(), TM_MATCHES, 0), 1u);
}

// A status report of reference `mr` for recipient `recipient`.
Bytes Report(std::uint8_t mr, const Bytes& recipient) {
    SmsTpduRecord r = Tpdu(SMS_TPDU_STATUS_REPORT);
    r.first_octet = 0x02;
    r.u.report.message_reference = mr;
    r.u.report.parameter_indicator[0] = SMS_TPDU_PI_ABSENT;
    std::memcpy(r.u.report.recipient, recipient.data(), recipient.size());
    return sms_mem_test::SubBlockOf(r);
}
// The header starts zeroed, so the bytes behind a short destination are 0 and not leftovers.
SmsMessageHeader SubmitHeader(std::uint8_t mr, const Bytes& destination) {
    SmsMessageHeader h{};
    h.mr = mr;
    std::memcpy(h.party, destination.data(), destination.size());
    return h;
}

TEST_F(SmsStoredMsg, StatusReportRefersToItsSubmittedMessage) {
    const Bytes international = {12, 0x91, 0x94, 0x71, 0x21, 0x43, 0x65, 0x87};  // +491712345678
    // An odd number of digits is padded with 0xF in the high half of the last byte: 0xF8 carries
    // the single digit 8.
    const Bytes trunk = {11, 0x81, 0x10, 0x17, 0x32, 0x54, 0x76, 0xF8};          // 01712345678
    const Bytes four = {4, 0x81, 0x21, 0x43};                                     // 1234
    const Bytes five = {5, 0x81, 0x21, 0x43, 0xF5};                               // 12345
    const Bytes ends_1234 = {6, 0x81, 0x99, 0x21, 0x43};                          // 991234
    // The reference must be equal and the numbers must agree. Long numbers are compared from the
    // end, so +491712345678 and 01712345678 match on 1712345678. Short ones must be equal as a
    // whole: 1234 does not match 991234, though that ends in the same four digits.
    const struct {
        const char* what;
        std::uint8_t report_mr;
        Bytes recipient;
        std::uint8_t header_mr;
        Bytes destination;
        OocWord want;
    } cases[] = {
        {"country code and trunk prefix", 7, international, 7, trunk, 1},
        {"other reference", 7, international, 8, trunk, 0},
        {"four digits alike", 7, four, 7, four, 1},
        {"four digits, longer destination", 7, four, 7, ends_1234, 0},
        {"four and five digits", 7, four, 7, five, 0},
    };
    for (const auto& c : cases) {
        Message report(Create(Report(c.report_mr, c.recipient)));
        ASSERT_NE(report.get(), nullptr) << c.what;
        EXPECT_EQ(ooc_class_of(report.get()), &StatusReportMessage_Class.cls);
        const SmsMessageHeader h = SubmitHeader(c.header_mr, c.destination);
        EXPECT_EQ(ooc_send1(report.get(), TM_MATCHES, ooc_ptr(&h)), c.want) << c.what;
        // With a null header a report answers 1 whatever it contains, as it can refer to some
        // message.
        EXPECT_EQ(ooc_send1(report.get(), TM_MATCHES, 0), 1u) << c.what;
    }
}

TEST_F(SmsStoredMsg, MessageClassesAndShowableTexts) {
    // Class 4 means that the coding byte names no class. 0xF6 gives class 2 in its low two bits
    // and 8-bit data in bit 2, so it has a class but no text to show; 0x24 is marked as compressed
    // 8-bit data without a class.
    const struct {
        std::uint8_t dcs, message_class;
        bool showable;
    } cases[] = {{0xF1, 1, true}, {0x12, 2, true}, {0x00, 4, true}, {0xF6, 2, false}, {0x04, 4, false},
                 {0x10, 0, true}, {0x13, 3, true}, {0x08, 4, true}, {0x24, 4, false}};
    for (const auto& c : cases) {
        // The text is empty, so the outcome depends on the coding byte alone.
        Message m(Create(sms_mem_test::SubBlockOf(Deliver(u"", 0, c.dcs))));
        ASSERT_NE(m.get(), nullptr);
        EXPECT_EQ(ooc_send0(m.get(), TM_GET_CLASS), c.message_class) << std::hex << int(c.dcs);
        // The hint is 1 for class 2, the class meant for the SIM, and 0 for the rest; a picture
        // message gives 2.
        EXPECT_EQ(ooc_send0(m.get(), TM_STORAGE_HINT), c.message_class == 2 ? 1u : 0u) << std::hex << int(c.dcs);
        if (!c.showable) {
            // The placeholder language text in the normal phone state, none otherwise.
            SmsMessageHeader h = Fill(m.get(), TM_FILL_HEADER);
            EXPECT_EQ(h.text_kind, SMS_HEADER_TEXT_BEGIN) << std::hex << int(c.dcs);
            EXPECT_EQ(HeaderText(h), texts_[0x0A9D].substr(0, SMS_HEADER_TEXT_CHARS));
            // The same object is asked again after the state change, so the placeholder has to be
            // chosen at each filling and not kept from the first one.
            sms_memory_state()->phone_state = 0;
            h = Fill(m.get(), TM_FILL_HEADER);
            EXPECT_EQ(h.text_kind, SMS_HEADER_TEXT_NONE) << std::hex << int(c.dcs);
            EXPECT_EQ(HeaderText(h), u"");
            // Restored inside the loop, since the next case expects the placeholder again.
            sms_memory_state()->phone_state = SMS_PHONE_STATE_NORMAL;
        }
    }
}

// A submitted message whose user data starts with the header `udh`
// (UDHL first) and then "hi", 8-bit data.
Bytes SubmitWithHeader(const Bytes& udh) {
    SmsTpduRecord r = Tpdu(SMS_TPDU_SUBMIT);
    // Bit 6 announces the header at the start of the user data; without it the concatenation
    // fields would not be looked for. The low bits mark a submitted message.
    r.first_octet = 0x41;
    r.u.submit.message_reference = 0x33;
    r.u.submit.pid = 0;
    r.u.submit.dcs = 0x04;
    const Bytes destination = {4, 0x81, 0x21, 0x43};
    std::memcpy(r.u.submit.destination, destination.data(), destination.size());
    Bytes ud = udh;
    ud.push_back('h');
    ud.push_back('i');
    std::memcpy(r.u.submit.user_data, ud.data(), ud.size());
    // With 8-bit data the length counts bytes and includes the header: a header of 6 bytes and
    // "hi" give 8.
    r.u.submit.udl = static_cast<std::uint8_t>(ud.size());
    return sms_mem_test::SubBlockOf(r);
}

TEST_F(SmsStoredMsg, ConcatenationFieldsOfTheHeader) {
    // An element is an identifier, a length and its data. Identifier 8 has a two-byte reference,
    // high byte first, so 0x12 0x34 gives 0x1234; identifier 0 has one byte. Total and sequence
    // follow. A sequence of 0, or 3 of 2, makes all three fields 0, and so does a stated header of
    // 40 bytes in user data of 8, although the element in it is well formed.
    const struct {
        const char* what;
        Bytes udh;
        std::uint8_t parts, sequence;
        std::uint16_t reference;
    } cases[] = {
        {"16-bit reference", {6, 8, 4, 0x12, 0x34, 3, 2}, 3, 2, 0x1234},
        {"8-bit reference", {5, 0, 3, 0x56, 2, 1}, 2, 1, 0x56},
        {"behind another element", {9, 0x05, 2, 0x01, 0x02, 0, 3, 0x56, 2, 2}, 2, 2, 0x56},
        {"sequence 0", {5, 0, 3, 0x56, 2, 0}, 0, 0, 0},
        {"sequence above the total", {5, 0, 3, 0x56, 2, 3}, 0, 0, 0},
        {"header longer than the user data", {40, 0, 3, 0x56, 2, 1}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Message m(Create(SubmitWithHeader(c.udh)));
        ASSERT_NE(m.get(), nullptr) << c.what;
        EXPECT_EQ(ooc_class_of(m.get()), &SubmitMessage_Class.cls);
        const SmsMessageHeader h = Fill(m.get(), TM_FILL_HEADER);
        EXPECT_EQ(h.parts, c.parts) << c.what;
        EXPECT_EQ(h.sequence, c.sequence) << c.what;
        EXPECT_EQ(h.reference, c.reference) << c.what;
        EXPECT_EQ(h.type, SMS_TYPE_SUBMIT);
        EXPECT_EQ(h.mr, 0x33);
        // For a submitted message the party is the destination, whose first byte counts its 4
        // digits.
        EXPECT_EQ(h.party[0], 4);
        // A submitted message has no time stamp, so the field must be cleared.
        EXPECT_EQ(h.time_stamp[0], 0);
    }
    // The message reference of an own message.
    Message m(Create(SubmitWithHeader({5, 0, 3, 0x56, 2, 1})));
    // Replaces the 0x33 from the record; the getter and a header filled afterwards must both give
    // the new value.
    ooc_send1(m.get(), TM_SET_REFERENCE, 0x44);
    EXPECT_EQ(ooc_send0(m.get(), TM_GET_REFERENCE), 0x44u);
    EXPECT_EQ(Fill(m.get(), TM_FILL_HEADER).mr, 0x44);
}

}  // namespace

}  // namespace sms_stored_msg_test
