/*
 * Builds the "Константы датчиков" window: a channel selector and three tabs, holding four value
 * grids for the channel constants block, a row table of instrumental errors, and a graduation
 * point table. Two nested BlockView adapters let two BlockExchange objects read the grids and the
 * error rows as blocks and show blocks back; both follow the channel selector. The point table
 * goes through its own PointTableEditor, which reads the same channel index. Changing the channel
 * or showing the window reloads from the unit's settings file in order (constants, error table,
 * point table), and each step runs only when the one before it succeeded. Handlers for the two
 * write-error replies are set in the constructor.
 */
#include "editors/channel_constants_dialog.h"

#include "common/file_chooser.h"
#include "common/form_controls.h"
#include "common/prompter.h"
#include "editors/block_exchange.h"
#include "editors/error_table_block.h"
#include "editors/error_table_model.h"
#include "editors/number_cell_delegate.h"
#include "editors/point_table_editor.h"
#include "editors/point_table_kinds.h"
#include "editors/point_table_panel.h"
#include "editors/table_text_file.h"
#include "editors/table_transfer_display.h"
#include "editors/value_list_model.h"
#include "protocol/command.h"
#include "protocol/reply_dispatcher.h"
#include "session/unit_session.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace kv7m {

namespace {

using channel_constants::Grid;

// Makes a bold copy of the label's own font, so only this label changes.
QLabel* boldLabel(const char* name, const QString& text, QWidget* parent)
{
    QLabel* label = newLabel(name, text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// Captions in row order. Every row below rowCount must map to a field, since fieldAt's -1 is used
// as an index without a check.
QStringList captionsOf(Grid grid)
{
    QStringList captions;
    for (int row = 0; row < channel_constants::rowCount(grid); ++row)
        captions.append(
            QString::fromUtf8(channel_constants::fields()[std::size_t(channel_constants::fieldAt(grid, row))].caption));
    return captions;
}

}  // namespace

// The "Датчик" grids as one block.
class ChannelConstantsDialog::ConstantsView : public BlockView {
public:
    // The dialog owns this view through a unique_ptr and hands it to m_constants by reference.
    explicit ConstantsView(ChannelConstantsDialog& dialog) : m_dialog(dialog) {}

    // Gathers the texts in block order by each field's grid and row, so the packed block follows
    // the field table's order, not the order of the grids on screen.
    std::optional<QByteArray> shownBlock(QString* failure) const override
    {
        ChannelConstantsTexts texts;
        const auto& fields = channel_constants::fields();
        for (int i = 0; i < channel_constants::kFieldCount; ++i)
            texts[std::size_t(i)] = m_dialog.grid(fields[std::size_t(i)].grid).value(fields[std::size_t(i)].row);
        int failed = -1;
        std::optional<QByteArray> block = packChannelConstants(texts, m_dialog.m_separator, &failed);
        // The message names the field's caption and its text, and is written only when the caller
        // asked for one.
        if (!block && failure && failed >= 0) {
            *failure = constants_text::NotANumber.arg(QString::fromUtf8(fields[std::size_t(failed)].caption),
                                                      texts[std::size_t(failed)]);
        }
        return block;
    }
    // Writes each unpacked text back to its own grid and row.
    void showBlock(const QByteArray& block) override
    {
        const ChannelConstantsTexts texts = showChannelConstants(block, m_dialog.m_separator);
        const auto& fields = channel_constants::fields();
        for (int i = 0; i < channel_constants::kFieldCount; ++i)
            m_dialog.grid(fields[std::size_t(i)].grid).setValue(fields[std::size_t(i)].row, texts[std::size_t(i)]);
    }
    int channelIndex() const override { return m_dialog.channelIndex(); }
    // When the index differs, setting it emits currentIndexChanged, so channelChanged reloads that
    // channel's blocks from the file before the reply is shown.
    void showChannel(int channelIndex) override { m_dialog.m_channel->setCurrentIndex(channelIndex); }

private:
    ChannelConstantsDialog& m_dialog;
};

// The instrumental-error grid as one block.
class ChannelConstantsDialog::ErrorTableView : public BlockView {
public:
    explicit ErrorTableView(ChannelConstantsDialog& dialog) : m_dialog(dialog) {}

    std::optional<QByteArray> shownBlock(QString* failure) const override
    {
        // packErrorTable writes the failure text itself; the adapter only passes it through.
        return packErrorTable(m_dialog.errorTable().rows(), m_dialog.m_separator, failure);
    }
    void showBlock(const QByteArray& block) override
    {
        // Goes through showErrorRows, so the row count control follows the rows shown.
        m_dialog.showErrorRows(showErrorTable(block, m_dialog.m_separator));
    }
    int channelIndex() const override { return m_dialog.channelIndex(); }
    void showChannel(int channelIndex) override { m_dialog.m_channel->setCurrentIndex(channelIndex); }

private:
    ChannelConstantsDialog& m_dialog;
};

// The decimal separator is taken from the session once, here, and used by every grid delegate and
// conversion. Both views exist before the BlockExchange objects that hold references to them.
ChannelConstantsDialog::ChannelConstantsDialog(UnitSession& session, TableExchange& tables, FileChooser& files,
                                               QWidget* parent)
    : ToolDialog(parent),
      m_session(session),
      m_files(files),
      m_separator(session.decimalSeparator()),
      m_constantsView(std::make_unique<ConstantsView>(*this)),
      m_errorTableView(std::make_unique<ErrorTableView>(*this))
{
    setObjectName(QStringLiteral("SensorConstForm"));
    setWindowTitle(QStringLiteral("Константы датчиков"));
    // At least the size the window always had; taller where the system's font needs it, so that
    // every row of every grid stays in sight.
    setMinimumWidth(535);

    m_channel = new QComboBox(this);
    m_channel->setObjectName(QStringLiteral("cbChannelSelector"));
    m_channel->setAccessibleName(QStringLiteral("Канал"));
    // Eight items, so the combo index is the channel index 0..7, shown as channels 1..8.
    for (int channel = 1; channel <= 8; ++channel)
        m_channel->addItem(QStringLiteral("Канал %1").arg(channel));

    // Must exist before the point table tab and the TableTransferDisplay use it. The lambda reads
    // the combo each time, so the editor always works on the channel shown.
    m_extendedTable = new PointTableEditor(
        session, tables, files, extendedTableKind(), [this] { return channelIndex(); }, this);

    auto* pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    // buildSensorTab fills m_grids, which ConstantsView reads. Its buttons call m_constants, which
    // is assigned further down and is used only on a click.
    pages->addTab(buildSensorTab(), QStringLiteral("Датчик"));
    pages->addTab(buildErrorTableTab(), QStringLiteral("Инструментальные погрешности"));
    pages->addTab(buildExtendedTableTab(), QStringLiteral("Градуировочная таблица"));

    auto* close = newButton("btnClose", QStringLiteral("Закрыть"), this);
    auto* bottom = new QHBoxLayout;
    // Below the tabs, so that a table on its way is in sight whichever tab is open.
    bottom->addWidget(new TableTransferDisplay(*m_extendedTable, this), 1);
    bottom->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_channel, 0, Qt::AlignLeft);
    layout->addWidget(pages, 1);
    layout->addLayout(bottom);
    // The window takes the layout's size hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Both exchanges are children of the dialog and are deleted with it.
    m_constants = new BlockExchange(session, channelConstantsDescription(), *m_constantsView, this);
    m_errorTable = new BlockExchange(session, errorTableDescription(), *m_errorTableView, this);

    connect(m_channel, &QComboBox::currentIndexChanged, this, &ChannelConstantsDialog::channelChanged);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    ReplyDispatcher& dispatcher = session.dispatcher();
    dispatcher.setHandler(command::ChannelConstantsError, this, [this](const Frame& frame) {
        // The unit refused the write: that is said even when the reply lacks its kind or code.
        for (const QString& text : channelConstantsErrorTexts(frame.byte(0), frame.byte(1)))
            m_session.prompter().inform(kMessageCaption, text, PromptIcon::Error);
    });
    // The reply's contents are not read; any such reply gives the same message.
    dispatcher.setHandler(command::ErrorTableWriteError, this, [this](const Frame&) {
        m_session.prompter().inform(kMessageCaption, error_table_text::WriteFailed, PromptIcon::Error);
    });
}

// Defined here, where ConstantsView and ErrorTableView are complete types, so the unique_ptr
// members can delete them.
ChannelConstantsDialog::~ChannelConstantsDialog() = default;

QWidget* ChannelConstantsDialog::buildSensorTab()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    const struct {
        Grid grid;
        const char* labelName;
        const char* caption;
        const char* gridName;
    } sections[] = {
        {Grid::Net, "Label12", "Параметры сети", "tblNetSettings"},
        {Grid::Electric, "Label2", "Эл. параметры датчиков", "tblElectricSettings"},
        {Grid::Extended, "Label3", "Допуски/коррекция", "tblExtendedConstTable"},
        {Grid::Signalisation, "Label10", "Сигнализация", "tblSignalisationConst"},
    };
    // Each section gets a bold caption that labels its grid, both for the keyboard mnemonic and
    // for the accessible name.
    for (const auto& section : sections) {
        QLabel* label = boldLabel(section.labelName, QString::fromUtf8(section.caption), tab);
        QTableView* view = newValueGrid(section.grid, section.gridName);
        view->setParent(tab);
        view->setAccessibleName(label->text());
        label->setBuddy(view);
        layout->addWidget(label);
        layout->addWidget(view);
    }
    // Valid only after the loop, because newValueGrid is what stores the Extended model in
    // m_grids.
    connect(m_grids[std::size_t(Grid::Extended)], &ValueListModel::valueEdited, this,
            &ChannelConstantsDialog::fillKdFromDensity);

