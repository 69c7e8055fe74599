/*
 * Builds picture bytes for the tests in two ways. The WBMP and BMP functions write their input
 * into a fresh temporary folder, run an outside tool through the shell and read its output back
 * before the folder goes; a tool that exits with an error throws. GIFs need no tool: literal_codes
 * makes a code list, which a caller may extend, and raw_gif packs it. Both count table entries
 * alike, so the two counts must change together.
 */
#include "conv_files.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace conv_files {
namespace {

struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        // mkdtemp needs the six X at the end and overwrites them in place, so the string must be
        // writable.
        std::string pattern = (std::filesystem::temp_directory_path() / "r740-conv-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        path = pattern;
    }
    ~TempFolder() {
        // With the error code, a failed removal is ignored instead of throwing out of a
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

Bytes read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

}  // namespace

Bytes wbmp_by_netpbm(int width, int height, const std::vector<bool>& black) {
    TempFolder folder;
    {
        // The inner block closes the stream, which flushes the file before the tool opens it.
        std::ofstream pbm(folder.path / "in.pbm");
        pbm << "P1\n" << width << " " << height << "\n";
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) pbm << (black[static_cast<std::size_t>(y) * width + x] ? "1 " : "0 ");
            pbm << "\n";
        }
    }
    run(std::string(pbmtowbmp_path()) + " " + (folder.path / "in.pbm").string() + " > " +
        (folder.path / "out.wbmp").string() + " 2>/dev/null");
    return read_file(folder.path / "out.wbmp");
}

Bytes bmp_by_pil(int width, int height, const std::vector<bool>& set) {
    TempFolder folder;
    {
        std::ofstream bits(folder.path / "bits", std::ios::binary);
        // One byte of 0 or 255 per pixel, so the undithered conversion to 1 bit keeps each flag
        // exactly.
        for (bool b : set) bits.put(b ? '\xff' : '\0');
    }
    const std::string script =
        "import sys\nfrom PIL import Image\n"
        "w, h = int(sys.argv[1]), int(sys.argv[2])\n"
        "data = open(sys.argv[3], 'rb').read()\n"
        "im = Image.frombytes('L', (w, h), data).convert('1', dither=Image.Dither.NONE)\n"
        "im.save(sys.argv[4], 'BMP')\n";
    {
        std::ofstream py(folder.path / "write.py");
        py << script;
    }
    // The argument order must match sys.argv in the script: width, height, input, output.
    run(std::string(debian_python_path()) + " " + (folder.path / "write.py").string() + " " + std::to_string(width) +
        " " + std::to_string(height) + " " + (folder.path / "bits").string() + " " +
        (folder.path / "out.bmp").string());
    return read_file(folder.path / "out.bmp");
}

Bytes raw_gif(int sw, int sh, int colours, const RawImage& image) {
    Bytes f = {'G', 'I', 'F', '8', '9', 'a'};
    auto u16 = [&](int v) {
        f.push_back(static_cast<std::uint8_t>(v & 0xFF));
        f.push_back(static_cast<std::uint8_t>(v >> 8 & 0xFF));
    };
    u16(sw);
    u16(sh);
    // The palette is rounded up to a power of two: 5 colours give 3 bits and 8 entries. Starting
    // at 1 keeps the grey step's divisor above zero.
    int bits = 1;
    while ((1 << bits) < colours) ++bits;
    f.push_back(static_cast<std::uint8_t>(0x80 | (bits - 1)));
    f.push_back(0);
    f.push_back(0);
    for (int i = 0; i < (1 << bits); ++i)
        for (int k = 0; k < 3; ++k) f.push_back(static_cast<std::uint8_t>(i * 200 / ((1 << bits) - 1)));
    f.push_back(0x2C);
    u16(image.left);
    u16(image.top);
    u16(image.width);
    u16(image.height);
    f.push_back(image.flags);
    f.push_back(static_cast<std::uint8_t>(image.min_code_size));

    // Pack the codes with the size a decoder with 2048-entry tables tracks.
    Bytes data;
    std::uint32_t acc = 0, have = 0;
    const std::uint32_t clear = 1u << image.min_code_size, end = clear + 1;
    // The first code after a clear adds no table entry, so next starts one below the first free
    // entry. With min_code_size 2, next goes from 5 to 8 over three literals, and the fourth is
    // packed in 4 bits.
    std::uint32_t size = image.min_code_size + 1, next = end;
    for (std::uint32_t code : image.codes) {
        acc |= code << have;
        have += size;
        while (have >= 8) {
            data.push_back(static_cast<std::uint8_t>(acc & 0xFF));
            acc >>= 8;
            have -= 8;
        }
        if (code == clear) {
            size = image.min_code_size + 1;
            next = end;
        } else if (code != end) {
            ++next;
            if (next == (1u << size) && size < 12) ++size;
        }
    }
    // Pads the last partial byte with zero bits.
    if (have) data.push_back(static_cast<std::uint8_t>(acc & 0xFF));
    for (std::size_t i = 0; i < data.size(); i += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - i);
        f.push_back(static_cast<std::uint8_t>(n));
        f.insert(f.end(), data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(i + n));
    }
    f.push_back(0);
    f.push_back(0x3B);
    return f;
}

std::vector<std::uint32_t> literal_codes(const std::vector<std::uint32_t>& pixels, int min_code_size,
                                         bool clear_in_time) {
    const std::uint32_t clear = 1u << min_code_size, end = clear + 1;
    std::vector<std::uint32_t> codes = {clear};
    std::uint32_t next = end;
    for (std::uint32_t p : pixels) {
        // With min_code_size 4, next starts at 17, so a clear precedes the 1984th literal. At 11
        // it starts at 2049, so every pixel gets its own clear.
        if (clear_in_time && next >= 2000) {
            codes.push_back(clear);
            next = end;
        }
        codes.push_back(p);
        ++next;
    }
    codes.push_back(end);
    return codes;
}

}  // namespace conv_files
