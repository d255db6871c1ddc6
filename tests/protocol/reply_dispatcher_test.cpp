/*
 * Tests ReplyDispatcher, which routes each received frame by its code to one handler tied to an
 * owner QObject, and the unit messages registered on it. Every frame is first announced through
 * frameTaken, handled or not. While a handler runs, including while it shows a message box,
 * further frames wait and follow in arrival order once it returns. Records, code 52 here, skip
 * that wait but are handled one at a time. The wait is bounded in bytes, and dropped frames are
 * counted and reported in one warning after the queue drains. Codes claimed by an object reach
 * only the watchers until released or until the claimant is destroyed.
 */
#include "protocol/reply_dispatcher.h"

#include "link/com_port_link.h"
#include "link/frame_sender.h"
#include "protocol/command.h"
#include "protocol/unit_messages.h"
#include "support/frames.h"
#include "support/memory_serial_port.h"
#include "support/scripted_prompter.h"
#include "support/temp_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

using namespace kv7m;
using namespace kv7m::test;

namespace {

// "code" or "code/first data byte", as the log shows a handled frame.
QString labelOf(const Frame& frame)
{
    QString label = QString::number(frame.code);
    if (frame.hasData(1))
        label += QLatin1Char('/') + QString::number(frame.byte(0));
    return label;
}

class ReplyDispatcherTest : public ::testing::Test {
protected:
    ReplyDispatcherTest()
    {
        // Every frameTaken is logged into `taken`, so each test can compare what watchers saw with
        // what handlers got.
        QObject::connect(&dispatcher, &ReplyDispatcher::frameTaken,
                         [this](const Frame& frame) { taken << labelOf(frame); });
    }

    // A handler that only logs what it was given.
    void logFrames(int code)
    {
        dispatcher.setHandler(std::uint8_t(code), &owner, [this](const Frame& frame) { log << labelOf(frame); });
    }

    // A handler that shows a message box, and logs around it.
    void boxOn(int code)
    {
        // The prompt in between is where a test's duringNextBox code runs, standing in for frames
        // that arrive while the box is open.
        dispatcher.setHandler(std::uint8_t(code), &owner, [this](const Frame& frame) {
            log << labelOf(frame) + QStringLiteral(" begins");
            prompter.inform(kMessageCaption, labelOf(frame), PromptIcon::Information);
            log << labelOf(frame) + QStringLiteral(" ends");
        });
    }

    // Frames from unit address 1 with the given code and data.
    void dispatch(int code, const QByteArray& data = {}) { dispatcher.dispatch(frameOf(1, code, data)); }

