#pragma once

#include "window/windowpage.h"

namespace kesu {

// The window's page for "Your week": the week's entries by kind, its tasks
// done and still open, and the week copied as Markdown.
class WeekView : public WindowPage
{
    Q_OBJECT

public:
    explicit WeekView(ContentView &window, QWidget *parent = nullptr);

    void refresh() override;
    // Puts the week, as filtered now, on the clipboard as plain text.
    void copyMarkdown();
};

} // namespace kesu
