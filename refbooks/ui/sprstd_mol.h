#pragma once
// "МОЛы" (6003): the materially responsible persons among the employees. A
// person becomes responsible in the employee book, so "Add" opens that book.
#include "form_base_nsi.h"
#include "sprstd_pd_employes.h"

class TFormMol : public TFormBaseCxGridNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormMol)
public:
    TFormMol(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdMol::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdMolList::staticMetaObject; }
    static int GetTreeNum() { return 6003; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.2$"); }

    // 9: names like the mode value; 10: every responsible person; 11: those
    // of the department of the mode value (all for 0); 12: those whose fields
    // have the values of the mode value's map (none for an empty one); 13:
    // those of a department and a post.
    static QList<int> GetListModes() { return TFormBaseCxGridNSI::GetListModes() + QList<int>{9, 10, 11, 12, 13}; }
    void CreateListForMode() override;
    TPDList *CreateListByValue(int ListMode, const QVariant &Value) override;
    // The employee book as a chooser through the chooser service; the list is
    // read again afterwards.
    void InsertMol();
    // The base's delete, committed at once.
    void DeleteMol();

private:
    TPDList *likeName(const QString &Name);
};
