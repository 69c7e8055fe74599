// Name/value-pair lists and load requests: GET URLs, URL-encoded and
// multipart bodies in the announced charset, read back by Python's own
// parsers, and the failure paths.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "browser_test_support.h"
#include "http_str.h"
#include "rz_hed_header.h"
#include "rzx_buffer.h"
#include "rzx_loadreq.h"
#include "rzx_math.h"
#include "rzx_mem_ujx.h"
#include "rzx_nvpair.h"
#include "rzx_string.h"

namespace {

using bt::P;
using bt::S;
using bt::U;

using Pairs = std::vector<std::pair<std::string, const char*>>;  // a null value: none

// A list built by the two passes.
RZ_NVPair_t* MakeList(const Pairs& pairs) {
    // Sizing runs over the complete list before storage is allocated, and adding follows in the
    // same order. An Add that needs more room than was counted is refused with
    // RZ_STAT_BUFFER_TOO_SMALL, so both loops must pass identical pairs. The caller owns the
    // result and releases it with RZ_NVPair_Delete.
    RZ_NVPair_t* list = RZ_NVPair_New();
    // These vectors hold the converted text for both passes, since P hands out bare pointers into
    // it.
    std::vector<std::u16string> names, values;
    for (const auto& [n, v] : pairs) {
        names.push_back(U(n));
        // A missing value still pushes an empty string, which keeps names and values on the same
        // index. Whether null is passed on is decided from pairs[i].second, not from this
        // placeholder.
        values.push_back(v ? U(v) : u"");
    }
    for (std::size_t i = 0; i < pairs.size(); ++i)
        EXPECT_EQ(RZ_NVPair_CalSize(list, P(names[i]), pairs[i].second ? P(values[i]) : nullptr), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_NVPair_AllocStorage(list), RZ_STAT_SUCCESS);
    for (std::size_t i = 0; i < pairs.size(); ++i)
        EXPECT_EQ(RZ_NVPair_Add(list, P(names[i]), pairs[i].second ? P(values[i]) : nullptr), RZ_STAT_SUCCESS);
    return list;
}

using BrowserNVPair = bt::BrowserTest;

TEST_F(BrowserNVPair, TwoPassesAndReadingBack) {
    RZ_NVPair_t* list = MakeList({{"a", "x"}, {"b", nullptr}, {"c", ""}});
    // Sizes count UCS-2 units with terminators: "a" and "x" take 2 each, "b" takes 2 and its
    // missing value 1, which makes 7. "c" with an empty value adds 2 + 1.
    EXPECT_EQ(list->size, 7u + 3u);
    const RZ_Ucs2 *name = nullptr, *value = nullptr;
    // The second round shows that RZ_NVPair_ResetIter rewinds a list that was already read to its
    // end.
    for (int round = 0; round < 2; ++round) {
        RZ_NVPair_ResetIter(list);
        ASSERT_EQ(RZ_NVPair_GetNext(list, &name, &value), RZ_STAT_SUCCESS);
        EXPECT_EQ(S(name), "a");
        EXPECT_EQ(S(value), "x");
        ASSERT_EQ(RZ_NVPair_GetNext(list, &name, &value), RZ_STAT_SUCCESS);
        EXPECT_EQ(S(name), "b");
        EXPECT_EQ(value, nullptr);
        ASSERT_EQ(RZ_NVPair_GetNext(list, &name, &value), RZ_STAT_SUCCESS);
        EXPECT_EQ(S(name), "c");
        EXPECT_EQ(value, nullptr) << "an empty value reads as none";
        EXPECT_EQ(RZ_NVPair_GetNext(list, &name, &value), RZ_STAT_NOT_FOUND);
    }
    RZ_NVPair_Delete(list);
}

TEST_F(BrowserNVPair, SizingAndLimits) {
    RZ_NVPair_t* list = RZ_NVPair_New();
    // An empty name is refused and adds nothing to the count, so the list still reports itself
    // empty. Allocating storage for such a list succeeds, and reading it reports RZ_STAT_NOT_FOUND
    // at once.
    EXPECT_EQ(RZ_NVPair_CalSize(list, P(U("")), nullptr), RZ_STAT_BAD_FORM_DATA);
    EXPECT_TRUE(RZ_NVPair_IsEmpty(list));
    EXPECT_EQ(RZ_NVPair_AllocStorage(list), RZ_STAT_SUCCESS);
    const RZ_Ucs2 *name = nullptr, *value = nullptr;
    EXPECT_EQ(RZ_NVPair_GetNext(list, &name, &value), RZ_STAT_NOT_FOUND);
    RZ_NVPair_Delete(list);
    // A null list counts as empty in the query and the iteration, and deleting it is harmless.
    EXPECT_TRUE(RZ_NVPair_IsEmpty(nullptr));
    EXPECT_EQ(RZ_NVPair_GetNext(nullptr, &name, &value), RZ_STAT_NOT_FOUND);
    RZ_NVPair_Delete(nullptr);

    list = RZ_NVPair_New();
    RZ_NVPair_CalSize(list, P(U("a")), P(U("x")));
    RZ_NVPair_CalSize(list, P(U("b")), nullptr);
    EXPECT_EQ(list->size, 7u) << "a, x, b and an empty value, each with its terminator... as counted";
    RZ_NVPair_AllocStorage(list);
    EXPECT_EQ(RZ_NVPair_Add(list, P(U("a")), P(U("x"))), RZ_STAT_SUCCESS);
    EXPECT_EQ(RZ_NVPair_Add(list, P(U("")), nullptr), RZ_STAT_BAD_FORM_DATA);
    // Of the 7 counted units, "a" and "x" used 4, so 3 are left. "bb" with its terminator takes 3
    // and the empty value needs one more, 4 in all.
    EXPECT_EQ(RZ_NVPair_Add(list, P(U("bb")), nullptr), RZ_STAT_BUFFER_TOO_SMALL);
    EXPECT_EQ(RZ_NVPair_Add(list, P(U("b")), P(U("long"))), RZ_STAT_BUFFER_TOO_SMALL) << "the name fits, the value not";
    // After the refused additions the iteration must still deliver the complete pair a=x and then
    // stop, without handing out a half-stored one.
    RZ_NVPair_ResetIter(list);
    EXPECT_EQ(RZ_NVPair_GetNext(list, &name, &value), RZ_STAT_SUCCESS);
    EXPECT_EQ(S(name), "a");
    EXPECT_EQ(RZ_NVPair_GetNext(list, &name, &value), RZ_STAT_NOT_FOUND) << "no value slot left for b";
    RZ_NVPair_Delete(list);
}

TEST_F(BrowserNVPair, ValidNames) {
    // A name starts with an ASCII letter or an underscore and goes on with letters, digits or
    // underscores. The refused ones cover a leading digit, a hyphen, the empty name and a letter
    // outside ASCII.
    for (const char* yes : {"_x1", "A", "abc_DEF9"}) EXPECT_TRUE(RZ_NVPair_IsValidName(P(U(yes)))) << yes;
    for (const char* no : {"1a", "a-b", "", "é"}) EXPECT_FALSE(RZ_NVPair_IsValidName(P(U(no)))) << no;
}

// ---- Load requests ----

struct Request {
    // Receives the output parameters of RZ_LoadReq_Create and owns them. The method starts at 99,
    // which is neither the 0 of GET nor the 1 of POST, so a test can tell whether the call wrote
    // it.
    RZ_Status_t status = 0;
    RZ_HED_HttpHeader_t* header = nullptr;
    RZ_Ucs2* url = nullptr;
    RZ_Uint32 method = 99;
    RZ_Buffer* body = nullptr;

