// Writes the bidirectional type of every BMP code point as a table of
// ranges, read from the Unicode Character Database's DerivedBidiClass.txt:
// the @missing lines give the defaults of unlisted code points (in file
// order, later lines over earlier ones), the data lines the listed ones.
//   bidi_table_gen DerivedBidiClass.txt out.inc
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Fills one entry per BMP code point, first from the defaults and then from the listed ranges.
// Apply looks a type name up in this map and writes its number over a range; main calls it at once
// for the @missing lines but holds the data lines back until the whole file is read, so a listed
// type wins over a default wherever the two stand. Short and long names of a type share one
// number, and 0 is left for code points that no line covers. A check of known code points then
// comes before neighbours of equal type are joined into ranges.
const std::map<std::string, int> kTypes = {
    {"L", 1}, {"Left_To_Right", 1}, {"LRE", 2}, {"Left_To_Right_Embedding", 2}, {"LRO", 3},
    {"Left_To_Right_Override", 3}, {"R", 4}, {"Right_To_Left", 4}, {"AL", 5}, {"Arabic_Letter", 5},
    {"RLE", 6}, {"Right_To_Left_Embedding", 6}, {"RLO", 7}, {"Right_To_Left_Override", 7}, {"PDF", 8},
    {"Pop_Directional_Format", 8}, {"EN", 9}, {"European_Number", 9}, {"ES", 10}, {"European_Separator", 10},
    {"ET", 11}, {"European_Terminator", 11}, {"CS", 12}, {"Common_Separator", 12}, {"AN", 13},
    {"Arabic_Number", 13}, {"NSM", 14}, {"Nonspacing_Mark", 14}, {"BN", 15}, {"Boundary_Neutral", 15},
    {"B", 16}, {"Paragraph_Separator", 16}, {"S", 17}, {"Segment_Separator", 17}, {"WS", 18},
    {"White_Space", 18}, {"ON", 19}, {"Other_Neutral", 19},
    // The isolates are younger than the phone's tables: other neutrals.
    {"LRI", 19}, {"Left_To_Right_Isolate", 19}, {"RLI", 19}, {"Right_To_Left_Isolate", 19}, {"FSI", 19},
    {"First_Strong_Isolate", 19}, {"PDI", 19}, {"Pop_Directional_Isolate", 19},
};

// The end is also stripped of a carriage return, so type names from a file with CR LF line ends
// are still found in the map.
std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The range is one code point or two joined by "..": "0041..005A" sets 26 entries, "00AA" one. An
// unknown name leaves the table untouched and returns false, on which main gives up.
bool Apply(std::vector<int>& table, const std::string& range, const std::string& name) {
    const auto it = kTypes.find(Trim(name));
    if (it == kTypes.end()) {
        std::cerr << "bidi_table_gen: unknown type '" << name << "'\n";
        return false;
    }
    const std::string r = Trim(range);
    const auto dots = r.find("..");
    const unsigned long first = std::strtoul(r.substr(0, dots).c_str(), nullptr, 16);
    const unsigned long last = dots == std::string::npos ? first : std::strtoul(r.substr(dots + 2).c_str(), nullptr, 16);
    // Stopping at the table size cuts ranges to the BMP: 0000..10FFFF fills the whole table, and
    // 10000..10FFFF writes nothing.
    for (unsigned long c = first; c <= last && c < table.size(); ++c) table[c] = it->second;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: bidi_table_gen DerivedBidiClass.txt out.inc\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "bidi_table_gen: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::vector<int> table(0x10000, 0);
    std::vector<std::pair<std::string, std::string>> data;
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        const std::string missing = "# @missing:";
        // This test has to come before the cut at '#', because the @missing lines are themselves
        // comments and would be thrown away with the rest.
        if (line.rfind(missing, 0) == 0) {
            const std::string rest = line.substr(missing.size());
            const auto semi = rest.find(';');
            if (semi == std::string::npos || !Apply(table, rest.substr(0, semi), rest.substr(semi + 1))) return 1;
            continue;
        }
        const auto hash = line.find('#');
        const std::string body = Trim(line.substr(0, hash));
        if (body.empty()) continue;
        const auto semi = body.find(';');
        if (semi == std::string::npos) continue;
        data.emplace_back(body.substr(0, semi), body.substr(semi + 1));
    }
    for (const auto& [range, name] : data) {
        if (!Apply(table, range, name)) return 1;
        ++lines;
    }
    // The letter A must be 1 (L), Hebrew alef 4 (R) and Arabic alef 5 (AL), with at least 1000
    // data lines applied. A failure returns before the output file is opened.
    if (lines < 1000 || table[0x41] != 1 || table[0x5D0] != 4 || table[0x627] != 5) {
        std::cerr << "bidi_table_gen: " << argv[1] << " does not look like DerivedBidiClass.txt\n";
        return 1;
    }
    std::ostringstream out;
    out << "// Generated from the Unicode Character Database (DerivedBidiClass.txt): {first, type}\n"
           "// for each range of BMP code points of one bidirectional type.\n";
    int count = 0;
    for (unsigned c = 0; c < table.size(); ++c) {
        // Only the first code point of a range is written; the range ends where the next entry
        // begins, and the last one runs to U+FFFF. For example, A to Z become {0x41, 1}, and '['
        // opens the next range with {0x5b, 19}.
        if (c != 0 && table[c] == table[c - 1]) continue;
        out << "{0x" << std::hex << c << std::dec << ", " << table[c] << "},";
        if (++count % 6 == 0) out << "\n";
    }
    out << "\n";
    std::ofstream f(argv[2]);
    f << out.str();
    return f ? 0 : 1;
}
