/*
 * Checks the traffic log model, which timestamps each sent or received frame with an injected
 * clock and decodes it into direction, address, command, data and raw text. Frames wait in a
 * pending batch until flush() or a timer moves them into rows. A capacity drops the oldest rows,
 * and while paused, arriving frames are counted as skipped rather than stored. Also checks the
 * filter proxy that shows one command with its error replies, or only damaged frames, and the
 * tab-separated text written to a file.
 */
#include "link/traffic_log.h"

#include "protocol/command_names.h"
#include "support/fixed_clock.h"
#include "support/frames.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kv7m;
using namespace kv7m::test;

namespace {

class TrafficLogTest : public ::testing::Test {
protected:
    // Reads the display text of every column of row r. The first cell is the timestamp, so the
    // expectations prepend it to the case's cells.
    QStringList row(int r) const
    {
        QStringList cells;
        for (int c = 0; c < log.columnCount(); ++c)
            cells << log.index(r, c).data().toString();
        return cells;
    }
    // Reads only the frame column, so it works on the log itself or on a filter over it, as long
    // as both keep the same column layout.
    QStringList framesShown(const QAbstractItemModel& model) const
    {
        QStringList frames;
        for (int r = 0; r < model.rowCount(); ++r)
            frames << model.index(r, TrafficLogModel::FrameColumn).data().toString();
        return frames;
    }

    // Every row takes this fixed time unless a test moves clock.time forward.
    FixedClock clock{QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 123))};
    TrafficLogModel log{commandCatalogue(), clock};
};

TEST_F(TrafficLogTest, EachFrameIsShownDecodedBesideItsRawText)
{
    struct Case {
        const char* name;
        TrafficDirection direction;
        QByteArray wire;
        QStringList cells;  // direction, address, command, data, frame
    };
    const Case cases[] = {
        {"statusRequest", TrafficDirection::Sent, wireOf(1, 50), {"ПК→БО", "1", "50 Состояние БО", "", ":0132CD"}},
        {"tableRead",
         TrafficDirection::Sent,
         wireOf(5, 60, bytesOf({0x0B, 0x02})),
         {"ПК→БО", "5", "60 Чтение части таблицы", "0B 02", ":053C0B02B2"}},
        {"namedErrorReply",
         TrafficDirection::Received,
         wireOf(1, 181, bytesOf({0x03})),
         {"БО→ПК", "1", "181 Ошибка записи констант канала", "03", ":01B50347"}},
        {"errorReplyNamedAfterItsRequest",
         TrafficDirection::Received,
         wireOf(2, 66 + 128, bytesOf({0x01})),
         {"БО→ПК", "2", "194 ошибка команды 66 Чтение констант БО", "01", ":02C2013B"}},
        {"unknownCode", TrafficDirection::Received, wireOf(1, 73), {"БО→ПК", "1", "73", "", ":0149B6"}},
        {"badLrc", TrafficDirection::Received, ":0132CC\r\n", {"БО→ПК", "", "повреждённый кадр", "", ":0132CC"}},
        {"controlCharacterStaysOnOneLine",
         TrafficDirection::Received,
         ":01\r32\r\n",
         {"БО→ПК", "", "повреждённый кадр", "", ":01\u240D32"}},
        {"lrcOnly", TrafficDirection::Received, ":00\r\n", {"БО→ПК", "0", "кадр без команды", "", ":00"}},
    };
    for (const Case& c : cases) {
        // Clearing between cases leaves each case's frame as the single row at index 0.
        log.clear();
        if (c.direction == TrafficDirection::Sent)
            log.addSent(c.wire);
        else
            log.addReceived(c.wire);
        // Moves the pending frame into the rows now, instead of waiting for the batch timer.
        log.flush();
        ASSERT_EQ(log.rowCount(), 1) << c.name;
        EXPECT_EQ(row(0), QStringList{"05.03.2026 14:07:09.123"} + c.cells) << c.name;
    }
}

TEST_F(TrafficLogTest, KeepsTheNewestFramesWithinItsCapacity)
{
    struct Case {
        const char* name;
        QList<int> batches;
    };
    // Capacity 5: overflow in the rows, across batches, and while still waiting for a batch.
    const Case cases[] = {
        {"oneBatch", {12}},
        {"acrossBatches", {4, 3, 5}},
        {"fullThenOne", {5, 1}},
    };
    for (const Case& c : cases) {
        // The fourth argument caps the rows at 5.
        TrafficLogModel small{commandCatalogue(), clock, nullptr, 5};
        // A filter follows the rows dropped at the front and added at the end: requests of
        // odd-numbered units are command 52 here.
        TrafficFilterModel even;
        even.setSourceModel(&small);
        even.setCommand(50);
        int sent = 0;
        for (int count : c.batches) {
            for (int i = 0; i < count; ++i, ++sent)
                small.addReceived(wireOf(sent, sent % 2 ? 52 : 50));
            small.flush();
        }
        ASSERT_EQ(small.rowCount(), 5) << c.name;
        QStringList expected;
        for (int a = sent - 5; a < sent; ++a)
            expected << QString::number(a);
        QStringList shown;
        for (int r = 0; r < 5; ++r)
            shown << small.index(r, TrafficLogModel::AddressColumn).data().toString();
        EXPECT_EQ(shown, expected) << c.name;
        EXPECT_EQ(small.droppedCount(), sent - 5) << c.name;
        QStringList filtered;
        for (int r = 0; r < even.rowCount(); ++r)
            filtered << even.index(r, TrafficLogModel::AddressColumn).data().toString();
        QStringList expectedEven;
        // The filter must follow both removals at the front and appends at the end. For survivors
        // 7 to 11 it shows 8 and 10, the even addresses whose frames are command 50.
        for (const QString& address : expected) {
            if (address.toInt() % 2 == 0)
                expectedEven << address;
        }
        EXPECT_EQ(filtered, expectedEven) << c.name;
    }
}

