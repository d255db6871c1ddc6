/*
 * Tests the line monitor window, which is built on a traffic log model with a fixed clock, a
 * scripted prompter and a scripted file chooser, and is parented to a bare main window. Each test
 * finds the window's controls by object name and feeds it raw bytes and assembled frames through
 * bytesReceived and frameReceived. The memos are filled in batches, so tests poll for the expected
 * last line rather than reading the memos at once. The tests cover the recording switch, clearing,
 * closing, the line limit and how the window's pause interacts with the traffic log.
 */
#include "link/line_monitor_window.h"

#include "link/traffic_log.h"
#include "protocol/command_names.h"
#include "support/find.h"
#include "support/fixed_clock.h"
#include "support/frames.h"
#include "support/scripted_file_chooser.h"
#include "support/scripted_prompter.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace kv7m;
using namespace kv7m::test;

namespace {

// An empty memo gives an empty list here, where a plain split would give one empty string; so
// "nothing shown" compares equal to QStringList{}.
QStringList linesOf(const QPlainTextEdit* memo)
{
    const QString text = memo->toPlainText();
    return text.isEmpty() ? QStringList{} : text.split(QLatin1Char('\n'));
}

// The memos are filled in batches; wait until the last expected line has arrived.
bool waitForLastLine(const QPlainTextEdit* memo, const QString& line)
{
    // Only the last block is looked at: a full memo holds 20,000 lines. Generous, for loaded machines.
    return QTest::qWaitFor([&] { return memo->document()->lastBlock().text() == line; }, 30000);
}

// All controls are looked up once per test in SetUp; each test starts with recording off and empty
// memos.
class LineMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These object names are the ones the window must expose; PresentsItsControlsByName checks
        // the same names against their accessible names.
        bytesMemo = child<QPlainTextEdit>(form, "LineRSMemo");
        framesMemo = child<QPlainTextEdit>(form, "DataRS");
        addressBox = child<QLineEdit>(form, "AdrBO");
        codeBox = child<QLineEdit>(form, "MsgNum");
        clearButton = child<QPushButton>(form, "ClearButton");
        recordButton = child<QPushButton>(form, "RSDataReciv");
        // Any failure recorded by the lookups above ends SetUp here, so no test body runs with a
        // control left null.
        ASSERT_FALSE(HasFailure()) << "a control is missing";
    }

    // The button toggles, so it is clicked only when recording is off; calling this twice leaves
    // recording on rather than switching it back off.
    void startRecording()
    {
        if (!form->isRecording())
            recordButton->click();
    }

    QWidget mainWindow;
    FixedClock clock;
    TrafficLogModel trafficLog{commandCatalogue(), clock};
    ScriptedPrompter prompter;
    ScriptedFileChooser files;
    // Owned by mainWindow through Qt parenting, so it is never deleted by hand; it is declared
    // after the log, prompter and chooser it takes by reference.
    LineMonitorWindow* form = new LineMonitorWindow(trafficLog, prompter, files, &mainWindow);
    QPlainTextEdit* bytesMemo = nullptr;
    QPlainTextEdit* framesMemo = nullptr;
    QLineEdit* addressBox = nullptr;
    QLineEdit* codeBox = nullptr;
    QPushButton* clearButton = nullptr;
    QPushButton* recordButton = nullptr;
};

TEST_F(LineMonitorTest, PresentsItsControlsByName)
{
    EXPECT_EQ(form->objectName(), "DataRSForm");
    EXPECT_EQ(form->windowTitle(), "Данные на линии RS");
    EXPECT_TRUE(form->isWindow());
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(form->size(), QSize(907, 223));
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(255, 251, 240));

    struct Control {
        QWidget* widget;
        const char* name;
        const char* accessibleName;
    };
    const Control controls[] = {
        {bytesMemo, "LineRSMemo", "Линия RS"},    {framesMemo, "DataRS", "Принятые посылки"},
        {addressBox, "AdrBO", "Адрес БО"},        {codeBox, "MsgNum", "CMD"},
        {clearButton, "ClearButton", "Очистить"}, {recordButton, "RSDataReciv", "Начать прием"},
    };
    for (const Control& c : controls) {
        // Exactly one descendant may carry each name, so a lookup by name cannot pick the wrong
        // widget.
        EXPECT_EQ(form->findChildren<QWidget*>(QString::fromLatin1(c.name)).size(), 1) << c.name;
        EXPECT_EQ(c.widget->accessibleName(), QString::fromUtf8(c.accessibleName)) << c.name;
    }
    EXPECT_TRUE(bytesMemo->isReadOnly());
    EXPECT_TRUE(framesMemo->isReadOnly());
    EXPECT_TRUE(addressBox->isReadOnly());
    EXPECT_TRUE(codeBox->isReadOnly());
}

