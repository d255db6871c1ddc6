/*
 * Tests TrendPlotWindow, which reads one channel's archive file for a day and plots moisture,
 * density, T1 and T2 against the second of the day. The fixture writes CP1251, tab-separated files
 * into a temporary data folder at archiveFilePath and looks up the form's controls by object name.
 * It shows the form when a test needs a real plot width. The tests cover default controls, the
 * summary of counted and skipped lines, readingAt's choice of the nearest record, missing files,
 * series check boxes, reduction of many points per pixel column, zooming by range, axis, mouse
 * wheel and button, axis scaling, and point markers.
 */
#include "measurements/trend_plot_window.h"

#include "measurements/cp1251.h"
#include "measurements/measurement_archive.h"
#include "measurements/system_table.h"
#include "support/find.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace kv7m;
using namespace kv7m::test;

namespace {

// writeDay passes year - 2000, so this day is stored under year 26 and reported as 05.03.2026.
const QDate kDay(2026, 3, 5);

// Every cell, the last included, is followed by a tab, and the line ends in CR LF. wholeDay writes
// the same layout by hand.
QByteArray line(const QStringList& cells)
{
    QByteArray bytes;
    for (const QString& cell : cells)
        bytes += toCp1251(cell) + '\t';
    return bytes + "\r\n";
}

// Channel 2, a record every ten minutes: moisture i,25 %, density 1000+i,5, T1 20,5, T2 21 on
// even records only; one line without signal, a junk line and a last line cut short.
QByteArray tenMinuteDay()
{
    // 144 records, one every 600 seconds, cover the day exactly. T2 is "-" on odd records, which
    // is why its series has 72 points.
    QByteArray bytes = line(measurementHeadings());
    for (int i = 0; i < 144; ++i) {
        bytes += line({QStringLiteral("Канал 2"), timeOfDayText(i * 600), QStringLiteral("%1,25").arg(i),
                       QStringLiteral("%1,5").arg(1000 + i), QStringLiteral("20,5"),
                       i % 2 ? QStringLiteral("-") : QStringLiteral("21"), QStringLiteral("1234"),
                       QStringLiteral("56,7"), QStringLiteral("8,9"), QStringLiteral("-"), QStringLiteral("17")});
        // After record 10 (01:40:00) come a line of dashes for no signal and a line of control
        // bytes and junk. The no-signal line is counted on its own, and the junk is one of the two
        // damaged lines.
        if (i == 10) {
            QStringList dashes(11, QStringLiteral("-"));
            dashes[0] = QStringLiteral("Канал 2");
            dashes[10] = QStringLiteral("Нет сигнала (17)");
            bytes += line(dashes) + "\x01\x02garbage\r\n";
        }
    }
    // The final line has no CR LF and only three cells. It is the second damaged line and is not
    // one of the 144 records.
    return bytes + toCp1251(QStringLiteral("Канал 2\t23:55:00\t1"));
}

// Channel 4, a record every second of the day.
QByteArray wholeDay()
{
    QByteArray bytes = line(measurementHeadings());
    const QByteArray channel = toCp1251(QStringLiteral("Канал 4\t"));
    // Each line is about 64 bytes, so reserving 86400 lines' worth up front lets the loop append
    // without growing the buffer again and again.
    bytes.reserve(86400 * 64);
    for (int s = 0; s < kSecondsPerDay; ++s) {
        bytes += channel + timeOfDayText(s).toLatin1() + '\t';
        // Moisture cycles through 10,5 to 109,5, so every pixel column has a spread of values for
        // the reduction to keep.
        bytes += QByteArray::number(10 + s % 100) + ",5\t1500\t20\t21\t1234\t56,7\t8,9\t-\t17\t\r\n";
    }
    return bytes;
}

class TrendPlotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If any control lookup below records a failure, the final assertion stops SetUp, so no
        // test runs with a null control.
        ASSERT_TRUE(dir.isValid());
        channelBox = child<QComboBox>(&form, "ChannelBox");
        dayEdit = child<QDateEdit>(&form, "DayEdit");
        showButton = child<QPushButton>(&form, "ShowButton");
        resetZoomButton = child<QPushButton>(&form, "ResetZoomButton");
        chartView = child<QChartView>(&form, "TrendChart");
        cursorLabel = child<QLabel>(&form, "CursorLabel");
        summaryLabel = child<QLabel>(&form, "SummaryLabel");
        ASSERT_FALSE(HasFailure()) << "a control is missing";
    }

    void writeDay(int channel, QDate day, const QByteArray& bytes)
    {
        // The day's folder is created first because QFile does not create missing directories when
        // opening for writing.
        ASSERT_TRUE(QDir().mkpath(archiveFolderPath(dir.path(), day.year() - 2000, day.month(), day.day())));
        QFile file(archiveFilePath(dir.path(), channel, day.year() - 2000, day.month(), day.day()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // Shown, so that the plot has the width of a real window.
    void showForm()
    {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // The plot area reaches its real width only after layout. Waiting past 300 pixels makes
        // plotColumns and the point counts reflect a real window.
        ASSERT_TRUE(QTest::qWaitFor([&] { return chartView->chart()->plotArea().width() > 300; }));
        QCoreApplication::processEvents();
    }

    // The value axis of the series with this name.
    QValueAxis* valueAxisOf(const QString& seriesName) const
    {
        // Takes the last axis attached to the named series. The result is null if no series has
        // that name or that axis is not a QValueAxis.
        for (QAbstractSeries* series : chartView->chart()->series()) {
            if (series->name() == seriesName)
                return qobject_cast<QValueAxis*>(series->attachedAxes().constLast());
        }
        return nullptr;
    }

    QValueAxis* timeAxis() const
    {
        // The first horizontal axis is the time axis in seconds of the day. The result is null if
        // there is none.
        return qobject_cast<QValueAxis*>(chartView->chart()->axes(Qt::Horizontal).value(0));
    }

    QTemporaryDir dir;
    // dir is declared before form because form is built from dir.path(), and members are
    // initialized in declaration order.
    TrendPlotWindow form{dir.path(), QLatin1Char(',')};
    QComboBox* channelBox = nullptr;
    QDateEdit* dayEdit = nullptr;
    QPushButton* showButton = nullptr;
    QPushButton* resetZoomButton = nullptr;
    QChartView* chartView = nullptr;
    QLabel* cursorLabel = nullptr;
    QLabel* summaryLabel = nullptr;
};

}  // namespace

TEST_F(TrendPlotTest, PresentsItsControls)
{
    EXPECT_EQ(form.objectName(), "TrendPlotForm");
    EXPECT_EQ(form.windowTitle(), "График за день");
    EXPECT_TRUE(form.isWindow());
    // The form offers eight channels, labelled from 1 to 8. The date field starts at today.
    ASSERT_EQ(channelBox->count(), 8);
    EXPECT_EQ(channelBox->itemText(0), "Канал 1");
    EXPECT_EQ(channelBox->itemText(7), "Канал 8");
    EXPECT_EQ(dayEdit->date(), QDate::currentDate());
    EXPECT_EQ(dayEdit->displayFormat(), "dd.MM.yyyy");
    EXPECT_TRUE(dayEdit->calendarPopup());
    EXPECT_EQ(showButton->text(), "Показать");
    EXPECT_EQ(resetZoomButton->text(), "Весь день");
}

TEST_F(TrendPlotTest, ShowsADayAndTellsWhatWasSkipped)
{
    writeDay(2, kDay, tenMinuteDay());
    form.showDay(2, kDay);

    // The counts come from tenMinuteDay: 144 records, the one no-signal line, and two damaged
    // lines (the junk and the cut-short last line).
    EXPECT_EQ(summaryLabel->text(), "Записей: 144, строк без сигнала: 1, пропущено повреждённых строк: 2");
    EXPECT_EQ(channelBox->currentText(), "Канал 2");
    EXPECT_EQ(dayEdit->date(), kDay);
    EXPECT_EQ(form.day().recordCount(), 144);
    EXPECT_EQ(form.seriesPointCount(Quantity::Moisture), 144);
    EXPECT_EQ(form.seriesPointCount(Quantity::Density), 144);
    EXPECT_EQ(form.seriesPointCount(Quantity::T1), 144);
    EXPECT_EQ(form.seriesPointCount(Quantity::T2), 72);

    // 12:30:00 is record 75, without T2; 12:40:00 is record 76, with it.
    struct Case {
        int second;
        QChar separator;
        const char* reading;
    };
    // readingAt picks the nearest record. 45000 / 600 = 75, which is odd and so has no T2. 45299
    // is 299 seconds past record 75 and 301 before record 76. 45301 is nearer 76 (45600). -100
    // falls to the first record, and 86399 to the last whole record at 23:50:00.
    const Case cases[] = {
        {45000, QLatin1Char(','), "12:30:00   Влажность 75,25 %   Плотность 1075,5 кг/м3   Т1 20,5 °С   Т2 -"},
        {45299, QLatin1Char(','), "12:30:00   Влажность 75,25 %   Плотность 1075,5 кг/м3   Т1 20,5 °С   Т2 -"},
        {45301, QLatin1Char(','), "12:40:00   Влажность 76,25 %   Плотность 1076,5 кг/м3   Т1 20,5 °С   Т2 21 °С"},
        {45301, QLatin1Char('.'), "12:40:00   Влажность 76.25 %   Плотность 1076.5 кг/м3   Т1 20.5 °С   Т2 21 °С"},
        {-100, QLatin1Char(','), "00:00:00   Влажность 0,25 %   Плотность 1000,5 кг/м3   Т1 20,5 °С   Т2 21 °С"},
        {86399, QLatin1Char(','), "23:50:00   Влажность 143,25 %   Плотность 1143,5 кг/м3   Т1 20,5 °С   Т2 -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        form.setDecimalSeparator(c.separator);
        EXPECT_EQ(form.readingAt(c.second), QString::fromUtf8(c.reading));
    }
}

TEST_F(TrendPlotTest, ShowButtonReadsTheChosenChannelAndDay)
{
    writeDay(2, kDay, tenMinuteDay());
    // Index 1 is the second entry, so the button reads channel 2.
    channelBox->setCurrentIndex(1);
    dayEdit->setDate(kDay);
    showButton->click();
    EXPECT_EQ(form.day().recordCount(), 144);
    EXPECT_TRUE(summaryLabel->text().startsWith(QStringLiteral("Записей: 144")));

    // Another channel of the same day has no file.
    channelBox->setCurrentIndex(2);
    showButton->click();
    EXPECT_EQ(summaryLabel->text(), "Нет архива за 05.03.2026 по каналу 3");
}

TEST_F(TrendPlotTest, MissingFileIsSaidAndClearsThePlot)
{
    writeDay(2, kDay, tenMinuteDay());
    struct Case {
        const char* name;
        QString dataPath;
        QDate day;
        const char* summary;
    };
    // Each case first loads the good day, so the check shows the failing load clears points left
    // over. The causes are an empty data path, a missing folder and a day without a file.
    const Case cases[] = {
        {"no file that day", dir.path(), kDay.addDays(1), "Нет архива за 06.03.2026 по каналу 2"},
        {"no data folder", QString(), kDay, "Нет архива за 05.03.2026 по каналу 2"},
        {"data folder elsewhere", dir.filePath(QStringLiteral("none")), kDay, "Нет архива за 05.03.2026 по каналу 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.setDataPath(dir.path());
        form.showDay(2, kDay);
        ASSERT_EQ(form.seriesPointCount(Quantity::Moisture), 144);

        form.setDataPath(c.dataPath);
        form.showDay(2, c.day);
        EXPECT_EQ(summaryLabel->text(), QString::fromUtf8(c.summary));
        EXPECT_EQ(form.day().recordCount(), 0);
        // T1 and T2 are among the series, so a failed load must also empty the ones with fewer
        // points.
        for (const Quantity q : {Quantity::Moisture, Quantity::Density, Quantity::T1, Quantity::T2})
            EXPECT_EQ(form.seriesPointCount(q), 0);
        EXPECT_TRUE(form.readingAt(43200).isEmpty());
    }
}

TEST_F(TrendPlotTest, CheckBoxesShowAndHideTheirSeries)
{
    struct Box {
        const char* name;
        const char* caption;
        Quantity quantity;
    };
    const Box boxes[] = {
        {"MoistureBox", "Влажность, %", Quantity::Moisture},
        {"DensityBox", "Плотность, кг/м3", Quantity::Density},
        {"T1Box", "Т1, град С", Quantity::T1},
        {"T2Box", "Т2, град С", Quantity::T2},
    };
    // Each check box toggles only its own series and starts checked. Clicking it twice restores
    // the series.
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.name);
        auto* box = child<QCheckBox>(&form, b.name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QString::fromUtf8(b.caption));
        EXPECT_TRUE(box->isChecked());
        EXPECT_TRUE(form.isSeriesShown(b.quantity));
        box->click();
        EXPECT_FALSE(form.isSeriesShown(b.quantity));
        for (const Box& other : boxes) {
            if (other.quantity != b.quantity) {
                EXPECT_TRUE(form.isSeriesShown(other.quantity)) << other.name;
            }
        }
        box->click();
        EXPECT_TRUE(form.isSeriesShown(b.quantity));
    }
}

TEST_F(TrendPlotTest, WholeDayIsReducedAndZoomShowsEveryRecord)
{
    writeDay(4, kDay, wholeDay());
    showForm();
    form.showDay(4, kDay);
    ASSERT_EQ(summaryLabel->text(), "Записей: 86400");
    // About two points a pixel column: reduced, yet every column's lowest and highest.
    const auto expectWholeDayReduced = [&] {
        // One point per record would be 86400. Reduction keeps each pixel column's lowest and
        // highest values, so the count lies between plotColumns and twice that plus 4.
        EXPECT_GT(form.seriesPointCount(Quantity::Moisture), form.plotColumns());
        EXPECT_LE(form.seriesPointCount(Quantity::Moisture), 2 * form.plotColumns() + 4);
    };
    expectWholeDayReduced();

    struct Case {
        int from, to;
        double shownFrom, shownTo;
    };
    // Traces: a range given in either order is sorted. 86300 to 86700 keeps its 400-second width
    // but is moved to end at 86400. -500 to 100 keeps its 600 seconds and starts at 0. 100 to 100
    // is widened to 95 to 105.
    const Case cases[] = {
        {36000, 36300, 36000, 36300}, {36300, 36000, 36000, 36300},  // dragged leftwards
        {86300, 86700, 86000, 86400},                                // kept inside the day
        {-500, 100, 0, 600},          {100, 100, 95, 105},           // never narrower than kMinVisibleSeconds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        form.setVisibleRange(c.from, c.to);
        EXPECT_EQ(form.visibleFrom(), c.shownFrom);
        EXPECT_EQ(form.visibleTo(), c.shownTo);
        ASSERT_NE(timeAxis(), nullptr);
        EXPECT_EQ(timeAxis()->min(), c.shownFrom);
        EXPECT_EQ(timeAxis()->max(), c.shownTo);
        // Zoomed in this far every record of the range is drawn, with one more on either side
        // unless the range touches the day's ends.
        const int inside = int(c.shownTo - c.shownFrom) + 1 - (c.shownTo == 86400 ? 1 : 0);
        const int outside = (c.shownFrom > 0 ? 1 : 0) + (c.shownTo < 86399 ? 1 : 0);
        EXPECT_EQ(form.seriesPointCount(Quantity::Moisture), inside + outside);
    }

    // The rubber band sets the axis itself; the series follow.
    timeAxis()->setRange(3600, 3900);
    EXPECT_EQ(form.visibleFrom(), 3600);
    EXPECT_EQ(form.seriesPointCount(Quantity::Moisture), 301 + 2);

    resetZoomButton->click();
    EXPECT_EQ(form.visibleFrom(), 0);
    EXPECT_EQ(form.visibleTo(), kSecondsPerDay);
    expectWholeDayReduced();
}

TEST_F(TrendPlotTest, MouseReadsTheNearestRecordAndTheWheelZooms)
{
    writeDay(2, kDay, tenMinuteDay());
    form.showDay(2, kDay);
    showForm();
    QChart* chart = chartView->chart();

    // The middle of the plot is noon, a record of its own.
    const QPoint middle = chartView->mapFromScene(chart->mapToScene(chart->plotArea().center()));
    QMouseEvent move(QEvent::MouseMove, middle, chartView->viewport()->mapToGlobal(middle), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(chartView->viewport(), &move);
    // 43200 / 600 = 72, so the pointer is exactly on record 72 and the label equals readingAt at
    // noon.
    EXPECT_EQ(cursorLabel->text(), form.readingAt(43200));
    EXPECT_TRUE(cursorLabel->text().startsWith(QStringLiteral("12:00:00")));

    // A notch of the wheel shows a fifth less around the pointer; the reverse notch the whole day.
    const auto turnWheel = [&](int delta) {
        QWheelEvent wheel(middle, chartView->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(chartView->viewport(), &wheel);
    };
    turnWheel(120);
    // One notch of 120 shrinks the visible span to 0.8 of the day around the pointer, so noon
    // stays inside.
    EXPECT_NEAR(form.visibleTo() - form.visibleFrom(), 0.8 * kSecondsPerDay, 1e-6);
    EXPECT_LT(form.visibleFrom(), 43200);
    EXPECT_GT(form.visibleTo(), 43200);
    turnWheel(-120);
    EXPECT_EQ(form.visibleFrom(), 0);
    EXPECT_EQ(form.visibleTo(), kSecondsPerDay);
}

TEST_F(TrendPlotTest, ZoomBetweenTwoRecordsKeepsTheLineThroughItOnScale)
{
    writeDay(2, kDay, tenMinuteDay());
    showForm();
    form.showDay(2, kDay);
    // Between 01:40 (moisture 10,25) and 01:50 (11,25), with no record inside.
    form.setVisibleRange(6000 + 100, 6000 + 110);
    QValueAxis* moistureAxis = valueAxisOf(QStringLiteral("Влажность, %"));
    ASSERT_NE(moistureAxis, nullptr);
    EXPECT_LE(moistureAxis->min(), 10.25);
    EXPECT_GE(moistureAxis->max(), 11.25);
    EXPECT_LT(moistureAxis->max() - moistureAxis->min(), 10) << "scaled to the two records, not to 0..1";
}

TEST_F(TrendPlotTest, OnlyAFewPointsAreMarked)
{
    writeDay(2, kDay, tenMinuteDay());
    showForm();
    form.showDay(2, kDay);
    // At the whole day the 144 points are drawn as a plain line without markers.
    EXPECT_FALSE(form.pointsMarked(Quantity::Moisture)) << "144 records make a line";
    // Two hours from 36000 holds records 60 to 72 and their neighbours, few enough to be drawn
    // with markers.
    form.setVisibleRange(36000, 36000 + 7200);
    EXPECT_LE(form.seriesPointCount(Quantity::Moisture), TrendPlotWindow::kMarkedPoints);
    EXPECT_TRUE(form.pointsMarked(Quantity::Moisture));
    resetZoomButton->click();
    EXPECT_FALSE(form.pointsMarked(Quantity::Moisture));
}

TEST_F(TrendPlotTest, ASeriesWithoutAPointInTheRangeStillScalesItsSharedAxis)
{
    // T1 and T2 share an axis; between 00:16:45 and 00:16:55 only T1 has a record.
    QByteArray bytes = line(measurementHeadings());
    // Builds one channel-2 line with the given T1 and T2 texts. Every other cell stays fixed.
    const auto record = [](int second, const char* t1, const char* t2) {
        return line({QStringLiteral("Канал 2"), timeOfDayText(second), QStringLiteral("12,5"), QStringLiteral("1500"),
                     QString::fromLatin1(t1), QString::fromLatin1(t2), QStringLiteral("1234"), QStringLiteral("56,7"),
                     QStringLiteral("8,9"), QStringLiteral("-"), QStringLiteral("17")});
    };
    // The record at 1010 has T1 but T2 "-". In 1005 to 1015 only T1 has a point, while T2's line
    // from 30 to 31 still crosses the range.
    bytes += record(1000, "10", "30") + record(1010, "11", "-") + record(1020, "12", "31");
    writeDay(2, kDay, bytes);
    showForm();
    form.showDay(2, kDay);
    form.setVisibleRange(1005, 1015);
    QValueAxis* temperatureAxis = valueAxisOf(QStringLiteral("Т2, град С"));
    ASSERT_NE(temperatureAxis, nullptr);
    EXPECT_LE(temperatureAxis->min(), 11);
    // The shared axis must reach down to T1's value 11 and up to T2's 31.
    EXPECT_GE(temperatureAxis->max(), 31) << "T2's line across the range stays on the scale";
}
