#include "common/window_placement.h"

#include <QScreen>
#include <QWidget>

namespace kv7m {

namespace {

void centreAt(QWidget* window, const QPoint& centre)
{
    // Frame geometry includes the title bar, so the whole window is centred and not just its
    // client area.
    QRect frame = window->frameGeometry();
    frame.moveCenter(centre);
    window->move(frame.topLeft());
}

}  // namespace

void centreOnOwner(QWidget* window)
{
    // window() climbs to the top-level window, so a dialog parented to an inner widget still
    // centres over the main window.
    if (const QWidget* owner = window->parentWidget())
        centreAt(window, owner->window()->frameGeometry().center());
}

void centreOnScreen(QWidget* window)
{
    const QWidget* owner = window->parentWidget();
    // availableGeometry leaves out taskbars and docks.
    if (const QScreen* display = owner ? owner->screen() : window->screen())
        centreAt(window, display->availableGeometry().center());
}

void present(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace kv7m
