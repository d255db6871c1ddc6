// The day plot of what the simulated unit sent, from the archive the main window wrote.
#include "measurements/cp1251.h"
#include "measurements/trend_plot_window.h"
#include "support/simulated_unit_window.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace kv7m;
using namespace kv7m::test;

namespace {

constexpr int kWaitMs = 15000;

class TrendPlotSim : public SimulatedUnitWindow {
protected:
    TrendPlotSim() : SimulatedUnitWindow(options()) {}

    static sim::UnitOptions options()
    {
        sim::UnitOptions unitOptions;
        unitOptions.activeMode = true;
        unitOptions.recordIntervalMs = 20;
        return unitOptions;
    }

    // The record lines of channel 1's file for the fixed clock's day, each as its cells.
    QList<QStringList> archivedRecords() const
    {
        QFile file(QDir(dataPath()).filePath(QStringLiteral("2026/Март/5/Измерения по каналу 1.mes")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QStringList> records;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            if (lines[i].endsWith('\r'))
                records.append(fromCp1251(lines[i].chopped(1)).split('\t'));
        }
        return records;
    }
};

TEST_F(TrendPlotSim, PlotsTheDayTheArchiveHoldsAndReadsItsRecords)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return archivedRecords().size() >= 5; }, kWaitMs));
    menuItem("MMTrendPlot")->trigger();
    auto* plot = child<TrendPlotWindow>(window.get(), "TrendPlotForm");
    ASSERT_TRUE(plot->isVisible());

    child<QDateEdit>(plot, "DayEdit")->setDate(QDate(2026, 3, 5));
    child<QComboBox>(plot, "ChannelBox")->setCurrentIndex(0);
    const qsizetype before = archivedRecords().size();
    child<QPushButton>(plot, "ShowButton")->click();
    const QList<QStringList> records = archivedRecords();
    const int shown = plot->day().recordCount();
    EXPECT_GE(shown, before);
    EXPECT_LE(shown, records.size());
    EXPECT_EQ(plot->day().damagedLines, 0);
    EXPECT_TRUE(child<QLabel>(plot, "SummaryLabel")->text().startsWith("Записей: " + QString::number(shown)))
        << child<QLabel>(plot, "SummaryLabel")->text().toStdString();

    // Every record carries the fixed clock's time; the first of them is read at that second.
    const QStringList& first = records.constFirst();
    const QString reading = plot->readingAt(14 * 3600 + 7 * 60 + 9);
    EXPECT_TRUE(reading.startsWith("14:07:09   Влажность " + first[2] + " %   Плотность " + first[3]))
        << reading.toStdString() << " / " << first.join('|').toStdString();
    EXPECT_GT(plot->seriesPointCount(Quantity::Moisture), 0);

    // Opened again later: the day is read afresh, with what was archived meanwhile.
    plot->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return archivedRecords().size() > records.size() + 3; }, kWaitMs));
    menuItem("MMTrendPlot")->trigger();
    EXPECT_TRUE(plot->isVisible());
    EXPECT_GT(plot->day().recordCount(), records.size());
}

}  // namespace
