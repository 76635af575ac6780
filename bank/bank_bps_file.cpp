/*
 * Turns one payment order into the text record read by the bank's client program and marks the
 * order as exported. BpsExportPayDoc checks the status, takes the bytes from BpsPayDocRecord,
 * writes them, and changes the status once the write is complete. BpsRecord picks one of five
 * layouts by currency and DocType and fills a single TClientFileWriter line by line. Outside the
 * nested tables the values carry no labels, so their place matters and a missing value keeps its
 * place as an empty line. Texts, codes and accounts come from shared helpers, while the layouts
 * fix the order of lines.
 */
#include "bank_bps_file.h"
#include "bank_pd_doc_cur.h"
#include "bank_pd_doc_cur_details.h"
#include "refbooks_constants.h"
#include "sprstd_pd_country.h"
#include "veltra_error.h"
#include <QIODevice>

#define S QStringLiteral

namespace {

// Make a new object for each record, as BpsPayDocRecord does: w collects the lines and nothing
// here empties it. The order is borrowed, not owned, and has to outlive the object.
class BpsRecord
{
public:
    BpsRecord(TpdBankPdDocCur *Order, QChar Separator)
        : o(Order), w(ClientCodePage(false), Separator, S("Платёжное поручение №") + Order->Num())
    {
    }

    QByteArray write(int Index)
    {
        // The currency is tested before DocType. An order in the currency GetCurrencyID gives
        // becomes PayDocBy even if its DocType is 3; in another currency the same DocType gives
        // PayDocBuy. Values outside 1 to 4, such as 0, fall to PayDocCur.
        if (o->CurrencyId() == GetCurrencyID())
            payDocBy(Index);
        else
            switch (o->DocType()) {
            case 1:
            case 2:
                payDocSell(Index);
                break;
            case 3:
                payDocBuy(Index);
                break;
            case 4:
                payDocConv(Index);
                break;
            default:
                payDocCur(Index);
            }
        return w.Bytes();
    }

private:
    QString param(const QString &Code) { return o->Org()->ParamValue(Code); }
    QString country() { return o->Org()->Country()->KodDigital(); }
    bool russian() { return country() == S("643"); }
    // A Russian payee (643 is the ISO numeric code of Russia) gets an empty line here. PayDocCur
    // writes that payee's number further down instead, and payeeText adds it to the name when
    // DocLang is 0.
    QString unnAbroad() { return russian() ? QString() : param(S("UNN")); }
    // Empty parts are dropped before joining, so no stray comma appears: "A", "", "B" gives "A,
    // B", and a list of empty parts gives an empty string.
    static QString joined(const QStringList &Parts)
    {
        QStringList kept;
        for (const QString &p : Parts)
            if (!p.isEmpty())
                kept << p;
        return kept.join(S(", "));
    }
    QString bankText()
    {
        TpdBanks *b = o->BankTgt()->Bank();
        if (o->DocLang() == 0)
            return joined({b->Name(), b->Adress(), b->City()->Name(), b->Country()->Name()});
        return joined({b->NameEng(), b->AdressEng(), b->City()->NameLat(), b->Country()->NameLat()});
    }
    // DocLang chooses the name parameter and the city and country names, but MAILADDRESS is the
    // same parameter in both branches. The ИНН is added only in the DocLang 0 text, for a Russian
    // payee whose UNN is filled.
    QString payeeText()
    {
        TpdOrg *org = o->Org();
        if (o->DocLang() == 0) {
            QString t = joined({param(S("ORGNAME")), param(S("MAILADDRESS")), org->City()->Name(), org->Country()->Name()});
            if (russian() && !param(S("UNN")).isEmpty())
                t += S(", ИНН ") + param(S("UNN"));
            return t;
        }
        return joined({param(S("NAMEENGLISH")), param(S("MAILADDRESS")), org->City()->NameLat(), org->Country()->NameLat()});
    }
    // The kind of code follows the document language: 0 gives Kod, 1 gives Swift, and another
    // value leaves the line empty.
    QString bankCode()
    {
        switch (o->DocLang()) {
        case 0:
            return o->BankTgt()->Bank()->Kod();
        case 1:
            return o->BankTgt()->Bank()->Swift();
        default:
            return QString();
        }
    }
    // Codes 1 and 2 pass unchanged, and 3 and 4 are both written as 3. With UpToTwo, which the
    // purchase record asks for, 3 and 4 give an empty string. Any other value is empty in both
    // modes.
    QString charges(bool UpToTwo = false)
    {
        const int p = int(o->PerevodZaShet());
        if (p == 1 || p == 2)
            return QString::number(p);
        if ((p == 3 || p == 4) && !UpToTwo)
            return S("3");
        return QString();
    }
    QString express() { return o->Express() == S("T") ? S("1") : S("0"); }
    // Index counts from 0 but records are numbered from 1: Index 0 with PayDocBy gives
    // "#1|PayDocBy".
    void head(int Index, const char *Kind) { w.Line(S("#") + QString::number(Index + 1) + S("|") + QLatin1String(Kind)); }
    void account(TpdOrgBankAcc *Acc) { w.Line(TClientFileWriter::Account(Acc->BankAcc())); }
    // Zero means "not given" and leaves an empty line instead of a written 0. Other amounts are
    // written with the RoundTo of the currency passed in, so Value and Currency must belong
    // together.
    void fixedOrEmpty(double Value, TpdCurrency *Currency)
    {
        if (Value == 0)
            w.Line(QString());
        else
            w.Fixed(Value, Currency->RoundTo());
    }
    // A row has five values in both modes. Always decides what happens to an unset date or zero
    // amount: true writes it through Date or Amount, false puts an empty line in its place, so the
    // values after it do not shift.
    void details(bool Always)
    {
        w.Line(";NestedTable");
        TpdBankPdDocCurDetailsList *list = o->DetailList();
        for (int i = 0; i < list->Count(); ++i) {
            TpdBankPdDocCurDetails *d = list->Items(i);
            w.Line(d->PsNumber());
            if (Always || d->PsDate() > 0)
                w.Date(d->PsDate());
            else
                w.Line(QString());
            w.Line(d->GoodsCode());
            if (Always || d->Amount() != 0)
                w.Amount(d->Amount());
            else
                w.Line(QString());
            w.Line(d->PaymentCode());
        }
        w.Line(";EndNestedTable");
    }
    TpdBankAccCorr *corr() { return o->BankAccCorr(); }
    QString corrAcc() { return TClientFileWriter::WithoutBlanks(corr()->AccCorr()); }

