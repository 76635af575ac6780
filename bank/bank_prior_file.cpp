/*
 * Writes a payment order as a text block of ^key=value^ lines between an [IN_PARAM] and an
 * [OUT_PARAM] mark. PriorExportPayDoc passes over orders in work or already posted, takes the
 * given document type or has PriorDocumentType choose one, sends the block to the stream and then
 * marks the order exported. PriorBlock gathers the lines in its writer; its write method settles
 * the final type first, because that type decides the key names, the optional fields and the
 * output of the purpose and charges helpers.
 */
#include "bank_prior_file.h"
#include "bank_pd_doc_cur.h"
#include "bank_pd_doc_cur_details.h"
#include "conventions.h"
#include "refbooks_constants.h"
#include "sprstd_pd_country.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QIODevice>

#define S QStringLiteral

namespace {

QString joined(const QStringList &Parts)
{
    // Empty parts are dropped, so a missing city leaves no doubled comma: "A", "", "C" becomes "A,
    // C".
    QStringList kept;
    for (const QString &p : Parts)
        if (!p.isEmpty())
            kept << p;
    return kept.join(S(", "));
}

// Holds the order by plain pointer without owning it, so the order must outlive the block.
// WritePriorPayDoc makes a new instance for each order.
class PriorBlock
{
public:
    PriorBlock(TpdBankPdDocCur *Order, ClientCodePage CodePage)
        : o(Order), w(CodePage, QLatin1Char('.'), S("Платёжное поручение №") + Order->Num(), S("^"))
    {
    }