TEST_F(TrafficLogTest, BatchesReachTheRowsByThemselvesAndPauseTakesNothingIn)
{
    QSignalSpy counted{&log, &TrafficLogModel::countChanged};
    log.addSent(wireOf(1, 50));
    log.addReceived(wireOf(1, 50, bytesOf({0x0F})));
    EXPECT_EQ(log.rowCount(), 0) << "rows come in batches";
    // Spins the event loop for up to five seconds, until the batch timer delivers the rows without
    // any flush().
    ASSERT_TRUE(counted.wait(5000));
    EXPECT_EQ(log.rowCount(), 2);

    log.addReceived(wireOf(1, 52));
    log.setPaused(true);
    // The frame added just before pausing already appears as a row, without a flush().
    EXPECT_EQ(log.rowCount(), 3) << "what came before the pause is kept";
    log.addReceived(wireOf(2, 52));
    log.addSent(wireOf(2, 50));
    log.flush();
    EXPECT_EQ(log.rowCount(), 3);
    // The two frames that arrived while paused are counted, not stored, and clear() resets the
    // count.
    EXPECT_EQ(log.skippedCount(), 2);
    log.setPaused(false);
    log.addSent(wireOf(3, 50));
    log.flush();
    EXPECT_EQ(framesShown(log), QStringList({":0132CD", ":01320FBE", ":0134CB", ":0332CB"}));
    log.clear();
    EXPECT_EQ(log.skippedCount(), 0);
}

TEST_F(TrafficLogTest, FilterShowsOneCommandWithItsErrorRepliesOrTheDamagedFrames)
{
    log.addSent(wireOf(1, 53, bytesOf({0x00})));
    log.addReceived(wireOf(1, 52, bytesOf({0x01})));
    // 53 + 128 = 181, the error reply to command 53.
    log.addReceived(wireOf(1, 53 + 128, bytesOf({0x02})));
    log.addReceived(":0132CC\r\n");
    log.addReceived(wireOf(1, 53));
    log.flush();
    TrafficFilterModel filter;
    filter.setSourceModel(&log);

    struct Case {
        std::optional<int> command;
        QStringList frames;
    };
    // Command 53 matches its request, its error reply and its bare reply, in arrival order.
    // Command 50 matches nothing, because ":0132CC" fails its check and counts only as damaged.
    // nullopt shows every row.
    const Case cases[] = {
        {53, {":013500CA", ":01B50248", ":0135CA"}},
        {52, {":013401CA"}},
        {TrafficLogModel::kDamagedFrames, {":0132CC"}},
        {50, {}},
        {std::nullopt, {":013500CA", ":013401CA", ":01B50248", ":0132CC", ":0135CA"}},
    };
    for (const Case& c : cases) {
        filter.setCommand(c.command);
        // value_or(0) only labels a failure, so the nullopt case prints as 0.
        EXPECT_EQ(framesShown(filter), c.frames) << c.command.value_or(0);
    }
    // New frames of the chosen command appear as they come.
    filter.setCommand(52);
    // Only the new frame of command 52 joins the filtered view.
    log.addReceived(wireOf(2, 52));
    log.addReceived(wireOf(2, 50));
    log.flush();
    EXPECT_EQ(framesShown(filter), QStringList({":013401CA", ":0234CA"}));
}

TEST_F(TrafficLogTest, FileTextHasTitleHeadingsAndOneTabSeparatedLinePerRow)
{
    log.addSent(wireOf(1, 50));
    // Moving the clock 27 ms makes the second row read .150 instead of .123.
    clock.time = clock.time.addMSecs(27);
    log.addReceived(wireOf(1, 50, bytesOf({0x0F})));
    log.flush();
    // The second argument is the save time printed in the title line. Each row ends with CR LF,
    // and an empty data cell leaves two adjacent tabs.
    const QByteArray text = trafficLogFileText(log, QDateTime(QDate(2026, 3, 5), QTime(15, 0, 1)));
    EXPECT_EQ(QString::fromUtf8(text), "Журнал обмена, сохранён 05.03.2026 15:00:01\r\n"
                                       "Время\tНаправление\tАдрес\tКоманда\tДанные\tКадр\r\n"
                                       "05.03.2026 14:07:09.123\tПК→БО\t1\t50 Состояние БО\t\t:0132CD\r\n"
                                       "05.03.2026 14:07:09.150\tБО→ПК\t1\t50 Состояние БО\t0F\t:01320FBE\r\n");
}

}  // namespace
