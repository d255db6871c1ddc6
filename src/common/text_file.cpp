/*
 * Saves text to a file chosen through a FileChooser and reports through a Prompter. Cancelling the
 * chooser or refusing to overwrite ends it quietly, while a write failure is shown to the user.
 */
#include "common/text_file.h"

#include "common/file_chooser.h"
#include "common/prompter.h"

#include <QFileInfo>
#include <QSaveFile>

namespace kv7m {

std::optional<QString> saveTextFile(FileChooser& files, Prompter& prompter, const QString& filter,
                                    const QString& suggestedName, const QByteArray& text, const QString& savedText)
{
    QString name = files.saveFileName(filter, suggestedName);
    if (name.isEmpty())
        return std::nullopt;
    // "report" becomes "report.txt". The check is case-sensitive, so "A.TXT" becomes "A.TXT.txt".
    if (!name.endsWith(QLatin1String(".txt")))
        name += QLatin1String(".txt");
    if (QFileInfo::exists(name) &&
        !prompter.askYesNo(kMessageCaption, text_file_text::FileExists, PromptIcon::Information))
        return std::nullopt;
    // Written beside and renamed into place: a full disk never leaves half a file under the name.
    QSaveFile file(name);
    // A short write also fails. Without commit, QSaveFile discards its temporary file, and any
    // existing file keeps its content.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        prompter.inform(kMessageCaption, file.errorString(), PromptIcon::Error);
        return std::nullopt;
    }
    // The absolute path is both the one shown and the one returned.
    const QString fullName = QFileInfo(name).absoluteFilePath();
    prompter.inform(kMessageCaption, savedText + fullName, PromptIcon::Information);
    return fullName;
}

}  // namespace kv7m
