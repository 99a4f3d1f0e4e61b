#pragma once

#include "window/windowpage.h"

namespace kesu {

// The window's page: the day page, for "Your day", "History" and any unknown section.
class DayView : public WindowPage
{
    Q_OBJECT

public:
    explicit DayView(ContentView &window, QWidget *parent = nullptr);

    void refresh() override;
};

} // namespace kesu
