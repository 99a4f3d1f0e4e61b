#pragma once

#include <QPointer>
#include <QWidget>

class QScrollArea;

namespace kesu {

// A column whose rows are made in batches: the next batch comes as the
// column nears the visible part of the enclosing scroll area, or as the
// keyboard focus reaches the last rows made.
class LazyColumn : public QWidget
{
    Q_OBJECT

public:
    ~LazyColumn() override;

    virtual int totalCount() const = 0;
    virtual int builtCount() const = 0;

protected:
    // `lookahead`: how far below the visible area rows are made ahead of the scroll.
    LazyColumn(int lookahead, QWidget *parent);

    // Makes the next rows and adds them to the column's layout.
    virtual void buildNext() = 0;
    // The column's height as far as filling goes.
    virtual int filledHeight() const { return height(); }

    // A keyboard user tabbing into the last rows made gets the next ones.
    void followFocus();
    void fillViewport();
    QScrollArea *scrollArea() const;

    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void attach();

    const int m_lookahead;
    QMetaObject::Connection m_focus;
    QPointer<QScrollArea> m_scroll;
};

} // namespace kesu
