/*
 * Drives the channel constants window end to end through the session fixture. Scripted prompter
 * answers and a scripted file chooser answer the window's questions, the port records the frames
 * sent, and reply() feeds the unit's answers back in. For each channel the window holds four
 * constants grids and an instrumental error table, and each is loaded from that channel's 128-byte
 * slot in the unit's settings file. Tests edit cells through the models and click buttons found by
 * object name. They then check the prompts raised, the frames sent by command code and the bytes
 * left in the file.
 */
#include "editors/channel_constants_dialog.h"

#include "common/prompter.h"
#include "editors/block_exchange.h"
#include "editors/channel_constants_block.h"
#include "editors/error_table_block.h"
#include "editors/error_table_model.h"
#include "editors/table_exchange.h"
#include "editors/table_text_file.h"
#include "editors/value_list_model.h"
#include "session/unit_session.h"
#include "settings/settings_file.h"
#include "settings/settings_layout.h"
#include "settings/signature.h"
#include "support/find.h"
#include "support/frames.h"
#include "support/scripted_file_chooser.h"
#include "support/scripted_prompter.h"
#include "support/session_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>
#include <utility>

using namespace kv7m;
using namespace kv7m::test;
using channel_constants::Grid;

namespace {

// Matches the slotSize the block description reports.
constexpr int kSlotSize = 128;

// Slots of the unit's settings file, by channel index 0..7.
qsizetype constantsSlot(int index)
{
    // Index 0 gives 11392 + 128 = 11520, the description's fileOffset, and index 7 gives 11392 +
    // 1024 = 12416.
    return 11392 + 128 * (index + 1);
}
qsizetype errorSlot(int index)
{
    // Error table slots use the same 128-byte stride, but index 0 sits at 27136 itself.
    return 27136 + 128 * index;
}

QByteArray slotOf(const QByteArray& block)
{
    // Pads a block with 0xFF up to a full slot, the way the tests expect a stored slot to look in
    // the file.
    return block + QByteArray(kSlotSize - block.size(), char(0xFF));
}

// The raw fields of a constants block, in block order: the address byte, then 18 words.
using RawConstants = std::array<int, 19>;

// What a new settings file holds for every channel.
const RawConstants kDefaultRaw = {0, 7000, 3500, 2155, 0, 1120, 700, 300, 0, 0, 0, 9499, 581, 50, 60, 5, 20, 30, 100};

// Lays out the address byte, then each of the 18 words with its high byte first, giving 1 + 36 =
// 37 bytes, the block size.
QByteArray constantsBlock(const RawConstants& raw)
{
    QByteArray block(1, char(raw[0]));
    for (std::size_t i = 1; i < raw.size(); ++i) {
        block.append(char((raw[i] >> 8) & 0xFF));
        block.append(char(raw[i] & 0xFF));
    }
    return block;
}

std::uint16_t signatureOf(const QByteArray& block)
{
    // Tests compare the window's signature verdicts with values worked out here over the same
    // block bytes.
    return computeSignature(reinterpret_cast<const std::uint8_t*>(block.constData()), std::size_t(block.size()));
}

// The value cells of the four grids, top to bottom, as they stand on the tab.
using ShownConstants = std::array<const char*, 19>;

// These are in window order, not block order. The Net grid's third cell "100" is the
// CalibrationPeriod word, raw[18], and scaled words show decimals: 2155 shows as "215,5", 300 as
// "0,3" and 9499 as "949,9".
const ShownConstants kDefaultShown = {
    "0",     "7000",  "100",                                       // tblNetSettings
    "3500",  "215,5", "0",    "112",  "70", "0,3", "0", "0", "0",  // tblElectricSettings
    "949,9", "0,581", "0,05", "0,06",                              // tblExtendedConstTable
    "5",     "20",    "30",                                        // tblSignalisationConst
};

// A block with every field set apart from the defaults, and how it shows.
const RawConstants kOtherRaw = {17, 1234, 4000, 2000,  15, 1234, 650, 275, 5,  12,
                                29, 8505, 699,  65036, 1,  7,    21,  33,  250};
// For example, CD 15 shows as "1,5", TSD1 65036 shows unsigned as "65,036", and CalibrationPeriod
// 250 lands in the third Net row.
const ShownConstants kOtherShown = {
    "17",    "1234",  "250",                                                   // tblNetSettings
    "4000",  "200",   "1,5",    "123,4", "65", "0,275", "0,5", "1,2", "0,29",  // tblElectricSettings
    "850,5", "0,699", "65,036", "0,001",                                       // tblExtendedConstTable
    "7",     "21",    "33",                                                    // tblSignalisationConst
};

QStringList textsOf(const ShownConstants& shown)
{
    QStringList texts;
    for (const char* text : shown)
        texts.append(QString::fromUtf8(text));
    return texts;
}

// info, error and question share kMessageCaption. question keeps the information icon and only
// changes the buttons to Yes and No.
Prompt info(const QString& text)
{
    return {kMessageCaption, text, PromptIcon::Information, PromptButtons::Ok};
}
Prompt error(const QString& text)
{
    return {kMessageCaption, text, PromptIcon::Error, PromptButtons::Ok};
}
Prompt question(const QString& text)
{
    return {kMessageCaption, text, PromptIcon::Information, PromptButtons::YesNo};
}
// A cell that fails to convert is reported under its own caption, so these prompts differ from
// ordinary errors.
Prompt cellError(const QString& text)
{
    return {QStringLiteral("КВ7М::Ошибка"), text, PromptIcon::Error, PromptButtons::Ok};
}

ErrorTableRows rowsOf(std::initializer_list<std::pair<const char*, const char*>> cells)
{
    ErrorTableRows rows;
    for (const auto& [temperature, error] : cells)
        rows.append({QString::fromUtf8(temperature), QString::fromUtf8(error)});
    return rows;
}

// Rows as text, so that a failure shows the cells.
std::string textOf(const ErrorTableRows& rows)
{
    QStringList cells;
    for (const ErrorTableRow& row : rows)
        cells.append(row.temperature + QStringLiteral(" | ") + row.error);
    return cells.join(QStringLiteral("; ")).toStdString();
}

// Each test gets its own session, prompter, chooser and window. form is declared last, so it is
// built after the objects it takes by reference and destroyed before them.
class ChannelConstantsDialogTest : public SessionFixture {
protected:
    // Points the settings file into store.dir, so a test starts with no file there; the opening
    // test asserts this.
    ChannelConstantsDialogTest() { session.setSettingsPath(store.dir.filePath(QStringLiteral("settings"))); }
    // Hides the window before its members are torn down.
    ~ChannelConstantsDialogTest() override { form.hide(); }

