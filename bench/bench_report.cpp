// Every speed and resource figure of the program in one run, each beside its goal.
//   kv7m-bench-report [--quick] [--idle-seconds 10]
// Runs the other bench programs, which sit beside it, and the idle-CPU script of the source tree,
// and reads their figures off their output. Linux and other POSIX systems (pseudo-terminals).
// Measure on an otherwise idle machine: every figure here is wall-clock time.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

// One row of the report: the figure's name, its parsed value, its unit, the goal text printed
// beside it, and met, the test that print applies to a measured value. The value is empty when the
// run failed or its output did not match, and a row added without a value marks the whole report
// failed.
struct Figure {
    QString name;
    std::optional<double> value;
    QString unit;
    QString goal;
    std::function<bool(double)> met;
};

// Collects figures from the bench programs and prints them as a table. m_failed turns true on any
// failed or timed-out run and on any figure added without a value, and print turns that into the
// exit status.
class Report {
public:
    // binDir is where programs named without a slash are looked for.
    explicit Report(QString binDir) : m_binDir(std::move(binDir)) {}

    // Runs a program and keeps its standard output; a failed run is reported and gives nothing.
    QString run(const QString& program, const QStringList& arguments, int limitSeconds = 600)
    {
        QProcess process;
        // Only standard output is captured and parsed; the child's standard error goes straight
        // through to this program's.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Widget benches need a platform plugin, so offscreen is the default and they run without
        // a display; a value already set in the environment is kept.
        if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        // A name with a slash, such as /bin/bash, is used as given; any other name is taken from
        // m_binDir.
        const QString path = program.contains(QLatin1Char('/')) ? program : m_binDir + QLatin1Char('/') + program;
        std::printf("running %s %s\n", qPrintable(QFileInfo(path).fileName()), qPrintable(arguments.join(u' ')));
        // Flushed so the running line appears before anything the child forwards to standard
        // error.
        std::fflush(stdout);
        process.start(path, arguments);
        // limitSeconds is turned into milliseconds; with the default of 600 a run may take ten
        // minutes before it is killed.
        if (!process.waitForFinished(limitSeconds * 1000)) {
            process.kill();
            // Waits again so the killed process has ended before this returns.
            process.waitForFinished();
            std::printf("  %s did not finish: %s\n", qPrintable(path), qPrintable(process.errorString()));
            m_failed = true;
            // An empty output matches no pattern, so every figure taken from this run comes out
            // unmeasured.
            return {};
        }
        const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
        // A crash or a non-zero exit marks the report failed, but the output is still returned, so
        // figures the child printed before failing still appear in the table.
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            std::printf("  %s failed (exit %d):\n%s\n", qPrintable(path), process.exitCode(), qPrintable(output));
            m_failed = true;
        }
        return output;
    }

    // The first capture of `pattern` in `text` as a number.
    static std::optional<double> number(const QString& text, const QString& pattern)
    {
        // In QRegularExpression a dot does not match a line break, so all parts of a pattern must
        // lie on one output line; only the first match is used.
        const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
        if (!match.hasMatch())
            return std::nullopt;
        bool ok = false;
        const double value = match.captured(1).toDouble(&ok);
        return ok ? std::optional<double>(value) : std::nullopt;
    }

    void add(Figure figure)
    {
        if (!figure.value)
            m_failed = true;
        m_figures.append(std::move(figure));
    }

    // Prints the table; true when every figure was measured (goals missed are marked, not fatal:
    // a loaded machine misses them without the program being at fault).
    bool print() const
    {
        // Header row; every data row uses the same widths, with the name padded to 58 characters
        // and the measured text right-aligned in 14.
        std::printf("\n%-58s %14s   %-26s %s\n", "figure", "measured", "goal", "");
        for (const Figure& f : m_figures) {
            if (!f.value) {
                std::printf("%-58s %14s   %-26s %s\n", qPrintable(f.name), "-", qPrintable(f.goal), "NOT MEASURED");
                continue;
            }
            // trimmed drops the trailing space when the unit is empty, as it is for the ratio
            // figures.
            const QString measured = QStringLiteral("%1 %2").arg(formatted(*f.value), f.unit).trimmed();
            std::printf("%-58s %14s   %-26s %s\n", qPrintable(f.name), qPrintable(measured), qPrintable(f.goal),
                        f.met(*f.value) ? "met" : "MISSED");
        }
        // Missed goals do not change the result; only unmeasured figures and failed runs do.
        return !m_failed;
    }

private:
    // Larger values get fewer decimals: 1234.56 prints as 1235, 12.36 as 12.4 and 0.99874 as
    // 0.9987.
    static QString formatted(double value)
    {
        if (value >= 1000)
            return QString::number(value, 'f', 0);
        if (value >= 10)
            return QString::number(value, 'f', 1);
        return QString::number(value, 'f', 4);
    }

    QString m_binDir;
    QList<Figure> m_figures;
    bool m_failed = false;
};

