/*
 * Fills the test database with the reference rows that a client-bank order points at and builds
 * such orders from them. The suite step creates the extra tables once. Before each test SetUp
 * saves the rows in dependency order, so that countries come before cities, banks before accounts
 * and the payee's account before its correspondent, and keeps their IDs in the fixture's members.
 * currencyOrder reads those members, so it works only after SetUp. TearDown deletes the rows in
 * two passes around the base fixture's own cleanup.
 */
#include "bank_files_fixture.h"
#include "bank_pd_doc_cur_details.h"
#include "sprstd_pd_country.h"
#include "sprstd_pd_form_base_nsi.h"
#include "mapper_tables.h"
#include "utf8_text.h"
#include <QFile>

namespace bankfx {

namespace {

// Returns the ID that is there once Save has run, for later rows to refer to. Nothing is committed
// here; the single commit at the end of SetUp covers the row.
TObjectID country(TSDSession *Session, const QString &Kod, const QString &Digital, const QString &Name,
                  const QString &Lat)
{
    TpdCountry c(Session);
    c.SetKod(Kod);
    c.SetKodDigital(Digital);
    c.SetName(Name);
    c.SetNameLat(Lat);
    c.Save();
    return c.GetID();
}

TObjectID city(TSDSession *Session, TObjectID Country, const QString &Name, const QString &Lat)
{
    TpdCity c(Session);
    c.SetCountryID(Country);
    c.SetName(Name);
    c.SetNameLat(Lat);
    c.Save();
    return c.GetID();
}

} // namespace

// The base step has to come first because it makes the database that these tables are added to.
// The session used here is a local one and ends with the function.
void BankFilesTest::SetUpTestSuite()
{
    BankTest::SetUpTestSuite();
    std::unique_ptr<TSDSession> s(open());
    testfx::createMapperTables(s.get(), {&TpdOrgParams::staticMetaObject, &TpdOrgParamsValues::staticMetaObject,
                                         &TpdFormBaseNsi::staticMetaObject, &TpdCountry::staticMetaObject,
                                         &TpdCity::staticMetaObject, &TpdBanks::staticMetaObject},
                               false);
    s->Commit();
}

void BankFilesTest::SetUp()
{
    BankTest::SetUp();
    // The base fixture already made these two currencies, so they are loaded by ID and completed,
    // while the euro and the Russian rouble below are new rows.
    for (auto [id, digital, name] : {std::tuple{rub, 933, "Белорусский рубль"}, std::tuple{usd, 840, "Доллар США"}}) {
        std::unique_ptr<TpdCurrency> c(TPDObject::CreateById<TpdCurrency>(session, id));
        c->SetKodDigital(digital);
        c->SetName(QString::fromUtf8(name));
        // The dollar gets all its word forms because amounts are also written in words: 1500.5 has
        // to come out with "долларов" for 1500 and "центов" for 50. The national currency gets
        // just the one form.
        if (id == usd)
            for (auto [set, word] : {std::pair{&TpdCurrency::SetInword1, "доллар"}, std::pair{&TpdCurrency::SetInword3, "доллара"},
                                     std::pair{&TpdCurrency::SetInword5, "долларов"}, std::pair{&TpdCurrency::SetInword1_100, "цент"},
                                     std::pair{&TpdCurrency::SetInword3_100, "цента"}, std::pair{&TpdCurrency::SetInword5_100, "центов"}})
                (c.get()->*set)(QString::fromUtf8(word));
        else
            c->SetInword5(QStringLiteral("белорусских рублей"));
        c->Save();
    }
    // The tuples carry pointers to the members, so each new ID lands in eur or rur.
    for (auto [id, kod, digital] : {std::tuple{&eur, "EUR", 978}, std::tuple{&rur, "RUR", 643}}) {
        TpdCurrency c(session);
        c.SetKod(QString::fromUtf8(kod));
        c.SetKodDigital(digital);
        c.SetRoundTo(2);
        c.Save();
        *id = c.GetID();
    }
    belarus = country(session, S("BY"), S("112"), S("Беларусь"), S("Belarus"));
    russia = country(session, S("RU"), S("643"), S("Россия"), S("Russia"));
    germany = country(session, S("DE"), S("276"), S("Германия"), S("Germany"));
    const TObjectID minsk = city(session, belarus, S("Минск"), S("Minsk"));
    const TObjectID moscow = city(session, russia, S("Москва"), S("Moscow"));

    // Each code's ID goes into m_params, where param() looks it up, so this loop must run before
    // the param() calls below.
    for (const char *code : {"ORGNAME", "UNN", "NAMEENGLISH", "MAILADDRESS"}) {
        TpdOrgParams p(session);
        p.SetKod(QLatin1String(code));
        p.SetNameRus(QLatin1String(code));
        p.Save();
        m_params[QLatin1String(code)] = p.GetID();
    }
    // The payer sits in Minsk and the payee in Moscow, so the orders of this fixture go abroad.
    for (auto [id, cityId, name] : {std::tuple{own, minsk, "ООО Велтра"}, std::tuple{buyer, moscow, "ООО Получатель"}}) {
        std::unique_ptr<TpdOrg> o(TPDObject::CreateById<TpdOrg>(session, id));
        o->SetCityID(cityId);
        o->SetCountryID(id == own ? belarus : russia);
        o->Save();
        param(id, S("ORGNAME"), QString::fromUtf8(name));
    }
    param(own, S("UNN"), S("190000001"));
    param(buyer, S("UNN"), S("7701234567"));
    param(buyer, S("NAMEENGLISH"), S("Receiver LLC"));
    param(buyer, S("MAILADDRESS"), S("ул. Ленина, 1"));

    // A City of 0 leaves the bank's city unset, as for the correspondent bank below.
    auto bank = [&](const QString &Name, const QString &Kod, const QString &Swift, TObjectID City, TObjectID Country) {
        TpdBanks b(session);
        b.SetName(Name);
        b.SetKod(Kod);
        b.SetSwift(Swift);
        if (City)
            b.SetCityId(City);
        b.SetCountryId(Country);
        b.Save();
        return b.GetID();
    };
    ownBank = bank(S("ОАО БПС-Сбербанк"), S("153001369"), S("BPSBBY2X"), minsk, belarus);
    payeeBank = bank(S("АО Банк Москва"), S("044525225"), S("BMOSRUMM"), moscow, russia);
    corrBank = bank(S("Deutsche Bank AG"), S("500700100"), S("DEUTDEFF"), 0, germany);
    {
        // The English name and address are what an order with DocLang 1 prints for the payee's
        // bank, joined with the English names of its city and country.
        std::unique_ptr<TpdBanks> b(TPDObject::CreateById<TpdBanks>(session, payeeBank));
        b->SetAdress(S("ул. Тверская, 1"));
        b->SetNameEng(S("Bank Moscow JSC"));
        b->SetAdressEng(S("Tverskaya str. 1"));
        b->Save();
        std::unique_ptr<TpdBanks> c(TPDObject::CreateById<TpdBanks>(session, corrBank));
        c->SetNameEng(S("Deutsche Bank AG"));
        c->Save();
    }
    auto account = [&](TObjectID Org, TObjectID Currency, const QString &Number, TObjectID Bank) {
        TpdOrgBankAcc a(session);
        a.SetOrgId(Org);
        a.SetCurrencyId(Currency);
        a.SetBankId(Bank);
        a.SetBankAcc(Number);
        a.Save();
        return a.GetID();
    };
    {
        // BankTest::SetUp made this account with a short number and this step gives it its bank
        // and full number. The spaces are part of the stored value.
        std::unique_ptr<TpdOrgBankAcc> a(TPDObject::CreateById<TpdOrgBankAcc>(session, ownAcc));
        a->SetBankId(ownBank);
        a->SetBankAcc(S("BY20 BPSB 3012 0000 0000 0933 0000/01"));
        a->Save();
    }
    ownUsdAcc = account(own, usd, S("BY86 BPSB 3012 0000 0000 0840 0000/02"), ownBank);
    // 20 digits and 4 spaces make 24 characters as stored. The choice of Priorbank document type
    // depends on that length, so reformatting this number changes test results.
    payeeAcc = account(buyer, usd, S("4070 2840 1000 0000 0001"), payeeBank);
    {
        TpdBankAccCorr c(session);
        c.SetBankAccID(payeeAcc);
        c.SetBankCorrID(corrBank);
        c.SetAccCorr(S("400 886 700"));
        c.Save();
        corrAcc = c.GetID();
    }
    for (auto [id, kod] : {std::pair{&paymentCode, "PC1"}, std::pair{&regionCode, "RG7"}}) {
        TpdFormBaseNsi n(session);
        n.SetKod(QLatin1String(kod));
        n.SetName(QLatin1String(kod));
        n.Save();
        *id = n.GetID();
    }
    process = bankProcess(S("VP"), S("TpdBankPdDocCur"));
    // The commit lets a test roll back its own orders and still find these rows.
    session->Commit();
}

// Rows go before the rows they refer to. Orders and parameter values are deleted first, then the
// base removes its own data, and banks, cities and countries come last because accounts and
// organisations point at them. The opening rollback drops whatever a test left uncommitted.
void BankFilesTest::TearDown()
{
    if (session) {
        session->Rollback();
        wipe({"bank_pd_doc_details", "bank_pd_doc", "bank_acc_corr", "org_params_values", "org_params", "base_nsi"});
        session->Commit();
    }
    BankTest::TearDown();
    if (session) {
        wipe({"bank", "city", "country"});
        session->Commit();
    }
}

// Adds a new row at each call and does not look for an earlier value of the same parameter. A Code
// that SetUp did not register is looked up as 0.
void BankFilesTest::param(TObjectID Org, const QString &Code, const QString &Value)
{
    TpdOrgParamsValues v(session);
    v.SetOrgParamsID(m_params.value(Code));
    v.SetOrgID(Org);
    v.SetFvalue(Value);
    v.Save();
}

// The order is saved but not committed, so a test can drop it with a rollback. Only rub is paid
// from ownAcc; any other currency, the Russian rouble included, is paid from the dollar account.
std::unique_ptr<TpdBankPdDocCur> BankFilesTest::currencyOrder(TObjectID Currency, int DocType)
{
    auto o = std::make_unique<TpdBankPdDocCur>(session);
    o->SetFlowProcessInID(process);
    o->SetProcessStatusID(TpdFlowDoc::psClosed);
    o->SetCurrencyId(Currency);
    o->SetNum(S("17"));
    o->SetDat(day(15));
    o->SetOrgCurrentId(own);
    o->SetOrgId(buyer);
    o->SetBankSrcId(Currency == rub ? ownAcc : ownUsdAcc);
    o->SetBankTgtId(payeeAcc);
    o->SetAccTransferId(ownAcc);
    o->SetBankAccCorrID(corrAcc);
    o->SetSumma(1500.5);
    // The text holds a line break, and the export tests still expect such an order to be written,
    // unlike one with a break in Info1.
    o->SetDescription(S("Оплата по контракту\r\n№ 5 от 01.02.2024"));
    o->SetDescriptionAdd(S("Без НДС"));
    o->SetNumPlat(S("22"));
    o->SetKodPlat(S("20100"));
    o->SetExpress(S("T"));
    o->SetInfo1(S("И1"));
    o->SetInfo2(S("И2"));
    o->SetInfo3(S("И3"));
    o->SetInfo6(S("И6"));
    o->SetInfo8(S("И8"));
    o->SetUnnThird(S("190000002"));
    o->SetPerevodZaShet(3);
    o->SetKodVO(S("20100"));
    o->SetBaseNsiPaymenCodeID(paymentCode);
    o->SetBaseNsiRgCodeID(regionCode);
    o->SetDocType(DocType);
    // Types 1 to 3 convert to the national currency: 1500.5 * 3.25 = 4876.625, stored as 4876.63.
    // Type 4 converts to euro: 1500.5 * 0.92 = 1380.46. Type 0 has no conversion and a rate of 0.
    if (DocType >= 1 && DocType <= 3) {
        o->SetCurrencyKonvID(rub);
        o->SetPSumKonv(4876.63);
    } else if (DocType == 4) {
        o->SetCurrencyKonvID(eur);
        o->SetPSumKonv(1380.46);
    }
    o->SetKursKonv(DocType == 4 ? 0.92 : DocType ? 3.25 : 0);
    TpdBankPdDocCurDetails *d = o->DetailList()->New();
    d->SetPsNumber(S("ПС-1"));
    d->SetPsDate(dt::encodeDate(2024, 2, 1));
    d->SetGoodsCode(S("8471"));
    d->SetAmount(1500.5);
    d->SetPaymentCode(S("11"));
    o->Save();
    return o;
}

// A file that cannot be opened gives the text "missing" and its name, so the comparison fails with
// the cause in its output. The file is read without text mode, which keeps CR LF as stored.
QByteArray BankFilesTest::golden(const QString &Name)
{
    QFile f(QStringLiteral(VELTRA_BANK_DATA_DIR "/") + Name);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("missing ") + Name.toUtf8();
    return f.readAll();
}

} // namespace bankfx
