#pragma once
// "Физические лица" (6038): natural persons, edited in the person dialog.
// In list mode 1 the persons of one organisation, where new ones belong to it.
#include "form_base_cx_operations_dlg.h"
#include "form_base_nsi.h"
#include "sprstd_pd_people.h"
#include <memory>

class TFormPeople : public TFormBaseNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormPeople)
public:
    TFormPeople(QWidget *AOwner, const QString &Section);
    ~TFormPeople() override;
    static const QMetaObject *GetPDClass() { return &TpdPeople::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdPeopleList::staticMetaObject; }
    static int GetTreeNum() { return 6038; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseNSI::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    static const TFormClass *GetDialogClass();

    static QList<int> GetListModes() { return TFormBaseNSI::GetListModes() + QList<int>{1, 2}; }
    void CreateListForMode() override;
    // Mode 2: the value is (name, organisation); the script gets both bound.
    TPDList *CreateListByValue(int ListMode, const QVariant &Value) override;
    // Asks, then adds the person and shows it in the dialog; the person
    // stays saved whatever the dialog's result.
    TObjectID AddNotFound(const QVariant &Value, const QVariant &Extra) override;

    // The record commands; nothing while the list is not open.
    void InsertExecute();
    void EditExecute();
    void CopyExecute();
    void aFormExecute();

private:
    TOperationsDlg &ops();
    bool listOpen() const;
    std::unique_ptr<TOperationsDlg> m_ops;
};
