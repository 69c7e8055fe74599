// The WML elements as the HTML-to-WBXML converter knows them for textual
// decks: a name, no closing rules, and whether the element is always empty.
#include <cstddef>

#include "rz_wml1x_contenthandler.h"

namespace {

template <std::size_t N>
struct Prefixed {
    char text[N + 1];
    consteval Prefixed(const char (&name)[N]) : text{} {
        text[0] = static_cast<char>(N - 1);
        for (std::size_t i = 0; i + 1 < N; ++i) text[i + 1] = name[i];
        text[N] = 0;
    }
};
// A name as its length byte and characters.
template <Prefixed Name>
constexpr const char* L = Name.text;

constexpr RZ_HTMLP_Element_t Element(const char* name) { return {name, nullptr, nullptr, RZ_HTMLP_CONTENT_NORMAL}; }
constexpr RZ_HTMLP_Element_t Empty(const char* name) { return {name, nullptr, nullptr, RZ_HTMLP_CONTENT_EMPTY}; }

}  // namespace

const RZ_HTMLP_Element_t RZ_Wml1x_ElementTable[36] = {
    Element(L<"a">),        Empty(L<"access">),    Element(L<"anchor">),  Element(L<"b">),
    Element(L<"big">),      Empty(L<"br">),        Element(L<"card">),    Element(L<"do">),
    Element(L<"em">),       Element(L<"fieldset">), Element(L<"go">),     Element(L<"head">),
    Element(L<"i">),        Empty(L<"img">),       Empty(L<"input">),     Empty(L<"meta">),
    Empty(L<"noop">),       Element(L<"onevent">), Element(L<"optgroup">), Element(L<"option">),
    Element(L<"p">),        Empty(L<"postfield">), Element(L<"pre">),     Element(L<"prev">),
    Element(L<"refresh">),  Element(L<"select">),  Empty(L<"setvar">),    Element(L<"small">),
    Element(L<"strong">),   Element(L<"table">),   Element(L<"td">),      Element(L<"template">),
    Element(L<"timer">),    Element(L<"tr">),      Element(L<"u">),       Element(L<"wml">),
};
