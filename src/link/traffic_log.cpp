/*
 * Keeps a bounded, batched table of the frames sent and received, for a view, a per-command filter
 * and a saved text file. add() decodes each wire text once into a TrafficEntry and queues it in
 * m_pending. A single-shot 50 ms timer then calls flush(), which trims the oldest rows so that the
 * rows plus the queue fit the capacity, and inserts the whole queue as one block. While paused,
 * add() only counts what passes. TrafficFilterModel reads CommandRole to keep one command's rows,
 * and trafficLogFileText writes out whatever a model shows.
 */
#include "link/traffic_log.h"

#include "common/clock.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>

namespace kv7m {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr std::uint8_t kErrorBit = 0x80;

// ':' + address pair + code pair.
constexpr qsizetype kHeaderChars = 5;
// The LRC pair at the end of a good frame.
constexpr qsizetype kLrcChars = 2;

QString directionText(TrafficDirection direction)
{
    return direction == TrafficDirection::Sent ? QStringLiteral("ПК→БО") : QStringLiteral("БО→ПК");
}

// The data bytes of a good frame as spaced hex pairs, read from its wire text.
QString dataText(const TrafficEntry& entry)
{
    if (entry.check != FrameCheck::Good)
        return {};
    const qsizetype end = entry.wire.size() - kLrcChars;
    QString text;
    // Each data byte takes two digits and a space. For example, ":0103AABBCC12" has size 13, so
    // end is 11 and the reserve is (11-5)/2*3 = 9 characters, for "AA BB CC". std::max keeps a
    // wire shorter than its header from giving a negative reserve.
    text.reserve(std::max<qsizetype>(0, (end - kHeaderChars) / 2 * 3));
    // The loop stops at i + 1 < end, so an odd character left before the LRC is not shown. Each
    // pair is decoded and then written back through kHexDigits.
    for (qsizetype i = kHeaderChars; i + 1 < end; i += 2) {
        if (!text.isEmpty())
            text.append(QLatin1Char(' '));
        const std::uint8_t byte = hexPairValue(std::uint8_t(entry.wire[i]), std::uint8_t(entry.wire[i + 1]));
        text.append(QLatin1Char(kHexDigits[byte >> 4]));
        text.append(QLatin1Char(kHexDigits[byte & 0x0F]));
    }
    return text;
}

}  // namespace

QString frameLineText(const QByteArray& frameText)
{
    // Characters below 0x20 map to U+2400 plus their code, and DEL maps to U+2421. A stray CR
    // inside a damaged frame therefore shows as U+240D and does not break the row.
    QString line = QString::fromLatin1(frameText.endsWith("\r\n") ? frameText.chopped(2) : frameText);
    for (QChar& c : line) {
        if (c.unicode() < 0x20)
            c = QChar(0x2400 + c.unicode());
        else if (c.unicode() == 0x7F)
            c = QChar(0x2421);
    }
    return line;
}

// The capacity is clamped to at least 1, so a zero or negative value still keeps the newest frame.
TrafficLogModel::TrafficLogModel(QList<CommandName> catalogue, const Clock& clock, QObject* parent, int capacity)
    : QAbstractTableModel(parent),
      m_catalogue(std::move(catalogue)),
      m_clock(clock),
      m_capacity(std::max(1, capacity)),
      m_batchTimer(new QTimer(this))
{
    m_batchTimer->setObjectName(QStringLiteral("TrafficBatchTimer"));
    // Callers start the timer only when it is idle. Frames arriving within the interval join the
    // current batch instead of pushing the flush further back.
    m_batchTimer->setSingleShot(true);
    m_batchTimer->setInterval(kBatchIntervalMs);
    connect(m_batchTimer, &QTimer::timeout, this, &TrafficLogModel::flush);
}

void TrafficLogModel::addSent(const QByteArray& wireText)
{
    add(TrafficDirection::Sent, wireText);
}

void TrafficLogModel::addReceived(const QByteArray& wireText)
{
    add(TrafficDirection::Received, wireText);
}

void TrafficLogModel::add(TrafficDirection direction, const QByteArray& wireText)
{
    if (m_paused) {
        // Told with the next batch, not frame by frame.
        ++m_skipped;
        // Skipped frames still start the timer, so the next flush emits countChanged and the count
        // is seen.
        if (!m_batchTimer->isActive())
            m_batchTimer->start();
        return;
    }
    TrafficEntry entry;
    // The time is taken on arrival, not at flush, so every frame in a batch keeps its own
    // millisecond.
    entry.msecsSinceEpoch = m_clock.now().toMSecsSinceEpoch();
    entry.direction = direction;
    const DecodedFrame decoded = decodeFrame(wireText);
    entry.check = decoded.check;
    entry.address = decoded.frame.address;
    entry.code = decoded.frame.code;
    // decodeFrame gets the full text, but the stored wire drops CR LF, as TrafficEntry::wire
    // expects.
    entry.wire = wireText.endsWith("\r\n") ? wireText.chopped(2) : wireText;
    // Waiting frames are bounded too: more than the log holds would be pushed out at once.
    if (qsizetype(m_pending.size()) >= m_capacity) {
        m_pending.pop_front();
        ++m_dropped;
    }
    m_pending.push_back(std::move(entry));
    if (!m_batchTimer->isActive())
        m_batchTimer->start();
}

