#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QTableView;

namespace kv7m {

class PointTableEditor;

// The names and captions a point table's controls have in their window.
struct PointTablePanelNames {
    struct Button {
        const char* name;
        QString caption;
    };
    const char* grid;
    Button write;
    Button read;
    Button signature;
    Button saveText;
    Button loadText;
    // The volume unit check box, for graduation tables only.
    const char* volumeBox = nullptr;
    // Column widths; 0 fits the column's heading.
    int firstWidth = 0;
    int secondWidth = 0;
};

// A point table's grid with its buttons: the same controls in the extended-table tab and in the
// graduation-table window.
class PointTablePanel : public QWidget {
    Q_OBJECT
public:
    PointTablePanel(PointTableEditor& editor, const PointTablePanelNames& names, QWidget* parent = nullptr);

    QTableView* grid() const { return m_grid; }

private:
    QTableView* m_grid;
    QCheckBox* m_volumeBox = nullptr;
};

namespace point_table_text {
inline const QString VolumeBox = QStringLiteral("Объем резервуара превышает 50 000 литров");
}  // namespace point_table_text

}  // namespace kv7m
