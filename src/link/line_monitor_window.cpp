/*
 * Shows serial line activity in an always-on-top window with two tabs. The first tab lists
 * received bytes, one hex pair per line, and received frames, and its two boxes show the address
 * and command code of the last frame. The second tab shows the shared traffic log through a
 * command filter. bytesReceived and frameReceived only queue text, and only while recording is on.
 * A single-shot timer later moves the queue into the memos in one batch. The traffic view follows
 * new rows only while its scroll bar sits at the end, and it keeps the user's place when old rows
 * are dropped.
 */
#include "link/line_monitor_window.h"

#include "common/clock.h"
#include "common/form_controls.h"
#include "common/text_file.h"
#include "common/window_placement.h"
#include "link/frame_codec.h"
#include "link/traffic_log.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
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
    // The caller must make sure that positions at and at + 1 exist; frameReceived checks the
    // length first.
    return hexPairValue(std::uint8_t(text[at]), std::uint8_t(text[at + 1]));
}

QLabel* captionLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    // The label becomes the buddy's keyboard mnemonic target, and its caption doubles as the
    // buddy's accessible name for screen readers.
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
    // The memo drops its oldest lines beyond kMaxLines by itself, and flushPending trims batches
    // to the same limit.
    memo->setMaximumBlockCount(LineMonitorWindow::kMaxLines);
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return memo;
}

QLineEdit* newBox(const QString& name, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    // Wide enough for a few decimal digits of an address or command code.
    box->setFixedWidth(41);
    return box;
}

}  // namespace

LineMonitorWindow::LineMonitorWindow(TrafficLogModel& trafficLog, Prompter& prompter, FileChooser& files,
                                     QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      m_flushTimer(new QTimer(this)),
      m_trafficLog(trafficLog),
      m_prompter(prompter),
      m_files(files),
      m_trafficFilter(new TrafficFilterModel(this))
{
    setObjectName(QStringLiteral("DataRSForm"));
    setWindowTitle(QStringLiteral("Данные на линии RS"));
    paintCream(this);

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("MonitorTabs"));
    tabs->addTab(buildLinePage(), QStringLiteral("Линия RS"));
    tabs->addTab(buildTrafficPage(), QStringLiteral("Журнал обмена"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(tabs);

    resize(907, 223);

    // Single-shot and started only when idle, so the first queued item sets the time of the next
    // batch.
    m_flushTimer->setSingleShot(true);
    m_flushTimer->setInterval(kFlushIntervalMs);
    connect(m_flushTimer, &QTimer::timeout, this, &LineMonitorWindow::flushPending);
    // These connections come after both pages are built, because the buttons exist only once
    // buildLinePage has run.
    connect(m_clearButton, &QPushButton::clicked, this, &LineMonitorWindow::clearAll);
    connect(m_recordButton, &QPushButton::clicked, this, &LineMonitorWindow::toggleRecording);

    // Sets the initial captions and count label, which needs both buttons and the filter model to
    // exist.
    showRecordingState();
    showTrafficState();
}

QWidget* LineMonitorWindow::buildLinePage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("LinePage"));
    m_bytesMemo = newMemo(QStringLiteral("LineRSMemo"), page);
    // Narrow and without a horizontal scroll bar: each line holds only two hex digits.
    m_bytesMemo->setFixedWidth(65);
    m_bytesMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_framesMemo = newMemo(QStringLiteral("DataRS"), page);
    m_addressBox = newBox(QStringLiteral("AdrBO"), page);
    m_codeBox = newBox(QStringLiteral("MsgNum"), page);
    m_clearButton = newButton("ClearButton", QStringLiteral("Очистить"), page);
    m_recordButton = newButton("RSDataReciv", QString(), page);

    auto* bytesColumn = new QVBoxLayout;
    bytesColumn->addWidget(captionLabel(QStringLiteral("Линия RS"), m_bytesMemo, page));
    bytesColumn->addWidget(m_bytesMemo, 1);

    auto* framesColumn = new QVBoxLayout;
    framesColumn->addWidget(captionLabel(QStringLiteral("Принятые посылки"), m_framesMemo, page));
    framesColumn->addWidget(m_framesMemo, 1);

    auto* boxes = new QHBoxLayout;
    boxes->addWidget(captionLabel(QStringLiteral("Адрес БО"), m_addressBox, page));
    boxes->addWidget(m_addressBox);
    boxes->addSpacing(8);
    boxes->addWidget(captionLabel(QStringLiteral("CMD"), m_codeBox, page));
    boxes->addWidget(m_codeBox);

    auto* controlsColumn = new QVBoxLayout;
    controlsColumn->addLayout(boxes);
    controlsColumn->addStretch(1);
    controlsColumn->addWidget(m_clearButton);
    controlsColumn->addWidget(m_recordButton);

    auto* layout = new QHBoxLayout(page);
    layout->addLayout(bytesColumn);
    layout->addLayout(framesColumn, 1);
    layout->addLayout(controlsColumn);
    return page;
}

