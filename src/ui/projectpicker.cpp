/*
 * Fills a combo box from the store's projects and ties its options to a remembered selection text.
 * Rebuilding, done at construction and on each projects change, and setSelection only show that
 * text, with signals blocked; only the user's activation writes it and emits selectionChanged.
 */
#include "ui/projectpicker.h"

#include "journal/store.h"
#include "journal/uuidtext.h"
#include "ui/fieldname.h"

#include <QSignalBlocker>

namespace kesu {

ProjectPicker::ProjectPicker(Store &store, const QString &selection, QWidget *parent)
    : QComboBox(parent)
    , m_store(store)
    , m_selection(selection)
{
    setObjectName(QStringLiteral("projectPicker"));
    nameField(this, QStringLiteral("Project"));
    setMaximumWidth(190);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    rebuild();
    connect(&store, &Store::projectsChanged, this, &ProjectPicker::rebuild);
    connect(this, &QComboBox::activated, this, [this](int index) {
        const auto value = itemData(index).toString();
        // Picking the option already chosen emits nothing.
        if (value == m_selection)
            return;
        m_selection = value;
        Q_EMIT selectionChanged(m_selection);
    });
}

void ProjectPicker::setSelection(const QString &selection)
{
    m_selection = selection;
    const QSignalBlocker block(this);
    // findData gives -1 when no option carries the text, so the box then shows nothing.
    setCurrentIndex(findData(m_selection));
}

void ProjectPicker::rebuild()
{
    const QSignalBlocker block(this);
    clear();
    addItem(QStringLiteral("Unsorted"), QString());
    for (const auto &project : m_store.projects())
        addItem(project.name, uuidText(project.id));
    setCurrentIndex(findData(m_selection));
}

} // namespace kesu
