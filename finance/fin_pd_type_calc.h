#pragma once
// Calculation types (kinds of accounting operation) and their balance
// settings: which debit and credit accounts of the chart an operation of the
// type moves, for which primary-document line type, by which sum formulas.
#include "fin_pd_balance_article.h"
#include "fin_pd_primary_doc_article.h"
#include "fin_pd_types.h"
#include "fw_pd_list.h"

class TpdBalanceSettingList;
class TpdFinTypeCalc;

class IDMFinTypeCalc
{
public:
    virtual ~IDMFinTypeCalc() = default;
    virtual void SelectByKod(double Kod) = 0;
};

class IDMBalanceSetting
{
public:
    virtual ~IDMBalanceSetting() = default;
    virtual void SelectByTypeCalc(TObjectID TypeCalcID) = 0;
};

class TpdFinTypeCalc : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(TpdBalanceSettingList *BalanceSettingList READ BalanceSettingList)
    V_STR(Name)
    V_STR(ShortName)
    V_FLOAT(Kod)
    V_STR(Info)
public:
    Q_INVOKABLE explicit TpdFinTypeCalc(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    // The type's rows, read on first use and owned by the type.
    TpdBalanceSettingList *BalanceSettingList();

    void GetKodValue(QVariant &Value) const override;
    // The value read as a number (0 when it is none) is the type's Kod.
    bool LoadByKodValue(const QVariant &Value) override;
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    // The rows need the type's identifier: a new type is stored first.
    void Save() override;
    void Delete() override;
    // An imported type gives its rows the local identifier.
    void DoCopyFrom(TPDObject *Source, const QMetaObject *TypeInfo, bool Import, bool SkipLists, bool AsNew) override;

private:
    TpdBalanceSettingList *m_rows = nullptr;
};

class TpdFinTypeCalcList : public TPDListT<TpdFinTypeCalc>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinTypeCalcList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdBalanceSetting : public TPDObject
{
    Q_OBJECT
    V_LINK_AS(TpdBalanceArticle, BalanceArticleSr, BalanceArticleSrID)
    V_LINK_AS(TpdBalanceArticle, BalanceArticleOb, BalanceArticleObID)
    Q_PROPERTY(qint64 TypeCalcID READ TypeCalcID WRITE SetTypeCalcID)
    Q_PROPERTY(QString TypeCalcName READ TypeCalcName)
    Q_PROPERTY(QString FormulaOb READ FormulaOb WRITE SetFormulaOb)
    Q_PROPERTY(QString FormulaSr READ FormulaSr WRITE SetFormulaSr)
    V_INT(Kod)
    V_STR(Name)
    V_STR(ShortName)
    V_LINK(TpdPrimaryDocArticle, PrimaryDocArticle)
    Q_PROPERTY(QString PrimaryDocArticleShortName READ PrimaryDocArticleShortName WRITE SetPrimaryDocArticleShortName)
    Q_PROPERTY(QString BalanceArticleObShortName READ BalanceArticleObShortName WRITE SetBalanceArticleObShortName)
    Q_PROPERTY(QString BalanceArticleSrShortName READ BalanceArticleSrShortName WRITE SetBalanceArticleSrShortName)
    Q_PROPERTY(QString BalanceArticleObKod READ BalanceArticleObKod)
    Q_PROPERTY(QString BalanceArticleSrKod READ BalanceArticleSrKod)
    V_STR(Sign)
    Q_PROPERTY(QString DocName READ DocName)
    Q_PROPERTY(QString DocShortName READ DocShortName)
    Q_PROPERTY(QString DocInfo READ DocInfo)
    Q_PROPERTY(double DocKod READ DocKod)
    V_INT(TypeDK)
public:
    Q_INVOKABLE explicit TpdBalanceSetting(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    // The type that holds the row in its list, else the one of TypeCalcID.
    TpdFinTypeCalc *TypeCalc();
    qint64 TypeCalcID();
    void SetTypeCalcID(qint64 Value);
    QString TypeCalcName();

    QString FormulaOb() const { return m_formulaOb; }
    void SetFormulaOb(const QString &Value);
    QString FormulaSr() const { return m_formulaSr; }
    void SetFormulaSr(const QString &Value);

    QString PrimaryDocArticleShortName() { return PrimaryDocArticle()->ShortName(); }
    void SetPrimaryDocArticleShortName(const QString &Value);
    QString BalanceArticleObShortName() { return BalanceArticleOb()->ShortName(); }
    QString BalanceArticleSrShortName() { return BalanceArticleSr()->ShortName(); }
    // An empty text clears the account; any other text is ignored.
    void SetBalanceArticleObShortName(const QString &Value);
    void SetBalanceArticleSrShortName(const QString &Value);
    QString BalanceArticleObKod() { return BalanceArticleOb()->Kod(); }
    QString BalanceArticleSrKod() { return BalanceArticleSr()->Kod(); }
    QString DocName();
    QString DocShortName();
    QString DocInfo();
    double DocKod();

    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

    // Users write the sums as "СумУч", "СумНДС" and "Сум"; the database holds
    // "psumuch", "psumnds" and "psum".
    static QString FormulaToStored(const QString &Formula);
    static QString FormulaFromStored(const QString &Formula);

private:
    TpdFinTypeCalc *owningType() const;
    void deriveTypeDK();

    qint64 m_typeCalcID = 0;
    TLinkCache<TpdFinTypeCalc> m_typeCalc;
    QString m_formulaOb, m_formulaSr;
};

class TpdBalanceSettingList : public TPDListT<TpdBalanceSetting>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdBalanceSettingList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdBalanceSettingList *CreateByTypeCalc(TFWObject *AOwner, TObjectID TypeCalcID);
};