    auto* write = newButton("btnWriteConst", QStringLiteral("Запись"), tab);
    auto* read = newButton("btnReadConst", QStringLiteral("Чтение"), tab);
    auto* signature = newButton("btnCheckSignatures", QStringLiteral("Сигнатура"), tab);
    auto* maximum = newButton("Button1", QStringLiteral("Настройка максимума"), tab);
    auto* minimum = newButton("btnSetMinWlag", QStringLiteral("Настройка минимума"), tab);
    connect(maximum, &QPushButton::clicked, this, &ChannelConstantsDialog::maximumAssistantWanted);
    connect(minimum, &QPushButton::clicked, this, &ChannelConstantsDialog::minimumAssistantWanted);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(write);
    buttons->addWidget(read);
    buttons->addWidget(signature);
    buttons->addStretch(1);
    auto* assistants = new QHBoxLayout;
    assistants->addStretch(1);
    assistants->addWidget(minimum);
    assistants->addWidget(maximum);
    layout->addLayout(buttons);
    layout->addLayout(assistants);

    connect(write, &QPushButton::clicked, this, [this] { m_constants->write(); });
    connect(read, &QPushButton::clicked, this, [this] { m_constants->read(); });
    connect(signature, &QPushButton::clicked, this, [this] { m_constants->checkSignature(); });
    return tab;
}

