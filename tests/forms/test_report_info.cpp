// The records of the report and column settings files: fields by position,
// lenient and strict numbers, Boolean texts, and where the lists are found.
#include "codepage.h"
#include "form_report_info.h"
#include "forms_fixture.h"
#include "fw_bin.h"
#include "fw_main_session.h"
#include "conventions.h"
#include "refbooks_constants.h"
#include "sys_functions.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace {

class ReportInfoTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { formsfx::init(); }
    void SetUp() override
    {
        // The lists are read from the packed store, as the program does by
        // default, whatever a suite before switched.
        SetUseVeltraStore(true);
        VeltraStore().Clear();
        session = std::make_unique<TDMSession>();
        session->UserName = QStringLiteral("ann");
    }
    void TearDown() override { VeltraStore().Clear(); }

    template <class L> L *read(const QString &Lines)
    {
        VeltraStore().AddEntry(QStringLiteral("t.list"), toWin1251(Lines));
        return TpdListTxt::CreateFromFile<L>(session.get(), nullptr, QStringLiteral("t.list"));
    }
    template <class L> QString failure(const QString &Lines)
    {
        return errorOf([&] { delete read<L>(Lines); });
    }
    std::unique_ptr<TDMSession> session;
};

QString line(const QStringList &Fields) { return Fields.join(QLatin1Char('\t')); }

} // namespace

TEST_F(ReportInfoTest, ColumnLinesOfNineteenAndTwentyFields)
{
    QStringList f = {"1", "Сумма", "PSum", "80", "Деньги", "1", "3", "3", "1", "0", "", "0.00", "0", "0", "0", "x", "0",
                     "0", "0"};
    ASSERT_EQ(f.size(), 19);
    QStringList g = f;
    g[0] = QStringLiteral("2");
    g.append(QStringLiteral("TpdDoc"));
    std::unique_ptr<TpdReportColumnList> l(read<TpdReportColumnList>(line(f) + QStringLiteral("\r\n") + line(g)));
    ASSERT_EQ(l->Count(), 2);
    TpdReportColumn *a = l->Items(0), *b = l->Items(1);
    EXPECT_EQ(a->PDName(), QString());
    EXPECT_EQ(b->PDName(), QStringLiteral("TpdDoc"));
    EXPECT_EQ(b->ReadOnlyColumn(), 0);
    EXPECT_EQ(b->ColumnViewType()->ValueIndex(), 0);
    EXPECT_EQ(a->Width(), 80);
    EXPECT_EQ(a->ColumnType()->Name(), QStringLiteral("CheckColumn"));
    EXPECT_EQ(a->Num(), 3);
    EXPECT_EQ(a->PreviewLines(), 2) << "not a number gives 2";
    // Written back in table order, every field present.
    QString text;
    b->WriteFields(text);
    EXPECT_EQ(text.split(QLatin1Char('\t')).size(), 21);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Сумма\tPSum\t80\tДеньги\t1\t3\t3\t1")));
}

TEST_F(ReportInfoTest, StrictNumbersMakeTheListUnreadableLenientOnesFallBack)
{
    const QStringList bad = {"1", "Сумма", "PSum", "wide", "", "1", "x"};
    EXPECT_EQ(failure<TpdReportColumnList>(line(bad)),
              QStringLiteral("Ошибка в файле t.list, строка 1: 'x' is not a valid integer value"));
    std::unique_ptr<TpdReportColumnList> l(read<TpdReportColumnList>(line({"1", "Сумма", "PSum", "wide", "", "1", "2"})));
    EXPECT_EQ(l->Items(0)->Width(), 0);
    EXPECT_EQ(failure<TpdReportInfoList>(line({"1", "f", "n", "", "", "", "", "", "", "", "", "", "", "", "Reports"})),
              QStringLiteral("Ошибка в файле t.list, строка 1: 'Reports' is not a valid integer value"));
}

