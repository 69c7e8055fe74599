// Writes the presentation forms of the Arabic letters the shaper covers,
// read from the Unicode Character Database's UnicodeData.txt: for each
// letter the single-character compatibility decompositions <isolated>,
// <final>, <initial> and <medial> of the Arabic Presentation Forms blocks
// (the marks U+064B to U+0652 by their spacing and TATWEEL forms).
//   arabic_forms_gen UnicodeData.txt out.inc
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Joining classes: 0 none, 1 joins to the character before it, 2 both
// sides, 3 transparent.
int JoiningClass(unsigned c) {
    // The order of the tests matters: a character that none of them catches ends in the default 2.
    // So U+0628 and TATWEEL U+0640 come out as joining on both sides, while U+0627 is caught
    // earlier and gives 1.
    if (c == 0x0621 || (c >= 0x063B && c <= 0x063F)) return 0;
    if ((c >= 0x0622 && c <= 0x0625) || c == 0x0627 || c == 0x0629 || (c >= 0x062F && c <= 0x0632) || c == 0x0648)
        return 1;
    if (c >= 0x064B && c <= 0x0652) return 3;
    switch (c) {
    case 0x0671: case 0x0688: case 0x0691: case 0x0698: case 0x06BA: case 0x06D2: case 0x06D3: return 1;
    default: return 2;
    }
}

// Letters outside the unbroken range U+0621 to U+0652. They stand in ascending order and are
// written after that range, so the rows stay sorted by letter. A letter added here counts as
// joining on both sides unless JoiningClass names it.
const unsigned kFurther[] = {0x0671, 0x0679, 0x067E, 0x0686, 0x0688, 0x0691, 0x0698, 0x06A9,
                             0x06AF, 0x06BA, 0x06BE, 0x06C1, 0x06CC, 0x06D2, 0x06D3};

// Adjacent separators give empty fields, so field numbers hold, but a separator at the very end
// adds none: "a;;b" gives three fields, "a;" one, and an empty string gives an empty vector.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    std::istringstream in(s);
    while (std::getline(in, cur, sep)) out.push_back(cur);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: arabic_forms_gen UnicodeData.txt out.inc\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "arabic_forms_gen: cannot read " << argv[1] << "\n";
        return 1;
    }
    // letter -> forms (isolated, final, initial, medial)
    std::map<unsigned, std::vector<unsigned>> forms;
    const std::map<std::string, int> kinds = {{"<isolated>", 0}, {"<final>", 1}, {"<initial>", 2}, {"<medial>", 3}};
    std::string line;
    while (std::getline(in, line)) {
        const auto f = Split(line, ';');
        if (f.size() < 6) continue;
        const unsigned code = static_cast<unsigned>(std::strtoul(f[0].c_str(), nullptr, 16));
        if (!((code >= 0xFB50 && code <= 0xFDFF) || (code >= 0xFE70 && code <= 0xFEFC))) continue;
        const auto d = Split(f[5], ' ');
        if (d.size() < 2) continue;
        const auto kind = kinds.find(d[0]);
        if (kind == kinds.end()) continue;
        unsigned base;
        // Two parts are a letter's form, as in "<initial> 0628". Three parts are taken only for a
        // mark on a space or TATWEEL, as in "<medial> 0640 064B". A ligature such as "<isolated>
        // 0644 0627" falls through to the last branch.
        if (d.size() == 2) {
            base = static_cast<unsigned>(std::strtoul(d[1].c_str(), nullptr, 16));
        } else if (d.size() == 3 && (d[1] == "0020" || d[1] == "0640")) {
            base = static_cast<unsigned>(std::strtoul(d[2].c_str(), nullptr, 16));
            if (base < 0x064B || base > 0x0652) continue;
        } else {
            continue;
        }
        auto& v = forms[base];
        v.resize(4, 0);
        // The first form found for a slot stays; 0 means that the letter has no such form.
        if (v[kind->second] == 0) v[kind->second] = code;
    }
    std::vector<unsigned> letters;
    for (unsigned c = 0x0621; c <= 0x0652; ++c) letters.push_back(c);
    for (unsigned c : kFurther) letters.push_back(c);
    std::ostringstream out;
    out << "// Generated from the Unicode Character Database (UnicodeData.txt):\n"
           "// {letter, joining class, isolated, final, initial, medial}.\n";
    for (unsigned c : letters) {
        std::vector<unsigned> v = forms.count(c) ? forms[c] : std::vector<unsigned>(4, 0);
        // TATWEEL is only a carrier in the decompositions and never their base, so it stands for
        // itself in all four positions.
        if (c == 0x0640) v = {c, c, c, c};
        if (c >= 0x063B && c <= 0x063F) v = {0, 0, 0, 0};
        out << "{0x" << std::hex << c << ", " << std::dec << JoiningClass(c);
        for (unsigned x : v) out << ", 0x" << std::hex << x;
        out << std::dec << "},\n";
    }
    // U+0628 must have U+FE91 as its initial form. The check comes before the output is opened, so
    // a wrong input leaves an earlier output file as it was.
    if (!forms.count(0x0628) || forms[0x0628][2] != 0xFE91) {
        std::cerr << "arabic_forms_gen: " << argv[1] << " does not look like UnicodeData.txt\n";
        return 1;
    }
    std::ofstream o(argv[2]);
    o << out.str();
    return o ? 0 : 1;
}
