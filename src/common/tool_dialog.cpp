/*
 * Base of the program's small non-modal windows. It sets the window flags and cream background
 * once, and re-centres on each show the program itself causes.
 */
#include "common/tool_dialog.h"

#include "common/form_controls.h"
#include "common/window_placement.h"

#include <QShowEvent>

namespace kv7m {

ToolDialog::ToolDialog(QWidget* parent, Placement placement, Qt::WindowFlags kind)
    : QDialog(parent, kind | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint), m_placement(placement)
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
    // Spontaneous show events come from the system, such as restoring a minimised window, and must
    // leave the position alone.
    if (!event->spontaneous())
        m_placement == Placement::OnScreen ? centreOnScreen(this) : centreOnOwner(this);
    QDialog::showEvent(event);
}

}  // namespace kv7m
