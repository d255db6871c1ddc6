// A whole table written and read back by the main window's table exchange, against the simulated
// unit through a pseudo-terminal and Qt Serial Port, unpaced and paced. Linux and other POSIX
// systems.
//   kv7m-bench-table-transfer [--baud 19200] [--runs 5] [--table 1] [--limit 60]
// The write is eleven frames of command 59, each next frame 50 ms after the acknowledgement; the
// read is eleven requests of command 60, each sent when the part before it is in. For every run it
// prints the total of each, the fixed pacing in it, the round trips the line took (and, paced,
// the wire time of every character), and what the program adds beyond them: its turnaround per
// frame, from the reply's bytes handed over to the next frame written. Exits non-zero when a
// transfer fails, reads back other bytes than were written, or does not end within --limit seconds.
#include "app/app_services.h"
#include "app/main_window.h"
#include "common/app_settings.h"
#include "common/clock.h"
#include "common/prompter.h"
#include "editors/table_exchange.h"
#include "link/qt_serial_port.h"
#include "protocol/paced_table_transfer.h"
#include "protocol/table_read.h"
#include "session/unit_session.h"
#include "sim/pty_line_posix.h"
#include "sim/simulated_unit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>

using namespace kv7m;

namespace {

constexpr int kSteps = PacedTableTransfer::kFrames;
static_assert(TableRead::kParts == kSteps);
// The write waits this long after every acknowledgement but the last.
constexpr qint64 kPacingNs = qint64(kSteps - 1) * PacedTableTransfer::kGapMs * 1'000'000;

// What crossed the port, on one clock: every write of the program, and every piece of bytes the
// program took from the port (timed when taken, so a second notice for bytes already taken does
// not count as an arrival).
struct LineLog {
    struct Piece {
        qint64 ns;
        qsizetype chars;
    };
    QElapsedTimer clock;
    QList<Piece> writes;
    QList<Piece> arrivals;
    // When the exchange reported each acknowledgement or part handled.
    QList<qint64> steps;

    qint64 now() const { return clock.nsecsElapsed(); }
    void clear()
    {
        writes.clear();
        arrivals.clear();
        steps.clear();
    }
};

// The real port, timed into the log.
class TimedPort : public QtSerialPort {
public:
    explicit TimedPort(LineLog& log) : m_log(log) {}
    qint64 write(const QByteArray& bytes) override
    {
        m_log.writes.append({m_log.now(), bytes.size()});
        return QtSerialPort::write(bytes);
    }
    QByteArray read(qint64 maxBytes) override
    {
        QByteArray bytes = QtSerialPort::read(maxBytes);
        if (!bytes.isEmpty())
            m_log.arrivals.append({m_log.now(), bytes.size()});
        return bytes;
    }

private:
    LineLog& m_log;
};

// Answers yes to every question; remembers the last text, which tells why a transfer failed.
class YesPrompter : public Prompter {
public:
    QString last;
    PromptAnswer show(const Prompt& prompt) override
    {
        last = prompt.text;
        return PromptAnswer::Yes;
    }
};

// One transfer as the line saw it.
struct Measured {
    bool ok = false;
    // Still under way at the limit: the exchange is left running, so the line is given up.
    bool timedOut = false;
    QString failure;
    qint64 totalNs = 0;
    // Sum over the steps of request written to the reply's last bytes taken.
    qint64 roundTripsNs = 0;
    // From each reply's last bytes to the next frame written (the write's 50 ms gap included),
    // split into the reply handled (bytes taken to the exchange's progress) and the wait after it
    // (progress to the next frame written: the write's gap timer; nothing for the read).
    QList<qint64> turnaroundsNs;
    QList<qint64> handledNs;
    QList<qint64> afterNs;
    qsizetype charsOut = 0;
    qsizetype charsIn = 0;
    qsizetype frameOut = 0;
    qsizetype frameIn = 0;
};

double ms(qint64 ns)
{
    return ns / 1e6;
}

qint64 median(QList<qint64> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

qint64 maximum(const QList<qint64>& values)
{
    return values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end());
}

// Splits the log of a finished transfer, started at `startNs` and ended at `endNs`, into its
// steps: each write and the last bytes taken before the next one.
void analyse(const LineLog& log, qint64 startNs, qint64 endNs, Measured& m)
{
    if (log.writes.size() != kSteps || log.steps.size() != kSteps) {
        m.ok = false;
        m.failure = QStringLiteral("%1 frames written, %2 replies handled, %3 expected")
                        .arg(log.writes.size())
                        .arg(log.steps.size())
                        .arg(kSteps);
        return;
    }
    m.totalNs = endNs - startNs;
    for (int i = 0; i < kSteps; ++i) {
        const qint64 from = log.writes[i].ns;
        const qint64 to = i + 1 < kSteps ? log.writes[i + 1].ns : endNs;
        qint64 last = -1;
        for (const LineLog::Piece& piece : log.arrivals) {
            if (piece.ns >= from && piece.ns <= to)
                last = piece.ns;
        }
        if (last < 0) {
            m.ok = false;
            m.failure = QStringLiteral("no reply to frame %1").arg(i + 1);
            return;
        }
        m.roundTripsNs += last - from;
        m.handledNs.append(log.steps[i] - last);
        if (i + 1 < kSteps) {
            m.turnaroundsNs.append(to - last);
            m.afterNs.append(to - log.steps[i]);
        }
    }
    for (const LineLog::Piece& piece : log.writes)
        m.charsOut += piece.chars;
    for (const LineLog::Piece& piece : log.arrivals)
        m.charsIn += piece.chars;
    m.frameOut = log.writes.first().chars;
    m.frameIn = m.charsIn / kSteps;
}

// The main window on a pseudo-terminal to a simulated unit, paced at `baud` (0: unpaced).
class Bench {
public:
    Bench(int baud, int tableNumber, int limitSeconds)
        : m_baud(baud), m_tableNumber(std::uint8_t(tableNumber)), m_limitMs(limitSeconds * 1000), m_port(m_log)
    {
        m_log.clock.start();
    }

