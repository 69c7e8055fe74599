// Parts, multipart parts and the message object: field replacement and
// lookup, bodies owned and borrowed, Detach and ForgetBorrowed through the
// levels of multipart parts, the ids of new requests, and the message's
// encoded form.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "engine_test_support.h"
#include "os_mem_ready.h"
#include "mms_message.h"
#include "mms_part.h"
#include "mms_pdu_samples.h"
#include "mms_random.h"
#include "os_mem.h"

namespace mms_part_test {
namespace {

using mms_samples::Bytes;
using mms_samples::Names;

class MmsParts : public engine_test::EngineHeapCase {
protected:
    // os_mem_ready_once runs before the base SetUp, so whatever the base prepares comes after it;
    // keep that order when adding steps.
    void SetUp() override {
        os_mem_ready_once();
        EngineHeapCase::SetUp();
    }
};

const std::uint8_t kOctets[] = {1, 2, 3, 4, 5};

// A part whose Detach fails, as when no copy of its body can be had.
class FailingPart : public MmsPart {
public:
    // Returns 0, the value that Detach gives on failure. The method is virtual, so a multipart
    // part that detaches its children through MmsPart pointers gets this answer.
    int Detach() override { return 0; }
};


// Setting a name again removes its first field and appends the new one, so Content-Id,
// Content-Location turns into Content-Location, Content-Id and the count stays 2.
TEST_F(MmsParts, AFieldSetAgainReplacesTheFirstOfItsNameAndGoesLast) {
    MmsPart part;
    ASSERT_TRUE(part.SetContentId("<a>"));
    ASSERT_TRUE(part.SetContentLocation("a.txt"));
    ASSERT_TRUE(part.SetContentId("<b>"));
    EXPECT_EQ(Names(part), "Content-Location,Content-Id");
    EXPECT_STREQ(part.GetContentId(), "<b>");
    EXPECT_EQ(part.FieldAt(2), nullptr);

    ASSERT_TRUE(part.SetContentType(mms_samples::Type("text", "plain")));
    EXPECT_EQ(part.FindField("content-type"), part.GetContentType());
    EXPECT_NE(part.FindField("CONTENT-ID"), nullptr);
    EXPECT_EQ(part.RemoveField("content-id"), 1);
    // A second removal finds nothing, which also proves that setting Content-Id twice left no
    // duplicate behind.
    EXPECT_EQ(part.RemoveField("Content-Id"), 0);
    EXPECT_EQ(Names(part), "Content-Location,Content-Type");
}

TEST_F(MmsParts, FieldsOutsideTheFieldNamesAreRefusedAndTypedGettersCheckTheClass) {
    MmsPart part;
    EXPECT_EQ(part.SetText("X-Unknown", "v"), 0);
    EXPECT_EQ(part.AddField(new MmsTextField), 0);  // unnamed: deleted
    EXPECT_EQ(part.FieldCount(), 0);

    ASSERT_TRUE(part.SetText("Subject", "hi", "utf-8"));
    // Starts non-null so that the miss on Content-Id further down can be seen to set it to null
    // instead of leaving the old pointer.
    const char* charset = "x";
    EXPECT_STREQ(part.GetText("subject", &charset), "hi");
    EXPECT_STREQ(charset, "utf-8");
    EXPECT_EQ(part.GetText("Content-Id", &charset), nullptr);
    EXPECT_EQ(charset, nullptr);

    // A numeric field under a text accessor, and the other way round.
    ASSERT_TRUE(part.SetContentDuration(12));
    EXPECT_EQ(part.GetText("Content-Duration"), nullptr);
    std::uint32_t n = 0;
    EXPECT_EQ(part.GetNumber("Subject", n), 0);
    EXPECT_EQ(part.GetContentDuration(n), 1);
    EXPECT_EQ(n, 12u);
    // A text field may be stored under Content-Type, but the typed getter checks the class and
    // gives null. Null from it therefore does not prove that no field of that name exists.
    ASSERT_TRUE(part.SetText("Content-Type", "text/plain"));
    EXPECT_EQ(part.GetContentType(), nullptr);
}

TEST_F(MmsParts, BodiesByModeAndDetachCopiesABorrowedBodyOnce) {
    MmsPart part;
    // A length of 0 is accepted even with a valid pointer and leaves no body: the pointer is null
    // and nothing is owned.
    EXPECT_EQ(part.SetBody(kOctets, 0, MMS_BODY_COPY), 1);
    EXPECT_EQ(part.Body(), nullptr);
    EXPECT_EQ(part.BodyLength(), 0u);
    EXPECT_FALSE(part.BodyOwned());

    // Borrowing keeps the caller's pointer, so the octets must outlive the part or be copied by
    // Detach first. kOctets is a constant of the file and lasts long enough.
    ASSERT_EQ(part.SetBody(kOctets, sizeof kOctets, MMS_BODY_BORROW), 1);
    EXPECT_EQ(part.Body(), kOctets);
    EXPECT_FALSE(part.BodyOwned());
    ASSERT_EQ(part.Detach(), 1);
    // Kept to tell a fresh copy from the old one: a second Detach on an owned body must succeed
    // without copying again, so the address stays the same.
    const std::uint8_t* copy = part.Body();
    EXPECT_NE(copy, kOctets);
    EXPECT_TRUE(part.BodyOwned());
    ASSERT_EQ(part.BodyLength(), sizeof kOctets);
    EXPECT_EQ(std::memcmp(copy, kOctets, sizeof kOctets), 0);
    ASSERT_EQ(part.Detach(), 1);
    EXPECT_EQ(part.Body(), copy);

    // MMS_BODY_TAKE makes the part the owner of this very block, so it comes from engine_alloc and
    // is not freed here.
    auto* taken = static_cast<std::uint8_t*>(engine_alloc(3));
    std::memcpy(taken, kOctets, 3);
    ASSERT_EQ(part.SetBody(taken, 3, MMS_BODY_TAKE), 1);
    EXPECT_EQ(part.Body(), taken);
    EXPECT_TRUE(part.BodyOwned());
    part.ForgetBorrowed();
    EXPECT_EQ(part.Body(), taken);
    part.ClearBody();
    EXPECT_EQ(part.Body(), nullptr);
    EXPECT_EQ(part.BodyLength(), 0u);
}

TEST_F(MmsParts, ChildrenInsertAtTheCountButNotBeyondAndRemoveBeyondIsHarmless) {
    MmsMultipart multipart;
    EXPECT_TRUE(multipart.IsMultipart());
    EXPECT_EQ(multipart.AsMultipart(), &multipart);
    MmsPart plain;
    EXPECT_EQ(plain.AsMultipart(), nullptr);

    auto* first = new MmsPart;
    auto* last = new MmsPart;
    auto* beyond = new MmsPart;
    ASSERT_TRUE(multipart.InsertChild(first, multipart.ChildCount()));
    ASSERT_TRUE(multipart.InsertChild(last, multipart.ChildCount()));
    // With 2 children the valid positions are 0 to 2, and 3 is refused. The refused part stays
    // with the caller, which is why it can still be inserted at 0 below.
    EXPECT_FALSE(multipart.InsertChild(beyond, multipart.ChildCount() + 1));
    ASSERT_EQ(multipart.ChildCount(), 2u);
    EXPECT_EQ(multipart.Child(0), first);
    EXPECT_EQ(multipart.Child(1), last);
    ASSERT_TRUE(multipart.InsertChild(beyond, 0));
    EXPECT_EQ(multipart.Child(0), beyond);
    EXPECT_EQ(multipart.Child(3), nullptr);
    // The children are now beyond, first and last, so index 3 does not exist. Removing it reports
    // success and changes nothing; removing index 0 then brings the count from 3 to 2.
    EXPECT_TRUE(multipart.RemoveChild(3));
    EXPECT_TRUE(multipart.RemoveChild(0));
    EXPECT_EQ(multipart.ChildCount(), 2u);
    EXPECT_EQ(multipart.Child(0), first);
}

// Detach walks the children in order and stops at the first failure without undoing earlier work.
// Child 0 owns its copy, child 1 fails and child 2 still points at kOctets, so a caller that gets
// 0 must expect a mixture of owned and borrowed bodies.
TEST_F(MmsParts, ASecondChildThatFailsDetachLeavesTheLaterBodiesBorrowed) {
    MmsMultipart multipart;
    for (int i = 0; i < 3; ++i) {
        MmsPart* child = i == 1 ? new FailingPart : new MmsPart;
        child->SetBody(kOctets, sizeof kOctets, MMS_BODY_BORROW);
        ASSERT_TRUE(multipart.AppendChild(child));
    }
    EXPECT_EQ(multipart.Detach(), 0);
    EXPECT_TRUE(multipart.Child(0)->BodyOwned());
    EXPECT_EQ(multipart.Child(2)->Body(), kOctets);
    EXPECT_FALSE(multipart.Child(2)->BodyOwned());
}

TEST_F(MmsParts, ForgetBorrowedDropsBorrowedBodiesAtEveryDepthAndKeepsOwnedOnes) {
    MmsMultipart top;
    MmsMultipart* level = &top;
    std::vector<MmsPart*> owned, borrowed;
    for (int depth = 0; depth < 3; ++depth) {
        auto* keep = new MmsPart;
        keep->SetBody(kOctets, sizeof kOctets, MMS_BODY_COPY);
        auto* drop = new MmsPart;
        drop->SetBody(kOctets, sizeof kOctets, MMS_BODY_BORROW);
        // A multipart part can hold a body of its own besides its children. Levels 0 and 2 borrow
        // it and level 1 copies it, which gives 5 borrowed and 4 owned parts over the three
        // levels.
        level->SetBody(kOctets, 2, depth % 2 ? MMS_BODY_COPY : MMS_BODY_BORROW);
        (depth % 2 ? owned : borrowed).push_back(level);
        ASSERT_TRUE(level->AppendChild(keep));
        ASSERT_TRUE(level->AppendChild(drop));
        owned.push_back(keep);
        borrowed.push_back(drop);
        auto* next = new MmsMultipart;
        ASSERT_TRUE(level->AppendChild(next));
        level = next;
    }
    top.ForgetBorrowed();
    for (MmsPart* part : owned) EXPECT_NE(part->Body(), nullptr);
    for (MmsPart* part : borrowed) {
        EXPECT_EQ(part->Body(), nullptr);
        EXPECT_EQ(part->BodyLength(), 0u);
    }
}

// The asked length includes the closing zero: 10 gives 9 characters, 1 gives an empty string and 0
// gives null. Each id is a block that the caller releases with engine_free.
TEST_F(MmsParts, RandomIdsAreLettersAndDigitsOfTheAskedLength) {
    EXPECT_EQ(mms_random_id(0), nullptr);
    char* one = mms_random_id(1);
    ASSERT_NE(one, nullptr);
    EXPECT_STREQ(one, "");
    engine_free(one);
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        char* id = mms_random_id(10);
        ASSERT_NE(id, nullptr);
        ASSERT_EQ(std::strlen(id), 9u);
        for (const char* c = id; *c; ++c) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(*c))) << id;
        seen.insert(id);
        engine_free(id);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST_F(MmsParts, NewRequestsAreSendRequestsOfVersionOneWithDifferentTenCharacterIds) {
    std::unique_ptr<MmsMessage> a(mms_message_new_request());
    std::unique_ptr<MmsMessage> b(mms_message_new_request());
    ASSERT_TRUE(a && b);
    for (MmsMessage* m : {a.get(), b.get()}) {
        EXPECT_EQ(m->MessageType(), MMS_M_SEND_REQ);
        ASSERT_NE(m->Version(), nullptr);
        EXPECT_EQ(m->Version()->Octet(), 0x10);
        ASSERT_NE(m->TransactionId(), nullptr);
        EXPECT_EQ(std::strlen(m->TransactionId()), 10u);
        for (const char* c = m->TransactionId(); *c; ++c) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(*c)));
        EXPECT_EQ(m->Kind(), MMS_KIND_NEW);
    }
    EXPECT_STRNE(a->TransactionId(), b->TransactionId());
}