QWidget* LineMonitorWindow::buildTrafficPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TrafficPage"));

    m_trafficFilter->setSourceModel(&m_trafficLog);
    m_trafficView = new QTableView(page);
    m_trafficView->setObjectName(QStringLiteral("TrafficView"));
    m_trafficView->setAccessibleName(QStringLiteral("Журнал обмена"));
    m_trafficView->setModel(m_trafficFilter);
    m_trafficView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_trafficView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_trafficView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_trafficView->setWordWrap(false);
    // A row per scroll step: dropping rows at the top moves the scroll bar by as many steps.
    m_trafficView->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_trafficView->verticalHeader()->hide();
    // Every row is one line: the view then never measures rows it does not show.
    m_trafficView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One line of text plus a 2-pixel margin, which fits the fixed row mode above.
    m_trafficView->verticalHeader()->setDefaultSectionSize(m_trafficView->fontMetrics().height() + 2);
    const QFontMetrics metrics = m_trafficView->fontMetrics();
    m_trafficView->setColumnWidth(TrafficLogModel::TimeColumn,
                                  metrics.horizontalAdvance(QStringLiteral("00.00.0000 00:00:00.000")) + 12);
    m_trafficView->setColumnWidth(TrafficLogModel::DirectionColumn,
                                  metrics.horizontalAdvance(QStringLiteral("Направление")) + 12);
    m_trafficView->setColumnWidth(TrafficLogModel::AddressColumn,
                                  metrics.horizontalAdvance(QStringLiteral("Адрес")) + 12);
    m_trafficView->setColumnWidth(TrafficLogModel::CommandColumn,
                                  metrics.horizontalAdvance(QStringLiteral("000 Сигнатура констант канала")) + 12);
    // Room for 48 digit widths; the last column still stretches to fill the view.
    m_trafficView->setColumnWidth(TrafficLogModel::DataColumn, metrics.horizontalAdvance(QLatin1Char('0')) * 48);
    m_trafficView->horizontalHeader()->setStretchLastSection(true);

    m_trafficPauseButton = newButton("TrafficPauseButton", QString(), page);
    auto* clearButton = newButton("TrafficClearButton", QStringLiteral("Очистить журнал"), page);
    auto* saveButton = newButton("TrafficSaveButton", QStringLiteral("Сохранить в файл..."), page);
    m_trafficFilterBox = new QComboBox(page);
    m_trafficFilterBox->setObjectName(QStringLiteral("TrafficFilterBox"));
    // This entry carries no data, so currentData is invalid and the filter is cleared.
    m_trafficFilterBox->addItem(QStringLiteral("Все команды"));
    for (const CommandName& command : m_trafficLog.catalogue()) {
        // Error replies are shown with the command they answer.
        if (command.code < 0x80)
            m_trafficFilterBox->addItem(QString::number(command.code) + QLatin1Char(' ') + command.name, command.code);
    }
    // This entry's data is kDamagedFrames rather than a command code, and the filter model takes
    // it through setCommand like any code.
    m_trafficFilterBox->addItem(QStringLiteral("Повреждённые кадры"), TrafficLogModel::kDamagedFrames);
    m_trafficCountLabel = new QLabel(page);
    m_trafficCountLabel->setObjectName(QStringLiteral("TrafficCountLabel"));

    auto* controls = new QHBoxLayout;
    controls->addWidget(captionLabel(QStringLiteral("Команда"), m_trafficFilterBox, page));
    controls->addWidget(m_trafficFilterBox);
    controls->addWidget(m_trafficCountLabel, 1);
    controls->addWidget(m_trafficPauseButton);
    controls->addWidget(clearButton);
    controls->addWidget(saveButton);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(controls);
    layout->addWidget(m_trafficView, 1);

    connect(m_trafficFilterBox, &QComboBox::currentIndexChanged, this, [this] {
        // The item data is the command code, for example 5 for the entry "5 name".
        const QVariant code = m_trafficFilterBox->currentData();
        m_trafficFilter->setCommand(code.isValid() ? std::optional<int>(code.toInt()) : std::nullopt);
        showTrafficState();
        // A new filter shows a different set of rows, so the view jumps back to following the
        // newest.
        m_followTraffic = true;
        keepNewestRowInView();
    });
    connect(m_trafficPauseButton, &QPushButton::clicked, this,
            [this] { m_trafficLog.setPaused(!m_trafficLog.isPaused()); });
    connect(clearButton, &QPushButton::clicked, &m_trafficLog, &TrafficLogModel::clear);
    connect(saveButton, &QPushButton::clicked, this, &LineMonitorWindow::saveTrafficLog);
    // The newest rows are followed only while the user has not scrolled away from the end.
    QScrollBar* bar = m_trafficView->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this,
            [this, bar](int value) { m_followTraffic = value >= bar->maximum(); });
    // Rows read by the user stay where they are while the oldest go at the top.
    connect(m_trafficFilter, &QAbstractItemModel::rowsRemoved, this,
            [this, bar](const QModelIndex&, int first, int last) {
                // Only removals at the top while the user reads are compensated: dropping rows 0
                // to 9 moves the bar back by 10 steps, one per row in per-item mode.
                if (!m_followTraffic && first == 0)
                    bar->setValue(bar->value() - (last - first + 1));
            });
    // The label's count is of filtered rows, and it is refreshed on every change in the log's
    // size.
    connect(&m_trafficLog, &TrafficLogModel::countChanged, this, [this] {
        showTrafficState();
        keepNewestRowInView();
    });
    return page;
}

