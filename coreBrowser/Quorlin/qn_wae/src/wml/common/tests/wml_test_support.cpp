/*
 * Surrounds the WML interpreter with fakes that write down what they are told, so that tests can
 * compare plain lines. Display and timer callbacks turn the pointer they receive back into a
 * RecordingApi and append to its log, while the event log, the substituted browser and the host
 * bridge append to two process-wide lists. Deck text becomes WBXML through the external xml2wbxml
 * tool or RZ_HTMLP_ToWbxml, and LoadDeck makes the result the interpreter's decoder. SetUp
 * registers the fakes and takes the memory baseline before it initialises the interpreter, and
 * TearDown resets the interpreter before it unregisters them.
 */
#include "wml_test_support.h"

#include "rz_hed_urlresponse.h"

#include "rz_hed_urlrequest.h"

#include "rz_hed_history.h"

#include "rz_hed_contenthandler.h"

#include "rz_hed_documentroot.h"

#include "AppServices.h"
#include "BrowserMimeTable.h"

#include <cstring>

#include "SimBrowserManager.h"
#include "SimHostBridge.h"
#include "browser_test_support.h"
#include "rz_cxml_string.h"
#include "rz_dom.h"
#include "rz_htmlp_parser.h"
#include "rz_htmlp_towbxml.h"
#include "rzx_ctx_ujx.h"
#include "rzx_evlog.h"
#include "rzx_mem_ujx.h"
#include "rzx_memseg_ujx.h"
#include "rzx_string.h"

