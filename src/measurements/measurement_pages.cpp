/*
 * Builds the main window's two measurement tabs, each an 11-column QTableWidget with its headings
 * in row 0. One tab has a fixed 9-row system table; the other has a channel table that starts with
 * 2 rows, below a combo box of channels. Both tables are wrapped in TableWidgetGrid, so other code
 * writes cells through CellGrid, and the selector's index change is forwarded as channelSelected.
 * An event filter on both tables reruns the column layout on every resize; the system table also
 * gets new row heights and a font refit then.
 */
#include "measurements/measurement_pages.h"

#include "measurements/system_table.h"
#include "measurements/table_layout.h"
#include "measurements/table_widget_grid.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kv7m {

namespace {

constexpr int kColumnCount = 11;
constexpr int kSystemRows = 9;

// A grid whose row 0 holds the headings, as the measurement tables are laid out.
QTableWidget* makeGrid(const QString& name, int rows, bool boldHeadings, QWidget* parent)
{
    // Every cell gets an item here, not only the headings. Later code, such as the re-centring
    // loop in layoutTablesOnResize, calls item(r, c) on these rows without a null check.
    auto* grid = new QTableWidget(rows, kColumnCount, parent);
    grid->setObjectName(name);
    grid->setAccessibleName(name);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setFocusPolicy(Qt::NoFocus);
    grid->setWordWrap(false);
    // Headings use 8-point Tahoma and are bold only where the caller asks; the system table asks,
    // the channel table does not.
    QFont headingFont(QStringLiteral("Tahoma"));
    headingFont.setPointSize(8);
    headingFont.setBold(boldHeadings);
    for (int c = 0; c < kColumnCount; ++c) {
        auto* heading = new QTableWidgetItem(measurementHeadings().at(c));
        heading->setFont(headingFont);
        heading->setTextAlignment(Qt::AlignCenter);
        heading->setBackground(grid->palette().button());
        grid->setItem(0, c, heading);
        for (int r = 1; r < rows; ++r) {
            auto* cell = new QTableWidgetItem;
            cell->setTextAlignment(Qt::AlignCenter);
            grid->setItem(r, c, cell);
        }
    }
    return grid;
}

}  // namespace

MeasurementPages::MeasurementPages(QWidget* parent) : QTabWidget(parent)
{
    setObjectName(QStringLiteral("PageControl1"));

    auto* systemPage = new QWidget(this);
    systemPage->setObjectName(QStringLiteral("tsSystem"));
    m_systemTable = makeGrid(QStringLiteral("SmallTableInfo"), kSystemRows, true, systemPage);
    m_systemTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_systemTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Resize events of the table now reach eventFilter, which lays out both tables again.
    m_systemTable->installEventFilter(this);
    auto* systemLayout = new QVBoxLayout(systemPage);
    systemLayout->setContentsMargins(0, 0, 0, 0);
    systemLayout->addWidget(m_systemTable);
    addTab(systemPage, QStringLiteral("По системе"));

    auto* channelPage = new QWidget(this);
    channelPage->setObjectName(QStringLiteral("tsChannel"));
    auto* selectorPanel = new QWidget(channelPage);
    selectorPanel->setObjectName(QStringLiteral("Panel1"));
    selectorPanel->setFixedHeight(41);
    m_channelSelector = new QComboBox(selectorPanel);
    m_channelSelector->setObjectName(QStringLiteral("cbChannelSwitch"));
    // The combo index is the 0-based channel index that selectedChannel returns and
    // channelSelected carries; for example, "Канал 3" is index 2.
    for (int channel = 1; channel <= SystemTable::kChannelCount; ++channel)
        m_channelSelector->addItem(QStringLiteral("Канал %1").arg(channel));
    m_channelSelector->setCurrentIndex(0);
    m_channelSelector->setAccessibleName(QStringLiteral("Канал"));
    auto* selectorLayout = new QHBoxLayout(selectorPanel);
    selectorLayout->addWidget(m_channelSelector);
    selectorLayout->addStretch();
    // Two rows: the heading and one blank row for the first record.
    m_channelTable = makeGrid(QStringLiteral("ChannelFullGrid"), 2, false, channelPage);
    // These fixed widths hold only until the first resize, when channelTableColumns replaces them.
    const int designWidths[kColumnCount] = {64, 64, 87, 103, 64, 64, 64, 64, 81, 90, 83};
    for (int c = 0; c < kColumnCount; ++c)
        m_channelTable->setColumnWidth(c, designWidths[c]);
    m_channelTable->installEventFilter(this);
    auto* channelLayout = new QVBoxLayout(channelPage);
    channelLayout->setContentsMargins(0, 0, 0, 0);
    channelLayout->setSpacing(0);
    channelLayout->addWidget(selectorPanel);
    channelLayout->addWidget(m_channelTable);
    addTab(channelPage, QStringLiteral("По каналу"));

    m_systemGrid = std::make_unique<TableWidgetGrid>(m_systemTable);
    m_channelGrid = std::make_unique<TableWidgetGrid>(m_channelTable);
    m_fontFitter = std::make_unique<SystemTableFontFitter>(m_systemTable);

    // The layout helpers may return negative sizes for a small table; every width and height is
    // clamped to 0 before it is applied.
    const SystemTableLayout creation = systemTableCreationLayout(m_systemTable->width(), m_systemTable->height(), 64);
    for (int c = 0; c < kColumnCount; ++c)
        m_systemTable->setColumnWidth(c, std::max(0, creation.columns[std::size_t(c)]));
    for (int r = 0; r < kSystemRows; ++r)
        m_systemTable->setRowHeight(r, std::max(0, creation.rows[std::size_t(r)]));

    // currentIndexChanged delivers the new index, which is re-emitted unchanged as
    // channelSelected.
    connect(m_channelSelector, &QComboBox::currentIndexChanged, this, &MeasurementPages::channelSelected);
}

