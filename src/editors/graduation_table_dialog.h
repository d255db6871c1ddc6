#pragma once

#include "common/tool_dialog.h"

class QComboBox;
class QPushButton;

namespace kv7m {

class FileChooser;
class PointTableEditor;
class TableExchange;
class UnitSession;

// Window "Градуировочные таблицы": per channel, the graduation table (level to volume) between its
// grid, the unit, the unit's settings file and text files.
class GraduationTableDialog : public ToolDialog {
    Q_OBJECT
public:
    GraduationTableDialog(UnitSession& session, TableExchange& exchange, FileChooser& files, QWidget* parent = nullptr);

    // Menu "Градуировочные таблицы": the current unit's table of the chosen channel from its file,
    // then the window; nothing when the current address is no number (reported).
    void openForCurrentUnit();

    int channelIndex() const;
    PointTableEditor& editor() { return *m_editor; }

private:
    UnitSession& m_session;
    QComboBox* m_channel;
    PointTableEditor* m_editor;
    QPushButton* m_close;
};

}  // namespace kv7m