    // The "<null>" text keeps a missing URL or body distinct from an empty one in a failed
    // comparison.
    std::string Url() const { return url ? S(url) : "<null>"; }
    std::string Body() const { return body ? std::string(reinterpret_cast<char*>(body->data), body->length) : "<null>"; }
    // A field of the request header as it stands, "<none>" without.
    std::string Field(const char* name) const {
        HTTP_Buffer* line = header ? HTTP_Headers_Find(header->headerList, name) : nullptr;
        if (!line) return "<none>";
        // The value is copied into a std::string first, because HTTP_Str_Free releases it before
        // the method returns.
        char* value = HTTP_Header_GetValue(line);
        std::string text = value ? value : "";
        HTTP_Str_Free(&value);
        return text;
    }
    std::string ContentType() const { return Field("Content-Type"); }
    std::string Boundary() const {
        const std::string type = ContentType();
        const std::size_t at = type.find("boundary=");
        // Skips the 9 characters of "boundary=" and takes all the rest, which works while the
        // boundary is the last parameter. In "multipart/form-data; boundary=X" the match is at 21
        // and the result starts at 30.
        return at == std::string::npos ? "" : type.substr(at + 9);
    }
    // Also runs with null members, as after a refused request, so the three release calls have to
    // accept null.
    ~Request() {
        RZ_Object_Delete(header);
        RZ_Str_Delete(url);
        RZ_Buffer_Free(body);
    }
};

// The defaults describe a plain GET form without referer, accepted charsets or encoding type, in
// charset 106 (UTF-8). Tests name just the fields they change, and designated initializers must
// keep the order of declaration.
struct Form {
    const char* url = "http://h/p";
    bool post = false;
    const char* referer = nullptr;
    const char* acceptCharset = nullptr;
    const char* enctype = nullptr;
    RZ_Uint32 defaultCharset = 106;
};

void Submit(Request& r, const Form& f, RZ_NVPair_t* list) {
    // The converted strings are locals so that their pointers stay valid during the call. An
    // absent option is passed as null rather than as an empty string, because the two can differ:
    // an empty accepted-charset list does not select the default, a null one does.
    const std::u16string url = U(f.url), referer = f.referer ? U(f.referer) : u"",
                         accept = f.acceptCharset ? U(f.acceptCharset) : u"", enctype = f.enctype ? U(f.enctype) : u"";
    r.status = RZ_LoadReq_Create(P(url), f.post, f.referer ? P(referer) : nullptr,
                                 f.acceptCharset ? P(accept) : nullptr, list, f.enctype ? P(enctype) : nullptr,
                                 f.defaultCharset, &r.header, &r.url, &r.method, &r.body);
}

using BrowserLoadReq = bt::BrowserTest;

TEST_F(BrowserLoadReq, GetUrls) {
    RZ_NVPair_t* one = MakeList({{"n", "v w"}});
    RZ_NVPair_t* none = MakeList({});
    {
        Request r;
        Submit(r, Form{.url = "http://h/p?x=1#top"}, one);
        EXPECT_EQ(r.status, RZ_STAT_SUCCESS);
        // The pairs join the existing query with "&" and go in front of the fragment. The space
        // becomes %20, not "+".
        EXPECT_EQ(r.Url(), "http://h/p?x=1&n=v%20w#top");
        EXPECT_EQ(r.method, 0u);
        EXPECT_EQ(r.body, nullptr);
        EXPECT_EQ(r.ContentType(), "<none>");
    }
    {
        Request r;
        Submit(r, Form{.url = "http://h/p?x=1#top"}, none);
        // Without pairs the URL comes out unchanged, with no trailing "?" or "&".
        EXPECT_EQ(r.Url(), "http://h/p?x=1#top");
    }
    {
        Request r;
        // The encoding type is compared without regard to case.
        Submit(r, Form{.url = "http://h/p", .enctype = "APPLICATION/x-www-form-urlencoded"}, one);
        EXPECT_EQ(r.Url(), "http://h/p?n=v%20w");
    }
    RZ_Ucs2* url = nullptr;
    RZ_NVPair_t* wide = MakeList({{"q", "é中/"}});
    EXPECT_EQ(RZ_LoadReq_BuildGetUrl(P(U("http://h/s")), wide, &url), RZ_STAT_SUCCESS);
    // In ISO-8859-1 "é" is the single byte E9. "中" has no code there and turns into "?", which is
    // then escaped as %3F like the slash as %2F.
    EXPECT_EQ(S(url), "http://h/s?q=%E9%3F%2F") << "on its own: ISO-8859-1";
    RZ_Str_Delete(url);
    EXPECT_EQ(RZ_LoadReq_BuildGetUrlCharset(P(U("http://h/s")), wide, 106, &url), RZ_STAT_SUCCESS);
    // With charset 106 the same value is escaped byte by byte as UTF-8: "é" gives C3 A9 and "中"
    // gives E4 B8 AD.
    EXPECT_EQ(S(url), "http://h/s?q=%C3%A9%E4%B8%AD%2F");
    RZ_Str_Delete(url);
    EXPECT_EQ(RZ_LoadReq_BuildGetUrl(P(U("not a url")), one, &url), RZ_STAT_BAD_URL);
    // Before the failing call, url still held the address of the string deleted above, so this
    // shows that the call resets its output to null.
    EXPECT_EQ(url, nullptr);
    for (RZ_NVPair_t* l : {one, none, wide}) RZ_NVPair_Delete(l);
}

TEST_F(BrowserLoadReq, RefusedBeforeAnythingIsBuilt) {
    RZ_NVPair_t* list = MakeList({{"a", "1"}});
    {
        Request r;
        // A POST accepts URL encoding and multipart, but not text/plain. The refusal must leave no
        // header, URL or body behind.
        Submit(r, Form{.post = true, .enctype = "text/plain"}, list);
        EXPECT_EQ(r.status, RZ_STAT_BAD_FORM_DATA);
        EXPECT_EQ(r.header, nullptr);
        EXPECT_EQ(r.url, nullptr);
        EXPECT_EQ(r.body, nullptr);
        // The form asked for POST, yet the method reads 0: the output was reset from 99 and the
        // refusal came before POST was entered.
        EXPECT_EQ(r.method, 0u);
    }
    {
        Request r;
        Submit(r, Form{.enctype = "multipart/form-data"}, list);
        EXPECT_EQ(r.status, RZ_STAT_BAD_FORM_DATA) << "GET takes only URL encoding";
    }
    {
        Request r;
        // A charset list without a supported entry fails the request. It does not fall back to the
        // default charset 106 of the form.
        Submit(r, Form{.acceptCharset = "iso-8859-15"}, list);
        EXPECT_EQ(r.status, RZ_STAT_NO_CHARSET);
        EXPECT_EQ(r.header, nullptr);
    }
    RZ_NVPair_Delete(list);
}

TEST_F(BrowserLoadReq, CharsetSelection) {
    struct Case {
        const char* accept;
        RZ_Uint32 charset;
    };
    // The first supported entry wins, so "ISO-8859-1, utf-8" gives 4. "*", blanks and empty
    // entries are skipped, and "UNKNOWN" stands for the default 77. Names must match as a whole:
    // "utf-8x" finds nothing and gives 254, as does an empty list.
    const Case cases[] = {{"ISO-8859-1, utf-8", 4}, {"iso-8859-15", 254}, {"UNKNOWN", 77}, {"UTF-8", 106},
                          {"us", 3},                {"* , ,\tiso-10646-UCS-2", 1000}, {"", 254}, {"utf-8x", 254}};
    for (const Case& c : cases) EXPECT_EQ(RZ_LoadReq_SelectCharset(77, P(U(c.accept))), c.charset) << c.accept;
    // A null list means that the form named no charsets, so the default applies, unlike the empty
    // list above.
    EXPECT_EQ(RZ_LoadReq_SelectCharset(77, nullptr), 77u);
}

TEST_F(BrowserLoadReq, UrlEncodedPost) {
    RZ_NVPair_t* list = MakeList({{"a", "1"}, {"b", nullptr}});
    Request r;
    Submit(r, Form{.post = true, .referer = "http://h/from"}, list);
    EXPECT_EQ(r.status, RZ_STAT_SUCCESS);
    EXPECT_EQ(r.method, 1u);
    EXPECT_EQ(r.Url(), "http://h/p");
    ASSERT_NE(r.body, nullptr);
    // The length is exactly the 6 characters of "a=1&b=", so a terminator is not counted. A pair
    // without a value still writes its name and "=".
    EXPECT_EQ(r.body->length, 6u);
    EXPECT_EQ(r.Body(), "a=1&b=");
    EXPECT_EQ(r.ContentType(), "application/x-www-form-urlencoded");
    EXPECT_EQ(r.Field("Referer"), "http://h/from");
    RZ_NVPair_Delete(list);
}

TEST_F(BrowserLoadReq, MultipartBodies) {
    {
        RZ_NVPair_t* list = MakeList({{"n", "v"}});
        Request r;
        Submit(r, Form{.post = true, .enctype = "multipart/form-data"}, list);
        EXPECT_EQ(r.status, RZ_STAT_SUCCESS);
        const std::string b = r.Boundary();
        EXPECT_EQ(b.size(), 18u);
        EXPECT_EQ(r.ContentType(), "multipart/form-data; boundary=" + b);
        // The whole body is compared because the line breaks belong to the format: a blank line
        // separates the section's headers from the value, the CRLF after the value belongs to the
        // next delimiter, and the last delimiter carries two more hyphens.
        EXPECT_EQ(r.Body(), "--" + b +
                                "\r\nContent-Disposition: form-data; name=\"n\"\r\n"
                                "Content-Type: text/plain; Charset=UTF-8\r\n\r\nv\r\n--" +
                                b + "--\r\n");
        RZ_NVPair_Delete(list);
    }
    {
        RZ_NVPair_t* list = MakeList({{"a", "1"}, {"b", nullptr}, {"c", "2"}});
        Request r;
        // No accepted charsets are given, so the section label comes from the default charset 4,
        // ISO-8859-1.
        Submit(r, Form{.post = true, .enctype = "multipart/form-data", .defaultCharset = 4}, list);
        const std::string body = r.Body();
        EXPECT_NE(body.find("name=\"a\""), std::string::npos);
        EXPECT_EQ(body.find("name=\"c\""), std::string::npos) << "the pairs end at the first without a value";
        EXPECT_NE(body.find("Charset=ISO-8859-1"), std::string::npos);
        RZ_NVPair_Delete(list);
    }
    {
        // A raw quote would end the quoted name and a raw line break would start a new header
        // line. Both are therefore written as percent escapes.
        RZ_NVPair_t* list = MakeList({{"q\"x\r\ny", "v"}});
        Request r;
        Submit(r, Form{.post = true, .enctype = "multipart/form-data"}, list);
        EXPECT_NE(r.Body().find("name=\"q%22x%0D%0Ay\""), std::string::npos);
        RZ_NVPair_Delete(list);
    }
}

TEST_F(BrowserLoadReq, BoundaryFoundInAValueIsDrawnAgain) {
    // Predicts the boundary that the request will draw from the same seed. Each of the 6 random
    // numbers gives a digit, a capital and a small letter, 18 characters in all. Seed 1 yields 23
    // and 529 first, so the text begins with "3Xx9Jj".
    RZ_Math_Seed(1);
    std::string first;
    for (int i = 0; i < 6; ++i) {
        const RZ_Int32 r = RZ_Math_Random();
        first += static_cast<char>('0' + r % 10);
        first += static_cast<char>('A' + r % 26);
        first += static_cast<char>('a' + r % 26);
    }
    // Seeding again restarts the sequence, so the request's first draw equals the predicted text.
    // No random number may be drawn between here and Submit.
    RZ_Math_Seed(1);
    // The value contains "--" plus the predicted boundary, just what a parser would take for a
    // delimiter.
    RZ_NVPair_t* list = MakeList({{"v", ("x--" + first + "--y").c_str()}});
    Request r;
    Submit(r, Form{.post = true, .enctype = "multipart/form-data"}, list);
    ASSERT_EQ(r.status, RZ_STAT_SUCCESS);
    EXPECT_NE(r.Boundary(), first);
    // The search starts at 10 to skip the opening delimiter at 0. The next occurrence must be the
    // closing delimiter, which proves that the value does not contain the new boundary.
    EXPECT_EQ(r.Body().find("--" + r.Boundary(), 10), r.Body().rfind("--" + r.Boundary() + "--"));
    RZ_NVPair_Delete(list);
}

// Stands in for the free-memory reader and reports 0 bytes, so that allocations through RZ_Mem
// fail.
RZ_Uint32 NoMemory() { return 0; }

TEST_F(BrowserLoadReq, FailureFreesEverythingTheHeaderIncluded) {
    RZ_NVPair_t* list = MakeList({{"a", "1"}});
    Request r;
    // The list and a header object are made while memory is still available. The header goes into
    // the call through r.header, as one that the caller already has.
    r.header = RZ_HED_HttpHeader_New(nullptr, 0, 1);
    ASSERT_NE(r.header, nullptr);
    RZ_Mem_ResetForTest();
    RZ_Mem_SetFreeBytesReaderForTest(NoMemory);
    Submit(r, Form{.post = true}, list);
    // The normal reader is put back before the checks, so cleanup and later tests run with memory
    // again.
    RZ_Mem_SetFreeBytesReaderForTest(nullptr);
    EXPECT_EQ(r.status, RZ_STAT_OUT_OF_MEMORY);
    // The null matters to ~Request too, which would otherwise delete the header a second time.
    EXPECT_EQ(r.header, nullptr) << "the caller's header object goes too";
    EXPECT_EQ(r.url, nullptr);
    EXPECT_EQ(r.body, nullptr);
    RZ_NVPair_Delete(list);
}

// ---- Read back by Python ----

// Runs Python's parser on a body; "name=value" lines of what it read.
std::string ReadBack(const std::string& body, const std::string& kind, const std::string& charset,
                     const std::string& boundary) {
    // A writable array, because mkdtemp replaces the six X characters in place with a unique name.
    char dir[] = "/tmp/browser_form_XXXXXX";
    if (!::mkdtemp(dir)) return "<no folder>";
    const std::string base = dir;
    // The unnamed stream is closed at the end of the statement, so the file is complete before
    // Python opens it. Binary mode keeps the CRLF pairs and the charset's bytes as they are.
    std::ofstream(base + "/body", std::ios::binary) << body;
    // The multipart branch puts a Content-Type header in front, since the email parser takes the
    // boundary from there. Values are decoded by the charset label of their own section, with
    // UCS-2 read as big-endian UTF-16. Names come back with surrogate escapes, are turned into
    // their raw bytes and then decoded.
    std::ofstream(base + "/read.py") << R"(import email, email.policy, sys, urllib.parse
body = open(sys.argv[1], 'rb').read()
kind, charset, boundary = sys.argv[2], sys.argv[3], sys.argv[4]
out = []
if kind == 'urlencoded':
    for name, values in urllib.parse.parse_qs(body.decode('ascii'), keep_blank_values=True, encoding=charset,
                                              errors='strict').items():
        for value in values:
            out.append((name, value))
else:
    head = ('Content-Type: multipart/form-data; boundary=' + boundary + '\r\n\r\n').encode('ascii')
    message = email.message_from_bytes(head + body, policy=email.policy.HTTP)
    for part in message.iter_parts():
        name = part.get_param('name', header='content-disposition')
        name = name.encode('utf-8', 'surrogateescape').decode('utf-8' if charset == 'utf-16-be' else charset)
        label = part.get_content_charset()
        value = part.get_payload(decode=True).decode('utf-16-be' if label == 'iso-10646-ucs-2' else label)
        out.append((name, value))
sys.stdout.buffer.write(''.join(n + '=' + v + '\n' for n, v in out).encode('utf-8'))
)";
    // An empty boundary is passed as "-", as the shell would otherwise drop the argument and
    // sys.argv[4] would not exist. Error output is merged in, so a Python traceback appears in the
    // returned text and fails the comparison readably.
    const std::string command = "python3 " + base + "/read.py " + base + "/body " + kind + " " + charset + " " +
                                (boundary.empty() ? "-" : boundary) + " 2>&1";
    std::string text;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
        ::pclose(pipe);
    }
    // Both files go first, because rmdir removes an empty directory only.
    std::remove((base + "/body").c_str());
    std::remove((base + "/read.py").c_str());
    ::rmdir(dir);
    return text;
}

