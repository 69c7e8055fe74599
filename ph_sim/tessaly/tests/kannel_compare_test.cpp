// Compares the units of this compiler with those of an independent WMLScript
// compiler (Kannel's wmlsc), both disassembled by Kannel's wmlsdasm.
//
// The disassemblies must agree on the extern functions by name, on every
// function's parameters and locals, and on the constants as sets. Where the
// two compilers differ by design, the difference is named below:
//  - function order: this compiler numbers functions in order of first
//    appearance (call or definition), Kannel in order of definition; so
//    functions are compared by name (extern) or as a multiset (local);
//  - constants are keyed by their source text here (5 and +5 are two
//    entries), by value in Kannel: compared as sets;
//  - "use url" script names are constants here, Kannel keeps none;
//  - an empty string literal is a pool entry (type 5) here, Kannel loads it
//    with the empty-string instruction;
//  - a literal -1 is loaded with the minus-one instruction here, Kannel
//    keeps it in the pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Tessaly.h"
#include "unit_check.h"
#include "tool_run.h"
#include "unit_reader.h"

using namespace tessaly_test;
namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& p) { return readFileText(p); }

Bytes readBytes(const fs::path& p) {
    std::string s = readText(p);
    return Bytes(s.begin(), s.end());
}

struct Disassembly {
    bool complete = false;
    std::set<std::string> constants;
    std::set<std::string> externNames;
};

// "   12:\tVALUE" -> VALUE
bool constantLine(const std::string& line, std::string* value) {
    size_t tab = line.find(":\t");
    if (tab == std::string::npos) return false;
    for (size_t i = 0; i < tab; ++i) {
        if (line[i] != ' ' && !std::isdigit(static_cast<unsigned char>(line[i]))) return false;
    }
    *value = line.substr(tab + 2);
    return true;
}

// "  name      3" -> name
bool nameLine(const std::string& line, std::string* name) {
    std::istringstream in(line);
    std::string n, index, rest;
    if (!(in >> n >> index) || (in >> rest)) return false;
    if (index.find_first_not_of("0123456789") != std::string::npos) return false;
    *name = n;
    return true;
}

Disassembly parseDisassembly(const std::string& text) {
    Disassembly d;
    std::istringstream in(text);
    std::string line, section, value;
    bool sawFunctions = false;
    while (std::getline(in, line)) {
        if (line.rfind("Disassembly of section ", 0) == 0) {
            section = line.substr(23);
            if (section == "Functions:") sawFunctions = true;
            continue;
        }
        if (section == "Constants:" && constantLine(line, &value)) d.constants.insert(value);
        if (section == "Function names:" && nameLine(line, &value)) d.externNames.insert(value);
    }
    d.complete = sawFunctions;
    return d;
}

// The script names of the source's "use url" pragmas.
std::vector<std::string> useUrlNames(const std::string& text) {
    std::vector<std::string> names;
    std::istringstream in(text);
    std::string a, b, c;
    std::vector<std::string> words;
    while (in >> a) words.push_back(a);
    for (size_t i = 0; i + 2 < words.size(); ++i) {
        if (words[i] == "use" && words[i + 1] == "url") names.push_back(words[i + 2]);
    }
    return names;
}

struct Shape {
    int args;
    int locals;
    bool operator<(const Shape& o) const { return args != o.args ? args < o.args : locals < o.locals; }
    bool operator==(const Shape& o) const { return args == o.args && locals == o.locals; }
};

void shapes(const Unit& u, std::map<std::string, Shape>* externs, std::vector<Shape>* locals) {
    for (const Function& f : u.functions) {
        Shape s{f.args, f.locals};
        if (f.name.empty()) locals->push_back(s);
        else (*externs)[f.name] = s;
    }
    std::sort(locals->begin(), locals->end());
}

class TessalyVersusKannel : public ::testing::TestWithParam<std::string> {};

TEST_P(TessalyVersusKannel, DisassembliesAgree) {
    ASSERT_EQ(WMLS_Startup(), 0);
    const fs::path source = fs::path(TESSALY_CORPUS_DIR) / GetParam();
    const std::string text = readText(source);
    ASSERT_FALSE(text.empty()) << source;

    char dirTemplate[] = "/tmp/tessaly-kannel-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const fs::path dir = dirTemplate;
    struct Cleanup {
        fs::path dir;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } cleanup{dir};
    const fs::path copy = dir / GetParam();
    fs::copy_file(source, copy);
    const fs::path theirs = dir / (GetParam() + "c");
    const fs::path ours = dir / (GetParam() + ".r740c");

    ASSERT_EQ(runTool({"wmlsc", copy.string()}), 0) << "Kannel's wmlsc is missing or failed (install the kannel package)";
    Result r = compile(text);
    ASSERT_EQ(r.rc, 0) << "line " << r.line << " column " << r.column << " at " << r.name;
    {
        std::ofstream out(ours, std::ios::binary);
        out.write(reinterpret_cast<const char*>(r.unit.data()), static_cast<std::streamsize>(r.unit.size()));
    }
    const fs::path theirsListing = dir / "theirs.txt", oursListing = dir / "ours.txt";
    ASSERT_EQ(runTool({"wmlsdasm", "-c", "-n", "-f", theirs.string()}, theirsListing.string()), 0)
        << "Kannel's wmlsdasm is missing or failed";
    ASSERT_EQ(runTool({"wmlsdasm", "-c", "-n", "-f", ours.string()}, oursListing.string()), 0);
    Disassembly dt = parseDisassembly(readText(theirsListing));
    Disassembly dO = parseDisassembly(readText(oursListing));
    EXPECT_TRUE(dt.complete);
    EXPECT_TRUE(dO.complete);

    // Extern functions by name.
    EXPECT_EQ(dO.externNames, dt.externNames);

    // Parameters and locals: extern functions by name, local ones as a
    // multiset (their order differs by design).
    Unit uo = parseUnit(r.unit);
    Unit ut = parseUnit(readBytes(theirs));
    EXPECT_EQ(checkUnit(uo), "");
    std::map<std::string, Shape> eo, et;
    std::vector<Shape> lo, lt;
    shapes(uo, &eo, &lo);
    shapes(ut, &et, &lt);
    EXPECT_EQ(uo.functions.size(), ut.functions.size());
    for (const auto& [name, shape] : et) {
        ASSERT_TRUE(eo.count(name)) << name;
        EXPECT_EQ(eo[name].args, shape.args) << name;
        EXPECT_EQ(eo[name].locals, shape.locals) << name;
    }
    EXPECT_TRUE(lo == lt) << "local functions' parameters and locals differ";

    // Constants as sets, less the differences by design.
    std::set<std::string> co = dO.constants, ct = dt.constants;
    for (const std::string& name : useUrlNames(text)) co.erase("\"" + name + "\"");
    co.erase("\"\"");
    ct.erase("-1");
    EXPECT_EQ(co, ct);
}

std::vector<std::string> corpus() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(TESSALY_CORPUS_DIR)) {
        if (e.path().extension() == ".wmls") names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Corpus, TessalyVersusKannel, ::testing::ValuesIn(corpus()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string n = info.param.substr(0, info.param.find('.'));
                             std::replace_if(n.begin(), n.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                             return n;
                         });

TEST(TessalyCorpus, HasSources) { EXPECT_GE(corpus().size(), 8u); }

}  // namespace
