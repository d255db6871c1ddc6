/*
 * Builds a small window with one line edit for a new bus address, and sends that address to the
 * current unit with the ChangeAddress command. The constructor registers the reply handler, with
 * the dialog as its owner, so replies to that command are reported for as long as the dialog
 * exists. writeAddress first needs a unit address from the session, then parses the text and
 * reports a conversion failure. It closes the window only when the frame could be sent.
 */
#include "editors/change_address_dialog.h"

#include "common/form_controls.h"
#include "common/integer_text.h"
#include "common/prompter.h"
#include "link/frame_sender.h"
#include "protocol/command.h"
#include "protocol/reply_dispatcher.h"
#include "session/unit_session.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv7m {

ChangeAddressDialog::ChangeAddressDialog(UnitSession& session, QWidget* parent) : ToolDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("ChangeAdrBOForm"));
    setWindowTitle(QStringLiteral("Смена адреса БО"));

    auto* prompt = newLabel("Label1", QStringLiteral("Новый адрес БО"), this);
    m_newAddress = newLineEdit("txtNewAdr", this);
    prompt->setBuddy(m_newAddress);
    m_newAddress->setAccessibleName(prompt->text());
    auto* write = newButton("btnWriteBOAdr", QStringLiteral("Записать"), this);
    auto* cancel = newButton("btnCancel", QStringLiteral("Отмена"), this);

    auto* field = new QHBoxLayout;
    field->addWidget(prompt);
    field->addWidget(m_newAddress);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(write);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(field);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(write, &QPushButton::clicked, this, &ChangeAddressDialog::writeAddress);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    // The unit answers under its new address.
    session.dispatcher().setHandler(command::ChangeAddress, this, [this](const Frame& frame) {
        // frame.address is the address the reply came from, so the message names the address the
        // unit now uses.
        m_session.prompter().inform(kMessageCaption, address_text::Changed + QString::number(frame.address),
                                    PromptIcon::Information);
    });
}

void ChangeAddressDialog::writeAddress()
{
    // Nothing is sent, and nothing more is reported here, when the session has no usable unit
    // address.
    if (!m_session.unitAddress())
        return;
    const QString text = m_newAddress->text();
    const std::optional<int> address = parseInteger(text);
    if (!address) {
        m_session.prompter().inform(kApplicationTitle, integerConversionErrorText(text), PromptIcon::Error);
        return;
    }
    // Only the low byte of the parsed number goes out: 300 is sent as 44 (300 & 0xFF), and -1 as
    // 255. When the send fails the window stays open, so the text can be sent again.
    if (m_session.sender().send(command::ChangeAddress, std::uint8_t(*address & 0xFF)))
        close();
}

}  // namespace kv7m
