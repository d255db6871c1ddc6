/*
 * Checks the unit clock helpers and the clock dialog. The free functions turn a ReadClock reply
 * into date and time text, build the SetClock payload from a PC time, and format the PC time for a
 * locale. The dialog reads a FixedClock and runs a one-second timer from construction. While its
 * live-read box is checked, each tick shows the PC time and asks the unit for its clock, and
 * closing the window in any way unchecks the box so that later ticks send nothing. Replies update
 * the unit time shown even while the window is hidden.
 */
#include "editors/unit_clock.h"
#include "editors/unit_clock_dialog.h"

#include "common/prompter.h"
#include "link/com_port_link.h"
#include "protocol/command.h"
#include "support/find.h"
#include "support/fixed_clock.h"
#include "support/session_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace kv7m;
using namespace kv7m::test;

namespace {

TEST(UnitClock, ReplyIsShownAsDateAndTimeTwoSpacesApart)
{
    const struct {
        QByteArray record;  // second, minute, hour, day, month, year - 2000
        const char* text;
    } cases[] = {
        {bytesOf({5, 3, 7, 1, 2, 24}), "01.02.2024  07:03:05"},
        {bytesOf({7, 5, 18, 9, 12, 26}), "09.12.2026  18:05:07"},
        {bytesOf({59, 59, 23, 31, 12, 255}), "31.12.2255  23:59:59"},
        // A corrupt byte keeps all its digits.
        {bytesOf({0, 123, 10, 10, 10, 0}), "10.10.2000  10:123:00"},
        // A short reply shows zeros for what it lacks.
        {bytesOf({1, 2}), "00.00.2000  00:02:01"},
    };
    // Each field has two digits at least and the year is 2000 + byte: {5, 3, 7, 1, 2, 24} gives
    // 01.02.2024  07:03:05, and year byte 255 gives 2255.
    for (const auto& c : cases)
        EXPECT_EQ(unitClockText(frameOf(5, command::ReadClock, c.record)), QString::fromUtf8(c.text)) << c.text;
}

TEST(UnitClock, SetClockCarriesThePcTimeThenTwoZeros)
{
    // Same field order as the reply, year 2026 sent as 26, then two zero bytes: eight bytes in
    // all.
    EXPECT_EQ(setClockData(QDateTime(QDate(2026, 12, 9), QTime(18, 5, 7))), bytesOf({7, 5, 18, 9, 12, 26, 0, 0}));
}

TEST(UnitClock, PcClockInTheUsersFormatWithSeconds)
{
    const QDateTime at(QDate(2026, 12, 9), QTime(18, 5, 7));
    EXPECT_EQ(pcClockText(at, QLocale(QLocale::Russian, QLocale::Russia)), QStringLiteral("09.12.2026 18:05:07"));
    const QString english = pcClockText(at, QLocale(QLocale::English, QLocale::UnitedStates));
    // Only the start of the English text is fixed here.
    EXPECT_TRUE(english.startsWith(QStringLiteral("12/9/26 6:05:07"))) << english.toStdString();
}

class UnitClockDialogTest : public SessionFixture {
protected:
    QCheckBox* liveRead() { return child<QCheckBox>(&dialog, "CheckTimeBO"); }
    QLabel* unitTime() { return child<QLabel>(&dialog, "TimeBO"); }
    // Found by object name; it ticks whether or not the window is shown.
    QTimer* timer() { return child<QTimer>(&dialog, "DateTimeTimer"); }
    // Waits for the next tick of the window's timer.
    void nextTick()
    {
        QSignalSpy ticks(timer(), &QTimer::timeout);
        // Fails the test if no tick comes within ten seconds; the timer's own interval is one
        // second.
        ASSERT_TRUE(ticks.wait(10000));
    }

