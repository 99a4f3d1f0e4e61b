#pragma once

#include "window/pagekit/windowpage.h"

namespace kesu {

class WelcomeView;

// "Meet Kesu": the guide, whose buttons act on the window. It reads nothing
// of the journal; it follows the capture shortcut's label, and each visit
// opens its sections as a new guide would.
class GuidePage : public WindowPage
{
    Q_OBJECT

public:
    GuidePage(WindowState &state, PageHost &host, QWidget *parent = nullptr);

    void refresh() override {}
    void startAfresh() override;

    WelcomeView *view() const { return m_view; }

private:
    WelcomeView *m_view;
};

} // namespace kesu
