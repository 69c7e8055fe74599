// URL requests, URL responses and the HTTP header: the reasons, clones and
// cached UCS-2 URLs, the content-type and charset tables read from header
// blocks, and the browser's default request header.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hed_test_support.h"
#include "host/fatal.h"
#include "http_list.h"
#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "rzx_buffer.h"
#include "rzx_mem_ujx.h"

namespace request_response_test {

namespace {

// Adds nothing to its base, so requests, headers and responses share the same setup and teardown.
class HedRequest : public bt::BrowserLeakTest {};

// Fixes the method at 1 and the flags at 0x55, the values the clone test reads back. A header or
// body passed in is handed over: no test deletes one after this call.
RZ_HED_UrlRequest_t* NewRequest(const char* url, RZ_Uint8 reason, RZ_HED_Header_t* header = nullptr,
                                RZ_Buffer* body = nullptr) {
    RZ_Text_Abstract_t* text = ht::NewText(url);
    RZ_HED_UrlRequest_t* request = RZ_HED_UrlRequest_New(text, 1, header, body, reason, 0x55);
    // Gives up this function's hold on the text as soon as the request exists. The URL is still
    // read later, so the request must keep its own hold or copy.
    RZ_Object_Delete(text);
    return request;
}

// The buffer has no terminating zero, so readers must go by length: NewBody("x=1") holds exactly 3
// bytes.
RZ_Buffer* NewBody(const std::string& bytes) {
    RZ_Buffer* body = RZ_Buffer_New(static_cast<RZ_Uint32>(bytes.size()));
    std::memcpy(body->data, bytes.data(), bytes.size());
    // The length is set by hand after the copy; the size given to RZ_Buffer_New is the room, not
    // the count of bytes in use.
    body->length = static_cast<RZ_Uint32>(bytes.size());
    return body;
}

TEST_F(HedRequest, ReasonsSayTopLevelAndHistoryLoad) {
    struct Case {
        RZ_Uint8 reason;
        bool topLevel, history;
    };
    // Covers reasons 0 to 9. Reason 7 alone is not top-level, and in this table a history load is
    // always top-level too, while the reverse fails: 5 gives true, false.
    const Case cases[] = {{0, true, false}, {1, true, false}, {2, true, true},  {3, true, true},  {4, true, true},
                          {5, true, false}, {6, true, true},  {7, false, false}, {8, true, true}, {9, true, true}};
    for (const Case& c : cases) {
        RZ_HED_UrlRequest_t* request = NewRequest("http://h/", c.reason);
        ASSERT_NE(request, nullptr);
        // The cast to bool lets any nonzero result count as true, and int() makes a failure print
        // the reason as a number rather than as a character.
        EXPECT_EQ(bool(RZ_HED_UrlRequest_IsTopLevel(request)), c.topLevel) << int(c.reason);
        EXPECT_EQ(bool(RZ_HED_UrlRequest_IsHistoryLoad(request)), c.history) << int(c.reason);
        RZ_Object_Delete(request);
    }
}

// The clone takes over reason, method, flags, URL, header and body, but not the cache mode:
// RZ_HED_CACHE_RELOAD on the source reads as 0 on the clone.
TEST_F(HedRequest, ACloneStartsWithCacheModeZeroAndOwnsItsHeaderAndBody) {
    RZ_HED_HttpHeader_t* header = RZ_HED_HttpHeader_New(ht::NewList({"Referer: http://r/"}), 0, 0);
    RZ_HED_UrlRequest_t* request = NewRequest("http://h/a?b", 4, &header->super, NewBody("x=1"));
    ASSERT_NE(request, nullptr);
    RZ_HED_UrlRequest_SetCacheMode(request, RZ_HED_CACHE_RELOAD);
    RZ_HED_UrlRequest_t* clone = RZ_HED_UrlRequest_Clone(request);
    ASSERT_NE(clone, nullptr);
    // The source goes before the clone is read, so a clone that merely borrowed the header, body
    // or URL would now point at freed memory.
    RZ_Object_Delete(request);
    EXPECT_EQ(RZ_HED_UrlRequest_GetCacheMode(clone), 0u);
    EXPECT_EQ(RZ_HED_UrlRequest_GetReason(clone), 4);
    EXPECT_EQ(RZ_HED_UrlRequest_GetMethod(clone), 1);
    EXPECT_EQ(clone->flags, 0x55u);
    EXPECT_EQ(ht::Text(RZ_HED_UrlRequest_GetUrl(clone)), "http://h/a?b");
    ASSERT_NE(RZ_HED_UrlRequest_GetBody(clone), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(clone->body->data), clone->body->length), "x=1");
    ASSERT_NE(RZ_HED_UrlRequest_GetHeader(clone), nullptr);
    EXPECT_EQ(ht::Lines(RZ_HED_UrlRequest_GetHeader(clone)), std::vector<std::string>{"Referer: http://r/"});
    RZ_Object_Delete(clone);

