#include "editors/table_text_file.h"

#include "common/file_chooser.h"
#include "common/prompter.h"

#include <QFile>
#include <QFileInfo>

namespace kv7m {

void saveTableText(FileChooser& files, Prompter& prompter, const QString& suggestedName, const QByteArray& text)
{
    QString name = files.saveFileName(table_file_text::SaveFilter, suggestedName);
    if (name.isEmpty())
        return;
    if (!name.endsWith(QLatin1String(".txt")))
        name += QLatin1String(".txt");
    if (QFileInfo::exists(name) &&
        !prompter.askYesNo(kMessageCaption, table_file_text::FileExists, PromptIcon::Information))
        return;
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() || !file.flush()) {
        prompter.inform(kMessageCaption, file.errorString(), PromptIcon::Error);
        return;
    }
    file.close();
    prompter.inform(kMessageCaption, table_file_text::Saved + QFileInfo(name).absoluteFilePath(),
                    PromptIcon::Information);
}

std::optional<OpenedTableText> openTableText(FileChooser& files, Prompter& prompter, const QString& filter)
{
    const QString name = files.openFileName(filter);
    if (name.isEmpty())
        return std::nullopt;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        prompter.inform(kMessageCaption, file.errorString(), PromptIcon::Error);
        return std::nullopt;
    }
    constexpr qint64 kMostBytesRead = 1 << 20;
    return OpenedTableText{QFileInfo(name).absoluteFilePath(), file.read(kMostBytesRead)};
}

}  // namespace kv7m
