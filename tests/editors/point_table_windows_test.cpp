// The point tables in their windows: the extended graduation table in its tab of "Константы
// датчиков" and the graduation tables in "Градуировочные таблицы", against a unit in memory.
#include "common/prompter.h"
#include "editors/channel_constants_block.h"
#include "editors/channel_constants_dialog.h"
#include "editors/extended_table_block.h"
#include "editors/graduation_table_block.h"
#include "editors/graduation_table_dialog.h"
#include "editors/point_table_editor.h"
#include "editors/point_table_kinds.h"
#include "editors/point_table_model.h"
#include "editors/table_exchange.h"
#include "editors/table_text_file.h"
#include "editors/value_list_model.h"
#include "protocol/paced_table_transfer.h"
#include "protocol/table_read.h"
#include "session/unit_session.h"
#include "settings/settings_file.h"
#include "settings/settings_layout.h"
#include "settings/signature.h"
#include "support/find.h"
#include "support/frames.h"
#include "support/prompts.h"
#include "support/scripted_file_chooser.h"
#include "support/scripted_prompter.h"
#include "support/session_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

using namespace kv7m;
using namespace kv7m::test;

namespace {

// Upper bound for every qWaitFor here and, through the fixture, for how long the exchange waits
// for each reply. Ten seconds leaves slow machines room, and a test that never gets its frame
// still ends. One test lowers the reply timeout to 100 ms so that its silence is seen quickly.
constexpr int kWaitMs = 10000;
// The grids' row count. The tests expect the last vertical heading to read 352, and 352 rows of 4
// bytes make the 1408-byte blocks that are read back from the settings file and split into 11
// parts of 128 bytes.
constexpr int kRows = point_table::kRows;

// Rows of 4 bytes: each (first, second) as two big-endian words.
QByteArray wordsOf(const QList<std::pair<int, int>>& rows)
{
    // Each pair is split into the high and low byte of each value, in row order, so {1000, 7}
    // stands for the words 1000 and 7. The tests compare this layout against both the settings
    // file and the frames.
    QByteArray bytes;
    for (const auto& [first, second] : rows)
        bytes += bytesOf({first >> 8, first, second >> 8, second});
    return bytes;
}

// Builds both windows over one session and one TableExchange. Members are built in declaration
// order after the SessionFixture base, which is why tables comes before the two dialogs that hold
// it.
class PointTableWindows : public SessionFixture {
protected:
    // Points the session at a fresh settings file for kUnit before any test opens a window, so
    // each window starts from the default tables. The longer reply timeout lets tests acknowledge
    // frames at their own pace without the exchange giving up.
    PointTableWindows()
    {
        session.setSettingsPath(store.dir.filePath(QStringLiteral("settings")));
        EXPECT_TRUE(session.settingsFile().createDefaultFile(kUnit));
        tables.setReplyTimeOutMs(kWaitMs);
    }
    // Both windows may have been shown by openForCurrentUnit. They are hidden here, before the
    // members go in reverse order: graduation, constants, tables, owner, files.
    ~PointTableWindows() override
    {
        constants.hide();
        graduation.hide();
    }

    // The extended table lives inside the constants dialog, so its editor and model are reached
    // through it. The views are checked to show exactly these models.
    PointTableEditor& extended() { return constants.extendedTable(); }
    PointTableModel& extendedGrid() { return extended().model(); }
    PointTableModel& graduationGrid() { return graduation.editor().model(); }

    // Rows are 1-based here, as in the vertical headings and the error messages, hence row - 1. As
    // with any gtest assertion in a called function, the ASSERT leaves only this helper; the test
    // then goes on with a cell that was not set.
    static void setCell(PointTableModel& grid, int row, int column, const QString& text)
    {
        ASSERT_TRUE(grid.setData(grid.index(row - 1, column), text));
    }
    // Returns the display text, which in the extended grid uses a comma as decimal separator, e.g.
    // a stored 3520 shows as "35,2".
    static QString cell(const PointTableModel& grid, int row, int column)
    {
        return grid.data(grid.index(row - 1, column)).toString();
    }
    static void press(const QWidget* window, const char* name) { child<QPushButton>(window, name)->click(); }

    // Reads what is on disk rather than what a grid shows, so a test can tell a stored table from
    // a displayed one. EXPECT is used because gtest's ASSERT cannot appear in a function that
    // returns a value; a failed open then shows up as a mismatch in the caller's comparison.
    QByteArray fileBytes(std::size_t offset, qsizetype length)
    {
        QFile file(session.settingsFile().filePath(kUnit));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.seek(qint64(offset)));
        return file.read(length);
    }

    // Acknowledges each frame of a write as it comes; the frames written.
    QList<Frame> acknowledgeWrite(int acknowledgements = PacedTableTransfer::kFrames)
    {
        // The k-th frame is awaited before the k-th acknowledgement, because replying earlier
        // would acknowledge a frame not yet sent. Returns every frame-59 request recorded, not
        // only those acknowledged here.
        for (int k = 1; k <= acknowledgements; ++k) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return requests(59).size() >= k; }, kWaitMs)) << "frame " << k;
            reply(59);
        }
        return requests(59);
    }
    // Answers each request of a read with the part of `table` it asks for.
    void answerRead(int tableNumber, const QByteArray& table, int address = kUnit)
    {
        // Part p gets its header {tableNumber, p} and bytes 128·(p−1) to 128·p−1 of table. For a
        // 1408-byte table, part 3 carries bytes 256..383, i.e. rows 65..96. A shorter table gives
        // shorter or empty parts, since mid stops at the end.
        for (int part = 1; part <= TableRead::kParts; ++part) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return requests(60).size() >= part; }, kWaitMs)) << "part " << part;
            reply(60, bytesOf({tableNumber, part}) + table.mid(128 * (part - 1), 128), address);
        }
    }

    // Hands out the names the tests put in names before each press, and records the suggested
    // names and filters it was given.
    ScriptedFileChooser files;
    // Parent for both dialogs. Being declared before them, it outlives them, and a QObject removes
    // itself from its parent when destroyed, so the dialogs are not deleted twice.
    QWidget owner;
    // One exchange shared by both windows; sharing it is what lets a transfer in one window hold
    // back the other's.
    TableExchange tables{session.sender(), session.dispatcher(), prompter};
    ChannelConstantsDialog constants{session, tables, files, &owner};
    GraduationTableDialog graduation{session, tables, files, &owner};
};

