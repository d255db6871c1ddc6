#include "editors/unit_information_window.h"

#include "common/form_controls.h"
#include "common/window_placement.h"
#include "editors/unit_information.h"
#include "link/frame_sender.h"
#include "protocol/command.h"
#include "protocol/reply_dispatcher.h"
#include "session/unit_session.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv7m {

namespace {
const QString kUnknown = QStringLiteral("???");
}  // namespace

UnitInformationWindow::UnitInformationWindow(UnitSession& session, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_session(session)
{
    setObjectName(QStringLiteral("frmTVMInfo"));
    setWindowTitle(QStringLiteral("Информация о блоке ТВМ"));
    paintCream(this);

    struct Row {
        const char* captionName;
        const char* caption;
        const char* valueName;
    };
    // Row i fills m_values[i], which the handler reaches by Value names, so these rows must stay
    // in the enum's order.
    static constexpr Row kRows[ValueCount] = {
        {"Label17", "Текущий адрес ТВМ:", "lblTVMAddress"}, {"Label13", "Дата прошивки:", "lblDatePOTVM"},
        {"Label14", "Версия ПО:", "lblVerPOTVM"},           {"Label15", "ID прошивки:", "lblIDPOTVM"},
        {"Label16", "Файл прошивки:", "lblFilePOTVM"},
    };
    auto* grid = new QGridLayout;
    for (int row = 0; row < ValueCount; ++row) {
        // The captions are Cyrillic UTF-8 byte strings and need decoding.
        const QString caption = QString::fromUtf8(kRows[row].caption);
        QLabel* value = newLabel(kRows[row].valueName, kUnknown, this);
        value->setAccessibleName(caption);
        // This lets the user select and copy a value, such as the identifier.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(newLabel(kRows[row].captionName, caption, this), row, 0);
        grid->addWidget(value, row, 1);
        m_values[std::size_t(row)] = value;
    }
    auto* ok = newButton("Button1", QStringLiteral("OK"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ok, &QPushButton::clicked, this, &QWidget::close);
    session.dispatcher().setHandler(command::UnitInformation, this, [this](const Frame& frame) {
        // Without its date and version the reply has nothing to show; the identifier may be short.
        if (!frame.hasData(4))
            return;
        const UnitInformation info = decodeUnitInformation(frame);
        m_values[Address]->setText(info.address);
        m_values[Date]->setText(info.firmwareDate);
        m_values[Version]->setText(info.version);
        m_values[Identifier]->setText(info.identifier);
        m_values[File]->setText(info.firmwareFile);
    });
}

void UnitInformationWindow::openWindow()
{
    // Cleared first, so values from an earlier unit or address do not stay when no reply arrives.
    clearValues();
    if (m_session.sender().send(command::UnitInformation))
        present(this);
}

void UnitInformationWindow::clearValues()
{
    for (QLabel* value : m_values)
        value->setText(kUnknown);
}

}  // namespace kv7m
