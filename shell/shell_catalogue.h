#pragma once
// The catalogue of registered objects: the window classes, domain classes,
// document dialogs, procedures and report windows the program registered at
// start-up as uniform entries, built in memory each time and never stored.
#include "fw_pd_list.h"

class TpdVeltraObject : public TPDObject
{
    Q_OBJECT
    V_STR(Name)
    V_STR(PDClass)
    V_STR(Table)
    V_STR(Info)
    V_STR(LibraryName)
    V_INT(TreeNum)
    V_STR(Version)
    Q_PROPERTY(TPickObject *TypeObject READ TypeObject)
public:
    Q_INVOKABLE explicit TpdVeltraObject(TFWObject *AOwner = nullptr);
    // The kinds are those of a process entry (TFlowEntryKind).
    enum { koDialog = 1, koPDClass = 2, koForm = 6, koPrintForm = 8 };
    TPickObject *TypeObject() { return m_type; }
    // The registered class the entry describes (a window's meta-object or a domain class).
    const QMetaObject *Class = nullptr;

private:
    TPickObject *m_type;
};

class TpdVeltraObjectList : public TPDListT<TpdVeltraObject>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdVeltraObjectList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    // OnlyUnused leaves out what no task-tree node, business process or
    // process entry uses yet; PDClassFilter (none = every entry) keeps the
    // entries whose domain class derives from it or that it derives from.

    // Every registered window class, identifier = its registry position; with
    // OnlyDocumentLists only the document list windows (those with a
    // task-tree number); with OnlyUnused, those that no task-tree node opens.
    static TpdVeltraObjectList *CreateMdiForms(TFWObject *Owner, bool OnlyDocumentLists, bool OnlyUnused);
    // The engine's document dialogs; with OnlyUnused, those no business process names.
    static TpdVeltraObjectList *CreateDialogForms(TFWObject *Owner, const QMetaObject *PDClassFilter, bool OnlyUnused);
    // Every registered domain class; with OnlyUnused only the document classes
    // that no business process is of.
    static TpdVeltraObjectList *CreatePDClasses(TFWObject *Owner, const QMetaObject *PDClassFilter, bool OnlyUnused);
    // The procedures of the engine's factories of that kind (-1 every kind),
    // identifier = the position in its factory. A procedure without a domain
    // class is left out under any PDClassFilter.
    static TpdVeltraObjectList *CreateProcedures(TFWObject *Owner, int Kind, bool OnlyUnused,
                                                 const QMetaObject *PDClassFilter);
    // The registered report and print-form windows; with OnlyUnused, those no process entry names.
    static TpdVeltraObjectList *CreateReportForms(TFWObject *Owner, const QMetaObject *PDClassFilter, bool OnlyUnused);
    // All of them in one list, identifiers 0, 1, 2, … in list order.
    static TpdVeltraObjectList *CreateCatalogue(TFWObject *Owner, bool OnlyUnused);
    // The caption of a registered window class, read from an instance; empty when none.
    static QString FindFormCaption(const QString &FormClassName);
};
