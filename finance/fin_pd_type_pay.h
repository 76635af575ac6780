#pragma once
// Payment types of the cash system (scs_type_pay): a numeric code, a short
// name by which a type is found, a name, a closing date, the kind of
// additional information a payment of the type needs, and three switches.
#include "sprstd_pd_base_nsi.h"

class IDMTypePay
{
public:
    virtual ~IDMTypePay() = default;
    // The types whose short name or name is Text, letter case aside.
    virtual void SelectByName(const QString &Text) = 0;
    virtual void SelectByCode(qint64 Code) = 0;
};

class TpdTypePay : public TpdBaseNsi
{
    Q_OBJECT
    V_STR(Name)
    Q_PROPERTY(double Code READ Code WRITE SetCode)
    Q_PROPERTY(QString ShortName READ ShortName WRITE SetShortName)
    V_DATETIME(DateClose)
    V_FLOAT(TypeAddInf)
    Q_PROPERTY(QString TypeAddInfName READ TypeAddInfName WRITE SetTypeAddInfName)
    V_INT(IsCreateInvoice)
    V_INT(TypeKassaCheck)
    V_INT(IsConfirmPay)
public:
    Q_INVOKABLE explicit TpdTypePay(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}

    // "", "Номер БСО", "Фин. документ", "Кредитная карточка", "Банковский чек", "Доп. документ".
    static const QStringList &TypeAddInfNames();

    double Code() const { return m_code; }
    // A new code on an idle type: the book's code follows the short name.
    void SetCode(double Value);
    QString ShortName() const { return m_shortName; }
    // A held type given another short name is the type of that name.
    void SetShortName(const QString &Value) { SetStrField(m_shortName, Value, true); }
    QString TypeAddInfName() const { return TypeAddInfNames().value(int(m_TypeAddInf)); }
    // A name of the list sets its index; any other text changes nothing.
    void SetTypeAddInfName(const QString &Value);

    void GetKodValue(QVariant &Value) const override { Value = QString::number(qint64(m_code)); }
    // By short name or name, letter case aside; then, for a number, by code.
    bool LoadByKodValue(const QVariant &Value) override;

private:
    double m_code = 0;
    QString m_shortName;
};

class TpdTypePayList : public TPDListT<TpdTypePay>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdTypePayList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
