/*
 * Plots one channel's archived day (moisture, density, T1 and T2) against the second of the day.
 * showDay reads the archive file into m_day. applyRange keeps a visible span inside the day, and
 * redraw sets the time and value axes before it fills the series with points reduced to about one
 * per plot column. The wheel, the rubber band and the reset button all go through applyRange;
 * mouse moves show the nearest record. m_from, m_to, m_filledColumns and m_applyingRange are
 * shared by these paths.
 */
#include "measurements/trend_plot_window.h"

#include "common/form_controls.h"
#include "common/window_placement.h"
#include "measurements/measurement_archive.h"
#include "measurements/number_format.h"
#include "measurements/system_table.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QGraphicsLineItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QMouseEvent>
#include <QPen>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

namespace kv7m {

namespace {

// How one quantity looks and where it goes: check box name, captions, unit, display digits, line
// colour and the index of its value axis in m_valueAxes.
struct QuantityLook {
    const char* boxName;
    const char16_t* caption;
    const char16_t* readingName;
    const char16_t* unit;
    int digits;  // as the system table shows them
    QColor color;
    int axis;
};

constexpr int kMoistureAxis = 0;
constexpr int kDensityAxis = 1;
constexpr int kTemperatureAxis = 2;

// Indexed by quantity number; the same q picks the series, the check box, and the Quantity that
// reducedPoints asks the archive for.
const std::array<QuantityLook, kQuantityCount> kLooks = {{
    {"MoistureBox", u"Влажность, %", u"Влажность", u" %", 6, QColor(0, 90, 200), kMoistureAxis},
    {"DensityBox", u"Плотность, кг/м3", u"Плотность", u" кг/м3", 6, QColor(150, 90, 0), kDensityAxis},
    {"T1Box", u"Т1, град С", u"Т1", u" °С", 5, QColor(200, 30, 30), kTemperatureAxis},
    {"T2Box", u"Т2, град С", u"Т2", u" °С", 5, QColor(0, 140, 70), kTemperatureAxis},
}};

const QuantityLook& lookOf(int quantity)
{
    return kLooks[std::size_t(quantity)];
}

// Time labels a readable distance apart: the first step that leaves at most `maxTicks` of them.
int tickStep(double span, int maxTicks)
{
    constexpr int kSteps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600};
    // Example: a whole day of 86400 s with at most 10 labels passes over 3600 (24 labels) and 7200
    // (12), and takes 10800 (8). If no step is wide enough, 21600 is used.
    for (const int step : kSteps) {
        if (span / step <= maxTicks)
            return step;
    }
    return kSteps[std::size(kSteps) - 1];
}

QValueAxis* newValueAxis(const QString& title, const QColor& color)
{
    // The axis is drawn in its series' colour, so it is clear which line belongs to which scale.
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    // Localised labels need an explicit precision.
    axis->setLabelFormat(QStringLiteral("%.6g"));
    axis->setTitleBrush(color);
    axis->setLabelsBrush(color);
    axis->setLinePenColor(color);
    return axis;
}

QString dayText(QDate day)
{
    return day.toString(QStringLiteral("dd.MM.yyyy"));
}

}  // namespace