    // Differs from PayDocCur in more than the heading: the payee is name, city and country code on
    // one line, the amount goes through Amount and not Fixed, and the detail rows are written with
    // Always.
    void payDocBy(int Index)
    {
        head(Index, "PayDocBy");
        w.Date(o->Dat());
        w.Line(o->Num());
        w.Code(o->Currency()->KodDigital());
        account(o->BankSrc());
        account(o->BankTgt());
        w.Line(param(S("ORGNAME")) + S(" г. ") + o->Org()->City()->Name() + S(" ") + o->Org()->Country()->Kod());
        w.Line(param(S("UNN")));
        w.Line(country());
        w.Line(bankCode());
        w.Line(country());
        w.Line(o->BankTgt()->Bank()->Name());
        w.Amount(o->Summa());
        w.Line(TClientFileWriter::OneLine(o->Description()));
        w.Line(o->NumPlat());
        w.Line(express());
        w.Line(QString());
        w.Line(corrAcc());
        w.Line(corr()->BankCorr()->Swift());
        w.Line(corr()->BankCorr()->Name());
        w.Line(o->KodPlat());
        w.Line(QString());
        for (const QString &i : {o->Info1(), o->Info6(), o->Info2(), o->Info8()})
            w.Line(i);
        account(o->AccTransfer());
        w.Code(o->AccTransfer()->Currency()->KodDigital());
        details(true);
        w.Lines(2);
        w.Line(o->Info3());
        w.Line(o->UnnThird());
        w.Line(TClientFileWriter::OneLine(o->DescriptionAdd()));
        w.Line(";end");
    }

