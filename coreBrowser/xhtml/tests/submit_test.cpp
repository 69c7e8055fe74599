// Form submission under the stand-in root: the successful controls of a
// form become the pairs of the request the root receives (method, URL with
// the query, cache mode, content type and body), read back by Python's
// urllib.parse.parse_qs and email parser; a form page filled through the
// stand-in boxes as a user would, submitted by GET, POST and multipart POST
// from UTF-8 and ISO-8859-1 documents; the control values kept across a new
// handler on the same history entry (passwords left out) and reset by a
// reload.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "form_acts.h"
#include "rz_hed_header.h"
#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "rz_xhtml_formliaison.h"
#include "rzx_math.h"
#include "rzx_mem_ujx.h"
#include "root_test_support.h"
#include "xhtml_test_support.h"

namespace {

using xt::Page;

// The request a submission left at the root.
struct Sent {
    // A default Sent stands for a submission that made no request: method and cacheMode stay -1,
    // which differs from the 0 a GET reports, and requests stays 0. Tests compare against these
    // defaults, as the row without an action in MethodEncodingCharsetAndAction does.
    RZ_Status_t status = 0;
    std::string url;
    int method = -1;
    int cacheMode = -1;
    std::string contentType;
    std::string body;
    int requests = 0;
};

// The last request the submission left at the root read into `sent`; the
// root's requests are dropped.
Sent Take(Page& page, Sent sent) {
    // A request can wait in pendingRequest or already be among the loads, so both are counted. The
    // count takes in everything left at the root, including image loads of the page itself, so a
    // test that reads it or the last request needs a root with nothing else in it.
    const std::vector<hr::RootLoad> loads = hr::Loads(page.root());
    sent.requests = static_cast<int>(loads.size()) + (page.root()->pendingRequest ? 1 : 0);
    if (sent.requests > 0) {
        // A pending request wins over the loads; without one, the newest load is taken. The check
        // above guarantees that loads is not empty when back() is reached.
        RZ_HED_UrlRequest_t* request = page.root()->pendingRequest ? page.root()->pendingRequest : loads.back().request;
        sent.url = xt::TextOf(RZ_HED_UrlRequest_GetUrl(request));
        sent.method = RZ_HED_UrlRequest_GetMethod(request);
        sent.cacheMode = RZ_HED_UrlRequest_GetCacheMode(request);
        sent.contentType = xt::ContentTypeOf(request);
        // The body is copied with its explicit length, so zero bytes in it would survive. A
        // request without a body, such as a GET, leaves the string empty.
        if (request->body) sent.body.assign(reinterpret_cast<const char*>(request->body->data), request->body->length);
    }
    // Everything needed has been copied into strings by now; request must not be used after this.
    // Dropping here also lets one page be submitted several times, with each call reading its own
    // request.
    xt::DropRequests(page.root());
    return sent;
}

// Calls the form liaison's submit directly, without going through a button's box, and lets Take
// collect the result. The submitter may be null, for a submission that no button started. If the
// handler knows no liaison for the form, the result keeps status 0 and no request.
Sent Submit(Page& page, RZ_DOM_Node_t* form, RZ_DOM_Node_t* submitter) {
    Sent sent;
    auto* liaison = reinterpret_cast<RZ_FBox_FormLiaison_t*>(RZ_XHTML_ContentHandler_LookupFormLiaison(page.handler(), form));
    if (!liaison) return sent;
    // The status is stored before Take, which receives this Sent by value and fills in the rest,
    // so both halves end up in the returned copy.
    sent.status = RZ_FBox_FormLiaison_ClassOf(liaison)->submit(liaison, submitter);
    return Take(page, sent);
}

// Returns what follows the first '?', still percent-encoded. A URL without a query and one ending
// in '?' both give an empty string, so a test that must tell them apart has to compare the whole
// URL.
std::string Query(const std::string& url) {
    const std::size_t q = url.find('?');
    return q == std::string::npos ? "" : url.substr(q + 1);
}

// Python's reading of a query or body: "name=value" lines in order.
std::string ReadBack(const std::string& data, const std::string& kind, const std::string& charset,
                     const std::string& contentType = "") {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/xhtml_submit_XXXXXX";
    if (!::mkdtemp(dir)) return "<no folder>";
    const std::string base = dir;
    // Each ofstream is a temporary that is flushed and closed at the end of its statement, so the
    // files are complete before Python starts.
    std::ofstream(base + "/data", std::ios::binary) << data;
    std::ofstream(base + "/type") << contentType;
    // The script decodes urlencoded data as ASCII first, so a byte that was not percent-encoded
    // makes it fail; blank values are kept, so "pin=" still counts as a pair. For multipart it
    // puts the Content-Type header back in front of the body, since the parser finds the boundary
    // there, and decodes each value with the charset its part names. Output is UTF-8 whatever the
    // form's charset, which lets one expected string serve both charsets.
    std::ofstream(base + "/read.py") << R"(import email, email.policy, sys, urllib.parse
data = open(sys.argv[1], 'rb').read()
kind, charset, content_type = sys.argv[2], sys.argv[3], open(sys.argv[4]).read()
out = []
if kind == 'urlencoded':
    for name, value in urllib.parse.parse_qsl(data.decode('ascii'), keep_blank_values=True, encoding=charset,
                                              errors='strict'):
        out.append((name, value))
    # parse_qs reads the same pairs, grouped by name.
    grouped = urllib.parse.parse_qs(data.decode('ascii'), keep_blank_values=True, encoding=charset)
    assert sum(len(v) for v in grouped.values()) == len(out)
else:
    head = ('Content-Type: ' + content_type + '\r\n\r\n').encode('ascii')
    message = email.message_from_bytes(head + data, policy=email.policy.HTTP)
    assert message.is_multipart()
    for part in message.iter_parts():
        name = part.get_param('name', header='content-disposition')
        name = name.encode('utf-8', 'surrogateescape').decode(charset)
        value = part.get_payload(decode=True).decode(part.get_content_charset())
        out.append((name, value))
sys.stdout.buffer.write(''.join(n + '=' + v + '\n' for n, v in out).encode('utf-8'))
)";
    // The content type goes in through a file because its ';' would end the shell command. The
    // kind and charset are not quoted and must be single plain words. With 2>&1 a Python traceback
    // becomes part of the returned text, so a failed assert or decode shows up in the test's
    // comparison.
    const std::string command =
        "python3 " + base + "/read.py " + base + "/data " + kind + " " + charset + " " + base + "/type 2>&1";
    std::string text;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
        ::pclose(pipe);
    }
    // The files go first because rmdir removes nothing but an empty folder.
    for (const char* file : {"/data", "/type", "/read.py"}) std::remove((base + file).c_str());
    ::rmdir(dir);
    return text;
}

