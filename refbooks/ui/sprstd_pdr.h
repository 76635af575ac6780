#pragma once
// "Подразделения" (6002): departments with a number unique among them.
#include "form_base_nsi.h"
#include "sprstd_pd_pdr.h"

class TFormPdr : public TFormBaseCxGridNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormPdr)
public:
    TFormPdr(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdPdr::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdPdrList::staticMetaObject; }
    static int GetTreeNum() { return 6002; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.2$"); }

    // Mode 9: names like the mode value; 12: the departments whose fields
    // have the values of the mode value's map (all of them when empty);
    // 13: the departments of the bonus script.
    static QList<int> GetListModes() { return TFormBaseCxGridNSI::GetListModes() + QList<int>{9, 12, 13}; }
    void CreateListForMode() override;
    // A department posted with number 0 takes its identifier as number.
    void AfterPostRecord() override;

protected:
    void FormShow() override;
};
