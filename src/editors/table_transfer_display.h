#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace kv7m {

class PointTableEditor;

// What a table transfer shows while it runs: its action ("Запись", "Чтение") and its progress
// over the eleven frames; hidden when idle.
class TableTransferDisplay : public QWidget {
    Q_OBJECT
public:
    explicit TableTransferDisplay(PointTableEditor& editor, QWidget* parent = nullptr);

signals:
    // A transfer of the editor's table started (true) or ended (false).
    void transferRunning(bool running);

private:
    void showTransfer(const QString& action);
    void hideTransfer();

    QLabel* m_action;
    QProgressBar* m_progress;
};

}  // namespace kv7m
