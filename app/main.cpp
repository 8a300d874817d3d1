// Program start: the application and its title, the main window, then the hidden help window.
#include <QApplication>

#include "ui/geometry_report.h"
#include "ui/help_window.h"
#include "ui/main_window.h"
#include "ui/polish_translations.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kvb10cfg"));
    kvb::InstallPolishTranslations(application);

    kvb::TForm1 form1(kvb::TForm1::FilesOfRunningProgram());
    kvb::TForm2 form2;
    form1.SetHelpWindow(&form2);

    // Closing the main window ends the program, even while the help window is open.
    form2.setAttribute(Qt::WA_QuitOnClose, false);
    form1.show();
    kvb::StartGeometryReportIfAsked(&application);
    return QApplication::exec();
}