TEST_F(LineMonitorTest, ShowsCentredOnTheMainWindowWithoutBlockingIt)
{
    mainWindow.setGeometry(100, 80, 1200, 700);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_FALSE(form->isModal());
    // Centring divides sizes by two, so up to two pixels of rounding are allowed between the two
    // centres.
    EXPECT_LE((form->frameGeometry().center() - mainWindow.frameGeometry().center()).manhattanLength(), 2);
    EXPECT_EQ(bytesMemo->width(), 65);
    EXPECT_EQ(addressBox->width(), 41);
    EXPECT_EQ(codeBox->width(), 41);
    // The frame list takes the room the window gains.
    const int framesWidth = framesMemo->width();
    form->resize(1100, 300);
    // Polled because the layout applies the new size only once events are processed; the byte memo
    // keeps its fixed 65 pixels.
    EXPECT_TRUE(QTest::qWaitFor([&] { return framesMemo->width() > framesWidth; }));
    EXPECT_EQ(bytesMemo->width(), 65);
}

// The button click and toggleRecording are two routes to the same switch; each must flip both the
// caption and the accessible name.
TEST_F(LineMonitorTest, RecordingButtonTogglesRecordingAndItsCaption)
{
    EXPECT_FALSE(form->isRecording());
    EXPECT_EQ(recordButton->text(), "Начать прием");
    recordButton->click();
    EXPECT_TRUE(form->isRecording());
    EXPECT_EQ(recordButton->text(), "Остановить прием");
    EXPECT_EQ(recordButton->accessibleName(), "Остановить прием");
    form->toggleRecording();
    EXPECT_FALSE(form->isRecording());
    EXPECT_EQ(recordButton->text(), "Начать прием");
    EXPECT_EQ(recordButton->accessibleName(), "Начать прием");
}

// The address is the first hex pair after the colon and the code the second: ":1F4CAA" gives 0x1F
// = 31 and 0x4C = 76. A CR inside a frame is shown as U+240D, so the frame stays on one memo line.
TEST_F(LineMonitorTest, FramesAreListedAndSetTheLastAddressAndCode)
{
    struct Case {
        const char* name;
        QByteArray frame;
        QString line;
        QString address;
        QString code;
    };
    // Every case follows a frame of unit 1, code 50, so "1" and "50" mean "unchanged".
    const Case cases[] = {
        {"measurementOfUnit5", ":0534AB\r\n", ":0534AB", "5", "52"},
        {"hexLettersInBothPairs", ":1F4CAA\r\n", ":1F4CAA", "31", "76"},
        {"highestAddress", ":FF3203\r\n", ":FF3203", "255", "50"},
        {"code16FromAnotherUnit", ":0210EE\r\n", ":0210EE", "2", "16"},
        {"address16Ignored", ":1034BC\r\n", ":1034BC", "1", "50"},
        {"tooShortToDecode", ":0\r\n", ":0", "1", "50"},
        {"crInsideStaysOneLine", ":10\r4\r\n", ":10\u240D4", "1", "50"},
    };
    startRecording();
    for (const Case& c : cases) {
        // Each case starts from an empty memo, and the ":0132CD" frame sets address 1 and code 50
        // as the baseline that "unchanged" cases compare against.
        form->clearAll();
        form->frameReceived(":0132CD\r\n");
        form->frameReceived(c.frame);
        EXPECT_TRUE(waitForLastLine(framesMemo, c.line)) << c.name;
        // The memo holds the frames without their trailing CR LF, one line each.
        EXPECT_EQ(linesOf(framesMemo), QStringList({":0132CD", c.line})) << c.name;
        EXPECT_EQ(addressBox->text(), c.address) << c.name;
        EXPECT_EQ(codeBox->text(), c.code) << c.name;
    }
}

