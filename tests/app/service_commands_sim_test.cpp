// The "Команды" menu and the unit's service windows, from the main window to the simulated unit
// and back.
#include "editors/change_address_dialog.h"
#include "editors/unit_clock.h"
#include "link/receive_pipeline.h"
#include "protocol/service_commands.h"
#include "protocol/service_reports.h"
#include "support/frames.h"
#include "support/simulated_unit_window.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>

using namespace kv7m;
using namespace kv7m::test;

namespace {

// Upper bound for every wait on the simulated unit. QTest::qWaitFor returns as soon as its
// condition holds, so this only limits how long a failing test hangs.
constexpr int kWaitMs = 15000;

// Fixture that wires the main window to a simulated unit at address 5. It records every block the
// program writes toward the unit, in order, in written, so each test can check both what the
// windows show and which requests reached the unit.
class ServiceCommandsSim : public SimulatedUnitWindow {
protected:
    ServiceCommandsSim() : SimulatedUnitWindow(options())
    {
        // Connected in the constructor, before any test triggers a menu item, so the very first
        // request is recorded too.
        QObject::connect(&port, &sim::SimulatedSerialPort::sentToUnit,
                         [this](const QByteArray& bytes) { written.append(bytes); });
    }

    // Every test expects requests at address 5. The address tests move the unit to 9, so requests
    // before and after the change can be told apart.
    static sim::UnitOptions options()
    {
        sim::UnitOptions unitOptions;
        unitOptions.address = 5;
        return unitOptions;
    }

    // Checked requests of one command code the program wrote, in order.
    QList<Frame> requests(int code) const { return framesIn(written, code); }

    // True once the scripted prompter holds at least count boxes, false if kWaitMs passes first.
    // Tests wrap it in ASSERT, so a missing box stops the test before it indexes prompts.
    bool waitForPrompt(qsizetype count)
    {
        return QTest::qWaitFor([&] { return prompter.prompts.size() >= count; }, kWaitMs);
    }

    QWidget* progressWindow() { return child<QWidget>(window.get(), "frmProgressBar"); }
    QProgressBar* progressBar() { return child<QProgressBar>(progressWindow(), "ProgressBar"); }

    // Window "Смена адреса БО": the new address typed and written.
    void writeNewAddress(const QString& text)
    {
        menuItem("MMChangeAdrBO")->trigger();
        auto* dialog = child<QDialog>(window.get(), "ChangeAdrBOForm");
        // An ASSERT inside a void helper returns from the helper only, so the calling test carries
        // on and its later waitForPrompt fails instead.
        ASSERT_TRUE(dialog->isVisible());
        child<QLineEdit>(dialog, "txtNewAdr")->setText(text);
        child<QPushButton>(dialog, "btnWriteBOAdr")->click();
        EXPECT_FALSE(dialog->isVisible()) << "the window closes once the request is sent";
    }

    // The box the program shows for a plain result: the shared caption, the information icon and
    // OK only. Comparing whole Prompt values therefore checks the icon and buttons as well as the
    // text.
    static Prompt information(const QString& text)
    {
        return Prompt{kMessageCaption, text, PromptIcon::Information, PromptButtons::Ok};
    }