    ScriptedPrompter prompter;
    ReplyDispatcher dispatcher{prompter};
    QObject owner;
    QStringList log;
    QStringList taken;
};

TEST_F(ReplyDispatcherTest, RoutesEachFrameToTheHandlerOfItsCode)
{
    QList<Frame> got;
    dispatcher.setHandler(50, &owner, [&](const Frame& frame) {
        // Inside the handler the dispatcher reports itself busy, and the watcher has already
        // logged this frame.
        EXPECT_TRUE(dispatcher.isHandling());
        EXPECT_EQ(taken.size(), 1) << "watchers see the frame before its handler";
        got.append(frame);
    });
    logFrames(60);
    EXPECT_FALSE(dispatcher.isHandling());

    dispatcher.dispatch(frameOf(9, 50, bytesOf({0xFF, 0x01})));
    dispatch(61);  // no handler: ignored
    dispatch(60, bytesOf({7}));
    ASSERT_EQ(got.size(), 1);
    // The handler gets the frame as it arrived, address 9 included.
    EXPECT_EQ(got[0], frameOf(9, 50, bytesOf({0xFF, 0x01})));
    EXPECT_EQ(log, QStringList{QStringLiteral("60/7")});
    // Every frame is taken, handled or not, so that a reply wait sees it.
    EXPECT_EQ(taken, (QStringList{QStringLiteral("50/255"), QStringLiteral("61"), QStringLiteral("60/7")}));
    EXPECT_FALSE(dispatcher.isHandling());
}

TEST_F(ReplyDispatcherTest, ANewHandlerReplacesTheOldAndClearingRemovesIt)
{
    EXPECT_FALSE(dispatcher.hasHandler(50));
    dispatcher.setHandler(50, &owner, [&](const Frame&) { log << QStringLiteral("old"); });
    dispatcher.setHandler(50, &owner, [&](const Frame&) { log << QStringLiteral("new"); });
    EXPECT_TRUE(dispatcher.hasHandler(50));
    EXPECT_FALSE(dispatcher.hasHandler(51));
    // Only the second handler runs: setting a code's handler again replaces it rather than adding
    // one.
    dispatch(50);
    dispatcher.clearHandler(50);
    EXPECT_FALSE(dispatcher.hasHandler(50));
    dispatch(50);
    EXPECT_EQ(log, QStringList{QStringLiteral("new")});
}

TEST_F(ReplyDispatcherTest, HandlerGoesAwayWithItsOwner)
{
    auto* window = new QObject;
    auto calls = std::make_shared<int>(0);
    dispatcher.setHandler(50, window, [calls](const Frame&) { ++*calls; });
    dispatch(50);
    EXPECT_EQ(*calls, 1);
    delete window;
    // Deleting the owner removes the handler without any clearHandler call.
    EXPECT_FALSE(dispatcher.hasHandler(50));
    dispatch(50);
    EXPECT_EQ(*calls, 1);
    EXPECT_EQ(calls.use_count(), 1) << "the handler's captures are released with it";
}

TEST_F(ReplyDispatcherTest, ClaimedCodesReachTheWatchersOnlyUntilReleasedOrTheirClaimantGoes)
{
    logFrames(61);
    logFrames(67);
    logFrames(52);
    auto* report = new QObject;
    dispatcher.claimCodes(report, {61, 67});
    // The watcher that takes the claimed reply ends the claim: that reply is still the claimant's.
    const auto releaseOnce = QObject::connect(&dispatcher, &ReplyDispatcher::frameTaken, [&](const Frame& frame) {
        if (frame.code == 67)
            dispatcher.releaseCodes(report);
    });
    // 61 is claimed, so its handler stays silent, but the frame still reaches `taken`.
    dispatch(61, bytesOf({1}));
    dispatch(52, bytesOf({2}));
    // This 67 is released by the watcher while it is being taken, yet its handler does not run;
    // only the next 67 reaches it.
    dispatch(67);
    QObject::disconnect(releaseOnce);
    dispatch(67);
    EXPECT_EQ(log, QStringList({"52/2", "67"}));

    dispatcher.claimCodes(report, {61});
    dispatcher.releaseCodes(&owner);  // not the claimant: no effect
    // 61/2 is still claimed by report.
    dispatch(61, bytesOf({2}));
    delete report;
    // Deleting the claimant ends its claim, so 61/3 reaches its handler.
    dispatch(61, bytesOf({3}));
    EXPECT_EQ(log, QStringList({"52/2", "67", "61/3"}));
    // Watchers saw all six frames, claimed or not.
    EXPECT_EQ(taken, QStringList({"61/1", "52/2", "67", "67", "61/2", "61/3"}));
}

TEST_F(ReplyDispatcherTest, HandlerMayDestroyItsOwnerWhileItRuns)
{
    auto* window = new QObject;
    const QString tag = QStringLiteral("still here");
    // window is captured by reference so the handler can null it after deleting its own owner; tag
    // is a copy that must still be valid after that delete.
    dispatcher.setHandler(50, window, [&log = log, &window, tag](const Frame&) {
        delete window;
        window = nullptr;
        // Its captures must outlive its owner until it returns.
        log << tag;
    });
    dispatch(50);
    // The second dispatch finds no handler, since the owner is gone.
    dispatch(50);
    EXPECT_EQ(log, QStringList{QStringLiteral("still here")});
    EXPECT_FALSE(dispatcher.hasHandler(50));
}

TEST_F(ReplyDispatcherTest, HandlerMayReplaceOrClearItselfWhileItRuns)
{
    // A multi-step exchange moves its code on to the next step's handler from inside the current
    // step; the running handler's captures must stay alive until it returns.
    const QString first = QStringLiteral("first step, still running");
    dispatcher.setHandler(60, &owner, [this, first](const Frame&) {
        // Replacing the running handler from inside it: the first lambda keeps running and still
        // logs `first` afterwards.
        dispatcher.setHandler(60, &owner, [this](const Frame&) {
            log << QStringLiteral("second step");
            dispatcher.clearHandler(60);
            log << QStringLiteral("second step cleared");
        });
        log << first;
    });
    dispatch(60);
    // The second dispatch reaches the replacement, which clears itself and keeps running to log
    // once more.
    dispatch(60);
    // Nothing handles the third dispatch.
    dispatch(60);
    EXPECT_EQ(log, (QStringList{first, QStringLiteral("second step"), QStringLiteral("second step cleared")}));
    EXPECT_FALSE(dispatcher.hasHandler(60));
}

TEST_F(ReplyDispatcherTest, FramesBehindABoxWaitAndFollowInArrivalOrderWhileRecordsGoOn)
{
    boxOn(50);
    for (const int code : {52, 60, 61, 62})
        logFrames(code);
    prompter.duringNextBox = [this] {
        // Frames arriving while box 50 is open: 60, 61 and 62 wait, while both 52 records are
        // handled on the spot.
        dispatch(60, bytesOf({1}));
        dispatch(61);
        dispatch(52, bytesOf({3}));
        dispatch(62);
        dispatch(60, bytesOf({2}));
        dispatch(52, bytesOf({4}));
        // The records were handled at once; the rest waits.
        EXPECT_EQ(log, (QStringList{QStringLiteral("50 begins"), QStringLiteral("52/3"), QStringLiteral("52/4")}));
        // Four frames wait: 60/1, 61, 62 and 60/2.
        EXPECT_EQ(dispatcher.waitingFrames(), 4);
        EXPECT_TRUE(dispatcher.isHandling());
    };
    dispatch(50);
    // After the box closes, the waiting frames follow in the order they arrived.
    EXPECT_EQ(log, (QStringList{QStringLiteral("50 begins"), QStringLiteral("52/3"), QStringLiteral("52/4"),
                                QStringLiteral("50 ends"), QStringLiteral("60/1"), QStringLiteral("61"),
                                QStringLiteral("62"), QStringLiteral("60/2")}));
    // Watchers see the frames in the order they are handled.
    EXPECT_EQ(taken,
              (QStringList{QStringLiteral("50"), QStringLiteral("52/3"), QStringLiteral("52/4"), QStringLiteral("60/1"),
                           QStringLiteral("61"), QStringLiteral("62"), QStringLiteral("60/2")}));
    EXPECT_EQ(dispatcher.waitingFrames(), 0);
    EXPECT_FALSE(dispatcher.isHandling());
    EXPECT_EQ(prompter.prompts.size(), 1);
}

TEST_F(ReplyDispatcherTest, FramesAHandlerDispatchesItselfFollowIt)
{
    dispatcher.setHandler(50, &owner, [this](const Frame&) {
        log << QStringLiteral("50 begins");
        // Even without a box, frames dispatched from a running handler wait for it, except the
        // record 52/1.
        dispatch(60);
        dispatch(52, bytesOf({1}));
        dispatch(61);
        log << QStringLiteral("50 ends");
    });
    for (const int code : {52, 60, 61})
        logFrames(code);
    dispatch(50);
    EXPECT_EQ(log, (QStringList{QStringLiteral("50 begins"), QStringLiteral("52/1"), QStringLiteral("50 ends"),
                                QStringLiteral("60"), QStringLiteral("61")}));
}

TEST_F(ReplyDispatcherTest, RecordsInsideABoxAreHandledOneAtATime)
{
    // A record's own message must not stack up further record boxes: the next record waits.
    boxOn(50);
    boxOn(52);
    logFrames(60);
    // Box 50 runs 52/1, whose own box then runs the inner code: 52/2 must wait for 52/1 to finish,
    // and 60 must wait for 50.
    prompter.duringNextBox = [this] {
        prompter.duringNextBox = [this] {
            dispatch(52, bytesOf({2}));
            dispatch(60);
        };
        dispatch(52, bytesOf({1}));
    };
    dispatch(50);
    // 52/2 comes after 50 ends although it is a record, and 60 follows it in arrival order.
    EXPECT_EQ(log, (QStringList{QStringLiteral("50 begins"), QStringLiteral("52/1 begins"), QStringLiteral("52/1 ends"),
                                QStringLiteral("50 ends"), QStringLiteral("52/2 begins"), QStringLiteral("52/2 ends"),
                                QStringLiteral("60")}));
    EXPECT_EQ(prompter.prompts.size(), 3);
}

TEST_F(ReplyDispatcherTest, RecordWhoseOwnBoxIsOpenHoldsTheNextRecordBack)
{
    // A record's message (the archive's, say) open at the top level: the next record of the same
    // channel must not be shown before the first one is done with its row.
    boxOn(52);
    // 52/2 arrives while 52/1's box is open at top level, and it waits until 52/1 is done.
    prompter.duringNextBox = [this] { dispatch(52, bytesOf({2})); };
    dispatch(52, bytesOf({1}));
    EXPECT_EQ(log, (QStringList{QStringLiteral("52/1 begins"), QStringLiteral("52/1 ends"),
                                QStringLiteral("52/2 begins"), QStringLiteral("52/2 ends")}));
}

TEST_F(ReplyDispatcherTest, WaitingIsBoundedAndWhatIsDroppedIsReportedOnce)
{
    // Frames of data that cost exactly 1 KiB each while they wait: 1024 of them fill the queue.
    constexpr qsizetype kFrameCost = 1024;
    // Each waiting frame costs its data size plus kCostPerFrame, so this data size makes the cost
    // exactly 1024 bytes.
    constexpr qsizetype kData = kFrameCost - ReplyDispatcher::kCostPerFrame;
    // The cap is 1 MiB, which is 1024 such frames.
    static_assert(ReplyDispatcher::kMaxWaitingBytes == 1024 * kFrameCost);
    QList<int> handled;
    dispatcher.setHandler(60, &owner, [&](const Frame& frame) { handled.append(frame.word(0)); });
    logFrames(52);
    logFrames(61);
    auto numbered = [](int number, qsizetype size) {
        // The first two bytes carry the number high byte first, which word(0) reads back; the rest
        // is filler.
        QByteArray data(size, '\x5A');
        data[0] = char(number >> 8);
        data[1] = char(number & 0xFF);
        return frameOf(1, 60, data);
    };
    boxOn(50);

    int handledWhenWarned = -1;
    prompter.duringNextBox = [&] {
        int number = 0;
        for (; number < 1023; ++number)
            dispatcher.dispatch(numbered(number, kData));
        dispatcher.dispatch(numbered(9001, kData + 1));  // one byte too many: dropped
        dispatcher.dispatch(numbered(number++, kData));  // fills the queue exactly: kept
        dispatch(61);                                    // even the smallest frame: dropped
        dispatch(52, bytesOf({7}));                      // records never wait, so never drop
        // The queue is full, so these two are dropped as well: 9001, 61, 9002 and 9003 make four.
        dispatcher.dispatch(numbered(9002, kData));
        dispatcher.dispatch(numbered(9003, 2));
        EXPECT_EQ(dispatcher.waitingFrames(), 1024);
        EXPECT_EQ(dispatcher.droppedFrames(), 4);
        EXPECT_EQ(log, (QStringList{QStringLiteral("50 begins"), QStringLiteral("52/7")}));

        // While the warning is open, what arrives waits behind it, and the count starts over.
        prompter.duringNextBox = [&] {
            handledWhenWarned = int(handled.size());
            EXPECT_TRUE(dispatcher.isHandling());
            EXPECT_EQ(dispatcher.droppedFrames(), 0);
            // 61 arrives during the warning and waits behind it.
            dispatch(61);
            // 50's handler had already ended when the warning was shown.
            EXPECT_EQ(log.constLast(), QStringLiteral("50 ends"));
        };
    };
    dispatch(50);

    ASSERT_EQ(handled.size(), 1024);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(handled[i], i) << "arrival order";
    EXPECT_EQ(handledWhenWarned, 1024) << "the warning follows the frames that waited";
    ASSERT_EQ(prompter.prompts.size(), 2);
    EXPECT_EQ(prompter.prompts[1],
              (Prompt{QStringLiteral("КВ7М"),
                      QStringLiteral("Пока было открыто сообщение, принятых посылок накопилось больше, чем "
                                     "помещается в очередь. Не обработано посылок: 4"),
                      PromptIcon::Warning, PromptButtons::Ok}));
    EXPECT_EQ(log.constLast(), QStringLiteral("61")) << "the frame that came during the warning";
    EXPECT_EQ(dispatcher.droppedFrames(), 0);
    EXPECT_EQ(dispatcher.waitingFrames(), 0);
    EXPECT_FALSE(dispatcher.isHandling());

    // The queue is empty again: a box that holds back a little reports nothing.
    prompter.duringNextBox = [&] { dispatcher.dispatch(numbered(5000, kData)); };
    dispatch(50);
    EXPECT_EQ(handled.constLast(), 5000);
    // Three prompts in all: two boxes for 50 and the one warning.
    EXPECT_EQ(prompter.prompts.size(), 3);
}

// Replies 76, 98 and 226, which the unit sends by itself.
class UnitMessagesTest : public ::testing::Test {
protected:
    UnitMessagesTest()
    {
        port.open(QStringLiteral("COM1"), QStringLiteral("19200"));
        sender.setUnitAddressText(QStringLiteral("1"));
    }

