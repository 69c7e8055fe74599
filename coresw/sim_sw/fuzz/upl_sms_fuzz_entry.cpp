// The short message record conversions under arbitrary card records and
// request images.
#include "upl_sms_fuzz_entry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "upl_sms.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// A heap buffer of exactly `n` bytes filled from the input.
std::unique_ptr<std::uint8_t[]> Buffer(const std::uint8_t* data, std::size_t size, std::size_t n) {
    std::unique_ptr<std::uint8_t[]> b(new std::uint8_t[n]);
    std::memset(b.get(), 0xFF, n);
    if (data && size) std::memcpy(b.get(), data, std::min(size, n));
    return b;
}

void Decoded(const std::uint8_t* image) {
    namespace im = upl_sms_image;
    Check(image[im::kKind] <= UPL_SMS_FREE);
    Check(image[im::kRead] == UPL_SMS_IMAGE_READ);
    Check(image[im::kSca] <= UPL_SMS_SCA_MAX);
}

}  // namespace

int upl_sms_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t mode = data[0] & 0x03;
    const auto alpha = static_cast<std::uint8_t>(data[0] >> 2);  // 0 to 63
    ++data;
    --size;
    switch (mode) {
    case 0: {  // card bytes to an image
        auto record = Buffer(data, size, UPL_SMS_CARD);
        auto image = Buffer(nullptr, 0, UPL_SMS_IMAGE);
        const bool used = upl_sms_record_parse(record.get(), image.get());
        Decoded(image.get());
        Check(used == (image[upl_sms_image::kKind] != UPL_SMS_FREE));
        break;
    }
    case 1: {  // a request's image to card bytes, and back
        auto image = Buffer(data, size, UPL_SMS_IMAGE);
        auto record = Buffer(nullptr, 0, UPL_SMS_CARD);
        if (upl_sms_record_encode(image.get(), record.get())) {
            auto back = Buffer(nullptr, 0, UPL_SMS_IMAGE);
            const bool used = upl_sms_record_parse(record.get(), back.get());
            Decoded(back.get());
            const std::uint8_t kind = image[upl_sms_image::kKind];
            if ((image[0] & 0x07) != 0 && kind < UPL_SMS_FREE) Check(used && back[upl_sms_image::kKind] == kind);
        }
        break;
    }
    case 2: {  // the status rewrite
        auto record = Buffer(data + (size ? 1 : 0), size ? size - 1 : 0, UPL_SMS_CARD);
        upl_sms_status_apply(record.get(), size ? data[0] : 0x05);
        break;
    }
    default: {  // SMS parameters: a record built from an image and a card record, read back
        const std::size_t length = alpha + 28u;
        auto image = Buffer(data, size, UPL_SMSP_IMAGE);
        auto old = Buffer(data + std::min<std::size_t>(size, UPL_SMSP_IMAGE),
                          size > UPL_SMSP_IMAGE ? size - UPL_SMSP_IMAGE : 0, length);
        auto record = Buffer(nullptr, 0, length);
        upl_smsp_record_build(image.get(), old.get(), alpha, record.get());
        Check((record[alpha] & 0xE0) == 0xE0);
        auto back = Buffer(nullptr, 0, UPL_SMSP_IMAGE);
        upl_smsp_record_parse(old.get(), alpha, back.get());
        Check(back[upl_smsp_image::kDa] <= UPL_SMS_ADDRESS_DIGITS);
        Check(back[upl_smsp_image::kSca] < 12);
        break;
    }
    }
    return 0;
}
