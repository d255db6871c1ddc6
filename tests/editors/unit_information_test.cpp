#include "editors/unit_information.h"
#include "editors/unit_information_window.h"

#include "protocol/command.h"
#include "support/find.h"
#include "support/session_fixture.h"

#include <QLabel>
#include <QPushButton>

using namespace kv7m;
using namespace kv7m::test;

namespace {

// The head bytes are day, month, year and version as the cases use them, then the identifier, then
// four fixed bytes; each case gives a 19-byte identifier so the bytes after it sit at the same
// offset.
QByteArray informationData(std::initializer_list<int> head, const QByteArray& identifier)
{
    return bytesOf(head) + identifier + bytesOf({0, 1, 0, 0});
}

TEST(UnitInformation, DecodesTheReply)
{
    const struct {
        const char* name;
        int address;
        QByteArray data;
        UnitInformation expected;
    } cases[] = {
        {"typical",
         5,
         informationData({5, 3, 12, 7}, "ABC-DEF-GHI-JKL-MNO"),
         {"5", "05.03.12", "7", "ABC-DEF-GHI-JKL-MNO", "ABCDEFGHIJKLMNO.a90"}},
        {"extremes",
         255,
         informationData({31, 12, 99, 255}, "TVM-KV7-SIM-026-001"),
         {"255", "31.12.99", "255", "TVM-KV7-SIM-026-001", "TVMKV7SIM026001.a90"}},
        {"corrupt date and version 0",
         0,
         informationData({123, 0, 10, 0}, "ABC-DEF-GHI-JKL-MNO"),
         {"0", "123.00.10", "0", "ABC-DEF-GHI-JKL-MNO", "ABCDEFGHIJKLMNO.a90"}},
        {"zero byte ends the identifier",
         1,
         informationData({1, 1, 1, 1}, QByteArray("ABC-DE\0HI-JKL-MNO_", 19)),
         {"1", "01.01.01", "1", "ABC-DE", "ABCDE.a90"}},
        {"Cyrillic identifier",
         2,
         informationData({1, 1, 1, 1}, "\xD2\xC2\xCC-KV7-SIM-026-001"),
         {"2", "01.01.01", "1", QStringLiteral("ТВМ-KV7-SIM-026-001"), QStringLiteral("ТВМKV7SIM026001.a90")}},
    };
    for (const auto& c : cases) {
        // Address and version become decimal text; the date is day.month.year with two digits at
        // least, so 123 stays whole. The file name is the identifier without dashes plus ".a90",
        // and a zero byte ends the identifier, so "ABC-DE" gives "ABCDE.a90"; the Cyrillic case's
        // first three bytes must come out as the letters expected.
        const UnitInformation info = decodeUnitInformation(frameOf(c.address, command::UnitInformation, c.data));
        EXPECT_EQ(info.address, c.expected.address) << c.name;
        EXPECT_EQ(info.firmwareDate, c.expected.firmwareDate) << c.name;
        EXPECT_EQ(info.version, c.expected.version) << c.name;
        EXPECT_EQ(info.identifier, c.expected.identifier) << c.name;
        EXPECT_EQ(info.firmwareFile, c.expected.firmwareFile) << c.name;
    }
}

class UnitInformationWindowTest : public SessionFixture {
protected:
    // Text of the label with the given object name.
    QString value(const char* name) { return child<QLabel>(&window, name)->text(); }

    UnitInformationWindow window{session};
};

TEST_F(UnitInformationWindowTest, EachOpeningAsksAgainAndTheReplyFillsTheValues)
{
    EXPECT_EQ(window.objectName(), QStringLiteral("frmTVMInfo"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Информация о блоке ТВМ"));
    const struct {
        const char* caption;
        const char* captionText;
        const char* value;
        const char* shown;
    } rows[] = {
        {"Label17", "Текущий адрес ТВМ:", "lblTVMAddress", "5"},
        {"Label13", "Дата прошивки:", "lblDatePOTVM", "05.03.12"},
        {"Label14", "Версия ПО:", "lblVerPOTVM", "7"},
        {"Label15", "ID прошивки:", "lblIDPOTVM", "ABC-DEF-GHI-JKL-MNO"},
        {"Label16", "Файл прошивки:", "lblFilePOTVM", "ABCDEFGHIJKLMNO.a90"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(child<QLabel>(&window, row.caption)->text(), QString::fromUtf8(row.captionText));
        EXPECT_EQ(value(row.value), QStringLiteral("???"));
    }
    EXPECT_EQ(child<QPushButton>(&window, "Button1")->text(), QStringLiteral("OK"));

    for (int opening = 1; opening <= 2; ++opening) {
        window.openWindow();
        EXPECT_TRUE(window.isVisible());
        // Each opening sends one more request.
        EXPECT_EQ(requests(command::UnitInformation).size(), opening);
        for (const auto& row : rows)
            EXPECT_EQ(value(row.value), QStringLiteral("???")) << "opening " << opening;
        // A reply without its date and version fills nothing.
        reply(command::UnitInformation, bytesOf({5, 3, 12}));
        for (const auto& row : rows)
            EXPECT_EQ(value(row.value), QStringLiteral("???")) << "short reply, opening " << opening;
        reply(command::UnitInformation, informationData({5, 3, 12, 7}, "ABC-DEF-GHI-JKL-MNO"));
        for (const auto& row : rows)
            EXPECT_EQ(value(row.value), QString::fromUtf8(row.shown)) << row.value;
    }
    child<QPushButton>(&window, "Button1")->click();
    EXPECT_FALSE(window.isVisible());

    // No window when the request cannot go; the values were made unknown all the same.
    session.sender().setUnitAddressText(QStringLiteral("five"));
    window.openWindow();
    // With an address that does not convert, openWindow shows no window and sends nothing, yet
    // still resets the values; the request count stays at 2.
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(value("lblIDPOTVM"), QStringLiteral("???"));
    EXPECT_EQ(requests(command::UnitInformation).size(), 2);

    // The reply fills the window whoever asked, and markup in it stays text.
    reply(command::UnitInformation, informationData({1, 1, 1, 1}, "<b>BC-DEF-GHI-JKL-M"));
    EXPECT_EQ(value("lblIDPOTVM"), QStringLiteral("<b>BC-DEF-GHI-JKL-M"));
    // Plain text format keeps "<b>" from being taken as bold markup.
    EXPECT_EQ(child<QLabel>(&window, "lblIDPOTVM")->textFormat(), Qt::PlainText);
}

}  // namespace
