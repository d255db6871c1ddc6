#pragma once

#include "settings/progress_display.h"

#include <QWidget>

class QProgressBar;

namespace kv7m {

// The progress window of the long operations: a small tool window on top, centred on the screen,
// with one progress bar and no close button; its caption names the operation.
class ProgressWindow : public QWidget, public ProgressDisplay {
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget* parent = nullptr);
    ~ProgressWindow() override;

    void setBusy(bool busy) override;

private:
    void present(const QString& caption, int maximum) override;
    void moveTo(int position) override;
    void dismiss() override;

    QProgressBar* m_bar;
    bool m_busy = false;
};

}  // namespace kv7m
