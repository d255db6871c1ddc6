// Whole-unit read, write and verify between the main window and the simulated unit.
#include "link/com_port_link.h"
#include "session/unit_session.h"
#include "settings/settings_file.h"
#include "settings/whole_unit_transfer.h"
#include "support/frames.h"
#include "support/main_window_fixture.h"
#include "support/simulated_unit_window.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

using namespace kv7m;
using namespace kv7m::test;

namespace {

// Reads the whole file, or returns an empty array when the file cannot be opened, so a missing
// file never equals a non-empty image.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Copies size() bytes of the image into a QByteArray so that file contents and images can be
// compared directly with EXPECT_EQ.
QByteArray imageBytes(const SettingsImage& image)
{
    return QByteArray(reinterpret_cast<const char*>(image.data()), qsizetype(image.size()));
}

// Runs the main window against the simulated unit at address 5. Every byte sequence the program
// sends to the unit is appended to requests, so tests can decode frames by command code
// afterwards.
class WholeUnit : public SimulatedUnitWindow {
protected:
    // The connection is made in the constructor, so the very first request of a test is recorded.
    // Faults default to none, and SilentUnit passes its own.
    explicit WholeUnit(sim::LineFaults faults = {}) : SimulatedUnitWindow(options(), faults)
    {
        QObject::connect(&port, &sim::SimulatedSerialPort::sentToUnit,
                         [this](const QByteArray& bytes) { requests.append(bytes); });
    }

    // Decoded requests of one command code that the program wrote.
    QList<QByteArray> requestData(int code) const
    {
        QList<QByteArray> out;
        for (const Frame& frame : framesIn(requests, code))
            out.append(frame.data);
        return out;
    }

    QList<QByteArray> requests;

    // Address 5 is also the number under which file(), datedCopies(5) and createDefaultFile(5)
    // find the unit's settings file.
    static sim::UnitOptions options()
    {
        sim::UnitOptions unitOptions;
        unitOptions.address = 5;
        return unitOptions;
    }

    QString file() const { return window->session().settingsFile().filePath(5); }
    SettingsFile& settingsFile() { return window->session().settingsFile(); }
    WholeUnitTransfer& transfer() { return window->wholeUnitTransfer(); }
    // Looked up by object name on each call, so tests see the same progress window that the
    // program shows and hides.
    QWidget* progressWindow() { return child<QWidget>(window.get(), "frmProgressBar"); }
    QProgressBar* progressBar() { return child<QProgressBar>(progressWindow(), "ProgressBar"); }

    // Waits for the prompt that ends an operation.
    bool waitForPrompt(qsizetype count, int timeoutMs = 10000)
    {
        // Prompt counts add up over a whole test, so callers pass the total expected so far.
        // Returning false after timeoutMs lets ASSERT_TRUE stop the test instead of hanging it.
        return QTest::qWaitFor([&] { return prompter.prompts.size() >= count; }, timeoutMs);
    }

