/*
 * Lists business trip certificates and edits one in a dialog. The dialog's fields are bound to the
 * document through Binder, so code that changes the document itself calls Binder->Refresh() to
 * show it. Names typed by hand go through resolve, which turns them into identifiers. The number
 * of days is not stored: it is computed from the two dates, and typing it moves the end date. A
 * chosen employee determines the post and locks the department and post fields.
 */
#include "fin_trip_windows.h"
#include "fin_money_dlg_controls.h"
#include "flow_default_procs.h"
#include "flow_dialog_forms.h"
#include "form_registry.h"
#include "form_services_ui.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "sprstd_grid_helpers.h"
#include "sprstd_pd_pdr.h"
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

using namespace finui;

namespace {
QVariant id(qint64 Value) { return QVariant::fromValue<qint64>(Value); }
} // namespace

// ---- the list

TFormFinKomandirovkaDoc::TFormFinKomandirovkaDoc(QWidget *AOwner, const QString &Section)
    : TFormFlowDocNumDat(AOwner, Section)
{
    setWindowTitle(S("Командировочные удостоверения"));
    GridColumnSet *cols = Grid->columns();
    cols->beginUpdate();
    // The number column comes from the base list and may be absent; sorting it downwards puts the
    // highest numbers on top.
    if (const int num = cols->indexOfField(S("Num")); num >= 0) {
        GridColumn &c = cols->edit(num);
        c.caption = S("№");
        c.sortOrder = GridSortOrder::Descending;
        c.sortIndex = 0;
    }
    cols->addColumn(BookColumn("Mol.People.Name", "Сотрудник", 180, true));
    cols->addColumn(BookColumn("Pdr.Name", "Подразделение", 150, true));
    cols->addColumn(BookColumn("Post.Name", "Должность", 150, true, false));
    cols->addColumn(BookColumn("City.Name", "в город", 120, true));
    cols->addColumn(BookColumn("DatBeg", "с", 80, true));
    cols->addColumn(BookColumn("DatEnd", "по", 80, true));
    cols->addColumn(BookColumn("PrikazNum", "№", 60, true));
    cols->addColumn(BookColumn("PrikazDat", "Дата", 80, true));
    cols->addColumn(BookColumn("ConditionName", "Состояние", 90, true, false));
    cols->changed(false);
    cols->endUpdate();
    // Declared after the columns have been added, so the fields of the new columns are included.
    declareColumnFields(this);
    aCopy->setVisible(true);
    resize(960, 460);
}

// Tag words and dollar signs are stripped, so the own "$Revision:1.0$" leaves "1.0", joined to the
// inherited text without a separator.
QString TFormFinKomandirovkaDoc::GetRevision()
{
    QString r = TFormFlowDocNumDat::GetRevision() + QStringLiteral("$Revision:1.0$");
    r.remove(QRegularExpression(QStringLiteral("Revision:"), QRegularExpression::CaseInsensitiveOption));
    r.remove(QLatin1Char('$'));
    return r;
}

// ---- the dialog

