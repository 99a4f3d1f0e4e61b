#pragma once

#include "journal/projectfilter.h"

#include <QObject>
#include <QString>

namespace kesu {

// The window's project filter as the board screen shares it: "all" for every
// project, "" for Unsorted, else a project's upper-case UUID text. The window
// owns one and hands it to the pages that read or write it; writing the value
// it already holds changes nothing and signals nothing, so a page that writes
// back from its change handler cannot start a loop.
class ProjectSelection : public QObject
{
    Q_OBJECT

public:
    explicit ProjectSelection(const QString &text = ProjectFilter().text(), QObject *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);

Q_SIGNALS:
    void changed(const QString &text);

private:
    QString m_text;
};

} // namespace kesu
