#pragma once

#include "window/pagekit/windowpage.h"

#include <QPointer>

namespace kesu {

class EntryListing;

// The window's page: the archived entries.
class ArchiveView : public WindowPage
{
    Q_OBJECT

public:
    ArchiveView(WindowState &state, PageHost &host, QWidget *parent = nullptr);

    void refresh() override;

private:
    QPointer<EntryListing> m_listing;
};

} // namespace kesu
