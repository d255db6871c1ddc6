// Soak: the simulated unit in active mode sends its measurement records as fast as the line takes
// them, for a bounded time, into the main window (offscreen), which shows and archives them. Then
// every record sent must be in the archive exactly once and in order, read back by the program's
// own reader. Resident memory is sampled once a second.
//   kv7m-bench-soak [--seconds 60] [--baud 0] [--pty] [--today]
// The unit's clock runs two days behind the PC's, so its records are archived under their own day
// but not added to the channel page, which grows by a row per record of today by design (a day of
// a real unit's records): what memory does then is the receive side's, the tables' and the
// archive's alone. --today stamps them today, so the channel page takes them too.
// Unpaced (--baud 0) over the in-process line the unit sends a round of records whenever the event
// loop comes round; paced, a round every wire time of one round. --pty goes through a
// pseudo-terminal and Qt Serial Port (POSIX systems) and is always paced: a pseudo-terminal drops
// what its queue cannot take.
#include "app/app_services.h"
#include "app/live_data.h"
#include "app/main_window.h"
#include "common/app_settings.h"
#include "common/clock.h"
#include "common/prompter.h"
#include "link/frame_assembler.h"
#include "link/frame_codec.h"
#include "measurements/measurement_archive.h"
#include "measurements/number_format.h"
#include "measurements/system_table.h"
#include "session/unit_session.h"
#include "settings/settings_layout.h"
#include "sim/simulated_serial_port.h"
#include "sim/simulated_unit.h"
#ifdef KV7M_SOAK_PTY
#include "link/qt_serial_port.h"
#include "sim/pty_line_posix.h"
#endif

#include <QApplication>
#include <QCommandLineParser>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>

using namespace kv7m;

namespace {

constexpr int kChannels = 8;
constexpr std::uint8_t kActiveModeBit = 0x01;
constexpr std::uint8_t kCalendarBit = 0x04;

class CountingPrompter : public Prompter {
public:
    int count = 0;
    QString first;

protected:
    PromptAnswer show(const Prompt& prompt) override
    {
        if (count++ == 0)
            first = prompt.text;
        return PromptAnswer::No;
    }
};

// Resident set size in KiB, -1 where it cannot be read.
qint64 residentKiB()
{
#ifdef Q_OS_LINUX
    // Platform section (Linux): the kernel's own figure, VmRSS in /proc/self/status.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
#endif
    return -1;
}

// Every record as it leaves the unit, per channel, by its CS1 word. Each channel's CS1 steps on
// with every record (the bench moves the channel's CM constant), so neighbouring records differ.
// The words go to a file per channel, not to memory: the bench's own list would grow with every
// record and hide what the program's memory does.
class SentRecords {
public:
    SentRecords(sim::UnitModel& model, const QString& folder) : m_model(model)
    {
        for (int channel = 0; channel < kChannels; ++channel) {
            auto& file = m_files[std::size_t(channel)];
            file.setFileName(QDir(folder).filePath(QStringLiteral("sent-%1.bin").arg(channel + 1)));
            if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate))
                std::printf("cannot write %s\n", qPrintable(file.fileName()));
        }
    }

    // The words sent on a channel, in order.
    QList<int> keys(int channel)
    {
        QFile& file = m_files[std::size_t(channel)];
        file.flush();
        file.seek(0);
        const QByteArray bytes = file.readAll();
        QList<int> words;
        words.reserve(bytes.size() / 2);
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            words.append(std::uint8_t(bytes[i]) << 8 | std::uint8_t(bytes[i + 1]));
        return words;
    }

    void take(const QByteArray& bytes)
    {
        for (const char c : bytes) {
            if (m_assembler.feed(std::uint8_t(c)) != FrameAssembler::Result::Complete)
                continue;
            const DecodedFrame decoded = decodeFrame(m_assembler.frame());
            if (decoded.check != FrameCheck::Good || decoded.frame.code != 52)
                continue;
            const int channel = decoded.frame.byte(2);
            if (channel >= kChannels)
                continue;
            const int word = decoded.frame.word(50);
            const char pair[2] = {char(word >> 8), char(word & 0xFF)};
            m_files[std::size_t(channel)].write(pair, 2);
            ++total;
            const std::size_t cm = layout::channelConstantsOffset(channel + 1) + 11;
            const int next = (m_model.memory()[cm] << 8 | m_model.memory()[cm + 1]) + 1;
            m_model.memory()[cm] = std::uint8_t(next >> 8);
            m_model.memory()[cm + 1] = std::uint8_t(next);
        }
    }

    qint64 total = 0;

private:
    sim::UnitModel& m_model;
    std::array<QFile, kChannels> m_files;
    FrameAssembler m_assembler{1024};
};

