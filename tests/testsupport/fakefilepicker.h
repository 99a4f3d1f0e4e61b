/*
 * Each picker counts its call, keeps its arguments in the matching last fields and returns its own
 * preset answer. Answers left unset return nullopt.
 */
#pragma once

#include "platform/filepicker.h"

namespace kesu {

// Answers what a test put in, records what it was asked, shows nothing.
class FakeFilePicker : public FilePicker
{
public:
    std::optional<QString> fileAnswer;
    std::optional<QString> folderAnswer;
    std::optional<QString> saveAnswer;

    // Counts all three kinds of call together; the last fields are never cleared.
    int calls = 0;
    QStringList lastNameFilters;
    QString lastMessage;
    QString lastProposedName;
    QString lastTitle;

    std::optional<QString> openFile(const QStringList &nameFilters = {}) override
    {
        ++calls;
        lastNameFilters = nameFilters;
        return fileAnswer;
    }
    std::optional<QString> openFolder(const QString &message = {}) override
    {
        ++calls;
        lastMessage = message;
        return folderAnswer;
    }
    std::optional<QString> saveLocation(const QString &proposedName, const QString &title = {}) override
    {
        ++calls;
        lastProposedName = proposedName;
        lastTitle = title;
        return saveAnswer;
    }
};

} // namespace kesu