    // Opened on a unit with its file in place; the prompts of the opening are forgotten.
    void open()
    {
        // Opening may create the file and report it, so its prompts are cleared to leave only
        // those of the step under test.
        form.openForCurrentUnit();
        prompter.prompts.clear();
    }

    QString filePath() { return session.settingsFile().filePath(kUnit); }
    QByteArray fileBytes()
    {
        QFile file(filePath());
        // A missing file reads as an empty array, so comparisons fail instead of throwing.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Writes a padded slot straight into the file, behind the window's back. Because the helper
    // returns void, a failed ASSERT ends only the helper, while gtest still marks the test as
    // failed.
    void storeSlot(qsizetype offset, const QByteArray& bytes)
    {
        const QByteArray slot = slotOf(bytes);
        ASSERT_TRUE(session.settingsFile().writeBlock(kUnit, std::size_t(offset),
                                                      reinterpret_cast<const std::uint8_t*>(slot.constData()),
                                                      std::size_t(slot.size())));
    }

    // Controls are found by object name; a nullptr means the window has no such control.
    QPushButton* button(const char* name) const { return child<QPushButton>(&form, name); }
    QComboBox* selector() const { return child<QComboBox>(&form, "cbChannelSelector"); }
    QSpinBox* rowCount() const { return child<QSpinBox>(&form, "IstrumentalErrorTableRowCount"); }
    QTableView* errorGrid() const { return child<QTableView>(&form, "tblInstrumentalError"); }

    // The value cells of the four grids, top to bottom.
    QStringList shownConstants()
    {
        // The grids are walked in the same order as kDefaultShown and kOtherShown, so whole lists
        // can be compared.
        QStringList texts;
        for (const Grid grid : {Grid::Net, Grid::Electric, Grid::Extended, Grid::Signalisation})
            for (int row = 0; row < form.grid(grid).rowCount(); ++row)
                texts.append(form.grid(grid).value(row));
        return texts;
    }
    // Typed into a value cell, as when its editor closes.
    // A signature reply for channel index 1 with `matching` agrees; with `other` it does not.
    void expectSignatureVerdicts(int code, std::uint16_t matching, std::uint16_t other)
    {
        // One reply whose signature should match and one whose signature should not, each with the
        // prompt it must raise.
        const struct {
            std::uint16_t signature;
            Prompt prompt;
        } replies[] = {
            {matching, info(QStringLiteral("Сигнатура совпадает"))},
            {other, error(QStringLiteral("Сигнатура не совпадает"))},
        };
        // Prompts are cleared before each reply, so each reply must raise exactly its one verdict.
        for (const auto& r : replies) {
            prompter.prompts.clear();
            // The reply carries channel index 1, then the signature's high byte, then its low
            // byte.
            reply(code, bytesOf({1, r.signature >> 8, r.signature}));
            EXPECT_EQ(prompter.prompts, QList<Prompt>{r.prompt}) << code << " " << r.signature;
        }
    }

    // Goes through setData on column 1, as the view's editor does. Unlike setValue, this is what
    // triggers side effects such as filling Kd; EditingDoFillsKd shows setValue does not.
    void edit(Grid grid, int row, const QString& text)
    {
        ValueListModel& model = form.grid(grid);
        ASSERT_TRUE(model.setData(model.index(row, 1), text));
    }
    // Column 1 holds the temperature and column 2 the error; column 0 carries no header text.
    void editErrorCell(int row, int column, const QString& text)
    {
        ErrorTableModel& model = form.errorTable();
        ASSERT_TRUE(model.setData(model.index(row, column), text));
    }
    // The vertical header's texts, which show the row numbers the user sees.
    QStringList rowNumbers()
    {
        QStringList numbers;
        for (int row = 0; row < form.errorTable().rowCount(); ++row)
            numbers.append(form.errorTable().headerData(row, Qt::Vertical).toString());
        return numbers;
    }

    ScriptedFileChooser files;
    QWidget owner;
    TableExchange tables{session.sender(), session.dispatcher(), prompter};
    ChannelConstantsDialog form{session, tables, files, &owner};
};

TEST_F(ChannelConstantsDialogTest, WindowControlsAndCaptions)
{
    EXPECT_EQ(form.objectName(), QStringLiteral("SensorConstForm"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Константы датчиков"));
    // Fixed, and never narrower than it always was.
    form.layout()->activate();
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_GE(form.minimumWidth(), 535);

    QComboBox* channels = selector();
    ASSERT_NE(channels, nullptr);
    ASSERT_EQ(channels->count(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(channels->itemText(i), QStringLiteral("Канал %1").arg(i + 1));
    EXPECT_EQ(channels->currentIndex(), 0);

    auto* pages = child<QTabWidget>(&form, "PageControl1");
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->count(), 3);
    EXPECT_EQ(pages->tabText(0), QStringLiteral("Датчик"));
    EXPECT_EQ(pages->tabText(1), QStringLiteral("Инструментальные погрешности"));
    EXPECT_EQ(pages->tabText(2), QStringLiteral("Градуировочная таблица"));
    EXPECT_EQ(pages->currentIndex(), 0);

    const struct {
        Grid grid;
        const char* gridName;
        const char* labelName;
        const char* label;
        QStringList captions;
    } grids[] = {
        {Grid::Net,
         "tblNetSettings",
         "Label12",
         "Параметры сети",
         {"Сетевой адрес основного датчика", "Время ожидания ответа от датчика, мс", "Период калибровки, изм"}},
        {Grid::Electric,
         "tblElectricSettings",
         "Label2",
         "Эл. параметры датчиков",
         {"T01, параметр платы", "CK1, параметр платы", "CD, емкость сухого электрода, пФ",
          "CS100, эл. емкость при 100% влажности, пФ", "CM, эл. емкость сухого мазута, пФ",
          "К, передаточный кэффициент, у.е.", "CS0, эл. емкость при 0% влажности, пФ",
          "CSmin, эл. емкость при настройке минимума, пФ", "Wmin, влажность при настройке минимума,%"}},
        {Grid::Extended,
         "tblExtendedConstTable",
         "Label3",
         "Допуски/коррекция",
         {"Do, Паспортная плотность продукта при 20 град. С, кг/м3", "Kd, Температурная поправка для плотности, кг/м3",
          "TSD1, Коэффициент температурной коррекции CS100", "TSD2, Коэффициент температурной коррекции CM"}},
        {Grid::Signalisation,
         "tblSignalisationConst",
         "Label10",
         "Сигнализация",
         {"Уставка минимум, %", "Уставка максимум, %", "Уставка аварийный максимум, %"}},
    };
    for (const auto& g : grids) {
        auto* label = child<QLabel>(&form, g.labelName);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(g.label));
        EXPECT_TRUE(label->font().bold()) << g.labelName;
        auto* view = child<QTableView>(&form, g.gridName);
        ASSERT_NE(view, nullptr);
        // The grids the window shows are the models the tests drive.
        EXPECT_EQ(view->model(), &form.grid(g.grid)) << g.gridName;
        EXPECT_EQ(view->columnWidth(0), 433) << g.gridName;
        EXPECT_EQ(view->columnWidth(1), 64) << g.gridName;
        const ValueListModel& model = form.grid(g.grid);
        ASSERT_EQ(model.rowCount(), g.captions.size()) << g.gridName;
        ASSERT_EQ(model.columnCount(), 2);
        for (int row = 0; row < model.rowCount(); ++row) {
            EXPECT_EQ(model.data(model.index(row, 0)).toString(), g.captions[row]) << g.gridName << row;
            // Only the value column can be edited; the caption column is fixed.
            EXPECT_FALSE(model.flags(model.index(row, 0)).testFlag(Qt::ItemIsEditable));
            EXPECT_TRUE(model.flags(model.index(row, 1)).testFlag(Qt::ItemIsEditable));
        }
    }

    const struct {
        const char* name;
        const char* caption;
        bool enabled;
    } buttons[] = {
        {"btnWriteConst", "Запись", true},
        {"btnReadConst", "Чтение", true},
        {"btnCheckSignatures", "Сигнатура", true},
        {"btnClose", "Закрыть", true},
        {"btnInstrumentalErrorTableLoadFromTXT", "Загрузить из TXT файла", true},
        {"btnInstrumentalErrorTableSaveToTXT", "Сохранить в TXT файл", true},
        {"btnInstrumentalErrorTableReadFromBO", "Прочитать из БО", true},
        {"btnInstrumentalErrorTableWriteToBO", "Записать в БО", true},
        {"btnInstrumentalErrorTableCheckSign", "Проверка сигнатур", true},
        {"Button1", "Настройка максимума", true},
        {"btnSetMinWlag", "Настройка минимума", true},
    };
    // Every button, including the unit exchanges, is enabled before any file has been opened.
    for (const auto& b : buttons) {
        QPushButton* found = button(b.name);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->text(), QString::fromUtf8(b.caption));
        EXPECT_EQ(found->isEnabled(), b.enabled) << b.name;
    }

    auto* countLabel = child<QLabel>(&form, "Label1");
    ASSERT_NE(countLabel, nullptr);
    EXPECT_EQ(countLabel->text(), QStringLiteral("Количество строк в таблице"));
    QSpinBox* count = rowCount();
    ASSERT_NE(count, nullptr);
    // The maximum of 42 matches the row limit that loading a text file enforces later in this
    // file.
    EXPECT_EQ(count->minimum(), 1);
    EXPECT_EQ(count->maximum(), 42);
    EXPECT_EQ(count->value(), 1);

    QTableView* table = errorGrid();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->model(), &form.errorTable());
    const ErrorTableModel& rows = form.errorTable();
    EXPECT_EQ(rows.columnCount(), 3);
    EXPECT_EQ(rows.headerData(0, Qt::Horizontal).toString(), QString());
    EXPECT_EQ(rows.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Температура, град. С"));
    EXPECT_EQ(rows.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Погрешность, пФ"));
    EXPECT_EQ(rowNumbers(), QStringList{QStringLiteral("1")});
    // Movable sections are what allow the row drag tested in ErrorTableRowsWriteAndRowDrag.
    EXPECT_TRUE(table->verticalHeader()->sectionsMovable());

    // Every row of every grid in sight.
    form.openWindow();
    ASSERT_TRUE(form.isVisible());
    for (const auto& g : grids) {
        auto* view = child<QTableView>(&form, g.gridName);
        ASSERT_NE(view, nullptr);
        const int last = form.grid(g.grid).rowCount() - 1;
        // The bottom of the last row must fit in the viewport, so no grid needs scrolling to show
        // all its rows.
        EXPECT_LE(view->rowViewportPosition(last) + view->rowHeight(last), view->viewport()->height()) << g.gridName;
        EXPECT_GE(view->viewport()->width(), 433 + 64) << g.gridName;
    }
    button("btnClose")->click();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(ChannelConstantsDialogTest, OpeningWithoutAFileCreatesTheDefaultsAndShowsThem)
{
    // The fixture's path must not exist yet, or the test would not cover the creation path.
    ASSERT_FALSE(QFile::exists(filePath()));
    form.openForCurrentUnit();
    EXPECT_TRUE(form.isVisible());

    // One message for the new file, although both tabs read it.
    ASSERT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(prompter.prompts[0], info(settings_text::FileMissingStart + QDir::toNativeSeparators(filePath()) +
                                        settings_text::FileMissingEnd));
    const SettingsImage image = defaultSettingsImage();
    // The created file is the default image byte for byte.
    EXPECT_EQ(fileBytes(), QByteArray(reinterpret_cast<const char*>(image.data()), int(image.size())));

    EXPECT_EQ(shownConstants(), textsOf(kDefaultShown));
    EXPECT_EQ(textOf(form.errorTable().rows()), textOf(rowsOf({{"0", "0"}})));
    EXPECT_EQ(rowNumbers(), QStringList{QStringLiteral("1")});
    EXPECT_EQ(rowCount()->value(), 1);
    // Opening only reads the file and sends nothing to the unit.
    EXPECT_TRUE(port.writes.isEmpty());
}

TEST_F(ChannelConstantsDialogTest, ChangingTheChannelShowsItsSlotsFromTheFile)
{
    open();
    // Both slots are written after opening, so changing the channel must read the file again
    // rather than show copies loaded earlier.
    storeSlot(constantsSlot(2), constantsBlock(kOtherRaw));
    storeSlot(errorSlot(2), QByteArray::fromHex("02F600051904D2"));

    selector()->setCurrentIndex(2);
    EXPECT_EQ(form.channelIndex(), 2);
    EXPECT_EQ(shownConstants(), textsOf(kOtherShown));
    // The stored table's two rows show with commas; the row count spinner follows the table.
    EXPECT_EQ(textOf(form.errorTable().rows()), textOf(rowsOf({{"-10", "0,05"}, {"25", "12,3"}})));
    EXPECT_EQ(rowNumbers(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(rowCount()->value(), 2);

    // Back on channel 1, its own slots again.
    selector()->setCurrentIndex(0);
    // Channel index 0 was never touched, so its defaults come back.
    EXPECT_EQ(shownConstants(), textsOf(kDefaultShown));
    EXPECT_EQ(textOf(form.errorTable().rows()), textOf(rowsOf({{"0", "0"}})));
    EXPECT_TRUE(prompter.prompts.isEmpty());
    EXPECT_TRUE(port.writes.isEmpty());
}

TEST_F(ChannelConstantsDialogTest, WriteStopsAtABadCellElseAsksStoresAndSends)
{
    open();
    // Channel index 3 makes the channel byte in the frame easy to tell apart from index 0.
    selector()->setCurrentIndex(3);
    const QByteArray fileBefore = fileBytes();

    const struct {
        Grid grid;
        int row;
        const char* text;
        const char* caption;
    } bad[] = {
        {Grid::Net, 1, "7.000", "Время ожидания ответа от датчика, мс"},
        {Grid::Electric, 5, "", "К, передаточный кэффициент, у.е."},
        {Grid::Extended, 3, "0,0x", "TSD2, Коэффициент температурной коррекции CM"},
        {Grid::Signalisation, 2, "-", "Уставка аварийный максимум, %"},
    };
    // Each bad cell is set with setValue, so nothing is checked on entry, and restored afterwards.
    // A Yes answer is queued, but the cell check comes before the question, so the question never
    // appears.
    for (const auto& b : bad) {
        ValueListModel& grid = form.grid(b.grid);
        const QString before = grid.value(b.row);
        grid.setValue(b.row, QString::fromUtf8(b.text));
        prompter.prompts.clear();
        prompter.answers.clear();
        prompter.answer(PromptAnswer::Yes);
        button("btnWriteConst")->click();
        // The message quotes both the field's caption and the rejected text.
        EXPECT_EQ(prompter.prompts, QList<Prompt>{cellError(constants_text::NotANumber.arg(QString::fromUtf8(b.caption),
                                                                                           QString::fromUtf8(b.text)))})
            << b.caption;
        grid.setValue(b.row, before);
    }
    EXPECT_TRUE(port.writes.isEmpty());
    EXPECT_EQ(fileBytes(), fileBefore);

    // SetpointMax 25; TSD1 -0,5 goes out in two's complement.
    edit(Grid::Signalisation, 1, QStringLiteral("25"));
    edit(Grid::Extended, 2, QStringLiteral("-0,5"));
    RawConstants raw = kDefaultRaw;
    // raw[16] is SetpointMax and raw[13] is TSD1 in block order.
    raw[16] = 25;
    raw[13] = 0xFE0C;
    const QByteArray block = constantsBlock(raw);

    prompter.prompts.clear();
    prompter.answers.clear();
    // Answering No leaves both the port and the file untouched, so storing and sending both wait
    // for a Yes.
    prompter.answer(PromptAnswer::No);
    button("btnWriteConst")->click();
    EXPECT_EQ(prompter.prompts, QList<Prompt>{question(constants_text::WriteQuestion)});
    EXPECT_TRUE(port.writes.isEmpty());
    EXPECT_EQ(fileBytes(), fileBefore);

    prompter.prompts.clear();
    prompter.answer(PromptAnswer::Yes);
    button("btnWriteConst")->click();
    EXPECT_EQ(prompter.prompts, QList<Prompt>{question(constants_text::WriteQuestion)});
    const QList<Frame> sent = requests(53);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].address, kUnit);
    // The frame is the channel index byte followed by the 37-byte block.
    EXPECT_EQ(sent[0].data, bytesOf({3}) + block);
    QByteArray expectedFile = fileBefore;
    // The slot is stored at the moment of sending, before the unit replies.
    expectedFile.replace(constantsSlot(3), kSlotSize, slotOf(block));
    EXPECT_EQ(fileBytes(), expectedFile);

    prompter.prompts.clear();
    // An empty reply with the write code is taken as confirmation.
    reply(53);
    EXPECT_EQ(prompter.prompts, QList<Prompt>{info(constants_text::Written)});
}

TEST_F(ChannelConstantsDialogTest, ReadRequestsAndTheReplyIsStoredUnderItsOwnChannel)
{
    open();
    selector()->setCurrentIndex(6);
    // The read request carries only the channel index.
    button("btnReadConst")->click();
    const QList<Frame> sent = requests(54);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].data, bytesOf({6}));
    // The selector goes back to channel 1, so the replies below arrive for a channel that is not
    // on show.
    selector()->setCurrentIndex(0);

    const QByteArray fileBefore = fileBytes();
    const QByteArray other = constantsBlock(kOtherRaw);

    // Only the channel index and 37 bytes make a reply; a channel the unit does not have is no
    // reply either.
    for (const int size : {37, 39, 40, 42}) {
        prompter.prompts.clear();
        prompter.answer(PromptAnswer::Yes);
        reply(54, (bytesOf({2}) + other + QByteArray(8, char(0x11))).left(size));
        EXPECT_EQ(prompter.prompts, QList<Prompt>{error(constants_text::WrongReply)}) << size;
        prompter.answers.clear();
    }
    prompter.prompts.clear();
    prompter.answer(PromptAnswer::Yes);
    // Channel index 8 is beyond the eight channels, so the reply is dropped without a message.
    reply(54, bytesOf({8}) + other);
    EXPECT_TRUE(prompter.prompts.isEmpty());
    prompter.answers.clear();
    EXPECT_EQ(shownConstants(), textsOf(kDefaultShown));
    EXPECT_EQ(fileBytes(), fileBefore);

    // Channel 3's block while channel 1 is shown: the window turns to channel 3, shows the block,
    // then stores it in channel 3's slot. A write from there goes to channel 3 too.
    prompter.answer(PromptAnswer::Yes);
    // With Yes queued, the window turns to the reply's channel, shows the block and stores it.
    reply(54, bytesOf({2}) + other);
    EXPECT_EQ(prompter.prompts, (QList<Prompt>{info(constants_text::Read), question(constants_text::SaveQuestion)}));
    EXPECT_EQ(selector()->currentIndex(), 2);
    EXPECT_EQ(shownConstants(), textsOf(kOtherShown));
    QByteArray expectedFile = fileBefore;
    expectedFile.replace(constantsSlot(2), kSlotSize, slotOf(other));
    EXPECT_EQ(fileBytes(), expectedFile);
    prompter.answer(PromptAnswer::Yes);
    // Writing from there sends channel index 2 and the block just read.
    button("btnWriteConst")->click();
    ASSERT_EQ(requests(53).size(), 1);
    EXPECT_EQ(requests(53)[0].data, bytesOf({2}) + other);
    // The file is unchanged because the written block is the one already stored.
    EXPECT_EQ(fileBytes(), expectedFile);
    port.writes.clear();
    selector()->setCurrentIndex(0);

    // No: the file's copy of the reply's channel comes back.
    prompter.prompts.clear();
    // Only the address byte differs from the defaults, so a shown 99 would reveal the reply's
    // block. With no Yes queued, the window shows the file's copy for channel index 4, which is
    // still the defaults.
    RawConstants raw = kDefaultRaw;
    raw[0] = 99;
    reply(54, bytesOf({4}) + constantsBlock(raw));
    EXPECT_EQ(prompter.prompts, (QList<Prompt>{info(constants_text::Read), question(constants_text::SaveQuestion)}));
    EXPECT_EQ(shownConstants(), textsOf(kDefaultShown));
    EXPECT_EQ(fileBytes(), expectedFile);
    // Neither a write nor a signature request follows a read.
    EXPECT_EQ(requests(53).size() + requests(55).size(), 0);
}

TEST_F(ChannelConstantsDialogTest, SignatureIsOfTheGridsAsEdited)
{
    open();
    selector()->setCurrentIndex(1);
    edit(Grid::Signalisation, 0, QStringLiteral("8"));
    RawConstants raw = kDefaultRaw;
    raw[15] = 8;
    // The expected signature covers the block with SetpointMin set to 8, which has not been
    // written anywhere.
    const std::uint16_t edited = signatureOf(constantsBlock(raw));
    const std::uint16_t stored = signatureOf(constantsBlock(kDefaultRaw));
    // The two signatures must differ, or the verdicts below could not tell the edited grids from
    // the file.
    ASSERT_NE(edited, stored);

    button("btnCheckSignatures")->click();
    const QList<Frame> sent = requests(55);
    ASSERT_EQ(sent.size(), 1);
    // The signature request carries only the channel index.
    EXPECT_EQ(sent[0].data, bytesOf({1}));
    EXPECT_TRUE(prompter.prompts.isEmpty());

    // Matching the edited value and not the stored one shows that the comparison uses the grids as
    // they stand.
    expectSignatureVerdicts(55, edited, stored);

    // A cell that does not convert: its message, and nothing goes out.
    prompter.prompts.clear();
    // setValue puts in text that does not convert, without any check on entry.
    form.grid(Grid::Electric).setValue(0, QStringLiteral("abc"));
    button("btnCheckSignatures")->click();
    EXPECT_EQ(prompter.prompts, QList<Prompt>{cellError(constants_text::NotANumber.arg(
                                    QStringLiteral("T01, параметр платы"), QStringLiteral("abc")))});
    // The count stays at the one earlier request, so nothing went out.
    EXPECT_EQ(requests(55).size(), 1);
}

TEST_F(ChannelConstantsDialogTest, SignatureReplyUnaskedIsComparedWithWhatWasLoadedOrWritten)
{
    open();
    // The reply's first byte is channel index 0, and the signature follows high byte first.
    const auto replyWith = [this](std::uint16_t signature) {
        prompter.prompts.clear();
        reply(55, bytesOf({0, signature >> 8, signature}));
        return prompter.prompts;
    };
    // Loaded from the file: the defaults.
    EXPECT_EQ(replyWith(signatureOf(constantsBlock(kDefaultRaw))),
              QList<Prompt>{info(QStringLiteral("Сигнатура совпадает"))});

    // Written: the edited block.
    edit(Grid::Signalisation, 0, QStringLiteral("8"));
    // Answering Yes writes the block, which also becomes the new reference for later replies.
    prompter.answer(PromptAnswer::Yes);
    button("btnWriteConst")->click();
    RawConstants raw = kDefaultRaw;
    raw[15] = 8;
    EXPECT_EQ(replyWith(signatureOf(constantsBlock(raw))), QList<Prompt>{info(QStringLiteral("Сигнатура совпадает"))});
}

TEST_F(ChannelConstantsDialogTest, EditingDoFillsKd)
{
    open();
    ValueListModel& extended = form.grid(Grid::Extended);
    const struct {
        const char* density;
        const char* kd;
    } cases[] = {
        {"949,9", "0,581"}, {"699", "0,91"}, {"700", "0,897"}, {"1000", "0"}, {"1500", "0"},
    };
    for (const auto& c : cases) {
        // Kd is set to 9 before each case, so any fill is visible.
        extended.setValue(1, QStringLiteral("9"));
        edit(Grid::Extended, 0, QString::fromUtf8(c.density));
        EXPECT_EQ(extended.value(1), QString::fromUtf8(c.kd)) << c.density;
    }

    // Only the user's edit of Do fills Kd.
    extended.setValue(1, QStringLiteral("9"));
    // setValue on Do does not fill Kd; only setData, the editor path, does.
    extended.setValue(0, QStringLiteral("699"));
    EXPECT_EQ(extended.value(1), QStringLiteral("9"));
    // Editing the temperature correction rows leaves Kd alone.
    for (const int row : {2, 3}) {
        edit(Grid::Extended, row, QStringLiteral("0,07"));
        EXPECT_EQ(extended.value(1), QStringLiteral("9")) << row;
    }
    // Kd typed by the user stays as typed.
    edit(Grid::Extended, 1, QStringLiteral("0,6"));
    EXPECT_EQ(extended.value(1), QStringLiteral("0,6"));
    EXPECT_EQ(extended.value(0), QStringLiteral("699"));

    // Do that is no number leaves Kd as it was.
    edit(Grid::Extended, 0, QStringLiteral("9,4,9"));
    EXPECT_EQ(extended.value(1), QStringLiteral("0,6"));
    EXPECT_TRUE(port.writes.isEmpty());
}

TEST_F(ChannelConstantsDialogTest, ErrorRepliesShowTheirMessages)
{
    const struct {
        int code;
        QByteArray data;
        QList<Prompt> prompts;
    } cases[] = {
        {181, bytesOf({32, 5}), {error(constants_text::FormatNotSupported), error(QStringLiteral("5"))}},
        {181, bytesOf({1, 7}), {error(QStringLiteral("7"))}},
        // A refusal short of its code is still shown.
        {181, bytesOf({32}), {error(constants_text::FormatNotSupported), error(QStringLiteral("0"))}},
        {181, {}, {error(QStringLiteral("0"))}},
        {190, {}, {error(error_table_text::WriteFailed)}},
    };
    for (const auto& c : cases) {
        prompter.prompts.clear();
        reply(c.code, c.data);
        EXPECT_EQ(prompter.prompts, c.prompts) << c.code;
    }
    // Error replies only raise messages; nothing is sent back.
    EXPECT_TRUE(port.writes.isEmpty());
}

TEST_F(ChannelConstantsDialogTest, ErrorTableRowsWriteAndRowDrag)
{
    open();
    const QByteArray fileBefore = fileBytes();

    // Raising the spinner adds empty rows after the existing one.
    rowCount()->setValue(3);
    EXPECT_EQ(rowNumbers(), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(textOf(form.errorTable().rows()), textOf(rowsOf({{"0", "0"}, {"", ""}, {"", ""}})));

    // The first cell that does not convert names its row; nothing is asked, stored or sent.
    const struct {
        int row;
        int column;
        const char* text;
        QString message;
    } steps[] = {
        {1, 1, "", QStringLiteral("Строка 2. ") + error_table_text::TemperatureNotInteger},
        {1, 1, "12,5", QStringLiteral("Строка 2. ") + error_table_text::TemperatureNotInteger},
        {1, 1, "25", QStringLiteral("Строка 2. ") + error_table_text::ErrorNotNumber},
        {1, 2, "1,5", QStringLiteral("Строка 3. ") + error_table_text::TemperatureNotInteger},
        {2, 1, "-10", QStringLiteral("Строка 3. ") + error_table_text::ErrorNotNumber},
    };
    // Each step fixes the cell reported in the step before, so the message moves on to the next
    // bad cell. The search goes row by row, temperature before error.
    for (const auto& s : steps) {
        editErrorCell(s.row, s.column, QString::fromUtf8(s.text));
        prompter.prompts.clear();
        prompter.answers.clear();
        prompter.answer(PromptAnswer::Yes);
        button("btnInstrumentalErrorTableWriteToBO")->click();
        EXPECT_EQ(prompter.prompts, QList<Prompt>{cellError(s.message)}) << s.text;
    }
    prompter.answers.clear();
    EXPECT_TRUE(port.writes.isEmpty());
    EXPECT_EQ(fileBytes(), fileBefore);

    editErrorCell(2, 2, QStringLiteral("12,34"));
    rowCount()->setValue(5);
    editErrorCell(3, 1, QStringLiteral("40"));
    editErrorCell(3, 2, QStringLiteral("0,01"));
    editErrorCell(4, 1, QStringLiteral("50"));
    editErrorCell(4, 2, QStringLiteral("2"));

    // Row 5 dragged to row 2: the rows move, the numbers count from the top again.
    QHeaderView* header = errorGrid()->verticalHeader();
    // This drags visual row 5 to position 2.
    header->moveSection(4, 1);
    EXPECT_EQ(rowNumbers(), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                         QStringLiteral("4"), QStringLiteral("5")}));
    // After the drag the model has reordered its rows and the header maps each position back to
    // itself, so view order and model order agree.
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(form.errorTable().number(row), QString::number(row + 1));
        EXPECT_EQ(header->logicalIndex(row), row);
    }
    EXPECT_EQ(textOf(form.errorTable().rows()),
              textOf(rowsOf({{"0", "0"}, {"50", "2"}, {"25", "1,5"}, {"-10", "12,34"}, {"40", "0,01"}})));

