// A unit's settings file of any content and size, read as the program reads it: every block kind
// through the settings file and its conversions, each window's load of its blocks and tables, a
// block stored into the file, and the whole image compared by signature.

#include "window_harness.h"

#include "editors/block_exchange.h"
#include "editors/channel_constants_block.h"
#include "editors/channel_constants_dialog.h"
#include "editors/common_constants_block.h"
#include "editors/common_constants_dialog.h"
#include "editors/error_table_block.h"
#include "editors/error_table_model.h"
#include "editors/extended_table_block.h"
#include "editors/graduation_table_block.h"
#include "editors/graduation_table_dialog.h"
#include "editors/point_table_editor.h"
#include "editors/point_table_model.h"
#include "editors/relay_block.h"
#include "editors/relay_outputs_dialog.h"
#include "link/frame.h"
#include "protocol/command.h"
#include "settings/settings_file.h"
#include "settings/settings_layout.h"
#include "settings/signature.h"
#include "settings/signature_check.h"
#include "settings/whole_unit_transfer.h"

#include <QDir>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

using namespace kv7m;
using namespace kv7m::fuzz;

WindowHarness* harness = nullptr;

constexpr int kUnit = 1;
constexpr int kChannels = 8;
const QChar kSeparator = QLatin1Char(',');

struct Slot {
    std::size_t offset;
    std::size_t length;
};

bool inFile(const QByteArray& file, Slot slot)
{
    return slot.offset + slot.length <= std::size_t(file.size());
}

const std::uint8_t* bytesOf(const QByteArray& block)
{
    return reinterpret_cast<const std::uint8_t*>(block.constData());
}

// A block is read whole from where it lies in the file, or not at all.
std::optional<QByteArray> readSlot(const QByteArray& file, Slot slot)
{
    QByteArray block(qsizetype(slot.length), char(0));
    const bool read = harness->session.settingsFile().readBlock(
        kUnit, slot.offset, reinterpret_cast<std::uint8_t*>(block.data()), slot.length);
    KV7M_FUZZ_CHECK(read == inFile(file, slot));
    if (!read)
        return std::nullopt;
    KV7M_FUZZ_CHECK(block == file.mid(qsizetype(slot.offset), qsizetype(slot.length)));
    return block;
}

// Each block's conversions, widget-free: what is shown of a stored block is written back as it was
// stored, where the block's format lets it. The tables (352 points each) of one channel only.
void readBlocks(const QByteArray& file, int tableChannel)
{
    if (const auto common = readSlot(file, {layout::kCommonOffset, layout::kCommonSize})) {
        const std::uint8_t options = decodeCommonConstants(bytesOf(*common));
        KV7M_FUZZ_CHECK(decodeCommonConstants(encodeCommonConstants(options).data()) == options);
    }
    if (const auto relays = readSlot(file, {layout::kRelayOffset, layout::kRelaySize})) {
        const QStringList events = relayEventTexts();
        for (const char byte : *relays) {
            const RelayByteMeaning meaning = decodeRelayByte(std::uint8_t(byte));
            const std::uint8_t again =
                encodeRelayRow(events, events.value(meaning.eventIndex),
                               meaning.activeHigh ? relay_text::ActiveHigh : relay_text::ActiveLow);
            const RelayByteMeaning shownAgain = decodeRelayByte(again);
            KV7M_FUZZ_CHECK(shownAgain.eventIndex == meaning.eventIndex && shownAgain.activeHigh == meaning.activeHigh);
        }
    }
    for (int channel = 1; channel <= kChannels; ++channel) {
        const auto block =
            readSlot(file, {layout::channelConstantsOffset(channel), std::size_t(channel_constants::kBlockSize)});
        if (!block)
            continue;
        const std::optional<QByteArray> packed =
            packChannelConstants(showChannelConstants(*block, kSeparator), kSeparator);
        KV7M_FUZZ_CHECK(packed && *packed == *block);
    }
    for (int channel = 0; channel < kChannels; ++channel) {
        const auto slot = readSlot(file, {layout::errorTableOffset(channel), layout::kSlotSize});
        if (!slot)
            continue;
        // Errors show with three digits: what is shown once shows alike after a write.
        const ErrorTableRows rows = showErrorTable(slot->left(error_table::kMaxBlockSize), kSeparator);
        const std::optional<QByteArray> packed = packErrorTable(rows, kSeparator);
        KV7M_FUZZ_CHECK(packed && showErrorTable(*packed, kSeparator) == rows);
    }
    if (const auto block = readSlot(file, {layout::graduationTableOffset(tableChannel + 1), layout::kTableSize})) {
        const PointTable table = showGraduationTable(*block, false);
        const std::optional<QByteArray> packed = packGraduationTable(table);
        KV7M_FUZZ_CHECK(packed && packed->size() == block->size());
        // Entry 0's level is the scale code, which a table naming no unit gets from the grid.
        KV7M_FUZZ_CHECK(packed->mid(2) == block->mid(2));
        KV7M_FUZZ_CHECK(!graduationTableNamesUnit(*block) || *packed == *block);
    }
    const Slot extendedSlot{layout::extendedTableOffset(extended_table::kFirstTableNumber + tableChannel),
                            layout::kTableSize};
    if (const auto block = readSlot(file, extendedSlot)) {
        const std::optional<QByteArray> packed = packExtendedTable(showExtendedTable(*block, kSeparator), kSeparator);
        KV7M_FUZZ_CHECK(packed && *packed == *block);
    }
}

