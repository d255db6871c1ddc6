// The service report, from the main window to the simulated unit and into its file.
#include "editors/service_report.h"
#include "protocol/service_commands.h"
#include "settings/settings_file.h"
#include "settings/settings_layout.h"
#include "support/frames.h"
#include "support/simulated_unit_window.h"

#include <QFile>
#include <QTest>

using namespace kv7m;
using namespace kv7m::test;

namespace {

// Upper bound for each wait; qWaitFor returns early once its condition holds.
constexpr int kWaitMs = 15000;

// Every fixture in this file uses a unit at address 5. The settings file path, the status panel
// and the report's address lines are checked against it.
sim::UnitOptions unitAt5()
{
    sim::UnitOptions options;
    options.address = 5;
    return options;
}

// Fixture for the service report. Optional line faults drop chosen replies, and every write toward
// the unit is kept in written, so tests can check which requests went out and to which address.
class ServiceReportSim : public SimulatedUnitWindow {
protected:
    // With the default empty faults every reply arrives; the subclasses pass their own faults.
    explicit ServiceReportSim(sim::LineFaults faults = {}) : SimulatedUnitWindow(unitAt5(), faults)
    {
        QObject::connect(&port, &sim::SimulatedSerialPort::sentToUnit,
                         [this](const QByteArray& bytes) { written.append(bytes); });
    }

    SettingsFile& settingsFile() { return window->session().settingsFile(); }

    // Makes the report into a file and returns its lines.
    QStringList makeReport()
    {
        const QString path = store.dir.filePath(QStringLiteral("отчёт.txt"));
        // Removed first, so a file left by an earlier report cannot pass for this one.
        QFile::remove(path);
        // The path the scripted file choice hands to the program when the report asks where to
        // save.
        files->names << path;
        menuItem("mmServiceReport")->trigger();
        // Checked straight after the trigger: while the report runs, reading all settings is
        // disabled.
        EXPECT_FALSE(menuItem("mmReadAllSettings")->isEnabled()) << "the report has the unit's replies";
        const QString saved = report_text::Saved + path;
        // The last box must be the saved message naming this path. No box in time, or a different
        // last box, fails the test and returns an empty list, which the callers stop on.
        if (!QTest::qWaitFor([&] { return !prompter.prompts.isEmpty(); }, kWaitMs) ||
            prompter.prompts.constLast().text != saved) {
            ADD_FAILURE() << "no report saved: "
                          << (prompter.prompts.isEmpty() ? std::string()
                                                         : prompter.prompts.constLast().text.toStdString());
            return {};
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Split on CR LF, so a file ending in CR LF leaves one empty last entry.
        return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    }

    // The lines of one section, from its title to the blank line after it.
    static QStringList section(const QStringList& lines, const QString& title)
    {
        // indexOf matches whole lines only, so the title must equal a line exactly; a missing
        // title gives an empty list.
        const qsizetype start = lines.indexOf(title);
        if (start < 0)
            return {};
        qsizetype end = start + 1;
        while (end < lines.size() && !lines[end].isEmpty())
            ++end;
        return lines.mid(start + 1, end - start - 1);
    }

    QList<QByteArray> written;

    // The image as a QByteArray sized by the image itself, for comparison with file contents and
    // the report's hex dump.
    static QByteArray imageBytes(const SettingsImage& image)
    {
        return QByteArray(reinterpret_cast<const char*>(image.data()), qsizetype(image.size()));
    }
};

TEST_F(ServiceReportSim, PutsEveryBlockOfTheUnitBesideItsFileAndNamesTheDifferences)
{
    // Creates the default file for address 5 first, so that the path exists; it is then
    // overwritten with the altered image.
    ASSERT_TRUE(settingsFile().createDefaultFile(5));
    // The file's constants of channel 3 and the unit's extended table of channel 2 were changed.
    QByteArray fileImage = imageBytes(defaultSettingsImage());
    // XOR with 0x5A always changes the byte, whatever it held, so channel 3's constants in the
    // file no longer match the unit.
    fileImage[qsizetype(layout::channelConstantsOffset(3)) + 4] ^= 0x5A;
    {
        QFile file(settingsFile().filePath(5));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(fileImage);
    }
    // Changes one byte of the unit's memory inside the extended table that the differing list
    // below names as channel 2's.
    unit.model().memory()[layout::extendedTableOffset(12) + 700] ^= 0x11;
    // Taken after the change, so the expected unit signatures include it.
    const QByteArray unitImage = imageBytes(unit.model().memory());

    const QStringList lines = makeReport();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(prompter.prompts.size(), 1) << "no window compared or showed a reply meanwhile";
    EXPECT_EQ(window->statusPanelText(4), "5");

    EXPECT_EQ(lines.mid(0, 3), QStringList({"Сервисный отчёт КВ7М, блок ТВМ", "Составлен: 05.03.2026 14:07:09",
                                            "Программа: kv7m-configurator " KV7M_VERSION}));
    EXPECT_EQ(lines[4], "Адрес БО: 5");
    EXPECT_EQ(section(lines, "Информация о блоке ТВМ"),
              QStringList({"  Адрес: 5", "  Дата прошивки: 05.03.26", "  Версия: 7",
                           "  Идентификатор: TVM-KV7-SIM-026-001", "  Файл прошивки: TVMKV7SIM026001.a90"}));

    // Each row: the unit's own signature (from its memory) beside the file's.
    const QList<ReportBlock> blocks = reportBlocks();
    const QStringList rows = section(lines, "Сигнатуры блоков");
    // One header row plus one row per block.
    ASSERT_EQ(rows.size(), blocks.size() + 1);
    EXPECT_EQ(rows[0], "Блок\tТВМ\tФайл настроек\tРезультат");
    // The whole-settings block differs along with the two changed blocks; every other block must
    // match.
    const QStringList differing = {"Константы канала 3", "Расширенная градуировочная таблица канала 2",
                                   "Все настройки"};
    // Four upper-case hex digits, zero padded: 0x0A3F gives 0A3F and 0x1F gives 001F.
    const auto hex = [](std::uint16_t v) { return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper(); };
    QStringList expectedDifferences;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const ReportBlock& b = blocks[i];
        // Expected signatures come from fileSignature over each image, so the test checks each
        // row's placement, values and verdict against the same function.
        const std::uint16_t inUnit = fileSignature(b, unitImage);
        const std::uint16_t inFile = fileSignature(b, fileImage);
        const bool differs = differing.contains(b.name);
        EXPECT_EQ(inUnit != inFile, differs) << b.name.toStdString();
        EXPECT_EQ(rows[i + 1],
                  b.name + '\t' + hex(inUnit) + '\t' + hex(inFile) + '\t' + (differs ? "не совпадает" : "совпадает"));
        if (differs)
            expectedDifferences << "  " + b.name + ": в ТВМ " + hex(inUnit) + ", в файле " + hex(inFile);
    }
    // One line per differing block, in block order, each with the unit's value before the file's.
    EXPECT_EQ(section(lines, "Различия"), expectedDifferences);