    prompter.prompts.clear();
    prompter.answer(PromptAnswer::Yes);
    // Only now, with every cell converting, is the question asked.
    button("btnInstrumentalErrorTableWriteToBO")->click();
    EXPECT_EQ(prompter.prompts, QList<Prompt>{question(error_table_text::WriteQuestion)});
    const QByteArray block = QByteArray::fromHex("050000003200C8190096F604D2280001");
    const QList<Frame> sent = requests(62);
    ASSERT_EQ(sent.size(), 1);
    // The frame is channel index 0 followed by the table block, which carries the rows in their
    // dragged order.
    EXPECT_EQ(sent[0].data, bytesOf({0}) + block);
    QByteArray expectedFile = fileBefore;
    // The error table slot is stored padded, just as the constants slot is.
    expectedFile.replace(errorSlot(0), kSlotSize, slotOf(block));
    EXPECT_EQ(fileBytes(), expectedFile);

    prompter.prompts.clear();
    reply(62);
    EXPECT_EQ(prompter.prompts, QList<Prompt>{info(error_table_text::Written)});
}

TEST_F(ChannelConstantsDialogTest, ErrorTableReadAndSignature)
{
    open();
    selector()->setCurrentIndex(5);
    button("btnInstrumentalErrorTableReadFromBO")->click();
    ASSERT_EQ(requests(63).size(), 1);
    // The read request carries only the channel index, 5.
    EXPECT_EQ(requests(63)[0].data, bytesOf({5}));
    selector()->setCurrentIndex(0);
    const QByteArray fileBefore = fileBytes();
    // Stored after opening so that the No case below can find it in the file.
    storeSlot(errorSlot(4), QByteArray::fromHex("0119012C"));
    QByteArray expectedFile = fileBytes();

    // A channel the unit does not have: nothing.
    prompter.answer(PromptAnswer::Yes);
    // Channel index 8 is out of range and is dropped without a message.
    reply(63, QByteArray::fromHex("08021900960A0001"));
    EXPECT_TRUE(prompter.prompts.isEmpty());
    prompter.answers.clear();

    // Channel index 2's table while channel 1 is shown: shown, then stored in its own slot.
    const QByteArray block = QByteArray::fromHex("02F600058004D2");
    prompter.answer(PromptAnswer::Yes);
    reply(63, bytesOf({2}) + block);
    EXPECT_EQ(prompter.prompts, (QList<Prompt>{info(error_table_text::Read), question(table_file_text::SaveQuestion)}));
    // The reply is for channel index 2 while channel 1 is shown; the window turns to it and shows
    // the reply's rows.
    EXPECT_EQ(textOf(form.errorTable().rows()), textOf(rowsOf({{"-10", "0,05"}, {"-128", "12,3"}})));
    EXPECT_EQ(rowCount()->value(), 2);
    // The stored slot differs from the reply in its last word, so what is written is not the raw
    // reply.
    expectedFile.replace(errorSlot(2), kSlotSize, slotOf(QByteArray::fromHex("02F600058004CE")));
    EXPECT_EQ(fileBytes(), expectedFile);
    // Channel index 0's slot stays as it was.
    EXPECT_EQ(fileBytes().mid(errorSlot(0), kSlotSize), fileBefore.mid(errorSlot(0), kSlotSize));

    // A count above 42 shows no rows.
    prompter.prompts.clear();
    prompter.answer(PromptAnswer::Yes);
    // The count is over 42, so the grid shows no rows and the slot stores a single zero byte
    // padded with 0xFF.
    reply(63, QByteArray::fromHex("03C8190096"));
    EXPECT_TRUE(form.errorTable().rows().isEmpty());
    expectedFile.replace(errorSlot(3), kSlotSize, slotOf(QByteArray(1, '\0')));
    EXPECT_EQ(fileBytes(), expectedFile);

    // No: the file's copy of the reply's channel comes back.
    prompter.prompts.clear();
    // With no Yes queued, the grid shows the file's copy for channel index 4, the slot stored
    // above.
    reply(63, QByteArray::fromHex("04021900960A0001"));
    EXPECT_EQ(prompter.prompts, (QList<Prompt>{info(error_table_text::Read), question(table_file_text::SaveQuestion)}));
    EXPECT_EQ(textOf(form.errorTable().rows()), textOf(rowsOf({{"25", "3"}})));
    EXPECT_EQ(fileBytes(), expectedFile);

    // The signature is of the grid as edited.
    selector()->setCurrentIndex(1);
    editErrorCell(0, 2, QStringLiteral("0,5"));
    const std::uint16_t edited = signatureOf(QByteArray::fromHex("01000032"));
    const std::uint16_t stored = signatureOf(QByteArray::fromHex("01000000"));
    ASSERT_NE(edited, stored);
    prompter.prompts.clear();
    button("btnInstrumentalErrorTableCheckSign")->click();
    ASSERT_EQ(requests(64).size(), 1);
    EXPECT_EQ(requests(64)[0].data, bytesOf({1}));
    expectSignatureVerdicts(64, edited, stored);

    prompter.prompts.clear();
    // A temperature that is not an integer blocks the request and names row 1.
    editErrorCell(0, 1, QStringLiteral("x"));
    button("btnInstrumentalErrorTableCheckSign")->click();
    EXPECT_EQ(prompter.prompts,
              QList<Prompt>{cellError(QStringLiteral("Строка 1. ") + error_table_text::TemperatureNotInteger)});
    EXPECT_EQ(requests(64).size(), 1);
    // The signature check never writes the table.
    EXPECT_EQ(requests(62).size(), 0);
}

TEST_F(ChannelConstantsDialogTest, ErrorTableTextFileSave)
{
    open();
    rowCount()->setValue(2);
    editErrorCell(0, 1, QStringLiteral("-10"));
    editErrorCell(0, 2, QStringLiteral("0,05"));
    editErrorCell(1, 1, QStringLiteral("25"));
    editErrorCell(1, 2, QStringLiteral("12,3"));
    const QDir dir(store.dir.path());
    const QString saved = dir.filePath(QStringLiteral("table.txt"));
    const auto contents = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    // A name chosen without an extension gets ".txt" appended.
    files.names = {dir.filePath(QStringLiteral("table"))};
    button("btnInstrumentalErrorTableSaveToTXT")->click();
    // The suggested name carries the shown channel's number, 1.
    EXPECT_EQ(files.suggestedNames, QStringList{QStringLiteral("instrumental_error_table_tvm_5_channel_1.txt")});
    // Rows are saved as temperature, a tab, then the error with its comma, each ending in CR LF.
    EXPECT_EQ(contents(saved), QByteArray("-10\t0,05\r\n25\t12,3\r\n"));
    EXPECT_EQ(prompter.prompts, QList<Prompt>{info(table_file_text::Saved + saved)});

    // The same file again: asked first.
    editErrorCell(1, 1, QStringLiteral("26"));
    const struct {
        PromptAnswer answer;
        QByteArray contents;
        QList<Prompt> prompts;
    } again[] = {
        {PromptAnswer::No, "-10\t0,05\r\n25\t12,3\r\n", {question(table_file_text::FileExists)}},
        {PromptAnswer::Yes,
         "-10\t0,05\r\n26\t12,3\r\n",
         {question(table_file_text::FileExists), info(table_file_text::Saved + saved)}},
    };
    // Saving to the same file asks first. No keeps the old contents, and Yes overwrites and
    // reports the save.
    for (const auto& a : again) {
        prompter.prompts.clear();
        prompter.answer(a.answer);
        files.names = {saved};
        button("btnInstrumentalErrorTableSaveToTXT")->click();
        EXPECT_EQ(prompter.prompts, a.prompts);
        EXPECT_EQ(contents(saved), a.contents);
    }

    // ".txt" is looked for as written.
    prompter.prompts.clear();
    files.names = {dir.filePath(QStringLiteral("upper.TXT"))};
    button("btnInstrumentalErrorTableSaveToTXT")->click();
    // "upper.TXT" does not end in lowercase ".txt", so ".txt" is appended again.
    const QString upper = dir.filePath(QStringLiteral("upper.TXT.txt"));
    EXPECT_EQ(contents(upper), QByteArray("-10\t0,05\r\n26\t12,3\r\n"));
    EXPECT_EQ(prompter.prompts, QList<Prompt>{info(table_file_text::Saved + upper)});

    // Cancelled: nothing; the name offered is that of the channel shown.
    selector()->setCurrentIndex(2);
    prompter.prompts.clear();
    button("btnInstrumentalErrorTableSaveToTXT")->click();
    // The name offered follows the channel now shown, number 3.
    EXPECT_EQ(files.suggestedNames.last(), QStringLiteral("instrumental_error_table_tvm_5_channel_3.txt"));
    EXPECT_TRUE(prompter.prompts.isEmpty());
    EXPECT_TRUE(port.writes.isEmpty());
}

TEST_F(ChannelConstantsDialogTest, ErrorTableTextFileLoad)
{
    open();
    const QByteArray fileBefore = fileBytes();
    const QDir dir(store.dir.path());
    const auto write = [&dir](const char* name, const QByteArray& text) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    };

