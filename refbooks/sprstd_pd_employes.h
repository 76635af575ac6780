#pragma once
// Employees (a person in a department on a post), responsible persons (the
// same rows read as TpdMol) and the periods in which an employee does not work.
#include "sprstd_pd_pdr.h"
#include "sprstd_pd_people.h"

class IDMEmployes
{
public:
    virtual ~IDMEmployes() = default;
    virtual void SelectAll() = 0;
    virtual void SelectMol() = 0;
    // InPeriod keeps those employed within the user's working period.
    virtual void SelectByTabNum(const QString &TabNum, bool InPeriod) = 0;
    virtual void SelectByTabNumAndPdr(const QString &TabNum, TObjectID PdrID) = 0;
    virtual void SelectMolByPdr(TObjectID PdrID) = 0;
    virtual void SelectMolByPdrPost(TObjectID PdrID, TObjectID PostID) = 0;
    virtual void SelectWithSalaryOfOrg(TObjectID OrgID) = 0;
    virtual bool TabNumExists(const QString &TabNum, TObjectID ExceptID) = 0;
};

class TpdEmployes : public TpdBaseNsi
{
    Q_OBJECT
    V_LINK(TpdPeople, People)
    V_LINK(TpdPdr, Pdr)
    V_LINK(TpdPost, Post)
    Q_PROPERTY(QString TabNum READ TabNum WRITE SetTabNum)
    Q_PROPERTY(QString PdrName READ PdrName)
    Q_PROPERTY(QString PostName READ PostName)
    Q_PROPERTY(QString Name READ Name)
    V_DATE(DatIn)
    V_DATE(DatOut)
    Q_PROPERTY(TPickObject *IsMol READ IsMol)
    V_STR(ImageFile)
    V_INT(OnlyB)
public:
    Q_INVOKABLE explicit TpdEmployes(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}

    enum { molNone = 0, molFull = 1, molCash = 2, molGoods = 3 };

    QString TabNum() const { return m_tabNum; }
    // The code always equals the tab number.
    void SetTabNum(const QString &Value);
    QString PdrName() { return Pdr()->Name(); }
    QString PostName() { return Post()->Name(); }
    QString Name() { return People()->Name(); }
    // "Нет", "Полный", "Касса", "ТМЦ".
    TPickObject *IsMol();

    void GetKodValue(QVariant &Value) const override { Value = m_tabNum; }
    void SetKodValue(const QVariant &Value) override { SetTabNum(Value.toString()); }
    QString GetRevision() const override { return TpdBaseNsi::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    bool LoadByKodValue(const QVariant &Value) override { return LoadByTabNum(Value.toString(), true); }
    void GetDisplayName(QString &Name) const override;
    int GetTreeNum() const override { return 6039; }

    bool LoadByTabNum(const QString &TabNum, bool InPeriod);
    // An object of the class it is called for (employee or responsible person).
    static TpdEmployes *CreateByTabNum(const QMetaObject *PDClass, TFWObject *AOwner, const QString &TabNum,
                                       bool InPeriod);
    template <class T = TpdEmployes> static T *CreateByTabNum(TFWObject *AOwner, const QString &TabNum, bool InPeriod)
    {
        return static_cast<T *>(CreateByTabNum(&T::staticMetaObject, AOwner, TabNum, InPeriod));
    }
    // True when another employee has the same tab number (letter case counts).
    bool TabNumExists();

private:
    QString m_tabNum;
    TPickObject *m_isMol = nullptr;
};

// A materially responsible person: an employee row.
class TpdMol : public TpdEmployes
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdMol(TFWObject *AOwner = nullptr) : TpdEmployes(AOwner) {}
    QString GetRevision() const override { return TpdEmployes::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

class TpdEmployesList : public TPDListT<TpdEmployes>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdEmployesList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}

    static TpdEmployesList *CreateByClass(TFWObject *AOwner, const QMetaObject *PDClass);
    static TpdEmployesList *CreateMol(TFWObject *AOwner, const QMetaObject *PDClass);
    static TpdEmployesList *CreateMolByPdr(TFWObject *AOwner, TObjectID PdrID);
    static TpdEmployesList *CreateMolByPdrPost(TFWObject *AOwner, TObjectID PdrID, TObjectID PostID);
    // The employees with a salary setting of the organisation.
    static TpdEmployesList *CreateBySalaryOrg(TFWObject *AOwner, TObjectID OrgID);
};

class TpdMolList : public TpdEmployesList
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdMolList(TFWObject *AOwner = nullptr) : TpdEmployesList(AOwner)
    {
        SetPDClass(&TpdMol::staticMetaObject);
    }
    const QMetaObject *DefaultPDClass() const override { return &TpdMol::staticMetaObject; }
};

class IDMEmployesSalaryFrez
{
public:
    virtual ~IDMEmployesSalaryFrez() = default;
    // Periods of the employee or of everyone that begin or end within the dates.
    virtual void SelectForPeriod(TObjectID EmployesID, TDateTime DateFrom, TDateTime DateTo) = 0;
};

// A period in which an employee's salary is frozen; EmployesId 0: everyone's.
class TpdEmployesSalaryFrez : public TPDObject
{
    Q_OBJECT
    V_LINK_AS(TpdEmployes, Employes, EmployesId)
    V_DATE(DatBeg)
    V_DATE(DatEnd)
    V_STR(Info)
public:
    Q_INVOKABLE explicit TpdEmployesSalaryFrez(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};

class TpdEmployesSalaryFrezList : public TPDListT<TpdEmployesSalaryFrez>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdEmployesSalaryFrezList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdEmployesSalaryFrezList *CreateForPeriod(TFWObject *AOwner, TObjectID EmployesID, TDateTime DateFrom,
                                                      TDateTime DateTo);
};
