// Window "Константы датчиков" from the main window to the simulated unit and back: the channel
// constants and the instrumental-error table written, compared and read per channel, and the
// unit's own report of a new CD2.
#include "editors/channel_constants_block.h"
#include "editors/channel_constants_dialog.h"
#include "editors/error_table_block.h"
#include "editors/table_text_file.h"
#include "editors/error_table_model.h"
#include "editors/value_list_model.h"
#include "settings/settings_file.h"
#include "settings/settings_layout.h"
#include "settings/signature_check.h"
#include "support/frames.h"
#include "support/simulated_unit_window.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace kv7m;
using namespace kv7m::test;
using channel_constants::Grid;

namespace {

// Upper bound in milliseconds for each wait on prompts; promptsFrom fails its expectation if the
// prompts have not all come by then.
constexpr int kWaitMs = 15000;
// Bus address of the simulated unit. The same number names the settings file made in the
// constructor and read by fileBytes, and every request checked here must carry it.
constexpr int kAddress = 5;

// Rows of the value grids.
constexpr int kCk1Row = 1;    // tblElectricSettings
// CS100 is in the same grid as CK1, two rows lower; both are reached through Grid::Electric.
constexpr int kCs100Row = 3;  // tblElectricSettings
constexpr int kTsd1Row = 2;   // tblExtendedConstTable
// Row of the maximum setpoint, read in the CD2 test through Grid::Signalisation.
constexpr int kMaxRow = 1;    // tblSignalisationConst

// Drives the main window against a unit simulated in process at kAddress. gtest builds a new
// fixture for each test, so the file, the unit's memory and `written` start fresh every time.
class ChannelConstantsSim : public SimulatedUnitWindow {
protected:
    // The default file must exist before the dialog opens, because opening it with no file would
    // ask a question that no test answers.
    ChannelConstantsSim() : SimulatedUnitWindow(options())
    {
        // Keeps every chunk the program sends toward the unit, so requests() can later pick out
        // frames by code.
        QObject::connect(&port, &sim::SimulatedSerialPort::sentToUnit,
                         [this](const QByteArray& bytes) { written.append(bytes); });
        // The unit's file is there already, so that opening the window asks nothing.
        EXPECT_TRUE(window->session().settingsFile().createDefaultFile(kAddress));
    }

    // Static so that it can run inside the base-class initializer, before any member exists.
    static sim::UnitOptions options()
    {
        sim::UnitOptions unitOptions;
        unitOptions.address = kAddress;
        return unitOptions;
    }

    // Menu "Константы датчиков".
    ChannelConstantsDialog* openDialog()
    {
        // The menu item is found by its object name. The dialog is expected to be visible as soon
        // as trigger returns, with no wait.
        menuItem("MMConstSens")->trigger();
        auto* dialog = child<ChannelConstantsDialog>(window.get(), "SensorConstForm");
        // This is EXPECT rather than ASSERT because gtest's fatal asserts only compile in
        // functions that return void; each caller checks for null with its own ASSERT_NE.
        EXPECT_TRUE(dialog && dialog->isVisible());
        return dialog;
    }

    static void selectChannel(ChannelConstantsDialog* dialog, int index)
    {
        // The index is set as the user's choice would set it; the tests then confirm through
        // channelIndex() that the dialog followed.
        child<QComboBox>(dialog, "cbChannelSelector")->setCurrentIndex(index);
    }

    static void press(ChannelConstantsDialog* dialog, const char* button)
    {
        // click() emits the button's signals at once, so whatever the button starts begins before
        // press returns.
        child<QPushButton>(dialog, button)->click();
    }

    // A value cell as the user leaves it.
    static void edit(ChannelConstantsDialog* dialog, Grid grid, int row, const QString& text)
    {
        ValueListModel& model = dialog->grid(grid);
        // Column 1 holds the value. A fatal failure here leaves only this helper, and the test
        // goes on.
        ASSERT_TRUE(model.setData(model.index(row, 1), text));
    }

    // The prompts shown from `from` on, once there are `count` of them.
    QList<Prompt> promptsFrom(qsizetype from, qsizetype count)
    {
        // Waits until there are at least `count` prompts after `from`; on a timeout, the message
        // shows how many did come.
        EXPECT_TRUE(QTest::qWaitFor([&] { return prompter.prompts.size() >= from + count; }, kWaitMs))
            << "prompts so far: " << prompter.prompts.size();
        // Returns every prompt from `from` on, not just `count` of them, so a surplus prompt
        // already shown makes the caller's list comparison fail.
        return prompter.prompts.mid(from);
    }

