#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kv7m {

class UnitSession;
struct Frame;

// What sets one configuration block apart from the others in its exchange with the unit and the
// settings file.
struct BlockDescription {
    std::uint8_t writeCode = 0;
    std::uint8_t readCode = 0;
    std::uint8_t signatureCode = 0;
    // The block's slot in the settings file: `blockSize` bytes, then 0xFF up to `slotSize`.
    std::size_t fileOffset = 0;
    std::size_t slotSize = 128;
    // Bytes the unit stores, sends and signs.
    int blockSize = 0;
    // Data bytes a read reply needs at least; missing block bytes read as 0.
    int readReplyMinimum = 0;
    // Data bytes a read reply must have exactly (0: any); a reply of another size is refused with
    // `wrongReplyText`.
    int readReplyExactSize = 0;
    QString wrongReplyText;
    // The block's length is its own business (up to `blockSize`): a read reply is shown as it
    // came, without padding.
    bool variableSize = false;
    // One block per channel: requests and replies carry the channel index (0..7) first, and
    // channel index i has its slot at `fileOffset` + `channelStride` × i.
    bool perChannel = false;
    std::size_t channelStride = 0;
    // The signature a reply is compared with is also taken from the block loaded from the file and
    // from the block written, not only when the signature is asked for.
    bool signatureOfLoadedAndWritten = false;
    // Whether a block that could not be stored in the file still goes to the unit. When it does
    // not, `storeFailedText` (with %1 for the unit address) says why.
    bool writeWithoutFile = false;
    QString storeFailedText;

    QString writeQuestion;
    // Empty: a read goes out without a question.
    QString readQuestion;
    QString writtenText;
    QString readText;
    QString saveQuestion;
};

// The window's side of a block: the bytes it shows, and showing bytes.
class BlockView {
public:
    virtual ~BlockView() = default;
    // The block of the window's controls (`blockSize` bytes unless the size is variable); nothing
    // when a control's text does not convert, with `failure` naming it.
    virtual std::optional<QByteArray> shownBlock(QString* failure) const = 0;
    // Shows a block (`blockSize` bytes unless the size is variable).
    virtual void showBlock(const QByteArray& block) = 0;
    // The channel the window shows, for blocks kept per channel; a reply for another channel
    // first turns the window to that channel, so that what it shows is always the channel named.
    virtual int channelIndex() const { return 0; }
    virtual void showChannel(int) {}
};

// One configuration block between a window, the unit and the unit's settings file:
// - write: confirm, store the shown block in the file, send it; the reply confirms;
// - read: confirm (when there is a question), ask; the reply is shown, then either stored in the
//   file of the replying unit or replaced by that file's block again;
// - signature: remember the signature of the shown block, ask; the reply is compared with it.
// A block that does not convert stops each of them before anything is stored or sent. Blocks kept
// per channel go to and come from the channel the window shows; a reply names its own channel.
// The reply handlers go with this object.
class BlockExchange : public QObject {
    Q_OBJECT
public:
    BlockExchange(UnitSession& session, BlockDescription description, BlockView& view, QObject* parent = nullptr);

    // The slot of the unit (and channel) from its settings file into the view; false (view
    // untouched) when it could not be read.
    bool loadFromFile(int unitAddress, int channelIndex = 0);
    // The shown block into the slot of the unit (and channel), padded with 0xFF; false when it does
    // not convert (reported) or could not be stored.
    bool storeInFile(int unitAddress, int channelIndex = 0);
    // Loads the current unit's block of the shown channel from its file; false when the address is
    // no number (reported).
    bool loadForCurrentUnit();

    void write();
    void read();
    void checkSignature();

    // The signature the next signature reply is compared with.
    std::uint16_t expectedSignature() const { return m_expectedSignature; }

private:
    static constexpr int kChannels = 8;

    // The shown block, or nothing after its failure was reported.
    std::optional<QByteArray> packShown();
    void expectSignatureOf(const QByteArray& block);
    std::size_t slotOffset(int channelIndex) const;
    // Channel index of the request, and the data bytes before the block in replies.
    QByteArray requestPrefix() const;
    int replyPrefix() const { return m_description.perChannel ? 1 : 0; }
    bool storeBlock(int unitAddress, int channelIndex, const QByteArray& block);
    void written(const Frame& frame);
    void readReplied(const Frame& frame);
    void signatureReplied(const Frame& frame);

    UnitSession& m_session;
    BlockDescription m_description;
    BlockView& m_view;
    std::uint16_t m_expectedSignature = 0;
};

}  // namespace kv7m