// The attributes are appended straight after "<form", so a non-empty string has to begin with a
// space. The default supplies an action because a form without one is refused with
// RZ_STAT_NOT_FOUND.
std::string Page1(const std::string& controls, const std::string& attributes = R"( action="go.cgi")") {
    return "<html><body><form" + attributes + ">" + controls + "</form></body></html>";
}

class Submission : public xt::XhtmlTest {
protected:
    void SetUp() override {
        xt::XhtmlTest::SetUp();
        // The random numbers' context (multipart boundaries), made on first use, stays.
        RZ_Math_Random();
        // Taken last, so what the call above leaves behind already belongs to the baseline.
        TakeBaseline();
    }
    // Finds the box by comparing each form box's formControlId with the node. The class check has
    // to come before the cast, since the tree also holds boxes that are not form boxes. The result
    // is null when the control has no box. Being static, it can be handed as a plain function
    // pointer to FillAndSubmit, which as a free function cannot name this protected member.
    static RZ_FBox_FormBox_t* BoxOf(Page& page, RZ_DOM_Node_t* node) {
        for (RZ_LMgr_Box_t* box : xt::Boxes(page.Tree()))
            if (RZ_Object_IsInstanceOf(box, &RZ_FBox_FormBox_Class) &&
                reinterpret_cast<RZ_FBox_FormBox_t*>(box)->formControlId == node)
                return reinterpret_cast<RZ_FBox_FormBox_t*>(box);
        return nullptr;
    }
};

// ---- Which controls are sent ----

