// The header's fields land on the bytes the link layer and its peers read.
#include <gtest/gtest.h>

#include <array>
#include <bit>

#include "kmf_msg.h"

namespace kmf_header_test {

namespace {

static_assert(std::endian::native == std::endian::little);

TEST(KmfHeader, FieldsSitOnTheirBytes) {
    std::array<std::uint8_t, 12> m{};
    zn_media_set(m.data(), 0x9E);
    zn_receiver_set(m.data(), zn_address_make(0x10, 0x13E));  // device 0x10, object 0x13E
    zn_sender_set(m.data(), zn_address_make(0x80, 0x21));
    zn_resource_set(m.data(), 0xDB);
    zn_size_set(m.data(), 12);
    zn_tid_set(m.data(), 0x5A);
    zn_msg_id_set(m.data(), 0x07);
    zn_body(m.data())[1] = 0xEE;
    EXPECT_EQ(m, (std::array<std::uint8_t, 12>{0x9E, 0x11, 0x80, 0xDB, 6, 0, 0x3E, 0x21, 0x5A, 0x07, 0, 0xEE}));

    EXPECT_EQ(zn_rdev(m.data()), 0x11);
    EXPECT_EQ(zn_robj(m.data()), 0x13E);
    EXPECT_EQ(zn_sobj(m.data()), 0x21);
    EXPECT_EQ(zn_receiver(m.data()), 0x113E);
    EXPECT_EQ(zn_sender(m.data()), 0x8021);
    EXPECT_EQ(zn_length(m.data()), 6);
    EXPECT_EQ(zn_size(m.data()), 12u);
    const auto* header = reinterpret_cast<const KMF_HEADER*>(m.data());
    EXPECT_EQ(header->receiver_obj, 0x3E);
    EXPECT_EQ(header->sender_dev, 0x80);

    // In a task's local queue the address halves carry registration indexes.
    kmf_queue_receiver_set(m.data(), 0x0102);
    kmf_queue_sender_set(m.data(), 0x0304);
    EXPECT_EQ(kmf_queue_receiver(m.data()), 0x0102);
    EXPECT_EQ(kmf_queue_sender(m.data()), 0x0304);
    EXPECT_EQ(m[0], 0x02);
    EXPECT_EQ(m[1], 0x01);
    EXPECT_EQ(m[6], 0x04);
    EXPECT_EQ(m[7], 0x03);
    EXPECT_EQ(m[3], 0xDB);  // the resource and the length stay
    EXPECT_EQ(zn_length(m.data()), 6);
}

}  // namespace

}  // namespace kmf_header_test
