#pragma once

#include "fetch/fetchrecords.h"
#include "ui/widgets.h"

#include <QLabel>

class QUrl;

namespace kesu {

// One pending excerpt on the Fetch page: its source and capture date, the
// AI report mark, its title, its first lines, and "Review & keep", "Dismiss"
// and a link to where it was fetched. The card only asks; the page acts.
class ExcerptCard : public RoundedBox
{
    Q_OBJECT

public:
    // The record's id stays readable as the "ideaID" property.
    ExcerptCard(const FetchedIdea &idea, QWidget *parent);

Q_SIGNALS:
    void reviewRequested();
    void dismissRequested();
    void sourceRequested(const QUrl &url);
};

// One line of text, cut with "…" at whatever width it gets; text() keeps it whole.
class OneLineText : public QLabel
{
public:
    OneLineText(const QString &text, QWidget *parent);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString flat() const;
};

} // namespace kesu
