#pragma once
// The book of primary-document line types: a coded tree; balance settings
// and the lines of primary documents name one.
#include "sprstd_pd_object_parent.h"

class IDMPrimaryDocArticle
{
public:
    virtual ~IDMPrimaryDocArticle() = default;
    virtual void SelectByKod(double Kod) = 0;
    // Letter case aside.
    virtual void SelectByShortName(const QString &Name) = 0;
};

class TpdPrimaryDocArticle : public TpdObjectParented
{
    Q_OBJECT
    V_FLOAT(Kod)
    V_STR(ShortName)
public:
    Q_INVOKABLE explicit TpdPrimaryDocArticle(TFWObject *AOwner = nullptr) : TpdObjectParented(AOwner) {}
    void GetKodValue(QVariant &Value) const override;
    // The text read as a number, 0 when it is none.
    bool LoadByKodValue(const QVariant &Value) override;
    bool LoadByShortName(const QString &Name);
    QString KodFieldName() const override { return QStringLiteral("Kod"); }
    QString GetRevision() const override { return TpdObjectParented::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

class TpdPrimaryDocArticleList : public TpdObjectParentedList
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdPrimaryDocArticleList(TFWObject *AOwner = nullptr) : TpdObjectParentedList(AOwner)
    {
        SetPDClass(&TpdPrimaryDocArticle::staticMetaObject);
    }
    const QMetaObject *DefaultPDClass() const override { return &TpdPrimaryDocArticle::staticMetaObject; }
    TpdPrimaryDocArticle *Items(int Index) override { return static_cast<TpdPrimaryDocArticle *>(TPDList::Items(Index)); }
};