    // The dialog reads this fixed time, so the PC time shown and the SetClock payload are known
    // values.
    FixedClock clock{QDateTime(QDate(2026, 12, 9), QTime(18, 5, 7))};
    UnitClockDialog dialog{session, clock};
};

TEST_F(UnitClockDialogTest, WindowAndItsStartingTexts)
{
    EXPECT_EQ(dialog.objectName(), QStringLiteral("SetDateTimeForm"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Настройка даты и времени"));
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(child<QLabel>(&dialog, "Label1")->text(), QStringLiteral("Текущие дата и время (ПЭВМ)"));
    EXPECT_EQ(unitTime()->text(), QStringLiteral("________        __:__:__"));
    EXPECT_EQ(liveRead()->text(), QStringLiteral("Текущие дата и время в БО"));
    EXPECT_FALSE(liveRead()->isChecked());
    EXPECT_EQ(child<QPushButton>(&dialog, "GetTimeBO")->text(), QStringLiteral("Прочитать настройки"));
    EXPECT_EQ(child<QPushButton>(&dialog, "SetDateTime")->text(), QStringLiteral("Синхронизировать"));
    EXPECT_EQ(child<QPushButton>(&dialog, "CloseBtn")->text(), QStringLiteral("Закрыть"));
    // The timer already runs before the window opens; whether a tick reads depends on the box.
    EXPECT_TRUE(timer()->isActive());
    EXPECT_EQ(timer()->interval(), 1000);
}

TEST_F(UnitClockDialogTest, OpenWindowReadsEverySecondUntilItIsClosedHoweverItCloses)
{
    const struct {
        const char* name;
        std::function<void(UnitClockDialog&)> close;
    } ways[] = {
        {"its button", [](UnitClockDialog& d) { child<QPushButton>(&d, "CloseBtn")->click(); }},
        {"the title bar", [](UnitClockDialog& d) { d.close(); }},
        {"Escape", [](UnitClockDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
    };
    for (const auto& way : ways) {
        port.writes.clear();
        // Opening checks the box but sends nothing itself; the two requests below come from the
        // two ticks.
        dialog.openWindow();
        EXPECT_TRUE(liveRead()->isChecked()) << way.name;
        nextTick();
        nextTick();
        EXPECT_EQ(requests(command::ReadClock).size(), 2) << way.name;
        EXPECT_EQ(port.writes.back(), wireOf(kUnit, command::ReadClock)) << way.name;
        // The PC's clock is shown at each tick.
        EXPECT_EQ(child<QLabel>(&dialog, "lblPCTime")->text(), pcClockText(clock.time, dialog.locale()));

        way.close(dialog);
        EXPECT_FALSE(dialog.isVisible()) << way.name;
        EXPECT_FALSE(liveRead()->isChecked()) << way.name;
        // Ticks still come after closing; only the requests stop.
        nextTick();
        nextTick();
        EXPECT_EQ(requests(command::ReadClock).size(), 2) << way.name << ": no reads once closed";
    }
}

TEST_F(UnitClockDialogTest, RepliesAreShownAndSynchronisationIsConfirmed)
{
    // Shown even while the window is hidden.
    reply(command::ReadClock, bytesOf({5, 3, 7, 1, 2, 24}));
    EXPECT_EQ(unitTime()->text(), QStringLiteral("01.02.2024  07:03:05"));
    // A reply short of its six bytes leaves the last clock shown.
    for (const QByteArray& shortData : {QByteArray(), bytesOf({9, 9, 9, 9, 9})}) {
        reply(command::ReadClock, shortData);
        EXPECT_EQ(unitTime()->text(), QStringLiteral("01.02.2024  07:03:05")) << shortData.size();
    }

    // The payload is setClockData of the fixed time.
    child<QPushButton>(&dialog, "SetDateTime")->click();
    ASSERT_EQ(requests(command::SetClock).size(), 1);
    EXPECT_EQ(port.writes.back(), wireOf(kUnit, command::SetClock, bytesOf({7, 5, 18, 9, 12, 26, 0, 0})));
    // 2 * 14 - 3 = 25 characters: 3 sent as they are, plus 11 bytes written as 22 hex characters.
    EXPECT_EQ(port.writes.back().size(), 2 * 14 - 3) << "':' and CR LF as they are, 11 bytes as hex pairs";
    reply(command::SetClock);
    ASSERT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(prompter.prompts.front(),
              (Prompt{kMessageCaption, QStringLiteral("Синхронизация завершена"), PromptIcon::Information}));

    // The button asks once; the hidden window's ticks, with the box unchecked, add none.
    child<QPushButton>(&dialog, "GetTimeBO")->click();
    EXPECT_EQ(requests(command::ReadClock).size(), 1);
}

TEST_F(UnitClockDialogTest, TicksAskNothingWhileAnotherBoxIsOpen)
{
    dialog.openWindow();
    session.link().setBootloaderMode(true);
    // While some other box is open, two ticks pass: neither asks to leave the bootloader on top.
    prompter.duringNextBox = [this] {
        nextTick();
        nextTick();
    };
    prompter.ask(
        Prompt{kMessageCaption, QStringLiteral("Запустить загрузчик?"), PromptIcon::None, PromptButtons::YesNo});
    // Only the question itself was prompted, and nothing was written during the two ticks.
    EXPECT_EQ(prompter.prompts.size(), 1);
    EXPECT_TRUE(port.writes.isEmpty());
    EXPECT_TRUE(liveRead()->isChecked()) << "the reads go on once the box is closed";
}

TEST_F(UnitClockDialogTest, ReadThatCannotBeSentStopsTheLiveReadInsteadOfRepeatingItsError)
{
    session.sender().setUnitAddressText(QStringLiteral("x1"));
    dialog.openWindow();
    // The first tick's read fails and unchecks the box, so the second tick neither sends nor
    // prompts.
    nextTick();
    nextTick();
    EXPECT_EQ(prompter.prompts.size(), 1) << "one conversion error, not one a second";
    EXPECT_FALSE(liveRead()->isChecked());
    EXPECT_TRUE(port.writes.isEmpty());
}

}  // namespace
