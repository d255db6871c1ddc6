/*
 * Dialog that edits the unit address as text. The field starts from the sender's current address
 * text and follows later changes while open. OK hands the text to the session and closes; Cancel
 * only closes.
 */
#include "editors/unit_address_dialog.h"

#include "common/form_controls.h"
#include "link/frame_sender.h"
#include "session/unit_session.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv7m {

UnitAddressDialog::UnitAddressDialog(UnitSession& session, QWidget* parent) : ToolDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("SetAdrBOForm"));
    setWindowTitle(QStringLiteral("Адрес БО"));

    auto* prompt = newLabel("Label1", QStringLiteral("Введите  адрес БО"), this);
    m_address = newLineEdit("AdrBOText", this);
    m_address->setFixedWidth(65);
    // Only the starting text. Later changes arrive through unitAddressChanged and also replace any
    // text typed but not yet applied.
    m_address->setText(session.sender().unitAddressText());
    prompt->setBuddy(m_address);
    m_address->setAccessibleName(prompt->text());
    auto* ok = newButton("BtnOk", QStringLiteral("ОК"), this);
    auto* cancel = newButton("BtnCancel", QStringLiteral("Отмена"), this);
    ok->setDefault(true);

    auto* field = new QHBoxLayout;
    field->addWidget(prompt);
    field->addWidget(m_address);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(field);
    layout->addLayout(buttons);
    // The window is fixed at its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The field follows the current address, also as address detection learns it.
    connect(&session.sender(), &FrameSender::unitAddressChanged, m_address, &QLineEdit::setText);
    connect(ok, &QPushButton::clicked, this, &UnitAddressDialog::apply);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
}

void UnitAddressDialog::apply()
{
    // No check here; the session receives the text exactly as typed.
    m_session.setUnitAddressText(m_address->text());
    close();
}

}  // namespace kv7m