// The names are checked exactly as spelled, since the later tests find the controls by these
// names.
TEST_F(PointTableWindows, ControlsAndCaptions)
{
    EXPECT_EQ(graduation.objectName(), QStringLiteral("TarTabForm"));
    EXPECT_EQ(graduation.windowTitle(), QStringLiteral("Градуировочные таблицы"));
    auto* selector = child<QComboBox>(&graduation, "cbTarTabChannelSelector");
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->count(), 8);
    EXPECT_EQ(selector->itemText(7), QStringLiteral("Канал 8"));
    EXPECT_EQ(child<QCheckBox>(&graduation, "VolMore65535")->text(),
              QStringLiteral("Объем резервуара превышает 50 000 литров"));
    EXPECT_EQ(child<QPushButton>(&graduation, "btnClose")->text(), QStringLiteral("Закрыть"));
    // The scale box exists only in the graduation window.
    EXPECT_EQ(constants.findChild<QCheckBox*>(QStringLiteral("VolMore65535")), nullptr);

    // Captions are UTF-8 char literals and are converted with fromUtf8 before comparison.
    const struct {
        const QWidget* window;
        const char* name;
        const char* caption;
    } buttons[] = {
        {&constants, "btnReadExtendedTarTableFromFile", "Загрузить из TXT файла"},
        {&constants, "btnSaveExtendedTarTableToFile", "Сохранить в TXT файл"},
        {&constants, "btnWriteExtendedTarTableToBO", "Запись таблицы"},
        {&constants, "btnReadExtendedTarTableFromBO", "Чтение таблицы"},
        {&constants, "btnCheckSignaturesExtebdedTarTable", "Сигнатура"},
        {&graduation, "btnWriteTarTab", "Запись таблицы в ТВМ"},
        {&graduation, "btnReadTarTab", "Чтение таблицы из ТВМ"},
        {&graduation, "btnSignTarTab", "Сигнатура"},
        {&graduation, "bntSaveTarTabToTXT", "Сохранить в ТХТ файл"},
        {&graduation, "btnReatTarTabFromTXT", "Прочитать из ТХТ файла"},
    };
    for (const auto& b : buttons) {
        auto* button = child<QPushButton>(b.window, b.name);
        // ASSERT stops here before a null button could be dereferenced.
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->text(), QString::fromUtf8(b.caption)) << b.name;
    }

    // Each view must show the fixture's model; otherwise setCell and cell would act on a model the
    // window never displays.
    const struct {
        const QWidget* window;
        const char* grid;
        PointTableModel* model;
        QString first;
        QString second;
    } grids[] = {
        {&constants, "ExtendedTarTable", &extendedGrid(), QStringLiteral("Влажность, %"),
         QStringLiteral("Корр. влажность, %")},
        {&graduation, "TarTable", &graduationGrid(), QStringLiteral("Уровень, мм"), QStringLiteral("Объем, л")},
    };
    for (const auto& g : grids) {
        auto* view = child<QTableView>(g.window, g.grid);
        ASSERT_NE(view, nullptr) << g.grid;
        EXPECT_EQ(view->model(), g.model) << g.grid;
        EXPECT_EQ(g.model->rowCount(), kRows);
        EXPECT_EQ(g.model->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
        EXPECT_EQ(g.model->headerData(kRows - 1, Qt::Vertical).toString(), QStringLiteral("352"));
        EXPECT_EQ(g.model->headerData(0, Qt::Horizontal).toString(), g.first) << g.grid;
        EXPECT_EQ(g.model->headerData(1, Qt::Horizontal).toString(), g.second) << g.grid;
        // Column 0 of row 1 must be editable, or setCell would fail.
        EXPECT_TRUE(g.model->flags(g.model->index(0, 0)).testFlag(Qt::ItemIsEditable));
        // Idle: no transfer shown.
        EXPECT_TRUE(child<QProgressBar>(g.window, "TarTabProgress")->isHidden()) << g.grid;
        EXPECT_TRUE(child<QLabel>(g.window, "ActionName")->isHidden()) << g.grid;
        // The bar's maximum equals the 11 frames of a write and the 11 parts of a read, one step
        // each.
        EXPECT_EQ(child<QProgressBar>(g.window, "TarTabProgress")->maximum(), 11);
    }
}

TEST_F(PointTableWindows, OpeningShowsEachTableFromTheSettingsFile)
{
    // Fills the extended grid from the default file the fixture created.
    constants.openForCurrentUnit();
    // A new file: 0..100 in rows 1..101, then 100.
    for (const int row : {1, 2, 101, 102, kRows}) {
        // Traced: row 1 expects 0, row 2 expects 1, row 101 expects 100, and rows 102 and 352 stay
        // at 100 through min. Both columns hold the same value.
        const QString value = QString::number(std::min(row - 1, 100));
        EXPECT_EQ(cell(extendedGrid(), row, 0), value) << row;
        EXPECT_EQ(cell(extendedGrid(), row, 1), value) << row;
    }

    graduation.openForCurrentUnit();
    EXPECT_TRUE(graduation.isVisible());
    // The default table is in tens of litres, up to 20241 at 3400 mm.
    EXPECT_TRUE(child<QCheckBox>(&graduation, "VolMore65535")->isChecked());
    // The tick switches the volume heading between litres and tens of litres.
    EXPECT_EQ(graduationGrid().headerData(1, Qt::Horizontal).toString(), QStringLiteral("Объем, x10л"));
    EXPECT_EQ(cell(graduationGrid(), 1, 0), QStringLiteral("0"));
    EXPECT_EQ(cell(graduationGrid(), 2, 0), QStringLiteral("10"));
    EXPECT_EQ(cell(graduationGrid(), kRows, 0), QStringLiteral("3400"));
    EXPECT_EQ(cell(graduationGrid(), kRows, 1), QStringLiteral("20241"));

    // Another channel's table, from its own place in the file.
    QByteArray other = wordsOf({{1000, 7}});
    // Channel 3's block: row 1 holds the scale code 1000 and volume 7, and the other 351 rows hold
    // {55, 66}.
    other += wordsOf(QList<std::pair<int, int>>(kRows - 1, {55, 66}));
    // writeBlock takes raw bytes, hence the cast from the QByteArray's chars.
    ASSERT_TRUE(session.settingsFile().writeBlock(kUnit, layout::graduationTableOffset(3),
                                                  reinterpret_cast<const std::uint8_t*>(other.constData()),
                                                  std::size_t(other.size())));
    // Index 2 of the selector is channel 3, whose block was just written. Selecting it shows that
    // block, and its code 1000 turns the box off.
    child<QComboBox>(&graduation, "cbTarTabChannelSelector")->setCurrentIndex(2);
    EXPECT_FALSE(child<QCheckBox>(&graduation, "VolMore65535")->isChecked());
    EXPECT_EQ(graduationGrid().headerData(1, Qt::Horizontal).toString(), QStringLiteral("Объем, л"));
    // Row 1's volume 7 and row 2's level 55 show that the grid now holds channel 3's table.
    EXPECT_EQ(cell(graduationGrid(), 1, 1), QStringLiteral("7"));
    EXPECT_EQ(cell(graduationGrid(), 2, 0), QStringLiteral("55"));
}

