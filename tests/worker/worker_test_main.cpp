// The worker tests need a QCoreApplication (the worker's reports arrive through its event loop).
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "tests/support/temp_dir.h"

int main(int argc, char* argv[]) {
    kvb::test::EnsurePrivateRuntimeDir();
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
