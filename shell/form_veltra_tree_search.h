#pragma once
// "Поиск": every task-tree node by name or number, whatever the rights; a
// double click or OK chooses the current row.
#include "form_base.h"

class QLineEdit;
class QTableWidget;

class TFormVeltraTreeSearchDlg : public TFormBase
{
    Q_OBJECT
    VELTRA_FORM(TFormVeltraTreeSearchDlg)
public:
    TFormVeltraTreeSearchDlg(QWidget *AOwner, const QString &Section);
    // The dialog's modal result; ID is the node of the row current when it closed.
    static int ShowTreeSearch(const QString &Caption, qint64 &ID);
    // Shows the rows whose name or number holds Text, letter case ignored.
    void ApplyFilter(const QString &Text);
    qint64 CurrentID() const;

    QLineEdit *edFilter;
    QTableWidget *Grid;

protected:
    void FormCreate() override;
};
