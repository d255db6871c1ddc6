// The traffic log of the line monitor, from the main window to the simulated unit and back.
#include "link/traffic_log.h"
#include "support/simulated_unit_window.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace kv7m;
using namespace kv7m::test;

namespace {

// Upper bound for each poll below; the simulated unit answers asynchronously, so every check waits
// on a condition instead of reading the state once.
constexpr int kWaitMs = 15000;

class TrafficLogSim : public SimulatedUnitWindow {
protected:
    TrafficLogSim() : SimulatedUnitWindow(options()) {}

    // The unit answers at address 5, which is the value the address column of the saved lines must
    // show.
    static sim::UnitOptions options()
    {
        sim::UnitOptions unitOptions;
        unitOptions.address = 5;
        return unitOptions;
    }
};

TEST_F(TrafficLogSim, RequestAndReplyAreLoggedBeforeTheMonitorIsOpenedAndSavedByCommand)
{
    // The fixed time 09:30:05.042 appears three ways below: to the second in the header, with
    // ".042" on each frame line, and with dashes in the suggested file name.
    clock.time = QDateTime(QDate(2026, 12, 13), QTime(9, 30, 5, 42));
    menuItem("mmCMD50GetStatusBO")->trigger();
    // A prompt marks the reply as handled, so both frames are already in the shared log before the
    // monitor window is created.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompter.prompts.isEmpty(); }, kWaitMs));

    // The unit's records share the log; the monitor is asked for only now.
    menuItem("MMRSMonitor")->trigger();
    auto* monitor = child<QWidget>(window.get(), "DataRSForm");
    ASSERT_TRUE(monitor->isVisible());
    child<QTabWidget>(monitor, "MonitorTabs")->setCurrentWidget(child<QWidget>(monitor, "TrafficPage"));
    auto* filterBox = child<QComboBox>(monitor, "TrafficFilterBox");
    // Filtering to command 50 leaves exactly the request and the reply of this exchange, hence the
    // count of 2.
    filterBox->setCurrentIndex(filterBox->findText(QStringLiteral("50 Состояние БО")));
    auto* view = child<QTableView>(monitor, "TrafficView");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount() == 2; }, kWaitMs));
    EXPECT_EQ(child<QLabel>(monitor, "TrafficCountLabel")->text(), "Кадров: 2");

    const QString path = store.dir.filePath(QStringLiteral("журнал.txt"));
    // Queue the name the file-choosing helper hands back when the save button asks for a path.
    files->names << path;
    child<QPushButton>(monitor, "TrafficSaveButton")->click();
    ASSERT_FALSE(prompter.prompts.isEmpty());
    EXPECT_EQ(prompter.prompts.constLast().text, "Журнал обмена сохранён в файл " + path);
    EXPECT_EQ(files->suggestedNames.constLast(), "Журнал обмена 2026-12-13 09-30-05.txt");

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Lines end in CRLF, so the split gives 5 parts: the header, a line not checked here, the
    // request, the reply, and an empty tail after the final CRLF.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 5) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0], "Журнал обмена, сохранён 13.12.2026 09:30:05");
    // Columns are time, direction, address, command caption, an empty column and the frame text;
    // only the request's text is fixed, so the reply is matched by its prefix.
    EXPECT_EQ(lines[2], "13.12.2026 09:30:05.042\tПК→БО\t5\t50 Состояние БО\t\t:0532C9");
    EXPECT_TRUE(lines[3].startsWith("13.12.2026 09:30:05.042\tБО→ПК\t5\t50 Состояние БО\t")) << lines[3].toStdString();
    EXPECT_EQ(lines[4], "");
}

TEST_F(TrafficLogSim, PauseHoldsTheLogWhileTheUnitGoesOnSending)
{
    menuItem("MMRSMonitor")->trigger();
    auto* monitor = child<QWidget>(window.get(), "DataRSForm");
    auto* pause = child<QPushButton>(monitor, "TrafficPauseButton");
    TrafficLogModel& log = window->trafficLog();

    menuItem("mmCMD50GetStatusBO")->trigger();
    // At least 2 rows: one exchange adds a request and a reply, and the active unit may have added
    // more.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.rowCount() >= 2; }, kWaitMs));
    pause->click();
    EXPECT_EQ(pause->text(), "Продолжить");
    EXPECT_TRUE(child<QLabel>(monitor, "TrafficCountLabel")->text().endsWith(", запись приостановлена"));
    const int held = log.rowCount();
    const qsizetype prompts = prompter.prompts.size();
    menuItem("mmCMD50GetStatusBO")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompter.prompts.size() > prompts; }, kWaitMs));
    // Flush applies anything pending, so an unchanged count shows that the second exchange,
    // finished by the time its prompt appeared, reached no rows while paused.
    log.flush();
    EXPECT_EQ(log.rowCount(), held);

    pause->click();
    EXPECT_EQ(pause->text(), "Пауза");
    menuItem("mmCMD50GetStatusBO")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.rowCount() >= held + 2; }, kWaitMs));

    // Clearing empties the model itself, not just the view, and resets the label to zero frames.
    child<QPushButton>(monitor, "TrafficClearButton")->click();
    EXPECT_EQ(log.rowCount(), 0);
    EXPECT_EQ(child<QLabel>(monitor, "TrafficCountLabel")->text(), "Кадров: 0");
}

}  // namespace
