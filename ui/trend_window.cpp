#include "ui/trend_window.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/form_widgets.h"

namespace kvb {

namespace {

constexpr QSize kSmallest(480, 300);

}  // namespace

// A window that belongs to the main window (the window manager keeps it above that one, so a click
// on the record button or the tree does not bury it) and can still be made as large as the screen.
TrendWindow::TrendWindow(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                         Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TrendWindow"));
    setWindowTitle(QStringLiteral("Wykres"));
    // The main window keeps the focus: the user goes on with the record button and the keyboard.
    setAttribute(Qt::WA_ShowWithoutActivating);
    view_ = Named(new TrendView(this), "TrendView");
    auto* whole = Named(new QPushButton(QStringLiteral("Pokaż całość"), this), "btWholeRun");
    auto* savePng = Named(new QPushButton(QStringLiteral("Zapisz PNG…"), this), "btSavePng");
    auto* saveCsv = Named(new QPushButton(QStringLiteral("Zapisz CSV…"), this), "btSaveCsv");
    connect(whole, &QPushButton::clicked, view_, &TrendView::ShowWholeRun);
    connect(savePng, &QPushButton::clicked, view_, &TrendView::SaveAsPng);
    connect(saveCsv, &QPushButton::clicked, view_, &TrendView::SaveAsCsv);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(whole);
    buttons->addStretch(1);
    buttons->addWidget(savePng);
    buttons->addWidget(saveCsv);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(view_, 1);
    layout->addLayout(buttons);
    setMinimumSize(kSmallest);
}

void TrendWindow::ShowRun(std::shared_ptr<const TrendStore> store, const QString& title,
                          const QString& saveBaseName, const QRect& area) {
    // The view lets go of the run shown before that run may go.
    view_->SetStore(store.get());
    store_ = std::move(store);
    view_->SetSaveBaseName(saveBaseName);
    setWindowTitle(QStringLiteral("Wykres – %1").arg(title));
    if (!placed_) {
        setGeometry(QRect(area.topLeft(), area.size().expandedTo(kSmallest)));
        placed_ = true;
    }
    show();
}

void TrendWindow::TicksAppended(const TrendStore& store) {
    if (&store == store_.get()) view_->TicksAppended();
}

}  // namespace kvb
