/*
 * Builds the widget that pairs an editor's grid with its buttons: a QTableView over the editor's
 * model on the left and a column of buttons on the right. Each button is connected straight to one
 * editor slot. For graduation tables, the volume check box both sends the user's choice to the
 * editor and follows the editor's largeVolumeShown signal. The panel keeps no table data of its
 * own.
 */
#include "editors/point_table_panel.h"

#include "common/form_controls.h"
#include "editors/point_table_editor.h"
#include "editors/point_table_model.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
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
    // Editing starts on any trigger, including moving to a cell or pressing a key.
    m_grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Compact rows, so that a good part of the 352 is in sight at once.
    QHeaderView* rows = m_grid->verticalHeader();
    rows->setDefaultAlignment(Qt::AlignCenter);
    // This 37-pixel row-header width is counted again in the grid's minimum width below.
    rows->setMinimumWidth(37);
    rows->setMinimumSectionSize(0);
    // Row height follows the font, plus 6 pixels of padding.
    rows->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* columns = m_grid->horizontalHeader();
    // A width given in names wins. A width of 0 fits the heading plus 16 pixels, but never less
    // than 110: a heading 140 pixels wide gives 156, and one 60 wide gives 110. Headings are read
    // at this point, so they must already be set on the model for the fit to count.
    const auto widthOf = [&](int given, int column) {
        return given > 0 ? given
                         : std::max(110, m_grid->fontMetrics().horizontalAdvance(editor.model().heading(column)) + 16);
    };
    const int firstWidth = widthOf(names.firstWidth, PointTableModel::FirstColumn);
    const int secondWidth = widthOf(names.secondWidth, PointTableModel::SecondColumn);
    m_grid->setColumnWidth(PointTableModel::FirstColumn, firstWidth);
    m_grid->setColumnWidth(PointTableModel::SecondColumn, secondWidth);
    columns->setStretchLastSection(true);
    // The minimum width adds the row header, both columns, the vertical scroll bar and 8 pixels,
    // so neither column is squeezed. The minimum height is 420.
    m_grid->setMinimumSize(37 + firstWidth + secondWidth + m_grid->verticalScrollBar()->sizeHint().width() + 8, 420);
    m_grid->setAccessibleName(editor.model().heading(PointTableModel::FirstColumn));

    auto* buttons = new QVBoxLayout;
    // Each button calls one parameterless editor slot directly.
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
    // Only panels given a volume box name get the check box.
    if (names.volumeBox) {
        m_volumeBox = newCheckBox(names.volumeBox, point_table_text::VolumeBox, this);
        buttons->addWidget(m_volumeBox);
        // This uses clicked rather than toggled, so the setChecked from largeVolumeShown below
        // does not send the loaded unit back to the editor as a user choice.
        connect(m_volumeBox, &QCheckBox::clicked, &editor, &PointTableEditor::chooseLargeVolume);
        connect(&editor, &PointTableEditor::largeVolumeShown, m_volumeBox, &QCheckBox::setChecked);
    }
    buttons->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
}

}  // namespace kv7m
