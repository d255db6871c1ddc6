/*
 * Builds the graduation-table window: a channel combo box, a PointTablePanel around a
 * PointTableEditor, and a transfer display next to a close button. The editor asks the dialog for
 * the channel through a callback, and changing the channel reloads that channel's table from the
 * settings file. openForCurrentUnit loads the table before it shows the window, so the window does
 * not open when the current unit has no address.
 */
#include "editors/graduation_table_dialog.h"

#include "common/form_controls.h"
#include "editors/point_table_editor.h"
#include "editors/point_table_kinds.h"
#include "editors/point_table_panel.h"
#include "editors/table_transfer_display.h"
#include "session/unit_session.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv7m {

GraduationTableDialog::GraduationTableDialog(UnitSession& session, TableExchange& exchange, FileChooser& files,
                                             QWidget* parent)
    : ToolDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("TarTabForm"));
    setWindowTitle(QStringLiteral("Градуировочные таблицы"));

    m_channel = new QComboBox(this);
    m_channel->setObjectName(QStringLiteral("cbTarTabChannelSelector"));
    m_channel->setAccessibleName(QStringLiteral("Канал"));
    // Eight entries give channel indexes 0 to 7, which match table numbers 1 to 8.
    for (int channel = 1; channel <= 8; ++channel)
        m_channel->addItem(QStringLiteral("Канал %1").arg(channel));

    // The lambda reads the combo box at each call, so every read, write and file action uses the
    // channel chosen at that moment.
    m_editor = new PointTableEditor(
        session, exchange, files, graduationTableKind(), [this] { return channelIndex(); }, this);
    const PointTablePanelNames names{
        "TarTable",
        {"btnWriteTarTab", QStringLiteral("Запись таблицы в ТВМ")},
        {"btnReadTarTab", QStringLiteral("Чтение таблицы из ТВМ")},
        {"btnSignTarTab", QStringLiteral("Сигнатура")},
        {"bntSaveTarTabToTXT", QStringLiteral("Сохранить в ТХТ файл")},
        {"btnReatTarTabFromTXT", QStringLiteral("Прочитать из ТХТ файла")},
        "VolMore65535",
        110,
        104,
    };
    auto* panel = new PointTablePanel(*m_editor, names, this);

    auto* transfer = new TableTransferDisplay(*m_editor, this);
    m_close = newButton("btnClose", QStringLiteral("Закрыть"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(transfer, 1);
    bottom->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_channel, 0, Qt::AlignLeft);
    layout->addWidget(panel, 1);
    layout->addLayout(bottom);
    // The window takes the size of its contents and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The bool that loadForCurrentUnit returns is dropped here. With no address, the grid keeps
    // the table it showed.
    connect(m_channel, &QComboBox::currentIndexChanged, m_editor, &PointTableEditor::loadForCurrentUnit);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    // The window stays open while its table is on its way; the title bar still closes it.
    connect(transfer, &TableTransferDisplay::transferRunning, m_close, &QWidget::setHidden);
}

int GraduationTableDialog::channelIndex() const
{
    return m_channel->currentIndex();
}

void GraduationTableDialog::openForCurrentUnit()
{
    // The window is not opened when the unit has no address; the editor does no loading then.
    if (!m_editor->loadForCurrentUnit())
        return;
    openWindow();
}

}  // namespace kv7m
