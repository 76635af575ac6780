#include "form_veltra_objects.h"
#include "flow_dialog_forms.h"
#include "form_registry.h"
#include "fw_pd_object.h"
#include "grid_view.h"
#include "main_form.h"
#include "fw_pd_list_dataset.h"
#include "sys_helpers.h"
#include "sys_tree.h"
#include "veltra_error.h"
#include <QAction>
#include <QMenu>
#include <memory>

namespace {
QString S(const char *Text) { return QString::fromUtf8(Text); }

// A read-only column with the dataset field it shows.
void addColumn(TFormBaseCxGrid *Window, const char *Field, const char *Caption, int Width, bool Visible = true,
               FieldType Type = FieldType::String)
{
    GridColumn c;
    c.name = c.fieldName = QString::fromLatin1(Field);
    c.caption = S(Caption);
    c.width = Width;
    c.visible = Visible;
    c.readOnly = true;
    Window->Grid->columns()->addColumn(c);
    Window->FDataset->AddField(c.fieldName, Type);
}

// The entry's class among the registered ones: the identifier is its position.
const TFormClass *entryClass(TFormBaseCxGrid *Window, const QList<const TFormClass *> &Registered)
{
    auto *e = qobject_cast<TpdVeltraObject *>(Window->CurrentObject());
    return e ? Registered.value(int(e->GetID()), nullptr) : nullptr;
}
} // namespace

TFormVeltraObjectBase::TFormVeltraObjectBase(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    ListMode = 1;
    addColumn(this, "Name", "Название", 200);
    addColumn(this, "PDClass", "PD класс", 150);
    addColumn(this, "Table", "Таблица", 120);
    addColumn(this, "Info", "Примечание", 200);
    addColumn(this, "Version", "Версия", 80);
    if (!FDataset->FindField(S("ID")))
        FDataset->AddField(S("ID"), FieldType::LargeInt);
    addColumn(this, "TypeObject.Name", "Тип", 120, false);
    // What the program registered is only looked at here.
    for (QAction *a : {aInsert, aEdit, aCopy, aDelete, aSave}) {
        a->setVisible(false);
        disconnect(a, &QAction::triggered, this, nullptr);
    }
    btNotUsed = new QAction(S("Только неиспользуемые"), this);
    btNotUsed->setObjectName(S("btNotUsed"));
    btNotUsed->setCheckable(true);
    pmMainMenu->addSeparator();
    pmMainMenu->addAction(btNotUsed);
    connect(btNotUsed, &QAction::triggered, this, [this] { RefreshExecute(true); });
    resize(860, 460);
}

bool TFormVeltraObjectBase::OnlyUnused() const { return btNotUsed->isChecked(); }

const QMetaObject *TFormVeltraObjectBase::ModeClass() const
{
    const QString name = GetParams() ? GetParams()->ModeValue.toString() : QString();
    const QMetaObject *c = FindPDClass(name);
    if (!c)
        throw EVeltraError(S("ПД объект ") + name + S(" не найден."));
    return c;
}

// ---- list windows

TFormVeltraMdi::TFormVeltraMdi(QWidget *AOwner, const QString &Section) : TFormVeltraObjectBase(AOwner, Section)
{
    setWindowTitle(S("Велтра3 - MDI формы"));
    addColumn(this, "TreeNum", "Узел дерева", 80, true, FieldType::Integer);
    addColumn(this, "LibraryName", "Библиотека", 100);
    OnForm = [this] { aFormExecute(); };
}

void TFormVeltraMdi::CreateListForMode()
{
    List = TpdVeltraObjectList::CreateMdiForms(GetSession(), ListMode == 2, OnlyUnused());
}

void TFormVeltraMdi::aFormExecute()
{
    auto *e = qobject_cast<TpdVeltraObject *>(CurrentObject());
    const TFormClass *c = entryClass(this, FormClassList());
    if (!e || !c)
        return;
    if (e->TreeNum() != 0) {
        TpdTree *node = FindTreeNode(e->TreeNum());
        if (node && MainForm()) {
            MainForm()->OpenNodeForm(node);
            return;
        }
        throw EVeltraError(S("Данной формы нет в дереве."));
    }
    std::unique_ptr<QObject> made(c->Create(nullptr, S("DEF")));
    if (auto *w = qobject_cast<QDialog *>(made.get()))
        w->exec();
}

// ---- dialogs

TFormVeltraFormDlg::TFormVeltraFormDlg(QWidget *AOwner, const QString &Section) : TFormVeltraObjectBase(AOwner, Section)
{
    setWindowTitle(S("Велтра3 - диалоговые формы"));
    OnForm = [this] { aFormExecute(); };
}

void TFormVeltraFormDlg::CreateListForMode()
{
    List = TpdVeltraObjectList::CreateDialogForms(GetSession(), ListMode == 2 ? ModeClass() : nullptr, OnlyUnused());
}

void TFormVeltraFormDlg::aFormExecute()
{
    const TFormClass *c = entryClass(this, DialogFormList());
    if (!c)
        return;
    // Without an object or parameters the dialog opens empty.
    std::unique_ptr<QObject> made(c->Create(nullptr, S("DEF")));
    if (auto *w = qobject_cast<QDialog *>(made.get()))
        w->exec();
}

// ---- print forms

TFormVeltraReport::TFormVeltraReport(QWidget *AOwner, const QString &Section) : TFormVeltraObjectBase(AOwner, Section)
{
    setWindowTitle(S("Велтра3 - печатные формы"));
}

void TFormVeltraReport::CreateListForMode()
{
    List = TpdVeltraObjectList::CreateReportForms(GetSession(), ListMode == 2 ? ModeClass() : nullptr, OnlyUnused());
}

void registerVeltraObjectWindows()
{
    RegisterFormClass(TFormClassOf<TFormVeltraFormDlg>(), S("Велтра3 - диалоговые формы"));
    RegisterFormClass(TFormClassOf<TFormVeltraMdi>(), S("Велтра3 - MDI формы"));
    RegisterFormClass(TFormClassOf<TFormVeltraReport>(), S("Велтра3 - печатные формы"));
}