TEST_F(MmsParts, MessageBytesAreZeroWhenAbsentAndRefusedOutsideTheirRange) {
    MmsMessage m;
    EXPECT_EQ(m.Status(), 0);
    EXPECT_EQ(m.Priority(), 0);
    // 0x84 is accepted, while 0x85 and 0x7F are not. A refused value neither creates the field nor
    // changes the one already there, so Status keeps 0x84 at the end.
    EXPECT_FALSE(m.SetStatus(0x85));
    EXPECT_EQ(m.FindField("X-Mms-Status"), nullptr);
    ASSERT_TRUE(m.SetStatus(0x84));
    EXPECT_FALSE(m.SetStatus(0x7F));
    EXPECT_EQ(m.Status(), 0x84);
    std::uint32_t date = 0;
    EXPECT_FALSE(m.GetDate(date));
    ASSERT_TRUE(m.SetDate(12345));
    ASSERT_TRUE(m.GetDate(date));
    EXPECT_EQ(date, 12345u);
    EXPECT_FALSE(m.SetHeaderObject("X-Not-A-Field", new MmsTextField));
    EXPECT_EQ(m.To(), nullptr);
    // A field of another class under an address name is not an address field.
    ASSERT_TRUE(m.SetText("To", "x"));
    EXPECT_EQ(m.To(), nullptr);
}

