#pragma once

#include <QDialog>

namespace kv7m {

// A small window of the program over the main window: fixed size, on top, cream, not modal, and
// centred on its owner whenever it is opened (a window the system restores stays where it was).
class ToolDialog : public QDialog {
    Q_OBJECT
public:
    explicit ToolDialog(QWidget* parent = nullptr);

    // Shows the window, raised and active.
    void openWindow();

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace kv7m
