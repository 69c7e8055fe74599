// Links a page hands away, on the UI task of the browser's runtime harness:
// a mailto link reaches the message editor's application as a mailto
// record, a wtai link reaches the WTA manager through the browser
// application's WTA interface as message 4; the page hears 39 for both and
// starts no load.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SimBrowserManager.h"
#include "box_walk.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "root_test_support.h"
#include "runtime_harness.h"
#include "rz_evt.h"
#include "rz_hed_mailto.h"
#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "rz_lmgr.h"
#include "rz_wbxml_dictionary.h"
#include "rz_xhtml_contenthandler.h"
#include "rzx_buffer.h"
#include "ucs2.h"
#include "wta_recorder.h"

namespace {

constexpr std::uint16_t kWtaObject = 0x3D;  // the name 0x88 stands for it

// In the place of the call, mail and phonebook extensions (object 0x64): the
// mailto records they are given, kept as text, the records freed.
constexpr std::uint16_t kExtensionsObject = 0x64;
// The event under which the record arrives; the class's event table maps it to Mailto().
constexpr std::uint16_t kMailto = 0x43E1;
// Holds copies, because the record itself is deleted before the handler returns.
struct MailSeen {
    std::uint16_t id;
    std::string to, cc, body, other;
};
std::vector<MailSeen> g_mail;

// The result of the conversion is either a length or, from UTF_ERR_TRUNCATED up, an error. Null
// and failed conversions both come back as an empty string.
std::string Utf8(const RZ_Ucs2* units) {
    if (!units) return {};
    std::uint8_t bytes[1024];
    const std::uint16_t n = ucs2_to_utf8(units, 0, bytes, sizeof bytes);
    return n >= UTF_ERR_TRUNCATED ? std::string() : std::string(reinterpret_cast<const char*>(bytes), n);
}

// The first word carries the pointer to the record. The handler owns that record and deletes it,
// so the texts must be copied first. A null record is still noted, with empty texts, so the call
// is not lost.
OocWord Mailto(void*, std::uint16_t id, OocWord word, OocWord, OocWord) {
    auto* record = reinterpret_cast<RZ_HED_MailtoRecord_t*>(word);
    MailSeen seen{id, {}, {}, {}, {}};
    if (record) seen = {id, Utf8(record->to), Utf8(record->cc), Utf8(record->body), Utf8(record->otherParameter)};
    g_mail.push_back(seen);
    RZ_HED_Mailto_DeleteRecord(record);
    return 1;
}
const OocEvent kExtensionsEvents[] = {{kMailto, Mailto}, {0, nullptr}};
const OocClass kExtensionsClass = {&kExtensionsClass, &ConnLayer_Class, kExtensionsEvents, 1, sizeof(ConnLayer),
                                   "TestLinkExtensions"};
// Static, since it is registered by address and must outlast the call that registers it.
ConnLayer g_extensions;

RZ_Uint8 Activate(RZ_LMgr_Box_t* box) {
    RZ_Evt_ActivateEvent_t event{};
    RZ_Evt_ActivateEvent_Initialize(&event);
    return xt::SendEvent(box, &event);
}

TEST(HandedOnLinksOnTheUiTask, MailtoReachesTheMessageEditorAndWtaiTheWtaManager) {
    const int rc = brt::run([] {
        RZ_WBXML_Dictionary_registerBrowserDictionaries();
        SimBrowserManagerGet()->ResetForTest();
        SimBrowserManagerGet()->AddBrowser(0);
        brt::shell_start(nullptr);
        g_extensions = ConnLayer{&kExtensionsClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        CM_ComMgr_Register(&g_extensions, kExtensionsObject, 0);
        CM_ComMgr_SetReady(&g_extensions);
        g_mail.clear();
        wta_recorder::create(kWtaObject);

        RZ_HED_DocumentRoot_t* root = hr::NewRoot();
        ASSERT_NE(root, nullptr);
        const char16_t kUrl[] = u"http://example.test/dir/page.html";
        // 33 is the length of the URL without its terminator.
        RZ_Text_Abstract_t* url = RZ_Text_UCS2_New(const_cast<char16_t*>(kUrl), 33, RZ_TEXT_COPY);
        RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(url, 0, nullptr, nullptr, 5, 0);
        RZ_HED_UrlResponse_t* response = RZ_HED_UrlResponse_New(url);
        RZ_Object_Delete(url);
        // The page's "&amp;" is a plain "&" in the link, which separates subject from body, and
        // "%20" arrives as a space: hence "Hello there" and "subject=Hi" below.
        const std::string page =
            "<html><body><p><a href=\"mailto:pat?subject=Hi&amp;body=Hello%20there\">mail</a> "
            "<a href=\"wtai://wp/mc;12345\">call</a></p></body></html>";
        RZ_Buffer* body = RZ_Buffer_New(static_cast<RZ_Uint32>(page.size()));
        std::memcpy(body->data, page.data(), page.size());
        body->length = static_cast<RZ_Uint32>(page.size());
        RZ_HED_UrlResponse_SetBody(response, body);
        RZ_HED_UrlResponse_SetCharset(response, 4);
        ASSERT_EQ(hr::PushEntry(root, request, response), RZ_STAT_SUCCESS);
        RZ_XHTML_ContentHandler_t* handler = RZ_XHTML_ContentHandler_New(&root->super, request);
        ASSERT_NE(handler, nullptr);
        hr::SetPage(root, &handler->super.super);
        RZ_HED_DocumentNode_t* node = &handler->super.super.super;
        ASSERT_EQ(RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(node)->initialize(node, response), RZ_STAT_SUCCESS);
        RZ_LMgr_Box_t* tree = nullptr;
        ASSERT_EQ(RZ_HED_DocumentNode_CallGetBoxTree(node, &tree), RZ_STAT_SUCCESS);
        const std::vector<RZ_LMgr_Box_t*> links = xt::ActiveBoxes(tree);
        // The indexes below rely on exactly two active boxes, the mail link first.
        ASSERT_EQ(links.size(), 2u);

        Activate(links[0]);
        // No pumping here: the record must have arrived by the time the activation returns.
        const std::vector<MailSeen> got = g_mail;
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].id, kMailto);
        EXPECT_EQ(got[0].to, "pat");
        EXPECT_EQ(got[0].cc, "");
        EXPECT_EQ(got[0].body, "Hello there");
        EXPECT_EQ(got[0].other, "subject=Hi");

        Activate(links[1]);
        ASSERT_TRUE(brt::pump_until([] { return !wta_recorder::requests().empty(); }));
        const wta_recorder::Request& wta = wta_recorder::requests()[0];
        EXPECT_EQ(wta.id, WTA_MSG_WTAI_URL_REQ);
        std::u16string text;
        // Joins byte pairs, low byte first: 0x77 0x00 gives "w". The 18 characters and their
        // terminator make 19 units, which is why the expected text ends in a zero.
        for (std::size_t i = 0; i + 1 < wta.body.size(); i += 2)
            text += static_cast<char16_t>(wta.body[i] | wta.body[i + 1] << 8);
        EXPECT_EQ(text, std::u16string(u"wtai://wp/mc;12345") + u'\0');
        // Neither became a load of the page.
        EXPECT_TRUE(hr::Loads(root).empty());
        RZ_Object_Delete(root);
        brt::shell_stop();
        SimBrowserManagerGet()->ResetForTest();
    });
    EXPECT_EQ(rc, 0);
}

}  // namespace
