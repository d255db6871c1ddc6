#pragma once

#include <QByteArray>
#include <QStringList>
#include <QWidget>

#include <cstdint>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace kv7m {

// Line monitor "Данные на линии RS": the received bytes, the received frames, and the address and
// command code of the last frame, while recording is switched on.
class LineMonitorWindow : public QWidget {
    Q_OBJECT
public:
    // The monitors keep at most this many lines each; the oldest go first.
    static constexpr int kMaxLines = 20000;

    explicit LineMonitorWindow(QWidget* parent = nullptr);

    bool isRecording() const { return m_recording; }

public slots:
    // Bytes as the line delivered them; kept only while recording.
    void bytesReceived(const QByteArray& bytes);
    // `frameText` is the frame's characters from ':' through CR LF; kept only while recording.
    void frameReceived(const QByteArray& frameText);
    void toggleRecording();
    void clearAll();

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

    QPlainTextEdit* m_bytesMemo;
    QPlainTextEdit* m_framesMemo;
    QLineEdit* m_addressBox;
    QLineEdit* m_codeBox;
    QPushButton* m_clearButton;
    QPushButton* m_recordButton;
    QTimer* m_flushTimer;
    bool m_recording = false;
    QByteArray m_pendingBytes;
    QStringList m_pendingFrames;
};

}  // namespace kv7m
