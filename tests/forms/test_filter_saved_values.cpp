// Saved filter values meet SQL: a "Settings.list" written by hand with
// hostile values of every kind that reaches the filter script, read by the
// filter panel of a list window as it opens, leaves the rows the user may
// see as they are.
#include "codepage.h"
#include "filter_frame.h"
#include "form_base_cxgrid.h"
#include "form_base_dbgrid.h"
#include "form_registry.h"
#include "form_settings.h"
#include "forms_fixture.h"
#include "fw_main_session.h"
#include "grid_source.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <memory>

namespace {

template <class Base> class TFormSavedT : public Base
{
public:
    TFormSavedT(QWidget *AOwner, const QString &Section) : Base(AOwner, Section) {}
    static const QMetaObject *GetPDClass() { return &TpdFormTItem::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFormTItemList::staticMetaObject; }
};

// The newer window with the vertical-grid panel, the newer one with the
// free-layout panel, the older one with the tree-list panel.
class TFormSavedGridT : public TFormSavedT<TFormBaseCxGrid>
{
    Q_OBJECT
    VELTRA_FORM(TFormSavedGridT)
public:
    using TFormSavedT::TFormSavedT;
};

class TFormSavedCtlT : public TFormSavedT<TFormBaseCxGrid>
{
    Q_OBJECT
    VELTRA_FORM(TFormSavedCtlT)
public:
    using TFormSavedT::TFormSavedT;
};

class TFormSavedOldT : public TFormSavedT<TFormBaseDBGrid>
{
    Q_OBJECT
    VELTRA_FORM(TFormSavedOldT)
public:
    using TFormSavedT::TFormSavedT;
};

// id, kind, NameEng, Name, Info, Setting, NotNull, Filter, InfoNum, Left, Top, LeftLabel, Width, Hint
const char *kDefinition[] = {
    "1\t0\tS\tСтрока\t\t\t0\t\t\t120\t10\t10\t150\t",
    "2\t1\tN\tЧисло\t\t\t0\t\t\t120\t40\t10\t150\t",
    "3\t2\tR\tСправочник\t\t6998,TpdFormTItem,Name\t0\t\t\t120\t70\t10\t150\t",
    "4\t3\tD\tДата\t\t\t0\t\t\t120\t100\t10\t150\t",
    "5\t6\tE\tПеречисление\t\tВсе,Открытые,Закрытые\t0\t\t\t120\t130\t10\t150\t",
    "6\t7\tM\tМножество\t\t6998,TpdFormTItem,Name\t0\t\t\t400\t10\t300\t150\t",
    "7\t9\tP\tВыпадающий\t\tTpdFormTItem,Name\t0\ta.kod between 2401 and 2409\t\t400\t40\t300\t150\t",
};

// Each value joins the condition as a careful script joins it: texts
// quoted, numbers and identifiers as they come.
const char *kScript =
    "begin Result := '';"
    " if S <> '' then Result := Result + ' and name like ' + QuotedStr(S);"
    " if N <> 0 then Result := Result + ' and kod >= ' + SqlFloat(N);"
    " if R <> '0' then Result := Result + ' and id = ' + R;"
    " if D <> 0 then Result := Result + ' and dat >= ' + QuotedStr(DateToStr(D));"
    " if E > 0 then Result := Result + ' and kod > ' + IntToStr(E);"
    " if M <> '' then Result := Result + ' and id in ' + M;"
    " if P <> '0' then Result := Result + ' and id = ' + P; end.";

class FilterSavedValuesTest : public ListFormsTest
{
protected:
    static void SetUpTestSuite()
    {
        ListFormsTest::SetUpTestSuite();
        RegisterFormClass(TFormClassOf<TFormSavedGridT>(), QStringLiteral("Сохранённые значения, сетка"));
        RegisterFormClass(TFormClassOf<TFormSavedCtlT>(), QStringLiteral("Сохранённые значения, поля"));
        RegisterFormClass(TFormClassOf<TFormSavedOldT>(), QStringLiteral("Сохранённые значения, старое"));
    }
    // The window's files: its columns, its list of codes 2401..2409 under the
    // window's condition, the parameters and their script.
    void storeWindow(const QString &Form, const QString &ParamsFile)
    {
        store(Form, Form + QStringLiteral(".column"), QStringLiteral("1\tНаименование\tNAME\t220\t\t0\t1\n"));
        store(Form, QStringLiteral("0.sqlib"),
              QStringLiteral("var w: String; begin w := GetFilterStr; if w <> '' then w := '(' + w + ') and ';"
                             " Result := 'select id, name from formt_item where ' + w + 'kod between 2401 and 2409 "
                             "order by kod'; end."));
        QStringList lines;
        for (const char *l : kDefinition)
            lines << QString::fromUtf8(l);
        store(Form, Form + ParamsFile, lines.join(QLatin1Char('\n')));
        store(Form, Form + QStringLiteral(".filter.sql"), QString::fromUtf8(kScript));
    }
    static void writeSaved(const QString &Form, const QString &Line)
    {
        QFile f(GetFormSettingsFile(Form) + QStringLiteral("/Settings.list"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(toWin1251(QString(Line).replace(QLatin1Char('|'), QLatin1Char('\t')) + QStringLiteral("\r\n")));
    }
    static QStringList rows(TFormBaseCxGrid *W)
    {
        QStringList names;
        QAbstractItemModel *m = W->GridModel();
        if (!m)
            return {QStringLiteral("<не загружен>")};
        while (m->canFetchMore(QModelIndex()))
            m->fetchMore(QModelIndex());
        for (int r = 0; r < m->rowCount(); ++r)
            names << m->index(r, gridSourceColumn(m, QStringLiteral("NAME"))).data(Qt::EditRole).toString();
        return names;
    }
};

} // namespace

TEST_F(FilterSavedValuesTest, HostileSavedValuesNeverWidenTheRows)
{
    formsfx::addItemAs(QStringLiteral("Ann"), QStringLiteral("Анны первая"), 2401);
    const TObjectID second = formsfx::addItemAs(QStringLiteral("Ann"), QStringLiteral("Анны вторая"), 2402);
    formsfx::addItemAs(QStringLiteral("Bob"), QStringLiteral("Боба"), 2403);
    MainSession()->Commit();
    const QStringList anns{QStringLiteral("Анны первая"), QStringLiteral("Анны вторая")};
    // A line of the file (tabs as "|") and the rows the list shows with it.
    struct Case
    {
        QString line;
        QStringList shown;
    };
    const QList<Case> cases = {
        {"S|%' or owner = 'Bob", {}},
        {"N|1) or (1=1", anns},
        {"R|Анны первая|0) or (1=1", anns},
        {"R|Анны первая|0 or 1=1", anns},
        {"D|1) or (1=1", anns},
        {"E|1) or (1=1|1) or (1=1", anns},
        {"M|Боба|0) or (1=1|" + QString::number(second) + " or 1=1", anns},
        {"P|1) or (1=1", anns},
        // What the user chose stays chosen.
        {"R|Анны вторая|" + QString::number(second), {QStringLiteral("Анны вторая")}},
    };
    struct Form
    {
        const TFormClass *cls;
        const char *paramsFile;
    };
    const Form forms[] = {{TFormClassOf<TFormSavedGridT>(), ".filter"},
                          {TFormClassOf<TFormSavedCtlT>(), ".filter_control"},
                          {TFormClassOf<TFormSavedOldT>(), ".filter"}};
    int num = 9501;
    for (const Form &f : forms) {
        const QString form = f.cls->ClassName();
        storeWindow(form, QString::fromLatin1(f.paramsFile));
        TpdTree *node = formsfx::addNode(form, num++, form);
        for (const Case &c : cases) {
            SCOPED_TRACE(form.toStdString() + ": " + c.line.toStdString());
            writeSaved(form, c.line);
            std::unique_ptr<TFormBaseCxGrid> w(static_cast<TFormBaseCxGrid *>(f.cls->CreateMDI(nullptr, node, QString())));
            w->resize(760, 360);
            w->show();
            QApplication::processEvents();
            ASSERT_TRUE(w->FilterPanel.Frame());
            EXPECT_EQ(rows(w.get()), c.shown);
            w->close();
        }
    }
}

#include "test_filter_saved_values.moc"
