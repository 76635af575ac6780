/*
 * Runs the queries shared by tree-shaped books, over the select of the derived mapper.
 */
#include "fin_dm_sql_tree.h"
#include "codepage.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
// The program's own conditions, bracketed so that an "or" in them stays inside.
QString orTrue(const QString &Filter) { return Filter.isEmpty() ? S("0=0") : QLatin1Char('(') + Filter + QLatin1Char(')'); }
} // namespace

// ParentID 0 means the top level, stored as null, which needs "is null" because an equality test
// never matches null.
void TdmFinTreeBook::SelectChildren(const QString &Filter, TObjectID ParentID)
{
    const QString parent = ParentID != 0 ? S("parent_id = ") + QString::number(ParentID) : S("parent_id is null");
    RunSQL(SelectSQL() + S(" where ") + parent + S(" and ") + orTrue(Filter) +
               (m_orderByKod ? S("  order by kod ") : QString()),
           nullptr, S("SelectChildren"));
}

void TdmFinTreeBook::SelectFolders(const QString &Filter)
{
    RunSQL(SelectSQL() + S(" where type_zap = 1 and ") + orTrue(Filter), nullptr, S("SelectFolders"));
}

// Both sides of the comparison are upper-cased, so case does not matter; a null type_zap counts as
// a leaf.
void TdmFinTreeBook::selectLeafByKod(const QString &Kod)
{
    Params().ParamByName(S("kod"))->Value = upperWin1251(Kod);
    RunSQL(SelectSQL() + S(" where upper(kod) = :kod and coalesce(type_zap, 0) = 0"), nullptr, S("SelectByKod"));
}
