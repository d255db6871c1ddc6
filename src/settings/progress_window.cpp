/*
 * Shows a window with a single green progress bar and a caption, and holds the busy cursor.
 * ProgressDisplay calls present, moveTo and dismiss only for the owner that holds the window.
 */
#include "settings/progress_window.h"

#include "common/window_placement.h"

#include <QGuiApplication>
#include <QProgressBar>
#include <QVBoxLayout>

namespace kv7m {

ProgressWindow::ProgressWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmProgressBar"));
    // The bar is parented to this widget, so Qt deletes it along with the window.
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ProgressBar"));
    m_bar->setTextVisible(false);
    QPalette green = m_bar->palette();
    green.setColor(QPalette::Highlight, QColor(0, 160, 0));
    m_bar->setPalette(green);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bar);
    resize(691, 28);
}

ProgressWindow::~ProgressWindow()
{
    // Restores the override cursor if the window is destroyed while busy. Without this the wait
    // cursor would stay.
    setBusy(false);
}

void ProgressWindow::present(const QString& caption, int maximum)
{
    setWindowTitle(caption);
    m_bar->setAccessibleName(caption);
    m_bar->setRange(0, maximum);
    m_bar->setValue(0);
    // The window is centred before show, so it first appears in place.
    centreOnScreen(this);
    show();
    raise();
}

void ProgressWindow::moveTo(int position)
{
    m_bar->setValue(position);
}

void ProgressWindow::dismiss()
{
    hide();
}

void ProgressWindow::setBusy(bool busy)
{
    // The override cursor is a stack: push and pop it exactly once per busy period.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

}  // namespace kv7m
