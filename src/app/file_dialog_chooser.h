#pragma once

#include "common/file_chooser.h"

#include <QPointer>
#include <QWidget>

namespace kv7m {

// The system's file dialogs, starting in the folder last used.
class FileDialogChooser : public FileChooser {
public:
    void setParent(QWidget* parent) { m_parent = parent; }

    QString saveFileName(const QString& filter, const QString& suggestedName) override;
    QString openFileName(const QString& filter) override;
    QString openFileNameIn(const QString& filter, const QString& folder) override;

private:
    QPointer<QWidget> m_parent;
    QString m_folder;
};

}  // namespace kv7m