TEST_F(PointTableWindows, ExtendedWriteSendsElevenPacedFramesWithTheCellsInHundredths)
{
    constants.openForCurrentUnit();
    // Channel index 2, whose extended table goes out as number 13. Elsewhere in these tests,
    // channel index 0 is table 11 and index 1 is table 12.
    child<QComboBox>(&constants, "cbChannelSelector")->setCurrentIndex(2);
    // Each typed value is sent in hundredths: "12,34" becomes 1234, "100" becomes 10000, "0,5"
    // becomes 50, and "655,35" becomes 65535, the largest 16-bit word.
    const struct {
        int row;
        const char* first;
        const char* second;
        int firstWord;
        int secondWord;
    } cells[] = {
        {1, "12,34", "100", 1234, 10000},
        {2, "0,5", "2,3", 50, 230},
        {3, "0,29", "655,35", 29, 65535},
    };
    for (const auto& c : cells) {
        setCell(extendedGrid(), c.row, 0, QString::fromUtf8(c.first));
        setCell(extendedGrid(), c.row, 1, QString::fromUtf8(c.second));
    }
    // Rows 193..224 tell part 7 apart.
    for (int row = 193; row <= 224; ++row)
        setCell(extendedGrid(), row, 0, QString::number(row));
    // Prompts from opening and typing are dropped, so only the write's own message is compared.
    prompter.prompts.clear();

    auto* progress = child<QProgressBar>(&constants, "TarTabProgress");
    // Records each position the bar passes through; the last one must be 11.
    QList<int> positions;
    QObject::connect(progress, &QProgressBar::valueChanged, [&](int value) { positions.append(value); });
    // The bar and the "Запись" label appear as soon as the button is pressed, before any frame is
    // acknowledged.
    press(&constants, "btnWriteExtendedTarTableToBO");
    EXPECT_FALSE(progress->isHidden());
    EXPECT_EQ(child<QLabel>(&constants, "ActionName")->text(), QStringLiteral("Запись"));

    const QList<Frame> frames = acknowledgeWrite();
    ASSERT_EQ(frames.size(), 11);
    for (int k = 0; k < 11; ++k) {
        EXPECT_EQ(frames[k].address, kUnit);
        EXPECT_EQ(frames[k].byte(0), 13) << "table of channel index 2";
        EXPECT_EQ(frames[k].byte(1), k + 1) << "frame numbers 01..0B";
        // 130 bytes: the table number and the frame number, then 128 bytes, i.e. 32 rows of 4
        // bytes.
        EXPECT_EQ(frames[k].data.size(), 130);
    }
    // Row i (0-based) of frame 1 sits at byte 2+4i for its first word and at byte 4+4i for its
    // second.
    for (std::size_t i = 0; i < std::size(cells); ++i) {
        EXPECT_EQ(frames[0].word(2 + 4 * int(i)), cells[i].firstWord) << cells[i].first;
        EXPECT_EQ(frames[0].word(4 + 4 * int(i)), cells[i].secondWord) << cells[i].second;
    }
    // Frame index 6 is part 7, rows 193..224. Its first words therefore run from 19300 up to
    // 22400, all within 16 bits.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(frames[6].word(2 + 4 * i), (193 + i) * 100) << "part 7 carries row " << 193 + i;

    // Exactly one prompt: no error and no question follow a write.
    EXPECT_EQ(prompter.prompts, QList<Prompt>{information(QStringLiteral("Таблица отправлена в БО"))});
    EXPECT_TRUE(progress->isHidden());
    EXPECT_TRUE(child<QLabel>(&constants, "ActionName")->isHidden());
    EXPECT_EQ(positions.back(), 11);

    // A twelfth acknowledgement sends nothing and says nothing.
    reply(59);
    // The named pacing timer being idle shows that no further frame is queued after the last
    // acknowledgement.
    EXPECT_FALSE(child<QTimer>(&tables.writer(), "TimerSendNextCMD59")->isActive()) << "no frame on its way";
    EXPECT_EQ(requests(59).size(), 11);
    EXPECT_EQ(prompter.prompts.size(), 1);
    // The write leaves the settings file as it was.
    EXPECT_EQ(fileBytes(layout::extendedTableOffset(13), 4), wordsOf({{0, 0}}));
}

TEST_F(PointTableWindows, ACellThatDoesNotConvertStopsEverythingBeforeItStarts)
{
    constants.openForCurrentUnit();
    graduation.openForCurrentUnit();
    // A snapshot of the start of the settings file, compared at the end to show that nothing was
    // stored.
    const QByteArray fileBefore = fileBytes(0, 28160);
    // Both grids carry a bad cell at once. As the messages show, each button checks only its own
    // window's grid.
    setCell(extendedGrid(), 7, 1, QStringLiteral("abc"));
    setCell(graduationGrid(), 9, 0, QStringLiteral("1,5"));
    prompter.prompts.clear();

    const struct {
        QWidget* window;
        const char* button;
        QString failure;
    } cases[] = {
        {&constants, "btnWriteExtendedTarTableToBO",
         QStringLiteral("Строка 7. Поле \"Корр. влажность, %\": значение \"abc\" не является числом")},
        {&constants, "btnCheckSignaturesExtebdedTarTable",
         QStringLiteral("Строка 7. Поле \"Корр. влажность, %\": значение \"abc\" не является числом")},
        {&graduation, "btnWriteTarTab",
         QStringLiteral("Строка 9. Поле \"Уровень, мм\": значение \"1,5\" не является целым числом")},
        {&graduation, "btnSignTarTab",
         QStringLiteral("Строка 9. Поле \"Уровень, мм\": значение \"1,5\" не является целым числом")},
    };
    // The signature buttons are covered too, since a grid must convert before a signature can be
    // asked for.
    for (const auto& c : cases) {
        prompter.prompts.clear();
        press(c.window, c.button);
        // The message names the 1-based row, the column heading and the text as typed. Graduation
        // levels accept only whole numbers, so "1,5" fails there.
        EXPECT_EQ(prompter.prompts, QList<Prompt>{error(c.failure, kCellErrorCaption)}) << c.button;
        EXPECT_TRUE(child<QProgressBar>(c.window, "TarTabProgress")->isHidden()) << c.button;
    }
    // No frame of any kind went out for the four presses.
    EXPECT_TRUE(port.writes.isEmpty());
    // The graduation write, which otherwise stores the grid first, did not store it either.
    EXPECT_EQ(fileBytes(0, 28160), fileBefore);
}

