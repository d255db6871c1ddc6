/*
 * Window for the six unit-wide option check boxes, linked to a BlockExchange that carries out
 * write, read and signature checks. The dialog passes itself to the exchange as its BlockView. Its
 * shownBlock override turns the checked boxes into block bytes, and showBlock turns a block's byte
 * 0 back into box states. openForCurrentUnit first loads the current unit's block through the
 * exchange and opens the window only when that load succeeds.
 */
#include "editors/common_constants_dialog.h"

#include "common/form_controls.h"
#include "editors/common_constants_block.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv7m {

CommonConstantsDialog::CommonConstantsDialog(UnitSession& session, QWidget* parent)
    : ToolDialog(parent), m_exchange(new BlockExchange(session, commonConstantsDescription(), *this, this))
{
    setObjectName(QStringLiteral("ConstBOForm"));
    setWindowTitle(QStringLiteral("Константы блока обработки"));

    auto* group = new QGroupBox(QStringLiteral("Режим работы ТВМ"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    group->setAccessibleName(group->title());

    // The pairs are listed in display order, not bit order; for example, Z3aoOutput (0x20) is the
    // third box shown.
    m_options = {{
        {newCheckBox("ActiveReg", QStringLiteral("Активный режим (ТВМ выдает CMD52 без запроса)"), group),
         common_option::ActiveMode},
        {newCheckBox("ChkUseOBEH", QStringLiteral("Выдача информации для ОВЕН СМИ-1"), group),
         common_option::ObehOutput},
        {newCheckBox("ChkUseZ3AO", QStringLiteral("Выдача на ЦАП Z-3AO"), group), common_option::Z3aoOutput},
        {newCheckBox("ChkUseCalendar", QStringLiteral("Использовать встроенный календарь"), group),
         common_option::Calendar},
        {newCheckBox("ChkUseAdditionalGradTable", QStringLiteral("Использовать таблицу коррекции влажности"), group),
         common_option::CorrectionTable},
        {newCheckBox("ChkPlotnostWithVlag", QStringLiteral("Расчет плотности с учетом влажности"), group),
         common_option::DensityWithMoisture},
    }};

    auto* write = newButton("btnWriteCommonSettings", QStringLiteral("Записать"), group);
    auto* read = newButton("btnReadCommonSettings", QStringLiteral("Прочитать"), group);
    auto* signature = newButton("btnCheckSignaturesCommonSettings", QStringLiteral("Сигнатура"), group);
    auto* close = newButton("btnCloseWindow", QStringLiteral("Закрыть"), this);

    auto* groupLayout = new QVBoxLayout(group);
    for (const auto& [box, bit] : m_options)
        groupLayout->addWidget(box);
    auto* actions = new QHBoxLayout;
    actions->addWidget(write);
    actions->addWidget(read);
    actions->addWidget(signature);
    groupLayout->addLayout(actions);

    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    closeRow->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(closeRow);
    // The window takes the layout's size hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(write, &QPushButton::clicked, m_exchange, &BlockExchange::write);
    connect(read, &QPushButton::clicked, m_exchange, &BlockExchange::read);
    connect(signature, &QPushButton::clicked, m_exchange, &BlockExchange::checkSignature);
    // Close only hides the window, so the boxes and the exchange keep their state for the next
    // opening.
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
}

std::uint8_t CommonConstantsDialog::optionBits() const
{
    std::uint8_t options = 0;
    // Checked boxes are ORed together. For example, ActiveMode and Calendar checked gives 0x01 |
    // 0x04 = 0x05.
    for (const auto& [box, bit] : m_options)
        if (box->isChecked())
            options |= bit;
    return options;
}

void CommonConstantsDialog::showOptionBits(std::uint8_t options)
{
    for (const auto& [box, bit] : m_options)
        box->setChecked((options & bit) != 0);
}

// Option bits always encode, so this never fails and leaves the failure text untouched.
std::optional<QByteArray> CommonConstantsDialog::shownBlock(QString*) const
{
    const CommonConstantsBlock block = encodeCommonConstants(optionBits());
    return QByteArray(reinterpret_cast<const char*>(block.data()), qsizetype(block.size()));
}

void CommonConstantsDialog::showBlock(const QByteArray& block)
{
    // Only byte 0 is read; the description's readReplyMinimum of 1 matches this.
    showOptionBits(decodeCommonConstants(reinterpret_cast<const std::uint8_t*>(block.constData())));
}

void CommonConstantsDialog::openForCurrentUnit()
{
    // If the load reports failure, the window stays closed.
    if (m_exchange->loadForCurrentUnit())
        openWindow();
}

}  // namespace kv7m
