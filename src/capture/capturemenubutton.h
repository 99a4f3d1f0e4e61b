#pragma once

#include <QString>
#include <QToolButton>

namespace kesu {

// A menu of the capture card, drawn as a chip: symbol, title on one line and
// a trailing chevron, or a check mark while it names an active choice.
class CaptureMenuButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(QString symbolName READ symbolName)
    Q_PROPERTY(bool active READ isActive)

public:
    explicit CaptureMenuButton(QWidget *parent = nullptr);

    // The chip's content: title, symbol name, and whether a choice is active.
    void controlLabel(const QString &title, const QString &icon, bool active);

    QString title() const { return m_title; }
    QString symbolName() const { return m_icon; }
    bool isActive() const { return m_active; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QString m_icon;
    bool m_active = false;
};

} // namespace kesu
