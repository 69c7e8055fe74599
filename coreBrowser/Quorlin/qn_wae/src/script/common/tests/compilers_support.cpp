#include "compilers_support.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>

#include "Tessaly.h"
#include "tool_run.h"
#include "unit_reader.h"

namespace wc {

namespace fs = std::filesystem;

namespace {

fs::path FolderOf(const std::string& program, std::string* name) {
    const auto slash = program.find('/');
    if (slash == std::string::npos) return {};
    *name = program.substr(slash + 1) + ".wmls";
    const std::string folder = program.substr(0, slash);
    if (folder == "programs") return R740_WMLS_PROGRAMS_DIR;
    if (folder == "corpus") return TESSALY_CORPUS_DIR;
    return {};
}

std::vector<std::string> ProgramsOf(const fs::path& dir, const std::string& prefix) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        if (e.path().extension() == ".wmls") out.push_back(prefix + e.path().stem().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

const char* CompilerName(Compiler compiler) { return compiler == Compiler::Tessaly ? "Tessaly" : "wmlsc"; }

std::string ProgramSource(const std::string& program) {
    std::string name;
    const fs::path dir = FolderOf(program, &name);
    if (dir.empty()) return {};
    return tessaly_test::readFileText(dir / name);
}

std::vector<std::string> AllPrograms() {
    std::vector<std::string> all = ProgramsOf(R740_WMLS_PROGRAMS_DIR, "programs/");
    for (auto& p : ProgramsOf(TESSALY_CORPUS_DIR, "corpus/")) all.push_back(p);
    return all;
}

std::vector<std::uint8_t> Compile(Compiler compiler, const std::string& source, std::string* error) {
    if (compiler == Compiler::Kannel) return tessaly_test::kannelCompile(source, error);
    static std::once_flag started;
    std::call_once(started, [] { WMLS_Startup(); });
    const tessaly_test::Result r = tessaly_test::compile(source);
    if (r.rc != WMLS_OK) {
        *error = "Tessaly refused the source: code " + std::to_string(r.rc) + " at line " + std::to_string(r.line) +
                 " column " + std::to_string(r.column) + " (" + r.name + ")";
        return {};
    }
    return r.unit;
}

const std::vector<std::uint8_t>& CompileProgram(Compiler compiler, const std::string& program, std::string* error) {
    struct Entry {
        std::vector<std::uint8_t> unit;
        std::string error;
    };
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

}  // namespace wc
