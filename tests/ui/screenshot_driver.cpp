// Opens the real window beside the sample maps, connects to a port, loads a device type, reads
// the first group of registers and saves a picture of the window.
//   kvb10cfg_screenshot PORT DEVICE OUTPUT.png
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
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

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kvb10cfg"));
    if (argc != 4) {
        std::fprintf(stderr, "usage: kvb10cfg_screenshot PORT DEVICE OUTPUT.png\n");
        return 2;
    }
    const QString port = QString::fromLocal8Bit(argv[1]);
    const QString device = QString::fromLocal8Bit(argv[2]);
    const QString output = QString::fromLocal8Bit(argv[3]);

    // The maps lie beside this program; settings and log go to a scratch directory.
    QTemporaryDir scratch;
    const std::filesystem::path dataDirectory = scratch.path().toStdString();
    kvb::ProgramFiles files{QApplication::applicationDirPath().toStdString(), dataDirectory / "kvb10cfg.INI",
                            dataDirectory / "kvb10cfg.log"};
    kvb::TForm1 form(files);
    TerminalPresenter presenter;
    form.SetMessagePresenter(&presenter);
    form.resize(1060, 600);
    form.show();
    Settle();

    form.ComCBoxEnter();
    form.ComCBox->setEditText(port);
    form.ComCBoxSelect();
    form.cbxDeviceEnter();
    form.cbxDevice->setEditText(device);
    form.cbxDeviceSelect();
    Settle();

    // The first two groups are opened and read, then the first register is picked.
    kvb::RegisterTreeModel* model = form.TreeModel();
    QModelIndex firstRegister;
    for (int row = 0, read = 0; row < model->rowCount() && read < 2; ++row) {
        const QModelIndex group = model->index(row, 0);
        if (model->rowCount(group) == 0) continue;
        form.VT->expand(group);
        form.VT->setCurrentIndex(group);
        form.VTClick();
        form.VTColumnDblClick(group);
        if (!firstRegister.isValid()) firstRegister = model->index(0, 0, group);
        ++read;
    }
    if (firstRegister.isValid()) {
        form.VT->setCurrentIndex(firstRegister);
        form.VTClick();
    }
    Settle();
    if (!form.grab().save(output)) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    form.close();
    return 0;
}
