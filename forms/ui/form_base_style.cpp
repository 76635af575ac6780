/*
 * Lets the user pick one of five window styles by position in a combo box and stores that position
 * through SetStyleController(). OK commits the main session and closes with mrOk; Cancel closes
 * without storing anything. ExecStyleController() runs the dialog and turns the result into a
 * bool.
 */
#include "form_base_style.h"
#include "form_base_db.h"
#include "form_params.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "refbooks_constants.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFormStyleConroller::TFormStyleConroller(QWidget *AOwner, const QString &Section) : TFormBase(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Настройка стилей"));
    auto *lay = new QVBoxLayout(this);
    cbStyleController = new QComboBox(this);
    cbStyleController->setObjectName(QStringLiteral("cbStyleController"));
    // The position in this list is the stored value, so reordering the items would change the
    // meaning of values already saved.
    cbStyleController->addItems({QStringLiteral("Стандарт"), QStringLiteral("Плоский"), QStringLiteral("Градиент"),
                                 QStringLiteral("Real"), QStringLiteral("Веб")});
    lay->addWidget(cbStyleController);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Отмена"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    lay->addLayout(buttons);
    // The current style is chosen at first; without a choice there is nothing to store.
    const int current = GetStyleController();
    // A stored value outside 0 to 4, such as 7, falls back to the first item. This runs before the
    // connect, so the handler is not called for it.
    cbStyleController->setCurrentIndex(current >= 0 && current < cbStyleController->count() ? current : 0);
    connect(cbStyleController, &QComboBox::currentIndexChanged, this,
            [this](int Index) { BitBtn1->setEnabled(Index >= 0); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        // An error is shown here and does not leave the slot; the window stays open for another
        // try.
        try {
            BitBtn1Click();
        } catch (const EVeltraError &e) {
            Ui().message(e.message(), UiMessageKind::Error);
        }
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });
}

void TFormStyleConroller::BitBtn1Click()
{
    const int index = cbStyleController->currentIndex();
    if (index < 0)
        return;
    if (!SetStyleController(index)) {
        // Ends the transaction of the failed attempt; the dialog stays open.
        MainSession()->Rollback();
        return; // the locked constant was reported
    }
    MainSession()->Commit();
    CloseWith(mrOk);
}

bool ExecStyleController()
{
    TFormStyleConroller w(ApplicationMainWindow(), QStringLiteral("DEF"));
    return w.exec() == mrOk;
}