// The model is a child of the dialog and is kept in m_grids under its Grid value. The view has no
// parent until the caller sets one.
QTableView* ChannelConstantsDialog::newValueGrid(Grid grid, const char* name)
{
    auto* model = new ValueListModel(captionsOf(grid), this);
    m_grids[std::size_t(grid)] = model;
    auto* view = new QTableView;
    view->setObjectName(QLatin1String(name));
    view->setModel(model);
    view->setItemDelegateForColumn(1, new NumberCellDelegate(m_separator, view));
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->setColumnWidth(0, 433);
    view->setColumnWidth(1, 64);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setEditTriggers(QAbstractItemView::AllEditTriggers);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // A zero minimum lets the row height be the font height + 4, even where the style's minimum is
    // larger.
    view->verticalHeader()->setMinimumSectionSize(0);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    // With scroll bars off, every row stays in sight: for example, a 13-pixel font gives 17-pixel
    // rows, so the 9 Electric rows need 153 pixels plus two frame widths.
    const int height = view->verticalHeader()->defaultSectionSize() * model->rowCount() + 2 * view->frameWidth();
    view->setFixedSize(433 + 64 + 2 * view->frameWidth(), height);
    return view;
}

QWidget* ChannelConstantsDialog::buildErrorTableTab()
{
    auto* tab = new QWidget;
    auto* countLabel = newLabel("Label1", QStringLiteral("Количество строк в таблице"), tab);
    m_rowCount = new QSpinBox(tab);
    m_rowCount->setObjectName(QStringLiteral("IstrumentalErrorTableRowCount"));
    // The range starts at 1, so the model starts with one data row to match.
    m_rowCount->setRange(1, error_table::kMaxRows);
    m_rowCount->setValue(1);
    m_rowCount->setAccessibleName(countLabel->text());
    // Only the arrows change the count.
    if (auto* text = m_rowCount->findChild<QLineEdit*>())
        text->setReadOnly(true);
    countLabel->setBuddy(m_rowCount);

    m_errorRows = new ErrorTableModel(this);
    m_errorRows->setDataRowCount(1);
    m_errorGrid = new QTableView(tab);
    m_errorGrid->setObjectName(QStringLiteral("tblInstrumentalError"));
    m_errorGrid->setAccessibleName(QStringLiteral("Инструментальные погрешности"));
    m_errorGrid->setModel(m_errorRows);
    // The row numbers stand in the header, which is also where a row is dragged.
    m_errorGrid->setColumnHidden(ErrorTableModel::NumberColumn, true);
    // Dragging is allowed only through the header; rowDragged turns each drag into a move in the
    // model.
    m_errorGrid->verticalHeader()->setSectionsMovable(true);
    m_errorGrid->setItemDelegate(new NumberCellDelegate(m_separator, m_errorGrid));
    m_errorGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_errorGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    auto* load = newButton("btnInstrumentalErrorTableLoadFromTXT", QStringLiteral("Загрузить из TXT файла"), tab);
    auto* save = newButton("btnInstrumentalErrorTableSaveToTXT", QStringLiteral("Сохранить в TXT файл"), tab);
    auto* read = newButton("btnInstrumentalErrorTableReadFromBO", QStringLiteral("Прочитать из БО"), tab);
    auto* write = newButton("btnInstrumentalErrorTableWriteToBO", QStringLiteral("Записать в БО"), tab);
    auto* signature = newButton("btnInstrumentalErrorTableCheckSign", QStringLiteral("Проверка сигнатур"), tab);

    auto* count = new QHBoxLayout;
    count->addWidget(countLabel);
    count->addWidget(m_rowCount);
    count->addStretch(1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {load, save, read, write, signature})
        buttons->addWidget(button);
    buttons->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addWidget(m_errorGrid, 1);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(count);
    layout->addLayout(body, 1);

    // Every change of the count resizes the model's data rows through rowCountChanged.
    connect(m_rowCount, &QSpinBox::valueChanged, this, &ChannelConstantsDialog::rowCountChanged);
    connect(m_errorGrid->verticalHeader(), &QHeaderView::sectionMoved, this, &ChannelConstantsDialog::rowDragged);
    connect(load, &QPushButton::clicked, this, &ChannelConstantsDialog::loadErrorTableText);
    connect(save, &QPushButton::clicked, this, &ChannelConstantsDialog::saveErrorTableText);
    connect(read, &QPushButton::clicked, this, [this] { m_errorTable->read(); });
    connect(write, &QPushButton::clicked, this, [this] { m_errorTable->write(); });
    connect(signature, &QPushButton::clicked, this, [this] { m_errorTable->checkSignature(); });
    return tab;
}