TrendPlotWindow::TrendPlotWindow(QString dataPath, QChar decimalSeparator, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_dataPath(std::move(dataPath)),
      m_channelBox(new QComboBox(this)),
      m_dayEdit(new QDateEdit(QDate::currentDate(), this)),
      m_showButton(newButton("ShowButton", QStringLiteral("Показать"), this)),
      m_resetZoomButton(newButton("ResetZoomButton", QStringLiteral("Весь день"), this)),
      m_chart(new QChart),
      m_chartView(new QChartView(m_chart, this)),
      m_timeAxis(new QCategoryAxis),
      m_cursorLabel(newLabel("CursorLabel", QString(), this)),
      m_summaryLabel(newLabel("SummaryLabel", QString(), this))
{
    setObjectName(QStringLiteral("TrendPlotForm"));
    setWindowTitle(QStringLiteral("График за день"));
    paintCream(this);

    m_channelBox->setObjectName(QStringLiteral("ChannelBox"));
    for (int channel = 1; channel <= 8; ++channel)
        m_channelBox->addItem(measurement_text::Channel + QString::number(channel));
    m_dayEdit->setObjectName(QStringLiteral("DayEdit"));
    m_dayEdit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    m_dayEdit->setCalendarPopup(true);
    // The archive's year folders hold the unit's year byte.
    m_dayEdit->setDateRange(QDate(2000, 1, 1), QDate(2255, 12, 31));

    auto* controls = new QHBoxLayout;
    auto* channelCaption = new QLabel(QStringLiteral("Канал"), this);
    channelCaption->setBuddy(m_channelBox);
    m_channelBox->setAccessibleName(QStringLiteral("Канал"));
    auto* dayCaption = new QLabel(QStringLiteral("День"), this);
    dayCaption->setBuddy(m_dayEdit);
    m_dayEdit->setAccessibleName(QStringLiteral("День"));
    controls->addWidget(channelCaption);
    controls->addWidget(m_channelBox);
    controls->addSpacing(8);
    controls->addWidget(dayCaption);
    controls->addWidget(m_dayEdit);
    controls->addSpacing(8);
    controls->addWidget(m_showButton);
    controls->addWidget(m_resetZoomButton);
    controls->addStretch(1);

    m_chart->setLocalizeNumbers(true);
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_timeAxis->setTitleText(QStringLiteral("Время"));
    m_timeAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_chart->addAxis(m_timeAxis, Qt::AlignBottom);
    m_valueAxes[kMoistureAxis] = newValueAxis(QStringLiteral("Влажность, %"), lookOf(0).color);
    // T1 and T2 share this axis, so it gets a neutral colour rather than that of either line.
    m_valueAxes[kTemperatureAxis] = newValueAxis(QStringLiteral("Т1, Т2, град С"), QColor(90, 40, 40));
    m_valueAxes[kDensityAxis] = newValueAxis(QStringLiteral("Плотность, кг/м3"), lookOf(1).color);
    // Only the moisture axis draws grid lines, so the three scales do not lay crossing grids over
    // each other.
    m_valueAxes[kTemperatureAxis]->setGridLineVisible(false);
    m_valueAxes[kDensityAxis]->setGridLineVisible(false);
    m_chart->addAxis(m_valueAxes[kMoistureAxis], Qt::AlignLeft);
    m_chart->addAxis(m_valueAxes[kTemperatureAxis], Qt::AlignLeft);
    m_chart->addAxis(m_valueAxes[kDensityAxis], Qt::AlignRight);

    auto* boxes = new QHBoxLayout;
    for (int q = 0; q < kQuantityCount; ++q) {
        const QuantityLook& look = lookOf(q);
        auto* series = new QLineSeries;
        series->setName(QString::fromUtf16(look.caption));
        series->setPen(QPen(look.color, 1.5));
        m_chart->addSeries(series);
        series->attachAxis(m_timeAxis);
        series->attachAxis(m_valueAxes[std::size_t(look.axis)]);
        m_series[std::size_t(q)] = series;

        QCheckBox* box = newCheckBox(look.boxName, QString::fromUtf16(look.caption), this);
        box->setChecked(true);
        boxes->addWidget(box);
        // Hiding a series also refits the value axes, because fitValueAxes skips hidden series.
        connect(box, &QCheckBox::toggled, this, [this, series](bool shown) {
            series->setVisible(shown);
            redraw(reducedPoints());
        });
    }
    boxes->addStretch(1);

    m_chartView->setObjectName(QStringLiteral("TrendChart"));
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setRubberBand(QChartView::HorizontalRubberBand);
    m_chartView->viewport()->setMouseTracking(true);
    // Mouse tracking and the filter on the viewport send plain moves, leaves and wheel turns to
    // eventFilter.
    m_chartView->viewport()->installEventFilter(this);

    // The cursor line is a child of the chart and sits above the series at z 100; it uses chart
    // coordinates from plotArea.
    m_cursorLine = new QGraphicsLineItem(m_chart);
    m_cursorLine->setPen(QPen(QColor(80, 80, 80), 1, Qt::DashLine));
    m_cursorLine->setZValue(100);
    m_cursorLine->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addLayout(boxes);
    layout->addWidget(m_chartView, 1);
    layout->addWidget(m_cursorLabel);
    layout->addWidget(m_summaryLabel);
    resize(1000, 620);

    setDecimalSeparator(decimalSeparator);

    connect(m_showButton, &QPushButton::clicked, this, &TrendPlotWindow::showChosenDay);
    connect(m_resetZoomButton, &QPushButton::clicked, this, &TrendPlotWindow::resetZoom);
    // The rubber band and its right-click zoom out set the axis directly.
    connect(m_timeAxis, &QValueAxis::rangeChanged, this, [this](qreal min, qreal max) {
        // redraw sets the axis range itself under m_applyingRange, so that change does not call
        // applyRange a second time.
        if (!m_applyingRange)
            applyRange(min, max);
    });
    // A plot of another width takes another number of points; the extremes, and so the value axes,
    // stay as they are. A few pixels more or less are not worth drawing a whole day again.
    connect(m_chart, &QChart::plotAreaChanged, this, [this] {
        m_cursorLine->hide();
        const int columns = columnsNow();
        // Example: with 800 filled columns the tolerance is 100, so a plot 880 wide keeps the
        // current points and one 920 wide fills them again.
        if (std::abs(columns - m_filledColumns) <= m_filledColumns / 8)
            return;
        m_filledColumns = columns;
        updateTimeTicks();
        fillSeries(reducedPoints());
    });

    // The window opens on the whole day with an empty m_day.
    applyRange(0, kSecondsPerDay);
}

TrendPlotWindow::~TrendPlotWindow() = default;

void TrendPlotWindow::setDataPath(const QString& path)
{
    m_dataPath = path;
}

void TrendPlotWindow::setDecimalSeparator(QChar separator)
{
    m_separator = separator;
    // A comma separator selects Russian number formatting and anything else selects C; group
    // separators are left out in both cases.
    QLocale locale = separator == QLatin1Char(',') ? QLocale(QLocale::Russian, QLocale::Russia) : QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    m_chart->setLocale(locale);
}

void TrendPlotWindow::showDay(int channelNumber, QDate day)
{
    // Out-of-range channels and invalid dates are ignored and leave the shown day as it is.
    if (channelNumber < 1 || channelNumber > 8 || !day.isValid())
        return;
    m_channelBox->setCurrentIndex(channelNumber - 1);
    m_dayEdit->setDate(day);

    // Without a data folder the path would be relative to wherever the program was started.
    ArchiveDayFile file;
    if (!m_dataPath.isEmpty())
        file = readArchiveDay(archiveFilePath(m_dataPath, channelNumber, day.year() - 2000, day.month(), day.day()));
    // m_day is replaced whatever the status, so a failed read leaves the plot empty instead of
    // keeping the previous day.
    m_day = std::move(file.day);

    const QString which = dayText(day) + QStringLiteral(" по каналу ") + QString::number(channelNumber);
    switch (file.status) {
    case ArchiveDayStatus::CannotOpen:
        m_summaryLabel->setText(QStringLiteral("Нет архива за ") + which);
        break;
    case ArchiveDayStatus::TooLarge:
        m_summaryLabel->setText(QStringLiteral("Файл архива за %1 слишком велик (больше %2 МБ)")
                                    .arg(which)
                                    .arg(kMaxArchiveDayBytes / (1024 * 1024)));
        break;
    case ArchiveDayStatus::Read: {
        QString summary = QStringLiteral("Записей: %1").arg(m_day.recordCount());
        if (m_day.noSignalLines > 0)
            summary += QStringLiteral(", строк без сигнала: %1").arg(m_day.noSignalLines);
        if (m_day.damagedLines > 0)
            summary += QStringLiteral(", пропущено повреждённых строк: %1").arg(m_day.damagedLines);
        m_summaryLabel->setText(summary);
        break;
    }
    }
    m_cursorLabel->clear();
    // resetZoom goes through applyRange, which recomputes the points and axes for the new m_day.
    resetZoom();
}

QString TrendPlotWindow::readingAt(int secondOfDay) const
{
    const std::optional<ArchiveRecord> record = nearestRecord(m_day, secondOfDay);
    if (!record)
        return {};
    QString text = timeOfDayText(record->second);
    for (int q = 0; q < kQuantityCount; ++q) {
        const QuantityLook& look = lookOf(q);
        const double value = record->values[std::size_t(q)];
        text += QStringLiteral("   ") + QString::fromUtf16(look.readingName) + QLatin1Char(' ');
        text +=
            std::isnan(value) ? QStringLiteral("-") : numberText(value, look.digits) + QString::fromUtf16(look.unit);
    }
    return text;
}

void TrendPlotWindow::setVisibleRange(int fromSecond, int toSecond)
{
    applyRange(fromSecond, toSecond);
}

void TrendPlotWindow::resetZoom()
{
    applyRange(0, kSecondsPerDay);
}

bool TrendPlotWindow::pointsMarked(Quantity quantity) const
{
    return m_series[std::size_t(quantity)]->pointsVisible();
}

int TrendPlotWindow::seriesPointCount(Quantity quantity) const
{
    return int(m_series[std::size_t(quantity)]->count());
}

bool TrendPlotWindow::isSeriesShown(Quantity quantity) const
{
    return m_series[std::size_t(quantity)]->isVisible();
}

int TrendPlotWindow::columnsNow() const
{
    // Before the first layout the plot area is empty; the view's width is near enough then.
    const int width = int(m_chart->plotArea().width());
    // The result is at least 100 columns, so a tiny or not-yet-laid-out plot still keeps some
    // detail.
    return std::max(100, width > 0 ? width : m_chartView->width());
}

bool TrendPlotWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_chartView->viewport()) {
        switch (event->type()) {
        case QEvent::MouseMove:
            moveCursor(static_cast<QMouseEvent*>(event)->position());
            break;
        case QEvent::Leave:
            m_cursorLine->hide();
            break;
        case QEvent::Wheel: {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            zoomAround(wheel->position(), wheel->angleDelta().y());
            // The wheel event is consumed so the view does not scroll as well; mouse moves and
            // leaves still pass on.
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TrendPlotWindow::showChosenDay()
{
    showDay(m_channelBox->currentIndex() + 1, m_dayEdit->date());
}

void TrendPlotWindow::showEvent(QShowEvent* event)
{
    // A spontaneous show is the window system restoring the window; leave it where it was.
    if (!event->spontaneous())
        centreOnOwner(this);
    QWidget::showEvent(event);
}

void TrendPlotWindow::applyRange(double from, double to)
{
    if (std::isnan(from) || std::isnan(to))
        return;
    // A reversed range, as the rubber band can give, is put in order instead of being rejected.
    if (to < from)
        std::swap(from, to);
    const double span = std::clamp(to - from, double(kMinVisibleSeconds), double(kSecondsPerDay));
    const double middle = (from + to) / 2;
    // Kept inside the day by moving the range rather than by cutting it.
    from = std::clamp(middle - span / 2, 0.0, kSecondsPerDay - span);
    to = from + span;

    m_from = from;
    m_to = to;
    m_cursorLine->hide();
    // Points are computed for the plot width as it is now; the plot-area handler compares later
    // widths against this value.
    m_filledColumns = columnsNow();
    redraw(reducedPoints());
}

TrendPlotWindow::SeriesPoints TrendPlotWindow::reducedPoints() const
{
    SeriesPoints points;
    for (int q = 0; q < kQuantityCount; ++q)
        points[std::size_t(q)] = decimatedPoints(m_day, Quantity(q), m_from, m_to, m_filledColumns);
    return points;
}

void TrendPlotWindow::redraw(const SeriesPoints& points)
{
    // Every change of an axis computes the lines of its series anew, at a cost that grows with
    // their points: emptied while the axes change, the series are computed once, at the end.
    for (QLineSeries* series : m_series)
        series->clear();
    m_applyingRange = true;
    m_timeAxis->setRange(m_from, m_to);
    m_applyingRange = false;
    updateTimeTicks();
    fitValueAxes(points);
    fillSeries(points);
}

void TrendPlotWindow::fillSeries(const SeriesPoints& points)
{
    for (std::size_t q = 0; q < points.size(); ++q) {
        // A line needs two points; a few stand out better as marks.
        m_series[q]->setPointsVisible(points[q].size() <= kMarkedPoints);
        m_series[q]->replace(points[q]);
    }
}

void TrendPlotWindow::fitValueAxes(const SeriesPoints& points)
{
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // Per axis, the values of its series inside the range. The points just outside it only lead a
    // line to the edges; a series without a point inside (a range between two of its records) has
    // only those to go by.
    std::array<double, 3> low;
    std::array<double, 3> high;
    std::array<bool, 3> shown{};
    low.fill(kInfinity);
    high.fill(-kInfinity);
    for (int q = 0; q < kQuantityCount; ++q) {
        if (!m_series[std::size_t(q)]->isVisible())
            continue;
        const auto axis = std::size_t(lookOf(q).axis);
        shown[axis] = true;
        const QList<QPointF>& series = points[std::size_t(q)];
        const bool anyInside = std::any_of(series.cbegin(), series.cend(), [this](const QPointF& point) {
            return point.x() >= m_from && point.x() <= m_to;
        });
        for (const QPointF& point : series) {
            // When a series has points inside the range, the lead-in points beyond the edges do
            // not stretch the axis.
            if (anyInside && (point.x() < m_from || point.x() > m_to))
                continue;
            low[axis] = std::min(low[axis], point.y());
            high[axis] = std::max(high[axis], point.y());
        }
    }
    for (std::size_t axis = 0; axis < m_valueAxes.size(); ++axis) {
        m_valueAxes[axis]->setVisible(shown[axis]);
        const double pad =
            low[axis] == high[axis] ? std::max(1.0, std::abs(low[axis]) * 0.05) : (high[axis] - low[axis]) * 0.05;
        // An axis without values keeps low above high and falls back to 0..1, as do ranges whose
        // padded ends are not finite.
        if (low[axis] > high[axis] || !std::isfinite(low[axis] - pad) || !std::isfinite(high[axis] + pad))
            m_valueAxes[axis]->setRange(0, 1);
        else
            m_valueAxes[axis]->setRange(low[axis] - pad, high[axis] + pad);
        // applyNiceNumbers can widen the range to round tick values.
        m_valueAxes[axis]->applyNiceNumbers();
    }
}

void TrendPlotWindow::updateTimeTicks()
{
    // The old labels go first, because the categories must match the new range and step.
    for (const QString& label : m_timeAxis->categoriesLabels())
        m_timeAxis->remove(label);
    const int step = tickStep(m_to - m_from, std::max(2, plotColumns() / 80));
    // A category ends at each tick; the first one starts a step before so that it is never empty.
    const int first = int(std::ceil(m_from / step)) * step;
    m_timeAxis->setStartValue(first - step);
    for (int tick = first; tick <= m_to; tick += step) {
        const QString time = timeOfDayText(tick);
        // From a step of one minute on, only the first five characters of the time text are shown.
        m_timeAxis->append(step < 60 ? time : time.left(5), tick);
    }
}

void TrendPlotWindow::moveCursor(QPointF viewportPosition)
{
    const std::optional<double> second = secondAt(viewportPosition);
    if (!second)
        return;
    const std::optional<ArchiveRecord> record = nearestRecord(m_day, int(std::lround(*second)));
    if (!record) {
        m_cursorLine->hide();
        return;
    }
    m_cursorLabel->setText(readingAt(record->second));
    // The label still shows the nearest record when that record lies outside the range; only the
    // line is hidden.
    if (record->second < m_from || record->second > m_to) {
        m_cursorLine->hide();
        return;
    }
    const QRectF plot = m_chart->plotArea();
    // Example: a plot 800 wide over 0..1000 s puts a record at 250 s 200 pixels from the plot's
    // left edge.
    const double x = plot.left() + (record->second - m_from) / (m_to - m_from) * plot.width();
    m_cursorLine->setLine(x, plot.top(), x, plot.bottom());
    m_cursorLine->show();
}

void TrendPlotWindow::zoomAround(QPointF viewportPosition, int wheelDelta)
{
    const std::optional<double> anchor = secondAt(viewportPosition);
    if (!anchor || wheelDelta == 0)
        return;
    // One notch of the wheel (120) shows a fifth less or a quarter more.
    const double factor = std::pow(0.8, wheelDelta / 120.0);
    applyRange(*anchor - (*anchor - m_from) * factor, *anchor + (m_to - *anchor) * factor);
}

std::optional<double> TrendPlotWindow::secondAt(QPointF viewportPosition) const
{
    // Viewport pixels go through the scene to chart coordinates, the same ones plotArea uses.
    const QPointF inChart = m_chart->mapFromScene(m_chartView->mapToScene(viewportPosition.toPoint()));
    const QRectF plot = m_chart->plotArea();
    // Positions left or right of the plot area map to no second, so neither the cursor nor the
    // zoom reacts there.
    if (plot.width() <= 0 || inChart.x() < plot.left() || inChart.x() > plot.right())
        return std::nullopt;
    return m_from + (inChart.x() - plot.left()) / plot.width() * (m_to - m_from);
}

QString TrendPlotWindow::numberText(double value, int digits) const
{
    // The window's decimal separator is used, so readings print as the system table shows them.
    return formatGeneral(value, digits, m_separator);
}

}  // namespace kv7m
