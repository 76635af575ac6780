/*
 * Shows the financial articles as an editable book over a folder tree. The constructor lays out
 * the fields and columns and adds defaults for new records; the pick lists are filled before the
 * base class shows the window. ListMode then picks the rows: the usual filter, income articles of
 * a folder, one article by ID, or a search by name and sign.
 */
#include "fin_article.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "sprstd_grid_helpers.h"
#include "sprstd_script_lists.h"
#include "sprstd_small_lists.h"
#include "ui_service.h"

TFormFinArticle::TFormFinArticle(QWidget *AOwner, const QString &Section) : TFormBaseSpr(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Финансовые статьи"));
    // The folder base's own columns are named in upper case: their types come from the properties.
    FDataset->AddField(QStringLiteral("TypeZap"), FieldType::Integer);
    FDataset->AddField(QStringLiteral("ChangeTime"), FieldType::DateTime);
    Book = new TSmallBook(this, {{"Kod", "Код", 70},
                                 {"ShortName", "Краткое наименование", 150},
                                 {"SignStr", "Знак", 70, false, true, 0, 0, nullptr, -100, {}, [] {
                                      return QStringList{QString(), QStringLiteral("доход"), QStringLiteral("расход")};
                                  }}});
    // Neither field has a column in the book, yet the new-record handler below looks both up by
    // name.
    FDataset->AddField(QStringLiteral("ParentId"), FieldType::LargeInt);
    FDataset->AddField(QStringLiteral("Sign"), FieldType::Integer);
    // A new article under a folder: the folder's sign and next code.
    const auto inherited = FDataset->OnNewRecord;
    // The earlier handler is captured by value because it must outlive the constructor, and it
    // runs first so that the folder's values are written over its defaults.
    FDataset->OnNewRecord = [this, inherited](TDataSet *D) {
        if (inherited)
            inherited(D);
        const TObjectID parentId = FDataset->FieldByName(QStringLiteral("ParentId"))->Value().toLongLong();
        // A null parent also converts to 0, so a top-level article keeps the inherited defaults.
        if (parentId == 0)
            return;
        TpdArticle parent(GetSession());
        parent.Load(parentId);
        if (!parent.HasID())
            return;
        FDataset->FieldByName(QStringLiteral("Sign"))->SetValue(parent.Sign());
        FDataset->FieldByName(QStringLiteral("Kod"))->SetValue(parent.NextChildKod());
    };
    ShowPostRefusals(this);
    resize(700, 420);
}

void TFormFinArticle::FormShow()
{
    Book->FillPickLists();
    TFormBaseSpr::FormShow();
}

void TFormFinArticle::CreateListForMode()
{
    TDMSession *s = GetSession();
    // Without parameters the value stays invalid: mode 4 then looks for ID 0, and mode 5 for an
    // empty name with sign 0.
    const QVariant value = GetParams() ? GetParams()->ModeValue : QVariant();
    switch (ListMode) {
    case 2:
        // The budget services keep no rows in this program yet (their table
        // is never made), so no article is referred to: every one is offered.
        CreateListByFilter();
        return;
    case 3:
        List = TpdArticleList::CreateIncomeByParent(s, TreeGroup());
        return;
    case 4:
        List = TPDList::CreateWhere(&TpdArticleList::staticMetaObject, s, &TpdArticle::staticMetaObject,
                                    QStringLiteral("fin_article_id = ") + IDToStr(value.toLongLong()));
        return;
    case 5:
        List = CreateListByValue(ListMode, value);
        return;
    default:
        CreateListByFilter();
    }
}

TPDList *TFormFinArticle::CreateListByValue(int Mode, const QVariant &Value)
{
    if (Mode != 5)
        return TFormBaseSpr::CreateListByValue(Mode, Value);
    // The list holds the name, then the sign: {"аренда", 1} binds "АРЕНДА" and 1. A missing entry
    // becomes an empty string or 0.
    const QVariantList v = Value.toList();
    return CreateListByBoundScript(&TpdArticleList::staticMetaObject, GetSession(), &TpdArticle::staticMetaObject,
                                   QStringLiteral("CreateLikeName"), {QStringLiteral("aName"), QStringLiteral("aSign")},
                                   {v.value(0).toString().toUpper(), qint64(v.value(1).toInt())});
}

TObjectID TFormFinArticle::AddNotFound(const QVariant &, const QVariant &)
{
    // Both arguments are ignored: no article is created, and 0 is returned as the ID.
    Ui().message(QStringLiteral("Статья с таким словом не найдена"), UiMessageKind::Information);
    return 0;
}
