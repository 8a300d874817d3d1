#pragma once
// The transducer panel "Przetwornik": the device type, whose map the tree shows, the slave address,
// and the device's reset.
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <string>
#include <vector>

namespace kvb {

class TransducerPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit TransducerPanel(QWidget* parent);

    // The device type's text as shown, typed or picked.
    QString DeviceType() const { return cbxDevice->currentText(); }
    // The types found among the maps become the list's entries; the text shown stays.
    void OfferDeviceTypes(const std::vector<std::string>& types);
    // Shows a type without loading its map.
    void ShowDeviceType(const QString& type);
    // The slave address as typed.
    QString SlaveAddress() const { return eSlave->text(); }
    void ShowSlaveAddress(const QString& address);

signals:
    // The user enters the type list, which wants its entries now.
    void deviceListEntered();
    void deviceTypePicked();
    void slaveAddressChanged();
    void resetClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* cbxDevice = nullptr;
    QLineEdit* eSlave = nullptr;
    QPushButton* btReset = nullptr;
};

}  // namespace kvb