TEST_F(Submission, TheSuccessfulControls) {
    struct Case {
        // The rows pin down values as well as names. A checked checkbox without a value sends
        // "on", and one without a name sends nothing. A text input or textarea hidden by style
        // sends its name with an empty value ("t="), while a hidden input keeps its value. Option
        // text is sent untrimmed, so " green " becomes "%20green%20".
        std::string controls;
        // Counts all inputs in document order, not just the buttons: in the image rows 0 is the
        // image and 1 the submit button.
        int submitter;  // index of the input that submits; -1 none
        std::string query;
    } cases[] = {
        {R"(<input type="submit" name="s" value="One"/><input type="submit" name="s" value="Two"/>)", 1, "s=Two"},
        {R"(<input type="submit" name="s" value="One"/><input type="submit" name="t" value="Two"/>)", -1, ""},
        {R"(<input type="checkbox" name="c" checked="checked"/><input type="checkbox" name="d"/>)"
         R"(<input type="checkbox" checked="checked" value="x"/><input type="checkbox" name="e" value="v" checked="checked"/>)",
         -1, "c=on&e=v"},
        {R"(<input type="radio" name="r" value="1"/><input type="radio" name="r" value="2" checked="checked"/>)", -1, "r=2"},
        {R"(<input type="hidden" name="h" value="hv"/><input type="hidden" name="g"/>)", -1, "h=hv&g="},
        {R"(<input type="text" name="t" value="tv" style="display: none"/>)", -1, "t="},
        {R"(<input type="text" name="t" value="tv"/><input type="password" name="p" value="pv"/>)", -1, "t=tv&p=pv"},
        {R"(<select name="colour"><option>red</option><option selected="selected"> green </option></select>)", -1,
         "colour=%20green%20"},
        {R"(<select name="m" multiple="multiple"><option selected="selected" value="1">a</option><option>b</option>)"
         R"(<optgroup><option selected="selected">c</option></optgroup></select>)",
         -1, "m=1&m=c"},
        // An option whose content starts with an element has no box but is sent when selected.
        {R"(<select name="b" multiple="multiple"><option selected="selected" value="bv"><b>bold</b></option><option>plain</option></select>)",
         -1, "b=bv"},
        {R"(<select name="b"><option><b>bold</b></option><option>plain</option></select>)", -1, "b=plain"},
        {R"(<select><option selected="selected">x</option></select>)", -1, ""},
        {R"(<textarea name="ta">line</textarea><textarea name="tb" style="display: none">hidden</textarea>)", -1,
         "ta=line&tb="},
        // Reset and push buttons are never sent; an image button only as the submitter.
        {R"(<input type="reset" name="r" value="Clear"/><input type="button" name="b" value="Delete"/>)", -1, ""},
        {R"(<input type="image" name="map" src="m.wbmp"/><input type="submit" name="s" value="Go"/>)", 0,
         "map.x=0&map.y=0"},
        {R"(<input type="image" name="map" src="m.wbmp"/><input type="submit" name="s" value="Go"/>)", 1, "s=Go"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.controls);
        Page page(Page1(c.controls));
        ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
        ASSERT_NE(page.Tree(), nullptr);
        // An image input can leave a load of its own at the root. Without this drop, Take could
        // report that load if the submission made no request.
        xt::DropRequests(page.root());
        // With a null submitter no button's pair is sent, which is why two submit buttons and -1
        // give an empty query.
        const Sent sent = Submit(page, page.Element("form"), c.submitter < 0 ? nullptr : page.Element("input", c.submitter));
        EXPECT_EQ(sent.status, RZ_STAT_SUCCESS);
        EXPECT_EQ(sent.method, 0);
        EXPECT_EQ(Query(sent.url), c.query) << sent.url;
    }
}

