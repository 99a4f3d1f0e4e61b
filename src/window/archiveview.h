#pragma once

#include "window/windowpage.h"

namespace kesu {

// The window's page: the archived entries.
class ArchiveView : public WindowPage
{
    Q_OBJECT

public:
    explicit ArchiveView(ContentView &window, QWidget *parent = nullptr);

    void refresh() override;
};

} // namespace kesu
