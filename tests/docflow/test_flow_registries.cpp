// The registries the modules fill at start-up: procedures of every kind,
// document dialogs and tool bars.
#include "error_of.h"
#include "flow_dialog_forms.h"
#include "flow_fixture.h"
#include "flow_proc_factory.h"
#include "flow_test_forms.h"
#include "form_veltra_bar.h"
#include <QMainWindow>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// Two entries whose names differ only in letter case are registered, and RunProc is called with a
// third spelling. The second entry would record its own call and return false, so both the list of
// calls and the result show that the first one ran.
TEST(FlowFactories, LookupIgnoresCaseAndTheFirstRegistrationWins)
{
    TFlowCheckFactory *f = TFlowCheckFactory::Instance();
    // The factory is shared by the whole process and may already hold entries, so positions are
    // counted from here: the two new ones land at before and before + 1.
    const int before = f->Count();
    QStringList calls;
    f->RegisterProc(QStringLiteral("CheckDocFirst"), [&](TFlowCheckArgs &a) {
        calls << QStringLiteral("first:") + a.Info + (a.Silent ? QStringLiteral(":silent") : QString());
        return a.DocID == 42;
    }, QStringLiteral("Проверка документа"), nullptr, QStringLiteral("$Revision:1.1$"));
    f->RegisterProc(QStringLiteral("checkdocfirst"), [&](TFlowCheckArgs &) {
        calls << QStringLiteral("second");
        return false;
    });

    TFlowCheckArgs args;
    args.Info = QStringLiteral("[Kod]=1");
    args.DocID = 42;
    args.Silent = true;
    EXPECT_TRUE(f->RunProc(QStringLiteral("CHECKDOCFIRST"), args));
    EXPECT_EQ(calls, QStringList{QStringLiteral("first:[Kod]=1:silent")});

    // Both registrations are kept and listed, in their order.
    ASSERT_EQ(f->Count(), before + 2);
    EXPECT_EQ(f->Names(before), QStringLiteral("CheckDocFirst"));
    EXPECT_EQ(f->Items(before)->Caption, QStringLiteral("Проверка документа"));
    EXPECT_EQ(f->Items(before)->Revision, QStringLiteral("$Revision:1.1$"));
    EXPECT_EQ(f->Names(before + 1), QStringLiteral("checkdocfirst"));
}

// The same name stands in both the close and the open registry, and the export registry holds a
// name the others lack. Each call must find its entry in the registry it is made on, with that
// kind's own argument type and result.
TEST(FlowFactories, KindsAreSeparateRegistriesWithTheirOwnArguments)
{
    TFlowCloseFactory::Instance()->RegisterProc(QStringLiteral("SharedStep"), [](TFlowCloseArgs &a) {
        a.Stop = a.ProcessInID == 7;
        return true;
    });
    TFlowOpenFactory::Instance()->RegisterProc(QStringLiteral("SharedStep"), [](TFlowOpenArgs &a) { a.Stop = false; });
    TFlowExportFactory::Instance()->RegisterProc(QStringLiteral("ExportOnly"), [](TFlowExportArgs &a) {
        // The identifiers arrive by name, whichever order a caller thinks of.
        return a.DocID * 1000 + a.TargetID;
    });

    TFlowCloseArgs close;
    close.ProcessInID = 7;
    EXPECT_TRUE(TFlowCloseFactory::Instance()->RunProc(QStringLiteral("sharedstep"), close));
    EXPECT_TRUE(close.Stop);
    TFlowOpenArgs open;
    // Set to true beforehand because the open entry clears the flag: a false afterwards can only
    // come from that entry having run.
    open.Stop = true;
    TFlowOpenFactory::Instance()->RunProc(QStringLiteral("SharedStep"), open);
    EXPECT_FALSE(open.Stop) << "the open entry of the same name ran, not the close one";

    TFlowExportArgs exp;
    exp.DocID = 5;
    exp.TargetID = 9;
    // 5 * 1000 + 9 gives 5009, while swapped identifiers would give 9005, so the sum also shows
    // that each value stayed in its own field.
    EXPECT_EQ(TFlowExportFactory::Instance()->RunProc(QStringLiteral("ExportOnly"), exp), 5009);
    EXPECT_EQ(errorOf([] { TFlowCloseFactory::Instance()->GetProc(QStringLiteral("ExportOnly")); }),
              QStringLiteral("Процедура ExportOnly не найдена. Проверьте настройку операции."));
}

