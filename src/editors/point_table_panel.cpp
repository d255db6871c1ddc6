#include "editors/point_table_panel.h"

#include "common/form_controls.h"
#include "editors/point_table_editor.h"
#include "editors/point_table_model.h"
#include "protocol/paced_table_transfer.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace kv7m {

PointTablePanel::PointTablePanel(PointTableEditor& editor, const PointTablePanelNames& names, QWidget* parent)
    : QWidget(parent)
{
    m_grid = new QTableView(this);
    m_grid->setObjectName(QLatin1String(names.grid));
    m_grid->setModel(&editor.model());
    m_grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Compact rows, so that a good part of the 352 is in sight at once.
    QHeaderView* rows = m_grid->verticalHeader();
    rows->setDefaultAlignment(Qt::AlignCenter);
    rows->setMinimumWidth(37);
    rows->setMinimumSectionSize(0);
    rows->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* columns = m_grid->horizontalHeader();
    const int columnWidth =
        std::max(110, m_grid->fontMetrics().horizontalAdvance(QStringLiteral("Корр. влажность, %")) + 16);
    m_grid->setColumnWidth(PointTableModel::FirstColumn, columnWidth);
    m_grid->setColumnWidth(PointTableModel::SecondColumn, columnWidth);
    columns->setStretchLastSection(true);
    m_grid->setMinimumSize(37 + 2 * columnWidth + m_grid->verticalScrollBar()->sizeHint().width() + 8, 420);
    m_grid->setAccessibleName(editor.model().heading(PointTableModel::FirstColumn));

    auto* buttons = new QVBoxLayout;
    const auto addButton = [&](const PointTablePanelNames::Button& button, void (PointTableEditor::*act)()) {
        QPushButton* control = newButton(button.name, button.caption, this);
        connect(control, &QPushButton::clicked, &editor, act);
        buttons->addWidget(control);
    };
    addButton(names.write, &PointTableEditor::write);
    addButton(names.read, &PointTableEditor::read);
    addButton(names.signature, &PointTableEditor::checkSignature);
    addButton(names.saveText, &PointTableEditor::saveText);
    addButton(names.loadText, &PointTableEditor::loadText);
    if (names.volumeBox) {
        m_volumeBox = newCheckBox(names.volumeBox, point_table_text::VolumeBox, this);
        buttons->addWidget(m_volumeBox);
        connect(m_volumeBox, &QCheckBox::clicked, &editor, &PointTableEditor::chooseLargeVolume);
        connect(&editor, &PointTableEditor::largeVolumeShown, m_volumeBox, &QCheckBox::setChecked);
    }
    buttons->addStretch(1);

    m_action = newLabel("ActionName", point_table_text::Writing, this);
    m_action->hide();
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("TarTabProgress"));
    m_progress->setRange(0, PacedTableTransfer::kFrames);
    m_progress->setAccessibleName(QStringLiteral("Ход обмена таблицей"));
    m_progress->hide();
    auto* transfer = new QHBoxLayout;
    transfer->addWidget(m_action);
    transfer->addWidget(m_progress, 1);
    buttons->addLayout(transfer);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    connect(&editor, &PointTableEditor::transferShown, this, &PointTablePanel::showTransfer);
    connect(&editor, &PointTableEditor::transferProgressed, m_progress, &QProgressBar::setValue);
    connect(&editor, &PointTableEditor::transferHidden, this, &PointTablePanel::hideTransfer);
}

void PointTablePanel::showTransfer(const QString& action)
{
    m_action->setText(action);
    m_action->show();
    m_progress->setValue(0);
    m_progress->show();
    emit transferRunning(true);
}

void PointTablePanel::hideTransfer()
{
    m_action->hide();
    m_progress->hide();
    emit transferRunning(false);
}

}  // namespace kv7m