struct MemorySeries {
    QList<qint64> kib;

    void print() const
    {
        if (kib.isEmpty() || kib.first() < 0) {
            std::printf("resident memory: not available on this system\n");
            return;
        }
        const auto mib = [](qint64 k) { return double(k) / 1024.0; };
        std::printf("resident memory each second (MiB):");
        for (const qint64 k : kib)
            std::printf(" %.0f", mib(k));
        std::printf("\n");
        // Least squares over the second half: a flat series has a slope near 0.
        const qsizetype from = kib.size() / 2;
        const qsizetype n = kib.size() - from;
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (qsizetype i = from; i < kib.size(); ++i) {
            sx += double(i), sy += mib(kib[i]), sxx += double(i) * double(i), sxy += double(i) * mib(kib[i]);
        }
        const double slope = n > 1 ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 0.0;
        std::printf("resident memory: start %.1f MiB, max %.1f MiB, end %.1f MiB; second half %+.1f MiB "
                    "(%+.2f MiB/s fitted)\n",
                    mib(kib.first()), mib(*std::max_element(kib.begin(), kib.end())), mib(kib.last()),
                    mib(kib.last() - kib[from]), slope);
    }
};

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Time the unit sends."),
                                           QStringLiteral("n"), QStringLiteral("60"));
    const QCommandLineOption baudOption(QStringLiteral("baud"), QStringLiteral("Line rate; 0: unpaced."),
                                        QStringLiteral("rate"), QStringLiteral("0"));
    const QCommandLineOption ptyOption(QStringLiteral("pty"),
                                       QStringLiteral("Through a pseudo-terminal (paced, 115200 unless given)."));
    const QCommandLineOption todayOption(QStringLiteral("today"),
                                         QStringLiteral("Stamp records today: the channel page shows them too."));
    parser.addOptions({secondsOption, baudOption, ptyOption, todayOption});
    parser.process(app);
    const int seconds = parser.value(secondsOption).toInt();
    const bool pty = parser.isSet(ptyOption);
    int baud = parser.value(baudOption).toInt();
#ifndef KV7M_SOAK_PTY
    if (pty) {
        std::printf("--pty needs a POSIX system\n");
        return 2;
    }
#endif
    if (pty && baud <= 0)
        baud = 115200;

    sim::UnitOptions options;
    options.activeMode = true;
    if (!parser.isSet(todayOption))
        options.startTime = QDateTime::currentDateTime().addDays(-2);
    sim::LineFaults faults;
    faults.baud = baud;
    if (baud > 0) {
        // One round of eight records takes this long on the wire; the next follows it.
        const qint64 roundChars = kChannels * encodeFrame(options.address, 52, QByteArray(60, '\0')).size();
        options.recordIntervalMs = int((roundChars * 10 * 1000 + baud - 1) / baud);
    } else {
        options.recordIntervalMs = 0;
    }
    // Created before the event loop runs, so the first records leave once the port is open.
    sim::SimulatedUnit unit(options, faults);
    // Records carry the unit's time stamp, so they go under the unit's day.
    unit.model().memory()[layout::kCommonOffset] |= kCalendarBit;
    QTemporaryDir dir;
    SentRecords sent(unit.model(), dir.path());
    auto settings = AppSettings::openIniFile(dir.filePath(QStringLiteral("s.ini")));
    const QString dataPath = dir.filePath(QStringLiteral("Архив"));
    settings->writeString(setting::AdrBO, QStringLiteral("1"));
    settings->writeString(setting::SettingsPath, dir.filePath(QStringLiteral("Настройки")));
    settings->writeString(setting::DataPath, dataPath);
    settings->writeString(setting::BaudRate, QString::number(baud > 0 ? baud : 115200));

    std::unique_ptr<SerialPort> port;
#ifdef KV7M_SOAK_PTY
    sim::PtyLine line;
    if (pty) {
        QString error;
        if (!line.open(&error)) {
            std::printf("pty: %s\n", qPrintable(error));
            return 2;
        }
        QObject::connect(&line, &sim::PtyLine::received, &unit, &sim::SimulatedUnit::receiveFromLine);
        QObject::connect(&unit, &sim::SimulatedUnit::transmit, &line, [&](const QByteArray& bytes) {
            sent.take(bytes);
            line.write(bytes);
        });
        settings->writeString(setting::CurrCOMM, line.devicePath());
        port = std::make_unique<QtSerialPort>();
    }