    // Raw write blocks in the order sent. requests() decodes checked frames from it, and the
    // bootloader test looks in it for single bare bytes.
    QList<QByteArray> written;
};

TEST_F(ServiceCommandsSim, SensorSearchShowsItsStepsAndReportsEverySensorBeforeItsProgressCloses)
{
    bool progressShownAtReport = false;
    int progressAtReport = -1;
    // Runs while the first box is open. It captures whether the progress window was still shown,
    // and at what value, at the moment the report appeared; the window is checked to be closed
    // only afterwards.
    prompter.duringNextBox = [&] {
        progressShownAtReport = progressWindow()->isVisible();
        progressAtReport = progressBar()->value();
    };

    menuItem("MMSensorSearch")->trigger();
    EXPECT_TRUE(progressWindow()->isVisible());
    EXPECT_EQ(progressWindow()->windowTitle(), QStringLiteral("Поиск датчиков"));
    EXPECT_EQ(progressBar()->maximum(), 100);
    EXPECT_TRUE(window->serviceCommands().sensorSearchRunning());
    QList<int> steps;
    // Connected after the trigger, so the list holds only the steps taken during the search: four
    // equal steps of 25 up to the maximum of 100.
    QObject::connect(progressBar(), &QProgressBar::valueChanged, [&steps](int value) { steps.append(value); });

    ASSERT_TRUE(waitForPrompt(1));
    // The default unit: sensors 1 to 8 on its eight channels, all at 9600 baud, in the power
    // groups 1 to 4 in turn.
    QString report = QStringLiteral("Количество подключенных датчиков 8 шт\n\r"
                                    "Адрес\tСкорость\t\tГруппа питания\n\r");
    // (sensor - 1) % 4 + 1 cycles through the groups: sensors 1 and 5 give group 1, and sensors 4
    // and 8 give group 4.
    for (int sensor = 1; sensor <= 8; ++sensor)
        report += QStringLiteral("%1\t9600\t\t%2 \n\r").arg(sensor).arg((sensor - 1) % 4 + 1);
    EXPECT_EQ(prompter.prompts[0], information(report));
    EXPECT_TRUE(progressShownAtReport) << "the report is read over the finished progress";
    EXPECT_EQ(progressAtReport, 100);
    EXPECT_EQ(steps, (QList<int>{25, 50, 75, 100}));
    EXPECT_FALSE(progressWindow()->isVisible());
    EXPECT_FALSE(window->serviceCommands().sensorSearchRunning());
    EXPECT_FALSE(child<QTimer>(window.get(), "TimerWaitAnsewerCMD79")->isActive())
        << "a finished search leaves no wait behind to close a later progress";
    // Exactly one search request, code 79, sent to the fixture's address.
    ASSERT_EQ(requests(79).size(), 1);
    EXPECT_EQ(requests(79)[0].address, 5);
    // Still a single box after the checks, so the search reported once and showed nothing else.
    EXPECT_EQ(prompter.prompts.size(), 1);
}

TEST_F(ServiceCommandsSim, BootloaderIsEnteredAnsweredAndLeftWithASingleE)
{
    QAction* enter = menuItem("MMBootLoader");
    QAction* leave = menuItem("MMExitBootLoader");
    enter->trigger();
    // Both menu items must swap: entering shows the leave item and hides the enter item.
    ASSERT_TRUE(QTest::qWaitFor([&] { return leave->isVisible() && !enter->isVisible(); }, kWaitMs));
    EXPECT_TRUE(unit.model().inBootloader());
    ASSERT_EQ(requests(71).size(), 1);
    EXPECT_EQ(requests(71)[0].address, 5);

    // The bootloader calls with 'Y'; the program answers 0x40 and asks about the programmer.
    ASSERT_TRUE(waitForPrompt(1));
    EXPECT_EQ(prompter.prompts[0],
              (Prompt{kMessageCaption, receive_text::StartProgrammerQuestion, PromptIcon::None, PromptButtons::YesNo}));
    // The answer is a write of the single byte 0x40 on its own, matched as a whole block in
    // written.
    EXPECT_TRUE(written.contains(QByteArray(1, char(0x40))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !unit.model().bootloaderCalling(); }, kWaitMs))
        << "the unit took the answer and stopped calling";
    EXPECT_TRUE(unit.model().inBootloader());
    EXPECT_TRUE(port.isOpen()) << "declined, the programmer does not take the port";
    EXPECT_TRUE(leave->isVisible());

    // Counts the earlier writes, so written.mid(before) holds only what leaving sent: one block,
    // the letter E, and no framed request.
    const qsizetype before = written.size();
    leave->trigger();
    EXPECT_EQ(written.mid(before), QList<QByteArray>{QByteArray("E")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !unit.model().inBootloader(); }, kWaitMs));
    EXPECT_TRUE(enter->isVisible());
    EXPECT_FALSE(leave->isVisible());

    // Back in the working program, a request goes straight out and is answered.
    menuItem("mmCMD50GetStatusBO")->trigger();
    // The status reply's box comes second, after the programmer question, so the request was
    // answered once the unit had left the bootloader.
    ASSERT_TRUE(waitForPrompt(2));
    EXPECT_EQ(prompter.prompts[1], information(service_text::PollingAll));
    EXPECT_EQ(prompter.prompts.size(), 2) << "nothing asked about leaving the bootloader again";
}

