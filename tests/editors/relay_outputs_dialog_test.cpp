/*
 * Tests the relay settings window together with the free functions that map its list texts to
 * relay bytes. Each relay byte keeps its event code in the bits below 0x80 and its active level in
 * bit 0x80, and the event table below pins every list text to its code. The fixture builds a
 * session on an in-memory serial port, a scripted prompter and a temporary settings directory.
 * Button clicks are then checked by the prompts they raise, the frames written to the port and the
 * bytes left in unit files. Grid contents move in and out through a scratch unit's file, using the
 * window's own load and store calls.
 */
#include "editors/relay_outputs_dialog.h"

#include "common/prompter.h"
#include "editors/relay_block.h"
#include "link/com_port_link.h"
#include "link/frame_sender.h"
#include "session/unit_session.h"
#include "settings/settings_file.h"
#include "settings/settings_layout.h"
#include "settings/signature.h"
#include "support/find.h"
#include "support/frames.h"
#include "support/memory_serial_port.h"
#include "support/scripted_prompter.h"
#include "support/temp_settings.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace kv7m;
using namespace kv7m::test;

namespace {

// Views the array's bytes as unsigned without copying, so the pointer is valid only while the
// QByteArray lives unchanged.
const std::uint8_t* dataOf(const QByteArray& bytes)
{
    return reinterpret_cast<const std::uint8_t*>(bytes.constData());
}

// A unit whose file only carries blocks into and out of the window.
constexpr int kScratchUnit = 200;

// The 29 events of the "Назанчение" list, in list order.
struct EventRow {
    // Exact list text, compared character for character with what relayEventTexts returns.
    const char* text;
    // Event code with bit 0x80 clear, which is the byte stored for "Лог 0"; in the channel rows
    // the low nibble is the channel 1..8.
    std::uint8_t code;
};
const EventRow kEvents[] = {
    {"Не используется.", 0x00},
    {"Канал 1 \"Авар. максимум\"", 0x11},
    {"Канал 1 \"Максимум\"", 0x21},
    {"Канал 1 \"Минимум\"", 0x31},
    {"Канал 2 \"Авар. максимум\"", 0x12},
    {"Канал 2 \"Максимум\"", 0x22},
    {"Канал 2 \"Минимум\"", 0x32},
    {"Канал 3 \"Авар. максимум\"", 0x13},
    {"Канал 3 \"Максимум\"", 0x23},
    {"Канал 3 \"Минимум\"", 0x33},
    {"Канал 4 \"Авар. максимум\"", 0x14},
    {"Канал 4 \"Максимум\"", 0x24},
    {"Канал 4 \"Минимум\"", 0x34},
    {"Канал 5 \"Авар. максимум\"", 0x15},
    {"Канал 5 \"Максимум\"", 0x25},
    {"Канал 5 \"Минимум\"", 0x35},
    {"Канал 6 \"Авар. максимум\"", 0x16},
    {"Канал 6 \"Максимум\"", 0x26},
    {"Канал 6 \"Минимум\"", 0x36},
    {"Канал 7 \"Авар. максимум\"", 0x17},
    {"Канал 7 \"Максимум\"", 0x27},
    {"Канал 7 \"Минимум\"", 0x37},
    {"Канал 8 \"Авар. максимум\"", 0x18},
    {"Канал 8 \"Максимум\"", 0x28},
    {"Канал 8 \"Минимум\"", 0x38},
    {"Минимум по любому каналу", 0x40},
    {"Максимум по любому каналу", 0x50},
    {"Минимум по любому каналу (длительность срабатывания 5сек)", 0x60},
    {"Максимум по любому каналу (длительность срабатывания 5сек)", 0x70},
};

// For every list index, checks that the text, the index-to-code map, the text encoder at both
// levels and the byte decoder agree. For example, index 8 is "Канал 3 "Максимум"" with code 0x23.
// It encodes to 0xA3 when active high, and 0xA3 decodes back to index 8 with activeHigh set.
TEST(RelayEventTable, EveryTextRoundTripsThroughItsCode)
{
    const QStringList texts = relayEventTexts();
    ASSERT_EQ(texts.size(), std::size(kEvents));
    for (int i = 0; i < texts.size(); ++i) {
        const EventRow& event = kEvents[i];
        const QString text = QString::fromUtf8(event.text);
        EXPECT_EQ(texts[i], text) << i;
        EXPECT_EQ(relayEventCode(i), event.code) << i;
        EXPECT_EQ(encodeRelayRow(texts, text, relay_text::ActiveLow), event.code) << i;
        EXPECT_EQ(encodeRelayRow(texts, text, relay_text::ActiveHigh), event.code | 0x80) << i;
        for (const bool high : {false, true}) {
            // Each event is decoded both without and with bit 0x80.
            const RelayByteMeaning meaning = decodeRelayByte(std::uint8_t(event.code | (high ? 0x80 : 0)));
            EXPECT_EQ(meaning.eventIndex, i) << i;
            EXPECT_EQ(meaning.activeHigh, high) << i;
        }
    }
}

// Members are built in declaration order, so the store and the port exist before the session that
// refers to them, and the owner exists before the form it parents; the form is destroyed before
// its owner.
class RelayOutputsDialogTest : public ::testing::Test {
protected:
    RelayOutputsDialogTest()
    {
        // Unit files written by the session land in the temporary directory.
        session.setSettingsPath(store.dir.filePath(QStringLiteral("settings")));
        // Makes unit 1 the current unit: the write test finds its bytes in unit 1's file, and the
        // open test reads unit 1's path.
        session.sender().setUnitAddressText(QStringLiteral("1"));
        // Frames sent through the link end up in port.writes, which several tests compare.
        session.link().openPort(QStringLiteral("COM1"), QStringLiteral("19200"));
    }