TEST_F(PointTableWindows, GraduationWriteStoresTheTableFirstAndSendsTheScaleCode)
{
    graduation.openForCurrentUnit();
    // Row 1's level is never sent: the scale code takes its place. Numbers keep their low 16 bits.
    setCell(graduationGrid(), 1, 0, QStringLiteral("77"));
    // 70000 does not fit a 16-bit word; 70000 − 65536 = 4464 is what is stored, sent and read
    // back.
    setCell(graduationGrid(), 2, 1, QStringLiteral("70000"));
    // Unticking only changes the heading; the numbers stay, and the code becomes litres.
    auto* box = child<QCheckBox>(&graduation, "VolMore65535");
    // Three clicks from the ticked default go unticked, ticked, then unticked again, so the write
    // goes out as litres with code 1000.
    box->click();
    EXPECT_EQ(graduationGrid().headerData(1, Qt::Horizontal).toString(), QStringLiteral("Объем, л"));
    box->click();
    EXPECT_EQ(graduationGrid().headerData(1, Qt::Horizontal).toString(), QStringLiteral("Объем, х10л"));
    box->click();
    // The toggling left the last volume unchanged.
    EXPECT_EQ(cell(graduationGrid(), kRows, 1), QStringLiteral("20241"));
    // Index 0 is channel 1, whose graduation table is number 1.
    child<QComboBox>(&graduation, "cbTarTabChannelSelector")->setCurrentIndex(0);
    prompter.prompts.clear();

    auto* close = child<QPushButton>(&graduation, "btnClose");
    press(&graduation, "btnWriteTarTab");
    // Stored before anything goes.
    EXPECT_EQ(fileBytes(layout::graduationTableOffset(1), 8), wordsOf({{1000, 0}, {10, 70000 & 0xFFFF}}));
    EXPECT_TRUE(close->isHidden()) << "the window keeps its table in sight while it is on its way";
    EXPECT_FALSE(child<QProgressBar>(&graduation, "TarTabProgress")->isHidden());
    EXPECT_TRUE(child<QProgressBar>(&constants, "TarTabProgress")->isHidden()) << "the other window's bar stays";

    const QList<Frame> frames = acknowledgeWrite();
    ASSERT_EQ(frames.size(), 11);
    // Table number 1, for channel 1.
    EXPECT_EQ(frames[0].byte(0), 1);
    // The frame's payload after its two header bytes is the same 8 bytes that were stored.
    EXPECT_EQ(frames[0].data.mid(2, 8), wordsOf({{1000, 0}, {10, 70000 & 0xFFFF}}));
    // Close comes back once the last acknowledgement has arrived.
    EXPECT_FALSE(close->isHidden());
    EXPECT_TRUE(child<QProgressBar>(&graduation, "TarTabProgress")->isHidden());

    // Loaded back: row 1 shows 0.
    graduation.editor().loadForCurrentUnit();
    EXPECT_EQ(cell(graduationGrid(), 1, 0), QStringLiteral("0"));
    EXPECT_EQ(cell(graduationGrid(), 2, 1), QStringLiteral("4464"));
}

TEST_F(PointTableWindows, GraduationWriteWithoutItsFileSendsNothing)
{
    graduation.openForCurrentUnit();
    // The settings folder is a file now: nothing can be stored.
    const QString blocked = store.dir.filePath(QStringLiteral("blocked"));
    // A plain file named blocked is created and then used as the settings folder, so no settings
    // file can be made under it.
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    session.setSettingsPath(blocked);
    prompter.prompts.clear();

    press(&graduation, "btnWriteTarTab");
    // Checked before back(), which must not be called on an empty list.
    ASSERT_FALSE(prompter.prompts.isEmpty());
    // Only the last prompt, the cancellation, is compared; earlier ones are not.
    EXPECT_EQ(prompter.prompts.back(), error(QStringLiteral("Данные в файле не сохранены. Запись таблицы отменена.")));
    // Storing comes first and its failure stops the write, so no frame went out.
    EXPECT_TRUE(requests(59).isEmpty());
    EXPECT_TRUE(child<QProgressBar>(&graduation, "TarTabProgress")->isHidden());
}

