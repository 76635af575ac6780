#pragma once
// "Сотрудники": the employee book (6039) with the list modes its pickers use,
// the tab-number check before a row is posted and the default tab number.
#include "form_base_nsi.h"
#include "sprstd_pd_employes.h"

class TFormEmployesq : public TFormBaseCxGridNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormEmployesq)
public:
    TFormEmployesq(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdEmployes::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdEmployesList::staticMetaObject; }
    static int GetTreeNum() { return 6039; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.2$"); }

    static QList<int> GetListModes() { return TFormBaseCxGridNSI::GetListModes() + QList<int>{2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}; }
    void CreateListForMode() override;
    // A row posted without a tab number takes its identifier as tab number.
    void AfterPostRecord() override;
    // Insert, copy and edit go through the employee dialog; what it hands
    // back is saved here.
    void DialogExecute(int Mode);

private:
    // The list of a named script of the employees, with bound parameters.
    // An employee saved without a tab number takes its identifier.
    static void DefaultTabNum(TpdEmployes *Employee);
    void listByScript(const QString &Name, const QStringList &Params, const QVariantList &Values);
};
