#pragma once
// Qt's own texts (dialog buttons, the save dialog) in Polish, like the rest of the window.
#include <QCoreApplication>

namespace kvb {

// Loads Qt's Polish translations, whatever the system's language; false when they are missing
// (Qt's texts then stay English).
bool InstallPolishTranslations(QCoreApplication& application);

}  // namespace kvb
