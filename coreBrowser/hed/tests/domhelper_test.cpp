// Entity and variable references of the DOM helper: the XHTML entity set,
// numeric references, variables with their conversions, malformed
// references kept as text; and the replay of the fuzz targets' seeds.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hed_fuzz.h"
#include "hed_test_support.h"
#include "rz_hed_domhelper.h"
#include "rz_xhtml_entityset.h"

namespace domhelper_test {

namespace {

class HedDomHelper : public bt::BrowserLeakTest {
protected:
    void SetUp() override {
        bt::BrowserLeakTest::SetUp();
        context_ = RZ_HED_Context_New();
        ASSERT_NE(context_, nullptr);
        Set(u"x", u"a b");
        Set(u"path", u"%41%zz");
    }
    void TearDown() override {
        RZ_Object_Delete(context_);
        context_ = nullptr;
        bt::BrowserLeakTest::TearDown();
    }
    void Set(const std::u16string& name, const std::u16string& value) {
        RZ_String_t n{}, v{};
        RZ_String_initFromUCS2(&n, bt::P(name));
        RZ_String_initFromUCS2(&v, bt::P(value));
        ASSERT_EQ(RZ_HED_Context_SetVariable(context_, &n, &v), RZ_STAT_SUCCESS);
    }
    // The text (UTF-8) resolved: the result, "<189>" for nothing to do.
    std::string Resolve(const std::string& text, const RZ_HED_EntitySet_t* set, RZ_HED_Context_t* context) {
        RZ_String_t in{};
        RZ_String_initialize(&in, text.c_str(), RZ_CHARSET_UTF_8);
        RZ_String_t out{};
        const RZ_Status_t status = RZ_HED_DomHelper_ResolveText(&in, RZ_CHARSET_UTF_8, set, context, &out);
        std::string result = status == RZ_STAT_SUCCESS ? bt::S(static_cast<const RZ_Ucs2*>(out.storage))
                                                       : "<" + std::to_string(status) + ">";
        RZ_String_deleteStorage(&out);
        return result;
    }

