#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>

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
    // Whether a block that could not be stored in the file still goes to the unit. When it does
    // not, `storeFailedText` (with %1 for the unit address) says why.
    bool writeWithoutFile = false;
    QString storeFailedText;

    QString writeQuestion;
    QString readQuestion;
    QString writtenText;
    QString readText;
    QString saveQuestion;
};

// The window's side of a block: the bytes it shows, and showing bytes.
class BlockView {
public:
    virtual ~BlockView() = default;
    // The block of the window's controls, `blockSize` bytes.
    virtual QByteArray shownBlock() const = 0;
    // Shows a block of `blockSize` bytes.
    virtual void showBlock(const QByteArray& block) = 0;
};

// One configuration block between a window, the unit and the unit's settings file:
// - write: confirm, store the shown block in the file, send it; the reply confirms;
// - read: confirm, ask; the reply is shown, then either stored in the file of the replying unit
//   or replaced by that file's block again;
// - signature: remember the signature of the shown block, ask; the reply is compared with it.
// The reply handlers go with this object.
class BlockExchange : public QObject {
    Q_OBJECT
public:
    BlockExchange(UnitSession& session, BlockDescription description, BlockView& view, QObject* parent = nullptr);

    // The unit's slot from its settings file into the view; false (view untouched) when it could
    // not be read.
    bool loadFromFile(int unitAddress);
    // The shown block into the unit's slot, padded with 0xFF.
    bool storeInFile(int unitAddress);
    // Loads the current unit's block from its file; false when the address is no number (reported).
    bool loadForCurrentUnit();

    void write();
    void read();
    void checkSignature();

    // The signature the next signature reply is compared with.
    std::uint16_t expectedSignature() const { return m_expectedSignature; }

private:
    bool storeBlock(int unitAddress, const QByteArray& block);
    void written(const Frame& frame);
    void readReplied(const Frame& frame);
    void signatureReplied(const Frame& frame);

    UnitSession& m_session;
    BlockDescription m_description;
    BlockView& m_view;
    std::uint16_t m_expectedSignature = 0;
};

}  // namespace kv7m
