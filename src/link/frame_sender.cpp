/*
 * Sends every request to the unit over the link's port. The address comes from the stored text
 * unless sendTo is given one. encodeFrame builds the text, which is written in one call. Nothing
 * is written while the connection check holds the port. If the link is in bootloader mode, the
 * user is asked before the unit is switched back first.
 */
#include "link/frame_sender.h"

#include "common/integer_text.h"
#include "common/prompter.h"
#include "link/com_port_link.h"
#include "link/frame_codec.h"
#include "link/serial_port.h"

namespace kv7m {

FrameSender::FrameSender(ComPortLink& link, Prompter& prompter, QObject* parent)
    : QObject(parent), m_link(link), m_prompter(prompter)
{
}

void FrameSender::setUnitAddressText(const QString& text)
{
    if (text == m_addressText)
        return;
    m_addressText = text;
    emit unitAddressChanged(text);
}

std::optional<int> FrameSender::unitAddress()
{
    // Parsed on every call rather than cached, so the text the user typed last is what counts.
    const std::optional<int> address = parseInteger(m_addressText);
    if (!address)
        m_prompter.inform(kApplicationTitle, integerConversionErrorText(m_addressText), PromptIcon::Error);
    return address;
}

bool FrameSender::send(std::uint8_t code, std::uint8_t byte)
{
    // The one-byte view points at this local, which is only used until sendTo returns, after the
    // frame text has been built.
    const char data = char(byte);
    return send(code, QByteArrayView(&data, 1));
}

bool FrameSender::send(std::uint8_t code, QByteArrayView data)
{
    // Checked before the address so that an over-long request fails without showing an address
    // error.
    if (data.size() > kMaxDataBytes)
        return false;
    const std::optional<int> address = unitAddress();
    if (!address)
        return false;
    // Only the low 8 bits reach the wire: an address of 300 is sent as 300 & 0xFF = 44.
    return sendTo(std::uint8_t(*address & 0xFF), code, data);
}

bool FrameSender::sendTo(std::uint8_t address, std::uint8_t code, QByteArrayView data)
{
    // The connection check has the line: a frame now would spoil what it reads.
    if (data.size() > kMaxDataBytes || m_link.portLent())
        return false;
    // Encoded before the bootloader question, so a refusal costs only the encoding.
    const QByteArray text = encodeFrame(address, code, data);
    emit transmitting();
    if (m_link.bootloaderMode()) {
        // Declining leaves the unit and the mode as they were and sends nothing; transmitting has
        // already been emitted by then.
        if (!m_prompter.askYesNo(kMessageCaption, sender_text::LeaveBootloaderQuestion, PromptIcon::None))
            return false;
        // The single byte 'E' is written and the mode is cleared before the frame goes out, so the
        // frame follows it on the line.
        m_link.port().write(QByteArray(1, 'E'));
        m_link.setBootloaderMode(false);
    }
    // A closed port takes nothing: the traffic log must not show a frame that never left.
    if (m_link.port().write(text) >= 0)
        emit frameSent(text);
    // True even when the port refused the write; only frameSent tells whether it left.
    return true;
}

}  // namespace kv7m
