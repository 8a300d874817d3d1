// The log pane Memo1: its set-up, options and commands.
#include <QFileDialog>
#include <QFontMetrics>
#include <QTextBlock>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "ui/log_pane.h"

namespace kvb {

namespace {

// Tab stops every 45 dialog units; a dialog unit is a quarter of the average character width.
constexpr int kTabStopDialogUnits = 45;
// The document margin, in pixels, that ResetLogPane sets around the text.
constexpr int kTextInset = 10;

// A single write may take fewer bytes than asked, so this loops until all are out. For example,
// with 10 bytes and a first write of 4, the next write starts 4 bytes in with 6 left. It retries
// on EINTR; any other failure returns false and leaves errno for the caller to read.
bool WriteAll(int fd, const QByteArray& bytes) {
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, static_cast<std::size_t>(left));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        at += written;
        left -= written;
    }
    return true;
}

}  // namespace

LogPane::LogPane(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName("Memo1");
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(false);
    setToolTip(QStringLiteral("Okno logów"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Plain);
    // The base takes the button colour so the pane matches the panels around it, with black text
    // on top.
    QPalette colours = palette();
    colours.setColor(QPalette::Base, colours.color(QPalette::Button));
    colours.setColor(QPalette::Text, Qt::black);
    setPalette(colours);
    BuildMenu();
}

void LogPane::BuildMenu() {
    setContextMenuPolicy(Qt::CustomContextMenu);
    MemoMenu = new QMenu(this);
    MemoMenu->setObjectName("MemoMenu");
    Wyczy1 = MemoMenu->addAction(QStringLiteral("Wyczyść"));
    Wyczy1->setObjectName("Wyczy1");
    Kopiuj1 = MemoMenu->addAction(QStringLiteral("Kopiuj"));
    Kopiuj1->setObjectName("Kopiuj1");
    Zapiszdopliku1 = MemoMenu->addAction(QStringLiteral("Zapisz do pliku"));
    Zapiszdopliku1->setObjectName("Zapiszdopliku1");
    MemoMenu->addSeparator();
    const auto option = [this](const QString& text, const char* name, bool checked) {
        QAction* action = MemoMenu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        action->setChecked(checked);
        return action;
    };
    logMemo = option(QStringLiteral("Log"), "logMemo", true);
    logClearOnStart = option(QStringLiteral("Czysc Automatycznie"), "logClearOnStart", true);
    logDebug = option(QStringLiteral("Debug"), "logDebug", false);

    // For a scroll area, the requested point arrives in the viewport's coordinates, so the
    // viewport maps it to the screen.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { MemoMenu->popup(viewport()->mapToGlobal(at)); });
    connect(Wyczy1, &QAction::triggered, this, [this] { Wyczy1Click(); });
    connect(Kopiuj1, &QAction::triggered, this, [this] { Kopiuj1Click(); });
    connect(Zapiszdopliku1, &QAction::triggered, this, [this] { Zapiszdopliku1Click(); });
}

// It empties first, then measures the current font. For example, an average character width of 8
// px gives 45 × 8 / 4 = 90 px between tab stops.
void LogPane::ResetLogPane() {
    document()->setDocumentMargin(kTextInset);
    EmptyLogPane();
    const QFontMetricsF metrics(font());
    setTabStopDistance(kTabStopDialogUnits * metrics.averageCharWidth() / 4.0);
    viewport()->update();
}

void LogPane::EmptyLogPane() {
    clear();
    // After clear() the control holds nothing, so the single-empty-line mark must drop with it.
    paneHoldsOneEmptyLine_ = false;
}

// isEmpty() is true both for no text and for one empty line, so the flag tells the two apart.
bool LogPane::LogPaneEmpty() const { return document()->isEmpty() && !paneHoldsOneEmptyLine_; }

// An empty document still counts one block, so an empty pane reports 0 explicitly.
int LogPane::LineCount() const { return LogPaneEmpty() ? 0 : document()->blockCount(); }

void LogPane::AppendLogLine(const std::u16string& line) {
    const QString text = QString::fromStdU16String(line);
    QTextDocument* lines = document();
    // Tracing two appends: appending "" to an empty pane leaves isEmpty() true, so the flag rises.
    // Appending "abc" next takes this branch and gives the two lines "" and "abc".
    if (lines->isEmpty() && paneHoldsOneEmptyLine_) {
        // Appending would fill the empty first line instead of adding a line after it.
        QTextCursor end(lines);
        end.movePosition(QTextCursor::End);
        end.insertBlock();
        end.insertText(text);
    } else {
        appendPlainText(text);
    }
    paneHoldsOneEmptyLine_ = lines->isEmpty();
}

// An empty pane writes an empty file rather than one CR LF.
std::optional<QString> LogPane::SaveLogText(const QString& path) const {
    QByteArray bytes;
    // An empty pane still has one empty block, which is no line.
    if (!LogPaneEmpty()) {
        for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
            bytes += block.text().toUtf8();
            bytes += "\r\n";
        }
    }
    const QByteArray nativePath = path.toLocal8Bit();
    // O_TRUNC replaces an existing file. The 0666 mode is narrowed by the process umask.
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || !WriteAll(fd, bytes) || ::close(fd) != 0) {
        // errno is saved before the second close so that the message names the failing call's
        // error.
        const int error = errno;
        if (fd >= 0) ::close(fd);
        return QStringLiteral("Cannot create file \"%1\". %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
    }
    return std::nullopt;
}

void LogPane::Wyczy1Click() {
    // It resets rather than only empties, so margins and tab stops follow the current font.
    ResetLogPane();
    emit cleared();
}

void LogPane::Kopiuj1Click() {
    // Only selects: the user copies with the platform's own key.
    selectAll();
}

void LogPane::Zapiszdopliku1Click() {
    QWidget* const owner = window();
    const QString& start = saveDialogDirectory_;
    // A chooser set through SetSaveFileChooser replaces the Qt dialog. An empty path means
    // cancelled, and nothing is written.
    const QString path = saveFileChooser_ ? saveFileChooser_(owner, start)
                                          : QFileDialog::getSaveFileName(owner, QStringLiteral("Zapisz jako"), start);
    if (path.isEmpty()) return;
    // The failure is emitted rather than shown, leaving its display to whoever listens.
    if (const auto error = SaveLogText(path)) emit saveFailed(*error);
}

}  // namespace kvb