    // Without header and body the clone keeps both null instead of making empty ones.
    RZ_HED_UrlRequest_t* bare = NewRequest("http://h/", 0);
    RZ_HED_UrlRequest_t* bareClone = RZ_HED_UrlRequest_Clone(bare);
    ASSERT_NE(bareClone, nullptr);
    EXPECT_EQ(bareClone->header, nullptr);
    EXPECT_EQ(bareClone->body, nullptr);
    RZ_Object_Delete(bare);
    RZ_Object_Delete(bareClone);
}

TEST_F(HedRequest, TheUcs2UrlIsMadeOnceAndAgainAfterSetUrl) {
    RZ_HED_UrlRequest_t* request = NewRequest("http://h/one", 1);
    const RZ_Ucs2* first = RZ_HED_UrlRequest_GetRawUrl(request);
    // Compares pointers, not text: the second call must return the very string the first one
    // built.
    EXPECT_EQ(RZ_HED_UrlRequest_GetRawUrl(request), first);
    EXPECT_EQ(bt::S(first), "http://h/one");
    RZ_Text_Abstract_t* other = ht::NewText("http://h/two");
    EXPECT_EQ(RZ_HED_UrlRequest_SetUrl(request, other), RZ_STAT_SUCCESS);
    RZ_Object_Delete(other);
    EXPECT_EQ(bt::S(RZ_HED_UrlRequest_GetRawUrl(request)), "http://h/two");
    RZ_Object_Delete(request);
}

// ---- The header ----

TEST_F(HedRequest, ContentTypeAndCharsetOfHeaderBlocks) {
    struct Case {
        std::vector<std::string> lines;
        RZ_Uint16 type, charset;
        const char* typeText;  // null: none
    };
    // 253 stands for no match, whether the field is missing, empty or unknown. Type and charset
    // fail separately: koi8-r gives charset 253 but keeps type 2. Matching ignores case, as
    // Text/HTML gives 2, yet the text comes back as written and is cut before the semicolon. An
    // unknown type still returns its text; an empty value returns null.
    const Case cases[] = {
        {{"Content-Type: Text/HTML"}, 2, 253, "Text/HTML"},
        {{"Content-Type: image/jpg"}, 30, 253, "image/jpg"},
        {{"Content-Type: image/jpeg"}, 30, 253, "image/jpeg"},
        {{"Content-Type: text/css; charset=utf-8"}, 61, 106, "text/css"},
        {{"Content-Type: text/plain;charset=ISO-8859-1"}, 3, 4, "text/plain"},
        {{"Content-Type: text/html; charset=koi8-r"}, 2, 253, "text/html"},
        {{"Content-Type: text/x-unknown"}, 253, 253, "text/x-unknown"},
        {{"Content-Type: audio/sp-midi"}, 100, 253, "audio/sp-midi"},
        {{"Content-Type: application/vnd.wap.xhtml+xml"}, 69, 253, "application/vnd.wap.xhtml+xml"},
        {{"Content-Type: "}, 253, 253, nullptr},
        {{"Server: x"}, 253, 253, nullptr},
        {{}, 253, 253, nullptr},
    };
    for (const Case& c : cases) {
        // An empty list is not the same as a null one: it makes a header without fields, while
        // null brings in the default request fields.
        RZ_HED_HttpHeader_t* header = RZ_HED_HttpHeader_New(ht::NewList(c.lines), 0, 0);
        ASSERT_NE(header, nullptr);
        const std::string what = c.lines.empty() ? "<no lines>" : c.lines[0];
        EXPECT_EQ(RZ_HED_Header_GetContentType(&header->super), c.type) << what;
        EXPECT_EQ(RZ_HED_Header_GetCharset(&header->super), c.charset) << what;
        char* text = RZ_HED_Header_GetContentTypeString(&header->super);
        EXPECT_EQ(text ? std::string(text) : "<none>", c.typeText ? c.typeText : "<none>") << what;
        RZ_Mem_Free(text);
        RZ_Object_Delete(header);
    }
}

TEST_F(HedRequest, TheDefaultRequestHeaderHasThreeFields) {
    // The null list is what selects the default fields.
    RZ_HED_HttpHeader_t* header = RZ_HED_HttpHeader_New(nullptr, 0, 0);
    ASSERT_NE(header, nullptr);
    const std::vector<std::string> lines = ht::Lines(&header->super);
    ASSERT_EQ(lines.size(), 3u);
    const std::string accept =
        "Accept: text/vnd.wap.wml, application/vnd.wap.wmlscriptc, application/vnd.wap.xhtml+xml, "
        "application/xhtml+xml, application/java, application/java-archive, application/x-java-archive, "
        "application/vnd.wap.cert-response, application/vnd.wap.signed-certificate, "
        "application/vnd.wap.hashed-certificate, application/vnd.wap.wtls-ca-certificate, "
        "application/vnd.velto.ringing-tone, application/*, image/vnd.wap.wbmp, image/gif, image/jpg, image/jpeg, "
        "image/png, image/vnd-vlt-camera-snap, image/vnd-vlt-camera-snsp, image/vnd.vlt-wallpaper, "
        "image/vnd.vlt-oplogo-color, text/html, text/x-vCalendar, text/x-vCard, text/css, text/plain, "
        "text/x-co-desc, text/vnd.sun.j2me.app-descriptor, multipart/*, audio/mid, audio/midi, audio/x-mid, "
        "audio/x-midi, audio/sp-midi";
    EXPECT_EQ(lines[0], accept);
    EXPECT_EQ(lines[1], "Accept-Charset: ISO-8859-1, US-ASCII, UTF-8;q=0.800, ISO-10646-UCS-2;q=0.600");
    EXPECT_EQ(lines[2], "Accept-Language: en, fi");
    // Fields are counted by numeric code: 128 is present once and 145 is absent. A code past the
    // end of the name table counts as 0 rather than failing.
    EXPECT_EQ(RZ_HED_Header_CountField(&header->super, 128), 1);
    EXPECT_EQ(RZ_HED_Header_CountField(&header->super, 145), 0);
    EXPECT_EQ(RZ_HED_Header_CountField(&header->super, 174), 0) << "no name past WWW-Authenticate";
    RZ_Object_Delete(header);
}

TEST_F(HedRequest, HeaderWritersCloneAndHandOverTheList) {
    RZ_HED_HttpHeader_t* header = RZ_HED_HttpHeader_New(ht::NewList({}), 0, 0);
    RZ_HED_Header_t* h = &header->super;
    // The setter takes a code and writes one fixed text for it. Both image/jpg and image/jpeg read
    // as 30, but 30 is written as image/jpeg.
    EXPECT_EQ(RZ_HED_Header_SetContentType(h, 30), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_HED_Header_SetContentLength(h, 12), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_HED_Header_SetReferer(h, "http://r/"), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_HED_Header_AddField(h, 173, "Basic"), RZ_STAT_SUCCESS);
    // Both refused calls must leave the header untouched, which is why the expected list below has
    // just four lines, in the order of the successful calls.
    EXPECT_EQ(RZ_HED_Header_AddField(h, 127, "x"), RZ_STAT_UNEXPECTED_ERROR) << "a code without name";
    EXPECT_EQ(RZ_HED_Header_SetContentType(h, 200), RZ_STAT_UNEXPECTED_ERROR) << "a code without text";
    const std::vector<std::string> expected = {"Content-Type: image/jpeg", "Content-Length: 12", "Referer: http://r/",
                                               "WWW-Authenticate: Basic"};
    EXPECT_EQ(ht::Lines(h), expected);
    // Starts at 7 so that the 0 checked below proves the call wrote to it.
    RZ_Word word = 7;
    EXPECT_EQ(RZ_HED_Header_Reserved(h, &word), 0);
    EXPECT_EQ(word, 0u);

    RZ_HED_Header_t* clone = RZ_HED_Header_Clone(h);
    ASSERT_NE(clone, nullptr);
    // The clone must list the same fields after its source is gone, so it needs a list of its own.
    RZ_Object_Delete(header);
    EXPECT_EQ(ht::Lines(clone), expected);
    HTTP_Headers* list = nullptr;
    // Ownership of the list moves to the caller. The clone is then deleted without it, and the
    // list needs its own HTTP_Headers_Delete.
    EXPECT_EQ(RZ_HED_Header_TakeHeaderList(clone, &list), RZ_STAT_SUCCESS);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(HTTP_List_Count(list), 4u);
    RZ_Object_Delete(clone);  // without its list
    HTTP_Headers_Delete(list);

    // A header without fields must clone to one that is also empty, not to null or to the default
    // fields.
    RZ_HED_HttpHeader_t* empty = RZ_HED_HttpHeader_New(ht::NewList({}), 0, 0);
    RZ_HED_Header_t* emptyClone = RZ_HED_Header_Clone(&empty->super);
    ASSERT_NE(emptyClone, nullptr);
    EXPECT_TRUE(ht::Lines(emptyClone).empty());
    RZ_Object_Delete(empty);
    RZ_Object_Delete(emptyClone);
}

// ---- Responses ----

TEST_F(HedRequest, AResponseCloneSharesItsPartsAndRefusesChanges) {
    RZ_Text_Abstract_t* url = ht::NewText("http://h/page");
    RZ_HED_UrlResponse_t* response = RZ_HED_UrlResponse_New(url);
    RZ_Object_Delete(url);
    ASSERT_NE(response, nullptr);
    RZ_HED_HttpHeader_t* header = RZ_HED_HttpHeader_New(ht::NewList({"Content-Type: text/html"}), 0, 0);
    RZ_HED_UrlResponse_SetHeader(response, &header->super);
    RZ_HED_UrlResponse_SetBody(response, NewBody("<p/>"));
    RZ_HED_UrlResponse_SetContentType(response, 2);
    // Ten bytes hold the nine characters of "text/html" and the zero. The block comes from
    // RZ_Mem_Malloc and is not freed here, because the response takes it over.
    auto* typeText = static_cast<char*>(RZ_Mem_Malloc(10));
    std::strcpy(typeText, "text/html");
    RZ_HED_UrlResponse_SetContentTypeString(response, typeText);
    RZ_HED_UrlResponse_SetCharset(response, 106);
    RZ_HED_UrlResponse_SetLoadStatus(response, 1);
    RZ_HED_UrlResponse_SetStatusCode(response, 0x20);
    RZ_HED_UrlResponse_SetCompletion(response, RZ_HED_COMPLETION_COMPLETE);
    // Four bytes are two UCS-2 units, the letter and the terminating zero. This block passes to
    // the response as well.
    auto* override_ = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc(4));
    override_[0] = 'o';
    override_[1] = 0;
    RZ_HED_UrlResponse_SetOverrideUrl(response, override_);
    // A stack variable serves because the response just holds the address; it must not free it.
    int security = 0;
    RZ_HED_UrlResponse_SetSecurityInfo(response, &security);