    // 50 lines, decimal points and commas mixed: the first 42 are read, and nothing after them.
    QByteArray text;
    ErrorTableRows expected;
    for (int line = 1; line <= 50; ++line) {
        if (line == 45) {
            text += "not a row\r\n";
            continue;
        }
        text += QByteArray::number(line - 20) + '\t' + QByteArray::number(line) + (line % 2 ? "." : ",") + "5\r\n";
        // Only the first 42 rows are expected, every one shown with a comma.
        if (line <= 42)
            expected.append({QString::number(line - 20), QString::number(line) + QStringLiteral(",5")});
    }
    const QString long50 = write("long.txt", text);
    files.names = {long50};
    button("btnInstrumentalErrorTableLoadFromTXT")->click();
    EXPECT_EQ(prompter.prompts, QList<Prompt>{info(table_file_text::Loaded + long50)});
    EXPECT_EQ(textOf(form.errorTable().rows()), textOf(expected));
    EXPECT_EQ(rowCount()->value(), 42);
    EXPECT_EQ(rowNumbers().size(), 42);
    EXPECT_EQ(rowNumbers().last(), QStringLiteral("42"));

    // A point is accepted on loading; "1.234" shows as "1,23", two decimals.
    const QString short2 = write("short.txt", "-5\t0,25\r\n7\t1.234\r\n");
    prompter.prompts.clear();
    files.names = {short2};
    button("btnInstrumentalErrorTableLoadFromTXT")->click();
    const ErrorTableRows loaded = rowsOf({{"-5", "0,25"}, {"7", "1,23"}});
    EXPECT_EQ(textOf(form.errorTable().rows()), textOf(loaded));
    EXPECT_EQ(rowCount()->value(), 2);

