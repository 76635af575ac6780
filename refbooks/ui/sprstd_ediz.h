#pragma once
// "Единицы измерения" (7011): the units of measure. A new unit is saved
// before its dialog opens, so that its conversion rows can refer to it, and
// deleted again when the dialog does not end with OK.
#include "form_base_nsi.h"
#include "sprstd_pd_ediz.h"

class TFormEDIZ : public TFormBaseNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormEDIZ)
public:
    TFormEDIZ(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdEDIZ::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdEDIZList::staticMetaObject; }
    static int GetTreeNum() { return 7011; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseNSI::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // "Добавить", "Редактировать" and the form command (view) through the unit dialog.
    void AddExecute();
    void DialogExecute(int Mode);

private:
    bool autoCommit() const;
};

// "Соотношение единиц измерения" (7012): the conversion rows; mode 1 those
// whose numerator is the mode value's unit.
class TFormEdizRecalc : public TFormBaseNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormEdizRecalc)
public:
    TFormEdizRecalc(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdEDIZRecalc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdEDIZRecalcList::staticMetaObject; }
    static int GetTreeNum() { return 7012; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseNSI::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    static QList<int> GetListModes() { return TFormBaseNSI::GetListModes() + QList<int>{1}; }
    void CreateListForMode() override;
};
