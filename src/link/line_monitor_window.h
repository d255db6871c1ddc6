#pragma once

#include <QByteArray>
#include <QStringList>
#include <QWidget>

#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace kv7m {

class FileChooser;
class Prompter;
class TrafficFilterModel;
class TrafficLogModel;

// Line monitor "Данные на линии RS". Its first page: the received bytes, the received frames, and
// the address and command code of the last frame, while recording is switched on. Its second
// page: the two-way traffic log, which the program keeps whether the window is open or not.
class LineMonitorWindow : public QWidget {
    Q_OBJECT
public:
    // The monitors keep at most this many lines each; the oldest go first.
    static constexpr int kMaxLines = 20000;

    LineMonitorWindow(TrafficLogModel& trafficLog, Prompter& prompter, FileChooser& files, QWidget* parent = nullptr);

    bool isRecording() const { return m_recording; }

public slots:
    // Bytes as the line delivered them; kept only while recording.
    void bytesReceived(const QByteArray& bytes);
    // `frameText` is the frame's characters from ':' through CR LF; kept only while recording.
    void frameReceived(const QByteArray& frameText);
    void toggleRecording();
    void clearAll();
    // Writes the traffic log's rows, as filtered, to a text file the user chooses.
    void saveTrafficLog();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Pending lines reach the memos in batches: a line per byte at 115200 baud would otherwise
    // keep the GUI thread busy redrawing.
    static constexpr int kFlushIntervalMs = 50;

    void scheduleFlush();
    void flushPending();
    void showRecordingState();
    QWidget* buildLinePage();
    QWidget* buildTrafficPage();
    void showTrafficState();
    void keepNewestRowInView();

    QPlainTextEdit* m_bytesMemo;
    QPlainTextEdit* m_framesMemo;
    QLineEdit* m_addressBox;
    QLineEdit* m_codeBox;
    QPushButton* m_clearButton;
    QPushButton* m_recordButton;
    QTimer* m_flushTimer;
    TrafficLogModel& m_trafficLog;
    Prompter& m_prompter;
    FileChooser& m_files;
    TrafficFilterModel* m_trafficFilter;
    QTableView* m_trafficView = nullptr;
    QComboBox* m_trafficFilterBox = nullptr;
    QPushButton* m_trafficPauseButton = nullptr;
    QLabel* m_trafficCountLabel = nullptr;
    bool m_followTraffic = true;
    bool m_recording = false;
    QByteArray m_pendingBytes;
    QStringList m_pendingFrames;
};

}  // namespace kv7m