    // Refused: the grid stays as it was.
    const QString empty = write("empty.txt", "");
    const QString blank = write("blank.txt", "\r\n  \r\n");
    const QString bad = write("bad.txt", "1\t0,5\r\n2 x\r\n3\t1\r\n");
    const struct {
        QString path;
        QString message;
    } refused[] = {
        {empty, table_file_text::NoDataLine.arg(empty)},
        {blank, table_file_text::NoDataLine.arg(blank)},
        {bad, error_table_text::BadLine.arg(2).arg(bad)},
    };
    // A refused file leaves both the grid and the spinner as they were.
    for (const auto& r : refused) {
        prompter.prompts.clear();
        files.names = {r.path};
        button("btnInstrumentalErrorTableLoadFromTXT")->click();
        EXPECT_EQ(prompter.prompts, QList<Prompt>{error(r.message)}) << r.path.toStdString();
        EXPECT_EQ(textOf(form.errorTable().rows()), textOf(loaded));
        EXPECT_EQ(rowCount()->value(), 2);
    }

    // Cancelled: nothing.
    prompter.prompts.clear();
    button("btnInstrumentalErrorTableLoadFromTXT")->click();
    EXPECT_TRUE(prompter.prompts.isEmpty());
    EXPECT_EQ(textOf(form.errorTable().rows()), textOf(loaded));

    EXPECT_TRUE(port.writes.isEmpty());
    // Loading from text changes only the grid; the settings file is never written.
    EXPECT_EQ(fileBytes(), fileBefore);
}

// Known fault: the import keeps a temperature as written ("+07", "-0") instead of the integer read from
// it ("7", "0"), so the grid and any file saved from it differ from the table that was read.
TEST_F(ChannelConstantsDialogTest, ImportedTemperatureIsShownAsItsInteger)
{
    open();
    const QString path = QDir(store.dir.path()).filePath(QStringLiteral("signs.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The temperatures carry a plus sign, a minus zero and a leading zero.
    file.write("+07\t1,5\r\n-0\t2\r\n012\t3\r\n");
    file.close();
    files.names = {path};
    button("btnInstrumentalErrorTableLoadFromTXT")->click();
    // The grid is expected to show the integer read from each temperature, not the text as
    // written.
    EXPECT_EQ(textOf(form.errorTable().rows()), textOf(rowsOf({{"7", "1,5"}, {"0", "2"}, {"12", "3"}})));
}

}  // namespace