    // A unit memory different from the defaults in every chunk.
    void scribbleOnUnit()
    {
        SettingsImage& memory = unit.model().memory();
        // A step of 97 is below the 128-byte chunk size, so each chunk gets at least one write.
        // Byte i takes i / 97 cut to 8 bits: byte 194 becomes 2, and byte 24832 (256 steps) wraps
        // to 0.
        for (std::size_t i = 0; i < memory.size(); i += 97)
            memory[i] = std::uint8_t(i / 97);
    }
};

// The progress bar runs to 220, one step per 128-byte chunk. 221 replies come back: one for each
// chunk 0..219 and one for the closing index 220.
TEST_F(WholeUnit, ReadAllCopiesTheUnitMemoryIntoItsFile)
{
    scribbleOnUnit();
    prompter.answer(PromptAnswer::Yes);
    menuItem("mmReadAllSettings")->trigger();
    // The trigger returns while the read is still running, so only the confirmation has been shown
    // so far and the progress window can be checked before waiting.
    ASSERT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(prompter.prompts[0], (Prompt{QStringLiteral("КВ7М"), QStringLiteral("Прочитать все настройки ТВМ?"),
                                           PromptIcon::Information, PromptButtons::YesNo}));
    EXPECT_TRUE(progressWindow()->isVisible());
    EXPECT_EQ(progressWindow()->windowTitle(), QStringLiteral("Чтение настроек ТВМ"));
    EXPECT_EQ(progressBar()->maximum(), 220);
    ASSERT_TRUE(waitForPrompt(2));
    EXPECT_EQ(prompter.prompts[1].text, QStringLiteral("Настройки считаны и сохранены в файл."));
    EXPECT_EQ(fileBytes(file()), imageBytes(unit.model().memory()));
    EXPECT_FALSE(progressWindow()->isVisible());
    EXPECT_EQ(progressBar()->value(), 220);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the busy cursor is gone";
    EXPECT_EQ(unit.repliesProduced(), 221);
}

TEST_F(WholeUnit, ReadAllKeepsADatedCopyOfTheFileItReplaces)
{
    ASSERT_TRUE(settingsFile().createDefaultFile(5));
    const QByteArray defaults = fileBytes(file());
    const QString copies = settingsFile().copiesFolder();
    // Each read adds two prompts, the confirmation and the result, so the count to wait for is the
    // previous total plus two.
    const auto readAll = [&](qsizetype promptsBefore) {
        prompter.answer(PromptAnswer::Yes);
        menuItem("mmReadAllSettings")->trigger();
        return waitForPrompt(promptsBefore + 2);
    };

    scribbleOnUnit();
    ASSERT_TRUE(readAll(0));
    // This copy in copiesFolder() holds the defaults that the read replaced.
    const QString first = QDir(copies).filePath(QStringLiteral("TVM5_SETTINGS 2026-03-05 14-07-09.BIN"));
    EXPECT_EQ(settingsFile().datedCopies(5), QStringList{first});
    EXPECT_EQ(fileBytes(first), defaults);

    // The same settings again: nothing worth a copy.
    ASSERT_TRUE(readAll(2));
    EXPECT_EQ(settingsFile().datedCopies(5).size(), 1);

    // Changed within the same second: both earlier files are kept, in order.
    const QByteArray scribbled = fileBytes(file());
    // Byte 100 lies in chunk 0 (100 / 128 = 0). Flipping all its bits means the next read brings a
    // file that differs from the current one.
    unit.model().memory()[100] ^= 0xFF;
    ASSERT_TRUE(readAll(4));
    // A later copy whose timestamp equals an earlier one gets the _002 suffix rather than
    // overwriting it.
    const QString second = QDir(copies).filePath(QStringLiteral("TVM5_SETTINGS 2026-03-05 14-07-09_002.BIN"));
    EXPECT_EQ(settingsFile().datedCopies(5), QStringList({first, second}));
    EXPECT_EQ(fileBytes(second), scribbled);
    EXPECT_EQ(fileBytes(file()), imageBytes(unit.model().memory()));
}

// A plain file at the copies folder's path stops the folder from being made, so no copy can be
// kept and the read asks before replacing. The loop answers No first, which must leave the file as
// it was, and then Yes.
TEST_F(WholeUnit, ReadAllAsksBeforeReplacingAFileItCouldNotCopy)
{
    ASSERT_TRUE(settingsFile().createDefaultFile(5));
    const QByteArray defaults = fileBytes(file());
    // A file where the copies' folder should be.
    QFile blocker(settingsFile().copiesFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    scribbleOnUnit();

    for (const PromptAnswer answer : {PromptAnswer::No, PromptAnswer::Yes}) {
        const qsizetype before = prompter.prompts.size();
        // Answers are queued in order: Yes for the opening confirmation, then the answer under
        // test for the copy question.
        prompter.answer(PromptAnswer::Yes);
        prompter.answer(answer);
        menuItem("mmReadAllSettings")->trigger();
        ASSERT_TRUE(waitForPrompt(before + 2));
        const Prompt& question = prompter.prompts[before + 1];
        EXPECT_EQ(question.text, settings_text::copyNotKept(QDir::toNativeSeparators(settingsFile().copiesFolder()),
                                                            QStringLiteral("папку нельзя создать")));
        EXPECT_EQ(question.buttons, PromptButtons::YesNo);
        if (answer == PromptAnswer::No) {
            EXPECT_EQ(fileBytes(file()), defaults) << "kept when the user says no";
            EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        } else {
            ASSERT_TRUE(waitForPrompt(before + 3));
            EXPECT_EQ(prompter.prompts[before + 2].text, QStringLiteral("Настройки считаны и сохранены в файл."));
            EXPECT_EQ(fileBytes(file()), imageBytes(unit.model().memory()));
        }
    }
}

// The read leaves one dated copy holding the defaults. Writing that copy back puts the defaults
// into both the unit and its file, and the scribbled file it replaces becomes a second copy.
TEST_F(WholeUnit, AKeptCopyIsWrittenBackIntoTheUnitAndBecomesItsFile)
{
    ASSERT_TRUE(settingsFile().createDefaultFile(5));
    const QByteArray defaults = fileBytes(file());
    scribbleOnUnit();
    prompter.answer(PromptAnswer::Yes);
    menuItem("mmReadAllSettings")->trigger();
    ASSERT_TRUE(waitForPrompt(2));
    const QByteArray scribbled = fileBytes(file());
    ASSERT_EQ(settingsFile().datedCopies(5).size(), 1);
    const QString copy = settingsFile().datedCopies(5).constFirst();

    // The queued name is what the file dialog returns, and the dialog must have opened in
    // copiesFolder().
    files->names << copy;
    prompter.answer(PromptAnswer::Yes);
    menuItem("mmWriteSettingsCopy")->trigger();
    EXPECT_EQ(files->folders, QStringList{settingsFile().copiesFolder()});
    ASSERT_TRUE(waitForPrompt(4));
    EXPECT_EQ(prompter.prompts[2].text, transfer_text::writeCopyQuestion(QDir::toNativeSeparators(copy), 5));
    EXPECT_EQ(prompter.prompts[3].text, QStringLiteral("Все настройки записаны в ТВМ."));
    EXPECT_EQ(imageBytes(unit.model().memory()), defaults);
    EXPECT_EQ(fileBytes(file()), defaults);
    // The file it replaced is a copy in its turn.
    const QStringList copies = settingsFile().datedCopies(5);
    ASSERT_EQ(copies.size(), 2);
    // datedCopies lists copies oldest first, so copies[1] is the one made by the write.
    EXPECT_EQ(fileBytes(copies[1]), scribbled);

    // A file that holds no whole image is refused before anything changes.
    const QString shortFile = store.dir.filePath(QStringLiteral("short.BIN"));
    QFile out(shortFile);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray(100, char(0x11)));
    out.close();
    files->names << shortFile;
    menuItem("mmWriteSettingsCopy")->trigger();
    ASSERT_EQ(prompter.prompts.size(), 5);
    EXPECT_EQ(prompter.prompts[4].text, transfer_text::notASettingsFile(QDir::toNativeSeparators(shortFile)));
    EXPECT_EQ(fileBytes(file()), defaults);
    EXPECT_EQ(settingsFile().datedCopies(5).size(), 2);
}

// Command 86 carries one chunk per frame, with the chunk index as its first data byte. The verify
// then reports whether the unit's memory and the file agree by signature.
TEST_F(WholeUnit, WriteAllCopiesTheFileIntoTheUnitAndVerifyAgrees)
{
    // The unit's file, changed in one byte of the last chunk.
    SettingsImage image = defaultSettingsImage();
    // 28159 is the last byte of the 28160-byte image (220 x 128), so only chunk 219 differs from
    // the defaults.
    image[28159] = 0x42;
    ASSERT_TRUE(settingsFile().writeBlock(5, 0, image.data(), image.size()));
    prompter.answer(PromptAnswer::Yes);
    menuItem("mmWriteAllSettings")->trigger();
    EXPECT_EQ(prompter.prompts[0].text, QStringLiteral("Записать все настройки в ТВМ?"));
    EXPECT_EQ(progressWindow()->windowTitle(), QStringLiteral("Запись всех настроек в ТВМ"));
    ASSERT_TRUE(waitForPrompt(2));
    EXPECT_EQ(prompter.prompts[1].text, QStringLiteral("Все настройки записаны в ТВМ."));
    EXPECT_EQ(imageBytes(unit.model().memory()), imageBytes(image));
    EXPECT_EQ(progressBar()->value(), 220);
    // 221 frames: index 0..219 with the image's chunks, then 220 with 128 bytes of 0xFF.
    const QList<QByteArray> chunks = requestData(86);
    ASSERT_EQ(chunks.size(), 221);
    for (int n = 0; n < 221; ++n)
        ASSERT_EQ(std::uint8_t(chunks[n][0]), n);
    // Chunk 219 carries image bytes 28032..28159 (219 x 128 = 28032) after its index byte, so the
    // changed last byte was sent.
    EXPECT_EQ(chunks[219].mid(1), imageBytes(image).mid(219 * 128));
    EXPECT_EQ(chunks[220].mid(1), QByteArray(128, char(0xFF)));

    menuItem("mmSignaturesAllSettings")->trigger();
    ASSERT_TRUE(waitForPrompt(3));
    EXPECT_EQ(prompter.prompts[2], (Prompt{QStringLiteral("КВ7М"), QStringLiteral("Сигнатура совпадает"),
                                           PromptIcon::Information, PromptButtons::Ok}));

    // One byte of the file changed: the signatures differ.
    image[100] ^= 0x01;
    // Only the file changes here; the unit still holds the earlier image, so the verify must now
    // report a mismatch with an error icon.
    ASSERT_TRUE(settingsFile().writeBlock(5, 0, image.data(), image.size()));
    menuItem("mmSignaturesAllSettings")->trigger();
    ASSERT_TRUE(waitForPrompt(4));
    EXPECT_EQ(prompter.prompts[3], (Prompt{QStringLiteral("КВ7М"), QStringLiteral("Сигнатура не совпадает"),
                                           PromptIcon::Error, PromptButtons::Ok}));
}

// With no file for address 5, the verify first writes the default image to it, reports this in the
// first prompt, and only then compares.
TEST_F(WholeUnit, VerifyWithoutAFileCreatesTheDefaultFileFirst)
{
    ASSERT_FALSE(QFile::exists(file()));
    menuItem("mmSignaturesAllSettings")->trigger();
    ASSERT_TRUE(waitForPrompt(2));
    EXPECT_TRUE(prompter.prompts[0].text.startsWith(QStringLiteral("Файл с настройками ")));
    EXPECT_EQ(fileBytes(file()), imageBytes(defaultSettingsImage()));
    // A factory-fresh unit holds the default image too.
    EXPECT_EQ(prompter.prompts[1].text, QStringLiteral("Сигнатура совпадает"));
}

TEST_F(WholeUnit, NoAnswersNothingAndAnUnreadableFileOpensNoProgress)
{
    // No at the confirmation ends the command before any progress window or transfer starts.
    prompter.answer(PromptAnswer::No);
    menuItem("mmReadAllSettings")->trigger();
    EXPECT_FALSE(progressWindow()->isVisible());
    EXPECT_FALSE(transfer().isRunning());

    // A file too short to hold the image cannot be read: nothing is sent, no progress shows.
    QDir().mkpath(settingsPath());
    QFile shortFile(file());
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    shortFile.write(QByteArray(100, char(0)));
    shortFile.close();
    prompter.answer(PromptAnswer::Yes);
    menuItem("mmWriteAllSettings")->trigger();
    EXPECT_FALSE(progressWindow()->isVisible());
    EXPECT_FALSE(transfer().isRunning());
    // requests records everything the port sent, so an empty list shows that the refusal comes
    // before the first frame.
    EXPECT_TRUE(requests.isEmpty()) << "nothing is sent";
    EXPECT_EQ(prompter.prompts.last(),
              (Prompt{QStringLiteral("КВ7М"), QStringLiteral("Не удается прочитать файл с настройками."),
                      PromptIcon::Error, PromptButtons::Ok}));
}

// Replies are counted from 1, so dropping 11 through 400 lets exactly the first ten through:
// chunks 0..9 of a read, well short of its 221.
sim::LineFaults silentAfterTen()
{
    sim::LineFaults faults;
    for (int n = 11; n <= 400; ++n)
        faults.dropReplies.insert(n);
    return faults;
}

class SilentUnit : public WholeUnit {
protected:
    // A 300 ms reply timeout lets the stalled read give up quickly.
    SilentUnit() : WholeUnit(silentAfterTen()) { transfer().setReplyTimeOutMs(300); }
};

TEST_F(SilentUnit, ReadThatStopsGettingRepliesEndsAndLeavesTheFile)
{
    const SettingsImage before = defaultSettingsImage();
    ASSERT_TRUE(settingsFile().writeBlock(5, 0, before.data(), before.size()));
    scribbleOnUnit();
    prompter.answer(PromptAnswer::Yes);
    menuItem("mmReadAllSettings")->trigger();
    ASSERT_TRUE(waitForPrompt(2));
    EXPECT_EQ(prompter.prompts[1].icon, PromptIcon::Error);
    EXPECT_TRUE(prompter.prompts[1].text.startsWith(QStringLiteral("ТВМ не отвечает")));
    EXPECT_FALSE(progressWindow()->isVisible());
    EXPECT_FALSE(transfer().isRunning());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(fileBytes(file()), imageBytes(before)) << "an interrupted read leaves the file as it was";
    EXPECT_EQ(transfer().chunkIndex(), 10);

    // Late replies after the end start nothing: no request, no message, the file unchanged.
    const qsizetype sent = requests.size();
    QSignalSpy arrived(&port, &SerialPort::bytesArrived);
    // Index 10 is the chunk the ended read last awaited, and 220 is its closing index. Neither may
    // revive the read or finish it.
    for (const int index : {10, 220}) {
        QByteArray data(129, char(0x11));
        data[0] = char(index);
        unit.sendFrame(unit.model().frame(87, data));
    }
    // The window handles each arrival before the spy hears of it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.count() >= 2; }, 2000));
    EXPECT_EQ(requests.size(), sent);
    EXPECT_EQ(prompter.prompts.size(), 2);
    EXPECT_EQ(fileBytes(file()), imageBytes(before));
}

// A reply for chunk 219 that arrives while chunk 0 is awaited is dropped rather than stored. The
// read then completes normally, and the file holds the unit's memory, not the stray 0x22 bytes.
TEST_F(WholeUnit, ReplyForAnotherChunkIsNotTaken)
{
    scribbleOnUnit();
    prompter.answer(PromptAnswer::Yes);
    menuItem("mmReadAllSettings")->trigger();
    // A stray reply for the last chunk arrives while chunk 0 is awaited.
    QByteArray stray(129, char(0x22));
    stray[0] = char(219);
    unit.sendFrame(unit.model().frame(87, stray));
    ASSERT_TRUE(waitForPrompt(2));
    EXPECT_EQ(prompter.prompts[1].text, QStringLiteral("Настройки считаны и сохранены в файл."));
    EXPECT_EQ(fileBytes(file()), imageBytes(unit.model().memory())) << "every chunk as the unit holds it";
}

// The main window over a port in memory: every reply is injected, chunk by chunk.
class WholeUnitByHand : public MainWindowFixture {
protected:
    // The address and settings folder are written into the settings before the window is created,
    // so the window starts with them. The port is the fixture's in-memory one, so every reply
    // comes from injectReply.
    WholeUnitByHand()
    {
        settings().writeString(QStringLiteral("AdrBO"), QStringLiteral("5"));
        settings().writeString(QStringLiteral("SettingsPath"), store.dir.filePath(QStringLiteral("s")));
        createWindow();
        window->session().link().openPort(QStringLiteral("COM1"), QStringLiteral("19200"));
    }

