// Helpers of the content handler's tests: WML decks compiled by libwbxml2's
// xml2wbxml at test time, a document root over the tests' loader client with
// the WAE context in the browser's context table, decks opened through the
// root as a load answered by the loader client, and reads of the handler's
// state (variables, the current card, box trees).
#pragma once

#include <string>
#include <vector>

#include "browser_test_support.h"
#include "rz_hed_documentroot.h"
#include "rz_wae.h"
#include "rz_wml1x_contenthandler.h"
#include "test_loader_client.h"

namespace w1t {

constexpr RZ_Uint16 kWmlText = 0x08;
constexpr RZ_Uint16 kWmlc = 0x14;

// WML 1.3 text: the XML declaration and document type, then the body.
std::string WmlDocument(const std::string& body);
// The deck compiled to WBXML 1.3 by xml2wbxml (white space kept); empty
// when the tool fails.
std::string Compile(const std::string& wml);
// The deck compiled by the browser's own text converter (WBXML 1.3 with the
// browser's WML dictionary, which also knows the attributes method,
// sendreferer and cache-control that libwbxml2's table lacks); empty when
// the converter refuses it.
std::string Convert(const std::string& wml);

RZ_Text_Abstract_t* NewText(const std::string& utf8);
std::string Utf8(const RZ_Ucs2* text);
std::string TextUtf8(RZ_Text_Abstract_t* text);

// A WML variable of the interpreter, "-" when unset.
std::string Var(RZ_Wml_Interp_t* interp, const char* name);
void SetVar(RZ_Wml_Interp_t* interp, const char* name, const char* value);
// The id of the current card, "-" without one.
std::string CardName(RZ_Wml_Interp_t* interp);
// Every variable of a context as "name=value", in order.
std::vector<std::string> ContextVars(RZ_HED_Context_t* context);

// The boxes of a tree in pre-order, each as its class and element id:
// "container 3", "image", "text alt", ...
std::vector<std::string> BoxWalk(RZ_LMgr_Box_t* tree);

// What went to the host bridge while a Wml1xTest runs: "host cleared",
// "host changed n=v".
std::vector<std::string>& HostReports();

// A root over the browser's MIME table and the recording services, its
// loader answered by the tests' loader client; the WAE context set.
class Wml1xTest : public bt::BrowserTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts a load of the URL with the reason through the root and answers
    // it with the body as the content type; the root's page afterwards (a
    // WML handler or null).
    RZ_Wml1x_ContentHandler_t* Open(const std::string& url, const std::string& body, RZ_Uint16 contentType,
                                    RZ_Uint8 reason = RZ_HED_REASON_USER);
    // Answers the last running load of the loader.
    RZ_Status_t AnswerLast(const std::string& body, RZ_Uint16 contentType, const std::string& contentTypeText);
    RZ_Wml1x_ContentHandler_t* Page();
    RZ_HED_Context_t* Context(RZ_Uint8 id);

    RZ_Wae_Context_t* wae_ = nullptr;
    RZ_HED_DocumentRoot_t* root_ = nullptr;
};

}  // namespace w1t