TEST_F(Submission, MethodEncodingCharsetAndAction) {
    const std::string controls = R"(<input type="hidden" name="a" value="1"/>)";
    struct Case {
        // The rows show that "POST" and "Post" both count as POST, while "put" and an empty method
        // fall back to GET. A GET ignores the multipart enctype, and unknown accept-charset names
        // do not stop the submission. An action that already has a query is extended with '&':
        // "/abs/x?old=1" becomes "/abs/x?old=1&a=1".
        std::string attributes;
        RZ_Status_t status;
        int method;
        int cacheMode;
        std::string url, contentType, body;
    } cases[] = {
        {R"( action="go.cgi" method="POST")", 1, 1, 3, "http://example.test/dir/go.cgi",
         "application/x-www-form-urlencoded", "a=1"},
        {R"( action="go.cgi" method="Post")", 1, 1, 3, "http://example.test/dir/go.cgi",
         "application/x-www-form-urlencoded", "a=1"},
        {R"( action="go.cgi" method="put")", 1, 0, 0, "http://example.test/dir/go.cgi?a=1", "", ""},
        {R"( action="go.cgi" method="")", 1, 0, 0, "http://example.test/dir/go.cgi?a=1", "", ""},
        {R"( action="go.cgi" enctype="multipart/form-data")", 1, 0, 0, "http://example.test/dir/go.cgi?a=1", "", ""},
        {R"( action="go.cgi" accept-charset="unknown")", 1, 0, 0, "http://example.test/dir/go.cgi?a=1", "", ""},
        {R"( action="go.cgi" accept-charset="koi8-r, big5")", 1, 0, 0, "http://example.test/dir/go.cgi?a=1", "", ""},
        {R"( action="/abs/x?old=1")", 1, 0, 0, "http://example.test/abs/x?old=1&a=1", "", ""},
        {R"( method="post")", RZ_STAT_NOT_FOUND, -1, -1, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        Page page(Page1(controls, c.attributes));
        ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
        const Sent sent = Submit(page, page.Element("form"), nullptr);
        EXPECT_EQ(sent.status, c.status);
        // One request exactly on success, none on refusal; in the refused row the -1 values of
        // method and cacheMode come from Sent's defaults.
        EXPECT_EQ(sent.requests, c.status == RZ_STAT_SUCCESS ? 1 : 0);
        EXPECT_EQ(sent.method, c.method);
        EXPECT_EQ(sent.cacheMode, c.cacheMode);
        EXPECT_EQ(sent.url, c.url);
        // Compares just the prefix, so parameters may follow the media type. An empty expectation
        // accepts any content type.
        EXPECT_EQ(sent.contentType.substr(0, c.contentType.size()), c.contentType);
        EXPECT_EQ(sent.body, c.body);
    }
    // A POST multipart body.
    Page page(Page1(controls, R"( action="go.cgi" method="post" enctype="multipart/form-data")"));
    const Sent sent = Submit(page, page.Element("form"), nullptr);
    EXPECT_EQ(sent.method, 1);
    // rfind with position 0 can match at the start alone, so this is a starts-with test. The
    // boundary is random, so the header is checked up to it and the body is left to the parser,
    // which needs the full content type to split it.
    EXPECT_EQ(sent.contentType.rfind("multipart/form-data; boundary=", 0), 0u) << sent.contentType;
    EXPECT_EQ(ReadBack(sent.body, "multipart", "utf-8", sent.contentType), "a=1\n");
}

TEST_F(Submission, AnEmptyNameFailsTheWholeSubmission) {
    RZ_NVPair_t* pairs = RZ_NVPair_New();
    ASSERT_NE(pairs, nullptr);
    RZ_Text_Abstract_t* empty = xt::NewText("");
    RZ_Text_Abstract_t* value = xt::NewText("v");
    // An empty name and a missing one are different cases: the empty text is answered with the
    // error 145, while a null name counts as success.
    EXPECT_EQ(RZ_XHTML_FormLiaison_AddNameValue(empty, value, RZ_NVPair_CalSize, pairs), 145);
    EXPECT_EQ(RZ_XHTML_FormLiaison_AddNameValue(nullptr, value, RZ_NVPair_CalSize, pairs), RZ_STAT_SUCCESS);
    // Both texts are still the test's to delete after the calls, and the pair list is deleted
    // separately.
    RZ_Object_Delete(empty);
    RZ_Object_Delete(value);
    RZ_NVPair_Delete(pairs);

    // On a page the document's attribute lookup reports an empty attribute
    // as absent, so a control whose name is empty is not named: it is left
    // out and the others are sent.
    Page page(Page1(R"(<input type="hidden" name="a" value="1"/><input type="hidden" name="" value="v"/>)"));
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    xt::DropRequests(page.root());
    const Sent sent = Submit(page, page.Element("form"), nullptr);
    EXPECT_EQ(sent.status, RZ_STAT_SUCCESS);
    EXPECT_EQ(Query(sent.url), "a=1") << sent.url;
}

TEST_F(Submission, AnOptionStartingWithAnElementIsSentWithItsText) {
    // The option has no value attribute, so its text is sent, gathered across the child element
    // and the text after it: "bold" and " text" become "bold%20text".
    Page page(Page1(R"(<select name="b"><option selected="selected"><b>bold</b> text</option><option>plain</option></select>)"));
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    xt::DropRequests(page.root());
    const Sent sent = Submit(page, page.Element("form"), nullptr);
    EXPECT_EQ(sent.status, RZ_STAT_SUCCESS);
    EXPECT_EQ(Query(sent.url), "b=bold%20text") << sent.url;
}

TEST_F(Submission, OnlyTheFormsOwnControlsAreSent) {
    // The third form sits inside the second. Form indexes follow document order, so 0 is "one", 1
    // is "two" and 2 is "inner".
    Page page("<html><body><form action=\"one\"><input type=\"hidden\" name=\"a\" value=\"1\"/></form>"
              "<form action=\"two\"><input type=\"hidden\" name=\"b\" value=\"2\"/>"
              "<form action=\"inner\"><input type=\"hidden\" name=\"c\" value=\"3\"/></form>"
              "<input type=\"hidden\" name=\"d\" value=\"4\"/></form></body></html>");
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    EXPECT_EQ(Submit(page, page.Element("form", 0), nullptr).url, "http://example.test/dir/one?a=1");
    // The input c lies inside this form's element too, but belongs to the inner form and is left
    // out. The input d, which follows the inner form, is still sent with this one.
    EXPECT_EQ(Submit(page, page.Element("form", 1), nullptr).url, "http://example.test/dir/two?b=2&d=4");
    EXPECT_EQ(Submit(page, page.Element("form", 2), nullptr).url, "http://example.test/dir/inner?c=3");
}

// ---- A whole form as the user fills it ----

const char* kFormPage = R"(<html><head><title>Order</title></head><body>
<form action="order.cgi" METHOD>
<p>Name <input type="text" name="name" value="Ann"/></p>
<p>PIN <input type="password" name="pin"/></p>
<p><input type="checkbox" name="extra" value="cheese"/> cheese <input type="checkbox" name="extra" value="ham" checked="checked"/> ham <input type="checkbox" name="gift"/> gift</p>
<p><input type="radio" name="size" value="S"/><input type="radio" name="size" value="M" checked="checked"/><input type="radio" name="size" value="L"/></p>
<p><input type="radio" name="pay" value="card"/><input type="radio" name="pay" value="cash"/></p>
<select name="city"><optgroup label="North"><option>Oslo</option><option>Bergen</option></optgroup><optgroup label="South"><option value="kri">Kristiansand</option></optgroup></select>
<select name="tags" multiple="multiple"><optgroup label="A"><option>new</option><option selected="selected">hot</option></optgroup><option>cold</option></select>
<textarea name="note">no onions</textarea>
<input type="hidden" name="id" value="42"/>
<input type="submit" name="go" value="Order"/><input type="submit" name="go" value="Later"/><input type="reset" value="Clear"/>
</form></body></html>)";

