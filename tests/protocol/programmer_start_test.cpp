/*
 * Checks ProgrammerStart with the process start replaced by a lambda. Start closes the port and
 * stops its reader at once. After a 500 ms timer it runs the programmer named in the settings,
 * AVRprog.exe by default. A failed start is reported by its errno name. On builds other than
 * Windows, the real replaceProcess is also shown to return the system error for a missing program
 * and for one that may not be run.
 */
#include "protocol/programmer_start.h"

#include "common/app_settings.h"
#include "common/prompter.h"
#include "common/replace_process.h"
#include "link/com_port_link.h"
#include "support/find.h"
#include "support/session_fixture.h"

#include <QFile>
#include <QTest>
#include <QTimer>

#include <cerrno>

using namespace kv7m;
using namespace kv7m::test;

namespace {

class ProgrammerStartTest : public SessionFixture {
protected:
    // Stands in for the process start: it records the program name and whether the port was open,
    // then returns `error` as the start's result.
    ProgrammerStart starter{session.link(), *store.settings, prompter, [this](const QByteArray& program) {
                                started.append(program);
                                // What the port looked like to the programmer.
                                portOpenAtStart = port.isOpen();
                                return error;
                            }};
    QList<QByteArray> started;
    bool portOpenAtStart = true;
    // ENOENT by default, which adds an error message after the start message, as the failure test
    // shows.
    int error = ENOENT;

    void startAndWait()
    {
        starter.start();
        // isStarting() turns false once the timer has run the start, so this waits out the 500 ms.
        QTRY_VERIFY_WITH_TIMEOUT(!starter.isStarting(), 10000);
    }
};

TEST_F(ProgrammerStartTest, ClosesThePortFirstThenStartsTheProgrammerByName)
{
    starter.start();
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(session.link().readerRunning());
    EXPECT_TRUE(started.isEmpty()) << "the port is given a moment first";
    EXPECT_EQ(child<QTimer>(&starter, "ProgrammerStartTimer")->interval(), 500);
    QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), 10000);

    EXPECT_EQ(started, QList<QByteArray>{QByteArrayLiteral("AVRprog.exe")});
    // The programmer never sees an open port, since the close happens before the timer.
    EXPECT_FALSE(portOpenAtStart);
    ASSERT_GE(prompter.prompts.size(), 1);
    EXPECT_EQ(prompter.prompts.front(),
              (Prompt{QStringLiteral("Информация"), QStringLiteral("Запуск AVRProg"), PromptIcon::None}));
}

TEST_F(ProgrammerStartTest, FailedStartIsNamedByItsErrorAndTheRestSaysNothing)
{
    const struct {
        int error;
        const char* text;  // no message when null
    } cases[] = {
        {ENOENT, "ENOENT"},   {EMFILE, "EMFILE"}, {EACCES, "EACCES"}, {ENOMEM, "ENOMEM"},
        {ENOEXEC, "ENOEXEC"}, {E2BIG, nullptr},   {EINVAL, nullptr},
    };
    for (const auto& c : cases) {
        prompter.prompts.clear();
        error = c.error;
        startAndWait();
        // Two prompts are the start message and the error; errors without a name, E2BIG and EINVAL
        // here, leave only the start message.
        ASSERT_EQ(prompter.prompts.size(), c.text ? 2 : 1) << c.error;
        if (c.text) {
            EXPECT_EQ(prompter.prompts.back(),
                      (Prompt{QStringLiteral("Ошибка загрузчика"), QString::fromUtf8(c.text), PromptIcon::None}));
        }
    }
    EXPECT_FALSE(port.isOpen()) << "the user reopens the port";
}

TEST_F(ProgrammerStartTest, ProgrammerNameMayBeSet)
{
    // Surrounding spaces are trimmed from the setting before the name is used.
    store.settings->writeString(QStringLiteral("Programmer"), QStringLiteral(" avrdude-wrapper "));
    startAndWait();
    EXPECT_EQ(started, QList<QByteArray>{QByteArrayLiteral("avrdude-wrapper")});
}

#ifndef Q_OS_WIN
// The real start, where it fails without replacing the test: a name the search path lacks, and a
// file that may not be run.
TEST(ReplaceProcess, ReportsTheSystemErrorWhenTheProgramCannotStart)
{
    // A name found nowhere on the search path gives ENOENT.
    EXPECT_EQ(replaceProcess(QByteArrayLiteral("kv7m-no-such-programmer.exe")), ENOENT);

    TempSettings scratch;
    const QString path = scratch.dir.filePath(QStringLiteral("AVRprog.exe"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a program");
    file.close();
    // Without execute permission the file exists but may not be run, which gives EACCES.
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_EQ(replaceProcess(QFile::encodeName(path)), EACCES);
}
#endif

}  // namespace