    bool open()
    {
        sim::LineFaults faults;
        faults.baud = m_baud;
        m_unit = std::make_unique<sim::SimulatedUnit>(sim::UnitOptions{}, faults);
        QString error;
        if (!m_line.open(&error)) {
            std::printf("pty: %s\n", qPrintable(error));
            return false;
        }
        QObject::connect(&m_line, &sim::PtyLine::received, m_unit.get(), &sim::SimulatedUnit::receiveFromLine);
        QObject::connect(m_unit.get(), &sim::SimulatedUnit::transmit, &m_line, &sim::PtyLine::write);

        m_settings = AppSettings::openIniFile(m_dir.filePath(QStringLiteral("s.ini")));
        m_settings->writeString(setting::CurrCOMM, m_line.devicePath());
        m_settings->writeString(setting::BaudRate, QString::number(m_baud > 0 ? m_baud : 115200));
        m_settings->writeString(setting::AdrBO, QStringLiteral("1"));
        m_settings->writeString(setting::SettingsPath, m_dir.filePath(QStringLiteral("settings")));
        m_settings->writeString(setting::DataPath, m_dir.filePath(QStringLiteral("data")));
        m_services = std::make_unique<AppServices>(
            AppServices{*m_settings, m_prompter, m_port, m_clock, QLatin1Char(','), m_dir.path()});
        m_session = std::make_unique<UnitSession>(m_port, *m_settings, m_prompter, QLatin1Char(','));
        m_form = std::make_unique<MainWindow>(*m_services, *m_session);
        m_form->findChild<QTimer*>(QStringLiteral("CheckRSConnectOnStartProg"))->stop();
        m_form->checkPortOnStart();
        if (!m_port.isOpen()) {
            std::printf("the program could not open %s\n", qPrintable(m_line.devicePath()));
            return false;
        }
        // The exchange the table editors share.
        m_exchange = m_form->findChild<TableExchange*>();
        if (!m_exchange) {
            std::printf("the main window has no table exchange\n");
            return false;
        }
        return true;
    }

    Measured write(const QByteArray& block)
    {
        return transfer([&] { return m_exchange->write(&m_client, m_tableNumber, block); }, nullptr);
    }