    QByteArray write(int Type)
    {
        // The requested type may become 49 here. Code below must test t, not Type, or the keys and
        // the header would disagree.
        t = effectiveType(Type);
        const bool t9 = t == 9, t62 = t == 62, t48 = t == 48, t49 = t == 49, mt = t48 || t49;
        const bool k962 = t9 || t62;
        // The same values go out under different keys: types 9 and 62 share one set, 48 and 49
        // have their own bank keys, and other types such as 18 use the general names.
        const QString kNumber = k962 ? S("N_plt") : S("Number"), kDate = k962 ? S("DatePlt") : S("Date"),
                      kAmount = k962 ? S("004") : S("005"),
                      kBankName = k962 ? S("Bank2") : mt ? S("Name57") : S("BankName"),
                      kBankCode = k962 ? S("MFO2") : mt ? S("BicRus57") : S("BankCode"),
                      kReceiver = k962 ? S("KorName") : S("Receiver"), kAccRec = k962 ? S("KorAcc") : S("AccRec"),
                      kPurpose = k962 ? S("NaznText") : S("OrderOfPayment");
        const QString payer = TClientFileWriter::Account(o->BankSrc()->BankAcc());
        const QString payee = TClientFileWriter::Account(o->BankTgt()->BankAcc());

        // Line takes the text first, then what goes before and after it, so the account ends up
        // between ^Acc= and the closing ^.
        w.Line(payer, S("***** ^Type=") + QString::number(t) + S("^ ^Acc="),
               t9 ? S("^ - Рублевая платежка") : S("^ - Валютная платежка"));
        w.Line("[IN_PARAM]");
        value(kNumber, o->Num());
        value(kDate, DateToStr(o->Dat()));
        if (mt)
            value(S("DateVal"), DateToStr(o->Dat()));
        if (t62)
            value(S("ABW"), operationText());
        value(S("IsQuick"), o->Express() == S("T") ? S("1") : S("0"));
        const QString code = QString::number(o->Currency()->KodDigital());
        if (!t9) {
            value(S("CurrCode"), code);
            value(S("026"), code);
        }
        // A zero sum leaves this key out, while M05 below is written for types other than 9 even
        // then.
        if (o->Summa() != 0)
            value(kAmount, w.AmountText(o->Summa()));
        if (!t9) {
            value(S("Conv"), o->CurrencyKonvID() != 0 ? S("1") : S("0"));
            value(S("CurrConv"), QString::number(o->CurrencyKonv()->KodDigital()));
            if (o->PSumKonv() != 0)
                value(S("AmConv"), w.AmountText(o->PSumKonv()));
            // Type 62 has a fixed 0 here; its real rate goes into the ABW text for order kinds 1
            // and 4. Other types leave the key out when there is no rate, and ConvRev tells
            // whether one is set.
            if (t62)
                value(S("Course"), S("0"));
            else if (o->KursKonv() != 0)
                value(S("Course"), w.AmountText(o->KursKonv()));
            value(S("ConvRev"), o->KursKonv() != 0 ? S("1") : S("0"));
            value(S("I32"), o->Currency()->Kod());
            value(S("M05"), w.AmountText(o->Summa()));
        }
        TpdOrg *own = o->OrgCurrent();
        value(S("Name"), own->ParamValue(S("ORGNAME")));
        value(S("Acc"), payer);
        value(S("Bank1"), o->BankSrc()->Bank()->Name());
        value(S("MFO1"), o->BankSrc()->Bank()->Kod());
        value(kBankName, bankText());
        value(kBankCode, bankCode());
        value(kReceiver, receiverText());
        if (t49)
            value(S("Acc57"), payee);
        if (t48) {
            value(S("Name57"), bankText());
            value(S("BIC57"), bankCode());
            value(S("Country57"), countryText());
            value(S("Option57"), S("A"));
            value(S("Option59"), S("Z"));
            value(S("BICRec"), bankCode());
        }
        value(kAccRec, payee);
        purpose(kPurpose, mt);
        value(S("UNN"), own->ParamValue(S("UNN")));
        value(S("UNNRec"), o->Org()->ParamValue(S("UNN")));
        if (!t48)
            value(S("INNRec"), o->Org()->ParamValue(S("UNN")));
        if (!t9) {
            value(S("Sender"), own->ParamValue(S("ORGNAME")));
            value(S("UNNSend"), own->ParamValue(S("UNN")));
        }
        if (!o->KodPlat().isEmpty())
            value(S("NCode"), o->KodPlat());
        if (!o->NumPlat().isEmpty())
            value(S("OchPlat"), o->NumPlat());
        if (o->BankAccCorrID() != 0) {
            TpdBanks *b = o->BankAccCorr()->BankCorr();
            QString text = b->NameEng();
            if (!b->City()->NameLat().isEmpty())
                text += S(", ") + b->City()->NameLat();
            if (!b->Country()->NameLat().isEmpty())
                text += S(", ") + b->Country()->NameLat();
            // The indices used below follow this order: bank code, account, name. Both lists must
            // keep it, since only the key names depend on the type.
            const QStringList keys = t48 ? QStringList{S("CorrBIC56"), S("CorrAcc56"), S("Name56")}
                                         : QStringList{S("CorrBankCode"), S("CorrAcc"), S("CorrBenBank")};
            value(keys[0], TClientFileWriter::WithoutBlanks(b->Swift()));
            value(keys[1], o->BankAccCorr()->AccCorr());
            value(keys[2], text);
            if (t48)
                value(S("Option56"), S("A"));
        }
        value(S("AccComm"), TClientFileWriter::Account(o->AccTransfer()->BankAcc()));
        charges();
        if (t9)
            value(S("Version"), S("1"));
        // These fields hold a single date and number, so they are written only for exactly one
        // detail row; with none or several they are left out.
        if (o->DetailList()->Count() == 1) {
            TpdBankPdDocCurDetails *d = o->DetailList()->Items(0);
            value(S("PSPField"), DateToStr(d->PsDate()) + S(" N ") + d->PsNumber());
            value(S("PSPDate"), FormatDateTime(S("ddmmyy"), d->PsDate()));
        }
        if (!o->Info8().isEmpty())
            value(S("CO"), o->Info8());
        if (!o->Info3().isEmpty())
            value(S("PCurr"), o->Info3());
        value(S("PDC"), own->Country()->KodDigital());
        value(S("PTC"), o->Info2());
        value(S("PCC"), o->Org()->Country()->KodDigital());
        if (t62) {
            // Exactly one of the two rate flags is 1: the stock rate for order kind 2, the other
            // for the remaining kinds.
            const bool stock = o->DocType() == 2;
            value(S("IsStockRate"), stock ? S("1") : S("0"));
            value(S("IsNBRate"), stock ? S("0") : S("1"));
        }
        // Nothing is written into this section; the row of # signs closes the block.
        w.Line("[OUT_PARAM]");
        w.Line(QString(46, QLatin1Char('#')));
        return w.Bytes();
    }

private:
    void value(const QString &Key, const QString &Value) { w.Line(Value, QLatin1Char('^') + Key + QLatin1Char('='), S("^")); }