    // The settings file itself, byte for byte.
    const QStringList fileLines = section(lines, "Файл настроек");
    ASSERT_GE(fileLines.size(), 4);
    EXPECT_EQ(fileLines[0], "  Путь: " + QDir::toNativeSeparators(settingsFile().filePath(5)));
    EXPECT_EQ(fileLines[1], "  Размер: 28160 байт");
    QByteArray dumped;
    // The first four lines are the path, the size and two header lines left unchecked; the dump
    // starts after them.
    const QStringList dump = fileLines.mid(4);
    // 16 bytes a line: 28160 / 16 = 1760 lines.
    ASSERT_EQ(dump.size(), 28160 / 16);
    for (qsizetype k = 0; k < dump.size(); ++k) {
        const QString offset = QStringLiteral("%1 ").arg(k * 16, 5, 16, QLatin1Char('0')).toUpper();
        ASSERT_TRUE(dump[k].startsWith(offset)) << k;
        // QByteArray::fromHex skips characters that are not hex digits, so the spaces between
        // bytes drop out.
        dumped += QByteArray::fromHex(dump[k].mid(offset.size()).toLatin1());
    }
    EXPECT_EQ(dumped, fileImage);
}

class ServiceReportOfAUnitThatMisses : public ServiceReportSim {
protected:
    // Replies 1-4 come (information, common constants, relays, channel 1); channel 2's is lost,
    // then the unit answers again until it goes quiet for good from the 20th reply on.
    ServiceReportOfAUnitThatMisses() : ServiceReportSim(faults()) { window->serviceReport().setReplyTimeOutMs(1000); }

