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

    int calls = 0;
    QStringList lastNameFilters;
    QString lastMessage;
    QString lastProposedName;
    QString lastTitle;
    // Work begun and still running after an answer.
    int workStarted = 0;
    bool working = false;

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
    void setWorking(bool on) override
    {
        workStarted += on ? 1 : 0;
        working = on;
    }
};

} // namespace kesu
