// The fuzz target's seeds replayed: the corpus files, their truncations and
// damaged copies, each split into chunks of several sizes and decoded at
// every scale. With R740_JPEG_SEEDS naming a folder the seeds are also
// written there, as the fuzzer's starting corpus.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "jpeg_fuzz_entry.h"
#include "jpeg_oracle.h"

namespace jpeg_test {
namespace {

// Builds eight files: five colour ones that differ in luma and chroma sampling, then a grey, a
// progressive and an arithmetic-coded one. The last three start from fresh options, so nothing set
// in the loop carries over to them.
std::vector<Bytes> corpus() {
    std::vector<Bytes> files;
    EncodeOptions o;
    const Bytes colour = make_picture(45, 29, 3, 8);
    const Bytes grey = make_picture(45, 29, 1, 8);
    for (int layout = 0; layout < 5; ++layout) {
        static const int h[5] = {2, 1, 2, 1, 2}, v[5] = {2, 1, 1, 2, 2}, cv[5] = {1, 1, 1, 1, 2};
        o.h[0] = h[layout];
        o.v[0] = v[layout];
        o.v[1] = o.v[2] = cv[layout];
        o.restart_interval = layout;
        // One options object serves all five passes, so the comment and the Adobe flag are
        // assigned on each pass; otherwise layout 1's comment would stay in the later files.
        o.comment = layout == 1 ? "comment" : "";
        o.adobe = layout == 2;
        files.push_back(encode(colour, 45, 29, o));
    }
    EncodeOptions g;
    g.components = 1;
    files.push_back(encode(grey, 45, 29, g));
    EncodeOptions p;
    p.progressive = true;
    files.push_back(encode(colour, 45, 29, p));
    EncodeOptions a;
    a.arithmetic = true;
    files.push_back(encode(colour, 45, 29, a));
    return files;
}

std::vector<Bytes> seeds() {
    std::vector<Bytes> out;
    // Becomes the first byte of each seed, ahead of the JPEG data, and wraps from 255 to 0.
    uint8_t control = 0;
    for (const Bytes& file : corpus()) {
        for (size_t cut : {file.size(), file.size() - 1, file.size() / 2, size_t{200}, size_t{3}}) {
            Bytes s{control++};
            // The fixed cuts of 200 and 3 bytes do not depend on the file, hence the clamp to its
            // size.
            s.insert(s.end(), file.begin(), file.begin() + static_cast<long>(std::min(cut, file.size())));
            out.push_back(s);
        }
        for (size_t at = 2; at < file.size(); at += 13) {
            Bytes s{control++};
            s.insert(s.end(), file.begin(), file.end());
            // The control byte shifts the file by one, so file offset 2 is s[3]. Starting there
            // leaves the two SOI bytes intact.
            s[1 + at] ^= static_cast<uint8_t>(0x5A + at);
            out.push_back(s);
        }
    }
    return out;
}

TEST(JpegFuzzSeeds, EverySeedRunsToItsEnd) {
    const char* folder = std::getenv("R740_JPEG_SEEDS");
    int n = 0;
    for (const Bytes& s : seeds()) {
        jpeg_fuzz_one(s.data(), s.size());
        if (folder) {
            const std::string path = std::string(folder) + "/seed" + std::to_string(n);
            if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
                std::fwrite(s.data(), 1, s.size(), f);
                std::fclose(f);
            }
        }
        ++n;
    }
    // Eight files with five cuts give 40 seeds, so the damaged copies have to supply more than 60.
    EXPECT_GT(n, 100);
}

}  // namespace
}  // namespace jpeg_test
