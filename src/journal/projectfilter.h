#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace kesu {

// Which entries the window shows by project, as the window and the task board
// share it: every project ("all"), Unsorted (the empty text: entries without
// a project) or one project (its upper-case UUID text). The text is kept as
// given, so a filter whose text names no project exactly shows no project's
// entries rather than another's.
class ProjectFilter
{
public:
    // Every project.
    ProjectFilter() = default;
    static ProjectFilter fromText(const QString &text);
    static ProjectFilter unsorted() { return fromText(QString()); }
    static ProjectFilter project(const QUuid &id);

    // "all", "" or a project's id text: the form the window, the board and
    // the sidebar's rows speak.
    const QString &text() const { return m_text; }
    bool isAll() const { return m_text == allText(); }
    bool isUnsorted() const { return m_text.isEmpty(); }
    // The project the text names as UUID text, either case; none for "all",
    // "" and any other text.
    std::optional<QUuid> projectID() const;

    friend bool operator==(const ProjectFilter &, const ProjectFilter &) = default;

private:
    explicit ProjectFilter(const QString &text)
        : m_text(text)
    {
    }
    static QString allText() { return QStringLiteral("all"); }

    QString m_text = allText();
};

} // namespace kesu