TEST(FlowFactories, AMissingNameRaisesTheSetupMessage)
{
    const struct
    {
        QString name, message;
    } cases[] = {
        {QStringLiteral("Nope"), QStringLiteral("Процедура Nope не найдена. Проверьте настройку операции.")},
        // An entry without a procedure name fails the same way, with two blanks.
        {QString(), QStringLiteral("Процедура  не найдена. Проверьте настройку операции.")},
    };
    for (const auto &c : cases) {
        // The arguments are left as constructed: the lookup fails first, so no procedure gets to
        // read them.
        TFlowTimerArgs args;
        EXPECT_EQ(errorOf([&] { TFlowUpdateFactory::Instance()->RunProc(c.name, args); }), c.message);
    }
}

// AccessInstance takes a request number: 0 returns the current factory, 2 lets go of it and
// returns null, and 5 is refused with an error. After request 2, Instance makes a new factory.
TEST(FlowFactories, InstanceRequests)
{
    TFlowWireFactory *first = TFlowWireFactory::Instance();
    EXPECT_EQ(TFlowWireFactory::AccessInstance(0), first);
    first->RegisterProc(QStringLiteral("CloseToWireClass"), [](TFlowWireArgs &) { return true; });

    // Forgotten, the factory gives way to a new, empty one.
    EXPECT_EQ(TFlowWireFactory::AccessInstance(2), nullptr);
    // The first factory is still alive here, so the two addresses must differ. Had it been freed
    // before, the allocator could have handed out the same address again.
    TFlowWireFactory *second = TFlowWireFactory::Instance();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->Count(), 0);
    EXPECT_EQ(second->FindItem(QStringLiteral("CloseToWireClass")), nullptr);
    // Request 2 dropped the factory without destroying it, so the old object is freed by hand. Its
    // destructor must leave the current instance alone, which by now is the second factory.
    delete first;
    EXPECT_EQ(TFlowWireFactory::AccessInstance(0), second) << "freeing the forgotten one leaves the new one";

    EXPECT_EQ(errorOf([] { TFlowWireFactory::AccessInstance(5); }), QStringLiteral("Illegal request 5 in AccessInstance"));
    EXPECT_EQ(errorOf([] { TFlowWireFactory direct; }),
              QStringLiteral("Access class TFlowWireFactory through Instance only"));
}

TEST(DialogForms, RegistrationLookupAndRemoval)
{
    const TFormClass *dlg = TFormClassOf<TFormFlowTestMdi>();
    RegisterDialogForm(dlg, QStringLiteral("Тестовый документ"));
    EXPECT_EQ(FindDialogForm(QStringLiteral("tformflowtestmdi")), dlg);
    EXPECT_TRUE(DialogFormCaptions().contains(QStringLiteral("TFormFlowTestMdi=Тестовый документ")));

    // Taken before the second registration of the same class, to show that the refusal changes
    // nothing: the list keeps its length and the first caption stays.
    const int count = DialogFormList().size();
    EXPECT_EQ(errorOf([&] { RegisterDialogForm(dlg, QStringLiteral("Другой")); }),
              QStringLiteral("Класс TFormFlowTestMdi уже зарегистрирован"));
    EXPECT_EQ(DialogFormList().size(), count);
    EXPECT_EQ(GetDialogFormCaption(QStringLiteral("TFormFlowTestMdi")), QStringLiteral("Тестовый документ"));

    // After removal a lookup has two outcomes: with true as the second argument it returns null,
    // and without it the missing form is an error.
    UnregisterDialogForm(dlg);
    EXPECT_EQ(FindDialogForm(QStringLiteral("TFormFlowTestMdi"), true), nullptr);
    EXPECT_EQ(errorOf([] { FindDialogForm(QStringLiteral("TFormFlowTestMdi")); }),
              QStringLiteral("Форма TFormFlowTestMdi не найдена \r\nили не загружена соответствующая библиотека."));
    EXPECT_FALSE(DialogFormCaptions().contains(QStringLiteral("TFormFlowTestMdi=Тестовый документ")));

    // A removed class can be registered again, under another caption. It is then taken out once
    // more, so that the shared list does not keep a test form.
    RegisterDialogForm(dlg, QStringLiteral("Снова"));
    EXPECT_EQ(FindDialogForm(QStringLiteral("TFormFlowTestMdi")), dlg);
    UnregisterDialogForm(dlg);

    EXPECT_EQ(FindDialogForm(QString(), true), nullptr);
    EXPECT_EQ(errorOf([] { FindDialogForm(QString()); }), QStringLiteral("Не подвязана диалоговая форма."));
}