TFormFinKomandirovkaDocDlg::TFormFinKomandirovkaDocDlg(QWidget *AOwner, const QString &Section)
    : TFormBaseDB(AOwner, Section)
{
    setWindowTitle(S("Командировочное удостоверение"));
    auto *lay = new QVBoxLayout(ClientArea);
    auto *form = new QFormLayout;
    lay->addLayout(form);
    lay->addStretch(1);
    const auto date = [this, form](const char *Name, const char *Caption, const char *Field) {
        auto *e = new TqdlDBDateEdit(ClientArea);
        e->setObjectName(S(Name));
        form->addRow(S(Caption), e);
        Bind(e, S(Field));
        return e;
    };
    const auto text = [this, form](const char *Name, const char *Caption, const char *Field) {
        TqdlDBEdit *e = edit(ClientArea, Name);
        form->addRow(S(Caption), e);
        Bind(e, S(Field));
        return e;
    };
    // Field is the path of the name shown, IdField the property that holds the identifier; the
    // chooser gets the latter with the book and its list mode.
    const auto book = [this, form](const char *Name, const char *Caption, const char *Field, const char *IdField,
                                   int Book, int ListMode) {
        TqdlDBButtonEdit *e = chooser(ClientArea, Name, IdField, Book, ListMode);
        form->addRow(S(Caption), e);
        Bind(e, S(Field));
        return e;
    };
    edNum = text("edNum", "Номер", "Num");
    edDat = date("edDat", "Дата", "Dat");
    edMol = book("edMol", "Сотрудник", "Mol.People.Name", "MolId", 6039, 14);
    edPdr = book("edPdr", "Подразделение", "Pdr.Name", "PdrId", 6002, 9);
    edPost = book("edPost", "Должность", "Post.Name", "PostId", 6023, 3);
    edOrg = book("edOrg", "Организация", "Org.Name", "OrgId", 6001, 9);
    edCity = book("edCity", "Город", "City.Name", "CityId", 6028, 2);
    edCountry = book("edCountry", "Страна", "Country.Name", "CountryId", 6026, 2);
    edDatBeg = date("edDatBeg", "С", "DatBeg");
    edDatEnd = date("edDatEnd", "По", "DatEnd");
    // A plain edit that is not bound, since the days are derived from the dates; showDays and
    // DaysChanged keep the two in step.
    edDays = new QLineEdit(ClientArea);
    edDays->setObjectName(S("edDays"));
    form->addRow(S("Дней"), edDays);
    edInfoKom = text("edInfoKom", "Цель", "InfoKom");
    edPrikazNum = text("edPrikazNum", "Приказ №", "PrikazNum");
    edPrikazDat = date("edPrikazDat", "Дата приказа", "PrikazDat");
    edInfoDoc = text("edInfoDoc", "Документ", "InfoDoc");
    btPrint = new QPushButton(S("Печать"), ButtonPanel);
    btPrint->setObjectName(S("btPrint"));
    if (auto *buttons = qobject_cast<QBoxLayout *>(ButtonPanel->layout()))
        buttons->insertWidget(0, btPrint);
    connect(btPrint, &QPushButton::clicked, this, [this] { RunGuarded([this] { PrintClick(); }); });

    edDays->installEventFilter(this);
    connect(edDays, &QLineEdit::editingFinished, this, [this] { RunGuarded([this] { DaysChanged(); }); });
    // Whatever moved the end, the days follow it.
    connect(Binder, &TFormBinder::Changed, this, [this](QObject *) { DatEndChanged(); });
    connect(edMol->lineEdit(), &QLineEdit::editingFinished, this, [this] { RunGuarded([this] { MolExit(); }); });

    // A typed name is looked up in its book.
    const auto typed = [this](TqdlDBButtonEdit *Edit, int Book, int Mode, bool Mark, auto Set, auto Value) {
        // textEdited fires for the user's typing but not for setText, so a refresh or a choice
        // written into the field by code starts no lookup.
        connect(Edit->lineEdit(), &QLineEdit::textEdited, Edit, [Edit] { Edit->setProperty("typed", true); });
        connect(Edit->lineEdit(), &QLineEdit::editingFinished, this, [this, Edit, Book, Mode, Mark, Set, Value] {
            if (!Edit->property("typed").toBool() || !Trip() || GetEditMode() == emView)
                return;
            // Cleared before the lookup: if the lookup takes the focus and editingFinished fires
            // again, the same text is not looked up twice.
            Edit->setProperty("typed", false);
            RunGuarded([&] {
                resolve(Edit, Book, Mode, Value(), Mark, [this, Set](TObjectID ID) { (Trip()->*Set)(ID); });
            });
        });
    };
    // Returns a function and not the text, so the text is read when the field is left and not
    // while the dialog is being built.
    const auto text0 = [](TqdlDBButtonEdit *E) { return [E] { return QVariant(E->lineEdit()->text()); }; };
    // The employee lookup also passes the document's current department, read at the moment of the
    // lookup.
    typed(edMol, 6039, 14, true, &TpdFinKomandirovkaDoc::SetMolId,
          [this] { return QVariant(QVariantList{edMol->lineEdit()->text(), id(Trip()->PdrId())}); });
    typed(edOrg, 6001, 9, true, &TpdFinKomandirovkaDoc::SetOrgId, text0(edOrg));
    typed(edPdr, 6002, 9, true, &TpdFinKomandirovkaDoc::SetPdrId, text0(edPdr));
    typed(edPost, 6023, 3, true, &TpdFinKomandirovkaDoc::SetPostId, text0(edPost));
    typed(edCity, 6028, 2, true, &TpdFinKomandirovkaDoc::SetCityId, text0(edCity));
    // The country passes false for Mark, so its lookup does not call MarkModified, unlike the
    // others here.
    typed(edCountry, 6026, 2, false, &TpdFinKomandirovkaDoc::SetCountryId, text0(edCountry));
    // Key presses arrive at the inner line edit, so the filter sits there; eventFilter compares
    // against the same object.
    edPost->lineEdit()->installEventFilter(this);
    resize(520, 620);
}

