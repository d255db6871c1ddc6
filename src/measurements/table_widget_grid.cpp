/*
 * Presents a table widget's cells through the CellGrid interface and fits the system table's font
 * to its columns. The grid creates items on first write and keeps the colour, style and picture
 * codes in user data roles beside what Qt draws, so reads give back the stored code. The fitter
 * measures cell texts at falling point sizes, keeps the widths it measured in per-size caches, and
 * then applies one size to the table and to every item.
 */
#include "measurements/table_widget_grid.h"

#include <QFontMetrics>

#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QTableWidget>
#include <algorithm>

namespace kv7m {

namespace {

// Private item roles keep the grid's own codes, which the foreground, font and icon alone would
// not give back.
constexpr int kColorRole = Qt::UserRole + 1;
constexpr int kStyleRole = Qt::UserRole + 2;
constexpr int kPictureRole = Qt::UserRole + 3;

QColor toQColor(VclColor color, const QPalette& palette)
{
    // The scroll-bar colour code always maps to a fixed light grey.
    if (color == color::ScrollBar)
        return QColor(0xC8, 0xC8, 0xC8);
    // Any other value with the top bit set takes the palette's text colour rather than a decoded
    // RGB.
    if (color & 0x80000000u)
        return palette.color(QPalette::Text);
    // The low byte is red, the next is green and the third is blue.
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// Draws a 16 by 16 hourglass from two triangles that meet at the centre; each call paints a new
// pixmap.
QIcon sandClockIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(90, 60, 20), 1.2));
    painter.setBrush(QColor(235, 200, 90));
    const QPointF hourglass[] = {{3, 1.5}, {13, 1.5}, {8, 8}, {13, 14.5}, {3, 14.5}, {8, 8}};
    painter.drawPolygon(hourglass, 6);
    return QIcon(pixmap);
}

}  // namespace

TableWidgetGrid::TableWidgetGrid(QTableWidget* table) : m_table(table) {}

// Only writers call this. It creates a centred item on demand, so readers see a missing cell as
// empty or default and never add items.
QTableWidgetItem* TableWidgetGrid::item(int row, int column) const
{
    QTableWidgetItem* cell = m_table->item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem;
        cell->setTextAlignment(Qt::AlignCenter);
        m_table->setItem(row, column, cell);
    }
    return cell;
}

int TableWidgetGrid::rowCount() const
{
    return m_table->rowCount();
}
void TableWidgetGrid::setRowCount(int rows)
{
    m_table->setRowCount(rows);
}
int TableWidgetGrid::columnCount() const
{
    return m_table->columnCount();
}

QString TableWidgetGrid::text(int row, int column) const
{
    const QTableWidgetItem* cell = m_table->item(row, column);
    return cell ? cell->text() : QString();
}

void TableWidgetGrid::setText(int row, int column, const QString& text)
{
    QTableWidgetItem* cell = item(row, column);
    // Skips an unchanged text, so the item is not marked as changed and the view does not repaint
    // for nothing.
    if (cell->text() != text)
        cell->setText(text);
}

VclColor TableWidgetGrid::fontColor(int row, int column) const
{
    const QTableWidgetItem* cell = m_table->item(row, column);
    const QVariant stored = cell ? cell->data(kColorRole) : QVariant();
    // A cell that has no stored code reads as the window-text colour.
    return stored.isValid() ? VclColor(stored.toUInt()) : color::WindowText;
}

void TableWidgetGrid::setFontColor(int row, int column, VclColor color)
{
    QTableWidgetItem* cell = item(row, column);
    cell->setData(kColorRole, uint(color));
    cell->setForeground(toQColor(color, m_table->palette()));
}

CellStyle TableWidgetGrid::fontStyle(int row, int column) const
{
    const QTableWidgetItem* cell = m_table->item(row, column);
    // A cell without the style role gives CellStyle(0), because toInt of an empty variant is 0.
    return cell ? CellStyle(cell->data(kStyleRole).toInt()) : CellStyle::Normal;
}

