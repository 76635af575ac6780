/*
 * Loads the bank's XML statements into money documents, all of them in one transaction.
 * ImportBpsStatement first rejects files of the wrong form or of another organisation, then
 * statements reads the whole tree into plain structures, and only after that does importStatement
 * write documents and lines. A bad value is therefore met before the first row is stored, and an
 * EVeltraError during reading or writing rolls everything back. The counterparty account cache is
 * shared by all statements of the file.
 */
#include "bank_bps_xml_import.h"
#include "bank_statement_import.h"
#include "conventions.h"
#include "fw_dm_object.h"
#include "refbooks_constants.h"
#include "sys_condition.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QDomDocument>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#define S QStringLiteral

namespace {

constexpr int kText = 250, kGround = 2000;

struct XmlDocument
{
    QString Num, Account, Bic, Unn, NameBic, Name, Ground;
    double Amount = 0, AmountNat = 0;
};

struct XmlStatement
{
    QString Account, Currency;
    TDateTime DatPrev = 0, Dat = 0;
    TStatementTotals Totals;
    QList<XmlDocument> Debit, Credit;
};

// An absent element gives an empty text, since Qt returns a null element whose text is empty.
// Where grows with each level, so a place reads like "Выписка 1, документ №15, элемент Amount".
QString child(const QDomElement &E, const char *Name, int Limit, const QString &Where)
{
    const QString name = QLatin1String(Name);
    return TStatementImport::Bounded(E.firstChildElement(name).text().trimmed(), Limit, Where + S(", элемент ") + name);
}

double number(const QDomElement &E, const char *Name, const QString &Where)
{
    return TStatementImport::Number(child(E, Name, kText, Where));
}

// A missing or unreadable date becomes 0 and is not raised here. The caller decides: DatePrevious
// may stay 0, while a DateClosing of 0 stops the import.
TDateTime date(const QDomElement &E, const char *Name, const QString &Where)
{
    TDateTime v = 0;
    return dt::tryStrToDate(child(E, Name, kText, Where), v) ? v : 0;
}

// Party names the element that holds the other side: "Beneficiar" for debits, "Payer" for credits.
// A document without it is still taken, with empty party fields and an empty Ground.
QList<XmlDocument> documents(const QDomElement &Side, const char *Party, const QString &Where)
{
    QList<XmlDocument> out;
    for (QDomElement d = Side.firstChildElement(S("Document")); !d.isNull(); d = d.nextSiblingElement(S("Document"))) {
        XmlDocument x;
        x.Num = child(d, "DocumentNumber", kText, Where + S(", документ"));
        // The number is read first because the places of all later elements are named by it.
        const QString where = Where + S(", документ №") + x.Num;
        x.Amount = number(d, "Amount", where);
        x.AmountNat = number(d, "AmountNat", where);
        const QDomElement p = d.firstChildElement(QLatin1String(Party));
        x.Account = child(p, "Account", kText, where);
        // Apostrophes are taken out of the code because it is later compared with stored bank
        // codes and forms part of the cache key.
        x.Bic = child(p, "BIC", kText, where).remove(QLatin1Char('\''));
        x.Unn = child(p, "UNN", kText, where);
        x.NameBic = child(p, "NameBIC", kText, where);
        x.Name = child(p, "Name", kText, where);
        x.Ground = child(p, "Ground", kGround, where);
        out << x;
    }
    return out;
}

// The whole file read before anything is written.
QList<XmlStatement> statements(const QDomElement &Root)
{
    QList<XmlStatement> out;
    // Statements are numbered by their order in the file, from 1, so a place can be named before
    // the account or date has been read.
    for (QDomElement s = Root.firstChildElement(S("Statement")); !s.isNull(); s = s.nextSiblingElement(S("Statement"))) {
        XmlStatement x;
        const QString where = S("Выписка ") + QString::number(out.size() + 1);
        x.Account = child(s, "Account", kText, where);
        x.Currency = child(s, "CurrCodeISO", kText, where);
        x.Totals.OstIn = number(s, "OpeningBalance", where);
        x.Totals.OstInNde = number(s, "OpeningBalanceNat", where);
        x.Totals.OstOut = number(s, "ClosingBalance", where);
        x.Totals.OstOutNde = number(s, "ClosingBalanceNat", where);
        x.DatPrev = date(s, "DatePrevious", where);
        x.Dat = date(s, "DateClosing", where);
        if (x.Dat == 0)
            raiseError(where + S(": неверная дата выписки \"") + child(s, "DateClosing", kText, where) + S("\""));
        const QDomElement debit = s.firstChildElement(S("DebetDocuments"));
        x.Totals.ObKt = number(debit, "Turnover", where);
        x.Totals.ObKtNde = number(debit, "DebetTurnoverNat", where);
        x.Debit = documents(debit, "Beneficiar", where);
        const QDomElement credit = s.firstChildElement(S("CreditDocuments"));
        x.Totals.ObDt = number(credit, "Turnover", where);
        x.Totals.ObDtNde = number(credit, "CreditTurnoverNat", where);
        x.Credit = documents(credit, "Payer", where);
        out << x;
    }
    return out;
}

// A document type declaration can hide entity expansions: statements never
// need one. It can stand only before the root element, so the look ends there.
bool declaresDtd(const QByteArray &Bytes)
{
    // Only the part before the root element is read, so a long statement costs little here. Bytes
    // that are not well formed end the loop with false and are left to setContent, which runs
    // next.
    QXmlStreamReader r(Bytes);
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType t = r.readNext();
        if (t == QXmlStreamReader::DTD)
            return true;
        if (t == QXmlStreamReader::StartElement)
            break;
    }
    return false;
}