// The goal test holds at the limit and above; atMost below mirrors it, so a figure exactly at its
// goal counts as met.
auto atLeast(double limit)
{
    return [limit](double v) { return v >= limit; };
}

auto atMost(double limit)
{
    return [limit](double v) { return v <= limit; };
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption quick(QStringLiteral("quick"), QStringLiteral("Fewer runs: a first look, not a record."));
    const QCommandLineOption idleSeconds(QStringLiteral("idle-seconds"), QStringLiteral("Idle-CPU window."),
                                         QStringLiteral("s"), QStringLiteral("10"));
    parser.addOptions({quick, idleSeconds});
    parser.process(app);
    // short_ picks the smaller run counts passed to the live, table-transfer, soak and trend-plot
    // benches; the sim and whole-unit runs are the same either way.
    const bool short_ = parser.isSet(quick);

    const QString binDir = QCoreApplication::applicationDirPath();
    Report report(binDir);
    // One capture group: an optional minus sign followed by digits and dots. Report::number reads
    // this first capture.
    const QString num = QStringLiteral("(-?[0-9.]+)");

    // Run with no arguments; the figure is the number after "main window shown:" and any spaces.
    const QString startup = report.run(QStringLiteral("kv7m-bench-startup"), {});
    report.add({QStringLiteral("start to main window shown (offscreen)"),
                Report::number(startup, QStringLiteral("main window shown:\\s*") + num), QStringLiteral("ms"),
                QStringLiteral("< 500 ms"), atMost(500)});

    // With --quick the live bench gets 100000 frames and 5000 records; otherwise it gets no
    // arguments and uses its own defaults.
    const QString live = report.run(QStringLiteral("kv7m-bench-live"),
                                    short_ ? QStringList{QStringLiteral("--frames"), QStringLiteral("100000"),
                                                         QStringLiteral("--records"), QStringLiteral("5000")}
                                           : QStringList{});
    // Both figures come from the one live output and are told apart by the text after their
    // number; for example, "= 812345 frames/s (0 checksum errors)" gives 812345.
    report.add({QStringLiteral("frames through assembler, decoder, dispatcher"),
                Report::number(live, QStringLiteral("= ") + num + QStringLiteral(" frames/s")), QStringLiteral("/s"),
                QStringLiteral(">= 200000 /s"), atLeast(200000)});
    report.add({QStringLiteral("records through tables, channel view, archive"),
                Report::number(live, QStringLiteral("= ") + num + QStringLiteral(" records/s")), QStringLiteral("/s"),
                QStringLiteral(">= 2000 /s"), atLeast(2000)});

    // The sim bench prints an unpaced line and a paced line, and only the paced line holds "paced
    // at" and "measured/wire", so the pattern reads the paced ratio. A limit of 1.002 lets the
    // paced read run 0.2 % over the wire time of its characters.
    for (const int baud : {19200, 115200}) {
        const QString sim =
            report.run(QStringLiteral("kv7m-bench-sim"), {QStringLiteral("--baud"), QString::number(baud)});
        report.add({QStringLiteral("simulated unit alone, whole-image read at %1: time/wire").arg(baud),
                    Report::number(sim, QStringLiteral("paced at [0-9]+ baud.*measured/wire ") + num),
                    {},
                    QStringLiteral("<= 1.002"),
                    atMost(1.002)});
    }

    for (const int baud : {19200, 115200}) {
        const QString whole =
            report.run(QStringLiteral("kv7m-bench-whole-unit"), {QStringLiteral("--baud"), QString::number(baud)});
        // The unpaced figures are taken from the 19200 run only.
        if (baud == 19200) {
            // This figure has no goal: its test always passes, so only whether it was read counts.
            report.add(
                {QStringLiteral("whole-unit read unpaced: round trips"),
                 Report::number(whole, QStringLiteral("unpaced: .* = ") + num + QStringLiteral(" round trips/s")),
                 QStringLiteral("/s"), QStringLiteral("(reported)"), [](double) { return true; }});
            report.add({QStringLiteral("whole-unit read unpaced: turnaround per chunk, median"),
                        Report::number(whole, QStringLiteral("unpaced: .*turnaround per chunk median ") + num),
                        QStringLiteral("ms"), QStringLiteral("well under 1 ms"), atMost(0.5)});
        }
        // The goal of 2 % is set at 19200 baud; at 115200 about as much time per round trip (the
        // pseudo-terminal's and the event loops' wake-ups) is six times the share of the wire time.
        const std::optional<double> ratio = Report::number(whole, QStringLiteral("measured/wire ") + num);
        // Only the 19200 ratio is judged. The 115200 ratio is listed with a test that always
        // passes, but a missing ratio still fails the report.
        if (baud == 19200) {
            report.add({QStringLiteral("whole-unit read paced at %1: program/wire").arg(baud),
                        ratio,
                        {},
                        QStringLiteral("<= 1.02"),
                        atMost(1.02)});
        } else {
            report.add({QStringLiteral("whole-unit read paced at %1: program/wire").arg(baud),
                        ratio,
                        {},
                        QStringLiteral("(reported)"),
                        [](double) { return true; }});
        }
        const std::optional<double> trips = Report::number(whole, QStringLiteral("paced at [0-9]+ baud: ") + num);
        const std::optional<double> took =
            Report::number(whole, QStringLiteral("paced at [0-9]+ baud: [0-9]+ round trips in ") + num);
        const std::optional<double> wire = Report::number(whole, QStringLiteral("wire time ") + num);
        std::optional<double> beyond;
        // All three parts must have been read and trips must be positive; otherwise beyond stays
        // empty and the row shows as unmeasured. For example, 221 round trips in 2.500 s against
        // 2.400 s of wire time gives (2.500 - 2.400) * 1000 / 221, about 0.45 ms per round trip.
        if (trips && took && wire && *trips > 0)
            beyond = (*took - *wire) * 1000 / *trips;
        report.add({QStringLiteral("whole-unit read paced at %1: beyond wire per round trip").arg(baud), beyond,
                    QStringLiteral("ms"), QStringLiteral("< 1 ms"), atMost(1)});
    }

    // Three runs normally and one with --quick; the figures are taken from the worst-run line.
    const QString table = report.run(QStringLiteral("kv7m-bench-table-transfer"),
                                     {QStringLiteral("--runs"), short_ ? QStringLiteral("1") : QStringLiteral("3")});
    report.add({QStringLiteral("table write: program's own time beyond pacing, round trips"),
                Report::number(table, QStringLiteral("worst run: the program adds ") + num), QStringLiteral("ms"),
                QStringLiteral("< 25 ms (5 % of 500 pacing)"), atMost(25)});
    // The read figure is the number just before "ms to a read", on the worst-run line that also
    // names the write.
    report.add({QStringLiteral("table read: program's own time beyond round trips"),
                Report::number(table, QStringLiteral("worst run: .* write beyond .*, ") + num +
                                          QStringLiteral(" ms to a read")),
                QStringLiteral("ms"), QStringLiteral("< 25 ms"), atMost(25)});

    // The soak sends for 60 seconds normally and 10 with --quick.
    const QString soak =
        report.run(QStringLiteral("kv7m-bench-soak"),
                   {QStringLiteral("--seconds"), short_ ? QStringLiteral("10") : QStringLiteral("60")});
    // The rate is only shown. The goal is met only when the soak output holds its success line,
    // which the soak prints after checking every channel's archive against the records sent. The
    // lambda captures soak by reference, and soak lives until main returns, after print.
    report.add({QStringLiteral("soak, unit at its fastest: records shown and archived"),
                Report::number(soak, QStringLiteral("archived in .* s \\(") + num + QStringLiteral(" records/s\\)")),
                QStringLiteral("/s"), QStringLiteral("every one, in order"),
                [&soak](double) { return soak.contains(QStringLiteral("every record sent is archived")); }});
    // The soak prints this change with an explicit sign, such as +0.3, so this pattern allows a
    // plus sign that num does not; a fall in memory also meets the goal.
    report.add({QStringLiteral("soak: resident memory over its second half"),
                Report::number(soak, QStringLiteral("second half ([-+]?[0-9.]+) MiB")), QStringLiteral("MiB"),
                QStringLiteral("flat: <= 1 MiB"), atMost(1)});

    const QString plot = report.run(QStringLiteral("kv7m-bench-trend-plot"),
                                    {QStringLiteral("--runs"), short_ ? QStringLiteral("3") : QStringLiteral("10")});
    // The trend-plot bench gets 10 runs, or 3 with --quick; the max value on its first-opening
    // line is used.
    report.add({QStringLiteral("day plot: first opening of 86,400 records, worst run"),
                Report::number(plot, QStringLiteral("first opening .* max +") + num + QStringLiteral(" ms")),
                QStringLiteral("ms"), QStringLiteral("< 500 ms (well under 1 s)"), atMost(500)});

    // The script path is fixed at build time from KV7M_SOURCE_DIR. The script is given the build
    // folder, one level above this program's folder, and the idle window in seconds.
    const QString idleScript = QStringLiteral(KV7M_SOURCE_DIR "/bench/idle_cpu.sh");
    const QString buildDir = QDir(binDir + QStringLiteral("/..")).absolutePath();
    const QString idle = report.run(QStringLiteral("/bin/bash"), {idleScript, buildDir, parser.value(idleSeconds)});
    report.add({QStringLiteral("idle CPU with a port open"),
                Report::number(idle, QStringLiteral("= ") + num + QStringLiteral(" % of one core")),
                QStringLiteral("%"), QStringLiteral("< 1 % of one core"), atMost(1)});

    // Exit status is 1 when any run failed or any figure was not measured, whatever the goals.
    return report.print() ? 0 : 1;
}