void TableWidgetGrid::setFontStyle(int row, int column, CellStyle style)
{
    QTableWidgetItem* cell = item(row, column);
    cell->setData(kStyleRole, int(style));
    QFont font = cell->font();
    font.setBold(style == CellStyle::Bold);
    font.setItalic(style == CellStyle::Italic);
    cell->setFont(font);
}

CellPicture TableWidgetGrid::picture(int row, int column) const
{
    const QTableWidgetItem* cell = m_table->item(row, column);
    return cell ? CellPicture(cell->data(kPictureRole).toInt()) : CellPicture::None;
}

void TableWidgetGrid::setPicture(int row, int column, CellPicture picture)
{
    QTableWidgetItem* cell = item(row, column);
    // The icon is only rebuilt when the picture code changes, which keeps repeated writes from a
    // streaming table cheap.
    if (CellPicture(cell->data(kPictureRole).toInt()) == picture)
        return;
    cell->setData(kPictureRole, int(picture));
    cell->setData(Qt::DecorationRole, picture == CellPicture::SandClock ? sandClockIcon() : QVariant());
}

// Clamping to 1..15 keeps every size that fit() tries inside the 16 caches of m_widths.
SystemTableFontFitter::SystemTableFontFitter(QTableWidget* table, int minimumPointSize)
    : m_table(table), m_minimum(std::clamp(minimumPointSize, 1, 15))
{
}

int SystemTableFontFitter::textWidth(int pointSize, const QFont& cellFont, const QString& text)
{
    QHash<QString, int>& widths = m_widths[pointSize];
    // The key joins the font family, a bold or normal marker and the text, so the same text in a
    // heading font and in a body font is measured apart.
    const QString key =
        cellFont.family() + (cellFont.bold() ? QStringLiteral("\x1fb\x1f") : QStringLiteral("\x1fn\x1f")) + text;
    const auto known = widths.constFind(key);
    if (known != widths.constEnd())
        return *known;
    // Measurements of texts long gone are dropped now and then.
    if (widths.size() > 4096)
        widths.clear();
    QFont font = cellFont;
    font.setPointSize(pointSize);
    const int width = QFontMetrics(font).horizontalAdvance(text);
    widths.insert(key, width);
    return width;
}

void SystemTableFontFitter::fit()
{
    // A cell's text keeps 5 pixels free, or what the style keeps around a cell's text if more.
    const int margin =
        std::max(5, 2 * (m_table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_table) + 1) + 1);
    int size = 15;
    // `size` carries on from column to column and never goes back up, so it ends at the smallest
    // size that any of columns 0..9 needs. Example: column 0 fits at 15 and column 3 needs 11, so
    // the result is 11.
    for (int column = 0; column < 10 && column < m_table->columnCount(); ++column) {
        const int room = m_table->columnWidth(column) - margin;
        for (;;) {
            bool fits = true;
            for (int row = 0; row < m_table->rowCount() && fits; ++row) {
                const QTableWidgetItem* cell = m_table->item(row, column);
                // Measured as drawn, in the cell's own font (the headings are bold Tahoma).
                if (cell && textWidth(size, cell->font(), cell->text()) > room)
                    fits = false;
            }
            // At the minimum the loop stops even if texts still overflow.
            if (fits || size <= m_minimum)
                break;
            --size;
        }
    }
    // m_size starts at 0, so the first call always applies a size.
    if (size == m_size)
        return;
    m_size = size;
    QFont font = m_table->font();
    font.setPointSize(size);
    m_table->setFont(font);
    // Each item's own font is also set, because items that carry a font do not follow the table's
    // font.
    for (int row = 0; row < m_table->rowCount(); ++row) {
        for (int column = 0; column < m_table->columnCount(); ++column) {
            if (QTableWidgetItem* cell = m_table->item(row, column)) {
                QFont cellFont = cell->font();
                cellFont.setPointSize(size);
                cell->setFont(cellFont);
            }
        }
    }
}

}  // namespace kv7m
