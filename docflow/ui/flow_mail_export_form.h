#pragma once
// The list of mailing lists ("Список адресов", reference book 1033). Adding,
// copying and editing a mailing list go through its dialog; a confirmed
// dialog saves the list and commits.
#include "form_base_cxgrid.h"

class TFlowMailExport : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFlowMailExport)
public:
    TFlowMailExport(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass();
    static const QMetaObject *GetPDListClass();
    static int GetTreeNum() { return 1033; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision() { return QStringLiteral("$Revision:1.0$"); }

private:
    // Mode emInsert, emCopy (from the current list) or emEdit.
    void runDialog(int Mode);
};