TEST_F(BrowserLoadReq, BodiesReadBackByPythonGiveThePairs) {
    struct Case {
        const char* accept;
        const char* python;   // Python's codec name of the announced charset
        const char* label;    // in the multipart sections
        const char* expected; // what the charset can hold
    };
    const Case cases[] = {
        {"us-ascii", "ascii", "US-ASCII", "name=a b&c=d/e\nx=?? ??\n"},
        {"iso-8859-1", "latin-1", "ISO-8859-1", "name=a b&c=d/e\nx=é? ??\n"},
        {"utf-8", "utf-8", "UTF-8", "name=a b&c=d/e\nx=é中 😀\n"},
        {"iso-10646-ucs-2", "utf-16-be", "ISO-10646-UCS-2", "name=a b&c=d/e\nx=é中 😀\n"},
    };
    // The first value contains a space, "&", "=" and "/", which would split or alter the pairs if
    // they were not escaped.
    RZ_NVPair_t* list = MakeList({{"name", "a b&c=d/e"}, {"x", "é中 😀"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accept);
        {
            Request r;
            Submit(r, Form{.post = true, .acceptCharset = c.accept}, list);
            ASSERT_EQ(r.status, RZ_STAT_SUCCESS);
            // The URL-encoded body must be pure ASCII in each charset, UCS-2 included. ReadBack
            // depends on it when it decodes the body as ASCII.
            for (char ch : r.Body()) EXPECT_LT(static_cast<unsigned char>(ch), 128u) << "escaped";
            EXPECT_EQ(ReadBack(r.Body(), "urlencoded", c.python, ""), c.expected) << r.Body();
        }
        {
            Request r;
            Submit(r, Form{.post = true, .acceptCharset = c.accept, .enctype = "multipart/form-data"}, list);
            ASSERT_EQ(r.status, RZ_STAT_SUCCESS);
            EXPECT_NE(r.Body().find(std::string("Charset=") + c.label), std::string::npos);
            EXPECT_EQ(ReadBack(r.Body(), "multipart", c.python, r.Boundary()), c.expected);
        }
    }
    RZ_NVPair_Delete(list);
}

}  // namespace
