/*
 * Tests the report texts built from service replies, then the service menu commands run through a
 * session fixture. Each command must write one request frame for the current unit to the port.
 * Replies fed back through the fixture must do one of three things: show an information box, drive
 * the sensor-search progress window and its timer, or switch the link's bootloader mode. A
 * recording progress display and the scripted prompter capture what a user would be shown. Order
 * matters: a search must be started before its replies count as steps, and bootloader mode must be
 * on before an injected character is handled as the bootloader's call.
 */
#include "protocol/service_commands.h"

#include "common/prompter.h"
#include "link/com_port_link.h"
#include "link/receive_pipeline.h"
#include "protocol/command.h"
#include "protocol/service_reports.h"
#include "settings/whole_unit_transfer.h"
#include "support/find.h"
#include "support/session_fixture.h"

#include <QTest>
#include <QTimer>

#include <optional>

using namespace kv7m;
using namespace kv7m::test;

namespace {

// ---- What the replies say ----

TEST(ServiceReports, PollingMask)
{
    // Each mask bit, lowest first, stands for one channel: 0x05 has bits 0 and 2 set, so channels
    // 1 and 3 are listed, each followed by a space. All eight bits set and no bit set get whole
    // sentences of their own instead of a list.
    const struct {
        std::uint8_t mask;
        const char* text;
    } cases[] = {
        {0x05, "В ТВМ разрешен опрос измерительного канала 1 3 "},
        {0x80, "В ТВМ разрешен опрос измерительного канала 8 "},
        {0x7F, "В ТВМ разрешен опрос измерительного канала 1 2 3 4 5 6 7 "},
        {0xFF, "В ТВМ разрешен опрос всех измерительных каналов"},
        {0x00, "ТВМ не опрашивает измерительные каналы"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pollingMaskReport(c.mask), QString::fromUtf8(c.text)) << int(c.mask);
}

TEST(ServiceReports, StartStopReportsOnlyAllOrNone)
{
    // Only 255 and 0 have a report; any other byte, such as 7, gives no text, so the reply shows
    // no box.
    EXPECT_EQ(startStopReport(255), QStringLiteral("Команда выполнена. Разрешен опрос всех каналов."));
    EXPECT_EQ(startStopReport(0), QStringLiteral("Команда выполнена. Запрещен опрос всех каналов."));
    EXPECT_EQ(startStopReport(7), std::nullopt);
}

TEST(ServiceReports, SensorSearchReport)
{
    const QString header = QStringLiteral("Адрес\tСкорость\t\tГруппа питания\n\r");
    // After the command, the data is 100, the sensor count, then three bytes per sensor: address,
    // speed code and power-group mask. In the second case 17, 1, 0x0A reads as address 17, speed
    // 4800 and groups 2 and 4 (bits 1 and 3). The last case claims two sensors but holds only one
    // whole record, so only one line follows the header.
    const struct {
        const char* name;
        QByteArray data;
        QString text;
    } cases[] = {
        {"no sensors", bytesOf({100, 0}), QStringLiteral("Количество подключенных датчиков 0 шт\n\r")},
        {"groups 2 and 4", bytesOf({100, 1, 17, 1, 0x0A}),
         QStringLiteral("Количество подключенных датчиков 1 шт\n\r") + header + QStringLiteral("17\t4800\t\t2 4 \n\r")},
        {"every speed and group, in order", bytesOf({100, 3, 1, 0, 0x0F, 2, 2, 0x01, 250, 0, 0}),
         QStringLiteral("Количество подключенных датчиков 3 шт\n\r") + header +
             QStringLiteral("1\t2400\t\t1 2 3 4 \n\r2\t9600\t\t1 \n\r250\t2400\t\t\n\r")},
        {"speed code outside the table", bytesOf({100, 1, 9, 3, 0x04}),
         QStringLiteral("Количество подключенных датчиков 1 шт\n\r") + header + QStringLiteral("9\tкод 3\t\t3 \n\r")},
        {"records the frame does not hold are left out", bytesOf({100, 2, 1, 0, 1, 2, 0}),
         QStringLiteral("Количество подключенных датчиков 2 шт\n\r") + header + QStringLiteral("1\t2400\t\t1 \n\r")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sensorSearchReport(frameOf(5, command::SensorSearch, c.data)), c.text) << c.name;
}

// ---- Requests and replies through a session ----

class RecordingProgress : public ProgressDisplay {
public:
    void setBusy(bool) override {}

    // Each field keeps the last call's value so the tests can check the window; position starts at
    // -1, so an untouched display differs from one just presented at 0.
    QString caption;
    int maximum = 0;
    int position = -1;
    bool shown = false;

protected:
    void present(const QString& text, int maximum) override
    {
        caption = text;
        this->maximum = maximum;
        position = 0;
        shown = true;
    }
    void moveTo(int value) override { position = value; }
    void dismiss() override { shown = false; }
};

class ServiceCommandsTest : public SessionFixture {
protected:
    // Finds the command object's child timer by its object name, so the tests can see whether the
    // search is still waiting for a reply.
    QTimer* searchTimer() { return child<QTimer>(&commands, "TimerWaitAnsewerCMD79"); }

    RecordingProgress progress;
    // progress is declared before commands, so it is built before the commands object that is
    // given it and destroyed after it.
    ServiceCommands commands{session, progress};
};

TEST_F(ServiceCommandsTest, EachMenuCommandSendsItsRequestToTheCurrentUnit)
{
    const struct {
        const char* name;
        // Each action is called through a member pointer; start and stop share code 51 and differ
        // only in their byte, 255 for all channels and 0 for none.
        void (ServiceCommands::*action)();
        int code;
        QByteArray data;
    } cases[] = {
        {"status", &ServiceCommands::requestStatus, 50, {}},
        {"start", &ServiceCommands::startMeasuring, 51, bytesOf({255})},
        {"stop", &ServiceCommands::stopMeasuring, 51, bytesOf({0})},
        {"sensor search", &ServiceCommands::searchSensors, 79, {}},
        {"reset", &ServiceCommands::resetController, 72, {}},
        {"bootloader", &ServiceCommands::enterBootloader, 71, {}},
    };
    for (const auto& c : cases) {
        // Cleared each round so the size check counts only this command's request.
        port.writes.clear();
        (commands.*c.action)();
        ASSERT_EQ(port.writes.size(), 1) << c.name;
        EXPECT_EQ(port.writes.front(), wireOf(kUnit, c.code, c.data)) << c.name;
    }
}

TEST_F(ServiceCommandsTest, RepliesAreReportedWithTheInformationIcon)
{
    const struct {
        int code;
        QByteArray data;
        const char* text;  // nothing shown when null
    } cases[] = {
        {50, bytesOf({0x05}), "В ТВМ разрешен опрос измерительного канала 1 3 "},
        {50, bytesOf({0x00}), "ТВМ не опрашивает измерительные каналы"},
        {51, bytesOf({255}), "Команда выполнена. Разрешен опрос всех каналов."},
        {51, bytesOf({0}), "Команда выполнена. Запрещен опрос всех каналов."},
        {51, bytesOf({7}), nullptr},
        {72, {}, "Выполнен программный сброс контроллера"},
    };
    for (const auto& c : cases) {
        prompter.prompts.clear();
        reply(c.code, c.data);
        // A null text means the reply must show nothing, as for a start/stop byte other than 255
        // or 0.
        if (!c.text) {
            EXPECT_TRUE(prompter.prompts.isEmpty()) << c.code;
            continue;
        }
        ASSERT_EQ(prompter.prompts.size(), 1) << c.code;
        EXPECT_EQ(prompter.prompts.front(),
                  (Prompt{kMessageCaption, QString::fromUtf8(c.text), PromptIcon::Information, PromptButtons::Ok}));
    }
}

TEST_F(ServiceCommandsTest, SensorSearchShowsProgressThenTheReportThenClosesTheWindow)
{
    commands.searchSensors();
    EXPECT_TRUE(progress.shown);
    EXPECT_EQ(progress.caption, QStringLiteral("Поиск датчиков"));
    EXPECT_EQ(progress.maximum, 100);
    EXPECT_EQ(progress.position, 0);
    EXPECT_TRUE(searchTimer()->isActive());
    EXPECT_EQ(searchTimer()->interval(), 15000);

    // A one-byte reply is a progress step: its byte becomes the position and the timer restarts,
    // so a long search ends on silence only after its last step.
    reply(79, bytesOf({40}));
    EXPECT_EQ(progress.position, 40);
    EXPECT_TRUE(searchTimer()->isActive()) << "every step waits anew";
    EXPECT_TRUE(prompter.prompts.isEmpty());
    // A step without its percentage, or the end without its count, says nothing.
    reply(79);
    // The position staying at 40 shows that a lone 100 is not taken as a step to 100.
    reply(79, bytesOf({100}));
    EXPECT_EQ(progress.position, 40);
    EXPECT_TRUE(prompter.prompts.isEmpty());
    EXPECT_TRUE(commands.sensorSearchRunning());
    EXPECT_TRUE(searchTimer()->isActive()) << "still waiting for a whole reply";

    bool shownDuringReport = false;
    // Runs while the report box is open, so it records whether the progress window is still up
    // then; the window must close only after the report is shown.
    prompter.duringNextBox = [&] { shownDuringReport = progress.shown; };
    reply(79, bytesOf({100, 0}));
    ASSERT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(prompter.prompts.front().text, QStringLiteral("Количество подключенных датчиков 0 шт\n\r"));
    EXPECT_EQ(prompter.prompts.front().icon, PromptIcon::Information);
    EXPECT_TRUE(shownDuringReport);
    EXPECT_FALSE(progress.shown);
    EXPECT_FALSE(searchTimer()->isActive());
    EXPECT_FALSE(commands.sensorSearchRunning());
}

TEST_F(ServiceCommandsTest, SearchThatNeverAnswersOrFallsSilentEndsWithoutAMessage)
{
    // A 30 ms wait lets each silent search end quickly; each case starts a fresh search after the
    // previous one has ended.
    commands.setSensorSearchWaitMs(30);
    // Nothing, a step, or replies short of their bytes, then silence.
    const QList<QList<QByteArray>> cases = {{}, {bytesOf({25})}, {QByteArray(), bytesOf({100})}};
    for (const QList<QByteArray>& replies : cases) {
        commands.searchSensors();
        for (const QByteArray& data : replies)
            reply(79, data);
        ASSERT_TRUE(progress.shown);
        // QTRY keeps the event loop running, which lets the search timer fire and close the
        // window.
        QTRY_VERIFY_WITH_TIMEOUT(!progress.shown, 10000);
        EXPECT_FALSE(commands.sensorSearchRunning()) << replies.size();
    }
    EXPECT_TRUE(prompter.prompts.isEmpty());

    // A late result is still reported; a late step does not bring the window back.
    reply(79, bytesOf({75}));
    // The search is over, so a late step must not restart its timer.
    EXPECT_FALSE(searchTimer()->isActive());
    reply(79, bytesOf({100, 0}));
    EXPECT_EQ(prompter.prompts.size(), 1);
    EXPECT_FALSE(progress.shown);
}

TEST_F(ServiceCommandsTest, SearchLeavesTheProgressWindowAloneOnceAnotherOperationTookItOver)
{
    commands.setSensorSearchWaitMs(30);
    commands.searchSensors();
    // The address of transfer serves as a second owner of the progress window; once it has shown
    // the window, the search's steps and time-out must leave it alone.
    const int transfer = 0;
    progress.showProgress(&transfer, QStringLiteral("Чтение настроек ТВМ"), 220);
    progress.setProgress(&transfer, 17);

    reply(79, bytesOf({50}));
    // The search's step of 50 is dropped and the transfer's 17 stays.
    EXPECT_EQ(progress.position, 17);
    QTRY_VERIFY_WITH_TIMEOUT(!commands.sensorSearchRunning(), 10000);
    EXPECT_TRUE(progress.shown) << "the silent search must not close the transfer's window";
    EXPECT_EQ(progress.caption, QStringLiteral("Чтение настроек ТВМ"));

    commands.searchSensors();
    // The transfer takes the window over again before the result arrives; the result is still
    // shown, and the window keeps the transfer's fresh position of 0.
    progress.showProgress(&transfer, QStringLiteral("Чтение настроек ТВМ"), 220);
    reply(79, bytesOf({100, 0}));
    EXPECT_EQ(prompter.prompts.size(), 1) << "the result is still reported";
    EXPECT_TRUE(progress.shown);
    EXPECT_EQ(progress.position, 0);
}

TEST_F(ServiceCommandsTest, SearchRefusedBeforeSendingOpensNoProgress)
{
    // The address is not a number, so the request is refused before anything is written, and no
    // window or running search may be left behind.
    session.sender().setUnitAddressText(QStringLiteral("abc"));
    commands.searchSensors();
    EXPECT_FALSE(progress.shown);
    EXPECT_FALSE(commands.sensorSearchRunning());
    EXPECT_TRUE(port.writes.isEmpty());
}

TEST_F(ServiceCommandsTest, BootloaderModeFromReplyUntilTheUserLeavesIt)
{
    ComPortLink& link = session.link();
    // Reply 71 alone switches the link into bootloader mode.
    reply(71);
    EXPECT_TRUE(link.bootloaderMode());

    // The bootloader's call is answered and the mode stays on.
    port.writes.clear();
    port.written.clear();
    port.inject(QByteArrayLiteral("Y"));
    // In the mode, a 'Y' from the port is answered with the single byte 0x40, and a question box
    // is shown.
    EXPECT_EQ(port.written, QByteArray(1, char(0x40)));
    EXPECT_TRUE(link.bootloaderMode());
    ASSERT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(prompter.prompts.front().text, QStringLiteral("Запустить загрузчик?"));

    port.written.clear();
    commands.exitBootloader();
    EXPECT_EQ(port.written, QByteArrayLiteral("E"));
    EXPECT_FALSE(link.bootloaderMode());

    // Outside the mode a 'Y' is an ordinary character.
    port.written.clear();
    port.inject(QByteArrayLiteral("Y"));
    EXPECT_TRUE(port.written.isEmpty());
    // No new box either: the earlier one is still the only prompt.
    EXPECT_EQ(prompter.prompts.size(), 1);
}

TEST_F(ServiceCommandsTest, RequestInBootloaderModeLeavesItOnlyWhenTheUserAgrees)
{
    session.link().setBootloaderMode(true);
    commands.requestStatus();  // answered No
    EXPECT_TRUE(port.written.isEmpty());
    EXPECT_TRUE(session.link().bootloaderMode());

    // With Yes, the leaving 'E' goes out before the status request, and the mode is cleared.
    prompter.answer(PromptAnswer::Yes);
    commands.requestStatus();
    EXPECT_EQ(port.written, QByteArrayLiteral("E") + wireOf(kUnit, 50));
    EXPECT_FALSE(session.link().bootloaderMode());
}

}  // namespace