TEST_F(MmsParts, ADecodedMessageIsEncodedUntilExpandedAndGivesItsPduBackUnchanged) {
    std::unique_ptr<MmsMessage> source(mms_samples::Notification());
    const Bytes pdu = mms_samples::Encode(*source, false).octets;
    ASSERT_FALSE(pdu.empty());

    mms_samples::Decoded decoded = mms_samples::Decode(pdu);
    ASSERT_EQ(decoded.result, MMS_OK);
    MmsMessage* m = decoded.message;
    EXPECT_FALSE(m->IsExpanded());
    EXPECT_EQ(m->EncodedSize(), pdu.size());
    std::uint8_t* data = nullptr;
    std::uint32_t length = 0;
    // Takes the pointer by reference. For a message still holding its PDU it hands that PDU over
    // unchanged, releases the message and sets the pointer to null.
    ASSERT_EQ(MmsMessage::EncodeAndRelease(m, data, length), MMS_OK);
    EXPECT_EQ(m, nullptr);
    ASSERT_EQ(length, pdu.size());
    EXPECT_EQ(Bytes(data, data + length), pdu);
    os_block_dealloc(data);

    decoded = mms_samples::Decode(pdu);
    m = decoded.message;
    ASSERT_EQ(m->Expand(), 1);
    EXPECT_TRUE(m->IsExpanded());
    // Expand lets go of the PDU once the message has its own copies, so the size below is worked
    // out from the fields and still equals the original.
    EXPECT_EQ(m->Pdu(), nullptr);
    EXPECT_STREQ(m->ContentLocation(), "http://127.0.0.1:8002/mms/N7Gq2x9");
    EXPECT_EQ(m->EncodedSize(false), pdu.size());
    // Expanded, the message is encoded afresh and stays.
    ASSERT_EQ(MmsMessage::EncodeAndRelease(m, data, length, false), MMS_OK);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Bytes(data, data + length), pdu);
    os_block_dealloc(data);
    // Validation refuses an m-notification-ind: nothing goes to the caller.
    EXPECT_EQ(m->TakeEncoded(data, length, true), MMS_ERR_UNKNOWN);
    // Until the refusal, data held the address of the block just freed; resetting it to null keeps
    // a caller from releasing that block twice.
    EXPECT_EQ(data, nullptr);
    delete m;
}

