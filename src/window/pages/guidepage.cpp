/*
 * Wraps a WelcomeView as a page of one visit. It wires the guide's buttons to the capture window,
 * the new-project sheet and the fetch, day and tasks sections, and keeps the shown capture
 * shortcut in step with the coordinator.
 */
#include "window/pages/guidepage.h"

#include "capture/capturecoordinator.h"
#include "window/model/windowstate.h"
#include "window/pagekit/sheetpresenter.h"
#include "window/pages/welcomeview.h"

namespace kesu {

GuidePage::GuidePage(WindowState &state, PageHost &host, QWidget *parent)
    : WindowPage(state, host, parent, Lifetime::visit)
{
    setObjectName(QStringLiteral("guidePage"));
    CaptureCoordinator &capture = host.services().capture;
    m_view = new WelcomeView(
        settings(), capture.shortcutLabel(), [&capture] { capture.show(); }, [&host] { host.sheets().createProject(); },
        [&state] { state.setSection(Section::fetch); }, [&state] { state.setSection(Section::day); },
        [&state] { state.setSection(Section::tasks); }, this);
    setContent(m_view);
    // The connection's context is the view, so Qt drops it when the view is destroyed.
    connect(&capture, &CaptureCoordinator::shortcutLabelChanged, m_view,
            [this, &capture] { m_view->setShortcut(capture.shortcutLabel()); });
}

void GuidePage::startAfresh()
{
    m_view->startAfresh();
}

} // namespace kesu