TEST_F(ServiceCommandsSim, AgreeingToTheBootloadersCallHandsThePortToTheProgrammer)
{
    menuItem("MMBootLoader")->trigger();
    // The answer is set before the call arrives, so the programmer question is answered Yes.
    prompter.answer(PromptAnswer::Yes);
    ASSERT_TRUE(waitForPrompt(1));
    EXPECT_FALSE(port.isOpen()) << "closed before the programmer opens it";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !replacedBy.isEmpty(); }, kWaitMs));
    // Exactly one hand-over of the port, naming AVRprog.exe.
    EXPECT_EQ(replacedBy, QList<QByteArray>{QByteArrayLiteral("AVRprog.exe")});
    ASSERT_TRUE(waitForPrompt(3));
    EXPECT_EQ(prompter.prompts[1], (Prompt{QStringLiteral("Информация"), QStringLiteral("Запуск AVRProg")}));
    // The programmer start fails here. The third box therefore carries ENOENT under the
    // loader-error caption, and the port stays closed afterwards.
    EXPECT_EQ(prompter.prompts[2], (Prompt{QStringLiteral("Ошибка загрузчика"), QStringLiteral("ENOENT")}));
    EXPECT_FALSE(port.isOpen()) << "the user reopens it from the port dialog";
}

TEST_F(ServiceCommandsSim, ClockIsReadSetToThePcClockAndNoLongerAskedOnceClosed)
{
    // Far from the real time, so that only a synchronised unit can show it.
    clock.time = QDateTime(QDate(2031, 7, 14), QTime(9, 41, 0));
    menuItem("MMDateTime")->trigger();
    auto* dialog = child<QDialog>(window.get(), "SetDateTimeForm");
    ASSERT_TRUE(dialog->isVisible());
    auto* liveRead = child<QCheckBox>(dialog, "CheckTimeBO");
    EXPECT_TRUE(liveRead->isChecked());
    auto* unitTime = child<QLabel>(dialog, "TimeBO");

    // The label shows clock_text::Unknown until a read reply fills it, so this waits for the first
    // read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return unitTime->text() != clock_text::Unknown; }, kWaitMs));
    const QDateTime shown = QDateTime::fromString(unitTime->text(), QStringLiteral("dd.MM.yyyy  hh:mm:ss"));
    ASSERT_TRUE(shown.isValid()) << unitTime->text().toStdString();
    // Within 5 seconds of the simulated unit's clock, which absorbs the time between the read and
    // this check.
    EXPECT_LE(std::abs(shown.secsTo(unit.model().clock(unit.nowMs()))), 5);

    child<QPushButton>(dialog, "SetDateTime")->click();
    ASSERT_TRUE(waitForPrompt(1));
    EXPECT_EQ(prompter.prompts[0], information(clock_text::Synchronised));
    ASSERT_EQ(requests(77).size(), 1);
    EXPECT_EQ(requests(77)[0].address, 5);
    // After the set, the unit's clock is within 5 seconds of the fake PC clock in 2031 rather than
    // of the real time.
    EXPECT_LE(std::abs(clock.time.secsTo(unit.model().clock(unit.nowMs()))), 5);
    // The label can reach the 2031 date only through a read made after the set, so this shows that
    // the live read keeps going. The seconds are left open.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return unitTime->text().startsWith(QStringLiteral("14.07.2031  09:41:")); }, kWaitMs))
        << unitTime->text().toStdString();

    // Closed as from the title bar: the ticks go on, the unit is asked no more.
    dialog->close();
    EXPECT_FALSE(liveRead->isChecked());
    const qsizetype reads = requests(78).size();
    // At least two reads, code 78: one before the set and one that showed the new date.
    EXPECT_GE(reads, 2);
    // Two more timer ticks after closing, and the count of read requests must not grow.
    QSignalSpy ticks(child<QTimer>(dialog, "DateTimeTimer"), &QTimer::timeout);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.size() >= 2; }, kWaitMs));
    EXPECT_EQ(requests(78).size(), reads);
}