TEST_F(MmsParts, TakingTheEncodedPduLeavesTheMessageEmpty) {
    std::unique_ptr<MmsMessage> source(mms_samples::RetrieveConf(true, 2, 8));
    const Bytes pdu = mms_samples::Encode(*source, false).octets;
    std::unique_ptr<MmsMessage> m(mms_samples::Decode(pdu).message);
    ASSERT_NE(m, nullptr);
    std::uint8_t* data = nullptr;
    std::uint32_t length = 0;
    // Unlike EncodeAndRelease, this leaves the message object alive but without fields, parts or
    // body, so the unique_ptr still deletes it.
    ASSERT_EQ(m->TakeEncoded(data, length), MMS_OK);
    EXPECT_EQ(Bytes(data, data + length), pdu);
    // Nothing is left that pointed into the PDU the caller now holds.
    EXPECT_EQ(m->FieldCount(), 0);
    EXPECT_EQ(m->PartCount(), 0u);
    EXPECT_EQ(m->Body(), nullptr);
    EXPECT_TRUE(m->IsExpanded());
    os_block_dealloc(data);
}

TEST_F(MmsParts, AForwardCopyIsANewRequestWithTheBodyOctetsAndContentTypeOfTheEncodedMessage) {
    std::unique_ptr<MmsMessage> source(mms_samples::SendRequest(mms_samples::MakeJpeg(8, 8)));
    const Bytes pdu = mms_samples::Encode(*source, true).octets;
    std::unique_ptr<MmsMessage> received(mms_samples::Decode(pdu).message);
    ASSERT_NE(received, nullptr);
    std::unique_ptr<MmsMessage> forward(received->ForwardCopy());
    ASSERT_NE(forward, nullptr);
    EXPECT_EQ(forward->MessageType(), MMS_M_SEND_REQ);
    EXPECT_STRNE(forward->TransactionId(), received->TransactionId());
    EXPECT_EQ(forward->To(), nullptr);
    // The content type comes along as a field with its parameters, since the copied octets are a
    // multipart body that cannot be read without it. Addresses do not, so To is set below before
    // the validated encoding.
    ASSERT_NE(forward->GetContentType(), nullptr);
    EXPECT_STREQ(forward->GetContentType()->GetSubtype(), "related");
    EXPECT_STREQ(forward->GetContentType()->Params().Get("Type"), "text/plain");
    ASSERT_TRUE(forward->SetHeaderObject("To", mms_samples::Addresses({"bob@example.com"})));
    // The PDU freed: the copy holds its own octets.
    received.reset();
    const Bytes forwarded = mms_samples::Encode(*forward, true).octets;
    mms_samples::Decoded again = mms_samples::Decode(forwarded);
    std::unique_ptr<MmsMessage> back(again.message);
    ASSERT_EQ(again.result, MMS_OK);
    ASSERT_EQ(back->PartCount(), 2u);
    for (std::uint32_t i = 0; i < 2; ++i) {
        MmsPart* a = back->PartAt(i);
        MmsPart* b = source->PartAt(i);
        EXPECT_STREQ(a->GetContentId(), b->GetContentId());
        EXPECT_EQ(Bytes(a->Body(), a->Body() + a->BodyLength()), Bytes(b->Body(), b->Body() + b->BodyLength()));
    }
    // An expanded message is not forwarded this way.
    std::unique_ptr<MmsMessage> expanded(mms_samples::Decode(pdu).message);
    ASSERT_EQ(expanded->Expand(), 1);
    EXPECT_EQ(expanded->ForwardCopy(), nullptr);
}

}  // namespace

}  // namespace mms_part_test
