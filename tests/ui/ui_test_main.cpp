// The window tests need a QApplication before anything else, on the offscreen platform and with
// a private runtime directory.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "tests/support/temp_dir.h"
#include "ui/polish_translations.h"

int main(int argc, char* argv[]) {
    kvb::test::EnsurePrivateRuntimeDir();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kvb10cfg"));
    kvb::InstallPolishTranslations(application);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
