// The SMS sender (smssendApplication).
#include "sms_sender.h"

#include "os_mem.h"

void smssend_email_result_free(SmsSendResult* result) {
    if (result) os_block_dealloc(result);
}
void smssend_picture_result_free(SmsSendResult* result) {
    if (result) os_block_dealloc(result);
}
void smssend_plain_result_free(SmsSendResult* result) {
    if (result) os_block_dealloc(result);
}
