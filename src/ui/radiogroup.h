#pragma once

#include <QList>
#include <QObject>

class QAbstractButton;
class QButtonGroup;

namespace kesu {

// Exclusive choices reached as one control, as radio buttons are: Tab stops
// once, on the chosen button (the first while none is chosen); the arrow keys
// move within the group only, in the order the buttons show (by rows, then
// left to right), wrap at the ends and choose as they move. The buttons stay
// auto-exclusive, which is what assistive technology hears as radio buttons,
// but belong to this group alone: Qt otherwise groups every auto-exclusive
// button below the same parent, nested pickers included.
class RadioGroup : public QObject
{
    Q_OBJECT

public:
    explicit RadioGroup(QObject *parent = nullptr);

    void addButton(QAbstractButton *button);
    QList<QAbstractButton *> buttons() const;

    // Shows button as the chosen one, or none as chosen; sends no click.
    void setChecked(QAbstractButton *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QAbstractButton *> inVisualOrder() const;
    void placeTabStop();

    QButtonGroup *m_group;
};

} // namespace kesu
