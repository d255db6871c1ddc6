// Day trend plot over a whole day's archive file.
//   kv7m-bench-trend-plot [--runs 10]
// Writes a day file of 86,400 records (one a second, code page 1251, ',' as the separator, a few
// damaged lines), then times, each run for itself:
// 1. parsing its bytes, already in memory;
// 2. opening the day in the plot window (read, parse, reduce, fill the chart) and one paint of the
//    whole window;
// 3. the first opening as the menu does it: the window made, the day read, the window shown and
//    painted once.
#include "measurements/archive_day.h"
#include "measurements/cp1251.h"
#include "measurements/measurement_archive.h"
#include "measurements/number_format.h"
#include "measurements/system_table.h"
#include "measurements/trend_plot_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

using namespace kv7m;

namespace {

constexpr int kDamagedLines = 5;
const QDate kDay(2026, 3, 5);

QByteArray tabbed(const QStringList& cells)
{
    QByteArray line;
    for (const QString& cell : cells)
        line += toCp1251(cell) + '\t';
    return line + "\r\n";
}

// Moisture drifting around 12 %, density around 1500 kg/m3, temperatures warming through the day.
QByteArray dayFile()
{
    const QChar comma = QLatin1Char(',');
    QByteArray bytes = tabbed(measurementHeadings());
    bytes.reserve(86400 * 80);
    for (int s = 0; s < kSecondsPerDay; ++s) {
        const double moisture = std::round((12 + 2 * std::sin(s / 3000.0) + (s % 13) * 0.01) * 100) / 100;
        const double density = std::round((1500 + 40 * std::cos(s / 7000.0) + (s % 7)) * 10) / 10;
        const double t1 = std::round((18 + 6 * std::sin(s / 14000.0)) * 10) / 10;
        const QString alarm = moisture > 13.9 ? QStringLiteral("Максимум") : QStringLiteral("-");
        bytes += tabbed({QStringLiteral("Канал 1"), timeOfDayText(s), formatGeneral(moisture, 6, comma),
                         formatGeneral(density, 6, comma), formatGeneral(t1, 5, comma),
                         formatGeneral(t1 + 1.5, 5, comma), QString::number(3000 + s % 200),
                         formatGeneral(56.7, 5, comma), formatGeneral(8.9, 5, comma), alarm, QStringLiteral("17")});
        // A line cut short by a crash now and then; the writer closes it before the next record.
        if (s % (kSecondsPerDay / kDamagedLines) == 1000)
            bytes += toCp1251(QStringLiteral("Канал 1\t")) + "12:00\r\n";
    }
    return bytes;
}

struct Figures {
    double median;
    double max;
};

Figures measure(int runs, const std::function<void()>& run)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs of each measurement."),
                                        QStringLiteral("n"), QStringLiteral("10"));
    parser.addOption(runsOption);
    parser.process(app);
    const int runs = std::max(1, parser.value(runsOption).toInt());

    QTemporaryDir dir;
    const QByteArray bytes = dayFile();
    QDir().mkpath(archiveFolderPath(dir.path(), kDay.year() - 2000, kDay.month(), kDay.day()));
    QFile file(archiveFilePath(dir.path(), 1, kDay.year() - 2000, kDay.month(), kDay.day()));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write the day file\n");
        return 1;
    }
    file.close();
    std::printf("day file: %d records, %d damaged lines, %.1f MB\n", kSecondsPerDay, kDamagedLines,
                bytes.size() / 1048576.0);

    int records = 0;
    int damaged = 0;
    const Figures parse = measure(runs, [&] {
        const ArchiveDay day = parseArchiveDay(bytes);
        records = day.recordCount();
        damaged = day.damagedLines;
    });
    std::printf("parse only (bytes in memory), %d runs:   median %7.1f ms, max %7.1f ms\n", runs, parse.median,
                parse.max);

    TrendPlotWindow form(dir.path(), QLatin1Char(','));
    form.resize(1280, 720);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form, 10000)) {
        std::fprintf(stderr, "plot window was not exposed\n");
        return 1;
    }
    qint64 drawnWidth = 0;
    const Figures open = measure(runs, [&] {
        form.showDay(1, kDay);
        // The chart lays itself out in posted events; the grab paints every child once.
        QCoreApplication::processEvents();
        drawnWidth = form.grab().width();
    });
    std::printf("open in the window (read, parse, reduce, fill, paint %lldx%d), %d runs: "
                "median %7.1f ms, max %7.1f ms (goal: well under 1000 ms)\n",
                static_cast<long long>(drawnWidth), form.height(), runs, open.median, open.max);
    std::printf("points drawn of the whole day: moisture %d, density %d, T1 %d, T2 %d on %d columns\n",
                form.seriesPointCount(Quantity::Moisture), form.seriesPointCount(Quantity::Density),
                form.seriesPointCount(Quantity::T1), form.seriesPointCount(Quantity::T2), form.plotColumns());

    form.hide();

    bool exposed = true;
    const Figures first = measure(runs, [&] {
        TrendPlotWindow fresh(dir.path(), QLatin1Char(','));
        fresh.resize(1280, 720);
        fresh.showDay(1, kDay);
        fresh.show();
        exposed = QTest::qWaitForWindowExposed(&fresh, 10000) && exposed;
        QCoreApplication::processEvents();
        fresh.grab();
    });
    std::printf("first opening (window made, day read, shown, painted), %d runs: median %7.1f ms, "
                "max %7.1f ms (goal: well under 1000 ms)\n",
                runs, first.median, first.max);

    if (!exposed || records != kSecondsPerDay || damaged != kDamagedLines ||
        form.day().recordCount() != kSecondsPerDay) {
        std::printf("FAILED: read %d records and %d damaged lines\n", records, damaged);
        return 1;
    }
    return 0;
}
