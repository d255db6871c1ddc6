// Bytes from the line into the receive side (pipeline, assembler, codec) and on through the
// dispatcher to every reply handler of the program, on the real main window. An operation is
// started first, so that the handlers and waits that only act while one runs are reached too.

#include "receive_stream_input.h"
#include "window_harness.h"

#include "link/com_port_link.h"
#include "link/frame_codec.h"
#include "protocol/reply_dispatcher.h"

#include <QAction>
#include <QComboBox>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace kv7m;
using namespace kv7m::fuzz;
using namespace kv7m::fuzz::receive_stream;

// The harness of this run.
WindowHarness* harness = nullptr;

// These are the object names of the windows that click() looks in.
constexpr char kChannelConstants[] = "SensorConstForm";
constexpr char kGraduationTables[] = "TarTabForm";

// The index is set only when it differs, so an already shown channel sends no change signal; a
// missing combo box fails the check.
void showChannel(const char* combo, int channel)
{
    auto* box = harness->find<QComboBox>(combo);
    KV7M_FUZZ_CHECK(box);
    if (box->currentIndex() != channel)
        box->setCurrentIndex(channel);
}

// Each action is started by the same menu entry or button an operator would use. The write and
// signature actions open their window first. None starts nothing, and Count cannot occur after the
// modulo.
void start(Action action)
{
    WindowHarness& h = *harness;
    switch (action) {
    case Action::None:
    case Action::Count:
        return;
    case Action::CommonConstants:
        return h.trigger("MMConnstBO");
    case Action::ChannelConstants:
        return h.trigger("MMConstSens");
    case Action::RelayOutputs:
        return h.trigger("MMRelaySettings");
    case Action::GraduationTables:
        return h.trigger("MMTarTab");
    case Action::UnitClock:
        return h.trigger("MMDateTime");
    case Action::UnitInformation:
        return h.trigger("MMBOInfo");
    case Action::ReadAll:
        return h.trigger("mmReadAllSettings");
    case Action::WriteAll:
        return h.trigger("mmWriteAllSettings");
    case Action::VerifyAll:
        return h.trigger("mmSignaturesAllSettings");
    case Action::ReadExtendedTable:
        return h.click(kChannelConstants, "btnReadExtendedTarTableFromBO");
    case Action::WriteExtendedTable:
        // Opening loads the table from the file; that is what is written.
        h.trigger("MMConstSens");
        return h.click(kChannelConstants, "btnWriteExtendedTarTableToBO");
    case Action::ExtendedTableSignature:
        h.trigger("MMConstSens");
        return h.click(kChannelConstants, "btnCheckSignaturesExtebdedTarTable");
    case Action::ReadGraduationTable:
        return h.click(kGraduationTables, "btnReadTarTab");
    case Action::WriteGraduationTable:
        h.trigger("MMTarTab");
        return h.click(kGraduationTables, "btnWriteTarTab");
    case Action::ReadConstants:
        return h.click(kChannelConstants, "btnReadConst");
    case Action::WriteConstants:
        h.trigger("MMConstSens");
        return h.click(kChannelConstants, "btnWriteConst");
    case Action::ConstantsSignature:
        h.trigger("MMConstSens");
        return h.click(kChannelConstants, "btnCheckSignatures");
    case Action::ReadErrorTable:
        return h.click(kChannelConstants, "btnInstrumentalErrorTableReadFromBO");
    case Action::WriteErrorTable:
        h.trigger("MMConstSens");
        return h.click(kChannelConstants, "btnInstrumentalErrorTableWriteToBO");
    case Action::ReadCommon:
        return h.click("ConstBOForm", "btnReadCommonSettings");
    case Action::ReadRelays:
        return h.click("RelaySettingsForm", "btnReadRelaySettings");
    case Action::SensorSearch:
        return h.trigger("MMSensorSearch");
    case Action::QueryMode:
        return h.trigger("MMQerryReg");
    case Action::Status:
        return h.trigger("mmCMD50GetStatusBO");
    case Action::Bootloader:
        return h.trigger("MMBootLoader");
    }
}

