// Running whole scripts through the engine API in tests: compilation units
// made by hand or compiled from WMLScript source by Tessaly in-process, a
// run started as the script handler starts it, and the answers the user
// agent, the loader and the WIM user interface would give. What the engine
// sends is recorded through the script handler's test hook
// (script_handler_events).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script_handler_view.h"
#include "browser_test_support.h"
#include "scr_types.h"

struct RZ_HED_LoaderClient_t;

namespace et {

using Bytes = std::vector<std::uint8_t>;

// ---- Hand-made units ----
// Constants, each already encoded with its type byte.
Bytes ConstInt(std::int32_t value);    // type 0, 1 or 2 as the compiler picks
Bytes ConstFloat(float value);         // type 3
Bytes ConstString(const std::string& utf8);  // type 4 (type 5 when empty)

struct Function {
    std::uint8_t args = 0;
    std::uint8_t locals = 0;
    Bytes code;
};
struct UnitParts {
    std::vector<Bytes> constants;
    std::vector<std::pair<std::uint8_t, std::string>> names;  // extern names: function index, name
    std::vector<Function> functions;
    std::vector<Bytes> pragmas;  // each encoded: type byte and its mb indexes
};
// The unit's bytes: version 1.1, exact CodeSize, UTF-8 constants.
Bytes BuildUnit(const UnitParts& parts);
// A unit of one extern function "main" with that code.
Bytes MainUnit(const Bytes& code, std::uint8_t args = 0, std::uint8_t locals = 0,
               const std::vector<Bytes>& constants = {});

// ---- Units of the compiler ----
// The source compiled by Tessaly (WMLS_Encode); empty on a compile error,
// with a failed expectation.
Bytes Compile(const std::string& source);

// ---- Running ----
constexpr const char* kReferer = "http://example.test/deck.wml";
constexpr const char* kUnitUrl = "http://example.test/s.wmlsc";

// Starts the unit as the script handler would (state 0, then RZ_Script_Run)
// with url kUnitUrl + "#" + call, e.g. "main()".
void RunScript(const Bytes& unit, const std::string& call, const std::string& referer = kReferer,
         const std::string& postfields = "");
void RunUrl(const Bytes& unit, const std::string& url, const std::string& referer = kReferer,
            const std::string& postfields = "");
// Continues a yielded script as the continue answer does, up to `max`
// times; the number of continues given.
int ResumeAll(int max = 1000);
// The error notification answered (141): the finish follows.
void AcknowledgeError();
// The unit of a fetch (CALL_URL, or the caller's unit again) arrives; on a
// refusal the end is reported as the script handler does.
bool AnswerUnit(const Bytes& unit, const std::string& responseUrl, RZ_Status_t status = RZ_STAT_SUCCESS);
// A reply of the user agent (201, 203, 207, 209, 211, 213, 124, 126, 128)
// with its status and record (owned by the message, freed by the engine).
void Reply(RZ_Uint16 type, RZ_Int32 status, void* record = nullptr);
// Records of the replies.
void* VarReply(const std::string& name, const std::string& value);
void* ConfirmReply(bool ok);
void* TextReply(const std::string& utf8);  // 128: the entered text
// Ends the script as the finish acknowledgement does (context reset).
void Reset();

// ---- What happened ----
std::vector<ScriptHandlerEvent> Events();
std::vector<ScriptHandlerEvent> EventsOf(RZ_Uint16 type);
// The finish code of the last finish message, -1 when none.
int FinishCode();
// The code of the last error notification, -1 when none.
int NotificationCode();
// The top of the evaluation stack, described: "i:3", "f:1.5", "s:abc",
// "b:true", "invalid", "none" when empty.
std::string Top();
std::string Describe(const ScriptVar& v);
std::uint8_t Error();
std::uint32_t State();
std::string Utf8(const std::u16string& text);

// A fresh browser with the library tables installed, the script handler's
// record cleared and the context with its loader client made; afterwards
// the context is reset (as the finish acknowledgement does), which must
// leave no phone memory in use, and dropped.
class EngineTest : public bt::BrowserTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The context's loader client replaced (taken over), e.g. by a test
    // loader client (coreBrowser/hed/tests/test_loader_client.h).
    void UseLoaderClient(RZ_HED_LoaderClient_t* client);
    void TakeBaseline();

private:
    std::uint32_t baseline_ = 0;
};

}  // namespace et

// ---- URL.loadString's loads ----
namespace ht {
struct TestLoaderClient;
}
namespace et {

// With a test loader client in the context (EngineTest::UseLoaderClient):
// the URL (UTF-8) and the accept type of the load URL.loadString waits for;
// false when none waits.
bool PendingLoad(std::string* url, std::string* acceptType);
// Answers that load through the loader client's response callback: the WSP
// status byte, the Content-Type header text and the body ("noBody": none).
bool AnswerLoad(RZ_Uint8 wspStatus, const std::string& contentType, const std::string& body, bool noBody = false);

}  // namespace et