namespace wmlt {

namespace {

// The cast is unchecked: the pointer has to be a RecordingApi, as handed to RZ_Wml_Init beside the
// table.
RecordingApi* Of(void* ch) { return static_cast<RecordingApi*>(ch); }

std::string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// The status is looked up by the bare name, without the detail: an answer set for "timer.create"
// applies whatever the tenths are. The line is logged even when the answer is a failure.
RZ_Status_t Record(void* ch, const std::string& name, const std::string& detail = {}) {
    RecordingApi* api = Of(ch);
    api->log.push_back(detail.empty() ? name : name + " " + detail);
    return api->Answer(name);
}

RZ_Status_t StartCard(void* ch) { return Record(ch, "startCard"); }
RZ_Status_t EndCard(void* ch) { return Record(ch, "endCard"); }
RZ_Status_t ClearCard(void* ch) { return Record(ch, "clearCard"); }
// The element is copied because the caller's record need not outlive the call. A null element adds
// nothing to the copies and is logged with id=-1.
RZ_Status_t AddElement(void* ch, RZ_Uint16 type, RZ_Wml_Element_t* element) {
    if (element) Of(ch)->added.push_back(*element);
    return Record(ch, "addElement", Hex(type) + " id=" + std::to_string(element ? element->id : -1));
}
RZ_Status_t IntrinsicEventHook(void* ch) { return Record(ch, "intrinsicEventHook"); }
RZ_Status_t GetOptionState(void* ch, RZ_Int16 id, RZ_Uint8* state) {
    // Uses find rather than the map's index operator, so that reading an unknown option yields 0
    // without creating an entry for it.
    const auto found = Of(ch)->options.find(id);
    if (state) *state = found == Of(ch)->options.end() ? 0 : found->second;
    return Record(ch, "getOptionState", std::to_string(id));
}
RZ_Status_t SetOptionState(void* ch, RZ_Int16 id, RZ_Uint8 state) {
    // The state is stored before the answer is chosen, so it changes even when a test makes this
    // call report a failure.
    Of(ch)->options[id] = state;
    return Record(ch, "setOptionState", std::to_string(id) + "=" + std::to_string(state));
}
RZ_Status_t CardEnteredHook(void* ch) { return Record(ch, "cardEnteredHook"); }

// No clock stands behind the fake: the remaining tenths stay as given here until another create or
// the test itself changes them.
RZ_Status_t TimerCreate(void* ch, RZ_Uint16 tenths) {
    RecordingApi* api = Of(ch);
    api->exists = true;
    api->running = true;
    api->remaining = tenths;
    return Record(ch, "timer.create", std::to_string(tenths));
}
RZ_Status_t TimerRead(void* ch, RZ_Uint16* tenths) {
    if (tenths) *tenths = Of(ch)->remaining;
    return Record(ch, "timer.read", std::to_string(Of(ch)->remaining));
}
RZ_Status_t TimerDestroy(void* ch) {
    // The remaining tenths are left alone, so a read after destroy still reports the last value.
    Of(ch)->exists = false;
    Of(ch)->running = false;
    return Record(ch, "timer.destroy");
}
RZ_Status_t TimerResume(void* ch) {
    // Resume has an effect just between create and destroy; on a destroyed timer it is logged but
    // leaves it stopped.
    if (Of(ch)->exists) Of(ch)->running = true;
    return Record(ch, "timer.resume");
}
RZ_Status_t TimerPause(void* ch) {
    Of(ch)->running = false;
    return Record(ch, "timer.pause");
}
RZ_Status_t TimerIsRunning(void* ch, RZ_Uint8* running) {
    if (running) *running = Of(ch)->running ? 1 : 0;
    return Record(ch, "timer.isRunning", Of(ch)->running ? "1" : "0");
}

// ---- Event log ----

std::string Word(RZ_Word word) { return S(reinterpret_cast<const RZ_Ucs2*>(word)); }
// The event number is a template argument because the callbacks are not passed it: each table slot
// gets its own function that knows its number.
template <int N>
void Event0() {
    EventLines().push_back(std::to_string(N));
}
// The single argument is printed as a number, except for event 5, where the word carries a pointer
// to UCS-2 text. Event1<10> called with 7 logs "10 7".
template <int N>
void Event1(RZ_Word a) {
    EventLines().push_back(std::to_string(N) + " " + (N == 5 ? Word(a) : std::to_string(a)));
}
void Event2(RZ_Word a, RZ_Word b, RZ_Word c) {
    EventLines().push_back("2 " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
}
void Event9(RZ_Word name, RZ_Word value) { EventLines().push_back("9 " + Word(name) + "=" + Word(value)); }

// The position decides the event: the first slot is event 1 and the last is event 12. The casts
// erase the signatures, so a function put in a slot must take exactly the words that the caller of
// that slot passes.
const RZ_EvLog_Table_t kRecordingEventLog = {{
    reinterpret_cast<void*>(&Event1<1>), reinterpret_cast<void*>(&Event2), reinterpret_cast<void*>(&Event0<3>),
    reinterpret_cast<void*>(&Event0<4>), reinterpret_cast<void*>(&Event1<5>), reinterpret_cast<void*>(&Event0<6>),
    reinterpret_cast<void*>(&Event0<7>), reinterpret_cast<void*>(&Event0<8>), reinterpret_cast<void*>(&Event9),
    reinterpret_cast<void*>(&Event1<10>), reinterpret_cast<void*>(&Event1<11>), reinterpret_cast<void*>(&Event0<12>),
}};

// The runtime's browser: records the WML context reports.
class HostBrowser : public SimBrowser {
public:
    SimUiMessage* PopHistory() override { return Line("popHistory"); }
    SimUiMessage* ClearHistory() override { return Line("clearHistory"); }
    SimUiMessage* PushHistory(char* url) override {
        SimUiMessage* message = Line(std::string("pushHistory ") + (url ? url : ""));
        // This call owns the URL and must free it, but only after its text has been copied into
        // the line.
        RZ_Mem_Free(url);
        return message;
    }
    SimUiMessage* TrimHistory() override { return Line("trimHistory"); }
    SimUiMessage* ClearVars() override { return Line("clearVars"); }
    SimUiMessage* SetVar(const char* name, const char* value) override {
        // Both pointers must be non-null, since appending a null character pointer to a
        // std::string is undefined.
        return Line(std::string("setVar ") + name + "=" + value);
    }
    // From here on the overrides do nothing and leave no line, so HostLines shows history and
    // variable calls alone.
    void NavigateHome() override {}
    void SetSetting(const void*) override {}
    void NavigateTo(const char*) override {}
    SimUiMessage* RequestSetting(const void*) override { return nullptr; }
    void SetCache(int) override {}
    std::uint8_t IsCacheOn() override { return 0; }
    int SetProperty(const char*, const char*) override { return 0; }
    void PushContent(const char*, std::size_t, const std::uint8_t*, std::size_t) override {}

private:
    // Hands back a new message with -1 and null pointers, so that the logging overrides return an
    // object rather than null.
    static SimUiMessage* Line(const std::string& line) {
        HostLines().push_back(line);
        return SimUiMessageNew(-1, nullptr, nullptr, nullptr);
    }
};

// The host bridge: the WML reports become "host back", "host cleared",
// "host changed n=v" lines.
int QueuePush(SimHostCallback callback, SimHostRecord* record) {
    switch (callback) {
        case SimHostCallback::BrowserHistoryBack: HostLines().push_back("host back"); break;
        case SimHostCallback::ContextVariablesCleared: HostLines().push_back("host cleared"); break;
        case SimHostCallback::ContextVariableChanged: {
            // The record's real type follows from the callback value, which is what makes this
            // downcast valid; the other cases do not look into the record.
            const auto* change = static_cast<const SimContextVarRecord*>(record);
            HostLines().push_back("host changed " + change->name + "=" + change->value);
            break;
        }
        default: break;
    }
    // The record belongs to this function for every callback, logged or not, and is deleted after
    // its texts were copied. Deleting null does nothing.
    delete record;
    return 0;
}

// Copies the bridge that SimHost() supplies and replaces queuePush alone, so the other entries
// keep their behaviour.
SimHostBridge RecordingBridge() {
    SimHostBridge bridge = SimHost();
    bridge.queuePush = QueuePush;
    return bridge;
}

}  // namespace

// A local static is built on first use, which avoids any dependence on initialisation order
// between source files. The list is shared by the whole process, so SetUp has to clear it.
std::vector<std::string>& HostLines() {
    static std::vector<std::string> lines;
    return lines;
}

// ---- Decks ----

std::string DeckText(const std::string& wml) {
    // A search limited to position 0 is a starts-with test: text with a blank before the
    // declaration counts as having none.
    if (wml.rfind("<?xml", 0) == 0) return wml;
    return "<?xml version=\"1.0\"?>\n"
           "<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.3//EN\" \"http://www.wapforum.org/DTD/wml13.dtd\">\n" +
           wml;
}

Bytes CompileDeck(const std::string& wml, bool stringTable) { return CompileWbxml(DeckText(wml), stringTable); }

Bytes CompileWbxml(const std::string& xml, bool stringTable, bool keepBlanks) {
    cxt::TempFolder folder;
    const std::string in = folder / "document.xml", out = folder / "document.wbxml";
    cxt::WriteFile(in, Bytes(xml.begin(), xml.end()));
    bool ok = false;
    // With blanks kept and no string table the command reads "xml2wbxml -k -n -o out in".
    cxt::Run(std::string("xml2wbxml ") + (keepBlanks ? "-k " : "") + (stringTable ? "" : "-n ") + "-o " + out + " " +
                 in + " 2>&1",
             &ok);
    // An EXPECT is used because the ASSERT macros return without a value and so do not compile in
    // a function that returns bytes; the empty result is returned by hand.
    EXPECT_TRUE(ok) << "xml2wbxml refused:\n" << xml;
    if (!ok) return {};
    return cxt::ReadFile(out);
}

Bytes TextWbxml(const std::string& wml) {
    Bytes text(wml.begin(), wml.end());
    // The input record only borrows the vector's storage, so the vector must stay alive and
    // unchanged during the conversion.
    RZ_Buffer input{static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(text.size()), text.data()};
    RZ_Buffer* out = nullptr;
    RZ_Uint32 line = 0;
    // A refusal raises no test failure here, unlike in CompileWbxml, so a test can check for the
    // empty result. Success without an output buffer counts as a refusal too.
    if (RZ_HTMLP_ToWbxml(&input, RZ_CHARSET_UTF_8, &out, &line, RZ_WML_PUBLIC_ID_13, RZ_HTMLP_WML_ELEMENT_COUNT,
                         RZ_HTMLP_WmlElements) != RZ_STAT_SUCCESS ||
        !out)
        return {};
    Bytes bytes(out->data, out->data + out->length);
    // The result is two heap blocks. The bytes go first, because their address is read from the
    // record.
    RZ_Mem_Free(out->data);
    RZ_Mem_Free(out);
    return bytes;
}

RZ_Buffer* HeapBuffer(const Bytes& bytes) {
    auto* buffer = static_cast<RZ_Buffer*>(RZ_Mem_Malloc(sizeof(RZ_Buffer)));
    // An empty deck still gets one byte, so the data pointer does not depend on what a zero-size
    // allocation returns; the recorded length stays 0.
    auto* data = static_cast<std::uint8_t*>(RZ_Mem_Malloc(bytes.empty() ? 1 : bytes.size()));
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    *buffer = RZ_Buffer{static_cast<std::uint32_t>(bytes.size()), static_cast<std::uint32_t>(bytes.size()), data};
    return buffer;
}

// ---- UCS-2 ----

std::u16string U(const std::string& utf8) { return bt::U(utf8); }
std::string S(const RZ_Ucs2* text) { return bt::S(text); }
// The text is copied before the string is deleted, so the pointer passed in is dead afterwards.
std::string Take(RZ_Ucs2* text) {
    std::string result = bt::S(text);
    RZ_Str_Delete(text);
    return result;
}

// ---- Recording API ----

RecordingApi::RecordingApi()
    : display{StartCard, EndCard, ClearCard, AddElement, IntrinsicEventHook, GetOptionState, SetOptionState,
              CardEnteredHook},
      timer{TimerCreate, TimerRead, TimerDestroy, TimerResume, TimerPause, TimerIsRunning},
      api{&display, &timer} {}

// Names without an entry succeed, so a test lists just the calls it wants to fail.
RZ_Status_t RecordingApi::Answer(const std::string& name) const {
    const auto found = answers.find(name);
    return found == answers.end() ? RZ_STAT_SUCCESS : found->second;
}

std::vector<std::string> RecordingApi::TakeLog() {
    std::vector<std::string> taken;
    // Swapping with an empty vector moves the lines out and leaves the log empty in one step, so
    // the next take sees later calls only.
    taken.swap(log);
    return taken;
}

const RZ_EvLog_Table_t* RecordingEventLog() { return &kRecordingEventLog; }

std::vector<std::string>& EventLines() {
    static std::vector<std::string> lines;
    return lines;
}

// ---- Fixture ----

void WmlTest::SetUp() {
    cxt::MarkupTest::SetUp();
    EventLines().clear();
    HostLines().clear();
    SimBrowserManagerGet()->SetBrowserForTest(new HostBrowser);
    // Static for two reasons: the registered pointer must outlive SetUp, and SimHost() is copied
    // once, before the recorder is first registered.
    static const SimHostBridge bridge = RecordingBridge();
    SimHostBridgeRegister(&bridge);
    wae_ = RZ_Wae_Context_t{};
    wae_.evLogApi = RecordingEventLog();
    // A failed ASSERT leaves SetUp at once; GoogleTest then skips the test body but still runs
    // TearDown.
    ASSERT_EQ(RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, &wae_), RZ_STAT_SUCCESS);
    // The context table and the segment table stay (made here); what a
    // case leaves beyond them is a leak.
    RZ_Uint32 segments[4];
    // All four segments are held together before one is freed, so the table has already had four
    // in use when the baseline is taken.
    for (RZ_Uint32& segment : segments) segment = RZ_MemSeg_Initialize();
    for (RZ_Uint32 segment : segments) RZ_MemSeg_FreeSegment(segment);
    TakeBaseline();
    interp_ = RZ_Wml_Interp_t{};
    interp_.mem_segment_general = RZ_WML_NO_SEGMENT;
    interp_.mem_segment_card = RZ_WML_NO_SEGMENT;
    ASSERT_EQ(RZ_Wml_Init(&interp_, &api_.api, &api_, RZ_WML_TASK_GO), RZ_STAT_SUCCESS);
    // Set last, so the WAE context does not point to the interpreter until its initialisation has
    // succeeded.
    wae_.wml = &interp_;
}

void WmlTest::TearDown() {
    // The interpreter goes first, while the context and recorders it may still call are
    // registered. The context pointer is cleared next because wae_ dies with the fixture.
    RZ_Wml_Reset(&interp_);
    RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, nullptr);
    SimBrowserManagerGet()->ResetForTest();
    SimHostBridgeRegister(nullptr);
    cxt::MarkupTest::TearDown();
}

