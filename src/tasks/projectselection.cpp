/*
 * Holds the shared project filter text and emits changed only when setText receives a different
 * value.
 */
#include "tasks/projectselection.h"

namespace kesu {

ProjectSelection::ProjectSelection(const QString &text, QObject *parent)
    : QObject(parent)
    , m_text(text)
{
}

void ProjectSelection::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT changed(m_text);
}

} // namespace kesu