    // Reply numbers count from 1: reply 5 and every reply from 20 to 59 are dropped.
    static sim::LineFaults faults()
    {
        sim::LineFaults f;
        f.dropReplies = {5};
        for (int n = 20; n < 60; ++n)
            f.dropReplies.insert(n);
        return f;
    }
};

TEST_F(ServiceReportOfAUnitThatMisses, GoesOnPastALostAnswerStopsWhenTheUnitFallsSilentAndNeverMakesAFile)
{
    // As the report is saved, right after its last unanswered request.
    bool runningAtSave = false;
    bool verifyEnabledAtSave = true;
    // Runs while each box is open. Only the saved message is looked at, to capture whether the
    // report was still running and whether verify was enabled at that moment.
    prompter.whileOpen = [&](const Prompt& prompt) {
        if (!prompt.text.startsWith(report_text::Saved))
            return;
        runningAtSave = window->serviceReport().isRunning();
        verifyEnabledAtSave = menuItem("mmSignaturesAllSettings")->isEnabled();
    };
    const QStringList lines = makeReport();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(section(lines, "Информация о блоке ТВМ").value(3), "  Идентификатор: TVM-KV7-SIM-026-001");
    const QStringList rows = section(lines, "Сигнатуры блоков");
    ASSERT_EQ(rows.size(), reportBlocks().size() + 1);
    // Row k is block k - 1, asked as reply k + 1.
    for (qsizetype k = 1; k < rows.size(); ++k) {
        const QStringList cells = rows[k].split('\t');
        ASSERT_EQ(cells.size(), 4);
        // Reply 5 is dropped once and the report goes on. Replies 20 to 22 are three unanswered in
        // a row, after which it stops, so rows for reply 23 onward were never requested. For
        // example, row 4 is reply 5 and shows no answer.
        const qsizetype reply = k + 1;
        QString outcome = "нет файла";
        if (reply == 5 || (reply >= 20 && reply < 23))
            outcome = "нет ответа";
        else if (reply >= 23)
            outcome = "не запрошено";
        EXPECT_EQ(cells[3], outcome) << cells[0].toStdString();
        // Only rows that got a reply show a unit signature; every other row shows a dash.
        EXPECT_EQ(cells[1] == "-", outcome != "нет файла") << cells[0].toStdString();
        // With no settings file, the file column is always a dash.
        EXPECT_EQ(cells[2], "-");
    }
    EXPECT_EQ(section(lines, "Различия"), QStringList{"  Не сравнивались: нет файла настроек"});
    EXPECT_EQ(section(lines, "Файл настроек").value(1), "  Нет файла");
    EXPECT_FALSE(QFile::exists(settingsFile().filePath(5)));
    // Replies 1 to 22 were produced, the dropped ones included; the 23rd request was never sent.
    EXPECT_EQ(unit.repliesProduced(), 22) << "nothing asked after three unanswered in a row";

    // A late answer to the last request would still be the report's: the whole-settings
    // operations wait for it, then have their replies back.
    EXPECT_TRUE(runningAtSave);
    EXPECT_FALSE(verifyEnabledAtSave);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->serviceReport().isRunning(); }, kWaitMs));
    EXPECT_TRUE(menuItem("mmSignaturesAllSettings")->isEnabled());
    EXPECT_TRUE(menuItem("mmServiceReport")->isEnabled());
}

TEST_F(ServiceReportSim, TakesAnErrorReplyAsTheAnswerAndAsksOnlyTheUnitItBeganWith)
{
    ASSERT_TRUE(settingsFile().createDefaultFile(5));
    // The relays' request is refused; meanwhile the user types another unit's address.
    window->serviceReport().setReplyTimeOutMs(kWaitMs);
    bool interfered = false;
    // On the first written request with code 70, the relays' request, the typed address changes to
    // 9. An error reply for unit 5 is then injected, its code being 70 plus 128.
    QObject::connect(&port, &sim::SimulatedSerialPort::sentToUnit, [&](const QByteArray& bytes) {
        const QList<Frame> frames = framesIn({bytes});
        if (interfered || frames.isEmpty() || frames[0].code != 70)
            return;
        interfered = true;
        session.setUnitAddressText(QStringLiteral("9"));
        injectReply(session, frameOf(5, 70 + 128, bytesOf({0x01})));
    });
    const QStringList lines = makeReport();
    ASSERT_TRUE(interfered);
    ASSERT_FALSE(lines.isEmpty());
    const QStringList rows = section(lines, "Сигнатуры блоков");
    ASSERT_EQ(rows.size(), reportBlocks().size() + 1);
    // The relays' row has no unit signature, keeps whatever the file column shows and names the
    // error.
    EXPECT_EQ(rows[2], "Выходы реле\t-\t" + rows[2].section('\t', 2, 2) + "\tТВМ ответил ошибкой");
    for (qsizetype k = 3; k < rows.size(); ++k)
        EXPECT_TRUE(rows[k].endsWith("\tсовпадает")) << rows[k].toStdString();
    // One of the 35 blocks had no unit signature to compare.
    EXPECT_EQ(section(lines, "Различия"), QStringList{"  Без сигнатуры ТВМ, не сравнивались: 1 из 35"});
    // Every request went to 5, although the typed address was 9 for most of the report.
    for (const Frame& request : framesIn(written))
        EXPECT_EQ(request.address, 5) << request.code;

    // Every answer came: the replies are the windows' again at once.
    EXPECT_FALSE(window->serviceReport().isRunning());
    EXPECT_TRUE(menuItem("mmSignaturesAllSettings")->isEnabled());
    // The typed address is set back to 5; otherwise the check below would be asked of address 9.
    session.setUnitAddressText(QStringLiteral("5"));
    menuItem("mmSignaturesAllSettings")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompter.prompts.size() == 2; }, kWaitMs));
    EXPECT_EQ(prompter.prompts[1].text, "Сигнатура совпадает");
}

