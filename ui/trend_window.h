#pragma once
// The trend of the window's recordings in a window of its own, "Wykres": it comes up when a run
// starts without taking the focus from the main window, follows the run, and stays open after the
// stop so the run can be looked over and saved. It can be made as large as the screen, apart
// from the main window's fixed layout.
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>

#include "record/trend_store.h"
#include "ui/trend_view.h"

namespace kvb {

class TrendWindow : public QWidget {
    Q_OBJECT
public:
    // A window of its own above `owner`, closed with it.
    explicit TrendWindow(QWidget* owner);

    TrendView& View() const { return *view_; }

    // Shows the run of `store`, kept while shown, named `title`, from its start; the saves propose
    // `saveBaseName` (a path without an extension). The first time the window comes up over `area` (global coordinates), after
    // that where the user left it.
    void ShowRun(std::shared_ptr<const TrendStore> store, const QString& title, const QString& saveBaseName,
                 const QRect& area);
    // `store` has new ticks: shown, they are drawn.
    void TicksAppended(const TrendStore& store);

private:
    std::shared_ptr<const TrendStore> store_;
    TrendView* view_;
    bool placed_ = false;
};

}  // namespace kvb