RZ_Wml_Decoder_t* WmlTest::LoadDeck(const Bytes& wbxml, bool textFlag) {
    EXPECT_FALSE(wbxml.empty()) << "no deck bytes";
    if (wbxml.empty()) return nullptr;
    RZ_Wml_Decoder_t* decoder = RZ_Wml_Decoder_New();
    // The heap buffer is handed over here: neither the failure path nor the success path below
    // frees it.
    const RZ_Status_t status = RZ_Wml_Decoder_SetDeck(decoder, HeapBuffer(wbxml), RZ_CHARSET_UTF_8, textFlag);
    EXPECT_EQ(status, RZ_STAT_SUCCESS) << "deck did not build";
    if (status != RZ_STAT_SUCCESS) {
        RZ_Wml_Decoder_Delete(decoder);
        return nullptr;
    }
    RZ_Wml_Decoder_SetCardByName(decoder, nullptr);
    // The old decoder is deleted only once the new one is ready, so a deck that fails to build
    // leaves the previous one current.
    RZ_Wml_Decoder_Delete(interp_.decoder);
    interp_.decoder = decoder;
    return decoder;
}

RZ_Status_t WmlTest::Set(const std::string& name, const std::string& value) {
    // The converted strings are temporaries that live until the end of this statement, long enough
    // for the call but not beyond it.
    return RZ_Wml_SetVar(&interp_, P(U(name)), P(U(value)));
}

