#pragma once

#include "window/windowpage.h"

namespace kesu {

// The window's page: the ideas page.
class IdeasView : public WindowPage
{
    Q_OBJECT

public:
    explicit IdeasView(ContentView &window, QWidget *parent = nullptr);

    void refresh() override;
};

} // namespace kesu
