// A faulty line end to end: the main window on a simulated unit whose line drops, spoils, doubles
// or buries a reply, or goes dead midway. Every run ends with the unit's exact data or with the
// program's message, never with part of it shown as done, and the next run after the port is
// opened again gets the exact data.
#include "app/live_data.h"
#include "app/status_panels.h"
#include "common/app_settings.h"
#include "editors/channel_constants_dialog.h"
#include "editors/extended_table_block.h"
#include "editors/point_table_editor.h"
#include "editors/point_table_model.h"
#include "editors/table_exchange.h"
#include "editors/table_text_file.h"
#include "link/com_port_link.h"
#include "link/frame_assembler.h"
#include "link/qt_serial_port.h"
#include "protocol/paced_table_transfer.h"
#include "protocol/query_mode.h"
#include "protocol/reply_dispatcher.h"
#include "protocol/table_read.h"
#include "settings/settings_file.h"
#include "settings/settings_layout.h"
#include "settings/whole_unit_transfer.h"
#include "support/frames.h"
#include "support/prompts.h"
#include "support/sent_records.h"
#include "support/simulated_unit_window.h"

#include <QAbstractEventDispatcher>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include "sim/pty_line_posix.h"
#endif

#include <algorithm>
#include <tuple>

using namespace kv7m;
using namespace kv7m::test;