// Each window's load of its blocks from the file: a block that is not all there leaves the
// window as it was; one that is shows as the conversions say.
void loadWindows(const QByteArray& file, int tableChannel)
{
    WindowHarness& h = *harness;
    auto* common = h.find<CommonConstantsDialog>();
    auto* relays = h.find<RelayOutputsDialog>();
    auto* constants = h.find<ChannelConstantsDialog>();
    auto* graduation = h.find<GraduationTableDialog>();
    KV7M_FUZZ_CHECK(common && relays && constants && graduation);

    KV7M_FUZZ_CHECK(common->exchange().loadFromFile(kUnit) == inFile(file, {layout::kCommonOffset, layout::kSlotSize}));
    KV7M_FUZZ_CHECK(relays->exchange().loadFromFile(kUnit) == inFile(file, {layout::kRelayOffset, layout::kSlotSize}));
    for (int channel = 0; channel < kChannels; ++channel) {
        const Slot constantsSlot{layout::channelConstantsOffset(channel + 1), layout::kSlotSize};
        KV7M_FUZZ_CHECK(constants->constantsExchange().loadFromFile(kUnit, channel) == inFile(file, constantsSlot));

        const Slot errorSlot{layout::errorTableOffset(channel), layout::kSlotSize};
        const bool errorsLoaded = constants->errorTableExchange().loadFromFile(kUnit, channel);
        KV7M_FUZZ_CHECK(errorsLoaded == inFile(file, errorSlot));
        if (errorsLoaded) {
            const QByteArray block = file.mid(qsizetype(errorSlot.offset), error_table::kMaxBlockSize);
            KV7M_FUZZ_CHECK(constants->errorTable().rows() == showErrorTable(block, kSeparator));
        }
    }

    const Slot extendedSlot{layout::extendedTableOffset(extended_table::kFirstTableNumber + tableChannel),
                            layout::kTableSize};
    PointTableEditor& extended = constants->extendedTable();
    if (extended.loadFromFile(kUnit, tableChannel)) {
        KV7M_FUZZ_CHECK(inFile(file, extendedSlot));
        const std::optional<QByteArray> shown = packExtendedTable(extended.model().table().points, kSeparator);
        KV7M_FUZZ_CHECK(shown && *shown == file.mid(qsizetype(extendedSlot.offset), qsizetype(extendedSlot.length)));
    } else {
        KV7M_FUZZ_CHECK(!inFile(file, extendedSlot));
    }

    const Slot graduationSlot{layout::graduationTableOffset(tableChannel + 1), layout::kTableSize};
    PointTableEditor& levels = graduation->editor();
    if (levels.loadFromFile(kUnit, tableChannel)) {
        KV7M_FUZZ_CHECK(inFile(file, graduationSlot));
        const std::optional<QByteArray> shown = packGraduationTable(levels.model().table());
        const QByteArray stored = file.mid(qsizetype(graduationSlot.offset), qsizetype(graduationSlot.length));
        KV7M_FUZZ_CHECK(shown && shown->mid(2) == stored.mid(2));
    } else {
        KV7M_FUZZ_CHECK(!inFile(file, graduationSlot));
    }
}

