// Compiles the UI layout description into the constant tables of the
// layout data.
//
//   uilayoutc DESCRIPTION OUTPUT.cpp
//
// The description, line by line ('#' starts a comment):
//   layout ID [origin X Y]          a layout record; the zones follow it
//   zone ID X Y WIDTH HEIGHT [flags F]
//   attributes ZONE LAYOUT|* ID=VALUE ...
// Numbers are decimal or 0x-hexadecimal. Every zone lies on the 128 x 128
// screen; a layout has at most 32 zones with distinct ids; attribute ids
// above 0xC000 are short (16-bit values), the others long.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Each origin coordinate is held to 0 to 127, one less than this, while a zone's far edge may
// equal it.
constexpr unsigned kScreen = 128;
constexpr unsigned kMaxZones = 32;

struct Zone {
    unsigned id, flags, x, y, width, height;
};
struct Layout {
    unsigned id, origin_x = 0, origin_y = 0;
    std::vector<Zone> zones;
};
struct Attributes {
    // Zone and layout ids are copied as given, so an attributes line may stand before the layout
    // it names.
    unsigned zone;
    // Signed, so that -1 can stand for '*' beside the ids 0 to 0xFFFF.
    long layout;
    std::vector<std::pair<unsigned, unsigned long>> items;
};

// Reads one number and checks it against an inclusive limit. stoul stops at the first character it
// can't use, so comparing `used` with the text's size rejects trailing characters: "12px" gives 2
// against 4. `what` only names the value in the message.
unsigned long Number(const std::string& text, unsigned long limit, const std::string& what) {
    std::size_t used = 0;
    unsigned long v = 0;
    try {
        v = std::stoul(text, &used, 0);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || v > limit) throw std::runtime_error("bad " + what + " '" + text + "'");
    return v;
}

struct Description {
    std::vector<Layout> layouts;
    std::vector<Attributes> attributes;
};

// Builds the description in one pass. A zone line belongs to the last layout line before it, so
// the order of the lines matters. The first error ends the reading, and no partial description is
// returned.
Description Parse(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path);
    Description d;
    int line_no = 0;
    for (std::string line; std::getline(in, line);) {
        ++line_no;
        const std::string where = path + ":" + std::to_string(line_no) + ": ";
        try {
            // Without a '#', find gives npos and substr keeps the whole line.
            line = line.substr(0, line.find('#'));
            std::istringstream words(line);
            std::vector<std::string> w;
            for (std::string s; words >> s;) w.push_back(s);
            if (w.empty()) continue;
            if (w[0] == "layout") {
                if (w.size() != 2 && !(w.size() == 5 && w[2] == "origin")) throw std::runtime_error("layout ID [origin X Y]");
                Layout l;
                l.id = static_cast<unsigned>(Number(w[1], 0xFFFF, "layout id"));
                if (l.id == 0) throw std::runtime_error("layout id 0");
                if (w.size() == 5) {
                    l.origin_x = static_cast<unsigned>(Number(w[3], kScreen - 1, "origin"));
                    l.origin_y = static_cast<unsigned>(Number(w[4], kScreen - 1, "origin"));
                }
                // Generate names each zone array after its layout's id, so a repeated id would
                // define the same array twice.
                for (const Layout& other : d.layouts)
                    if (other.id == l.id) throw std::runtime_error("layout " + w[1] + " given twice");
                d.layouts.push_back(l);
            } else if (w[0] == "zone") {
                if (d.layouts.empty()) throw std::runtime_error("zone outside a layout");
                if (w.size() != 6 && !(w.size() == 8 && w[6] == "flags"))
                    throw std::runtime_error("zone ID X Y WIDTH HEIGHT [flags F]");
                Layout& l = d.layouts.back();
                // The braces zero the zone, which leaves flags at 0 when the line gives none.
                Zone z{};
                z.id = static_cast<unsigned>(Number(w[1], 0xFFFF, "zone id"));
                z.x = static_cast<unsigned>(Number(w[2], 255, "x"));
                z.y = static_cast<unsigned>(Number(w[3], 255, "y"));
                z.width = static_cast<unsigned>(Number(w[4], 255, "width"));
                z.height = static_cast<unsigned>(Number(w[5], 255, "height"));
                if (w.size() == 8) z.flags = static_cast<unsigned>(Number(w[7], 255, "flags"));
                // The limits above keep each sum at 637 or less (127 + 255 + 255), so it can't
                // wrap. With origin 10 and x 100, width 18 ends at 128 and passes, while 19 is
                // refused.
                if (l.origin_x + z.x + z.width > kScreen || l.origin_y + z.y + z.height > kScreen)
                    throw std::runtime_error("zone " + w[1] + " leaves the screen");
                for (const Zone& other : l.zones)
                    if (other.id == z.id) throw std::runtime_error("zone " + w[1] + " given twice");
                // Tested before the zone is added, so the 32nd is taken and the 33rd refused.
                if (l.zones.size() == kMaxZones) throw std::runtime_error("more than 32 zones");
                l.zones.push_back(z);
            } else if (w[0] == "attributes") {
                if (w.size() < 4) throw std::runtime_error("attributes ZONE LAYOUT|* ID=VALUE ...");
                Attributes a;
                a.zone = static_cast<unsigned>(Number(w[1], 0xFFFF, "zone"));
                a.layout = w[2] == "*" ? -1 : static_cast<long>(Number(w[2], 0xFFFF, "layout"));
                for (std::size_t i = 3; i < w.size(); ++i) {
                    const std::size_t eq = w[i].find('=');
                    if (eq == std::string::npos) throw std::runtime_error("ID=VALUE expected");
                    const unsigned id = static_cast<unsigned>(Number(w[i].substr(0, eq), 0xFFFF, "attribute id"));
                    if (id == 0) throw std::runtime_error("attribute id 0");
                    // 0xC000 itself still counts as long. A short value must fit 16 bits because
                    // Generate puts it in the low half of the word that holds its id.
                    const unsigned long limit = id > 0xC000 ? 0xFFFF : 0xFFFFFFFF;
                    a.items.emplace_back(id, Number(w[i].substr(eq + 1), limit, "attribute value"));
                }
                d.attributes.push_back(a);
            } else {
                throw std::runtime_error("unknown line '" + w[0] + "'");
            }
        } catch (const std::runtime_error& e) {
            // Puts the path and line number before the message, so the checks above needn't know
            // where they are.
            throw std::runtime_error(where + e.what());
        }
    }
    // Sorting has to wait until the whole file is read, as zone lines attach to the layout at the
    // back. The ids are distinct, so the output doesn't depend on the order of the layouts in the
    // description.
    std::sort(d.layouts.begin(), d.layouts.end(), [](const Layout& a, const Layout& b) { return a.id < b.id; });
    return d;
}

