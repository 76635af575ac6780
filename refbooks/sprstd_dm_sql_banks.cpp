/*
 * Ties banks, organisation accounts and correspondent accounts to their tables and builds the
 * account lookups. The constructors map properties to columns, naming a referenced table where the
 * column is a foreign key. Each account lookup binds its values to named parameters, composes a
 * condition and passes it to selectLive, which leaves out deleted rows and runs the statement. The
 * condition text and the parameters must agree by name, so a value is bound before the run under
 * the same name the text uses.
 */
#include "sprstd_dm_sql_banks.h"
#include "codepage.h"

TSQLpdBanks::TSQLpdBanks(TDMSession *Session) : TdmBaseNsi(Session, QStringLiteral("bank"), QStringLiteral("bank_id"))
{
    const QMetaObject *c = &TpdBanks::staticMetaObject;
    // These six pass no column name and leave it to MapProperty's default, while the mappings
    // below spell theirs out.
    for (const char *p : {"Adress", "Name", "Kod", "Swift", "AdressEng", "NameEng"})
        MapProperty(c, QString::fromLatin1(p), 0, 250);
    MapProperty(c, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("Owner"));
    MapProperty(c, QStringLiteral("CityId"), 0, 0, QStringLiteral("city"), QStringLiteral("city_id"));
    MapProperty(c, QStringLiteral("CountryId"), 0, 0, QStringLiteral("country"), QStringLiteral("country_id"));
    MapProperty(c, QStringLiteral("IsKorrBank"), 0, 0, QString(), QStringLiteral("is_korr_bank"));
    MapProperty(c, QStringLiteral("ShortName"), 0, 250, QString(), QStringLiteral("short_name"));
}

