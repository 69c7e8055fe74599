/*
 * Finds WMLScript test programs, compiles them with either compiler and plays a table row's call
 * against the engine. A program named "folder/name" is turned into source text, then into a unit
 * kept in a cache for the whole run. The driver starts the call, takes the script handler's events
 * in order, records each request as text and feeds back the row's answers one by one, until the
 * script finishes or a problem is noted. Other units the script fetches come from the same
 * compiler through the same cache. Everything runs on the one global script context, so each run
 * ends with a reset.
 */
#include "compilers_support.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "script_handler_view.h"
#include "browser_test_support.h"
#include "engine_test_support.h"
#include "rz_reader.h"
#include "rzx_mem_ujx.h"
#include "scr_api.h"
#include "scr_context.h"
#include "scr_reader.h"
#include "tool_run.h"

namespace wc {

namespace fs = std::filesystem;

namespace {

// "programs/operators" gives the programs directory and the name "operators.wmls". An empty path
// means the folder is unknown or there is no slash, and in the latter case the name is left
// untouched.
fs::path FolderOf(const std::string& program, std::string* name) {
    const auto slash = program.find('/');
    if (slash == std::string::npos) return {};
    *name = program.substr(slash + 1) + ".wmls";
    const std::string folder = program.substr(0, slash);
    if (folder == "programs") return R740_WMLS_PROGRAMS_DIR;
    if (folder == "corpus") return R740_TESSALY_CORPUS_DIR;
    return {};
}

std::vector<std::string> ProgramsOf(const fs::path& dir, const std::string& prefix) {
    std::vector<std::string> out;
    std::error_code ec;
    // With the error code passed, a directory that cannot be opened gives an empty list instead of
    // an exception.
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        if (e.path().extension() == ".wmls") out.push_back(prefix + e.path().stem().string());
    }
    // Directory iteration has no defined order; sorting keeps the order of the programs the same
    // on every machine.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

const char* CompilerName(Compiler compiler) { return compiler == Compiler::Tessaly ? "Tessaly" : "wmlsc"; }

// An empty text stands for "no such program": CompileProgram turns it into an error, and
// ProgramOfUrl uses it to probe the folders.
std::string ProgramSource(const std::string& program) {
    std::string name;
    const fs::path dir = FolderOf(program, &name);
    if (dir.empty()) return {};
    return tessaly_test::readFileText(dir / name);
}

std::vector<std::string> AllPrograms() {
    std::vector<std::string> all = ProgramsOf(R740_WMLS_PROGRAMS_DIR, "programs/");
    for (auto& p : ProgramsOf(R740_TESSALY_CORPUS_DIR, "corpus/")) all.push_back(p);
    return all;
}

std::vector<std::uint8_t> Compile(Compiler compiler, const std::string& source, std::string* error) {
    // The external tool fills in its own error text. The in-process compiler signals a refusal
    // just by an empty unit, so a fixed text is set for it below.
    if (compiler == Compiler::Kannel) return tessaly_test::kannelCompile(source, error);
    std::vector<std::uint8_t> unit = et::Compile(source);
    if (unit.empty()) *error = "Tessaly refused the source";
    return unit;
}

const std::vector<std::uint8_t>& CompileProgram(Compiler compiler, const std::string& program, std::string* error) {
    struct Entry {
        std::vector<std::uint8_t> unit;
        std::string error;
    };
    // Failures are kept along with their error text, so a refused program is not compiled again.
    // The returned reference stays good while further programs are added, because std::map does
    // not move its entries on insertion; the driver relies on this when a script fetches a second
    // unit. The caller's error is overwritten on each call, with an empty text after success.
    static std::map<std::pair<Compiler, std::string>, Entry> cache;
    auto key = std::make_pair(compiler, program);
    auto it = cache.find(key);
    if (it == cache.end()) {
        Entry e;
        const std::string source = ProgramSource(program);
        if (source.empty()) e.error = "no program " + program;
        else e.unit = Compile(compiler, source, &e.error);
        it = cache.emplace(key, std::move(e)).first;
    }
    *error = it->second.error;
    return it->second.unit;
}

// ---- Running the units ----

namespace {

// Without a slash, find gives npos and npos + 1 wraps to 0, so the whole text is the name.
std::string NameOf(const std::string& program) { return program.substr(program.find('/') + 1); }

// The program a fetched URL names: its last path segment without ".wmls",
// in either folder.
std::string ProgramOfUrl(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    std::string name = path.substr(path.rfind('/') + 1);
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".wmls") == 0) name.resize(name.size() - 5);
    // The URL does not tell the folder, so a name present in both is taken from programs/.
    for (const char* folder : {"programs/", "corpus/"}) {
        if (!ProgramSource(folder + name).empty()) return folder + name;
    }
    return {};
}

// In a row's answers "!" is a failed request, "-" a success without a value, and other texts are
// the value itself.
bool Failed(const char* answer) { return std::string(answer) == "!"; }
bool HasValue(const char* answer) { return std::string(answer) != "-" && !Failed(answer); }
RZ_Int32 StatusOf(const char* answer) { return Failed(answer) ? RZ_STAT_FAILURE : RZ_STAT_SUCCESS; }

// Drives one call: every event of the script handler is answered in turn,
// a waiting URL.loadString by the loader.
class Driver {
public:
    Driver(Compiler compiler, const Row& row) : compiler_(compiler), row_(row) {}