// Reply 88 with the signature of the file's image: it matches whenever the image is all there.
void compareImage(const QByteArray& file)
{
    WindowHarness& h = *harness;
    const bool whole = file.size() >= qsizetype(layout::kImageSize);
    const std::uint16_t signature = whole ? computeSignature(bytesOf(file), layout::kImageSize) : 0;
    QByteArray data;
    data.append(char(signature >> 8));
    data.append(char(signature & 0xFF));
    h.prompter.prompts.clear();
    h.session.receiveFrame(Frame{std::uint8_t(kUnit), command::ImageSignature, data});
    KV7M_FUZZ_CHECK(!h.prompter.prompts.isEmpty());
    KV7M_FUZZ_CHECK(h.prompter.prompts.back().text ==
                    (whole ? signature_text::Matches : transfer_text::CannotReadFile));
}

// One window stores its block (a table: the one of the channel loaded): the file keeps every other
// byte, and grows to a whole image.
void storeBlock(const QByteArray& file, const QString& path, int channel)
{
    WindowHarness& h = *harness;
    auto* constants = h.find<ChannelConstantsDialog>();
    bool stored = false;
    Slot slot{0, layout::kSlotSize};
    switch (file.size() % 6) {
    case 0:
        slot.offset = layout::kCommonOffset;
        stored = h.find<CommonConstantsDialog>()->exchange().storeInFile(kUnit);
        break;
    case 1:
        slot.offset = layout::kRelayOffset;
        stored = h.find<RelayOutputsDialog>()->exchange().storeInFile(kUnit);
        break;
    case 2:
        slot.offset = layout::channelConstantsOffset(channel + 1);
        stored = constants->constantsExchange().storeInFile(kUnit, channel);
        break;
    case 3:
        slot.offset = layout::errorTableOffset(channel);
        stored = constants->errorTableExchange().storeInFile(kUnit, channel);
        break;
    case 4:
        slot = {layout::extendedTableOffset(extended_table::kFirstTableNumber + channel), layout::kTableSize};
        stored = constants->extendedTable().storeInFile(kUnit, channel);
        break;
    default:
        slot = {layout::graduationTableOffset(channel + 1), layout::kTableSize};
        stored = h.find<GraduationTableDialog>()->editor().storeInFile(kUnit, channel);
        break;
    }
    const QByteArray after = WindowHarness::readFile(path);
    if (!stored) {
        KV7M_FUZZ_CHECK(after == file);
        return;
    }
    // The old file, with the defaults after its end; the slot aside.
    QByteArray expected = file;
    if (expected.size() < qsizetype(layout::kImageSize))
        expected += h.defaultFile().mid(expected.size());
    KV7M_FUZZ_CHECK(after.size() == expected.size());
    const auto slotEnd = qsizetype(slot.offset + slot.length);
    KV7M_FUZZ_CHECK(after.left(qsizetype(slot.offset)) == expected.left(qsizetype(slot.offset)));
    KV7M_FUZZ_CHECK(after.mid(slotEnd) == expected.mid(slotEnd));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    harness = new WindowHarness;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    WindowHarness& h = *harness;
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    h.beginInput();
    KV7M_FUZZ_CHECK(QDir().mkpath(h.settingsPath()));
    const QString path = h.session.settingsFile().filePath(kUnit);
    KV7M_FUZZ_CHECK(WindowHarness::writeFile(path, file));

    // The file's size picks the block stored and the channel whose tables are read.
    const int channel = int(file.size() / 6 % kChannels);
    readBlocks(file, channel);
    loadWindows(file, channel);
    compareImage(file);
    storeBlock(file, path, channel);
    h.finishInput();
    return 0;
}
