#pragma once

#include "common/file_chooser.h"

#include <QStringList>

namespace kv7m::test {

// Answers file dialogs from a queue (cancel when it is empty) and records what was offered.
class ScriptedFileChooser : public FileChooser {
public:
    QString saveFileName(const QString& filter, const QString& suggestedName) override
    {
        filters.append(filter);
        suggestedNames.append(suggestedName);
        return names.isEmpty() ? QString() : names.takeFirst();
    }
    QString openFileName(const QString& filter) override
    {
        filters.append(filter);
        return names.isEmpty() ? QString() : names.takeFirst();
    }
    QString openFileNameIn(const QString& filter, const QString& folder) override
    {
        folders.append(folder);
        return openFileName(filter);
    }

    QStringList names;
    QStringList filters;
    QStringList suggestedNames;
    QStringList folders;
};

}  // namespace kv7m::test
