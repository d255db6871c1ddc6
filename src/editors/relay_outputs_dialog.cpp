/*
 * Runs the relay settings window: a fixed grid with a heading row over eight relay rows, where
 * each relay's event and active state are picked from drop-down lists. A BlockExchange built from
 * the relay block description and given this dialog handles writing, reading and signature checks.
 * showBlock fills the grid from a block and shownBlock builds a block from the grid, one byte per
 * row, through the relay_block decode and encode functions. Any edit in progress is committed
 * before a button acts. Closing clears the relay cells and hides the window, which is kept for
 * reuse.
 */
#include "editors/relay_outputs_dialog.h"

#include "common/form_controls.h"
#include "common/window_placement.h"
#include "editors/relay_block.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kv7m {

namespace {

// One heading row sits above the eight relay rows.
constexpr int kRowCount = kRelayCount + 1;
constexpr int kColumnCount = 4;
// These are the widths of the relay number, description, event and active-state columns; their sum
// sets the grid's fixed width.
constexpr int kColumnWidths[kColumnCount] = {64, 67, 365, 128};
constexpr int kRowHeight = 22;

}  // namespace

// Drop-down lists of the two editable columns: only the listed texts can be chosen.
class RelayChoiceDelegate : public QStyledItemDelegate {
public:
    RelayChoiceDelegate(const QStringList& eventTexts, QObject* parent)
        : QStyledItemDelegate(parent), m_eventTexts(eventTexts)
    {
    }

    // The column decides which list the box gets: the event texts or the two active states.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* box = new QComboBox(parent);
        // The box is not editable, so no text outside the list can be typed.
        box->setEditable(false);
        box->setAccessibleName(index.column() == RelayOutputsDialog::kEventColumn
                                   ? QStringLiteral("Назанчение")
                                   : QStringLiteral("Активное состояние"));
        box->addItems(index.column() == RelayOutputsDialog::kEventColumn
                          ? m_eventTexts
                          : QStringList{relay_text::ActiveLow, relay_text::ActiveHigh});
        // Qt's signature makes createEditor const; the delegate's own signals are not.
        auto* self = const_cast<RelayChoiceDelegate*>(this);
        // A choice from the list takes effect at once, as in the list editor of the grid.
        connect(box, &QComboBox::activated, self, [self, box] {
            emit self->commitData(box);
            emit self->closeEditor(box);
        });
        // The open box is remembered so that finishEditing can commit it when a button or a click
        // elsewhere ends the edit.
        m_editor = box;
        return box;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        // A text that is not in the list, such as an empty cell, gives index -1, so the box opens
        // with nothing chosen.
        box->setCurrentIndex(box->findText(index.data(Qt::EditRole).toString()));
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // Nothing chosen from the list leaves the cell as it was.
        const auto* box = static_cast<QComboBox*>(editor);
        // For example, an empty cell that is opened and left without a choice keeps its empty
        // text.
        if (box->currentIndex() >= 0)
            model->setData(index, box->currentText(), Qt::EditRole);
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        // The box is forgotten when Qt destroys it, so finishEditing never commits a box whose
        // edit has already closed; the QPointer also clears itself if the box is deleted some
        // other way.
        if (m_editor == editor)
            m_editor = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    void finishEditing()
    {
        // The pointer is cleared before the signals, so a second call does nothing.
        if (QComboBox* box = m_editor) {
            m_editor = nullptr;
            emit commitData(box);
            emit closeEditor(box);
        }
    }

private:
    // This is the delegate's own copy of the event list, taken from the same texts the dialog
    // decodes into.
    const QStringList m_eventTexts;
    // It is mutable because createEditor and destroyEditor are const.
    mutable QPointer<QComboBox> m_editor;
};