    Measured read(QByteArray* table)
    {
        return transfer([&] { return m_exchange->read(&m_client, m_tableNumber); }, table);
    }

private:
    template <typename Start> Measured transfer(Start start, QByteArray* table)
    {
        Measured m;
        QEventLoop loop;
        bool ended = false;
        qint64 endNs = 0;
        const QMetaObject::Connection onEnded =
            QObject::connect(m_exchange, &TableExchange::ended, &loop, [&](QObject* client, bool complete) {
                if (client != &m_client)
                    return;
                endNs = m_log.now();
                ended = true;
                m.ok = complete;
                loop.quit();
            });
        const QMetaObject::Connection onStep =
            QObject::connect(m_exchange, &TableExchange::progressed, &loop, [&](QObject* client, int) {
                if (client == &m_client)
                    m_log.steps.append(m_log.now());
            });
        const QMetaObject::Connection onRead =
            QObject::connect(m_exchange, &TableExchange::readCompleted, &loop,
                             [&](QObject* client, std::uint8_t, std::uint8_t, const QByteArray& bytes) {
                                 if (client == &m_client && table)
                                     *table = bytes;
                             });
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);

        // Nothing is on the way now: the line is quiet between transfers.
        m_log.clear();
        m_prompter.last.clear();
        const qint64 startNs = m_log.now();
        if (start()) {
            limit.start(m_limitMs);
            if (!ended)
                loop.exec();
        }
        QObject::disconnect(onEnded);
        QObject::disconnect(onStep);
        QObject::disconnect(onRead);
        if (!ended) {
            m.timedOut = true;
            m.failure = QStringLiteral("did not end within %1 s").arg(m_limitMs / 1000);
            return m;
        }
        if (!m.ok) {
            m.failure = m_prompter.last.isEmpty() ? QStringLiteral("ended incomplete") : m_prompter.last;
            return m;
        }
        analyse(m_log, startNs, endNs, m);
        return m;
    }

    int m_baud;
    std::uint8_t m_tableNumber;
    int m_limitMs;
    LineLog m_log;
    // The unit's end goes last, after the program has closed its port.
    sim::PtyLine m_line;
    std::unique_ptr<sim::SimulatedUnit> m_unit;
    QTemporaryDir m_dir;
    YesPrompter m_prompter;
    SystemClock m_clock;
    TimedPort m_port;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<AppServices> m_services;
    std::unique_ptr<UnitSession> m_session;
    std::unique_ptr<MainWindow> m_form;
    TableExchange* m_exchange = nullptr;
    // Stands for the table editor whose transfer it is.
    QObject m_client;
};

QByteArray randomBlock(std::uint32_t seed)
{
    std::mt19937 rng(seed);
    QByteArray block(PacedTableTransfer::kTableBytes, Qt::Uninitialized);
    for (char& c : block)
        c = char(rng() & 0xFF);
    return block;
}

// Extremes over every run of a line, for the closing summary.
struct Worst {
    qint64 writeOwnNs = 0;
    qint64 readOwnNs = 0;
    qint64 handledNs = 0;
    qint64 shortestGapNs = -1;
    qint64 longestGapNs = 0;
};

void printTransfer(const char* name, const Measured& m, qint64 pacingNs, qint64 ownNs, int baud)
{
    std::printf("  %-5s %7.1f ms = pacing %5.1f + round trips %6.1f + program %6.2f", name, ms(m.totalNs), ms(pacingNs),
                ms(m.roundTripsNs), ms(ownNs));
    if (baud > 0) {
        const qint64 wireNs = qint64(double(m.charsOut + m.charsIn) * 10 * 1e9 / baud);
        std::printf("  | wire %.1f, total - pacing - wire %.2f", ms(wireNs), ms(m.totalNs - pacingNs - wireNs));
    }
    std::printf("\n");
    std::printf("        turnaround per frame median %.3f, max %.3f ms = reply handled (median %.3f, max %.3f) + "
                "next frame after (median %.3f, max %.3f)\n",
                ms(median(m.turnaroundsNs)), ms(maximum(m.turnaroundsNs)), ms(median(m.handledNs)),
                ms(maximum(m.handledNs)), ms(median(m.afterNs)), ms(maximum(m.afterNs)));
}

