#pragma once
// The catalogue of registered objects: the window classes and domain classes
// the program registered at start-up as uniform entries, built in memory each
// time and never stored. The document dialogs, procedures and report windows
// of the document-flow engine are not part of this shell's catalogue yet.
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
    // Every registered window class, identifier = its registry position; with
    // OnlyUnused, those that no task-tree node opens.
    static TpdVeltraObjectList *CreateMdiForms(TFWObject *Owner, bool OnlyUnused);
    // Every registered domain class (PDClassFilter: related to that class only).
    static TpdVeltraObjectList *CreatePDClasses(TFWObject *Owner, const QMetaObject *PDClassFilter, bool OnlyUnused);
    // All of them in one list, identifiers 0, 1, 2, … in list order.
    static TpdVeltraObjectList *CreateCatalogue(TFWObject *Owner, bool OnlyUnused);
    // The caption of a registered window class, read from an instance; empty when none.
    static QString FindFormCaption(const QString &FormClassName);
};