class ServiceReportAfterALostAnswer : public ServiceReportSim {
protected:
    // Channel 1's constants signature is lost: the 4th reply of each report, which takes 36.
    ServiceReportAfterALostAnswer() : ServiceReportSim(faults()) { window->serviceReport().setReplyTimeOutMs(1000); }

    // Each report takes 36 replies, so 4 and 40 are the 4th reply of the first report and of the
    // second.
    static sim::LineFaults faults()
    {
        sim::LineFaults f;
        f.dropReplies = {4, 36 + 4};
        return f;
    }
};

TEST_F(ServiceReportAfterALostAnswer, AnErrorReplyIsTakenForABlockOnlyWhenItCannotBeTheLostOnesLateAnswer)
{
    struct Case {
        const char* name;
        int errorsBeforeTheAnswer;
        const char* channel2;
    };
    const Case cases[] = {
        {"one error: the lost request's, late", 1, "нет файла"},
        {"a second error: channel 2 refused", 2, "ТВМ ответил ошибкой"},
    };
    // Both cases share one fixture and its reply count, which is why the second report's drop is
    // numbered 40.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.prompts.clear();
        bool injected = false;
        const auto hook = QObject::connect(&port, &sim::SimulatedSerialPort::sentToUnit, [&](const QByteArray& bytes) {
            const QList<Frame> frames = framesIn({bytes});
            // Fires once, on the first request with code 55 whose first data byte is 1; the chosen
            // number of error replies is injected before the real answer.
            if (injected || frames.isEmpty() || frames[0].code != 55 || frames[0].byte(0) != 1)
                return;
            injected = true;
            for (int n = 0; n < c.errorsBeforeTheAnswer; ++n)
                injectReply(session, frameOf(5, 55 + 128, bytesOf({0x01})));
        });
        const QStringList lines = makeReport();
        // Disconnected after each case, so the next case's hook is the only one injecting.
        QObject::disconnect(hook);
        ASSERT_TRUE(injected);
        const QStringList rows = section(lines, "Сигнатуры блоков");
        ASSERT_EQ(rows.size(), reportBlocks().size() + 1);
        // Channel 1's constants row: its reply was dropped.
        EXPECT_TRUE(rows[3].endsWith("\tнет ответа")) << rows[3].toStdString();
        EXPECT_TRUE(rows[4].startsWith("Константы канала 2\t")) << rows[4].toStdString();
        // A single error is taken as the lost request's late answer, so channel 2 keeps its own
        // answer. A second error can only be channel 2's refusal.
        EXPECT_TRUE(rows[4].endsWith(QString("\t") + c.channel2)) << rows[4].toStdString();
        for (qsizetype k = 5; k < rows.size(); ++k)
            EXPECT_TRUE(rows[k].endsWith("\tнет файла")) << rows[k].toStdString();
        // Waits for the report to finish, so no late reply of this case reaches the next one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->serviceReport().isRunning(); }, kWaitMs));
    }
}

TEST_F(ServiceReportSim, IsRefusedWhileTheLineIsTaken)
{
    // The register query mode holds the line, so the report is refused with a single box.
    menuItem("MMQerryReg")->trigger();
    menuItem("mmServiceReport")->trigger();
    ASSERT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(prompter.prompts[0].text, report_text::QueryModeOn);
    EXPECT_FALSE(window->serviceReport().isRunning());
    // No file name was suggested, so the refusal came before the save dialog.
    EXPECT_TRUE(files->suggestedNames.isEmpty());
}

}  // namespace
