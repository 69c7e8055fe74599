// The SMS store's records: the folder of a message without one, and the
// status masks of a selection.
#include <gtest/gtest.h>

#include "sms_store_records.h"

namespace sms_store_records_test {

namespace {

TEST(SmsStoreRecords, MessageWithoutFolderGoesByItsStatus) {
    const struct {
        std::uint8_t folder, status, want;
    } cases[] = {
        {0, 1, SMS_FOLDER_INBOX},     {0, 3, SMS_FOLDER_INBOX},    {0, 5, SMS_FOLDER_OUTBOX},
        {0, 7, SMS_FOLDER_OUTBOX},    {255, 7, SMS_FOLDER_OUTBOX}, {255, 3, SMS_FOLDER_INBOX},
        {0, 0x0F, SMS_FOLDER_OUTBOX}, {0, 4, SMS_FOLDER_OUTBOX},   {6, 3, 6},
        {2, 7, SMS_FOLDER_INBOX},     {3, 1, SMS_FOLDER_OUTBOX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sms_store_folder_of(c.folder, c.status), c.want) << int(c.folder) << "/" << int(c.status);
}

TEST(SmsStoreRecords, StatusMaskSelectsItsStatuses) {
    const struct {
        std::uint8_t mask, status;
        bool want;
    } cases[] = {
        {SMS_MASK_UNREAD, 3, true},   {SMS_MASK_UNREAD, 1, false}, {SMS_MASK_READ, 1, true},
        {SMS_MASK_NOT_SENT, 7, true}, {SMS_MASK_SENT, 5, true},    {SMS_MASK_SENT, 7, false},
        {SMS_MASK_ANY, 1, true},      {SMS_MASK_ANY, 0, false},    {SMS_MASK_FREE, 0, true},
        {SMS_MASK_FREE, 3, false},    {SMS_MASK_ANY, 2, false},    {SMS_MASK_ANY, SMS_STATUS_UNREADABLE, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sms_store_status_selected(c.mask, c.status), c.want) << int(c.mask) << "/" << int(c.status);
}

}  // namespace

}  // namespace sms_store_records_test