void LineMonitorWindow::showTrafficState()
{
    // The caption names the action a click will take: resume while paused, pause otherwise.
    const QString caption = m_trafficLog.isPaused() ? QStringLiteral("Продолжить") : QStringLiteral("Пауза");
    m_trafficPauseButton->setText(caption);
    m_trafficPauseButton->setAccessibleName(caption);
    // Each optional part is added only when it applies, for example "Кадров: 120 (старых удалено:
    // 30), запись приостановлена".
    QString count = QStringLiteral("Кадров: ") + QString::number(m_trafficFilter->rowCount());
    if (m_trafficLog.droppedCount() > 0)
        count += QStringLiteral(" (старых удалено: ") + QString::number(m_trafficLog.droppedCount()) + QLatin1Char(')');
    if (m_trafficLog.isPaused())
        count += QStringLiteral(", запись приостановлена");
    if (m_trafficLog.skippedCount() > 0)
        count += QStringLiteral(", пропущено при паузе: ") + QString::number(m_trafficLog.skippedCount());
    m_trafficCountLabel->setText(count);
}

void LineMonitorWindow::keepNewestRowInView()
{
    // Skipped while hidden; showEvent calls this again, so the view catches up once the window is
    // shown.
    if (m_followTraffic && isVisible())
        m_trafficView->scrollToBottom();
}