    // Starts the call and alternates between handling the next event and answering a waiting load,
    // until the script finishes or the first problem stops the loop.
    CallResult Run() {
        std::string error;
        const std::vector<std::uint8_t>& unit = CompileProgram(compiler_, row_.program, &error);
        if (unit.empty()) {
            out_.problem = error;
            return out_;
        }
        // Events of an earlier run must go before the start, because the count of handled events
        // begins at 0.
        script_handler_clear();
        et::RunUrl(unit, UnitUrl(row_.program) + "#" + row_.call, kReferer);
        std::size_t seen = 0;
        // The bound turns a script that keeps producing events into a reported problem rather than
        // an endless test.
        for (int guard = 0; guard < 10000 && !finished_ && out_.problem.empty(); ++guard) {
            const auto& events = script_handler_events();
            if (seen < events.size()) {
                // The event is copied because answering it can make the script send more, and a
                // growing list may move its elements.
                const ScriptHandlerEvent event = events[seen++];
                Handle(event);
            } else if (!AnswerLoad()) {
                out_.problem = "the script waits for an answer that does not come";
            }
        }
        if (!finished_ && out_.problem.empty()) out_.problem = "the script does not end";
        // A script that ends without asking for all the row's answers does not fit the row, even
        // if its result is right.
        if (out_.problem.empty() && next_ != row_.answers.size())
            out_.problem = "answers left over: " + std::to_string(row_.answers.size() - next_);
        for (std::size_t i = 0; i < requests_.size(); ++i) out_.requests += (i ? "; " : "") + requests_[i];
        // The result was already turned into text in Finish, so the reset can drop the evaluation
        // stack it came from.
        et::Reset();
        script_handler_clear();
        return out_;
    }

private:
    const char* NextAnswer(const std::string& request) {
        if (next_ >= row_.answers.size()) {
            // The first problem is kept, as it is the cause of those that follow.
            if (out_.problem.empty()) out_.problem = "no answer for " + request;
            return nullptr;
        }
        return row_.answers[next_++];
    }

    void Finish(const ScriptHandlerEvent& event) {
        finished_ = true;
        if (!out_.result.empty()) return;  // an error notification came first
        // Code 1 is the normal end, where the script's value lies on top of the evaluation stack.
        // Other codes become text, such as "finish 10", followed by the event's first text if it
        // has one.
        if (event.code == 1) {
            out_.result = et::Top();
            return;
        }
        out_.result = "finish " + std::to_string(event.code);
        if (!event.texts.empty() && !event.texts[0].empty()) out_.result += " " + et::Utf8(event.texts[0]);
    }

    // A fetched unit uses up no answer of the row: it is compiled by the compiler under test, so a
    // call across units stays within one compiler.
    void Fetch(const std::string& url) {
        requests_.push_back("fetch " + url);
        const std::string program = ProgramOfUrl(url);
        std::string error = "no program";
        // A lasting empty unit lets the reference below bind in both cases without copying the
        // compiled bytes.
        static const std::vector<std::uint8_t> kNone;
        const std::vector<std::uint8_t>& unit = program.empty() ? kNone : CompileProgram(compiler_, program, &error);
        if (unit.empty()) {
            out_.problem = "no unit for " + url + ": " + error;
            return;
        }
        et::AnswerUnit(unit, url);
    }

