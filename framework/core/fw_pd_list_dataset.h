#pragma once
// A dataset over a typed list of domain objects: each record is an item of
// the list, each field a published property (or a property path such as
// "Org.Name") of the list's class. Reading a field calls the getter on the
// item, writing it the setter. Edit dialogs and list windows bind their
// editors and grids to it (through TDataSetModel).
#include "dataset.h"
#include "fw_pd_list.h"
#include <QHash>
#include <QPointer>

class TPDListDataset : public TDataSet
{
    Q_OBJECT
    Q_PROPERTY(int StringWidth READ StringWidth WRITE SetStringWidth)
    // Kept with the window that names them; they change nothing here.
    Q_PROPERTY(QString pdClassName MEMBER pdClassName)
    Q_PROPERTY(QString BplName MEMBER BplName)
public:
    explicit TPDListDataset(QObject *Parent = nullptr);
    ~TPDListDataset() override;

    // The size of string fields (250).
    int StringWidth() const { return m_stringWidth; }
    void SetStringWidth(int Value) { m_stringWidth = Value; }
    QString pdClassName, BplName;

    TPDList *PDList() const { return m_list; }
    // Closes an open dataset, takes the list (not owned) and opens again
    // when it was open and a list is given.
    void SetPDList(TPDList *List);
    // The item under the cursor; null for an empty list.
    TPDObject *CurrentObject() const;
    int CurrentIndex() const { return CurrentRow(); }
    void SetCurrentIndex(int Index);

    // A new item copied from Obj, saved, and made current.
    void AppendCopy(TPDObject *Obj);
    // The current item loaded again from its stored (or cached) state.
    void ReloadCurrent();
    void ReopenAndEdit();
    static void ReopenDataSet(TDataSet *DataSet);
    // Writes every field's value back to it, so that every setter of the
    // current item runs again (edit or insert state).
    void RewriteFieldValues();

    // "ID" (any letter case) finds the item by its identifier; other key
    // fields are property paths compared as the list compares them.
    bool Locate(const QString &KeyFields, const QVariant &KeyValues) override;
    // The item's identifier; an item not stored yet is known by its address.
    QVariant RowKey(int Row) const override;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    int InternalRecordCount() const override;
    void InternalSetPosition(int Row) override;
    QVariant InternalGetValue(int Row, const TField &Field) const override;
    void InternalSetValue(int Row, const TField &Field, const QVariant &Value) override;
    void InternalEdit() override;
    int InternalInsert() override;
    void InternalPost() override;
    void InternalCancel() override;
    void InternalDelete() override;

private:
    const QMetaObject *domainClass() const;
    TPDObject *item(int Row) const;
    // The object that holds the field's last property and that property;
    // false when the path breaks.
    bool resolve(TPDObject *Item, const TField &Field, QObject *&Holder, QMetaProperty &Prop) const;
    void onItemNotified(TPDObject *Obj, int Code);

    QPointer<TPDList> m_list;
    QMetaObject::Connection m_listConnection, m_destroyedConnection;
    int m_stringWidth = 250;
    bool m_changing = false; // our own writes announce themselves
    // Plain field names: their property index per class of the items.
    mutable QHash<QPair<const QMetaObject *, const TField *>, int> m_propIndex;
};
