// The point tables from the main window to the simulated unit and back: an extended graduation
// table and a graduation table written in paced frames, compared by signature, read back part by
// part and kept in the settings file at their places.
#include "editors/channel_constants_dialog.h"
#include "editors/graduation_table_dialog.h"
#include "editors/point_table_editor.h"
#include "editors/point_table_model.h"
#include "editors/table_text_file.h"
#include "protocol/paced_table_transfer.h"
#include "settings/settings_file.h"
#include "settings/settings_layout.h"
#include "settings/signature_check.h"
#include "support/frames.h"
#include "support/prompts.h"
#include "support/simulated_unit_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace kv7m;
using namespace kv7m::test;

namespace {

// Upper bound for every wait on prompts, long enough for a whole paced table transfer.
constexpr int kWaitMs = 20000;
// Address of the simulated unit, also used to name its settings file.
constexpr int kAddress = 7;
// Rows in each point table. Each row is two 16-bit values, so a table is 352 × 4 = 1408 bytes in
// memory and in the file.
constexpr int kRows = 352;

class PointTablesSim : public SimulatedUnitWindow {
protected:
    // Records every chunk sent to the unit so frames can be counted later, and creates a default
    // settings file for the unit's address.
    PointTablesSim() : SimulatedUnitWindow(options())
    {
        QObject::connect(&port, &sim::SimulatedSerialPort::sentToUnit,
                         [this](const QByteArray& bytes) { written.append(bytes); });
        EXPECT_TRUE(window->session().settingsFile().createDefaultFile(kAddress));
    }

    static sim::UnitOptions options()
    {
        sim::UnitOptions unitOptions;
        unitOptions.address = kAddress;
        return unitOptions;
    }

    // Copies length bytes from the simulated unit's memory at offset.
    QByteArray unitBytes(std::size_t offset, qsizetype length)
    {
        const auto& memory = unit.model().memory();
        return QByteArray(reinterpret_cast<const char*>(memory.data() + offset), length);
    }
    // Reads length bytes from the unit's settings file at offset; it fails the test if the file
    // cannot be opened or seeked.
    QByteArray fileBytes(std::size_t offset, qsizetype length)
    {
        QFile file(window->session().settingsFile().filePath(kAddress));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.seek(qint64(offset)));
        return file.read(length);
    }

    // Presses a button and waits for the prompts it leads to.
    QList<Prompt> pressAndWait(QWidget* window, const char* button, qsizetype count)
    {
        // Only prompts recorded after this point are returned; there may be more than count.
        const qsizetype from = prompter.prompts.size();
        child<QPushButton>(window, button)->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return prompter.prompts.size() >= from + count; }, kWaitMs))
            << button << ": prompts so far " << prompter.prompts.size() - from;
        return prompter.prompts.mid(from);
    }

    // Rows are counted from 1 for pointOf, but set in model row row-1, columns 0 and 1.
    static void fill(PointTableModel& grid, const std::function<TablePoint(int row)>& pointOf)
    {
        for (int row = 1; row <= kRows; ++row) {
            const TablePoint point = pointOf(row);
            grid.setData(grid.index(row - 1, 0), point.first);
            grid.setData(grid.index(row - 1, 1), point.second);
        }
    }

    QList<QByteArray> written;
};

TEST_F(PointTablesSim, ExtendedTableIsWrittenComparedReadBackAndKept)
{
    menuItem("MMConstSens")->trigger();
    auto* dialog = child<ChannelConstantsDialog>(window.get(), "SensorConstForm");
    ASSERT_NE(dialog, nullptr);
    child<QComboBox>(dialog, "cbChannelSelector")->setCurrentIndex(1);
    PointTableModel& grid = dialog->extendedTable().model();
    // Moisture 0,25 apart, corrected 0,01 above; the last rows repeat the 300th.
    fill(grid, [](int row) {
        // Row 1 gives 0,00 and 0,01; row 300 gives 74,75 and 74,76; rows 301 to 352 repeat row
        // 300.
        const int hundredths = 25 * (std::min(row, 300) - 1);
        return TablePoint{
            QString::number(hundredths / 100.0, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(',')),
            QString::number((hundredths + 1) / 100.0, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','))};
    });
    const PointTable shown = grid.table();
    QByteArray block;
    for (int row = 1; row <= kRows; ++row) {
        const int hundredths = 25 * (std::min(row, 300) - 1);
        // Each row becomes both values in hundredths, two bytes each, high byte first.
        block += bytesOf({hundredths >> 8, hundredths, (hundredths + 1) >> 8, hundredths + 1});
    }
    const std::size_t offset = layout::extendedTableOffset(12);
    const QByteArray fileBefore = fileBytes(offset, 1408);

    EXPECT_EQ(pressAndWait(dialog, "btnWriteExtendedTarTableToBO", 1),
              QList<Prompt>{information(QStringLiteral("Таблица отправлена в БО"))});
    // The write goes out as exactly kFrames frames with command 59.
    EXPECT_EQ(framesIn(written, 59).size(), PacedTableTransfer::kFrames);
    EXPECT_EQ(unitBytes(offset, 1408), block);
    // The extended table written to the unit is not copied into the settings file.
    EXPECT_EQ(fileBytes(offset, 1408), fileBefore) << "a write leaves the file alone";

    EXPECT_EQ(pressAndWait(dialog, "btnCheckSignaturesExtebdedTarTable", 1),
              QList<Prompt>{information(signature_text::Matches)});

    // Whatever the grid shows now, the read brings the unit's table back and the file keeps it.
    fill(grid, [](int) { return TablePoint{QStringLiteral("1"), QStringLiteral("1")}; });
    // Yes answers the save question, so the table read back is also written to the file.
    prompter.answer(PromptAnswer::Yes);
    EXPECT_EQ(pressAndWait(dialog, "btnReadExtendedTarTableFromBO", 2),
              (QList<Prompt>{information(QStringLiteral("Дополнительная градуировочная таблица принята из БО")),
                             question(table_file_text::SaveQuestion)}));
    EXPECT_EQ(grid.table(), shown);
    EXPECT_EQ(fileBytes(offset, 1408), block);
    EXPECT_TRUE(child<QProgressBar>(dialog, "TarTabProgress")->isHidden());
    EXPECT_TRUE(prompter.answers.empty());
}

