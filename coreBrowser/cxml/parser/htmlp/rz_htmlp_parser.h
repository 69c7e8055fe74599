// The HTML parser: loosely written HTML, XHTML or textual WML becomes a
// well-nested stream of events. It knows the language only through the
// element table it is given: which elements exist, which never have content,
// which hold raw text, which start tags close open elements implicitly and
// where that stops. It repairs unbalanced markup (implied end tags, end tags
// without a start, elements left open at the end), drops elements the table
// does not list (their content stays), and allocates only its stack.
#pragma once

#include "rz_htmlp_lexer.h"

// One whole pass over the lexer's input; 0 when either is null. More than 20
// open elements fail the parse with 0.
RZ_Status_t RZ_HTMLP_Parse(RZ_HTMLP_Lexer* lexer, const RZ_HTMLP_EventTable* events);

// ---- Steps of the parse, each with a "recognised" flag ----

RZ_Status_t RZ_HTMLP_ParseStartTag(RZ_HTMLP_Lexer* lexer, const RZ_HTMLP_EventTable* events, RZ_HTMLP_Stack* stack,
                                   bool* recognised);
RZ_Status_t RZ_HTMLP_ParseEndTag(RZ_HTMLP_Lexer* lexer, const RZ_HTMLP_EventTable* events, RZ_HTMLP_Stack* stack,
                                 bool* recognised);
// ">" or "/>" end a properly ended list; `events` null parses without them.
RZ_Status_t RZ_HTMLP_ParseAttributeList(RZ_HTMLP_Lexer* lexer, const RZ_HTMLP_EventTable* events, bool* ended,
                                        bool* selfClosing);
RZ_Status_t RZ_HTMLP_ParseAttribute(RZ_HTMLP_Lexer* lexer, bool* parsed, RZ_HTMLP_Interval_t* name, bool* noValue,
                                    RZ_HTMLP_Interval_t* value);
RZ_Status_t RZ_HTMLP_ParseAttributeValue(RZ_HTMLP_Lexer* lexer, bool* parsed, bool* noValue,
                                         RZ_HTMLP_Interval_t* value);
// "/", optional white space, ">".
RZ_Status_t RZ_HTMLP_ParseEmptyTagEnd(RZ_HTMLP_Lexer* lexer, bool* recognised);
// The element's index of a name (letter case ignored), RZ_HTMLP_UNLISTED
// when the table does not list it.
RZ_Uint32 RZ_HTMLP_LookupElement(const RZ_HTMLP_Lexer* lexer, const RZ_HTMLP_Interval_t* name);
constexpr RZ_Uint32 RZ_HTMLP_UNLISTED = 0xFFFFFFFF;
RZ_Status_t RZ_HTMLP_CloseImplied(RZ_HTMLP_Lexer* lexer, const RZ_HTMLP_EventTable* events, RZ_HTMLP_Stack* stack,
                                  RZ_Uint32 element);
RZ_Status_t RZ_HTMLP_CloseToElement(RZ_HTMLP_Lexer* lexer, const RZ_HTMLP_EventTable* events, RZ_HTMLP_Stack* stack,
                                    RZ_Uint32 element);
RZ_Status_t RZ_HTMLP_CloseAll(RZ_HTMLP_Lexer* lexer, const RZ_HTMLP_EventTable* events, RZ_HTMLP_Stack* stack);

RZ_HTMLP_Stack* RZ_HTMLP_Stack_New();
// 0 when 20 are open already; 10 when out of memory.
RZ_Status_t RZ_HTMLP_Stack_Push(RZ_HTMLP_Stack* stack, RZ_Uint8 element);
RZ_Uint8 RZ_HTMLP_Stack_Pop(RZ_HTMLP_Stack* stack);
void RZ_HTMLP_Stack_Delete(RZ_HTMLP_Stack* stack);

// ---- The element tables ----

// The XHTML table (70 entries): a, abbr, acronym, address, b, base, big,
// blink, blockquote, body, br, caption, center, cite, code, dd, dfn, dir,
// div, dl, dt, em, font, form, h1-h6, head, hr, html, i, img, input, kbd,
// label, li, link, marquee, menu, meta, noscript, object, ol, optgroup,
// option, p, param, plaintext, pre, q, samp, script, select, small, span,
// strong, style, table, td, textarea, th, title, tr, u, ul, var,
// wml:value-of.
constexpr RZ_Uint8 RZ_HTMLP_XHTML_ELEMENT_COUNT = 70;
extern const RZ_HTMLP_Element_t RZ_HTMLP_XhtmlElements[RZ_HTMLP_XHTML_ELEMENT_COUNT];
// The WML table (36 entries): a, access, anchor, b, big, br, card, do, em,
// fieldset, go, head, i, img, input, meta, noop, onevent, optgroup, option,
// p, postfield, pre, prev, refresh, select, setvar, small, strong, table,
// td, template, timer, tr, u, wml.
constexpr RZ_Uint8 RZ_HTMLP_WML_ELEMENT_COUNT = 36;
extern const RZ_HTMLP_Element_t RZ_HTMLP_WmlElements[RZ_HTMLP_WML_ELEMENT_COUNT];