TEST_F(PointTableWindows, ReadFillsEveryRowThenStoresOrRestoresAsTheUserSays)
{
    constants.openForCurrentUnit();
    // Row r holds {10r, 10r+5}, so row 352 is {3520, 3525}, shown in hundredths as "35,2" and
    // "35,25".
    QByteArray table;
    for (int row = 1; row <= kRows; ++row)
        table += wordsOf({{row * 10, row * 10 + 5}});

    // The "dropped" run goes first on purpose. It expects the file still to hold the default row
    // {0, 0}, which the "kept" run then overwrites.
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "dropped");
        port.writes.clear();
        prompter.prompts.clear();
        // The answer to the question whether to store the table.
        prompter.answer(keep ? PromptAnswer::Yes : PromptAnswer::No);
        auto* progress = child<QProgressBar>(&constants, "TarTabProgress");
        QList<int> positions;
        // Disconnected after each run, because the lambda refers to positions, which ends with the
        // loop body.
        const auto watch =
            QObject::connect(progress, &QProgressBar::valueChanged, [&](int value) { positions.append(value); });
        press(&constants, "btnReadExtendedTarTableFromBO");
        EXPECT_EQ(child<QLabel>(&constants, "ActionName")->text(), QStringLiteral("Чтение"));
        EXPECT_FALSE(progress->isHidden());

        // Replies for tables no editor asked for change nothing: no row, no request, no progress.
        for (const int stray : {9, 10, 19})
            reply(60, bytesOf({stray, 1}) + table.left(128));
        EXPECT_EQ(requests(60).size(), 1);
        EXPECT_EQ(progress->value(), 0);

        // The extended table of channel index 0 is number 11.
        answerRead(11, table);
        QObject::disconnect(watch);
        ASSERT_EQ(requests(60).size(), 11);
        for (int part = 1; part <= 11; ++part)
            EXPECT_EQ(requests(60)[part - 1].data, bytesOf({11, part}));
        // 0 comes first, from the bar being reset when the read starts, then one step per part.
        EXPECT_EQ(positions, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
        // Information comes first, then the question whose answer decides whether the table is
        // stored.
        EXPECT_EQ(prompter.prompts,
                  (QList<Prompt>{information(QStringLiteral("Дополнительная градуировочная таблица принята из БО")),
                                 question(QStringLiteral("Сохранить таблицу в файле настроек?"))}));
        EXPECT_TRUE(progress->isHidden());
        if (keep) {
            EXPECT_EQ(cell(extendedGrid(), kRows, 0), QStringLiteral("35,2"));
            EXPECT_EQ(cell(extendedGrid(), kRows, 1), QStringLiteral("35,25"));
            EXPECT_EQ(fileBytes(layout::extendedTableOffset(11), 1408), table);
        } else {
            // Dropping shows the file's table again, where row 352 of the default is 100.
            EXPECT_EQ(cell(extendedGrid(), kRows, 0), QStringLiteral("100")) << "the file's table again";
            EXPECT_EQ(fileBytes(layout::extendedTableOffset(11), 4), wordsOf({{0, 0}}));
        }
    }
}

TEST_F(PointTableWindows, ReadOfAGraduationTableShowsTheUnitsScaleAsLitresUnlessItSaysTens)
{
    graduation.openForCurrentUnit();
    auto* box = child<QCheckBox>(&graduation, "VolMore65535");
    // Code 100 means tens and 1000 means litres. Codes 0 and 7 name no scale and are shown as
    // litres.
    const struct {
        int code;
        bool tens;
    } cases[] = {{100, true}, {1000, false}, {0, false}, {7, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        port.writes.clear();
        // Start from the other unit, so that the read has to change it.
        graduationGrid().setLargeVolume(!c.tens);
        box->setChecked(!c.tens);
        // Row 1 is {code, 3} and row r is {r, 2r}, so row 352 carries 704.
        QByteArray table = wordsOf({{c.code, 3}});
        for (int row = 2; row <= kRows; ++row)
            table += wordsOf({{row, row * 2}});
        prompter.answer(PromptAnswer::Yes);
        press(&graduation, "btnReadTarTab");
        // Close stays hidden while the table is being read.
        EXPECT_TRUE(child<QPushButton>(&graduation, "btnClose")->isHidden());
        EXPECT_EQ(child<QLabel>(&graduation, "ActionName")->text(), QStringLiteral("Чтение"));
        answerRead(1, table);
        EXPECT_EQ(box->isChecked(), c.tens);
        EXPECT_EQ(graduationGrid().headerData(1, Qt::Horizontal).toString(),
                  c.tens ? QStringLiteral("Объем, x10л") : QStringLiteral("Объем, л"));
        // Row 1's level cell shows 0 whatever code came.
        EXPECT_EQ(cell(graduationGrid(), 1, 0), QStringLiteral("0"));
        EXPECT_EQ(cell(graduationGrid(), 1, 1), QStringLiteral("3"));
        EXPECT_EQ(cell(graduationGrid(), kRows, 1), QStringLiteral("704"));
        EXPECT_EQ(prompter.prompts.mid(prompter.prompts.size() - 2),
                  (QList<Prompt>{information(QStringLiteral("Тарировочная таблица принята из БО")),
                                 question(QStringLiteral("Сохранить таблицу в файле настроек?"))}));
        // Kept as shown: the unit's code, or litres for a code that names no unit.
        const int stored = c.tens ? 100 : 1000;
        // The stored block starts with the code as one big-endian word and is otherwise the table
        // as read. For codes 0 and 7 the file gets 1000.
        EXPECT_EQ(fileBytes(layout::graduationTableOffset(1), 1408),
                  bytesOf({stored >> 8, stored & 0xFF}) + table.mid(2));
        EXPECT_FALSE(child<QPushButton>(&graduation, "btnClose")->isHidden());
        EXPECT_TRUE(child<QProgressBar>(&graduation, "TarTabProgress")->isHidden());
    }
}

TEST_F(PointTableWindows, AFileTableWhoseCodeNamesNoUnitLeavesTheUnitShown)
{
    graduation.openForCurrentUnit();
    // Channel 2's block, with row 1 holding the code 55, which names no scale.
    QByteArray odd = wordsOf({{55, 1}});
    odd += wordsOf(QList<std::pair<int, int>>(kRows - 1, {2, 2}));
    ASSERT_TRUE(session.settingsFile().writeBlock(kUnit, layout::graduationTableOffset(2),
                                                  reinterpret_cast<const std::uint8_t*>(odd.constData()),
                                                  std::size_t(odd.size())));
    // The user's own choice stays, heading and all.
    auto* box = child<QCheckBox>(&graduation, "VolMore65535");
    // Two clicks from the ticked default leave it ticked, but now as the user's own choice.
    box->click();
    box->click();
    ASSERT_EQ(graduationGrid().headerData(1, Qt::Horizontal).toString(), QStringLiteral("Объем, х10л"));
    // Index 1 is channel 2, whose block was just written.
    child<QComboBox>(&graduation, "cbTarTabChannelSelector")->setCurrentIndex(1);
    // Row 1's volume is still taken from the file.
    EXPECT_EQ(cell(graduationGrid(), 1, 1), QStringLiteral("1"));
    EXPECT_TRUE(box->isChecked());
    // The model's flag agrees with the box, not only the heading.
    EXPECT_TRUE(graduationGrid().table().largeVolume);
    EXPECT_EQ(graduationGrid().headerData(1, Qt::Horizontal).toString(), QStringLiteral("Объем, х10л"));
}

TEST_F(PointTableWindows, ShortPartsFillOnlyTheirRowsAndTheNextPartFollowsOn)
{
    constants.openForCurrentUnit();
    // Row n holds {10n, 10n}, shown in hundredths, so row 32 is "3,2" and row 341 is "34,1".
    QByteArray rows;
    for (int n = 1; n <= kRows; ++n)
        rows += wordsOf({{n * 10, n * 10}});
    prompter.answer(PromptAnswer::Yes);
    press(&constants, "btnReadExtendedTarTableFromBO");
    // Part 1 brings 31 rows and part 11 only 22: 341 rows in all.
    int taken = 0;
    for (int part = 1; part <= 11; ++part) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return requests(60).size() >= part; }, kWaitMs));
        // 31 + 9·32 + 22 = 341, so part 2 starts at row 32 and rows 342..352 get nothing.
        const int count = part == 1 ? 31 : part == 11 ? 22 : 32;
        // Each reply takes the next count rows after those already sent.
        reply(60, bytesOf({11, part}) + rows.mid(4 * taken, 4 * count));
        taken += count;
    }
    ASSERT_EQ(taken, 341);
    EXPECT_EQ(cell(extendedGrid(), 32, 0), QStringLiteral("3,2")) << "part 2 follows on from row 32";
    EXPECT_EQ(cell(extendedGrid(), 341, 0), QStringLiteral("34,1"));
    // Row 342 keeps the default 100.
    EXPECT_EQ(cell(extendedGrid(), 342, 0), QStringLiteral("100")) << "rows not read stay as they were";
    EXPECT_EQ(fileBytes(layout::extendedTableOffset(11), 4 * 341), rows.left(4 * 341));
    // Row 342 in the file keeps the default too: 100 in hundredths is 10000.
    EXPECT_EQ(fileBytes(layout::extendedTableOffset(11) + 4 * 341, 4), wordsOf({{10000, 10000}}));
}