struct Filled {
    std::string method;
    std::string page;
};

// The page's source with the form's method, in the document's charset.
std::string Source(const std::string& method, bool latin1) {
    std::string text = kFormPage;
    // The marker includes the leading space and the closing '>', so an empty method leaves a plain
    // tag and any other has to begin with a space. The marker must be present in the page text:
    // replace throws if find does not locate it.
    const std::string marker = " METHOD>";
    text.replace(text.find(marker), marker.size(), method + ">");
    if (!latin1) return text;
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The cast matters where char is signed, since 0xC3 would then be negative and the
        // comparison below would fail.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 0xC3 && i + 1 < text.size()) {
            // Joins a two-byte UTF-8 sequence into one Latin-1 byte and skips its second byte. For
            // é, C3 A9: A9 & 3F is 29, and C0 | 29 is E9. This covers U+00C0 to U+00FF; other
            // non-ASCII characters would pass through as separate bytes, so the page must not use
            // them.
            out += static_cast<char>(0xC0 | (static_cast<unsigned char>(text[++i]) & 0x3F));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Fills the form as a user would: types into the text and password fields
// and the text area, ticks and picks, then presses the second submit button.
Sent FillAndSubmit(Page& page, RZ_FBox_FormBox_t* (*boxOf)(Page&, RZ_DOM_Node_t*)) {
    // The indexes count elements of one tag in document order, hidden input and buttons included:
    // 0 name, 1 pin, 2 to 4 checkboxes, 5 to 7 size, 8 and 9 pay, 10 the hidden id, 11 to 13 the
    // buttons. Adding an input to the page shifts those after it, here and in the tests.
    auto box = [&](const char* tag, int i) { return boxOf(page, page.Element(tag, i)); };
    EXPECT_EQ(xt::Type(reinterpret_cast<RZ_FBox_InputBox_t*>(box("input", 0)), u"Zoé & Co"), RZ_STAT_SUCCESS);
    EXPECT_EQ(xt::Type(reinterpret_cast<RZ_FBox_InputBox_t*>(box("input", 1)), u"1234"), RZ_STAT_SUCCESS);
    EXPECT_EQ(xt::Activate(box("input", 2)), 1);  // cheese on
    EXPECT_EQ(xt::Activate(box("input", 3)), 1);  // ham off
    EXPECT_EQ(xt::Activate(box("input", 7)), 1);  // size L
    EXPECT_EQ(xt::Activate(box("input", 9)), 1);  // pay cash
    // The options are listed flat across their groups: city is Oslo, Bergen, Kristiansand, and
    // tags is new, hot, cold.
    const auto city = xt::Options(reinterpret_cast<RZ_FBox_SelectBox_t*>(box("select", 0)));
    const auto tags = xt::Options(reinterpret_cast<RZ_FBox_SelectBox_t*>(box("select", 1)));
    EXPECT_GE(city.size(), 3u);
    EXPECT_GE(tags.size(), 3u);
    // An EXPECT does not stop the function, and ASSERT cannot be used because it needs a void
    // return type. This return keeps the indexing below within bounds.
    if (city.size() < 3 || tags.size() < 3) return Sent{};
    EXPECT_EQ(xt::Activate(city[2]), 1);
    // "hot" is selected in the markup, so adding these two leaves all three tags selected.
    EXPECT_EQ(xt::Activate(tags[0]), 1);
    EXPECT_EQ(xt::Activate(tags[2]), 1);
    EXPECT_EQ(xt::Type(reinterpret_cast<RZ_FBox_InputBox_t*>(box("textarea", 0)), u"crème\r\nbrûlée"),
              RZ_STAT_SUCCESS);
    Sent sent;
    RZ_FBox_FormBox_t* later = box("input", 12);
    EXPECT_NE(later, nullptr);
    if (!later) return sent;
    // The submit button takes the activation whatever the form answers; the
    // request below is the proof.
    sent.status = xt::Activate(later) == 1 ? RZ_STAT_SUCCESS : RZ_STAT_FAILURE;
    return Take(page, sent);
}

const char* kExpected = "name=Zoé & Co\npin=1234\nextra=cheese\nsize=L\npay=cash\ncity=kri\ntags=new\ntags=hot\n"
                        "tags=cold\nnote=crème\r\nbrûlée\nid=42\ngo=Later\n";

TEST_F(Submission, AFormFilledAsAUserDoesItReadBackByPython) {
    struct Case {
        std::string method;
        bool latin1;
        // "query" is not a kind ReadBack knows; that case passes "urlencoded" instead. The other
        // two values are handed to it as they stand.
        std::string kind;  // how the pairs travel
    } cases[] = {
        {"", false, "query"},
        {"", true, "query"},
        {R"( method="post")", false, "urlencoded"},
        {R"( method="post")", true, "urlencoded"},
        {R"( method="post" enctype="multipart/form-data")", false, "multipart"},
        {R"( method="post" enctype="multipart/form-data")", true, "multipart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + (c.latin1 ? " ISO-8859-1" : " UTF-8"));
        xt::PageOptions options;
        // The same flag picks the bytes from Source, this number and the charset name Python
        // decodes with. The three have to agree, or the accented letters would not read back.
        options.charset = c.latin1 ? 4 : 106;
        Page page(Source(c.method, c.latin1), options);
        ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
        ASSERT_NE(page.Tree(), nullptr);
        const Sent sent = FillAndSubmit(page, BoxOf);
        ASSERT_EQ(sent.status, RZ_STAT_SUCCESS);
        ASSERT_EQ(sent.requests, 1);
        const std::string charset = c.latin1 ? "iso-8859-1" : "utf-8";
        if (c.kind == "query") {
            EXPECT_EQ(sent.method, 0);
            EXPECT_EQ(sent.cacheMode, 0);
            EXPECT_EQ(sent.url.substr(0, sent.url.find('?')), "http://example.test/dir/order.cgi");
            EXPECT_EQ(ReadBack(Query(sent.url), "urlencoded", charset), kExpected) << sent.url;
        } else {
            EXPECT_EQ(sent.method, 1);
            EXPECT_EQ(sent.cacheMode, 3);
            EXPECT_EQ(sent.url, "http://example.test/dir/order.cgi");
            EXPECT_EQ(ReadBack(sent.body, c.kind, charset, sent.contentType), kExpected) << sent.body;
        }
    }
}

TEST_F(Submission, ValuesComeBackWithTheHistoryEntryButPasswordsAndAReloadResetsThem) {
    // The METHOD marker stays in the tag here, and the form is still submitted by GET. With no
    // charset option the accented letters go out as ISO-8859-1 bytes, for example é as %E9.
    Page page(kFormPage);
    ASSERT_EQ(page.status(), RZ_STAT_SUCCESS);
    ASSERT_NE(page.Tree(), nullptr);
    const Sent first = FillAndSubmit(page, BoxOf);
    ASSERT_EQ(first.status, RZ_STAT_SUCCESS);
    // The page is shown again from its entry (back to it): a new handler.
    ASSERT_EQ(page.Reshow(), RZ_STAT_SUCCESS);
    ASSERT_NE(page.Tree(), nullptr);
    // The boxes are looked up after Reshow because the new handler has its own tree; pointers from
    // before it must not be reused.
    auto* pin = reinterpret_cast<RZ_FBox_InputBox_t*>(BoxOf(page, page.Element("input", 1)));
    auto* name = reinterpret_cast<RZ_FBox_InputBox_t*>(BoxOf(page, page.Element("input", 0)));
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(xt::ValueOf(name), "Zoé & Co");
    EXPECT_EQ(xt::ValueOf(pin), "");
    // Submits without touching a field, so the query shows the restored values. The emptied
    // password still goes out as "pin=".
    const Sent again = Submit(page, page.Element("form"), page.Element("input", 12));
    // The single-choice list goes back to its markup default when its boxes are built.
    EXPECT_EQ(Query(again.url), "name=Zo%E9%20%26%20Co&pin=&extra=cheese&size=L&pay=cash&city=Oslo&tags=new&tags=hot&"
                                "tags=cold&note=cr%E8me%0D%0Abr%FBl%E9e&id=42&go=Later")
        << again.url;
    // A reload starts from the markup.
    RZ_HED_UrlRequest_SetReason(xt::CurrentEntry(page.root())->urlRequest, RZ_HED_REASON_RELOAD);
    ASSERT_EQ(page.Reshow(), RZ_STAT_SUCCESS);
    ASSERT_NE(page.Tree(), nullptr);
    const Sent reloaded = Submit(page, page.Element("form"), page.Element("input", 11));
    // Each changed field is back at its markup value. The pay radios have neither button checked
    // in the markup, and the first one, card, is sent.
    EXPECT_EQ(Query(reloaded.url), "name=Ann&pin=&extra=ham&size=M&pay=card&city=Oslo&tags=hot&note=no%20onions&id=42&go=Order");
}

}  // namespace