    UnitSession& session() { return window->session(); }
    QString file() { return session().settingsFile().filePath(5); }

    // Read reply data of 129 bytes: the chunk index, then 128 bytes of fill.
    static QByteArray chunk(int index, char fill)
    {
        QByteArray data(129, fill);
        data[0] = char(index);
        return data;
    }

    // Answers read requests 0 .. last - 1 with chunks of `fill`.
    void answerChunks(int first, int last, char fill)
    {
        // Each reply is framed for address 5 with command 87 and is handled as it is injected, so
        // chunkIndex has moved on before the next call.
        for (int n = first; n < last; ++n)
            injectReply(session(), frameOf(5, 87, chunk(n, fill)));
    }
};

// Chunks 0..219 of 0x5A fill all 28160 bytes. The closing reply for index 220 then ends the read
// with only its index byte.
TEST_F(WholeUnitByHand, LastReadReplyNeedsItsIndexOnly)
{
    prompter.answer(PromptAnswer::Yes);
    child<QAction>(window.get(), "mmReadAllSettings")->trigger();
    answerChunks(0, 220, char(0x5A));
    // Index 220 carries no chunk; a unit may send its index byte alone.
    injectReply(session(), frameOf(5, 87, bytesOf({220})));
    ASSERT_EQ(prompter.prompts.size(), 2);
    EXPECT_EQ(prompter.prompts[1].text, QStringLiteral("Настройки считаны и сохранены в файл."));
    EXPECT_EQ(fileBytes(file()), QByteArray(28160, char(0x5A)));
    EXPECT_FALSE(window->wholeUnitTransfer().isRunning());
}

// A lone index byte for chunk 0 is too short to carry data and is ignored. A full 129-byte reply
// then advances chunkIndex to 1.
TEST_F(WholeUnitByHand, ShortReplyForADataChunkIsNotTaken)
{
    prompter.answer(PromptAnswer::Yes);
    child<QAction>(window.get(), "mmReadAllSettings")->trigger();
    injectReply(session(), frameOf(5, 87, bytesOf({0})));
    EXPECT_EQ(window->wholeUnitTransfer().chunkIndex(), 0) << "chunk 0 is still awaited";
    injectReply(session(), frameOf(5, 87, chunk(0, 1)));
    EXPECT_EQ(window->wholeUnitTransfer().chunkIndex(), 1);
}

// A Write All triggered mid-read with an unreadable file is refused without disturbing the read,
// which then finishes from its own replies.
TEST_F(WholeUnitByHand, RefusedWriteLeavesARunningReadAlone)
{
    prompter.answer(PromptAnswer::Yes);
    child<QAction>(window.get(), "mmReadAllSettings")->trigger();
    answerChunks(0, 10, char(0x33));
    ASSERT_EQ(window->wholeUnitTransfer().chunkIndex(), 10);

    // The unit's file cannot be read: the write is refused before it starts.
    QDir().mkpath(session().settingsPath());
    QFile shortFile(file());
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    shortFile.write(QByteArray(100, char(0)));
    shortFile.close();
    // port.writes holds what went to the in-memory port, so an unchanged size shows that the
    // refused write sent nothing.
    const qsizetype sent = port.writes.size();
    prompter.answer(PromptAnswer::Yes);
    child<QAction>(window.get(), "mmWriteAllSettings")->trigger();
    EXPECT_EQ(prompter.prompts.last().text, QStringLiteral("Не удается прочитать файл с настройками."));
    EXPECT_EQ(port.writes.size(), sent) << "nothing is sent";
    EXPECT_EQ(window->wholeUnitTransfer().chunkIndex(), 10);

    // The read goes on to its end with what the unit sent.
    answerChunks(10, 220, char(0x33));
    // The closing reply carries 128 zero bytes after index 220. The file stays all 0x33, so data
    // under index 220 is not stored.
    injectReply(session(), frameOf(5, 87, chunk(220, 0)));
    EXPECT_EQ(prompter.prompts.last().text, QStringLiteral("Настройки считаны и сохранены в файл."));
    EXPECT_EQ(fileBytes(file()), QByteArray(28160, char(0x33)));
}

TEST_F(WholeUnitByHand, VerifyWithoutAnswerSaysSoAndNamesNoFile)
{
    window->wholeUnitTransfer().setReplyTimeOutMs(50);
    child<QAction>(window.get(), "mmSignaturesAllSettings")->trigger();
    // A reply short of its signature is no answer.
    injectReply(session(), frameOf(5, 88, bytesOf({0x12})));
    // A command 88 reply of one byte is not taken as the signature: no prompt appears yet, and the
    // transfer keeps running until its timeout.
    EXPECT_TRUE(prompter.prompts.isEmpty());
    EXPECT_TRUE(window->wholeUnitTransfer().isRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompter.prompts.isEmpty(); }, 5000));
    EXPECT_EQ(prompter.prompts.last(),
              (Prompt{QStringLiteral("КВ7М"), QStringLiteral("ТВМ не отвечает. Сигнатура всех настроек не получена."),
                      PromptIcon::Error, PromptButtons::Ok}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