    // All frames with this request code among the bytes sent to the unit since the fixture was
    // built.
    QList<Frame> requests(int code) const { return framesIn(written, code); }

    QByteArray unitBytes(std::size_t offset, qsizetype length)
    {
        const auto& memory = unit.model().memory();
        return QByteArray(reinterpret_cast<const char*>(memory.data() + offset), length);
    }
    void setUnitWord(std::size_t offset, int value)
    {
        // Stores the word high byte first: 1234 goes in as 0x04, then 0xD2.
        unit.model().memory()[offset] = std::uint8_t(value >> 8);
        unit.model().memory()[offset + 1] = std::uint8_t(value);
    }
    QByteArray fileBytes(std::size_t offset, qsizetype length)
    {
        // The file is reopened on each call, so every read sees what the program has written up to
        // that moment.
        QFile file(window->session().settingsFile().filePath(kAddress));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.seek(qint64(offset)));
        // read() returns fewer bytes if the file ends early, and the caller's comparison then
        // reports the shortfall.
        return file.read(length);
    }
    static QByteArray defaultBytes(std::size_t offset, qsizetype length)
    {
        // Taken from the default image in memory rather than from the file, so a comparison with
        // the file shows whether the file has changed.
        const SettingsImage image = defaultSettingsImage();
        return QByteArray(reinterpret_cast<const char*>(image.data() + offset), length);
    }
    // A slot as this window writes it: the block, then 0xFF.
    static QByteArray slotOf(const QByteArray& block)
    {
        // Pads the block with 0xFF up to kSlotSize, the form in which the file slot is compared.
        return block + QByteArray(qsizetype(layout::kSlotSize) - block.size(), char(0xFF));
    }

    static Prompt information(const QString& text)
    {
        // All prompts share kMessageCaption; only the icon and the buttons tell the kinds apart.
        return Prompt{kMessageCaption, text, PromptIcon::Information, PromptButtons::Ok};
    }
    static Prompt question(const QString& text)
    {
        // A question carries the Information icon with Yes and No buttons.
        return Prompt{kMessageCaption, text, PromptIcon::Information, PromptButtons::YesNo};
    }
    static Prompt error(const QString& text)
    {
        return Prompt{kMessageCaption, text, PromptIcon::Error, PromptButtons::Ok};
    }

    // Raw chunks in the order sentToUnit delivered them.
    QList<QByteArray> written;
};

