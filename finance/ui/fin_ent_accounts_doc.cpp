/*
 * Shows accounts documents in two list windows, the second adding sum and blank columns to those
 * of the first. What a list holds is decided by its mode, the tree node and the condition from
 * GetFilterSQL, which depends on the check state of aX; toggling aX runs a refresh. Rows are
 * coloured separately, by reading the loaded document behind the grid row. Registering the windows
 * registers the dialogs too.
 */
#include "fin_ent_accounts_doc.h"
#include "fin_ent_accounts_doc_dlg.h"
#include "fin_list_columns.h"
#include "form_registry.h"
#include "form_group_tree.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "sprstd_grid_helpers.h"
#include "sprstd_script_lists.h"
#include <QAction>
#include <QKeySequence>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// A condition without the connector it may begin with.
QString bare(const QString &Condition)
{
    QString t = Condition.trimmed();
    // One leading "and " goes, in any letter case: " and (x is null or x = 0) " becomes "(x is
    // null or x = 0)". A text that begins otherwise is just trimmed.
    if (t.startsWith(QLatin1String("and "), Qt::CaseInsensitive))
        t = t.mid(4).trimmed();
    return t;
}
} // namespace

TFormFinEntAccountsDoc::TFormFinEntAccountsDoc(QWidget *AOwner, const QString &Section) : TFormFlowcxDoc2(AOwner, Section)
{
    setWindowTitle(S("Счета за работу"));
    finui::addListColumns(this, {{"Org.Name", "Организация", 180},
                      {"Contract.ContractInfo", "Договор", 160},
                      {"Discount", "Скидка(%)", 70},
                      {"Info", "Примечание", 160},
                      {"DatReg", "Дата", 80},
                      {"PayDat", "Оплачен", 80},
                      {"X", "X", 30, nullptr, false}});
    Grid->columns()->changed();
    aX = new QAction(S("X"), this);
    aX->setObjectName(S("aX"));
    aX->setCheckable(true);
    aX->setShortcut(QKeySequence(S("Ctrl+Alt+Y")));
    aX->setShortcutContext(Qt::WindowShortcut);
    addAction(aX);
    pmMainMenu->addAction(aX);
    // The action changes its check state before triggered is sent, so a filter built during the
    // refresh already sees the new state.
    connect(aX, &QAction::triggered, this, [this] { RunGuarded([this] { RefreshExecute(true); }); });
    Grid->setContentStyle([this](int Row, int) { return RowStyle(Row); });
    declareColumnFields(this);
}

QString TFormFinEntAccountsDoc::GetFilterSQL()
{
    QString sql = TFormFlowcxDoc2::GetFilterSQL();
    // A null x counts as unmarked, as 0 does. The condition starts with its connector to follow
    // whatever the base returned; when that is empty, bare() removes it.
    if (!aX->isChecked())
        sql += S(" and (x is null or x = 0) ");
    return bare(sql);
}

void TFormFinEntAccountsDoc::createList()
{
    const QMetaObject *cls = FormClass()->GetPDClass();
    const QMetaObject *listCls = FormClass()->GetPDListClass();
    if (ListMode == 2) {
        List = CreateListByBoundScript(listCls, GetSession(), cls, S("CreateByTmc"), {S("GetFilterStr")},
                                       {GetFilterSQL()});
    } else if (ListMode == 3) {
        // Without parameters the invalid value converts to 0, which is passed as OrgID. This mode
        // does not use GetFilterSQL, so aX does not change what is asked for.
        const QVariant value = GetParams() ? GetParams()->ModeValue : QVariant();
        List = CreateListByBoundScript(listCls, GetSession(), cls, S("CreateOpenedByOrg"), {S("OrgID")},
                                       {QVariant::fromValue<qint64>(value.toLongLong())});
    } else {
        List = TpdFinEntAccountsDocList::CreateByTree(GetSession(), Tree ? Tree->GetID() : 0, GetFilterSQL(), cls);
    }
}

GridCellStyle TFormFinEntAccountsDoc::RowStyle(int Row) const
{
    GridCellStyle style{Qt::white, Qt::black};
    // Turns a view row into an index of the list; with no list, or an index outside it, the row
    // keeps the default style.
    const int source = Grid->controller()->sourceRow(Row);
    TPDList *list = FDataset->PDList();
    if (!list || source < 0 || source >= list->Count())
        return style;
    if (auto *d = qobject_cast<TpdFinEntAccountsDoc *>(list->Items(source)); d && d->X() == 1)
        style.background = QColor(192, 192, 192);
    return style;
}

TFormFinEntAccountsDocBN::TFormFinEntAccountsDocBN(QWidget *AOwner, const QString &Section)
    : TFormFinEntAccountsDoc(AOwner, Section)
{
    setWindowTitle(S("Счета клиентам"));
    finui::addListColumns(this, {{"Psum", "Сумма", 90, ",##0"},
                      {"PsumNds", "Сумма НДС", 90, ",##0"},
                      {"PsumSNds", "Сумма с НДС", 90, ",##0"},
                      {"BlankSerie", "Серия", 60},
                      {"BlankNum", "Бланк №", 70}});
    Grid->columns()->changed();
    declareColumnFields(this);
}

void registerFinEntAccountsDocWindows()
{
    RegisterFormClass(TFormClassOf<TFormFinEntAccountsDocBN>(), QString());
    registerFinEntAccountsDocDialogs();
}
