// The report base window and the report-class registry: the period check,
// the template variables and functions every report may use, over a real
// organisation, head and currency of the embedded database, and a
// registered report class that the band report engine prepares by its run
// entry.
#include "book_standins.h"
#include "conventions.h"
#include "form_params.h"
#include "form_base_report.h"
#include "form_registry.h"
#include "forms_fixture.h"
#include "frx_report.h"
#include "fw_functions.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include "mapper_tables.h"
#include "refbooks_constants.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_org.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

namespace {

// A print form as the report kinds make them: its run entry loads the
// template it is given and prepares it for the documents.
class TFormTestPrint : public TFormBaseReportBase
{
    Q_OBJECT
    VELTRA_FORM(TFormTestPrint)
public:
    TFormTestPrint(QWidget *AOwner, const QString &Section) : TFormBaseReportBase(AOwner, Section) {}
    TDateTime GetDateFrom() const override { return dt::encodeDate(2024, 3, 1); }
    TDateTime GetDateTo() const override { return dt::encodeDate(2024, 3, 31); }
    static void RunReport(const QVariant &Ids, bool Modal, TpdTree *Tree, const QString &FilePath, int Mode,
                          const QVariant &AddData, const QString &Key, const QString &Info, const QString &Extra1,
                          const QString &Extra2)
    {
        std::unique_ptr<TFormTestPrint> w(new TFormTestPrint(nullptr, QStringLiteral("DEF")));
        w->RunMode = Mode;
        w->AddData = AddData;
        w->PrintRun = true;
        TfrxReport report;
        report.loadFromFile(FilePath);
        report.setTextVariable(QStringLiteral("Печать"), QStringLiteral("Ids"),
                               QString::number(Ids.toList().size()) + QLatin1Char('/') + Key + QLatin1Char('/') + Info);
        w->BindReport(&report);
        report.prepare();
        Last = report.prepared().pages.value(0).texts();
        LastMode = w->RunMode;
        if (Modal) {
            QTimer::singleShot(0, w.get(), [&] { ShownModally = QApplication::activeModalWidget() == w.get(); w->CloseWith(mrOk); });
            w->exec();
        }
    }
    inline static QStringList Last;
    inline static int LastMode = -1;
    inline static bool ShownModally = false;
};

// A print form of the same name from another module.
class TFormOtherPrint : public TFormBaseReportBase
{
    Q_OBJECT
    VELTRA_FORM(TFormOtherPrint)
public:
    TFormOtherPrint(QWidget *AOwner, const QString &Section) : TFormBaseReportBase(AOwner, Section) {}
};

class ReportBaseTest : public FormsTest
{
protected:
    static void SetUpTestSuite()
    {
        FormsTest::SetUpTestSuite();
        RegisterReportClass(TFormClassOf<TFormTestPrint>(), QStringLiteral("Тестовая печатная форма"));
    }
    void SetUp() override
    {
        FormsTest::SetUp();
        if (currency)
            return;
        // The own organisation with three parameters, its head and chief accountant, a currency.
        std::unique_ptr<TSDSession> s(formsfx::connect());
        const QMetaObject *orgClass = FindPDClass(QStringLiteral("TpdOrg"));
        const TObjectID org = testfx::addBookRecord(s.get(), orgClass, QStringLiteral("Ромашка"));
        testfx::createMapperTables(s.get(), {&TpdOrgParams::staticMetaObject, &TpdOrgParamsValues::staticMetaObject}, false);
        for (auto [kod, value] : {std::pair{"ORGNAME", "ООО «Ромашка»"}, {"UNN", "190000001"}, {"OKPO", "12345678"}}) {
            TpdOrgParams p(s.get());
            p.SetKod(QString::fromLatin1(kod));
            p.Save();
            TpdOrgParamsValues v(s.get());
            v.SetOrgID(org);
            v.SetOrgParamsID(p.GetID());
            v.SetFvalue(QString::fromUtf8(value));
            v.Save();
        }
        const QMetaObject *mol = FindPDClass(QStringLiteral("TpdMol"));
        const TObjectID boss = testfx::addBookRecord(s.get(), mol, QStringLiteral("Петров П.П."));
        const TObjectID keeper = testfx::addBookRecord(s.get(), mol, QStringLiteral("Сидорова А.В."));
        const TObjectID post = testfx::addBookRecord(s.get(), FindPDClass(QStringLiteral("TpdPost")), QStringLiteral("Директор"));
        std::unique_ptr<TPDObject> head(TPDObject::CreateById(mol, s.get(), boss));
        SetPropPathValue(head.get(), QStringLiteral("PostID"), post);
        head->Save();
        currency = testfx::addBookRecord(s.get(), &TpdCurrency::staticMetaObject, QStringLiteral("Белорусский рубль"));
        TpdCurrency c(s.get());
        c.Load(currency);
        c.SetKod(QStringLiteral("BYN"));
        c.SetRoundTo(2);
        c.SetInword1(QStringLiteral("рубль"));
        c.SetInword3(QStringLiteral("рубля"));
        c.SetInword5(QStringLiteral("рублей"));
        c.SetInword1_100(QStringLiteral("копейка"));
        c.SetInword3_100(QStringLiteral("копейки"));
        c.SetInword5_100(QStringLiteral("копеек"));
        c.Save();
        s->Commit();
        const auto set = [&](bool (*Setter)(TFWObject *, TPDObject *), const QMetaObject *Class, TObjectID ID) {
            std::unique_ptr<TPDObject> o(TPDObject::CreateById(Class, MainSession(), ID));
            ASSERT_TRUE(Setter(MainSession(), o.get()));
        };
        set(SetCurrentOrg, orgClass, org);
        set(SetBoss, mol, boss);
        set(SetBookKeeper, mol, keeper);
        MainSession()->Commit();
    }
    static QString resolved(TFormBaseReportBase &W, const QString &Name)
    {
        QVariant v = QStringLiteral("<не изменено>");
        W.ResolveReportVariable(Name, v);
        return v.toString();
    }
    static QString evaluated(TFormBaseReportBase &W, const QString &Name, const QVariant &P1, const QVariant &P2 = QVariant())
    {
        QVariant v = QStringLiteral("<не изменено>");
        W.EvalReportFunction(Name, P1, P2, QVariant(), v);
        return v.toString();
    }
    inline static TObjectID currency = 0;
};

} // namespace

