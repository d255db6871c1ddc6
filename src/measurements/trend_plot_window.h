#pragma once

#include "measurements/archive_day.h"

#include <QChar>
#include <QDate>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class QCategoryAxis;
class QChart;
class QChartView;
class QComboBox;
class QDateEdit;
class QGraphicsLineItem;
class QLabel;
class QLineSeries;
class QPushButton;
class QValueAxis;

namespace kv7m {

// "График за день": one channel's moisture, density and temperatures over a day of the archive,
// with zoom on the time axis and a cursor that reads the nearest record.
class TrendPlotWindow : public QWidget {
    Q_OBJECT
public:
    // Shown at the least, so that a wheel turn never zooms into nothing.
    static constexpr int kMinVisibleSeconds = 10;
    // Series of no more points than this show each point as a mark.
    static constexpr int kMarkedPoints = 60;

    // `decimalSeparator` is the user's, for the numbers the window shows.
    TrendPlotWindow(QString dataPath, QChar decimalSeparator, QWidget* parent = nullptr);
    ~TrendPlotWindow() override;

    // The archive folder; used from the next day shown on.
    void setDataPath(const QString& path);
    void setDecimalSeparator(QChar separator);

    // Reads the day file of channel 1..8 and plots the whole day.
    void showDay(int channelNumber, QDate day);
    // The same for the channel and day chosen in the window ("Показать").
    void showChosenDay();
    const ArchiveDay& day() const { return m_day; }

    // The cursor's text for the record nearest to `secondOfDay`; empty on a day without records.
    QString readingAt(int secondOfDay) const;

    // Zooms the time axis to these seconds of the day, kept within the day.
    void setVisibleRange(int fromSecond, int toSecond);
    void resetZoom();
    double visibleFrom() const { return m_from; }
    double visibleTo() const { return m_to; }

    // The points the series of a quantity draws now, and whether it is shown.
    int seriesPointCount(Quantity quantity) const;
    bool isSeriesShown(Quantity quantity) const;
    // The pixel columns the series are reduced to.
    int plotColumns() const { return m_filledColumns; }
    // Whether the series of a quantity marks its points (it has few).
    bool pointsMarked(Quantity quantity) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    using SeriesPoints = std::array<QList<QPointF>, kQuantityCount>;

    void applyRange(double from, double to);
    SeriesPoints reducedPoints() const;
    void redraw(const SeriesPoints& points);
    void fillSeries(const SeriesPoints& points);
    void fitValueAxes(const SeriesPoints& points);
    int columnsNow() const;
    void updateTimeTicks();
    void moveCursor(QPointF viewportPosition);
    void zoomAround(QPointF viewportPosition, int wheelDelta);
    // The second of the day under a point of the view; nothing outside the plot area.
    std::optional<double> secondAt(QPointF viewportPosition) const;
    QString numberText(double value, int digits) const;

    QString m_dataPath;
    QChar m_separator;
    ArchiveDay m_day;
    double m_from = 0;
    double m_to = kSecondsPerDay;
    int m_filledColumns = 0;
    bool m_applyingRange = false;

    QComboBox* m_channelBox;
    QDateEdit* m_dayEdit;
    QPushButton* m_showButton;
    QPushButton* m_resetZoomButton;
    QChart* m_chart;
    QChartView* m_chartView;
    QCategoryAxis* m_timeAxis;
    // Moisture, density, and both temperatures on one.
    std::array<QValueAxis*, 3> m_valueAxes{};
    std::array<QLineSeries*, kQuantityCount> m_series{};
    QGraphicsLineItem* m_cursorLine;
    QLabel* m_cursorLabel;
    QLabel* m_summaryLabel;
};

}  // namespace kv7m
