#pragma once
// Record states: named conditions that reference records, documents and lines
// carry, grouped by the task-tree number of their book or list.
#include "fw_pd_list.h"

class TDMSession;

class TpdCondition : public TPDObject
{
    Q_OBJECT
    V_INT(TreeNum)
    V_STR(Name)
    V_STR(Code)
    Q_PROPERTY(TPickObject *TypeCondition READ TypeCondition)
    Q_PROPERTY(TPickObject *TypeObject READ TypeObject)
    V_INT(IsAuto)
    V_INT(IsBlocked)
    V_INT(IsCanDel)
    V_INT(IsCanOpen)
    V_INT(IsTreeAdmin)
    V_INT(IconIndex)
public:
    Q_INVOKABLE explicit TpdCondition(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    enum { tcNone = 0, tcDeleted = 1, tcAdding = 2, tcCopying = 3, tcImported = 4 };
    enum { toDocument = 0, toDocLine = 1, toRefBook = 2 };

    TPickObject *TypeCondition();
    TPickObject *TypeObject();

    // The deleted state of reference books: the reference lists leave such records out.
    bool IsDeletedRefBookState();

    // The state a new, imported or copied record of book TreeNum starts in: the
    // first row of the state script of that name, or null. The state belongs to
    // the session and stays valid until the same question is asked again for
    // the same book (each answer replaces the previous one).
    static TpdCondition *CreateForNsiInsert(TDMSession *Session, int TreeNum);
    static TpdCondition *CreateForNsiImport(TDMSession *Session, int TreeNum);
    static TpdCondition *CreateForNsiCopy(TDMSession *Session, int TreeNum);
    void GetDisplayName(QString &Name) const override { Name = m_Name; }

private:
    TPickObject *m_typeCondition = nullptr, *m_typeObject = nullptr;
};

class TpdConditionList : public TPDListT<TpdCondition>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdConditionList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
