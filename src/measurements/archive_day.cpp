#include "measurements/archive_day.h"

#include "measurements/number_format.h"

#include <QFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>
#include <utility>

namespace kv7m {

namespace {

constexpr std::size_t kCellsPerLine = 11;
constexpr std::size_t kTimeCell = 1;
// Moisture, density, T1 and T2 come first; period, CS1 and CS2 are numbers too.
constexpr std::size_t kFirstValueCell = 2;
constexpr std::size_t kLastNumberCell = 8;
// A channel without signal has dashes from the time up to the alarm.
constexpr std::size_t kLastDashedCell = 9;
// Longer than any number the program writes; a longer cell is not a number.
constexpr std::size_t kMaxNumberLength = 40;
// No record line is shorter: eleven TABs, a time and CR LF.
constexpr std::size_t kShortestRecordLine = 32;

using Cells = std::array<std::string_view, kCellsPerLine>;

// A line (without its CR LF) of exactly eleven cells, each ended by a TAB. Control bytes never
// come from the writer: they mark junk.
bool splitCells(std::string_view line, Cells& cells)
{
    std::size_t count = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if (byte == '\t') {
            if (count == kCellsPerLine)
                return false;
            cells[count++] = line.substr(start, i - start);
            start = i + 1;
        } else if (byte < 0x20 || byte == 0x7F) {
            return false;
        }
    }
    return count == kCellsPerLine && start == line.size();
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int twoDigitValue(std::string_view text, std::size_t at)
{
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// "HH:MM:SS" as a second of the day.
std::optional<int> parseTime(std::string_view text)
{
    if (text.size() != 8 || text[2] != ':' || text[5] != ':')
        return std::nullopt;
    constexpr std::size_t kDigitsAt[] = {0, 1, 3, 4, 6, 7};
    if (!std::all_of(std::begin(kDigitsAt), std::end(kDigitsAt), [&](std::size_t at) { return isDigit(text[at]); }))
        return std::nullopt;
    const int hours = twoDigitValue(text, 0);
    const int minutes = twoDigitValue(text, 3);
    const int seconds = twoDigitValue(text, 6);
    if (hours > 23 || minutes > 59 || seconds > 59)
        return std::nullopt;
    return hours * 3600 + minutes * 60 + seconds;
}

// The largest magnitude a unit's moisture, density or temperature is written with: a 16-bit
// density in tenths.
constexpr double kMostPlottedMagnitude = 6553.5;

// A number in the general format with '.' or ',' as the decimal separator, or "-" for none (NaN).
// Only digits reach the conversion: it would take "inf" and "nan" too.
bool parseNumber(std::string_view text, double& value)
{
    if (text == "-") {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (text.empty() || text.size() > kMaxNumberLength)
        return false;
    char normal[kMaxNumberLength];
    std::size_t length = 0;
    std::size_t at = 0;
    const auto copyDigits = [&] {
        const std::size_t from = at;
        while (at < text.size() && isDigit(text[at]))
            normal[length++] = text[at++];
        return at - from;
    };
    if (text[at] == '-' || text[at] == '+') {
        if (text[at] == '-')
            normal[length++] = '-';
        ++at;
    }
    std::size_t digits = copyDigits();
    if (at < text.size() && (text[at] == ',' || text[at] == '.')) {
        normal[length++] = '.';
        ++at;
        digits += copyDigits();
    }
    if (digits == 0)
        return false;
    if (at < text.size() && (text[at] == 'E' || text[at] == 'e')) {
        normal[length++] = 'e';
        ++at;
        if (at < text.size() && (text[at] == '-' || text[at] == '+'))
            normal[length++] = text[at++];
        if (copyDigits() == 0)
            return false;
    }
    if (at != text.size())
        return false;
    const std::from_chars_result result = std::from_chars(normal, normal + length, value);
    return result.ec == std::errc() && result.ptr == normal + length;
}

bool dashedUpToAlarm(const Cells& cells)
{
    return std::all_of(cells.begin() + kTimeCell, cells.begin() + kLastDashedCell + 1,
                       [](std::string_view cell) { return cell == "-"; });
}

}  // namespace

ArchiveDay parseArchiveDay(QByteArrayView bytes)
{
    ArchiveDay day;
    std::vector<ArchiveRecord>& records = day.records;
    const char* const data = bytes.data();
    const auto size = std::size_t(bytes.size());
    records.reserve(std::min<std::size_t>(size / kShortestRecordLine, 4 * kSecondsPerDay));

    Cells cells;
    bool inOrder = true;
    bool firstLine = true;
    std::size_t at = 0;
    while (at < size) {
        const auto* found = static_cast<const char*>(std::memchr(data + at, '\n', size - at));
        const std::size_t end = found ? std::size_t(found - data) : size;
        std::string_view line(data + at, end - at);
        at = found ? end + 1 : size;
        // The first line is the heading; should the heading be lost, a record there still counts.
        const bool mayBeHeading = std::exchange(firstLine, false);

        // Without its CR LF a line was cut short, by a crash while writing or by the end of a
        // foreign file.
        if (!found || line.empty() || line.back() != '\r') {
            ++day.damagedLines;
            continue;
        }
        // A crash between CR and LF leaves a CR that the next line's CR LF follows.
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!splitCells(line, cells)) {
            ++day.damagedLines;
            continue;
        }
        const std::optional<int> second = parseTime(cells[kTimeCell]);
        if (!second) {
            if (dashedUpToAlarm(cells))
                ++day.noSignalLines;
            else if (!mayBeHeading)
                ++day.damagedLines;
            continue;
        }
        ArchiveRecord record;
        record.second = *second;
        bool numbers = true;
        for (std::size_t cell = kFirstValueCell; cell <= kLastNumberCell && numbers; ++cell) {
            double value = 0;
            numbers = parseNumber(cells[cell], value);
            if (cell < kFirstValueCell + kQuantityCount) {
                // Far beyond anything a unit measures: not a record of this program's.
                numbers = numbers && !(std::abs(value) > kMostPlottedMagnitude);
                record.values[cell - kFirstValueCell] = value;
            }
        }
        if (!numbers) {
            ++day.damagedLines;
            continue;
        }
        if (!records.empty() && records.back().second > record.second)
            inOrder = false;
        records.push_back(record);
    }
    records.shrink_to_fit();
    // The PC's clock may step back: time order for the plot and the search, ties in file order.
    if (!inOrder) {
        std::stable_sort(records.begin(), records.end(),
                         [](const ArchiveRecord& a, const ArchiveRecord& b) { return a.second < b.second; });
    }
    return day;
}

ArchiveDayFile readArchiveDay(const QString& path, qint64 maxBytes)
{
    ArchiveDayFile result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    if (file.size() > maxBytes) {
        result.status = ArchiveDayStatus::TooLarge;
        return result;
    }
    // Today's file may grow while it is read, and a device has no size: read in pieces up to the
    // limit rather than trusting the size.
    constexpr qint64 kPiece = 1 << 20;
    QByteArray bytes;
    bytes.reserve(qsizetype(std::min(file.size(), maxBytes) + kPiece));
    for (;;) {
        const qsizetype used = bytes.size();
        bytes.resize(used + qsizetype(kPiece));
        const qint64 got = file.read(bytes.data() + used, kPiece);
        bytes.resize(used + qsizetype(std::max<qint64>(got, 0)));
        if (bytes.size() > maxBytes) {
            result.status = ArchiveDayStatus::TooLarge;
            return result;
        }
        if (got <= 0)
            break;
    }
    result.status = ArchiveDayStatus::Read;
    result.day = parseArchiveDay(bytes);
    return result;
}

std::optional<ArchiveRecord> nearestRecord(const ArchiveDay& day, int secondOfDay)
{
    const std::vector<ArchiveRecord>& records = day.records;
    if (records.empty())
        return std::nullopt;
    const auto after = std::lower_bound(records.begin(), records.end(), secondOfDay,
                                        [](const ArchiveRecord& record, int second) { return record.second < second; });
    if (after == records.begin())
        return *after;
    const auto before = std::prev(after);
    if (after == records.end() || secondOfDay - before->second <= after->second - secondOfDay)
        return *before;
    return *after;
}

QList<QPointF> decimatedPoints(const ArchiveDay& day, Quantity quantity, double fromSecond, double toSecond,
                               int columns)
{
    QList<QPointF> points;
    const std::vector<ArchiveRecord>& records = day.records;
    if (columns < 1 || !(toSecond > fromSecond) || records.empty())
        return points;

    using Iterator = std::vector<ArchiveRecord>::const_iterator;
    const auto present = [quantity](const ArchiveRecord& record) { return !std::isnan(record.value(quantity)); };
    const auto add = [&](Iterator record) { points.append(QPointF(record->second, record->value(quantity))); };

    const Iterator first =
        std::lower_bound(records.begin(), records.end(), fromSecond,
                         [](const ArchiveRecord& record, double second) { return record.second < second; });
    const Iterator last =
        std::upper_bound(first, records.end(), toSecond,
                         [](double second, const ArchiveRecord& record) { return second < record.second; });

    for (Iterator before = first; before != records.begin();) {
        if (present(*--before)) {
            add(before);
            break;
        }
    }

    if (last - first <= 2 * std::ptrdiff_t(columns)) {
        for (Iterator record = first; record != last; ++record) {
            if (present(*record))
                add(record);
        }
    } else if (const Iterator firstPresent = std::find_if(first, last, present); firstPresent != last) {
        const Iterator lastPresent = std::prev(
            std::find_if(std::make_reverse_iterator(last), std::make_reverse_iterator(firstPresent), present).base());
        add(firstPresent);
        Iterator emitted = firstPresent;
        Iterator low = last;
        Iterator high = last;
        const auto closeColumn = [&] {
            if (low == last)
                return;
            for (const Iterator record : {std::min(low, high), std::max(low, high)}) {
                if (record > emitted) {
                    add(record);
                    emitted = record;
                }
            }
        };
        int column = -1;
        for (Iterator record = firstPresent; record != last; ++record) {
            if (!present(*record))
                continue;
            const int at =
                std::min(columns - 1, int((record->second - fromSecond) * columns / (toSecond - fromSecond)));
            const double value = record->value(quantity);
            if (at != column) {
                closeColumn();
                column = at;
                low = high = record;
            } else if (value < low->value(quantity)) {
                low = record;
            } else if (value > high->value(quantity)) {
                high = record;
            }
        }
        closeColumn();
        if (lastPresent > emitted)
            add(lastPresent);
    }

    if (const Iterator after = std::find_if(last, records.end(), present); after != records.end())
        add(after);
    return points;
}

QString timeOfDayText(int secondOfDay)
{
    return twoDigits(secondOfDay / 3600) + QLatin1Char(':') + twoDigits(secondOfDay / 60 % 60) + QLatin1Char(':') +
           twoDigits(secondOfDay % 60);
}

}  // namespace kv7m