    QTableWidget* grid() const { return child<QTableWidget>(&form, "RelaySettingsGrid"); }
    QPushButton* button(const char* name) const { return child<QPushButton>(&form, name); }
    // Row 0 holds the headings, so relay n is row n; column 2 is the event text and column 3 the
    // active level.
    QString cell(int row, int column) const { return grid()->item(row, column)->text(); }

    QString filePath(int unit) { return session.settingsFile().filePath(unit); }

    // The grid shows 8 relay bytes as it would from a unit's file.
    void showBlock(const QByteArray& block)
    {
        // Pads the block to a full slot, writes it to the scratch unit's file and loads that file
        // into the grid; a failed load is fatal but returns only from this helper.
        storeSlot(kScratchUnit, slotOf(block));
        ASSERT_TRUE(form.exchange().loadFromFile(kScratchUnit));
    }

    // The 8 relay bytes of the grid, as the window stores them.
    QByteArray gridBlock()
    {
        // EXPECT rather than ASSERT because gtest's ASSERT macros need a function returning void.
        EXPECT_TRUE(form.exchange().storeInFile(kScratchUnit));
        // Only the first kRelayCount bytes are returned, so slot padding never reaches the
        // comparisons.
        return fileSlot(kScratchUnit).left(kRelayCount);
    }

    // The relay slot as it lies in the unit's file; empty when the unit has no file.
    QByteArray fileSlot(int unit)
    {
        QFile file(filePath(unit));
        // A missing file fails to open and yields an empty array, which compares unequal to any
        // padded slot.
        if (!file.open(QIODevice::ReadOnly) || !file.seek(qint64(layout::kRelayOffset)))
            return {};
        // Reads a whole slot, so padding past the relay bytes is compared too.
        return file.read(qint64(layout::kSlotSize));
    }

    void storeSlot(int unit, const QByteArray& slot)
    {
        // A failed write is fatal but returns only from this helper.
        ASSERT_TRUE(
            session.settingsFile().writeBlock(unit, layout::kRelayOffset, dataOf(slot), std::size_t(slot.size())));
    }

    static QByteArray slotOf(const QByteArray& block, char padding = char(0xFF))
    {
        // Pads to kSlotSize: an 8-byte block is followed by kSlotSize − 8 copies of padding, 0xFF
        // by default.
        return block + QByteArray(int(layout::kSlotSize) - block.size(), padding);
    }

