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
constexpr int kTextInset = 10;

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

LogPane::LogPane(QWidget* parent, LogPaneControls& controls) : c_(controls) {
    c_.Memo1 = new QPlainTextEdit(parent);
    c_.Memo1->setObjectName("Memo1");
    c_.Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    c_.Memo1->setTabChangesFocus(false);
    c_.Memo1->setToolTip(QStringLiteral("Okno logów"));
    c_.Memo1->setFrameShape(QFrame::Panel);
    c_.Memo1->setFrameShadow(QFrame::Plain);
    QPalette palette = c_.Memo1->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    palette.setColor(QPalette::Text, Qt::black);
    c_.Memo1->setPalette(palette);
    BuildMenu();
}

void LogPane::BuildMenu() {
    c_.Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    c_.MemoMenu = new QMenu(c_.Memo1);
    c_.MemoMenu->setObjectName("MemoMenu");
    c_.Wyczy1 = c_.MemoMenu->addAction(QStringLiteral("Wyczyść"));
    c_.Wyczy1->setObjectName("Wyczy1");
    c_.Kopiuj1 = c_.MemoMenu->addAction(QStringLiteral("Kopiuj"));
    c_.Kopiuj1->setObjectName("Kopiuj1");
    c_.Zapiszdopliku1 = c_.MemoMenu->addAction(QStringLiteral("Zapisz do pliku"));
    c_.Zapiszdopliku1->setObjectName("Zapiszdopliku1");
    c_.MemoMenu->addSeparator();
    const auto option = [this](const QString& text, const char* name, bool checked) {
        QAction* action = c_.MemoMenu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        action->setChecked(checked);
        return action;
    };
    c_.logMemo = option(QStringLiteral("Log"), "logMemo", true);
    c_.logClearOnStart = option(QStringLiteral("Czysc Automatycznie"), "logClearOnStart", true);
    c_.logDebug = option(QStringLiteral("Debug"), "logDebug", false);

    connect(c_.Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { c_.MemoMenu->popup(c_.Memo1->viewport()->mapToGlobal(at)); });
    connect(c_.Wyczy1, &QAction::triggered, this, [this] { Wyczy1Click(); });
    connect(c_.Kopiuj1, &QAction::triggered, this, [this] { Kopiuj1Click(); });
    connect(c_.Zapiszdopliku1, &QAction::triggered, this, [this] { Zapiszdopliku1Click(); });
}

void LogPane::ResetLogPane() {
    c_.Memo1->document()->setDocumentMargin(kTextInset);
    EmptyLogPane();
    const QFontMetricsF metrics(c_.Memo1->font());
    c_.Memo1->setTabStopDistance(kTabStopDialogUnits * metrics.averageCharWidth() / 4.0);
    c_.Memo1->viewport()->update();
}

void LogPane::EmptyLogPane() {
    c_.Memo1->clear();
    paneHoldsOneEmptyLine_ = false;
}

bool LogPane::LogPaneEmpty() const { return c_.Memo1->document()->isEmpty() && !paneHoldsOneEmptyLine_; }

int LogPane::LineCount() const { return LogPaneEmpty() ? 0 : c_.Memo1->document()->blockCount(); }

void LogPane::AppendLogLine(const std::u16string& line) {
    const QString text = QString::fromStdU16String(line);
    QTextDocument* document = c_.Memo1->document();
    if (document->isEmpty() && paneHoldsOneEmptyLine_) {
        // Appending would fill the empty first line instead of adding a line after it.
        QTextCursor end(document);
        end.movePosition(QTextCursor::End);
        end.insertBlock();
        end.insertText(text);
    } else {
        c_.Memo1->appendPlainText(text);
    }
    paneHoldsOneEmptyLine_ = document->isEmpty();
}

std::optional<QString> LogPane::SaveLogText(const QString& path) const {
    QByteArray bytes;
    // An empty pane still has one empty block, which is no line.
    if (!LogPaneEmpty()) {
        for (QTextBlock block = c_.Memo1->document()->firstBlock(); block.isValid(); block = block.next()) {
            bytes += block.text().toUtf8();
            bytes += "\r\n";
        }
    }
    const QByteArray nativePath = path.toLocal8Bit();
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || !WriteAll(fd, bytes) || ::close(fd) != 0) {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        return QStringLiteral("Cannot create file \"%1\". %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
    }
    return std::nullopt;
}

void LogPane::Wyczy1Click() {
    ResetLogPane();
    emit cleared();
}

void LogPane::Kopiuj1Click() {
    // Only selects: the user copies with the platform's own key.
    c_.Memo1->selectAll();
}

void LogPane::Zapiszdopliku1Click() {
    QWidget* const window = c_.Memo1->window();
    const QString& start = saveDialogDirectory_;
    const QString path = saveFileChooser_ ? saveFileChooser_(window, start)
                                          : QFileDialog::getSaveFileName(window, QStringLiteral("Zapisz jako"), start);
    if (path.isEmpty()) return;
    if (const auto error = SaveLogText(path)) emit saveFailed(*error);
}

}  // namespace kvb