TEST_F(ChannelConstantsSim, ConstantsAreWrittenComparedAndReadBackPerChannel)
{
    ChannelConstantsDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);

    // Indices 0 and 5 show that each block lands in the chosen channel's place, not in a fixed
    // one.
    for (const int index : {0, 5}) {
        SCOPED_TRACE(testing::Message() << "channel index " << index);
        // channelConstantsOffset takes the channel number counted from 1, hence index + 1;
        // errorTableOffset in the next test takes the index itself.
        const std::size_t offset = layout::channelConstantsOffset(index + 1);
        selectChannel(dialog, index);
        ASSERT_EQ(dialog->channelIndex(), index);
        // Before any edit, the grid shows the defaults from the fixture's file.
        EXPECT_EQ(dialog->grid(Grid::Electric).value(kCk1Row), QStringLiteral("215,5")) << "the file's defaults";

        edit(dialog, Grid::Electric, kCk1Row, QStringLiteral("300,5"));
        edit(dialog, Grid::Extended, kTsd1Row, QStringLiteral("-0,5"));
        // Position of the first prompt that this step will add.
        qsizetype from = prompter.prompts.size();
        // The Yes is queued before the press because the write question comes while the click
        // runs.
        prompter.answer(PromptAnswer::Yes);
        press(dialog, "btnWriteConst");
        EXPECT_EQ(promptsFrom(from, 2),
                  (QList<Prompt>{question(constants_text::WriteQuestion), information(constants_text::Written)}));

        // CK1 3005, TSD1 the word of -500; everything else as the defaults.
        QByteArray block = defaultBytes(offset, channel_constants::kBlockSize);
        // 300,5 is stored as 3005, which is 0x0BBD, in bytes 5 and 6, high byte first.
        block.replace(5, 2, bytesOf({0x0B, 0xBD}));
        // -0,5 is stored as -500, kept as the word 65536 - 500 = 65036, which is 0xFE0C, in bytes
        // 25 and 26.
        block.replace(25, 2, bytesOf({0xFE, 0x0C}));
        EXPECT_EQ(unitBytes(offset, channel_constants::kBlockSize), block);
        // The file's slot holds the same block, followed by 0xFF padding.
        EXPECT_EQ(fileBytes(offset, layout::kSlotSize), slotOf(block));
        ASSERT_FALSE(requests(53).isEmpty());
        EXPECT_EQ(requests(53).last().address, kAddress);
        // The write request's data is the channel index in one byte, followed by the whole block.
        EXPECT_EQ(requests(53).last().data, bytesOf({index}) + block);

        from = prompter.prompts.size();
        press(dialog, "btnCheckSignatures");
        // Right after the write, the window and the unit agree.
        EXPECT_EQ(promptsFrom(from, 1), QList<Prompt>{information(signature_text::Matches)});

        // Edited, not written: the unit's copy no longer matches the window.
        edit(dialog, Grid::Electric, kCs100Row, QStringLiteral("113"));
        // The CS100 edit to 113 stays in the window only, so this comparison must report a
        // difference.
        from = prompter.prompts.size();
        press(dialog, "btnCheckSignatures");
        EXPECT_EQ(promptsFrom(from, 1), QList<Prompt>{error(signature_text::Differs)});

        from = prompter.prompts.size();
        prompter.answer(PromptAnswer::Yes);
        // This Yes answers the save question that follows the read.
        press(dialog, "btnReadConst");
        EXPECT_EQ(promptsFrom(from, 2),
                  (QList<Prompt>{information(constants_text::Read), question(constants_text::SaveQuestion)}));
        EXPECT_EQ(dialog->grid(Grid::Electric).value(kCk1Row), QStringLiteral("300,5"));
        // The read replaces the unwritten 113 with the unit's 112.
        EXPECT_EQ(dialog->grid(Grid::Electric).value(kCs100Row), QStringLiteral("112"));
        // The word 0xFE0C that was written for -0,5 is expected back as 65036, shown with three
        // decimals.
        EXPECT_EQ(dialog->grid(Grid::Extended).value(kTsd1Row), QStringLiteral("65,036"));
        // Saving after the read writes back the block that was just written, so the slot is
        // unchanged.
        EXPECT_EQ(fileBytes(offset, layout::kSlotSize), slotOf(block));
    }
    // Every queued answer was used by a question, so no expected question failed to appear.
    EXPECT_TRUE(prompter.answers.empty());
}

TEST_F(ChannelConstantsSim, ErrorTableIsWrittenComparedAndReadBackPerChannel)
{
    ChannelConstantsDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // Spin box that shows the table's row count; it is checked after the read.
    auto* rowCount = child<QSpinBox>(dialog, "IstrumentalErrorTableRowCount");

    for (const int index : {0, 5}) {
        SCOPED_TRACE(testing::Message() << "channel index " << index);
        // Unlike the constants, the error table's offset takes the channel index itself.
        const std::size_t offset = layout::errorTableOffset(index);
        selectChannel(dialog, index);
        ASSERT_EQ(dialog->channelIndex(), index);
        // Before any edit, the file's default table is one row of zeros.
        EXPECT_EQ(dialog->errorTable().rows(), (ErrorTableRows{{QStringLiteral("0"), QStringLiteral("0")}}))
            << "the file's default table";

        // Points 25, -10 and 128, with errors 1,5, 0,05 and 12,34.
        dialog->errorTable().setRows({{QStringLiteral("25"), QStringLiteral("1,5")},
                                      {QStringLiteral("-10"), QStringLiteral("0,05")},
                                      {QStringLiteral("128"), QStringLiteral("12,34")}});
        qsizetype from = prompter.prompts.size();
        prompter.answer(PromptAnswer::Yes);
        press(dialog, "btnInstrumentalErrorTableWriteToBO");
        EXPECT_EQ(promptsFrom(from, 2),
                  (QList<Prompt>{question(error_table_text::WriteQuestion), information(error_table_text::Written)}));

        // First the row count, 3. Then each row is one point byte and a two-byte error in
        // hundredths, high byte first: 25 and 1,5 give 0x19, 0x00 0x96; -10 and 0,05 give 0xF6,
        // 0x00 0x05; 128 and 12,34 give 0x80, 0x04 0xD2.
        const QByteArray block = bytesOf({3, 0x19, 0x00, 0x96, 0xF6, 0x00, 0x05, 0x80, 0x04, 0xD2});
        EXPECT_EQ(unitBytes(offset, block.size()), block);
        // The file's slot holds the same block, padded with 0xFF.
        EXPECT_EQ(fileBytes(offset, layout::kSlotSize), slotOf(block));

        from = prompter.prompts.size();
        press(dialog, "btnInstrumentalErrorTableCheckSign");
        EXPECT_EQ(promptsFrom(from, 1), QList<Prompt>{information(signature_text::Matches)});

        from = prompter.prompts.size();
        prompter.answer(PromptAnswer::Yes);
        // This Yes answers the save question that follows the read.
        press(dialog, "btnInstrumentalErrorTableReadFromBO");
        EXPECT_EQ(promptsFrom(from, 2),
                  (QList<Prompt>{information(error_table_text::Read), question(table_file_text::SaveQuestion)}));
        // The point byte 0x80 comes back as -128, and the error word 1234 is shown with one
        // decimal as 12,3.
        EXPECT_EQ(dialog->errorTable().rows(), (ErrorTableRows{{QStringLiteral("25"), QStringLiteral("1,5")},
                                                               {QStringLiteral("-10"), QStringLiteral("0,05")},
                                                               {QStringLiteral("-128"), QStringLiteral("12,3")}}));
        // The spin box follows the three rows that were read.
        EXPECT_EQ(rowCount->value(), 3);
        // Saved as shown: the error of 12,3 goes into the file as 1230.
        QByteArray saved = block;
        // Bytes 8 and 9 hold the third row's error: 1230 is 0x04CE.
        saved.replace(8, 2, bytesOf({0x04, 0xCE}));
        EXPECT_EQ(fileBytes(offset, layout::kSlotSize), slotOf(saved));
    }
    EXPECT_TRUE(prompter.answers.empty());
}

