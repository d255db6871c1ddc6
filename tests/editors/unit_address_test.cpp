/*
 * Checks two address dialogs on a fixture session. One sets the address text that the sender uses
 * for every request and stores it in settings; the other asks the unit itself to take a new
 * address. The first takes text unchecked, so a bad address surfaces only when a request is sent,
 * as a conversion error. The second converts both the current and the new address before sending,
 * and leaves the PC side's address to the unit's reply.
 */
#include "editors/change_address_dialog.h"
#include "editors/unit_address_dialog.h"

#include "common/app_settings.h"
#include "common/integer_text.h"
#include "common/prompter.h"
#include "protocol/command.h"
#include "support/find.h"
#include "support/session_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace kv7m;
using namespace kv7m::test;

namespace {

// Both dialogs share the fixture session, so an address set in one is what the other and the
// sender use.
class UnitAddressTest : public SessionFixture {
protected:
    UnitAddressDialog pcSide{session};
    ChangeAddressDialog unitSide{session};
};

TEST_F(UnitAddressTest, PcSideAddressIsTakenAsTypedAndRemembered)
{
    EXPECT_EQ(pcSide.objectName(), QStringLiteral("SetAdrBOForm"));
    EXPECT_EQ(pcSide.windowTitle(), QStringLiteral("Адрес БО"));
    EXPECT_EQ(child<QLabel>(&pcSide, "Label1")->text(), QStringLiteral("Введите  адрес БО"));
    auto* field = child<QLineEdit>(&pcSide, "AdrBOText");
    EXPECT_EQ(field->text(), QStringLiteral("5"));

    pcSide.openWindow();
    field->setText(QStringLiteral("7"));
    // OK hides the dialog, sets the sender's address text and writes it under "AdrBO" in settings.
    child<QPushButton>(&pcSide, "BtnOk")->click();
    EXPECT_FALSE(pcSide.isVisible());
    EXPECT_EQ(session.sender().unitAddressText(), QStringLiteral("7"));
    EXPECT_EQ(store.settings->readString(QStringLiteral("AdrBO")), QStringLiteral("7"));
    session.sender().send(command::Status);
    EXPECT_EQ(port.writes.back(), wireOf(7, command::Status));

    // Not checked when typed: the next request reports it and sends nothing.
    pcSide.openWindow();
    field->setText(QStringLiteral("7a"));
    child<QPushButton>(&pcSide, "BtnOk")->click();
    EXPECT_EQ(store.settings->readString(QStringLiteral("AdrBO")), QStringLiteral("7a"));
    port.writes.clear();
    // send returns false when the address does not convert and writes nothing; the prompt names
    // the text that failed.
    EXPECT_FALSE(session.sender().send(command::Status));
    EXPECT_TRUE(port.writes.isEmpty());
    EXPECT_EQ(prompter.prompts.back().text, integerConversionErrorText(QStringLiteral("7a")));

    // Cancel changes nothing; the field follows an address learnt from the line.
    pcSide.openWindow();
    field->setText(QStringLiteral("12"));
    child<QPushButton>(&pcSide, "BtnCancel")->click();
    EXPECT_FALSE(pcSide.isVisible());
    EXPECT_EQ(session.sender().unitAddressText(), QStringLiteral("7a"));
    // A reply from unit address 3 sets the field to "3", although cancel left the sender's text at
    // "7a".
    reply(command::ResetController, {}, 3);
    EXPECT_EQ(field->text(), QStringLiteral("3"));
}

TEST_F(UnitAddressTest, ChangingTheUnitsAddressWithAndWithoutDetection)
{
    EXPECT_EQ(unitSide.objectName(), QStringLiteral("ChangeAdrBOForm"));
    EXPECT_EQ(unitSide.windowTitle(), QStringLiteral("Смена адреса БО"));
    EXPECT_EQ(child<QLabel>(&unitSide, "Label1")->text(), QStringLiteral("Новый адрес БО"));
    // In both modes the request goes to the current address 5 with the new address 9 as data; only
    // the following Status shows the difference.
    for (const bool detection : {true, false}) {
        session.sender().setUnitAddressText(QStringLiteral("5"));
        session.setAddressDetection(detection);
        prompter.prompts.clear();
        unitSide.openWindow();
        child<QLineEdit>(&unitSide, "txtNewAdr")->setText(QStringLiteral("9"));
        child<QPushButton>(&unitSide, "btnWriteBOAdr")->click();
        EXPECT_EQ(port.writes.back(), wireOf(5, command::ChangeAddress, bytesOf({9}))) << detection;
        EXPECT_FALSE(unitSide.isVisible());
        EXPECT_EQ(session.sender().unitAddressText(), QStringLiteral("5")) << "the PC side waits for the reply";

        // The reply comes from address 9; the confirmation appears in both modes, while the sender
        // moves to 9 only with detection on.
        reply(command::ChangeAddress, bytesOf({9}), 9);
        ASSERT_EQ(prompter.prompts.size(), 1);
        EXPECT_EQ(prompter.prompts.front(),
                  (Prompt{kMessageCaption, QStringLiteral("Адрес БО изменен на 9"), PromptIcon::Information}));
        session.sender().send(command::Status);
        EXPECT_EQ(port.writes.back(), wireOf(detection ? 9 : 5, command::Status)) << detection;
    }
}

TEST_F(UnitAddressTest, NewAddressThatIsNoNumberStopsTheChangeAndAboveByteIsCut)
{
    const struct {
        const char* current;
        const char* typed;
        const char* error;  // the text that failed to convert; sent when null
    } cases[] = {
        {"5", "", ""},
        {"5", "nine", "nine"},
        {"x", "9", "x"},
        {"5", "300", nullptr},
    };
    // The window is opened once: failing cases leave it open for the next, and the last case,
    // which sends, closes it.
    unitSide.openWindow();
    for (const auto& c : cases) {
        session.sender().setUnitAddressText(QString::fromUtf8(c.current));
        port.writes.clear();
        prompter.prompts.clear();
        child<QLineEdit>(&unitSide, "txtNewAdr")->setText(QString::fromUtf8(c.typed));
        child<QPushButton>(&unitSide, "btnWriteBOAdr")->click();
        // An empty field fails too; with current address "x", that text is reported although "9"
        // would convert.
        if (c.error) {
            EXPECT_TRUE(port.writes.isEmpty()) << c.typed;
            EXPECT_TRUE(unitSide.isVisible()) << c.typed;
            ASSERT_EQ(prompter.prompts.size(), 1) << c.typed;
            EXPECT_EQ(prompter.prompts.front().text, integerConversionErrorText(QString::fromUtf8(c.error)));
        } else {
            // 300 goes out as 300 & 0xFF = 44, the low byte only.
            EXPECT_EQ(port.writes.back(), wireOf(5, command::ChangeAddress, bytesOf({44})));
            EXPECT_FALSE(unitSide.isVisible());
        }
    }
}

}  // namespace