// Set receives whatever identifier the lookup returns, 0 included. The refresh afterwards replaces
// the typed text with the name of the object now in the document.
void TFormFinKomandirovkaDocDlg::resolve(TqdlDBButtonEdit *Edit, int Book, int ListMode, const QVariant &Value, bool Mark,
                                         const std::function<void(TObjectID)> &Set)
{
    const QString text = Edit->lineEdit()->text();
    const TObjectID found = GetRefBookID(Book, ListMode, Value, 0, QVariant(), text, false);
    Set(found);
    if (Mark)
        MarkModified();
    Binder->Refresh();
}

// Both end days count: the 10th to the 12th gives 12 - 10 + 1 = 3, and a single day gives 1.
// Rounding down drops the time of day, which could otherwise shift the result.
int TFormFinKomandirovkaDocDlg::DaysOf(TDateTime Beg, TDateTime End)
{
    return int(std::floor(End) - std::floor(Beg)) + 1;
}

// Saves the document but puts its modified flag back as it was, so an intermediate save does not
// change what the dialog knows about unsaved changes.
void TFormFinKomandirovkaDocDlg::saveQuietly()
{
    TpdFinKomandirovkaDoc *t = Trip();
    const bool modified = t->Modified();
    t->Save();
    t->SetModified(modified);
}

// With an employee chosen the post is taken from the employee, so neither field may be edited by
// hand. Call it again after MolId or the document changes, as nothing else updates the lock.
void TFormFinKomandirovkaDocDlg::lockPdrPost()
{
    TpdFinKomandirovkaDoc *t = Trip();
    const bool locked = GetEditMode() == emView || (t && t->MolId() != 0);
    edPdr->SetReadOnly(locked);
    edPost->SetReadOnly(locked);
}

void TFormFinKomandirovkaDocDlg::showDays()
{
    TpdFinKomandirovkaDoc *t = Trip();
    // A date of 0 means not set, and the days stay blank until both are known. setText also clears
    // the edit's modified flag, so DaysChanged does not take this text for the user's.
    edDays->setText(t && t->DatBeg() != 0 && t->DatEnd() != 0 ? QString::number(DaysOf(t->DatBeg(), t->DatEnd()))
                                                              : QString());
}

void TFormFinKomandirovkaDocDlg::InitDialog()
{
    TFormBaseDB::InitDialog();
    TpdFinKomandirovkaDoc *t = Trip();
    if (!t)
        return;
    const int mode = GetEditMode();
    // A new or copied document gets the working date and, unless numbers are entered by hand, the
    // next free number.
    if (mode == emInsert || mode == emCopy) {
        t->SetDat(GetDateWork());
        if (!t->IsManualNum())
            t->SetNum(t->GetNextNum());
        // A copy keeps the trip's other data but not the employee or the document text, which have
        // to be entered anew.
        if (mode == emCopy) {
            t->SetMolId(0);
            t->SetInfoDoc(QString());
        } else {
            // Where there is exactly one department or one post, it is filled in; with none or
            // several the user chooses.
            std::unique_ptr<TpdPdrList> pdr(TPDListCreate<TpdPdrList>::All(GetSession()));
            if (pdr->Count() == 1)
                t->SetPdrId(pdr->Items(0)->GetID());
            std::unique_ptr<TpdPostList> post(TPDListCreate<TpdPostList>::All(GetSession()));
            if (post->Count() == 1)
                t->SetPostId(post->Items(0)->GetID());
        }
        // The document is saved before the user enters anything, so it is already in the session
        // while the dialog is open.
        t->Save();
    }
    Binder->Refresh();
    showDays();
    edDays->setReadOnly(mode == emView);
    // Comes last because it reads MolId: a copy has just lost its employee, so its department and
    // post are open for editing.
    lockPdrPost();
}