// The counterparty accounts found so far in this file (0: none).
using TAccountCache = QHash<QString, TObjectID>;

// Fills in the account only when the line has none, so a reused line keeps the one it already
// holds.
void counterpartyAccount(TDMSession *Session, TpdBankMoneyLine *Line, const XmlDocument &D, TObjectID Currency,
                         TAccountCache &Cache)
{
    if (Line->BankAccOrgId() != 0)
        return;
    // The line break keeps the parts apart: account "12" with code "3" and account "1" with code
    // "23" must not share a key. The currency belongs to the key because the search depends on it.
    const QString key = D.Account + QLatin1Char('\n') + D.Bic + QLatin1Char('\n') + QString::number(Currency);
    auto it = Cache.find(key);
    if (it == Cache.end()) {
        TpdOrgBankAcc acc(Session);
        bool found = acc.LoadByBankAccBankKod(D.Account, D.Bic, Currency);
        // If the full text is not found, the part before the first slash is tried: "123/45" is
        // searched again as "123". A failed search is stored as 0, so it is not repeated for the
        // next line with the same party.
        const int slash = D.Account.indexOf(QLatin1Char('/'));
        if (!found && slash >= 0)
            found = acc.LoadByBankAccBankKod(D.Account.left(slash), D.Bic, Currency);
        it = Cache.insert(key, found ? acc.GetID() : 0);
    }
    if (*it != 0)
        TStatementImport::TakeAccount(Line, *it);
}