    // Pushes a frame built from address, command code and data into the session as if the unit had
    // answered.
    void reply(int address, int code, const QByteArray& data) { injectReply(session, frameOf(address, code, data)); }

    // The list editor open in the grid, if any (closed editors are hidden until deleted).
    QComboBox* listEditor() const
    {
        // Closed editors stay as hidden children of the viewport until deleted, so only a visible
        // combo box counts as open.
        for (QComboBox* box : grid()->viewport()->findChildren<QComboBox*>())
            if (!box->isHidden())
                return box;
        return nullptr;
    }

    // Opened in place, wherever the grid's current cell is.
    QComboBox* openListEditor(int row, int column)
    {
        // For columns 2 and 3 this opens the combo box that listEditor then finds.
        grid()->editItem(grid()->item(row, column));
        return listEditor();
    }

    static Prompt question(const QString& text)
    {
        // Every question these tests expect shares this title, icon and Yes/No buttons; only the
        // text differs.
        return Prompt{QStringLiteral("КВ7М"), text, PromptIcon::Information, PromptButtons::YesNo};
    }

    TempSettings store;
    MemorySerialPort port;
    ScriptedPrompter prompter;
    UnitSession session{port, *store.settings, prompter, QLatin1Char(',')};
    QWidget owner;
    RelayOutputsDialog form{session, &owner};
};

// Each case shows one byte in a row of 0xA1 bytes, checks the texts it decodes to and the byte
// encoded back. For example, 0xD9 shows "Максимум по любому каналу" and "Лог 1", and is stored as
// 0xD0 because the stray low bits are dropped.
TEST_F(RelayOutputsDialogTest, DecodesEachKindOfByteAndEncodesItBack)
{
    struct Case {
        std::uint8_t byte;
        const char* text;
        const char* active;
        std::uint8_t encoded;
    };
    const char* const notUsed = "Не используется.";
    const Case cases[] = {
        {0x80, notUsed, "Лог 1", 0x80},
        {0x00, notUsed, "Лог 0", 0x00},
        {0x0F, notUsed, "Лог 0", 0x00},
        {0x75, "Максимум по любому каналу (длительность срабатывания 5сек)", "Лог 0", 0x70},
        {0xA3, "Канал 3 \"Максимум\"", "Лог 1", 0xA3},
        {0x18, "Канал 8 \"Авар. максимум\"", "Лог 0", 0x18},
        {0x28, "Канал 8 \"Максимум\"", "Лог 0", 0x28},
        {0x38, "Канал 8 \"Минимум\"", "Лог 0", 0x38},
        {0x40, "Минимум по любому каналу", "Лог 0", 0x40},
        {0xD9, "Максимум по любому каналу", "Лог 1", 0xD0},
        {0x60, "Минимум по любому каналу (длительность срабатывания 5сек)", "Лог 0", 0x60},
        // Kinds 1..3 without a channel 1..8 have no event of their own.
        {0x10, notUsed, "Лог 0", 0x00},
        {0xA0, notUsed, "Лог 1", 0x80},
        {0x30, notUsed, "Лог 0", 0x00},
        {0x19, notUsed, "Лог 0", 0x00},
        {0xAC, notUsed, "Лог 1", 0x80},
        {0x3F, notUsed, "Лог 0", 0x00},
    };
    int k = 0;
    for (const Case& c : cases) {
        // Each case in a different row, among relays of another setting.
        const int relay = k++ % kRelayCount;
        // 0xA1 is "Канал 1 "Авар. максимум"" active high, so any change to a neighbouring relay
        // shows in the whole-block comparison.
        QByteArray block(kRelayCount, char(0xA1));
        block[relay] = char(c.byte);
        showBlock(block);
        // Grid row is relay + 1 because row 0 holds the headings.
        EXPECT_EQ(cell(relay + 1, 2), QString::fromUtf8(c.text)) << int(c.byte);
        EXPECT_EQ(cell(relay + 1, 3), QString::fromUtf8(c.active)) << int(c.byte);
        QByteArray expected = block;
        expected[relay] = char(c.encoded);
        // Only the tested relay may differ between the bytes shown and the bytes stored.
        EXPECT_EQ(gridBlock(), expected) << int(c.byte);
    }
}

// Texts must match exactly. A trailing space or missing quotes make the event "Не используется.",
// and only exactly "Лог 1" counts as high, so "лог 1" and an empty cell give low. The level is
// still applied to an unlisted event: empty text with "Лог 1" gives 0x80.
TEST_F(RelayOutputsDialogTest, RowsWithoutAListedTextEncodeAsNotUsed)
{
    struct Case {
        const char* text;
        const char* active;
        std::uint8_t encoded;
    };
    const Case cases[] = {
        {"", "", 0x00},
        {"", "Лог 1", 0x80},
        {"Канал 3 \"Максимум\" ", "Лог 1", 0x80},
        {"Канал 3 Максимум", "Лог 0", 0x00},
        {"Канал 3 \"Максимум\"", "лог 1", 0x23},
        {"Канал 3 \"Максимум\"", "", 0x23},
    };
    // Clears all relay rows first, so rows 7 and 8, which get no case, must encode to zero.
    for (int row = 1; row <= kRelayCount; ++row)
        for (int column : {2, 3})
            grid()->item(row, column)->setText(QString());
    for (int k = 0; k < int(std::size(cases)); ++k) {
        grid()->item(k + 1, 2)->setText(QString::fromUtf8(cases[k].text));
        grid()->item(k + 1, 3)->setText(QString::fromUtf8(cases[k].active));
    }
    const QByteArray block = gridBlock();
    ASSERT_EQ(block.size(), kRelayCount);
    for (int k = 0; k < int(std::size(cases)); ++k)
        EXPECT_EQ(std::uint8_t(block[k]), cases[k].encoded) << k;
    EXPECT_EQ(block.mid(int(std::size(cases))), QByteArray(kRelayCount - int(std::size(cases)), '\0'));
}

TEST_F(RelayOutputsDialogTest, WindowAndGridLayout)
{
    EXPECT_EQ(form.objectName(), QStringLiteral("RelaySettingsForm"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Настройка РЕЛЕ"));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(255, 251, 240));
    // Activating the layout applies its size constraints; equal minimum and maximum sizes mean the
    // window cannot be resized.
    form.layout()->activate();
    EXPECT_EQ(form.minimumSize(), form.maximumSize());

    const QTableWidget* table = grid();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 9);
    ASSERT_EQ(table->columnCount(), 4);
    const QStringList headings{QStringLiteral("РЕЛЕ"), QStringLiteral("Описание"), QStringLiteral("Назанчение"),
                               QStringLiteral("Активное состояние")};
    // Expected widths in pixels for columns 0..3.
    const int widths[] = {64, 67, 365, 128};
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(cell(0, column), headings[column]);
        EXPECT_EQ(table->columnWidth(column), widths[column]);
    }
    for (int row = 0; row < 9; ++row) {
        EXPECT_EQ(table->rowHeight(row), 22);
        for (int column = 0; column < 4; ++column) {
            // Only the event and level columns of relay rows are editable; headings, "#n" numbers
            // and the description column stay read-only.
            const bool editable = row > 0 && column >= 2;
            EXPECT_EQ(table->item(row, column)->flags().testFlag(Qt::ItemIsEditable), editable) << row << column;
        }
        if (row > 0) {
            EXPECT_EQ(cell(row, 0), QStringLiteral("#%1").arg(row));
            EXPECT_EQ(cell(row, 1), QString());
        }
    }

    const struct {
        const char* name;
        const char* caption;
    } buttons[] = {
        {"btnWriteRelaySettings", "Записать"},
        {"btnReadRelaySettings", "Прочитать"},
        {"btnReadSignaturesRelaySettings", "Сигнатура"},
        {"btnCancel", "Закрыть"},
    };
    for (const auto& b : buttons) {
        const QPushButton* found = button(b.name);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->text(), QString::fromUtf8(b.caption));
        // Each button's accessible name equals its caption.
        EXPECT_EQ(found->accessibleName(), found->text());
    }
}

