/*
 * Tests the common-constants dialog of a unit session against an in-memory serial port and a
 * scripted prompter. Each check box stands for one bit of byte 0 of a 20-byte block. Writing sends
 * that block in a function 0x41 frame. Reading sends 0x42, and a reply with code 66 refills the
 * boxes and the replying unit's settings file. The signature button sends 0x43, and a code-67
 * reply is compared with a signature of the shown block. The fixture wires one session and one
 * dialog per test, with unit 1 as the current address.
 */
#include "editors/common_constants_dialog.h"

#include "common/prompter.h"
#include "link/com_port_link.h"
#include "link/frame_sender.h"
#include "session/unit_session.h"
#include "settings/settings_file.h"
#include "support/find.h"
#include "support/frames.h"
#include "support/memory_serial_port.h"
#include "support/scripted_prompter.h"
#include "support/temp_settings.h"

#include <QCheckBox>
#include <QColor>
#include <QFile>
#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace kv7m;
using namespace kv7m::test;

namespace {

// Byte offset of the common slot in a unit's settings file; commonSlot reads 128 bytes from here,
// the first 20 being the block sent to the unit and the rest expected to stay 0xFF.
constexpr int kCommonOffset = 11392;

// Expected prompts are compared whole with what the prompter recorded, so title, text, icon and
// buttons must all match the dialog's.
Prompt info(const char* text)
{
    return {QStringLiteral("КВ7М"), QString::fromUtf8(text), PromptIcon::Information, PromptButtons::Ok};
}
Prompt error(const char* text)
{
    return {QStringLiteral("КВ7М"), QString::fromUtf8(text), PromptIcon::Error, PromptButtons::Ok};
}

// The wire text of a write of the given byte 0: ':' 01 41, 20 data bytes, LRC, CR LF.
QByteArray writeFrame(const char* byte0Hex, const char* lrcHex)
{
    // The LRC is the two's complement of the byte sum: for byte 0 of 01 the sum 01+41+01 is 0x43,
    // giving BD; for 3F the sum 0x81 gives 7F.
    return QByteArray(":0141") + byte0Hex + QByteArray("00").repeated(19) + lrcHex + "\r\n";
}

// The check boxes top to bottom.
const char* const kBoxNames[] = {
    "ActiveReg", "ChkUseOBEH", "ChkUseZ3AO", "ChkUseCalendar", "ChkUseAdditionalGradTable", "ChkPlotnostWithVlag"};

class CommonConstantsDialogTest : public ::testing::Test {
protected:
    // The settings path is set before anything touches a file, address 1 makes unit 1 current, the
    // opened port lets writes reach port.writes, and the owner's fixed geometry gives a known
    // centre.
    CommonConstantsDialogTest()
    {
        session.setSettingsPath(store.dir.filePath(QStringLiteral("settings")));
        session.sender().setUnitAddressText(QStringLiteral("1"));
        session.link().openPort(QStringLiteral("COM1"), QStringLiteral("19200"));
        owner.setGeometry(200, 150, 800, 600);
    }

    // Feeds a built frame into the session as if the unit at address had answered with that
    // function code.
    void reply(int address, int code, const QByteArray& data) { injectReply(session, frameOf(address, code, data)); }

    QString filePath(int unit) { return session.settingsFile().filePath(unit); }
    // Returns an empty array when the file is missing, so a comparison fails instead of reading
    // garbage.
    QByteArray commonSlot(int unit)
    {
        QFile file(filePath(unit));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll().mid(kCommonOffset, 128);
    }

    QCheckBox* box(const char* name) const { return child<QCheckBox>(&form, name); }
    QPushButton* button(const char* name) const { return child<QPushButton>(&form, name); }

    // Order follows kBoxNames; a missing box shows up as a null entry.
    QList<QCheckBox*> boxes() const
    {
        QList<QCheckBox*> all;
        for (const char* name : kBoxNames)
            all.append(box(name));
        return all;
    }
    QList<QCheckBox*> checkedBoxes() const
    {
        QList<QCheckBox*> checked;
        for (QCheckBox* b : boxes())
            if (b->isChecked())
                checked.append(b);
        return checked;
    }
    // Every box not listed is unchecked, so an empty list clears them all.
    void checkOnly(const QList<QCheckBox*>& checked)
    {
        for (QCheckBox* b : boxes())
            b->setChecked(checked.contains(b));
    }

    // Members initialise in declaration order, so the store, port and prompter exist before the
    // session that takes them, and the owner exists before the dialog parented to it.
    TempSettings store;
    MemorySerialPort port;
    ScriptedPrompter prompter;
    UnitSession session{port, *store.settings, prompter, QLatin1Char(',')};
    QWidget owner;
    CommonConstantsDialog form{session, &owner};
};

TEST_F(CommonConstantsDialogTest, WindowAndControls)
{
    EXPECT_EQ(form.objectName(), QStringLiteral("ConstBOForm"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Константы блока обработки"));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(form.isModal());
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(255, 251, 240));

    auto* group = child<QGroupBox>(&form, "GroupBox1");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), QStringLiteral("Режим работы ТВМ"));