TEST_F(PointTableWindows, AReadThatEndsOnAnotherChannelGoesToItsFileAndLeavesTheWindowAlone)
{
    constants.openForCurrentUnit();
    auto* selector = child<QComboBox>(&constants, "cbChannelSelector");
    // The Net grid of the same dialog, typed into while the read runs.
    ValueListModel& net = constants.grid(channel_constants::Grid::Net);
    QByteArray table;
    for (int n = 1; n <= kRows; ++n)
        table += wordsOf({{n, n}});
    // With "No", channel 1's file keeps its default first rows 0 and 1, i.e. {0, 0} and {100, 100}
    // in hundredths. With "Yes", it gets the first two rows read.
    const struct {
        PromptAnswer answer;
        QByteArray stored;
    } cases[] = {
        {PromptAnswer::No, wordsOf({{0, 0}, {100, 100}})},
        {PromptAnswer::Yes, table.left(8)},
    };
    for (const auto& c : cases) {
        // Channel 1's table is asked for; the user turns to channel 2 and types there meanwhile.
        selector->setCurrentIndex(0);
        port.writes.clear();
        prompter.answer(c.answer);
        // The read is started while channel 1, table 11, is selected.
        press(&constants, "btnReadExtendedTarTableFromBO");
        // The read still belongs to channel 1 after the switch.
        selector->setCurrentIndex(1);
        ASSERT_TRUE(net.setData(net.index(1, 1), QStringLiteral("1234")));
        ASSERT_TRUE(extendedGrid().setData(extendedGrid().index(4, 0), QStringLiteral("77")));
        answerRead(11, table);
        // The window stays on channel 2 and keeps what was typed there; the table that was read is
        // not shown over it.
        EXPECT_EQ(selector->currentIndex(), 1);
        EXPECT_EQ(net.value(1), QStringLiteral("1234")) << "what was typed stays";
        EXPECT_EQ(cell(extendedGrid(), 5, 0), QStringLiteral("77"));
        EXPECT_EQ(prompter.prompts.mid(prompter.prompts.size() - 2),
                  (QList<Prompt>{information(QStringLiteral("Дополнительная градуировочная таблица принята из БО")),
                                 question(QStringLiteral("Сохранить таблицу в файле настроек?"))}));
        EXPECT_EQ(fileBytes(layout::extendedTableOffset(11), 8), c.stored);
        // Channel 2's table, number 12, is untouched in the file.
        EXPECT_EQ(fileBytes(layout::extendedTableOffset(12), 4), wordsOf({{0, 0}})) << "channel 2's file stays";
    }
}

TEST_F(PointTableWindows, ATransferTheUnitDoesNotFinishEndsWithAMessageAndNothingShownAsRead)
{
    // 100 ms, so the missing replies time out quickly.
    tables.setReplyTimeOutMs(100);
    graduation.openForCurrentUnit();
    // Row 5's volume before the transfers; a read that fails must leave it as it is.
    const QString before = cell(graduationGrid(), 5, 1);
    // The write is acknowledged three times and the read is answered for two parts; then the unit
    // goes silent.
    const struct {
        const char* button;
        int answered;
        QString message;
    } cases[] = {
        {"btnWriteTarTab", 3, QStringLiteral("ТВМ не отвечает. Таблица отправлена не полностью, запишите её ещё раз.")},
        {"btnReadTarTab", 2, QStringLiteral("ТВМ не отвечает. Таблица не прочитана.")},
    };
    // The read runs straight after the failed write. Expecting only its own error shows that the
    // failure freed the exchange; a busy warning would make the prompts differ.
    for (const auto& c : cases) {
        port.writes.clear();
        prompter.prompts.clear();
        press(&graduation, c.button);
        for (int k = 1; k <= c.answered; ++k) {
            // Frame 59 for the write, 60 for the read.
            const int code = QByteArray(c.button) == "btnWriteTarTab" ? 59 : 60;
            ASSERT_TRUE(QTest::qWaitFor([&] { return requests(code).size() >= k; }, kWaitMs));
            // Write acknowledgements carry no data; read parts carry table 1, part k and 128 bytes
            // of 1.
            reply(code, code == 59 ? QByteArray() : bytesOf({1, k}) + QByteArray(128, char(1)));
        }
        // Waits for the timeout's message rather than for a fixed time.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !prompter.prompts.isEmpty(); }, kWaitMs)) << c.button;
        // Only the error appears: no success message and no question for a transfer that did not
        // finish.
        EXPECT_EQ(prompter.prompts, QList<Prompt>{error(c.message)}) << c.button;
        EXPECT_TRUE(child<QProgressBar>(&graduation, "TarTabProgress")->isHidden()) << c.button;
        EXPECT_FALSE(child<QPushButton>(&graduation, "btnClose")->isHidden()) << c.button;
        // The parts that did arrive are not shown.
        EXPECT_EQ(cell(graduationGrid(), 5, 1), before) << c.button;
    }
}

