// The browser's WBXML dictionaries: XHTML (public id 0x37, the WML 2.0
// document type) and the four WML 1.x languages, which share one set of
// pages. The names are native UCS-2 built at compile time from the ASCII
// below, and each page's name index is sorted at compile time.
#include <array>
#include <cstddef>

#include "rz_wbxml_dictionary.h"

namespace {

// The object behind a template argument of class type has static storage, so the pointer W takes
// from it stays valid for the whole run. Such an argument needs public members, so text cannot be
// made private.
template <std::size_t N>
struct Ucs2Name {
    RZ_Ucs2 text[N];
    // consteval forces the conversion to happen while compiling, so the tables are ready before
    // any start-up code could read them.
    consteval Ucs2Name(const char (&ascii)[N]) : text{} {
        // N includes the closing zero, so the copied text is terminated: "br" gives three units.
        // The cast to unsigned char stops a char above 0x7F from being widened as a negative
        // number.
        for (std::size_t i = 0; i < N; ++i) text[i] = static_cast<unsigned char>(ascii[i]);
    }
};

// A name as a pointer to constant UCS-2 text.
template <Ucs2Name Name>
constexpr const RZ_Ucs2* W = Name.text;

// Compares by code unit with no case folding, so capitals sort before small letters. The name
// indexes are laid out in this order, and the binary search by name depends on it.
constexpr int Compare(const RZ_Ucs2* a, const RZ_Ucs2* b) {
    for (std::size_t i = 0;; ++i) {
        // A name that is the start of another sorts first, because its closing zero is below any
        // other unit: "align" comes before "align=bottom".
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
        if (a[i] == 0) return 0;
    }
}

// The token positions in ascending code-unit order of the names (equal
// names, one start and one value token, in token order).
template <std::size_t N>
constexpr std::array<RZ_Uint8, N> NameIndex(const RZ_WBXML_TokenEntry_t (&tokens)[N]) {
    std::array<RZ_Uint8, N> index{};
    // Starts with positions in token order. A position has to fit in one byte, which holds for the
    // largest table here, with 124 entries.
    for (std::size_t i = 0; i < N; ++i) index[i] = static_cast<RZ_Uint8>(i);
    for (std::size_t i = 1; i < N; ++i)
        for (std::size_t j = i; j > 0; --j) {
            // Insertion sort: positions before i are in name order already, and the new one moves
            // down until it fits. For the XHTML tag page 2, "blink" at position 4 moves past four
            // names, giving 4, 0, 1, 2, 3.
            const int order = Compare(tokens[index[j]].name, tokens[index[j - 1]].name);
            // The token breaks a tie between equal names, which makes the order definite: in the
            // WML attributes "onpick" with 0x24 stays ahead of "onpick" with 0x95.
            if (order > 0 || (order == 0 && tokens[index[j]].token > tokens[index[j - 1]].token)) break;
            const RZ_Uint8 swap = index[j];
            index[j] = index[j - 1];
            index[j - 1] = swap;
        }
    return index;
}

template <std::size_t N>
constexpr bool Ascending(const RZ_WBXML_TokenEntry_t (&tokens)[N]) {
    // Starts at the second entry, so a table of one entry passes. An equal neighbour fails as
    // well, which rules out a token listed twice.
    for (std::size_t i = 1; i < N; ++i)
        if (tokens[i].token <= tokens[i - 1].token) return false;
    return true;
}

// ---- XHTML (WML 2.0) ----

constexpr RZ_WBXML_TokenEntry_t kXhtmlTag0[] = {
    {0x05, W<"body">},     {0x06, W<"head">},     {0x07, W<"html">},       {0x08, W<"title">},
    {0x09, W<"kbd">},      {0x0A, W<"meta">},     {0x0B, W<"abbr">},       {0x0C, W<"acronym">},
    {0x0D, W<"address">},  {0x0E, W<"br">},       {0x0F, W<"cite">},       {0x10, W<"dfn">},
    {0x11, W<"div">},      {0x12, W<"em">},       {0x13, W<"h1">},         {0x14, W<"h2">},
    {0x15, W<"h3">},       {0x16, W<"h4">},       {0x17, W<"h5">},         {0x18, W<"h6">},
    {0x19, W<"p">},        {0x1A, W<"q">},        {0x1B, W<"strong">},     {0x1C, W<"var">},
    {0x1D, W<"blockquote">}, {0x1E, W<"pre">},    {0x1F, W<"b">},          {0x20, W<"a">},
    {0x21, W<"link">},     {0x22, W<"code">},     {0x23, W<"big">},        {0x24, W<"base">},
    {0x25, W<"marquee">},  {0x26, W<"hr">},       {0x27, W<"span">},       {0x28, W<"i">},
    {0x29, W<"small">},    {0x2A, W<"u">},        {0x2B, W<"dl">},         {0x2C, W<"dt">},
    {0x2D, W<"dd">},       {0x2E, W<"ol">},       {0x2F, W<"ul">},         {0x30, W<"li">},
    {0x31, W<"fieldset">}, {0x32, W<"input">},    {0x33, W<"form">},       {0x34, W<"label">},
    {0x35, W<"select">},   {0x36, W<"option">},   {0x37, W<"optgroup">},   {0x38, W<"textarea">},
    {0x39, W<"caption">},  {0x3A, W<"table">},    {0x3B, W<"td">},         {0x3C, W<"th">},
    {0x3D, W<"tr">},       {0x3E, W<"img">},      {0x3F, W<"style">},
};
// A token byte has a meaning only together with its page: 0x14 is "samp" here and "h2" on page 0.
constexpr RZ_WBXML_TokenEntry_t kXhtmlTag1[] = {
    {0x14, W<"samp">},     {0x15, W<"thead">},    {0x16, W<"tbody">},      {0x17, W<"tfoot">},
    {0x18, W<"noscript">}, {0x19, W<"script">},   {0x1A, W<"zzzunknown">},
};
constexpr RZ_WBXML_TokenEntry_t kXhtmlTag2[] = {
    {0x05, W<"center">}, {0x06, W<"dir">}, {0x07, W<"font">}, {0x08, W<"menu">}, {0x09, W<"blink">},
};
// Attribute starts lie below 0x80 and values above it, in one table and one name index. Numbers
// left out, such as 0x0D, have no name, and the lookup gives null for them.
constexpr RZ_WBXML_TokenEntry_t kXhtmlAttr0[] = {
    {0x05, W<"abbr">},        {0x06, W<"accept-charset">}, {0x07, W<"accept">},    {0x08, W<"accesskey">},
    {0x09, W<"action">},      {0x0A, W<"align">},          {0x0B, W<"alink">},     {0x0C, W<"alt">},
    {0x0E, W<"axis">},        {0x10, W<"bgcolor">},        {0x11, W<"border">},    {0x12, W<"cellpadding">},
    {0x13, W<"char">},        {0x14, W<"charoff">},        {0x15, W<"charset">},   {0x16, W<"checked">},
    {0x17, W<"cite">},        {0x18, W<"class">},          {0x1A, W<"clear">},     {0x1B, W<"code">},
    {0x1C, W<"codebase">},    {0x1D, W<"codetype">},       {0x1E, W<"color">},     {0x1F, W<"cols">},
    {0x20, W<"colspan">},     {0x28, W<"dir">},            {0x29, W<"disabled">},  {0x2A, W<"enctype">},
    {0x30, W<"height">},      {0x31, W<"href">},           {0x33, W<"hspace">},    {0x35, W<"id">},
    {0x37, W<"label">},       {0x3A, W<"link">},           {0x3E, W<"maxlength">}, {0x3F, W<"media">},
    {0x45, W<"method">},      {0x46, W<"multiple">},       {0x47, W<"name">},      {0x4A, W<"noshade">},
    {0x4B, W<"nowrap">},      {0x61, W<"readonly">},       {0x62, W<"rel">},       {0x63, W<"rev">},
    {0x64, W<"rows">},        {0x65, W<"rowspan">},        {0x6A, W<"selected">},  {0x6C, W<"size">},
    {0x6E, W<"src">},         {0x70, W<"start">},          {0x71, W<"style">},     {0x73, W<"tabindex">},
    {0x76, W<"title">},       {0x77, W<"type">},           {0x79, W<"valign">},    {0x7A, W<"value">},
    {0x7C, W<"version">},     {0x7E, W<"vspace">},         {0x7F, W<"width">},     {0x85, W<"none">},
    {0x86, W<"left">},        {0x87, W<"right">},          {0x88, W<"normal">},    {0x89, W<"italic">},
    {0x8A, W<"bold">},        {0x8B, W<"circle">},         {0x8C, W<"disc">},      {0x8D, W<"square">},
    {0x8E, W<"always">},      {0x8F, W<"avoid">},          {0x90, W<"center">},    {0x91, W<"justify">},
    {0x92, W<"underline">},   {0x93, W<"blink">},          {0x94, W<"marquee">},   {0x95, W<"top">},
    {0x96, W<"middle">},      {0x97, W<"bottom">},         {0x98, W<"baseline">},  {0x9A, W<"get">},
    {0x9B, W<"post">},        {0x9D, W<"ltr">},            {0x9E, W<"rtl">},       {0xA0, W<"yes">},
    {0xA1, W<"no">},          {0xA2, W<"auto">},           {0xA3, W<"button">},    {0xA4, W<"submit">},
    {0xA5, W<"reset">},       {0xAE, W<"1">},              {0xB3, W<"all">},       {0xB8, W<"text">},
    {0xB9, W<"password">},    {0xBA, W<"checkbox">},       {0xBB, W<"radio">},     {0xBC, W<"hidden">},
};
// "alternate" is an attribute start here and a value on page 2, so getAttributeNameToken gives
// 0x0107 for it and getAttributeValueToken 0x028C.
constexpr RZ_WBXML_TokenEntry_t kXhtmlAttr1[] = {
    {0x05, W<"zzzunknown">}, {0x06, W<"xml-stylesheet">}, {0x07, W<"alternate">},
};
// "A" and "a" are separate values, as are "I" and "i". The name index begins with positions 8, 10,
// 9 and 14: "A", "I", "a", "alternate".
constexpr RZ_WBXML_TokenEntry_t kXhtmlAttr2[] = {
    {0x05, W<"behavior">}, {0x06, W<"direction">}, {0x07, W<"loop">},   {0x08, W<"scrollamount">},
    {0x09, W<"scrolldelay">}, {0x0B, W<"cti">},    {0x0D, W<"telbook">}, {0x0F, W<"email">},
    {0x86, W<"A">},        {0x87, W<"a">},         {0x88, W<"I">},      {0x89, W<"i">},
    {0x8A, W<"scroll">},   {0x8B, W<"slide">},     {0x8C, W<"alternate">},
};

// The fixed counts make a lost or added row stop the build. They also stay below 256, since a
// page's count is read through its low byte and 256 would look like an empty page.
static_assert(std::size(kXhtmlTag0) == 59 && std::size(kXhtmlTag1) == 7 && std::size(kXhtmlTag2) == 5);
static_assert(std::size(kXhtmlAttr0) == 96 && std::size(kXhtmlAttr1) == 3 && std::size(kXhtmlAttr2) == 15);
// The search by token in RZ_WBXML_CodePage_getName halves the table and could miss entries if a
// row were out of order.
static_assert(Ascending(kXhtmlTag0) && Ascending(kXhtmlTag1) && Ascending(kXhtmlTag2));
static_assert(Ascending(kXhtmlAttr0) && Ascending(kXhtmlAttr1) && Ascending(kXhtmlAttr2));

// Named constants and not temporaries, because the pages below keep the pointers that data()
// returns.
constexpr auto kXhtmlTag0Names = NameIndex(kXhtmlTag0);
constexpr auto kXhtmlTag1Names = NameIndex(kXhtmlTag1);
constexpr auto kXhtmlTag2Names = NameIndex(kXhtmlTag2);
constexpr auto kXhtmlAttr0Names = NameIndex(kXhtmlAttr0);
constexpr auto kXhtmlAttr1Names = NameIndex(kXhtmlAttr1);
constexpr auto kXhtmlAttr2Names = NameIndex(kXhtmlAttr2);

// The place in the array is the code page number, so rows must not be reordered. Table and index
// in a row belong together; a mismatch would still compile.
constexpr RZ_WBXML_CodePage_t kXhtmlTagPages[] = {
    {std::size(kXhtmlTag0), kXhtmlTag0, kXhtmlTag0Names.data()},
    {std::size(kXhtmlTag1), kXhtmlTag1, kXhtmlTag1Names.data()},
    {std::size(kXhtmlTag2), kXhtmlTag2, kXhtmlTag2Names.data()},
};
constexpr RZ_WBXML_CodePage_t kXhtmlAttributePages[] = {
    {std::size(kXhtmlAttr0), kXhtmlAttr0, kXhtmlAttr0Names.data()},
    {std::size(kXhtmlAttr1), kXhtmlAttr1, kXhtmlAttr1Names.data()},
    {std::size(kXhtmlAttr2), kXhtmlAttr2, kXhtmlAttr2Names.data()},
};

// ---- WML 1.x ----

constexpr RZ_WBXML_TokenEntry_t kWmlTag0[] = {
    {0x1B, W<"pre">},      {0x1C, W<"a">},        {0x1D, W<"td">},       {0x1E, W<"tr">},
    {0x1F, W<"table">},    {0x20, W<"p">},        {0x21, W<"postfield">}, {0x22, W<"anchor">},
    {0x23, W<"access">},   {0x24, W<"b">},        {0x25, W<"big">},      {0x26, W<"br">},
    {0x27, W<"card">},     {0x28, W<"do">},       {0x29, W<"em">},       {0x2A, W<"fieldset">},
    {0x2B, W<"go">},       {0x2C, W<"head">},     {0x2D, W<"i">},        {0x2E, W<"img">},
    {0x2F, W<"input">},    {0x30, W<"meta">},     {0x31, W<"noop">},     {0x32, W<"prev">},
    {0x33, W<"onevent">},  {0x34, W<"optgroup">}, {0x35, W<"option">},   {0x36, W<"refresh">},
    {0x37, W<"select">},   {0x38, W<"small">},    {0x39, W<"strong">},   {0x3B, W<"template">},
    {0x3C, W<"timer">},    {0x3D, W<"u">},        {0x3E, W<"setvar">},   {0x3F, W<"wml">},
};
constexpr RZ_WBXML_TokenEntry_t kWmlTag1[] = {
    {0x18, W<"zzzunknown">},
};
// Some starts carry a value after "=", and the lookup by token returns that text whole: 0x38 gives
// "type=accept", while plain "type" is an entry of its own, 0x37. "onpick", "onenterbackward",
// "onenterforward" and "ontimer" occur both as start and as value, which is why getAttributeToken
// needs its second pass.
constexpr RZ_WBXML_TokenEntry_t kWmlAttr0[] = {
    {0x05, W<"accept-charset">},
    {0x06, W<"align=bottom">},
    {0x07, W<"align=center">},
    {0x08, W<"align=left">},
    {0x09, W<"align=middle">},
    {0x0A, W<"align=right">},
    {0x0B, W<"align=top">},
    {0x0C, W<"alt">},
    {0x0D, W<"content">},
    {0x0F, W<"domain">},
    {0x10, W<"emptyok=false">},
    {0x11, W<"emptyok=true">},
    {0x12, W<"format">},
    {0x13, W<"height">},
    {0x14, W<"hspace">},
    {0x15, W<"ivalue">},
    {0x16, W<"iname">},
    {0x18, W<"label">},
    {0x19, W<"localsrc">},
    {0x1A, W<"maxlength">},
    {0x1B, W<"method=get">},
    {0x1C, W<"method=post">},
    {0x1D, W<"mode=nowrap">},
    {0x1E, W<"mode=wrap">},
    {0x1F, W<"multiple=false">},
    {0x20, W<"multiple=true">},
    {0x21, W<"name">},
    {0x22, W<"newcontext=false">},
    {0x23, W<"newcontext=true">},
    {0x24, W<"onpick">},
    {0x25, W<"onenterbackward">},
    {0x26, W<"onenterforward">},
    {0x27, W<"ontimer">},
    {0x28, W<"optional=false">},
    {0x29, W<"optional=true">},
    {0x2A, W<"path">},
    {0x2E, W<"scheme">},
    {0x2F, W<"sendreferer=false">},
    {0x30, W<"sendreferer=true">},
    {0x31, W<"size">},
    {0x32, W<"src">},
    {0x33, W<"ordered=true">},
    {0x34, W<"ordered=false">},
    {0x35, W<"tabindex">},
    {0x36, W<"title">},
    {0x37, W<"type">},
    {0x38, W<"type=accept">},
    {0x39, W<"type=delete">},
    {0x3A, W<"type=help">},
    {0x3B, W<"type=password">},
    {0x3C, W<"type=onpick">},
    {0x3D, W<"type=onenterbackward">},
    {0x3E, W<"type=onenterforward">},
    {0x3F, W<"type=ontimer">},
    {0x40, W<"zzzunknown">},
    {0x45, W<"type=options">},
    {0x46, W<"type=prev">},
    {0x47, W<"type=reset">},
    {0x48, W<"type=text">},
    {0x49, W<"type=vnd.">},
    {0x4A, W<"href">},
    {0x4B, W<"href=http://">},
    {0x4C, W<"href=https://">},
    {0x4D, W<"value">},
    {0x4E, W<"vspace">},
    {0x4F, W<"width">},
    {0x50, W<"xml:lang">},
    {0x52, W<"align">},
    {0x53, W<"columns">},
    {0x54, W<"class">},
    {0x55, W<"id">},
    {0x56, W<"forua=false">},
    {0x57, W<"forua=true">},
    {0x58, W<"src=http://">},
    {0x59, W<"src=https://">},
    {0x5A, W<"http-equiv">},
    {0x5B, W<"http-equiv=Content-Type">},
    {0x5C, W<"content=application/vnd.wap.wmlc;charset=">},
    {0x5D, W<"http-equiv=Expires">},
    {0x5E, W<"accesskey">},
    {0x5F, W<"enctype">},
    {0x60, W<"enctype=application/x-www-form-urlencoded">},
    {0x61, W<"enctype=multipart/form-data">},
    {0x62, W<"xml:space=preserve">},
    {0x63, W<"xml:space=default">},
    {0x64, W<"cache-control=no-cache">},
    {0x65, W<"cache-control">},
    {0x66, W<"emptyok">},
    {0x67, W<"forua">},
    {0x68, W<"method">},
    {0x69, W<"mode">},
    {0x6A, W<"multiple">},
    {0x6B, W<"optional">},
    {0x6C, W<"newcontext">},
    {0x6D, W<"ordered">},
    {0x6E, W<"sendreferer">},
    {0x6F, W<"xml:space">},
    {0x85, W<".com/">},
    {0x86, W<".edu/">},
    {0x87, W<".net/">},
    {0x88, W<".org/">},
    {0x89, W<"accept">},
    {0x8A, W<"bottom">},
    {0x8B, W<"clear">},
    {0x8C, W<"delete">},
    {0x8D, W<"help">},
    {0x8E, W<"http://">},
    {0x8F, W<"http://www.">},
    {0x90, W<"https://">},
    {0x91, W<"https://www.">},
    {0x93, W<"middle">},
    {0x94, W<"nowrap">},
    {0x95, W<"onpick">},
    {0x96, W<"onenterbackward">},
    {0x97, W<"onenterforward">},
    {0x98, W<"ontimer">},
    {0x99, W<"options">},
    {0x9A, W<"password">},
    {0x9B, W<"reset">},
    {0x9D, W<"text">},
    {0x9E, W<"top">},
    {0x9F, W<"unknown">},
    {0xA0, W<"wrap">},
    {0xA1, W<"www.">},
};

static_assert(std::size(kWmlTag0) == 36 && std::size(kWmlTag1) == 1 && std::size(kWmlAttr0) == 124);
static_assert(Ascending(kWmlTag0) && Ascending(kWmlAttr0));

constexpr auto kWmlTag0Names = NameIndex(kWmlTag0);
constexpr auto kWmlTag1Names = NameIndex(kWmlTag1);
constexpr auto kWmlAttr0Names = NameIndex(kWmlAttr0);

constexpr RZ_WBXML_CodePage_t kWmlTagPages[] = {
    {std::size(kWmlTag0), kWmlTag0, kWmlTag0Names.data()},
    {std::size(kWmlTag1), kWmlTag1, kWmlTag1Names.data()},
};
// With one attribute page, a page token from 0x0100 up gives null, as getAttributeName checks the
// page against the dictionary's count.
constexpr RZ_WBXML_CodePage_t kWmlAttributePages[] = {
    {std::size(kWmlAttr0), kWmlAttr0, kWmlAttr0Names.data()},
};

}  // namespace