TEST_F(RelayOutputsDialogTest, ListEditorsOfferOnlyTheirTexts)
{
    // Relay 4, shown in row 4, starts at 0x00, so both editors open on "Не используется." and "Лог
    // 0".
    showBlock(QByteArray::fromHex("8000000023000000"));
    const struct {
        int column;
        QStringList items;
    } cases[] = {
        {2, relayEventTexts()},
        {3, {QStringLiteral("Лог 0"), QStringLiteral("Лог 1")}},
    };
    for (const auto& c : cases) {
        const QString before = cell(4, c.column);
        QComboBox* box = openListEditor(4, c.column);
        ASSERT_NE(box, nullptr) << c.column;
        EXPECT_FALSE(box->isEditable());
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items.append(box->itemText(i));
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(box->currentText(), before);

        // Picking from the list takes effect at once.
        const int last = box->count() - 1;
        box->setCurrentIndex(last);
        // setCurrentIndex alone does not emit activated, so the signal is emitted as a user's pick
        // would emit it.
        emit box->activated(last);
        EXPECT_EQ(cell(4, c.column), c.items[last]);
        // The editor closes as soon as a value is picked.
        EXPECT_EQ(listEditor(), nullptr);
    }
    // The last event (0x70) with "Лог 1" gives 0x70 | 0x80 = 0xF0 for relay 4.
    EXPECT_EQ(std::uint8_t(gridBlock()[3]), 0xF0);
}

