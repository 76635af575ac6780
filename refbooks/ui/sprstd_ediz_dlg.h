#pragma once
// "Единицы измерения": a unit with its conversion rows below it. The rows
// can be changed only while the unit is divisible.
#include "form_base_grid_dlg.h"

class QCheckBox;
class QLineEdit;
class TqdlButtonEdit;
class TqdlDBEdit;
class TpdEDIZ;

class TFormEDIZDlg : public TFormBaseGridDetails
{
    Q_OBJECT
    VELTRA_FORM(TFormEDIZDlg)
public:
    TFormEDIZDlg(QWidget *AOwner, const QString &Section);
    static QString GetRevision() { return TFormBaseGridDetails::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    void InitDialog() override;
    // The unit, then its conversion rows, committed.
    bool Save() override;
    // A unit other than this one as its base.
    void ChooseBase();
    // A unit from the book into the numerator or the denominator of the current row.
    void ChooseRowUnit(bool Numerator);

    TqdlDBEdit *edNameShort, *edNameFull, *edInword1, *edInword3, *edInword5, *edInwordSum;
    TqdlButtonEdit *edpBase = nullptr;
    QLineEdit *edRoundTo;
    QCheckBox *chDel;

protected:
    // Delete in the base-unit edit clears the base unit.
    bool eventFilter(QObject *Object, QEvent *Event) override;

private:
    TpdEDIZ *unit() const;
    void setDivisible(bool On);
};
