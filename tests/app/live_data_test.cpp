// The program's live-data path against the simulated unit: records in, tables and archive out.
#include "app/app_services.h"
#include "app/live_data.h"
#include "app/main_window.h"
#include "app/status_panels.h"
#include "link/frame_assembler.h"
#include "link/frame_codec.h"
#include "measurements/cp1251.h"
#include "protocol/query_mode.h"
#include "sim/simulated_serial_port.h"
#include "sim/simulated_unit.h"
#include "support/sent_records.h"
#include "support/simulated_unit_window.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kv7m;
using namespace kv7m::test;

namespace {

// Formats with `digits` significant digits and a comma for the decimal point, as the grid and
// archive show numbers: a raw word of 1234 scaled by 0.01 becomes "12,34".
QString general(double value, int digits)
{
    QString text = QString::number(value, 'g', digits);
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

// Reads bytes k and k+1 as a big-endian unsigned 16-bit word. The casts to uint8_t keep a byte
// above 0x7F from sign-extending: bytes 0x01 and 0x2C give 300.
int word(const QByteArray& data, int k)
{
    return std::uint8_t(data[k]) << 8 | std::uint8_t(data[k + 1]);
}

// The 11 cells the program must show and archive for a 60-byte record received at 14:07:09.
QStringList expectedCells(const SentRecord& r)
{
    const QByteArray& d = r.data;
    // With no alarm bit set in byte 5 the cell is "-".
    QString alarm = QStringLiteral("-");
    // Later checks overwrite earlier ones, so bit 0x20 outranks 0x10, which outranks 0x08. Byte 5
    // = 0x18 gives "Максимум".
    if (d[5] & 0x08)
        alarm = QStringLiteral("Минимум");
    if (d[5] & 0x10)
        alarm = QStringLiteral("Максимум");
    if (d[5] & 0x20)
        alarm = QStringLiteral("Авар. максимум");
    // Cells follow the table's column order. The temperatures are signed words, T1 taken from
    // offset 42 and T2 from 40, so 0xFFF6 shows as "-1". Period and sensor address are raw
    // numbers, and the address is byte 0 read unsigned.
    return {QStringLiteral("Канал %1").arg(r.channel + 1),
            QStringLiteral("14:07:09"),
            general(word(d, 12) * 0.01, 6),
            general(word(d, 22) * 0.1, 6),
            general(std::int16_t(word(d, 42)) * 0.1, 5),
            general(std::int16_t(word(d, 40)) * 0.1, 5),
            QString::number(word(d, 44)),
            general(word(d, 50) * 0.1, 5),
            general(word(d, 52) * 0.1, 5),
            alarm,
            QString::number(std::uint8_t(d[0]))};
}

// Every cell, the last included, is followed by a tab, and the line ends with CRLF, all in CP1251
// as the archive stores it.
QByteArray archiveLine(const QStringList& cells)
{
    QByteArray line;
    for (const QString& cell : cells)
        line += toCp1251(cell) + '\t';
    return line + "\r\n";
}

class LiveDataTest : public SimulatedUnitWindow {
protected:
    // Every frame the unit transmits goes to the watcher, which keeps the sent records the checks
    // compare against.
    explicit LiveDataTest(bool active) : SimulatedUnitWindow(unitOptions(active))
    {
        QObject::connect(&unit, &sim::SimulatedUnit::transmit,
                         [this](const QByteArray& bytes) { watcher.take(bytes); });
        // Records the order of polled channels from the two hex digits after ":0134" in each
        // measurement request.
        QObject::connect(&port, &sim::SimulatedSerialPort::sentToUnit, [this](const QByteArray& bytes) {
            // Measurement requests ":0134CC.." name the polled channel index.
            if (bytes.startsWith(":0134"))
                polled.append(bytes.mid(5, 2).toInt(nullptr, 16));
        });
    }

    // The fixed seed makes the records repeatable. Channel index 4 (table row 5) never answers,
    // and index 6 (row 7) reports itself as not connected.
    static sim::UnitOptions unitOptions(bool active)
    {
        sim::UnitOptions options;
        options.activeMode = active;
        options.seed = 7;
        options.channels[4] = sim::ChannelMode::Silent;
        options.channels[6] = sim::ChannelMode::NotConnected;
        return options;
    }

    // One archive file per channel under year/month/day folders. Channel index 0 maps to file
    // number 1.
    QString dayFile(int channel) const
    {
        return QDir(dataPath()).filePath(QStringLiteral("2026/Март/5/Измерения по каналу %1.mes").arg(channel + 1));
    }

    // Rows are the channel index plus one, and the first 11 columns are read as text.
    QStringList tableRow(int row)
    {
        QStringList texts;
        for (int c = 0; c < 11; ++c)
            texts << systemTable()->item(row, c)->text();
        return texts;
    }

    QTableWidget* systemTable() { return child<QTableWidget>(window.get(), "SmallTableInfo"); }
    QTableWidget* channelTable() { return child<QTableWidget>(window.get(), "ChannelFullGrid"); }

    // Each file's first CRLF ends the heading, so a file with a heading and three records counts
    // 3. A missing file adds nothing.
    int archivedLines() const
    {
        int lines = 0;
        for (int channel = 0; channel < 8; ++channel) {
            QFile file(dayFile(channel));
            if (file.open(QIODevice::ReadOnly))
                lines += int(file.readAll().count("\r\n")) - 1;
        }
        return lines;
    }

    // Every record the unit has sent so far, as the archive must hold it.
    void expectArchiveHoldsEverySentRecord()
    {
        // The heading is encoded the same way as a record line, with a tab after each name and
        // CRLF at the end.
        QByteArray heading;
        for (const char* h : {"Имя канала", "Время", "Влажность, %", "Плотность, кг/м3", "Т1, град С", "Т2, град С",
                              "Период", "CS1", "CS2", "Сигнализация", "Адрес датчика"})
            heading += toCp1251(QString::fromUtf8(h)) + '\t';
        heading += "\r\n";
        for (int channel = 0; channel < 8; ++channel) {
            QByteArray expected;
            for (const SentRecord& r : sent) {
                if (r.channel == channel)
                    expected += archiveLine(expectedCells(r));
            }
            QFile file(dayFile(channel));
            // A channel with no sent record, such as the silent one, must have no archive file at
            // all.
            if (expected.isEmpty()) {
                EXPECT_FALSE(file.exists()) << "channel " << channel + 1;
                continue;
            }
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "channel " << channel + 1;
            EXPECT_EQ(file.readAll(), heading + expected) << "channel " << channel + 1;
        }
    }

    SentRecords watcher;
    const QList<SentRecord>& sent = watcher.records;
    QList<int> polled;
};

class ActiveUnitLiveData : public LiveDataTest {
protected:
    ActiveUnitLiveData() : LiveDataTest(true) {}
};

TEST_F(ActiveUnitLiveData, EveryRecordReachesTheTableAndTheArchive)
{
    // Two seconds of records: six measuring channels and one not connected, one silent.
    ASSERT_TRUE(QTest::qWaitFor([this] { return sent.size() >= 12 && archivedLines() == sent.size(); }, 10000))
        << sent.size() << " sent, " << archivedLines() << " archived";
    // Records arriving in active mode never raise a message box.
    EXPECT_TRUE(prompter.prompts.isEmpty());
    EXPECT_EQ(window->statusPanelText(StatusPanels::PortPanel), QStringLiteral("SIM"));

    // The table keeps only each channel's latest record, so every row is compared with the last
    // record sent for that channel.
    for (int channel = 0; channel < 8; ++channel) {
        const SentRecord* last = nullptr;
        for (const SentRecord& r : sent) {
            if (r.channel == channel)
                last = &r;
        }
        if (last) {
            EXPECT_EQ(tableRow(channel + 1), expectedCells(*last)) << "channel " << channel + 1;
        }
    }
    // Row 5 is channel index 4, which sent nothing, so all 11 of its cells stay empty.
    EXPECT_EQ(tableRow(5), QStringList(11, QString())) << "the silent channel's row stays empty";
    // Row 7 is channel index 6, whose column 10 shows its not-connected state instead of an
    // address.
    EXPECT_EQ(systemTable()->item(7, 10)->text(), QStringLiteral("не подключен"));
    expectArchiveHoldsEverySentRecord();

    // The channel tab shows channel 1's records of today, as archived.
    int channelOne = 0;
    for (const SentRecord& r : sent)
        channelOne += r.channel == 0;
    // The grid has one row beyond channel 1's records.
    EXPECT_EQ(channelTable()->rowCount(), 1 + channelOne);
}

class PolledUnitLiveData : public LiveDataTest {
protected:
    PolledUnitLiveData() : LiveDataTest(false) {}
};

TEST_F(PolledUnitLiveData, QueryModePollsAndMarksTheSilentChannel)
{
    QueryMode& queryMode = window->liveData().queryMode();
    // A wait of a single 250 ms tick lets the silent channel be given up quickly.
    queryMode.setReplyTimeOut(1);
    menuItem("MMQerryReg")->trigger();
    EXPECT_TRUE(menuItem("MMQerryReg")->isChecked());
    EXPECT_FALSE(menuItem("MMBOActive")->isChecked());

    // Channels 1 to 4 answer; channel 5 is asked, stays silent and is marked; channel 6 is asked next.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !systemTable()->item(6, 2)->text().isEmpty(); }, 30000));
    ASSERT_GE(polled.size(), 6);
    // Polling goes through the channels in index order and asks index 4 even though it stays
    // silent, then moves on to 5.
    EXPECT_EQ(polled.mid(0, 6), (QList<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(systemTable()->item(4, 2)->text().isEmpty());
    // The silent channel is marked in column 9, and its time cell shows "-".
    EXPECT_EQ(systemTable()->item(5, 9)->text(), QStringLiteral("ТВМ не отвечает"));
    EXPECT_EQ(systemTable()->item(5, 1)->text(), QStringLiteral("-"));

    // Switching to active mode turns query mode off and stops its timer.
    menuItem("MMBOActive")->trigger();
    EXPECT_FALSE(queryMode.isQueryMode());
    EXPECT_FALSE(child<QTimer>(&queryMode, "QerryTimer")->isActive());
    // The archive is written after the records arrive, so the check waits for it to catch up.
    ASSERT_TRUE(QTest::qWaitFor([this] { return archivedLines() == sent.size(); }, 5000));
    expectArchiveHoldsEverySentRecord();
}

TEST_F(ActiveUnitLiveData, MessageBoxHoldsOtherFramesButNotTheRecords)
{
    ASSERT_TRUE(QTest::qWaitFor([this] { return archivedLines() >= 1; }, 10000));
    // The unit says "Команда выполнена" by itself; while that box is open, records go on being
    // shown and archived, and the unit's next message waits for the box to close.
    int archivedWhileOpen = -1;
    qsizetype promptsWhileOpen = -1;
    // Runs while a box is shown. It clears itself so that only the first "Команда выполнена" box
    // triggers it.
    prompter.whileOpen = [&](const Prompt& prompt) {
        if (prompt.text != QStringLiteral("Команда выполнена"))
            return;
        prompter.whileOpen = {};
        const int before = archivedLines();
        // This error frame must not open a second box while the first is still open.
        unit.sendFrame(unit.model().cd2ErrorFrame(0, 1));
        // Eight more archived lines show that records kept flowing while the box was open.
        EXPECT_TRUE(QTest::qWaitFor([&] { return archivedLines() >= before + 8; }, 10000));
        archivedWhileOpen = archivedLines() - before;
        promptsWhileOpen = prompter.prompts.size();
    };
    unit.sendFrame(unit.model().commandDoneFrame());
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompter.prompts.size() >= 2; }, 15000));
    EXPECT_GE(archivedWhileOpen, 8);
    // A count of 1 means the error frame's box had not been shown by the time the open box
    // finished.
    EXPECT_EQ(promptsWhileOpen, 1) << "the unit's next message waited for the box";
    // Only the first 20 characters of the error text are compared.
    EXPECT_EQ(prompter.prompts[1].text.left(20), QStringLiteral("Нет данных для вычис"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return archivedLines() == sent.size(); }, 5000));
    expectArchiveHoldsEverySentRecord();
}

}  // namespace