TEST_F(ReportBaseTest, PeriodCheckTellsWhichDateIsWrong)
{
    const TDateTime none = kEmptyPeriodDate, march1 = dt::encodeDate(2024, 3, 1), march5 = dt::encodeDate(2024, 3, 5);
    const struct
    {
        TDateTime from, to;
        bool ok;
        int code;
        const char *message;
    } cases[] = {
        {march1, march5, true, 10, nullptr},
        {march5, march5, true, 10, nullptr},
        {none, march5, false, -1, "Не введена начальная дата"},
        {none, none, false, -1, "Не введена начальная дата"},
        {march1, none, false, -2, "Не введена конечная дата"},
        {march5, march1, false, -3, "Начальная дата должна быть меньше конечной"},
    };
    TFormTestPrint w(nullptr, TFormBase::TempForCaption);
    for (const auto &c : cases) {
        ScriptedUi ui;
        EXPECT_EQ(w.CheckPeriod(c.from, c.to), c.ok);
        EXPECT_EQ(w.PeriodCheckResult, c.code);
        if (!c.message) {
            EXPECT_TRUE(ui.records.isEmpty());
            continue;
        }
        ASSERT_EQ(ui.records.size(), 1);
        EXPECT_EQ(ui.records[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(ui.records[0].caption, QStringLiteral("Ошибка"));
        EXPECT_EQ(ui.records[0].kind, int(UiMessageKind::Error));
    }
}

TEST_F(ReportBaseTest, TemplateVariablesComeFromTheOwnOrganisationAndTheConstants)
{
    TFormTestPrint w(nullptr, TFormBase::TempForCaption);
    w.AddData = 42;
    const struct
    {
        const char *name, *value;
    } cases[] = {
        {"CurrentOrg", "ООО «Ромашка»"},
        {"currentorg.OKPO", "12345678"},
        {"CURRENTORG_UNN", "190000001"},
        {"currentorg", ""},
        {"CurrentOrg.MailAddress", ""},
        {"CurrentUNN", "190000001"},
        {"CurrentOKPO", "12345678"},
        {"CurrentPhone", ""},
        {"CurrentUser", "Ann"},
        {"BossName", "Петров П.П."},
        {"BossPost", "Директор"},
        {"BookKeeperName", "Сидорова А.В."},
        {"DatFrom", "01.03.2024"},
        {"DatTo", "31.03.2024"},
        {"AddDataReport", "42"},
        {"currentUser", "<не изменено>"},
        {"Итого", "<не изменено>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolved(w, QString::fromUtf8(c.name)), QString::fromUtf8(c.value));
    }
    EXPECT_EQ(resolved(w, QStringLiteral("DateWork")), DateToStr(GetDateWork()));
    EXPECT_EQ(w.GetSession(), MainSession());
    EXPECT_EQ(w.GetReportSession(), MainSession());
}

TEST_F(ReportBaseTest, TemplateFunctionsWriteMonthsAmountsAndCurrencyWords)
{
    TFormTestPrint w(nullptr, TFormBase::TempForCaption);
    const char *months[] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                            "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(evaluated(w, QStringLiteral("month"), dt::encodeDate(2023, m, 15)), QString::fromUtf8(months[m - 1]));
    EXPECT_EQ(evaluated(w, QStringLiteral("MONTH"), QStringLiteral("05.03.2024")), QStringLiteral("марта"));
    EXPECT_EQ(evaluated(w, QStringLiteral("MONTH"), QStringLiteral("нет даты")), QString());
    const QVariant byn = currency;
    const struct
    {
        const char *name;
        double amount;
        QVariant currency;
        QString value;
    } cases[] = {
        {"PSumToPSumName", 21, byn, QStringLiteral("21рубль")},
        {"PSumToPSumName", 12, byn, QStringLiteral("12рублей")},
        {"PSumToPSumName", 3, byn, QStringLiteral("3рубля")},
        {"PSumToPSumName", 2.5, byn, FloatToStr(2.5) + QStringLiteral("рублей")},
        {"ToText", 5, 0, QString()},
        {"ToText", 5, currency + 1000, QString()},
        {"IntToText", 21.4, byn, NumToWords(false, 21)},
        {"IntToText", 21, QVariant(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.amount));
        EXPECT_EQ(evaluated(w, QString::fromLatin1(c.name), c.amount, c.currency), c.value);
    }
    TpdCurrency rub(MainSession());
    rub.Load(currency);
    EXPECT_EQ(evaluated(w, QStringLiteral("totext"), 21.05, byn), rub.PSumToText(21.05, true, false, QStringLiteral(" ")));
    EXPECT_EQ(evaluated(w, QStringLiteral("ToText"), 21.05, byn), QStringLiteral("(Двадцать один ) рубль 5 копеек"));
    EXPECT_EQ(evaluated(w, QStringLiteral("ToTextUSD"), 21, byn), rub.PSumToText(21, true, true, QStringLiteral(" ")));
    EXPECT_TRUE(evaluated(w, QStringLiteral("ToTextUSD"), 21, byn).contains(QStringLiteral("twenty"), Qt::CaseInsensitive));
    EXPECT_EQ(evaluated(w, QStringLiteral("Неизвестная"), 1, byn), QStringLiteral("<не изменено>"));
}

TEST_F(ReportBaseTest, ReportClassesRegisterOnceByNameAndAreFoundInAnyCase)
{
    EXPECT_EQ(FindReportClass(QStringLiteral("tformtestprint")), TFormClassOf<TFormTestPrint>());
    EXPECT_TRUE(ReportClassCaptions().contains(QStringLiteral("TFormTestPrint=Тестовая печатная форма")));
    // The same class again, or a class of that name from another module.
    TFormClass sameName = *TFormClassOf<TFormOtherPrint>();
    sameName.Meta = &TFormTestPrint::staticMetaObject;
    for (const TFormClass *c : {TFormClassOf<TFormTestPrint>(), static_cast<const TFormClass *>(&sameName)}) {
        try {
            RegisterReportClass(c, QString());
            ADD_FAILURE() << "registered twice";
        } catch (const EFilerError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Класс TFormTestPrint уже зарегистрирован"));
        }
    }
    EXPECT_EQ(ReportClassList().count(TFormClassOf<TFormTestPrint>()), 1);
    try {
        GetReportClass(QStringLiteral("TFormNoPrint"));
        ADD_FAILURE() << "found a class nobody registered";
    } catch (const EClassNotFound &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Класс TFormNoPrint не найден"));
    }
    // A print form registers without a caption; the class browser fills it in.
    RegisterReportClass(TFormClassOf<TFormOtherPrint>(), QString());
    SetReportClassCaption(QStringLiteral("tformotherprint"), QStringLiteral("Другая форма"));
    EXPECT_EQ(GetReportClassCaption(QStringLiteral("TFormOtherPrint")), QStringLiteral("Другая форма"));
    UnregisterReportClass(TFormClassOf<TFormOtherPrint>());
    EXPECT_FALSE(FindReportClass(QStringLiteral("TFormOtherPrint")));
    EXPECT_FALSE(TFormClassOf<TFormOtherPrint>()->RunReport) << "a class without a run entry has none";
}

TEST_F(ReportBaseTest, ARegisteredPrintFormRunsItsTemplateThroughTheReportEngine)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("print.fr3"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const auto memo = [](const char *Name, int Top, const QString &Text) {
        return QStringLiteral("<TfrxMemoView Name=\"%1\" Left=\"0\" Top=\"%2\" Width=\"600\" Height=\"18\" Text=\"%3\"/>")
            .arg(QLatin1String(Name))
            .arg(Top)
            .arg(Text.toHtmlEscaped());
    };
    const QString id = QString::number(currency);
    const QStringList memos = {
        memo("Org", 0, QStringLiteral("[CurrentOrg], УНП [CurrentUNN]")),
        memo("Okpo", 20, QStringLiteral("ОКПО [Get('currentorg.OKPO')]")),
        memo("Boss", 40, QStringLiteral("[<BossPost>] [BossName]")),
        memo("Period", 60, QStringLiteral("с [DatFrom] по [DatTo]")),
        memo("Sum", 80, QStringLiteral("[PSumToPSumName(21, %1)]: [ToText(21, %1)]").arg(id)),
        memo("Genitive", 100, QStringLiteral("5 [MONTH('05.03.2024')]")),
        memo("Data", 120, QStringLiteral("[<AddDataReport>] [Ids]")),
    };
    f.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TfrxReport Version=\"1\" Title=\"Печать\">"
                           "<TfrxReportPage Name=\"Page1\"><TfrxBand Name=\"Title\" BandType=\"ReportTitle\" Top=\"0\" "
                           "Height=\"160\" Width=\"700\">%1</TfrxBand></TfrxReportPage></TfrxReport>\n")
                .arg(memos.join(QString()))
                .toUtf8());
    f.close();

    const TFormClass *print = GetReportClass(QStringLiteral("TFormTestPrint"));
    ASSERT_TRUE(print->RunReport);
    print->RunReport(QVariantList{7, 8}, true, nullptr, file, 1, QStringLiteral("из вызова"), QStringLiteral("K"),
                     QStringLiteral("I"), QString(), QString());
    EXPECT_TRUE(TFormTestPrint::ShownModally);
    EXPECT_EQ(TFormTestPrint::LastMode, 1);
    TpdCurrency rub(MainSession());
    rub.Load(currency);
    EXPECT_EQ(TFormTestPrint::Last,
              QStringList({QStringLiteral("ООО «Ромашка», УНП 190000001"), QStringLiteral("ОКПО 12345678"),
                           QStringLiteral("Директор Петров П.П."), QStringLiteral("с 01.03.2024 по 31.03.2024"),
                           QStringLiteral("21рубль: ") + rub.PSumToText(21, true, false, QStringLiteral(" ")),
                           QStringLiteral("5 марта"), QStringLiteral("из вызова 2/K/I")}));
}

#include "test_report_base.moc"
