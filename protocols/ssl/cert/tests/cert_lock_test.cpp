// The use count of a shared certificate changes only under CERT_COMMON_RES:
// on a running kernel a task that shares a certificate while another holds
// the lock waits until the lock is given back.
#include <gtest/gtest.h>

#include "cert.h"
#include "cert_test_support.h"
#include "kernel_harness.h"
#include "os.h"

namespace {

constexpr os_task_id kHolder = 2;
constexpr os_task_id kSharer = 3;

cert_test::Bytes g_der;
CertObject* g_cert = nullptr;
CertObject* g_shared = nullptr;
int g_step = 0;
int g_sharerStep = 0;

// Better priority than the holder: runs as soon as it is resumed or woken.
void Sharer() {
    g_sharerStep = ++g_step;
    EXPECT_EQ(cert_add_ref(g_cert, &g_shared), CERT_OK);  // waits for the lock
    g_sharerStep = ++g_step;
    EXPECT_EQ(g_cert->useCount, 2);
    cert_release(&g_shared);
    EXPECT_EQ(os_sem_count_get(CERT_COMMON_RES), 1);
    os_task_suspend(kSharer);
}

void Holder() {
    ASSERT_EQ(cert_create(CERT_TYPE_X509, static_cast<std::uint16_t>(g_der.size()), g_der.data(), &g_cert), CERT_OK);
    EXPECT_EQ(os_sem_count_get(CERT_COMMON_RES), 1);
    os_sem_reserve(CERT_COMMON_RES);
    os_task_resume(kSharer);
    // The sharer ran up to the lock and waits there.
    EXPECT_EQ(g_sharerStep, 1);
    EXPECT_EQ(g_shared, nullptr);
    EXPECT_EQ(g_cert->useCount, 1);
    ++g_step;
    os_sem_release(CERT_COMMON_RES);
    // Woken by the release, it shared and let go again.
    EXPECT_EQ(g_sharerStep, 3);
    EXPECT_EQ(g_cert->useCount, 1);
    cert_release(&g_cert);
    EXPECT_EQ(g_cert, nullptr);
    kt::finish();
}

TEST(CertLock, SharingWaitsForTheCertificateLock) {
    g_der = cert_test::Der("leaf");
    ASSERT_FALSE(g_der.empty());
    kt::Tables tables;
    tables.task(kHolder, "CERT_HOLDER", Holder, 20);
    tables.task(kSharer, "CERT_SHARER", Sharer, 10);
    kt::resume_order({kHolder});
    EXPECT_EQ(kt::run_phone(tables), 0);
}

}  // namespace
