/*
 * Checks the INI-backed AppSettings. A missing key reads as empty text, and key names match
 * regardless of case, with writes reusing the stored spelling. Each write reaches the file at
 * once, so a second instance on the same path sees it. A hand-written file with a [General]
 * section is read. The KV7M_SETTINGS environment variable chooses the file that openDefault opens.
 * Each test works on its own TempSettings file.
 */
#include "common/app_settings.h"

#include "support/temp_settings.h"

#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

using namespace kv7m;
using namespace kv7m::test;

TEST(AppSettings, MissingValueReadsEmpty)
{
    TempSettings store;
    EXPECT_EQ(store.settings->readString(setting::AdrBO), QString());
}

TEST(AppSettings, NamesMatchWithoutRegardToCase)
{
    TempSettings store;
    {
        // The QSettings is scoped so it is destroyed, and its value written to disk, before
        // AppSettings opens the file.
        QSettings ini(store.path(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("CurrComm"), QStringLiteral("COM7"));
    }
    auto settings = AppSettings::openIniFile(store.path());
    EXPECT_EQ(settings->readString(QStringLiteral("CurrCOMM")), QStringLiteral("COM7"));

    // Writing keeps the stored spelling instead of adding a second value.
    settings->writeString(QStringLiteral("CURRCOMM"), QStringLiteral("COM8"));
    QSettings ini(store.path(), QSettings::IniFormat);
    // A single child key shows that the write did not add a second, differently spelled key.
    EXPECT_EQ(ini.childKeys(), QStringList{QStringLiteral("CurrComm")});
    EXPECT_EQ(ini.value(QStringLiteral("CurrComm")).toString(), QStringLiteral("COM8"));
}

TEST(AppSettings, ValuesAreStoredAsTextAtOnce)
{
    TempSettings store;
    store.settings->writeString(setting::DataPath, QStringLiteral("/data/Архив, КВ7М"));
    store.settings->writeString(setting::WaitAnsewer, QStringLiteral("007"));
    // Another reader sees them without the writer being closed.
    auto other = AppSettings::openIniFile(store.path());
    EXPECT_EQ(other->readString(setting::DataPath), QStringLiteral("/data/Архив, КВ7М"));
    EXPECT_EQ(other->readString(setting::WaitAnsewer), QStringLiteral("007"));
}

TEST(AppSettings, HandWrittenIniWithTopLevelKeysIsRead)
{
    TempSettings store;
    QFile file(store.path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // QSettings treats [General] keys in an INI file as top-level keys. The comma in SettingsPath
    // must come back as part of the text.
    file.write("[General]\nAdrBO=5\nSettingsPath=/tmp/a,b\nBaudRate=19200\n");
    file.close();
    auto settings = AppSettings::openIniFile(store.path());
    EXPECT_EQ(settings->readString(setting::AdrBO), QStringLiteral("5"));
    EXPECT_EQ(settings->readString(setting::SettingsPath), QStringLiteral("/tmp/a,b"));
    EXPECT_EQ(settings->readString(setting::BaudRate), QStringLiteral("19200"));
}

TEST(AppSettings, EnvironmentVariableChoosesTheFile)
{
    TempSettings store;
    store.settings->writeString(setting::AdrBO, QStringLiteral("42"));
    qputenv("KV7M_SETTINGS", store.path().toLocal8Bit());
    auto settings = AppSettings::openDefault();
    // The variable is removed right after opening so it cannot affect later tests. location()
    // confirms the file came from it.
    qunsetenv("KV7M_SETTINGS");
    EXPECT_EQ(settings->readString(setting::AdrBO), QStringLiteral("42"));
    EXPECT_EQ(settings->location(), store.path());
}
