#pragma once

#include <QDateEdit>

namespace kesu {

// The header's date picker as one control: Tab leaves it rather than
// walking its day, month and year (the arrow keys still reach them), and
// assistive technology hears the date itself as its value, not a number.
class DateField : public QDateEdit
{
    Q_OBJECT

public:
    explicit DateField(QWidget *parent = nullptr);

    // The date as a screen reader says it.
    QString spokenDate() const;
    QLineEdit *textField() const { return lineEdit(); }

protected:
    bool focusNextPrevChild(bool next) override;
};

} // namespace kesu
