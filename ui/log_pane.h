#pragma once
// The log pane Memo1: its lines, its menu with the log options, and saving, copying and clearing.
#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <functional>
#include <optional>
#include <string>

namespace kvb {

// The save dialog of the log pane: returns the chosen file, or an empty text when cancelled.
using SaveFileChooser = std::function<QString(QWidget* parent, const QString& startDirectory)>;

class LogPane : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LogPane(QWidget* parent);

    void SetSaveFileChooser(SaveFileChooser chooser) { saveFileChooser_ = std::move(chooser); }
    void SetSaveDirectory(const QString& directory) { saveDialogDirectory_ = directory; }

    // Empties the pane and sets its margins and tab stops.
    void ResetLogPane();
    // Removes the text only; margins and tab stops stay.
    void EmptyLogPane();
    bool LogPaneEmpty() const;
    // The "Log" option: whether exchanges and runs write their lines here.
    bool LogChecked() const { return logMemo->isChecked(); }
    // The "Debug" option: exchanges also log their frames.
    bool DebugChecked() const { return logDebug->isChecked(); }
    bool ClearsOnStart() const { return logClearOnStart->isChecked(); }
    // The pane's line count; none when empty.
    int LineCount() const;
    void AppendLogLine(const std::u16string& line);
    // The pane's lines, each ended by CR LF, in UTF-8. Returns the system's error text on failure.
    std::optional<QString> SaveLogText(const QString& path) const;

    void Wyczy1Click();
    void Kopiuj1Click();
    void Zapiszdopliku1Click();

signals:
    // "Wyczyść" emptied the pane; what else it clears belongs to the window.
    void cleared();
    // Saving the pane failed with this text.
    void saveFailed(const QString& error);

private:
    void BuildMenu();

    QMenu* MemoMenu = nullptr;
    QAction* Wyczy1 = nullptr;
    QAction* Kopiuj1 = nullptr;
    QAction* Zapiszdopliku1 = nullptr;
    QAction* logMemo = nullptr;
    QAction* logClearOnStart = nullptr;
    QAction* logDebug = nullptr;

    SaveFileChooser saveFileChooser_;
    QString saveDialogDirectory_;
    // The text control cannot tell an empty pane from one holding a single empty line.
    bool paneHoldsOneEmptyLine_ = false;
};

}  // namespace kvb
