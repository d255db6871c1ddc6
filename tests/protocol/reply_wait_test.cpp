#include "protocol/reply_wait.h"

#include "protocol/reply_dispatcher.h"
#include "support/find.h"
#include "support/frames.h"
#include "support/scripted_prompter.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace kv7m;
using namespace kv7m::test;

namespace {

// Short enough to keep the tests quick; the tests wait on signals, never on the clock.
constexpr int kTimeOutMs = 50;

// A reply to a table read: the part number first.
bool isPart3(const Frame& frame)
{
    return frame.byte(0) == 3;
}

class ReplyWaitTest : public ::testing::Test {
protected:
    // Reply 76 opens a message box; what the test sets as the prompter's hook runs while it is open.
    void boxOn76()
    {
        dispatcher.setHandler(76, &owner, [this](const Frame&) {
            prompter.inform(kMessageCaption, QStringLiteral("Команда выполнена"), PromptIcon::Information);
        });
    }

    void SetUp() override
    {
        timer = child<QTimer>(&wait, "TableWaitTimer");
        ASSERT_NE(timer, nullptr);
    }

    void dispatch(int code, const QByteArray& data = {}) { dispatcher.dispatch(frameOf(1, code, data)); }

    ScriptedPrompter prompter;
    ReplyDispatcher dispatcher{prompter};
    ReplyWait wait{dispatcher, QStringLiteral("TableWaitTimer")};
    QSignalSpy matched{&wait, &ReplyWait::matched};
    QSignalSpy timedOut{&wait, &ReplyWait::timedOut};
    QTimer* timer = nullptr;
    QObject owner;
};

TEST_F(ReplyWaitTest, MatchesOnlyTheRightCodeAndCondition)
{
    wait.expect(60, isPart3, 60000);
    EXPECT_TRUE(wait.isWaiting());
    EXPECT_TRUE(timer->isActive());
    dispatch(61, bytesOf({3}));  // another code
    dispatch(60, bytesOf({2}));  // the condition fails
    dispatch(60);                // too short to be part 3
    EXPECT_EQ(matched.count(), 0);
    EXPECT_TRUE(wait.isWaiting());

    dispatch(60, bytesOf({3, 0xAA}));
    ASSERT_EQ(matched.count(), 1);
    EXPECT_EQ(matched[0].at(0).value<Frame>(), frameOf(1, 60, bytesOf({3, 0xAA})));
    EXPECT_FALSE(wait.isWaiting());
    EXPECT_FALSE(timer->isActive());

    // Answered once: a repeated reply is no second answer.
    dispatch(60, bytesOf({3}));
    EXPECT_EQ(matched.count(), 1);
    EXPECT_EQ(timedOut.count(), 0);
}

TEST_F(ReplyWaitTest, WithoutConditionAnyFrameOfTheCodeMatches)
{
    wait.expect(76, {}, 60000);
    dispatch(50);
    dispatch(76, bytesOf({9}));
    ASSERT_EQ(matched.count(), 1);
    EXPECT_EQ(matched[0].at(0).value<Frame>().code, 76);
}

TEST_F(ReplyWaitTest, SeesTheReplyBeforeItsHandlerRuns)
{
    QStringList order;
    dispatcher.setHandler(60, &owner, [&](const Frame&) { order << QStringLiteral("handler"); });
    QObject::connect(&wait, &ReplyWait::matched, [&] { order << QStringLiteral("matched"); });
    wait.expect(60, isPart3, 60000);
    dispatch(60, bytesOf({3}));
    EXPECT_EQ(order, (QStringList{QStringLiteral("matched"), QStringLiteral("handler")}))
        << "the wait takes nothing away from the handler";
}

TEST_F(ReplyWaitTest, TimesOutWithoutAMatchingReply)
{
    wait.expect(60, isPart3, kTimeOutMs);
    dispatch(60, bytesOf({2}));
    ASSERT_TRUE(timedOut.wait(5000));
    EXPECT_EQ(timedOut.count(), 1);
    EXPECT_EQ(matched.count(), 0);
    EXPECT_FALSE(wait.isWaiting());

    // A reply after the time-out is too late.
    dispatch(60, bytesOf({3}));
    EXPECT_EQ(matched.count(), 0);
}

TEST_F(ReplyWaitTest, ExpectingAgainEndsTheEarlierWaitUnreported)
{
    wait.expect(60, isPart3, kTimeOutMs);
    wait.expect(61, {}, 60000);
    dispatch(60, bytesOf({3}));
    EXPECT_EQ(matched.count(), 0);
    dispatch(61);
    ASSERT_EQ(matched.count(), 1);
    EXPECT_EQ(matched[0].at(0).value<Frame>().code, 61);
    EXPECT_EQ(timedOut.count(), 0);
    EXPECT_FALSE(timer->isActive());
}

TEST_F(ReplyWaitTest, CancelledWaitReportsNothing)
{
    wait.expect(60, isPart3, kTimeOutMs);
    wait.cancel();
    EXPECT_FALSE(wait.isWaiting());
    EXPECT_FALSE(timer->isActive());
    dispatch(60, bytesOf({3}));
    EXPECT_EQ(matched.count(), 0);
    EXPECT_EQ(timedOut.count(), 0);
}

TEST_F(ReplyWaitTest, TimeOutWaitsWhileAHandlerHoldsTheLineBack)
{
    // Another reply's message box is open longer than the time-out; the awaited reply came
    // meanwhile and waits behind the box. It still counts once the box is closed.
    boxOn76();
    prompter.duringNextBox = [this] {
        dispatch(60, bytesOf({3}));
        EXPECT_EQ(dispatcher.waitingFrames(), 1);
        QSignalSpy expiries(timer, &QTimer::timeout);
        EXPECT_TRUE(QTest::qWaitFor([&] { return expiries.count() >= 3; }, 5000));
        EXPECT_EQ(timedOut.count(), 0);
        EXPECT_EQ(matched.count(), 0);
        EXPECT_TRUE(wait.isWaiting());
    };
    wait.expect(60, isPart3, kTimeOutMs);
    dispatch(76);
    ASSERT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(matched.count(), 1);
    EXPECT_EQ(timedOut.count(), 0);
    EXPECT_FALSE(timer->isActive());
}

TEST_F(ReplyWaitTest, HeldTimeOutFiresOnceTheBoxIsClosedWithoutTheReply)
{
    boxOn76();
    prompter.duringNextBox = [this] {
        QSignalSpy expiries(timer, &QTimer::timeout);
        EXPECT_TRUE(QTest::qWaitFor([&] { return expiries.count() >= 2; }, 5000));
        EXPECT_EQ(timedOut.count(), 0);
    };
    wait.expect(60, isPart3, kTimeOutMs);
    dispatch(76);
    EXPECT_EQ(timedOut.count(), 0);
    EXPECT_TRUE(timedOut.wait(5000));
    EXPECT_EQ(timedOut.count(), 1);
    EXPECT_EQ(matched.count(), 0);
}

TEST_F(ReplyWaitTest, RecordAwaitedDuringABoxMatchesAtOnce)
{
    // Records are not held back, so a wait for one is answered while the box is still open.
    boxOn76();
    prompter.duringNextBox = [this] {
        dispatch(52, bytesOf({3}));
        EXPECT_EQ(matched.count(), 1);
    };
    wait.expect(52, isPart3, 60000);
    dispatch(76);
    EXPECT_EQ(matched.count(), 1);
}

}  // namespace