    RZ_HED_Context_t* context_ = nullptr;
};

TEST_F(HedDomHelper, EntityReferences) {
    struct Case {
        const char* text;
        const char* resolved;
    };
    const Case cases[] = {
        {"a &amp; b &unknown; c &#65;&#x42; &#X43;", "a & b &unknown; c AB &#X43;"},
        {"&AMP; &Agrave;&agrave;", "&AMP; \u00c0\u00e0"},
        {"&apos;&quot;&lt;&gt;&nbsp;", "'\"<>\u00a0"},
        {"&#0; &#; &#x; &#12a; &#xG1;", "&#0; &#; &#x; &#12a; &#xG1;"},
        {"&#65535; &#65536; &#xffff; &#x10000;", "\uffff &#65536; \uffff &#x10000;"},
        {"&#99999999999;", "&#99999999999;"},
        {"a & b; c", "a & b; c"},
        {"&amp &lt;", "&amp <"},
        {"no reference & here", "no reference & here"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Resolve(c.text, &RZ_XHTML_EntitySet, nullptr), c.resolved) << c.text;
}

TEST_F(HedDomHelper, VariableReferencesAndTheirConversions) {
    struct Case {
        const char* text;
        const char* resolved;
    };
    const Case cases[] = {
        {"$x", "a b"},
        {"$(x:e)", "a%20b"},
        {"$(x:Escape)", "a%20b"},
        {"$(x:escaped)", "a%20b"},
        {"$(x:ESC)", "$(x:ESC)"},
        {"$(x:n)", "a b"},
        {"$(x:noesc)", "a b"},
        {"$(path:unesc)", "%41%zz"},
        {"$(path:u)", "%41%zz"},
        {"$(x:bogus)", "$(x:bogus)"},
        {"$$", "$"},
        {"$1", "$1"},
        {"$(x", "$(x"},
        {"$(x y)", "$(x y)"},
        {"pre$(y)post", "prepost"},
        {"$(y) tail", " tail"},
        {"$x_y.$x", ".a b"},
        {"$x:e", "a b:e"},
        {"cost $ 5", "cost $ 5"},
    };
    for (const Case& c : cases) EXPECT_EQ(Resolve(c.text, nullptr, context_), c.resolved) << c.text;
    EXPECT_EQ(Resolve("$x", nullptr, nullptr), "$x") << "no context: no variables";
    EXPECT_EQ(Resolve("&amp;$x", &RZ_XHTML_EntitySet, context_), "&a b") << "entities first, then variables";
}

TEST_F(HedDomHelper, AValidUnescapeDecodesTheValue) {
    Set(u"q", u"a%20b%41");
    EXPECT_EQ(Resolve("$(q:unesc)", nullptr, context_), "a bA");
}

TEST_F(HedDomHelper, ConversionNamesAndUndefinedVariables) {
    struct Case {
        const char16_t* text;
        RZ_Uint32 code;
    };
    const Case cases[] = {{u"e", 0x40},   {u"E", 0x40},      {u"escape", 0x40}, {u"ESCAPEX", 0x40}, {u"esc", 0},
                          {u"u", 0x41},   {u"unesc", 0x41},  {u"UNESCAPE", 0x41}, {u"unes", 0},    {u"n", 0x42},
                          {u"noesc", 0x42}, {u"noescape", 0x42}, {u"x", 0},     {u"", 0}};
    for (const Case& c : cases) {
        const std::u16string text = c.text;
        EXPECT_EQ(RZ_HED_DomHelper_ParseConversion(bt::P(text), static_cast<RZ_Uint32>(text.size())), c.code)
            << bt::S(text);
    }
    const std::u16string undefined = u"nobody";
    EXPECT_EQ(RZ_HED_DomHelper_GetVariableValue(context_, 0, bt::P(undefined)), nullptr);
    EXPECT_EQ(RZ_HED_DomHelper_GetVariableValue(nullptr, 0, bt::P(undefined)), nullptr);
}

TEST_F(HedDomHelper, AppendingStringsOfAnyEncoding) {
    RZ_String_t destination{};
    RZ_String_t latin{};
    RZ_String_initialize(&latin, "caf\xe9", RZ_CHARSET_ISO_8859_1);
    EXPECT_EQ(RZ_HED_DomHelper_AppendString(&destination, &latin, RZ_CHARSET_ISO_8859_1), RZ_STAT_SUCCESS);
    const std::u16string more = u" \u4e2d";
    EXPECT_EQ(RZ_HED_DomHelper_AppendText(&destination, bt::P(more)), RZ_STAT_SUCCESS);
    RZ_String_t empty{};
    EXPECT_EQ(RZ_HED_DomHelper_AppendString(&destination, &empty, RZ_CHARSET_UTF_8), RZ_STAT_SUCCESS);
    EXPECT_EQ(bt::S(static_cast<const RZ_Ucs2*>(destination.storage)), "caf\u00e9 \u4e2d");
    RZ_String_deleteStorage(&destination);
}

// ---- The fuzz targets' seeds ----

std::vector<std::string> Seeds() {
    std::vector<std::string> out;
    DIR* dir = ::opendir(R740_HED_SEED_DIR);
    if (!dir) return out;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::ifstream file(std::string(R740_HED_SEED_DIR) + "/" + name, std::ios::binary);
        out.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    ::closedir(dir);
    return out;
}

TEST_F(HedDomHelper, FuzzSeedsWholeCutShortAndFlipped) {
    const std::vector<std::string> seeds = Seeds();
    ASSERT_GE(seeds.size(), 9u);
    for (const std::string& seed : seeds) {
        for (std::size_t cut = 0; cut <= seed.size(); cut += 1 + seed.size() / 16) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(seed.data());
            hed_resolve_fuzz_one(bytes, cut);
            hed_header_fuzz_one(bytes, cut);
            hed_mailto_fuzz_one(bytes, cut);
        }
        for (std::size_t at = 0; at < seed.size(); at += 3) {
            std::string flipped = seed;
            flipped[at] = static_cast<char>(flipped[at] ^ 0xA5);
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(flipped.data());
            hed_resolve_fuzz_one(bytes, flipped.size());
            hed_header_fuzz_one(bytes, flipped.size());
            hed_mailto_fuzz_one(bytes, flipped.size());
        }
    }
}

}  // namespace

}  // namespace domhelper_test