namespace {

constexpr int kAddress = 5;
// The request whose reply the fault hits waits this long; every other request waits as long as a
// whole run may take, so that a loaded machine does not end a run early.
constexpr int kReplyTimeOutMs = 1500;
constexpr int kRunMs = 60000;
// Query mode's wait for a channel's record, in ticks of 250 ms. The long one is still short enough
// that a request lost when the port was reopened is given up in time.
constexpr int kQueryTicksWithFault = 4;
constexpr int kQueryTicksWithout = 12;
constexpr int kExtendedTable = extended_table::kFirstTableNumber + 1;
constexpr int kTableBytes = PacedTableTransfer::kTableBytes;

enum class Operation { WholeUnitRead, TableWrite, TableRead, QueryMode };
enum class Fault { DroppedReply, SpoiltLrc, DuplicatedReply, Noise, LinePulled };

std::string nameOf(Operation operation)
{
    switch (operation) {
    case Operation::WholeUnitRead:
        return "WholeUnitRead";
    case Operation::TableWrite:
        return "TableWrite";
    case Operation::TableRead:
        return "TableRead";
    case Operation::QueryMode:
        return "QueryMode";
    }
    return {};
}

std::string nameOf(Fault fault)
{
    switch (fault) {
    case Fault::DroppedReply:
        return "DroppedReply";
    case Fault::SpoiltLrc:
        return "SpoiltLrc";
    case Fault::DuplicatedReply:
        return "DuplicatedReply";
    case Fault::Noise:
        return "Noise";
    case Fault::LinePulled:
        return "LinePulled";
    }
    return {};
}

// The reply, counted from the operation's first, that the fault hits: well inside the operation.
int faultyReply(Operation operation)
{
    switch (operation) {
    case Operation::WholeUnitRead:
        return 100;
    case Operation::TableWrite:
    case Operation::TableRead:
        return 6;
    case Operation::QueryMode:
        return 3;
    }
    return 1;
}

// A reply that never comes or comes spoilt: nothing is retried, so the run ends with a message.
bool endsWithMessage(Fault fault)
{
    return fault == Fault::DroppedReply || fault == Fault::SpoiltLrc || fault == Fault::LinePulled;
}

sim::LineFaults faultsOf(Fault fault, int reply)
{
    sim::LineFaults faults;
    switch (fault) {
    case Fault::DroppedReply:
        faults.dropReplies = {reply};
        break;
    case Fault::SpoiltLrc:
        faults.corruptLrcReplies = {reply};
        break;
    case Fault::DuplicatedReply:
        faults.duplicateReplies = {reply};
        break;
    case Fault::Noise:
        faults.noise = true;
        break;
    case Fault::LinePulled:
        faults.pullAtReply = reply;
        break;
    }
    return faults;
}

QByteArray fileContents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray imageBytes(const SettingsImage& image, std::size_t offset = 0, qsizetype length = layout::kImageSize)
{
    return QByteArray(reinterpret_cast<const char*>(image.data() + offset), length);
}

// An extended table of points `step` hundredths apart, corrected 0,01 above; the last rows
// repeat the 300th. As the grid shows it, and as the unit stores it.
QString hundredthsText(int hundredths)
{
    return QString::number(hundredths / 100.0, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
}
int hundredthsAt(int row, int step)
{
    return step * (std::min(row, 300) - 1);
}
QByteArray tableBlock(int step)
{
    QByteArray block;
    for (int row = 1; row <= point_table::kRows; ++row) {
        const int h = hundredthsAt(row, step);
        block += bytesOf({h >> 8, h, (h + 1) >> 8, h + 1});
    }
    return block;
}

using Run = std::tuple<Operation, Fault>;

class FaultInjection : public SimulatedUnitWindow, public ::testing::WithParamInterface<Run> {
protected:
    FaultInjection() : SimulatedUnitWindow(options())
    {
        EXPECT_TRUE(window->session().settingsFile().createDefaultFile(kAddress));
        // Query mode ticks every 250 ms and asks the next channel 10 ms after a record: a round of
        // the eight channels takes well under a second.
        child<QTimer>(window.get(), "QerryTimer")->setInterval(250);
        child<QTimer>(window.get(), "TimerSendCMD52")->setInterval(10);
        QObject::connect(&unit, &sim::SimulatedUnit::transmit,
                         [this](const QByteArray& bytes) { watcher.take(bytes); });
        // Requests go one at a time: the one written now is answered by the next reply.
        QObject::connect(&port, &sim::SimulatedSerialPort::sentToUnit, [this] {
            if (shortWaitsFrom > 0 && unit.repliesProduced() + 1 >= shortWaitsFrom)
                setWaits(kReplyTimeOutMs, kQueryTicksWithFault);
        });
        QObject::connect(systemTable(), &QTableWidget::itemChanged, [this](QTableWidgetItem* item) {
            if (item->column() == 9 && item->text() == query_text::NotAnswering)
                ++notAnswering;
        });
    }

    static sim::UnitOptions options()
    {
        sim::UnitOptions unitOptions;
        unitOptions.address = kAddress;
        return unitOptions;
    }

    TableExchange& tableExchange() { return *window->findChild<TableExchange*>(); }
    QTableWidget* systemTable() { return child<QTableWidget>(window.get(), "SmallTableInfo"); }
    QueryMode& queryMode() { return window->liveData().queryMode(); }
    QString file() const { return window->session().settingsFile().filePath(kAddress); }
    QByteArray fileBytes(std::size_t offset, qsizetype length) const
    {
        return fileContents(file()).mid(qsizetype(offset), length);
    }
    QByteArray unitBytes(std::size_t offset, qsizetype length)
    {
        return imageBytes(unit.model().memory(), offset, length);
    }
    ChannelConstantsDialog* constantsWindow() { return child<ChannelConstantsDialog>(window.get(), "SensorConstForm"); }
    PointTableModel& tableGrid() { return constantsWindow()->extendedTable().model(); }
    std::size_t tableOffset() const { return layout::extendedTableOffset(kExtendedTable); }

    void prepare(Operation operation)
    {
        if (operation != Operation::TableWrite && operation != Operation::TableRead)
            return;
        menuItem("MMConstSens")->trigger();
        ASSERT_TRUE(constantsWindow()->isVisible());
        child<QComboBox>(constantsWindow(), "cbChannelSelector")->setCurrentIndex(kExtendedTable - 11);
    }

    void setWaits(int replyTimeOutMs, int queryTicks)
    {
        window->wholeUnitTransfer().setReplyTimeOutMs(replyTimeOutMs);
        tableExchange().setReplyTimeOutMs(replyTimeOutMs);
        store.settings->writeString(QStringLiteral("WaitAnsewer"), QString::number(queryTicks));
        queryMode().setReplyTimeOut(queryTicks);
    }

    // A run that ends with a message waits briefly from the faulty reply's request on.
    void run(Operation operation, bool message, int variant)
    {
        setWaits(kRunMs, kQueryTicksWithout);
        shortWaitsFrom = message ? faultyOrdinal : 0;
        switch (operation) {
        case Operation::WholeUnitRead:
            readWholeUnit(message, variant);
            break;
        case Operation::TableWrite:
            writeTable(message, variant);
            break;
        case Operation::TableRead:
            readTable(message, variant);
            break;
        case Operation::QueryMode:
            pollChannels(message, variant);
            break;
        }
    }

    void readWholeUnit(bool message, int variant)
    {
        SettingsImage& memory = unit.model().memory();
        for (std::size_t i = 0; i < memory.size(); i += 97)
            memory[i] = std::uint8_t(i / 97 + 31 * variant);
        const QByteArray before = fileContents(file());
        const qsizetype from = prompter.prompts.size();
        prompter.answer(PromptAnswer::Yes);
        menuItem("mmReadAllSettings")->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->wholeUnitTransfer().isRunning(); }, kRunMs));
        const QList<Prompt> shown = prompter.prompts.mid(from);
        if (message) {
            EXPECT_EQ(shown, (QList<Prompt>{question(transfer_text::ReadQuestion), error(transfer_text::NoAnswer)}));
            EXPECT_EQ(fileContents(file()), before) << "the file is left as it was";
        } else {
            EXPECT_EQ(shown,
                      (QList<Prompt>{question(transfer_text::ReadQuestion), information(transfer_text::ReadDone)}));
            EXPECT_EQ(fileContents(file()), imageBytes(memory));
        }
        EXPECT_FALSE(child<QWidget>(window.get(), "frmProgressBar")->isVisible());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }

    // Presses a button of the extended table and waits until its transfer is over.
    QList<Prompt> pressTableButton(const char* button)
    {
        const qsizetype from = prompter.prompts.size();
        child<QPushButton>(constantsWindow(), button)->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return tableExchange().client() == nullptr; }, kRunMs)) << button;
        return prompter.prompts.mid(from);
    }

    void writeTable(bool message, int variant)
    {
        const int step = 20 + variant;
        PointTableModel& grid = tableGrid();
        for (int row = 1; row <= point_table::kRows; ++row) {
            const int h = hundredthsAt(row, step);
            grid.setData(grid.index(row - 1, 0), hundredthsText(h));
            grid.setData(grid.index(row - 1, 1), hundredthsText(h + 1));
        }
        const QList<Prompt> shown = pressTableButton("btnWriteExtendedTarTableToBO");
        if (message) {
            EXPECT_EQ(shown, QList<Prompt>{error(table_transfer_text::NoAnswer)});
        } else {
            EXPECT_EQ(shown, QList<Prompt>{information(table_transfer_text::Sent)});
            EXPECT_EQ(unitBytes(tableOffset(), kTableBytes), tableBlock(step));
        }
    }

    void readTable(bool message, int variant)
    {
        const QByteArray block = tableBlock(30 + variant);
        std::copy(block.begin(), block.end(), unit.model().memory().begin() + qsizetype(tableOffset()));
        const PointTable before = tableGrid().table();
        const QByteArray fileBefore = fileBytes(tableOffset(), kTableBytes);
        prompter.answer(PromptAnswer::Yes);
        const QList<Prompt> shown = pressTableButton("btnReadExtendedTarTableFromBO");
        if (message) {
            EXPECT_EQ(shown, QList<Prompt>{error(table_read_text::NoAnswer)});
            EXPECT_EQ(tableGrid().table(), before) << "nothing of a table read in part is shown";
            EXPECT_EQ(fileBytes(tableOffset(), kTableBytes), fileBefore);
            prompter.answers.clear();
        } else {
            EXPECT_EQ(shown,
                      (QList<Prompt>{information(extended_table_text::Read), question(table_file_text::SaveQuestion)}));
            EXPECT_EQ(fileBytes(tableOffset(), kTableBytes), block) << "the table kept is the unit's";
        }
    }

    // Query mode on: with a reply lost its channel is marked as not answering; otherwise every
    // channel's row comes to show the unit's latest record of it. Query mode stays on across the
    // reopening, so the request in flight then may be lost and its channel marked once more: after
    // it (variant 2) only the rows count.
    void pollChannels(bool message, int variant)
    {
        const qsizetype since = records.size();
        const int marks = notAnswering;
        const qsizetype prompts = prompter.prompts.size();
        if (!queryMode().isQueryMode())
            menuItem("MMQerryReg")->trigger();
        ASSERT_TRUE(queryMode().isQueryMode());
        if (message) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return notAnswering > marks; }, kRunMs));
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return rowsShowRecordsSince(since); }, kRunMs));
            if (variant == 1) {
                EXPECT_EQ(notAnswering, marks);
            }
        }
        EXPECT_EQ(prompter.prompts.size(), prompts) << "query mode shows no box";
    }

    bool rowsShowRecordsSince(qsizetype since)
    {
        for (int channel = 0; channel < 8; ++channel) {
            const auto last = std::find_if(records.rbegin(), records.rend() - since,
                                           [channel](const SentRecord& r) { return r.channel == channel; });
            if (last == records.rend() - since)
                return false;
            const Frame record = frameOf(kAddress, 52, last->data);
            const auto cell = [&](int column) { return systemTable()->item(channel + 1, column)->text(); };
            if (cell(6) != QString::number(record.word(44)) || cell(10) != QString::number(record.byte(0)) ||
                cell(9) == query_text::NotAnswering)
                return false;
        }
        return true;
    }

    // The line back, and the port opened again from the "Терминал" window.
    void reopenPort()
    {
        unit.faults() = {};
        port.plugBack();
        const qsizetype prompts = prompter.prompts.size();
        window->showPortDialog();
        auto* dialog = child<QDialog>(window.get(), "COMMPortForm");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(child<QComboBox>(dialog, "COMMText")->currentText(), QStringLiteral("SIM"));
        child<QPushButton>(dialog, "BtnOk")->click();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_TRUE(port.isOpen());
        EXPECT_EQ(prompter.prompts.size(), prompts);
    }

    SentRecords watcher;
    const QList<SentRecord>& records = watcher.records;
    int notAnswering = 0;
    // The unit's reply the fault hits, counted from its first.
    int faultyOrdinal = 0;
    int shortWaitsFrom = 0;
};

