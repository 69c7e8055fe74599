// Writes the mirrored partner of every BMP character that has one, read
// from the Unicode Character Database's BidiMirroring.txt, as {character,
// partner} pairs sorted by character.
//   mirror_table_gen BidiMirroring.txt out.inc
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

// Collects the pairs in a map, which sorts them by character and lets a later line replace an
// earlier one for the same character, then checks them and writes them six to a line. It returns 2
// for a wrong argument count and 1 when the input cannot be read or looks wrong, or the output
// stream has failed.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: mirror_table_gen BidiMirroring.txt out.inc\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "mirror_table_gen: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::map<unsigned long, unsigned long> pairs;
    std::string line;
    while (std::getline(in, line)) {
        const std::string body = line.substr(0, line.find('#'));
        const auto semi = body.find(';');
        if (semi == std::string::npos) continue;
        char* end = nullptr;
        const unsigned long ch = std::strtoul(body.substr(0, semi).c_str(), &end, 16);
        const unsigned long partner = std::strtoul(body.substr(semi + 1).c_str(), &end, 16);
        // strtoul gives 0 where it finds no hexadecimal digits, so such lines drop out here.
        if (ch == 0 || partner == 0) continue;
        if (ch > 0xFFFF || partner > 0xFFFF) continue;
        pairs[ch] = partner;
    }
    // Looking up a missing key adds it with partner 0, but the comparison then fails and main
    // returns, so that entry is never written.
    if (pairs.size() < 140 || pairs[0x28] != 0x29 || pairs[0x3C] != 0x3E) {
        std::cerr << "mirror_table_gen: " << argv[1] << " does not look like BidiMirroring.txt\n";
        return 1;
    }
    std::ostringstream out;
    out << "// Generated from the Unicode Character Database (BidiMirroring.txt): {character, partner}.\n";
    int count = 0;
    for (const auto& [ch, partner] : pairs) {
        out << "{0x" << std::hex << ch << ", 0x" << partner << std::dec << "},";
        if (++count % 6 == 0) out << "\n";
    }
    out << "\n";
    std::ofstream f(argv[2]);
    f << out.str();
    return f ? 0 : 1;
}