// The dialog stays on top, has a fixed size and shows only a title, a system menu and a close
// button.
RelayOutputsDialog::RelayOutputsDialog(UnitSession& session, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint |
                          Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_eventTexts(relayEventTexts()),
      m_delegate(new RelayChoiceDelegate(m_eventTexts, this)),
      m_exchange(new BlockExchange(session, relayOutputsDescription(), *this, this))
{
    setObjectName(QStringLiteral("RelaySettingsForm"));
    setWindowTitle(QStringLiteral("Настройка РЕЛЕ"));
    setAccessibleName(windowTitle());
    paintCream(this);

    buildGrid();

    auto* write = newButton("btnWriteRelaySettings", QStringLiteral("Записать"), this);
    auto* read = newButton("btnReadRelaySettings", QStringLiteral("Прочитать"), this);
    auto* signature = newButton("btnReadSignaturesRelaySettings", QStringLiteral("Сигнатура"), this);
    auto* close = newButton("btnCancel", QStringLiteral("Закрыть"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(write);
    buttons->addWidget(read);
    buttons->addWidget(signature);
    buttons->addStretch();
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    // SetFixedSize makes the dialog take exactly the size of its layout.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // An edit in progress ends before any button acts on the grid.
    connect(write, &QPushButton::clicked, this, [this] {
        endGridEdit();
        m_exchange->write();
    });
    connect(read, &QPushButton::clicked, this, [this] {
        endGridEdit();
        m_exchange->read();
    });
    connect(signature, &QPushButton::clicked, this, [this] {
        endGridEdit();
        m_exchange->checkSignature();
    });
    // Closing hides the dialog rather than deleting it, so openForCurrentUnit can show the same
    // window again.
    connect(close, &QPushButton::clicked, this, &RelayOutputsDialog::closeWindow);
}

void RelayOutputsDialog::buildGrid()
{
    // The heading row is an ordinary item row here, since both header views are hidden below.
    m_grid = new QTableWidget(kRowCount, kColumnCount, this);
    QTableWidget* grid = m_grid;
    grid->setObjectName(QStringLiteral("RelaySettingsGrid"));
    grid->setAccessibleName(QStringLiteral("РЕЛЕ"));
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double click, a click on the selected cell, the edit key or typing opens the drop-down;
    // moving between cells alone does not.
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    int width = 0;
    for (int column = 0; column < kColumnCount; ++column) {
        grid->setColumnWidth(column, kColumnWidths[column]);
        width += kColumnWidths[column];
    }
    // The fixed size covers every column and row plus the frame on both sides, so no scroll bar is
    // needed: 64+67+365+128 = 624 wide and 9 rows of 22 = 198 high, each plus twice the frame
    // width.
    const int frame = 2 * grid->frameWidth();
    grid->setFixedSize(width + frame, kRowCount * kRowHeight + frame);

    const QStringList headings{QStringLiteral("РЕЛЕ"), QStringLiteral("Описание"), QStringLiteral("Назанчение"),
                               QStringLiteral("Активное состояние")};
    const QBrush fixedBackground = grid->palette().brush(QPalette::Button);
    for (int row = 0; row < kRowCount; ++row) {
        for (int column = 0; column < kColumnCount; ++column) {
            auto* item = new QTableWidgetItem;
            if (row == 0)
                item->setText(headings[column]);
            else if (column == 0)
                item->setText(QStringLiteral("#%1").arg(row));
            // The heading row and the columns before the event column are read-only and painted
            // with the button brush. Only the event and active-state cells of rows 1..8 can be
            // edited.
            const bool fixed = row == 0 || column < kEventColumn;
            if (fixed) {
                item->setFlags(Qt::ItemIsEnabled);
                item->setBackground(fixedBackground);
            } else {
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
            }
            grid->setItem(row, column, item);
        }
    }
    // One delegate serves both columns; createEditor tells them apart by the index's column.
    grid->setItemDelegateForColumn(kEventColumn, m_delegate);
    grid->setItemDelegateForColumn(kActiveColumn, m_delegate);
}

void RelayOutputsDialog::showBlock(const QByteArray& block)
{
    // Grid row r+1 shows byte r, so the block must hold at least kRelayCount bytes. For example,
    // 0x23 is kind 2 on channel 3, which gives index 3·2+2 = 8, Канал 3 "Максимум", with Лог 0
    // because bit 7 is clear.
    for (int relay = 0; relay < kRelayCount; ++relay) {
        const RelayByteMeaning meaning = decodeRelayByte(std::uint8_t(block[relay]));
        m_grid->item(relay + 1, kEventColumn)->setText(m_eventTexts[meaning.eventIndex]);
        m_grid->item(relay + 1, kActiveColumn)
            ->setText(meaning.activeHigh ? relay_text::ActiveHigh : relay_text::ActiveLow);
    }
}

std::optional<QByteArray> RelayOutputsDialog::shownBlock(QString*) const
{
    // The failure argument is never set, because every row encodes: an unknown or empty text
    // becomes 0x00. For example, Канал 3 "Максимум" with Лог 1 gives index 8, so kind 2 and
    // channel 3, which is 0x23 | 0x80 = 0xA3.
    QByteArray block(kRelayCount, char(0));
    for (int relay = 0; relay < kRelayCount; ++relay)
        block[relay] = char(encodeRelayRow(m_eventTexts, m_grid->item(relay + 1, kEventColumn)->text(),
                                           m_grid->item(relay + 1, kActiveColumn)->text()));
    return block;
}

void RelayOutputsDialog::openForCurrentUnit()
{
    // The window is shown only when the exchange loaded the current unit's block; otherwise it
    // stays hidden.
    if (m_exchange->loadForCurrentUnit())
        present(this);
}

void RelayOutputsDialog::endGridEdit()
{
    // This commits and closes any open drop-down, then moves the current cell to the read-only
    // corner, so that a key press opens no editor.
    m_delegate->finishEditing();
    m_grid->setCurrentCell(0, 0);
}

void RelayOutputsDialog::clearRelayCells()
{
    for (int row = 1; row < kRowCount; ++row)
        for (int column = kEventColumn; column < kColumnCount; ++column)
            m_grid->item(row, column)->setText(QString());
}

void RelayOutputsDialog::closeWindow()
{
    endGridEdit();
    // Clearing the cells leaves none of the last unit's relay choices in the hidden window.
    clearRelayCells();
    hide();
}

void RelayOutputsDialog::showEvent(QShowEvent* event)
{
    // Restoring a minimized window leaves it where the user put it.
    if (!event->spontaneous())
        centreOnScreen(this);
    QDialog::showEvent(event);
}

void RelayOutputsDialog::mousePressEvent(QMouseEvent* event)
{
    // A click on the dialog that no child widget took also ends the edit.
    endGridEdit();
    QDialog::mousePressEvent(event);
}

}  // namespace kv7m
