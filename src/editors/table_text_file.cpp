/*
 * Saves and opens table text files through the shared file chooser and prompter, saving by way of
 * the common text-file helper with the table's filter and message.
 */
#include "editors/table_text_file.h"

#include "common/file_chooser.h"
#include "common/prompter.h"
#include "common/text_file.h"

#include <QFile>
#include <QFileInfo>

namespace kv7m {

void saveTableText(FileChooser& files, Prompter& prompter, const QString& suggestedName, const QByteArray& text)
{
    saveTextFile(files, prompter, table_file_text::SaveFilter, suggestedName, text, table_file_text::Saved);
}

std::optional<OpenedTableText> openTableText(FileChooser& files, Prompter& prompter, const QString& filter)
{
    const QString name = files.openFileName(filter);
    // An empty name means the user cancelled, so nothing is reported.
    if (name.isEmpty())
        return std::nullopt;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        prompter.inform(kMessageCaption, file.errorString(), PromptIcon::Error);
        return std::nullopt;
    }
    constexpr qint64 kMostBytesRead = 1 << 20;
    // The returned name is made absolute whatever form the chooser gave.
    return OpenedTableText{QFileInfo(name).absoluteFilePath(), file.read(kMostBytesRead)};
}

}  // namespace kv7m