    struct Control {
        const char* name;
        const char* caption;
        bool inGroup;
    };
    // Check boxes in their top-to-bottom order.
    const Control controls[] = {
        {"ActiveReg", "Активный режим (ТВМ выдает CMD52 без запроса)", true},
        {"ChkUseOBEH", "Выдача информации для ОВЕН СМИ-1", true},
        {"ChkUseZ3AO", "Выдача на ЦАП Z-3AO", true},
        {"ChkUseCalendar", "Использовать встроенный календарь", true},
        {"ChkUseAdditionalGradTable", "Использовать таблицу коррекции влажности", true},
        {"ChkPlotnostWithVlag", "Расчет плотности с учетом влажности", true},
        {"btnWriteCommonSettings", "Записать", true},
        {"btnReadCommonSettings", "Прочитать", true},
        {"btnCheckSignaturesCommonSettings", "Сигнатура", true},
        {"btnCloseWindow", "Закрыть", false},
    };
    form.show();
    // Positions from mapTo are only settled once the window is shown and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    int previousTop = -1;
    for (const Control& c : controls) {
        auto* widget = child<QAbstractButton>(&form, c.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->text(), QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(widget->accessibleName(), QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(group->isAncestorOf(widget), c.inGroup) << c.name;
        // Only check boxes must run top to bottom; the buttons' places are not checked.
        if (qobject_cast<QCheckBox*>(widget)) {
            const int top = widget->mapTo(&form, QPoint()).y();
            EXPECT_GT(top, previousTop) << c.name;
            previousTop = top;
        }
    }
}

TEST_F(CommonConstantsDialogTest, ShowsCentredOnItsOwnerAndCloseOnlyHides)
{
    form.openForCurrentUnit();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // A tolerance of 2 pixels allows for rounding when centring.
    EXPECT_LE((form.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 2);

    // QPointer turns null if the dialog is deleted, so staying non-null shows that Close only
    // hides it.
    QPointer<CommonConstantsDialog> alive(&form);
    button("btnCloseWindow")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 2000));
    EXPECT_TRUE(alive);
}

TEST_F(CommonConstantsDialogTest, OpeningLoadsTheCurrentUnitsFile)
{
    // No file yet: the default one is made and every option comes up cleared.
    checkOnly(boxes());
    // All boxes are checked beforehand, so an empty result proves opening cleared them from the
    // new file.
    form.openForCurrentUnit();
    EXPECT_TRUE(checkedBoxes().isEmpty());
    EXPECT_TRUE(QFile::exists(filePath(1)));
    form.hide();

    checkOnly({box("ChkUseCalendar")});
    // The current boxes are saved to unit 1's file and then cleared, so reopening must bring them
    // back from disk.
    ASSERT_TRUE(form.exchange().storeInFile(1));
    checkOnly({});
    form.openForCurrentUnit();
    EXPECT_EQ(checkedBoxes(), QList<QCheckBox*>{box("ChkUseCalendar")});
    EXPECT_TRUE(form.isVisible());
    form.hide();

    // An address that is no number names no file: reported, and the window stays closed.
    prompter.prompts.clear();
    session.sender().setUnitAddressText(QStringLiteral("1a"));
    form.openForCurrentUnit();
    EXPECT_FALSE(form.isVisible());
    // Exactly one prompt is expected, so the bad address is reported once.
    ASSERT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(prompter.prompts[0].icon, PromptIcon::Error);
}

TEST_F(CommonConstantsDialogTest, EachOptionTravelsAsItsBitOfByteZero)
{
    struct Row {
        const char* box;
        std::uint8_t bit;
        const char* hex;
        const char* lrc;
    };
    // Bit order differs from screen order: ChkUseZ3AO is third on screen but is bit 0x20.
    const Row rows[] = {
        {"ActiveReg", 0x01, "01", "BD"},           {"ChkUseOBEH", 0x02, "02", "BC"},
        {"ChkUseCalendar", 0x04, "04", "BA"},      {"ChkUseAdditionalGradTable", 0x08, "08", "B6"},
        {"ChkPlotnostWithVlag", 0x10, "10", "AE"}, {"ChkUseZ3AO", 0x20, "20", "9E"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.box);
        form.showOptionBits(r.bit);
        EXPECT_EQ(checkedBoxes(), QList<QCheckBox*>{box(r.box)});
        EXPECT_EQ(int(form.optionBits()), int(r.bit));

        port.writes.clear();
        // The write asks for confirmation first, so Yes is queued before the click.
        prompter.answer(PromptAnswer::Yes);
        button("btnWriteCommonSettings")->click();
        EXPECT_EQ(port.writes, QList<QByteArray>{writeFrame(r.hex, r.lrc)});

        checkOnly({});
        // The incoming reply also prompts; Yes lets it change the boxes.
        prompter.answer(PromptAnswer::Yes);
        reply(1, 66, QByteArray(1, char(r.bit)));
        EXPECT_EQ(checkedBoxes(), QList<QCheckBox*>{box(r.box)});
    }

    // Every box at once; bits 6 and 7 are no options.
    form.showOptionBits(0xFF);
    EXPECT_EQ(checkedBoxes(), boxes());
    // 0xFF checks all six boxes, but optionBits gives back only the six option bits, 0x3F.
    EXPECT_EQ(int(form.optionBits()), 0x3F);
    port.writes.clear();
    prompter.answer(PromptAnswer::Yes);
    button("btnWriteCommonSettings")->click();
    EXPECT_EQ(port.writes, QList<QByteArray>{writeFrame("3F", "7F")});
    // The write also saves the block in unit 1's file: 0x3F, 19 zeros, and 108 untouched 0xFF
    // bytes.
    EXPECT_EQ(commonSlot(1), QByteArray(1, '\x3F') + QByteArray(19, '\0') + QByteArray(108, '\xFF'));
}

TEST_F(CommonConstantsDialogTest, ReadButtonAsksThenRequests)
{
    prompter.answer(PromptAnswer::Yes);
    button("btnReadCommonSettings")->click();
    // The read request carries no data: 01 42 sums to 0x43, so its LRC is BD.
    EXPECT_EQ(port.writes, QList<QByteArray>{QByteArray(":0142BD\r\n")});
}

TEST_F(CommonConstantsDialogTest, ReadReplyStoresOnlyTheOptionBitsInTheReplyingUnitsFile)
{
    // Bits 6 and 7 are not options: the file gets what the boxes show.
    prompter.answer(PromptAnswer::Yes);
    // 0xC5 has bits 0, 2, 6 and 7 set; only bits 0 and 2 map to boxes, so the file gets 0x05. The
    // reply is stored for unit 7, although the current address is 1.
    reply(7, 66, QByteArray("\xC5\x00\x00", 3));
    EXPECT_EQ(checkedBoxes(), (QList<QCheckBox*>{box("ActiveReg"), box("ChkUseCalendar")}));
    EXPECT_EQ(commonSlot(7), QByteArray(1, '\x05') + QByteArray(19, '\0') + QByteArray(108, '\xFF'));
}

TEST_F(CommonConstantsDialogTest, ReadReplyOnNoShowsTheFilesValues)
{
    checkOnly({box("ChkUseOBEH")});
    ASSERT_TRUE(form.exchange().storeInFile(7));
    checkOnly({});

    // No answer is queued here, unlike the tests that queue Yes before the reply.
    reply(7, 66, QByteArray(1, '\x3F'));  // answered No
    EXPECT_EQ(checkedBoxes(), QList<QCheckBox*>{box("ChkUseOBEH")});
    // After No, the file keeps the byte saved before the reply.
    EXPECT_EQ(commonSlot(7).left(1), QByteArray(1, '\x02'));
}

TEST_F(CommonConstantsDialogTest, SignatureOfTheShownBoxesAgainstTheUnits)
{
    struct Case {
        QList<const char*> checked;
        QByteArray unitSignature;
        bool match;
    };
    // The whole 20-byte block is signed: all clear signs as 0, the active-mode block alone as
    // 0xD13D, high byte first.
    const Case cases[] = {
        {{}, QByteArray("\x00\x00", 2), true},
        {{"ActiveReg"}, QByteArray("\xD1\x3D", 2), true},
        {{"ActiveReg"}, QByteArray("\x3D\xD1", 2), false},
        {{"ActiveReg"}, QByteArray("\x00\x00", 2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unitSignature.toHex().toStdString());
        QList<QCheckBox*> checked;
        for (const char* name : c.checked)
            checked.append(box(name));
        checkOnly(checked);
        port.writes.clear();
        prompter.prompts.clear();
        button("btnCheckSignaturesCommonSettings")->click();
        // The signature request sums 01+43 to 0x44, so its LRC is BC.
        EXPECT_EQ(port.writes, QList<QByteArray>{QByteArray(":0143BC\r\n")});
        reply(1, 67, c.unitSignature);
        // The byte-swapped case fails, so the comparison depends on byte order, not only on the
        // two byte values.
        EXPECT_EQ(prompter.prompts,
                  QList<Prompt>{c.match ? info("Сигнатура совпадает") : error("Сигнатура не совпадает")});
    }
}

}  // namespace
