// Test helpers of the WML user agent: decks compiled from WML text at test
// time (libwbxml2's xml2wbxml, or the browser's own text converter), an
// interpreter set up over recording display and timer tables, a recording
// event-log table, and UCS-2 helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cxml_test_support.h"
#include "rz_wae.h"
#include "rz_wml_decoder.h"
#include "rz_wml_interp.h"
#include "rzx_evlog.h"

struct RZ_HED_DocumentRoot_t;
struct RZ_HED_ContentHandler_t;
struct RZ_HED_HistoryStack_t;

namespace wmlt {

using Bytes = std::vector<std::uint8_t>;

// ---- Decks ----
// A deck's text: a bare "<wml>...</wml>" gets the XML declaration and the
// WML 1.3 document type in front.
std::string DeckText(const std::string& wml);
// The deck compiled by xml2wbxml as WBXML 1.3 (white space kept; with
// `stringTable` false, -n: no string table). Fails the test (empty result)
// when the tool refuses it. libwbxml's WML table does not know the
// browser's name-only attribute tokens (method, sendreferer, newcontext,
// cache-control, ...): decks with them go through TextWbxml.
Bytes CompileDeck(const std::string& wml, bool stringTable = true);
// Any WBXML document of a language libwbxml knows, by its document type:
// the XML text as it stands, compiled by xml2wbxml as WBXML 1.3 (with
// `keepBlanks`, -k: white space kept as text; without `stringTable`, -n).
// Empty, failing the test, when the tool refuses it.
Bytes CompileWbxml(const std::string& xml, bool stringTable = true, bool keepBlanks = true);
// The deck converted by the browser's own text converter (what the content
// handler does with text/vnd.wap.wml); empty when it refuses.
Bytes TextWbxml(const std::string& wml);
// A buffer record and bytes on the browser heap, as the deck takes them.
RZ_Buffer* HeapBuffer(const Bytes& bytes);

// ---- UCS-2 ----
std::u16string U(const std::string& utf8);
std::string S(const RZ_Ucs2* text);
inline const RZ_Ucs2* P(const std::u16string& s) { return reinterpret_cast<const RZ_Ucs2*>(s.c_str()); }
// Takes an allocated UCS-2 string (browser heap), frees it and returns its
// text; "<null>" for none.
std::string Take(RZ_Ucs2* text);

// ---- Recording display and timer tables ----
// The tables' owner (the interpreter's `browser_app`): each call appends one
// readable line to `log` ("startCard", "addElement 0x20 id=3",
// "timer.create 50", ...) and answers the status set for its name in
// `answers` (1 when none is set). The card timer is a fake: create starts it
// with the given tenths, read gives `remaining`, pause and resume switch
// `running`, destroy ends it.
struct RecordingApi {
    RecordingApi();
    RecordingApi(const RecordingApi&) = delete;
    RecordingApi& operator=(const RecordingApi&) = delete;

    std::vector<std::string> log;
    std::map<std::string, RZ_Status_t> answers;
    // Option states by element id (getOptionState/setOptionState).
    std::map<RZ_Int16, RZ_Uint8> options;
    // The fake card timer.
    bool exists = false;
    bool running = false;
    RZ_Uint16 remaining = 0;
    // Element handles handed to addElement, in order (copies).
    std::vector<RZ_Wml_Element_t> added;

    RZ_Wml_DisplayApi_t display;
    RZ_Wml_TimerApi_t timer;
    RZ_Wml_Api_t api;

    RZ_Status_t Answer(const std::string& name) const;
    // The log since the last Take, then cleared.
    std::vector<std::string> TakeLog();
};

// ---- Recording event log ----
// A table whose twelve entries append "EVENT" and the event's arguments
// (texts for 5 and 9, as "9 name=value", a missing value as "<null>") to
// EventLines().
const RZ_EvLog_Table_t* RecordingEventLog();
std::vector<std::string>& EventLines();

// ---- Host reports ----
// What the runtime's browser manager was told ("clearVars", "setVar n=v",
// a missing value as the blank the runtime makes of it, "pushHistory ...")
// and what went to the host bridge ("host back", "host cleared",
// "host changed n=v"), while the fixture's recorders are registered.
std::vector<std::string>& HostLines();

// ---- Fixture ----
// A markup test with a WAE context (browser context component 8, the
// recording event log installed) and an interpreter initialised over a
// recording API. Decks are loaded into a decoder of the interpreter.
class WmlTest : public cxt::MarkupTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds a decoder for the WBXML bytes (textFlag: converted from text)
    // and makes it the interpreter's current decoder with its first card
    // current; fails the test when the deck does not build.
    RZ_Wml_Decoder_t* LoadDeck(const Bytes& wbxml, bool textFlag = false);
    // Compiled by xml2wbxml / by the text converter.
    RZ_Wml_Decoder_t* LoadCompiled(const std::string& wml) { return LoadDeck(CompileDeck(wml)); }
    RZ_Wml_Decoder_t* LoadText(const std::string& wml) { return LoadDeck(TextWbxml(wml), true); }

    // Setting and reading variables with UTF-8 texts.
    RZ_Status_t Set(const std::string& name, const std::string& value);
    RZ_Status_t SetNone(const std::string& name);
    // The value, or "<unset>".
    std::string Get(const std::string& name);

    // The first element of the token below the element (depth first), none
    // when there is none.
    RZ_Wml_Element_t Find(const RZ_Wml_Element_t& from, RZ_Uint16 token);
    RZ_Wml_Element_t Card();
    // An attribute read with the interpreter's variables (or none):
    // "<absent>" when the element lacks it.
    std::string Attribute(const RZ_Wml_Element_t& element, RZ_Uint16 attribute, bool withVariables = true);

    RecordingApi api_;
    RZ_Wml_Interp_t interp_{};

    RZ_Wae_Context_t wae_{};
};

// An interpreter whose owner is a plain content handler under a real
// document root (the browser's MIME table, recording application
// services): its history is the root's stack.
class WmlRootTest : public WmlTest {
protected:
    void SetUp() override;
    void TearDown() override;

    RZ_HED_HistoryStack_t* Stack();
    // Pushes an entry whose request and response have the URL, as the
    // document root does for a load of it.
    void PushPage(const std::string& url);
    // The stack as "request|response" lines, the current one marked "*".
    std::vector<std::string> Entries();

    RZ_HED_DocumentRoot_t* root_ = nullptr;
    RZ_HED_ContentHandler_t* handler_ = nullptr;
};

}  // namespace wmlt