    void Handle(const ScriptHandlerEvent& e) {
        // A text the event does not carry reads as empty.
        auto text = [&](std::size_t i) { return i < e.texts.size() ? et::Utf8(e.texts[i]) : std::string(); };
        std::string request;
        // The first switch deals completely with events that need no answer from the row and
        // returns. The others merely build the request's text and go on to the second switch,
        // which sends the reply.
        switch (e.type) {
            case 305:
                ++out_.continues;
                RZ_Script_Resume();
                return;
            case 120: Finish(e); return;
            case 130:
                // The notification is acknowledged so the script can finish; Finish then keeps
                // this result instead of the finish code.
                out_.result = "error " + std::to_string(e.code);
                et::AcknowledgeError();
                return;
            case 0: Fetch(text(0)); return;
            case 200: request = "getVar " + text(0); break;
            case 202: request = "setVar " + text(0) + "=" + text(1); break;
            case 210: request = "go " + text(0); break;
            case 206: request = "prev"; break;
            case 208: request = "newContext"; break;
            case 212: request = "refresh"; break;
            case 129: request = "prompt " + text(0) + "|" + text(1); break;
            case 127: request = "confirm " + text(0) + "|" + text(1) + "|" + text(2); break;
            case 125: request = "alert " + text(0); break;
            default: out_.problem = "unexpected event " + std::to_string(e.type); return;
        }
        // Recorded before the answer is looked up, so a request with no answer still shows in the
        // result.
        requests_.push_back(request);
        const char* answer = NextAnswer(request);
        if (!answer) return;
        const RZ_Int32 status = StatusOf(answer);
        switch (e.type) {
            case 200: {
                auto* r = static_cast<RZ_Script_VarRecord_t*>(et::VarReply(text(0), HasValue(answer) ? answer : ""));
                // A variable without a value needs a null value in the record, while VarReply
                // always gets a text. Its string is therefore freed first and the pointer cleared.
                if (!HasValue(answer)) {
                    RZ_Mem_Free(r->value);
                    r->value = nullptr;
                }
                et::Reply(201, status, r);
                break;
            }
            case 202: et::Reply(203, status, et::VarReply(text(0), text(1))); break;
            case 210: et::Reply(211, status, et::TextReply(text(0))); break;
            case 206: et::Reply(207, status); break;
            case 208: et::Reply(209, status); break;
            case 212: et::Reply(213, status); break;
            case 129: et::Reply(128, status, HasValue(answer) ? et::TextReply(answer) : nullptr); break;
            // Just the answer "ok" confirms; other texts count as the cancel choice.
            case 127: et::Reply(126, status, et::ConfirmReply(std::string(answer) == "ok")); break;
            case 125: et::Reply(124, status, et::TextReply(text(0))); break;
            default: break;
        }
    }

    // Answers the load of a waiting URL.loadString: "STATUS TYPE BODY".
    bool AnswerLoad() {
        std::string url, accept;
        // False tells Run that nothing is waiting. A missing answer returns true instead, since
        // NextAnswer has already noted the problem.
        if (!et::PendingLoad(&url, &accept)) return false;
        const std::string request = "load " + url + "|" + accept;
        requests_.push_back(request);
        const char* answer = NextAnswer(request);
        if (!answer) return true;
        const std::string a = answer;
        // The first two spaces split the answer, so the body may contain spaces: "20 text/plain
        // hello world" gives status 0x20, type "text/plain" and body "hello world". The status is
        // hexadecimal, and a body of "-" is an empty one.
        const auto s1 = a.find(' '), s2 = a.find(' ', s1 + 1);
        const auto status = static_cast<RZ_Uint8>(std::stoul(a.substr(0, s1), nullptr, 16));
        const std::string body = a.substr(s2 + 1);
        et::AnswerLoad(status, a.substr(s1 + 1, s2 - s1 - 1), body == "-" ? "" : body);
        return true;
    }

    Compiler compiler_;
    // Held by reference, so the row must outlive the driver; RunCall's driver is gone before the
    // call returns.
    const Row& row_;
    std::size_t next_ = 0;
    std::vector<std::string> requests_;
    bool finished_ = false;
    CallResult out_;
};

}  // namespace

// The folder is dropped: "programs/urls" becomes the base followed by "urls.wmls", and
// ProgramOfUrl has to search for it again.
std::string UnitUrl(const std::string& program) { return std::string(kUnitBase) + NameOf(program) + ".wmls"; }

std::string ReadAndVerify(const std::vector<std::uint8_t>& unit, const std::string& url) {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    if (!ctx) return "no script context";
    RZ_Reader reader{};
    RZ_Reader_Init(&reader, unit.data(), static_cast<RZ_Uint32>(unit.size()), RZ_READER_CHARSET_UTF8);
    // Both texts are named so that the pointers taken from them last through the read.
    const std::u16string referer = bt::U(kReferer), self = bt::U(url);
    std::string out;
    if (!RZ_ScriptReader_ReadUnit(&reader, bt::P(referer), bt::P(self)))
        out = "the reader or the verifier refused it: error " + std::to_string(RZ_Script_GetError());
    // Done after a refusal too, and after the error has been read, so the next unit starts without
    // this one.
    RZ_Script_Ctx_FreeUnit(ctx);
    return out;
}

CallResult RunCall(Compiler compiler, const Row& row) { return Driver(compiler, row).Run(); }

}  // namespace wc