// Each byte gets its own two-digit upper-case line, in order across calls; 0x0A is shown as "0A"
// rather than breaking a line.
TEST_F(LineMonitorTest, BytesAppearAsUpperCaseHexLines)
{
    startRecording();
    form->bytesReceived(bytesOf({0x00, 0x0A, 0x3A}));
    form->bytesReceived(bytesOf({0xAB, 0xFF}));
    ASSERT_TRUE(waitForLastLine(bytesMemo, "FF"));
    EXPECT_EQ(linesOf(bytesMemo), QStringList({"00", "0A", "3A", "AB", "FF"}));
}

// Bytes and frames that arrive while recording is off are dropped, not queued: neither memo nor
// the address box ever shows them.
TEST_F(LineMonitorTest, TrafficWhileIdleNeverAppears)
{
    form->bytesReceived(bytesOf({0x11}));
    form->frameReceived(":0534AB\r\n");
    startRecording();
    form->bytesReceived(bytesOf({0x22}));
    form->frameReceived(":0132CD\r\n");
    ASSERT_TRUE(waitForLastLine(bytesMemo, "22"));
    ASSERT_TRUE(waitForLastLine(framesMemo, ":0132CD"));
    EXPECT_EQ(linesOf(bytesMemo), QStringList({"22"}));
    EXPECT_EQ(linesOf(framesMemo), QStringList({":0132CD"}));
    EXPECT_EQ(addressBox->text(), "1");

    // Stopped again: nothing is kept until recording restarts.
    recordButton->click();
    form->bytesReceived(bytesOf({0x33}));
    form->frameReceived(":0534AB\r\n");
    recordButton->click();
    form->bytesReceived(bytesOf({0x44}));
    form->frameReceived(":0232CC\r\n");
    ASSERT_TRUE(waitForLastLine(bytesMemo, "44"));
    ASSERT_TRUE(waitForLastLine(framesMemo, ":0232CC"));
    EXPECT_EQ(linesOf(bytesMemo), QStringList({"22", "44"}));
    EXPECT_EQ(linesOf(framesMemo), QStringList({":0132CD", ":0232CC"}));
    // ":0232CC" sets address 0x02 = 2 and code 0x32 = 50.
    EXPECT_EQ(addressBox->text(), "2");
    EXPECT_EQ(codeBox->text(), "50");
}

TEST_F(LineMonitorTest, ClearEmptiesAllFourAndDropsWhatIsStillPending)
{
    startRecording();
    form->bytesReceived(bytesOf({0x3A}));
    form->frameReceived(":0534AB\r\n");
    ASSERT_TRUE(waitForLastLine(framesMemo, ":0534AB"));
    ASSERT_TRUE(waitForLastLine(bytesMemo, "3A"));
    // Not yet shown when the button is pressed.
    form->bytesReceived(bytesOf({0x0D}));
    form->frameReceived(":0232CC\r\n");

    clearButton->click();
    EXPECT_TRUE(bytesMemo->toPlainText().isEmpty());
    EXPECT_TRUE(framesMemo->toPlainText().isEmpty());
    EXPECT_TRUE(addressBox->text().isEmpty());
    EXPECT_TRUE(codeBox->text().isEmpty());

    form->bytesReceived(bytesOf({0x42}));
    form->frameReceived(":0334AA\r\n");
    ASSERT_TRUE(waitForLastLine(bytesMemo, "42"));
    ASSERT_TRUE(waitForLastLine(framesMemo, ":0334AA"));
    EXPECT_EQ(linesOf(bytesMemo), QStringList({"42"}));
    EXPECT_EQ(linesOf(framesMemo), QStringList({":0334AA"}));
    // After the clear, only data sent afterwards appears.
    EXPECT_TRUE(form->isRecording()) << "clearing does not stop recording";
}

// Closing switches recording off without discarding data received before the close; the pending
// batch still lands once the window is shown again.
TEST_F(LineMonitorTest, ClosingStopsRecordingAndReopeningKeepsTheContents)
{
    form->show();
    startRecording();
    form->bytesReceived(bytesOf({0x3A}));
    form->frameReceived(":0534AB\r\n");
    // Closed before the batch is due: what was received is still kept.
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->isRecording());
    EXPECT_EQ(recordButton->text(), "Начать прием");

    form->show();
    EXPECT_FALSE(form->isRecording());
    EXPECT_EQ(recordButton->text(), "Начать прием");
    EXPECT_TRUE(waitForLastLine(bytesMemo, "3A"));
    EXPECT_TRUE(waitForLastLine(framesMemo, ":0534AB"));
    // Taken from ":0534AB": address 0x05 and code 0x34 = 52.
    EXPECT_EQ(addressBox->text(), "5");
    EXPECT_EQ(codeBox->text(), "52");

    // Showing does not switch recording off by itself.
    startRecording();
    // Only close stops recording; hiding and showing again leaves it on.
    form->hide();
    form->show();
    EXPECT_TRUE(form->isRecording());
    EXPECT_EQ(recordButton->text(), "Остановить прием");
}

