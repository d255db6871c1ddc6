#pragma once

#include "link/frame.h"
#include "link/frame_assembler.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>

namespace kv7m {

class ComPortLink;
class Prompter;

// Bytes from the port into checked frames. Bytes are read whenever the port has some, even while
// a frame's handler waits on the user: every read is assembled at once (':' through CR LF, at
// most 1024 characters), and the frames are handed on in arrival order. What a handler may not
// take yet is the dispatcher's to hold back; nothing piles up here.
class ReceivePipeline : public QObject {
    Q_OBJECT
public:
    ReceivePipeline(ComPortLink& link, Prompter& prompter, QObject* parent = nullptr);

    // The port has bytes: read them while the reader runs.
    void onBytesArrived();
    // Takes bytes as the reader does, for the port's bytes and for tests.
    void receive(const QByteArray& bytes);

signals:
    // Every byte taken from the line, for the line monitor.
    void bytesReceived(const QByteArray& bytes);
    // Every complete frame as characters, ':' through CR LF, before its check.
    void frameAssembled(const QByteArray& chars);
    // A frame that passed its check.
    void frameReceived(const kv7m::Frame& frame);
    // A frame that failed its check, or grew past the longest frame without its CR LF.
    void checksumFailed();
    // The unit's bootloader called and the user chose to start the programmer.
    void programmerRequested();

private:
    // The reader's part: bytes into frames; the bootloader's call is answered.
    void assemble(const QByteArray& bytes);
    void answerBootloaderCall();
    void frameComplete(QByteArrayView chars);
    // Hands on the checked frames so far, oldest first; a nested call (from inside a handler's
    // message box) continues the same list, so the order stays that of the line.
    void handOn();

    ComPortLink& m_link;
    Prompter& m_prompter;
    FrameAssembler m_assembler;
    std::deque<Frame> m_checked;
    // The reader pauses while its own bootloader question is open.
    bool m_inHandshake = false;
};

namespace receive_text {
inline const QString StartProgrammerQuestion = QStringLiteral("Запустить загрузчик?");
}

}  // namespace kv7m
