#pragma once
// An entry of the generic reference book: small books without a table of
// their own live side by side in BASE_NSI, told apart by the book name. A code
// is unique only within its book.
#include "fw_pd_list.h"
#include "fw_props.h"

class TpdFormBaseNsi : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(QString Kod READ Kod WRITE SetKod)
    V_STR(GUID)
    V_STR(Name)
    V_STR(Info)
    V_STR(TableName)
    V_STR(NsiName)
    V_STR(NsiFilter1)
    V_STR(NsiFilter2)
    V_STR(NsiFilter3)
    V_STR(NsiFilter4)
    V_STR(NsiFilter5)
    V_ID(NsiID)
    V_INT(IconIndex)
public:
    Q_INVOKABLE explicit TpdFormBaseNsi(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    QString Kod() const { return m_kod; }
    // A held reference whose code changes loads the entry (book, new code).
    void SetKod(const QString &Value);

    // The key value is (TableName, Kod).
    void GetKodValue(QVariant &Value) const override { Value = QVariantList{m_TableName, m_kod}; }
    void SetKodValue(const QVariant &Value) override;
    bool LoadByKodValue(const QVariant &Value) override;
    bool GetPropertyCaption(const QString &PropName, QString &Caption) const override;
    void GetDisplayName(QString &Name) const override { Name = m_Name; }

private:
    QString m_kod;
};

class TpdFormBaseNsiList : public TPDListT<TpdFormBaseNsi>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFormBaseNsiList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
