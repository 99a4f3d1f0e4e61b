#pragma once

#include "ui/look.h"

#include <QToolButton>
#include <QWidget>

#include <optional>

namespace kesu {

class PlainLabel;

// One system symbol, drawn in one colour. The name stays readable as the
// "symbolName" property, so tests look for names rather than pixels.
class SymbolView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString symbolName READ symbolName WRITE setSymbolName)

public:
    explicit SymbolView(const QString &name = {}, int pixelSize = 16, QWidget *parent = nullptr);

    QString symbolName() const { return m_name; }
    void setSymbolName(const QString &name);
    // Without a colour of its own the symbol takes the widget's foreground.
    void setColor(const QColor &color);
    int pixelSize() const { return m_pixelSize; }
    void setPixelSize(int pixelSize);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    int m_pixelSize;
    std::optional<QColor> m_color;
};

// A symbol followed by a text, as one label.
class SymbolLabel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString symbolName READ symbolName WRITE setSymbolName)
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    SymbolLabel(const QString &symbol, const QString &text, TextStyle style = TextStyle::body,
                QWidget *parent = nullptr);

    QString symbolName() const;
    void setSymbolName(const QString &name);
    QString text() const;
    void setText(const QString &text);
    void setTextFont(const QFont &font);
    void setColor(const QColor &color);

    SymbolView *symbolView() const { return m_symbol; }
    PlainLabel *label() const { return m_label; }

private:
    SymbolView *m_symbol;
    PlainLabel *m_label;
};

// A borderless button showing a symbol, optionally followed by a text.
class SymbolButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(QString symbolName READ symbolName WRITE setSymbolName)

public:
    explicit SymbolButton(const QString &symbol, int pixelSize = 16, QWidget *parent = nullptr);

    QString symbolName() const { return m_name; }
    void setSymbolName(const QString &name);
    void setColor(const QColor &color);
    // Shows text beside the symbol; user text is taken literally.
    void setLabelText(const QString &text);

private:
    void refreshIcon();

    QString m_name;
    QColor m_color;
};

} // namespace kesu
