/*
 * Assembles the SQL conditions and text variables of a list's scripts, runs those scripts, and
 * carries the checks around the row commands. WhereParts gathers the conditions from the tree
 * node, the callbacks and the frame, Compose joins them, and GetScriptVariables hands out the
 * joined text beside some of its parts. BeginLoad has to come before the scripts of a load for
 * them to share one frame condition. GetScriptVariables uses up LikeFilter and the collected row
 * keys, so a second call right after the first does not give the same variables.
 */
#include "list_core.h"
#include "form_settings.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_pd_object.h"
#include "fw_sql_script.h"
#include "refbooks_constants.h"
#include "sys_functions.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QRegularExpression>
#include <cmath>
#include <utility>

QString StripLeadingConnector(const QString &Condition)
{
    // The word boundary protects names that merely start with these letters: "order_id = 5" stays
    // whole, while "or (x = 5)" becomes "(x = 5)". One connector is dropped, not a series.
    static const QRegularExpression connector(QStringLiteral("^\\s*(and|or)\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    QString s = Condition;
    s.remove(connector);
    return s.trimmed();
}

QString TListWhere::Compose() const
{
    // With no owner filter, Filter "a=1 or b=2" first gives " and (a=1 or b=2)", then loses the
    // connector. A frame condition "or c=3" turns that into "((a=1 or b=2)) and (c=3)".
    QString rest = OwnerFilter;
    if (!Filter.isEmpty())
        rest += QStringLiteral(" and (") + Filter + QLatin1Char(')');
    if (!EventFilter.isEmpty())
        rest += QStringLiteral(" and (") + EventFilter + QLatin1Char(')');
    if (!LikeFilter.isEmpty())
        rest += QStringLiteral(" and ( ") + LikeFilter + QStringLiteral(" ) ");
    rest += Bookmark + TreeFilter;
    rest = StripLeadingConnector(rest);
    const QString frame = StripLeadingConnector(FrameCondition);
    // An empty side is left out together with its parentheses, because "()" is not a valid SQL
    // condition.
    if (frame.isEmpty())
        return rest;
    if (rest.isEmpty())
        return QLatin1Char('(') + frame + QLatin1Char(')');
    return QLatin1Char('(') + rest + QStringLiteral(") and (") + frame + QLatin1Char(')');
}

namespace {
std::function<void(TListScriptEnv &)> &orgReader()
{
    // A function-local static is built on first use, so a reader can be registered during static
    // initialisation whatever the order of the translation units.
    static std::function<void(TListScriptEnv &)> reader;
    return reader;
}

TDMSession *sessionOr(TDMSession *Session) { return Session ? Session : MainSession(); }

QString sqlDate(TDMSession *Session, TDateTime Date)
{
    TDMSession *s = sessionOr(Session);
    // With neither a session of its own nor a main session, the date comes out as bare dd.MM.yyyy
    // text.
    return s ? s->FormatSQLDate(Date) : dt::toDate(Date).toString(QStringLiteral("dd.MM.yyyy"));
}
} // namespace

void SetListScriptOrgReader(std::function<void(TListScriptEnv &)> Reader) { orgReader() = std::move(Reader); }

TListScriptEnv CurrentListScriptEnv()
{
    TListScriptEnv env;
    env.DateWPeriodBegin = GetDateWPeriodBegin();
    env.DateWPeriodEnd = GetDateWPeriodEnd();
    env.DateWork = GetDateWork();
    env.CurrentPdr = CurrentPdrID();
    env.BaseCurrencyID = GetBaseCurrencyID();
    if (TpdUserGroup *user = LoginContext().User) {
        env.CurrentUser = user->ID();
        env.CurrentMol = user->MolID();
    }
    // The reader runs last and gets the whole structure, so it can also replace values set above.
    // Without a reader both organisation identifiers stay 0.
    if (orgReader())
        orgReader()(env);
    return env;
}

QString TListCore::GetOwnerFilter() const
{
    if (!Tree)
        return QString();
    return OwnerColumn ? ::GetOwnerFilter(Tree) : Tree->FilterSQL();
}

QString TListCore::GetTreeFilter() const
{
    if (!Tree || Tree->FilterName().isEmpty())
        return QString();
    const QString file = FindTreeFilterScript(Session, SettingsDir, SettingsName);
    if (file.isEmpty())
        return QString();
    // The date comes from Env when the window sets it, so the tree script and the list's script
    // variables work from the same source.
    const TDateTime work = Env ? Env().DateWork : GetDateWork();
    return RunSQLScriptText(Session, ReadSettingsFile(file), QVariant(), QVariant(),
                            {QStringLiteral("FilterName"), Tree->FilterName(), QStringLiteral("DateWorkTomorrow"),
                             sqlDate(Session, work + 1)});
}

QString TListCore::GetFrameCondition() const
{
    if (!Frame)
        return QString();
    if (!m_loads)
        return Frame->Condition();
    // The cache is tied to the frame's address, not to the text: an empty condition counts as
    // computed too, and a frame exchanged during a load is asked afresh.
    if (m_conditionOf != Frame) {
        m_frameCondition = Frame->Condition();
        m_conditionOf = Frame;
    }
    return m_frameCondition;
}

void TListCore::BeginLoad()
{
    m_loads = true;
    // Forgetting the frame forces a new computation even when the same frame stays in place.
    m_conditionOf = nullptr;
    m_frameCondition.clear();
}

TListWhere TListCore::WhereParts() const
{
    // LikeFilter is only copied here, so GetFilterSQL leaves it in force; a caller that builds its
    // WHERE that way has to clear it itself.
    TListWhere w;
    w.OwnerFilter = GetOwnerFilter();
    w.Filter = Filter;
    w.EventFilter = OnGetFilter ? OnGetFilter() : QString();
    w.LikeFilter = LikeFilter;
    w.Bookmark = Bookmarks ? Bookmarks() : QString();
    w.TreeFilter = GetTreeFilter();
    w.FrameCondition = GetFrameCondition();
    return w;
}

QStringList TListCore::GetScriptVariables()
{
    // The parts are taken once, before LikeFilter is cleared below, so GetFilterStr still contains
    // it. It also means the tree script and the filter callbacks run once per call, not once per
    // variable.
    const TListWhere where = WhereParts();
    const TListScriptEnv env = Env ? Env() : CurrentListScriptEnv();
    const auto id = [](TObjectID v) { return QString::number(v); };
    QStringList v;
    v << QStringLiteral("FilterName") << (Tree ? Tree->FilterName() : QString());
    v << QStringLiteral("LikeFilter") << LikeFilter;
    LikeFilter.clear();
    v << QStringLiteral("GetFilterStr") << where.Compose();
    // This is the frame's text as it came, with any leading "and"/"or"; only the copy inside
    // GetFilterStr has lost it.
    v << QStringLiteral("ExternalFilter") << where.FrameCondition;
    // Without bookmarks the variable is missing from the list altogether, not present with an
    // empty value.
    if (Bookmarks)
        v << QStringLiteral("GetBookmarkFilterStr") << where.Bookmark;
    v << QStringLiteral("GetFilterStrForTree") << where.OwnerFilter;
    v << QStringLiteral("GetFilterStrDocIds") << TakeDocIdsFilter();
    v << QStringLiteral("DateWPeriodBegin") << sqlDate(Session, env.DateWPeriodBegin);
    v << QStringLiteral("DateWPeriodEnd") << sqlDate(Session, env.DateWPeriodEnd);
    v << QStringLiteral("DateWork") << sqlDate(Session, env.DateWork);
    v << QStringLiteral("CurrentMol") << id(env.CurrentMol);
    v << QStringLiteral("CurrentMolOrg") << id(env.CurrentMolOrg);
    v << QStringLiteral("CurrentPdr") << id(env.CurrentPdr);
    v << QStringLiteral("CurrentOrg") << id(env.CurrentOrg);
    v << QStringLiteral("BaseCurrencyID") << id(env.BaseCurrencyID);
    v << QStringLiteral("CurrentUser") << id(env.CurrentUser);
    if (AddScriptVariables)
        AddScriptVariables(v);
    if (Frame)
        v << Frame->Variables();
    return v;
}

void TListCore::AddDocId(const QString &KeyColumn, TObjectID ID, bool Replace)
{
    // ID 5 with Replace, then ID 7 without, gives "ID=5 or ID=7", which TakeDocIdsFilter returns
    // as " or ( ID=5 or ID=7 ) ". A repeated ID is simply added again.
    const QString term = KeyColumn + QLatin1Char('=') + QString::number(ID);
    m_docIds = (Replace || m_docIds.isEmpty()) ? term : m_docIds + QStringLiteral(" or ") + term;
}

QString TListCore::TakeDocIdsFilter()
{
    if (m_docIds.isEmpty())
        return QString();
    const QString s = QStringLiteral(" or ( ") + m_docIds + QStringLiteral(" ) ");
    m_docIds.clear();
    return s;
}

QString TListCore::FindListModeScript() const { return ::FindListModeScript(Session, SettingsDir, ListMode); }

QString TListCore::RunListScript(const QString &File, const QVariant &ModeValue, const QStringList &Extra)
{
    const QString text = ReadSettingsFile(File);
    // Empty text alone does not tell an empty file from an absent one, so only the absent one
    // raises. The throw comes before GetScriptVariables, which leaves LikeFilter and the row keys
    // for the next attempt.
    if (text.isEmpty() && !SettingsFileExists(File))
        throw EVeltraError(QStringLiteral("Файл ") + File + QStringLiteral(" не найден!"));
    return RunSQLScriptText(Session, text, QStringLiteral("Filter"), ModeValue, GetScriptVariables() + Extra);
}

bool CheckLockState(int LockState)
{
    static const char *const texts[] = {"Запись заблокирована другим пользователем",
                                        "Запись удалена другим пользователем",
                                        "Запись изменена другим пользователем"};
    if (LockState == 0)
        return true;
    // The range check guards the array index: state 2 reads texts[1], and a state outside 1 to 3
    // shows nothing but still refuses.
    if (LockState >= 1 && LockState <= 3)
        Ui().message(QString::fromUtf8(texts[LockState - 1]), UiMessageKind::Information,
                     QStringLiteral("Предупреждение"));
    return false;
}

TRowLocks::~TRowLocks()
{
    // A destructor is noexcept by default, so an exception leaving it would terminate the program.
    try {
        Release();
    } catch (const std::exception &) {
        // The transaction keeps the locks until it ends; nobody is left to tell.
    }
}

int TRowLocks::Lock(TPDObject *Obj)
{
    // An object without an ID or a session is locked without a savepoint, and Keep and Release
    // then have nothing to do.
    if (m_savepoint.isEmpty() && Obj->HasID() && Obj->Session()) {
        // The counter is shared by all holders, so two alive at once never use the same savepoint
        // name.
        static int taken = 0;
        m_session = Obj->Session();
        const QString name = QStringLiteral("ROW_LOCKS_%1").arg(++taken);
        m_session->Savepoint(name);
        // The name is stored only once the savepoint exists; if setting it throws, Release has
        // nothing to roll back to.
        m_savepoint = name;
    }
    return Obj->Lock();
}

void TRowLocks::Keep()
{
    if (m_savepoint.isEmpty())
        return;
    const QString name = std::exchange(m_savepoint, QString());
    m_session->ReleaseSavepoint(name);
}

void TRowLocks::Release()
{
    if (m_savepoint.isEmpty())
        return;
    // The name is emptied before the session is called, so a failure here is not tried again by
    // the destructor.
    const QString name = std::exchange(m_savepoint, QString());
    // Rolling back gives up the locks but leaves the savepoint itself defined, hence the release
    // after it.
    m_session->RollbackToSavepoint(name);
    m_session->ReleaseSavepoint(name);
}

bool CheckRowsToDelete(int Count, const std::function<void(int)> &Focus, const std::function<bool()> &MayEdit,
                       const std::function<int(int)> &Lock)
{
    for (int i = 0; i < Count; ++i) {
        // Focus goes first because MayEdit takes no row number and judges the current row. Rights
        // are checked before locking, so a forbidden row is never locked.
        Focus(i);
        if (!MayEdit())
            RaiseNoDeleteRights();
        // Rows locked earlier in the loop are not unlocked here; giving them back is up to the
        // caller's lock holder.
        if (!CheckLockState(Lock(i)))
            return false;
    }
    return true;
}

bool AskDeleteRows()
{
    UiQuestion q;
    q.text = QStringLiteral("Удалить запис(и)ь?");
    q.caption = QStringLiteral("Вопрос");
    q.defaultButton = UiButton::No;
    return Ui().ask(q) == UiButton::Yes;
}

bool RefuseInsert()
{
    Ui().message(QStringLiteral("Нет прав на добавление записи"), UiMessageKind::Information,
                 QStringLiteral("Предупреждение"));
    return false;
}

void RaiseNoEditRights() { throw EVeltraError(QStringLiteral("Нет прав на редактирование записи")); }
void RaiseNoDeleteRights() { throw EVeltraError(QStringLiteral("Нет прав на удаление записи")); }

QVariant SelectedValues(const QString &KeyField, bool MultiSelect, const QVariantList &SelectedKeys,
                        const QVariant &CurrentKey)
{
    if (KeyField.isEmpty())
        return QVariant();
    if (!MultiSelect)
        return CurrentKey;
    if (SelectedKeys.isEmpty())
        return QVariantList{CurrentKey};
    QVariantList result;
    result.reserve(SelectedKeys.size());
    // Selected keys 10, 20, 30 come back as 30, 20, 10.
    for (auto it = SelectedKeys.crbegin(); it != SelectedKeys.crend(); ++it)
        result << *it;
    return result;
}

QString SelectedIDsText(const QVariantList &Values)
{
    QStringList parts;
    for (const QVariant &v : Values) {
        // Identifiers above 2^53 lose digits in a double.
        const bool whole = v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int
                           || v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::UInt;
        // Other types go through a double and round halves away from zero: 2.5 gives 3. A null
        // value is not skipped but gives "0".
        parts << QString::number(whole ? v.toLongLong() : qint64(std::llround(v.toDouble())));
    }
    return parts.join(QStringLiteral(", "));
}
