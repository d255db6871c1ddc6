#pragma once

#include <QString>

namespace kv7m {

// Where a text file goes to or comes from: the user picks it, tests script it.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    // The file to save to, starting from `suggestedName`; empty when the user cancelled. The
    // caller asks about an existing file itself.
    virtual QString saveFileName(const QString& filter, const QString& suggestedName) = 0;
    // The file to open; empty when the user cancelled.
    virtual QString openFileName(const QString& filter) = 0;
    // The same, starting in `folder`.
    virtual QString openFileNameIn(const QString& filter, const QString& folder) = 0;
};

}  // namespace kv7m
