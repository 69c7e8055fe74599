/*
 * Makes the input for the DRM reader tests: seeded noise, a JPEG compressed from such noise, and
 * messages written by a Python script. Data passes between this process and Python through
 * temporary files, each removed once its reader is done, while short answers come back as the
 * command's output. BuildWithEmail() hands the picture and the data to the script by path, takes
 * the boundary from its output and the message from a third file. The same seeds give the same
 * noise on each run.
 */
#include "drm_test_messages.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "command_output.h"

namespace drm_test {

namespace {

// The process id keeps test programs running side by side apart, and the counter keeps names
// within one process apart. An empty TMPDIR counts as unset.
std::string TempPath(const char* what) {
    static unsigned counter = 0;
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/drm_test_" + std::to_string(::getpid()) + "_" +
           std::to_string(counter++) + "_" + what;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

}  // namespace

std::string Noise(unsigned seed, std::size_t count) {
    std::mt19937 random(seed);
    std::string s(count, '\0');
    for (char& c : s) c = static_cast<char>(random() & 0xFF);
    return s;
}

std::string MakeJpeg(unsigned seed, int width, int height) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    // With a null buffer and size 0, jpeg_mem_dest allocates the output itself. Both variables are
    // final only after jpeg_finish_compress, and the caller has to free the buffer.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    static const char kComment[] = "made for the DRM tests\r\n--x\r\n--==x\r\n--\r\nend";
    // libjpeg takes extra markers only after jpeg_start_compress and before the first scanline.
    // The - 1 leaves the string's closing 0 out of the segment.
    jpeg_write_marker(&cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(kComment), sizeof kComment - 1);
    const std::string pixels = Noise(seed, static_cast<std::size_t>(width) * height * 3);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const std::size_t at = static_cast<std::size_t>(cinfo.next_scanline) * width * 3;
        for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<JSAMPLE>(pixels[at + i]);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // Copied out before the buffer is freed below.
    std::string jpeg(reinterpret_cast<const char*>(out), size);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return jpeg;
}

std::string RunPython(const std::string& program, bool* ok) {
    const std::string path = TempPath("program.py");
    WriteFile(path, program);
    const std::string out = command_output(std::string(R740_PYTHON3) + " " + Quoted(path), ok);
    std::remove(path.c_str());
    return out;
}

PyMessage BuildWithEmail(const std::string& jpeg, const std::string& data) {
    PyMessage m;
    const std::string jpegPath = TempPath("picture.jpg"), dataPath = TempPath("data.bin"),
                      outPath = TempPath("message.dm");
    WriteFile(jpegPath, jpeg);
    WriteFile(dataPath, data);
    std::string boundary = command_output(std::string(R740_PYTHON3) + " " +
                                              Quoted(std::string(R740_DRM_TEST_DIR) + "/make_drm_message.py") + " " +
                                              Quoted(jpegPath) + " " + Quoted(dataPath) + " " + Quoted(outPath),
                                          &m.ok);
    while (!boundary.empty() && (boundary.back() == '\n' || boundary.back() == '\r')) boundary.pop_back();
    m.boundary = boundary;
    m.body = ReadFile(outPath);
    // A run that exits well but leaves no boundary or no message also counts as failed.
    m.ok = m.ok && !m.boundary.empty() && !m.body.empty();
    for (const std::string& p : {jpegPath, dataPath, outPath}) std::remove(p.c_str());
    return m;
}

}  // namespace drm_test