std::string Hex(unsigned long v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%lX", v);
    return text;
}

// Emits the arrays before the tables that point to them: zones before kLayouts, lists before
// kAttributes, and the set last. The names kZones and kList, with a layout id or an index added,
// tie the parts together and must match in both places.
std::string Generate(const Description& d, const std::string& source) {
    std::ostringstream out;
    out << "// The UI layout set, compiled by uilayoutc from " << source << ".\n"
        << "#include \"uilayout.h\"\n\nnamespace {\n\n";
    for (const Layout& l : d.layouts) {
        // C++ has no zero-length arrays, so a layout without zones gets none here and a nullptr
        // with count 0 in kLayouts.
        if (l.zones.empty()) continue;
        out << "const UILAYOUT_ZONE kZones" << l.id << "[] = {\n";
        // Height goes out before width, the reverse of the description and of Zone.
        for (const Zone& z : l.zones)
            out << "    {" << Hex(z.id) << ", " << z.flags << ", " << z.x << ", " << z.y << ", " << z.height << ", "
                << z.width << "},\n";
        out << "};\n";
    }
    out << "\nconst UILAYOUT_RECORD kLayouts[] = {\n";
    for (const Layout& l : d.layouts)
        out << "    {" << l.id << ", " << l.origin_x << ", " << l.origin_y << ", " << l.zones.size() << ", "
            << (l.zones.empty() ? std::string("nullptr") : "kZones" + std::to_string(l.id)) << "},\n";
    out << "};\n\n";
    for (std::size_t i = 0; i < d.attributes.size(); ++i) {
        std::vector<std::string> words;
        for (const auto& [id, value] : d.attributes[i].items) {
            // A short attribute takes one word, with the id above its value: 0xC001=5 becomes
            // 0xC0010005. A long one takes two, the id above a 2 and then the value: 0x10=7
            // becomes 0x100002, 0x7.
            if (id > 0xC000) {
                words.push_back("UILAYOUT_WORD{" + Hex(id) + "} << 16 | " + Hex(value));
            } else {
                words.push_back("UILAYOUT_WORD{" + Hex(id) + "} << 16 | 2");
                words.push_back(Hex(value));
            }
        }
        // The first element is the list's length in words, itself included: two short attributes
        // and a long one make 4 words, so it is 5.
        out << "const UILAYOUT_WORD kList" << i << "[] = {" << words.size() + 1;
        for (const std::string& w : words) out << ", " << w;
        out << "};\n";
    }
    out << "\nconst UILAYOUT_ATTRIBUTES kAttributes[] = {\n";
    for (std::size_t i = 0; i < d.attributes.size(); ++i)
        out << "    {" << Hex(d.attributes[i].zone) << ", " << d.attributes[i].layout << ", kList" << i << "},\n";
    // A filler row keeps the array from being empty, while the count written below stays 0.
    if (d.attributes.empty()) out << "    {0, 0, nullptr},\n";
    out << "};\n\n}  // namespace\n\n"
        << "const UILAYOUT_SET uilayout_builtin_set = {kLayouts, " << d.layouts.size() << ", kAttributes, "
        << d.attributes.size() << "};\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: uilayoutc DESCRIPTION OUTPUT.cpp\n");
        return 2;
    }
    try {
        const Description d = Parse(argv[1]);
        // An empty kLayouts would not be valid C++.
        if (d.layouts.empty()) throw std::runtime_error("no layouts");
        std::string source = argv[1];
        // Keeps only the file name, so the output is the same whichever directory the description
        // is given from. Without a slash, npos + 1 wraps to 0 and the whole name stays.
        source = source.substr(source.find_last_of('/') + 1);
        const std::string text = Generate(d, source);
        const std::string temp = std::string(argv[2]) + ".tmp";
        {
            // The inner block ends the stream's life, which flushes and closes the file before the
            // rename. The text is generated in full before this, so a bad description leaves an
            // earlier output untouched.
            std::ofstream out(temp);
            out << text;
            if (!out) throw std::runtime_error("cannot write " + temp);
        }
        if (std::rename(temp.c_str(), argv[2]) != 0) throw std::runtime_error("cannot write " + std::string(argv[2]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "uilayoutc: %s\n", e.what());
        return 1;
    }
    return 0;
}
