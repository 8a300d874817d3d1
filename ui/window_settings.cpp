#include "ui/window_settings.h"

#include <QRegularExpression>
#include <QSettings>
#include <QStringList>

namespace kvb {

int LenientInteger(const QString& text, int fallback) {
    static const QRegularExpression pattern(QStringLiteral(R"(^(?:([+-]?\d+)|(?:0[xX]|\$)([0-9A-Fa-f]+))$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) return fallback;
    bool ok = false;
    const int value = match.capturedLength(1) > 0 ? match.captured(1).toInt(&ok, 10) : match.captured(2).toInt(&ok, 16);
    return ok ? value : fallback;
}

namespace {

// Verbatim text; a comma in a hand-edited file makes the INI reader split the value.
QString TextValue(const QSettings& settings, const QString& key, const QString& fallback) {
    const QVariant value = settings.value(key);
    if (!value.isValid()) return fallback;
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(u',');
    return value.toString();
}

}  // namespace

WindowSettings ReadWindowSettings(const QString& path) {
    const QSettings ini(path, QSettings::IniFormat);
    WindowSettings s;
    const WindowSettings defaults;
    s.Top = LenientInteger(TextValue(ini, "Form/Top", {}), defaults.Top);
    s.Left = LenientInteger(TextValue(ini, "Form/Left", {}), defaults.Left);
    s.Height = LenientInteger(TextValue(ini, "Form/Height", {}), defaults.Height);
    s.Width = LenientInteger(TextValue(ini, "Form/Width", {}), defaults.Width);
    s.Split = LenientInteger(TextValue(ini, "Form/Split", {}), defaults.Split);
    s.Interval = TextValue(ini, "Rejestracja/Interval", defaults.Interval);
    s.Slave = TextValue(ini, "Data/Slave", defaults.Slave);
    s.GeometryStored = ini.contains("Form/Height") && ini.contains("Form/Width");
    return s;
}

bool WriteWindowSettings(const QString& path, const WindowSettings& s) {
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue("Form/Top", s.Top);
    ini.setValue("Form/Left", s.Left);
    ini.setValue("Form/Height", s.Height);
    ini.setValue("Form/Width", s.Width);
    ini.setValue("Form/Split", s.Split);
    ini.setValue("Rejestracja/Interval", s.Interval);
    ini.setValue("Data/Slave", s.Slave);
    ini.sync();
    return ini.status() == QSettings::NoError;
}

}  // namespace kvb
