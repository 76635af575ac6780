#pragma once
// The business process of the finance documents: the engine's process with
// the calculation type of its operations and a default finance article,
// both carried through the definition texts.
#include "fin_pd_article.h"
#include "fin_pd_type_calc.h"
#include "flow_pd_processes.h"

class TpdFinProcessIn : public TpdProcessIn
{
    Q_OBJECT
    V_LINK_AS(TpdFinTypeCalc, TypeCalc, TypeCalcId)
    Q_PROPERTY(QString TypeCalcShortName READ TypeCalcShortName WRITE SetTypeCalcShortName)
    V_LINK(TpdArticle, Article)
public:
    Q_INVOKABLE explicit TpdFinProcessIn(TFWObject *AOwner = nullptr) : TpdProcessIn(AOwner) {}

    QString TypeCalcShortName() { return TypeCalc()->ShortName(); }
    // Looks the type up by its number (the text read as one).
    void SetTypeCalcShortName(const QString &Value);

    // "TypeCalc=<the type's number>" and "Article=<the article's code>".
    QString GetExtraExportText() override;
    // Reads the two lines back; a type or an article the database does not
    // have stops the import.
    void ReadExtraImportText(const QStringList &Lines, int &Index) override;
    QString GetRevision() const override { return TpdProcessIn::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

// A list of processes whose items are finance processes, so that it serves
// wherever the engine takes a list of processes (the definition files).
class TpdFinProcessInList : public TpdProcessInList
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinProcessInList(TFWObject *AOwner = nullptr) : TpdProcessInList(AOwner)
    {
        SetPDClass(&TpdFinProcessIn::staticMetaObject);
    }
    const QMetaObject *DefaultPDClass() const override { return &TpdFinProcessIn::staticMetaObject; }
    TpdFinProcessIn *Items(int Index) override { return static_cast<TpdFinProcessIn *>(TPDList::Items(Index)); }
};