TEST_F(RelayOutputsDialogTest, WriteTakesTheEditInProgressStoresAndSends)
{
    // Relay 3's 0x75 is re-encoded as 0x70 on the way out.
    showBlock(QByteArray::fromHex("800075A3184050E0"));
    // Relay 2 changed in the list but not yet taken by the grid.
    QComboBox* box = openListEditor(2, 2);
    ASSERT_NE(box, nullptr);
    // Changes the combo box only; the cell still holds the old text.
    box->setCurrentIndex(6);  // "Канал 2 "Минимум"", 0x32

    prompter.answer(PromptAnswer::Yes);
    // The click must commit the open editor first, since the stored and sent bytes carry relay 2
    // as 0x32, giving 803270A3184050E0.
    button("btnWriteRelaySettings")->click();

    EXPECT_EQ(prompter.prompts, QList<Prompt>{question(QStringLiteral("Записать настройки РЕЛЕ в БО?"))});
    EXPECT_EQ(listEditor(), nullptr);
    // One frame for unit 1, whose data part is the same eight bytes in hex.
    EXPECT_EQ(port.writes, QList<QByteArray>{QByteArray(":0144803270A3184050E06E\r\n")});
    // The same bytes land in the current unit's slot, with the 0xFF padding kept.
    EXPECT_EQ(fileSlot(1), slotOf(QByteArray::fromHex("803270A3184050E0")));
}

TEST_F(RelayOutputsDialogTest, ReadButtonAsksThenRequests)
{
    prompter.answer(PromptAnswer::Yes);
    button("btnReadRelaySettings")->click();
    EXPECT_EQ(prompter.prompts, QList<Prompt>{question(QStringLiteral("Прочитать настройки РЕЛЕ из БО?"))});
    // After Yes, exactly one request frame goes out.
    EXPECT_EQ(port.writes, QList<QByteArray>{QByteArray(":0145BA\r\n")});
}

TEST_F(RelayOutputsDialogTest, NoToTheSaveQuestionShowsTheFilesBlockAgain)
{
    // First byte 0xA3 decodes to "Канал 3 "Максимум"" active high, which row 1 must show
    // afterwards.
    const QByteArray stored = QByteArray::fromHex("A3B4C00040506070");
    storeSlot(7, slotOf(stored));
    prompter.answer(PromptAnswer::No);
    // A reply from unit 7 carrying other bytes; answering No leaves the file as it was and the
    // grid shows the file's block again.
    reply(7, 69, QByteArray::fromHex("11A23340D0E06070"));

    EXPECT_EQ(prompter.prompts.size(), 2);
    EXPECT_EQ(cell(1, 2), QStringLiteral("Канал 3 \"Максимум\""));
    EXPECT_EQ(cell(1, 3), QStringLiteral("Лог 1"));
    EXPECT_EQ(gridBlock(), stored);
    EXPECT_EQ(fileSlot(7), slotOf(stored));
}