TEST_F(ReportInfoTest, NotNullReadsTrueFalseAndNumbersButNotEmptyText)
{
    const struct { const char *text; bool value; } cases[] = {{"-1", true}, {"1", true}, {"True", true}, {"0", false},
                                                             {"False", false}};
    for (const auto &c : cases) {
        std::unique_ptr<TpdReportInfoLineList> l(
            read<TpdReportInfoLineList>(line({"1", "0", "Dat", "Дата", "", "", QString::fromLatin1(c.text)})));
        EXPECT_EQ(l->Items(0)->NotNull(), c.value) << c.text;
        EXPECT_EQ(l->Items(0)->IconIndex(), -1) << "a line without field 14";
    }
    EXPECT_EQ(failure<TpdReportInfoLineList>(line({"1", "0", "Dat", "Дата", "", "", ""})),
              QStringLiteral("Ошибка в файле t.list, строка 1: '' is not a valid boolean value"));
    // What the program writes reads back the same.
    std::unique_ptr<TpdReportInfoLineList> l(read<TpdReportInfoLineList>(
        line({"4", "3", " Dat ", "Дата", "Подсказка", "", "-1", "", "2", "10", "20", "5", "100", "Хинт", "7"})));
    TpdReportInfoLine *p = l->Items(0);
    QString text;
    p->WriteFields(text);
    EXPECT_EQ(text, line({"3", "Dat", "Дата", "Подсказка", "", "-1", "", "2", "10", "20", "5", "100", "Хинт", "7"}));
    EXPECT_EQ(p->InfoNum()->Name(), QStringLiteral("Поле2"));
}

TEST_F(ReportInfoTest, ChoosingAnotherKindClearsTheSettingReadingDoesNot)
{
    std::unique_ptr<TpdReportInfoBaseList> l(
        read<TpdReportInfoBaseList>(line({"1", "2", "Org", "Организация", "", "6001,TpdOrg,Name", "0", ""})));
    TpdReportInfoBase *p = l->Items(0);
    EXPECT_EQ(p->TypeObject()->Name(), QStringLiteral("Справочник"));
    EXPECT_EQ(p->Setting(), QStringLiteral("6001,TpdOrg,Name"));
    p->TypeObject()->SetName(QStringLiteral("Справочник"));
    EXPECT_EQ(p->Setting(), QStringLiteral("6001,TpdOrg,Name")) << "the same kind keeps it";
    p->TypeObject()->SetName(QStringLiteral("Строка"));
    EXPECT_EQ(p->Setting(), QString());
}

TEST_F(ReportInfoTest, ConstantWeightsUseTheDecimalSeparator)
{
    TFormatSettingsSaver saved;
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    std::unique_ptr<TpdReportInfoConstList> l(read<TpdReportInfoConstList>(
        line({"1", "1", "MAX_MDIWINDOWS", "Окна", "", "", "0", "", "1", "Общие", "0", "2.5", "True"})));
    TpdReportInfoConst *c = l->Items(0);
    EXPECT_EQ(c->Weight(), 2.5);
    EXPECT_TRUE(c->InMainForm());
    QString text;
    c->WriteFields(text);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\t1\tОбщие\t0\t2,5\t-1"))) << text.toStdString();
}

TEST_F(FormsTest, GlobalListsAreFoundInTheStoreOrUnderTheReportsFolder)
{
    QTemporaryDir dir;
    auto report = std::make_unique<TpdReportInfo>(MainSession());
    report->SetFormName(QStringLiteral("Balance"));
    EXPECT_EQ(GetReportsListFile(MainSession()), QStringLiteral("Reports.list"));
    EXPECT_EQ(GetNsiListFile(MainSession()), QStringLiteral("Nsi.list"));
    EXPECT_EQ(GetPrintReportFile(report.get()), QStringLiteral("Balance\\PrintReport.xml"));
    formsfx::setConstant(QStringLiteral("REPORTS_LIST"), QStringLiteral("My.list"));
    EXPECT_EQ(GetReportsListFile(MainSession()), QStringLiteral("My.list"));
    formsfx::setConstant(QStringLiteral("REPORTS_LIST"), QString());

    SetUseVeltraStore(false);
    formsfx::setConstant(QStringLiteral("REPORTS_FOLDER"), dir.path());
    report->SetFolderName(QStringLiteral("Fin"));
    EXPECT_EQ(GetReportsListFile(MainSession()), dir.path() + QStringLiteral("\\Reports.list"));
    EXPECT_EQ(GetPrintReportFile(report.get()), dir.path() + QStringLiteral("\\Fin\\Balance\\PrintReport.xml"));
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("Fin/Balance"))).exists());
    QFile f(dir.filePath(QStringLiteral("Const.list")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(toWin1251(line({"1", "1", "MAX_MDIWINDOWS", "Окна", "", "", "0", "", "1", "Общие", "0", "1", "0"})));
    f.close();
    LoadConstList();
    ASSERT_TRUE(ConstList());
    EXPECT_EQ(ConstList()->Items(0)->NameEng(), QStringLiteral("MAX_MDIWINDOWS"));
    FreeConstList();
    formsfx::setConstant(QStringLiteral("REPORTS_FOLDER"), QString());
    SetUseVeltraStore(true);
}
