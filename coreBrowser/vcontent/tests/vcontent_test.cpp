// The vCard and vCalendar content handler on its own: the body of a vCard
// or vCalendar response goes to the viewer, which takes the data over; the
// load ends handed on (39) for every response.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vviewer_recorder.h"
#include "hed_test_support.h"
#include "rz_hed_urlresponse.h"
#include "rz_mvc_ujxshell.h"
#include "rz_vcontent_ujxvcontenthandler.h"
#include "rzx_buffer.h"

namespace vcontent_test {

namespace {

// Answers for the viewer's number alone, so a lookup of any other object fails here as well.
void* FindViewer(std::uint16_t number) { return number == vviewer_recorder::kObject ? vviewer_recorder::Instance() : nullptr; }
void* FindNothing(std::uint16_t) { return nullptr; }

// The record is whole from the start (it is constant data, made before any
// start-up code runs): the content handler's slots but for its own, and the
// content handler as its superclass.
TEST(VContentClass, TheRecordHasTheContentHandlersSlotsButItsOwn) {
    const RZ_HED_ContentHandler_Class_t& own = RZ_VContent_UJXVContentHandler_Class;
    const RZ_HED_ContentHandler_Class_t& base = RZ_HED_ContentHandler_Class;
    // Compared by address, since a class is identified by its record.
    EXPECT_EQ(own.node.dynamic.base.core.superclass, &base.node.dynamic.base.core);
    // Equal sizes show that the handler adds no fields of its own, which lets its constructor
    // treat the object as a plain content handler.
    EXPECT_EQ(own.node.dynamic.instanceSize, base.node.dynamic.instanceSize);
    EXPECT_EQ(own.node.dynamic.construct, &RZ_VContent_UJXVContentHandler_Construct);
    EXPECT_EQ(own.node.dynamic.destruct, nullptr);
    EXPECT_EQ(own.node.initialize, &RZ_VContent_UJXVContentHandler_Initialize);
    const auto& n = own.node;
    const auto& b = base.node;
    // The record names each function by hand and doesn't follow the superclass by itself. A slot
    // changed in the content handler's record but not in this one fails here.
    EXPECT_TRUE(n.cancel == b.cancel && n.attachChild == b.attachChild && n.nodeChanged == b.nodeChanged &&
                n.getBoxTree == b.getBoxTree && n.handleEvent == b.handleEvent && n.handleError == b.handleError &&
                n.suspend == b.suspend && n.resume == b.resume && n.allLoadsComplete == b.allLoadsComplete &&
                n.processingComplete == b.processingComplete);
    EXPECT_TRUE(own.loseFocus == base.loseFocus && own.gainFocus == base.gainFocus && own.getTitle == base.getTitle &&
                own.getUrl == base.getUrl && own.resolveUrl == base.resolveUrl &&
                own.createHistoryEntry == base.createHistoryEntry && own.cloneHistoryEntry == base.cloneHistoryEntry &&
                own.createHistoryResponse == base.createHistoryResponse && own.createBoxTree == base.createBoxTree &&
                own.handleRequest == base.handleRequest && own.supportsFeature == base.supportsFeature);
}

// Installs the recorder as the viewer and supplies the two steps the tests share: Response builds
// an answer, Hand runs a fresh handler on it.
class HedVContent : public bt::BrowserLeakTest {
protected:
    void SetUp() override {
        bt::BrowserLeakTest::SetUp();
        vviewer_recorder::Clear();
        RZ_Browser_SetPhoneObjectFinderForTest(FindViewer);
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp, so the base fixture ends without a finder and with
        // an empty list.
        RZ_Browser_SetPhoneObjectFinderForTest(nullptr);
        vviewer_recorder::Clear();
        bt::BrowserLeakTest::TearDown();
    }
    static RZ_HED_UrlResponse_t* Response(RZ_Uint16 contentType, const std::string& body) {
        RZ_Text_Abstract_t* url = ht::NewText("http://h.test/card");
        RZ_HED_UrlResponse_t* response = RZ_HED_UrlResponse_New(url);
        // This reference to the address is given up as soon as the response exists; the response
        // has to manage without it.
        RZ_Object_Delete(url);
        RZ_Buffer* buffer = RZ_Buffer_New(static_cast<RZ_Uint32>(body.size()));
        std::memcpy(buffer->data, body.data(), body.size());
        // The length is set apart from the size asked for at creation, because the handler sends
        // the length field to the viewer.
        buffer->length = static_cast<RZ_Uint32>(body.size());
        // From here the buffer belongs to the response, and no test frees it by itself.
        RZ_HED_UrlResponse_SetBody(response, buffer);
        RZ_HED_UrlResponse_SetContentType(response, contentType);
        return response;
    }
    // A handler initialized with the response: its status.
    static RZ_Status_t Hand(RZ_HED_UrlResponse_t* response) {
        auto* handler = static_cast<RZ_HED_ContentHandler_t*>(RZ_Object_New(&RZ_VContent_UJXVContentHandler_Class, nullptr));
        EXPECT_NE(handler, nullptr);
        EXPECT_EQ(handler->embeddable, 1);
        // Called through the class record, as the browser would, so the test also covers the slot
        // and not just the function.
        const RZ_Status_t status = RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(handler)->initialize(&handler->super, response);
        // The handler is gone before the results are looked at, so neither the recorded data nor
        // the response's body may depend on it.
        RZ_Object_Delete(handler);
        return status;
    }
};

// 300 bytes of a business card.
std::string Card() {
    std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;Pat\r\nNOTE:";
    const std::string end = "\r\nEND:VCARD\r\n";
    // The opening lines take 42 bytes and the end 13, so 245 fill characters make up the 300.
    card.append(300 - card.size() - end.size(), 'x');
    return card + end;
}

TEST_F(HedVContent, AVCardOrVCalendarBodyGoesToTheViewerAndTheResponseKeepsAnEmptyBuffer) {
    struct Case {
        RZ_Uint16 type;
        std::string body;
    };
    const Case cases[] = {
        {7, Card()},
        {6, "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Cleared for each case, so that the count of one below speaks for this case alone.
        vviewer_recorder::Clear();
        RZ_HED_UrlResponse_t* response = Response(c.type, c.body);
        EXPECT_EQ(Hand(response), 39);
        const std::vector<vviewer_recorder::Object> objects = vviewer_recorder::Objects();
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_EQ(objects[0].length, c.body.size());
        EXPECT_EQ(objects[0].contentType, c.type);
        EXPECT_EQ(objects[0].data, c.body);
        RZ_Buffer* body = RZ_HED_UrlResponse_GetBody(response);
        // The buffer itself must still be there: the handler empties it in place and doesn't take
        // it off the response.
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->data, nullptr);
        // The recorder has already freed the data, so this delete would free it a second time if
        // the pointer were still in the buffer.
        RZ_Object_Delete(response);
    }
    EXPECT_EQ(Card().size(), 300u);
}

// Another type, or no viewer: nothing handed on, the data stays with the
// response (and is freed with it); 39 all the same.
TEST_F(HedVContent, AnotherTypeOrNoViewerLeavesTheBodyAndStillAnswers39) {
    // The viewer can be found at this point, so the type alone makes the handler leave the body.
    RZ_HED_UrlResponse_t* other = Response(0x08, Card());
    EXPECT_EQ(Hand(other), 39);
    EXPECT_NE(RZ_HED_UrlResponse_GetBody(other)->data, nullptr);
    RZ_Object_Delete(other);

    // Now the type fits and the viewer is missing, which reaches the later test in Initialize.
    // TearDown removes this finder too.
    RZ_Browser_SetPhoneObjectFinderForTest(FindNothing);
    RZ_HED_UrlResponse_t* card = Response(7, Card());
    EXPECT_EQ(Hand(card), 39);
    // The full length shows that the buffer wasn't cleared before the lookup failed.
    EXPECT_EQ(RZ_HED_UrlResponse_GetBody(card)->length, 300u);
    RZ_Object_Delete(card);
    // Nothing was cleared in between, so this covers both responses.
    EXPECT_TRUE(vviewer_recorder::Objects().empty());
}

}  // namespace

}  // namespace vcontent_test