// Both cases send kMaxLines + 5 pairs in all, so the five oldest lines must go whether the
// overflow comes in one batch or across two.
TEST_F(LineMonitorTest, MemosKeepOnlyTheNewestLines)
{
    struct Case {
        const char* name;
        int firstBatch;
        int secondBatch;
    };
    const Case cases[] = {
        {"overflowInOneBatch", 0, LineMonitorWindow::kMaxLines + 5},
        {"overflowAcrossBatches", LineMonitorWindow::kMaxLines - 2, 7},
    };
    startRecording();
    for (const Case& c : cases) {
        form->clearAll();
        int sent = 0;
        // Sends count byte/frame pairs numbered by the running counter `sent` and returns the
        // frame line expected last, e.g. ":41" after sending indices 0 to 41.
        auto feed = [&](int count) {
            for (int i = 0; i < count; ++i, ++sent) {
                // The byte is the counter itself, so its memo line is the counter modulo 256 in
                // hex.
                form->bytesReceived(QByteArray(1, char(sent)));
                form->frameReceived(":" + QByteArray::number(sent) + "\r\n");
            }
            return ":" + QString::number(sent - 1);
        };
        if (c.firstBatch > 0) {
            ASSERT_TRUE(waitForLastLine(framesMemo, feed(c.firstBatch))) << c.name;
        }
        ASSERT_TRUE(waitForLastLine(framesMemo, feed(c.secondBatch))) << c.name;
        // The frame memo may catch up before the byte memo, so the byte memo is waited for
        // separately.
        ASSERT_TRUE(waitForLastLine(bytesMemo, QString::asprintf("%02X", (sent - 1) & 0xFF))) << c.name;

        // Index of the oldest line kept: with kMaxLines + 5 sent, this is 5, so the first lines
        // must be ":5" and "05".
        const int dropped = sent - LineMonitorWindow::kMaxLines;
        const QStringList frames = linesOf(framesMemo);
        ASSERT_EQ(frames.size(), LineMonitorWindow::kMaxLines) << c.name;
        EXPECT_EQ(frames.constFirst(), ":" + QString::number(dropped)) << c.name;
        const QStringList bytes = linesOf(bytesMemo);
        ASSERT_EQ(bytes.size(), LineMonitorWindow::kMaxLines) << c.name;
        EXPECT_EQ(bytes.constFirst(), QString::asprintf("%02X", dropped & 0xFF)) << c.name;
    }
}

// The pause button and count label belong to the traffic log view inside this window; pausing must
// not outlive the window.
TEST_F(LineMonitorTest, APausedLogTakesFramesAgainOnceTheWindowCloses)
{
    form->show();
    auto* pause = child<QPushButton>(form, "TrafficPauseButton");
    auto* count = child<QLabel>(form, "TrafficCountLabel");
    // Logged before the pause, so it counts as one frame.
    trafficLog.addReceived(":0132CD\r\n");
    pause->click();
    EXPECT_EQ(pause->text(), "Продолжить");
    // Arrives during the pause: it is not added as a row. The label first shows only the paused
    // state, and the skipped count appears later, which is why it is polled.
    trafficLog.addReceived(":0232CC\r\n");
    EXPECT_EQ(count->text(), "Кадров: 1, запись приостановлена");
    // Told by itself while the pause lasts.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return count->text() == "Кадров: 1, запись приостановлена, пропущено при паузе: 1"; }, 30000))
        << count->text().toStdString();

    // Closing the window lifts the pause on the log itself, so frames are taken again while the
    // window is closed.
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(trafficLog.isPaused());
    trafficLog.addReceived(":0332CB\r\n");
    trafficLog.flush();
    // The first and third frames are kept as rows; the one that arrived during the pause is not.
    EXPECT_EQ(trafficLog.rowCount(), 2);
    form->show();
    EXPECT_EQ(pause->text(), "Пауза");
    // After reopening, the pause caption is back and the skipped count stays in the label.
    EXPECT_EQ(count->text(), "Кадров: 2, пропущено при паузе: 1");
}

}  // namespace
