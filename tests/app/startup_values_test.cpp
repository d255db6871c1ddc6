/*
 * Checks how readStartupValues turns stored settings into the start-up values: the main table
 * clear time-out, the reply time-out, the settings and data folders and the unit address. Each
 * check uses a fresh TempSettings store and a ScriptedPrompter that records the warning boxes
 * shown. The parameterised test runs every time-out case against both setting names and checks the
 * returned value, the text left in the store and whether exactly one warning named the setting and
 * its text.
 */
#include "app/startup_values.h"

#include "common/app_settings.h"
#include "support/scripted_prompter.h"
#include "support/temp_settings.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace kv7m;
using namespace kv7m::test;

namespace {

struct TimeOutCase {
    const char* name;
    const char* stored;  // nullptr: the value is missing
    int expected;
    // True when one warning box is expected.
    bool reported;
    // The text the store must hold after reading; a fallback is written back, so a missing value
    // leaves 60.
    const char* storedAfter;
};

// Makes failure messages show the case by its name.
void PrintTo(const TimeOutCase& c, std::ostream* os)
{
    *os << c.name;
}

class StartupTimeOutTest : public ::testing::TestWithParam<TimeOutCase> {};

TEST_P(StartupTimeOutTest, BothTimeOutsFollowTheSameRule)
{
    const TimeOutCase& c = GetParam();
    // Each setting name gets its own store and prompter, so no value or box carries over from the
    // other run.
    for (const QString& name : {setting::MainTableClearTimeOut, setting::WaitAnsewer}) {
        TempSettings store;
        ScriptedPrompter prompter;
        if (c.stored)
            store.settings->writeString(name, QString::fromUtf8(c.stored));
        const StartupValues values = readStartupValues(*store.settings, prompter, QStringLiteral("/home/u/data"));
        const int value = name == setting::WaitAnsewer ? values.replyTimeOut : values.mainTableClearTimeOut;
        EXPECT_EQ(value, c.expected) << name.toStdString();
        EXPECT_EQ(store.settings->readString(name), QString::fromUtf8(c.storedAfter)) << name.toStdString();
        if (c.reported) {
            ASSERT_EQ(prompter.prompts.size(), 1);
            EXPECT_EQ(prompter.prompts[0].caption, QStringLiteral("КВ7М"));
            EXPECT_EQ(prompter.prompts[0].icon, PromptIcon::Warning);
            EXPECT_EQ(prompter.prompts[0].buttons, PromptButtons::Ok);
            EXPECT_TRUE(prompter.prompts[0].text.contains(name)) << "names the value";
            EXPECT_TRUE(prompter.prompts[0].text.contains(QString::fromUtf8(c.stored))) << "names its text";
        } else {
            EXPECT_TRUE(prompter.prompts.isEmpty());
        }
    }
}

// Missing or empty text falls back to 60 silently, and 0 is kept. Text that is not a whole number,
// such as abc or 2,5, falls back to 60 with a warning, and 60 is stored.
INSTANTIATE_TEST_SUITE_P(
    StartupValues, StartupTimeOutTest,
    ::testing::Values(TimeOutCase{"missing", nullptr, 60, false, "60"}, TimeOutCase{"empty", "", 60, false, "60"},
                      TimeOutCase{"set", "15", 15, false, "15"}, TimeOutCase{"zero", "0", 0, false, "0"},
                      TimeOutCase{"notANumber", "abc", 60, true, "60"}, TimeOutCase{"fraction", "2,5", 60, true, "60"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartupValues, EmptyStoreGivesUsableFoldersAndEmptyAddress)
{
    TempSettings store;
    ScriptedPrompter prompter;
    const StartupValues values = readStartupValues(*store.settings, prompter, QStringLiteral("/home/u/data"));
    // With nothing stored, the folders are Settings and Data under the given base, in native
    // separators.
    EXPECT_EQ(values.settingsPath, QDir::toNativeSeparators(QStringLiteral("/home/u/data/Settings")));
    EXPECT_EQ(values.dataPath, QDir::toNativeSeparators(QStringLiteral("/home/u/data/Data")));
    EXPECT_EQ(values.unitAddress, QString());
    // The program never writes the folders; it only falls back to them.
    EXPECT_EQ(store.settings->readString(setting::SettingsPath), QString());
}

TEST(StartupValues, StoredFoldersAndAddressAreTakenAsTheyAre)
{
    TempSettings store;
    ScriptedPrompter prompter;
    store.settings->writeString(setting::SettingsPath, QStringLiteral("D:\\КВ7М\\Настройки"));
    store.settings->writeString(setting::DataPath, QStringLiteral("D:\\КВ7М\\Архив"));
    store.settings->writeString(setting::AdrBO, QStringLiteral("5"));
    const StartupValues values = readStartupValues(*store.settings, prompter, QStringLiteral("/home/u/data"));
    EXPECT_EQ(values.settingsPath, QStringLiteral("D:\\КВ7М\\Настройки"));
    EXPECT_EQ(values.dataPath, QStringLiteral("D:\\КВ7М\\Архив"));
    EXPECT_EQ(values.unitAddress, QStringLiteral("5"));
}

}  // namespace