// Runs `runs` writes, each read back; false when any of them failed.
bool runLine(int baud, int runs, int tableNumber, int limitSeconds, Worst& worst)
{
    Bench bench(baud, tableNumber, limitSeconds);
    if (!bench.open())
        return false;
    const QString line = baud > 0 ? QStringLiteral("paced at %1 baud").arg(baud) : QStringLiteral("unpaced");
    std::printf("%s, table %d:\n", qPrintable(line), tableNumber);
    bool allOk = true;
    bool sizesShown = false;
    for (int run = 1; run <= runs; ++run) {
        const QByteArray block = randomBlock(std::uint32_t(baud * 100 + run));
        const Measured w = bench.write(block);
        if (!w.ok) {
            std::printf(" run %d: write failed: %s\n", run, qPrintable(w.failure));
            allOk = false;
            if (w.timedOut)
                break;
            continue;
        }
        QByteArray table;
        Measured r = bench.read(&table);
        if (r.ok && table != block) {
            r.ok = false;
            r.failure = QStringLiteral("read back other bytes than were written");
        }
        if (!r.ok) {
            std::printf(" run %d: read failed: %s\n", run, qPrintable(r.failure));
            allOk = false;
            if (r.timedOut)
                break;
            continue;
        }
        if (!sizesShown) {
            sizesShown = true;
            std::printf(" characters: write %d frames of %lld, acknowledgements of %lld; read %d requests of %lld, "
                        "parts of %lld\n",
                        kSteps, static_cast<long long>(w.frameOut), static_cast<long long>(w.frameIn), kSteps,
                        static_cast<long long>(r.frameOut), static_cast<long long>(r.frameIn));
        }
        // What the program adds: the total less the pacing and the line's own time.
        const qint64 writeOwn = w.totalNs - kPacingNs - w.roundTripsNs;
        const qint64 readOwn = r.totalNs - r.roundTripsNs;
        worst.writeOwnNs = std::max(worst.writeOwnNs, writeOwn);
        worst.readOwnNs = std::max(worst.readOwnNs, readOwn);
        worst.handledNs = std::max({worst.handledNs, maximum(w.handledNs), maximum(r.handledNs)});
        for (const qint64 gap : w.afterNs) {
            if (worst.shortestGapNs < 0 || gap < worst.shortestGapNs)
                worst.shortestGapNs = gap;
            worst.longestGapNs = std::max(worst.longestGapNs, gap);
        }

        std::printf(" run %d\n", run);
        printTransfer("write", w, kPacingNs, writeOwn, baud);
        printTransfer("read", r, 0, readOwn, baud);
    }
    return allOk;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption baud(QStringLiteral("baud"), QStringLiteral("Paced rate."), QStringLiteral("rate"),
                                  QStringLiteral("19200"));
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Writes and reads per line."),
                                  QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption table(QStringLiteral("table"),
                                   QStringLiteral("Table number: 1-8 graduation, 11-18 extended."),
                                   QStringLiteral("number"), QStringLiteral("1"));
    const QCommandLineOption limit(QStringLiteral("limit"), QStringLiteral("Seconds a transfer may take."),
                                   QStringLiteral("seconds"), QStringLiteral("60"));
    parser.addOptions({baud, runs, table, limit});
    parser.process(app);

    const int tableNumber = parser.value(table).toInt();
    if (!((tableNumber >= 1 && tableNumber <= 8) || (tableNumber >= 11 && tableNumber <= 18))) {
        std::printf("no such table: %d\n", tableNumber);
        return 2;
    }
    const int runCount = std::max(1, parser.value(runs).toInt());
    const int limitSeconds = std::max(1, parser.value(limit).toInt());
    const int pacedBaud = parser.value(baud).toInt();

    Worst worst;
    bool ok = runLine(0, runCount, tableNumber, limitSeconds, worst);
    if (pacedBaud > 0)
        ok = runLine(pacedBaud, runCount, tableNumber, limitSeconds, worst) && ok;
    if (!ok) {
        std::printf("FAILED\n");
        return 1;
    }
    std::printf("worst run: the program adds %.2f ms to a write beyond its %.0f ms pacing and round trips, %.2f ms to "
                "a read beyond its round trips; a reply handled in at most %.3f ms; the %d ms gap measured %.3f to "
                "%.3f ms\n",
                ms(worst.writeOwnNs), ms(kPacingNs), ms(worst.readOwnNs), ms(worst.handledNs),
                PacedTableTransfer::kGapMs, ms(worst.shortestGapNs), ms(worst.longestGapNs));
    return 0;
}
