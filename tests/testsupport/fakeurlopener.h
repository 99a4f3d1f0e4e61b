#pragma once

#include "platform/urlopener.h"

#include <QList>

namespace testsupport {

// Records what it was asked to open and opens nothing.
class FakeUrlOpener : public kesu::UrlOpener
{
public:
    QList<QUrl> opened;
    bool answer = true;

    bool open(const QUrl &url) override
    {
        opened.append(url);
        return answer;
    }
};

} // namespace testsupport