    void payDocCur(int Index)
    {
        head(Index, "PayDocCur");
        w.Date(o->Dat());
        w.Line(o->Num());
        w.Code(o->Currency()->KodDigital());
        account(o->BankSrc());
        account(o->BankTgt());
        w.Line(payeeText());
        w.Line(unnAbroad());
        w.Line(country());
        w.Line(bankCode());
        w.Line(country());
        w.Line(bankText());
        w.Fixed(o->Summa(), o->Currency()->RoundTo());
        w.Line(TClientFileWriter::OneLine(o->Description()));
        w.Line(o->NumPlat());
        w.Line(express());
        w.Line(corr()->BankCorr()->Country()->KodDigital());
        w.Line(corrAcc());
        w.Line(corr()->BankCorr()->Swift());
        w.Line(corr()->BankCorr()->Name());
        w.Line(o->KodPlat());
        w.Line(QString());
        for (const QString &i : {o->Info1(), o->Info6(), o->Info2(), o->Info8()})
            w.Line(i);
        account(o->AccTransfer());
        const int transferCode = o->AccTransfer()->Currency()->KodDigital();
        // A currency code of 0 is written as an empty line, so the record never shows a bare "0"
        // here.
        w.Line(transferCode == 0 ? QString() : QString::number(transferCode));
        details(false);
        w.Lines(3);
        w.Line(o->UnnThird());
        w.Line(TClientFileWriter::OneLine(o->DescriptionAdd()));
        w.Line(charges());
        w.Line(russian() ? param(S("UNN")) : QString());
        w.Lines(2);
        w.Line(russian() ? o->KodVO() : QString());
        w.Line(";NestedTable");
        const bool payment = o->BaseNsiPaymenCodeID() != 0;
        if (payment) {
            w.Line("vPaymentAttribId");
            w.Line(o->BaseNsiPaymenCode()->Kod());
        }
        // The row separator stands between two rows, not after each. With both codes set the table
        // holds vPaymentAttribId, its code, ";EndNestedTableRow", vRGCodeId, its code; with one of
        // them set there is no separator.
        if (o->BaseNsiRgCodeID() != 0) {
            if (payment)
                w.Line(";EndNestedTableRow");
            w.Line("vRGCodeId");
            w.Line(o->BaseNsiRgCode()->Kod());
        }
        w.Line(";EndNestedTable");
        // A second table is written although it has no rows, which keeps the record's structure
        // the same for every order of this kind.
        w.Line(";NestedTable");
        w.Line(";EndNestedTable");
        w.Line(";end");
    }

    // Items 5 to 8 of the three exchange records.
    void summa() { fixedOrEmpty(o->Summa(), o->Currency()); }
    void konv() { fixedOrEmpty(o->PSumKonv(), o->CurrencyKonv()); }
    void currencyCode() { w.Code(o->Currency()->KodDigital()); }
    void corrLines()
    {
        w.Line(corr()->BankCorr()->Country()->KodDigital());
        w.Line(corrAcc());
        w.Line(corr()->BankCorr()->Swift());
    }
    // From the four empty lines after KodPlat to the end of the record.
    // What a sale and a conversion write alike after their amounts: the
    // accounts, the payee's bank, the purpose and the exchange fields.
    void sellOrConvTail()
    {
        account(o->BankSrc());
        corrLines();
        // This is the country of the payee's bank. The purchase record writes the payee's own
        // country at this place, so the two are not interchangeable.
        w.Line(o->BankTgt()->Bank()->Country()->KodDigital());
        w.Line(bankCode());
        w.Line(QString());
        w.Line(bankText());
        w.Line(payeeText());
        account(o->BankTgt());
        w.Line("0");
        w.Line(unnAbroad());
        w.Line(country());
        w.Line(TClientFileWriter::OneLine(o->Description()));
        w.Line(charges());
        w.Line(o->UnnThird());
        w.Line(o->NumPlat());
        w.Line(o->KodPlat());
        exchangeTail(false);
    }