    void registerWith(QChar decimalSeparator, QObject* handlerOwner)
    {
        // The handlers belong to handlerOwner, and decimalSeparator is used when the CD2 value is
        // shown.
        registerUnitMessages(dispatcher, handlerOwner, prompter, sender, decimalSeparator);
    }

    TempSettings store;
    MemorySerialPort port;
    ScriptedPrompter prompter;
    ComPortLink link{port, *store.settings, prompter};
    FrameSender sender{link, prompter};
    ReplyDispatcher dispatcher{prompter};
    QObject owner;
};

TEST_F(UnitMessagesTest, EachMessageShowsItsText)
{
    registerWith(QLatin1Char(','), &owner);
    struct Case {
        int code;
        QByteArray data;
        const char* text;  // nullptr: no message
        PromptIcon icon;
    };
    const Case cases[] = {
        {command::CommandDone, {}, "Команда выполнена", PromptIcon::Information},
        {command::NewCd2, bytesOf({0x02, 0x04, 0xD2}), "Блок ТВМ установил новый параметр CD2=123,4пФ",
         PromptIcon::Information},
        {command::Cd2Error, bytesOf({0x02, 0x01}),
         "Нет данных для вычислений, блок ТВМ должен хотя бы один раз опросить датчки на этом измерительном канале",
         PromptIcon::Error},
        {command::Cd2Error, bytesOf({0x02, 0x02}),
         "Вычисленное значение CD2 получается отрицательным, проверте настройку максимума или уточните значение "
         "влажности",
         PromptIcon::Error},
        {command::Cd2Error, bytesOf({0x02, 0x07}), nullptr, PromptIcon::None},
    };
    for (const Case& c : cases) {
        prompter.prompts.clear();
        dispatcher.dispatch(frameOf(1, c.code, c.data));
        // A Cd2Error reason other than 1 or 2, 7 here, shows nothing.
        if (!c.text) {
            EXPECT_TRUE(prompter.prompts.isEmpty()) << c.code;
            continue;
        }
        ASSERT_EQ(prompter.prompts.size(), 1) << c.code;
        EXPECT_EQ(prompter.prompts[0],
                  (Prompt{QStringLiteral("КВ7М"), QString::fromUtf8(c.text), c.icon, PromptButtons::Ok}));
    }
    // After the CD2 message the channel's constants are read back: command 54 for channel index 2.
    EXPECT_EQ(port.writes, QList<QByteArray>{QByteArray(":013602C7\r\n")});
}

TEST_F(UnitMessagesTest, NewCd2UsesTheDecimalSeparator)
{
    registerWith(QLatin1Char('.'), &owner);
    dispatcher.dispatch(frameOf(1, command::NewCd2, bytesOf({0x05, 0x00, 0x0A})));
    ASSERT_EQ(prompter.prompts.size(), 1);
    // 0x000A = 10 tenths shows as 1, with no fractional digit.
    EXPECT_EQ(prompter.prompts[0].text, QStringLiteral("Блок ТВМ установил новый параметр CD2=1пФ"));
    dispatcher.dispatch(frameOf(1, command::NewCd2, bytesOf({0x05, 0x04, 0xD2})));
    ASSERT_EQ(prompter.prompts.size(), 2);
    EXPECT_EQ(prompter.prompts[1].text, QStringLiteral("Блок ТВМ установил новый параметр CD2=123.4пФ"));
    // Each NewCd2 requests channel 5's constants again, so there are two identical writes.
    EXPECT_EQ(port.writes, (QList<QByteArray>{QByteArray(":013605C4\r\n"), QByteArray(":013605C4\r\n")}));
}

TEST_F(UnitMessagesTest, ShortFramesShowNothingAndRequestNothing)
{
    registerWith(QLatin1Char(','), &owner);
    // NewCd2 needs three data bytes and Cd2Error two; anything shorter is ignored and requests
    // nothing.
    for (const QByteArray& data : {QByteArray(), bytesOf({0x02}), bytesOf({0x02, 0x04})})
        dispatcher.dispatch(frameOf(1, command::NewCd2, data));
    for (const QByteArray& data : {QByteArray(), bytesOf({0x02})})
        dispatcher.dispatch(frameOf(1, command::Cd2Error, data));
    EXPECT_TRUE(prompter.prompts.isEmpty());
    EXPECT_TRUE(port.writes.isEmpty());
}

TEST_F(UnitMessagesTest, MessagesGoWithTheirOwner)
{
    auto* window = new QObject;
    registerWith(QLatin1Char(','), window);
    // With the owner deleted first, none of the three codes has a handler left.
    delete window;
    for (const int code : {command::CommandDone, command::NewCd2, command::Cd2Error})
        dispatcher.dispatch(frameOf(1, code, bytesOf({0x02, 0x01, 0x00})));
    EXPECT_TRUE(prompter.prompts.isEmpty());
    EXPECT_TRUE(port.writes.isEmpty());
}

}  // namespace
