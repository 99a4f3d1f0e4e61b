#pragma once

#include "window/pagekit/windowpage.h"

namespace kesu {

class FetchView;

// The "Fetch" section. The view follows the inbox and the journal's projects
// by itself, also while the user is elsewhere; each visit starts as a new
// page would: "Earlier fetches" closed, no review sheet.
class FetchPage : public WindowPage
{
    Q_OBJECT

public:
    FetchPage(WindowState &state, PageHost &host, QWidget *parent = nullptr);

    // The view reads nothing of the window's state.
    void refresh() override {}
    void startAfresh() override;

    FetchView *view() const { return m_view; }

private:
    FetchView *m_view;
};

} // namespace kesu