void LineMonitorWindow::saveTrafficLog()
{
    // What is still waiting for the next batch belongs in the file too.
    m_trafficLog.flush();
    // The file name and the file text use the same moment, taken from the log's clock.
    const QDateTime now = m_trafficLog.clock().now();
    // Only the rows the current filter lets through go into the file.
    const QByteArray text = trafficLogFileText(*m_trafficFilter, now);
    saveTextFile(m_files, m_prompter, QStringLiteral("Журнал обмена (*.txt)"),
                 QStringLiteral("Журнал обмена ") + now.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")) +
                     QStringLiteral(".txt"),
                 text, QStringLiteral("Журнал обмена сохранён в файл "));
}

void LineMonitorWindow::bytesReceived(const QByteArray& bytes)
{
    // Bytes that arrive while recording is off are dropped, not kept for later.
    if (!m_recording)
        return;
    // Queued rather than shown at once, so a burst of bytes costs one memo update per batch.
    m_pendingBytes.append(bytes);
    scheduleFlush();
}

void LineMonitorWindow::frameReceived(const QByteArray& frameText)
{
    if (!m_recording)
        return;
    m_pendingFrames.append(frameLineText(frameText));
    scheduleFlush();

    // ':' plus the address and code pairs must be there to be decoded.
    if (frameText.size() < 5)
        return;
    // For ":0A05…" the boxes show address 10 and code 5, in decimal; frames from address 16 leave
    // the boxes unchanged, although they are still listed.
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
    // The timer is stopped and the queues are emptied too, so a pending batch cannot refill the
    // memos after they were cleared.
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
    // Recording stays off after the window closes until the user starts it again.
    m_recording = false;
    showRecordingState();
    // Queued lines still reach the memos, so reopening the window shows everything received before
    // it closed.
    flushPending();
    // The log is kept whether the window is open or not; a pause is only for reading it here.
    m_trafficLog.setPaused(false);
    event->accept();
}

void LineMonitorWindow::showEvent(QShowEvent* event)
{
    // A spontaneous show is the window system restoring the window; leave it where it was.
    if (!event->spontaneous())
        centreOnOwner(this);
    QWidget::showEvent(event);
    keepNewestRowInView();
}

void LineMonitorWindow::scheduleFlush()
{
    // Not restarted when already running, so steady traffic cannot postpone the batch
    // indefinitely.
    if (!m_flushTimer->isActive())
        m_flushTimer->start();
}

void LineMonitorWindow::flushPending()
{
    m_flushTimer->stop();

    // Lines that the memo would drop at once are not worth inserting.
    if (!m_pendingBytes.isEmpty()) {
        // Only the last kMaxLines bytes are rendered; when fewer are queued, first is 0 and all of
        // them are rendered.
        const qsizetype first = std::max<qsizetype>(0, m_pendingBytes.size() - kMaxLines);
        QString text;
        // Three characters per byte: two hex digits and a newline separator, for example byte 0x3A
        // becomes "3A".
        text.reserve((m_pendingBytes.size() - first) * 3);
        for (qsizetype i = first; i < m_pendingBytes.size(); ++i) {
            if (i != first)
                text.append(QLatin1Char('\n'));
            const auto byte = std::uint8_t(m_pendingBytes[i]);
            text.append(QLatin1Char(kHexDigits[byte >> 4]));
            text.append(QLatin1Char(kHexDigits[byte & 0x0F]));
        }
        // The queue is emptied before the memo is updated, so the next batch starts fresh.
        m_pendingBytes.clear();
        m_bytesMemo->appendPlainText(text);
    }
    if (!m_pendingFrames.isEmpty()) {
        const qsizetype first = std::max<qsizetype>(0, m_pendingFrames.size() - kMaxLines);
        // Joined into a single append so that the memo lays out one block of lines per batch.
        const QString text = m_pendingFrames.mid(first).join(QLatin1Char('\n'));
        m_pendingFrames.clear();
        m_framesMemo->appendPlainText(text);
    }
}

void LineMonitorWindow::showRecordingState()
{
    // The caption names the action a click will take, which is the opposite of the current state.
    const QString caption = m_recording ? QStringLiteral("Остановить прием") : QStringLiteral("Начать прием");
    m_recordButton->setText(caption);
    m_recordButton->setAccessibleName(caption);
}

}  // namespace kv7m