TEST_F(PointTableWindows, SignatureIsOfTheGridAsShownAndOfTheTableChosen)
{
    constants.openForCurrentUnit();
    graduation.openForCurrentUnit();
    // Changed before the signatures are computed, so the expected values are of the grid as shown,
    // not of the file.
    setCell(extendedGrid(), 3, 0, QStringLiteral("7,25"));
    // The extended table is packed with ',' as decimal separator, matching how the cells are
    // typed.
    const QByteArray extendedBlock = *packExtendedTable(extendedGrid().table().points, QLatin1Char(','));
    const QByteArray graduationBlock = *packGraduationTable(graduationGrid().table());
    const auto signatureOf = [](const QByteArray& block) {
        return computeSignature(reinterpret_cast<const std::uint8_t*>(block.constData()), std::size_t(block.size()));
    };

    const struct {
        QWidget* window;
        const char* button;
        int table;
        std::uint16_t expected;
    } cases[] = {
        {&constants, "btnCheckSignaturesExtebdedTarTable", 11, signatureOf(extendedBlock)},
        {&graduation, "btnSignTarTab", 1, signatureOf(graduationBlock)},
    };
    for (const auto& c : cases) {
        for (const bool same : {true, false}) {
            port.writes.clear();
            prompter.prompts.clear();
            press(c.window, c.button);
            // One frame 61 per press, carrying only the table number.
            ASSERT_EQ(requests(61).size(), 1) << c.button;
            EXPECT_EQ(requests(61)[0].data, bytesOf({c.table})) << c.button;
            // A mismatch is made by flipping the lowest bit of the expected value.
            const int answer = same ? c.expected : c.expected ^ 1;
            // The reply carries the table number, then the signature's high byte and low byte.
            reply(61, bytesOf({c.table, answer >> 8, answer}));
            EXPECT_EQ(prompter.prompts, QList<Prompt>{same ? information(QStringLiteral("Сигнатура совпадает"))
                                                           : error(QStringLiteral("Сигнатура не совпадает"))})
                << c.button << same;
        }
    }
}

TEST_F(PointTableWindows, ExtendedTextFileKeepsTheTypedNameAndComesBack)
{
    constants.openForCurrentUnit();
    // Index 1 is channel 2, which appears in the suggested name.
    child<QComboBox>(&constants, "cbChannelSelector")->setCurrentIndex(1);
    setCell(extendedGrid(), 2, 1, QStringLiteral("1,75"));
    // The typed name ends in upper-case ".TXT".
    const QString typed = store.dir.filePath(QStringLiteral("table.TXT"));
    files.names = {typed};
    prompter.prompts.clear();
    press(&constants, "btnSaveExtendedTarTableToFile");
    EXPECT_EQ(files.suggestedNames, QStringList{QStringLiteral("ext_tar_tab_tvm_5_channel_2.txt")});
    EXPECT_EQ(files.filters, QStringList{table_file_text::SaveFilter});
    // ".txt" is appended to it, so the file is table.TXT.txt and nothing named table.TXT exists.
    const QString saved = typed + QStringLiteral(".txt");
    ASSERT_TRUE(QFile::exists(saved));
    EXPECT_FALSE(QFile::exists(typed));
    EXPECT_EQ(prompter.prompts, QList<Prompt>{information(QStringLiteral("Таблица сохранена в файл ") + saved)});

    // Snapshot of the grid before the value is changed and the file read back.
    const PointTable shown = extendedGrid().table();
    setCell(extendedGrid(), 2, 1, QStringLiteral("9"));
    files.names = {saved};
    prompter.prompts.clear();
    press(&constants, "btnReadExtendedTarTableFromFile");
    EXPECT_EQ(files.filters.back(), table_file_text::OpenFilter);
    // The whole table, cell text included, equals what was saved.
    EXPECT_EQ(extendedGrid().table(), shown);
    EXPECT_EQ(prompter.prompts, QList<Prompt>{information(QStringLiteral("Таблица загружена из файла ") + saved)});
}

TEST_F(PointTableWindows, GraduationExportThenImportChoosesTheUnitFromTheLastPoint)
{
    graduation.openForCurrentUnit();
    const struct {
        const char* name;
        bool largeBefore;
        int lastVolume;
        bool largeAfter;
        int factor;  // volumes after the import: × factor / divisor
        int divisor;
    } cases[] = {
        {"tens of litres stay", true, 20241, true, 1, 1},
        {"litres beyond 65500 l become tens", false, 65501, true, 1, 10},
        {"litres up to 65500 l stay", false, 65500, false, 1, 1},
        {"tens up to 6550 become litres", true, 6550, false, 10, 1},
    };
    auto* box = child<QCheckBox>(&graduation, "VolMore65535");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows 1..200 get levels 0, 10, 15, …, 1000 and volumes lastVolume·point/200. Rows
        // 201..352 repeat row 200, so the last point's volume is lastVolume itself; for 65501, row
        // 100 holds 32750.
        PointTable table;
        table.largeVolume = c.largeBefore;
        for (int row = 1; row <= kRows; ++row) {
            const int point = std::min(row, 200);
            table.points.append(
                {QString::number(point == 1 ? 0 : point * 5), QString::number(c.lastVolume * point / 200)});
        }
        // The box is set to match the table, since both feed the export.
        graduationGrid().setTable(table);
        box->setChecked(c.largeBefore);

        const QString name = store.dir.filePath(QStringLiteral("grad_%1.txt").arg(c.lastVolume));
        files.names = {name};
        prompter.prompts.clear();
        press(&graduation, "bntSaveTarTabToTXT");
        ASSERT_TRUE(QFile::exists(name));
        // Emptied so that the import must fill every row itself.
        graduationGrid().setTable({});
        files.names = {name};
        press(&graduation, "btnReatTarTabFromTXT");
        EXPECT_EQ(files.filters.back(), table_file_text::SaveFilter);
        EXPECT_EQ(prompter.prompts.back(), information(QStringLiteral("Таблица загружена из файла ") + name));

        // The scale after import follows the last volume. 65501 litres become tens, so row 100's
        // 32750 shows as 3275, while 6550 tens become 65500 litres.
        EXPECT_EQ(box->isChecked(), c.largeAfter);
        EXPECT_EQ(graduationGrid().headerData(1, Qt::Horizontal).toString(),
                  c.largeAfter ? QStringLiteral("Объем, x10л") : QStringLiteral("Объем, л"));
        // ASSERT makes a wrong table stop at its first bad row instead of reporting all 704 cells.
        for (int row = 1; row <= kRows; ++row) {
            ASSERT_EQ(cell(graduationGrid(), row, 0), table.points[row - 1].first) << row;
            ASSERT_EQ(cell(graduationGrid(), row, 1),
                      QString::number(table.points[row - 1].second.toInt() * c.factor / c.divisor))
                << row;
        }
    }
}