TEST(BarFactory, BuildsEveryRegisteredBarInOrder)
{
    TVeltraBarFactory *f = TVeltraBarFactory::Instance();
    QMainWindow main;
    QStringList built;
    // Makes a builder for one bar. Name is captured by copy because the parameter is gone once bar
    // returns, while built is captured by reference so that the calls write into the test's own
    // list.
    auto bar = [&](const QString &Name) {
        return [&built, Name](QMainWindow *BarManager) {
            built << Name;
            BarManager->addToolBar(Name);
        };
    };
    f->RegisterBar(QStringLiteral("ShowBarCrm"), bar(QStringLiteral("Фильтр")));
    f->RegisterBar(QStringLiteral("ShowBarStock"), bar(QStringLiteral("Склад")));
    // Unlike the procedure lookup, where the first entry of a name hides later ones, this factory
    // runs its entries one by one, so the repeated name adds a third bar.
    f->RegisterBar(QStringLiteral("ShowBarCrm"), bar(QStringLiteral("Фильтр 2")));
    f->CreateBars(&main);
    EXPECT_EQ(built, (QStringList{QStringLiteral("Фильтр"), QStringLiteral("Склад"), QStringLiteral("Фильтр 2")}))
        << "a name registered twice builds twice";
    // addToolBar makes the main window the parent of the bar, so the bars can be counted among its
    // children.
    EXPECT_EQ(main.findChildren<QToolBar *>().size(), 3);

    // Forgotten, the factory gives way to an empty one that builds nothing.
    TVeltraBarFactory::AccessInstance(2);
    TVeltraBarFactory *fresh = TVeltraBarFactory::Instance();
    EXPECT_NE(fresh, f);
    // Emptied first, so that anything found in the list after the next CreateBars must have come
    // from the fresh factory.
    built.clear();
    fresh->CreateBars(&main);
    EXPECT_TRUE(built.isEmpty());
    delete f;
    EXPECT_EQ(TVeltraBarFactory::AccessInstance(0), fresh);
    EXPECT_EQ(errorOf([] { TVeltraBarFactory::AccessInstance(3); }), QStringLiteral("Illegal request 3 in AccessInstance"));
    EXPECT_EQ(errorOf([] { TVeltraBarFactory direct; }),
              QStringLiteral("Access class TVeltraBarFactory through Instance only"));
}

class FinProcessIn : public flowfx::FlowTest
{
};

TEST_F(FinProcessIn, TheCommonConstantSwitchesFinanceInProcesses)
{
    EXPECT_FALSE(IsFinProcessIn()) << "an absent constant reads as empty";
    ASSERT_TRUE(SetFinProcessIn(true));
    EXPECT_TRUE(IsFinProcessIn());
    // Committed before the query, so that the stored row is visible whichever session reads it.
    session->Commit();
    // Reads the table directly: switching on stores the text 1 under this code with indication 0,
    // which a check through IsFinProcessIn alone would not show.
    EXPECT_EQ(valueOf(QStringLiteral("select fvalue from constants where kod = 'IS_FIN_PROCESS_IN' and indication = 0"))
                  .toString(),
              QStringLiteral("1"));
    ASSERT_TRUE(SetFinProcessIn(false));
    EXPECT_FALSE(IsFinProcessIn());
}

} // namespace
