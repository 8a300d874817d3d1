// The device type list "Typ:" and the slave address field that reloads the chosen map.
#include <filesystem>

#include "regmap/device_catalogue.h"
#include "regmap/errors.h"
#include "regmap/map_file.h"
#include "ui/main_window.h"

namespace kvb {

namespace {

std::vector<std::string> DirectoryTexts(const std::vector<std::filesystem::path>& directories) {
    return {directories.begin(), directories.end()};
}

}  // namespace

void TForm1::cbxDeviceEnter() {
    transducer_->OfferDeviceTypes(ListDeviceTypes(DirectoryTexts(files_.mapDirectories)));
}

void TForm1::cbxDeviceSelect() {
    SetCalibrationView(false);
    const std::string path =
        FindDeviceType(DirectoryTexts(files_.mapDirectories), transducer_->DeviceType().toStdString());
    std::unique_ptr<OpenedMapFile> file;
    try {
        // Opened first: a file that cannot be opened leaves the previous map and state as they were.
        file = std::make_unique<OpenedMapFile>(path);
    } catch (const MapLoadError& e) {
        ShowError(QString::fromUtf8(e.what()));
        return;
    }

    if (marks_.Recording) recorder_->StopRecording();
    HighlightTimer->stop();
    treeModel_->BeginReplaceMap();
    marks_.GroupRead = false;
    ++mapGeneration_;
    std::optional<QString> failure;
    try {
        ReadOpenedMap(map_, *file, [this] { SetCalibrationView(true); });
        CollapseAll(map_);
    } catch (const std::exception& e) {  // MapLoadError, or anything a damaged file provokes
        failure = QString::fromUtf8(e.what());
    }
    file.reset();
    treeModel_->EndReplaceMap();
    HandMapToWorker();
    ApplyNodeFlags();
    if (failure) ShowError(*failure);
}

void TForm1::RestoreDeviceType(const QString& name) {
    std::error_code ignored;
    if (name.isEmpty() ||
        !std::filesystem::is_regular_file(FindDeviceType(DirectoryTexts(files_.mapDirectories), name.toStdString()), ignored))
        return;
    transducer_->ShowDeviceType(name);
    cbxDeviceSelect();
}

void TForm1::eSlaveChange() {
    if (!transducer_->DeviceType().isEmpty()) cbxDeviceSelect();
}

}  // namespace kvb
