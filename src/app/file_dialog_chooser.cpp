#include "app/file_dialog_chooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace kv7m {

QString FileDialogChooser::saveFileName(const QString& filter, const QString& suggestedName)
{
    const QString start = QDir(m_folder.isEmpty() ? QDir::homePath() : m_folder).filePath(suggestedName);
    // The program asks about an existing file in its own words.
    const QString name =
        QFileDialog::getSaveFileName(m_parent, QString(), start, filter, nullptr, QFileDialog::DontConfirmOverwrite);
    if (!name.isEmpty())
        m_folder = QFileInfo(name).absolutePath();
    return name;
}

QString FileDialogChooser::openFileName(const QString& filter)
{
    const QString name =
        QFileDialog::getOpenFileName(m_parent, QString(), m_folder.isEmpty() ? QDir::homePath() : m_folder, filter);
    if (!name.isEmpty())
        m_folder = QFileInfo(name).absolutePath();
    return name;
}

}  // namespace kv7m