TEST_F(ChannelConstantsSim, NewCd2FromTheUnitShowsAndStoresThatChannelsConstants)
{
    // The unit's constants of channel index 2 differ from the file's: CS100 123,4 and the
    // maximum setpoint 25.
    const std::size_t offset = layout::channelConstantsOffset(3);
    // CS100 is at block byte 9; 1234 is shown as 123,4.
    setUnitWord(offset + 9, 1234);
    // The maximum setpoint is at block byte 31.
    setUnitWord(offset + 31, 25);
    const QByteArray unitBlock = unitBytes(offset, channel_constants::kBlockSize);
    // Guards the premise: if the unit's block did not differ from the file's, the later checks
    // would prove nothing.
    ASSERT_NE(unitBlock, defaultBytes(offset, channel_constants::kBlockSize));

    ChannelConstantsDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // The dialog opens on index 0, so the switch to index 2 below is the dialog's own doing.
    ASSERT_EQ(dialog->channelIndex(), 0);
    // Index 0 still shows the file's CS100.
    EXPECT_EQ(dialog->grid(Grid::Electric).value(kCs100Row), QStringLiteral("112"));

    const qsizetype from = prompter.prompts.size();
    // The only Yes answers the save question after the read.
    prompter.answer(PromptAnswer::Yes);
    // The unit announces, unasked, a new CD2 for channel index 2 with the value 1575; the first
    // prompt shows it as 157,5.
    unit.sendFrame(unit.model().newCd2Frame(2, 1575));
    EXPECT_EQ(promptsFrom(from, 3),
              (QList<Prompt>{information(QStringLiteral("Блок ТВМ установил новый параметр CD2=157,5пФ")),
                             information(constants_text::Read), question(constants_text::SaveQuestion)}));
    // The report is followed by exactly one read request, code 54, sent to kAddress with the
    // channel index as its single data byte.
    const QList<Frame> reads = requests(54);
    ASSERT_EQ(reads.size(), 1);
    EXPECT_EQ(reads[0].address, kAddress);
    EXPECT_EQ(reads[0].data, bytesOf({2}));

    // The window turns to the channel the unit named; its block is shown and stored there.
    EXPECT_EQ(dialog->channelIndex(), 2);
    EXPECT_EQ(dialog->grid(Grid::Electric).value(kCs100Row), QStringLiteral("123,4"));
    EXPECT_EQ(dialog->grid(Grid::Signalisation).value(kMaxRow), QStringLiteral("25"));
    // CK1 was not changed in the unit, so it still shows the default.
    EXPECT_EQ(dialog->grid(Grid::Electric).value(kCk1Row), QStringLiteral("215,5"));
    // The slot of channel 3 now holds the unit's block.
    EXPECT_EQ(fileBytes(offset, layout::kSlotSize), slotOf(unitBlock));
    const std::size_t first = layout::channelConstantsOffset(1);
    // The slot of channel 1 keeps its defaults, so only the named channel was stored.
    EXPECT_EQ(fileBytes(first, layout::kSlotSize), defaultBytes(first, layout::kSlotSize));
    EXPECT_TRUE(prompter.answers.empty());
}

}  // namespace