TEST_P(FaultInjection, EndsWithExactDataOrItsMessageAndWorksAgainOnceReopened)
{
    const auto [operation, fault] = GetParam();
    ASSERT_NO_FATAL_FAILURE(prepare(operation));
    faultyOrdinal = unit.repliesProduced() + faultyReply(operation);
    unit.faults() = faultsOf(fault, faultyOrdinal);
    ASSERT_NO_FATAL_FAILURE(run(operation, endsWithMessage(fault), 1));
    EXPECT_EQ(port.isPulled(), fault == Fault::LinePulled);
    if (fault == Fault::LinePulled) {
        // Said once in the status bar; the port opens again by itself once the device is back,
        // and the next run goes on that port.
        EXPECT_EQ(window->statusPanelText(StatusPanels::MessagePanel), port_text::lost(QStringLiteral("SIM")));
        EXPECT_FALSE(port.isOpen());
        unit.faults() = {};
        port.plugBack();
        ASSERT_TRUE(QTest::qWaitFor([&] { return port.isOpen(); }, kRunMs));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return window->statusPanelText(StatusPanels::MessagePanel) ==
                       port_text::restored(QStringLiteral("SIM"));
            },
            kRunMs));
    }
    if (fault != Fault::LinePulled) {
        ASSERT_NO_FATAL_FAILURE(reopenPort());
    }
    run(operation, false, 2);
    EXPECT_TRUE(prompter.answers.empty());
}

