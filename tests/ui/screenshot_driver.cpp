// Opens the real window beside the sample maps, connects to a port, loads a device type, reads
// the first group of registers and saves a picture of the window. With --calibration it runs a
// calibration of "R2" instead and takes the picture while the run goes on.
//   kvb10cfg_screenshot PORT DEVICE OUTPUT.png [--calibration]
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <cstdio>

#include "ui/main_window.h"

namespace {

// No one is there to close a box: messages go to the terminal.
class TerminalPresenter : public kvb::MessagePresenter {
public:
    void ShowError(QWidget*, const QString& message) override { std::fprintf(stderr, "%s\n", qPrintable(message)); }
    void ShowMessage(QWidget*, const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
};

void Settle() {
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
}

// The register tree, found as the window names it.
QTreeView& Tree(kvb::TForm1& form) { return *form.findChild<QTreeView*>("VT"); }

// The first two groups are opened and read, then the first register is picked.
void ReadFirstGroups(kvb::TForm1& form) {
    kvb::RegisterTreeModel* model = form.TreeModel();
    QModelIndex firstRegister;
    for (int row = 0, read = 0; row < model->rowCount() && read < 2; ++row) {
        const QModelIndex group = model->index(row, 0);
        if (model->rowCount(group) == 0) continue;
        Tree(form).expand(group);
        Tree(form).setCurrentIndex(group);
        form.VTClick();
        form.VTColumnDblClick(group);
        if (!firstRegister.isValid()) firstRegister = model->index(0, 0, group);
        ++read;
    }
    if (firstRegister.isValid()) {
        Tree(form).setCurrentIndex(firstRegister);
        form.VTClick();
    }
}

// "R2" clicked in the tree, then "Kalibracja" at a short period; the run goes on for a few seconds.
void RunCalibration(kvb::TForm1& form) {
    const kvb::RegisterNode* r2 = kvb::FindNodeByName(form.Map(), u"R2");
    if (r2 == nullptr) return;
    const QModelIndex index = form.TreeModel()->IndexOf(r2);
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) Tree(form).expand(up);
    Tree(form).setCurrentIndex(index);
    form.VTClick();
    form.findChild<QLineEdit*>("ePeriod")->setText(QStringLiteral("50"));
    form.Recording().ePeriodExit();
    form.Recording().mnKalibracjaClick();
    QEventLoop running;
    QTimer::singleShot(4000, &running, &QEventLoop::quit);
    running.exec();
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kvb10cfg"));
    const bool calibration = argc == 5 && QString::fromLocal8Bit(argv[4]) == QStringLiteral("--calibration");
    if (argc != 4 && !calibration) {
        std::fprintf(stderr, "usage: kvb10cfg_screenshot PORT DEVICE OUTPUT.png [--calibration]\n");
        return 2;
    }
    const QString port = QString::fromLocal8Bit(argv[1]);
    const QString device = QString::fromLocal8Bit(argv[2]);
    const QString output = QString::fromLocal8Bit(argv[3]);

    // The maps lie beside this program; settings and log go to a scratch directory.
    QTemporaryDir scratch;
    const std::filesystem::path dataDirectory = scratch.path().toStdString();
    const std::filesystem::path programDirectory = QApplication::applicationDirPath().toStdString();
    kvb::ProgramFiles files{{programDirectory}, dataDirectory / "kvb10cfg.INI", dataDirectory / "kvb10cfg.log",
                            programDirectory};
    kvb::TForm1 form(files);
    TerminalPresenter presenter;
    form.SetMessagePresenter(&presenter);
    form.resize(1060, 600);
    form.show();
    Settle();

    form.Connection().ComCBoxEnter();
    form.findChild<QComboBox*>("ComCBox")->setEditText(port);
    form.Connection().ComCBoxSelect();
    form.cbxDeviceEnter();
    form.findChild<QComboBox*>("cbxDevice")->setEditText(device);
    form.cbxDeviceSelect();
    Settle();

    if (calibration) {
        RunCalibration(form);
    } else {
        ReadFirstGroups(form);
    }
    Settle();
    if (!form.grab().save(output)) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    form.close();
    return 0;
}