    // Here Info3 takes the fourth place and Info8 comes after the transfer account, while PayDocBy
    // and PayDocCur have Info8 in the fourth place. BuyLayout adds four empty lines before the end
    // mark.
    void exchangeTail(bool BuyLayout)
    {
        w.Lines(4);
        for (const QString &i : {o->Info1(), o->Info6(), o->Info2(), o->Info3()})
            w.Line(i);
        account(o->AccTransfer());
        w.Line(QString());
        w.Line(o->Info8());
        w.Lines(3);
        w.Line(TClientFileWriter::OneLine(o->DescriptionAdd()));
        details(false);
        if (BuyLayout)
            w.Lines(4);
        w.Line(";end");
    }

    // Unlike a conversion, a sale writes no code of the second currency after konv, and a zero
    // rate becomes an empty line.
    void payDocSell(int Index)
    {
        head(Index, "PayDocSell");
        w.Date(o->Dat());
        w.Line(o->Num());
        w.Line(QString());
        summa();
        currencyCode();
        konv();
        if (o->KursKonv() == 0)
            w.Line(QString());
        else
            w.Amount(o->KursKonv());
        sellOrConvTail();
    }

    // The amount in the second currency comes before the currency code here, the reverse of a
    // sale. The rest is written out without sellOrConvTail because it has no "0" line after the
    // payee's account, takes the bank's Kod in any language and limits the charges code to 1 and
    // 2.
    void payDocBuy(int Index)
    {
        head(Index, "PayDocBuy");
        w.Date(o->Dat());
        w.Line(o->Num());
        w.Line(QString());
        summa();
        konv();
        currencyCode();
        w.Amount(o->KursKonv());
        account(o->BankSrc());
        corrLines();
        w.Line(country());
        w.Line(o->BankTgt()->Bank()->Kod());
        w.Line(QString());
        w.Line(bankText());
        w.Line(payeeText());
        account(o->BankTgt());
        w.Line(unnAbroad());
        w.Line(country());
        w.Line(TClientFileWriter::OneLine(o->Description()));
        w.Line(charges(true));
        w.Line(o->UnnThird());
        w.Line(o->NumPlat());
        w.Line(o->KodPlat());
        exchangeTail(true);
    }

    void payDocConv(int Index)
    {
        head(Index, "PayDocConv");
        w.Date(o->Dat());
        w.Line(o->Num());
        w.Line(QString());
        summa();
        currencyCode();
        konv();
        w.Code(o->CurrencyKonv()->KodDigital());
        w.Amount(o->KursKonv());
        sellOrConvTail();
    }

    TpdBankPdDocCur *o;
    TClientFileWriter w;
};

} // namespace

QByteArray BpsPayDocRecord(TpdBankPdDocCur *Order, int Index, QChar DecimalSeparator)
{
    return BpsRecord(Order, DecimalSeparator).write(Index);
}

void BpsExportPayDoc(TDMSession *Session, TpdBankPdDocCur *Order, QIODevice *Stream, int Index)
{
    (void)Session;
    const qint64 status = Order->ProcessStatusID();
    if (status == TpdFlowDoc::psInWork || status == TpdFlowDoc::psPosted)
        return;
    const QString sep = GetUserConstValue(S("BANK_BPS_DECIMAL_SEP"));
    // One character is used as the separator: a setting of ",." gives a comma, and an empty
    // setting gives a point.
    const QByteArray record = BpsPayDocRecord(Order, Index, sep.isEmpty() ? QLatin1Char('.') : sep.at(0));
    // A short write raises while the order still has its old status, so it can be exported again.
    // Changing the status earlier would mark an order whose record never reached the file.
    if (Stream->write(record) != record.size())
        raiseError(S("Не удалось записать файл для банка: ") + Stream->errorString());
    Order->SetProcessStatusID(TpdFlowDoc::psExported);
    Order->Save();
}