#endif
    if (!port) {
        port = std::make_unique<sim::SimulatedSerialPort>(unit);
        // Connected after the port's own: a record is counted once it is in the port.
        QObject::connect(&unit, &sim::SimulatedUnit::transmit, &unit,
                         [&](const QByteArray& bytes) { sent.take(bytes); });
        settings->writeString(setting::CurrCOMM, QStringLiteral("SIM"));
    }

    CountingPrompter prompter;
    SystemClock clock;
    AppServices services{
        *settings, prompter, *port, clock, QLatin1Char(','), dir.path(), [](const QByteArray&) { return ENOENT; }};
    UnitSession session(*port, *settings, prompter, QLatin1Char(','));
    MainWindow form(services, session);
    form.findChild<QTimer*>(QStringLiteral("CheckRSConnectOnStartProg"))->stop();
    form.checkPortOnStart();
    if (!port->isOpen()) {
        std::printf("FAILED: the port did not open\n");
        return 1;
    }
    form.resize(1280, 800);
    form.show();
    qint64 shown = 0;
    // Connected after the live data's own: counted once the record has gone to the archive.
    QObject::connect(&form.liveData().systemTable(), &SystemTable::measurementShown, &form, [&] { ++shown; });

    const QDate firstDay = unit.model().clock(unit.nowMs()).date();
    MemorySeries memory;
    memory.kib.append(residentKiB());
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { memory.kib.append(residentKiB()); });
    sampler.start(1000);
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, [&] {
        unit.model().memory()[layout::kCommonOffset] &= std::uint8_t(~kActiveModeBit);
        sampler.stop();
        memory.kib.append(residentKiB());
        loop.quit();
    });
    loop.exec();
    const double sendingSeconds = elapsed.nsecsElapsed() / 1e9;

    // What is on its way still arrives; a record that never makes it stalls the count.
    QTimer wake;
    wake.start(100);
    QElapsedTimer stall;
    stall.start();
    for (qint64 before = shown; shown < sent.total && stall.elapsed() < 10000;) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (shown != before)
            before = shown, stall.restart();
    }
    const double totalSeconds = elapsed.nsecsElapsed() / 1e9;

    std::printf("soak: %.1f s %s through %s: %lld records sent (%.0f records/s), %lld shown and archived in "
                "%.1f s (%.0f records/s)\n",
                sendingSeconds, baud > 0 ? qPrintable(QStringLiteral("paced at %1 baud").arg(baud)) : "unpaced",
                pty ? "a pseudo-terminal" : "the in-process line", static_cast<long long>(sent.total),
                sent.total / sendingSeconds, static_cast<long long>(shown), totalSeconds, shown / totalSeconds);
    const auto* channelGrid = form.findChild<QTableWidget*>(QStringLiteral("ChannelFullGrid"));
    std::printf("messages shown: %d%s; rows on the channel page: %d\n", prompter.count,
                prompter.count > 0 ? qPrintable(QStringLiteral(" (first: %1)").arg(prompter.first)) : "",
                channelGrid ? channelGrid->rowCount() : -1);
    memory.print();

    // The archive read back: per channel, the day files in order of their days.
    const QDate lastDay = unit.model().clock(unit.nowMs()).date();
    bool failed = sent.total == 0;
    qint64 archiveBytes = 0;
    for (int channel = 0; channel < kChannels; ++channel) {
        QList<int> archived;
        bool unreadable = false;
        for (QDate day = firstDay; day <= lastDay; day = day.addDays(1)) {
            const QString path = archiveFilePath(dataPath, channel + 1, day.year() - 2000, day.month(), day.day());
            if (!QFileInfo::exists(path))
                continue;
            archiveBytes += QFileInfo(path).size();
            const auto rows = MeasurementArchive::readArchiveFile(path);
            unreadable = unreadable || !rows;
            for (const QStringList& row : rows.value_or(QList<QStringList>{})) {
                const std::optional<double> cs1 =
                    row.size() == 11 ? parseLocaleNumber(row[7], QLatin1Char(',')) : std::nullopt;
                archived.append(cs1 ? int(std::lround(*cs1 * 10)) : -1);
            }
        }
        const QList<int> expected = sent.keys(channel);
        qsizetype firstDifference = 0;
        while (firstDifference < std::min(expected.size(), archived.size()) &&
               expected[firstDifference] == archived[firstDifference])
            ++firstDifference;
        const bool same = !unreadable && archived == expected;
        failed = failed || !same;
        std::printf("channel %d: %lld sent, %lld archived%s\n", channel + 1, static_cast<long long>(expected.size()),
                    static_cast<long long>(archived.size()),
                    same ? "" : qPrintable(QStringLiteral(", first difference at record %1").arg(firstDifference + 1)));
    }
    std::printf("archive: %.1f MiB\n", archiveBytes / 1048576.0);
    if (failed) {
        std::printf("FAILED: the archive does not hold every record sent exactly once, in order\n");
        return 1;
    }
    std::printf("every record sent is archived exactly once, in order\n");
    return 0;
}
