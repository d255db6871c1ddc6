/*
 * Checks SystemTableFontFitter, which chooses one point size for every cell of a 9 by 11
 * QTableWidget so the texts fit their columns. The size stays between 6 and 15 points. makeTable
 * fills every cell with the same short number and puts a longer bold heading in cell (0, 3). The
 * test then varies column widths to reach the upper bound, a size in between, and the lower bound.
 */
#include "measurements/table_widget_grid.h"

#include <QFontMetrics>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace kv7m;

namespace {

// Returns a new table the caller owns. The test wraps each one in a unique_ptr.
QTableWidget* makeTable(int columnWidth)
{
    auto* table = new QTableWidget(9, 11);
    for (int c = 0; c < 11; ++c) {
        table->setColumnWidth(c, columnWidth);
        for (int r = 0; r < 9; ++r)
            table->setItem(r, c, new QTableWidgetItem(QStringLiteral("12,34")));
    }
    // The heading is bold and longer than the other texts. At narrow widths it sets the size, but
    // only if it is measured in its own font.
    QFont heading(QStringLiteral("Tahoma"));
    heading.setBold(true);
    auto* longHeading = new QTableWidgetItem(QStringLiteral("Плотность, кг/м3"));
    longHeading->setFont(heading);
    table->setItem(0, 3, longHeading);
    return table;
}

TEST(SystemTableFontFitter, ShrinksUntilTheTextsFitButNotBelowTheBound)
{
    // Wide columns: 15 points.
    std::unique_ptr<QTableWidget> wide(makeTable(400));
    SystemTableFontFitter wideFitter(wide.get());
    wideFitter.fit();
    EXPECT_EQ(wideFitter.pointSize(), 15);
    // fit() applies the chosen size to the items as well as reporting it.
    EXPECT_EQ(wide->item(5, 5)->font().pointSize(), 15) << "every cell takes the size";

    // Narrow columns: the bold heading decides, measured in its own font, and fits when drawn.
    std::unique_ptr<QTableWidget> narrow(makeTable(110));
    SystemTableFontFitter fitter(narrow.get());
    fitter.fit();
    EXPECT_LT(fitter.pointSize(), 15);
    EXPECT_GE(fitter.pointSize(), 6);
    QFont drawn = narrow->item(0, 3)->font();
    EXPECT_TRUE(drawn.bold());
    // After fitting, the bold heading as drawn must leave at least 5 pixels of the 110-pixel
    // column.
    EXPECT_LE(QFontMetrics(drawn).horizontalAdvance(narrow->item(0, 3)->text()), 110 - 5);

    // Columns no text fits at any size: the bound holds.
    std::unique_ptr<QTableWidget> tiny(makeTable(8));
    SystemTableFontFitter tinyFitter(tiny.get());
    tinyFitter.fit();
    EXPECT_EQ(tinyFitter.pointSize(), 6);
    // Column 10 is never measured.
    std::unique_ptr<QTableWidget> lastColumn(makeTable(400));
    // Only column 10 is too narrow here. The result is still 15, so that column does not limit the
    // size.
    lastColumn->setColumnWidth(10, 8);
    SystemTableFontFitter lastFitter(lastColumn.get());
    lastFitter.fit();
    EXPECT_EQ(lastFitter.pointSize(), 15);
}

}  // namespace
