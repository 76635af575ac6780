#pragma once
// The one-value input dialog "Введите параметр": plain text, a password or a number.
#include "form_base_db.h"

class QLineEdit;

class TFormBaseParameter : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseParameter)
public:
    TFormBaseParameter(QWidget *AOwner, const QString &Section);

    // Shows the dialog with Value; afterwards Value is the edited text whatever
    // the result (with IsNumber "." and "," become the decimal separator).
    // Returns the modal result, 1 for OK: callers must test it.
    static int InputParameter(const QString &Caption, QString &Value, bool IsPassword, bool IsNumber);

    QLineEdit *edParam;
};