    // Type 49 replaces the requested type when the order or conversion currency is 643 and the
    // payee account has 20 characters, or when the order currency is 643, the account has another
    // length and a correspondent account is set. So type 18 in currency 643 becomes 49 for a
    // 20-character account, but stays 18 for a 28-character one without a correspondent.
    int effectiveType(int Type)
    {
        const bool cur643 = o->Currency()->KodDigital() == 643;
        const bool twenty = o->BankTgt()->BankAcc().size() == 20;
        if ((cur643 && twenty) || (o->CurrencyKonv()->KodDigital() == 643 && twenty) ||
            (cur643 && !twenty && o->BankAccCorrID() != 0))
            return 49;
        return Type;
    }
    // The payee's country decides, not that of its bank. Country 112 takes the local names;
    // country 643 takes them only for an order in currency 643, so the same payee paid in currency
    // 840 gets the English ones. Names, places and the choice between Swift and Kod all follow
    // this answer.
    bool english()
    {
        const QString c = o->Org()->Country()->KodDigital();
        return c != S("112") && (c != S("643") || o->Currency()->KodDigital() != 643);
    }
    QString bankText()
    {
        TpdBanks *b = o->BankTgt()->Bank();
        if (!english())
            return joined({b->Name(), b->Adress(), b->City()->Name(), b->Country()->Name()});
        return joined({b->NameEng(), b->AdressEng(), b->City()->NameLat(), b->Country()->NameLat()});
    }
    QString receiverText()
    {
        TpdOrg *org = o->Org();
        if (!english())
            return joined({org->ParamValue(S("ORGNAME")), org->ParamValue(S("MAILADDRESS")), org->City()->Name(),
                           org->Country()->Name()});
        return joined({org->ParamValue(S("NAMEENGLISH")), org->ParamValue(S("MAILADDRESS")), org->City()->NameLat(),
                       org->Country()->NameLat()});
    }
    QString countryText()
    {
        TpdOrg *org = o->Org();
        const QString country = english() ? org->Country()->NameLat() : org->Country()->Name();
        const QString city = english() ? org->City()->NameLat() : org->City()->Name();
        // Without a country name the whole value is empty, even when the city is known.
        return country.isEmpty() ? country : country + S(", ") + city;
    }
    QString bankCode() { return english() ? o->BankTgt()->Bank()->Swift() : o->BankTgt()->Bank()->Kod(); }

    void purpose(const QString &Key, bool Mt)
    {
        if (Mt) {
            value(S("VO"), o->KodVO());
            value(Key, TClientFileWriter::OneLine(o->Description()));
            const QString add = TClientFileWriter::OneLine(o->DescriptionAdd());
            // The warning does not stop the export: the order is still written, with the text cut
            // to 192 characters.
            if (add.size() > 192)
                Ui().message(S("Внимание! Поле Доп. информация (AddInfo201) превышает макс. допустимую длину 192 символа. "
                               "Значение будет обрезано!"),
                             UiMessageKind::Warning);
            value(S("AddInfo201"), add.left(192));
            return;
        }
        const QString text = TClientFileWriter::OneLine(o->Description()) + TClientFileWriter::OneLine(o->DescriptionAdd());
        // A type 9 text of 200 characters gives 140 under NaznText and the other 60 under
        // NaznText2. The second key takes the whole rest, whatever its length.
        const int limit = t == 9 ? 140 : 1500;
        value(Key, text.left(limit));
        if (text.size() > limit)
            value(Key + S("2"), text.mid(limit));
    }

    void charges()
    {
        const int p = int(o->PerevodZaShet());
        if (p < 1 || p > 4)
            return;
        // Values 1 and 2 select OUR and BEN, 3 and 4 both select SHA; outside 1 to 4 no charge
        // field is written. Value 2 gives E=BEN in type 9 with the cross at Y, while types 48, 49
        // and 62 put the cross at BEN. Type 18 gets the X, Y, Z marks without E.
        const int chosen = p >= 3 ? 2 : p - 1;
        static const QStringList codes{S("OUR"), S("BEN"), S("SHA")};
        if (t == 9)
            value(S("E"), codes[chosen]);
        const bool named = t == 48 || t == 49 || t == 62;
        if (named)
            value(S("E"), codes[chosen]);
        if (named || t == 9 || t == 18) {
            static const QStringList letters{S("X"), S("Y"), S("Z")};
            for (int i = 0; i < 3; ++i)
                value(named ? codes[i] : letters[i], i == chosen ? S("[X]") : S("[ ]"));
        }
    }