INSTANTIATE_TEST_SUITE_P(Runs, FaultInjection,
                         ::testing::Combine(::testing::Values(Operation::WholeUnitRead, Operation::TableWrite,
                                                              Operation::TableRead, Operation::QueryMode),
                                            ::testing::Values(Fault::DroppedReply, Fault::SpoiltLrc,
                                                              Fault::DuplicatedReply, Fault::Noise, Fault::LinePulled)),
                         [](const auto& info) {
                             return nameOf(std::get<0>(info.param)) + "_" + nameOf(std::get<1>(info.param));
                         });

#ifdef Q_OS_UNIX

// Wake-ups of the event loop while a whole time-out passes: a loop that sleeps between its timers
// wakes a few dozen times; one that spins on a dead descriptor wakes without end.
constexpr int kWakeUpBound = 2000;

TEST(PulledPseudoTerminal, WholeUnitReadEndsWithOneMessageWithoutSpinningAndWorksOnceTheLineIsBack)
{
    sim::UnitOptions options;
    options.address = kAddress;
    sim::SimulatedUnit unit(options);
    SettingsImage& memory = unit.model().memory();
    for (std::size_t i = 0; i < memory.size(); i += 89)
        memory[i] = std::uint8_t(i / 89);

    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("kv7m-unit"));
    const auto plugIn = [&](sim::PtyLine& line) {
        QString error;
        ASSERT_TRUE(line.open(&error)) << error.toStdString();
        ASSERT_TRUE(line.makeLink(link, &error)) << error.toStdString();
        QObject::connect(&line, &sim::PtyLine::received, &unit, &sim::SimulatedUnit::receiveFromLine);
        QObject::connect(&unit, &sim::SimulatedUnit::transmit, &line, &sim::PtyLine::write);
    };
    auto line = std::make_unique<sim::PtyLine>();
    ASSERT_NO_FATAL_FAILURE(plugIn(*line));

    TempSettings store;
    store.settings->writeString(setting::CurrCOMM, link);
    store.settings->writeString(setting::AdrBO, QString::number(kAddress));
    store.settings->writeString(setting::SettingsPath, store.dir.filePath(QStringLiteral("settings")));
    store.settings->writeString(setting::DataPath, store.dir.filePath(QStringLiteral("archive")));
    store.settings->writeString(setting::WaitAnsewer, QStringLiteral("60"));
    ScriptedPrompter prompter;
    FixedClock clock;
    QtSerialPort port;
    AppServices services{*store.settings, prompter, port, clock, QLatin1Char(','), store.dir.path()};
    UnitSession session(port, *store.settings, prompter, QLatin1Char(','));
    MainWindow window(services, session);
    child<QTimer>(&window, "CheckRSConnectOnStartProg")->stop();
    child<QTimer>(&window, "RestoreTimer")->stop();
    window.checkPortOnStart();
    ASSERT_TRUE(port.isOpen());
    window.wholeUnitTransfer().setReplyTimeOutMs(2000);
    const QString file = session.settingsFile().filePath(kAddress);
    ASSERT_TRUE(session.settingsFile().createDefaultFile(kAddress));
    const QByteArray before = fileContents(file);

    // The unit's end closes once chunk 20 has come; from then on the event loop's wake-ups count.
    int wakeUps = -1;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &window, [&] {
        if (wakeUps >= 0)
            ++wakeUps;
    });
    QObject::connect(&session.dispatcher(), &ReplyDispatcher::frameTaken, &window, [&](const Frame& frame) {
        if (wakeUps < 0 && frame.code == 87 && frame.byte(0) == 20) {
            line->close();
            wakeUps = 0;
        }
    });
    prompter.answer(PromptAnswer::Yes);
    child<QAction>(&window, "mmReadAllSettings")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompter.prompts.size() >= 2; }, kRunMs));
    EXPECT_GE(wakeUps, 0) << "the line closed midway";
    EXPECT_EQ(prompter.prompts[1], error(transfer_text::NoAnswer));
    EXPECT_EQ(fileContents(file), before);
    EXPECT_LT(wakeUps, kWakeUpBound);

    // Said once in the status bar; the line comes back under the same name and the program opens
    // it again by itself.
    EXPECT_EQ(window.statusPanelText(StatusPanels::MessagePanel), port_text::lost(link));
    EXPECT_FALSE(port.isOpen());
    line = std::make_unique<sim::PtyLine>();
    ASSERT_NO_FATAL_FAILURE(plugIn(*line));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window.statusPanelText(StatusPanels::MessagePanel) == port_text::restored(link); }, kRunMs));
    ASSERT_TRUE(port.isOpen());
    EXPECT_EQ(window.statusPanelText(StatusPanels::PortPanel), link);

    prompter.answer(PromptAnswer::Yes);
    child<QAction>(&window, "mmReadAllSettings")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompter.prompts.size() >= 4; }, kRunMs));
    EXPECT_EQ(prompter.prompts[3], information(transfer_text::ReadDone));
    EXPECT_EQ(fileContents(file), imageBytes(memory));
    EXPECT_EQ(prompter.prompts.size(), 4) << "one box for each question and each end";
    port.close();
    line->close();
}

#endif

}  // namespace