TdmOrgBankAcc::TdmOrgBankAcc(TDMSession *Session)
    : TdmBaseNsi(Session, QStringLiteral("org_bank_acc"), QStringLiteral("bank_acc_id"))
{
    const QMetaObject *c = &TpdOrgBankAcc::staticMetaObject;
    MapProperty(c, QStringLiteral("BankAcc"), 0, 50, QString(), QStringLiteral("bank_acc"));
    MapProperty(c, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    MapProperty(c, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("Owner"));
    // No foreign key: an account in the deleted state outlives its
    // organisation's delete and still names it.
    MapProperty(c, QStringLiteral("OrgId"), 0, 0, QString(), QStringLiteral("org_id"));
    MapProperty(c, QStringLiteral("CurrencyId"), 0, 0, QStringLiteral("CURRENCY"), QStringLiteral("currency_id"));
    // Mapped with an empty table name like OrgId above, so no foreign key is declared for the
    // link.
    MapProperty(c, QStringLiteral("LinkID"), 0, 0, QString(), QStringLiteral("link_id"));
    MapProperty(c, QStringLiteral("BankId"), 0, 0, QStringLiteral("bank"), QStringLiteral("bank_id"));
}

void TdmOrgBankAcc::selectLive(const QString &Where, const QString &Name)
{
    // The deleted-row condition is appended straight after Where, which is not bracketed here. A
    // caller whose condition has an "or" at its top level must bracket it, or the "or" would split
    // the whole condition.
    RunSQL(SelectSQL() + QStringLiteral(" where ") + Where + NotDeletedFilter(), nullptr, Name);
}

QString TdmOrgBankAcc::bindID(const char *Column, TObjectID ID)
{
    // The column name doubles as the parameter name: bindID("org_id", 7) binds 7 and returns
    // "org_id=:org_id". A column can therefore carry one value per statement, since a second call
    // for it would overwrite the first.
    const QString column = QLatin1String(Column);
    Params().ParamByName(column)->Value = ID;
    return column + QStringLiteral("=:") + column;
}

void TdmOrgBankAcc::SelectByOrg(TObjectID OrgID)
{
    selectLive(bindID("org_id", OrgID), QStringLiteral("SelectByOrg"));
}

void TdmOrgBankAcc::SelectByBank(TObjectID BankID)
{
    selectLive(bindID("bank_id", BankID), QStringLiteral("SelectByBank"));
}

void TdmOrgBankAcc::SelectByBankAcc(const QString &BankAcc)
{
    // The number is compared exactly as given, while the two lookups that add a currency or a bank
    // code ignore letter case.
    Params().ParamByName(QStringLiteral("bank_acc"))->Value = BankAcc;
    selectLive(QStringLiteral("bank_acc=:bank_acc"), QStringLiteral("SelectByBankAcc"));
}

void TdmOrgBankAcc::SelectByName(const QString &Name)
{
    // The column is wrapped in upper(), so the value has to be upper-cased too or a name typed in
    // small letters would not match.
    Params().ParamByName(QStringLiteral("Name"))->Value = upperWin1251(Name);
    selectLive(QStringLiteral("upper(Name)=:Name"), QStringLiteral("SelectByName"));
}

void TdmOrgBankAcc::SelectByOrgAndCurrency(TObjectID OrgID, TObjectID CurrencyID)
{
    QString where = bindID("org_id", OrgID);
    // Currency 0 drops the condition and gives the accounts of every currency. Any other value
    // also admits accounts without a currency, stored as 0 or NULL. The brackets keep those
    // alternatives within the organisation.
    if (CurrencyID != 0)
        where += QStringLiteral(" and (") + bindID("currency_id", CurrencyID) +
                 QStringLiteral(" or currency_id=0 or currency_id is null)");
    selectLive(where, QStringLiteral("SelectByOrgAndCurrency"));
}

void TdmOrgBankAcc::SelectByBankAccAndCurrency(const QString &BankAcc, TObjectID CurrencyID)
{
    // The currency is strict here: 0 finds only accounts whose currency is NULL, and a given
    // currency does not fall back to those accounts.
    Params().ParamByName(QStringLiteral("bank_acc"))->Value = upperWin1251(BankAcc);
    // An account without a currency keeps NULL in the column.
    selectLive(QStringLiteral("upper(bank_acc)=:bank_acc and ") +
                   (CurrencyID != 0 ? bindID("currency_id", CurrencyID) : QStringLiteral("currency_id is null")),
               QStringLiteral("SelectByBankAccAndCurrency"));
}

void TdmOrgBankAcc::SelectByBankAccBankKod(const QString &BankAcc, const QString &BankKod, TObjectID CurrencyID)
{
    QString where;
    // Trimming comes before the empty check, so a number of blanks counts as no number, and " ab1
    // " is searched as "AB1". The stored number is not trimmed.
    const QString number = upperWin1251(BankAcc.trimmed());
    if (number.isEmpty()) {
        // An account saved without a number may hold an empty text.
        where = QStringLiteral("(bank_acc is null or bank_acc = '')");
    } else {
        // Bound only in this branch, because the other condition has no :bank_acc to receive it.
        Params().ParamByName(QStringLiteral("bank_acc"))->Value = number;
        where = QStringLiteral("upper(bank_acc)=:bank_acc");
    }
    // Currency 0 is bound as NULL, which only the second half matches.
    where += QStringLiteral(" and (") + bindID("currency_id", CurrencyID) + QStringLiteral(" or currency_id is null)");
    // An empty bank code is a condition of its own here: the account's bank must exist and have no
    // code. An account whose bank_id matches no bank row is found in neither branch.
    if (BankKod.isEmpty()) {
        where += QStringLiteral(" and exists (select 1 from bank b where b.bank_id=org_bank_acc.bank_id"
                                " and (b.kod is null or b.kod=''))");
    } else {
        // The account's own code parameter carries the bank's code here.
        Params().ParamByName(QStringLiteral("Kod"))->Value = BankKod;
        where += QStringLiteral(" and exists (select 1 from bank b where b.bank_id=org_bank_acc.bank_id and b.kod=:Kod)");
    }
    selectLive(where, QStringLiteral("SelectByBankAccBankKod"));
}

void TdmOrgBankAcc::SelectByBankKod(const QString &BankKod, TObjectID CurrencyID, TObjectID OrgID)
{
    // The currency condition is present in both cases, so the optional parts below can simply be
    // joined with " and ".
    QString where = CurrencyID != 0 ? bindID("currency_id", CurrencyID) : QStringLiteral("currency_id is null");
    // Here an empty bank code means any bank, unlike in SelectByBankAccBankKod, where it asks for
    // a bank without a code.
    if (!BankKod.isEmpty()) {
        Params().ParamByName(QStringLiteral("Kod"))->Value = BankKod;
        where += QStringLiteral(" and exists (select 1 from bank b where b.bank_id=org_bank_acc.bank_id and b.kod=:Kod)");
    }
    // A zero organisation leaves the search open to all organisations.
    if (OrgID != 0)
        where += QStringLiteral(" and ") + bindID("org_id", OrgID);
    selectLive(where, QStringLiteral("SelectByBankKod"));
}

TdmBankAccCorr::TdmBankAccCorr(TDMSession *Session)
    : TdmBaseNsi(Session, QStringLiteral("bank_acc_corr"), QStringLiteral("bank_acc_corr_id"))
{
    const QMetaObject *c = &TpdBankAccCorr::staticMetaObject;
    MapProperty(c, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("Owner"));
    MapProperty(c, QStringLiteral("BankID"), 0, 0, QStringLiteral("bank"), QStringLiteral("bank_id"));
    MapProperty(c, QStringLiteral("BankAccID"), 0, 0, QStringLiteral("org_bank_acc"), QStringLiteral("bank_acc_id"));
    // A second reference to the bank table, kept apart from BankID by its own column.
    MapProperty(c, QStringLiteral("BankCorrID"), 0, 0, QStringLiteral("bank"), QStringLiteral("bank_corr_id"));
    MapProperty(c, QStringLiteral("AccCorr"), 0, 250, QString(), QStringLiteral("acc_corr"));
}