// The order of calls matters: currency, own account and date are set on the document before the
// lines, because ExistingLine is asked with the document's date and account. The document is saved
// again after Check has compared it with the file's totals.
void importStatement(TStatementImport &Imp, const XmlStatement &X, TAccountCache &Accounts)
{
    TDMSession *session = Imp.Session();
    std::unique_ptr<TpdBankMoneyDoc> doc(Imp.NewStatement());
    TpdCurrency currency(session);
    if (!currency.LoadByKod(X.Currency))
        raiseError(S("Не найдена валюта ") + X.Currency + S(". Выписка не загружена."));
    doc->SetCurrencyId(currency.GetID());
    Imp.CheckCurrency(doc.get());
    Imp.FindOwnAccount(doc.get(), X.Account);
    doc->SetDatPrev(X.DatPrev);
    doc->SetDat(X.Dat);
    doc->Save();
    for (const XmlDocument &d : X.Debit) {
        TpdBankMoneyLine *line;
        // Direction 1 looks among debits, -1 among credits. Ownership of a found line passes to
        // Reuse, so found must not be used afterwards.
        if (auto found = Imp.ExistingLine(d.Num, doc->Dat(), doc->BankAccId(), 1, d.Amount)) {
            line = Imp.Reuse(doc.get(), std::move(found));
            // A reused debit without a parent does not stop the import: the document gets the
            // error condition, if that condition exists, and a log entry names the payment order.
            if (line->ParentID() == 0) {
                std::unique_ptr<TpdConditionList> state(TPDListCreate<TpdConditionList>::ByFilterValues(
                    session, S("TreeNum;Code"), QVariantList{12057, S("BANKMONEYDOC_ERROR")}));
                if (state->Count() > 0)
                    doc->SetConditionID(state->Items(0)->GetID());
                TStatementImport::AddLog(doc.get(), S("Не найдена либо не проведена платежка №") + d.Num);
            }
        } else {
            line = Imp.NewLine(doc.get(), d.Num, doc->Dat());
        }
        // Debits fill the last two amounts and credits the first two; the other pair is set to 0,
        // which also clears it on a reused line.
        TStatementImport::SetAmounts(doc.get(), line, 0, 0, d.Amount, d.AmountNat);
        // A purpose already on a reused line is kept; the file's text only fills an empty one.
        if (line->Rem().isEmpty())
            line->SetRem(d.Ground);
        counterpartyAccount(session, line, d, doc->CurrencyId(), Accounts);
        Imp.Counterparty(doc.get(), line, d.Account, d.Bic, d.NameBic, d.Unn, d.Name);
        line->Save();
    }
    // Credits are kept whatever the file says about debits; one already in
    // the account on that day with that number and amount is not added again.
    for (const XmlDocument &d : X.Credit) {
        TpdBankMoneyLine *line;
        if (auto found = Imp.ExistingLine(d.Num, doc->Dat(), doc->BankAccId(), -1, d.Amount))
            line = Imp.Reuse(doc.get(), std::move(found));
        else
            line = Imp.NewLine(doc.get(), d.Num, doc->Dat());
        TStatementImport::SetAmounts(doc.get(), line, d.Amount, d.AmountNat, 0, 0);
        if (line->Rem().isEmpty())
            line->SetRem(d.Ground);
        counterpartyAccount(session, line, d, doc->CurrencyId(), Accounts);
        Imp.Counterparty(doc.get(), line, d.Account, d.Bic, d.NameBic, d.Unn, d.Name);
        line->Save();
    }
    Imp.Check(doc.get(), X.Totals);
    doc->Save();
}

} // namespace

void ImportBpsStatement(TDMSession *Session, const QString &FileName, TpdBankMoneyDoc *Current, bool &Loaded)
{
    Loaded = false;
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        raiseError(S("Не удалось открыть файл ") + FileName);
    const QByteArray bytes = file.readAll();
    // This check has to come before setContent, which would otherwise process the declaration
    // while parsing.
    if (declaresDtd(bytes)) {
        ShowTrayBalloon(S("Ошибка"), S("Файл выписки содержит объявление типа документа (DTD) и не загружен"),
                        BalloonKind::Error);
        return;
    }
    QDomDocument xml;
    if (!xml.setContent(bytes) || xml.documentElement().isNull()) {
        ShowTrayBalloon(S("Ошибка"), S("Формат файла не распознан"), BalloonKind::Error);
        return;
    }
    const QDomElement root = xml.documentElement();
    if (root.tagName() == S("error")) {
        ShowTrayBalloon(S("Ошибка"), root.firstChildElement().attribute(S("text")), BalloonKind::Error);
        return;
    }
    if (root.tagName() != S("Statements")) {
        ShowTrayBalloon(S("Ошибка"), S("Формат файла не распознан"), BalloonKind::Error);
        return;
    }
    // The UNN in the file must equal that of the current organisation, so a statement of another
    // organisation is refused before anything is read into structures.
    auto *own = static_cast<TpdOrg *>(GetCurrentOrg(Session));
    if (root.firstChildElement(S("UNN")).text().trimmed() != own->ParamValue(S("UNN")))
        raiseError(S("Ошибка обработки УНП не совпадают!"));

    TImportWait wait(S("Импорт выписки."));
    try {
        const QList<XmlStatement> all = statements(root);
        TStatementImport imp(Session, Current, S("BANK_IMP_BPS_CHOOSE_BP"), S("Не указан бизнес-процесс"),
                             QLatin1Char(','));
        TAccountCache accounts;
        for (const XmlStatement &x : all)
            importStatement(imp, x, accounts);
        // One commit covers the whole file: if the third statement fails, the first two are not
        // kept either. Loaded is set after the commit and stays false for a file with no Statement
        // elements.
        Session->Commit();
        Loaded = !all.isEmpty();
    } catch (const EVeltraError &e) {
        // The rollback comes before raising, so the caller gets the error with no half-written
        // statements left in the transaction.
        Session->Rollback();
        raiseError(S("Ошибка обработки \r\n") + e.message());
    }
    ShowTrayBalloon(S("Veltra3"), S("Выписка успешно загружена"), BalloonKind::Info);
}
