// The program killed in the middle of saving a settings file or appending to the archive, then
// started again on the same files, as a user would after a crash or a power cut.
#include "crash_writer/crash_writer.h"
#include "measurements/measurement_archive.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

using namespace kv7m;
namespace cw = kv7m::test::crash_writer;

namespace {

constexpr int kKills = 40;
// Reports to wait for before a kill: 0 kills it while it starts or inside its first operation.
constexpr int kMostReportsBeforeKill = 4;

// kv7m-crash-writer from FIRST on, killed once it has reported `reports` operations done. Returns
// the number of the last operation it reported (FIRST - 1 when none), or nothing when it ended or
// went silent by itself.
std::optional<int> runUntilKilled(const QString& mode, const QString& folder, int first, int reports)
{
    QProcess writer;
    writer.start(QStringLiteral(KV7M_CRASH_WRITER_PATH),
                 {mode, folder, QString::number(first), QString::number(first + 100000)});
    if (!writer.waitForStarted())
        return std::nullopt;
    int last = first - 1;
    const auto takeReports = [&] {
        while (writer.canReadLine()) {
            const QList<QByteArray> words = writer.readLine().trimmed().split(' ');
            EXPECT_EQ(words.size(), 2);
            EXPECT_EQ(words.value(1).toInt(), last + 1) << "reports come in order";
            last = words.value(1).toInt();
        }
    };
    takeReports();
    while (last - first + 1 < reports && writer.waitForReadyRead(20000))
        takeReports();
    const bool reached = last - first + 1 >= reports;
    // At once: the kill must land inside whatever operation follows the reported ones.
    writer.kill();
    writer.waitForFinished();
    takeReports();
    if (!reached || writer.exitStatus() != QProcess::CrashExit) {
        ADD_FAILURE() << mode.toStdString()
                      << " writer ended or went silent by itself: " << writer.readAllStandardError().toStdString();
        return std::nullopt;
    }
    return last;
}

// A line's cells for a failure message, long ones shortened.
std::string describe(const QStringList& cells)
{
    QStringList shown;
    for (const QString& cell : cells)
        shown.append(cell.size() > 12 ? cell.left(6) + QStringLiteral("…(%1)").arg(cell.size()) : cell);
    return shown.join(QLatin1Char('|')).toStdString();
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(CrashSafety, SettingsFileIsAlwaysOneWholeSave)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("Настройки"));
    const QString path = QDir(folder).filePath(QStringLiteral("TVM%1_SETTINGS.BIN").arg(cw::kUnitAddress));
    std::mt19937 random(20260305);
    std::uniform_int_distribution<int> reportsBeforeKill(0, kMostReportsBeforeKill);

    int stored = 0;  // the generation in the file; 0 before the first save
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        const std::optional<int> last =
            runUntilKilled(QStringLiteral("settings"), folder, stored + 1, reportsBeforeKill(random));
        ASSERT_TRUE(last.has_value());
        const QByteArray contents = readAll(path);
        if (contents.isEmpty()) {
            ASSERT_EQ(*last, 0) << "a saved file vanished";
            ASSERT_FALSE(QFile::exists(path)) << "empty file left";
            continue;
        }
        ASSERT_EQ(contents.size(), qsizetype(layout::kImageSize));
        const int generation = int(qFromLittleEndian<quint32>(contents.constData()));
        ASSERT_TRUE(generation == *last || generation == *last + 1)
            << "file holds generation " << generation << ", last reported " << *last;
        ASSERT_EQ(contents, cw::settingsGeneration(std::uint32_t(generation))) << "a mix of two saves";
        stored = generation;
    }
}

// What the archive reader must give back after every kill: the lines earlier runs left; then, when
// a line had been cut short, its complete cells once the next record has closed it; then this
// run's records, up to the last one reported or the one after it.
class ArchiveAfterKills {
public:
    explicit ArchiveAfterKills(const QString& dataPath)
        : m_path(archiveFilePath(dataPath, cw::kChannelIndex + 1, cw::kYearByte, cw::kMonth, cw::kDay))
    {
    }
    int nextNumber() const { return m_next; }

