/*
 * Supplies the Projects page's data: the Show picker's options, the kind filter a project's story
 * applies, and the per-project counts on the cards. The picker's values feed matchesKind, which
 * compares them as text with an entry kind's raw value.
 */
#include "window/model/projectstory.h"

namespace kesu {

namespace ProjectStory {

const std::array<KindOption, 5> &kindOptions()
{
    // Each value other than "all" must equal a kind's raw value exactly, because matchesKind
    // compares text; a value that matches no kind would leave the story empty.
    static const std::array<KindOption, 5> options = {{
        {QStringLiteral("Everything"), QStringLiteral("all")},
        {QStringLiteral("Ideas"), QStringLiteral("Idea")},
        {QStringLiteral("Experiments"), QStringLiteral("Experiment")},
        {QStringLiteral("Done"), QStringLiteral("Created")},
        {QStringLiteral("Continue"), QStringLiteral("Continue from here")},
    }};
    return options;
}

bool matchesKind(const Entry &entry, const QString &projectKind)
{
    return projectKind == QLatin1String("all") || rawValue(entry.kind) == projectKind;
}

QList<Entry> story(const QList<Entry> &filtered, const QString &projectKind)
{
    QList<Entry> result;
    for (const Entry &entry : filtered) {
        if (!entry.archived && matchesKind(entry, projectKind))
            result.append(entry);
    }
    return result;
}

QHash<QUuid, int> entryCounts(const QList<Entry> &entries)
{
    QHash<QUuid, int> counts;
    for (const Entry &entry : entries) {
        // Entries without a project are not counted, and a project with no live entries gets no
        // key, so looking it up with value() gives 0.
        if (entry.projectID && !entry.archived)
            ++counts[*entry.projectID];
    }
    return counts;
}

QString countText(int count)
{
    return QString::number(count) + QStringLiteral(" thoughts and steps");
}

} // namespace ProjectStory

} // namespace kesu