TEST_F(ServiceCommandsSim, NewAddressIsLearntFromTheReplyAndAsksTheUnitThere)
{
    writeNewAddress(QStringLiteral("9"));
    ASSERT_TRUE(waitForPrompt(1));
    EXPECT_EQ(prompter.prompts[0], information(address_text::Changed + QStringLiteral("9")));
    ASSERT_EQ(requests(82).size(), 1);
    EXPECT_EQ(requests(82)[0].address, 5);
    // The change request, code 82, goes to the old address 5 and carries the new address 9 as its
    // only data byte.
    EXPECT_EQ(requests(82)[0].data, bytesOf({9}));
    EXPECT_EQ(unit.model().address(), 9);
    // With detection on, the address learnt from the reply is stored under AdrBO.
    EXPECT_EQ(store.settings->readString(QStringLiteral("AdrBO")), QStringLiteral("9"));

    menuItem("mmCMD50GetStatusBO")->trigger();
    ASSERT_TRUE(waitForPrompt(2));
    EXPECT_EQ(prompter.prompts[1], information(service_text::PollingAll));
    ASSERT_EQ(requests(50).size(), 1);
    // The next request already goes to the new address.
    EXPECT_EQ(requests(50)[0].address, 9);
}

TEST_F(ServiceCommandsSim, WithoutDetectionTheOldAddressIsAskedAndNobodyAnswers)
{
    QAction* detection = menuItem("MMAutoDefineAdrBO");
    // Detection starts on, so one trigger turns it off; the test stops if it is still checked.
    detection->trigger();
    ASSERT_FALSE(detection->isChecked());

    writeNewAddress(QStringLiteral("9"));
    ASSERT_TRUE(waitForPrompt(1));
    EXPECT_EQ(prompter.prompts[0], information(address_text::Changed + QStringLiteral("9")));
    EXPECT_EQ(unit.model().address(), 9);
    // Without detection the stored address stays 5, although the unit now answers at 9.
    EXPECT_EQ(store.settings->readString(QStringLiteral("AdrBO")), QStringLiteral("5"));

    // Counted before the request to the old address, so the difference checked below covers only
    // what follows.
    const int replies = unit.repliesProduced();
    menuItem("mmCMD50GetStatusBO")->trigger();
    // Pointed at the new address by hand, the program is answered again. The unit takes requests
    // in order, so by that answer the request to the old address has been passed over.
    menuItem("MMAdrBO")->trigger();
    auto* addressWindow = child<QDialog>(window.get(), "SetAdrBOForm");
    child<QLineEdit>(addressWindow, "AdrBOText")->setText(QStringLiteral("9"));
    child<QPushButton>(addressWindow, "BtnOk")->click();
    menuItem("mmCMD50GetStatusBO")->trigger();

    ASSERT_TRUE(waitForPrompt(2));
    EXPECT_EQ(prompter.prompts[1], information(service_text::PollingAll));
    EXPECT_EQ(prompter.prompts.size(), 2);
    EXPECT_EQ(unit.repliesProduced(), replies + 1) << "the request to address 5 went unanswered";
    const QList<Frame> status = requests(50);
    // Both status requests were written, first to the old address 5 and then to 9.
    ASSERT_EQ(status.size(), 2);
    EXPECT_EQ(status[0].address, 5);
    EXPECT_EQ(status[1].address, 9);
}

TEST_F(ServiceCommandsSim, InformationWindowShowsTheUnitAndItsFirmware)
{
    menuItem("MMBOInfo")->trigger();
    auto* info = child<QWidget>(window.get(), "frmTVMInfo");
    ASSERT_TRUE(info->isVisible());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return child<QLabel>(info, "lblFilePOTVM")->text() != QStringLiteral("???"); }, kWaitMs));

    // Each label paired with the text the simulated unit's information reply puts in it.
    const struct {
        const char* label;
        QString text;
    } expected[] = {
        {"lblTVMAddress", QStringLiteral("5")},
        {"lblDatePOTVM", QStringLiteral("05.03.26")},
        {"lblVerPOTVM", QStringLiteral("7")},
        {"lblIDPOTVM", QStringLiteral("TVM-KV7-SIM-026-001")},
        {"lblFilePOTVM", QStringLiteral("TVMKV7SIM026001.a90")},
    };
    for (const auto& value : expected)
        EXPECT_EQ(child<QLabel>(info, value.label)->text(), value.text) << value.label;
    ASSERT_EQ(requests(81).size(), 1);
    EXPECT_EQ(requests(81)[0].address, 5);
    // The filled window is the only output; no box is shown.
    EXPECT_TRUE(prompter.prompts.isEmpty());
}

}  // namespace
