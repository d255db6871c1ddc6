/*
 * Reads the values the program starts with from the settings: the settings and data folders, which
 * fall back to subfolders of the data root, the unit address as stored, and two time-outs in
 * seconds. A time-out that is missing or not an integer becomes the default and is written back to
 * the settings. Only the second case is reported, as a warning.
 */
#include "app/startup_values.h"

#include "common/app_settings.h"
#include "common/integer_text.h"
#include "common/prompter.h"

#include <QDir>

namespace kv7m {

namespace {

int readTimeOut(AppSettings& settings, Prompter& prompter, const QString& name)
{
    const QString text = settings.readString(name);
    if (!text.isEmpty()) {
        if (const std::optional<int> value = parseInteger(text))
            return *value;
        prompter.inform(kMessageCaption,
                        QStringLiteral("Значение %1 = '%2' не является целым числом. Принято значение %3.")
                            .arg(name, text)
                            .arg(kDefaultTimeOutSeconds),
                        PromptIcon::Warning);
    }
    // Reached when the value is missing or refused; storing the default means the next start reads
    // a valid value without a warning.
    settings.writeString(name, QString::number(kDefaultTimeOutSeconds));
    return kDefaultTimeOutSeconds;
}

QString readFolder(AppSettings& settings, const QString& name, const QString& fallback)
{
    const QString folder = settings.readString(name);
    return folder.isEmpty() ? fallback : folder;
}

}  // namespace

StartupValues readStartupValues(AppSettings& settings, Prompter& prompter, const QString& dataRoot)
{
    StartupValues values;
    const QDir root(dataRoot);
    values.settingsPath = readFolder(settings, setting::SettingsPath,
                                     QDir::toNativeSeparators(root.filePath(QStringLiteral("Settings"))));
    values.dataPath =
        readFolder(settings, setting::DataPath, QDir::toNativeSeparators(root.filePath(QStringLiteral("Data"))));
    values.unitAddress = settings.readString(setting::AdrBO);
    values.mainTableClearTimeOut = readTimeOut(settings, prompter, setting::MainTableClearTimeOut);
    values.replyTimeOut = readTimeOut(settings, prompter, setting::WaitAnsewer);
    return values;
}

}  // namespace kv7m
