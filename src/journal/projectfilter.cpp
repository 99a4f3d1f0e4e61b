/*
 * Builds project filters from raw text or from a project's UUID text, and reads a project id back
 * out of a filter's text.
 */
#include "journal/projectfilter.h"

#include "journal/uuidtext.h"

namespace kesu {

ProjectFilter ProjectFilter::fromText(const QString &text)
{
    return ProjectFilter(text);
}

ProjectFilter ProjectFilter::project(const QUuid &id)
{
    return ProjectFilter(uuidText(id));
}

std::optional<QUuid> ProjectFilter::projectID() const
{
    return parseUuid(m_text);
}

} // namespace kesu
