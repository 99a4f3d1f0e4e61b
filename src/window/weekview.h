#pragma once

#include "window/windowpage.h"

namespace kesu {

// The window's page: the week page.
class WeekView : public WindowPage
{
    Q_OBJECT

public:
    explicit WeekView(ContentView &window, QWidget *parent = nullptr);

    void refresh() override;
};

} // namespace kesu