// Passes a null value, which Set cannot do: even an empty string gives Set a non-null pointer.
RZ_Status_t WmlTest::SetNone(const std::string& name) { return RZ_Wml_SetVar(&interp_, P(U(name)), nullptr); }

std::string WmlTest::Get(const std::string& name) {
    RZ_Ucs2* value = nullptr;
    if (RZ_Wml_GetVar(&interp_, P(U(name)), &value) != RZ_STAT_SUCCESS) return "<unset>";
    return Take(value);
}

// Each child is tested before its own descendants, and the starting element is never tested. With
// a p holding an a that contains a b, followed by a second b, a search from p for b finds the one
// inside a.
RZ_Wml_Element_t WmlTest::Find(const RZ_Wml_Element_t& from, RZ_Uint16 token) {
    RZ_Wml_ChildIter_t children;
    RZ_Wml_Decoder_ChildIterInit(&children, interp_.decoder, &from);
    RZ_Wml_Element_t child;
    while (RZ_Wml_Decoder_ChildIterNext(&children, &child)) {
        RZ_Uint16 type = 0;
        RZ_Wml_Decoder_GetElementType(interp_.decoder, &child, &type);
        if (type == token) return child;
        const RZ_Wml_Element_t deeper = Find(child, token);
        // A null domElement is the sign for nothing found, as in the value-initialised element
        // returned at the end.
        if (deeper.domElement) return deeper;
    }
    return RZ_Wml_Element_t{};
}

