#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>

#include "linalg/linalg.h"

using namespace xtalyx;

#if defined(__SANITIZE_ADDRESS__)
#define XTALYX_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XTALYX_UNDER_ASAN 1
#endif
#endif

namespace {

#ifndef XTALYX_UNDER_ASAN
// Caps the address space of the death-test child so large requests fail.
void limitAddressSpace() {
    const rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
    setrlimit(RLIMIT_AS, &limit);
}
#endif

TEST(StorageDeathTest, ExhaustedStorageIsReportedInPerrorForm) {
#ifdef XTALYX_UNDER_ASAN
    GTEST_SKIP() << "the sanitizer's allocator reports exhaustion itself";
#else
    EXPECT_EXIT(
        {
            limitAddressSpace();
            Vector v(INT32_MAX);
        },
        testing::ExitedWithCode(1), "^Not memory for Vector: Cannot allocate memory\n$");
    EXPECT_EXIT(
        {
            limitAddressSpace();
            Matrix m(INT32_MAX, 1);
        },
        testing::ExitedWithCode(1), "^Not memory for Matrix: Cannot allocate memory\n$");
    EXPECT_EXIT(
        {
            limitAddressSpace();
            Matrix m(2, INT32_MAX);
        },
        testing::ExitedWithCode(1), "^Not memory for Vector: Cannot allocate memory\n$");
#endif
}

} // namespace
