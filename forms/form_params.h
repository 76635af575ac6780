#pragma once
// The parameters object that travels with every data-bound window, and those
// of an edit dialog. The caller owns both; the window only points at them.
#include "fw_types.h"
#include <QPointer>
#include <QVariant>

class QObject;
class TDMSession;
class TPDObject;
class TpdTree;

class TParamsBase
{
public:
    virtual ~TParamsBase() = default;
    // The window the parameters were given to.
    QPointer<QObject> Form;
    // The session the window works in; null means the main session.
    TDMSession *Session = nullptr;
    bool MultiSelect = false;
    // Reloads the window the parameters belong to.
    virtual void RefreshForm() = 0;
};

// Edit modes of a dialog.
enum TEditMode : int { emInsert = 0, emEdit = 1, emView = 2, emCopy = 3 };

// Modal results of the edit dialogs.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrSavedCancel = 9 };

class TParamsEdit : public TParamsBase
{
public:
    // The caller's object; it stays unchanged until OK.
    TPDObject *Object = nullptr;
    int EditMode = emInsert;
    QVariant Value;        // free for the dialog's own use
    quint32 Flags = 0;     // passed through from the caller
    TPDObject *Master = nullptr;
    // Set by a dialog that saved and committed the object itself before closing.
    bool SavedInDialog = false;
    QString Caption;       // appended to the dialog caption
    TpdTree *Tree = nullptr;
    bool ReadOnly = false; // read-only whatever the mode
    // Set by a dialog that saved further records: the caller's list is read again.
    bool RefreshNeeded = false;
    void RefreshForm() override {}
};