    RZ_HED_UrlResponse_t* clone = RZ_HED_UrlResponse_Clone(response);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(bt::S(RZ_HED_UrlResponse_GetRawUrl(clone)), "http://h/page");
    EXPECT_EQ(RZ_HED_UrlResponse_GetContentType(clone), 2);
    EXPECT_EQ(RZ_HED_UrlResponse_GetCharset(clone), 106);
    EXPECT_EQ(RZ_HED_UrlResponse_GetLoadStatus(clone), 1u);
    EXPECT_EQ(RZ_HED_UrlResponse_GetStatusCode(clone), 0x20u);
    EXPECT_EQ(RZ_HED_UrlResponse_GetCompletion(clone), RZ_HED_COMPLETION_COMPLETE);
    // Header and body must be the same objects, not equal copies, unlike the clone of a request,
    // which has its own.
    EXPECT_EQ(RZ_HED_UrlResponse_GetHeader(clone), RZ_HED_UrlResponse_GetHeader(response));
    EXPECT_EQ(RZ_HED_UrlResponse_GetBody(clone), RZ_HED_UrlResponse_GetBody(response));
    EXPECT_STREQ(RZ_HED_UrlResponse_GetContentTypeString(clone), "text/html");
    // The override URL and the security info stay with the original; the clone starts with null
    // for both.
    EXPECT_EQ(RZ_HED_UrlResponse_GetOverrideUrl(clone), nullptr);
    EXPECT_EQ(RZ_HED_UrlResponse_GetSecurityInfo(clone), nullptr);