// Moves the end date to match the typed days: from the 10th with 3 days it becomes 10 + 3 - 1, the
// 12th.
void TFormFinKomandirovkaDocDlg::DaysChanged()
{
    TpdFinKomandirovkaDoc *t = Trip();
    // The flag is set by typing alone, so leaving the field untouched does not rewrite the end
    // date; clearing it below stops a second signal from repeating the work.
    if (!t || GetEditMode() == emView || !edDays->isModified())
        return;
    edDays->setModified(false);
    QString text = edDays->text().trimmed();
    // A trip lasts at least one day, so an empty field or 0 becomes 1.
    if (text.isEmpty() || text == QLatin1String("0")) {
        text = S("1");
        edDays->setText(text);
    }
    bool ok = false;
    const int days = text.toInt(&ok);
    // The key filter lets a point through, so a text like "1.5" can arrive here; it is no whole
    // number and the end date stays.
    if (!ok)
        return;
    t->SetDatEnd(std::floor(t->DatBeg()) + days - 1);
    t->Save();
    Binder->Refresh();
}

void TFormFinKomandirovkaDocDlg::DatEndChanged()
{
    if (Trip())
        showDays();
}

// With an employee set, the employee's own post replaces the one in the document; without one the
// post is kept. The lock is renewed at the end, as it depends on MolId.
void TFormFinKomandirovkaDocDlg::MolExit()
{
    TpdFinKomandirovkaDoc *t = Trip();
    if (!t || GetEditMode() == emView)
        return;
    if (t->MolId() != 0)
        t->SetPostId(t->Mol()->PostID());
    saveQuietly();
    Binder->Refresh();
    lockPdrPost();
}

bool TFormFinKomandirovkaDocDlg::eventFilter(QObject *Object, QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(Event);
        if (Object == edDays) {
            const QString ch = key->text();
            // Backspace, Tab and Enter carry a control character as their text, so they are named
            // one by one. Keys without text and Ctrl combinations pass too, which keeps shortcuts
            // working. Pasted text is not checked here, so DaysChanged tests the number itself.
            const bool allowed = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Tab ||
                                 key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Return ||
                                 key->key() == Qt::Key_Enter || key->key() == Qt::Key_Left ||
                                 key->key() == Qt::Key_Right || key->key() == Qt::Key_Delete ||
                                 (key->modifiers() & Qt::ControlModifier) || ch.isEmpty() ||
                                 (ch.size() == 1 && (ch.at(0).isDigit() || QStringLiteral("%'.").contains(ch.at(0))));
            if (!allowed)
                return true;
        } else if (Object == edPost->lineEdit() && Trip() && Trip()->MolId() == 0 && GetEditMode() != emView &&
                   (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace)) {
            // With no employee chosen, one press of Delete or Backspace clears the whole post and
            // not a single character. The key is consumed, because the refresh has already
            // rewritten the field it would edit.
            Trip()->SetPostId(0);
            saveQuietly();
            Binder->Refresh();
            return true;
        }
    }
    return TFormBaseDB::eventFilter(Object, Event);
}

bool TFormFinKomandirovkaDocDlg::Save()
{
    TpdFinKomandirovkaDoc *t = Trip();
    // Tested before anything is written, so a refused number leaves the stored document as it was.
    // Numbers entered by hand are exempt from this check.
    if (t && GetEditMode() != emView && !t->IsManualNum() && t->NumExists(t->Num()))
        throw EVeltraError(S("Номер документа должен быть уникален"));
    if (t && GetEditMode() != emView)
        t->Save();
    return TFormBaseDB::Save();
}

// Viewing prints the document as it stands; otherwise it is checked and saved first, and a failure
// of either cancels the printing.
void TFormFinKomandirovkaDocDlg::PrintClick()
{
    TpdFinKomandirovkaDoc *t = Trip();
    if (!t)
        return;
    if (GetEditMode() != emView) {
        // Brings the field still being edited into the document, so the print includes it. The
        // flag is read afterwards and so counts that edit as well.
        PostPendingEdits();
        const bool modified = t->Modified();
        if (!CheckBeforeSave() || !Save())
            return;
        // Saving for the print is not the user's OK, so a document that was changed before still
        // counts as changed.
        t->SetModified(modified);
    }
    PrintFlowDoc(t, false, false, QVariant(), 0, 0);
}

void registerFinTripWindows()
{
    RegisterFormClass(TFormClassOf<TFormFinKomandirovkaDoc>(), S("Командировочные удостоверения"));
    RegisterDialogForm(TFormClassOf<TFormFinKomandirovkaDocDlg>(), S("TFormFinKomandirovkaDocDlg"));
}