MeasurementPages::~MeasurementPages() = default;

// The wrapper is owned by this widget, so the returned reference is valid for as long as the
// widget lives.
CellGrid& MeasurementPages::systemGrid()
{
    return *m_systemGrid;
}

CellGrid& MeasurementPages::channelGrid()
{
    return *m_channelGrid;
}

int MeasurementPages::selectedChannel() const
{
    return m_channelSelector->currentIndex();
}

void MeasurementPages::fitSystemTableFont()
{
    m_fontFitter->fit();
}

bool MeasurementPages::eventFilter(QObject* watched, QEvent* event)
{
    // The event is always passed on; the filter only reacts and never consumes a resize.
    if (event->type() == QEvent::Resize && (watched == m_systemTable || watched == m_channelTable))
        layoutTablesOnResize();
    return QTabWidget::eventFilter(watched, event);
}

void MeasurementPages::layoutTablesOnResize()
{
    // Only the page on show is resized; both tables fill their page's width, so a hidden table
    // takes the width of the page on show.
    const int pageWidth = currentWidget()->width();
    // For example, with the system page on show at 800 px, the hidden channel table's width is
    // taken as 800, not its stale size.
    const int systemWidth = m_systemTable->isVisible() ? m_systemTable->width() : pageWidth;
    const int channelWidth = m_channelTable->isVisible() ? m_channelTable->width() : pageWidth;
    // The scroll-bar extent of the channel table's style goes to channelTableColumns together with
    // both widths.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_channelTable);
    const std::array<int, kColumnCount> channel = channelTableColumns(systemWidth, channelWidth, scrollBar);
    for (int c = 0; c < kColumnCount; ++c)
        m_channelTable->setColumnWidth(c, std::max(0, channel[std::size_t(c)]));
    // A hidden system table keeps its last column widths, row heights and font until it is resized
    // while on show.
    if (!m_systemTable->isVisible())
        return;

    const SystemTableLayout system = systemTableResizeLayout(m_systemTable->width(), m_systemTable->height());
    for (int c = 0; c < kColumnCount; ++c)
        m_systemTable->setColumnWidth(c, std::max(0, system.columns[std::size_t(c)]));
    for (int r = 0; r < kSystemRows; ++r)
        m_systemTable->setRowHeight(r, std::max(0, system.rows[std::size_t(r)]));
    // The font is fitted only after the new row heights and column widths are set; every cell is
    // then centred again.
    fitSystemTableFont();
    for (int r = 0; r < kSystemRows; ++r)
        for (int c = 0; c < kColumnCount; ++c)
            m_systemTable->item(r, c)->setTextAlignment(Qt::AlignCenter);
}

}  // namespace kv7m
