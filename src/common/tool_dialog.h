#pragma once

#include <QDialog>

namespace kv7m {

// A small window of the program over the main window: fixed size, on top, cream, not modal, and
// centred on its owner (or on the screen) whenever it is opened (a window the system restores
// stays where it was).
class ToolDialog : public QDialog {
    Q_OBJECT
public:
    enum class Placement { OnOwner, OnScreen };

    explicit ToolDialog(QWidget* parent = nullptr, Placement placement = Placement::OnOwner,
                        Qt::WindowFlags kind = Qt::Dialog);

    // Shows the window, raised and active.
    void openWindow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Placement m_placement;
};

}  // namespace kv7m
