#pragma once
// The finance windows on the money fixture's database: the program's
// registrations, the task-tree nodes of the windows and of the books they
// choose from, the shipped scripts, and a session logged in as the
// administrator Chief.
#include "books_ui_fixture.h"
#include "fin_money_fixture.h"
#include "finance_ui_register.h"
#include "form_base_cxgrid.h"
#include "form_services_ui.h"
#include "forms_register.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "refbooks_ui_register.h"
#include "shipped_store.h"
#include "sys_tree.h"
#include "ui_service.h"
#include <QApplication>
#include <QTemporaryDir>

namespace finuifx {

class FinWindowsTest : public finfx::MoneyTest
{
protected:
    static void SetUpTestSuite()
    {
        FinanceTest::SetUpTestSuite();
        registerFormsModule();
        registerFormsUiModule();
        registerRefbooksUiModule();
        registerFinanceUiModule();
        VeltraStore().Clear();
        testfx::loadShippedStore(QStringLiteral(VELTRA_RESOURCES_DIR));
        std::unique_ptr<TSDSession> s(open());
        testfx::addAdministrator(s.get());
        s->Commit();
        s->Disconnect();
        for (const auto &[num, form] : {std::pair{12032, "TFormFinDebt"}, std::pair{12003, "TFormFinContractParented"},
                                        std::pair{6001, "TFormOrg"}, std::pair{6009, "TFormCurrency"},
                                        std::pair{12004, "TFormBalanceArticle"}, std::pair{12015, "TFormFinArticle"},
                                        std::pair{1244, "TFormBankService"}, std::pair{6046, "TFormOrgBankAcc"},
                                        std::pair{12002, "TFormWireBalanceArticle"}, std::pair{1249, "TFormWireNSIDict"},
                                        std::pair{11001, "TFormScsSpUslugi"}, std::pair{12014, "TFormFinFoundation"},
                                        std::pair{6037, "TFormTypePay"}, std::pair{12039, "TFormFinAnalytics"},
                                        std::pair{12086, "TFormMainOrg"}, std::pair{6040, "TFormSequences"},
                                        std::pair{6045, "TFormTmc"}, std::pair{19137, "TFormFinDiscountType"}})
            claimBookNode(num, QString::fromLatin1(form));
    }

    void SetUp() override
    {
        MoneyTest::SetUp();
        login(QStringLiteral("Chief"));
        LoadTaskTree();
        // The windows keep their layouts here, as in an installation.
        ASSERT_TRUE(m_forms.isValid());
        ASSERT_TRUE(SetFormFolder(m_forms.path()));
    }

    // The window W opened as a chooser opens it: in list mode Mode with Value.
    template <class W> std::unique_ptr<W> openInMode(int Num, int Mode, const QVariant &Value)
    {
        m_params = std::make_unique<TParamsCxGrid>();
        m_params->Session = session;
        m_params->Tree = FindRefBookNode(Num);
        m_params->ListMode = Mode;
        m_params->ModeValue = Value;
        auto w = std::make_unique<W>(nullptr, QStringLiteral("DEF"));
        w->SetParams(m_params.get());
        w->show();
        QApplication::processEvents();
        return w;
    }

    // The texts of column Field in the grid's order.
    static QStringList column(TFormBaseCxGrid *W, const char *Field)
    {
        GridDataController *c = W->Grid->controller();
        const int col = W->Grid->columns()->indexOfField(QString::fromLatin1(Field));
        QStringList out;
        for (int p = 0; p < c->dataRowCount(); ++p)
            out << c->sourceDisplayText(c->sourceRowAt(p), col);
        return out;
    }

    std::unique_ptr<TParamsCxGrid> m_params;
    QTemporaryDir m_forms;
};

} // namespace finuifx
