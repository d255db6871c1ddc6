#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kv7m {

class Prompter;

// The per-unit settings file TVM<address>_SETTINGS.BIN: a mirror of every configuration block of
// one unit, 28160 bytes laid out as the unit's memory. A file is never left half-written: every
// write replaces the whole file only once the new contents are complete.
class SettingsFile {
public:
    // `settingsPath` gives the folder of the files (it may change while the program runs).
    SettingsFile(std::function<QString()> settingsPath, Prompter& prompter);

    QString filePath(int unitAddress) const;

    // Reads `length` bytes at `offset`. A unit without a file first gets the default file (after
    // telling the user). False when the bytes could not all be read.
    bool readBlock(int unitAddress, std::size_t offset, std::uint8_t* buffer, std::size_t length);
    // Writes `length` bytes at `offset`, creating the folder and, for a unit without a file, the
    // default file first. False, after a message, when the block is not in the file.
    bool writeBlock(int unitAddress, std::size_t offset, const std::uint8_t* buffer, std::size_t length);
    // Writes the default image as the unit's file.
    bool createDefaultFile(int unitAddress);

    // Earlier contents of the units' files, one dated copy per replacement, the newest
    // `kCopiesKept` per unit, in their own folder beside the files.
    static constexpr int kCopiesKept = 20;
    QString copiesFolder() const;
    // Copies the unit's file, as it is now, to a copy named after `at`, unless there is no file
    // or its image already is `replacement`; then drops the unit's oldest copies beyond the bound,
    // never the one just made. False, with `failure` saying why and nothing reported, when the copy
    // could not be made.
    bool keepDatedCopy(int unitAddress, const QDateTime& at, const QByteArray& replacement, QString* failure = nullptr);
    // The unit's dated copies, oldest first.
    QStringList datedCopies(int unitAddress) const;

private:
    bool ensureFolder();
    bool replaceFile(const QString& path, const QByteArray& contents, const QString& failureText);

    std::function<QString()> m_settingsPath;
    Prompter& m_prompter;
};

namespace settings_text {
inline const QString FileMissingStart = QStringLiteral("Файл с настройками ");
inline const QString FileMissingEnd = QStringLiteral(" отсутствует. Сейчас будут загружены настройки по умолчанию.");
inline const QString CannotCreateFolder = QStringLiteral("Невозможно создать каталог хранения настроек");
inline const QString CannotCreateFile = QStringLiteral("Невозможно создать файл хранения настроек");
inline const QString CannotWriteFile = QStringLiteral("Невозможно записать файл хранения настроек");
inline const QString CopiesFolder = QStringLiteral("Копии");
inline QString copyNotKept(const QString& folder, const QString& failure)
{
    return QStringLiteral("Не удалось сохранить копию прежнего файла настроек в папке ") + folder +
           QStringLiteral(" (") + failure + QStringLiteral(").\nЗаменить файл настроек без копии?");
}
}  // namespace settings_text

}  // namespace kv7m
