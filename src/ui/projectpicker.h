#pragma once

#include <QComboBox>
#include <QString>

namespace kesu {

class Store;

// Chooses a project by its id text, or "" for "Unsorted". The options follow
// the store's projects; only the user's choice writes the selection, so a
// rename or a selection that no option carries never rewrites it.
class ProjectPicker : public QComboBox
{
    Q_OBJECT

public:
    explicit ProjectPicker(Store &store, const QString &selection = {}, QWidget *parent = nullptr);

    QString selection() const { return m_selection; }
    // Shows the option carrying the text, or none when no option does.
    void setSelection(const QString &selection);

Q_SIGNALS:
    // The user chose an option.
    void selectionChanged(const QString &selection);

private:
    void rebuild();

    Store &m_store;
    QString m_selection;
};

} // namespace kesu
