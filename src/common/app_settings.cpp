/*
 * Keeps the program's settings as string values in a QSettings store, which this object owns.
 * openDefault chooses the store: the INI file named by KV7M_SETTINGS when that variable is
 * non-empty, otherwise the native store on Windows or a user-scope INI file elsewhere. Each read
 * and write first goes through storedKey, so a name matches a stored key spelled in any case.
 */
#include "common/app_settings.h"

#include <QSettings>

namespace kv7m {

AppSettings::AppSettings(std::unique_ptr<QSettings> store) : m_store(std::move(store)) {}

AppSettings::~AppSettings() = default;

std::unique_ptr<AppSettings> AppSettings::openDefault()
{
    const QString overridePath = qEnvironmentVariable("KV7M_SETTINGS");
    if (!overridePath.isEmpty())
        return openIniFile(overridePath);
#ifdef Q_OS_WIN
    // Existing installations keep their values here.
    return std::make_unique<AppSettings>(
        std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\ConfigKV7M_VL"), QSettings::NativeFormat));
#else
    return std::make_unique<AppSettings>(
        std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("ConfigKV7M_VL")));
#endif
}

std::unique_ptr<AppSettings> AppSettings::openIniFile(const QString& path)
{
    return std::make_unique<AppSettings>(std::make_unique<QSettings>(path, QSettings::IniFormat));
}

// Only top-level keys are searched, and the first key matching without regard to case is returned
// as it is stored. For example, "adrbo" finds a stored "AdrBO". An empty result means no such key.
QString AppSettings::storedKey(const QString& name) const
{
    const QStringList keys = m_store->childKeys();
    for (const QString& key : keys) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return key;
    }
    return {};
}

QString AppSettings::readString(const QString& name) const
{
    const QString key = storedKey(name);
    if (key.isEmpty())
        return {};
    const QVariant value = m_store->value(key);
    // An INI line with an unquoted comma reads back as a list; the value is still one text.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

void AppSettings::writeString(const QString& name, const QString& text)
{
    const QString key = storedKey(name);
    // Reusing the stored spelling makes a write to "adrbo" replace "AdrBO" rather than add a
    // second key. sync pushes the value to storage at once.
    m_store->setValue(key.isEmpty() ? name : key, text);
    m_store->sync();
}

QString AppSettings::location() const
{
    return m_store->fileName();
}

}  // namespace kv7m
