/*
 * Loads Qt's own Polish (Poland) "qtbase" translation from Qt's translations directory and
 * installs it on the application, which becomes the translator's parent.
 */
#include "ui/polish_translations.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kvb {

bool InstallPolishTranslations(QCoreApplication& application) {
    auto* translator = new QTranslator(&application);
    if (!translator->load(QLocale(QLocale::Polish, QLocale::Poland), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // A translator that did not load is freed at once, so nothing is installed.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace kvb
