/*
 * Wraps a FetchView as a page of one visit. The view is made once with the fetch service, the
 * store and the shared URL opener, and each new visit resets it through startAfresh.
 */
#include "window/pages/fetchpage.h"

#include "fetch/view/fetchview.h"
#include "platform/qt/desktopurlopener.h"

namespace kesu {

FetchPage::FetchPage(WindowState &state, PageHost &host, QWidget *parent)
    : WindowPage(state, host, parent, Lifetime::visit)
    , m_view(new FetchView(host.services().fetch, store(), DesktopUrlOpener::shared(), this))
{
    setObjectName(QStringLiteral("fetchPage"));
    setContent(m_view);
}

void FetchPage::startAfresh()
{
    m_view->startAfresh();
}

} // namespace kesu
