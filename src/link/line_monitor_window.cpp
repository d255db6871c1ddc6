#include "link/line_monitor_window.h"

#include "common/form_controls.h"
#include "common/window_placement.h"
#include "link/frame_codec.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace kv7m {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Frames from unit address 16 are not taken as the last unit's address and code.
constexpr int kIgnoredAddress = 16;

// Same digit rule as the frame codec, so the boxes show what the dispatcher will decode.
int hexPair(const QByteArray& text, qsizetype at)
{
    return hexPairValue(std::uint8_t(text[at]), std::uint8_t(text[at + 1]));
}

// One frame must stay one memo line, so control characters inside a damaged frame are shown
// as their Unicode control pictures instead of breaking the line.
QString frameLine(const QByteArray& frameText)
{
    QByteArray body = frameText;
    if (body.endsWith("\r\n"))
        body.chop(2);
    QString line = QString::fromLatin1(body);
    for (QChar& c : line) {
        if (c.unicode() < 0x20)
            c = QChar(0x2400 + c.unicode());
        else if (c.unicode() == 0x7F)
            c = QChar(0x2421);
    }
    return line;
}

QLabel* captionLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    buddy->setAccessibleName(text);
    return label;
}

QPlainTextEdit* newMemo(const QString& name, QWidget* parent)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setMaximumBlockCount(LineMonitorWindow::kMaxLines);
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return memo;
}

QLineEdit* newBox(const QString& name, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setFixedWidth(41);
    return box;
}

}  // namespace

LineMonitorWindow::LineMonitorWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_flushTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("DataRSForm"));
    setWindowTitle(QStringLiteral("Данные на линии RS"));
    paintCream(this);

    m_bytesMemo = newMemo(QStringLiteral("LineRSMemo"), this);
    m_bytesMemo->setFixedWidth(65);
    m_bytesMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_framesMemo = newMemo(QStringLiteral("DataRS"), this);
    m_addressBox = newBox(QStringLiteral("AdrBO"), this);
    m_codeBox = newBox(QStringLiteral("MsgNum"), this);
    m_clearButton = newButton("ClearButton", QStringLiteral("Очистить"), this);
    m_recordButton = newButton("RSDataReciv", QString(), this);

    auto* bytesColumn = new QVBoxLayout;
    bytesColumn->addWidget(captionLabel(QStringLiteral("Линия RS"), m_bytesMemo, this));
    bytesColumn->addWidget(m_bytesMemo, 1);

    auto* framesColumn = new QVBoxLayout;
    framesColumn->addWidget(captionLabel(QStringLiteral("Принятые посылки"), m_framesMemo, this));
    framesColumn->addWidget(m_framesMemo, 1);

    auto* boxes = new QHBoxLayout;
    boxes->addWidget(captionLabel(QStringLiteral("Адрес БО"), m_addressBox, this));
    boxes->addWidget(m_addressBox);
    boxes->addSpacing(8);
    boxes->addWidget(captionLabel(QStringLiteral("CMD"), m_codeBox, this));
    boxes->addWidget(m_codeBox);

    auto* controlsColumn = new QVBoxLayout;
    controlsColumn->addLayout(boxes);
    controlsColumn->addStretch(1);
    controlsColumn->addWidget(m_clearButton);
    controlsColumn->addWidget(m_recordButton);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(bytesColumn);
    layout->addLayout(framesColumn, 1);
    layout->addLayout(controlsColumn);

    resize(907, 223);

    m_flushTimer->setSingleShot(true);
    m_flushTimer->setInterval(kFlushIntervalMs);
    connect(m_flushTimer, &QTimer::timeout, this, &LineMonitorWindow::flushPending);
    connect(m_clearButton, &QPushButton::clicked, this, &LineMonitorWindow::clearAll);
    connect(m_recordButton, &QPushButton::clicked, this, &LineMonitorWindow::toggleRecording);

    showRecordingState();
}

void LineMonitorWindow::bytesReceived(const QByteArray& bytes)
{
    if (!m_recording)
        return;
    m_pendingBytes.append(bytes);
    scheduleFlush();
}

void LineMonitorWindow::frameReceived(const QByteArray& frameText)
{
    if (!m_recording)
        return;
    m_pendingFrames.append(frameLine(frameText));
    scheduleFlush();

    // ':' plus the address and code pairs must be there to be decoded.
    if (frameText.size() < 5)
        return;
    const int address = hexPair(frameText, 1);
    if (address == kIgnoredAddress)
        return;
    m_addressBox->setText(QString::number(address));
    m_codeBox->setText(QString::number(hexPair(frameText, 3)));
}

void LineMonitorWindow::toggleRecording()
{
    m_recording = !m_recording;
    showRecordingState();
}

void LineMonitorWindow::clearAll()
{
    m_flushTimer->stop();
    m_pendingBytes.clear();
    m_pendingFrames.clear();
    m_bytesMemo->clear();
    m_framesMemo->clear();
    m_addressBox->clear();
    m_codeBox->clear();
}

void LineMonitorWindow::closeEvent(QCloseEvent* event)
{
    m_recording = false;
    showRecordingState();
    flushPending();
    event->accept();
}

void LineMonitorWindow::showEvent(QShowEvent* event)
{
    // A spontaneous show is the window system restoring the window; leave it where it was.
    if (!event->spontaneous())
        centreOnOwner(this);
    QWidget::showEvent(event);
}

void LineMonitorWindow::scheduleFlush()
{
    if (!m_flushTimer->isActive())
        m_flushTimer->start();
}

void LineMonitorWindow::flushPending()
{
    m_flushTimer->stop();

    // Lines that the memo would drop at once are not worth inserting.
    if (!m_pendingBytes.isEmpty()) {
        const qsizetype first = std::max<qsizetype>(0, m_pendingBytes.size() - kMaxLines);
        QString text;
        text.reserve((m_pendingBytes.size() - first) * 3);
        for (qsizetype i = first; i < m_pendingBytes.size(); ++i) {
            if (i != first)
                text.append(QLatin1Char('\n'));
            const auto byte = std::uint8_t(m_pendingBytes[i]);
            text.append(QLatin1Char(kHexDigits[byte >> 4]));
            text.append(QLatin1Char(kHexDigits[byte & 0x0F]));
        }
        m_pendingBytes.clear();
        m_bytesMemo->appendPlainText(text);
    }
    if (!m_pendingFrames.isEmpty()) {
        const qsizetype first = std::max<qsizetype>(0, m_pendingFrames.size() - kMaxLines);
        const QString text = m_pendingFrames.mid(first).join(QLatin1Char('\n'));
        m_pendingFrames.clear();
        m_framesMemo->appendPlainText(text);
    }
}

void LineMonitorWindow::showRecordingState()
{
    const QString caption = m_recording ? QStringLiteral("Остановить прием") : QStringLiteral("Начать прием");
    m_recordButton->setText(caption);
    m_recordButton->setAccessibleName(caption);
}

}  // namespace kv7m
