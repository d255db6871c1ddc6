// kv7m-crash-writer settings|archive FOLDER FIRST LAST
// Saves generations FIRST..LAST of unit 1's settings file in FOLDER, or appends records FIRST..LAST
// to a day file of the archive in FOLDER, through the program's own file code. After each save
// or append has returned it prints "saved N" or "appended N", so that a test killing it knows
// what is on the disk. Any message the file code shows ends it with exit code 3.
#include "common/prompter.h"
#include "crash_writer/crash_writer.h"
#include "measurements/measurement_archive.h"
#include "settings/settings_file.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

using namespace kv7m;
namespace cw = kv7m::test::crash_writer;

namespace {

class StderrPrompter : public Prompter {
public:
    bool shown = false;

protected:
    PromptAnswer show(const Prompt& prompt) override
    {
        shown = true;
        std::fprintf(stderr, "message: %s\n", qPrintable(prompt.text));
        return PromptAnswer::No;
    }
};

void report(const char* what, int number)
{
    std::printf("%s %d\n", what, number);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool firstOk = false;
    bool lastOk = false;
    const int first = args.value(3).toInt(&firstOk);
    const int last = args.value(4).toInt(&lastOk);
    const QString mode = args.value(1);
    const QString folder = args.value(2);
    if (args.size() != 5 || folder.isEmpty() || !firstOk || !lastOk ||
        (mode != QLatin1String("settings") && mode != QLatin1String("archive"))) {
        std::fprintf(stderr, "usage: kv7m-crash-writer settings|archive FOLDER FIRST LAST\n");
        return 2;
    }

    StderrPrompter prompter;
    if (mode == QLatin1String("settings")) {
        SettingsFile file([&] { return folder; }, prompter);
        for (int generation = first; generation <= last && !prompter.shown; ++generation) {
            const QByteArray image = cw::settingsGeneration(std::uint32_t(generation));
            if (file.writeBlock(cw::kUnitAddress, 0, reinterpret_cast<const std::uint8_t*>(image.constData()),
                                std::size_t(image.size())))
                report("saved", generation);
        }
    } else {
        MeasurementArchive archive(prompter);
        for (int number = first; number <= last && !prompter.shown; ++number) {
            QStringList cells = cw::archiveRecord(number);
            if (archive.appendRecord(folder, cw::kChannelIndex, cw::kDay, cw::kMonth, cw::kYearByte,
                                     cw::archiveHeadings(), cells))
                report("appended", number);
        }
    }
    return prompter.shown ? 3 : 0;
}
