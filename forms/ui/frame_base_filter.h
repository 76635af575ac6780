#pragma once
// TFrameBaseFilter, the frame "Справочник" in which the user collects several
// records of one reference book as a filter condition. Report and list
// filters derive their frames for counterparties, departments, persons and
// the like from it, naming the book, its classes and the key column.
#include <QFrame>
#include <QPointer>

class QAction;
class QGroupBox;
class QTreeWidget;
class TPDList;
class TPDObject;

class TFrameBaseFilter : public QFrame
{
    Q_OBJECT
public:
    explicit TFrameBaseFilter(QWidget *Parent = nullptr);
    ~TFrameBaseFilter() override;

    virtual const QMetaObject *GetListClass() const = 0;
    virtual const QMetaObject *GetPDClass() const = 0;
    virtual int GetRefBookNum() const = 0;
    virtual int GetListMode() const { return 0; }
    // The key column the condition of "Добавить" leaves chosen records out by.
    virtual QString GetKeyField() const = 0;
    // The text of a chosen record's node: its "Name".
    virtual void GetItemName(TPDObject *Obj, QString &Name) const;

    // The chosen records (the list is made on first use).
    TPDList *GetSelectedList();
    // "(id,id,...)"; empty when nothing is chosen.
    QString GetIDList();
    // Chooses further records from the book ("Добавить") and removes the
    // selected ones ("Удалить").
    void InsertExecute();
    void DeleteExecute();

    // Set whenever records are added or removed.
    bool Changed = false;
    // A condition of the owner joined to the chooser's filter.
    QString ExtraFilter;

    QGroupBox *gbSpr;
    QTreeWidget *dxSpr;
    QAction *pmInsert, *pmDel;

protected:
    // Appends the records of the chosen identifier(s), each with its node.
    void AddChosen(const QVariant &Chosen);

private:
    // Owned by its session too: gone when the session went first.
    QPointer<TPDList> m_list;
};
