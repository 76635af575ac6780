#pragma once
// The calculation types (12019) and the dialog of one type with its posting
// settings: a debit and a credit account, each with its sum formula, the
// primary-document line type and the sign.
#include "fin_pd_type_calc.h"
#include "form_base_grid_dlg.h"

class QAction;
class TSmallBook;
class TqdlDBEdit;
class TqdlDBMemo;

class TFormTypeCalc : public TFormBaseEQGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormTypeCalc)
public:
    TFormTypeCalc(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinTypeCalc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinTypeCalcList::staticMetaObject; }
    static int GetTreeNum() { return 12019; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }

    // A new type, stored at once so that its settings can name it; Cancel takes it back.
    void AddTypeCalc();
    void EditTypeCalc();
    void ViewTypeCalc();

    TSmallBook *Book;
    QAction *aView;

private:
    // OK commits, anything else rolls back (when the list commits itself); true after OK.
    bool finish(int Result);
};

class TFormTypeCalcDlg : public TFormBaseGridDetailsDB
{
    Q_OBJECT
    VELTRA_FORM(TFormTypeCalcDlg)
public:
    TFormTypeCalcDlg(QWidget *AOwner, const QString &Section);
    ~TFormTypeCalcDlg() override;
    static const QMetaObject *GetPDClass() { return &TpdFinTypeCalc::staticMetaObject; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormBaseGridDetailsDB::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    void InitDialog() override;
    // The button of the formula column of Tag (1 debit, 2 credit): the
    // formula editor on the row's text, which takes the edited one after OK.
    void FormulaButtonClick(int Tag);

    TqdlDBEdit *edKod, *edShortName, *edName;
    TqdlDBMemo *edInfo;
    TSmallBook *Book;
};