TEST_F(PointTableWindows, ImportRefusesAFileWithoutATableAndLeavesTheGrid)
{
    constants.openForCurrentUnit();
    graduation.openForCurrentUnit();
    const struct {
        QWidget* window;
        PointTableModel* grid;
        const char* button;
        QByteArray content;
        QString message;  // %1 the file
    } cases[] = {
        {&constants, &extendedGrid(), "btnReadExtendedTarTableFromFile", "-\r\n",
         QStringLiteral("В файле нет ни одной строки таблицы: %1")},
        {&constants, &extendedGrid(), "btnReadExtendedTarTableFromFile", "1\t2\r\n\r\n3;4\r\n-\r\n",
         QStringLiteral("Строка 3 файла %1 не содержит двух чисел")},
        {&graduation, &graduationGrid(), "btnReatTarTabFromTXT", "3400\t202,41\r\n-\r\n",
         QStringLiteral("В файле нет ни одной строки таблицы: %1")},
        {&graduation, &graduationGrid(), "btnReatTarTabFromTXT", "3400\t202,41\r\n0\t0\r\n10,5\t1\r\n-\r\n",
         QStringLiteral("Строка 3 файла %1 не содержит целого значения уровня и значения объема")},
    };
    // Each case gets its own file name.
    int n = 0;
    for (const auto& c : cases) {
        const QString name = store.dir.filePath(QStringLiteral("bad%1.txt").arg(n++));
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        // Snapshot compared after the refusal.
        const PointTable before = c.grid->table();
        files.names = {name};
        prompter.prompts.clear();
        press(c.window, c.button);
        EXPECT_EQ(prompter.prompts, QList<Prompt>{error(c.message.arg(name))}) << c.content.toStdString();
        EXPECT_EQ(c.grid->table(), before) << c.content.toStdString();
    }
}

TEST_F(PointTableWindows, AReadEndingOnAnotherChannelIsKeptThoughItsFileCannotBeRead)
{
    graduation.openForCurrentUnit();
    auto* selector = child<QComboBox>(&graduation, "cbTarTabChannelSelector");
    prompter.answer(PromptAnswer::Yes);
    press(&graduation, "btnReadTarTab");
    // Channel 2 is shown before the read ends, so the table read for channel 1 can only go to the
    // file.
    selector->setCurrentIndex(1);
    {
        // The file is cut short meanwhile: channel 1's place is gone.
        QFile file(session.settingsFile().filePath(kUnit));
        // Cut to 16 bytes, far short of channel 1's block; the closing brace closes the file
        // before the read ends.
        ASSERT_TRUE(file.resize(16));
    }
    prompter.prompts.clear();
    QByteArray table = wordsOf({{100, 1}});
    for (int row = 2; row <= kRows; ++row)
        table += wordsOf({{row, row}});
    answerRead(1, table);
    // Checked before mid so that two prompts are there to compare; more may follow.
    ASSERT_GE(prompter.prompts.size(), 2);
    EXPECT_EQ(prompter.prompts.mid(0, 2),
              (QList<Prompt>{information(QStringLiteral("Тарировочная таблица принята из БО")),
                             question(QStringLiteral("Сохранить таблицу в файле настроек?"))}));
    // Despite the cut, the whole table ends up at channel 1's place.
    EXPECT_EQ(fileBytes(layout::graduationTableOffset(1), 1408), table);
}

TEST_F(PointTableWindows, ATableOnItsWayHoldsBackEveryOtherTransfer)
{
    constants.openForCurrentUnit();
    graduation.openForCurrentUnit();
    // The write is acknowledged three times and then left waiting on its fourth frame.
    press(&graduation, "btnWriteTarTab");
    for (int k = 1; k <= 3; ++k) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return requests(59).size() >= k; }, kWaitMs));
        reply(59);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests(59).size() >= 4; }, kWaitMs));
    prompter.prompts.clear();
    // Both of the other window's transfers are refused, and its bar stays hidden.
    for (const char* button : {"btnWriteExtendedTarTableToBO", "btnReadExtendedTarTableFromBO"}) {
        press(&constants, button);
        EXPECT_TRUE(child<QProgressBar>(&constants, "TarTabProgress")->isHidden()) << button;
    }
    // A read in the same window is refused as well.
    press(&graduation, "btnReadTarTab");
    // Nor is a signature asked for, nor the grid stored for a write that cannot go.
    const QByteArray fileBefore = fileBytes(layout::graduationTableOffset(1), 1408);
    ASSERT_TRUE(graduationGrid().setData(graduationGrid().index(1, 1), QStringLiteral("4321")));
    press(&graduation, "btnWriteTarTab");
    press(&graduation, "btnSignTarTab");
    EXPECT_EQ(fileBytes(layout::graduationTableOffset(1), 1408), fileBefore);
    EXPECT_TRUE(requests(61).isEmpty());
    const Prompt busy{kMessageCaption, QStringLiteral("Обмен таблицей с ТВМ ещё не закончен. Дождитесь его окончания."),
                      PromptIcon::Warning};
    // One warning for each of the five refused presses: two in the constants window, then the
    // read, write and signature in the graduation window.
    EXPECT_EQ(prompter.prompts, (QList<Prompt>{busy, busy, busy, busy, busy}));
    EXPECT_TRUE(requests(60).isEmpty());
    // The bar still shows the three acknowledged frames.
    EXPECT_EQ(child<QProgressBar>(&graduation, "TarTabProgress")->value(), 3);
    EXPECT_EQ(child<QLabel>(&graduation, "ActionName")->text(), QStringLiteral("Запись"));

    // The write goes on to its end.
    for (int k = 4; k <= 11; ++k) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return requests(59).size() >= k; }, kWaitMs));
        reply(59);
    }
    EXPECT_EQ(prompter.prompts.back(), information(QStringLiteral("Таблица отправлена в БО")));
    // Every frame belongs to table 1; nothing from the refused presses slipped in.
    for (const Frame& frame : requests(59))
        EXPECT_EQ(frame.byte(0), 1);
}

}  // namespace