RZ_Wml_Element_t WmlTest::Card() {
    RZ_Wml_Element_t card{};
    if (interp_.decoder) RZ_Wml_Decoder_GetCardElement(interp_.decoder, &card);
    return card;
}

std::string WmlTest::Attribute(const RZ_Wml_Element_t& element, RZ_Uint16 attribute, bool withVariables) {
    RZ_Ucs2* value = nullptr;
    const RZ_Status_t status = RZ_Wml_Decoder_GetAttributeString(interp_.decoder, &element, attribute,
                                                                 withVariables ? interp_.var_list : nullptr, &value);
    // A plain failure is read as a missing attribute. Other statuses keep their number in the
    // text, so a failed comparison shows which one came back.
    if (status == RZ_STAT_FAILURE) return "<absent>";
    if (status != RZ_STAT_SUCCESS) return "<status " + std::to_string(status) + ">";
    return Take(value);
}


void WmlRootTest::SetUp() {
    WmlTest::SetUp();
    // Created after the baseline was taken, so the root and the handler must be gone before the
    // base TearDown runs.
    root_ = RZ_HED_DocumentRoot_New(&RZ_Browser_MimeTable, &RZ_HED_RecordingAppServices, nullptr);
    ASSERT_NE(root_, nullptr);
    handler_ = static_cast<RZ_HED_ContentHandler_t*>(
        RZ_Object_New(&RZ_HED_ContentHandler_Class, static_cast<RZ_HED_DocumentNode_t*>(&root_->super)));
    ASSERT_NE(handler_, nullptr);
    interp_.browser_app = handler_;
}