    // Checks the file after a run from nextNumber() that reported records up to `last`.
    void check(int last)
    {
        const QList<QStringList> rows = MeasurementArchive::readArchiveFile(m_path).value_or(QList<QStringList>{});
        ASSERT_GE(rows.size(), m_kept.size()) << "lines lost";
        for (qsizetype i = 0; i < m_kept.size(); ++i)
            ASSERT_TRUE(rows[i] == m_kept[i]) << "line " << i + 1 << " changed: " << describe(rows[i]);
        qsizetype at = m_kept.size();
        if (m_torn > 0 && at < rows.size()) {
            const QStringList whole = cw::archiveRecordAsRead(m_torn);
            ASSERT_TRUE(rows[at] == whole.mid(0, rows[at].size()))
                << "line " << at + 1 << " was cut from " << describe(whole) << ", reads " << describe(rows[at]);
            m_torn = 0;
            ++at;
        }
        const int newest = m_next - 1 + int(rows.size() - at);
        ASSERT_TRUE(newest == last || newest == last + 1)
            << "records up to " << newest << " in the file, last reported " << last;
        for (int number = m_next; at < rows.size(); ++at, ++number)
            ASSERT_TRUE(rows[at] == cw::archiveRecordAsRead(number))
                << "line " << at + 1 << " should be record " << number << ", reads " << describe(rows[at]);
        m_kept = rows;
        m_next = newest + 1;
        // Killed inside the copy of its line, the record after the last reported one left its start.
        if (m_torn == 0)
            noteCutLine(last + 1);
    }

    // Cuts the last line short as a kill inside its copy would: anywhere in it, or anywhere in the
    // file when it is the only line (the heading goes out with the first record).
    void cutLastLine(std::mt19937& random)
    {
        const QByteArray bytes = readAll(m_path);
        if (m_torn > 0 || m_kept.isEmpty() || m_kept.last().size() != 11 || !bytes.endsWith("\r\n"))
            return;
        const int number = m_kept.last()[1].toInt();
        const qsizetype lineStart = m_kept.size() == 1 ? 0 : bytes.lastIndexOf("\r\n", bytes.size() - 3) + 2;
        QFile file(m_path);
        ASSERT_TRUE(file.resize(std::uniform_int_distribution<qsizetype>(lineStart, bytes.size() - 1)(random)));
        m_kept = MeasurementArchive::readArchiveFile(m_path).value_or(QList<QStringList>{});
        noteCutLine(number);
    }

private:
    // Bytes after the last line end, if the heading line is whole, are the start of record
    // `number`'s line; a cut heading just stays the heading.
    void noteCutLine(int number)
    {
        const QByteArray bytes = readAll(m_path);
        const qsizetype lastEnd = bytes.lastIndexOf("\r\n");
        if (lastEnd < 0 || lastEnd + 2 == bytes.size())
            return;
        m_torn = number;
        m_next = std::max(m_next, number + 1);
    }

    QString m_path;
    QList<QStringList> m_kept;
    int m_next = 1;
    int m_torn = 0;  // record whose line is cut short at the end of the file
};

TEST(CrashSafety, ArchiveKeepsEveryLineAppended)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dataPath = dir.filePath(QStringLiteral("Архив"));
    ArchiveAfterKills archive(dataPath);
    std::mt19937 random(20260306);
    std::uniform_int_distribution<int> reportsBeforeKill(0, kMostReportsBeforeKill);
    std::bernoulli_distribution cut(0.3);

    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        const std::optional<int> last =
            runUntilKilled(QStringLiteral("archive"), dataPath, archive.nextNumber(), reportsBeforeKill(random));
        ASSERT_TRUE(last.has_value());
        archive.check(*last);
        // Kills seldom land inside the copy of a line; these cuts stand for the ones that do.
        if (!HasFatalFailure() && cut(random))
            archive.cutLastLine(random);
        if (HasFatalFailure())
            return;
    }
}

}  // namespace