QWidget* ChannelConstantsDialog::buildExtendedTableTab()
{
    const PointTablePanelNames names{
        "ExtendedTarTable",
        {"btnWriteExtendedTarTableToBO", QStringLiteral("Запись таблицы")},
        {"btnReadExtendedTarTableFromBO", QStringLiteral("Чтение таблицы")},
        {"btnCheckSignaturesExtebdedTarTable", QStringLiteral("Сигнатура")},
        {"btnSaveExtendedTarTableToFile", QStringLiteral("Сохранить в TXT файл")},
        {"btnReadExtendedTarTableFromFile", QStringLiteral("Загрузить из TXT файла")},
    };
    // The panel is created without a parent; addTab makes the tab widget its owner.
    return new PointTablePanel(*m_extendedTable, names);
}

int ChannelConstantsDialog::channelIndex() const
{
    // The combo always has eight items, so this is 0..7.
    return m_channel->currentIndex();
}

void ChannelConstantsDialog::openForCurrentUnit()
{
    // An address that is no number is reported once, and the window stays closed.
    if (!m_session.unitAddress())
        return;
    openWindow();
    // The constants block is loaded after the window opens. The tables load from showEvent.
    m_constants->loadForCurrentUnit();
}

void ChannelConstantsDialog::showEvent(QShowEvent* event)
{
    // Only a show requested by the program itself reloads the tables; a show that comes from the
    // window system does not.
    if (!event->spontaneous())
        loadTablesForCurrentUnit();
    ToolDialog::showEvent(event);
}

