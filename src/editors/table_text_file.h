#pragma once

#include "common/text_file.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kv7m {

class FileChooser;
class Prompter;

namespace table_file_text {
inline const QString SaveFilter = QStringLiteral("Градуировочная таблица в текстовом формате (*.txt)");
inline const QString OpenFilter = QStringLiteral("Таблица в текстовом формате (*.txt)");
inline const QString FileExists = text_file_text::FileExists;
inline const QString Saved = QStringLiteral("Таблица сохранена в файл ");
inline const QString Loaded = QStringLiteral("Таблица загружена из файла ");
inline const QString NoDataLine = QStringLiteral("В файле нет ни одной строки таблицы: %1");
inline const QString SaveQuestion = QStringLiteral("Сохранить таблицу в файле настроек?");
}  // namespace table_file_text

// A table's text file between the user's choice of file and the disk; the table editors share it.

// Writes `text` where the user chooses, starting from `suggestedName`: ".txt" is added when the
// name does not end in it, an existing file is replaced only when the user agrees, and the
// outcome is reported. Nothing happens when the user cancels.
void saveTableText(FileChooser& files, Prompter& prompter, const QString& suggestedName, const QByteArray& text);

struct OpenedTableText {
    QString fullName;
    QByteArray content;
};
// The first MiB of a text file the user chooses (no table's file is longer); nothing when the
// user cancels or it cannot be read (reported).
std::optional<OpenedTableText> openTableText(FileChooser& files, Prompter& prompter,
                                             const QString& filter = table_file_text::OpenFilter);

}  // namespace kv7m