// The piece size follows the split bits. For 15 bytes, Halves gives pieces of 8 and 7, Sevens
// gives 7, 7 and 1, Bytes gives 15 single bytes, and Whole gives one piece. An empty stream gives
// no pieces.
std::vector<QByteArray> deliveries(const QByteArray& stream, std::uint8_t split)
{
    const qsizetype piece = split == mode::Whole    ? stream.size()
                            : split == mode::Halves ? (stream.size() + 1) / 2
                            : split == mode::Bytes  ? 1
                                                    : 7;
    std::vector<QByteArray> pieces;
    for (qsizetype at = 0; at < stream.size(); at += piece)
        pieces.push_back(stream.mid(at, piece));
    return pieces;
}

// Every request the program wrote is a whole frame; only the bootloader gets single bytes.
void checkWrites()
{
    // A single-byte write must be 0x40 or 'E'. Any other write must decode with a good check and
    // measure 2 × its data size + 9; 4 data bytes make 17.
    for (const QByteArray& written : harness->port.writes) {
        if (written.size() == 1) {
            KV7M_FUZZ_CHECK(written[0] == char(0x40) || written[0] == 'E');
            continue;
        }
        const DecodedFrame decoded = decodeFrame(written);
        KV7M_FUZZ_CHECK(decoded.check == FrameCheck::Good);
        KV7M_FUZZ_CHECK(written.size() == 2 * decoded.frame.dataSize() + 9);
    }
}

}  // namespace

// One window harness is built for the whole run and reused by every input, with beginInput and
// finishInput around each.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    harness = new WindowHarness;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An input shorter than the two header bytes is ignored.
    if (size < std::size_t(kHeaderBytes))
        return 0;
    WindowHarness& h = *harness;
    const std::uint8_t modeBits = data[0];
    // The action is the whole byte modulo Count, so every byte value names one; 0x1E gives 30 % 26
    // = 4. The channel is bits 5-7, from 0 to 7.
    const auto action = Action(data[1] % std::uint8_t(Action::Count));
    const int channel = data[1] >> 5;
    const QByteArray stream(reinterpret_cast<const char*>(data) + kHeaderBytes, qsizetype(size) - kHeaderBytes);

    // The settings, then the operation, then bootloader mode are set up, and events settle before
    // any byte arrives.
    h.beginInput();
    h.find<QAction>("MMAutoDefineAdrBO")->setChecked(modeBits & mode::AddressDetection);
    if (modeBits & mode::Monitor) {
        h.trigger("MMRSMonitor");
        h.click("DataRSForm", "RSDataReciv");
    }
    showChannel("cbChannelSelector", channel);
    showChannel("cbTarTabChannelSelector", channel);
    start(action);
    if (modeBits & mode::Bootloader)
        h.session.link().setBootloaderMode(true);
    WindowHarness::settle();

    const std::vector<QByteArray> pieces = deliveries(stream, modeBits & mode::SplitMask);
    std::size_t next = 0;
    // One piece per box, and not from a box that opened while a piece was being delivered.
    bool delivering = false;
    // Each box that opens pulls in the next piece while it is still open. The flag keeps a box
    // opened during that injection from pulling in another piece.
    if (modeBits & mode::DuringBox) {
        h.whileBoxOpen = [&](const Prompt&) {
            if (delivering || next >= pieces.size())
                return;
            delivering = true;
            h.port.inject(pieces[next++]);
            delivering = false;
        };
    }
    // next is shared with the box hook, so pieces that a box already delivered are skipped here.
    while (next < pieces.size()) {
        h.port.inject(pieces[next++]);
        if (modeBits & mode::TimePasses)
            h.firePacingTimers();
        WindowHarness::settle();
    }
    // The hook captures locals of this call, so it is cleared before they go. Expiring the timers
    // then lets every pending wait run out.
    h.whileBoxOpen = nullptr;
    h.expireTimers();

    // Nothing is left waiting once no handler runs.
    const ReplyDispatcher& dispatcher = h.session.dispatcher();
    // Once all timers have run out, no handler may still be running and no frame may be left
    // queued.
    KV7M_FUZZ_CHECK(!dispatcher.isHandling());
    KV7M_FUZZ_CHECK(dispatcher.waitingFrames() == 0);
    checkWrites();
    h.finishInput();
    return 0;
}