TEST_F(PointTablesSim, GraduationTableIsWrittenComparedReadBackAndKept)
{
    auto* dialog = child<GraduationTableDialog>(window.get(), "TarTabForm");
    ASSERT_NE(dialog, nullptr);
    // The menu never offers the window; it opens all the same.
    EXPECT_FALSE(menuItem("MMTarTab")->isVisible());
    dialog->openForCurrentUnit();
    ASSERT_TRUE(dialog->isVisible());
    child<QComboBox>(dialog, "cbTarTabChannelSelector")->setCurrentIndex(7);
    PointTableModel& grid = dialog->editor().model();
    fill(grid, [](int row) {
        // Rows from 120 on repeat row 120, whose volume 120 × 450 = 54 000 is the largest.
        const int point = std::min(row, 120);
        return TablePoint{QString::number(row == 1 ? 0 : point * 20), QString::number(point * 450)};
    });
    // Litres: the table's largest volume, 54 000 l, fits.
    child<QCheckBox>(dialog, "VolMore65535")->click();
    ASSERT_FALSE(grid.table().largeVolume);
    // The first row's level 0 is expected as 1000 in the unit's memory, while its volume 450 stays
    // as set.
    QByteArray block = bytesOf({1000 >> 8, 1000 & 0xFF, 450 >> 8, 450 & 0xFF});
    for (int row = 2; row <= kRows; ++row) {
        const int point = std::min(row, 120);
        block += bytesOf({(point * 20) >> 8, point * 20, (point * 450) >> 8, point * 450});
    }
    const std::size_t offset = layout::graduationTableOffset(8);

    EXPECT_EQ(pressAndWait(dialog, "btnWriteTarTab", 1),
              QList<Prompt>{information(QStringLiteral("Таблица отправлена в БО"))});
    EXPECT_EQ(unitBytes(offset, 1408), block);
    // Unlike the extended table, the graduation table written to the unit is also stored in the
    // file.
    EXPECT_EQ(fileBytes(offset, 1408), block) << "the file keeps what the unit was given";

    EXPECT_EQ(pressAndWait(dialog, "btnSignTarTab", 1), QList<Prompt>{information(signature_text::Matches)});
    // Model row 50 (table row 51) now differs from the unit, so the signature check reports a
    // difference.
    grid.setData(grid.index(50, 1), QStringLiteral("1"));
    EXPECT_EQ(pressAndWait(dialog, "btnSignTarTab", 1), QList<Prompt>{error(signature_text::Differs)});

    // Read back and dropped: the file's copy again, which is the unit's.
    prompter.answer(PromptAnswer::No);
    EXPECT_EQ(pressAndWait(dialog, "btnReadTarTab", 2),
              (QList<Prompt>{information(QStringLiteral("Тарировочная таблица принята из БО")),
                             question(table_file_text::SaveQuestion)}));
    // Row 51 gets back the unit's 51 × 450 = 22950, and row 1 shows 0 again.
    EXPECT_EQ(grid.data(grid.index(50, 1)).toString(), QStringLiteral("22950"));
    EXPECT_EQ(grid.data(grid.index(0, 0)).toString(), QStringLiteral("0"));
    // The largest volume fits 16 bits, so the box comes back unchecked.
    EXPECT_FALSE(child<QCheckBox>(dialog, "VolMore65535")->isChecked());
    EXPECT_EQ(fileBytes(offset, 1408), block);
    EXPECT_FALSE(child<QPushButton>(dialog, "btnClose")->isHidden());
    // Every queued answer was used.
    EXPECT_TRUE(prompter.answers.empty());
}

}  // namespace
