/*
 * Tests the per-unit settings store inside a temporary directory. Each unit has its own file named
 * by its number. Reading or writing a unit that has no file first creates the default image,
 * failures are reported through the scripted prompter, and a write that fails partway leaves the
 * old file whole. Dated copies of a unit's file are kept per unit, up to a bound, and listed
 * oldest first. The fixture gives SettingsFile a function that returns the folder path, and the
 * folder is not created in advance, so a test can put a plain file in its place.
 */
#include "settings/settings_file.h"

#include "settings/settings_layout.h"
#include "support/scripted_prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

#include <gtest/gtest.h>

using namespace kv7m;
using namespace kv7m::test;

namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    // dir is declared before file, so the temporary directory exists while the store uses it and
    // is removed only after the store.
    QString folder() const { return dir.filePath(QStringLiteral("Настройки")); }
    QByteArray contents(int unit) const
    {
        // A missing or unreadable file reads as empty.
        QFile f(file.filePath(unit));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    ScriptedPrompter prompter;
    SettingsFile file{[this] { return folder(); }, prompter};
};

TEST_F(SettingsFileTest, EachUnitHasItsOwnFile)
{
    EXPECT_TRUE(file.filePath(5).endsWith(QStringLiteral("/TVM5_SETTINGS.BIN")));
    EXPECT_TRUE(file.filePath(50).endsWith(QStringLiteral("/TVM50_SETTINGS.BIN")));
    // 300 does not fit in a byte, yet it is used in the name exactly as given.
    EXPECT_TRUE(file.filePath(300).endsWith(QStringLiteral("/TVM300_SETTINGS.BIN"))) << "named as typed";
}

TEST_F(SettingsFileTest, ReadingAUnitWithoutAFileCreatesTheDefaultFileFirst)
{
    std::uint8_t block[37] = {};
    ASSERT_TRUE(file.readBlock(5, layout::channelConstantsOffset(1), block, sizeof block));
    ASSERT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(prompter.prompts[0].text,
              QStringLiteral("Файл с настройками ") + QDir::toNativeSeparators(file.filePath(5)) +
                  QStringLiteral(" отсутствует. Сейчас будут загружены настройки по умолчанию."));
    EXPECT_EQ(prompter.prompts[0].icon, PromptIcon::Information);
    // Bytes 1 and 2 of channel 1's constants, read big-endian, give 7000 in the default image.
    EXPECT_EQ(block[1] << 8 | block[2], 7000);
    const SettingsImage defaults = defaultSettingsImage();
    // The whole default image, 28160 bytes, is written to unit 5's file before the block is read.
    EXPECT_EQ(contents(5), QByteArray(reinterpret_cast<const char*>(defaults.data()), 28160));
    EXPECT_FALSE(QFile::exists(file.filePath(50))) << "units 5 and 50 have separate files";
}

TEST_F(SettingsFileTest, WritingABlockOfAUnitWithoutAFileKeepsEveryOtherBlockReadable)
{
    // Only the first byte is 0x3F; aggregate initialisation leaves the other 19 at zero.
    const std::uint8_t common[20] = {0x3F};
    ASSERT_TRUE(file.writeBlock(7, layout::kCommonOffset, common, sizeof common));
    const QByteArray stored = contents(7);
    ASSERT_EQ(stored.size(), 28160);
    EXPECT_EQ(std::uint8_t(stored[layout::kCommonOffset]), 0x3F);
    // The rest is the default image, so a later read of any block works.
    const SettingsImage defaults = defaultSettingsImage();
    EXPECT_EQ(stored.left(int(layout::kCommonOffset)),
              QByteArray(reinterpret_cast<const char*>(defaults.data()), int(layout::kCommonOffset)));
    std::uint8_t table[4];
    // The read succeeds without a prompt, so the file written with only the common block changed
    // is a complete image.
    EXPECT_TRUE(file.readBlock(7, layout::errorTableOffset(7), table, sizeof table));
    EXPECT_TRUE(prompter.prompts.isEmpty());
}

TEST_F(SettingsFileTest, FailuresAreReported)
{
    // A regular file where the settings folder should be.
    QFile blocker(folder());
    // A regular file at the folder's path makes creating the folder fail.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const std::uint8_t byte = 1;
    EXPECT_FALSE(file.writeBlock(5, 0, &byte, 1));
    ASSERT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(prompter.prompts[0],
              (Prompt{QStringLiteral("КВ7М"), QStringLiteral("Невозможно создать каталог хранения настроек"),
                      PromptIcon::Error, PromptButtons::Ok}));
    std::uint8_t buffer[4];
    // The read then fails too, on creating the default file, and reports it with its own message.
    EXPECT_FALSE(file.readBlock(5, 0, buffer, sizeof buffer));
    EXPECT_EQ(prompter.prompts.last(),
              (Prompt{QStringLiteral("КВ7М"), QStringLiteral("Невозможно создать файл хранения настроек"),
                      PromptIcon::Error, PromptButtons::Ok}));
}

TEST_F(SettingsFileTest, ReadBeyondAShortFileFails)
{
    QDir().mkpath(folder());
    QFile shortFile(file.filePath(5));
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    // 11520 bytes hold the common block but end before channel 1's constants.
    shortFile.write(QByteArray(11520, char(0)));
    shortFile.close();
    std::uint8_t buffer[128];
    EXPECT_TRUE(file.readBlock(5, layout::kCommonOffset, buffer, sizeof buffer));
    EXPECT_FALSE(file.readBlock(5, layout::channelConstantsOffset(1), buffer, sizeof buffer));
}