TEST_F(RelayOutputsDialogTest, SignatureCoversTheEightRelayBytesOnly)
{
    const QByteArray block = QByteArray::fromHex("11A23340D0E06070");
    // Reference signature over the eight relay bytes alone.
    const std::uint16_t blockSignature = computeSignature(dataOf(block), std::size_t(block.size()));
    // The same relay bytes behind different slot padding.
    for (const char padding : {char(0xFF), char(0x00)}) {
        port.writes.clear();
        storeSlot(1, slotOf(block, padding));
        ASSERT_TRUE(form.exchange().loadFromFile(1));
        button("btnReadSignaturesRelaySettings")->click();
        EXPECT_EQ(form.exchange().expectedSignature(), blockSignature) << int(padding);
        EXPECT_EQ(port.writes, QList<QByteArray>{QByteArray(":0146B9\r\n")});
    }
    // The signature button asks no question.
    EXPECT_TRUE(prompter.prompts.isEmpty());

    // What the window shows is signed, not what the file holds.
    grid()->item(8, 3)->setText(QStringLiteral("Лог 1"));
    button("btnReadSignaturesRelaySettings")->click();
    const QByteArray edited = QByteArray::fromHex("11A23340D0E060F0");
    EXPECT_EQ(form.exchange().expectedSignature(), computeSignature(dataOf(edited), std::size_t(edited.size())));
}

TEST_F(RelayOutputsDialogTest, OpenLoadsTheFileAndCloseClearsTheGrid)
{
    // A unit without a file gets the default one: every relay unused, active high.
    form.openForCurrentUnit();
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(prompter.prompts.size(), 1);
    // The single prompt names unit 1's file path with native separators.
    EXPECT_TRUE(prompter.prompts[0].text.contains(QDir::toNativeSeparators(filePath(1))));
    // Eight 0x80 bytes: every relay "Не используется." at "Лог 1".
    EXPECT_EQ(gridBlock(), QByteArray(kRelayCount, char(0x80)));

    const QByteArray stored = QByteArray::fromHex("A3B4C00040506070");
    // The file changes behind the open window, so reopening must read it again.
    storeSlot(1, slotOf(stored));
    QComboBox* box = openListEditor(5, 2);
    ASSERT_NE(box, nullptr);
    box->setCurrentIndex(3);
    // Closing hides the window, drops the open editor and empties every relay's event and level
    // cells, keeping the "#n" and heading cells.
    button("btnCancel")->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(listEditor(), nullptr);
    for (int row = 1; row <= kRelayCount; ++row) {
        EXPECT_EQ(cell(row, 0), QStringLiteral("#%1").arg(row));
        EXPECT_EQ(cell(row, 2), QString());
        EXPECT_EQ(cell(row, 3), QString());
    }
    EXPECT_EQ(cell(0, 2), QStringLiteral("Назанчение"));
    // Empty rows encode to 0x00.
    EXPECT_EQ(gridBlock(), QByteArray(kRelayCount, '\0'));
    // Closing saved nothing to unit 1's file.
    EXPECT_EQ(fileSlot(1), slotOf(stored));

    // Reopening loads the file as it now stands.
    form.openForCurrentUnit();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(gridBlock(), stored);
    form.hide();
}

TEST_F(RelayOutputsDialogTest, OpensInTheCentreOfTheScreen)
{
    // Centred on the screen, not on its owner.
    owner.setGeometry(120, 80, 600, 400);
    owner.show();
    form.openForCurrentUnit();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Compares the frame centre with the centre of the screen's available area, allowing up to 2
    // pixels of total offset.
    const QPoint offset = form.frameGeometry().center() - owner.screen()->availableGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
    form.hide();
}

}  // namespace
