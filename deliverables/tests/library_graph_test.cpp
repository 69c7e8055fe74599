// The library graph as built: the symbol tables of every static library of
// the project, of the stand-ins' objects and of the emulator library, read
// with nm. The stand-ins are in no library, and the calls between the
// libraries go one way only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Symbol {
    std::string member;  // object file within an archive; empty for a file
    std::string name;
    char type;
};

struct Inputs {
    std::string nm;
    std::map<std::string, std::string> archives;  // library name -> archive
    std::vector<std::string> standins;            // object files
    std::string deliverable;
};

Inputs ReadInputs() {
    Inputs in;
    std::ifstream file(R740_GRAPH_INPUTS);
    for (std::string line; std::getline(file, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "nm") {
            std::getline(words >> std::ws, in.nm);
        } else if (kind == "archive") {
            std::string name, path;
            words >> name >> std::ws;
            std::getline(words, path);
            in.archives[name] = path;
        } else if (kind == "standin") {
            std::string path;
            std::getline(words >> std::ws, path);
            in.standins.push_back(path);
        } else if (kind == "deliverable") {
            std::getline(words >> std::ws, in.deliverable);
        }
    }
    return in;
}

// The external symbols of a file (an archive's members named), defined and
// undefined.
std::vector<Symbol> ReadSymbols(const std::string& nm, const std::string& path) {
    std::vector<Symbol> out;
    const std::string command = "'" + nm + "' -P -A -g '" + path + "' 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    ::pclose(pipe);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // "path[member]: name type ..." or "path: name type ..."
        const std::size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        std::string where = line.substr(0, colon);
        std::istringstream rest(line.substr(colon + 2));
        Symbol s;
        std::string type;
        if (!(rest >> s.name >> type) || type.size() != 1) continue;
        s.type = type[0];
        const std::size_t open = where.rfind('[');
        if (open != std::string::npos && where.back() == ']') s.member = where.substr(open + 1, where.size() - open - 2);
        out.push_back(s);
    }
    return out;
}

// A definition that only one object may make: code, data, read-only data,
// zeroed data. Weak and unique symbols (inline functions, templates) are
// made by every object that uses them.
bool Strong(char type) { return type == 'T' || type == 'D' || type == 'B' || type == 'R'; }

std::string FileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

class LibraryGraph : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        inputs_ = new Inputs(ReadInputs());
        symbols_ = new std::map<std::string, std::vector<Symbol>>;
        for (const auto& [name, path] : inputs_->archives) (*symbols_)[name] = ReadSymbols(inputs_->nm, path);
    }
    static void TearDownTestSuite() {
        delete inputs_;
        delete symbols_;
    }
    static Inputs* inputs_;
    static std::map<std::string, std::vector<Symbol>>* symbols_;
};
Inputs* LibraryGraph::inputs_ = nullptr;
std::map<std::string, std::vector<Symbol>>* LibraryGraph::symbols_ = nullptr;

TEST_F(LibraryGraph, StandinsAreInNoLibraryButInTheEmulatorLibrary) {
    ASSERT_FALSE(inputs_->standins.empty());
    ASSERT_EQ(inputs_->archives.count("simlib"), 1u);
    std::map<std::string, std::string> defined;  // symbol -> stand-in object
    std::set<std::string> objects;
    for (const std::string& path : inputs_->standins) {
        objects.insert(FileName(path));
        for (const Symbol& s : ReadSymbols(inputs_->nm, path))
            if (Strong(s.type)) defined[s.name] = FileName(path);
    }
    ASSERT_GT(defined.size(), inputs_->standins.size());

    for (const auto& [library, symbols] : *symbols_) {
        ASSERT_FALSE(symbols.empty()) << library << ": no symbols read from " << inputs_->archives.at(library);
        std::set<std::string> members;
        for (const Symbol& s : symbols) members.insert(s.member);
        for (const std::string& member : members)
            EXPECT_EQ(objects.count(member), 0u) << library << " holds the stand-in object " << member;
        for (const Symbol& s : symbols) {
            if (!Strong(s.type)) continue;
            const auto hit = defined.find(s.name);
            EXPECT_TRUE(hit == defined.end())
                << library << " (" << s.member << ") defines " << s.name << " of the stand-in " << hit->second;
        }
    }

    // The emulator library holds them all: the same reading finds them there.
    std::set<std::string> inDeliverable;
    for (const Symbol& s : ReadSymbols(inputs_->nm, inputs_->deliverable))
        if (Strong(s.type)) inDeliverable.insert(s.name);
    for (const auto& [name, object] : defined)
        EXPECT_EQ(inDeliverable.count(name), 1u) << name << " of " << object << " is not in the emulator library";
}

TEST_F(LibraryGraph, CallsBetweenLibrariesGoOneWay) {
    std::map<std::string, std::set<std::string>> definedBy;  // symbol -> libraries
    for (const auto& [library, symbols] : *symbols_)
        for (const Symbol& s : symbols)
            if (Strong(s.type)) definedBy[s.name].insert(library);
    // library -> library it calls -> one symbol of the call
    std::map<std::string, std::map<std::string, std::string>> calls;
    for (const auto& [library, symbols] : *symbols_) {
        calls[library];
        for (const Symbol& s : symbols) {
            if (s.type != 'U') continue;
            const auto hit = definedBy.find(s.name);
            if (hit == definedBy.end()) continue;
            for (const std::string& callee : hit->second)
                if (callee != library) calls[library].emplace(callee, s.name);
        }
    }
    // The runtime is the lowest library: it calls only the host layer.
    for (const auto& [callee, symbol] : calls["simlib"])
        EXPECT_EQ(callee, "r740_host") << "simlib calls " << callee << " (" << symbol << ")";

    // Depth-first search; a library met again on the current path closes a
    // cycle, which is reported with one call per step.
    std::map<std::string, int> state;  // 0 new, 1 on the path, 2 done
    std::vector<std::string> path;
    std::vector<std::string> cycles;
    std::function<void(const std::string&)> visit = [&](const std::string& library) {
        state[library] = 1;
        path.push_back(library);
        for (const auto& [callee, symbol] : calls[library]) {
            if (state[callee] == 1) {
                std::string text;
                auto from = std::find(path.begin(), path.end(), callee);
                for (auto it = from; it != path.end(); ++it) {
                    const std::string& next = (it + 1 == path.end()) ? callee : *(it + 1);
                    text += *it + " -> " + next + " (" + calls[*it][next] + ")\n";
                }
                cycles.push_back(text);
            } else if (state[callee] == 0) {
                visit(callee);
            }
        }
        path.pop_back();
        state[library] = 2;
    };
    for (const auto& [library, callees] : calls)
        if (state[library] == 0) visit(library);
    for (const std::string& cycle : cycles) ADD_FAILURE() << "a cycle:\n" << cycle;
}

}  // namespace
