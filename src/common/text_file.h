#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kv7m {

class FileChooser;
class Prompter;

namespace text_file_text {
inline const QString FileExists = QStringLiteral("Файл уже существует. Перезаписать его?");
}  // namespace text_file_text

// Writes `text` where the user chooses, starting from `suggestedName`: ".txt" is added when the
// name does not end in it, and an existing file is replaced only when the user agrees. A failure
// is reported; success is reported as `savedText` + the file's full name. Returns the full name
// of the file written; nothing when the user cancelled or it failed.
std::optional<QString> saveTextFile(FileChooser& files, Prompter& prompter, const QString& filter,
                                    const QString& suggestedName, const QByteArray& text, const QString& savedText);

}  // namespace kv7m
