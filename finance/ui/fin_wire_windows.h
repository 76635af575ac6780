#pragma once
// The chart for postings (12002), the chart of accounts with the analytic
// dimensions of its five positions chosen from the analytics dictionary, and
// that dictionary (1249): the dimensions and their values.
#include "fin_balance_article.h"
#include "fin_pd_wire.h"
#include "form_base_grid_dlg.h"

class TFormWireBalanceArticle : public TFormBalanceArticle
{
    Q_OBJECT
    VELTRA_FORM(TFormWireBalanceArticle)
public:
    TFormWireBalanceArticle(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdWireBalanceArticle::staticMetaObject; }
    static int GetTreeNum() { return 12002; }
    static QString GetPackageName() { return QStringLiteral("sprstd_fin_.bpl"); }

protected:
    // Opened to choose an account, the bands after "Счет" are the tree administrator's.
    void FormShow() override;

private:
    // The analytic position (1 to 5) of a grid column; 0 for any other column.
    int position(int Column) const;
};

// List modes, each a script of wire_nsi:
//   1                                  the dimensions ("CreateParentList")
//   2 [dimension, table]               its active values ("CreateByParentIdActive")
//   3 account                          the account's dimensions ("CreateParentListByBalanceArticle")
//   4 dimension                        its values ("CreateByParentId")
//   5 [typed text, dimension, table]   values by name or code ("CreateLikeName&Kod"), also the lookup by value
class TFormWireNSIDict : public TFormBaseEQGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormWireNSIDict)
public:
    TFormWireNSIDict(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdWireNsi::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdWireNsiList::staticMetaObject; }
    static int GetTreeNum() { return 1249; }
    static QString GetPackageName() { return QStringLiteral("sprstd_fin_.bpl"); }
    static QList<int> GetListModes() { return {1, 2, 3, 4, 5}; }

    void CreateListForMode() override;
    TPDList *CreateListByValue(int ListMode, const QVariant &Value) override;
    void AddScriptVariables(QStringList &List) override;

protected:
    void FormShow() override;
};
