#pragma once
// One add, edit, view or copy of a list's row through an edit dialog, for
// windows and frames that fill the parameters themselves and call Execute:
// rights on the node, the row lock when editing, the dialog, then commit or
// roll back and the list brought up to date with the saved object. The
// caller's object of an insert or a copy, when saved before the dialog, is
// deleted again after Cancel.
#include "fw_types.h"
#include <QPointer>
#include <QVariant>
#include <memory>

class QAction;
class TDMSession;
class TFormClass;
class TPDListDataset;
class TPDObject;
class TParamsEdit;
class TpdTree;

class TProcOperationsParams
{
public:
    TProcOperationsParams();
    virtual ~TProcOperationsParams();

    // The edited object, made on first use: loaded by the current row's "ID"
    // in edit and view modes, new in insert and copy modes.
    TPDObject *GetObject();
    // True when the dialog closed with OK.
    bool Execute();

    TDMSession *Session = nullptr;
    int EditMode = 0; // 0 insert, 1 edit, 2 view, 3 copy
    TPDListDataset *Dataset = nullptr;
    TpdTree *Tree = nullptr;
    TPDObject *Master = nullptr;
    const QMetaObject *PDClass = nullptr;
    const TFormClass *DialogClass = nullptr;
    QVariant Value;
    // Reloads the list when there is no Dataset.
    QPointer<QAction> RefreshAction;
    bool AutoCommit = true;
    QString KeyField = QStringLiteral("ID");

protected:
    // Runs just before an insert's dialog.
    virtual void BeforeInsertRun(TParamsEdit *Params) {}

private:
    std::unique_ptr<TPDObject> m_object;
};
