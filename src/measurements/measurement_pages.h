#pragma once

#include <QTabWidget>

#include <memory>

class QComboBox;
class QTableWidget;

namespace kv7m {

class CellGrid;
class SystemTableFontFitter;
class TableWidgetGrid;

// The main window's two measurement pages: "По системе", a row per channel, and "По каналу", the
// selected channel's rows of the day. Both tables keep their column widths to the page's width.
class MeasurementPages : public QTabWidget {
    Q_OBJECT
public:
    explicit MeasurementPages(QWidget* parent = nullptr);
    ~MeasurementPages() override;

    CellGrid& systemGrid();
    CellGrid& channelGrid();
    int selectedChannel() const;

    // Shrinks the system table's font until its texts fit.
    void fitSystemTableFont();

signals:
    void channelSelected(int channelIndex);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutTablesOnResize();

    QTableWidget* m_systemTable;
    QTableWidget* m_channelTable;
    QComboBox* m_channelSelector;
    std::unique_ptr<TableWidgetGrid> m_systemGrid;
    std::unique_ptr<TableWidgetGrid> m_channelGrid;
    std::unique_ptr<SystemTableFontFitter> m_fontFitter;
};

}  // namespace kv7m
