#pragma once
// Record states: named conditions that reference records, documents and lines
// carry, grouped by the task-tree number of their book or list.
#include "fw_pd_list.h"

class TpdCondition : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(int TreeNum READ TreeNum WRITE SetTreeNum)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Code READ Code WRITE SetCode)
    Q_PROPERTY(TPickObject *TypeCondition READ TypeCondition)
    Q_PROPERTY(TPickObject *TypeObject READ TypeObject)
    Q_PROPERTY(int IsAuto READ IsAuto WRITE SetIsAuto)
    Q_PROPERTY(int IsBlocked READ IsBlocked WRITE SetIsBlocked)
    Q_PROPERTY(int IsCanDel READ IsCanDel WRITE SetIsCanDel)
    Q_PROPERTY(int IsCanOpen READ IsCanOpen WRITE SetIsCanOpen)
    Q_PROPERTY(int IsTreeAdmin READ IsTreeAdmin WRITE SetIsTreeAdmin)
    Q_PROPERTY(int IconIndex READ IconIndex WRITE SetIconIndex)
public:
    Q_INVOKABLE explicit TpdCondition(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    enum { tcNone = 0, tcDeleted = 1, tcAdding = 2, tcCopying = 3, tcImported = 4 };
    enum { toDocument = 0, toDocLine = 1, toRefBook = 2 };

    int TreeNum() const { return m_treeNum; }
    void SetTreeNum(int v) { SetIntField(m_treeNum, v); }
    QString Name() const { return m_name; }
    void SetName(const QString &v) { SetStrField(m_name, v); }
    QString Code() const { return m_code; }
    void SetCode(const QString &v) { SetStrField(m_code, v); }
    TPickObject *TypeCondition();
    TPickObject *TypeObject();
    int IsAuto() const { return m_isAuto; }
    void SetIsAuto(int v) { SetIntField(m_isAuto, v); }
    int IsBlocked() const { return m_isBlocked; }
    void SetIsBlocked(int v) { SetIntField(m_isBlocked, v); }
    int IsCanDel() const { return m_isCanDel; }
    void SetIsCanDel(int v) { SetIntField(m_isCanDel, v); }
    int IsCanOpen() const { return m_isCanOpen; }
    void SetIsCanOpen(int v) { SetIntField(m_isCanOpen, v); }
    int IsTreeAdmin() const { return m_isTreeAdmin; }
    void SetIsTreeAdmin(int v) { SetIntField(m_isTreeAdmin, v); }
    int IconIndex() const { return m_iconIndex; }
    void SetIconIndex(int v) { SetIntField(m_iconIndex, v); }

    // The deleted state of reference books: the reference lists leave such records out.
    bool IsDeletedRefBookState();
    void GetDisplayName(QString &Name) const override { Name = m_name; }

private:
    int m_treeNum = 0;
    QString m_name, m_code;
    TPickObject *m_typeCondition = nullptr, *m_typeObject = nullptr;
    int m_isAuto = 0, m_isBlocked = 0, m_isCanDel = 0, m_isCanOpen = 0, m_isTreeAdmin = 0, m_iconIndex = 0;
};

class TpdConditionList : public TPDListT<TpdCondition>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdConditionList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