void TrafficLogModel::flush()
{
    m_batchTimer->stop();
    if (m_pending.empty()) {
        // Only frames skipped while paused to tell.
        emit countChanged();
        return;
    }
    // Example: with capacity 5, four rows and three pending, overflow is 2. Rows 0–1 are removed,
    // then rows 2–4 are inserted. The queue alone never exceeds the capacity, so removing at most
    // every row is enough.
    const qsizetype overflow = qsizetype(m_entries.size() + m_pending.size()) - m_capacity;
    if (overflow > 0) {
        const int removed = int(std::min<qsizetype>(overflow, qsizetype(m_entries.size())));
        if (removed > 0) {
            beginRemoveRows({}, 0, removed - 1);
            m_entries.erase(m_entries.begin(), m_entries.begin() + removed);
            endRemoveRows();
            m_dropped += removed;
        }
    }
    const int first = int(m_entries.size());
    // The queue is known not to be empty here, so the inserted range is never reversed.
    beginInsertRows({}, first, first + int(m_pending.size()) - 1);
    std::move(m_pending.begin(), m_pending.end(), std::back_inserter(m_entries));
    m_pending.clear();
    endInsertRows();
    emit countChanged();
}

void TrafficLogModel::setPaused(bool paused)
{
    // Flushing first puts frames already taken into the rows before intake stops.
    if (paused)
        flush();
    m_paused = paused;
    emit countChanged();
}

void TrafficLogModel::clear()
{
    // Stopping the timer drops the pending batch along with the rows. A model reset replaces the
    // per-row removals.
    m_batchTimer->stop();
    beginResetModel();
    m_entries.clear();
    m_pending.clear();
    m_dropped = 0;
    m_skipped = 0;
    endResetModel();
    emit countChanged();
}

// This is a linear search, so for a duplicated code the first catalogue entry wins.
std::optional<QString> TrafficLogModel::nameOf(std::uint8_t code) const
{
    for (const CommandName& c : m_catalogue) {
        if (c.code == code)
            return c.name;
    }
    return std::nullopt;
}

QString TrafficLogModel::commandText(const TrafficEntry& entry) const
{
    switch (entry.check) {
    case FrameCheck::Failed:
        return QStringLiteral("повреждённый кадр");
    case FrameCheck::NoCommand:
        return QStringLiteral("кадр без команды");
    case FrameCheck::Good:
        break;
    }
    const QString number = QString::number(entry.code);
    if (const std::optional<QString> name = nameOf(entry.code))
        return number + QLatin1Char(' ') + *name;
    // A code not in the catalogue with its top bit set is read as an error reply. For example, 131
    // gives request 131 & ~0x80 = 3, and that command's name is added if it is known.
    if (entry.code & kErrorBit) {
        const std::uint8_t request = entry.code & ~kErrorBit;
        const std::optional<QString> name = nameOf(request);
        return number + QStringLiteral(" ошибка команды ") + QString::number(request) +
               (name ? QLatin1Char(' ') + *name : QString());
    }
    return number;
}

QString TrafficLogModel::text(const TrafficEntry& entry, int column) const
{
    switch (column) {
    case TimeColumn:
        return QDateTime::fromMSecsSinceEpoch(entry.msecsSinceEpoch)
            .toString(QStringLiteral("dd.MM.yyyy HH:mm:ss.zzz"));
    case DirectionColumn:
        return directionText(entry.direction);
    case AddressColumn:
        // A frame that failed its check has no address worth showing, so the cell stays empty.
        return entry.check == FrameCheck::Failed ? QString() : QString::number(entry.address);
    case CommandColumn:
        return commandText(entry);
    case DataColumn:
        return dataText(entry);
    case FrameColumn:
        return frameLineText(entry.wire);
    default:
        return {};
    }
}

int TrafficLogModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

int TrafficLogModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TrafficLogModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TrafficEntry& e = entry(index.row());
    if (role == Qt::DisplayRole)
        return text(e, index.column());
    if (role == CommandRole)
        return e.check == FrameCheck::Good ? int(e.code & ~kErrorBit) : kDamagedFrames;
    return {};
}

QVariant TrafficLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case TimeColumn:
        return QStringLiteral("Время");
    case DirectionColumn:
        return QStringLiteral("Направление");
    case AddressColumn:
        return QStringLiteral("Адрес");
    case CommandColumn:
        return QStringLiteral("Команда");
    case DataColumn:
        return QStringLiteral("Данные");
    case FrameColumn:
        return QStringLiteral("Кадр");
    default:
        return {};
    }
}

void TrafficFilterModel::setCommand(std::optional<int> command)
{
    // An unchanged command returns early, so the proxy does not filter all rows again.
    if (command == m_command)
        return;
    m_command = command;
    invalidateFilter();
}

bool TrafficFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (!m_command)
        return true;
    // CommandRole does not depend on the column, so column 0 serves for the whole row.
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return sourceModel()->data(index, TrafficLogModel::CommandRole).toInt() == *m_command;
}

// Only the model's own rows are written, so passing the filter proxy saves just the filtered rows.
// The title time has seconds, not milliseconds.
QByteArray trafficLogFileText(const QAbstractItemModel& model, const QDateTime& savedAt)
{
    const QString eol = QStringLiteral("\r\n");
    QString text =
        QStringLiteral("Журнал обмена, сохранён ") + savedAt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) + eol;
    const int columns = model.columnCount();
    QStringList cells;
    for (int c = 0; c < columns; ++c)
        cells << model.headerData(c, Qt::Horizontal).toString();
    text += cells.join(QLatin1Char('\t')) + eol;
    for (int r = 0; r < model.rowCount(); ++r) {
        cells.clear();
        for (int c = 0; c < columns; ++c)
            cells << model.index(r, c).data().toString();
        text += cells.join(QLatin1Char('\t')) + eol;
    }
    return text.toUtf8();
}

}  // namespace kv7m
