#include "common/tool_dialog.h"

#include "common/form_controls.h"
#include "common/window_placement.h"

#include <QShowEvent>

namespace kv7m {

ToolDialog::ToolDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setModal(false);
    paintCream(this);
}

void ToolDialog::openWindow()
{
    present(this);
}

void ToolDialog::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        centreOnOwner(this);
    QDialog::showEvent(event);
}

}  // namespace kv7m