#ifdef Q_OS_UNIX
// Platform test (POSIX): a file-size limit makes the write fail midway.
TEST_F(SettingsFileTest, AWriteThatFailsMidwayLeavesTheOldFileIntact)
{
    SettingsImage image = defaultSettingsImage();
    image[5] = 0x55;
    ASSERT_TRUE(file.writeBlock(9, 0, image.data(), image.size()));
    const QByteArray before = contents(9);

    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // RLIMIT_FSIZE caps any file the process writes at 4096 bytes; SIGXFSZ is ignored, so going
    // past the cap makes the write return an error instead of ending the process.
    small.rlim_cur = 4096;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    // The 28160-byte image is far past the cap, so this write must stop partway.
    image[28000] = 0x66;
    const bool written = file.writeBlock(9, 0, image.data(), image.size());
    // Limit and handler are restored before any check, so a failed assertion cannot leave them set
    // for later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    ASSERT_FALSE(prompter.prompts.isEmpty());
    EXPECT_TRUE(prompter.prompts.last().text.startsWith(QStringLiteral("Невозможно записать файл хранения настроек")));
    EXPECT_EQ(contents(9), before);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{QStringLiteral("TVM9_SETTINGS.BIN")})
        << "no temporary file is left behind";
}
#endif

TEST_F(SettingsFileTest, DatedCopiesAreBoundedPerUnitAndDropTheOldestFirst)
{
    // Across midnight: the names still sort by age.
    const QDateTime start(QDate(2026, 1, 31), QTime(23, 59, 50));
    // Write n stores n and then keeps a copy stamped one second later; with kCopiesKept + 3
    // copies, the three oldest (n = 0, 1, 2) are dropped, so copy k holds k + 3.
    const int made = SettingsFile::kCopiesKept + 3;
    // The expected bytes are n's in-memory representation, as writeBlock was given them.
    const auto contentsOf = [](int n) { return QByteArray(reinterpret_cast<const char*>(&n), sizeof n); };
    for (int n = 0; n < made; ++n) {
        ASSERT_TRUE(file.writeBlock(7, 0, reinterpret_cast<const std::uint8_t*>(&n), sizeof n));
        ASSERT_TRUE(file.keepDatedCopy(7, start.addSecs(n), QByteArrayLiteral("new")));
    }
    // Another unit's copies are its own.
    ASSERT_TRUE(file.writeBlock(17, 0, reinterpret_cast<const std::uint8_t*>("x"), 1));
    ASSERT_TRUE(file.keepDatedCopy(17, start, QByteArrayLiteral("new")));

    const QStringList copies = file.datedCopies(7);
    ASSERT_EQ(copies.size(), SettingsFile::kCopiesKept);
    EXPECT_EQ(QFileInfo(copies.constFirst()).fileName(), "TVM7_SETTINGS 2026-01-31 23-59-53.BIN");
    EXPECT_EQ(QFileInfo(copies.constLast()).fileName(), "TVM7_SETTINGS 2026-02-01 00-00-12.BIN");
    for (int k = 0; k < copies.size(); ++k) {
        QFile copy(copies[k]);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.read(sizeof(int)), contentsOf(k + 3)) << k;
    }
    EXPECT_EQ(file.datedCopies(17).size(), 1);
    EXPECT_TRUE(prompter.prompts.isEmpty());

    // No file, nothing to keep.
    EXPECT_TRUE(file.keepDatedCopy(8, start, QByteArrayLiteral("new")));
    EXPECT_TRUE(file.datedCopies(8).isEmpty());

    // A clock put back names the newest copy as the oldest; it is kept all the same.
    const int late = 1000;
    ASSERT_TRUE(file.writeBlock(7, 0, reinterpret_cast<const std::uint8_t*>(&late), sizeof late));
    // The count stays at kCopiesKept, so an earlier copy makes room for this one even though its
    // stamp sorts first.
    ASSERT_TRUE(file.keepDatedCopy(7, start.addDays(-1), QByteArrayLiteral("new")));
    const QStringList afterClockBack = file.datedCopies(7);
    ASSERT_EQ(afterClockBack.size(), SettingsFile::kCopiesKept);
    EXPECT_EQ(QFileInfo(afterClockBack.constFirst()).fileName(), "TVM7_SETTINGS 2026-01-30 23-59-50.BIN");
    QFile newest(afterClockBack.constFirst());
    ASSERT_TRUE(newest.open(QIODevice::ReadOnly));
    EXPECT_EQ(newest.read(sizeof(int)), contentsOf(late));
}

TEST_F(SettingsFileTest, CopiesMadeInOneSecondKeepTheirOrder)
{
    const QDateTime at(QDate(2026, 3, 5), QTime(14, 7, 9));
    // All twelve copies carry the same second; none may overwrite another, and the listing must
    // keep the order they were made in, so copy n holds n.
    for (int n = 0; n < 12; ++n) {
        ASSERT_TRUE(file.writeBlock(3, 0, reinterpret_cast<const std::uint8_t*>(&n), sizeof n));
        ASSERT_TRUE(file.keepDatedCopy(3, at, QByteArrayLiteral("new")));
    }
    const QStringList copies = file.datedCopies(3);
    ASSERT_EQ(copies.size(), 12);
    for (int n = 0; n < 12; ++n) {
        QFile copy(copies[n]);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.read(sizeof(int)), QByteArray(reinterpret_cast<const char*>(&n), sizeof n)) << n;
    }
    // A copy made within an already-used second gets a three-digit counter suffix, so the twelfth
    // one ends in _012.
    EXPECT_EQ(QFileInfo(copies[11]).fileName(), "TVM3_SETTINGS 2026-03-05 14-07-09_012.BIN");
}

}  // namespace