    QString words(TpdCurrency *Currency, double Sum, bool Bracket) { return Currency->PSumToText(Sum, Bracket, false, S(" "), true); }

    QString operationText()
    {
        TpdCurrency *cur = o->Currency(), *konv = o->CurrencyKonv();
        const double sum = o->Summa();
        const QString sumText = w.AmountText(sum), kurs = w.AmountText(o->KursKonv());
        switch (o->DocType()) {
        case 1:
            return S("Перевод с продажей ") + cur->Name() + S(" ") + sumText + S(" ") + words(cur, sum, false) +
                   S(" в белорусские рубли по курсу ") + kurs + S(" ") + konv->Inword5() + S(" за 1 ") + cur->Inword1();
        case 2:
            // Above 1000 the text is the sum in words alone; 1000 itself still takes the longer
            // form with figures and currency code.
            if (sum > 1000)
                return words(cur, sum, false);
            return sumText + S(" ") + cur->Kod() + S(" (") + words(cur, sum, false) +
                   S(") продажа за Белорусский рубль. По курсу биржи.");
        case 3:
            return sumText + S(" ") + cur->Kod() + S(" (") + words(cur, sum, true);
        case 4:
            // With a zero order sum the text names the amount in the conversion currency instead,
            // taken from PSumKonv.
            if (sum != 0)
                return S("Перевод с конверсией  ") + sumText + S(" ") + cur->Name() + S(" (") + words(cur, sum, false) +
                       S(") в валюту ") + konv->Name() + S(". Согласны на проведение конверсии по курсу ") + kurs;
            return S("Перевод с конверсией  ") + cur->Name() + S(" в ") + konv->Name() + S(" ") +
                   w.AmountText(o->PSumKonv()) + S(" (") + words(konv, o->PSumKonv(), false) +
                   S("). Согласны на проведение конверсии по курсу ") + kurs;
        default:
            // Reached when a caller asks for type 62 itself, since PriorDocumentType picks 62 only
            // for kinds 1 to 4.
            return QString();
        }
    }

    TpdBankPdDocCur *o;
    TClientFileWriter w;
    int t = 0;
};

} // namespace

int PriorDocumentType(TpdBankPdDocCur *Order)
{
    // Tested first, so an order in this currency is type 9 even when its kind is 1 to 4. The
    // result is not final: write may still turn it into 49.
    if (Order->CurrencyId() == GetCurrencyID())
        return 9;
    if (Order->DocType() >= 1 && Order->DocType() <= 4)
        return 62;
    const QString abroad = S("BANK_PRIOR_USE_48_FOR_ABROAD");
    // A user's own setting wins whenever it is filled in, even if it says no; the general constant
    // counts only when the user has none.
    const bool use48 = GetUserConstValue(abroad).isEmpty() ? GetConstBool(abroad) : GetUserConstBool(abroad);
    return use48 ? 48 : 18;
}

QByteArray WritePriorPayDoc(TpdBankPdDocCur *Order, int DocumentType, ClientCodePage CodePage)
{
    return PriorBlock(Order, CodePage).write(DocumentType);
}

void PriorExportPayDoc(TDMSession *Session, TpdBankPdDocCur *Order, QIODevice *Stream, int DocumentType, int Index)
{
    (void)Session;
    (void)Index;
    const qint64 status = Order->ProcessStatusID();
    // Such orders are passed over silently: nothing reaches the stream and their status stays as
    // it is.
    if (status == TpdFlowDoc::psInWork || status == TpdFlowDoc::psPosted)
        return;
    const ClientCodePage page(GetUserConstBool(S("BANK_PRIOR_TXT_FORMAT")));
    // DocumentType 0 asks for the automatic choice.
    const QByteArray block =
        WritePriorPayDoc(Order, DocumentType == 0 ? PriorDocumentType(Order) : DocumentType, page);
    // QIODevice::write may take fewer bytes or return -1, so only a full count passes. The status
    // is set after this check, so that an order is not marked before its block is out.
    if (Stream->write(block) != block.size())
        raiseError(S("Не удалось записать файл для банка: ") + Stream->errorString());
    Order->SetProcessStatusID(TpdFlowDoc::psExported);
    Order->Save();
}