// The two page counts are written by hand and must match the arrays, as the lookups use them as
// bounds: a larger one would read past the end, a smaller one would hide pages.
const RZ_WBXML_Dictionary_t RZ_WBXML_XhtmlDictionary = {
    0x37, W<"-//WAPFORUM//DTD WML 2.0//EN">, 3, kXhtmlTagPages, 3, kXhtmlAttributePages};
// The four WML dictionaries share their pages and differ in public id and document type, so a
// change to a WML table changes all four.
const RZ_WBXML_Dictionary_t RZ_WBXML_Wml10Dictionary = {
    0x02, W<"-//WAPFORUM//DTD WML 1.0//EN">, 2, kWmlTagPages, 1, kWmlAttributePages};
const RZ_WBXML_Dictionary_t RZ_WBXML_Wml11Dictionary = {
    0x04, W<"-//WAPFORUM//DTD WML 1.1//EN">, 2, kWmlTagPages, 1, kWmlAttributePages};
const RZ_WBXML_Dictionary_t RZ_WBXML_Wml12Dictionary = {
    0x09, W<"-//WAPFORUM//DTD WML 1.2//EN">, 2, kWmlTagPages, 1, kWmlAttributePages};
// The index still sets them apart in a fully qualified token: with the browser list registered
// first, "br" is 0x00020026 in WML 1.0 and 0x00050026 here.
const RZ_WBXML_Dictionary_t RZ_WBXML_Wml13Dictionary = {
    0x0A, W<"-//WAPFORUM//DTD WML 1.3//EN">, 2, kWmlTagPages, 1, kWmlAttributePages};

// The order decides the index: on an empty registry XHTML gets 1 and WML 1.3 gets 5. It does not
// affect the match by document type, since the five texts have the same length and differ, so none
// is a prefix of another.
const RZ_WBXML_Dictionary_t* const RZ_WBXML_BrowserDictionaries[6] = {
    &RZ_WBXML_XhtmlDictionary, &RZ_WBXML_Wml10Dictionary, &RZ_WBXML_Wml11Dictionary,
    &RZ_WBXML_Wml12Dictionary, &RZ_WBXML_Wml13Dictionary, nullptr};