void WmlRootTest::TearDown() {
    // Deleted in reverse order, since the handler was built on the root's node. The null checks
    // cover a set-up that stopped half way.
    if (handler_) RZ_Object_Delete(handler_);
    handler_ = nullptr;
    if (root_) RZ_Object_Delete(root_);
    root_ = nullptr;
    WmlTest::TearDown();
}

RZ_HED_HistoryStack_t* WmlRootTest::Stack() { return RZ_HED_DocumentRoot_GetHistoryStack(&root_->super); }

void WmlRootTest::PushPage(const std::string& url) {
    const std::u16string text = U(url);
    RZ_Text_Abstract_t* t = RZ_Text_UCS2_New(const_cast<RZ_Ucs2*>(P(text)), text.size(), RZ_TEXT_TERMINATED);
    RZ_HED_HistoryEntry_t* entry =
        RZ_HED_HistoryEntry_New(RZ_HED_UrlRequest_New(t, 0, nullptr, nullptr, 0, 0), RZ_HED_UrlResponse_New(t));
    // The local text object is released before the assertions, because a failing one returns at
    // once and would leave it behind.
    RZ_Object_Delete(t);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(RZ_HED_HistoryStack_PushEntry(Stack(), entry), RZ_STAT_SUCCESS);
}

std::vector<std::string> WmlRootTest::Entries() {
    std::vector<std::string> lines;
    for (RZ_Uint32 i = 0; i < RZ_HED_HistoryStack_GetCount(Stack()); ++i) {
        RZ_HED_HistoryEntry_t* e = RZ_HED_HistoryStack_GetEntryAt(Stack(), static_cast<RZ_Int32>(i));
        // With pages a and b pushed and b current, the lines are "a|a" and "*b|b". The comparison
        // is signed, so a negative current index marks no line.
        lines.push_back(std::string(static_cast<RZ_Int32>(i) == Stack()->currentIndex ? "*" : "") +
                        S(RZ_HED_UrlRequest_GetRawUrl(e->urlRequest)) + "|" +
                        S(RZ_HED_UrlResponse_GetRawUrl(e->urlResponse)));
    }
    return lines;
}

}  // namespace wmlt