    // The count may already be above zero, so the check below looks at the increase.
    const unsigned long reported = host::assert_report_count();
    EXPECT_EQ(RZ_HED_UrlResponse_SetCharset(clone, 4), RZ_STAT_FAILURE);
    EXPECT_EQ(RZ_HED_UrlResponse_SetLoadStatus(clone, 39), RZ_STAT_FAILURE);
    // Null is passed here and for the header, so the refusal leaves no object without an owner.
    EXPECT_EQ(RZ_HED_UrlResponse_SetBody(clone, nullptr), RZ_STAT_FAILURE);
    EXPECT_EQ(RZ_HED_UrlResponse_SetHeader(clone, nullptr), RZ_STAT_FAILURE);
    EXPECT_EQ(RZ_HED_UrlResponse_SetContentType(clone, 3), RZ_STAT_FAILURE);
    // Five refused setters give five reports, one for each call. The checks after this confirm
    // that the refusals changed nothing: the charset is still 106, not 4.
    EXPECT_EQ(host::assert_report_count(), reported + 5);
    EXPECT_EQ(RZ_HED_UrlResponse_GetCharset(clone), 106);
    EXPECT_NE(RZ_HED_UrlResponse_GetBody(clone), nullptr);

    // SetRawUrl with none changes nothing.
    EXPECT_EQ(RZ_HED_UrlResponse_SetRawUrl(response, nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(bt::S(RZ_HED_UrlResponse_GetRawUrl(response)), "http://h/page");
    const std::u16string moved = u"http://h/moved";
    // The original still accepts changes while a clone of it exists; the refusal applies to the
    // clone.
    EXPECT_EQ(RZ_HED_UrlResponse_SetRawUrl(response, bt::P(moved)), RZ_STAT_SUCCESS);
    EXPECT_EQ(bt::S(RZ_HED_UrlResponse_GetRawUrl(response)), "http://h/moved");

    RZ_Object_Delete(clone);  // leaves the shared parts to the response
    RZ_Object_Delete(response);
}

}  // namespace

}  // namespace request_response_test
