/*
 * Shows a running table transfer beside the editor: an action label and a progress bar over the
 * transfer's frames, both hidden when idle. The editor's signals drive it. transferShown sets the
 * action and restarts the bar, transferProgressed moves the bar directly, and transferHidden hides
 * both. Each show or hide is passed on as transferRunning.
 */
#include "editors/table_transfer_display.h"

#include "common/form_controls.h"
#include "editors/point_table_editor.h"
#include "protocol/paced_table_transfer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace kv7m {

TableTransferDisplay::TableTransferDisplay(PointTableEditor& editor, QWidget* parent) : QWidget(parent)
{
    m_action = newLabel("ActionName", point_table_text::Writing, this);
    m_action->hide();
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("TarTabProgress"));
    // Values from transferProgressed are frame counts, so the bar is full at the last frame.
    m_progress->setRange(0, PacedTableTransfer::kFrames);
    m_progress->setAccessibleName(QStringLiteral("Ход обмена таблицей"));
    m_progress->hide();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_action);
    layout->addWidget(m_progress, 1);
    // The window keeps its layout whether a transfer is shown or not.
    QSizePolicy keep = sizePolicy();
    // The widget's own policy, copied with size retention on, keeps the hidden label and bar
    // holding their space.
    keep.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(keep);
    m_action->setSizePolicy(keep);

    connect(&editor, &PointTableEditor::transferShown, this, &TableTransferDisplay::showTransfer);
    connect(&editor, &PointTableEditor::transferProgressed, m_progress, &QProgressBar::setValue);
    connect(&editor, &PointTableEditor::transferHidden, this, &TableTransferDisplay::hideTransfer);
}

void TableTransferDisplay::showTransfer(const QString& action)
{
    m_action->setText(action);
    m_action->show();
    // Otherwise a new transfer would briefly show the previous one's final value.
    m_progress->setValue(0);
    m_progress->show();
    emit transferRunning(true);
}

void TableTransferDisplay::hideTransfer()
{
    m_action->hide();
    m_progress->hide();
    emit transferRunning(false);
}

}  // namespace kv7m