void ChannelConstantsDialog::channelChanged()
{
    // When the constants block cannot be loaded, for example because the address is no number, the
    // tables are skipped as well, so a bad address is reported once.
    if (!m_constants->loadForCurrentUnit())
        return;
    loadTablesForCurrentUnit();
}

void ChannelConstantsDialog::loadTablesForCurrentUnit()
{
    // The point table loads only after the error table did, for the same reason as in
    // channelChanged.
    if (m_errorTable->loadForCurrentUnit())
        m_extendedTable->loadForCurrentUnit();
}

void ChannelConstantsDialog::fillKdFromDensity(int row)
{
    // Do and Kd are the first two rows of their grid.
    constexpr int kDensityRow = 0;
    constexpr int kKdRow = 1;
    // Only an edit of Do refills Kd, and it overwrites any Kd typed by hand. For example, Do 845
    // falls in band 15 (845 < 850) and sets Kd to 0.712.
    if (row != kDensityRow)
        return;
    ValueListModel& extended = grid(Grid::Extended);
    const QString density = extended.value(kDensityRow);
    if (const std::optional<QString> kd = kdForDensity(density, m_separator)) {
        extended.setValue(kKdRow, *kd);
        return;
    }
    // Looks up the Do field so the message carries its caption.
    const auto& field =
        channel_constants::fields()[std::size_t(channel_constants::fieldAt(Grid::Extended, kDensityRow))];
    m_session.prompter().inform(kCellErrorCaption,
                                constants_text::NotANumber.arg(QString::fromUtf8(field.caption), density),
                                PromptIcon::Error);
}

void ChannelConstantsDialog::showErrorRows(const ErrorTableRows& rows)
{
    {
        // The control shows at least 1 while the grid may have no row.
        const QSignalBlocker quiet(m_rowCount);
        // The blocker keeps valueChanged from reaching rowCountChanged, so the model's row count
        // is set by setRows alone.
        m_rowCount->setValue(int(rows.size()));
    }
    m_errorRows->setRows(rows);
}

void ChannelConstantsDialog::rowCountChanged(int count)
{
    // Grows or shrinks the data rows to match the count control.
    m_errorRows->setDataRowCount(count);
}

void ChannelConstantsDialog::rowDragged(int, int from, int to)
{
    // The header only shows the move; the rows themselves move in the model.
    QHeaderView* header = m_errorGrid->verticalHeader();
    {
        const QSignalBlocker quiet(header);
        // The header section is moved back with its signals blocked, so this move does not call
        // rowDragged again. The header stays in its original order, and the model's order decides
        // what is shown.
        header->moveSection(to, from);
    }
    m_errorRows->moveDataRow(from, to);
}

void ChannelConstantsDialog::saveErrorTableText()
{
    // Nothing is saved without a unit address. The file name depends on both the address and the
    // channel shown.
    if (const std::optional<int> address = m_session.unitAddress()) {
        saveTableText(m_files, m_session.prompter(), errorTableFileName(*address, channelIndex()),
                      errorTableFileText(m_errorRows->rows()));
    }
}

void ChannelConstantsDialog::loadErrorTableText()
{
    const std::optional<OpenedTableText> file = openTableText(m_files, m_session.prompter());
    if (!file)
        return;
    Prompter& prompter = m_session.prompter();
    const ErrorTableImport import = parseErrorTableFile(file->content, m_separator);
    // A file with a bad line leaves the grid untouched; the message names that line and the file.
    if (import.badLine > 0) {
        prompter.inform(kMessageCaption, error_table_text::BadLine.arg(import.badLine).arg(file->fullName),
                        PromptIcon::Error);
        return;
    }
    // A file with no data line is refused in the same way, so the grid is never emptied from a
    // file.
    if (import.rows.isEmpty()) {
        prompter.inform(kMessageCaption, table_file_text::NoDataLine.arg(file->fullName), PromptIcon::Error);
        return;
    }
    // Replaces the rows shown and updates the count control. Nothing is sent to the unit or stored
    // in the settings file.
    showErrorRows(import.rows);
    prompter.inform(kMessageCaption, table_file_text::Loaded + file->fullName, PromptIcon::Information);
}

}  // namespace kv7m
