#pragma once
// "Финансовые статьи" (12015): the tree of income and expense articles. A
// new article under a folder takes the folder's sign and its next code.
// List modes: 2 the articles no budget-service row names (all of them); 3 the income
// articles directly under the folder chosen in the tree; 4 the one article
// of the mode value; 5 [name, sign] the articles like the name (script
// "CreateLikeName", also the lookup by value of imports).
#include "fin_pd_article.h"
#include "form_base_spr.h"

class TSmallBook;

class TFormFinArticle : public TFormBaseSpr
{
    Q_OBJECT
    VELTRA_FORM(TFormFinArticle)
public:
    TFormFinArticle(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdArticle::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdArticleList::staticMetaObject; }
    static int GetTreeNum() { return 12015; }
    static QString GetPackageName() { return QStringLiteral("sprstd_fin_.bpl"); }
    static QString GetRevision() { return QStringLiteral("4"); }
    static QList<int> GetListModes() { return {2, 3, 4, 5}; }

    void CreateListForMode() override;
    TPDList *CreateListByValue(int ListMode, const QVariant &Value) override;
    // An import never adds an article by its text.
    TObjectID AddNotFound(const QVariant &Value, const QVariant &AddParam) override;

    TSmallBook *Book;

protected:
    void FormShow() override;
};
