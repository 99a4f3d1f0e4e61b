#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QToolButton;

namespace kesu {

// A row of segments of which at most one is chosen. The value may also be
// one no segment stands for; then none is shown as chosen.
class SegmentedPicker : public QWidget
{
    Q_OBJECT

public:
    // The name only names the control for accessibility.
    explicit SegmentedPicker(const QString &accessibleName, QWidget *parent = nullptr);

    // A segment showing a text, or only a symbol when the text is empty.
    QToolButton *addSegment(const QString &value, const QString &text, const QString &symbol = {});
    void setSegmentText(int index, const QString &text);

    QString value() const { return m_value; }
    void setValue(const QString &value);
    QList<QToolButton *> segments() const { return m_segments; }

Q_SIGNALS:
    // The user's choice only.
    void picked(const QString &value);

private:
    void showValue();

    QList<QToolButton *> m_segments;
    QStringList m_values;
    QString m_value;
};

} // namespace kesu
