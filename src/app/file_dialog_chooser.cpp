/*
 * Wraps the system's open and save dialogs and keeps the folder of the last chosen file in
 * m_folder, so the next dialog starts there, or in the home folder before any choice.
 */
#include "app/file_dialog_chooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace kv7m {

QString FileDialogChooser::saveFileName(const QString& filter, const QString& suggestedName)
{
    // The suggested name is joined to the start folder, so the dialog opens in that folder with
    // the name filled in.
    const QString start = QDir(m_folder.isEmpty() ? QDir::homePath() : m_folder).filePath(suggestedName);
    // The program asks about an existing file in its own words.
    const QString name =
        QFileDialog::getSaveFileName(m_parent, QString(), start, filter, nullptr, QFileDialog::DontConfirmOverwrite);
    // A cancelled dialog returns an empty name and leaves the remembered folder unchanged.
    if (!name.isEmpty())
        m_folder = QFileInfo(name).absolutePath();
    return name;
}

QString FileDialogChooser::openFileName(const QString& filter)
{
    return openFileNameIn(filter, m_folder.isEmpty() ? QDir::homePath() : m_folder);
}

// The given folder serves only this dialog; the chosen file's folder still becomes the remembered
// one.
QString FileDialogChooser::openFileNameIn(const QString& filter, const QString& folder)
{
    const QString name = QFileDialog::getOpenFileName(m_parent, QString(), folder, filter);
    if (!name.isEmpty())
        m_folder = QFileInfo(name).absolutePath();
    return name;
}

}  // namespace kv7m
