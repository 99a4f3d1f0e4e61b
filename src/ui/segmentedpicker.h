#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QAbstractButton;

namespace kesu {

class RadioGroup;

// A row of segments of which at most one is chosen: exclusive choices, as
// radio buttons are. The value may also be one no segment stands for; then
// none is shown as chosen.
class SegmentedPicker : public QWidget
{
    Q_OBJECT

public:
    // The name only names the control for accessibility.
    explicit SegmentedPicker(const QString &accessibleName, QWidget *parent = nullptr);

    // A segment showing its text; given a symbol, it shows the symbol alone
    // and the text only names it.
    QAbstractButton *addSegment(const QString &value, const QString &text, const QString &symbol = {});
    void setSegmentText(int index, const QString &text);

    QString value() const { return m_value; }
    void setValue(const QString &value);
    QList<QAbstractButton *> segments() const { return m_segments; }

Q_SIGNALS:
    // The user's choice only, by pointer, keyboard or an accessibility action.
    void picked(const QString &value);

private:
    void showValue();

    RadioGroup *m_group;
    QList<QAbstractButton *> m_segments;
    QStringList m_values;
    QString m_value;
    bool m_showing = false;
};

} // namespace kesu
